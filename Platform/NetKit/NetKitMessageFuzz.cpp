// Fuzz target: inbound kit messages: the handshake, named calls (with and without a time
// stamp) and the compressed text codec and mixed-width reads messages are made of. The first
// byte chooses the decoder.
#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/Peer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace netkitmessagefuzz_detail
{
// Reads the input in place as a run of fields, where a leading bit picks a text or a pair of
// integers, and traps when a rule of the stream is broken.
void ReadFields(const uint8_t* data, size_t size)
{
    netkit::BitStream stream(data, size, false);
    char text[netkit::kMaxCompressedTextBytes];
    while (stream.GetNumberOfUnreadBits() > 0)
    {
        const size_t before = stream.GetReadBitOffset();
        bool kind = false;
        if (!stream.ReadBit(kind))
            break;
        if (kind)
        {
            if (stream.ReadCompressedText(text, sizeof(text)))
            {
                // A successful read must leave the terminator inside the buffer, and a failed one
                // must leave an empty text.
                if (std::strlen(text) >= sizeof(text))
                    __builtin_trap();
            }
            else if (text[0] != '\0')
                __builtin_trap();
            else if (!stream.IgnoreBits(1))
                break;
        }
        else
        {
            uint64_t v = 0;
            uint32_t u = 0;
            // With the leading bit this takes 1 + 14 + 32 = 47 bits, so the next field starts at
            // another bit offset within its byte.
            if (!stream.ReadBits(v, 14) || !stream.ReadUInt32(u))
                break;
        }
        if (stream.GetReadBitOffset() <= before)
            __builtin_trap();
    }
}
} // namespace netkitmessagefuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The selector byte is removed before decoding, so the decoders can also be given zero bytes.
    const uint8_t mode = data[0] % 3;
    ++data;
    --size;
    if (mode == 0)
    {
        std::string name;
        uint64_t stamp = 0;
        const uint8_t* parameters = nullptr;
        uint32_t bits = 0;
        if (netkit::DecodeNamedCall(data, size, name, stamp, parameters, bits))
        {
            // The parameters must lie wholly within the input.
            if (parameters < data || parameters + (bits + 7) / 8 > data + size)
                __builtin_trap();
            // The volatile sink makes the program really read the parameter bytes, so that a
            // memory checker sees the accesses.
            volatile uint8_t sink = 0;
            for (uint32_t i = 0; i < (bits + 7) / 8; ++i)
                sink = sink ^ parameters[i];
        }
    }
    else if (mode == 1)
    {
        uint8_t kind;
        uint64_t guid;
        uint8_t payload[32];
        netkit::DecodeHandshake(data, size, kind, guid, payload);
    }
    else
        netkitmessagefuzz_detail::ReadFields(data, size);
    return 0;
}
