// Carving several arrays out of one labelled block, and a page allocator for buffers made of
// fixed pages. GroupAllocation is plain data used by one thread; PageAllocator hands pages
// out from any thread (its page count is atomic) but is freed by its owner alone.
#pragma once

#include "Runtime/Memory/MemoryManager.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class GroupAllocation
{
public:
    static constexpr int kMaxEntries = 16;

    GroupAllocation() = default;

    // Appends an array of count elements. Without a parent (-1), slot is the address of the
    // pointer that receives the array; with one, slot is the offset of that pointer inside
    // the parent's array. Returns the entry's index.
    int Add(uintptr_t slot, int parent, size_t elementSize, size_t count, size_t alignment);
    template<class T>
    int Add(T** slot, size_t count, size_t alignment = alignof(T))
    {
        return Add(reinterpret_cast<uintptr_t>(slot), -1, sizeof(T), count, alignment);
    }
    void AlignToCacheLine();
    // One allocation of the whole plan; stores every array's address into its slot. Null
    // (and nothing stored) when the allocation fails.
    void* Commit(MemLabelIdentifier label);

    size_t GetSize() const { return m_Size; }
    size_t GetAlignment() const { return m_Alignment; }
    size_t GetOffset(int entry) const { return m_Entries[entry].offset; }

private:
    struct Entry
    {
        int32_t parent;
        uint64_t offset;
        uint64_t size;
        uint64_t slot;
    };

    uint64_t m_Size = 0;
    uint64_t m_Count = 0;
    uint64_t m_Alignment = 4;
    Entry m_Entries[kMaxEntries] = {};
};

class PageAllocator
{
public:
    static constexpr int kMaxPages = 8192;

    // Every page is allocated under label and freed under it again at FreeAll.
    PageAllocator(MemLabelIdentifier label, const char* name);
    ~PageAllocator();
    PageAllocator(const PageAllocator&) = delete;
    PageAllocator& operator=(const PageAllocator&) = delete;

    // A page of size bytes, aligned to 128; null (with "%s Page Allocator out of memory...")
    // once kMaxPages pages have been handed out since the last FreeAll.
    void* AllocatePage(size_t size);
    void FreeAll();
    int GetPageCount() const { return m_PageCount.load(); }

private:
    MemLabelIdentifier m_Label;
    const char* m_Name;
    void* m_Pages[kMaxPages];
    std::atomic<int32_t> m_PageCount{ 0 };
};

struct PageBuffer
{
    // Takes its first page (32768 bytes) at once.
    explicit PageBuffer(PageAllocator& allocator);
    void AcquirePage(uint32_t size);

    char* data = nullptr;
    uint32_t used = 0;
    uint32_t pageSize = 0;
    PageAllocator* allocator;
};
