// The 16-byte identity of a mixer group or snapshot, as four 32-bit words ("GUID"), shared by the
// mixer's constant and the group and snapshot objects. Header only.
#pragma once

#include <cstdint>

namespace audiomixer
{
// Four 32-bit words; also the stored identity of a group or snapshot object.
struct MixerGUID
{
    uint32_t data[4] = { 0, 0, 0, 0 };

    static const char* GetTypeString() { return "GUID"; }
    bool operator==(const MixerGUID& other) const
    {
        return data[0] == other.data[0] && data[1] == other.data[1] && data[2] == other.data[2] && data[3] == other.data[3];
    }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data[0], "data[0]");
        transfer.Transfer(data[1], "data[1]");
        transfer.Transfer(data[2], "data[2]");
        transfer.Transfer(data[3], "data[3]");
    }
};

} // namespace audiomixer
