/*
 * Reads and writes the big-endian tables that describe an archive: its header, its storage blocks
 * and its nodes. ParseArchiveDirectory drives the reading: the signature picks a legacy or current
 * layout, the matching reader fills header, blocks and nodes, and the ranges are then checked
 * against the sizes. The readers share one result code, where 0 is success, 1 means a read or seek
 * failed or came up short, and -1 means the content is refused. They take their bytes in sequence
 * from the ArchiveInput, so the order of the reads is the format itself. The writers mirror the
 * current layout only.
 */
#include "Runtime/VirtualFileSystem/ArchiveFormat.h"

#include "Runtime/Core/Compression.h"
#include "Runtime/Core/PathUtilities.h"
#include "Runtime/VirtualFileSystem/LzmaDecompressor.h"

#include <algorithm>
#include <cstring>

namespace archiveformat_detail
{
// Longer strings are not produced by any writer of this format; refusing them keeps a
// corrupt header from being read a byte at a time to the end of a large file.
constexpr size_t kMaxStringLength = 4096;
// A decoded block info this large cannot come from a real archive; refusing it keeps a
// corrupt size field from asking for gigabytes.
constexpr uint32_t kMaxBlocksInfoSize = 64u << 20;
// A buffer of 1999 bytes still fits on the stack; one of 2000 goes to the heap.
constexpr size_t kStackBufferSize = 1999;

// 0 read, 1 failed or short.
int ReadBytes(ArchiveInput& file, void* destination, uint64_t size)
{
    uint64_t count = 0;
    // An input may report success with fewer bytes than asked, as MemoryArchiveInput does, so the
    // count has to be compared too.
    if (!file.Read(destination, size, &count) || count != size)
        return 1;
    return 0;
}

int ReadU16(ArchiveInput& file, uint16_t& value)
{
    uint8_t b[2];
    if (ReadBytes(file, b, 2) != 0)
        return 1;
    // The high byte comes first: the bytes 0x01 0x02 give 0x0102. Assembling by shifts keeps the
    // result independent of the machine's byte order.
    value = static_cast<uint16_t>((b[0] << 8) | b[1]);
    return 0;
}

int ReadU32(ArchiveInput& file, uint32_t& value)
{
    uint8_t b[4];
    if (ReadBytes(file, b, 4) != 0)
        return 1;
    value = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
    return 0;
}

int ReadU64(ArchiveInput& file, uint64_t& value)
{
    uint32_t high = 0, low = 0;
    // The high half is stored first, so the two reads cannot change places.
    if (ReadU32(file, high) != 0 || ReadU32(file, low) != 0)
        return 1;
    value = (uint64_t(high) << 32) | low;
    return 0;
}

// 0, 1 (failed or short read before the NUL) or -1 (longer than any real string).
int ReadString(ArchiveInput& file, core::string& out)
{
    char text[kMaxStringLength];
    size_t length = 0;
    for (;;)
    {
        char c = 0;
        if (ReadBytes(file, &c, 1) != 0)
            return 1;
        if (c == 0)
            break;
        // The NUL test comes first, so a string of exactly 4096 characters passes. A further
        // character gives -1 before it could be written past the buffer.
        if (length == kMaxStringLength)
            return -1;
        text[length++] = c;
    }
    out.assign(text, length);
    return 0;
}

// Skips by seeking, so the bytes are not read; whether a target past the end fails is up to the
// input's Seek.
int SkipBytes(ArchiveInput& file, uint64_t count)
{
    return file.Seek(file.Position() + count) ? 0 : 1;
}

bool IsKnownSignature(const core::string& text)
{
    return text == "OrvexFS" || text == "OrvexWeb" || text == "OrvexRaw" || text == "OrvexArchive";
}

void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
void PutU32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
void PutU64(uint8_t* p, uint64_t v)
{
    PutU32(p, uint32_t(v >> 32));
    PutU32(p + 4, uint32_t(v));
}

bool WriteU32(ArchiveOutput& out, uint32_t v)
{
    uint8_t b[4];
    PutU32(b, v);
    return out.Write(b, 4);
}

bool WriteString(ArchiveOutput& out, const core::string& text)
{
    // The extra byte is the terminating NUL, which ReadString needs to find the end.
    return out.Write(text.c_str(), text.size() + 1);
}

// A work buffer on the stack up to kStackBufferSize bytes, from the temporary label above.
class WorkBuffer
{
public:
    // The contents start uninitialized, so callers must fill the buffer before reading from it.
    explicit WorkBuffer(uint32_t size)
    {
        if (size > kStackBufferSize)
            m_Heap = static_cast<uint8_t*>(ORVEX_MALLOC(kMemTempAlloc, size));
    }
    ~WorkBuffer()
    {
        if (m_Heap != nullptr)
            ORVEX_FREE(kMemTempAlloc, m_Heap);
    }
    // A copy would free the same heap block twice.
    WorkBuffer(const WorkBuffer&) = delete;
    WorkBuffer& operator=(const WorkBuffer&) = delete;
    uint8_t* Data() { return m_Heap != nullptr ? m_Heap : m_Stack; }

private:
    uint8_t m_Stack[kStackBufferSize];
    uint8_t* m_Heap = nullptr;
};

// The stored block info's bytes within the file: a count read there is bounded by the bytes the
// header says the block info has, not by the archive's data after it.
class BoundedArchiveInput : public ArchiveInput
{
public:
    // The limit counts from the file's position at construction, so the file must already stand at
    // the start of the block info.
    BoundedArchiveInput(ArchiveInput& file, uint64_t size) : m_File(file), m_End(file.Position() + size) {}
    bool Read(void* destination, uint64_t size, uint64_t* count) override
    {
        const uint64_t at = m_File.Position();
        // Testing the position first keeps m_End - at from wrapping. With 100 bytes starting at 50
        // the end is 150, so at 148 a 4-byte read is refused while a 2-byte read passes.
        if (at > m_End || size > m_End - at)
        {
            // Records that the tables themselves asked for too much, which a plain failed read of
            // the file does not set. ReadStoredBlocksInfo turns this case into -1.
            m_PastEnd = true;
            return false;
        }
        return m_File.Read(destination, size, count);
    }
    // Seeking is not limited here; the next Read checks the position it finds.
    bool Seek(uint64_t position) override { return m_File.Seek(position); }
    uint64_t Position() override { return m_File.Position(); }
    bool PastEnd() const { return m_PastEnd; }

private:
    ArchiveInput& m_File;
    uint64_t m_End;
    bool m_PastEnd = false;
};

int ReadDirectoryTables(ArchiveInput& file, ArchiveHeader& header, StorageBlocksInfo& blocks, std::vector<StorageNode>& nodes)
{
    int result = ReadBlocksInfo(file, blocks);
    if (result != 0)
        return result;
    // The node table follows directly after the last block record, so it is read from where
    // ReadBlocksInfo stopped. Without the flag, nodes stays as the caller passed it.
    if ((header.m_Flags & kArchiveDirectoryInBlocksInfo) != 0)
        return ReadNodeTable(file, header, nodes);
    return 0;
}

int ReadCompressedBlocksInfo(ArchiveInput& file, ArchiveHeader& header, StorageBlocksInfo& blocks, std::vector<StorageNode>& nodes)
{
    // This also bounds the compressed size, since ReadArchiveHeader refuses a compressed size
    // above the uncompressed one. Neither work buffer can therefore exceed 64 MiB.
    if (header.m_UncompressedBlocksInfoSize > kMaxBlocksInfoSize)
        return -1;
    // Registration has to come before the lookup, which may ask for LZMA.
    EnsureLzmaDecompressorRegistered();
    IDecompressor* decompressor = CreateDecompressor(header.GetBlocksInfoCompression(), kMemTempAlloc);
    if (decompressor == nullptr)
        return -1;
    const uint32_t compressedSize = header.m_CompressedBlocksInfoSize;
    const uint32_t uncompressedSize = header.m_UncompressedBlocksInfoSize;
    WorkBuffer compressed(compressedSize);
    WorkBuffer uncompressed(uncompressedSize);
    int result = ReadBytes(file, compressed.Data(), compressedSize);
    if (result == 0)
    {
        uint32_t sourceSize = compressedSize;
        uint32_t produced = uncompressedSize;
        // produced goes in as the room available and comes back as the bytes written. It must
        // match the header exactly, or the tail of the buffer would be parsed uninitialized.
        if (!decompressor->Decompress(compressed.Data(), sourceSize, uncompressed.Data(), produced) || produced != uncompressedSize)
            result = 1;
    }
    // A failed read only sets result instead of returning, so the decompressor is released here on
    // both paths.
    ORVEX_DELETE(decompressor, kMemTempAlloc);
    if (result != 0)
        return result;
    MemoryArchiveInput memory(uncompressed.Data(), uncompressedSize);
    // The whole block info is decoded: tables that run past it are corrupt, not waiting for data.
    result = ReadDirectoryTables(memory, header, blocks, nodes);
    return result == 1 ? -1 : result;
}

int ReadStoredBlocksInfo(ArchiveInput& file, ArchiveHeader& header, StorageBlocksInfo& blocks, std::vector<StorageNode>& nodes)
{
    if (header.m_UncompressedBlocksInfoSize > kMaxBlocksInfoSize)
        return -1;
    BoundedArchiveInput stored(file, header.m_CompressedBlocksInfoSize);
    const int result = ReadDirectoryTables(stored, header, blocks, nodes);
    // Running past the stated size is corruption and gives -1, while a read that fails inside it
    // keeps 1, because those bytes may just not be there yet.
    return result == 1 && stored.PastEnd() ? -1 : result;
}

// Tests a + b <= limit without forming the sum, which could wrap for corrupt 64-bit values. With a
// limit of 4000, 3500 and 500 pass, while 3500 and 501 fail.
bool AddWithin(uint64_t a, uint64_t b, uint64_t limit)
{
    return a <= limit && b <= limit - a;
}
}

