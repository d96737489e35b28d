/*
 * Turns one terrain patch into a queued draw. AddAsRenderNode brings the patch's buffers up to
 * date, fills a render node and hangs a QuadTreeNodeDrawData on it that holds a reference on each
 * buffer. DrawNode later works from that data alone, and ReleaseNodeData gives the references
 * back. Renderers live in blocks of the shared pool, so the pool has to exist before Create and
 * until the last renderer is deleted.
 */
#include "Runtime/Terrain/QuadTreeNodeRenderer.h"

#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/GfxDevice/DrawBatching.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/SharedGfxBuffer.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Memory/PoolAllocator.h"
#include "Runtime/Terrain/TerrainRenderer.h"

#include <new>

namespace quadtreenoderenderer_detail
{
// What a queued node draws with: its own references on both buffers.
struct QuadTreeNodeDrawData
{
    // Taken from the owner without a Retain; DrawNode skips the draw when it is null.
    VertexFormat* vertexFormat;
    SharedGfxBuffer* vertexBuffer;
    SharedGfxBuffer* indexBuffer;
    int32_t stride;
    // The index buffer's byte size over two, as an index takes two bytes: 3072 bytes give 1536
    // indices.
    int32_t indexCount;
};

// Null before initialisation and after clean-up; Create and operator delete both check for that.
PoolAllocator* s_Pool = nullptr;
StaticInitCleanupRegistration s_Registration(&InitializeQuadTreeNodeRendererPool, &CleanupQuadTreeNodeRendererPool, 0);
} // namespace quadtreenoderenderer_detail

using namespace quadtreenoderenderer_detail;

void InitializeQuadTreeNodeRendererPool(void*)
{
    // Bubbles of 3600 bytes, which the pool rounds up to a page.
    if (s_Pool == nullptr)
        s_Pool = new PoolAllocator(kMemTerrain, false, "QuadTreeNodeRenderer", uint32_t((sizeof(QuadTreeNodeRenderer) + 15) & ~size_t(15)), 3600, 16);
}

void CleanupQuadTreeNodeRendererPool(void*)
{
    // Deleting null does nothing, so a second clean-up is harmless, and the reset to null lets a
    // later initialisation build a new pool.
    delete s_Pool;
    s_Pool = nullptr;
}

PoolAllocator* GetQuadTreeNodeRendererPool() { return s_Pool; }

QuadTreeNodeRenderer* QuadTreeNodeRenderer::Create(TerrainRenderer& owner, QuadTreeNode& node)
{
    void* block = s_Pool != nullptr ? s_Pool->Allocate() : nullptr;
    if (block == nullptr)
        return nullptr;
    QuadTreeNodeRenderer* renderer = new (block) QuadTreeNodeRenderer();
    // The link carries a pointer back to its renderer, set before the owner's list can reach it.
    renderer->m_OwnerLink.user = renderer;
    owner.m_NodeRenderers.PushBack(renderer->m_OwnerLink);
    renderer->m_Owner = &owner;
    renderer->m_PatchNode = &node;
    return renderer;
}

QuadTreeNodeRenderer::~QuadTreeNodeRenderer()
{
    // The link may already be out of the owner's list, so it is removed only while it is in one.
    if (m_OwnerLink.IsInList())
        m_OwnerLink.RemoveFromList();
}

void QuadTreeNodeRenderer::operator delete(void* block)
{
    if (block != nullptr && s_Pool != nullptr)
        s_Pool->Deallocate(block);
}

void QuadTreeNodeRenderer::OnAssetDeleted()
{
    // With both pointers null, AddAsRenderNode returns -1 before it touches the owner or the node.
    m_Owner = nullptr;
    m_PatchNode = nullptr;
}

