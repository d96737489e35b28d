#include "Tools/GameServer/ServerLoop.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace serverlooptests_detail
{
// Echoes whole lines back (and keeps each in heard) and keeps an unfinished line for the next read.
class LineEcho : public gameserver::ConnectionHandler
{
public:
    explicit LineEcho(gameserver::ServerLoop& loop) : m_Loop(loop) {}
    void OnOpen(gameserver::ConnectionId) override { ++opened; }
    ptrdiff_t OnData(gameserver::ConnectionId id, const uint8_t* data, size_t size) override
    {
        size_t used = 0;
        for (size_t i = 0; i < size; ++i)
            if (data[i] == '\n')
            {
                if (i - used == 4 && std::string(reinterpret_cast<const char*>(data + used), 4) == "quit")
                    return -1;
                heard.emplace_back(reinterpret_cast<const char*>(data + used), i - used);
                m_Loop.Send(id, data + used, i + 1 - used);
                used = i + 1;
            }
        return ptrdiff_t(used);
    }
    void OnClose(gameserver::ConnectionId) override { ++closed; }

    std::atomic<int> opened{0};
    std::atomic<int> closed{0};
    std::vector<std::string> heard; // loop thread

private:
    gameserver::ServerLoop& m_Loop;
};

int ConnectTo(uint16_t port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    timeval timeout{5, 0}; // bounds every read of the test
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0)
    {
        close(fd);
        return -1;
    }
    return fd;
}

std::string ReadExactly(int fd, size_t count)
{
    std::string out;
    char buffer[256];
    while (out.size() < count)
    {
        ssize_t got = recv(fd, buffer, std::min(sizeof(buffer), count - out.size()), 0);
        if (got <= 0)
            break;
        out.append(buffer, size_t(got));
    }
    return out;
}
// Answers every read with a reply bigger than the connection's output limit.
class Oversender : public gameserver::ConnectionHandler
{
public:
    explicit Oversender(gameserver::ServerLoop& loop) : m_Loop(loop) {}
    void OnOpen(gameserver::ConnectionId) override {}
    ptrdiff_t OnData(gameserver::ConnectionId id, const uint8_t*, size_t size) override
    {
        inData = true;
        const std::string reply(100, 'r');
        sendResult = m_Loop.Send(id, reinterpret_cast<const uint8_t*>(reply.data()), reply.size());
        inData = false;
        return ptrdiff_t(size);
    }
    void OnClose(gameserver::ConnectionId) override
    {
        closedInsideData |= inData;
        ++closed;
    }

    bool inData = false;
    bool sendResult = true;
    bool closedInsideData = false;
    std::atomic<int> closed{0};

private:
    gameserver::ServerLoop& m_Loop;
};
} // namespace serverlooptests_detail

using namespace serverlooptests_detail;

TEST(ServerLoop, LinesSplitAcrossWritesComeBackWholeAndInOrder)
{
    gameserver::ServerLoop loop;
    LineEcho echo(loop);
    std::string error;
    int listener = loop.Listen("127.0.0.1", 0, &echo, &error);
    ASSERT_GE(listener, 0) << error;
    ASSERT_TRUE(loop.Start());
    int fd = ConnectTo(loop.ListenerPort(listener));
    ASSERT_GE(fd, 0);

    struct Piece
    {
        const char* bytes;
    };
    const Piece pieces[] = {{"hel"}, {"lo\nwor"}, {"ld\n"}, {"a\nb\nc"}, {"\n"}};
    for (const Piece& piece : pieces)
        ASSERT_EQ(send(fd, piece.bytes, strlen(piece.bytes), 0), ssize_t(strlen(piece.bytes)));
    EXPECT_EQ(ReadExactly(fd, 18), "hello\nworld\na\nb\nc\n");

    // A handler refusing the input closes the link: the peer reads end of stream.
    ASSERT_EQ(send(fd, "quit\n", 5, 0), 5);
    char byte;
    EXPECT_EQ(recv(fd, &byte, 1, 0), 0);
    close(fd);
    loop.Stop();
    EXPECT_EQ(echo.opened.load(), 1);
    EXPECT_EQ(echo.closed.load(), 1);
}

