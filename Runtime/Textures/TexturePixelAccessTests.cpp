// The pixel routines over raw level data: addressing, converters, rectangle checks and their
// messages, and the reads of compressed levels through decoded windows.
#include "Runtime/Textures/TexturePixelAccess.h"

#include "Runtime/Images/PixelFormatConversion.h"
#include "Runtime/Images/TextureDecompression.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Testing/LogCapture.h"

#include <astcenc.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace texturepixelaccesstests
{
// Compares channel by channel with a strict less-than, so a NaN in either colour makes the result
// false instead of slipping through.
bool Near(const ColorRGBA& a, const ColorRGBA& b)
{
    // Half an 8-bit step is about 0.00196 and a full step about 0.0039, so this tolerance absorbs
    // the rounding of one packed channel but still tells neighbouring byte values apart.
    const float e = 0.002f;
    return std::abs(a.r - b.r) < e && std::abs(a.g - b.g) < e && std::abs(a.b - b.b) < e && std::abs(a.a - b.a) < e;
}
} // namespace texturepixelaccesstests

using namespace texturepixelaccesstests;

// Each case writes through an address, checks the raw bytes at the offset worked out by hand, then
// reads back through the same unadjusted coordinates. Write and read must therefore agree on
// wrapping and clamping as well as on the channel layout.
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
        // Offset is (y * 3 + x) * bytes per pixel after addressing. With x -1 wrapped to 2 in row
        // 0 it is 2 * 4 = 8; with x -1 clamped to 0 and y 5 clamped to 1 it is 3 * 4 = 12. The R
        // float case wraps x 4 to 1, giving (3 + 1) * 4 = 16.
        size_t writtenByte;              // the first byte the write must land on
        std::vector<uint8_t> bytes;      // what it writes there
        // Kept apart from the written colour because storage changes it: 0.5 is packed as 128 and
        // comes back as 128 / 255, NaN comes back as 0, and the single-channel float format gives
        // 1 for the channels it does not hold.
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
        // Six pixels at 16 bytes each, more than the 2 or 4 bytes per pixel these formats use, so
        // one size serves every case.
        std::vector<uint8_t> level(6 * 16, 0);
        LogCapture log;
        ASSERT_TRUE(SetTexturePixel(level.data(), 3, 2, c.format, c.clamp, c.x, c.y, c.color));
        EXPECT_EQ(c.bytes, std::vector<uint8_t>(level.begin() + long(c.writtenByte), level.begin() + long(c.writtenByte + c.bytes.size())));
        const ColorRGBA back = GetTexturePixel(level.data(), 3, 2, c.format, c.clamp, c.x, c.y);
        EXPECT_TRUE(Near(c.readBack, back)) << back.r << " " << back.g << " " << back.b << " " << back.a;
        EXPECT_TRUE(log.Entries().empty());
    }
}

// Expected values follow from u * width and v * height with no half-texel shift: u 0.25 on a
// 2-wide level is position 0.5, an equal mix of texels 0 and 1, hence (0.5, 0.5, 0).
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
    // With clamping, a huge u stays on the last column and a huge negative u on the first. In the
    // far left case v 0.6 is position 1.2, whose upper neighbour row 2 clamps back to row 1, so
    // the result is pure blue.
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

// Runs both single-pixel reads and the single-pixel write on each refused input. The reads signal
// refusal by returning white, so the log is what distinguishes a refusal from a white pixel.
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
        // The fill of 7 differs from the all-zero colour passed to the write, so any byte the
        // write touched would show in the final comparison.
        std::vector<uint8_t> level(64, 7);
        uint8_t* data = c.hasData ? level.data() : nullptr;
        LogCapture log;
        const ColorRGBA white(1, 1, 1, 1);
        EXPECT_TRUE(white == GetTexturePixel(data, 2, 2, c.format, false, 0, 0));
        EXPECT_TRUE(white == GetTexturePixelBilinear(data, 2, 2, c.format, false, 0.5f, 0.5f));
        EXPECT_FALSE(SetTexturePixel(data, 2, 2, c.format, false, 0, 0, ColorRGBA(0, 0, 0, 0)));
        // One entry per call, in call order: pixel read, bilinear read, write. A bilinear sample
        // must log once, not once for each texel it would have blended.
        ASSERT_EQ(3u, log.Entries().size());
        EXPECT_EQ(read, log.Entries()[0].message);
        EXPECT_EQ(read, log.Entries()[1].message);
        EXPECT_EQ(write, log.Entries()[2].message);
        EXPECT_EQ(std::vector<uint8_t>(64, 7), level);
    }
}

