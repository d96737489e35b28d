#include "Runtime/Images/Image.h"

#include "Runtime/Images/PixelFormatConversion.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Fills an RGBA32 image with r = x, g = y, b = x + y, a = 255.
void FillGradient(ImageReference& image)
{
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            uint8_t* p = image.GetRowPtr(y) + x * 4;
            p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = static_cast<uint8_t>(x + y), p[3] = 255;
        }
}

const uint8_t* PixelAt(const ImageReference& image, int x, int y)
{
    return image.GetRowPtr(y) + x * GetBytesFromTextureFormat(image.format);
}
} // namespace

TEST(ImageReference, OnlyPlainFormatsWithAreaCarryPixels)
{
    uint8_t buffer[64] = {};
    struct Case
    {
        int32_t w, h;
        TextureFormat format;
        bool hasPixels;
    };
    const Case cases[] = {
        { 2, 2, kTexFormatRGBA32, true },  { 2, 2, kTexFormatR16, false },  { 2, 2, kTexFormatDXT1, false },
        { 0, 2, kTexFormatRGBA32, false }, { 2, -1, kTexFormatRGBA32, false }, { 2, 2, kTexFormatABGR32, true },
        { 2, 2, kTexFormatR8, true },      { 2, 2, kTexFormatASTC_RGB_4x4, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " format " << c.format);
        ImageReference view(c.w, c.h, 8, c.format, buffer);
        EXPECT_EQ(view.pixels != nullptr, c.hasPixels);
        EXPECT_EQ(view.IsValidImage(), c.hasPixels);
        EXPECT_EQ(view.width, c.w);
        EXPECT_EQ(view.format, c.format);
    }
}

TEST(ImageReference, ClipImageClampsToTheImage)
{
    Image image(100, 100, kTexFormatRGBA32);
    struct Case
    {
        int32_t x, y, w, h;
        int32_t expectedW, expectedH;
        int64_t expectedOffset; // bytes from the image's first pixel; -1: no pixels
    };
    const Case cases[] = {
        { -5, 0, 10, 10, 10, 10, 0 },
        { 95, 95, 10, 10, 5, 5, (95 * 100 + 95) * 4 },
        { 100, 0, 4, 4, 0, 4, -1 },
        { 10, 20, 30, 40, 30, 40, (20 * 100 + 10) * 4 },
        { 0, 0, 0x7FFFFFFF, 0x7FFFFFFF, 100, 100, 0 },
        { 50, 50, -3, 4, 0, 4, -1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
        const ImageReference clip = image.ClipImage(c.x, c.y, c.w, c.h);
        EXPECT_EQ(clip.width, c.expectedW);
        EXPECT_EQ(clip.height, c.expectedH);
        EXPECT_EQ(clip.rowBytes, image.rowBytes);
        if (c.expectedOffset < 0)
            EXPECT_EQ(clip.pixels, nullptr);
        else
            EXPECT_EQ(clip.pixels - image.pixels, c.expectedOffset);
    }
    const ImageReference empty;
    const ImageReference none = empty.ClipImage(0, 0, 4, 4);
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.pixels, nullptr);
}

