// The PNG and JPEG decoders over files made in the test with libpng and libjpeg.
#include "Runtime/Images/ImageDecoder.h"

#include "Runtime/Images/Testing/ImageTestFiles.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

using namespace imagetest;

namespace imagedecodertests
{
// Header, then decode with the given stride; returns the pixels (empty when the decoder failed).
template<class Decoder>
std::vector<uint8_t> DecodeAll(const std::vector<uint8_t>& file, int format, int bytesPerPixel, bool flip, Decoder& decoder)
{
    // The decoder keeps a pointer to this source and goes on reading from it in Decode, so it has
    // to live until the end of this function.
    ImageMemorySource source{ file.data(), file.size() };
    decoder.Open(&source, &MemorySourceRead);
    if (decoder.HasFailed())
        return {};
    // Bytes the decoder leaves unwritten keep the value 0xCD and show up as mismatches in the
    // pixel comparisons.
    std::vector<uint8_t> pixels(size_t(decoder.GetWidth()) * size_t(decoder.GetHeight()) * size_t(bytesPerPixel), 0xCD);
    decoder.Decode(pixels.data(), decoder.GetWidth() * bytesPerPixel, flip, format);
    if (decoder.HasFailed())
        return {};
    return pixels;
}

// Flips one byte of the CRC that ends the first chunk of the given type.
void CorruptChunkCrc(std::vector<uint8_t>& png, const char* type)
{
    // Chunks start after the 8-byte PNG signature. Each is a 4-byte big-endian length, a 4-byte
    // type, the payload and a 4-byte CRC.
    size_t at = 8;
    while (at + 8 <= png.size())
    {
        const uint32_t length = uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
        if (std::string(reinterpret_cast<const char*>(&png[at + 4]), 4) == type)
        {
            // The CRC's first byte sits behind length, type and payload. XOR with a nonzero value
            // is certain to change it.
            png[at + 8 + length] ^= 0x5A;
            return;
        }
        // The 12 covers length, type and CRC, so a chunk with no payload still moves the walk
        // forward.
        at += 12 + length;
    }
}
} // namespace imagedecodertests

using namespace imagedecodertests;

TEST(MemorySourceRead, DeliversWhatRemainsAndAdvances)
{
    const uint8_t bytes[5] = { 1, 2, 3, 4, 5 };
    ImageMemorySource source{ bytes, 5 };
    uint8_t out[8] = {};
    EXPECT_EQ(3u, MemorySourceRead(&source, out, 3));
    // Asks for more than is left: the count drops to 2, and those two bytes overwrite the 1 and 2
    // of the first read.
    EXPECT_EQ(2u, MemorySourceRead(&source, out, 8));
    EXPECT_EQ(4, out[0]);
    EXPECT_EQ(5, out[1]);
    // An exhausted source keeps answering with 0, which both decoders take as the end of the file.
    EXPECT_EQ(0u, MemorySourceRead(&source, out, 8));
}

