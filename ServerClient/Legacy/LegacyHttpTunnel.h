// The older client's HTTP tunnel: every outgoing message is one HTTP request on a new TCP
// connection to a numeric address, sent and answered on a thread of its own; the answer body
// carries the server's queued messages, one per line. Reports through four callbacks
// (connect, data, close, error) that run on the request threads. One tunnel object carries one
// session at a time: Connect starts a new one, Close ends the current one, and what a request
// of an ended session hears is dropped. The destructor wakes and joins every request thread.
// Send may be called from any thread.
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
    LegacyTunnelEvent(std::string type, std::shared_ptr<std::map<std::string, std::any>> params, uint64_t session = 0)
        : m_Type(std::move(type)), m_Params(std::move(params)), m_Session(session)
    {
    }
    const std::string& GetType() const { return m_Type; }
    // The value under name; empty when there is none (or no map).
    std::any GetParam(const std::string& name) const;
    bool HasParams() const { return m_Params != nullptr; }
    // The tunnel session whose request raised the event (LegacyHttpTunnel::IsCurrentSession).
    uint64_t GetSession() const { return m_Session; }

private:
    std::string m_Type;
    std::shared_ptr<std::map<std::string, std::any>> m_Params;
    uint64_t m_Session = 0;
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
    // Starts a new session at host and port: the last one's id is forgotten (the connect
    // command goes out bare) and its requests still in flight report nothing more.
    void Connect(const std::string& host, int32_t port);
    // Before a session exists, only the connect command goes out; anything else is dropped.
    void Send(const std::string& message);
    // Ends the session: the server is told (when one was made) and the tunnel is free for the
    // next Connect; the disconnect's own answer, and any other of this session, is dropped.
    void Close();

    bool IsConnected() const { return m_Connected.load(); }
    std::string GetSessionId() const;
    // Whether an event came from the session still open (not ended by Close or a later Connect).
    bool IsCurrentSession(uint64_t session) const;
    // Answers beyond this many bytes end the request with a close event.
    std::atomic<size_t> MaxAnswerBytes{kDefaultMaxAnswer};
    // The requests that have ended are joined (not left to the next request, which may never
    // come); whether any ended request's thread is still held.
    void JoinEndedRequests();
    bool HoldsEndedRequests() const;

private:
    // What a request carries from the moment it was sent: a request keeps its session's id and
    // address even when the session has ended by the time it runs (the disconnect's does).
    struct Request
    {
        std::string message;
        std::string sessionId;
        std::string host;
        int32_t port = 0;
        uint64_t session = 0;
    };
    void StartRequest(Request request);
    void PostRequest(const Request& request);
    void Exchange(int fd, const Request& request);
    void HandleAnswer(const Request& request, const std::string& answer);
    void Debug(const std::string& text) const;
    // Calls the handler for the type when the request's session is still the current one.
    void Fire(LegacyTunnelHandler LegacyHttpTunnel::*handler, const Request& request, const std::string& type,
              std::shared_ptr<std::map<std::string, std::any>> params) const;
    void EndSessionLocked();
    void ReapFinished();

    mutable std::mutex m_Lock; // session number and id, host and port, handlers, threads
    uint64_t m_Session = 0;    // counts the sessions begun and ended; a request keeps its own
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
