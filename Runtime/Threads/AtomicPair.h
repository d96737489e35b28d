// A 16-byte {pointer, counter} word changed only as a whole: the head of the lock-free
// stack and queue and the state of a job group. The counter makes a stale exchange fail
// even when the pointer came back (ABA). x86_64 uses cmpxchg16b (-mcx16); arm64 uses a
// load-exclusive/store-exclusive pair. Under ThreadSanitizer every access, loads included,
// goes through the 128-bit atomic builtins the race detector models; elsewhere a load reads
// the two halves separately, which is enough because a torn read only makes the following
// compare-exchange fail.
#pragma once

#include <cstdint>
#include <cstring>

struct alignas(16) AtomicPair
{
    void* first;
    uint64_t second;
};

inline bool operator==(const AtomicPair& a, const AtomicPair& b)
{
    return a.first == b.first && a.second == b.second;
}

namespace atomicpair_detail
{
typedef unsigned __int128 Word;

inline Word ToWord(const AtomicPair& pair)
{
    Word w;
    std::memcpy(&w, &pair, sizeof(w));
    return w;
}

inline AtomicPair FromWord(Word w)
{
    AtomicPair pair;
    std::memcpy(&pair, &w, sizeof(pair));
    return pair;
}

#if defined(__aarch64__) && !defined(__SANITIZE_THREAD__)
inline bool CompareExchange(Word* target, Word& expected, Word desired)
{
    const uint64_t expectedLow = static_cast<uint64_t>(expected);
    const uint64_t expectedHigh = static_cast<uint64_t>(expected >> 64);
    const uint64_t desiredLow = static_cast<uint64_t>(desired);
    const uint64_t desiredHigh = static_cast<uint64_t>(desired >> 64);
    uint64_t low, high;
    uint32_t failed;
    __asm__ __volatile__(
        "1: ldaxp %0, %1, %3\n"
        "   cmp %0, %4\n"
        "   ccmp %1, %5, #0, eq\n"
        "   b.ne 2f\n"
        "   stlxp %w2, %6, %7, %3\n"
        "   cbnz %w2, 1b\n"
        "   b 3f\n"
        // Mismatch: store back what was read so the read itself was a single-copy atomic one.
        "2: stlxp %w2, %0, %1, %3\n"
        "   cbnz %w2, 1b\n"
        "   mov %w2, #1\n"
        "3:\n"
        : "=&r"(low), "=&r"(high), "=&r"(failed), "+Q"(*target)
        : "r"(expectedLow), "r"(expectedHigh), "r"(desiredLow), "r"(desiredHigh)
        : "cc", "memory");
    if (failed == 0)
        return true;
    expected = (static_cast<Word>(high) << 64) | low;
    return false;
}
#else
inline bool CompareExchange(Word* target, Word& expected, Word desired)
{
    const Word previous = __sync_val_compare_and_swap(target, expected, desired);
    if (previous == expected)
        return true;
    expected = previous;
    return false;
}
#endif
}

inline AtomicPair AtomicLoadPair(const AtomicPair* pair)
{
#if defined(__SANITIZE_THREAD__)
    return atomicpair_detail::FromWord(__atomic_load_n(reinterpret_cast<const atomicpair_detail::Word*>(pair), __ATOMIC_ACQUIRE));
#else
    AtomicPair result;
    result.second = __atomic_load_n(&pair->second, __ATOMIC_ACQUIRE);
    result.first = __atomic_load_n(&pair->first, __ATOMIC_ACQUIRE);
    return result;
#endif
}

// Sequentially consistent. On failure `expected` receives the current value.
inline bool AtomicCompareExchangePair(AtomicPair* pair, AtomicPair& expected, AtomicPair desired)
{
    atomicpair_detail::Word e = atomicpair_detail::ToWord(expected);
    const bool done = atomicpair_detail::CompareExchange(reinterpret_cast<atomicpair_detail::Word*>(pair), e, atomicpair_detail::ToWord(desired));
    if (!done)
        expected = atomicpair_detail::FromWord(e);
    return done;
}

inline AtomicPair AtomicExchangePair(AtomicPair* pair, AtomicPair desired)
{
    AtomicPair current = AtomicLoadPair(pair);
    while (!AtomicCompareExchangePair(pair, current, desired))
    {
    }
    return current;
}

// For a pair nobody else can see yet, or at start-up.
inline void AtomicStorePair(AtomicPair* pair, AtomicPair value)
{
    AtomicExchangePair(pair, value);
}
