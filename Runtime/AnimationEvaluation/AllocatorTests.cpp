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

// Requests taken in line from the free run (what Construct and ConstructArray use) and those
// through Allocate share one run: aligned, in order, a new block when the run is short, and
// after Reset none of the released memory.
TEST(ChainedAllocator, InLineRequestsShareTheRunWithAllocate)
{
    struct Request
    {
        bool inLine;
        size_t size;
        size_t alignment;
        size_t blocksAfter;
    };
    const Request requests[] = {
        {true, 24, 8, 1}, {false, 10, 1, 1}, {true, 16, 16, 1}, // 24 + 10, aligned to 48, + 16 fills the 64-byte block
        {true, 40, 4, 2}, {false, 8, 8, 2},                     // a second block
        {true, 100, 16, 3},                                     // larger than the block size: a block of its own
    };
    ChainedAllocator allocator(64);
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        uint8_t* end = nullptr;
        size_t blocks = 0;
        for (const Request& r : requests)
        {
            uint8_t* block = static_cast<uint8_t*>(r.inLine ? allocator.AllocateInline(r.size, r.alignment) : allocator.Allocate(r.size, r.alignment));
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % r.alignment, 0u);
            EXPECT_EQ(allocator.GetBlockCount(), r.blocksAfter);
            if (r.blocksAfter == blocks)
            {
                EXPECT_GE(block, end);
            }
            std::memset(block, 0xCD, r.size);
            end = block + r.size;
            blocks = r.blocksAfter;
        }
        allocator.Reset();
        EXPECT_EQ(allocator.GetBlockCount(), 0u);
    }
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
