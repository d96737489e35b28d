// Global operator new and delete, routed through the memory manager under the label NewDelete.
// Linked into every program of the engine (tests too) by orvex_executable.
#include "Runtime/Memory/MemoryManager.h"

void* operator new(size_t size)
{
    return AllocateMemory(size == 0 ? 4 : size, 16, kMemNewDelete, 0, "Overloaded New", 0);
}

void* operator new[](size_t size)
{
    return AllocateMemory(size == 0 ? 4 : size, 16, kMemNewDelete, 0, "Overloaded New[]", 0);
}

// The nothrow forms are how callers say they cope with failure (the standard library's
// temporary buffers shrink and retry), so they get null instead of the fatal stop.
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return AllocateMemory(size, 16, kMemNewDelete, kAllocateOptionReturnNullIfOutOfMemory, "Overloaded New", 0);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return AllocateMemory(size, 16, kMemNewDelete, kAllocateOptionReturnNullIfOutOfMemory, "Overloaded New[]", 0);
}

void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return AllocateMemory(size, static_cast<size_t>(align), kMemNewDelete, kAllocateOptionReturnNullIfOutOfMemory, "Overloaded New", 0);
}

void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return AllocateMemory(size, static_cast<size_t>(align), kMemNewDelete, kAllocateOptionReturnNullIfOutOfMemory, "Overloaded New[]", 0);
}

void* operator new(size_t size, std::align_val_t align)
{
    return AllocateMemory(size == 0 ? 4 : size, static_cast<size_t>(align), kMemNewDelete, 0, "Overloaded New", 0);
}

void* operator new[](size_t size, std::align_val_t align)
{
    return AllocateMemory(size == 0 ? 4 : size, static_cast<size_t>(align), kMemNewDelete, 0, "Overloaded New[]", 0);
}

void operator delete(void* p) noexcept { FreeLabelled(p, kMemNewDelete); }
void operator delete[](void* p) noexcept { FreeLabelled(p, kMemNewDelete); }
void operator delete(void* p, size_t) noexcept { FreeLabelled(p, kMemNewDelete); }
void operator delete[](void* p, size_t) noexcept { FreeLabelled(p, kMemNewDelete); }
void operator delete(void* p, const std::nothrow_t&) noexcept { FreeLabelled(p, kMemNewDelete); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { FreeLabelled(p, kMemNewDelete); }
void operator delete(void* p, std::align_val_t) noexcept { FreeLabelled(p, kMemNewDelete); }
void operator delete[](void* p, std::align_val_t) noexcept { FreeLabelled(p, kMemNewDelete); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { FreeLabelled(p, kMemNewDelete); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { FreeLabelled(p, kMemNewDelete); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { FreeLabelled(p, kMemNewDelete); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { FreeLabelled(p, kMemNewDelete); }
