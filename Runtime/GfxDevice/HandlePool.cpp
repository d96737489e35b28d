/*
 * Allocation pops the free list's head, or appends one entry when the head equals the entry count;
 * freeing checks the handle and pushes its index back.
 */
#include "Runtime/GfxDevice/HandlePool.h"

HandlePool::HandlePool(MemLabelIdentifier) { m_Entries.push_back(kIndexMask); }

uint32_t HandlePool::Allocate()
{
    const uint32_t index = m_FreeHead;
    if (index == m_Entries.size())
    {
        if (index > kIndexMask - 1)
            return 0;
        m_Entries.push_back(index); // generation 0
        m_FreeHead = index + 1;
        return index;
    }
    const uint32_t entry = m_Entries[index];
    // With entry 0x00000004 at index 2, the head becomes 4 and the handle 0x01000002.
    m_FreeHead = entry & kIndexMask;
    // The next generation, so copies of the handle this index had before stay dead.
    const uint32_t handle = ((entry & ~kIndexMask) + (1u << 24)) | index;
    m_Entries[index] = handle;
    return handle;
}

bool HandlePool::IsLive(uint32_t handle) const
{
    const uint32_t index = handle & kIndexMask;
    return index != 0 && index < m_Entries.size() && m_Entries[index] == handle;
}

void HandlePool::Free(uint32_t handle)
{
    if (!IsLive(handle))
        return;
    const uint32_t index = handle & kIndexMask;
    m_Entries[index] = (m_Entries[index] & ~kIndexMask) | m_FreeHead;
    m_FreeHead = index;
}

void HandlePool::FreeAll()
{
    // A free entry's link names another free index or the end, so Free ignores it.
    for (uint32_t i = 1; i < m_Entries.size(); ++i)
        Free(m_Entries[i]);
}
