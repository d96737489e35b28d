/*
 * Checks the float-to-half and half-to-float conversions bit for bit, in two ways. Tables of
 * hand-picked edge cases pin exact results, and sweeps over the half patterns check general
 * properties: finite values survive a round trip, and the two rounding rules part at the midpoint
 * between neighbours. Comparisons are mostly made on bit patterns, because float equality can't
 * tell -0 from +0 and fails for NaN. The last test rewrites the shared global tables that the
 * other conversions read.
 */
#include "Runtime/Math/Half.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace halftests_detail
{
// The input is a bit pattern rather than a float so that a row can state a NaN payload, an
// infinity or a float denormal exactly.
struct FloatToHalfCase
{
    const char* name;
    uint32_t floatBits;
    uint16_t expected;
};

uint32_t Bits(float f) { return FloatBits(f); }

TEST(Half, FloatToHalfTruncate)
{
    // Truncation drops the low mantissa bits. For 1.0009 the mantissa field is about 7549, below
    // the 8192 that make one half step at this exponent, so shifting right by 13 leaves 0 and the
    // result stays 0x3C00.
    const FloatToHalfCase cases[] = {
        { "one", Bits(1.0f), 0x3C00 },
        { "minus one", Bits(-1.0f), 0xBC00 },
        { "largest half", Bits(65504.0f), 0x7BFF },
        { "65519 truncates", Bits(65519.0f), 0x7BFF },
        { "2^16 overflows", Bits(65536.0f), 0x7C00 },
        { "-2^16 overflows", Bits(-65536.0f), 0xFC00 },
        { "one half-ulp step above 1", Bits(1.0009765625f), 0x3C01 },
        { "1.0009 truncated", Bits(1.0009f), 0x3C00 },
        { "smallest denormal 2^-24", Bits(std::ldexp(1.0f, -24)), 0x0001 },
        { "1.5 * 2^-24 truncated", Bits(1.5f * std::ldexp(1.0f, -24)), 0x0001 },
        { "2^-25 becomes zero", Bits(std::ldexp(1.0f, -25)), 0x0000 },
        { "largest denormal", Bits(1023.0f * std::ldexp(1.0f, -24)), 0x03FF },
        { "smallest normal 2^-14", Bits(std::ldexp(1.0f, -14)), 0x0400 },
        { "2^-15 denormal", Bits(std::ldexp(1.0f, -15)), 0x0200 },
        { "negative zero keeps its sign", Bits(-0.0f), 0x8000 },
        { "positive zero", Bits(0.0f), 0x0000 },
        { "float denormal", 0x00000001u, 0x0000 },
        { "infinity", 0x7F800000u, 0x7C00 },
        { "minus infinity", 0xFF800000u, 0xFC00 },
        { "quiet NaN keeps its top mantissa bits", 0x7FC00000u, 0x7E00 },
        { "NaN payload in the top ten bits", 0x7F802000u, 0x7C01 },
        { "NaN with only low bits becomes infinity", 0x7F800001u, 0x7C00 },
        { "float max", 0x7F7FFFFFu, 0x7C00 },
    };
    for (const FloatToHalfCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FloatToHalfTruncate(FloatFromBits(c.floatBits)), c.expected);
    }
}

TEST(Half, FloatToHalfRounded)
{
    // The carry row in numbers: 1.99951171875 has mantissa 0x7FF000, adding 0x1000 gives 0x800000,
    // and shifting by 13 gives 0x400. Added to 0x3C00 that is 0x4000, which is 2.0, so a mantissa
    // overflow lands in the exponent by plain addition.
    const FloatToHalfCase cases[] = {
        { "one", Bits(1.0f), 0x3C00 },
        { "negative zero becomes positive zero", Bits(-0.0f), 0x0000 },
        { "exactly half an ulp above 1 rounds up", Bits(1.00048828125f), 0x3C01 },
        { "just below half an ulp rounds down", Bits(1.00048816f), 0x3C00 },
        { "rounding carries into the exponent", Bits(1.99951171875f), 0x4000 },
        { "65519 stays finite", Bits(65519.0f), 0x7BFF },
        { "65520 overflows", Bits(65520.0f), 0x7C00 },
        { "-65520 overflows", Bits(-65520.0f), 0xFC00 },
        { "32768 (general case exponent)", Bits(32768.0f), 0x7800 },
        { "1e-9 underflows", Bits(1e-9f), 0x0000 },
        { "-1e-9 underflows without sign", Bits(-1e-9f), 0x0000 },
        { "2^-25 rounds up to the smallest denormal", Bits(std::ldexp(1.0f, -25)), 0x0001 },
        { "2^-26 underflows", Bits(std::ldexp(1.0f, -26)), 0x0000 },
        { "1.5 * 2^-24 rounds up", Bits(1.5f * std::ldexp(1.0f, -24)), 0x0002 },
        { "negative denormal keeps its sign", Bits(-std::ldexp(1.0f, -24)), 0x8001 },
        { "largest denormal rounds into the smallest normal", Bits(std::ldexp(1.0f, -14) - std::ldexp(1.0f, -25)), 0x0400 },
        { "smallest normal", Bits(std::ldexp(1.0f, -14)), 0x0400 },
        { "infinity", 0x7F800000u, 0x7C00 },
        { "minus infinity", 0xFF800000u, 0xFC00 },
        { "quiet NaN", 0x7FC00000u, 0x7E00 },
        { "NaN with only low bits becomes infinity", 0x7F800001u, 0x7C00 },
        { "float max", 0x7F7FFFFFu, 0x7C00 },
    };
    for (const FloatToHalfCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FloatToHalfRounded(FloatFromBits(c.floatBits)), c.expected);
    }
}

