// One JSON reply of the local game server's scripted rooms: an object with its command first
// (under the key the game's replies carry it), then the fields the caller writes in order.
#pragma once

#include "Game/Literals/ViewerLiterals.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace gameserver
{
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
    JsonReplyText& Flag(const char* key, bool value)
    {
        writer.Key(key);
        writer.Bool(value);
        return *this;
    }
    JsonReplyText& Text(const char* key, const std::string& value)
    {
        writer.Key(key);
        writer.String(value.c_str());
        return *this;
    }
    // An object inside the reply under key; the fields after it go into it until Close.
    JsonReplyText& Open(const char* key)
    {
        writer.Key(key);
        writer.StartObject();
        return *this;
    }
    JsonReplyText& Close()
    {
        writer.EndObject();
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

// The commands of reply texts, in order ("?" for a text that is no object with a command): what
// the tests compare.
inline std::vector<std::string> JsonReplyCommands(const std::vector<std::string>& replies)
{
    std::vector<std::string> commands;
    for (const std::string& reply : replies)
    {
        rapidjson::Document document;
        document.Parse(reply.c_str());
        const char* key = GameLiterals::Viewer::kJsonCommandKey;
        commands.push_back(document.IsObject() && document.HasMember(key) && document[key].IsString() ? document[key].GetString() : "?");
    }
    return commands;
}
} // namespace gameserver
