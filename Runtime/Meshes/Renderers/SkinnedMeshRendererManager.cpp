#include "Runtime/Meshes/Renderers/SkinnedMeshRendererManager.h"

#include "Runtime/Core/DenseHashMap.h"
#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/Lighting/CullingScene.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Renderers/Skinning.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/RendererSceneUpdate.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

#include "Runtime/Memory/StackTemporary.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace skinnedmanager_detail
{
// Bone lists and hierarchy index arrays up to this many live on the stack; lists of renderers
// and their job ranges up to the second.
constexpr size_t kStackBoneEntries = 499;
constexpr size_t kStackListEntries = 249;
SkinnedMeshRendererManager* g_Manager = nullptr;

// The two hierarchy-change systems of the current dispatch (it comes and goes with the
// transform class): the renderer's own transform (new storage), and the cache's root (any
// structural change at or below it). A renderer's transform going away needs no report: its
// renderer leaves the scene, dropping the cache, before the storage is freed.
const TransformHierarchyChangeDispatch* g_Dispatch = nullptr;
int32_t g_RendererSystem = -1;
int32_t g_RootSystem = -1;

constexpr uint32_t kRendererSystemKinds = kHierarchyChangeNewStorage;
constexpr uint32_t kRootSystemKinds = kHierarchyChangeNewStorage | kHierarchyChangeChildren | kHierarchyChangeReparented | kHierarchyChangeWillRemove;

SkinnedMeshRenderer* SkinnedRendererOn(const TransformAccess& access)
{
    const Transform* transform = access.hierarchy->transforms[access.index];
    const GameObject* go = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    return go != nullptr ? go->QueryComponent<SkinnedMeshRenderer>() : nullptr;
}

void OnRendererTransformChanged(const TransformAccess* nodes, unsigned count)
{
    if (g_Manager == nullptr)
        return;
    for (unsigned i = 0; i < count; ++i)
        if (SkinnedMeshRenderer* r = SkinnedRendererOn(nodes[i]))
            r->MarkHierarchyCacheDirty();
}

void OnRootTransformChanged(const TransformAccess* nodes, unsigned count)
{
    if (g_Manager == nullptr)
        return;
    for (unsigned i = 0; i < count; ++i)
    {
        const Transform* transform = nodes[i].hierarchy->transforms[nodes[i].index];
        if (const GameObject* go = transform != nullptr ? transform->GetGameObjectPtr() : nullptr)
            g_Manager->DropCachesForRoot(go->GetInstanceID());
    }
}

void BindSystems()
{
    TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatch();
    // A new dispatch may take the old one's address: the systems must still be its own.
    const uint32_t registered = dispatch != nullptr ? dispatch->GetRegisteredSystems() : 0u;
    if (dispatch == g_Dispatch && (dispatch == nullptr || (g_RendererSystem >= 0 && g_RootSystem >= 0 && (registered >> g_RendererSystem & 1u) &&
                                                           (registered >> g_RootSystem & 1u))))
        return;
    g_Dispatch = dispatch;
    g_RendererSystem = dispatch != nullptr ? dispatch->RegisterHierarchySystem(kRendererSystemKinds, &OnRendererTransformChanged) : -1;
    g_RootSystem = dispatch != nullptr ? dispatch->RegisterHierarchySystem(kRootSystemKinds, &OnRootTransformChanged) : -1;
}

void SetInterest(int32_t transformID, int32_t system, bool interested)
{
    TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatch();
    if (dispatch == nullptr || dispatch != g_Dispatch || system < 0)
        return;
    Transform* transform = dynamic_pptr_cast<Transform>(Object::IDToPointer(transformID));
    if (transform == nullptr || transform->GetTransformAccess().hierarchy == nullptr)
        return;
    const TransformAccess access = transform->GetTransformAccess();
    dispatch->SetHierarchySystemInterested(*access.hierarchy, access.index, system, interested);
}

// The node's local placement as a matrix: rotation columns scaled by the scale, then position.
Matrix4x4f LocalMatrix(const TransformTRS& trs)
{
    const float x = trs.rotation[0], y = trs.rotation[1], z = trs.rotation[2], w = trs.rotation[3];
    const float sx = trs.scale[0], sy = trs.scale[1], sz = trs.scale[2];
    Matrix4x4f m;
    m[0] = (1 - 2 * y * y - 2 * z * z) * sx;
    m[1] = (2 * x * y + 2 * w * z) * sx;
    m[2] = (2 * x * z - 2 * w * y) * sx;
    m[3] = 0;
    m[4] = (2 * x * y - 2 * w * z) * sy;
    m[5] = (1 - 2 * x * x - 2 * z * z) * sy;
    m[6] = (2 * y * z + 2 * w * x) * sy;
    m[7] = 0;
    m[8] = (2 * x * z + 2 * w * y) * sz;
    m[9] = (2 * y * z - 2 * w * x) * sz;
    m[10] = (1 - 2 * x * x - 2 * y * y) * sz;
    m[11] = 0;
    m[12] = trs.position[0];
    m[13] = trs.position[1];
    m[14] = trs.position[2];
    m[15] = 1;
    return m;
}

bool IsAncestorOrSelf(const TransformHierarchy& h, int32_t candidate, int32_t node)
{
    for (int32_t k = node; k >= 0; k = h.parentIndices[k])
        if (k == candidate)
            return true;
    return false;
}

// The cache of a renderer with bones, or null when it cannot have one (it keeps the slow paths).
SkinnedHierarchyCache* BuildCache(SkinnedMeshRenderer& renderer)
{
    const Transform* own = renderer.GetTransformPtr();
    const Transform* root = renderer.GetActualRootBone();
    if (own == nullptr || root == nullptr)
        return nullptr;
    TransformHierarchy* h = own->GetTransformAccess().hierarchy;
    if (h == nullptr || root->GetTransformAccess().hierarchy != h)
        return nullptr;
    const dynamic_array<PPtr<Transform>>& bones = renderer.GetBones();
    const uint32_t boneCount = static_cast<uint32_t>(bones.size());
    StackTemporary<int32_t, kStackBoneEntries> boneNodes(boneCount, boneCount, -1);
    int32_t top = static_cast<int32_t>(root->GetTransformAccess().index);
    bool hasBones = false;
    for (uint32_t b = 0; b < boneCount; ++b)
    {
        const Transform* bone = bones[b];
        if (bone == nullptr)
            continue;
        if (bone->GetTransformAccess().hierarchy != h)
            return nullptr;
        const int32_t node = static_cast<int32_t>(bone->GetTransformAccess().index);
        boneNodes[b] = node;
        hasBones = true;
        while (top >= 0 && !IsAncestorOrSelf(*h, top, node))
            top = h->parentIndices[top];
    }
    if (top < 0)
        return nullptr;
    const Transform* topTransform = h->transforms[top];
    const GameObject* topObject = topTransform != nullptr ? topTransform->GetGameObjectPtr() : nullptr;
    if (topObject == nullptr)
        return nullptr;

    Mesh* mesh = renderer.GetCachedMesh();
    const bool skinned = mesh == nullptr || !mesh->GetMeshData().m_Skin.empty() || renderer.GetCloth() != nullptr;
    const bool useBoneBounds = renderer.GetUpdateWhenOffscreen() && skinned;
    const dynamic_array<MinMaxAABB>* boxes = nullptr;
    if (renderer.GetUpdateWhenOffscreen())
    {
        if (mesh == nullptr)
            return nullptr;
        if (!mesh->GetMeshData().m_Skin.empty())
        {
            // Read here on the main thread: the mesh fills its bone boxes lazily.
            if (!mesh->VerifyBoneIndices(static_cast<int32_t>(boneCount)))
                return nullptr;
            boxes = &mesh->GetCachedBoneBounds();
            if (boxes->size() != boneCount)
                return nullptr;
        }
    }

    SkinnedHierarchyCache* cache = new SkinnedHierarchyCache();
    cache->skinned = skinned;
    cache->multiBone = renderer.GetBonesPerVertex() != 1;
    cache->hasBones = hasBones;
    cache->useBoneBounds = useBoneBounds && boxes != nullptr;
    cache->key = topObject->GetInstanceID();
    cache->rootTransformID = topTransform->GetInstanceID();
    cache->rendererTransformID = own->GetInstanceID();
    cache->hierarchy = h;
    cache->rendererTransformIndex = own->GetTransformAccess().index;
    cache->rootIndex = root->GetTransformAccess().index;
    cache->aabb = renderer.GetStoredAABB();

    // Every transform between a bone and the tree's top, once, after its parent.
    StackTemporary<uint32_t, kStackBoneEntries> entryOfNode(h->capacity, h->capacity, 0u);
    cache->parents.push_back(0);
    cache->hierarchyIndices.push_back(0);
    // A chain from a bone to the top holds each transform at most once.
    StackTemporary<int32_t, kStackBoneEntries> chain(h->capacity, 0, 0);
    for (uint32_t b = 0; b < boneCount; ++b)
    {
        if (boneNodes[b] < 0)
            continue;
        chain.clear();
        for (int32_t k = boneNodes[b]; k >= 0 && entryOfNode[size_t(k)] == 0; k = h->parentIndices[k])
            chain.push_back(k);
        for (size_t c = chain.size(); c-- > 0;)
        {
            const int32_t node = chain[c];
            const int32_t parent = h->parentIndices[node];
            entryOfNode[size_t(node)] = static_cast<uint32_t>(cache->parents.size());
            cache->parents.push_back(parent >= 0 ? entryOfNode[size_t(parent)] : 0u);
            cache->hierarchyIndices.push_back(static_cast<uint32_t>(node));
        }
    }
    cache->boneToEntry.resize(boneCount, 0u);
    for (uint32_t b = 0; b < boneCount; ++b)
        if (boneNodes[b] >= 0)
            cache->boneToEntry[b] = entryOfNode[size_t(boneNodes[b])];
    if (cache->useBoneBounds)
        for (uint32_t b = 0; b < boneCount; ++b)
        {
            const MinMaxAABB& box = (*boxes)[b];
            if (IsEmptyBoneBox(box))
                continue;
            cache->boneBoundsEntry.push_back(cache->boneToEntry[b]);
            cache->boneBounds.push_back(box.ToAABB());
        }
    return cache;
}

// The cache of a renderer whose bones come from its animator: the animator's transform as its
// root, the request for the bones' plain matrices, and the bone boxes when the bounds follow
// them. Null when no request can be made or the animator lies in another tree.
SkinnedHierarchyCache* BuildAnimatorCache(SkinnedMeshRenderer& renderer)
{
    const Transform* own = renderer.GetTransformPtr();
    const Transform* root = renderer.GetActualRootBone();
    Mesh* mesh = renderer.GetCachedMesh();
    if (own == nullptr || root == nullptr || mesh == nullptr)
        return nullptr;
    const uint32_t boneCount = static_cast<uint32_t>(mesh->GetBindPoses().size());
    AnimatorSkinRequest* request = renderer.RequestAnimatorSkinning(nullptr, boneCount, false, true, false);
    if (request == nullptr)
        return nullptr;
    const GameObject* animatorObject = request->animator->GetGameObjectPtr();
    const Transform* animatorTransform = animatorObject != nullptr ? animatorObject->FindTransform() : nullptr;
    TransformHierarchy* h = own->GetTransformAccess().hierarchy;
    const bool skinned = !mesh->GetMeshData().m_Skin.empty() || renderer.GetCloth() != nullptr;
    const dynamic_array<MinMaxAABB>* boxes = nullptr;
    bool usable = animatorTransform != nullptr && h != nullptr && animatorTransform->GetTransformAccess().hierarchy == h &&
                  root->GetTransformAccess().hierarchy == h;
    if (usable && renderer.GetUpdateWhenOffscreen() && !mesh->GetMeshData().m_Skin.empty())
    {
        // Read here on the main thread: the mesh fills its bone boxes lazily.
        usable = mesh->VerifyBoneIndices(static_cast<int32_t>(boneCount));
        boxes = usable ? &mesh->GetCachedBoneBounds() : nullptr;
        usable = usable && boxes->size() == boneCount;
    }
    if (!usable)
    {
        FreeAnimatorSkinRequest(request);
        return nullptr;
    }
    SkinnedHierarchyCache* cache = new SkinnedHierarchyCache();
    cache->animatorDriven = true;
    cache->animatorRequest = request;
    cache->skinned = skinned;
    cache->multiBone = renderer.GetBonesPerVertex() != 1;
    cache->hasBones = true;
    cache->useBoneBounds = renderer.GetUpdateWhenOffscreen() && skinned && boxes != nullptr;
    cache->key = animatorObject->GetInstanceID();
    cache->rootTransformID = animatorTransform->GetInstanceID();
    cache->rendererTransformID = own->GetInstanceID();
    cache->hierarchy = h;
    cache->rendererTransformIndex = own->GetTransformAccess().index;
    cache->rootIndex = root->GetTransformAccess().index;
    cache->aabb = renderer.GetStoredAABB();
    if (cache->useBoneBounds)
    {
        cache->parents.assign(size_t(boneCount) + 1, 0u);
        cache->hierarchyIndices.assign(size_t(boneCount) + 1, 0u);
        for (uint32_t b = 0; b < boneCount; ++b)
        {
            const MinMaxAABB& box = (*boxes)[b];
            if (IsEmptyBoneBox(box))
                continue;
            cache->boneBoundsEntry.push_back(b + 1);
            cache->boneBounds.push_back(box.ToAABB());
        }
    }
    return cache;
}
} // namespace skinnedmanager_detail

