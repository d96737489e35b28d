#include "ServerClient/Legacy/LegacyHttpTunnel.h"

#include "ServerClient/Legacy/LegacyErrors.h"
#include "ServerClient/Legacy/LegacyMessageReader.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace legacytunnel_detail
{
using namespace LegacyLiterals::Tunnel;

std::vector<std::string> SplitAt(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true)
    {
        const size_t found = text.find(separator, start);
        if (found == std::string::npos)
        {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, found - start));
        start = found + separator.size();
    }
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t written = ::send(fd, data, size, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}
} // namespace legacytunnel_detail

std::any LegacyTunnelEvent::GetParam(const std::string& name) const
{
    if (!m_Params)
        return {};
    auto it = m_Params->find(name);
    return it == m_Params->end() ? std::any() : it->second;
}

std::string LegacyTunnelCodec::Encode(const std::string& sessionId, const std::string& message)
{
    return sessionId + message;
}

std::string LegacyTunnelCodec::Decode(const std::string& reply)
{
    using namespace LegacyLiterals::Tunnel;
    if (reply.empty() || reply[0] != kConnectionMarker)
        return std::string();
    if (reply.size() < size_t(kSessionIdLength) + 1)
        throw LegacyError(LegacyErrorKind::OutOfRange, "Connection reply too short for a session id");
    return reply.substr(1, kSessionIdLength);
}

LegacyHttpTunnel::LegacyHttpTunnel(std::function<void(const std::string&)> debug) : m_Debug(std::move(debug)) {}

LegacyHttpTunnel::~LegacyHttpTunnel()
{
    m_Stopping = true;
    std::vector<std::pair<std::thread, std::shared_ptr<std::atomic<bool>>>> threads;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        for (int fd : m_OpenSockets)
            ::shutdown(fd, SHUT_RDWR);
        threads.swap(m_Threads);
    }
    for (auto& entry : threads)
        if (entry.first.joinable())
        {
            if (entry.first.get_id() == std::this_thread::get_id())
                entry.first.detach();
            else
                entry.first.join();
        }
}

void LegacyHttpTunnel::AddEventListener(const std::string& type, LegacyTunnelHandler handler)
{
    using namespace LegacyLiterals::Tunnel;
    std::lock_guard<std::mutex> lock(m_Lock);
    if (type == kConnectEvent)
        m_OnConnect = std::move(handler);
    else if (type == kCloseEvent)
        m_OnClose = std::move(handler);
    else if (type == kErrorEvent)
        m_OnError = std::move(handler);
    else if (type == kDataEvent)
        m_OnData = std::move(handler);
}

std::string LegacyHttpTunnel::GetSessionId() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_SessionId;
}

bool LegacyHttpTunnel::IsCurrentSession(uint64_t session) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return session == m_Session;
}

void LegacyHttpTunnel::EndSessionLocked()
{
    // Caller holds m_Lock. A new number: the requests of the session ended keep the old one.
    ++m_Session;
    m_SessionId.clear();
    m_Connected = false;
}

void LegacyHttpTunnel::Connect(const std::string& host, int32_t port)
{
    Request request;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        EndSessionLocked();
        m_Host = host;
        m_Port = port;
        request = {LegacyLiterals::Tunnel::kConnectCommand, std::string(), m_Host, m_Port, m_Session};
    }
    StartRequest(std::move(request));
}

void LegacyHttpTunnel::Close()
{
    Request request;
    bool tell = false;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        tell = m_Connected.load();
        request = {LegacyLiterals::Tunnel::kDisconnectCommand, m_SessionId, m_Host, m_Port, m_Session};
        EndSessionLocked();
    }
    if (tell) // before a session exists there is nothing to tell the server
        StartRequest(std::move(request));
}

void LegacyHttpTunnel::Debug(const std::string& text) const
{
    if (m_Debug)
        m_Debug(text);
}

void LegacyHttpTunnel::Fire(LegacyTunnelHandler LegacyHttpTunnel::*handler, const Request& request,
                            const std::string& type, std::shared_ptr<std::map<std::string, std::any>> params) const
{
    LegacyTunnelHandler call;
    bool current = false;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        current = request.session == m_Session;
        if (current)
            call = this->*handler;
    }
    if (!current)
        Debug("[tunnel] " + type + " of an ended session dropped");
    else if (call)
        call(LegacyTunnelEvent(type, std::move(params), request.session));
}

void LegacyHttpTunnel::ReapFinished()
{
    // Caller holds m_Lock.
    for (auto it = m_Threads.begin(); it != m_Threads.end();)
    {
        if (it->second->load())
        {
            it->first.join();
            it = m_Threads.erase(it);
        }
        else
            ++it;
    }
}

void LegacyHttpTunnel::JoinEndedRequests()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    ReapFinished();
}

bool LegacyHttpTunnel::HoldsEndedRequests() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return std::any_of(m_Threads.begin(), m_Threads.end(), [](const auto& entry) { return entry.second->load(); });
}

void LegacyHttpTunnel::Send(const std::string& message)
{
    Request request;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // A poll without a session could only be answered by a close, which would end the
        // session being connected; the connect command alone goes out before there is one.
        if (!m_Connected && message != LegacyLiterals::Tunnel::kConnectCommand)
            return; // no session yet: dropped
        request = {message, m_SessionId, m_Host, m_Port, m_Session};
    }
    StartRequest(std::move(request));
}

