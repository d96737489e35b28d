/*
 * Hands out memory in two ways. Small requests are rounded up to one of 14 size classes, each with
 * its own free list; an empty list makes Allocate carve a new chunk into linked blocks, and Free
 * pushes a block back on the list its size selects, so chunks return to the general allocator only
 * in the destructor. The stack allocator advances an index through its inline buffer and records
 * each request in an entry, which lets Free undo the latest one whether it was served inline or by
 * b2Alloc.
 */
#include "Runtime/Physics2D/Library/b2Allocators.h"

#include "Runtime/Physics2D/Library/b2Tuning.h"

#include <array>
#include <cassert>
#include <cstring>

namespace
{
constexpr int32_t kBlockSizes[b2BlockAllocator::kBlockSizeCount] = {
    16, 32, 64, 96, 128, 160, 192, 224, 256, 320, 384, 448, 512, 640,
};

// Size 1..640 to the index of the smallest class that holds it. Built at compile time, so it
// exists before any allocator serves a block, on every thread.
constexpr std::array<uint8_t, b2BlockAllocator::kMaxBlockSize + 1> MakeSizeMap()
{
    std::array<uint8_t, b2BlockAllocator::kMaxBlockSize + 1> map{};
    int32_t j = 0;
    map[0] = 0;
    for (int32_t size = 1; size <= b2BlockAllocator::kMaxBlockSize; ++size)
    {
        // One step is enough: size grows by one and the classes rise strictly, so j is never more
        // than one class behind. At 17 the size exceeds 16 and j becomes 1, the 32-byte class.
        if (size > kBlockSizes[j])
            ++j;
        map[size] = uint8_t(j);
    }
    return map;
}
constexpr std::array<uint8_t, b2BlockAllocator::kMaxBlockSize + 1> kSizeMap = MakeSizeMap();
static_assert(kSizeMap[17] == 1 && kSizeMap[640] == 13 && kSizeMap[16] == 0 && kSizeMap[321] == 10);
}

struct b2BlockAllocator::Chunk
{
    int32_t blockSize;
    Block* blocks;
};

// Laid over the first bytes of a free block, so the link costs no extra memory; the caller may
// overwrite it once the block is handed out.
struct b2BlockAllocator::Block
{
    Block* next;
};

b2BlockAllocator::b2BlockAllocator()
{
    m_chunkSpace = kChunkArrayIncrement;
    m_chunkCount = 0;
    m_chunks = static_cast<Chunk*>(b2Alloc(size_t(m_chunkSpace) * sizeof(Chunk)));
    std::memset(m_chunks, 0, size_t(m_chunkSpace) * sizeof(Chunk));
    std::memset(m_freeLists, 0, sizeof(m_freeLists));
}

b2BlockAllocator::~b2BlockAllocator()
{
    // Releases whole chunks, so blocks still held by callers become invalid here. Requests above
    // 640 bytes are in no chunk and must have been freed one by one.
    for (int32_t i = 0; i < m_chunkCount; ++i)
        b2Free(m_chunks[i].blocks);
    b2Free(m_chunks);
}

int32_t b2BlockAllocator::GetBlockSizeForRequest(int32_t size)
{
    assert(size > 0 && size <= kMaxBlockSize);
    return kBlockSizes[kSizeMap[size]];
}

int32_t b2BlockAllocator::GetChunkBlockSize(int32_t i) const
{
    assert(i >= 0 && i < m_chunkCount);
    return m_chunks[i].blockSize;
}