TEST(Image, BufferLayoutAndReallocation)
{
    Image image(3, 2, kTexFormatRGB24);
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(image.rowBytes, 9);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image.pixels) % 16, 0u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(image.pixels[18 + i], 0) << "the 16 bytes past the pixels are zero";

    Image noBuffer(4, 4, kTexFormatDXT5);
    EXPECT_EQ(noBuffer.pixels, nullptr);
    // A row too long for 32-bit row bytes: no buffer, no wrapped size.
    Image tooWide(0x10000000, 1, kTexFormatRGBAFloat);
    EXPECT_EQ(tooWide.pixels, nullptr);
    EXPECT_EQ(tooWide.rowBytes, 0);

    // Smaller without permission to shrink: same buffer, contents kept.
    Image big(8, 8, kTexFormatRGBA32);
    big.pixels[0] = 77;
    uint8_t* const old = big.pixels;
    big.SetImage(4, 4, kTexFormatRGBA32, false);
    EXPECT_EQ(big.pixels, old);
    EXPECT_EQ(big.pixels[0], 77);
    EXPECT_EQ(big.rowBytes, 16);
    // With permission it reallocates unless the compared sizes are equal: 4x4x4 + 4 == 2x8... no,
    // 2 x 4 RGBA32 (32 + 4) differs; 16 x 1 RGBA32 is 64 + 4 like 4 x 4.
    uint8_t* const kept = big.pixels;
    big.SetImage(16, 1, kTexFormatRGBA32, true);
    EXPECT_EQ(big.pixels, kept) << "equal compared sizes keep the buffer";
    big.SetImage(2, 4, kTexFormatRGBA32, true);
    EXPECT_NE(big.pixels, nullptr);
    EXPECT_EQ(big.width, 2);

    // A compressed description drops the buffer; describing an empty image of a wide format and
    // then a small plain one must still give pixels.
    big.SetImage(4, 4, kTexFormatDXT1, false);
    EXPECT_EQ(big.pixels, nullptr);
    Image empty(0, 0, kTexFormatRGBAFloat);
    empty.SetImage(1, 1, kTexFormatAlpha8, false);
    EXPECT_NE(empty.pixels, nullptr);
}

TEST(Image, SetImageCopiesAndReformatKeepsContent)
{
    Image source(4, 4, kTexFormatRGBA32);
    FillGradient(source);
    Image copy;
    copy.SetImage(source, false);
    ASSERT_TRUE(copy.IsValidImage());
    EXPECT_EQ(std::memcmp(copy.pixels, source.pixels, 64), 0);
    copy.SetImage(copy, false); // itself: nothing happens
    EXPECT_EQ(std::memcmp(copy.pixels, source.pixels, 64), 0);

    // A clip of its own pixels: the new content is read before the old buffer goes.
    Image own(4, 4, kTexFormatRGBA32);
    FillGradient(own);
    own.SetImage(own.ClipImage(2, 1, 2, 3), true);
    ASSERT_TRUE(own.IsValidImage());
    EXPECT_EQ(own.width, 2);
    EXPECT_EQ(PixelAt(own, 0, 0)[0], 2);
    EXPECT_EQ(PixelAt(own, 1, 2)[1], 3);

    // Into itself at another size and format: the content is scaled, not lost.
    copy.ReformatImage(2, 2, kTexFormatRGB24, kBlitNearest);
    ASSERT_TRUE(copy.IsValidImage());
    EXPECT_EQ(copy.format, kTexFormatRGB24);
    EXPECT_EQ(copy.rowBytes, 6);
    // Nearest 4 -> 2: samples at 1 and 3.
    EXPECT_EQ(PixelAt(copy, 0, 0)[0], 1);
    EXPECT_EQ(PixelAt(copy, 1, 1)[0], 3);
    EXPECT_EQ(PixelAt(copy, 1, 1)[1], 3);
}

TEST(ImageReference, FlipAndFlippedBlit)
{
    Image image(2, 3, kTexFormatRGBA32);
    FillGradient(image);
    FlipImageVertically(image);
    EXPECT_EQ(PixelAt(image, 0, 0)[1], 2);
    EXPECT_EQ(PixelAt(image, 0, 2)[1], 0);
    EXPECT_EQ(PixelAt(image, 1, 1)[1], 1);

    // A flipped copy reads the source bottom-up.
    Image destination(2, 3, kTexFormatRGBA32);
    destination.BlitImage(0, 0, image, kBlitCopy, true);
    EXPECT_EQ(PixelAt(destination, 0, 0)[1], 0);
    EXPECT_EQ(PixelAt(destination, 0, 2)[1], 2);

    ImageReference nothing;
    FlipImageVertically(nothing); // no pixels: nothing happens
}

