/*
 * Insert and RemoveLocked each change one shard's tree and statistics together under that shard's
 * lock, so the two agree whenever the lock is free. The running total is atomic because inserts in
 * different shards update it at the same time. Sum adds the shards up on demand.
 */
#include "Runtime/Memory/ShardedPointerRecord.h"

#include <cstdlib>
#include <new>

ShardedPointerRecord::ShardedPointerRecord(bool keepsPeak)
{
    static_assert(alignof(Running) <= alignof(Shard) && sizeof(Shard) % alignof(Running) == 0, "the running totals follow the shards in one block");
    void* memory = nullptr;
    if (posix_memalign(&memory, alignof(Shard), sizeof(Shard) * kShardCount + (keepsPeak ? sizeof(Running) : 0)) != 0)
        __builtin_trap(); // at start-up, before anything else could fail more gracefully
    m_Shards = static_cast<Shard*>(memory);
    for (int i = 0; i < kShardCount; ++i)
        new (&m_Shards[i]) Shard();
    m_Running = keepsPeak ? new (&m_Shards[kShardCount]) Running() : nullptr;
}

ShardedPointerRecord::~ShardedPointerRecord()
{
    // The objects were built by placement new, so their destructors are called by hand before the
    // block goes back to the heap it came from.
    if (m_Running != nullptr)
        m_Running->~Running();
    for (int i = 0; i < kShardCount; ++i)
        m_Shards[i].~Shard();
    std::free(m_Shards);
}

AllocatedPointerTree::InsertResult ShardedPointerRecord::Insert(const void* p, size_t requested, size_t reserved, size_t overhead)
{
    Shard& shard = ShardOf(p);
    std::lock_guard<std::mutex> lock(shard.lock);
    const size_t nodesBefore = shard.tree.GetNodeBytes();
    const AllocatedPointerTree::InsertResult result = shard.tree.Insert(p);
    // A refused pointer leaves the statistics and the running total untouched.
    if (result != AllocatedPointerTree::kInserted)
        return result;
    Totals& t = shard.totals;
    // The tree's own growth counts as overhead: if its nodes grow by 64 bytes and the caller
    // passes 16, this adds 80.
    t.overhead += shard.tree.GetNodeBytes() - nodesBefore + overhead;
    t.requested += requested;
    t.reserved += reserved;
    ++t.count;
    if (m_Running != nullptr)
    {
        // Every value the total takes is one it really reached in the order of these atomic
        // steps, so the highest of them is the true peak, across shards and threads.
        const size_t total = m_Running->requested.fetch_add(requested, std::memory_order_relaxed) + requested;
        size_t peak = m_Running->peak.load(std::memory_order_relaxed);
        // A failed exchange reloads peak, so the loop also ends once another thread has stored a
        // value at least as high.
        while (total > peak && !m_Running->peak.compare_exchange_weak(peak, total, std::memory_order_relaxed))
        {
        }
    }
    return result;
}

// The caller holds the shard's lock, has found p in the tree and lowers the running total itself.
// The sizes must equal those given to Insert, or the unsigned totals drift and can wrap.
void ShardedPointerRecord::RemoveLocked(Shard& shard, const void* p, size_t requested, size_t reserved, size_t overhead)
{
    const size_t nodesBefore = shard.tree.GetNodeBytes();
    shard.tree.Remove(p);
    Totals& t = shard.totals;
    t.overhead -= nodesBefore - shard.tree.GetNodeBytes() + overhead;
    t.requested -= requested;
    t.reserved -= reserved;
    --t.count;
}

bool ShardedPointerRecord::Contains(const void* p) const
{
    Shard& shard = ShardOf(p);
    std::lock_guard<std::mutex> lock(shard.lock);
    return shard.tree.Contains(p);
}

ShardedPointerRecord::Totals ShardedPointerRecord::Sum() const
{
    Totals sum;
    for (int i = 0; i < kShardCount; ++i)
    {
        // One lock at a time: while other threads allocate, the sum can mix shards seen at
        // different moments.
        std::lock_guard<std::mutex> lock(m_Shards[i].lock);
        const Totals& t = m_Shards[i].totals;
        sum.requested += t.requested;
        sum.reserved += t.reserved;
        sum.overhead += t.overhead;
        sum.count += t.count;
    }
    sum.peak = m_Running != nullptr ? m_Running->peak.load(std::memory_order_relaxed) : 0;
    return sum;
}
