// DXT1 and DXT5 block encoding, checked by decoding the blocks again with the engine's decoder.
#include "Runtime/Images/TextureCompression.h"

#include "Runtime/Images/TextureDecompression.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

// Each case paints a source image from its pattern, encodes it, decodes the blocks again and
// compares pixel by pixel. An error in either direction can fail it, so a failure alone does not
// tell whether encoder or decoder moved.
TEST(TextureCompression, BlocksDecodeBackWithinTolerance)
{
    using Pattern = std::function<void(int x, int y, uint8_t* rgba)>;
    struct Case
    {
        const char* name;
        TextureFormat format;
        int width, height;
        Pattern pattern;
        // Largest absolute difference allowed per channel after the round trip; 0 demands an exact
        // match.
        int colourTolerance, alphaTolerance;
    };
    // Tolerances follow from what a block can hold. Blue 37 lies midway between the 5-bit levels
    // 33 and 41, hence 4 for the flat case. The alpha ramp needs the mode with explicit 0 and 255:
    // endpoints 70 and 140 then give steps of 14, and the worst source value, 90 against 84, is
    // off by 6.
    const Case cases[] = {
        // One flat colour survives both formats within the 565 step.
        { "DXT5 flat", kTexFormatDXT5, 8, 8, [](int, int, uint8_t* p) { p[0] = 200, p[1] = 100, p[2] = 37, p[3] = 77; }, 4, 0 },
        // A ramp along one colour line in every block, alpha ramping the other way.
        { "DXT5 ramps", kTexFormatDXT5, 10, 6,
          [](int x, int y, uint8_t* p) { p[0] = uint8_t(250 - x * 24), p[1] = uint8_t(x * 24), p[2] = 128, p[3] = uint8_t(255 - y * 21); }, 10, 5 },
        { "DXT5 alpha ramp with 0 and 255", kTexFormatDXT5, 4, 4,
          [](int x, int y, uint8_t* p) { p[0] = p[1] = p[2] = 90, p[3] = uint8_t(y == 0 ? 0 : y == 3 ? 255 : 60 + x * 20 + y * 10); }, 4, 6 },
        // Two colours per block, split down the middle: exact endpoints.
        { "DXT1 halves", kTexFormatDXT1, 6, 5,
          [](int x, int, uint8_t* p) { p[0] = x < 2 ? 255 : 0, p[1] = 0, p[2] = x < 2 ? 0 : 255, p[3] = 255; }, 0, 0 },
        { "DXT1 ramps", kTexFormatDXT1, 8, 4,
          [](int x, int, uint8_t* p) { p[0] = uint8_t(x * 30), p[1] = uint8_t(x * 30), p[2] = uint8_t(255 - x * 30), p[3] = 255; }, 10, 0 },
        // Cut-out pixels become transparent black; the rest keep their colour.
        { "DXT1 cut-out", kTexFormatDXT1, 4, 4,
          [](int x, int y, uint8_t* p) { p[0] = 20, p[1] = 220, p[2] = 40, p[3] = (x + y) % 2 ? 255 : 0; }, 4, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> source(size_t(c.width) * c.height * 4);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                c.pattern(x, y, &source[(size_t(y) * c.width + x) * 4]);
        // The 0xCD fill keeps bytes the encoder failed to write from passing as zeros.
        std::vector<uint8_t> blocks(size_t(CalculateImageSize(c.width, c.height, c.format)), 0xCD);
        ASSERT_TRUE(CompressImageDXT(c.format, source.data(), c.width, c.height, c.width * 4, blocks.data()));
        std::vector<uint8_t> decoded(source.size());
        ASSERT_TRUE(DecompressTextureImage(c.format, kTexFormatRGBA32, c.width, c.height, blocks.data(), c.width, c.height, decoded.data(),
                                           blocks.size()));
        for (size_t i = 0; i < source.size(); i += 4)
        {
            SCOPED_TRACE(i / 4);
            // DXT1 keeps one bit of alpha, so the expected pixel is transparent black below 128
            // and opaque from there up.
            const bool cut = c.format == kTexFormatDXT1 && source[i + 3] < 128;
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_LE(std::abs(int(decoded[i + ch]) - (cut ? 0 : int(source[i + ch]))), c.colourTolerance);
            EXPECT_LE(std::abs(int(decoded[i + 3]) - (c.format == kTexFormatDXT1 ? (cut ? 0 : 255) : int(source[i + 3]))), c.alphaTolerance);
        }
    }
    // One pixel is a valid source, so the first call can fail only on its format and the second on
    // its zero width.
    uint8_t pixel[4] = { 1, 2, 3, 4 }, out[16];
    EXPECT_FALSE(CompressImageDXT(kTexFormatDXT3, pixel, 1, 1, 4, out));
    EXPECT_FALSE(CompressImageDXT(kTexFormatDXT5, pixel, 0, 1, 4, out));
}