TEST(ImageReference, BlitCopyConvertsTheOverlap)
{
    Image source(3, 3, kTexFormatRGBA32);
    FillGradient(source);
    Image destination(2, 4, kTexFormatARGB32);
    std::memset(destination.pixels, 9, 32);
    destination.BlitImage(source);
    // Overlap 2 x 3: ARGB order; row 3 untouched.
    EXPECT_EQ(PixelAt(destination, 1, 2)[0], 255);
    EXPECT_EQ(PixelAt(destination, 1, 2)[1], 1);
    EXPECT_EQ(PixelAt(destination, 1, 2)[2], 2);
    EXPECT_EQ(PixelAt(destination, 1, 2)[3], 3);
    EXPECT_EQ(PixelAt(destination, 0, 3)[0], 9);

    // Offset copy at (1, 1) into a 3 x 3: the 2 x 2 that fits.
    Image target(3, 3, kTexFormatRGBA32);
    std::memset(target.pixels, 0, 36);
    target.BlitImage(1, 1, source);
    EXPECT_EQ(PixelAt(target, 0, 0)[3], 0);
    EXPECT_EQ(PixelAt(target, 1, 1)[3], 255);
    EXPECT_EQ(PixelAt(target, 2, 2)[0], 1);
    EXPECT_EQ(PixelAt(target, 2, 2)[1], 1);

    // Float to 8-bit clamps; 8-bit to half keeps /255.
    Image floats(1, 1, kTexFormatRGBAFloat);
    const float values[4] = { 2.0f, -1.0f, 0.5f, 1.0f };
    std::memcpy(floats.pixels, values, 16);
    Image bytes(1, 1, kTexFormatRGBA32);
    bytes.BlitImage(floats);
    EXPECT_EQ(bytes.pixels[0], 255);
    EXPECT_EQ(bytes.pixels[1], 0);
    EXPECT_EQ(bytes.pixels[2], 128);

    // Formats with no converter log once and write nothing.
    LogCapture log;
    Image r16(1, 1, kTexFormatR8);
    r16.pixels[0] = 5;
    bytes.BlitImage(r16);
    EXPECT_EQ(bytes.pixels[0], 255);
    EXPECT_EQ(log.Entries().size(), 1u);
}

TEST(ImageReference, NearestAndBilinearScaling)
{
    // 4 x 1 -> 2 x 1, nearest: samples 1 and 3. Bilinear shrinking averages pairs.
    Image source(4, 1, kTexFormatRGBA32);
    const uint8_t reds[4] = { 0, 100, 200, 250 };
    for (int x = 0; x < 4; ++x)
        source.pixels[x * 4] = reds[x], source.pixels[x * 4 + 3] = 255;
    Image nearest(2, 1, kTexFormatRGBA32);
    nearest.BlitImage(source, kBlitNearest);
    EXPECT_EQ(nearest.pixels[0], 100);
    EXPECT_EQ(nearest.pixels[4], 250);
    Image bilinear(2, 1, kTexFormatRGBA32);
    bilinear.BlitImage(source, kBlitBilinear);
    EXPECT_EQ(bilinear.pixels[0], 50);
    EXPECT_EQ(bilinear.pixels[4], 225);

    // Enlarging 2 -> 3: step (2-1)/(3-1) from 0, so the middle is the average and the ends exact.
    Image two(2, 1, kTexFormatRGBA32);
    two.pixels[0] = 0, two.pixels[4] = 200;
    Image three(3, 1, kTexFormatRGBA32);
    three.BlitImage(two, kBlitBilinear);
    EXPECT_EQ(three.pixels[0], 0);
    EXPECT_EQ(three.pixels[4], 100);
    EXPECT_EQ(three.pixels[8], 200);
}

