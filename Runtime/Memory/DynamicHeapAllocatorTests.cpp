#include "Runtime/Memory/DynamicHeapAllocatorImpl.h"

#include "Runtime/Memory/Tlsf.h"
#include "Runtime/Threads/CurrentThread.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

typedef DynamicHeapAllocator<LowLevelAllocator> HeapAllocator;

namespace dynamicheaptests_detail
{
// One line of the integrity check's walk: "\t<block> used|free size: <hex> (<header>)".
struct WalkedBlock
{
    uintptr_t block;
    bool used;
    size_t size;
    uintptr_t header;
    std::string line;
};

// Runs the integrity check and reads back the lines its walk printed; the check's answer goes to
// answer. A line that does not read back in the walk's own format is kept with size 0.
std::vector<WalkedBlock> CheckAndReadWalk(HeapAllocator& heap, bool& answer)
{
    testing::internal::CaptureStdout();
    answer = heap.CheckIntegrity();
    std::istringstream printed(testing::internal::GetCapturedStdout());
    std::vector<WalkedBlock> blocks;
    for (std::string line; std::getline(printed, line);)
    {
        void* block = nullptr;
        void* header = nullptr;
        char state[8] = {};
        unsigned size = 0;
        WalkedBlock walked{ 0, false, 0, 0, line };
        if (std::sscanf(line.c_str(), "\t%p %7s size: %x (%p)", &block, state, &size, &header) == 4)
        {
            char again[128];
            std::snprintf(again, sizeof(again), "\t%p %s size: %x (%p)", block, state, size, header);
            if (line == again && (std::strcmp(state, "used") == 0 || std::strcmp(state, "free") == 0))
                walked = WalkedBlock{ reinterpret_cast<uintptr_t>(block), std::strcmp(state, "used") == 0, size, reinterpret_cast<uintptr_t>(header), line };
        }
        blocks.push_back(walked);
    }
    return blocks;
}

// The walk shows a sound heap holding exactly the given pool blocks: every line in the walk's
// format with the header 16 bytes in front of the block (its size word and the link to the block
// before it), the given blocks used, no other block used, no two free blocks side by side in a
// pool (they would have been merged), and the used sizes adding up to the allocated bytes less
// those of the blocks the system serves directly.
void ExpectWalkShows(HeapAllocator& heap, const std::vector<void*>& live, size_t directBytes = 0)
{
    bool answer = false;
    const std::vector<WalkedBlock> walk = CheckAndReadWalk(heap, answer);
    EXPECT_TRUE(answer);
    size_t usedBytes = 0;
    int used = 0;
    for (size_t i = 0; i < walk.size(); ++i)
    {
        const WalkedBlock& b = walk[i];
        ASSERT_NE(0u, b.size) << b.line;
        EXPECT_EQ(b.block - 16, b.header) << b.line;
        // Blocks of one pool follow one another: the next block starts after this one's bytes
        // and the next one's size word.
        if (i > 0 && !b.used && !walk[i - 1].used && walk[i - 1].block + walk[i - 1].size + 8 == b.block)
            ADD_FAILURE() << "two free blocks side by side:\n" << walk[i - 1].line << "\n" << b.line;
        if (b.used)
        {
            ++used;
            usedBytes += b.size;
        }
    }
    for (void* p : live)
    {
        bool found = false;
        for (const WalkedBlock& b : walk)
            found = found || (b.used && b.block == reinterpret_cast<uintptr_t>(p) && b.size == heap.GetPtrSize(p));
        EXPECT_TRUE(found) << p;
    }
    EXPECT_EQ(static_cast<int>(live.size()), used);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), usedBytes + directBytes);
}

// A system heap that refuses requests above a chosen size and can hold a thread inside its next
// free until the test lets it go.
struct ChosenSystemHeap
{
    static inline size_t refuseAbove = ~size_t(0);
    static inline thread_local bool holdNextFree = false;
    static inline std::mutex mutex;
    static inline std::condition_variable changed;
    static inline bool holding = false;
    static inline bool released = false;

    static void* Malloc(size_t size) { return size > refuseAbove ? nullptr : std::malloc(size); }
    static void* Realloc(void* block, size_t size) { return size > refuseAbove ? nullptr : std::realloc(block, size); }
    static void Free(void* block)
    {
        if (block != nullptr && holdNextFree)
        {
            holdNextFree = false;
            std::unique_lock<std::mutex> lock(mutex);
            holding = true;
            changed.notify_all();
            // A generous limit, so that a heap that waits for this thread fails instead of hanging.
            changed.wait_for(lock, std::chrono::seconds(20), [] { return released; });
            holding = false;
        }
        std::free(block);
    }
    static void Reset()
    {
        refuseAbove = ~size_t(0);
        holding = released = false;
    }
};
}
using namespace dynamicheaptests_detail;

