#include "Runtime/Serialize/BlockStream.h"

#include "Runtime/Core/AsyncReadManager.h"
#include "Runtime/Core/FileSystem.h"

#include "Runtime/Serialize/Testing/SerializeTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace
{
constexpr size_t kFileBlock = 7168;
const char* const kCorrupt = "is corrupted! Remove it and launch orvex again!\n[Position out of bounds!]";

std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}
} // namespace

TEST(BlockStreamReader, ValueStraddlingAFileBlockBoundaryReadsWhole)
{
    std::vector<uint8_t> bytes = Pattern(kFileBlock * 2 + 100);
    const uint32_t value = 0xA1B2C3D4u;
    std::memcpy(bytes.data() + kFileBlock - 2, &value, 4);
    ScopedTempFile file(bytes);
    FileCacherRead cache(kMemTempAlloc, file.Path(), kFileBlock);
    BlockStreamReader reader;
    reader.Init(cache, 0, bytes.size());
    reader.SetPosition(kFileBlock - 2);
    uint32_t read = 0;
    reader.ReadSmall(&read, 4);
    EXPECT_EQ(value, read);
    EXPECT_EQ(kFileBlock + 2, reader.GetPosition());
    // The reader now holds the second block: the next byte is served from it.
    uint8_t next = 0;
    reader.ReadByte(&next);
    EXPECT_EQ(bytes[kFileBlock + 2], next);
    EXPECT_FALSE(reader.IsOutOfBounds());
    EXPECT_EQ(kFileBlock + 3, reader.End());
}

TEST(BlockStreamReader, ReadPastRangeLogsOnceYieldsZerosAndDoesNotMove)
{
    const std::vector<uint8_t> bytes = Pattern(200);
    ScopedTempFile file(bytes);
    FileCacherRead cache(kMemTempAlloc, file.Path(), kFileBlock);
    LogCapture log;
    BlockStreamReader reader;
    reader.Init(cache, 100, 50);
    uint8_t out[60];
    std::memset(out, 0xEE, sizeof(out));
    reader.Read(out, sizeof(out));
    for (uint8_t byte : out)
        ASSERT_EQ(0, byte);
    EXPECT_EQ(100u, reader.End());
    EXPECT_EQ(1u, log.Count(kCorrupt));
    EXPECT_TRUE(log.Contains(std::string("The file '") + file.Path()));
}

TEST(BlockStreamReader, InitAtEndOfSourceGivesZerosAndTheMessage)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.resize_initialized(256, 9);
    MemoryCacheReader cache(data);
    LogCapture log;
    BlockStreamReader reader;
    reader.Init(cache, 256, 8);
    uint32_t value = 77;
    reader.ReadSmall(&value, 4);
    EXPECT_EQ(0u, value);
    EXPECT_TRUE(reader.IsOutOfBounds());
    EXPECT_TRUE(log.Contains("The file 'MemoryStream' is corrupted!"));
    reader.End();
}

TEST(BlockStreamReader, AnEmptySourceGivesZerosWithoutTouchingMemory)
{
    // No block holds an empty source, so the reader's cursor is null: the fast path must not
    // step it (undefined behaviour the sanitizer build stops on).
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheReader cache(data);
    LogCapture log;
    BlockStreamReader reader;
    reader.Init(cache, 0, 0);
    uint8_t value = 5;
    reader.ReadByte(&value);
    EXPECT_EQ(0u, value);
    EXPECT_TRUE(reader.IsOutOfBounds());
    reader.End();
}

TEST(BlockStreamReader, MultiBlockReadFromMidBlock)
{
    const std::vector<uint8_t> bytes = Pattern(kFileBlock * 4);
    ScopedTempFile file(bytes);
    FileCacherRead cache(kMemTempAlloc, file.Path(), kFileBlock);
    BlockStreamReader reader;
    reader.Init(cache, 0, bytes.size());
    reader.SetPosition(10);
    std::vector<uint8_t> out(kFileBlock * 3);
    reader.Read(out.data(), out.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin() + 10));
    EXPECT_EQ(10 + out.size(), reader.End());
}

