// The default heap allocator ("ALLOC_DEFAULT", "ALLOC_GAMEOBJECT", "ALLOC_GFX",
// "ALLOC_PROFILER", and through IphoneNewLabelAllocator global new and delete). Blocks of up
// to 16,368 bytes at alignment 16 come from a SmallBlockHeap (address ranges the allocator
// reserved itself, per-thread caches, ownership by a range test); larger or more aligned
// blocks from the system heap, recorded in a sharded pointer record. Every block carries an
// AllocationHeader, so GetPtrSize is the requested size. Thread-safe; see docs/default-heap.md.
#pragma once

#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/ShardedPointerRecord.h"
#include "Runtime/Memory/SmallBlockHeap.h"

template<class LLAlloc>
class OrvexDefaultAllocator : public BaseAllocator
{
public:
    explicit OrvexDefaultAllocator(const char* name) : OrvexDefaultAllocator(name, true) {}
    ~OrvexDefaultAllocator() override {}

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* block, size_t size, size_t alignment) override;
    // A block this allocator does not own is logged and left alone.
    void Deallocate(void* block) override;
    bool TryDeallocate(void* block) override;
    bool Contains(const void* block) const override;
    size_t GetPtrSize(const void* block) const override;

    // The small blocks' counts plus the record's; the peak is the sum of the two peaks.
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetPeakAllocatedMemorySize() const override;
    size_t GetBookKeepingMemorySize() const override;
    int GetNumberOfAllocations() const override;
    // With cleanup (engine shutdown) the pages of unused spans go back to the system.
    void FrameMaintenance(bool cleanup) override;

    // The memory manager's fast path serves small blocks of the allocator's labels from it.
    SmallBlockHeap& GetSmallBlockHeap() { return m_Small; }

protected:
    // reportsStatistics false: the getters report 0 (the allocator behind global new).
    // Its small blocks are then not counted at all.
    OrvexDefaultAllocator(const char* name, bool reportsStatistics)
        : BaseAllocator(name), m_Small(SmallBlockHeap::kDefaultReserve, reportsStatistics), m_ReportsStatistics(reportsStatistics)
    {
    }

private:
    void* AllocateLarge(size_t size, size_t alignment);
    bool Register(void* user, size_t size);

    SmallBlockHeap m_Small;
    ShardedPointerRecord m_Record;
    bool m_ReportsStatistics;
};
