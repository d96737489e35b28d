/*
 * Tests the path from raw file bytes to runtime objects, from the bottom up: the buffered stream,
 * the block parsers, then the file readers with their names, messages and out-pointers. Most
 * inputs are built by hand with the Bytes helper, which can store lengths that disagree with the
 * data that follows, and are written into a temporary folder or a mounted in-memory file system.
 * The table-driven tests run each damaged or sound file through the matching reader and compare
 * the result with the captured log. A LogCapture has to be created after the setup and before the
 * read under test, so that it sees only that read's messages.
 */
#include "Runtime/Core/FileSystem.h"
#include "Runtime/GI/Enlighten/GIBakedData.h"
#include "Runtime/GI/Enlighten/GIDataBlocks.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/OrvexGeoStream.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
// A folder under /tmp removed with everything in it.
class TempFolder
{
public:
    TempFolder()
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal. If no unique folder can be made, a fixed path is used instead.
        char name[] = "/tmp/orvex-gi-XXXXXX";
        m_Path = mkdtemp(name) != nullptr ? name : "/tmp/orvex-gi";
    }
    ~TempFolder()
    {
        // The overload with an error code does not report file system errors by throwing, which
        // matters inside a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    const std::string& Path() const { return m_Path; }
    core::string Folder() const { return core::string(m_Path.c_str()); }
    // Stores a file under the folder, making parent folders as needed, so names such as
    // "3a/3a....vis" work directly. An existing file is replaced. If the file cannot be opened,
    // nothing is reported here and the test notices when it opens the path itself.
    std::string Write(const std::string& relative, const std::vector<uint8_t>& bytes) const
    {
        const std::string path = m_Path + "/" + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        if (FILE* f = std::fopen(path.c_str(), "wb"))
        {
            // An empty vector may have a null data pointer, so the write is skipped; the file
            // still exists with length 0.
            if (!bytes.empty())
                std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return path;
    }

private:
    std::string m_Path;
};

// Little-endian file content, field by field.
class Bytes
{
public:
    // The number helpers copy the value as it lies in memory, so the content is little-endian only
    // on a little-endian host. Each returns the object itself so that calls can be chained.
    Bytes& U16(uint16_t v) { return Raw(&v, 2); }
    Bytes& U32(uint32_t v) { return Raw(&v, 4); }
    Bytes& I32(int32_t v) { return Raw(&v, 4); }
    Bytes& Fill(size_t count, uint8_t value = 0)
    {
        data.insert(data.end(), count, value);
        return *this;
    }
    Bytes& Raw(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        data.insert(data.end(), b, b + n);
        return *this;
    }
    // A stored block: type, platform, length, then that many bytes (or `stored` of them).
    Bytes& Block(int32_t length, int64_t stored = -1)
    {
        // The 8-byte header states one length while the data may have another, which is how
        // damaged blocks are made. Block(40, 10) promises 40 bytes and stores 10; Block(-8) alone
        // would store none, because a negative length is raised to 0.
        U16(1).U16(5).I32(length);
        return Fill(static_cast<size_t>(stored >= 0 ? stored : std::max(length, 0)), 0xAB);
    }
    // Magic and version, 8 bytes in front of the block-based objects.
    Bytes& Envelope(uint32_t version) { return U32(kGIDataMagic).U32(version); }
    std::vector<uint8_t> data;
};

// Shared by the file reader tests, both to name the stored file and to look it up again.
const Hash128 kHash(0x1122334455667788ull, 0x99AABBCCDDEEFF00ull);

// ---- The stream ----------------------------------------------------------------------------

TEST(OrvexGeoStreamTest, PagesServeSmallReadsAndCrossingReadsGoStraightToTheFile)
{
    // Reads near the boundary of the first 4096-byte page, then changes the file on disk to tell
    // cached bytes from fresh ones.
    TempFolder folder;
    std::vector<uint8_t> content(8192);
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<uint8_t>(i * 7);
    const std::string path = folder.Write("pages.bin", content);
    FileAccessor file;
    ASSERT_TRUE(file.Open(path.c_str(), kFileRead));
    OrvexGeoStream stream(file);

    uint8_t four[4] = {};
    // Bytes 4090 to 4093 lie wholly inside the first page, so this read is served through the
    // cache and loads the full page.
    ASSERT_TRUE(stream.SetPosition(4090));
    EXPECT_EQ(stream.Read(four, 4, 1), 1u);
    EXPECT_EQ(std::vector<uint8_t>(four, four + 4), std::vector<uint8_t>(content.begin() + 4090, content.begin() + 4094));
    EXPECT_EQ(stream.GetBufferStart(), 0u);
    EXPECT_EQ(stream.GetBufferLength(), 4096u);

    // 4094..4098 crosses into the second page: read straight, the first page stays cached.
    EXPECT_EQ(stream.Read(four, 4, 1), 1u);
    EXPECT_EQ(std::vector<uint8_t>(four, four + 4), std::vector<uint8_t>(content.begin() + 4094, content.begin() + 4098));
    EXPECT_EQ(stream.GetBufferStart(), 0u);
    EXPECT_EQ(stream.GetPosition(), 4098u);

    // Seeking back into the cached page reads the cache: a change on disk is not seen.
    const std::vector<uint8_t> changed(8192, 0xEE);
    // Every byte on disk is now 0xEE, so getting the old values back proves that the next read did
    // not touch the file.
    folder.Write("pages.bin", changed);
    ASSERT_TRUE(stream.SetPosition(100));
    // Read counts elements, not bytes: two elements of two bytes return 2 and move the position
    // from 100 to 104.
    EXPECT_EQ(stream.Read(four, 2, 2), 2u);
    EXPECT_EQ(std::vector<uint8_t>(four, four + 4), std::vector<uint8_t>(content.begin() + 100, content.begin() + 104));

    // Nothing asked, nothing done.
    EXPECT_EQ(stream.Read(four, 4, 0), 0u);
    EXPECT_EQ(stream.GetPosition(), 104u);
    EXPECT_TRUE(stream.IsOk());
}

TEST(OrvexGeoStreamTest, ShortAndImpossibleReadsClearGood)
{
    // Both streams share one open file but each has its own good flag, so the failure in the first
    // block does not affect the second.
    TempFolder folder;
    const std::string path = folder.Write("short.bin", std::vector<uint8_t>(100, 3));
    FileAccessor file;
    ASSERT_TRUE(file.Open(path.c_str(), kFileRead));
    {
        OrvexGeoStream stream(file);
        // Reading 8 bytes from 96 would end at 104, four bytes past the end of the 100-byte file.
        stream.SetPosition(96);
        uint64_t eight = 0;
        EXPECT_EQ(stream.Read(&eight, 8, 1), 0u) << "only 4 of the 8 bytes exist";
        EXPECT_FALSE(stream.IsOk());
        EXPECT_EQ(stream.GetPosition(), 96u) << "a failed read does not move the stream";
        EXPECT_EQ(stream.GetBufferLength(), 100u) << "the cache holds what the file delivered";
    }
    {
        // A size times count that does not fit in 64 bits is refused without reading.
        OrvexGeoStream stream(file);
        // One byte of room is enough, because 2^40 times 2^40 is 2^80 and the request must be
        // refused before anything is stored.
        uint8_t byte = 0;
        EXPECT_EQ(stream.Read(&byte, uint64_t(1) << 40, uint64_t(1) << 40), 0u);
        EXPECT_FALSE(stream.IsOk());
    }
}

TEST(OrvexGeoStreamTest, WritesCollectAndFlushInOrder)
{
    TempFolder folder;
    const std::string path = folder.Path() + "/written.bin";
    // Larger than the 4096-byte cache, so it cannot be collected like the two words around it.
    std::vector<uint8_t> big(10000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i);
    {
        FileAccessor file;
        ASSERT_TRUE(file.Open(path.c_str(), kFileWrite));
        OrvexGeoStream stream(file);
        const uint32_t word = 0xDEADBEEF;
        // These four bytes are still waiting in the cache when the large write arrives. They must
        // reach the file first, which the check of the bytes at offset 4 confirms below.
        EXPECT_EQ(stream.Write(&word, 4, 1), 1u);
        EXPECT_EQ(stream.Write(big.data(), 1, big.size()), big.size()) << "larger than the cache: straight to the file";
        EXPECT_EQ(stream.Write(&word, 2, 2), 2u);
        // The last word is still in the cache, so the stream has to be flushed before the file is
        // closed.
        EXPECT_TRUE(stream.Flush());
        EXPECT_TRUE(file.Close());
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // More room than the expected 10008 bytes, so surplus bytes in the file would show up in the
    // size comparison.
    std::vector<uint8_t> read(20000);
    read.resize(std::fread(read.data(), 1, read.size(), f));
    std::fclose(f);
    ASSERT_EQ(read.size(), 4 + big.size() + 4);
    // 0xEF is the lowest byte of the word and comes first in little-endian order.
    EXPECT_EQ(read[0], 0xEF);
    EXPECT_TRUE(std::equal(big.begin(), big.end(), read.begin() + 4));
    EXPECT_EQ(read[4 + big.size()], 0xEF);
}

// ---- Blocks ---------------------------------------------------------------------------------

// One stored object read through the stream: whether an object came back, and the messages.
struct BlockCase
{
    const char* name;
    char kind; // 'w' workspace, 's' system core, 'p' probe-set core, 'm' material data, 'v' visibility
    std::vector<uint8_t> bytes;
    bool read;
    const char* message; // expected error text, or null for none
};

// Builds the table of sound and damaged objects. The damaged ones differ from a sound one in as
// little as possible, so each aims at one check of the parser.
std::vector<BlockCase> BlockCases()
{
    std::vector<BlockCase> cases;
    // An envelope, 16 header bytes, a main block and three empty blocks. With a length of 40 that
    // makes 8 + 16 + 48 + 24 = 96 bytes.
    const auto workspace = [](int32_t length, int64_t stored = -1) {
        Bytes b;
        b.Envelope(kInputWorkspaceVersion).Fill(16).Block(length, stored);
        for (int i = 0; i < 3; ++i)
            b.Block(0);
        return b.data;
    };
    // An envelope, 48 header bytes, a block of 8 bytes and three optional blocks. Only the first
    // optional block varies; the test reads with mask 0x4, which skips it, so its length exercises
    // the skipping and not the loading.
    const auto systemCore = [](int32_t firstOptional, int64_t stored = -1) {
        Bytes b;
        b.Envelope(kRadSystemCoreVersion).Fill(48).Block(8).Block(firstOptional, stored).Block(4).Block(0);
        return b.data;
    };
    cases.push_back({ "a sound workspace", 'w', workspace(40), true, nullptr });
    cases.push_back({ "a workspace of another magic", 'w', Bytes().U32(0x12345678).U32(16).Fill(64).data, false, "ReadInputWorkspace failed : invalid data format" });
    // A version mismatch is refused without a message, unlike a wrong magic.
    cases.push_back({ "a workspace of version 15", 'w', Bytes().U32(kGIDataMagic).U32(15).Fill(64).data, false, nullptr });
    // The three empty blocks still follow the 10 stored bytes, so 34 bytes are there for the 40
    // promised. A shorter promise could be satisfied by swallowing those headers.
    cases.push_back({ "a workspace whose main block runs past the end", 'w', workspace(40, 10), false, "ReadInputWorkspace failed : corrupt data" });
    cases.push_back({ "a workspace with a negative length", 'w', workspace(-8, 0), false, "ReadInputWorkspace failed : corrupt data" });
    cases.push_back({ "a workspace promising 2 GiB", 'w', workspace(0x7FFFFFFF, 16), false, "ReadInputWorkspace failed : corrupt data" });
    cases.push_back({ "a sound system core", 's', systemCore(1000), true, nullptr });
    const std::vector<uint8_t> sound = systemCore(1000);
    // The cut at 70 falls inside the first block: envelope and header end at 56, the block header
    // at 64, and its 8 data bytes would run to 72.
    cases.push_back({ "a truncated system core", 's', std::vector<uint8_t>(sound.begin(), sound.begin() + 70), false,
                      "ReadRadSystemCore failed : corrupt data" });
    cases.push_back({ "a skipped block with a negative length", 's', systemCore(-1, 0), false, "ReadRadSystemCore failed : corrupt data" });
    // Skipping only moves the position, so a jump of 5000 bytes beyond the end has to be caught by
    // a check and not by a failing read.
    cases.push_back({ "a skipped block jumping past the end", 's', systemCore(5000, 0), false, "ReadRadSystemCore failed : corrupt data" });
    {
        Bytes b;
        // A longer header of 192 bytes, then five blocks of 0, 4, 8, 12 and 16 bytes; the first
        // covers the empty block.
        b.Envelope(kRadProbeSetCoreVersion).Fill(192);
        for (int i = 0; i < 5; ++i)
            b.Block(i * 4);
        cases.push_back({ "a sound probe-set core", 'p', b.data, true, nullptr });
        // Removes the last 3 bytes, so the final 16-byte block comes up short while everything
        // before it is sound.
        std::vector<uint8_t> cut(b.data.begin(), b.data.end() - 3);
        cases.push_back({ "a cut probe-set core", 'p', cut, false, "ReadRadProbeSetCore failed : corrupt data" });
    }
    cases.push_back({ "sound material data", 'm', Bytes().Envelope(kClusterAlbedoWorkspaceMaterialDataVersion).Fill(16).Block(16).Block(8).data, true, nullptr });
    cases.push_back({ "material data of another magic", 'm', Bytes().U32(1).U32(12).Fill(40).data, false,
                      "ReadClusterAlbedoWorkspaceMaterialData failed : invalid data format" });
    cases.push_back({ "material data cut in its second block", 'm', Bytes().Envelope(kClusterAlbedoWorkspaceMaterialDataVersion).Fill(16).Block(16).Block(8, 3).data,
                      false, "ReadClusterAlbedoWorkspaceMaterialData failed : corrupt data" });
    // Visibility data has no envelope: a 32-bit length is followed directly by that many bytes.
    // Its failures carry no message of their own.
    cases.push_back({ "visibility data", 'v', Bytes().I32(12).Fill(12).data, true, nullptr });
    cases.push_back({ "visibility data with a negative length", 'v', Bytes().I32(-4).Fill(12).data, false, nullptr });
    // Promises 1 GiB while 12 bytes follow.
    cases.push_back({ "visibility data promising more than follows", 'v', Bytes().I32(0x40000000).Fill(12).data, false, nullptr });
    return cases;
}

TEST(GIDataBlocksTest, StoredObjectsAreReadOrRefused)
{
    TempFolder folder;
    for (const BlockCase& c : BlockCases())
    {
        SCOPED_TRACE(c.name);
        // The same path is reused for every case, so each file replaces the one before and is
        // closed at the end of the round.
        const std::string path = folder.Write("block.bin", c.bytes);
        FileAccessor file;
        ASSERT_TRUE(file.Open(path.c_str(), kFileRead));
        OrvexGeoStream stream(file);
        // Created after the open, so only messages of the parser are counted.
        LogCapture log;
        bool read = false;
        switch (c.kind)
        {
            case 'w':
            {
                Enlighten::InputWorkspace* w = ReadInputWorkspace(stream, ~0u);
                read = w != nullptr;
                // The free functions are called for refused objects as well, so they have to
                // accept null.
                FreeInputWorkspace(w);
                break;
            }
            case 's':
            {
                Enlighten::RadSystemCore* core = ReadRadSystemCore(stream, 0x4);
                read = core != nullptr;
                FreeRadSystemCore(core);
                break;
            }
            case 'p':
            {
                Enlighten::RadProbeSetCore* core = ReadRadProbeSetCore(stream, ~0u);
                read = core != nullptr;
                FreeRadProbeSetCore(core);
                break;
            }
            case 'm':
            {
                Enlighten::ClusterAlbedoWorkspaceMaterialData* m = ReadClusterAlbedoWorkspaceMaterialData(stream);
                read = m != nullptr;
                FreeClusterAlbedoWorkspaceMaterialData(m);
                break;
            }
            default:
            {
                void* v = ReadVisibilityData(stream);
                read = v != nullptr;
                FreeVisibilityData(v);
            }
        }
        EXPECT_EQ(read, c.read);
        if (c.message != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.message));
            // Exactly one message per failure: a second one from a nested check would fail the
            // test.
            EXPECT_EQ(log.Entries().size(), 1u);
        }
        else
            EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
        file.Close();
    }
}

