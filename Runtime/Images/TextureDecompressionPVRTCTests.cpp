// PVRTC 1 decoding through DecompressNativeTextureFormat: block order, colour unpacking, the
// up-sampling with wrap, the modulation modes, and the refusals that keep reads inside the data.
#include "Runtime/Images/TextureDecompression.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace
{
// A block: the modulation word, then the colour word (colour B in bits 16-31, colour A in bits
// 1-15 with bit 15 its opaque flag, the mode flag in bit 0), both little-endian.
void PutBlock(std::vector<uint8_t>& data, size_t index, uint32_t modulation, uint32_t colourWord)
{
    if (data.size() < (index + 1) * 8)
        data.resize((index + 1) * 8, 0);
    for (int i = 0; i < 4; ++i)
    {
        data[index * 8 + i] = static_cast<uint8_t>(modulation >> (8 * i));
        data[index * 8 + 4 + i] = static_cast<uint8_t>(colourWord >> (8 * i));
    }
}

// Opaque colours with 5-bit red and the other channels 0, the same in A (blue 4 bits) and B.
uint32_t OpaqueRed(uint32_t r5) { return ((0x8000u | (r5 << 10)) << 16) | 0x8000u | (r5 << 10); }
const uint32_t kBlackAWhiteB = 0xFFFF8000u; // A opaque black, B opaque white, mode flag clear

// 5-bit values scaled exactly to bytes.
int Expand5(int v) { return (v * 255 + 15) / 31; }

std::vector<uint8_t> DecodeNative(TextureFormat format, const std::vector<uint8_t>& data, int w, int h)
{
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4, 0xCD);
    EXPECT_TRUE(DecompressNativeTextureFormat(format, w, h, data.data(), w, h, out.data(), data.size()));
    return out;
}

std::array<int, 4> PixelAt(const std::vector<uint8_t>& rgba, int width, int x, int y)
{
    const uint8_t* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
    return { p[0], p[1], p[2], p[3] };
}
} // namespace

TEST(PVRTCDecoding, BlocksLieInMortonOrderOverTheGrid)
{
    // Block i has red i, the same in A and B, so each block centre shows its own block.
    struct Case
    {
        const char* what;
        TextureFormat format;
        int width, height;
        int blockX, blockY, blockIndex;
    };
    const Case cases[] = {
        { "16 x 16 at 4 bpp: a 4 x 4 grid, row bit first", kTexFormatPVRTC_RGB4, 16, 16, 0, 1, 1 },
        { "16 x 16 at 4 bpp", kTexFormatPVRTC_RGB4, 16, 16, 1, 0, 2 },
        { "16 x 16 at 4 bpp", kTexFormatPVRTC_RGB4, 16, 16, 2, 0, 8 },
        { "16 x 16 at 4 bpp", kTexFormatPVRTC_RGB4, 16, 16, 3, 1, 11 },
        { "16 x 16 at 4 bpp", kTexFormatPVRTC_RGB4, 16, 16, 3, 3, 15 },
        { "32 x 8 at 4 bpp: an 8 x 2 grid, the column's high bits above", kTexFormatPVRTC_RGBA4, 32, 8, 5, 1, 11 },
        { "16 x 16 at 2 bpp: a 2 x 4 grid of 8 x 4 blocks, the row's high bits above", kTexFormatPVRTC_RGB2, 16, 16, 1, 3, 7 },
        { "16 x 16 at 2 bpp", kTexFormatPVRTC_RGBA2, 16, 16, 0, 2, 4 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.what << ", block " << c.blockX << "," << c.blockY);
        const bool twoBit = c.format <= kTexFormatPVRTC_RGBA2;
        const int blockWidth = twoBit ? 8 : 4;
        const size_t blocks = static_cast<size_t>(c.width / blockWidth) * static_cast<size_t>(c.height / 4);
        std::vector<uint8_t> data;
        for (size_t i = 0; i < blocks; ++i)
            PutBlock(data, i, 0, OpaqueRed(static_cast<uint32_t>(i)));
        ASSERT_EQ(data.size(), CalculateImageSize(c.width, c.height, c.format));
        const std::vector<uint8_t> rgba = DecodeNative(c.format, data, c.width, c.height);
        const int centreX = c.blockX * blockWidth + blockWidth / 2, centreY = c.blockY * 4 + 2;
        EXPECT_EQ(PixelAt(rgba, c.width, centreX, centreY), (std::array<int, 4>{ Expand5(c.blockIndex), 0, 0, 255 }));
    }
}

