/*
 * Edits the transform tree (reparenting, sibling order, teardown) and looks transforms up by path.
 * The tree exists twice, as father and child links on the Transform objects and as nodes of a
 * TransformHierarchy whose next-index chain runs through a subtree without gaps, so an edit has to
 * bring both to the same shape. A move inside one hierarchy relinks the chain, while a move
 * between hierarchies copies the nodes, rebinds their transforms and gives up the old slots.
 * Indices and hierarchy pointers read before such a copy or a reallocation must be read again
 * afterwards. SetParent sends its change events and messages only once both forms agree again.
 */
#include "Runtime/Transform/TransformTreeEditing.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace transformtree_detail
{
// Counts the FindByPathRecursive calls now open, including those reached again through
// FindGameObjectByPath, so one limit covers the whole nested search.
int s_FindByPathDepth = 0;

bool IsBeingDestroyed(const Transform* t)
{
    return t != nullptr && t->GetGameObjectPtr() != nullptr && t->GetGameObjectPtr()->IsDestroying();
}

bool IsBeingActivated(const Transform* t)
{
    return t != nullptr && t->GetGameObjectPtr() != nullptr && t->GetGameObjectPtr()->IsActivating();
}

void SendChildrenChanged(Transform* t)
{
    if (t != nullptr)
        if (GameObject* go = t->GetGameObjectPtr())
            go->SendMessage(Messages::kTransformChildrenChanged);
}

// Touches only the father's child list; the child's father link and the hierarchy nodes are the
// caller's to update. A child that is not in the list is ignored.
void RemoveChild(Transform& father, Transform& child)
{
    dynamic_array<Transform*>& children = father.GetChildrenInternal();
    auto it = std::find(children.begin(), children.end(), &child);
    if (it != children.end())
        children.erase(it);
}

// Local 3x3 helpers (row, column) for the keep-world-placement step.
struct Mat3
{
    float m[3][3];
};

Mat3 FromMatrix(const Matrix3x3f& a)
{
    Mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.Get(i, j);
    return r;
}

// Builds the matrix column by column: column c is the unit axis c after rotation by q.
Mat3 RotationMatrix(const Quaternionf& q)
{
    Mat3 r;
    for (int c = 0; c < 3; ++c)
    {
        Vector3f axis(c == 0 ? 1.0f : 0.0f, c == 1 ? 1.0f : 0.0f, c == 2 ? 1.0f : 0.0f);
        const Vector3f col = RotateVectorByQuat(q, axis);
        r.m[0][c] = col.x, r.m[1][c] = col.y, r.m[2][c] = col.z;
    }
    return r;
}

Mat3 Multiply(const Mat3& a, const Mat3& b)
{
    Mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    return r;
}

// A scale within 1e-9 of zero has no usable inverse, so it counts as 1: Recip(4) is 0.25, Recip(0)
// is 1. An ancestor flattened on one axis therefore leaves finite values instead of infinities.
float Recip(float s) { return std::fabs(s) < 1e-9f ? 1.0f : 1.0f / s; }

// I(k) = scale(recip S) * rotate(conj Q), applied on the left of m.
Mat3 ApplyInverse(const TransformTRS& k, const Mat3& m)
{
    Mat3 r = Multiply(RotationMatrix(Conjugate(k.GetRotation())), m);
    const Vector3f s = k.GetScale();
    const float inv[3] = { Recip(s.x), Recip(s.y), Recip(s.z) };
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] *= inv[i];
    return r;
}

