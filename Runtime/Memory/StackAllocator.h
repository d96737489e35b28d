// Per-thread temporary allocators for the label TempAlloc. A StackAllocator hands out
// blocks last-in-first-out from one fixed block and passes what does not fit to the
// allocator of its overflow label; TLSAllocator<StackAllocator> is the one allocator the
// manager registers for TempAlloc and forwards each call to the calling thread's stack.
// A stack is used only by its own thread: no locks on the allocation path.
#pragma once

#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryLabels.h"

#include <atomic>

class StackAllocator final : public BaseAllocator
{
public:
    // Larger stacks are cut to this size: see kCountBits.
    static constexpr size_t kMaxBlockSize = size_t(1) << 28;

    StackAllocator(size_t blockSize, MemLabelIdentifier overflowLabel, const char* name);
    // The stack of a thread that has none: holds nothing, so that the inline paths need no
    // null test (every request fails its fit test and is passed on).
    struct NoStackTag
    {
    };
    constexpr explicit StackAllocator(NoStackTag)
        : BaseAllocator("ALLOC_TEMP_THREAD"), m_Raw(nullptr), m_Block(nullptr), m_BlockSize(0), m_ConfiguredSize(0), m_OverflowLabel(kMemTempOverflow),
          m_Top(nullptr), m_End(nullptr), m_Limit(nullptr)
    {
    }
    ~StackAllocator() override;

