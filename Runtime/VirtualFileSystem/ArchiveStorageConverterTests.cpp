/*
 * Runs the archive writer and the converter on files in a temporary folder, and judges them by
 * what ArchiveStorageReader reads back or by comparing raw bytes. Sources are built in memory by
 * the archivetest helpers. Convert feeds them to a converter in chunks while a Listener opens the
 * output and counts its callbacks, and ReadArchiveFile turns a written file into plain values to
 * compare. Conversions are tried both inside the Feed call and with the worker thread, since the
 * two must give the same output. The folder handling uses mkdtemp and rm, so a POSIX system is
 * needed.
 */
#include "Runtime/VirtualFileSystem/ArchiveStorageConverter.h"

#include "Runtime/Testing/LogCapture.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageWriter.h"
#include "Runtime/VirtualFileSystem/Testing/ArchiveTestBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using namespace archivetest;

namespace archivestorageconverter_test
{
class TempFolder
{
public:
    TempFolder()
    {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array;
        // on success that same array holds the folder's real name.
        char pattern[] = "/tmp/archive-convert-XXXXXX";
        m_Path = ::mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    }
    ~TempFolder() { std::system(("rm -rf '" + m_Path + "'").c_str()); }
    std::string File(const char* name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};

// A file that can't be opened gives an empty result rather than a test failure, so a caller that
// uses the result as a reference should also check that it isn't empty.
Bytes ReadFileBytes(const std::string& path)
{
    Bytes out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return out;
    uint8_t buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    std::fclose(f);
    return out;
}

struct ReadBack
{
    // 0 means that the archive opened and its data was read in full, 99 that it opened but the
    // read failed or came short. Other values are what InitializeFromPath returned.
    int result = -2;
    ArchiveHeader header;
    std::vector<StorageNode> nodes;
    std::vector<StorageBlock> blocks;
    Bytes data;
};

// Opens the archive and reads its data in a single call. The nodes are copied before that read, so
// this suits archives whose directory is known on opening, as the writer's are; a directory that
// comes with the data stream would be missed.
ReadBack ReadArchiveFile(const std::string& path)
{
    ReadBack back;
    ArchiveStorageReader* reader = ORVEX_NEW(ArchiveStorageReader, kMemFile)();
    back.result = reader->InitializeFromPath(path.c_str(), 0);
    if (back.result == 0)
    {
        back.header = reader->GetHeader();
        back.nodes = reader->GetNodes();
        back.blocks = reader->GetBlocksInfo().m_Blocks;
        back.data.resize(reader->GetTotalUncompressedSize());
        uint64_t count = 0;
        // Read refuses offset 0 when there is no data at all, so an empty archive skips the read
        // instead of being reported as 99.
        if (!back.data.empty() && (!reader->Read(0, back.data.size(), back.data.data(), &count) || count != back.data.size()))
            back.result = 99;
        // Balances the open made by InitializeFromPath, which closes the file itself when it
        // fails.
        reader->CloseFile();
    }
    reader->Release();
    return back;
}

// Opens the output on the header, as the bundle loader does.
class Listener : public IArchiveStorageConverterListener
{
public:
    Listener(std::string path, uint32_t compression) : m_Path(std::move(path)), m_Compression(compression) {}
    bool OnHeaderReady(ArchiveStorageConverter& converter, ArchiveStorageReader&) override
    {
        ++headerCalls;
        // With m_Open off this still returns true, so the listener doesn't abort and the
        // conversion goes on without an output, which is the case FailuresAreReported needs.
        return !m_Open || converter.OpenOutput(m_Path.c_str(), m_Compression, 131072);
    }
    bool OnDirectoryReady(ArchiveStorageConverter&) override
    {
        ++directoryCalls;
        return true;
    }
    void DoNotOpen() { m_Open = false; }
    int headerCalls = 0;
    int directoryCalls = 0;

private:
    std::string m_Path;
    uint32_t m_Compression;
    bool m_Open = true;
};

// Feeds the archive in pieces of the given size, the last one possibly shorter: 10 bytes with a
// chunk of 4 go in as 4, 4 and 2. Succeeds when no Feed fails, Finish reports a CRC of 0 and both
// callbacks came exactly once. If a Feed fails, recompressed is left untouched.
bool Convert(const Bytes& archive, const std::string& path, uint32_t compression, bool threaded, size_t chunk, bool* recompressed = nullptr)
{
    // Declared before the converter so that it is destroyed after it, because the converter's
    // worker thread may still call the listener.
    Listener listener(path, compression);
    ArchiveStorageConverter converter(&listener, threaded);
    for (size_t at = 0; at < archive.size(); at += chunk)
    {
        if (converter.Feed(archive.data() + at, std::min(chunk, archive.size() - at)) < 0)
            return false;
    }
    // Starts at a value that fails the check below, so a Finish that leaves it unset is noticed.
    uint32_t crc = 7;
    const bool ok = converter.Finish(&crc);
    if (recompressed != nullptr)
        *recompressed = converter.IsRecompressing();
    return ok && crc == 0 && listener.headerCalls == 1 && listener.directoryCalls == 1;
}

// Splits the data into two adjoining nodes that cover it completely. A total of 312144 gives 0 to
// 156072 and 156072 to 312144; with an odd total the second node takes the extra byte.
std::vector<NodeLayout> BundleNodes(uint64_t total)
{
    return { { "CAB-1234", 0, total / 2, 4 }, { "CAB-1234.resS", total / 2, total - total / 2, 0 } };
}
}
using namespace archivestorageconverter_test;

// Writes 300000 bytes as two full blocks of 131072 and a last one of 37856, then checks the
// header, block list, nodes and data that a reader gets back.
TEST(ArchiveStorageWriter, WrittenArchivesReadBackWithTheirDirectory)
{
    TempFolder folder;
    const std::string path = folder.File("written.orvex");
    Bytes data = MakeData(300000, 5);
    // A stretch no compressor can shrink: its block is stored with kind 0.
    uint32_t x = 12345;
    // The range is exactly the second block, so its neighbours stay compressible. The bytes come
    // from a 32-bit generator that wraps around from a fixed seed, so they are the same in each
    // run.
    for (size_t i = 131072; i < 262144; ++i)
        data[i] = static_cast<uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Begin(path.c_str()));
    ASSERT_TRUE(writer.BeginBlock(false, kCompressionLz4, 1, 131072));
    ASSERT_TRUE(writer.AddData(data.data(), 1000));                  // staged
    // The first 130072 bytes top up the 1000 staged ones to 131072, and the other 131072 make a
    // whole block by themselves.
    ASSERT_TRUE(writer.AddData(data.data() + 1000, 130072 + 131072)); // fills one, then one borrowed
    ASSERT_TRUE(writer.AddData(data.data() + 262144, data.size() - 262144));
    ASSERT_TRUE(writer.AddNode("CAB-1234", 4, 0, 100000));
    ASSERT_TRUE(writer.AddNode("CAB-1234.resS", 0, 100000, 200000));
    uint32_t crc = 1;
    ASSERT_TRUE(writer.Finish(&crc));
    EXPECT_EQ(crc, 0u);

