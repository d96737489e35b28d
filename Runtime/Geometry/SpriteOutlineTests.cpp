/*
 * Checks outline generation, simplification and tessellation with small synthetic images and
 * hand-made polygons. The SpriteOutline tests paint alpha into an Image, run Generate and inspect
 * the stored paths; the simplification tests fill OutlinePath points directly, and the
 * tessellation tests mostly compare covered area with values worked out by hand. SignedArea,
 * Inside and TriangleArea2D measure the results without using the generator's own maths. Generate
 * appends to its generator, so every run uses a new one to keep the path counts and index 0 its
 * own.
 */
#include "Runtime/Geometry/SpriteOutline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace spriteoutlinetests_detail
{
// Starts out fully transparent. Fill writes only the alpha byte, the one channel Generate reads,
// and a later Fill overrides an earlier one, which is how the tests punch holes.
struct Image
{
    uint32_t width, height;
    std::vector<uint8_t> rgba;
    Image(uint32_t w, uint32_t h) : width(w), height(h), rgba(size_t(w) * h * 4, 0) {}
    void Fill(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint8_t alpha) // [x0, x1) x [y0, y1)
    {
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x)
                rgba[(size_t(y) * width + x) * 4 + 3] = alpha;
    }
};

// Positive for the order (0, 0), (w, 0), (w, h), the direction of outer outlines, and negative for
// holes. An empty path gives 0, as the loop with its modulo never runs.
float SignedArea(const dynamic_array<OutlinePoint>& p)
{
    float a = 0.0f;
    for (size_t i = 0; i < p.size(); ++i)
    {
        const OutlinePoint& c = p[i];
        const OutlinePoint& n = p[(i + 1) % p.size()];
        a += c.x * n.y - c.y * n.x;
    }
    return a * 0.5f;
}

// Whether q lies inside the polygon (even-odd; the test shapes never overlap).
bool Inside(const dynamic_array<OutlinePoint>& p, float qx, float qy)
{
    bool in = false;
    // Comparing both ends with the same strict test counts a vertex at height qy for one of its
    // edges only, and it skips horizontal edges, so the division never has a zero divisor.
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
        if ((p[i].y > qy) != (p[j].y > qy) && qx < (p[j].x - p[i].x) * (qy - p[i].y) / (p[j].y - p[i].y) + p[i].x)
            in = !in;
    return in;
}

// Unsigned, so the sums below do not depend on the order of a triangle's corners.
float TriangleArea2D(const Vector2f& a, const Vector2f& b, const Vector2f& c)
{
    return std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) * 0.5f;
}
} // namespace spriteoutlinetests_detail

using namespace spriteoutlinetests_detail;