// Both pointers must be set, as they are dereferenced unchecked; AddAsRenderNode tests them first.
void QuadTreeNodeRenderer::UpdateBuffers()
{
    QuadTreeNode& node = *m_PatchNode;
    TerrainRenderer& owner = *m_Owner;
    const bool verticesDirty = (node.flags & kQuadTreeNodeVerticesDirty) != 0;
    if (verticesDirty && node.vertexBuffer != nullptr)
    {
        // The outdated buffer moves to the owner's pool instead of being released here.
        owner.vertexBufferPool.push_back(node.vertexBuffer);
        node.vertexBuffer = nullptr;
    }
    if (verticesDirty || node.vertexBuffer == nullptr)
    {
        // The dirty flag is cleared even if no buffer came back; the null pointer alone makes the
        // next call try again.
        node.vertexBuffer = owner.BuildVertexBuffer(node.x, node.y, node.level);
        node.flags &= uint8_t(~kQuadTreeNodeVerticesDirty);
    }
    if ((node.flags & kQuadTreeNodeIndicesDirty) != 0 || node.indexBuffer == nullptr)
    {
        node.indexBuffer = owner.GetIndexBuffer(node.stitchMask);
        node.flags &= uint8_t(~kQuadTreeNodeIndicesDirty);
    }
}

int32_t QuadTreeNodeRenderer::AddAsRenderNode(RenderNode* nodes, const VisibleRendererRecord& record)
{
    if (m_Owner == nullptr || m_PatchNode == nullptr)
        return -1;
    UpdateBuffers();
    // Without buffers (no device, or a mask whose strip could not be made) the patch draws
    // nothing.
    if (m_PatchNode->vertexBuffer == nullptr || m_PatchNode->indexBuffer == nullptr)
        return -1;
    const int32_t index = FillRenderNode(nodes, record);
    if (index < 0)
        return index;
    RenderNode& node = nodes[index];
    // The callbacks are set before the data is allocated, so a node without data still has both;
    // each returns early on null data.
    node.drawCallback = &DrawNode;
    node.cleanupCallback = &ReleaseNodeData;
    auto* data = static_cast<QuadTreeNodeDrawData*>(record.queue->AllocateRenderNodeData(sizeof(QuadTreeNodeDrawData)));
    if (data == nullptr)
        return index; // the queue's pages are exhausted (logged): the node draws nothing
    // These two references belong to the queued node and are matched by the two Release calls in
    // ReleaseNodeData.
    m_PatchNode->vertexBuffer->Retain();
    m_PatchNode->indexBuffer->Retain();
    *data = QuadTreeNodeDrawData{ m_Owner->GetVertexFormat(), m_PatchNode->vertexBuffer, m_PatchNode->indexBuffer, m_Owner->vertexStride,
                                  int32_t(m_PatchNode->indexBuffer->GetBuffer()->m_Desc.size / 2) };
    node.customData = data;
    return index;
}

void QuadTreeNodeRenderer::DrawNode(const BatchRunContext& context, int nodeIndex, uint32_t channelFlags, int)
{
    const RenderNode& node = context.nodes[nodeIndex];
    const auto* data = static_cast<const QuadTreeNodeDrawData*>(node.customData);
    if (data == nullptr || data->vertexFormat == nullptr)
        return;
    GfxDevice& device = *context.device;
    if (node.data.customProperties != nullptr)
        device.SetShaderValuesShared(*node.data.customProperties);
    MeshBuffers buffers;
    buffers.indexBuffer = data->indexBuffer->GetBuffer();
    buffers.streamCount = 1;
    buffers.streams[0].buffer = data->vertexBuffer->GetBuffer();
    buffers.streams[0].stride = uint32_t(data->stride);
    // Channels the shader asks for and the layout lacks come from the device's default streams.
    if (!AddDefaultVertexStreams(device, buffers, TerrainRenderer::kPatchVertexCount, channelFlags, data->vertexFormat->GetChannelMask()))
        return;
    VertexDeclaration* declaration = data->vertexFormat->GetVertexDeclaration(device, channelFlags);
    DrawRange range;
    range.topology = kPrimitiveTriangles;
    range.firstIndexByte = 0;
    range.indexCount = data->indexCount;
    range.baseVertex = 0;
    range.firstVertex = 0;
    range.vertexCount = TerrainRenderer::kPatchVertexCount;
    // The stream count is read again here because default streams may have joined the patch's own
    // one.
    device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, declaration, channelFlags);
}

void QuadTreeNodeRenderer::ReleaseNodeData(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    auto* data = static_cast<QuadTreeNodeDrawData*>(queue.GetNode(nodeIndex).customData);
    if (data == nullptr || data->vertexBuffer == nullptr)
        return;
    data->vertexBuffer->Release();
    data->indexBuffer->Release();
    // Clearing the pointers makes a repeated call return early instead of releasing twice. The
    // data block itself came from the queue and is not freed here.
    data->vertexBuffer = data->indexBuffer = nullptr;
}
