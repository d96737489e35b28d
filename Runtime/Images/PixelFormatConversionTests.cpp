/*
 * Checks the pixel converters and the coordinate addressing against small tables of cases. A
 * colour is packed into a byte buffer, which is then compared with literal bytes or unpacked again
 * and compared channel by channel. The tests share no state: each builds its own buffers or image,
 * and most name the running case through SCOPED_TRACE, since a failed EXPECT does not stop the
 * loop. Nearly all comparisons are exact, so the inputs are chosen to have exact or fully worked
 * results.
 */
#include "Runtime/Images/PixelFormatConversion.h"

#include "Runtime/Math/Half.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Packs into a scratch buffer large enough for the widest format used here, four floats, then
// trims it to the format's pixel size. The 0xEE fill makes a byte the packer skipped show up as a
// mismatch, where a zero fill could pass for a real 0.
std::vector<uint8_t> Packed(const ColorRGBA& c, TextureFormat format)
{
    std::vector<uint8_t> bytes(16, 0xEE);
    PackPixelFromColor(bytes.data(), c, format);
    bytes.resize(static_cast<size_t>(GetBytesFromTextureFormat(format)));
    return bytes;
}

// Low byte first, as 16-bit formats lie in memory here: 0x8410 becomes { 0x10, 0x84 }.
std::vector<uint8_t> Word16(uint16_t v) { return { static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8) }; }
// Widened to int so that a failure prints numbers rather than characters, and listed as r, g, b,
// a.
std::array<int, 4> Channels(const ColorRGBA32& c) { return { c.r, c.g, c.b, c.a }; }
} // namespace

