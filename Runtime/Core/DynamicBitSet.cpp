/*
 * Implements the growable bit set and the whole-word helpers for fixed bit arrays. Resize builds a
 * new block, carries the old words over, fills the new bits, frees the old block and masks the
 * last word. CountSet relies on that mask, because it counts whole words.
 */
#include "Runtime/Core/DynamicBitSet.h"

#include <bit>
#include <cstring>

// The delegated constructor sets null words and zero counts, which the assignment needs to start
// from. A copy takes the other set's label, while a plain assignment keeps its own.
DynamicBitSet::DynamicBitSet(const DynamicBitSet& other) : DynamicBitSet(other.m_label)
{
    *this = other;
}

DynamicBitSet& DynamicBitSet::operator=(const DynamicBitSet& other)
{
    // Without this test, Resize(0) would drop the bits before they could be copied.
    if (this == &other)
        return *this;
    Resize(0);
    if (other.m_bitCount != 0)
    {
        m_words = static_cast<uint32_t*>(AllocateMemory(other.m_wordCount * 4, 4, m_label, kAllocateOptionNone, __FILE__, __LINE__));
        std::memcpy(m_words, other.m_words, other.m_wordCount * 4);
        m_bitCount = other.m_bitCount;
        m_wordCount = other.m_wordCount;
    }
    return *this;
}

DynamicBitSet::~DynamicBitSet()
{
    if (m_words != nullptr)
        FreeMemory(m_words, m_label);
}

void DynamicBitSet::Resize(size_t n, bool value)
{
    if (n == m_bitCount)
        return;
    if (n == 0)
    {
        FreeMemory(m_words, m_label);
        m_words = nullptr;
        m_bitCount = 0;
        m_wordCount = 0;
        return;
    }
    const size_t wordCount = BitArrayWordCount(n);
    uint32_t* words = static_cast<uint32_t*>(AllocateMemory(wordCount * 4, 4, m_label, kAllocateOptionNone, __FILE__, __LINE__));
    if (n < m_bitCount)
        std::memcpy(words, m_words, wordCount * 4);
    else
    {
        if (m_wordCount != 0)
            std::memcpy(words, m_words, m_wordCount * 4);
        for (size_t i = m_wordCount; i < wordCount; ++i)
            words[i] = value ? ~0u : 0u;
        // The unused top bits of the old last word become new bits.
        const size_t used = m_bitCount & 31;
        // Growing from 10 to 40 with value true gives used = 10, so bits 10-31 of word 0 are set
        // here.
        if (used != 0 && value)
            words[m_wordCount - 1] |= ~0u << used;
    }
    if (m_words != nullptr)
        FreeMemory(m_words, m_label);
    m_words = words;
    m_bitCount = n;
    m_wordCount = wordCount;
    // For n = 40 the mask keeps the low 8 bits. A multiple of 32 fills its last word and needs no
    // mask.
    if ((n & 31) != 0)
        m_words[wordCount - 1] &= ~(~0u << (n & 31));
}

void DynamicBitSet::ClearAll()
{
    BitArrayClear(m_words, m_bitCount);
}

size_t DynamicBitSet::CountSet() const
{
    size_t count = 0;
    for (size_t i = 0; i < m_wordCount; ++i)
        count += static_cast<size_t>(std::popcount(m_words[i]));
    return count;
}

void BitArrayClear(uint32_t* words, size_t bitCount)
{
    const size_t n = BitArrayWordCount(bitCount);
    // An empty set passes a null pointer, which memset must not be given even for zero bytes.
    if (n != 0)
        std::memset(words, 0, n * 4);
}

void BitArrayCopy(uint32_t* destination, const uint32_t* source, size_t bitCount)
{
    const size_t n = BitArrayWordCount(bitCount);
    if (n != 0)
        std::memcpy(destination, source, n * 4);
}

void BitArrayRemoveSet(uint32_t* destination, const uint32_t* source, size_t bitCount)
{
    const size_t n = BitArrayWordCount(bitCount);
    for (size_t i = 0; i < n; ++i)
        destination[i] &= ~source[i];
}
