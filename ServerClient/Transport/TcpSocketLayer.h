// TcpSocketLayer: the TCP connection of the newer client. Connects on a thread of its own
// (every resolved address in order, IPv4 and IPv6, within one connect time-out), reads on a
// reader thread in pieces of at most 4096 bytes, writes whole packets on the caller's thread,
// and reports data and errors through the inbound queue of the thread manager, so the
// transport client sees them on one thread and in order. It moves bytes only.
// Done here: connect, read, write, disconnect with and without a reason, kill.
// Not done here: text frames (WebSocket only), packets.
#pragma once

#include "ServerClient/Transport/SocketLayer.h"

#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class TcpSocketLayer : public SocketLayerBase
{
public:
    static constexpr int32_t ReadBufferSize = 4096;

    TcpSocketLayer(ServerLogger* logger, TransportThreadManager& threads);
    ~TcpSocketLayer() override;

    void Connect(const std::string& host, int32_t port) override;
    void Disconnect() override;
    void Disconnect(const std::string& reason) override;
    SocketConnectionCallback GetOnConnect() const override;
    void SetOnConnect(const SocketConnectionCallback& callback) override;
    SocketConnectionCallback GetOnDisconnect() const override;
    void SetOnDisconnect(const SocketConnectionCallback& callback) override;
    void Write(const std::vector<uint8_t>& bytes) override;
    void WriteText(const std::string& text) override;
    SocketDataCallback GetOnData() const override;
    void SetOnData(const SocketDataCallback& callback) override;
    SocketTextCallback GetOnTextData() const override { return SocketTextCallback(); }
    void SetOnTextData(const SocketTextCallback&) override {}
    SocketErrorCallback GetOnError() const override;
    void SetOnError(const SocketErrorCallback& callback) override;
    void Abort() override;

    // A connect that has not succeeded within this many milliseconds fails as timed out.
    void SetConnectTimeoutMs(int32_t milliseconds) { m_ConnectTimeoutMs.store(milliseconds); }

    void LogWarn(const std::string& text);
    void LogError(const std::string& text);

private:
    struct Handle; // one connected socket, shared by the reader and the writers
    // Error reports wait in the inbound queue and may run after this layer is gone (its owner
    // can free it while a worker still holds the report): each report holds the gate and
    // runs only while it is open, under its lock, so the destructor waits for a running one.
    struct Gate
    {
        std::recursive_mutex lock;
        bool open = true;
    };

    void ConnectThread(std::string host, int32_t port, int32_t attempt);
    void ReadSocket(std::shared_ptr<Handle> handle);
    void HandleBinaryData(const uint8_t* bytes, size_t count);
    void HandleError(const std::string& text, SocketErrorCode code);
    void HandleErrorOnThread(TransportItem& table);
    void HandleDisconnection(const std::optional<std::string>& reason);
    bool CloseHandle(); // false when the shutdown failed
    std::shared_ptr<Handle> CurrentHandle() const;
    void JoinThread(std::thread& thread);

    TransportThreadManager& m_Threads;
    std::shared_ptr<Gate> m_Gate = std::make_shared<Gate>();
    std::atomic<int32_t> m_ConnectTimeoutMs;
    std::atomic<bool> m_ShuttingDown{false};
    // Raised by every connect: an error report queued for an earlier connection is stale.
    std::atomic<uint64_t> m_ConnectionId{0};

    mutable std::mutex m_Lock; // guards the handle, the thread objects and the callback slots
    std::thread m_ConnectThread;
    std::string m_Host;
    int32_t m_Port = 0;
    std::shared_ptr<Handle> m_Handle;
    std::thread m_ReaderThread;
    uint8_t m_ReadBuffer[ReadBufferSize];

    SocketDataCallback m_OnData;
    SocketErrorCallback m_OnError;
    SocketConnectionCallback m_OnConnect;
    SocketConnectionCallback m_OnDisconnect;

    static std::atomic<int32_t> ConnectionCounter;
};
