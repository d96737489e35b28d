/*
 * Runs the client's connection over either a TCP socket layer or an HTTP tunnel, and turns what
 * both report into transport events. Init builds the layer and hooks the callbacks, Connect picks
 * the route by the tunnel flag, and received bytes go to the packet I/O handler, which must be set
 * beforehand. A dropped socket either opens a timed reconnection window or ends in a
 * connection-lost event. Callbacks can come from other threads, so m_SocketLock guards the layer
 * pointer, m_KeyLock the settings and session key, and the recursive m_ReconnectionLock the window
 * and its timer.
 */
#include "ServerClient/Transport/TransportClient.h"

#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/ServerLogger.h"
#include "ServerClient/Data/WireBuffer.h"
#include "ServerClient/Transport/ClientSettings.h"
#include "ServerClient/Transport/OneShotTimer.h"
#include "ServerClient/Transport/PacketIoHandler.h"
#include "ServerClient/Transport/ProtocolLiterals.h"
#include "ServerClient/Transport/ServerClientFacade.h"
#include "ServerClient/Transport/ServerErrorTexts.h"
#include "ServerClient/Transport/ServerMessage.h"
#include "ServerClient/Transport/SocketErrorCodes.h"
#include "ServerClient/Transport/TcpSocketLayer.h"
#include "ServerClient/Transport/TransportLog.h"

#include <cstdio>
#include <stdexcept>

// Shared by the whole process and read during Init, so they have to be installed before a client
// is initialised. Without a tunnel factory, connecting in tunnel mode throws.
std::atomic<TransportClient::TunnelFactory> TransportClient::s_TunnelFactory{nullptr};
std::atomic<TransportClient::ControllerMaker> TransportClient::s_SystemControllerMaker{nullptr};
std::atomic<TransportClient::ControllerMaker> TransportClient::s_ExtensionControllerMaker{nullptr};

namespace transportclient_detail
{
// Exclusive bound: 100 is refused and 101 is the smallest accepted threshold.
constexpr int32_t kMinCompressionThreshold = 100;
// The default applies when the client has no settings. The fallback replaces a configured interval
// outside the minimum and maximum.
constexpr int32_t kDefaultPollInterval = 750;
constexpr int32_t kMinPollInterval = 50;
constexpr int32_t kMaxPollInterval = 5000;
constexpr int32_t kFallbackPollInterval = 300;

// Reads the layer's chain, adds to the copy and writes the whole chain back; the layer sees no
// change until set runs. The owner pointer is the key by which RemoveCallback finds the entry
// again. Chain has to be named at the call, while the getter and setter types are deduced.
template <class Chain, class Getter, class Setter>
void AppendCallback(Getter get, Setter set, typename Chain::Function function, const void* owner)
{
    Chain chain = get();
    chain.Append(std::move(function), owner);
    set(chain);
}

// Counterpart of AppendCallback: takes out what was added under this owner and keeps the callbacks
// of others.
template <class Chain, class Getter, class Setter>
void RemoveCallback(Getter get, Setter set, const void* owner)
{
    Chain chain = get();
    chain.Remove(owner);
    set(chain);
}
} // namespace transportclient_detail

void TransportClient::SetTunnelFactory(TunnelFactory factory) { s_TunnelFactory.store(factory); }

void TransportClient::SetControllerMakers(ControllerMaker system, ControllerMaker extension)
{
    s_SystemControllerMaker.store(system);
    s_ExtensionControllerMaker.store(extension);
}

// Needs both makers: if one is missing, neither controller is added. Init calls this once per
// client, so makers installed after the first Init have no effect on it.
void TransportClient::InitControllers()
{
    ControllerMaker system = s_SystemControllerMaker.load();
    ControllerMaker extension = s_ExtensionControllerMaker.load();
    if (!system || !extension)
    {
        TransportLogError(m_Logger.get(), "No controllers installed: received messages cannot be routed");
        return;
    }
    AddController(ProtocolLiterals::Packet::kSystemControllerId, system(this));
    AddController(ProtocolLiterals::Packet::kExtensionControllerId, extension(this));
}

