// The skinned mesh renderer: draws a mesh deformed by its bones and blend shapes. It decides
// each frame whether and where its mesh is skinned (the GPU, or CPU jobs writing its output
// buffer), owns the output buffers, keeps its bounds in the root bone's space and fills a mesh
// node that draws stream 0 from the skinned output. Main thread; skin jobs run on job threads.
//
// Done here: the stored form, blend-shape weights, the cached mesh, bones-per-vertex choice,
// skin matrices from the bones' transforms, job preparation and dispatch, the frame's batch
// (player-loop slot 83), the node fill, bounds from the bones' boxes, the cloth link, the
// per-frame transform cache the cloth reads and the cloth frame's skinning, upload and bounds,
// skin matrices and bone-following bounds from the manager's cached bone hierarchy.
// A renderer without bones of its own whose mesh has bind poses takes its bones' matrices from
// the skeleton of an animator on its game object or above it, through the animation module.
#pragma once

#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/SharedGfxBuffer.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ObjectUserList.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Threads/JobTypes.h"

#include <cmath>
#include <vector>

struct AnimatorSkinRequest;
struct SkinJob;
struct SkinSnapshot;
struct SkinnedHierarchyCache;
namespace Orvex
{
class Cloth;
}
class Component;
class GPUSkinPoseBuffer;
class JobBatchDispatcher;
class Transform;

// The root transform's world values a cloth reads during a frame, taken on the main thread when
// the cloth's frame begins, so that the frame's job reads no Transform.
struct SkinnedClothTransformCache
{
    Matrix4x4f worldToLocalNoScale; // the inverse of the root's world rotation and position
    Matrix3x3f worldScale;          // the root's 3x3 world scale
    Quaternionf rotation;           // the root's world rotation
    Vector3f lossyScale;
    Vector3f position; // the root's world position
};

class SkinnedMeshRenderer : public Renderer
{
    ORVEX_DECLARE_OBJECT_CLASS(SkinnedMeshRenderer, Renderer)
public:
    static constexpr int32_t kClassID = 137;
    // PrepareSkin flags.
    enum : uint32_t
    {
        kPrepareNoOutputBuffer = 1,
        kPrepareIntoCpuOutput = 2,
        kPrepareAllowGpu = 8,
    };

