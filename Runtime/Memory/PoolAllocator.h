// Fixed-size blocks from page-sized bubbles taken from the memory manager, recycled through
// an intrusive free list and returned only when the pool is destroyed. Process-lifetime
// pools join the pool registry, which destroys them at shutdown. A pool is not
// synchronised: one thread, or its owner's lock.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Memory/MemoryManager.h"

class PoolAllocator
{
public:
    // The flag and the name are accepted for callers' sake and not kept.
    PoolAllocator(MemLabelIdentifier label, bool flag, const char* name, uint32_t blockSize, uint32_t bubbleSize, uint32_t alignment = 16);
    ~PoolAllocator();
    PoolAllocator(const PoolAllocator&) = delete;
    PoolAllocator& operator=(const PoolAllocator&) = delete;

    void* Allocate(uint32_t size);
    void* Allocate() { return Allocate(m_BlockSize); }
    void Deallocate(void* block);

    void SetGrowthAllowed(bool allowed) { m_GrowthAllowed = allowed; }
    uint32_t GetBlockSize() const { return m_BlockSize; }
    uint32_t GetBubbleSize() const { return m_BubbleSize; }
    uint32_t GetBlocksPerBubble() const { return m_BlocksPerBubble; }
    size_t GetBubbleCount() const { return m_Bubbles.size(); }
    MemLabelIdentifier GetMemLabel() const { return m_Label; }

private:
    void AddBubble();

    uint32_t m_BlockSize;
    uint32_t m_BubbleSize;
    uint32_t m_BlocksPerBubble;
    dynamic_array<void*> m_Bubbles;
    void* m_FreeList = nullptr;
    bool m_GrowthAllowed = true;
    uint32_t m_Alignment;
    MemLabelIdentifier m_Label;
};

// Enters a process-lifetime pool (allocated under kMemPoolAlloc) into the registry. owner, when
// given, is where the pool's owner keeps it: the registry's cleanup sets it to null there, so an
// engine started again in this process makes a fresh pool instead of using the freed one.
void RegisterPool(PoolAllocator* pool, PoolAllocator** owner = nullptr);
// The registry's cleanup: destroys and frees every registered pool, then the registry.
void DestroyRegisteredPools();
