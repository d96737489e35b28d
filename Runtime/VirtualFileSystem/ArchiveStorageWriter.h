// Produces "OrvexFS" archives: [46-byte header][blocks][block info with directory], the
// block info at the end (flags 0xC0). Blocks are compressed whole as they fill (a block whose
// compressed form is not smaller is stored); streamed blocks are stored as they come. Data
// is compressed and written straight from the caller's buffer where a whole block is there.
// Every failure is logged with the output path. One thread at a time.
#pragma once

#include "Runtime/Core/Compression.h"
#include "Runtime/Core/FileSystem.h"
#include "Runtime/VirtualFileSystem/ArchiveFormat.h"

#include <map>
#include <string>
#include <vector>

class ArchiveStorageWriter
{
public:
    ArchiveStorageWriter() = default;
    ~ArchiveStorageWriter();
    ArchiveStorageWriter(const ArchiveStorageWriter&) = delete;
    ArchiveStorageWriter& operator=(const ArchiveStorageWriter&) = delete;

    bool Begin(const char* path);
    bool BeginBlock(bool streamed, uint32_t compression, int level, uint32_t blockSize);
    bool AddData(const void* bytes, uint64_t size);
    bool EndBlock(bool finish);
    bool AddNode(const char* path, uint32_t flags, uint64_t offset, uint64_t size);
    // The writer computes no checksum: crc is 0.
    bool Finish(uint32_t* crc);

    uint64_t GetTotalUncompressed() const { return m_TotalUncompressed; }
    const StorageBlocksInfo& GetBlocksInfo() const { return m_BlocksInfo; }

private:
    bool FlushBlock();
    bool WriteStreamedData(bool finish);
    bool WriteDirectory();
    void DestroyCompressor();
    void ClearStaging();

    std::string m_Path;
    FileAccessor m_File;
    std::map<std::string, size_t> m_NodeNames;
    ArchiveHeader m_Header;
    StorageBlocksInfo m_BlocksInfo;
    std::vector<StorageNode> m_Nodes;
    uint64_t m_TotalUncompressed = 0;
    uint64_t m_TotalWritten = 0;
    int m_CompressionLevel = 5;
    uint32_t m_BlockSize = 0;
    ICompressor* m_Compressor = nullptr;
    void* m_CompressorContext = nullptr;
    // The staged bytes: either copied into m_StagingCopy or borrowed from the caller.
    std::vector<uint8_t> m_StagingCopy;
    const uint8_t* m_StagingBorrowed = nullptr;
    uint64_t m_StagingBorrowedSize = 0;
    std::vector<uint8_t> m_Compressed;
    StorageBlock m_CurrentBlock;
    bool m_BlockBegun = false;
};
