/*
 * Keeps a named value together with a numeric kind and converts both to and from arrays. The base
 * class owns the value, the kind and the first three elements: name, kind, value. Room and user
 * variables append their flags after these, while the buddy and area item variables use the three
 * alone. Reading goes through ReadWireParts and the constructor that takes a kind; a value set
 * without one gets its kind from its type.
 */
#include "ServerClient/Data/ServerVariable.h"

#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"

#include <cstring>

namespace servervariable_detail
{
// Reads the value only if it holds exactly T, with no conversion: an int32 5 read as double throws
// InvalidCastError. An empty value throws NullValueError instead, so callers can tell a missing
// value from a wrong type.
template<class T>
T Exact(const AnyValue& value, const std::string& name, const char* type)
{
    if (const T* p = std::get_if<T>(&value))
        return *p;
    if (IsEmptyValue(value))
        throw NullValueError("Variable '" + name + "' has no value to read as " + type);
    throw InvalidCastError("Variable '" + name + "' holds a " + ValueTypeName(value) + ", not a " + type);
}

struct WireParts
{
    std::string name;
    AnyValue value;
    int32_t kind;
};

// Name, value, then kind, in that order: the first failing read decides the error.
WireParts ReadWireParts(const TypedArray& array)
{
    WireParts parts;
    // A name element that yields no text becomes an empty name rather than an error.
    parts.name = array.GetText(0).value_or(std::string());
    parts.value = array.GetElementAt(2);
    parts.kind = array.GetByte(1);
    return parts;
}
}

using namespace servervariable_detail;

// Kind 3 gives "Double"; a number outside 0 to 6 has no table entry, so 7 gives "Kind7".
std::string VariableKindName(int32_t kind)
{
    static const char* const names[] = { "Null", "Bool", "Int", "Double", "Text", "Object", "Array" };
    if (kind >= 0 && kind <= 6)
        return names[kind];
    return "Kind" + std::to_string(kind);
}

ServerVariable::ServerVariable(std::string name, AnyValue value) : m_Name(std::move(name))
{
    SetValue(std::move(value));
}

// A kind of 0 or more is stored as given, without comparing it to the value. A negative kind asks
// for it to be worked out by SetValue, which also refuses unsupported types.
ServerVariable::ServerVariable(std::string name, AnyValue value, int32_t kind) : m_Name(std::move(name))
{
    if (kind >= 0)
    {
        m_Value = NormalizeValue(std::move(value));
        m_Kind = kind;
    }
    else
        SetValue(std::move(value));
}

// The kind is taken from the normalized value, so it describes what is stored and not what was
// passed in. An int32 5 becomes Int and a double 5.0 becomes Double. The empty test comes first,
// so a value that counts as empty is Null whatever type it has.
void ServerVariable::SetValue(AnyValue value)
{
    m_Value = NormalizeValue(std::move(value));
    if (IsEmptyValue(m_Value))
        m_Kind = static_cast<int32_t>(VariableKind::Null);
    else if (std::holds_alternative<bool>(m_Value))
        m_Kind = static_cast<int32_t>(VariableKind::Bool);
    else if (std::holds_alternative<int32_t>(m_Value))
        m_Kind = static_cast<int32_t>(VariableKind::Int);
    else if (std::holds_alternative<double>(m_Value))
        m_Kind = static_cast<int32_t>(VariableKind::Double);
    else if (std::holds_alternative<std::string>(m_Value))
        m_Kind = static_cast<int32_t>(VariableKind::Text);
    else
    {
        // Only the exact container types: derived ones (the JSON variants) are refused.
        std::string typeName = ValueTypeName(m_Value);
        // The kind depends on the exact type name, so a value with any other name ends in the
        // exception below.
        if (typeName == "TypedObject")
            m_Kind = static_cast<int32_t>(VariableKind::Object);
        else if (typeName == "TypedArray")
            m_Kind = static_cast<int32_t>(VariableKind::Array);
        else
            throw ServerClientError("Unsupported type for a server variable value: " + typeName);
    }
}

bool ServerVariable::GetBool() const { return Exact<bool>(m_Value, m_Name, "Boolean"); }
int32_t ServerVariable::GetInt() const { return Exact<int32_t>(m_Value, m_Name, "Int32"); }
double ServerVariable::GetDouble() const { return Exact<double>(m_Value, m_Name, "Double"); }

// Text, object and array reads return nothing when the value is of another type, unlike the bool,
// int and double reads, which throw. Callers must test the result.
std::optional<std::string> ServerVariable::GetText() const
{
    if (const std::string* p = std::get_if<std::string>(&m_Value))
        return *p;
    return std::nullopt;
}

TypedObjectRef ServerVariable::GetObject() const
{
    if (const TypedObjectRef* p = std::get_if<TypedObjectRef>(&m_Value))
        return *p;
    return nullptr;
}

TypedArrayRef ServerVariable::GetArray() const
{
    if (const TypedArrayRef* p = std::get_if<TypedArrayRef>(&m_Value))
        return *p;
    return nullptr;
}