using namespace archiveformat_detail;

// A short read is not a failure here: with 3 bytes left, a request for 10 returns true with a
// count of 3, and at the end the count is 0.
bool MemoryArchiveInput::Read(void* destination, uint64_t size, uint64_t* count)
{
    const uint64_t available = m_Position < m_Size ? m_Size - m_Position : 0;
    const uint64_t n = std::min(size, available);
    if (n > 0)
        std::memcpy(destination, m_Data + m_Position, static_cast<size_t>(n));
    m_Position += n;
    *count = n;
    return true;
}

bool MemoryArchiveInput::Seek(uint64_t position)
{
    // The end itself is a valid position, from which reads give 0 bytes. A refused seek leaves the
    // position as it was.
    if (position > m_Size)
        return false;
    m_Position = position;
    return true;
}

uint64_t ArchiveHeader::GetHeaderSize() const
{
    // The fixed 36 replaces the signature's length plus 27, so the result does not depend on
    // m_Signature, which ReadArchiveSignature can change from OrvexWeb to OrvexFS.
    if ((m_Flags & kArchiveWebCompatibleHeader) != 0)
        return m_PlayerVersion.size() + m_EngineVersion.size() + 36;
    // The 27 is three NULs, the 4-byte version, the 8-byte size and three 4-byte fields. For
    // OrvexFS with version strings of 5 and 4 characters the header takes 7 + 5 + 4 + 27 = 43
    // bytes.
    return m_Signature.size() + m_PlayerVersion.size() + m_EngineVersion.size() + 27;
}

