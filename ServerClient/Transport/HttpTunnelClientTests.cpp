// The HTTP tunnel: its text helpers, the request it writes and how it handles each kind of
// answer (against a scripted HTTP peer), and the whole fallback against the local game server.
#include "ServerClient/Transport/HttpTunnelClient.h"

#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/WireBuffer.h"
#include "ServerClient/Transport/ClientSettings.h"
#include "ServerClient/Transport/PacketFlags.h"
#include "ServerClient/Transport/ProtocolLiterals.h"
#include "ServerClient/Transport/ServerClientFacade.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"
#include "ServerClient/Transport/Testing/TestTcpPeer.h"
#include "ServerClient/Transport/Testing/TransportTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace httptunneltests_detail
{
namespace Lit = ProtocolLiterals::HttpTunnel;
using transporttesting::EventRecorder;

std::string HttpAnswer(const std::string& body)
{
    return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Answers each HTTP exchange with the next scripted answer (then with an empty poll) and keeps
// every raw request. One thread, bounded waits.
class ScriptedHttpPeer
{
public:
    explicit ScriptedHttpPeer(std::vector<std::string> answers) : m_Answers(answers.begin(), answers.end())
    {
        m_Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(m_Fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_Fd, 16);
        socklen_t length = sizeof address;
        ::getsockname(m_Fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
        m_Thread = std::thread([this] { Run(); });
    }
    ~ScriptedHttpPeer()
    {
        m_Stop = true;
        m_Thread.join();
        ::close(m_Fd);
    }
    uint16_t Port() const { return m_Port; }
    std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Requests;
    }

private:
    void Run()
    {
        while (!m_Stop)
        {
            pollfd ready{m_Fd, POLLIN, 0};
            if (::poll(&ready, 1, 20) <= 0)
                continue;
            const int fd = ::accept(m_Fd, nullptr, nullptr);
            if (fd < 0)
                continue;
            timeval timeout{5, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            std::string request;
            char chunk[4096];
            // A request ends with its NUL byte.
            while (request.find('\0') == std::string::npos && request.size() < 100000)
            {
                const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
                if (n <= 0)
                    break;
                request.append(chunk, size_t(n));
            }
            std::string answer;
            {
                std::lock_guard<std::mutex> lock(m_Lock);
                m_Requests.push_back(request);
                if (!m_Answers.empty())
                {
                    answer = m_Answers.front();
                    m_Answers.pop_front();
                }
                else
                    answer = HttpAnswer(std::string(Lit::kPollCommand) + "|" + Lit::kNullMarker);
            }
            ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::close(fd);
        }
    }

    int m_Fd = -1;
    uint16_t m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::mutex m_Lock;
    std::deque<std::string> m_Answers;
    std::vector<std::string> m_Requests;
    std::thread m_Thread;
};

// The form text of a raw request: what follows the header block, up to its NUL.
std::string FormOf(const std::string& request)
{
    const size_t head = request.find("\r\n\r\n");
    if (head == std::string::npos)
        return {};
    const size_t nul = request.find('\0', head);
    return request.substr(head + 4, nul == std::string::npos ? std::string::npos : nul - head - 4);
}

std::string ConnectAnswer(const std::string& session) { return HttpAnswer(std::string(Lit::kConnectCommand) + "|" + session); }

struct TunnelUnderTest
{
    TunnelUnderTest() : transport(nullptr)
    {
        tunnel = std::make_shared<HttpTunnelClient>(transport);
        recorder.Listen(tunnel->Dispatcher(), {TunnelEvent::Connect, TunnelEvent::Disconnect, TunnelEvent::Data, TunnelEvent::IoError});
    }
    ~TunnelUnderTest() { tunnel->Close(false); }
    TransportClient transport;
    std::shared_ptr<HttpTunnelClient> tunnel;
    EventRecorder recorder;
};

TEST(HttpTunnelText, Base64EncodesAndRejectsMalformedPayloads)
{
    struct Case
    {
        std::string bytes;
        const char* text;
    };
    const Case cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {std::string("\xff\x00\x7f", 3), "/wB/"}, {"foob", "Zm9vYg=="}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const auto* data = reinterpret_cast<const uint8_t*>(c.bytes.data());
        EXPECT_EQ(c.text, TunnelBase64Encode(data, c.bytes.size()));
        EXPECT_EQ(std::vector<uint8_t>(data, data + c.bytes.size()), TunnelBase64Decode(c.text));
    }
    for (const char* bad : {"Zg=", "Z===", "Zm9v!A==", "=AAA", "Zg==Zg==", "Zm 9"})
    {
        SCOPED_TRACE(bad);
        EXPECT_THROW(TunnelBase64Decode(bad), ServerClientError);
    }
}

TEST(HttpTunnelText, EscapingKeepsOnlyTheUnreservedMarksAndStopsAtTheLengthLimit)
{
    struct Case
    {
        const char* text;
        const char* escaped;
    };
    const Case cases[] = {{"null|connect|null", "null%7Cconnect%7Cnull"}, {"-_.!~*'()", "-_.!~*'()"},
                          {"a b+/=", "a%20b%2B%2F%3D"}, {"\xC3\xA9", "%C3%A9"}, {"Az09", "Az09"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.escaped, TunnelEscapeUriData(c.text));
    }
    EXPECT_NO_THROW(TunnelEscapeUriData(std::string(32766, 'a')));
    EXPECT_THROW(TunnelEscapeUriData(std::string(32767, 'a')), ServerClientError);
}

TEST(HttpTunnelClient, PollIntervalOutsideItsRangeFallsBackTo300)
{
    struct Case
    {
        int32_t given;
        int32_t stored;
    };
    const Case cases[] = {{49, 300}, {50, 50}, {5000, 5000}, {5001, 300}, {-1, 300}};
    TunnelUnderTest t;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.given);
        t.tunnel->SetPollInterval(c.given);
        EXPECT_EQ(c.stored, t.tunnel->GetPollInterval());
    }
}