void* b2BlockAllocator::Allocate(int32_t size)
{
    if (size == 0)
        return nullptr;
    assert(size > 0 && "negative block size");
    if (size > kMaxBlockSize)
        return b2Alloc(size_t(size));

    const int32_t index = kSizeMap[size];
    if (Block* block = m_freeLists[index])
    {
        m_freeLists[index] = block->next;
        return block;
    }

    if (m_chunkCount == m_chunkSpace)
    {
        Chunk* oldChunks = m_chunks;
        m_chunkSpace += kChunkArrayIncrement;
        m_chunks = static_cast<Chunk*>(b2Alloc(size_t(m_chunkSpace) * sizeof(Chunk)));
        // Only the records move. The blocks keep their addresses, so pointers already handed out
        // and the free lists stay valid.
        std::memcpy(m_chunks, oldChunks, size_t(m_chunkCount) * sizeof(Chunk));
        std::memset(m_chunks + m_chunkCount, 0, size_t(kChunkArrayIncrement) * sizeof(Chunk));
        b2Free(oldChunks);
    }

    Chunk* chunk = m_chunks + m_chunkCount;
    chunk->blocks = static_cast<Block*>(b2Alloc(kChunkSize));
    const int32_t blockSize = kBlockSizes[index];
    chunk->blockSize = blockSize;
    // The division drops a tail too short for a block: 16384 / 96 gives 170 blocks and leaves 64
    // bytes unused.
    const int32_t blockCount = kChunkSize / blockSize;
    char* base = reinterpret_cast<char*>(chunk->blocks);
    for (int32_t i = 0; i < blockCount - 1; ++i)
        reinterpret_cast<Block*>(base + blockSize * i)->next = reinterpret_cast<Block*>(base + blockSize * (i + 1));
    reinterpret_cast<Block*>(base + blockSize * (blockCount - 1))->next = nullptr;
    // The first block goes to the caller, so the list starts at the second. Even the largest class
    // has 25 blocks per chunk, so there is a second.
    m_freeLists[index] = chunk->blocks->next;
    ++m_chunkCount;
    return chunk->blocks;
}

void b2BlockAllocator::Free(void* p, int32_t size)
{
    if (size == 0)
        return;
    assert(size > 0 && "negative block size");
    if (size > kMaxBlockSize)
    {
        b2Free(p);
        return;
    }

    // The size alone picks the list, as nothing in the block itself records its class.
    const int32_t index = kSizeMap[size];
#ifndef NDEBUG
    // The block must come from a chunk of its own size class: a block freed under another
    // class would later be handed out with the wrong size.
    {
        const int32_t blockSize = kBlockSizes[index];
        bool found = false;
        for (int32_t i = 0; i < m_chunkCount; ++i)
        {
            const char* begin = reinterpret_cast<const char*>(m_chunks[i].blocks);
            const char* c = static_cast<const char*>(p);
            if (c >= begin && c < begin + kChunkSize)
            {
                assert(m_chunks[i].blockSize == blockSize && "block freed with a size other than the one it was allocated with");
                assert((c - begin) % blockSize == 0 && "pointer is not the start of a block");
                found = true;
                break;
            }
        }
        assert(found && "block does not belong to this allocator");
        (void)found;
    }
#endif
    Block* block = static_cast<Block*>(p);
    block->next = m_freeLists[index];
    m_freeLists[index] = block;
}

b2StackAllocator::b2StackAllocator()
    : m_index(0), m_allocation(0), m_maxAllocation(0), m_entryCount(0)
{
}

b2StackAllocator::~b2StackAllocator()
{
    assert(m_index == 0 && m_entryCount == 0 && "stack allocations outlive the allocator");
}

void* b2StackAllocator::Allocate(int32_t size)
{
    assert(m_entryCount < kMaxStackEntries && "more than 32 stack allocations outstanding");
    assert(size >= 0);
    // Keep every block 16-byte aligned, like the general allocator's.
    const int32_t rounded = (size + 15) & ~15;
    Entry* entry = m_entries + m_entryCount;
    entry->size = rounded;
    // An exact fit stays inline: with 1024 bytes used, a request of 101376 still fits. A spilled
    // request leaves m_index alone, so smaller ones after it can still be served inline.
    if (m_index + rounded > kStackSize)
    {
        entry->data = static_cast<char*>(b2Alloc(size_t(size)));
        entry->usedMalloc = true;
    }
    else
    {
        entry->data = m_data + m_index;
        entry->usedMalloc = false;
        m_index += rounded;
    }
    // Spilled requests count too, so the recorded maximum can exceed kStackSize.
    m_allocation += rounded;
    m_maxAllocation = m_maxAllocation > m_allocation ? m_maxAllocation : m_allocation;
    ++m_entryCount;
    return entry->data;
}

void b2StackAllocator::Free(void* p)
{
    assert(m_entryCount > 0 && "stack free without an allocation");
    Entry* entry = m_entries + m_entryCount - 1;
    assert(p == entry->data && "stack blocks must be freed in reverse order");
    (void)p;
    // Only inline entries moved m_index, so only they give it back; the rounded size is the amount
    // that was added.
    if (entry->usedMalloc)
        b2Free(p);
    else
        m_index -= entry->size;
    m_allocation -= entry->size;
    --m_entryCount;
}
