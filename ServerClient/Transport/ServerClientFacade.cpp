/*
 * Turns transport events into the game's connection events and carries requests the other way,
 * over a TCP or WebSocket transport picked at construction. A connection runs from Connect through
 * OnTransportConnect and the session-open request to HandleHandshake, which reports the result.
 * Send validates a request, lets it fill its content and passes the message on. Events either wait
 * in a queue for ProcessEvents or go straight to the listeners. The managers, own user, token and
 * settings are guarded by m_StateLock, because the transport's threads and the game's thread both
 * reach them.
 */
#include "ServerClient/Transport/ServerClientFacade.h"

#include "ServerClient/Transport/HttpTunnelClient.h"

#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/ServerBuddy.h"
#include "ServerClient/Data/RoomManager.h"
#include "ServerClient/Data/ServerLogger.h"
#include "ServerClient/Data/ServerRoom.h"
#include "ServerClient/Data/ServerUser.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Data/UserManager.h"
#include "ServerClient/Transport/ClientSettings.h"
#include "ServerClient/Transport/PacketIoHandler.h"
#include "ServerClient/Transport/ProtocolLiterals.h"
#include "ServerClient/Transport/ExtensionController.h"
#include "ServerClient/Transport/Requests.h"
#include "ServerClient/Transport/ServerErrorTexts.h"
#include "ServerClient/Transport/SystemController.h"
#include "ServerClient/Transport/ServerEvent.h"
#include "ServerClient/Transport/TransportClient.h"
#include "ServerClient/Transport/TransportLog.h"
#include "ServerClient/Transport/WebSocketIoHandler.h"
#include "ServerClient/Transport/WebSocketLayer.h"
#include "ServerClient/Transport/WebSocketTransportClient.h"

#include <cassert>

#include <stdexcept>

namespace facade_detail
{
namespace EventType = ProtocolLiterals::ClientEventType;
namespace EventKey = ProtocolLiterals::ClientEventKey;
namespace TransportType = ProtocolLiterals::TransportEventType;
namespace TransportKey = ProtocolLiterals::EventKey;
namespace Key = ProtocolLiterals::ContentKey;

// Callers write into GetParams() straight away, so an event made from a type alone must already
// have its parameter map.
std::shared_ptr<ServerEvent> NewFacadeEvent(const char* type)
{
    return std::make_shared<ServerEvent>(type);
}

// The message a transport event carries, when it carries a text.
std::optional<std::string> MessageOf(const ServerEvent& event)
{
    // A null pointer means there is no text to take. The text is copied, so the result does not
    // depend on how long the event lives.
    if (const std::string* text = event.Param<std::string>(TransportKey::kMessage))
        return *text;
    return std::nullopt;
}
// This maker and the next are handed to TransportClient by address in Initialise, and return the
// controller as its base type.
std::shared_ptr<ControllerBase> MakeSystemController(ServerTransport* transport)
{
    return std::make_shared<SystemController>(transport);
}

std::shared_ptr<ControllerBase> MakeExtensionController(ServerTransport* transport)
{
    return std::make_shared<ExtensionController>(transport);
}
} // namespace facade_detail

using namespace facade_detail;

// No option at all selects the TCP transport.
ServerClientFacade::ServerClientFacade() : ServerClientFacade(std::nullopt) {}

// Having a value selects the WebSocket transport, even when that value is false; the value itself
// is passed on to WebSocketTransportClient. Initialise runs here, so transport, dispatcher and
// managers exist as soon as the facade does.
ServerClientFacade::ServerClientFacade(std::optional<bool> webSocketOption)
    : m_WebSocketOption(webSocketOption), m_ClientDescription(ProtocolLiterals::ClientText::kClientDescription)
{
    Initialise(false);
}

// For a facade made without the WebSocket option: in the other mode m_TcpTransport stays empty and
// the assertion stops the program in builds that keep assertions.
TransportClient& ServerClientFacade::GetTransport()
{
    assert(m_TcpTransport && "the facade runs the WebSocket transport");
    return *m_TcpTransport;
}

