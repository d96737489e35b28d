#include "Runtime/Memory/OrvexDefaultAllocator.h"

#include "Runtime/Core/Logging.h"

#include <cstdio>
#include <cstring>

namespace defaultalloc_detail
{
constexpr size_t kOverhead = 23; // the 8-byte header and up to alignment + 7 of padding

void BlockSizes(const void* user, size_t& requested, size_t& reserved, size_t& overhead)
{
    requested = allocation_header::Size(user);
    reserved = requested + kOverhead;
    overhead = kOverhead;
}

inline bool IsSmall(size_t size, size_t alignment)
{
    return alignment <= 16 && size - 1 < SmallBlockHeap::kMaxBlockSize;
}
}

template<class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::Register(void* user, size_t size)
{
    const AllocatedPointerTree::InsertResult result = m_Record.Insert(user, size, size + defaultalloc_detail::kOverhead, defaultalloc_detail::kOverhead);
    AllocatedPointerTree::ReportInsertFailure(result);
    return result == AllocatedPointerTree::kInserted;
}

template<class LLAlloc>
void* OrvexDefaultAllocator<LLAlloc>::Allocate(size_t size, size_t alignment)
{
    if (defaultalloc_detail::IsSmall(size, alignment))
        if (void* p = m_Small.Allocate(size))
            return p;
    return AllocateLarge(size, alignment);
}

template<class LLAlloc>
void* OrvexDefaultAllocator<LLAlloc>::AllocateLarge(size_t size, size_t alignment)
{
    void* raw = LLAlloc::Malloc(allocation_header::RequestSize(size, alignment));
    if (raw == nullptr)
        return nullptr;
    void* user = allocation_header::Write(raw, size, alignment);
    if (!Register(user, size))
    {
        // A block the record cannot hold could never be found again by its owner.
        LLAlloc::Free(raw);
        return nullptr;
    }
    return user;
}

template<class LLAlloc>
void OrvexDefaultAllocator<LLAlloc>::Deallocate(void* block)
{
    if (block == nullptr || TryDeallocate(block))
        return;
    // Freeing what is not ours would hand a foreign address to the system heap.
    char message[160];
    std::snprintf(message, sizeof(message), "A memory block that %s does not own was freed (%p); it is left alone.", GetName(), block);
    LogMessage(message, 0, "", __LINE__, kLogModeError);
}

template<class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::TryDeallocate(void* block)
{
    if (block == nullptr)
        return false;
    if (m_Small.TryFree(block))
        return true;
    // The header is read only once the block is known to be ours.
    if (!m_Record.RemoveIfPresent(block, &defaultalloc_detail::BlockSizes))
        return false;
    LLAlloc::Free(allocation_header::Raw(block));
    return true;
}

template<class LLAlloc>
void* OrvexDefaultAllocator<LLAlloc>::Reallocate(void* block, size_t size, size_t alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    if (m_Small.Contains(block))
    {
        if (alignment <= 16 && m_Small.TryResize(block, size))
            return block;
        void* moved = Allocate(size, alignment);
        if (moved == nullptr)
            return nullptr;
        const size_t oldSize = allocation_header::Size(block);
        std::memcpy(moved, block, size < oldSize ? size : oldSize);
        m_Small.TryFree(block);
        return moved;
    }
    const size_t oldSize = allocation_header::Size(block);
    const size_t oldPadding = allocation_header::Padding(block);
    // Unregister first: once realloc has run the old address may belong to another block.
    m_Record.RemoveIfPresent(block, &defaultalloc_detail::BlockSizes);
    char* raw = static_cast<char*>(LLAlloc::Realloc(allocation_header::Raw(block), allocation_header::RequestSize(size, alignment)));
    if (raw == nullptr)
    {
        Register(block, oldSize);
        return nullptr;
    }
    const size_t newPadding = allocation_header::PaddingFor(raw, alignment);
    if (newPadding != oldPadding)
        std::memmove(raw + newPadding + 8, raw + oldPadding + 8, size < oldSize ? size : oldSize);
    void* user = allocation_header::Write(raw, size, alignment);
    if (!Register(user, size))
    {
        LLAlloc::Free(raw);
        return nullptr;
    }
    return user;
}

template<class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::Contains(const void* block) const
{
    return block != nullptr && (m_Small.Contains(block) || m_Record.Contains(block));
}

template<class LLAlloc>
size_t OrvexDefaultAllocator<LLAlloc>::GetPtrSize(const void* block) const
{
    return allocation_header::Size(block);
}

template<class LLAlloc>
size_t OrvexDefaultAllocator<LLAlloc>::GetAllocatedMemorySize() const
{
    return m_ReportsStatistics ? static_cast<size_t>(m_Small.GetTotals().bytes) + m_Record.Sum().requested : 0;
}

// Small blocks are counted as the record counts a system block: the requested size plus the
// header and the largest padding, so the figures do not depend on which path served a block.
template<class LLAlloc>
size_t OrvexDefaultAllocator<LLAlloc>::GetReservedMemorySize() const
{
    if (!m_ReportsStatistics)
        return 0;
    const SmallBlockHeap::Totals small = m_Small.GetTotals();
    return static_cast<size_t>(small.bytes + small.count * static_cast<int64_t>(defaultalloc_detail::kOverhead)) + m_Record.Sum().reserved;
}

template<class LLAlloc>
size_t OrvexDefaultAllocator<LLAlloc>::GetPeakAllocatedMemorySize() const
{
    return m_ReportsStatistics ? static_cast<size_t>(m_Small.GetTotals().peak) + m_Record.Sum().peak : 0;
}

template<class LLAlloc>
size_t OrvexDefaultAllocator<LLAlloc>::GetBookKeepingMemorySize() const
{
    if (!m_ReportsStatistics)
        return 0;
    return static_cast<size_t>(m_Small.GetTotals().count * static_cast<int64_t>(defaultalloc_detail::kOverhead)) + m_Record.Sum().overhead;
}

template<class LLAlloc>
int OrvexDefaultAllocator<LLAlloc>::GetNumberOfAllocations() const
{
    return m_ReportsStatistics ? static_cast<int>(m_Small.GetTotals().count) + m_Record.Sum().count : 0;
}

template<class LLAlloc>
void OrvexDefaultAllocator<LLAlloc>::FrameMaintenance(bool cleanup)
{
    if (cleanup)
        m_Small.ReleaseUnusedMemory();
}

template class OrvexDefaultAllocator<LowLevelAllocator>;
