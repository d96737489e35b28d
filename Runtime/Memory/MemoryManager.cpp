// Placeholder memory manager over the system heap, to be replaced by the labelled allocators.
#include "Runtime/Memory/MemoryManager.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

const char* GetMemoryLabelName(MemLabelIdentifier label)
{
    switch (label)
    {
#define ORVEX_MEMORY_LABEL(id, name) case id: return #name;
#include "Runtime/Memory/MemoryLabels.def"
#undef ORVEX_MEMORY_LABEL
        default: return "Custom";
    }
}

void* AllocateMemory(size_t size, size_t alignment, MemLabelIdentifier, uint32_t, const char*, int)
{
    if (size == 0)
        size = 1;
    alignment = ((alignment - 1) | 15) + 1;
    void* p = nullptr;
    if (posix_memalign(&p, alignment, size) != 0)
        return nullptr;
    return p;
}

void* AllocateLabelled(size_t size, MemLabelIdentifier label, size_t alignment, const char* file, int line)
{
    return AllocateMemory(size, alignment, label, 0, file, line);
}

void* ReallocateMemory(void* block, size_t size, size_t alignment, MemLabelIdentifier label, uint32_t options, const char* file, int line)
{
    if (block == nullptr)
        return AllocateMemory(size, alignment, label, options, file, line);
    if (size == 0)
    {
        FreeMemory(block, label);
        return nullptr;
    }
    void* p = AllocateMemory(size, alignment, label, options, file, line);
    if (p == nullptr)
        return nullptr;
    size_t old = malloc_usable_size(block);
    std::memcpy(p, block, old < size ? old : size);
    std::free(block);
    return p;
}

void FreeMemory(void* block, MemLabelIdentifier)
{
    std::free(block);
}

void FreeLabelled(void* block, MemLabelIdentifier label) noexcept
{
    FreeMemory(block, label);
}

void InitializeMemoryManager()
{
}

void MemoryManager::ThreadInitialize(size_t) {}
void MemoryManager::ThreadCleanup() {}
void MemoryManager::FrameMaintenance(bool) {}

MemoryManager& GetMemoryManager()
{
    static MemoryManager manager;
    return manager;
}
