#include "ServerClient/Legacy/LegacyServerClient.h"

#include "ServerClient/Legacy/LegacyErrors.h"
#include "ServerClient/Legacy/LegacyHttpTunnel.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacySystemHandler.h"
#include "ServerClient/Legacy/LegacyXml.h"
#include "Runtime/Core/OutsideJsonParse.h"

#include <pugixml.hpp>
#include <rapidjson/error/en.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace legacyclient_detail
{
using namespace LegacyLiterals;

// Hides the value of the password attribute that follows marker in a message text.
std::string MaskAfter(const std::string& text, const char* marker)
{
    const size_t at = text.find(marker);
    if (at == std::string::npos)
        return text;
    const size_t start = at + std::strlen(marker);
    const size_t end = text.find('\'', start);
    if (end == std::string::npos)
        return text.substr(0, start) + "***";
    return text.substr(0, start) + "***" + text.substr(end);
}

// The length of a received text in characters as the protocol counts them (UTF-16 units): a
// byte that starts a character counts one, one that starts a four-byte character two. Received
// texts are decoded with bad sequences replaced, so every character is well formed.
size_t CharacterCount(const std::string& text)
{
    size_t count = 0;
    for (unsigned char byte : text)
    {
        if ((byte & 0xC0) == 0x80)
            continue;
        count += byte >= 0xF0 ? 2 : 1;
    }
    return count;
}

template <class T> T TakeShared(const LegacyParams* params, const char* key)
{
    if (!params)
        return nullptr;
    auto it = params->find(key);
    if (it == params->end() || !it->second.has_value())
        return nullptr;
    if (const T* value = std::any_cast<T>(&it->second))
        return *value;
    throw LegacyError(LegacyErrorKind::InvalidCast, std::string("Event parameter of the wrong type: ") + key);
}

std::string TakeText(const LegacyParams* params, const char* key)
{
    if (!params)
        return std::string();
    auto it = params->find(key);
    if (it == params->end() || !it->second.has_value())
        return std::string();
    if (const std::string* value = std::any_cast<std::string>(&it->second))
        return *value;
    throw LegacyError(LegacyErrorKind::InvalidCast, std::string("Event parameter is not a text: ") + key);
}

template <class T> T TakeValue(const LegacyParams* params, const char* key)
{
    if (params)
    {
        auto it = params->find(key);
        if (it != params->end())
            if (const T* value = std::any_cast<T>(&it->second))
                return *value;
    }
    throw LegacyError(LegacyErrorKind::InvalidCast, std::string("Event parameter missing or of the wrong type: ") + key);
}
} // namespace legacyclient_detail

LegacyServerClient::LegacyServerClient(bool debug)
{
    Debug = debug;
    m_Rooms = std::make_shared<LegacyRoomTable>();
    m_SystemHandler = std::make_unique<LegacySystemHandler>(*this);
    m_ExtensionHandler = std::make_unique<LegacyExtensionHandler>(*this);
    AddMessageHandler(LegacyLiterals::kSystemType, m_SystemHandler.get());
    AddMessageHandler(LegacyLiterals::kExtensionType, m_ExtensionHandler.get());
    LegacyEntities::Initialize();
    m_Tunnel = std::make_unique<LegacyHttpTunnel>([this](const std::string& text) { DebugMessage(text); });
    using namespace LegacyLiterals::Tunnel;
    m_Tunnel->AddEventListener(kConnectEvent, [this](const LegacyTunnelEvent& e) { OnTunnelConnect(e); });
    m_Tunnel->AddEventListener(kDataEvent, [this](const LegacyTunnelEvent& e) { OnTunnelData(e); });
    m_Tunnel->AddEventListener(kCloseEvent, [this](const LegacyTunnelEvent& e) { OnTunnelClose(e); });
    m_Tunnel->AddEventListener(kErrorEvent, [this](const LegacyTunnelEvent& e) { OnTunnelError(e); });
}

LegacyServerClient::~LegacyServerClient()
{
    Dispose(); // from here on no poll thread starts and no tunnel connect begins
    if (m_ConnectThread.joinable())
        m_ConnectThread.join();
    StopPollThread();
    // The tunnel's request threads call back into this client: end them before the rest.
    m_Tunnel.reset();
    {
        std::lock_guard<std::mutex> lock(m_WriteLock);
        const int fd = m_Socket.exchange(-1);
        if (fd >= 0)
            ::shutdown(fd, SHUT_RDWR);
    }
    if (m_ReaderThread.joinable())
        m_ReaderThread.join();
}

void LegacyServerClient::Dispose()
{
    if (m_Disposed.exchange(true))
        return;
    if (m_Connected)
        Disconnect();
}

void LegacyServerClient::AddMessageHandler(const std::string& type, LegacyMessageHandler* handler)
{
    if (m_HandlerTable.count(type))
    {
        DebugMessage("Message handler already registered: " + type + " (kept the first)");
        return;
    }
    m_HandlerTable[type] = handler;
}

