// The transport layer's clock and random source: milliseconds since launch as a wrapping
// 32-bit count, one process-wide xorshift generator seeded once from the calendar second, and
// the reset of a connection's traffic counters. Any thread.
//
// The generator's sequence repeats for processes started in the same second: it stamps
// connections, it never makes anything a peer must not guess (nonces and GUIDs come from
// getrandom, GenerateSecureRandom).
#pragma once

#include "Runtime/Math/Random.h"

#include <cstddef>
#include <cstdint>

namespace netkit
{
uint32_t TransportTimeMs();
// The conversion TransportTimeMs applies: seconds x 1000, fraction dropped, modulo 2^32.
uint32_t TransportTimeMsFromSeconds(double seconds);

uint32_t TransportRandom();
// The state the generator starts from when seeded in calendar second t0.
Xorshift128 TransportRandomSeededAt(uint32_t t0);

// A connection's traffic record: a leading word the reset keeps, then two 64-bit counters
// (bytes sent, bytes received) packed right after it.
struct TrafficCounters
{
    uint32_t leading;
    unsigned char counters[16];

    uint64_t Get(int which) const;
    void Add(int which, uint64_t bytes);
};
static_assert(sizeof(TrafficCounters) == 20);
void ResetTrafficCounters(TrafficCounters& record);

// Unpredictable bytes from the kernel (getrandom); false only when the kernel refuses.
bool GenerateSecureRandom(void* out, size_t byteCount);
} // namespace netkit
