/*
 * Turns billboard renderers into render nodes and draws those nodes as batched dynamic geometry.
 * The component follows its asset and transform and, when queued, copies its parameters into a
 * node that holds its own reference on the asset's geometry. The draw callbacks copy nodes into a
 * reference-counted instance list, group it by geometry, split the groups into vertex jobs and
 * issue one draw per group. Since jobs can outlive the draw call, they own references on what they
 * read and give them back themselves. A separate part at the end derives the per-view vectors and
 * keyword for the shaders, and a scope puts the previous ones back.
 */
#include "Runtime/Renderers/BillboardRenderer.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/DrawBatching.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Renderers/RendererSceneUpdate.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/ShaderKeywords.h"
#include "Runtime/Threads/ThreadSharedObject.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <new>

ORVEX_DEFINE_OBJECT_CLASS(BillboardRenderer)

namespace billboard_detail
{
constexpr float kTwoPi = 6.2831855f;
constexpr uint32_t kVertexFloats = 9; // position 3, corner 2, parameters 4
// 9 floats of 4 bytes make 36. The stride, the offsets in BillboardVertexFormat and the write
// order in FillBillboardGeometry describe the same layout and have to change together.
constexpr uint32_t kVertexStride = kVertexFloats * 4;
// 0x19 sets bits 0, 3 and 4, one for each of the three channels that BillboardVertexFormat fills
// in.
constexpr uint32_t kChannels = 0x19;  // position, texture coordinates 0 and 1

FastPropertyName s_Info("orvex_BillboardInfo");
FastPropertyName s_Size("orvex_BillboardSize");
FastPropertyName s_ImageTexCoords("orvex_BillboardImageTexCoords");

// What a billboard node carries: its own reference on the geometry and the four parameters.
struct BillboardNodeData
{
    // Acquired in FillBillboardRenderNode and released in CleanupBillboardNode, which leaves it
    // null.
    SharedBillboardData* data;
    float params[4];
    int32_t rendererInstanceID;
};

// Built once, on the first call, and shared by later draws. The offsets follow from the sizes
// before them: the corner starts after 3 floats at byte 12, the parameters after 5 floats at byte
// 20, and 4 more floats end at 36.
VertexFormat* BillboardVertexFormat()
{
    static VertexFormat* s_Format = [] {
        ChannelInfo channels[kShaderChannelCount] = {};
        channels[kShaderChannelVertex] = ChannelInfo{ 0, 0, kChannelFormatFloat, 3 };
        channels[kShaderChannelTexCoord0] = ChannelInfo{ 0, 12, kChannelFormatFloat, 2 };
        channels[kShaderChannelTexCoord1] = ChannelInfo{ 0, 20, kChannelFormatFloat, 4 };
        return GetMeshVertexFormatManager().GetVertexFormat(channels);
    }();
    return s_Format;
}

// Gives back the node's geometry reference. Clearing the pointer makes a second call harmless. The
// node data block itself came from the queue's allocator, so it is not freed here.
void CleanupBillboardNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    BillboardNodeData* d = static_cast<BillboardNodeData*>(queue.GetNode(nodeIndex).customData);
    if (d != nullptr && d->data != nullptr)
    {
        d->data->Release();
        d->data = nullptr;
    }
}

// Copies the geometry pointer without taking a reference: the node's own reference keeps it valid
// until DrawBatches retains it for the jobs. The node must have its customData set, as
// FillBillboardRenderNode does before it installs the draw callbacks.
BillboardInstance InstanceOf(const RenderNode& node)
{
    const BillboardNodeData& d = *static_cast<const BillboardNodeData*>(node.customData);
    BillboardInstance b;
    b.data = d.data;
    const Vector3f p = node.worldMatrix.GetPosition();
    b.position[0] = p.x;
    b.position[1] = p.y;
    b.position[2] = p.z;
    std::copy(d.params, d.params + 4, b.params);
    return b;
}

