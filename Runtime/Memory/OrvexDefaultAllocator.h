// The default heap allocator: system malloc with an AllocationHeader in front of every block
// and a pointer tree that answers ownership questions without touching the block. Serves
// almost every label ("ALLOC_DEFAULT", "ALLOC_GAMEOBJECT", "ALLOC_GFX", "ALLOC_PROFILER").
// Thread-safe: registration and lookups run under its mutex, the system heap outside it.
#pragma once

#include "Runtime/Memory/AllocatedPointerTree.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Threads/Mutex.h"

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

private:
    bool Register(void* user, size_t size);
    void Unregister(void* user, size_t size);

    AllocatedPointerTree m_Tree;
    mutable Mutex m_Mutex;
};