TEST(SpriteOutline, ShapesGiveTheirOutlinesAndHoles)
{
    struct Case
    {
        const char* name;
        uint32_t size;
        std::vector<std::pair<std::vector<uint32_t>, uint8_t>> fills; // rect, alpha
        bool holes;
        float detail;
        int expectedOuter;
        int expectedHoles;
    };
    // Sizes are measured between traced corners. The 16-pixel hole spans corners 9 to 23, area
    // 196. The 6-pixel hole spans 13 to 17: its area 16 passes the minimum of 4 but is below a
    // quarter of the 32 x 32 image, 256, so automatic detail drops it. A single pixel has area 1.
    // An alpha of 10 does not exceed the tolerance of 10.
    const Case cases[] = {
        { "fully opaque", 16, { { { 0, 0, 16, 16 }, 255 } }, true, 0.0f, 1, 0 },
        { "empty", 16, {}, true, 0.0f, 0, 0 },
        { "ring with holes", 32, { { { 2, 2, 30, 30 }, 255 }, { { 8, 8, 24, 24 }, 0 } }, true, 0.0f, 1, 1 },
        { "ring without holes", 32, { { { 2, 2, 30, 30 }, 255 }, { { 8, 8, 24, 24 }, 0 } }, false, 0.0f, 1, 0 },
        { "automatic detail drops a small hole", 32, { { { 2, 2, 30, 30 }, 255 }, { { 12, 12, 18, 18 }, 0 } }, true, -1.0f, 1, 0 },
        { "two islands", 32, { { { 1, 1, 10, 10 }, 255 }, { { 16, 16, 30, 30 }, 255 } }, true, 0.0f, 2, 0 },
        { "a single pixel is too small", 16, { { { 5, 5, 6, 6 }, 255 } }, true, 0.0f, 0, 0 },
        { "alpha at the tolerance is transparent", 16, { { { 0, 0, 16, 16 }, 10 } }, true, 0.0f, 0, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Image image(c.size, c.size);
        for (const auto& f : c.fills)
            image.Fill(f.first[0], f.first[1], f.first[2], f.first[3], f.second);
        SpriteOutlineGenerator generator;
        generator.Generate(image.rgba.data(), c.size, c.size, 10, c.holes, 0, c.detail, 1.0f);
        int outer = 0, holes = 0;
        for (const OutlinePath& p : generator.GetPaths())
        {
            if (p.kind == kOutlineOuter)
            {
                ++outer;
                // Zero is allowed, so this checks the direction of the outline and not that it
                // kept any area.
                EXPECT_GE(SignedArea(p.points), 0.0f);
            }
            else
            {
                ++holes;
                EXPECT_LE(SignedArea(p.points), 0.0f);
            }
            for (const OutlinePoint& pt : p.points)
            {
                EXPECT_EQ(pt.x, std::floor(pt.x)) << "rounded to whole pixels";
                EXPECT_EQ(pt.y, std::floor(pt.y));
            }
        }
        EXPECT_EQ(outer, c.expectedOuter);
        EXPECT_EQ(holes, c.expectedHoles);
    }
}

TEST(SpriteOutline, OpaqueRectangleIsItsOwnBorder)
{
    Image image(20, 10);
    image.Fill(0, 0, 20, 10, 255);
    SpriteOutlineGenerator generator;
    generator.Generate(image.rgba.data(), 20, 10, 0, true, 0, 0.0f, 1.0f);
    ASSERT_EQ(generator.GetPaths().size(), 1u);
    const OutlinePath& path = generator.GetPaths()[0];
    // The area is taken from the traced corners, 0 to 20 by 0 to 10, before the points are pushed
    // outward.
    EXPECT_EQ(path.area, 200.0f);
    // Offset outward by one pixel, then clipped back to the image rectangle.
    std::set<std::pair<float, float>> corners;
    for (const OutlinePoint& p : path.points)
        corners.insert({ p.x, p.y });
    // Comparing sets leaves the starting corner and the direction of the path open.
    EXPECT_EQ(corners, (std::set<std::pair<float, float>>{ { 0, 0 }, { 20, 0 }, { 20, 10 }, { 0, 10 } }));
    OutlineRect bounds;
    ASSERT_TRUE(generator.GetBounds(bounds));
    // The offset puts the corners beyond the image, but the path's bounds are clamped to it.
    EXPECT_EQ(bounds.x, 0);
    EXPECT_EQ(bounds.width, 20);
    EXPECT_EQ(bounds.height, 10);
    // With no call to Generate there are no paths, so there is nothing to bound.
    SpriteOutlineGenerator none;
    EXPECT_FALSE(none.GetBounds(bounds));
}

TEST(SpriteOutline, OutlinesNeverCutIntoOpaquePixels)
{
    // A disc: the reduced outline must keep every opaque pixel centre inside it.
    const uint32_t size = 48;
    Image image(size, size);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
        {
            // Distances are taken at pixel centres, and (24, 24) is a corner shared by four
            // pixels, so the disc is symmetric.
            const float dx = x + 0.5f - 24, dy = y + 0.5f - 24;
            if (dx * dx + dy * dy < 18 * 18)
                image.rgba[(size_t(y) * size + x) * 4 + 3] = 255;
        }
    // A higher detail value means fewer vertices, so 0.9 puts the most strain on the promise not
    // to cut in.
    for (float detail : { 0.0f, 0.5f, 0.9f })
    {
        SCOPED_TRACE(detail);
        SpriteOutlineGenerator generator;
        generator.Generate(image.rgba.data(), size, size, 0, true, 0, detail, 1.0f);
        ASSERT_EQ(generator.GetPaths().size(), 1u);
        const OutlinePath& path = generator.GetPaths()[0];
        EXPECT_GE(path.points.size(), 4u);
        for (uint32_t y = 0; y < size; ++y)
            for (uint32_t x = 0; x < size; ++x)
            {
                if (image.rgba[(size_t(y) * size + x) * 4 + 3])
                {
                    // Centres are tested because a corner of a border pixel may lie exactly on the
                    // outline, where the even-odd test could go either way.
                    ASSERT_TRUE(Inside(path.points, x + 0.5f, y + 0.5f)) << x << "," << y;
                }
            }
    }
    SpriteOutlineGenerator coarse, fine;
    coarse.Generate(image.rgba.data(), size, size, 0, true, 0, 0.9f, 1.0f);
    fine.Generate(image.rgba.data(), size, size, 0, true, 0, 0.0f, 1.0f);
    // Guards against a simplifier that passes the checks above by removing nothing.
    EXPECT_LT(coarse.GetPaths()[0].points.size(), fine.GetPaths()[0].points.size());
}

TEST(SpriteOutline, ExtrudeGrowsTheMask)
{
    Image image(32, 32);
    image.Fill(14, 14, 18, 18, 255);
    SpriteOutlineGenerator plain, grown;
    // No outward offset here, so that a difference between the two results comes from extrude
    // alone.
    plain.Generate(image.rgba.data(), 32, 32, 0, true, 0, 0.0f, 0.0f);
    grown.Generate(image.rgba.data(), 32, 32, 0, true, 4, 0.0f, 0.0f);
    ASSERT_EQ(plain.GetPaths().size(), 1u);
    ASSERT_EQ(grown.GetPaths().size(), 1u);
    EXPECT_EQ(plain.GetPaths()[0].area, 16.0f); // corners 14..18 in both directions
    // The 4 x 4 block grows by 4 on each side to a span of 12, with its corners cut diagonally by
    // the city-block distance: 144 - 4 * 8 = 112.
    EXPECT_GT(grown.GetPaths()[0].area, 100.0f);
}

TEST(OutlineSimplification, AutomaticDetailAndRedundantPoints)
{
    dynamic_array<OutlinePath> paths(kMemTempAlloc);
    OutlinePath& outer = paths.push_back();
    outer.kind = kOutlineOuter;
    // The points are added before the next push_back, which may move the array's elements and
    // leave this reference dangling.
    for (int i = 0; i < 12; ++i)
        outer.points.push_back(OutlinePoint{ float(i), 0, 0, 0, 0, 0, 0, 0 });
    OutlinePath& hole = paths.push_back();
    hole.kind = kOutlineHole;
    // S = (12 - 2) + 2 = 12.
    EXPECT_FLOAT_EQ(ComputeAutomaticDetail(paths, 12.0f / 0.00040690103f * 0.5f), 0.5f);
    // The extremes must reach the ends of the range exactly: a vast area gives 0, a strongly
    // negative total gives 1.
    EXPECT_EQ(ComputeAutomaticDetail(paths, 1e9f), 0.0f);
    EXPECT_EQ(ComputeAutomaticDetail(paths, -1e9f), 1.0f);

    OutlinePath square;
    // The points (1, 0), (2, 1) and (0, 1) lie on straight sides; the other four are real corners
    // and must stay.
    for (auto [x, y] : { std::pair{ 0.0f, 0.0f }, { 1, 0 }, { 2, 0 }, { 2, 1 }, { 2, 2 }, { 0, 2 }, { 0, 1 } })
        square.points.push_back(OutlinePoint{ x, y, 0, 0, 0, 0, 0, 0 });
    square.RemoveRedundantPoints();
    std::set<std::pair<float, float>> left;
    for (const OutlinePoint& p : square.points)
        left.insert({ p.x, p.y });
    EXPECT_EQ(left, (std::set<std::pair<float, float>>{ { 0, 0 }, { 2, 0 }, { 2, 2 }, { 0, 2 } }));
}

TEST(OutlineSimplification, ShortPathsAreOnlyClipped)
{
    OutlinePath path;
    path.kind = kOutlineOuter;
    for (auto [x, y] : { std::pair{ -1.0f, -1.0f }, { 11, -1 }, { 11, 11 }, { -1, 11 } })
        path.points.push_back(OutlinePoint{ x, y, 0, 0, 0, 0, 0, 0 });
    // Called once the points exist, because it derives the bounds from them. The square reaches
    // from -1 to 11, so these become 0 to 10, the box Simplify clips to.
    path.SetImageSize(10, 10);
    // Simplify restores the points from basePoints, so without this copy the path would come back
    // empty.
    path.basePoints = path.points;
    path.Simplify(0.9f);
    // Even at detail 0.9 a path of four points loses none of them; only their positions change.
    ASSERT_EQ(path.points.size(), 4u);
    for (const OutlinePoint& p : path.points)
    {
        EXPECT_GE(p.x, 0.0f);
        EXPECT_LE(p.x, 10.0f);
        EXPECT_GE(p.y, 0.0f);
        EXPECT_LE(p.y, 10.0f);
    }
}

TEST(OutlineSimplification, TargetEqualToThePointCountRemovesOneVertex)
{
    // A convex octagon-like outline of 8 points; detail 0 keeps the factor at 1.
    OutlinePath path;
    path.kind = kOutlineHole; // no clipping
    for (int i = 0; i < 8; ++i)
    {
        // The steps are eighths of a turn. The minus sign makes the signed area negative, the
        // direction holes have.
        const float a = -i * 0.785398f;
        path.points.push_back(OutlinePoint{ 10 + 5 * std::cos(a), 10 + 5 * std::sin(a), 0, 0, 0, 0, 0, 0 });
    }
    path.SetImageSize(20, 20);
    path.basePoints = path.points;
    path.Simplify(0.0f);
    // Detail 0 does not leave the path untouched: one of the eight vertices still goes.
    EXPECT_EQ(path.points.size(), 7u);
}

TEST(OutlineTessellation, CoversOutlinesAndRespectsHoles)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<std::pair<float, float>>> contours;
        float expectedArea;
        size_t expectedVertices;
    };
    // The hole runs the opposite way to its square, so the winding number inside it is 0 and 100 -
    // 16 = 84 remains. The two squares have eight corners between them, but (5, 5) is shared and
    // appears once, giving 7 vertices.
    const Case cases[] = {
        { "square", { { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } } }, 100.0f, 4 },
        { "square with an opposite hole", { { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, { { 3, 3 }, { 3, 7 }, { 7, 7 }, { 7, 3 } } }, 84.0f, 8 },
        { "two squares sharing a corner", { { { 0, 0 }, { 5, 0 }, { 5, 5 }, { 0, 5 } }, { { 5, 5 }, { 10, 5 }, { 10, 10 }, { 5, 10 } } }, 50.0f, 7 },
        { "nothing", {}, 0.0f, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dynamic_array<OutlinePath> paths(kMemTempAlloc);
        for (const auto& contour : c.contours)
        {
            OutlinePath& p = paths.push_back();
            for (auto [x, y] : contour)
                p.points.push_back(OutlinePoint{ x, y, 0, 0, 0, 0, 0, 0 });
        }
        dynamic_array<Vector2f> vertices(kMemTempAlloc);
        dynamic_array<uint16_t> indices(kMemTempAlloc);
        TessellateOutlines(paths, vertices, indices, true);
        ASSERT_EQ(indices.size() % 3, 0u);
        float area = 0.0f;
        for (size_t i = 0; i < indices.size(); i += 3)
        {
            area += TriangleArea2D(vertices[indices[i]], vertices[indices[i + 1]], vertices[indices[i + 2]]);
            const Vector2f centre = (vertices[indices[i]] + vertices[indices[i + 1]] + vertices[indices[i + 2]]) * (1.0f / 3.0f);
            // Picks out the hole case by its values. The area sum alone would miss a triangle in
            // the hole that is balanced by a gap elsewhere, so each centroid is checked as well.
            if (c.contours.size() == 2 && c.expectedArea == 84.0f)
            {
                EXPECT_FALSE(centre.x > 3 && centre.x < 7 && centre.y > 3 && centre.y < 7) << "a triangle inside the hole";
            }
        }
        EXPECT_NEAR(area, c.expectedArea, 1e-3f);
        EXPECT_EQ(vertices.size(), c.expectedVertices);
    }
}

