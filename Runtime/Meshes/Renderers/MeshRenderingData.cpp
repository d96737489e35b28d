/*
 * Fills render queue nodes for mesh renderers and later turns them into device draws.
 * FillMeshRenderNode updates dirty mesh buffers, reserves a node, and places a MeshRenderingData
 * record in queue memory, which Init loads with references to the mesh data and optional skinned
 * buffers. The draw callbacks read that record through GetSubMeshDrawRange, which resolves buffers
 * first and the index range second. CleanupMeshNode gives the references back, so drawing has to
 * happen before cleanup.
 */
#include "Runtime/Meshes/Renderers/MeshRenderingData.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/GfxDevice/DrawBatching.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/SharedGfxBuffer.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"
#include "Runtime/Threads/RetainBatch.h"

// Takes the references that Release gives back. It overwrites the fields without releasing what
// they held, so a record in use must go through Release before it is initialised again. The
// additional streams mesh and both skinned buffers may be null.
void MeshRenderingData::Init(Mesh& meshAsset, Mesh* additionalStreams, int32_t instanceID, SharedGfxBuffer* stream0, SharedGfxBuffer* previousFrame)
{
    mesh = meshAsset.AcquireSharedMeshData();
    renderingData = &meshAsset.GetRenderingData();
    // The rendering data is retained separately from the shared mesh data, since the record stores
    // a raw pointer to each and releases each on its own.
    RetainBatch::Retain(*renderingData, renderingData->memoryLabel);
    if (additionalStreams != nullptr)
    {
        additionalStreamsMesh = additionalStreams->AcquireSharedMeshData();
        additionalRenderingData = &additionalStreams->GetRenderingData();
        RetainBatch::Retain(*additionalRenderingData, additionalRenderingData->memoryLabel);
    }
    else
    {
        additionalStreamsMesh = nullptr;
        additionalRenderingData = nullptr;
    }
    rendererInstanceID = instanceID;
    // The node keeps the skinned outputs it draws from: its renderer may swap, replace or drop
    // them before the node is drawn or released.
    stream0Replacement = stream0;
    if (stream0Replacement != nullptr)
        stream0Replacement->Retain();
    previousFrameBuffer = previousFrame;
    if (previousFrameBuffer != nullptr)
        previousFrameBuffer->Retain();
}

// Drops whichever references are set, then resets the base record. The reset has to come last
// because the pointers are needed for the releases above it.
void MeshRenderingData::Release()
{
    if (mesh != nullptr)
        mesh->Release();
    if (additionalStreamsMesh != nullptr)
        additionalStreamsMesh->Release();
    if (renderingData != nullptr)
        renderingData->Release();
    if (additionalRenderingData != nullptr)
        additionalRenderingData->Release();
    if (stream0Replacement != nullptr)
        stream0Replacement->Release();
    if (previousFrameBuffer != nullptr)
        previousFrameBuffer->Release();
    *static_cast<RenderNodeMeshRecord*>(this) = RenderNodeMeshRecord();
}

// Resolves the vertex and index buffers for the requested channels from the stored records.
// Without a mesh or its rendering data it clears the output and returns false.
bool MeshRenderingData::GetMeshBuffers(uint32_t requestedChannels, MeshBuffers& out, bool append, bool previousPositions) const
{
    if (mesh == nullptr || renderingData == nullptr)
    {
        out.Clear();
        return false;
    }
    // The previous frame's buffer is passed only when it was asked for, exists, and the call is
    // not appending. With previousPositions and append both true, null is passed instead.
    return GetMeshBuffersFromRecords(out, requestedChannels, *mesh, *renderingData, additionalStreamsMesh, additionalRenderingData, append,
                                     previousPositions && !append && previousFrameBuffer != nullptr ? previousFrameBuffer->GetBuffer() : nullptr,
                                     stream0Replacement != nullptr ? stream0Replacement->GetBuffer() : nullptr);
}

