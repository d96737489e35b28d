/*
 * Provides renderers that exist only for drawing, without a scene object behind them, for single
 * sub-meshes and for canvas batches. Create builds one in a pool block and adds it to a camera's
 * list or the scene's list, which then owns it. Culling turns a list into visible renderers, and
 * AddAsRenderNode writes each into the render queue. Canvas nodes take their own references, so
 * the draw and cleanup callbacks can run after the renderer is deleted. The lists must be cleared
 * before the pools are destroyed, because the renderers live in the pools' blocks.
 */
#include "Runtime/Camera/IntermediateRenderer.h"

#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/DrawBatching.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/SharedGfxBuffer.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Memory/PoolAllocator.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderingData.h"
#include "Runtime/Shadows/SceneNodeFilters.h"

#include <new>

namespace intermediaterenderer_detail
{
constexpr uint32_t kPoolBubbleSize = 65536;
// Both pools are null before initialisation and after clean-up. In that state Create returns null
// and the operator delete functions do nothing.
PoolAllocator* s_MeshPool = nullptr;
PoolAllocator* s_CanvasBatchPool = nullptr;

// What a canvas batch node holds for its draw, in the queue's pages: its own references on both
// buffers and on each sub-batch's sheet, so the render thread draws after the renderer is gone.
struct CanvasBatchNodeData
{
    SharedGfxBuffer* vertexBuffer;
    SharedGfxBuffer* indexBuffer;
    uint32_t vertexStride;
    uint32_t channelMask;
    // Borrowed: unlike the buffers and sheets it has no reference taken here, so it must outlive
    // the queued node.
    VertexDeclaration* declaration;
    int32_t subBatchCount;
    // An array of subBatchCount entries, also in the queue's pages, so it is not freed separately.
    CanvasBatchIntermediateRenderer::SubBatch* subBatches;
};

// Hooks the pools to the engine's static start-up and clean-up, so nothing else here has to create
// them.
StaticInitCleanupRegistration s_Registration(&InitializeIntermediateRendererPools, &CleanupIntermediateRendererPools, 0);
} // namespace intermediaterenderer_detail

PoolAllocator* GetMeshIntermediateRendererPool() { return intermediaterenderer_detail::s_MeshPool; }
PoolAllocator* GetCanvasBatchIntermediateRendererPool() { return intermediaterenderer_detail::s_CanvasBatchPool; }

namespace intermediaterenderer_detail
{
// The scene's renderers were made for the frames of a play session; none outlives it.
void ClearSceneRenderersOnExitPlayMode() { GetSceneIntermediateRenderers().Clear(0); }
} // namespace intermediaterenderer_detail

// Returns the same function the hook registers, so a test can run the exit step without leaving
// play mode.
void (*GetIntermediateRenderersExitPlayModeHandlerForTests())() { return &intermediaterenderer_detail::ClearSceneRenderersOnExitPlayMode; }

namespace intermediaterenderer_detail
{
// Remembers the registration so that it is added once and removed only if it was added.
bool s_ExitPlayModeHookRegistered = false;
}

// Graphics start-up registers it (once, however often the engine starts its graphics); the pools'
// clean-up takes it away with the scene's renderers.
void RegisterIntermediateRendererExitPlayModeHook()
{
    using namespace intermediaterenderer_detail;
    if (s_ExitPlayModeHookRegistered)
        return;
    GetGlobalCallbacks().spareHook34.Register(&ClearSceneRenderersOnExitPlayMode);
    s_ExitPlayModeHookRegistered = true;
}

void UnregisterIntermediateRendererExitPlayModeHook()
{
    using namespace intermediaterenderer_detail;
    if (!s_ExitPlayModeHookRegistered)
        return;
    GetGlobalCallbacks().spareHook34.Unregister(&ClearSceneRenderersOnExitPlayMode);
    s_ExitPlayModeHookRegistered = false;
}

// The null checks make a second call keep the existing pools, whose blocks may already hold
// renderers. Each pool's blocks have the exact size of its class, so a larger derived class would
// not fit.
void InitializeIntermediateRendererPools(void*)
{
    using namespace intermediaterenderer_detail;
    if (s_MeshPool == nullptr)
    {
        s_MeshPool = new PoolAllocator(kMemPoolAlloc, false, "MeshIntermediateRenderer", sizeof(MeshIntermediateRenderer), kPoolBubbleSize, 16);
    }
    if (s_CanvasBatchPool == nullptr)
        s_CanvasBatchPool = new PoolAllocator(kMemPoolAlloc, false, "CanvasBatchIntermediateRenderer", sizeof(CanvasBatchIntermediateRenderer),
                                              kPoolBubbleSize, 16);
}