    const ReadBack back = ReadArchiveFile(path);
    ASSERT_EQ(back.result, 0);
    EXPECT_EQ(back.header.m_Signature, "OrvexFS");
    EXPECT_EQ(back.header.m_FormatVersion, 6u);
    EXPECT_EQ(back.header.m_PlayerVersion, "5.x.x");
    EXPECT_EQ(back.header.m_EngineVersion, "5.6.6f2");
    EXPECT_EQ(back.header.m_Flags, 0xC0u);
    EXPECT_EQ(back.header.m_Size, ReadFileBytes(path).size());
    ASSERT_EQ(back.blocks.size(), 3u);
    EXPECT_EQ(back.blocks[0].m_Flags, kCompressionLz4);
    EXPECT_EQ(back.blocks[1].m_Flags, kCompressionNone);
    EXPECT_EQ(back.blocks[1].m_CompressedSize, 131072u);
    EXPECT_EQ(back.blocks[2].m_UncompressedSize, 300000u - 262144u);
    ASSERT_EQ(back.nodes.size(), 2u);
    EXPECT_EQ(back.nodes[1].m_Path, "CAB-1234.resS");
    EXPECT_EQ(back.nodes[1].m_Offset, 100000u);
    EXPECT_EQ(back.data, data);
}

// Checks that calls out of order or with clashing nodes fail and log why, and that the writer
// still accepts good calls after a refusal.
TEST(ArchiveStorageWriter, RefusesBadCalls)
{
    TempFolder folder;
    ArchiveStorageWriter writer;
    LogCapture capture;
    ASSERT_TRUE(writer.Begin(folder.File("bad.orvex").c_str()));
    const uint8_t byte = 1;
    EXPECT_FALSE(writer.AddData(&byte, 1));
    EXPECT_TRUE(capture.Contains("BeginBlock must be called before adding any data to the archive '"));
    // Node 'a' covers bytes 0 to 9. The calls below reuse its name, overlap its last byte with a
    // start of 9, and touch its end with a start of 10.
    ASSERT_TRUE(writer.AddNode("a", 0, 0, 10));
    EXPECT_FALSE(writer.AddNode("a", 0, 20, 10));
    EXPECT_TRUE(capture.Contains("Node 'a' already exists in the archive"));
    EXPECT_FALSE(writer.AddNode("b", 0, 9, 5));
    EXPECT_TRUE(capture.Contains("Node 'b' overlaps with existing node 'a' in the archive"));
    EXPECT_FALSE(writer.AddNode("b", 0, 10, 5)); // the refused node's name stays taken
    EXPECT_TRUE(capture.Contains("Node 'b' already exists in the archive"));
    EXPECT_TRUE(writer.AddNode("c", 0, 10, 5)); // touching is not overlapping
    EXPECT_FALSE(writer.BeginBlock(true, kCompressionLz4, 1, 100)); // no compressor here streams

    ArchiveStorageWriter nowhere;
    // The parent folder does not exist, so the file can't be created.
    EXPECT_FALSE(nowhere.Begin((folder.File("missing") + "/x.orvex").c_str()));
    EXPECT_TRUE(capture.Contains("Unable to open archive file for writing: '"));
}

