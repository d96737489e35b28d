/*
 * Checks ImageReference and Image on tiny images whose expected bytes can be worked out by hand,
 * from views and buffers through copies, conversions and scaling to clearing and padding. Many
 * tests walk a table of cases, with a SCOPED_TRACE naming the case that failed. FillGradient
 * stores each pixel's own coordinates in its colour and PixelAt reads them back, so a misplaced
 * pixel tells where it came from. Checks on the resampler compare its process-wide call count
 * before and after a blit, so no other resampling may run in between. Messages are checked through
 * a LogCapture that must exist before the blit or clear that may log.
 */
#include "Runtime/Images/Image.h"

#include "Runtime/Images/PixelFormatConversion.h"
#include "Runtime/Math/Half.h"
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
            // The step of 4 bytes is fixed, so the image has to be RGBA32. Going through GetRowPtr
            // keeps this right for rows with any stride. Sums above 255 would wrap, which the
            // small images here never reach.
            uint8_t* p = image.GetRowPtr(y) + x * 4;
            p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = static_cast<uint8_t>(x + y), p[3] = 255;
        }
}

// The pixel step comes from the image's own format, so this also works after a reformat: in RGB24,
// pixel (1, 1) lies 3 bytes into row 1. Coordinates are not checked against the size.
const uint8_t* PixelAt(const ImageReference& image, int x, int y)
{
    return image.GetRowPtr(y) + x * GetBytesFromTextureFormat(image.format);
}
} // namespace

TEST(ImageReference, OnlyPlainFormatsWithAreaCarryPixels)
{
    // Two rows of 8 bytes are the most a case with pixels describes, so 64 bytes are ample.
    uint8_t buffer[64] = {};
    struct Case
    {
        int32_t w, h;
        TextureFormat format;
        bool hasPixels;
    };
    // R16 is refused although R8 is accepted, so being uncompressed is not enough to carry pixels.
    // A zero or negative side refuses them too, whatever the format.
    const Case cases[] = {
        { 2, 2, kTexFormatRGBA32, true },  { 2, 2, kTexFormatR16, false },  { 2, 2, kTexFormatDXT1, false },
        { 0, 2, kTexFormatRGBA32, false }, { 2, -1, kTexFormatRGBA32, false }, { 2, 2, kTexFormatABGR32, true },
        { 2, 2, kTexFormatR8, true },      { 2, 2, kTexFormatASTC_RGB_4x4, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " format " << c.format);
        ImageReference view(c.w, c.h, 8, c.format, buffer);
        // The pointer and IsValidImage must agree, while width and format keep the values passed
        // in even when the pixels are refused.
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
    // The origin is clamped before the size is cut. At x = -5 the clip moves to 0 and keeps its
    // full width of 10, while at 95 only 100 - 95 = 5 columns remain. An origin at 100 leaves
    // width 0 and no pixels, though the height stays 4. A negative width becomes 0.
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
        // A clip is a view into the same memory, so its rows stay as far apart as the parent's,
        // here 400 bytes, however narrow it is.
        EXPECT_EQ(clip.rowBytes, image.rowBytes);
        if (c.expectedOffset < 0)
            EXPECT_EQ(clip.pixels, nullptr);
        else
            EXPECT_EQ(clip.pixels - image.pixels, c.expectedOffset);
    }
    // Clipping a reference that has no pixels must not compute an address from its null pointer.
    const ImageReference empty;
    const ImageReference none = empty.ClipImage(0, 0, 4, 4);
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.pixels, nullptr);
}

