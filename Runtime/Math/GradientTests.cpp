/*
 * Tests key editing, evaluation in both modes and the sampled table. The key tests read back the
 * stored 16-bit times and channels, so they cover clamping, sorting and completion together. The
 * table tests check the merged times, the padding and the inverse spans, and the last test
 * compares blended with stepped bytes for the same times.
 */
#include "Runtime/Math/Gradient.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Gradient, SetColorKeysSortsClampsCutsAndCompletes)
{
    struct Case
    {
        const char* name;
        std::vector<GradientColorKey> keys;
        int expectedCount;
        std::vector<uint16_t> expectedTimes;
        std::vector<float> expectedRed;
    };
    const ColorRGBA red(1, 0, 0, 1), green(0, 1, 0, 1);
    // The ninth key, at time 1, is cut before sorting, so the last stored time is that of 7 / 8:
    // 57343.
    std::vector<GradientColorKey> nine;
    for (int i = 0; i < 9; ++i)
        nine.push_back({ ColorRGBA(i / 10.0f, 0, 0, 1), i / 8.0f });
    // 0.5 is stored as 32768 and 0.25 as 16384. In the equal-times row the red key at 0 moves to
    // the front, while red stays ahead of green at 32768.
    const Case cases[] = {
        { "sorted by time", { { green, 0.5f }, { red, 0.25f } }, 2, { 16384, 32768 }, { 1.0f, 0.0f } },
        { "one key completed to two", { { red, 0.3f } }, 2, { 0, 65535 }, { 1.0f, 1.0f } },
        { "times clamped", { { red, 1.7f }, { green, -1.0f } }, 2, { 0, 65535 }, { 0.0f, 1.0f } },
        { "equal times keep order", { { red, 0.5f }, { green, 0.5f }, { red, 0.0f } }, 3, { 0, 32768, 32768 }, { 1.0f, 1.0f, 0.0f } },
        { "nine cut to eight", nine, 8, { 0, 8192, 16384, 24576, 32768, 40959, 49151, 57343 }, { 0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Gradient g;
        g.SetColorKeys(c.keys.data(), static_cast<int>(c.keys.size()));
        // An assertion that stops the test, since a larger count would index past the expected
        // vectors.
        ASSERT_EQ(g.GetNumColorKeys(), c.expectedCount);
        for (int i = 0; i < c.expectedCount; ++i)
        {
            EXPECT_EQ(g.GetColorTime(i), c.expectedTimes[i]) << i;
            EXPECT_FLOAT_EQ(g.GetKey(i).r, c.expectedRed[i]) << i;
            EXPECT_EQ(g.GetKey(i).a, i < 2 ? 1.0f : 0.0f) << "alpha untouched: the default keys' own";
        }
    }
}

TEST(Gradient, SetAlphaKeysLeavesColoursAlone)
{
    Gradient g;
    const GradientColorKey colors[] = { { ColorRGBA(0.2f, 0.3f, 0.4f, 1), 0.0f }, { ColorRGBA(0.5f, 0.6f, 0.7f, 1), 1.0f } };
    g.SetColorKeys(colors, 2);
    // Both times are out of range and in reverse order: 1.7 clamps to 1 and -1 to 0, so the sort
    // puts the alpha 0.75 first.
    const GradientAlphaKey alphas[] = { { 0.25f, 1.7f }, { 0.75f, -1.0f } };
    g.SetAlphaKeys(alphas, 2);
    EXPECT_EQ(g.GetAlphaTime(0), 0);
    EXPECT_EQ(g.GetAlphaTime(1), 65535);
    EXPECT_EQ(g.GetKey(0).a, 0.75f);
    EXPECT_EQ(g.GetKey(1).a, 0.25f);
    EXPECT_EQ(g.GetKey(0).r, 0.2f);
    EXPECT_EQ(g.GetKey(1).b, 0.7f);

    g.SetAlphaKeys(alphas, 0); // key 0 keeps its alpha, completed to two
    EXPECT_EQ(g.GetNumAlphaKeys(), 2);
    EXPECT_EQ(g.GetKey(1).a, 0.75f);
}

TEST(OptimizedGradient, BuildMergesTimesAndAppendsOne)
{
    struct Case
    {
        const char* name;
        GradientMode mode;
        uint16_t secondColorTime;
        int expectedCount;
        std::vector<float> expectedTimes;
    };
    const float e = 1.0f / 65535.0f;
    // In the fixed row the colour times 0 and 32768 merge with the alpha times 0 and 65535 into
    // three. Each moves one unit earlier, and the final 1 makes four.
    const Case cases[] = {
        { "default blend", kGradientModeBlend, 65535, 3, { 0.0f, 1.0f, 1.0f } },
        { "fixed shifts keys early", kGradientModeFixed, 32768, 4, { -e, 32767.0f / 65535.0f, 65534.0f / 65535.0f, 1.0f } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Gradient g;
        g.SetMode(c.mode);
        // Written directly, so nothing sorts or validates it; both values used still lie after key
        // 0's time of 0.
        g.m_ColorTimes[1] = c.secondColorTime;
        OptimizedGradient out;
        OptimizedGradient::Build(g, out);
        ASSERT_EQ(out.count, c.expectedCount);
        for (int i = 0; i < c.expectedCount; ++i)
            EXPECT_NEAR(out.times[i], c.expectedTimes[i], 1e-6f) << i;
        for (int i = c.expectedCount; i < ((c.expectedCount + 3) & ~3); ++i)
            EXPECT_EQ(out.times[i], 1.0f) << "padding " << i;
        for (int k = 1; k < out.count; ++k)
        {
            // The default blend ends with 1 twice, a span of zero, so only pairs of distinct times
            // are compared.
            if (out.times[k] != out.times[k - 1])
            {
                EXPECT_FLOAT_EQ(out.inverseDeltas[k], 1.0f / (out.times[k] - out.times[k - 1]));
            }
        }
        EXPECT_EQ(out.colors[0], Color32(255, 255, 255, 255));
    }
}

TEST(OptimizedGradient, SixteenDistinctTimesEndAtOne)
{
    Gradient g;
    GradientColorKey colors[8];
    GradientAlphaKey alphas[8];
    for (int i = 0; i < 8; ++i)
    {
        // Colour times are odd seventeenths and alpha times even ones, so no two coincide and none
        // is 1. All 16 entries are taken, and the largest, 16 / 17, is replaced by 1.
        colors[i] = { ColorRGBA(i / 7.0f, 0, 0, 1), (2 * i + 1) / 17.0f };
        alphas[i] = { 1.0f, (2 * i + 2) / 17.0f };
    }
    g.SetColorKeys(colors, 8);
    g.SetAlphaKeys(alphas, 8);
    OptimizedGradient out;
    OptimizedGradient::Build(g, out);
    EXPECT_EQ(out.count, 16);
    EXPECT_EQ(out.times[15], 1.0f);
    for (int i = 1; i < 16; ++i)
        EXPECT_LT(out.times[i - 1], out.times[i]);
}

TEST(Gradient, EvaluateBlendsOrHolds)
{
    Gradient g;
    const GradientColorKey colors[] = { { ColorRGBA(0, 0, 0, 1), 0.0f }, { ColorRGBA(1, 1, 1, 1), 1.0f } };
    g.SetColorKeys(colors, 2);
    // Deliberately out of order, since each lane must be evaluated on its own.
    const float times[4] = { 0.0f, 0.5f, 1.0f, 0.25f };
    Color32 out[4];
    g.Evaluate4ByMode(times, out);
    EXPECT_EQ(out[0].r, 0);
    // 0.5 * 255 + 0.5 = 128, and for the last lane 0.25 * 255 + 0.5 = 64.25, cut to 64.
    EXPECT_EQ(out[1].r, 128);
    EXPECT_EQ(out[2].r, 255);
    EXPECT_EQ(out[3].r, 64);
    g.SetMode(kGradientModeFixed);
    g.Evaluate4ByMode(times, out);
    EXPECT_EQ(out[0].r, 0);
    // Stepping takes the first key at or after 0.5, which is the white one at 1.
    EXPECT_EQ(out[1].r, 255);
}
