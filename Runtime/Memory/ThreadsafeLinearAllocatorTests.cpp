/*
 * Drives the allocator through its public calls and checks where requests land, what gets logged
 * and what is left afterwards. Each test builds its own allocator, with a block size and block
 * limit picked to reach one situation: a request too big for a block, a second free, full blocks,
 * ageing allocations, a reallocation or competing threads. The overflow count, the block count and
 * the captured log show which path was taken.
 */
#include "Runtime/Memory/ThreadsafeLinearAllocator.h"

#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

TEST(ThreadsafeLinearAllocator, RequestsOfABlockOrMoreOverflow)
{
    struct Case { size_t size; size_t alignment; bool overflows; };
    // The sizes sit close to the 262144-byte block: 262112 leaves 32 bytes and fits at alignment
    // 16, 262130 leaves 14 and does not, and 262100 leaves 44 but still overflows at alignment 64.
    const Case cases[] = { { 262130, 16, true }, { 262112, 16, false }, { 262100, 64, true }, { 300000, 16, true }, { 10, 16, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        ThreadsafeLinearAllocator allocator(262144, 64, "test");
        void* p = allocator.Allocate(c.size, c.alignment);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % c.alignment);
        EXPECT_EQ(c.overflows ? 1 : 0, allocator.GetOverflowCount());
        // Blocks inside the allocator's own memory are its own; overflow blocks belong to
        // TempOverflow's allocator, which knows them by their raw start.
        EXPECT_EQ(!c.overflows, allocator.Contains(p));
        EXPECT_EQ(c.size, allocator.GetPtrSize(p));
        std::memset(p, 1, c.size);
        allocator.Deallocate(p);
        // The count drops again with the free: it tells the live overflow allocations, not how
        // many there have been.
        EXPECT_EQ(0, allocator.GetOverflowCount());
    }
}

TEST(ThreadsafeLinearAllocator, DoubleFreeIsRefused)
{
    ThreadsafeLinearAllocator allocator(4096, 4, "test");
    // Only blocks inside the allocator's memory: an overflow block's header goes with the block.
    for (size_t size : { size_t(16), size_t(100), size_t(2000) })
    {
        SCOPED_TRACE(size);
        void* p = allocator.Allocate(size, 16);
        allocator.Deallocate(p);
        // Capturing starts after the first free, so the message can only come from the second one.
        LogCapture capture;
        allocator.Deallocate(p);
        EXPECT_TRUE(capture.Contains("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!"));
        EXPECT_EQ(0, allocator.GetOverflowCount());
    }
}

TEST(ThreadsafeLinearAllocator, FullBlocksOverflowUntilOneDrains)
{
    ThreadsafeLinearAllocator allocator(4096, 2, "test");
    std::vector<void*> blocks;
    // Ends with the first request that overflows, so the last pointer is the overflowed one and
    // all before it lie in the two blocks.
    while (allocator.GetOverflowCount() == 0)
        blocks.push_back(allocator.Allocate(1000, 16));
    EXPECT_EQ(2, allocator.GetBlockCount());
    void* overflowed = blocks.back();
    blocks.pop_back();
    void* again = allocator.Allocate(1000, 16);
    EXPECT_EQ(2, allocator.GetOverflowCount());
    // Draining the first block makes it current again: the next request is served from it.
    const size_t perBlock = blocks.size() / 2;
    // Equal requests were served in order, so the first half of the list filled the first block.
    // All of them must go: one live allocation keeps a block from being reused.
    for (size_t i = 0; i < perBlock; ++i)
        allocator.Deallocate(blocks[i]);
    void* reused = allocator.Allocate(1000, 16);
    EXPECT_EQ(2, allocator.GetOverflowCount());
    // Getting the first address back shows that a drained block restarts at its beginning. The old
    // pointer is only compared, not read through.
    EXPECT_EQ(blocks[0], reused);
    allocator.Deallocate(reused);
    for (size_t i = perBlock; i < blocks.size(); ++i)
        allocator.Deallocate(blocks[i]);
    allocator.Deallocate(overflowed);
    allocator.Deallocate(again);
    EXPECT_EQ(0, allocator.GetOverflowCount());
    EXPECT_EQ(0u, allocator.GetAllocatedMemorySize());
    // Both blocks stay reserved although nothing is allocated in them any more.
    EXPECT_EQ(2u * 4096, allocator.GetReservedMemorySize());
}