TEST(Image, BufferLayoutAndReallocation)
{
    Image image(3, 2, kTexFormatRGB24);
    ASSERT_NE(image.pixels, nullptr);
    // 3 pixels x 3 bytes: rows are packed without padding. The two rows end at byte 18, where the
    // zeroed tail checked below begins.
    EXPECT_EQ(image.rowBytes, 9);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image.pixels) % 16, 0u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(image.pixels[18 + i], 0) << "the 16 bytes past the pixels are zero";

    Image noBuffer(4, 4, kTexFormatDXT5);
    EXPECT_EQ(noBuffer.pixels, nullptr);
    // A row too long for 32-bit row bytes: no buffer, no wrapped size.
    Image tooWide(0x10000000, 1, kTexFormatRGBAFloat);
    // 0x10000000 pixels x 16 bytes is 2^32, which would wrap to 0 in 32 bits and make a huge image
    // look tiny.
    EXPECT_EQ(tooWide.pixels, nullptr);
    EXPECT_EQ(tooWide.rowBytes, 0);

    // Smaller without permission to shrink: same buffer, contents kept.
    Image big(8, 8, kTexFormatRGBA32);
    // A marker byte to recognise the old contents after the buffer is described anew.
    big.pixels[0] = 77;
    uint8_t* const old = big.pixels;
    // The request falls from 256 to 64 bytes. The pixels are not rearranged for the new width: the
    // same memory simply gets a new description, with rows of 4 x 4 = 16 bytes.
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
    // The address is not compared with the old one, since an allocator may hand out the block that
    // was just freed.
    EXPECT_NE(big.pixels, nullptr);
    EXPECT_EQ(big.width, 2);

    // A compressed description drops the buffer; describing an empty image of a wide format and
    // then a small plain one must still give pixels.
    big.SetImage(4, 4, kTexFormatDXT1, false);
    EXPECT_EQ(big.pixels, nullptr);
    // A 0 x 0 image has no buffer to keep, so a size comparison alone could take the one-byte
    // request for a shrink and leave pixels null.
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
    // 64 bytes are the whole 4 x 4 image; one comparison covers it because the rows are packed.
    EXPECT_EQ(std::memcmp(copy.pixels, source.pixels, 64), 0);
    copy.SetImage(copy, false); // itself: nothing happens
    EXPECT_EQ(std::memcmp(copy.pixels, source.pixels, 64), 0);

    // A clip of its own pixels: the new content is read before the old buffer goes.
    Image own(4, 4, kTexFormatRGBA32);
    FillGradient(own);
    // The argument points into the buffer that this call replaces. Afterwards pixel (0, 0) holds
    // the old (2, 1), so red is 2, and pixel (1, 2) holds the old (3, 3), so green is 3.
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
    // Red 3 and green 3 show that the sample came from old pixel (3, 3), so both axes were scaled
    // from the full 4 x 4 content before it was replaced.
    EXPECT_EQ(PixelAt(copy, 1, 1)[0], 3);
    EXPECT_EQ(PixelAt(copy, 1, 1)[1], 3);
}

TEST(ImageReference, FlipAndFlippedBlit)
{
    Image image(2, 3, kTexFormatRGBA32);
    FillGradient(image);
    // Rows 0, 1, 2 become 2, 1, 0. With an odd height the middle row has no partner and must stay
    // as it is.
    FlipImageVertically(image);
    EXPECT_EQ(PixelAt(image, 0, 0)[1], 2);
    EXPECT_EQ(PixelAt(image, 0, 2)[1], 0);
    EXPECT_EQ(PixelAt(image, 1, 1)[1], 1);

    // A flipped copy reads the source bottom-up.
    Image destination(2, 3, kTexFormatRGBA32);
    // The image is already upside down here, so a second flip brings back the gradient's own row
    // order.
    destination.BlitImageFlipped(image);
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
    // The fill covers all 2 x 4 x 4 = 32 bytes. The value 9 occurs nowhere in the gradient, so a 9
    // found later marks a pixel that was not written.
    std::memset(destination.pixels, 9, 32);
    destination.BlitImage(source);
    // Overlap 2 x 3: ARGB order; row 3 untouched.
    EXPECT_EQ(PixelAt(destination, 1, 2)[0], 255);
    // Source pixel (1, 2) is r = 1, g = 2, b = 3, a = 255, and ARGB32 stores the alpha in front of
    // them.
    EXPECT_EQ(PixelAt(destination, 1, 2)[1], 1);
    EXPECT_EQ(PixelAt(destination, 1, 2)[2], 2);
    EXPECT_EQ(PixelAt(destination, 1, 2)[3], 3);
    EXPECT_EQ(PixelAt(destination, 0, 3)[0], 9);

    // Offset copy at (1, 1) into a 3 x 3: the 2 x 2 that fits.
    Image target(3, 3, kTexFormatRGBA32);
    std::memset(target.pixels, 0, 36);
    target.BlitImageAt(source, 1, 1);
    EXPECT_EQ(PixelAt(target, 0, 0)[3], 0);
    EXPECT_EQ(PixelAt(target, 1, 1)[3], 255);
    // Target (2, 2) minus the offset (1, 1) is source pixel (1, 1).
    EXPECT_EQ(PixelAt(target, 2, 2)[0], 1);
    EXPECT_EQ(PixelAt(target, 2, 2)[1], 1);

    // Float to 8-bit clamps; 8-bit to half keeps /255.
    Image floats(1, 1, kTexFormatRGBAFloat);
    const float values[4] = { 2.0f, -1.0f, 0.5f, 1.0f };
    std::memcpy(floats.pixels, values, 16);
    Image bytes(1, 1, kTexFormatRGBA32);
    bytes.BlitImage(floats);
    // 2.0 is cut to 255 and -1.0 to 0, while 0.5 x 255 + 0.5 gives 128.
    EXPECT_EQ(bytes.pixels[0], 255);
    EXPECT_EQ(bytes.pixels[1], 0);
    EXPECT_EQ(bytes.pixels[2], 128);

    // A pair without a converter copies nothing, quietly.
    LogCapture log;
    Image r8(1, 1, kTexFormatR8);
    r8.pixels[0] = 5;
    // The first byte still holds the 255 of the float copy above, so a stray copy of the 5 would
    // show.
    bytes.BlitImage(r8);
    EXPECT_EQ(bytes.pixels[0], 255);
    EXPECT_TRUE(log.Entries().empty());
}

