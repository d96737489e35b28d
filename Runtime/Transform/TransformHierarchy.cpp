/*
 * Keeps a tree of transforms in one memory block of parallel arrays indexed by node, and builds,
 * copies, grows and frees such blocks. Next and previous links chain the nodes parent first, so a
 * subtree is the run of deepChildCounts nodes from its top; free slots hang on a second chain
 * through the same links. BuildHierarchyForTree moves a tree in from serialized values or older
 * storages, and ReallocateHierarchy copies it to a block of another capacity. Both bind the
 * transforms to the new block before freeing the old one, then queue pending changes and announce
 * the new storage.
 */
#include "Runtime/Transform/TransformHierarchy.h"

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

#include <cassert>
#include <cmath>
#include <cstring>

namespace transformhierarchy_detail
{
// The mask trick needs a power-of-two alignment: 13 aligned to 16 is (13 + 15) & ~15 = 16.
size_t AlignUp(size_t value, size_t alignment) { return (value + alignment - 1) & ~(alignment - 1); }

dynamic_array<int32_t>& ReleasedHandles()
{
    static dynamic_array<int32_t> s_Handles(kMemTransform);
    return s_Handles;
}

// Unlike a test for less than zero, this is also true for -0.0f.
bool SignBit(float f) { return std::signbit(f); }

bool TransformHandlesChangeMessage(const Transform& t)
{
    GameObject* go = t.GetGameObjectPtr();
    return go != nullptr && go->WillHandleMessage(Messages::kTransformChanged);
}

// Counts the transform itself and everything below it. PlaceTree walks the same child lists, so
// the storage sized by this count is filled exactly.
uint32_t CountTree(const Transform& t)
{
    uint32_t count = 1;
    for (const Transform* child : t.GetChildrenInternal())
        count += CountTree(*child);
    return count;
}

// Old storages met while building, with how many of their nodes moved.
struct OldStorage
{
    TransformHierarchy* hierarchy;
    uint32_t moved;
};

struct BuildState
{
    TransformHierarchy* target;
    uint32_t next;
    uint32_t hasChangedBit;
    dynamic_array<OldStorage> olds{ kMemTempAlloc };
};

// Counts one more node taken from the old storage. The total later decides whether that storage is
// empty and can simply be freed.
void NoteOld(BuildState& state, TransformHierarchy* old)
{
    for (OldStorage& o : state.olds)
        if (o.hierarchy == old)
        {
            ++o.moved;
            return;
        }
    state.olds.push_back(OldStorage{ old, 1 });
}

// Takes the next slot for t, then places its children recursively, so slots follow parent-first
// order. Returns the number of nodes placed, t included. A root with children A and B, where A has
// one child, fills slots 0, 1, 3 and 2 for root, A, B and A's child, with deep counts 4, 2, 1 and
// 1.
uint32_t PlaceTree(BuildState& state, Transform& t, int32_t parentSlot)
{
    TransformHierarchy& h = *state.target;
    const uint32_t p = state.next++;
    h.parentIndices[p] = parentSlot;
    h.transforms[p] = &t;
    h.changeFlags[p] = 0;
    // Must be read before the transform is bound to the new slot below, as this is the only way to
    // its old values.
    const TransformAccess old = t.GetTransformAccess();
    if (old.hierarchy != nullptr && old.hierarchy != &h)
    {
        const TransformHierarchy& o = *old.hierarchy;
        h.localTRS[p] = o.localTRS[old.index];
        h.scaleKinds[p] = o.scaleKinds[old.index];
        h.SetMessageBit(p, o.HasMessageBit(old.index));
        h.changedSystems[p] = o.changedSystems[old.index];
        h.interestedSystems[p] = o.interestedSystems[old.index];
        h.hierarchySystems[p] = o.hierarchySystems[old.index];
        h.releasedHandles[p] = o.releasedHandles[old.index];
        // The hierarchy-wide mask has to include each pending bit carried over from an old
        // storage.
        h.changedSystemsAny |= h.changedSystems[p];
        NoteOld(state, old.hierarchy);
    }
    else
    {
        h.localTRS[p].SetPosition(t.SerializedPosition());
        h.localTRS[p].SetRotation(t.SerializedRotation());
        h.localTRS[p].SetScale(t.SerializedScale());
        h.scaleKinds[p] = ComputeScaleKind(t.SerializedScale());
        h.SetMessageBit(p, TransformHandlesChangeMessage(t));
        h.changedSystems[p] = state.hasChangedBit;
        h.interestedSystems[p] = state.hasChangedBit;
        h.hierarchySystems[p] = 0;
        h.releasedHandles[p] = -1;
    }
    t.SetTransformAccessInternal(TransformAccess{ &h, p });
    uint32_t placed = 1;
    for (Transform* child : t.GetChildrenInternal())
        placed += PlaceTree(state, *child, static_cast<int32_t>(p));
    h.deepChildCounts[p] = placed;
    return placed;
}

// A storage some of whose nodes were not taken over: those transforms were cut out of the
// tree by direct link edits. They keep their values in their serialized copy and lose the
// storage, which is freed.
void RetireOldStorage(TransformHierarchy* old)
{
    int32_t n = 0;
    for (uint32_t left = old->deepChildCounts[0]; left > 0 && n >= 0; --left)
    {
        Transform* t = old->transforms[n];
        // Transforms already moved point at the new storage and must not be touched; only those
        // still bound here are written back.
        if (t != nullptr && t->GetTransformAccess().hierarchy == old)
        {
            // Write back while the transform is still bound to this storage, and detach it
            // afterwards.
            t->WriteBackToSerialized();
            t->SetTransformAccessInternal(TransformAccess{});
        }
        n = old->nextIndices[n];
    }
    DestroyTransformHierarchy(old);
}

// Copies what both copy modes share. Parent indices are not copied, since slot numbers differ
// between source and target; RebindTransforms works them out again. Chain links are left as they
// are in the target.
void CopyCommon(const TransformHierarchy& source, uint32_t i, TransformHierarchy& target, uint32_t p)
{
    target.localTRS[p] = source.localTRS[i];
    target.scaleKinds[p] = source.scaleKinds[i];
    target.deepChildCounts[p] = source.deepChildCounts[i];
    target.transforms[p] = source.transforms[i];
    target.SetMessageBit(p, source.HasMessageBit(i));
    target.changeFlags[p] = 0;
}

void CopyOne(const TransformHierarchy& source, uint32_t i, TransformHierarchy& target, uint32_t p, uint32_t mask, TransformCopyMode mode)
{
    if (mode == kTransformCopyFresh)
        CopyNodesFresh(source, i, target, p, mask);
    else
        CopyNodesKeepChanges(source, i, target, p, mask);
}
} // namespace transformhierarchy_detail