// Clear reaches the scene's list only. Renderers in a camera's own list have to be gone before
// this runs, or their blocks disappear under them.
void CleanupIntermediateRendererPools(void*)
{
    using namespace intermediaterenderer_detail;
    // The scene's renderers live in the pool's blocks: they go before it.
    GetSceneIntermediateRenderers().Clear(0);
    UnregisterIntermediateRendererExitPlayModeHook();
    delete s_MeshPool;
    // Null again, so a later initialisation makes a new pool and a late operator delete does not
    // touch the old one.
    s_MeshPool = nullptr;
    delete s_CanvasBatchPool;
    s_CanvasBatchPool = nullptr;
}

// ---- IntermediateRenderer

IntermediateRenderer::IntermediateRenderer() : BaseRenderer(kRendererIntermediate) {}

// Pairs with the NotifyVisible at the end of Initialize.
IntermediateRenderer::~IntermediateRenderer()
{
    NotifyInvisible();
    // The base releases its reference on the sheet; this one is the renderer's own.
    if (m_OwnProperties != nullptr)
        m_OwnProperties->Release(m_OwnProperties->GetMemLabel());
}

// Must run before the renderer is added to a list, because Add copies the layer, shadow mode and
// world bounds that result from it.
void IntermediateRenderer::Initialize(const Matrix4x4f& world, const AABB& localBounds, int32_t materialID, int32_t layer, uint32_t shadowCastingMode,
                                      bool receiveShadows)
{
    m_Material = materialID;
    // The unsigned cast covers both ends of the range in one test: -1 becomes a huge number and
    // falls back to layer 0, as 32 does. Later code shifts by the layer, so it has to stay within
    // 0 to 31.
    m_Layer = static_cast<uint32_t>(layer) <= 31u ? layer : 0;
    uint32_t& flags = m_RendererData.node.flags;
    // The old bits are cleared first because the new ones are merged in with an or; without this
    // an earlier shadow mode would mix with the new one.
    flags &= ~(kRendererShadowCastingMask | kRendererReceiveShadows | kRendererHasLastPositionData | kRendererMotionVectorMask);
    // Keeps the low two bits of the mode, so the shift cannot spill into neighbouring flags.
    flags |= (shadowCastingMode & 3u) << kRendererShadowCastingShift;
    if (receiveShadows)
        flags |= kRendererReceiveShadows;
    m_RendererData.localAABB = localBounds;
    SetWorldMatrices(world, world);
    NotifyVisible();
}

// Copies the sheet's contents, so the caller may change or free its own sheet afterwards. If the
// hash matches the copy already held, that copy is reused without being written.
void IntermediateRenderer::SetPropertyBlock(const ShaderPropertySheet& sheet)
{
    // The given sheet's hash is computed here (a sheet filled by its setters holds no stored
    // hash yet); the renderer's own copy stored its hash when it was made.
    if (m_OwnProperties == nullptr || m_OwnProperties->GetHash() != sheet.CalculateHash())
    {
        // The renderer holds one reference, two while its base data points at the sheet; any
        // other belongs to a queued node that still reads it, so write a copy.
        const int32_t held = m_RendererData.node.customProperties == m_OwnProperties ? 2 : 1;
        // With the base data attached, a count of 3 means one queued node still reads the sheet.
        // If there is no own sheet yet, held may come out as 2, but the null test keeps it from
        // being used.
        if (m_OwnProperties != nullptr && m_OwnProperties->GetRefCount() != held)
        {
            // Gives up only the renderer's own reference; the queued node keeps the old sheet
            // alive until its cleanup.
            m_OwnProperties->Release(m_OwnProperties->GetMemLabel());
            m_OwnProperties = nullptr;
        }
        if (m_OwnProperties == nullptr)
            m_OwnProperties = ShaderPropertySheet::Create(kMemRenderer);
        m_OwnProperties->CopyFrom(sheet);
        // Stored now because the next call compares against GetHash, which returns the stored
        // value.
        m_OwnProperties->ComputeHash();
    }
    // Also runs when the contents were unchanged, so the sheet is attached again if the base had
    // been pointed elsewhere.
    SetCustomProperties(m_OwnProperties);
}

