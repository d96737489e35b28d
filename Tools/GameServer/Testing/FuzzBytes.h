// The game server's fuzz targets read their input as a stream of bytes (zero once it runs out)
// and stop the run on a broken rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <rapidjson/document.h>

namespace gameserver::fuzzing
{
struct Bytes
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    int16_t Short() { return int16_t(uint16_t(Byte()) << 8 | Byte()); }
};

// A broken rule ends the run as a crash, so that the fuzzer keeps the input.
inline void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// A request value's text: a small number (-1 to smallSpan - 2), a large one (a signed short times
// ten when wide, else a byte times forty), a negative or fractional one, nothing, or bytes of the
// input.
inline std::string ValueText(Bytes& in, uint8_t smallSpan, bool wide)
{
    switch (in.Byte() % 6)
    {
    case 0: return std::to_string(int32_t(in.Byte() % smallSpan) - 1);
    case 1: return wide ? std::to_string(int32_t(in.Short()) * 10) : std::to_string(int32_t(in.Byte()) * 40);
    case 2: return "-" + std::to_string(in.Byte());
    case 3: return std::to_string(in.Byte()) + "." + std::to_string(in.Byte());
    case 4: return std::string();
    default:
    {
        std::string text;
        for (uint8_t n = in.Byte() % 8; n > 0; --n)
            text.push_back(char(in.Byte()));
        return text;
    }
    }
}

// Every reply the rooms send is a JSON object that names its command.
inline void CheckJsonReply(const std::string& reply)
{
    rapidjson::Document document;
    document.Parse(reply.c_str());
    Check(document.IsObject() && document.HasMember("_cmd") && document["_cmd"].IsString());
}
} // namespace gameserver::fuzzing
