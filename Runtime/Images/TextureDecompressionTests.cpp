/*
 * Checks the software texture decoders against pixel values worked out by hand, and checks what
 * happens to the destination when a request is refused. Destinations are mostly filled with 0xCD
 * first, so bytes that a decoder left alone can be told from bytes it wrote. Two refusal contracts
 * are pinned down: DecompressTextureImage zeroes the destination, while
 * DecompressNativeTextureFormat leaves it as it was. The table-driven tests run their rows under a
 * SCOPED_TRACE, so a failure names its row and the remaining rows still run. One test installs a
 * format support query and has to clear it again before it ends.
 */
#include "Runtime/Images/TextureDecompression.h"

#include "Runtime/Images/TextureDecompressionBlocks.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace
{
// One expected texel of an RGBA32 image. Tables list only the texels that tell one decoding rule
// from another, so a passing row does not vouch for the texels it leaves out.
struct Pixel
{
    int x, y;
    uint8_t r, g, b, a;
};

// Decodes tightly packed blocks into a w x h RGBA32 image whose rows are exactly w pixels long.
// The real byte count of the blocks is passed along, so a table row with too few bytes for its
// image shows up as a refused decode.
std::vector<uint8_t> Decode(TextureFormat format, const std::vector<uint8_t>& blocks, int w, int h)
{
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4, 0xCD);
    // This has to be an EXPECT: the ASSERT macros return without a value, which does not compile
    // in a function that returns the image. After a failure the caller still gets a buffer of full
    // size to compare.
    EXPECT_TRUE(DecompressTextureImage(format, kTexFormatRGBA32, w, h, blocks.data(), w, h, out.data(), blocks.size()));
    return out;
}

// The width is the row length of the buffer in pixels, not the width of the image. Callers that
// decode into a wider destination must pass the destination's width, or rows after the first are
// read from the wrong place.
void ExpectPixels(const std::vector<uint8_t>& rgba, int width, const std::vector<Pixel>& pixels)
{
    for (const Pixel& p : pixels)
    {
        const uint8_t* q = rgba.data() + (p.y * width + p.x) * 4;
        // The channels are widened to int so that a mismatch prints as numbers; gtest would show
        // uint8_t values as characters.
        EXPECT_EQ((std::array<int, 4>{ q[0], q[1], q[2], q[3] }), (std::array<int, 4>{ p.r, p.g, p.b, p.a })) << "pixel " << p.x << "," << p.y;
    }
}
} // namespace

