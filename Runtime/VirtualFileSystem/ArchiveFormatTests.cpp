/*
 * Builds archives in memory, parses them back and compares the resulting model with the layout
 * that went in. Most of the bytes come from the test builder; the rarer forms are put together
 * field by field, and damaged inputs are made by overwriting bytes of a good archive at fixed
 * offsets. Those offsets rest on the 46-byte default header that the first test pins down, so a
 * change to that layout moves the patch positions too. The expected results keep 1 (more data may
 * help) apart from -1 (no data can help), since a downloader acts differently on the two.
 */
#include "Runtime/VirtualFileSystem/ArchiveFormat.h"

#include "Runtime/Testing/HostileInput.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/VirtualFileSystem/Testing/ArchiveTestBuilder.h"

#include <gtest/gtest.h>

using namespace archivetest;

namespace archiveformat_test
{
// The input reads the vector's bytes in place, so the vector must stay unchanged during the call.
// Position 0 is the archive's start.
int Parse(const Bytes& bytes, ArchiveDirectory& out)
{
    MemoryArchiveInput input(bytes.data(), bytes.size());
    return ParseArchiveDirectory(input, 0, out);
}

// Overwrites four existing bytes, most significant first, and never grows the vector: at + 3 must
// lie inside it. For example 1000000 (0x000F4240) becomes 00 0F 42 40.
void SetU32(Bytes& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(v >> (8 * (3 - i)));
}
}
using namespace archiveformat_test;

// The 46 bytes are 8 for the signature, 4 for the version, 6 for "5.x.x", 8 for "5.6.6f2", 8 for
// the size and 3 * 4 for the two block-info sizes and the flags. The fields thus start at 0, 8,
// 12, 18, 26, 34, 38 and 42, the offsets later tests patch.
TEST(ArchiveFormat, DefaultHeaderIsWrittenAs46Bytes)
{
    ArchiveHeader header;
    // Eight different bytes, so that a swapped byte order or swapped halves would show.
    header.m_Size = 0x0102030405060708ull;
    header.m_CompressedBlocksInfoSize = 0x11;
    header.m_UncompressedBlocksInfoSize = 0x22;
    header.m_Flags = 0xC0;
    Bytes out;
    VectorOutput writer(out);
    ASSERT_TRUE(WriteArchiveHeader(writer, header));
    EXPECT_EQ(header.GetHeaderSize(), 46u);
    ASSERT_EQ(out.size(), 46u);
    // The engine version is spelled out here while the header takes it from ORVEX_VERSION_TEXT, so
    // the two must change together.
    const uint8_t expected[] = { 'O', 'r', 'v', 'e', 'x', 'F', 'S', 0, 0, 0, 0, 6, '5', '.', 'x', '.', 'x', 0, '5', '.', '6', '.', '6', 'f', '2', 0,
                                 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0x11, 0, 0, 0, 0x22, 0, 0, 0, 0xC0 };
    EXPECT_EQ(Bytes(expected, expected + sizeof(expected)), out);
}

TEST(ArchiveFormat, FormatVersionsUpToSixParse)
{
    // Version 7 has to give -1, not 1: waiting for more bytes would not make it readable.
    for (uint32_t version = 0; version <= 7; ++version)
    {
        SCOPED_TRACE(version);
        const BuiltArchive built = BuildArchive({ { 0, false, 100 } }, { { "CAB-1", 0, 100, 4 } }, 0, false, true, version);
        ArchiveDirectory directory;
        EXPECT_EQ(Parse(built.archive, directory), version <= 6 ? 0 : -1);
    }
}