TEST(GIDataBlocksTest, SkippedBlocksEndWhereLoadedOnesDoAndEmptyBlocksHaveNoData)
{
    TempFolder folder;
    // First optional block 1000 bytes (bit 0x8), second 16 (bit 0x4), third 0 bytes (bit 0x1).
    Bytes b;
    // The sizes add up to 8 + 48 + 16 + 1008 + 24 + 8 = 1112 bytes. Both masks must leave the
    // stream there, or whatever followed the core in a stream would be read from the wrong place.
    b.Envelope(kRadSystemCoreVersion).Fill(48).Block(8).Block(1000).Block(16).Block(0);
    const std::string path = folder.Write("core.bin", b.data);
    uint64_t ends[2] = {};
    for (uint32_t mask : { 0x4u, ~0u })
    {
        FileAccessor file;
        ASSERT_TRUE(file.Open(path.c_str(), kFileRead));
        OrvexGeoStream stream(file);
        Enlighten::RadSystemCore* core = ReadRadSystemCore(stream, mask);
        ASSERT_NE(core, nullptr);
        // The comparison serves as the index: mask 0x4 fills slot 0 and the full mask slot 1.
        ends[mask == ~0u] = stream.GetPosition();
        if (mask == 0x4u)
        {
            EXPECT_EQ(core->m_Optional[0].m_Data, nullptr) << "the 1000-byte block was skipped";
            EXPECT_EQ(core->m_Optional[0].m_Length, 0);
            ASSERT_NE(core->m_Optional[1].m_Data, nullptr);
            EXPECT_EQ(core->m_Optional[1].m_Length, 16);
        }
        else
            EXPECT_EQ(core->m_Optional[0].m_Length, 1000);
        EXPECT_EQ(core->m_Optional[2].m_Data, nullptr) << "a block of length 0 gets no memory";
        FreeRadSystemCore(core);
    }
    EXPECT_EQ(ends[0], ends[1]);
    EXPECT_EQ(ends[0], b.data.size());
}

