#include "ServerClient/Transport/HttpTunnelClient.h"

#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/ServerLogger.h"
#include "ServerClient/Data/WireBuffer.h"
#include "ServerClient/Transport/OneShotTimer.h"
#include "ServerClient/Transport/ProtocolLiterals.h"
#include "ServerClient/Transport/TransportLog.h"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace httptunnel_detail
{
using namespace ProtocolLiterals::HttpTunnel;

constexpr size_t kChunk = 4096;
constexpr size_t kMaxEscapable = 32767;
constexpr int32_t kFallbackPollInterval = 300;
constexpr const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Replaces invalid sequences with U+FFFD, one per bad byte.
std::string DecodeUtf8Lossy(const char* data, size_t size)
{
    static const char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(size);
    size_t i = 0;
    while (i < size)
    {
        const auto c = static_cast<unsigned char>(data[i]);
        size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool valid = length != 0 && i + length <= size;
        for (size_t k = 1; valid && k < length; ++k)
            valid = (static_cast<unsigned char>(data[i + k]) & 0xC0) == 0x80;
        if (valid && length == 2 && c < 0xC2)
            valid = false;
        if (!valid)
        {
            out += kReplacement;
            ++i;
            continue;
        }
        out.append(data + i, length);
        i += length;
    }
    return out;
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        const size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

// Host and port of "scheme://host:port/path".
bool ParseUrl(const std::string& url, std::string& host, std::string& port)
{
    const std::string scheme = kUrlScheme;
    if (url.rfind(scheme, 0) != 0)
        return false;
    const size_t hostStart = scheme.size();
    const size_t pathStart = url.find('/', hostStart);
    const std::string authority = url.substr(hostStart, pathStart == std::string::npos ? std::string::npos : pathStart - hostStart);
    const size_t colon = authority.rfind(kUrlPortSeparator[0]);
    if (colon == std::string::npos)
        return false;
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
    return !host.empty() && !port.empty();
}

class Connection
{
public:
    ~Connection()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd = -1;
};

std::string ErrnoText(int code) { return std::strerror(code); }
} // namespace httptunnel_detail

// ---- Helpers ------------------------------------------------------------------------------------

std::string TunnelBase64Encode(const uint8_t* data, size_t size)
{
    using httptunnel_detail::kBase64;
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    for (size_t i = 0; i < size; i += 3)
    {
        const uint32_t b0 = data[i];
        const uint32_t b1 = i + 1 < size ? data[i + 1] : 0;
        const uint32_t b2 = i + 2 < size ? data[i + 2] : 0;
        const uint32_t triple = (b0 << 16) | (b1 << 8) | b2;
        out += kBase64[(triple >> 18) & 63];
        out += kBase64[(triple >> 12) & 63];
        out += i + 1 < size ? kBase64[(triple >> 6) & 63] : '=';
        out += i + 2 < size ? kBase64[triple & 63] : '=';
    }
    return out;
}

std::vector<uint8_t> TunnelBase64Decode(const std::string& text)
{
    if (text.size() % 4 != 0)
        throw ServerClientError("Invalid base64 payload: its length is not a multiple of four");
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4)
    {
        int values[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k)
        {
            const char c = text[i + k];
            if (c == '=' && i + 4 == text.size() && k >= 2)
            {
                values[k] = 0;
                ++padding;
                continue;
            }
            values[k] = padding ? -1 : httptunnel_detail::Base64Value(c);
            if (values[k] < 0)
                throw ServerClientError("Invalid base64 payload");
        }
        const uint32_t triple = (uint32_t(values[0]) << 18) | (uint32_t(values[1]) << 12) | (uint32_t(values[2]) << 6) | uint32_t(values[3]);
        out.push_back(uint8_t(triple >> 16));
        if (padding < 2)
            out.push_back(uint8_t(triple >> 8));
        if (padding < 1)
            out.push_back(uint8_t(triple));
    }
    return out;
}

