// WebSocketTransportClient: the transport of the WebSocket mode. Same controllers and the same
// TransportEvents as TransportClient, over a WebSocketLayer, with no HTTP tunnel, no
// reconnection, no compression, no datagrams and no worker threads: those operations only
// write a debug line, their getters read zero or false. No lock and no thread of its own: the
// facade calls it on the main thread, where the layer's step delivers everything.
#pragma once

#include "ServerClient/Transport/ServerEvent.h"
#include "ServerClient/Transport/ServerTransport.h"
#include "ServerClient/Transport/SocketLayer.h"

#include <map>
#include <memory>
#include <string>

class WebSocketIoHandler;
class WebSocketLayer;

class WebSocketTransportClient : public ServerTransport
{
public:
    WebSocketTransportClient(ServerClientFacade* facade, bool secure);
    ~WebSocketTransportClient() override;
    WebSocketTransportClient(const WebSocketTransportClient&) = delete;
    WebSocketTransportClient& operator=(const WebSocketTransportClient&) = delete;

    std::string GetConnectionMode() const override;
    bool IsDebug() const override;
    ServerClientFacade* Facade() const override { return m_Facade; }
    bool IsConnected() const override;
    // This transport takes a WebSocketIoHandler (SetWebSocketIoHandler); a binary packet
    // handler is refused with ServerClientError.
    void SetIoHandler(const std::shared_ptr<PacketIoHandler>& handler) override;
    int32_t GetCompressionThreshold() const override { return 0; }
    void SetCompressionThreshold(int32_t bytes) override;
    int32_t GetMaxMessageSize() const override { return m_MaxMessageSize; }
    void SetMaxMessageSize(int32_t bytes) override { m_MaxMessageSize = bytes; }
    SocketLayer* Socket() const override;
    bool IsReconnecting() const override { return false; }
    void SetReconnecting(bool value) override;
    int32_t GetReconnectionSeconds() const override { return 0; }
    void SetReconnectionSeconds(int32_t seconds) override;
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
    int64_t NextDatagramPacketId() override { return 0; }

    // A second handler raises ServerClientError, as for the binary transport.
    void SetWebSocketIoHandler(const std::shared_ptr<WebSocketIoHandler>& handler);
    const std::shared_ptr<WebSocketIoHandler>& IoHandler() const { return m_IoHandler; }
    // None: refused, as TransportClient refuses; a taken id: refused.
    void AddController(int32_t id, const std::shared_ptr<ControllerBase>& controller);
    // The layer, kept alive by the caller while it steps it (a callback may destroy it here).
    std::shared_ptr<WebSocketLayer> Layer() const { return m_Socket; }
    bool IsSecure() const { return m_Secure; }
    // For the tests: how long connect and handshake may take.
    void SetConnectTimeoutMs(int32_t milliseconds) { m_ConnectTimeoutMs = milliseconds; }

private:
    void InitControllers();
    void LogUnsupported(const char* what, const char* detail);
    void RaiseEvent(const char* type, std::shared_ptr<ServerEventParams> params = nullptr);
    void OnSocketConnect();
    void OnSocketClose();
    void OnSocketText(const std::string& text);
    void OnSocketError(const std::string& text, SocketErrorCode code);

    std::shared_ptr<WebSocketLayer> m_Socket;
    std::shared_ptr<WebSocketIoHandler> m_IoHandler;
    ControllerTable m_Controllers;
    int32_t m_MaxMessageSize = 10000;
    ServerClientFacade* m_Facade;
    std::string m_LastHost;
    int32_t m_LastPort = 0;
    const bool m_Secure;
    std::shared_ptr<ServerLogger> m_Logger;
    bool m_ControllersReady = false;
    std::unique_ptr<ServerEventDispatcher> m_Dispatcher;
    int32_t m_ConnectTimeoutMs = 10000;
};
