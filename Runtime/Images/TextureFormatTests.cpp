#include "Runtime/Images/TextureFormat.h"

#include <gtest/gtest.h>

#include <vector>

TEST(TextureFormat, MipMapCountTakesTheLargestSide)
{
    struct Case
    {
        int32_t w, h, d, expected;
    };
    const Case cases[] = {
        { 1, 1, 1, 1 }, { 1024, 512, 1, 11 }, { 0, 0, 0, 0 }, { 3, 5, 1, 3 }, { 256, 1, 1, 9 }, { 1, 1, 300, 9 }, { 0, 8, 0, 4 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "x" << c.d);
        EXPECT_EQ(CalculateMipMapCount3D(c.w, c.h, c.d), c.expected);
    }
}

TEST(TextureFormat, ImageSizeOfEveryFamily)
{
    struct Case
    {
        int32_t w, h;
        TextureFormat format;
        uint64_t expected;
    };
    const Case cases[] = {
        { 1, 1, 10, 8 },          // DXT1: one block
        { 5, 5, 10, 32 },         // 2 x 2 blocks
        { 5, 5, 12, 64 },         // DXT5
        { 4, 4, 26, 8 },          // BC4
        { 4, 8, 27, 32 },         // BC5
        { 2, 2, 30, 32 },         // PVRTC 2-bit: the 16 x 8 minimum
        { 32, 32, 31, 256 },      // PVRTC 2-bit
        { 2, 2, 32, 32 },         // PVRTC 4-bit: the 8 x 8 minimum
        { 1, 1, 34, 8 },          // ETC1
        { 8, 4, 45, 16 },         // ETC2
        { 6, 6, 45, 32 },         // ETC2: 2 x 2 whole blocks
        { 5, 4, 47, 32 },         // ETC2 RGBA8: 8 x 4 pixels -> 2 blocks of 16
        { 4, 4, 43, 16 },         // EAC RG
        { 3, 3, 61, 16 },         // 3DS RGBA: 4 x 4 minimum
        { 5, 5, 49, 16 },         // ASTC 5x5
        { 6, 5, 49, 32 },         // ASTC 5x5: 2 x 1 blocks
        { 13, 12, 59, 32 },       // ASTC 12x12
        { 4, 4, 48, 16 },         // ASTC 4x4
        { 20, 20, 52, 64 },       // ASTC 10x10
        { 7, 3, 21, 42 },         // YUY2: two bytes a pixel
        { 0, 4, 4, 0 },           { 4, 0, 10, 0 }, { -4, 4, 4, 0 },
        { 4, 4, 4, 64 },          // RGBA32
        { 3, 2, 3, 18 },          // RGB24
        { 2, 2, 20, 64 },         // RGBAFloat
        { 2, 2, 23, 48 },         // RGB float
        { 1, 1, 1000, 4 },        // ABGR32
        { 3, 1, 63, 3 },          // R8
        { 2, 2, 0, 0 },           // no format
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " format " << c.format);
        EXPECT_EQ(CalculateImageSize(c.w, c.h, c.format), c.expected);
        EXPECT_EQ(GetTextureSize(c.w, c.h, c.format), c.expected);
    }
}

