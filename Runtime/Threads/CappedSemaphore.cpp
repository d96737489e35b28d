#include "Runtime/Threads/CappedSemaphore.h"

#include <climits>

int32_t CappedSemaphore::CappedCount(int32_t count, int32_t n, int64_t cap)
{
    // Signed arithmetic: with sleepers (a negative count) only the owed sleepers are woken,
    // and the count goes up by exactly n until it reaches the cap.
    int64_t next = static_cast<int64_t>(count) + n;
    if (next > cap)
        next = cap;
    if (next > INT32_MAX)
        next = INT32_MAX;
    if (next < count)
        next = count;
    return static_cast<int32_t>(next);
}

void CappedSemaphore::WaitForSignal()
{
    for (;;)
    {
        int32_t c = m_Count.load(std::memory_order_relaxed);
        if (c == INT32_MIN + 1) // one more waiter would take the count to its most negative value
            return;
        if (m_Count.compare_exchange_weak(c, c - 1, std::memory_order_seq_cst))
        {
            // The sequentially consistent exchange (or the semaphore's wake-up) orders what
            // the signalling thread wrote before this thread goes on.
            if (c <= 0)
                m_Semaphore.WaitForSignal();
            return;
        }
    }
}

void CappedSemaphore::Signal(int32_t n)
{
    int32_t c = m_Count.load(std::memory_order_relaxed);
    int32_t next;
    for (;;)
    {
        next = CappedCount(c, n, m_Cap);
        if (next == c)
            return;
        if (m_Count.compare_exchange_weak(c, next, std::memory_order_seq_cst))
            break;
    }
    for (int32_t v = c; v < next && v < 0; ++v)
        m_Semaphore.Signal();
}