// An LZ4 source meant for LZ4 is copied byte for byte. The other pairs in the table are written
// anew, so there the data, nodes and block flags are compared instead of the raw file.
TEST(ArchiveStorageConverter, CopiesOrRecompressesByTheTarget)
{
    TempFolder folder;
    // The block sizes add up to the total given to BundleNodes: 131072 + 131072 + 50000 = 312144
    // here, and 100000 + 200000 = 300000 for the next source.
    const BuiltArchive lz4 = BuildArchive({ { 2, false, 131072 }, { 3, false, 131072 }, { 2, false, 50000 } }, BundleNodes(312144), 2);
    const BuiltArchive lzma = BuildArchive({ { 1, false, 100000 }, { 1, true, 200000 } }, BundleNodes(300000), 1, true);
    const BuiltArchive web = BuildLegacyStreamArchive(true, { { "CAB-77", MakeData(90000, 4) }, { "CAB-77.resS", MakeData(150000, 9) } });
    struct Case
    {
        const char* name;
        const BuiltArchive* source;
        uint32_t target;
        bool threaded;
        size_t chunk;
        bool copied;
    };
    const Case cases[] = {
        { "lz4 as lz4", &lz4, kCompressionLz4, false, 1000, true },
        { "lz4 as lz4 threaded", &lz4, kCompressionLz4, true, 7000, true },
        { "lz4 stored", &lz4, kCompressionNone, false, 40000, false },
        { "lzma as lz4", &lzma, kCompressionLz4, false, 5000, false },
        { "lzma as lz4 threaded", &lzma, kCompressionLz4, true, 3000, false },
        { "web as lz4", &web, kCompressionLz4, false, 10000, false },
        { "web stored threaded", &web, kCompressionNone, true, 65536, false },
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File(("out" + std::to_string(index++)).c_str());
        bool recompressed = false;
        ASSERT_TRUE(Convert(c.source->archive, path, c.target, c.threaded, c.chunk, &recompressed));
        EXPECT_EQ(recompressed, !c.copied);
        if (c.copied)
        {
            EXPECT_EQ(ReadFileBytes(path), c.source->archive);
            continue;
        }
        const ReadBack back = ReadArchiveFile(path);
        ASSERT_EQ(back.result, 0);
        EXPECT_EQ(back.header.m_Flags, 0xC0u);
        EXPECT_EQ(back.data, c.source->data);
        {
            // The directory is the source's.
            ArchiveStorageReader* source = ORVEX_NEW(ArchiveStorageReader, kMemFile)();
            // The source is written beside the output and opened by path, so that its nodes come
            // from the same reader code as those of the result.
            const std::string sourcePath = path + ".source";
            FILE* f = std::fopen(sourcePath.c_str(), "wb");
            std::fwrite(c.source->archive.data(), 1, c.source->archive.size(), f);
            std::fclose(f);
            ASSERT_EQ(source->InitializeFromPath(sourcePath.c_str(), 0), 0);
            Bytes all(source->GetTotalUncompressedSize());
            uint64_t count = 0;
            source->Read(0, all.size(), all.data(), &count); // the web form's list comes with its stream
            ASSERT_EQ(back.nodes.size(), source->GetNodes().size());
            for (size_t i = 0; i < back.nodes.size(); ++i)
            {
                EXPECT_EQ(back.nodes[i].m_Path, source->GetNodes()[i].m_Path);
                EXPECT_EQ(back.nodes[i].m_Offset, source->GetNodes()[i].m_Offset);
                EXPECT_EQ(back.nodes[i].m_Flags, source->GetNodes()[i].m_Flags);
            }
            source->CloseFile();
            source->Release();
        }
        for (const StorageBlock& block : back.blocks)
        {
            EXPECT_EQ(block.m_Flags, c.target == kCompressionNone ? uint16_t(kBlockStreamed) : uint16_t(kCompressionLz4));
        }
        if (c.target == kCompressionNone)
        {
            // One streamed block holds everything, even for the LZ4 source that came in three
            // blocks.
            EXPECT_EQ(back.blocks.size(), 1u);
        }
    }
}

