/*
 * Runs a real transport client against a TCP peer inside the test process, or against a fake HTTP
 * tunnel, and checks the bytes it sends, the messages it routes and the events it raises. In the
 * socket tests ClientRig wires client, packet handler, log and event recorder together; a test
 * then connects, provokes something at the peer and waits for the recorder. Socket events arrive
 * on other threads, so tests wait with a time limit and stop the workers where a late event could
 * change a result. The tunnel tests need no waiting, because the fake raises its events on the
 * test's own thread. Controller makers and the tunnel factory are process-wide, so tests set or
 * clear them before Init.
 */
#include "ServerClient/Transport/TransportClient.h"

#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Data/WireBuffer.h"
#include "ServerClient/Transport/ClientSettings.h"
#include "ServerClient/Transport/PacketCipher.h"
#include "ServerClient/Transport/PacketIoHandler.h"
#include "ServerClient/Transport/ServerErrorTexts.h"
#include "ServerClient/Transport/ServerMessage.h"
#include "ServerClient/Transport/Testing/TestTcpPeer.h"
#include "ServerClient/Transport/Testing/TransportTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace transporttesting;

namespace
{
// A transport client with its packet handler, its events recorded, connected on demand to
// an in-test peer. Reconnection runs on a fast clock: 20 ms of real time are one second of
// the window, and attempts come one (fast) second apart.
struct ClientRig
{
    // Multiplies the clock and divides real delays, so both must use it together: a window of 10
    // seconds passes in 200 ms.
    static constexpr int kClockSpeed = 50;

    // The recorder listens before a test can connect, so no event of a connection is missed.
    ClientRig()
    {
        // The tests register their own recording controllers; a facade made earlier in this
        // process may have installed the real ones.
        TransportClient::SetControllerMakers(nullptr, nullptr);
        client->SetLogger(log.Logger());
        client->SetIoHandler(handler);
        client->Init();
        recorder.Listen(client->Dispatcher(), {TransportEvent::Connect, TransportEvent::ConnectionLost, TransportEvent::Reconnecting,
                                              TransportEvent::IoError, TransportEvent::DataError});
        const auto start = TransportClient::Clock::now();
        // Real time elapsed since construction is stretched: 20 ms after start the client reads
        // start plus one second. The delay set next is real time, 1000 / 50 = 20 ms, which is why
        // attempts lie one window second apart.
        client->SetClock([start] { return start + (TransportClient::Clock::now() - start) * kClockSpeed; });
        client->SetReconnectionDelayMs(1000.0 / kClockSpeed);
    }
    // Ends the timer, the connection and the workers while the recorder and the log still exist,
    // since those threads report to them.
    ~ClientRig() { client->Shutdown(); }

    bool ConnectTo(uint16_t port)
    {
        // Counting from the events already recorded lets a test connect again on the same rig:
        // with one Connect recorded, this waits for the second. The event's success flag is not
        // looked at here.
        const size_t before = recorder.Count(TransportEvent::Connect);
        client->Connect("127.0.0.1", port);
        return recorder.WaitFor(TransportEvent::Connect, before + 1);
    }
    // Connected, and the peer has taken the connection (so that it can drop it).
    bool ConnectTo(TestTcpPeer& peer)
    {
        // Read before connecting. Read afterwards, the count could already include this
        // connection, and the wait would be for one more that never comes.
        const size_t accepted = peer.Accepted();
        return ConnectTo(peer.Port()) && peer.WaitForConnections(accepted + 1);
    }
    // Builds a message whose encoded body is exactly bodySize bytes, before compression and
    // encryption, so that tests can sit right on a limit. Sizes below the fixed part cannot be
    // made: the padding is an unsigned difference.
    std::shared_ptr<ServerMessage> Message(size_t bodySize)
    {
        // The packet object's encoding grows by one byte per padding byte: measure the fixed
        // part once, then pad to the size asked for.
        auto build = [&](size_t padding) {
            auto content = TypedObject::NewInstance();
            content->PutInt("n", 1);
            content->PutLongText("pad", std::string(padding, 'q'));
            auto message = std::make_shared<ServerMessage>();
            message->SetId(7);
            message->SetTargetController(1);
            message->SetContent(content);
            return message;
        };
        // Encodes with the same codec the client sends with, so the measured size follows the real
        // encoding instead of a number written down here.
        const size_t fixed = static_cast<size_t>(handler->GetCodec().PrepareTcpPacket(*build(0)).get()->ToBinary().Length());
        EXPECT_GE(bodySize, fixed);
        return build(bodySize - fixed);
    }

