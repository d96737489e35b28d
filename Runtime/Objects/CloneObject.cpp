/*
 * Copies an object or a whole transform subtree and records an original-to-clone ID pair for each
 * object made. CloneObjectImpl makes the objects, sorts the pairs by original ID, then runs the
 * installed prepare and transfer functions over them; the name suffix and the pose follow, and
 * awakening comes last. The order matters, because transfer looks references up in the sorted
 * table and could overwrite a name set earlier. The installed functions are process-wide state,
 * and a null one skips its step or falls back to a plain loop.
 */
#include "Runtime/Objects/CloneObject.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Memory/StackTemporary.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformTreeEditing.h"

#include <algorithm>

namespace cloneobject_detail
{
CloneTransferFunction s_Transfer = nullptr;
ClonePrepareFunction s_Prepare = nullptr;
CloneAwakeFunction s_Awake = nullptr;

void SortRemapTable(TempRemapTable& table)
{
    std::sort(table.begin(), table.end(), [](const RemapPair& a, const RemapPair& b) { return a.original < b.original; });
}

// Makes the game object and components standing for one original transform's game object;
// returns the copy of the transform (null when it could not be produced).
Transform* CloneNodeObjects(Transform& original, TempRemapTable& table)
{
    GameObject& go = original.GetGameObject();
    GameObject* copy = Object::Produce<GameObject>(0, kMemBaseObject, kCreateObjectDefaultNoLock);
    table.push_back(RemapPair{ go.GetInstanceID(), copy->GetInstanceID() });
    copy->CopyStateFrom(go);
    Transform* copiedTransform = nullptr;
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
    {
        Component& c = go.GetComponentAtIndex(i);
        Component* cc = static_cast<Component*>(Object::Produce(c.GetRuntimeType(), 0, kMemBaseObject, kCreateObjectDefaultNoLock));
        // A type that cannot be produced gets no pair and no slot, so the copy's list closes up
        // over it and references to that component keep the original's ID.
        if (cc == nullptr)
            continue;
        copy->AppendComponentNoAwake(cc);
        table.push_back(RemapPair{ c.GetInstanceID(), cc->GetInstanceID() });
        if (&c == &original)
            copiedTransform = static_cast<Transform*>(cc);
    }
    if (copiedTransform == nullptr)
        return nullptr;
    // The later transfer step skips transforms, so the rectangle's own fields have to be carried
    // over here.
    if (const RectTransform* rect = dynamic_pptr_cast<RectTransform>(&original))
    {
        RectTransform* r = static_cast<RectTransform*>(copiedTransform);
        for (int k = 0; k < 2; ++k)
        {
            r->m_AnchoredPosition[k] = rect->m_AnchoredPosition[k];
            r->m_AnchorMin[k] = rect->m_AnchorMin[k];
            r->m_AnchorMax[k] = rect->m_AnchorMax[k];
            r->m_SizeDelta[k] = rect->m_SizeDelta[k];
            r->m_Pivot[k] = rect->m_Pivot[k];
        }
    }
    return copiedTransform;
}

// Copies the subtree of original (a transform) under parent; fills the table. The node
// records are copied as one run (into a new hierarchy, or after the parent's subtree in the
// parent's), then each copied node gets its game object, and the links of the copies are
// set from the copied parent indices and the originals' child order.
Transform* CloneSubtree(Transform& original, Transform* parent, TempRemapTable& table)
{
    EnsureTransformHierarchy(original);
    // Counts the original itself along with its descendants, so a leaf gives 1.
    const uint32_t count = original.GetTransformAccess().hierarchy->deepChildCounts[original.GetTransformAccess().index];
    // Room first: growing the parent's storage may move the original's as well.
    if (parent != nullptr)
        EnsureCapacity(*parent, count);
    const TransformHierarchy& source = *original.GetTransformAccess().hierarchy;
    const uint32_t sourceRoot = original.GetTransformAccess().index;
    TransformHierarchy& target = parent != nullptr ? *parent->GetTransformAccess().hierarchy : *CreateTransformHierarchy(count);
    const int32_t parentNode = parent != nullptr ? static_cast<int32_t>(parent->GetTransformAccess().index) : -1;
    // Taken before the copy is linked in: the new run goes after the last node of the parent's
    // present subtree, which makes the clone the last child.
    const int32_t insertAfter = parent != nullptr ? GetLastDescendantIndex(target, parentNode) : -1;

    const TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    const uint32_t hasChanged = dispatch != nullptr ? dispatch->GetHasChangedSystemMask() : 0;
    const TransformNodeRun run = CopySubtreeToFreeSlots(source, sourceRoot, target, hasChanged, kTransformCopyFresh);

    // Node of the copy -> the original transform; node of an original -> node of its copy.
    StackTemporary<Transform*, 249> sourceByNode(target.capacity, target.capacity, nullptr);
    // Both maps are indexed by storage slot, and used slots may lie anywhere up to the capacity,
    // so the subtree's node count would be too small a size.
    StackTemporary<int32_t, 499> nodeRemap(source.capacity, source.capacity, -1);
    // The run ends at -1 while the source chain may go on to nodes after the subtree, so the walk
    // stops on n. Both chains have the same order: if originals 4 and 7 are copied to slots 0 and
    // 1, nodeRemap[4] is 0 and nodeRemap[7] is 1.
    for (int32_t s = static_cast<int32_t>(sourceRoot), n = run.first; n >= 0; s = source.nextIndices[s], n = target.nextIndices[n])
    {
        nodeRemap[static_cast<size_t>(s)] = n;
        sourceByNode[static_cast<size_t>(n)] = source.transforms[s];
    }
    bool whole = true;
    for (int32_t n = run.first; n >= 0; n = target.nextIndices[n])
    {
        Transform* copy = CloneNodeObjects(*sourceByNode[static_cast<size_t>(n)], table);
        whole = whole && copy != nullptr;
        target.transforms[n] = copy;
        const int32_t sourceParent = source.parentIndices[sourceByNode[static_cast<size_t>(n)]->GetTransformAccess().index];
        // The copied root takes the new parent, since the original's own parent lies outside the
        // run and may be -1, which must not be used as an index. A deeper node maps its parent: if
        // original 7 hangs below 4, its copy gets nodeRemap[4].
        target.parentIndices[n] = n == run.first ? parentNode : nodeRemap[static_cast<size_t>(sourceParent)];
    }
    if (!whole)
    {
        // A transform that cannot be produced leaves no tree to link: the copied records go
        // back to the free slots (or with their hierarchy) and the produced objects stay bare.
        if (parent != nullptr)
            PushRunOnFreeChain(target, run.first, run.last);
        else
            DestroyTransformHierarchy(&target);
        return nullptr;
    }
    if (parent != nullptr)
    {
        // Linking waits until the copies are known to be complete, so the failure path above can
        // give the run back without undoing anything in the parent's chain.
        LinkChainAfter(target, insertAfter, run.first, run.last);
        AddToDeepChildCounts(target, parentNode, static_cast<int32_t>(count));
    }
    RebuildLinksFromHierarchy(target, sourceByNode.data(), nodeRemap.data(), static_cast<uint32_t>(run.first));
    Transform* root = target.transforms[run.first];
    // Under a parent the chain may continue past the run's last node, so the count bounds the
    // walk.
    for (int32_t n = run.first, left = static_cast<int32_t>(count); left > 0 && n >= 0; --left, n = target.nextIndices[n])
        target.transforms[n]->WriteBackToSerialized();
    QueueChangedHierarchy(target);
    DispatchHierarchyChangeForSubtree(target, static_cast<uint32_t>(run.first), kHierarchyChangeNewStorage);
    if (parent != nullptr)
    {
        parent->GetChildrenInternal().push_back(root);
        DispatchHierarchyChangeForAncestors(target, static_cast<uint32_t>(parentNode), kHierarchyChangeChildren);
    }
    return root;
}

// Produces the clones; returns the clone that stands for original.
Object* CloneObjectImpl(Object& original, Transform* parent, TempRemapTable& table)
{
    Object* result = nullptr;
    {
        // The map is locked once for the whole batch, because the objects are produced in a mode
        // that takes no lock. The lock ends with this block, before the installed functions run.
        AutoLockObjectMap lock;
        // A component leads to its game object. Without a game object, or without a transform on
        // it, the object is copied singly.
        GameObject* go = dynamic_pptr_cast<GameObject>(&original);
        if (go == nullptr)
            if (Component* c = dynamic_pptr_cast<Component>(&original))
                go = c->GetGameObjectPtr();
        if (go != nullptr && go->FindTransform() != nullptr)
            CloneSubtree(*go->FindTransform(), parent, table);
        else
        {
            Object* copy = Object::Produce(original.GetRuntimeType(), 0, kMemBaseObject, kCreateObjectDefaultNoLock);
            if (copy != nullptr)
                table.push_back(RemapPair{ original.GetInstanceID(), copy->GetInstanceID() });
        }
        // The table is still in creation order, so a scan finds the clone of original. For a
        // component that is the copied component, not its game object.
        for (const RemapPair& pair : table)
            if (pair.original == original.GetInstanceID())
                result = Object::IDToPointer(pair.clone);
    }
    SortRemapTable(table);
    // Prepare runs over the whole table before the first transfer. Objects are looked up by ID
    // again in each loop, because an installed function could have destroyed some, and such pairs
    // are skipped.
    if (s_Prepare != nullptr)
    {
        for (const RemapPair& pair : table)
        {
            Object* from = Object::IDToPointer(pair.original);
            Object* to = Object::IDToPointer(pair.clone);
            if (from == nullptr || to == nullptr || from->Is<GameObject>() || from->Is<Transform>())
                continue;
            s_Prepare(*from, *to);
        }
    }
    if (s_Transfer != nullptr)
    {
        for (const RemapPair& pair : table)
        {
            Object* from = Object::IDToPointer(pair.original);
            Object* to = Object::IDToPointer(pair.clone);
            if (from == nullptr || to == nullptr || from->Is<GameObject>() || from->Is<Transform>())
                continue;
            s_Transfer(*from, *to, table);
        }
    }
    return result;
}

// Awakening can run code that destroys objects, so IDs are queued and the clone is looked up by ID
// again afterwards. If the clone is a transform, the answer is the transform its game object holds
// by then. Hide flags are cleared first, whatever was copied into them.
Object* AwakeClonedObjects(Object* clone, const TempRemapTable& table)
{
    const int32_t cloneID = clone != nullptr ? clone->GetInstanceID() : 0;
    dynamic_array<int32_t> queue(kMemTempAlloc);
    for (const RemapPair& pair : table)
        if (Object* o = Object::IDToPointer(pair.clone))
        {
            o->SetHideFlags(0);
            queue.push_back(pair.clone);
        }
    AwakeObjectsAsBatch(queue.data(), queue.size(), kInstantiateOrCreateFromCodeAwakeFromLoad);
    Object* result = Object::IDToPointer(cloneID);
    if (Transform* t = dynamic_pptr_cast<Transform>(result))
        if (t->GetGameObjectPtr() != nullptr)
            result = t->GetGameObjectPtr()->FindTransform();
    return result;
}

// Must run after the transfer, which may write the original's name into the clone. The suffix is
// added without looking for an existing one, so Tex(Clone) becomes Tex(Clone)(Clone).
void AppendCloneSuffix(Object* clone)
{
    if (clone == nullptr)
        return;
    core::string name(clone->GetName());
    name += "(Clone)";
    clone->SetName(name.c_str());
}

// Gives null for an object that is neither a game object nor a component, and callers then leave
// the pose alone.
Transform* TransformOfClone(Object* clone)
{
    if (GameObject* go = dynamic_pptr_cast<GameObject>(clone))
        return go->FindTransform();
    if (Component* c = dynamic_pptr_cast<Component>(clone))
        return c->GetGameObjectPtr() != nullptr ? c->GetGameObjectPtr()->FindTransform() : nullptr;
    return nullptr;
}

Transform* TransformOfOriginal(Object& original) { return TransformOfClone(&original); }

void TellParent(Transform* parent)
{
    if (parent != nullptr && parent->GetGameObjectPtr() != nullptr)
        parent->GetGameObjectPtr()->SendMessage(Messages::kTransformChildrenChanged);
}
} // namespace cloneobject_detail

