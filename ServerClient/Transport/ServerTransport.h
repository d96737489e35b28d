// ServerTransport: what the facade, the controllers and the packet layer see of a transport
// client (TCP with its HTTP tunnel, or WebSocket), with the connection-mode texts and
// ControllerBase, the base of the controllers that receive decoded messages. Thread rules are
// those of the implementing client.
#pragma once

#include "ServerClient/Transport/ProtocolLiterals.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class PacketIoHandler;
class ServerClientFacade;
class ServerEventDispatcher;
class ServerLogger;
class ServerMessage;
class SocketLayer;

struct ConnectionMode
{
    static constexpr const char* Socket = ProtocolLiterals::ConnectionModeText::kSocket;
    static constexpr const char* HttpTunnel = ProtocolLiterals::ConnectionModeText::kHttpTunnel;
    static constexpr const char* WebSocket = ProtocolLiterals::ConnectionModeText::kWebSocket;
    static constexpr const char* WebSocketSecure = ProtocolLiterals::ConnectionModeText::kWebSocketSecure;
};

class ControllerBase;

class ServerTransport
{
public:
    virtual ~ServerTransport() = default;

    virtual std::string GetConnectionMode() const = 0;
    virtual bool IsDebug() const = 0;
    virtual ServerClientFacade* Facade() const = 0;
    virtual bool IsConnected() const = 0;
    virtual void SetIoHandler(const std::shared_ptr<PacketIoHandler>& handler) = 0;
    virtual int32_t GetCompressionThreshold() const = 0;
    virtual void SetCompressionThreshold(int32_t bytes) = 0;
    virtual int32_t GetMaxMessageSize() const = 0;
    virtual void SetMaxMessageSize(int32_t bytes) = 0;
    virtual SocketLayer* Socket() const = 0;
    virtual bool IsReconnecting() const = 0;
    virtual void SetReconnecting(bool value) = 0;
    virtual int32_t GetReconnectionSeconds() const = 0;
    virtual void SetReconnectionSeconds(int32_t seconds) = 0;
    virtual ServerEventDispatcher& Dispatcher() = 0;
    virtual std::shared_ptr<ServerLogger> Logger() const = 0;
    virtual void SetUseHttpTunnel(bool value) = 0;
    virtual void Init() = 0;
    virtual void Destroy() = 0;
    virtual std::shared_ptr<ControllerBase> GetController(int32_t id) const = 0;
    virtual void Connect(const std::string& host, int32_t port) = 0;
    virtual void Send(const std::shared_ptr<ServerMessage>& message) = 0;
    virtual void Disconnect(const std::string& reason) = 0;
    virtual void CancelReconnection() = 0;
    virtual void AbortConnection() = 0;
    virtual int64_t NextDatagramPacketId() = 0;
};

class ControllerBase
{
public:
    // Takes the facade and the logger from the transport when there is one.
    explicit ControllerBase(ServerTransport* transport);
    virtual ~ControllerBase() = default;

    // Handles one decoded message routed to this controller; failures go to the caller.
    virtual void HandleMessage(const std::shared_ptr<ServerMessage>& message) = 0;
    virtual std::string ToText() const;

    int32_t Id() const { return m_Id; }
    void SetId(int32_t id) { m_Id = id; }

protected:
    int32_t m_Id = -1; // routing uses the registration key, not this
    ServerClientFacade* m_Facade = nullptr;
    ServerTransport* m_Transport = nullptr;
    std::shared_ptr<ServerLogger> m_Logger;
};

// A transport's controllers by routing id: one controller per id.
class ControllerTable
{
public:
    // Raises ArgumentError for a null controller or an id already taken.
    void Add(int32_t id, const std::shared_ptr<ControllerBase>& controller);
    std::shared_ptr<ControllerBase> Find(int32_t id) const;

private:
    std::map<int32_t, std::shared_ptr<ControllerBase>> m_Controllers;
};