// A placed copy clips both images: the source's pixels that land outside the destination are
// skipped (on every side), so each written pixel is the source pixel at its own place minus the
// offset and nothing is read outside the source.
TEST(ImageReference, APlacedCopyClipsTheSourceOnEverySide)
{
    struct Case
    {
        int32_t x, y;
        int32_t written; // pixels of the 4 x 4 destination
    };
    // At (-1, -2) source columns 1 and 2 and row 2 remain, 2 x 1 = 2 pixels. At (2, 3) the right
    // and bottom edges leave 2 columns and 1 row. At (3, -3) all three rows lie above the
    // destination, so nothing is written, and at (1, 1) the full 9 fit.
    const Case cases[] = { { -1, -2, 2 }, { -1, -1, 4 }, { 2, 3, 2 }, { -2, 2, 2 }, { 3, -3, 0 }, { -3, 0, 0 }, { 1, 1, 9 } };
    Image source(3, 3, kTexFormatRGBA32);
    FillGradient(source);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "at " << c.x << ", " << c.y);
        Image target(4, 4, kTexFormatRGBA32);
        // Gradient pixels have alpha 255, so alpha 0 in this cleared target proves that a pixel
        // was not touched.
        std::memset(target.pixels, 0, 64);
        target.BlitImageAt(source, c.x, c.y);
        int32_t written = 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                const uint8_t* p = PixelAt(target, x, y);
                // The inverse of the placement: the source pixel that belongs at (x, y). It is
                // computed apart from the blit's own clipping, so it serves as an independent
                // check.
                const int sx = x - c.x, sy = y - c.y;
                if (sx >= 0 && sx < 3 && sy >= 0 && sy < 3)
                {
                    ++written;
                    EXPECT_EQ(p[0], sx) << x << ", " << y;
                    EXPECT_EQ(p[1], sy) << x << ", " << y;
                    EXPECT_EQ(p[3], 255);
                }
                else
                    EXPECT_EQ(p[3], 0) << "untouched at " << x << ", " << y;
            }
        EXPECT_EQ(written, c.written);
    }
}

