// Server variables: named values the server attaches to rooms, users, buddies and area items,
// and that the client sends for its own. On the wire a variable is a TypedArray of name, kind
// byte and value, followed by the type's flags. A variable belongs to one thread at a time;
// its owners lock their tables.
#pragma once

#include "ServerClient/Data/TypedValue.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

enum class VariableKind : int32_t
{
    Null = 0,
    Bool = 1,
    Int = 2,
    Double = 3,
    Text = 4,
    Object = 5,
    Array = 6,
};

// "Null", "Bool", "Int", "Double", "Text", "Object", "Array"; "Kind<n>" for other numbers.
std::string VariableKindName(int32_t kind);

class ServerVariable
{
public:
    // The kind is derived from the value (ServerClientError for an unsupported type).
    ServerVariable(std::string name, AnyValue value);
    // A kind of 0 or more is stored as given, without checking it against the value; a
    // negative kind is derived from the value.
    ServerVariable(std::string name, AnyValue value, int32_t kind);
    virtual ~ServerVariable() = default;

    const std::string& Name() const { return m_Name; }
    int32_t Kind() const { return m_Kind; }
    const AnyValue& Value() const { return m_Value; }
    // Stores the value, then derives the kind: empty 0, bool 1, 32-bit integer 2, double 3,
    // text 4, exactly a TypedObject 5, exactly a TypedArray 6. Anything else raises
    // ServerClientError after the value was stored, leaving the previous kind.
    void SetValue(AnyValue value);

    // By the value's actual type, not the kind: InvalidCastError for another type,
    // NullValueError for an empty value.
    bool GetBool() const;
    int32_t GetInt() const;
    double GetDouble() const;
    // Nothing unless the value is of that type (derived containers included).
    std::optional<std::string> GetText() const;
    TypedObjectRef GetObject() const;
    TypedArrayRef GetArray() const;
    bool IsNull() const { return m_Kind == static_cast<int32_t>(VariableKind::Null); }

    // The wire form: name, kind byte, value element by kind (none for kinds outside 0..6).
    virtual TypedArrayRef ToTypedArray() const;
    virtual std::string ToString() const;

protected:
    std::string TextForm(const char* opening) const;
    static std::string TextFormFlag(const std::string& form, bool flag);

private:
    std::string m_Name;
    int32_t m_Kind = 0;
    AnyValue m_Value;
};

class RoomVariable : public ServerVariable
{
public:
    RoomVariable(std::string name, AnyValue value, int32_t kind = -1);

    bool FirstFlag() const { return m_FirstFlag; }
    bool SecondFlag() const { return m_SecondFlag; }
    void SetFirstFlag(bool value) { m_FirstFlag = value; }
    void SetSecondFlag(bool value) { m_SecondFlag = value; }

    TypedArrayRef ToTypedArray() const override;
    std::string ToString() const override;
    // Elements 0..2 as for every variable, 3 and 4 the flags (missing ones read as false).
    static std::shared_ptr<RoomVariable> FromTypedArray(const TypedArray& array);

private:
    bool m_FirstFlag = false;
    bool m_SecondFlag = false;
};

class UserVariable : public ServerVariable
{
public:
    UserVariable(std::string name, AnyValue value, int32_t kind = -1);

    bool FirstFlag() const { return m_FirstFlag; }
    void SetFirstFlag(bool value) { m_FirstFlag = value; }

    TypedArrayRef ToTypedArray() const override;
    std::string ToString() const override;
    // Element 3 is the flag when the array has at least 4 elements.
    static std::shared_ptr<UserVariable> FromTypedArray(const TypedArray& array);

private:
    bool m_FirstFlag = false;
};

class BuddyVariable : public ServerVariable
{
public:
    BuddyVariable(std::string name, AnyValue value, int32_t kind = -1);

    // Buddy variables whose name starts with this character survive
    // ServerBuddy::ClearTransientVariables.
    static constexpr const char* PersistentPrefix = "$";

    std::string ToString() const override;
    static std::shared_ptr<BuddyVariable> FromTypedArray(const TypedArray& array);
};

class AreaItemVariable : public ServerVariable
{
public:
    AreaItemVariable(std::string name, AnyValue value, int32_t kind = -1);

    std::string ToString() const override;
    static std::shared_ptr<AreaItemVariable> FromTypedArray(const TypedArray& array);
};

// The reserved buddy-variable names; the first is the own online state.
constexpr std::array<const char*, 3> ReservedBuddyVariableNames = { "$BuddyOnline", "$BuddyState", "$BuddyNick" };

using ServerVariableRef = std::shared_ptr<ServerVariable>;
using RoomVariableRef = std::shared_ptr<RoomVariable>;
using UserVariableRef = std::shared_ptr<UserVariable>;
using BuddyVariableRef = std::shared_ptr<BuddyVariable>;
using AreaItemVariableRef = std::shared_ptr<AreaItemVariable>;