// ---- MeshIntermediateRenderer

MeshIntermediateRenderer* MeshIntermediateRenderer::Create(const Matrix4x4f& world, Mesh* mesh, int32_t materialID, int32_t layer,
                                                           uint32_t shadowCastingMode, bool receiveShadows, int32_t subMesh,
                                                           IntermediateRendererList* cameraList)
{
    PoolAllocator* pool = intermediaterenderer_detail::s_MeshPool;
    // A missing pool and a failed allocation end the same way: the caller gets null and no list is
    // touched.
    void* block = pool != nullptr ? pool->Allocate() : nullptr;
    if (block == nullptr)
        return nullptr;
    // Placement new into the pool's block; the class's own operator delete is what later returns
    // the block.
    MeshIntermediateRenderer* renderer = new (block) MeshIntermediateRenderer();
    renderer->m_MeshUser.user = renderer;
    renderer->m_Mesh = mesh;
    renderer->m_SubMesh = subMesh;
    AABB bounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    if (mesh != nullptr)
    {
        // Joins the mesh's list of users, with user pointing back to this renderer. The destructor
        // has to leave the list again, or the mesh would keep a link into a freed block.
        mesh->GetAssetUsers().PushFront(renderer->m_MeshUser);
        // An index outside the mesh falls back to 0: with two sub-meshes both -1 and 2 become 0.
        // Negative values are tested before the cast to unsigned.
        if (subMesh < 0 || static_cast<uint32_t>(subMesh) >= mesh->GetSubMeshCount())
            renderer->m_SubMesh = 0;
        bounds = mesh->GetBounds();
    }
    renderer->Initialize(world, bounds, materialID, layer, shadowCastingMode, receiveShadows);
    (cameraList != nullptr ? *cameraList : GetSceneIntermediateRenderers()).Add(*renderer);
    // The list owns the renderer now. The caller may use the pointer until the list is cleared,
    // but must not delete it.
    return renderer;
}

MeshIntermediateRenderer::~MeshIntermediateRenderer()
{
    // A renderer made without a mesh never joined a list, so membership is checked first.
    if (m_MeshUser.IsInList())
        m_MeshUser.RemoveFromList();
}

// Runs after the destructor, also for a delete through the base pointer, and hands the block back
// to the pool rather than the general heap.
void MeshIntermediateRenderer::operator delete(void* block)
{
    if (block != nullptr && intermediaterenderer_detail::s_MeshPool != nullptr)
        intermediaterenderer_detail::s_MeshPool->Deallocate(block);
}

// Returns the index of the filled node, or -1 when there is no mesh and no node is used.
int32_t MeshIntermediateRenderer::AddAsRenderNode(RenderNode* nodes, const VisibleRendererRecord& record)
{
    if (m_Mesh == nullptr)
        return -1;
    // The base fill already gives the one material slot (the material does not depend on the
    // index).
    const int32_t index = FillMeshRenderNode(*this, nodes, record, *m_Mesh, nullptr, 0);
    RenderNode& node = nodes[index];
    // Replaces what the fill wrote, so the node draws this renderer's single sub-mesh.
    node.data.staticBatchFirstSubMesh = static_cast<uint16_t>(m_SubMesh);
    node.drawFlags |= kRenderNodeMayBatch | kRenderNodeMayInstance;
    return index;
}

// ---- CanvasBatchIntermediateRenderer

CanvasBatchIntermediateRenderer::CanvasBatchIntermediateRenderer() : m_SubBatches(kMemDynamicArray) { m_CanvasUser.user = this; }