// Sets the node's local values from a world placement (W = world rotation * scale matrix).
bool StoreWorldPlacement(Transform& t, const Vector3f& position, const Quaternionf& rotation, const Mat3& scaleMatrix)
{
    TransformHierarchy& h = *t.GetTransformAccess().hierarchy;
    const uint32_t node = t.GetTransformAccess().index;
    const int32_t father = h.parentIndices[node];
    // Must come first: the local rotation read back from localTRS at the end is the one this call
    // stores.
    bool changed = t.SetPositionAndRotationSilently(position, rotation);
    Mat3 w = Multiply(RotationMatrix(rotation), scaleMatrix);
    if (father >= 0)
    {
        dynamic_array<int32_t> chain(kMemTempAlloc);
        for (int32_t k = father; k >= 0; k = h.parentIndices[k])
            chain.push_back(k);
        // I(father) * I(grandfather) * ... * I(root) * W: the root's inverse applies first.
        for (size_t i = chain.size(); i-- > 0;)
            w = ApplyInverse(h.localTRS[chain[i]], w);
    }
    // Taking the node's own rotation out as well leaves its local scale on the diagonal.
    // Off-diagonal terms, which appear when a non-uniformly scaled ancestor is rotated against the
    // node, are dropped because a local scale cannot hold shear. Under an unrotated father of
    // scale 2, a world scale of 6 is stored as 3.
    const Mat3 local = Multiply(RotationMatrix(Conjugate(h.localTRS[node].GetRotation())), w);
    changed |= t.StoreLocalScale(Vector3f(local.m[0][0], local.m[1][1], local.m[2][2]));
    return changed;
}

// Appends t first and then each child's subtree in sibling order, so a father comes before its
// descendants.
void CollectSubtree(Transform& t, dynamic_array<Transform*>& out)
{
    out.push_back(&t);
    for (Transform* child : t.GetChildrenInternal())
        CollectSubtree(*child, out);
}

// Takes a length because a path component is not terminated: for "arm/hand" the name points at the
// whole path with length 3. The length test also keeps "arm" from matching "armor". A transform
// without a game object matches nothing.
bool NameEquals(const Transform& t, const char* name, size_t length)
{
    const GameObject* go = t.GetGameObjectPtr();
    if (go == nullptr)
        return false;
    const char* n = go->GetName();
    return std::strlen(n) == length && std::memcmp(n, name, length) == 0;
}

Transform* FindByPathRecursive(Transform& t, const char* path, bool activeOnly);

// Resolves the first component of the path and hands the rest to FindByPathRecursive. An empty
// rest means the path is used up, so t is the result; a trailing slash as in "arm/" thus still
// finds "arm".
Transform* FindByPathStep(Transform& t, const char* path, bool activeOnly)
{
    if (*path == '\0')
        return &t;
    // Only a whole ".." component climbs to the father; a name such as "..x" is searched among the
    // children. "../hand" on a transform looks for a sibling called "hand", and climbing above a
    // root gives null.
    if (path[0] == '.' && path[1] == '.' && (path[2] == '\0' || path[2] == '/'))
    {
        Transform* father = t.GetParent();
        if (father == nullptr)
            return nullptr;
        const char* rest = path[2] == '/' ? path + 3 : path + 2;
        return FindByPathRecursive(*father, rest, false);
    }
    // A leading slash drops t and restarts from the scene roots. An empty component does the same
    // further down: "a//b" reaches this point with "/b" once "a" is matched.
    if (path[0] == '/')
        return FindGameObjectByPath(path);
    const char* slash = std::strchr(path, '/');
    const size_t length = slash != nullptr ? static_cast<size_t>(slash - path) : std::strlen(path);
    const bool last = slash == nullptr;
    for (size_t i = 0; i < t.GetChildrenCount(); ++i)
    {
        Transform& child = t.GetChild(i);
        // The active filter holds for this level only, since deeper steps are called with false.
        if (activeOnly && (child.GetGameObjectPtr() == nullptr || !child.GetGameObjectPtr()->IsActive()))
            continue;
        if (!NameEquals(child, path, length))
            continue;
        if (last)
            return &child;
        // Siblings may share a name, so a match whose subtree lacks the rest of the path does not
        // end the search; the next sibling of that name is tried.
        if (Transform* found = FindByPathRecursive(child, slash + 1, false))
            return found;
    }
    return nullptr;
}

// Wraps each step in the depth count. The step's result is stored before returning so that the
// count goes down again on each path out of the step.
Transform* FindByPathRecursive(Transform& t, const char* path, bool activeOnly)
{
    // At 2000 open calls the search gives up with null, as if nothing had been found, instead of
    // using up the stack.
    if (s_FindByPathDepth >= 2000)
        return nullptr;
    ++s_FindByPathDepth;
    Transform* result = FindByPathStep(t, path, activeOnly);
    --s_FindByPathDepth;
    return result;
}
} // namespace transformtree_detail

using namespace transformtree_detail;

