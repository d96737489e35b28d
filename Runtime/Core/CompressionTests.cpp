/*
 * Tests the codec factories and the LZ4 codec pair. The factory tests swap the process-wide LZMA
 * factory and put the installed one back, so they leave other tests undisturbed. The codec tests
 * compress generated data, decode it and compare, then feed in undersized buffers, damaged blocks
 * and oversized lengths, with guard bytes behind some destinations to reveal overruns.
 */
#include "Runtime/Core/Compression.h"

#include "Runtime/Core/LZ4Compressor.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

TEST(CompressionFactoryTest, FormatsGiveTheirCodecsOrALoggedNull)
{
    // Without a factory handed in (another library of the test program may have installed one;
    // it is put back however the test ends).
    struct RestoreFactory
    {
        // The swap happens in the member's initialiser and the undo in the destructor, so a failed
        // ASSERT, which returns early, still restores the factory.
        LzmaDecompressorFactory installed = SetLzmaDecompressorFactory(nullptr);
        ~RestoreFactory() { SetLzmaDecompressorFactory(installed); }
    } restore;
    struct Case
    {
        uint32_t format;
        bool compressor;
        bool decompressor;
        const char* compressMessage;
        const char* decompressMessage;
    };
    const Case cases[] = {
        { 0, false, false, nullptr, nullptr },
        { 1, false, false, "Compressing this format (1) is not supported on this platform.",
          "Decompressing this format (1) is not supported on this platform." }, // no LZMA factory handed in
        { 2, true, true, nullptr, nullptr },
        { 3, false, true, "Compressing this format (3) is not supported on this platform.", nullptr },
        { 4, false, false, "Compressing this format (4) is not supported on this platform.",
          "Decompressing this format (4) is not supported on this platform." },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        // A fresh capture for each row keeps the messages of one format from being counted for the
        // next.
        LogCapture capture;
        ICompressor* compressor = CreateCompressor(c.format, kMemUtility);
        EXPECT_EQ(compressor != nullptr, c.compressor);
        if (compressor != nullptr)
        {
            EXPECT_EQ(compressor->GetCompressionType(), 2u);
        }
        ORVEX_DELETE(compressor, kMemUtility);
        IDecompressor* decompressor = CreateDecompressor(c.format, kMemUtility);
        EXPECT_EQ(decompressor != nullptr, c.decompressor);
        if (decompressor != nullptr)
        {
            // Format 3 also reports 2 here, because it is served by the plain LZ4 decoder.
            EXPECT_EQ(decompressor->GetCompressionType(), 2u);
        }
        ORVEX_DELETE(decompressor, kMemUtility);

        // Compression is tried first, so its message comes first. Format 4 expects two entries,
        // format 3 one and format 0 none.
        std::vector<std::string> expected;
        if (c.compressMessage)
            expected.push_back(c.compressMessage);
        if (c.decompressMessage)
            expected.push_back(c.decompressMessage);
        // An ASSERT, since the loop below indexes the captured entries by the expected count.
        ASSERT_EQ(capture.Entries().size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ(capture.Entries()[i].message, expected[i]);
            EXPECT_EQ(capture.Entries()[i].type, kLogTypeError);
        }
    }
}