TEST(ImageReference, NearestAndBilinearScaling)
{
    // 4 x 1 -> 2 x 1, nearest: samples 1 and 3. Bilinear shrinking averages pairs.
    Image source(4, 1, kTexFormatRGBA32);
    // Uneven values, so that picking a pixel and averaging a pair give different answers: nearest
    // takes 100 and 250, bilinear gives (0 + 100) / 2 = 50 and (200 + 250) / 2 = 225.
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
    // Red alone is set and checked; the other channels play no part here.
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
    // Packed 16-bit formats work in a wider 8-bit one. RGB24 to RGBA32 can work in RGB24, since
    // the source has no alpha to lose. BGRA32 to ARGB32 works in the source's format, so the one
    // conversion comes after the resampling. RGBAHalf to RHalf finds no working format.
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
    // 4 x 4 pixels of 2 bytes make 32 bytes, and all bits set is white in RGB565.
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
    // The cases take different routes: RGB565 needs a conversion on both sides, RGBA32 enlarges on
    // both axes, RGBAFloat shrinks on both with the raised kernel, and ARGB32 at 7 x 1 enlarges
    // across while it shrinks down.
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
        // Exactly one more call: the resampler handles both axes in one run, and the conversions
        // around it do not count.
        EXPECT_EQ(GetResampleCallCount(), calls + 1);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
            {
                const ColorRGBA p = GetImagePixel(out, x, y);
                // One step of an 8-bit channel is about 0.0039, so this tolerance lets no 8-bit
                // result be even one step off white. It leaves room for float rounding only.
                EXPECT_NEAR(p.r, 1.0f, 1e-3f);
                EXPECT_NEAR(p.a, 1.0f, 1e-3f);
            }
    }
}

TEST(ImageReference, ClearImageWritesTheMaskedChannelsOfEachLayout)
{
    struct Case
    {
        TextureFormat format;
        ColorRGBA32 colour;
        uint32_t mask;
        uint32_t before, after; // one pixel, little-endian
    };
    // RGB565: 255 >> 3 = 31 gives 0xF800 and 128 >> 2 = 32 gives 0x0400, together 0xFC00. ARGB32
    // stores the bytes 4, 1, 2, 3, which read as 0x03020104. ARGB4444 keeps the high four bits of
    // each channel: 7, F, 8, 1. In ARGB1555 an alpha of 0x80 is enough to set the top bit.
    const Case cases[] = {
        { kTexFormatRGB565, ColorRGBA32(255, 128, 0, 255), kClearColor, 0x1234, 0xFC00 },
        { kTexFormatRGB565, ColorRGBA32(255, 128, 0, 255), kClearAlpha, 0x1234, 0x1234 }, // no alpha to write
        { kTexFormatRGBA32, ColorRGBA32(1, 2, 3, 4), kClearAlpha, 0x07070707, 0x04070707 },
        { kTexFormatRGBA32, ColorRGBA32(1, 2, 3, 4), kClearColor, 0x07070707, 0x07030201 },
        { kTexFormatARGB32, ColorRGBA32(1, 2, 3, 4), kClearColor | kClearAlpha, 0, 0x03020104 },
        { kTexFormatARGB4444, ColorRGBA32(0xF0, 0x80, 0x10, 0x70), kClearColor | kClearAlpha, 0, 0x7F81 },
        { kTexFormatARGB1555, ColorRGBA32(0, 0, 0, 0x80), kClearAlpha, 0x7FFF, 0xFFFF },
        { kTexFormatRGB24, ColorRGBA32(9, 8, 7, 0), kClearColor, 0, 0x070809 },
        // A luminance image cleared before any blit has run still gets the true luminance.
        { kTexFormatLuminance8, ColorRGBA32(255, 255, 255, 255), kClearColor, 0, 254 },
        { kTexFormatLuminance8, ColorRGBA32(255, 255, 255, 255), kClearAlpha, 5, 5 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " mask " << c.mask);
        Image image(2, 2, c.format);
        const int32_t bpp = GetBytesFromTextureFormat(c.format);
        // Copies the low bytes of the value, as many as the format's pixel has, which relies on a
        // little-endian machine.
        for (int i = 0; i < 4; ++i)
            std::memcpy(image.pixels + i * bpp, &c.before, size_t(bpp));
        image.ClearImage(c.colour, c.mask);
        for (int i = 0; i < 4; ++i)
        {
            // Starts from zero, so the bytes above a narrow pixel compare equal to the zeros in
            // the expected value.
            uint32_t after = 0;
            std::memcpy(&after, image.pixels + i * bpp, size_t(bpp));
            EXPECT_EQ(c.after, after) << "pixel " << i;
        }
    }

    LogCapture log;
    // Float formats take a path of their own in ClearImage, recognised here by its log message.
    Image floats(1, 1, kTexFormatRGBAHalf);
    floats.ClearImage(ColorRGBA32(1, 2, 3, 4));
    EXPECT_TRUE(log.Contains("Clearing float images not supported in player"));
}

