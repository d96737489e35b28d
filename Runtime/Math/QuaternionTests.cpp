/*
 * Checks the quaternion functions against rotations worked out another way: matrices built from
 * sines and cosines, products of matrices, or angles known beforehand. The helpers make a unit
 * quaternion from an axis and an angle, turn vectors through the quaternion-to-matrix conversion
 * and compare within a tolerance, so an error in that conversion shows up in many tests at once.
 * The sweeps over Euler orders share one constant table that gives the axes in application order.
 * The tests keep no state between them and can run in any order.
 */
#include "Runtime/Math/Quaternion.h"

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quaterniontests_detail
{
constexpr float kPi = 3.14159265f;

// A quarter turn about z gives (0, 0, 0.7071, 0.7071), because the quaternion holds the sine and
// cosine of half the angle.
Quaternionf AxisAngle(Vector3f axis, float radians)
{
    // Lets callers pass axes such as (1, 2, 3); without it the result would not be a unit
    // quaternion.
    axis = Normalize(axis);
    const float s = std::sin(radians * 0.5f);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(radians * 0.5f));
}

// Rotation matrices about one axis, built from the textbook formulas (not from quaternions).
Matrix3x3f AxisMatrix(int axis, float a)
{
    // Each triple of arguments below is the image of one basis axis, so the lists read column by
    // column. A quarter turn about x has c = 0 and s = 1 and sends y to (0, c, s) = z.
    const float c = std::cos(a), s = std::sin(a);
    switch (axis)
    {
        case 0: return Matrix3x3f(1, 0, 0, 0, c, s, 0, -s, c);
        case 1: return Matrix3x3f(c, 0, -s, 0, 1, 0, s, 0, c);
        default: return Matrix3x3f(c, s, 0, -s, c, 0, 0, 0, 1);
    }
}

// The conversion does not normalise, so q must already be a unit quaternion or the vector is
// scaled too.
Vector3f Rotate(const Quaternionf& q, const Vector3f& v)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(q, m);
    return m.MultiplyVector3(v);
}