// A positioned read from anywhere: inside the held block, across one boundary, across many.
// A positioned read that fails its bounds test yields zeros and leaves the cursor at the field's
// position, so the end reports where the failing field began; reads inside the held block still
// copy from it afterwards, and no read copies from outside a block.
TEST(BlockStreamReader, AFailedPositionedReadLeavesTheCursorAtItsField)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    const std::vector<uint8_t> bytes = Pattern(kMemoryCacheBlockSize * 3);
    data.assign(bytes.begin(), bytes.end());
    MemoryCacheReader cache(data);
    struct Case
    {
        const char* name;
        size_t field;
    } cases[] = { { "past the range's end", kMemoryCacheBlockSize * 2 + 10 }, { "before the range's start", 4 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        BlockStreamReader reader;
        reader.Init(cache, kMemoryCacheBlockSize, kMemoryCacheBlockSize);
        uint32_t value = 0xEEEEEEEE;
        reader.Read(&value, 4);
        reader.ReadUInt32At(&value, c.field);
        EXPECT_EQ(0u, value);
        EXPECT_TRUE(reader.IsOutOfBounds());
        EXPECT_EQ(c.field, reader.GetPosition());
        // Inside the held block a positioned read still copies.
        const size_t inside = kMemoryCacheBlockSize + 8;
        reader.ReadUInt32At(&value, inside);
        uint32_t expected = 0;
        std::memcpy(&expected, bytes.data() + inside, 4);
        EXPECT_EQ(expected, value);
        // The cursor now lies outside the block: neither the small reads nor the plain one copy
        // from there.
        reader.ReadUInt32At(&value, c.field);
        reader.Read(&value, 4);
        EXPECT_EQ(0u, value);
        EXPECT_EQ(0u, reader.ReadValue<uint32_t>());
        uint8_t byte = 0xEE;
        reader.ReadByte(&byte);
        EXPECT_EQ(0u, byte);
        EXPECT_EQ(nullptr, reader.TakeInBlock(4));
        EXPECT_EQ(c.field, reader.End());
        EXPECT_EQ(1u, log.Count(kCorrupt));
    }
}

TEST(BlockStreamReader, PositionedReadCoversEveryBlockOfItsRange)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    const std::vector<uint8_t> bytes = Pattern(kMemoryCacheBlockSize * 8);
    data.assign(bytes.begin(), bytes.end());
    MemoryCacheReader cache(data);
    struct Case { size_t position; size_t size; };
    const Case cases[] = {
        { 3, 10 }, { kMemoryCacheBlockSize - 2, 4 }, { 5, kMemoryCacheBlockSize * 2 }, { 0, kMemoryCacheBlockSize * 8 },
        { kMemoryCacheBlockSize * 7 + 1, kMemoryCacheBlockSize - 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.position) + " + " + std::to_string(c.size));
        BlockStreamReader reader;
        reader.Init(cache, 0, bytes.size());
        std::vector<uint8_t> out(c.size, 0xEE);
        reader.ReadAt(out.data(), c.position, c.size);
        EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin() + std::ptrdiff_t(c.position)));
        EXPECT_FALSE(reader.IsOutOfBounds());
        reader.End();
    }
}

TEST(BlockStreamReader, AlignRoundsUpToFour)
{
    struct Case { size_t position; size_t aligned; };
    const Case cases[] = {{0, 0}, {4, 4}, {5, 8}, {6, 8}, {7, 8}, {8, 8}, {255, 256}, {257, 260}};
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.resize_initialized(1024, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.position);
        MemoryCacheReader cache(data);
        BlockStreamReader reader;
        reader.Init(cache, 0, data.size());
        reader.SetPosition(c.position);
        reader.Align();
        EXPECT_EQ(c.aligned, reader.GetPosition());
        reader.End();
    }
}

TEST(BlockStreamWriter, AlignPadsWithZeros)
{
    struct Case { size_t bytes; size_t aligned; };
    const Case cases[] = {{0, 0}, {1, 4}, {2, 4}, {3, 4}, {4, 4}, {255, 256}, {257, 260}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        dynamic_array<uint8_t> data(kMemTempAlloc);
        MemoryCacheWriter cache(data);
        BlockStreamWriter writer;
        writer.Init(cache);
        for (size_t i = 0; i < c.bytes; ++i)
            writer.WriteByte(0xFF);
        writer.Align();
        EXPECT_EQ(c.aligned, writer.GetPosition());
        ASSERT_TRUE(writer.End());
        ASSERT_EQ(c.aligned, data.size());
        for (size_t i = c.bytes; i < c.aligned; ++i)
            EXPECT_EQ(0, data[i]);
    }
}