using namespace cloneobject_detail;

void SetCloneTransferFunction(CloneTransferFunction function) { s_Transfer = function; }
CloneTransferFunction GetCloneTransferFunction() { return s_Transfer; }
void SetCloneAwakeFunction(CloneAwakeFunction function) { s_Awake = function; }

void AwakeObjectsAsBatch(const int32_t* instanceIDs, size_t count, int32_t mode)
{
    if (s_Awake != nullptr)
    {
        s_Awake(instanceIDs, count, mode);
        return;
    }
    // Each ID is resolved at its turn, since an earlier awakening may have destroyed a later
    // object.
    for (size_t i = 0; i < count; ++i)
        if (Object* o = Object::IDToPointer(instanceIDs[i]))
            o->AwakeAfterLoad(mode);
}
void SetClonePrepareFunction(ClonePrepareFunction function) { s_Prepare = function; }

// The table must be sorted by original ID. With pairs 10 to 50 and 20 to 60, looking up 20 gives
// 60; looking up 15 stops at the pair for 20, which does not match, so 15 comes back and a
// reference to an uncopied object stays as it is.
int32_t RemapInstanceIDThroughTable(const TempRemapTable& table, int32_t instanceID)
{
    auto it = std::lower_bound(table.begin(), table.end(), instanceID, [](const RemapPair& pair, int32_t id) { return pair.original < id; });
    return it != table.end() && it->original == instanceID ? it->clone : instanceID;
}

