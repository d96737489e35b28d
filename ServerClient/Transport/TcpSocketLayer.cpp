#include "ServerClient/Transport/TcpSocketLayer.h"

#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Transport/ProtocolLiterals.h"
#include "ServerClient/Transport/SocketErrorCodes.h"
#include "ServerClient/Transport/TransportLog.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>


std::atomic<int32_t> TcpSocketLayer::ConnectionCounter{0};

namespace tcpsocketlayer_detail
{
constexpr const char kLogPrefix[] = "TcpSocketLayer: ";
// The connect wait is cut into slices so that a layer being destroyed need not wait for it.
constexpr int kConnectPollSliceMs = 50;

struct Failure
{
    std::string text;
    SocketErrorCode code;
};

std::string ErrnoText(int error) { return std::string(std::strerror(error)) + " (errno " + std::to_string(error) + ")"; }

Failure SocketFailure(const std::string& what, int error)
{
    SocketErrorInfo info = SocketErrorCodes::FromErrno(error);
    return Failure{what + ErrnoText(error), info.code};
}
} // namespace tcpsocketlayer_detail

// The descriptor is closed when the last holder lets go, so a reader blocked in recv never
// sees its descriptor number reused by another socket; closing ends the read through shutdown.
struct TcpSocketLayer::Handle
{
    explicit Handle(int descriptor) : fd(descriptor) {}
    ~Handle() { ::close(fd); }
    // False when the shutdown this call made failed (a connection the peer reset, say).
    bool Shutdown()
    {
        if (shutDown.exchange(true))
            return true;
        return ::shutdown(fd, SHUT_RDWR) == 0;
    }
    const int fd;
    std::atomic<bool> shutDown{false};
};

TcpSocketLayer::TcpSocketLayer(ServerLogger* logger, TransportThreadManager& threads)
    : SocketLayerBase(logger), m_Threads(threads),
      m_ConnectTimeoutMs(ProtocolLiterals::ClientDefaults::kConnectTimeoutMs)
{
    std::memset(m_ReadBuffer, 0, sizeof(m_ReadBuffer));
}

TcpSocketLayer::~TcpSocketLayer()
{
    {
        // Waits for a report that is running now; later ones are dropped.
        std::lock_guard<std::recursive_mutex> lock(m_Gate->lock);
        m_Gate->open = false;
    }
    m_ShuttingDown.store(true);
    CloseHandle();
    std::thread connectThread;
    std::thread readerThread;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        connectThread = std::move(m_ConnectThread);
        readerThread = std::move(m_ReaderThread);
    }
    JoinThread(connectThread);
    // The connect thread may have started a reader before it ended.
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (!readerThread.joinable())
            readerThread = std::move(m_ReaderThread);
    }
    CloseHandle();
    JoinThread(readerThread);
}

void TcpSocketLayer::JoinThread(std::thread& thread)
{
    if (!thread.joinable())
        return;
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else
        thread.join();
}

void TcpSocketLayer::LogWarn(const std::string& text) { TransportLogWarn(m_Logger, tcpsocketlayer_detail::kLogPrefix + text); }
void TcpSocketLayer::LogError(const std::string& text) { TransportLogError(m_Logger, tcpsocketlayer_detail::kLogPrefix + text); }

std::shared_ptr<TcpSocketLayer::Handle> TcpSocketLayer::CurrentHandle() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Handle;
}

bool TcpSocketLayer::CloseHandle()
{
    std::shared_ptr<Handle> handle;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        handle = std::move(m_Handle);
    }
    return !handle || handle->Shutdown();
}

void TcpSocketLayer::Connect(const std::string& host, int32_t port)
{
    if (State() != SocketStateDisconnected)
    {
        LogWarn("Connect called while a connection exists or is being made; ignored");
        return;
    }
    std::thread previousConnect;
    std::thread previousReader;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Host = host;
        m_Port = port;
        previousConnect = std::move(m_ConnectThread);
        previousReader = std::move(m_ReaderThread);
    }
    // Threads of the previous connection have ended or are about to (their socket is shut).
    JoinThread(previousConnect);
    JoinThread(previousReader);
    // Every report of the earlier connection has been queued by now (its threads are done).
    m_ConnectionId.fetch_add(1);
    m_States.ApplyTransition(SocketStateEventStartConnect);
    const int32_t attempt = ConnectionCounter.fetch_add(1);
    std::lock_guard<std::mutex> lock(m_Lock);
    m_ConnectThread = std::thread([this, host, port, attempt] { ConnectThread(host, port, attempt); });
}

