/*
 * Builds polygons, edges, chains, capsules and circles and compares their hulls, point tests, ray
 * casts, bounding boxes, mass and copies with values worked out by hand. The larger tests keep a
 * table of rows that point at shapes on the test's stack, and run one call per row under
 * SCOPED_TRACE so that a failure names its row. Shapes take the process-wide contact offset when
 * they are constructed, and several expected numbers assume its default of 0.01, so a test that
 * changes the offset must put it back.
 */
#include "Runtime/Physics2D/Library/b2Shape.h"

#include "Runtime/Physics2D/Library/b2Allocators.h"
#include "Runtime/Physics2D/Library/Testing/Physics2DTestWorld.h"

#include <gtest/gtest.h>

namespace shapetests
{
using physics2dtest::Capsule;
using physics2dtest::At;
using physics2dtest::MakeBox;

const b2Transform kIdentity(b2Vec2(0.0f, 0.0f), b2Rot(0.0f));

// Hit fractions are measured along p1 to p2, so the default maxFraction of 1 ends the ray at p2
// and 0.4 ends it two fifths of the way there.
b2RayCastInput Ray(b2Vec2 p1, b2Vec2 p2, float maxFraction = 1.0f)
{
    b2RayCastInput input;
    input.p1 = p1;
    input.p2 = p2;
    input.maxFraction = maxFraction;
    return input;
}

TEST(Physics2DShapes, NewShapesTakeTheContactOffsetAsRadius)
{
    b2TuningParameters& tuning = b2GetTuningParameters();
    const float saved = tuning.contactOffset;
    tuning.contactOffset = 0.03f;
    b2PolygonShape polygon;
    b2EdgeShape edge;
    b2ChainShape chain;
    b2CircleShape circle;
    // Restored before the checks, which therefore also show that a shape copies the offset at
    // construction and does not follow later changes.
    tuning.contactOffset = saved;
    EXPECT_FLOAT_EQ(0.03f, polygon.m_radius);
    EXPECT_FLOAT_EQ(0.03f, edge.m_radius);
    EXPECT_FLOAT_EQ(0.03f, chain.m_radius);
    EXPECT_FLOAT_EQ(0.03f, circle.m_radius);
    const b2CapsuleShape capsule = Capsule(b2Vec2(0, 0), b2Vec2(1, 0), 0.25f);
    EXPECT_FLOAT_EQ(0.25f, capsule.m_radius);
}

TEST(Physics2DShapes, HullWeldsLimitsAndOrders)
{
    // Ten points on a circle: only the first eight are used.
    b2Vec2 ring[10];
    // Neighbours on this ring are about 0.618 apart, far beyond welding range, so only the limit
    // of b2::kMaxPolygonVertices can drop points.
    for (int i = 0; i < 10; ++i)
        ring[i] = b2Vec2(std::cos(i * b2::kTwoPi / 10.0f), std::sin(i * b2::kTwoPi / 10.0f));
    b2PolygonShape polygon;
    polygon.SetHull(ring, 10);
    EXPECT_EQ(8, polygon.m_count);
    // The count alone would not tell which eight points were kept, so the last two are looked for
    // by exact comparison.
    for (int i = 0; i < polygon.m_count; ++i)
    {
        EXPECT_NE(ring[8], polygon.m_vertices[i]);
        EXPECT_NE(ring[9], polygon.m_vertices[i]);
    }

    // Two points 0.002 apart weld into one (0.002 < 0.0025).
    const b2Vec2 welded[4] = { b2Vec2(0, 0), b2Vec2(1, 0), b2Vec2(1.002f, 0), b2Vec2(0, 1) };
    // The threshold of 0.0025 is half of b2::kLinearSlop. The points at x = 1 and x = 1.002 become
    // one corner, which leaves a triangle.
    polygon.SetHull(welded, 4);
    EXPECT_EQ(3, polygon.m_count);
    // The third point is again close to the second in x, but 0.5 higher, so the distance between
    // them keeps both.
    const b2Vec2 apart[4] = { b2Vec2(0, 0), b2Vec2(1, 0), b2Vec2(1.003f, 0.5f), b2Vec2(0, 1) };
    polygon.SetHull(apart, 4);
    EXPECT_EQ(4, polygon.m_count);

    // A point a rounding error off the line through two others: in float arithmetic the wrap
    // kept it and the hull bent inwards there.
    const b2Vec2 nearlyStraight[4] = { b2Vec2(1.30172646f, 17.2871609f), b2Vec2(-4.41143608f, -3.25301981f),
                                       b2Vec2(1.49707067f, 0.748016417f), b2Vec2(1.5f, 0.75f) };
    polygon.SetHull(nearlyStraight, 4);
    for (int i = 0; i < polygon.m_count; ++i)
    {
        const b2Vec2& a = polygon.m_vertices[i];
        const b2Vec2& b = polygon.m_vertices[(i + 1) % polygon.m_count];
        const b2Vec2& c = polygon.m_vertices[(i + 2) % polygon.m_count];
        // Cross product of the two sides that meet at b: positive is a left turn, zero is straight
        // on, negative bends inwards. It is taken in double because float rounding could hide or
        // flip the sign of so slight a bend.
        const double cross = (double(b.x) - a.x) * (double(c.y) - b.y) - (double(b.y) - a.y) * (double(c.x) - b.x);
        EXPECT_GE(cross, 0.0) << "corner " << (i + 1) % polygon.m_count << " of " << polygon.m_count;
    }

    // Three collinear points give two vertices (and a finite centroid).
    const b2Vec2 line[3] = { b2Vec2(0, 0), b2Vec2(1, 0), b2Vec2(2, 0) };
    // Such a hull encloses no area, so a centroid found by dividing by the area would not be
    // finite.
    polygon.SetHull(line, 3);
    EXPECT_EQ(2, polygon.m_count);
    EXPECT_TRUE(polygon.m_centroid.IsValid());

    // Clockwise corners give the same counter-clockwise box, starting at the rightmost-lowest.
    const b2Vec2 clockwise[4] = { b2Vec2(-1, 1), b2Vec2(1, 1), b2Vec2(1, -1), b2Vec2(-1, -1) };
    const b2Vec2 counter[4] = { b2Vec2(-1, -1), b2Vec2(1, -1), b2Vec2(1, 1), b2Vec2(-1, 1) };
    b2PolygonShape a, b;
    a.SetHull(clockwise, 4);
    b.SetHull(counter, 4);
    ASSERT_EQ(4, a.m_count);
    ASSERT_EQ(4, b.m_count);
    const b2Vec2 expected[4] = { b2Vec2(1, -1), b2Vec2(1, 1), b2Vec2(-1, 1), b2Vec2(-1, -1) };
    // Normal i belongs to the side from vertex i to vertex i + 1: the side from (1, -1) to (1, 1)
    // faces (1, 0).
    const b2Vec2 expectedNormals[4] = { b2Vec2(1, 0), b2Vec2(0, 1), b2Vec2(-1, 0), b2Vec2(0, -1) };
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i], a.m_vertices[i]);
        EXPECT_EQ(expected[i], b.m_vertices[i]);
        EXPECT_NEAR(expectedNormals[i].x, a.m_normals[i].x, 1e-6f);
        EXPECT_NEAR(expectedNormals[i].y, a.m_normals[i].y, 1e-6f);
    }
    EXPECT_NEAR(0.0f, a.m_centroid.x, 1e-6f);
    EXPECT_NEAR(0.0f, a.m_centroid.y, 1e-6f);
}