// Moves t with its subtree under f, or makes it a root when f is null. Returns true if f already
// is the father, and false with nothing changed when the move is refused. New children go to the
// end of f's list. Without kSetParentWorldPositionStays the local values are kept, so the world
// placement may change.
bool SetParent(Transform& t, Transform* f, uint32_t options)
{
    Transform* o = t.GetParent();
    if (f == o)
        return true;
    if (IsBeingDestroyed(&t) || IsBeingDestroyed(f))
        return false;
    if (IsBeingActivated(o) || IsBeingActivated(f))
    {
        ErrorStringObject("Cannot change GameObject hierarchy while activating or deactivating the parent.", t.GetInstanceID());
        return false;
    }
    // Placing t under itself or one of its descendants would close a loop that the walks up to the
    // root could not leave.
    if (f != nullptr && f->IsChildOrSameTransform(&t))
        return false;

    // Both sides need storage before their accesses are dereferenced below. This stands after the
    // refusals, so a refused call creates none.
    t.EnsureHierarchy();
    if (f != nullptr)
        f->EnsureHierarchy();

    // Sent while t is still linked to its old father, and before the placement and node indices
    // are read, so they include what a handler does to the placement.
    t.BroadcastToSubtree(Messages::kBeforeTransformParentChanged);

    const bool keepWorld = (options & kSetParentWorldPositionStays) != 0;
    Vector3f worldPosition;
    Quaternionf worldRotation;
    Mat3 worldScale{};
    // The world placement has to be captured now, because it is computed through the old
    // ancestors, which are gone after the move.
    if (keepWorld)
    {
        t.GetPositionAndRotation(worldPosition, worldRotation);
        worldScale = FromMatrix(t.GetWorldScaleMatrix());
    }
    RectTransform* rect = t.GetRuntimeType() == RectTransform::GetTypeStatic() ? static_cast<RectTransform*>(&t) : nullptr;
    Vector3f savedRectPosition(0, 0, 0);
    Vector2f savedRectSize(0, 0);
    if (rect != nullptr)
        rect->SaveWorldRect(savedRectPosition, savedRectSize);

    TransformHierarchy* oldH = t.GetTransformAccess().hierarchy;
    const uint32_t oldNode = t.GetTransformAccess().index;
    // The count includes the node itself, so d is the number of slots the subtree takes.
    const uint32_t d = oldH->deepChildCounts[oldNode];
    const int32_t oldLast = GetLastDescendantIndex(*oldH, static_cast<int32_t>(oldNode));
    // Stays -1 for a root, but the branches below that use it are reached only when there is an
    // old father.
    const int32_t oNode = o != nullptr ? static_cast<int32_t>(o->GetTransformAccess().index) : -1;

    if (o != nullptr)
        RemoveChild(*o, t);

    int32_t insertAfter = -1;
    if (f != nullptr)
    {
        if (o == nullptr || f->GetTransformAccess().hierarchy != oldH)
        {
            // Growth is needed only when nodes enter another hierarchy; a move within one reuses
            // its slots. With 6 nodes in use, 3 arriving and a capacity of 8, needed is 9 and the
            // storage grows to 18, leaving room for later moves.
            TransformHierarchy& fh = *f->GetTransformAccess().hierarchy;
            const uint32_t needed = d + fh.deepChildCounts[0];
            if (fh.capacity < needed)
                ReallocateHierarchy(*f, 2 * needed);
        }
        // Read after the reallocation, which may replace f's storage, and before t enters f's
        // list, so it names the node behind which the subtree is to be linked.
        insertAfter = GetLastDescendantIndex(*f);
        f->GetChildrenInternal().push_back(&t);
    }
    t.SetParentInternal(f);

    uint32_t event;
    TransformHierarchy* oldAfter = oldH; // the old hierarchy when it survives the move
    if (f != nullptr && o == nullptr)
    {
        TransformHierarchy& fh = *f->GetTransformAccess().hierarchy;
        // A former root takes its whole hierarchy along, so nothing has to be unlinked from the
        // old storage. The transforms must be rebound to the copy before that storage is
        // destroyed, or their accesses would point into freed memory.
        const TransformNodeRun run = CopySubtreeToFreeSlots(*oldH, oldNode, fh, 0, kTransformCopyKeepChanges);
        LinkChainAfter(fh, insertAfter, run.first, run.last);
        AddToDeepChildCounts(fh, static_cast<int32_t>(f->GetTransformAccess().index), static_cast<int32_t>(d));
        RebindTransforms(fh, static_cast<uint32_t>(run.first));
        DestroyTransformHierarchy(oldH);
        oldAfter = nullptr;
        event = kHierarchyChangeNewStorage | kHierarchyChangeReparented;
    }
    else if (f != nullptr && f->GetTransformAccess().hierarchy == oldH)
    {
        // Within one hierarchy the nodes keep their slots, so only the chain, the counts and one
        // parent index change and no transform is rebound. The run leaves the chain before it is
        // linked in again. The counts lose d on o's side and gain d on f's.
        UnlinkChainRun(*oldH, static_cast<int32_t>(oldNode), oldLast);
        AddToDeepChildCounts(*oldH, oNode, -static_cast<int32_t>(d));
        LinkChainAfter(*oldH, insertAfter, static_cast<int32_t>(oldNode), oldLast);
        AddToDeepChildCounts(*oldH, static_cast<int32_t>(f->GetTransformAccess().index), static_cast<int32_t>(d));
        oldH->parentIndices[oldNode] = static_cast<int32_t>(f->GetTransformAccess().index);
        event = kHierarchyChangeReparented;
    }
    else
    {
        TransformHierarchy* target;
        if (f != nullptr)
        {
            target = f->GetTransformAccess().hierarchy;
            const TransformNodeRun run = CopySubtreeToFreeSlots(*oldH, oldNode, *target, 0, kTransformCopyKeepChanges);
            LinkChainAfter(*target, insertAfter, run.first, run.last);
            AddToDeepChildCounts(*target, static_cast<int32_t>(f->GetTransformAccess().index), static_cast<int32_t>(d));
            RebindTransforms(*target, static_cast<uint32_t>(run.first));
        }
        else
        {
            // A detached subtree becomes a hierarchy of its own with exactly d slots and its root
            // at node 0.
            target = CreateTransformHierarchy(d);
            CopySubtreeToNewHierarchy(*oldH, oldNode, *target, 0, kTransformCopyKeepChanges);
            RebindTransforms(*target, 0);
        }
        // The old run is released only after the copy, which still reads it. Unlinking closes the
        // gap in the chain before the slots go to the free chain for reuse.
        UnlinkChainRun(*oldH, static_cast<int32_t>(oldNode), oldLast);
        PushRunOnFreeChain(*oldH, static_cast<int32_t>(oldNode), oldLast);
        AddToDeepChildCounts(*oldH, oNode, -static_cast<int32_t>(d));
        event = kHierarchyChangeNewStorage | kHierarchyChangeReparented;
    }

    // Read again, as the move may have given t another hierarchy and index.
    TransformHierarchy& h = *t.GetTransformAccess().hierarchy;
    const uint32_t node = t.GetTransformAccess().index;
    MarkTransformChanged(h, node, kTransformChangeAllKinds);

    if (keepWorld)
    {
        // The stored placement is turned into local values against the new ancestors, so this has
        // to wait until t is linked under f. The rect is restored last, on top of the placement
        // just written.
        StoreWorldPlacement(t, worldPosition, worldRotation, worldScale);
        if (rect != nullptr)
            rect->RestoreWorldRect(savedRectPosition, savedRectSize, true);
    }

    QueueChangedHierarchy(h);
    DispatchHierarchyChangeForSubtree(h, node, event);
    // Skipped when the old storage was destroyed. The access of o is read afresh, not taken from
    // oldH and oNode.
    if (o != nullptr && oldAfter != nullptr && o->HasHierarchy())
        DispatchHierarchyChangeForAncestors(*o->GetTransformAccess().hierarchy, o->GetTransformAccess().index, kHierarchyChangeChildren);
    if (f != nullptr)
        DispatchHierarchyChangeForAncestors(*f->GetTransformAccess().hierarchy, f->GetTransformAccess().index, kHierarchyChangeChildren);

    // Handlers may look at the tree, so messages wait until links, nodes and placement are final.
    t.SendChangeAndParentMessages(kTransformParentChanged | kTransformPositionChanged | kTransformRotationChanged | kTransformScaleChanged);
    SendChildrenChanged(o);
    SendChildrenChanged(f);

    // With no old father, t was a root and now has one, since equal fathers returned at the top.
    // In the opposite case t joins the scene of the tree it left, or the active scene if that tree
    // had none; persistent transforms join no scene.
    if (o == nullptr)
        t.LeaveSceneRoots();
    else if (f == nullptr && !t.IsPersistent())
    {
        OrvexScene* scene = o->GetRoot()->GetSceneInternal();
        if (scene == nullptr && GetTransformSceneHooks().activeScene != nullptr)
            scene = GetTransformSceneHooks().activeScene();
        t.JoinSceneRoots(scene);
    }
    return true;
}