// Feeds an archive in steps that stop just short of what parsing needs, to pin down when the
// listener is called and what Feed returns at that point.
TEST(ArchiveStorageConverter, WaitsForTheHeaderAndTheBlockInfo)
{
    TempFolder folder;
    const BuiltArchive built = BuildArchive({ { 2, false, 20000 } }, BundleNodes(20000));
    Listener listener(folder.File("out"), kCompressionLz4);
    ArchiveStorageConverter converter(&listener, false);
    EXPECT_EQ(converter.Feed(built.archive.data(), 12), 1);
    EXPECT_EQ(listener.headerCalls, 0);
    EXPECT_EQ(converter.GetArchiveSize(), 0u);
    // The sum is 143, the length of everything before the data. The feeds pass 12, 130 and 1 bytes
    // up to there, so the second stops one byte short and the third completes the directory.
    const size_t blocksInfoEnd = 46 + 16 + 4 + 10 + 4 + 21 + 8 + 21 + 13;
    EXPECT_EQ(converter.Feed(built.archive.data() + 12, blocksInfoEnd - 13), 1);
    EXPECT_EQ(listener.headerCalls, 0);
    EXPECT_EQ(converter.Feed(built.archive.data() + blocksInfoEnd - 1, 1), 1); // the data is still to come
    EXPECT_EQ(listener.headerCalls, 1);
    EXPECT_EQ(listener.directoryCalls, 1);
    EXPECT_EQ(converter.GetArchiveSize(), built.archive.size());
    ASSERT_NE(converter.GetNodes(), nullptr);
    EXPECT_EQ(converter.GetNodes()->size(), 2u);
    // The remaining bytes finish the conversion within this call, so Feed goes from 1 to 0 and the
    // progress is full before Finish.
    EXPECT_EQ(converter.Feed(built.archive.data() + blocksInfoEnd, built.archive.size() - blocksInfoEnd), 0);
    EXPECT_FLOAT_EQ(converter.GetProgress(), 1.0f);
    EXPECT_TRUE(converter.Finish(nullptr));
    EXPECT_EQ(ReadFileBytes(folder.File("out")), built.archive);
}

// A legacy stream lists a size pair per level: with 9000 of them its header runs past 64 KiB,
// and it parses once all of it (and the node list after it) has arrived, with or without the
// worker.
TEST(ArchiveStorageConverter, HeadersLongerThan64KiBParseOnceTheyHaveArrived)
{
    TempFolder folder;
    const BuiltArchive built = BuildLegacyStreamArchive(false, { { "CAB-9", MakeData(5000, 3) } }, 3, 9000);
    // Archive size less data size is where the data starts; the node list takes 18 more bytes from
    // there, and the header isn't reported until those have arrived too.
    const size_t headerEnd = built.archive.size() - built.data.size() + 4 + 6 + 8;
    // Makes sure that the first feed of 69632 bytes ends before this point; otherwise the checks
    // for a waiting converter would prove nothing.
    ASSERT_GT(headerEnd, size_t(65536 + 4096));
    {
        SCOPED_TRACE("in the feeding call");
        Listener listener(folder.File("inline"), kCompressionNone);
        ArchiveStorageConverter converter(&listener, false);
        EXPECT_EQ(converter.Feed(built.archive.data(), 65536 + 4096), 1);
        EXPECT_EQ(listener.headerCalls, 0);
        EXPECT_EQ(converter.GetArchiveSize(), 0u);
        EXPECT_EQ(converter.Feed(built.archive.data() + 65536 + 4096, headerEnd - 65536 - 4096), 1);
        EXPECT_EQ(listener.headerCalls, 1);
        EXPECT_EQ(converter.GetArchiveSize(), built.archive.size());
        EXPECT_EQ(converter.Feed(built.archive.data() + headerEnd, built.archive.size() - headerEnd), 0);
        EXPECT_TRUE(converter.Finish(nullptr));
        EXPECT_EQ(ReadFileBytes(folder.File("inline")), built.archive);
    }
    {
        SCOPED_TRACE("on the worker");
        // Chunks of 30000 bytes leave the header unfinished after at least two feeds, so the
        // worker has to wait for more input as well.
        ASSERT_TRUE(Convert(built.archive, folder.File("worker"), kCompressionNone, true, 30000));
        EXPECT_EQ(ReadFileBytes(folder.File("worker")), built.archive);
    }
}

