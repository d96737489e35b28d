#include "Runtime/Memory/StackAllocator.h"

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

#include <gtest/gtest.h>

#include <cstdint>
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

TEST(StackAllocator, EachHeaderHoldsThePreviousTopAndTheSizeWord)
{
    StackAllocator stack(8192, kMemDefault, "test");
    char* a = static_cast<char*>(stack.Allocate(100, 16));
    char* b = static_cast<char*>(stack.Allocate(200, 64));
    char* c = static_cast<char*>(stack.Allocate(300, 16));
    const auto previous = [](const char* block) { return *reinterpret_cast<char* const*>(block - 16); };
    const auto word = [](const char* block) { return *reinterpret_cast<const uint32_t*>(block - 8); };
    EXPECT_EQ(nullptr, previous(a)) << "the first block has no previous top";
    EXPECT_EQ(a, previous(b));
    EXPECT_EQ(b, previous(c));
    EXPECT_EQ(200u, word(a));
    EXPECT_EQ(400u, word(b));
    EXPECT_EQ(600u, word(c));
    stack.Deallocate(b);
    EXPECT_EQ(401u, word(b)) << "a block freed below the top keeps its size and gains the freed bit";
    EXPECT_EQ(400u, stack.GetAllocatedMemorySize());
    stack.Deallocate(c);
    EXPECT_EQ(a, stack.GetTop());
    stack.Deallocate(a);
    EXPECT_EQ(nullptr, stack.GetTop());
}

// Called directly (not through the manager, which raises every alignment to 16 first), a
// block's start is the current end (the top's own end, not rounded) rounded up to the
// block's alignment, plus 16 bytes rounded up to the alignment.
TEST(StackAllocator, EveryAlignmentRoundsTheEndAndTheHeaderArea)
{
    struct Step { size_t size; size_t alignment; };
    struct Case { Step first; Step second; bool freeSecond; Step third; ptrdiff_t thirdOffset; };
    const Case cases[] = {
        // end 16 + 20 = 36, rounded to 16 is 48, + 16: a block of alignment 8 leaves the end unrounded
        { { 20, 8 }, { 10, 16 }, false, { 1, 16 }, 80 },
        // end 16 + 1 = 17, rounded to 4 is 20, + 16 = 36 after the first's start at 16
        { { 1, 16 }, { 1, 4 }, false, { 1, 4 }, 40 },
        // the pop gives back the exact end of the block below: 17, rounded to 4 is 20, + 16
        { { 1, 16 }, { 1, 16 }, true, { 1, 4 }, 20 },
        { { 1, 1 }, { 1, 16 }, false, { 1, 8 }, 56 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.first.alignment << " " << c.second.alignment << " " << c.freeSecond << " " << c.third.alignment);
        StackAllocator stack(4096, kMemDefault, "test");
        char* first = static_cast<char*>(stack.Allocate(c.first.size, c.first.alignment));
        char* second = static_cast<char*>(stack.Allocate(c.second.size, c.second.alignment));
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(second) % c.second.alignment);
        if (c.freeSecond)
            stack.Deallocate(second);
        char* third = static_cast<char*>(stack.Allocate(c.third.size, c.third.alignment));
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(third) % c.third.alignment);
        EXPECT_EQ(c.thirdOffset, third - first);
        EXPECT_EQ(third, stack.GetTop());
        stack.Deallocate(third);
        if (!c.freeSecond)
            stack.Deallocate(second);
        stack.Deallocate(first);
        EXPECT_TRUE(stack.IsEmpty());
    }
}

// The first block starts 16 bytes into the stack's memory, behind its header: the stack's first
// byte is no block, and freeing it writes nothing in front of the stack's memory.
TEST(StackAllocator, TheStacksFirstByteIsNoBlock)
{
    StackAllocator stack(4096, kMemDefault, "test");
    char* a = static_cast<char*>(stack.Allocate(100, 16));
    char* start = a - 16;
    {
        LogCapture capture;
        stack.Deallocate(start);
        EXPECT_TRUE(capture.Contains("does not own")) << "passed on to the overflow label's allocator";
    }
    EXPECT_EQ(a, stack.GetTop());
    EXPECT_EQ(100u, stack.GetAllocatedMemorySize());
    EXPECT_EQ(1, stack.GetNumberOfAllocations());
    EXPECT_EQ(nullptr, *reinterpret_cast<char* const*>(start)) << "the first block's header is intact";
    stack.Deallocate(a);
    EXPECT_TRUE(stack.IsEmpty());
}

