/*
 * Sends a one-byte request reliably to the detection service, or returns false when no peer is
 * attached.
 */
#include "Platform/NetKit/NatTypeDetection.h"

namespace netkit
{
bool NatTypeDetectionClient::DetectNATType(const SystemAddress& service)
{
    if (m_Peer == nullptr)
        return false;
    BitStream request;
    request.WriteUInt8(kKitNatTypeDetectionRequest);
    return m_Peer->Send(request, kPriorityHigh, kReliableOrdered, 0, service, false);
}
} // namespace netkit