LegacyMessageHandler* LegacyServerClient::FindHandler(const std::string& type) const
{
    auto it = m_HandlerTable.find(type);
    return it == m_HandlerTable.end() ? nullptr : it->second;
}

void LegacyServerClient::JoinIdleThreads()
{
    std::lock_guard<std::mutex> joining(m_ThreadJoinLock);
    const auto self = std::this_thread::get_id();
    if (m_ConnectThread.joinable() && m_ConnectThread.get_id() != self)
        m_ConnectThread.join();
    if (m_ReaderThread.joinable() && m_ReaderThread.get_id() != self)
        m_ReaderThread.join();
}

// A connect thread that failed over to the tunnel, or handed its socket to the reader, has ended:
// it is joined when the connection ends, not left to the next Connect (which may never come).
void LegacyServerClient::JoinFinishedConnectThread()
{
    std::unique_lock<std::mutex> joining(m_ThreadJoinLock, std::try_to_lock);
    if (joining.owns_lock() && m_ConnectThreadDone.load() && m_ConnectThread.joinable() && m_ConnectThread.get_id() != std::this_thread::get_id())
        m_ConnectThread.join();
}

bool LegacyServerClient::HoldsEndedThreads()
{
    bool connectEnded = false;
    {
        std::lock_guard<std::mutex> joining(m_ThreadJoinLock);
        connectEnded = m_ConnectThreadDone.load() && m_ConnectThread.joinable();
    }
    return connectEnded || (m_Tunnel && m_Tunnel->HoldsEndedRequests());
}

void LegacyServerClient::Connect(const std::string& host, int32_t port)
{
    DebugMessage("Connecting");
    if (m_Connected || (m_Connecting && !m_ConnectCancelled))
    {
        DebugMessage("Already connected or connecting");
        return;
    }
    // A connect the game ended is still closing: its socket was shut, so its thread ends at once.
    if (m_Connecting)
        JoinIdleThreads();
    m_Connecting = true;
    m_ConnectCancelled = false;
    // The last connection's reader may still be handling what it read before its socket was shut:
    // it ends first, so that nothing of the old session lands in the new one after the reset.
    JoinIdleThreads();
    {
        // A tunnel session still connecting, or one that failed, is over as well: a late answer
        // to it must not connect this attempt (which may end up on the socket).
        std::lock_guard<std::recursive_mutex> lock(m_DisconnectLock);
        EndTunnelSession();
    }
    ResetSession(false);
    try
    {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
        if (status != 0 || !found)
            throw LegacyError(LegacyErrorKind::Socket, std::string("Cannot resolve host: ") + ::gai_strerror(status));
        const uint32_t address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
        ::freeaddrinfo(found);
        {
            std::lock_guard<std::mutex> lock(m_StateLock);
            m_ServerAddress = address;
            m_HasServerAddress = true;
            m_ServerPort = port;
        }
        m_ConnectThreadDone = false;
        // Under the join lock: the new thread may reach its reader's end of stream, and the
        // reader's Disconnect look at this thread object, before the assignment has finished.
        std::lock_guard<std::mutex> joining(m_ThreadJoinLock);
        m_ConnectThread = std::thread([this, address, port] {
            ConnectThread(address, port);
            m_ConnectThreadDone = true;
        });
    }
    catch (const std::exception& failure)
    {
        m_Connecting = false;
        HandleSocketError(failure.what());
    }
}

void LegacyServerClient::ConnectThread(uint32_t address, int32_t port)
{
    try
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            throw LegacyError(LegacyErrorKind::Socket, std::string("socket: ") + std::strerror(errno));
        {
            std::lock_guard<std::recursive_mutex> lock(m_DisconnectLock);
            m_ConnectingSocket = fd;
        }
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(uint16_t(port));
        target.sin_addr.s_addr = address;
        const bool cancelledEarly = m_ConnectCancelled.load();
        if (cancelledEarly || port <= 0 || port > 65535 || ::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0)
        {
            const std::string error = cancelledEarly ? "ended by a disconnect" : port <= 0 || port > 65535 ? "Invalid port" : std::strerror(errno);
            {
                std::lock_guard<std::recursive_mutex> lock(m_DisconnectLock);
                m_ConnectingSocket = -1;
            }
            ::close(fd);
            throw LegacyError(LegacyErrorKind::Socket, "connect: " + error);
        }
        {
            std::lock_guard<std::mutex> lock(m_ReaderLock);
            m_Reader.Clear();
            m_Reader.SetMaxPending(MaxPendingBytes.load());
        }
        {
            // Disconnect takes this lock too: it either came before (the connection it ended
            // is closed here unused) or comes after and ends the connection made here.
            std::lock_guard<std::recursive_mutex> lock(m_DisconnectLock);
            m_ConnectingSocket = -1;
            if (m_ConnectCancelled.exchange(false))
            {
                ::close(fd);
                m_Connecting = false;
                DebugMessage("Connection ended by a disconnect before it was made");
                return;
            }
            m_Socket = fd;
            m_Connected = true;
            // Connected, no longer connecting, before the reader starts: the server's acceptance can be
            // handled, and the game end this connection and start the next, before this thread runs on
            // (a Connect that still saw it connecting was refused).
            m_Connecting = false;
            m_LostRaised = false;
        }
        m_ReaderThread = std::thread([this, fd] { ReadLoop(fd); });
        SendVersionCheck();
    }
    catch (const LegacyError& failure)
    {
        DebugMessage(std::string("Connection failed: ") + failure.what());
        // Taken before connecting ends, so that the next Connect's session never hears of it. A
        // connection the game has already ended reports no failure and falls back to no tunnel.
        const bool cancelled = m_ConnectCancelled.exchange(false);
        m_Connecting = false;
        if (!cancelled)
            HandleSocketError(failure.what());
    }
}