TEST(StackAllocator, AStackKeepsAConfiguredSizeAbove256MiB)
{
    const size_t size = size_t(300) << 20;
    StackAllocator stack(size, kMemDefault, "test");
    ASSERT_EQ(size, stack.GetReservedMemorySize());
    void* big = stack.Allocate(size_t(280) << 20, 16);
    EXPECT_EQ(big, stack.GetTop());
    EXPECT_EQ(size_t(280) << 20, stack.GetPtrSize(big));
    stack.Deallocate(big);
    EXPECT_TRUE(stack.IsEmpty());
}

// The size word holds 31 bits of size: a larger block goes to the overflow label even when
// the stack has room for it.
TEST(StackAllocator, ABlockTooLargeForTheSizeWordGoesToTheOverflowLabel)
{
    StackAllocator stack(StackAllocator::kMaxStackedSize + (size_t(1) << 20), kMemDefault, "test");
    if (stack.GetReservedMemorySize() == 0)
        GTEST_SKIP() << "the system gave no memory for a stack above 2 GiB";
    void* largest = stack.Allocate(StackAllocator::kMaxStackedSize - 16, 16);
    EXPECT_EQ(largest, stack.GetTop());
    EXPECT_EQ(StackAllocator::kMaxStackedSize - 16, stack.GetPtrSize(largest));
    stack.Deallocate(largest);
    void* tooLarge = stack.Allocate(StackAllocator::kMaxStackedSize, 16);
    ASSERT_NE(nullptr, tooLarge);
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(StackAllocator::kMaxStackedSize, stack.GetPtrSize(tooLarge));
    stack.Deallocate(tooLarge);
}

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

namespace stackallocatortests_detail
{
// A thread of the engine holding blocks on its own stack until released.
struct HeldBlocks
{
    size_t stackSize = 65536;
    size_t sizes[3] = { 100, 3000, 100000 }; // the last does not fit the stack
    void* blocks[3] = {};
    Semaphore ready;
    Semaphore release;
};

void* HoldBlocks(void* data)
{
    HeldBlocks& held = *static_cast<HeldBlocks*>(data);
    for (int i = 0; i < 3; ++i)
        held.blocks[i] = AllocateMemory(held.sizes[i], 16, kMemTempAlloc, 0, "", 0);
    held.ready.Signal();
    held.release.WaitForSignal();
    for (int i = 2; i >= 0; --i)
        FreeMemory(held.blocks[i], kMemTempAlloc);
    return nullptr;
}
}

// The thread-local allocator reads a stack block's size from its header, also for a block of
// another thread's stack (the calling thread's stack knows nothing of it), and asks the
// overflow allocator for a block the calling thread's stack passed on.
TEST(TLSAllocator, SizesOfAnotherThreadsBlocksComeFromTheirHeaders)
{
    using namespace stackallocatortests_detail;
    BaseAllocator* threadLocal = GetMemoryManager().GetAllocator(kMemTempAlloc);
    ASSERT_STREQ("ALLOC_TEMP_THREAD", threadLocal->GetName());
    HeldBlocks held;
    Thread thread;
    thread.Run(&HoldBlocks, &held);
    held.ready.WaitForSignal();
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(held.sizes[i]);
        ASSERT_NE(nullptr, held.blocks[i]);
        EXPECT_EQ(held.sizes[i], threadLocal->GetPtrSize(held.blocks[i]));
    }
    // The main thread's own blocks, on its stack and passed on through its overflow label.
    void* own = AllocateMemory(700, 16, kMemTempAlloc, 0, "", 0);
    void* ownBig = AllocateMemory(3 * 1048576, 16, kMemTempAlloc, 0, "", 0);
    EXPECT_EQ(700u, threadLocal->GetPtrSize(own));
    EXPECT_EQ(3u * 1048576, threadLocal->GetPtrSize(ownBig));
    FreeMemory(ownBig, kMemTempAlloc);
    FreeMemory(own, kMemTempAlloc);
    held.release.Signal();
    thread.WaitForExit();
}

namespace stackallocatortests_detail
{
void* WaitForRelease(void* data)
{
    static_cast<Semaphore*>(data)->WaitForSignal();
    return nullptr;
}
}

// A starting thread builds its stack and then lists it in the table; a leaving one takes it
// out of the table and then destroys it. The sums read the table under the lock those two
// take, so a report on another thread reads only whole stacks: here it reads the new stack's
// reserved bytes as soon as the entry shows, with no other ordering between the two threads
// (ThreadSanitizer reports the read racing with the stack's construction when the sums read
// the table without the lock).
TEST(TLSAllocator, SumsReadAStackListedByAnotherThreadWhole)
{
    using namespace stackallocatortests_detail;
    BaseAllocator* threadLocal = GetMemoryManager().GetAllocator(kMemTempAlloc);
    const size_t before = threadLocal->GetReservedMemorySize();
    const size_t stackSize = 300000;
    Semaphore release;
    Thread thread;
    thread.SetTempAllocatorSize(stackSize);
    thread.Run(&WaitForRelease, &release);
    size_t during = before;
    while (during == before)
        during = threadLocal->GetReservedMemorySize();
    EXPECT_EQ(before + stackSize, during);
    release.Signal();
    thread.WaitForExit();
    EXPECT_EQ(before, threadLocal->GetReservedMemorySize()) << "the stack left the table with its thread";
}