// The fallback depends on how many points remain after welding, not on the hull's final size: two
// points, or three that weld into one, give the box, while three distinct collinear points keep a
// two-vertex hull.
TEST(Physics2DShapes, DegenerateHullsFallBackToTheUnitBox)
{
    struct Case { const char* name; std::vector<b2Vec2> points; };
    const Case cases[] = {
        { "two points", { b2Vec2(3, 3), b2Vec2(4, 4) } },
        { "all welded", { b2Vec2(3, 3), b2Vec2(3.001f, 3), b2Vec2(3, 3.001f) } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        b2PolygonShape polygon;
        polygon.SetHull(c.points.data(), int32_t(c.points.size()));
        ASSERT_EQ(4, polygon.m_count);
        // The box is centred on the origin although the input lies near (3, 3). It also starts at
        // its lower left corner, where a hull wrapped from the same four corners starts at (1,
        // -1).
        EXPECT_EQ(b2Vec2(-1, -1), polygon.m_vertices[0]);
        EXPECT_EQ(b2Vec2(1, 1), polygon.m_vertices[2]);
        EXPECT_EQ(b2Vec2(0, 0), polygon.m_centroid);
    }
}

TEST(Physics2DShapes, PointTests)
{
    const b2PolygonShape box = MakeBox(1.0f, 1.0f);
    b2PolygonShape rounded = MakeBox(1.0f, 1.0f);
    // Only the part of a polygon's radius above the contact offset widens it here: 0.11 - 0.01 =
    // 0.1.
    rounded.m_radius = 0.11f; // 0.1 beyond the skin
    const b2CapsuleShape capsule = Capsule(b2Vec2(-1, 0), b2Vec2(1, 0), 0.5f);
    b2EdgeShape edge;
    edge.Set(b2Vec2(0, 0), b2Vec2(2, 0));
    b2ChainShape chain;
    const b2Vec2 chainPoints[3] = { b2Vec2(0, 0), b2Vec2(2, 0), b2Vec2(2, 2) };
    chain.CreateChain(chainPoints, 3);
    b2CircleShape circle;
    circle.m_p.Set(1, 1);
    circle.m_radius = 0.5f;
    // A quarter turn, then 10 to the right. The point (10.9, 0.9) becomes (0.9, -0.9) in the box's
    // frame, and the circle's centre (1, 1) lands at (9, 1).
    const b2Transform moved(b2Vec2(10, 0), b2Rot(b2::kPi / 2));
    // Equal steps of d in x and y put the point 0.12 from the corner (1, 1). At about 1.085 on
    // both axes it would still be inside a square grown by 0.1, so the row proves that the corner
    // is round.
    const float d = 0.12f / std::sqrt(2.0f);

    struct Case { const char* name; const b2Shape* shape; b2Transform xf; b2Vec2 point; bool inside; };
    // Borders count as inside, as the box edge and capsule side rows show. The kinds treat the
    // skin differently: an edge accepts points up to its whole radius of 0.01, a box ignores the
    // skin, and a chain rejects a point 0.005 off its segment.
    const Case cases[] = {
        { "box centre", &box, kIdentity, b2Vec2(0, 0), true },
        { "box edge", &box, kIdentity, b2Vec2(1, 0.5f), true },
        { "box outside", &box, kIdentity, b2Vec2(1.001f, 0), false },
        { "box moved", &box, moved, b2Vec2(10.9f, 0.9f), true },
        { "rounded 0.09 beyond an edge middle", &rounded, kIdentity, b2Vec2(1.09f, 0), true },
        { "rounded 0.12 beyond a corner", &rounded, kIdentity, b2Vec2(1 + d, 1 + d), false },
        { "rounded 0.09 beyond a corner", &rounded, kIdentity, b2Vec2(1.0636f, 1.0636f), true },
        { "capsule cap", &capsule, kIdentity, b2Vec2(1.45f, 0), true },
        { "capsule beyond cap", &capsule, kIdentity, b2Vec2(1.51f, 0), false },
        { "capsule side", &capsule, kIdentity, b2Vec2(0, -0.5f), true },
        { "edge within its full radius", &edge, kIdentity, b2Vec2(1, 0.0099f), true },
        { "edge beyond its radius", &edge, kIdentity, b2Vec2(1, 0.0101f), false },
        { "chain on a segment", &chain, kIdentity, b2Vec2(2, 1), true },
        { "chain off the segment by the skin", &chain, kIdentity, b2Vec2(1, 0.005f), false },
        { "circle", &circle, moved, b2Vec2(9, 1), true },
        { "circle outside", &circle, moved, b2Vec2(9, 1.51f), false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.inside, c.shape->TestPoint(c.xf, c.point));
    }
}

TEST(Physics2DShapes, RayCasts)
{
    const b2PolygonShape box = MakeBox(1.0f, 1.0f);
    b2PolygonShape rounded = MakeBox(1.0f, 1.0f);
    rounded.m_radius = 0.11f;
    const b2CapsuleShape capsule = Capsule(b2Vec2(-1, 0), b2Vec2(1, 0), 0.5f);
    b2EdgeShape edge;
    edge.Set(b2Vec2(-1, 0), b2Vec2(1, 0));
    b2EdgeShape roundEdge = edge;
    // The surface lies 0.2 from the segment, the radius less the contact offset, so a ray from y =
    // 2.2 to y = -1.8 meets it after 2 of its 4 units.
    roundEdge.m_radius = 0.21f;
    b2CircleShape circle;
    circle.m_radius = 1.0f;
    const b2Transform moved(b2Vec2(0, 5), b2Rot(0.0f));

    // When hit is false, fraction and normal are placeholders that the loop never compares.
    struct Case
    {
        const char* name;
        const b2Shape* shape;
        b2Transform xf;
        b2RayCastInput ray;
        bool hit;
        float fraction;
        b2Vec2 normal;
    };
    // The unit circle is met at x = -1, 2 units along a ray of 4, hence 0.5; a limit of 0.4 stops
    // short at x = -1.4. Rays that start inside the box or the capsule report no hit. A thin edge
    // is hit from both sides, with the normal facing the ray's origin.
    const Case cases[] = {
        { "circle from the left", &circle, kIdentity, Ray(b2Vec2(-3, 0), b2Vec2(1, 0)), true, 0.5f, b2Vec2(-1, 0) },
        { "circle beyond max fraction", &circle, kIdentity, Ray(b2Vec2(-3, 0), b2Vec2(1, 0), 0.4f), false, 0, b2Vec2(0, 0) },
        { "circle zero-length ray", &circle, kIdentity, Ray(b2Vec2(-3, 0), b2Vec2(-3, 0)), false, 0, b2Vec2(0, 0) },
        { "box from above", &box, kIdentity, Ray(b2Vec2(0, 3), b2Vec2(0, -1)), true, 0.5f, b2Vec2(0, 1) },
        { "box moved", &box, moved, Ray(b2Vec2(-3, 5), b2Vec2(1, 5)), true, 0.5f, b2Vec2(-1, 0) },
        { "box missed", &box, kIdentity, Ray(b2Vec2(-3, 1.5f), b2Vec2(3, 1.5f)), false, 0, b2Vec2(0, 0) },
        { "box from inside", &box, kIdentity, Ray(b2Vec2(0, 0), b2Vec2(3, 0)), false, 0, b2Vec2(0, 0) },
        { "rounded box side", &rounded, kIdentity, Ray(b2Vec2(-3, 0), b2Vec2(1, 0)), true, 1.9f / 4.0f, b2Vec2(-1, 0) },
        { "capsule side", &capsule, kIdentity, Ray(b2Vec2(0, 2.5f), b2Vec2(0, -1.5f)), true, 0.5f, b2Vec2(0, 1) },
        { "capsule cap", &capsule, kIdentity, Ray(b2Vec2(3.5f, 0), b2Vec2(-0.5f, 0)), true, 0.5f, b2Vec2(1, 0) },
        { "capsule from inside", &capsule, kIdentity, Ray(b2Vec2(0.5f, 0.2f), b2Vec2(5, 5)), false, 0, b2Vec2(0, 0) },
        { "thin edge from below", &edge, kIdentity, Ray(b2Vec2(0, -2), b2Vec2(0, 2)), true, 0.5f, b2Vec2(0, -1) },
        { "thin edge from above", &edge, kIdentity, Ray(b2Vec2(0.5f, 1), b2Vec2(0.5f, -1)), true, 0.5f, b2Vec2(0, 1) },
        { "thin edge past its end", &edge, kIdentity, Ray(b2Vec2(1.5f, 1), b2Vec2(1.5f, -1)), false, 0, b2Vec2(0, 0) },
        { "rounded edge", &roundEdge, kIdentity, Ray(b2Vec2(0, 2.2f), b2Vec2(0, -1.8f)), true, 0.5f, b2Vec2(0, 1) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        b2RayCastOutput output;
        const bool hit = c.shape->RayCast(&output, c.ray, c.xf, 0);
        // A wrong result ends the whole test here, before output is read, so the later rows do not
        // run.
        ASSERT_EQ(c.hit, hit);
        if (!hit)
            continue;
        EXPECT_NEAR(c.fraction, output.fraction, 1e-5f);
        EXPECT_NEAR(c.normal.x, output.normal.x, 1e-5f);
        EXPECT_NEAR(c.normal.y, output.normal.y, 1e-5f);
    }
}

TEST(Physics2DShapes, ParallelRayAtTheCapsuleRadiusOnlyGrazesACap)
{
    // Along y = 0.5, exactly the radius from the segment: the side segments are not tested,
    // the ray can only touch the end circle tangentially.
    const b2CapsuleShape capsule = Capsule(b2Vec2(-1, 0), b2Vec2(1, 0), 0.5f);
    b2RayCastOutput output;
    // Rounding decides whether a tangent ray counts as a hit, so both answers are accepted and the
    // values are checked only after a hit. The tolerance is wider because a square root near zero
    // magnifies small errors.
    if (capsule.RayCast(&output, Ray(b2Vec2(-4, 0.5f), b2Vec2(4, 0.5f)), kIdentity, 0))
    {
        EXPECT_NEAR(3.0f / 8.0f, output.fraction, 1e-3f); // tangent point (-1, 0.5)
        EXPECT_NEAR(1.0f, output.normal.y, 1e-3f);
    }
    // Inside the slab the side segments are not tested either: the ray enters through the cap.
    ASSERT_TRUE(capsule.RayCast(&output, Ray(b2Vec2(-4, 0.4f), b2Vec2(4, 0.4f)), kIdentity, 0));
    // At height 0.4 the left cap is entered sqrt(0.25 - 0.16) = 0.3 before its centre, at x =
    // -1.3. That is 2.7 of 8 units, or 0.3375.
    EXPECT_NEAR((4.0f - 1.0f - 0.3f) / 8.0f, output.fraction, 1e-5f);
}

TEST(Physics2DShapes, BoxesWithAndWithoutRadius)
{
    const b2PolygonShape box = MakeBox(1.0f, 2.0f);
    b2EdgeShape edge;
    edge.Set(b2Vec2(0, 0), b2Vec2(2, 1));
    b2EdgeShape roundEdge = edge;
    roundEdge.m_radius = 0.25f;
    const b2CapsuleShape capsule = Capsule(b2Vec2(0, 0), b2Vec2(2, 0), 0.5f);
    b2CircleShape circle;
    circle.m_p.Set(1, 1);
    circle.m_radius = 0.5f;
    const b2Transform xf(b2Vec2(1, 1), b2Rot(0.0f));

    struct Case { const char* name; const b2Shape* shape; bool includeRadius; b2AABB expected; };
    // The rounded edge spans (1, 1) to (3, 2) once moved and grows by 0.25 - 0.01 = 0.24, giving
    // 0.76 and 3.24. Capsule and circle pass false and still grow, because their radius is part of
    // the shape itself.
    const Case cases[] = {
        { "box with skin", &box, true, { b2Vec2(-0.01f, -1.01f), b2Vec2(2.01f, 3.01f) } },
        { "box without skin", &box, false, { b2Vec2(0, -1), b2Vec2(2, 3) } },
        { "edge with skin", &edge, true, { b2Vec2(0.99f, 0.99f), b2Vec2(3.01f, 2.01f) } },
        { "rounded edge grows by the excess", &roundEdge, true, { b2Vec2(0.76f, 0.76f), b2Vec2(3.24f, 2.24f) } },
        { "capsule always with radius", &capsule, false, { b2Vec2(0.5f, 0.5f), b2Vec2(3.5f, 1.5f) } },
        { "circle always with radius", &circle, false, { b2Vec2(1.5f, 1.5f), b2Vec2(2.5f, 2.5f) } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        b2AABB box2;
        c.shape->ComputeAABB(&box2, xf, 0, c.includeRadius);
        EXPECT_NEAR(c.expected.lowerBound.x, box2.lowerBound.x, 1e-5f);
        EXPECT_NEAR(c.expected.lowerBound.y, box2.lowerBound.y, 1e-5f);
        EXPECT_NEAR(c.expected.upperBound.x, box2.upperBound.x, 1e-5f);
        EXPECT_NEAR(c.expected.upperBound.y, box2.upperBound.y, 1e-5f);
    }
}

TEST(Physics2DShapes, MassOfEachKind)
{
    const b2CapsuleShape capsule = Capsule(b2Vec2(-1, 0), b2Vec2(1, 0), 0.5f);
    b2MassData mass;
    capsule.ComputeMass(&mass, 1.0f);
    EXPECT_NEAR(2.0f + b2::kPi / 4.0f, mass.mass, 1e-5f);
    EXPECT_NEAR(2.7854f, mass.area, 1e-4f);
    EXPECT_NEAR(0.0f, mass.center.x, 1e-6f);
    // Box term (2 x 1, using r^2) plus the disc term.
    const float boxI = 2.0f * (4.0f + 0.25f) / 12.0f;
    const float discI = (b2::kPi * 0.25f) * (0.25f * 4.0f + 0.5f * 0.25f);
    EXPECT_NEAR(boxI + discI, mass.I, 1e-5f);

    // Half extents of 1 and 0.5 give an area of 2, and density 2 makes the mass 4. The inertia is
    // 4 * 5 / 12 = 1.667 about the centre plus 4 * 2^2 = 16 for the offset, 17.667 in all.
    const b2PolygonShape box = MakeBox(1.0f, 0.5f, b2Vec2(2, 0));
    box.ComputeMass(&mass, 2.0f);
    EXPECT_NEAR(2.0f, mass.area, 1e-5f);
    EXPECT_NEAR(4.0f, mass.mass, 1e-5f);
    EXPECT_NEAR(2.0f, mass.center.x, 1e-5f);
    EXPECT_NEAR(0.0f, mass.center.y, 1e-5f);
    // About the shape origin: m (w^2 + h^2) / 12 + m d^2.
    EXPECT_NEAR(4.0f * (4.0f + 1.0f) / 12.0f + 4.0f * 4.0f, mass.I, 1e-4f);

    b2CircleShape circle;
    circle.m_p.Set(0, 1);
    circle.m_radius = 2.0f;
    circle.ComputeMass(&mass, 0.5f);
    EXPECT_NEAR(0.5f * b2::kPi * 4.0f, mass.mass, 1e-4f);
    // The added 1 is the squared distance of the circle's centre (0, 1) from the shape origin.
    EXPECT_NEAR(mass.mass * (0.5f * 4.0f + 1.0f), mass.I, 1e-4f);

    b2EdgeShape edge;
    edge.Set(b2Vec2(0, 0), b2Vec2(2, 2));
    // An edge has no area, so density has no effect. The struct still holds the circle's mass,
    // which means the zero must really be written.
    edge.ComputeMass(&mass, 5.0f);
    EXPECT_EQ(0.0f, mass.mass);
    EXPECT_EQ(b2Vec2(1, 1), mass.center);
    b2ChainShape chain;
    chain.ComputeMass(&mass, 5.0f);
    EXPECT_EQ(0.0f, mass.mass);
    EXPECT_EQ(0.0f, mass.area);
}

TEST(Physics2DShapes, ChainChildrenAndGhosts)
{
    const b2Vec2 points[5] = { b2Vec2(0, 0), b2Vec2(1, 0), b2Vec2(2, 0), b2Vec2(3, 1), b2Vec2(4, 1) };
    b2ChainShape open;
    open.CreateChain(points, 5);
    // Child i runs from point i to point i + 1, so five points give four children. The first has
    // no neighbour before it and the last has none after it.
    EXPECT_EQ(4, open.GetChildCount());
    b2EdgeShape edge;
    open.GetChildEdge(&edge, 0);
    EXPECT_FALSE(edge.m_hasVertex0);
    EXPECT_TRUE(edge.m_hasVertex3);
    EXPECT_EQ(points[2], edge.m_vertex3);
    // The same edge is filled again, so the call must also clear m_hasVertex3, which child 0 left
    // set.
    open.GetChildEdge(&edge, 3);
    EXPECT_TRUE(edge.m_hasVertex0);
    EXPECT_EQ(points[2], edge.m_vertex0);
    EXPECT_FALSE(edge.m_hasVertex3);

    b2ChainShape loop;
    // A loop has as many children as points. Only the first four points are passed, and child 3
    // runs from point 3 back to point 0.
    loop.CreateLoop(points, 4);
    EXPECT_EQ(4, loop.GetChildCount());
    loop.GetChildEdge(&edge, 3);
    EXPECT_EQ(points[3], edge.m_vertex1);
    EXPECT_EQ(points[0], edge.m_vertex2); // the last child closes the loop
    EXPECT_TRUE(edge.m_hasVertex3);
    EXPECT_EQ(points[1], edge.m_vertex3);
    loop.GetChildEdge(&edge, 0);
    EXPECT_TRUE(edge.m_hasVertex0);
    EXPECT_EQ(points[3], edge.m_vertex0);

    // Fewer than three points leave a loop as it was.
    b2ChainShape tooShort;
    tooShort.CreateLoop(points, 2);
    EXPECT_EQ(0, tooShort.GetChildCount());
    EXPECT_EQ(nullptr, tooShort.m_vertices);
    loop.CreateLoop(points, 2);
    EXPECT_EQ(4, loop.GetChildCount());
}

TEST(Physics2DShapes, ClonesAreIndependentCopies)
{
    b2BlockAllocator allocator;
    const b2Vec2 points[3] = { b2Vec2(0, 0), b2Vec2(1, 0), b2Vec2(2, 1) };
    b2ChainShape chain;
    chain.CreateChain(points, 3);
    // The clone comes from the allocator, so it is handed back to the same one through
    // b2DestroyShape.
    b2Shape* clone = chain.Clone(&allocator);
    ASSERT_EQ(b2Shape::e_chain, clone->GetType());
    b2ChainShape* chainClone = static_cast<b2ChainShape*>(clone);
    EXPECT_NE(chain.m_vertices, chainClone->m_vertices);
    // Changing the original after cloning shows that the vertices themselves were copied: the
    // clone must still hold (1, 0).
    chain.m_vertices[1].Set(9, 9);
    EXPECT_EQ(b2Vec2(1, 0), chainClone->m_vertices[1]);
    b2DestroyShape(clone, &allocator);

    const b2PolygonShape box = MakeBox(1, 2);
    b2Shape* boxClone = box.Clone(&allocator);
    EXPECT_EQ(4, static_cast<b2PolygonShape*>(boxClone)->m_count);
    b2DestroyShape(boxClone, &allocator);

    b2ChainShape copy = chain;
    EXPECT_NE(chain.m_vertices, copy.m_vertices);
    // Self-assignment keeps the vertices (through a second name: the compiler rightly flags a
    // literal self-assignment, which is exactly the case under test).
    const b2ChainShape& same = copy;
    // An assignment that released its own array before copying would lose its source here.
    copy = same;
    EXPECT_EQ(3, copy.m_count);
}
}
