// TransportClient: the connection core of the newer client over TCP. Owns the TCP socket layer,
// the optional HTTP tunnel, the two controllers that receive decoded messages, the worker
// threads and the reconnection logic, and reports everything as TransportEvents on its own
// dispatcher (the facade listens). The facade calls it from the main thread; socket callbacks
// arrive on the inbound worker and the connect thread, the reconnection timer on its own
// thread. It takes no lock: flags are atomics.
#pragma once

#include "ServerClient/Transport/ServerEvent.h"
#include "ServerClient/Transport/ServerTransport.h"
#include "ServerClient/Transport/SocketLayer.h"
#include "ServerClient/Transport/TransportThreadManager.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class ClientSettings;
class OneShotTimer;
class SessionKey;
class TcpSocketLayer;
class WireBuffer;

// The optional datagram channel. Nothing in this system provides one; a datagram message
// without it fails to build.
class DatagramManager
{
public:
    virtual ~DatagramManager() = default;
    virtual bool IsInitialised() const = 0;
    virtual int64_t NextPacketId() = 0;
    virtual void Send(const std::vector<uint8_t>& packet) = 0;
    virtual void Disconnect() = 0;
};

// What the transport client needs of the HTTP tunnel, which replaces the socket when the
// facade falls back to HTTP. It raises TunnelEvents on its dispatcher.
class TunnelChannel
{
public:
    virtual ~TunnelChannel() = default;
    virtual void SetPollInterval(int32_t milliseconds) = 0;
    virtual void Connect(const std::string& host, int32_t port) = 0;
    virtual void Send(const std::shared_ptr<WireBuffer>& packet) = 0;
    virtual void Close(bool notify) = 0;
    virtual ServerEventDispatcher& Dispatcher() = 0;
};

class TransportClient : public ServerTransport, public std::enable_shared_from_this<TransportClient>
{
public:
    using Clock = std::chrono::steady_clock;
    // Makes the tunnel of a transport client at initialise; none installed: no HTTP fallback.
    using TunnelFactory = std::shared_ptr<TunnelChannel> (*)(TransportClient& client);
    static void SetTunnelFactory(TunnelFactory factory);
    // Make the system controller (registered under 0) and the extension controller (under 1)
    // at initialise. The controllers' library installs them once at start-up, before the
    // first facade is made; without them no message can be routed (an error line says so).
    using ControllerMaker = std::shared_ptr<ControllerBase> (*)(ServerTransport* transport);
    static void SetControllerMakers(ControllerMaker system, ControllerMaker extension);

    explicit TransportClient(ServerClientFacade* facade);
    ~TransportClient() override;
    TransportClient(const TransportClient&) = delete;
    TransportClient& operator=(const TransportClient&) = delete;

    // ServerTransport
    std::string GetConnectionMode() const override;
    bool IsDebug() const override;
    ServerClientFacade* Facade() const override { return m_Facade; }
    bool IsConnected() const override;
    void SetIoHandler(const std::shared_ptr<PacketIoHandler>& handler) override;
    int32_t GetCompressionThreshold() const override { return m_CompressionThreshold.load(); }
    void SetCompressionThreshold(int32_t bytes) override;
    int32_t GetMaxMessageSize() const override { return m_MaxMessageSize.load(); }
    void SetMaxMessageSize(int32_t bytes) override { m_MaxMessageSize.store(bytes); }
    SocketLayer* Socket() const override;
    std::shared_ptr<SocketLayer> SocketShared() const;
    bool IsReconnecting() const override { return m_Reconnecting.load(); }
    void SetReconnecting(bool value) override { m_Reconnecting.store(value); }
    int32_t GetReconnectionSeconds() const override;
    void SetReconnectionSeconds(int32_t seconds) override { m_ReconnectionSeconds.store(seconds); }
    ServerEventDispatcher& Dispatcher() override;
    std::shared_ptr<ServerLogger> Logger() const override { return m_Logger; }
    void SetUseHttpTunnel(bool value) override;
    void Init() override;
    void Destroy() override;
    std::shared_ptr<ControllerBase> GetController(int32_t id) const override;
    void Connect(const std::string& host, int32_t port) override;
    void Send(const std::shared_ptr<ServerMessage>& message) override;
    void Disconnect(const std::string& reason) override;
    void CancelReconnection() override;
    void AbortConnection() override;
    int64_t NextDatagramPacketId() override;

    // Further operations.
    bool HasTunnel() const { return m_TunnelClient != nullptr; }
    // Ends everything at once, on the caller's thread: the timer, the connection and the
    // workers. For the owner's destruction.
    void Shutdown();
    void AddController(int32_t id, const std::shared_ptr<ControllerBase>& controller);
    void DispatchEvent(ServerEvent& event);
    bool GetUseHttpTunnel() const;
    std::shared_ptr<TunnelChannel> TunnelClient() const { return m_TunnelClient; }
    TransportThreadManager& ThreadManager() { return m_ThreadManager; }
    DatagramManager* GetDatagramManager() const { return m_DatagramManager.get(); }
    void SetDatagramManager(std::shared_ptr<DatagramManager> manager) { m_DatagramManager = std::move(manager); }
    const std::shared_ptr<PacketIoHandler>& IoHandler() const { return m_IoHandler; }
    bool IsTunnelConnected() const { return m_TunnelConnected.load(); }
    // The own user's id for datagram packets, -1 when there is none.
    int32_t OwnUserId() const;
    // Where this client's log lines go: the facade's logger unless replaced.
    void SetLogger(std::shared_ptr<ServerLogger> logger) { m_Logger = std::move(logger); }