    explicit SkinnedMeshRenderer(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~SkinnedMeshRenderer() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void Deactivate(int32_t operation) override;
    void ResetToDefaults() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

    // ---- BaseRenderer / Renderer
    int32_t AddAsRenderNode(RenderNode* nodes, const VisibleRendererRecord& record) override;
    void NotifyVisible() override;
    void NotifyInvisible() override;
    // The main-thread refresh of the world matrix and bounds: the stored bounds recomputed first
    // when dirty, then placed by the root bone (or following the bones when updated off screen).
    void ApplyTransformUpdate(const RendererUpdateData& data) override;
    // The same refresh from the renderer's cached bone hierarchy, as the transform jobs run it:
    // it reads only the cache, the transform hierarchy and this renderer's own fields.
    void ApplyTransformUpdateFromCache(const SkinnedHierarchyCache& cache, const RendererUpdateData& data);
    void SnapshotPreviousMatrix() override;

    // ---- Blend shapes
    float GetBlendShapeWeight(uint32_t index) const;
    void SetBlendShapeWeight(uint32_t index, float value);

    // ---- Setup
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    // The cached mesh's local bounds, as they are now (the cloth's limits follow them); the
    // caller makes sure a mesh is set.
    AABB GetMeshLocalBounds() const { return m_CachedMesh->GetBounds(); }
    void SetMesh(Mesh* mesh);
    void SetBones(const dynamic_array<PPtr<Transform>>& bones);
    const dynamic_array<PPtr<Transform>>& GetBones() const { return m_Bones; }
    void SetRootBone(Transform* root);
    bool HasRootBone() const { return m_RootBone.GetInstanceID() != 0; }
    // The root bone when it is alive, else the renderer's own transform.
    Transform* GetActualRootBone() const;
    // 0 (the quality level's blend weights), 1, 2 or 4; any other value reads as 0.
    void SetQuality(int32_t quality);
    int32_t GetQuality() const { return m_Quality; }
    static int32_t SanitizeQuality(int32_t quality) { return quality == 1 || quality == 2 || quality == 4 ? quality : 0; }
    // The bones per vertex in use: m_Quality, or the quality level's setting when 0.
    int32_t GetBonesPerVertex() const;
    void SetUpdateWhenOffscreen(bool update);
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    void SetSkinnedMotionVectors(bool enabled) { m_SkinnedMotionVectors = enabled; }
    const AABB& GetStoredAABB() const { return m_AABB; }
    void SetStoredAABB(const AABB& bounds);
    bool IsStoredAABBDirty() const { return m_DirtyAABB; }
    // The manager's cached bone hierarchy of this renderer is stale (dropped now).
    void MarkHierarchyCacheDirty();
    int32_t GetManagerIndex() const { return m_ManagerIndex; }

    // ---- Skinning
    // A filled job, or null when nothing can be skinned this frame (logged where the data is bad).
    // The matrices job of an animator-driven renderer joins jobGroup when given (a batch's one
    // group, closed by the batch once every renderer is prepared), else is scheduled alone.
    SkinJob* PrepareSkin(uint32_t flags, JobBatchDispatcher* jobGroup = nullptr);
    // A filled job for a component that bakes this renderer's mesh itself (the particle
    // system's mesh shape): like PrepareSkin, but always with bones when the mesh has bind poses
    // and bone weights, the matrices relative to rootMatrix, no output buffer, never on the GPU
    // (no destination: the baker gives its own). Null without a mesh to bake, or when the bones
    // cannot be placed (a bone transform missing, bone records that name bones the mesh does not
    // have or fewer records than vertices). Freed with ReleaseSkinJob.
    SkinJob* PrepareSkinForBake(const Matrix4x4f& rootMatrix);
    // Skins this renderer alone (its node is filled and it has no current output).
    bool SkinNow();
    // The frame's batch (withoutCloth): every registered renderer that is visible or updated off
    // screen and has no cloth. Otherwise the cloth path's skinning: every renderer it prepared is
    // skinned into its stream, one job each, waited for, and its stream handed to the cloth
    // module. Either way the animators' matrices jobs go into one job group, closed once every
    // renderer is prepared. `handled`, when given, receives the renderers skinned.
    static void UpdateAllSkinnedMeshes(bool withoutCloth = true, std::vector<SkinnedMeshRenderer*>* handled = nullptr);
    // out[b] = inverse(root position, rotation) x bone world x bind pose; false when no bone
    // transform exists or the bones are fewer than the count. With a usable cached hierarchy
    // the bones are composed from the hierarchy's local placements.
    bool CalculateSkinMatrices(const Matrix4x4f& rootInverse, const Matrix4x4f* bindPoses, Matrix4x4f* out, uint32_t count) const;
    GfxBuffer* GetCurrentOutput() const { return m_CurrentOutput != nullptr ? m_CurrentOutput->GetBuffer() : nullptr; }
    GfxBuffer* GetPreviousOutput() const { return m_PreviousOutput != nullptr ? m_PreviousOutput->GetBuffer() : nullptr; }
    GPUSkinPoseBuffer* GetPoseBuffer() const { return m_PoseBuffer; }
    // Waits for and ends the pending CPU write into the current output.
    void EndPendingSkinWrite();
    // The current pose as one record for readers that skin a few of the mesh's vertices
    // elsewhere, the bone matrices taking them into the space of worldToLocal; null without a
    // mesh. Freed with DestroySkinSnapshot (Runtime/Meshes/Renderers/SkinSnapshot.h).
    SkinSnapshot* CreateSkinSnapshot(const Matrix4x4f& worldToLocal);

    // ---- Animator binding
    // No bones of its own and a mesh with bind poses: the matrices come from an animator.
    bool IsAnimatorDriven() const;
    // Unbinds, then binds to the animator on the game object or the nearest above it: its
    // skeleton's node of the root (0 on the renderer's own game object, else by the mesh's
    // root-bone hash or the hash of the transform path from the animator) and of every bone.
    // Without an animator or an animation module nothing is bound. Main thread.
    void BindAnimator();
    // Forgets the animator (after waiting for its work) and drops the cached hierarchy.
    void UnbindAnimator();
    // The animator (a component of the animator class) while bound, else null.
    Component* GetAnimator() const { return m_Animator; }
    const dynamic_array<uint16_t>& GetAnimatorBoneIndices() const { return m_AnimatorBoneIndices; }
    uint32_t GetAnimatorRootIndex() const { return m_AnimatorRootIndex; }
    // The fence of the job writing this frame's matrices from the animator.
    const JobFence& GetAnimatorFence() const { return m_AnimatorFence; }
    // A request for count matrices into out from the bound animator (binding first when not
    // bound), with the mesh's data for its bind poses when asked; null when no bone indices are
    // bound, count exceeds them, or the module offers no skinning. An on-demand request is freed
    // by its run; another is the caller's (FreeAnimatorSkinRequest). Main thread.
    AnimatorSkinRequest* RequestAnimatorSkinning(Matrix4x4f* out, uint32_t count, bool withMeshData, bool plainBoneMatrices, bool onDemand);

    // ---- Cloth
    // The cloth component on the renderer's game object, or none. A renderer with a cloth skins
    // on the processor; setting or clearing it marks the renderer for skinning again. `handle` is
    // the same object as the cloth module knows it (null for a component that is not a cloth):
    // through it a mesh change rebuilds the cloth and writes its vertices back at once.
    void SetCloth(Component* cloth, Orvex::Cloth* handle = nullptr);
    Component* GetCloth() const { return m_Cloth; }
    // Fills the transform cache from the root transform (main thread, at the cloth's frame
    // begin); it holds until cleared when the renderer's frame is finished.
    void FillClothTransformCache();
    void ClearClothTransformCache() { m_HasClothTransformCache = false; }
    // The cache while filled, else null.
    const SkinnedClothTransformCache* GetClothTransformCache() const { return m_HasClothTransformCache ? &m_ClothTransformCache : nullptr; }

    // The cloth frame. A listed renderer is skinned on the processor into its own vertex stream
    // (stream 0's layout, in the cloth frame: relative to the root's world position and rotation,
    // with its world scale applied), which the cloth reads and writes its simulation back into;
    // the stream is then uploaded to the output buffer and drawn with the root's position and
    // rotation only.
    struct ClothVertexStream
    {
        uint8_t* positions = nullptr; // null when nothing was skinned
        uint8_t* normals = nullptr;   // null when the mesh has no normals in stream 0
        uint8_t* tangents = nullptr;  // null when the mesh has no tangents in stream 0
        int32_t stride = 0;
    };
    // Main thread, as the renderer is listed: fills the transform cache (the root record) from
    // the root and prepares a job for every bind pose and the active blend shapes, with the skin
    // matrices of the renderer's own bones in it, and sets the prepared flag; the cloth path's
    // skinning takes the job over (PrepareSkin into the renderer's stream). False when no job
    // is prepared (the record is filled all the same).
    bool PrepareClothSkinning();
    // Main thread, after the job, for each listed renderer: the stream copied into the output
    // buffer (a fresh one when a node still holds the current), the stored bounds taken from
    // the cloth's world bounds (when it has them) in the root's local space, and the transform
    // cache dropped.
    static void UploadClothResults(SkinnedMeshRenderer* const* renderers, size_t count);
    // The cloth's world bounds as it last took them; false while it has none (no kit cloth).
    // Installed by the cloth's library, which this one does not link.
    using ClothBoundsQuery = bool (*)(const Orvex::Cloth& cloth, AABB& worldBounds);
    static void SetClothBoundsQuery(ClothBoundsQuery query);
    static ClothBoundsQuery GetClothBoundsQuery();
    // The stream of the last cloth frame (empty before one).
    const dynamic_array<uint8_t>& GetClothVertices() const { return m_ClothVertices; }

    static void InitializeClass();
    static void CleanupClass();

private:
    SkinJob* PrepareSkinJob(uint32_t flags, JobBatchDispatcher* jobGroup);
    void UpdateCachedMesh();
    void ReleaseOutputs();
    bool MakeOutputBuffer(bool forGpu);
    // Lets go of the renderer's reference on an output; nodes still drawing from it keep it.
    static void DropOutput(SharedGfxBuffer*& output, bool deviceAlive);
    bool CanSkinOnGpu() const;
    // The job's skin matrices from the animator, as a job after the animator's own work whose
    // fence becomes the job's dependency, the renderer's and the animator's. False when no
    // request can be made.
    bool ScheduleAnimatorSkinning(SkinJob& job, JobBatchDispatcher* jobGroup);
public:
    // The bones' world matrices relative to `relative` (count of them): relative x bone world;
    // false when none exists.
    bool CalculateBoneMatrices(const Matrix4x4f& relative, Matrix4x4f* out, uint32_t count) const;

private:
    // m_AABB from the bones' boxes in the root's space while it is marked dirty, and the
    // renderer's transform marked for the next refresh. Main thread.
    void UpdateDirtyAABB();
    // The same without the mark (the refresh itself calls it); false when it was not dirty.
    bool RecomputeDirtyAABB();
    // The world matrix and bounds from the root (the cache's when given), previous-frame data
    // rolled on a new frame, the box stored in the scene's bounds.
    void ApplyTransformInfo(const RendererUpdateData& data, const SkinnedHierarchyCache* cache);
    // The union of the mesh's per-bone boxes under the matrices; false without usable boxes.
    bool CalculateBoundsFromBones(const Matrix4x4f* matrices, uint32_t count, AABB& out);
    // The bones' boxes of the cached mesh (its first `count` bind poses) in the root bone's space
    // as they stand now; false without usable boxes.
    bool BoundsInRootSpaceFromBones(uint32_t count, AABB& out);
    static void UpdateAllForFrame();
    static void OnMeshModified(void* receiver, int32_t, MessageData&);
    static void OnMeshDeleted(void* receiver, int32_t, MessageData&);
    static void OnAnimatorEvent(void* userData, Object* animator, int32_t kind);
    // A mesh change with a cloth (the mesh modified, or another mesh set): the cloth is rebuilt
    // when it must be, then skinned and written back at once, and the result uploaded and
    // bounded by the cloth (main thread).
    void RefreshClothAfterMeshChange();
    void UploadClothResult();
    static void SkinAllWithCloth(std::vector<SkinnedMeshRenderer*>* handled);
    void ReleasePreparedJob();
    uint32_t ActiveBlendShapeCount() const;
    // The frame's skin job of a prepared renderer (PrepareSkin into the stream); null when none.
    SkinJob* PrepareClothFrameJob(JobBatchDispatcher* jobGroup = nullptr);
    // Runs the prepared skin job into the stream at once (a mesh change's immediate form).
    ClothVertexStream SkinClothNow();
    ClothVertexStream ClothStreamOf(const SkinJob& job);

    int32_t m_Quality = 0;
    bool m_UpdateWhenOffscreen = false;
    bool m_SkinnedMotionVectors = true;
    PPtr<Mesh> m_Mesh;
    dynamic_array<PPtr<Transform>> m_Bones;
    dynamic_array<float> m_BlendShapeWeights;
    PPtr<Transform> m_RootBone;
    AABB m_AABB{ Vector3f(0, 0, 0), Vector3f(0, 0, 0) };
    bool m_DirtyAABB = true;

    Mesh* m_CachedMesh = nullptr;
    uint32_t m_BlendShapeCount = 0;
    // The outputs are shared: the renderer holds one reference on each, and every render node
    // drawn from one holds another until the node goes.
    SharedGfxBuffer* m_CurrentOutput = nullptr;
    SharedGfxBuffer* m_PreviousOutput = nullptr;
    GfxDevice* m_OutputDevice = nullptr; // the device that made the outputs
    GPUSkinPoseBuffer* m_PoseBuffer = nullptr;
    GfxDevice* m_PoseDevice = nullptr;
    uint32_t m_AsyncWriteHandle = 0;
    bool m_NeedsSkinning = false;
    ObjectUserLink m_MeshUser;
    int32_t m_ManagerIndex = -1;
    Component* m_Animator = nullptr;
    dynamic_array<uint16_t> m_AnimatorBoneIndices;
    uint32_t m_AnimatorRootIndex = 0;
    JobFence m_AnimatorFence;
    Component* m_Cloth = nullptr;
    Orvex::Cloth* m_ClothHandle = nullptr;
    SkinnedClothTransformCache m_ClothTransformCache;
    bool m_HasClothTransformCache = false;
    dynamic_array<uint8_t> m_ClothVertices;
    // The cloth path's job, prepared as the frame's list is made and taken over by the next
    // preparation (the prepared flag: it and the root record are this frame's).
    SkinJob* m_PreparedJob = nullptr;
    bool m_Prepared = false;
    bool m_PreparedWithMatrices = false;
    // The stream was skinned this frame (its skin job ran): only then is it uploaded and the
    // renderer bounded by its cloth. A stream from an earlier frame is never uploaded again.
    bool m_ClothSkinnedThisFrame = false;

protected:
    void OnAddedToScene() override;
    void OnRemovedFromScene() override;
};

// A mesh's box for a bone that moves no vertex: +infinity as its minimum or -infinity as its
// maximum in all three axes. Such boxes take no part in bounds from the bones.
inline bool IsEmptyBoneBox(const MinMaxAABB& box)
{
    const Vector3f& lo = box.m_Min;
    const Vector3f& hi = box.m_Max;
    const bool minimumAtPlusInfinity = std::isinf(lo.x) && std::isinf(lo.y) && std::isinf(lo.z) && lo.x > 0 && lo.y > 0 && lo.z > 0;
    const bool maximumAtMinusInfinity = std::isinf(hi.x) && std::isinf(hi.y) && std::isinf(hi.z) && hi.x < 0 && hi.y < 0 && hi.z < 0;
    return minimumAtPlusInfinity || maximumAtMinusInfinity;
}

// Registers SkinnedMeshRenderer (after Renderer); hand it to AddClassRegistrationFunction.
void RegisterSkinnedMeshRendererClass();
