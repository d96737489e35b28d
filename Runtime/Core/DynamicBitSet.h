// DynamicBitSet: a growable bit array in 32-bit words under a memory label (bit i in word
// i / 32 at position i % 32; the bits of the last word above the bit count are always 0),
// and helpers over fixed bit arrays given as a word pointer and a bit count.
// Not synchronised: one thread at a time.
#pragma once

#include "Runtime/Memory/MemoryManager.h"

#include <cassert>
#include <cstddef>
#include <cstdint>

class DynamicBitSet
{
public:
    explicit DynamicBitSet(MemLabelIdentifier label = kMemDynamicArray) : m_label(label), m_words(nullptr), m_bitCount(0), m_wordCount(0) {}
    DynamicBitSet(size_t bitCount, bool value, MemLabelIdentifier label) : DynamicBitSet(label) { Resize(bitCount, value); }
    DynamicBitSet(const DynamicBitSet& other);
    DynamicBitSet& operator=(const DynamicBitSet& other);
    ~DynamicBitSet();

    // New bits (from the old bit count on) take value; bits at or above n are dropped.
    void Resize(size_t n, bool value = false);

    bool Test(size_t i) const
    {
        assert(i < m_bitCount);
        return (m_words[i >> 5] >> (i & 31)) & 1u;
    }
    void Set(size_t i, bool value = true)
    {
        assert(i < m_bitCount);
        const uint32_t bit = 1u << (i & 31);
        if (value)
            m_words[i >> 5] |= bit;
        else
            m_words[i >> 5] &= ~bit;
    }
    void Reset(size_t i) { Set(i, false); }
    void ClearAll();
    size_t CountSet() const;

    size_t Size() const { return m_bitCount; }
    size_t WordCount() const { return m_wordCount; }
    const uint32_t* Words() const { return m_words; }
    uint32_t* Words() { return m_words; }
    MemLabelIdentifier GetMemoryLabel() const { return m_label; }

private:
    MemLabelIdentifier m_label;
    uint32_t* m_words;
    size_t m_bitCount;
    size_t m_wordCount;
};

// Fixed bit arrays: a word pointer and a bit count.
inline size_t BitArrayWordCount(size_t bitCount) { return (bitCount + 31) / 32; }
void BitArrayClear(uint32_t* words, size_t bitCount);
void BitArrayCopy(uint32_t* destination, const uint32_t* source, size_t bitCount);
// destination &= ~source, word by word.
void BitArrayRemoveSet(uint32_t* destination, const uint32_t* source, size_t bitCount);