using namespace transformhierarchy_detail;

// Returns a block whose slots are all on the free chain. Apart from the header, the links and the
// message bits, the arrays are uninitialised, so whoever takes a slot must fill its entries.
TransformHierarchy* CreateTransformHierarchy(uint32_t capacity)
{
    // One block: the header, then each array at its element's alignment.
    const size_t c = capacity;
    size_t offset = AlignUp(sizeof(TransformHierarchy), 16);
    const size_t trsOffset = offset;
    offset += c * sizeof(TransformTRS);
    auto place = [&offset](size_t bytes, size_t alignment) {
        offset = AlignUp(offset, alignment);
        const size_t at = offset;
        offset += bytes;
        return at;
    };
    const size_t parentOffset = place(c * sizeof(int32_t), 4);
    const size_t deepOffset = place(c * sizeof(uint32_t), 4);
    // One bit per node, rounded up to whole words: 33 nodes need (33 + 31) / 32 = 2.
    const size_t messageOffset = place(((c + 31) / 32) * sizeof(uint32_t), 4);
    const size_t transformsOffset = place(c * sizeof(Transform*), alignof(Transform*));
    const size_t handlesOffset = place(c * sizeof(int32_t), 4);
    const size_t flagsOffset = place(c * sizeof(uint8_t), 1);
    // The byte array before this one can end at any offset, so the rounding in place() matters
    // here: 5 flag bytes are followed by 3 bytes of padding.
    const size_t changedOffset = place(c * sizeof(uint32_t), 4);
    const size_t interestedOffset = place(c * sizeof(uint32_t), 4);
    const size_t hierarchyOffset = place(c * sizeof(uint32_t), 4);
    const size_t kindsOffset = place(c * sizeof(uint32_t), 4);
    const size_t nextOffset = place(c * sizeof(int32_t), 4);
    const size_t prevOffset = place(c * sizeof(int32_t), 4);

    uint8_t* block = static_cast<uint8_t*>(AllocateMemory(offset, 16, kMemDefault, 0, __FILE__, __LINE__));
    TransformHierarchy* h = reinterpret_cast<TransformHierarchy*>(block);
    h->capacity = capacity;
    h->firstFreeNode = capacity > 0 ? 0 : -1;
    h->localTRS = reinterpret_cast<TransformTRS*>(block + trsOffset);
    h->parentIndices = reinterpret_cast<int32_t*>(block + parentOffset);
    h->deepChildCounts = reinterpret_cast<uint32_t*>(block + deepOffset);
    h->changeMessageBits = reinterpret_cast<uint32_t*>(block + messageOffset);
    h->transforms = reinterpret_cast<Transform**>(block + transformsOffset);
    h->releasedHandles = reinterpret_cast<int32_t*>(block + handlesOffset);
    h->changeFlags = block + flagsOffset;
    // -1 means the hierarchy is not on the dispatcher's list.
    h->dispatchListIndex = -1;
    h->changedSystemsAny = 0;
    h->positionSystems = h->rotationSystems = h->scaleSystems = 0;
    h->changedSystems = reinterpret_cast<uint32_t*>(block + changedOffset);
    h->interestedSystems = reinterpret_cast<uint32_t*>(block + interestedOffset);
    h->hierarchySystems = reinterpret_cast<uint32_t*>(block + hierarchyOffset);
    h->scaleKinds = reinterpret_cast<uint32_t*>(block + kindsOffset);
    h->nextIndices = reinterpret_cast<int32_t*>(block + nextOffset);
    h->prevIndices = reinterpret_cast<int32_t*>(block + prevOffset);
    // The message bits are set and cleared one by one: they start cleared.
    std::memset(h->changeMessageBits, 0, ((c + 31) / 32) * sizeof(uint32_t));
    // Chain all slots in index order. For capacity 3 the next links are 1, 2, -1 and the previous
    // links -1, 0, 1.
    for (uint32_t i = 0; i < capacity; ++i)
    {
        h->nextIndices[i] = i + 1 < capacity ? static_cast<int32_t>(i + 1) : -1;
        h->prevIndices[i] = static_cast<int32_t>(i) - 1;
    }
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
        dispatch->CopyKindMasksTo(*h);
    return h;
}

