#include "Runtime/Math/AnimationCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace animationcurvetests_detail
{
constexpr float kInf = std::numeric_limits<float>::infinity();

// Keys (0, 0) and (1, 1), slopes 0: a smooth step.
AnimationCurve SmoothStep(int32_t pre = kWrapModeClamp, int32_t post = kWrapModeClamp)
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(0, 0));
    curve.AddKey(Keyframe(1, 1));
    curve.SetPreInfinity(pre);
    curve.SetPostInfinity(post);
    return curve;
}

AnimationCurve FromKeys(std::initializer_list<Keyframe> keys)
{
    AnimationCurve curve;
    curve.Assign(keys.begin(), keys.end());
    return curve;
}

// A transfer that records the field names and can replace values on the way.
struct RecordingTransfer
{
    std::vector<std::string> names;
    int32_t replaceInts = -1;
    void Transfer(int32_t& value, const char* name, uint32_t = 0)
    {
        names.push_back(name);
        if (replaceInts >= 0)
            value = replaceInts;
    }
    template<class T>
    void Transfer(T&, const char* name, uint32_t = 0) { names.push_back(name); }
};
} // namespace animationcurvetests_detail

namespace animationcurvetests_detail
{

TEST(AnimationCurve, NewCurveDefaults)
{
    AnimationCurve curve;
    EXPECT_EQ(curve.GetKeyCount(), 0);
    EXPECT_EQ(curve.GetPreInfinity(), kWrapModeClamp);
    EXPECT_EQ(curve.GetPostInfinity(), kWrapModeClamp);
    EXPECT_EQ(curve.GetRotationOrder(), kOrderZXY);
    EXPECT_EQ(curve.GetEvaluationCache().time, kInf);
    EXPECT_EQ(curve.GetEvaluationCache().index, 0);
    EXPECT_EQ(curve.GetClampCache().time, kInf);

    // Empty: (+inf, -inf) and 0 from every evaluation form.
    EXPECT_EQ(curve.GetRange(), std::make_pair(kInf, -kInf));
    EXPECT_EQ(curve.Evaluate(0.5f), 0.0f);
    EXPECT_EQ(curve.EvaluateClamp(0.5f), 0.0f);
    EXPECT_EQ(curve.EvaluateWithoutCache(0.5f), 0.0f);
}

TEST(AnimationCurve, SingleKeyIsConstantEverywhere)
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(0, 5));
    for (int32_t mode : { int32_t(kWrapModePingPong), int32_t(kWrapModeRepeat), int32_t(kWrapModeClamp), int32_t(9) })
    {
        curve.SetPreInfinity(mode);
        curve.SetPostInfinity(mode);
        for (float t : { -1e6f, -1.0f, 0.0f, 0.5f, 3.0f, kInf, -kInf })
        {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " t " << t);
            EXPECT_EQ(curve.Evaluate(t), 5.0f);
            EXPECT_EQ(curve.EvaluateClamp(t), 5.0f);
            EXPECT_EQ(curve.EvaluateWithoutCache(t), 5.0f);
        }
    }
}

TEST(AnimationCurve, HermiteSegmentAndSteppedSegment)
{
    AnimationCurve curve = SmoothStep();
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.25f), 0.15625f); // 3s^2 - 2s^3
    EXPECT_FLOAT_EQ(curve.EvaluateWithoutCache(0.25f), 0.15625f);

    // +inf out-slope on the first key: constant at the left key's value.
    curve.GetKey(0).outSlope = kInf;
    curve.InvalidateCache();
    EXPECT_EQ(curve.Evaluate(0.5f), 0.0f);
    EXPECT_EQ(curve.EvaluateWithoutCache(0.5f), 0.0f);
    EXPECT_EQ(curve.EvaluateClamp(0.5f), 0.0f);
    // -inf means nothing special; it is an ordinary (huge) slope.
    curve.GetKey(0).outSlope = 0;
    curve.GetKey(1).inSlope = kInf;
    curve.InvalidateCache();
    EXPECT_EQ(curve.Evaluate(0.99f), 0.0f);

    // Slopes shape the curve: linear tangents give a straight line.
    AnimationCurve line = FromKeys({ Keyframe(0, 1), Keyframe(2, 5) });
    line.SetLinearTangents();
    EXPECT_EQ(line.GetKey(0).outSlope, 2.0f);
    EXPECT_EQ(line.GetKey(1).inSlope, 2.0f);
    for (float t : { 0.0f, 0.3f, 1.0f, 1.7f })
    {
        SCOPED_TRACE(t);
        EXPECT_NEAR(line.Evaluate(t), 1 + 2 * t, 1e-5f);
        EXPECT_NEAR(line.EvaluateWithoutCache(t), 1 + 2 * t, 1e-5f);
    }
}

