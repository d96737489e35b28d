#include "Runtime/Geometry/BoundingUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace boundingutilstests_detail
{
void ExpectNear(const Vector3f& a, const Vector3f& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}
} // namespace boundingutilstests_detail

using boundingutilstests_detail::ExpectNear;

TEST(BoundingUtils, PointToAABBSqrDistance)
{
    const AABB box(Vector3f(1, 1, 1), Vector3f(1, 2, 3));
    struct Case
    {
        Vector3f point;
        float expected;
    };
    const Case cases[] = {
        { Vector3f(1, 1, 1), 0.0f },
        { Vector3f(2, 3, 4), 0.0f }, // on the corner
        { Vector3f(5, 1, 1), 9.0f },
        { Vector3f(-1, -4, 1), 1.0f + 9.0f },
        { Vector3f(1, 1, -4), 4.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y << "," << c.point.z);
        EXPECT_FLOAT_EQ(PointToAABBSqrDistance(c.point, box), c.expected);
    }
}

TEST(BoundingUtils, CornersAndTransforms)
{
    const AABB unit(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    Vector3f corners[8];
    GetAABBCorners(AABB(Vector3f(10, 20, 30), Vector3f(1, 2, 3)), corners);
    ExpectNear(corners[0], Vector3f(9, 18, 27));
    ExpectNear(corners[5], Vector3f(11, 18, 33));
    ExpectNear(corners[6], Vector3f(9, 22, 33));

    const Quaternionf rz = EulerToQuaternion(Vector3f(0, 0, float(M_PI / 4)));
    Matrix4x4f m;
    m.SetTranslationRotation(Vector3f(1, 2, 3), rz);
    const AABB t = TransformAABB(unit, m);
    ExpectNear(t.m_Center, Vector3f(1, 2, 3));
    ExpectNear(t.m_Extent, Vector3f(0.7071f, 0.7071f, 0.5f));

    const AABB byPose = TransformAABBByPose(unit, Vector3f(1, 2, 3), rz);
    ExpectNear(byPose.m_Center, t.m_Center);
    ExpectNear(byPose.m_Extent, t.m_Extent);
    const AABB back = InverseTransformAABBByPose(AABB(Vector3f(1, 2, 3), Vector3f(0.5f, 0.5f, 0.5f)), Vector3f(1, 2, 3), rz);
    ExpectNear(back.m_Center, Vector3f(0, 0, 0));
    const AABB byCorners = TransformAABBByCorners(unit, m);
    ExpectNear(byCorners.m_Extent, t.m_Extent);
    const MinMaxAABB mm = TransformMinMaxAABB(MinMaxAABB(unit), m);
    ExpectNear(mm.m_Min, t.GetMin());
    ExpectNear(mm.m_Max, t.GetMax());

    EXPECT_TRUE(IsAABBInside(unit, unit));
    EXPECT_TRUE(IsAABBInside(AABB(Vector3f(0.25f, 0, 0), Vector3f(0.25f, 0.5f, 0.5f)), unit));
    EXPECT_FALSE(IsAABBInside(AABB(Vector3f(0.3f, 0, 0), Vector3f(0.25f, 0.5f, 0.5f)), unit));
}

TEST(BoundingUtils, FrustumCornersAndSlices)
{
    Vector3f corners[8];
    FrustumCornersFromInverseMatrix(Matrix4x4f::identity, corners);
    const Vector3f expected[8] = { Vector3f(-1, -1, -1), Vector3f(1, -1, -1), Vector3f(1, 1, -1), Vector3f(-1, 1, -1),
        Vector3f(-1, -1, 1), Vector3f(1, -1, 1), Vector3f(1, 1, 1), Vector3f(-1, 1, 1) };
    for (int i = 0; i < 8; ++i)
        ExpectNear(corners[i], expected[i]);

    Vector3f split[8];
    SplitFrustumCorners(corners, 0.0f, 1.0f, split);
    for (int i = 0; i < 8; ++i)
        ExpectNear(split[i], corners[i]);
    SplitFrustumCorners(corners, 0.25f, 0.5f, split);
    ExpectNear(split[0], Vector3f(-1, -1, -0.5f));
    ExpectNear(split[4], Vector3f(-1, -1, 0.0f));

    // A real perspective frustum: the near face is smaller than the far one.
    Matrix4x4f proj, inverse;
    proj.SetPerspective(60.0f, 1.0f, 1.0f, 10.0f);
    Matrix4x4f::InvertFull(proj, inverse);
    FrustumCornersFromInverseMatrix(inverse, corners);
    EXPECT_NEAR(corners[0].z, -1.0f, 1e-4f);
    EXPECT_NEAR(corners[4].z, -10.0f, 1e-3f);
    EXPECT_LT(std::fabs(corners[0].x), std::fabs(corners[4].x));

    // A matrix with w = 0 everywhere gives zero corners, not infinities.
    Matrix4x4f degenerate = Matrix4x4f::identity;
    degenerate.Get(3, 3) = 0.0f;
    degenerate.Get(3, 2) = 0.0f;
    FrustumCornersFromInverseMatrix(degenerate, corners);
    ExpectNear(corners[0], Vector3f(0, 0, 0));
}

TEST(BoundingUtils, ClipPolygonByPlane)
{
    struct Case
    {
        const char* name;
        Plane plane;
        int expectedCount;
        int expectedNewPoints;
    };
    const Vector3f triangle[3] = { Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0) };
    const Case cases[] = {
        { "all inside", Plane(Vector3f(1, 0, 0), 5.0f), 3, 0 },
        { "through a vertex", Plane(Vector3f(1, 0, 0), 0.0f), 3, 0 },
        { "cut in half", Plane(Vector3f(-1, 0, 0), 1.0f), 4, 2 },
        { "keeps a corner", Plane(Vector3f(1, 0, 0), -1.0f), 3, 2 },
        { "all outside", Plane(Vector3f(1, 0, 0), -5.0f), 0, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Vector3f out[kMaxClipPolygonPoints];
        Vector3f newPoints[kMaxClipPolygonPoints];
        uint8_t count = 0;
        int newCount = 0;
        EXPECT_EQ(ClipPolygonByPlane(triangle, 3, c.plane, out, count, newPoints, newCount), c.expectedCount > 0);
        EXPECT_EQ(count, c.expectedCount);
        EXPECT_EQ(newCount, c.expectedNewPoints);
        for (int i = 0; i < count; ++i)
            EXPECT_GE(c.plane.GetDistanceToPoint(out[i]), -1e-5f);
    }
    uint8_t count = 9;
    int newCount = 0;
    Vector3f out[4], np[4];
    EXPECT_FALSE(ClipPolygonByPlane(triangle, 2, Plane(Vector3f(1, 0, 0), 5), out, count, np, newCount));
    EXPECT_EQ(count, 0);
}

TEST(BoundingUtils, ScreenBoundsAreClampedInXY)
{
    const Vector3f quad[4] = { Vector3f(-5, -5, 0.5f), Vector3f(5, -5, 0.5f), Vector3f(5, 0.5f, 0.5f), Vector3f(-5, 0.5f, 0.5f) };
    const int counts[1] = { 4 };
    MinMaxAABB bounds;
    ProjectClippedPolygonsToScreenBounds(quad, counts, 1, Plane(Vector3f(0, 0, 1), 0), Matrix4x4f::identity, bounds);
    ExpectNear(bounds.m_Min, Vector3f(-1, -1, 0.5f));
    ExpectNear(bounds.m_Max, Vector3f(1, 0.5f, 0.5f));
}

// Points wholly on the kept side give the bounds the clip gives them, without the clip.
TEST(BoundingUtils, PointsInFrontProjectToTheBoundsOfTheirClippedPolygon)
{
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 16.0f / 9.0f, 0.3f, 500.0f);
    const Plane nearPlane(Vector3f(0, 0, -1), -0.3f); // view space looks down -z
    const struct
    {
        Vector3f centre;
        float half;
    } boxes[] = { { Vector3f(0, 0, -10), 2 }, { Vector3f(30, -4, -20), 5 }, { Vector3f(-200, 100, -60), 3 } }; // the last off screen, clamped
    for (const auto& box : boxes)
    {
        Vector3f corners[8];
        for (int i = 0; i < 8; ++i)
            corners[i] = box.centre + Vector3f((i & 1) ? box.half : -box.half, (i & 2) ? box.half : -box.half, (i & 4) ? box.half : -box.half);
        const int counts[1] = { 8 };
        MinMaxAABB clipped, direct;
        ProjectClippedPolygonsToScreenBounds(corners, counts, 1, nearPlane, projection, clipped);
        ProjectPointsToScreenBounds(corners, 8, projection, direct);
        ExpectNear(clipped.m_Min, direct.m_Min);
        ExpectNear(clipped.m_Max, direct.m_Max);
    }
}

