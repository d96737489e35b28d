#include "Runtime/Camera/IntermediateRenderer.h"

#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Memory/PoolAllocator.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderingData.h"

#include <new>

namespace intermediaterenderer_detail
{
constexpr uint32_t kPoolBubbleSize = 65536;
PoolAllocator* s_MeshPool = nullptr;

StaticInitCleanupRegistration s_Registration(&InitializeIntermediateRendererPools, &CleanupIntermediateRendererPools, 0);
} // namespace intermediaterenderer_detail

PoolAllocator* GetMeshIntermediateRendererPool() { return intermediaterenderer_detail::s_MeshPool; }

void InitializeIntermediateRendererPools(void*)
{
    using namespace intermediaterenderer_detail;
    if (s_MeshPool == nullptr)
        s_MeshPool = new PoolAllocator(kMemRenderer, false, "MeshIntermediateRenderer", sizeof(MeshIntermediateRenderer), kPoolBubbleSize, 16);
}

void CleanupIntermediateRendererPools(void*)
{
    using namespace intermediaterenderer_detail;
    // The scene's renderers live in the pool's blocks: they go before it.
    GetSceneIntermediateRenderers().Clear(0);
    delete s_MeshPool;
    s_MeshPool = nullptr;
}

// ---- IntermediateRenderer

IntermediateRenderer::IntermediateRenderer() : BaseRenderer(kRendererIntermediate) {}

IntermediateRenderer::~IntermediateRenderer()
{
    NotifyInvisible();
    // The base releases its reference on the sheet; this one is the renderer's own.
    if (m_OwnProperties != nullptr)
        m_OwnProperties->Release(m_OwnProperties->GetMemLabel());
}

void IntermediateRenderer::Initialize(const Matrix4x4f& world, const AABB& localBounds, int32_t materialID, int32_t layer, uint32_t shadowCastingMode,
                                      bool receiveShadows)
{
    m_Material = materialID;
    m_Layer = static_cast<uint32_t>(layer) <= 31u ? layer : 0;
    uint32_t& flags = m_RendererData.node.flags;
    flags &= ~(kRendererShadowCastingMask | kRendererReceiveShadows | kRendererHasLastPositionData | kRendererMotionVectorMask);
    flags |= (shadowCastingMode & 3u) << kRendererShadowCastingShift;
    if (receiveShadows)
        flags |= kRendererReceiveShadows;
    m_RendererData.localAABB = localBounds;
    SetWorldMatrices(world, world);
    NotifyVisible();
}

void IntermediateRenderer::SetPropertyBlock(const ShaderPropertySheet& sheet)
{
    // The given sheet's hash is computed here (a sheet filled by its setters holds no stored
    // hash yet); the renderer's own copy stored its hash when it was made.
    if (m_OwnProperties == nullptr || m_OwnProperties->GetHash() != sheet.CalculateHash())
    {
        // The renderer holds one reference, two while its base data points at the sheet; any
        // other belongs to a queued node that still reads it, so write a copy.
        const int32_t held = m_RendererData.node.customProperties == m_OwnProperties ? 2 : 1;
        if (m_OwnProperties != nullptr && m_OwnProperties->GetRefCount() != held)
        {
            m_OwnProperties->Release(m_OwnProperties->GetMemLabel());
            m_OwnProperties = nullptr;
        }
        if (m_OwnProperties == nullptr)
            m_OwnProperties = ShaderPropertySheet::Create(kMemRenderer);
        m_OwnProperties->CopyFrom(sheet);
        m_OwnProperties->ComputeHash();
    }
    SetCustomProperties(m_OwnProperties);
}

// ---- MeshIntermediateRenderer

MeshIntermediateRenderer* MeshIntermediateRenderer::Create(const Matrix4x4f& world, Mesh* mesh, int32_t materialID, int32_t layer,
                                                           uint32_t shadowCastingMode, bool receiveShadows, int32_t subMesh,
                                                           IntermediateRendererList* cameraList)
{
    PoolAllocator* pool = intermediaterenderer_detail::s_MeshPool;
    void* block = pool != nullptr ? pool->Allocate() : nullptr;
    if (block == nullptr)
        return nullptr;
    MeshIntermediateRenderer* renderer = new (block) MeshIntermediateRenderer();
    renderer->m_MeshUser.user = renderer;
    renderer->m_Mesh = mesh;
    renderer->m_SubMesh = subMesh;
    AABB bounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    if (mesh != nullptr)
    {
        mesh->GetAssetUsers().PushBack(renderer->m_MeshUser);
        if (subMesh < 0 || static_cast<uint32_t>(subMesh) >= mesh->GetSubMeshCount())
            renderer->m_SubMesh = 0;
        bounds = mesh->GetBounds();
    }
    renderer->Initialize(world, bounds, materialID, layer, shadowCastingMode, receiveShadows);
    (cameraList != nullptr ? *cameraList : GetSceneIntermediateRenderers()).Add(*renderer);
    return renderer;
}

MeshIntermediateRenderer::~MeshIntermediateRenderer()
{
    if (m_MeshUser.IsInList())
        m_MeshUser.RemoveFromList();
}

void MeshIntermediateRenderer::operator delete(void* block)
{
    if (block != nullptr && intermediaterenderer_detail::s_MeshPool != nullptr)
        intermediaterenderer_detail::s_MeshPool->Deallocate(block);
}

int32_t MeshIntermediateRenderer::AddAsRenderNode(RenderNode* nodes, const VisibleRendererRecord& record)
{
    if (m_Mesh == nullptr)
        return -1;
    // The base fill already gives the one material slot (the material does not depend on the
    // index).
    const int32_t index = FillMeshRenderNode(*this, nodes, record, *m_Mesh, nullptr, 0);
    RenderNode& node = nodes[index];
    node.data.staticBatchFirstSubMesh = static_cast<uint16_t>(m_SubMesh);
    node.drawFlags |= kRenderNodeMayBatch | kRenderNodeMayInstance;
    return index;
}

// ---- IntermediateRendererList

IntermediateRendererList::IntermediateRendererList(MemLabelIdentifier label) : m_Nodes(label), m_Bounds(label) {}

void IntermediateRendererList::Add(IntermediateRenderer& renderer)
{
    const uint32_t shadowMode = renderer.GetRendererData().node.GetShadowCastingMode();
    m_Nodes.push_back(SceneNode{ &renderer, static_cast<uint32_t>(renderer.GetLayer()), -1, 0, shadowMode << 30 });
    m_Bounds.push_back(renderer.GetRendererData().worldAABB);
}

void IntermediateRendererList::Clear(size_t firstIndex)
{
    for (size_t i = firstIndex; i < m_Nodes.size(); ++i)
        delete m_Nodes[i].renderer;
    if (firstIndex < m_Nodes.size())
    {
        m_Nodes.resize_uninitialized(firstIndex);
        m_Bounds.resize_uninitialized(firstIndex);
    }
}

IntermediateRendererList& GetSceneIntermediateRenderers()
{
    static IntermediateRendererList s_List(kMemRenderer);
    return s_List;
}
