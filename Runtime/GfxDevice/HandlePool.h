// A pool of 24-bit handles over a free list kept inside the entry array: entry 0 is reserved
// (0x00FFFFFF); a live entry holds its own handle (generation in the top 8 bits, index in the
// low 24); a free entry keeps its generation and holds the next free index. A handle freed and
// handed out again comes back with the next generation, so a stale copy is no longer live.
// Serves each device's geometry-job fences. One thread at a time.
#pragma once

#include "Runtime/Memory/MemoryManager.h"

#include <cstdint>
#include <vector>

class HandlePool
{
public:
    static constexpr uint32_t kIndexMask = 0x00FFFFFFu;

    // The label is the owner's; the entries live in an ordinary vector.
    explicit HandlePool(MemLabelIdentifier label = kMemGfxDevice);

    // A fresh live handle; 0 when all 16,777,215 indices are live.
    uint32_t Allocate();
    bool IsLive(uint32_t handle) const;
    // Returns a live handle to the free list; anything else is ignored.
    void Free(uint32_t handle);
    // Frees every live entry from index 1 on.
    void FreeAll();

    uint32_t GetEntryCount() const { return static_cast<uint32_t>(m_Entries.size()); }
    uint32_t GetFreeListHead() const { return m_FreeHead; }

private:
    std::vector<uint32_t> m_Entries;
    uint32_t m_FreeHead = 1;
};
