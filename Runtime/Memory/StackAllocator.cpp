#include "Runtime/Memory/StackAllocator.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/Mutex.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace stackalloc_detail
{
int s_TLSAllocatorInstances = 0;
std::atomic<ThreadLocalKey*> s_CurrentStackKey{ nullptr };
// Guards the thread-local allocator's table (thread start and end, and the reports' sums);
// null outside the span of the key.
std::atomic<Mutex*> s_TableMutex{ nullptr };
alignas(ThreadLocalKey) unsigned char s_KeyStorage[sizeof(ThreadLocalKey)];
alignas(Mutex) unsigned char s_MutexStorage[sizeof(Mutex)];

void CreateThreadStackSlot()
{
    if (s_CurrentStackKey.load(std::memory_order_acquire) != nullptr)
        return;
    s_TableMutex.store(new (s_MutexStorage) Mutex(), std::memory_order_release);
    s_CurrentStackKey.store(new (s_KeyStorage) ThreadLocalKey(), std::memory_order_release);
}

// A thread still running after this step finds no stack: it allocates under TempOverflow, its
// stack's blocks are left where they are when freed (MemoryManager::Deallocate), and its end
// takes nothing out of the table, so no thread touches the key or the mutex again. The
// stacks' memory goes with the process, which is ending.
void DeleteThreadStackSlot()
{
    ThreadLocalKey* key = s_CurrentStackKey.exchange(nullptr, std::memory_order_acq_rel);
    if (key == nullptr)
        return;
    key->~ThreadLocalKey();
    Mutex* mutex = s_TableMutex.exchange(nullptr, std::memory_order_acq_rel);
    // A thread that is registering or leaving holds it: wait for it to be done.
    mutex->Lock();
    mutex->Unlock();
    mutex->~Mutex();
}

// The static initialiser: first of the program's static constructors (the lowest priority
// open to a program), so the key is there for every TempAlloc request a static constructor
// makes, and the last destroyed at exit.
struct ThreadStackSlot
{
    ThreadStackSlot() { CreateThreadStackSlot(); }
    ~ThreadStackSlot() { DeleteThreadStackSlot(); }
};
__attribute__((init_priority(101))) ThreadStackSlot s_ThreadStackSlot;

// Takes the table's mutex while there is one; after the exit step the table is no longer
// written and needs none.
class TableLock
{
public:
    TableLock() : m_Mutex(s_TableMutex.load(std::memory_order_acquire))
    {
        if (m_Mutex != nullptr)
            m_Mutex->Lock();
    }
    ~TableLock()
    {
        if (m_Mutex != nullptr)
            m_Mutex->Unlock();
    }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

private:
    Mutex* m_Mutex;
};
}

StackAllocator::StackAllocator(size_t blockSize, MemLabelIdentifier overflowLabel, const char* name)
    : BaseAllocator(name), m_Block(static_cast<char*>(std::malloc(blockSize))), m_BlockSize(blockSize), m_ConfiguredSize(blockSize),
      m_OverflowLabel(overflowLabel), m_Top(nullptr), m_Limit(nullptr), m_End(nullptr)
{
    TakeMemory();
}

void StackAllocator::TakeMemory()
{
    // Without memory nothing fits: every request goes to the overflow label.
    if (m_Block == nullptr)
        m_BlockSize = 0;
    m_Top = nullptr;
    m_End = EndOf(nullptr);
    m_Limit = m_Block + m_BlockSize;
    m_TotalReservedBytes = m_BlockSize;
}

StackAllocator::~StackAllocator()
{
    std::free(m_Block);
}

namespace stackalloc_detail
{
// A block of the stack has its 16-byte header in the stack's memory too: a pointer in the
// first 16 bytes has no header to read or mark, and goes to the overflow label like any
// pointer the stack does not know.
bool MayBeStacked(const StackAllocator& stack, const void* block)
{
    return stack.HoldsInStack(block) && stack.InMemory(static_cast<const char*>(block) - 16);
}
}