namespace compression_test
{
// Stands in for a real decoder. Its type 1 differs from the 2 of the LZ4 codecs, which shows that
// the object came from the registered factory.
class FakeLzma : public IDecompressor
{
public:
    uint32_t GetCompressionType() const override { return 1; }
    bool Decompress(const void*, uint32_t&, void*, uint32_t&) override { return false; }
    bool CreateStreamState(void*&) override { return true; }
    void DestroyStreamState(void*) override {}
    bool DecompressStream(void*, const void*, uint32_t&, void*, uint32_t&, bool) override { return false; }
};
// Starts at a value other than the label under test, so a match proves that the factory ran and
// was given the caller's label.
MemLabelIdentifier g_LzmaLabel = -1;
IDecompressor* MakeFakeLzma(MemLabelIdentifier label)
{
    g_LzmaLabel = label;
    return ORVEX_NEW(FakeLzma, label)();
}

TEST(CompressionFactoryTest, LzmaComesFromTheRegisteredFactory)
{
    const LzmaDecompressorFactory installed = SetLzmaDecompressorFactory(&MakeFakeLzma);
    IDecompressor* decompressor = CreateDecompressor(1, kMemFile);
    // Restored before the first ASSERT, which could leave the test early with the fake still
    // registered.
    SetLzmaDecompressorFactory(installed);
    ASSERT_NE(decompressor, nullptr);
    EXPECT_EQ(decompressor->GetCompressionType(), 1u);
    EXPECT_EQ(g_LzmaLabel, kMemFile);
    ORVEX_DELETE(decompressor, kMemFile);
}

TEST(Lz4CompressorTest, MaxCompressedSizeIsTheLz4Bound)
{
    struct Case
    {
        uint32_t source;
        uint32_t bound;
    };
    // The bound is n + n / 255 + 16: for 255 that is 255 + 1 + 16 = 272, and for 1000 the division
    // gives 3. 0x7E000000 is the largest input LZ4 accepts; one byte more gives 0, which means
    // "cannot be compressed".
    const Case cases[] = {
        { 0, 16 },
        { 255, 272 },
        { 1000, 1000 + 3 + 16 },
        { 0x7E000000u, 0x7E000000u + 0x7E000000u / 255 + 16 },
        { 0x7E000001u, 0 },
        { 0xFFFFFFFFu, 0 },
    };
    Lz4Compressor compressor;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(compressor.GetMaxCompressedSize(c.source), c.bound);
    }
}

// Compressible data repeats a 13-character phrase. The other kind takes the top byte of a linear
// congruential generator, whose low bits repeat after short periods; the fixed seed gives the same
// bytes in every run.
std::vector<uint8_t> MakeData(size_t size, bool compressible)
{
    std::vector<uint8_t> data(size);
    uint32_t state = 12345;
    for (size_t i = 0; i < size; ++i)
    {
        state = state * 1103515245u + 12345u;
        data[i] = compressible ? static_cast<uint8_t>("orvex engine "[i % 13]) : static_cast<uint8_t>(state >> 24);
    }
    return data;
}

TEST(Lz4CompressorTest, RoundTrips)
{
    struct Case
    {
        size_t size;
        bool compressible;
    };
    const Case cases[] = { { 1, true }, { 255, true }, { 4096, true }, { 4096, false }, { 1 << 20, true }, { 70000, false } };
    Lz4Compressor compressor;
    Lz4Decompressor decompressor;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size << (c.compressible ? " compressible" : " random"));
        const std::vector<uint8_t> source = MakeData(c.size, c.compressible);
        // Sized to the worst-case bound, so lack of room cannot be the reason for a failed
        // compression, even with random data.
        std::vector<uint8_t> packed(compressor.GetMaxCompressedSize(static_cast<uint32_t>(source.size())));
        uint32_t packedSize = static_cast<uint32_t>(packed.size());
        ASSERT_TRUE(compressor.Compress(source.data(), static_cast<uint32_t>(source.size()), packed.data(), packedSize, kDefaultCompressionLevel));
        ASSERT_GT(packedSize, 0u);
        ASSERT_LE(packedSize, packed.size());
        // Very short inputs are left out, as the fixed cost of a block weighs too much there for
        // the ratio to mean anything. For 4096 bytes the limit is 1024.
        if (c.compressible && c.size > 255)
        {
            EXPECT_LT(packedSize, source.size() / 4);
        }

        // Exactly the original size, with no slack: the decoder has to manage with a destination
        // that just fits.
        std::vector<uint8_t> unpacked(source.size());
        uint32_t sourceSize = packedSize;
        uint32_t unpackedSize = static_cast<uint32_t>(unpacked.size());
        ASSERT_TRUE(decompressor.Decompress(packed.data(), sourceSize, unpacked.data(), unpackedSize));
        EXPECT_EQ(sourceSize, packedSize); // left unchanged
        EXPECT_EQ(unpackedSize, source.size());
        EXPECT_EQ(unpacked, source);
    }
}

