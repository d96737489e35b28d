// Per-thread temporary allocators for the label TempAlloc. A StackAllocator hands out
// blocks last-in-first-out from one fixed block and passes what does not fit to the
// allocator of its overflow label; TLSAllocator<StackAllocator> is the one allocator the
// manager registers for TempAlloc and forwards each call to the calling thread's stack.
// A stack is used only by its own thread: no locks on the allocation path.
#pragma once

#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Threads/ThreadLocalKey.h"

#include <atomic>

class StackAllocator final : public BaseAllocator
{
public:
    // A block's size lives in a 32-bit header word shifted left by one: larger requests go to
    // the overflow label (the stack itself may be of any size).
    static constexpr size_t kMaxStackedSize = size_t(1) << 31;

    StackAllocator(size_t blockSize, MemLabelIdentifier overflowLabel, const char* name);
    ~StackAllocator() override;

    void* Allocate(size_t size, size_t alignment) override
    {
        if (void* p = AllocateInStack(size, alignment))
            return p;
        return AllocateOverflow(size, alignment);
    }
    // The block when it fits the stack, else null (nothing passed to the overflow label).
    // alignment is a power of two. Inline, like TryFreeTop: TempAlloc is the engine's scratch
    // memory and sits on hot paths.
    void* AllocateInStack(size_t size, size_t alignment)
    {
        if (size >= kMaxStackedSize)
            return nullptr;
        // m_End is the top's end rounded up to 16, which the exact end rounded up to any
        // alignment of 16 or more rounds up to as well; a smaller alignment needs the exact end.
        if (alignment < 16)
            return AllocateFinelyAligned(size, alignment);
        // The end rounded up to the alignment, then a header area of 16 bytes rounded up to the
        // alignment; with the size rounded up too, all must end in the stack. At alignment 16
        // the end needs no rounding, so that the next allocation waits on one add only.
        const uintptr_t mask = alignment - 1;
        const uintptr_t end = reinterpret_cast<uintptr_t>(m_End);
        const uintptr_t a = alignment == 16 ? end : (end + mask) & ~mask;
        const size_t headerArea = (sizeof(BlockHeader) + mask) & ~mask;
        const size_t needed = (size + headerArea + mask) & ~mask;
        if (a + needed > reinterpret_cast<uintptr_t>(m_Limit))
            return nullptr;
        char* p = reinterpret_cast<char*>(a + headerArea);
        // The block's rounded end; at alignment 16 that is where the needed space ends.
        m_End = reinterpret_cast<char*>(alignment == 16 ? a + needed : a + headerArea + RoundUp16(size));
        return Place(p, size);
    }
    // Frees block when it is the top (and pops the freed blocks below it); false otherwise.
    bool TryFreeTop(void* block)
    {
        char* p = static_cast<char*>(block);
        if (p != m_Top || p == nullptr)
            return false;
        const BlockHeader* header = Header(p);
        UpdatePeak();
        m_TotalRequestedBytes -= header->word >> 1;
        --m_NumAllocations;
        char* top = header->previous;
        if (top == nullptr)
        {
            m_Top = nullptr;
            m_End = EndOf(nullptr);
            return true;
        }
        const uint32_t below = Header(top)->word;
        if ((below & kFreedBit) != 0)
        {
            PopFreed(top);
            return true;
        }
        m_Top = top;
        m_End = reinterpret_cast<char*>(RoundUp16(reinterpret_cast<uintptr_t>(top) + (below >> 1)));
        return true;
    }
    void* Reallocate(void* block, size_t size, size_t alignment) override;
    void Deallocate(void* block) override { TryDeallocate(block); }
    bool TryDeallocate(void* block) override
    {
        if (TryFreeTop(block))
            return true;
        return TryDeallocateBelowTop(block);
    }
    bool Contains(const void* block) const override;
    size_t GetPtrSize(const void* block) const override;
    // The bytes only rise on allocation, so that their peak is taken where they fall (a free,
    // a shrink in place) and here: an allocation tests nothing for it.
    size_t GetPeakAllocatedMemorySize() const override
    {
        return m_TotalRequestedBytes > m_PeakRequestedBytes ? m_TotalRequestedBytes : m_PeakRequestedBytes;
    }
    // Each live block has its 16-byte header.
    size_t GetBookKeepingMemorySize() const override { return static_cast<size_t>(m_NumAllocations) * sizeof(BlockHeader); }
    void FrameMaintenance(bool cleanup) override;

