#include "Runtime/Memory/OrvexDefaultAllocator.h"

#include "Runtime/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

typedef OrvexDefaultAllocator<LowLevelAllocator> DefaultAllocator;

TEST(OrvexDefaultAllocator, HeaderAndPaddingFollowTheLayout)
{
    DefaultAllocator allocator("test");
    for (size_t alignment : { size_t(16), size_t(64), size_t(256) })
    {
        SCOPED_TRACE(alignment);
        unsigned char* p = static_cast<unsigned char*>(allocator.Allocate(40, alignment));
        ASSERT_EQ(0u, reinterpret_cast<uintptr_t>(p) % alignment);
        uint64_t header;
        std::memcpy(&header, p - 8, 8);
        EXPECT_EQ(40u, header >> 1);
        EXPECT_EQ(40u, allocator.GetPtrSize(p));
        const size_t padding = allocation_header::Padding(p);
        EXPECT_EQ(padding != 0, (header & 1) != 0);
        if (padding != 0)
        {
            uint32_t stored;
            std::memcpy(&stored, p - 12, 4);
            EXPECT_EQ(padding, stored);
            const unsigned char* raw = p - 8 - padding;
            for (size_t i = 0; i + 4 < padding; ++i)
                ASSERT_EQ(0xAA, raw[i]);
        }
        // glibc's blocks are 16-byte aligned: alignment 16 always needs 8 bytes of padding.
        if (alignment == 16)
        {
            EXPECT_EQ(8u, padding);
        }
        allocator.Deallocate(p);
    }
}

// A sanitizer build: its own heap stands in for glibc's, whose count then sees no block at all.
// GCC marks such a build with __SANITIZE_ADDRESS__ or __SANITIZE_THREAD__, clang (which builds
// the AddressSanitizer tests) answers __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerHeap = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitizerHeap = true;
#else
constexpr bool kSanitizerHeap = false;
#endif
#else
constexpr bool kSanitizerHeap = false;
#endif

// Small blocks as well as large ones are the system heap's: glibc's count of the bytes it has
// handed out grows by at least the blocks' sizes while they live and falls back when they go.
// Only a sanitizer build is let off: anywhere else a count that misses the blocks is a fault.
TEST(OrvexDefaultAllocator, EveryBlockComesFromTheSystemHeap)
{
    if (kSanitizerHeap)
        GTEST_SKIP() << "a sanitizer build's heap stands in for glibc's, whose count sees none of its blocks";
    struct Case
    {
        const char* allocator;
        size_t size;
    };
    const Case kCases[] = {
        { "default", 16 }, { "default", 200 }, { "default", 16368 }, { "default", 20000 },
        { "new_delete", 16 }, { "new_delete", 4096 },
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.allocator << " " << c.size);
        std::unique_ptr<BaseAllocator> allocator;
        if (std::string(c.allocator) == "default")
            allocator = std::make_unique<DefaultAllocator>("test");
        else
            allocator = std::make_unique<IphoneNewLabelAllocator>("test new_delete");
        // Enough blocks that they stand out of whatever else the process allocates meanwhile.
        const size_t count = std::max<size_t>(64, (size_t(1) << 20) / c.size);
        const size_t before = mallinfo2().uordblks;
        std::vector<void*> blocks;
        for (size_t i = 0; i < count; ++i)
            blocks.push_back(allocator->Allocate(c.size, 16));
        const size_t live = mallinfo2().uordblks;
        EXPECT_GE(live, before + count * c.size);
        for (void* block : blocks)
            allocator->Deallocate(block);
        EXPECT_LE(mallinfo2().uordblks + count * c.size, live);
    }
}

TEST(OrvexDefaultAllocator, ContainsOnlyLiveBlockStarts)
{
    DefaultAllocator allocator("test");
    char* p = static_cast<char*>(allocator.Allocate(64, 16));
    EXPECT_TRUE(allocator.Contains(p));
    EXPECT_FALSE(allocator.Contains(p + 16));
    EXPECT_FALSE(allocator.Contains(p - 16));
    EXPECT_FALSE(allocator.Contains(nullptr));
    int onTheStack = 0;
    EXPECT_FALSE(allocator.Contains(&onTheStack));
    EXPECT_TRUE(allocator.TryDeallocate(p));
    EXPECT_FALSE(allocator.Contains(p));
    EXPECT_FALSE(allocator.TryDeallocate(p));
}

