// The PNG and JPEG encoders and the PNG glue, read back with the engine's decoders.
#include "Runtime/Images/ImageEncoder.h"

#include "Runtime/Images/ImageDecoder.h"
#include "Runtime/Images/ImageFileLoading.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace imageencodertests
{
int PngColourType(const ImageByteBuffer& png)
{
    // Signature (8), IHDR length and type (8), width, height (8), bit depth (1), colour type.
    return png.size() > 25 ? png[25] : -1;
}

std::vector<uint8_t> DecodeRGBA(const ImageByteBuffer& png, int& width, int& height)
{
    PngDecoder decoder;
    ImageMemorySource source{ png.data(), png.size() };
    decoder.Open(&source, &MemorySourceRead);
    width = decoder.GetWidth();
    height = decoder.GetHeight();
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    decoder.Decode(pixels.data(), width * 4, true, 4); // back to bottom-up rows
    return decoder.HasFailed() ? std::vector<uint8_t>() : pixels;
}
} // namespace imageencodertests

using namespace imageencodertests;

TEST(AppendBytes, GrowsByHalfOrToTheNeed)
{
    ImageByteBuffer buffer(kMemTempAlloc);
    buffer.reserve(100);
    const std::vector<uint8_t> some(10, 7), many(400, 9);
    AppendBytes(buffer, some.data(), some.size());
    EXPECT_EQ(100u, buffer.capacity());
    buffer.resize_uninitialized(100);
    AppendBytes(buffer, some.data(), some.size());
    EXPECT_EQ(150u, buffer.capacity());
    AppendBytes(buffer, many.data(), many.size());
    EXPECT_EQ(510u, buffer.capacity());
    EXPECT_EQ(9, buffer[509]);
}

