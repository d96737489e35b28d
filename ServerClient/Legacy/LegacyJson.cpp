#include "ServerClient/Legacy/LegacyJson.h"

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
