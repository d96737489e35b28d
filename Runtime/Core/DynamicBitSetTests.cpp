/*
 * Checks the bit set and the fixed-array helpers by their raw words as well as by single bits, so
 * stray bits above the bit count show up too.
 */
#include "Runtime/Core/DynamicBitSet.h"

#include <gtest/gtest.h>

TEST(DynamicBitSet, ResizeFillsNewBitsAndKeepsTopBitsClear)
{
    // word1 is compared only when two words are expected; in the one-word row it is a filler.
    struct Case { size_t from; bool fromValue; size_t to; bool value; uint32_t word0; uint32_t word1; size_t words; };
    const Case cases[] = {
        { 10, false, 40, true, 0xFFFFFC00u, 0x000000FFu, 2 }, // bits 10-39 set, bits above 39 clear
        { 10, false, 40, false, 0u, 0u, 2 },
        { 40, true, 33, true, 0xFFFFFFFFu, 0x00000001u, 2 },  // shrinking clears bits at and above 33
        { 40, true, 20, false, 0x000FFFFFu, 0u, 1 },
        { 32, false, 64, true, 0u, 0xFFFFFFFFu, 2 },          // the old last word is full: nothing to fill in it
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        DynamicBitSet bits(c.from, c.fromValue, kMemTempAlloc);
        bits.Resize(c.to, c.value);
        ASSERT_EQ(c.words, bits.WordCount());
        EXPECT_EQ(c.to, bits.Size());
        EXPECT_EQ(c.word0, bits.Words()[0]);
        // After 40 -> 20 only one word is allocated, so index 1 would read past it.
        if (c.words > 1)
        {
            EXPECT_EQ(c.word1, bits.Words()[1]);
        }
    }
}

TEST(DynamicBitSet, SetTestAndEmpty)
{
    DynamicBitSet bits(kMemTempAlloc);
    bits.Resize(70);
    bits.Set(0);
    bits.Set(69);
    bits.Set(33);
    bits.Reset(33);
    EXPECT_TRUE(bits.Test(0));
    EXPECT_TRUE(bits.Test(69));
    EXPECT_FALSE(bits.Test(33));
    EXPECT_EQ(2u, bits.CountSet());
    // Bit 69 is 2 * 32 + 5, so it is bit 5 of word 2.
    EXPECT_EQ(0x20u, bits.Words()[2]);

    DynamicBitSet copy(bits);
    // Emptying the source shows that the copy has words of its own.
    bits.Resize(0);
    EXPECT_EQ(0u, bits.WordCount());
    EXPECT_EQ(nullptr, bits.Words());
    EXPECT_TRUE(copy.Test(69));
}

TEST(DynamicBitSet, FixedBitArrayHelpers)
{
    uint32_t a[2] = { 0xF0F0F0F0u, 0xFFFFFFFFu };
    const uint32_t b[2] = { 0xFF00FF00u, 0x0000FFFFu };
    // 40 bits round up to two whole words, so bits 8-15 of a[1] are cleared although they lie
    // above the count.
    BitArrayRemoveSet(a, b, 40);
    EXPECT_EQ(0x00F000F0u, a[0]);
    EXPECT_EQ(0xFFFF0000u, a[1]);
    uint32_t c[2] = { 1, 2 };
    BitArrayCopy(c, b, 33);
    EXPECT_EQ(b[1], c[1]);
    BitArrayClear(c, 33);
    EXPECT_EQ(0u, c[0] | c[1]);
    EXPECT_EQ(0u, BitArrayWordCount(0));
    EXPECT_EQ(1u, BitArrayWordCount(32));
    EXPECT_EQ(2u, BitArrayWordCount(33));
}
