// Global operator new and delete, routed through the memory manager under the label NewDelete.
// Linked into every program of the engine (tests too) by orvex_executable.
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/SmallBlockHeap.h"

#include <new>

namespace
{
// Small blocks come straight from the calling thread's cache of the new/delete heap: the
// block the manager would hand out for the label NewDelete, without its label dispatch.
// Null for everything else (no heap yet or any more, size 0, large blocks, an empty cache),
// which then takes the manager's path.
inline void* TryNewFromCache(size_t size)
{
    SmallBlockHeap* heap = memorymanager_detail::g_NewDeleteHeap;
    return heap != nullptr && size - 1 < SmallBlockHeap::kMaxBlockSize ? heap->TryAllocateCached<SmallBlockHeap::kUncounted>(size) : nullptr;
}

// A block of the new/delete heap goes back to the thread's cache; any other pointer (null,
// large or aligned blocks, blocks of other allocators, foreign pointers) to the manager,
// which frees it through its owner or logs it and leaves it alone.
inline void DeleteBlock(void* p) noexcept
{
    if (p == nullptr)
        return;
    if (SmallBlockHeap* heap = memorymanager_detail::g_NewDeleteHeap; heap != nullptr && heap->TryFree<SmallBlockHeap::kUncounted>(p))
        return;
    memorymanager_detail::FreeMemoryOutOfLine(p, kMemNewDelete);
}
}

void* operator new(size_t size)
{
    if (void* p = TryNewFromCache(size))
        return p;
    if (void* p = AllocateMemory(size == 0 ? 4 : size, 16, kMemNewDelete, 0, "Overloaded New", 0))
        return p;
    // The manager reported the failure and answers null; a throwing new may not.
    throw std::bad_alloc();
}

void* operator new[](size_t size)
{
    if (void* p = TryNewFromCache(size))
        return p;
    if (void* p = AllocateMemory(size == 0 ? 4 : size, 16, kMemNewDelete, 0, "Overloaded New[]", 0))
        return p;
    // The manager reported the failure and answers null; a throwing new may not.
    throw std::bad_alloc();
}

// The nothrow forms answer null where the throwing forms throw; a failure is reported the same
// way (the caller copes with the null, but running out of memory is still worth the report).
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    if (void* p = TryNewFromCache(size))
        return p;
    return AllocateMemory(size, 16, kMemNewDelete, 0, "Overloaded New", 0);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    if (void* p = TryNewFromCache(size))
        return p;
    return AllocateMemory(size, 16, kMemNewDelete, 0, "Overloaded New[]", 0);
}

void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return AllocateMemory(size, static_cast<size_t>(align), kMemNewDelete, 0, "Overloaded New", 0);
}

void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return AllocateMemory(size, static_cast<size_t>(align), kMemNewDelete, 0, "Overloaded New[]", 0);
}

void* operator new(size_t size, std::align_val_t align)
{
    return AllocateMemory(size == 0 ? 4 : size, static_cast<size_t>(align), kMemNewDelete, 0, "Overloaded New", 0);
}

void* operator new[](size_t size, std::align_val_t align)
{
    return AllocateMemory(size == 0 ? 4 : size, static_cast<size_t>(align), kMemNewDelete, 0, "Overloaded New[]", 0);
}

void operator delete(void* p) noexcept { DeleteBlock(p); }
void operator delete[](void* p) noexcept { DeleteBlock(p); }
void operator delete(void* p, size_t) noexcept { DeleteBlock(p); }
void operator delete[](void* p, size_t) noexcept { DeleteBlock(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { DeleteBlock(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { DeleteBlock(p); }
void operator delete(void* p, std::align_val_t) noexcept { DeleteBlock(p); }
void operator delete[](void* p, std::align_val_t) noexcept { DeleteBlock(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { DeleteBlock(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { DeleteBlock(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { DeleteBlock(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { DeleteBlock(p); }