    // Declared so that the client, with its threads, goes first and the recorder and the log
    // it reports to last.
    RecordingLog log;
    EventRecorder recorder;
    // The null facade leaves the client on its own, so settings and reconnection allowance come
    // from the test alone. It must be declared before the handler, which is built from *client.
    std::shared_ptr<TransportClient> client = std::make_shared<TransportClient>(nullptr);
    std::shared_ptr<PacketIoHandler> handler = std::make_shared<PacketIoHandler>(*client);
};

// One packet as it came over the wire; the body is still compressed or encrypted if the header
// says so.
struct Received
{
    uint8_t header;
    size_t lengthWidth;
    std::vector<uint8_t> body;
};

// Cuts the peer's bytes into packets.
std::vector<Received> ParsePackets(const std::vector<uint8_t>& bytes)
{
    // The bytes must end on a packet boundary, because lengths are followed without a check
    // against the end; callers first wait until enough has arrived. Example: 0x80 0x00 0xC8 gives
    // a 2-byte length of 200, so the body covers offsets 3 to 202 and the next packet starts at
    // 203.
    std::vector<Received> packets;
    size_t at = 0;
    while (at < bytes.size())
    {
        Received packet;
        packet.header = bytes[at++];
        packet.lengthWidth = (packet.header & 0x08) ? 4 : 2;
        uint32_t length = 0;
        // The length is big-endian: 0x03 0xE8 becomes 3 * 256 + 232 = 1000.
        for (size_t i = 0; i < packet.lengthWidth; ++i)
            length = (length << 8) | bytes[at++];
        packet.body.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
        packets.push_back(std::move(packet));
    }
    return packets;
}

std::shared_ptr<SessionKey> TestKey()
{
    // Returns a new object with the same contents at each call, so the key given to the client and
    // the one used to decrypt match. SessionKey takes the iv first; both arguments have the same
    // type, so swapping them would still compile.
    std::vector<uint8_t> key(16, 0x42), iv(16, 0x17);
    return std::make_shared<SessionKey>(std::make_shared<WireBuffer>(iv), std::make_shared<WireBuffer>(key));
}
} // namespace