// Twelve horizontal and twelve vertical strips cross in 144 squares, each crossing making four
// new vertices (hundreds in all, far more than fit in one block of the tessellator's store):
// under the odd rule the crossings are holes, and every piece lies on the strips.
TEST(OutlineTessellation, ManyCrossingContoursGiveConvexPiecesOnTheStrips)
{
    // The strips cover [2i, 2i + 1] in one direction and 0 to 24 in the other. Each is filled
    // before the next emplace_back, which may move the arrays already stored.
    dynamic_array<dynamic_array<Vector2f>> contours(kMemTempAlloc);
    for (int i = 0; i < 12; ++i)
    {
        const float a = 2.0f * float(i);
        dynamic_array<Vector2f>& across = contours.emplace_back(dynamic_array<Vector2f>(kMemTempAlloc));
        across.push_back(Vector2f(0, a));
        across.push_back(Vector2f(24, a));
        across.push_back(Vector2f(24, a + 1));
        across.push_back(Vector2f(0, a + 1));
        dynamic_array<Vector2f>& up = contours.emplace_back(dynamic_array<Vector2f>(kMemTempAlloc));
        up.push_back(Vector2f(a, 0));
        up.push_back(Vector2f(a + 1, 0));
        up.push_back(Vector2f(a + 1, 24));
        up.push_back(Vector2f(a, 24));
    }
    const int32_t maxVertices = 8;
    dynamic_array<Vector2f> vertices(kMemTempAlloc);
    dynamic_array<int32_t> pieces(kMemTempAlloc);
    TessellateConvexPieces(contours, maxVertices, vertices, pieces);
    ASSERT_FALSE(pieces.empty());
    // Every piece takes maxVertices slots, however few corners it has.
    ASSERT_EQ(pieces.size() % size_t(maxVertices), 0u);
    for (const Vector2f& v : vertices)
    {
        // The small margin allows for rounding where the tessellator computes crossing points.
        ASSERT_GE(v.x, -1e-4f);
        ASSERT_LE(v.x, 24.0001f);
        ASSERT_GE(v.y, -1e-4f);
        ASSERT_LE(v.y, 24.0001f);
    }
    double area = 0.0;
    for (size_t p = 0; p < pieces.size(); p += size_t(maxVertices))
    {
        int32_t n = 0;
        // Unused slots hold -1, so the first negative index ends the piece; a full piece has none
        // and stops at maxVertices.
        while (n < maxVertices && pieces[p + size_t(n)] >= 0)
            ++n;
        ASSERT_GE(n, 3);
        Vector2f centre(0, 0);
        for (int32_t k = 0; k < n; ++k)
        {
            const Vector2f& a = vertices[size_t(pieces[p + size_t(k)])];
            const Vector2f& b = vertices[size_t(pieces[p + size_t((k + 1) % n)])];
            // Signed on purpose: a clockwise piece would subtract its area and pull the total
            // below the expected value.
            area += 0.5 * (double(a.x) * b.y - double(b.x) * a.y);
            // The mean of the corners of a convex piece lies inside it, so one point is enough to
            // tell where the piece is.
            centre = centre + a * (1.0f / float(n));
        }
        // Inside exactly one strip: on an odd row or column band, but not on both.
        const bool onRow = std::fmod(centre.y, 2.0f) < 1.0f;
        const bool onColumn = std::fmod(centre.x, 2.0f) < 1.0f;
        // Both true would be a crossing, both false a gap between the strips; neither is covered
        // under the odd rule.
        EXPECT_NE(onRow, onColumn) << "a piece at (" << centre.x << ", " << centre.y << ")";
    }
    // 24 strips of area 24 make 576. Each of the 144 unit crossings was counted twice and belongs
    // to neither strip, so 576 - 288 = 288 remains.
    EXPECT_NEAR(area, 288.0, 1e-2);
}

