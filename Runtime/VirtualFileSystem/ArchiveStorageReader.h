// Reads one archive: holds its header, block table and directory, and answers reads of any
// byte range of the archive's uncompressed data stream. Blocks are decoded on demand, one
// decoder per compression kind, into a cache shared by every thread reading the archive;
// streamed blocks are decoded front to back in windows of 64 KiB. Any thread may call Read,
// several at once: file reads are serialised by one mutex, the cache list guarded by another
// that is never held while decoding or copying.
#pragma once

#include "Runtime/Core/FileSystem.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ThreadSharedObject.h"
#include "Runtime/VirtualFileSystem/ArchiveFormat.h"

#include <atomic>
#include <vector>

class IDecompressor;
class IFile;

class ArchiveStorageReader : public ThreadSharedObject
{
public:
    ArchiveStorageReader();
    ~ArchiveStorageReader() override;

    // 0 success (the file stays open for the caller, who closes it with CloseFile), 1 truncated
    // or unreadable, -1 not an archive or the file cannot be opened.
    int Initialize(const FileSystemEntry& entry, uint64_t start);
    int InitializeFromPath(const char* path, uint64_t start);
    // Over a file the caller keeps alive and open for the reader's lifetime (memory input).
    int InitializeFromFile(IFile* file, uint64_t start);

    // Counted: every OpenFile, successful or not, is paired with one CloseFile. The last close
    // closes the file and empties the cache.
    bool OpenFile();
    void CloseFile();

    // Uncompressed data-stream bytes. False for an offset at or past the end, a failed block
    // read or decode; bytes already copied stay in the buffer.
    bool Read(uint64_t offset, uint64_t size, void* buffer, uint64_t* count);
    bool HasStreamedCompressedBlocks() const;
    uint64_t GetTotalUncompressedSize() const { return m_UncompressedBlockStarts.empty() ? 0 : m_UncompressedBlockStarts.back(); }

    const ArchiveHeader& GetHeader() const { return m_Header; }
    const StorageBlocksInfo& GetBlocksInfo() const { return m_BlocksInfo; }
    const std::vector<StorageNode>& GetNodes() const { return m_Nodes; }
    bool IsDirectoryReady() const { return m_DirectoryReady.load(std::memory_order_acquire); }
    uint32_t GetLargestBlockEstimate() const { return m_LargestBlockEstimate; }
    const std::vector<uint64_t>& GetUncompressedBlockStarts() const { return m_UncompressedBlockStarts; }
    // Stored positions of the blocks, relative to the data offset (a file position).
    const std::vector<uint64_t>& GetCompressedBlockStarts() const { return m_CompressedBlockStarts; }
    uint64_t GetDataOffset() const { return m_DataOffset; }
    const core::string& GetMountPrefix() const { return m_MountPrefix; }
    void SetMountPrefix(const core::string& prefix) { m_MountPrefix = prefix; }
    const core::string& GetArchiveFolder() const { return m_ArchiveFolder; }
    void SetArchiveFolder(const core::string& folder) { m_ArchiveFolder = folder; }
    const char* GetPath() const { return m_Entry.Path(); }

    // Number of whole-block or window decodes so far (for tests of the cache).
    uint32_t GetDecodeCount() const { return m_DecodeCount.load(std::memory_order_relaxed); }

    void Release() { ThreadSharedObject::Release(kMemFile); }

    struct CachedBlock;

private:
    int InitializeOpened(uint64_t start);
    bool ReadFileAt(uint64_t position, uint64_t size, void* destination, uint64_t* count);
    bool ReadFromBlock(uint32_t block, uint64_t position, uint64_t length, uint8_t* destination, uint64_t* count);
    bool ReadRaw(uint64_t position, uint64_t length, uint8_t* destination, uint64_t* count);
    CachedBlock* FindCachedBlock(uint32_t block, uint64_t position);
    CachedBlock* AcquireCachedBlock(uint32_t block, int* status);
    void ReleaseCachedBlock(CachedBlock* entry);
    void AssignCachedBlock(CachedBlock* entry, uint32_t block);
    int DecodeWholeBlock(CachedBlock* entry);
    int DecodeNextStreamWindow(CachedBlock* entry);
    IDecompressor* GetDecompressor(uint32_t kind);
    void FreeCache();
    void TryParseStreamDirectory(uint64_t offset, const uint8_t* bytes, uint64_t count);

    ArchiveHeader m_Header;
    StorageBlocksInfo m_BlocksInfo;
    std::vector<StorageNode> m_Nodes;
    std::vector<uint64_t> m_UncompressedBlockStarts;
    std::vector<uint64_t> m_CompressedBlockStarts;
    uint32_t m_LargestBlockEstimate = 0;
    std::vector<uint8_t> m_DirectoryBuffer;
    bool m_DirectoryBufferFailed = false;
    std::atomic<bool> m_DirectoryReady{ false };
    bool m_Initialized = false;

    FileSystemEntry m_Entry;
    FileAccessor m_File;
    IFile* m_Source = nullptr; // a borrowed memory input instead of m_File
    uint64_t m_DataOffset = 0;
    int m_OpenCount = 0;
    Mutex m_FileMutex;

    core::string m_MountPrefix;
    core::string m_ArchiveFolder;
    bool m_SkipLzmaLengthField = false;

    std::vector<CachedBlock*> m_CachedBlocks;
    Mutex m_CacheMutex;
    int32_t m_UseCounter = 0;
    IDecompressor* m_Decompressors[5] = {};
    std::atomic<uint32_t> m_DecodeCount{ 0 };
};
