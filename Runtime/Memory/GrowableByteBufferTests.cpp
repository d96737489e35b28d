// The growable byte buffer: aligned appends with zero padding, growth that keeps the bytes and
// the 64-byte storage alignment, truncation, and copies that carry everything along.
#include "Runtime/Memory/GrowableByteBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

TEST(GrowableByteBuffer, AppendsPadToTheirAlignmentAndGrowthKeepsTheBytes)
{
    GrowableByteBuffer buffer(kMemDefault);
    const uint8_t three[3] = { 1, 2, 3 };
    EXPECT_EQ(0u, buffer.Append(three, 3, 4));
    EXPECT_EQ(4u, buffer.Append(three, 1, 4));
    EXPECT_EQ(8u, buffer.Append(three, 2, 8)) << "5 rounds up to 8";
    EXPECT_EQ(0, buffer.GetData()[3]) << "padding is zero";
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(buffer.GetData()) % 64);
    const size_t big = buffer.Append(5000, 4);
    EXPECT_EQ(12u, big);
    EXPECT_EQ(5012u, buffer.GetSize());
    EXPECT_GE(buffer.GetCapacity(), 5012u);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(buffer.GetData()) % 64) << "still aligned after growing";
    EXPECT_EQ(0, std::memcmp(buffer.GetData(), three, 3));
    buffer.Truncate(6000);
    EXPECT_EQ(5012u, buffer.GetSize());
    buffer.Truncate(9);
    EXPECT_EQ(9u, buffer.GetSize());

    buffer.SetCarriedWord(77);
    const GrowableByteBuffer copy(buffer);
    EXPECT_EQ(buffer.GetSize(), copy.GetSize());
    EXPECT_EQ(buffer.GetCapacity(), copy.GetCapacity());
    EXPECT_EQ(77u, copy.GetCarriedWord());
    EXPECT_EQ(kMemDefault, copy.GetLabel());
    EXPECT_NE(buffer.GetData(), copy.GetData());
    EXPECT_EQ(0, std::memcmp(buffer.GetData(), copy.GetData(), copy.GetSize()));

    const GrowableByteBuffer empty(kMemDefault);
    const GrowableByteBuffer emptyCopy(empty);
    EXPECT_EQ(nullptr, emptyCopy.GetData());
}
