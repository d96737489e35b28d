/*
 * Holds the non-template part of the data helpers: error lines for failed loading and creation,
 * and a deep copy of script objects driven by their class descriptions. DeepCopyObject starts a
 * copy with a fresh map from source objects to their copies, and DeepCopyInto, DeepCopyValue and
 * DeepCopyField call each other until everything reachable has been copied. The map is the state
 * they share: it keeps cycles finite and lets two references to one object end at one copy.
 * Strings are shared with the source, while engine objects, arrays of more than one dimension and
 * unknown field kinds raise the serialization error.
 */
#include "Game/UIFramework/Core/DataHelpers.h"

#include "Game/Literals/NetworkLiterals.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Core/ScriptBinding.h"

#include <cstring>

#include <cxxabi.h>
#include <cstdlib>
#include <map>
#include <vector>

namespace Game
{
namespace DataHelpersDetail
{
// Gives the readable form of a C++ type name, or the raw name when it cannot be demangled.
std::string TypeDisplayName(const std::type_info& type)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled != nullptr) ? demangled : type.name();
    // __cxa_demangle allocates its result with malloc, so it is released with free and only after
    // the text has been copied into name. On failure the pointer is null, which free accepts.
    std::free(demangled);
    return name;
}

void LogCreateInitializedError(const std::type_info& type, const std::string& message)
{
    std::string line = GameLiterals::Network::kCreateInitializedFormat;
    // Both placeholders have to be present in the format text: a failed find gives npos, and
    // replace would then throw out_of_range. The 3 is the length of "{0}".
    const auto first = line.find("{0}");
    line.replace(first, 3, TypeDisplayName(type));
    const auto second = line.find("{1}");
    line.replace(second, 3, message);
    OrvexEngine::Debug::LogError(ScriptStringNew(line.c_str()).Get());
}

void LogLoadTableError(const std::string& tableName, const std::string& message)
{
    const std::string line = std::string(GameLiterals::UIFramework::kLoadTableFailedFirst) + tableName + GameLiterals::UIFramework::kLoadTableFailedSecond + message;
    OrvexEngine::Debug::LogError(ScriptStringNew(line.c_str()).Get());
}

