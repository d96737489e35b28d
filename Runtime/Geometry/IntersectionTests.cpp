/*
 * Checks the overlap, culling and ray functions against small tables of hand-computed cases, and
 * checks the scalar, masked and packed plane tests against each other. The table loops set a
 * SCOPED_TRACE, so a failing check also reports its row. Boxes are built from a centre and half
 * extents, and a point is on the inner side of a plane when dot(normal, point) + distance is not
 * negative. Some outputs are filled with a marker value first, so that a missing or stray write
 * shows up. The tests share no state and can run in any order.
 */
#include "Runtime/Geometry/Intersection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(Intersection, BoxOverlapAndTouching)
{
    struct Case
    {
        const char* name;
        AABB a, b;
        bool overlap, inclusive;
    };
    const AABB unit(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // The unit box spans -1 to 1 on each axis. In the first row the other box spans x 1 to 3, so
    // they share only the plane x = 1, the one row where the strict and inclusive answers differ.
    // In the last row x and y overlap fully and z 2.1 to 2.9 alone separates the boxes, which
    // fails if an axis is skipped.
    const Case cases[] = {
        { "shared face", unit, AABB(Vector3f(2, 0, 0), Vector3f(1, 1, 1)), false, true },
        { "apart", unit, AABB(Vector3f(3, 0, 0), Vector3f(1, 1, 1)), false, false },
        { "inside", unit, AABB(Vector3f(0.5f, 0, 0), Vector3f(0.1f, 0.1f, 0.1f)), true, true },
        { "apart on z only", unit, AABB(Vector3f(0, 0, 2.5f), Vector3f(1, 1, 0.4f)), false, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AABBsOverlap(c.a, c.b), c.overlap);
        EXPECT_EQ(AABBsOverlapInclusive(c.a, c.b), c.inclusive);
        // The min/max forms follow the inclusive rule, so a shared face yields a true result with
        // a box of zero thickness.
        EXPECT_EQ(MinMaxAABBsOverlap(MinMaxAABB(c.a), MinMaxAABB(c.b)), c.inclusive);
        MinMaxAABB out;
        EXPECT_EQ(IntersectMinMaxAABBs(MinMaxAABB(c.a), MinMaxAABB(c.b), out), c.inclusive);
    }
    MinMaxAABB out;
    // The result takes the larger minimum and the smaller maximum per axis: on y, max(0, -1) = 0
    // and min(2, 1) = 1.
    ASSERT_TRUE(IntersectMinMaxAABBs(MinMaxAABB(Vector3f(0, 0, 0), Vector3f(2, 2, 2)), MinMaxAABB(Vector3f(1, -1, 1), Vector3f(3, 1, 3)), out));
    EXPECT_EQ(out.m_Min, Vector3f(1, 0, 1));
    EXPECT_EQ(out.m_Max, Vector3f(2, 1, 2));
}

TEST(Intersection, PlaneCullingInAllForms)
{
    // The unit cube's six faces looking inward: x in [-1, 1] etc.
    const Plane cube[6] = { Plane(Vector3f(1, 0, 0), 1), Plane(Vector3f(-1, 0, 0), 1), Plane(Vector3f(0, 1, 0), 1),
        Plane(Vector3f(0, -1, 0), 1), Plane(Vector3f(0, 0, 1), 1), Plane(Vector3f(0, 0, -1), 1) };
    struct Case
    {
        const char* name;
        AABB box;
        bool inside;
    };
    // A box is rejected when its centre lies further behind a plane than its extent reaches along
    // the normal. At x = 2 the distance to plane 1 is -2 + 1 = -1, exactly balanced by the reach
    // of 1, so it stays; at 2.01 it goes. The box at z = 3 fails on plane 5 alone, so a test that
    // stops early would miss it.
    const Case cases[] = {
        { "centre", AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)), true },
        { "touching from outside counts as inside", AABB(Vector3f(2, 0, 0), Vector3f(1, 1, 1)), true },
        { "just beyond +x", AABB(Vector3f(2.01f, 0, 0), Vector3f(1, 1, 1)), false },
        { "beyond -z (last plane)", AABB(Vector3f(0, 0, 3), Vector3f(1, 1, 1)), false },
        { "straddling", AABB(Vector3f(1, 1, 1), Vector3f(0.5f, 0.5f, 0.5f)), true },
    };
    PackedPlanes4 packed[2];
    // Six planes round up to two groups, the second holding planes 4, 5, 5, 5. Repeating a plane
    // cannot change the combined answer, whereas unset lanes could reject any box.
    ASSERT_EQ(PackPlanes(cube, 6, packed), 8);
    EXPECT_EQ(packed[1].nz[2], cube[5].normal.z);
    EXPECT_EQ(packed[1].nz[3], cube[5].normal.z);
    EXPECT_EQ(packed[1].d[3], cube[5].distance);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AABBInsidePlanes(c.box, cube, 6), c.inside);
        EXPECT_EQ(AABBInsideFrustumPlanes(c.box, cube), c.inside);
        EXPECT_EQ(AABBInsidePackedPlanes(c.box, packed, 8), c.inside);
        EXPECT_EQ(AABBInsidePlanesMasked(c.box, cube, 0x3F), c.inside);
        // The sphere takes its radius from the box's x extent, and its expected result is worked
        // out here plane by plane, since c.inside describes the box and not the sphere.
        const Sphere s(c.box.m_Center, c.box.m_Extent.x);
        bool sphereInside = true;
        for (const Plane& p : cube)
            sphereInside &= p.GetDistanceToPoint(s.center) >= -s.radius;
        EXPECT_EQ(SphereInsidePackedPlanes(s, packed, 8), sphereInside);
    }
    const AABB beyondZ(Vector3f(0, 0, 3), Vector3f(1, 1, 1));
    // 0x1F keeps bits 0 to 4, which drops the one plane that rejects this box. With an empty mask
    // or a count of 0 nothing can reject it, so the result is true.
    EXPECT_TRUE(AABBInsidePlanesMasked(beyondZ, cube, 0x1F)) << "plane 5 masked out";
    EXPECT_TRUE(AABBInsidePlanesMasked(beyondZ, cube, 0));
    EXPECT_TRUE(AABBInsidePlanes(beyondZ, cube, 0));
}

