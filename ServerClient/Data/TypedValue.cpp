#include "ServerClient/Data/TypedValue.h"

#include "ServerClient/Data/ServerSerializable.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Data/WireBuffer.h"

#include <charconv>
#include <type_traits>

namespace typedvalue_detail
{
const char* const kKindNames[kTypedValueKindCount] = {
    "Null", "Bool", "Byte", "Short", "Int", "Long", "Float", "Double", "Text", "BoolArray", "ByteArray",
    "ShortArray", "IntArray", "LongArray", "FloatArray", "DoubleArray", "TextArray", "Array", "Object",
    "ClassInstance", "LongText",
};

template<class T>
void AppendNumber(std::string& out, T value)
{
    char text[64];
    auto result = std::to_chars(text, text + sizeof(text), value);
    out.append(text, result.ptr);
}

template<class T>
void AppendElements(std::string& out, const std::vector<T>& values)
{
    bool first = true;
    for (const auto& v : values)
    {
        if (!first)
            out += ", ";
        first = false;
        if constexpr (std::is_same_v<T, bool>)
            out += v ? "true" : "false";
        else if constexpr (std::is_same_v<T, std::string>)
            out += v;
        else
            AppendNumber(out, v);
    }
}
}

using namespace typedvalue_detail;

const char* TypedValueKindName(int32_t kind)
{
    if (kind < 0 || kind >= kTypedValueKindCount)
        return "Unknown";
    return kKindNames[kind];
}

bool IsEmptyValue(const AnyValue& value)
{
    return std::visit(
        [](const auto& v) -> bool {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return true;
            else if constexpr (requires { v.get(); })
                return v == nullptr;
            else
                return false;
        },
        value);
}

AnyValue NormalizeValue(AnyValue value)
{
    if (value.index() > 8 && IsEmptyValue(value))
        return std::monostate{};
    return value;
}

std::string ValueTypeName(const AnyValue& value)
{
    switch (value.index())
    {
    case 0: return "Null";
    case 1: return "Boolean";
    case 2: return "Byte";
    case 3: return "Int16";
    case 4: return "Int32";
    case 5: return "Int64";
    case 6: return "Single";
    case 7: return "Double";
    case 8: return "String";
    case 9: return "Boolean[]";
    case 10: return "WireBuffer";
    case 11: return "Int16[]";
    case 12: return "Int32[]";
    case 13: return "Int64[]";
    case 14: return "Single[]";
    case 15: return "Double[]";
    case 16: return "String[]";
    case 17: {
        const auto& a = std::get<TypedArrayRef>(value);
        return a ? a->TypeName() : "Null";
    }
    case 18: {
        const auto& o = std::get<TypedObjectRef>(value);
        return o ? o->TypeName() : "Null";
    }
    default: {
        const auto& c = std::get<ClassInstanceRef>(value);
        return c ? c->ServerClassName() : "Null";
    }
    }
}

std::string ValueToText(const AnyValue& value)
{
    std::string out;
    std::visit(
        [&out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return;
            else if constexpr (std::is_same_v<T, bool>)
                out += v ? "true" : "false";
            else if constexpr (std::is_same_v<T, std::string>)
                out += v;
            else if constexpr (std::is_arithmetic_v<T>)
                AppendNumber(out, v);
            else if constexpr (std::is_same_v<T, WireBufferRef>)
            {
                if (v)
                    out += "[" + std::to_string(v->Length()) + " bytes]";
            }
            else if constexpr (std::is_same_v<T, TypedArrayRef> || std::is_same_v<T, TypedObjectRef>)
            {
                if (v)
                    v->AppendDump(out, 0);
            }
            else if constexpr (std::is_same_v<T, ClassInstanceRef>)
            {
                if (v)
                    out += v->ServerClassName();
            }
            else
            {
                if (v)
                {
                    out += '[';
                    AppendElements(out, *v);
                    out += ']';
                }
            }
        },
        value);
    return out;
}