// Only replaces the pointer. The timeout and size limit in use change when the next Connect calls
// ApplySettings.
void TransportClient::SetSettings(std::shared_ptr<ClientSettings> settings)
{
    std::lock_guard<std::mutex> lock(m_KeyLock);
    m_Settings = std::move(settings);
}

// Returns a shared copy, so the caller's settings stay alive even if another thread replaces them
// meanwhile.
std::shared_ptr<ClientSettings> TransportClient::GetSettings() const
{
    std::lock_guard<std::mutex> lock(m_KeyLock);
    return m_Settings;
}

// The id comes from an installed callable; -1 stands for none installed.
int32_t TransportClient::OwnUserId() const { return m_OwnUserId ? m_OwnUserId() : -1; }

TransportClient::TransportClient(ServerClientFacade* facade)
    : m_Facade(facade), m_ConnectTimeoutMs(ProtocolLiterals::ClientDefaults::kConnectTimeoutMs),
      m_MaxIncomingPacketSize(ProtocolLiterals::ClientDefaults::kMaxIncomingPacketSize),
      m_Clock([] { return Clock::now(); })
{
    // m_Logger is never left null here: without a facade, or with one that has no logger, a logger
    // with no link behind it is made. The logging calls in this file depend on that.
    m_Logger = facade ? facade->GetLogger() : nullptr;
    if (!m_Logger)
        m_Logger = std::make_shared<ServerLogger>(nullptr);
    // The reporter captures this, so worker threads must have ended before the client is
    // destroyed; the destructor's Shutdown sees to it.
    m_ThreadManager.SetFailureReporter([this](const std::string& text) { TransportLogError(m_Logger.get(), text); });
}

// Shutdown ends the timer and the workers first, while the members their callbacks use still
// exist. Then the current layer and those retired by Destroy are moved out under the lock and
// released after it.
TransportClient::~TransportClient()
{
    Shutdown();
    std::shared_ptr<TcpSocketLayer> socket;
    std::vector<std::shared_ptr<TcpSocketLayer>> retired;
    {
        std::lock_guard<std::mutex> lock(m_SocketLock);
        socket = std::move(m_Socket);
        retired.swap(m_RetiredSockets);
    }
    // Outside the lock: a layer's destructor waits for its connect thread, which may ask
    // this client for its socket.
    socket.reset();
    retired.clear();
}

// ---- Plain operations ------------------------------------------------------------------------

std::string TransportClient::GetConnectionMode() const
{
    // The mode is an atomic pointer to a constant string; null, before the first Connect, gives an
    // empty string.
    const char* mode = m_ConnectionMode.load();
    return mode ? mode : std::string();
}

// A client without a facade counts as being in debug mode.
bool TransportClient::IsDebug() const { return m_Facade ? m_Facade->IsDebug() : true; }

bool TransportClient::GetUseHttpTunnel() const { return m_TunnelMode.load(std::memory_order_seq_cst); }

// Answers for the active route only: in tunnel mode an open socket does not count, and otherwise
// the tunnel flag is ignored.
bool TransportClient::IsConnected() const
{
    if (GetUseHttpTunnel())
        return m_TunnelConnected.load();
    std::shared_ptr<SocketLayer> socket = SocketShared();
    return socket && socket->IsConnected();
}

// The handler can be set once; a second call throws, even with the same handler. It is read
// without a lock, so set it before connecting.
void TransportClient::SetIoHandler(const std::shared_ptr<PacketIoHandler>& handler)
{
    if (m_IoHandler)
        throw ServerClientError(ProtocolLiterals::TransportErrorText::kIoHandlerAlreadySet);
    m_IoHandler = handler;
}

void TransportClient::SetCompressionThreshold(int32_t bytes)
{
    if (bytes <= transportclient_detail::kMinCompressionThreshold)
        throw ArgumentError("Compression threshold must be greater than 100 bytes, got " + std::to_string(bytes));
    m_CompressionThreshold.store(bytes);
}

