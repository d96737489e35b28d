#include "ServerClient/Data/TypedValue.h"

#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/ServerSerializable.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Data/WireBuffer.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <climits>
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
    case 19: {
        const auto& c = std::get<ClassInstanceRef>(value);
        return c ? c->ServerClassName() : "Null";
    }
    case kPlainListIndex:
        return std::get<PlainListRef>(value) ? "List" : "Null";
    default:
        return std::get<PlainTableRef>(value) ? "Dictionary" : "Null";
    }
}

PlainList::PlainList(std::initializer_list<AnyValue> values) : items(values) {}

void PlainTable::Set(const std::string& key, AnyValue value)
{
    for (auto& entry : entries)
        if (entry.first == key)
        {
            entry.second = std::move(value);
            return;
        }
    entries.emplace_back(key, std::move(value));
}

const AnyValue* PlainTable::Find(const std::string& key) const
{
    for (const auto& entry : entries)
        if (entry.first == key)
            return &entry.second;
    return nullptr;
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
            else if constexpr (std::is_same_v<T, PlainListRef>)
            {
                if (!v)
                    return;
                out += '[';
                for (size_t i = 0; i < v->items.size(); ++i)
                    out += (i ? ", " : "") + ValueToText(v->items[i]);
                out += ']';
            }
            else if constexpr (std::is_same_v<T, PlainTableRef>)
            {
                if (!v)
                    return;
                out += '{';
                for (size_t i = 0; i < v->entries.size(); ++i)
                    out += (i ? ", " : "") + v->entries[i].first + ": " + ValueToText(v->entries[i].second);
                out += '}';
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


namespace typedvalue_detail
{
double ParseNumber(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    if (begin < end && text[begin] == '+')
        ++begin;
    double result = 0;
    auto parsed = std::from_chars(text.data() + begin, text.data() + end, result);
    if (begin == end || parsed.ec != std::errc() || parsed.ptr != text.data() + end)
        throw FormatError("'" + text + "' is not a number");
    return result;
}
}

double ConvertToDouble(const AnyValue& value)
{
    return std::visit(
        [&value](const auto& v) -> double {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return 0.0;
            else if constexpr (std::is_same_v<T, bool>)
                return v ? 1.0 : 0.0;
            else if constexpr (std::is_arithmetic_v<T>)
                return static_cast<double>(v);
            else if constexpr (std::is_same_v<T, std::string>)
                return ParseNumber(v);
            else
                throw InvalidCastError("A " + ValueTypeName(value) + " does not convert to a number");
        },
        value);
}

float ConvertToFloat(const AnyValue& value)
{
    if (const float* f = std::get_if<float>(&value))
        return *f;
    return static_cast<float>(ConvertToDouble(value));
}

int32_t ConvertToInt32(const AnyValue& value)
{
    if (const int32_t* i = std::get_if<int32_t>(&value))
        return *i;
    if (const int64_t* l = std::get_if<int64_t>(&value))
    {
        if (*l < INT32_MIN || *l > INT32_MAX)
            throw OverflowError(std::to_string(*l) + " does not fit in a 32-bit integer");
        return static_cast<int32_t>(*l);
    }
    double d = ConvertToDouble(value);
    double rounded = std::nearbyint(d);
    if (!(rounded >= static_cast<double>(INT32_MIN) && rounded <= static_cast<double>(INT32_MAX)))
        throw OverflowError(ValueToText(value) + " does not fit in a 32-bit integer");
    return static_cast<int32_t>(rounded);
}

bool ConvertToBoolean(const AnyValue& value)
{
    if (const std::string* text = std::get_if<std::string>(&value))
    {
        std::string lower;
        for (char c : *text)
            if (!std::isspace(static_cast<unsigned char>(c)))
                lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == "true")
            return true;
        if (lower == "false")
            return false;
        throw FormatError("'" + *text + "' is not a boolean");
    }
    if (const bool* b = std::get_if<bool>(&value))
        return *b;
    return ConvertToDouble(value) != 0.0;
}