void TcpSocketLayer::ConnectThread(std::string host, int32_t port, int32_t attempt)
{
    using namespace tcpsocketlayer_detail;
    std::string name = "TcpConnect" + std::to_string(attempt % 10000);
    pthread_setname_np(pthread_self(), name.c_str());

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, m_ConnectTimeoutMs.load()));
    std::optional<Failure> failure;
    int connected = -1;

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* addresses = nullptr;
    const std::string service = std::to_string(port);
    int resolved = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &addresses);
    if (resolved == EAI_ADDRFAMILY || resolved == EAI_NONAME)
    {
        hints.ai_flags = 0; // AI_ADDRCONFIG refuses loopback-only hosts on some set-ups
        resolved = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &addresses);
    }
    if (resolved != 0)
    {
        SocketErrorInfo info = SocketErrorCodes::FromResolverError(resolved, errno);
        failure = Failure{std::string("Could not resolve ") + host + ": " + gai_strerror(resolved), info.code};
    }
    for (addrinfo* address = addresses; address && connected < 0 && !m_ShuttingDown.load(); address = address->ai_next)
    {
        int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address->ai_protocol);
        if (fd < 0)
        {
            failure = SocketFailure("Could not create a socket: ", errno);
            continue;
        }
        int result = ::connect(fd, address->ai_addr, address->ai_addrlen);
        int error = result == 0 ? 0 : errno;
        if (result != 0 && error == EINPROGRESS)
        {
            error = ETIMEDOUT;
            while (!m_ShuttingDown.load())
            {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
                if (left <= 0)
                    break;
                pollfd waiting{fd, POLLOUT, 0};
                int ready = ::poll(&waiting, 1, static_cast<int>(std::min<int64_t>(left, kConnectPollSliceMs)));
                if (ready < 0 && errno == EINTR)
                    continue;
                if (ready < 0)
                {
                    error = errno;
                    break;
                }
                if (ready == 0)
                    continue;
                int soError = 0;
                socklen_t length = sizeof(soError);
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length);
                error = soError;
                break;
            }
        }
        if (error != 0)
        {
            failure = error == ETIMEDOUT
                          ? Failure{"Connection to " + host + ":" + service + " timed out", SocketErrorCodes::kTimedOut}
                          : SocketFailure("Connection to " + host + ":" + service + " failed: ", error);
            ::close(fd);
            continue;
        }
        int flags = ::fcntl(fd, F_GETFL, 0);
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        int noDelay = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay));
        connected = fd;
    }
    if (addresses)
        ::freeaddrinfo(addresses);

    if (connected < 0)
    {
        if (!failure)
            failure = Failure{"Connection to " + host + ":" + service + " failed: no address", SocketErrorCodes::kNotSocket};
        HandleError("Connection error: " + failure->text, failure->code);
        return;
    }
    auto handle = std::make_shared<Handle>(connected);
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_ShuttingDown.load() || State() != SocketStateConnecting)
            return; // killed while connecting: the handle closes the socket
        m_Handle = handle;
    }
    m_States.ApplyTransition(SocketStateEventConnectionSucceeded);
    try
    {
        GetOnConnect()();
    }
    catch (const std::exception& error)
    {
        HandleError(std::string("Connection error (callback): ") + error.what(), SocketErrorCodes::kNotSocket);
    }
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!m_ShuttingDown.load())
        m_ReaderThread = std::thread([this, handle] { ReadSocket(handle); });
}

void TcpSocketLayer::ReadSocket(std::shared_ptr<Handle> handle)
{
    pthread_setname_np(pthread_self(), "TcpReader");
    while (State() == SocketStateConnected && !m_ShuttingDown.load())
    {
        ssize_t count = ::recv(handle->fd, m_ReadBuffer, sizeof(m_ReadBuffer), 0);
        if (count < 0 && errno == EINTR)
            continue;
        // A socket this layer shut (disconnect, kill, or a new connection) ends the reader
        // without a report: the drop has been handled by whoever shut it.
        if (handle->shutDown.load() || State() != SocketStateConnected)
            return;
        if (count == 0)
        {
            HandleError("Connection closed by the remote side", SocketErrorCodes::kNotSocket);
            return;
        }
        if (count < 0)
        {
            HandleError("Error reading data from socket: " + tcpsocketlayer_detail::ErrnoText(errno), SocketErrorCodes::kNotSocket);
            return;
        }
        HandleBinaryData(m_ReadBuffer, static_cast<size_t>(count));
    }
}

void TcpSocketLayer::HandleBinaryData(const uint8_t* bytes, size_t count)
{
    SocketDataCallback callback = GetOnData();
    if (callback.Empty())
        return;
    m_Threads.EnqueueDataCall(callback, std::vector<uint8_t>(bytes, bytes + count));
}

