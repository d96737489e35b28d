// Builds archives in memory for tests, the fuzz corpus and benchmarks: "OrvexFS" archives of
// stored, LZ4 and LZMA blocks (whole or streamed) with a directory, and the older forms.
// LZMA data is made with liblzma's raw encoder (5 property bytes, then the raw stream).
#pragma once

#include "Runtime/Core/Compression.h"
#include "Runtime/VirtualFileSystem/ArchiveFormat.h"

#include <lz4.h>
#include <lzma.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace archivetest
{
typedef std::vector<uint8_t> Bytes;

// Returns an empty vector when the encoder cannot start or does not reach the end of its stream.
inline Bytes EncodeLzma(const uint8_t* data, size_t size, uint32_t dictionarySize = 1u << 20)
{
    lzma_options_lzma options;
    // The preset fills in all options, so the dictionary size has to be set after it. The encoder
    // and the property bytes then state the same dictionary.
    lzma_lzma_preset(&options, 1);
    options.dict_size = dictionarySize;
    lzma_filter filters[2] = { { LZMA_FILTER_LZMA1, &options }, { LZMA_VLI_UNKNOWN, nullptr } };
    // A first guess that normally fits in one pass: 1000 input bytes get 5 + 1000 + 500 + 1024 =
    // 2529. The loop below grows it when that is too small.
    Bytes out(5 + size + size / 2 + 1024);
    // Properties: lc/lp/pb byte, then the dictionary size little-endian.
    out[0] = static_cast<uint8_t>((options.pb * 5 + options.lp) * 9 + options.lc);
    // The default dictionary, 1 << 20 or 0x00100000, is written as 00 00 10 00.
    for (int i = 0; i < 4; ++i)
        out[1 + i] = static_cast<uint8_t>(dictionarySize >> (8 * i));
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&stream, filters) != LZMA_OK)
        return {};
    stream.next_in = data;
    stream.avail_in = size;
    stream.next_out = out.data() + 5;
    stream.avail_out = out.size() - 5;
    lzma_ret ret = LZMA_OK;
    // All input is supplied up front, so LZMA_OK here means that the output space ran out, while
    // LZMA_STREAM_END ends the loop as success. Growing may move the buffer, so next_out is worked
    // out again from the bytes used: a full 2529-byte buffer becomes 5058, with 2529 used and 2529
    // available.
    while ((ret = lzma_code(&stream, LZMA_FINISH)) == LZMA_OK)
    {
        const size_t used = out.size() - stream.avail_out;
        out.resize(out.size() * 2);
        stream.next_out = out.data() + used;
        stream.avail_out = out.size() - used;
    }
    // avail_out is the unwritten tail, so this leaves the property bytes and the finished stream.
    out.resize(out.size() - stream.avail_out);
    lzma_end(&stream);
    return ret == LZMA_STREAM_END ? out : Bytes();
}

// LZ4 takes its sizes as int, so the input has to fit one. LZ4_compress_default returns 0 on
// failure, which becomes an empty vector here.
inline Bytes EncodeLz4(const uint8_t* data, size_t size)
{
    Bytes out(LZ4_compressBound(static_cast<int>(size)));
    const int n = LZ4_compress_default(reinterpret_cast<const char*>(data), reinterpret_cast<char*>(out.data()), static_cast<int>(size),
                                       static_cast<int>(out.size()));
    out.resize(n > 0 ? n : 0);
    return out;
}

// Text-like data that compresses (words drawn from a small list), varied by the seed.
inline Bytes MakeData(size_t size, uint32_t seed)
{
    // The table has 16 entries, matching the % 16 below; change both together.
    static const char* const kWords[] = { "orvex ", "archive ", "block ", "stream ", "node ", "bundle ", "table ", "poker ",
                                          "card ", "chip ", "dealer ", "river ", "flop ", "turn ", "blind ", "pot " };
    Bytes data;
    data.reserve(size + 16);
    // The same size and seed give the same bytes on each run, so expected data can be made again.
    // Seed 0 starts at x = 1, and the unsigned arithmetic wraps by definition.
    uint32_t x = seed * 2654435761u + 1;
    while (data.size() < size)
    {
        x = x * 1103515245u + 12345u;
        // The index comes from the upper bits because the low bits of this kind of generator
        // repeat after a few steps.
        const char* word = kWords[(x >> 16) % 16];
        data.insert(data.end(), word, word + std::strlen(word));
    }
    // The last word can run past the end by at most 7 bytes (the longest, "archive ", has 8),
    // which the reserve above allows for. The cut makes the length exact.
    data.resize(size);
    return data;
}

