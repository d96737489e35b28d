/*
 * Joins the socket layer to the rest of the client: layer callbacks become TransportEvents,
 * received texts go to the packet handler and outgoing messages go through its codec. Init creates
 * the controllers and the layer and must run before Connect or Disconnect, and a packet handler
 * must be set before Send. The transport registers itself with the layer under its own pointer,
 * and Destroy uses that pointer to take the callbacks off again.
 */
#include "ServerClient/Transport/WebSocketTransportClient.h"

#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/ServerLogger.h"
#include "ServerClient/Transport/ExtensionController.h"
#include "ServerClient/Transport/ProtocolLiterals.h"
#include "ServerClient/Transport/ServerClientFacade.h"
#include "ServerClient/Transport/ServerErrorTexts.h"
#include "ServerClient/Transport/SocketErrorCodes.h"
#include "ServerClient/Transport/SystemController.h"
#include "ServerClient/Transport/TransportLog.h"
#include "ServerClient/Transport/WebSocketIoHandler.h"
#include "ServerClient/Transport/WebSocketLayer.h"

namespace websockettransport_detail
{
constexpr const char kReconnection[] = "Reconnection";
}

using namespace websockettransport_detail;

// Without a facade the transport makes a logger of its own, and IsDebug then answers true.
WebSocketTransportClient::WebSocketTransportClient(ServerClientFacade* facade, bool secure)
    : m_Facade(facade), m_Secure(secure),
      m_Logger(facade ? facade->GetLogger() : std::make_shared<ServerLogger>(nullptr))
{
}

// The layer can outlive this object if someone holds the pointer from Layer(), and its callbacks
// capture a bare this. Destroy removes them first.
WebSocketTransportClient::~WebSocketTransportClient()
{
    if (m_Socket)
        Destroy();
}

std::string WebSocketTransportClient::GetConnectionMode() const
{
    return m_Secure ? ConnectionMode::WebSocketSecure : ConnectionMode::WebSocket;
}

bool WebSocketTransportClient::IsDebug() const
{
    return m_Facade ? m_Facade->IsDebug() : true;
}

bool WebSocketTransportClient::IsConnected() const
{
    // There is no layer before Init or after Destroy, and both cases read as not connected.
    return m_Socket && m_Socket->IsConnected();
}

void WebSocketTransportClient::SetIoHandler(const std::shared_ptr<PacketIoHandler>&)
{
    throw ServerClientError("The WebSocket transport takes a WebSocket packet handler");
}

void WebSocketTransportClient::SetWebSocketIoHandler(const std::shared_ptr<WebSocketIoHandler>& handler)
{
    // Only a handler that is really there blocks a second call; setting none leaves the place
    // free.
    if (m_IoHandler)
        throw ServerClientError(ProtocolLiterals::TransportErrorText::kIoHandlerAlreadySet);
    m_IoHandler = handler;
}

void WebSocketTransportClient::LogUnsupported(const char* what, const char* detail)
{
    // For SetReconnectionSeconds the line starts "Reconnection is not supported in" and ends
    // "(seconds ignored)", with the connection mode between them.
    TransportLogDebug(m_Logger.get(), std::string(what) + " is not supported in " + GetConnectionMode() + " mode (" +
                                          detail + " ignored)");
}

void WebSocketTransportClient::SetCompressionThreshold(int32_t) { LogUnsupported("Compression", "threshold"); }
void WebSocketTransportClient::SetReconnecting(bool) { LogUnsupported(kReconnection, "state"); }
void WebSocketTransportClient::SetReconnectionSeconds(int32_t) { LogUnsupported(kReconnection, "seconds"); }
void WebSocketTransportClient::SetUseHttpTunnel(bool) { LogUnsupported("The HTTP tunnel", "flag"); }
void WebSocketTransportClient::CancelReconnection() { LogUnsupported(kReconnection, "stop"); }
void WebSocketTransportClient::AbortConnection() { LogUnsupported(kReconnection, "kill"); }

SocketLayer* WebSocketTransportClient::Socket() const
{
    return m_Socket.get();
}

ServerEventDispatcher& WebSocketTransportClient::Dispatcher()
{
    // Created on first use, so listeners can be added and events raised before Init.
    if (!m_Dispatcher)
        m_Dispatcher = std::make_unique<ServerEventDispatcher>(this, "WebSocketTransportClient");
    return *m_Dispatcher;
}

void WebSocketTransportClient::AddController(int32_t id, const std::shared_ptr<ControllerBase>& controller)
{
    m_Controllers.Add(id, controller);
}

std::shared_ptr<ControllerBase> WebSocketTransportClient::GetController(int32_t id) const
{
    return m_Controllers.Find(id);
}

void WebSocketTransportClient::InitControllers()
{
    // Routing goes by the registration key; the controllers' own ids stay unset, as on the TCP transport.
    AddController(0, std::make_shared<SystemController>(this));
    AddController(1, std::make_shared<ExtensionController>(this));
}