TEST(TextureFormat, FormatTablePredicates)
{
    struct Case
    {
        TextureFormat format;
        int32_t bytesPerPixel, blockSize;
        bool compressed, plain, alpha, hdr;
    };
    const Case cases[] = {
        { 1, 1, 1, false, true, true, false },   { 3, 3, 1, false, true, false, false }, { 5, 4, 1, false, true, true, false },
        { 7, 2, 1, false, true, false, false },  { 9, 2, 1, false, false, true, false }, { 10, 0, 4, true, false, false, false },
        { 12, 0, 4, true, false, true, false },  { 17, 8, 1, false, true, true, true },  { 22, 4, 1, false, true, false, true },
        { 23, 12, 1, false, true, false, true }, { 24, 0, 4, true, false, false, true }, { 29, 0, 4, true, false, false, false },
        { 31, 0, 1, true, false, true, false },  { 34, 0, 4, true, false, false, false }, { 47, 0, 4, true, false, true, false },
        { 48, 0, 1, true, false, false, false }, { 57, 0, 1, true, false, true, false }, { 60, 0, 1, false, false, false, false },
        { 62, 2, 1, false, true, false, false }, { 63, 1, 1, false, true, false, false }, { 1000, 4, 1, false, true, false, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        EXPECT_EQ(GetBytesFromTextureFormat(c.format), c.bytesPerPixel);
        EXPECT_EQ(GetTextureBlockSize(c.format), c.blockSize);
        EXPECT_EQ(IsCompressedTextureFormat(c.format), c.compressed);
        EXPECT_EQ(IsPlainImageFormat(c.format), c.plain);
        EXPECT_EQ(HasAlphaTextureFormat(c.format), c.alpha);
        EXPECT_EQ(IsHDRTextureFormat(c.format), c.hdr);
    }
    struct Validity
    {
        TextureFormat format;
        bool valid;
    };
    const Validity validity[] = { { 0, false }, { 1, true }, { 27, true }, { 28, false }, { 29, false }, { 30, true },
                                  { 36, true }, { 37, false }, { 40, false }, { 41, true }, { 63, true }, { 64, false } };
    for (const Validity& v : validity)
        EXPECT_EQ(IsValidTextureFormat(v.format), v.valid) << "format " << v.format;
}

TEST(TextureFormat, RowSizesAndMipChains)
{
    EXPECT_EQ(GetTextureRowSize(10, kTexFormatRGB24), 30u);
    EXPECT_EQ(GetTextureRowSize(10, kTexFormatDXT1), 0u);
    EXPECT_EQ(GetTextureRowSize(-1, kTexFormatRGBA32), 0u);
    // Level 2 of a 256 x 256 RGBA32 chain starts after levels 0 and 1.
    EXPECT_EQ(CalculateImageMipMapSize(256, 256, kTexFormatRGBA32, 2), 327680u);
    EXPECT_EQ(CalculateMipLevelSize(256, 256, kTexFormatRGBA32, 2), 16384u);
    // 4 x 2 RGBA32: 32 + 8 + 4 bytes; levels below 1 x 1 stay 1 x 1.
    EXPECT_EQ(CalculateMipChainSize(4, 2, kTexFormatRGBA32), 44u);
    EXPECT_EQ(CalculateMipLevelSize(4, 2, kTexFormatRGBA32, 40), 4u);
    // Every DXT1 level below 4 x 4 still takes a whole block.
    EXPECT_EQ(CalculateMipChainSize(8, 8, kTexFormatDXT1), 32u + 8u + 8u + 8u);
    EXPECT_EQ(CalculateImageMipMapSize(0, 8, kTexFormatRGBA32, 3), 0u);
}

TEST(TextureFormat, CopyBlockImagePaddedFillsTheGrid)
{
    // A 6 x 6 DXT5 image (2 x 2 blocks of 16 bytes) into an 8 x 8 grid: nothing left to clear.
    std::vector<uint8_t> source(64);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i + 1);
    std::vector<uint8_t> same(64, 0xAA);
    CopyBlockImagePadded(kTexFormatDXT5, source.data(), 6, 6, same.data(), 8, 8, true);
    EXPECT_EQ(same, source);

    // A 4 x 4 DXT1 block into a 12 x 8 grid: 3 x 2 blocks of 8 bytes; the rest is zeroed.
    std::vector<uint8_t> one(8, 0x11);
    std::vector<uint8_t> grid(48, 0xAA);
    CopyBlockImagePadded(kTexFormatDXT1, one.data(), 4, 4, grid.data(), 12, 8, true);
    for (size_t i = 0; i < grid.size(); ++i)
        EXPECT_EQ(grid[i], i < 8 ? 0x11 : 0) << i;
    // Without clear, the rest stays as it was.
    std::vector<uint8_t> kept(48, 0xAA);
    CopyBlockImagePadded(kTexFormatDXT1, one.data(), 4, 4, kept.data(), 12, 8, false);
    EXPECT_EQ(kept[8], 0xAA);
    EXPECT_EQ(kept[47], 0xAA);

    // ASTC 6x6: a 12 x 6 image is 2 blocks of 16 bytes a row; into an 18 x 12 grid (3 x 2 blocks).
    std::vector<uint8_t> astc(32, 0x22);
    std::vector<uint8_t> astcGrid(96, 0xAA);
    CopyBlockImagePadded(kTexFormatASTC_RGB_6x6, astc.data(), 12, 6, astcGrid.data(), 18, 12, true);
    for (size_t i = 0; i < astcGrid.size(); ++i)
        EXPECT_EQ(astcGrid[i], i < 32 ? 0x22 : 0) << i;

    // A source wider than the grid is cut to the grid, never written past it.
    std::vector<uint8_t> wide(32, 0x33);
    std::vector<uint8_t> narrow(8 + 4, 0xAA);
    CopyBlockImagePadded(kTexFormatDXT1, wide.data(), 16, 4, narrow.data(), 4, 4, true);
    EXPECT_EQ(narrow[7], 0x33);
    EXPECT_EQ(narrow[8], 0xAA) << "written past the destination";
}

TEST(TextureFormat, ExpandDXT1ToDXT5AddsOpaqueAlpha)
{
    // 8 x 4: two DXT1 blocks into a destination 12 wide (3 blocks a row).
    std::vector<uint8_t> source(16);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> destination(48, 0);
    ExpandDXT1ToDXT5Blocks(source.data(), 8, 4, destination.data(), 12);
    for (int b = 0; b < 2; ++b)
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(destination[static_cast<size_t>(b * 16 + i)], i < 8 ? 0xFF : static_cast<uint8_t>(b * 8 + i - 8)) << b << " " << i;
    EXPECT_EQ(destination[32], 0) << "the third block of the row is not written";
}
