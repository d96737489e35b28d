// Min/max curves: their reset, fast and piecewise forms, ranges, the stored form with the
// version-1 upgrade; the cubic solver and the per-particle random factor.
#include "Runtime/ParticleSystem/MinMaxCurve.h"

#include "Runtime/Math/Random.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace minmaxcurve_tests
{
// Keys at the times with the values, flat.
AnimationCurve Curve(const std::vector<std::pair<float, float>>& keys)
{
    AnimationCurve curve;
    std::vector<Keyframe> frames;
    // Zero slopes on both sides make every key a level point, and two neighbouring keys of equal
    // value hold that value between them.
    for (const auto& key : keys)
        frames.push_back(Keyframe(key.first, key.second, 0.0f, 0.0f));
    // Without keys this is an empty range and the curve stays empty, which the "no keys" case
    // below needs.
    curve.Assign(frames.data(), frames.data() + frames.size());
    return curve;
}

// Evenly spaced keys whose values cycle through 0, 1 and 2. Spread(4, 0.2, 0.8) gives times 0.2,
// 0.4, 0.6, 0.8 with values 0, 1, 2, 0. The count must be at least 2, because the step divides by
// count - 1.
std::vector<std::pair<float, float>> Spread(int count, float first, float last)
{
    std::vector<std::pair<float, float>> keys;
    for (int i = 0; i < count; ++i)
        keys.push_back({ first + (last - first) * float(i) / float(count - 1), float(i % 3) });
    return keys;
}

// Gives the curve a parent to be stored in, so that it gets its own node, with its own version, in
// the type tree. As the sole member, its data starts at the first byte.
struct Holder
{
    MinMaxCurve c;
    static const char* GetTypeString() { return "Holder"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(c, "c");
    }
};
} // namespace minmaxcurve_tests

using namespace minmaxcurve_tests;

TEST(MinMaxCurve, ResetToACurveIsARampTimesTheScalarWithItsFastForm)
{
    MinMaxCurve curve;
    EXPECT_TRUE(curve.Reset(kMinMaxCurveCurve, 5.0f));
    EXPECT_TRUE(curve.IsFastFormBuilt());
    // The ramp is 0.5 at t = 0.5, times 5. The random factor plays no part in mode Curve.
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f, 0.0f), 2.5f);
    ASSERT_NE(curve.GetMaxCurve(), nullptr);
    EXPECT_EQ(curve.GetMaxCurve()->GetKeyCount(), 2);
    EXPECT_EQ(curve.GetMinCurve(), nullptr) << "mode Curve makes no min record";
    // Back to a constant: the existing record becomes flat, the flag clears.
    EXPECT_FALSE(curve.Reset(kMinMaxCurveScalar, 3.0f));
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f, 0.0f), 3.0f);
    // The flat value is 1 and not 3, because the constant stays in the multiplier.
    EXPECT_FLOAT_EQ(curve.GetMaxCurve()->GetKey(1).value, 1.0f);
    // Two constants draw between them.
    curve.Reset(kMinMaxCurveTwoScalars, 1.0f);
    // Reset put 1 into both constants, so raising the scalar leaves the min at 1: 1 + 0.25 * (3 -
    // 1) = 1.5.
    curve.SetScalar(3.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.0f, 0.25f), 1.5f);
}

