/*
 * Carries texts over one WebSocket connection at a time and reports what happens on it to
 * listeners on the thread that steps the layer. The client's notifications only record facts in
 * the session, under its lock or in atomics; ProcessState reads them later, moves the connection
 * state and runs the callbacks. Connect has to come first, since it creates the session, and
 * received texts reach the listeners only while ProcessState keeps being called. Errors and closes
 * both end in HandleDisconnection.
 */
#include "ServerClient/Transport/WebSocketLayer.h"

#include "Platform/WebSocket/WebSocket.h"
#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Transport/ProtocolLiterals.h"
#include "ServerClient/Transport/ServerTransport.h"
#include "ServerClient/Transport/SocketErrorCodes.h"
#include "ServerClient/Transport/TransportLog.h"

#include <system_error>

namespace websocketlayer_detail
{
constexpr const char kLogPrefix[] = "WebSocket: ";
constexpr const char kConnectError[] = "Connection error: ";
constexpr const char kIoError[] = "Communication error: ";
constexpr const char kTraceSeparator[] = " | ";

// The exception must not be null, since rethrowing a null pointer is undefined; ProcessState tests
// it before each call.
std::string ExceptionText(const std::exception_ptr& exception)
{
    try
    {
        std::rethrow_exception(exception);
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    catch (...)
    {
        return "unknown failure";
    }
}

// The socket error code of a socket failure; -1 for anything else.
SocketErrorCode CodeOf(const std::exception_ptr& exception)
{
    // An error may come with a message and no exception; it has to be caught here because a null
    // pointer cannot be rethrown.
    if (!exception)
        return -1;
    try
    {
        std::rethrow_exception(exception);
    }
    catch (const std::system_error& e)
    {
        // A system error's value is first mapped through FromErrno, while a ServerSocketError
        // already carries its code and passes it on unchanged.
        return SocketErrorCodes::FromErrno(e.code().value()).code;
    }
    catch (const ServerSocketError& e)
    {
        return e.Code();
    }
    catch (...)
    {
        return -1;
    }
}
} // namespace websocketlayer_detail

using namespace websocketlayer_detail;

// ---- Session ---------------------------------------------------------------------------------

WebSocketSession::WebSocketSession(const websocket::WebSocketUri& uri, ServerLogger* logger)
    : m_Uri(std::make_unique<websocket::WebSocketUri>(uri)), m_Logger(logger)
{
    if (uri.scheme != "ws" && uri.scheme != "wss")
        throw ArgumentError("Not a WebSocket address, scheme: " + uri.scheme);
}

// The handlers capture this and use the lock, the queue and the error, so the client has to go
// before those members do.
WebSocketSession::~WebSocketSession()
{
    // The client's thread ends here; none of its notifications runs afterwards.
    m_Client.reset();
}

const std::string& WebSocketSession::UriText() const
{
    return m_Uri->text;
}

void WebSocketSession::Connect()
{
    TransportLogDebug(m_Logger, std::string(kLogPrefix) + "connecting to " + m_Uri->text);
    m_Client = std::make_unique<websocket::WebSocketClient>(*m_Uri, std::vector<std::string>{});
    m_Client->SetConnectTimeoutMs(m_ConnectTimeoutMs);
    // The handlers are set before ConnectAsync so that no early notification is missed. They hold
    // a bare this, which stays valid because the session owns the client.
    m_Client->OnOpen([this] { m_Connected = true; });
    m_Client->OnMessage([this](int32_t opcode, const std::string& text, const std::vector<uint8_t>&) {
        // Only text frames carry messages in this mode; binary frames are not delivered.
        if (opcode != websocket::WebSocketOpcodeText)
            return;
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Texts.push_back(text);
    });
    m_Client->OnError([this](const std::string& message, std::exception_ptr exception) {
        // Built before the lock is taken, so the locked part is only a pointer assignment. A later
        // error replaces an earlier one.
        auto error = std::make_shared<WebSocketError>(WebSocketError{std::move(exception), message});
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Error = std::move(error);
    });
    // Without this the layer would never learn that the server closed the connection.
    m_Client->OnClose([this](int32_t, const std::string&) {
        m_ClosedByServer = true;
        m_Connected = false;
    });
    m_Client->ConnectAsync();
}

void WebSocketSession::Send(const std::string& text)
{
    // Before Connect there is no client and the text is dropped silently; the layer's WriteText
    // checks the state first and logs.
    if (m_Client)
        m_Client->SendText(text);
}

std::optional<std::string> WebSocketSession::Receive()
{
    // The lock covers the removal of one text and is released on return, so the I/O thread can
    // queue more while a listener handles this one.
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Texts.empty())
        return std::nullopt;
    std::string text = std::move(m_Texts.front());
    m_Texts.pop_front();
    return text;
}

