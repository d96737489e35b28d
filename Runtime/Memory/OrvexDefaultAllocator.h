// The default heap allocator ("ALLOC_DEFAULT", "ALLOC_GAMEOBJECT", "ALLOC_GFX",
// "ALLOC_PROFILER", and through IphoneNewLabelAllocator global new and delete). Every block,
// small or large, is a system malloc of its size plus the alignment and 7 bytes, carrying an
// AllocationHeader (so GetPtrSize is the requested size) and recorded in a sharded pointer
// record that answers ownership without touching the block. Thread-safe; see
// docs/default-heap.md.
#pragma once

#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/ShardedPointerRecord.h"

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

    // The record's figures.
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetPeakAllocatedMemorySize() const override;
    size_t GetBookKeepingMemorySize() const override;
    int GetNumberOfAllocations() const override;

protected:
    // reportsStatistics false: the getters report 0 (the allocator behind global new).
    OrvexDefaultAllocator(const char* name, bool reportsStatistics) : BaseAllocator(name), m_Record(reportsStatistics), m_ReportsStatistics(reportsStatistics) {}

private:
    bool Register(void* user, size_t size);

    ShardedPointerRecord m_Record;
    bool m_ReportsStatistics;
};