// The bounds are each point multiplied by the matrix and divided by w, grown point by point;
// a point where w is (nearly) 0 counts as the origin. Exactly: the lights' screen rectangles
// are compared and cached by value.
TEST(BoundingUtils, ProjectedBoundsAreThePointsDividedByWExactly)
{
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 16.0f / 9.0f, 0.3f, 500.0f);
    const float* e = projection.m_Data;
    auto project = [e](const Vector3f& p) {
        const float w = e[3] * p.x + e[7] * p.y + e[11] * p.z + e[15];
        if (!(std::fabs(w) > 1e-7f))
            return Vector3f(0, 0, 0);
        const float inv = 1.0f / w;
        return Vector3f((e[0] * p.x + e[4] * p.y + e[8] * p.z + e[12]) * inv, (e[1] * p.x + e[5] * p.y + e[9] * p.z + e[13]) * inv,
                        (e[2] * p.x + e[6] * p.y + e[10] * p.z + e[14]) * inv);
    };
    const struct
    {
        const char* name;
        std::vector<Vector3f> points;
    } cases[] = {
        { "in front", { Vector3f(0.3f, -0.2f, -10.0f), Vector3f(0.7f, 0.1f, -3.3f), Vector3f(-0.9f, 0.4f, -7.1f) } },
        { "one point on the w = 0 plane", { Vector3f(5.0f, 3.0f, 0.0f), Vector3f(0.2f, 0.1f, -2.0f), Vector3f(-0.4f, -0.3f, -1.5f) } },
        { "behind the camera", { Vector3f(1.0f, 2.0f, 4.0f), Vector3f(-1.0f, -0.5f, 3.0f) } },
        { "none", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        MinMaxAABB expected;
        for (const Vector3f& p : c.points)
            expected.Encapsulate(project(p));
        expected.m_Min.x = std::max(expected.m_Min.x, -1.0f);
        expected.m_Min.y = std::max(expected.m_Min.y, -1.0f);
        expected.m_Max.x = std::min(expected.m_Max.x, 1.0f);
        expected.m_Max.y = std::min(expected.m_Max.y, 1.0f);
        MinMaxAABB bounds;
        ProjectPointsToScreenBounds(c.points.data(), static_cast<int>(c.points.size()), projection, bounds);
        EXPECT_EQ(bounds.m_Min.x, expected.m_Min.x);
        EXPECT_EQ(bounds.m_Min.y, expected.m_Min.y);
        EXPECT_EQ(bounds.m_Min.z, expected.m_Min.z);
        EXPECT_EQ(bounds.m_Max.x, expected.m_Max.x);
        EXPECT_EQ(bounds.m_Max.y, expected.m_Max.y);
        EXPECT_EQ(bounds.m_Max.z, expected.m_Max.z);
    }
}

