// Generic data helpers without state: LoadTable (a table collection filled from named resources
// in one batch), DeepCopy (a clone of a script object's whole graph), GetNumberAs (a number read
// from the game-server clients' data objects, converted to an integer-like or floating type) and
// CreateInitialized (a new object of a reply type, made from its type's hash code and initialised
// from an argument). Main thread (failures are logged through the script-side log).
#pragma once

#include "Game/Network/GameErrors.h"
#include "Game/Network/TypedDataHelpers.h"
#include "Game/Services/Localization.h"
#include "Game/UIFramework/Core/IndexedCollection.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <any>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace Game
{
namespace DataHelpersDetail
{
std::string TypeDisplayName(const std::type_info& type);
void LogCreateInitializedError(const std::type_info& type, const std::string& message);
void LogLoadTableError(const std::string& tableName, const std::string& message);
ScriptRef<ScriptObject> DeepCopyObject(ScriptObject* value);
} // namespace DataHelpersDetail

// A new table T stored in the slot at once, then filled in one batch from each resource name in
// order, registered in the localisation registry under each name. A failure (a malformed text, a
// name registered before) is logged as one error line; the slot keeps the new table.
template<class T, class Slot>
void LoadTable(std::shared_ptr<Slot>& slot, const std::vector<std::string>& names)
{
    static_assert(std::is_base_of_v<IndexedCollectionBase, T> && std::is_base_of_v<Slot, T>);
    std::shared_ptr<T> table;
    try
    {
        table = std::make_shared<T>();
        slot = table;
        table->BeginLoad();
        for (const std::string& name : names)
        {
            table->LoadResource(name);
            Localization::RegisterTable(name, table);
        }
        table->EndLoad();
    }
    catch (...)
    {
        DataHelpersDetail::LogLoadTableError(table ? table->GetName() : std::string(), CurrentFailureMessage());
    }
}

// A copy of the value's whole graph: every instance field of the object's class chain, the
// objects it refers to copied in turn (an object reached twice is copied once, so shared
// references and cycles keep their shape; texts are immutable and shared). Null gives null. A
// field the copy cannot reproduce (an array, a structure, an engine object) raises the
// serialization error.
template<class T>
ScriptRef<T> DeepCopy(T* value)
{
    ScriptRef<ScriptObject> copy = DataHelpersDetail::DeepCopyObject(value);
    return ScriptRef<T>(static_cast<T*>(copy.Get()));
}

void LogReplyHandlerFailure();

// The number converted to T: a fraction is rounded to the nearest whole number for integer
// types; a value outside T (or not a number) raises the invalid-cast error.
template<class T>
T ConvertNumber(double value)
{
    static_assert(std::is_arithmetic_v<T>);
    if constexpr (std::is_floating_point_v<T>)
    {
        if (std::isfinite(value) && std::fabs(value) > double(std::numeric_limits<T>::max()))
            RaiseInvalidCastError("The number " + std::to_string(value) + " is outside the target type.");
        return T(value);
    }
    else if constexpr (std::is_same_v<T, bool>)
    {
        return value != 0.0;
    }
    else
    {
        const double rounded = std::nearbyint(value);
        // The top of a 64-bit range is not exact as a double: compare against 2^63 and 2^64.
        const double upper = std::is_signed_v<T> ? std::ldexp(1.0, int(sizeof(T) * 8 - 1)) : std::ldexp(1.0, int(sizeof(T) * 8));
        const double lower = std::is_signed_v<T> ? -upper : 0.0;
        if (!std::isfinite(rounded) || rounded < lower || rounded >= upper)
            RaiseInvalidCastError("The number " + std::to_string(value) + " is outside the target type.");
        return T(rounded);
    }
}

// The entry under the key of a typed object; a missing entry reads as 0.
template<class T>
T GetNumberAs(const TypedObject* source, const std::string& key)
{
    return ConvertNumber<T>(RequestParameters::ReadNumber(source, key));
}

// A general source must hold a typed object (TypedObjectRef or its pointer); another type raises
// the invalid-cast error.
template<class T>
T GetNumberAs(const std::any& source, const std::string& key)
{
    return ConvertNumber<T>(RequestParameters::ReadNumber(source, key));
}

// The element by index of a typed array; an index outside the array reads as 0.
template<class T>
T GetNumberAs(const TypedArray* source, int32_t index)
{
    return ConvertNumber<T>(TypedDataHelpers::ReadArrayNumber(source, index));
}

// The entry under the key of the older client's data object; a missing entry reads as 0.
template<class T>
T GetNumberAs(const LegacyDataObject& source, const std::string& key)
{
    if (source.GetKeys().find(key) == source.GetKeys().end())
        return ConvertNumber<T>(0.0);
    return ConvertNumber<T>(TypedDataHelpers::ReadLegacyNumber(source, key));
}

// A new T made from the hash code of its type (T has a constructor taking one 32-bit integer)
// and initialised through its Initialize(argument). A failed construction is logged and gives
// null; a failed initialisation is logged and gives the object as made. Nothing escapes.
template<class T, class Argument>
std::shared_ptr<T> CreateInitialized(const Argument& argument)
{
    std::shared_ptr<T> result;
    try
    {
        result = std::make_shared<T>(int32_t(uint32_t(typeid(T).hash_code())));
    }
    catch (...)
    {
        LogCurrentFailure();
    }
    try
    {
        if (!result)
            RaiseNullReferenceError();
        result->Initialize(argument);
    }
    catch (...)
    {
        DataHelpersDetail::LogCreateInitializedError(typeid(T), CurrentFailureMessage());
    }
    return result;
}
} // namespace Game
