/*
 * Checks the geometry helpers against small tables of values worked out by hand: squared distances
 * from a point to a segment, the height of a point over a triangle, and the clipping of a segment
 * against a convex polygon. Each test walks its table in one loop, with the case's name as the
 * trace. Outputs are preset to values that show whether the call wrote them.
 */
#include "Runtime/Navigation/NavMeshGeometry.h"

#include <gtest/gtest.h>

TEST(NavMeshGeometry, PointSegmentDistancesAndTheirParameter)
{
    struct Case
    {
        const char* name;
        Vector3f point, p, q;
        // Both distances are squared: "above the middle" is 1 away in x/z, and 5 * 5 + 1 * 1 = 26
        // in 3D.
        float distance2D, t2D, distance3D, t3D;
    };
    const Case cases[] = {
        // Height counts only in 3D.
        { "above the middle", Vector3f(1, 5, 1), Vector3f(0, 0, 0), Vector3f(2, 0, 0), 1.0f, 0.5f, 26.0f, 0.5f },
        { "beyond the end", Vector3f(4, 0, 0), Vector3f(0, 0, 0), Vector3f(2, 0, 0), 4.0f, 1.0f, 4.0f, 1.0f },
        { "before the start", Vector3f(-1, 0, 1), Vector3f(0, 0, 0), Vector3f(2, 0, 0), 2.0f, 0.0f, 2.0f, 0.0f },
        { "degenerate segment", Vector3f(3, 1, 4), Vector3f(1, 1, 1), Vector3f(1, 1, 1), 13.0f, 0.0f, 13.0f, 0.0f },
        // Vertical in x/z only: the 2D distance is to p, the 3D one along the segment.
        { "vertical segment", Vector3f(0, 1, 1), Vector3f(0, 0, 0), Vector3f(0, 2, 0), 1.0f, 0.0f, 1.0f, 0.5f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        float t = -1.0f;
        EXPECT_FLOAT_EQ(c.distance2D, DistancePtSegSqr2D(c.point, c.p, c.q, t));
        EXPECT_FLOAT_EQ(c.t2D, t);
        // Reset, since the 2D call leaves the same parameter in every case but the vertical one
        // and could hide a 3D call that writes nothing.
        t = -1.0f;
        EXPECT_FLOAT_EQ(c.distance3D, DistancePtSegSqr(c.point, c.p, c.q, t));
        EXPECT_FLOAT_EQ(c.t3D, t);
    }
}

TEST(NavMeshGeometry, HeightsInsideATriangleAndOnItsEdges)
{
    // a at height 0, b at 2, c at 4, over the right triangle (0,0) (0,1) (1,0) in x/z.
    const Vector3f a(0, 0, 0), b(0, 2, 1), c(1, 4, 0);
    struct Case
    {
        const char* name;
        Vector3f point;
        bool inside;
        float height;
    };
    // The plane's height is 4x + 2z, so (0.25, 0.25) gives 1 + 0.5 = 1.5; the point's own y of 9
    // plays no part.
    const Case cases[] = {
        { "inside", Vector3f(0.25f, 9, 0.25f), true, 1.5f },
        { "on the long edge", Vector3f(0.5f, 0, 0.5f), true, 3.0f },
        { "at a corner", Vector3f(1, 0, 0), true, 4.0f },
        { "within the tolerance outside", Vector3f(0.5f, 0, -0.00005f), true, 2.0f - 0.0001f },
        { "outside", Vector3f(0.6f, 0, 0.6f), false, -7.0f },
        { "past the tolerance", Vector3f(0.5f, 0, -0.001f), false, -7.0f },
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        float height = -7.0f;
        EXPECT_EQ(k.inside, ClosestHeightPointTriangle(k.point, a, b, c, height));
        EXPECT_NEAR(k.height, height, 1e-4f) << "the height is written only inside";
    }
}

TEST(NavMeshGeometry, SegmentsClippedAgainstAConvexPolygon)
{
    // The square x 0-2, z 0-2, its vertices in the mesh's order.
    const Vector3f square[] = { Vector3f(0, 0, 0), Vector3f(0, 0, 2), Vector3f(2, 0, 2), Vector3f(2, 0, 0) };
    struct Case
    {
        const char* name;
        Vector3f p0, p1;
        bool hit;
        float tmin, tmax;
        // The edge where the segment enters and the one where it leaves, numbered by their first
        // vertex; -1 where no edge set the bound.
        int segMin, segMax;
    };
    // tmin and tmax are fractions of the segment: "through" runs from x = -1 to 3, so it enters at
    // x = 0 after 1/4 of its length and leaves at x = 2 after 3/4, by edges 0 and 2.
    const Case cases[] = {
        { "inside", Vector3f(0.5f, 0, 1), Vector3f(1.5f, 0, 1), true, 0.0f, 1.0f, -1, -1 },
        { "through", Vector3f(-1, 0, 1), Vector3f(3, 0, 1), true, 0.25f, 0.75f, 0, 2 },
        { "out through one side", Vector3f(1, 0, 1), Vector3f(1, 0, 3), true, 0.0f, 0.5f, -1, 1 },
        { "parallel outside", Vector3f(-1, 0, 0), Vector3f(-1, 0, 2), false, 0.0f, 1.0f, -1, -1 },
        // Past the square's far side: it leaves before it enters, and stops there.
        { "missing", Vector3f(-1, 0, 3), Vector3f(3, 0, 4), false, 0.25f, -1.0f, 0, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        float tmin = -5.0f, tmax = -5.0f;
        int segMin = -5, segMax = -5;
        EXPECT_EQ(c.hit, IntersectSegmentPoly2D(c.p0, c.p1, square, 4, tmin, tmax, segMin, segMax));
        EXPECT_NEAR(c.tmin, tmin, 1e-6f);
        EXPECT_NEAR(c.tmax, tmax, 1e-6f);
        EXPECT_EQ(c.segMin, segMin);
        EXPECT_EQ(c.segMax, segMax);
    }
}
