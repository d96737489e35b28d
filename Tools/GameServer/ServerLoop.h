// The game server's network core: one epoll event loop on one thread, TCP listeners and
// connections with bounded read and write buffers. Protocols plug in as ConnectionHandlers;
// every handler call runs on the loop thread. Other threads talk to the loop through Post
// and Call, which queue work and wake the loop.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace gameserver
{
using ConnectionId = uint64_t;

class ConnectionHandler
{
public:
    virtual ~ConnectionHandler() = default;
    virtual void OnOpen(ConnectionId id) = 0;
    // Consumes bytes from the front of the connection's input; returns how many it used
    // (the rest stays for the next call), or -1 to close the connection.
    virtual ptrdiff_t OnData(ConnectionId id, const uint8_t* data, size_t size) = 0;
    virtual void OnClose(ConnectionId id) = 0;
    // Called about ten times a second and after every batch of I/O.
    virtual void OnTick(std::chrono::steady_clock::time_point now) { (void)now; }
};

struct ServerLoopLimits
{
    size_t maxConnections = 1024;
    size_t maxReadBuffer = size_t(1) << 20;  // unconsumed input kept per connection
    size_t maxWriteBuffer = size_t(8) << 20; // unsent output per connection; a client that
                                             // falls further behind is dropped
};

class ServerLoop
{
public:
    explicit ServerLoop(ServerLoopLimits limits = {});
    ~ServerLoop();
    ServerLoop(const ServerLoop&) = delete;
    ServerLoop& operator=(const ServerLoop&) = delete;

    // Opens a listener (port 0: the system picks one). Before Start from any thread,
    // afterwards from the loop thread only. Returns the listener id, or -1 with a message.
    int Listen(const std::string& host, uint16_t port, ConnectionHandler* handler, std::string* error);
    uint16_t ListenerPort(int listener) const;
    void CloseListener(int listener); // loop thread (or before Start)

    bool Start();
    void Stop(); // closes every connection and listener and joins the loop thread
    bool IsRunning() const { return m_Running.load(); }
    bool IsLoopThread() const { return std::this_thread::get_id() == m_ThreadId.load(); }

    // Loop thread only. A send that fails (peer gone, output limit passed) never closes the
    // connection under the caller: the close, and the handler's OnClose, run once the current
    // handler call has returned, so handlers may send while they walk their own tables.
    bool Send(ConnectionId id, const uint8_t* data, size_t size);
    void Close(ConnectionId id); // unsent output is dropped; OnClose runs at once
    void CloseWhenFlushed(ConnectionId id); // stops reading; closes once the output is sent
    void CloseAll();
    size_t ConnectionCount() const { return m_Connections.size(); }
    // A test's hold on reading: while the gate answers false the loop accepts no connection and
    // reads no connection's input on that turn (nor sees a close), and asks again on the next.
    // Loop thread.
    void SetReadGate(std::function<bool()> gate) { m_ReadGate = std::move(gate); }
    // How many tasks from Post and Call the loop has run. Loop thread.
    uint64_t PostedRun() const { return m_PostedRun; }

    // Any thread.
    void Post(std::function<void()> task);
    // Runs the task on the loop thread and waits for it (runs at once on the loop thread or
    // when the loop is not running).
    void Call(const std::function<void()>& task);
    // Waits (not on the loop thread) until no connection is open and none waits on a listener
    // to be accepted: every peer that connected has closed, and everything it sent before it
    // closed went to its handler. A peer's last bytes and its close may reach the loop after
    // the peer's process has ended, so whoever reads what the handlers recorded of a finished
    // client waits here first. The limit only keeps a peer that never closes from hanging the
    // caller: false when it passed. True at once while the loop is not running.
    bool WaitForPeersGone(std::chrono::milliseconds limit);

private:
    struct Connection
    {
        int fd = -1;
        int listener = -1;
        std::vector<uint8_t> input;
        std::vector<uint8_t> output;
        size_t outputSent = 0;
        bool wantWrite = false;
        bool closing = false;
        bool doomed = false; // closes after the current handler call
    };
    struct Listener
    {
        int fd = -1;
        uint16_t port = 0;
        ConnectionHandler* handler = nullptr;
    };

    void Run();
    void AcceptAll(int listener);
    void ReadFrom(ConnectionId id);
    void FlushOutput(ConnectionId id);
    void UpdateInterest(Connection& c, ConnectionId id);
    void Doom(ConnectionId id);
    void ReapDoomed();
    void RunPosted();
    void Tick();
    ConnectionHandler* HandlerOf(const Connection& c) const;
    bool PeersGone() const; // loop thread
    void NoteLinksChanged();

    ServerLoopLimits m_Limits;
    int m_Epoll = -1;
    int m_Wake = -1;
    std::thread m_Thread;
    std::atomic<std::thread::id> m_ThreadId{}; // read by callers on other threads
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_StopRequested{false};
    std::unordered_map<int, Listener> m_Listeners;
    int m_NextListener = 1;
    std::unordered_map<ConnectionId, Connection> m_Connections;
    std::unordered_map<int, ConnectionId> m_ConnectionByFd;
    std::vector<ConnectionId> m_Doomed;
    ConnectionId m_NextConnection = 1;
    std::mutex m_PostLock;
    std::deque<std::function<void()>> m_Posted;
    std::chrono::steady_clock::time_point m_LastTick;
    std::function<bool()> m_ReadGate;
    uint64_t m_PostedRun = 0;
    // Bumped whenever a connection is accepted or closed, for WaitForPeersGone.
    std::mutex m_LinksLock;
    std::condition_variable m_LinksChanged;
    uint64_t m_LinkChanges = 0;
};
} // namespace gameserver
