// SocketLayer: the interface through which the transport client drives a connection (TCP, or
// the WebSocket layer), its callback slot types, the connection state machine shared by both
// layers (SocketLayerBase) and the socket error code carried by error reports.
#pragma once

#include "ServerClient/Transport/CallbackChain.h"
#include "ServerClient/Transport/StateMachine.h"
#include "ServerClient/Transport/TransportThreadManager.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class ServerLogger;

// A socket error number in the Windows Sockets numbering (see SocketErrorCodes.h).
using SocketErrorCode = int32_t;

using SocketConnectionCallback = CallbackChain<>;
using SocketErrorCallback = CallbackChain<const std::string&, SocketErrorCode>;
using SocketTextCallback = CallbackChain<const std::string&>;
// SocketDataCallback (a byte array) is declared with the thread manager, which queues it.

enum SocketState : int32_t
{
    SocketStateDisconnected = 0,
    SocketStateConnecting = 1,
    SocketStateConnected = 2,
};

enum SocketStateEvent : int32_t
{
    SocketStateEventStartConnect = 0,
    SocketStateEventConnectionSucceeded = 1,
    SocketStateEventConnectionFailed = 2,
    SocketStateEventDisconnect = 3,
};

class SocketLayer
{
public:
    virtual ~SocketLayer() = default;

    virtual void Connect(const std::string& host, int32_t port) = 0;
    virtual bool IsConnected() const = 0;
    virtual void Disconnect() = 0;
    virtual void Disconnect(const std::string& reason) = 0;
    virtual SocketConnectionCallback GetOnConnect() const = 0;
    virtual void SetOnConnect(const SocketConnectionCallback& callback) = 0;
    virtual SocketConnectionCallback GetOnDisconnect() const = 0;
    virtual void SetOnDisconnect(const SocketConnectionCallback& callback) = 0;
    virtual void Write(const std::vector<uint8_t>& bytes) = 0;
    virtual void WriteText(const std::string& text) = 0;
    virtual SocketDataCallback GetOnData() const = 0;
    virtual void SetOnData(const SocketDataCallback& callback) = 0;
    virtual SocketTextCallback GetOnTextData() const = 0;
    virtual void SetOnTextData(const SocketTextCallback& callback) = 0;
    virtual SocketErrorCallback GetOnError() const = 0;
    virtual void SetOnError(const SocketErrorCallback& callback) = 0;
    virtual void Abort() = 0;
};

class SocketLayerBase : public SocketLayer
{
public:
    explicit SocketLayerBase(ServerLogger* logger);

    int32_t State() const { return m_States.GetCurrentState(); }
    bool IsConnected() const override { return State() == SocketStateConnected; }

protected:
    void InitStates();

    ServerLogger* m_Logger;
    StateMachine m_States;
    std::atomic<bool> m_Disconnecting{false};
};
