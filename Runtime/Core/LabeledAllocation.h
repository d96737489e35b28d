// A scoped temporary buffer: a pointer with the memory label it was allocated under; the
// destructor frees it under that label (a null pointer is ignored).
#pragma once

#include "Runtime/Memory/MemoryManager.h"

struct LabeledAllocation
{
    void* pointer = nullptr;
    MemLabelIdentifier label = kMemTempAlloc;

    LabeledAllocation() = default;
    LabeledAllocation(void* p, MemLabelIdentifier l) : pointer(p), label(l) {}
    LabeledAllocation(const LabeledAllocation&) = delete;
    LabeledAllocation& operator=(const LabeledAllocation&) = delete;
    ~LabeledAllocation() { FreeLabeledAllocation(*this); }

    static void FreeLabeledAllocation(LabeledAllocation& block)
    {
        if (block.pointer != nullptr)
            FreeMemory(block.pointer, block.label);
        block.pointer = nullptr;
    }
};

inline void FreeLabeledAllocation(LabeledAllocation& block)
{
    LabeledAllocation::FreeLabeledAllocation(block);
}
