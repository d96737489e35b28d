/*
 * Checks the byte layout of the command stream and the round trip through writer and reader. The
 * fixture tests write into a growable stream on one thread and compare offsets and raw words
 * before reading back. The ring tests use a threaded stream, once at the wrap point of a tiny ring
 * and once with a second thread draining data larger than the ring. The expected offsets are the
 * format itself, so a change of rounding or chunking on both sides still fails here.
 */
#include "Runtime/GfxDevice/GfxCommandStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace
{
// Looks at the buffer directly, so the reader's position does not move and the layout is judged
// apart from the decoding code.
uint32_t WordAt(const ThreadedStreamBuffer& s, size_t offset)
{
    uint32_t v;
    std::memcpy(&v, static_cast<const char*>(s.GetBuffer()) + offset, 4);
    return v;
}

// Writer and reader work on the same stream, so one thread can write and then read. The stream is
// declared first because members are initialised in that order and the other two bind to it.
class GrowableStream : public ::testing::Test
{
protected:
    void SetUp() override { stream.Create(ThreadedStreamBuffer::kModeGrowable, 0, kMemGfxDevice); }
    void TearDown() override { stream.Destroy(); }
    ThreadedStreamBuffer stream;
    GfxCommandWriter writer{ stream };
    GfxCommandReader reader{ stream };
};

TEST_F(GrowableStream, PointersRoundToEightAndTheNextCommandFollows)
{
    struct Case
    {
        uint32_t start;
        size_t pointerAt;
    };
    // Both starts lead to the same end. From 100 the id fills 100 to 104 and the pointer follows
    // at once; from 96 the id ends at 100 and 4 bytes are skipped. The pointer is at 104 either
    // way, the integer at 112, and the end is 116.
    for (const Case& c : { Case{ 100, 104 }, Case{ 96, 104 } })
    {
        SCOPED_TRACE(c.start);
        stream.ResetGrowable();
        const std::vector<char> filler(c.start, 0);
        writer.WriteData(filler.data(), c.start);
        const void* record = reinterpret_cast<const void*>(uintptr_t(0x1122334455667788ull));
        writer.WriteCommand(kGfxCmd_SetStencilState);
        writer.WritePtr(record);
        writer.WriteI32(3);
        EXPECT_EQ(stream.GetWriteOffset(), 116u); // the next command starts here
        EXPECT_EQ(WordAt(stream, c.start), uint32_t(kGfxCmd_SetStencilState));
        uint64_t pointer;
        std::memcpy(&pointer, static_cast<const char*>(stream.GetBuffer()) + c.pointerAt, 8);
        EXPECT_EQ(pointer, 0x1122334455667788ull);
        EXPECT_EQ(WordAt(stream, 112), 3u);
    }
}

TEST_F(GrowableStream, StreamedDataGoesInChunksWithMarkers)
{
    struct Case
    {
        uint32_t size;
        std::vector<size_t> markersAt;
        uint32_t end;
    };
    // After the size word, 4096 bytes end at 4100, where the marker goes, giving 4104. With 4097 a
    // second chunk of 1 byte starts at 4104, is padded to 4108 and gets its own marker, giving
    // 4112. Size 0 leaves the size word alone.
    const Case cases[] = { { 0, {}, 4 }, { 4096, { 4100 }, 4104 }, { 4097, { 4100, 4108 }, 4112 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        stream.ResetGrowable();
        std::vector<unsigned char> bytes(c.size);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<unsigned char>(i * 7);
        writer.WriteStreamed(bytes.data(), c.size);
        EXPECT_EQ(stream.GetWriteOffset(), c.end);
        EXPECT_EQ(WordAt(stream, 0), c.size);
        for (size_t at : c.markersAt)
            EXPECT_EQ(WordAt(stream, at), ThreadedStreamBuffer::kStreamingMarker);
        std::vector<unsigned char> back(c.size);
        EXPECT_EQ(reader.ReadStreamed(back.data(), c.size), c.size);
        EXPECT_EQ(back, bytes);
    }
}

TEST_F(GrowableStream, ComputeResourceValuesAreNotRoundedAndFlagsTakeFourBytes)
{
    // Shifts the command off zero so that the 64-bit value lands at 28: two words and five more
    // make 28 bytes. Rounding to 8 would move it to 32.
    writer.WriteU32(0); // the command starts at 4
    writer.WriteCommand(kGfxCmd_ApplyComputeResources);
    writer.WriteU32(0); // no entries of the first two groups
    writer.WriteU32(0);
    writer.WriteU32(1); // one entry of the third
    writer.WriteU32(5);
    writer.WriteU32(6);
    writer.WriteUnaligned64(0xAABBCCDDEEFF0011ull);
    writer.WriteFlag8(true);
    // 28 plus 8 for the value plus 4 for the flag.
    EXPECT_EQ(stream.GetWriteOffset(), 40u);
    uint64_t value;
    std::memcpy(&value, static_cast<const char*>(stream.GetBuffer()) + 28, 8); // a multiple of 4 only
    EXPECT_EQ(value, 0xAABBCCDDEEFF0011ull);
    writer.Submit();
    reader.ReadU32();
    EXPECT_EQ(reader.ReadCommand(), kGfxCmd_ApplyComputeResources);
    for (uint32_t expected : { 0u, 0u, 1u, 5u, 6u })
        EXPECT_EQ(reader.ReadU32(), expected);
    EXPECT_EQ(reader.ReadUnaligned64(), 0xAABBCCDDEEFF0011ull);
    EXPECT_TRUE(reader.ReadFlag8());
}

TEST_F(GrowableStream, RecordedBufferDataIsInline)
{
    writer.SetRecording(true);
    const char data[10] = "ninebytes";
    writer.WriteBufferData(data, 10, false);
    EXPECT_EQ(stream.GetWriteOffset(), 12u); // inline, padded to 4: no size word, no marker
    reader.SetReadingRecording(true);
    // A null destination works because inline data comes back as a pointer into the stream.
    EXPECT_EQ(std::memcmp(reader.ReadBufferData(nullptr, 10, false), data, 10), 0);
    // By reference, only the address travels, recording or not.
    writer.WriteBufferData(data, 10, true);
    EXPECT_EQ(reader.ReadBufferData(nullptr, 10, true), data);
}

TEST(GfxCommandStream, AValueThatWouldPassTheEndOfTheRingStartsAtZero)
{
    ThreadedStreamBuffer ring;
    ring.Create(ThreadedStreamBuffer::kModeThreaded, 64, kMemGfxDevice);
    GfxCommandWriter writer(ring);
    GfxCommandReader reader(ring);
    // Fifteen words fill 60 of the 64 bytes, leaving room for exactly one more word.
    for (uint32_t i = 0; i < 15; ++i)
        writer.WriteU32(i);
    writer.Submit();
    for (uint32_t i = 0; i < 15; ++i)
        EXPECT_EQ(reader.ReadU32(), i);
    // Frees the first lap; the pointer written below needs the bytes at the start of the ring, and
    // no other thread is there to release them.
    reader.Release();
    // The id takes the last 4 bytes; its pointer cannot fit and starts the next lap.
    writer.WriteCommand(kGfxCmd_SetBlendState);
    writer.WritePtr(&ring);
    writer.Submit();
    EXPECT_EQ(ring.GetWriteOffset(), 8u);
    EXPECT_EQ(reader.ReadCommand(), kGfxCmd_SetBlendState);
    EXPECT_EQ(reader.ReadPtr(), &ring);
    reader.Release();
    ring.Destroy();
}

TEST(GfxCommandStream, TwentyMegabytesPassThroughTheEightMegabyteRing)
{
    ThreadedStreamBuffer ring;
    ring.Create(ThreadedStreamBuffer::kModeThreaded, kGfxLiveStreamSize, kMemGfxDevice);
    const uint32_t size = 20u * 1024 * 1024;
    std::vector<unsigned char> texture(size);
    // The shifted part changes the pattern every 2048 bytes, so neighbouring chunks differ and a
    // lost or swapped one shows.
    for (uint32_t i = 0; i < size; ++i)
        texture[i] = static_cast<unsigned char>(i ^ (i >> 11));
    std::vector<unsigned char> received(size);
    // The reader has to run beside the writer: the 5,120 chunks do not fit into the ring together,
    // so the writer depends on the releases in ReadStreamedChunks.
    std::thread worker([&] {
        GfxCommandReader reader(ring);
        EXPECT_EQ(reader.ReadCommand(), kGfxCmd_UploadTexture2D);
        reader.ReadBufferData(received.data(), size, false);
        reader.Release();
    });
    GfxCommandWriter writer(ring);
    writer.WriteCommand(kGfxCmd_UploadTexture2D);
    writer.WriteBufferData(texture.data(), size, false);
    // The received bytes may be compared, and the ring destroyed, only after the worker has ended.
    worker.join();
    EXPECT_TRUE(received == texture);
    ring.Destroy();
}

TEST(GfxCommandStream, CommandNames)
{
    EXPECT_STREQ(GetGfxCommandName(10014), "SetStencilState");
    EXPECT_STREQ(GetGfxCommandName(10001), "InvalidateState");
    EXPECT_STREQ(GetGfxCommandName(10182), "FinishAsyncUploads");
    // Holes in the numbering and ids just outside it have to give null.
    for (uint32_t gap : { 10021u, 10038u, 10111u, 10174u, 10000u, 10183u, 10184u, 10185u, 10186u })
        EXPECT_EQ(GetGfxCommandName(gap), nullptr) << gap;
}
} // namespace
