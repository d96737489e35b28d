// The PNG and JPEG encoders and the PNG glue, read back with the engine's decoders.
#include "Runtime/Images/ImageEncoder.h"

#include "Runtime/Images/ImageDecoder.h"
#include "Runtime/Images/ImageFileLoading.h"
#include "Runtime/Images/PixelFormatConversion.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>
#include <tinyexr.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace imageencodertests
{
// Gives -1 for data too short to hold the byte, which matches no expected type.
int PngColourType(const ImageByteBuffer& png)
{
    // Signature (8), IHDR length and type (8), width, height (8), bit depth (1), colour type.
    return png.size() > 25 ? png[25] : -1;
}

// Decodes to four channels whatever the file holds. An empty result marks a failure, so callers
// check the size before they index into it.
std::vector<uint8_t> DecodeRGBA(const ImageByteBuffer& png, int& width, int& height)
{
    PngDecoder decoder;
    ImageMemorySource source{ png.data(), png.size() };
    decoder.Open(&source, &MemorySourceRead);
    width = decoder.GetWidth();
    height = decoder.GetHeight();
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    decoder.Decode(pixels.data(), width * 4, true, 4); // back to bottom-up rows
    // Checked after both steps, so a failure while opening or while decoding is caught here.
    return decoder.HasFailed() ? std::vector<uint8_t>() : pixels;
}
} // namespace imageencodertests

using namespace imageencodertests;

// Pins the exact capacities, so a change to the growth rule shows up here even when the contents
// stay right.
TEST(AppendBytes, GrowsByHalfOrToTheNeed)
{
    ImageByteBuffer buffer(kMemTempAlloc);
    buffer.reserve(100);
    const std::vector<uint8_t> some(10, 7), many(400, 9);
    // 10 bytes fit into the reserved 100, so the capacity must not move.
    AppendBytes(buffer, some.data(), some.size());
    EXPECT_EQ(100u, buffer.capacity());
    // Fills the buffer to its capacity, so the next 10 bytes need 110 and the 1.5 times rule wins
    // with 150.
    buffer.resize_uninitialized(100);
    AppendBytes(buffer, some.data(), some.size());
    EXPECT_EQ(150u, buffer.capacity());
    // 110 + 400 = 510 is more than 150 x 1.5 = 225, so the need wins.
    AppendBytes(buffer, many.data(), many.size());
    EXPECT_EQ(510u, buffer.capacity());
    // The last of the 510 bytes comes from the second vector, which shows that the copy landed at
    // the old end.
    EXPECT_EQ(9, buffer[509]);
}

// Runs the same picture with and without alpha, and reads each file twice: once in file order to
// see which row was written first, once flipped back to compare with the source.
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
    // Strides are 2 pixels of 3 or 4 bytes. Colour types 2 and 6 are PNG's RGB and RGBA.
    const Case cases[] = { { rgb, 3, 6, 2 }, { rgba, 4, 8, 6 } };
    // The encoder asks for libpng 1.6.10, which the installed 1.6 release takes without a word.
    EXPECT_STREQ("1.6.10", kPngEncoderLibraryVersion);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        ImageByteBuffer png(kMemTempAlloc);
        LogCapture log;
        ASSERT_TRUE(EncodePNG(c.pixels, 2, 2, c.stride, c.format, png, &AppendBytes));
        // A version string that libpng objected to would be reported through the warning callback
        // and counted here.
        EXPECT_EQ(0u, log.Count("PNG warning"));
        EXPECT_EQ(c.colourType, PngColourType(png));
        // Read without flipping, the first row is the picture's top: the last stored row.
        PngDecoder decoder;
        ImageMemorySource source{ png.data(), png.size() };
        decoder.Open(&source, &MemorySourceRead);
        // 2 x 2 pixels of 4 bytes; the decoder widens the RGB file as well, so one size serves
        // both cases.
        std::vector<uint8_t> topDown(16);
        decoder.Decode(topDown.data(), 8, false, 4);
        // 200 starts stored row 1. Writing the rows in storage order would put 1 here.
        EXPECT_EQ(200, topDown[0]);
        int w = 0, h = 0;
        const std::vector<uint8_t> back = DecodeRGBA(png, w, h);
        ASSERT_EQ(16u, back.size());
        // The rows have no padding, so pixel p starts at p times the pixel size in the source and
        // at p * 4 in the decoded copy. Alpha is not compared.
        for (int p = 0; p < 4; ++p)
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_EQ(c.pixels[p * (c.format == 3 ? 3 : 4) + ch], back[size_t(p) * 4 + size_t(ch)]);
    }
}

