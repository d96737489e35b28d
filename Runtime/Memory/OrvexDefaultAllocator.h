// The default heap allocator: system malloc with an AllocationHeader in front of every block
// and a record of live blocks that answers ownership questions without touching the block.
// Serves almost every label ("ALLOC_DEFAULT", "ALLOC_GAMEOBJECT", "ALLOC_GFX",
// "ALLOC_PROFILER"). Thread-safe: the record is sharded by address with one lock per shard;
// the system heap calls run outside the locks.
#pragma once

#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/ShardedPointerRecord.h"

template<class LLAlloc>
class OrvexDefaultAllocator : public BaseAllocator
{
public:
    explicit OrvexDefaultAllocator(const char* name) : BaseAllocator(name) {}
    ~OrvexDefaultAllocator() override {}

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* block, size_t size, size_t alignment) override;
    void Deallocate(void* block) override;
    // The ownership test and the unregistration under one lock.
    bool TryDeallocate(void* block) override;
    bool Contains(const void* block) const override;
    size_t GetPtrSize(const void* block) const override;

    // Sums over the shards; the peak is the sum of the shards' peaks.
    size_t GetAllocatedMemorySize() const override { return m_Record.Sum().requested; }
    size_t GetReservedMemorySize() const override { return m_Record.Sum().reserved; }
    size_t GetPeakAllocatedMemorySize() const override { return m_Record.Sum().peak; }
    size_t GetBookKeepingMemorySize() const override { return m_Record.Sum().overhead; }
    int GetNumberOfAllocations() const override { return m_Record.Sum().count; }

private:
    bool Register(void* user, size_t size);

    ShardedPointerRecord m_Record;
};
