/*
 * Collects which transforms changed for which systems and hands them out in two ways. For value
 * changes, marking sets per-node system bits in the hierarchy, queueing puts the hierarchy in a
 * list once, and a later dispatch for one system clears that system's bits and passes the nodes to
 * its callback in batches, possibly from worker threads. Marking and queueing are separate steps:
 * a marked hierarchy that isn't queued is not visited. Changes to the tree itself are not stored;
 * their callbacks run at once on the calling thread. The free functions at the end forward to the
 * two dispatchers and do nothing while these don't exist, except marking, which needs only the
 * hierarchy.
 */
#include "Runtime/Transform/TransformChangeDispatch.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/JobSystem.h"

#include <algorithm>

namespace transformchangedispatch_detail
{
TransformChangeDispatch* s_ChangeDispatch = nullptr;
TransformHierarchyChangeDispatch* s_HierarchyDispatch = nullptr;
int32_t s_HasChangedSystem = -1;

constexpr unsigned kBatchSize = 32;
constexpr unsigned kStackNodes = 124;

// Up to 124 entries on the stack, the temporary allocator beyond.
template<class T>
class StackOrTempBuffer
{
public:
    explicit StackOrTempBuffer(size_t count) : m_Heap(kMemTempAlloc)
    {
        if (count > kStackNodes)
        {
            m_Heap.resize_uninitialized(count);
            m_Data = m_Heap.data();
        }
        else
            m_Data = m_Stack;
    }
    T* data() { return m_Data; }
    T& operator[](size_t i) { return m_Data[i]; }

private:
    T m_Stack[kStackNodes];
    dynamic_array<T> m_Heap;
    T* m_Data;
};

// Shared by all range jobs of one dispatch. Jobs need no lock because each touches only its own
// block of the list, its own kept entry and the hierarchies in that block, and a hierarchy is
// listed only once.
struct DispatchJobData
{
    TransformHierarchy** list;
    BlockRange* ranges;
    uint32_t* kept;
    uint32_t bit;
    uint32_t permanent;
    TransformChangeBatchCallback callback;
    void* userData;
};

// Visits one block of queued hierarchies, gathers the nodes marked for the system and moves the
// hierarchies that other systems still wait for to the front of the block. A batch may mix nodes
// of several hierarchies: 70 marked nodes in a block arrive as 32, 32 and 6.
void DispatchRangeJob(void* userData, unsigned jobIndex)
{
    DispatchJobData& job = *static_cast<DispatchJobData*>(userData);
    const BlockRange& range = job.ranges[jobIndex];
    TransformAccess batch[kBatchSize];
    unsigned fill = 0;
    uint32_t kept = 0;
    for (uint64_t i = range.startIndex; i < range.startIndex + range.rangeSize; ++i)
    {
        TransformHierarchy* h = job.list[i];
        uint32_t d = h->changedSystemsAny & ~job.permanent;
        // The summary mask can claim too much, since withdrawing interest clears a node's bit but
        // not this mask. The walk may therefore find no marked node, which is harmless.
        if (d & job.bit)
        {
            int32_t n = 0;
            // Walks the whole tree from node 0 in link order. The count includes the root and
            // bounds the walk, and a negative next index ends it early.
            for (uint32_t left = h->deepChildCounts[0]; left > 0 && n >= 0; --left)
            {
                if (h->changedSystems[n] & job.bit)
                {
                    // Cleared before the callback runs, so a node is reported once per dispatch
                    // however often it was marked.
                    h->changedSystems[n] &= ~job.bit;
                    batch[fill++] = TransformAccess{ h, static_cast<uint32_t>(n) };
                    if (fill == kBatchSize)
                    {
                        job.callback(job.userData, jobIndex, batch, fill);
                        fill = 0;
                    }
                }
                n = h->nextIndices[n];
            }
            d &= ~job.bit;
            // Permanent systems' bits drop out of the summary here too, but their marks on the
            // nodes stay.
            h->changedSystemsAny = d;
        }
        // Example: with bits 0b110 pending and 0b010 dispatched, 0b100 remains and the hierarchy
        // is kept; with only 0b010 pending it leaves the list. The value -2 means still listed,
        // position not yet known, so it can't be queued a second time. Writing at the front is
        // fine because kept never overtakes i.
        if (d != 0)
        {
            h->dispatchListIndex = -2;
            job.list[range.startIndex + kept++] = h;
        }
        else
            h->dispatchListIndex = -1;
    }
    if (fill > 0)
        job.callback(job.userData, jobIndex, batch, fill);
    job.kept[jobIndex] = kept;
}
} // namespace transformchangedispatch_detail

