#include "Tools/GameServer/BinaryTunnelService.h"

#include "Runtime/Core/StringUtilities.h"
#include "ServerClient/Transport/HttpTunnelClient.h"
#include "ServerClient/Transport/ProtocolLiterals.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace gameserver
{
namespace binarytunnel_detail
{
using namespace ProtocolLiterals::HttpTunnel;
constexpr size_t kMaxHead = 8192;
constexpr size_t kMaxBody = size_t(1) << 20;
constexpr size_t kMaxPollBytes = 48 * 1024; // raw bytes per poll answer; the rest waits
constexpr size_t kMaxPending = size_t(4) << 20;
constexpr auto kIdleLimit = std::chrono::seconds(30);
constexpr size_t kRecordLimit = 256;
constexpr const char kLengthName[] = "content-length:";

std::string Unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%' && i + 2 < text.size() + 0 && HexDigitOrNone(text[i + 1]) >= 0 && HexDigitOrNone(text[i + 2]) >= 0)
        {
            out += char(HexDigitOrNone(text[i + 1]) * 16 + HexDigitOrNone(text[i + 2]));
            i += 2;
        }
        else
            out += text[i] == '+' ? ' ' : text[i];
    }
    return out;
}
} // namespace binarytunnel_detail

BinaryTunnelService::BinaryTunnelService(ServerLoop& loop, std::string host, ConnectionHandler* other)
    : m_Loop(loop), m_Host(std::move(host)), m_Other(other)
{
}

BinaryTunnelService::~BinaryTunnelService()
{
    for (auto& entry : m_Sessions)
        if (entry.second.fd >= 0)
            ::close(entry.second.fd);
}

void BinaryTunnelService::DropAll()
{
    while (!m_Sessions.empty())
        EndSession(m_Sessions.begin()->first);
}

void BinaryTunnelService::OnOpen(ConnectionId id)
{
    m_ToOther[id] = false;
}

void BinaryTunnelService::OnClose(ConnectionId id)
{
    auto found = m_ToOther.find(id);
    if (found != m_ToOther.end() && found->second && m_Other)
        m_Other->OnClose(id);
    m_ToOther.erase(id);
}

void BinaryTunnelService::OnTick(std::chrono::steady_clock::time_point now)
{
    std::vector<std::string> idle;
    for (auto& [id, session] : m_Sessions)
    {
        Flush(session);
        if (now - session.lastSeen > binarytunnel_detail::kIdleLimit)
            idle.push_back(id);
    }
    for (const std::string& id : idle)
        EndSession(id);
}

void BinaryTunnelService::EndSession(const std::string& id)
{
    auto found = m_Sessions.find(id);
    if (found == m_Sessions.end())
        return;
    if (found->second.fd >= 0)
        ::close(found->second.fd);
    m_Sessions.erase(found);
}

void BinaryTunnelService::Flush(Session& session)
{
    while (!session.pending.empty() && session.fd >= 0)
    {
        const ssize_t n = ::send(session.fd, session.pending.data(), session.pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0)
            return;
        session.pending.erase(session.pending.begin(), session.pending.begin() + n);
    }
}