void LegacyServerClient::SendVersionCheck()
{
    using namespace LegacyLiterals;
    const std::string body = std::string(Body::kVersionOpen) + std::to_string(kMajorVersion) +
                             std::to_string(kMinorVersion) + std::to_string(kSubVersion) + Body::kEnd;
    SendXmlMessage({{kTypeAttribute, kSystemType}}, Request::kVersionCheck, 0, body);
}

void LegacyServerClient::ReadLoop(int fd)
{
    uint8_t buffer[4096];
    while (true)
    {
        try
        {
            const int32_t delay = ReadDelay.load();
            if (delay > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
            {
                DebugMessage("Connection closed by the server");
                break;
            }
            std::vector<std::string> messages;
            bool overflow = false;
            {
                std::lock_guard<std::mutex> lock(m_ReaderLock);
                messages = m_Reader.Feed(buffer, size_t(got));
                overflow = m_Reader.Overflowed();
            }
            for (const std::string& message : messages)
                HandleMessage(message);
            if (overflow)
            {
                const std::string error = "Received message exceeds the limit of " +
                                          std::to_string(MaxPendingBytes.load()) + " bytes; closing the connection";
                LegacyConsole::WriteLine(true, "[legacy client] " + error);
                DebugMessage(error);
                break;
            }
        }
        catch (const std::exception& failure)
        {
            DebugMessage(std::string("Reading failed: ") + failure.what());
            break;
        }
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_DisconnectLock);
        // Still the active socket: the server ended it, or reading failed. Otherwise the game's
        // Disconnect already ended it and reported the loss.
        if (m_Socket.load() == fd && !m_TunnelMode)
            Disconnect();
    }
    ::close(fd);
}

void LegacyServerClient::WriteToSocket(const std::string& text)
{
    if (!m_Connected)
    {
        DebugMessage("Not connected: message not sent");
        return;
    }
    std::string error;
    {
        std::lock_guard<std::mutex> lock(m_WriteLock);
        const int fd = m_Socket.load();
        if (fd < 0)
            error = "No stream to write to";
        else
        {
            std::string bytes = text;
            bytes.push_back('\0');
            const char* data = bytes.data();
            size_t left = bytes.size();
            while (left > 0)
            {
                const ssize_t written = ::send(fd, data, left, MSG_NOSIGNAL);
                if (written < 0 && errno == EINTR)
                    continue;
                if (written <= 0)
                {
                    error = std::string("write: ") + std::strerror(errno);
                    break;
                }
                data += written;
                left -= size_t(written);
            }
        }
    }
    if (!error.empty())
        HandleSocketError(error);
}

void LegacyServerClient::HandleSocketError(const std::string& error)
{
    if (m_Connected)
    {
        if (!m_LostRaised.exchange(true))
            RaiseEvent(LegacyEvent(LegacyEventKind::ConnectionLost));
        DebugMessage("Socket error: " + error);
        return;
    }
    if (TunnelFallback && !m_Disposed)
    {
        std::string host = TunnelHostOverride;
        bool haveAddress = true;
        if (host.empty())
        {
            std::lock_guard<std::mutex> lock(m_StateLock);
            haveAddress = m_HasServerAddress;
            char text[INET_ADDRSTRLEN] = {};
            in_addr address{};
            address.s_addr = m_ServerAddress;
            ::inet_ntop(AF_INET, &address, text, sizeof text);
            host = text;
        }
        if (!haveAddress)
        {
            RaiseConnectionFailed(error); // nothing resolved: no address to tunnel to
            return;
        }
        DebugMessage("Socket connection failed; trying the HTTP tunnel");
        const int32_t port = TunnelPortOverride.load() != 0 ? TunnelPortOverride.load() : TunnelPort.load();
        // Under the disconnect lock: a Disconnect either ends this tunnel session or came first.
        std::lock_guard<std::recursive_mutex> lock(m_DisconnectLock);
        m_TunnelMode = true;
        m_Tunnel->Connect(host, port);
        return;
    }
    RaiseConnectionFailed(error);
}

