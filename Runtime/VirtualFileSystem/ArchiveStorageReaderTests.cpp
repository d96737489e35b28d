/*
 * Checks ArchiveStorageReader against built archives whose plain data is known, mostly by
 * comparing what Read returns with a slice of that data. ReaderFixture initialises a reader over
 * the archive bytes, and its Result must be 0 before a test reads through it. Beside the bytes,
 * GetDecodeCount shows whether the cache was used and LogCapture which error was logged. The
 * threaded tests share one reader, leave each thread's outcome in a struct and check it after the
 * threads have ended. The path test does without the fixture and pairs opens and closes itself.
 */
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"

#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"
#include "Runtime/VirtualFileSystem/Testing/ArchiveReaderFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace archivetest;

namespace archivestoragereader_test
{
using archivetest::ReaderFixture;

// Copies size bytes starting at from. The range must lie inside bytes, as the iterators are not
// checked: a caller whose read may be cut at the end has to cut the size first.
Bytes Slice(const Bytes& bytes, size_t from, size_t size)
{
    return Bytes(bytes.begin() + from, bytes.begin() + from + size);
}
}
using namespace archivestoragereader_test;

TEST(ArchiveStorageReader, ReadsSpanningBlocksOfEveryKindReturnTheConcatenatedBytes)
{
    // In the uncompressed stream the blocks start at 0, 70000, 120000, 160000 and 310000, and the
    // data ends at 311000. The offsets below are chosen around these borders, so a changed block
    // size means working them out again.
    const BuiltArchive built = BuildArchive({ { 0, false, 70000 }, { 2, false, 50000 }, { 1, false, 40000 }, { 1, true, 150000 }, { 0, true, 1000 } },
                                            { { "CAB-1", 0, 311000, 4 } });
    ReaderFixture reader(built.archive);
    ASSERT_EQ(reader.Result(), 0);
    ASSERT_EQ(reader->GetTotalUncompressedSize(), built.data.size());
    struct Case
    {
        uint64_t offset;
        uint64_t size;
    };
    const Case cases[] = {
        { 0, 311000 },     // everything
        { 69990, 20 },     // stored into LZ4
        { 119000, 2000 },  // LZ4 into LZMA
        { 150000, 70000 }, // LZMA into the streamed LZMA block, past its first window
        { 309000, 5000 },  // to the end and beyond: the count is cut
        { 100, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.offset);
        bool ok = false;
        const Bytes got = reader.Read(c.offset, c.size, &ok);
        EXPECT_TRUE(ok);
        // At 309000 only 311000 - 309000 = 2000 of the 5000 bytes exist, and such a cut read still
        // counts as a success. The empty read at 100 expects success with no bytes.
        const size_t expected = std::min<size_t>(c.size, built.data.size() - c.offset);
        EXPECT_EQ(got, Slice(built.data, c.offset, expected));
    }
    // Here the offset decides and not the size: zero bytes at 311000 is a failure, although zero
    // bytes at 100 was a success.
    bool ok = true;
    EXPECT_TRUE(reader.Read(built.data.size(), 0, &ok).empty());
    EXPECT_FALSE(ok); // at the end
    reader.Read(built.data.size() + 10, 1, &ok);
    EXPECT_FALSE(ok);
}

TEST(ArchiveStorageReader, StreamedLzmaBlockReadBackwards)
{
    const BuiltArchive built = BuildArchive({ { 1, true, 300000 } }, {});
    ReaderFixture reader(built.archive);
    ASSERT_EQ(reader.Result(), 0);
    EXPECT_TRUE(reader->HasStreamedCompressedBlocks());
    // Streamed blocks are decoded front to back, so reading the end first makes the reader return
    // to bytes it has already passed. Offset 150000 lies in the third 64 KiB window, 131072 to
    // 196607; the last read crosses the point where the two earlier ones met.
    EXPECT_EQ(reader.Read(150000, 150000), Slice(built.data, 150000, 150000));
    EXPECT_EQ(reader.Read(0, 150000), Slice(built.data, 0, 150000));
    EXPECT_EQ(reader.Read(140000, 20000), Slice(built.data, 140000, 20000));
}