void DestroyTransformHierarchy(TransformHierarchy* hierarchy)
{
    if (hierarchy == nullptr)
        return;
    // Take the hierarchy off the changed list before its memory goes, or the dispatcher would keep
    // a pointer to a freed block.
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
        dispatch->RemoveHierarchy(*hierarchy);
    FreeMemory(hierarchy, kMemDefault);
}

// Classifies a scale with a tolerance of 1e-4. (1, 1, 1) gives none, (2, 2, 2) uniform, (1, 2, 1)
// non-uniform, and (-1, 1, 1) non-uniform plus odd-negative. Two negative axes cancel out in the
// sign test.
uint32_t ComputeScaleKind(const Vector3f& s)
{
    const bool odd = SignBit(s.x) ^ SignBit(s.y) ^ SignBit(s.z);
    const float e = 1e-4f;
    const bool nonUniform = std::fabs(s.x - s.y) > e || std::fabs(s.y - s.z) > e || std::fabs(s.z - s.x) > e;
    if (!odd && !nonUniform)
        return std::fabs(s.x - 1.0f) > e && std::fabs(s.y - 1.0f) > e && std::fabs(s.z - 1.0f) > e ? kScaleKindUniform : kScaleKindNone;
    // An odd number of negative axes counts as non-uniform even when all three are equal, as in
    // (-1, -1, -1).
    return kScaleKindNonUniform | (odd ? kScaleKindOddNegative : 0u);
}

uint32_t ComputeScaleKind(const TransformHierarchy& hierarchy, uint32_t node) { return ComputeScaleKind(hierarchy.localTRS[node].GetScale()); }

uint32_t UpdateScaleKind(TransformHierarchy& hierarchy, uint32_t node)
{
    hierarchy.scaleKinds[node] = ComputeScaleKind(hierarchy, node);
    return hierarchy.scaleKinds[node];
}

