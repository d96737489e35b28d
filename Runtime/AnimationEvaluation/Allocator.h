// The allocators every animation blob and evaluation record is made and released through:
// the Allocator interface, VudaravAllocator (the memory manager under one label),
// ChainedAllocator (a chain of large blocks released at once) and InPlaceAllocator (a
// buffer the caller owns). Not synchronised: each allocator belongs to one thread at a time.
#pragma once

#include "Runtime/Memory/MemoryManager.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>

namespace vudarav
{
namespace memory
{
inline uintptr_t AlignAddress(uintptr_t address, size_t alignment)
{
    const uintptr_t mask = static_cast<uintptr_t>(alignment < 1 ? 1 : alignment) - 1;
    return (address + mask) & ~mask;
}

class Allocator
{
public:
    virtual ~Allocator() {}
    // alignment is a power of two; null only where the implementation says so.
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    // Null does nothing.
    virtual void Deallocate(void* block) = 0;

    // A default-constructed T, or null when the allocator answers null.
    template<class T>
    [[gnu::always_inline]] inline T* Construct()
    {
        void* block = AllocateInline(sizeof(T), alignof(T));
        return block != nullptr ? new (block) T() : nullptr;
    }
    // count default-constructed T (null for count 0 or when the allocator answers null).
    template<class T>
    [[gnu::always_inline]] inline T* ConstructArray(size_t count)
    {
        if (count == 0)
            return nullptr;
        T* elements = static_cast<T*>(AllocateInline(sizeof(T) * count, alignof(T)));
        if (elements != nullptr)
            for (size_t i = 0; i < count; ++i)
                new (elements + i) T();
        return elements;
    }

    // What Allocate answers, taken without a call from the free run an implementation
    // publishes when the request fits there (a blob read makes tens of thousands of small
    // records). size is at least 1, so that one signed comparison also refuses the empty run
    // (0 bytes from address 0) and a position that alignment moved past the run's end.
    [[gnu::always_inline]] inline void* AllocateInline(size_t size, size_t alignment)
    {
        assert(size != 0);
        const uintptr_t position = AlignAddress(m_RunCurrent, alignment);
        if (__builtin_expect(static_cast<intptr_t>(m_RunEnd - position) >= static_cast<intptr_t>(size), 1))
        {
            m_RunCurrent = position + size;
            return reinterpret_cast<void*>(position);
        }
        return Allocate(size, alignment);
    }

protected:
    // The free run [m_RunCurrent, m_RunEnd) that an allocator serving requests in order hands
    // out from the front; an empty run (m_RunEnd 0) sends every request to Allocate.
    uintptr_t m_RunCurrent = 0;
    uintptr_t m_RunEnd = 0;
};

// The engine heap under one memory label: out of memory is the memory manager's report.
class VudaravAllocator : public Allocator
{
public:
    explicit VudaravAllocator(MemLabelIdentifier label) : m_Label(label) {}
    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void* block) override;
    MemLabelIdentifier GetMemoryLabel() const { return m_Label; }

private:
    MemLabelIdentifier m_Label;
};

// Serves requests in order from a chain of blocks of at least blockSize bytes; nothing is
// returned before Reset (or destruction) frees every block.
class ChainedAllocator final : public Allocator
{
public:
    explicit ChainedAllocator(size_t blockSize, MemLabelIdentifier label = kMemAnimation) : m_BlockSize(blockSize), m_Label(label) {}
    ~ChainedAllocator() override { Reset(); }
    ChainedAllocator(const ChainedAllocator&) = delete;
    ChainedAllocator& operator=(const ChainedAllocator&) = delete;

    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void*) override {}
    // Appends a block of at least size bytes (exactly size on an empty chain) so that the
    // next requests fill it; 0 does nothing.
    void Reserve(size_t size);
    void Reset();

    size_t GetBlockSize() const { return m_BlockSize; }
    size_t GetBlockCount() const;

private:
    struct Block
    {
        Block* next;
        uint8_t* data;
        size_t capacity;
    };
    static_assert(sizeof(Block) == 24, "block header is three words");

    Block* AppendBlock(size_t capacity, size_t alignment);

    // The run is the rest of the last block.
    Block* m_First = nullptr;
    Block* m_Last = nullptr;
    size_t m_BlockSize;
    MemLabelIdentifier m_Label;
};

// Hands out consecutive pieces of one caller-owned buffer; null once a request does not fit.
class InPlaceAllocator : public Allocator
{
public:
    InPlaceAllocator(void* buffer, size_t size)
        : m_Current(reinterpret_cast<uintptr_t>(buffer)), m_Start(reinterpret_cast<uintptr_t>(buffer)), m_Size(size) {}
    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void*) override {}
    size_t GetUsed() const { return m_Current - m_Start; }

private:
    uintptr_t m_Current;
    uintptr_t m_Start;
    size_t m_Size;
};

// Deallocates a block made through the allocator and clears the pointer; null does nothing.
template<class T>
void ReleaseBlock(T*& block, Allocator& allocator)
{
    if (block != nullptr)
        allocator.Deallocate(const_cast<void*>(static_cast<const void*>(block)));
    block = nullptr;
}
} // namespace memory
} // namespace vudarav
