/*
 * Checks PolygonPathSet and the two segment functions with small, hand-computed shapes. Table
 * cases cover path indices and line hits, while a fake sprite source stands in for the sprite code
 * and records the extrude value it receives.
 */
#include "Runtime/Geometry/PolygonPathSet.h"

#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace polygonpathsettests_detail
{
// Returns a triangle and a single point, enough to show that several outlines arrive in order and
// that each is shifted.
class FakeSprite : public SpritePhysicsShapeSource
{
public:
    mutable int calls = 0;
    // Mutable because the interface method that records it is const.
    mutable int32_t extrude = 0;
    void GetPhysicsShapeOutlines(uint8_t, bool, dynamic_array<Polygon2D>& outlines, int32_t e, float) const override
    {
        ++calls;
        extrude = e;
        Polygon2D a(kMemTempAlloc), b(kMemTempAlloc);
        a.push_back(Vector2f(0, 0));
        a.push_back(Vector2f(1, 0));
        a.push_back(Vector2f(0, 1));
        b.push_back(Vector2f(5, 5));
        outlines.push_back(a);
        outlines.push_back(b);
    }
};
} // namespace polygonpathsettests_detail

TEST(PolygonPathSet, SetPathBoundsAndCounts)
{
    struct Case
    {
        const char* name;
        size_t initialCount;
        int32_t index;
        bool error;
        size_t expectedCount;
    };
    // The set grows by itself in just one case, index 0 while empty. The other bad indices must
    // log once and leave the count alone.
    const Case cases[] = {
        { "path 0 on an empty set", 0, 0, false, 1 },
        { "path 1 on an empty set", 0, 1, true, 0 },
        { "negative index", 2, -1, true, 2 },
        { "last path", 3, 2, false, 3 },
        { "one past the end", 3, 3, true, 3 },
    };
    Polygon2D points({ Vector2f(1, 2), Vector2f(3, 4) }, kMemTempAlloc);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PolygonPathSet set;
        set.SetPathCount(c.initialCount);
        LogCapture log;
        set.SetPath(c.index, points);
        EXPECT_EQ(log.Count("Failed setting path. Index is out of bounds."), c.error ? 1u : 0u);
        // An assert, since the lines below index into the paths.
        ASSERT_EQ(set.GetPathCount(), c.expectedCount);
        if (!c.error)
        {
            EXPECT_EQ(set.GetPath(c.index).size(), 2u);
            EXPECT_EQ(set.GetPath(c.index)[1], Vector2f(3, 4));
        }
    }
    // Lowering the count must drop paths, which the table does not cover.
    PolygonPathSet set;
    set.SetPathCount(3);
    set.SetPathCount(1);
    EXPECT_EQ(set.GetPathCount(), 1u);
}