// Adds the submesh's draw range to the buffers from GetMeshBuffers. On false the range has not
// been filled, though the buffers may have been if only the submesh lookup failed, so callers must
// test the result before drawing.
bool MeshRenderingData::GetSubMeshDrawRange(GfxDevice& device, uint32_t requestedChannels, int32_t subMesh, MeshBuffers& out, DrawRange& range,
                                            bool append, bool previousPositions) const
{
    // This check also guards the mesh dereference below, because GetMeshBuffers fails when mesh is
    // null.
    if (!GetMeshBuffers(requestedChannels, out, append, previousPositions))
        return false;
    const SubMesh* s = mesh->GetSubMeshClamped(subMesh);
    if (s == nullptr)
        return false;
    // Only quads and strips are drawn otherwise under a hull or domain program: the device is
    // asked for them alone (every draw of a frame comes through here).
    const bool hullDependent = s->topology == kPrimitiveQuads || s->topology == kPrimitiveTriangleStrip;
    const bool replaceStrips = hullDependent && (device.HasActiveProgram(kShaderHull) || device.HasActiveProgram(kShaderDomain));
    FillSubMeshDrawRange(*s, replaceStrips, range);
    return true;
}

namespace meshrenderingdata_detail
{
void DrawMeshNodeStreams(const BatchRunContext& context, int nodeIndex, uint32_t channelFlags, int subMesh, bool previousPositions)
{
    const RenderNode& node = context.nodes[nodeIndex];
    const MeshRenderingData* data = static_cast<const MeshRenderingData*>(GetRenderNodeMeshRecord(node));
    MeshBuffers buffers;
    DrawRange range;
    // A node without a record, or whose buffers or submesh can't be resolved, is skipped silently.
    if (data == nullptr || !data->GetSubMeshDrawRange(*context.device, channelFlags, subMesh, buffers, range, false, previousPositions))
        return;
    context.device->DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.vertexDeclaration, channelFlags);
}
} // namespace meshrenderingdata_detail

void DrawMeshNode(const BatchRunContext& context, int nodeIndex, uint32_t channelFlags, int subMesh)
{
    meshrenderingdata_detail::DrawMeshNodeStreams(context, nodeIndex, channelFlags, subMesh, false);
}

void DrawMeshNodeWithPreviousPositions(const BatchRunContext& context, int nodeIndex, uint32_t channelFlags, int subMesh)
{
    // Drawn alone, outside the batcher's single draw, which would have applied the node's values.
    if (const ShaderPropertySheet* own = context.nodes[nodeIndex].data.customProperties)
        context.device->SetShaderValuesShared(*own);
    meshrenderingdata_detail::DrawMeshNodeStreams(context, nodeIndex, channelFlags, subMesh, true);
}

// Resolves buffers without drawing or choosing a submesh; the unnamed last parameter is ignored.
bool PrepareMeshNodeBuffers(const RenderNode& node, uint32_t channels, MeshBuffers& out, void*)
{
    const MeshRenderingData* data = static_cast<const MeshRenderingData*>(GetRenderNodeMeshRecord(node));
    return data != nullptr && data->GetMeshBuffers(channels, out, false);
}

void CleanupMeshNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    // A node whose record allocation failed has nothing to release, hence the null test.
    if (void* data = queue.GetNode(nodeIndex).customData)
        static_cast<MeshRenderingData*>(data)->Release();
}

int32_t FillMeshRenderNode(BaseRenderer& renderer, RenderNode* nodes, const VisibleRendererRecord& record, Mesh& mesh, Mesh* additionalStreams,
                           int32_t rendererInstanceID, SharedGfxBuffer* stream0, SharedGfxBuffer* previousFrame)
{
    // Either dirty flag triggers the update, which comes before Init takes its references to the
    // mesh's data.
    if (mesh.GetMeshFlags() & (Mesh::kVerticesDirty | Mesh::kIndicesDirty))
        mesh.CreateDeviceBuffers();
    const int32_t index = renderer.FillRenderNode(nodes, record);
    // A negative index means no node was filled. Nothing has been retained yet, so returning needs
    // no cleanup.
    if (index < 0)
        return index;
    RenderNode& node = nodes[index];
    node.staticBatchKey = mesh.GetMeshID();
    auto* data = static_cast<MeshRenderingData*>(record.queue->AllocateRenderNodeData(sizeof(MeshRenderingData)));
    if (data == nullptr)
        return index; // the queue's pages are exhausted (logged): the node draws nothing
    // From here the record holds references, and the cleanup callback set below is what returns
    // them.
    data->Init(mesh, additionalStreams, rendererInstanceID, stream0, previousFrame);
    node.customData = data;
    node.drawFlags = 0;
    node.hasMeshRecord = true;
    node.drawCallback = &DrawMeshNode;
    node.batchDrawCallback = &RenderNodeRun;
    node.cleanupCallback = &CleanupMeshNode;
    return index;
}
