#include "Runtime/LegacyNetworking/Ping.h"

#include "Platform/NetKit/KitClock.h"
#include "Platform/NetKit/TransportClock.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/LegacyNetworking/NetworkSockets.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/time.h>
#include <thread>

// ---- PingRecord --------------------------------------------------------------------------------

PingRecord::PingRecord(const core::string& address) : m_Address(address) {}

void PingRecord::Retain()
{
    Mutex::AutoLock lock(m_Mutex);
    m_RefCount.fetch_add(1, std::memory_order_seq_cst);
}

void PingRecord::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
        delete this;
}

core::string PingRecord::GetAddress()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Address;
}

int32_t PingRecord::GetTime()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Time;
}

bool PingRecord::IsDone()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Done;
}

void PingRecord::SetTime(int32_t milliseconds)
{
    Mutex::AutoLock lock(m_Mutex);
    m_Time = milliseconds;
}

void PingRecord::SetIsDone(bool done)
{
    Mutex::AutoLock lock(m_Mutex);
    m_Done = done;
}

void PingRecord::SetAnswer(int32_t milliseconds)
{
    SetTime(milliseconds);
    SetIsDone(true);
}

// ---- the service -------------------------------------------------------------------------------

namespace ping_detail
{
std::atomic<PingService> s_Service{ nullptr };
std::atomic<PingClock> s_Clock{ &netkit::GetTimeMs };

uint64_t NowMs() { return s_Clock.load(std::memory_order_acquire)(); }
} // namespace ping_detail

void SetPingService(PingService service) { ping_detail::s_Service.store(service); }
PingService GetPingService() { return ping_detail::s_Service.load(); }
void SetPingClock(PingClock clock) { ping_detail::s_Clock.store(clock != nullptr ? clock : &netkit::GetTimeMs, std::memory_order_release); }

// ---- the measurement ---------------------------------------------------------------------------

uint16_t InternetChecksum(const void* bytes, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    uint64_t sum = 0;
    size_t i = 0;
    for (; i + 1 < length; i += 2)
    {
        uint16_t word;
        std::memcpy(&word, p + i, 2);
        sum += word;
    }
    if (i < length)
        sum += p[i];
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum += sum >> 16;
    return static_cast<uint16_t>(~sum);
}

void BuildEchoRequest(uint8_t (&packet)[kPingPacketSize], bool ipv6, uint16_t identifier, uint16_t sequence)
{
    std::memset(packet, 0, sizeof(packet));
    packet[0] = ipv6 ? 128 : 8;
    packet[1] = 0;
    const uint16_t id = htons(identifier);
    const uint16_t seq = htons(sequence);
    std::memcpy(packet + 4, &id, 2);
    std::memcpy(packet + 6, &seq, 2);
    std::memset(packet + 8, 'X', 55);
    packet[63] = 0;
    if (!ipv6)
    {
        const uint16_t sum = InternetChecksum(packet, sizeof(packet));
        std::memcpy(packet + 2, &sum, 2);
    }
}

