// Data sources and destinations seen as runs of equal-sized blocks: CacheReaderBase and
// CacheWriterBase, with implementations over a file (FileCacherRead), memory blocks
// (MemoryCacherReadBlocks, BlockMemoryCacheWriter) and a byte array (MemoryCacheReader,
// MemoryCacheWriter), plus ResourceFileImage, a side file read whole. One thread at a time.
#pragma once

#include "Runtime/Core/AsyncReadManager.h"
#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Memory/MemoryManager.h"

#include <cstddef>
#include <cstdint>

class FileAccessor;

class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() {}
    virtual void ReadBytes(void* destination, size_t position, size_t size) = 0;
    virtual void AcquireBlock(size_t block, uint8_t** begin, uint8_t** end) = 0;
    virtual void ReleaseBlock(size_t block) = 0;
    virtual size_t GetBlockSize() const = 0;
    virtual core::string GetSourceName() const = 0;
    virtual size_t GetDataLength() const = 0;
    virtual void* GetAddressOfMemory();
};

class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() {}
    virtual bool FinishWriting(size_t length) = 0;
    virtual bool CompressionQuery() const { return false; }
    virtual void AcquireBlock(size_t block, uint8_t** begin, uint8_t** end) = 0;
    virtual void ReleaseBlock(size_t block) = 0;
    virtual size_t GetBlockSize() const = 0;
    virtual core::string GetSourceName() const = 0;
    virtual void* GetAddressOfMemory();
};

// Copies [position, position + size) out of any reader; bytes past the data are left as the
// destination held them.
void ReadFromCacheReader(CacheReaderBase& reader, void* destination, size_t position, size_t size);

// A file read in blocks of the given size into two slots through the background file reader;
// a hit on a held block reads nothing. With read-ahead on, the block after the one acquired is
// queued to the reader's worker into the other slot. One block stream reader at a time, which
// releases its block before acquiring the next.
class FileCacherRead : public CacheReaderBase
{
public:
    FileCacherRead(MemLabelIdentifier label, const char* path, size_t blockSize, bool readAhead = false);
    ~FileCacherRead() override;

    void ReadBytes(void* destination, size_t position, size_t size) override;
    void AcquireBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void ReleaseBlock(size_t block) override;
    size_t GetBlockSize() const override { return m_BlockSize; }
    core::string GetSourceName() const override { return m_Path; }
    size_t GetDataLength() const override { return m_FileSize; }

    bool GetReadAhead() const { return m_ReadAhead; }
    // Reads issued to the file (synchronous and queued), for tests of the hit rule.
    int GetReadCount() const { return m_ReadCount; }

private:
    struct Slot
    {
        uint8_t* buffer = nullptr;
        int64_t index = -1;
        int locked = 0;
        AsyncReadCommand request;
    };
    Slot& FindOrLoadBlock(size_t block, bool& inFile);
    bool LoadBlock(size_t block, Slot& slot, bool synchronous);

    MemLabelIdentifier m_Label;
    size_t m_BlockSize;
    size_t m_FileSize;
    core::string m_Path;
    bool m_ReadAhead;
    Slot m_Slots[2];
    AsyncReadCommand m_DirectRequest;
    int m_ReadCount;
};

// Equal-sized memory blocks (the output of a BlockMemoryCacheWriter); the array holds at
// least length / blockSize + 1 block pointers.
class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    MemoryCacherReadBlocks(uint8_t** blocks, size_t length, size_t blockSize)
        : m_Blocks(blocks), m_Length(length), m_BlockSize(blockSize) {}
    void ReadBytes(void* destination, size_t position, size_t size) override;
    void AcquireBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void ReleaseBlock(size_t) override {}
    size_t GetBlockSize() const override { return m_BlockSize; }
    core::string GetSourceName() const override { return core::string("none"); }
    size_t GetDataLength() const override { return m_Length; }
    void* GetAddressOfMemory() override { return m_Blocks[0]; }

private:
    uint8_t** m_Blocks;
    size_t m_Length;
    size_t m_BlockSize;
};

constexpr size_t kMemoryCacheBlockSize = 256;

// A byte array owned by the caller, read in 256-byte blocks.
class MemoryCacheReader : public CacheReaderBase
{
public:
    explicit MemoryCacheReader(dynamic_array<uint8_t>& data) : m_Data(&data), m_Acquired(0) {}
    void ReadBytes(void* destination, size_t position, size_t size) override;
    void AcquireBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void ReleaseBlock(size_t) override { --m_Acquired; }
    size_t GetBlockSize() const override { return kMemoryCacheBlockSize; }
    core::string GetSourceName() const override { return core::string("MemoryStream"); }
    size_t GetDataLength() const override { return m_Data->size(); }
    void* GetAddressOfMemory() override { return m_Data->data(); }

private:
    dynamic_array<uint8_t>* m_Data;
    int m_Acquired;
};

// Writes into a byte array owned by the caller; grows it geometrically and trims it once.
class MemoryCacheWriter : public CacheWriterBase
{
public:
    explicit MemoryCacheWriter(dynamic_array<uint8_t>& data) : m_Data(&data), m_Acquired(0) {}
    bool FinishWriting(size_t length) override;
    void AcquireBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void ReleaseBlock(size_t) override { --m_Acquired; }
    size_t GetBlockSize() const override { return kMemoryCacheBlockSize; }
    core::string GetSourceName() const override { return core::string("MemoryStream"); }

private:
    dynamic_array<uint8_t>* m_Data;
    int m_Acquired;
};

// Separately allocated 256-byte blocks; object cloning writes through it and reads back
// through a MemoryCacherReadBlocks over GetBlocks().
class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    explicit BlockMemoryCacheWriter(MemLabelIdentifier label);
    ~BlockMemoryCacheWriter() override;
    bool FinishWriting(size_t length) override;
    void AcquireBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void ReleaseBlock(size_t) override { --m_LockCount; }
    size_t GetBlockSize() const override { return kMemoryCacheBlockSize; }
    core::string GetSourceName() const override { return core::string("MemoryStream"); }
    virtual size_t GetFileLength() const { return m_Length; }
    uint8_t** GetBlocks() { return m_Blocks.data(); }
    // Blocks acquired and not yet released; a finished stream leaves none held.
    int GetLockCount() const { return m_LockCount; }

private:
    MemLabelIdentifier m_Label;
    dynamic_array<uint8_t*> m_Blocks;
    size_t m_Length;
    int m_LockCount;
};

// A side file of a serialized file, read whole into memory.
class ResourceFileImage
{
public:
    explicit ResourceFileImage(const char* path);
    ~ResourceFileImage();
    ResourceFileImage(const ResourceFileImage&) = delete;
    ResourceFileImage& operator=(const ResourceFileImage&) = delete;
    const uint8_t* GetData() const { return m_Data; }
    uint32_t GetSize() const { return m_Size; }

private:
    uint8_t* m_Data;
    uint32_t m_Size;
};