using namespace skinnedmanager_detail;

SkinnedHierarchyCache::~SkinnedHierarchyCache() { FreeAnimatorSkinRequest(animatorRequest); }

void SkinnedHierarchyCache::ComputeEntryMatrices(const Matrix4x4f& entry0, Matrix4x4f* out) const
{
    out[0] = entry0;
    if (animatorDriven)
    {
        const size_t bones = parents.size() > 1 ? parents.size() - 1 : 0;
        VudaravAnimation* module = GetVudaravAnimation();
        VudaravAnimation::SkinningCallback callback = module != nullptr ? GetSkinnedPoseProvider() : nullptr;
        if (bones == 0 || animatorRequest == nullptr || callback == nullptr || animatorRequest->boneCount < bones)
        {
            for (size_t i = 1; i < parents.size(); ++i)
                out[i] = entry0;
            return;
        }
        // The animator's own job writes the pose the module reads.
        if (JobFence* fence = module->GetAnimatorJobFence(*animatorRequest->animator))
            SyncFence(*fence);
        // A copy: transform jobs of several renderers run at once, each with its own output.
        AnimatorSkinRequest request = *animatorRequest;
        request.output = out + 1;
        request.boneCount = static_cast<uint32_t>(bones);
        callback(request);
        for (size_t i = 1; i < parents.size(); ++i)
            out[i] = entry0 * out[i];
        return;
    }
    const TransformTRS* trs = hierarchy->localTRS;
    for (size_t i = 1; i < parents.size(); ++i)
        out[i] = out[parents[i]] * LocalMatrix(trs[hierarchyIndices[i]]);
}

