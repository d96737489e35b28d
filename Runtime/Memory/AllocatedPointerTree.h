// A record of live block addresses (16-byte aligned), so an allocator can answer
// "is this mine?" for any pointer without touching the memory it points to. A radix tree
// over the low 32 address bits per 4 GiB region; nodes come zeroed from the system heap
// and are given back as soon as they empty (one per level is kept for reuse).
// Not synchronised: the owner locks around it.
#pragma once

#include <cstddef>
#include <cstdint>

class AllocatedPointerTree
{
public:
    // glibc spreads its heaps (brk heap, mmap chunks, per-thread arenas) over several
    // 4 GiB regions, so far more than a handful of region slots are needed on Linux.
    static constexpr int kRegionCount = 64;

    AllocatedPointerTree() = default;
    ~AllocatedPointerTree();
    AllocatedPointerTree(const AllocatedPointerTree&) = delete;
    AllocatedPointerTree& operator=(const AllocatedPointerTree&) = delete;

    enum InsertResult
    {
        kInserted,
        kRegionsFull, // every region slot belongs to another 4 GiB region
        kNoNodeMemory,
    };
    // Logs nothing, so that owners can call it under a lock the logging path may need.
    InsertResult Insert(const void* p);
    // Logs "Using memoryadresses from more that 16GB of memory" for kRegionsFull.
    static void ReportInsertFailure(InsertResult result);
    void Remove(const void* p);
    bool Contains(const void* p) const;

    // Bytes of the nodes in use (the one spare node per level kept for reuse not counted).
    size_t GetNodeBytes() const { return m_NodeBytes; }

    struct Leaf;
    struct Level3;
    struct Level2;
    struct Root;

private:
    Root* FindRoot(uint32_t upper) const;
    Root*& ClaimRoot(uint32_t upper, bool& full);

    uint32_t m_Upper[kRegionCount] = {};
    Root* m_Roots[kRegionCount] = {};
    size_t m_NodeBytes = 0;
    int m_LastSlot = 0; // the slot of the last region used (a hint, never 0 for upper != 0)
    Leaf* m_SpareLeaf = nullptr;
    Level3* m_SpareLevel3 = nullptr;
    Level2* m_SpareLevel2 = nullptr;
    Root* m_SpareRoot = nullptr;
};
