// The older client's HTTP tunnel: every outgoing message is one HTTP request on a new TCP
// connection to a numeric address, sent and answered on a thread of its own; the answer body
// carries the server's queued messages, one per line. Reports through four callbacks
// (connect, data, close, error) that run on the request threads. The destructor wakes and
// joins every request thread. Send may be called from any thread.
#pragma once

#include <any>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class LegacyTunnelEvent
{
public:
    LegacyTunnelEvent(std::string type, std::shared_ptr<std::map<std::string, std::any>> params)
        : m_Type(std::move(type)), m_Params(std::move(params))
    {
    }
    const std::string& GetType() const { return m_Type; }
    // The value under name; empty when there is none (or no map).
    std::any GetParam(const std::string& name) const;
    bool HasParams() const { return m_Params != nullptr; }

private:
    std::string m_Type;
    std::shared_ptr<std::map<std::string, std::any>> m_Params;
};

using LegacyTunnelHandler = std::function<void(const LegacyTunnelEvent&)>;

namespace LegacyTunnelCodec
{
// The session id (empty when none) followed by the message.
std::string Encode(const std::string& sessionId, const std::string& message);
// The 32 characters after a leading connection marker; the empty text without the marker.
// A marked reply too short raises out-of-range.
std::string Decode(const std::string& reply);
} // namespace LegacyTunnelCodec

class LegacyHttpTunnel
{
public:
    static constexpr size_t kDefaultMaxAnswer = size_t(16) << 20;

    explicit LegacyHttpTunnel(std::function<void(const std::string&)> debug);
    ~LegacyHttpTunnel();
    LegacyHttpTunnel(const LegacyHttpTunnel&) = delete;
    LegacyHttpTunnel& operator=(const LegacyHttpTunnel&) = delete;

    // Event types: the tunnel's connect, close, error and data texts; others are ignored.
    void AddEventListener(const std::string& type, LegacyTunnelHandler handler);
    void Connect(const std::string& host, int32_t port);
    void Send(const std::string& message);
    void Close();

    bool IsConnected() const { return m_Connected.load(); }
    std::string GetSessionId() const;
    // Answers beyond this many bytes end the request with a close event.
    std::atomic<size_t> MaxAnswerBytes{kDefaultMaxAnswer};

private:
    void PostRequest(const std::string& message);
    void Exchange(int fd, const std::string& message);
    void HandleAnswer(const std::string& answer);
    void Debug(const std::string& text) const;
    void Fire(const LegacyTunnelHandler& handler, const LegacyTunnelEvent& event) const;
    void ReapFinished();

    mutable std::mutex m_Lock; // session id, host and port, handlers, threads
    std::string m_SessionId;
    std::atomic<bool> m_Connected{false};
    std::string m_Host;
    int32_t m_Port = 0;
    std::function<void(const std::string&)> m_Debug;
    LegacyTunnelHandler m_OnConnect, m_OnClose, m_OnError, m_OnData;
    std::atomic<bool> m_Stopping{false};
    std::vector<std::pair<std::thread, std::shared_ptr<std::atomic<bool>>>> m_Threads;
    std::set<int> m_OpenSockets;
};
