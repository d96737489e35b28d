#include "Runtime/Memory/MemoryManager.h"

#include "Runtime/Core/CommandLine.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/DebugAllocator.h"
#include "Runtime/Memory/DynamicHeapAllocator.h"
#include "Runtime/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/Memory/OrvexDefaultAllocator.h"
#include "Runtime/Memory/StackAllocator.h"
#include "Runtime/Memory/ThreadsafeLinearAllocator.h"
#include "Runtime/Threads/CurrentThread.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

namespace memorymanager_detail
{
typedef DynamicHeapAllocator<LowLevelAllocator> FallbackAllocator;
typedef OrvexDefaultAllocator<LowLevelAllocator> DefaultAllocator;
typedef TLSAllocator<StackAllocator> ThreadLocalAllocator;

// The manager and its allocators live here, placement-constructed in creation order and
// never returned, so that allocation works from the first static initialiser on without
// touching the system heap for the manager itself.
constexpr size_t kArenaSize = 15232;
alignas(64) unsigned char s_Arena[kArenaSize];
size_t s_ArenaUsed = 0;
MemoryManager* s_Manager = nullptr;

// Mirrors MemoryManager::IsActive for the entry points at the end of this file.
constinit bool g_AllocatorsActive = false;


constexpr size_t Rounded(size_t size) { return (size + 63) & ~size_t(63); }
// Manager, fallback, the six normal allocators and the thread-local allocator; the debug
// allocator takes the place of the six in debug-allocator mode.
static_assert(Rounded(sizeof(MemoryManager)) + Rounded(sizeof(FallbackAllocator)) + 4 * Rounded(sizeof(DefaultAllocator))
                  + Rounded(sizeof(ThreadsafeLinearAllocator)) + Rounded(sizeof(IphoneNewLabelAllocator))
                  + Rounded(sizeof(ThreadLocalAllocator)) + Rounded(sizeof(DebugAllocator)) <= kArenaSize,
              "the static arena holds every allocator the manager can make");

void* ArenaAllocate(size_t size)
{
    const size_t start = (s_ArenaUsed + 63) & ~size_t(63);
    if (start + size > kArenaSize)
        __builtin_trap();
    s_ArenaUsed = start + size;
    return s_Arena + start;
}

template<class T, class... Args>
T* ArenaNew(Args&&... args)
{
    return new (ArenaAllocate(sizeof(T))) T(std::forward<Args>(args)...);
}

struct LabelNameTable
{
    const char* names[kMemLabelCount];
    constexpr LabelNameTable() : names{}
    {
#define ORVEX_MEMORY_LABEL(id, name) names[id] = #name;
#include "Runtime/Memory/MemoryLabels.def"
#undef ORVEX_MEMORY_LABEL
    }
};
constexpr LabelNameTable kLabelNames;

// Debug-allocator mode and its guard page come from the command line ("debugallocator").
// "-debugallocator" selects it; the first character of its first value picks the guard:
// '0' none, '1' a read-only page, anything else (or no value) an inaccessible page.
bool DebugAllocatorRequested(DebugGuardMode& mode)
{
    mode = kDebugGuardNoAccess;
    if (!HasArgument("debugallocator"))
        return false;
    const core::string value = GetFirstValueForArgument("debugallocator");
    if (!value.empty() && value[0] == '0')
        mode = kDebugGuardNone;
    else if (!value.empty() && value[0] == '1')
        mode = kDebugGuardReadOnly;
    return true;
}

// At least 16, a power of two stays itself; 0 is taken as 1.
inline size_t NormalizeAlignment(size_t alignment) { return alignment == 0 ? 16 : ((alignment - 1) | 15) + 1; }

// True (after logging "Overflow in memory allocator.") when size cannot be served at any
// alignment: the headers and padding would not fit in 64 bits.
bool SizeOverflows(size_t size, size_t alignment, uint32_t options)
{
    const size_t margin = NormalizeAlignment(alignment) + 65536;
    size_t total;
    if (!__builtin_add_overflow(size, margin, &total))
        return false;
    const bool quiet = (options & kAllocateOptionReturnNullIfOutOfMemory) != 0;
    LogMessage("Overflow in memory allocator.", 0, "", __LINE__, quiet ? kLogModeScriptingWarning : (kLogModeError | kLogModeFatal));
    return true;
}

bool IsTempLabel(MemLabelIdentifier label) { return label >= kMemTempLabels && label <= kMemTempOverflow; }
}

