/*
 * Turns line and trail nodes into draws from the dynamic buffer's chunks. Both callbacks set the
 * identity world matrix, apply the property sheet if there is one, convert a node's byte offset
 * into a vertex range and hand the ranges to DrawRanges, the only place that touches the dynamic
 * buffer. The batched callback gathers consecutive ranges of one chunk into a single draw. Nodes
 * with no data or no vertices are skipped.
 */
#include "Runtime/Meshes/Renderers/LineRendererDrawCallbacks.h"

#include "Runtime/GfxDevice/DrawBatching.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Memory/MemoryManager.h"

#include <vector>

VertexFormat* GetDynamicGeometryVertexFormat()
{
    static VertexFormat* s_Format = [] {
        ChannelInfo channels[kShaderChannelCount] = {};
        // Offsets follow from the sizes before them: 3 floats end at 12, 4 colour bytes at 16 and
        // 2 floats at 24, which is kDynamicGeometryVertexStride.
        channels[kShaderChannelVertex] = ChannelInfo{ 0, 0, kChannelFormatFloat, 3 };
        channels[kShaderChannelColor] = ChannelInfo{ 0, 12, kChannelFormatUNorm8, 4 };
        channels[kShaderChannelTexCoord0] = ChannelInfo{ 0, 16, kChannelFormatFloat, 2 };
        return GetMeshVertexFormatManager().GetVertexFormat(channels);
    }();
    return s_Format;
}

namespace linedraw_detail
{
const DynamicGeometryNodeData* DataOf(const RenderNode& node) { return static_cast<const DynamicGeometryNodeData*>(node.customData); }

DynamicVBODrawRange RangeOf(const DynamicGeometryNodeData& data)
{
    DynamicVBODrawRange range;
    range.stride = kDynamicGeometryVertexStride;
    // Bytes to vertices: offset 48 gives first vertex 2. The division drops a remainder, so the
    // offset has to be a multiple of 24.
    range.firstVertex = data.vertexOffset / kDynamicGeometryVertexStride;
    range.vertexCount = data.vertexCount;
    return range;
}

void SetIdentityWorld(GfxDevice& device)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetWorldMatrixAndType(identity, 0);
}

// Draws ranges of one chunk; nothing when the device has no dynamic buffer or the job got no
// memory for the chunk.
void DrawRanges(GfxDevice& device, const DynamicVBOChunkHandle& chunk, const DynamicVBODrawRange* ranges, int count, uint32_t channelFlags)
{
    DynamicVBO* vbo = device.TryGetDynamicVBO();
    if (vbo == nullptr || count == 0)
        return;
    VertexDeclaration* declaration = GetDynamicGeometryVertexFormat()->GetVertexDeclaration(device, channelFlags);
    vbo->DrawChunk(chunk, channelFlags, kDynamicGeometryChannels, declaration, ranges, count);
}
} // namespace linedraw_detail


void DrawDynamicGeometryNode(const BatchRunContext& context, int nodeIndex, uint32_t channelFlags, int /*subMesh*/)
{
    const RenderNode& node = context.nodes[nodeIndex];
    const DynamicGeometryNodeData* data = linedraw_detail::DataOf(node);
    if (data == nullptr || data->vertexCount == 0)
        return;
    GfxDevice& device = *context.device;
    linedraw_detail::SetIdentityWorld(device);
    if (node.data.customProperties != nullptr)
        device.SetShaderValuesShared(*node.data.customProperties);
    const DynamicVBODrawRange range = linedraw_detail::RangeOf(*data);
    linedraw_detail::DrawRanges(device, data->chunk, &range, 1, channelFlags);
}

void DrawDynamicGeometryNodeBatch(const BatchRunContext& context, const BatchRun& run, uint32_t channelFlags)
{
    if (run.count <= 0)
        return;
    GfxDevice& device = *context.device;
    linedraw_detail::SetIdentityWorld(device);
    // The run shares one property sheet (the loops join only nodes with the same one).
    const RenderNode& first = context.nodes[run.pairs[0].nodeIndex];
    if (first.data.customProperties != nullptr)
        device.SetShaderValuesShared(*first.data.customProperties);
    // Ranges of the first node's chunk go in one draw; a node of another chunk (another job)
    // starts a draw of its own.
    constexpr int kStackRanges = 100;
    DynamicVBODrawRange stackRanges[kStackRanges];
    std::vector<DynamicVBODrawRange> heapRanges;
    DynamicVBODrawRange* ranges = stackRanges;
    // Runs of up to 99 nodes use the stack array; from 100 the vector takes over, sized for the
    // whole run, so ranges can't overflow even if every node lands in one draw.
    if (run.count >= kStackRanges)
    {
        heapRanges.resize(static_cast<size_t>(run.count));
        ranges = heapRanges.data();
    }
    int pending = 0;
    const DynamicGeometryNodeData* chunkOwner = nullptr;
    for (int i = 0; i < run.count; ++i)
    {
        const DynamicGeometryNodeData* data = linedraw_detail::DataOf(context.nodes[run.pairs[i].nodeIndex]);
        if (data == nullptr || data->vertexCount == 0)
            continue;
        // Nodes with chunks A, A, B give two draws: two ranges of A here on reaching B, then B's
        // after the loop. A, B, A gives three, since only neighbours are joined.
        if (chunkOwner != nullptr && data->chunk.chunkIndex != chunkOwner->chunk.chunkIndex)
        {
            linedraw_detail::DrawRanges(device, chunkOwner->chunk, ranges, pending, channelFlags);
            pending = 0;
        }
        // Skipped nodes never get here, so the owner always has vertices and its chunk is the one
        // all pending ranges belong to.
        if (pending == 0)
            chunkOwner = data;
        ranges[pending++] = linedraw_detail::RangeOf(*data);
    }
    if (chunkOwner != nullptr)
        linedraw_detail::DrawRanges(device, chunkOwner->chunk, ranges, pending, channelFlags);
}