// The raw pointer keeps nothing alive by itself. It stays usable after Destroy because the layer
// is then held in m_RetiredSockets until the client is destroyed.
SocketLayer* TransportClient::Socket() const { return SocketShared().get(); }

std::shared_ptr<SocketLayer> TransportClient::SocketShared() const
{
    std::lock_guard<std::mutex> lock(m_SocketLock);
    return m_Socket;
}

// Negative values read as 0, and 0 means that a drop is final.
int32_t TransportClient::GetReconnectionSeconds() const { return std::max(0, m_ReconnectionSeconds.load()); }

ServerEventDispatcher& TransportClient::Dispatcher()
{
    // Made on first use. Init calls this early, so that events raised later have a dispatcher to
    // go to.
    if (!m_Dispatcher)
        m_Dispatcher = std::make_unique<ServerEventDispatcher>(this, "TransportClient");
    return *m_Dispatcher;
}

// Switching during a live tunnel would make IsConnected, Connect and Disconnect look at the wrong
// route, hence the throw.
void TransportClient::SetUseHttpTunnel(bool value)
{
    if (m_TunnelConnected.load())
        throw ServerClientError("The HTTP tunnel mode cannot change while the tunnel is connected");
    m_TunnelMode.store(value, std::memory_order_seq_cst);
}

std::shared_ptr<SessionKey> TransportClient::GetSessionKey() const
{
    std::lock_guard<std::mutex> lock(m_KeyLock);
    return m_SessionKey;
}

void TransportClient::SetSessionKey(std::shared_ptr<SessionKey> key)
{
    std::lock_guard<std::mutex> lock(m_KeyLock);
    m_SessionKey = std::move(key);
}

void TransportClient::DispatchEvent(ServerEvent& event)
{
    // Without a dispatcher nobody can have registered a listener, so the event is dropped.
    if (m_Dispatcher)
        m_Dispatcher->DispatchEvent(event);
}

void TransportClient::RaiseEvent(const char* type, std::shared_ptr<ServerEventParams> params)
{
    // The event lives on this stack frame. A listener that needs its data after returning has to
    // copy it.
    TransportEvent event(type, std::move(params));
    DispatchEvent(event);
}

// ---- Life cycle ------------------------------------------------------------------------------

void TransportClient::Init()
{
    using namespace transportclient_detail;
    Dispatcher();
    // Controllers outlive Destroy, so a later Init makes a new socket layer but does not add them
    // again.
    if (!m_ControllersReady)
    {
        InitControllers();
        m_ControllersReady = true;
    }
    {
        // A second Init while a layer exists stops here, so callbacks are not hooked twice and the
        // tunnel is not rebuilt.
        std::lock_guard<std::mutex> lock(m_SocketLock);
        if (m_Socket)
            return;
    }
    // The layer is fully hooked up before it is stored in m_Socket, so another thread cannot get
    // hold of one that would lose its events. The raw pointer in the lambdas is used only during
    // these calls, while the local shared pointer holds the layer.
    auto socket = std::make_shared<TcpSocketLayer>(m_Logger.get(), m_ThreadManager);
    TcpSocketLayer* layer = socket.get();
    AppendCallback<SocketConnectionCallback>([layer] { return layer->GetOnConnect(); },
                                             [layer](const SocketConnectionCallback& c) { layer->SetOnConnect(c); },
                                             [this] { OnSocketConnect(); }, this);
    AppendCallback<SocketConnectionCallback>([layer] { return layer->GetOnDisconnect(); },
                                             [layer](const SocketConnectionCallback& c) { layer->SetOnDisconnect(c); },
                                             [this] { OnSocketClose(); }, this);
    AppendCallback<SocketDataCallback>([layer] { return layer->GetOnData(); },
                                       [layer](const SocketDataCallback& c) { layer->SetOnData(c); },
                                       [this](const std::vector<uint8_t>& bytes) { OnSocketData(bytes); }, this);
    AppendCallback<SocketErrorCallback>([layer] { return layer->GetOnError(); },
                                        [layer](const SocketErrorCallback& c) { layer->SetOnError(c); },
                                        [this](const std::string& text, SocketErrorCode code) { OnSocketError(text, code); }, this);
    {
        std::lock_guard<std::mutex> lock(m_SocketLock);
        m_Socket = socket;
    }
    // The tunnel is made outside the lock: its construction may ask this client anything.
    if (TunnelFactory factory = s_TunnelFactory.load())
    {
        m_TunnelClient = factory(*this);
        if (m_TunnelClient)
        {
            // IoError and OtherError share one handler, because either means that the tunnel is
            // down.
            ServerEventDispatcher& tunnel = m_TunnelClient->Dispatcher();
            tunnel.AddEventListener(TunnelEvent::Connect, ServerEventListener::Of<&TransportClient::OnTunnelConnect>(this));
            tunnel.AddEventListener(TunnelEvent::Data, ServerEventListener::Of<&TransportClient::OnTunnelData>(this));
            tunnel.AddEventListener(TunnelEvent::Disconnect, ServerEventListener::Of<&TransportClient::OnTunnelClose>(this));
            tunnel.AddEventListener(TunnelEvent::IoError, ServerEventListener::Of<&TransportClient::OnTunnelError>(this));
            tunnel.AddEventListener(TunnelEvent::OtherError, ServerEventListener::Of<&TransportClient::OnTunnelError>(this));
        }
    }
}

