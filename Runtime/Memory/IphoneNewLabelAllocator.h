// The allocator behind global new and delete ("IOS new_delete"): the system heap, plus a
// record of its own blocks. Linux has no malloc_size that is safe for foreign or interior
// pointers, so ownership comes from a sharded pointer record and the requested size from a 16-byte
// header in front of each block; foreign pointers are never read. Thread-safe.
#pragma once

#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/ShardedPointerRecord.h"

class IphoneNewLabelAllocator : public BaseAllocator
{
public:
    explicit IphoneNewLabelAllocator(const char* name) : BaseAllocator(name) {}
    ~IphoneNewLabelAllocator() override {}

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* block, size_t size, size_t alignment) override;
    void Deallocate(void* block) override;
    bool TryDeallocate(void* block) override;
    bool Contains(const void* block) const override;
    size_t GetPtrSize(const void* block) const override;

private:
    bool Register(void* user);
    void Unregister(void* user);

    ShardedPointerRecord m_Record;
};