BaseAllocator* StackAllocator::OverflowAllocator() const
{
    return GetMemoryManager().GetAllocator(m_OverflowLabel);
}

void* StackAllocator::AllocateFinelyAligned(size_t size, size_t alignment)
{
    // Alignments below 16 (only direct calls; the manager raises them) pack blocks as closely
    // as the alignment allows: from the top's exact end, with a header area of 16.
    const uintptr_t mask = alignment - 1;
    const uintptr_t a = (reinterpret_cast<uintptr_t>(ExactEndOf(m_Top)) + mask) & ~mask;
    const size_t needed = (size + sizeof(BlockHeader) + mask) & ~mask;
    if (a + needed > reinterpret_cast<uintptr_t>(m_Limit))
        return nullptr;
    char* p = reinterpret_cast<char*>(a + sizeof(BlockHeader));
    m_End = reinterpret_cast<char*>(RoundUp16(reinterpret_cast<uintptr_t>(p + size)));
    return Place(p, size);
}

void* StackAllocator::AllocateOverflow(size_t size, size_t alignment)
{
    BaseAllocator* overflow = OverflowAllocator();
    return overflow != nullptr ? overflow->Allocate(size, ((alignment - 1) | 15) + 1) : nullptr;
}

bool StackAllocator::TryDeallocateBelowTop(void* block)
{
    if (block == nullptr)
        return true;
    if (stackalloc_detail::MayBeStacked(*this, block))
    {
        BlockHeader* header = Header(block);
        // A second free of the same block would count it out twice.
        if ((header->word & kFreedBit) == 0)
        {
            UpdatePeak();
            m_TotalRequestedBytes -= header->word >> 1;
            --m_NumAllocations;
            header->word |= kFreedBit;
        }
        return true;
    }
    if (BaseAllocator* overflow = OverflowAllocator())
        overflow->Deallocate(block);
    return true;
}

void StackAllocator::PopFreed(char* top)
{
    while (top != nullptr && (Header(top)->word & kFreedBit) != 0)
        top = Header(top)->previous;
    m_Top = top;
    m_End = EndOf(top);
}

size_t StackAllocator::GetPtrSize(const void* block) const
{
    if (stackalloc_detail::MayBeStacked(*this, block))
        return StackedSize(block);
    // A block passed on to the overflow label carries that allocator's header, not ours.
    BaseAllocator* overflow = OverflowAllocator();
    return overflow != nullptr ? overflow->GetPtrSize(block) : 0;
}

void* StackAllocator::Reallocate(void* block, size_t size, size_t alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    if (!stackalloc_detail::MayBeStacked(*this, block))
    {
        BaseAllocator* overflow = OverflowAllocator();
        return overflow != nullptr ? overflow->Reallocate(block, size, ((alignment - 1) | 15) + 1) : nullptr;
    }
    char* p = static_cast<char*>(block);
    BlockHeader* header = Header(p);
    const size_t oldSize = header->word >> 1;
    const char* end = ExactEndOf(m_Top);
    const size_t freeBehind = end < m_Limit ? static_cast<size_t>(m_Limit - end) : 0;
    const bool aligned = (reinterpret_cast<uintptr_t>(p) & (alignment - 1)) == 0;
    if ((oldSize >= size || p == m_Top) && aligned && freeBehind + oldSize > size && size < kMaxStackedSize)
    {
        header->word = (static_cast<uint32_t>(size) << 1) | (header->word & kFreedBit);
        // The peak before a shrink and after a growth.
        UpdatePeak();
        m_TotalRequestedBytes = m_TotalRequestedBytes - oldSize + size;
        UpdatePeak();
        if (p == m_Top)
            m_End = EndOf(p);
        return block;
    }
    void* moved = Allocate(size, alignment);
    if (moved == nullptr)
        return nullptr;
    std::memcpy(moved, block, oldSize < size ? oldSize : size);
    TryDeallocate(block);
    return moved;
}