TEST(HttpTunnelClient, RequestsCarryTheSessionAndEndWithOneUncountedNul)
{
    ScriptedHttpPeer peer({ConnectAnswer("S1")});
    TunnelUnderTest t;
    EXPECT_THROW(t.tunnel->Send(std::make_shared<WireBuffer>()), ServerClientError); // not connected
    t.tunnel->Connect("127.0.0.1", peer.Port());
    ASSERT_TRUE(t.tunnel->IsConnected());
    EXPECT_EQ("S1", t.tunnel->GetSessionId());
    EXPECT_EQ(1u, t.recorder.Count(TunnelEvent::Connect));
    EXPECT_THROW(t.tunnel->Connect("127.0.0.1", peer.Port()), ServerClientError);
    t.tunnel->Send(std::make_shared<WireBuffer>(std::vector<uint8_t>{'f', 'o', 'o'}));

    const std::vector<std::string> requests = peer.Requests();
    ASSERT_GE(requests.size(), 3u); // connect, the first poll, the data
    const std::string expected[] = {"request=null%7Cconnect%7Cnull", "request=S1%7Cpoll%7Cnull", "request=S1%7Cdata%7CZm9v"};
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const std::string& request = requests[i];
        EXPECT_EQ(0, request.rfind("POST ", 0));
        ASSERT_FALSE(request.empty());
        EXPECT_EQ('\0', request.back());
        EXPECT_EQ(1, std::count(request.begin(), request.end(), '\0'));
        const std::string form = FormOf(request);
        EXPECT_EQ(expected[i], form);
        EXPECT_NE(std::string::npos, request.find("Content-Length: " + std::to_string(form.size()) + "\r\n"));
    }
    EXPECT_EQ("S1|data|" + std::string(Lit::kNotABuffer), t.tunnel->BuildRequestBody(Lit::kDataCommand, std::any(7)));

    // Closing with notification says so once; closing again does nothing.
    t.tunnel->Close(true);
    t.tunnel->Close(true);
    EXPECT_EQ(1u, t.recorder.Count(TunnelEvent::Disconnect));
    EXPECT_FALSE(t.tunnel->IsConnected());
    EXPECT_EQ("", t.tunnel->GetSessionId());
    EXPECT_EQ(0u, t.recorder.Count(TunnelEvent::IoError));
}