bool SkinnedHierarchyCache::ComputeBoneBounds(const Matrix4x4f* entries, AABB& out) const
{
    if (boneBounds.empty())
        return false;
    MinMaxAABB total;
    for (size_t i = 0; i < boneBounds.size(); ++i)
    {
        const AABB moved = TransformAABB(boneBounds[i], entries[boneBoundsEntry[i]]);
        total.Encapsulate(moved.GetMin());
        total.Encapsulate(moved.GetMax());
    }
    out = total.ToAABB();
    return true;
}

const SkinnedMeshRendererManager::Slot SkinnedMeshRendererManager::kEmptySlot{};

SkinnedMeshRendererManager::SkinnedMeshRendererManager()
{
    for (int32_t& b : m_Buckets)
        b = -1;
    // New and freed slots both start empty and dirty; the allocator reuses the last freed first.
    m_Allocator.RegisterDataColumn(sizeof(Slot), reinterpret_cast<void**>(&m_Slots), &kEmptySlot, &kEmptySlot);
}

SkinnedMeshRendererManager::~SkinnedMeshRendererManager()
{
    for (uint32_t i = 0; i < SlotCount(); ++i)
        if (m_Slots[i].cache != nullptr)
            DropCache(static_cast<int32_t>(i));
    m_Allocator.UnregisterColumn(&m_Slots);
}

