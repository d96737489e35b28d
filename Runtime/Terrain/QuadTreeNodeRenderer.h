// QuadTreeNodeRenderer: the intermediate renderer through which one drawn node of a terrain's
// patch quad tree reaches the camera's render queue for one frame and one material. Its render
// node carries its own references on the node's vertex and index buffers, so the queued draw
// outlives the renderer and a pooled buffer is filled again only once no draw reads it. The
// renderers come from their own pool. Main thread; the draw runs where the queue is executed.
#pragma once

#include "Runtime/Camera/IntermediateRenderer.h"

class PoolAllocator;
class RenderNodeQueue;
class TerrainRenderer;
struct BatchRunContext;
struct QuadTreeNode;

class QuadTreeNodeRenderer : public IntermediateRenderer, public AssetUser
{
public:
    // A renderer linked to the node and its owner, from the pool; null without the pool. The
    // caller initialises it and hands it to a camera's list.
    static QuadTreeNodeRenderer* Create(TerrainRenderer& owner, QuadTreeNode& node);
    ~QuadTreeNodeRenderer() override;
    static void operator delete(void* block);

    int32_t AddAsRenderNode(RenderNode* nodes, const VisibleRendererRecord& record) override;
    // The node's buffers made current: a new vertex buffer when its vertices are out of date or
    // missing, the index buffer of its stitch mask when that changed or is missing.
    void UpdateBuffers();

    // The owner or its nodes went: the renderer queues nothing from now on.
    void OnAssetDeleted() override;
    void OnAssetChanged() override {}

    TerrainRenderer* GetOwner() const { return m_Owner; }
    QuadTreeNode* GetPatchNode() const { return m_PatchNode; }

    static void DrawNode(const BatchRunContext& context, int nodeIndex, uint32_t channelFlags, int subMesh);
    static void ReleaseNodeData(RenderNodeQueue& queue, uint32_t nodeIndex);

private:
    QuadTreeNodeRenderer() = default;

    AssetUserListNode m_OwnerLink;
    TerrainRenderer* m_Owner = nullptr;
    QuadTreeNode* m_PatchNode = nullptr;
};

// The renderers' pool ("QuadTreeNodeRenderer", one renderer a block), made by the terrain
// code's static initialisation and destroyed at its clean-up (both may run again; the clean-up
// must come after every camera's intermediate renderers were cleared).
PoolAllocator* GetQuadTreeNodeRendererPool();
void InitializeQuadTreeNodeRendererPool(void* userData);
void CleanupQuadTreeNodeRendererPool(void* userData);
