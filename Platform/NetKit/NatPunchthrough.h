// The kit's NAT punch-through client plug-in: asks a facilitator, which both peers are
// connected to, to open a path to the peer with the given GUID. The facilitator's answers
// arrive as the kit's events 69 (target not connected to it), 71 (connection to the target
// lost), 73 (attempt failed) and 74 (path open); docs/legacy-networking.md has the encoding.
// Call from the peer's thread.
#pragma once

#include "Platform/NetKit/Peer.h"

namespace netkit
{
enum : uint8_t
{
    kKitNatPunchthroughRequest = 66,
    kKitNatTargetNotConnected = 69,
    kKitNatTargetUnresponsive = 71,
    kKitNatPunchthroughFailed = 73,
    kKitNatPunchthroughSucceeded = 74,
};

class NatPunchthroughClient
{
public:
    void Attach(Peer& peer) { m_Peer = &peer; }
    void Detach() { m_Peer = nullptr; }
    bool IsAttached() const { return m_Peer != nullptr; }
    // Identifier 66 and the target's 64-bit GUID, to the facilitator.
    bool OpenNAT(const KitGUID& target, const SystemAddress& facilitator);

private:
    Peer* m_Peer = nullptr;
};
} // namespace netkit