template class DynamicHeapAllocator<ChosenSystemHeap>;
typedef DynamicHeapAllocator<ChosenSystemHeap> ChosenHeapAllocator;

TEST(DynamicHeapAllocator, RequestsTakeTheirTlsfClassSize)
{
    struct Case { size_t size; size_t alignment; size_t taken; };
    const Case cases[] = {
        { 1, 16, 24 }, { 24, 16, 32 }, { 32, 16, 32 }, { 33, 16, 48 }, { 1000, 16, 1008 }, { 100000, 16, 100352 }, { 100, 64, 128 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        HeapAllocator heap(1048576, 0, true, "test");
        void* p = heap.Allocate(c.size, c.alignment);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % c.alignment);
        EXPECT_EQ(c.taken, heap.GetAllocatedMemorySize());
        EXPECT_EQ(c.taken, heap.GetPtrSize(p));
        EXPECT_EQ(1048576u, heap.GetReservedMemorySize());
        heap.Deallocate(p);
    }
}

TEST(DynamicHeapAllocator, FreeingTheLastBlockOfAPoolReleasesIt)
{
    HeapAllocator heap(1048576, 0, true, "test");
    void* a = heap.Allocate(500, 16);
    void* b = heap.Allocate(700, 16);
    EXPECT_EQ(1, heap.GetPoolCount());
    heap.Deallocate(a);
    EXPECT_EQ(1, heap.GetPoolCount());
    EXPECT_EQ(1048576u, heap.GetReservedMemorySize());
    heap.Deallocate(b);
    EXPECT_EQ(0, heap.GetPoolCount());
    EXPECT_EQ(0u, heap.GetReservedMemorySize());
    EXPECT_EQ(0u, heap.GetAllocatedMemorySize());
    EXPECT_EQ(0, heap.GetNumberOfAllocations());
}