void TransportClient::AddController(int32_t id, const std::shared_ptr<ControllerBase>& controller)
{
    m_Controllers.Add(id, controller);
}

std::shared_ptr<ControllerBase> TransportClient::GetController(int32_t id) const
{
    return m_Controllers.Find(id);
}

// Detaches the client from its layer so that Init can make a new one. The steps are ordered:
// unpublish the layer, remove the callbacks, then disconnect.
void TransportClient::Destroy()
{
    using namespace transportclient_detail;
    std::shared_ptr<TcpSocketLayer> socket;
    {
        std::lock_guard<std::mutex> lock(m_SocketLock);
        // Moving leaves m_Socket null, which is what lets Init run again. The layer goes to the
        // retired list so that its destructor, which waits for the connect thread, does not run
        // here.
        socket = std::move(m_Socket);
        if (socket)
            m_RetiredSockets.push_back(socket);
    }
    if (socket)
    {
        // With the callbacks gone, the disconnect below cannot reach OnSocketClose and start a
        // reconnection or raise an event.
        TcpSocketLayer* layer = socket.get();
        RemoveCallback<SocketConnectionCallback>([layer] { return layer->GetOnConnect(); },
                                                 [layer](const SocketConnectionCallback& c) { layer->SetOnConnect(c); }, this);
        RemoveCallback<SocketConnectionCallback>([layer] { return layer->GetOnDisconnect(); },
                                                 [layer](const SocketConnectionCallback& c) { layer->SetOnDisconnect(c); }, this);
        RemoveCallback<SocketDataCallback>([layer] { return layer->GetOnData(); },
                                           [layer](const SocketDataCallback& c) { layer->SetOnData(c); }, this);
        RemoveCallback<SocketErrorCallback>([layer] { return layer->GetOnError(); },
                                            [layer](const SocketErrorCallback& c) { layer->SetOnError(c); }, this);
        if (socket->IsConnected())
            socket->Disconnect();
    }
    m_ThreadManager.Stop();
}

