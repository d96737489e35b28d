// The engine's memory manager: every allocation names a memory label and goes through
// AllocateMemory / ReallocateMemory / FreeMemory, which route it to the label's allocator.
// Stands on the system heap only; callable from any thread once that thread is set up.
// A failed allocation logs one out-of-memory report (none with
// kAllocateOptionReturnNullIfOutOfMemory) and returns null; the process goes on
// (docs/allocation-failure.md).
#pragma once

#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Memory/StackAllocator.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace memorymanager_detail
{
// The general entry points behind the inline TempAlloc fast paths below. Freeing never
// throws, so that callers that must not (delete) can hand over to it as their last step.
void* AllocateMemoryOutOfLine(size_t size, size_t alignment, MemLabelIdentifier label, uint32_t options, const char* file, int line);
void FreeMemoryOutOfLine(void* block, MemLabelIdentifier label) noexcept;
}

// The common case is inline: a TempAlloc block that fits the calling thread's stack and the
// free of its top (with the label known at the call they compile to a pointer bump and a pop;
// the engine's scratch memory sits on hot paths). Everything else goes to the general path out
// of line; the result is the general path's (docs/temp-allocator-fast-path.md).
inline void* AllocateMemory(size_t size, size_t alignment, MemLabelIdentifier label, uint32_t options, const char* file, int line)
{
    if (label == kMemTempAlloc && size - 1 < (size_t(1) << 40))
        if (StackAllocator* stack = stackalloc_detail::CurrentStack())
            if (void* p = stack->AllocateInStack(size, alignment == 0 ? 16 : ((alignment - 1) | 15) + 1))
                return p;
    return memorymanager_detail::AllocateMemoryOutOfLine(size, alignment, label, options, file, line);
}

inline void FreeMemory(void* block, MemLabelIdentifier label)
{
    if (label == kMemTempAlloc)
        if (StackAllocator* stack = stackalloc_detail::CurrentStack(); stack != nullptr && stack->TryFreeTop(block))
            return;
    memorymanager_detail::FreeMemoryOutOfLine(block, label);
}

// FreeMemory for callers that must not throw (it never does).
inline void FreeLabelled(void* block, MemLabelIdentifier label) noexcept
{
    FreeMemory(block, label);
}

void* AllocateLabelled(size_t size, MemLabelIdentifier label, size_t alignment, const char* file, int line);
void* ReallocateMemory(void* block, size_t size, size_t alignment, MemLabelIdentifier label, uint32_t options, const char* file, int line);

template<class LLAlloc> class DynamicHeapAllocator;
struct LowLevelAllocator;

class MemoryManager
{
public:
    static constexpr int kMaxAllocators = 16;
    static constexpr size_t kMainThreadTempSize = 1048576;

    MemoryManager();
    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

    // The three entries show every block to the memory-label observer when one is set (below).
    void* Allocate(size_t size, size_t alignment, MemLabelIdentifier label, uint32_t options, const char* file, int line);
    void* Reallocate(void* block, size_t size, size_t alignment, MemLabelIdentifier label, uint32_t options, const char* file, int line);
    void Deallocate(void* block, MemLabelIdentifier label);
    // Frees through whichever allocator owns the block; a block nobody owns is logged and
    // left alone (it is never handed to the system free).
    void DeallocateByPointer(void* block);

    BaseAllocator* GetAllocatorContainingPtr(const void* block) const;
    BaseAllocator* GetAllocator(MemLabelIdentifier label) const;
    MemLabelIdentifier GetCorrespondingThreadLabel(MemLabelIdentifier label) const;

    // Sets up / tears down the calling thread's allocator state (its TempAlloc stack).
    // Called by the Thread entry; on the main thread the first call creates the allocators
    // and the main thread's cleanup destroys them (the fallback serves from then on).
    void ThreadInitialize(size_t tempStackSize);
    void ThreadCleanup();
    static void ThreadCleanupCurrent();
    // Per-frame upkeep of every registered allocator (cleanup: engine shutdown).
    void FrameMaintenance(bool cleanup);
    // Upkeep of the calling thread's stack only.
    void ThreadFrameMaintenance();

    // Prints and logs the out-of-memory report: the request, its label and every allocator's
    // usage. The allocation paths return null after it (see the header comment).
    void ReportOutOfMemory(size_t size, size_t alignment, MemLabelIdentifier label, int line, const char* file);

    bool IsInitialized() const { return m_Initialized; }
    bool IsActive() const { return m_AllocatorsActive; }
    bool IsSingleAllocatorMode() const { return m_SingleAllocator; }
    int GetAllocatorCount() const { return m_AllocatorCount; }
    BaseAllocator* GetAllocatorAt(int index) const { return m_Allocators[index]; }
    BaseAllocator* GetFallbackAllocator() const;

private:
    // A TempAlloc block of a listed stack while no thread reaches its stack any more (after the
    // thread-local key was deleted at exit).
    bool LateStackBlock(const void* block) const;
    struct MemLabelEntry
    {
        BaseAllocator* allocator;
        MemLabelIdentifier correspondingThreadLabel;
    };