// Each case fixes the exact message text, including the numbers put into it, and with it which
// check reports when a rectangle breaks more than one rule.
TEST(TexturePixelAccess, RectangleReadRefusals)
{
    const std::vector<uint8_t> pixels(4 * 4 * 4, 7);
    struct Case
    {
        const char* name;
        int format, x, y, w, h;
        const char* message;
    };
    // In the case named for the later test, x is below 0 and -1 + 9 = 8 is also past the width of
    // 4; the message must be the one about the far side. The DXT rectangle covers the whole 4 x 4
    // level and is still refused.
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
        // The value 5 is outside what 8-bit pixels can produce, so finding it afterwards shows
        // that the destination was left alone.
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
    // Reads row 1 only, so the source must be offset by a full packed row of 2 * 2 = 4 bytes. The
    // 5-bit blue maximum 31 must widen to 255, and the missing alpha to 255.
    ASSERT_TRUE(GetTexturePixels32(reinterpret_cast<const uint8_t*>(rgb565), 2, 2, 7, 0, 1, 2, 1, wide));
    EXPECT_TRUE(wide[0] == Color32(0, 0, 255, 255));
    EXPECT_TRUE(wide[1] == Color32(255, 255, 255, 255));
    // Float channels to bytes: clamped, and NaN as 0.
    const float floats[4] = { std::numeric_limits<float>::quiet_NaN(), 2.0f, -1.0f, 0.5f };
    Color32 fromFloat;
    // Channel by channel: NaN gives 0, 2.0 clamps to 255, -1.0 clamps to 0, and 0.5 * 255 = 127.5
    // rounds up to 128.
    ASSERT_TRUE(GetTexturePixels32(reinterpret_cast<const uint8_t*>(floats), 1, 1, 20, 0, 0, 1, 1, &fromFloat));
    EXPECT_TRUE(fromFloat == Color32(0, 255, 0, 128));

    std::vector<uint8_t> rgba(3 * 2 * 4, 0);
    const ColorRGBA two[2] = { ColorRGBA(1, 0, 0, 1), ColorRGBA(0, 0, 1, 0) };
    // The rectangle at (1, 1) begins at byte (1 * 3 + 1) * 4 = 16 and its two pixels run to the
    // end of the 24-byte level. The array length 2 is exactly width * height, the smallest
    // accepted.
    ASSERT_TRUE(SetTexturePixels(rgba.data(), 3, 2, 4, 1, 1, 2, 1, 2, two));
    EXPECT_EQ((std::vector<uint8_t>{ 255, 0, 0, 255, 0, 0, 255, 0 }), std::vector<uint8_t>(rgba.begin() + 16, rgba.end()));
    ColorRGBA back[2];
    ASSERT_TRUE(GetTexturePixels(rgba.data(), 3, 2, 4, 1, 1, 2, 1, back));
    EXPECT_TRUE(Near(two[1], back[1]));

    struct Case
    {
        const char* name;
        int format, x, y, w, h;
        // Element count claimed for the source array, passed separately from the pointer. It can
        // exceed the two colours that really exist, since a refused call must return before
        // reading the source.
        size_t length;
        const char* message;
    };
    // The short array case breaks two rules: 3 is less than 2 * 2, and (5, 5) lies outside the 3 x
    // 2 level. Expecting the array message fixes the order of those checks. In the out of bounds
    // case 2 + 2 = 4 passes the width 3.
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
        // Taken for each case from a level that already holds the two pixels written above, so a
        // partial write or a cleared row would make the comparison fail.
        std::vector<uint8_t> before = rgba;
        LogCapture log;
        EXPECT_FALSE(SetTexturePixels(rgba.data(), 3, 2, c.format, c.x, c.y, c.w, c.h, c.length, two));
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_EQ(c.message, log.Entries()[0].message);
        EXPECT_EQ(before, rgba);
    }
}