// Ends what could still call into this client: first the reconnection window, then the socket, the
// workers and last the timer. The destructor runs it again, so it has to tolerate a socket or
// timer that is already gone.
void TransportClient::Shutdown()
{
    // No attempt may start from here on: the window is closed first, so a drop reported now,
    // or an attempt that is due, finds nothing to do.
    m_ReconnectionSeconds.store(0);
    {
        std::lock_guard<std::recursive_mutex> lock(m_ReconnectionLock);
        m_Reconnecting.store(false);
        m_ReconnectionStart.reset();
        if (m_ReconnectionTimer)
            m_ReconnectionTimer->Stop();
    }
    if (std::shared_ptr<SocketLayer> socket = SocketShared())
        if (socket->IsConnected())
            socket->Disconnect(DisconnectionReasons::Manual);
    // Every worker, of any generation, ends before the owner frees what queued calls use.
    m_ThreadManager.StopThreads();
    // The timer is taken out under the lock but destroyed after it. Its destruction waits for a
    // running handler, and waiting with the lock held could block a thread that needs it to
    // finish.
    std::unique_ptr<OneShotTimer> timer;
    {
        std::lock_guard<std::recursive_mutex> lock(m_ReconnectionLock);
        timer = std::move(m_ReconnectionTimer);
    }
    timer.reset(); // waits for a handler that is running now
}

// Common end of a connection, reached from Disconnect and ExecuteDisconnection. The thread manager
// is started again by the next Connect.
void TransportClient::ReleaseResources()
{
    m_ThreadManager.Stop();
    if (m_DatagramManager && m_DatagramManager->IsInitialised())
        m_DatagramManager->Disconnect();
}

// Without settings the current values stay: the constructor's defaults or those of an earlier
// Connect.
void TransportClient::ApplySettings()
{
    if (std::shared_ptr<ClientSettings> settings = GetSettings())
    {
        m_ConnectTimeoutMs.store(settings->GetConnectTimeoutMs());
        m_MaxIncomingPacketSize.store(settings->GetMaxIncomingPacketSize());
    }
}

// Starts a connection and returns; success is reported later by a Connect event. Throws if the
// chosen route does not exist, that is, no tunnel client or no socket layer. Host and port are
// remembered first because the reconnection timer dials them again.
void TransportClient::Connect(const std::string& host, int32_t port)
{
    using namespace transportclient_detail;
    m_LastHost = host;
    m_LastPort = port;
    ApplySettings();
    m_ThreadManager.Start();
    if (GetUseHttpTunnel())
    {
        m_ConnectionMode.store(::ConnectionMode::HttpTunnel);
        if (!m_TunnelClient)
            throw ServerClientError("The HTTP tunnel is not available");
        int32_t interval = kDefaultPollInterval;
        if (std::shared_ptr<ClientSettings> settings = GetSettings())
            interval = settings->GetTunnelPollInterval();
        // The range includes both ends: 50 and 5000 are used as given, while 49 or 5001 becomes
        // 300.
        m_TunnelClient->SetPollInterval(interval >= kMinPollInterval && interval <= kMaxPollInterval ? interval : kFallbackPollInterval);
        m_TunnelClient->Connect(host, port);
        return;
    }
    // The copy keeps the layer alive through the calls below, and the lock is not held while
    // connecting, because the layer's connect thread may ask for the socket.
    std::shared_ptr<TcpSocketLayer> socket;
    {
        std::lock_guard<std::mutex> lock(m_SocketLock);
        socket = m_Socket;
    }
    if (!socket)
        throw ServerClientError("Connect called before the transport was initialised");
    socket->SetConnectTimeoutMs(m_ConnectTimeoutMs.load());
    socket->Connect(host, port);
    m_ConnectionMode.store(::ConnectionMode::Socket);
}

// Hands the message to the codec of the I/O handler, which does the encoding and writing. Throws
// when no handler is set.
void TransportClient::Send(const std::shared_ptr<ServerMessage>& message)
{
    if (!m_IoHandler)
        throw ServerClientError("Send called without a packet I/O handler");
    m_IoHandler->GetCodec().OnPacketWrite(message);
}

