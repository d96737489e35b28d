#include "Runtime/Memory/SmallBlockHeap.h"

#include <gtest/gtest.h>

#if ORVEX_HEAP_POISONS_FREE_SLOTS
#include <sanitizer/asan_interface.h>
#endif

#include <algorithm>
#include <cstring>
#include <set>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace smallblockheap_detail;

TEST(SmallBlockHeap, EverySizeTakesTheSmallestClassThatHoldsIt)
{
    for (size_t size = 1; size <= SmallBlockHeap::kMaxBlockSize; ++size)
    {
        const unsigned c = ClassOf(size);
        ASSERT_GE(c, 1u) << size;
        ASSERT_LT(c, static_cast<unsigned>(kClassCount)) << size;
        ASSERT_GE(kClasses.slotSize[c], size + kHeaderArea) << size;
        ASSERT_LT(kClasses.slotSize[c - 1], size + kHeaderArea) << size;
    }
}

TEST(SmallBlockHeap, SlotIndexByMultiplyIsExactAcrossTheSpan)
{
    for (int c = 1; c < kClassCount; ++c)
    {
        SCOPED_TRACE(c);
        const uint64_t slot = kClasses.slotSize[c];
        for (uint64_t offset = 0; offset < kSpanSize; ++offset)
            ASSERT_EQ(offset / slot, (offset * kClasses.magic[c]) >> 32) << offset;
    }
}

TEST(SmallBlockHeap, BlocksCarryTheAllocationHeader)
{
    SmallBlockHeap heap(size_t(16) << 20);
    for (size_t size : { size_t(1), size_t(40), size_t(1000), SmallBlockHeap::kMaxBlockSize })
    {
        SCOPED_TRACE(size);
        unsigned char* p = static_cast<unsigned char*>(heap.Allocate(size));
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 16);
        uint64_t header;
        std::memcpy(&header, p - 8, 8);
        EXPECT_EQ((uint64_t(size) << 1) | 1, header);
        uint32_t padding;
        std::memcpy(&padding, p - 12, 4);
        EXPECT_EQ(8u, padding);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(0xAA, p[-16 + i]);
        std::memset(p, 0x5C, size);
        EXPECT_TRUE(heap.TryFree(p));
    }
}

TEST(SmallBlockHeap, OnlyTheStartOfALiveBlockIsOurs)
{
    SmallBlockHeap heap(size_t(16) << 20);
    struct Case { size_t size; };
    const Case cases[] = { { 1 }, { 16 }, { 17 }, { 240 }, { 1000 }, { 5000 }, { SmallBlockHeap::kMaxBlockSize } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        char* p = static_cast<char*>(heap.Allocate(c.size));
        char* neighbour = static_cast<char*>(heap.Allocate(c.size));
        ASSERT_NE(nullptr, p);
        EXPECT_TRUE(heap.Contains(p));
        // Interior pointers, the header, the slot start: never a block, even where the bytes
        // before them look like a live header.
        std::memset(p, 0xFF, c.size);
        for (ptrdiff_t offset : { ptrdiff_t(1), ptrdiff_t(8), ptrdiff_t(16), ptrdiff_t(-8), ptrdiff_t(-16) })
        {
            EXPECT_FALSE(heap.Contains(p + offset)) << offset;
            EXPECT_FALSE(heap.TryFree(p + offset)) << offset;
        }
        EXPECT_TRUE(heap.TryFree(p));
        EXPECT_FALSE(heap.Contains(p));
        EXPECT_FALSE(heap.TryFree(p)) << "a second free is refused";
        EXPECT_TRUE(heap.TryFree(neighbour));
    }
    int local = 0;
    std::vector<char> foreign(64);
    for (const void* p : { static_cast<const void*>(&local), static_cast<const void*>(foreign.data()), static_cast<const void*>(nullptr) })
        EXPECT_FALSE(heap.Contains(p));
    EXPECT_EQ(0, heap.GetTotals().count);
}