TEST(OrvexDefaultAllocator, StatisticsFollowLiveBlocks)
{
    DefaultAllocator allocator("test");
    void* a = allocator.Allocate(100, 16);
    void* b = allocator.Allocate(300, 16);
    EXPECT_EQ(2, allocator.GetNumberOfAllocations());
    EXPECT_EQ(400u, allocator.GetAllocatedMemorySize());
    EXPECT_EQ(400u + 2 * 23, allocator.GetReservedMemorySize());
    // The header and padding of each block, plus any record nodes of system-heap blocks.
    EXPECT_GE(allocator.GetBookKeepingMemorySize(), 2u * 23);
    allocator.Deallocate(a);
    EXPECT_EQ(300u, allocator.GetAllocatedMemorySize());
    EXPECT_EQ(400u, allocator.GetPeakAllocatedMemorySize());
    allocator.Deallocate(b);
    EXPECT_EQ(0, allocator.GetNumberOfAllocations());
    EXPECT_EQ(0u, allocator.GetReservedMemorySize());
    EXPECT_EQ(0u, allocator.GetBookKeepingMemorySize());
}

// The peak is the highest total of live requested bytes, wherever the blocks lie: rounds of
// blocks that come and go over different 64 KiB chunks (so in different record shards) leave
// it at the largest round, not at the sum of what each shard once held.
TEST(OrvexDefaultAllocator, PeakIsTheHighestLiveTotalReached)
{
    struct Round
    {
        size_t count;
        size_t size;
    };
    struct Case
    {
        const char* what;
        std::vector<Round> rounds;
    };
    const Case cases[] = {
        // 160 KiB of small blocks spans at least three chunks; the large block lies elsewhere.
        { "small blocks, then one large block", { { 20, 8192 }, { 1, 300000 } } },
        { "one large block, then small blocks", { { 1, 300000 }, { 20, 8192 } } },
        { "a lower round leaves the peak", { { 20, 8192 }, { 10, 8192 }, { 1, 100 } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DefaultAllocator allocator("test");
        size_t highest = 0;
        for (const Round& round : c.rounds)
        {
            std::vector<void*> blocks;
            for (size_t i = 0; i < round.count; ++i)
                blocks.push_back(allocator.Allocate(round.size, 16));
            highest = std::max(highest, round.count * round.size);
            EXPECT_EQ(highest, allocator.GetPeakAllocatedMemorySize());
            for (void* block : blocks)
                allocator.Deallocate(block);
            EXPECT_EQ(0u, allocator.GetAllocatedMemorySize());
            EXPECT_EQ(highest, allocator.GetPeakAllocatedMemorySize());
        }
    }
}

TEST(OrvexDefaultAllocator, ReallocateMovesRegistrationAndData)
{
    struct Case { size_t from; size_t to; size_t alignment; };
    const Case cases[] = { { 10, 5000, 16 }, { 5000, 10, 16 }, { 100, 100000, 64 }, { 300, 301, 4096 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.to);
        DefaultAllocator allocator("test");
        unsigned char* p = static_cast<unsigned char*>(allocator.Allocate(c.from, c.alignment));
        for (size_t i = 0; i < c.from; ++i)
            p[i] = static_cast<unsigned char>(i + 3);
        unsigned char* q = static_cast<unsigned char*>(allocator.Reallocate(p, c.to, c.alignment));
        ASSERT_NE(nullptr, q);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(q) % c.alignment);
        for (size_t i = 0; i < std::min(c.from, c.to); ++i)
            ASSERT_EQ(static_cast<unsigned char>(i + 3), q[i]);
        EXPECT_TRUE(allocator.Contains(q));
        EXPECT_EQ(c.to, allocator.GetPtrSize(q));
        EXPECT_EQ(c.to, allocator.GetAllocatedMemorySize());
        EXPECT_EQ(1, allocator.GetNumberOfAllocations());
        allocator.Deallocate(q);
        EXPECT_EQ(0u, allocator.GetBookKeepingMemorySize());
    }
}

TEST(OrvexDefaultAllocator, ThreadsAllocateAndAskOwnershipTogether)
{
    DefaultAllocator allocator("test");
    std::thread threads[4];
    bool ok[4] = {};
    for (int t = 0; t < 4; ++t)
        threads[t] = std::thread([&, t] {
            bool good = true;
            for (int i = 0; i < 3000; ++i)
            {
                void* p = allocator.Allocate(16 + i % 200, 16);
                good = good && allocator.Contains(p);
                allocator.Deallocate(p);
            }
            ok[t] = good;
        });
    for (int t = 0; t < 4; ++t)
    {
        threads[t].join();
        EXPECT_TRUE(ok[t]);
    }
    EXPECT_EQ(0, allocator.GetNumberOfAllocations());
    // Each thread holds one block of at most 215 bytes at a time, whatever shards they use.
    EXPECT_GE(allocator.GetPeakAllocatedMemorySize(), 16u);
    EXPECT_LE(allocator.GetPeakAllocatedMemorySize(), 4u * 215);
}

TEST(AllocatedPointerTree, RecordsAddressesAcrossRegions)
{
    AllocatedPointerTree tree;
    struct Case { uintptr_t address; };
    const Case cases[] = { { 0x10 }, { 0xFFFFFFE0 }, { 0x100000000 }, { 0x5555000012340 }, { 0x7F0000000000 }, { 0x7FFFFFFFFFF0 } };
    for (const Case& c : cases)
        ASSERT_EQ(AllocatedPointerTree::kInserted, tree.Insert(reinterpret_cast<void*>(c.address)));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.address);
        EXPECT_TRUE(tree.Contains(reinterpret_cast<void*>(c.address)));
        EXPECT_FALSE(tree.Contains(reinterpret_cast<void*>(c.address + 16)));
        EXPECT_FALSE(tree.Contains(reinterpret_cast<void*>(c.address + 1)));
        // Same low bits in a region the tree has never seen.
        EXPECT_FALSE(tree.Contains(reinterpret_cast<void*>(c.address + 0x200000000)));
    }
    for (const Case& c : cases)
        tree.Remove(reinterpret_cast<void*>(c.address));
    for (const Case& c : cases)
        EXPECT_FALSE(tree.Contains(reinterpret_cast<void*>(c.address)));
    EXPECT_EQ(0u, tree.GetNodeBytes());
}

