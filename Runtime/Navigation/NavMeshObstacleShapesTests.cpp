#include "Runtime/Navigation/NavMeshObstacleShapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace navshapes_tests
{
const Vector3f kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);
}

using namespace navshapes_tests;

TEST(NavMeshObstacleShapes, BoxOutlinesWithinABand)
{
    Vector3f corners[8];
    GetBoxCorners(Vector3f(0, 1, 0), Vector3f(2, 1, 1), kX, kY, kZ, corners);
    EXPECT_EQ(Vector3f(-2, 0, -1), corners[0]);
    EXPECT_EQ(Vector3f(2, 2, 1), corners[7]);
    EXPECT_EQ(Vector3f(2, 0, -1), corners[1]);

    // A band covering the whole height: the four footprint corners, clockwise.
    Vector2f outline[kBoxSlabMaxPoints + 1], offsets[2 * (kBoxSlabMaxPoints + 1)];
    ASSERT_EQ(4, GetBoxCrossSection(corners, -1.0f, 3.0f, 0.5f, outline, offsets));
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(2.0f, std::fabs(outline[i].x));
        EXPECT_FLOAT_EQ(1.0f, std::fabs(outline[i].y));
        // Each edge moves outwards: away from the centre.
        const Vector2f& a = offsets[2 * i];
        const Vector2f& o = outline[i];
        EXPECT_GT(a.x * a.x + a.y * a.y, o.x * o.x + o.y * o.y);
    }
    // A band that misses the box gives nothing.
    EXPECT_EQ(0, GetBoxCrossSection(corners, 3.0f, 4.0f, 0.5f, outline, offsets));

    // A box turned by 45 degrees about x and cut through the middle: crossing points only.
    const float s = std::sqrt(0.5f);
    GetBoxCorners(Vector3f(0, 0, 0), Vector3f(1, 1, 1), kX, Vector3f(0, s, s), Vector3f(0, -s, s), corners);
    const int n = GetBoxCrossSection(corners, -0.1f, 0.1f, 0.0f, outline, offsets);
    EXPECT_GE(n, 4);
    EXPECT_LE(n, 8);
}

TEST(NavMeshObstacleShapes, ConvexHullsDropInnerAndCollinearPoints)
{
    Vector2f out[8];
    EXPECT_EQ(0, CalculateConvexHull(nullptr, 0, out));
    const Vector2f two[] = { { 0, 0 }, { 1, 1 } };
    EXPECT_EQ(2, CalculateConvexHull(two, 2, out));
    const Vector2f square[] = { { 0, 0 }, { 1, 0 }, { 0.5f, 0.5f }, { 1, 1 }, { 0, 1 }, { 0.5f, 0 } };
    ASSERT_EQ(4, CalculateConvexHull(square, 6, out));
    // Clockwise with x right and z up: cross > 0 at every vertex.
    for (int i = 0; i < 4; ++i)
    {
        const Vector2f& p = out[i];
        const Vector2f& q = out[(i + 1) % 4];
        const Vector2f& r = out[(i + 2) % 4];
        EXPECT_GT((q.y - p.y) * (r.x - p.x) - (q.x - p.x) * (r.y - p.y), 0.0f);
    }

    // Many points (carving hulls welded detail vertices): the corners listed last still count.
    Vector2f many[104], manyOut[105];
    for (int i = 0; i < 100; ++i)
        many[i] = Vector2f(0.5f + 0.001f * float(i % 10), 0.5f + 0.001f * float(i / 10));
    const Vector2f corners[] = { { 0, 0 }, { 2, 0 }, { 2, 2 }, { 0, 2 } };
    std::copy(corners, corners + 4, many + 100);
    ASSERT_EQ(4, CalculateConvexHull(many, 104, manyOut));
    // Points that are not finite are left out rather than sorted.
    many[3] = Vector2f(std::numeric_limits<float>::quiet_NaN(), 0.5f);
    many[7] = Vector2f(0.5f, std::numeric_limits<float>::infinity());
    EXPECT_EQ(4, CalculateConvexHull(many, 104, manyOut));

    // Coordinates whose differences overflow make the turns NaN: the outline still fits the
    // count + 1 points the caller provides.
    const Vector2f huge[] = { { -3e38f, -3e38f }, { -3e38f, 3e38f }, { 3e38f, -3e38f }, { 3e38f, 3e38f } };
    Vector2f hugeOut[5 + 8];
    const Vector2f sentinel(12345.0f, 12345.0f);
    for (Vector2f& p : hugeOut)
        p = sentinel;
    EXPECT_LE(CalculateConvexHull(huge, 4, hugeOut), 5);
    for (int i = 5; i < 5 + 8; ++i)
        EXPECT_EQ(sentinel, hugeOut[i]);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(std::fabs(manyOut[i].x - 1.0f) == 1.0f && std::fabs(manyOut[i].y - 1.0f) == 1.0f);
}

