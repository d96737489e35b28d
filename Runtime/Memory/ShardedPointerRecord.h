// Live-block records for the heap allocators that many threads share: the address space is
// split over 16 shards (by the 64 KiB chunk an address falls in), each an AllocatedPointerTree
// with its own lock and statistics, so threads working on different memory do not queue on
// one lock. Shards come from the system heap. Nothing under a shard lock logs or allocates
// through the memory manager.
#pragma once

#include "Runtime/Memory/AllocatedPointerTree.h"

#include <cstddef>
#include <cstdint>
#include <mutex>

class ShardedPointerRecord
{
public:
    static constexpr int kShardCount = 16;

    struct Totals
    {
        size_t requested = 0;
        size_t reserved = 0;
        size_t overhead = 0; // the caller's per-block overhead plus the tree nodes
        size_t peak = 0;     // sum of the shards' peaks: an upper bound of the true peak
        int32_t count = 0;
    };

    ShardedPointerRecord();
    ~ShardedPointerRecord();
    ShardedPointerRecord(const ShardedPointerRecord&) = delete;
    ShardedPointerRecord& operator=(const ShardedPointerRecord&) = delete;

    // Records p with its sizes; logs nothing (see AllocatedPointerTree::ReportInsertFailure).
    AllocatedPointerTree::InsertResult Insert(const void* p, size_t requested, size_t reserved, size_t overhead);
    // Takes p out when it is recorded; sizes(p) gives its requested, reserved and overhead
    // bytes and runs only once p is known to be recorded.
    template<class Sizes>
    bool RemoveIfPresent(const void* p, Sizes sizes)
    {
        Shard& shard = ShardOf(p);
        std::lock_guard<std::mutex> lock(shard.lock);
        if (!shard.tree.Contains(p))
            return false;
        size_t requested, reserved, overhead;
        sizes(p, requested, reserved, overhead);
        RemoveLocked(shard, p, requested, reserved, overhead);
        return true;
    }
    bool Contains(const void* p) const;
    Totals Sum() const;

private:
    struct alignas(64) Shard
    {
        std::mutex lock;
        AllocatedPointerTree tree;
        Totals totals;
    };

    // By 64 KiB chunk, mixed with the bits that tell glibc's 64 MiB per-thread heaps apart,
    // so that one thread's nearby blocks share a shard and different threads' heaps do not.
    Shard& ShardOf(const void* p) const
    {
        const uintptr_t a = reinterpret_cast<uintptr_t>(p);
        return m_Shards[((a >> 16) ^ (a >> 26)) & (kShardCount - 1)];
    }
    static void RemoveLocked(Shard& shard, const void* p, size_t requested, size_t reserved, size_t overhead);

    Shard* m_Shards;
};
