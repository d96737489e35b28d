// The pixel routines over raw level data: addressing, converters, rectangle checks and their
// messages.
#include "Runtime/Textures/TexturePixelAccess.h"

#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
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

TEST(TexturePixelAccess, SinglePixelReadsAndWrites)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        int format;
        bool clamp;
        int x, y;
        ColorRGBA color;
        size_t writtenByte;              // the first byte the write must land on
        std::vector<uint8_t> bytes;      // what it writes there
        ColorRGBA readBack;
    };
    // 3 x 2 levels; a write addressed outside lands on the addressed pixel.
    const Case cases[] = {
        { "RGBA32 wrapped from x -1", 4, false, -1, 0, ColorRGBA(1, 0.5f, 0, 1), 8, { 255, 128, 0, 255 }, ColorRGBA(1, 128 / 255.0f, 0, 1) },
        { "RGBA32 clamped from x -1", 4, true, -1, 5, ColorRGBA(0, 0, 1, 0), 12, { 0, 0, 255, 0 }, ColorRGBA(0, 0, 1, 0) },
        { "NaN packs as 0", 4, false, 1, 0, ColorRGBA(nan, 1, nan, 1), 4, { 0, 255, 0, 255 }, ColorRGBA(0, 1, 0, 1) },
        { "ARGB4444 nibbles", 2, false, 0, 1, ColorRGBA(1, 0, 1, 0), 6, { 0x0F, 0x0F }, ColorRGBA(1, 0, 1, 0) },
        { "R float unclamped", 18, false, 4, 1, ColorRGBA(-2, 0, 0, 0), 16, { 0, 0, 0, 0xC0 }, ColorRGBA(-2, 1, 1, 1) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> level(6 * 16, 0);
        LogCapture log;
        ASSERT_TRUE(SetTexturePixel(level.data(), 3, 2, c.format, c.clamp, c.x, c.y, c.color));
        EXPECT_EQ(c.bytes, std::vector<uint8_t>(level.begin() + long(c.writtenByte), level.begin() + long(c.writtenByte + c.bytes.size())));
        const ColorRGBA back = GetTexturePixel(level.data(), 3, 2, c.format, c.clamp, c.x, c.y);
        EXPECT_TRUE(Near(c.readBack, back)) << back.r << " " << back.g << " " << back.b << " " << back.a;
        EXPECT_TRUE(log.Entries().empty());
    }
}

TEST(TexturePixelAccess, BilinearSamplesAtAnyFloatPosition)
{
    // 2 x 2 RGBA32: red, green / blue, white. Positions that are not numbers or lie beyond the
    // int range still sample texels of the level.
    const uint8_t level[16] = { 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255 };
    const float nan = std::numeric_limits<float>::quiet_NaN(), huge = 1e20f;
    struct Case
    {
        const char* name;
        float u, v;
        bool clamp;
        ColorRGBA expected;
    };
    const Case cases[] = {
        { "texel 0", 0.0f, 0.0f, false, ColorRGBA(1, 0, 0, 1) },
        { "halfway along row 0", 0.25f, 0.0f, true, ColorRGBA(0.5f, 0.5f, 0, 1) },
        { "NaN is texel 0", nan, nan, false, ColorRGBA(1, 0, 0, 1) },
        { "far right, clamped", huge, 0.0f, true, ColorRGBA(0, 1, 0, 1) },
        { "far left, clamped", -huge, 0.6f, true, ColorRGBA(0, 0, 1, 1) },
        { "far away, repeated", huge, huge, false, ColorRGBA(1, 0, 0, 1) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ColorRGBA got = GetTexturePixelBilinear(level, 2, 2, 4, c.clamp, c.u, c.v);
        EXPECT_TRUE(Near(c.expected, got)) << got.r << " " << got.g << " " << got.b << " " << got.a;
    }
}

TEST(TexturePixelAccess, SinglePixelRefusalsGiveWhiteAndWriteNothing)
{
    const char* const read =
        "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, RGBAHalf or one of supported compressed formats.";
    const char* const write = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";
    struct Case
    {
        const char* name;
        int format;
        bool hasData;
    };
    const Case cases[] = {
        { "a plain format with no converter", 9, true },
        { "a compressed format", 12, true },
        { "an image-only layout", 1000, true },
        { "no pixels", 4, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> level(64, 7);
        uint8_t* data = c.hasData ? level.data() : nullptr;
        LogCapture log;
        const ColorRGBA white(1, 1, 1, 1);
        EXPECT_TRUE(white == GetTexturePixel(data, 2, 2, c.format, false, 0, 0));
        EXPECT_TRUE(white == GetTexturePixelBilinear(data, 2, 2, c.format, false, 0.5f, 0.5f));
        EXPECT_FALSE(SetTexturePixel(data, 2, 2, c.format, false, 0, 0, ColorRGBA(0, 0, 0, 0)));
        ASSERT_EQ(3u, log.Entries().size());
        EXPECT_EQ(read, log.Entries()[0].message);
        EXPECT_EQ(read, log.Entries()[1].message);
        EXPECT_EQ(write, log.Entries()[2].message);
        EXPECT_EQ(std::vector<uint8_t>(64, 7), level);
    }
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
    // Float channels to bytes: clamped, and NaN as 0.
    const float floats[4] = { std::numeric_limits<float>::quiet_NaN(), 2.0f, -1.0f, 0.5f };
    Color32 fromFloat;
    ASSERT_TRUE(GetTexturePixels32(reinterpret_cast<const uint8_t*>(floats), 1, 1, 20, 0, 0, 1, 1, &fromFloat));
    EXPECT_TRUE(fromFloat == Color32(0, 255, 0, 128));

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