TEST(AnimationCurve, WrapModes)
{
    struct Case
    {
        const char* name;
        int32_t pre, post;
        float t;
        float sameAs; // the time inside the keys that must give the same value
    };
    const Case cases[] = {
        { "post repeat", kWrapModeClamp, kWrapModeRepeat, 1.25f, 0.25f },
        { "post repeat far", kWrapModeClamp, kWrapModeRepeat, 10.25f, 0.25f },
        { "post repeat at the last key shows the first key", kWrapModeClamp, kWrapModeRepeat, 1.0f, 0.0f },
        { "pre repeat", kWrapModeRepeat, kWrapModeClamp, -0.75f, 0.25f },
        { "pre repeat far", kWrapModeRepeat, kWrapModeClamp, -7.75f, 0.25f },
        { "post ping-pong", kWrapModeClamp, kWrapModePingPong, 1.25f, 0.75f },
        { "post ping-pong second bounce", kWrapModeClamp, kWrapModePingPong, 2.25f, 0.25f },
        { "pre ping-pong", kWrapModePingPong, kWrapModeClamp, -0.25f, 0.25f },
        { "pre ping-pong second bounce", kWrapModePingPong, kWrapModeClamp, -1.25f, 0.75f },
        { "unknown mode repeats", kWrapModeClamp, 7, 1.25f, 0.25f },
        { "unknown pre mode repeats", 7, kWrapModeClamp, -0.75f, 0.25f },
        { "post clamp", kWrapModeClamp, kWrapModeClamp, 7.0f, 1.0f },
        { "pre clamp", kWrapModeClamp, kWrapModeClamp, -5.0f, 0.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const AnimationCurve reference = SmoothStep();
        const float expected = reference.EvaluateWithoutCache(c.sameAs);
        AnimationCurve curve = SmoothStep(c.pre, c.post);
        EXPECT_NEAR(curve.Evaluate(c.t), expected, 1e-6f);
        // At the last key exactly, the uncached form sees a time inside the keys.
        if (c.t != 1.0f)
        {
            EXPECT_NEAR(curve.EvaluateWithoutCache(c.t), expected, 1e-6f);
        }
        // Twice: the second call is answered from the cache the first one left.
        EXPECT_NEAR(curve.Evaluate(c.t), expected, 1e-6f);
        // The clamped form ignores the wrap modes.
        EXPECT_NEAR(curve.EvaluateClamp(c.t), reference.EvaluateWithoutCache(std::fmin(std::fmax(c.t, 0.0f), 1.0f)), 1e-6f);
    }
}

TEST(AnimationCurve, ClampCachesCoverWhatTheyAnswer)
{
    AnimationCurve curve = SmoothStep();
    EXPECT_EQ(curve.Evaluate(-5), 0.0f);
    EXPECT_EQ(curve.GetEvaluationCache().time, -1005.0f);
    EXPECT_EQ(curve.GetEvaluationCache().timeEnd, 0.0f);
    EXPECT_EQ(curve.Evaluate(7), 1.0f);
    EXPECT_EQ(curve.GetEvaluationCache().time, 1.0f);
    EXPECT_EQ(curve.GetEvaluationCache().timeEnd, kInf);

    EXPECT_EQ(curve.EvaluateClamp(-5), 0.0f);
    EXPECT_EQ(curve.GetClampCache().time, -1005.0f);
    EXPECT_EQ(curve.EvaluateClamp(7), 1.0f);
    EXPECT_EQ(curve.GetClampCache().time, 1.0f);
    // At the last key exactly the clamped form evaluates the one-key segment.
    EXPECT_EQ(curve.EvaluateClamp(1.0f), 1.0f);

    // A repeating curve caches the segment moved to the current repetition.
    AnimationCurve repeating = SmoothStep(kWrapModeClamp, kWrapModeRepeat);
    repeating.Evaluate(3.5f);
    EXPECT_EQ(repeating.GetEvaluationCache().time, 3.0f);
    EXPECT_EQ(repeating.GetEvaluationCache().timeEnd, 4.0f);

    // A caller's own cache is used instead of the curve's.
    CurveCache own;
    EXPECT_EQ(curve.Evaluate(-5, &own), 0.0f);
    EXPECT_EQ(own.time, -1005.0f);
}

TEST(AnimationCurve, CachedAndUncachedEvaluationAgree)
{
    const AnimationCurve keys = FromKeys({
        Keyframe(-1, 2, 0, 1), Keyframe(0, 0, -3, 0.5f), Keyframe(0.5f, 1, 2, 2), Keyframe(2, -1, 0, 0), Keyframe(3, 4, 1, -1),
    });
    const int32_t modes[] = { kWrapModePingPong, kWrapModeRepeat, kWrapModeClamp, 5 };
    for (int32_t pre : modes)
    {
        for (int32_t post : modes)
        {
            AnimationCurve curve = keys;
            curve.SetPreInfinity(pre);
            curve.SetPostInfinity(post);
            // Forward and backward sweeps exercise the neighbour search from a stale hint.
            for (float t = -9.0f; t <= 11.0f; t += 0.37f)
            {
                SCOPED_TRACE(testing::Message() << "pre " << pre << " post " << post << " t " << t);
                ASSERT_NEAR(curve.Evaluate(t), curve.EvaluateWithoutCache(t), 2e-4f);
            }
            for (float t = 11.0f; t >= -9.0f; t -= 0.29f)
            {
                SCOPED_TRACE(testing::Message() << "pre " << pre << " post " << post << " t " << t);
                const float cached = curve.Evaluate(t);
                const CurveCache before = curve.GetEvaluationCache();
                ASSERT_NEAR(cached, curve.EvaluateWithoutCache(t), 2e-4f);
                // The uncached form only reads the cache's index as a hint.
                ASSERT_EQ(std::memcmp(&before, &curve.GetEvaluationCache(), sizeof(before)), 0);
            }
        }
    }
}

TEST(AnimationCurve, WrappedTimesStayInsideTheKeys)
{
    // Key ranges and times for which the rounded modulo lands just before the first key; the
    // segment search must never be handed such a time (it would index before the key array).
    struct Case
    {
        int32_t mode;
        float first, last, t;
    };
    const Case cases[] = {
        { kWrapModeRepeat, 0.733381033f, 0.892171502f, -26.1022091f },
        { kWrapModeRepeat, -2.35976315f, -2.2168529f, -46.8048515f },
        { kWrapModeRepeat, 1.97002602f, 4.38364506f, -24.5797844f },
        { kWrapModePingPong, -1.7239244f, -0.922219872f, -32.1886978f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " t " << c.t);
        AnimationCurve curve = FromKeys({ Keyframe(c.first, 1, 0, 0), Keyframe(c.last, 2, 0, 0) });
        curve.SetPreInfinity(c.mode);
        const float w = curve.WrapTime(c.t);
        EXPECT_GE(w, c.first);
        EXPECT_LE(w, c.last);
        const float v = curve.Evaluate(c.t);
        EXPECT_TRUE(v >= 0.99999f && v <= 2.00001f) << v;
        const float u = curve.EvaluateWithoutCache(c.t);
        EXPECT_TRUE(u >= 0.99999f && u <= 2.00001f) << u;
    }
}

TEST(AnimationCurve, WrapTime)
{
    struct Case
    {
        int32_t pre, post;
        float t, expected;
    };
    const Case cases[] = {
        { kWrapModeClamp, kWrapModeClamp, -3, 1 },
        { kWrapModeClamp, kWrapModeClamp, 9, 3 },
        { kWrapModeClamp, kWrapModeClamp, 2.5f, 2.5f },
        { kWrapModeRepeat, kWrapModeRepeat, 3.5f, 1.5f },
        { kWrapModeRepeat, kWrapModeRepeat, 0.5f, 2.5f },
        { kWrapModePingPong, kWrapModePingPong, 3.5f, 2.5f },
        { kWrapModePingPong, kWrapModePingPong, 5.5f, 1.5f },
        { kWrapModePingPong, kWrapModePingPong, 0.5f, 1.5f },
        { kWrapModeClamp, 4, 3.5f, 1.5f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "pre " << c.pre << " post " << c.post << " t " << c.t);
        AnimationCurve curve = FromKeys({ Keyframe(1, 0), Keyframe(3, 1) });
        curve.SetPreInfinity(c.pre);
        curve.SetPostInfinity(c.post);
        EXPECT_FLOAT_EQ(curve.WrapTime(c.t), c.expected);
    }
}

TEST(AnimationCurve, InfiniteKeyTimesEvaluateToZero)
{
    AnimationCurve curve = FromKeys({ Keyframe(0, 3), Keyframe(kInf, 4) });
    EXPECT_EQ(curve.Evaluate(1.0f), 0.0f);
    AnimationCurve nanCurve = FromKeys({ Keyframe(std::nanf(""), 3), Keyframe(1, 4) });
    EXPECT_EQ(nanCurve.Evaluate(0.5f), 0.0f);
    // The other forms stay inside the key array (no crash; the value is unspecified).
    nanCurve.EvaluateClamp(0.5f);
    nanCurve.EvaluateWithoutCache(0.5f);
}

TEST(AnimationCurve, KeysAtOneTimeGiveAFiniteSegment)
{
    AnimationCurve curve = FromKeys({ Keyframe(0, 0, 1, 1), Keyframe(0, 1, 1, 1) });
    CurveCache cache;
    curve.CalculateCacheData(cache, 0, 1, 0);
    EXPECT_TRUE(std::isfinite(cache.a));
    EXPECT_TRUE(std::isfinite(cache.b));
    EXPECT_EQ(cache.d, 0.0f);
    EXPECT_EQ(cache.index, 0);
    EXPECT_TRUE(std::isfinite(curve.Evaluate(0.0f)));
    EXPECT_TRUE(std::isfinite(curve.EvaluateWithoutCache(5.0f)));
}

TEST(AnimationCurve, FindIndexForSamplingAgreesWithBinarySearch)
{
    const AnimationCurve curve = FromKeys({ Keyframe(0, 0), Keyframe(1, 0), Keyframe(2, 0), Keyframe(3, 0), Keyframe(4, 0), Keyframe(5, 0), Keyframe(6, 0) });
    for (int hint = -1; hint < 12; ++hint)
    {
        for (float t = 0.0f; t <= 6.0f; t += 0.25f)
        {
            SCOPED_TRACE(testing::Message() << "hint " << hint << " t " << t);
            CurveCache hinted, none;
            hinted.index = hint; // hints past the end belong to some longer curve
            none.index = -1;
            int lhs, rhs, expectedLhs, expectedRhs;
            curve.FindIndexForSampling(hinted, t, lhs, rhs);
            curve.FindIndexForSampling(none, t, expectedLhs, expectedRhs);
            ASSERT_EQ(lhs, expectedLhs);
            ASSERT_EQ(rhs, expectedRhs);
        }
    }
    // At the last key both indices are the last key; before the first, lhs is -1.
    CurveCache none;
    none.index = -1;
    int lhs, rhs;
    curve.FindIndexForSampling(none, 6.0f, lhs, rhs);
    EXPECT_EQ(lhs, 6);
    EXPECT_EQ(rhs, 6);
    curve.FindIndexForSampling(none, -1.0f, lhs, rhs);
    EXPECT_EQ(lhs, -1);
    EXPECT_EQ(rhs, 0);
}

TEST(AnimationCurve, EditingKeysInvalidatesTheCaches)
{
    AnimationCurve curve = SmoothStep();
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(curve.EvaluateClamp(0.5f), 0.5f);

    // A new key in the cached segment must be seen at once.
    EXPECT_EQ(curve.AddKey(Keyframe(0.5f, 10)), 1);
    EXPECT_EQ(curve.GetEvaluationCache().time, kInf);
    EXPECT_EQ(curve.GetClampCache().time, kInf);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 10.0f);
    EXPECT_FLOAT_EQ(curve.EvaluateClamp(0.5f), 10.0f);

    curve.RemoveKeys(curve.begin() + 1, curve.begin() + 2);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 0.5f);

    curve.ScaleTime(2);
    EXPECT_FLOAT_EQ(curve.Evaluate(1.0f), 0.5f);

    // Caches are empty after a transfer.
    curve.Evaluate(0.25f);
    RecordingTransfer transfer;
    curve.Transfer(transfer);
    EXPECT_EQ(curve.GetEvaluationCache().time, kInf);
    EXPECT_EQ(transfer.names, (std::vector<std::string>{ "m_Curve", "m_PreInfinity", "m_PostInfinity", "m_RotationOrder" }));
}