// Takes the connection down in a fixed order: no more reconnections, queued sends flushed, link
// closed, threads ended, and then the objects released.
ServerClientFacade::~ServerClientFacade()
{
    if (!m_Transport)
        return;
    // Set before the link closes, so that this close is not followed by a reconnection.
    m_Transport->SetReconnectionSeconds(0);
    try
    {
        // A disconnect just before leaves its manual-disconnect request and the link's
        // shutdown queued for the outbound worker; closing the link first would lose the
        // request, and the server would keep the user for a reconnection.
        if (m_TcpTransport)
            m_TcpTransport->ThreadManager().FlushOutbound();
        // Asked after the flush, because a shutdown queued by Disconnect may have closed the link
        // by now.
        if (m_Transport->IsConnected())
            m_Transport->Disconnect(std::string());
    }
    catch (const std::exception&)
    {
        // Going away regardless: nothing is left to report to.
    }
    // The transport's threads and its reconnection timer call into this facade; they must be
    // gone before any member is.
    if (m_TcpTransport)
        m_TcpTransport->Shutdown();
    if (m_WebSocketTransport)
        m_WebSocketTransport->Destroy(); // ends the WebSocket client's thread
    // m_Transport shares ownership with the TCP or WebSocket pointer, so the facade gives up the
    // transport when both are reset.
    m_Transport.reset();
    m_TcpTransport.reset();
    m_WebSocketTransport.reset();
    m_IoHandler.reset();
    m_WebSocketIoHandler.reset();
}

// Runs once: after the first call the flag makes it return at once, so a later call changes
// nothing, not even the debug setting. This also keeps the transport listeners from being added
// twice.
void ServerClientFacade::Initialise(bool debug)
{
    if (m_Initialised)
        return;
    // The logger gets m_Link, whose DispatchLogEvent turns a log line into an event of this
    // facade.
    m_Logger = std::make_shared<ServerLogger>(&m_Link);
    m_Debug = debug;
    if (!m_Dispatcher)
        m_Dispatcher = std::make_unique<ServerEventDispatcher>(this, "ServerClientFacade");
    // Set on the class, not on one object, and before the transport is made and initialised below,
    // so the makers are in place by then.
    TransportClient::SetControllerMakers(&MakeSystemController, &MakeExtensionController);
    HttpTunnelClient::Install();
    if (m_WebSocketOption)
    {
        m_WebSocketTransport = std::make_shared<WebSocketTransportClient>(this, *m_WebSocketOption);
        // The handler is built from a reference to the transport, so the transport has to exist
        // first and gets its handler in a second step.
        m_WebSocketIoHandler = std::make_shared<WebSocketIoHandler>(*m_WebSocketTransport);
        m_WebSocketTransport->SetWebSocketIoHandler(m_WebSocketIoHandler);
        m_Transport = m_WebSocketTransport;
    }
    else
    {
        m_TcpTransport = std::make_shared<TransportClient>(this);
        // Yields -1 while nobody is signed in. The callback takes m_StateLock through GetMySelf,
        // so it must not run on a thread that already holds that mutex. It captures a plain this,
        // which is one more reason why the destructor shuts the transport down before the members
        // go.
        m_TcpTransport->SetOwnUserIdSource([this] {
            auto me = GetMySelf();
            return me ? me->Id() : -1;
        });
        m_IoHandler = std::make_shared<PacketIoHandler>(*m_TcpTransport);
        m_TcpTransport->SetIoHandler(m_IoHandler);
        m_Transport = m_TcpTransport;
    }
    m_Transport->Init();

    // From here on both transports are treated alike through the base pointer. The listeners also
    // capture this facade and run on the transport's threads.
    ServerEventDispatcher& transportEvents = m_Transport->Dispatcher();
    transportEvents.AddEventListener(TransportEvent::Connect, ServerEventListener::Of<&ServerClientFacade::OnTransportConnect>(this));
    transportEvents.AddEventListener(TransportEvent::ConnectionLost, ServerEventListener::Of<&ServerClientFacade::OnTransportClose>(this));
    transportEvents.AddEventListener(TransportEvent::Reconnecting,
                                     ServerEventListener::Of<&ServerClientFacade::OnTransportReconnecting>(this));
    transportEvents.AddEventListener(TransportEvent::IoError, ServerEventListener::Of<&ServerClientFacade::OnTransportIoError>(this));
    transportEvents.AddEventListener(TransportEvent::OtherError,
                                     ServerEventListener::Of<&ServerClientFacade::OnTransportOtherError>(this));
    transportEvents.AddEventListener(TransportEvent::DataError,
                                     ServerEventListener::Of<&ServerClientFacade::OnTransportDataError>(this));
    m_Initialised = true;
    // Creates the first set of managers, so GetRoomManager and its siblings have something to
    // return before any connection is made.
    Reset();
}

