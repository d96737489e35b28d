// Live-block records for the heap allocators that many threads share: the address space is
// split over 16 shards (by the 64 KiB chunk an address falls in), each an AllocatedPointerTree
// with its own lock and statistics, so threads working on different memory do not queue on
// one lock. The peak is the one figure the shards cannot keep apart (each shard's own peak
// comes at its own moment), so the record keeps the requested total once more as an atomic
// running total with its peak. Shards come from the system heap. Nothing under a shard lock
// logs or allocates through the memory manager.
#pragma once

#include "Runtime/Memory/AllocatedPointerTree.h"

#include <atomic>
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
        size_t peak = 0;     // the highest requested total reached (0 when the record keeps no peak)
        int32_t count = 0;
    };

    // keepsPeak false: no running total is kept and the peak stays 0, which spares the
    // allocator behind global new (it reports no statistics) one shared atomic per block.
    explicit ShardedPointerRecord(bool keepsPeak = true);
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
        if (m_Running != nullptr)
            m_Running->requested.fetch_sub(requested, std::memory_order_relaxed);
        return true;
    }
    bool Contains(const void* p) const;
    Totals Sum() const;

private:
    struct alignas(64) Shard
    {
        std::mutex lock;
        AllocatedPointerTree tree;
        Totals totals; // peak unused: see Running
    };

    // On its own cache line after the shards, so that the shards' locks and the record's
    // pointers are not shared with the line every allocation writes.
    struct alignas(64) Running
    {
        std::atomic<size_t> requested{ 0 };
        std::atomic<size_t> peak{ 0 };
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
    Running* m_Running; // null when no peak is kept
};
