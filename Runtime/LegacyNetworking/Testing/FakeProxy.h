// A proxy server for the session's tests, over the peer kit on 127.0.0.1: it speaks only what
// the session needs of one. A server registers with 136 and gets the relay port back; a
// client's 132 reaches the server as a relayed 131; the client's further messages reach the
// server wrapped in 135 (the proxied state marker 133 taken off); the server's 134 messages
// are unwrapped and go to the client they name. Serviced by its owner's loop.
#pragma once

#include "Platform/NetKit/Peer.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"

#include <vector>

namespace networksessiontest
{
class FakeProxy
{
public:
    static constexpr uint16_t kRelayPort = 4242;
    static constexpr int32_t kProxyVersion = 2;

    FakeProxy() { m_Started = m_Peer.Startup(8, 0, "127.0.0.1"); }
    ~FakeProxy() { m_Peer.Shutdown(0); }

    bool IsStarted() const { return m_Started; }
    netkit::SystemAddress Address() const
    {
        netkit::SystemAddress a;
        a.FromString("127.0.0.1");
        a.port = m_Peer.GetBoundPort();
        return a;
    }
    // The identifiers of the engine messages it received (kit events left out), in order.
    const std::vector<uint8_t>& Received() const { return m_Received; }
    size_t CountReceived(uint8_t id) const
    {
        size_t n = 0;
        for (uint8_t r : m_Received)
            n += r == id;
        return n;
    }

    // The NAT punch-through bit of the last client initialisation: -1 before any, else 0 or 1.
    int LastInitUsedNat() const { return m_LastInitUsedNat; }

    void Service()
    {
        while (netkit::Packet* p = m_Peer.Receive())
        {
            Handle(*p);
            m_Peer.DeallocatePacket(p);
        }
    }

private:
    void Handle(const netkit::Packet& p)
    {
        if (p.length == 0 || p.data[0] < kIdStateUpdate)
        {
            // A client's own messages before the relay (named calls, time stamps) go on too.
            if (p.length > 0 && p.data[0] != netkit::kKitNewIncomingConnection && p.data[0] != netkit::kKitDisconnected &&
                p.data[0] != netkit::kKitConnectionLost && p.systemAddress != m_Server)
                Relay(p.systemAddress, p.data, p.length);
            return;
        }
        m_Received.push_back(p.data[0]);
        netkit::BitStream in(p.data, p.length, false);
        in.IgnoreBits(8);
        switch (p.data[0])
        {
        case kIdProxyServerInitialization:
        {
            m_Server = p.systemAddress;
            netkit::BitStream reply;
            reply.WriteUInt8(kIdProxyServerInitialization);
            reply.WriteInt32(kProxyVersion);
            reply.WriteUInt16(kRelayPort);
            m_Peer.Send(reply, netkit::kPriorityHigh, netkit::kReliableOrdered, 0, m_Server, false);
            return;
        }
        case kIdRelayThroughProxy:
        {
            netkit::SystemAddress to;
            ReadAddressField(in, to);
            m_Peer.Send(p.data + 7, p.length - 7, netkit::kPriorityHigh, netkit::kReliableOrdered, 0, to, false);
            return;
        }
        case kIdProxiedClientInitialization:
        {
            // 132: 1, the real server's address, the password (a bit, then length and bytes),
            // the NAT punch-through bit, 1.
            netkit::BitStream request(p.data, p.length, false);
            uint8_t id = 0;
            int32_t one = 0;
            netkit::SystemAddress server;
            bool hasPassword = false;
            if (request.ReadUInt8(id) && request.ReadInt32(one) && ReadAddressField(request, server) && request.ReadBit(hasPassword))
            {
                uint64_t length = 0;
                bool ok = true;
                if (hasPassword)
                    ok = request.ReadUInt64(length) && length <= 4096 && request.IgnoreBits(size_t(length) * 8);
                bool nat = false;
                if (ok && request.ReadBit(nat))
                    m_LastInitUsedNat = nat ? 1 : 0;
            }
            netkit::BitStream init;
            init.WriteUInt8(kIdClientInitialization);
            init.WriteInt32(kProxyVersion);
            init.WriteInt32(1);
            Relay(p.systemAddress, init.GetData(), init.GetNumberOfBytesUsed());
            return;
        }
        case kIdProxyStateMarker:
            Relay(p.systemAddress, p.data + 1, p.length - 1);
            return;
        default:
            Relay(p.systemAddress, p.data, p.length);
            return;
        }
    }

    void Relay(const netkit::SystemAddress& client, const uint8_t* data, size_t length)
    {
        if (m_Server.IsUnassigned())
            return;
        netkit::BitStream wrapped;
        wrapped.WriteUInt8(kIdRelayedFromProxy);
        WriteAddressField(wrapped, client);
        wrapped.WriteBytes(data, length);
        m_Peer.Send(wrapped, netkit::kPriorityHigh, netkit::kReliableOrdered, 0, m_Server, false);
    }

    netkit::Peer m_Peer;
    bool m_Started = false;
    int m_LastInitUsedNat = -1;
    netkit::SystemAddress m_Server;
    std::vector<uint8_t> m_Received;
};
} // namespace networksessiontest
