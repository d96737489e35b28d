#include "Runtime/Memory/StackAllocator.h"

#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(StackAllocator, FreeingBelowTheTopDefersThePop)
{
    StackAllocator stack(4096, kMemDefault, "test");
    void* a = stack.Allocate(100, 16);
    void* b = stack.Allocate(100, 16);
    void* c = stack.Allocate(100, 16);
    stack.Deallocate(b);
    EXPECT_EQ(c, stack.GetTop());
    EXPECT_EQ(2, stack.GetNumberOfAllocations());
    stack.Deallocate(c);
    EXPECT_EQ(a, stack.GetTop());
    // The space of b and c is free again: the next block lands where b was.
    EXPECT_EQ(b, stack.Allocate(100, 16));
    stack.Deallocate(b);
    stack.Deallocate(a);
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(0u, stack.GetAllocatedMemorySize());
    EXPECT_EQ(0u, stack.GetBookKeepingMemorySize());
}

TEST(StackAllocator, StatisticsFollowLiveBlocksAndTheirPeak)
{
    StackAllocator stack(4096, kMemDefault, "test");
    void* a = stack.Allocate(100, 16);
    void* b = stack.Allocate(200, 16);
    EXPECT_EQ(300u, stack.GetAllocatedMemorySize());
    EXPECT_EQ(2, stack.GetNumberOfAllocations());
    EXPECT_EQ(32u, stack.GetBookKeepingMemorySize());
    stack.Deallocate(b);
    void* c = stack.Allocate(50, 16);
    EXPECT_EQ(150u, stack.GetAllocatedMemorySize());
    EXPECT_EQ(300u, stack.GetPeakAllocatedMemorySize());
    // Growing the top in place raises the peak too.
    EXPECT_EQ(c, stack.Reallocate(c, 1000, 16));
    EXPECT_EQ(1100u, stack.GetPeakAllocatedMemorySize());
    stack.Deallocate(a); // below the top: counted out at once, popped later
    EXPECT_EQ(1000u, stack.GetAllocatedMemorySize());
    EXPECT_EQ(1, stack.GetNumberOfAllocations());
    stack.Deallocate(c);
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(0u, stack.GetAllocatedMemorySize());
    EXPECT_EQ(0, stack.GetNumberOfAllocations());
    EXPECT_EQ(1100u, stack.GetPeakAllocatedMemorySize());
}

TEST(StackAllocator, WhatDoesNotFitGoesToTheOverflowLabel)
{
    StackAllocator stack(4096, kMemDefault, "test");
    BaseAllocator* overflow = GetMemoryManager().GetAllocator(kMemDefault);
    const int overflowLive = overflow->GetNumberOfAllocations();
    void* a = stack.Allocate(3000, 16);
    void* big = stack.Allocate(2000, 16);
    ASSERT_NE(nullptr, big);
    EXPECT_EQ(a, stack.GetTop());
    EXPECT_EQ(overflowLive + 1, overflow->GetNumberOfAllocations());
    EXPECT_TRUE(stack.Contains(big));
    EXPECT_TRUE(stack.TryDeallocate(big));
    EXPECT_EQ(overflowLive, overflow->GetNumberOfAllocations());
    // A request that would end exactly at the block's end still fits.
    stack.Deallocate(a);
    void* whole = stack.Allocate(4096 - 16, 16);
    EXPECT_EQ(whole, stack.GetTop());
    stack.Deallocate(whole);
    void* tooBig = stack.Allocate(4096 - 15, 16);
    EXPECT_TRUE(stack.IsEmpty());
    stack.Deallocate(tooBig);
    EXPECT_EQ(overflowLive, overflow->GetNumberOfAllocations());
}

TEST(StackAllocator, AlignedBlocksHaveAnAlignedHeaderArea)
{
    struct Case { size_t alignment; };
    const Case cases[] = { { 16 }, { 32 }, { 64 }, { 256 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.alignment);
        StackAllocator stack(8192, kMemDefault, "test");
        char* first = static_cast<char*>(stack.Allocate(1, 16));
        char* p = static_cast<char*>(stack.Allocate(10, c.alignment));
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % c.alignment);
        const uintptr_t end = reinterpret_cast<uintptr_t>(first) + 1;
        const uintptr_t aligned = (end + c.alignment - 1) & ~uintptr_t(c.alignment - 1);
        EXPECT_EQ(aligned + std::max<size_t>(16, c.alignment), reinterpret_cast<uintptr_t>(p));
        EXPECT_EQ(10u, stack.GetPtrSize(p));
        stack.Deallocate(p);
        stack.Deallocate(first);
    }
}

TEST(StackAllocator, ReallocateGrowsTheTopInPlaceAndMovesOthers)
{
    StackAllocator stack(4096, kMemDefault, "test");
    char* a = static_cast<char*>(stack.Allocate(100, 16));
    std::memset(a, 7, 100);
    EXPECT_EQ(a, stack.Reallocate(a, 1000, 16));
    EXPECT_EQ(1000u, stack.GetPtrSize(a));
    char* b = static_cast<char*>(stack.Allocate(100, 16));
    EXPECT_EQ(a, stack.Reallocate(a, 500, 16)); // shrinking below the top stays
    char* moved = static_cast<char*>(stack.Reallocate(a, 600, 16));
    EXPECT_NE(a, moved);
    EXPECT_EQ(moved, stack.GetTop());
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(7, moved[i]);
    // The top cannot grow past the block's end: it moves to the overflow allocator.
    char* huge = static_cast<char*>(stack.Reallocate(moved, 8000, 16));
    EXPECT_FALSE(huge >= a && huge < a + 4096);
    EXPECT_EQ(7, huge[99]);
    EXPECT_EQ(b, stack.GetTop());
    stack.Deallocate(huge);
    stack.Deallocate(b);
    EXPECT_TRUE(stack.IsEmpty());
}

