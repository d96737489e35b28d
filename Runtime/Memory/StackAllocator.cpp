#include "Runtime/Memory/StackAllocator.h"

#include "Runtime/Core/Logging.h"

#include <cstdlib>
#include <cstring>

namespace stackalloc_detail
{
inline size_t AlignUp(size_t v, size_t a) { return (v + a - 1) & ~(a - 1); }
inline uintptr_t AlignUpPtr(uintptr_t v, size_t a) { return (v + a - 1) & ~static_cast<uintptr_t>(a - 1); }

int s_TLSAllocatorInstances = 0;
constinit thread_local StackAllocator* t_CurrentStack = nullptr;
}

StackAllocator::StackAllocator(size_t blockSize, MemLabelIdentifier overflowLabel, const char* name)
    : BaseAllocator(name), m_BlockSize(blockSize), m_ConfiguredSize(blockSize), m_OverflowLabel(overflowLabel)
{
    m_Block = static_cast<char*>(std::malloc(blockSize));
    if (m_Block == nullptr)
        m_BlockSize = 0;
    m_TotalReservedBytes = m_BlockSize;
}

StackAllocator::~StackAllocator()
{
    std::free(m_Block);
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
    if (InStack(block))
    {
        MarkFreed(static_cast<char*>(block));
        return true;
    }
    if (BaseAllocator* overflow = OverflowAllocator())
        overflow->Deallocate(block);
    return true;
}

void* StackAllocator::Reallocate(void* block, size_t size, size_t alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    if (!InStack(block))
    {
        BaseAllocator* overflow = OverflowAllocator();
        return overflow != nullptr ? overflow->Reallocate(block, size, ((alignment - 1) | 15) + 1) : nullptr;
    }
    char* p = static_cast<char*>(block);
    BlockHeader* header = Header(p);
    const size_t oldSize = header->sizeWord >> 1;
    const char* end = CurrentEnd();
    const size_t freeBehind = end < m_Block + m_BlockSize ? static_cast<size_t>(m_Block + m_BlockSize - end) : 0;
    const bool aligned = (reinterpret_cast<uintptr_t>(p) & (alignment - 1)) == 0;
    if ((oldSize >= size || p == m_Top) && aligned && freeBehind + oldSize > size)
    {
        header->sizeWord = (static_cast<uint64_t>(size) << 1) | (header->sizeWord & 1);
        m_TotalRequestedBytes = m_TotalRequestedBytes - oldSize + size;
        UpdatePeak();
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
    if (m_Top != nullptr && InStack(block))
        return true;
    BaseAllocator* overflow = OverflowAllocator();
    return overflow != nullptr && overflow->Contains(block);
}

void StackAllocator::FrameMaintenance(bool)
{
    if (m_Top == nullptr && m_BlockSize != m_ConfiguredSize)
    {
        char* resized = static_cast<char*>(std::realloc(m_Block, m_ConfiguredSize));
        if (resized != nullptr)
        {
            m_Block = resized;
            m_BlockSize = m_ConfiguredSize;
            m_TotalReservedBytes = m_BlockSize;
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

// The sums read the table without the lock; they are for reports only.
template<class Stack>
size_t TLSAllocator<Stack>::GetAllocatedMemorySize() const
{
    size_t total = 0;
    for (const std::atomic<Stack*>& entry : m_ThreadStackTable)
        if (Stack* stack = entry.load(std::memory_order_relaxed))
            total += stack->GetAllocatedMemorySize();
    return total;
}

template<class Stack>
size_t TLSAllocator<Stack>::GetReservedMemorySize() const
{
    size_t total = 0;
    for (const std::atomic<Stack*>& entry : m_ThreadStackTable)
        if (Stack* stack = entry.load(std::memory_order_relaxed))
            total += stack->GetReservedMemorySize();
    return total;
}

template<class Stack>
size_t TLSAllocator<Stack>::GetBookKeepingMemorySize() const
{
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
    Mutex::AutoLock lock(m_TableMutex);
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
    stackalloc_detail::t_CurrentStack = nullptr;
    {
        Mutex::AutoLock lock(m_TableMutex);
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
