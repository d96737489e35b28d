// The mesh renderer: draws the mesh its game object's mesh filter names with the materials of
// its renderer base. It caches the mesh, follows the mesh's change messages to keep its local
// bounds right, and turns itself into render nodes that hold their own references on the
// mesh's CPU and GPU records. Main thread.
//
// Done here: the cached meshes and their user links, local bounds (whole mesh or the static
// batch's submeshes), the node fill with its mesh data and clean-up, the stored form, the
// queue builder's preparation callbacks, the transform change job. Not done here: registering
// the job with the renderer update system (which comes later), LOD fades (no LOD groups yet),
// the single-node draw callback.
#pragma once

#include "Runtime/Objects/ObjectUserList.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/Renderer.h"

struct RenderNodePrepareContext;

class MeshRenderer : public Renderer
{
    ORVEX_DECLARE_OBJECT_CLASS(MeshRenderer, Renderer)
public:
    static constexpr int32_t kClassID = 23;

    explicit MeshRenderer(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~MeshRenderer() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    // The renderer's fields, then "m_AdditionalVertexStreams".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Renderer::Transfer(transfer);
        transfer.Transfer(m_AdditionalVertexStreams, "m_AdditionalVertexStreams", kHideInEditorMask);
    }
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

    // ---- BaseRenderer
    int32_t AddAsRenderNode(RenderNode* nodes, const VisibleRendererRecord& record) override;
    uint32_t GetStaticBatchIndex() const override;
    // The world data from the transform; a matrix that mirrors an odd number of axes adds the
    // odd-negative bit (4) to the transform type, which turns the culling around.
    void ApplyTransformUpdate(const RendererUpdateData& data) override;

    int32_t GetSharedMeshID() const { return m_MeshID; }
    void SetSharedMesh(int32_t meshID);
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    Mesh* GetCachedAdditionalStreamsMesh() const { return m_CachedAdditionalStreams; }
    int32_t GetAdditionalVertexStreamsID() const { return m_AdditionalVertexStreams.GetInstanceID(); }
    void SetAdditionalVertexStreams(Mesh* mesh);

    // Resolves both mesh references and moves the user links when a mesh changed; a new main
    // mesh clears the static batch fields.
    void UpdateCachedMesh();
    // Local bounds from the cached mesh (or the static batch's submeshes); zero without one.
    void UpdateLocalAABB();

    static void InitializeClass();
    // Bit 0 of the nodes' draw flags (may be batched) stays clear while set; nothing sets it yet.
    void SetExcludedFromBatching(bool excluded) { m_BatchingExcluded = excluded; }
    // Set while its tree's wind animates the renderer: its nodes are then never batched (each
    // draw keeps its own wind values).
    void SetWindActive(bool active) { m_WindActive = active; }
    bool IsWindActive() const { return m_WindActive; }

    // The queue builder's preparation of a run of mesh renderers (RenderNodeQueue.h).
    static void PrepareNodesMainThread(RenderNodePrepareContext& context);
    static void PrepareNodesJob(RenderNodePrepareContext& context);

private:
    static void PrepareNodes(RenderNodePrepareContext& context, bool mainThread);
    static void OnMeshModified(void* receiver, int32_t, MessageData&);
    static void OnMeshDeleted(void* receiver, int32_t, MessageData&);

    Mesh* m_CachedMesh = nullptr;
    Mesh* m_CachedAdditionalStreams = nullptr;
    bool m_BatchingExcluded = false;
    bool m_WindActive = false;
    ObjectUserLink m_MeshUser;
    ObjectUserLink m_AdditionalMeshUser;
    int32_t m_MeshID = 0;
    PPtr<Mesh> m_AdditionalVertexStreams;
};

// Registers MeshFilter and MeshRenderer (after Renderer); hand it to AddClassRegistrationFunction.
void RegisterMeshRendererClasses();