// Each case is a single pixel in one source format. The colour type shows whether alpha was kept,
// and the decoded bytes show how the channels were converted.
TEST(EncodeImageToPNG, ConvertsByAlpha)
{
    const uint16_t argb4444[1] = { 0xF0F0 }; // A 15, R 0, G 15, B 0
    const uint16_t rgb565[1] = { 0xF800 };   // red
    // Bytes in memory order, alpha first; the result must have it last.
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
    // In the bit replication case, R 16 of 5 bits becomes 16 x 8 + 16 / 4 = 132, and G 32 of 6
    // bits becomes 32 x 4 + 32 / 16 = 130. The half value 0.5 is 127.5 of 255 and must come out as
    // 128.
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
        // Even a one-pixel file must leave a capacity of at least 4096, so the function is
        // expected to start with a sizeable buffer.
        EXPECT_LE(4096u, png.capacity());
        EXPECT_EQ(c.colourType, PngColourType(png));
        int w = 0, h = 0;
        const std::vector<uint8_t> back = DecodeRGBA(png, w, h);
        ASSERT_EQ(4u, back.size());
        // Files of colour type 2 store no alpha, so theirs is expected to read as 255.
        EXPECT_EQ((std::vector<uint8_t>{ c.r, c.g, c.b, c.a }), back);
    }
    // Shared by both refusals, so that neither may leave a byte behind.
    ImageByteBuffer none(kMemTempAlloc);
    const uint8_t block[8] = {};
    EXPECT_FALSE(EncodeImageToPNG(block, 4, 4, 0, 10, none)); // a compressed format
    EXPECT_FALSE(EncodeImageToPNG(block, 1, 1, 2, 9, none));  // plain, but no converter
    EXPECT_TRUE(none.empty());
}

// Checks that errors in either library end in a false result and one engine log entry, with
// nothing printed by the library itself.
TEST(ImageEncoders, LibraryErrorsFailIntoTheEngineLog)
{
    // Sizes the libraries refuse while writing their headers, before any pixel is read.
    const uint8_t pixel[4] = {};
    LogCapture log;
    // Both libraries print to stderr by default, so an empty capture shows that their handlers
    // were replaced.
    testing::internal::CaptureStderr();
    ImageByteBuffer png(kMemTempAlloc), jpg(kMemTempAlloc);
    // libpng refuses widths above 1000000 by default.
    EXPECT_FALSE(EncodePNG(pixel, 2000000, 1, 0, 4, png, &AppendBytes));
    // libjpeg's limit is 65500 pixels a side. The error jump skips TermDestination, so nothing is
    // appended and the result is false.
    EXPECT_FALSE(EncodeJPG(ImageReference(70000, 1, 0, kTexFormatRGB24, const_cast<uint8_t*>(pixel)), jpg, 75));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_TRUE(jpg.empty());
    EXPECT_EQ(1u, log.Count("PNG error: "));
    EXPECT_EQ(1u, log.Count("JPEG error: "));
    // Other entries may be in the log; those with the error text must have the error type.
    for (const CapturedLog& entry : log.Entries())
        if (entry.message.find(" error: ") != std::string::npos)
        {
            EXPECT_EQ(kLogTypeError, entry.type) << entry.message;
        }
}

// A picture of one flat colour, so the round trip does not depend on row order or on detail lost
// to compression.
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
    ASSERT_TRUE(EncodeJPG(ImageReference(16, 8, 16 * 3, kTexFormatRGB24, rgb.data()), jpeg, 90));
    JpegDecoder decoder;
    ImageMemorySource source{ jpeg.data(), jpeg.size() };
    decoder.Open(&source, &MemorySourceRead);
    ASSERT_FALSE(decoder.HasFailed());
    EXPECT_EQ(16, decoder.GetWidth());
    EXPECT_EQ(8, decoder.GetHeight());
    std::vector<uint8_t> back(rgb.size());
    decoder.Decode(back.data(), 16 * 3, false, 3);
    // Green of the first pixel. JPEG is lossy, so a small difference is allowed.
    EXPECT_NEAR(160, back[1], 3);
}

