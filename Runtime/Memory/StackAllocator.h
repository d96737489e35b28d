// Per-thread temporary allocators for the label TempAlloc. A StackAllocator hands out
// blocks last-in-first-out from one fixed block and passes what does not fit to the
// allocator of its overflow label; TLSAllocator<StackAllocator> is the one allocator the
// manager registers for TempAlloc and forwards each call to the calling thread's stack.
// A stack is used only by its own thread: no locks on the allocation path.
#pragma once

#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/Mutex.h"

class StackAllocator : public BaseAllocator
{
public:
    StackAllocator(size_t blockSize, MemLabelIdentifier overflowLabel, const char* name);
    ~StackAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* block, size_t size, size_t alignment) override;
    void Deallocate(void* block) override { TryDeallocate(block); }
    bool TryDeallocate(void* block) override;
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
    void MarkFreed(char* block);
    BaseAllocator* OverflowAllocator() const;

    char* m_Block;
    size_t m_BlockSize;
    size_t m_ConfiguredSize;
    MemLabelIdentifier m_OverflowLabel;
    char* m_Top = nullptr;
};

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

    static Stack* GetCurrentStack();

private:
    Stack* m_ThreadStackTable[kMaxThreads] = {};
    mutable Mutex m_TableMutex;
};
