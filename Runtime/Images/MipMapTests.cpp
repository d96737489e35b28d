// CreateMipMap over packed 2D and 3D chains, and the bilinear halving it runs on.
#include "Runtime/Images/MipMap.h"

#include "Runtime/Images/Image.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
// A chain buffer of the full chain's bytes and a sentinel tail, every byte 0xCD.
std::vector<uint8_t> ChainBuffer(int w, int h, int d, TextureFormat format)
{
    size_t bytes = 0;
    const size_t bpp = static_cast<size_t>(GetBytesFromTextureFormat(format));
    for (int level = 0; level < CalculateMipMapCount3D(w, h, d); ++level)
        bytes += static_cast<size_t>(std::max(1, w >> level)) * static_cast<size_t>(std::max(1, h >> level)) * static_cast<size_t>(std::max(1, d >> level)) * bpp;
    return std::vector<uint8_t>(bytes + 16, 0xCD);
}

uint16_t HalfAt(const std::vector<uint8_t>& bytes, size_t index)
{
    uint16_t h;
    std::memcpy(&h, bytes.data() + index * 2, 2);
    return h;
}

void PutHalf(std::vector<uint8_t>& bytes, size_t index, uint16_t h) { std::memcpy(bytes.data() + index * 2, &h, 2); }
} // namespace

TEST(CreateMipMap, TwoDimensionalLevelsAreBoxAverages)
{
    // 4 x 4 RGBA32: each channel a different function of the position.
    std::vector<uint8_t> chain = ChainBuffer(4, 4, 1, kTexFormatRGBA32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            uint8_t* p = chain.data() + (y * 4 + x) * 4;
            p[0] = static_cast<uint8_t>(x * 60), p[1] = static_cast<uint8_t>(y * 60 + 1), p[2] = static_cast<uint8_t>((x + y) * 30), p[3] = 255;
        }
    CreateMipMap(chain.data(), 4, 4, 1, kTexFormatRGBA32);
    const uint8_t* level1 = chain.data() + 64;
    const uint8_t* level2 = level1 + 16;
    // (0 + 60 + 0 + 60) / 4 = 30; green (1 + 1 + 61 + 61) / 4 = 31; blue (0 + 30 + 30 + 60) / 4 = 30.
    EXPECT_EQ((std::vector<int>{ level1[0], level1[1], level1[2], level1[3] }), (std::vector<int>{ 30, 31, 30, 255 }));
    EXPECT_EQ((std::vector<int>{ level1[12], level1[13], level1[14], level1[15] }), (std::vector<int>{ 150, 151, 150, 255 }));
    // Level 2 averages level 1: red (30 + 150 + 30 + 150) / 4.
    EXPECT_EQ((std::vector<int>{ level2[0], level2[1], level2[2], level2[3] }), (std::vector<int>{ 90, 91, 90, 255 }));
    EXPECT_EQ(chain[84], 0xCD) << "written past the chain";
}

TEST(CreateMipMap, HalvingAveragesPairsTruncatingEachStep)
{
    // Random 2:1 steps in every byte format with each axis halved or kept: the bilinear blenders
    // average the horizontal pair of each row, then the two rows, dropping the half at each step.
    std::mt19937 random(7);
    struct Case
    {
        TextureFormat format;
        int sw, sh, dw, dh;
    };
    const Case cases[] = {
        { kTexFormatRGBA32, 8, 6, 4, 3 }, { kTexFormatRGB24, 6, 2, 3, 1 }, { kTexFormatAlpha8, 4, 4, 2, 2 },
        { kTexFormatBGRA32, 4, 1, 2, 1 }, { kTexFormatARGB32, 1, 4, 1, 2 }, { kTexFormatBGR24, 3, 3, 3, 3 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " " << c.sw << "x" << c.sh);
        Image source(c.sw, c.sh, c.format), destination(c.dw, c.dh, c.format);
        const int bpp = GetBytesFromTextureFormat(c.format);
        for (int i = 0; i < c.sw * c.sh * bpp; ++i)
            source.pixels[i] = static_cast<uint8_t>(random());
        destination.BlitImage(source, kBlitBilinear);
        const int fx = c.sw / c.dw, fy = c.sh / c.dh;
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.dw; ++x)
                for (int b = 0; b < bpp; ++b)
                {
                    int rows[2] = { 0, 0 };
                    for (int j = 0; j < fy; ++j)
                    {
                        const uint8_t* row = source.GetRowPtr(y * fy + j);
                        rows[j] = fx == 2 ? (row[(x * 2) * bpp + b] + row[(x * 2 + 1) * bpp + b]) >> 1 : row[x * bpp + b];
                    }
                    const int expected = fy == 2 ? (rows[0] + rows[1]) >> 1 : rows[0];
                    ASSERT_EQ(destination.GetRowPtr(y)[x * bpp + b], expected) << "pixel " << x << "," << y << " byte " << b;
                }
    }
}