// Blocks worked out by hand from the block definitions; each row names the mode it exercises.
TEST(TextureDecompression, SingleBlocksDecodeExactly)
{
    struct Case
    {
        const char* what;
        TextureFormat format;
        // In the 16-byte formats with separate alpha, the 8 alpha bytes come first and the 8
        // colour bytes second. The ETC2 RGBA8 rows reuse the colour half of the flipped
        // differential row, so their colours are already known and only the alpha is new.
        std::vector<uint8_t> block;
        // Selector order differs between the families. ETC and EAC selectors run down the columns,
        // so the second one belongs to (0,1); DXT and BC selectors run along the rows, so the
        // second one belongs to (1,0).
        std::vector<Pixel> pixels;
    };
    // First row traced: 0x84 gives the two halves the 4-bit values 8 and 4, which widen to 136 and
    // 68, and 0x1C picks tables 0 (2, 8) and 7 (47, 183) with no flip. So (0,0) is 136 + 8 = 144,
    // (2,0) is 68 + 47 = 115, and (3,3) is 68 - 183, clamped to 0. The T, H and planar rows are
    // chosen by a 5-bit base plus its 3-bit delta leaving 0-31: red 0xFB is 31 + 3 = 34, while
    // green or blue 0x04 is 0 - 4.
    const Case cases[] = {
        { "ETC individual, side by side: tables 0 and 7, clamped at 0",
          kTexFormatETC2_RGB,
          { 0x84, 0x84, 0x84, 0x1C, 0x80, 0x00, 0x80, 0x01 },
          { { 0, 0, 144, 144, 144, 255 }, { 1, 0, 138, 138, 138, 255 }, { 2, 0, 115, 115, 115, 255 }, { 3, 3, 0, 0, 0, 255 } } },
        { "ETC1 data through the same decoder",
          kTexFormatETC_RGB4,
          { 0x84, 0x84, 0x84, 0x1C, 0x80, 0x00, 0x80, 0x01 },
          { { 0, 0, 144, 144, 144, 255 }, { 3, 3, 0, 0, 0, 255 } } },
        { "ETC differential, flipped: top and bottom halves, blue clamped at 255",
          kTexFormatETC2_RGB,
          { 0x83, 0x00, 0xFC, 0x2B, 0x00, 0x00, 0x00, 0x00 },
          { { 0, 0, 137, 5, 255, 255 }, { 3, 1, 137, 5, 255, 255 }, { 0, 2, 165, 9, 231, 255 }, { 3, 3, 165, 9, 231, 255 } } },
        { "ETC2 T mode (red overflows): distance 11",
          kTexFormatETC2_RGB,
          { 0xFB, 0x00, 0x88, 0x86, 0x11, 0x00, 0x10, 0x10 },
          { { 0, 0, 255, 0, 0, 255 }, { 1, 0, 147, 147, 147, 255 }, { 2, 0, 136, 136, 136, 255 }, { 3, 0, 125, 125, 125, 255 },
            { 2, 2, 255, 0, 0, 255 } } },
        { "ETC2 H mode (green overflows): first colour ordered above, distance 6",
          kTexFormatETC2_RGB,
          { 0x40, 0x04, 0x22, 0x22, 0x11, 0x00, 0x10, 0x10 },
          { { 0, 0, 142, 6, 6, 255 }, { 1, 0, 130, 0, 0, 255 }, { 2, 0, 74, 74, 74, 255 }, { 3, 0, 62, 62, 62, 255 } } },
        { "ETC2 planar (blue overflows)",
          kTexFormatETC2_RGB,
          { 0x40, 0x00, 0x04, 0x7F, 0x00, 0x00, 0x00, 0x3F },
          { { 0, 0, 130, 0, 0, 255 }, { 3, 0, 224, 0, 0, 255 }, { 0, 3, 33, 0, 191, 255 }, { 3, 3, 126, 0, 191, 255 }, { 1, 1, 129, 0, 64, 255 } } },
        { "punch-through, opaque bit clear: every index 10 is transparent black",
          kTexFormatETC2_RGBA1,
          { 0x80, 0x80, 0x80, 0x00, 0xFF, 0xFF, 0x00, 0x00 },
          { { 0, 0, 0, 0, 0, 0 }, { 3, 3, 0, 0, 0, 0 }, { 1, 2, 0, 0, 0, 0 } } },
        { "punch-through, opaque bit clear: low-bit-0 indices keep the base colour",
          kTexFormatETC2_RGBA1,
          { 0x80, 0x80, 0x80, 0x00, 0x11, 0x00, 0x01, 0x10 },
          { { 0, 0, 132, 132, 132, 255 }, { 1, 0, 140, 140, 140, 255 }, { 2, 0, 124, 124, 124, 255 }, { 3, 0, 0, 0, 0, 0 } } },
        { "punch-through, opaque bit set: ordinary differential block",
          kTexFormatETC2_RGBA1,
          { 0x80, 0x80, 0x80, 0x02, 0x11, 0x00, 0x01, 0x10 },
          { { 0, 0, 134, 134, 134, 255 }, { 1, 0, 140, 140, 140, 255 }, { 2, 0, 124, 124, 124, 255 }, { 3, 0, 130, 130, 130, 255 } } },
        { "ETC2 RGBA8: EAC alpha (multiplier 2) over a differential colour block",
          kTexFormatETC2_RGBA8,
          { 0x80, 0x20, 0xEC, 0x00, 0x00, 0x00, 0x00, 0x00, 0x83, 0x00, 0xFC, 0x2B, 0x00, 0x00, 0x00, 0x00 },
          { { 0, 0, 137, 5, 255, 156 }, { 0, 1, 137, 5, 255, 98 }, { 1, 0, 137, 5, 255, 122 }, { 3, 3, 165, 9, 231, 122 } } },
        { "EAC alpha with multiplier 0: the base everywhere",
          kTexFormatETC2_RGBA8,
          { 0x55, 0x0D, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x83, 0x00, 0xFC, 0x2B, 0x00, 0x00, 0x00, 0x00 },
          { { 0, 0, 137, 5, 255, 85 }, { 3, 3, 165, 9, 231, 85 }, { 2, 1, 137, 5, 255, 85 } } },
        { "EAC alpha clamps at 255",
          kTexFormatETC2_RGBA8,
          { 0xFA, 0xF0, 0xEC, 0x00, 0x00, 0x00, 0x00, 0x00, 0x83, 0x00, 0xFC, 0x2B, 0x00, 0x00, 0x00, 0x00 },
          { { 0, 0, 137, 5, 255, 255 }, { 0, 1, 137, 5, 255, 25 } } },
        { "EAC alpha clamps at 0",
          kTexFormatETC2_RGBA8,
          { 0x05, 0xF0, 0xEC, 0x00, 0x00, 0x00, 0x00, 0x00, 0x83, 0x00, 0xFC, 0x2B, 0x00, 0x00, 0x00, 0x00 },
          { { 0, 0, 137, 5, 255, 215 }, { 0, 1, 137, 5, 255, 0 } } },
        { "EAC R11: base x 8 + 4 + modifier x multiplier x 8, to a byte",
          kTexFormatEAC_R,
          { 0x80, 0x20, 0xEC, 0x00, 0x00, 0x00, 0x00, 0x00 },
          { { 0, 0, 156, 0, 0, 255 }, { 0, 1, 98, 0, 0, 255 }, { 1, 0, 122, 0, 0, 255 } } },
        { "EAC RG11: two channels",
          kTexFormatEAC_RG,
          { 0x80, 0x20, 0xEC, 0x00, 0x00, 0x00, 0x00, 0x00, 0x55, 0x0D, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF },
          { { 0, 0, 156, 86, 0, 255 }, { 0, 1, 98, 86, 0, 255 } } }, // 85*8+4+9 = 693
        { "DXT1 four colours (first above second), rounded thirds",
          kTexFormatDXT1,
          { 0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x00, 0x00, 0x00 },
          { { 0, 0, 255, 0, 0, 255 }, { 1, 0, 0, 0, 255, 255 }, { 2, 0, 170, 0, 85, 255 }, { 3, 0, 85, 0, 170, 255 }, { 3, 3, 255, 0, 0, 255 } } },
        { "DXT1 three colours and transparent black",
          kTexFormatDXT1,
          { 0x1F, 0x00, 0x00, 0xF8, 0xE4, 0x00, 0x00, 0x00 },
          { { 0, 0, 0, 0, 255, 255 }, { 1, 0, 255, 0, 0, 255 }, { 2, 0, 127, 0, 127, 255 }, { 3, 0, 0, 0, 0, 0 } } },
        { "DXT3: explicit 4-bit alpha, colours always four",
          kTexFormatDXT3,
          { 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0xF8, 0xE4, 0x00, 0x00, 0x00 },
          { { 0, 0, 0, 0, 255, 0 }, { 1, 0, 255, 0, 0, 255 }, { 2, 0, 85, 0, 170, 0 }, { 3, 0, 170, 0, 85, 0 } } },
        { "DXT5: eight interpolated alphas",
          kTexFormatDXT5,
          { 0xC8, 0x64, 0x88, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00 },
          { { 0, 0, 255, 0, 0, 200 }, { 1, 0, 255, 0, 0, 100 }, { 2, 0, 255, 0, 0, 186 }, { 3, 0, 255, 0, 0, 114 }, { 0, 1, 255, 0, 0, 200 } } },
        { "DXT5: six alphas with 0 and 255",
          kTexFormatDXT5,
          { 0x64, 0xC8, 0xBE, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00 },
          { { 0, 0, 255, 0, 0, 0 }, { 1, 0, 255, 0, 0, 255 }, { 2, 0, 255, 0, 0, 120 }, { 3, 0, 255, 0, 0, 100 } } },
        { "BC4: the alpha rules into red",
          kTexFormatBC4,
          { 0xC8, 0x64, 0x88, 0x0E, 0x00, 0x00, 0x00, 0x00 },
          { { 0, 0, 200, 0, 0, 255 }, { 3, 0, 114, 0, 0, 255 } } },
        { "BC5: red and green",
          kTexFormatBC5,
          { 0xC8, 0x64, 0x88, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x64, 0xC8, 0xBE, 0x00, 0x00, 0x00, 0x00, 0x00 },
          { { 0, 0, 200, 0, 0, 255 }, { 1, 0, 100, 255, 0, 255 }, { 2, 0, 186, 120, 0, 255 } } },
        { "ASTC 4x4 void-extent block: one constant colour",
          kTexFormatASTC_RGBA_4x4,
          { 0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF },
          { { 0, 0, 255, 0, 255, 255 }, { 3, 3, 255, 0, 255, 255 } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each row is a single 4 x 4 block, so the image width is also the row length that
        // ExpectPixels needs.
        ExpectPixels(Decode(c.format, c.block, 4, 4), 4, c.pixels);
    }
}

// Tests the 11-bit value before it is reduced to a byte, since rounding to 8 bits would hide small
// errors. The first three rows are the same texels that the EAC R11 row above expects as 156, 98
// and 122.
TEST(TextureDecompression, EAC11BitValues)
{
    struct Case
    {
        std::array<uint8_t, 8> block;
        // Counts down the columns, as the selectors are stored: 1 is (0,1), 2 is (0,2) and 5 is
        // (1,1).
        int pixel;
        bool isSigned;
        int32_t expected;
    };
    // The selector bytes 0xEC, 0 start with the bits 111 011 000, which pick the modifiers +14,
    // -15 and -3 from table 0. The clamped unsigned row is 255*8 + 4 + 14*15*8 = 3724, cut to
    // 2047. Signed values have no + 4 term, and a zero multiplier adds the modifier unscaled, so
    // the last row is 0 - 3 = -3.
    const Case cases[] = {
        { { 0x80, 0x20, 0xEC, 0, 0, 0, 0, 0 }, 0, false, 1252 }, // 128*8+4 + 14*2*8
        { { 0x80, 0x20, 0xEC, 0, 0, 0, 0, 0 }, 1, false, 788 },  // - 15*2*8
        { { 0x80, 0x20, 0xEC, 0, 0, 0, 0, 0 }, 2, false, 980 },  // - 3*2*8
        { { 0x80, 0x00, 0xEC, 0, 0, 0, 0, 0 }, 0, false, 1042 }, // multiplier 0: + 14 unscaled
        { { 0xFF, 0xF0, 0xE0, 0, 0, 0, 0, 0 }, 0, false, 2047 }, // clamped
        { { 0x80, 0x20, 0xEC, 0, 0, 0, 0, 0 }, 0, true, -792 },  // -128 reads as -127: -1016 + 224
        { { 0x7F, 0x20, 0xEC, 0, 0, 0, 0, 0 }, 0, true, 1023 },  // 1016 + 224, clamped
        { { 0x00, 0x00, 0x00, 0, 0, 0, 0, 0 }, 5, true, -3 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "pixel " << c.pixel << (c.isSigned ? " signed" : ""));
        EXPECT_EQ(DecodeEAC11Value(c.block.data(), c.pixel, c.isSigned), c.expected);
    }
}

TEST(TextureDecompression, PartialBlocksStayInsideTheDestination)
{
    // 6 x 6 ETC2: 2 x 2 blocks; the right and bottom blocks write 2 columns and 2 rows.
    std::vector<uint8_t> blocks;
    // The two blocks differ in every texel that is checked, so a block placed at the wrong grid
    // position is noticed.
    const uint8_t a[8] = { 0x84, 0x84, 0x84, 0x1C, 0x80, 0x00, 0x80, 0x01 }; // (0,0) = 144
    const uint8_t b[8] = { 0x83, 0x00, 0xFC, 0x2B, 0x00, 0x00, 0x00, 0x00 }; // top rows (137, 5, 255)
    // The grid is a b over b a, in row order. Block (1,1) is therefore a, which makes (4,4) equal
    // to its first texel, 144.
    for (const uint8_t* block : { a, b, b, a })
        blocks.insert(blocks.end(), block, block + 8);
    // Guards the fixture itself: 6 x 6 rounds up to 8 x 8 pixels at 4 bits each, which is 32 bytes
    // or four 8-byte blocks.
    ASSERT_EQ(blocks.size(), CalculateImageSize(6, 6, kTexFormatETC2_RGB));

    // The 16 extra bytes lie after the last row and must keep their 0xCD. A right-hand block that
    // ran past column 5 on an upper row would land in the next row instead, which is why pixels at
    // the start of later rows matter too.
    std::vector<uint8_t> out(6 * 6 * 4 + 16, 0xCD);
    ASSERT_TRUE(DecompressTextureImage(kTexFormatETC2_RGB, kTexFormatRGBA32, 6, 6, blocks.data(), 6, 6, out.data()));
    ExpectPixels(out, 6, { { 0, 0, 144, 144, 144, 255 }, { 4, 0, 137, 5, 255, 255 }, { 5, 1, 137, 5, 255, 255 }, { 4, 4, 144, 144, 144, 255 },
                           { 0, 4, 137, 5, 255, 255 } });
    for (size_t i = 6 * 6 * 4; i < out.size(); ++i)
        EXPECT_EQ(out[i], 0xCD) << "written past the destination at " << i;

    // The same blocks into an 8 x 8 padded destination fill all 64 pixels.
    std::vector<uint8_t> padded(8 * 8 * 4, 0xCD);
    ASSERT_TRUE(DecompressTextureImage(kTexFormatETC2_RGB, kTexFormatRGBA32, 6, 6, blocks.data(), 8, 8, padded.data()));
    // Now the texels cut off before are visible: (7,7) is texel (3,3) of block a, 68 - 183 clamped
    // to 0, and (6,5) is its texel (2,1), 68 + 47 = 115.
    ExpectPixels(padded, 8, { { 7, 7, 0, 0, 0, 255 }, { 6, 5, 115, 115, 115, 255 }, { 7, 0, 137, 5, 255, 255 } });

    // The ETC entry points keep the same clipping.
    std::vector<uint8_t> direct(6 * 6 * 4 + 16, 0xCD);
    DecodeETC2RGB(direct.data(), blocks.data(), 6, 6, 6, 6);
    // Compares the 16 guard bytes as well as the image, so the direct call is held to the same end
    // of the buffer.
    EXPECT_EQ(std::memcmp(direct.data(), out.data(), direct.size()), 0);
}

TEST(TextureDecompression, RefusalsClearTheDestination)
{
    const std::vector<uint8_t> dxt(8, 0);
    struct Case
    {
        const char* what;
        TextureFormat format, target;
        // The size the caller claims, not the size of dxt, which holds 8 bytes. For the crunched
        // and uncompressed rows it is 64, so that a short source cannot be the reason for the
        // refusal.
        uint64_t sourceBytes;
    };
    // The limits come from CalculateImageSize. A 4 x 4 PVRTC 4 bpp image counts as 8 x 8, which is
    // 32 bytes, so 8 is too few. A 4 x 4 DXT1 image needs 8 bytes, so 7 is one short, and the last
    // row has exactly enough, which leaves its target format as the only cause.
    const Case cases[] = {
        { "a PVRTC source shorter than its 2 x 2 grid", kTexFormatPVRTC_RGBA4, kTexFormatRGBA32, 8 },
        { "crunched data is not decoded", kTexFormatDXT1Crunched, kTexFormatRGBA32, 64 },
        { "an uncompressed source", kTexFormatRGBA32, kTexFormatRGBA32, 64 },
        { "a source shorter than its blocks", kTexFormatDXT1, kTexFormatRGBA32, 7 },
        { "a target that cannot be packed", kTexFormatDXT1, kTexFormatRGB9e5Float, 8 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> out(4 * 4 * 4, 0xCD);
        EXPECT_FALSE(DecompressTextureImage(c.format, c.target, 4, 4, dxt.data(), 4, 4, out.data(), c.sourceBytes));
        // Zeroes and not 0xCD: a caller that ignores the false result gets a blank image instead
        // of whatever was in its memory.
        EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0));
    }
}

TEST(TextureDecompression, OtherTargetFormats)
{
    // DXT1 red/blue block into RGBAHalf and into ARGB32.
    const std::vector<uint8_t> block = { 0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x00, 0x00, 0x00 };
    // Four 16-bit halves make 8 bytes per pixel.
    std::vector<uint8_t> half(4 * 4 * 8);
    ASSERT_TRUE(DecompressTextureImage(kTexFormatDXT1, kTexFormatRGBAHalf, 4, 4, block.data(), 4, 4, half.data()));
    uint16_t h[4];
    // Copied out with memcpy because a byte buffer may not be read through a uint16_t pointer. The
    // 8 bytes are pixel 0, which is opaque red.
    std::memcpy(h, half.data(), 8);
    EXPECT_EQ(HalfToFloat(h[0]), 1.0f);
    EXPECT_EQ(HalfToFloat(h[2]), 0.0f);
    EXPECT_EQ(HalfToFloat(h[3]), 1.0f);
    std::vector<uint8_t> argb(4 * 4 * 4);
    ASSERT_TRUE(DecompressTextureImage(kTexFormatDXT1, kTexFormatARGB32, 4, 4, block.data(), 4, 4, argb.data()));
    // Bytes 4-7 are pixel 1, stored as A, R, G, B. Blue has the same bytes reversed, so the red
    // and alpha positions would not show a fully reversed order; the name of the format fixes the
    // reading.
    EXPECT_EQ((std::array<int, 4>{ argb[4], argb[5], argb[6], argb[7] }), (std::array<int, 4>{ 255, 0, 0, 255 })) << "pixel 1: blue";
}

TEST(TextureDecompression, UnsupportedFormatsAndWarnings)
{
    // Indexed by format number. Formats that are not set count as unsupported, which is why DXT5
    // is reported without being mentioned.
    bool support[kTexFormatTableCount] = {};
    support[kTexFormatETC2_RGB] = true;
    support[kTexFormatRGBA32] = false;
    EXPECT_TRUE(IsCompressedFormatUnsupported(kTexFormatDXT5, support));
    EXPECT_FALSE(IsCompressedFormatUnsupported(kTexFormatETC2_RGB, support));
    EXPECT_FALSE(IsCompressedFormatUnsupported(kTexFormatRGBA32, support)) << "only compressed formats count";
    EXPECT_FALSE(IsCompressedFormatUnsupported(kTexFormatDXT5)) << "no query: supported";
    // From here the one-argument overload answers through this query, where the line before had
    // none and took the format as supported.
    SetTextureFormatSupportQuery([](TextureFormat f) { return f != kTexFormatASTC_RGB_4x4; });
    EXPECT_TRUE(IsCompressedFormatUnsupported(kTexFormatASTC_RGB_4x4));
    EXPECT_FALSE(IsCompressedFormatUnsupported(kTexFormatDXT5));
    // The query outlives the test, so it is cleared for the tests that follow. The checks above
    // are EXPECTs, which carry on after a failure; an ASSERT there could return before this line.
    SetTextureFormatSupportQuery(nullptr);

    struct Case
    {
        TextureFormat format;
        const char* text;
    };
    // One or two numbers stand for each family name. The last two rows fall outside the named
    // families and get the wording with the number: 60 is not in the IsCompressedTextureFormat
    // ranges, and 4 is plain RGBA32.
    const Case cases[] = {
        { 10, "WARNING: DXT texture format is not supported, decompressing texture\n" },
        { 12, "WARNING: DXT texture format is not supported, decompressing texture\n" },
        { 24, "WARNING: BC6H/BC7 texture format is not supported, decompressing texture\n" },
        { 27, "WARNING: BC4/BC5 texture format is not supported, decompressing texture\n" },
        { 29, "WARNING: Crunch texture format is not supported, decompressing texture\n" },
        { 31, "WARNING: PVRTC texture format is not supported, decompressing texture\n" },
        { 34, "WARNING: ETC texture format is not supported, decompressing texture\n" },
        { 36, "WARNING: ATC texture format is not supported, decompressing texture\n" },
        { 42, "WARNING: EAC texture format is not supported, decompressing texture\n" },
        { 46, "WARNING: ETC2 texture format is not supported, decompressing texture\n" },
        { 59, "WARNING: ASTC texture format is not supported, decompressing texture\n" },
        { 60, "WARNING: Compressed texture format (60) is not supported, decompressing texture\n" },
        { 4, "WARNING: Compressed texture format (4) is not supported, decompressing texture\n" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        ConsoleCapture console;
        WarnUnsupportedCompressedFormat(c.format);
        // The whole captured text is compared, so a second message or a missing newline fails the
        // row.
        EXPECT_EQ(console.Text(), c.text);
    }
}

TEST(DecompressNativeTextureFormat, DecodesOnlyTheNativeSetAndWritesNothingElse)
{
    // Formats outside PVRTC, ETC, ETC2 and ASTC are refused, even those DecompressTextureImage
    // decodes, and the destination keeps every byte.
    const std::vector<uint8_t> blocks(64, 0x11);
    for (TextureFormat format : { kTexFormatDXT1, kTexFormatDXT5, kTexFormatBC4, kTexFormatEAC_R, kTexFormatBC7, kTexFormatATC_RGB4,
                                  kTexFormatETC_RGB4_3DS, kTexFormatDXT1Crunched, kTexFormatRGBA32 })
    {
        SCOPED_TRACE(testing::Message() << "format " << format);
        std::vector<uint8_t> out(4 * 4 * 4, 0xCD);
        EXPECT_FALSE(DecompressNativeTextureFormat(format, 4, 4, blocks.data(), 4, 4, out.data(), blocks.size()));
        EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0xCD));
    }

    // ETC through the native entry is the ETC decoder's result; a short source is refused whole.
    const uint8_t etc[8] = { 0x84, 0x84, 0x84, 0x1C, 0x80, 0x00, 0x80, 0x01 };
    // The two buffers start with different contents, zero and 0xCD, so a pixel that neither call
    // wrote would still make them differ.
    std::vector<uint8_t> expected(4 * 4 * 4), native(4 * 4 * 4, 0xCD);
    DecodeETC2RGB(expected.data(), etc, 4, 4, 4, 4);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC_RGB4, 4, 4, etc, 4, 4, native.data(), sizeof(etc)));
    EXPECT_EQ(native, expected);
    std::vector<uint8_t> untouched(4 * 4 * 4, 0xCD);
    // ETC2 RGBA8 takes 16 bytes for one block and only 8 are offered. Nothing may be written, not
    // even the part that the source could cover.
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatETC2_RGBA8, 4, 4, etc, 4, 4, untouched.data(), sizeof(etc)));
    EXPECT_EQ(untouched, std::vector<uint8_t>(untouched.size(), 0xCD));
}