TEST(DynamicHeapAllocator, LargeRequestsGoToTheSystemDirectly)
{
    struct Case { size_t size; int pools; };
    // A quarter of the pool size and more: only the front pool is tried, so with no pool the
    // request is served directly; from the pool size up it always is.
    const Case cases[] = { { 262144, 0 }, { 600000, 0 }, { 4 * 1048576, 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        HeapAllocator heap(1048576, 0, true, "test");
        char* p = static_cast<char*>(heap.Allocate(c.size, 16));
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(c.pools, heap.GetPoolCount());
        EXPECT_TRUE(heap.Contains(p));
        EXPECT_FALSE(heap.Contains(p + 16));
        EXPECT_EQ(c.size, heap.GetPtrSize(p));
        EXPECT_EQ(c.size, heap.GetAllocatedMemorySize());
        p[c.size - 1] = 1;
        EXPECT_TRUE(heap.TryDeallocate(p));
        EXPECT_EQ(0u, heap.GetReservedMemorySize());
        EXPECT_EQ(0, heap.GetNumberOfAllocations());
    }
}

TEST(DynamicHeapAllocator, TryDeallocateRefusesForeignBlocks)
{
    HeapAllocator heap(1048576, 0, true, "test");
    HeapAllocator other(1048576, 0, true, "other");
    void* mine = heap.Allocate(64, 16);
    void* theirs = other.Allocate(64, 16);
    EXPECT_FALSE(heap.TryDeallocate(theirs));
    EXPECT_TRUE(other.Contains(theirs));
    EXPECT_TRUE(heap.TryDeallocate(mine));
    EXPECT_TRUE(heap.TryDeallocate(nullptr));
    other.Deallocate(theirs);
}

TEST(DynamicHeapAllocator, ReallocateKeepsContentsInPlaceAndWhenMoving)
{
    struct Case { size_t from; size_t to; };
    const Case cases[] = { { 100, 60 }, { 100, 400 }, { 1000, 200000 }, { 300000, 50 }, { 64, 64 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.from);
        HeapAllocator heap(1048576, 0, true, "test");
        unsigned char* p = static_cast<unsigned char*>(heap.Allocate(c.from, 16));
        for (size_t i = 0; i < c.from; ++i)
            p[i] = static_cast<unsigned char>(i * 7);
        unsigned char* q = static_cast<unsigned char*>(heap.Reallocate(p, c.to, 16));
        ASSERT_NE(nullptr, q);
        for (size_t i = 0; i < std::min(c.from, c.to); ++i)
            ASSERT_EQ(static_cast<unsigned char>(i * 7), q[i]);
        EXPECT_GE(heap.GetPtrSize(q), c.to);
        // A block the system serves directly is not in the walk.
        ExpectWalkShows(heap, c.to < 262144 ? std::vector<void*>{ q } : std::vector<void*>{});
        heap.Deallocate(q);
        EXPECT_EQ(0u, heap.GetReservedMemorySize());
    }
}

TEST(DynamicHeapAllocator, MixedWorkloadKeepsPoolsConsistent)
{
    HeapAllocator heap(1048576, 0, true, "test");
    std::mt19937 random(1234);
    struct Live { unsigned char* p; size_t size; unsigned char fill; };
    std::vector<Live> live;
    for (int step = 0; step < 20000; ++step)
    {
        if (!live.empty() && (random() % 100 < 45 || live.size() > 400))
        {
            const size_t i = random() % live.size();
            const Live l = live[i];
            ASSERT_EQ(l.fill, l.p[0]);
            ASSERT_EQ(l.fill, l.p[l.size - 1]);
            heap.Deallocate(l.p);
            live[i] = live.back();
            live.pop_back();
            continue;
        }
        const size_t size = 1 + (random() % 8 == 0 ? random() % 70000 : random() % 600);
        const size_t alignment = size_t(16) << (random() % 3);
        unsigned char* p = static_cast<unsigned char*>(heap.Allocate(size, alignment));
        ASSERT_NE(nullptr, p);
        ASSERT_EQ(0u, reinterpret_cast<uintptr_t>(p) % alignment);
        const unsigned char fill = static_cast<unsigned char>(step);
        std::memset(p, fill, size);
        live.push_back({ p, size, fill });
        if (step % 1000 == 0)
        {
            std::vector<void*> blocks;
            for (const Live& l : live)
                blocks.push_back(l.p);
            ExpectWalkShows(heap, blocks);
            if (testing::Test::HasFailure())
                return;
        }
    }
    for (const Live& l : live)
    {
        ASSERT_EQ(l.fill, l.p[l.size / 2]);
        heap.Deallocate(l.p);
    }
    ExpectWalkShows(heap, {});
    EXPECT_EQ(0, heap.GetPoolCount());
    EXPECT_EQ(0u, heap.GetAllocatedMemorySize());
}

TEST(DynamicHeapAllocator, ThreadsShareALockedAllocator)
{
    HeapAllocator heap(1048576, 0, true, "test");
    std::thread threads[4];
    bool intact[4] = {};
    for (int t = 0; t < 4; ++t)
        threads[t] = std::thread([&heap, &intact, t] {
            bool ok = true;
            std::vector<unsigned char*> blocks;
            for (int i = 0; i < 2000; ++i)
            {
                unsigned char* p = static_cast<unsigned char*>(heap.Allocate(32 + (i % 13) * 40, 16));
                p[0] = static_cast<unsigned char>(t);
                blocks.push_back(p);
                if (blocks.size() > 50)
                {
                    ok = ok && blocks.front()[0] == t && heap.Contains(blocks.front());
                    heap.Deallocate(blocks.front());
                    blocks.erase(blocks.begin());
                }
            }
            for (unsigned char* p : blocks)
                heap.Deallocate(p);
            intact[t] = ok;
        });
    for (int t = 0; t < 4; ++t)
    {
        threads[t].join();
        EXPECT_TRUE(intact[t]) << t;
    }
    ExpectWalkShows(heap, {});
    EXPECT_EQ(0, heap.GetNumberOfAllocations());
}

TEST(DynamicHeapAllocator, TlsfRefusesPoolsBelowItsMinimum)
{
    std::vector<unsigned char> memory(tlsf::kMinPoolSize);
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, tlsf::Create(memory.data(), tlsf::kMinPoolSize - 8));
    EXPECT_EQ("tlsf_create: Pool size must be at least 6576 bytes.\n", testing::internal::GetCapturedStdout());
    tlsf::Control* control = tlsf::Create(memory.data(), tlsf::kMinPoolSize);
    ASSERT_NE(nullptr, control);
    void* p = tlsf::Malloc(control, 24);
    EXPECT_NE(nullptr, p);
    EXPECT_EQ(nullptr, tlsf::Malloc(control, 24));
    tlsf::Free(control, p);
    EXPECT_EQ(0, tlsf::Check(control));
}