bool Transform::SetParent(Transform* parent, uint32_t options) { return ::SetParent(*this, parent, options); }
void Transform::SetSiblingIndex(int32_t index, bool notify) { ::SetSiblingIndex(*this, index, notify); }
int32_t Transform::GetSiblingIndex() const { return ::GetSiblingIndex(*this); }
void Transform::DetachFromParent(bool removeNodes) { RemoveFromParentForDestroy(*this, removeNodes); }

// Moves t among its siblings in both the child list and the node chain. A root is left as it is.
// With notify false the order changes without events or messages.
void SetSiblingIndex(Transform& t, int32_t index, bool notify)
{
    Transform* f = t.GetParent();
    if (f == nullptr)
        return;
    dynamic_array<Transform*>& children = f->GetChildrenInternal();
    const int32_t n = static_cast<int32_t>(children.size());
    const size_t current = FindChildEntry(*f, t);
    // An index outside the list, negative ones included, means the last place: with 4 children,
    // both -1 and 9 become 3.
    const bool inRange = index >= 0 && index <= n - 1;
    if (inRange && current == static_cast<size_t>(index))
        return;
    const int32_t target = inRange ? index : n - 1;
    t.EnsureHierarchy();
    if (current < children.size())
        children.erase(children.begin() + current);
    // The entry is erased first, so target is the final position: moving a to 2 in [a, b, c, d]
    // gives [b, c, a, d].
    children.insert(children.begin() + target, &t);

    TransformHierarchy& h = *t.GetTransformAccess().hierarchy;
    const int32_t first = static_cast<int32_t>(t.GetTransformAccess().index);
    const int32_t last = GetLastDescendantIndex(h, first);
    UnlinkChainRun(h, first, last);
    // The child list already has the new order, so the entry before target is the new preceding
    // sibling, and t's run goes behind that sibling's last descendant. The first child follows its
    // father directly.
    const int32_t after = target == 0 ? static_cast<int32_t>(f->GetTransformAccess().index) : GetLastDescendantIndex(*children[target - 1]);
    LinkChainAfter(h, after, first, last);
    if (notify)
    {
        DispatchHierarchyChangeForAncestors(h, f->GetTransformAccess().index, kHierarchyChangeChildren);
        t.SendChangeAndParentMessages(kTransformSiblingOrderChanged);
    }
}

