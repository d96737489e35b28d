// The culling scene: the process-wide list of every renderer that may be drawn, one SceneNode
// per renderer with a parallel array of world bounds and a visibility byte, addressed by the
// node's index (its SceneHandle). Cameras cull it, the render-node preparation reads its nodes,
// renderers enter and leave it through Renderer::AddToScene and Renderer::RemoveFromScene. While
// a culling or visibility pass runs the scene is locked (a counter): additions and removals wait
// in pending lists and are carried out by ProcessPending. Main thread; culling and preparation
// jobs read the node and bounds arrays while the main thread waits for them.
//
// When the active scene's occlusion culling data is bound, the first GetStaticNodeCount nodes
// are the data's objects in its order (node i is object i; objects without a live renderer get
// empty nodes), the rest are dynamic, and the scene keeps the data's portal states.
//
// Done here: nodes, bounds and visibility, the locked add and remove queues, the visibility
// passes that send the became-visible and became-invisible notifications once per frame, the
// previous-matrix snapshot of the transform updates, the plane and layer cull over node ranges,
// binding the occlusion data and forwarding portal states to the occlusion module.
// Not done here: the occlusion-aware culls (the camera's, RenderLoops/OcclusionCulling.h), the
// culling jobs themselves (the cameras cull the whole list on the main thread).
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class BaseRenderer;
namespace OcclusionKit
{
struct Tome;
}

// Index of a renderer's node in the culling scene, -1 for none.
typedef int32_t SceneHandle;

// Bits of SceneNode::flags.
enum SceneNodeFlags : uint32_t
{
    kSceneNodeLODGroupMask = 0x0FFFFFFFu,
    kSceneNodeWillRenderObject = 1u << 28, // the game object handles "OnWillRenderObject"
    kSceneNodePendingRemoval = 1u << 29,   // removed while the scene was locked
    kSceneNodeCastShadowsShift = 30,
    kSceneNodeCastShadowsMask = 3u << 30,
};

// Bits of a node's visibility byte.
enum SceneNodeVisibility : uint8_t
{
    kSceneVisibleThisFrame = 1,
    kSceneVisibleLastFrame = 2,
    kSceneNotifiedThisFrame = 4,
};

struct SceneNode
{
    BaseRenderer* renderer = nullptr; // null for an empty node
    int32_t layer = 0;
    int32_t occlusionIndex = -1;
    uint16_t lodDataIndex = 0;
    uint8_t lodMask = 0;
    uint8_t spare = 0;
    uint32_t flags = 0;

    uint32_t GetCastShadows() const { return flags >> kSceneNodeCastShadowsShift; }
    void SetCastShadows(uint32_t mode) { flags = (flags & ~kSceneNodeCastShadowsMask) | ((mode & 3u) << kSceneNodeCastShadowsShift); }
};
// The terrain module's interface names node arrays before the record is known.
static_assert(alignof(SceneNode) == 8, "dynamic_array<SceneNode, 8> is the scene's node array");

class CullingScene
{
public:
    CullingScene();
    ~CullingScene();
    CullingScene(const CullingScene&) = delete;
    CullingScene& operator=(const CullingScene&) = delete;

    // Unlocked: a new node with the renderer's render layer; locked: the add waits and -1 is
    // returned (the renderer's RefreshRenderState runs when the scene processes its pending work).
    SceneHandle AddRenderer(BaseRenderer& renderer);
    // The node's renderer (null for an empty node or a refused handle). Locked: the node is
    // marked and removed later, highest handle first; unlocked: the last node fills the gap
    // (static nodes are emptied instead). A handle outside the array logs "Invalid SceneHandle".
    BaseRenderer* RemoveRenderer(SceneHandle handle);
    // A queued add of this renderer is dropped (it was deactivated before the scene unlocked).
    void ForgetPendingAdd(BaseRenderer& renderer);
    SceneHandle AppendNode(BaseRenderer* renderer, int32_t layer);

    void SetLocked(bool locked) { m_LockCount += locked ? 1 : -1; }
    bool IsLocked() const { return m_LockCount > 0; }
    // The queued removals (highest handle first), then the queued adds, then a refresh asked
    // for while the scene was locked.
    void ProcessPending();
    // The refresh pass: every renderer in the scene reads its render state into its node again
    // (membership, sorting key, shadow-casting bits). Locked: it waits for ProcessPending.
    void RefreshAllRenderers();

