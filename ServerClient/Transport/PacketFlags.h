// PacketFlags: the header record of a binary packet and its one-byte wire form.
#pragma once

#include <cstdint>
#include <string>

class PacketFlags
{
public:
    PacketFlags() = default;
    PacketFlags(bool encrypted, bool compressed, bool tunnelled, bool bigSized)
        : IsEncrypted(encrypted), IsCompressed(compressed), IsTunnelled(tunnelled), IsBigSized(bigSized) {}

    // Bit 7 (binary) and bits 0..2 are not looked at: every packet of this protocol is binary.
    static PacketFlags Decode(uint8_t headerByte);
    uint8_t Encode() const;
    std::string ToText() const;

    int32_t ExpectedLength = -1; // -1 until the reader has read the length field
    static constexpr bool IsBinary = true;
    bool IsEncrypted = false;
    bool IsCompressed = false;
    bool IsTunnelled = false;
    bool IsBigSized = false;
};
