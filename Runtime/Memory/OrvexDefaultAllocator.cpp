#include "Runtime/Memory/OrvexDefaultAllocator.h"

#include <cstring>

namespace defaultalloc_detail
{
constexpr size_t kOverhead = 23; // the 8-byte header and up to alignment + 7 of padding
}

template<class LLAlloc>
AllocatedPointerTree::InsertResult OrvexDefaultAllocator<LLAlloc>::RegisterLocked(void* user, size_t size)
{
    const size_t nodesBefore = m_Tree.GetNodeBytes();
    const AllocatedPointerTree::InsertResult result = m_Tree.Insert(user);
    if (result != AllocatedPointerTree::kInserted)
        return result;
    m_BookKeepingMemoryUsage += m_Tree.GetNodeBytes() - nodesBefore;
    RegisterAllocation(size, size + defaultalloc_detail::kOverhead, defaultalloc_detail::kOverhead);
    return result;
}

template<class LLAlloc>
void OrvexDefaultAllocator<LLAlloc>::UnregisterLocked(void* user, size_t size)
{
    const size_t nodesBefore = m_Tree.GetNodeBytes();
    m_Tree.Remove(user);
    m_BookKeepingMemoryUsage -= nodesBefore - m_Tree.GetNodeBytes();
    RegisterDeallocation(size, size + defaultalloc_detail::kOverhead, defaultalloc_detail::kOverhead);
}

template<class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::Register(void* user, size_t size)
{
    AllocatedPointerTree::InsertResult result;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        result = RegisterLocked(user, size);
    }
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
        // A block the tree cannot record could never be found again by its owner.
        LLAlloc::Free(raw);
        return nullptr;
    }
    return user;
}

template<class LLAlloc>
void OrvexDefaultAllocator<LLAlloc>::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        UnregisterLocked(block, allocation_header::Size(block));
    }
    LLAlloc::Free(allocation_header::Raw(block));
}

template<class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::TryDeallocate(void* block)
{
    if (block == nullptr)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (!m_Tree.Contains(block))
            return false;
        // Only now is the header known to be ours to read.
        UnregisterLocked(block, allocation_header::Size(block));
    }
    LLAlloc::Free(allocation_header::Raw(block));
    return true;
}

template<class LLAlloc>
void* OrvexDefaultAllocator<LLAlloc>::Reallocate(void* block, size_t size, size_t alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    const size_t oldSize = allocation_header::Size(block);
    const size_t oldPadding = allocation_header::Padding(block);
    // Unregister first: once realloc has run the old address may belong to another block.
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        UnregisterLocked(block, oldSize);
    }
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
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Tree.Contains(block);
}

template<class LLAlloc>
size_t OrvexDefaultAllocator<LLAlloc>::GetPtrSize(const void* block) const
{
    return allocation_header::Size(block);
}

template class OrvexDefaultAllocator<LowLevelAllocator>;