// Combines the node's kind with those of its ancestors up to the root. The result is computed on
// each call and not stored.
uint32_t GetWorldScaleKind(const TransformAccess& access)
{
    const TransformHierarchy& h = *access.hierarchy;
    uint32_t kind = h.scaleKinds[access.index];
    for (int32_t k = h.parentIndices[access.index]; k >= 0; k = h.parentIndices[k])
    {
        const uint32_t a = h.scaleKinds[k];
        kind |= a & (kScaleKindUniform | kScaleKindNonUniform);
        // Mirroring toggles: a mirrored node under a mirrored parent ends up unmirrored, hence the
        // exclusive or.
        kind ^= a & kScaleKindOddNegative;
    }
    // The two size kinds exclude each other in the result, and non-uniform wins.
    if (kind & kScaleKindNonUniform)
        kind &= ~kScaleKindUniform;
    return kind;
}

// Applies delta to the node and each ancestor, since the counts include all descendants. Pass the
// parent when a subtree is attached or detached; -1 does nothing.
void AddToDeepChildCounts(TransformHierarchy& hierarchy, int32_t node, int32_t delta)
{
    for (int32_t n = node; n >= 0; n = hierarchy.parentIndices[n])
        hierarchy.deepChildCounts[n] = static_cast<uint32_t>(static_cast<int32_t>(hierarchy.deepChildCounts[n]) + delta);
}

int32_t GetLastDescendantIndex(const TransformHierarchy& hierarchy, int32_t node)
{
    // The subtree is the run of deepChildCounts nodes from node along the chain.
    int32_t n = node;
    // The count includes the node itself, so a leaf takes no step and returns its own index, and a
    // count of 3 takes two steps.
    for (uint32_t left = hierarchy.deepChildCounts[node]; left > 1; --left)
        n = hierarchy.nextIndices[n];
    return n;
}

// Follows the Transform objects' last children instead of the storage chain, so it reflects the
// child lists even where counts and links have not caught up. The transform found must be bound to
// a storage for its index to mean anything.
int32_t GetLastDescendantIndex(const Transform& transform)
{
    const Transform* t = &transform;
    while (t->GetChildrenCount() > 0)
        t = &t->GetChild(t->GetChildrenCount() - 1);
    return static_cast<int32_t>(t->GetTransformAccess().index);
}

// Inserts an already linked run behind a node. With chain 0-1-2 and run 5-6, linking after 1 gives
// 0-1-5-6-2. Links inside the run are not touched, and parent indices and deep counts are left to
// the caller.
void LinkChainAfter(TransformHierarchy& h, int32_t after, int32_t runFirst, int32_t runLast)
{
    // Saved first, because the next line overwrites the only link to the rest of the chain.
    const int32_t next = h.nextIndices[after];
    h.nextIndices[after] = runFirst;
    h.prevIndices[runFirst] = after;
    h.nextIndices[runLast] = next;
    if (next >= 0)
        h.prevIndices[next] = runLast;
}

// Closes the gap around the run but leaves the run's own outer links pointing at its old
// neighbours. LinkChainAfter or PushRunOnFreeChain overwrites them when the run is put somewhere
// else.
void UnlinkChainRun(TransformHierarchy& h, int32_t runFirst, int32_t runLast)
{
    const int32_t prev = h.prevIndices[runFirst];
    const int32_t next = h.nextIndices[runLast];
    if (prev >= 0)
        h.nextIndices[prev] = next;
    if (next >= 0)
        h.prevIndices[next] = prev;
}

// Puts the whole run at the head of the free chain in constant time: with 7 as the first free
// node, freeing run 3-4 gives 3-4-7. The run must be unlinked from the node chain first.
void PushRunOnFreeChain(TransformHierarchy& h, int32_t runFirst, int32_t runLast)
{
    h.prevIndices[runFirst] = -1;
    h.nextIndices[runLast] = h.firstFreeNode;
    if (h.firstFreeNode >= 0)
        h.prevIndices[h.firstFreeNode] = runLast;
    h.firstFreeNode = runFirst;
}

// Treats the copy as a new node: only the systems in mask watch it and have a change pending.
// Watchers and the released handle of the source node are not passed on.
void CopyNodesFresh(const TransformHierarchy& source, uint32_t i, TransformHierarchy& target, uint32_t p, uint32_t mask)
{
    CopyCommon(source, i, target, p);
    target.changedSystems[p] = mask;
    target.interestedSystems[p] = mask;
    target.hierarchySystems[p] = 0;
    target.releasedHandles[p] = -1;
}