std::string TunnelEscapeUriData(const std::string& text)
{
    if (text.size() >= httptunnel_detail::kMaxEscapable)
        throw ServerClientError("The tunnel request is too long to escape");
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char ch : text)
    {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c && std::strchr("-_.!~*'()", c)))
        {
            out += char(c);
            continue;
        }
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

// ---- One exchange -------------------------------------------------------------------------------

void TunnelHttpRequest::Report(bool error, const std::string& text)
{
    if (m_Callback)
        m_Callback(error, text);
}

void TunnelHttpRequest::Execute(const std::string& url, const std::string& fieldName, const std::string& escapedBody)
{
    using namespace httptunnel_detail;
    std::string host, port;
    if (!ParseUrl(url, host, port))
    {
        Report(true, "Tunnel connection failed: invalid URL " + url);
        return;
    }
    Connection connection;
    {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const int resolved = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
        if (resolved != 0)
        {
            Report(true, std::string("Tunnel connection failed: ") + gai_strerror(resolved));
            return;
        }
        int lastError = 0;
        for (addrinfo* at = found; at; at = at->ai_next)
        {
            const int fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
            if (fd < 0)
            {
                lastError = errno;
                continue;
            }
            timeval timeout{m_IoTimeoutMs / 1000, (m_IoTimeoutMs % 1000) * 1000};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
            if (::connect(fd, at->ai_addr, at->ai_addrlen) == 0)
            {
                connection.fd = fd;
                break;
            }
            lastError = errno;
            ::close(fd);
        }
        ::freeaddrinfo(found);
        if (connection.fd < 0)
        {
            Report(true, "Tunnel connection failed: " + ErrnoText(lastError));
            return;
        }
    }
    std::string answer;
    bool failed = false;
    std::string failure;
    try
    {
        const std::string form = fieldName + kFormSeparator + escapedBody;
        char lengthHeader[64];
        std::snprintf(lengthHeader, sizeof lengthHeader, kContentLengthFormat, int(form.size()));
        std::string request = std::string(kRequestLine) + kHeaderLines + lengthHeader + kHeaderEnd + form;
        request.push_back('\0');
        size_t written = 0;
        while (written < request.size())
        {
            const ssize_t n = ::send(connection.fd, request.data() + written, request.size() - written, MSG_NOSIGNAL);
            if (n <= 0)
                throw std::runtime_error("write failed: " + ErrnoText(errno));
            written += size_t(n);
        }
        size_t total = 0;
        for (;;)
        {
            char chunk[kChunk];
            const ssize_t n = ::recv(connection.fd, chunk, sizeof chunk, 0);
            if (n < 0)
                throw std::runtime_error("read failed: " + ErrnoText(errno));
            if (n == 0)
                break;
            total += size_t(n);
            if (total > m_MaxAnswerBytes)
                throw std::runtime_error("the answer is longer than " + std::to_string(m_MaxAnswerBytes) + " bytes");
            answer += DecodeUtf8Lossy(chunk, size_t(n));
        }
    }
    catch (const std::exception& e)
    {
        failed = true;
        failure = std::string("Tunnel exchange failed: ") + e.what();
    }
    // The outcome goes out first; only a failing close adds a second, error, report.
    if (failed)
        Report(true, failure);
    else
    {
        const size_t head = answer.find(kAnswerSeparatorPattern);
        if (head == std::string::npos)
            Report(true, "Tunnel answer without a header block");
        else
        {
            std::string body = answer.substr(head + std::strlen(kAnswerSeparatorPattern));
            const size_t next = body.find(kAnswerSeparatorPattern);
            if (next != std::string::npos)
                body.resize(next);
            while (!body.empty() && body.back() == ' ')
                body.pop_back();
            Report(false, body);
        }
    }
    const int fd = connection.fd;
    connection.fd = -1;
    if (::close(fd) != 0)
        Report(true, "Tunnel connection close failed: " + ErrnoText(errno));
}

// ---- Tunnel client ------------------------------------------------------------------------------