// Closes the active route and then releases the shared resources. In tunnel mode a missing tunnel
// client is accepted; in socket mode a missing layer throws, and nothing is released.
void TransportClient::Disconnect(const std::string& reason)
{
    if (GetUseHttpTunnel())
    {
        if (m_TunnelClient)
            m_TunnelClient->Close(true);
    }
    else
    {
        std::shared_ptr<SocketLayer> socket = SocketShared();
        if (!socket)
            throw ServerClientError("Disconnect called before the transport was initialised");
        socket->Disconnect(reason); // an empty reason is a disconnection without one
        if (m_DatagramManager)
            m_DatagramManager->Disconnect();
    }
    ReleaseResources();
}

// Ids come from the datagram manager, so without one there is no sequence to draw from and the
// call throws.
int64_t TransportClient::NextDatagramPacketId()
{
    if (!m_DatagramManager)
        throw ServerClientError("No datagram channel: datagram messages cannot be sent");
    return m_DatagramManager->NextPacketId();
}

// ---- Reconnection ----------------------------------------------------------------------------

void TransportClient::OnSocketClose()
{
    // With a window configured, a drop leads to an attempt instead of a connection-lost event.
    // This also runs when AbortConnection ends the socket.
    if (GetReconnectionSeconds() != 0)
    {
        std::lock_guard<std::recursive_mutex> lock(m_ReconnectionLock);
        // Only the first drop opens the window. Later drops, while attempts are running, keep the
        // start time and the counter, so failures cannot prolong the window.
        if (!m_Reconnecting.load())
        {
            m_Reconnecting.store(true);
            m_ReconnectionStart = m_Clock();
            m_AttemptCounter.store(1);
            // Raised with the lock held. As the lock is recursive, a listener may call
            // CancelReconnection on this thread; AttemptReconnection below then finds the flag
            // cleared and does nothing.
            RaiseEvent(TransportEvent::Reconnecting);
        }
        AttemptReconnection();
        return;
    }
    {
        // The lock covers only the reset and is released before listeners run in
        // ExecuteDisconnection.
        std::lock_guard<std::recursive_mutex> lock(m_ReconnectionLock);
        m_ReconnectionStart.reset();
    }
    ExecuteDisconnection();
}

// Arms the timer for one more try, or gives up when the window is over. OnSocketClose calls it for
// the first try and OnSocketError after a failed one, so the cycle goes on until a connection is
// made, the window ends or it is cancelled.
void TransportClient::AttemptReconnection()
{
    std::lock_guard<std::recursive_mutex> lock(m_ReconnectionLock);
    if (!m_Reconnecting.load())
        return;
    const Clock::time_point now = m_Clock();
    if (!m_ReconnectionStart)
        m_ReconnectionStart = now;
    // The end is worked out anew each time, so a changed window length counts from the next
    // attempt. With a 10-second window and 4.5 seconds gone, 5.500 is logged and the timer starts;
    // at 10 seconds nothing is left and the connection is reported lost.
    const auto end = *m_ReconnectionStart + std::chrono::seconds(GetReconnectionSeconds());
    const double secondsLeft = std::chrono::duration<double>(end - now).count();
    if (secondsLeft <= 0)
    {
        // The window has passed: the session it was keeping is gone, so a later connection
        // must not be reported as a reconnection (the facade would offer a dead token).
        m_Reconnecting.store(false);
        m_ReconnectionStart.reset();
        ExecuteDisconnection();
        return;
    }
    char left[32];
    std::snprintf(left, sizeof(left), "%.3f", secondsLeft);
    TransportLogInfo(m_Logger.get(), "Reconnection attempt: " + std::to_string(m_AttemptCounter.load()) + " - time left: " + left + " sec.");
    StartReconnectionTimer(m_ReconnectionDelayMs);
    // Raised after logging, so the first attempt is logged as 1.
    ++m_AttemptCounter;
}

// The delay matters only when the timer is created. Later calls restart the same timer, which
// keeps its first delay.
void TransportClient::StartReconnectionTimer(double delayMs)
{
    std::lock_guard<std::recursive_mutex> lock(m_ReconnectionLock); // the timer is made on first use
    if (!m_ReconnectionTimer)
        m_ReconnectionTimer = std::make_unique<OneShotTimer>(delayMs, [this] { OnReconnectionTimer(); });
    m_ReconnectionTimer->Start();
}

