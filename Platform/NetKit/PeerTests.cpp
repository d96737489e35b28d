#include "Platform/NetKit/Peer.h"

#include "Platform/NetKit/KitClock.h"
#include "Platform/NetKit/TransportClock.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <thread>
#include <vector>

using namespace netkit;

namespace peertests
{
// Waits (bounded) for the next message of the peer and returns its identifier, 0 on time-out.
struct Received
{
    uint8_t id = 0;
    std::vector<uint8_t> bytes;
    SystemAddress from;
    KitGUID guid;
};
Received Next(Peer& peer, uint32_t timeoutMs = 5000)
{
    const uint64_t until = GetTimeMs() + timeoutMs;
    while (GetTimeMs() < until)
    {
        if (Packet* p = peer.Receive())
        {
            Received r;
            r.id = p->data[0];
            r.bytes.assign(p->data, p->data + p->length);
            r.from = p->systemAddress;
            r.guid = p->guid;
            peer.DeallocatePacket(p);
            return r;
        }
        SleepMs(1);
    }
    return Received{};
}

struct PeerPair
{
    PeerPair(const char* serverPassword, uint32_t maxConnections = 4)
    {
        EXPECT_TRUE(server.Startup(maxConnections, 0, "127.0.0.1"));
        server.SetIncomingPassword(serverPassword, std::strlen(serverPassword));
        EXPECT_TRUE(client.Startup(1, 0, "127.0.0.1"));
    }
    Peer server;
    Peer client;
};
} // namespace peertests

using namespace peertests;