TEST(ArchiveFormat, DecodedBlocksInfoSizeFollowsTheLayout)
{
    struct Case
    {
        size_t blocks;
        std::vector<NodeLayout> nodes;
        bool directory;
    };
    // In the last case the size is 16 + 4 + 2 * 10 = 40, then 4 for the node count, 21 + 1 for "a"
    // and 21 + 20 for the longer path: 107. The 21 are offset (8), size (8), flags (4) and the
    // path's NUL.
    const Case cases[] = {
        { 0, {}, false },
        { 3, {}, false },
        { 1, {}, true },
        { 2, { { "a", 0, 1, 0 }, { "CAB-1234/longer.resS", 1, 1, 0 } }, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.blocks);
        std::vector<BlockLayout> blocks(c.blocks, BlockLayout{ 0, false, 10 });
        const BuiltArchive built = BuildArchive(blocks, c.nodes, 0, false, c.directory);
        ArchiveDirectory directory;
        ASSERT_EQ(Parse(built.archive, directory), 0);
        uint64_t expected = 16 + 4 + 10 * c.blocks;
        if (c.directory)
        {
            expected += 4;
            for (const NodeLayout& n : c.nodes)
                expected += 21 + n.path.size();
        }
        EXPECT_EQ(directory.header.m_UncompressedBlocksInfoSize, expected);
        std::vector<StorageNode> nodes;
        for (const NodeLayout& n : c.nodes)
        {
            StorageNode node;
            node.m_Path = n.path.c_str();
            nodes.push_back(node);
        }
        // GetBlocksInfoSize counts the node count's 4 bytes even for an empty list, so it can be
        // compared only where a directory is written.
        if (c.directory)
        {
            EXPECT_EQ(GetBlocksInfoSize(c.blocks, nodes), expected);
        }
        EXPECT_EQ(directory.nodes.size(), c.nodes.size());
        EXPECT_TRUE(directory.directoryReady); // also complete (and empty) without the directory bit
    }
}

TEST(ArchiveFormat, CompressedAndTrailingBlocksInfoGiveTheSameModel)
{
    // Enough nodes for a block info of more than 2000 bytes (decoded through heap buffers).
    std::vector<NodeLayout> nodes;
    // Paths of 30 or 31 characters make 5234 bytes in total: 44 for hash, counts and two blocks,
    // 2100 for the fixed node parts and 3090 for the paths. Node i covers the single byte i, well
    // inside the 400 bytes of data.
    for (int i = 0; i < 100; ++i)
        nodes.push_back({ "folder/node-with-a-long-name-" + std::to_string(i), uint64_t(i), 1, uint32_t(i % 5) });
    struct Case
    {
        uint32_t kind;
        bool atEnd;
    };
    const Case cases[] = { { 0, false }, { 2, false }, { 1, false }, { 2, true }, { 0, true } };
    for (const Case& c : cases)
    {
        // Kind and position in one number: 21 is kind 2 at the end, 20 the same kind after the
        // header.
        SCOPED_TRACE(c.kind * 10 + c.atEnd);
        const BuiltArchive built = BuildArchive({ { 0, false, 100 }, { 2, false, 300 } }, nodes, c.kind, c.atEnd);
        ArchiveDirectory directory;
        ASSERT_EQ(Parse(built.archive, directory), 0);
        // Guards the test itself: with shorter paths the parse would take the stack buffers and
        // the heap path would go untested.
        ASSERT_GT(directory.header.m_UncompressedBlocksInfoSize, 2000u);
        ASSERT_EQ(directory.nodes.size(), nodes.size());
        EXPECT_EQ(directory.nodes[57].m_Path, nodes[57].path.c_str());
        EXPECT_EQ(directory.nodes[57].m_Flags, 57u % 5);
        ASSERT_EQ(directory.blocks.m_Blocks.size(), 2u);
        EXPECT_EQ(directory.blocks.m_Blocks[1].m_UncompressedSize, 300u);
        // With the block info at the end the data follows the header directly; otherwise the
        // compressed block info lies between them.
        EXPECT_EQ(directory.dataOffset, c.atEnd ? 46u : 46u + directory.header.m_CompressedBlocksInfoSize);
        // A trailing block info is complete only with the archive's last byte, so the whole
        // archive is needed before the directory can be parsed.
        EXPECT_EQ(GetBytesNeededForDirectory(directory.header), c.atEnd ? built.archive.size() : directory.dataOffset);
    }
}

