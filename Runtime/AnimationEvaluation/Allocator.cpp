/*
 * Serves raw memory in three ways: from the memory manager under a label, from a growing chain of
 * blocks, or from a fixed buffer the caller owns. In the chain, AppendBlock links a block at the
 * tail and points the inherited free run at it, Allocate advances that run, and Reset frees the
 * blocks and empties the run.
 */
#include "Runtime/AnimationEvaluation/Allocator.h"

#include <algorithm>

namespace vudarav
{
namespace memory
{
void* VudaravAllocator::Allocate(size_t size, size_t alignment)
{
    return AllocateMemory(size, alignment, m_Label, kAllocateOptionNone, __FILE__, __LINE__);
}

void VudaravAllocator::Deallocate(void* block)
{
    if (block != nullptr)
        FreeMemory(block, m_Label);
}

ChainedAllocator::Block* ChainedAllocator::AppendBlock(size_t capacity, size_t alignment)
{
    // Room for the header, the data and the padding that aligns the data (at least 16).
    const size_t padding = std::max<size_t>(alignment, 16);
    void* raw = AllocateMemory(sizeof(Block) + padding + capacity, 16, m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (raw == nullptr)
        return nullptr;
    Block* block = static_cast<Block*>(raw);
    block->next = nullptr;
    // Rounding up skips at most padding - 1 bytes, so capacity bytes still fit behind it. With raw
    // at 0x1000 the 24-byte header ends at 0x1018, and padding 16 puts the data at 0x1020.
    block->data = reinterpret_cast<uint8_t*>(AlignAddress(reinterpret_cast<uintptr_t>(block + 1), padding));
    block->capacity = capacity;
    if (m_Last != nullptr)
        m_Last->next = block;
    else
        m_First = block;
    m_Last = block;
    // Just one run is tracked, so whatever was left free in the previous block is not handed out
    // any more.
    m_RunCurrent = reinterpret_cast<uintptr_t>(block->data);
    m_RunEnd = m_RunCurrent + capacity;
    return block;
}

void* ChainedAllocator::Allocate(size_t size, size_t alignment)
{
    if (m_First == nullptr && AppendBlock(std::max(m_BlockSize, size), alignment) == nullptr)
        return nullptr;
    uintptr_t position = AlignAddress(m_RunCurrent, alignment);
    // With 64-byte blocks and 48 bytes used, another 48 would end at 96, so a new block is
    // chained.
    if (position + size > m_RunEnd)
    {
        if (AppendBlock(std::max(m_BlockSize, size), alignment) == nullptr)
            return nullptr;
        position = AlignAddress(m_RunCurrent, alignment);
    }
    m_RunCurrent = position + size;
    return reinterpret_cast<void*>(position);
}

void ChainedAllocator::Reserve(size_t size)
{
    if (size == 0)
        return;
    AppendBlock(m_First == nullptr ? size : std::max(m_BlockSize, size), 16);
}

void ChainedAllocator::Reset()
{
    for (Block* block = m_First; block != nullptr;)
    {
        // The link lies inside the block being freed, so it is read first.
        Block* next = block->next;
        FreeMemory(block, m_Label);
        block = next;
    }
    m_First = nullptr;
    m_Last = nullptr;
    // An empty run sends the next inline request to Allocate, which starts a new chain.
    m_RunCurrent = 0;
    m_RunEnd = 0;
}

size_t ChainedAllocator::GetBlockCount() const
{
    size_t count = 0;
    for (const Block* block = m_First; block != nullptr; block = block->next)
        ++count;
    return count;
}

void* InPlaceAllocator::Allocate(size_t size, size_t alignment)
{
    const uintptr_t position = AlignAddress(m_Current, alignment);
    // The second test catches an alignment that wraps past the top of the address range. A refusal
    // leaves m_Current alone, so a smaller request may still succeed.
    if (position + size > m_Start + m_Size || position < m_Current)
        return nullptr;
    m_Current = position + size;
    return reinterpret_cast<void*>(position);
}
} // namespace memory
} // namespace vudarav