// Zero, negative and NaN scales all fail the comparisons, so a billboard mirrored by a scale of -1
// is left out of the draw.
bool IsDrawable(const BillboardInstance& b)
{
    return b.data != nullptr && b.data->IsDrawable() && b.params[0] > 0.0f && b.params[1] > 0.0f;
}

// The instances of one draw and their order, shared by the draw's vertex jobs: each job holds
// a reference, so both outlive the draw call when the device runs the jobs later (on the render
// thread).
class BillboardInstances : public ThreadSharedObject
{
public:
    // The caller owns the reference it gets here and releases it after DrawBatches, by which time
    // the jobs hold their own. The allocation label has to be the one Release passes on.
    static BillboardInstances* Create()
    {
        void* block = AllocateMemory(sizeof(BillboardInstances), alignof(BillboardInstances), kMemTempJobAlloc, 0, __FILE__, __LINE__);
        return new (block) BillboardInstances();
    }
    void Release() { ThreadSharedObject::Release(kMemTempJobAlloc); }

    // Both arrays are filled before the first job starts and only read afterwards, which is why
    // several jobs can share them without a lock.
    dynamic_array<BillboardInstance> instances{ kMemTempJobAlloc };
    // Indices into instances, batch after batch, as FormBillboardBatches writes them.
    dynamic_array<uint32_t> order{ kMemTempJobAlloc };

private:
    BillboardInstances() = default;
    ~BillboardInstances() override = default;
    friend class ThreadSharedObject;
};

// One vertex job of a batch: the header the device fills, then its range, with a reference on
// the batch's geometry and one on the instances, given back when the job is done.
struct BillboardJob
{
    // The device receives the records as untyped pointers, so this header has to stay at the front
    // in this layout. Both destinations start out null.
    void* vertexDestination;
    void* indexDestination;
    uint32_t vertexCount;
    uint32_t indexCount;
    uint32_t vertexStride;
    BillboardInstances* instances;
    SharedBillboardData* data;
    // first and end are positions in the order list of the whole draw, while baseVertex counts
    // from the start of the batch's own chunk.
    uint32_t first, end, baseVertex;
};

// Runs once per record. The releases stand outside the null check because a job without
// destination memory still owns its two references. They come after the fill, as either one may
// free what the fill reads.
void RunBillboardJob(void* data)
{
    BillboardJob& j = *static_cast<BillboardJob*>(data);
    if (j.vertexDestination != nullptr && j.indexDestination != nullptr)
        FillBillboardGeometry(j.instances->instances.data(), j.instances->order.data(), j.first, j.end, j.baseVertex,
                              static_cast<float*>(j.vertexDestination), static_cast<uint16_t*>(j.indexDestination));
    j.data->Release();
    j.instances->Release();
}

// The block of a batch's job records and the pointers to them, freed after the last job.
void FreeBillboardJobs(void* block) { FreeMemory(block, kMemTempJobAlloc); }

// Vertices already carry world positions, so a node's world matrix left on the device would move
// them a second time.
void SetIdentityWorld(GfxDevice& device)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetWorldMatrixAndType(identity, 0);
}