TEST(AllocatedPointerTree, RunningOutOfRegionsIsReported)
{
    AllocatedPointerTree tree;
    const int regions = AllocatedPointerTree::kRegionCount - 1; // slot 0 belongs to the low 4 GiB
    for (int i = 1; i <= regions; ++i)
        ASSERT_EQ(AllocatedPointerTree::kInserted, tree.Insert(reinterpret_cast<void*>((uintptr_t(i) << 32) | 0x40)));
    LogCapture capture;
    const AllocatedPointerTree::InsertResult result = tree.Insert(reinterpret_cast<void*>((uintptr_t(regions + 1) << 32) | 0x40));
    EXPECT_EQ(AllocatedPointerTree::kRegionsFull, result);
    AllocatedPointerTree::ReportInsertFailure(result);
    ASSERT_EQ(1u, capture.Entries().size());
    EXPECT_EQ("Using memoryadresses from more that 16GB of memory", capture.Entries()[0].message);
    EXPECT_EQ(kLogTypeError, capture.Entries()[0].type);
    // A low address still has its own slot, and a freed region can be taken by another.
    EXPECT_EQ(AllocatedPointerTree::kInserted, tree.Insert(reinterpret_cast<void*>(0x1000)));
    tree.Remove(reinterpret_cast<void*>((uintptr_t(5) << 32) | 0x40));
    EXPECT_EQ(AllocatedPointerTree::kInserted, tree.Insert(reinterpret_cast<void*>((uintptr_t(regions + 1) << 32) | 0x40)));
    EXPECT_FALSE(tree.Contains(reinterpret_cast<void*>((uintptr_t(5) << 32) | 0x40)));
}
