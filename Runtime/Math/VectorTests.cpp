/*
 * Runs the orthonormalising and robust normalising helpers over tables of ordinary, degenerate and
 * extreme vectors. SCOPED_TRACE names the failing row. Tolerances are 1e-6 because the results go
 * through square roots and divisions.
 */
#include "Runtime/Math/Vector.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vectortests_detail
{
// The dot product bound takes n as unit length; a longer n would scale the error.
void ExpectUnitOrthogonal(const Vector3f& n, const Vector3f& v)
{
    EXPECT_NEAR(Magnitude(v), 1.0f, 1e-6f);
    EXPECT_NEAR(Dot(n, v), 0.0f, 1e-6f);
}

TEST(Vector3f, OrthoNormalize)
{
    struct Case
    {
        const char* name;
        Vector3f a, b;
        Vector3f expectedA;
    };
    // In the last two rows nothing of b survives the projection, so b comes from
    // OrthoNormalVectorFast. The check there is for any unit vector orthogonal to a, not for a
    // particular one.
    const Case cases[] = {
        { "ordinary pair", Vector3f(2, 0, 0), Vector3f(3, 4, 0), Vector3f(1, 0, 0) },
        { "short a becomes the x axis", Vector3f(1e-6f, 0, 0), Vector3f(0, 0, 5), Vector3f(1, 0, 0) },
        { "b parallel to a", Vector3f(0, 0, 3), Vector3f(0, 0, -7), Vector3f(0, 0, 1) },
        { "null b", Vector3f(0, 2, 0), Vector3f(0, 0, 0), Vector3f(0, 1, 0) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Vector3f a = c.a, b = c.b;
        OrthoNormalize(a, b);
        EXPECT_NEAR(a.x, c.expectedA.x, 1e-6f);
        EXPECT_NEAR(a.y, c.expectedA.y, 1e-6f);
        EXPECT_NEAR(a.z, c.expectedA.z, 1e-6f);
        ExpectUnitOrthogonal(a, b);
    }
    // The ordinary pair keeps b's direction within the plane.
    Vector3f a(2, 0, 0), b(3, 4, 0);
    OrthoNormalize(a, b);
    EXPECT_NEAR(b.y, 1.0f, 1e-6f);
}

TEST(Vector3f, OrthoNormalVectorFast)
{
    // Sits on the function's threshold: its comparison is strict, so (h, 0, h) takes the x/y
    // branch while (0.6, 0, 0.8) takes the y/z one.
    const float h = std::sqrt(0.5f);
    const Vector3f normals[] = {
        Vector3f(0, 0, 1), Vector3f(0, 0, -1), Vector3f(1, 0, 0), Vector3f(0, 1, 0),
        Vector3f(h, 0, h), Vector3f(0.6f, 0, 0.8f), Vector3f(0.8f, 0, -0.6f),
    };
    for (const Vector3f& n : normals)
    {
        SCOPED_TRACE(testing::Message() << n.x << ", " << n.y << ", " << n.z);
        ExpectUnitOrthogonal(n, OrthoNormalVectorFast(n));
    }
}

TEST(Vector3f, NormalizeRobust)
{
    struct Case
    {
        const char* name;
        Vector3f v;
        Vector3f expected;
        float expectedInverseLength;
    };
    const float h = std::sqrt(0.5f);
    // The huge row would overflow if squared directly, as 1e60 is beyond float. In the tie row x
    // is the major axis, with scale h and divisor 2.
    const Case cases[] = {
        { "null vector", Vector3f(0, 0, 0), Vector3f(0, 1, 0), 0.0f },
        { "components up to 1e-5 count as 0", Vector3f(1e-5f, -1e-5f, 1e-5f), Vector3f(0, 1, 0), 0.0f },
        { "tiny component dropped", Vector3f(1e-6f, 3, 0), Vector3f(0, 1, 0), 1.0f / 3.0f },
        { "negative major axis", Vector3f(-4, 0, 0), Vector3f(-1, 0, 0), 0.25f },
        { "huge components do not overflow", Vector3f(1e30f, 0, -1e30f), Vector3f(h, 0, -h), h * 1e-30f },
        { "3-4-5", Vector3f(0, 3, 4), Vector3f(0, 0.6f, 0.8f), 0.2f },
        { "tie between x and y", Vector3f(2, 2, 0), Vector3f(h, h, 0), 0.5f * h },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // No expected value is negative, so an output left unwritten fails.
        float inverseLength = -1;
        const Vector3f n = NormalizeRobust(c.v, inverseLength);
        EXPECT_NEAR(n.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(n.y, c.expected.y, 1e-6f);
        EXPECT_NEAR(n.z, c.expected.z, 1e-6f);
        // The tolerance is relative, as an absolute 1e-6 would accept almost anything near 1e-30.
        // Where 0 is expected it becomes 0, so the match must be exact.
        EXPECT_NEAR(inverseLength, c.expectedInverseLength, std::fabs(c.expectedInverseLength) * 1e-6f);
    }

    float scale = -1, divisor = -1;
    NormalizeRobust(Vector3f(0, 0, 0), scale, divisor);
    EXPECT_EQ(scale, 0.0f);
    EXPECT_EQ(divisor, 1.0f);
    // The ratio -3 / 4 gives sum 1.5625, whose inverse root is 0.8.
    NormalizeRobust(Vector3f(0, -3, 4), scale, divisor);
    EXPECT_EQ(divisor, 4.0f); // the magnitude of the major component
    EXPECT_NEAR(scale, 0.8f, 1e-6f);
}

} // namespace vectortests_detail
