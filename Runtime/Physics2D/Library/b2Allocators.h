// The 2D world's two allocators. The small-block allocator recycles bodies, fixtures, shapes,
// contacts and joints through per-size-class free lists carved from 16 KiB chunks; the stack
// allocator serves a step's temporary arrays, last in first out, from 100 KiB held inline.
// Both belong to one world and are used by the thread that owns it. Debug builds assert on a
// block freed with another size class than it came from and on a stack free out of order.
#pragma once

#include <cstdint>

class b2BlockAllocator
{
public:
    static constexpr int kChunkSize = 16 * 1024;
    static constexpr int kMaxBlockSize = 640;
    static constexpr int kBlockSizeCount = 14;
    static constexpr int kChunkArrayIncrement = 128;

    b2BlockAllocator();
    ~b2BlockAllocator();
    b2BlockAllocator(const b2BlockAllocator&) = delete;
    b2BlockAllocator& operator=(const b2BlockAllocator&) = delete;

    // Size 0 gives null; sizes above 640 come from the general allocator.
    void* Allocate(int32_t size);
    // Must be given the size the block was allocated with.
    void Free(void* p, int32_t size);

    int32_t GetChunkCount() const { return m_chunkCount; }
    int32_t GetChunkSpace() const { return m_chunkSpace; }
    // The block size of chunk i (0 <= i < GetChunkCount()).
    int32_t GetChunkBlockSize(int32_t i) const;
    // The size class a request of size bytes (1 to 640) is served from.
    static int32_t GetBlockSizeForRequest(int32_t size);

private:
    struct Chunk;
    struct Block;

    Chunk* m_chunks;
    int32_t m_chunkCount;
    int32_t m_chunkSpace;
    Block* m_freeLists[kBlockSizeCount];
};

class b2StackAllocator
{
public:
    static constexpr int kStackSize = 100 * 1024;
    static constexpr int kMaxStackEntries = 32;

    b2StackAllocator();
    ~b2StackAllocator();
    b2StackAllocator(const b2StackAllocator&) = delete;
    b2StackAllocator& operator=(const b2StackAllocator&) = delete;

    // A request that does not fit in the remaining stack goes to the general allocator.
    void* Allocate(int32_t size);
    // Frees the most recent allocation; p must be it.
    void Free(void* p);

    int32_t GetMaxAllocation() const { return m_maxAllocation; }
    int32_t GetIndex() const { return m_index; }
    int32_t GetEntryCount() const { return m_entryCount; }
    // Whether p lies in the inline stack memory.
    bool IsOnStack(const void* p) const
    {
        const char* c = static_cast<const char*>(p);
        return c >= m_data && c < m_data + kStackSize;
    }

private:
    struct Entry
    {
        char* data;
        int32_t size;
        bool usedMalloc;
    };

    alignas(16) char m_data[kStackSize];
    int32_t m_index;
    int32_t m_allocation;
    int32_t m_maxAllocation;
    Entry m_entries[kMaxStackEntries];
    int32_t m_entryCount;
};
