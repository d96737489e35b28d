// The process-wide registry of skinned mesh renderers in the scene: one slot each, with the
// visible and update-when-offscreen bits that decide which renderers the frame's batch skins,
// and per renderer its cached bone hierarchy: the transforms between its bones and the top of
// their tree, parents before children, so that skin matrices and bone-following bounds are
// composed straight from the hierarchy's packed local placements instead of one world-matrix
// query per bone. A renderer whose bones come from an animator gets a cache rooted at the
// animator that keeps the animation module's request for the bones' matrices instead.
//
// Caches are built, inserted and dropped on the main thread only (before the frame's transform
// jobs, and from the hierarchy-change reports); the transform jobs only read them. A slot whose
// cache is missing or stale is dirty and rebuilt at the next RebuildDirtyCaches; until then its
// renderer takes the slow paths. Structural changes of the tree drop the caches that read it:
// the renderer's own transform moving to other storage or going away, and any structural change
// at or below the cache's root (the lowest common ancestor of the root bone and the bones).
//
// The manager is also the renderer updater's handler set for skinned renderers. Each frame,
// before the cameras cull: PrepareFrame marks every renderer placed by a root bone, visible or
// updated off screen as changed (its bones may move without its own transform); CreateJobData
// builds the dirty caches; ProcessChangedTransforms (job threads) refreshes the renderers whose
// transforms changed from their caches, listing those without one for the main thread;
// FinishUpdate refreshes the listed ones on the main thread and the changed renderers no job
// reached in parallel ranges. CreateSingleData serves one renderer's refresh on demand.
#pragma once

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/HandleAllocator.h"
#include "Runtime/Memory/MemoryLabels.h"

#include <cstdint>
#include <vector>

class CullingScene;
class Renderer;
class SkinnedMeshRenderer;
struct AnimatorSkinRequest;
struct RendererUpdateData;
struct TransformAccess;
struct TransformHierarchy;

struct SkinnedHierarchyCache
{
    SkinnedHierarchyCache() = default;
    SkinnedHierarchyCache(const SkinnedHierarchyCache&) = delete;
    SkinnedHierarchyCache& operator=(const SkinnedHierarchyCache&) = delete;
    ~SkinnedHierarchyCache();

    // The bones' matrices come from the renderer's animator (through animatorRequest) rather
    // than from transforms: entry b + 1 is bone b, and only when bone bounds are used.
    bool animatorDriven = false;
    bool skinned = false;       // no mesh, or the mesh has bone weights, or a cloth
    bool multiBone = false;     // bones per vertex other than 1
    bool hasBones = false;      // at least one bone transform existed when built
    bool useBoneBounds = false; // bounds follow the per-bone boxes (update when off screen)
    int32_t key = 0;            // instance ID of the root game object
    int32_t rootTransformID = 0;
    int32_t rendererTransformID = 0;
    TransformHierarchy* hierarchy = nullptr;
    uint32_t rendererTransformIndex = 0;
    uint32_t rootIndex = 0; // the root bone's node
    // Per cached entry; entry 0 stands for the parent of the tree's top (its matrix is the
    // caller's) and has parent 0 and node 0.
    std::vector<uint32_t> parents;
    std::vector<uint32_t> hierarchyIndices;
    std::vector<uint32_t> boneToEntry; // 0 for a bone whose transform was missing
    std::vector<uint32_t> boneBoundsEntry;
    std::vector<AABB> boneBounds; // in the bone's space, empty boxes left out
    AABB aabb;                    // the renderer's m_AABB
    // An animator-driven cache's request for plain bone matrices (its output set per use); the
    // cache's own.
    AnimatorSkinRequest* animatorRequest = nullptr;

    uint32_t GetTransformCount() const { return static_cast<uint32_t>(parents.size()); }
    uint32_t GetBoneCount() const { return static_cast<uint32_t>(boneToEntry.size()); }
    // out[0] = entry0, out[i] = out[parent(i)] x local(i) for every entry (GetTransformCount of
    // them), from the hierarchy's local positions, rotations and scales; for an animator-driven
    // cache out[b + 1] = entry0 x the animator's world matrix of bone b.
    void ComputeEntryMatrices(const Matrix4x4f& entry0, Matrix4x4f* out) const;
    // The union of the bone boxes under the entry matrices; false without boxes.
    bool ComputeBoneBounds(const Matrix4x4f* entries, AABB& out) const;
};

class SkinnedMeshRendererManager
{
public:
    static constexpr uint32_t kBucketCount = 1024;

