/*
 * Converts the packet header between its single wire byte and separate flags, and renders it as
 * readable text.
 */
#include "ServerClient/Transport/PacketFlags.h"

#include "ServerClient/Transport/ProtocolLiterals.h"


// No byte is rejected: 0x00 and 0x87 both decode to no flags set, since only the four masks are
// tested.
PacketFlags PacketFlags::Decode(uint8_t headerByte)
{
    PacketFlags flags;
    flags.IsEncrypted = (headerByte & ProtocolLiterals::Packet::kEncryptedBit) != 0;
    flags.IsCompressed = (headerByte & ProtocolLiterals::Packet::kCompressedBit) != 0;
    flags.IsTunnelled = (headerByte & ProtocolLiterals::Packet::kTunnelledBit) != 0;
    flags.IsBigSized = (headerByte & ProtocolLiterals::Packet::kBigSizedBit) != 0;
    flags.ExpectedLength = -1;
    return flags;
}

uint8_t PacketFlags::Encode() const
{
    // Starts from the binary bit, so the result is never 0: encrypted and compressed together give
    // 0xE0. ExpectedLength has no place in the byte.
    uint8_t value = ProtocolLiterals::Packet::kBinaryBit;
    if (IsEncrypted)
        value |= ProtocolLiterals::Packet::kEncryptedBit;
    if (IsCompressed)
        value |= ProtocolLiterals::Packet::kCompressedBit;
    if (IsTunnelled)
        value |= ProtocolLiterals::Packet::kTunnelledBit;
    if (IsBigSized)
        value |= ProtocolLiterals::Packet::kBigSizedBit;
    return value;
}

std::string PacketFlags::ToText() const
{
    auto flag = [](const char* label, bool value) {
        return std::string(label) + ": " + (value ? "true" : "false") + ", ";
    };
    const char* frame = "|";
    return frame + flag("binary", IsBinary) + flag("compressed", IsCompressed) + flag("encrypted", IsEncrypted) +
           flag("tunnelled", IsTunnelled) + flag("bigSized", IsBigSized) + frame;
}