    // After a cull: the visible nodes (static indices, then dynamic indices counted after the
    // static part) get their this-frame bit, and those not visible last frame and not yet
    // notified hear NotifyVisible, once however many culls see them in a frame.
    void MarkVisible(const int32_t* staticIndices, size_t staticCount, const int32_t* dynamicIndices, size_t dynamicCount);
    // The same for a list of visible renderers (their handles; renderers not in the scene are
    // skipped) and node indices of the whole array (a shadow-caster cull's lists), in one pass.
    void MarkVisibleRenderers(BaseRenderer* const* renderers, size_t count, const int32_t* nodes = nullptr, size_t nodeCount = 0);
    // Once per frame, at its end: nodes seen last frame and not this one hear NotifyInvisible;
    // this frame's bits become last frame's; then the pending work.
    void EndFrameVisibility();

    // Occlusion data. A request drops the binding at once (the data or the settings changed)
    // and the next rebuild binds the active scene's data, when the occlusion module exists.
    void RequestOcclusionRebuild();
    bool IsOcclusionRebuildRequested() const { return m_RebuildRequested; }
    void RebuildOcclusionData();
    // Drops the bound data and its portal states, forgets every node's object and every
    // portal's gate, and removes the empty nodes.
    void ResetOcclusionData();
    int32_t GetStaticNodeCount() const { return m_StaticNodeCount; }
    const OcclusionKit::Tome* GetOcclusionTome() const { return m_OcclusionTome; }
    const uint32_t* GetPortalStates() const { return m_PortalStates; }
    // A portal's gate state, through the occlusion module (nothing without bound data).
    void SetPortalState(int32_t portalIndex, bool open);

    // Every node renderer whose transform update frame is frame copies its world matrix into
    // its previous one (it did not move since).
    void SnapshotPreviousMatrices(int32_t frame);

    size_t GetNodeCount() const { return m_Nodes.size(); }
    SceneNode* GetNodes() { return m_Nodes.data(); }
    const SceneNode* GetNodes() const { return m_Nodes.data(); }
    SceneNode& GetNode(SceneHandle handle) { return m_Nodes[handle]; }
    const SceneNode& GetNode(SceneHandle handle) const { return m_Nodes[handle]; }
    AABB* GetBounds() { return m_Bounds.data(); }
    const AABB* GetBounds() const { return m_Bounds.data(); }
    uint8_t GetVisibility(SceneHandle handle) const { return m_Visibility[handle]; }
    const SceneNode* GetDynamicNodes() const { return m_Nodes.data() + m_StaticNodeCount; }
    const AABB* GetDynamicBounds() const { return m_Bounds.data() + m_StaticNodeCount; }
    size_t GetDynamicNodeCount() const { return m_Nodes.size() - static_cast<size_t>(m_StaticNodeCount); }
    size_t GetPendingAddCount() const { return m_PendingAdds.size(); }

    // The renderers of the nodes: the node count and the node's renderer (null when empty).
    size_t GetCount() const { return m_Nodes.size(); }
    BaseRenderer* GetRenderer(size_t index) const { return m_Nodes[index].renderer; }
    bool Contains(const BaseRenderer& renderer) const;

    // The frustum and layer cull of the nodes [begin, end): the indices of those whose bounds
    // are not wholly outside any plane (n . p + d >= 0 is inside) and whose layer is in the
    // mask, in node order, into visible (room for end - begin); returns their number. Empty
    // nodes and nodes waiting for removal are skipped. Ranges may be culled on job threads
    // while the main thread waits.
    size_t CullRange(const Plane* planes, int planeCount, uint32_t layerMask, size_t begin, size_t end, int32_t* visible) const;
    // The renderers of the whole scene's visible nodes, appended in node order (every layer).
    void Cull(const Plane* planes, int planeCount, std::vector<BaseRenderer*>& visible) const;

private:
    struct PendingAdd
    {
        BaseRenderer* renderer;
        uint8_t flag; // 1: no queued removal holds this renderer
    };
    void RemoveUnlocked(SceneHandle handle);
    void RefreshPendingAdd(BaseRenderer* renderer);
    void SwapNodes(size_t a, size_t b);

    dynamic_array<SceneNode> m_Nodes;
    dynamic_array<AABB> m_Bounds;
    dynamic_array<uint8_t> m_Visibility;
    dynamic_array<PendingAdd> m_PendingAdds;
    dynamic_array<SceneHandle> m_PendingRemovals;
    int32_t m_StaticNodeCount = 0;
    const OcclusionKit::Tome* m_OcclusionTome = nullptr; // the bound data's, not owned
    uint32_t* m_PortalStates = nullptr;                  // owned, culling label
    int32_t m_LockCount = 0;
    bool m_RebuildRequested = false;
    bool m_RefreshRequested = false;
};

// The process-wide culling scene, made on first use.
CullingScene& GetRendererScene();
// The renderer scene's refresh pass over the process-wide scene, in the form a callback list
// takes: the graphics start-up registers it in the graphics settings' changed list.
void RefreshRendererScene();
