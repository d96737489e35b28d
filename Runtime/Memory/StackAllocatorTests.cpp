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
