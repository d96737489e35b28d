/*
 * Checks the muscle conversions, the fast math behind them and the limb solvers against worked
 * values, the standard library, round trips and geometric conditions. The fixture is built anew
 * for each test, so a test may change its pose and axes freely, but loops inside a test must
 * restore what an earlier row changed. Solved positions are read only after the global pose has
 * been recomputed.
 */
#include "Runtime/AnimationEvaluation/MuscleSpace.h"

#include "Runtime/AnimationEvaluation/Testing/AnimationTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace vudarav::musclespacetests
{
using namespace vudarav::animtest;

void ExpectNear(const float4& a, const float4& b, int lanes = 3, float tolerance = 1e-4f)
{
    for (int i = 0; i < lanes; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << "lane " << i;
}

// Gives a unit quaternion; axis 0, 1 or 2 picks the lane that holds the sine.
float4 AboutAxis(int axis, float angle)
{
    float4 q(0, 0, 0, std::cos(angle * 0.5f));
    q[axis] = std::sin(angle * 0.5f);
    return q;
}

// A three-node limb along +x: top at the origin, middle at 1, end at 2 (node 2 has axes 0).
class LimbTest : public ::testing::Test
{
protected:
    LimbTest()
    {
        m_Skeleton = MakeSkeleton({{-1, 1, -1}, {0, 2, 0}, {1, 3, -1}}, 1, m_Allocator);
        m_Local = CreateSkeletonPose(*m_Skeleton, m_Allocator);
        m_Global = CreateSkeletonPose(*m_Skeleton, m_Allocator);
        m_Local->m_X[1].t = float4(1, 0, 0, 0);
        m_Local->m_X[2].t = float4(1, 0, 0, 0);
        m_Local->m_X[1].q = AboutAxis(2, 0.6f); // bent at the middle
        SkeletonPoseComputeGlobal(*m_Skeleton, *m_Local, *m_Global);
    }
    // The axes of node index 1, the one bone of this limb that has them; editing them changes what
    // GetMuscleValues and SetMuscleValues do there.
    Axes& MiddleAxes() { return m_Skeleton->m_AxesArray[0]; }

    memory::ChainedAllocator m_Allocator{4096};
    Skeleton* m_Skeleton;
    SkeletonPose* m_Local;
    SkeletonPose* m_Global;
};

TEST_F(LimbTest, ABoneWithoutAxesUsesTheTangentOfItsRotation)
{
    m_Local->m_X[0].q = float4(0.1f, 0, 0, 0.995f);
    ExpectNear(GetMuscleValues(*m_Skeleton, *m_Local, 0), float4(0.1f / 0.995f, 0, 0, 0), 3, 1e-6f);
    SetMuscleValues(*m_Skeleton, *m_Local, float4(0.1f / 0.995f, 0, 0, 0), 0);
    ExpectNear(m_Local->m_X[0].q, normalize(float4(0.1f, 0, 0, 0.995f)), 4, 1e-6f);

    float4 q = AboutAxis(1, 0.3f);
    AlignBoneAxis(*m_Skeleton, QuaternionIdentity(), q, 0); // no axes: unchanged
    // Exact equality holds because AlignBoneAxis returns before it touches q.
    EXPECT_EQ(q, AboutAxis(1, 0.3f));
}

TEST(MuscleSpaceFunctions, TheTangentDividesByAPositiveFloorNearZeroW)
{
    struct Case
    {
        float w;
        float x; // the tangent's x for a vector part of (1, 0, 0)
    };
    // Below the floor the sign of w is lost: -0.5 gives 1 / -0.5 = -2, but for -1e-7 and -0.0 the
    // divisor is +1e-6 and the result +1e6.
    for (const Case& c : { Case{ 0.5f, 2.0f }, Case{ -0.5f, -2.0f }, Case{ 1e-7f, 1e6f }, Case{ -1e-7f, 1e6f }, Case{ -0.0f, 1e6f } })
    {
        SCOPED_TRACE(c.w);
        EXPECT_FLOAT_EQ(QuaternionTangent(float4(1, 0, 0, c.w)).x, c.x);
    }
}

TEST(MuscleSpaceFunctions, TheArcTangentAndTheFastPowersStayCloseToTheExactOnes)
{
    // The arc tangent runs through the 15th power: within 2e-7 on [-1, 1], and within the
    // rounding of pi/2 minus that above.
    float worst = 0.0f, worstOutside = 0.0f;
    // One index drives both ranges: t covers -1 to 1 in steps of 0.0005, and big covers 1 to 41 in
    // steps of 0.01.
    for (int i = -2000; i <= 2000; ++i)
    {
        const float t = static_cast<float>(i) / 2000.0f;
        worst = std::max(worst, static_cast<float>(std::fabs(AtanPolynomial(t) - std::atan(static_cast<double>(t)))));
        const float big = 1.0f + static_cast<float>(i + 2000) * 0.01f;
        worstOutside = std::max(worstOutside, static_cast<float>(std::fabs(AtanPolynomial(big) - std::atan(static_cast<double>(big)))));
    }
    EXPECT_LT(worst, 2e-7f);
    EXPECT_LT(worstOutside, 3.5e-7f);
    // The base-2 logarithm and exponent behind the solver's (1 - w)^4.
    EXPECT_EQ(Log2Fast(1.0f), 0.0f);
    EXPECT_EQ(Exp2Fast(0.0f), 1.0f);
    EXPECT_EQ(Exp2Fast(-200.0f), 0.0f);
    for (float x : { 0.001f, 0.1f, 0.3f, 0.5f, 0.75f, 0.999f, 3.0f, 1000.0f })
    {
        SCOPED_TRACE(x);
        // The bound is relative for logarithms beyond 1 and absolute below, since log2(0.999) is
        // close to 0 and a relative bound there would be too tight for float rounding.
        EXPECT_NEAR(Log2Fast(x), std::log2(x), 4e-7f * std::max(1.0f, std::fabs(std::log2(x))));
        const float power = Exp2Fast(4.0f * Log2Fast(x));
        EXPECT_NEAR(power, std::pow(x, 4.0f), 4e-6f * std::pow(x, 4.0f));
    }
}

TEST_F(LimbTest, DefaultAxesKeepAnglesAndLimitsScaleThem)
{
    struct Case
    {
        const char* name;
        float4 rotation;
        float4 minimum;
        float4 maximum;
        float4 muscles;
    };
    // The first two rows pair a positive minimum with a negative maximum, which hands the angle
    // through unscaled. The next two divide by the limit on the angle's own side: 0.3 / 0.6 = 0.5
    // and -0.3 / 0.6 = -0.5.
    const Case cases[] = {
        {"positive angle, default limits", AboutAxis(0, 0.3f), float4(1, 1, 1, 1), float4(-1, -1, -1, -1), float4(0.3f, 0, 0, 0)},
        {"negative angle, default limits", AboutAxis(2, -0.2f), float4(1, 1, 1, 1), float4(-1, -1, -1, -1), float4(0, 0, -0.2f, 0)},
        {"divided by the maximum", AboutAxis(0, 0.3f), float4(-1, -1, -1, 0), float4(0.6f, 1, 1, 0), float4(0.5f, 0, 0, 0)},
        {"divided by minus the minimum", AboutAxis(1, -0.3f), float4(-1, -0.6f, -1, 0), float4(1, 1, 1, 0), float4(0, -0.5f, 0, 0)},
        {"a limit of 0 gives 0", AboutAxis(0, 0.3f), float4(-1, -1, -1, 0), float4(0, 1, 1, 0), float4(0, 0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Fresh axes for each row keep the type, signs and pre- and post-rotations at their
        // defaults, so only the limits matter.
        MiddleAxes() = Axes();
        MiddleAxes().m_Limit.m_Min = c.minimum;
        MiddleAxes().m_Limit.m_Max = c.maximum;
        m_Local->m_X[1].q = c.rotation;
        ExpectNear(GetMuscleValues(*m_Skeleton, *m_Local, 1), c.muscles);
    }
}

// Set and get must undo each other for each way of composing twist and swing. The tilted pre- and
// post-rotations and the mirrored y axis make a wrong multiplication order or a missed sign show
// up.
TEST_F(LimbTest, MuscleValuesRoundTripForEveryParameterisation)
{
    const float limit = 1.2f;
    for (uint32_t type : {1u, 2u, 3u, 5u})
    {
        SCOPED_TRACE(type);
        Axes& axes = MiddleAxes();
        axes = Axes();
        axes.m_Type = type;
        axes.m_PreQ = normalize(float4(0.1f, 0.2f, 0, 0.97f));
        axes.m_PostQ = normalize(float4(0, -0.1f, 0.3f, 0.95f));
        axes.m_Sgn = float4(1, -1, 1, 1);
        if (type != kEulerAxes)
        {
            // With these limits 0.2 means an angle of 0.24 and -0.3 one of -0.36, far from the
            // half turn where the half-angle tangent has no value.
            axes.m_Limit.m_Min = float4(-limit, -limit, -limit, 0);
            axes.m_Limit.m_Max = float4(limit, limit, limit, 0);
        }
        const float4 values(0.2f, -0.3f, 0.25f, 0);
        SetMuscleValues(*m_Skeleton, *m_Local, values, 1);
        EXPECT_NEAR(dot(m_Local->m_X[1].q, m_Local->m_X[1].q), 1.0f, 1e-5f);
        ExpectNear(GetMuscleValues(*m_Skeleton, *m_Local, 1), values, 3, 2e-4f);
    }
}

TEST_F(LimbTest, TheLimbStretchesOnlyTowardsGoalsBeyondItsReach)
{
    m_Local->m_X[1].q = QuaternionIdentity();
    SkeletonPoseComputeGlobal(*m_Skeleton, *m_Local, *m_Global);
    const float k = 0.1f;
    struct Case
    {
        float goal;
        float factor;
    };
    // The limb is 2 long: 1.5 is within reach, 1.8 is where the ramp starts, 2.2 where it ends at
    // the full factor 1.1, and 10 shows that the factor grows no further.
    for (const Case& c : {Case{1.5f, 1.0f}, Case{2.0f * (1.0f - k), 1.0f}, Case{2.0f * (1.0f + k), 1.0f + k}, Case{10.0f, 1.0f + k}})
    {
        SCOPED_TRACE(c.goal);
        // StretchLimb multiplies the offsets it finds, so the previous row's stretch has to be
        // removed.
        m_Local->m_X[1].t = float4(1, 0, 0, 0);
        m_Local->m_X[2].t = float4(1, 0, 0, 0);
        StretchLimb(*m_Local, *m_Global, 0, 1, 2, float4(c.goal, 0, 0, 0), k);
        EXPECT_NEAR(m_Local->m_X[1].t.x, c.factor, 1e-5f);
        EXPECT_NEAR(m_Local->m_X[2].t.x, c.factor, 1e-5f);
    }
}

TEST_F(LimbTest, TheTwoBoneSolverBlendsFromTheIncomingRotationsByItsWeight)
{
    const float4 goal(1.2f, 0.8f, 0, 0);
    const float4 incomingTop = m_Local->m_X[0].q;
    const float4 incomingMiddle = m_Local->m_X[1].q;
    SolveTwoBoneLimb(*m_Skeleton, *m_Local, *m_Global, 0, 1, 2, goal, 0.0f);
    // q and -q are one rotation, so the sign is matched before the lanes are compared.
    ExpectNear(m_Local->m_X[0].q * (dot(m_Local->m_X[0].q, incomingTop) < 0 ? -1.0f : 1.0f), incomingTop, 4, 1e-5f);
    ExpectNear(m_Local->m_X[1].q * (dot(m_Local->m_X[1].q, incomingMiddle) < 0 ? -1.0f : 1.0f), incomingMiddle, 4, 1e-5f);

    // The goal is sqrt(1.44 + 0.64) = 1.44 from the top, less than the limb's 2, so full weight
    // can reach it.
    SolveTwoBoneLimb(*m_Skeleton, *m_Local, *m_Global, 0, 1, 2, goal, 1.0f);
    // The solver aims the top last and leaves the end's global position from before that turn.
    SkeletonPoseComputeGlobal(*m_Skeleton, *m_Local, *m_Global);
    ExpectNear(m_Global->m_X[2].t, goal, 3, 2e-3f); // a reachable goal is reached
}

TEST_F(LimbTest, TheBendPlaneTurnsTowardsTheHintBeyondItsThreshold)
{
    // The middle joint lies 0.296 off the top-to-end line (bent by 0.6 rad); the hint points out of plane.
    const float4 hint(1, 0, 1, 0);
    const float4 before = m_Global->m_X[0].q;
    // The offset of 0.296 is below 0.5 · 2 = 1, so the call returns before writing and the
    // rotation stays exactly equal.
    SolveBendPlane(*m_Skeleton, *m_Local, *m_Global, 0, 1, 2, hint, 1.0f, 0.5f); // e' = 1: within it
    EXPECT_EQ(m_Global->m_X[0].q, before);
    SolveBendPlane(*m_Skeleton, *m_Local, *m_Global, 0, 1, 2, hint, 0.0f, 0.05f); // weight 0
    EXPECT_EQ(m_Global->m_X[0].q, before);
    SolveBendPlane(*m_Skeleton, *m_Local, *m_Global, 0, 1, 2, hint, 1.0f, 0.05f); // 2e' = 0.2: full weight
    SkeletonPoseComputeGlobal(*m_Skeleton, *m_Local, *m_Global);
    // The bend now lies in the plane of the top-to-end line and the hint, on the hint's side.
    const float4 u = normalize3(m_Global->m_X[2].t);
    const float4 middle = m_Global->m_X[1].t;
    // A zero triple product puts the middle joint in the plane but would also hold on the far
    // side; the dot product below settles the side.
    EXPECT_NEAR(dot3(cross(u, hint), middle), 0.0f, 1e-4f);
    EXPECT_GT(dot3(middle - u * dot3(middle, u), hint - u * dot3(hint, u)), 0.0f);
}
} // namespace vudarav::musclespacetests