TEST(Intersection, PackedAndScalarCullingAgreeOnManyBoxes)
{
    // Five planes leave a single real plane in the second group, so the padded lanes take part in
    // the comparison. Each normal has unit length and each distance is 2, which puts the origin 2
    // units inside all of them, while box centres reach 6 units out on each axis.
    Plane planes[5];
    for (int i = 0; i < 5; ++i)
    {
        const float a = i * 1.3f;
        planes[i] = Plane(Normalize(Vector3f(std::cos(a), std::sin(a), 0.3f * i - 0.6f)), 2.0f);
    }
    PackedPlanes4 packed[2];
    const int rounded = PackPlanes(planes, 5, packed);
    ASSERT_EQ(rounded, 8);
    int inside = 0;
    std::vector<AABB> boxes;
    for (int i = 0; i < 2000; ++i)
        boxes.push_back(AABB(Vector3f(std::sin(i * 0.7f) * 6, std::cos(i * 1.1f) * 6, std::sin(i * 0.37f) * 6),
            Vector3f(0.1f + (i % 7) * 0.2f, 0.3f, 0.2f + (i % 3) * 0.5f)));
    // One byte more than the run needs: it must still hold 0xEE afterwards, or the function wrote
    // past the end. Since 0xEE is neither 0 nor 1, an entry that was never written fails too.
    std::vector<uint8_t> visible(boxes.size() + 1, 0xEE);
    CullAABBsWithPackedPlanes(boxes.data(), boxes.size(), packed, rounded, visible.data());
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        const bool scalar = AABBInsidePlanes(boxes[i], planes, 5);
        ASSERT_EQ(AABBInsidePackedPlanes(boxes[i], packed, rounded), scalar) << i;
        ASSERT_EQ(visible[i], scalar ? 1 : 0) << i;
        inside += scalar;
    }
    EXPECT_EQ(visible.back(), 0xEE);
    // Both outcomes must occur, otherwise the agreement above would prove little.
    EXPECT_GT(inside, 0);
    EXPECT_LT(inside, 2000);
    // Runs that do not fill the last group of four boxes, and a run shorter than one group.
    for (size_t count : { size_t(1999), size_t(1998), size_t(1997), size_t(3) })
    {
        // The counts leave remainders of 3, 2 and 1 after groups of four, and 3 has no full group
        // at all. A box's result must not depend on the run length, so the full run serves as the
        // reference.
        std::vector<uint8_t> some(count + 1, 0xEE);
        CullAABBsWithPackedPlanes(boxes.data(), count, packed, rounded, some.data());
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(some[i], visible[i]) << count << " boxes, box " << i;
        EXPECT_EQ(some.back(), 0xEE) << count;
    }
}