TEST(ArchiveStorageReader, AStreamedLzmaBlockMustEndWhereItsStatedSizeEnds)
{
    struct Case
    {
        const char* name;
        size_t size;
        // Zero stands for the real size. Any other value is what the block claims to hold, while
        // its stream still carries size bytes.
        size_t statedSize;
        bool readable;
    };
    const Case cases[] = {
        { "one window, as stated", 3000, 0, true },
        { "one window, the stream runs on", 3000, 1000, false },
        { "several windows, as stated", 200000, 0, true },
        { "several windows, the stream runs on", 200000, 150000, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const BuiltArchive built = BuildArchive({ { 1, true, c.size, c.statedSize } }, {});
        ReaderFixture reader(built.archive);
        ASSERT_EQ(reader.Result(), 0);
        const size_t stated = c.statedSize != 0 ? c.statedSize : c.size;
        bool ok = false;
        // Asks for the whole stated size so that the last window is decoded too. With 150000
        // stated, that makes two windows of 65536 bytes and one of 18928, and the stream of 200000
        // bytes has not ended there.
        const Bytes got = reader.Read(0, stated, &ok);
        EXPECT_EQ(c.readable, ok);
        if (c.readable)
        {
            EXPECT_EQ(got, built.data);
        }
    }
}

TEST(ArchiveStorageReader, RepeatedReadsDecodeOnceUntilTheFileCloses)
{
    const BuiltArchive built = BuildArchive({ { 2, false, 60000 }, { 1, false, 60000 } }, {});
    ReaderFixture reader(built.archive);
    ASSERT_EQ(reader.Result(), 0);
    EXPECT_FALSE(reader->HasStreamedCompressedBlocks());
    // Offsets 1000, 11000 and 21000 all lie in the first block of 60000 bytes, so a single decode
    // must serve the three reads.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(reader.Read(1000 + i * 10000, 5000), Slice(built.data, 1000 + i * 10000, 5000));
    EXPECT_EQ(reader->GetDecodeCount(), 1u);
    // Both offsets fall into the second block, which starts at 60000: one more decode, two in
    // total.
    EXPECT_EQ(reader.Read(70000, 100), Slice(built.data, 70000, 100));
    EXPECT_EQ(reader.Read(80000, 100), Slice(built.data, 80000, 100));
    EXPECT_EQ(reader->GetDecodeCount(), 2u);
    // The fixture's open ends here; a new open starts from an empty cache.
    reader->CloseFile();
    ASSERT_TRUE(reader->OpenFile());
    EXPECT_EQ(reader.Read(80000, 100), Slice(built.data, 80000, 100));
    // The counter is not reset by the close, so decoding the second block again takes it from 2 to
    // 3.
    EXPECT_EQ(reader->GetDecodeCount(), 3u);
}

TEST(ArchiveStorageReader, BadBlocksFailTheReadAndAreTriedAgain)
{
    BuiltArchive built = BuildArchive({ { 0, false, 100 }, { 2, false, 5000 } }, {});
    struct Case
    {
        const char* name;
        uint16_t flags;
        bool corrupt;
        const char* message;
    };
    const Case cases[] = {
        { "corrupt LZ4", 2, true, nullptr },
        { "unknown kind", 5, false, "Decompressing this format (5) is not supported on this platform." },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes bytes = built.archive;
        // Block flags of the second block: 46 + 16 + 4 + 10 + 8.
        bytes[46 + 16 + 4 + 10 + 8] = uint8_t(c.flags >> 8);
        // The high byte goes first, so kind 5 is written as 0, 5. The corrupt case writes 2, the
        // kind the block was built with, so that only its data is damaged.
        bytes[46 + 16 + 4 + 10 + 9] = uint8_t(c.flags);
        // The archive's size cancels out, as both arrays are equally long. What remains is 46 + 16
        // + 4 + 20 + 4 = 90, the bytes ahead of the data; after the 100 stored bytes the LZ4 block
        // begins at 190.
        const size_t dataStart = bytes.size() - 100 - (built.archive.size() - 46 - 16 - 4 - 20 - 4 - 100);
        if (c.corrupt)
            bytes[dataStart + 100] = 0xFF; // the LZ4 block's first token asks for far too much
        LogCapture capture;
        ReaderFixture reader(bytes);
        ASSERT_EQ(reader.Result(), 0);
        bool ok = true;
        // Begins in the stored block and runs into the bad one at 100: the read as a whole must
        // fail even though its first 50 bytes are readable.
        reader.Read(50, 200, &ok);
        EXPECT_FALSE(ok);
        const uint32_t decodes = reader->GetDecodeCount();
        reader.Read(150, 10, &ok);
        EXPECT_FALSE(ok);
        // For the unknown kind the test looks at the failure and the logged message, not at the
        // decode count.
        if (c.corrupt)
        {
            EXPECT_EQ(reader->GetDecodeCount(), decodes + 1); // the failed entry was freed, not kept
        }
        if (c.message != nullptr)
        {
            EXPECT_TRUE(capture.Contains(c.message));
        }
        EXPECT_EQ(reader.Read(10, 20), Slice(built.data, 10, 20)); // stored bytes still read
    }
}

TEST(ArchiveStorageReaderThreads, TwoThreadsReadingOneLz4BlockDecodeItOnce)
{
    const BuiltArchive built = BuildArchive({ { 2, false, 131072 } }, {});
    // Whether the threads meet during the decode is a matter of timing, hence the 20 rounds. Each
    // has a new reader, and with it an empty cache and a count starting at 0.
    for (int round = 0; round < 20; ++round)
    {
        ReaderFixture reader(built.archive);
        ASSERT_EQ(reader.Result(), 0);
        struct Work
        {
            ArchiveStorageReader* reader;
            Bytes out;
            bool ok;
        };
        // The threads receive plain pointers to the reader and to their own element, so both must
        // outlive them; waiting for the threads inside the round ensures it.
        Work work[2] = { { &*reader, Bytes(131072), false }, { &*reader, Bytes(131072), false } };
        Thread threads[2];
        for (int i = 0; i < 2; ++i)
        {
            threads[i].Run(
                [](void* p) -> void* {
                    Work* w = static_cast<Work*>(p);
                    uint64_t count = 0;
                    // Read also succeeds with a smaller count when it reaches the end of the data,
                    // so the count is compared as well.
                    w->ok = w->reader->Read(0, w->out.size(), w->out.data(), &count) && count == w->out.size();
                    return nullptr;
                },
                &work[i]);
        }
        for (Thread& t : threads)
            t.WaitForExit();
        EXPECT_TRUE(work[0].ok);
        EXPECT_TRUE(work[1].ok);
        EXPECT_EQ(work[0].out, built.data);
        EXPECT_EQ(work[1].out, built.data);
        // Two full reads but one decode: the thread that comes second has to use the first one's
        // block, whether that is finished or still being decoded.
        EXPECT_EQ(reader->GetDecodeCount(), 1u);
    }
}

TEST(ArchiveStorageReaderThreads, StreamedBlockReadFromManyThreads)
{
    const BuiltArchive built = BuildArchive({ { 1, true, 200000 }, { 2, false, 70000 } }, {});
    ReaderFixture reader(built.archive);
    ASSERT_EQ(reader.Result(), 0);
    struct Work
    {
        ArchiveStorageReader* reader;
        const Bytes* expected;
        uint64_t offset;
        bool ok;
    };
    Work work[4];
    Thread threads[4];
    for (int i = 0; i < 4; ++i)
    {
        work[i] = { &*reader, &built.data, uint64_t(i) * 60000, false };
        threads[i].Run(
            [](void* p) -> void* {
                Work* w = static_cast<Work*>(p);
                Bytes out(30000);
                uint64_t count = 0;
                w->ok = true;
                for (int pass = 0; pass < 3; ++pass)
                {
                    // The data is 200000 + 70000 = 270000 bytes long, and the remainder keeps at
                    // below 240000, so 30000 bytes always fit. The thread starting at 180000 goes
                    // on to 10000 and 80000, backwards in the streamed block; the one starting at
                    // 120000 goes on to 190000 and crosses into the LZ4 block.
                    const uint64_t at = (w->offset + pass * 70000) % 240000;
                    // Once a pass fails, ok stays false and later passes skip the read. The
                    // comparison comes last because out is complete only after a full read.
                    w->ok = w->ok && w->reader->Read(at, out.size(), out.data(), &count) && count == out.size()
                        && std::equal(out.begin(), out.end(), w->expected->begin() + at);
                }
                return nullptr;
            },
            &work[i]);
    }
    for (Thread& t : threads)
        t.WaitForExit();
    for (const Work& w : work)
        EXPECT_TRUE(w.ok);
}

TEST(ArchiveStorageReader, WebArchiveDirectoryBecomesReadyFromTheStream)
{
    const BuiltArchive built = BuildLegacyStreamArchive(true, { { "level0", MakeData(5000, 2) }, { "sharedassets0.assets", MakeData(3000, 3) } });
    struct Case
    {
        uint64_t firstPiece;
    };
    const Case cases[] = { { 0 }, { 4 }, { 20 } }; // 0: one read covers the list
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.firstPiece);
        ReaderFixture reader(built.archive);
        ASSERT_EQ(reader.Result(), 0);
        EXPECT_TRUE(reader->HasStreamedCompressedBlocks());
        // The file list of this kind of archive is inside the compressed stream, so a successful
        // initialisation does not yet provide the nodes.
        EXPECT_FALSE(reader->IsDirectoryReady());
        if (c.firstPiece == 0)
        {
            EXPECT_EQ(reader.Read(0, 4096), Slice(built.data, 0, 4096));
        }
        else
        {
            // The bytes of a first read that stops inside the list must be kept until the rest
            // arrives. The expectations hold only while the list is longer than 20 bytes and ends
            // within the first 4 + 100 = 104, so longer node names may call for a longer second
            // read.
            EXPECT_EQ(reader.Read(0, c.firstPiece), Slice(built.data, 0, c.firstPiece));
            EXPECT_FALSE(reader->IsDirectoryReady());
            EXPECT_EQ(reader.Read(c.firstPiece, 100), Slice(built.data, c.firstPiece, 100));
        }
        ASSERT_TRUE(reader->IsDirectoryReady());
        ASSERT_EQ(reader->GetNodes().size(), 2u);
        EXPECT_EQ(reader->GetNodes()[1].m_Path, "sharedassets0.assets");
        EXPECT_EQ(reader->GetNodes()[1].m_Size, 3000u);
        // The node's offset counts from the start of the uncompressed stream, file list included,
        // so it fits Read and the slice of built.data alike.
        const StorageNode node = reader->GetNodes()[1];
        EXPECT_EQ(reader.Read(node.m_Offset, node.m_Size), Slice(built.data, node.m_Offset, node.m_Size));
    }
}