void TcpSocketLayer::Write(const std::vector<uint8_t>& bytes)
{
    if (State() != SocketStateConnected)
    {
        LogError("Write called while not connected; " + std::to_string(bytes.size()) + " bytes dropped");
        return;
    }
    std::shared_ptr<Handle> handle = CurrentHandle();
    if (!handle)
    {
        HandleError("Error writing to socket: no connection", SocketErrorCodes::kNotSocket);
        return;
    }
    size_t sent = 0;
    while (sent < bytes.size())
    {
        ssize_t n = ::send(handle->fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            int error = errno;
            HandleError("Error writing to socket: " + tcpsocketlayer_detail::ErrnoText(error),
                        SocketErrorCodes::FromErrno(error).code);
            return;
        }
        sent += static_cast<size_t>(n);
    }
}

void TcpSocketLayer::WriteText(const std::string&)
{
    LogError("Text writes are not supported by the TCP layer");
    throw NotImplementedError("TcpSocketLayer: text writes are not implemented");
}

void TcpSocketLayer::HandleError(const std::string& text, SocketErrorCode code)
{
    TransportItem table;
    table[ProtocolLiterals::ThreadItemKey::kErrorText] = text;
    table[ProtocolLiterals::ThreadItemKey::kErrorCode] = code;
    std::shared_ptr<Gate> gate = m_Gate;
    const uint64_t connection = m_ConnectionId.load();
    // A report that waited while its connection was replaced (aborted and connected anew) is
    // dropped: applied now, it would end the new connection.
    m_Threads.EnqueueCustomCall(TransportItemCallback(
                                    [this, gate, connection](TransportItem& item) {
                                        std::lock_guard<std::recursive_mutex> lock(gate->lock);
                                        if (gate->open && connection == m_ConnectionId.load())
                                            HandleErrorOnThread(item);
                                    },
                                    this),
                                std::move(table));
}

void TcpSocketLayer::HandleErrorOnThread(TransportItem& table)
{
    std::string text;
    SocketErrorCode code = SocketErrorCodes::kNotSocket;
    if (const auto* value = std::any_cast<std::string>(&table[ProtocolLiterals::ThreadItemKey::kErrorText]))
        text = *value;
    if (const auto* value = std::any_cast<SocketErrorCode>(&table[ProtocolLiterals::ThreadItemKey::kErrorCode]))
        code = *value;
    // A failed connect ends here (its state goes back to disconnected); only a live connection
    // still has its drop to handle. That is settled before the report, whose listener may
    // start the next connection (a reconnection) before it returns: the new attempt must not
    // be taken for the end of this one.
    const bool live = m_States.ApplyTransition(SocketStateEventConnectionFailed) == SocketStateConnected;
    if (!m_Disconnecting.load())
    {
        LogError(text);
        GetOnError()(text, code);
    }
    if (live)
        HandleDisconnection(std::nullopt);
}

void TcpSocketLayer::HandleDisconnection(const std::optional<std::string>& reason)
{
    if (State() == SocketStateDisconnected)
        return;
    m_States.ApplyTransition(SocketStateEventDisconnect);
    CloseHandle(); // a write error leaves the socket open otherwise, and its reader blocked
    if (reason)
        return;
    GetOnDisconnect()();
}

void TcpSocketLayer::Disconnect() { Disconnect(std::string()); }

void TcpSocketLayer::Disconnect(const std::string& reason)
{
    if (State() != SocketStateConnected)
    {
        LogWarn("Disconnect called while not connected; ignored");
        return;
    }
    m_Disconnecting.store(true);
    // A failing shutdown is only worth a warning: the descriptor is released all the same.
    if (!CloseHandle())
        LogWarn("Disconnect could not shut the connection down; it is released all the same");
    // An empty reason is the disconnection without a reason, which notifies the listeners.
    HandleDisconnection(reason.empty() ? std::nullopt : std::optional<std::string>(reason));
    m_Disconnecting.store(false);
}

void TcpSocketLayer::Abort()
{
    m_States.ApplyTransition(SocketStateEventDisconnect);
    CloseHandle();
}

SocketConnectionCallback TcpSocketLayer::GetOnConnect() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_OnConnect;
}
void TcpSocketLayer::SetOnConnect(const SocketConnectionCallback& callback)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_OnConnect = callback;
}
SocketConnectionCallback TcpSocketLayer::GetOnDisconnect() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_OnDisconnect;
}
void TcpSocketLayer::SetOnDisconnect(const SocketConnectionCallback& callback)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_OnDisconnect = callback;
}
SocketDataCallback TcpSocketLayer::GetOnData() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_OnData;
}
void TcpSocketLayer::SetOnData(const SocketDataCallback& callback)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_OnData = callback;
}
SocketErrorCallback TcpSocketLayer::GetOnError() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_OnError;
}
void TcpSocketLayer::SetOnError(const SocketErrorCallback& callback)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_OnError = callback;
}
