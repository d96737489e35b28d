#include "Runtime/Physics2D/Library/b2Collision.h"

#include "Runtime/Physics2D/Library/Testing/Physics2DTestWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace manifoldtests
{
using physics2dtest::Circle;
using physics2dtest::At;
using physics2dtest::MakeBox;

b2PolygonShape Segment(b2Vec2 a, b2Vec2 b, float radius)
{
    b2PolygonShape polygon;
    polygon.SetAsSegment(a, b);
    polygon.m_radius = radius;
    return polygon;
}

// The largest over poly1's edges of the smallest separation of poly2's vertices.
float MaxSeparation(const b2PolygonShape& poly1, const b2Transform& xf1, const b2PolygonShape& poly2, const b2Transform& xf2)
{
    float best = -1e30f;
    for (int i = 0; i < poly1.m_count; ++i)
    {
        const b2Vec2 n = b2Mul(xf1.q, poly1.m_normals[i]);
        const b2Vec2 v = b2Mul(xf1, poly1.m_vertices[i]);
        float s = 1e30f;
        for (int j = 0; j < poly2.m_count; ++j)
            s = b2Min(s, b2Dot(n, b2Mul(xf2, poly2.m_vertices[j]) - v));
        best = b2Max(best, s);
    }
    return best;
}

TEST(Physics2DManifolds, CirclesTouchAtExactlyTheSumOfRadii)
{
    const b2CircleShape a = Circle(0.5f), b = Circle(0.5f);
    b2Manifold manifold;
    b2CollideCircles(&manifold, &a, At(0, 0), &b, At(1.0f, 0));
    ASSERT_EQ(1, manifold.pointCount);
    EXPECT_EQ(b2Manifold::e_circles, manifold.type);
    EXPECT_EQ(0u, manifold.points[0].id.key);

    b2WorldManifold world;
    world.Initialize(&manifold, At(0, 0), a.m_radius, At(1.0f, 0), b.m_radius);
    EXPECT_EQ(b2Vec2(1, 0), world.normal);
    EXPECT_NEAR(0.5f, world.points[0].x, 1e-6f);
    EXPECT_NEAR(0.0f, world.separations[0], 1e-6f);

    b2CollideCircles(&manifold, &a, At(0, 0), &b, At(std::nextafter(1.0f, 2.0f), 0));
    EXPECT_EQ(0, manifold.pointCount);
}

TEST(Physics2DManifolds, PolygonAndCircleRegions)
{
    const b2PolygonShape box = MakeBox(1.0f, 1.0f);
    struct Case
    {
        const char* name;
        b2Vec2 centre;
        float radius;
        int pointCount;
        b2Vec2 localNormal;
        b2Vec2 localPoint;
    };
    const float s = 1.0f / std::sqrt(2.0f);
    const Case cases[] = {
        // Inside: the face of largest separation, even when the circle reaches others.
        { "centre inside", b2Vec2(0.5f, 0.1f), 0.2f, 1, b2Vec2(1, 0), b2Vec2(1, 0) },
        { "face", b2Vec2(0.2f, 1.3f), 0.5f, 1, b2Vec2(0, 1), b2Vec2(0, 1) },
        { "face too far", b2Vec2(0.2f, 1.52f), 0.5f, 0, b2Vec2(0, 0), b2Vec2(0, 0) },
        { "corner", b2Vec2(1.3f, 1.3f), 0.5f, 1, b2Vec2(s, s), b2Vec2(1, 1) },
        { "corner too far", b2Vec2(1.4f, 1.4f), 0.5f, 0, b2Vec2(0, 0), b2Vec2(0, 0) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const b2CircleShape circle = Circle(c.radius);
        b2Manifold manifold;
        b2CollidePolygonAndCircle(&manifold, &box, At(0, 0), &circle, At(c.centre.x, c.centre.y));
        ASSERT_EQ(c.pointCount, manifold.pointCount);
        if (c.pointCount == 0)
            continue;
        EXPECT_EQ(b2Manifold::e_faceA, manifold.type);
        EXPECT_NEAR(c.localNormal.x, manifold.localNormal.x, 1e-5f);
        EXPECT_NEAR(c.localNormal.y, manifold.localNormal.y, 1e-5f);
        EXPECT_NEAR(c.localPoint.x, manifold.localPoint.x, 1e-5f);
        EXPECT_NEAR(c.localPoint.y, manifold.localPoint.y, 1e-5f);
    }
}

TEST(Physics2DManifolds, EdgeAndCircleLeaveCornersToTheirNeighbours)
{
    b2EdgeShape edge;
    edge.Set(b2Vec2(0, 0), b2Vec2(2, 0));
    b2EdgeShape ghosted = edge;
    ghosted.m_vertex0.Set(-2, 0);
    ghosted.m_hasVertex0 = true;
    ghosted.m_vertex3.Set(4, 0);
    ghosted.m_hasVertex3 = true;
    const b2CircleShape circle = Circle(0.5f);

    struct Case { const char* name; const b2EdgeShape* edge; b2Vec2 centre; int pointCount; b2Manifold::Type type; uint8_t indexA; };
    const Case cases[] = {
        { "beyond A", &edge, b2Vec2(-0.2f, 0.3f), 1, b2Manifold::e_circles, 0 },
        { "beyond A with a neighbour", &ghosted, b2Vec2(-0.2f, 0.3f), 0, b2Manifold::e_circles, 0 },
        { "beyond B", &edge, b2Vec2(2.2f, 0.3f), 1, b2Manifold::e_circles, 1 },
        { "beyond B with a neighbour", &ghosted, b2Vec2(2.2f, 0.3f), 0, b2Manifold::e_circles, 1 },
        { "over the face", &ghosted, b2Vec2(1.0f, -0.4f), 1, b2Manifold::e_faceA, 0 },
        { "too far", &edge, b2Vec2(1.0f, 0.52f), 0, b2Manifold::e_faceA, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        b2Manifold manifold;
        b2CollideEdgeAndCircle(&manifold, c.edge, At(0, 0), &circle, At(c.centre.x, c.centre.y));
        ASSERT_EQ(c.pointCount, manifold.pointCount);
        if (c.pointCount == 0)
            continue;
        EXPECT_EQ(c.type, manifold.type);
        EXPECT_EQ(c.indexA, manifold.points[0].id.cf.indexA);
        if (c.type == b2Manifold::e_faceA)
        {
            // The normal faces the circle.
            EXPECT_NEAR(-1.0f, manifold.localNormal.y, 1e-6f);
            EXPECT_EQ(b2ContactID::e_face, manifold.points[0].id.cf.typeA);
        }
    }
}

TEST(Physics2DManifolds, PolygonsClipToTwoPointsWithStableIds)
{
    const b2PolygonShape box = MakeBox(1.0f, 1.0f);
    const b2PolygonShape top = MakeBox(0.5f, 0.5f);
    b2Manifold manifold;
    // Resting with the skins overlapping by 0.005.
    b2CollidePolygons(&manifold, &box, At(0, 0), &top, At(0.1f, 1.515f));
    ASSERT_EQ(2, manifold.pointCount);
    b2WorldManifold world;
    world.Initialize(&manifold, At(0, 0), box.m_radius, At(0.1f, 1.515f), top.m_radius);
    EXPECT_NEAR(1.0f, world.normal.y, 1e-6f);
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(-0.005f, world.separations[i], 1e-5f);
    }
    EXPECT_NE(manifold.points[0].id.key, manifold.points[1].id.key);

    // Moved a little sideways the same features touch: the ids match for warm starting.
    b2Manifold moved;
    b2CollidePolygons(&moved, &box, At(0, 0), &top, At(0.15f, 1.515f));
    ASSERT_EQ(2, moved.pointCount);
    EXPECT_EQ(manifold.points[0].id.key, moved.points[0].id.key);
    EXPECT_EQ(manifold.points[1].id.key, moved.points[1].id.key);

    // Apart by more than the two skins: nothing.
    b2CollidePolygons(&manifold, &box, At(0, 0), &top, At(0.1f, 1.521f));
    EXPECT_EQ(0, manifold.pointCount);
}

TEST(Physics2DManifolds, ReferenceFaceKeepsAWithinTheTolerance)
{
    const b2PolygonShape a = MakeBox(1.0f, 1.0f);
    const b2PolygonShape b = MakeBox(1.0f, 1.0f);
    // Tilting A makes B's separation a little larger than A's; the difference grows with the
    // tilt, across the 0.0005 tolerance.
    int keptA = 0, tookB = 0;
    for (int step = 1; step <= 200; ++step)
    {
        const float angle = 0.0005f * step;
        const b2Transform xfA = At(0, 0, angle);
        const b2Transform xfB = At(0.3f, 1.99f);
        const float separationA = MaxSeparation(a, xfA, b, xfB);
        const float separationB = MaxSeparation(b, xfB, a, xfA);
        b2Manifold manifold;
        b2CollidePolygons(&manifold, &a, xfA, &b, xfB);
        if (manifold.pointCount == 0)
            continue;
        SCOPED_TRACE(angle);
        if (separationB > separationA + 0.0005f)
        {
            EXPECT_EQ(b2Manifold::e_faceB, manifold.type);
            ++tookB;
        }
        else
        {
            EXPECT_EQ(b2Manifold::e_faceA, manifold.type);
            if (separationB > separationA)
                ++keptA;
        }
    }
    EXPECT_GT(keptA, 0) << "no case inside the tolerance with B ahead";
    EXPECT_GT(tookB, 0) << "no case beyond the tolerance";
}

TEST(Physics2DManifolds, FaceBWorldManifoldPointsFromAToB)
{
    // A small box under a large one, tilted so the large box is the reference polygon.
    const b2PolygonShape small = MakeBox(0.5f, 0.5f);
    const b2PolygonShape large = MakeBox(2.0f, 0.5f);
    const b2Transform xfA = At(0, 0, 0.3f);
    const b2Transform xfB = At(0, 1.0f);
    b2Manifold manifold;
    b2CollidePolygons(&manifold, &small, xfA, &large, xfB);
    ASSERT_GT(manifold.pointCount, 0);
    ASSERT_EQ(b2Manifold::e_faceB, manifold.type);
    b2WorldManifold world;
    world.Initialize(&manifold, xfA, small.m_radius, xfB, large.m_radius);
    EXPECT_NEAR(1.0f, world.normal.y, 1e-5f);
    // The deepest corner of the tilted box: its top at y = 0.5 (cos 0.3 + sin 0.3), the large
    // box's bottom at 0.5; both skins add.
    const float top = 0.5f * (std::cos(0.3f) + std::sin(0.3f));
    float deepest = 0.0f;
    for (int i = 0; i < manifold.pointCount; ++i)
        deepest = b2Min(deepest, world.separations[i]);
    EXPECT_NEAR(0.5f - top - 0.02f, deepest, 1e-4f);
}

TEST(Physics2DManifolds, CapsulePairs)
{
    const float r = 0.25f;
    struct Case
    {
        const char* name;
        b2PolygonShape a;
        b2PolygonShape b;
        b2Transform xfB;
        int pointCount;
        b2Manifold::Type type;
    };
    const Case cases[] = {
        // Parallel and overlapping: the faces clip to two points.
        { "parallel", Segment(b2Vec2(-1, 0), b2Vec2(1, 0), r), Segment(b2Vec2(-1, 0), b2Vec2(1, 0), r), At(0.5f, 0.45f), 2, b2Manifold::e_faceA },
        // Cores crossing as an X: the incident segment passes through the reference face, so
        // clipping keeps two points and the one behind the face is the contact.
        { "cores crossing as an X", Segment(b2Vec2(-1, 0), b2Vec2(1, 0), r), Segment(b2Vec2(0, -1), b2Vec2(0, 1), r), At(0, 0), 1, b2Manifold::e_faceA },
        { "cores crossing diagonally", Segment(b2Vec2(-1, 0), b2Vec2(1, 0), r), Segment(b2Vec2(-0.7f, -0.7f), b2Vec2(0.7f, 0.7f), r), At(0, 0), 1, b2Manifold::e_faceA },
        // Crossing at their ends (the caps overlap, the cores do not meet): no face overlaps,
        // the nearest pair of end points within both radii is a one-point circles manifold.
        { "ends crossing", Segment(b2Vec2(-1, 0), b2Vec2(1, 0), r), Segment(b2Vec2(0, 0), b2Vec2(0, 1), r), At(1.2f, 0.2f), 1, b2Manifold::e_circles },
        { "ends apart", Segment(b2Vec2(-1, 0), b2Vec2(1, 0), r), Segment(b2Vec2(0, 0), b2Vec2(0, 1), r), At(1.4f, 0.4f), 0, b2Manifold::e_circles },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        b2Manifold manifold;
        b2CollideRoundedPolygons(&manifold, &c.a, At(0, 0), &c.b, c.xfB);
        ASSERT_EQ(c.pointCount, manifold.pointCount);
        if (c.pointCount == 0)
            continue;
        EXPECT_EQ(c.type, manifold.type);
        if (c.type == b2Manifold::e_circles)
        {
            EXPECT_EQ(0u, manifold.points[0].id.key);
            EXPECT_EQ(b2Vec2(1, 0), manifold.localPoint);          // A's tip
            EXPECT_EQ(b2Vec2(0, 0), manifold.points[0].localPoint); // B's lower tip
            b2WorldManifold world;
            world.Initialize(&manifold, At(0, 0), r, c.xfB, r);
            EXPECT_NEAR(std::sqrt(0.08f) - 0.5f, world.separations[0], 1e-5f);
        }
    }
}

TEST(Physics2DManifolds, BoxAcrossAChainJointDoesNotCatchOnTheCorner)
{
    // Two collinear chain segments meeting at x = 0; the box's bottom dips into the skins and
    // its left half lies over the first segment. Against the second segment alone, a box side
    // would meet the segment's end; the ghost vertex keeps the normal upright.
    const b2Vec2 points[3] = { b2Vec2(-4, 0), b2Vec2(0, 0), b2Vec2(4, 0) };
    b2ChainShape chain;
    chain.CreateChain(points, 3);
    b2EdgeShape second;
    chain.GetChildEdge(&second, 1);
    ASSERT_TRUE(second.m_hasVertex0);

    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    const b2Transform xfBox = At(0.45f, 0.515f);
    b2Manifold manifold;
    b2CollideEdgeAndPolygon(&manifold, &second, At(0, 0), &box, xfBox);
    ASSERT_GT(manifold.pointCount, 0);
    b2WorldManifold world;
    world.Initialize(&manifold, At(0, 0), second.m_radius, xfBox, box.m_radius);
    EXPECT_NEAR(0.0f, world.normal.x, 1e-5f);
    EXPECT_NEAR(1.0f, world.normal.y, 1e-5f);

    // Sliding right along the first segment with its bottom sunk 0.05 into it, the box's
    // right face has just passed the joint by 0.005. Against the second segment alone that
    // face separates least, so the normal turns sideways and would stop the box; the ghost
    // vertex rules that face out and keeps the normal upright.
    b2EdgeShape alone;
    alone.Set(b2Vec2(0, 0), b2Vec2(4, 0));
    const b2Transform sunk = At(-0.495f, 0.45f);
    b2CollideEdgeAndPolygon(&manifold, &alone, At(0, 0), &box, sunk);
    ASSERT_GT(manifold.pointCount, 0);
    world.Initialize(&manifold, At(0, 0), alone.m_radius, sunk, box.m_radius);
    EXPECT_LT(b2Abs(world.normal.y), 0.5f);
    b2CollideEdgeAndPolygon(&manifold, &second, At(0, 0), &box, sunk);
    ASSERT_GT(manifold.pointCount, 0);
    EXPECT_EQ(b2Manifold::e_faceA, manifold.type);
    world.Initialize(&manifold, At(0, 0), second.m_radius, sunk, box.m_radius);
    EXPECT_NEAR(0.0f, world.normal.x, 1e-5f);
    EXPECT_NEAR(1.0f, world.normal.y, 1e-5f);
}

TEST(Physics2DManifolds, EdgeAndPolygonFrontAndBack)
{
    b2EdgeShape edge;
    edge.Set(b2Vec2(-2, 0), b2Vec2(2, 0));
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    struct Case { const char* name; float y; float normalY; };
    // The edge's front is its right-hand side, (0, -1) here; a box below is in front.
    const Case cases[] = { { "below", -0.51f, -1.0f }, { "above", 0.51f, 1.0f } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        b2Manifold manifold;
        b2CollideEdgeAndPolygon(&manifold, &edge, At(0, 0), &box, At(0.2f, c.y));
        ASSERT_EQ(2, manifold.pointCount);
        EXPECT_EQ(b2Manifold::e_faceA, manifold.type);
        b2WorldManifold world;
        world.Initialize(&manifold, At(0, 0), edge.m_radius, At(0.2f, c.y), box.m_radius);
        EXPECT_NEAR(c.normalY, world.normal.y, 1e-6f);
        EXPECT_NEAR(-0.01f, world.separations[0], 1e-5f);
    }
}

TEST(Physics2DManifolds, ClippingTagsTheCrossingPoint)
{
    b2ClipVertex in[2];
    in[0].v.Set(-1, 0);
    in[0].id.key = 0;
    in[0].id.cf.indexB = 3;
    in[1].v.Set(1, 0);
    in[1].id.key = 0;
    b2ClipVertex out[2];
    // Keep x <= 0.5.
    ASSERT_EQ(2, b2ClipSegmentToLine(out, in, b2Vec2(1, 0), 0.5f, 7));
    EXPECT_EQ(b2Vec2(-1, 0), out[0].v);
    EXPECT_NEAR(0.5f, out[1].v.x, 1e-6f);
    EXPECT_EQ(7, out[1].id.cf.indexA);
    EXPECT_EQ(3, out[1].id.cf.indexB);
    EXPECT_EQ(b2ContactID::e_vertex, out[1].id.cf.typeA);
    EXPECT_EQ(b2ContactID::e_face, out[1].id.cf.typeB);
    // Entirely outside.
    EXPECT_EQ(0, b2ClipSegmentToLine(out, in, b2Vec2(1, 0), -2.0f, 7));
}
}