TEST(SmallBlockHeap, EmptiedSpansServeAnotherClassAndStalePointersStayForeign)
{
    // 2 MiB: 32 spans. Fill them all with 32-byte slots, free everything, then the same
    // memory must serve 4 KiB slots.
    SmallBlockHeap heap(size_t(2) << 20);
    std::vector<char*> small;
    while (char* p = static_cast<char*>(heap.Allocate(10)))
    {
        small.push_back(p);
        ASSERT_LT(small.size(), 70000u);
    }
    EXPECT_EQ(32u * 2048u, small.size());
    for (char* p : small)
        ASSERT_TRUE(heap.TryFree(p));
    std::vector<char*> large;
    while (char* p = static_cast<char*>(heap.Allocate(4000)))
        large.push_back(p);
    // All but the span 32-byte blocks still sit in (this thread's cache keeps some).
    EXPECT_GE(large.size(), 31u * 16u);
    const std::set<char*> live(large.begin(), large.end());
    for (char* p : small)
        ASSERT_EQ(live.count(p) != 0, heap.Contains(p)) << static_cast<void*>(p);
    for (char* p : large)
        EXPECT_TRUE(heap.TryFree(p));
}

TEST(SmallBlockHeap, AFullRangeGivesNullUntilABlockIsFreed)
{
    SmallBlockHeap heap(size_t(2) << 20);
    std::vector<void*> blocks;
    for (;;)
    {
        void* p = heap.Allocate(SmallBlockHeap::kMaxBlockSize);
        if (p == nullptr)
            break;
        blocks.push_back(p);
        ASSERT_LT(blocks.size(), 1000u);
    }
    EXPECT_EQ(128u, blocks.size()); // 2 MiB of 16 KiB slots
    EXPECT_EQ(nullptr, heap.Allocate(SmallBlockHeap::kMaxBlockSize));
    ASSERT_TRUE(heap.TryFree(blocks.back()));
    blocks.pop_back();
    void* again = heap.Allocate(SmallBlockHeap::kMaxBlockSize);
    EXPECT_NE(nullptr, again);
    blocks.push_back(again);
    for (void* p : blocks)
        EXPECT_TRUE(heap.TryFree(p));
}

TEST(SmallBlockHeap, PeakAndTotalsAreExactOnOneThread)
{
    SmallBlockHeap heap(size_t(16) << 20);
    void* a = heap.Allocate(100);
    void* b = heap.Allocate(300);
    EXPECT_TRUE(heap.TryFree(a));
    void* c = heap.Allocate(50);
    SmallBlockHeap::Totals totals = heap.GetTotals();
    EXPECT_EQ(350, totals.bytes);
    EXPECT_EQ(2, totals.count);
    EXPECT_EQ(400, totals.peak);
    EXPECT_TRUE(heap.TryResize(c, 60));
    EXPECT_FALSE(heap.TryResize(c, 5000)) << "another class: the block must move";
    EXPECT_EQ(360, heap.GetTotals().bytes);
    EXPECT_TRUE(heap.TryFree(b));
    EXPECT_TRUE(heap.TryFree(c));
    totals = heap.GetTotals();
    EXPECT_EQ(0, totals.bytes);
    EXPECT_EQ(0, totals.count);
    EXPECT_EQ(400, totals.peak);
}

