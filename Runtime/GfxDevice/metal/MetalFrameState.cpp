/*
 * Holds the process-wide frame counters and a semaphore whose count goes below zero by one for
 * each blocked waiter.
 */
#include "Runtime/GfxDevice/metal/MetalFrameState.h"

#include <climits>

namespace metal
{
std::atomic<uint32_t>& FrameNumber()
{
    static std::atomic<uint32_t> value{ 0 };
    return value;
}

std::atomic<uint32_t>& CompletedFrameNumber()
{
    static std::atomic<uint32_t> value{ 0 };
    return value;
}

// With a maximum of 4, Signal(3) on a count of -2 raises it to 1 and releases two waiters. A
// failed exchange reloads old, so the clamp is worked out again.
void FrameSemaphore::Signal(int32_t n)
{
    int32_t old = m_Count.load();
    int32_t raised = old;
    do
    {
        raised = old + n;
        if (raised > static_cast<int32_t>(m_Maximum))
            raised = static_cast<int32_t>(m_Maximum);
        if (raised <= old)
            return; // already at the ceiling
    } while (!m_Count.compare_exchange_weak(old, raised));
    // Every step taken from a negative count stands for one blocked waiter.
    for (int32_t c = old; c < raised && c < 0; ++c)
        m_Waiters.release();
}

void FrameSemaphore::Wait()
{
    int32_t old = m_Count.load();
    // On success old keeps the value before the decrement, so 0 or less means no slot was free.
    while (old > INT_MIN + 1 && !m_Count.compare_exchange_weak(old, old - 1))
    {
    }
    if (old <= 0)
        m_Waiters.acquire();
    std::atomic_thread_fence(std::memory_order_seq_cst);
}
} // namespace metal
