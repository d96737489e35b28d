/*
 * Turns visible sprite renderers into render nodes and draws those nodes singly, in dynamic
 * batches or instanced. Preparation runs on the main thread or on a worker; it fills a node and
 * attaches a record that holds references to the mesh and GPU buffers. What a worker cannot finish
 * is put on a deferred list by position. The draw callbacks work from the node and its record, not
 * from the renderer, and the cleanup callback gives the references back. Single and batched draws
 * write colour and flips into the vertices, so a batch can mix them.
 */
#include "Runtime/Renderers/Sprites/SpriteDrawing.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/DrawBatching.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuInstancing.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Math/TransformVertices.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/Sprites/Sprite.h"
#include "Runtime/Renderers/Sprites/SpriteRenderer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Threads/RetainBatch.h"

#include <bit>
#include <cstring>
#include <vector>

namespace spritedrawing_detail
{
constexpr uint32_t kPosition = 1u << kShaderChannelVertex, kNormal = 1u << kShaderChannelNormal, kColor = 1u << kShaderChannelColor,
                   kUV0 = 1u << kShaderChannelTexCoord0, kTangent = 1u << kShaderChannelTangent;

// What the single draw writes, by 2 x (tangents wanted) + (normals wanted).
StaticVertexFormat s_SingleDrawFormats[4] = { StaticVertexFormat(kPosition | kColor | kUV0), StaticVertexFormat(kPosition | kNormal | kColor | kUV0),
                                              StaticVertexFormat(kPosition | kColor | kUV0 | kTangent),
                                              StaticVertexFormat(kPosition | kNormal | kColor | kUV0 | kTangent) };

const char* const kIncompleteMesh = "Incomplete mesh data in Sprite. Please reimport or recreate the Sprite.";

// Null when no record could be allocated for the node, so the result has to be checked before use.
const SpriteRenderNodeRecord* RecordOf(const RenderNode& node) { return static_cast<const SpriteRenderNodeRecord*>(node.customData); }

// The generation and mirror bits of TransformVertices for a node and the wanted channels.
uint32_t TransformFlagsFor(const SpriteRenderNodeRecord& r, uint32_t wanted)
{
    // The record's mesh must not be null here. Colour is always written, because it comes from the
    // renderer and not from the mesh.
    uint32_t flags = kTransformWriteColor | kTransformSprite;
    const uint32_t has = r.mesh->m_VertexData.GetChannelMask();
    // Channels are generated only if the shader wants them and the mesh lacks them.
    if ((wanted & kNormal) && !(has & kNormal))
        flags |= kTransformGenerateNormal;
    // Generating tangents switches on normals as well, even where the mesh has its own.
    if ((wanted & kTangent) && !(has & kTangent))
        flags |= kTransformGenerateTangent | kTransformGenerateNormal;
    if (r.head.flipX)
        flags |= kTransformMirrorX;
    if (r.head.flipY)
        flags |= kTransformMirrorY;
    return flags;
}

void ApplyNodeProperties(GfxDevice& device, const RenderNode& node)
{
    if (node.data.customProperties != nullptr)
        device.SetShaderValuesByCopy(*node.data.customProperties);
}

// The instancing path's way to a node's buffers; userData points to the wanted channel mask. False
// means that the node has no buffers to draw with.
bool PrepareInstancedSprite(const RenderNode& node, int, InstancedMeshBuffers& out, void* userData)
{
    const SpriteRenderNodeRecord* r = RecordOf(node);
    const uint32_t channels = *static_cast<const uint32_t*>(userData);
    MeshBuffers buffers;
    if (r == nullptr || r->gpu == nullptr || r->mesh == nullptr || !GetSpriteDrawBuffers(*r->gpu, *r->mesh, channels, buffers))
        return false;
    out.indices = buffers.indexBuffer;
    out.streamCount = buffers.streamCount;
    for (int i = 0; i < buffers.streamCount; ++i)
        out.streams[i] = buffers.streams[i];
    out.declaration = buffers.vertexDeclaration;
    // Reset first, so that apart from the two counts no field keeps a value from an earlier use.
    out.range = DrawRange();
    out.range.indexCount = static_cast<int32_t>(r->mesh->GetIndexCount());
    out.range.vertexCount = static_cast<int32_t>(r->mesh->GetVertexCount());
    return true;
}

// Draws nodes [first, last) of the run as one dynamic batch.
void DrawBatch(GfxDevice& device, const BatchRunContext& context, const BatchRun& run, int first, int last, uint32_t wanted, uint32_t totalVertices,
               uint32_t totalIndices)
{
    // The first node decides the layout for the whole batch. That holds because the caller only
    // lets in meshes with the same wanted channels and matching formats.
    const SpriteRenderNodeRecord& head = *RecordOf(context.nodes[run.pairs[first].nodeIndex]);
    const uint32_t flags = TransformFlagsFor(head, wanted);
    ChannelInfo channels[kShaderChannelCount];
    std::copy(head.mesh->m_VertexData.GetChannels(), head.mesh->m_VertexData.GetChannels() + kShaderChannelCount, channels);
    // Position and colour are supplied whatever the mesh has, to match the colour write in the
    // transform flags.
    uint32_t supplied = (head.mesh->m_VertexData.GetChannelMask() & wanted) | kPosition | kColor;
    // Replaces the mesh's own colour format with the four bytes of the packed colour.
    channels[kShaderChannelColor] = ChannelInfo{ 0, 0, kChannelFormatUNorm8, 4 };
    // A generated channel needs a format of its own, since the mesh has none to copy or it is
    // being replaced.
    if (flags & kTransformGenerateNormal)
    {
        channels[kShaderChannelNormal] = ChannelInfo{ 0, 0, kChannelFormatFloat, 3 };
        supplied |= kNormal;
    }
    if (flags & kTransformGenerateTangent)
    {
        channels[kShaderChannelTangent] = ChannelInfo{ 0, 0, kChannelFormatFloat, 4 };
        supplied |= kTangent;
    }
    VertexLayoutKey layout;
    const uint32_t stride = PackDynamicBatchLayout(channels, supplied, layout);
    const VertexFormat* format = GetMeshVertexFormatManager().GetVertexFormat(layout.channels);
    VertexDeclaration* declaration = format->GetVertexDeclaration(device, wanted | supplied);
    // The totals reserve the space, so they must be the exact sums over [first, last) that the
    // caller has gathered.
    device.OpenDynamicBatch(wanted, supplied, stride, declaration, totalVertices, totalIndices, kPrimitiveTriangles);
    for (int i = first; i < last; ++i)
    {
        const RenderNode& node = context.nodes[run.pairs[i].nodeIndex];
        const SpriteRenderNodeRecord& r = *RecordOf(node);
        // Each mesh is added with its own matrix, colour and flags, as flips may differ from node
        // to node.
        device.AddMeshToDynamicBatch(node.worldMatrix, r.mesh->m_VertexData, 0, r.mesh->GetVertexCount(), r.mesh->GetIndexData(), r.mesh->GetIndexCount(),
                                     TransformFlagsFor(r, wanted), r.packedColor);
    }
    device.CloseDynamicBatch(0);
}

// Walks the sprite entries from context.position and fills nodes densely from fillCount. The two
// entry points differ only in mainThread, which decides whether work restricted to the main thread
// is allowed.
void PrepareNodes(RenderNodePrepareContext& context, bool mainThread)
{
    constexpr uint32_t kCulledByLOD = 1u << 29;
    for (; context.position < context.end; ++context.position)
    {
        const RenderNodePrepareEntry& entry = context.entries[context.position];
        // The position stays on this entry, so the walk for the next kind goes on from here.
        if (entry.renderer == nullptr || entry.renderer->GetRendererType() != kRendererSprite)
            return; // the next kind's run starts here
        // The type check above is what makes this cast valid.
        SpriteRenderer& renderer = static_cast<SpriteRenderer&>(*static_cast<Renderer*>(entry.renderer));
        if ((entry.lodWord & kCulledByLOD) != 0 || renderer.GetCachedSprite() == nullptr)
            continue;
        // A worker may be unable to bring the render data up to date. The position is then noted
        // for later; without a deferred list the renderer is left out.
        if (!renderer.PrepareRenderData(!mainThread))
        {
            if (context.deferred != nullptr)
                context.deferred->push_back(context.position);
            continue;
        }
        VisibleRendererRecord record;
        record.renderer = entry.renderer;
        // The next free slot. The count advances only after success, so a skipped or deferred
        // renderer leaves no gap and its slot is used again.
        record.nodeIndex = static_cast<uint32_t>(context.fillCount);
        record.queue = context.queue;
        record.jobSafe = !mainThread;
        bool materialsMissing = false;
        const int32_t index = FillSpriteRenderNode(renderer, context.nodes, record, !mainThread, materialsMissing);
        // Told apart from an ordinary -1: this renderer can still be drawn once its materials are
        // there, while one rejected for bad data is dropped.
        if (materialsMissing)
        {
            if (context.deferred != nullptr)
                context.deferred->push_back(context.position);
            continue;
        }
        if (index >= 0)
            ++context.fillCount;
    }
}
} // namespace spritedrawing_detail