TEST(EncodePNG, ColourTypeAndRowOrderRoundTrip)
{
    // Two rows stored bottom-up: row 0 (bottom) dark, row 1 (top) bright.
    const uint8_t rgb[2 * 2 * 3] = { 1, 2, 3, 4, 5, 6, 200, 201, 202, 203, 204, 205 };
    const uint8_t rgba[2 * 2 * 4] = { 1, 2, 3, 4, 5, 6, 7, 8, 200, 201, 202, 203, 204, 205, 206, 207 };
    struct Case
    {
        const uint8_t* pixels;
        int format;
        int stride;
        int colourType;
    };
    const Case cases[] = { { rgb, 3, 6, 2 }, { rgba, 4, 8, 6 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        ImageByteBuffer png(kMemTempAlloc);
        ASSERT_TRUE(EncodePNG(c.pixels, 2, 2, c.stride, c.format, png, &AppendBytes));
        EXPECT_EQ(c.colourType, PngColourType(png));
        // Read without flipping, the first row is the picture's top: the last stored row.
        PngDecoder decoder;
        ImageMemorySource source{ png.data(), png.size() };
        decoder.Open(&source, &MemorySourceRead);
        std::vector<uint8_t> topDown(16);
        decoder.Decode(topDown.data(), 8, false, 4);
        EXPECT_EQ(200, topDown[0]);
        int w = 0, h = 0;
        const std::vector<uint8_t> back = DecodeRGBA(png, w, h);
        ASSERT_EQ(16u, back.size());
        for (int p = 0; p < 4; ++p)
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_EQ(c.pixels[p * (c.format == 3 ? 3 : 4) + ch], back[size_t(p) * 4 + size_t(ch)]);
    }
}

TEST(EncodeImageToPNG, ConvertsByAlpha)
{
    const uint16_t argb4444[1] = { 0xF0F0 }; // A 15, R 0, G 15, B 0
    const uint16_t rgb565[1] = { 0xF800 };   // red
    const uint8_t argb32[4] = { 128, 10, 20, 30 };
    const uint8_t alpha8[1] = { 99 };
    // Conversions are the pixel converters': 5- and 6-bit fields widened by bit replication,
    // channels a format lacks read as 1, NaN as 0.
    const uint16_t rgb565Mid[1] = { 0x8410 };  // R 16, G 32, B 16
    const uint16_t rHalf[1] = { 0x3800 };      // 0.5
    const float rgbaNaN[4] = { std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.0f, 1.0f };
    const uint8_t bgr24[3] = { 30, 20, 10 };
    struct Case
    {
        const char* name;
        const void* pixels;
        int format;
        int stride;
        int colourType;
        uint8_t r, g, b, a;
    };
    const Case cases[] = {
        { "ARGB4444 has alpha", argb4444, 2, 2, 6, 0, 255, 0, 255 },
        { "RGB565 has none", rgb565, 7, 2, 2, 255, 0, 0, 255 },
        { "ARGB32 reordered", argb32, 5, 4, 6, 10, 20, 30, 128 },
        { "Alpha8 is white with alpha", alpha8, 1, 1, 6, 255, 255, 255, 99 },
        { "RGB565 bit replication", rgb565Mid, 7, 2, 2, 132, 130, 132, 255 },
        { "R half lacks green and blue", rHalf, 15, 2, 2, 128, 255, 255, 255 },
        { "RGBAFloat NaN", rgbaNaN, 20, 16, 6, 0, 255, 0, 255 },
        { "BGR24", bgr24, 8, 3, 2, 10, 20, 30, 255 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ImageByteBuffer png(kMemTempAlloc);
        ASSERT_TRUE(EncodeImageToPNG(static_cast<const uint8_t*>(c.pixels), 1, 1, c.stride, c.format, png));
        EXPECT_LE(4096u, png.capacity());
        EXPECT_EQ(c.colourType, PngColourType(png));
        int w = 0, h = 0;
        const std::vector<uint8_t> back = DecodeRGBA(png, w, h);
        ASSERT_EQ(4u, back.size());
        EXPECT_EQ((std::vector<uint8_t>{ c.r, c.g, c.b, c.a }), back);
    }
    ImageByteBuffer none(kMemTempAlloc);
    const uint8_t block[8] = {};
    EXPECT_FALSE(EncodeImageToPNG(block, 4, 4, 0, 10, none)); // a compressed format
    EXPECT_FALSE(EncodeImageToPNG(block, 1, 1, 2, 9, none));  // plain, but no converter
    EXPECT_TRUE(none.empty());
}

TEST(ImageEncoders, LibraryErrorsFailIntoTheEngineLog)
{
    // Sizes the libraries refuse while writing their headers, before any pixel is read.
    const uint8_t pixel[4] = {};
    LogCapture log;
    testing::internal::CaptureStderr();
    ImageByteBuffer png(kMemTempAlloc), jpg(kMemTempAlloc);
    EXPECT_FALSE(EncodePNG(pixel, 2000000, 1, 0, 4, png, &AppendBytes));
    EXPECT_FALSE(EncodeJPG(pixel, 70000, 1, 0, jpg, 75));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_TRUE(jpg.empty());
    EXPECT_EQ(1u, log.Count("PNG error: "));
    EXPECT_EQ(1u, log.Count("JPEG error: "));
    for (const CapturedLog& entry : log.Entries())
        if (entry.message.find(" error: ") != std::string::npos)
        {
            EXPECT_EQ(kLogTypeError, entry.type) << entry.message;
        }
}

TEST(EncodeJPG, WritesAFileTheDecoderReads)
{
    std::vector<uint8_t> rgb(16 * 8 * 3);
    for (size_t i = 0; i < rgb.size(); i += 3)
    {
        rgb[i] = 90;
        rgb[i + 1] = 160;
        rgb[i + 2] = 30;
    }
    ImageByteBuffer jpeg(kMemTempAlloc);
    ASSERT_TRUE(EncodeJPG(rgb.data(), 16, 8, 16 * 3, jpeg, 90));
    JpegDecoder decoder;
    ImageMemorySource source{ jpeg.data(), jpeg.size() };
    decoder.Open(&source, &MemorySourceRead);
    ASSERT_FALSE(decoder.HasFailed());
    EXPECT_EQ(16, decoder.GetWidth());
    EXPECT_EQ(8, decoder.GetHeight());
    std::vector<uint8_t> back(rgb.size());
    decoder.Decode(back.data(), 16 * 3, false, 3);
    EXPECT_NEAR(160, back[1], 3);
}

TEST(PlaceholderImage, IsTheRedQuestionMark)
{
    // Row 0 (the bottom) holds two red pixels at columns 3 and 4; row 2 is all white.
    const uint8_t* row0 = kPlaceholderImageRGB24;
    EXPECT_EQ(255, row0[3 * 3]);
    EXPECT_EQ(0, row0[3 * 3 + 1]);
    EXPECT_EQ(255, row0[2 * 3 + 1]);
    int red = 0;
    for (int i = 0; i < 64; ++i)
        red += kPlaceholderImageRGB24[i * 3 + 1] == 0 ? 1 : 0;
    EXPECT_EQ(2 + 2 + 0 + 2 + 2 + 4 + 4 + 4, red);
}