// Goes through the facade's DispatchEvent, so with queued events a log line reaches its listeners
// in ProcessEvents like the other events.
void ServerClientFacade::DataLink::DispatchLogEvent(int32_t level, const std::string& message)
{
    auto params = std::make_shared<ServerEventParams>();
    (*params)[ProtocolLiterals::EventKey::kMessage] = message;
    m_Owner.DispatchEvent(std::make_shared<ServerLogEvent>(level, std::move(params)));
}

// Returns the facade to its signed-out, sessionless state. The new managers are built before the
// lock is taken, then everything is replaced in one locked step. Settings and last host are kept,
// so a later Connect can fall back on the stored settings.
void ServerClientFacade::Reset()
{
    auto users = std::make_shared<GlobalUserManager>(&m_Link);
    auto rooms = std::make_shared<RoomManager>(&m_Link);
    auto buddies = std::make_shared<BuddyManager>();
    std::lock_guard<std::mutex> lock(m_StateLock);
    m_UserManager = std::move(users);
    m_RoomManager = std::move(rooms);
    m_BuddyManager = std::move(buddies);
    m_JoiningRoom = false;
    m_Realm.reset();
    m_SessionToken.reset();
    m_LastJoinedRoom.reset();
    m_MySelf.reset();
}

// ---- Connecting -----------------------------------------------------------------------------------

void ServerClientFacade::Connect(const std::optional<std::string>& host, int32_t port)
{
    // Being connected or still connecting is logged and otherwise ignored; bad arguments further
    // down throw instead.
    if (IsConnected())
    {
        TransportLogWarn(m_Logger.get(), "Already connected");
        return;
    }
    if (IsConnecting())
    {
        TransportLogWarn(m_Logger.get(), "A connection attempt is already in progress");
        return;
    }
    std::shared_ptr<ClientSettings> settings = GetSettings();
    // Without settings a default object is made and stored, so the next Connect finds it and
    // reuses it.
    if (!settings)
    {
        settings = std::make_shared<ClientSettings>();
        settings->SetUseHttpTunnel(m_UseHttpTunnel);
        settings->SetDebug(m_Debug);
        std::lock_guard<std::mutex> lock(m_StateLock);
        m_Settings = settings;
    }
    if (m_TcpTransport)
        m_TcpTransport->SetSettings(settings);
    // A null host falls back to the settings, but an empty string counts as given and is refused
    // below.
    std::optional<std::string> targetHost = host ? host : std::optional<std::string>(settings->GetHost());
    // -1 is the marker for taking the port from the settings. It is replaced before the range
    // check, which would otherwise refuse it.
    if (port == -1)
        port = settings->GetPort();
    if (!targetHost || targetHost->empty())
        throw ArgumentError("Invalid connection host name / IP address");
    // The cast folds negative ports into the upper range: -2 becomes 4294967294 and is refused by
    // the same comparison as 65536, while 65535 passes.
    if (uint32_t(port) >= 65536)
        throw ArgumentError("Invalid connection port");
    {
        // Kept for HandleConnectionFailure, which connects the tunnel to the same host. Written
        // after the checks, so refused arguments leave the earlier host in place.
        std::lock_guard<std::mutex> lock(m_StateLock);
        m_LastHost = targetHost;
    }
    // Raised before the transport starts, because the error listeners test this flag and may run
    // on another thread before Connect returns.
    m_Connecting = true;
    // A failed attempt destroys the socket layer; make it anew so that this attempt can run.
    m_Transport->Init();
    m_Transport->Connect(*targetHost, port);
}

// CheckSettings throws before anything is stored or connected; when it returns, the settings are
// in place for the call below.
void ServerClientFacade::Connect(const std::shared_ptr<ClientSettings>& settings)
{
    CheckSettings(settings);
    Connect(settings->GetHost(), settings->GetPort());
}

