/*
 * Serves heap blocks from the low-level allocator, each with a header in front of the user
 * pointer, and records the live ones. Allocation writes the header before registering the pointer;
 * release asks the record first and reads the header only of a recorded block. The statistics come
 * from the same record.
 */
#include "Runtime/Memory/OrvexDefaultAllocator.h"

#include "Runtime/Core/Logging.h"

#include <cstdio>
#include <cstring>

namespace defaultalloc_detail
{
// A flat charge whatever the alignment: live blocks of 100 and 300 bytes count as 446 reserved.
constexpr size_t kOverhead = 23; // the 8-byte header and up to alignment + 7 of padding

// Rebuilds from the header, on removal, the figures Register added; the two must agree or the
// totals would drift.
void BlockSizes(const void* user, size_t& requested, size_t& reserved, size_t& overhead)
{
    requested = allocation_header::Size(user);
    reserved = requested + kOverhead;
    overhead = kOverhead;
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
    // The header is read only once the block is known to be ours.
    if (!m_Record.RemoveIfPresent(block, &defaultalloc_detail::BlockSizes))
        return false;
    // Freed only after its entry is gone: the heap may at once give the address to another thread,
    // whose new entry a late removal would erase.
    LLAlloc::Free(allocation_header::Raw(block));
    return true;
}

template<class LLAlloc>
void* OrvexDefaultAllocator<LLAlloc>::Reallocate(void* block, size_t size, size_t alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    // Read before realloc, which may release the old block; block must be a live one from this
    // allocator.
    const size_t oldSize = allocation_header::Size(block);
    const size_t oldPadding = allocation_header::Padding(block);
    // Unregister first: once realloc has run the old address may belong to another block.
    m_Record.RemoveIfPresent(block, &defaultalloc_detail::BlockSizes);
    char* raw = static_cast<char*>(LLAlloc::Realloc(allocation_header::Raw(block), allocation_header::RequestSize(size, alignment)));
    if (raw == nullptr)
    {
        // The old block is still the caller's, so it is recorded again under its old size.
        Register(block, oldSize);
        return nullptr;
    }
    // Realloc keeps bytes at their offset from raw, but the padding depends on raw's address. At
    // alignment 64, a raw 16 past a multiple needs 40, one 48 past needs 8, so data moves from raw
    // + 48 to raw + 16.
    const size_t newPadding = allocation_header::PaddingFor(raw, alignment);
    if (newPadding != oldPadding)
        std::memmove(raw + newPadding + 8, raw + oldPadding + 8, size < oldSize ? size : oldSize);
    // Must follow the move: with a larger padding, the new header could overwrite data not yet
    // moved.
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
    return block != nullptr && m_Record.Contains(block);
}

template<class LLAlloc>
size_t OrvexDefaultAllocator<LLAlloc>::GetPtrSize(const void* block) const
{
    return allocation_header::Size(block);
}

template<class LLAlloc>
size_t OrvexDefaultAllocator<LLAlloc>::GetAllocatedMemorySize() const
{
    return m_ReportsStatistics ? m_Record.Sum().requested : 0;
}

template<class LLAlloc>
size_t OrvexDefaultAllocator<LLAlloc>::GetReservedMemorySize() const
{
    return m_ReportsStatistics ? m_Record.Sum().reserved : 0;
}

template<class LLAlloc>
size_t OrvexDefaultAllocator<LLAlloc>::GetPeakAllocatedMemorySize() const
{
    return m_ReportsStatistics ? m_Record.Sum().peak : 0;
}

template<class LLAlloc>
size_t OrvexDefaultAllocator<LLAlloc>::GetBookKeepingMemorySize() const
{
    return m_ReportsStatistics ? m_Record.Sum().overhead : 0;
}

template<class LLAlloc>
int OrvexDefaultAllocator<LLAlloc>::GetNumberOfAllocations() const
{
    return m_ReportsStatistics ? m_Record.Sum().count : 0;
}

// The member bodies are in this source file, so other sources link against the instantiation made
// here.
template class OrvexDefaultAllocator<LowLevelAllocator>;
