#include "Runtime/Memory/GroupAllocation.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"

#include <cassert>
#include <cstdio>
#include <cstring>

int GroupAllocation::Add(uintptr_t slot, int parent, size_t elementSize, size_t count, size_t alignment)
{
    assert(m_Count < kMaxEntries && "GroupAllocation holds at most kMaxEntries arrays");
    if (alignment == 0)
        alignment = 1;
    Entry& entry = m_Entries[m_Count];
    entry.parent = parent;
    entry.size = elementSize * count;
    entry.offset = (m_Size + alignment - 1) & ~uint64_t(alignment - 1);
    entry.slot = slot;
    m_Size = entry.offset + entry.size;
    m_Alignment = ((m_Alignment - 1) | (alignment - 1)) + 1;
    return static_cast<int>(m_Count++);
}

void GroupAllocation::AlignToCacheLine()
{
    m_Size = (m_Size + 63) & ~uint64_t(63);
    if (m_Alignment < 64)
        m_Alignment = 64;
}

void* GroupAllocation::Commit(MemLabelIdentifier label)
{
    char* block = static_cast<char*>(AllocateMemory(m_Size, m_Alignment, label, 0, __FILE__, __LINE__));
    if (block == nullptr)
        return nullptr;
    for (uint64_t i = 0; i < m_Count; ++i)
    {
        const Entry& entry = m_Entries[i];
        char* address = block + entry.offset;
        void* slot = entry.parent < 0 ? reinterpret_cast<void*>(entry.slot) : block + m_Entries[entry.parent].offset + entry.slot;
        std::memcpy(slot, &address, sizeof(address));
    }
    return block;
}

PageAllocator::PageAllocator(MemLabelIdentifier label, const char* name) : m_Label(label), m_Name(name)
{
}

PageAllocator::~PageAllocator()
{
    FreeAll();
}

void* PageAllocator::AllocatePage(size_t size)
{
    const int32_t index = m_PageCount.fetch_add(1);
    if (index < kMaxPages)
    {
        void* page = AllocateMemory(size, 128, m_Label, 0, __FILE__, __LINE__);
        m_Pages[index] = page;
        return page;
    }
    char message[256];
    std::snprintf(message, sizeof(message), "%s Page Allocator out of memory. Maximum allowed memory: %s", m_Name,
                  FormatByteSize(int64_t(268435456)).c_str());
    LogMessage(message, 0, "", __LINE__, kLogModeError | kLogModeFatal);
    return nullptr;
}

void PageAllocator::FreeAll()
{
    int32_t count = m_PageCount.load();
    if (count > kMaxPages)
        count = kMaxPages;
    for (int32_t i = 0; i < count; ++i)
        FreeMemory(m_Pages[i], m_Label);
    m_PageCount.store(0);
}

PageBuffer::PageBuffer(PageAllocator& owner) : allocator(&owner)
{
    AcquirePage(32768);
}

void PageBuffer::AcquirePage(uint32_t size)
{
    used = 0;
    data = static_cast<char*>(allocator->AllocatePage(size));
    pageSize = size;
}