int32_t SkinnedMeshRendererManager::AddRenderer(SkinnedMeshRenderer& renderer)
{
    const int32_t index = static_cast<int32_t>(m_Allocator.Allocate());
    m_Slots[size_t(index)].renderer = &renderer;
    m_Slots[size_t(index)].rootBone = renderer.HasRootBone();
    ++m_Count;
    return index;
}

void SkinnedMeshRendererManager::RemoveRenderer(int32_t index)
{
    if (!Valid(index))
        return;
    DropCache(index);
    m_Allocator.Free(static_cast<uint32_t>(index));
    --m_Count;
}

void SkinnedMeshRendererManager::SetVisible(int32_t index, bool visible)
{
    if (Valid(index))
        m_Slots[size_t(index)].visible = visible;
}

void SkinnedMeshRendererManager::SetUpdateWhenOffscreen(int32_t index, bool update)
{
    if (Valid(index))
        m_Slots[size_t(index)].updateOffscreen = update;
}

void SkinnedMeshRendererManager::RefreshTransformUpdate(int32_t index)
{
    if (Valid(index))
        m_Slots[size_t(index)].rootBone = m_Slots[size_t(index)].renderer->HasRootBone();
}

bool SkinnedMeshRendererManager::NeedsTransformUpdate(int32_t index) const
{
    if (!Valid(index))
        return false;
    const Slot& s = m_Slots[size_t(index)];
    return s.rootBone || s.visible || s.updateOffscreen;
}