using namespace spritedrawing_detail;

// In colour space 1 red, green and blue are converted from gamma to linear, while alpha is
// coverage and stays as it is.
uint32_t PackSpriteVertexColor(const float color[4])
{
    float c[4] = { color[0], color[1], color[2], color[3] };
    if (GetColorSpace() == 1)
        for (int i = 0; i < 3; ++i)
            c[i] = GammaToLinearSpace(c[i]);
    const Color32 bytes = ToColor32(ColorRGBA(c[0], c[1], c[2], c[3]));
    uint32_t packed;
    // Copying the bytes keeps them in Color32's memory order on little- and big-endian machines
    // alike.
    std::memcpy(&packed, &bytes, 4);
    return packed;
}

// Returns the filled node's index, or -1 when there is none. materialsMissing is set only if
// filling the node failed, and tells the caller to try again rather than drop the renderer.
int32_t FillSpriteRenderNode(SpriteRenderer& renderer, RenderNode* nodes, const VisibleRendererRecord& record, bool jobSafe, bool& materialsMissing)
{
    materialsMissing = false;
    if (renderer.GetMaterialCount() > 1)
    {
        const GameObject* go = renderer.GetOwnerGameObject();
        WarningStringObject(FormatString("%s has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to reset the SpriteRenderer's "
                                         "material list.",
                                         go != nullptr ? go->GetName() : "")
                                .c_str(),
                            renderer.GetInstanceID());
        return -1;
    }
    SpriteRenderData* data = renderer.GetDrawnRenderData();
    if (data == nullptr)
        return -1;
    // Drawing takes the whole index buffer as one range, which is right only for exactly one
    // submesh.
    if (data->GetMesh().m_SubMeshes.size() != 1)
    {
        WarningStringObject(kIncompleteMesh, renderer.GetInstanceID());
        return -1;
    }
    // One fill, materials included: on a worker only materials already built are taken, and a
    // missing one leaves the renderer to the main thread with no reference held. The record is
    // copied only when the flag must change: the caller has just written it field by field, and
    // the copy's wide loads would wait for those stores to reach the cache.
    VisibleRendererRecord jobRecord;
    const VisibleRendererRecord* fillRecord = &record;
    if (jobSafe && !record.jobSafe)
    {
        jobRecord = record;
        jobRecord.jobSafe = true;
        fillRecord = &jobRecord;
    }
    const int32_t index = renderer.FillRenderNode(nodes, *fillRecord);
    if (index < 0)
    {
        materialsMissing = true;
        return -1;
    }
    RenderNode& node = nodes[index];
    // The memory comes from the queue and goes with it, so nothing here frees the record.
    auto* r = static_cast<SpriteRenderNodeRecord*>(record.queue->AllocateRenderNodeData(sizeof(SpriteRenderNodeRecord)));
    // Left before any reference is taken, so this node has nothing to give back.
    if (r == nullptr)
        return index; // the queue's pages are exhausted (logged): the node draws nothing
    // The allocation is raw memory; this sets the fields to their starting values before they are
    // filled.
    new (r) SpriteRenderNodeRecord();
    // The nodes share a few sprites' meshes and buffers: taken through the preparation's bulk
    // references, so the threads filling nodes do not all add to the same counters. A mesh
    // without vertices or indices draws nothing: the node holds none.
    const SharedMeshData& source = data->GetMesh();
    // The reference taken here is the one that CleanupSpriteRenderNode releases.
    SharedMeshData* mesh = source.GetVertexCount() != 0 && source.GetIndexCount() != 0 ? data->AcquireReadOnly() : nullptr;
    r->gpu = data->GetGPUData();
    // Balanced by the release in CleanupSpriteRenderNode. It keeps the buffers alive for this node
    // even if the sprite gets new ones before the draw.
    if (r->gpu != nullptr)
        RetainBatch::Retain(*r->gpu, r->gpu->memoryLabel);
    r->mesh = mesh;
    // The mesh's address serves as its key, so nodes showing the same mesh compare equal; a node
    // without a mesh has a null key.
    r->head.meshKey = mesh;
    r->head.rect[0] = data->uvTransform.x;
    r->head.rect[1] = data->uvTransform.y;
    r->head.rect[2] = data->uvTransform.z;
    r->head.rect[3] = data->uvTransform.w;
    const ColorRGBA& c = renderer.GetColor();
    r->head.color[0] = c.r;
    r->head.color[1] = c.g;
    r->head.color[2] = c.b;
    r->head.color[3] = c.a;
    // Packed once here, so the draws only copy four bytes per vertex and need no colour
    // conversion.
    r->packedColor = PackSpriteVertexColor(r->head.color);
    r->head.flipX = renderer.GetFlipX() ? 1 : 0;
    r->head.flipY = renderer.GetFlipY() ? 1 : 0;
    node.customData = r;
    node.DisableProbes();
    node.drawFlags = kRenderNodeMayBatch | kRenderNodeMayInstance;
    node.drawCallback = &DrawSpriteRenderNode;
    node.batchDrawCallback = &DrawSpriteRenderNodeBatch;
    // Has to be set on every node that holds references, or the mesh and buffers would never be
    // released.
    node.cleanupCallback = &CleanupSpriteRenderNode;
    return index;
}