    bool IsEmpty() const { return m_Top == nullptr; }
    // The most recent live (or not yet popped) block; null when the stack is empty.
    const void* GetTop() const { return m_Top; }
    MemLabelIdentifier GetOverflowLabel() const { return m_OverflowLabel; }
    // Whether block lies in the memory of this stack while it holds blocks.
    bool HoldsInStack(const void* block) const { return !IsEmpty() && InMemory(block); }
    // Whether block lies in the memory of this stack. Reads only what changes while the stack
    // is empty on its own thread, so that another thread may ask while blocks are in use.
    bool InMemory(const void* block) const
    {
        const char* p = static_cast<const char*>(block);
        return p >= m_Block && p < m_Block + m_BlockSize;
    }
    // The requested size of a block on any thread's stack, read from its header.
    static size_t StackedSize(const void* block) { return Header(block)->word >> 1; }

private:
    // In front of every block: the top before it (null for the first block) and, in the 8
    // bytes just before the block, its size shifted left by one with kFreedBit. A block of an
    // alignment below 8 puts its header at an address of that alignment only, so the header is
    // read and written as bytes of alignment 1 (packed): a plain 8-aligned read of it there is
    // undefined.
    struct __attribute__((packed)) BlockHeader
    {
        char* previous;
        uint32_t word;
        uint32_t unused;
    };
    static_assert(sizeof(BlockHeader) == 16, "a block's header is 16 bytes");
    static constexpr uint32_t kFreedBit = 1;
    // Computed on the address rather than as element -1 of the block: the optimiser, seeing a
    // block placed at a computed address, otherwise warns of an access before an empty array.
    static BlockHeader* Header(const void* block)
    {
        return reinterpret_cast<BlockHeader*>(reinterpret_cast<uintptr_t>(block) - sizeof(BlockHeader));
    }
    static size_t RoundUp16(size_t n) { return (n + 15) & ~size_t(15); }
    // The exact end of block, or the stack's start when there is none.
    char* ExactEndOf(char* block) const { return block != nullptr ? block + StackedSize(block) : m_Block; }
    // That end rounded up to 16: what m_End holds.
    char* EndOf(char* block) const
    {
        return reinterpret_cast<char*>(RoundUp16(reinterpret_cast<uintptr_t>(ExactEndOf(block))));
    }
    // Writes block's header, makes it the top and counts it in (the peak is taken later:
    // GetPeakAllocatedMemorySize).
    void* Place(char* p, size_t size)
    {
        BlockHeader* header = Header(p);
        header->previous = m_Top;
        header->word = static_cast<uint32_t>(size) << 1;
        m_Top = p;
        m_TotalRequestedBytes += size;
        ++m_NumAllocations;
        return p;
    }
    void* AllocateFinelyAligned(size_t size, size_t alignment);
    void PopFreed(char* top);
    // Lays the stack out in m_Block (nothing fits when it is null).
    void TakeMemory();
    void* AllocateOverflow(size_t size, size_t alignment);
    bool TryDeallocateBelowTop(void* block);
    BaseAllocator* OverflowAllocator() const;

    char* m_Block; // from the system heap
    size_t m_BlockSize;
    size_t m_ConfiguredSize;
    MemLabelIdentifier m_OverflowLabel;
    char* m_Top;   // null when the stack is empty
    // Kept beside the top so that an allocation reads no header: the block's end and the top's
    // end rounded up to 16 (the block start, rounded up to 16, when empty). The limit sits
    // between top and end so that a free does not store the two as one 16-byte vector: the
    // next free's 8-byte read of the top would have to wait for it.
    char* m_Limit;
    char* m_End;
};

namespace stackalloc_detail
{
// The calling thread's stack lives under a POSIX thread-local key. The key, and the mutex that
// guards the thread-local allocator's table, are made by a static initialiser at start-up
// (before every other one, so that a static constructor's TempAlloc request already finds
// them) and deleted at process exit, after every other static destructor. Outside that span
// the pointer is null and no thread has a stack.
extern std::atomic<ThreadLocalKey*> s_CurrentStackKey;
inline StackAllocator* CurrentStack()
{
    const ThreadLocalKey* key = s_CurrentStackKey.load(std::memory_order_acquire);
    return key != nullptr ? static_cast<StackAllocator*>(key->GetValue()) : nullptr;
}
// What the static initialiser and the exit step run; a second call of either does nothing.
void CreateThreadStackSlot();
void DeleteThreadStackSlot();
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

    // Null when the calling thread has no stack.
    static Stack* GetCurrentStack() { return stackalloc_detail::CurrentStack(); }
    // Whether block lies in the memory of a stack the table lists (after the exit step, which
    // leaves the table as the threads left it, the blocks of the stacks still in use).
    bool ListsBlock(const void* block) const;

private:
    // Written under a process-wide mutex at thread start and end; the reports' sums read it
    // under the same mutex (docs/temp-allocator-fast-path.md). After the exit step it is no
    // longer written and is read without the mutex, which is gone.
    std::atomic<Stack*> m_ThreadStackTable[kMaxThreads] = {};
};