void SkinnedMeshRendererManager::CollectRenderersToSkin(std::vector<SkinnedMeshRenderer*>& out) const
{
    out.clear();
    for (uint32_t i = 0; i < SlotCount(); ++i)
        if (const Slot& s = m_Slots[i]; s.renderer != nullptr && (s.visible || s.updateOffscreen))
            out.push_back(s.renderer);
}

// ---- Bone hierarchy caches ---------------------------------------------------------------------

uint32_t SkinnedMeshRendererManager::BucketOf(int32_t key) { return JenkinsIntegerHash(static_cast<uint32_t>(key)) & (kBucketCount - 1); }

void SkinnedMeshRendererManager::MarkDirty(int32_t index)
{
    if (!Valid(index))
        return;
    m_Slots[size_t(index)].dirty = true;
    DropCache(index);
}

bool SkinnedMeshRendererManager::IsDirty(int32_t index) const { return !Valid(index) || m_Slots[size_t(index)].dirty; }

const SkinnedHierarchyCache* SkinnedMeshRendererManager::GetUsableCache(int32_t index) const
{
    if (!Valid(index) || m_Slots[size_t(index)].dirty)
        return nullptr;
    return m_Slots[size_t(index)].cache;
}

void SkinnedMeshRendererManager::UpdateCachedBounds(int32_t index, const AABB& aabb)
{
    if (Valid(index) && !m_Slots[size_t(index)].dirty && m_Slots[size_t(index)].cache != nullptr)
        m_Slots[size_t(index)].cache->aabb = aabb;
}

void SkinnedMeshRendererManager::RebuildDirtyCaches()
{
    for (uint32_t i = 0; i < SlotCount(); ++i)
        if (m_Slots[i].renderer != nullptr && m_Slots[i].dirty)
            RebuildCache(static_cast<int32_t>(i));
}

void SkinnedMeshRendererManager::RebuildCache(int32_t index)
{
    SkinnedMeshRenderer& renderer = *m_Slots[size_t(index)].renderer;
    // Its bounds are worked out on the main thread first.
    if (renderer.IsStoredAABBDirty())
        return;
    const bool fromAnimator = renderer.IsAnimatorDriven();
    // A renderer without bones or an animator still gets a cache (entry 0 alone): its bounds and
    // matrices then come from the jobs rather than from this thread every frame.
    DropCache(index);
    if (SkinnedHierarchyCache* cache = fromAnimator ? BuildAnimatorCache(renderer) : BuildCache(renderer))
    {
        InsertCache(index, cache);
        m_Slots[size_t(index)].dirty = false;
    }
}

void SkinnedMeshRendererManager::InsertCache(int32_t index, SkinnedHierarchyCache* cache)
{
    BindSystems();
    Slot& slot = m_Slots[size_t(index)];
    // Jobs reading the slots may run while the cache goes in: the cache's own fields are
    // complete before its pointer is seen, and the pointer before the bucket leads to it.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    slot.cache = cache;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    int32_t& head = m_Buckets[BucketOf(cache->key)];
    if (CountCachesForRoot(cache->key) == 0)
        SetInterest(cache->rootTransformID, g_RootSystem, true);
    SetInterest(cache->rendererTransformID, g_RendererSystem, true);
    slot.hashNext = head;
    head = index;
}