// Collects up to 12 characters, the length of the longest signature, OrvexArchive. A short or
// failing input just ends the loop and the text so far is compared. The file position is left
// after the characters read, so a caller must seek back before parsing.
bool IsArchiveSignature(ArchiveInput& file)
{
    char text[13];
    size_t length = 0;
    while (length < 12)
    {
        char c = 0;
        uint64_t count = 0;
        if (!file.Read(&c, 1, &count) || count != 1 || c == 0)
            break;
        text[length++] = c;
    }
    return IsKnownSignature(core::string(text, length));
}

bool IsArchiveSignature(const void* data, uint64_t size)
{
    MemoryArchiveInput input(data, size);
    return IsArchiveSignature(input);
}

// On success the file stands right after the signature's NUL, at the version field, whichever form
// was found. Header fields other than the signature are left alone.
int ReadArchiveSignature(ArchiveInput& file, ArchiveHeader& header)
{
    core::string signature;
    const int result = ReadString(file, signature);
    if (result != 0)
        return result;
    if (signature == "OrvexFS" || signature == "OrvexArchive" || signature == "OrvexRaw")
    {
        header.m_Signature = signature;
        return 0;
    }
    if (signature == "OrvexWeb")
    {
        const uint64_t afterSignature = file.Position();
        uint32_t version = 0;
        // The version is only peeked at; seeking back lets the header reader that follows read it
        // again.
        if (ReadU32(file, version) != 0 || !file.Seek(afterSignature))
            return 1;
        // A version-6 "OrvexWeb" archive is an "OrvexFS" archive with the older signature.
        header.m_Signature = version == 6 ? "OrvexFS" : "OrvexWeb";
        return 0;
    }
    return -1;
}

