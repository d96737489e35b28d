/*
 * Forwards each call to the memory manager with its label fixed here, so callers pass only a size
 * or a block.
 */
#include "Runtime/Testing/ConstantLabelCalls.h"

#include "Runtime/Memory/MemoryManager.h"

namespace memorytest
{
void* AllocateDefault(size_t size)
{
    return AllocateMemory(size, 16, kMemDefault, 0, __FILE__, __LINE__);
}

void FreeDefault(void* block)
{
    FreeMemory(block, kMemDefault);
}

void FreeTexture(void* block)
{
    FreeMemory(block, kMemTexture);
}
}