Object* CloneObject(Object& original)
{
    TempRemapTable table(kMemTempAlloc);
    table.reserve(64);
    Object* clone = CloneObjectImpl(original, nullptr, table);
    AppendCloneSuffix(clone);
    return AwakeClonedObjects(clone, table);
}

Object* CloneObject(Object& original, Transform* parent, bool worldPositionStays)
{
    TempRemapTable table(kMemTempAlloc);
    table.reserve(64);
    Object* clone = CloneObjectImpl(original, parent, table);
    AppendCloneSuffix(clone);
    // With the flag set, the world pose is written before the batch awakening. Without it the
    // copied local values stand: local (1, 2, 3) under a parent at (10, 0, 0) ends up at (11, 2,
    // 3).
    if (worldPositionStays)
        if (Transform* from = TransformOfOriginal(original))
            if (Transform* to = TransformOfClone(clone))
                to->SetWorldPose(from->GetPosition(), from->GetRotation(), from->GetWorldScaleLossy());
    Object* result = AwakeClonedObjects(clone, table);
    TellParent(parent);
    return result;
}

Object* CloneObject(Object& original, const Vector3f& position, const Quaternionf& rotation)
{
    return CloneObject(original, nullptr, position, rotation);
}

namespace cloneobject_detail
{
Object* CloneAt(Object& original, Transform* parent, const Vector3f& position, const Quaternionf& rotation, TempRemapTable& table)
{
    Object* clone = CloneObjectImpl(original, parent, table);
    AppendCloneSuffix(clone);
    if (Transform* t = TransformOfClone(clone))
    {
        // A RectTransform is awakened here so that the position is written after that step. Its ID
        // is in the table too, so it goes through the batch later as well.
        if (t->Is<RectTransform>())
            t->AwakeAfterLoad(kDefaultAwakeFromLoad);
        t->SetPositionAndRotation(position, rotation);
    }
    return clone;
}
} // namespace cloneobject_detail

Object* CloneObject(Object& original, Transform* parent, const Vector3f& position, const Quaternionf& rotation)
{
    TempRemapTable table(kMemTempAlloc);
    table.reserve(64);
    Object* clone = CloneAt(original, parent, position, rotation, table);
    Object* result = AwakeClonedObjects(clone, table);
    TellParent(parent);
    return result;
}

// Pairs are added to what the table already holds, and leftovers from another clone would be
// prepared and transferred again, so it should arrive empty and go on unchanged to AwakeClones.
Object* CloneObjectUnawakened(Object& original, const Vector3f& position, const Quaternionf& rotation, TempRemapTable& table)
{
    return CloneAt(original, nullptr, position, rotation, table);
}

Object* AwakeClones(Object* clone, const TempRemapTable& table) { return AwakeClonedObjects(clone, table); }
