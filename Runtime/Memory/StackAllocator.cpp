#include "Runtime/Memory/StackAllocator.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/Mutex.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace stackalloc_detail
{
inline size_t AlignUp(size_t v, size_t a) { return (v + a - 1) & ~(a - 1); }
inline uintptr_t AlignUpPtr(uintptr_t v, size_t a) { return (v + a - 1) & ~static_cast<uintptr_t>(a - 1); }

int s_TLSAllocatorInstances = 0;
// Guards the thread-local allocator's table (thread start and end, and the reports' sums). Never destroyed: a
// detached thread can end after the process's static destructors ran and still leaves the table.
Mutex& TableMutex()
{
    alignas(Mutex) static unsigned char s_Storage[sizeof(Mutex)];
    static Mutex* s_Mutex = new (s_Storage) Mutex();
    return *s_Mutex;
}
constinit StackAllocator s_NoStack{ StackAllocator::NoStackTag{} };
constinit thread_local StackAllocator* t_CurrentStack = &s_NoStack;
}

StackAllocator::StackAllocator(size_t blockSize, MemLabelIdentifier overflowLabel, const char* name)
    : BaseAllocator(name), m_Raw(nullptr), m_Block(nullptr), m_Top(nullptr), m_End(nullptr), m_Limit(nullptr),
      m_BlockSize(blockSize < kMaxBlockSize ? blockSize : kMaxBlockSize), m_ConfiguredSize(m_BlockSize), m_OverflowLabel(overflowLabel)
{
    m_Raw = static_cast<char*>(std::malloc(m_BlockSize + sizeof(BlockHeader)));
    TakeMemory();
}

void StackAllocator::TakeMemory()
{
    if (m_Raw == nullptr)
    {
        m_BlockSize = 0;
        m_Block = nullptr;
    }
    else
    {
        *reinterpret_cast<BlockHeader*>(m_Raw) = BlockHeader{ nullptr, 0 };
        m_Block = m_Raw + sizeof(BlockHeader);
    }
    m_Top = m_Block;
    m_End = m_Block;
    m_Limit = m_Block + m_BlockSize;
    m_TotalReservedBytes = m_BlockSize;
}

StackAllocator::~StackAllocator()
{
    std::free(m_Raw);
}

BaseAllocator* StackAllocator::OverflowAllocator() const
{
    return GetMemoryManager().GetAllocator(m_OverflowLabel);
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
    // The stack's first byte is never a block (the base's header is not marked either), and
    // an empty stack holds none.
    if (InStack(block) && block != m_Block && !IsEmpty())
    {
        MarkFreed(static_cast<char*>(block));
        return true;
    }
    if (BaseAllocator* overflow = OverflowAllocator())
        overflow->Deallocate(block);
    return true;
}

void StackAllocator::MarkFreed(char* block)
{
    BlockHeader* header = Header(block);
    // A second free of the same block would count it out twice.
    if ((header->word & kFreedBit) != 0)
        return;
    TakePeak(m_Live);
    SetFreed(m_Freed + Totals(block) - Totals(header->previous));
    header->word |= kFreedBit;
}

void StackAllocator::PopFreed(char* top)
{
    // The freed blocks between the new top and the one just freed leave the chain: their
    // totals are the difference of the chain's totals at both ends.
    const uint64_t first = Totals(top);
    while ((Header(top)->word & kFreedBit) != 0)
        top = Header(top)->previous;
    const uint64_t last = Totals(top);
    SetFreed(m_Freed - (first - last));
    m_Top = top;
    m_Live = last;
    m_End = ExactEnd(top);
}

size_t StackAllocator::GetPtrSize(const void* block) const
{
    if (InStack(block) && block != m_Block && !IsEmpty())
        return SizeOf(block);
    BaseAllocator* overflow = OverflowAllocator();
    return overflow != nullptr ? overflow->GetPtrSize(block) : 0;
}