void RegisterSpriteRenderNodeCallbacks()
{
    RegisterRenderNodeKindCallbacks(kRendererSprite, &PrepareSpriteRenderNodes, &PrepareSpriteRenderNodesThreaded);
}

void PrepareSpriteRenderNodes(RenderNodePrepareContext& context) { PrepareNodes(context, true); }
void PrepareSpriteRenderNodesThreaded(RenderNodePrepareContext& context) { PrepareNodes(context, false); }

// Writes a transformed copy of the mesh into the dynamic vertex buffer and draws it. The world
// matrix must already be set on the device: this function does not set it.
void DrawSpriteRenderNode(const BatchRunContext& context, int nodeIndex, uint32_t channelFlags, int)
{
    const RenderNode& node = context.nodes[nodeIndex];
    const SpriteRenderNodeRecord* r = RecordOf(node);
    if (r == nullptr || r->mesh == nullptr || context.device == nullptr)
        return;
    GfxDevice& device = *context.device;
    const SharedMeshData& mesh = *r->mesh;
    const uint32_t vertexCount = mesh.GetVertexCount(), indexCount = mesh.GetIndexCount();
    if (vertexCount == 0 || indexCount == 0)
        return;
    const VertexData& v = mesh.m_VertexData;
    const uint32_t flags = TransformFlagsFor(*r, channelFlags);
    // A channel counts if it is generated, or if it is both wanted and present in the mesh.
    const bool normals = (flags & kTransformGenerateNormal) != 0 || (channelFlags & v.GetChannelMask() & kNormal) != 0;
    const bool tangents = (flags & kTransformGenerateTangent) != 0 || (channelFlags & v.GetChannelMask() & kTangent) != 0;
    // Tangents add 2 and normals add 1 to the index: both give 3, neither gives 0.
    const VertexFormat* format = s_SingleDrawFormats[(tangents ? 2 : 0) + (normals ? 1 : 0)].GetVertexFormat();
    DynamicVBO* vbo = device.TryGetDynamicVBO();
    if (format == nullptr || vbo == nullptr)
        return;
    uint32_t posStride = 0, uvStride = 0, normalStride = 0, tangentStride = 0;
    const uint8_t* pos = v.GetChannelPointer(kShaderChannelVertex, 0, &posStride);
    const uint8_t* uv = v.GetChannelPointer(kShaderChannelTexCoord0, 0, &uvStride);
    // The raw pointers below are read for vertexCount vertices, so the layout and the stream
    // ranges are checked first; a mesh that fails draws nothing.
    if (pos == nullptr || uv == nullptr || !HasSpriteVertexLayout(v) || !StreamsInsideVertexData(v))
        return;
    const uint8_t* normal = v.GetChannelPointer(kShaderChannelNormal, 0, &normalStride);
    const uint8_t* tangent = v.GetChannelPointer(kShaderChannelTangent, 0, &tangentStride);
    const uint32_t stride = GetTransformedVertexSize(normal != nullptr, tangent != nullptr, 8, flags);
    DynamicVBOChunkHandle chunk = vbo->AllocateChunkHandle();
    // No room in the dynamic buffer means that this sprite is not drawn; nothing has been changed
    // on the device yet.
    if (!vbo->GetChunk(stride, vertexCount, indexCount, kPrimitiveTriangles, &chunk) || chunk.vertexData == nullptr || chunk.indexData == nullptr)
        return;
    // Two bytes per index. The indices are copied as they are, because the chunk's vertices are
    // numbered from 0 too.
    std::memcpy(chunk.indexData, mesh.GetIndexData(), static_cast<size_t>(indexCount) * 2);
    Matrix4x4f identity;
    // Vertices stay in the sprite's own space, with only flips and colour applied; the device's
    // world matrix places them. A real matrix here would move the sprite twice.
    identity.SetIdentity();
    // Normals and tangents are passed as byte distances from the position pointer, with -1 for a
    // channel the mesh does not have. Texture coordinates have their own pointer and stride.
    TransformVertices(chunk.vertexData, identity, vertexCount, pos, normal != nullptr ? static_cast<int>(normal - pos) : -1,
                      tangent != nullptr ? static_cast<int>(tangent - pos) : -1, posStride, uv, MakeExtraStrideAndSize(uvStride, 8),
                      MakeTransformFlags(flags, r->packedColor));
    // The writes end here with the counts really used; the chunk can be drawn only after that.
    vbo->ReleaseChunk(&chunk, vertexCount, indexCount);
    // Set just before the draw, so that this node's values are the ones in force.
    ApplyNodeProperties(device, node);
    vbo->DrawChunk(chunk, channelFlags, format->GetChannelMask(), format->GetVertexDeclaration(device, format->GetChannelMask()), nullptr, 0);
}