namespace httptunnel_detail
{
std::shared_ptr<TunnelChannel> MakeTunnel(TransportClient& client) { return HttpTunnelClient::Make(client); }
} // namespace httptunnel_detail

void HttpTunnelClient::Install() { TransportClient::SetTunnelFactory(&httptunnel_detail::MakeTunnel); }

std::shared_ptr<TunnelChannel> HttpTunnelClient::Make(TransportClient& client) { return std::make_shared<HttpTunnelClient>(client); }

HttpTunnelClient::HttpTunnelClient(TransportClient& client)
    : m_Client(&client), m_Host(ProtocolLiterals::HttpTunnel::kInitialHost), m_Debug(client.IsDebug()),
      m_Dispatcher(this, "HttpTunnelClient"), m_Logger(client.Logger())
{
}

HttpTunnelClient::~HttpTunnelClient()
{
    std::unique_ptr<OneShotTimer> timer;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        timer = std::move(m_PollTimer);
    }
}

void HttpTunnelClient::SetPollInterval(int32_t milliseconds)
{
    m_PollInterval.store(milliseconds >= 50 && milliseconds <= 5000 ? milliseconds : httptunnel_detail::kFallbackPollInterval);
}

std::string HttpTunnelClient::GetSessionId() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_SessionId;
}

std::string HttpTunnelClient::GetHost() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Host;
}

std::string HttpTunnelClient::GetTunnelUrl() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_TunnelUrl;
}

void HttpTunnelClient::Connect(const std::string& host, int32_t port)
{
    using namespace ProtocolLiterals::HttpTunnel;
    if (m_Connected.load())
        throw ServerClientError("The HTTP tunnel is already connected");
    // The receive limit bounds one packet; an answer carries base64 of what was received,
    // so it may be a third longer, plus its head.
    const size_t limit = size_t(std::max<int32_t>(m_Client->GetMaxIncomingPacketSize(), 0));
    m_DerivedAnswerBytes.store((limit + 16 + 2) / 3 * 4 + 4096);
    m_IoTimeoutMs.store(std::max<int32_t>(m_Client->GetConnectTimeoutMs(), 1));
    std::string url;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Host = host;
        m_Port.store(port);
        m_TunnelUrl = std::string(kUrlScheme) + host + kUrlPortSeparator + std::to_string(port) + kUrlPath;
        url = m_TunnelUrl;
    }
    if (m_Debug)
        TransportLogDebug(m_Logger.get(), "HTTP tunnel URL: " + url);
    SendRequest(kConnectCommand, std::any());
}

void HttpTunnelClient::Send(const std::shared_ptr<WireBuffer>& packet)
{
    if (!m_Connected.load())
        throw ServerClientError("Data cannot be sent: the HTTP tunnel is not connected");
    SendRequest(ProtocolLiterals::HttpTunnel::kDataCommand, packet);
}

void HttpTunnelClient::SendCommand(const std::string& command) { SendRequest(command, std::any()); }

void HttpTunnelClient::Poll()
{
    if (m_Connected.load())
        SendRequest(ProtocolLiterals::HttpTunnel::kPollCommand, std::any());
}

void HttpTunnelClient::AddEventListener(const std::string& type, const ServerEventListener& listener)
{
    m_Dispatcher.AddEventListener(type, listener);
}

void HttpTunnelClient::DispatchEvent(ServerEvent& event) { m_Dispatcher.DispatchEvent(event); }

std::string HttpTunnelClient::BuildRequestBody(const std::string& command, const std::any& data) const
{
    using namespace ProtocolLiterals::HttpTunnel;
    std::string session = GetSessionId();
    std::string body = session.empty() ? std::string(kNullMarker) : session;
    body += kFieldSeparator;
    body += command.empty() ? std::string(kNullMarker) : command;
    body += kFieldSeparator;
    if (!data.has_value())
        body += kNullMarker;
    else if (const auto* buffer = std::any_cast<std::shared_ptr<WireBuffer>>(&data); buffer && *buffer)
        body += TunnelBase64Encode((*buffer)->Bytes().data(), (*buffer)->Bytes().size());
    else
        body += kNotABuffer;
    return body;
}

