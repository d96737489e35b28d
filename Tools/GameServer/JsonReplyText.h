// One JSON reply of the local game server's scripted rooms: an object with its command first,
// then the fields the script writes in order. Plain C++.
#pragma once

#include "Game/Literals/GameLiterals.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>
#include <type_traits>
#include <vector>

namespace gameserver
{
// One reply object: its command first, then the fields the caller writes.
struct JsonReplyText
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer{ buffer };

    explicit JsonReplyText(const char* command)
    {
        writer.StartObject();
        writer.Key(GameLiterals::Viewer::kJsonCommandKey);
        writer.String(command);
    }
    JsonReplyText& Number(const char* key, double value)
    {
        writer.Key(key);
        writer.Double(value);
        return *this;
    }
    JsonReplyText& Whole(const char* key, int32_t value)
    {
        writer.Key(key);
        writer.Int(value);
        return *this;
    }
    JsonReplyText& Text(const char* key, const std::string& value)
    {
        writer.Key(key);
        writer.String(value.c_str());
        return *this;
    }
    template<class T>
    JsonReplyText& Values(const char* key, const std::vector<T>& values)
    {
        writer.Key(key);
        writer.StartArray();
        for (const T& value : values)
            if constexpr (std::is_same_v<T, std::string>)
                writer.String(value.c_str());
            else if constexpr (std::is_same_v<T, int32_t>)
                writer.Int(value);
            else
                writer.Double(value);
        writer.EndArray();
        return *this;
    }
    std::string Done()
    {
        writer.EndObject();
        return std::string(buffer.GetString(), buffer.GetSize());
    }
};
} // namespace gameserver
