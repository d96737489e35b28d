#include "Runtime/Memory/ShardedPointerRecord.h"

#include <cstdlib>
#include <new>

ShardedPointerRecord::ShardedPointerRecord()
{
    void* memory = nullptr;
    if (posix_memalign(&memory, alignof(Shard), sizeof(Shard) * kShardCount) != 0)
        __builtin_trap(); // at start-up, before anything else could fail more gracefully
    m_Shards = static_cast<Shard*>(memory);
    for (int i = 0; i < kShardCount; ++i)
        new (&m_Shards[i]) Shard();
}

ShardedPointerRecord::~ShardedPointerRecord()
{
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
    if (result != AllocatedPointerTree::kInserted)
        return result;
    Totals& t = shard.totals;
    t.overhead += shard.tree.GetNodeBytes() - nodesBefore + overhead;
    t.requested += requested;
    t.reserved += reserved;
    ++t.count;
    if (t.requested > t.peak)
        t.peak = t.requested;
    return result;
}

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
        std::lock_guard<std::mutex> lock(m_Shards[i].lock);
        const Totals& t = m_Shards[i].totals;
        sum.requested += t.requested;
        sum.reserved += t.reserved;
        sum.overhead += t.overhead;
        sum.peak += t.peak;
        sum.count += t.count;
    }
    return sum;
}