// ---- File readers ----------------------------------------------------------------------------

TEST(GIDataFilesTest, NamesFollowTheHashAndThePlatform)
{
    Hash128 hash;
    // Only the first and last byte are set, so the expected name has 28 zeros between "3a" and
    // "07" and shows the byte order at both ends.
    hash.SetByte(0, 0x3a);
    hash.SetByte(15, 0x07);
    EXPECT_EQ(std::string(MakeGIFileName(hash, kGIFileVisibility, -1).c_str()), "3a/3a" + std::string(28, '0') + "07.vis");
    struct Case
    {
        int32_t platform;
        const char* extension;
    };
    // Covers each named platform, the gap between 1 and 5, and values above 5, which fall back to
    // "nil".
    const Case cases[] = { { -1, "iws.neo" }, { 0, "iws.ref" }, { 1, "iws.sse" }, { 2, "iws.nil" }, { 5, "iws.neo" }, { 6, "iws.nil" }, { 42, "iws.nil" } };
    for (const Case& c : cases)
        EXPECT_EQ(GetGIFileExtension(kGIFileInputWorkspace, c.platform), c.extension) << c.platform;
    EXPECT_EQ(GetGIFileExtension(kGIFileRadProbeSetCore, 1), "rpc.sse");
    EXPECT_EQ(GetGIFileExtension(kGIFileTexelIds, 1), "ecm") << "only three kinds carry a platform";
}