    void* AllocateUnobserved(size_t size, size_t alignment, MemLabelIdentifier label, uint32_t options, const char* file, int line);
    void* ReallocateUnobserved(void* block, size_t size, size_t alignment, MemLabelIdentifier label, uint32_t options, const char* file, int line);
    void DeallocateUnobserved(void* block, MemLabelIdentifier label);
    void InitializeMainThreadAllocators();
    void InitializeDebugAllocator(int guardMode);
    void InitializeDefaultAllocators();
    void RegisterAllocator(BaseAllocator* allocator);
    void PointLabel(MemLabelIdentifier label, BaseAllocator* allocator) { m_Labels[label].allocator = allocator; }
    void HandleFailure(size_t size, size_t alignment, MemLabelIdentifier label, uint32_t options, const char* file, int line);

    int32_t m_AllocatorCount = 0;
    BaseAllocator* m_Allocators[kMaxAllocators] = {};
    bool m_Initialized = false;
    bool m_AllocatorsActive = false;
    bool m_SingleAllocator = false;
    TLSAllocator<StackAllocator>* m_ThreadLocalAllocator = nullptr;
    DynamicHeapAllocator<LowLevelAllocator>* m_FallbackAllocator = nullptr;
    MemLabelEntry m_Labels[kMemLabelCount];
};

// The process-wide manager, built on first use.
MemoryManager& GetMemoryManager();

// Activates the real allocators on the main thread (after SetCurrentThreadAsMainThread).
void InitializeMemoryManager();

// What is live under each label, for tests: an observer sees every block the manager's general
// entries hand out (with its label) and take back, global new and delete included, and may refuse
// an allocation, which then fails as on an exhausted heap (report, null). TempAlloc blocks taken
// and freed on the inline stack path are not shown. Its calls may come from any thread; its own
// allocations are not shown to it. One observer at a time; null removes it.
class MemoryLabelObserver
{
public:
    virtual ~MemoryLabelObserver() = default;
    virtual bool AllowAllocation(size_t /*size*/, MemLabelIdentifier /*label*/) { return true; }
    virtual void OnAllocated(void* block, size_t size, MemLabelIdentifier label) = 0;
    virtual void OnFreed(void* block) = 0;

    // The calling thread's allocations are not shown while one lives (an observer's own records,
    // a copy of them made for a reader).
    class Unobserved
    {
    public:
        Unobserved();
        ~Unobserved();
        Unobserved(const Unobserved&) = delete;
        Unobserved& operator=(const Unobserved&) = delete;

    private:
        bool m_Was;
    };
};
void SetMemoryLabelObserver(MemoryLabelObserver* observer);

// Name of a label for reports: the table's name for 0..131, "Custom" above.
const char* GetMemoryLabelName(MemLabelIdentifier label);

#define ORVEX_MALLOC(label, size) AllocateMemory((size), 16, (label), 0, __FILE__, __LINE__)
#define ORVEX_MALLOC_ALIGNED(label, size, align) AllocateMemory((size), (align), (label), 0, __FILE__, __LINE__)
#define ORVEX_REALLOC(label, block, size) ReallocateMemory((block), (size), 16, (label), 0, __FILE__, __LINE__)
#define ORVEX_FREE(label, block) FreeMemory((block), (label))

// Labelled object construction: ORVEX_NEW(T, kMemX)(args...) and ORVEX_DELETE(p, kMemX).
// A failed allocation answers null and constructs nothing: the compiler may assume placement
// new's address is not null, so constructing there would write through null at whatever place
// the constructor first touches a member. Callers that can go on without the object check.
template<class T>
struct OrvexLabelledNew
{
    MemLabelIdentifier label;
    const char* file;
    int line;
    template<class... Args>
    T* operator()(Args&&... args) const
    {
        void* p = AllocateMemory(sizeof(T), alignof(T), label, 0, file, line);
        if (p == nullptr)
            return nullptr;
        return new (p) T(std::forward<Args>(args)...);
    }
};

template<class T>
inline void OrvexLabelledDelete(T* p, MemLabelIdentifier label)
{
    if (p == nullptr)
        return;
    p->~T();
    FreeMemory(const_cast<void*>(static_cast<const void*>(p)), label);
}

#define ORVEX_NEW(T, label) (OrvexLabelledNew<T>{ (label), __FILE__, __LINE__ })
#define ORVEX_DELETE(p, label) OrvexLabelledDelete((p), (label))