MemoryManager& GetMemoryManager()
{
    using namespace memorymanager_detail;
    if (s_Manager == nullptr)
        s_Manager = ArenaNew<MemoryManager>();
    return *s_Manager;
}

MemoryManager::MemoryManager()
{
    using namespace memorymanager_detail;
    m_FallbackAllocator = ArenaNew<FallbackAllocator>(1048576, 0, true, "ALLOC_FALLBACK");
    for (MemLabelEntry& entry : m_Labels)
        entry = MemLabelEntry{ m_FallbackAllocator, 0 };
}

BaseAllocator* MemoryManager::GetFallbackAllocator() const
{
    return m_FallbackAllocator;
}

void MemoryManager::RegisterAllocator(BaseAllocator* allocator)
{
    if (m_AllocatorCount >= kMaxAllocators)
        __builtin_trap();
    m_Allocators[m_AllocatorCount++] = allocator;
}

void MemoryManager::InitializeDebugAllocator(int guardMode)
{
    using namespace memorymanager_detail;
    DebugAllocator* debug = ArenaNew<DebugAllocator>("ALLOC_DEBUG");
    debug->SetGuardMode(static_cast<DebugGuardMode>(guardMode));
    RegisterAllocator(debug);
    for (MemLabelIdentifier label = 0; label < kMemLabelCount; ++label)
        PointLabel(label, debug);
    m_SingleAllocator = true;
}

void MemoryManager::InitializeDefaultAllocators()
{
    using namespace memorymanager_detail;
    BaseAllocator* defaultAllocator = ArenaNew<DefaultAllocator>("ALLOC_DEFAULT");
    RegisterAllocator(defaultAllocator);
    for (MemLabelIdentifier label = 0; label < kMemLabelCount; ++label)
        PointLabel(label, defaultAllocator);

    BaseAllocator* jobAllocator = ArenaNew<ThreadsafeLinearAllocator>(262144, 64, "ALLOC_TEMP_JOB");
    RegisterAllocator(jobAllocator);
    PointLabel(kMemTempJobAlloc, jobAllocator);

    BaseAllocator* newDelete = ArenaNew<IphoneNewLabelAllocator>("IOS new_delete");
    RegisterAllocator(newDelete);
    PointLabel(kMemNewDelete, newDelete);

    BaseAllocator* gameObject = ArenaNew<DefaultAllocator>("ALLOC_GAMEOBJECT");
    RegisterAllocator(gameObject);
    PointLabel(kMemBaseObject, gameObject);

    BaseAllocator* gfx = ArenaNew<DefaultAllocator>("ALLOC_GFX");
    RegisterAllocator(gfx);
    for (MemLabelIdentifier label : { kMemTexture, kMemBatchedGeometry, kMemVertexData, kMemGeometry, kMemImmediateGeometry, kMemDynamicGeometry })
        PointLabel(label, gfx);

    BaseAllocator* profiler = ArenaNew<DefaultAllocator>("ALLOC_PROFILER");
    RegisterAllocator(profiler);
    for (MemLabelIdentifier label : { kMemMemoryProfilerString, kMemMemoryProfiler, kMemProfiler })
        PointLabel(label, profiler);
}

void MemoryManager::InitializeMainThreadAllocators()
{
    using namespace memorymanager_detail;
    DebugGuardMode guardMode;
    if (DebugAllocatorRequested(guardMode))
        InitializeDebugAllocator(guardMode);
    else if (!m_SingleAllocator)
        InitializeDefaultAllocators();

    m_ThreadLocalAllocator = ArenaNew<ThreadLocalAllocator>("ALLOC_TEMP_THREAD");
    m_Labels[kMemTempAlloc] = MemLabelEntry{ m_ThreadLocalAllocator, kMemTempJobAlloc };
    RegisterAllocator(m_ThreadLocalAllocator);

    m_Initialized = true;
    m_AllocatorsActive = true;
    memorymanager_detail::g_AllocatorsActive = true;
}

BaseAllocator* MemoryManager::GetAllocator(MemLabelIdentifier label) const
{
    if (m_SingleAllocator && m_AllocatorCount > 0)
        return m_Allocators[0];
    if (label < 0 || label >= kMemLabelCount)
        label = kMemDefault;
    return m_Labels[label].allocator;
}

MemLabelIdentifier MemoryManager::GetCorrespondingThreadLabel(MemLabelIdentifier label) const
{
    if (label < 0 || label >= kMemLabelCount)
        return label;
    const MemLabelIdentifier corresponding = m_Labels[label].correspondingThreadLabel;
    return corresponding != 0 ? corresponding : label;
}