TEST(PlaceholderImage, IsTheRedQuestionMark)
{
    // Row 0 (the bottom) holds two red pixels at columns 3 and 4; row 2 is all white.
    const uint8_t* row0 = kPlaceholderImageRGB24;
    // Pixel 3 of the row is red: full red and no green. Pixel 2 beside it has full green and so is
    // not red.
    EXPECT_EQ(255, row0[3 * 3]);
    EXPECT_EQ(0, row0[3 * 3 + 1]);
    EXPECT_EQ(255, row0[2 * 3 + 1]);
    int red = 0;
    // 64 pixels in all; the picture's colours are white and red, so a green value of 0 is enough
    // to tell a red one.
    for (int i = 0; i < 64; ++i)
        red += kPlaceholderImageRGB24[i * 3 + 1] == 0 ? 1 : 0;
    // One term for each row from the bottom, 20 in total; the 0 is the white row 2.
    EXPECT_EQ(2 + 2 + 0 + 2 + 2 + 4 + 4 + 4, red);
}

namespace imageencodertests
{
// An EXR read back with tinyexr: compression, channel names and stored pixel types from the
// header, and every channel as floats (rows in file order, top first).
struct ExrFile
{
    // Stays false unless the pixels load too, so tests check it before using the channels.
    bool ok = false;
    int compression = -1, width = 0, height = 0;
    std::vector<std::string> names;
    std::vector<int> pixelTypes;
    std::vector<std::vector<float>> channels;
};

// Parses version, header and pixels in the order tinyexr needs, and copies everything out before
// the library's memory is released.
ExrFile ReadExr(const ImageByteBuffer& bytes)
{
    ExrFile file;
    EXRVersion version;
    EXRHeader header;
    InitEXRHeader(&header);
    const char* error = nullptr;
    if (ParseEXRVersionFromMemory(&version, bytes.data(), bytes.size()) != TINYEXR_SUCCESS ||
        ParseEXRHeaderFromMemory(&header, &version, bytes.data(), bytes.size(), &error) != TINYEXR_SUCCESS)
    {
        FreeEXRErrorMessage(error);
        return file;
    }
    file.compression = header.compression_type;
    for (int c = 0; c < header.num_channels; ++c)
    {
        file.names.emplace_back(header.channels[c].name);
        file.pixelTypes.push_back(header.pixel_types[c]);
        // Set between parsing the header and loading the pixels, so that halves are widened to
        // floats on load. The stored type is recorded just above, before this matters.
        header.requested_pixel_types[c] = TINYEXR_PIXELTYPE_FLOAT;
    }
    EXRImage image;
    InitEXRImage(&image);
    if (LoadEXRImageFromMemory(&image, &header, bytes.data(), bytes.size(), &error) == TINYEXR_SUCCESS)
    {
        file.ok = true;
        file.width = image.width;
        file.height = image.height;
        for (int c = 0; c < image.num_channels; ++c)
        {
            const float* plane = reinterpret_cast<const float*>(image.images[c]);
            // Copied, because FreeEXRImage releases the planes below.
            file.channels.emplace_back(plane, plane + size_t(image.width) * size_t(image.height));
        }
        FreeEXRImage(&image);
    }
    else
    {
        FreeEXRErrorMessage(error);
    }
    FreeEXRHeader(&header);
    return file;
}

// A global, because the append function is a plain function pointer with no room for context.
// Tests that use it must clear it first.
std::vector<size_t> g_Pieces;
void RecordPiece(ImageByteBuffer& output, const void* bytes, size_t count)
{
    g_Pieces.push_back(count);
    AppendBytes(output, bytes, count);
}
} // namespace imageencodertests

