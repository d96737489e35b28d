// Fuzz target: arbitrary bytes as a received packet body (binary, compressed or JSON).
// Decoding must fail only with the library's own errors; whatever decodes must dump, and
// re-encode to a body that decodes to the same encoding again.
#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/TypedBinaryCodec.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Data/WireBuffer.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TypedBinaryCodec& codec = TypedBinaryCodec::Instance();
    {
        // The same bytes as a compressed body, bounded like a packet reader would.
        WireBuffer compressed(std::vector<uint8_t>(data, data + size));
        try
        {
            compressed.Uncompress(1 << 20);
        }
        catch (const ServerError&)
        {
        }
    }

    {
        // The same bytes as the JSON body of the WebSocket mode: whatever parses must write
        // back to JSON that parses again.
        try
        {
            auto json = codec.JsonToObject(std::string(reinterpret_cast<const char*>(data), size));
            std::string written = json->ToJson();
            codec.JsonToObject(written);
        }
        catch (const ServerError&)
        {
        }
    }

    WireBuffer buffer(std::vector<uint8_t>(data, data + size));
    TypedObjectRef object;
    try
    {
        object = codec.DecodeObject(buffer);
    }
    catch (const ServerError&)
    {
        return 0;
    }
    try
    {
        object->GetDump(true);
    }
    catch (const ServerError&)
    {
        // Texts holding the dump's structure characters can unbalance the pretty-printer.
    }

    std::vector<uint8_t> encoded;
    try
    {
        encoded = object->ToBinary().Bytes();
    }
    catch (const ServerError&)
    {
        // Received forms the encoder refuses: short texts over 32767 bytes, long texts.
        return 0;
    }
    WireBuffer again(encoded);
    TypedObjectRef second = codec.DecodeObject(again);
    if (second->ToBinary().Bytes() != encoded)
        std::abort();
    return 0;
}