TEST(ServerLoop, InputBeyondTheReadLimitDropsTheConnection)
{
    gameserver::ServerLoopLimits limits;
    limits.maxReadBuffer = 64;
    gameserver::ServerLoop loop(limits);
    LineEcho echo(loop);
    int listener = loop.Listen("127.0.0.1", 0, &echo, nullptr);
    ASSERT_GE(listener, 0);
    ASSERT_TRUE(loop.Start());
    int fd = ConnectTo(loop.ListenerPort(listener));
    ASSERT_GE(fd, 0);
    const std::string noNewline(200, 'x'); // never consumed: the buffer only grows
    send(fd, noNewline.data(), noNewline.size(), MSG_NOSIGNAL);
    char byte;
    EXPECT_EQ(recv(fd, &byte, 1, 0), 0);
    close(fd);
    loop.Stop();
    EXPECT_EQ(echo.closed.load(), 1);
}

TEST(ServerLoop, StopClosesOpenConnectionsAndCallRunsOnTheLoop)
{
    gameserver::ServerLoop loop;
    LineEcho echo(loop);
    int listener = loop.Listen("127.0.0.1", 0, &echo, nullptr);
    ASSERT_TRUE(loop.Start());
    int fds[3];
    for (int& fd : fds)
        fd = ConnectTo(loop.ListenerPort(listener));
    // The echo of one line per link proves each link was accepted before counting.
    for (int fd : fds)
    {
        send(fd, "x\n", 2, 0);
        EXPECT_EQ(ReadExactly(fd, 2), "x\n");
    }
    bool onLoop = false;
    size_t count = 0;
    loop.Call([&] {
        onLoop = loop.IsLoopThread();
        count = loop.ConnectionCount();
    });
    EXPECT_TRUE(onLoop);
    EXPECT_EQ(count, 3u);
    loop.Stop();
    EXPECT_EQ(echo.closed.load(), 3);
    for (int fd : fds)
    {
        char byte;
        EXPECT_EQ(recv(fd, &byte, 1, 0), 0);
        close(fd);
    }
}

TEST(ServerLoop, AFailedSendClosesOnlyAfterTheHandlerReturns)
{
    gameserver::ServerLoopLimits limits;
    limits.maxWriteBuffer = 16;
    gameserver::ServerLoop loop(limits);
    Oversender handler(loop);
    int listener = loop.Listen("127.0.0.1", 0, &handler, nullptr);
    ASSERT_TRUE(loop.Start());
    int fd = ConnectTo(loop.ListenerPort(listener));
    ASSERT_GE(fd, 0);
    send(fd, "x", 1, 0);
    char byte;
    EXPECT_EQ(recv(fd, &byte, 1, 0), 0); // closed without a byte of the oversized reply
    close(fd);
    loop.Stop();
    EXPECT_EQ(handler.closed.load(), 1);
    EXPECT_FALSE(handler.sendResult);
    EXPECT_FALSE(handler.closedInsideData);
}

// A peer that writes its last line and closes at once, while the loop is held from reading and
// accepting until the next task from another thread has run: whoever then asks what the loop
// heard asks before the loop read it. Waiting for the peers to be gone first, the line is always
// heard: on a link the loop had accepted, and on one still waiting to be accepted.
TEST(ServerLoop, WaitingForThePeersToGoHearsWhatAPeerWroteJustBeforeItClosed)
{
    struct Case
    {
        const char* name;
        bool acceptedFirst;
    };
    const Case cases[] = { { "an accepted link", true }, { "a link not yet accepted", false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gameserver::ServerLoop loop;
        LineEcho echo(loop);
        const int listener = loop.Listen("127.0.0.1", 0, &echo, nullptr);
        ASSERT_TRUE(loop.Start());
        int fd = -1;
        if (c.acceptedFirst)
        {
            fd = ConnectTo(loop.ListenerPort(listener));
            ASSERT_GE(fd, 0);
            send(fd, "sit-down\n", 9, 0);
            ASSERT_EQ(ReadExactly(fd, 9), "sit-down\n");
        }
        loop.Call([&] {
            const uint64_t held = loop.PostedRun() + 1; // this task counted
            loop.SetReadGate([&loop, held] { return loop.PostedRun() > held; });
        });
        if (!c.acceptedFirst)
            fd = ConnectTo(loop.ListenerPort(listener));
        ASSERT_GE(fd, 0);
        send(fd, "stand-up\n", 9, 0);
        close(fd);
        EXPECT_TRUE(loop.WaitForPeersGone(std::chrono::seconds(60)));
        std::vector<std::string> heard;
        loop.Call([&] { heard = echo.heard; });
        const std::vector<std::string> expected =
            c.acceptedFirst ? std::vector<std::string>{ "sit-down", "stand-up" } : std::vector<std::string>{ "stand-up" };
        EXPECT_EQ(heard, expected);
        EXPECT_EQ(echo.closed.load(), 1);
        loop.Stop();
    }
}
