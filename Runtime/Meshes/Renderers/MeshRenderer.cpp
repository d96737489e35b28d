/*
 * Resolves a mesh ID into a cached pointer, derives the local bounds from it and fills render
 * nodes for the queue. Loading and both mesh setters go through UpdateCachedMesh, which also
 * enters the renderer in the user list of each mesh. Messages about a changed or deleted mesh come
 * back to OnMeshModified and OnMeshDeleted. Drawing reads the cached pointers and not the IDs, so
 * a new reference counts only once UpdateCachedMesh has run.
 */
#include "Runtime/Meshes/Renderers/MeshRenderer.h"

#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderingData.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/RendererSceneUpdate.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Transform/Transform.h"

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
    // Leaving both user lists first keeps later mesh messages from reaching a renderer that is
    // being taken down.
    m_MeshUser.Unlink();
    m_AdditionalMeshUser.Unlink();
    Renderer::CleanupBeforeDestroy();
}

void MeshRenderer::AwakeAfterLoad(int32_t awakeMode)
{
    Renderer::AwakeAfterLoad(awakeMode);
    // The main mesh ID is not part of the stored form and comes from the filter; the additional
    // streams are, and a freshly read reference is resolved here.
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
    // Pointers are compared, so setting the same mesh again keeps the batch range. A renderer with
    // no cached mesh yet also keeps it: a range read from storage survives the arrival of its
    // first mesh.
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
    // Runs even when neither pointer changed, so a batch range set in the meantime is picked up
    // too.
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
    // The 16-bit fields are widened, so first + count cannot wrap.
    const uint32_t first = GetStaticBatchFirstSubMesh(), count = GetStaticBatchSubMeshCount();
    const uint32_t subMeshes = mesh->GetSubMeshCount();
    if (count == 0)
    {
        SetLocalAABB(mesh->GetBounds());
        return;
    }
    // A batch range beyond the mesh's submeshes uses those that exist.
    const uint32_t end = std::min(first + count, subMeshes);
    // With four submeshes, first 3 and count 5 give end 4, so submesh 3 alone is used. First 7 and
    // count 1 also give end 4, which leaves no submesh, and the whole mesh's bounds stand in.
    if (first >= end)
    {
        SetLocalAABB(mesh->GetBounds());
        return;
    }
    // Starting from a real submesh and not from a zero box keeps the origin out of the result.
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

void MeshRenderer::ApplyTransformUpdate(const RendererUpdateData& data)
{
    // The base goes first because it writes the matrix and the type used below. Since it sets the
    // type anew on each update, the mirror bit goes away when the scale changes from (-1, 1, 1),
    // determinant -1, to (-1, -1, 1), determinant 1.
    Renderer::ApplyTransformUpdate(data);
    // The matrix's scale classification knows no mirror; the triangles' winding does.
    if (m_RendererData.worldMatrix.GetDeterminant() < 0.0f)
        m_RendererData.transformType |= 4u;
}

int32_t MeshRenderer::AddAsRenderNode(RenderNode* nodes, const VisibleRendererRecord& record)
{
    if (m_CachedMesh == nullptr)
        return -1;
    // Drawn alone and never instanced from here: the node keeps only the mesh record bit.
    return FillMeshRenderNode(*this, nodes, record, *m_CachedMesh, m_CachedAdditionalStreams, GetInstanceID());
}

void MeshRenderer::PrepareNodes(RenderNodePrepareContext& context, bool mainThread)
{
    constexpr uint32_t kCulledByLOD = 1u << 29;
    constexpr uint32_t kNeedsUpload = Mesh::kVerticesDirty | Mesh::kIndicesDirty;
    // The position lives in the context, so after a return the caller finds it on the first entry
    // this run did not take.
    for (; context.position < context.end; ++context.position)
    {
        const RenderNodePrepareEntry& entry = context.entries[context.position];
        if (entry.renderer == nullptr || entry.renderer->GetRendererType() != kRendererMesh)
            return; // the next type's run starts here
        if ((entry.lodWord & kCulledByLOD) != 0)
            continue;
        MeshRenderer* cast = dynamic_cast<MeshRenderer*>(entry.renderer);
        if (cast == nullptr)
        {
            // Another class drawing as a mesh: its own fill, on the main thread.
            if (mainThread)
                FillRenderNodeOnMainThread(context);
            else
                HandRendererToMainThread(context);
            continue;
        }
        MeshRenderer& renderer = *cast;
        if (renderer.m_CachedMesh == nullptr)
            continue;
        Mesh* additional = renderer.m_CachedAdditionalStreams;
        const bool needsUpload = (renderer.m_CachedMesh->GetMeshFlags() & kNeedsUpload) != 0 ||
                                 (additional != nullptr && (additional->GetMeshFlags() & kNeedsUpload) != 0);
        if (!mainThread && needsUpload)
        {
            // A job uploads nothing: such entries go to the main thread.
            HandRendererToMainThread(context);
            continue;
        }
        // The flags are tested again because needsUpload may stem from the main mesh alone.
        if (mainThread && needsUpload && additional != nullptr && (additional->GetMeshFlags() & kNeedsUpload) != 0)
            additional->CreateDeviceBuffers();
        VisibleRendererRecord record;
        record.renderer = entry.renderer;
        record.lodFade = entry.lodFade;
        // The next free slot, not the entry's position: skipped and deferred entries leave no gaps
        // between nodes.
        record.nodeIndex = static_cast<uint32_t>(context.fillCount);
        record.queue = context.queue;
        record.jobSafe = !mainThread;
        const int32_t index = FillMeshRenderNode(renderer, context.nodes, record, *renderer.m_CachedMesh, additional, renderer.GetInstanceID());
        if (index < 0)
        {
            // A job builds no material either.
            HandRendererToMainThread(context);
            continue;
        }
        RenderNode& node = context.nodes[index];
        // The two flags are independent: a plain renderer gets both, one excluded from batching or
        // moved by wind may still be instanced, and a statically batched one may still be batched.
        if (!renderer.m_BatchingExcluded && !renderer.m_WindActive)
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
    // Both pointers must be null before the bounds update, which would otherwise read the mesh
    // that is going away. The references stay, so the next UpdateCachedMesh finds a surviving mesh
    // again and links it anew.
    renderer->m_CachedMesh = nullptr;
    renderer->m_CachedAdditionalStreams = nullptr;
    renderer->UpdateLocalAABB();
}

void MeshRenderer::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    // Both kinds of change lead to the same handler, since either can alter the bounds; the cached
    // pointers stay valid.
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kDidModifyMeshBounds, &OnMeshModified, nullptr);
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kDidModifyMesh, &OnMeshModified, nullptr);
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kDidModifyMeshDelete, &OnMeshDeleted, Mesh::GetTypeStatic());
    RegisterRenderNodeKindCallbacks(kRendererMesh, &PrepareNodesMainThread, &PrepareNodesJob);
    GetRendererKindUpdateTable().RegisterKind(kRendererMesh, &UpdateRendererTransforms, &MakeDefaultRendererBatchData, &MakeDefaultRendererSingleData,
                                              &ReleaseDefaultRendererData);
}

void RegisterMeshRendererClasses()
{
    RegisterObjectClass<MeshFilter>("MeshFilter", MeshFilter::kClassID, ObjectClassOptions{ .initializeClass = &MeshFilter::InitializeClass });
    RegisterObjectClass<MeshRenderer>("MeshRenderer", MeshRenderer::kClassID,
                                      ObjectClassOptions{ .initializeClass = &MeshRenderer::InitializeClass });
}
