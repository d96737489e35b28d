// The byte stores behind memory files: reference-counted (ThreadSharedObject), shared by a
// memory file-system node and every file open over it, destroyed with the last reference.
// One contiguous block (possibly a view of the caller's block), a table of fixed-size
// blocks allocated as written, and a bounded one-writer/one-reader ring of 32 KiB blocks.
// Each object locks itself; a short count is the only failure signal; nothing logs.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/ThreadSharedObject.h"

#include <atomic>
#include <cstdint>

class MemoryFileData : public ThreadSharedObject
{
public:
    explicit MemoryFileData(MemLabelIdentifier label) : m_Label(label) {}

    // Yields a pointer to all the bytes and keeps the object locked until UnlockData.
    virtual bool LockData(void** data) = 0;
    virtual void UnlockData(void* data) = 0;
    virtual uint64_t Read(uint64_t position, uint64_t size, void* destination) = 0;
    virtual uint64_t Write(uint64_t position, uint64_t size, const void* source) = 0;
    virtual void SetSize(uint64_t size) = 0;
    virtual uint64_t GetSize() = 0;
    // A new object with reference count 1, or null when the kind cannot be copied.
    virtual MemoryFileData* Clone() = 0;

    MemLabelIdentifier GetLabel() const { return m_Label; }
    // Drops one reference; the last frees the object under its own label.
    void ReleaseData() { Release(m_Label); }

protected:
    MemLabelIdentifier m_Label;
};

class SingleBlockMemoryFileData : public MemoryFileData
{
public:
    // With data and a size: a view of the caller's block, freed under the label only when
    // ownership is taken (a view it does not own cannot grow). A size without data reserves
    // that much room.
    SingleBlockMemoryFileData(MemLabelIdentifier label, void* data, uint64_t size, bool takeOwnership);
    ~SingleBlockMemoryFileData() override;

    bool LockData(void** data) override;
    void UnlockData(void* data) override;
    uint64_t Read(uint64_t position, uint64_t size, void* destination) override;
    uint64_t Write(uint64_t position, uint64_t size, const void* source) override;
    void SetSize(uint64_t size) override;
    uint64_t GetSize() override;
    MemoryFileData* Clone() override;

    uint64_t GetCapacity();

private:
    void GrowLocked(uint64_t capacity);

    uint8_t* m_Bytes;
    uint64_t m_Size;
    uint64_t m_Capacity;
    bool m_Owned;
    Mutex m_Mutex;
};

class MultiBlocksMemoryFileData : public MemoryFileData
{
public:
    MultiBlocksMemoryFileData(MemLabelIdentifier label, uint64_t blockSize);
    ~MultiBlocksMemoryFileData() override;

    bool LockData(void** data) override;
    void UnlockData(void* data) override;
    // Blocks never written read as zeros.
    uint64_t Read(uint64_t position, uint64_t size, void* destination) override;
    uint64_t Write(uint64_t position, uint64_t size, const void* source) override;
    void SetSize(uint64_t size) override;
    uint64_t GetSize() override;
    MemoryFileData* Clone() override;

    uint64_t GetBlockSize() const { return m_BlockSize; }
    size_t GetBlockCount();
    bool IsBlockAllocated(size_t index);

private:
    uint64_t m_BlockSize;
    dynamic_array<uint8_t*> m_Blocks;
    uint64_t m_Size;
    Mutex m_Mutex;
};

// A stream between one writer thread and one reader thread; the position given to Write is
// ignored (append only). Reads and writes wait until the other side catches up, unless
// SetBlocking(false) released both sides. Every byte written is readable at once, those of the
// partly filled write block included: a reader waits only for bytes not yet written.
class RingBufferMemoryFileData : public MemoryFileData
{
public:
    static constexpr uint32_t kBlockSize = 32768;

    explicit RingBufferMemoryFileData(MemLabelIdentifier label);
    ~RingBufferMemoryFileData() override;

    bool LockData(void** data) override;
    void UnlockData(void* data) override;
    uint64_t Read(uint64_t position, uint64_t size, void* destination) override;
    uint64_t Write(uint64_t position, uint64_t size, const void* source) override;
    void SetSize(uint64_t size) override;
    // Every byte written and not recycled ends before this: the queued blocks and the part of
    // the write block filled so far.
    uint64_t GetSize() override;
    MemoryFileData* Clone() override;

    // True (the start): a new block whenever none is free. False: at most the block limit.
    void SetUnbounded(bool unbounded);
    // Raises the block limit; a smaller number changes nothing.
    void SetMaxBlocks(uint32_t blocks);
    // Recycles the queued blocks that end at or before the position.
    void ReleaseBefore(uint64_t position);
    void EndWrite();
    // False wakes every waiter and stops further waits; true re-arms both sides.
    void SetBlocking(bool blocking);

private:
    uint8_t* AcquireBlock();

    uint32_t m_BlocksAllocated;
    uint32_t m_BlockLimit;
    uint32_t m_Fill;
    uint8_t* m_WriteBlock;
    uint64_t m_StartOffset;
    uint64_t m_QueuedBytes;
    // The write block as the reader may see it: the block and how much of it is filled, set by
    // the writer under the queue mutex after each copy (the writer only ever adds bytes past
    // what it has shown, so the reader copies the shown part without the lock).
    uint8_t* m_ShownWriteBlock;
    uint32_t m_ShownFill;
    dynamic_array<uint8_t*> m_Queue;
    Mutex m_QueueMutex;
    dynamic_array<uint8_t*> m_FreeList;
    Mutex m_FreeMutex;
    bool m_Unbounded;
    std::atomic<bool> m_WriteFinished;
    std::atomic<bool> m_WriterShutDown;
    std::atomic<bool> m_WriterNoWait;
    Semaphore m_WriterSemaphore;
    std::atomic<bool> m_ReaderShutDown;
    std::atomic<bool> m_ReaderNoWait;
    Semaphore m_ReaderSemaphore;
};