using namespace transformchangedispatch_detail;

TransformChangeDispatch::TransformChangeDispatch() : m_ChangedHierarchies(kMemTransform), m_KindSystems{ 0, 0, 0, 0 }, m_RegisteredSystems(0), m_PermanentSystems(0)
{
}

// Resets the index so that a later dispatcher can queue these hierarchies again. They must still
// exist at this point.
TransformChangeDispatch::~TransformChangeDispatch()
{
    for (TransformHierarchy* h : m_ChangedHierarchies)
        h->dispatchListIndex = -1;
}

// Gives out the lowest free bit, or -1 when all 32 are taken. Hierarchies hold their own copies of
// the kind masks, so an existing one doesn't see the new system until the masks are copied to it
// again.
int32_t TransformChangeDispatch::RegisterChangeSystem(uint32_t kinds)
{
    for (int32_t s = 0; s < 32; ++s)
    {
        const uint32_t bit = 1u << s;
        if (m_RegisteredSystems & bit)
            continue;
        m_RegisteredSystems |= bit;
        for (int k = 0; k < 4; ++k)
            if (kinds & (1u << k))
                m_KindSystems[k] |= bit;
        return s;
    }
    ErrorString("Only up to 32 systems are supported in TransformChangeDispatch");
    return -1;
}

uint32_t TransformChangeDispatch::GetSystemsForKinds(uint32_t kinds) const
{
    uint32_t mask = 0;
    for (int k = 0; k < 4; ++k)
        if (kinds & (1u << k))
            mask |= m_KindSystems[k];
    return mask;
}

void TransformChangeDispatch::CopyKindMasksTo(TransformHierarchy& hierarchy) const
{
    hierarchy.positionSystems = m_KindSystems[kTransformChangeKindPosition];
    hierarchy.rotationSystems = m_KindSystems[kTransformChangeKindRotation];
    hierarchy.scaleSystems = m_KindSystems[kTransformChangeKindScale];
}

void TransformChangeDispatch::SetChangeSystemInterested(TransformHierarchy& hierarchy, uint32_t node, int32_t system, bool interested)
{
    // Refreshed even when the system index is out of range, so marking works with the current
    // registrations.
    CopyKindMasksTo(hierarchy);
    if (system < 0 || system > 31)
        return;
    const uint32_t bit = 1u << system;
    if (interested)
        hierarchy.interestedSystems[node] |= bit;
    else
    {
        hierarchy.interestedSystems[node] &= ~bit;
        // Drops a pending change as well, or the system would still be told about a node it gave
        // up.
        hierarchy.changedSystems[node] &= ~bit;
    }
}

bool TransformChangeDispatch::IsChangeSystemInterested(const TransformHierarchy& hierarchy, uint32_t node, int32_t system) const
{
    return system >= 0 && system <= 31 && (hierarchy.interestedSystems[node] & (1u << system)) != 0;
}

// The index doubles as the listed flag, with -1 for not listed, which prevents duplicates. Changes
// that concern only permanent systems don't queue anything.
void TransformChangeDispatch::QueueChangedHierarchy(TransformHierarchy& hierarchy)
{
    if (hierarchy.dispatchListIndex != -1 || (hierarchy.changedSystemsAny & ~m_PermanentSystems) == 0)
        return;
    hierarchy.dispatchListIndex = static_cast<int32_t>(m_ChangedHierarchies.size());
    m_ChangedHierarchies.push_back(&hierarchy);
}

// The list holds plain pointers, so a hierarchy has to be removed before its storage goes away.
// The last entry fills the gap, which changes the order of the list.
void TransformChangeDispatch::RemoveHierarchy(TransformHierarchy& hierarchy)
{
    const int32_t index = hierarchy.dispatchListIndex;
    if (index < 0 || static_cast<size_t>(index) >= m_ChangedHierarchies.size() || m_ChangedHierarchies[index] != &hierarchy)
        return;
    TransformHierarchy* last = m_ChangedHierarchies.back();
    m_ChangedHierarchies[index] = last;
    last->dispatchListIndex = index;
    m_ChangedHierarchies.pop_back();
    // Must come last: when the hierarchy is itself the last entry, the lines above have just
    // written its old index back.
    hierarchy.dispatchListIndex = -1;
}