void SkinnedMeshRendererManager::DropCache(int32_t index)
{
    Slot& slot = m_Slots[size_t(index)];
    SkinnedHierarchyCache* cache = slot.cache;
    if (cache == nullptr)
        return;
    int32_t* link = &m_Buckets[BucketOf(cache->key)];
    while (*link != -1 && *link != index)
        link = &m_Slots[size_t(*link)].hashNext;
    if (*link == index)
        *link = slot.hashNext;
    slot.hashNext = -1;
    slot.cache = nullptr;
    if (CountCachesForRoot(cache->key) == 0)
        SetInterest(cache->rootTransformID, g_RootSystem, false);
    // Another renderer on the same game object keeps none: one skinned renderer per object.
    SetInterest(cache->rendererTransformID, g_RendererSystem, false);
    delete cache;
}

int32_t SkinnedMeshRendererManager::CountCachesForRoot(int32_t rootGameObjectID) const
{
    int32_t n = 0;
    for (int32_t i = m_Buckets[BucketOf(rootGameObjectID)]; i != -1; i = m_Slots[size_t(i)].hashNext)
        if (m_Slots[size_t(i)].cache->key == rootGameObjectID)
            ++n;
    return n;
}

void SkinnedMeshRendererManager::DropCachesForRoot(int32_t rootGameObjectID)
{
    for (int32_t i = m_Buckets[BucketOf(rootGameObjectID)]; i != -1;)
    {
        const int32_t next = m_Slots[size_t(i)].hashNext;
        if (m_Slots[size_t(i)].cache->key == rootGameObjectID)
            MarkDirty(i);
        i = next;
    }
}

// ---- The renderer updater's handlers ------------------------------------------------------------

// One pass's data: the updater's record first (the scene's bounds and the pass's frame), then, per
// job, a bit set of the slots that job refreshed (a leading in-use word; the bits are cleared on
// the job's first use), and the renderers the jobs left for the main thread (no usable cache).
struct SkinnedMeshRendererManager::UpdateData : RendererUpdateData
{
    // The dispatch cuts a pass into at most this many jobs.
    static constexpr uint32_t kJobSetCount = 16;

    explicit UpdateData(MemLabelIdentifier label) : jobSets(label), mainThread(label) {}

    uint32_t slotCount = 0;
    uint32_t wordsPerSet = 0;
    bool tracking = false;
    std::atomic<uint32_t> mainThreadCount{ 0 };
    dynamic_array<uint32_t> jobSets;
    dynamic_array<SkinnedMeshRenderer*> mainThread;

    uint32_t* JobSet(unsigned job) { return jobSets.data() + size_t(job) * (1 + wordsPerSet); }
    bool MarkedByAJob(uint32_t slot) const
    {
        if (!tracking || slot >= slotCount)
            return false;
        for (uint32_t j = 0; j < kJobSetCount; ++j)
        {
            const uint32_t* set = jobSets.data() + size_t(j) * (1 + wordsPerSet);
            if (set[0] != 0 && (set[1 + slot / 32] >> (slot & 31) & 1u) != 0)
                return true;
        }
        return false;
    }
};

namespace skinnedmanager_detail
{
// The changed renderers no job reached, cut into ranges for the job system.
struct RefreshRangeJobData
{
    const RendererUpdateData* data;
    const SkinnedMeshRendererManager* manager;
    const int32_t* slots;
    const BlockRange* ranges;
};
} // namespace skinnedmanager_detail

RendererUpdateData* SkinnedMeshRendererManager::MakeUpdateData(CullingScene& scene, MemLabelIdentifier label, uint32_t slotCount, uint32_t listCapacity,
                                                               bool tracking)
{
    UpdateData* data = ORVEX_NEW(UpdateData, label)(label);
    data->nodeBounds = scene.GetBounds();
    data->slotCount = slotCount;
    data->tracking = tracking;
    if (tracking)
    {
        data->wordsPerSet = (slotCount + 31) / 32;
        data->jobSets.resize_uninitialized(size_t(UpdateData::kJobSetCount) * (1 + data->wordsPerSet));
        for (uint32_t j = 0; j < UpdateData::kJobSetCount; ++j)
            data->JobSet(j)[0] = 0;
    }
    data->mainThread.resize_uninitialized(listCapacity);
    return data;
}

