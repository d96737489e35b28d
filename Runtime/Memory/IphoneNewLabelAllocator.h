// The allocator behind global new and delete ("IOS new_delete"): the default heap allocator
// with its own address ranges and record, so that it owns exactly its own blocks (Linux has
// no malloc_size that is safe for foreign or interior pointers). It keeps no statistics.
// Thread-safe.
#pragma once

#include "Runtime/Memory/OrvexDefaultAllocator.h"

class IphoneNewLabelAllocator : public OrvexDefaultAllocator<LowLevelAllocator>
{
public:
    explicit IphoneNewLabelAllocator(const char* name) : OrvexDefaultAllocator<LowLevelAllocator>(name, false) {}
};