TEST(ArchiveFormat, BadHeadersAreRefusedAndTruncatedOnesWaitForMoreData)
{
    const BuiltArchive built = BuildArchive({ { 2, false, 500 } }, { { "CAB-1", 0, 500, 4 } });
    struct Case
    {
        const char* name;
        Bytes bytes;
        int expected;
    };
    std::vector<Case> cases;
    // The cuts fall before and inside the signature, right after it, inside the size field (26 to
    // 33), right after the header, and 14 bytes into the block info's hash.
    for (size_t cut : { size_t(0), size_t(3), size_t(8), size_t(30), size_t(46), size_t(60) })
        cases.push_back({ "truncated", Bytes(built.archive.begin(), built.archive.begin() + cut), 1 });
    Bytes unknown = built.archive;
    unknown[1] = 'x';
    cases.push_back({ "unknown signature", unknown, -1 });
    Bytes inverted = built.archive;
    SetU32(inverted, 34, 1000000); // compressed block-info size above the decoded one
    cases.push_back({ "inverted sizes", inverted, -1 });
    Bytes kind = built.archive;
    // 0x47 keeps the directory bit 0x40 and puts 7 in the compression bits.
    kind[45] = 0x47; // block info compressed with kind 7
    cases.push_back({ "unknown kind", kind, -1 });
    Bytes atEndNoSize = built.archive;
    // Bytes 26 to 33 are the 64-bit archive size. A block info at the end is located from that
    // size, so zero leaves it no place.
    for (int i = 26; i < 34; ++i)
        atEndNoSize[i] = 0;
    atEndNoSize[45] |= 0x80;
    cases.push_back({ "at end without size", atEndNoSize, -1 });
    Bytes shortSize = built.archive;
    shortSize[33] = 50; // the blocks would end past the archive's stated size
    cases.push_back({ "blocks past the size", shortSize, -1 });
    // The node covers bytes 5 to 11 of a 10-byte stream, one too many.
    cases.push_back({ "node past the data", BuildArchive({ { 0, false, 10 } }, { { "a", 5, 6, 0 } }).archive, -1 });
    // Offset plus size wraps round to 1, which a plain comparison of the node's end with 10 would
    // accept.
    cases.push_back({ "node offset overflow", BuildArchive({ { 0, false, 10 } }, { { "a", ~0ull, 2, 0 } }).archive, -1 });

    LogCapture capture; // the unknown kind is reported by the codec factory
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ArchiveDirectory directory;
        EXPECT_EQ(Parse(c.bytes, directory), c.expected);
    }
}

// Sizes and counts of 2^31 in a downloaded archive: each is refused by the bound it breaks, or by
// the bytes that could hold it, before anything is allocated by it.
TEST(ArchiveFormat, LengthsOfTwoToTheThirtyOneAreRefused)
{
    // One stored block of 500 bytes and one node: the stored block info (16-byte hash, block
    // count, one block of 10 bytes, node count, one node) starts right after the 46-byte header.
    const BuiltArchive built = BuildArchive({ { 0, false, 500 } }, { { "CAB-1", 0, 500, 4 } });
    // The positions come to 46, 62, 66 and 76. They hold only for a stored block info with exactly
    // one block.
    const size_t info = 46, blockCount = info + 16, blockSizes = blockCount + 4, nodeCount = blockSizes + 10;
    const uint32_t kHuge = 0x80000000u;
    struct Case
    {
        const char* name;
        std::vector<std::pair<size_t, uint32_t>> writes;
    };
    // Where a compressed and a decoded size are both set, they stay equal, so the rule against a
    // compressed size above the decoded one cannot be what refuses the case.
    const Case cases[] = {
        { "block info of 2^31 bytes", { { 34, kHuge }, { 38, kHuge } } },
        { "block info decoding to 2^31 bytes", { { 38, kHuge } } },
        { "2^31 blocks", { { blockCount, kHuge } } },
        { "a block of 2^31 bytes", { { blockSizes, kHuge }, { blockSizes + 4, kHuge } } },
        { "2^31 nodes", { { nodeCount, kHuge } } },
    };
    LogCapture capture;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes bytes = built.archive;
        for (const auto& [at, value] : c.writes)
            SetU32(bytes, at, value);
        // Starts as success, so the test fails if the lambda never assigns it.
        int result = 0;
        RunOnSmallStack([&] {
            ArchiveDirectory directory;
            result = Parse(bytes, directory);
        });
        // An answer of 1 would leave a download waiting for gigabytes that the archive merely
        // claims to have.
        EXPECT_EQ(-1, result);
    }
}