    void* Allocate(size_t size, size_t alignment) override
    {
        if (size < m_BlockSize)
            if (void* p = AllocateInStack(size, alignment))
                return p;
        return AllocateOverflow(size, alignment);
    }
    // The block when it fits the stack, else null (nothing passed to the overflow label).
    // size must be below 2^40, so that nothing here overflows. Inline, like TryFreeTop:
    // TempAlloc is the engine's scratch memory and sits on hot paths.
    void* AllocateInStack(size_t size, size_t alignment)
    {
        // The block at the end rounded up to the alignment, after a header area of 16 bytes
        // rounded up to the alignment, with its size rounded up too, must end in the stack.
        // m_End is kept rounded up to 16, so alignment 16 needs no rounding here.
        const uintptr_t a = alignment <= 16 ? reinterpret_cast<uintptr_t>(m_End)
                                            : (reinterpret_cast<uintptr_t>(m_End) + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1);
        const size_t headerArea = (sizeof(BlockHeader) + alignment - 1) & ~(alignment - 1);
        const size_t needed = (size + headerArea + alignment - 1) & ~(alignment - 1);
        if (a + needed > reinterpret_cast<uintptr_t>(m_Limit))
            return nullptr;
        BlockHeader* header = reinterpret_cast<BlockHeader*>(a + headerArea) - 1;
        header->previous = m_Top;
        header->sizeWord = static_cast<uint64_t>(size) << 1;
        m_Top = reinterpret_cast<char*>(header + 1);
        m_End = alignment <= 16 ? reinterpret_cast<char*>(a + needed) : m_Top + ((size + 15) & ~size_t(15));
        m_Live = (m_Live + (static_cast<uint64_t>(size) << kCountBits) + 1) | kGrewBit;
        return m_Top;
    }
    // Frees block when it is the top (and pops the freed blocks below it); false otherwise.
    bool TryFreeTop(void* block)
    {
        char* p = static_cast<char*>(block);
        if (p != m_Top || p == m_Block)
            return false;
        // A top is never marked freed, so its size word is size << 1 exactly.
        ReleaseShifted(Header(p)->sizeWord << (kCountBits - 1));
        // The chain ends at the base (never marked freed, size 0, ending at the block start).
        char* top = Header(p)->previous;
        while ((Header(top)->sizeWord & 1) != 0)
            top = Header(top)->previous;
        m_Top = top;
        m_End = top + (((Header(top)->sizeWord >> 1) + 15) & ~uint64_t(15));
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
    size_t GetPtrSize(const void* block) const override { return Header(block)->sizeWord >> 1; }
    size_t GetAllocatedMemorySize() const override { return static_cast<size_t>(LiveWord() >> kCountBits); }
    size_t GetPeakAllocatedMemorySize() const override { return static_cast<size_t>((LiveWord() > m_PeakLive ? LiveWord() : m_PeakLive) >> kCountBits); }
    int GetNumberOfAllocations() const override { return static_cast<int>(m_Live & kCountMask); }
    // Each live block has its 16-byte header.
    size_t GetBookKeepingMemorySize() const override { return static_cast<size_t>(m_Live & kCountMask) * sizeof(BlockHeader); }
    void FrameMaintenance(bool cleanup) override;

    bool IsEmpty() const { return m_Top == m_Block; }
    // The most recent live (or not yet popped) block; null when the stack is empty.
    const void* GetTop() const { return IsEmpty() ? nullptr : m_Top; }
    MemLabelIdentifier GetOverflowLabel() const { return m_OverflowLabel; }

private:
    struct BlockHeader
    {
        char* previous;    // the top before this block (the base for the first)
        uint64_t sizeWord; // size << 1, bit 0 once freed
    };
    // The base: a header of size 0 just before the stack memory, the "top" of an empty stack,
    // so that popping needs no null tests. A stack without memory (and s_NoStack) has none:
    // its block, top and limits are all null, so nothing fits and nothing is its top.
    static BlockHeader* Header(const void* block)
    {
        return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(block))) - 1;
    }
    bool InStack(const void* block) const
    {
        const char* p = static_cast<const char*>(block);
        return p >= m_Block && p < m_Block + m_BlockSize;
    }
    void MarkFreed(char* block)
    {
        BlockHeader* header = Header(block);
        Release(header->sizeWord >> 1);
        header->sizeWord |= 1;
    }
    // The live blocks' requested bytes and their number in one word, so that an allocation
    // costs one add: bytes above kCountBits, the count below (a block takes at least 32 bytes
    // of the stack, and stacks are at most kMaxBlockSize, so the count always fits).
    static constexpr int kCountBits = 24;
    static constexpr uint64_t kCountMask = (uint64_t(1) << kCountBits) - 1;
    // Bytes only grow on allocation, so their peak is reached just before a block goes: it is
    // taken there (and at the query) rather than on every allocation, and only when the word
    // grew since (its top bit is set by every growth).
    static constexpr uint64_t kGrewBit = uint64_t(1) << 63;
    uint64_t LiveWord() const { return m_Live & ~kGrewBit; }
    void Release(uint64_t size) { ReleaseShifted(size << kCountBits); }
    void ReleaseShifted(uint64_t shiftedSize)
    {
        uint64_t live = m_Live;
        if (live & kGrewBit)
        {
            live &= ~kGrewBit;
            if (live > m_PeakLive)
                m_PeakLive = live;
        }
        m_Live = live - shiftedSize - 1;
    }
    // Lays the base header and the stack out in m_Raw (or the shared base when it is null).
    void TakeMemory();
    void* AllocateOverflow(size_t size, size_t alignment);
    bool TryDeallocateBelowTop(void* block);
    BaseAllocator* OverflowAllocator() const;

    char* m_Raw;   // from the system heap: the base header, then the stack memory
    char* m_Block; // the stack memory, right after the base header
    size_t m_BlockSize;
    size_t m_ConfiguredSize;
    MemLabelIdentifier m_OverflowLabel;
    char* m_Top;   // the block start (the base) when the stack is empty
    char* m_End;   // the end of the top block rounded up to 16; the block start when empty
    char* m_Limit; // the block's end
    uint64_t m_Live = 0;
    uint64_t m_PeakLive = 0;
};

namespace stackalloc_detail
{
// The calling thread's stack, s_NoStack while it has none. A constant-initialised
// thread-local needs no start-up order: it is valid from the first instruction of every
// thread, in every translation unit.
extern constinit StackAllocator s_NoStack;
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

    // Null when the calling thread has no stack.
    static Stack* GetCurrentStack()
    {
        Stack* stack = stackalloc_detail::t_CurrentStack;
        return stack != &stackalloc_detail::s_NoStack ? stack : nullptr;
    }

private:
    // Written under a process-wide mutex at thread start and end, read without it for
    // statistics.
    std::atomic<Stack*> m_ThreadStackTable[kMaxThreads] = {};
};
