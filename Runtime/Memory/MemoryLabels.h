// The memory labels every allocation names (kMem<Name>, from MemoryLabels.def) and the
// allocation options. Kept apart from MemoryManager.h so that the allocators can name labels
// without the manager's interface.
#pragma once

#include <cstdint>

typedef int32_t MemLabelIdentifier;

enum : MemLabelIdentifier
{
#define ORVEX_MEMORY_LABEL(id, name) kMem##name = id,
#include "Runtime/Memory/MemoryLabels.def"
#undef ORVEX_MEMORY_LABEL
    kMemLabelCount = 132
};

enum AllocateOptions : uint32_t
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1 << 0,
};
