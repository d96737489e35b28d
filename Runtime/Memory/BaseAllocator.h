// The interface every allocator of the memory manager implements, and the system-heap layer
// (LowLevelAllocator) the heap allocators are built on. Allocators take their bookkeeping
// from the system heap directly, never through the manager, so they can serve the manager.
#pragma once

#include <cstddef>
#include <cstdint>

class BaseAllocator
{
public:
    constexpr explicit BaseAllocator(const char* name) : m_Name(name) {}
    virtual ~BaseAllocator() {}
    BaseAllocator(const BaseAllocator&) = delete;
    BaseAllocator& operator=(const BaseAllocator&) = delete;

    // The manager always passes an alignment that is a power of two of at least 16.
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void* Reallocate(void* block, size_t size, size_t alignment) = 0;
    virtual void Deallocate(void* block) = 0;
    // Frees the block when this allocator owns it; false (and nothing done) otherwise.
    virtual bool TryDeallocate(void* block)
    {
        if (!Contains(block))
            return false;
        Deallocate(block);
        return true;
    }
    virtual bool Contains(const void* block) const = 0;
    virtual size_t GetPtrSize(const void* block) const = 0;
    // Whether the allocator serves the calling thread (the thread-local one: a stack exists).
    virtual bool IsAssigned() const { return true; }
    virtual bool CheckIntegrity() { return true; }
    virtual size_t GetAllocatedMemorySize() const { return m_TotalRequestedBytes; }
    virtual size_t GetReservedMemorySize() const { return m_TotalReservedBytes; }
    virtual size_t GetPeakAllocatedMemorySize() const { return m_PeakRequestedBytes; }
    virtual size_t GetBookKeepingMemorySize() const { return m_BookKeepingMemoryUsage; }
    virtual int GetNumberOfAllocations() const { return m_NumAllocations; }
    virtual void ThreadInitialize(BaseAllocator* /*allocator*/) {}
    virtual void ThreadCleanup() {}
    virtual void FrameMaintenance(bool /*cleanup*/) {}

    const char* GetName() const { return m_Name; }

protected:
    void RegisterAllocation(size_t requested, size_t reserved, size_t overhead)
    {
        m_TotalRequestedBytes += requested;
        m_TotalReservedBytes += reserved;
        m_BookKeepingMemoryUsage += overhead;
        ++m_NumAllocations;
        if (m_TotalRequestedBytes > m_PeakRequestedBytes)
            m_PeakRequestedBytes = m_TotalRequestedBytes;
    }
    void RegisterDeallocation(size_t requested, size_t reserved, size_t overhead)
    {
        m_TotalRequestedBytes -= requested;
        m_TotalReservedBytes -= reserved;
        m_BookKeepingMemoryUsage -= overhead;
        --m_NumAllocations;
    }
    void UpdatePeak()
    {
        if (m_TotalRequestedBytes > m_PeakRequestedBytes)
            m_PeakRequestedBytes = m_TotalRequestedBytes;
    }

    const char* m_Name;
    int32_t m_NumAllocations = 0;
    size_t m_TotalRequestedBytes = 0;
    size_t m_TotalReservedBytes = 0;
    size_t m_PeakRequestedBytes = 0;
    size_t m_BookKeepingMemoryUsage = 0;
};

// The system heap: plain malloc, realloc and free.
struct LowLevelAllocator
{
    static void* Malloc(size_t size);
    static void* Realloc(void* block, size_t size);
    static void Free(void* block);
};

// Zeroed system memory, or null; an overflowing count * size logs
// "Overflow in memory allocator." and gives null.
void* LowLevelCalloc(size_t count, size_t size);

// Shared by the allocators that put an AllocationHeader in front of each block.
namespace allocation_header
{
// System bytes to request for a block of size at alignment (header and padding included).
inline size_t RequestSize(size_t size, size_t alignment) { return size + alignment + 7; }
// Writes the header and the padding fill into raw; returns the user block.
void* Write(void* raw, size_t size, size_t alignment);
inline size_t Size(const void* user) { return static_cast<size_t>(reinterpret_cast<const uint64_t*>(user)[-1] >> 1); }
size_t Padding(const void* user);
inline void* Raw(void* user) { return static_cast<char*>(user) - Padding(user) - 8; }
inline size_t PaddingFor(const void* raw, size_t alignment)
{
    return (alignment - 1) & (static_cast<size_t>(-8) - reinterpret_cast<uintptr_t>(raw));
}
}