bool StackAllocator::Contains(const void* block) const
{
    if (block != nullptr && block == m_Top)
        return true;
    if (HoldsInStack(block))
        return true;
    BaseAllocator* overflow = OverflowAllocator();
    return overflow != nullptr && overflow->Contains(block);
}

void StackAllocator::FrameMaintenance(bool)
{
    if (IsEmpty() && m_BlockSize != m_ConfiguredSize)
    {
        if (char* resized = static_cast<char*>(std::realloc(m_Block, m_ConfiguredSize)))
        {
            m_Block = resized;
            m_BlockSize = m_ConfiguredSize;
            TakeMemory();
        }
    }
}

template<class Stack>
TLSAllocator<Stack>::TLSAllocator(const char* name) : BaseAllocator(name)
{
    if (stackalloc_detail::s_TLSAllocatorInstances != 0)
        LogMessage("Only one instance of the TLS allocator is allowed because of TLS implementation", 0, "", __LINE__, kLogModeError);
    ++stackalloc_detail::s_TLSAllocatorInstances;
}

template<class Stack>
TLSAllocator<Stack>::~TLSAllocator()
{
    --stackalloc_detail::s_TLSAllocatorInstances;
}


template<class Stack>
void* TLSAllocator<Stack>::Allocate(size_t size, size_t alignment)
{
    Stack* stack = GetCurrentStack();
    return stack != nullptr ? stack->Allocate(size, alignment) : nullptr;
}

template<class Stack>
void* TLSAllocator<Stack>::Reallocate(void* block, size_t size, size_t alignment)
{
    Stack* stack = GetCurrentStack();
    return stack != nullptr ? stack->Reallocate(block, size, alignment) : nullptr;
}

template<class Stack>
void TLSAllocator<Stack>::Deallocate(void* block)
{
    if (Stack* stack = GetCurrentStack())
        stack->TryDeallocate(block);
}

template<class Stack>
bool TLSAllocator<Stack>::TryDeallocate(void* block)
{
    Stack* stack = GetCurrentStack();
    if (stack == nullptr)
        return false;
    stack->TryDeallocate(block);
    return true;
}

template<class Stack>
bool TLSAllocator<Stack>::Contains(const void* block) const
{
    Stack* stack = GetCurrentStack();
    return stack != nullptr && stack->Contains(block);
}

// A stack block's header holds its size, on whichever thread's stack it lies: it is read from
// there, not through the calling thread's stack, which knows nothing of another thread's
// blocks. Any other block is one a stack passed on to its overflow label and carries that
// allocator's header: the overflow allocator that owns it answers, the calling thread's first
// (the main thread's stack overflows to TempJobAlloc, the others' to TempOverflow). The job
// allocator's blocks passed on to TempOverflow are interior pointers that no allocator's
// Contains knows: the calling thread's overflow allocator answers for any block left.
template<class Stack>
size_t TLSAllocator<Stack>::GetPtrSize(const void* block) const
{
    if (block == nullptr)
        return 0;
    Stack* stack = GetCurrentStack();
    if (stack != nullptr && stackalloc_detail::MayBeStacked(*stack, block))
        return Stack::StackedSize(block);
    {
        // Another thread's stack is asked only what stays put while its thread uses it.
        const char* header = static_cast<const char*>(block) - 16;
        stackalloc_detail::TableLock lock;
        for (const std::atomic<Stack*>& entry : m_ThreadStackTable)
            if (Stack* listed = entry.load(std::memory_order_relaxed); listed != nullptr && listed != stack && listed->InMemory(block) && listed->InMemory(header))
                return Stack::StackedSize(block);
    }
    // Without a stack, TempAlloc requests were served under TempOverflow.
    const MemLabelIdentifier own = stack != nullptr ? stack->GetOverflowLabel() : kMemTempOverflow;
    const MemoryManager& manager = GetMemoryManager();
    const MemLabelIdentifier labels[] = { own, own == kMemTempOverflow ? MemLabelIdentifier(kMemTempJobAlloc) : MemLabelIdentifier(kMemTempOverflow) };
    for (MemLabelIdentifier label : labels)
    {
        const BaseAllocator* overflow = manager.GetAllocator(label);
        if (overflow != nullptr && overflow != this && overflow->Contains(block))
            return overflow->GetPtrSize(block);
    }
    const BaseAllocator* overflow = manager.GetAllocator(own);
    return overflow != nullptr && overflow != this ? overflow->GetPtrSize(block) : 0;
}

