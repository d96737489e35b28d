/*
 * Flattens a request's TypedObject into a list of key, kind and text records, then answers lookups
 * from that list alone. RequestValuesOf builds the list once; the readers scan it from the front
 * and leave it unchanged. The two number readers differ in strictness: one settles for leading
 * digits, the other wants the whole text to be an amount.
 */
#include "Tools/GameServer/RequestValues.h"

#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Data/TypedValue.h"
#include "Tools/GameServer/Ledger.h"

#include <charconv>

namespace gameserver
{
namespace requestvalues_detail
{
// The shortest text that reads back as the same double.
std::string DoubleText(double value)
{
    // The longest shortest-form double, such as -1.7976931348623157e+308, takes 24 characters, so
    // 32 leave room and the call cannot run out of space.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    // to_chars writes no terminating zero, so the end has to come from result.ptr.
    return std::string(buffer, result.ptr);
}

std::string ScalarText(const TypedObject& params, const std::string& key, TypedValueKind kind)
{
    // Checked before the kind, so a null entry of any kind gets an empty text instead of a
    // getter's result.
    if (params.IsNull(key))
        return {};
    switch (kind)
    {
    case TypedValueKind::Bool: return params.GetBool(key) ? "true" : "false";
    case TypedValueKind::Byte: return std::to_string(params.GetByte(key));
    case TypedValueKind::Short: return std::to_string(params.GetShort(key));
    case TypedValueKind::Int: return std::to_string(params.GetInt(key));
    case TypedValueKind::Long: return std::to_string(params.GetLong(key));
    // Widening comes first, so a float 0.1 is written with the double's digits,
    // 0.10000000149011612.
    case TypedValueKind::Float: return DoubleText(double(params.GetFloat(key)));
    case TypedValueKind::Double: return DoubleText(params.GetDouble(key));
    case TypedValueKind::Text:
    case TypedValueKind::LongText: return params.GetText(key).value_or(std::string());
    // Other kinds lose their content here, but RequestValuesOf still records their key and kind.
    default: return {};
    }
}
} // namespace requestvalues_detail

std::vector<RequestValue> RequestValuesOf(const TypedObject& params)
{
    std::vector<RequestValue> values;
    values.reserve(params.Entries().size());
    for (const auto& [key, value] : params.Entries())
        values.push_back(RequestValue{ key, value.Kind(), requestvalues_detail::ScalarText(params, key, TypedValueKind(value.Kind())) });
    return values;
}

std::map<std::string, std::string> IntAndTextValues(const std::vector<RequestValue>& values)
{
    std::map<std::string, std::string> texts;
    // With a duplicate key the last value wins here, while ValueText and FindValue return the
    // first.
    for (const RequestValue& value : values)
        if (value.kind == int32_t(TypedValueKind::Int) || value.kind == int32_t(TypedValueKind::Text))
            texts[value.key] = value.text;
    return texts;
}

std::string ValueText(const std::vector<RequestValue>& values, const char* key)
{
    for (const RequestValue& value : values)
        if (value.key == key)
            return value.text;
    return std::string();
}

int64_t ValueNumber(const std::vector<RequestValue>& values, const char* key)
{
    const std::string text = ValueText(values, key);
    int64_t number = 0;
    // On failure from_chars leaves number untouched, so "x", an empty text and a number too large
    // for 64 bits all give 0; "12x" gives 12.
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
}

std::vector<std::string> ValueTexts(const std::vector<RequestValue>& values)
{
    std::vector<std::string> texts;
    for (const RequestValue& value : values)
        texts.push_back(value.key + ":" + std::to_string(value.kind) + "=" + value.text);
    return texts;
}
// The pointer leads into the caller's vector: it dangles once that vector is changed or destroyed,
// so never pass a temporary.
const RequestValue* FindValue(const std::vector<RequestValue>& values, const char* key)
{
    for (const RequestValue& v : values)
        if (v.key == key)
            return &v;
    return nullptr;
}

std::optional<int64_t> ValueAmount(const std::vector<RequestValue>& values, const char* key)
{
    const RequestValue* v = FindValue(values, key);
    return v ? ParseAmount(v->text) : std::nullopt;
}
} // namespace gameserver
