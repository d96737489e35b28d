// The collider outlines of sliced and tiled sprites: a box or a polygon made for the sprite's
// own size, laid out the way the renderer stretches or repeats it, must cover exactly the
// drawn area (pieces do not overlap, so their areas add up) and stay inside its bounds.
#include "Runtime/Geometry/PolygonPathSet.h"
#include "Runtime/Physics2D/ColliderTilingExtension.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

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

        PolygonPathSet box;
        GenerateTiledRectOutline(c.property, Vector2f(-0.5f, -0.5f), Vector2f(0.5f, 0.5f), box, 0.0025f);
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
        PolygonPathSet square;
        square.SetPathCount(1);
        Polygon2D points(kMemTempAlloc);
        points.push_back(Vector2f(-0.5f, -0.5f));
        points.push_back(Vector2f(0.5f, -0.5f));
        points.push_back(Vector2f(0.5f, 0.5f));
        points.push_back(Vector2f(-0.5f, 0.5f));
        square.SetPath(0, points);
        PolygonPathSet polygon;
        GenerateTiledPolygonOutline(c.property, 3, square, polygon, 0.0025f);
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
    PolygonPathSet input;
    input.SetPathCount(1);
    Polygon2D points(kMemTempAlloc);
    for (const Vector2f& v : { Vector2f(0.3f, 0.3f), Vector2f(0.45f, 0.3f), Vector2f(0.45f, 0.45f), Vector2f(0.3f, 0.45f) })
        points.push_back(v);
    input.SetPath(0, points);
    PolygonPathSet outline;
    GenerateTiledPolygonOutline(property, 3, input, outline, 0.0025f);
    const Coverage c = Measure(outline);
    EXPECT_NEAR(c.area, 0.15 * 0.15, 1e-5);
    EXPECT_NEAR(c.minX, 0.8f, 1e-5f);
    EXPECT_NEAR(c.maxX, 0.95f, 1e-5f);
    EXPECT_NEAR(c.minY, 0.8f, 1e-5f);
    EXPECT_NEAR(c.maxY, 0.95f, 1e-5f);
}