// A destroyed heap unmaps its range only when no block is live any more, so that memory still
// referenced at shutdown stays readable. That is decided from the spans, not the counts: a
// heap made without counting (global new's) has none, and blocks sitting in a thread's cache
// are not live.
TEST(SmallBlockHeap, ADestroyedHeapKeepsItsRangeOnlyWhileABlockIsLive)
{
    struct Case { bool counts; bool leaveOneLive; };
    const Case cases[] = { { true, false }, { true, true }, { false, false }, { false, true } };
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "counts " << c.counts << ", one live " << c.leaveOneLive);
        SmallBlockHeap* heap = new SmallBlockHeap(size_t(16) << 20, c.counts);
        const size_t sizes[] = { 24, 24, 300, 300, 5000 };
        std::vector<unsigned char*> blocks;
        for (size_t size : sizes)
        {
            blocks.push_back(static_cast<unsigned char*>(heap->Allocate(size)));
            ASSERT_NE(nullptr, blocks.back());
            std::memset(blocks.back(), 0x6B, size);
        }
        for (size_t i = 0; i < blocks.size(); ++i)
        {
            if (!(c.leaveOneLive && i == 2))
            {
                EXPECT_TRUE(heap->TryFree(blocks[i]));
            }
        }
        const SmallBlockHeap::Totals totals = heap->GetTotals();
        EXPECT_EQ(c.counts && c.leaveOneLive ? 300 : 0, totals.bytes);
        EXPECT_EQ(c.counts && c.leaveOneLive ? 1 : 0, totals.count);
        delete heap;
        unsigned char resident = 0;
        void* pageStart = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(blocks[2]) & ~(page - 1));
        EXPECT_EQ(c.leaveOneLive, mincore(pageStart, page, &resident) == 0);
        if (c.leaveOneLive)
        {
            EXPECT_EQ(0x6B, blocks[2][299]);
        }
    }
}

// Blocks made on some threads and freed on others, threads ending with full caches: the
// totals come back to zero and every block is reusable.
TEST(SmallBlockHeap, BlocksMoveBetweenThreadsAndExitingThreadsGiveTheirCachesBack)
{
    SmallBlockHeap heap(size_t(64) << 20);
    constexpr int kThreads = 4;
    constexpr int kBlocks = 20000;
    std::vector<char*> made[kThreads];
    std::thread makers[kThreads];
    for (int t = 0; t < kThreads; ++t)
        makers[t] = std::thread([&, t] {
            for (int i = 0; i < kBlocks; ++i)
            {
                const size_t size = 1 + static_cast<size_t>((i * 7919 + t * 104729) % 1000);
                char* p = static_cast<char*>(heap.Allocate(size));
                if (p == nullptr)
                    break;
                std::memset(p, t, size);
                made[t].push_back(p);
            }
        });
    for (std::thread& t : makers)
        t.join();
    EXPECT_EQ(kThreads * kBlocks, heap.GetTotals().count);
    bool intact[kThreads] = {};
    std::thread freers[kThreads];
    for (int t = 0; t < kThreads; ++t)
        freers[t] = std::thread([&, t] {
            bool ok = true;
            // Each thread frees another thread's blocks.
            for (char* p : made[(t + 1) % kThreads])
                ok = ok && *p == static_cast<char>((t + 1) % kThreads) && heap.TryFree(p);
            intact[t] = ok;
        });
    for (std::thread& t : freers)
        t.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_TRUE(intact[t]) << t;
    const SmallBlockHeap::Totals totals = heap.GetTotals();
    EXPECT_EQ(0, totals.bytes);
    EXPECT_EQ(0, totals.count);
    // The same work again fits in the memory the first round committed.
    const size_t committed = heap.GetCommittedBytes();
    std::vector<void*> again;
    for (int i = 0; i < kThreads * kBlocks; ++i)
        again.push_back(heap.Allocate(1 + static_cast<size_t>((i * 7919) % 1000)));
    EXPECT_LE(heap.GetCommittedBytes(), committed + (size_t(2) << 20));
    for (void* p : again)
        EXPECT_TRUE(heap.TryFree(p));
}