void LegacyServerClient::RaiseConnectionFailed(const std::string& error)
{
    auto params = std::make_shared<LegacyParams>();
    (*params)[LegacyLiterals::Key::kSuccess] = false;
    (*params)[LegacyLiterals::Key::kError] = std::string("Connection failed: ") + error;
    RaiseEvent(LegacyEvent(LegacyEventKind::ConnectionResult, params));
}

void LegacyServerClient::Disconnect()
{
    JoinFinishedConnectThread();
    std::lock_guard<std::recursive_mutex> lock(m_DisconnectLock);
    if (m_Connecting && !m_Connected && !m_TunnelMode)
    {
        // The connect thread closes what it connects; shutting its socket ends a connect that waits.
        m_ConnectCancelled = true;
        const int connecting = m_ConnectingSocket.load();
        if (connecting >= 0)
            ::shutdown(connecting, SHUT_RDWR);
    }
    try
    {
        if (m_TunnelMode)
        {
            EndTunnelSession();
            m_Connected = false;
        }
        else if (m_Connected)
        {
            int fd = -1;
            {
                std::lock_guard<std::mutex> writeLock(m_WriteLock);
                fd = m_Socket.exchange(-1);
            }
            if (fd >= 0)
                ::shutdown(fd, SHUT_RDWR); // the reader thread closes it when it sees the end
            m_Connected = false;
        }
    }
    catch (const std::exception& failure)
    {
        DebugMessage(std::string("Disconnect failed: ") + failure.what());
    }
    ResetSession(false);
    if (!m_LostRaised.exchange(true))
        RaiseEvent(LegacyEvent(LegacyEventKind::ConnectionLost));
}

bool LegacyServerClient::AcceptConnection()
{
    // Disconnect holds the lock while it ends the socket and the tunnel: either it has not yet
    // run (the connection is made, then ended by it), or it ran and the answer is stale.
    std::lock_guard<std::recursive_mutex> lock(m_DisconnectLock);
    if (m_Socket.load() < 0 && !m_TunnelMode)
        return false;
    m_Connected = true;
    return true;
}

void LegacyServerClient::ResetSession(bool keepConnectionFlags)
{
    m_Joining = false;
    m_StatusFlag = false;
    m_PlayerId = -1;
    m_ActiveRoomId = -1;
    m_UserId = -1;
    {
        std::lock_guard<std::mutex> lock(m_StateLock);
        m_UserName.clear();
        m_Rooms = std::make_shared<LegacyRoomTable>(); // readers keep the table they hold
        m_OwnBuddyVariables.clear();
    }
    m_BuddyList->Clear();
    {
        std::lock_guard<std::mutex> lock(m_ReaderLock);
        m_Reader.Clear();
    }
    if (!keepConnectionFlags)
    {
        m_Connected = false;
        m_TunnelMode = false;
    }
}

// ---- Tunnel ------------------------------------------------------------------------------------

bool LegacyServerClient::IsCurrentTunnelEvent(const LegacyTunnelEvent& event) const
{
    // Every road that leaves tunnel mode (Disconnect, a close, the next Connect) ends the
    // tunnel's session first, so the session alone tells.
    return m_Tunnel && m_Tunnel->IsCurrentSession(event.GetSession());
}

void LegacyServerClient::EndTunnelSession()
{
    StopPollThread();
    if (m_Tunnel)
        m_Tunnel->Close();
}

void LegacyServerClient::OnTunnelConnect(const LegacyTunnelEvent& event)
{
    // Disconnect ends the tunnel session under this lock: a connect heard after it is stale,
    // and one heard before it has its poll thread started before Disconnect stops it.
    std::lock_guard<std::recursive_mutex> lock(m_DisconnectLock);
    if (!IsCurrentTunnelEvent(event))
    {
        DebugMessage("Tunnel connected after its session ended: ignored");
        return;
    }
    StartPollThread();
    SendVersionCheck();
    m_Connected = true;
    m_LostRaised = false;
    m_Tunnel->Send(LegacyLiterals::Tunnel::kPollCommand);
}

void LegacyServerClient::OnTunnelData(const LegacyTunnelEvent& event)
{
    if (!IsCurrentTunnelEvent(event))
        return;
    const std::any value = event.GetParam(LegacyLiterals::Tunnel::kDataKey);
    const std::string* text = std::any_cast<std::string>(&value);
    if (!text)
        return;
    std::vector<std::string> parts;
    size_t start = 0;
    while (true)
    {
        const size_t found = text->find('\n', start);
        if (found == std::string::npos)
        {
            parts.push_back(text->substr(start)); // the text after the last line feed: dropped
            break;
        }
        parts.push_back(text->substr(start, found - start));
        start = found + 1;
    }
    if (parts.front().empty())
        return;
    for (size_t i = 0; i + 1 < parts.size(); ++i)
        if (!parts[i].empty())
            HandleMessage(parts[i]);
}