TEST(AnimationCurve, AddKeyKeepsTimeOrderAndRefusesDuplicates)
{
    AnimationCurve curve;
    EXPECT_EQ(curve.AddKey(Keyframe(2, 0)), 0);
    EXPECT_EQ(curve.AddKey(Keyframe(0, 1)), 0);
    EXPECT_EQ(curve.AddKey(Keyframe(1, 2)), 1);
    EXPECT_EQ(curve.AddKey(Keyframe(3, 3)), 3);
    EXPECT_EQ(curve.AddKey(Keyframe(1, 99)), -1);
    ASSERT_EQ(curve.GetKeyCount(), 4);
    EXPECT_EQ(curve.GetKey(1).value, 2.0f);
    EXPECT_EQ(curve.GetRange(), std::make_pair(0.0f, 3.0f));
}

TEST(AnimationCurve, ScaleTimeAndStripInvalidKeys)
{
    AnimationCurve curve = FromKeys({ Keyframe(1, 3, 4, 4) });
    curve.ScaleTime(2);
    EXPECT_EQ(curve.GetKey(0).time, 2.0f);
    EXPECT_EQ(curve.GetKey(0).value, 3.0f);
    EXPECT_EQ(curve.GetKey(0).inSlope, 2.0f);
    EXPECT_EQ(curve.GetKey(0).outSlope, 2.0f);

    // Two invalid keys in a row: the scan continues at the same position.
    AnimationCurve dirty = FromKeys({
        Keyframe(0, 1), Keyframe(1, std::nanf("")), Keyframe(kInf, 2), Keyframe(2, 3), Keyframe(3, -kInf), Keyframe(4, 5, kInf, kInf),
    });
    dirty.StripInvalidKeys();
    ASSERT_EQ(dirty.GetKeyCount(), 3);
    EXPECT_EQ(dirty.GetKey(0).time, 0.0f);
    EXPECT_EQ(dirty.GetKey(1).time, 2.0f);
    EXPECT_EQ(dirty.GetKey(2).time, 4.0f); // infinite slopes are valid (stepped)
}