// Covers the order in which the compression flags win, the choice of halves or floats, and the
// conversion of other formats, each read back through tinyexr.
TEST(EncodeEXR, ChannelsCompressionAndValuesReadBack)
{
    // A 3 x 2 picture whose values are exact in halves; rows are stored bottom-up.
    auto colourAt = [](int x, int y) { return ColorRGBA(0.25f * float(x + 1), -float(y + 1), 64.0f * float(x + y), 0.125f * float(x + 1)); };
    struct Case
    {
        const char* what;
        TextureFormat format;
        uint32_t flags;
        int compression, pixelType;
        std::vector<std::string> names;
    };
    const std::vector<std::string> rgba = { "A", "B", "G", "R" }, rgb = { "B", "G", "R" };
    // Flags are given as numbers: 1 is float output, 2 ZIP, 4 RLE and 8 PIZ. Cases that set
    // several compression bits name the one that must win.
    const Case cases[] = {
        { "RGB float, no flags: halves, uncompressed", kTexFormatRGBFloat, 0, TINYEXR_COMPRESSIONTYPE_NONE, TINYEXR_PIXELTYPE_HALF, rgb },
        { "RGBA float as float, ZIP before RLE", kTexFormatRGBAFloat, 1 | 2 | 4, TINYEXR_COMPRESSIONTYPE_ZIP, TINYEXR_PIXELTYPE_FLOAT, rgba },
        { "ZIP before PIZ", kTexFormatRGBAFloat, 2 | 8, TINYEXR_COMPRESSIONTYPE_ZIP, TINYEXR_PIXELTYPE_HALF, rgba },
        { "RLE before PIZ", kTexFormatRGBAFloat, 4 | 8, TINYEXR_COMPRESSIONTYPE_RLE, TINYEXR_PIXELTYPE_HALF, rgba },
        { "PIZ alone, as float", kTexFormatRGBFloat, 8 | 1, TINYEXR_COMPRESSIONTYPE_PIZ, TINYEXR_PIXELTYPE_FLOAT, rgb },
        { "RGBA half converts to RGBA float", kTexFormatRGBAHalf, 2, TINYEXR_COMPRESSIONTYPE_ZIP, TINYEXR_PIXELTYPE_HALF, rgba },
        { "ARGB float keeps its alpha", kTexFormatARGBFloat, 1, TINYEXR_COMPRESSIONTYPE_NONE, TINYEXR_PIXELTYPE_FLOAT, rgba },
        { "RGBA32 converts with alpha", kTexFormatRGBA32, 1, TINYEXR_COMPRESSIONTYPE_NONE, TINYEXR_PIXELTYPE_FLOAT, rgba },
        { "RGB24 converts without", kTexFormatRGB24, 4, TINYEXR_COMPRESSIONTYPE_RLE, TINYEXR_PIXELTYPE_HALF, rgb },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Image image(3, 2, c.format);
        // Packing stores what each format can hold: byte formats cannot keep -1 or 64, so the
        // expected values are later read from this image and not taken from colourAt.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                PackPixelFromColor(image.GetRowPtr(y) + x * GetBytesFromTextureFormat(c.format), colourAt(x, y), c.format);
        ImageByteBuffer exr(kMemTempAlloc);
        ASSERT_TRUE(EncodeEXR(image, exr, c.flags));
        const ExrFile file = ReadExr(exr);
        ASSERT_TRUE(file.ok);
        EXPECT_EQ(file.compression, c.compression);
        EXPECT_EQ(file.names, c.names);
        // One pixel type applies to all channels, so the expected list repeats it once per name.
        EXPECT_EQ(file.pixelTypes, std::vector<int>(c.names.size(), c.pixelType));
        ASSERT_EQ(file.width, 3);
        ASSERT_EQ(file.height, 2);
        for (int row = 0; row < 2; ++row)
            for (int x = 0; x < 3; ++x)
            {
                // File row 0 is the picture's top, the last stored row.
                const ColorRGBA expected = GetImagePixel(image, x, 1 - row);
                // In the file's channel order. With three names the index below starts at 1, which
                // skips alpha.
                const float values[4] = { expected.a, expected.b, expected.g, expected.r };
                for (size_t k = 0; k < c.names.size(); ++k)
                {
                    // Byte values over 255 are not exact in halves: those compare to half precision.
                    const float want = values[k + 4 - c.names.size()], got = file.channels[k][size_t(row * 3 + x)];
                    if (c.pixelType == TINYEXR_PIXELTYPE_HALF)
                    {
                        // A normal half has 11 significant bits, so neighbouring values differ by
                        // at most 1/1024 of their size.
                        EXPECT_NEAR(got, want, std::fabs(want) / 1024.0f) << c.names[k] << " at " << x << "," << row;
                    }
                    else
                    {
                        EXPECT_EQ(got, want) << c.names[k] << " at " << x << "," << row;
                    }
                }
            }
    }
}