void LegacyServerClient::OnTunnelClose(const LegacyTunnelEvent& event)
{
    std::lock_guard<std::recursive_mutex> lock(m_DisconnectLock);
    if (!IsCurrentTunnelEvent(event))
        return; // the session already ended here (the disconnect's own answer among them)
    LoseTunnelSession();
}

void LegacyServerClient::LoseTunnelSession()
{
    // The session is over for the client: the tunnel's is closed too, so that its requests
    // still in flight report nothing and the next Connect starts afresh.
    EndTunnelSession();
    ResetSession(false);
    if (!m_LostRaised.exchange(true))
        RaiseEvent(LegacyEvent(LegacyEventKind::ConnectionLost));
}

void LegacyServerClient::OnTunnelError(const LegacyTunnelEvent& event)
{
    std::lock_guard<std::recursive_mutex> lock(m_DisconnectLock);
    if (!IsCurrentTunnelEvent(event))
        return;
    const std::any value = event.GetParam(LegacyLiterals::Tunnel::kErrorKey);
    const std::string* text = std::any_cast<std::string>(&value);
    const std::string error = text ? *text : std::string("tunnel failure");
    if (m_Connected)
    {
        // A request of the session could not reach the server (it is gone, or refuses): the
        // session is lost, as when the server closes it. Ignored, the client would go on
        // claiming a connection over a dead tunnel, and refuse every later Connect.
        DebugMessage("Tunnel failed while connected: " + error);
        LoseTunnelSession();
        return;
    }
    DebugMessage("Tunnel failed: " + error);
    RaiseConnectionFailed(error);
}

void LegacyServerClient::StartPollThread()
{
    // Each tunnel session polls on a thread of its own; the last session's was joined when it
    // ended (StopPollThread), so a reconnected client polls again.
    std::lock_guard<std::mutex> threadLock(m_PollThreadLock);
    if (m_Disposed || m_PollThread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_PollLock);
        m_PollStop = false;
    }
    m_PollThread = std::thread([this] { PollLoop(); });
}

void LegacyServerClient::StopPollThread()
{
    // The stop flag is set under the thread lock too, so that a start cannot clear it between
    // here and the join (which would then wait for a loop that never ends).
    std::lock_guard<std::mutex> threadLock(m_PollThreadLock);
    {
        std::lock_guard<std::mutex> lock(m_PollLock);
        m_PollStop = true;
    }
    m_PollWake.notify_all();
    if (m_PollThread.joinable() && m_PollThread.get_id() != std::this_thread::get_id())
        m_PollThread.join();
}

void LegacyServerClient::PollLoop()
{
    std::unique_lock<std::mutex> lock(m_PollLock);
    while (!m_PollStop)
    {
        lock.unlock();
        if (m_Tunnel)
            m_Tunnel->Send(LegacyLiterals::Tunnel::kPollCommand);
        lock.lock();
        m_PollWake.wait_for(lock, std::chrono::milliseconds(std::max(1, PollInterval.load())),
                            [this] { return m_PollStop; });
    }
}

// ---- Sending -----------------------------------------------------------------------------------

std::string LegacyServerClient::MakeXmlHeader(const LegacyHeader& header)
{
    using namespace LegacyLiterals;
    std::string text = kEnvelopeOpen;
    for (const auto& [key, value] : header)
        text += std::string(kHeaderSeparator) + key + kAttributeOpen + value + kAttributeClose;
    text += ">";
    return text;
}

std::string LegacyServerClient::MakeXmlMessage(const LegacyHeader& header, const std::string& action, int32_t roomId,
                                               const std::string& body)
{
    using namespace LegacyLiterals;
    return MakeXmlHeader(header) + kBodyOpen + action + kBodyRoom + std::to_string(roomId) + kBodyOpenEnd + body +
           kBodyClose + kEnvelopeClose;
}

void LegacyServerClient::SendXmlMessage(const LegacyHeader& header, const std::string& action, int32_t roomId,
                                        const std::string& body)
{
    using namespace LegacyLiterals;
    const std::string text = MakeXmlMessage(header, action, roomId, body);
    if (Debug)
    {
        std::string shown = text;
        if (action == Request::kLogin)
            shown = legacyclient_detail::MaskAfter(text, Body::kLoginPassword);
        else if (action == Request::kJoin)
            shown = legacyclient_detail::MaskAfter(text, Body::kJoinPassword);
        DebugMessage("[Sending]: " + shown);
    }
    Send(text);
}

void LegacyServerClient::SendStringMessage(const std::string& text)
{
    DebugMessage("[Sending - STR]: " + text);
    Send(text);
}

void LegacyServerClient::SendJsonMessage(const std::string& text)
{
    DebugMessage("[Sending - JSON]: " + text);
    Send(text);
}