void SkinnedMeshRendererManager::PrepareFrame(CullingScene&, int32_t)
{
    // Renderers placed by a root bone, visible or bounded by their bones are refreshed this frame
    // even when their own transforms did not move: their bones may have.
    SkinnedMeshRendererManager* manager = g_Manager;
    if (manager == nullptr)
        return;
    for (uint32_t i = 0; i < manager->SlotCount(); ++i)
        if (manager->NeedsTransformUpdate(static_cast<int32_t>(i)))
            manager->m_Slots[i].changed = true;
}

RendererUpdateData* SkinnedMeshRendererManager::CreateJobData(CullingScene& scene, MemLabelIdentifier label)
{
    SkinnedMeshRendererManager* manager = g_Manager;
    if (manager == nullptr)
        return MakeUpdateData(scene, label, 0, 0, false);
    // Caches are built here, on the main thread, before the jobs read them.
    manager->RebuildDirtyCaches();
    uint32_t dirty = 0;
    bool changed = false;
    for (uint32_t i = 0; i < manager->SlotCount(); ++i)
        if (const Slot& s = manager->m_Slots[i]; s.renderer != nullptr)
        {
            dirty += s.dirty ? 1u : 0u;
            changed = changed || s.changed;
        }
    // Only renderers in the scene are tracked, and every one of them has a slot: the jobs list
    // at most the dirty ones for this thread.
    return MakeUpdateData(scene, label, manager->SlotCount(), dirty, changed);
}

void SkinnedMeshRendererManager::ProcessChangedTransforms(void* userData, unsigned jobIndex, const TransformAccess* transforms, unsigned count)
{
    UpdateData& data = static_cast<UpdateData&>(*static_cast<RendererUpdateData*>(userData));
    const SkinnedMeshRendererManager* manager = g_Manager;
    uint32_t* set = nullptr;
    if (data.tracking && jobIndex < UpdateData::kJobSetCount)
    {
        set = data.JobSet(jobIndex);
        if (set[0] == 0)
        {
            std::memset(set + 1, 0, sizeof(uint32_t) * data.wordsPerSet);
            set[0] = 1;
        }
    }
    for (unsigned i = 0; i < count; ++i)
    {
        if (transforms[i].hierarchy == nullptr)
            continue;
        SkinnedMeshRenderer* renderer = SkinnedRendererOn(transforms[i]);
        if (renderer == nullptr)
            continue;
        const int32_t slot = renderer->GetManagerIndex();
        const SkinnedHierarchyCache* cache = manager != nullptr ? manager->GetUsableCache(slot) : nullptr;
        if (cache == nullptr)
        {
            // Without a usable cache the bounds need the bones' transforms and the mesh: the main
            // thread refreshes it when the jobs are done.
            // Every tracked renderer has a slot, so the dirty ones fill the list at most; without a
            // manager (after the class's clean-up, when no renderer should be left) the list is empty.
            const uint32_t at = data.mainThreadCount.fetch_add(1, std::memory_order_relaxed);
            if (at >= data.mainThread.size())
                continue;
            data.mainThread[at] = renderer;
        }
        else
            renderer->ApplyTransformUpdateFromCache(*cache, data);
        // Listed or refreshed here, the renderer is marked as reached, so that the changed
        // renderers' pass in FinishUpdate does not refresh it a second time.
        if (set != nullptr && slot >= 0 && static_cast<uint32_t>(slot) < data.slotCount)
            set[1 + uint32_t(slot) / 32] |= 1u << (uint32_t(slot) & 31);
    }
}

RendererUpdateData* SkinnedMeshRendererManager::CreateSingleData(CullingScene& scene, Renderer& renderer, MemLabelIdentifier label)
{
    SkinnedMeshRendererManager* manager = g_Manager;
    if (manager != nullptr && renderer.IsDerivedFrom(SkinnedMeshRenderer::GetTypeStatic()))
    {
        const int32_t slot = static_cast<SkinnedMeshRenderer&>(renderer).GetManagerIndex();
        if (manager->Valid(slot) && manager->m_Slots[size_t(slot)].dirty)
            manager->RebuildCache(slot);
    }
    // One renderer: it is either refreshed from its cache or listed for this thread.
    return MakeUpdateData(scene, label, 0, 1, false);
}