void TransportClient::OnReconnectionTimer()
{
    // The timer disarmed itself before running this.
    if (!m_Reconnecting.load())
        return; // the window was closed (cancelled, or shut down) while the attempt was pending
    // The layer may be missing after Destroy, in which case the attempt is dropped. Otherwise this
    // copy keeps it alive during Connect.
    std::shared_ptr<TcpSocketLayer> socket;
    {
        std::lock_guard<std::mutex> lock(m_SocketLock);
        socket = m_Socket;
    }
    // Dials through the layer directly instead of TransportClient::Connect, so settings are not
    // applied again. A failure comes back through OnSocketError, which arms the next attempt.
    if (socket)
        socket->Connect(m_LastHost, m_LastPort);
}

// Reports the loss before releasing, so listeners run while the thread manager and the datagram
// channel have not yet been stopped here. The reason given is always Unknown.
void TransportClient::ExecuteDisconnection()
{
    auto params = std::make_shared<ServerEventParams>();
    (*params)[ProtocolLiterals::EventKey::kReason] = std::string(DisconnectionReasons::Unknown);
    RaiseEvent(TransportEvent::ConnectionLost, params);
    ReleaseResources();
}

// Gives up the window and reports the connection as lost, even if no reconnection was under way.
void TransportClient::CancelReconnection()
{
    {
        // Clearing the flag and stopping the timer belong together: an attempt that is already due
        // sees the cleared flag and returns. The lock is released before the socket is touched.
        std::lock_guard<std::recursive_mutex> lock(m_ReconnectionLock);
        m_Reconnecting.store(false);
        m_ReconnectionStart.reset();
        if (m_ReconnectionTimer)
            m_ReconnectionTimer->Stop();
    }
    std::shared_ptr<SocketLayer> socket = SocketShared();
    // With a reason, so the layer does not report the drop as well: the one connection-lost
    // event is raised below.
    if (socket && socket->IsConnected())
        socket->Disconnect(DisconnectionReasons::Unknown);
    ExecuteDisconnection();
}

// Ends the socket at once and treats it as a drop, so a reconnection follows if a window is
// configured. In tunnel mode it does nothing, since the socket does not carry the session.
void TransportClient::AbortConnection()
{
    if (GetUseHttpTunnel())
        return;
    if (std::shared_ptr<SocketLayer> socket = SocketShared())
        socket->Abort();
    OnSocketClose();
}

// ---- Socket and tunnel callbacks -------------------------------------------------------------

void TransportClient::OnSocketConnect()
{
    // A new connection is a new byte stream: nothing of a packet cut off by the last one may
    // prefix it.
    if (m_IoHandler)
        m_IoHandler->ResetReader();
    // The reconnection entry lets listeners tell a resumed link from a fresh one: it is true only
    // while a window is open.
    auto params = std::make_shared<ServerEventParams>();
    (*params)[ProtocolLiterals::EventKey::kSuccess] = true;
    (*params)[ProtocolLiterals::EventKey::kReconnection] = m_Reconnecting.load();
    RaiseEvent(TransportEvent::Connect, params);
}