namespace ping_detail
{
void SystemError(const char* what) { std::fprintf(stderr, "%s: %s\n", what, std::strerror(errno)); }

struct OpenedSocket
{
    int fd = -1;
    bool raw = false;
};

// The unprivileged datagram kind first; where the system refuses it to this process's group
// (net.ipv4.ping_group_range), the raw kind, which needs CAP_NET_RAW.
OpenedSocket OpenEchoSocket(const NetworkSocketTable& sockets, int family)
{
    const int protocol = family == AF_INET6 ? int(IPPROTO_ICMPV6) : int(IPPROTO_ICMP);
    OpenedSocket opened;
    opened.fd = sockets.openSocket(family, SOCK_DGRAM, protocol);
    if (opened.fd >= 0)
        return opened;
    if (errno != EACCES && errno != EPERM)
        return opened;
    opened.fd = sockets.openSocket(family, SOCK_RAW, protocol);
    opened.raw = opened.fd >= 0;
    return opened;
}

uint16_t RawIdentifier()
{
    uint16_t id = 0;
    if (!netkit::GenerateSecureRandom(&id, sizeof(id)))
        id = static_cast<uint16_t>(netkit::TransportRandom());
    return id;
}

bool SetReceiveTimeout(const NetworkSocketTable& sockets, int fd, uint64_t milliseconds)
{
    timeval timeout{};
    timeout.tv_sec = static_cast<time_t>(milliseconds / 1000);
    timeout.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
    return sockets.setOption(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) == 0;
}

constexpr uint64_t kReceiveLimitMs = 1000;

// A test fixture, not a setting of the game: on 127.0.0.1 the echo returns within the
// millisecond and the measured time reads 0. ORVEX_TEST_PING_DELAY_MS (whole milliseconds, below
// the receive limit) holds the reply that long before it is read, so a test sees the time of a
// slower link; unset, unreadable or out of range, nothing waits.
uint32_t TestReplyDelayMs()
{
    static const uint32_t s_Delay = [] {
        const char* text = std::getenv("ORVEX_TEST_PING_DELAY_MS");
        if (text == nullptr || *text == 0)
            return uint32_t(0);
        char* end = nullptr;
        const unsigned long value = std::strtoul(text, &end, 10);
        return *end == 0 && value < kReceiveLimitMs ? uint32_t(value) : uint32_t(0);
    }();
    return s_Delay;
}

// A raw socket sees every echo packet of its protocol (on loopback the request itself arrives
// first): only a reply carrying our identifier and sequence counts, within the same 1-second
// limit. Returns the byte count of the matching reply, 0 or a negative value as recv does.
ssize_t ReceiveRawReply(const NetworkSocketTable& sockets, int fd, bool ipv6, uint16_t identifier, uint64_t start)
{
    uint8_t buffer[kPingPacketSize + 60];
    for (;;)
    {
        const ssize_t got = sockets.receiveBytes(fd, buffer, sizeof(buffer), 0);
        if (got <= 0)
            return got;
        size_t offset = 0;
        if (!ipv6)
            offset = size_t(buffer[0] & 0x0F) * 4; // IPv4 raw sockets deliver the IP header
        if (size_t(got) >= offset + 8)
        {
            const uint8_t* icmp = buffer + offset;
            uint16_t id, seq;
            std::memcpy(&id, icmp + 4, 2);
            std::memcpy(&seq, icmp + 6, 2);
            if (icmp[0] == (ipv6 ? 129 : 0) && ntohs(id) == identifier && ntohs(seq) == 0)
                return got;
        }
        const uint64_t spent = NowMs() - start;
        if (spent >= kReceiveLimitMs || !SetReceiveTimeout(sockets, fd, kReceiveLimitMs - spent))
        {
            errno = EAGAIN;
            return -1;
        }
    }
}

void Measure(PingRecord& record)
{
    const NetworkSocketTable& sockets = GetNetworkSocketTable();
    record.SetTime(-1);
    record.SetIsDone(false);
    const core::string address = record.GetAddress();
    if (address.empty())
    {
        ErrorString("No IP present in PingTime structure.");
        return;
    }
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    hints.ai_family = AF_UNSPEC;
    addrinfo* resolved = nullptr;
    if (sockets.resolve(address.c_str(), &hints, &resolved) != 0 || resolved == nullptr)
    {
        ErrorString("Incorrectly formatted IP address.");
        return;
    }
    const bool ipv6 = resolved->ai_family == AF_INET6;
    if (ipv6)
    {
        const uint8_t* b = reinterpret_cast<const sockaddr_in6*>(resolved->ai_addr)->sin6_addr.s6_addr;
        static const uint8_t kMappedPrefix[12] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF };
        if (std::memcmp(b, kMappedPrefix, 12) == 0)
        {
            ErrorString("Ping address is IPv4 mapped to IPv6, but we do not handle mapped addresses.");
            sockets.freeResolved(resolved);
            return;
        }
    }
    const OpenedSocket opened = OpenEchoSocket(sockets, resolved->ai_family);
    if (opened.fd < 0)
    {
        ErrorString("Cannot open socket");
        sockets.freeResolved(resolved);
        return;
    }
    const int fd = opened.fd;
    const int bufferSize = 61440;
    sockets.setOption(fd, SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof(bufferSize)); // best effort
    if (!SetReceiveTimeout(sockets, fd, kReceiveLimitMs))
    {
        ErrorString("Ping: Error setting socket options");
        sockets.closeSocket(fd);
        sockets.freeResolved(resolved);
        return;
    }
    if (sockets.connectSocket(fd, resolved->ai_addr, resolved->ai_addrlen) != 0)
    {
        SystemError("Ping: Error during connect");
        sockets.closeSocket(fd);
        sockets.freeResolved(resolved);
        return;
    }
    // The datagram kind takes the socket's own identifier on the wire; a raw socket shares the
    // protocol with every other process, so its request gets an identifier of its own.
    const uint16_t identifier = opened.raw ? RawIdentifier() : 0;
    uint8_t packet[kPingPacketSize];
    BuildEchoRequest(packet, ipv6, identifier, 0);
    sockets.freeResolved(resolved);

    // The round trip is measured on the kit's millisecond clock, which every thread may read.
    const uint64_t start = NowMs();
    if (sockets.sendBytes(fd, packet, sizeof(packet), 0) != ssize_t(sizeof(packet)))
    {
        SystemError("Ping: Error sending ICMP packet");
        sockets.closeSocket(fd);
        return;
    }
    if (const uint32_t delay = TestReplyDelayMs(); delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    uint8_t reply[kPingPacketSize];
    const ssize_t got = opened.raw ? ReceiveRawReply(sockets, fd, ipv6, identifier, start)
                                   : sockets.receiveBytes(fd, reply, sizeof(reply), 0);
    int32_t result = -1;
    if (got < 0)
        SystemError("Ping: Error receiving ICMP packet response. Possibly a timeout.");
    else if (got == 0)
    {
        PrintToConsole("Ping: Nothing to receive\n");
        sockets.closeSocket(fd);
        return;
    }
    else
        result = static_cast<int32_t>(uint32_t(NowMs() - start));
    if (sockets.closeSocket(fd) != 0)
        SystemError("Ping: Error closing socket");
    record.SetTime(result);
    record.SetIsDone(true);
}
} // namespace ping_detail

void RunPing(PingRecord* record)
{
    ping_detail::Measure(*record);
    record->Release();
}

void RunPingJob(void* userData) { RunPing(static_cast<PingRecord*>(userData)); }
