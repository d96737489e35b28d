#include "ServerClient/Legacy/LegacyJson.h"

#include <charconv>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

const std::string& JsonValueToText(const LegacyJsonObject& value)
{
    std::call_once(value.textOnce, [&value] {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        value.document.Accept(writer);
        value.text.assign(buffer.GetString(), buffer.GetSize());
    });
    return value.text;
}

std::string JsonNumberText(const rapidjson::Value& number)
{
    if (number.IsInt64())
        return std::to_string(number.GetInt64());
    if (number.IsUint64())
        return std::to_string(number.GetUint64());
    char text[64];
    const auto result = std::to_chars(text, text + sizeof(text), number.GetDouble());
    return std::string(text, result.ptr);
}
