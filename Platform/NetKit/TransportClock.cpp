/*
 * Elapsed seconds become a wrapping 32-bit millisecond count here, and random numbers come from
 * two sources. The shared generator is seeded on first use and then stepped under a lock, while
 * secure bytes are read from the kernel. Traffic counters are read and written by copying bytes.
 */
#include "Platform/NetKit/TransportClock.h"

#include "Runtime/Core/LaunchClock.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <mutex>
#include <sys/random.h>

namespace netkit
{
namespace transportclock_detail
{
std::once_flag s_SeedOnce;
std::mutex s_StepLock;
Xorshift128 s_State;
} // namespace transportclock_detail

uint32_t TransportTimeMsFromSeconds(double seconds)
{
    // The negated test also catches NaN, which fails the comparison and so gives 0 like zero and
    // negative times.
    if (!(seconds > 0.0))
        return 0;
    const double ms = std::floor(seconds * 1000.0);
    return static_cast<uint32_t>(static_cast<uint64_t>(std::fmod(ms, 4294967296.0)));
}

uint32_t TransportTimeMs() { return TransportTimeMsFromSeconds(GetElapsedSecondsSinceLaunch()); }

Xorshift128 TransportRandomSeededAt(uint32_t t0)
{
    Xorshift128 state;
    state.Seed(t0);
    return state;
}

uint32_t TransportRandom()
{
    using namespace transportclock_detail;
    std::call_once(s_SeedOnce, [] { s_State = TransportRandomSeededAt(static_cast<uint32_t>(std::time(nullptr))); });
    std::lock_guard<std::mutex> lock(s_StepLock);
    return s_State.NextUInt32();
}

uint64_t TrafficCounters::Get(int which) const
{
    uint64_t v;
    // The counters start at offset 4, so copying avoids a misaligned 64-bit access; which must be
    // 0 or 1.
    std::memcpy(&v, counters + 8 * which, 8);
    return v;
}

void TrafficCounters::Add(int which, uint64_t bytes)
{
    const uint64_t v = Get(which) + bytes;
    std::memcpy(counters + 8 * which, &v, 8);
}

void ResetTrafficCounters(TrafficCounters& record) { std::memset(record.counters, 0, sizeof(record.counters)); }

bool GenerateSecureRandom(void* out, size_t byteCount)
{
    uint8_t* bytes = static_cast<uint8_t*>(out);
    size_t done = 0;
    while (done < byteCount)
    {
        // getrandom may return fewer bytes than asked for, so the next pass requests the
        // remainder.
        const ssize_t got = getrandom(bytes + done, byteCount - done, 0);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += size_t(got);
    }
    return true;
}
} // namespace netkit
