// Heap allocator over TLSF pools taken from the system heap, with a direct path for large
// requests. The memory manager's fallback allocator ("ALLOC_FALLBACK") is one: it serves
// every label before the manager is active and after it has shut down. Thread-safe when
// constructed with locking (the fallback is); the mutex is recursive because reallocation
// allocates and frees under it.
#pragma once

#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Threads/Mutex.h"

namespace tlsf { struct Control; }

template<class LLAlloc>
class DynamicHeapAllocator : public BaseAllocator
{
public:
    DynamicHeapAllocator(size_t poolSize, size_t smallThreshold, bool useLocking, const char* name);
    ~DynamicHeapAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* block, size_t size, size_t alignment) override;
    void Deallocate(void* block) override;
    bool TryDeallocate(void* block) override;
    bool Contains(const void* block) const override;
    size_t GetPtrSize(const void* block) const override;
    // Checks every pool and prints each of its blocks to the standard output ("\t%p %s size:
    // %x (%p)\n": the block, used or free, its size, its header); answers true.
    bool CheckIntegrity() override;

    // Pools currently held (small and large lists together).
    int GetPoolCount() const;

private:
    struct PoolElement
    {
        PoolElement* prev;
        PoolElement* next;
        tlsf::Control* control;
        char* memory;
        uint32_t size;
        uint32_t liveBlocks;
    };
    struct PoolList
    {
        PoolElement* front = nullptr;
        PoolElement* back = nullptr;
    };
    struct LargeAllocation
    {
        LargeAllocation* next;
        void* raw;
        void* user;
        size_t total;
        size_t size;
    };

    void* AllocateFromPools(PoolList& list, size_t size, size_t blockSize, size_t alignment);
    void* AllocateDirect(size_t size, size_t alignment);
    PoolElement* FindPool(const void* block) const;
    LargeAllocation* FindLarge(const void* block) const;
    PoolList& ListOf(const PoolElement* pool);
    static void Unlink(PoolList& list, PoolElement* pool);
    static void PushFront(PoolList& list, PoolElement* pool);

    size_t m_SmallThreshold;
    PoolList m_SmallPools;
    PoolList m_LargePools;
    mutable Mutex m_Mutex;
    bool m_UseLocking;
    size_t m_PoolSize;
    LargeAllocation* m_LargeAllocations = nullptr;
};