TEST(ArchiveStorageReader, OpensFilesByPathAndReportsBadOnes)
{
    // mkdtemp writes the chosen name over the Xs, so this has to be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/archive-reader-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string good = std::string(folder) + "/good.orvex";
    const std::string bad = std::string(folder) + "/bad.orvex";
    const BuiltArchive built = BuildArchive({ { 2, false, 1000 } }, { { "CAB-1", 0, 1000, 4 } });
    for (const auto& [path, bytes] : { std::pair{ good, built.archive }, std::pair{ bad, Bytes({ 'N', 'o', 't', 'A', 'n', 'A', 'r', 'c', 'h', 'i', 'v', 'e', 0, 1, 2, 3 }) } })
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    struct Case
    {
        std::string path;
        int result;
        const char* message;
    };
    // A file that is no archive and a file that is missing both give -1; the logged message is
    // what tells them apart.
    const Case cases[] = {
        { good, 0, nullptr },
        { bad, -1, "Unable to read header from archive file: " },
        { std::string(folder) + "/missing.orvex", -1, "Unable to open archive file: " },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        LogCapture capture;
        // The reader is a shared object, so it is given up with Release and not deleted directly.
        ArchiveStorageReader* reader = ORVEX_NEW(ArchiveStorageReader, kMemFile)();
        EXPECT_EQ(reader->InitializeFromPath(c.path.c_str(), 0), c.result);
        if (c.message != nullptr)
        {
            EXPECT_TRUE(capture.Contains(c.message + c.path));
        }
        if (c.result == 0)
        {
            Bytes out(1000);
            uint64_t count = 0;
            EXPECT_TRUE(reader->Read(0, out.size(), out.data(), &count));
            EXPECT_EQ(out, built.data);
            // Pairs with the open that a successful InitializeFromPath leaves to its caller. It is
            // the last one, so the file is really closed.
            reader->CloseFile();
            // Closed: a read needs a new open.
            EXPECT_FALSE(reader->Read(0, 10, out.data(), &count));
            ASSERT_TRUE(reader->OpenFile());
            EXPECT_TRUE(reader->Read(0, 10, out.data(), &count));
            reader->CloseFile();
        }
        reader->Release();
    }
    ::unlink(good.c_str());
    ::unlink(bad.c_str());
    ::rmdir(folder);
}
