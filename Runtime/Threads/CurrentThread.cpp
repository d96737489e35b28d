#include "Runtime/Threads/CurrentThread.h"

#include <atomic>
#include <cmath>

namespace currentthread_detail
{
// Written once before other threads start; atomic only so that a late reader is well defined.
std::atomic<pthread_t> g_MainThread{ pthread_t() };
std::atomic<bool> g_MainThreadSet{ false };
}

ThreadId GetCurrentThreadID()
{
    return pthread_self();
}

void SetCurrentThreadAsMainThread()
{
    currentthread_detail::g_MainThread.store(pthread_self(), std::memory_order_relaxed);
    currentthread_detail::g_MainThreadSet.store(true, std::memory_order_release);
}

bool CurrentThreadIsMainThread()
{
    if (!currentthread_detail::g_MainThreadSet.load(std::memory_order_acquire))
        return false;
    return pthread_equal(currentthread_detail::g_MainThread.load(std::memory_order_relaxed), pthread_self()) != 0;
}

timespec SleepSecondsToTimespec(double seconds)
{
    timespec ts{};
    if (!(seconds > 0.0)) // negative or NaN: no sleep at all
        return ts;
    double whole = std::floor(static_cast<double>(static_cast<float>(seconds)));
    // Single precision may round up past the value (0.99999999 -> 1.0f); keep the remainder
    // non-negative so nanosleep never sees a negative interval.
    if (whole > seconds)
        whole = std::floor(seconds);
    const long micro = static_cast<long>((seconds - whole) * 1000000.0);
    ts.tv_sec = static_cast<time_t>(whole);
    ts.tv_nsec = micro * 1000;
    if (ts.tv_nsec >= 1000000000L)
        ts.tv_nsec = 999999000L;
    return ts;
}

void SleepSeconds(double seconds)
{
    const timespec ts = SleepSecondsToTimespec(seconds);
    nanosleep(&ts, nullptr);
}
