// JSON conversion of typed containers over RapidJSON (kept out of the headers).
#include "ServerClient/Data/TypedBinaryCodec.h"

#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/ServerSerializable.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"

// Before the first JSON header, including the one of the outside-JSON rule.
#define RAPIDJSON_HAS_STDSTRING 1
#include "Runtime/Core/OutsideJsonParse.h"
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <cmath>

namespace typedjson_detail
{
using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Shared by writing and reading, both of which recurse once per container level, so this limit is
// what bounds the stack they use. A depth equal to kMaxTypedNestingDepth still passes; the first
// level beyond it throws.
void CheckJsonDepth(int depth)
{
    if (depth > kMaxTypedNestingDepth)
        throw ServerCodecError("JSON data nests deeper than " + std::to_string(kMaxTypedNestingDepth) + " levels");
}

void WriteText(JsonWriter& writer, const std::string& text)
{
    // The writer copies string bytes without checking their encoding, so invalid UTF-8 has to be
    // repaired first or the output would not be valid JSON.
    if (Utf8::IsValid(text))
        writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    else
    {
        std::string repaired = Utf8::Sanitize(text);
        writer.String(repaired.data(), static_cast<rapidjson::SizeType>(repaired.size()));
    }
}

template<class T>
void WriteReal(JsonWriter& writer, T value)
{
    // JSON has no notation for NaN or infinity. They become null, so they read back as a Null
    // value and not as a number.
    if (!std::isfinite(value))
    {
        writer.Null();
        return;
    }
    // Shortest text that reads back as the same value (floats not widened first).
    char text[64];
    // The overload follows T: a float 0.1 gives "0.1", while widening it to double first would
    // give "0.10000000149011612". The shortest form of a double takes at most 24 characters, so
    // the buffer is large enough.
    auto result = std::to_chars(text, text + sizeof(text), value);
    std::string_view written(text, static_cast<size_t>(result.ptr - text));
    std::string number(written);
    // A whole number such as 5.0 comes out as "5", which ConvertNode would read as Int. Appending
    // ".0" keeps it a Double; text like "1e+20" already reads as one.
    if (number.find_first_of(".eE") == std::string::npos)
        number += ".0";
    writer.RawValue(number.data(), number.size(), rapidjson::kNumberType);
}

// Declared ahead because tables and values write each other recursively.
void WriteTable(JsonWriter& writer, const PlainTable& table, int depth);

// One plain value by the writer's rules. Typed containers and class instances do not occur in
// a flattened table; when a caller put one in, it is written through its plain form.
void WriteValue(JsonWriter& writer, const AnyValue& v, int depth)
{
    CheckJsonDepth(depth);
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            // The scalar and string cases must come before the !x test, which is meant for the
            // remaining alternatives: those are references that may be null, and a null one is
            // written as JSON null.
            if constexpr (std::is_same_v<T, std::monostate>)
                writer.Null();
            else if constexpr (std::is_same_v<T, bool>)
                writer.Bool(x);
            else if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, int16_t> || std::is_same_v<T, int32_t>)
                writer.Int(x);
            else if constexpr (std::is_same_v<T, int64_t>)
                writer.Int64(x);
            else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>)
                WriteReal(writer, x);
            else if constexpr (std::is_same_v<T, std::string>)
                WriteText(writer, x);
            else if (!x)
                writer.Null();
            else if constexpr (std::is_same_v<T, WireBufferRef>)
            {
                // Bytes are written as an array of numbers from 0 to 255, so reading the text back
                // gives an array of Int, not a buffer.
                writer.StartArray();
                for (uint8_t b : x->Bytes())
                    writer.Int(b);
                writer.EndArray();
            }
            else if constexpr (std::is_same_v<T, PlainListRef>)
            {
                writer.StartArray();
                for (const AnyValue& element : x->items)
                    WriteValue(writer, element, depth + 1);
                writer.EndArray();
            }
            else if constexpr (std::is_same_v<T, PlainTableRef>)
                WriteTable(writer, *x, depth + 1);
            else if constexpr (std::is_same_v<T, TypedObjectRef>)
                WriteTable(writer, *x->ToPlainTable(), depth + 1);
            else if constexpr (std::is_same_v<T, TypedArrayRef>)
            {
                // The array is flattened by way of a temporary object: it is stored under a
                // throwaway key, the object is turned into a plain table, and the value of its
                // first entry is written. The key never reaches the output.
                auto holder = TypedObject::NewInstance();
                holder->PutArray("a", x);
                WriteValue(writer, holder->ToPlainTable()->entries.front().second, depth + 1);
            }
            else if constexpr (std::is_same_v<T, ClassInstanceRef>)
                WriteTable(writer, *TypedBinaryCodec::Instance().ClassInstanceToObject(x)->ToPlainTable(), depth + 1);
            else
            {
                // What remains are shared sequences of scalars or strings. Their elements cannot
                // nest, so no depth is passed on; the last branch widens the smaller integers to
                // int.
                writer.StartArray();
                for (const auto& element : *x)
                {
                    using E = typename T::element_type::value_type;
                    if constexpr (std::is_same_v<E, bool>)
                        writer.Bool(element);
                    else if constexpr (std::is_same_v<E, std::string>)
                        WriteText(writer, element);
                    else if constexpr (std::is_same_v<E, int64_t>)
                        writer.Int64(element);
                    else if constexpr (std::is_floating_point_v<E>)
                        WriteReal(writer, element);
                    else
                        writer.Int(element);
                }
                writer.EndArray();
            }
        },
        v);
}