// The check prints every block of every pool, small and large lists alike, and answers true.
TEST(DynamicHeapAllocator, IntegrityCheckPrintsEveryBlockOfEveryPool)
{
    HeapAllocator heap(1048576, 512, true, "test");
    void* small = heap.Allocate(100, 16);
    void* freed = heap.Allocate(300, 16);
    void* large = heap.Allocate(2000, 64);
    void* direct = heap.Allocate(2000000, 16);
    heap.Deallocate(freed);
    EXPECT_EQ(2, heap.GetPoolCount());
    ExpectWalkShows(heap, { small, large }, 2000000);
    bool answer = false;
    const std::vector<WalkedBlock> walk = CheckAndReadWalk(heap, answer);
    // The freed block merged with its free neighbours: it lies inside one free block of the walk.
    const uintptr_t freedAt = reinterpret_cast<uintptr_t>(freed);
    bool freedShownFree = false;
    for (const WalkedBlock& b : walk)
        freedShownFree = freedShownFree || (!b.used && b.block <= freedAt && freedAt < b.block + b.size);
    EXPECT_TRUE(freedShownFree);
    heap.Deallocate(small);
    heap.Deallocate(large);
    heap.Deallocate(direct);
    EXPECT_EQ(0, heap.GetPoolCount());
    EXPECT_TRUE(CheckAndReadWalk(heap, answer).empty());
    EXPECT_TRUE(answer);
}

// A pool the system refuses is asked for at half the size, again while the size last tried is
// above twice the request: the last size tried may lie below twice the request and still hold it.
TEST(DynamicHeapAllocator, ARefusedPoolIsHalvedWhileTheSizeTriedIsAboveTwiceTheRequest)
{
    struct Case { size_t refuseAbove; size_t request; size_t poolBytes; };
    const Case cases[] = {
        { 600000, 100000, 524288 },
        { 300000, 200000, 262144 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.request);
        ChosenSystemHeap::Reset();
        ChosenSystemHeap::refuseAbove = c.refuseAbove;
        {
            ChosenHeapAllocator heap(1048576, 0, true, "test");
            void* p = heap.Allocate(c.request, 16);
            ASSERT_NE(nullptr, p);
            EXPECT_EQ(1, heap.GetPoolCount());
            EXPECT_EQ(c.poolBytes, heap.GetReservedMemorySize());
            EXPECT_EQ(0u, heap.GetBookKeepingMemorySize());
            heap.Deallocate(p);
            EXPECT_EQ(0u, heap.GetReservedMemorySize());
        }
        ChosenSystemHeap::Reset();
    }
}

// An allocator made without locking serves the main thread: there, the ownership and size
// questions do not wait for the heap's mutex, here held by another thread freeing the last block
// of a pool.
TEST(DynamicHeapAllocator, TheMainThreadAsksAnUnlockedAllocatorWithoutItsMutex)
{
    SetCurrentThreadAsMainThread();
    ChosenSystemHeap::Reset();
    {
        ChosenHeapAllocator heap(65536, 0, false, "test");
        void* pooled = heap.Allocate(100, 16);
        void* direct = heap.Allocate(100000, 16);
        ASSERT_EQ(1, heap.GetPoolCount());
        // The pool's last block goes: its memory is given back to the system under the mutex.
        std::thread freeing([&heap, pooled] {
            ChosenSystemHeap::holdNextFree = true;
            heap.Deallocate(pooled);
        });
        {
            std::unique_lock<std::mutex> lock(ChosenSystemHeap::mutex);
            // Not an ASSERT: the freeing thread must be let go and joined however this ends.
            EXPECT_TRUE(ChosenSystemHeap::changed.wait_for(lock, std::chrono::seconds(20), [] { return ChosenSystemHeap::holding; }));
        }
        const bool contains = heap.Contains(direct);
        const size_t size = heap.GetPtrSize(direct);
        bool answeredWhileHeld;
        {
            std::lock_guard<std::mutex> lock(ChosenSystemHeap::mutex);
            answeredWhileHeld = ChosenSystemHeap::holding;
            ChosenSystemHeap::released = true;
            ChosenSystemHeap::changed.notify_all();
        }
        freeing.join();
        EXPECT_TRUE(answeredWhileHeld);
        EXPECT_TRUE(contains);
        EXPECT_EQ(100000u, size);
        heap.Deallocate(direct);
        EXPECT_EQ(0u, heap.GetReservedMemorySize());
    }
    ChosenSystemHeap::Reset();
}