TEST(BoundingUtils, FrustumClippedToABoxStaysInsideAndExtrudes)
{
    Vector3f corners[8];
    FrustumCornersFromInverseMatrix(Matrix4x4f::identity, corners); // the cube -1..1
    const MinMaxAABB box(Vector3f(0, 0, 0), Vector3f(4, 4, 4));
    dynamic_array<Vector3f> points(kMemTempAlloc);
    ClipFrustumToBoxAndExtrude(corners, Vector3f(0, -1, 0), box, points);
    ASSERT_FALSE(points.empty());
    bool reachedTop = false;
    for (const Vector3f& p : points)
    {
        for (int a = 0; a < 3; ++a)
        {
            EXPECT_GE(p[a], -1e-4f);
            EXPECT_LE(p[a], 4 + 1e-4f);
        }
        reachedTop |= std::fabs(p.y - 4.0f) < 1e-4f;
    }
    EXPECT_TRUE(reachedTop) << "points extruded towards the light reach the box's far side";

    // A frustum entirely outside the box leaves nothing.
    dynamic_array<Vector3f> none(kMemTempAlloc);
    ClipFrustumToBoxAndExtrude(corners, Vector3f(0, -1, 0), MinMaxAABB(Vector3f(10, 10, 10), Vector3f(11, 11, 11)), none);
    EXPECT_TRUE(none.empty());
}

TEST(BoundingUtils, FrustumBoundingSphereContainsTheCorners)
{
    struct Case
    {
        const char* name;
        Vector3f corners[8];
    };
    Case cases[2] = { { "cube", {} }, { "perspective slice", {} } };
    FrustumCornersFromInverseMatrix(Matrix4x4f::identity, cases[0].corners);
    Matrix4x4f proj, inverse;
    proj.SetPerspective(90.0f, 1.5f, 1.0f, 3.0f);
    Matrix4x4f::InvertFull(proj, inverse);
    FrustumCornersFromInverseMatrix(inverse, cases[1].corners);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Vector3f center;
        float radius;
        FrustumBoundingSphere(c.corners, center, radius);
        ASSERT_TRUE(std::isfinite(radius));
        for (int i : { 0, 3, 5, 7 })
            EXPECT_LE(Magnitude(c.corners[i] - center), radius + 1e-3f) << i;
    }
    // Four points on the unit sphere, no pair a diameter: the sphere through all four.
    Vector3f corners[8] = {};
    corners[0] = Vector3f(1, 0, 0);
    corners[3] = Vector3f(0, 1, 0);
    corners[5] = Vector3f(0, 0, 1);
    corners[7] = Normalize(Vector3f(-1, -1, -1));
    Vector3f center;
    float radius;
    FrustumBoundingSphere(corners, center, radius);
    ExpectNear(center, Vector3f(0, 0, 0), 1e-4f);
    EXPECT_NEAR(radius, 1.0f, 1e-4f);
}

TEST(BoundingUtils, LightPyramid)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(1, 2, 3));
    Vector3f points[5];
    LightPyramidPoints(m, 4.0f, 2.0f, points);
    ExpectNear(points[0], Vector3f(1, 2, 3));
    ExpectNear(points[1], Vector3f(-1, 0, 7));
    ExpectNear(points[3], Vector3f(3, 4, 7));
}