namespace memorymanager_detail
{
std::atomic<MemoryLabelObserver*> g_Observer{ nullptr };
// The observer's own allocations (its records) are not shown to it, so that it may allocate.
thread_local bool t_InObserver = false;

// Calls into the observer under way on any thread: the observer is not taken away (and so not
// destroyed by its owner) while one runs.
std::atomic<int> g_ObserverCalls{ 0 };

// The observer for one allocation, held until the allocation is done with it. Without an
// observer the cost is one load; with one, the count goes up before the observer is read again,
// so a removal that has emptied the pointer either sees the count or is seen as null.
class ObserverUse
{
public:
    ObserverUse()
    {
        if (t_InObserver || g_Observer.load(std::memory_order_acquire) == nullptr)
            return;
        g_ObserverCalls.fetch_add(1, std::memory_order_seq_cst);
        observer = g_Observer.load(std::memory_order_seq_cst);
        if (observer == nullptr)
            g_ObserverCalls.fetch_sub(1, std::memory_order_release);
        else
            counted = true;
    }
    ~ObserverUse()
    {
        if (counted)
            g_ObserverCalls.fetch_sub(1, std::memory_order_release);
    }
    ObserverUse(const ObserverUse&) = delete;
    ObserverUse& operator=(const ObserverUse&) = delete;

    MemoryLabelObserver* observer = nullptr;

private:
    bool counted = false;
};

typedef MemoryLabelObserver::Unobserved ObserverScope;

// Whether the observer lets the allocation go ahead; it is asked unobserved, so it may allocate.
bool ObserverAllows(MemoryLabelObserver& observer, size_t size, MemLabelIdentifier label)
{
    ObserverScope scope;
    return observer.AllowAllocation(size, label);
}
}

MemoryLabelObserver::Unobserved::Unobserved() : m_Was(memorymanager_detail::t_InObserver)
{
    memorymanager_detail::t_InObserver = true;
}

MemoryLabelObserver::Unobserved::~Unobserved()
{
    memorymanager_detail::t_InObserver = m_Was;
}

void SetMemoryLabelObserver(MemoryLabelObserver* observer)
{
    memorymanager_detail::g_Observer.store(observer, std::memory_order_seq_cst);
    // The observer going may be destroyed as this returns: calls other threads began with it end
    // first.
    while (memorymanager_detail::g_ObserverCalls.load(std::memory_order_acquire) != 0)
        std::this_thread::yield();
}

void* MemoryManager::Allocate(size_t size, size_t alignment, MemLabelIdentifier label, uint32_t options, const char* file, int line)
{
    using namespace memorymanager_detail;
    ObserverUse use;
    MemoryLabelObserver* observer = use.observer;
    if (observer == nullptr)
        return AllocateUnobserved(size, alignment, label, options, file, line);
    if (!ObserverAllows(*observer, size, label))
    {
        // Refused as an exhausted heap would refuse it: reported, and null to the caller.
        HandleFailure(size, alignment, label, options, file, line);
        return nullptr;
    }
    void* p = AllocateUnobserved(size, alignment, label, options, file, line);
    if (p != nullptr)
    {
        ObserverScope scope;
        observer->OnAllocated(p, size, label);
    }
    return p;
}

void* MemoryManager::Reallocate(void* block, size_t size, size_t alignment, MemLabelIdentifier label, uint32_t options, const char* file, int line)
{
    using namespace memorymanager_detail;
    ObserverUse use;
    MemoryLabelObserver* observer = use.observer;
    if (observer == nullptr)
        return ReallocateUnobserved(block, size, alignment, label, options, file, line);
    if (block == nullptr)
        return Allocate(size, alignment, label, options, file, line);
    if (size == 0)
    {
        Deallocate(block, label);
        return nullptr;
    }
    if (!ObserverAllows(*observer, size, label))
    {
        // Refused as an exhausted heap would refuse it: reported, and null to the caller.
        HandleFailure(size, alignment, label, options, file, line);
        return nullptr;
    }
    void* p = ReallocateUnobserved(block, size, alignment, label, options, file, line);
    if (p != nullptr)
    {
        ObserverScope scope;
        observer->OnFreed(block);
        observer->OnAllocated(p, size, label);
    }
    return p;
}

void MemoryManager::Deallocate(void* block, MemLabelIdentifier label)
{
    using namespace memorymanager_detail;
    if (block != nullptr)
    {
        ObserverUse use;
        if (use.observer != nullptr)
        {
            ObserverScope scope;
            use.observer->OnFreed(block);
        }
    }
    DeallocateUnobserved(block, label);
}