size_t WebSocketSession::PendingTexts() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Texts.size();
}

void WebSocketSession::Close()
{
    // The client is closed before m_Lock is taken, so a notification that needs the lock can still
    // finish meanwhile. Texts already received stay in the queue; only the error is cleared.
    if (m_Client)
        m_Client->Close();
    m_Connected = false;
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Error.reset();
}

std::shared_ptr<const WebSocketError> WebSocketSession::Error() const
{
    // The caller gets shared ownership, so the error it holds outlives a Close or a newer error.
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Error;
}

// ---- Layer -----------------------------------------------------------------------------------

WebSocketLayer::WebSocketLayer(ServerTransport* client, bool secure)
    : SocketLayerBase(client ? client->Logger().get() : nullptr), m_LoggerHolder(client ? client->Logger() : nullptr), m_Secure(secure)
{
    m_Disconnecting = false;
    InitStates();
}

WebSocketLayer::~WebSocketLayer() = default;

void WebSocketLayer::LogWarn(const std::string& text) { TransportLogWarn(m_Logger, kLogPrefix + text); }
void WebSocketLayer::LogError(const std::string& text) { TransportLogError(m_Logger, kLogPrefix + text); }

std::string WebSocketLayer::BuildUri(bool secure, const std::string& host, int32_t port)
{
    namespace Text = ProtocolLiterals::WebSocketText;
    const std::string parts[] = {Text::kScheme, secure ? Text::kSecureSuffix : Text::kPlainSuffix,
                                 Text::kSchemeSeparator, host, Text::kPortSeparator, std::to_string(port), Text::kPath};
    std::string uri;
    for (const std::string& part : parts)
        uri += part;
    return uri;
}

void WebSocketLayer::Connect(const std::string& host, int32_t port)
{
    if (State() != SocketStateDisconnected)
    {
        LogWarn("Connect called while a connection exists or is being made; ignored");
        return;
    }
    const std::string text = BuildUri(m_Secure, host, port);
    // Parsing and the session's constructor can both throw. They run before m_Session and the
    // state change, so a bad address leaves the layer disconnected and ready for another Connect.
    std::optional<websocket::WebSocketUri> uri = websocket::WebSocketUri::Parse(text);
    if (!uri)
        throw ArgumentError("Invalid WebSocket address: " + text);
    auto session = std::make_shared<WebSocketSession>(*uri, m_Logger);
    session->SetConnectTimeoutMs(m_ConnectTimeoutMs);
    m_Session = session;
    m_States.ApplyTransition(SocketStateEventStartConnect);
    session->Connect();
}

void WebSocketLayer::Write(const std::vector<uint8_t>& bytes)
{
    LogError("Byte writes are not supported in WebSocket mode; " + std::to_string(bytes.size()) + " bytes refused");
    throw NotImplementedError("The WebSocket layer sends texts only");
}

void WebSocketLayer::WriteText(const std::string& text)
{
    // A text written too early is neither queued nor reported to the caller; the error line is its
    // only trace.
    if (!IsConnected() || !m_Session)
    {
        LogError("Text write while not connected; nothing sent");
        return;
    }
    m_Session->Send(text);
}