// Gives 0 for a root and also when the father's list does not hold t, so 0 alone does not prove
// that t is a first child.
int32_t GetSiblingIndex(const Transform& t)
{
    const Transform* f = t.GetParent();
    if (f == nullptr)
        return 0;
    const size_t i = FindChildEntry(*f, t);
    return i < f->GetChildrenCount() ? static_cast<int32_t>(i) : 0;
}

// Cuts t from its father during destruction. With removeNodes false only the object links go and
// the nodes stay in the storage, without events. The subtree's handles are released in either
// case, even for a root.
void RemoveFromParentForDestroy(Transform& t, bool removeNodes)
{
    TransformHierarchy* h = t.GetTransformAccess().hierarchy;
    Transform* father = t.GetParent();
    // Storage that does not hold this node any more (links edited directly) is left alone.
    const bool inStorage = h != nullptr && father != nullptr && father->GetTransformAccess().hierarchy == h;
    // Sent while the nodes are still linked, so that receivers can still reach the subtree in the
    // hierarchy.
    if (removeNodes && h != nullptr)
        DispatchHierarchyChangeForSubtree(*h, t.GetTransformAccess().index, kHierarchyChangeWillRemove);
    if (h != nullptr)
        ReleaseSubtreeHandles(*h, t.GetTransformAccess().index);
    if (father == nullptr)
        return;
    RemoveChild(*father, t);
    t.SetParentInternal(nullptr);
    if (removeNodes && inStorage)
    {
        // The run's ends and size are read before unlinking, which changes the chain they come
        // from. The slots become free here, but the transforms still hold their old accesses;
        // ReleaseSubtreeForDestroy clears those.
        const int32_t first = static_cast<int32_t>(t.GetTransformAccess().index);
        const int32_t last = GetLastDescendantIndex(*h, first);
        const uint32_t d = h->deepChildCounts[first];
        UnlinkChainRun(*h, first, last);
        PushRunOnFreeChain(*h, first, last);
        AddToDeepChildCounts(*h, static_cast<int32_t>(father->GetTransformAccess().index), -static_cast<int32_t>(d));
        DispatchHierarchyChangeForAncestors(*h, father->GetTransformAccess().index, kHierarchyChangeChildren);
        SendChildrenChanged(father);
    }
}