// The two functions differ on purpose: recognition compares a prefix, while classification needs
// the complete NUL-terminated signature and can answer that it has not seen enough yet.
TEST(ArchiveFormat, SignatureRecognition)
{
    struct Case
    {
        std::string text;
        bool recognised;
        int classified;
    };
    // The explicit lengths keep the final NUL in the string; without them construction would stop
    // before it. "Orvex" has no NUL and could still grow into a signature, hence 1.
    const Case cases[] = {
        { std::string("OrvexFS\0", 8), true, 0 },
        { std::string("OrvexRaw\0", 9), true, 0 },
        { std::string("OrvexArchive\0", 13), true, 0 },
        { std::string("OrvexArchiveXYZ\0", 16), true, -1 }, // recognition stops after 12 characters
        { std::string("OrvexF\0", 7), false, -1 },
        { std::string("Orvex", 5), false, 1 },
        { std::string(), false, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsArchiveSignature(c.text.data(), c.text.size()), c.recognised);
        MemoryArchiveInput input(c.text.data(), c.text.size());
        ArchiveHeader header;
        EXPECT_EQ(ReadArchiveSignature(input, header), c.classified);
    }
}

// Only the last extension of the file name decides. The dot in "dir.d/mainData" belongs to the
// directory, so the name counts as having no extension, and "a.assets.bak" ends in "bak".
TEST(ArchiveFormat, LegacyNodesOfSerializedFilesGetFlag4)
{
    struct Case
    {
        const char* path;
        uint32_t flags;
    };
    const Case cases[] = {
        { "level0", 4 }, { "sharedassets0.assets", 4 }, { "scene.sharedAssets", 4 }, { "dir.d/mainData", 4 },
        { "sharedassets0.resS", 0 }, { "image.png", 0 }, { "dir/a.assets.bak", 0 },
    };
    std::vector<LegacyFile> files;
    for (const Case& c : cases)
        files.push_back({ c.path, MakeData(7, 3) });
    const BuiltArchive built = BuildLegacyStreamArchive(false, files);
    ArchiveDirectory directory;
    ASSERT_EQ(Parse(built.archive, directory), 0);
    EXPECT_TRUE(directory.directoryReady);
    // Must stop the test on a mismatch, because the loop below indexes the nodes by case.
    ASSERT_EQ(directory.nodes.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].path);
        EXPECT_EQ(directory.nodes[i].m_Path, cases[i].path);
        EXPECT_EQ(directory.nodes[i].m_Flags, cases[i].flags);
    }
}