// All three checks come before the first assignment, so refused settings leave the current ones
// untouched. Stricter than the other Connect, it also demands a realm that is not empty.
void ServerClientFacade::CheckSettings(const std::shared_ptr<ClientSettings>& settings)
{
    if (!settings || settings->GetHost().empty())
        throw ArgumentError("Invalid host in the client settings");
    // There is no fallback marker here: -1 becomes 4294967295 and is refused.
    if (uint32_t(settings->GetPort()) > 65535)
        throw ArgumentError("Invalid port in the client settings");
    if (!settings->GetRealm() || settings->GetRealm()->empty())
        throw ArgumentError("Invalid realm name in the client settings");
    {
        std::lock_guard<std::mutex> lock(m_StateLock);
        // Stores the caller's own object, not a copy, so changes made to it later are seen here as
        // well.
        m_Settings = settings;
    }
    if (m_TcpTransport)
        m_TcpTransport->SetSettings(settings);
    m_Debug = settings->GetDebug();
    m_UseHttpTunnel = settings->GetUseHttpTunnel();
}

// The token goes along on a reconnection, to name the session to resume. A first connection sends
// none.
void ServerClientFacade::SendSessionOpen(bool reconnection)
{
    SessionOpenRequest request(GetVersionText(), reconnection ? GetSessionToken() : std::nullopt, m_ClientDescription);
    Send(request);
}

// Ends a failed attempt in one of two ways: by trying once more through the tunnel, with
// m_Connecting still set, or by reporting the failure to the game. The first is open to an attempt
// in socket mode, so a failure in tunnel mode does not start another tunnel attempt.
void ServerClientFacade::HandleConnectionFailure(const std::shared_ptr<ServerEvent>& trigger, bool mayTunnel)
{
    // Without a tunnel (none is installed in this build) the attempt fails as it would in
    // tunnel mode.
    if (mayTunnel && m_TcpTransport && m_Transport->GetConnectionMode() == ConnectionMode::Socket && m_UseHttpTunnel &&
        m_TcpTransport->TunnelClient())
    {
        m_Transport->SetUseHttpTunnel(true);
        std::optional<std::string> host;
        int32_t tunnelPort = ProtocolLiterals::ClientDefaults::kTunnelPort;
        {
            // Host and port are copied and the lock is released before the dispatch, since a
            // listener may call getters that take the same mutex.
            std::lock_guard<std::mutex> lock(m_StateLock);
            host = m_LastHost;
            if (m_Settings)
                tunnelPort = m_Settings->GetTunnelPort();
        }
        // Announced before the attempt starts: the tunnel connects on this thread, but the
        // session it opens is answered on the workers, so its outcome may be reported before
        // this call returns.
        DispatchEvent(NewFacadeEvent(EventType::kTunnelAttempt));
        m_Transport->Connect(host.value_or(std::string()), tunnelPort);
        return;
    }
    // Switches back to the plain socket for the next attempt. In the WebSocket modes there is no
    // tunnel to switch off.
    const std::string mode = m_Transport->GetConnectionMode();
    if (mode != ConnectionMode::WebSocket && mode != ConnectionMode::WebSocketSecure)
        m_Transport->SetUseHttpTunnel(false);
    auto failed = NewFacadeEvent(EventType::kConnection);
    (*failed->GetParams())[EventKey::kSuccess] = false;
    if (trigger)
        if (auto message = MessageOf(*trigger))
            (*failed->GetParams())[EventKey::kErrorMessage] = *message;
    // The attempt is over before the game hears of it, so a listener may connect again at once.
    m_Connecting = false;
    // Torn down before the dispatch: a listener called directly may connect again at once, and
    // destroying afterwards would take down its new attempt.
    m_Transport->Destroy();
    DispatchEvent(failed);
}

// ---- Transport listeners (transport threads) ------------------------------------------------------

void ServerClientFacade::OnTransportConnect(ServerEvent& event)
{
    const auto& params = *event.GetParams();
    auto success = params.find(TransportKey::kSuccess);
    const bool ok = success != params.end() && std::any_cast<bool>(success->second); // another kind: invalid cast
    if (ok)
    {
        // A missing reconnection flag counts as a first connection.
        const bool* reconnection = event.Param<bool>(TransportKey::kReconnection);
        // An open link is not yet a connection for the game: the success event waits for the
        // session-open reply in HandleHandshake.
        SendSessionOpen(reconnection && *reconnection);
        return;
    }
    TransportLogWarn(m_Logger.get(), "Connection attempt failed");
    // The handler takes shared ownership while the listener has just a reference, so the event is
    // copied.
    HandleConnectionFailure(std::make_shared<ServerEvent>(event));
}

