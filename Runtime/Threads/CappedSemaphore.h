// A semaphore whose count never rises above a cap: used to wake a pool of workers, where
// tokens beyond the number of workers would only cause empty wake-ups. A negative count is
// the number of sleeping waiters. Any thread may signal or wait.
#pragma once

#include "Runtime/Threads/Semaphore.h"

#include <atomic>
#include <cstdint>

class CappedSemaphore
{
public:
    explicit CappedSemaphore(int64_t cap = 1) : m_Count(0), m_Cap(cap) {}
    CappedSemaphore(const CappedSemaphore&) = delete;
    CappedSemaphore& operator=(const CappedSemaphore&) = delete;

    void SetCap(int64_t cap) { m_Cap = cap; }
    int64_t GetCap() const { return m_Cap; }
    int32_t GetCount() const { return m_Count.load(std::memory_order_relaxed); }

    // Takes one token, or sleeps until one is signalled.
    void WaitForSignal();
    // Adds n tokens, the count limited to the cap, and wakes one sleeper per token owed.
    void Signal(int32_t n = 1);

    // Tokens added by Signal(n) when the count is `count`: the count it becomes and how many
    // sleepers are woken.
    static int32_t CappedCount(int32_t count, int32_t n, int64_t cap);

private:
    std::atomic<int32_t> m_Count;
    int64_t m_Cap;
    Semaphore m_Semaphore;
};