TEST(MinMaxCurve, FastAndPiecewiseFormsFollowTheKeys)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<float, float>> keys;
        bool fastValid;
        float splitTime; // when fast
        int segments;    // piecewise
    };
    // The segment counts are the spans between keys, plus one if the first key lies after 0 and
    // one if the last lies before 1. Four keys from 0.2 to 0.8 give 3 + 2 = 5; eight from 0.1 to
    // 0.9 give 7 + 2 = 9, one more than the piecewise form holds. The fast cases have at most
    // three keys and, if they have keys, begin at 0 and end at 1.
    const Case cases[] = {
        { "three keys at 0, 0.3 and 1", { { 0.0f, 0.0f }, { 0.3f, 1.0f }, { 1.0f, 0.0f } }, true, 0.3f, 2 },
        { "two keys", { { 0.0f, 1.0f }, { 1.0f, 2.0f } }, true, 1.0f, 1 },
        { "four keys", { { 0.0f, 0.0f }, { 0.3f, 1.0f }, { 0.6f, 1.0f }, { 1.0f, 0.0f } }, false, 0.0f, 3 },
        { "two keys from 0.01", { { 0.01f, 0.0f }, { 1.0f, 1.0f } }, false, 0.0f, 2 },
        { "no keys", {}, true, 1.0f, 1 },
        { "four keys from 0.2 to 0.8", Spread(4, 0.2f, 0.8f), false, 0.0f, 5 },
        { "eight keys from 0.1 to 0.9", Spread(8, 0.1f, 0.9f), false, 0.0f, 9 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const AnimationCurve curve = Curve(c.keys);
        FastCurvePolynomial fast{};
        EXPECT_EQ(fast.Build(curve, 2.0f), c.fastValid);
        if (c.fastValid)
        {
            EXPECT_FLOAT_EQ(fast.splitTime, c.splitTime);
            if (c.keys.size() == 2)
            {
                // Compared byte for byte: with a single span, both sides of the split time must
                // use identical coefficients.
                EXPECT_EQ(std::memcmp(&fast.segments[0], &fast.segments[1], sizeof(CubicCoefficients)), 0) << "segment 1 copies segment 0";
            }
            if (c.keys.empty())
            {
                // The fast form of an empty curve is 0, unlike the piecewise form checked further
                // down, which gives the scale.
                EXPECT_EQ(fast.Evaluate(0.5f), 0.0f);
            }
        }
        EXPECT_EQ(PiecewiseCurvePolynomial::CountSegments(curve), c.segments);
        EXPECT_EQ(PiecewiseCurvePolynomial::IsValid(curve), c.segments <= 8);
        if (c.segments <= 8)
        {
            PiecewiseCurvePolynomial piecewise;
            piecewise.Build(curve, 2.0f);
            EXPECT_EQ(piecewise.segmentCount, c.segments);
            // The last piece ends a little past 1, so t = 1 still falls inside it.
            EXPECT_EQ(piecewise.segmentEndTimes[c.segments - 1], 1.01f);
            if (c.keys.empty())
            {
                // MinMaxPiecewisePolynomials::Build relies on this to express a constant as an
                // empty curve with a scale.
                EXPECT_EQ(piecewise.segments[0].c3, 2.0f) << "without keys the one segment is the scale";
            }
        }
    }
    // A curve with four keys evaluates through the curve itself.
    MinMaxCurve four;
    four.Reset(kMinMaxCurveCurve, 2.0f);
    // Reset has just built the fast form for the ramp. Replacing the curve through the reference
    // does not update it, so the rebuild on the next line is what clears the flag.
    four.GetOrCreateMaxCurve() = Curve(cases[2].keys);
    EXPECT_FALSE(four.RebuildFastForm());
    // 0.45 lies between the keys at 0.3 and 0.6, both 1 and level, so the curve gives 1 and the
    // multiplier 2.
    EXPECT_NEAR(four.Evaluate(0.45f, 0.0f), 2.0f, 1e-5f);
}