void ServerClientFacade::OnTransportClose(ServerEvent& event)
{
    // Cleared before the event goes out, so a listener already finds no own user, no token and
    // empty managers.
    Reset();
    auto lost = NewFacadeEvent(EventType::kConnectionLost);
    const auto& params = *event.GetParams();
    // The reason is passed on as stored, without a cast, so a value of any kind gets through.
    auto reason = params.find(TransportKey::kReason);
    if (reason != params.end())
        (*lost->GetParams())[EventKey::kReason] = reason->second;
    DispatchEvent(lost);
}

// Does not call Reset: the session token must survive until SendSessionOpen uses it to resume the
// session, and rooms and users stay as they are.
void ServerClientFacade::OnTransportReconnecting(ServerEvent&)
{
    DispatchEvent(NewFacadeEvent(EventType::kReconnecting));
}

void ServerClientFacade::OnTransportIoError(ServerEvent& event)
{
    // The error is reported for every I/O error. When it also ends an attempt, the failed
    // connection event follows after it.
    auto error = NewFacadeEvent(EventType::kTransportIoError);
    if (auto message = MessageOf(event))
        (*error->GetParams())[EventKey::kErrorMessage] = *message;
    DispatchEvent(error);
    // An I/O error while the attempt is still open (a refused or unreachable socket) ends the
    // attempt: without this the connecting flag would stay set and every later connect would
    // only log that an attempt is in progress. A reconnection retries on its own. An I/O
    // error is no reason to try the tunnel.
    if (m_Connecting && !m_Transport->IsReconnecting())
        HandleConnectionFailure(std::make_shared<ServerEvent>(event), false);
}

void ServerClientFacade::OnTransportOtherError(ServerEvent& event)
{
    // Outside an attempt this error is ignored here. During one it ends the attempt, with the
    // tunnel choice left at its default, unlike for an I/O error.
    if (m_Connecting)
        HandleConnectionFailure(std::make_shared<ServerEvent>(event));
}

void ServerClientFacade::OnTransportDataError(ServerEvent& event)
{
    if (m_Connecting)
        HandleConnectionFailure(std::make_shared<ServerEvent>(event));
}

// ---- Session -------------------------------------------------------------------------------------

void ServerClientFacade::HandleHandshake(const std::shared_ptr<ServerEvent>& event)
{
    // A missing parameter and a null object are treated alike, and both throw below.
    const TypedObjectPtr* held = event->Param<TypedObjectPtr>(ProtocolLiterals::EventKey::kMessage);
    TypedObjectPtr reply = held ? *held : nullptr;
    if (!reply)
        throw ServerClientError("Session-open reply without content");
    // A reply without an error code means the session was opened; otherwise the code and its
    // parameters are turned into a text further down.
    if (reply->IsNull(Key::kErrorCodeKey))
    {
        {
            // The inner block frees the mutex before GetSessionToken and the dispatch below, which
            // may lock it again; std::mutex is not recursive, so holding it on would deadlock.
            std::lock_guard<std::mutex> lock(m_StateLock);
            m_SessionToken = reply->GetText(Key::kSessionTokenKey);
        }
        const int32_t threshold = reply->GetInt(Key::kSessionCompressionKey);
        m_Transport->SetCompressionThreshold(threshold); // refuses 100 or less
        // Both limits from the reply are set before any event goes out, so a request sent from a
        // listener already meets them.
        m_Transport->SetMaxMessageSize(reply->GetInt(Key::kSessionMaxMessageKey));
        // The log line shows the mask when there is a token and the null marker when there is
        // none, not the token itself.
        if (m_Debug)
            TransportLogDebug(m_Logger.get(), "Session opened, token: " + std::string(GetSessionToken() ? ProtocolLiterals::ClientText::kMaskedValue : ProtocolLiterals::kNullMarker) +
                                                  ", compression threshold: " + std::to_string(threshold));
        // A resumed session gets its own event and keeps the user, rooms and managers; a new one
        // is reported as a successful connection.
        if (m_Transport->IsReconnecting())
        {
            m_Transport->SetReconnecting(false);
            DispatchEvent(NewFacadeEvent(EventType::kConnectionResumed));
        }
        else
        {
            // Cleared before the event, so a listener no longer finds an attempt in progress.
            m_Connecting = false;
            auto connected = NewFacadeEvent(EventType::kConnection);
            (*connected->GetParams())[EventKey::kSuccess] = true;
            DispatchEvent(connected);
        }
        return;
    }
    const int16_t code = reply->GetShort(Key::kErrorCodeKey);
    const auto parameters = reply->GetTextArray(Key::kErrorParamsKey);
    const std::string text = ServerErrorTexts::Format(code, m_Logger.get(), parameters ? &*parameters : nullptr);
    auto failed = NewFacadeEvent(EventType::kConnection);
    auto& params = *failed->GetParams();
    params[EventKey::kSuccess] = false;
    params[EventKey::kErrorMessage] = text;
    // Stored as int16_t, so a listener must read it as exactly that type: std::any does not
    // convert between integer kinds.
    params[EventKey::kErrorCode] = code;
    DispatchEvent(failed);
}