namespace
{
using DeepCopyMap = std::map<ScriptObject*, ScriptRef<ScriptObject>>;

// Declared ahead because values, fields and objects copy each other recursively.
ScriptObject* DeepCopyInto(ScriptObject* source, DeepCopyMap& copies);

// The size of a field stored as plain bytes; 0 for a field that is not.
size_t DeepCopyPlainSize(uint8_t code)
{
    // The cases are grouped by width. A 0 tells the callers to treat the field as a structure or a
    // reference instead, so a kind added here is copied as raw bytes with no further look inside.
    switch (code)
    {
    case kScriptTypeBoolean:
    case kScriptTypeI1:
    case kScriptTypeU1: return 1;
    case kScriptTypeChar:
    case kScriptTypeI2:
    case kScriptTypeU2: return 2;
    case kScriptTypeI4:
    case kScriptTypeU4:
    case kScriptTypeR4: return 4;
    case kScriptTypeI8:
    case kScriptTypeU8:
    case kScriptTypeR8: return 8;
    case kScriptTypeI:
    case kScriptTypeU: return sizeof(intptr_t);
    default: return 0;
    }
}

bool DeepCopyIsReference(const ScriptType& type)
{
    // A generic instance can be either kind, so its class decides: a generic class is a reference,
    // while a generic structure is stored in place and belongs to DeepCopyIsStructure.
    switch (type.code)
    {
    case kScriptTypeString:
    case kScriptTypeClass:
    case kScriptTypeObject:
    case kScriptTypeSzArray:
    case kScriptTypeArray: return true;
    case kScriptTypeGenericInst: return type.klass != nullptr && !type.klass->isValueType;
    default: return false;
    }
}

bool DeepCopyIsStructure(const ScriptType& type)
{
    return (type.code == kScriptTypeValueType || type.code == kScriptTypeGenericInst) && type.klass != nullptr && type.klass->isValueType;
}

void DeepCopyField(const ScriptField& field, const ScriptClass* owner, const unsigned char* from, unsigned char* to, DeepCopyMap& copies);

// A structure is copied as its bytes; each reference inside it then gets its own copy, so the
// copy shares nothing but texts with the source. The target holds the source's bytes on entry.
void DeepCopyStructureReferences(const ScriptClass* klass, const unsigned char* from, unsigned char* to, DeepCopyMap& copies)
{
    // Plain fields are skipped because the byte copy has already carried them over; static fields
    // are no part of the value.
    for (const ScriptField* field : klass->fields)
    {
        if ((field->flags & kScriptFieldStatic) != 0 || DeepCopyPlainSize(uint8_t(field->type.code)) != 0)
            continue;
        // A structure's field offsets count from its boxed start.
        const int32_t at = field->offset - int32_t(sizeof(ScriptObject));
        // A nested structure's bytes are already in place as well, so only the references inside
        // it need work.
        if (DeepCopyIsStructure(field->type))
        {
            DeepCopyStructureReferences(field->type.klass, from + at, to + at, copies);
            continue;
        }
        std::memset(to + at, 0, sizeof(void*)); // the bytes copied are no reference of the copy's
        DeepCopyField(*field, klass, from + at, to + at, copies);
    }
}

// One stored value of the class at from into the zeroed storage at to.
void DeepCopyValue(ScriptClass* klass, const unsigned char* from, unsigned char* to, DeepCopyMap& copies)
{
    // For a reference class the slot holds a pointer, so the object behind it is copied and the
    // slot gets the new one. A null stays null.
    if (!klass->isValueType)
    {
        ScriptObject* referenced = reinterpret_cast<const ScriptRef<ScriptObject>*>(from)->Get();
        *reinterpret_cast<ScriptRef<ScriptObject>*>(to) = ScriptRef<ScriptObject>(DeepCopyInto(referenced, copies));
        return;
    }
    // The byte copy briefly leaves the source's references in the target; the next call must
    // follow directly to replace them. For an int array's element it finds only a plain field and
    // changes nothing.
    std::memcpy(to, from, size_t(ScriptClassValueSize(klass)));
    DeepCopyStructureReferences(klass, from, to, copies);
}

// One field at from into the zeroed storage at to (owner names the class in the error).
void DeepCopyField(const ScriptField& field, const ScriptClass* owner, const unsigned char* from, unsigned char* to, DeepCopyMap& copies)
{
    if (const size_t size = DeepCopyPlainSize(uint8_t(field.type.code)))
    {
        std::memcpy(to, from, size);
        return;
    }
    // This must be tested before the reference check's error below, since a structure is neither
    // plain nor a reference.
    if (DeepCopyIsStructure(field.type))
    {
        DeepCopyValue(field.type.klass, from, to, copies);
        return;
    }
    // Whatever is left is a kind with no known way to copy it, so the whole copy fails instead of
    // leaving out a field.
    if (!DeepCopyIsReference(field.type))
        RaiseSerializationError(GameLiterals::UIFramework::kDeepCopyUnsupported + owner->name);
    ScriptObject* referenced = reinterpret_cast<const ScriptRef<ScriptObject>*>(from)->Get();
    *reinterpret_cast<ScriptRef<ScriptObject>*>(to) = ScriptRef<ScriptObject>(DeepCopyInto(referenced, copies));
}

// Copies the instance fields of the object's class and of every class above it, since each class
// lists only its own. Offsets count from the start of the object, header included, so they are
// used here without the shift a bare structure needs.
void DeepCopyFields(ScriptObject* source, ScriptObject* target, DeepCopyMap& copies)
{
    std::vector<ScriptClass*> chain;
    for (ScriptClass* k = source->m_Class; k != nullptr; k = k->parent)
        chain.insert(chain.begin(), k);
    // The chain was built by inserting at the front, so base class fields are copied before those
    // of derived classes.
    const unsigned char* from = reinterpret_cast<const unsigned char*>(source);
    unsigned char* to = reinterpret_cast<unsigned char*>(target);
    for (ScriptClass* k : chain)
        for (const ScriptField* field : k->fields)
            if ((field->flags & kScriptFieldStatic) == 0)
                DeepCopyField(*field, k, from + field->offset, to + field->offset, copies);
}

ScriptObject* DeepCopyInto(ScriptObject* source, DeepCopyMap& copies)
{
    // Null is answered before the class is looked at, so a null reference to an otherwise refused
    // type copies without an error.
    if (source == nullptr)
        return nullptr;
    ScriptClass* klass = source->m_Class;
    // Script strings do not change once made, so source and copy can share them.
    if (klass == ScriptGetCorlibClasses().string)
        return source;
    // An object met before gives its existing copy. If two fields of the source point to one list,
    // both fields of the copy point to one new list.
    const auto found = copies.find(source);
    if (found != copies.end())
        return found->second.Get();
    // Engine objects and everything derived from them are refused, so a graph that reaches a
    // component or scene object raises the error, naming that object's class.
    ScriptClass* engineObject = OrvexEngine::ScriptClassOf<OrvexEngine::Object>();
    if (engineObject != nullptr && ScriptClassIsSubclassOf(klass, engineObject, true))
        RaiseSerializationError(GameLiterals::UIFramework::kDeepCopyUnsupported + klass->name);
    if (klass->elementClass != nullptr)
    {
        // An array: a new one of the same element class and length, each element copied.
        if (klass->rank != 1)
            RaiseSerializationError(GameLiterals::UIFramework::kDeepCopyUnsupported + klass->name);
        auto* array = static_cast<ScriptArray*>(source);
        const size_t length = ScriptArrayLength(array);
        ScriptRef<ScriptArray> copy = ScriptArrayNew(klass->elementClass, length);
        if (!copy)
            RaiseSerializationError(GameLiterals::UIFramework::kDeepCopyUnsupported + klass->name);
        copies.emplace(source, ScriptRef<ScriptObject>(copy.Get())); // before the elements: an element may come back to it
        // The size is the step between elements: the width of a reference for classes, the value's
        // own size for structures. An empty array skips the loop and still gives a new array.
        const size_t size = size_t(ScriptClassElementSize(klass->elementClass));
        for (size_t i = 0; i < length; ++i)
            DeepCopyValue(klass->elementClass, reinterpret_cast<const unsigned char*>(array->Elements()) + i * size,
                          reinterpret_cast<unsigned char*>(copy->Elements()) + i * size, copies);
        return copy.Get();
    }
    ScriptRef<ScriptObject> copy = ScriptObjectNew(klass);
    if (!copy)
        RaiseSerializationError(GameLiterals::UIFramework::kDeepCopyUnsupported + klass->name);
    copies.emplace(source, copy); // before the fields: a cycle comes back to this copy
    // Boxed values go through DeepCopyValue because the storage after the header is a bare
    // structure, whose field offsets have to be shifted by the header's size.
    if (klass->isValueType)
    {
        // A boxed value: its value follows the header.
        DeepCopyValue(klass, reinterpret_cast<const unsigned char*>(source) + sizeof(ScriptObject),
                      reinterpret_cast<unsigned char*>(copy.Get()) + sizeof(ScriptObject), copies);
        return copy.Get();
    }
    // The object is created without a constructor call here; its contents come from the copied
    // fields.
    DeepCopyFields(source, copy.Get(), copies);
    return copy.Get();
}
} // namespace

ScriptRef<ScriptObject> DeepCopyObject(ScriptObject* value)
{
    DeepCopyMap copies;
    // The result is wrapped while the map still exists, because until then the map's references
    // are what hold the new copies.
    return ScriptRef<ScriptObject>(DeepCopyInto(value, copies));
}
} // namespace DataHelpersDetail

void LogReplyHandlerFailure()
{
    OrvexEngine::Debug::LogError(ScriptStringNew(GameLiterals::Network::kReplyHandlerFailed).Get());
    LogCurrentFailure();
}
} // namespace Game