TEST(MinMaxCurve, PiecewiseIntegralsCarryTheirLastPiecePastItsEnd)
{
    // A flat 2 from age 0 to 1: its integral is 2t and its double integral t^2, also past the
    // last piece's end at 1.01.
    const AnimationCurve flat = Curve({ { 0.0f, 2.0f }, { 1.0f, 2.0f } });
    // Two objects, because integrating changes the coefficients in place and each kind of integral
    // starts from a fresh build.
    PiecewiseCurvePolynomial single, twice;
    single.Build(flat, 1.0f);
    single.Integrate();
    twice.Build(flat, 1.0f);
    twice.DoubleIntegrate();
    // One time inside the piece, one at 1, one exactly at the piece's end and one beyond it. At
    // 1.05 the integral has to be 2.1 and the double integral 1.1025.
    const float t[4] = { 0.5f, 1.0f, 1.01f, 1.05f };
    float integral[4], doubleIntegral[4];
    single.EvaluateIntegral4(t, integral);
    twice.EvaluateDoubleIntegral4(t, doubleIntegral);
    for (int k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(t[k]);
        EXPECT_NEAR(integral[k], 2.0f * t[k], 1e-5f);
        EXPECT_NEAR(doubleIntegral[k], t[k] * t[k], 1e-5f);
    }
}