TEST(BlockStreamWriter, WritesAcrossBlocksAndTrimsTheArray)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter cache(data);
    BlockStreamWriter writer;
    writer.Init(cache);
    const std::vector<uint8_t> bytes = Pattern(1000);
    writer.Write(bytes.data(), 250);
    writer.Write(bytes.data() + 250, 6); // ends exactly on the block end
    writer.Write(bytes.data() + 256, 744);
    ASSERT_TRUE(writer.End());
    EXPECT_EQ(1000u, data.size());
    EXPECT_EQ(1000u, data.capacity());
    EXPECT_EQ(bytes, ToVector(data));
}

// Bytes asked for with no source (a reader's helper run by a writer) are written as zeros, the
// stream moving on by their count, where a copy from null would crash; sizes past one block of
// the zero source and past the cache's block too.
TEST(BlockStreamWriter, BytesWithoutASourceAreWrittenAsZeros)
{
    for (size_t size : { size_t(1), size_t(256), size_t(300), size_t(5000) })
    {
        SCOPED_TRACE(size);
        dynamic_array<uint8_t> data(kMemTempAlloc);
        MemoryCacheWriter cache(data);
        BlockStreamWriter writer;
        writer.Init(cache);
        writer.WriteByte(0xAB);
        writer.Write(nullptr, size);
        writer.WriteByte(0xCD);
        ASSERT_TRUE(writer.End());
        ASSERT_EQ(size + 2, data.size());
        EXPECT_EQ(0xAB, data[0]);
        EXPECT_EQ(0xCD, data[size + 1]);
        for (size_t i = 1; i <= size; ++i)
            ASSERT_EQ(0, data[i]) << i;
    }
}

TEST(CacheReaders, LastFileBlockAndEmptyBlockPastTheEnd)
{
    struct Case { size_t fileSize; size_t block; size_t expected; };
    const Case cases[] = {{kFileBlock + 100, 1, 100}, {kFileBlock * 2, 2, 0}, {kFileBlock * 2, 1, kFileBlock}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fileSize);
        const std::vector<uint8_t> bytes = Pattern(c.fileSize);
        ScopedTempFile file(bytes);
        FileCacherRead cache(kMemTempAlloc, file.Path(), kFileBlock);
        uint8_t* begin = nullptr;
        uint8_t* end = nullptr;
        cache.AcquireBlock(c.block, &begin, &end);
        EXPECT_EQ(c.expected, static_cast<size_t>(end - begin));
        if (c.expected > 0)
        {
            EXPECT_EQ(bytes[c.block * kFileBlock], begin[0]);
        }
        cache.ReleaseBlock(c.block);
    }
}

TEST(CacheReaders, RangeReadPastTheDataLeavesTheTail)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.resize_initialized(300, 5);
    MemoryCacheReader cache(data);
    uint8_t out[64];
    std::memset(out, 0xAB, sizeof(out));
    ReadFromCacheReader(cache, out, 280, sizeof(out));
    for (size_t i = 0; i < 20; ++i)
        EXPECT_EQ(5, out[i]);
    for (size_t i = 20; i < sizeof(out); ++i)
        EXPECT_EQ(0xAB, out[i]);
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    cache.AcquireBlock(2, &begin, &end);
    EXPECT_EQ(nullptr, begin);
}

TEST(CacheReaders, SourceNames)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    uint8_t block[256];
    uint8_t* blocks[1] = {block};
    EXPECT_EQ(core::string("MemoryStream"), MemoryCacheReader(data).GetSourceName());
    EXPECT_EQ(core::string("MemoryStream"), MemoryCacheWriter(data).GetSourceName());
    EXPECT_EQ(core::string("none"), MemoryCacherReadBlocks(blocks, 0, 256).GetSourceName());
}

TEST(CacheReaders, BlockMemoryWriterRoundTripsThroughBlockReaderAndHoldsOnlyTheBlockBeingWritten)
{
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    BlockStreamWriter stream;
    stream.Init(writer);
    const std::vector<uint8_t> bytes = Pattern(700);
    EXPECT_EQ(1, writer.GetLockCount()); // the block being written is held
    stream.Write(bytes.data(), bytes.size());
    EXPECT_EQ(1, writer.GetLockCount()); // moving on released the earlier blocks
    ASSERT_TRUE(stream.End());
    EXPECT_EQ(0, writer.GetLockCount());
    EXPECT_EQ(700u, writer.GetFileLength());
    MemoryCacherReadBlocks reader(writer.GetBlocks(), writer.GetFileLength(), 256);
    std::vector<uint8_t> out(700);
    ReadFromCacheReader(reader, out.data(), 0, out.size());
    EXPECT_EQ(bytes, out);
}