void WebSocketLayer::ProcessState()
{
    // The session may be replaced by a callback below (a listener reconnecting): keep this one.
    std::shared_ptr<WebSocketSession> session = m_Session;
    if (!session)
        return;
    switch (State())
    {
    case SocketStateConnecting: {
        // The error is looked at before the connected flag, so a connection that opened and then
        // failed between two steps is reported as a failure.
        std::shared_ptr<const WebSocketError> error = session->Error();
        if (!error)
        {
            if (!session->IsConnected())
                return;
            m_States.ApplyTransition(SocketStateEventConnectionSucceeded);
            // The list is copied because a listener may change m_OnConnect while it runs. Texts
            // that came in with the connect wait for the next step, as this one ends here.
            SocketConnectionCallback callbacks = m_OnConnect;
            callbacks();
            return;
        }
        std::string text = kConnectError + error->message;
        if (error->exception)
            text += kTraceSeparator + ExceptionText(error->exception);
        HandleError(text, error->exception);
        return;
    }
    case SocketStateConnected: {
        // An error ends the connection before the queue is read, so texts still waiting are not
        // delivered.
        std::shared_ptr<const WebSocketError> error = session->Error();
        if (error)
        {
            std::string text = kIoError + error->message;
            if (error->exception)
                text += kTraceSeparator + ExceptionText(error->exception);
            HandleError(text, error->exception);
            return;
        }
        // Drains the queue completely, including texts that arrive while the listeners run. The
        // list is copied anew for each text, so a listener added during one text gets the next.
        while (std::optional<std::string> text = session->Receive())
        {
            SocketTextCallback callbacks = m_OnTextData;
            callbacks(*text);
            if (m_Session != session || State() != SocketStateConnected)
                return; // a callback ended this connection: the rest belongs to nobody
        }
        // Texts sent before the server's close are delivered first, then the close.
        if (session->IsClosedByServer())
            HandleDisconnection(std::nullopt);
        return;
    }
    default:
        return;
    }
}

void WebSocketLayer::HandleError(const std::string& text, std::exception_ptr exception)
{
    const SocketErrorCode code = CodeOf(exception);
    m_States.ApplyTransition(SocketStateEventConnectionFailed);
    // Disconnect sets this flag while it runs, so an error handled during a requested disconnect
    // is neither logged nor passed to the error listeners.
    if (!m_Disconnecting)
    {
        LogError(text);
        SocketErrorCallback callbacks = m_OnError;
        callbacks(text, code);
    }
    // Has no effect if the transition above or an error listener already left the layer
    // disconnected; otherwise the disconnect listeners run after the error listeners.
    HandleDisconnection(std::nullopt);
}

void WebSocketLayer::HandleDisconnection(const std::optional<std::string>& reason)
{
    if (State() == SocketStateDisconnected)
        return;
    // The state changes before the listeners run, so a listener may call Connect at once without
    // being turned away as already connected.
    m_States.ApplyTransition(SocketStateEventDisconnect);
    if (!reason)
    {
        SocketConnectionCallback callbacks = m_OnDisconnect;
        callbacks();
    }
}

void WebSocketLayer::Disconnect()
{
    Disconnect(std::string());
}

void WebSocketLayer::Disconnect(const std::string& reason)
{
    // Only an established connection can be ended here; an attempt still in progress is left
    // running.
    if (State() != SocketStateConnected)
    {
        LogWarn("Disconnect called while not connected; ignored");
        return;
    }
    // Disconnect("bye") closes without calling the disconnect listeners, while Disconnect("")
    // calls them. The session is closed first, which also clears its last error.
    m_Disconnecting = true;
    if (m_Session)
        m_Session->Close();
    // An empty reason is the disconnection without a reason, which notifies the listeners.
    HandleDisconnection(reason.empty() ? std::nullopt : std::optional<std::string>(reason));
    m_Disconnecting = false;
}
