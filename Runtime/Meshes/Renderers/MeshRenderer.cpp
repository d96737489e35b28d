#include "Runtime/Meshes/Renderers/MeshRenderer.h"

#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderingData.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"

#include <algorithm>

ORVEX_DEFINE_OBJECT_CLASS(MeshRenderer)

MeshRenderer::MeshRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererMesh), m_MeshUser(this), m_AdditionalMeshUser(this)
{
    UpdateLocalAABB();
}

MeshRenderer::~MeshRenderer() = default;

void MeshRenderer::CleanupBeforeDestroy()
{
    m_MeshUser.Unlink();
    m_AdditionalMeshUser.Unlink();
    Renderer::CleanupBeforeDestroy();
}

void MeshRenderer::AwakeAfterLoad(int32_t awakeMode)
{
    Renderer::AwakeAfterLoad(awakeMode);
    UpdateCachedMesh();
}

void MeshRenderer::SetSharedMesh(int32_t meshID)
{
    m_MeshID = meshID;
    UpdateCachedMesh();
}

void MeshRenderer::SetAdditionalVertexStreams(Mesh* mesh)
{
    m_AdditionalVertexStreams = mesh;
    UpdateCachedMesh();
}

void MeshRenderer::UpdateCachedMesh()
{
    PPtr<Mesh> reference;
    reference.SetInstanceID(m_MeshID);
    Mesh* mesh = reference;
    if (mesh != m_CachedMesh)
    {
        // The batch fields named the old mesh's submeshes.
        if (m_CachedMesh != nullptr)
            ClearStaticBatchInfo();
        m_CachedMesh = mesh;
        m_MeshUser.Unlink();
        if (mesh != nullptr)
            mesh->GetObjectUsers().AddUser(m_MeshUser);
    }
    Mesh* additional = m_AdditionalVertexStreams;
    if (additional != m_CachedAdditionalStreams)
    {
        m_CachedAdditionalStreams = additional;
        m_AdditionalMeshUser.Unlink();
        if (additional != nullptr)
            additional->GetObjectUsers().AddUser(m_AdditionalMeshUser);
    }
    UpdateLocalAABB();
}