TEST(Half, HalfToFloat)
{
    struct Case
    {
        const char* name;
        uint16_t half;
        uint32_t expectedBits;
    };
    const Case cases[] = {
        { "smallest denormal", 0x0001, Bits(std::ldexp(1.0f, -24)) },
        { "largest denormal", 0x03FF, Bits(1023.0f * std::ldexp(1.0f, -24)) },
        { "one", 0x3C00, Bits(1.0f) },
        { "largest half", 0x7BFF, Bits(65504.0f) },
        { "negative zero", 0x8000, 0x80000000u },
        { "minus infinity", 0xFC00, 0xFF800000u },
        { "quiet NaN", 0x7E00, 0x7FC00000u },
        { "negative denormal", 0x8001, Bits(-std::ldexp(1.0f, -24)) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FloatBits(HalfToFloat(c.half)), c.expectedBits);
    }
    EXPECT_TRUE(std::isnan(HalfToFloat(0x7E00)));
    // Bit 22 is the top mantissa bit, which marks a float NaN as quiet; it corresponds to bit 9 of
    // the half.
    EXPECT_NE(FloatBits(HalfToFloat(0x7E00)) & (1u << 22), 0u);
}

TEST(Half, EveryFiniteHalfRoundTrips)
{
    for (uint32_t h = 0; h < 65536; ++h)
    {
        if ((h & 0x7C00) == 0x7C00)
            continue; // infinities and NaN
        const float f = HalfToFloat(static_cast<uint16_t>(h));
        // The one pattern where the two conversions disagree on an exact half: rounding drops the
        // sign of zero, truncation keeps it.
        const uint16_t expectedRounded = h == 0x8000 ? 0x0000 : static_cast<uint16_t>(h);
        // ASSERT ends the test at the first mismatch, so a broken table doesn't report thousands
        // of failures.
        ASSERT_EQ(FloatToHalfRounded(f), expectedRounded) << std::hex << h;
        ASSERT_EQ(FloatToHalfTruncate(f), h) << std::hex << h;
    }
}

TEST(Half, TruncationNeverRoundsAwayFromZero)
{
    // Between two neighbouring halves the truncating form keeps the lower magnitude and the
    // rounding form switches at the midpoint.
    for (uint32_t h = 0x0001; h < 0x7BFF; h += 97)
    {
        // The loop stops before 0x7BFF so that h + 1 is still finite; the stride of 97 samples
        // both denormals and normals.
        SCOPED_TRACE(h);
        const float lo = HalfToFloat(static_cast<uint16_t>(h));
        const float hi = HalfToFloat(static_cast<uint16_t>(h + 1));
        // The midpoint is exact in float, since it needs just one bit more than a half carries.
        // This is therefore the largest float that must still round down.
        const float below = std::nextafter(0.5f * (lo + hi), 0.0f);
        const float mid = 0.5f * (lo + hi);
        EXPECT_EQ(FloatToHalfTruncate(std::nextafter(hi, 0.0f)), h);
        EXPECT_EQ(FloatToHalfRounded(below), h);
        EXPECT_EQ(FloatToHalfRounded(mid), h + 1);
        EXPECT_EQ(FloatToHalfTruncate(-mid), h | 0x8000);
        // Ties go away from zero for negative values too, because the rounding works on the
        // magnitude.
        EXPECT_EQ(FloatToHalfRounded(-mid), (h + 1) | 0x8000);
    }
}

TEST(Half, RebuildingTheTablesKeepsThem)
{
    const uint16_t before = FloatToHalfTruncate(3.14159f);
    const float beforeHalf = HalfToFloat(0x4248);
    BuildFloatToHalfTables();
    BuildHalfTables();
    EXPECT_EQ(FloatToHalfTruncate(3.14159f), before);
    EXPECT_EQ(HalfToFloat(0x4248), beforeHalf);
    // The comparisons with the earlier results would also pass if the tables were wrong both
    // times, so a known value is checked as well: 0x4248 is 2 * (1 + 584/1024) = 3.140625, the
    // half just below 3.14159.
    EXPECT_EQ(FloatToHalfTruncate(3.14159f), 0x4248);
}

} // namespace halftests_detail
