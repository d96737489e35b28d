// The pixel routines over raw level data: addressing, converters, rectangle checks and their
// messages.
#include "Runtime/Textures/TexturePixelAccess.h"

#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace texturepixelaccesstests
{
bool Near(const ColorRGBA& a, const ColorRGBA& b)
{
    const float e = 0.002f;
    return std::abs(a.r - b.r) < e && std::abs(a.g - b.g) < e && std::abs(a.b - b.b) < e && std::abs(a.a - b.a) < e;
}
} // namespace texturepixelaccesstests

using namespace texturepixelaccesstests;

TEST(TexturePixelAccess, AddressingRepeatsOrClamps)
{
    struct Case
    {
        int c, size;
        bool clamp;
        int expected;
    };
    const Case cases[] = {
        { -1, 4, false, 3 }, { -5, 4, false, 3 }, { -8, 4, false, 0 }, { 9, 4, false, 1 }, { 3, 0, false, 0 },
        { -1, 4, true, 0 },  { 9, 4, true, 3 },   { 5, 0, true, 0 },   { 2, 4, true, 2 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.c << " in " << c.size << (c.clamp ? " clamped" : " repeated"));
        EXPECT_EQ(c.expected, AddressTextureCoordinate(c.c, c.size, c.clamp));
    }
}

TEST(TexturePixelAccess, ConvertersOfThePlainFormats)
{
    struct Case
    {
        const char* name;
        int format;
        std::vector<uint8_t> bytes;
        ColorRGBA color;
    };
    const Case cases[] = {
        { "RGB565 red", 7, { 0x00, 0xF8 }, ColorRGBA(1, 0, 0, 1) },
        { "ARGB4444 green", 2, { 0xF0, 0xF0 }, ColorRGBA(0, 1, 0, 1) },
        { "the same word as RGBA4444", 13, { 0xF0, 0xF0 }, ColorRGBA(1, 0, 1, 0) },
        { "Alpha8", 1, { 51 }, ColorRGBA(1, 1, 1, 0.2f) },
        { "BGRA32", 14, { 0, 51, 255, 102 }, ColorRGBA(1, 0.2f, 0, 0.4f) },
        { "R half", 15, { 0x00, 0x38 }, ColorRGBA(0.5f, 1, 1, 1) },
        { "RGB9e5 one", 22, { 0x00, 0x01, 0x00, 0x80 }, ColorRGBA(0, 0, 0, 1) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ColorRGBA out(9, 9, 9, 9);
        ASSERT_TRUE(UnpackTexturePixelToColor(c.bytes.data(), c.format, out));
        if (c.format == 22)
        {
            // Mantissa 256 of R with exponent 16: 256 * 2^(16 - 24) = 1.
            EXPECT_FLOAT_EQ(1.0f, out.r);
            continue;
        }
        EXPECT_TRUE(Near(c.color, out)) << out.r << " " << out.g << " " << out.b << " " << out.a;
    }
    // Float formats pack and unpack exactly, RGB9e5 nearly.
    for (int format : { 6, 17, 20, 22 })
    {
        SCOPED_TRACE(format);
        uint8_t pixel[16] = {};
        const ColorRGBA color(0.25f, 0.5f, 0.75f, format == 22 ? 1.0f : 0.125f);
        ASSERT_TRUE(PackTexturePixelFromColor(pixel, color, format));
        ColorRGBA back;
        ASSERT_TRUE(UnpackTexturePixelToColor(pixel, format, back));
        EXPECT_TRUE(Near(color, back));
    }
    uint8_t none[4] = { 1, 2, 3, 4 };
    EXPECT_FALSE(PackTexturePixelFromColor(none, ColorRGBA(0, 0, 0, 0), 9));
    EXPECT_EQ(1, none[0]);
}

TEST(TexturePixelAccess, RectangleReadRefusals)
{
    const std::vector<uint8_t> pixels(4 * 4 * 4, 7);
    struct Case
    {
        const char* name;
        int format, x, y, w, h;
        const char* message;
    };
    const Case cases[] = {
        { "zero width", 4, 0, 0, 0, 1, "Width and height must be positive" },
        { "negative x alone", 4, -1, 0, 2, 2, "Texture rectangle is out of bounds (-1 < 0)" },
        { "the later test wins", 4, -1, 0, 9, 2, "Texture rectangle is out of bounds (-1 + 9 > 4)" },
        { "past the top", 4, 0, 3, 1, 2, "Texture rectangle is out of bounds (3 + 2 > 4)" },
        { "DXT", 10, 0, 0, 4, 4, "Cannot access pixel data of compressed texture formats which cannot be partially decompressed (such as Crunch)." },
        { "an unreadable plain format", 9, 0, 0, 1, 1,
          "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, RGBAHalf or one of supported compressed formats." },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<ColorRGBA> out(64, ColorRGBA(5, 5, 5, 5));
        LogCapture log;
        EXPECT_FALSE(GetTexturePixels(pixels.data(), 4, 4, c.format, c.x, c.y, c.w, c.h, out.data()));
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_EQ(c.message, log.Entries()[0].message);
        EXPECT_EQ(5.0f, out[0].r); // nothing written
    }
}

TEST(TexturePixelAccess, RectangleReadsAndWrites)
{
    // 2 x 2 RGB565: row 0 red, green; row 1 blue, white.
    const uint16_t rgb565[4] = { 0xF800, 0x07E0, 0x001F, 0xFFFF };
    Color32 wide[2];
    ASSERT_TRUE(GetTexturePixels32(reinterpret_cast<const uint8_t*>(rgb565), 2, 2, 7, 0, 1, 2, 1, wide));
    EXPECT_TRUE(wide[0] == Color32(0, 0, 255, 255));
    EXPECT_TRUE(wide[1] == Color32(255, 255, 255, 255));

    std::vector<uint8_t> rgba(3 * 2 * 4, 0);
    const ColorRGBA two[2] = { ColorRGBA(1, 0, 0, 1), ColorRGBA(0, 0, 1, 0) };
    ASSERT_TRUE(SetTexturePixels(rgba.data(), 3, 2, 4, 1, 1, 2, 1, 2, two));
    EXPECT_EQ((std::vector<uint8_t>{ 255, 0, 0, 255, 0, 0, 255, 0 }), std::vector<uint8_t>(rgba.begin() + 16, rgba.end()));
    ColorRGBA back[2];
    ASSERT_TRUE(GetTexturePixels(rgba.data(), 3, 2, 4, 1, 1, 2, 1, back));
    EXPECT_TRUE(Near(two[1], back[1]));

    struct Case
    {
        const char* name;
        int format, x, y, w, h;
        size_t length;
        const char* message;
    };
    const Case refusals[] = {
        { "BGRA32 is not writable", 14, 0, 0, 1, 1, 1, "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats" },
        { "compressed", 12, 0, 0, 1, 1, 1, "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats" },
        { "short array before the bounds", 4, 5, 5, 2, 2, 3, "Array size must be at least width*height" },
        { "out of bounds", 4, 2, 0, 2, 1, 2, "Texture rectangle is out of bounds" },
        { "zero height", 4, 0, 0, 1, 0, 2, "Width and height must be positive" },
    };
    for (const Case& c : refusals)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> before = rgba;
        LogCapture log;
        EXPECT_FALSE(SetTexturePixels(rgba.data(), 3, 2, c.format, c.x, c.y, c.w, c.h, c.length, two));
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_EQ(c.message, log.Entries()[0].message);
        EXPECT_EQ(before, rgba);
    }
}