TEST(ImageReference, HighQualityWorkingFormat)
{
    struct Case
    {
        TextureFormat source, destination, expected;
    };
    const Case cases[] = {
        { kTexFormatRGB565, kTexFormatRGB565, kTexFormatRGB24 },
        { kTexFormatARGB4444, kTexFormatRGBA4444, kTexFormatARGB32 },
        { kTexFormatRGBA4444, kTexFormatRGBA4444, kTexFormatRGBA32 },
        { kTexFormatRGBA32, kTexFormatRGB24, kTexFormatRGBA32 }, // 3 comes first, but would drop the alpha
        { kTexFormatRGB24, kTexFormatRGBA32, kTexFormatRGB24 },
        { kTexFormatRGBAHalf, kTexFormatRGBAFloat, kTexFormatRGBAFloat },
        { kTexFormatRGBAHalf, kTexFormatRHalf, kTexFormatNone },
        { kTexFormatBGRA32, kTexFormatARGB32, kTexFormatBGRA32 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.source << " -> " << c.destination);
        EXPECT_EQ(ChooseResampleWorkingFormat(c.source, c.destination), c.expected);
    }
}

TEST(ImageReference, HighQualityResample)
{
    // Equal sizes: a plain conversion, the resampler is not run.
    Image source(4, 4, kTexFormatRGB565);
    std::memset(source.pixels, 0xFF, 32);
    Image same(4, 4, kTexFormatRGB565);
    const uint64_t before = GetResampleCallCount();
    same.BlitImage(source, kBlitHighQuality);
    EXPECT_EQ(GetResampleCallCount(), before);
    EXPECT_EQ(same.pixels[0], 0xFF);

    // A flat image stays flat through every working format and kernel.
    struct Case
    {
        TextureFormat format;
        int32_t w, h;
    };
    const Case cases[] = {
        { kTexFormatRGB565, 2, 2 }, { kTexFormatRGBA32, 8, 8 }, { kTexFormatRGBAFloat, 2, 3 }, { kTexFormatARGB32, 7, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " to " << c.w << "x" << c.h);
        Image flat(4, 4, c.format);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                SetImagePixel(flat, x, y, false, ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
        Image out(c.w, c.h, c.format);
        const uint64_t calls = GetResampleCallCount();
        out.BlitImage(flat, kBlitHighQuality);
        EXPECT_EQ(GetResampleCallCount(), calls + 1);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
            {
                const ColorRGBA p = GetImagePixel(out, x, y);
                EXPECT_NEAR(p.r, 1.0f, 1e-3f);
                EXPECT_NEAR(p.a, 1.0f, 1e-3f);
            }
    }
}

TEST(ImageReference, ClearImage)
{
    Image image(2, 2, kTexFormatRGBA32);
    std::memset(image.pixels, 7, 16);
    image.ClearImage(ColorRGBA32(1, 2, 3, 4), kClearRed | kClearAlpha);
    EXPECT_EQ(image.pixels[0], 1);
    EXPECT_EQ(image.pixels[1], 7);
    EXPECT_EQ(image.pixels[3], 4);
    image.ClearImage(ColorRGBA32(1, 2, 3, 4));
    EXPECT_EQ(image.pixels[13], 2);

    LogCapture log;
    Image floats(1, 1, kTexFormatRGBAHalf);
    floats.ClearImage(ColorRGBA32(1, 2, 3, 4));
    EXPECT_TRUE(log.Contains("Clearing float images not supported in player"));
}

TEST(ImageReference, PadImageBorderReplicatesEdges)
{
    Image image(4, 3, kTexFormatAlpha8);
    std::memset(image.pixels, 0, 12);
    image.pixels[0] = 1, image.pixels[1] = 2, image.pixels[4] = 3, image.pixels[5] = 4;
    Image unchanged(4, 3, kTexFormatAlpha8);
    std::memcpy(unchanged.pixels, image.pixels, 12);
    PadImageBorder(unchanged, 4, 3);
    EXPECT_EQ(std::memcmp(unchanged.pixels, image.pixels, 12), 0);

    PadImageBorder(image, 2, 2);
    const uint8_t expected[12] = { 1, 2, 2, 2, 3, 4, 4, 4, 3, 4, 4, 4 };
    EXPECT_EQ(std::memcmp(image.pixels, expected, 12), 0);
}
