/*
 * Measures monotonic milliseconds from the first call, and sleeps or yields.
 */
#include "Platform/NetKit/KitClock.h"

#include <chrono>
#include <thread>

namespace netkit
{
uint64_t GetTimeMs()
{
    using Clock = std::chrono::steady_clock;
    // The start is taken before the second reading, so the first call returns about zero.
    static const Clock::time_point s_First = Clock::now();
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - s_First).count());
}

void SleepMs(uint32_t milliseconds)
{
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
} // namespace netkit
