/*
 * Checks distance, overlap and time-of-impact queries on small boxes, circles, an edge and a chain
 * whose answers can be worked out by hand. The two helpers fill the query inputs: one builds a
 * straight-line sweep, the other turns two shapes into proxies and runs a distance query. State
 * passes between queries only through the simplex cache, which the caller owns and must start with
 * a count of zero. Expected numbers follow from half extents, positions and skin radii.
 */
#include "Runtime/Physics2D/Library/b2Distance.h"

#include "Runtime/Physics2D/Library/Testing/Physics2DTestWorld.h"

#include <gtest/gtest.h>

namespace distancetests
{
using physics2dtest::At;
using physics2dtest::MakeBox;

// The local centre is zero, so the swept centre is also the shape's origin. With alpha0 at zero
// the sweep covers the whole step: fraction 0 is the first point, fraction 1 the second.
b2Sweep Sweep(b2Vec2 from, b2Vec2 to, float a0 = 0.0f, float a = 0.0f)
{
    b2Sweep sweep;
    sweep.localCenter.SetZero();
    sweep.c0 = from;
    sweep.c = to;
    sweep.a0 = a0;
    sweep.a = a;
    sweep.alpha0 = 0.0f;
    return sweep;
}

// Queries child 0 of both shapes. The cache is read as well as written, so a second call with the
// same cache starts from the simplex of the first.
b2DistanceOutput Distance(const b2Shape& a, const b2Transform& xfA, const b2Shape& b, const b2Transform& xfB, b2SimplexCache* cache, bool useRadii)
{
    b2DistanceInput input;
    input.proxyA.Set(&a, 0);
    input.proxyB.Set(&b, 0);
    input.transformA = xfA;
    input.transformB = xfB;
    input.useRadii = useRadii;
    b2DistanceOutput output;
    b2Distance(&output, cache, &input);
    return output;
}

TEST(Physics2DDistance, OverlapTestUsesTheRadii)
{
    b2CircleShape a, b;
    a.m_radius = 0.5f;
    b.m_radius = 0.5f;
    struct Case { float gap; bool overlap; };
    // 1.0000005 apart: distance 5e-7, below 10 epsilon (1.19e-6).
    const Case cases[] = { { 1.0000005f, true }, { 0.9f, true }, { 1.00001f, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.gap);
        EXPECT_EQ(c.overlap, b2TestOverlap(&a, 0, &b, 0, At(0, 0), At(c.gap, 0)));
    }
    // A chain child and a box.
    const b2Vec2 points[3] = { b2Vec2(-2, 0), b2Vec2(0, 0), b2Vec2(2, 1) };
    b2ChainShape chain;
    chain.CreateChain(points, 3);
    const b2PolygonShape box = MakeBox(0.25f, 0.25f);
    // The box reaches 0.25 below its centre. At height 0.2 its lower side is at -0.05 and crosses
    // the flat first segment; at 0.4 it is at 0.15 and clears it.
    EXPECT_TRUE(b2TestOverlap(&chain, 0, &box, 0, At(0, 0), At(-1, 0.2f)));
    EXPECT_FALSE(b2TestOverlap(&chain, 0, &box, 0, At(0, 0), At(-1, 0.4f)));
}

TEST(Physics2DDistance, ClosestPointsAndWarmStartedCache)
{
    const b2PolygonShape a = MakeBox(1.0f, 1.0f);
    const b2PolygonShape b = MakeBox(0.5f, 0.5f);
    b2SimplexCache cache;
    cache.count = 0;
    b2DistanceOutput cold = Distance(a, At(0, 0), b, At(3.0f, 0.25f), &cache, false);
    // The gap is 3 - 1 - 0.5 = 1.5 between two parallel faces. They overlap over a range of y, so
    // the closest pair is not unique there and only x is checked.
    EXPECT_NEAR(1.5f, cold.distance, 1e-5f);
    EXPECT_NEAR(1.0f, cold.pointA.x, 1e-5f);
    EXPECT_NEAR(2.5f, cold.pointB.x, 1e-5f);
    // The cold call must have left a simplex behind, or the next call would start cold too and
    // prove nothing about warm starting.
    ASSERT_GT(cache.count, 0);

    // The same query from the cache converges at once to the same answer.
    const b2DistanceOutput warm = Distance(a, At(0, 0), b, At(3.0f, 0.25f), &cache, false);
    EXPECT_NEAR(cold.distance, warm.distance, 1e-6f);
    EXPECT_LE(warm.iterations, cold.iterations);

    // With the radii both skins come off.
    cache.count = 0;
    const b2DistanceOutput withRadii = Distance(a, At(0, 0), b, At(3.0f, 0.25f), &cache, true);
    // The polygon skins are 0.01 on either side: 1.5 - 0.02 = 1.48, and point A moves out from 1
    // to 1.01.
    EXPECT_NEAR(1.48f, withRadii.distance, 1e-5f);
    EXPECT_NEAR(1.01f, withRadii.pointA.x, 1e-5f);

    // A cache from a far smaller feature pair (its metric changes by more than a factor of
    // two) is thrown away: the result equals a cold start.
    b2SimplexCache stale;
    stale.count = 2;
    stale.indexA[0] = 0;
    stale.indexB[0] = 0;
    stale.indexA[1] = 0;
    stale.indexB[1] = 1;
    // Both entries use vertex 0 of A, so the real segment length is the distance between two
    // corners of b, at most its diagonal of about 1.41 and nowhere near 100.
    stale.metric = 100.0f;
    // Turned by 0.4, the small box points a single corner at the top face of the large one, which
    // makes point B unique and comparable in both coordinates.
    const b2DistanceOutput fromStale = Distance(a, At(0, 0), b, At(0.2f, 4.0f, 0.4f), &stale, false);
    b2SimplexCache fresh;
    fresh.count = 0;
    const b2DistanceOutput fromCold = Distance(a, At(0, 0), b, At(0.2f, 4.0f, 0.4f), &fresh, false);
    EXPECT_NEAR(fromCold.distance, fromStale.distance, 1e-6f);
    EXPECT_NEAR(fromCold.pointB.x, fromStale.pointB.x, 1e-6f);
    EXPECT_NEAR(fromCold.pointB.y, fromStale.pointB.y, 1e-6f);
}

TEST(Physics2DDistance, OverlappingShapesHaveDistanceZero)
{
    const b2PolygonShape a = MakeBox(1.0f, 1.0f);
    const b2PolygonShape b = MakeBox(0.5f, 0.5f);
    b2SimplexCache cache;
    cache.count = 0;
    // The small box spans 0 to 1 on both axes, entirely inside the large one. The distance must be
    // exactly zero and the two points identical, hence the comparisons without tolerance.
    const b2DistanceOutput output = Distance(a, At(0, 0), b, At(0.5f, 0.5f), &cache, true);
    EXPECT_EQ(0.0f, output.distance);
    EXPECT_EQ(output.pointA, output.pointB);
}

TEST(Physics2DTimeOfImpact, States)
{
    const b2PolygonShape box = MakeBox(1.0f, 1.0f);
    const b2PolygonShape small = MakeBox(0.25f, 0.25f);
    b2CircleShape circle;
    circle.m_radius = 0.5f;

    struct Case
    {
        const char* name;
        const b2Shape* a;
        b2Sweep sweepA;
        const b2Shape* b;
        b2Sweep sweepB;
        b2TOIOutput::State state;
        float t;
    };
    // In the second case the small box stays 5 - 1 - 0.25 = 3.75 above the large one, so the
    // result is tMax. In the third the centre stops at 1.495 after 8.505 of 20 units, which gives
    // t = 0.42525.
    const Case cases[] = {
        { "starts inside", &box, Sweep(b2Vec2(0, 0), b2Vec2(0, 0)), &small, Sweep(b2Vec2(0.2f, 0), b2Vec2(5, 0)), b2TOIOutput::e_overlapped, 0.0f },
        { "never close", &box, Sweep(b2Vec2(0, 0), b2Vec2(0, 0)), &small, Sweep(b2Vec2(0, 5), b2Vec2(4, 5)), b2TOIOutput::e_separated, 1.0f },
        // From x = 10 to x = -10 against a box whose face is at 1: touching when the gap is
        // the target (radii 0.51 minus three slops: 0.495).
        { "circle through a box", &box, Sweep(b2Vec2(0, 0), b2Vec2(0, 0)), &circle, Sweep(b2Vec2(10, 0), b2Vec2(-10, 0)), b2TOIOutput::e_touching,
            (10.0f - 1.0f - 0.495f) / 20.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        b2TOIInput input;
        input.proxyA.Set(c.a, 0);
        input.proxyB.Set(c.b, 0);
        input.sweepA = c.sweepA;
        input.sweepB = c.sweepB;
        input.tMax = 1.0f;
        b2TOIOutput output;
        b2TimeOfImpact(&output, &input);
        EXPECT_EQ(c.state, output.state);
        // The time is a fraction of the sweep: for the circle's 20 units this tolerance amounts to
        // 0.01 units.
        EXPECT_NEAR(c.t, output.t, 0.0005f);
    }
}

TEST(Physics2DTimeOfImpact, WholeTurnsOfTheStartAngleChangeNothing)
{
    const b2PolygonShape box = MakeBox(1.0f, 0.2f);
    const b2PolygonShape bar = MakeBox(0.2f, 1.0f);
    // The argument is an angle in radians added to the start and end angles alike, so the relative
    // motion stays the same and only float rounding differs. Ten pi makes five whole turns.
    auto run = [&](float turns) {
        b2TOIInput input;
        input.proxyA.Set(&box, 0);
        input.proxyB.Set(&bar, 0);
        input.sweepA = Sweep(b2Vec2(0, 0), b2Vec2(0, 0), turns, turns + 0.5f);
        input.sweepB = Sweep(b2Vec2(4, 0), b2Vec2(-4, 0), turns, turns);
        input.tMax = 1.0f;
        b2TOIOutput output;
        b2TimeOfImpact(&output, &input);
        return output;
    };
    const b2TOIOutput base = run(0.0f);
    const b2TOIOutput turned = run(10.0f * b2::kPi);
    // Without a real impact both runs could agree on a trivial time and the comparison would say
    // nothing.
    ASSERT_EQ(b2TOIOutput::e_touching, base.state);
    EXPECT_EQ(base.state, turned.state);
    EXPECT_NEAR(base.t, turned.t, 1e-5f);
}

TEST(Physics2DTimeOfImpact, ProxiesCopyTheirOwnSegmentPoints)
{
    // A proxy of a segment keeps its two points in its own buffer, also after a copy.
    b2EdgeShape edge;
    edge.Set(b2Vec2(1, 2), b2Vec2(3, 4));
    b2DistanceProxy proxy;
    proxy.Set(&edge, 0);
    const b2DistanceProxy copy = proxy;
    // Compares addresses. A plain member-wise copy would still point at the buffer of the source
    // proxy and dangle once that is gone.
    EXPECT_EQ(copy.m_buffer, copy.m_vertices);
    EXPECT_EQ(b2Vec2(3, 4), copy.GetVertex(1));
    // The dot products with (1, 1) are 3 and 7, so the second point wins.
    EXPECT_EQ(1, copy.GetSupport(b2Vec2(1, 1)));
}
}