TEST(Lz4CompressorTest, RefusesWhatCannotBeDoneSafely)
{
    Lz4Compressor compressor;
    Lz4Decompressor decompressor;
    // Random bytes barely shrink, so destinations of 64 and 1000 bytes are certain to be too small
    // for this input.
    const std::vector<uint8_t> source = MakeData(4096, false);
    std::vector<uint8_t> packed(compressor.GetMaxCompressedSize(4096));
    uint32_t packedSize = static_cast<uint32_t>(packed.size());
    ASSERT_TRUE(compressor.Compress(source.data(), 4096, packed.data(), packedSize, kDefaultCompressionLevel));

    // Compressing into a destination that cannot hold the output: limited, never overrun.
    {
        // The codec is told of 64 bytes; the 16 behind them hold a pattern that must survive.
        std::vector<uint8_t> small(64 + 16, 0xCD);
        uint32_t smallSize = 64;
        EXPECT_FALSE(compressor.Compress(source.data(), 4096, small.data(), smallSize, kDefaultCompressionLevel));
        for (size_t i = 64; i < small.size(); ++i)
            EXPECT_EQ(small[i], 0xCD) << i;
    }
    // Decompressing into too small a destination fails and writes nothing past its size.
    {
        // 1000 bytes are offered for 4096 bytes of content, and the 64 behind them are the guard.
        std::vector<uint8_t> small(1000 + 64, 0xAB);
        uint32_t sourceSize = packedSize;
        uint32_t smallSize = 1000;
        EXPECT_FALSE(decompressor.Decompress(packed.data(), sourceSize, small.data(), smallSize));
        EXPECT_EQ(smallSize, 0u);
        for (size_t i = 1000; i < small.size(); ++i)
            EXPECT_EQ(small[i], 0xAB) << i;
    }
    // An empty content block (one zero token) decodes to nothing: a failure.
    {
        const uint8_t emptyBlock[1] = { 0 };
        uint8_t out[16];
        uint32_t sourceSize = 1;
        uint32_t outSize = sizeof(out);
        EXPECT_FALSE(decompressor.Decompress(emptyBlock, sourceSize, out, outSize));
        EXPECT_EQ(outSize, 0u);
    }
    // Truncated and corrupted input fail without crashing.
    {
        std::vector<uint8_t> out(4096);
        uint32_t sourceSize = packedSize / 2;
        uint32_t outSize = 4096;
        EXPECT_FALSE(decompressor.Decompress(packed.data(), sourceSize, out.data(), outSize));
        // In an LZ4 block a literal length goes on for as long as the length bytes are 255, so
        // this one runs past the end of the input without being completed.
        std::vector<uint8_t> garbage(200, 0xFF);
        sourceSize = static_cast<uint32_t>(garbage.size());
        outSize = 4096;
        EXPECT_FALSE(decompressor.Decompress(garbage.data(), sourceSize, out.data(), outSize));
    }
    // Sizes above the codec limit are refused before the library sees them.
    {
        uint8_t buffer[16] = {};
        // One more than kMaxCodecBufferSize. The buffer really has 16 bytes, so the refusal has to
        // come from the size alone, before any data is touched.
        uint32_t size = 0x7FFFFFFFu;
        EXPECT_FALSE(compressor.Compress(buffer, 0x7FFFFFFFu, buffer, size, kDefaultCompressionLevel));
        uint32_t sourceSize = 0x7FFFFFFFu;
        uint32_t outSize = 16;
        EXPECT_FALSE(decompressor.Decompress(buffer, sourceSize, buffer, outSize));
    }
    // No streaming.
    {
        // Null states and buffers will do here, since the calls are expected to fail without using
        // them.
        void* state = nullptr;
        EXPECT_EQ(compressor.CreateStreamState(), nullptr);
        EXPECT_FALSE(decompressor.CreateStreamState(state));
        uint32_t a = 0, b = 0;
        EXPECT_FALSE(compressor.CompressStream(nullptr, nullptr, a, nullptr, b));
        EXPECT_FALSE(decompressor.DecompressStream(nullptr, nullptr, a, nullptr, b, false));
    }
}

} // namespace compression_test