TEST(ArchiveFormat, LegacyStreamHeadersGiveOneStreamedBlock)
{
    struct Case
    {
        bool web;
        uint32_t version;
    };
    const Case cases[] = { { true, 3 }, { true, 5 }, { false, 1 }, { false, 4 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version + (c.web ? 100 : 0));
        const BuiltArchive built = BuildLegacyStreamArchive(c.web, { { "level0", MakeData(300, 1) } }, c.version);
        ArchiveDirectory directory;
        ASSERT_EQ(Parse(built.archive, directory), 0);
        ASSERT_EQ(directory.blocks.m_Blocks.size(), 1u);
        const StorageBlock& block = directory.blocks.m_Blocks[0];
        // 0x40 marks the block as streamed; the web form adds compression kind 1.
        EXPECT_EQ(block.m_Flags, c.web ? 0x41 : 0x40);
        EXPECT_EQ(block.m_UncompressedSize, built.data.size());
        EXPECT_EQ(directory.skipLzmaLengthField, c.web);
        EXPECT_EQ(directory.directoryReady, !c.web); // the web form's list is in its LZMA stream
        // Version 1 headers carry no archive size, so the field stays 0.
        EXPECT_EQ(directory.header.m_Size, c.version >= 2 ? built.archive.size() : 0u);
        // The web form has an 8-byte length field in front of its compressed bytes that the
        // block's compressed size leaves out, so it is added back to reach the archive's end.
        EXPECT_EQ(directory.dataOffset + block.m_CompressedSize + (c.web ? 8 : 0), built.archive.size());
    }
}

TEST(ArchiveFormat, LegacyHeaderWithoutSizePairs)
{
    Bytes bytes;
    PutString(bytes, "OrvexRaw");
    PutU32(bytes, 1);
    PutString(bytes, "5.x.x");
    PutString(bytes, "5.6.6f2");
    PutU32(bytes, 0);
    // GetBytesNeededForDirectory answers with this stated value, not with the 43 bytes written
    // here (9 + 4 + 6 + 8 + 4 * 4).
    PutU32(bytes, 40); // header size
    PutU32(bytes, 0);
    PutU32(bytes, 0);
    MemoryArchiveInput input(bytes.data(), bytes.size());
    ArchiveHeader header;
    ASSERT_EQ(ReadArchiveSignature(input, header), 0);
    StorageBlocksInfo blocks;
    ASSERT_EQ(ReadLegacyStreamHeader(input, header, blocks), 0);
    ASSERT_EQ(blocks.m_Blocks.size(), 1u);
    EXPECT_EQ(blocks.m_Blocks[0].m_UncompressedSize, 0u);
    EXPECT_EQ(blocks.m_Blocks[0].m_CompressedSize, 0u);
    EXPECT_EQ(GetBytesNeededForDirectory(header), 40u);

    Bytes countAAboveB = bytes;
    // Of the two counts in the last eight bytes, the first becomes 1 while the second stays 0. The
    // expected answer is 1, not -1.
    SetU32(countAAboveB, countAAboveB.size() - 8, 1);
    MemoryArchiveInput second(countAAboveB.data(), countAAboveB.size());
    ArchiveHeader other;
    ASSERT_EQ(ReadArchiveSignature(second, other), 0);
    EXPECT_EQ(ReadLegacyStreamHeader(second, other, blocks), 1);
}

TEST(ArchiveFormat, WebSignatureOfVersionSixIsTheCurrentForm)
{
    // The current form's fields after "OrvexWeb": the header length rule of the web-compatible flag.
    const BuiltArchive base = BuildArchive({ { 0, false, 64 } }, { { "CAB-9", 0, 64, 4 } });
    Bytes bytes;
    PutString(bytes, "OrvexWeb");
    // Copies the 38 bytes from version to flags. "OrvexWeb" is one character longer than
    // "OrvexFS", so they land one byte later, at 9 to 46.
    bytes.insert(bytes.end(), base.archive.begin() + 8, base.archive.begin() + 46);
    bytes.push_back(0); // the web-compatible rule counts one byte more than the fields take
    bytes.insert(bytes.end(), base.archive.begin() + 46, base.archive.end());
    // The flags now take bytes 43 to 46, so bit 0 of byte 45 is 0x100 of the big-endian value.
    bytes[45] |= 0x01; // flags: kArchiveWebCompatibleHeader
    // The archive grew by two bytes, so its 64-bit size at 27 is rewritten, upper half first.
    SetU32(bytes, 27, 0);
    SetU32(bytes, 31, static_cast<uint32_t>(bytes.size()));
    ArchiveDirectory directory;
    ASSERT_EQ(Parse(bytes, directory), 0);
    // The parse replaces the signature, so later code sees the current form; the flag alone keeps
    // the header length at 48.
    EXPECT_EQ(directory.header.m_Signature, "OrvexFS");
    EXPECT_EQ(directory.header.GetHeaderSize(), 48u);
    ASSERT_EQ(directory.nodes.size(), 1u);
    EXPECT_EQ(directory.nodes[0].m_Path, "CAB-9");
}