// Draws the ordered instances in their batches: each batch's vertices are written by jobs
// into one chunk and drawn in one call with the batch's asset properties. The jobs may run
// after this returns: the device frees their records, the records hold the data they read.
void DrawBatches(GfxDevice& device, BillboardInstances& shared, const dynamic_array<BillboardBatch>& batches, uint32_t channelFlags)
{
    // Leaving here is balanced: no job has been created and no reference taken yet.
    DynamicVBO* vbo = device.TryGetDynamicVBO();
    if (vbo == nullptr)
        return;
    VertexDeclaration* declaration = BillboardVertexFormat()->GetVertexDeclaration(device, channelFlags);
    // Scratch arrays reused from batch to batch; SplitBillboardJobs clears them first.
    dynamic_array<uint32_t> firsts(kMemTempAlloc), counts(kMemTempAlloc);
    for (const BillboardBatch& batch : batches)
    {
        const uint32_t V = static_cast<uint32_t>(batch.data->vertices.size());
        const uint32_t I = static_cast<uint32_t>(batch.data->indices.size());
        SplitBillboardJobs(batch.count, firsts, counts);
        const size_t jobCount = firsts.size();
        // Rounds the records up to a multiple of 16 so that the pointer table behind them is
        // aligned: 60 bytes become 64, and 64 stay 64.
        const size_t jobBytes = (sizeof(BillboardJob) * jobCount + 15) & ~size_t(15);
        // A single block holds the job records followed by jobCount + 1 pointers, so one free at
        // the end disposes of both.
        uint8_t* block = static_cast<uint8_t*>(AllocateMemory(jobBytes + sizeof(void*) * (jobCount + 1), 16, kMemTempJobAlloc, 0, __FILE__, __LINE__));
        BillboardJob* jobs = reinterpret_cast<BillboardJob*>(block);
        void** pointers = reinterpret_cast<void**>(block + jobBytes);
        for (size_t j = 0; j < jobCount; ++j)
        {
            // The empty parentheses zero the record, which gives RunBillboardJob null destinations
            // to test if the device never sets them.
            BillboardJob& job = *new (&jobs[j]) BillboardJob();
            job.vertexCount = counts[j] * V;
            job.indexCount = counts[j] * I;
            job.vertexStride = kVertexStride;
            job.instances = &shared;
            job.data = const_cast<SharedBillboardData*>(batch.data);
            // For example, a batch of 1025 four-cornered billboards starting at position 10 splits
            // into 512 and 513. Its second job gets first 522, end 1035 and baseVertex 2048.
            job.first = batch.first + firsts[j];
            job.end = job.first + counts[j];
            job.baseVertex = firsts[j] * V;
            // The references are taken before the jobs are handed over, because a job may run and
            // release them at once.
            shared.Retain();
            job.data->Retain();
            pointers[j] = &job;
        }
        // The slot after the last job pointer holds the block's address, which is what
        // FreeBillboardJobs has to free. The count given to the device leaves this slot out.
        pointers[jobCount] = block;
        DynamicVBOChunkHandle chunk;
        // From here on the records belong to the device and may already be freed, so the rest of
        // the loop reads only the batch and the locals V and I.
        device.StartChunkGeometryJobs(&RunBillboardJob, &FreeBillboardJobs, nullptr, pointers, static_cast<uint32_t>(jobCount), kPrimitiveTriangles,
                                      &chunk);
        // The sheet is gone at the end of this iteration, hence the by-copy call.
        ShaderPropertySheet sheet(kMemTempAlloc);
        SetBillboardMaterialProperties(sheet, *batch.data);
        device.SetShaderValuesByCopy(sheet);
        DynamicVBODrawRange range;
        range.stride = kVertexStride;
        // The totals equal the sums over the jobs, since SplitBillboardJobs hands out all
        // batch.count billboards.
        range.vertexCount = batch.count * V;
        range.indexCount = batch.count * I;
        // A chunk the buffer could not give is not found by its draw, which draws nothing.
        vbo->DrawChunk(chunk, channelFlags, kChannels, declaration, &range, 1);
    }
}
} // namespace billboard_detail


// ---- The component -----------------------------------------------------------------------------

BillboardRenderer::BillboardRenderer(MemLabelIdentifier label, ObjectCreationMode mode) : Renderer(label, mode, kRendererBillboard)
{
    // The list node needs the way back to this renderer so that the asset can reach it with its
    // change and deletion calls.
    m_AssetUser.user = this;
    // No shadows, no probes unless the data say otherwise.
    m_RendererData.node.flags &= ~(kRendererShadowCastingMask | kRendererReceiveShadows | kRendererReflectionProbeMask | kRendererLightProbeMask);
    UpdateLocalBounds();
}

BillboardRenderer::~BillboardRenderer()
{
    // Normally gone in CleanupBeforeDestroy; never leave the asset a link to freed memory.
    m_AssetUser.RemoveFromList();
}

