#include "Runtime/AnimationEvaluation/Allocator.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vudarav::allocatortests
{
using namespace vudarav::memory;

TEST(ChainedAllocator, ServesAlignedRequestsFromBlocksOfAtLeastTheBlockSize)
{
    struct Case
    {
        size_t blockSize;
        size_t first;
        size_t alignment;
        size_t blocksAfter;
    };
    const Case cases[] = {
        {4096, 16, 64, 1},   // 64-byte alignment in a fresh block
        {128, 1000, 16, 1},  // larger than the block size: a block of its own
        {4096, 4096, 4, 1},  // exactly the block size
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.first);
        ChainedAllocator allocator(c.blockSize);
        void* block = allocator.Allocate(c.first, c.alignment);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % c.alignment, 0u);
        EXPECT_EQ(allocator.GetBlockCount(), c.blocksAfter);
        std::memset(block, 0xAB, c.first); // the whole request is usable
    }
}

TEST(ChainedAllocator, ChainsANewBlockWhenTheLastIsFullAndKeepsEarlierOnes)
{
    ChainedAllocator allocator(64);
    uint8_t* a = static_cast<uint8_t*>(allocator.Allocate(48, 16));
    uint8_t* b = static_cast<uint8_t*>(allocator.Allocate(48, 16));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(allocator.GetBlockCount(), 2u);
    a[0] = 1;
    b[47] = 2;
    EXPECT_EQ(a[0], 1);
    allocator.Deallocate(a); // nothing is returned piecemeal
    EXPECT_EQ(allocator.GetBlockCount(), 2u);
    allocator.Reset();
    EXPECT_EQ(allocator.GetBlockCount(), 0u);
}

TEST(ChainedAllocator, ReserveSizesTheNextBlock)
{
    ChainedAllocator allocator(4096);
    allocator.Reserve(0);
    EXPECT_EQ(allocator.GetBlockCount(), 0u);
    allocator.Reserve(100); // an empty chain gets exactly the reserved capacity
    void* first = allocator.Allocate(100, 16);
    EXPECT_EQ(allocator.GetBlockCount(), 1u);
    void* second = allocator.Allocate(1, 1); // the reserved block is full
    EXPECT_EQ(allocator.GetBlockCount(), 2u);
    EXPECT_NE(first, second);
}

TEST(InPlaceAllocator, AnswersNullOnceARequestPassesTheEndOfTheBuffer)
{
    alignas(16) uint8_t buffer[100];
    InPlaceAllocator allocator(buffer, sizeof(buffer));
    EXPECT_EQ(allocator.Allocate(100, 1), buffer);
    EXPECT_EQ(allocator.Allocate(1, 1), nullptr);
    EXPECT_EQ(allocator.GetUsed(), 100u);

    InPlaceAllocator aligned(buffer + 1, 8);
    EXPECT_EQ(aligned.Allocate(4, 8), nullptr); // rounding up to buffer + 8 leaves too little room
    EXPECT_EQ(aligned.GetUsed(), 0u);           // a refused request does not advance
    EXPECT_EQ(aligned.Allocate(4, 1), buffer + 1);
}

TEST(VudaravAllocator, AllocatesUnderItsLabelAndIgnoresNull)
{
    VudaravAllocator allocator(kMemAnimation);
    void* block = allocator.Allocate(64, 32);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 32, 0u);
    allocator.Deallocate(block);
    allocator.Deallocate(nullptr);
}
} // namespace vudarav::allocatortests
