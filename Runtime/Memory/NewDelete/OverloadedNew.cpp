// Global operator new and delete, routed through the memory manager under the label NewDelete.
// Linked into every program of the engine (tests too) by orvex_executable.
#include "Runtime/Memory/MemoryManager.h"

#include <new>

namespace
{
// Every pointer goes to the manager, which frees it through its owner (the new/delete
// allocator's own blocks, blocks of other allocators) or logs it and leaves it alone.
inline void DeleteBlock(void* p) noexcept
{
    if (p == nullptr)
        return;
    memorymanager_detail::FreeMemoryOutOfLine(p, kMemNewDelete);
}
}

void* operator new(size_t size)
{
    if (void* p = AllocateMemory(size == 0 ? 4 : size, 16, kMemNewDelete, 0, "Overloaded New", 0))
        return p;
    // The manager reported the failure and answers null; a throwing new may not.
    throw std::bad_alloc();
}

void* operator new[](size_t size)
{
    if (void* p = AllocateMemory(size == 0 ? 4 : size, 16, kMemNewDelete, 0, "Overloaded New[]", 0))
        return p;
    // The manager reported the failure and answers null; a throwing new may not.
    throw std::bad_alloc();
}

// The nothrow forms answer null where the throwing forms throw; a failure is reported the same
// way (the caller copes with the null, but running out of memory is still worth the report).
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return AllocateMemory(size, 16, kMemNewDelete, 0, "Overloaded New", 0);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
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

// The aligned forms keep the plain forms' contract: the report, then the exception.
void* operator new(size_t size, std::align_val_t align)
{
    if (void* p = AllocateMemory(size == 0 ? 4 : size, static_cast<size_t>(align), kMemNewDelete, 0, "Overloaded New", 0))
        return p;
    throw std::bad_alloc();
}

void* operator new[](size_t size, std::align_val_t align)
{
    if (void* p = AllocateMemory(size == 0 ? 4 : size, static_cast<size_t>(align), kMemNewDelete, 0, "Overloaded New[]", 0))
        return p;
    throw std::bad_alloc();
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
