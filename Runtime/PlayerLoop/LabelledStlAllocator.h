// A standard-library allocator that allocates under a fixed memory label, so the
// containers of this library's managers are labelled like every engine allocation.
#pragma once

#include "Runtime/Memory/MemoryManager.h"

#include <cstddef>
#include <new>

template<class T, MemLabelIdentifier Label>
struct LabelledStlAllocator
{
    typedef T value_type;

    LabelledStlAllocator() = default;
    template<class U>
    LabelledStlAllocator(const LabelledStlAllocator<U, Label>&) noexcept
    {
    }
    template<class U>
    struct rebind
    {
        typedef LabelledStlAllocator<U, Label> other;
    };

    T* allocate(size_t count)
    {
        constexpr size_t alignment = alignof(T) > 16 ? alignof(T) : 16;
        void* memory = AllocateMemory(count * sizeof(T), alignment, Label, 0, __FILE__, __LINE__);
        if (memory == nullptr)
            throw std::bad_alloc(); // the containers cannot continue without their node
        return static_cast<T*>(memory);
    }
    void deallocate(T* pointer, size_t) noexcept { FreeMemory(pointer, Label); }

    template<class U>
    bool operator==(const LabelledStlAllocator<U, Label>&) const noexcept
    {
        return true;
    }
    template<class U>
    bool operator!=(const LabelledStlAllocator<U, Label>&) const noexcept
    {
        return false;
    }
};
