#include "Runtime/Geometry/CollisionCellCache.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(CollisionCellCache, CellsAndDirectionsMakeTheKey)
{
    struct Case
    {
        const char* name;
        Vector3f p0, d0, p1, d1;
        float cellSize;
        bool sameKey;
    };
    const Vector3f px(1, 0, 0);
    const Case cases[] = {
        { "same cell, cells four times as tall", Vector3f(0.5f, 3.9f, 0.5f), px, Vector3f(0.9f, 0.1f, 0.2f), px, 1.0f, true },
        { "next cell up", Vector3f(0.5f, 3.9f, 0.5f), px, Vector3f(0.5f, 4.0f, 0.5f), px, 1.0f, false },
        { "negative side floors down", Vector3f(-0.1f, 0, 0), px, Vector3f(0.1f, 0, 0), px, 1.0f, false },
        { "opposite x directions", Vector3f(0.5f, 0, 0), px, Vector3f(0.5f, 0, 0), Vector3f(-1, 0, 0), 1.0f, false },
        { "tie goes to x", Vector3f(0.5f, 0, 0), Vector3f(1, 1, 0), Vector3f(0.5f, 0, 0), px, 1.0f, true },
        { "tie y over z", Vector3f(0.5f, 0, 0), Vector3f(0, -1, 1), Vector3f(0.5f, 0, 0), Vector3f(0, -2, 0), 1.0f, true },
        { "zero counts as not positive", Vector3f(0.5f, 0, 0), Vector3f(0, 0, 0), Vector3f(0.5f, 0, 0), Vector3f(-1, 0, 0), 1.0f, true },
        { "cell size scales the grid", Vector3f(1.5f, 0, 0), px, Vector3f(0.5f, 0, 0), px, 2.0f, true },
        { "beyond the integer range clamps to the last cell", Vector3f(1e20f, 0, 0), px, Vector3f(3e30f, 0, 0), px, 0.1f, true },
        { "far negative clamps too", Vector3f(-1e20f, 0, 0), px, Vector3f(-1e25f, 0, 0), px, 1.0f, true },
        { "NaN lands in cell 0", Vector3f(std::nanf(""), 0, 0), px, Vector3f(0.5f, 0, 0), px, 1.0f, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CollisionCellCache::ComputeKey(c.p0, c.d0, c.cellSize) == CollisionCellCache::ComputeKey(c.p1, c.d1, c.cellSize), c.sameKey);
    }
}

TEST(CollisionCellCache, StoreOverwritesAndFindCopiesOut)
{
    CollisionCellCache cache;
    Vector3f point, normal;
    int32_t a = 0, b = 0;
    EXPECT_FALSE(cache.Find(Vector3f(5, 5, 5), Vector3f(0, 1, 0), point, normal, a, b, 1.0f));
    EXPECT_TRUE(cache.Store(Vector3f(5, 5, 5), Vector3f(0, 1, 0), Vector3f(1, 2, 3), Vector3f(0, 1, 0), 7, 8, 1.0f));
    EXPECT_TRUE(cache.Store(Vector3f(5.5f, 6, 5.5f), Vector3f(0, 0.5f, 0), Vector3f(4, 5, 6), Vector3f(1, 0, 0), 9, 10, 1.0f));
    EXPECT_EQ(cache.Size(), 1u);
    ASSERT_TRUE(cache.Find(Vector3f(5, 5, 5), Vector3f(0, 1, 0), point, normal, a, b, 1.0f));
    EXPECT_EQ(point, Vector3f(4, 5, 6));
    EXPECT_EQ(normal, Vector3f(1, 0, 0));
    EXPECT_EQ(a, 9);
    EXPECT_EQ(b, 10);
    EXPECT_FALSE(cache.Find(Vector3f(5, 5, 5), Vector3f(0, -1, 0), point, normal, a, b, 1.0f));
}

TEST(CollisionCellCache, OriginCellTravellingPlusXIsStorable)
{
    // Cell (0, 0, 0) with direction code 0 hashes to the map's deleted key.
    CollisionCellCache cache;
    const uint64_t key = CollisionCellCache::ComputeKey(Vector3f(0.5f, 0.5f, 0.5f), Vector3f(1, 0, 0), 1.0f);
    EXPECT_NE(key, CollisionCellCache::DeletedKey());
    EXPECT_TRUE(cache.Store(Vector3f(0.5f, 0.5f, 0.5f), Vector3f(1, 0, 0), Vector3f(1, 1, 1), Vector3f(0, 0, 1), 1, 2, 1.0f));
    Vector3f point, normal;
    int32_t a, b;
    ASSERT_TRUE(cache.Find(Vector3f(0.1f, 0.1f, 0.1f), Vector3f(3, 0, 0), point, normal, a, b, 1.0f));
    EXPECT_EQ(point, Vector3f(1, 1, 1));
    EXPECT_EQ(a, 1);
}