// Needs m_Signature set by ReadArchiveSignature and the file just after the signature. The first
// read that fails skips the remaining ones, and the fields read before it stay changed.
int ReadArchiveHeader(ArchiveInput& file, ArchiveHeader& header)
{
    if (header.m_Signature != "OrvexFS")
        return -1;
    int result = ReadU32(file, header.m_FormatVersion);
    if (result == 0)
        result = ReadString(file, header.m_PlayerVersion);
    if (result == 0)
        result = ReadString(file, header.m_EngineVersion);
    if (result == 0)
        result = ReadU64(file, header.m_Size);
    if (result == 0)
        result = ReadU32(file, header.m_CompressedBlocksInfoSize);
    if (result == 0)
        result = ReadU32(file, header.m_UncompressedBlocksInfoSize);
    if (result == 0)
        result = ReadU32(file, header.m_Flags);
    if (result != 0)
        return result;
    if (header.m_FormatVersion > 6 || header.m_CompressedBlocksInfoSize > header.m_UncompressedBlocksInfoSize)
        return -1;
    return 0;
}

// Consumes 16 hash bytes, a count and 10 bytes per block. On failure the blocks read so far stay
// in the list, so a nonzero result means its content is not to be used.
int ReadBlocksInfo(ArchiveInput& file, StorageBlocksInfo& blocks)
{
    if (ReadBytes(file, blocks.m_Hash, 16) != 0)
        return 1;
    uint32_t count = 0;
    if (ReadU32(file, count) != 0)
        return 1;
    blocks.m_Blocks.clear();
    // No reserve from the stored count: a corrupt count must not allocate; reads bound it.
    for (uint32_t i = 0; i < count; ++i)
    {
        StorageBlock block;
        if (ReadU32(file, block.m_UncompressedSize) != 0 || ReadU32(file, block.m_CompressedSize) != 0 || ReadU16(file, block.m_Flags) != 0)
            return 1;
        blocks.m_Blocks.push_back(block);
    }
    return 0;
}

int ReadNodeTable(ArchiveInput& file, const ArchiveHeader& header, std::vector<StorageNode>& nodes)
{
    if (header.IsLegacyStream())
        return ReadLegacyNodeList(file, nodes);
    // ReadLegacyArchiveIndex, whose table has the current layout, passes a fresh header to get
    // past this refusal.
    if (header.m_Signature == "OrvexArchive")
        return -1;
    uint32_t count = 0;
    if (ReadU32(file, count) != 0)
        return 1;
    nodes.clear();
    for (uint32_t i = 0; i < count; ++i)
    {
        StorageNode node;
        if (ReadU64(file, node.m_Offset) != 0 || ReadU64(file, node.m_Size) != 0 || ReadU32(file, node.m_Flags) != 0)
            return 1;
        const int result = ReadString(file, node.m_Path);
        if (result != 0)
            return result;
        // A failure in a later record leaves the earlier nodes in the list, unlike
        // ReadLegacyNodeList, which replaces the list only on success.
        nodes.push_back(std::move(node));
    }
    return 0;
}