// Treats the copy as the same node in a new place. Pending changes survive, and mask adds changes
// only for systems that watch the node: changed 001, interested 011 and mask 110 give 011.
void CopyNodesKeepChanges(const TransformHierarchy& source, uint32_t i, TransformHierarchy& target, uint32_t p, uint32_t mask)
{
    CopyCommon(source, i, target, p);
    target.interestedSystems[p] = source.interestedSystems[i];
    target.changedSystems[p] = source.changedSystems[i] | (mask & source.interestedSystems[i]);
    target.changedSystemsAny |= target.changedSystems[p];
    target.hierarchySystems[p] = source.hierarchySystems[i];
    target.releasedHandles[p] = source.releasedHandles[i];
}

// Walks the source along its chain and the target along its free chain in step, so the copy has
// the source's node order. The target needs at least as many free slots as the subtree has nodes.
// The returned run is linked inside but not yet attached, and its parent indices still have to be
// set.
TransformNodeRun CopySubtreeToFreeSlots(const TransformHierarchy& source, uint32_t sourceNode, TransformHierarchy& target, uint32_t mask,
                                        TransformCopyMode mode)
{
    const uint32_t count = source.deepChildCounts[sourceNode];
    TransformNodeRun run{ target.firstFreeNode, -1 };
    int32_t s = static_cast<int32_t>(sourceNode);
    int32_t slot = target.firstFreeNode;
    for (uint32_t k = 0; k < count; ++k)
    {
        assert(slot >= 0 && "the target has fewer free slots than the subtree has nodes");
        CopyOne(source, static_cast<uint32_t>(s), target, static_cast<uint32_t>(slot), mask, mode);
        run.last = slot;
        s = source.nextIndices[s];
        // The copy leaves chain links alone, so the slot's free-chain link is still valid here.
        slot = target.nextIndices[slot];
    }
    // The taken slots' free-chain links are the subtree's chain now; cut it off.
    target.firstFreeNode = slot;
    if (slot >= 0)
        target.prevIndices[slot] = -1;
    if (run.last >= 0)
        target.nextIndices[run.last] = -1;
    return run;
}

void CopySubtreeToNewHierarchy(const TransformHierarchy& source, uint32_t sourceNode, TransformHierarchy& target, uint32_t mask,
                               TransformCopyMode mode)
{
    // A just-created hierarchy's free chain is 0, 1, 2 ...: the free-slot copy fills 0..count-1.
    CopySubtreeToFreeSlots(source, sourceNode, target, mask, mode);
}

// Points the subtree's transforms at their slots in h and derives the parent indices from the
// Transform links. This relies on parents coming before children in the chain: a father in the
// subtree is already bound to h when his child asks for his index. A father stored elsewhere gives
// -1.
void RebindTransforms(TransformHierarchy& h, uint32_t first)
{
    int32_t n = static_cast<int32_t>(first);
    for (uint32_t left = h.deepChildCounts[first]; left > 0 && n >= 0; --left)
    {
        Transform* t = h.transforms[n];
        t->SetTransformAccessInternal(TransformAccess{ &h, static_cast<uint32_t>(n) });
        Transform* father = t->GetParent();
        h.parentIndices[n] = father != nullptr && father->GetTransformAccess().hierarchy == &h ? static_cast<int32_t>(father->GetTransformAccess().index) : -1;
        n = h.nextIndices[n];
    }
    if (first == 0)
        h.parentIndices[0] = -1;
}