void SkinnedMeshRendererManager::RefreshRangeJob(void* userData, unsigned jobIndex)
{
    const RefreshRangeJobData& job = *static_cast<const RefreshRangeJobData*>(userData);
    const BlockRange& range = job.ranges[jobIndex];
    for (uint64_t i = range.startIndex; i < range.startIndex + range.rangeSize; ++i)
    {
        const Slot& s = job.manager->m_Slots[size_t(job.slots[i])];
        s.renderer->ApplyTransformUpdateFromCache(*s.cache, *job.data);
    }
}

void SkinnedMeshRendererManager::FinishUpdate(RendererUpdateData* base, MemLabelIdentifier label)
{
    UpdateData* data = static_cast<UpdateData*>(base);
    const uint32_t listed = std::min<uint32_t>(data->mainThreadCount.load(std::memory_order_acquire), static_cast<uint32_t>(data->mainThread.size()));
    for (uint32_t i = 0; i < listed; ++i)
        data->mainThread[i]->ApplyTransformUpdate(*data);
    SkinnedMeshRendererManager* manager = g_Manager;
    if (data->tracking && manager != nullptr)
    {
        // The renderers marked changed this frame that no job refreshed (their own transforms
        // did not move): those with a cache in parallel ranges, the others here meanwhile.
        const size_t slots = manager->SlotCount();
        StackTemporary<int32_t, kStackListEntries> cached(slots, 0, 0);
        StackTemporary<int32_t, kStackListEntries> onThisThread(slots, 0, 0);
        for (uint32_t i = 0; i < manager->SlotCount(); ++i)
        {
            Slot& s = manager->m_Slots[i];
            if (!s.changed)
                continue;
            s.changed = false;
            if (s.renderer == nullptr || data->MarkedByAJob(i))
                continue;
            (s.dirty || s.cache == nullptr ? onThisThread : cached).push_back(static_cast<int32_t>(i));
        }
        const int itemCount = static_cast<int>(cached.size());
        const int workers = HasJobQueue() ? GetJobWorkerCount() : 0;
        const size_t rangeSlots = static_cast<size_t>(std::max(CalculateJobCount(workers, itemCount, 1), 1));
        StackTemporary<BlockRange, kStackListEntries> ranges(rangeSlots, rangeSlots, BlockRange{});
        const int rangeCount = ConfigureBlockRanges(ranges.data(), itemCount, static_cast<int>(ranges.size()));
        RefreshRangeJobData job{ data, manager, cached.data(), ranges.data() };
        JobFence fence;
        if (workers > 0 && rangeCount > 1)
            ScheduleJobForEach(fence, &RefreshRangeJob, &job, rangeCount, nullptr);
        else
            for (int i = 0; i < rangeCount; ++i)
                RefreshRangeJob(&job, static_cast<unsigned>(i));
        for (int32_t slot : onThisThread)
            manager->m_Slots[size_t(slot)].renderer->ApplyTransformUpdate(*data);
        if (fence.HasFence())
            CompleteJobFence(fence);
    }
    ORVEX_DELETE(data, label);
}

SkinnedMeshRendererManager* GetSkinnedMeshRendererManager() { return skinnedmanager_detail::g_Manager; }

void CreateSkinnedMeshRendererManager()
{
    if (skinnedmanager_detail::g_Manager == nullptr)
        skinnedmanager_detail::g_Manager = new SkinnedMeshRendererManager();
}

void RegisterSkinnedHierarchySystems() { skinnedmanager_detail::BindSystems(); }

bool AreSkinnedHierarchySystemsRegistered()
{
    using namespace skinnedmanager_detail;
    const TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatch();
    if (dispatch == nullptr || dispatch != g_Dispatch || g_RendererSystem < 0 || g_RootSystem < 0)
        return false;
    const uint32_t registered = dispatch->GetRegisteredSystems();
    return (registered >> g_RendererSystem & 1u) != 0 && (registered >> g_RootSystem & 1u) != 0;
}

void DestroySkinnedMeshRendererManager()
{
    delete skinnedmanager_detail::g_Manager;
    skinnedmanager_detail::g_Manager = nullptr;
}