TEST(StackAllocator, ASecondThreadLocalAllocatorIsReported)
{
    LogCapture capture;
    {
        TLSAllocator<StackAllocator> second("second");
        EXPECT_TRUE(capture.Contains("Only one instance of the TLS allocator is allowed because of TLS implementation"));
    }
}

// A block's header holds the chain's running totals rather than its own size, so sizes,
// statistics and the end a pop restores are all derived: these cases pin each derivation.
TEST(StackAllocator, APopRestoresTheEndOfTheBlockBelow)
{
    // The top is placed after the block below, padded for its alignment; the block below may
    // shrink in place meanwhile. Either way, once the top goes, the next block starts right
    // after the block below as it is now.
    struct Case { size_t below; size_t shrunkTo; size_t topAlignment; };
    const Case cases[] = { { 100, 0, 16 }, { 100, 0, 256 }, { 1000, 200, 16 }, { 1000, 200, 64 }, { 40, 0, 32 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.below << " " << c.shrunkTo << " " << c.topAlignment);
        StackAllocator stack(8192, kMemDefault, "test");
        char* below = static_cast<char*>(stack.Allocate(c.below, 16));
        void* top = stack.Allocate(10, c.topAlignment);
        const size_t size = c.shrunkTo != 0 ? c.shrunkTo : c.below;
        if (c.shrunkTo != 0)
        {
            ASSERT_EQ(below, stack.Reallocate(below, c.shrunkTo, 16));
        }
        EXPECT_EQ(size, stack.GetPtrSize(below));
        EXPECT_EQ(10u, stack.GetPtrSize(top));
        EXPECT_EQ(size + 10, stack.GetAllocatedMemorySize());
        stack.Deallocate(top);
        EXPECT_EQ(below, stack.GetTop());
        char* next = static_cast<char*>(stack.Allocate(10, 16));
        EXPECT_EQ(below + ((size + 15) & ~size_t(15)) + 16, next);
        stack.Deallocate(next);
        stack.Deallocate(below);
        EXPECT_TRUE(stack.IsEmpty());
        EXPECT_EQ(0u, stack.GetAllocatedMemorySize());
        EXPECT_EQ(c.below + 10, stack.GetPeakAllocatedMemorySize());
    }
}

TEST(StackAllocator, FreedBlocksBelowTheTopAreCountedOnceAndPoppedTogether)
{
    StackAllocator stack(8192, kMemDefault, "test");
    void* a = stack.Allocate(100, 16);
    void* b = stack.Allocate(200, 16);
    void* c = stack.Allocate(300, 64);
    void* d = stack.Allocate(400, 16);
    stack.Deallocate(b);
    stack.Deallocate(b); // a second free of a block below the top changes nothing
    stack.Deallocate(c);
    EXPECT_EQ(500u, stack.GetAllocatedMemorySize());
    EXPECT_EQ(2, stack.GetNumberOfAllocations());
    EXPECT_EQ(32u, stack.GetBookKeepingMemorySize());
    EXPECT_EQ(1000u, stack.GetPeakAllocatedMemorySize());
    EXPECT_EQ(400u, stack.GetPtrSize(d));
    stack.Deallocate(d); // pops c and b with it
    EXPECT_EQ(a, stack.GetTop());
    EXPECT_EQ(100u, stack.GetAllocatedMemorySize());
    EXPECT_EQ(1, stack.GetNumberOfAllocations());
    // The space of b, c and d is free again, and the peak is still the one reached before.
    EXPECT_EQ(b, stack.Allocate(150, 16));
    EXPECT_EQ(250u, stack.GetAllocatedMemorySize());
    EXPECT_EQ(1000u, stack.GetPeakAllocatedMemorySize());
    void* e = stack.Allocate(900, 16);
    EXPECT_EQ(1150u, stack.GetPeakAllocatedMemorySize());
    stack.Deallocate(e);
    stack.Deallocate(b);
    stack.Deallocate(a);
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(0, stack.GetNumberOfAllocations());
    EXPECT_EQ(1150u, stack.GetPeakAllocatedMemorySize());
}

TEST(StackAllocator, SizesOfOverflowBlocksComeFromTheirAllocator)
{
    StackAllocator stack(1024, kMemDefault, "test");
    void* small = stack.Allocate(100, 16);
    void* big = stack.Allocate(5000, 16);
    EXPECT_EQ(small, stack.GetTop());
    EXPECT_EQ(100u, stack.GetPtrSize(small));
    EXPECT_EQ(5000u, stack.GetPtrSize(big));
    EXPECT_EQ(100u, stack.GetAllocatedMemorySize()) << "the overflow allocator counts its own block";
    stack.Deallocate(big);
    stack.Deallocate(small);
    EXPECT_TRUE(stack.IsEmpty());
}