// The sums read the table under its lock: a thread registering its stack publishes a stack it has
// just constructed, and one leaving destroys its stack once it is out of the table, so a report
// made on another thread (an out-of-memory report) reads neither half-made nor freed stacks.
template<class Stack>
size_t TLSAllocator<Stack>::GetAllocatedMemorySize() const
{
    stackalloc_detail::TableLock lock;
    size_t total = 0;
    for (const std::atomic<Stack*>& entry : m_ThreadStackTable)
        if (Stack* stack = entry.load(std::memory_order_relaxed))
            total += stack->GetAllocatedMemorySize();
    return total;
}

template<class Stack>
size_t TLSAllocator<Stack>::GetReservedMemorySize() const
{
    stackalloc_detail::TableLock lock;
    size_t total = 0;
    for (const std::atomic<Stack*>& entry : m_ThreadStackTable)
        if (Stack* stack = entry.load(std::memory_order_relaxed))
            total += stack->GetReservedMemorySize();
    return total;
}

template<class Stack>
size_t TLSAllocator<Stack>::GetBookKeepingMemorySize() const
{
    stackalloc_detail::TableLock lock;
    size_t total = 0;
    for (const std::atomic<Stack*>& entry : m_ThreadStackTable)
        if (Stack* stack = entry.load(std::memory_order_relaxed))
            total += stack->GetBookKeepingMemorySize();
    return total;
}

template<class Stack>
void TLSAllocator<Stack>::ThreadInitialize(BaseAllocator* allocator)
{
    Stack* stack = static_cast<Stack*>(allocator);
    ThreadLocalKey* key = stackalloc_detail::s_CurrentStackKey.load(std::memory_order_acquire);
    if (key == nullptr)
    {
        // Before start-up's key and after its deletion at exit no thread keeps a stack.
        stack->~Stack();
        FreeMemory(stack, kMemManager);
        return;
    }
    key->SetValue(stack);
    stackalloc_detail::TableLock lock;
    for (std::atomic<Stack*>& entry : m_ThreadStackTable)
        if (entry.load(std::memory_order_relaxed) == nullptr)
        {
            entry.store(stack, std::memory_order_relaxed);
            break;
        }
}

template<class Stack>
void TLSAllocator<Stack>::ThreadCleanup()
{
    ThreadLocalKey* key = stackalloc_detail::s_CurrentStackKey.load(std::memory_order_acquire);
    Stack* stack = key != nullptr ? static_cast<Stack*>(key->GetValue()) : nullptr;
    if (stack == nullptr)
        return;
    key->SetValue(nullptr);
    {
        stackalloc_detail::TableLock lock;
        for (std::atomic<Stack*>& entry : m_ThreadStackTable)
            if (entry.load(std::memory_order_relaxed) == stack)
            {
                entry.store(nullptr, std::memory_order_relaxed);
                break;
            }
    }
    stack->~Stack();
    FreeMemory(stack, kMemManager);
}

template<class Stack>
bool TLSAllocator<Stack>::ListsBlock(const void* block) const
{
    if (block == nullptr)
        return false;
    const char* header = static_cast<const char*>(block) - 16;
    stackalloc_detail::TableLock lock;
    for (const std::atomic<Stack*>& entry : m_ThreadStackTable)
        if (Stack* listed = entry.load(std::memory_order_relaxed); listed != nullptr && listed->InMemory(block) && listed->InMemory(header))
            return true;
    return false;
}

template<class Stack>
void TLSAllocator<Stack>::FrameMaintenance(bool cleanup)
{
    if (Stack* stack = GetCurrentStack())
        stack->FrameMaintenance(cleanup);
}

template class TLSAllocator<StackAllocator>;