void MeshRenderer::UpdateLocalAABB()
{
    const Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
    {
        SetLocalAABB(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
        return;
    }
    const uint32_t first = GetStaticBatchFirstSubMesh(), count = GetStaticBatchSubMeshCount();
    const uint32_t subMeshes = mesh->GetSubMeshCount();
    if (count == 0)
    {
        SetLocalAABB(mesh->GetBounds());
        return;
    }
    // A batch range beyond the mesh's submeshes uses those that exist.
    const uint32_t end = std::min(first + count, subMeshes);
    if (first >= end)
    {
        SetLocalAABB(mesh->GetBounds());
        return;
    }
    MinMaxAABB box(mesh->GetSubMesh(first).localAABB);
    for (uint32_t i = first + 1; i < end; ++i)
    {
        const AABB& s = mesh->GetSubMesh(i).localAABB;
        box.Encapsulate(s.GetMin());
        box.Encapsulate(s.GetMax());
    }
    SetLocalAABB(box.ToAABB());
}

uint32_t MeshRenderer::GetStaticBatchIndex() const
{
    return IsStaticBatched() && m_CachedMesh != nullptr ? static_cast<uint32_t>(m_CachedMesh->GetInstanceID()) : 0u;
}

int32_t MeshRenderer::AddAsRenderNode(RenderNode* nodes, const VisibleRendererRecord& record)
{
    if (m_CachedMesh == nullptr)
        return -1;
    // Drawn alone and never instanced from here: the node keeps only the mesh record bit.
    return FillMeshRenderNode(*this, nodes, record, *m_CachedMesh, m_CachedAdditionalStreams, GetInstanceID());
}

namespace meshrenderer_detail
{
Matrix4x4f WorldMatrixOf(const TransformAccess& access)
{
    Matrix4x4f world;
    world.SetIdentity();
    const TransformHierarchy* h = access.hierarchy;
    if (h == nullptr)
        return world;
    for (int32_t node = static_cast<int32_t>(access.index); node >= 0; node = h->parentIndices[node])
    {
        const TransformTRS& trs = h->localTRS[node];
        Matrix4x4f local;
        local.SetTranslationRotationScale(trs.GetPosition(), trs.GetRotation(), trs.GetScale());
        world = local * world;
    }
    return world;
}
} // namespace meshrenderer_detail

void MeshRendererTransformChangeJob(void* userData, unsigned /*jobIndex*/, const TransformAccess* batch, unsigned count)
{
    const int32_t frame = userData != nullptr ? *static_cast<const int32_t*>(userData) : 0;
    for (unsigned i = 0; i < count; ++i)
    {
        const TransformAccess& access = batch[i];
        const Transform* transform = access.hierarchy != nullptr ? access.hierarchy->transforms[access.index] : nullptr;
        const GameObject* go = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        MeshRenderer* renderer = go != nullptr ? go->QueryComponent<MeshRenderer>() : nullptr;
        if (renderer == nullptr)
            continue;
        TransformAccess place = access;
        if (renderer->IsStaticBatched())
        {
            // A static batch's combined mesh lives in its root's space.
            const Transform* root = PPtr<Transform>::Dereference(renderer->GetStaticBatchRootID());
            place = root != nullptr ? root->GetTransformAccess() : TransformAccess();
        }
        renderer->ApplyWorldMatrix(meshrenderer_detail::WorldMatrixOf(place), frame);
    }
}

void MeshRenderer::PrepareNodes(RenderNodePrepareContext& context, bool mainThread)
{
    constexpr uint32_t kCulledByLOD = 1u << 29;
    constexpr uint32_t kNeedsUpload = Mesh::kVerticesDirty | Mesh::kIndicesDirty;
    for (; context.position < context.end; ++context.position)
    {
        const RenderNodePrepareEntry& entry = context.entries[context.position];
        if (entry.renderer == nullptr || entry.renderer->GetRendererType() != kRendererMesh)
            return; // the next type's run starts here
        MeshRenderer& renderer = static_cast<MeshRenderer&>(*static_cast<Renderer*>(entry.renderer));
        if ((entry.lodWord & kCulledByLOD) != 0 || renderer.m_CachedMesh == nullptr)
            continue;
        Mesh* additional = renderer.m_CachedAdditionalStreams;
        const bool needsUpload = (renderer.m_CachedMesh->GetMeshFlags() & kNeedsUpload) != 0 ||
                                 (additional != nullptr && (additional->GetMeshFlags() & kNeedsUpload) != 0);
        if (!mainThread)
        {
            // A job uploads nothing and builds no material: such entries go to the main thread.
            bool materialsReady = false;
            if (!needsUpload)
            {
                RenderNode scratch;
                materialsReady = renderer.FillRenderNodeMaterialsJobSafe(scratch, *context.queue);
                for (int32_t i = 0; materialsReady && scratch.materials != nullptr && i < scratch.materialCount; ++i)
                    if (scratch.materials[i].shared != nullptr)
                        scratch.materials[i].shared->Release(kMemMaterial);
            }
            if (!materialsReady)
            {
                if (context.deferred != nullptr)
                    context.deferred->push_back(context.position);
                continue;
            }
        }
        else if (needsUpload && additional != nullptr && (additional->GetMeshFlags() & kNeedsUpload) != 0)
            additional->CreateDeviceBuffers();
        VisibleRendererRecord record;
        record.renderer = entry.renderer;
        record.nodeIndex = static_cast<uint32_t>(context.fillCount);
        record.queue = context.queue;
        const int32_t index = FillMeshRenderNode(renderer, context.nodes, record, *renderer.m_CachedMesh, additional, renderer.GetInstanceID());
        RenderNode& node = context.nodes[index];
        if (!renderer.m_BatchingExcluded)
            node.drawFlags |= kRenderNodeMayBatch;
        if (!renderer.IsStaticBatched())
            node.drawFlags |= kRenderNodeMayInstance;
        ++context.fillCount;
    }
}

void MeshRenderer::PrepareNodesMainThread(RenderNodePrepareContext& context) { PrepareNodes(context, true); }
void MeshRenderer::PrepareNodesJob(RenderNodePrepareContext& context) { PrepareNodes(context, false); }

void MeshRenderer::OnMeshModified(void* receiver, int32_t, MessageData&) { static_cast<MeshRenderer*>(receiver)->UpdateLocalAABB(); }

void MeshRenderer::OnMeshDeleted(void* receiver, int32_t, MessageData&)
{
    // Either mesh going away drops both pointers until the next UpdateCachedMesh.
    MeshRenderer* renderer = static_cast<MeshRenderer*>(receiver);
    renderer->m_CachedMesh = nullptr;
    renderer->m_CachedAdditionalStreams = nullptr;
    renderer->UpdateLocalAABB();
}

void MeshRenderer::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kDidModifyMeshBounds, &OnMeshModified, nullptr);
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kDidModifyMesh, &OnMeshModified, nullptr);
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kDidModifyMeshDelete, &OnMeshDeleted, Mesh::GetTypeStatic());
    RenderNodePrepareCallbacks prepare;
    prepare.mainThread = &PrepareNodesMainThread;
    prepare.job = &PrepareNodesJob;
    SetRenderNodePrepareCallbacks(kRendererMesh, prepare);
}

void RegisterMeshRendererClasses()
{
    RegisterObjectClass<MeshFilter>("MeshFilter", MeshFilter::kClassID, ObjectClassOptions{ .initializeClass = &MeshFilter::InitializeClass });
    RegisterObjectClass<MeshRenderer>("MeshRenderer", MeshRenderer::kClassID,
                                      ObjectClassOptions{ .initializeClass = &MeshRenderer::InitializeClass });
}