TEST(ImageReference, ConvertersKeepTheChannelRules)
{
    struct Case
    {
        TextureFormat from, to;
        std::vector<uint8_t> pixel, expected;
    };
    // Two-byte pixels are listed low byte first. 0x8410 in RGB565 has red 16, widened to 16 << 3 |
    // 16 >> 2 = 132, and green 32, widened to 32 << 2 | 32 >> 4 = 130. 0x1F8F in ARGB4444 has red
    // 15, green 8 and blue 15, which become 31, 34 and 31, or 0xFC5F. The float rows leave their
    // source bytes empty.
    const Case cases[] = {
        { kTexFormatARGB1555, kTexFormatARGB32, { 0x00, 0x80 }, { 0xC0, 0, 0, 0 } }, // the alpha bit widens to 192
        { kTexFormatRGB24, kTexFormatLuminance8, { 255, 255, 255 }, { 254 } },       // 76 + 149 + 29
        { kTexFormatAlpha8, kTexFormatARGB32, { 77 }, { 77, 0, 0, 0 } },
        { kTexFormatARGB32, kTexFormatAlpha8, { 77, 1, 2, 3 }, { 77 } },
        { kTexFormatLuminance8, kTexFormatRGBA32, { 9 }, { 9, 9, 9, 255 } },
        { kTexFormatRGB565, kTexFormatRGB24, { 0x10, 0x84 }, { 132, 130, 132 } },    // 5 and 6 bits widen by their high bits
        { kTexFormatARGB4444, kTexFormatRGB565, { 0x8F, 0x1F }, { 0x5F, 0xFC } },     // 4 to 5 and 6 bits directly
        { kTexFormatRGBA4444, kTexFormatARGB1555, { 0x0F, 0xF0 }, { 0x00, 0xFC } },   // through ARGB32
        { kTexFormatBGRA32, kTexFormatABGR32, { 1, 2, 3, 4 }, { 4, 1, 2, 3 } },
        { kTexFormatRGBAFloat, kTexFormatRGB24, {}, { 255, 0, 128 } },               // clamped, x 255 + 0.5
        { kTexFormatRFloat, kTexFormatARGB32, {}, { 255, 128, 255, 255 } },           // missing channels give 255
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        Image source(1, 1, c.from);
        // Float sources are filled from real float values, as their bytes would be unreadable in
        // the table.
        if (c.from == kTexFormatRGBAFloat)
        {
            const float values[4] = { 2.0f, -1.0f, 0.5f, 1.0f };
            std::memcpy(source.pixels, values, 16);
        }
        else if (c.from == kTexFormatRFloat)
        {
            const float half = 0.5f;
            std::memcpy(source.pixels, &half, 4);
        }
        else
            std::memcpy(source.pixels, c.pixel.data(), c.pixel.size());
        Image destination(1, 1, c.to);
        destination.BlitImage(source);
        // The length of the expected bytes sets how much is compared, which is one destination
        // pixel.
        EXPECT_EQ(c.expected, std::vector<uint8_t>(destination.pixels, destination.pixels + c.expected.size()));
    }
}