// One file of one kind, as stored, and what its reader makes of it.
struct FileCase
{
    // Expectations are split in two: result is the reader's return value, while objectRead tells
    // whether the out-pointer ended up at a real object.
    const char* name;
    GIFileKind kind;
    std::vector<uint8_t> bytes; // empty with `missing`: no file at all
    bool missing;
    bool quiet;
    bool result;
    bool objectRead;
    // Only tested for null: it says whether a "Failed reading" message is expected, and the path
    // in that message comes from the kind.
    const char* message;
};

// Calls the reader for one kind and frees what it returns. sizeSeen stays -1 when no object came
// back and for the kinds whose size is not measured here.
bool ReadKind(GIFileKind kind, const core::string& folder, bool quiet, bool& objectRead, int& sizeSeen)
{
    sizeSeen = -1;
    bool result = false;
    switch (kind)
    {
        case kGIFileProbePositions:
        {
            // The value 1 is a marker that is never dereferenced. It separates a pointer the
            // reader left alone from one it set to null, and both count as no object.
            ProbeSetPositions* p = reinterpret_cast<ProbeSetPositions*>(1);
            result = ReadProbeSetPositionsFile(p, folder, kHash, -1, quiet);
            objectRead = p != nullptr && p != reinterpret_cast<ProbeSetPositions*>(1);
            if (objectRead)
                sizeSeen = static_cast<int>(p->m_Positions.size());
            if (objectRead)
                DestroyProbeSetPositions(p);
            break;
        }
        case kGIFileTexelIds:
        {
            TexelIdGrid* g = reinterpret_cast<TexelIdGrid*>(1);
            result = ReadTexelIdGridFile(g, folder, kHash, -1, quiet);
            objectRead = g != nullptr && g != reinterpret_cast<TexelIdGrid*>(1);
            // A grid may have sides whose product is negative, such as -1 and 5, but then it has
            // no data and counts as size 0.
            if (objectRead)
                sizeSeen = g->m_Data != nullptr ? g->m_Width * g->m_Height : 0;
            if (objectRead)
                DestroyTexelIdGrid(g);
            break;
        }
        case kGIFileVisibility:
        {
            void* v = reinterpret_cast<void*>(1);
            result = ReadVisibilityDataFile(v, folder, kHash, -1, quiet);
            objectRead = v != nullptr && v != reinterpret_cast<void*>(1);
            if (objectRead)
                FreeVisibilityData(v);
            break;
        }
        case kGIFileRGBXTexture:
        {
            Geo::GeoRGBXTexture* t = reinterpret_cast<Geo::GeoRGBXTexture*>(1);
            result = ReadRGBXTextureFile(t, folder, kHash, -1, quiet);
            objectRead = t != nullptr && t != reinterpret_cast<Geo::GeoRGBXTexture*>(1);
            if (objectRead)
            {
                sizeSeen = t->GetWidth() * t->GetHeight();
                t->Release();
            }
            break;
        }
        // Kinds without a case of their own end up here and are read as a system core.
        default:
        {
            Enlighten::RadSystemCore* core = reinterpret_cast<Enlighten::RadSystemCore*>(1);
            result = ReadRadSystemCoreFile(core, folder, kHash, -1, quiet);
            objectRead = core != nullptr && core != reinterpret_cast<Enlighten::RadSystemCore*>(1);
            if (objectRead)
                FreeRadSystemCore(core);
        }
    }
    return result;
}