TEST(SmallBlockHeap, ThreadsAllocateFreeAndAskOwnershipTogether)
{
    SmallBlockHeap heap(size_t(64) << 20);
    constexpr int kThreads = 4;
    bool ok[kThreads] = {};
    std::thread threads[kThreads];
    for (int t = 0; t < kThreads; ++t)
        threads[t] = std::thread([&, t] {
            bool good = true;
            void* kept[64] = {};
            for (int i = 0; i < 20000; ++i)
            {
                const int slot = (i * 13 + t) % 64;
                if (kept[slot] != nullptr)
                {
                    good = good && heap.Contains(kept[slot]) && !heap.Contains(static_cast<char*>(kept[slot]) + 8);
                    good = good && heap.TryFree(kept[slot]);
                }
                kept[slot] = heap.Allocate(16 + static_cast<size_t>(i % 700));
            }
            for (void* p : kept)
                good = good && heap.TryFree(p);
            ok[t] = good;
        });
    for (int t = 0; t < kThreads; ++t)
    {
        threads[t].join();
        EXPECT_TRUE(ok[t]) << t;
    }
    EXPECT_EQ(0, heap.GetTotals().count);
}

namespace smallblockheaptests
{
struct WithDestructor
{
    ~WithDestructor() { value = 0; }
    uint64_t value = 1;
};
} // namespace smallblockheaptests

// An array with a destructor keeps its count in a cookie in front of it, which the address
// sanitizer's build marks as not to be touched. Global new sends small blocks to a heap like
// these: once the array is gone, its slot handed out again must be wholly usable (the
// sanitizer reports a write over a stale cookie mark as a heap overflow).
TEST(SmallBlockHeap, ASlotThatHeldAnArrayIsWhollyUsableAgain)
{
    using smallblockheaptests::WithDestructor;
    WithDestructor* array = new WithDestructor[4];
    char* const slot = reinterpret_cast<char*>(array) - sizeof(size_t); // the cookie's place
    const size_t size = sizeof(size_t) + 4 * sizeof(WithDestructor);
    delete[] array;
    std::vector<void*> taken;
    bool reused = false;
    for (int i = 0; i < 64 && !reused; ++i)
    {
        char* block = static_cast<char*>(::operator new(size));
        std::memset(block, 0x5A, size);
        taken.push_back(block);
        reused = block == slot;
    }
    for (void* block : taken)
        ::operator delete(block);
    if (!reused)
        GTEST_SKIP() << "the heap did not hand the array's slot out again";
}

#if ORVEX_HEAP_POISONS_FREE_SLOTS
// The heap keeps the address sanitizer's view: a freed block and the bytes past a block's end
// are poisoned.
TEST(SmallBlockHeapDeathTest, AFreedBlockIsPoisonedForTheAddressSanitizer)
{
    SmallBlockHeap heap(size_t(16) << 20);
    volatile char* p = static_cast<char*>(heap.Allocate(40));
    p[39] = 1;
    ASSERT_TRUE(heap.TryFree(const_cast<char*>(p)));
    EXPECT_DEATH((void)p[0], "use-after-poison");
    volatile char* q = static_cast<char*>(heap.Allocate(40));
    EXPECT_DEATH((void)q[48], "use-after-poison");
    EXPECT_TRUE(heap.TryFree(const_cast<char*>(q)));
}

// A heap that gives its range back leaves no poison behind: the system hands the addresses to
// the next mapping (a new thread's stack, another pool), and a read there is no use after free.
TEST(SmallBlockHeap, ADestroyedHeapLeavesItsAddressesUnpoisonedForTheNextMapping)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    SmallBlockHeap* heap = new SmallBlockHeap(size_t(16) << 20);
    const size_t sizes[] = { 24, 300, 5000 };
    std::vector<char*> blocks;
    for (size_t size : sizes)
        blocks.push_back(static_cast<char*>(heap->Allocate(size)));
    for (char* block : blocks)
        ASSERT_TRUE(heap->TryFree(block));
    delete heap;
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        char* start = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(blocks[i]) & ~(page - 1));
        void* fresh = mmap(start, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (fresh == MAP_FAILED)
            continue; // another thread mapped it first
        if (fresh == start)
        {
            EXPECT_EQ(nullptr, __asan_region_is_poisoned(start, page)) << "the page of a block of " << sizes[i];
        }
        munmap(fresh, page);
    }
}
#endif