// The input is a ring of 32 KiB blocks whose consumed blocks are recycled for later input: fed
// in chunks that end just before, on and just after the block edges, with or without the
// worker (which bounds the ring while recompressing, so the stream passes through it several
// times), a conversion writes what one fed in a single chunk writes.
TEST(ArchiveStorageConverter, ChunksAcrossTheInputRingsBlocksConvertAsOneChunkDoes)
{
    TempFolder folder;
    std::vector<BlockLayout> stored;
    for (int i = 0; i < 12; ++i)
        stored.push_back({ kCompressionNone, false, 131072 });
    // Twelve blocks of 131072 make 1572864 bytes of data, 48 times the size of a ring block.
    const BuiltArchive source = BuildArchive(stored, BundleNodes(12 * 131072));
    const std::string wholeCopy = folder.File("whole-copy");
    const std::string wholeLz4 = folder.File("whole-lz4");
    ASSERT_TRUE(Convert(source.archive, wholeCopy, kCompressionNone, false, source.archive.size()));
    ASSERT_TRUE(Convert(source.archive, wholeLz4, kCompressionLz4, false, source.archive.size()));
    ASSERT_EQ(ReadFileBytes(wholeCopy), source.archive);
    const Bytes expectedLz4 = ReadFileBytes(wholeLz4);
    // Guards the reference itself, since ReadFileBytes returns nothing for a missing file and an
    // empty reference could match an empty output.
    ASSERT_FALSE(expectedLz4.empty());
    struct Case
    {
        uint32_t target;
        bool threaded;
        size_t chunk;
    };
    // Three feeds of 32767, 32768 or 32769 bytes end at 98301, 98304 or 98307, which is before, on
    // and after the ring edge at 98304. A chunk of 100000 spans more than three ring blocks at
    // once.
    const Case cases[] = {
        { kCompressionNone, false, 32767 }, { kCompressionNone, false, 32768 }, { kCompressionNone, false, 32769 },
        { kCompressionNone, true, 32769 },  { kCompressionLz4, false, 32767 },  { kCompressionLz4, false, 32769 },
        { kCompressionLz4, true, 32767 },   { kCompressionLz4, true, 32768 },   { kCompressionLz4, true, 100000 },
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE("target " + std::to_string(c.target) + (c.threaded ? " threaded" : "") + " chunk " + std::to_string(c.chunk));
        const std::string path = folder.File(("chunks" + std::to_string(index++)).c_str());
        ASSERT_TRUE(Convert(source.archive, path, c.target, c.threaded, c.chunk));
        EXPECT_EQ(ReadFileBytes(path), c.target == kCompressionNone ? source.archive : expectedLz4);
    }
}

TEST(ArchiveStorageConverter, FailuresAreReported)
{
    TempFolder folder;
    const BuiltArchive built = BuildArchive({ { 2, false, 20000 } }, BundleNodes(20000));
    struct Case
    {
        const char* name;
        Bytes input;
        bool open;
        bool threaded;
    };
    Bytes garbage(100, 'x');
    garbage[20] = 0;
    const Case cases[] = {
        { "no output opened", built.archive, false, false },
        { "no output opened threaded", built.archive, false, true },
        { "not an archive", garbage, true, false },
        { "not an archive threaded", garbage, true, true },
        { "truncated", Bytes(built.archive.begin(), built.archive.end() - 100), true, false },
        { "truncated threaded", Bytes(built.archive.begin(), built.archive.end() - 100), true, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Listener listener(folder.File("fail"), kCompressionNone);
        if (!c.open)
            listener.DoNotOpen();
        ArchiveStorageConverter converter(&listener, c.threaded);
        // The result is not checked, because with a worker the failure can come after Feed has
        // returned; Finish is where it must show.
        converter.Feed(c.input.data(), c.input.size());
        EXPECT_FALSE(converter.Finish(nullptr));
    }
}