void WebSocketTransportClient::Init()
{
    Dispatcher();
    // Init may run again after Destroy. The controllers survive Destroy, and their ids would be
    // refused as taken if they were added twice.
    if (!m_ControllersReady)
    {
        InitControllers();
        m_ControllersReady = true;
    }
    // A repeated Init must not build a second layer over a live one, which would drop the current
    // connection.
    if (m_Socket)
        return;
    m_Socket = std::make_shared<WebSocketLayer>(this, m_Secure);
    // The timeout is copied when the layer is made; changing it on the transport later affects
    // only a layer made by a later Init.
    m_Socket->SetConnectTimeoutMs(m_ConnectTimeoutMs);
    // The getter returns a copy, so the list is read, extended and stored back. The second
    // argument of Append is the key by which Destroy finds the entry again.
    SocketConnectionCallback connect = m_Socket->GetOnConnect();
    connect.Append([this] { OnSocketConnect(); }, this);
    m_Socket->SetOnConnect(connect);
    SocketConnectionCallback disconnect = m_Socket->GetOnDisconnect();
    disconnect.Append([this] { OnSocketClose(); }, this);
    m_Socket->SetOnDisconnect(disconnect);
    SocketTextCallback text = m_Socket->GetOnTextData();
    text.Append([this](const std::string& received) { OnSocketText(received); }, this);
    m_Socket->SetOnTextData(text);
    SocketErrorCallback error = m_Socket->GetOnError();
    error.Append([this](const std::string& message, SocketErrorCode code) { OnSocketError(message, code); }, this);
    m_Socket->SetOnError(error);
}

void WebSocketTransportClient::Destroy()
{
    // The caller that steps the layer keeps its own reference: a callback may end up here.
    std::shared_ptr<WebSocketLayer> socket = std::move(m_Socket);
    // The member was emptied by the move, so a nested Destroy stops here and IsConnected already
    // answers false.
    if (!socket)
        return;
    // The callbacks come off before the disconnect below, so tearing the transport down raises no
    // ConnectionLost event.
    SocketConnectionCallback connect = socket->GetOnConnect();
    connect.Remove(this);
    socket->SetOnConnect(connect);
    SocketConnectionCallback disconnect = socket->GetOnDisconnect();
    disconnect.Remove(this);
    socket->SetOnDisconnect(disconnect);
    SocketTextCallback text = socket->GetOnTextData();
    text.Remove(this);
    socket->SetOnTextData(text);
    SocketErrorCallback error = socket->GetOnError();
    error.Remove(this);
    socket->SetOnError(error);
    // Checked first because the layer answers a Disconnect without a connection with a warning
    // line.
    if (socket->IsConnected())
        socket->Disconnect();
}

void WebSocketTransportClient::Connect(const std::string& host, int32_t port)
{
    m_LastHost = host;
    m_LastPort = port;
    if (!m_Socket)
        throw ServerClientError("Connect called before the transport was initialised");
    // The layer ignores the call with a warning if a connection exists or is being made, and
    // raises ArgumentError if the address does not parse.
    m_Socket->Connect(host, port);
}

void WebSocketTransportClient::Send(const std::shared_ptr<ServerMessage>& message)
{
    // Only the handler is checked here, not the connection; the layer's WriteText logs and drops a
    // text while not connected.
    if (!m_IoHandler)
        throw ServerClientError("No packet handler: the message cannot be sent");
    m_IoHandler->GetCodec().OnPacketWrite(message);
}

void WebSocketTransportClient::Disconnect(const std::string& reason)
{
    if (!m_Socket)
        throw ServerClientError("Disconnect called before the transport was initialised");
    // An empty reason comes back through OnSocketClose as ConnectionLost. With any other reason
    // the layer stays silent, so no event is raised from here.
    m_Socket->Disconnect(reason);
}

void WebSocketTransportClient::RaiseEvent(const char* type, std::shared_ptr<ServerEventParams> params)
{
    TransportEvent event(type, std::move(params));
    Dispatcher().DispatchEvent(event);
}

// Runs only for a connect that succeeded, hence the fixed success flag; a failed attempt arrives
// in OnSocketError instead.
void WebSocketTransportClient::OnSocketConnect()
{
    auto params = std::make_shared<ServerEventParams>();
    (*params)[ProtocolLiterals::EventKey::kSuccess] = true;
    (*params)[ProtocolLiterals::EventKey::kReconnection] = false;
    RaiseEvent(TransportEvent::Connect, params);
}

void WebSocketTransportClient::OnSocketClose()
{
    // The layer's callback carries no reason, so a close by the server, an error and a Disconnect
    // with an empty reason all read as Unknown.
    auto params = std::make_shared<ServerEventParams>();
    (*params)[ProtocolLiterals::EventKey::kReason] = std::string(DisconnectionReasons::Unknown);
    RaiseEvent(TransportEvent::ConnectionLost, params);
}

void WebSocketTransportClient::OnSocketText(const std::string& text)
{
    if (!m_IoHandler)
    {
        TransportLogError(m_Logger.get(), "A WebSocket message arrived with no packet handler; dropped");
        return;
    }
    // A message the client cannot handle is dropped with an error line, as the binary reader
    // does: it must not escape from the game's event drain.
    try
    {
        m_IoHandler->OnDataRead(text);
    }
    catch (const std::exception& failure)
    {
        // The exception stops here, so the layer's loop goes on with the next queued text and the
        // connection stays up.
        TransportLogError(m_Logger.get(), std::string("Error reading a WebSocket message: ") + failure.what());
    }
}

void WebSocketTransportClient::OnSocketError(const std::string& text, SocketErrorCode code)
{
    // The message joins the layer's text and the code's name with " - ". Failures without a socket
    // code arrive as -1 and go through NameOf too.
    auto params = std::make_shared<ServerEventParams>();
    (*params)[ProtocolLiterals::EventKey::kMessage] = text + " - " + SocketErrorCodes::NameOf(code);
    RaiseEvent(TransportEvent::IoError, params);
}