TEST(PngDecoder, ColourTypesToEachOutputLayout)
{
    PngImageDesc grey;
    grey.colorType = PNG_COLOR_TYPE_GRAY;
    grey.width = 2;
    grey.height = 1;
    grey.rows = { 10, 200 };

    PngImageDesc palette;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    palette.width = 2;
    palette.height = 1;
    palette.palette = { { 10, 20, 30 }, { 40, 50, 60 } };
    // One alpha per palette entry: index 0 is fully transparent, index 1 gets 77. The expected
    // BGRA bytes show the file's alpha winning over the opaque filler.
    palette.transparency = { 0, 77 };
    palette.rows = { 0, 1 };

    // The low bytes are zero, so the samples are 0x1200, 0x3400, 0x5600 and 0x7800. Keeping the
    // high bytes and moving alpha to the front gives 78 12 34 56.
    PngImageDesc deep;
    deep.bitDepth = 16;
    deep.width = 1;
    deep.height = 1;
    deep.rows = { 0x00, 0x12, 0x00, 0x34, 0x00, 0x56, 0x00, 0x78 }; // little-endian 16-bit R, G, B, A

    PngImageDesc rgb;
    rgb.colorType = PNG_COLOR_TYPE_RGB;
    rgb.width = 1;
    rgb.height = 1;
    rgb.rows = { 1, 2, 3 };

    struct Case
    {
        const char* name;
        PngImageDesc desc;
        int format;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        { "grey to RGBA32", grey, 4, { 10, 10, 10, 255, 200, 200, 200, 255 } },
        { "palette with transparency to BGRA32", palette, 14, { 30, 20, 10, 0, 60, 50, 40, 77 } },
        { "16-bit RGBA to ARGB32", deep, 5, { 0x78, 0x12, 0x34, 0x56 } },
        { "RGB to ARGB32 gets an opaque alpha first", rgb, 5, { 255, 1, 2, 3 } },
        { "RGB to BGRA32", rgb, 14, { 3, 2, 1, 255 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh decoder for each case, because the library state of a PNG decode remains until
        // the destructor.
        PngDecoder decoder;
        EXPECT_EQ(c.expected, DecodeAll(MakePng(c.desc), c.format, 4, false, decoder));
    }
}

TEST(PngDecoder, FlipPutsTheFirstFileRowLast)
{
    const std::vector<uint8_t> file = MakeQuadPng();
    PngDecoder straight, flipped;
    const std::vector<uint8_t> top = DecodeAll(file, 4, 4, false, straight);
    const std::vector<uint8_t> bottom = DecodeAll(file, 4, 4, true, flipped);
    ASSERT_EQ(16u, top.size());
    ASSERT_EQ(16u, bottom.size());
    // Sixteen bytes are four RGBA pixels, so each 8-byte half is one row of two: the straight
    // image's first row must equal the flipped image's last.
    EXPECT_EQ(std::vector<uint8_t>(top.begin(), top.begin() + 8), std::vector<uint8_t>(bottom.begin() + 8, bottom.end()));
    EXPECT_EQ(255, bottom[8]); // red: the file's first pixel, now in the last row
}

TEST(PngDecoder, InterlacedImageDecodesWhole)
{
    PngImageDesc desc;
    desc.colorType = PNG_COLOR_TYPE_GRAY;
    // Nine is one more than the 8 x 8 interlace tile, so the passes also have to handle partial
    // tiles at the right and bottom edges.
    desc.width = 9;
    desc.height = 9;
    desc.interlaced = true;
    for (int i = 0; i < 81; ++i)
        desc.rows.push_back(uint8_t(i));
    PngDecoder decoder;
    const std::vector<uint8_t> pixels = DecodeAll(MakePng(desc), 4, 4, false, decoder);
    ASSERT_EQ(81u * 4u, pixels.size());
    // Grey is copied into red, green and blue, so checking the first byte of each pixel suffices.
    // A skipped pass would leave wrong values at its positions.
    for (int i = 0; i < 81; ++i)
        ASSERT_EQ(i, pixels[size_t(i) * 4]) << i;
}

TEST(PngDecoder, BadCrcIsIgnoredTruncationAndGarbageFail)
{
    std::vector<uint8_t> badCrc = MakeQuadPng();
    CorruptChunkCrc(badCrc, "IDAT");
    PngDecoder tolerant;
    // Sixteen bytes back means the decode succeeded: the CRC action set in Decode accepts the
    // chunk in spite of its checksum.
    EXPECT_EQ(16u, DecodeAll(badCrc, 4, 4, false, tolerant).size());

    const std::vector<uint8_t> whole = MakeQuadPng();
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The closing IEND chunk takes 12 bytes, so cutting 20 also removes the end of the chunk
    // before it. The first 20 bytes hold the signature, the IHDR length and type, and 4 of its 13
    // payload bytes. A run of 0x89 matches the first signature byte and no other.
    const Case cases[] = {
        { "truncated in the data", std::vector<uint8_t>(whole.begin(), whole.end() - 20) },
        { "truncated in the header", std::vector<uint8_t>(whole.begin(), whole.begin() + 20) },
        { "not a PNG", std::vector<uint8_t>(64, 0x89) },
        { "empty", {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Takes in the errors these cases log on purpose.
        LogCapture log;
        PngDecoder decoder;
        EXPECT_TRUE(DecodeAll(c.bytes, 4, 4, false, decoder).empty());
        EXPECT_TRUE(decoder.HasFailed());
        EXPECT_EQ(0, decoder.GetWidth());
        EXPECT_EQ(0, decoder.GetHeight());
    }
}

TEST(ImageDecoders, LibraryMessagesReachTheEngineLogNotStandardError)
{
    const std::vector<uint8_t> png = MakeQuadPng();
    std::vector<uint8_t> badData = png;
    // Every IDAT payload byte 0xFF: the compressed stream fails inside Decode, after the header.
    // The CRC is quietly ignored there, so only the data is wrong.
    for (size_t at = 8; at + 8 <= badData.size();)
    {
        const uint32_t length = uint32_t(badData[at]) << 24 | uint32_t(badData[at + 1]) << 16 | uint32_t(badData[at + 2]) << 8 | badData[at + 3];
        if (std::string(reinterpret_cast<const char*>(&badData[at + 4]), 4) == "IDAT")
            std::fill(badData.begin() + long(at + 8), badData.begin() + long(at + 8 + length), 0xFF);
        at += 12 + length;
    }
    const std::vector<uint8_t> jpeg = MakeJpeg(64, 64, 10, 20, 30);
    size_t scan = 0;
    // Finds the start-of-scan marker FF DA. Inside the compressed data a 0xFF byte is followed by
    // 00 or a restart marker, so no pair there is mistaken for it.
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            scan = i;
    struct Case
    {
        const char* name;
        bool isPng;
        std::vector<uint8_t> bytes;
        LogType type;
        const char* text;
        bool fails;
    };
    // The last case differs from the others: a JPEG cut in its scan gets the end marker from the
    // source manager, so the library warns and the decode still succeeds.
    const Case cases[] = {
        { "PNG cut short", true, std::vector<uint8_t>(png.begin(), png.begin() + 20), kLogTypeError, "PNG error: Read Error", true },
        { "PNG signature wrong", true, std::vector<uint8_t>(64, 0x89), kLogTypeError, "PNG error: ", true },
        { "PNG data damaged", true, badData, kLogTypeError, "PNG error: ", true },
        { "JPEG garbage", false, std::vector<uint8_t>(100, 0xFF), kLogTypeError, "JPEG error: ", true },
        { "JPEG cut in its scan", false, std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + long(scan + 20)), kLogTypeWarning, "JPEG warning: ", false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // Both libraries print to standard error by default, so any text caught here would mean a
        // message went around the log handlers.
        testing::internal::CaptureStderr();
        // Both decoders exist in each case but one is opened. The other is destroyed with null
        // library pointers, which DestroyLibrary accepts.
        PngDecoder pngDecoder;
        JpegDecoder jpegDecoder;
        ImageDecoder& decoder = c.isPng ? static_cast<ImageDecoder&>(pngDecoder) : jpegDecoder;
        const bool decoded = !(c.isPng ? DecodeAll(c.bytes, 4, 4, false, pngDecoder) : DecodeAll(c.bytes, 3, 3, false, jpegDecoder)).empty();
        // Ends the capture before the checks below, so that their own output is not swallowed.
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ("", printed);
        EXPECT_EQ(c.fails, !decoded);
        EXPECT_EQ(c.fails, decoder.HasFailed());
        ASSERT_FALSE(log.Entries().empty());
        EXPECT_EQ(c.type, log.Entries()[0].type);
        // A find result of 0 means the message starts with the text, so the rest of the library's
        // wording is left open.
        EXPECT_EQ(0u, log.Entries()[0].message.find(c.text)) << log.Entries()[0].message;
    }
}

TEST(PngDecoder, UnsupportedOutputFormatFails)
{
    PngDecoder decoder;
    // Format 3 is accepted by the JPEG decoder but not by this one. The header reads normally, and
    // the failure comes from the default branch in Decode.
    EXPECT_TRUE(DecodeAll(MakeQuadPng(), 3, 3, false, decoder).empty());
    EXPECT_TRUE(decoder.HasFailed());
}

TEST(JpegDecoder, OutputFormatsAndRefusals)
{
    // One flat colour, so looking at the first pixel is enough. JPEG is lossy, hence the tolerance
    // of 3 on the colour channels below.
    const std::vector<uint8_t> file = MakeJpeg(8, 8, 200, 100, 50);
    struct Case
    {
        int format;
        int bytesPerPixel;
        bool decodes;
        int red, green, blue, alpha; // offsets of the channels in a pixel, -1 none
    };
    // For format 5 the offsets 1, 2, 3, 0 describe alpha, red, green, blue in memory. Format 17
    // matches no case in Decode and has to fail; its 8 bytes per pixel just size the buffer.
    const Case cases[] = {
        { 3, 3, true, 0, 1, 2, -1 }, { 4, 4, true, 0, 1, 2, 3 }, { 5, 4, true, 1, 2, 3, 0 },
        { 8, 3, true, 2, 1, 0, -1 }, { 14, 4, true, 2, 1, 0, 3 }, { 17, 8, false, 0, 0, 0, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        JpegDecoder decoder;
        const std::vector<uint8_t> pixels = DecodeAll(file, c.format, c.bytesPerPixel, false, decoder);
        EXPECT_EQ(c.decodes, !pixels.empty());
        // The vector is empty after a refusal, so the indexing below must not be reached.
        if (!c.decodes)
            continue;
        EXPECT_NEAR(200, pixels[size_t(c.red)], 3);
        EXPECT_NEAR(100, pixels[size_t(c.green)], 3);
        EXPECT_NEAR(50, pixels[size_t(c.blue)], 3);
        if (c.alpha >= 0)
        {
            // The file stores no alpha; the library's extended colour spaces fill that byte with
            // 255.
            EXPECT_EQ(255, pixels[size_t(c.alpha)]);
        }
    }
}

TEST(JpegDecoder, ZeroHeightAndGarbageFailAtTheHeader)
{
    std::vector<uint8_t> zeroHeight = MakeJpeg(4, 4, 1, 2, 3);
    for (size_t i = 0; i + 8 < zeroHeight.size(); ++i)
        if (zeroHeight[i] == 0xFF && zeroHeight[i + 1] == 0xC0) // baseline frame header: length, precision, height
        {
            // Counted from the FF at i: marker at 0 and 1, length at 2 and 3, precision at 4,
            // height at 5 and 6. Clearing both height bytes makes it 0.
            zeroHeight[i + 5] = 0;
            zeroHeight[i + 6] = 0;
            break;
        }
    std::vector<uint8_t> garbage(100, 0xFF);
    for (const std::vector<uint8_t>* file : { &zeroHeight, &garbage })
    {
        LogCapture log;
        JpegDecoder decoder;
        ImageMemorySource source{ file->data(), file->size() };
        // Open alone has to report the failure; Decode is not called in this test.
        decoder.Open(&source, &MemorySourceRead);
        EXPECT_TRUE(decoder.HasFailed());
        EXPECT_EQ(0, decoder.GetWidth());
        EXPECT_EQ(0, decoder.GetHeight());
    }
}

TEST(JpegDecoder, TruncatedFileEndsWithoutHangingAndKeepsItsSize)
{
    const std::vector<uint8_t> whole = MakeJpeg(64, 64, 10, 20, 30);
    size_t scan = 0;
    for (size_t i = 0; i + 1 < whole.size(); ++i)
        if (whole[i] == 0xFF && whole[i + 1] == 0xDA) // start of scan: every table lies before it
            scan = i;
    // A JPEG begins with its start-of-image marker, so 0 can only mean that no scan was found.
    ASSERT_NE(0u, scan);
    // Keeps the two marker bytes and the 18 that follow, so the header parses in full and the data
    // runs out during Decode.
    const std::vector<uint8_t> half(whole.begin(), whole.begin() + long(scan + 20));
    LogCapture log;
    JpegDecoder decoder;
    ImageMemorySource source{ half.data(), half.size() };
    decoder.Open(&source, &MemorySourceRead);
    // The cut lies behind everything ReadHeader needs, so the size is known even though the pixels
    // are incomplete.
    ASSERT_FALSE(decoder.HasFailed());
    EXPECT_EQ(64, decoder.GetWidth());
    std::vector<uint8_t> pixels(64 * 64 * 3);
    decoder.Decode(pixels.data(), 64 * 3, false, 3); // what the library makes of the rest is its own
}

// ---- The JPEG stream source ----------------------------------------------------------------------

namespace imagedecodertests
{
// A decompressor with the library's own error manager: these cases never make it report.
struct Decompressor
{
    Decompressor()
    {
        // The error manager has to be in place before creation, which already reports through it.
        // As info points at the error member, an instance must not be copied or moved.
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
    }
    // Also releases the source record, which lives in the decompressor's permanent pool.
    ~Decompressor() { jpeg_destroy_decompress(&info); }
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
};

std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    // The period of 251 does not divide the 65536-byte buffer: the second block starts with 65536
    // % 251 = 25, not 0, so a block delivered twice or out of place is noticed.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i % 251);
    return bytes;
}

bool EndsWithMarkerAt(const jpeg_source_mgr& source, size_t at)
{
    // The size comparison comes first and guards the two reads: they happen only when the buffer
    // holds at + 2 bytes.
    return source.bytes_in_buffer == at + 2 && source.next_input_byte[at] == 0xFF && source.next_input_byte[at + 1] == JPEG_EOI;
}
} // namespace imagedecodertests

TEST(JpegStreamSource, FillsAtAttachAndMarksEveryShortRead)
{
    struct Case
    {
        size_t inputSize;
        size_t firstFill;  // bytes of input in the first buffer
        bool firstMarked;  // the marker follows them
        size_t secondFill; // input bytes in the next buffer (always marked when short)
    };
    // The sizes surround the buffer limit. With 65535 bytes the marker takes indices 65535 and
    // 65536, reaching into the spare bytes. With exactly 65536 the read is not short, so the
    // marker comes alone in the next fill.
    const Case cases[] = {
        { 0, 0, true, 0 },
        { 10, 10, true, 0 },
        { 65535, 65535, true, 0 },
        { 65536, 65536, false, 0 },
        { 65536 + 100, 65536, false, 100 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.inputSize);
        const std::vector<uint8_t> input = Pattern(c.inputSize);
        ImageMemorySource memory{ input.data(), input.size() };
        JpegStreamReader reader{ &MemorySourceRead, &memory };
        Decompressor d;
        AttachJpegStreamSource(&d.info, &reader);
        ASSERT_NE(nullptr, d.info.src);
        if (c.firstMarked)
            EXPECT_TRUE(EndsWithMarkerAt(*d.info.src, c.firstFill));
        else
            EXPECT_EQ(c.firstFill, d.info.src->bytes_in_buffer);
        EXPECT_TRUE(std::equal(input.begin(), input.begin() + long(c.firstFill), d.info.src->next_input_byte));
        if (c.firstMarked)
            continue;
        // Called directly, as the library would once the first buffer is used up. The data pointer
        // then returns to the buffer's start, where the remaining input must be.
        ASSERT_TRUE(d.info.src->fill_input_buffer(&d.info));
        EXPECT_TRUE(EndsWithMarkerAt(*d.info.src, c.secondFill));
        EXPECT_TRUE(std::equal(input.begin() + 65536, input.end(), d.info.src->next_input_byte));
    }
}

TEST(JpegStreamSource, SkipPastTheBufferRefillsAndLandsOnTheByte)
{
    const std::vector<uint8_t> input = Pattern(150000);
    ImageMemorySource memory{ input.data(), input.size() };
    JpegStreamReader reader{ &MemorySourceRead, &memory };
    Decompressor d;
    AttachJpegStreamSource(&d.info, &reader);
    // Neither zero nor a negative count may move the position, so the full first buffer is still
    // there afterwards.
    d.info.src->skip_input_data(&d.info, 0);
    d.info.src->skip_input_data(&d.info, -5);
    EXPECT_EQ(65536u, d.info.src->bytes_in_buffer);
    // The first two buffers account for 131072 bytes, leaving 140000 - 131072 = 8928 to skip in
    // the third, which ends at input index 140000.
    d.info.src->skip_input_data(&d.info, 140000);
    EXPECT_EQ(input[140000], *d.info.src->next_input_byte);
    // The third block holds the last 18,928 bytes and the marker.
    EXPECT_EQ(150000u - 140000u + 2u, d.info.src->bytes_in_buffer);
}

TEST(JpegStreamSource, AttachReusesItsOwnRecordButNotAForeignOne)
{
    const std::vector<uint8_t> first = Pattern(20), second = { 7, 8, 9 };
    ImageMemorySource memoryA{ first.data(), first.size() }, memoryB{ second.data(), second.size() };
    JpegStreamReader readerA{ &MemorySourceRead, &memoryA }, readerB{ &MemorySourceRead, &memoryB };
    Decompressor d;
    AttachJpegStreamSource(&d.info, &readerA);
    jpeg_source_mgr* record = d.info.src;
    AttachJpegStreamSource(&d.info, &readerB);
    // The same address shows that a second attach takes no further memory from the permanent pool.
    EXPECT_EQ(record, d.info.src);
    // The marker at index 3 shows that the buffer was refilled from the second reader; the first
    // one's 20 bytes are gone.
    EXPECT_TRUE(EndsWithMarkerAt(*d.info.src, 3));
    EXPECT_EQ(7, d.info.src->next_input_byte[0]);

    // The library's memory source is smaller than ours: a new record must take its place.
    Decompressor other;
    const uint8_t bytes[4] = { 1, 2, 3, 4 };
    // Installs the library's own fill function, and that pointer is how AttachJpegStreamSource
    // tells a foreign record from its own.
    jpeg_mem_src(&other.info, bytes, sizeof(bytes));
    jpeg_source_mgr* foreign = other.info.src;
    ImageMemorySource memoryC{ first.data(), first.size() };
    JpegStreamReader readerC{ &MemorySourceRead, &memoryC };
    AttachJpegStreamSource(&other.info, &readerC);
    EXPECT_NE(foreign, other.info.src);
    // The new record is also filled from its reader: 20 input bytes, then the marker, instead of
    // the 4 bytes given to the library's source.
    EXPECT_TRUE(EndsWithMarkerAt(*other.info.src, 20));
}