TEST(GIDataFilesTest, ReadersReportMissingAndDamagedFiles)
{
    const std::string vis = std::string(MakeGIFileName(kHash, kGIFileVisibility, -1).c_str());
    const std::string pos = std::string(MakeGIFileName(kHash, kGIFileProbePositions, -1).c_str());
    const std::string rsc = std::string(MakeGIFileName(kHash, kGIFileRadSystemCore, -1).c_str());
    const std::string ecm = std::string(MakeGIFileName(kHash, kGIFileTexelIds, -1).c_str());
    const std::string rgb = std::string(MakeGIFileName(kHash, kGIFileRGBXTexture, -1).c_str());
    const std::string opened = "Failed opening GI file: '";
    const std::string readFrom = "Failed reading from: '";
    // 30 bytes follow the envelope where a system core has a 48-byte header, so the read already
    // fails there.
    const std::vector<uint8_t> cutCore = Bytes().Envelope(kRadSystemCoreVersion).Fill(30).data;
    // Several rows isolate one check. Sides -2 and -3 come with all 24 bytes that six texels need,
    // so only the sign check can refuse them. Sides of 0x10000 multiply to 2^32, which would
    // become 0 in 32 bits and pass as an empty grid. Three positions need 48 bytes and only 32
    // follow.
    const std::vector<FileCase> cases = {
        { "a missing visibility file", kGIFileVisibility, {}, true, false, false, false, nullptr },
        { "a missing visibility file, quiet", kGIFileVisibility, {}, true, true, false, false, nullptr },
        { "positions: none", kGIFileProbePositions, Bytes().U32(0).data, false, false, true, true, nullptr },
        { "positions: two", kGIFileProbePositions, Bytes().U32(2).Fill(32).data, false, false, true, true, nullptr },
        { "positions: more promised than follow", kGIFileProbePositions, Bytes().U32(3).Fill(32).data, false, false, false, false, "pos" },
        { "positions: a count sizing 64 GiB", kGIFileProbePositions, Bytes().U32(0xFFFFFFFFu).Fill(32).data, false, false, false, false, "pos" },
        { "positions: the count cut", kGIFileProbePositions, Bytes().U16(2).data, false, false, false, false, "pos" },
        { "texel ids: width 0", kGIFileTexelIds, Bytes().I32(0).I32(5).data, false, false, true, true, nullptr },
        { "texel ids: a negative product", kGIFileTexelIds, Bytes().I32(-1).I32(5).data, false, false, true, true, nullptr },
        { "texel ids: two negative sides", kGIFileTexelIds, Bytes().I32(-2).I32(-3).Fill(24).data, false, false, false, false, "ecm" },
        { "texel ids: 2 x 2", kGIFileTexelIds, Bytes().I32(2).I32(2).Fill(16).data, false, false, true, true, nullptr },
        { "texel ids: more promised than follow", kGIFileTexelIds, Bytes().I32(2).I32(2).Fill(12).data, false, false, false, false, "ecm" },
        { "texel ids: a product past 32 bits", kGIFileTexelIds, Bytes().I32(0x10000).I32(0x10000).Fill(16).data, false, false, false, false, "ecm" },
        { "a corrupt system core", kGIFileRadSystemCore, cutCore, false, false, false, false, "rsc" },
        { "a corrupt system core, quiet", kGIFileRadSystemCore, cutCore, false, true, false, false, nullptr },
        { "an RGBX image promising more texels than follow", kGIFileRGBXTexture, Bytes().U32(0x58424752u).U32(1).I32(16384).I32(16384).Fill(64).data,
          false, false, false, false, "rgb" },
        { "an RGBX image", kGIFileRGBXTexture, Bytes().U32(0x58424752u).U32(1).I32(2).I32(1).Fill(8).data, false, false, true, true, nullptr },
    };
    for (const FileCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new folder for every case, so a file from an earlier row cannot stand in for a missing
        // one.
        TempFolder folder;
        // Must agree with the cases in ReadKind: a kind not named here gets the system core's file
        // name.
        const std::string relative = c.kind == kGIFileVisibility ? vis : c.kind == kGIFileProbePositions ? pos : c.kind == kGIFileTexelIds ? ecm
                                     : c.kind == kGIFileRGBXTexture                                  ? rgb
                                                                                                     : rsc;
        if (!c.missing)
            folder.Write(relative, c.bytes);
        // Starts after the file is stored and covers only the reader call.
        LogCapture log;
        bool objectRead = false;
        int size = -1;
        EXPECT_EQ(ReadKind(c.kind, folder.Folder(), c.quiet, objectRead, size), c.result);
        EXPECT_EQ(objectRead, c.objectRead);
        if (c.missing)
        {
            // Only the open's message, and none at all when quiet.
            EXPECT_EQ(log.Entries().size(), c.quiet ? 0u : 1u);
            if (!c.quiet)
            {
                EXPECT_TRUE(log.Contains(opened + relative + "'."));
            }
        }
        else if (c.message != nullptr)
        {
            // The number of messages is not checked, since a corrupt core also logs the parser's
            // own text before this one.
            EXPECT_TRUE(log.Contains(readFrom + relative + "'.")) << (log.Entries().empty() ? "" : log.Entries().back().message);
            // A file that opened but did not read must not be reported as a failed open as well.
            EXPECT_FALSE(log.Contains(opened));
        }
        else if (c.quiet)
            EXPECT_TRUE(log.Entries().empty()) << "quiet silences every message";
        else
            EXPECT_FALSE(log.Contains(readFrom));
    }
}

