#include "ServerClient/Transport/PacketFlags.h"

#include "ServerClient/Transport/ProtocolLiterals.h"

using namespace ProtocolLiterals::Packet;

PacketFlags PacketFlags::Decode(uint8_t headerByte)
{
    PacketFlags flags;
    flags.IsEncrypted = (headerByte & kEncryptedBit) != 0;
    flags.IsCompressed = (headerByte & kCompressedBit) != 0;
    flags.IsTunnelled = (headerByte & kTunnelledBit) != 0;
    flags.IsBigSized = (headerByte & kBigSizedBit) != 0;
    flags.ExpectedLength = -1;
    return flags;
}

uint8_t PacketFlags::Encode() const
{
    uint8_t value = kBinaryBit;
    if (IsEncrypted)
        value |= kEncryptedBit;
    if (IsCompressed)
        value |= kCompressedBit;
    if (IsTunnelled)
        value |= kTunnelledBit;
    if (IsBigSized)
        value |= kBigSizedBit;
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
