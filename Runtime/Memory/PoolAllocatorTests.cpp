/*
 * Checks the pool allocator, its registry, GroupAllocation and the page allocator through their
 * public calls. The pool tests depend on the exact order in which blocks leave the free list, and
 * the layout tests on exact byte offsets. Tests that look for leaks compare the memory manager's
 * allocation count for a label before and after, so nothing else may allocate under that label in
 * between.
 */
#include "Runtime/Memory/PoolAllocator.h"

#include "Runtime/Memory/GroupAllocation.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

TEST(PoolAllocator, BlockAndBubbleSizesAreRounded)
{
    struct Case { uint32_t blockSize; uint32_t bubbleSize; uint32_t block; uint32_t bubble; uint32_t perBubble; };
    // In the third case 4097 rounds up to 8192, and 8192 / 100 gives 81 blocks with 92 bytes left
    // unused. In the first, the block grows from 4 to 8 bytes and 5000 rounds up to 8192, which
    // gives 1024 blocks.
    const Case cases[] = { { 4, 5000, 8, 8192, 1024 }, { 32, 4096, 32, 4096, 128 }, { 100, 4097, 100, 8192, 81 }, { 8, 1, 8, 4096, 512 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.blockSize);
        PoolAllocator pool(kMemPoolAlloc, false, "test", c.blockSize, c.bubbleSize);
        EXPECT_EQ(c.block, pool.GetBlockSize());
        EXPECT_EQ(c.bubble, pool.GetBubbleSize());
        EXPECT_EQ(c.perBubble, pool.GetBlocksPerBubble());
        // The constructor only computes sizes; the first bubble comes with the first Allocate.
        EXPECT_EQ(0u, pool.GetBubbleCount());
    }
}

TEST(PoolAllocator, BubblesServeTheirBlocksInAddressOrder)
{
    PoolAllocator pool(kMemPoolAlloc, false, "test", 32, 4096);
    std::set<char*> seen;
    char* previous = nullptr;
    // 4096 / 32 makes 128 blocks, so this loop empties exactly one bubble and the next request has
    // to add a second.
    for (int i = 0; i < 128; ++i)
    {
        char* p = static_cast<char*>(pool.Allocate());
        ASSERT_NE(nullptr, p);
        if (previous != nullptr)
        {
            EXPECT_EQ(previous + 32, p);
        }
        previous = p;
        seen.insert(p);
    }
    EXPECT_EQ(1u, pool.GetBubbleCount());
    EXPECT_NE(nullptr, pool.Allocate());
    EXPECT_EQ(2u, pool.GetBubbleCount());
    EXPECT_EQ(128u, seen.size());
}

TEST(PoolAllocator, FreedBlocksComeBackLastInFirstOut)
{
    PoolAllocator pool(kMemPoolAlloc, false, "test", 24, 4096);
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    pool.Deallocate(a);
    pool.Deallocate(b);
    // Null must leave the list as it is, so b is still at its head.
    pool.Deallocate(nullptr);
    EXPECT_EQ(b, pool.Allocate());
    EXPECT_EQ(a, pool.Allocate());
}

TEST(PoolAllocator, OversizedRequestsAndStoppedGrowthGiveNull)
{
    PoolAllocator pool(kMemPoolAlloc, false, "test", 32, 4096);
    void* first = pool.Allocate(32);
    {
        LogCapture capture;
        EXPECT_EQ(nullptr, pool.Allocate(33));
        EXPECT_TRUE(capture.Contains("requested larger amount than block size! requested: 33, blocksize: 32"));
    }
    // The refused request left the free list alone: the next block follows the first.
    EXPECT_EQ(static_cast<char*>(first) + 32, pool.Allocate(1));
    pool.SetGrowthAllowed(false);
    // Blocks 0 and 1 are already out, so 126 more calls use up the bubble's 128 without needing
    // growth.
    for (int i = 2; i < 128; ++i)
        ASSERT_NE(nullptr, pool.Allocate());
    EXPECT_EQ(nullptr, pool.Allocate());
    EXPECT_EQ(1u, pool.GetBubbleCount());
}

TEST(PoolAllocator, RegistryDestroysRegisteredPools)
{
    // From no registry: whether one exists yet depends on what ran before in this process,
    // and destroying the pools destroys the registry too.
    DestroyRegisteredPools();
    // Counted with no registry alive. The registry, both pools and the first pool's bubble all
    // come from this label, so the count returns to this value only if every one of them is freed.
    const int before = GetMemoryManager().GetAllocator(kMemPoolAlloc)->GetNumberOfAllocations();
    PoolAllocator* pool = ORVEX_NEW(PoolAllocator, kMemPoolAlloc)(kMemPoolAlloc, false, "registered", 64, 4096);
    pool->Allocate();
    RegisterPool(pool);
    PoolAllocator* owned = ORVEX_NEW(PoolAllocator, kMemPoolAlloc)(kMemPoolAlloc, false, "owned", 64, 4096);
    RegisterPool(owned, &owned);
    DestroyRegisteredPools();
    EXPECT_EQ(before, GetMemoryManager().GetAllocator(kMemPoolAlloc)->GetNumberOfAllocations());
    EXPECT_EQ(nullptr, owned) << "the owner still holds the pool the cleanup freed";
    DestroyRegisteredPools(); // nothing left: harmless
}