void TransformChangeDispatch::DispatchChanges(int32_t system, TransformChangeBatchCallback batch, void* userData, TransformChangeFinishCallback finish)
{
    const int count = static_cast<int>(m_ChangedHierarchies.size());
    if (count == 0 || system < 0 || system > 31)
    {
        // The finish callback runs even when there is nothing to dispatch, so callers can rely on
        // it for cleanup.
        if (finish != nullptr)
            finish(userData);
        return;
    }
    const int workers = HasJobQueue() ? GetJobWorkerCount() : 0;
    const int jobCount = CalculateJobCount(workers, count, 1);
    dynamic_array<BlockRange> ranges(static_cast<size_t>(jobCount), kMemTempAlloc);
    const int rangeCount = ConfigureBlockRanges(ranges.data(), count, jobCount);
    dynamic_array<uint32_t> kept(static_cast<size_t>(rangeCount), 0u, kMemTempAlloc);
    DispatchJobData job{ m_ChangedHierarchies.data(), ranges.data(), kept.data(), 1u << system, m_PermanentSystems, batch, userData };
    if (workers == 0 || rangeCount == 1)
    {
        for (int i = 0; i < rangeCount; ++i)
            DispatchRangeJob(&job, static_cast<unsigned>(i));
    }
    else
    {
        JobFence fence;
        ScheduleJobForEach(fence, &DispatchRangeJob, &job, rangeCount, nullptr);
        // The wait is required, since the jobs use the job data and the temporary arrays of this
        // call.
        CompleteJobFence(fence);
    }
    // Each range kept its survivors at its front. The holes of earlier ranges are filled from
    // the end of the last range that still keeps some, so only the entries that must move do.
    size_t out = 0;
    int last = rangeCount - 1;
    for (int i = 0; i < rangeCount; ++i)
    {
        out = static_cast<size_t>(ranges[i].startIndex) + kept[i];
        for (uint64_t j = kept[i]; j < ranges[i].rangeSize; ++j)
        {
            while (last > i && kept[last] == 0)
                --last;
            if (last <= i)
                break;
            // Example: two ranges of 3 with kept 1 and 2. Slots 1 and 2 are filled from entries 4
            // and 3, kept[1] falls to 0 and out ends at 3.
            m_ChangedHierarchies[out++] = m_ChangedHierarchies[ranges[last].startIndex + --kept[last]];
        }
        if (last <= i)
            break;
    }
    m_ChangedHierarchies.resize_uninitialized(out);
    // Replaces the provisional -2 and outdated positions, which removal depends on. It precedes
    // finish, so that callback sees a consistent list.
    for (size_t i = 0; i < out; ++i)
        m_ChangedHierarchies[i]->dispatchListIndex = static_cast<int32_t>(i);
    if (finish != nullptr)
        finish(userData);
}

TransformHierarchyChangeDispatch::TransformHierarchyChangeDispatch() : m_RegisteredSystems(0)
{
    for (Slot& slot : m_Slots)
        slot = Slot{ 0, nullptr };
}

// The slot index is also the system's bit in the nodes' masks. A null callback still occupies its
// slot but is skipped on dispatch.
int32_t TransformHierarchyChangeDispatch::RegisterHierarchySystem(uint32_t kinds, TransformHierarchyChangeCallback callback)
{
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        if (m_Slots[i].kinds != 0)
            continue;
        // Kinds 0 marks a free slot: such a registration takes nothing.
        m_Slots[i] = Slot{ kinds, callback };
        if (kinds != 0)
            m_RegisteredSystems |= 1u << i;
        return i;
    }
    ErrorString("TransformHierarchyChangeDispatch only supports up to 31 systems");
    return -1;
}

void TransformHierarchyChangeDispatch::SetHierarchySystemInterested(TransformHierarchy& hierarchy, uint32_t node, int32_t system, bool interested)
{
    if (system < 0 || system >= kSlotCount)
        return;
    const uint32_t bit = 1u << system;
    hierarchy.hierarchySystems[node] = interested ? (hierarchy.hierarchySystems[node] | bit) : (hierarchy.hierarchySystems[node] & ~bit);
}

// Calls the systems in slot order, each with just the nodes that listen to it and not at all if
// there are none. The buffer is reused for the next system, so a callback must not keep the
// pointer.
void TransformHierarchyChangeDispatch::Dispatch(const TransformAccess* nodes, unsigned count, uint32_t kind)
{
    StackOrTempBuffer<TransformAccess> collected(count);
    for (int i = 0; i < kSlotCount; ++i)
    {
        if ((m_Slots[i].kinds & kind) == 0 || m_Slots[i].callback == nullptr)
            continue;
        const uint32_t bit = 1u << i;
        unsigned n = 0;
        for (unsigned k = 0; k < count; ++k)
            if (nodes[k].hierarchy->hierarchySystems[nodes[k].index] & bit)
                collected[n++] = nodes[k];
        if (n > 0)
            m_Slots[i].callback(collected.data(), n);
    }
}