namespace stackallocatortests_detail
{
struct KeyReading
{
    void* underTheKey = reinterpret_cast<void*>(1);
    StackAllocator* current = nullptr;
};
void* ReadTheKey(void* data)
{
    KeyReading& reading = *static_cast<KeyReading*>(data);
    reading.underTheKey = stackalloc_detail::s_CurrentStackKey.load()->GetValue();
    reading.current = TLSAllocator<StackAllocator>::GetCurrentStack();
    return nullptr;
}
}

// Each thread the manager sets up finds its own stack under the process's thread-local key,
// made before any test ran; a thread the manager never set up finds nothing there.
TEST(TLSAllocator, EachThreadsStackLivesUnderTheThreadLocalKey)
{
    using namespace stackallocatortests_detail;
    ThreadLocalKey* key = stackalloc_detail::s_CurrentStackKey.load();
    ASSERT_NE(nullptr, key) << "made by the static initialiser at start-up";
    StackAllocator* own = TLSAllocator<StackAllocator>::GetCurrentStack();
    ASSERT_NE(nullptr, own);
    EXPECT_EQ(own, key->GetValue());
    void* block = AllocateMemory(64, 16, kMemTempAlloc, 0, "", 0);
    EXPECT_EQ(block, own->GetTop()) << "TempAlloc is served from the stack under the key";
    FreeMemory(block, kMemTempAlloc);

    KeyReading engine;
    Thread thread;
    thread.Run(&ReadTheKey, &engine);
    thread.WaitForExit();
    EXPECT_NE(nullptr, engine.current);
    EXPECT_NE(own, engine.current);
    EXPECT_EQ(engine.current, engine.underTheKey);

    KeyReading bare;
    pthread_t plain;
    ASSERT_EQ(0, pthread_create(&plain, nullptr, &ReadTheKey, &bare));
    pthread_join(plain, nullptr);
    EXPECT_EQ(nullptr, bare.underTheKey);
    EXPECT_EQ(nullptr, bare.current);
}

// At exit the thread-local key and the table's mutex are deleted. A thread still running then
// has no stack: it frees the blocks of its old stack (left where they are), allocates under
// TempOverflow, moves an old block when growing it, and ends without touching the key or the
// mutex; the reports still read the table. In a child: the exit step ends the process's stacks.
TEST(TLSAllocatorDeathTest, ThreadsRunningAfterTheExitStepGoOnWithoutTheirStacks)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            using namespace stackallocatortests_detail;
            BaseAllocator* threadLocal = GetMemoryManager().GetAllocator(kMemTempAlloc);
            HeldBlocks held;
            Thread thread;
            thread.Run(&HoldBlocks, &held);
            held.ready.WaitForSignal();
            char* kept = static_cast<char*>(AllocateMemory(32, 16, kMemTempAlloc, 0, "", 0));
            std::memcpy(kept, "still here after the exit step", 31);
            void* dropped = AllocateMemory(48, 16, kMemTempAlloc, 0, "", 0);

            stackalloc_detail::DeleteThreadStackSlot();
            LogCapture log;
            const bool noStack = TLSAllocator<StackAllocator>::GetCurrentStack() == nullptr;
            const bool reported = threadLocal->GetReservedMemorySize() > 0 && threadLocal->GetAllocatedMemorySize() > 0;
            FreeMemory(dropped, kMemTempAlloc);
            char* moved = static_cast<char*>(ReallocateMemory(kept, 4096, 16, kMemTempAlloc, 0, "", 0));
            const bool keptText = moved != nullptr && moved != kept && std::strcmp(moved, "still here after the exit step") == 0;
            FreeMemory(moved, kMemTempAlloc);
            void* fresh = AllocateMemory(64, 16, kMemTempAlloc, 0, "", 0);
            const bool served = fresh != nullptr;
            FreeMemory(fresh, kMemTempAlloc);
            held.release.Signal();
            thread.WaitForExit();
            const bool quiet = !log.Contains("no allocator owns");
            std::fprintf(stderr, "[no stack %d reported %d moved %d served %d quiet %d]", int(noStack), int(reported), int(keptText),
                         int(served), int(quiet));
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "\\[no stack 1 reported 1 moved 1 served 1 quiet 1\\]");
}