// Takes its own references on both buffers; the caller keeps the ones it had. The declaration is
// stored as a plain pointer and must outlive the renderer. Sub-batches are added afterwards with
// AddSubBatch, and until then the renderer draws nothing.
CanvasBatchIntermediateRenderer* CanvasBatchIntermediateRenderer::Create(AssetUserList& canvasUsers, SharedGfxBuffer* vertexBuffer,
                                                                         VertexDeclaration* declaration, uint32_t channelMask, uint32_t vertexStride,
                                                                         SharedGfxBuffer* indexBuffer, const Matrix4x4f& world, int16_t batchIndex,
                                                                         const AABB& localBounds, int32_t materialID, int32_t layer,
                                                                         uint32_t shadowCastingMode, bool receiveShadows, IntermediateRendererList* cameraList)
{
    PoolAllocator* pool = intermediaterenderer_detail::s_CanvasBatchPool;
    void* block = pool != nullptr ? pool->Allocate() : nullptr;
    if (block == nullptr)
        return nullptr;
    CanvasBatchIntermediateRenderer* renderer = new (block) CanvasBatchIntermediateRenderer();
    canvasUsers.PushFront(renderer->m_CanvasUser);
    renderer->m_BatchIndex = batchIndex;
    if (vertexBuffer != nullptr)
        vertexBuffer->Retain();
    if (indexBuffer != nullptr)
        indexBuffer->Retain();
    renderer->m_VertexBuffer = vertexBuffer;
    renderer->m_IndexBuffer = indexBuffer;
    renderer->m_VertexStride = vertexStride;
    renderer->m_ChannelMask = channelMask;
    renderer->m_Declaration = declaration;
    renderer->Initialize(world, localBounds, materialID, layer, shadowCastingMode, receiveShadows);
    (cameraList != nullptr ? *cameraList : GetSceneIntermediateRenderers()).Add(*renderer);
    return renderer;
}

CanvasBatchIntermediateRenderer::~CanvasBatchIntermediateRenderer()
{
    // Drops the buffer and sheet references before leaving the canvas's list. If ReleaseResources
    // was called earlier, this call finds nothing left to release.
    ReleaseResources();
    if (m_CanvasUser.IsInList())
        m_CanvasUser.RemoveFromList();
}

void CanvasBatchIntermediateRenderer::operator delete(void* block)
{
    if (block != nullptr && intermediaterenderer_detail::s_CanvasBatchPool != nullptr)
        intermediaterenderer_detail::s_CanvasBatchPool->Deallocate(block);
}

void CanvasBatchIntermediateRenderer::AddSubBatch(const DrawRange& range, ShaderPropertySheet* sheet)
{
    // Grows by doubling, 1, 2, 4, 8, so adding many sub-batches does not reallocate each time.
    if (m_SubBatches.size() == m_SubBatches.capacity())
        m_SubBatches.reserve(m_SubBatches.empty() ? 1 : m_SubBatches.size() * 2);
    // One reference per sub-batch: a sheet shared by two sub-batches is held twice and released
    // twice.
    if (sheet != nullptr)
        sheet->Retain();
    m_SubBatches.push_back(SubBatch{ range, sheet });
}

// Leaves an empty renderer that stays in its list but adds no node from then on. Nodes already
// queued are unaffected, because they hold their own references.
void CanvasBatchIntermediateRenderer::ReleaseResources()
{
    for (SubBatch& sub : m_SubBatches)
        if (sub.sheet != nullptr)
            sub.sheet->Release(sub.sheet->GetMemLabel());
    m_SubBatches.clear_dealloc();
    if (m_VertexBuffer != nullptr)
        m_VertexBuffer->Release();
    if (m_IndexBuffer != nullptr)
        m_IndexBuffer->Release();
    // Null marks the references as given up, so a second call, such as the destructor's, does not
    // release them again.
    m_VertexBuffer = nullptr;
    m_IndexBuffer = nullptr;
}

// Splits the key into two 32-bit halves: 0x0000000500000007 gives group key 5 and sorting key 7.
// GetSortKey joins them again without loss.
void CanvasBatchIntermediateRenderer::SetSortKey(uint64_t key)
{
    m_RendererData.node.sortingKey = static_cast<uint32_t>(key);
    m_RendererData.node.sortingGroupKey = static_cast<uint32_t>(key >> 32);
}

uint64_t CanvasBatchIntermediateRenderer::GetSortKey() const
{
    // The cast comes before the shift, since shifting a 32-bit value by 32 is undefined.
    return static_cast<uint64_t>(m_RendererData.node.sortingGroupKey) << 32 | m_RendererData.node.sortingKey;
}