void LegacyServerClient::Send(const std::string& text)
{
    if (m_TunnelMode && m_Tunnel)
        m_Tunnel->Send(text);
    else
        WriteToSocket(text);
}

// ---- Receiving ---------------------------------------------------------------------------------

void LegacyServerClient::HandleMessage(const std::string& text)
{
    using namespace LegacyLiterals;
    if (text != kQuietMessage)
        DebugMessage("[ RECEIVED ]: " + text + ", (len: " + std::to_string(legacyclient_detail::CharacterCount(text)) + ")");
    if (text.empty())
        return;
    const char first = text[0];
    if (first == kXmlMarker)
        HandleXmlMessage(text);
    else if (first == kStringMarker)
        HandleStringMessage(text);
    else if (first == kJsonMarker)
        HandleJsonMessage(text);
}

void LegacyServerClient::RunHandler(LegacyMessageHandler* handler, const LegacyPayload& payload,
                                    const std::string& format)
{
    // One bad message is dropped; the connection and the messages after it go on.
    try
    {
        handler->HandleMessage(payload, format);
    }
    catch (const LegacyError& failure)
    {
        LegacyConsole::WriteLine(true, std::string("[legacy client] message dropped: ") + failure.what());
        DebugMessage(std::string("Message dropped: ") + failure.what());
    }
}

void LegacyServerClient::HandleXmlMessage(const std::string& text)
{
    pugi::xml_document document;
    LoadLegacyXml(document, text, "Received XML");
    const std::string type = LegacyXmlPath::ReadText(document, LegacyLiterals::kTypePath);
    LegacyMessageHandler* handler = FindHandler(type);
    if (!handler)
        return;
    LegacyPayload payload;
    payload.xml = &document;
    RunHandler(handler, payload, LegacyLiterals::kXmlFormat);
}

void LegacyServerClient::HandleStringMessage(const std::string& text)
{
    using namespace LegacyLiterals;
    if (text.size() < 2)
        return; // no room for the opening and closing markers
    const std::string inner = text.substr(1, text.size() - 2);
    std::vector<std::string> fields;
    size_t start = 0;
    while (true)
    {
        const size_t found = inner.find(kStringMarker, start);
        if (found == std::string::npos)
        {
            fields.push_back(inner.substr(start));
            break;
        }
        fields.push_back(inner.substr(start, found - start));
        start = found + 1;
    }
    LegacyMessageHandler* handler = FindHandler(fields.front());
    if (!handler)
        return;
    std::string joined;
    for (size_t i = 1; i < fields.size(); ++i)
    {
        if (i > 1)
            joined += kStringMarker;
        joined += fields[i];
    }
    LegacyPayload payload;
    payload.text = &joined;
    RunHandler(handler, payload, kStringFormat);
}

void LegacyServerClient::HandleJsonMessage(const std::string& text)
{
    using namespace LegacyLiterals;
    rapidjson::Document document;
    if (const OutsideJsonStatus status = ParseOutsideJson(document, text, "Received JSON"); !status)
        throw LegacyError(LegacyErrorKind::Parse, status.message);
    if (!document.IsObject())
        throw LegacyError(LegacyErrorKind::InvalidCast, "Received JSON is not an object");
    // HasMember and operator[] rather than member iterators: their comparison is ambiguous in C++20.
    if (!document.HasMember(Json::kTypeKey) || !document[Json::kTypeKey].IsString())
        throw LegacyError(LegacyErrorKind::InvalidCast, "Received JSON has no message type text");
    const rapidjson::Value& type = document[Json::kTypeKey];
    LegacyMessageHandler* handler = FindHandler(std::string(type.GetString(), type.GetStringLength()));
    if (!handler)
        return;
    LegacyPayload payload;
    payload.json = document.HasMember(Json::kBodyKey) ? &document[Json::kBodyKey] : nullptr;
    RunHandler(handler, payload, kJsonFormat);
}

// ---- Events ------------------------------------------------------------------------------------

void LegacyServerClient::RaiseEvent(const LegacyEvent& event)
{
    if (QueueEvents)
    {
        std::lock_guard<std::mutex> lock(m_QueueLock);
        m_Queue.push_back(event);
        return;
    }
    DispatchEvent(event);
}

void LegacyServerClient::ProcessEvents()
{
    // A program keeps its client for its whole run and may never connect again: the threads
    // that ended are joined here, as their ends are handled, not at the next Connect or request.
    JoinFinishedConnectThread();
    if (m_Tunnel)
        m_Tunnel->JoinEndedRequests();
    if (!QueueEvents)
        return;
    // Most frames have no events: the copy (whose deque allocates as it is made) is made only for
    // some. Only this thread takes events out, so the queue stays non-empty in between.
    {
        std::lock_guard<std::mutex> lock(m_QueueLock);
        if (m_Queue.empty())
            return;
    }
    std::deque<LegacyEvent> copy;
    {
        std::lock_guard<std::mutex> lock(m_QueueLock);
        copy.swap(m_Queue);
    }
    while (!copy.empty())
    {
        const LegacyEvent event = std::move(copy.front());
        copy.pop_front();
        DispatchEvent(event);
    }
}