TEST(PVRTCDecoding, ColoursUpSampleBilinearlyWithWrap)
{
    // 8 x 8 at 4 bpp, a 2 x 2 grid: block (0, 0) (index 0) full red, the others black.
    std::vector<uint8_t> data;
    for (size_t i = 0; i < 4; ++i)
        PutBlock(data, i, 0, OpaqueRed(i == 0 ? 31 : 0));
    const std::vector<uint8_t> rgba = DecodeNative(kTexFormatPVRTC_RGB4, data, 8, 8);
    struct Case
    {
        int x, y, red;
    };
    const Case cases[] = {
        { 2, 2, 255 }, // the block's centre
        { 3, 2, 191 }, // 12/16 of block (0, 0), 4/16 of block (1, 0)
        { 0, 0, 64 },  // the four blocks a quarter each, wrapping left and up
        { 6, 6, 0 },   // the centre of block (1, 1)
        { 7, 7, 16 },  // 1/16 of block (0, 0), wrapping right and down
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "pixel " << c.x << "," << c.y);
        EXPECT_EQ(PixelAt(rgba, 8, c.x, c.y), (std::array<int, 4>{ c.red, 0, 0, 255 }));
    }
}

TEST(PVRTCDecoding, ColourLayoutsAndModulationModes)
{
    // Four identical blocks, so the up-sampled A and B are the block's own colours everywhere.
    struct Case
    {
        const char* what;
        TextureFormat format;
        uint32_t modulation, colourWord;
        int x, y;
        std::array<int, 4> expected;
    };
    const uint32_t translucentB = ((7u << 12) | (15u << 8) | (0u << 4) | 8u) << 16; // alpha 7, red 15, blue 8
    const uint32_t translucentA = (3u << 12) | (15u << 4) | (7u << 1);             // alpha 3, green 15, blue 7
    const uint32_t rows = 0xFF00FF00u; // 2 bpp stored values: rows 0 and 2 weight 0, rows 1 and 3 weight 8
    const Case cases[] = {
        { "4 bpp weights 0, 3/8, 5/8, 1", kTexFormatPVRTC_RGB4, 0xE4, kBlackAWhiteB, 0, 0, { 0, 0, 0, 255 } },
        { "4 bpp weights 0, 3/8, 5/8, 1", kTexFormatPVRTC_RGB4, 0xE4, kBlackAWhiteB, 1, 0, { 96, 96, 96, 255 } },
        { "4 bpp weights 0, 3/8, 5/8, 1", kTexFormatPVRTC_RGB4, 0xE4, kBlackAWhiteB, 2, 0, { 159, 159, 159, 255 } },
        { "4 bpp weights 0, 3/8, 5/8, 1", kTexFormatPVRTC_RGB4, 0xE4, kBlackAWhiteB, 3, 0, { 255, 255, 255, 255 } },
        { "4 bpp punch-through: value 1 halfway", kTexFormatPVRTC_RGBA4, 0xE4, kBlackAWhiteB | 1, 1, 0, { 128, 128, 128, 255 } },
        { "4 bpp punch-through: value 2 halfway and transparent", kTexFormatPVRTC_RGBA4, 0xE4, kBlackAWhiteB | 1, 2, 0, { 128, 128, 128, 0 } },
        { "4 bpp punch-through: value 3 all of B", kTexFormatPVRTC_RGBA4, 0xE4, kBlackAWhiteB | 1, 3, 0, { 255, 255, 255, 255 } },
        { "translucent B: A3 R4 G4 B4", kTexFormatPVRTC_RGBA4, 0xFFFFFFFF, translucentB | 0x8000, 1, 1, { 255, 0, Expand5(17), 238 } },
        { "translucent A: A3 R4 G4 B3", kTexFormatPVRTC_RGBA4, 0, 0xFFFF0000u | translucentA, 1, 1, { 0, 255, 255, 102 } },
        { "2 bpp direct: one bit a pixel", kTexFormatPVRTC_RGB2, 0x201, kBlackAWhiteB, 0, 0, { 255, 255, 255, 255 } },
        { "2 bpp direct: one bit a pixel", kTexFormatPVRTC_RGB2, 0x201, kBlackAWhiteB, 1, 0, { 0, 0, 0, 255 } },
        { "2 bpp direct: one bit a pixel", kTexFormatPVRTC_RGB2, 0x201, kBlackAWhiteB, 1, 1, { 255, 255, 255, 255 } },
        { "2 bpp interpolated: a stored pixel", kTexFormatPVRTC_RGB2, rows, kBlackAWhiteB | 1, 1, 1, { 255, 255, 255, 255 } },
        { "2 bpp from all four neighbours", kTexFormatPVRTC_RGB2, rows, kBlackAWhiteB | 1, 1, 0, { 128, 128, 128, 255 } },
        { "2 bpp from all four, wrapping left", kTexFormatPVRTC_RGB2, rows, kBlackAWhiteB | 1, 0, 1, { 128, 128, 128, 255 } },
        { "2 bpp from left and right", kTexFormatPVRTC_RGB2, rows | 1, kBlackAWhiteB | 1, 1, 0, { 0, 0, 0, 255 } },
        { "2 bpp from left and right, wrapping left", kTexFormatPVRTC_RGB2, rows | 1, kBlackAWhiteB | 1, 0, 1, { 255, 255, 255, 255 } },
        { "2 bpp from above and below", kTexFormatPVRTC_RGB2, rows | 1 | (1u << 20), kBlackAWhiteB | 1, 1, 0, { 255, 255, 255, 255 } },
        { "2 bpp from above and below", kTexFormatPVRTC_RGB2, rows | 1 | (1u << 20), kBlackAWhiteB | 1, 0, 1, { 0, 0, 0, 255 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.what << ", pixel " << c.x << "," << c.y);
        const int width = c.format <= kTexFormatPVRTC_RGBA2 ? 16 : 8;
        std::vector<uint8_t> data;
        for (size_t i = 0; i < 4; ++i)
            PutBlock(data, i, c.modulation, c.colourWord);
        EXPECT_EQ(PixelAt(DecodeNative(c.format, data, width, 8), width, c.x, c.y), c.expected);
    }
}

TEST(PVRTCDecoding, SmallLevelsDecodeAtTheirMinimumAndBadGridsAreRefused)
{
    // A 4 x 4 level holds the 2 x 2 grid of an 8 x 8 one; raised to the minimum it decodes whole,
    // and unraised it gives the same top-left pixels.
    EXPECT_EQ(GetMinimumDecompressionBlockSize(kTexFormatPVRTC_RGB4), 8);
    EXPECT_EQ(GetMinimumDecompressionBlockSize(kTexFormatPVRTC_RGBA2), 16);
    std::vector<uint8_t> data;
    for (size_t i = 0; i < 4; ++i)
        PutBlock(data, i, 0x1B1B1B1Bu * (i + 1), OpaqueRed(static_cast<uint32_t>(8 * i)) ^ 0x03E00000u);
    ASSERT_EQ(data.size(), CalculateImageSize(4, 4, kTexFormatPVRTC_RGB4));
    const std::vector<uint8_t> whole = DecodeNative(kTexFormatPVRTC_RGB4, data, 8, 8);
    std::vector<uint8_t> small(4 * 4 * 4 + 4, 0xCD);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGB4, 4, 4, data.data(), 4, 4, small.data(), data.size()));
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(std::memcmp(small.data() + y * 16, whole.data() + y * 32, 16), 0) << "row " << y;
    EXPECT_EQ(small[64], 0xCD) << "written past the destination";

    struct Case
    {
        const char* what;
        TextureFormat format;
        int width, height;
        size_t bytes;
    };
    const Case cases[] = {
        { "a 3 x 3 grid is not a power of two", kTexFormatPVRTC_RGB4, 12, 12, 72 },
        { "a source short of its 2 x 2 grid", kTexFormatPVRTC_RGB4, 4, 4, 31 },
        { "a 2 bpp level of 8 rows raised to 16 needs twice its bytes", kTexFormatPVRTC_RGB2, 16, 16, 32 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> source(c.bytes, 0x5A);
        std::vector<uint8_t> out(static_cast<size_t>(c.width) * c.height * 4, 0xCD);
        EXPECT_FALSE(DecompressNativeTextureFormat(c.format, c.width, c.height, source.data(), c.width, c.height, out.data(), source.size()));
        EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0xCD));
    }
}