TEST(HttpTunnelClient, EachKindOfFirstPollAnswerEndsAsExpected)
{
    struct Case
    {
        const char* name;
        std::string answer;  // raw answer to the first poll
        size_t answerCap;    // 0: the default
        bool connected;      // afterwards
        size_t ioErrors;
        size_t disconnects;
        size_t data;
    };
    const std::string big = HttpAnswer("poll|" + std::string(4000, 'A'));
    const Case cases[] = {
        {"server disconnect", HttpAnswer("disconnect|whatever"), 0, false, 1, 0, 0},
        {"invalid base64", HttpAnswer("poll|!!!!"), 0, false, 1, 0, 0},
        {"no header block", "poll|null", 0, false, 1, 1, 0},
        {"answer above the cap", big, 1000, false, 1, 1, 0},
        {"data", HttpAnswer("poll|Zm9v"), 0, true, 0, 0, 1},
        {"nothing", HttpAnswer("poll|null"), 0, true, 0, 0, 0},
        {"unknown command", HttpAnswer("other|x"), 0, true, 0, 0, 0},
        {"one field only", HttpAnswer("poll"), 0, true, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptedHttpPeer peer({ConnectAnswer("S9"), c.answer});
        TunnelUnderTest t;
        t.tunnel->SetPollInterval(5000); // no second poll within the test
        t.tunnel->SetMaxAnswerBytes(c.answerCap);
        // The first poll runs inside the connect call, so its answer has been handled here.
        t.tunnel->Connect("127.0.0.1", peer.Port());
        EXPECT_EQ(c.connected, t.tunnel->IsConnected());
        EXPECT_EQ(c.ioErrors, t.recorder.Count(TunnelEvent::IoError));
        EXPECT_EQ(c.disconnects, t.recorder.Count(TunnelEvent::Disconnect));
        EXPECT_EQ(c.data, t.recorder.Count(TunnelEvent::Data));
        if (c.data)
        {
            const auto entries = t.recorder.Entries();
            for (const auto& entry : entries)
                if (entry.type == TunnelEvent::Data)
                {
                    const auto* buffer = std::any_cast<std::shared_ptr<WireBuffer>>(&entry.params.at(ProtocolLiterals::EventKey::kData));
                    ASSERT_TRUE(buffer && *buffer);
                    EXPECT_EQ((std::vector<uint8_t>{'f', 'o', 'o'}), (*buffer)->Bytes());
                }
        }
    }
}

TEST(HttpTunnelClient, AnExchangeReportsItsOutcomeWhileItsConnectionIsStillOpen)
{
    // The peer answers, ends its sending side and keeps its socket, so it can see whether the
    // client has closed its end when the client reports.
    uint16_t port = 0;
    const int listener = transporttesting::ListenOnLoopback(port);
    ASSERT_GE(listener, 0);
    std::atomic<int> peer{-1};
    std::thread server([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        std::string request;
        char chunk[4096];
        while (fd >= 0 && request.find('\0') == std::string::npos)
        {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                break;
            request.append(chunk, size_t(n));
        }
        const std::string answer = HttpAnswer("poll|body");
        ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
        peer.store(fd);
        ::shutdown(fd, SHUT_WR);
    });
    std::vector<std::pair<bool, std::string>> reports;
    bool clientStillOpen = false;
    TunnelHttpRequest request;
    request.SetCallback([&](bool error, const std::string& text) {
        reports.emplace_back(error, text);
        char byte = 0;
        const ssize_t n = ::recv(peer.load(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        clientStillOpen = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    });
    request.Execute("http://127.0.0.1:" + std::to_string(port) + "/", "data", "x");
    server.join();
    ::close(peer.load());
    ::close(listener);
    ASSERT_EQ(1u, reports.size());
    EXPECT_FALSE(reports[0].first);
    EXPECT_EQ("poll|body", reports[0].second);
    EXPECT_TRUE(clientStillOpen);
}

TEST(HttpTunnelClient, ARefusedExchangeIsAnIoErrorWithoutDisconnect)
{
    transporttesting::TestTcpPeer closed;
    const uint16_t port = closed.Port();
    closed.StopListening();
    TunnelUnderTest t;
    t.tunnel->Connect("127.0.0.1", port);
    EXPECT_FALSE(t.tunnel->IsConnected());
    EXPECT_EQ(1u, t.recorder.Count(TunnelEvent::IoError));
    EXPECT_EQ(0u, t.recorder.Count(TunnelEvent::Disconnect)); // it never was connected
}

// ---- Against the local game server ----------------------------------------------------------------

using clienttest::StartServer;

std::unique_ptr<gameserver::GameServer> StartTunnelServer()
{
    gameserver::GameServerOptions options;
    options.tunnelPort = 0;
    return StartServer(options);
}

TEST(HttpTunnelGameServer, PollIntervalComesFromTheSettingsWithinItsRange)
{
    auto server = StartTunnelServer();
    ASSERT_TRUE(server);
    struct Case
    {
        std::optional<int32_t> setting;
        int32_t expected;
    };
    const Case cases[] = {{49, 300}, {50, 50}, {5000, 5000}, {5001, 300}, {std::nullopt, 750}};
    HttpTunnelClient::Install();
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
        client.SetUseHttpTunnel(true);
        client.Connect("127.0.0.1", server->TunnelPort());
        auto tunnel = std::dynamic_pointer_cast<HttpTunnelClient>(client.TunnelClient());
        ASSERT_TRUE(tunnel);
        EXPECT_EQ(c.expected, tunnel->GetPollInterval());
        EXPECT_TRUE(tunnel->IsConnected());
        EXPECT_TRUE(client.IsTunnelConnected());
        client.Shutdown();
    }
    TransportClient::SetTunnelFactory(nullptr);
}

TEST(HttpTunnelGameServer, TheServersDisconnectAnswerIsAnIoErrorAndClearsTheTunnelFlag)
{
    auto server = StartTunnelServer();
    ASSERT_TRUE(server);
    HttpTunnelClient::Install();
    {
        LogCapture log;
        TransportClient client(nullptr);
        client.Init();
        EventRecorder transportEvents;
        transportEvents.Listen(client.Dispatcher(), {TransportEvent::IoError, TransportEvent::ConnectionLost});
        EventRecorder tunnelEvents;
        tunnelEvents.Listen(client.TunnelClient()->Dispatcher(), {TunnelEvent::Disconnect, TunnelEvent::IoError});
        auto settings = std::make_shared<ClientSettings>();
        settings->SetTunnelPollInterval(50);
        client.SetSettings(settings);
        client.SetUseHttpTunnel(true);
        client.Connect("127.0.0.1", server->TunnelPort());
        ASSERT_TRUE(client.IsTunnelConnected());
        ASSERT_TRUE(client.IsConnected());

        server->DropTunnelSessions();
        ASSERT_TRUE(tunnelEvents.WaitFor(TunnelEvent::IoError));
        ASSERT_TRUE(transportEvents.WaitFor(TransportEvent::IoError));
        EXPECT_EQ(0u, tunnelEvents.Count(TunnelEvent::Disconnect));
        const auto entries = tunnelEvents.Entries();
        EXPECT_EQ(std::string(Lit::kDisconnectMessage), *std::any_cast<std::string>(&entries[0].params.at(ProtocolLiterals::EventKey::kMessage)));
        // The silent close must not leave the transport believing the tunnel is up.
        EXPECT_FALSE(client.IsTunnelConnected());
        EXPECT_FALSE(client.IsConnected());
        client.Shutdown();
    }
    TransportClient::SetTunnelFactory(nullptr);
}

TEST(HttpTunnelGameServer, ADataErrorFallsBackToTheTunnelAndTheSessionOpensOverHttp)
{
    namespace Type = ProtocolLiterals::ClientEventType;
    auto server = StartTunnelServer();
    ASSERT_TRUE(server);
    // The socket peer answers the connect with a corrupt header: a 32-bit length with its top bit set.
    transporttesting::TestTcpPeer corrupt;
    LogCapture log;
    ServerClientFacade facade;
    clienttest::FacadeEventLog events(facade, {Type::kConnection, Type::kTunnelAttempt, Type::kTransportIoError, Type::kConnectionLost});
    auto settings = std::make_shared<ClientSettings>();
    settings->SetHost("127.0.0.1");
    settings->SetPort(corrupt.Port());
    settings->SetRealm(std::string("Poker"));
    settings->SetTunnelPort(server->TunnelPort());
    settings->SetTunnelPollInterval(50);
    settings->SetUseHttpTunnel(true);
    facade.Connect(settings);
    ASSERT_TRUE(corrupt.WaitForConnections(1));
    corrupt.Send({PacketFlags(false, false, false, true).Encode(), 0x80, 0, 0, 0});
    ASSERT_TRUE(clienttest::PumpUntil(facade, [&] { return events.Count(Type::kConnection) > 0; }));
    // The attempt is announced before its outcome, however fast the session opens.
    const std::vector<std::string> types = events.Types();
    const auto attempt = std::find(types.begin(), types.end(), Type::kTunnelAttempt);
    EXPECT_EQ(1, std::count(types.begin(), types.end(), Type::kTunnelAttempt));
    EXPECT_LT(attempt, std::find(types.begin(), types.end(), Type::kConnection));
    EXPECT_TRUE(clienttest::ParamAs<bool>(*events.Last(Type::kConnection), ProtocolLiterals::ClientEventKey::kSuccess));
    EXPECT_EQ(ConnectionMode::HttpTunnel, facade.GetTransport().GetConnectionMode());
    EXPECT_TRUE(facade.GetSessionToken().has_value());
    const auto bodies = server->TunnelBodies();
    ASSERT_FALSE(bodies.empty());
    EXPECT_EQ("null|connect|null", bodies.front());
    // The corrupt stream is ended all the same (left open, its later drop would be reported
    // as the loss of the session the tunnel now carries), without a connection-lost event.
    SocketLayer* socket = facade.GetTransport().Socket();
    ASSERT_TRUE(socket);
    EXPECT_TRUE(clienttest::PumpUntil(facade, [&] { return !socket->IsConnected(); }));
    EXPECT_EQ(0u, events.Count(Type::kConnectionLost));
    EXPECT_TRUE(facade.GetSessionToken().has_value());
    facade.Disconnect();
}

TEST(HttpTunnelGameServer, ARefusedSocketConnectMakesNoTunnelAttempt)
{
    namespace Type = ProtocolLiterals::ClientEventType;
    auto server = StartTunnelServer();
    ASSERT_TRUE(server);
    transporttesting::TestTcpPeer closed;
    const uint16_t port = closed.Port();
    closed.StopListening();
    LogCapture log;
    ServerClientFacade facade;
    clienttest::FacadeEventLog events(facade, {Type::kConnection, Type::kTunnelAttempt, Type::kTransportIoError});
    auto settings = std::make_shared<ClientSettings>();
    settings->SetHost("127.0.0.1");
    settings->SetPort(port);
    settings->SetRealm(std::string("Poker"));
    settings->SetTunnelPort(server->TunnelPort());
    settings->SetUseHttpTunnel(true);
    facade.Connect(settings);
    ASSERT_TRUE(clienttest::PumpUntil(facade, [&] { return events.Count(Type::kTransportIoError) > 0; }));
    ASSERT_TRUE(clienttest::PumpUntil(facade, [&] { return events.Count(Type::kConnection) > 0; }));
    EXPECT_EQ(0u, events.Count(Type::kTunnelAttempt));
    EXPECT_TRUE(server->TunnelBodies().empty());
}
} // namespace httptunneltests_detail