ptrdiff_t BinaryTunnelService::OnData(ConnectionId id, const uint8_t* data, size_t size)
{
    using namespace binarytunnel_detail;
    auto route = m_ToOther.find(id);
    if (route == m_ToOther.end())
        return -1;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!route->second)
    {
        const std::string requestLine = kRequestLine;
        const size_t known = std::min(size, requestLine.size());
        if (text.compare(0, known, requestLine, 0, known) != 0)
        {
            if (!m_Other)
                return -1;
            route->second = true;
            m_Other->OnOpen(id);
        }
    }
    if (route->second)
        return m_Other->OnData(id, data, size);

    const size_t headEnd = text.find(kAnswerSeparatorPattern);
    if (headEnd == std::string::npos)
        return size > kMaxHead ? -1 : 0;
    std::string head = text.substr(0, headEnd);
    for (char& c : head)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const size_t lengthAt = head.find(kLengthName);
    if (lengthAt == std::string::npos)
        return -1;
    const size_t length = size_t(std::strtoul(head.c_str() + lengthAt + std::strlen(kLengthName), nullptr, 10));
    if (length > kMaxBody)
        return -1;
    const size_t bodyStart = headEnd + std::strlen(kAnswerSeparatorPattern);
    if (size < bodyStart + length)
        return 0;
    size_t used = bodyStart + length;
    if (used < size && data[used] == 0)
        ++used; // the client's closing NUL
    std::string form = text.substr(bodyStart, length);
    const std::string prefix = std::string(kFormField) + kFormSeparator;
    std::string body = form.rfind(prefix, 0) == 0 ? Unescape(form.substr(prefix.size())) : std::string();
    if (m_Bodies.size() >= kRecordLimit)
        m_Bodies.erase(m_Bodies.begin());
    m_Bodies.push_back(body);

    const std::string answerBody = Answer(body);
    char lengthHeader[64];
    std::snprintf(lengthHeader, sizeof lengthHeader, kContentLengthFormat, int(answerBody.size()));
    const std::string answer = std::string(kAnswerHead) + lengthHeader + kHeaderEnd + answerBody;
    m_Loop.Send(id, reinterpret_cast<const uint8_t*>(answer.data()), answer.size());
    m_Loop.CloseWhenFlushed(id);
    return ptrdiff_t(used);
}

std::string BinaryTunnelService::Answer(const std::string& body)
{
    using namespace binarytunnel_detail;
    const std::string bar = kFieldSeparator;
    const std::string disconnect = std::string(kDisconnectCommand) + bar + kNullMarker;
    const size_t first = body.find(bar);
    const size_t second = first == std::string::npos ? std::string::npos : body.find(bar, first + 1);
    if (second == std::string::npos)
        return std::string(kNullMarker) + bar + kNullMarker;
    const std::string sessionId = body.substr(0, first);
    const std::string command = body.substr(first + 1, second - first - 1);
    const std::string payload = body.substr(second + 1);

    if (command == kConnectCommand)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(m_BinaryPort);
        if (m_BinaryPort == 0 || ::inet_pton(AF_INET, m_Host.c_str(), &address.sin_addr) != 1)
            return disconnect;
        // A loopback connect completes in the kernel before the loop accepts it.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return disconnect;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        {
            ::close(fd);
            return disconnect;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        const std::string id = "T" + std::to_string(m_NextSession++) + "-" + std::to_string(std::rand() % 100000);
        Session& session = m_Sessions[id];
        session.fd = fd;
        session.lastSeen = std::chrono::steady_clock::now();
        return std::string(kConnectCommand) + bar + id;
    }
    auto found = m_Sessions.find(sessionId);
    if (found == m_Sessions.end())
        return disconnect;
    Session& session = found->second;
    session.lastSeen = std::chrono::steady_clock::now();
    if (command == kDataCommand)
    {
        std::vector<uint8_t> bytes;
        try
        {
            bytes = TunnelBase64Decode(payload);
        }
        catch (const std::exception&)
        {
            EndSession(sessionId);
            return disconnect;
        }
        if (session.pending.size() + bytes.size() > kMaxPending)
        {
            EndSession(sessionId);
            return disconnect;
        }
        session.pending.insert(session.pending.end(), bytes.begin(), bytes.end());
        Flush(session);
        return std::string(kDataCommand) + bar + kNullMarker;
    }
    if (command == kPollCommand)
    {
        Flush(session);
        std::vector<uint8_t> received(kMaxPollBytes);
        const ssize_t n = ::recv(session.fd, received.data(), received.size(), MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
        {
            EndSession(sessionId);
            return disconnect;
        }
        if (n < 0)
            return std::string(kPollCommand) + bar + kNullMarker;
        return std::string(kPollCommand) + bar + TunnelBase64Encode(received.data(), size_t(n));
    }
    if (command == kDisconnectCommand)
    {
        EndSession(sessionId);
        return disconnect;
    }
    return std::string(kNullMarker) + bar + kNullMarker;
}
} // namespace gameserver
