// A busy-waiting lock on one 64-bit word, for critical sections of a few memory operations
// (process-wide lookup tables). Not recursive; never sleeps. The word is 0 when free.
#pragma once

#include "Runtime/Threads/ProcessorYield.h"

#include <atomic>
#include <cstdint>

typedef std::atomic<uint64_t> SpinLockWord;

class ScopedSpinLock
{
public:
    static constexpr uint64_t kHeld = 0xFFFFFFF1u;

    explicit ScopedSpinLock(SpinLockWord& word) : m_Word(word)
    {
        uint64_t expected = 0;
        while (!m_Word.compare_exchange_weak(expected, kHeld, std::memory_order_seq_cst))
        {
            expected = 0;
            ProcessorYield();
        }
    }
    ~ScopedSpinLock() { m_Word.store(0, std::memory_order_seq_cst); }
    ScopedSpinLock(const ScopedSpinLock&) = delete;
    ScopedSpinLock& operator=(const ScopedSpinLock&) = delete;

private:
    SpinLockWord& m_Word;
};