int32_t CanvasBatchIntermediateRenderer::AddAsRenderNode(RenderNode* nodes, const VisibleRendererRecord& record)
{
    using intermediaterenderer_detail::CanvasBatchNodeData;
    // Without sub-batches or with a buffer missing, as after ReleaseResources, no node is used.
    if (m_SubBatches.empty() || m_VertexBuffer == nullptr || m_IndexBuffer == nullptr)
        return -1;
    const int32_t index = FillRenderNode(nodes, record);
    if (index < 0)
        return index;
    RenderNode& node = nodes[index];
    node.batchOrder = m_BatchIndex;
    // Both blocks are requested before a reference is taken, so the early return below has nothing
    // to undo.
    auto* data = static_cast<CanvasBatchNodeData*>(record.queue->AllocateRenderNodeData(sizeof(CanvasBatchNodeData)));
    auto* subs = static_cast<SubBatch*>(record.queue->AllocateRenderNodeData(sizeof(SubBatch) * m_SubBatches.size()));
    if (data == nullptr || subs == nullptr)
        return index; // the queue's pages are exhausted (logged): the node draws nothing
    // These belong to the node and are released by CleanupCanvasBatchNode, whatever happens to the
    // renderer in between.
    m_VertexBuffer->Retain();
    m_IndexBuffer->Retain();
    *data = CanvasBatchNodeData{ m_VertexBuffer, m_IndexBuffer, m_VertexStride, m_ChannelMask, m_Declaration,
                                 static_cast<int32_t>(m_SubBatches.size()), subs };
    for (size_t i = 0; i < m_SubBatches.size(); ++i)
    {
        // The assignment copies only the sheet pointer, so the node's reference has to be added by
        // hand.
        subs[i] = m_SubBatches[i];
        if (subs[i].sheet != nullptr)
            subs[i].sheet->Retain();
    }
    // Data and callbacks are attached last, when each reference the cleanup will release has been
    // taken.
    node.customData = data;
    node.drawCallback = &DrawCanvasBatchNode;
    node.cleanupCallback = &CleanupCanvasBatchNode;
    return index;
}

// Reads only the node's data, never the renderer, which may already be deleted. The last two
// parameters are not used.
void DrawCanvasBatchNode(const BatchRunContext& context, int nodeIndex, uint32_t, int)
{
    const auto* data = static_cast<const intermediaterenderer_detail::CanvasBatchNodeData*>(context.nodes[nodeIndex].customData);
    if (data == nullptr)
        return;
    GfxDevice& device = *context.device;
    // One vertex stream serves the whole batch; the sub-batches differ in draw range and sheet.
    VertexStreamBinding stream;
    stream.buffer = data->vertexBuffer->GetBuffer();
    stream.stride = data->vertexStride;
    for (int32_t i = 0; i < data->subBatchCount; ++i)
    {
        const CanvasBatchIntermediateRenderer::SubBatch& sub = data->subBatches[i];
        if (sub.sheet != nullptr)
            device.SetShaderValuesByCopy(*sub.sheet);
        // One draw per sub-batch, because each may need its own sheet's values set just before it.
        device.DrawBuffers(data->indexBuffer->GetBuffer(), &stream, 1, &sub.range, 1, data->declaration, data->channelMask);
    }
}

// Undoes exactly what AddAsRenderNode retained: one reference per sub-batch sheet and one on each
// buffer. A node whose data could not be allocated is expected to have null here and took no
// references.
void CleanupCanvasBatchNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    auto* data = static_cast<intermediaterenderer_detail::CanvasBatchNodeData*>(queue.GetNode(nodeIndex).customData);
    if (data == nullptr)
        return;
    for (int32_t i = 0; i < data->subBatchCount; ++i)
        if (ShaderPropertySheet* sheet = data->subBatches[i].sheet)
            sheet->Release(sheet->GetMemLabel());
    data->vertexBuffer->Release();
    data->indexBuffer->Release();
    data->subBatchCount = 0;
}

// ---- IntermediateRendererList

IntermediateRendererList::IntermediateRendererList(MemLabelIdentifier label) : m_Nodes(label), m_Bounds(label) {}