// Looks at the last path component only, so a dot in a folder name does not count. CAB-1234 has no
// extension and qualifies, as does level.assets, while CAB-1234.resS does not.
bool IsLegacySerializedFilePath(const char* path)
{
    const core::string extension = GetPathExtension(GetLastPathComponent(path).c_str());
    return extension.empty() || extension == "assets" || extension == "sharedAssets";
}

// Here the path comes before the offset and size, both are 32-bit, and no flags are stored, so the
// serialized-file flag is derived from the path.
int ReadLegacyNodeList(ArchiveInput& file, std::vector<StorageNode>& nodes)
{
    uint32_t count = 0;
    if (ReadU32(file, count) != 0)
        return 1;
    // Nodes gather in a local list and move out at the end, so a failure part way leaves the
    // caller's list untouched.
    std::vector<StorageNode> read;
    for (uint32_t i = 0; i < count; ++i)
    {
        StorageNode node;
        int result = ReadString(file, node.m_Path);
        if (result != 0)
            return result;
        uint32_t offset = 0, size = 0;
        if (ReadU32(file, offset) != 0 || ReadU32(file, size) != 0)
            return 1;
        node.m_Offset = offset;
        node.m_Size = size;
        node.m_Flags = IsLegacySerializedFilePath(node.m_Path.c_str()) ? uint32_t(kNodeSerializedFile) : 0u;
        read.push_back(std::move(node));
    }
    nodes = std::move(read);
    return 0;
}

// Reads into locals and fills header and blocks only after the last read, so a failed attempt
// leaves both as they were. The signature must already be set, since it decides the block's
// compression.
int ReadLegacyStreamHeader(ArchiveInput& file, ArchiveHeader& header, StorageBlocksInfo& blocks)
{
    uint32_t version = 0;
    if (ReadU32(file, version) != 0)
        return 1;
    core::string playerVersion, engineVersion;
    int result = ReadString(file, playerVersion);
    if (result == 0)
        result = ReadString(file, engineVersion);
    if (result != 0)
        return result;
    // From version 4 on, 20 more bytes sit between the strings and the sizes. They are skipped
    // unread, but leaving them out would shift every later field.
    if (version >= 4 && SkipBytes(file, 16 + 4) != 0)
        return 1;
    uint32_t word = 0, headerSize = 0, countA = 0, countB = 0;
    if (ReadU32(file, word) != 0 || ReadU32(file, headerSize) != 0 || ReadU32(file, countA) != 0 || ReadU32(file, countB) != 0)
        return 1;
    if (countA > countB)
        return 1;
    uint32_t compressedSize = 0, uncompressedSize = 0;
    // Each pass overwrites the pair, so only the last one survives to describe the data. With
    // countB at 0 both sizes stay 0.
    for (uint32_t i = 0; i < countB; ++i)
    {
        if (ReadU32(file, compressedSize) != 0 || ReadU32(file, uncompressedSize) != 0)
            return 1;
    }
    uint32_t archiveSize = 0;
    if (version >= 2 && ReadU32(file, archiveSize) != 0)
        return 1;
    if (version >= 3 && ReadU32(file, word) != 0)
        return 1;

    header.m_FormatVersion = version;
    header.m_PlayerVersion = playerVersion;
    header.m_EngineVersion = engineVersion;
    header.m_Size = archiveSize;
    // The legacy forms have no separate block info, so these fields hold the header's size
    // instead. GetDataOffset and GetBytesNeededForDirectory rely on that.
    header.m_CompressedBlocksInfoSize = headerSize;
    header.m_UncompressedBlocksInfoSize = headerSize;
    header.m_Flags = 0;
    StorageBlock block;
    block.m_CompressedSize = compressedSize;
    block.m_UncompressedSize = uncompressedSize;
    block.m_Flags = static_cast<uint16_t>(header.m_Signature == "OrvexWeb" ? (uint32_t(kBlockStreamed) | uint32_t(kCompressionLzma)) : uint32_t(kBlockStreamed));
    // The whole data is described as one streamed block, marked as LZMA for OrvexWeb and left
    // without a compression type for OrvexRaw.
    blocks.m_Blocks.assign(1, block);
    return 0;
}

