// Test helpers for the older client: a capture of its console lines, a bounded wait that
// drains queued events, and a one-connection raw TCP peer on 127.0.0.1 that sends fixed bytes.
#pragma once

#include "ServerClient/Legacy/LegacyServerClient.h"
#include "ServerClient/Legacy/LegacyXml.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LegacyConsoleCapture
{
public:
    LegacyConsoleCapture()
    {
        LegacyConsole::SetSink([this](bool error, const std::string& line) {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Lines.push_back({error, line});
        });
    }
    ~LegacyConsoleCapture() { LegacyConsole::SetSink(nullptr); }
    size_t Count(bool error, const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        size_t n = 0;
        for (const auto& [isError, line] : m_Lines)
            if (isError == error && line.find(text) != std::string::npos)
                ++n;
        return n;
    }

private:
    mutable std::mutex m_Lock;
    std::vector<std::pair<bool, std::string>> m_Lines;
};

// Drains the client's queue until done() holds; false after ten seconds (a hung test fails
// instead of hanging).
inline bool LegacyWaitFor(LegacyServerClient& client, const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline)
    {
        client.ProcessEvents();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    client.ProcessEvents();
    return done();
}

// Accepts one connection, reads until it has seen `expectBytes` bytes (0: none), writes
// `answer` and closes (or, with keepOpen, waits for the peer to close).
class LegacyRawPeer
{
public:
    LegacyRawPeer(std::string answer, size_t expectBytes, bool keepOpen = false)
    {
        m_Listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_Listener, 1);
        socklen_t length = sizeof address;
        ::getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
        m_Thread = std::thread([this, answer, expectBytes, keepOpen] {
            timeval timeout{10, 0};
            ::setsockopt(m_Listener, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            const int fd = ::accept(m_Listener, nullptr, nullptr);
            if (fd < 0)
                return;
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            char buffer[4096];
            while (m_Received.size() < expectBytes)
            {
                const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                m_Received.append(buffer, size_t(got));
            }
            ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
            if (keepOpen)
                while (::recv(fd, buffer, sizeof buffer, 0) > 0)
                {
                }
            ::close(fd);
        });
    }
    ~LegacyRawPeer()
    {
        ::shutdown(m_Listener, SHUT_RDWR);
        if (m_Thread.joinable())
            m_Thread.join();
        ::close(m_Listener);
    }
    uint16_t Port() const { return m_Port; }
    // Valid after the peer's thread is done (after destruction of the client that talked to it).
    void Join()
    {
        if (m_Thread.joinable())
            m_Thread.join();
    }
    const std::string& Received() const { return m_Received; }

private:
    int m_Listener = -1;
    uint16_t m_Port = 0;
    std::thread m_Thread;
    std::string m_Received;
};

// A port on 127.0.0.1 that nothing listens on (bound, then released).
inline uint16_t LegacyClosedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}
