// The default heap allocator: system malloc with an AllocationHeader in front of every block
// and a pointer tree that answers ownership questions without touching the block. Serves
// almost every label ("ALLOC_DEFAULT", "ALLOC_GAMEOBJECT", "ALLOC_GFX", "ALLOC_PROFILER").
// Thread-safe: registration and lookups run under its lock, the system heap outside it.
#pragma once

#include "Runtime/Memory/AllocatedPointerTree.h"
#include "Runtime/Memory/BaseAllocator.h"

#include <mutex>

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
    // Both run with m_Lock held. Nothing under the lock logs or allocates through the
    // manager (the logging path allocates), so a plain non-recursive lock does.
    AllocatedPointerTree::InsertResult RegisterLocked(void* user, size_t size);
    void UnregisterLocked(void* user, size_t size);
    bool Register(void* user, size_t size);

    AllocatedPointerTree m_Tree;
    mutable std::mutex m_Lock;
};