// Builds one storage for the whole tree around the given transform. Nodes that already have a
// storage bring their values, watchers and pending changes with them; the others start from their
// serialized values.
void BuildHierarchyForTree(Transform& any)
{
    Transform& root = *any.GetRoot();
    const uint32_t count = CountTree(root);
    TransformHierarchy* h = CreateTransformHierarchy(count);
    // The capacity equals the node count, so no free slot remains.
    h->firstFreeNode = -1;
    BuildState state;
    state.target = h;
    state.next = 0;
    state.hasChangedBit = GetTransformChangeDispatch() != nullptr ? GetTransformChangeDispatch()->GetHasChangedSystemMask() : 0;
    PlaceTree(state, root, -1);
    // The chain is the placement order.
    for (uint32_t i = 0; i < count; ++i)
    {
        h->nextIndices[i] = i + 1 < count ? static_cast<int32_t>(i + 1) : -1;
        h->prevIndices[i] = static_cast<int32_t>(i) - 1;
    }
    for (const OldStorage& old : state.olds)
    {
        // The root's count is the old storage's node total. If 5 of 5 nodes moved, it is just
        // freed; if 3 of 5 moved, the remaining two must first get their values written back.
        if (old.moved == old.hierarchy->deepChildCounts[0])
            DestroyTransformHierarchy(old.hierarchy);
        else
            RetireOldStorage(old.hierarchy);
    }
    // Queue and announce last, when the transforms are bound and the old storages gone, so that
    // callbacks meet the finished storage.
    QueueChangedHierarchy(*h);
    DispatchHierarchyChangeForSubtree(*h, 0, kHierarchyChangeNewStorage);
}

Transform& EnsureTransformHierarchy(Transform& transform)
{
    if (!transform.HasHierarchy())
        BuildHierarchyForTree(transform);
    return transform;
}

// Moves the tree into a block of the given capacity and packs it into slots 0, 1, 2 ... in chain
// order. Node indices can change, so a TransformAccess taken earlier must be fetched again. An
// equal capacity leaves everything as it is.
void ReallocateHierarchy(Transform& transformOfTree, uint32_t capacity)
{
    EnsureTransformHierarchy(transformOfTree);
    TransformHierarchy* old = transformOfTree.GetTransformAccess().hierarchy;
    if (old->capacity == capacity)
        return;
    assert(capacity >= old->deepChildCounts[0] && "a hierarchy cannot shrink below its tree");
    TransformHierarchy* h = CreateTransformHierarchy(capacity);
    // Mask 0 adds no change: moving the storage does not move the transforms.
    CopySubtreeToNewHierarchy(*old, 0, *h, 0, kTransformCopyKeepChanges);
    RebindTransforms(*h, 0);
    DestroyTransformHierarchy(old);
    // Destroying the old storage took it off the changed list, so the changes it still had pending
    // need the new one queued.
    QueueChangedHierarchy(*h);
    DispatchHierarchyChangeForSubtree(*h, 0, kHierarchyChangeNewStorage);
}

void EnsureCapacity(Transform& transform, uint32_t extraNodes)
{
    EnsureTransformHierarchy(transform);
    TransformHierarchy& h = *transform.GetTransformAccess().hierarchy;
    const uint32_t needed = extraNodes + h.deepChildCounts[0];
    // Doubling leaves room for later additions: 6 nodes plus 3 extra need 9, so a capacity of 8
    // grows to 18, while a capacity of 9 is kept.
    if (h.capacity < needed)
        ReallocateHierarchy(transform, 2 * needed);
}

// Returns the tree to its serialized form, the reverse of building it. All transforms of the tree
// lose their storage, not just the one passed in.
void ReleaseHierarchy(Transform& transformOfTree)
{
    TransformHierarchy* h = transformOfTree.GetTransformAccess().hierarchy;
    if (h == nullptr)
        return;
    int32_t n = 0;
    for (uint32_t left = h->deepChildCounts[0]; left > 0 && n >= 0; --left)
    {
        Transform* t = h->transforms[n];
        t->WriteBackToSerialized();
        t->SetTransformAccessInternal(TransformAccess{});
        n = h->nextIndices[n];
    }
    DestroyTransformHierarchy(h);
}

void ReleaseSubtreeHandles(TransformHierarchy& hierarchy, uint32_t node)
{
    ForEachNodeInSubtree(hierarchy, node, [&hierarchy](uint32_t n) {
        if (hierarchy.releasedHandles[n] != -1)
        {
            ReleasedHandles().push_back(hierarchy.releasedHandles[n]);
            // Cleared so that a second call for the same node does not append its handle again.
            hierarchy.releasedHandles[n] = -1;
        }
    });
}

// The pointer leads into the live list, so use it before ReleaseSubtreeHandles appends more
// handles, which may move the data.
const int32_t* GetReleasedTransformHandles(uint32_t* count)
{
    *count = static_cast<uint32_t>(ReleasedHandles().size());
    return ReleasedHandles().data();
}