void WriteTable(JsonWriter& writer, const PlainTable& table, int depth)
{
    CheckJsonDepth(depth);
    writer.StartObject();
    for (const auto& [key, value] : table.entries)
    {
        std::string name = Utf8::IsValid(key) ? key : Utf8::Sanitize(key);
        writer.Key(name.data(), static_cast<rapidjson::SizeType>(name.size()));
        // The value gets the table's own depth, because WriteValue adds one when it enters a
        // container. With the root at 0, a table inside it is checked at 1, the same count
        // FillObject reaches when reading.
        WriteValue(writer, value, depth);
    }
    writer.EndObject();
}

TypedValue ConvertNode(const rapidjson::Value& node, int depth);

void FillObject(JsonTypedObject& object, const rapidjson::Value& node, int depth)
{
    CheckJsonDepth(depth);
    for (auto member = node.MemberBegin(); member != node.MemberEnd(); ++member)
        object.PutValue(std::string(member->name.GetString(), member->name.GetStringLength()),
                        ConvertNode(member->value, depth + 1));
}

TypedValue ConvertNode(const rapidjson::Value& node, int depth)
{
    switch (node.GetType())
    {
    case rapidjson::kNullType:
        return TypedValue(TypedValueKind::Null, std::monostate{});
    case rapidjson::kFalseType:
    case rapidjson::kTrueType:
        return TypedValue(TypedValueKind::Bool, node.GetBool());
    case rapidjson::kStringType:
        return TypedValue(TypedValueKind::Text, std::string(node.GetString(), node.GetStringLength()));
    case rapidjson::kObjectType: {
        // An object without members reads as an empty value, not an empty object.
        if (node.MemberCount() == 0)
            return TypedValue(TypedValueKind::Null, std::monostate{});
        auto object = JsonTypedObject::NewInstance();
        FillObject(*object, node, depth);
        return TypedValue(TypedValueKind::Object, TypedObjectRef(object));
    }
    case rapidjson::kArrayType: {
        // Only containers are checked: arrays here, objects in FillObject. Unlike an empty object,
        // an empty array stays an empty array.
        CheckJsonDepth(depth);
        auto array = JsonTypedArray::NewInstance();
        array->Reserve(node.Size());
        for (const rapidjson::Value& element : node.GetArray())
            array->AddValue(ConvertNode(element, depth + 1));
        return TypedValue(TypedValueKind::Array, TypedArrayRef(array));
    }
    case rapidjson::kNumberType:
        // Must come first: it is true for numbers written with a fraction or exponent, so 5.0
        // stays Double although its value is whole.
        if (node.IsDouble())
            return TypedValue(TypedValueKind::Double, node.GetDouble());
        // Integers take the narrowest kind that fits: 2147483647 becomes Int, 2147483648 becomes
        // Long. A small int64_t that was written out therefore returns as Int.
        if (node.IsInt())
            return TypedValue(TypedValueKind::Int, int32_t{ node.GetInt() });
        if (node.IsInt64())
            return TypedValue(TypedValueKind::Long, int64_t{ node.GetInt64() });
        // Reached by integers above the int64_t range that still fit uint64_t, such as
        // 9223372036854775808. As doubles they may lose their low digits.
        return TypedValue(TypedValueKind::Double, node.GetDouble());
    }
    throw ArgumentError("Unsupported JSON node of type " + std::to_string(static_cast<int>(node.GetType())));
}
}

using namespace typedjson_detail;

std::string TypedBinaryCodec::ObjectToJson(const PlainTable& table) const
{
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    WriteTable(writer, table, 0);
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string TypedBinaryCodec::ObjectToJson(const TypedObject& object) const
{
    return ObjectToJson(*object.ToPlainTable());
}

std::shared_ptr<JsonTypedObject> TypedBinaryCodec::JsonToObject(const std::string& json) const
{
    // The shortest object, "{}", has two characters, so anything shorter is refused before parsing
    // and with a different error type than malformed text.
    if (json.size() <= 1)
        throw InvalidOperationError("JSON text of " + std::to_string(json.size()) + " characters cannot hold an object");
    rapidjson::Document document;
    // With this flag the parser rejects invalid UTF-8 inside strings. Reading is thus stricter
    // than writing, which repairs such text.
    const OutsideJsonStatus status = ParseOutsideJson<rapidjson::kParseValidateEncodingFlag>(document, json, "Typed JSON");
    if (!status)
        throw ParseError(status.message);
    // Text such as [1] or 5 is valid JSON and parses, but has no members to fill an object from.
    if (!document.IsObject())
        throw ParseError("The JSON root is not an object");
    auto object = JsonTypedObject::NewInstance();
    // Filling the root directly, not through ConvertNode, makes a root "{}" give an empty object,
    // whereas a nested {} becomes Null.
    FillObject(*object, document, 0);
    return object;
}