// An event without a realm stores std::nullopt and so clears the realm of an earlier sign-in.
void ServerClientFacade::HandleSignIn(const std::shared_ptr<ServerEvent>& event)
{
    std::optional<std::string> realm;
    if (const std::string* text = event->Param<std::string>(EventKey::kSignInRealm))
        realm = *text;
    std::lock_guard<std::mutex> lock(m_StateLock);
    m_Realm = realm;
}

// A smaller reset for a link that stays open: the session token and the buddy manager are kept,
// while users, rooms, the realm and the own user are dropped. As in Reset, the managers are built
// before the lock is taken.
void ServerClientFacade::HandleSignOut()
{
    auto users = std::make_shared<GlobalUserManager>(&m_Link);
    auto rooms = std::make_shared<RoomManager>(&m_Link);
    std::lock_guard<std::mutex> lock(m_StateLock);
    m_UserManager = std::move(users);
    m_RoomManager = std::move(rooms);
    m_JoiningRoom = false;
    m_LastJoinedRoom.reset();
    m_Realm.reset();
    m_MySelf.reset();
}

void ServerClientFacade::Disconnect()
{
    if (!IsConnected())
    {
        TransportLogInfo(m_Logger.get(), "You are not connected");
        return;
    }
    const std::string reason = ProtocolLiterals::DisconnectionReasonText::kManual;
    // The queued way is needed just for TCP with reconnection switched on. Otherwise the server is
    // not holding the session for a return, and the link is closed directly.
    if (m_TcpTransport && m_Transport->GetReconnectionSeconds() > 0)
    {
        // The server must see the manual-disconnect request before the link closes, or it
        // keeps the session for a reconnection. Rather than wait on the game's thread for the
        // write, the socket's shutdown is queued behind the request on the outbound worker,
        // which writes packets in order. The worker ends before the transport is destroyed,
        // so the plain pointer stays valid for the call.
        ManualDisconnectRequest request;
        // Must come before EnqueueSend below, since the order in the queue is what puts the
        // request on the wire ahead of the shutdown.
        Send(request);
        m_Transport->SetReconnectionSeconds(0);
        TransportClient* transport = m_TcpTransport.get();
        m_TcpTransport->ThreadManager().EnqueueSend(
            WriteBinaryDataCallback([transport, reason](const PacketFlags&, const std::shared_ptr<WireBuffer>&, bool) {
                // The link may have gone down by itself before the worker gets here.
                if (transport->IsConnected())
                    transport->Disconnect(reason);
            }),
            PacketFlags(), nullptr, false);
        // The game is told at once, without waiting for the worker, so the event can come before
        // the socket is really closed.
        Reset();
        auto lost = NewFacadeEvent(EventType::kConnectionLost);
        (*lost->GetParams())[EventKey::kReason] = reason;
        DispatchEvent(lost);
        return;
    }
    HandleClientDisconnection(reason);
}

// Without a reason the link is closed silently and no event follows. An empty reason still counts
// as one and is reported.
void ServerClientFacade::HandleClientDisconnection(const std::optional<std::string>& reason)
{
    m_Transport->SetReconnectionSeconds(0);
    m_Transport->Disconnect(reason.value_or(std::string()));
    Reset();
    if (reason)
    {
        auto lost = NewFacadeEvent(EventType::kConnectionLost);
        (*lost->GetParams())[EventKey::kReason] = *reason;
        DispatchEvent(lost);
    }
}

