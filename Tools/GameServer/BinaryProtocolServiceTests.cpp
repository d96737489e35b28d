// The game server spoken to over a raw socket with the codec alone: framing, the handshake,
// sign-in checks and the treatment of broken streams.
#include "Tools/GameServer/BinaryProtocolService.h"

#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Data/WireBuffer.h"
#include "ServerClient/Transport/PacketFlags.h"
#include "ServerClient/Transport/ProtocolLiterals.h"
#include "ServerClient/Transport/Requests.h"
#include "Tools/GameServer/GameServer.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace binaryservicetests_detail
{
namespace Key = ProtocolLiterals::ContentKey;
namespace Packet = ProtocolLiterals::Packet;
namespace Action = ProtocolLiterals::SystemAction;

// A minimal blocking client: one packet out, one packet in, every read bounded by a time-out.
class RawClient
{
public:
    explicit RawClient(uint16_t port)
    {
        m_Fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
        timeval timeout{5, 0};
        setsockopt(m_Fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        m_Connected = connect(m_Fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    }
    ~RawClient() { close(m_Fd); }
    bool Connected() const { return m_Connected; }

    void SendRaw(const std::vector<uint8_t>& bytes) { send(m_Fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

    void Send(int32_t controller, int32_t action, const TypedObjectRef& content, bool compress = false)
    {
        auto packet = TypedObject::NewInstance();
        packet->PutByte(Packet::kControllerIdKey, uint8_t(controller));
        packet->PutShort(Packet::kActionIdKey, int16_t(action));
        packet->PutObject(Packet::kParametersKey, content);
        WireBuffer body = packet->ToBinary();
        if (compress)
            body.Compress();
        std::vector<uint8_t> frame{PacketFlags(false, compress, false, false).Encode(),
                                   uint8_t(body.Bytes().size() >> 8), uint8_t(body.Bytes().size())};
        frame.insert(frame.end(), body.Bytes().begin(), body.Bytes().end());
        SendRaw(frame);
    }

    // The next packet's action id and content; action -1 when the link closed or timed out.
    std::pair<int32_t, TypedObjectRef> Receive()
    {
        uint8_t header[5];
        if (!ReadExactly(header, 1))
            return {-1, nullptr};
        const PacketFlags flags = PacketFlags::Decode(header[0]);
        const size_t width = flags.IsBigSized ? 4 : 2;
        if (!ReadExactly(header + 1, width))
            return {-1, nullptr};
        uint32_t length = 0;
        for (size_t i = 0; i < width; ++i)
            length = (length << 8) | header[1 + i];
        std::vector<uint8_t> body(length);
        if (!ReadExactly(body.data(), length))
            return {-1, nullptr};
        WireBuffer buffer(std::move(body));
        if (flags.IsCompressed)
            buffer.Uncompress();
        auto packet = TypedObject::FromBinary(buffer);
        return {packet->GetShort(Packet::kActionIdKey), packet->GetObject(Packet::kParametersKey)};
    }

    bool ClosedByPeer()
    {
        char byte;
        return recv(m_Fd, &byte, 1, 0) == 0;
    }

private:
    bool ReadExactly(uint8_t* out, size_t count)
    {
        size_t got = 0;
        while (got < count)
        {
            ssize_t n = recv(m_Fd, out + got, count - got, 0);
            if (n <= 0)
                return false;
            got += size_t(n);
        }
        return true;
    }
    int m_Fd;
    bool m_Connected;
};

std::unique_ptr<gameserver::GameServer> Start(gameserver::GameServerOptions options = {})
{
    options.host = "127.0.0.1";
    options.port = 0;
    auto server = std::make_unique<gameserver::GameServer>(options);
    std::string error;
    EXPECT_TRUE(server->Start(&error)) << error;
    return server;
}

std::string OpenSession(RawClient& client)
{
    auto open = TypedObject::NewInstance();
    open->PutText(Key::kSessionApiVersionKey, "1.7.1");
    client.Send(Packet::kSystemControllerId, Action::kSessionOpen, open);
    auto [action, reply] = client.Receive();
    EXPECT_EQ(action, Action::kSessionOpen);
    return reply ? reply->GetText(Key::kSessionTokenKey).value_or("") : "";
}

TEST(GameServerProtocol, SessionOpenAnnouncesTokenThresholdAndMaximum)
{
    gameserver::GameServerOptions options;
    options.compressionThreshold = 777;
    options.maxMessageSize = 4321;
    auto server = Start(options);
    RawClient client(server->Port());
    ASSERT_TRUE(client.Connected());
    auto open = TypedObject::NewInstance();
    client.Send(Packet::kSystemControllerId, Action::kSessionOpen, open);
    auto [action, reply] = client.Receive();
    ASSERT_EQ(action, Action::kSessionOpen);
    EXPECT_EQ(reply->GetText(Key::kSessionTokenKey).value_or("").size(), 32u);
    EXPECT_EQ(reply->GetInt(Key::kSessionCompressionKey), 777);
    EXPECT_EQ(reply->GetInt(Key::kSessionMaxMessageKey), 4321);
}

TEST(GameServerProtocol, SignInChecksTheDigestAgainstThisSessionsToken)
{
    gameserver::GameServerOptions options;
    options.passwords["amy"] = "pw";
    auto server = Start(options);
    struct Case
    {
        const char* name;
        std::function<std::string(const std::string& token)> password;
        bool accepted;
    };
    const Case cases[] = {
        {"digest of token + password", [](const std::string& t) { return Md5Hex(t + "pw"); }, true},
        {"uppercase digest", [](const std::string& t) {
             std::string d = Md5Hex(t + "pw");
             for (char& ch : d)
                 ch = char(toupper(ch));
             return d;
         }, false},
        {"digest of the password alone", [](const std::string&) { return Md5Hex("pw"); }, false},
        {"plain password", [](const std::string&) { return std::string("pw"); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RawClient client(server->Port());
        const std::string token = OpenSession(client);
        auto signIn = TypedObject::NewInstance();
        signIn->PutText(Key::kSignInRealmKey, "Poker");
        signIn->PutText(Key::kSignInUserNameKey, "amy");
        signIn->PutText(Key::kSignInPasswordKey, c.password(token));
        client.Send(Packet::kSystemControllerId, Action::kSignIn, signIn);
        auto [action, reply] = client.Receive();
        ASSERT_EQ(action, Action::kSignIn);
        EXPECT_EQ(reply->IsNull(Key::kErrorCodeKey), c.accepted);
        if (c.accepted)
        {
            EXPECT_EQ(reply->GetText(Key::kSignInUserNameKey), std::optional<std::string>("amy"));
            EXPECT_TRUE(reply->GetArray(Key::kSignInRoomListKey));
        }
    }
}

TEST(GameServerProtocol, BrokenStreamsEndTheConnectionAndTheServerGoesOn)
{
    gameserver::GameServerOptions options;
    options.maxMessageSize = 1000;
    auto server = Start(options);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"length beyond the maximum", {0x80, 0xff, 0xff}},
        {"negative 32-bit length", {0x88, 0xff, 0xff, 0xff, 0xff}},
        {"compressed body that is not zlib", {0xa0, 0x00, 0x03, 0x01, 0x02, 0x03}},
        {"body that is not an object", {0x80, 0x00, 0x02, 0x04, 0x00}},
        {"encrypted body", {0xc0, 0x00, 0x01, 0x00}},
    };
    LogCapture log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RawClient client(server->Port());
        ASSERT_TRUE(client.Connected());
        client.SendRaw(c.bytes);
        EXPECT_TRUE(client.ClosedByPeer());
    }
    RawClient healthy(server->Port());
    EXPECT_EQ(OpenSession(healthy).size(), 32u);
    EXPECT_EQ(server->Stats().badPackets, int64_t(std::size(cases)));
    EXPECT_EQ(log.Count("GameServer: dropped a bad packet"), 3u); // the two bad lengths end the link unread
}

TEST(GameServerProtocol, CompressedRequestsAndRepliesAboveTheThresholdRoundTrip)
{
    gameserver::GameServerOptions options;
    options.compressionThreshold = 200;
    auto server = Start(options);
    RawClient client(server->Port());
    OpenSession(client);
    auto signIn = TypedObject::NewInstance();
    signIn->PutText(Key::kSignInRealmKey, "Poker");
    signIn->PutText(Key::kSignInUserNameKey, "zed");
    signIn->PutText(Key::kSignInPasswordKey, "");
    client.Send(Packet::kSystemControllerId, Action::kSignIn, signIn, true);
    ASSERT_EQ(client.Receive().first, Action::kSignIn);
    auto params = TypedObject::NewInstance();
    params->PutText("blob", std::string(2000, 'q'));
    auto command = TypedObject::NewInstance();
    command->PutText(Key::kExtensionCommandKey, "echo");
    command->PutObject(Key::kExtensionParametersKey, params);
    client.Send(Packet::kExtensionControllerId, Action::kExtension, command, true);
    auto [action, reply] = client.Receive();
    ASSERT_EQ(action, Action::kExtension);
    EXPECT_EQ(reply->GetObject(Key::kExtensionParametersKey)->GetText("blob"), std::optional<std::string>(std::string(2000, 'q')));
}
} // namespace binaryservicetests_detail