TEST(CreateMipMap, VolumesAverageSlicePairs)
{
    // 4 x 4 x 3 RGBA32: slices 0, 1 and 2 are uniform 10, 30 and 200. Level 1 (2 x 2 x 1) is
    // slices 0 and 1 only; level 2 (1 x 1 x 1) follows from it.
    std::vector<uint8_t> chain = ChainBuffer(4, 4, 3, kTexFormatRGBA32);
    for (int slice = 0; slice < 3; ++slice)
        std::memset(chain.data() + slice * 64, slice == 0 ? 10 : slice == 1 ? 30 : 200, 64);
    CreateMipMap(chain.data(), 4, 4, 3, kTexFormatRGBA32);
    const size_t level1 = 3 * 64, level2 = level1 + 16;
    EXPECT_EQ(std::vector<uint8_t>(chain.begin() + level1, chain.begin() + level2), std::vector<uint8_t>(16, 20));
    EXPECT_EQ(std::vector<uint8_t>(chain.begin() + level2, chain.begin() + level2 + 4), std::vector<uint8_t>(4, 20));
    EXPECT_EQ(chain[level2 + 4], 0xCD);

    // 4 x 1 x 4 RGBAHalf: slice pairs average as floats, truncated back to halves. 1 + 1/1024
    // and 1 + 2/1024 average to 1 + 1.5/1024, which truncates to 1 + 1/1024 (rounding would give
    // 1 + 2/1024); 1 and 3 give 2, which a byte-wise average of the halves would not.
    std::vector<uint8_t> half = ChainBuffer(4, 1, 4, kTexFormatRGBAHalf);
    const uint16_t values[4] = { 0x3C01, 0x3C02, 0x3C00, 0x4200 };
    for (int slice = 0; slice < 4; ++slice)
        for (int i = 0; i < 16; ++i)
            PutHalf(half, static_cast<size_t>(slice * 16 + i), values[slice]);
    CreateMipMap(half.data(), 4, 1, 4, kTexFormatRGBAHalf);
    const size_t halfLevel1 = 4 * 16; // in halves; 2 x 1 x 2
    EXPECT_EQ(HalfAt(half, halfLevel1), 0x3C01);
    EXPECT_EQ(HalfAt(half, halfLevel1 + 8), 0x4000);
    // Level 2 (1 x 1 x 1): slices 1 + 1/1024 and 2 give 1.5 + 1/2048, truncated to 1.5.
    EXPECT_EQ(HalfAt(half, halfLevel1 + 16), 0x3E00);

    // RGBAFloat volumes average in float too.
    std::vector<uint8_t> floats = ChainBuffer(1, 1, 2, kTexFormatRGBAFloat);
    const float a[4] = { 0.25f, 1.0f, -2.0f, 3.0f }, b[4] = { 0.5f, 2.0f, 2.0f, 1.0f };
    std::memcpy(floats.data(), a, 16);
    std::memcpy(floats.data() + 16, b, 16);
    CreateMipMap(floats.data(), 1, 1, 2, kTexFormatRGBAFloat);
    float mip[4];
    std::memcpy(mip, floats.data() + 32, 16);
    EXPECT_EQ((std::vector<float>(mip, mip + 4)), (std::vector<float>{ 0.375f, 1.5f, 0.0f, 2.0f }));
}

TEST(CreateMipMap, RefusalsAndLimitsWriteNothing)
{
    struct Case
    {
        const char* what;
        int width, height, depth;
        TextureFormat format;
        int levelCount;
        const char* warning;
        size_t untouchedFrom; // bytes from here on keep 0xCD
    };
    const Case cases[] = {
        { "zero width", 0, 4, 1, kTexFormatRGBA32, 0, "Invalid width (0) or height (4) used for creating mipmaps.", 0 },
        { "zero height", 4, 0, 1, kTexFormatRGBA32, 0, "Invalid width (4) or height (0) used for creating mipmaps.", 0 },
        { "one pixel has one level", 1, 1, 1, kTexFormatRGBA32, 0, nullptr, 4 },
        { "R8 has no converter", 4, 4, 1, kTexFormatR8, 0, nullptr, 16 },
        { "RG16 volume has no converter", 2, 2, 2, kTexFormatRG16, 0, nullptr, 16 },
        { "compressed data", 8, 8, 1, kTexFormatDXT1, 0, nullptr, 0 },
        { "a buffer of two levels", 8, 8, 1, kTexFormatRGBA32, 2, nullptr, 8 * 8 * 4 + 4 * 4 * 4 },
        { "a volume buffer of two levels", 4, 4, 4, kTexFormatRGB24, 2, nullptr, 4 * 4 * 4 * 3 + 2 * 2 * 2 * 3 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> chain(4096, 0xCD);
        const size_t levelZero = c.format == kTexFormatDXT1 ? 0 : static_cast<size_t>(std::max(c.width, 0)) * c.height * c.depth * GetBytesFromTextureFormat(c.format);
        std::memset(chain.data(), 0x40, std::min(levelZero, c.untouchedFrom));
        LogCapture log;
        CreateMipMap(chain.data(), c.width, c.height, c.depth, c.format, c.levelCount);
        if (c.warning != nullptr)
        {
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_EQ(log.Entries()[0].message, c.warning);
            EXPECT_EQ(log.Entries()[0].type, kLogTypeWarning);
        }
        else
        {
            EXPECT_TRUE(log.Entries().empty());
        }
        for (size_t i = c.untouchedFrom; i < chain.size(); ++i)
            ASSERT_EQ(chain[i], 0xCD) << "byte " << i;
        if (c.levelCount == 2)
        {
            EXPECT_EQ(chain[c.untouchedFrom - 1], 0x40) << "the last level allowed is built";
        }
    }
}