TEST(NetKitPeer, PasswordIsProvenAndAWrongOneRefused)
{
    struct Case
    {
        const char* name;
        const char* serverPassword;
        const char* clientPassword;
        uint8_t clientEvent;
        bool serverSeesClient;
    };
    const Case cases[] = {
        { "no password", "", "", kKitConnectionAccepted, true },
        { "right password", "s3cret", "s3cret", kKitConnectionAccepted, true },
        { "wrong password", "s3cret", "guess", kKitInvalidPassword, false },
        { "missing password", "s3cret", "", kKitInvalidPassword, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PeerPair pair(c.serverPassword);
        ASSERT_TRUE(pair.client.Connect("127.0.0.1", pair.server.GetBoundPort(), c.clientPassword, 3, 500));
        const Received event = Next(pair.client);
        EXPECT_EQ(c.clientEvent, event.id);
        if (c.serverSeesClient)
        {
            const Received incoming = Next(pair.server);
            EXPECT_EQ(kKitNewIncomingConnection, incoming.id);
            EXPECT_EQ(pair.client.GetGUID(), incoming.guid);
            EXPECT_EQ(pair.server.GetGUID(), event.guid);
            EXPECT_NE(pair.client.GetGUID(), pair.server.GetGUID());
            EXPECT_EQ(1u, pair.server.GetConnectionCount());
            EXPECT_TRUE(pair.client.IsConnected(event.from));
        }
        else
        {
            EXPECT_EQ(0, Next(pair.server, 200).id) << "a refused client is never announced";
            EXPECT_EQ(0u, pair.server.GetConnectionCount());
        }
    }
}

// The incoming password is a setting of the peer: set before the start it is asked of the
// first client, and it stays through a shutdown and a new start until it is set again.
TEST(NetKitPeer, TheIncomingPasswordIsKeptFromBeforeTheStartAndAcrossAShutdown)
{
    Peer server;
    server.SetIncomingPassword("s3cret", 6);
    EXPECT_EQ("s3cret", server.GetIncomingPassword()) << "before the start";
    for (const char* round : { "first start", "after a shutdown" })
    {
        SCOPED_TRACE(round);
        ASSERT_TRUE(server.Startup(4, 0, "127.0.0.1"));
        for (const char* password : { "", "s3cret" })
        {
            Peer client;
            ASSERT_TRUE(client.Startup(1, 0, "127.0.0.1"));
            ASSERT_TRUE(client.Connect("127.0.0.1", server.GetBoundPort(), password, 3, 500));
            EXPECT_EQ(*password == 0 ? kKitInvalidPassword : kKitConnectionAccepted, Next(client).id) << "password \"" << password << "\"";
            client.Shutdown(0);
        }
        server.Shutdown(0);
        EXPECT_EQ("s3cret", server.GetIncomingPassword());
    }
    server.SetIncomingPassword("", 0);
    EXPECT_EQ("", server.GetIncomingPassword());
}

// A peer shut down with a message not taken, a send not yet run and a live connection takes its
// host apart: the other side hears the goodbye, nothing of the old session is left to receive,
// and the port is free for a new start that takes connections again.
TEST(NetKitPeer, AShutdownTakesTheHostApartAndLeavesThePortFree)
{
    PeerPair pair("");
    ASSERT_TRUE(pair.client.Connect("127.0.0.1", pair.server.GetBoundPort(), "", 3, 500));
    const Received accepted = Next(pair.client);
    ASSERT_EQ(kKitConnectionAccepted, accepted.id);
    BitStream message;
    message.WriteUInt8(130);
    ASSERT_TRUE(pair.client.Send(message, kPriorityHigh, kReliableOrdered, 0, accepted.from, false));
    Received got = Next(pair.server);
    while (got.id != 0 && got.id != 130) // the server's news of the connection comes first
        got = Next(pair.server);
    ASSERT_EQ(130, got.id);
    // The server's own news waits untaken (a second message), and a send is queued as it stops.
    ASSERT_TRUE(pair.client.Send(message, kPriorityHigh, kReliableOrdered, 0, accepted.from, false));
    const uint16_t port = pair.server.GetBoundPort();
    ASSERT_TRUE(pair.server.Send(message, kPriorityHigh, kReliableOrdered, 0, accepted.from, true));
    pair.server.Shutdown(5000); // ample: the goodbye is acknowledged long before
    EXPECT_FALSE(pair.server.IsActive());
    EXPECT_EQ(nullptr, pair.server.Receive());
    EXPECT_EQ(0u, pair.server.GetConnectionCount());
    got = Next(pair.client);
    while (got.id != 0 && got.id != kKitDisconnected)
        got = Next(pair.client);
    EXPECT_EQ(kKitDisconnected, got.id) << "the goodbye went out";

    ASSERT_TRUE(pair.server.Startup(4, port, "127.0.0.1")) << "the old host freed its port";
    Peer again;
    ASSERT_TRUE(again.Startup(1, 0, "127.0.0.1"));
    ASSERT_TRUE(again.Connect("127.0.0.1", port, "", 3, 500));
    EXPECT_EQ(kKitConnectionAccepted, Next(again).id);
    EXPECT_EQ(kKitNewIncomingConnection, Next(pair.server).id) << "nothing of the old session comes first";
}

TEST(NetKitPeer, MessagesNamedCallsAndDisconnects)
{
    PeerPair pair("");
    ASSERT_TRUE(pair.client.Connect("127.0.0.1", pair.server.GetBoundPort(), "", 3, 500));
    const Received accepted = Next(pair.client);
    ASSERT_EQ(kKitConnectionAccepted, accepted.id);
    const Received incoming = Next(pair.server);
    ASSERT_EQ(kKitNewIncomingConnection, incoming.id);

    // A plain message keeps its first byte and bytes.
    ConnectionTraffic atStart{}, sent{}, received{};
    ASSERT_TRUE(pair.server.GetConnectionTraffic(incoming.from, atStart));
    EXPECT_EQ(0u, atStart.bytesReceived);
    const uint32_t beforeSend = TransportTimeMs();
    BitStream message;
    message.WriteUInt8(130);
    message.WriteUInt32(0xA1B2C3D4u);
    ASSERT_TRUE(pair.client.Send(message, kPriorityHigh, kReliableOrdered, 0, accepted.from, false));
    const Received got = Next(pair.server);
    ASSERT_EQ(130, got.id);
    ASSERT_EQ(5u, got.bytes.size());
    EXPECT_EQ(0xA1, got.bytes[1]);
    EXPECT_EQ(0xD4, got.bytes[4]);

    // Each side's record counts the message's bytes and stamps it with the transport clock; the
    // two connections drew their own random values.
    ASSERT_TRUE(pair.client.GetConnectionTraffic(accepted.from, sent));
    ASSERT_TRUE(pair.server.GetConnectionTraffic(incoming.from, received));
    EXPECT_EQ(5u, sent.bytesSent);
    EXPECT_EQ(0u, sent.bytesReceived);
    EXPECT_EQ(5u, received.bytesReceived);
    EXPECT_GE(sent.lastSendMs, beforeSend);
    EXPECT_GE(received.lastReceiveMs, beforeSend);
    EXPECT_LE(received.lastReceiveMs, TransportTimeMs());
    EXPECT_NE(sent.randomValue, received.randomValue);

    // A named call with a time stamp: the handler gets the parameters and the stamp.
    uint32_t seenBits = 0;
    uint32_t seenValue = 0;
    uint64_t seenStamp = 0;
    SystemAddress seenSender;
    pair.server.RegisterNamedCall("__RPCRequestViewIDBatch", [&](const uint8_t* p, uint32_t bits, const SystemAddress& sender, Peer&, uint64_t stamp) {
        seenBits = bits;
        BitStream in(p, (bits + 7) / 8, false);
        in.ReadUInt32(seenValue);
        seenStamp = stamp;
        seenSender = sender;
    });
    BitStream parameters;
    parameters.WriteUInt32(77);
    ASSERT_TRUE(pair.client.CallNamed("__RPCRequestViewIDBatch", &parameters, kPriorityHigh, kReliableOrdered, 0, accepted.from, false, 123456789012ull));
    Received call = Next(pair.server);
    ASSERT_EQ(kKitTimestamp, call.id);
    ASSERT_GE(call.bytes.size(), 10u);
    EXPECT_EQ(kKitNamedCall, call.bytes[9]);
    Packet packet;
    packet.data = call.bytes.data();
    packet.length = uint32_t(call.bytes.size());
    packet.systemAddress = call.from;
    EXPECT_EQ(nullptr, pair.server.HandleNamedCall(packet));
    EXPECT_EQ(32u, seenBits);
    EXPECT_EQ(77u, seenValue);
    EXPECT_EQ(123456789012ull, seenStamp);
    EXPECT_EQ(incoming.from, seenSender);
    pair.server.UnregisterNamedCall("__RPCRequestViewIDBatch");
    EXPECT_STREQ("Unknown named call", pair.server.HandleNamedCall(packet));

    // Closing with notification: the other side hears 19.
    pair.client.CloseConnection(accepted.from, true);
    EXPECT_EQ(kKitDisconnected, Next(pair.server).id);
    EXPECT_EQ(0u, pair.server.GetConnectionCount());
    EXPECT_FALSE(pair.server.GetConnectionTraffic(incoming.from, received));
}

TEST(NetKitPeer, ConnectAttemptsEndInFailureOrRefusal)
{
    // Nobody listens: every attempt times out, then 15.
    Peer lonely;
    ASSERT_TRUE(lonely.Startup(1, 0, "127.0.0.1"));
    Peer closed;
    ASSERT_TRUE(closed.Startup(1, 0, "127.0.0.1"));
    const uint16_t deadPort = closed.GetBoundPort();
    closed.Shutdown(0);
    const uint64_t start = GetTimeMs();
    ASSERT_TRUE(lonely.Connect("127.0.0.1", deadPort, "", 2, 150));
    EXPECT_EQ(kKitConnectionAttemptFailed, Next(lonely).id);
    EXPECT_GE(GetTimeMs() - start, 250u) << "two attempts of about 150 ms";

    // A full server refuses with 18.
    PeerPair pair("", 1);
    ASSERT_TRUE(pair.client.Connect("127.0.0.1", pair.server.GetBoundPort(), "", 2, 500));
    ASSERT_EQ(kKitConnectionAccepted, Next(pair.client).id);
    Peer second;
    ASSERT_TRUE(second.Startup(1, 0, "127.0.0.1"));
    ASSERT_TRUE(second.Connect("127.0.0.1", pair.server.GetBoundPort(), "", 2, 500));
    EXPECT_EQ(kKitNoFreeIncomingConnections, Next(second).id);
    // Connecting twice to the same peer: 16.
    ASSERT_TRUE(pair.client.Connect("127.0.0.1", pair.server.GetBoundPort(), "", 1, 500));
    EXPECT_EQ(kKitAlreadyConnected, Next(pair.client).id);
}

TEST(NetKitPeer, NamedCallDecodingRefusesMalformedMessages)
{
    BitStream good;
    BitStream parameters;
    parameters.WriteBits(0x5, 3);
    EncodeNamedCall(good, "f", &parameters, 0);
    std::string name;
    uint64_t stamp = 1;
    const uint8_t* p = nullptr;
    uint32_t bits = 0;
    ASSERT_TRUE(DecodeNamedCall(good.GetData(), good.GetNumberOfBytesUsed(), name, stamp, p, bits));
    EXPECT_EQ("f", name);
    EXPECT_EQ(0u, stamp);
    EXPECT_EQ(3u, bits);
    EXPECT_EQ(0xA0, p[0]);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> cut(good.GetData(), good.GetData() + good.GetNumberOfBytesUsed() - 1);
    const Case cases[] = {
        { "empty", {} },
        { "other identifier", { 130, 0 } },
        { "short time stamp", { 27, 0, 0, 0, 0, 0, 0, 0, 11 } },
        { "cut parameters", cut },
        { "bit count beyond the bytes", { 11, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00 } }, // empty name, 256 bits, no bytes
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(DecodeNamedCall(c.bytes.data(), c.bytes.size(), name, stamp, p, bits));
    }
    uint8_t kind;
    uint64_t guid;
    uint8_t payload[32];
    const uint8_t shortHandshake[5] = { 0xF0, 1, 2, 3, 4 };
    EXPECT_FALSE(DecodeHandshake(shortHandshake, sizeof(shortHandshake), kind, guid, payload));
    // The proof depends on the password and the nonce.
    uint8_t nonce[32] = { 1 };
    uint8_t a[32], b[32], c[32];
    ComputePasswordProof("pw", nonce, a);
    ComputePasswordProof("pw2", nonce, b);
    nonce[0] = 2;
    ComputePasswordProof("pw", nonce, c);
    EXPECT_NE(0, std::memcmp(a, b, 32));
    EXPECT_NE(0, std::memcmp(a, c, 32));
}

// The service worker stamps each wake-up with the transport clock: none before the peer starts,
// and once it has woken a reading taken between the start and now.
TEST(NetKitPeer, TheWorkerStampsEachWakeUpWithTheTransportClock)
{
    Peer peer;
    uint32_t stamp = 0;
    EXPECT_FALSE(peer.GetWorkerStartTime(stamp));
    const uint32_t before = TransportTimeMs();
    ASSERT_TRUE(peer.Startup(0, 0, "127.0.0.1"));
    // Wait for the worker's first wake-up, the event itself (no clock is waited on).
    while (!peer.GetWorkerStartTime(stamp))
        std::this_thread::yield();
    const uint32_t after = TransportTimeMs();
    EXPECT_LE(uint32_t(stamp - before), uint32_t(after - before)) << "between the start and now, across a wrap too";
    peer.Shutdown(0);
    EXPECT_FALSE(peer.GetWorkerStartTime(stamp));
}

// The occasional ping: off on a new peer; while on, a live connection is pinged once its
// interval has passed since it went live and its record carries the round-trip time the
// transport measures, and while off no ping goes out and the record carries none. The test's
// first step gives the worker's ping schedule the test's own clock before the connection is
// made, so every ping counted is one the test stepped to; nothing waits for a clock to pass.
TEST(NetKitPeer, TheOccasionalPingPublishesTheRoundTripTime)
{
    EXPECT_FALSE(Peer().GetOccasionalPing()) << "off on a new peer";
    for (const bool on : { true, false })
    {
        SCOPED_TRACE(on ? "on" : "off");
        PeerPair pair("");
        pair.client.SetOccasionalPing(on);
        EXPECT_EQ(on, pair.client.GetOccasionalPing());
        pair.client.AdvancePingClockForTests(0);
        ASSERT_TRUE(pair.client.Connect("127.0.0.1", pair.server.GetBoundPort(), "", 3, 500));
        const Received accepted = Next(pair.client);
        ASSERT_EQ(kKitConnectionAccepted, accepted.id);
        ConnectionTraffic record{};
        ASSERT_TRUE(pair.client.GetConnectionTraffic(accepted.from, record));
        EXPECT_EQ(0u, record.pingsSent) << "no ping before the interval has passed since the connection went live";
        pair.client.AdvancePingClockForTests(kOccasionalPingMs);
        const uint32_t pingsBefore = record.pingsSent;
        if (on)
        {
            // Wait for the ping itself: the worker's next round sends it (the limit, as in Next,
            // only keeps a broken build from hanging).
            const uint64_t giveUpAt = GetTimeMs() + 5000;
            while (record.pingsSent == pingsBefore && GetTimeMs() < giveUpAt && pair.client.GetConnectionTraffic(accepted.from, record))
                std::this_thread::yield();
            EXPECT_EQ(1u, record.pingsSent) << "one round, the one the test stepped to";
            EXPECT_GT(record.roundTripMs, 0u);
        }
        else
        {
            // A message sent now goes out in a worker round that has already passed its ping
            // check with the stepped clock, so once it arrives that round is over.
            BitStream message;
            message.WriteUInt8(130);
            ASSERT_TRUE(pair.client.Send(message, kPriorityHigh, kReliableOrdered, 0, accepted.from, false));
            Received got = Next(pair.server);
            while (got.id != 0 && got.id != 130) // the server's news of the connection comes first
                got = Next(pair.server);
            ASSERT_EQ(130, got.id);
            ASSERT_TRUE(pair.client.GetConnectionTraffic(accepted.from, record));
            EXPECT_EQ(0u, record.pingsSent);
            EXPECT_EQ(0u, record.roundTripMs);
        }
    }
}