// Writes name, kind and value at indexes 0, 1 and 2, the places ReadWireParts reads. The derived
// classes call this first and append to the array it returns, so a new element here would shift
// their flags.
TypedArrayRef ServerVariable::ToTypedArray() const
{
    auto array = TypedArray::NewInstance();
    array->AddText(m_Name);
    array->AddByte(static_cast<uint8_t>(m_Kind & 0xFF));
    // The kind chooses the writer, and the getter then checks the value against it. A variable
    // built with kind 2 around a text throws InvalidCastError from GetInt instead of writing a
    // mismatched element.
    switch (m_Kind)
    {
    case 0: array->AddNull(); break;
    case 1: array->AddBool(GetBool()); break;
    case 2: array->AddInt(GetInt()); break;
    case 3: array->AddDouble(GetDouble()); break;
    case 4: array->AddText(GetText()); break;
    case 5: array->AddObject(GetObject()); break;
    case 6: array->AddArray(GetArray()); break;
    default: break;
    }
    return array;
}

// Leaves the bracket open so that a caller can add a flag before closing it. The opening text
// carries the class label.
std::string ServerVariable::TextForm(const char* opening) const
{
    return std::string(opening) + m_Name + ", kind: " + VariableKindName(m_Kind) + ", value: " + ValueToText(m_Value);
}

std::string ServerVariable::TextFormFlag(const std::string& form, bool flag)
{
    return form + ", flag: " + (flag ? "true" : "false");
}

std::string ServerVariable::ToString() const
{
    return TextForm("[Variable: ") + "]";
}

RoomVariable::RoomVariable(std::string name, AnyValue value, int32_t kind) : ServerVariable(std::move(name), std::move(value), kind)
{
}

// The flags land at indexes 3 and 4, where RoomVariable::FromTypedArray reads them back. Their
// order must match on both sides.
TypedArrayRef RoomVariable::ToTypedArray() const
{
    TypedArrayRef array = ServerVariable::ToTypedArray();
    array->AddBool(m_FirstFlag);
    array->AddBool(m_SecondFlag);
    return array;
}

// Only the first flag appears in the text; the second has to be read from the variable itself.
std::string RoomVariable::ToString() const
{
    return TextFormFlag(TextForm("[RoomVariable: "), m_FirstFlag) + "]";
}

// Reads both flags without checking the size first, so a room variable is expected to have five
// elements.
std::shared_ptr<RoomVariable> RoomVariable::FromTypedArray(const TypedArray& array)
{
    WireParts parts = ReadWireParts(array);
    auto variable = std::make_shared<RoomVariable>(std::move(parts.name), std::move(parts.value), parts.kind);
    variable->SetFirstFlag(array.GetBool(3));
    variable->SetSecondFlag(array.GetBool(4));
    return variable;
}

UserVariable::UserVariable(std::string name, AnyValue value, int32_t kind) : ServerVariable(std::move(name), std::move(value), kind)
{
}

// Adds a single flag at index 3, so a user variable with a value has four elements, one fewer than
// a room variable.
TypedArrayRef UserVariable::ToTypedArray() const
{
    TypedArrayRef array = ServerVariable::ToTypedArray();
    array->AddBool(m_FirstFlag);
    return array;
}

std::string UserVariable::ToString() const
{
    return TextFormFlag(TextForm("[UserVariable: "), m_FirstFlag) + "]";
}

std::shared_ptr<UserVariable> UserVariable::FromTypedArray(const TypedArray& array)
{
    WireParts parts = ReadWireParts(array);
    auto variable = std::make_shared<UserVariable>(std::move(parts.name), std::move(parts.value), parts.kind);
    // The flag is optional here. An array of three elements leaves it at its initial value, while
    // one of four or more sets it from index 3.
    if (array.Size() >= 4)
        variable->SetFirstFlag(array.GetBool(3));
    return variable;
}

BuddyVariable::BuddyVariable(std::string name, AnyValue value, int32_t kind) : ServerVariable(std::move(name), std::move(value), kind)
{
}

std::string BuddyVariable::ToString() const
{
    return TextForm("[BuddyVariable: ") + "]";
}

// Uses the three common elements and ignores anything after them. The received kind is passed on,
// so it is kept even where the value's type would give another.
std::shared_ptr<BuddyVariable> BuddyVariable::FromTypedArray(const TypedArray& array)
{
    WireParts parts = ReadWireParts(array);
    return std::make_shared<BuddyVariable>(std::move(parts.name), std::move(parts.value), parts.kind);
}

AreaItemVariable::AreaItemVariable(std::string name, AnyValue value, int32_t kind)
    : ServerVariable(std::move(name), std::move(value), kind)
{
}

std::string AreaItemVariable::ToString() const
{
    return TextForm("[AreaItemVariable: ") + "]";
}

// Reads the same three elements as a buddy variable, and any read error from ReadWireParts passes
// straight to the caller.
std::shared_ptr<AreaItemVariable> AreaItemVariable::FromTypedArray(const TypedArray& array)
{
    WireParts parts = ReadWireParts(array);
    return std::make_shared<AreaItemVariable>(std::move(parts.name), std::move(parts.value), parts.kind);
}
