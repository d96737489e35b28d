// UniqueIDGenerator: small integer identifiers that are reused after they are freed. A table of
// 32-bit slots (low 24 bits: the next free slot, high 8 bits: a reuse counter) with a free-list
// head; slot 0 is reserved, so identifiers start at 1. The process-wide instance ("Managers" /
// "UniqueIDGenerator") serves mesh identifiers. Main thread.
#pragma once

#include "Runtime/Core/DynamicArray.h"

#include <cstdint>

class UniqueIDGenerator
{
public:
    static constexpr uint32_t kIndexMask = 0x00FFFFFFu;

    explicit UniqueIDGenerator(MemLabelIdentifier label = kMemDefault);
    // The head slot of the free list (the table grows by one slot when it is empty), with its
    // reuse counter raised; callers that keep 24 bits mask the counter off.
    uint32_t Allocate();
    // Puts the slot back at the head of the free list; 0 and slots outside the table are ignored.
    void Free(uint32_t index);
    size_t GetSlotCount() const { return m_Slots.size(); }

private:
    dynamic_array<uint32_t> m_Slots;
    uint32_t m_FreeHead = 0; // 0: the free list is empty
};

UniqueIDGenerator& GetUniqueIDGenerator();
