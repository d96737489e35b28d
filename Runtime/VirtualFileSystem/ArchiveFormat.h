// The archive container's byte format: header, block table and node directory of the current
// "OrvexFS" form, and the older "OrvexWeb", "OrvexRaw" and "OrvexArchive" forms mapped onto
// the same model. Integers are big-endian, strings NUL-terminated, whatever the platform.
// Parse results: 0 success, 1 truncated (try again with more data), -1 not a supported
// archive. Nothing here logs or keeps state; any thread.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/FileSystem.h"
#include "Runtime/Core/Version.h"

#include <cstdint>
#include <vector>

enum ArchiveFlags : uint32_t
{
    kArchiveCompressionMask = 0x3F,
    kArchiveDirectoryInBlocksInfo = 0x40,
    kArchiveBlocksInfoAtEnd = 0x80,
    kArchiveWebCompatibleHeader = 0x100,
};

enum StorageBlockFlags : uint16_t
{
    kBlockCompressionMask = 0x3F,
    kBlockStreamed = 0x40,
};

enum StorageNodeFlags : uint32_t
{
    kNodeDirectory = 1,
    kNodeSerializedFile = 4,
};

struct ArchiveHeader
{
    core::string m_Signature = "OrvexFS";
    uint32_t m_FormatVersion = 6;
    core::string m_PlayerVersion = "5.x.x";
    core::string m_EngineVersion = ORVEX_VERSION_TEXT;
    uint64_t m_Size = 0;
    uint32_t m_CompressedBlocksInfoSize = 0;
    uint32_t m_UncompressedBlocksInfoSize = 0;
    uint32_t m_Flags = 0;

    uint32_t GetBlocksInfoCompression() const { return m_Flags & kArchiveCompressionMask; }
    bool IsLegacyStream() const { return m_Signature == "OrvexWeb" || m_Signature == "OrvexRaw"; }
    // Length of the stored header (the rules of the two header forms).
    uint64_t GetHeaderSize() const;
};

struct StorageBlock
{
    uint32_t m_UncompressedSize = 0;
    uint32_t m_CompressedSize = 0;
    uint16_t m_Flags = 0;

    uint32_t GetCompression() const { return m_Flags & kBlockCompressionMask; }
    bool IsStreamed() const { return (m_Flags & kBlockStreamed) != 0; }
};

struct StorageBlocksInfo
{
    uint8_t m_Hash[16] = {};
    std::vector<StorageBlock> m_Blocks;
};

struct StorageNode
{
    uint64_t m_Offset = 0;
    uint64_t m_Size = 0;
    uint32_t m_Flags = 0;
    core::string m_Path;

    // The other flag bits are kept and mean nothing to readers.
    bool IsSerializedFile() const { return (m_Flags & kNodeSerializedFile) != 0; }
};

// What the parse procedures read from: a file positioned by absolute positions.
class ArchiveInput
{
public:
    virtual ~ArchiveInput() = default;
    // False on a failed read; a short read reports the smaller count.
    virtual bool Read(void* destination, uint64_t size, uint64_t* count) = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual uint64_t Position() = 0;
};

// An open FileAccessor seen as archive input.
class FileArchiveInput : public ArchiveInput
{
public:
    explicit FileArchiveInput(FileAccessor& file) : m_File(file) {}
    bool Read(void* destination, uint64_t size, uint64_t* count) override { return m_File.Read(size, destination, count); }
    bool Seek(uint64_t position) override { return m_File.Seek(static_cast<int64_t>(position), kFileOriginBegin); }
    uint64_t Position() override { return m_File.Position(); }

private:
    FileAccessor& m_File;
};

// Bytes in memory (not copied) seen as archive input.
class MemoryArchiveInput : public ArchiveInput
{
public:
    MemoryArchiveInput(const void* data, uint64_t size) : m_Data(static_cast<const uint8_t*>(data)), m_Size(size) {}
    bool Read(void* destination, uint64_t size, uint64_t* count) override;
    bool Seek(uint64_t position) override;
    uint64_t Position() override { return m_Position; }

private:
    const uint8_t* m_Data;
    uint64_t m_Size;
    uint64_t m_Position = 0;
};

bool IsArchiveSignature(ArchiveInput& file);
bool IsArchiveSignature(const void* data, uint64_t size);
int ReadArchiveSignature(ArchiveInput& file, ArchiveHeader& header);
int ReadArchiveHeader(ArchiveInput& file, ArchiveHeader& header);
int ReadBlocksInfo(ArchiveInput& file, StorageBlocksInfo& blocks);
int ReadNodeTable(ArchiveInput& file, const ArchiveHeader& header, std::vector<StorageNode>& nodes);
int ReadLegacyStreamHeader(ArchiveInput& file, ArchiveHeader& header, StorageBlocksInfo& blocks);
int ReadLegacyArchiveIndex(ArchiveInput& file, ArchiveHeader& header, StorageBlocksInfo& blocks, std::vector<StorageNode>& nodes);
int ReadLegacyNodeList(ArchiveInput& file, std::vector<StorageNode>& nodes);

uint64_t GetBlocksInfoOffset(const ArchiveHeader& header);
uint64_t GetDataOffset(const ArchiveHeader& header);
uint64_t GetBytesNeededForDirectory(const ArchiveHeader& header);

// The legacy rule for serialized-file nodes: the extension is empty, "assets" or "sharedAssets".
bool IsLegacySerializedFilePath(const char* path);

// What the whole directory parse found (the reader's step 2).
struct ArchiveDirectory
{
    ArchiveHeader header;
    StorageBlocksInfo blocks;
    std::vector<StorageNode> nodes;
    bool directoryReady = false;
    bool skipLzmaLengthField = false;
    uint64_t dataOffset = 0; // file position of the data stream
};

// Parses the archive beginning at `start`: signature, header, block table and, where the
// form has it, the directory. Block-info sections of 2000 bytes or more are decoded in heap
// buffers, smaller ones on the stack.
int ParseArchiveDirectory(ArchiveInput& file, uint64_t start, ArchiveDirectory& out);
// Every node range lies inside a data stream of the size.
bool AreNodesWithin(const std::vector<StorageNode>& nodes, uint64_t dataSize);

// Byte layouts for the writer: each answers false when a write fails or comes short.
class ArchiveOutput
{
public:
    virtual ~ArchiveOutput() = default;
    virtual bool Write(const void* data, uint64_t size) = 0;
};
bool WriteArchiveHeader(ArchiveOutput& file, const ArchiveHeader& header);
bool WriteBlocksInfo(ArchiveOutput& file, const StorageBlocksInfo& blocks);
bool WriteNodeTable(ArchiveOutput& file, const std::vector<StorageNode>& nodes);
// Size of a block info with directory: 20 + 10 per block + 4 + (21 + path length) per node.
uint64_t GetBlocksInfoSize(size_t blockCount, const std::vector<StorageNode>& nodes);
