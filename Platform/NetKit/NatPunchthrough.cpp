/*
 * Sends nine bytes, the identifier and the target's GUID, reliably to the facilitator; with no
 * peer attached it returns false.
 */
#include "Platform/NetKit/NatPunchthrough.h"

namespace netkit
{
bool NatPunchthroughClient::OpenNAT(const KitGUID& target, const SystemAddress& facilitator)
{
    if (m_Peer == nullptr)
        return false;
    BitStream request;
    request.WriteUInt8(kKitNatPunchthroughRequest);
    request.WriteUInt64(target.g);
    return m_Peer->Send(request, kPriorityHigh, kReliableOrdered, 0, facilitator, false);
}
} // namespace netkit