// Uses values that halves cannot represent exactly, so the float flag makes a visible difference.
TEST(EncodeEXR, FloatFlagKeepsFullPrecisionAndUnreadableFormatsFail)
{
    Image image(1, 1, kTexFormatRGBAFloat);
    const float value[4] = { 0.1f, 0.2f, 0.3f, 0.4f };
    std::memcpy(image.pixels, value, sizeof(value));
    ImageByteBuffer asFloat(kMemTempAlloc), asHalf(kMemTempAlloc);
    ASSERT_TRUE(EncodeEXR(image, asFloat, kEXRFlagOutputAsFloat));
    ASSERT_TRUE(EncodeEXR(image, asHalf, 0));
    // Channels come as A, B, G, R, so index 3 is red, the first value put in.
    EXPECT_EQ(ReadExr(asFloat).channels[3][0], 0.1f);
    const float half = ReadExr(asHalf).channels[3][0];
    EXPECT_NE(half, 0.1f);
    // Near 0.1 halves are about 0.00006 apart, so rounding to the nearest is off by roughly
    // 0.00003 at most, well inside the tolerance.
    EXPECT_NEAR(half, 0.1f, 1e-4f);

    // Formats with no converter, and views without pixels, produce nothing.
    Image r8(2, 2, kTexFormatR8);
    ImageByteBuffer none(kMemTempAlloc);
    EXPECT_FALSE(EncodeEXR(r8, none, 0));
    EXPECT_FALSE(EncodeEXR(ImageReference(), none, 0));
    EXPECT_TRUE(none.empty());
}

// Encodes the same colours from two formats and expects identical files, then decodes one of them
// to check which row comes first.
TEST(EncodeJPG, OtherFormatsEncodeThroughRGB24AndTheTopRowComesFirst)
{
    // 8 x 16: the top 8 stored rows (the picture's top) bright, the bottom 8 dark.
    Image argb(8, 16, kTexFormatARGB32), rgb(8, 16, kTexFormatRGB24);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
        {
            // The change falls on row 8, at the edge of JPEG's 8 x 8 blocks, so each block is flat
            // and the decoded values stay close.
            const uint8_t v = y >= 8 ? 230 : 20;
            uint8_t* a = argb.GetRowPtr(y) + x * 4;
            a[0] = uint8_t(x * 30), a[1] = v, a[2] = v, a[3] = v; // alpha varies, and is lost
            uint8_t* r = rgb.GetRowPtr(y) + x * 3;
            r[0] = v, r[1] = v, r[2] = v;
        }
    ImageByteBuffer fromArgb(kMemTempAlloc), fromRgb(kMemTempAlloc);
    ASSERT_TRUE(EncodeJPG(argb, fromArgb, 90));
    ASSERT_TRUE(EncodeJPG(rgb, fromRgb, 90));
    // Byte for byte equality holds if the conversion yields the same RGB24 pixels; an alpha that
    // leaked into the colours would break it.
    EXPECT_EQ(std::vector<uint8_t>(fromArgb.begin(), fromArgb.end()), std::vector<uint8_t>(fromRgb.begin(), fromRgb.end()));

    JpegDecoder decoder;
    ImageMemorySource source{ fromArgb.data(), fromArgb.size() };
    decoder.Open(&source, &MemorySourceRead);
    std::vector<uint8_t> back(8 * 16 * 3);
    decoder.Decode(back.data(), 8 * 3, false, 3); // file order: the top first
    ASSERT_FALSE(decoder.HasFailed());
    // The first decoded row is bright, from stored row 15. The check below reads the start of the
    // last row, at byte 15 x 24 = 360, which is dark.
    EXPECT_NEAR(back[0], 230, 4);
    EXPECT_NEAR(back[15 * 8 * 3], 20, 4);

    ImageByteBuffer none(kMemTempAlloc);
    EXPECT_FALSE(EncodeJPG(Image(2, 2, kTexFormatR8), none, 90)) << "no converter";
    EXPECT_TRUE(none.empty());
}

