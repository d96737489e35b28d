/*
 * Answers the time questions of the cloud services from one shared table: a function set in it is
 * called, and a null slot falls back to the system's or the launch clock.
 */
#include "Runtime/CloudServices/CloudServiceCommon.h"

#include "Runtime/Core/LaunchClock.h"

#include <ctime>

namespace OrvexEngine
{
namespace CloudWebService
{
namespace
{
CloudServiceClock s_Clock;
}

void SetCloudServiceClock(const CloudServiceClock& clock)
{
    s_Clock = clock;
}

uint64_t GetWallClockSeconds()
{
    if (s_Clock.wallSeconds != nullptr)
        return s_Clock.wallSeconds();
    return static_cast<uint64_t>(std::time(nullptr));
}

uint64_t GetWallClockMilliseconds()
{
    // A replaced clock counts whole seconds, so 1700000000 becomes 1700000000000 with no fraction.
    if (s_Clock.wallSeconds != nullptr)
        return s_Clock.wallSeconds() * 1000;
    // A clock that cannot be read counts as time 0, never as what the stack held.
    timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0)
        return 0;
    // The nanoseconds add 0 to 999: 5 s and 123456789 ns give 5123.
    return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec / 1000000);
}

uint32_t GetSecondsSinceLaunch()
{
    if (s_Clock.launchSeconds != nullptr)
        return s_Clock.launchSeconds();
    return static_cast<uint32_t>(GetElapsedSecondsSinceLaunch());
}
} // namespace CloudWebService
} // namespace OrvexEngine