void HttpTunnelClient::SendRequest(const std::string& command, const std::any& data)
{
    const std::string body = BuildRequestBody(command, data);
    const std::string escaped = TunnelEscapeUriData(body);
    if (m_Debug)
        TransportLogDebug(m_Logger.get(), "HTTP tunnel request: " + body);
    TunnelHttpRequest request;
    request.SetCallback([this](bool error, const std::string& text) { OnHttpResponse(error, text); });
    const size_t cap = m_MaxAnswerBytes.load();
    request.SetMaxAnswerBytes(cap ? cap : m_DerivedAnswerBytes.load());
    request.SetIoTimeoutMs(m_IoTimeoutMs.load());
    request.Execute(GetTunnelUrl(), ProtocolLiterals::HttpTunnel::kFormField, escaped);
}

void HttpTunnelClient::RaiseEvent(const char* type, std::shared_ptr<ServerEventParams> params)
{
    TunnelEvent event(type, std::move(params));
    m_Dispatcher.DispatchEvent(event);
}

void HttpTunnelClient::RaiseIoError(const std::string& message)
{
    auto params = std::make_shared<ServerEventParams>();
    (*params)[ProtocolLiterals::EventKey::kMessage] = message;
    RaiseEvent(TunnelEvent::IoError, params);
}

void HttpTunnelClient::OnHttpResponse(bool error, const std::string& text)
{
    if (error)
    {
        Close(true);
        RaiseIoError(text);
        return;
    }
    try
    {
        HandleAnswer(text);
    }
    catch (const std::exception& e)
    {
        Close(false);
        RaiseIoError(std::string(e.what()) + " - " + "(no stack trace)");
    }
}

void HttpTunnelClient::HandleAnswer(const std::string& text)
{
    using namespace ProtocolLiterals::HttpTunnel;
    if (m_Debug)
        TransportLogDebug(m_Logger.get(), "HTTP tunnel answer: " + text);
    const std::vector<std::string> fields = httptunnel_detail::Split(text, kFieldSeparator[0]);
    if (fields.size() < 2)
        return;
    const std::string& command = fields[0];
    const std::string& payload = fields[1];
    if (command == kConnectCommand)
    {
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_SessionId = payload;
        }
        m_Connected.store(true);
        RaiseEvent(TunnelEvent::Connect, std::make_shared<ServerEventParams>());
        Poll();
    }
    else if (command == kPollCommand)
    {
        std::shared_ptr<WireBuffer> buffer;
        if (payload != kNullMarker)
            buffer = std::make_shared<WireBuffer>(TunnelBase64Decode(payload));
        if (m_Connected.load())
        {
            std::weak_ptr<HttpTunnelClient> weak = weak_from_this();
            auto timer = std::make_unique<OneShotTimer>(double(m_PollInterval.load()), [weak] {
                if (auto self = weak.lock())
                    self->Poll();
            });
            OneShotTimer* started = timer.get();
            std::unique_ptr<OneShotTimer> previous;
            {
                std::lock_guard<std::mutex> lock(m_Lock);
                previous = std::move(m_PollTimer);
                m_PollTimer = std::move(timer);
                started->Start();
            }
        }
        if (buffer)
        {
            auto params = std::make_shared<ServerEventParams>();
            (*params)[ProtocolLiterals::EventKey::kData] = buffer;
            RaiseEvent(TunnelEvent::Data, params);
        }
    }
    else if (command == kDisconnectCommand)
    {
        Close(false);
        RaiseIoError(kDisconnectMessage);
    }
}

void HttpTunnelClient::Close(bool notify)
{
    if (!m_Connected.exchange(false))
        return;
    std::unique_ptr<OneShotTimer> timer;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_SessionId.clear();
        timer = std::move(m_PollTimer);
    }
    if (timer)
        timer->Stop();
    timer.reset();
    if (notify)
        RaiseEvent(TunnelEvent::Disconnect, std::make_shared<ServerEventParams>());
}