TEST(OutlineTessellation, TracedRingTessellatesWithoutTheHole)
{
    Image image(32, 32);
    image.Fill(2, 2, 30, 30, 255);
    image.Fill(10, 10, 22, 22, 0);
    SpriteOutlineGenerator generator;
    // Without outward offset the paths stay on the traced corners, so the areas below can be
    // worked out from the image.
    generator.Generate(image.rgba.data(), 32, 32, 0, true, 0, 0.0f, 0.0f);
    ASSERT_EQ(generator.GetPaths().size(), 2u);
    dynamic_array<Vector2f> vertices(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    // Passes both paths together; the hole's opposite direction is what cancels the winding inside
    // it.
    TessellateOutlines(generator.GetPaths(), vertices, indices, true);
    ASSERT_FALSE(indices.empty());
    float area = 0.0f;
    for (size_t i = 0; i < indices.size(); i += 3)
        area += TriangleArea2D(vertices[indices[i]], vertices[indices[i + 1]], vertices[indices[i + 2]]);
    // The outer outline is the 28 x 28 border; the hole's traced corners lie one inside it.
    EXPECT_GT(area, 28.0f * 28.0f - 12.0f * 12.0f - 1.0f);
    // The hole is traced from corner 11 to 21, so the full result is 784 - 100 = 684. Filling the
    // hole would give 784 and fail here.
    EXPECT_LT(area, 28.0f * 28.0f - 10.0f * 10.0f + 1.0f);
}

TEST(SpriteOutline, NoisyMasksTraceAndTessellateSafely)
{
    // Speckled masks with holes touching each other and the borders: every trace must end,
    // orient its paths and tessellate to triangles with valid indices.
    struct Case
    {
        uint32_t seed;
        uint32_t width, height;
        int density; // percent of opaque pixels
        bool holes;
        int32_t extrude;
        float detail;
    };
    // The 1 x 1 image has traced area 1, below the minimum of 4, so the tessellator receives no
    // paths at all. The 2 x 9 image is fully opaque and gives a narrow outline of area 18.
    const Case cases[] = {
        { 1, 24, 24, 50, true, 0, 0.0f }, { 2, 31, 17, 70, true, 0, 0.5f }, { 3, 40, 40, 30, false, 1, -1.0f },
        { 4, 16, 48, 85, true, 2, 0.8f }, { 5, 1, 1, 100, true, 0, 0.0f }, { 6, 2, 9, 100, true, 0, 0.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seed);
        Image image(c.width, c.height);
        // The noise follows from the seed through unsigned arithmetic that wraps, so a failing
        // case repeats exactly.
        uint32_t state = c.seed * 2654435761u;
        for (uint32_t i = 0; i < c.width * c.height; ++i)
        {
            state = state * 1664525u + 1013904223u;
            // Takes the upper bits because the low bits of such a generator repeat after short
            // periods. The value is 0 to 99, so a density of 100 makes every pixel opaque.
            image.rgba[i * 4 + 3] = int((state >> 16) % 100) < c.density ? 255 : 0;
        }
        SpriteOutlineGenerator generator;
        generator.Generate(image.rgba.data(), c.width, c.height, 0, c.holes, c.extrude, c.detail, 1.0f);
        for (const OutlinePath& p : generator.GetPaths())
        {
            if (p.kind == kOutlineOuter)
            {
                // The tolerance leaves room for float error in outlines that simplification has
                // made nearly flat.
                EXPECT_GE(SignedArea(p.points), -1e-3f);
            }
            for (const OutlinePoint& pt : p.points)
            {
                EXPECT_TRUE(std::isfinite(pt.x) && std::isfinite(pt.y));
            }
        }
        dynamic_array<Vector2f> vertices(kMemTempAlloc);
        dynamic_array<uint16_t> indices(kMemTempAlloc);
        TessellateOutlines(generator.GetPaths(), vertices, indices, true);
        EXPECT_EQ(indices.size() % 3, 0u);
        // Also holds when there are no triangles: both arrays are then empty and the loop does not
        // run.
        for (uint16_t index : indices)
            ASSERT_LT(index, vertices.size());
    }
}