TEST(GIDataFilesTest, AFailedOpenLeavesTheResultAlone)
{
    TempFolder folder;
    // Any address that is not null would do; a local's address is one the reader could not return
    // by chance.
    void* untouched = &folder;
    LogCapture log;
    EXPECT_FALSE(ReadVisibilityDataFile(untouched, folder.Folder(), kHash, -1, true));
    EXPECT_EQ(untouched, &folder);
}

// 860
TEST(GIDataFilesTest, BakedSystemFilesReadBack)
{
    // Writes the files of one small system with the bake code and reads four of them back, so that
    // writer and readers are held to the same layout and the same names.
    TempFolder folder;
    GISystemBakeInput input;
    input.systemHash = kHash;
    input.guid = Geo::GeoGuid(0xABCDEF, 0x42);
    // Output and albedo are both 4 x 2, which is why eight colours are added below.
    input.outputWidth = input.albedoWidth = 4;
    input.outputHeight = input.albedoHeight = 2;
    Enlighten::InputPoint point{ { 1, 2, 3, 1 }, { 0, 1, 0 }, 5 };
    input.points.push_back(point);
    input.materialIds.push_back(Hash128(7, 7));
    // Every texel gets a different value, so a shifted or shortened image shows in the check of
    // the last one.
    for (int i = 0; i < 8; ++i)
        input.rgbx.push_back(0x01020304u + i);
    ASSERT_TRUE(WriteGISystemFiles(folder.Folder(), input));

    // Started after the bake, so the final check for an empty log concerns the readers alone.
    LogCapture log;
    Enlighten::InputWorkspace* workspace = nullptr;
    ASSERT_TRUE(ReadInputWorkspaceFile(workspace, folder.Folder(), kHash, -1, false));
    ASSERT_NE(workspace, nullptr);
    // The identifier is stored as bytes in the workspace and has to be converted back before it
    // can be compared with the input.
    EXPECT_EQ(Geo::GeoGuid::FromBytes(workspace->m_Identifier), input.guid);
    EXPECT_EQ(Enlighten::GetNumberOfPointsInInputWorkspace(workspace), 1);
    FreeInputWorkspace(workspace);

    Enlighten::RadSystemCore* core = nullptr;
    ASSERT_TRUE(ReadRadSystemCoreFile(core, folder.Folder(), kHash, -1, false));
    int32_t w = 0, h = 0;
    ASSERT_TRUE(Enlighten::GetTextureSize(core, 0, w, h));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(Enlighten::GetSystemGuid(*core), input.guid);
    FreeRadSystemCore(core);

    Geo::GeoRGBXTexture* rgbx = nullptr;
    ASSERT_TRUE(ReadRGBXTextureFile(rgbx, folder.Folder(), kHash, -1, false));
    // Asserted before the data is indexed: element 7 exists only if the image has its eight
    // texels.
    ASSERT_EQ(rgbx->GetWidth() * rgbx->GetHeight(), 8);
    EXPECT_EQ(rgbx->GetData()[7], 0x01020304u + 7);
    rgbx->Release();

    TexelIdGrid* grid = nullptr;
    ASSERT_TRUE(ReadTexelIdGridFile(grid, folder.Folder(), kHash, -1, false));
    EXPECT_EQ(grid->m_Width, 8) << "the dilation mask covers the render at twice the albedo size";
    EXPECT_EQ(grid->m_Height, 4);
    DestroyTexelIdGrid(grid);
    EXPECT_TRUE(log.Entries().empty());
}