TEST(ImageReference, ScalingSamplesTheMappedPositions)
{
    // Mode 0 converts the overlapping top-left region only.
    Image big(4, 4, kTexFormatARGB32);
    // Byte 1 of an ARGB32 pixel is red, so red holds the pixel's index, counted along rows of 4.
    for (int i = 0; i < 16; ++i)
        big.pixels[i * 4 + 1] = uint8_t(i);
    Image small(2, 2, kTexFormatRGB24);
    small.BlitImage(big, kBlitCopy);
    EXPECT_EQ(small.pixels[0], 0);
    EXPECT_EQ(small.pixels[3], 1);
    // The second row starts at index 4, not 2: the source is cut to 2 x 2, not scaled or read on
    // in sequence.
    EXPECT_EQ(small.pixels[6], 4);
    EXPECT_EQ(small.pixels[9], 5);

    // Bilinear 2 -> 4 samples at 0, 21845, 43690, 65535 (16.16): the first exact, the last
    // 255/256 of the second pixel.
    Image two(2, 1, kTexFormatAlpha8);
    two.pixels[0] = 0, two.pixels[1] = 200;
    Image four(4, 1, kTexFormatAlpha8);
    four.BlitImage(two, kBlitBilinear);
    EXPECT_EQ(four.pixels[0], 0);
    EXPECT_EQ(four.pixels[1], 66);  // 200 x 85 / 256
    EXPECT_EQ(four.pixels[2], 132); // 200 x 170 / 256
    // The weight is the upper 8 bits of the 16-bit fraction. 65535 >> 8 = 255, and 200 x 255 / 256
    // rounds down to 199, so the last pixel falls just short of 200.
    EXPECT_EQ(four.pixels[3], 199);

    // Each packed format blends with its own weights; 2 -> 1 halves them.
    struct Case
    {
        TextureFormat format;
        uint16_t a, b, expected;
    };
    // In the ARGB4444 row each channel pairs 15 with 0, which halves to 7 by rounding down. A
    // blend that let bits carry between neighbouring fields would spoil the digits next to it.
    const Case packed[] = {
        { kTexFormatRGB565, 0xF800, 0x001F, 0x780F }, // 31 and 0 average to 15 each way
        { kTexFormatARGB4444, 0xF000, 0x0FFF, 0x7777 },
        { kTexFormatRGBA4444, 0x0001, 0x0003, 0x0002 },
    };
    for (const Case& c : packed)
    {
        SCOPED_TRACE(c.format);
        Image pair(2, 1, c.format);
        std::memcpy(pair.pixels, &c.a, 2);
        std::memcpy(pair.pixels + 2, &c.b, 2);
        Image one(1, 1, c.format);
        one.BlitImage(pair, kBlitBilinear);
        uint16_t got;
        std::memcpy(&got, one.pixels, 2);
        EXPECT_EQ(c.expected, got);
    }

    // The four-byte halving row (8 -> 4 across, 3 -> 2 down: lower-row weight 64 and 192) gives
    // the general blender's bytes, which RGB24 runs.
    Image argb(8, 3, kTexFormatARGB32);
    // The multiplier spreads the values over the byte range with wrapping, so neighbouring bytes
    // and channels differ and a mixed-up channel would show.
    for (int i = 0; i < 8 * 3 * 4; ++i)
        argb.pixels[i] = uint8_t(i * 37 + 11);
    Image rgb(8, 3, kTexFormatRGB24);
    rgb.BlitImage(argb);
    Image halvedArgb(4, 2, kTexFormatARGB32), halvedRgb(4, 2, kTexFormatRGB24), back(4, 2, kTexFormatRGB24);
    // Two routes to the same RGB24 picture: halve as ARGB32 and then drop the alpha, or drop it
    // first and halve as RGB24. Dropping alpha changes no colour byte, so a difference can only
    // come from the two blenders.
    halvedArgb.BlitImage(argb, kBlitBilinear);
    halvedRgb.BlitImage(rgb, kBlitBilinear);
    back.BlitImage(halvedArgb);
    EXPECT_EQ(0, std::memcmp(back.pixels, halvedRgb.pixels, 4 * 2 * 3));

    // Nearest 4 -> 2 through a working format: ARGB32 into RGB565 picks pixels 1 and 3.
    Image row(4, 1, kTexFormatARGB32);
    // Red runs 0, 80, 160, 240, so each source pixel can be told apart even after the cut to five
    // bits.
    for (int x = 0; x < 4; ++x)
        row.pixels[x * 4] = 255, row.pixels[x * 4 + 1] = uint8_t(x * 80);
    Image nearest(2, 1, kTexFormatRGB565);
    nearest.BlitImage(row, kBlitNearest);
    uint16_t first, second;
    std::memcpy(&first, nearest.pixels, 2);
    std::memcpy(&second, nearest.pixels + 2, 2);
    // Red is the top five bits of an RGB565 pixel: 80 >> 3 = 10 from pixel 1, and 240 >> 3 = 30
    // from pixel 3.
    EXPECT_EQ(first >> 11, 80 >> 3);
    EXPECT_EQ(second >> 11, 240 >> 3);
}