    SkinnedMeshRendererManager();
    ~SkinnedMeshRendererManager();
    SkinnedMeshRendererManager(const SkinnedMeshRendererManager&) = delete;
    SkinnedMeshRendererManager& operator=(const SkinnedMeshRendererManager&) = delete;

    // A free slot for the renderer (freed slots are reused, last freed first); it starts dirty.
    int32_t AddRenderer(SkinnedMeshRenderer& renderer);
    // Drops the slot's cache and frees it.
    void RemoveRenderer(int32_t index);
    void SetVisible(int32_t index, bool visible);
    void SetUpdateWhenOffscreen(int32_t index, bool update);
    // Re-reads whether the renderer has a root bone: such a renderer, a visible one and one
    // updated off screen need their transform data refreshed every frame.
    void RefreshTransformUpdate(int32_t index);
    bool NeedsTransformUpdate(int32_t index) const;
    // Renderers that are visible or updated off screen, in slot order.
    void CollectRenderersToSkin(std::vector<SkinnedMeshRenderer*>& out) const;
    int32_t GetRendererCount() const { return m_Count; }

    // ---- Bone hierarchy caches
    // The slot's cache must be rebuilt: it is dropped now.
    void MarkDirty(int32_t index);
    bool IsDirty(int32_t index) const;
    // The slot's cache when registered, not dirty and built; else null.
    const SkinnedHierarchyCache* GetUsableCache(int32_t index) const;
    // Keeps the cache's copy of the renderer's m_AABB current.
    void UpdateCachedBounds(int32_t index, const AABB& aabb);
    // Builds the caches of every dirty slot that can have one (main thread).
    void RebuildDirtyCaches();
    // Drops every cache whose root is the game object and marks their slots dirty.
    void DropCachesForRoot(int32_t rootGameObjectID);
    // Caches in the table whose root is the game object.
    int32_t CountCachesForRoot(int32_t rootGameObjectID) const;

    // ---- The renderer updater's handlers (main thread, but ProcessChangedTransforms)
    static void PrepareFrame(CullingScene& scene, int32_t frame);
    static RendererUpdateData* CreateJobData(CullingScene& scene, MemLabelIdentifier label);
    static void ProcessChangedTransforms(void* data, unsigned jobIndex, const TransformAccess* transforms, unsigned count);
    static RendererUpdateData* CreateSingleData(CullingScene& scene, Renderer& renderer, MemLabelIdentifier label);
    static void FinishUpdate(RendererUpdateData* data, MemLabelIdentifier label);

private:
    struct Slot
    {
        SkinnedMeshRenderer* renderer = nullptr;
        SkinnedHierarchyCache* cache = nullptr;
        int32_t hashNext = -1;
        bool visible = false;
        bool updateOffscreen = false;
        bool rootBone = false;
        bool changed = false; // to be refreshed in this frame's pass
        bool dirty = true;
    };
    struct UpdateData;
    static RendererUpdateData* MakeUpdateData(CullingScene& scene, MemLabelIdentifier label, uint32_t slotCount, uint32_t listCapacity, bool tracking);
    static void RefreshRangeJob(void* userData, unsigned jobIndex);
    static uint32_t BucketOf(int32_t key);
    void RebuildCache(int32_t index);
    void InsertCache(int32_t index, SkinnedHierarchyCache* cache);
    void DropCache(int32_t index);
    uint32_t SlotCount() const { return m_Allocator.GetSlotCount(); }
    bool Valid(int32_t index) const { return index >= 0 && uint32_t(index) < SlotCount() && m_Slots[size_t(index)].renderer != nullptr; }

    static const Slot kEmptySlot;
    // The slots are one data column of the allocator, which hands out and reuses their indices.
    ColumnSlotAllocator m_Allocator;
    Slot* m_Slots = nullptr;
    int32_t m_Buckets[kBucketCount];
    int32_t m_Count = 0;
};

// Made by the skinned renderer's class initialiser, destroyed by its clean-up; null outside.
SkinnedMeshRendererManager* GetSkinnedMeshRendererManager();
void CreateSkinnedMeshRendererManager();
void DestroySkinnedMeshRendererManager();
// The manager's two hierarchy-change systems (the renderer's own transform, the cache's root),
// registered with the current hierarchy dispatch by the class initialiser; a dispatch made
// later (the transform class started again) gets them when the next cache goes in.
void RegisterSkinnedHierarchySystems();
// Whether both systems are registered with the current dispatch.
bool AreSkinnedHierarchySystemsRegistered();
