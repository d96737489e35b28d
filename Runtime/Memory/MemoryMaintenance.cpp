#include "Runtime/Memory/MemoryMaintenance.h"

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/OrvexDefaultAllocator.h"

void ReleaseUnusedPooledMemory()
{
    MemoryManager& manager = GetMemoryManager();
    if (!manager.IsActive())
        return;
    for (int i = 0; i < manager.GetAllocatorCount(); ++i)
        if (auto* heap = dynamic_cast<OrvexDefaultAllocator<LowLevelAllocator>*>(manager.GetAllocatorAt(i)))
            heap->GetSmallBlockHeap().ReleaseUnusedMemory();
}