// Each case sends one message and checks the header bits against what was done to the body: 0x20
// for compressed, 0x40 for encrypted, 0x08 for a 32-bit length, on top of 0x80. So 0xE0 is
// compressed and encrypted with a short length, and 0xC8 is encrypted with a long one. Undoing the
// steps must give back the encoded bytes.
TEST(TransportClientTests, HeaderAndLengthFollowTheFinalBody)
{
    struct Case
    {
        const char* name;
        size_t body;
        int32_t threshold;
        bool encrypt;
        uint8_t header;
        size_t lengthWidth;
    };
    const Case cases[] = {
        {"threshold T, T bytes: plain", 1000, 1000, false, 0x80, 2},
        {"threshold T, T + 1 bytes: compressed", 1001, 1000, false, 0xA0, 2},
        {"65535 bytes: 16-bit length", 65535, 2000000, false, 0x80, 2},
        {"65536 bytes: 32-bit length", 65536, 2000000, false, 0x88, 4},
        // Padding takes a body of 65530 bytes past 65535: the width follows the final length.
        {"encrypted past 65535", 65530, 2000000, true, 0xC8, 4},
        {"compressed, then encrypted", 5000, 1000, true, 0xE0, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestTcpPeer peer;
        ClientRig rig;
        // The default maximum of 10000 would refuse the bodies around 65536 bytes.
        rig.client->SetMaxMessageSize(200000);
        rig.client->SetCompressionThreshold(c.threshold);
        if (c.encrypt)
            rig.client->SetSessionKey(TestKey());
        ASSERT_TRUE(rig.ConnectTo(peer));
        auto message = rig.Message(c.body);
        // The plain encoding is kept for the final comparison; the next check proves that the
        // padding hit the size the case is about.
        const std::vector<uint8_t> encoded = rig.handler->GetCodec().PrepareTcpPacket(*message)->ToBinary().Bytes();
        ASSERT_EQ(c.body, encoded.size());
        rig.client->Send(message);
        // Guarantees at least the header and the expected length bytes, so the loop below can read
        // bytes[0].
        ASSERT_TRUE(peer.WaitForBytes(1 + c.lengthWidth));
        std::vector<Received> packets;
        // A large body arrives in pieces, so the whole packet is awaited by its own length field.
        // A try waits at most 10 ms for one more byte, which bounds the loop at about 20 seconds.
        for (int tries = 0; tries < 2000; ++tries)
        {
            std::vector<uint8_t> bytes = peer.Received();
            size_t width = (bytes[0] & 0x08) ? 4 : 2;
            uint32_t length = 0;
            // The size check matters when the header announces four length bytes but only three
            // bytes have arrived; the incomplete length is then worked out again on the next try.
            for (size_t i = 0; i < width && 1 + i < bytes.size(); ++i)
                length = (length << 8) | bytes[1 + i];
            if (bytes.size() >= 1 + width + length)
            {
                packets = ParsePackets(bytes);
                break;
            }
            peer.WaitForBytes(bytes.size() + 1, std::chrono::milliseconds(10));
        }
        // Also catches a packet that never became complete, since the list is then still empty.
        ASSERT_EQ(1u, packets.size());
        EXPECT_EQ(c.header, packets[0].header);
        EXPECT_EQ(c.lengthWidth, packets[0].lengthWidth);
        // The receipt order undoes it: decrypt first, then inflate.
        WireBuffer body(packets[0].body);
        if (c.header & 0x40)
            PacketCipher::Decrypt(body, *TestKey());
        if (c.header & 0x20)
            body.Uncompress();
        EXPECT_EQ(encoded, body.Bytes());
    }
}

// The limit applies to the encoded body, and the refusal is thrown to the caller of Send. The
// small message sent afterwards shows that the connection survives a refusal.
TEST(TransportClientTests, OversizedBodiesAreRefusedAndNothingIsSent)
{
    TestTcpPeer peer;
    ClientRig rig;
    ASSERT_TRUE(rig.ConnectTo(peer));
    EXPECT_EQ(10000, rig.client->GetMaxMessageSize());
    rig.client->Send(rig.Message(10000)); // exactly the maximum is sent
    EXPECT_THROW(rig.client->Send(rig.Message(10001)), ServerCodecError);
    rig.client->Send(rig.Message(200));
    // Each packet adds one header byte and two length bytes, so 10206 bytes are due. Had the
    // refused message gone out, it would stand second, where the 200-byte body is expected.
    ASSERT_TRUE(peer.WaitForBytes(10000 + 3 + 200 + 3));
    std::vector<Received> packets = ParsePackets(peer.Received());
    ASSERT_EQ(2u, packets.size());
    EXPECT_EQ(10000u, packets[0].body.size());
    EXPECT_EQ(200u, packets[1].body.size());
}

TEST(TransportClientTests, SendWhileDisconnectedDisappearsWithoutAnError)
{
    ClientRig rig;
    // No connect takes place here, so the test starts the workers itself. It stops them again
    // before counting, so that none can still add an event.
    rig.client->ThreadManager().Start();
    EXPECT_NO_THROW(rig.client->Send(rig.Message(100)));
    rig.client->ThreadManager().StopThreads();
    EXPECT_EQ(0u, rig.recorder.Count(TransportEvent::IoError));
}

TEST(TransportClientTests, SettersAndControllerRegistration)
{
    TransportClient client(nullptr);
    // The lowest threshold accepted is 101, and a refused value leaves the old one in place.
    EXPECT_THROW(client.SetCompressionThreshold(100), ArgumentError);
    EXPECT_EQ(2000000, client.GetCompressionThreshold());
    client.SetCompressionThreshold(101);
    EXPECT_EQ(101, client.GetCompressionThreshold());
    // The setter stores the value as given; a negative allowance is turned into 0 when it is read.
    client.SetReconnectionSeconds(-5);
    EXPECT_EQ(0, client.GetReconnectionSeconds());
    std::vector<RoutedMessage> routed;
    client.AddController(0, std::make_shared<RecordingController>(0, routed));
    client.AddController(1, std::make_shared<RecordingController>(1, routed));
    // A new controller object under a taken id is still refused, so a registration cannot be
    // replaced by accident. A null controller is refused too, while asking for an unknown id just
    // gives null.
    EXPECT_THROW(client.AddController(0, std::make_shared<RecordingController>(0, routed)), ArgumentError);
    EXPECT_THROW(client.AddController(1, std::make_shared<RecordingController>(1, routed)), ArgumentError);
    EXPECT_THROW(client.AddController(2, nullptr), ArgumentError);
    EXPECT_EQ(nullptr, client.GetController(2));
    auto handler = std::make_shared<PacketIoHandler>(client);
    client.SetIoHandler(handler);
    // Written out instead of EXPECT_THROW because the error's text is checked as well.
    try
    {
        client.SetIoHandler(std::make_shared<PacketIoHandler>(client));
        ADD_FAILURE() << "a second packet handler was accepted";
    }
    catch (const ServerClientError& error)
    {
        EXPECT_STREQ(ProtocolLiterals::TransportErrorText::kIoHandlerAlreadySet, error.what());
    }
    // No datagram manager was set, so there is nothing to number packets and the call throws.
    EXPECT_THROW(client.NextDatagramPacketId(), ServerClientError);
}

// With a window of 10 seconds (200 ms of real time) and no server to return to, the client must
// raise Reconnecting once, keep trying, and finish with a single ConnectionLost. The second half
// shows that nothing of the failed window leaks into a later connection.
TEST(TransportClientTests, ServerGoneForTheWholeWindow)
{
    TestTcpPeer peer;
    ClientRig rig;
    rig.client->SetReconnectionSeconds(10);
    ASSERT_TRUE(rig.ConnectTo(peer));
    // Listening stops before the connections are dropped; the other way round, a quick attempt
    // could still get through.
    peer.StopListening();
    peer.CloseConnections();
    ASSERT_TRUE(rig.recorder.WaitFor(TransportEvent::ConnectionLost));
    // The drop itself is reported as an input/output error; after the window opens, failed
    // attempts are not.
    const std::vector<std::string> types = rig.recorder.Types();
    const auto reconnecting = std::find(types.begin(), types.end(), TransportEvent::Reconnecting);
    ASSERT_NE(types.end(), reconnecting);
    EXPECT_EQ(1, std::count(types.begin(), types.end(), TransportEvent::Reconnecting));
    EXPECT_EQ(0, std::count(reconnecting, types.end(), TransportEvent::IoError));
    ASSERT_EQ(TransportEvent::ConnectionLost, types.back());
    auto lost = rig.recorder.Entries();
    // The pointer form of any_cast gives null for a missing or differently typed value instead of
    // throwing, so the assertion can report it.
    const std::string* reason = std::any_cast<std::string>(&lost.back().params[ProtocolLiterals::EventKey::kReason]);
    ASSERT_TRUE(reason);
    EXPECT_EQ(DisconnectionReasons::Unknown, *reason);
    // Attempts numbered from 1 with none left out or repeated; how many fit into the window
    // depends on the machine's speed, so only their numbering is checked.
    const size_t attempts = rig.log.Count("Reconnection attempt: ");
    EXPECT_GE(attempts, 1u);
    // The trailing " -" keeps attempt 1 from also matching attempt 10. One match for each number
    // up to the total leaves no room for a number outside that range.
    for (size_t attempt = 1; attempt <= attempts; ++attempt)
        EXPECT_EQ(1u, rig.log.Count("Reconnection attempt: " + std::to_string(attempt) + " -")) << attempt;
    // The window has passed: a later connection is a fresh one, not a resumed session.
    EXPECT_FALSE(rig.client->IsReconnecting());
    peer.Listen(peer.Port());
    // With no allowance, a drop of the new connection would raise ConnectionLost at once and show
    // up in the count at the end.
    rig.client->SetReconnectionSeconds(0);
    ASSERT_TRUE(rig.ConnectTo(peer));
    const auto entries = rig.recorder.Entries();
    // Searched from the back, because the test's first connection also left a Connect event.
    const auto connect = std::find_if(entries.rbegin(), entries.rend(), [](const auto& e) { return e.type == TransportEvent::Connect; });
    ASSERT_NE(entries.rend(), connect);
    const auto found = connect->params.find(ProtocolLiterals::EventKey::kReconnection);
    ASSERT_NE(connect->params.end(), found);
    const bool* reconnection = std::any_cast<bool>(&found->second);
    ASSERT_TRUE(reconnection);
    EXPECT_FALSE(*reconnection);
    // The new connection, begun while the last attempt's report was still being handled, is
    // not taken for a second drop.
    EXPECT_EQ(1u, rig.recorder.Count(TransportEvent::ConnectionLost));
    EXPECT_TRUE(rig.client->IsConnected());
}

// The server returns 3000 / 50 = 60 ms after Reconnecting, about three attempts into the window,
// so the client connects by itself. The test never calls Connect a second time.
TEST(TransportClientTests, ServerBackWithinTheWindow)
{
    TestTcpPeer peer;
    ClientRig rig;
    // A window long enough in real time (6 s at the rig's clock speed) that a loaded machine
    // or a sanitizer build still reconnects inside it.
    rig.client->SetReconnectionSeconds(300);
    ASSERT_TRUE(rig.ConnectTo(peer));
    // Remembered so that the server comes back on the port the client keeps trying.
    const uint16_t port = peer.Port();
    peer.StopListening();
    peer.CloseConnections();
    ASSERT_TRUE(rig.recorder.WaitFor(TransportEvent::Reconnecting));
    // Three seconds of the window later the server is back.
    std::this_thread::sleep_for(std::chrono::milliseconds(3000 / ClientRig::kClockSpeed));
    ASSERT_TRUE(peer.Listen(port));
    // The first Connect event belongs to the original connection, so the second is the resumed
    // one.
    ASSERT_TRUE(rig.recorder.WaitFor(TransportEvent::Connect, 2));
    const auto entries = rig.recorder.Entries();
    const auto& connect = entries.back();
    ASSERT_EQ(TransportEvent::Connect, connect.type);
    EXPECT_TRUE(*std::any_cast<bool>(&connect.params.at(ProtocolLiterals::EventKey::kSuccess)));
    EXPECT_TRUE(*std::any_cast<bool>(&connect.params.at(ProtocolLiterals::EventKey::kReconnection)));
    EXPECT_EQ(0u, rig.recorder.Count(TransportEvent::ConnectionLost));
    EXPECT_TRUE(rig.client->IsReconnecting()); // until the facade's session reply clears it
}

// Covers both ways to lose a socket, closed by the peer and aborted by the client. An allowance of
// 0, or a negative one read as 0, opens no window: ConnectionLost comes without a Reconnecting
// before it.
TEST(TransportClientTests, DropsWithoutAnAllowanceLoseTheConnectionAtOnce)
{
    struct Case
    {
        const char* name;
        bool abort;
    };
    const Case cases[] = {{"server drop, allowance -5", false}, {"abort, allowance 0", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestTcpPeer peer;
        ClientRig rig;
        rig.client->SetReconnectionSeconds(c.abort ? 0 : -5);
        ASSERT_TRUE(rig.ConnectTo(peer));
        if (c.abort)
            rig.client->AbortConnection();
        else
            peer.CloseConnections();
        ASSERT_TRUE(rig.recorder.WaitFor(TransportEvent::ConnectionLost));
        EXPECT_EQ(0u, rig.recorder.Count(TransportEvent::Reconnecting));
    }
}

// Cancelling reports the loss even when there was no connection to lose, and must not report it
// twice when closing a live socket raises events of its own.
TEST(TransportClientTests, CancelReconnectionRaisesOneConnectionLost)
{
    struct Case
    {
        const char* name;
        bool connected;
    };
    const Case cases[] = {{"never connected", false}, {"connected", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestTcpPeer peer;
        ClientRig rig;
        if (c.connected)
        {
            ASSERT_TRUE(rig.ConnectTo(peer));
        }
        rig.client->CancelReconnection();
        ASSERT_TRUE(rig.recorder.WaitFor(TransportEvent::ConnectionLost));
        rig.client->ThreadManager().StopThreads(); // nothing else is in flight after this
        EXPECT_EQ(1u, rig.recorder.Count(TransportEvent::ConnectionLost));
        EXPECT_FALSE(rig.client->IsConnected());
    }
}

// A good packet is followed by one with an impossible length. The first must still reach its
// controller; the second must raise DataError and, as the allowance is 0 by default, end in
// ConnectionLost.
TEST(TransportClientTests, ReceivedPacketsReachTheControllersAndCorruptStreamsEndTheConnection)
{
    TestTcpPeer peer;
    ClientRig rig;
    std::vector<RoutedMessage> routed;
    rig.client->AddController(0, std::make_shared<RecordingController>(0, routed));
    ASSERT_TRUE(rig.ConnectTo(peer));
    ASSERT_TRUE(peer.WaitForConnections(1));
    // A packet cut off by a lost connection must not prefix the next stream.
    ASSERT_TRUE(peer.Send(FramePacket(0x80, PacketBody(0, 3, 30), false)));
    // Bit 0x08 announces a 32-bit length, and 0xFFFFFFFE read as signed is -2. With no usable
    // length the start of the next packet cannot be found, so the stream cannot be continued.
    ASSERT_TRUE(peer.Send({0x88, 0xFF, 0xFF, 0xFF, 0xFE})); // negative 32-bit length
    ASSERT_TRUE(rig.recorder.WaitFor(TransportEvent::DataError));
    ASSERT_TRUE(rig.recorder.WaitFor(TransportEvent::ConnectionLost));
    EXPECT_EQ((std::vector<RoutedMessage>{{0, 3, 30, false}}), routed);
}

// The same packet handler serves both connections, so a half-read packet must be forgotten at the
// drop. Otherwise the first bytes after reconnecting would be taken as the rest of the old body,
// and message 2 would be lost.
TEST(TransportClientTests, APacketCutOffByADropDoesNotPrefixTheNextConnection)
{
    TestTcpPeer peer;
    ClientRig rig;
    std::vector<RoutedMessage> routed;
    auto controller = std::make_shared<RecordingController>(0, routed);
    rig.client->AddController(0, controller);
    rig.client->SetReconnectionSeconds(10);
    ASSERT_TRUE(rig.ConnectTo(peer));
    const auto cut = FramePacket(0x80, PacketBody(0, 1, 10), false);
    ASSERT_TRUE(peer.Send(std::vector<uint8_t>(cut.begin(), cut.begin() + 8))); // header, length, part of the body
    // The peer goes on listening, so an attempt within the window finds it again.
    peer.CloseConnections();
    ASSERT_TRUE(rig.recorder.WaitFor(TransportEvent::Connect, 2)); // reconnected to the same peer
    ASSERT_TRUE(peer.WaitForConnections(2));
    ASSERT_TRUE(peer.Send(FramePacket(0x80, PacketBody(0, 2, 20), false)));
    // Polls the atomic counter for up to 2000 * 5 ms = 10 seconds. The routed list is a plain
    // vector filled on a worker, so it is read only after the threads have stopped.
    for (int i = 0; i < 2000 && controller->handled.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    rig.client->ThreadManager().StopThreads();
    EXPECT_EQ((std::vector<RoutedMessage>{{0, 2, 20, false}}), routed);
}

namespace
{
// Stands in for the HTTP tunnel: records what the transport client asks of it and raises the
// tunnel events a test tells it to.
class FakeTunnel : public TunnelChannel
{
public:
    void SetPollInterval(int32_t milliseconds) override { pollInterval = milliseconds; }
    void Connect(const std::string& host, int32_t port) override { connects.push_back(host + ":" + std::to_string(port)); }
    void Send(const std::shared_ptr<WireBuffer>& packet) override { sent.push_back(packet->Bytes()); }
    // With notify set, the Disconnect event is raised before Close returns, so the client handles
    // it while still inside its own call.
    void Close(bool notify) override
    {
        ++closes;
        if (notify)
            Raise(TunnelEvent::Disconnect);
    }
    ServerEventDispatcher& Dispatcher() override { return dispatcher; }
    // Dispatches on the caller's thread, so a test can check the outcome on the next line.
    void Raise(const char* type, std::shared_ptr<ServerEventParams> params = nullptr)
    {
        TunnelEvent event(type, std::move(params));
        dispatcher.DispatchEvent(event);
    }

    // Starts at a value no case expects, so an interval that was never set cannot pass for a right
    // one.
    int32_t pollInterval = -1;
    std::vector<std::string> connects;
    std::vector<std::vector<uint8_t>> sent;
    int closes = 0;
    ServerEventDispatcher dispatcher{this, "FakeTunnel"};
};

// The factory is a plain function pointer and cannot capture anything, so the tunnel it made is
// handed to the test through this global. The next client to initialise replaces it.
std::shared_ptr<FakeTunnel> g_LastTunnel;
std::shared_ptr<TunnelChannel> MakeFakeTunnel(TransportClient&)
{
    g_LastTunnel = std::make_shared<FakeTunnel>();
    return g_LastTunnel;
}

} // namespace

// Both ends of the range, 50 and 5000, are kept. Values just outside, 40 and 5001, give 300, while
// a client without a settings object uses 750.
TEST(TransportClientTests, TunnelPollIntervalIsTakenFromTheSettingsWithinItsRange)
{
    struct Case
    {
        std::optional<int32_t> setting;
        int32_t expected;
    };
    const Case cases[] = {{40, 300}, {50, 50}, {5000, 5000}, {5001, 300}, {std::nullopt, 750}};
    // Must come before Init, which is where a client makes its tunnel.
    TransportClient::SetTunnelFactory(&MakeFakeTunnel);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        TransportClient client(nullptr);
        client.Init();
        if (c.setting)
        {
            auto settings = std::make_shared<ClientSettings>();
            settings->SetTunnelPollInterval(*c.setting);
            client.SetSettings(settings);
        }
        // Chosen before Connect, which then goes to the tunnel instead of a socket. The fake
        // merely notes the host, so the name is never looked up.
        client.SetUseHttpTunnel(true);
        client.Connect("game.example", 8080);
        EXPECT_EQ(c.expected, g_LastTunnel->pollInterval);
        EXPECT_EQ(std::vector<std::string>{"game.example:8080"}, g_LastTunnel->connects);
        EXPECT_EQ(ConnectionMode::HttpTunnel, client.GetConnectionMode());
        client.Shutdown();
    }
    // The factory outlives the clients, so it is removed to keep later tests from getting a fake
    // tunnel.
    TransportClient::SetTunnelFactory(nullptr);
}

// Walks one client through a whole tunnel session in order: connect, data, abort, error,
// disconnect. The steps build on each other, as each check relies on the state left by the one
// before. The inner block destroys the client before the factory is removed.
TEST(TransportClientTests, TunnelEventsBecomeTransportEvents)
{
    TransportClient::SetTunnelFactory(&MakeFakeTunnel);
    {
        RecordingLog log;
        EventRecorder recorder;
        TransportClient client(nullptr);
        client.SetLogger(log.Logger());
        auto handler = std::make_shared<PacketIoHandler>(client);
        client.SetIoHandler(handler);
        std::vector<RoutedMessage> routed;
        TransportClient::SetControllerMakers(nullptr, nullptr);
        client.AddController(0, std::make_shared<RecordingController>(0, routed));
        client.Init();
        recorder.Listen(client.Dispatcher(), {TransportEvent::Connect, TransportEvent::IoError, TransportEvent::ConnectionLost});
        // The test keeps its own reference to the tunnel, so it can raise events and read the
        // counters whatever the client does with its copy.
        std::shared_ptr<FakeTunnel> tunnel = g_LastTunnel;
        ASSERT_TRUE(client.HasTunnel());

        client.SetUseHttpTunnel(true);
        client.Connect("127.0.0.1", 8080);
        tunnel->Raise(TunnelEvent::Connect);
        ASSERT_EQ(1u, recorder.Count(TransportEvent::Connect));
        EXPECT_FALSE(*std::any_cast<bool>(&recorder.Entries()[0].params[ProtocolLiterals::EventKey::kReconnection]));
        EXPECT_TRUE(client.IsConnected());
        // The refused switch must change nothing: the data and error steps below still go through
        // the tunnel.
        EXPECT_THROW(client.SetUseHttpTunnel(false), ServerClientError); // not while connected

        auto data = std::make_shared<ServerEventParams>();
        (*data)[ProtocolLiterals::EventKey::kData] = std::make_shared<WireBuffer>(FramePacket(0x90, PacketBody(0, 4, 44), false));
        // Tunnel data takes the same framing and routing as socket bytes: header, 2-byte length,
        // then the body, ending at controller 0.
        tunnel->Raise(TunnelEvent::Data, data);
        EXPECT_EQ((std::vector<RoutedMessage>{{0, 4, 44, false}}), routed);

        client.AbortConnection(); // does nothing in tunnel mode
        EXPECT_TRUE(client.IsConnected());
        EXPECT_EQ(0u, recorder.Count(TransportEvent::ConnectionLost));

        auto error = std::make_shared<ServerEventParams>();
        (*error)[ProtocolLiterals::EventKey::kMessage] = std::string("exchange failed");
        // A tunnel error becomes one IoError event and one log line carrying its message.
        tunnel->Raise(TunnelEvent::OtherError, error);
        ASSERT_EQ(1u, recorder.Count(TransportEvent::IoError));
        EXPECT_EQ(1u, log.Count("exchange failed"));

        // Closing the tunnel turns tunnel mode off: the next connect uses the socket again.
        client.Disconnect("manual");
        EXPECT_EQ(1, tunnel->closes);
        EXPECT_FALSE(client.GetUseHttpTunnel());
        EXPECT_FALSE(client.IsConnected());
        client.Shutdown();
    }
    TransportClient::SetTunnelFactory(nullptr);
}