// Appends to two parallel arrays, which must stay the same length, since an index found in culling
// is used for both. Layer, shadow mode and bounds are copied, so moving the renderer afterwards
// does not change what is culled.
void IntermediateRendererList::Add(IntermediateRenderer& renderer)
{
    const uint32_t shadowMode = renderer.GetRendererData().node.GetShadowCastingMode();
    // The shadow mode, 0 to 3, goes into the top two bits: mode 2 becomes 0x80000000, and
    // FillCullingNodes shifts it back down by 30.
    m_Nodes.push_back(SceneNode{ &renderer, static_cast<uint32_t>(renderer.GetLayer()), -1, 0, shadowMode << 30 });
    m_Bounds.push_back(renderer.GetRendererData().worldAABB);
}

// Keeps the first firstIndex renderers and deletes the rest: with five held, Clear(2) deletes
// entries 2, 3 and 4. Pointers that callers got from Create for the deleted ones are dead
// afterwards.
void IntermediateRendererList::Clear(size_t firstIndex)
{
    for (size_t i = firstIndex; i < m_Nodes.size(); ++i)
        delete m_Nodes[i].renderer;
    if (firstIndex < m_Nodes.size())
    {
        // This only shortens the arrays, so no uninitialised entry is exposed.
        m_Nodes.resize_uninitialized(firstIndex);
        m_Bounds.resize_uninitialized(firstIndex);
    }
    else
    {
        // Never a length past the renderers held (those entries would be no renderers).
        m_Nodes.reserve(firstIndex);
        m_Bounds.reserve(firstIndex);
    }
}

// Translates the list's compact nodes into the scene culling type. Positions are kept, so index i
// means the same renderer in both.
void IntermediateRendererList::FillCullingNodes(dynamic_array<::SceneNode, 8>& nodes) const
{
    nodes.resize_initialized(m_Nodes.size());
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        nodes[i] = ::SceneNode();
        nodes[i].renderer = m_Nodes[i].renderer;
        nodes[i].layer = static_cast<int32_t>(m_Nodes[i].layer);
        nodes[i].SetCastShadows(m_Nodes[i].shadowFlags >> 30);
    }
}

// Writes the indices of surviving nodes to visible, which needs room for count entries, and
// returns how many there are. Layer mask and planes choose the first set; distance, occlusion and
// the optional callback then work on that same index list.
int32_t IntermediateRendererList::CullIndices(const NodeCullingParameters& filters, const ::SceneNode* nodes, const AABB* bounds, int32_t count,
                                              int32_t* visible, SceneUserCullFunc filter, void* filterData)
{
    IndexList list;
    list.indices = visible;
    // Masking the layer with 31 keeps the shift within the 32-bit mask. The mask test comes first
    // and spares hidden layers the plane test.
    for (int32_t i = 0; i < count; ++i)
        if ((filters.cullingMask & (1u << (uint32_t(nodes[i].layer) & 31u))) != 0 && AABBInsidePlanes(bounds[i], filters.planes, filters.planeCount))
            visible[list.count++] = i;
    LayerDistanceCullNodeList(filters, nodes, bounds, list);
    // Not in the baked data: the occlusion buffer tests their boxes as it does the scene's
    // dynamic renderers'.
    OcclusionCullNodeList(filters, bounds, list);
    // The callback gets the list itself and may change its count, so the count is read only after
    // it. It is not called for an empty list.
    if (filter != nullptr && list.count > 0)
        filter(list, nodes, bounds, filterData);
    return list.count;
}

// Appends to visible without clearing it, so several lists can be gathered into one vector.
void IntermediateRendererList::Cull(const NodeCullingParameters& filters, std::vector<BaseRenderer*>& visible, SceneUserCullFunc filter, void* filterData) const
{
    if (m_Nodes.empty())
        return;
    dynamic_array<::SceneNode, 8> nodes(kMemTempAlloc);
    FillCullingNodes(nodes);
    // Sized for the case where every renderer is visible, since CullIndices does not check the
    // room it has.
    std::vector<int32_t> indices(m_Nodes.size());
    const int32_t count = CullIndices(filters, nodes.data(), m_Bounds.data(), static_cast<int32_t>(nodes.size()), indices.data(), filter, filterData);
    for (int32_t k = 0; k < count; ++k)
        visible.push_back(m_Nodes[indices[k]].renderer);
}

// Created on the first call, so it can be used from start-up and clean-up code whatever the order
// of static initialisation.
IntermediateRendererList& GetSceneIntermediateRenderers()
{
    static IntermediateRendererList s_List(kMemRenderer);
    return s_List;
}