// For OrvexRaw the node list is read at the position the stream header gives as its size. For
// OrvexArchive a 64-bit position leads to an index, which in turn leads to the tables. Other
// signatures get -1.
int ReadLegacyArchiveIndex(ArchiveInput& file, ArchiveHeader& header, StorageBlocksInfo& blocks, std::vector<StorageNode>& nodes)
{
    if (header.m_Signature == "OrvexRaw")
    {
        int result = ReadLegacyStreamHeader(file, header, blocks);
        if (result != 0)
            return result;
        if (!file.Seek(header.m_CompressedBlocksInfoSize))
            return 1;
        return ReadLegacyNodeList(file, nodes);
    }
    if (header.m_Signature != "OrvexArchive")
        return -1;

    uint64_t indexPosition = 0;
    if (ReadU64(file, indexPosition) != 0 || !file.Seek(indexPosition))
        return 1;
    uint32_t version = 0;
    if (ReadU32(file, version) != 0)
        return 1;
    if (version != 5)
        return -1;
    int result = ReadString(file, header.m_PlayerVersion);
    if (result == 0)
        result = ReadString(file, header.m_EngineVersion);
    if (result != 0)
        return result;
    uint32_t distance = 0;
    if (SkipBytes(file, 16 + 8) != 0 || ReadU32(file, distance) != 0)
        return 1;
    // The distance counts from the start of the index, not from the current position.
    if (!file.Seek(indexPosition + distance))
        return 1;
    uint32_t dataOffset = 0;
    if (ReadU32(file, dataOffset) != 0)
        return 1;
    header.m_FormatVersion = version;
    header.m_CompressedBlocksInfoSize = dataOffset;
    header.m_UncompressedBlocksInfoSize = dataOffset;
    header.m_Flags = kArchiveDirectoryInBlocksInfo;

    // The node table has the current form's layout.
    ArchiveHeader current;
    result = ReadNodeTable(file, current, nodes);
    if (result != 0)
        return result;
    uint32_t blockCount = 0;
    if (ReadU32(file, blockCount) != 0)
        return 1;
    blocks.m_Blocks.clear();
    // The position tables are read only when there are blocks, as each holds one entry more than
    // the block count.
    if (blockCount == 0)
        return 0;
    // Sizes are not stored but follow from neighbouring positions: 0, 3000 and 4000 describe two
    // blocks of 3000 and 1000 bytes.
    std::vector<uint64_t> uncompressed;
    for (uint32_t i = 0; i <= blockCount; ++i)
    {
        uint64_t position = 0;
        if (ReadU64(file, position) != 0)
            return 1;
        uncompressed.push_back(position);
    }
    uint64_t previous = 0;
    for (uint32_t i = 0; i <= blockCount; ++i)
    {
        uint64_t position = 0;
        uint32_t kind = 0, streamed = 0;
        if (ReadU64(file, position) != 0 || ReadU32(file, kind) != 0 || ReadU32(file, streamed) != 0)
            return 1;
        // An entry's position closes the block before it, so the compressed size is filled in one
        // round late. The final entry only closes the last block, and its other two fields are
        // read and ignored.
        if (i > 0)
            blocks.m_Blocks.back().m_CompressedSize = static_cast<uint32_t>(position - previous);
        if (i < blockCount)
        {
            StorageBlock block;
            block.m_UncompressedSize = static_cast<uint32_t>(uncompressed[i + 1] - uncompressed[i]);
            // The lowest bit of streamed moves to bit 6, so 1 becomes 64 beside the compression
            // bits.
            block.m_Flags = static_cast<uint16_t>((kind & kBlockCompressionMask) | ((streamed & 1) << 6));
            blocks.m_Blocks.push_back(block);
        }
        previous = position;
    }
    return 0;
}

