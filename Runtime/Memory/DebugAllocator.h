// The allocator of debug-allocator mode ("ALLOC_DEBUG", command-line option
// "debugallocator"): every block gets its own mapping that ends in a guard page right after
// the block, and addresses are never reused, so overruns and use after free fault at once.
// Thread-safe: addresses are reserved with an atomic add, statistics under a mutex.
#pragma once

#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Threads/Mutex.h"

#include <atomic>

enum DebugGuardMode : int32_t
{
    kDebugGuardNone = 0,
    kDebugGuardReadOnly = 1,
    kDebugGuardNoAccess = 2,
};

class DebugAllocator : public BaseAllocator
{
public:
    explicit DebugAllocator(const char* name);
    ~DebugAllocator() override {}

    void SetGuardMode(DebugGuardMode mode) { m_GuardMode = mode; }
    DebugGuardMode GetGuardMode() const { return m_GuardMode; }

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* block, size_t size, size_t alignment) override;
    void Deallocate(void* block) override;
    bool Contains(const void* block) const override;
    size_t GetPtrSize(const void* block) const override;

protected:
    // Maps bytes read-write near the hint (the system may place it elsewhere); null when the
    // system refuses. Virtual so that a test can refuse mappings the way a full address space does.
    virtual void* MapRange(void* hint, size_t bytes);

private:
    size_t m_PageSize;
    size_t m_ReservationGranule;
    DebugGuardMode m_GuardMode = kDebugGuardNoAccess;
    Mutex m_Mutex;
    std::atomic<uint64_t> m_NextAddress;
};