void LegacyServerClient::DebugMessage(const std::string& text)
{
    if (!Debug)
        return;
    auto params = std::make_shared<LegacyParams>();
    (*params)[LegacyLiterals::Key::kMessage] = text;
    RaiseEvent(LegacyEvent(LegacyEventKind::DebugMessage, params));
}

void LegacyServerClient::DispatchEvent(const LegacyEvent& event)
{
    using namespace legacyclient_detail;
    using namespace LegacyLiterals::Key;
    LegacyEventKind kind;
    if (!LegacyEventKindOf(event.GetType(), &kind))
    {
        DebugMessage("Unknown event type: " + event.GetType());
        return;
    }
    if (m_Handlers.Slot(LegacyEventSlot(kind)).Count() == 0)
    {
        LegacyConsole::WriteLine(true, std::string("[legacy client] no subscriber for event ") + event.GetType());
        return;
    }
    const LegacyParams* p = event.GetParams().get();
    auto& h = m_Handlers;
    switch (kind)
    {
    case LegacyEventKind::PlainNotice: h.PlainNotice().Invoke(TakeText(p, kMessage)); break;
    case LegacyEventKind::BuddyList:
    {
        auto list = TakeShared<std::shared_ptr<LegacyBuddyList>>(p, kBuddyList);
        h.BuddyList().Invoke(list ? list->Snapshot() : std::vector<LegacyBuddyPtr>());
        break;
    }
    case LegacyEventKind::BuddyListError: h.BuddyListError().Invoke(TakeText(p, kError)); break;
    case LegacyEventKind::BuddyUpdate: h.BuddyUpdate().Invoke(TakeShared<LegacyBuddyPtr>(p, kBuddy)); break;
    case LegacyEventKind::NamedNotice: h.NamedNotice().Invoke(TakeText(p, kSender), TakeText(p, kMessage)); break;
    case LegacyEventKind::IdList:
    {
        auto list = TakeShared<std::shared_ptr<LegacyIdList>>(p, kIdList);
        h.IdList().Invoke(list ? list->Snapshot() : std::vector<int32_t>());
        break;
    }
    case LegacyEventKind::ReservedText: h.ReservedText().Invoke(TakeText(p, kMessage)); break;
    case LegacyEventKind::ReservedEmpty: h.ReservedEmpty().Invoke(); break;
    case LegacyEventKind::ConnectionResult:
        h.ConnectionResult().Invoke(TakeValue<bool>(p, kSuccess), TakeText(p, kError));
        break;
    case LegacyEventKind::ConnectionLost: h.ConnectionLost().Invoke(); break;
    case LegacyEventKind::ErrorNotice: h.ErrorNotice().Invoke(TakeText(p, kError)); break;
    case LegacyEventKind::DebugMessage: h.DebugMessage().Invoke(TakeText(p, kMessage)); break;
    case LegacyEventKind::ExtensionResponse:
    {
        std::any data;
        if (p)
            if (auto it = p->find(kData); it != p->end())
                data = it->second;
        h.ExtensionResponse().Invoke(data, TakeText(p, kFormat));
        break;
    }
    case LegacyEventKind::RoomJoined: h.RoomJoined().Invoke(TakeShared<LegacyRoomPtr>(p, kRoom)); break;
    case LegacyEventKind::RoomJoinError: h.RoomJoinError().Invoke(TakeText(p, kError)); break;
    case LegacyEventKind::SignInResult:
        h.SignInResult().Invoke(TakeValue<bool>(p, kSuccess), TakeText(p, kName), TakeText(p, kError));
        break;
    case LegacyEventKind::SignedOut: h.SignedOut().Invoke(); break;
    case LegacyEventKind::SenderNotice:
        h.SenderNotice().Invoke(TakeText(p, kMessage), TakeShared<LegacyUserPtr>(p, kSender));
        break;
    case LegacyEventKind::ObjectMessage:
        h.ObjectMessage().Invoke(TakeShared<LegacyDataObjectPtr>(p, kDataObject), TakeShared<LegacyUserPtr>(p, kSender));
        break;
    case LegacyEventKind::PrivateMessage:
        h.PrivateMessage().Invoke(TakeText(p, kMessage), TakeShared<LegacyUserPtr>(p, kSender),
                                  TakeValue<int32_t>(p, kRoomId), TakeValue<int32_t>(p, kUserId));
        break;
    case LegacyEventKind::RoomMessage:
        h.RoomMessage().Invoke(TakeText(p, kMessage), TakeShared<LegacyUserPtr>(p, kSender),
                               TakeValue<int32_t>(p, kRoomId));
        break;
    case LegacyEventKind::Token: h.Token().Invoke(TakeText(p, kAnswer)); break;
    case LegacyEventKind::RoomAdded: h.RoomAdded().Invoke(TakeShared<LegacyRoomPtr>(p, kRoom)); break;
    case LegacyEventKind::RoomDeleted: h.RoomDeleted().Invoke(TakeShared<LegacyRoomPtr>(p, kRoom)); break;
    case LegacyEventKind::RoomLeft: h.RoomLeft().Invoke(TakeValue<int32_t>(p, kRoomId)); break;
    case LegacyEventKind::RoomList: h.RoomList().Invoke(TakeShared<LegacyRoomTablePtr>(p, kRoomList)); break;
    case LegacyEventKind::RoomVariablesUpdate:
        h.RoomVariablesUpdate().Invoke(TakeShared<LegacyRoomPtr>(p, kRoom),
                                       TakeShared<LegacyChangedNamesPtr>(p, kChangedVariables));
        break;
    case LegacyEventKind::RoundTripResponse: h.RoundTripResponse().Invoke(TakeValue<int32_t>(p, kElapsed)); break;
    case LegacyEventKind::SwitchedToSpectator:
        h.SwitchedToSpectator().Invoke(TakeValue<bool>(p, kSuccess), TakeValue<int32_t>(p, kPlayerId),
                                       TakeShared<LegacyRoomPtr>(p, kRoom));
        break;
    case LegacyEventKind::SwitchedToPlayer:
        h.SwitchedToPlayer().Invoke(TakeValue<bool>(p, kSuccess), TakeValue<int32_t>(p, kPlayerId),
                                    TakeShared<LegacyRoomPtr>(p, kRoom));
        break;
    case LegacyEventKind::RoomCountUpdate: h.RoomCountUpdate().Invoke(TakeShared<LegacyRoomPtr>(p, kRoom)); break;
    case LegacyEventKind::UserEnteredRoom:
        h.UserEnteredRoom().Invoke(TakeValue<int32_t>(p, kRoomId), TakeShared<LegacyUserPtr>(p, kUser));
        break;
    case LegacyEventKind::UserLeftRoom:
        h.UserLeftRoom().Invoke(TakeValue<int32_t>(p, kRoomId), TakeValue<int32_t>(p, kUserId), TakeText(p, kUserName));
        break;
    case LegacyEventKind::UserVariablesUpdate:
        h.UserVariablesUpdate().Invoke(TakeShared<LegacyUserPtr>(p, kUser),
                                       TakeShared<LegacyChangedNamesPtr>(p, kChangedVariables));
        break;
    }
}