// The archive's file system, mounted for a scope.
class MountedFileSystem
{
public:
    // The file system is given the address of the member, so an instance must not be copied or
    // moved while mounted.
    explicit MountedFileSystem(const char* prefix) : handler(prefix) { GetFileSystem().Mount(&handler); }
    // Runs before the handler member is destroyed, so the file system does not keep a pointer to a
    // dead object.
    ~MountedFileSystem() { GetFileSystem().Unmount(&handler); }
    void Write(const char* path, const std::vector<uint8_t>& bytes)
    {
        FileAccessor file;
        // An ASSERT in a helper only leaves the helper; the calling test goes on with the failure
        // recorded.
        ASSERT_TRUE(file.Open(path, kFileWrite));
        uint64_t written = 0;
        ASSERT_TRUE(file.Write(bytes.size(), bytes.data(), &written));
        file.Close();
    }
    MemoryFileSystem handler;
};

TEST(GIDataFilesTest, ArchivesFallBackToTheirLightmapsFolder)
{
    MountedFileSystem archive("archive:/");
    const core::string relative = MakeGIFileName(kHash, kGIFileVisibility, -1);
    // The file exists only under the archive's Lightmaps folder, not under the base folder that
    // the reader is given.
    const std::string inLightmaps = std::string("archive:/Lightmaps/") + relative.c_str();
    archive.Write(inLightmaps.c_str(), Bytes().I32(4).Fill(4).data);

    LogCapture log;
    void* visibility = nullptr;
    // The first attempt below "archive:/CAB-levels/GI" finds nothing and the second finds the
    // stored file. The empty log shows that the miss is not reported when the fallback succeeds.
    EXPECT_TRUE(ReadVisibilityDataFile(visibility, core::string("archive:/CAB-levels/GI"), kHash, -1, false));
    EXPECT_NE(visibility, nullptr);
    FreeVisibilityData(visibility);
    EXPECT_TRUE(log.Entries().empty());

    // Outside archives there is no second attempt.
    TempFolder folder;
    // The same arrangement on disk: a Lightmaps folder beside the requested one, holding a sound
    // file that must not be picked up.
    std::filesystem::create_directories(folder.Path() + "/Lightmaps");
    folder.Write(std::string("Lightmaps/") + relative.c_str(), Bytes().I32(4).Fill(4).data);
    visibility = nullptr;
    // Not quiet, so the failed open must also be reported, with the relative name and not the full
    // path.
    EXPECT_FALSE(ReadVisibilityDataFile(visibility, core::string((folder.Path() + "/levels/GI").c_str()), kHash, -1, false));
    EXPECT_TRUE(log.Contains(std::string("Failed opening GI file: '") + relative.c_str() + "'."));
}
} // namespace
