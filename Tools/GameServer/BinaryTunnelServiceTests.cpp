// The binary protocol's tunnel endpoint over raw HTTP exchanges: sessions, polls, unknown
// sessions, and sharing one listener with the older protocol's tunnel.
#include "Tools/GameServer/BinaryTunnelService.h"

#include "ServerClient/Transport/ProtocolLiterals.h"
#include "Tools/GameServer/GameServer.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace binarytunneltests_detail
{
// One exchange: writes the raw request, returns everything the server sent before closing.
std::string Exchange(uint16_t port, const std::string& request)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
    {
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char chunk[4096];
        for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;)
            answer.append(chunk, size_t(n));
    }
    ::close(fd);
    return answer;
}

std::string TunnelRequest(const std::string& form)
{
    std::string request = std::string(ProtocolLiterals::HttpTunnel::kRequestLine) + "Content-Length: " + std::to_string(form.size()) + "\r\n\r\n" + form;
    request.push_back('\0');
    return request;
}

std::string BodyOf(const std::string& answer)
{
    const size_t head = answer.find("\r\n\r\n");
    return head == std::string::npos ? std::string() : answer.substr(head + 4);
}

TEST(BinaryTunnelService, SessionsPollAndUnknownSessionsAreToldToDisconnect)
{
    gameserver::GameServerOptions options;
    options.host = "127.0.0.1";
    options.port = 0;
    options.tunnelPort = 0;
    gameserver::GameServer server(options);
    ASSERT_TRUE(server.Start());
    ASSERT_NE(0, server.TunnelPort());
    const std::string connect = BodyOf(Exchange(server.TunnelPort(), TunnelRequest("request=null%7Cconnect%7Cnull")));
    ASSERT_EQ(0u, connect.rfind("connect|", 0)) << connect;
    const std::string session = connect.substr(8);
    ASSERT_FALSE(session.empty());

    struct Case
    {
        std::string form;
        std::string answer;
    };
    const Case cases[] = {
        {"request=" + session + "%7Cpoll%7Cnull", "poll|null"},
        {"request=" + session + "%7Cdata%7C%21%21", "disconnect|null"}, // invalid payload ends the session
        {"request=" + session + "%7Cpoll%7Cnull", "disconnect|null"},
        {"request=nobody%7Cpoll%7Cnull", "disconnect|null"},
        {"request=garbage", "null|null"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.form);
        EXPECT_EQ(c.answer, BodyOf(Exchange(server.TunnelPort(), TunnelRequest(c.form))));
    }
    EXPECT_EQ("null|connect|null", server.TunnelBodies().front());
}

TEST(BinaryTunnelService, TheOlderProtocolsTunnelSharesTheListenerOnTheSamePortNumber)
{
    gameserver::GameServerOptions options;
    options.host = "127.0.0.1";
    options.port = 0;
    options.tunnelPort = 0;
    options.legacyHttpPort = 0;
    gameserver::GameServer server(options);
    ASSERT_TRUE(server.Start());
    ASSERT_EQ(server.TunnelPort(), server.LegacyHttpPort());
    const std::string legacy = "POST /elsewhere HTTP/1.0\r\nContent-Length: 5\r\n\r\nhello";
    EXPECT_FALSE(Exchange(server.TunnelPort(), legacy).empty());
    const auto record = server.LegacyRecord();
    ASSERT_EQ(1u, record.tunnelBodies.size());
    EXPECT_TRUE(server.TunnelBodies().empty());
    EXPECT_EQ(0u, BodyOf(Exchange(server.TunnelPort(), TunnelRequest("request=null%7Cconnect%7Cnull"))).rfind("connect|", 0));
    EXPECT_EQ(1u, server.TunnelBodies().size());
}
} // namespace binarytunneltests_detail