// Records the size of every append call, which shows how the destination callbacks cut up the
// output.
TEST(EncodeJPG, OutputArrivesInWholeBuffersAndOnePartialOne)
{
    struct Case
    {
        const char* what;
        int side;
        bool large;
    };
    // Noise hardly compresses: 256 x 256 x 3 is 196608 bytes of input, enough to fill the buffer
    // at least once, while 16 x 16 has 768.
    const Case cases[] = { { "small: one partial piece", 16, false }, { "noise at quality 100: over 65535 bytes", 256, true } };
    // A fixed seed gives the same pixels on each run, so the file sizes do not vary.
    std::mt19937 random(3);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Image image(c.side, c.side, kTexFormatRGB24);
        for (int i = 0; i < c.side * c.side * 3; ++i)
            image.pixels[i] = uint8_t(random());
        ImageByteBuffer jpeg(kMemTempAlloc);
        // The list is shared between cases, so sizes from the previous one must go first.
        g_Pieces.clear();
        ASSERT_TRUE(EncodeJPG(image, jpeg, 100, &RecordPiece));
        ASSERT_FALSE(g_Pieces.empty());
        EXPECT_EQ(jpeg.size() > 65535, c.large);
        size_t total = 0;
        for (size_t i = 0; i < g_Pieces.size(); ++i)
        {
            total += g_Pieces[i];
            // The last piece is left out here, as it has its own bounds below.
            if (i + 1 < g_Pieces.size())
            {
                EXPECT_EQ(g_Pieces[i], 65535u) << "piece " << i;
            }
        }
        EXPECT_GT(g_Pieces.back(), 0u);
        // A full buffer is sent as soon as it fills, so the final piece is smaller than 65535, and
        // an empty one is not sent.
        EXPECT_LT(g_Pieces.back(), 65535u);
        EXPECT_EQ(total, jpeg.size());
    }
}

// Checks the rebuilt blue value, including inputs too long to be a unit vector, and that the other
// channels end up where they belong.
TEST(UnpackNormalMapAG, RebuildsTheNormalFromAlphaAndGreen)
{
    struct Case
    {
        uint8_t x, y; // alpha and green
        uint8_t b;
    };
    const Case cases[] = {
        { 128, 128, 254 }, // 255 x 0.99998, truncated
        { 0, 0, 0 },       // under the root negative
        { 255, 128, 0 },   // x = 1: under the root just below 0
        { 128, 255, 0 },
        { 218, 128, 179 }, // x = 0.7098: sqrt(1 - 0.5038 - 0.00002) x 255 = 179.6, truncated
    };
    // One pixel per case in a single row, so case i sits at byte i * 4.
    Image image(int(sizeof(cases) / sizeof(cases[0])), 1, kTexFormatRGBA32);
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        uint8_t* p = image.pixels + i * 4;
        // 7 and 9 are fillers in red and blue; both must be overwritten.
        p[0] = 7, p[1] = cases[i].y, p[2] = 9, p[3] = cases[i].x;
    }
    UnpackNormalMapAG(image);
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        SCOPED_TRACE(testing::Message() << "x " << int(cases[i].x) << ", y " << int(cases[i].y));
        const uint8_t* p = image.pixels + i * 4;
        // Red takes the old alpha, green is unchanged, blue is computed and alpha becomes 255.
        EXPECT_EQ((std::vector<int>{ p[0], p[1], p[2], p[3] }), (std::vector<int>{ cases[i].x, cases[i].y, cases[i].b, 255 }));
    }

    // Only 4-byte pixels are rewritten.
    Image rgb(1, 1, kTexFormatRGB24);
    rgb.pixels[0] = 1, rgb.pixels[1] = 2, rgb.pixels[2] = 3;
    UnpackNormalMapAG(rgb);
    EXPECT_EQ((std::vector<int>{ rgb.pixels[0], rgb.pixels[1], rgb.pixels[2] }), (std::vector<int>{ 1, 2, 3 }));
}