// Takes t's subtree out of its hierarchy before the objects are freed. A child gives its slots
// back to the father's hierarchy, while a root at node 0 owns the storage, which is then destroyed
// with it.
void ReleaseSubtreeForDestroy(Transform& t)
{
    TransformHierarchy* h = t.GetTransformAccess().hierarchy;
    // Decided before the detaching below, after which a former child would have no father either.
    const bool wholeTree = t.GetParent() == nullptr && h != nullptr && t.GetTransformAccess().index == 0;
    if (t.GetParent() != nullptr)
        RemoveFromParentForDestroy(t, true);
    else if (h != nullptr)
    {
        DispatchHierarchyChangeForSubtree(*h, t.GetTransformAccess().index, kHierarchyChangeWillRemove);
        ReleaseSubtreeHandles(*h, t.GetTransformAccess().index);
    }
    // The transforms may be freed on the deletion thread: none of them keeps the storage.
    dynamic_array<Transform*> subtree(kMemTempAlloc);
    // Walks the child links, which are still intact below t. Only accesses that point to h are
    // cleared; a transform bound to other storage keeps its own.
    CollectSubtree(t, subtree);
    for (Transform* s : subtree)
        if (s->GetTransformAccess().hierarchy == h)
            s->SetTransformAccessInternal(TransformAccess{});
    if (wholeTree)
        DestroyTransformHierarchy(h);
}

Transform* GetRoot(Transform& t) { return t.GetRoot(); }

int32_t GetDepth(const Transform& t)
{
    int32_t depth = 0;
    for (const Transform* p = t.GetParent(); p != nullptr; p = p->GetParent())
        ++depth;
    return depth;
}

// Counts t itself, so a leaf gives 1. It follows the object links, not the hierarchy's stored
// counts.
uint32_t CountSubtree(const Transform& t)
{
    uint32_t count = 1;
    for (const Transform* child : t.GetChildrenInternal())
        count += CountSubtree(*child);
    return count;
}

bool IsChildOf(const Transform& t, const Transform& candidate) { return t.IsChildOrSameTransform(&candidate); }

// Returns the size of the child list when the child is not in it; callers must test for that
// before using the result as an index.
size_t FindChildEntry(const Transform& father, const Transform& child)
{
    const dynamic_array<Transform*>& children = father.GetChildrenInternal();
    return static_cast<size_t>(std::find(children.begin(), children.end(), &child) - children.begin());
}

OrvexScene* GetOwningScene(const Transform& t) { return t.GetOwningScene(); }

Transform* FindByPath(Transform& t, const char* path, bool activeOnly)
{
    if (path == nullptr)
        return nullptr;
    return FindByPathRecursive(t, path, activeOnly);
}