// The seconds go to 0 first, so that no new reconnection starts once the running one is cancelled.
void ServerClientFacade::CancelReconnection()
{
    SetReconnectionSeconds(0);
    m_Transport->CancelReconnection();
}

void ServerClientFacade::SetReconnectionSeconds(int32_t seconds)
{
    m_Transport->SetReconnectionSeconds(seconds);
}

int32_t ServerClientFacade::GetReconnectionSeconds() const
{
    return m_Transport->GetReconnectionSeconds();
}

// Unlike Disconnect, it neither resets the state nor dispatches an event itself.
void ServerClientFacade::AbortConnection()
{
    m_Transport->AbortConnection();
}

// ---- Sending ---------------------------------------------------------------------------------------

void ServerClientFacade::Send(ServerRequest& request)
{
    if (!IsConnected())
    {
        TransportLogWarn(m_Logger.get(), "You are not connected. Request cannot be sent: " + request.ToText());
        return;
    }
    // The cast also recognises kinds derived from RoomJoinRequest. Joins need care because one may
    // be pending at a time.
    const bool isJoin = dynamic_cast<RoomJoinRequest*>(&request) != nullptr;
    if (isJoin)
    {
        // exchange reads and sets the flag in one step, so of two threads sending a join at once
        // just one gets past. After a successful send the flag stays set; Reset and HandleSignOut
        // are among the places that clear it.
        if (m_JoiningRoom.exchange(true))
            return; // a join is pending: this one is dropped
    }
    try
    {
        request.Validate(*this);
    }
    catch (const RequestValidationError& error)
    {
        // A join that never left must not block the next one: nothing will answer it.
        if (isJoin)
            m_JoiningRoom = false;
        // Validation faults do not reach the caller as an exception: they are joined into one
        // warning, a line for each fault, and the request is dropped.
        std::string line = error.what();
        for (const std::string& text : error.Errors())
            line += "\n\t - " + text + "\n";
        TransportLogWarn(m_Logger.get(), line);
        return;
    }
    try
    {
        // Execute fills the content that GetMessage then wraps, so it has to run first, and it may
        // rely on what Validate has checked.
        request.Execute(*this);
        m_Transport->Send(request.GetMessage());
    }
    catch (const ServerCodecError& error)
    {
        // An encoding error is logged and swallowed. Anything else goes on to the caller through
        // the handler below, and both ways free the join flag first.
        if (isJoin)
            m_JoiningRoom = false;
        TransportLogWarn(m_Logger.get(), error.what());
    }
    catch (...)
    {
        if (isJoin)
            m_JoiningRoom = false;
        throw;
    }
}

// ---- Events ----------------------------------------------------------------------------------------

void ServerClientFacade::DispatchEvent(const std::shared_ptr<ServerEvent>& event)
{
    // With queueing off, the listeners run at once on the calling thread, which may belong to the
    // transport. Callers must not hold m_StateLock here, because listeners may use the getters
    // that lock it.
    if (m_EventsToMainThread)
        EnqueueEvent(event);
    else
        m_Dispatcher->DispatchEvent(*event);
}

// Callable from several threads; events keep the order in which they get the lock.
void ServerClientFacade::EnqueueEvent(const std::shared_ptr<ServerEvent>& event)
{
    Mutex::AutoLock lock(m_QueueLock);
    m_EventQueue.push_back(event);
}

void ServerClientFacade::ProcessEvents()
{
    if (!m_EventsToMainThread)
        return;
    // In WebSocket mode nothing is received but here: the layer takes its step on this thread.
    // The reference keeps the layer alive while a callback of its step destroys it.
    if (m_WebSocketOption && m_WebSocketTransport)
        if (std::shared_ptr<WebSocketLayer> layer = m_WebSocketTransport->Layer())
            layer->ProcessState();
    // Most frames have no events: the batch (whose deque allocates as it is made) is made only
    // for some. Only this thread takes events out, so the queue stays non-empty in between.
    {
        Mutex::AutoLock lock(m_QueueLock);
        if (m_EventQueue.empty())
            return;
    }
    std::deque<std::shared_ptr<ServerEvent>> batch;
    {
        Mutex::AutoLock lock(m_QueueLock);
        // The swap empties the queue in one short locked step. Listeners then run without the lock
        // and may cause new events; those land in the emptied queue and wait for the next call.
        batch.swap(m_EventQueue);
    }
    for (const auto& event : batch)
        m_Dispatcher->DispatchEvent(*event);
}