TEST(MinMaxCurve, RangesOfConstantsAndRamps)
{
    struct Case
    {
        const char* name;
        MinMaxCurveMode mode;
        float scalar, minScalar;
        FloatRange value, integral, doubleIntegral;
    };
    // The row with two constants has its min above its scalar, which checks that the ranges are
    // put in order. The ramp with a negative multiplier checks the same for curves.
    const Case cases[] = {
        { "negative constant", kMinMaxCurveScalar, -2.0f, -2.0f, { -2.0f, 0.0f }, { -2.0f, 0.0f }, { -1.0f, 0.0f } },
        { "constant 4", kMinMaxCurveScalar, 4.0f, 4.0f, { 0.0f, 4.0f }, { 0.0f, 4.0f }, { 0.0f, 2.0f } },
        { "two constants 3 and 1", kMinMaxCurveTwoScalars, 1.0f, 3.0f, { 1.0f, 3.0f }, { 1.0f, 3.0f }, { 0.5f, 1.5f } },
        // The ramp 2t: its integral t^2 reaches 1, its double integral t^3 / 3.
        { "ramp times 2", kMinMaxCurveCurve, 2.0f, 2.0f, { 0.0f, 2.0f }, { 0.0f, 1.0f }, { 0.0f, 1.0f / 3.0f } },
        { "ramp times -2", kMinMaxCurveCurve, -2.0f, -2.0f, { -2.0f, 0.0f }, { -1.0f, 0.0f }, { -1.0f / 3.0f, 0.0f } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MinMaxCurve curve;
        curve.Reset(c.mode, c.scalar);
        // Reset wrote the scalar into both constants, so the min has to be set after it.
        curve.SetMinScalar(c.minScalar);
        EXPECT_NEAR(curve.FindValueRange().first, c.value.first, 1e-5f);
        EXPECT_NEAR(curve.FindValueRange().second, c.value.second, 1e-5f);
        EXPECT_NEAR(curve.FindIntegralRange().first, c.integral.first, 1e-4f);
        EXPECT_NEAR(curve.FindIntegralRange().second, c.integral.second, 1e-4f);
        EXPECT_NEAR(curve.FindDoubleIntegralRange().first, c.doubleIntegral.first, 1e-4f);
        EXPECT_NEAR(curve.FindDoubleIntegralRange().second, c.doubleIntegral.second, 1e-4f);
    }
}

// The piecewise record holds eight segments: a longer curve's range comes from all of its
// segments, and matches the integral sampled densely.
TEST(MinMaxCurve, IntegralRangeOfACurveBeyondEightSegmentsCoversAllOfThem)
{
    // Twelve keys from 0 to 1 make 11 segments. The sine changes sign while its amplitude grows,
    // so the integral rises and falls along the way, and a range taken from just the first
    // segments could miss an extreme.
    std::vector<std::pair<float, float>> keys;
    for (int i = 0; i < 12; ++i)
        keys.push_back({ float(i) / 11.0f, i == 11 ? 0.0f : std::sin(float(i) * 1.7f) * (1.0f + float(i)) });
    MinMaxCurve curve;
    curve.Reset(kMinMaxCurveCurve, 1.5f);
    curve.GetOrCreateMaxCurve() = Curve(keys);
    curve.RebuildFastForm();
    // These two conditions make FindIntegralRange take its last branch, the one that works on the
    // curve itself; otherwise the comparison would test another path.
    ASSERT_FALSE(curve.IsFastFormBuilt());
    ASSERT_FALSE(curve.SupportsPiecewiseForm());
    const FloatRange range = curve.FindIntegralRange();

    // The reference is a trapezoid sum kept in double, so 20000 small additions do not build up
    // float rounding. Low and high start at 0 because the integral is 0 at t = 0.
    double integral = 0.0, low = 0.0, high = 0.0, previous = curve.Evaluate(0.0f, 0.0f);
    const int steps = 20000;
    for (int i = 1; i <= steps; ++i)
    {
        const double value = curve.Evaluate(float(i) / float(steps), 0.0f);
        integral += 0.5 * (value + previous) / steps;
        previous = value;
        low = std::min(low, integral);
        high = std::max(high, integral);
    }
    EXPECT_NEAR(range.first, low, 1e-3);
    EXPECT_NEAR(range.second, high, 1e-3);
    // The double integral's range comes from its 20 samples, all within the dense bounds.
    const FloatRange twice = curve.FindDoubleIntegralRange();
    // The double integral is 0 at t = 0, so its range must contain 0 whatever the curve does
    // later.
    EXPECT_LE(twice.first, 0.0f);
    EXPECT_GE(twice.second, 0.0f);
    EXPECT_TRUE(std::isfinite(twice.first) && std::isfinite(twice.second));
}

TEST(MinMaxCurve, StoredFormKeepsTheCurvesTheModeUsesAndUpgradesVersionOneConstants)
{
    // Round trip: a constant reads without making curve records.
    Holder written;
    written.c.Reset(kMinMaxCurveCurve, 4.0f);
    written.c.GetOrCreateMaxCurve() = Curve({ { 0.0f, 1.0f }, { 0.5f, 3.0f }, { 1.0f, 2.0f } });
    written.c.RebuildFastForm();
    Holder read;
    transfertest::ReadStreamed<StreamedReadTransfer>(transfertest::WriteStreamed(written), read);
    EXPECT_EQ(read.c.GetMode(), kMinMaxCurveCurve);
    EXPECT_FLOAT_EQ(read.c.GetScalar(), 4.0f);
    // The flag is not part of the data; it is true because the read rebuilt the polynomials, and
    // three keys at 0, 0.5 and 1 qualify.
    EXPECT_TRUE(read.c.IsFastFormBuilt());
    // At the middle key the curve is 3, times the multiplier 4.
    EXPECT_NEAR(read.c.Evaluate(0.5f, 0.0f), 12.0f, 1e-4f);
    EXPECT_EQ(read.c.GetMinCurve(), nullptr);
    Holder constant;
    constant.c.Reset(kMinMaxCurveScalar, 2.0f);
    Holder readConstant;
    transfertest::ReadStreamed<StreamedReadTransfer>(transfertest::WriteStreamed(constant), readConstant);
    // The stored curves were still read, but into temporaries.
    EXPECT_EQ(readConstant.c.GetMaxCurve(), nullptr);
    EXPECT_FLOAT_EQ(readConstant.c.Evaluate(0.3f, 0.7f), 2.0f);

    // Version 1 in mode TwoScalars kept the constants as the curves' first keys times "scalar".
    Holder old;
    // Written in mode TwoCurves, because in mode TwoScalars the writer would store empty curves
    // and the first keys would be lost.
    old.c.Reset(kMinMaxCurveTwoCurves, 3.0f);
    old.c.GetOrCreateMinCurve() = Curve({ { 0.0f, 0.5f }, { 1.0f, 0.5f } });
    old.c.GetOrCreateMaxCurve() = Curve({ { 0.0f, 2.0f }, { 1.0f, 2.0f } });
    std::vector<uint8_t> bytes = transfertest::WriteStreamed(old);
    const uint16_t twoScalars = kMinMaxCurveTwoScalars;
    // The mode is the first thing stored and takes two bytes, so overwriting the start of the data
    // changes the mode and leaves both curves in place.
    std::memcpy(bytes.data(), &twoScalars, 2);
    TypeTree tree;
    transfertest::GenerateTree(old, tree);
    // The reader takes the stored version from the tree, so the curve's node has to say 1 for the
    // upgrade to run.
    for (TypeTreeNode& node : tree.Nodes())
        if (std::strcmp(tree.GetString(node.m_TypeStrOffset), "MinMaxCurve") == 0)
            node.m_Version = 1;
    Holder upgraded;
    transfertest::ReadSafe(tree, bytes, upgraded);
    EXPECT_EQ(upgraded.c.GetMode(), kMinMaxCurveTwoScalars);
    // First key times stored multiplier: 0.5 * 3 here, and 2 * 3 for the other constant.
    EXPECT_FLOAT_EQ(upgraded.c.GetMinScalar(), 1.5f);
    EXPECT_FLOAT_EQ(upgraded.c.GetScalar(), 6.0f);
}

TEST(SolveCubic, RealRootsOfCubicsQuadraticsAndLines)
{
    struct Case
    {
        const char* name;
        float a, b, c, d;
        std::vector<float> roots;
    };
    // Coefficients run from the cubic term down to the constant. Leading zeros turn the equation
    // into a quadratic, a line or a bare constant, and the last of these has no roots. x^3 - 8 has
    // one real root; its other two are complex.
    const Case cases[] = {
        { "(x-1)(x-2)(x-3)", 1.0f, -6.0f, 11.0f, -6.0f, { 1.0f, 2.0f, 3.0f } },
        { "x^3 - 8", 1.0f, 0.0f, 0.0f, -8.0f, { 2.0f } },
        { "(x-1)(x+2) as a quadratic", 0.0f, 1.0f, 1.0f, -2.0f, { -2.0f, 1.0f } },
        { "2x - 1", 0.0f, 0.0f, 2.0f, -1.0f, { 0.5f } },
        { "x^2 + 1", 0.0f, 1.0f, 0.0f, 1.0f, {} },
        { "a constant", 0.0f, 0.0f, 0.0f, 1.0f, {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        float roots[3];
        const int count = SolveCubic(c.a, c.b, c.c, c.d, roots);
        // Fatal on a mismatch, since the loop below indexes both lists by this count.
        ASSERT_EQ(count, int(c.roots.size()));
        // The expected roots are listed in ascending order, so the test does not depend on the
        // order in which the solver returns them.
        std::sort(roots, roots + count);
        for (int i = 0; i < count; ++i)
            EXPECT_NEAR(roots[i], c.roots[i], 1e-4f);
    }
}

TEST(ParticleRandom, TheFactorIsTheFirstDrawOfTheGeneratorSeededWithSeedPlusSalt)
{
    for (uint32_t seed : { 0u, 1u, 42u, 0xFFFFFFFFu, 0x96AA4DE3u })
        for (uint32_t salt : { 0u, kParticleRandomStartSpeed, kParticleRandomInheritVelocity })
        {
            Xorshift128 generator;
            // Unsigned addition wraps, so the seed 0xFFFFFFFF with a salt is well defined and has
            // to match as well.
            generator.Seed(seed + salt);
            EXPECT_EQ(ParticleRandom01(seed, salt), generator.NextFloat());
        }
    // 0x7FFFFF is 8388607, and the product rounds to 1 in float. The factor can therefore reach
    // the upper end, where a blend gives its max side.
    EXPECT_EQ(float(0x7FFFFF) * 1.192093e-07f, 1.0f) << "all 23 bits set give exactly 1";
}