// Draws a run either instanced as a whole or by walking it in order, joining neighbours into
// dynamic batches and drawing singly what cannot be joined.
void DrawSpriteRenderNodeBatch(const BatchRunContext& context, const BatchRun& run, uint32_t channelFlags)
{
    if (run.count <= 0 || context.device == nullptr)
        return;
    GfxDevice& device = *context.device;
    if (run.instancingContext != nullptr)
    {
        std::vector<InstancedDrawItem> items(static_cast<size_t>(run.count));
        for (int i = 0; i < run.count; ++i)
            items[static_cast<size_t>(i)] = InstancedDrawItem{ run.pairs[i].nodeIndex, 0 };
        InstancedDrawParams params;
        params.prepareMesh = &PrepareInstancedSprite;
        // The address of a local parameter: it is valid only until this function returns, which
        // covers the call below.
        params.userData = &channelFlags;
        params.channels = channelFlags;
        DrawInstancedSprites(device, *static_cast<const InstancingLayout*>(run.instancingContext), context.nodes, items.data(), run.count, params);
        return;
    }
    // One set of values serves the whole run, taken from its first node. The neutral colour and
    // flip follow it, so that they win over values of the same name.
    ApplyNodeProperties(device, context.nodes[run.pairs[0].nodeIndex]);
    {
        // Colour and flips are in the vertices: the batch's shader values stay neutral.
        static const FastPropertyName rendererColor("_RendererColor"), flip("_Flip");
        // The device takes a copy, so the temporary sheet can be released straight away.
        ShaderPropertySheet* sheet = ShaderPropertySheet::Create(kMemTempAlloc);
        const float white[4] = { 1, 1, 1, 1 }, noFlip[4] = { 1, 1, 0, 0 };
        sheet->SetVector(rendererColor, white);
        sheet->SetVector(flip, noFlip);
        device.SetShaderValuesByCopy(*sheet);
        sheet->Release(kMemTempAlloc);
    }
    const uint32_t wanted = MakeChannelMaskContiguous(channelFlags);
    // The batch limit counts channels times vertices, so a shader that wants more channels leaves
    // room for fewer vertices.
    const uint32_t channelCount = static_cast<uint32_t>(std::popcount(wanted));
    constexpr uint32_t kCompared = kColor | kShaderChannelsTexCoords;
    int i = 0;
    // Grows a batch [i, last) as far as the limits allow, draws it and goes on at last, so nodes
    // keep their order.
    while (i < run.count)
    {
        const RenderNode& node = context.nodes[run.pairs[i].nodeIndex];
        const SpriteRenderNodeRecord* r = RecordOf(node);
        if (r == nullptr || r->mesh == nullptr)
        {
            ++i;
            continue;
        }
        const SharedMeshData& mesh = *r->mesh;
        const uint32_t vertices = mesh.GetVertexCount(), indexBytes = static_cast<uint32_t>(mesh.m_IndexBuffer.size());
        // The index limit is in bytes: under 64000 bytes is under 32000 indices. A mesh that
        // passes goes through DrawBatch even if no neighbour joins it.
        if (run.MayCombine() && vertices <= kMaxBatchableVertices && indexBytes != 0 && indexBytes < 64000 &&
            channelCount * vertices <= kMaxBatchableVertexChannels)
        {
            uint32_t totalVertices = vertices, totalIndices = mesh.GetIndexCount();
            const uint32_t mask = mesh.m_VertexData.GetChannelMask() & wanted;
            int last = i + 1;
            for (; last < run.count; ++last)
            {
                const SpriteRenderNodeRecord* o = RecordOf(context.nodes[run.pairs[last].nodeIndex]);
                // A node with nothing to draw ends the batch; the outer loop meets it next and
                // moves past it.
                if (o == nullptr || o->mesh == nullptr || o->mesh->GetVertexCount() == 0 || o->mesh->GetIndexCount() == 0)
                    break;
                // Worked out before it is accepted, since indices are 16-bit. Quads of 4 vertices
                // fit up to 16383 of them, 65532 vertices, if the index limit allows; one more
                // would make 65536 and start a new batch.
                const uint32_t v = totalVertices + o->mesh->GetVertexCount(), n = totalIndices + o->mesh->GetIndexCount();
                // The same channels (within the wanted ones) also generate the same normals and
                // tangents; flips are per mesh.
                if (v > 65535 || n > kMaxDynamicBatchIndices || (o->mesh != &mesh && !ChannelFormatsMatch(mesh, *o->mesh, kCompared)) ||
                    (o->mesh->m_VertexData.GetChannelMask() & wanted) != mask)
                    break;
                // Taken over only once the mesh has passed, so the totals match [i, last) exactly.
                totalVertices = v;
                totalIndices = n;
            }
            DrawBatch(device, context, run, i, last, wanted, totalVertices, totalIndices);
            // At least i + 1, so the loop always advances.
            i = last;
            continue;
        }
        // The single draw leaves its vertices untransformed and relies on this matrix.
        device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
        DrawSpriteRenderNode(context, run.pairs[i].nodeIndex, channelFlags, 0);
        ++i;
    }
}

// Gives back what FillSpriteRenderNode took. The record's memory stays with the queue.
void CleanupSpriteRenderNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    auto* r = static_cast<SpriteRenderNodeRecord*>(queue.GetNode(nodeIndex).customData);
    if (r == nullptr)
        return;
    if (r->mesh != nullptr)
        r->mesh->Release();
    if (r->gpu != nullptr)
    {
        // The last holder of buffers its sprite has replaced since frees them.
        if (r->gpu->GetRefCount() == 1)
            if (GfxDevice* device = GetMainGfxDevice())
                r->gpu->ReleaseBuffers(*device);
        r->gpu->Release();
    }
    // Cleared so that a second cleanup of the same node releases nothing twice.
    r->mesh = nullptr;
    r->gpu = nullptr;
}