void BillboardRenderer::CleanupBeforeDestroy()
{
    // Unlinked before the base class tears down, so that the asset no longer calls a renderer that
    // is being destroyed.
    m_AssetUser.RemoveFromList();
    m_CachedAsset = nullptr;
    Renderer::CleanupBeforeDestroy();
}

void BillboardRenderer::AwakeAfterLoad(int32_t awakeMode)
{
    Renderer::AwakeAfterLoad(awakeMode);
    // m_Billboard may have been changed by loading, so the cached pointer, bounds and user link
    // are brought in line with it.
    RefreshAsset();
}

void BillboardRenderer::SetBillboard(BillboardAsset* asset)
{
    m_Billboard = asset;
    RefreshAsset();
}

// An unchanged asset returns early and keeps its link; edits to its contents arrive through
// OnAssetChanged instead. For a new one, the node leaves the old user list before it enters the
// next, as it can be in only one.
void BillboardRenderer::RefreshAsset()
{
    BillboardAsset* asset = m_Billboard;
    if (asset == m_CachedAsset)
        return;
    m_CachedAsset = asset;
    UpdateLocalBounds();
    m_AssetUser.RemoveFromList();
    if (asset != nullptr)
        asset->GetUsers().PushFront(m_AssetUser);
}

// The cached pointer is cleared first because UpdateLocalBounds would otherwise ask the departing
// asset for its bounds. m_Billboard keeps its reference, so a later RefreshAsset resolves it
// again.
void BillboardRenderer::OnAssetDeleted()
{
    m_CachedAsset = nullptr;
    UpdateLocalBounds();
}