void ServerClientFacade::AddEventListener(const std::string& type, const ServerEventListener& listener)
{
    m_Dispatcher->AddEventListener(type, listener);
}

void ServerClientFacade::RemoveEventListener(const std::string& type, const ServerEventListener& listener)
{
    m_Dispatcher->RemoveEventListener(type, listener);
}

// Concerns the game's listeners on m_Dispatcher. The facade's own listeners sit on the transport's
// dispatcher and stay attached.
void ServerClientFacade::RemoveAllEventListeners()
{
    m_Dispatcher->RemoveAllEventListeners();
}

// ---- State -----------------------------------------------------------------------------------------

bool ServerClientFacade::IsConnected() const
{
    // The null check covers the time before Initialise has made a transport and after the
    // destructor has released it.
    return m_Transport && m_Transport->IsConnected();
}

// Joins the major, minor and build numbers with the separator; the result goes to the server in
// the session-open request.
std::string ServerClientFacade::GetVersionText() const
{
    const std::string sep = ProtocolLiterals::ClientText::kVersionSeparator;
    return std::to_string(kMajorVersion) + sep + std::to_string(kMinorVersion) + sep + std::to_string(kBuildVersion);
}

// Returns a copy. It is empty before the handshake and after Reset, but survives a sign-out.
std::optional<std::string> ServerClientFacade::GetSessionToken() const
{
    std::lock_guard<std::mutex> lock(m_StateLock);
    return m_SessionToken;
}

// The shared pointer keeps the room alive for the caller even if Reset or a sign-out drops it
// meanwhile.
std::shared_ptr<ServerRoom> ServerClientFacade::GetLastJoinedRoom() const
{
    std::lock_guard<std::mutex> lock(m_StateLock);
    return m_LastJoinedRoom;
}

void ServerClientFacade::SetLastJoinedRoom(std::shared_ptr<ServerRoom> room)
{
    std::lock_guard<std::mutex> lock(m_StateLock);
    m_LastJoinedRoom = std::move(room);
}

// Null until SetMySelf has been called, and again after Reset or a sign-out, so callers have to
// check it.
std::shared_ptr<ServerUser> ServerClientFacade::GetMySelf() const
{
    std::lock_guard<std::mutex> lock(m_StateLock);
    return m_MySelf;
}

void ServerClientFacade::SetMySelf(std::shared_ptr<ServerUser> user)
{
    std::lock_guard<std::mutex> lock(m_StateLock);
    m_MySelf = std::move(user);
}

// The lock covers fetching the manager, not the lookup. The returned pointer keeps that manager
// alive if another thread replaces it in the meantime.
std::shared_ptr<ServerRoom> ServerClientFacade::GetRoomById(int32_t id) const
{
    return GetRoomManager()->GetRoomById(id);
}

std::vector<std::shared_ptr<ServerRoom>> ServerClientFacade::GetJoinedRooms() const
{
    return GetRoomManager()->GetJoinedRooms();
}

// Ask anew instead of keeping the result: Reset and HandleSignOut put a new manager in place, and
// an old pointer would go on showing the former users. The same holds for the room manager.
std::shared_ptr<GlobalUserManager> ServerClientFacade::GetUserManager() const
{
    std::lock_guard<std::mutex> lock(m_StateLock);
    return m_UserManager;
}

std::shared_ptr<RoomManager> ServerClientFacade::GetRoomManager() const
{
    std::lock_guard<std::mutex> lock(m_StateLock);
    return m_RoomManager;
}

// Replaced by Reset but not by a sign-out, unlike the other two managers.
std::shared_ptr<BuddyManager> ServerClientFacade::GetBuddyManager() const
{
    std::lock_guard<std::mutex> lock(m_StateLock);
    return m_BuddyManager;
}

// Null until the first Connect stores settings. The result is the shared object itself, so a
// change made through it affects later connection attempts.
std::shared_ptr<ClientSettings> ServerClientFacade::GetSettings() const
{
    std::lock_guard<std::mutex> lock(m_StateLock);
    return m_Settings;
}
