// The tests' HTTP server itself: what a test may rely on when it reads the requests it took.
#include "Runtime/Testing/HttpFixture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

// Clients that send a request and are gone at once, as a program that posts and quits: once the
// wait has returned, every request they sent is among the fixture's requests, however far its
// own threads lagged behind.
TEST(HttpFixture, AfterTheWaitEveryRequestOfClientsThatHaveGoneIsThere)
{
    testing_http::HttpFixture server;
    constexpr int kClients = 8;
    for (int i = 0; i < kClients; ++i)
    {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(s, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(server.Port());
        ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        const std::string body = "{\"n\":" + std::to_string(i) + "}";
        const std::string request = "POST /events HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        ASSERT_EQ(send(s, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
        close(s);
    }
    ASSERT_TRUE(server.WaitForSentRequests());
    EXPECT_EQ(server.RequestCount(), static_cast<size_t>(kClients));
    std::string bodies;
    for (const testing_http::HttpRequest& request : server.Requests())
        bodies += request.body;
    for (int i = 0; i < kClients; ++i)
        EXPECT_NE(bodies.find("{\"n\":" + std::to_string(i) + "}"), std::string::npos) << i;
}