// The result is relative to the archive's start. With the block info at the end, m_Size must be
// known and no smaller than the block info, or the subtraction wraps; ParseArchiveDirectory checks
// this first. A size of 10000 with 200 bytes of block info gives 9800.
uint64_t GetBlocksInfoOffset(const ArchiveHeader& header)
{
    if ((header.m_Flags & kArchiveBlocksInfoAtEnd) != 0)
        return header.m_Size - header.m_CompressedBlocksInfoSize;
    return header.GetHeaderSize();
}

// Also relative to the archive's start. A 43-byte header followed by 200 bytes of block info puts
// the data at 243; with the block info at the end it is at 43.
uint64_t GetDataOffset(const ArchiveHeader& header)
{
    if (header.m_Signature != "OrvexFS")
        return header.m_CompressedBlocksInfoSize;
    uint64_t offset = header.GetHeaderSize();
    if ((header.m_Flags & kArchiveBlocksInfoAtEnd) == 0)
        offset += header.m_CompressedBlocksInfoSize;
    return offset;
}

uint64_t GetBytesNeededForDirectory(const ArchiveHeader& header)
{
    // The block info cannot be located from the end while the total size is unknown, and 0 reports
    // that.
    if ((header.m_Flags & kArchiveBlocksInfoAtEnd) != 0 && header.m_Size == 0)
        return 0;
    if (header.IsLegacyStream())
        return header.m_CompressedBlocksInfoSize;
    return GetBlocksInfoOffset(header) + header.m_CompressedBlocksInfoSize;
}

int ParseArchiveDirectory(ArchiveInput& file, uint64_t start, ArchiveDirectory& out)
{
    // Starting from an empty directory keeps blocks, nodes and flags of an earlier attempt out of
    // this one.
    out = ArchiveDirectory();
    ArchiveHeader& header = out.header;
    if (!file.Seek(start))
        return 1;
    int result = ReadArchiveSignature(file, header);
    if (result != 0)
        return result;

    if (header.m_Signature == "OrvexArchive" || header.m_Signature == "OrvexRaw")
    {
        result = ReadLegacyArchiveIndex(file, header, out.blocks, out.nodes);
        if (result != 0)
            return result;
        out.directoryReady = true;
    }
    else if (header.m_Signature == "OrvexWeb")
    {
        // Only the stream header is read for OrvexWeb. No node list is filled and directoryReady
        // is not set, so the node check below is passed over.
        result = ReadLegacyStreamHeader(file, header, out.blocks);
        if (result != 0)
            return result;
    }
    else
    {
        result = ReadArchiveHeader(file, header);
        if (result != 0)
            return result;
        const bool atEnd = (header.m_Flags & kArchiveBlocksInfoAtEnd) != 0;
        // Must come before GetBlocksInfoOffset, which subtracts these two sizes.
        if (atEnd && (header.m_Size == 0 || header.m_Size < header.m_CompressedBlocksInfoSize))
            return -1;
        if (!file.Seek(start + GetBlocksInfoOffset(header)))
            return 1;
        if (header.GetBlocksInfoCompression() == kCompressionNone)
            result = ReadStoredBlocksInfo(file, header, out.blocks, out.nodes);
        else
            result = ReadCompressedBlocksInfo(file, header, out.blocks, out.nodes);
        if (result != 0)
            return result;
        out.directoryReady = true;
    }

    out.dataOffset = start + GetDataOffset(header);
    // Eight bytes of the block are left out of its size, and the flag tells the reader of the data
    // about them. The limit of 9 keeps at least one byte: 9 becomes 1.
    if (header.m_Signature == "OrvexWeb" && !out.blocks.m_Blocks.empty() && out.blocks.m_Blocks[0].m_CompressedSize >= 9)
    {
        out.blocks.m_Blocks[0].m_CompressedSize -= 8;
        out.skipLzmaLengthField = true;
    }

    // Every block and node must lie inside the archive before anything reads by them.
    uint64_t totalCompressed = 0, totalUncompressed = 0;
    for (const StorageBlock& block : out.blocks.m_Blocks)
    {
        // The sums cannot wrap, since fewer than 2^32 blocks of less than 2^32 bytes stay below
        // 2^64.
        totalCompressed += block.m_CompressedSize;
        totalUncompressed += block.m_UncompressedSize;
    }
    // A size of 0 gives no limit to compare with, so the blocks are then not checked.
    if (header.m_Signature == "OrvexFS" && header.m_Size != 0 && !AddWithin(GetDataOffset(header), totalCompressed, header.m_Size))
        return -1;
    // Node offsets count in the uncompressed data, so they are held against that total and not
    // against the archive's size.
    if (out.directoryReady && !AreNodesWithin(out.nodes, totalUncompressed))
        return -1;
    return 0;
}