TEST(Intersection, SphereAgainstBoxes)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 2, 3));
    // The nearest box point is at x = 1, a distance of 1.5 from the centre. A radius equal to that
    // distance is a miss.
    EXPECT_TRUE(SphereIntersectsAABB(box, Sphere(Vector3f(2.5f, 0, 0), 1.6f)));
    EXPECT_FALSE(SphereIntersectsAABB(box, Sphere(Vector3f(2.5f, 0, 0), 1.5f))) << "strict";

    struct Case
    {
        const char* name;
        Matrix4x4f matrix;
        int kind;
        Sphere sphere;
        bool expected;
    };
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(10, 0, 0));
    Matrix4x4f scaled;
    scaled.SetScale(Vector3f(2, 2, 2));
    // Element (0, 3) is the x translation, so the unit box covers x = 8 to 12 in world space.
    scaled.Get(0, 3) = 10;
    Matrix4x4f stretched;
    stretched.SetScale(Vector3f(4, 1, 1));
    Matrix4x4f skewed = Matrix4x4f::identity;
    skewed.Get(0, 1) = 1.0f; // y axis leans into x
    // Hit and miss rows mostly share a gap of 0.5 between sphere centre and box face, bracketed by
    // radii 0.6 and 0.4. The stretched box, for example, ends at x = 4 and the sphere sits at 4.5.
    // The skew leaves z at -1 to 1, so those rows have gaps of 4 and 0.5 against radius 1.
    const Case cases[] = {
        { "translated hit", moved, 0, Sphere(Vector3f(11.5f, 0, 0), 0.6f), true },
        { "translated miss", moved, 0, Sphere(Vector3f(11.5f, 0, 0), 0.4f), false },
        { "uniform scale hit", scaled, 1, Sphere(Vector3f(12.5f, 0, 0), 0.6f), true },
        { "uniform scale miss", scaled, 1, Sphere(Vector3f(12.5f, 0, 0), 0.4f), false },
        { "non-uniform hit", stretched, 2, Sphere(Vector3f(4.5f, 0, 0), 0.6f), true },
        { "non-uniform miss", stretched, 2, Sphere(Vector3f(4.5f, 0, 0), 0.4f), false },
        { "non-uniform centre inside", stretched, 2, Sphere(Vector3f(0.5f, 0, 0), 0.1f), true },
        { "skewed miss", skewed, 2, Sphere(Vector3f(0, 0, 5), 1.0f), false },
        { "skewed hit", skewed, 2, Sphere(Vector3f(0, 0, 1.5f), 1.0f), true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SphereIntersectsTransformedAABB(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), c.matrix, c.kind, c.sphere), c.expected);
    }
}