TEST(PixelFormatConversion, PackFromFloatColour)
{
    struct Case
    {
        ColorRGBA color;
        TextureFormat format;
        std::vector<uint8_t> expected;
    };
    // Scaling rounds to nearest by adding 0.5 and truncating: 0.5 x 255 + 0.5 gives 128, and 0.75
    // gives 191.75, so 191. In RGB565 the same 0.5 gives 16, 32 and 16, which is 0x8410. The
    // unequal channels of the 32-bit cases make a swapped byte order visible.
    const Case cases[] = {
        { { 0.5f, 0.5f, 0.5f, 0.5f }, kTexFormatRGBA32, { 128, 128, 128, 128 } },
        { { 0.5f, 0.5f, 0.5f, 0.5f }, kTexFormatRGB565, Word16(0x8410) },
        { { 1.0f, 0.0f, 0.25f, 0.75f }, kTexFormatARGB32, { 191, 255, 0, 64 } },
        { { 1.0f, 0.0f, 0.25f, 0.75f }, kTexFormatBGRA32, { 64, 0, 255, 191 } },
        { { 1.0f, 0.0f, 0.25f, 0.75f }, kTexFormatABGR32, { 191, 64, 0, 255 } },
        { { 2.0f, -1.0f, 0.0f, 1.0f }, kTexFormatRGB24, { 255, 0, 0 } },   // 8-bit clamps
        { { 1.0f, 0.0f, 1.0f, 0.0f }, kTexFormatARGB4444, Word16(0x0F0F) }, // A 0, R 15, G 0, B 15
        { { 1.0f, 0.0f, 1.0f, 0.0f }, kTexFormatRGBA4444, Word16(0xF0F0) },
        { { 1.0f, 1.0f, 0.0f, 0.49f }, kTexFormatARGB1555, Word16(0x7FE0) }, // alpha bit clear below 0.5
        { { 1.0f, 1.0f, 0.0f, 0.5f }, kTexFormatARGB1555, Word16(0xFFE0) },
        { { 0.0f, 0.0f, 0.0f, 0.2f }, kTexFormatAlpha8, { 51 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        EXPECT_EQ(Packed(c.color, c.format), c.expected);
    }
}

TEST(PixelFormatConversion, UnpackToBytes)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        TextureFormat format;
        std::array<int, 4> expected;
    };
    // Narrow channels widen by repeating their top bits, so a full 5-, 6- or 4-bit code becomes
    // exactly 255. Formats without alpha read as opaque. The word 0xF0F0 appears under both 4444
    // layouts to tell their channel orders apart.
    const Case cases[] = {
        { Word16(0xF800), kTexFormatRGB565, { 255, 0, 0, 255 } },
        { Word16(0x07E0), kTexFormatRGB565, { 0, 255, 0, 255 } },
        { Word16(0x0010), kTexFormatRGB565, { 0, 0, 132, 255 } }, // 16 -> (16 << 3) | (16 >> 2)
        { Word16(0xF0F0), kTexFormatARGB4444, { 0, 255, 0, 255 } },
        { Word16(0xF0F0), kTexFormatRGBA4444, { 255, 0, 255, 0 } },
        { { 7 }, kTexFormatAlpha8, { 255, 255, 255, 7 } },
        { { 1, 2, 3 }, kTexFormatRGB24, { 1, 2, 3, 255 } },
        { { 1, 2, 3 }, kTexFormatBGR24, { 3, 2, 1, 255 } },
        { { 1, 2, 3, 4 }, kTexFormatARGB32, { 2, 3, 4, 1 } },
        { { 1, 2, 3, 4 }, kTexFormatBGRA32, { 3, 2, 1, 4 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        EXPECT_EQ(Channels(UnpackPixelToRGBA32(c.bytes.data(), c.format)), c.expected);
    }
}

TEST(PixelFormatConversion, FloatFormatsRoundTripUnclamped)
{
    // Two channels lie outside 0..1, so a clamp anywhere on the way would change the result.
    const ColorRGBA colour(-2.5f, 0.25f, 3.0f, 0.5f);
    struct Case
    {
        TextureFormat format;
        ColorRGBA expected;
    };
    // Channels that a format does not store come back as 1, not as the value packed: RGFloat loses
    // 3.0 and 0.5 and returns 1 for both.
    const Case cases[] = {
        { kTexFormatARGBFloat, colour },
        { kTexFormatRGBAFloat, colour },
        { kTexFormatRGBAHalf, colour }, // all four are exact halves
        { kTexFormatRGFloat, { -2.5f, 0.25f, 1.0f, 1.0f } },
        { kTexFormatRHalf, { -2.5f, 1.0f, 1.0f, 1.0f } },
        { kTexFormatRGBFloat, { -2.5f, 0.25f, 3.0f, 1.0f } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        uint8_t bytes[16] = {};
        PackPixelFromColor(bytes, colour, c.format);
        const ColorRGBA back = UnpackPixelToColor(bytes, c.format);
        EXPECT_EQ(back.r, c.expected.r);
        EXPECT_EQ(back.g, c.expected.g);
        EXPECT_EQ(back.b, c.expected.b);
        EXPECT_EQ(back.a, c.expected.a);
    }
    // ARGB float stores A first.
    uint8_t argb[16];
    PackPixelFromColor(argb, colour, kTexFormatARGBFloat);
    float first;
    // Copied out because a byte array need not be aligned for a float.
    std::memcpy(&first, argb, 4);
    EXPECT_EQ(first, 0.5f);
    // Half packing truncates: 1/3 keeps the lower half neighbour.
    uint8_t half[2];
    PackPixelFromColor(half, ColorRGBA(1.0f / 3.0f, 0, 0, 0), kTexFormatRHalf);
    uint16_t h;
    std::memcpy(&h, half, 2);
    EXPECT_EQ(h, FloatToHalfTruncate(1.0f / 3.0f));
}

TEST(PixelFormatConversion, RGB9e5)
{
    struct Case
    {
        float r, g, b;
        float er, eg, eb;
    };
    // For 511.5 the step is 1, so the mantissa rounds to 512, one more than nine bits hold. The
    // exponent then rises, the step becomes 2, and mantissa 256 reads back as 512.
    const Case cases[] = {
        { 1.0f, 0.5f, 0.25f, 1.0f, 0.5f, 0.25f },
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
        { 1e9f, -4.0f, 0.0f, 65408.0f, 0.0f, 0.0f }, // clamped to the largest value, negatives to 0
        { 511.5f, 0.0f, 0.0f, 512.0f, 0.0f, 0.0f },  // rounds up to 512: the exponent rises by one
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.r << " " << c.g << " " << c.b);
        uint8_t bytes[4];
        // Alpha goes in as 0, so the 1 expected back must come from the unpacker.
        PackPixelFromColor(bytes, ColorRGBA(c.r, c.g, c.b, 0.0f), kTexFormatRGB9e5Float);
        const ColorRGBA back = UnpackPixelToColor(bytes, kTexFormatRGB9e5Float);
        EXPECT_EQ(back.r, c.er);
        EXPECT_EQ(back.g, c.eg);
        EXPECT_EQ(back.b, c.eb);
        EXPECT_EQ(back.a, 1.0f);
    }
}

TEST(PixelFormatConversion, PackRGB9e5Words)
{
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case
    {
        float r, g, b;
        // Red is in bits 0 to 8, green in 9 to 17, blue in 18 to 26 and the exponent in 27 to 31.
        // A channel is its mantissa x 2^(exponent - 24).
        uint32_t word;
    };
    // With exponent 16 the step is 1/256, so mantissa 256 is 1.0. The largest value is 511 x 2^7 =
    // 65408. Negative and NaN channels pack as 0 without disturbing the others.
    const Case cases[] = {
        { 1.0f, 1.0f, 1.0f, 0x84020100u },       // mantissas 256, exponent 16
        { 0.0f, 0.0f, 0.0f, 0u },
        { 65408.0f, 0.0f, 0.0f, 0xF80001FFu },   // the largest value
        { 1e30f, 0.0f, 0.0f, 0xF80001FFu },      // larger values clamp to it
        { infinity, 0.0f, 0.0f, 0xF80001FFu },
        { -1.0f, std::nanf(""), infinity, 0xFFFC0000u },
        { 1.999f, 0.0f, 0.0f, 0x88000100u },     // the mantissa rounds to 512: the step doubles
        { std::ldexp(1.0f, -20), 0.0f, 0.0f, 0x00000010u }, // exponent 0, step 2^-24
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.r << " " << c.g << " " << c.b);
        EXPECT_EQ(c.word, PackRGB9e5(c.r, c.g, c.b));
    }
}

TEST(PixelFormatConversion, FormatsWithoutConvertersLogAndWriteNothing)
{
    for (TextureFormat format : { kTexFormatR16, kTexFormatYUY2, kTexFormatRG16, kTexFormatR8 })
    {
        SCOPED_TRACE(testing::Message() << "format " << format);
        // Constructed anew for each format, so the count of two below is one message from each of
        // the two pack calls.
        LogCapture log;
        uint8_t bytes[4] = { 9, 9, 9, 9 };
        PackPixelFromColor(bytes, ColorRGBA(1, 1, 1, 1), format);
        PackPixelFromRGBA32(bytes, ColorRGBA32(1, 1, 1, 1), format);
        EXPECT_EQ(log.Count("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats"), 2u);
        EXPECT_EQ(bytes[0], 9);
        ColorRGBA32 kept(1, 2, 3, 4);
        // The overload with a result parameter is used because its colour can be preset, which
        // lets the next check see that it was left alone.
        UnpackPixelToRGBA32(bytes, format, kept);
        EXPECT_EQ(Channels(kept), (std::array<int, 4>{ 1, 2, 3, 4 }));
        EXPECT_TRUE(log.Contains("Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, RGBAHalf or one of "
                                 "supported compressed formats."));
    }
}

TEST(PixelFormatConversion, AddressImageCoordinateRepeatsOrClamps)
{
    struct Case
    {
        int c, size;
        bool clamp;
        int expected;
    };
    // Repeating -5 in 4 adds 8 and gives 3, while -8 lands exactly on 0. INT32_MIN cannot be
    // negated in 32 bits, yet must still wrap: it is 1 above a multiple of 3. Size 0 gives 0 in
    // both modes, with no division by it.
    const Case cases[] = {
        { -1, 4, false, 3 }, { -5, 4, false, 3 }, { -8, 4, false, 0 }, { 9, 4, false, 1 }, { 3, 0, false, 0 },
        { -1, 4, true, 0 },  { 9, 4, true, 3 },   { 5, 0, true, 0 },   { 2, 4, true, 2 },  { INT32_MIN, 3, false, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.c << " in " << c.size << (c.clamp ? " clamped" : " repeated"));
        EXPECT_EQ(c.expected, AddressImageCoordinate(c.c, c.size, c.clamp));
    }
}

TEST(PixelFormatConversion, SetImagePixelAddressesFirst)
{
    Image image(3, 2, kTexFormatRGBA32);
    std::memset(image.pixels, 0, 24);
    struct Case
    {
        int x, y;
        bool clamp;
        int expectedX, expectedY;
    };
    // Each axis wraps by its own size: x 7 in 3 gives 1, and y -3 in 2 gives 1.
    const Case cases[] = {
        { -1, 0, false, 2, 0 }, { -1, 0, true, 0, 0 }, { 3, 1, false, 0, 1 }, { 7, -3, false, 1, 1 }, { 9, 9, true, 2, 1 }, { -4, 0, false, 2, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << (c.clamp ? " clamped" : " wrapped"));
        // Clears all 3 x 2 pixels of 4 bytes, so that the red pixel of the previous case cannot be
        // counted in this one.
        std::memset(image.pixels, 0, 24);
        SetImagePixel(image, c.x, c.y, c.clamp, ColorRGBA(1, 0, 0, 1));
        // Every pixel is read, not just the expected one, so a write to a second place fails too.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(GetImagePixel(image, x, y).r, (x == c.expectedX && y == c.expectedY) ? 1.0f : 0.0f) << x << "," << y;
    }
}
