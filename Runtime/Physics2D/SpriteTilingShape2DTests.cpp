// The collider outlines of sliced and tiled sprites: a box or a polygon made for the sprite's
// own size, laid out the way the renderer stretches or repeats it, must cover exactly the
// drawn area (pieces do not overlap, so their areas add up) and stay inside its bounds.
#include "Runtime/Physics2D/SpriteTilingShape2D.h"

#include "Runtime/Threads/JobSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace spritetilingshapetest
{
struct Coverage
{
    double area = 0;
    float minX = std::numeric_limits<float>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
};

Coverage Measure(const PolygonPathSet& outline)
{
    Coverage c;
    for (size_t p = 0; p < outline.GetPathCount(); ++p)
    {
        const Polygon2D& path = outline.GetPath(p);
        double twice = 0;
        for (size_t i = 0; i < path.size(); ++i)
        {
            const Vector2f& a = path[i];
            const Vector2f& b = path[(i + 1) % path.size()];
            twice += double(a.x) * b.y - double(b.x) * a.y;
            c.minX = std::min(c.minX, a.x);
            c.maxX = std::max(c.maxX, a.x);
            c.minY = std::min(c.minY, a.y);
            c.maxY = std::max(c.maxY, a.y);
        }
        c.area += std::fabs(twice) / 2;
    }
    return c;
}

Polygon2D Points(std::initializer_list<Vector2f> points)
{
    Polygon2D path(kMemTempAlloc);
    for (const Vector2f& p : points)
        path.push_back(p);
    return path;
}

PolygonPathSet PathSet(std::initializer_list<Vector2f> points)
{
    PolygonPathSet set;
    set.SetPath(0, Points(points));
    return set;
}

// As the polygon collider does: minimum 3 points, merge distance 0.0025, the fence completed
// at once.
PolygonPathSet TilePolygon(const SpriteTilingProperty& property, const PolygonPathSet& input)
{
    PolygonPathSet output;
    JobFence fence;
    ScheduleSpriteTilingShape(fence, property, 3, input, output, 0.0025f);
    CompleteJobFence(fence);
    return output;
}

PolygonPathSet TileBox(const SpriteTilingProperty& property, const Vector2f& minimum, const Vector2f& maximum)
{
    PolygonPathSet output;
    JobFence fence;
    ScheduleSpriteTilingBox(fence, property, minimum, maximum, output, 0.0025f);
    CompleteJobFence(fence);
    return output;
}

SpriteTilingProperty Property(int32_t drawMode, float border, const Vector2f& newSize)
{
    SpriteTilingProperty p;
    p.drawMode = drawMode;
    p.border = Vector4f(border, border, border, border);
    p.pivot = Vector2f(0.5f, 0.5f);
    p.oldSize = Vector2f(1, 1);
    p.newSize = newSize;
    return p;
}
} // namespace spritetilingshapetest

using namespace spritetilingshapetest;