TEST(AnimationCurve, VectorCurveStepsPerComponent)
{
    Vector3AnimationCurve curve;
    Vector3Keyframe a(0, Vector3f(0, 0, 0));
    Vector3Keyframe b(1, Vector3f(1, 1, 1));
    a.outSlope.x = kInf; // only x is stepped
    curve.AddKey(a);
    curve.AddKey(b);
    const Vector3f v = curve.Evaluate(0.5f);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_FLOAT_EQ(v.y, 0.5f);
    EXPECT_FLOAT_EQ(v.z, 0.5f);
    const Vector3f w = curve.EvaluateWithoutCache(0.5f);
    EXPECT_EQ(w.x, 0.0f);
    EXPECT_FLOAT_EQ(w.y, 0.5f);
    EXPECT_EQ(curve.GetRotationOrder(), kOrderZXY);
}

TEST(AnimationCurve, QuaternionCurveStepsAsAWhole)
{
    QuaternionAnimationCurve curve;
    QuaternionKeyframe a(0, Quaternionf(0, 0, 0, 1));
    QuaternionKeyframe b(1, Quaternionf(1, 0, 0, 0));
    a.outSlope.w = kInf; // one component stepped: all four hold the left value
    curve.AddKey(a);
    curve.AddKey(b);
    EXPECT_EQ(curve.Evaluate(0.5f), Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(curve.EvaluateWithoutCache(0.5f), Quaternionf(0, 0, 0, 1));

    // Without the step the components blend and are not normalised.
    curve.GetKey(0).outSlope.w = 0;
    curve.InvalidateCache();
    const Quaternionf q = curve.Evaluate(0.5f);
    EXPECT_FLOAT_EQ(q.x, 0.5f);
    EXPECT_FLOAT_EQ(q.w, 0.5f);
}

} // namespace animationcurvetests_detail
