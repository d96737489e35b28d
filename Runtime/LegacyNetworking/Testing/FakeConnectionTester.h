// A connection tester service for the tests, over the peer kit on 127.0.0.1: it answers a
// device's request (253) as told (254, a connection back to the port the request names, or
// nothing) and a NAT type detection request (107) with 108 and the type it is given.
// Serviced by its owner's loop.
#pragma once

#include "Platform/NetKit/NatTypeDetection.h"
#include "Platform/NetKit/Peer.h"
#include "Runtime/LegacyNetworking/ConnectionTester.h"

namespace networksessiontest
{
class FakeConnectionTester
{
public:
    enum Answer
    {
        kNothing,
        kAnswerMessage,
        kConnectBack,
    };

    FakeConnectionTester(Answer answer, int natType) : m_Answer(answer), m_NatType(natType) { m_Started = m_Peer.Startup(4, 0, "127.0.0.1"); }
    ~FakeConnectionTester() { m_Peer.Shutdown(0); }

    bool IsStarted() const { return m_Started; }
    netkit::SystemAddress Address() const
    {
        netkit::SystemAddress a;
        a.FromString("127.0.0.1");
        a.port = m_Peer.GetBoundPort();
        return a;
    }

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
        if (p.length == 0 || m_Answer == kNothing)
            return;
        if (p.data[0] == netkit::kKitNatTypeDetectionRequest)
        {
            const uint8_t reply[2] = { netkit::kKitNatTypeDetectionResult, uint8_t(m_NatType) };
            m_Peer.Send(reply, 2, netkit::kPriorityHigh, netkit::kReliableOrdered, 0, p.systemAddress, false);
            return;
        }
        if (p.data[0] != kIdTesterRequest)
            return;
        netkit::BitStream in(p.data, p.length, false);
        in.IgnoreBits(8);
        int32_t port = 0;
        in.ReadInt32(port);
        if (m_Answer == kAnswerMessage)
        {
            const uint8_t reply = kIdTesterAnswer;
            m_Peer.Send(&reply, 1, netkit::kPriorityHigh, netkit::kReliableOrdered, 0, p.systemAddress, false);
        }
        else
            m_Peer.Connect("127.0.0.1", uint16_t(port), "", 12, 500);
    }

    netkit::Peer m_Peer;
    Answer m_Answer;
    int m_NatType;
    bool m_Started = false;
};
} // namespace networksessiontest