TEST(SpriteTilingShape2D, TheLaidOutShapeCoversTheDrawnAreaExactly)
{
    struct Case
    {
        const char* name;
        SpriteTilingProperty property;
        size_t pieces; // of the box (0: not checked)
    };
    const Case cases[] = {
        // Nine slices: the corners keep their size, the edges and the centre stretch.
        // A box over the whole sprite maps to one rectangle over the whole new size.
        { "sliced 1 x 1 to 2 x 2", Property(kSpriteDrawSliced, 0.25f, Vector2f(2, 2)), 1 },
        { "sliced without borders", Property(kSpriteDrawSliced, 0.0f, Vector2f(3, 1)), 1 },
        // Continuous tiling: two whole tiles and half of a third.
        { "tiled 1 x 1 to 2.5 x 1", Property(kSpriteDrawTiled, 0.0f, Vector2f(2.5f, 1)), 0 },
        { "tiled with borders", Property(kSpriteDrawTiled, 0.25f, Vector2f(2, 1.5f)), 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Vector2f half(0.5f * c.property.newSize.x, 0.5f * c.property.newSize.y);
        const double drawn = double(c.property.newSize.x) * c.property.newSize.y;

        const PolygonPathSet box = TileBox(c.property, Vector2f(-0.5f, -0.5f), Vector2f(0.5f, 0.5f));
        ASSERT_GT(box.GetPathCount(), 0u);
        if (c.pieces != 0)
        {
            EXPECT_EQ(box.GetPathCount(), c.pieces);
        }
        for (size_t p = 0; p < box.GetPathCount(); ++p)
            EXPECT_EQ(box.GetPath(p).size(), 4u) << "piece " << p;
        const Coverage b = Measure(box);
        EXPECT_NEAR(b.area, drawn, 1e-4);
        EXPECT_NEAR(b.minX, -half.x, 1e-5f);
        EXPECT_NEAR(b.maxX, half.x, 1e-5f);
        EXPECT_NEAR(b.minY, -half.y, 1e-5f);
        EXPECT_NEAR(b.maxY, half.y, 1e-5f);

        // The same square as a polygon outline lays out to the same area.
        const PolygonPathSet square = PathSet({ Vector2f(-0.5f, -0.5f), Vector2f(0.5f, -0.5f), Vector2f(0.5f, 0.5f), Vector2f(-0.5f, 0.5f) });
        const PolygonPathSet polygon = TilePolygon(c.property, square);
        const Coverage q = Measure(polygon);
        EXPECT_NEAR(q.area, drawn, 1e-3);
        EXPECT_GE(q.minX, -half.x - 1e-4f);
        EXPECT_LE(q.maxX, half.x + 1e-4f);
    }
}

TEST(SpriteTilingShape2D, AShapeInsideOneSliceStaysInThatSlice)
{
    // A small square in the old top-right corner (border 0.25) lands in the new top-right
    // corner unscaled: corners do not stretch.
    const SpriteTilingProperty property = Property(kSpriteDrawSliced, 0.25f, Vector2f(2, 2));
    const PolygonPathSet outline =
        TilePolygon(property, PathSet({ Vector2f(0.3f, 0.3f), Vector2f(0.45f, 0.3f), Vector2f(0.45f, 0.45f), Vector2f(0.3f, 0.45f) }));
    const Coverage c = Measure(outline);
    EXPECT_NEAR(c.area, 0.15 * 0.15, 1e-5);
    EXPECT_NEAR(c.minX, 0.8f, 1e-5f);
    EXPECT_NEAR(c.maxX, 0.95f, 1e-5f);
    EXPECT_NEAR(c.minY, 0.8f, 1e-5f);
    EXPECT_NEAR(c.maxY, 0.95f, 1e-5f);
}

// The path crosses xl = -0.25 twice: both the left and the middle column get the crossings, and
// each keeps only its own side of the line (points relative to the region's lower-left corner).
TEST(SpriteTilingShape2D, APathCrossingAGridLineIsSplitAtTheCrossing)
{
    const SpriteTilingProperty property = Property(kSpriteDrawSliced, 0.25f, Vector2f(1, 1));
    TilingRegionPaths regions[9];
    SplitPathsIntoNineRegions(property, PathSet({ Vector2f(-0.4f, -0.1f), Vector2f(-0.1f, -0.1f), Vector2f(-0.1f, 0.1f), Vector2f(-0.4f, 0.1f) }),
                              regions);
    for (int r : { 0, 1, 2, 5, 6, 7, 8 })
        EXPECT_TRUE(regions[r].empty()) << "region " << r;
    ASSERT_EQ(regions[3].size(), 1u);
    ASSERT_EQ(regions[4].size(), 1u);
    // Left column: origin (-0.5, -0.25); the crossings lie on x = 0.25 in its frame.
    const Polygon2D& left = regions[3][0];
    const Polygon2D& middle = regions[4][0];
    ASSERT_EQ(left.size(), 4u);
    ASSERT_EQ(middle.size(), 4u);
    int leftOnLine = 0, middleOnLine = 0;
    for (const Vector2f& p : left)
    {
        EXPECT_LE(p.x, 0.25f + 1e-6f);
        leftOnLine += std::fabs(p.x - 0.25f) < 1e-6f ? 1 : 0;
    }
    for (const Vector2f& p : middle)
    {
        EXPECT_GE(p.x, -1e-6f);
        middleOnLine += std::fabs(p.x) < 1e-6f ? 1 : 0;
    }
    EXPECT_EQ(leftOnLine, 2);
    EXPECT_EQ(middleOnLine, 2);
}

// Single shapes through the whole road, as the Part's edge cases put them.
TEST(SpriteTilingShape2D, ShapesFollowTheStretchedAndCutCells)
{
    struct Case
    {
        const char* name;
        SpriteTilingProperty property;
        std::initializer_list<Vector2f> input;
        double area;
        float minX, maxX, minY, maxY;
    };
    SpriteTilingProperty continuous = Property(kSpriteDrawTiled, 0.0f, Vector2f(1.5f, 1));
    continuous.oldSize = Vector2f(1, 1);
    const Case cases[] = {
        // The centre cell (0.5 wide) grows to 1.5: x3 about the centre cell's centre (0, 0).
        { "sliced centre square", Property(kSpriteDrawSliced, 0.25f, Vector2f(2, 2)),
          { Vector2f(-0.1f, -0.1f), Vector2f(0.1f, -0.1f), Vector2f(0.1f, 0.1f), Vector2f(-0.1f, 0.1f) }, 0.36, -0.3f, 0.3f, -0.3f, 0.3f },
        // 0.1 outside the right edge stays 0.1 outside the new right edge (x = 1).
        { "outside the right edge", Property(kSpriteDrawSliced, 0.25f, Vector2f(2, 2)),
          { Vector2f(0.3f, -0.1f), Vector2f(0.6f, -0.1f), Vector2f(0.6f, 0.1f), Vector2f(0.3f, 0.1f) }, 0.0, 0.8f, 1.1f, -0.3f, 0.3f },
        // Continuous tiling of a 1 x 1 cell over 1.5: the second tile shows its left half only,
        // so a bar across the cell is cut at x = 0.5 of that tile.
        { "cut tile", continuous,
          { Vector2f(-0.5f, -0.1f), Vector2f(0.5f, -0.1f), Vector2f(0.5f, 0.1f), Vector2f(-0.5f, 0.1f) }, 1.5 * 0.2, -0.75f, 0.75f, -0.1f, 0.1f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const PolygonPathSet out = TilePolygon(c.property, PathSet(c.input));
        ASSERT_GT(out.GetPathCount(), 0u);
        const Coverage m = Measure(out);
        if (c.area > 0)
        {
            EXPECT_NEAR(m.area, c.area, 1e-4);
        }
        EXPECT_NEAR(m.minX, c.minX, 1e-5f);
        EXPECT_NEAR(m.maxX, c.maxX, 1e-5f);
        EXPECT_NEAR(m.minY, c.minY, 1e-5f);
        EXPECT_NEAR(m.maxY, c.maxY, 1e-5f);
    }
}

// A box in the middle band of a tiled sprite repeats once per tile of the centre; the corners'
// regions come from the grid with borders of no thickness skipped.
TEST(SpriteTilingShape2D, ABoxInsideTheTiledCentreRepeatsPerTile)
{
    SpriteTilingProperty p = Property(kSpriteDrawTiled, 0.25f, Vector2f(2, 1));
    p.adaptiveTiling = true; // whole tiles: the centre 0.5 over 1.5 gives three
    const PolygonPathSet box = TileBox(p, Vector2f(-0.2f, -0.2f), Vector2f(0.2f, 0.2f));
    ASSERT_EQ(box.GetPathCount(), 3u);
    const Coverage c = Measure(box);
    EXPECT_NEAR(c.area, 3 * 0.4 * 0.4, 1e-4);
    EXPECT_NEAR(c.minX, -0.75f + 0.05f, 1e-5f);
    EXPECT_NEAR(c.maxX, 0.75f - 0.05f, 1e-5f);

    const Vector4f inner(-0.25f, 0.25f, -0.25f, 0.25f), outer(-0.5f, 0.5f, -0.5f, 0.5f);
    EXPECT_EQ(GetNineSliceRegion(Vector2f(-0.4f, -0.4f), inner, outer), 0);
    EXPECT_EQ(GetNineSliceRegion(Vector2f(0.0f, 0.3f), inner, outer), 7);
    EXPECT_EQ(GetNineSliceRegion(Vector2f(0.3f, 0.0f), inner, outer), 5);
    // Without a left border the left column is not a region: the middle one takes the corner.
    EXPECT_EQ(GetNineSliceRegion(Vector2f(-0.6f, 0.0f), Vector4f(-0.5f, 0.25f, -0.25f, 0.25f), outer), 4);
}

// The points an edge collects are laid out nearest first; points at the same distance (a
// crossing that lands on the edge's own end) keep the order they were collected in.
TEST(SpriteTilingShape2D, CollectedPointsSortNearestFirstAndEqualDistancesKeepTheirOrder)
{
    struct Case
    {
        const char* name;
        std::vector<float> distances;
        std::vector<int> order; // the collected indices, as sorted
    };
    const Case cases[] = {
        { "none", {}, {} },
        { "one", { 2.0f }, { 0 } },
        { "reversed", { 3.0f, 2.0f, 1.0f, 0.0f }, { 3, 2, 1, 0 } },
        { "all equal", { 1.0f, 1.0f, 1.0f, 1.0f }, { 0, 1, 2, 3 } },
        { "equal pairs around a nearer one", { 2.0f, 1.0f, 2.0f, 1.0f }, { 1, 3, 0, 2 } },
        { "an equal pair after the nearest", { 0.5f, 0.0f, 0.5f }, { 1, 0, 2 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<TilingPoint> points;
        for (size_t i = 0; i < c.distances.size(); ++i)
            points.push_back(TilingPoint{ Vector2f(float(i), 0.0f), c.distances[i] });
        SortTilingPointsByDistance(points.data(), points.data() + points.size());
        std::vector<int> order;
        for (const TilingPoint& p : points)
            order.push_back(int(p.point.x));
        EXPECT_EQ(order, c.order);
    }
}
