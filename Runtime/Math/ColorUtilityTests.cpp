/*
 * Checks colour parsing, colour temperature, the colour-space query and the float-to-byte
 * conversion, mostly through tables of cases. SCOPED_TRACE adds the current input to a failure
 * message, so a failing row can be identified.
 */
#include "Runtime/Math/ColorUtility.h"

#include <gtest/gtest.h>

#include <limits>

TEST(ColorUtility, ParseHtmlColorHandlesEveryForm)
{
    struct Case
    {
        const char* text;
        bool ok;
        Color32 expected;
    };
    const Color32 white(255, 255, 255, 255);
    // The rejected rows fail for different reasons: "#12345" and "#1234567" have a length between
    // the accepted forms, "#123456789" exceeds nine characters, and "#GG0000" has a good length
    // but bad digits.
    const Case cases[] = {
        { "#F00", true, Color32(255, 0, 0, 255) },
        { "#f008", true, Color32(255, 0, 0, 136) },
        { "#FF000080", true, Color32(255, 0, 0, 128) },
        { "#00ff7f", true, Color32(0, 255, 127, 255) },
        { "#12345", false, white },
        { "#1234567", false, white },
        { "#123456789", false, white },
        { "#GG0000", false, white },
        { "#", false, white },
        { "#1", false, white },
        { "Red", true, Color32(255, 0, 0, 255) },
        { "DARKBLUE", true, Color32(0, 0, 160, 255) },
        { "magenta", true, Color32(255, 0, 255, 255) },
        { "darkgrey", false, white },
        { "", false, white },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Starts as neither white nor an expected colour, so a failing parse must really write
        // white to pass.
        Color32 out(1, 2, 3, 4);
        EXPECT_EQ(ParseHtmlColor(core::string(c.text), out), c.ok);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(ColorUtility, ColorTemperatureClampsAndKeepsAlpha)
{
    // Just below the switch at 6570 K: red is exactly 1, while blue still comes from its formula,
    // at about 0.983.
    const ColorRGBA daylight = CorrelatedColorTemperatureToRGB(6500.0f);
    EXPECT_EQ(daylight.r, 1.0f);
    EXPECT_LT(daylight.b, 1.0f);
    EXPECT_GT(daylight.b, 0.9f);
    struct Case
    {
        float a, b;
    };
    const Case same[] = { { 500.0f, 1000.0f }, { 100000.0f, 40000.0f } };
    for (const Case& c : same)
    {
        SCOPED_TRACE(c.a);
        EXPECT_EQ(CorrelatedColorTemperatureToRGB(c.a), CorrelatedColorTemperatureToRGB(c.b));
    }
    // 6570 and 6600 sit at and just past the point where the formulas change.
    for (float k : { 0.0f, 1000.0f, 3000.0f, 6570.0f, 6600.0f, 20000.0f, 40000.0f })
    {
        const ColorRGBA c = CorrelatedColorTemperatureToRGB(k);
        SCOPED_TRACE(k);
        EXPECT_EQ(c.a, 1.0f);
        for (float v : { c.r, c.g, c.b })
        {
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, 1.0f);
        }
    }
    // Above 6570 K red drops below 1 and blue is full.
    const ColorRGBA cold = CorrelatedColorTemperatureToRGB(20000.0f);
    EXPECT_LT(cold.r, 1.0f);
    EXPECT_EQ(cold.b, 1.0f);
}

TEST(ColorUtility, ColorSpaceIsUnknownUntilSettingsInstallAQuery)
{
    // The query is shared by the whole process, so it is cleared before the first check and again
    // at the end.
    SetColorSpaceQuery(nullptr);
    EXPECT_EQ(GetColorSpace(), -1);
    SetColorSpaceQuery([] { return 1; });
    EXPECT_EQ(GetColorSpace(), 1);
    SetColorSpaceQuery(nullptr);
    EXPECT_EQ(GetColorSpace(), -1);
}

// Colour channels clamp to 0..1 before they become bytes; NaN clamps to 0.
TEST(ColorConversion, NormalizedFloatsBecomeClampedRoundedBytes)
{
    struct Case
    {
        float value;
        uint8_t expected;
    };
    // 0.5 gives 127.5 + 0.5 = 128. NaN fails the first comparison and so becomes 0.
    const Case cases[] = { { -1.0f, 0 }, { 0.0f, 0 }, { 0.5f, 128 }, { 1.0f, 255 }, { 2.0f, 255 },
                           { std::numeric_limits<float>::infinity(), 255 }, { -std::numeric_limits<float>::infinity(), 0 },
                           { std::numeric_limits<float>::quiet_NaN(), 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(NormalizedFloatToByte(c.value), c.expected);
    }
}