TEST(NavMeshObstacleShapes, PenetrationOfAgentsIntoBoxesAndCapsules)
{
    Vector3f corners[8];
    GetBoxCorners(Vector3f(0, 1, 0), Vector3f(1, 1, 1), kX, kY, kZ, corners);
    struct Case
    {
        const char* name;
        Vector3f position;
        bool hit;
        float depth;
    } cases[] = {
        { "outside beyond the radius", Vector3f(2.0f, 0, 0), false, 0.0f },
        { "outside within the radius", Vector3f(1.25f, 0, 0), true, 0.25f },
        { "inside", Vector3f(0.5f, 0, 0), true, 1.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        float depth = -1.0f;
        EXPECT_EQ(c.hit, GetBoxPenetration(corners, c.position, 0.5f, -1.0f, 3.0f, depth));
        EXPECT_NEAR(c.depth, depth, 1e-5f);
    }

    // An upright capsule reaching the band with its lower cap: one circle of radius sqrt(r^2 - g^2).
    Vector2f centres[2];
    float radius = 0.0f;
    // r = 1, h = 1: the straight part spans y 4..6; the band ends at 3.4, so g = 0.6.
    ASSERT_EQ(1, GetCapsuleCrossSection(Vector3f(0, 5, 0), Vector3f(1, 2, 1), kY, 0.0f, 3.4f, centres, radius));
    EXPECT_NEAR(0.8f, radius, 1e-5f);
    EXPECT_EQ(0, GetCapsuleCrossSection(Vector3f(0, 5, 0), Vector3f(1, 2, 1), kY, 0.0f, 2.9f, centres, radius));
    // Meeting the band with its straight part: two centres and the full radius.
    ASSERT_EQ(2, GetCapsuleCrossSection(Vector3f(0, 1, 0), Vector3f(1, 2, 1), kY, 0.0f, 2.0f, centres, radius));
    EXPECT_FLOAT_EQ(1.0f, radius);

    float depth = 0.0f;
    EXPECT_TRUE(GetCapsulePenetration(Vector3f(0, 1, 0), Vector3f(1, 2, 1), kY, Vector3f(1.2f, 0, 0), 0.5f, 0.0f, 2.0f, depth));
    EXPECT_NEAR(0.3f, depth, 1e-5f);
    EXPECT_FALSE(GetCapsulePenetration(Vector3f(0, 1, 0), Vector3f(1, 2, 1), kY, Vector3f(1.6f, 0, 0), 0.5f, 0.0f, 2.0f, depth));
    EXPECT_EQ(0.0f, depth);

    EXPECT_EQ(Vector3f(1, 2, 1), GetCapsuleExtents(Vector3f(1, 2, 1), kY));
    EXPECT_EQ(Vector3f(3, 1, 1), GetBoxExtents(Vector3f(1, 1, 3), kZ, kY, kX));
}