namespace texturepixelaccesstests
{
const char* const kCrunch = "Cannot access pixel data of compressed texture formats which cannot be partially decompressed (such as Crunch).";

// Four ETC2 RGB blocks in different modes (individual, differential, T, H), in row order.
std::vector<uint8_t> EtcLevel(int blocks)
{
    static const uint8_t kBlocks[4][8] = { { 0x84, 0x84, 0x84, 0x1C, 0x80, 0x00, 0x80, 0x01 },
                                           { 0x83, 0x00, 0xFC, 0x2B, 0x1E, 0x3C, 0x5A, 0x78 },
                                           { 0xFB, 0x00, 0x88, 0x86, 0x11, 0x00, 0x10, 0x10 },
                                           { 0x40, 0x04, 0x22, 0x22, 0x11, 0x20, 0x10, 0x13 } };
    std::vector<uint8_t> level;
    // Blocks are 8 bytes each and repeat after the fourth, so any count is valid. A level of 8 x 8
    // or 6 x 6 needs 2 x 2 blocks, which uses each of the four once.
    for (int i = 0; i < blocks; ++i)
        level.insert(level.end(), kBlocks[i % 4], kBlocks[i % 4] + 8);
    return level;
}

// The whole level decoded, W x H RGBA32 bytes.
std::vector<uint8_t> DecodeWhole(int format, const std::vector<uint8_t>& level, int w, int h)
{
    // Falls back to 1 when no block width is reported, which keeps the rounding below from
    // dividing by zero and leaves the size unpadded.
    const int block = std::max(GetCompressedBlockWidth(format), 1);
    // Rounds both sides up to whole blocks: a 10-pixel side with 6-pixel blocks becomes (10 + 5) /
    // 6 * 6 = 12. The block width is used for the height too, so this helper suits square blocks
    // only.
    const int pw = (w + block - 1) / block * block, ph = (h + block - 1) / block * block;
    std::vector<uint8_t> padded(size_t(pw) * size_t(ph) * 4);
    // EXPECT rather than ASSERT, because a fatal gtest assertion can only be used in a function
    // returning void.
    EXPECT_TRUE(DecompressNativeTextureFormat(format, w, h, level.data(), pw, ph, padded.data(), level.size()));
    std::vector<uint8_t> whole(size_t(w) * size_t(h) * 4);
    // Crops the padding by copying the first w pixels of each row, stepping pw pixels in the
    // source and w in the result. A single copy would shift every row after the first whenever the
    // two differ.
    for (int y = 0; y < h; ++y)
        std::memcpy(whole.data() + size_t(y) * size_t(w) * 4, padded.data() + size_t(y) * size_t(pw) * 4, size_t(w) * 4);
    return whole;
}

// Scales bytes by 1 / 255 so that decoded RGBA32 pixels can be compared with the float colours the
// reads return. The coordinates must be inside the image; nothing is clamped here.
ColorRGBA ColourAt(const std::vector<uint8_t>& rgba, int w, int x, int y)
{
    const uint8_t* p = rgba.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
    return ColorRGBA(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
}

// ASTC blocks of a gradient made with astcenc's compressor (LDR, RGBA).
std::vector<uint8_t> AstcLevel(int w, int h, int block)
{
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            uint8_t* p = pixels.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
            // Red follows x, green follows y and blue mixes both, so pixels read from a wrong
            // column, row or block are likely to differ from the expected ones.
            p[0] = uint8_t(x * 255 / (w - 1)), p[1] = uint8_t(y * 255 / (h - 1)), p[2] = uint8_t((x * y * 7) & 255), p[3] = 255;
        }
    astcenc_config config;
    astcenc_context* context = nullptr;
    // An ASTC block takes 16 bytes whatever its footprint. A 10 x 10 level with 6 x 6 blocks needs
    // 2 x 2 of them, 64 bytes.
    std::vector<uint8_t> blocks(size_t((w + block - 1) / block) * size_t((h + block - 1) / block) * 16);
    if (astcenc_config_init(ASTCENC_PRF_LDR, unsigned(block), unsigned(block), 1, ASTCENC_PRE_FAST, 0, &config) != ASTCENC_SUCCESS ||
        astcenc_context_alloc(&config, 1, &context) != ASTCENC_SUCCESS)
        return {};
    void* slices[1] = { pixels.data() };
    astcenc_image image{ unsigned(w), unsigned(h), 1, ASTCENC_TYPE_U8, slices };
    const astcenc_swizzle swizzle = { ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A };
    // The context was allocated for one thread, so this single call with thread index 0 compresses
    // the whole image. The outcome is kept in a flag so that the context is freed on success and
    // failure alike.
    const bool ok = astcenc_compress_image(context, &image, &swizzle, blocks.data(), blocks.size(), 0) == ASTCENC_SUCCESS;
    astcenc_context_free(context);
    return ok ? blocks : std::vector<uint8_t>();
}
} // namespace texturepixelaccesstests