void TransformHierarchyChangeDispatch::DispatchHierarchyChangeForSubtree(TransformHierarchy& hierarchy, uint32_t node, uint32_t kind)
{
    if (m_RegisteredSystems == 0)
        return;
    const uint32_t count = hierarchy.deepChildCounts[node];
    StackOrTempBuffer<TransformAccess> nodes(count);
    unsigned n = 0;
    ForEachNodeInSubtree(hierarchy, node, [&](uint32_t k) { nodes[n++] = TransformAccess{ &hierarchy, k }; });
    Dispatch(nodes.data(), n, kind);
}

// Covers the node itself and its ancestors up to the root, whose parent index is negative. The
// first walk only counts, to size the buffer.
void TransformHierarchyChangeDispatch::DispatchHierarchyChangeForAncestors(TransformHierarchy& hierarchy, uint32_t node, uint32_t kind)
{
    if (m_RegisteredSystems == 0)
        return;
    unsigned count = 0;
    for (int32_t k = static_cast<int32_t>(node); k >= 0; k = hierarchy.parentIndices[k])
        ++count;
    StackOrTempBuffer<TransformAccess> nodes(count);
    unsigned n = 0;
    for (int32_t k = static_cast<int32_t>(node); k >= 0; k = hierarchy.parentIndices[k])
        nodes[n++] = TransformAccess{ &hierarchy, static_cast<uint32_t>(k) };
    Dispatch(nodes.data(), n, kind);
}

TransformChangeDispatch* GetTransformChangeDispatch() { return s_ChangeDispatch; }
TransformHierarchyChangeDispatch* GetTransformHierarchyChangeDispatch() { return s_HierarchyDispatch; }
int32_t GetHasChangedSystemIndex() { return s_HasChangedSystem; }

// A second call changes nothing. The first system registered on the new dispatcher gets index 0,
// so the permanent mask is 1; its marks alone never queue a hierarchy.
void CreateTransformDispatchers()
{
    if (s_ChangeDispatch != nullptr)
        return;
    s_ChangeDispatch = ORVEX_NEW(TransformChangeDispatch, kMemTransform)();
    s_HasChangedSystem = s_ChangeDispatch->RegisterChangeSystem(kTransformChangeAllKinds);
    s_ChangeDispatch->SetPermanentSystems(1u << s_HasChangedSystem);
    s_HierarchyDispatch = ORVEX_NEW(TransformHierarchyChangeDispatch, kMemTransform)();
}

void DestroyTransformDispatchers()
{
    ORVEX_DELETE(s_HierarchyDispatch, kMemTransform);
    s_HierarchyDispatch = nullptr;
    ORVEX_DELETE(s_ChangeDispatch, kMemTransform);
    s_ChangeDispatch = nullptr;
    s_HasChangedSystem = -1;
}

// Marks the whole subtree, because a node's world values depend on its ancestors. Each node takes
// only the systems it listens to: mask 0b011 with interest 0b110 adds 0b010. Earlier marks are
// kept until they are dispatched or interest is withdrawn.
void MarkTransformChanged(TransformHierarchy& hierarchy, uint32_t node, uint32_t kinds)
{
    uint32_t mask = 0;
    if (kinds & kTransformChangePositionBit)
        mask |= hierarchy.positionSystems;
    if (kinds & kTransformChangeRotationBit)
        mask |= hierarchy.rotationSystems;
    if (kinds & kTransformChangeScaleBit)
        mask |= hierarchy.scaleSystems;
    uint32_t any = 0;
    ForEachNodeInSubtree(hierarchy, node, [&](uint32_t n) {
        const uint32_t bits = mask & hierarchy.interestedSystems[n];
        hierarchy.changedSystems[n] |= bits;
        any |= bits;
    });
    hierarchy.changedSystemsAny |= any;
}

void QueueChangedHierarchy(TransformHierarchy& hierarchy)
{
    if (s_ChangeDispatch != nullptr)
        s_ChangeDispatch->QueueChangedHierarchy(hierarchy);
}

void DispatchHierarchyChangeForSubtree(TransformHierarchy& hierarchy, uint32_t node, uint32_t kind)
{
    if (s_HierarchyDispatch != nullptr)
        s_HierarchyDispatch->DispatchHierarchyChangeForSubtree(hierarchy, node, kind);
}

void DispatchHierarchyChangeForAncestors(TransformHierarchy& hierarchy, uint32_t node, uint32_t kind)
{
    if (s_HierarchyDispatch != nullptr)
        s_HierarchyDispatch->DispatchHierarchyChangeForAncestors(hierarchy, node, kind);
}