TEST(ThreadsafeLinearAllocator, OldAllocationsAreReportedOnceAfterFourFrames)
{
    ThreadsafeLinearAllocator allocator(262144, 64, "test");
    void* old = allocator.Allocate(64, 16);
    LogCapture capture;
    for (int frame = 0; frame < 3; ++frame)
    {
        // Lives across one maintenance call and is freed in the following frame, which must not
        // cause a report.
        void* young = allocator.Allocate(64, 16);
        allocator.FrameMaintenance(false);
        allocator.Deallocate(young);
    }
    EXPECT_EQ(0u, capture.Count("more than 4 frames old"));
    // The fourth call since the old allocation was made is the first that may report it; the three
    // before stay silent.
    allocator.FrameMaintenance(false);
    EXPECT_EQ(1u, capture.Count("Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and likely a leak"));
    for (int frame = 0; frame < 4; ++frame)
        allocator.FrameMaintenance(false);
    EXPECT_EQ(1u, capture.Count("more than 4 frames old"));
    // A cleanup call reports whatever is still live, under a message of its own. After the free
    // below, a second cleanup must leave that count at 1.
    allocator.FrameMaintenance(true);
    EXPECT_EQ(1u, capture.Count("Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance"));
    allocator.Deallocate(old);
    allocator.FrameMaintenance(true);
    EXPECT_EQ(1u, capture.Count("remaining Allocations"));
}

TEST(ThreadsafeLinearAllocator, ReallocateToASmallerSizeKeepsTheBlock)
{
    ThreadsafeLinearAllocator allocator(262144, 64, "test");
    char* p = static_cast<char*>(allocator.Allocate(200, 16));
    std::memset(p, 9, 200);
    EXPECT_EQ(p, allocator.Reallocate(p, 100, 16));
    char* q = static_cast<char*>(allocator.Reallocate(p, 5000, 16));
    EXPECT_NE(p, q);
    // Byte 199 lies beyond the 100 bytes asked for in between, so shrinking in place must not cut
    // down what a later move copies.
    EXPECT_EQ(9, q[199]);
    EXPECT_EQ(5000u, allocator.GetPtrSize(q));
    allocator.Deallocate(q);
}

TEST(ThreadsafeLinearAllocator, ThreadsGetDisjointRanges)
{
    // Small blocks so that the threads also race over block changes and overflow.
    ThreadsafeLinearAllocator allocator(16384, 4, "test");
    constexpr int kThreads = 8;
    std::thread threads[kThreads];
    // Each thread writes only its own element, and it is read after that thread's join, so no lock
    // is needed.
    bool intact[kThreads] = {};
    for (int t = 0; t < kThreads; ++t)
        threads[t] = std::thread([&, t] {
            bool ok = true;
            std::vector<unsigned char*> mine;
            for (int i = 0; i < 3000; ++i)
            {
                // Sizes run from 16 to 196 bytes. With 21 held per thread, 8 threads keep up to
                // 17808 requested bytes live, more than one 16384-byte block.
                const size_t size = 16 + (i % 7) * 30;
                unsigned char* p = static_cast<unsigned char*>(allocator.Allocate(size, 16));
                std::memset(p, t, size);
                mine.push_back(p);
                if (mine.size() > 20)
                {
                    unsigned char* q = mine.front();
                    const size_t qsize = allocator.GetPtrSize(q);
                    // Every byte must still hold the thread's number; another value means that two
                    // live allocations overlapped.
                    for (size_t k = 0; k < qsize; ++k)
                        ok = ok && q[k] == t;
                    allocator.Deallocate(q);
                    mine.erase(mine.begin());
                }
            }
            for (unsigned char* p : mine)
                allocator.Deallocate(p);
            intact[t] = ok;
        });
    for (int t = 0; t < kThreads; ++t)
    {
        threads[t].join();
        EXPECT_TRUE(intact[t]) << t;
    }
    EXPECT_EQ(0, allocator.GetOverflowCount());
    EXPECT_EQ(0u, allocator.GetAllocatedMemorySize());
}