// Searches active game objects for one whose name starts the path, then resolves the rest below it
// with FindByPath. Without a leading slash the first component may match at any depth; with one it
// must be a root. An empty path or a lone "/" gives null.
Transform* FindGameObjectByPath(const char* path)
{
    if (path == nullptr)
        return nullptr;
    const bool rooted = path[0] == '/';
    if (rooted)
        ++path;
    if (*path == '\0')
        return nullptr;
    Transform* found = nullptr;
    auto visit = [&](GameObject* go) {
        // The visitor cannot stop the iteration, so once something is found the remaining objects
        // are passed over and the first hit is kept.
        if (found != nullptr || go == nullptr)
            return;
        const char* name = go->GetName();
        const size_t length = std::strlen(name);
        // Compares the object's whole name with the start of the path, so a name that itself
        // contains a slash can match too. For the path "arm/hand", an object "arm" leaves "hand"
        // to be found.
        if (std::strncmp(name, path, length) != 0)
            return;
        Transform* t = go->FindTransform();
        if (t == nullptr || (rooted && t->GetParent() != nullptr))
            return;
        const char* rest = path + length;
        if (*rest == '/')
            ++rest;
        else if (*rest != '\0')
            return; // the name is only a prefix of the component
        // An empty rest returns t itself. If the rest is not found, found stays null and the next
        // object of the same name gets its turn.
        found = FindByPath(*t, rest, true);
    };
    // Tagged objects take precedence: the untagged ones are searched only if no tagged one leads
    // to a result.
    GetActiveTaggedGameObjects().ForEach(visit);
    if (found == nullptr)
        GetActiveUntaggedGameObjects().ForEach(visit);
    return found;
}

// Joins the names from below stop down to t: for root/a/b with stop at root the result is "a/b".
// If stop is null or no ancestor of t, the path starts at the root. When t is stop the result is
// empty.
core::string GetPathName(const Transform& t, const Transform* stop)
{
    core::string result;
    result.reserve(512);
    if (&t == stop)
        return result;
    bool stopIsAncestor = false;
    for (const Transform* p = t.GetParent(); p != nullptr; p = p->GetParent())
        if (p == stop)
            stopIsAncestor = true;
    dynamic_array<const Transform*> chain(kMemTempAlloc);
    for (const Transform* p = &t; p != nullptr && (!stopIsAncestor || p != stop); p = p->GetParent())
        chain.push_back(p);
    // The chain was collected upwards from t, so it is read backwards; index 0 is t, which gets no
    // slash after it.
    for (size_t i = chain.size(); i-- > 0;)
    {
        const GameObject* go = chain[i]->GetGameObjectPtr();
        result += go != nullptr ? go->GetName() : "";
        if (i > 0)
            result += "/";
    }
    return result;
}

// Sets accesses, father links and child lists of the transforms in h by following the node chain
// from firstNode. sourceByNode is indexed by node in h, nodeRemap by node in the source's
// hierarchy. Each node visited needs its transform in h.transforms and a source.
void RebuildLinksFromHierarchy(TransformHierarchy& h, Transform* const* sourceByNode, const int32_t* nodeRemap, uint32_t firstNode)
{
    int32_t n = static_cast<int32_t>(firstNode);
    for (uint32_t left = h.deepChildCounts[firstNode]; left > 0 && n >= 0; --left)
    {
        Transform* t = h.transforms[n];
        t->SetTransformAccessInternal(TransformAccess{ &h, static_cast<uint32_t>(n) });
        t->SetParentInternal(h.parentIndices[n] >= 0 ? h.transforms[h.parentIndices[n]] : nullptr);
        const Transform* source = sourceByNode[n];
        dynamic_array<Transform*>& children = t->GetChildrenInternal();
        children.resize_uninitialized(source->GetChildrenCount());
        // Child order comes from the source's list. If its child sits at node 5 and nodeRemap[5]
        // is 2, the entry becomes the transform at node 2 of h.
        for (size_t i = 0; i < source->GetChildrenCount(); ++i)
            children[i] = h.transforms[nodeRemap[source->GetChild(i).GetTransformAccess().index]];
        n = h.nextIndices[n];
    }
}

// Works through the Transform at that node, which must already be bound to h, because
// StoreWorldPlacement reads hierarchy and index from the transform's own access.
bool SetWorldPlacement(TransformHierarchy& h, uint32_t node, const Vector3f& position, const Quaternionf& rotation, const Matrix3x3f& worldScale)
{
    Transform& t = *h.transforms[node];
    return StoreWorldPlacement(t, position, rotation, FromMatrix(worldScale));
}
