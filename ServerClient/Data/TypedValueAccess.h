// Private to the data library: the typed-getter rule shared by TypedObject and TypedArray.
#pragma once

#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/TypedValue.h"

#include <optional>
#include <string>

namespace typedaccess
{
// Names the entry in error messages; the text is only built when an error is raised.
struct Where
{
    const std::string* key;
    int32_t index;
    std::string Text() const { return key ? "key '" + *key + "'" : "index " + std::to_string(index); }
};

inline Where KeyWhere(const std::string& key)
{
    return Where{ &key, 0 };
}

inline Where IndexWhere(int32_t index)
{
    return Where{ nullptr, index };
}

template<class T>
const char* ScalarName()
{
    if constexpr (std::is_same_v<T, bool>)
        return "Boolean";
    else if constexpr (std::is_same_v<T, uint8_t>)
        return "Byte";
    else if constexpr (std::is_same_v<T, int16_t>)
        return "Int16";
    else if constexpr (std::is_same_v<T, int32_t>)
        return "Int32";
    else if constexpr (std::is_same_v<T, int64_t>)
        return "Int64";
    else if constexpr (std::is_same_v<T, float>)
        return "Single";
    else
        return "Double";
}

// Value types: exactly the requested type; empty raises NullValueError; missing gives 0.
template<class T>
T Scalar(const TypedValue* entry, const Where& where)
{
    if (entry == nullptr)
        return T{};
    const AnyValue& v = entry->Value();
    if (const T* p = std::get_if<T>(&v))
        return *p;
    if (IsEmptyValue(v))
        throw NullValueError("The value of " + where.Text() + " is null and cannot be read as " + ScalarName<T>());
    throw InvalidCastError("The value of " + where.Text() + " is a " + ValueTypeName(v) + ", not a " + ScalarName<T>());
}

inline std::optional<std::string> Text(const TypedValue* entry, const Where& where)
{
    if (entry == nullptr || IsEmptyValue(entry->Value()))
        return std::nullopt;
    if (const std::string* p = std::get_if<std::string>(&entry->Value()))
        return *p;
    throw InvalidCastError("The value of " + where.Text() + " is a " + ValueTypeName(entry->Value()) + ", not a String");
}

template<class Ref>
Ref Reference(const TypedValue* entry, const Where& where, const char* name)
{
    if (entry == nullptr || IsEmptyValue(entry->Value()))
        return nullptr;
    if (const Ref* p = std::get_if<Ref>(&entry->Value()))
        return *p;
    throw InvalidCastError("The value of " + where.Text() + " is a " + ValueTypeName(entry->Value()) + ", not a " + name);
}

// The lenient narrowings of the JSON containers.
inline uint8_t NarrowToByte(int32_t value, const Where& where)
{
    if (value < 0)
        value += 256;
    if (value < 0 || value > 255)
        throw OverflowError("The value of " + where.Text() + " does not fit in a byte");
    return static_cast<uint8_t>(value);
}

inline int16_t NarrowToShort(int32_t value, const Where& where)
{
    if (value < -32768 || value > 32767)
        throw OverflowError("The value of " + where.Text() + " does not fit in a 16-bit integer");
    return static_cast<int16_t>(value);
}

inline int64_t WidenToLong(const TypedValue& entry, const Where& where)
{
    const AnyValue& v = entry.Value();
    if (const int32_t* p = std::get_if<int32_t>(&v))
        return *p;
    if (const int64_t* p = std::get_if<int64_t>(&v))
        return *p;
    if (IsEmptyValue(v))
        throw NullValueError("The value of " + where.Text() + " is null and cannot be read as Int64");
    throw InvalidCastError("The value of " + where.Text() + " is a " + ValueTypeName(v) + ", not a 64-bit integer");
}

}