void LegacyHttpTunnel::StartRequest(Request request)
{
    if (m_Stopping)
        return;
    Debug("[tunnel] sending: " + request.message + " [end]");
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard<std::mutex> lock(m_Lock);
    ReapFinished();
    m_Threads.emplace_back(std::thread([this, request = std::move(request), done] {
                               PostRequest(request);
                               done->store(true);
                           }),
                           done);
}

void LegacyHttpTunnel::PostRequest(const Request& request)
{
    using namespace LegacyLiterals::Tunnel;
    const std::string& host = request.host;
    const int32_t port = request.port;
    int fd = -1;
    std::string failure;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    if (port <= 0 || port > 65535)
        failure = "Invalid port " + std::to_string(port);
    else if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
        failure = "Not a numeric IP address: " + host;
    else
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            failure = std::string("socket: ") + std::strerror(errno);
        else
        {
            {
                std::lock_guard<std::mutex> lock(m_Lock);
                m_OpenSockets.insert(fd);
            }
            if (m_Stopping || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                failure = std::string("connect: ") + std::strerror(errno);
        }
    }
    auto forget = [&] {
        if (fd < 0)
            return;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_OpenSockets.erase(fd);
        }
        ::close(fd);
        fd = -1;
    };
    if (!failure.empty())
    {
        forget();
        Debug("[tunnel] connection failed: " + failure);
        auto params = std::make_shared<std::map<std::string, std::any>>();
        (*params)[kErrorKey] = failure;
        Fire(&LegacyHttpTunnel::m_OnError, request, kErrorEvent, params);
        return;
    }
    Exchange(fd, request);
    forget();
}

void LegacyHttpTunnel::Exchange(int fd, const Request& request)
{
    using namespace LegacyLiterals::Tunnel;
    try
    {
        const std::string body = std::string(kBodyPrefix) + LegacyTunnelCodec::Encode(request.sessionId, request.message);
        char length[64];
        std::snprintf(length, sizeof length, kLengthHeader, int(body.size()));
        std::string wire = std::string(kRequestHead) + kFixedHeaders + length + kLineBreak + body;
        wire.push_back('\0'); // closes the request for the server; not counted in the length
        if (!legacytunnel_detail::WriteAll(fd, wire.data(), wire.size()))
            throw LegacyError(LegacyErrorKind::Socket, std::string("write: ") + std::strerror(errno));

        // The answer ends when the server closes the connection. Only the bytes read are
        // decoded; the whole answer is decoded at once so a character split between reads
        // stays whole.
        std::string raw;
        char buffer[4096];
        while (true)
        {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            if (raw.size() + size_t(got) > MaxAnswerBytes.load())
                throw LegacyError(LegacyErrorKind::OutOfRange, "Tunnel answer exceeds the limit of " +
                                                                   std::to_string(MaxAnswerBytes.load()) + " bytes");
            raw.append(buffer, size_t(got));
        }
        HandleAnswer(request, LegacyDecodeUtf8(raw.data(), raw.size()));
    }
    catch (const std::exception& failure)
    {
        Debug(std::string("[tunnel] exchange failed: ") + failure.what());
        Fire(&LegacyHttpTunnel::m_OnClose, request, kCloseEvent, nullptr);
    }
}

void LegacyHttpTunnel::HandleAnswer(const Request& request, const std::string& answer)
{
    using namespace LegacyLiterals::Tunnel;
    const size_t separator = answer.find(kHeaderSeparator);
    if (separator == std::string::npos)
        throw LegacyError(LegacyErrorKind::OutOfRange, "Tunnel answer has no header separator");
    std::string body = answer.substr(separator + std::strlen(kHeaderSeparator));
    const size_t further = body.find(kHeaderSeparator);
    if (further != std::string::npos)
        body.resize(further); // parts after a second separator are ignored
    std::string cleaned;
    cleaned.reserve(body.size());
    for (char c : body)
        if (c != '\0')
            cleaned += c;
    Debug("[tunnel] answer: " + cleaned + " [end]");
    if (cleaned.empty())
        return;
    if (cleaned[0] == kConnectionMarker)
    {
        const std::string sessionId = LegacyTunnelCodec::Decode(cleaned);
        enum class Outcome { Connected, Already, Ended } outcome = Outcome::Connected;
        {
            // The id is taken only by the session that asked for it: the reply to a connect
            // whose session has since ended (closed, or replaced by a later Connect) is stale.
            std::lock_guard<std::mutex> lock(m_Lock);
            if (request.session != m_Session)
                outcome = Outcome::Ended;
            else if (!m_SessionId.empty())
                outcome = Outcome::Already;
            else
            {
                m_SessionId = sessionId;
                m_Connected = true;
            }
        }
        if (outcome == Outcome::Already)
            Debug("[tunnel] already connected; second connection reply ignored");
        else if (outcome == Outcome::Ended)
            Debug("[tunnel] connection reply of an ended session ignored");
        if (outcome != Outcome::Connected)
            return;
        auto params = std::make_shared<std::map<std::string, std::any>>();
        (*params)[kSessionIdKey] = sessionId;
        (*params)[kSuccessKey] = true;
        Fire(&LegacyHttpTunnel::m_OnConnect, request, kConnectEvent, params);
        return;
    }
    for (const std::string& line : legacytunnel_detail::SplitAt(cleaned, kLineBreak))
    {
        if (line.empty())
            continue;
        if (line.rfind(kCloseMarker, 0) == 0)
            Fire(&LegacyHttpTunnel::m_OnClose, request, kCloseEvent, nullptr);
        else
        {
            auto params = std::make_shared<std::map<std::string, std::any>>();
            (*params)[kDataKey] = line;
            Fire(&LegacyHttpTunnel::m_OnData, request, kDataEvent, params);
        }
    }
}