// Describes one block for BuildArchive, which generates the contents itself from the size and a
// seed.
struct BlockLayout
{
    uint32_t kind; // CompressionType
    bool streamed;
    size_t size; // uncompressed bytes
    // Lets the table disagree with the real data, to test how a reader handles that. Since 0
    // selects the real size, a stated size of zero cannot be asked for.
    size_t statedSize = 0; // the uncompressed size the block table states; 0: the real one
};

// A directory entry for BuildArchive, which copies offset and size as given without checking them
// against the data. Ranges that overlap or pass the end can therefore be described.
struct NodeLayout
{
    std::string path;
    uint64_t offset;
    uint64_t size;
    uint32_t flags;
};

// Lets the archive writing functions append to a vector. Write reports success each time it
// returns.
class VectorOutput : public ArchiveOutput
{
public:
    explicit VectorOutput(Bytes& out) : m_Out(out) {}
    bool Write(const void* data, uint64_t size) override
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        m_Out.insert(m_Out.end(), p, p + size);
        return true;
    }

private:
    // Borrowed, so the vector must outlive this object.
    Bytes& m_Out;
};

// Holds the file bytes beside the contents they encode, so a test can compare what a reader
// returns with the original.
struct BuiltArchive
{
    Bytes archive;
    Bytes data; // the uncompressed data stream
};

// LZ4HC shares the plain LZ4 encoder, because both produce the same block format and differ just
// in compression effort. Any kind not named here is copied unchanged, although BuildArchive still
// records that kind in the flags.
inline Bytes EncodeBlock(uint32_t kind, const uint8_t* data, size_t size)
{
    if (kind == kCompressionLz4 || kind == kCompressionLz4HC)
        return EncodeLz4(data, size);
    if (kind == kCompressionLzma)
        return EncodeLzma(data, size);
    return Bytes(data, data + size);
}

// An "OrvexFS" archive. blocksInfoKind compresses the block info (0 stored, 2 LZ4, 1 LZMA);
// atEnd places it after the data.
inline BuiltArchive BuildArchive(const std::vector<BlockLayout>& blocks, const std::vector<NodeLayout>& nodeLayouts, uint32_t blocksInfoKind = 0,
                                 bool atEnd = false, bool withDirectory = true, uint32_t version = 6, uint32_t seed = 1)
{
    BuiltArchive built;
    StorageBlocksInfo info;
    Bytes stored;
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        // Each block gets its own seed so that neighbours differ: with seed 1, the block at index
        // 2 uses 3. Mixed-up blocks then show in a comparison.
        const Bytes data = MakeData(blocks[i].size, seed + static_cast<uint32_t>(i));
        const Bytes encoded = EncodeBlock(blocks[i].kind, data.data(), data.size());
        built.data.insert(built.data.end(), data.begin(), data.end());
        stored.insert(stored.end(), encoded.begin(), encoded.end());
        StorageBlock block;
        // A stated size changes just this table field; the encoded bytes and the compressed size
        // stay those of the real data.
        block.m_UncompressedSize = static_cast<uint32_t>(blocks[i].statedSize != 0 ? blocks[i].statedSize : data.size());
        block.m_CompressedSize = static_cast<uint32_t>(encoded.size());
        block.m_Flags = static_cast<uint16_t>(blocks[i].kind | (blocks[i].streamed ? kBlockStreamed : 0));
        info.m_Blocks.push_back(block);
    }
    std::vector<StorageNode> nodes;
    for (const NodeLayout& wanted : nodeLayouts)
    {
        StorageNode node;
        node.m_Offset = wanted.offset;
        node.m_Size = wanted.size;
        node.m_Flags = wanted.flags;
        node.m_Path = wanted.path.c_str();
        nodes.push_back(node);
    }
    Bytes blocksInfo;
    VectorOutput infoOut(blocksInfo);
    // Block table and directory go into one buffer and are compressed together, so the two info
    // sizes in the header cover both.
    WriteBlocksInfo(infoOut, info);
    if (withDirectory)
        WriteNodeTable(infoOut, nodes);
    const Bytes storedInfo = EncodeBlock(blocksInfoKind, blocksInfo.data(), blocksInfo.size());

    ArchiveHeader header;
    header.m_FormatVersion = version;
    header.m_CompressedBlocksInfoSize = static_cast<uint32_t>(storedInfo.size());
    header.m_UncompressedBlocksInfoSize = static_cast<uint32_t>(blocksInfo.size());
    header.m_Flags = blocksInfoKind | (withDirectory ? uint32_t(kArchiveDirectoryInBlocksInfo) : 0u) | (atEnd ? uint32_t(kArchiveBlocksInfoAtEnd) : 0u);
    // The total counts the info and the data as stored, after compression, so it can be set only
    // once both are encoded.
    header.m_Size = header.GetHeaderSize() + storedInfo.size() + stored.size();
    VectorOutput out(built.archive);
    WriteArchiveHeader(out, header);
    if (atEnd)
    {
        out.Write(stored.data(), stored.size());
        out.Write(storedInfo.data(), storedInfo.size());
    }
    else
    {
        out.Write(storedInfo.data(), storedInfo.size());
        out.Write(stored.data(), stored.size());
    }
    return built;
}

