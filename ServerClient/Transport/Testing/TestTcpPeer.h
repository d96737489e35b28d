// A small TCP peer for transport tests: listens on 127.0.0.1 on a port the system picks,
// accepts connections on a thread of its own, records what it receives, sends on request, and
// can go away and come back on the same port. Every wait is bounded.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace transporttesting
{
// A port on 127.0.0.1 that refuses connections for as long as this lives: a socket bound to
// it that never listens. Holding the port keeps other listeners (parallel tests) off it, which
// a port that was bound and released again cannot promise.
class RefusingPort
{
public:
    RefusingPort()
    {
        m_Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_Fd >= 0 && ::bind(m_Fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
        {
            socklen_t length = sizeof(address);
            ::getsockname(m_Fd, reinterpret_cast<sockaddr*>(&address), &length);
            m_Port = ntohs(address.sin_port);
        }
    }
    ~RefusingPort()
    {
        if (m_Fd >= 0)
            ::close(m_Fd);
    }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    uint16_t Port() const { return m_Port; }

private:
    int m_Fd = -1;
    uint16_t m_Port = 0;
};

// A socket listening on 127.0.0.1 on a port the system picks, for a test that accepts by hand
// (to see the connection's state from the peer's side); -1 when it cannot be made. The caller
// closes it.
inline int ListenOnLoopback(uint16_t& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 1) != 0)
    {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

class TestTcpPeer
{
public:
    TestTcpPeer() { Listen(0); }
    ~TestTcpPeer()
    {
        StopListening();
        CloseConnections();
    }
    TestTcpPeer(const TestTcpPeer&) = delete;
    TestTcpPeer& operator=(const TestTcpPeer&) = delete;

    uint16_t Port() const { return m_Port; }

    // Binds again on the same port (after StopListening).
    bool Listen(uint16_t port)
    {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 8) != 0)
        {
            ::close(fd);
            return false;
        }
        socklen_t length = sizeof(address);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
        m_ListenFd = fd;
        m_Stop = false;
        m_Acceptor = std::thread([this] { AcceptLoop(); });
        return true;
    }

    // Refuses further connections: connects now fail with "connection refused".
    void StopListening()
    {
        m_Stop = true;
        if (m_Acceptor.joinable())
            m_Acceptor.join();
        if (m_ListenFd >= 0)
            ::close(m_ListenFd);
        m_ListenFd = -1;
    }

    // Closes the connections open now. A client reconnecting at once may be accepted while this
    // runs: its connection is not one of them and stays open.
    void CloseConnections()
    {
        std::vector<int> connections;
        std::vector<std::thread> readers;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            connections.swap(m_Connections);
            readers.swap(m_Readers);
        }
        for (int fd : connections)
            ::shutdown(fd, SHUT_RDWR);
        for (std::thread& reader : readers)
            reader.join();
        for (int fd : connections)
            ::close(fd);
    }

    bool WaitForConnections(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        return m_Changed.wait_for(lock, limit, [&] { return m_Accepted >= count; });
    }
    bool WaitForBytes(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        return m_Changed.wait_for(lock, limit, [&] { return m_Received.size() >= count; });
    }
    std::vector<uint8_t> Received()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Received;
    }
    size_t Accepted()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Accepted;
    }

    // Sends to the most recent connection.
    bool Send(const std::vector<uint8_t>& bytes)
    {
        int fd = -1;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            if (!m_Connections.empty())
                fd = m_Connections.back();
        }
        if (fd < 0)
            return false;
        size_t sent = 0;
        while (sent < bytes.size())
        {
            ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }

private:
    void AcceptLoop()
    {
        while (!m_Stop)
        {
            pollfd waiting{m_ListenFd, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0)
                continue;
            int fd = ::accept4(m_ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Connections.push_back(fd);
            ++m_Accepted;
            m_Readers.emplace_back([this, fd] { ReadLoop(fd); });
            m_Changed.notify_all();
        }
    }

    void ReadLoop(int fd)
    {
        uint8_t buffer[4096];
        for (;;)
        {
            ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
            if (n <= 0)
                return;
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Received.insert(m_Received.end(), buffer, buffer + n);
            m_Changed.notify_all();
        }
    }

    uint16_t m_Port = 0;
    int m_ListenFd = -1;
    std::atomic<bool> m_Stop{false};
    std::thread m_Acceptor;
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::vector<int> m_Connections;
    std::vector<std::thread> m_Readers;
    std::vector<uint8_t> m_Received;
    size_t m_Accepted = 0;
};
} // namespace transporttesting