// Failures are caught here and become DataError events, so they do not travel back into the socket
// layer. Only a PacketStreamError ends the connection; after other exceptions, such as the one for
// a missing handler, the socket stays open.
void TransportClient::OnSocketData(const std::vector<uint8_t>& bytes)
{
    try
    {
        if (!m_IoHandler)
            throw ServerClientError("Data received without a packet I/O handler");
        m_IoHandler->OnDataRead(std::make_shared<WireBuffer>(bytes));
    }
    catch (const PacketStreamError& failure)
    {
        TransportLogError(m_Logger.get(), std::string("Error while reading data: ") + failure.what());
        auto params = std::make_shared<ServerEventParams>();
        (*params)[ProtocolLiterals::EventKey::kMessage] = std::string("PacketStreamError: ") + failure.what();
        // Raised before the tunnel flag is read below, because a listener may switch to the tunnel
        // during this call.
        RaiseEvent(TransportEvent::DataError, params);
        // The stream cannot be brought back in step: end the connection and let the drop be
        // handled like any other (reconnection when allowed). When the facade has fallen back
        // to the tunnel on this error, the session runs there now: the socket still ends, but
        // its end is no loss of the connection.
        if (GetUseHttpTunnel())
        {
            if (std::shared_ptr<SocketLayer> socket = SocketShared())
                socket->Abort();
        }
        else
            AbortConnection();
    }
    catch (const std::exception& failure)
    {
        TransportLogError(m_Logger.get(), std::string("Error while reading data: ") + failure.what());
        auto params = std::make_shared<ServerEventParams>();
        (*params)[ProtocolLiterals::EventKey::kMessage] = std::string("Error: ") + failure.what();
        RaiseEvent(TransportEvent::DataError, params);
    }
}

// While reconnecting, an error means that one attempt failed: it leads to the next attempt, or to
// the end of the window, and is not raised as IoError. Otherwise it is reported with the text and
// the name of its code.
void TransportClient::OnSocketError(const std::string& text, SocketErrorCode code)
{
    if (m_Reconnecting.load())
    {
        AttemptReconnection();
        return;
    }
    auto params = std::make_shared<ServerEventParams>();
    (*params)[ProtocolLiterals::EventKey::kMessage] = text + " - " + SocketErrorCodes::NameOf(code);
    RaiseEvent(TransportEvent::IoError, params);
}

// Sets the flag before raising the event, so a listener that asks IsConnected gets true. The
// reader is reset as for a socket, so that bytes left from an earlier stream do not prefix this
// one.
void TransportClient::OnTunnelConnect(ServerEvent&)
{
    m_TunnelConnected.store(true);
    if (m_IoHandler)
        m_IoHandler->ResetReader();
    auto params = std::make_shared<ServerEventParams>();
    (*params)[ProtocolLiterals::EventKey::kSuccess] = true;
    (*params)[ProtocolLiterals::EventKey::kReconnection] = false;
    RaiseEvent(TransportEvent::Connect, params);
}

// Feeds the same I/O handler as the socket does. Unlike OnSocketData it catches nothing, so
// exceptions go on to the tunnel's dispatcher.
void TransportClient::OnTunnelData(ServerEvent& event)
{
    // Two cases are refused: the entry is missing or of another type, or it holds a null buffer.
    const auto* data = event.Param<std::shared_ptr<WireBuffer>>(ProtocolLiterals::EventKey::kData);
    if (!data || !*data)
        throw ServerClientError("Tunnel data event without a data buffer");
    if (!m_IoHandler)
        throw ServerClientError("Data received without a packet I/O handler");
    m_IoHandler->OnDataRead(*data);
}

// Switches back to socket mode, so the next Connect uses the socket unless the tunnel is chosen
// again. No event is raised here.
void TransportClient::OnTunnelClose(ServerEvent&)
{
    m_TunnelConnected.store(false);
    m_TunnelMode.store(false, std::memory_order_seq_cst);
}

// Reports the failure as IoError, the same event a socket error gives. The tunnel mode stays on,
// unlike after a close, so a new Connect tries the tunnel again.
void TransportClient::OnTunnelError(ServerEvent& event)
{
    // The tunnel may have closed itself without a disconnect event: it is down either way.
    m_TunnelConnected.store(false);
    // The message entry is optional; without it, the log line and the event carry an empty text.
    const auto* text = event.Param<std::string>(ProtocolLiterals::EventKey::kMessage);
    const std::string message = text ? *text : std::string();
    TransportLogError(m_Logger.get(), "HTTP tunnel error: " + message);
    auto params = std::make_shared<ServerEventParams>();
    (*params)[ProtocolLiterals::EventKey::kMessage] = message;
    RaiseEvent(TransportEvent::IoError, params);
}