void MemoryManager::HandleFailure(size_t size, size_t alignment, MemLabelIdentifier label, uint32_t options, const char* file, int line)
{
    // The report is the whole reaction: the caller gets null and the program goes on.
    if ((options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
        ReportOutOfMemory(size, alignment, label, line, file);
}

void* MemoryManager::AllocateUnobserved(size_t size, size_t alignment, MemLabelIdentifier label, uint32_t options, const char* file, int line)
{
    using namespace memorymanager_detail;
    for (;;)
    {
        if (size == 0)
            size = 1;
        if (SizeOverflows(size, alignment, options))
            return nullptr;
        alignment = NormalizeAlignment(alignment);
        // Before the allocators exist and after they are gone the fallback's answer is passed
        // on as it is: the report lists the allocators and their usage, and there are none.
        if (!m_AllocatorsActive)
            return m_FallbackAllocator->Allocate(size, alignment);
        void* p;
        if (label == kMemTempAlloc)
        {
            StackAllocator* stack = ThreadLocalAllocator::GetCurrentStack();
            p = stack != nullptr ? stack->Allocate(size, alignment) : nullptr;
            if (p == nullptr)
            {
                // No stack on this thread, or its overflow allocator failed.
                label = kMemTempOverflow;
                continue;
            }
        }
        else
            p = GetAllocator(label)->Allocate(size, alignment);
        if (p == nullptr)
            HandleFailure(size, alignment, label, options, file, line);
        return p;
    }
}

void MemoryManager::DeallocateUnobserved(void* block, MemLabelIdentifier label)
{
    if (block == nullptr)
        return;
    if (!m_AllocatorsActive)
    {
        DeallocateByPointer(block);
        return;
    }
    if (label == kMemTempAlloc)
    {
        if (StackAllocator* stack = memorymanager_detail::ThreadLocalAllocator::GetCurrentStack())
        {
            stack->TryDeallocate(block);
            return;
        }
        // After the thread-local key was deleted at exit a thread still running frees the
        // blocks of its stack here: they stay in the stack's memory, which no other allocator
        // may be handed.
        if (LateStackBlock(block))
            return;
        label = kMemTempOverflow;
    }
    if (memorymanager_detail::IsTempLabel(label))
    {
        GetAllocator(label)->Deallocate(block);
        return;
    }
    if (!GetAllocator(label)->TryDeallocate(block))
        DeallocateByPointer(block);
}

bool MemoryManager::LateStackBlock(const void* block) const
{
    return stackalloc_detail::s_CurrentStackKey.load(std::memory_order_acquire) == nullptr && m_ThreadLocalAllocator != nullptr &&
           m_ThreadLocalAllocator->ListsBlock(block);
}

void MemoryManager::DeallocateByPointer(void* block)
{
    if (block == nullptr)
        return;
    if (BaseAllocator* owner = GetAllocatorContainingPtr(block))
    {
        owner->Deallocate(block);
        return;
    }
    // After the shutdown the blocks of the released allocators are nobody's: their memory
    // stays with the process, which is ending.
    if (!m_AllocatorsActive)
        return;
    char message[128];
    std::snprintf(message, sizeof(message), "A memory block that no allocator owns was freed (%p); it is left alone.", block);
    LogMessage(message, 0, "", __LINE__, kLogModeError);
}

BaseAllocator* MemoryManager::GetAllocatorContainingPtr(const void* block) const
{
    for (int i = 0; i < m_AllocatorCount; ++i)
        if (m_Allocators[i]->IsAssigned() && m_Allocators[i]->Contains(block))
            return m_Allocators[i];
    if (m_FallbackAllocator->Contains(block))
        return m_FallbackAllocator;
    if (m_ThreadLocalAllocator != nullptr && m_ThreadLocalAllocator->Contains(block))
        return m_ThreadLocalAllocator;
    return nullptr;
}

void* MemoryManager::ReallocateUnobserved(void* block, size_t size, size_t alignment, MemLabelIdentifier label, uint32_t options, const char* file, int line)
{
    using namespace memorymanager_detail;
    if (block == nullptr)
        return Allocate(size, alignment, label, options, file, line);
    if (size == 0)
    {
        Deallocate(block, label);
        return nullptr;
    }
    if (SizeOverflows(size, alignment, options))
        return nullptr;
    alignment = NormalizeAlignment(alignment);
    if (!m_AllocatorsActive)
        return m_FallbackAllocator->Reallocate(block, size, alignment);
    void* p;
    if (IsTempLabel(label))
    {
        if (label == kMemTempAlloc)
        {
            const bool hadStack = m_ThreadLocalAllocator->IsAssigned();
            p = m_ThreadLocalAllocator->Reallocate(block, size, alignment);
            if (p == nullptr && !hadStack && LateStackBlock(block))
            {
                // A block of a stack its thread can no longer reach (the key was deleted at
                // exit): moved under TempOverflow, the old one left where it is.
                p = GetAllocator(kMemTempOverflow)->Allocate(size, alignment);
                if (p != nullptr)
                {
                    const size_t old = StackAllocator::StackedSize(block);
                    std::memcpy(p, block, old < size ? old : size);
                }
            }
            else if (p == nullptr && !hadStack)
            {
                label = kMemTempOverflow;
                p = GetAllocator(label)->Reallocate(block, size, alignment);
            }
        }
        else
            p = GetAllocator(label)->Reallocate(block, size, alignment);
    }
    else
    {
        BaseAllocator* allocator = GetAllocator(label);
        if (allocator->Contains(block))
            p = allocator->Reallocate(block, size, alignment);
        else
        {
            // The block belongs to another allocator (freed under a different label, or
            // taken before the allocators were active): move it into the label's allocator.
            BaseAllocator* owner = GetAllocatorContainingPtr(block);
            if (owner == nullptr)
            {
                char message[128];
                std::snprintf(message, sizeof(message), "A memory block that no allocator owns was reallocated (%p); it is left alone.", block);
                LogMessage(message, 0, "", __LINE__, kLogModeError);
                return nullptr;
            }
            void* moved = AllocateUnobserved(size, alignment, label, options, file, line);
            if (moved == nullptr)
                return nullptr;
            const size_t oldSize = owner->GetPtrSize(block);
            std::memcpy(moved, block, oldSize < size ? oldSize : size);
            owner->Deallocate(block);
            return moved;
        }
    }
    if (p == nullptr)
        HandleFailure(size, alignment, label, options, file, line);
    return p;
}

void MemoryManager::ReportOutOfMemory(size_t size, size_t alignment, MemLabelIdentifier label, int line, const char* file)
{
    const size_t kHeapBufferSize = 32768;
    char stackBuffer[512];
    char* heapBuffer = static_cast<char*>(Allocate(kHeapBufferSize, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    char* text = heapBuffer != nullptr ? heapBuffer : stackBuffer;
    const size_t capacity = heapBuffer != nullptr ? kHeapBufferSize : sizeof(stackBuffer);
    const char* kHeadline = "Could not allocate memory: System out of memory!\n";

    const int written = std::snprintf(text, capacity,
        "Could not allocate memory: System out of memory!\nTrying to allocate: %zuB with %u alignment. MemoryLabel: %s\nAllocation happend at: Line:%d in %s\n",
        size, static_cast<unsigned>(alignment), GetMemoryLabelName(label), line, file != nullptr ? file : "");
    if (written < 0 || static_cast<size_t>(written) >= capacity)
    {
        PrintToConsole("%s", kHeadline);
        LogMessage(kHeadline, 0, "", line, kLogModeError | kLogModeFatal | kLogModeReportBug);
        if (heapBuffer != nullptr)
            Deallocate(heapBuffer, kMemTempAlloc);
        return;
    }
    if (heapBuffer == nullptr)
    {
        PrintToConsole("%s", text);
        LogMessage(text, 0, "", line, kLogModeError | kLogModeFatal | kLogModeReportBug);
        return;
    }
    size_t used = static_cast<size_t>(written);
    if (capacity - used >= 18)
    {
        used += static_cast<size_t>(std::snprintf(text + used, capacity - used, "Memory overview\n\n"));
        for (int i = 0; i < m_AllocatorCount; ++i)
        {
            BaseAllocator* allocator = m_Allocators[i];
            char lineText[256];
            const int n = std::snprintf(lineText, sizeof(lineText), "[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", allocator->GetName(),
                allocator->GetAllocatedMemorySize(), allocator->GetPeakAllocatedMemorySize(), allocator->GetReservedMemorySize());
            if (n < 0 || n >= static_cast<int>(sizeof(lineText)))
                continue;
            if (used + static_cast<size_t>(n) >= capacity)
                break;
            std::memcpy(text + used, lineText, static_cast<size_t>(n) + 1);
            used += static_cast<size_t>(n);
        }
    }
    PrintToConsole("%s", text);
    LogMessage(text, 0, "", line, kLogModeError | kLogModeFatal | kLogModeReportBug);
    Deallocate(heapBuffer, kMemTempAlloc);
}

void MemoryManager::ThreadInitialize(size_t tempStackSize)
{
    const bool mainThread = CurrentThreadIsMainThread();
    if (mainThread && !m_Initialized)
        InitializeMainThreadAllocators();
    if (m_SingleAllocator || m_ThreadLocalAllocator == nullptr)
        return;
    // A thread set up twice keeps its first stack.
    if (TLSAllocator<StackAllocator>::GetCurrentStack() != nullptr)
        return;
    // A cache line of its own: every thread writes its stack's top on each allocation.
    void* memory = Allocate((sizeof(StackAllocator) + 63) & ~size_t(63), 64, kMemManager, 0, __FILE__, __LINE__);
    StackAllocator* stack = new (memory) StackAllocator(tempStackSize, mainThread ? kMemTempJobAlloc : kMemTempOverflow, "ALLOC_TEMP_THREAD");
    m_ThreadLocalAllocator->ThreadInitialize(stack);
}

void MemoryManager::ThreadCleanup()
{
    for (int i = 0; i < m_AllocatorCount; ++i)
        m_Allocators[i]->ThreadCleanup();
    if (!CurrentThreadIsMainThread())
        return;
    m_ThreadLocalAllocator = nullptr;
    m_AllocatorsActive = false;
    memorymanager_detail::g_AllocatorsActive = false;
    for (int i = m_AllocatorCount - 1; i >= 0; --i)
    {
        m_Allocators[i]->~BaseAllocator();
        m_Allocators[i] = nullptr;
    }
    m_AllocatorCount = 0;
    m_SingleAllocator = false;
    for (MemLabelEntry& entry : m_Labels)
        entry = MemLabelEntry{ m_FallbackAllocator, 0 };
}

void MemoryManager::ThreadCleanupCurrent()
{
    GetMemoryManager().ThreadCleanup();
}

void MemoryManager::FrameMaintenance(bool cleanup)
{
    for (int i = 0; i < m_AllocatorCount; ++i)
        m_Allocators[i]->FrameMaintenance(cleanup);
}

void MemoryManager::ThreadFrameMaintenance()
{
    if (m_ThreadLocalAllocator != nullptr)
        m_ThreadLocalAllocator->FrameMaintenance(false);
}

const char* GetMemoryLabelName(MemLabelIdentifier label)
{
    if (label < 0 || label >= kMemLabelCount || memorymanager_detail::kLabelNames.names[label] == nullptr)
        return "Custom";
    return memorymanager_detail::kLabelNames.names[label];
}

namespace memorymanager_detail
{
// Out of line, so that the free path below stays small enough to need no stack frame.
__attribute__((noinline)) void FreeSlow(void* block, MemLabelIdentifier label) noexcept
{
    GetMemoryManager().Deallocate(block, label);
}

// Below-top TempAlloc frees and blocks its stack passed to the overflow label.
__attribute__((noinline)) void FreeTemp(StackAllocator* stack, void* block) noexcept
{
    stack->TryDeallocate(block);
}

void* AllocateMemoryOutOfLine(size_t size, size_t alignment, MemLabelIdentifier label, uint32_t options, const char* file, int line)
{
    return GetMemoryManager().Allocate(size, alignment, label, options, file, line);
}

void FreeMemoryOutOfLine(void* block, MemLabelIdentifier label) noexcept
{
    if (label == kMemTempAlloc)
    {
        if (StackAllocator* stack = ThreadLocalAllocator::GetCurrentStack(); stack != nullptr && g_AllocatorsActive)
            return FreeTemp(stack, block);
    }
    FreeSlow(block, label);
}
}

void* AllocateLabelled(size_t size, MemLabelIdentifier label, size_t alignment, const char* file, int line)
{
    return GetMemoryManager().Allocate(size, alignment, label, 0, file, line);
}

void* ReallocateMemory(void* block, size_t size, size_t alignment, MemLabelIdentifier label, uint32_t options, const char* file, int line)
{
    return GetMemoryManager().Reallocate(block, size, alignment, label, options, file, line);
}

void InitializeMemoryManager()
{
    MemoryManager& manager = GetMemoryManager();
    if (!manager.IsInitialized())
        manager.ThreadInitialize(MemoryManager::kMainThreadTempSize);
}