// Without an asset the box has no size. Outside a scene the world bounds are left alone, as
// OnAddedToScene computes them on entry.
void BillboardRenderer::UpdateLocalBounds()
{
    SetLocalAABB(m_CachedAsset != nullptr ? m_CachedAsset->GetBounds() : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
    if (IsInScene())
        UpdateTransformState(-1);
}

void BillboardRenderer::UpdateTransformState(int32_t frame)
{
    // With no game object the placement falls back to unit scale, the origin and no rotation.
    const Transform* transform = GetGameObjectPtr() != nullptr ? GetTransformPtr() : nullptr;
    const Vector3f S = transform != nullptr ? transform->GetLossyScale() : Vector3f(1, 1, 1);
    const Vector3f P = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    const Quaternionf R = transform != nullptr ? transform->GetRotation() : Quaternionf(0, 0, 0, 1);
    m_Params[0] = S.x;
    m_Params[1] = S.y;
    const float yaw = QuaternionToEuler(R).y;
    // Wraps the yaw into one turn from 0. With floor, negative angles work too: -1.5708 / 6.2832
    // is -0.25, its floor is -1, and the result is 4.7124.
    m_Params[2] = yaw - std::floor(yaw / billboard_detail::kTwoPi) * billboard_detail::kTwoPi;
    // Scale and translation only: the shader turns the billboard; depth scales with x.
    Matrix4x4f world;
    world.SetIdentity();
    world.Get(0, 0) = S.x;
    world.Get(1, 1) = S.y;
    world.Get(2, 2) = S.x;
    world.Get(0, 3) = P.x;
    world.Get(1, 3) = P.y;
    world.Get(2, 3) = P.z;
    ApplyWorldMatrix(world, frame);
    const AABB& local = m_RendererData.localAABB;
    const Vector3f e = local.m_Extent;
    // Extents are half sizes and must not go negative, so the scale enters by magnitude: a scale
    // of (-2, 1) turns extents (0.5, 1, 0.5) into (1, 1, 1). Depth uses the x scale, like the
    // matrix above.
    m_RendererData.worldAABB = AABB(P + world.MultiplyVector3(local.m_Center),
                                    Vector3f(std::fabs(S.x) * e.x, std::fabs(S.y) * e.y, std::fabs(S.x) * e.z));
}

// The order matters: the world bounds are recomputed first, then stored for the node.
void BillboardRenderer::ApplyTransformUpdate(const RendererUpdateData& data)
{
    UpdateTransformState(data.frame);
    StoreNodeBounds(data);
}

int32_t BillboardRenderer::GetMaterialCount() const { return m_CachedAsset != nullptr && m_CachedAsset->GetMaterialID() != 0 ? 1 : 0; }

// The index is ignored because there is a single slot. Without an asset the ID is 0, which
// AddAsRenderNode can look up without a check of its own.
int32_t BillboardRenderer::GetMaterial(int32_t) const { return m_CachedAsset != nullptr ? m_CachedAsset->GetMaterialID() : 0; }

int32_t BillboardRenderer::AddAsRenderNode(RenderNode* nodes, const VisibleRendererRecord& record)
{
    PPtr<Material> material;
    material.SetInstanceID(GetMaterial(0));
    // Nothing to draw with, or nothing to draw: an asset whose geometry was refused at load.
    if (static_cast<Material*>(material) == nullptr || m_CachedAsset == nullptr || !m_CachedAsset->GetData().IsDrawable())
        return -1;
    return FillBillboardRenderNode(*this, nodes, record, *m_CachedAsset, m_Params, GetInstanceID());
}

int32_t FillBillboardRenderNode(BaseRenderer& renderer, RenderNode* nodes, const VisibleRendererRecord& record, BillboardAsset& asset,
                                const float params[4], int32_t rendererInstanceID)
{
    // A negative index means the renderer's common part made no node; it is passed on before any
    // reference is taken.
    const int32_t index = renderer.FillRenderNode(nodes, record);
    if (index < 0)
        return index;
    RenderNode& node = nodes[index];
    void* block = record.queue->AllocateRenderNodeData(sizeof(billboard_detail::BillboardNodeData));
    if (block == nullptr)
        return index; // the queue's pages are exhausted (logged): a node without callbacks draws nothing
    billboard_detail::BillboardNodeData* data = new (block) billboard_detail::BillboardNodeData();
    // Taken only once the block exists, since the cleanup callback that releases it is installed
    // just below. An earlier acquire would leak on the exhausted path above.
    data->data = asset.AcquireSharedData();
    // Copied by value, so a wind or transform change after queuing does not reach this node.
    std::copy(params, params + 4, data->params);
    data->rendererInstanceID = rendererInstanceID;
    node.customData = data;
    node.drawCallback = &DrawBillboard;
    node.batchDrawCallback = &DrawBillboardBatch;
    node.cleanupCallback = &billboard_detail::CleanupBillboardNode;
    node.staticBatchKey = 1; // the batch key: runs of billboard nodes go to one batch draw
    return index;
}

void BillboardRenderer::InitializeClass() {}

void RegisterBillboardRendererClasses()
{
    RegisterObjectClass<BillboardRenderer>("BillboardRenderer", BillboardRenderer::kClassID,
                                           ObjectClassOptions{ .initializeClass = &BillboardRenderer::InitializeClass });
}

// ---- Batching and drawing -----------------------------------------------------------------------

void FormBillboardBatches(const BillboardInstance* instances, size_t count, dynamic_array<uint32_t>& order, dynamic_array<BillboardBatch>& batches)
{
    order.clear();
    batches.clear();
    // Every pass of the loop below forms one batch and leaves the instances it did not take in
    // rest, in their old order. With assets A, B, A the order becomes 0, 2, 1 and the batches are
    // A at 0 with 2 and B at 2 with 1.
    dynamic_array<uint32_t> remaining(kMemTempAlloc), rest(kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
        if (billboard_detail::IsDrawable(instances[i]))
            remaining.push_back(static_cast<uint32_t>(i));
    while (!remaining.empty())
    {
        const SharedBillboardData* data = instances[remaining[0]].data;
        // Indices are 16 bits wide, which limits the vertices of one draw. Four corners give 65535
        // / 4 = 16383 billboards, or 65532 vertices with 65531 as the highest index. The loop ends
        // only if capacity is at least 1, so drawable geometry needs between 1 and kMaxVertices
        // vertices.
        const uint32_t capacity = static_cast<uint32_t>(SharedBillboardData::kMaxVertices / data->vertices.size());
        BillboardBatch batch{ data, static_cast<uint32_t>(order.size()), 0 };
        rest.clear();
        for (uint32_t index : remaining)
        {
            if (batch.count < capacity && instances[index].data == data)
            {
                order.push_back(index);
                ++batch.count;
            }
            else
                rest.push_back(index);
        }
        batches.push_back(batch);
        // The leftovers become the next pass's input; the swap reuses both buffers rather than
        // copying.
        remaining.swap(rest);
    }
}

void SplitBillboardJobs(uint32_t m, dynamic_array<uint32_t>& firsts, dynamic_array<uint32_t>& counts)
{
    firsts.clear();
    counts.clear();
    if (m == 0)
        return;
    // Integer division keeps up to 1023 billboards in one job. 1300 give 2 jobs of 650, and 1025
    // give 512 and 513, the last job taking the remainder.
    const uint32_t jobs = std::max(m / 512u, 1u);
    const uint32_t each = m / jobs;
    for (uint32_t j = 0; j < jobs; ++j)
    {
        firsts.push_back(j * each);
        counts.push_back(j + 1 == jobs ? m - j * each : each);
    }
}

// Writes to both outputs in sequence, so they need room for (end - first) billboards: 9 floats per
// corner and the asset's full index list for each. Jobs of one batch write disjoint ranges and
// differ only in first, end and baseVertex.
void FillBillboardGeometry(const BillboardInstance* instances, const uint32_t* order, uint32_t first, uint32_t end, uint32_t baseVertex,
                           float* vertices, uint16_t* indices)
{
    for (uint32_t k = 0; first + k < end; ++k)
    {
        const BillboardInstance& b = instances[order[first + k]];
        const SharedBillboardData& d = *b.data;
        const uint32_t V = static_cast<uint32_t>(d.vertices.size());
        // With baseVertex 2048 and 4 corners, the second billboard has base 2052, and its indices
        // 0 1 2 0 2 3 become 2052 2053 2054 2052 2054 2055. The narrowing to 16 bits loses nothing
        // because FormBillboardBatches caps the batch.
        const uint32_t base = baseVertex + k * V;
        for (uint16_t i : d.indices)
            *indices++ = static_cast<uint16_t>(i + base);
        for (const Vector2f& corner : d.vertices)
        {
            *vertices++ = b.position[0];
            *vertices++ = b.position[1];
            *vertices++ = b.position[2];
            *vertices++ = corner.x;
            *vertices++ = corner.y;
            // Position and parameters repeat at every corner, so billboards of different scale and
            // yaw can share one draw.
            for (int p = 0; p < 4; ++p)
                *vertices++ = b.params[p];
        }
    }
}

void SetBillboardMaterialProperties(ShaderPropertySheet& sheet, const SharedBillboardData& data)
{
    const int32_t n = static_cast<int32_t>(data.imageTexCoords.size());
    // Room for the two vectors plus n array elements.
    sheet.ReserveProperties(static_cast<size_t>(n) + 2);
    // The second value is n / 2 pi, images per radian: 8 images give about 1.273, so a quarter
    // turn of 1.571 maps to image 2. Without images both values are 0.
    const float info[4] = { static_cast<float>(n), n != 0 ? 1.0f / (billboard_detail::kTwoPi / static_cast<float>(n)) : 0.0f, 0, 0 };
    sheet.SetVector(billboard_detail::s_Info, info);
    const float size[4] = { data.width, data.height, data.bottom, 0 };
    sheet.SetVector(billboard_detail::s_Size, size);
    if (n != 0)
        sheet.SetArray(billboard_detail::s_ImageTexCoords, kShaderPropVector, data.imageTexCoords.data(), n);
}

// Even a single billboard takes the batching path, so it is filtered and filled by the same code
// as a run. An undrawable one yields no batch, and the device state is then left untouched.
void DrawBillboard(const BatchRunContext& context, int nodeIndex, uint32_t channelFlags, int)
{
    const RenderNode& node = context.nodes[nodeIndex];
    billboard_detail::BillboardInstances* shared = billboard_detail::BillboardInstances::Create();
    shared->instances.push_back(billboard_detail::InstanceOf(node));
    dynamic_array<BillboardBatch> batches(kMemTempAlloc);
    FormBillboardBatches(shared->instances.data(), 1, shared->order, batches);
    if (!batches.empty())
    {
        GfxDevice& device = *context.device;
        billboard_detail::SetIdentityWorld(device);
        if (node.data.customProperties != nullptr)
            device.SetShaderValuesShared(*node.data.customProperties);
        billboard_detail::DrawBatches(device, *shared, batches, channelFlags);
    }
    // Drops only the creator's reference; jobs still waiting keep the list alive through theirs.
    shared->Release();
}

void DrawBillboardBatch(const BatchRunContext& context, const BatchRun& run, uint32_t channelFlags)
{
    if (run.count <= 0)
        return;
    if (run.count == 1)
    {
        DrawBillboard(context, run.pairs[0].nodeIndex, channelFlags, 0);
        return;
    }
    GfxDevice& device = *context.device;
    billboard_detail::SetIdentityWorld(device);
    // The first node's custom properties are set once and apply to the whole run. The asset's
    // properties follow later, per batch, in DrawBatches.
    const RenderNode& first = context.nodes[run.pairs[0].nodeIndex];
    if (first.data.customProperties != nullptr)
        device.SetShaderValuesShared(*first.data.customProperties);
    billboard_detail::BillboardInstances* shared = billboard_detail::BillboardInstances::Create();
    dynamic_array<BillboardInstance>& instances = shared->instances;
    instances.reserve(static_cast<size_t>(run.count));
    for (int i = 0; i < run.count; ++i)
        instances.push_back(billboard_detail::InstanceOf(context.nodes[run.pairs[i].nodeIndex]));
    dynamic_array<BillboardBatch> batches(kMemTempAlloc);
    // A run can still mix assets, since nodes share one batch key whatever their asset; the split
    // by geometry happens here.
    FormBillboardBatches(instances.data(), instances.size(), shared->order, batches);
    billboard_detail::DrawBatches(device, *shared, batches, channelFlags);
    shared->Release();
}

BillboardCameraAxes ComputeBillboardCameraAxes(const Matrix4x4f& W)
{
    // The third row of a world-to-camera rotation is the camera's z axis in world space. The
    // tangent is that axis flattened to the ground and turned by 90 degrees, so billboards stay
    // upright when the camera pitches.
    const Vector3f v(W.Get(2, 0), W.Get(2, 1), W.Get(2, 2));
    Vector3f t(-v.z, 0.0f, v.x);
    const float t2 = t.x * t.x + t.z * t.z;
    // Looking almost straight up or down leaves next to no horizontal part, and normalizing it
    // would divide by about zero.
    if (t2 <= 0.000001f)
        t = Vector3f(W.Get(0, 0), W.Get(0, 1), W.Get(0, 2)); // a vertical view: the view's own x axis
    else
        t = t * (1.0f / std::sqrt(t2));
    // A quarter turn of the tangent. In the usual case this is the horizontal direction of the
    // camera's z axis: an identity view gives tangent (-1, 0, 0), normal (0, 0, 1) and angle pi /
    // 2.
    Vector3f n(t.z, 0.0f, -t.x);
    const float n2 = n.x * n.x + n.z * n.z;
    // If the fallback axis has no horizontal part either, the normal stays zero instead of
    // becoming NaN.
    if (n2 > 0.0f)
        n = n * (1.0f / std::sqrt(n2));
    float angle = std::atan2(-t.x, t.z);
    // atan2 returns values from -pi to pi; a tangent of (1, 0, 0) gives -pi / 2, which becomes 3
    // pi / 2.
    if (angle < 0.0f)
        angle += billboard_detail::kTwoPi;
    return BillboardCameraAxes{ t, n, angle };
}

namespace billboard_detail
{
// The built-in vector indices of tangent, normal and camera parameters (-1: not registered).
const int* CameraVectorIndices()
{
    static int indices[3] = { -1, -1, -1 };
    // The last index stands for all three: while it is -1 the lookups are repeated, so parameters
    // registered later are still picked up.
    if (indices[2] < 0)
    {
        FindBuiltinVectorParam("orvex_BillboardTangent", &indices[0]);
        FindBuiltinVectorParam("orvex_BillboardNormal", &indices[1]);
        FindBuiltinVectorParam("orvex_BillboardCameraParams", &indices[2]);
    }
    return indices;
}

int32_t FaceCameraPositionKeyword()
{
    static const int32_t keyword = ShaderKeywordRegistry::FindOrAdd("BILLBOARD_FACE_CAMERA_POS");
    return keyword;
}

// Off is written explicitly as well, so that a keyword left on by a previous view does not carry
// over.
void SetFaceCameraPosition(ShaderKeywordSet& keywords, bool on)
{
    if (on)
        keywords.Enable(FaceCameraPositionKeyword());
    else
        keywords.Disable(FaceCameraPositionKeyword());
}
} // namespace billboard_detail

void SetBillboardCameraParams(ShaderKeywordSet& keywords, BuiltinShaderParamValues& values, bool faceCameraPosition, const Matrix4x4f& worldToCamera,
                              const Vector3f& p)
{
    billboard_detail::SetFaceCameraPosition(keywords, faceCameraPosition);
    const BillboardCameraAxes axes = ComputeBillboardCameraAxes(worldToCamera);
    // The rows are in the order of CameraVectorIndices. The camera's angle travels in the fourth
    // component of its position; an unregistered vector is skipped below.
    const float vectors[3][4] = { { axes.tangent.x, axes.tangent.y, axes.tangent.z, 0 }, { axes.normal.x, axes.normal.y, axes.normal.z, 0 }, { p.x, p.y, p.z, axes.angle } };
    const int* indices = billboard_detail::CameraVectorIndices();
    for (int i = 0; i < 3; ++i)
        if (indices[i] >= 0)
            std::copy(vectors[i], vectors[i] + 4, values.GetVector(indices[i]));
}

// Only records the current keyword and vectors; nothing changes until Set. Both objects are held
// by reference and must outlive the scope.
BillboardCameraParamsScope::BillboardCameraParamsScope(ShaderKeywordSet& keywords, BuiltinShaderParamValues& values)
    : m_Keywords(keywords), m_Values(values), m_SavedFaceCameraPosition(keywords.IsEnabled(billboard_detail::FaceCameraPositionKeyword())), m_SavedVectors{}
{
    const int* indices = billboard_detail::CameraVectorIndices();
    for (int i = 0; i < 3; ++i)
        if (indices[i] >= 0)
            std::copy(values.GetVector(indices[i]), values.GetVector(indices[i]) + 4, m_SavedVectors[i]);
}

BillboardCameraParamsScope::~BillboardCameraParamsScope()
{
    // Without a Set call there is nothing to undo, and changes made by others in the meantime are
    // kept.
    if (!m_Modified)
        return;
    billboard_detail::SetFaceCameraPosition(m_Keywords, m_SavedFaceCameraPosition);
    const int* indices = billboard_detail::CameraVectorIndices();
    for (int i = 0; i < 3; ++i)
        if (indices[i] >= 0)
            std::copy(m_SavedVectors[i], m_SavedVectors[i] + 4, m_Values.GetVector(indices[i]));
}

// May be called repeatedly: the destructor goes back to the state found at construction, not to
// the previous Set.
void BillboardCameraParamsScope::Set(bool faceCameraPosition, const Matrix4x4f& worldToCamera, const Vector3f& cameraPosition)
{
    SetBillboardCameraParams(m_Keywords, m_Values, faceCameraPosition, worldToCamera, cameraPosition);
    m_Modified = true;
}
