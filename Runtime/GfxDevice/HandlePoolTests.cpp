/*
 * Checks a pool through its public calls: the handle values it gives out, what Free refuses and
 * what FreeAll leaves for later allocations.
 */
#include "Runtime/GfxDevice/HandlePool.h"

#include <gtest/gtest.h>

TEST(HandlePool, HandlesComeDenseAndAFreedIndexReturnsWithTheNextGeneration)
{
    HandlePool pool;
    EXPECT_EQ(pool.Allocate(), 1u);
    EXPECT_EQ(pool.Allocate(), 2u);
    EXPECT_EQ(pool.Allocate(), 3u);
    pool.Free(2);
    EXPECT_FALSE(pool.IsLive(2));
    EXPECT_EQ(pool.GetFreeListHead(), 2u);
    const uint32_t again = pool.Allocate();
    EXPECT_EQ(again, 0x01000002u);
    EXPECT_TRUE(pool.IsLive(again));
    EXPECT_FALSE(pool.IsLive(2)); // the stale copy stays dead
    // The reused entry linked to 4, which equals the entry count, so the pool grows again.
    EXPECT_EQ(pool.Allocate(), 4u);
}

TEST(HandlePool, OnlyLiveHandlesAreLiveAndFreeingAnythingElseChangesNothing)
{
    HandlePool pool;
    const uint32_t a = pool.Allocate();
    struct Case
    {
        const char* name;
        uint32_t handle;
    };
    // With one live handle there are two entries, so index 7 is out of bounds; the last case is
    // 0x03000001, whose index is right and generation wrong.
    const Case cases[] = { { "the reserved entry", 0 }, { "its stored value", 0x00FFFFFFu }, { "past the entries", 7 },
                           { "another generation", a | (3u << 24) } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(pool.IsLive(c.handle));
        pool.Free(c.handle);
        EXPECT_TRUE(pool.IsLive(a));
        EXPECT_EQ(pool.GetFreeListHead(), 2u);
    }
}

TEST(HandlePool, FreeAllFreesEveryLiveEntryAndTheIndicesAreUsedAgain)
{
    HandlePool pool;
    uint32_t handles[4];
    for (uint32_t& h : handles)
        h = pool.Allocate();
    // Gives FreeAll an entry that is already free to pass over.
    pool.Free(handles[1]);
    pool.FreeAll();
    for (uint32_t h : handles)
        EXPECT_FALSE(pool.IsLive(h));
    EXPECT_EQ(pool.GetEntryCount(), 5u);
    // Freed last to first on the list: the highest index comes back first; no entry is added.
    uint32_t seen = 0;
    for (int i = 0; i < 4; ++i)
    {
        const uint32_t h = pool.Allocate();
        EXPECT_TRUE(pool.IsLive(h));
        seen |= 1u << (h & HandlePool::kIndexMask);
    }
    // Bits 1 to 4, one per index: 2 + 4 + 8 + 16.
    EXPECT_EQ(seen, 0x1Eu);
    EXPECT_EQ(pool.GetEntryCount(), 5u);
}