// ---- Session state -----------------------------------------------------------------------------

LegacyRoomPtr LegacyServerClient::GetRoom(int32_t id)
{
    const LegacyRoomTablePtr rooms = GetRoomTable();
    if (rooms->empty())
    {
        DebugMessage("Room list is empty");
        return nullptr;
    }
    auto it = rooms->find(id);
    return it == rooms->end() ? nullptr : it->second;
}

LegacyRoomTablePtr LegacyServerClient::GetRoomTable() const
{
    std::lock_guard<std::mutex> lock(m_StateLock);
    return m_Rooms;
}

void LegacyServerClient::SetRoomTable(LegacyRoomTablePtr table)
{
    std::lock_guard<std::mutex> lock(m_StateLock);
    m_Rooms = table ? std::move(table) : std::make_shared<LegacyRoomTable>();
}

void LegacyServerClient::StoreRoom(const LegacyRoomPtr& room)
{
    std::lock_guard<std::mutex> lock(m_StateLock);
    (*m_Rooms)[room->GetId()] = room;
}

LegacyRoomPtr LegacyServerClient::RemoveRoom(int32_t id)
{
    std::lock_guard<std::mutex> lock(m_StateLock);
    auto it = m_Rooms->find(id);
    if (it == m_Rooms->end())
        return nullptr;
    LegacyRoomPtr room = it->second;
    m_Rooms->erase(it);
    return room;
}

LegacyBuddyVariables LegacyServerClient::GetOwnBuddyVariables() const
{
    std::lock_guard<std::mutex> lock(m_StateLock);
    return m_OwnBuddyVariables;
}

void LegacyServerClient::SetOwnBuddyVariables(LegacyBuddyVariables variables)
{
    std::lock_guard<std::mutex> lock(m_StateLock);
    m_OwnBuddyVariables = std::move(variables);
}

std::string LegacyServerClient::GetUserName() const
{
    std::lock_guard<std::mutex> lock(m_StateLock);
    return m_UserName;
}

void LegacyServerClient::SetSignedIn(int32_t userId, const std::string& name, bool status)
{
    m_StatusFlag = status;
    m_UserId = userId;
    m_PlayerId = -1;
    std::lock_guard<std::mutex> lock(m_StateLock);
    m_UserName = name;
}

std::chrono::steady_clock::time_point LegacyServerClient::GetRoundTripStart() const
{
    std::lock_guard<std::mutex> lock(m_StateLock);
    return m_RoundTripStart;
}
