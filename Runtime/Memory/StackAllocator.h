// Per-thread temporary allocators for the label TempAlloc. A StackAllocator hands out
// blocks last-in-first-out from one fixed block and passes what does not fit to the
// allocator of its overflow label; TLSAllocator<StackAllocator> is the one allocator the
// manager registers for TempAlloc and forwards each call to the calling thread's stack.
// A stack is used only by its own thread: no locks on the allocation path.
#pragma once

#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/Mutex.h"

#include <atomic>

class StackAllocator final : public BaseAllocator
{
public:
    StackAllocator(size_t blockSize, MemLabelIdentifier overflowLabel, const char* name);
    ~StackAllocator() override;

    // The common cases (a block that fits, a free of the top) are inline: TempAlloc is the
    // engine's scratch memory and sits on hot paths.
    void* Allocate(size_t size, size_t alignment) override
    {
        const uintptr_t end = reinterpret_cast<uintptr_t>(CurrentEnd());
        const uintptr_t a = (end + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1);
        const size_t headerArea = (sizeof(BlockHeader) + alignment - 1) & ~(alignment - 1);
        const uintptr_t start = reinterpret_cast<uintptr_t>(m_Block);
        const size_t needed = (size + headerArea + alignment - 1) & ~(alignment - 1);
        if (size < m_BlockSize && a - start < m_BlockSize && start + m_BlockSize - a >= needed)
        {
            char* block = reinterpret_cast<char*>(a + headerArea);
            BlockHeader* header = Header(block);
            header->previous = m_Top;
            header->sizeWord = static_cast<uint64_t>(size) << 1;
            m_Top = block;
            m_TotalRequestedBytes += size;
            m_BookKeepingMemoryUsage += sizeof(BlockHeader);
            ++m_NumAllocations;
            UpdatePeak();
            return block;
        }
        return AllocateOverflow(size, alignment);
    }
    void* Reallocate(void* block, size_t size, size_t alignment) override;
    void Deallocate(void* block) override { TryDeallocate(block); }
    bool TryDeallocate(void* block) override
    {
        char* p = static_cast<char*>(block);
        if (p != nullptr && p == m_Top)
        {
            MarkFreed(p);
            do
                m_Top = Header(m_Top)->previous;
            while (m_Top != nullptr && (Header(m_Top)->sizeWord & 1) != 0);
            return true;
        }
        return TryDeallocateBelowTop(block);
    }
    bool Contains(const void* block) const override;
    size_t GetPtrSize(const void* block) const override { return Header(block)->sizeWord >> 1; }
    void FrameMaintenance(bool cleanup) override;

    bool IsEmpty() const { return m_Top == nullptr; }
    const void* GetTop() const { return m_Top; }
    MemLabelIdentifier GetOverflowLabel() const { return m_OverflowLabel; }

private:
    struct BlockHeader
    {
        char* previous;    // the top before this block, null for the first
        uint64_t sizeWord; // size << 1, bit 0 once freed
    };
    static BlockHeader* Header(const void* block)
    {
        return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(block))) - 1;
    }
    bool InStack(const void* block) const
    {
        const char* p = static_cast<const char*>(block);
        return p >= m_Block && p < m_Block + m_BlockSize;
    }
    char* CurrentEnd() const { return m_Top != nullptr ? m_Top + (Header(m_Top)->sizeWord >> 1) : m_Block; }
    void MarkFreed(char* block)
    {
        BlockHeader* header = Header(block);
        m_TotalRequestedBytes -= header->sizeWord >> 1;
        m_BookKeepingMemoryUsage -= sizeof(BlockHeader);
        --m_NumAllocations;
        header->sizeWord |= 1;
    }
    void* AllocateOverflow(size_t size, size_t alignment);
    bool TryDeallocateBelowTop(void* block);
    BaseAllocator* OverflowAllocator() const;

    char* m_Block;
    size_t m_BlockSize;
    size_t m_ConfiguredSize;
    MemLabelIdentifier m_OverflowLabel;
    char* m_Top = nullptr;
};

namespace stackalloc_detail
{
// The calling thread's stack. A constant-initialised thread-local needs no start-up order:
// it is valid from the first instruction of every thread, in every translation unit.
extern constinit thread_local StackAllocator* t_CurrentStack;
}

// Only one instance may exist: the calling thread's stack lives in one process-wide
// thread-local slot.
template<class Stack>
class TLSAllocator : public BaseAllocator
{
public:
    static constexpr int kMaxThreads = 128;

    explicit TLSAllocator(const char* name);
    ~TLSAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* block, size_t size, size_t alignment) override;
    void Deallocate(void* block) override;
    bool TryDeallocate(void* block) override;
    bool Contains(const void* block) const override;
    size_t GetPtrSize(const void* block) const override;
    bool IsAssigned() const override { return GetCurrentStack() != nullptr; }
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetBookKeepingMemorySize() const override;
    void ThreadInitialize(BaseAllocator* allocator) override;
    void ThreadCleanup() override;
    void FrameMaintenance(bool cleanup) override;

    static Stack* GetCurrentStack() { return stackalloc_detail::t_CurrentStack; }

private:
    // Written under the mutex at thread start and end, read without it for statistics.
    std::atomic<Stack*> m_ThreadStackTable[kMaxThreads] = {};
    mutable Mutex m_TableMutex;
};