TEST(ArchiveFormat, OldIndexedArchive)
{
    // "OrvexArchive": signature, index position, then the index with nodes and block positions.
    Bytes bytes;
    PutString(bytes, "OrvexArchive");
    const size_t indexPosition = bytes.size() + 8;
    PutU64(bytes, indexPosition);
    PutU32(bytes, 5);
    PutString(bytes, "5.x.x");
    PutString(bytes, "5.6.6f2");
    bytes.insert(bytes.end(), 24, 0);
    const size_t distanceAt = bytes.size();
    PutU32(bytes, 0);
    // The distance runs from the index start to just after this field, so it can be filled in only
    // once the field exists: 67 - 21 = 46.
    SetU32(bytes, distanceAt, static_cast<uint32_t>(bytes.size() - indexPosition));
    const size_t dataOffsetAt = bytes.size();
    PutU32(bytes, 0);
    PutU32(bytes, 1);
    PutU64(bytes, 0);
    PutU64(bytes, 30);
    PutU32(bytes, 4);
    PutString(bytes, "level0");
    PutU32(bytes, 2);
    // Two blocks need three positions, the last being the end. Sizes are differences of
    // neighbours: decoded 10 and 20 from 0, 10, 30, stored 10 and 7 from 0, 10, 17.
    for (uint64_t p : { 0, 10, 30 })
        PutU64(bytes, p);
    for (uint64_t p : { 0, 10, 17 })
    {
        PutU64(bytes, p);
        // The kind belongs to the block starting at p, so the second block gets 2, which the parse
        // combines with the streamed bit to 0x42.
        PutU32(bytes, p == 10 ? 2 : 0);
        PutU32(bytes, 1);
    }
    SetU32(bytes, dataOffsetAt, static_cast<uint32_t>(bytes.size()));
    ArchiveDirectory directory;
    ASSERT_EQ(Parse(bytes, directory), 0);
    EXPECT_TRUE(directory.directoryReady);
    EXPECT_EQ(directory.header.m_Flags, 0x40u);
    // No block data was appended: the directory parses without it.
    EXPECT_EQ(directory.dataOffset, bytes.size());
    ASSERT_EQ(directory.blocks.m_Blocks.size(), 2u);
    EXPECT_EQ(directory.blocks.m_Blocks[0].m_UncompressedSize, 10u);
    EXPECT_EQ(directory.blocks.m_Blocks[0].m_CompressedSize, 10u);
    EXPECT_EQ(directory.blocks.m_Blocks[0].m_Flags, 0x40);
    EXPECT_EQ(directory.blocks.m_Blocks[1].m_UncompressedSize, 20u);
    EXPECT_EQ(directory.blocks.m_Blocks[1].m_CompressedSize, 7u);
    EXPECT_EQ(directory.blocks.m_Blocks[1].m_Flags, 0x42);
    ASSERT_EQ(directory.nodes.size(), 1u);
    EXPECT_EQ(directory.nodes[0].m_Path, "level0");

    // The first field of the index goes from 5 to 6, which this older form does not accept.
    SetU32(bytes, indexPosition, 6);
    EXPECT_EQ(Parse(bytes, directory), -1);
}
