// The skinned mesh renderer: draws a mesh deformed by its bones and blend shapes. It decides
// each frame whether and where its mesh is skinned (the GPU, or CPU jobs writing its output
// buffer), owns the output buffers, keeps its bounds in the root bone's space and fills a mesh
// node that draws stream 0 from the skinned output. Main thread; skin jobs run on job threads.
//
// Done here: the stored form, blend-shape weights, the cached mesh, bones-per-vertex choice,
// skin matrices from the bones' transforms, job preparation and dispatch, the frame's batch
// (player-loop slot 83), the node fill, bounds from the bones' boxes. Not done here: the
// animator binding, cloth, the manager's cached bone hierarchies.
#pragma once

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ObjectUserList.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TransferUtility.h"

struct SkinJob;
class CullingScene;
class GPUSkinPoseBuffer;
class Transform;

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
    void ResetToDefaults() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

    // ---- BaseRenderer / Renderer
    int32_t AddAsRenderNode(RenderNode* nodes, const VisibleRendererRecord& record) override;
    void NotifyVisible() override;
    void NotifyInvisible() override;
    void ApplyTransformUpdate(const RendererUpdateData& data) override;
    void SnapshotPreviousMatrix() override;

    // ---- Blend shapes
    float GetBlendShapeWeight(uint32_t index) const;
    void SetBlendShapeWeight(uint32_t index, float value);

    // ---- Setup
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    void SetMesh(Mesh* mesh);
    void SetBones(const dynamic_array<PPtr<Transform>>& bones);
    const dynamic_array<PPtr<Transform>>& GetBones() const { return m_Bones; }
    void SetRootBone(Transform* root);
    // The root bone when it is alive, else the renderer's own transform.
    Transform* GetActualRootBone() const;
    // 0 (the quality level's blend weights), 1, 2 or 4; any other value reads as 0.
    void SetQuality(int32_t quality) { m_Quality = SanitizeQuality(quality); }
    int32_t GetQuality() const { return m_Quality; }
    static int32_t SanitizeQuality(int32_t quality) { return quality == 1 || quality == 2 || quality == 4 ? quality : 0; }
    // The bones per vertex in use: m_Quality, or the quality level's setting when 0.
    int32_t GetBonesPerVertex() const;
    void SetUpdateWhenOffscreen(bool update);
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    void SetSkinnedMotionVectors(bool enabled) { m_SkinnedMotionVectors = enabled; }
    const AABB& GetStoredAABB() const { return m_AABB; }
    void SetStoredAABB(const AABB& bounds)
    {
        m_AABB = bounds;
        m_DirtyAABB = false;
    }

    // ---- Skinning
    // A filled job, or null when nothing can be skinned this frame (logged where the data is bad).
    SkinJob* PrepareSkin(uint32_t flags);
    // Skins this renderer alone (its node is filled and it has no current output).
    bool SkinNow();
    // The frame's batch: every registered renderer that is visible or updated off screen.
    static void UpdateAllSkinnedMeshes();
    // out[b] = inverse(root position, rotation) x bone world x bind pose; false when no bone
    // transform exists or the bones are fewer than the count.
    bool CalculateSkinMatrices(const Matrix4x4f& rootInverse, const Matrix4x4f* bindPoses, Matrix4x4f* out, uint32_t count) const;
    GfxBuffer* GetCurrentOutput() const { return m_CurrentOutput; }
    GfxBuffer* GetPreviousOutput() const { return m_PreviousOutput; }
    GPUSkinPoseBuffer* GetPoseBuffer() const { return m_PoseBuffer; }
    // Waits for and ends the pending CPU write into the current output.
    void EndPendingSkinWrite();

    static void InitializeClass();
    static void CleanupClass();

private:
    SkinJob* PrepareSkinJob(uint32_t flags);
    void UpdateCachedMesh();
    void ReleaseOutputs();
    bool MakeOutputBuffer(bool forGpu);
    bool CanSkinOnGpu() const;
    // The bones' world matrices relative to `relative` (count of them); false when none exists.
    bool CalculateBoneMatrices(const Matrix4x4f& relative, Matrix4x4f* out, uint32_t count) const;
    // m_AABB from the bones' boxes in the root's space while it is marked dirty. Main thread.
    void UpdateDirtyAABB();
    // The union of the mesh's per-bone boxes under the matrices; false without usable boxes.
    bool CalculateBoundsFromBones(const Matrix4x4f* matrices, uint32_t count, AABB& out);
    static void UpdateAllForFrame();
    static void RefreshMovingRenderers(CullingScene& scene, int32_t frame);
    static void OnMeshModified(void* receiver, int32_t, MessageData&);
    static void OnMeshDeleted(void* receiver, int32_t, MessageData&);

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
    GfxBuffer* m_CurrentOutput = nullptr;
    GfxBuffer* m_PreviousOutput = nullptr;
    GfxDevice* m_OutputDevice = nullptr; // the device that made the outputs
    GPUSkinPoseBuffer* m_PoseBuffer = nullptr;
    GfxDevice* m_PoseDevice = nullptr;
    uint32_t m_AsyncWriteHandle = 0;
    bool m_NeedsSkinning = false;
    ObjectUserLink m_MeshUser;
    int32_t m_ManagerIndex = -1;

protected:
    void OnAddedToScene() override;
    void OnRemovedFromScene() override;
};

// Registers SkinnedMeshRenderer (after Renderer); hand it to AddClassRegistrationFunction.
void RegisterSkinnedMeshRendererClass();