// Compares single-pixel and bilinear reads with blocks decoded directly, then checks the formats
// that single-pixel reads refuse.
TEST(TexturePixelAccess, CompressedPixelsReadThroughTheirBlock)
{
    // 8 x 8 ETC2: pixel (5, 6) is pixel (1, 2) of block (1, 1), the fourth in the data.
    const std::vector<uint8_t> level = EtcLevel(4);
    ASSERT_EQ(level.size(), CalculateImageSize(8, 8, kTexFormatETC2_RGB));
    std::vector<uint8_t> block(4 * 4 * 4);
    // Decodes the fourth block by itself, from byte 3 * 8 = 24, so the expected pixel does not
    // depend on how a larger level is walked.
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC2_RGB, 4, 4, level.data() + 24, 4, 4, block.data(), 8));
    const ColorRGBA expected = ColourAt(block, 4, 1, 2);
    const std::vector<uint8_t> whole = DecodeWhole(kTexFormatETC2_RGB, level, 8, 8);
    struct Case
    {
        const char* what;
        int format, width, height, x, y;
        bool clamp;
        ColorRGBA colour;
    };
    // Wrapping takes 13 to 5 and -2 to 6, the same pixel as the first case; clamping takes (100,
    // -5) to (7, 0). A 6 x 6 level still has two blocks per row, so its pixel (5, 5) is pixel (1,
    // 1) of the block at byte 24.
    const Case cases[] = {
        { "inside", kTexFormatETC2_RGB, 8, 8, 5, 6, false, expected },
        { "wrapped", kTexFormatETC2_RGB, 8, 8, 13, -2, false, expected },
        { "clamped", kTexFormatETC2_RGB, 8, 8, 100, -5, true, ColourAt(whole, 8, 7, 0) },
        { "ETC1 data in the same blocks", kTexFormatETC_RGB4, 8, 8, 5, 6, false, expected },
        { "a 6 x 6 level's edge block", kTexFormatETC2_RGB, 6, 6, 5, 5, false, ColourAt(block, 4, 1, 1) },
        { "a 2 x 2 level in one block", kTexFormatETC2_RGB, 2, 2, 1, 1, false, ColourAt(DecodeWhole(kTexFormatETC2_RGB, level, 4, 4), 4, 1, 1) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Exactly the level's bytes, so a read past them is caught by the address sanitizer.
        const std::vector<uint8_t> data(level.begin(), level.begin() + std::ptrdiff_t(CalculateImageSize(c.width, c.height, c.format)));
        LogCapture log;
        EXPECT_TRUE(Near(GetTexturePixel(data.data(), c.width, c.height, c.format, c.clamp, c.x, c.y), c.colour));
        EXPECT_TRUE(log.Entries().empty());
    }

    // Bilinear samples: inside the level from one 2 x 2 window, at the edge addressed one by one.
    const ColorRGBA s00 = ColourAt(whole, 8, 3, 3), s10 = ColourAt(whole, 8, 4, 3), s01 = ColourAt(whole, 8, 3, 4), s11 = ColourAt(whole, 8, 4, 4);
    // The position is column 3.5 and row 3.25: columns 3 and 4 weigh one half each, row 3 weighs
    // 0.75 and row 4 weighs 0.25, as the expected red value spells out.
    const ColorRGBA inside = GetTexturePixelBilinear(level.data(), 8, 8, kTexFormatETC2_RGB, false, 3.5f / 8.0f, 3.25f / 8.0f);
    EXPECT_NEAR(inside.r, (s00.r * 0.5f + s10.r * 0.5f) * 0.75f + (s01.r * 0.5f + s11.r * 0.5f) * 0.25f, 1e-5f);
    // Position 1.0 is column 8 and row 8, which wrap to 0 with no fraction left, so the result is
    // texel (0, 0) alone.
    EXPECT_TRUE(Near(GetTexturePixelBilinear(level.data(), 8, 8, kTexFormatETC2_RGB, false, 1.0f, 1.0f), ColourAt(whole, 8, 0, 0)));

    // Formats read only whole, or not at all, give white from the single-pixel reads.
    const std::vector<uint8_t> other(64, 0x5A);
    for (int format : { kTexFormatPVRTC_RGB4, kTexFormatDXT1, kTexFormatEAC_R })
    {
        SCOPED_TRACE(testing::Message() << "format " << format);
        LogCapture log;
        EXPECT_TRUE(Near(GetTexturePixel(other.data(), 8, 8, format, false, 1, 1), ColorRGBA(1, 1, 1, 1)));
        EXPECT_TRUE(log.Contains("Unsupported texture format"));
    }
}

