// The kit's NAT type detection plug-in: asks a detection service which kind of address
// translation stands between this peer and the outside. The service answers with identifier
// 108 and one byte of NAT type (docs/legacy-networking.md has the encoding). Call from the
// peer's thread.
#pragma once

#include "Platform/NetKit/Peer.h"

namespace netkit
{
enum : uint8_t
{
    kKitNatTypeDetectionRequest = 107,
    kKitNatTypeDetectionResult = 108,
};

class NatTypeDetectionClient
{
public:
    void Attach(Peer& peer) { m_Peer = &peer; }
    void Detach() { m_Peer = nullptr; }
    bool IsAttached() const { return m_Peer != nullptr; }
    // Sends the request (identifier 107) to the service the peer is connected to.
    bool DetectNATType(const SystemAddress& service);

private:
    Peer* m_Peer = nullptr;
};
} // namespace netkit