// Big-endian: 0x01020304 is appended as 01 02 03 04.
inline void PutU32(Bytes& out, uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void PutU64(Bytes& out, uint64_t v)
{
    PutU32(out, static_cast<uint32_t>(v >> 32));
    PutU32(out, static_cast<uint32_t>(v));
}
// The terminating zero marks the end, so a string with a zero inside would read back shortened.
inline void PutString(Bytes& out, const std::string& s)
{
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
}

struct LegacyFile
{
    std::string path;
    Bytes data;
};

// An "OrvexWeb" (LZMA, with the 8-byte length field) or "OrvexRaw" (stored) archive whose
// stream starts with the legacy node list. `levels` size pairs are listed, the last one the
// stream's own.
inline BuiltArchive BuildLegacyStreamArchive(bool web, const std::vector<LegacyFile>& files, uint32_t version = 3, uint32_t levels = 1)
{
    BuiltArchive built;
    Bytes list;
    PutU32(list, static_cast<uint32_t>(files.size()));
    // File offsets count from the start of the stream, and the list comes first in it, so its full
    // length is needed before any offset is written. Each entry takes its path, a zero and two
    // 4-byte numbers. For files "a" (3 bytes) and "b" the list is 4 + 10 + 10 = 24 bytes, so they
    // start at 24 and 27.
    size_t listSize = 4;
    for (const LegacyFile& f : files)
        listSize += f.path.size() + 1 + 8;
    uint32_t offset = static_cast<uint32_t>(listSize);
    for (const LegacyFile& f : files)
    {
        PutString(list, f.path);
        PutU32(list, offset);
        PutU32(list, static_cast<uint32_t>(f.data.size()));
        offset += static_cast<uint32_t>(f.data.size());
    }
    built.data = list;
    for (const LegacyFile& f : files)
        built.data.insert(built.data.end(), f.data.begin(), f.data.end());
    Bytes stored;
    if (web)
    {
        const Bytes encoded = EncodeLzma(built.data.data(), built.data.size());
        stored.assign(encoded.begin(), encoded.begin() + 5);
        // The length goes between the property bytes and the raw stream, little-endian, unlike the
        // big-endian numbers of the archive header. A length of 300 is written as 2C 01 and six
        // zeros.
        for (int i = 0; i < 8; ++i)
            stored.push_back(static_cast<uint8_t>(uint64_t(built.data.size()) >> (8 * i)));
        stored.insert(stored.end(), encoded.begin() + 5, encoded.end());
    }
    else
        stored = built.data;

    Bytes header;
    PutString(header, web ? "OrvexWeb" : "OrvexRaw");
    PutU32(header, version);
    PutString(header, "5.x.x");
    PutString(header, "5.6.6f2");
    if (version >= 4)
    {
        header.insert(header.end(), 16, 0);
        PutU32(header, 0);
    }
    PutU32(header, 0);
    // The header states its own length, so the fields still to come are added up here: this one,
    // the two level counts, 8 bytes per level and the version-dependent ones. For version 3 with
    // one level that is 31 + 12 + 8 + 8 = 59. A field added below must be counted here too.
    const size_t headerSize = header.size() + 4 + 4 + 4 + 8 * size_t(levels) + (version >= 2 ? 4 : 0) + (version >= 3 ? 4 : 0);
    PutU32(header, static_cast<uint32_t>(headerSize));
    PutU32(header, levels);
    PutU32(header, levels);
    // Filler for the earlier levels: with levels = 3 this writes (1, 1) and (2, 2), and the real
    // pair follows. The real pair is written in any case, so levels must be at least 1.
    for (uint32_t level = 1; level < levels; ++level)
    {
        PutU32(header, level);
        PutU32(header, level);
    }
    PutU32(header, static_cast<uint32_t>(stored.size()));
    PutU32(header, static_cast<uint32_t>(built.data.size()));
    if (version >= 2)
        PutU32(header, static_cast<uint32_t>(headerSize + stored.size()));
    if (version >= 3)
        PutU32(header, 0);
    built.archive = header;
    built.archive.insert(built.archive.end(), stored.begin(), stored.end());
    return built;
}
}
