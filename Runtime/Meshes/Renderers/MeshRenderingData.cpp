#include "Runtime/Meshes/Renderers/MeshRenderingData.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/GfxDevice/DrawBatching.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"

void MeshRenderingData::Init(Mesh& meshAsset, Mesh* additionalStreams, int32_t instanceID, GfxBuffer* stream0, GfxBuffer* previousFrame)
{
    mesh = meshAsset.AcquireSharedMeshData();
    renderingData = &meshAsset.GetRenderingData();
    renderingData->Retain();
    if (additionalStreams != nullptr)
    {
        additionalStreamsMesh = additionalStreams->AcquireSharedMeshData();
        additionalRenderingData = &additionalStreams->GetRenderingData();
        additionalRenderingData->Retain();
    }
    else
    {
        additionalStreamsMesh = nullptr;
        additionalRenderingData = nullptr;
    }
    rendererInstanceID = instanceID;
    // Device buffers carry no count: the skinned renderer that hands them in keeps them for
    // the frame.
    stream0Replacement = stream0;
    previousFrameBuffer = previousFrame;
}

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
    *static_cast<RenderNodeMeshRecord*>(this) = RenderNodeMeshRecord();
}

void CleanupMeshNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    if (void* data = queue.GetNode(nodeIndex).customData)
        static_cast<MeshRenderingData*>(data)->Release();
}

int32_t FillMeshRenderNode(BaseRenderer& renderer, RenderNode* nodes, const VisibleRendererRecord& record, Mesh& mesh, Mesh* additionalStreams,
                           int32_t rendererInstanceID)
{
    if (mesh.GetMeshFlags() & (Mesh::kVerticesDirty | Mesh::kIndicesDirty))
        mesh.CreateDeviceBuffers();
    const int32_t index = renderer.FillRenderNode(nodes, record);
    RenderNode& node = nodes[index];
    node.staticBatchKey = mesh.GetMeshID();
    auto* data = static_cast<MeshRenderingData*>(record.queue->AllocateRenderNodeData(sizeof(MeshRenderingData)));
    data->Init(mesh, additionalStreams, rendererInstanceID, nullptr, nullptr);
    node.customData = data;
    node.drawFlags = kRenderNodeHasMeshRecord;
    node.batchDrawCallback = &RenderNodeRun;
    node.cleanupCallback = &CleanupMeshNode;
    return index;
}