TEST(PolygonPathSet, GeneratorsAndCleaning)
{
    PolygonPathSet set;
    set.CreateRegularPolygon(4, Vector2f(1, 1), Vector2f(0, 0));
    ASSERT_EQ(set.GetPathCount(), 1u);
    const Vector2f expected[4] = { Vector2f(0, 1), Vector2f(-1, 0), Vector2f(0, -1), Vector2f(1, 0) };
    ASSERT_EQ(set.GetPath(0).size(), 4u);
    // Compared with a tolerance, because the corners come from sine and cosine of a summed float
    // angle.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(set.GetPath(0)[i].x, expected[i].x, 1e-5f) << i;
        EXPECT_NEAR(set.GetPath(0)[i].y, expected[i].y, 1e-5f) << i;
    }
    set.CreateRegularPolygon(5, Vector2f(2, 3), Vector2f(10, 20));
    // Exact comparison works for the first point: its angle is 0, so it is (10 - 2 * 0, 20 + 3 *
    // 1).
    EXPECT_EQ(set.GetPath(0)[0], Vector2f(10, 23));
    // Also shows that the five points of the previous call are gone.
    set.CreateRegularPolygon(0, Vector2f(1, 1), Vector2f(0, 0));
    EXPECT_EQ(set.GetPathCount(), 1u);
    EXPECT_TRUE(set.GetPath(0).empty());

    PolygonPathSet square;
    square.ResetToUnitSquare();
    ASSERT_EQ(square.GetPath(0).size(), 4u);
    EXPECT_EQ(square.GetPath(0)[0], Vector2f(-1, -1));
    EXPECT_EQ(square.GetPath(0)[2], Vector2f(1, 1));

    PolygonPathSet dirty;
    // Path 0 can be set without a SetPathCount call, as the set is empty. One bad coordinate is
    // enough to reset the whole point, so the valid 2 and 3 are lost too.
    dirty.SetPath(0, Polygon2D({ Vector2f(1, 1), Vector2f(std::nanf(""), 2), Vector2f(3, std::numeric_limits<float>::infinity()) }, kMemTempAlloc));
    dirty.RemoveNonFinitePoints();
    ASSERT_EQ(dirty.GetPath(0).size(), 3u);
    EXPECT_EQ(dirty.GetPath(0)[0], Vector2f(1, 1));
    EXPECT_EQ(dirty.GetPath(0)[1], Vector2f(0, 0));
    EXPECT_EQ(dirty.GetPath(0)[2], Vector2f(0, 0));

    polygonpathsettests_detail::FakeSprite sprite;
    PolygonPathSet fromSprite;
    // Starts with more paths than the sprite delivers, so the count of 2 below proves that the old
    // ones were dropped.
    fromSprite.SetPathCount(5);
    fromSprite.GenerateFromSprite(sprite, Vector2f(0.5f, -1), 0, true, 0.5f);
    EXPECT_EQ(sprite.extrude, 1);
    ASSERT_EQ(fromSprite.GetPathCount(), 2u);
    // The triangle's (1,0) plus the offset (0.5,-1); the values are exact in float, so equality is
    // fine.
    EXPECT_EQ(fromSprite.GetPath(0)[1], Vector2f(1.5f, -1));
    EXPECT_EQ(fromSprite.GetPath(1)[0], Vector2f(5.5f, 4));
}

TEST(PolygonPathSet, SegmentLineAndClosestPoint)
{
    struct Case
    {
        const char* name;
        Vector2f p1, p2, p3, p4;
        bool hit;
        Vector2f point;
    };
    // The first line is given by points at x = -5 and -4 but is hit at x = 0, which shows that it
    // has no ends. The last two cases differ in t: 1 lands on the line and hits, 2 means the
    // segment stops halfway and misses.
    const Case cases[] = {
        { "crossing", Vector2f(0, -1), Vector2f(0, 1), Vector2f(-5, 0), Vector2f(-4, 0), true, Vector2f(0, 0) },
        { "parallel", Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), Vector2f(1, 1), false, Vector2f(0, 0) },
        { "ends on the line", Vector2f(0, -1), Vector2f(0, 0), Vector2f(-1, 0), Vector2f(1, 0), true, Vector2f(0, 0) },
        { "short of the line", Vector2f(0, -1), Vector2f(0, -0.5f), Vector2f(-1, 0), Vector2f(1, 0), false, Vector2f(0, 0) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Vector2f out(9, 9);
        EXPECT_EQ(IntersectSegmentWithLine2D(c.p1, c.p2, c.p3, c.p4, out), c.hit);
        if (c.hit)
        {
            EXPECT_NEAR(out.x, c.point.x, 1e-6f);
            EXPECT_NEAR(out.y, c.point.y, 1e-6f);
        }
    }
    // Both ends coincide, so the answer is that point and nothing is divided by the zero length.
    EXPECT_EQ(ClosestPointOnSegment2D(Vector2f(5, 5), Vector2f(1, 1), Vector2f(1, 1)), Vector2f(1, 1));
    // The projections here are 5, -3 and 1 on a segment of length 2: clamped to the far end,
    // clamped to the near end, and used as it is.
    EXPECT_EQ(ClosestPointOnSegment2D(Vector2f(5, 5), Vector2f(0, 0), Vector2f(2, 0)), Vector2f(2, 0));
    EXPECT_EQ(ClosestPointOnSegment2D(Vector2f(-3, 5), Vector2f(0, 0), Vector2f(2, 0)), Vector2f(0, 0));
    EXPECT_EQ(ClosestPointOnSegment2D(Vector2f(1, 5), Vector2f(0, 0), Vector2f(2, 0)), Vector2f(1, 0));
}