TEST(DecompressNativeTextureFormat, AstcCopiesTheImageRowsAtThePitch)
{
    // A 10 x 10 ASTC 6x6 image is 2 x 2 void-extent blocks (one constant 16-bit colour each):
    // red, green / blue, white. The destination is 12 x 12: only 10 rows of 10 pixels change.
    const uint16_t colours[4][4] = { { 0xFFFF, 0, 0, 0xFFFF }, { 0, 0xFFFF, 0, 0xFFFF }, { 0, 0, 0xFFFF, 0xFFFF }, { 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF } };
    std::vector<uint8_t> blocks;
    for (const auto& colour : colours)
    {
        // The same void-extent header as in the single-block table; the constant colour follows it
        // as four 16-bit channels.
        const uint8_t header[8] = { 0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
        blocks.insert(blocks.end(), header, header + 8);
        // The low byte goes first, as the block format stores its channels.
        for (uint16_t channel : colour)
            blocks.push_back(static_cast<uint8_t>(channel)), blocks.push_back(static_cast<uint8_t>(channel >> 8));
    }
    ASSERT_EQ(blocks.size(), CalculateImageSize(10, 10, kTexFormatASTC_RGBA_6x6));
    std::vector<uint8_t> out(12 * 12 * 4, 0xCD);
    // The second column of blocks covers x = 6-11, but the image ends at 9, so columns 10 and 11
    // must be cut off although the destination has room for them.
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatASTC_RGBA_6x6, 10, 10, blocks.data(), 12, 12, out.data(), blocks.size()));
    ExpectPixels(out, 12, { { 0, 0, 255, 0, 0, 255 }, { 5, 5, 255, 0, 0, 255 }, { 9, 0, 0, 255, 0, 255 }, { 0, 9, 0, 0, 255, 255 },
                            { 9, 9, 255, 255, 255, 255 } });
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
        {
            const bool inside = x < 10 && y < 10;
            const uint8_t* p = out.data() + (y * 12 + x) * 4;
            // A pixel counts as untouched only if all four bytes are 0xCD. That is unambiguous
            // here because the four block colours hold nothing but 0 and 255.
            EXPECT_EQ(p[0] == 0xCD && p[1] == 0xCD && p[2] == 0xCD && p[3] == 0xCD, !inside) << "pixel " << x << "," << y;
        }
}