// The reference comes from the same decoder run over the whole level, so a mismatch points at the
// choice of blocks or the copying out of the window, not at the decoding itself.
TEST(TexturePixelAccess, CompressedRectanglesEqualTheDecodedLevel)
{
    struct Case
    {
        const char* what;
        int format, width, height, x, y, w, h;
    };
    const Case cases[] = {
        { "ETC2 across four blocks", kTexFormatETC2_RGB, 8, 8, 3, 2, 3, 4 },
        { "ETC2 at a 6 x 6 level's edge", kTexFormatETC2_RGB, 6, 6, 3, 3, 3, 3 },
        { "ETC2 the whole level", kTexFormatETC2_RGB, 8, 8, 0, 0, 8, 8 },
        { "ASTC 6x6: 5 x 3 across four blocks", kTexFormatASTC_RGBA_6x6, 12, 12, 4, 4, 5, 3 },
        { "ASTC 6x6 at a 10 x 10 level's edge", kTexFormatASTC_RGB_6x6, 10, 10, 5, 7, 5, 3 },
        { "ASTC 4x4 one pixel", kTexFormatASTC_RGBA_4x4, 8, 8, 7, 7, 1, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> level = IsASTCTextureFormat(c.format) ? AstcLevel(c.width, c.height, GetCompressedBlockWidth(c.format))
                                                                       : EtcLevel(int(CalculateImageSize(c.width, c.height, c.format) / 8));
        // Also stops the case when the ASTC encoder failed and returned an empty level, before
        // anything reads from it.
        ASSERT_EQ(level.size(), CalculateImageSize(c.width, c.height, c.format));
        const std::vector<uint8_t> whole = DecodeWhole(c.format, level, c.width, c.height);
        std::vector<ColorRGBA> colours(size_t(c.w) * size_t(c.h));
        std::vector<Color32> bytes(colours.size());
        ASSERT_TRUE(GetTexturePixels(level.data(), c.width, c.height, c.format, c.x, c.y, c.w, c.h, colours.data()));
        ASSERT_TRUE(GetTexturePixels32(level.data(), c.width, c.height, c.format, c.x, c.y, c.w, c.h, bytes.data()));
        for (int j = 0; j < c.h; ++j)
            for (int i = 0; i < c.w; ++i)
            {
                // The reference is indexed with the level's width and the output with the
                // rectangle's. In the first case i 2, j 3 is level pixel (5, 5), reference index 5
                // * 8 + 5 = 45, and output index 3 * 3 + 2 = 11.
                const uint8_t* p = whole.data() + (size_t(c.y + j) * size_t(c.width) + size_t(c.x + i)) * 4;
                const size_t at = size_t(j) * size_t(c.w) + size_t(i);
                // Bytes must match exactly, since no conversion lies between the decoded window
                // and the 8-bit result; the float colours below get a tolerance.
                EXPECT_TRUE(bytes[at] == Color32(p[0], p[1], p[2], p[3])) << "pixel " << i << "," << j;
                EXPECT_TRUE(Near(colours[at], ColourAt(whole, c.width, c.x + i, c.y + j))) << "pixel " << i << "," << j;
            }
    }
}

// A PVRTC rectangle is accepted only when it starts at (0, 0) and has the level's full size. Other
// rectangles inside the level are refused with one message and an untouched destination.
TEST(TexturePixelAccess, WholeImageFormatsReadOnlyWhole)
{
    // PVRTC 4 bpp: 8 x 8 (a 2 x 2 grid) and 4 x 4 (the same grid, its top-left quarter shown).
    std::vector<uint8_t> level(32);
    // A fixed arithmetic pattern gives the 32 bytes varied content that is the same on every run.
    for (size_t i = 0; i < level.size(); ++i)
        level[i] = uint8_t(i * 53 + 11);
    const std::vector<uint8_t> whole8 = DecodeWhole(kTexFormatPVRTC_RGBA4, level, 8, 8);
    struct Case
    {
        int side, x, y, w, h;
        bool reads;
    };
    // The last two rectangles lie within the 8 x 8 level, so their refusal comes from not covering
    // it: one is a corner, the other misses a single column.
    const Case cases[] = { { 8, 0, 0, 8, 8, true }, { 4, 0, 0, 4, 4, true }, { 8, 0, 0, 2, 2, false }, { 8, 1, 0, 7, 8, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.side << " x " << c.side << ", " << c.w << " x " << c.h << " at " << c.x << "," << c.y);
        std::vector<Color32> out(size_t(c.w) * size_t(c.h), Color32(1, 2, 3, 4));
        LogCapture log;
        EXPECT_EQ(GetTexturePixels32(level.data(), c.side, c.side, kTexFormatPVRTC_RGBA4, c.x, c.y, c.w, c.h, out.data()), c.reads);
        if (!c.reads)
        {
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_EQ(log.Entries()[0].message, kCrunch);
            EXPECT_TRUE(out[0] == Color32(1, 2, 3, 4));
            continue;
        }
        EXPECT_TRUE(log.Entries().empty());
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
            {
                // The row step stays 8 for the 4 x 4 level as well, because its expected pixels
                // are the top-left part of the 8 x 8 decode.
                const uint8_t* p = whole8.data() + (size_t(y) * 8 + size_t(x)) * 4;
                EXPECT_TRUE(out[size_t(y) * size_t(c.w) + size_t(x)] == Color32(p[0], p[1], p[2], p[3])) << "pixel " << x << "," << y;
            }
    }

    // DXT and EAC stay refused with the same message.
    for (int format : { kTexFormatDXT5, kTexFormatEAC_RG, kTexFormatATC_RGB4 })
    {
        SCOPED_TRACE(testing::Message() << "format " << format);
        std::vector<ColorRGBA> out(16);
        LogCapture log;
        // The rectangle is the whole level, so unlike PVRTC these formats are refused even without
        // a partial read.
        const bool read = GetTexturePixels(level.data(), 4, 4, format, 0, 0, 4, 4, out.data());
        EXPECT_FALSE(read);
        EXPECT_EQ(log.Entries().size(), 1u);
    }
}

// Random content exercises the rectangle loops far from special values, and the offset rectangle,
// narrower than the level, makes wrong row steps visible in its second row.
TEST(TexturePixelAccess, RectangleLoopsMatchTheSinglePixelConverters)
{
    // Each readable plain format over random bytes (finite floats), a 3 x 2 rectangle at (1, 1)
    // of a 5 x 4 level: the row loops against one unpacker call per pixel.
    std::mt19937 random(11);
    for (int format : { 1, 3, 4, 5, 7, 14, 17, 20, 22 })
    {
        SCOPED_TRACE(testing::Message() << "format " << format);
        const int bpp = GetBytesFromTextureFormat(format);
        std::vector<uint8_t> level(size_t(5 * 4 * bpp));
        for (size_t i = 0; i < level.size(); ++i)
            level[i] = uint8_t(random());
        // Masking the high byte of each little-endian half clears the sign and two of the five
        // exponent bits. The exponent can then never be all ones, which rules out infinities and
        // NaN; a NaN would fail the equality test below even when both sides agree.
        if (format == 17)
            for (size_t i = 0; i < level.size(); i += 2)
                level[i + 1] &= 0x3B;
        if (format == 20)
            for (size_t i = 0; i < level.size(); i += 4)
            {
                // Gives -1.0 to 2.996 in steps of 0.004, finite but beyond 0 to 1 on both sides,
                // so the 8-bit reads must clamp as well as scale.
                const float f = float(random() % 1000) / 250.0f - 1.0f;
                std::memcpy(level.data() + i, &f, 4);
            }
        std::vector<ColorRGBA> colours(6);
        std::vector<Color32> bytes(6);
        ASSERT_TRUE(GetTexturePixels(level.data(), 5, 4, format, 1, 1, 3, 2, colours.data()));
        ASSERT_TRUE(GetTexturePixels32(level.data(), 5, 4, format, 1, 1, 3, 2, bytes.data()));
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 3; ++i)
            {
                // Finds the source pixel independently of the rectangle code: for i 2, j 1 it is
                // pixel (1 + 1) * 5 + 1 + 2 = 13 of the level, times the bytes per pixel.
                const uint8_t* p = level.data() + size_t(((1 + j) * 5 + 1 + i) * bpp);
                const ColorRGBA c = UnpackPixelToColor(p, format);
                const ColorRGBA& got = colours[size_t(j * 3 + i)];
                // Exact equality instead of a tolerance: the row loops have to give the very same
                // floats as the single-pixel converter, so a loop that rounds or scales
                // differently fails here.
                EXPECT_TRUE(got.r == c.r && got.g == c.g && got.b == c.b && got.a == c.a) << "pixel " << i << "," << j;
                EXPECT_TRUE(bytes[size_t(j * 3 + i)] == UnpackPixelToRGBA32(p, format)) << "pixel " << i << "," << j;
            }
    }
}