// Failures are reported at the lines in here, so looping callers set a SCOPED_TRACE to name the
// case.
void ExpectNear(const Vector3f& a, const Vector3f& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// q and -q are the same rotation.
void ExpectSameRotation(const Quaternionf& a, const Quaternionf& b, float tolerance)
{
    // For unit quaternions the dot product is the cosine of half the angle between them. It is
    // flat near 1: a tolerance of 1e-6 admits about 2.8e-3 radians.
    EXPECT_NEAR(std::fabs(Dot(a, b)), 1.0f, tolerance) << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs ("
                                                      << b.x << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

struct OrderCase
{
    RotationOrder order;
    int first, second, third; // axes in application order
    const char* name;
};

// The digits must agree with the enumerator, since the tests use them to index angles by axis: ZXY
// is 2, 0, 1.
const OrderCase kOrders[] = {
    { kOrderXYZ, 0, 1, 2, "XYZ" }, { kOrderXZY, 0, 2, 1, "XZY" }, { kOrderYZX, 1, 2, 0, "YZX" },
    { kOrderYXZ, 1, 0, 2, "YXZ" }, { kOrderZXY, 2, 0, 1, "ZXY" }, { kOrderZYX, 2, 1, 0, "ZYX" },
};

TEST(Quaternion, ProductAppliesRightFactorFirst)
{
    const Quaternionf p = AxisAngle(Vector3f(1, 0, 0), 0.8f);
    const Quaternionf q = AxisAngle(Vector3f(0, 1, 0), -0.3f);
    const Vector3f v(0.3f, -1, 2);
    ExpectNear(Rotate(p * q, v), Rotate(p, Rotate(q, v)), 1e-5f);

    Matrix4x4f mp, mq, mpq;
    QuaternionToMatrix(p, mp);
    QuaternionToMatrix(q, mq);
    QuaternionToMatrix(p * q, mpq);
    // The matrix product has the same order as the quaternion product, so the right factor acts
    // first in both.
    EXPECT_TRUE(CompareApproximately(mpq, mp * mq, 1e-6f));
    EXPECT_EQ(mpq.GetPosition(), Vector3f(0, 0, 0));
    EXPECT_EQ(mpq.Get(3, 3), 1.0f);
}

TEST(Quaternion, EulerOrdersApplyTheirFirstLetterFirst)
{
    const Vector3f angles(0.4f, -1.1f, 2.3f);
    const Vector3f v(1, 2, 3);
    for (const OrderCase& c : kOrders)
    {
        SCOPED_TRACE(c.name);
        const Quaternionf q = EulerToQuaternion(angles, c.order);
        // Angles are indexed by axis, not by position in the order. ZXY turns by 2.3 about z, then
        // 0.4 about x, then -1.1 about y.
        Vector3f expected = AxisMatrix(c.first, angles[c.first]).MultiplyVector3(v);
        expected = AxisMatrix(c.second, angles[c.second]).MultiplyVector3(expected);
        expected = AxisMatrix(c.third, angles[c.third]).MultiplyVector3(expected);
        ExpectNear(Rotate(q, v), expected, 1e-5f);
        EXPECT_NEAR(Magnitude(q), 1.0f, 1e-6f);
    }
    // The default is Z, then X, then Y.
    EXPECT_EQ(EulerToQuaternion(angles), EulerToQuaternion(angles, kOrderZXY));
    EXPECT_EQ(QuaternionToEuler(EulerToQuaternion(angles)), QuaternionToEuler(EulerToQuaternion(angles), kOrderZXY));
}

TEST(Quaternion, EulerRoundTripsInEveryOrder)
{
    const Vector3f anglesList[] = {
        Vector3f(0, 0, 0), Vector3f(0.1f, 0.2f, 0.3f), Vector3f(-1.2f, 0.7f, 3.0f),
        Vector3f(2.5f, -1.4f, -2.9f), Vector3f(0, 1.5f, 0), Vector3f(-0.5f, 0, 1),
    };
    for (const OrderCase& c : kOrders)
    {
        for (const Vector3f& a : anglesList)
        {
            SCOPED_TRACE(testing::Message() << c.name << " (" << a.x << ", " << a.y << ", " << a.z << ")");
            // Angles inside the principal ranges come back unchanged.
            Vector3f inRange = a;
            // A middle angle beyond a quarter turn comes back as a different, equivalent triple,
            // and one close to it is near gimbal lock. For XZY the middle angle 3.0 is therefore
            // replaced by 1.2; for XYZ the 1.5 about y is replaced too.
            if (std::fabs(inRange[c.second]) >= 1.5f)
                inRange[c.second] = 1.2f;
            const Quaternionf q = EulerToQuaternion(inRange, c.order);
            const Vector3f e = QuaternionToEuler(q, c.order);
            // The outer angles, up to 3.0 and -2.9, stay inside plus or minus pi, so no result
            // wraps by a full turn.
            ExpectNear(e, inRange, 2e-4f);
        }
    }
}

TEST(Quaternion, GimbalLockKeepsTheRotation)
{
    // The middle rotation a quarter turn either way, the outer two both non-zero: the outer
    // angles merge and one of them becomes 0, but the rotation must be the same.
    for (const OrderCase& c : kOrders)
    {
        for (float middle : { kPi / 2, -kPi / 2 })
        {
            SCOPED_TRACE(testing::Message() << c.name << " middle " << middle);
            Vector3f a(0, 0, 0);
            a[c.first] = 0.7f;
            a[c.second] = middle;
            a[c.third] = -0.4f;
            // For ZXY with the middle at +pi/2, turning z by 0.7 equals turning y by -0.7
            // afterwards, so the expected triple is x = pi/2, y = -0.4 - 0.7 = -1.1, z = 0. At
            // -pi/2 the outer angles add instead, giving y = 0.3.
            const Quaternionf q = EulerToQuaternion(a, c.order);
            const Vector3f e = QuaternionToEuler(q, c.order);
            // The first-applied angle is the one set to 0.
            EXPECT_EQ(e[c.first], 0.0f);
            // The sign of the middle angle is left to the rotation comparison below. The tolerance
            // is wide because asin is steep near 1: an error of 2e-6 in its argument moves the
            // angle by 2e-3.
            EXPECT_NEAR(std::fabs(e[c.second]), kPi / 2, 2e-3f);
            ExpectSameRotation(EulerToQuaternion(e, c.order), q, 1e-5f);
        }
    }

    // +90 degrees about X in the default order: t = -0.5, locked, X = +pi/2 and Z = 0. (asin
    // next to 1 magnifies the one-ulp error of sin 45 degrees squared to about 3.5e-4.)
    const float h = std::sqrt(0.5f);
    const Vector3f e = QuaternionToEuler(Quaternionf(h, 0, 0, h), kOrderZXY);
    EXPECT_NEAR(e.x, kPi / 2, 5e-4f);
    EXPECT_EQ(e.z, 0.0f);
    EXPECT_NEAR(e.y, 0.0f, 1e-6f);
}

TEST(Quaternion, IdentityEulerInEveryOrder)
{
    for (const OrderCase& c : kOrders)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EulerToQuaternion(Vector3f(0, 0, 0), c.order), Quaternionf(0, 0, 0, 1));
        const Vector3f e = QuaternionToEuler(Quaternionf(0, 0, 0, 1), c.order);
        // Exact comparison still accepts -0.0, which equals 0.0.
        EXPECT_EQ(e.x, 0.0f);
        EXPECT_EQ(e.y, 0.0f);
        EXPECT_EQ(e.z, 0.0f);
    }
}

TEST(Quaternion, MatrixToQuaternionEveryBranch)
{
    struct Case
    {
        const char* name;
        Quaternionf q;
    };
    // The trace of a rotation matrix is 4w^2 - 1. A turn of 0.5 gives w = 0.969 and a trace of
    // about 2.76; a turn of 3.1 gives w = 0.021 and about -0.998, where the largest diagonal
    // element follows the dominant axis.
    const Case cases[] = {
        { "positive trace", AxisAngle(Vector3f(1, 2, 3), 0.5f) },
        { "half turn about x (x largest)", AxisAngle(Vector3f(1, 0.1f, 0.1f), 3.1f) },
        { "half turn about y (y largest)", AxisAngle(Vector3f(0.1f, 1, -0.1f), 3.1f) },
        { "half turn about z (z largest)", AxisAngle(Vector3f(-0.1f, 0.1f, 1), 3.1f) },
        { "exact half turn", Quaternionf(0, 1, 0, 0) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Matrix3x3f m;
        QuaternionToMatrix3x3(c.q, m);
        Quaternionf back;
        Matrix3x3ToQuaternion(m, back);
        // A matrix is the same for q and -q, so the sign cannot survive the round trip.
        ExpectSameRotation(back, c.q, 1e-6f);
        EXPECT_NEAR(Magnitude(back), 1.0f, 1e-6f);

        Matrix4x4f m4;
        QuaternionToMatrix(c.q, m4);
        Quaternionf back4;
        MatrixToQuaternion(m4, back4);
        ExpectSameRotation(back4, c.q, 1e-6f);
    }
}

TEST(Quaternion, FromToRotation)
{
    // Opposite x axes: the first candidate (0, 0, 0) is too short, so left is (0, 0, 1) and the
    // result is the half turn about y, exactly.
    Matrix3x3f m;
    FromToRotation(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), m);
    const Matrix3x3f halfTurnY(-1, 0, 0, 0, 1, 0, 0, 0, -1);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m[i], halfTurnY[i]) << i;

    struct Case
    {
        const char* name;
        Vector3f from, to;
    };
    const float h = std::sqrt(0.5f);
    // Inputs here must have unit length. For opposite vectors any perpendicular half-turn axis is
    // valid, so the checks below test the image of from and not a particular matrix.
    const Case cases[] = {
        { "equal", Vector3f(0, 1, 0), Vector3f(0, 1, 0) },
        { "quarter turn", Vector3f(1, 0, 0), Vector3f(0, 1, 0) },
        { "general", Vector3f(0.6f, 0.8f, 0), Vector3f(0, h, -h) },
        { "opposite y", Vector3f(0, 1, 0), Vector3f(0, -1, 0) },
        { "opposite z", Vector3f(0, 0, 1), Vector3f(0, 0, -1) },
        { "opposite diagonal", Vector3f(0.6f, 0, 0.8f), Vector3f(-0.6f, 0, -0.8f) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Matrix3x3f r;
        FromToRotation(c.from, c.to, r);
        ExpectNear(r.MultiplyVector3(c.from), c.to, 1e-6f);
        // A rotation: orthonormal columns and determinant +1.
        const Vector3f x = r.GetColumn(0), y = r.GetColumn(1), z = r.GetColumn(2);
        // Mapping from onto to could also be done by a reflection, whose determinant is -1.
        EXPECT_NEAR(Dot(Cross(x, y), z), 1.0f, 1e-5f);
        EXPECT_NEAR(Dot(x, y), 0.0f, 1e-6f);
        ExpectNear(Rotate(FromToQuaternionNormalized(c.from, c.to), c.from), c.to, 1e-5f);
    }

    // Any lengths are normalised; a vector shorter than 1e-5 gives the identity.
    ExpectNear(Rotate(FromToQuaternion(Vector3f(5, 0, 0), Vector3f(0, 0, 0.5f)), Vector3f(1, 0, 0)), Vector3f(0, 0, 1), 1e-6f);
    // Both arguments are tried as the short one; the length here, 1e-6, is below the limit of
    // 1e-5.
    EXPECT_EQ(FromToQuaternion(Vector3f(1e-6f, 0, 0), Vector3f(0, 1, 0)), Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(FromToQuaternion(Vector3f(1, 0, 0), Vector3f(0, 0, 0)), Quaternionf(0, 0, 0, 1));
}

TEST(Quaternion, LookRotation)
{
    struct Case
    {
        const char* name;
        Vector3f view, up;
        bool ok;
    };
    const Case cases[] = {
        { "forward", Vector3f(0, 0, 1), Vector3f(0, 1, 0), true },
        { "long diagonal view", Vector3f(3, 4, 5), Vector3f(0, 1, 0), true },
        { "null view", Vector3f(0, 0, 0), Vector3f(0, 1, 0), false },
        { "view along up", Vector3f(0, 2, 0), Vector3f(0, 1, 0), false },
        { "null up", Vector3f(1, 0, 0), Vector3f(0, 0, 0), false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Filled with nines so that finding the identity after a failure proves the call wrote it.
        Matrix3x3f m(9, 9, 9, 9, 9, 9, 9, 9, 9);
        EXPECT_EQ(LookRotationToMatrix(c.view, c.up, m), c.ok);
        if (!c.ok)
        {
            for (int i = 0; i < 9; ++i)
                EXPECT_EQ(m[i], Matrix3x3f::identity[i]);
            // The quaternion form is expected to leave its output alone on these failures, while
            // the matrix form resets to identity.
            Quaternionf q(7, 7, 7, 7);
            EXPECT_FALSE(LookRotationToQuaternion(c.view, c.up, q));
            EXPECT_EQ(q, Quaternionf(7, 7, 7, 7));
            continue;
        }
        ExpectNear(m.GetColumn(2), Normalize(c.view), 1e-6f);
        EXPECT_NEAR(Dot(m.GetColumn(0), c.up), 0.0f, 1e-6f); // x stays level
        EXPECT_GT(Dot(m.GetColumn(1), c.up), 0.0f);           // y leans towards up
        Quaternionf q;
        // q is uninitialised until this succeeds, so a failure has to end the test before q is
        // read.
        ASSERT_TRUE(LookRotationToQuaternion(c.view, c.up, q));
        ExpectNear(Rotate(q, Vector3f(0, 0, 1)), Normalize(c.view), 1e-5f);
    }
}

TEST(Quaternion, Slerp)
{
    const Quaternionf a = AxisAngle(Vector3f(0, 0, 1), 0);
    const Quaternionf b = AxisAngle(Vector3f(0, 0, 1), kPi / 2);

    // b = -a: the sign flip makes the inputs equal, for every t.
    const Quaternionf p = AxisAngle(Vector3f(1, 2, 3), 1.0f);
    // With equal inputs the arc has zero length, so even t outside [0, 1] must return p.
    for (float t : { 0.0f, 0.3f, 1.0f, 2.0f, -1.0f })
    {
        SCOPED_TRACE(t);
        const Quaternionf r = Slerp(p, -p, t);
        // Components are compared with their signs: the second input is the one flipped, so the
        // result is p and not -p.
        EXPECT_NEAR(r.x, p.x, 1e-6f);
        EXPECT_NEAR(r.y, p.y, 1e-6f);
        EXPECT_NEAR(r.z, p.z, 1e-6f);
        EXPECT_NEAR(r.w, p.w, 1e-6f);
    }

    struct Case
    {
        float t;
        float expectedAngle;
    };
    // The last case extrapolates: 1.5 times a quarter turn is 135 degrees, since t is not clamped.
    const Case cases[] = { { 0, 0 }, { 1, kPi / 2 }, { 0.5f, kPi / 4 }, { 0.25f, kPi / 8 }, { 1.5f, 3 * kPi / 4 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.t);
        const Quaternionf r = Slerp(a, b, c.t);
        const Quaternionf expected = AxisAngle(Vector3f(0, 0, 1), c.expectedAngle);
        EXPECT_NEAR(r.z, expected.z, 1e-6f);
        EXPECT_NEAR(r.w, expected.w, 1e-6f);
        // Together with z and w matching a unit quaternion, this keeps x and y near zero.
        EXPECT_NEAR(Magnitude(r), 1.0f, 1e-6f);
    }

    // Nearly equal inputs take the normalised blend.
    const Quaternionf near1 = AxisAngle(Vector3f(0, 1, 0), 0.1f);
    const Quaternionf near2 = AxisAngle(Vector3f(0, 1, 0), 0.3f);
    const Quaternionf mid = Slerp(near1, near2, 0.5f);
    // The plain average of these two has length cos(0.05) = 0.99875, so a blend left unnormalised
    // fails here.
    EXPECT_NEAR(Magnitude(mid), 1.0f, 1e-6f);
    ExpectSameRotation(mid, AxisAngle(Vector3f(0, 1, 0), 0.2f), 1e-6f);
}

TEST(Quaternion, AngularDistance)
{
    const Quaternionf q = AxisAngle(Vector3f(1, 1, 0), 0.9f);
    EXPECT_NEAR(AngularDistance(Quaternionf(0, 0, 0, 1), AxisAngle(Vector3f(1, 0, 0), kPi / 2)), kPi / 2, 1e-6f);
    // The arc cosine is steep near 1: a dot product 6e-8 too small already gives an angle of about
    // 7e-4, hence the wider tolerance.
    EXPECT_NEAR(AngularDistance(q, -q), 0.0f, 1e-3f);
    // A dot product rounded above 1 is clamped instead of producing NaN.
    const Quaternionf big(0, 0, 0, 1.0000001f);
    // The dot product is about 1.0000002, outside the domain of acos; clamped to 1 it gives
    // exactly 0.
    EXPECT_EQ(AngularDistance(big, big), 0.0f);
}

} // namespace quaterniontests_detail