void* StackAllocator::Reallocate(void* block, size_t size, size_t alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    // The stack's first byte is never a block, and an empty stack holds none.
    if (!InStack(block) || block == m_Block || IsEmpty())
    {
        BaseAllocator* overflow = OverflowAllocator();
        return overflow != nullptr ? overflow->Reallocate(block, size, ((alignment - 1) | 15) + 1) : nullptr;
    }
    char* p = static_cast<char*>(block);
    // Below the top only a block of the chain can stay in place: its totals and those above
    // it are rewritten.
    bool inChain = true;
    if (p != m_Top)
    {
        const char* q = m_Top;
        while (q != p && q != m_Block)
            q = Header(q)->previous;
        inChain = q == p;
    }
    const size_t oldSize = inChain ? SizeOf(p) : 0;
    const char* end = m_Top + SizeOf(m_Top);
    const size_t freeBehind = end < m_Block + m_BlockSize ? static_cast<size_t>(m_Block + m_BlockSize - end) : 0;
    const bool aligned = (reinterpret_cast<uintptr_t>(p) & (alignment - 1)) == 0;
    if (inChain && (oldSize >= size || p == m_Top) && aligned && freeBehind + oldSize > size)
    {
        if (size < oldSize)
            TakePeak(m_Live);
        // Unsigned arithmetic wraps: adding the difference shrinks as well as grows.
        const uint64_t delta = (static_cast<uint64_t>(size) << kBytesShift) - (static_cast<uint64_t>(oldSize) << kBytesShift);
        if (p == m_Top)
        {
            Header(p)->word += delta;
            m_End = p + ((size + 15) & ~size_t(15));
        }
        else
        {
            // Every total from the block up to the top changes; the block right above no
            // longer starts where this one ends, so its pop computes the end.
            for (char* q = m_Top;; q = Header(q)->previous)
            {
                Header(q)->word += delta;
                if (q == p)
                    break;
                if (Header(q)->previous == p)
                    Header(q)->word |= kPaddedBit;
            }
        }
        m_Live += delta;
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
    if (block != nullptr && block == m_Top && !IsEmpty())
        return true;
    if (!IsEmpty() && InStack(block))
        return true;
    BaseAllocator* overflow = OverflowAllocator();
    return overflow != nullptr && overflow->Contains(block);
}

void StackAllocator::FrameMaintenance(bool)
{
    if (IsEmpty() && m_BlockSize != m_ConfiguredSize)
    {
        char* resized = static_cast<char*>(std::realloc(m_Raw, m_ConfiguredSize + sizeof(BlockHeader)));
        if (resized != nullptr)
        {
            m_Raw = resized;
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

template<class Stack>
size_t TLSAllocator<Stack>::GetPtrSize(const void* block) const
{
    Stack* stack = GetCurrentStack();
    return stack != nullptr ? stack->GetPtrSize(block) : 0;
}

// The sums read the table under its lock: a thread registering its stack publishes a stack it has
// just constructed, and one leaving destroys its stack once it is out of the table, so a report
// made on another thread (an out-of-memory report) reads neither half-made nor freed stacks.
template<class Stack>
size_t TLSAllocator<Stack>::GetAllocatedMemorySize() const
{
    Mutex::AutoLock lock(stackalloc_detail::TableMutex());
    size_t total = 0;
    for (const std::atomic<Stack*>& entry : m_ThreadStackTable)
        if (Stack* stack = entry.load(std::memory_order_relaxed))
            total += stack->GetAllocatedMemorySize();
    return total;
}

template<class Stack>
size_t TLSAllocator<Stack>::GetReservedMemorySize() const
{
    Mutex::AutoLock lock(stackalloc_detail::TableMutex());
    size_t total = 0;
    for (const std::atomic<Stack*>& entry : m_ThreadStackTable)
        if (Stack* stack = entry.load(std::memory_order_relaxed))
            total += stack->GetReservedMemorySize();
    return total;
}

template<class Stack>
size_t TLSAllocator<Stack>::GetBookKeepingMemorySize() const
{
    Mutex::AutoLock lock(stackalloc_detail::TableMutex());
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
    stackalloc_detail::t_CurrentStack = stack;
    Mutex::AutoLock lock(stackalloc_detail::TableMutex());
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
    Stack* stack = GetCurrentStack();
    if (stack == nullptr)
        return;
    stackalloc_detail::t_CurrentStack = &stackalloc_detail::s_NoStack;
    {
        Mutex::AutoLock lock(stackalloc_detail::TableMutex());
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
void TLSAllocator<Stack>::FrameMaintenance(bool cleanup)
{
    if (Stack* stack = GetCurrentStack())
        stack->FrameMaintenance(cleanup);
}

template class TLSAllocator<StackAllocator>;