// A file is read through the background file reader: its open handle is cached there while the
// cacher lives and closed with it; with read-ahead on, acquiring a block queues the next one to
// the reader's worker, so the next acquire reads nothing more and still serves the right bytes.
TEST(CacheReaders, AFileIsReadThroughTheBackgroundReaderWithTheNextBlockReadAhead)
{
    const std::vector<uint8_t> bytes = Pattern(kFileBlock * 3 + 10);
    ScopedTempFile file(bytes);
    const core::string path = GetFileSystem().ToAbsolute(file.Path());
    auto cached = [&path] {
        const std::vector<core::string> paths = GetAsyncReadManager().GetCachedPaths();
        return std::find(paths.begin(), paths.end(), path) != paths.end();
    };
    for (const bool readAhead : {false, true})
    {
        SCOPED_TRACE(readAhead);
        {
            FileCacherRead cache(kMemTempAlloc, file.Path(), kFileBlock, readAhead);
            int readsAfter[4] = {};
            for (size_t block = 0; block < 4; ++block)
            {
                uint8_t* begin = nullptr;
                uint8_t* end = nullptr;
                cache.AcquireBlock(block, &begin, &end);
                const size_t start = block * kFileBlock;
                const size_t expected = std::min(kFileBlock, bytes.size() - start);
                ASSERT_EQ(expected, static_cast<size_t>(end - begin));
                EXPECT_TRUE(std::equal(begin, end, bytes.begin() + static_cast<std::ptrdiff_t>(start)));
                cache.ReleaseBlock(block);
                readsAfter[block] = cache.GetReadCount();
            }
            EXPECT_TRUE(cached());
            // Without read-ahead each block is one read when acquired; with it, the first acquire
            // also queues block 1, and the blocks after are already read (the last has no next).
            const int expected[2][4] = {{1, 2, 3, 4}, {2, 3, 4, 4}};
            for (int block = 0; block < 4; ++block)
                EXPECT_EQ(expected[readAhead][block], readsAfter[block]) << block;
        }
        EXPECT_FALSE(cached());
    }
}

// A direct read that runs past the end of the file reports it and gives the file's bytes then
// zeros: the part past the end never keeps what the destination held before.
// The file shrinks after the cacher measured it: the block that can no longer be read comes back
// as zeros over its whole range, never as the bytes of the block the slot held before.
TEST(FileCacherRead, ABlockWhoseReadFailsIsServedAsZeros)
{
    const std::vector<uint8_t> bytes = Pattern(kFileBlock * 2);
    ScopedTempFile file(bytes);
    FileCacherRead cache(kMemTempAlloc, file.Path(), kFileBlock);
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    cache.AcquireBlock(0, &begin, &end);
    ASSERT_EQ(kFileBlock, static_cast<size_t>(end - begin));
    EXPECT_EQ(bytes[1], begin[1]);
    cache.ReleaseBlock(0);

    std::filesystem::resize_file(file.Path(), kFileBlock + 10);
    cache.AcquireBlock(1, &begin, &end);
    ASSERT_EQ(kFileBlock, static_cast<size_t>(end - begin)) << "the range still covers the block";
    EXPECT_TRUE(std::all_of(begin, end, [](uint8_t b) { return b == 0; }));
    cache.ReleaseBlock(1);
}

TEST(FileCacherRead, ADirectReadPastTheEndOfTheFileIsZeroFilled)
{
    const std::vector<uint8_t> bytes = Pattern(100);
    ScopedTempFile file(bytes);
    FileCacherRead cache(kMemTempAlloc, file.Path(), kFileBlock);
    struct Case
    {
        size_t position;
        size_t size;
        size_t fromFile; // leading bytes that come from the file
    };
    const Case cases[] = { { 90, 30, 10 }, { 100, 8, 0 }, { 150, 8, 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "position " << c.position << " size " << c.size);
        LogCapture log;
        std::vector<uint8_t> out(c.size, 0xEE);
        cache.ReadBytes(out.data(), c.position, out.size());
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(c.fromFile), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(c.position, bytes.size()))));
        for (size_t i = c.fromFile; i < out.size(); ++i)
            ASSERT_EQ(0, out[i]) << i;
        EXPECT_EQ(1u, log.Count("m_FileSize - position < size"));
    }
}