    // The body cipher's key; none (the default) means nothing is encrypted.
    std::shared_ptr<SessionKey> GetSessionKey() const;
    void SetSessionKey(std::shared_ptr<SessionKey> key);

    // The settings the facade adopted (poll interval, connect time-out, receive limit); read
    // at each connect. None: the defaults.
    void SetSettings(std::shared_ptr<ClientSettings> settings);
    std::shared_ptr<ClientSettings> GetSettings() const;
    // Where the own user's id for datagram packets comes from (the facade's own user).
    void SetOwnUserIdSource(std::function<int32_t()> source) { m_OwnUserId = std::move(source); }
    // Limits taken from the settings at each connect (defaults without settings).
    int32_t GetConnectTimeoutMs() const { return m_ConnectTimeoutMs.load(); }
    void SetConnectTimeoutMs(int32_t milliseconds) { m_ConnectTimeoutMs.store(milliseconds); }
    int32_t GetMaxIncomingPacketSize() const { return m_MaxIncomingPacketSize.load(); }
    void SetMaxIncomingPacketSize(int32_t bytes) { m_MaxIncomingPacketSize.store(bytes); }

    // Reconnection pacing: the delay before each attempt, and the clock the window is
    // measured on. Tests shorten the delay and run the clock faster.
    void SetReconnectionDelayMs(double milliseconds) { m_ReconnectionDelayMs = milliseconds; }
    void SetClock(std::function<Clock::time_point()> clock) { m_Clock = std::move(clock); }
    int32_t AttemptCounter() const { return m_AttemptCounter.load(); }

private:
    void InitControllers();
    void ReleaseResources();
    void ExecuteDisconnection();
    void AttemptReconnection();
    void StartReconnectionTimer(double delayMs);
    void OnReconnectionTimer();
    void RaiseEvent(const char* type, std::shared_ptr<ServerEventParams> params = nullptr);
    void ApplySettings();

    void OnSocketConnect();
    void OnSocketClose();
    void OnSocketData(const std::vector<uint8_t>& bytes);
    void OnSocketError(const std::string& text, SocketErrorCode code);
    void OnTunnelConnect(ServerEvent& event);
    void OnTunnelData(ServerEvent& event);
    void OnTunnelClose(ServerEvent& event);
    void OnTunnelError(ServerEvent& event);

    double m_ReconnectionDelayMs = 1000;
    mutable std::mutex m_SocketLock; // the outbound worker reads the socket while Destroy drops it
    std::shared_ptr<TcpSocketLayer> m_Socket;
    // Layers dropped by Destroy live until the client does: their threads may still be ending.
    std::vector<std::shared_ptr<TcpSocketLayer>> m_RetiredSockets;
    std::shared_ptr<PacketIoHandler> m_IoHandler;
    ControllerTable m_Controllers;
    std::atomic<int32_t> m_CompressionThreshold{2000000};
    std::atomic<int32_t> m_MaxMessageSize{10000};
    ServerClientFacade* m_Facade;
    std::string m_LastHost;
    int32_t m_LastPort = 0;
    std::shared_ptr<ServerLogger> m_Logger;
    std::atomic<int32_t> m_ReconnectionSeconds{0};
    std::atomic<bool> m_Reconnecting{false};
    std::optional<Clock::time_point> m_ReconnectionStart;
    std::atomic<int32_t> m_AttemptCounter{1};
    std::shared_ptr<DatagramManager> m_DatagramManager;
    bool m_ControllersReady = false;
    std::unique_ptr<ServerEventDispatcher> m_Dispatcher;
    std::shared_ptr<TunnelChannel> m_TunnelClient;
    std::atomic<bool> m_TunnelMode{false};
    std::atomic<bool> m_TunnelConnected{false};
    std::atomic<const char*> m_ConnectionMode{nullptr};
    TransportThreadManager m_ThreadManager;
    std::unique_ptr<OneShotTimer> m_ReconnectionTimer;

    mutable std::mutex m_KeyLock;
    std::shared_ptr<SessionKey> m_SessionKey;
    std::atomic<int32_t> m_ConnectTimeoutMs;
    std::atomic<int32_t> m_MaxIncomingPacketSize;
    std::function<Clock::time_point()> m_Clock;
    std::recursive_mutex m_ReconnectionLock; // the timer, inbound and main threads all touch the window

    std::shared_ptr<ClientSettings> m_Settings; // guarded by m_KeyLock
    std::function<int32_t()> m_OwnUserId;

    static std::atomic<TunnelFactory> s_TunnelFactory;
    static std::atomic<ControllerMaker> s_SystemControllerMaker;
    static std::atomic<ControllerMaker> s_ExtensionControllerMaker;
};