TEST(Intersection, PointPlanesPenetration)
{
    const Plane planes[2] = { Plane(Vector3f(1, 0, 0), 0), Plane(Vector3f(0, 1, 0), 0) };
    struct Case
    {
        Vector3f point;
        int count;
        float expected;
    };
    // The result is the smallest depth among the planes the point is behind: depths 3 and 1 give
    // 1, but with y = 1 only the x plane counts and gives 3. It is 0 when the point is behind
    // none, or no planes are given.
    const Case cases[] = {
        { Vector3f(1, 1, 0), 2, 0.0f },
        { Vector3f(-3, -1, 0), 2, 1.0f },
        { Vector3f(-3, 1, 0), 2, 3.0f },
        { Vector3f(-3, -1, 0), 0, 0.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        EXPECT_FLOAT_EQ(PointPlanesPenetration(c.point, planes, c.count), c.expected);
    }
}

TEST(Intersection, RaysSegmentsAndTriangles)
{
    const Vector3f a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    struct Case
    {
        const char* name;
        Ray ray;
        bool hit;
        float t;
    };
    // t counts in lengths of the direction vector: from z = -2 with direction length 2 the
    // triangle is reached at t = 1. Both faces can be hit, and t = 0 is a hit. The point (0.75,
    // 0.75) misses because x + y = 1.5 lies beyond the edge x + y = 1.
    const Case cases[] = {
        { "straight down", Ray(Vector3f(0.25f, 0.25f, 2), Vector3f(0, 0, -1)), true, 2.0f },
        { "from behind", Ray(Vector3f(0.25f, 0.25f, -2), Vector3f(0, 0, 2)), true, 1.0f },
        { "starting on the triangle", Ray(Vector3f(0.25f, 0.25f, 0), Vector3f(0, 0, 1)), true, 0.0f },
        { "outside the edge", Ray(Vector3f(0.75f, 0.75f, 2), Vector3f(0, 0, -1)), false, 0.0f },
        { "pointing away", Ray(Vector3f(0.25f, 0.25f, 2), Vector3f(0, 0, 1)), false, 0.0f },
        { "parallel", Ray(Vector3f(0.25f, 0.25f, 2), Vector3f(1, 0, 0)), false, 0.0f },
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        float t = -99;
        EXPECT_EQ(IntersectRayTriangle(k.ray, a, b, c, t), k.hit);
        EXPECT_EQ(IntersectRayTriangle(k.ray, a, b, c), k.hit);
        // t is compared on hits only, so these rows set no rule for its value after a miss.
        if (k.hit)
        {
            EXPECT_FLOAT_EQ(t, k.t);
        }
    }

    const Plane ground(Vector3f(0, 1, 0), 0);
    // The three calls below share t, so their order matters: 42 must survive the parallel ray
    // before the next call overwrites it.
    float t = 42;
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 1, 0), Vector3f(1, 0, 0)), ground, t));
    EXPECT_EQ(t, 42) << "parallel leaves t alone";
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 1, 0), Vector3f(0, 1, 0)), ground, t));
    EXPECT_FLOAT_EQ(t, -1.0f) << "pointing away still writes t";
    EXPECT_TRUE(IntersectRayPlane(Ray(Vector3f(0, 1, 0), Vector3f(0, -0.5f, 0)), ground, t));
    EXPECT_FLOAT_EQ(t, 2.0f);

    Vector3f p;
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(0, 1, 0), Vector3f(0, -1, 0), ground, p));
    EXPECT_EQ(p, Vector3f(0, 0, 0));
    // Both ends lie above the plane here; in the next check the segment is parallel to it.
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 1, 0), Vector3f(0, 0.5f, 0), ground, p));
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 1, 0), Vector3f(1, 1, 0), ground, p));
    EXPECT_FLOAT_EQ(TriangleArea(a, Vector3f(2, 0, 0), Vector3f(0, 3, 0)), 3.0f);
}
