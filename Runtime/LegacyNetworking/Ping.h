// The ICMP ping: one echo request to one host, its round-trip time in whole milliseconds.
// A PingRecord is shared between its script object and the network manager's queue or job;
// RunPing measures on a job worker thread, the main thread reads time and done at any moment
// (both under the record's lock; time is stored before done).
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Threads/Mutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// One measurement: time -1 until a reply (and after a failed or timed-out receive); done once
// a measurement finished with a reply or a receive failure. Every other failure leaves it not
// done for good. Reference counted: the script object's reference is the first.
class PingRecord
{
public:
    explicit PingRecord(const core::string& address);
    PingRecord(const PingRecord&) = delete;
    PingRecord& operator=(const PingRecord&) = delete;

    void Retain();
    // The last release destroys the record.
    void Release();

    core::string GetAddress();
    int32_t GetTime();
    bool IsDone();
    // The measurement's stores, each in its own lock section.
    void SetTime(int32_t milliseconds);
    void SetIsDone(bool done);
    // Both, time first (a reply as the script side sees it).
    void SetAnswer(int32_t milliseconds);

    int32_t GetReferenceCount() const { return m_RefCount.load(); }

private:
    ~PingRecord() = default;
    Mutex m_Mutex;
    core::string m_Address;
    int32_t m_Time = -1;
    bool m_Done = false;
    std::atomic<int32_t> m_RefCount{ 1 };
};

// Where a new script ping goes: start-up installs the network manager's StartPing; a later
// call (a test's fake) replaces it. The service retains the record while it measures.
typedef void (*PingService)(PingRecord* record);
void SetPingService(PingService service);
PingService GetPingService();

// The millisecond clock the measurement stamps its request and reply with: the peer kit's
// (netkit::GetTimeMs) unless a test hands in its own; null restores the kit's.
typedef uint64_t (*PingClock)();
void SetPingClock(PingClock clock);

// The measurement; the job's reference is released on every path. userData is the record.
void RunPing(PingRecord* record);
void RunPingJob(void* userData);

// RFC 1071: 16-bit words in memory order, an odd last byte added as its value, folded twice,
// complemented. Stored as computed, the right bytes reach the wire on either byte order.
uint16_t InternetChecksum(const void* bytes, size_t length);

// The 64-byte echo request: type 8 (IPv4) or 128 (IPv6), code 0, checksum, identifier,
// sequence, 55 'X' bytes and a 0. The IPv4 checksum is filled in; IPv6 leaves it 0.
constexpr size_t kPingPacketSize = 64;
void BuildEchoRequest(uint8_t (&packet)[kPingPacketSize], bool ipv6, uint16_t identifier, uint16_t sequence);