TEST(ImageReference, FloatScalingNeedsOneFormat)
{
    Image floats(2, 2, kTexFormatRGBAFloat);
    // All four pixels are equal, with red 0.5, so the correct red does not depend on where a blit
    // samples.
    const float values[16] = { 0.5f, 0, 0, 1, 0.5f, 0, 0, 1, 0.5f, 0, 0, 1, 0.5f, 0, 0, 1 };
    std::memcpy(floats.pixels, values, sizeof(values));
    Image halves(4, 4, kTexFormatRHalf);
    std::memset(halves.pixels, 0, 32);
    {
        LogCapture log;
        halves.BlitImage(floats, kBlitBilinear);
        EXPECT_TRUE(log.Contains("Bilinear floating-point blitter is not supported for different pixel formats"));
        EXPECT_EQ(0, halves.pixels[0]);
    }
    // The same pair of formats is accepted here because mode 0 does not blend. The 2 x 2 overlap
    // is converted, and its first pixel is read back.
    halves.BlitImage(floats, kBlitCopy); // no scaling: converted
    uint16_t h;
    std::memcpy(&h, halves.pixels, 2);
    EXPECT_EQ(0.5f, HalfToFloat(h));

    Image wide(4, 2, kTexFormatRGBAFloat);
    wide.BlitImage(floats, kBlitBilinear);
    float r;
    // Pixel 3 of row 0, at 16 bytes per pixel: the last column of the widened row.
    std::memcpy(&r, wide.pixels + 3 * 16, 4);
    EXPECT_EQ(0.5f, r);
}

TEST(ImageReference, BlitAtClipsBothImages)
{
    Image source(3, 3, kTexFormatRGBA32);
    FillGradient(source);
    struct Case
    {
        int32_t x, y;
        int destinationX, destinationY; // a pixel that is written
        int sourceX, sourceY;          // the source pixel it takes
    };
    // Each source pixel is the destination pixel minus the offset: at (-2, 1), destination (0, 1)
    // takes source (0 + 2, 1 - 1) = (2, 0). The offsets cross different edges, so the clipping is
    // tried on the left, top, right and bottom.
    const Case cases[] = {
        { -1, -1, 0, 0, 1, 1 }, { 2, -2, 2, 0, 0, 2 }, { -2, 1, 0, 1, 2, 0 }, { 1, 1, 2, 2, 1, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        Image target(3, 3, kTexFormatRGBA32);
        // 0xEE does not occur in the gradient, so a pixel that was skipped cannot pass for a
        // copied one.
        std::memset(target.pixels, 0xEE, 36);
        target.BlitImageAt(source, c.x, c.y);
        EXPECT_EQ(0, std::memcmp(PixelAt(target, c.destinationX, c.destinationY), PixelAt(source, c.sourceX, c.sourceY), 4));
    }
    Image target(3, 3, kTexFormatRGBA32);
    std::memset(target.pixels, 0xEE, 36);
    // Column 3 is the first one outside a 3 x 3 target, so this touches the edge without
    // overlapping it.
    target.BlitImageAt(source, 3, 0); // no overlap
    target.BlitImageAt(source, -3, -3);
    EXPECT_EQ(PixelAt(target, 0, 0)[0], 0xEE);
    target.BlitImageAtFlipped(source, -1, 0); // flipped: row 0 takes the source's last row
    EXPECT_EQ(PixelAt(target, 0, 0)[1], 2);
    // The flip changes rows alone; the offset of -1 still shifts the columns, so column 0 takes
    // source column 1.
    EXPECT_EQ(PixelAt(target, 0, 0)[0], 1);
}

TEST(ImageReference, PadImageBorderReplicatesEdges)
{
    Image image(4, 3, kTexFormatAlpha8);
    std::memset(image.pixels, 0, 12);
    // The content is the top-left 2 x 2 block, 1 2 over 3 4. With rows of 4 bytes, its second row
    // starts at index 4.
    image.pixels[0] = 1, image.pixels[1] = 2, image.pixels[4] = 3, image.pixels[5] = 4;
    Image unchanged(4, 3, kTexFormatAlpha8);
    std::memcpy(unchanged.pixels, image.pixels, 12);
    // The content already fills the image, so there is no border to write and the call must change
    // nothing.
    PadImageBorder(unchanged, 4, 3);
    EXPECT_EQ(std::memcmp(unchanged.pixels, image.pixels, 12), 0);

    PadImageBorder(image, 2, 2);
    // Each content row repeats its last value to the right, giving 1 2 2 2 and 3 4 4 4. The row
    // below repeats the last content row with its padding, so the corner gets 4.
    const uint8_t expected[12] = { 1, 2, 2, 2, 3, 4, 4, 4, 3, 4, 4, 4 };
    EXPECT_EQ(std::memcmp(image.pixels, expected, 12), 0);
}