TEST(GroupAllocation, ArraysShareOneAlignedBlock)
{
    // Node takes 16 bytes with its padding. The 3 bytes end at 3, so the nodes start at 8 and end
    // at 8 + 5 * 16 = 88; the next multiple of 32 is 96, and two doubles end at 112.
    struct Node { uint64_t a; uint32_t b; };
    GroupAllocation group;
    char* bytes = nullptr;
    Node* nodes = nullptr;
    double* values = nullptr;
    EXPECT_EQ(0, group.Add(&bytes, 3));
    EXPECT_EQ(1, group.Add(&nodes, 5));
    EXPECT_EQ(2, group.Add(&values, 2, 32));
    EXPECT_EQ(0u, group.GetOffset(0));
    EXPECT_EQ(8u, group.GetOffset(1));
    EXPECT_EQ(96u, group.GetOffset(2));
    EXPECT_EQ(112u, group.GetSize());
    EXPECT_EQ(32u, group.GetAlignment());
    group.AlignToCacheLine();
    EXPECT_EQ(128u, group.GetSize());
    EXPECT_EQ(64u, group.GetAlignment());
    char* block = static_cast<char*>(group.Commit(kMemDefault));
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % 64);
    EXPECT_EQ(block, bytes);
    EXPECT_EQ(block + 8, reinterpret_cast<char*>(nodes));
    EXPECT_EQ(block + 96, reinterpret_cast<char*>(values));
    FreeMemory(block, kMemDefault);
}

TEST(GroupAllocation, ChildSlotsLiveInsideTheParentArray)
{
    struct Header { uint32_t* items; float* weights; };
    GroupAllocation group;
    Header* header = nullptr;
    const int parent = group.Add(&header, 1);
    // The header's two pointers fill 16 bytes, so the items run from 16 to 56, and the weights,
    // aligned to 16, start at 64. Commit writes both addresses into the header inside the block.
    group.Add(offsetof(Header, items), parent, sizeof(uint32_t), 10, 4);
    group.Add(offsetof(Header, weights), parent, sizeof(float), 10, 16);
    char* block = static_cast<char*>(group.Commit(kMemDefault));
    ASSERT_EQ(block, reinterpret_cast<char*>(header));
    EXPECT_EQ(block + 16, reinterpret_cast<char*>(header->items));
    EXPECT_EQ(block + 64, reinterpret_cast<char*>(header->weights));
    FreeMemory(block, kMemDefault);
}

TEST(PageAllocator, RefusesPagesBeyondItsLimit)
{
    PageAllocator pages(kMemDefault, "Test");
    for (int i = 0; i < PageAllocator::kMaxPages; ++i)
    {
        void* page = pages.AllocatePage(16);
        ASSERT_NE(nullptr, page);
        ASSERT_EQ(0u, reinterpret_cast<uintptr_t>(page) % 128);
    }
    // Starts after the loop, so the one entry expected below can only come from the refused
    // request.
    LogCapture capture;
    EXPECT_EQ(nullptr, pages.AllocatePage(16));
    ASSERT_EQ(1u, capture.Entries().size());
    EXPECT_EQ(std::string("Test Page Allocator out of memory. Maximum allowed memory: ") + FormatByteSize(268435456).c_str(), capture.Entries()[0].message);
    EXPECT_EQ(kLogTypeError, capture.Entries()[0].type);
    const int live = GetMemoryManager().GetAllocator(kMemDefault)->GetNumberOfAllocations();
    pages.FreeAll();
    EXPECT_EQ(live - PageAllocator::kMaxPages, GetMemoryManager().GetAllocator(kMemDefault)->GetNumberOfAllocations());
    // A page is granted again after FreeAll, so the limit applies to pages currently held, not to
    // pages ever handed out.
    EXPECT_NE(nullptr, pages.AllocatePage(16));
}

TEST(PageAllocator, PageBufferTakesAFirstPage)
{
    PageAllocator pages(kMemDefault, "Test");
    PageBuffer buffer(pages);
    EXPECT_NE(nullptr, buffer.data);
    EXPECT_EQ(32768u, buffer.pageSize);
    buffer.used = 100;
    buffer.AcquirePage(4096);
    EXPECT_EQ(0u, buffer.used);
    EXPECT_EQ(4096u, buffer.pageSize);
    // The first page still counts after the buffer moved on: acquiring a page does not give the
    // previous one back.
    EXPECT_EQ(2, pages.GetPageCount());
}

