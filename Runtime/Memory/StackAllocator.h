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
    // Larger stacks are cut to this size: the header words' fields are sized for it.
    static constexpr size_t kMaxBlockSize = size_t(1) << 28;

    StackAllocator(size_t blockSize, MemLabelIdentifier overflowLabel, const char* name);
    // The stack of a thread that has none: holds nothing, so that the inline paths need no
    // null test (every request fails its fit test and is passed on).
    struct NoStackTag
    {
    };
    constexpr explicit StackAllocator(NoStackTag)
        : BaseAllocator("ALLOC_TEMP_THREAD"), m_Raw(nullptr), m_Block(nullptr), m_Top(nullptr), m_End(nullptr), m_Limit(nullptr), m_BlockSize(0),
          m_ConfiguredSize(0), m_OverflowLabel(kMemTempOverflow)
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
        const uint64_t live = m_Live + (static_cast<uint64_t>(size) << kBytesShift) + kOneBlock;
        header->previous = m_Top;
        header->word = alignment <= 16 ? live : live | kPaddedBit;
        m_Top = reinterpret_cast<char*>(header + 1);
        m_End = alignment <= 16 ? reinterpret_cast<char*>(a + needed) : m_Top + ((size + 15) & ~size_t(15));
        m_Live = live;
        return m_Top;
    }
    // Frees block when it is the top (and pops the freed blocks below it); false otherwise.
    // Nothing here reads what the previous free wrote, so that frees in a row do not wait
    // for each other: the live word becomes the one the block below recorded.
    bool TryFreeTop(void* block)
    {
        char* p = static_cast<char*>(block);
        if (p != m_Top || p == m_Block)
            return false;
        TakePeak(m_Live);
        const BlockHeader* header = Header(p);
        char* top = header->previous;
        const uint64_t below = Header(top)->word;
        if ((below & kFreedBit) != 0)
        {
            PopFreed(top);
            return true;
        }
        m_Top = top;
        m_Live = below & ~kFlagMask;
        // An unpadded block's header starts where the block below ended (rounded up to 16).
        m_End = (header->word & kPaddedBit) == 0 ? reinterpret_cast<char*>(Header(p)) : ExactEnd(top);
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
    size_t GetAllocatedMemorySize() const override { return static_cast<size_t>(LiveWord() >> kBytesShift); }
    size_t GetPeakAllocatedMemorySize() const override
    {
        const uint64_t live = LiveWord();
        return static_cast<size_t>((live > m_PeakLive ? live : m_PeakLive) >> kBytesShift);
    }
    int GetNumberOfAllocations() const override { return static_cast<int>((LiveWord() >> kCountShift) & kCountMask); }
    // Each live block has its 16-byte header.
    size_t GetBookKeepingMemorySize() const override { return static_cast<size_t>(GetNumberOfAllocations()) * sizeof(BlockHeader); }
    void FrameMaintenance(bool cleanup) override;

    bool IsEmpty() const { return m_Top == m_Block; }
    // The most recent live (or not yet popped) block; null when the stack is empty.
    const void* GetTop() const { return IsEmpty() ? nullptr : m_Top; }
    MemLabelIdentifier GetOverflowLabel() const { return m_OverflowLabel; }

private:
    // A block's header word is not its own size but the running total of the chain up to
    // and including it (every block still on the stack, freed-but-not-popped ones too):
    // requested bytes above kBytesShift, the number of blocks from kCountShift, and two flag
    // bits. A block's size is the difference to the block below; popping a block restores
    // the live word from the block below without reading the current one.
    struct BlockHeader
    {
        char* previous; // the top before this block (the base for the first)
        uint64_t word;  // the chain's totals up to this block, kFreedBit and kPaddedBit
    };
    static constexpr uint64_t kFreedBit = 1;
    // The block's header area does not start where the block below ended: alignment above
    // 16, or the block below shrank in place after this one was placed.
    static constexpr uint64_t kPaddedBit = 2;
    static constexpr uint64_t kFlagMask = 3;
    static constexpr int kCountShift = 2;
    // A block takes at least 32 bytes of the stack and stacks are at most kMaxBlockSize, so
    // the count fits 24 bits and the bytes the 28 above them.
    static constexpr int kBytesShift = 26;
    static constexpr uint64_t kCountMask = (uint64_t(1) << 24) - 1;
    static constexpr uint64_t kOneBlock = uint64_t(1) << kCountShift;
    // The base: a header of total 0 just before the stack memory, the "top" of an empty
    // stack, so that popping needs no null tests. A stack without memory (and s_NoStack) has
    // none: its block, top and limits are all null, so nothing fits and nothing is its top.
    static BlockHeader* Header(const void* block)
    {
        return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(block))) - 1;
    }
    static uint64_t Totals(const void* block) { return Header(block)->word & ~kFlagMask; }
    // The requested size of a block on the stack.
    static size_t SizeOf(const void* block)
    {
        return static_cast<size_t>((Header(block)->word >> kBytesShift) - (Header(Header(block)->previous)->word >> kBytesShift));
    }
    // The end of block (the base when it is the stack's start), rounded up to 16.
    char* ExactEnd(char* block) const
    {
        return block == m_Block ? m_Block : block + ((SizeOf(block) + 15) & ~size_t(15));
    }
    bool InStack(const void* block) const
    {
        const char* p = static_cast<const char*>(block);
        return p >= m_Block && p < m_Block + m_BlockSize;
    }
    // The live blocks: the chain's totals less the freed blocks not yet popped.
    uint64_t LiveWord() const { return m_Live - m_Freed; }
    // Bytes only rise on allocation, so their peak is reached just before they fall: taken
    // there (and at the query). m_PeakMark is the peak in the chain's terms (the peak plus
    // the freed blocks not yet popped), so that the test reads no more than the live word.
    void TakePeak(uint64_t live)
    {
        if (live > m_PeakMark)
        {
            m_PeakLive = live - m_Freed;
            m_PeakMark = live;
        }
    }
    void SetFreed(uint64_t freed)
    {
        m_Freed = freed;
        m_PeakMark = m_PeakLive + freed;
    }
    void MarkFreed(char* block);
    void PopFreed(char* top);
    // Lays the base header and the stack out in m_Raw (or the shared base when it is null).
    void TakeMemory();
    void* AllocateOverflow(size_t size, size_t alignment);
    bool TryDeallocateBelowTop(void* block);
    BaseAllocator* OverflowAllocator() const;

    char* m_Raw;   // from the system heap: the base header, then the stack memory
    // The fields every allocation and free reads, in one cache line.
    char* m_Block; // the stack memory, right after the base header
    char* m_Top;   // the block start (the base) when the stack is empty
    char* m_End;   // the end of the top block rounded up to 16; the block start when empty
    char* m_Limit; // the block's end
    uint64_t m_Live = 0;     // the top's totals (0 when empty)
    uint64_t m_PeakMark = 0; // m_PeakLive + m_Freed
    size_t m_BlockSize;
    size_t m_ConfiguredSize;
    MemLabelIdentifier m_OverflowLabel;
    uint64_t m_Freed = 0;    // totals of the freed blocks not yet popped
    uint64_t m_PeakLive = 0; // the highest live word taken so far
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
    // Written under a process-wide mutex at thread start and end; the reports' sums read it
    // under the same mutex.
    std::atomic<Stack*> m_ThreadStackTable[kMaxThreads] = {};
};
