#include "Runtime/Core/LaunchClock.h"

#include <ctime>
#include <mutex>

namespace launchclock_detail
{
std::once_flag s_LaunchOnce;
double s_LaunchSeconds = 0.0;
} // namespace launchclock_detail

double GetSecondsSinceBoot()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    // Microsecond resolution, as the boot-time subtraction gives.
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec / 1000) * 1e-6;
}

double GetElapsedSecondsSinceLaunch()
{
    using namespace launchclock_detail;
    bool first = false;
    // The first caller records the launch; every other thread waits for it and reads it after.
    std::call_once(s_LaunchOnce, [&] {
        s_LaunchSeconds = GetSecondsSinceBoot();
        first = true;
    });
    if (first)
        return 0.0;
    return GetSecondsSinceBoot() - s_LaunchSeconds;
}