// In 4000 bytes of data a node of 500 at 3500 fits, as does an empty one at 4000. Overlaps and
// gaps between nodes are not looked at.
bool AreNodesWithin(const std::vector<StorageNode>& nodes, uint64_t dataSize)
{
    for (const StorageNode& node : nodes)
    {
        if (!AddWithin(node.m_Offset, node.m_Size, dataSize))
            return false;
    }
    return true;
}

bool WriteArchiveHeader(ArchiveOutput& file, const ArchiveHeader& header)
{
    uint8_t sizes[20];
    PutU64(sizes, header.m_Size);
    PutU32(sizes + 8, header.m_CompressedBlocksInfoSize);
    PutU32(sizes + 12, header.m_UncompressedBlocksInfoSize);
    PutU32(sizes + 16, header.m_Flags);
    // The order has to match ReadArchiveSignature followed by ReadArchiveHeader. The first failing
    // write stops the chain, and what was written before it stays in the output.
    return WriteString(file, header.m_Signature) && WriteU32(file, header.m_FormatVersion) && WriteString(file, header.m_PlayerVersion)
        && WriteString(file, header.m_EngineVersion) && file.Write(sizes, sizeof(sizes));
}

bool WriteBlocksInfo(ArchiveOutput& file, const StorageBlocksInfo& blocks)
{
    if (!file.Write(blocks.m_Hash, 16) || !WriteU32(file, static_cast<uint32_t>(blocks.m_Blocks.size())))
        return false;
    for (const StorageBlock& block : blocks.m_Blocks)
    {
        // A record is 4 + 4 + 2 bytes, uncompressed size first, as ReadBlocksInfo expects.
        // GetBlocksInfoSize counts the same 10.
        uint8_t b[10];
        PutU32(b, block.m_UncompressedSize);
        PutU32(b + 4, block.m_CompressedSize);
        PutU16(b + 8, block.m_Flags);
        if (!file.Write(b, sizeof(b)))
            return false;
    }
    return true;
}

// Writes the fixed 20 bytes before the path, the order in which ReadNodeTable takes them.
bool WriteNodeTable(ArchiveOutput& file, const std::vector<StorageNode>& nodes)
{
    if (!WriteU32(file, static_cast<uint32_t>(nodes.size())))
        return false;
    for (const StorageNode& node : nodes)
    {
        uint8_t b[20];
        PutU64(b, node.m_Offset);
        PutU64(b + 8, node.m_Size);
        PutU32(b + 16, node.m_Flags);
        if (!file.Write(b, sizeof(b)) || !WriteString(file, node.m_Path))
            return false;
    }
    return true;
}

// Gives the uncompressed bytes that WriteBlocksInfo and WriteNodeTable produce together, so a
// change to either must be made here too. The 20 is the hash and block count, the 4 the node
// count, and the 21 a node's fixed fields plus the path's NUL. Two blocks with nodes CAB-1234 and
// sub take 20 + 20 + 4 + 29 + 24 = 97.
uint64_t GetBlocksInfoSize(size_t blockCount, const std::vector<StorageNode>& nodes)
{
    uint64_t size = 20 + 10 * uint64_t(blockCount) + 4;
    for (const StorageNode& node : nodes)
        size += 21 + node.m_Path.size();
    return size;
}
