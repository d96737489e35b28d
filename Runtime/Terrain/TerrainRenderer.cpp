/*
 * Keeps one terrain's patches as a quadtree in a flat array, chooses which nodes to draw for a
 * camera and queues renderers for them. UpdateLOD marks nodes drawn, split or not drawn;
 * RestrictLODDifference then splits nodes that are too coarse beside finer ones, also in linked
 * trees; Render compares each state with the previous one to queue draws and recycle vertex
 * buffers. Each step must be finished for all linked trees before the next begins, since the later
 * two read neighbours' states. Queued node renderers point into the node array, so they are
 * notified before it is rebuilt or freed.
 */
#include "Runtime/Terrain/TerrainRenderer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/SharedGfxBuffer.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Meshes/Data/SharedMeshData.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/TriangleStrip.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Terrain/QuadTreeNodeRenderer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace terrainrenderer_detail
{
// Squared distance from a point to a box (0 inside).
float SqrDistanceToBox(const Vector3f& p, const Vector3f& center, const Vector3f& extent)
{
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        // How far the point lies beyond the box on this axis: point 10, centre 0 and extent 4 give
        // 6, which adds 36. Between the two faces the difference is negative and counts as 0.
        const float d = std::max(std::fabs(p[axis] - center[axis]) - extent[axis], 0.0f);
        sum += d * d;
    }
    return sum;
}
} // namespace terrainrenderer_detail

using namespace terrainrenderer_detail;

// The level count is read before BuildNodes because both the size of the array and every index
// into it follow from it.
TerrainRenderer::TerrainRenderer(int32_t terrainDataInstanceID, const Vector3f& position)
    : nodes(kMemTerrain), terrainPosition(position), terrainData(terrainDataInstanceID), vertexBufferPool(kMemTerrain)
{
    if (TerrainData* data = GetTerrainData())
        levels = data->GetHeightmap().GetLevels();
    SetupVertexLayout();
    BuildNodes();
}

TerrainRenderer::~TerrainRenderer()
{
    // Comes first, while the nodes that queued renderers point to still exist.
    NotifyAndClearAssetUsers(m_NodeRenderers, kAssetDeleted);
    // Moves every node's buffer into the pool, so that the loop below releases each buffer exactly
    // once, whether it was in use or spare.
    for (QuadTreeNode& node : nodes)
        ReleaseNodeVertices(node);
    for (SharedGfxBuffer* buffer : vertexBufferPool)
        buffer->Release();
    for (SharedGfxBuffer*& buffer : indexBuffers)
        if (buffer != nullptr)
            buffer->Release();
}

// The data is looked up by instance ID on every call instead of being kept as a pointer, so
// callers must be ready for null.
TerrainData* TerrainRenderer::GetTerrainData() const { return PPtr<TerrainData>::Dereference(terrainData); }

const TerrainRenderer* TerrainRenderer::GetNeighbor(int side) const
{
    switch (side)
    {
    case kLeft: return leftNeighbor;
    case kRight: return rightNeighbor;
    case kTop: return topNeighbor;
    case kBottom: return bottomNeighbor;
    default: return nullptr;
    }
}

// Links go one way: this sets what the tree sees on its sides, and the neighbour needs its own
// call to see it back. The pointers are not owned, so they have to be renewed or cleared before a
// neighbour goes away.
void TerrainRenderer::SetNeighbors(TerrainRenderer* left, TerrainRenderer* top, TerrainRenderer* right, TerrainRenderer* bottom)
{
    leftNeighbor = left;
    topNeighbor = top;
    rightNeighbor = right;
    bottomNeighbor = bottom;
}

void TerrainRenderer::SetupVertexLayout()
{
    // Channels not named below keep a dimension of 0, which marks them as absent.
    for (ChannelInfo& channel : vertexLayout)
        channel = ChannelInfo{ 0, 0, 0, 0 };
    // Position at byte 0, normal at 12 and coordinates at 24 are packed without gaps, so a vertex
    // ends at byte 32. BuildVertexBuffer writes through these same offsets.
    vertexLayout[kShaderChannelVertex] = ChannelInfo{ 0, 0, kChannelFormatFloat, 3 };
    vertexLayout[kShaderChannelNormal] = ChannelInfo{ 0, 12, kChannelFormatFloat, 3 };
    // The lightmap coordinates are the terrain coordinates.
    vertexLayout[kShaderChannelTexCoord0] = ChannelInfo{ 0, 24, kChannelFormatFloat, 2 };
    vertexLayout[kShaderChannelTexCoord1] = ChannelInfo{ 0, 24, kChannelFormatFloat, 2 };
    vertexStride = kVertexStride;
}

// ---- The tree -----------------------------------------------------------------------------------

int64_t TerrainRenderer::GetNodeIndex(int32_t x, int32_t y, int32_t level) const
{
    // Levels are stored finest first, and the offset counts the nodes of all finer levels. With
    // levels = 2, level 0 starts at (64 - 64) / 3 = 0, level 1 at (64 - 16) / 3 = 16 and the root
    // at (64 - 4) / 3 = 20. Node (1, 1) of level 1 is then 16 + 1 * 2 + 1 = 19.
    const int64_t offset = ((int64_t(1) << (2 * (levels + 1))) - (int64_t(1) << (2 * (levels - level + 1)))) / 3;
    return offset + int64_t(y) * (int64_t(1) << (levels - level)) + x;
}

void TerrainRenderer::BuildNodes()
{
    // Node renderers of this frame point into the array that is made again.
    NotifyAndClearAssetUsers(m_NodeRenderers, kAssetDeleted);
    // Saves the vertex buffers in the pool; clearing the array first would lose the only pointers
    // to them.
    for (QuadTreeNode& node : nodes)
        ReleaseNodeVertices(node);
    nodes.clear();
    nodes.resize(size_t(GetNodeCount(levels)));
    const TerrainData* data = GetTerrainData();
    const Heightmap* heightmap = data != nullptr ? &data->GetHeightmap() : nullptr;
    for (int32_t level = 0; level <= levels; ++level)
    {
        // Nodes per side at this level: with levels = 2 there are 4, 2 and 1.
        const int32_t n = 1 << (levels - level);
        for (int32_t y = 0; y < n; ++y)
            for (int32_t x = 0; x < n; ++x)
            {
                QuadTreeNode& node = nodes[size_t(GetNodeIndex(x, y, level))];
                node.x = x;
                node.y = y;
                node.level = level;
                // A heightmap whose level count has changed since would be asked for patches it
                // does not have, so its errors and bounds are left out until RebuildNodes takes
                // over the new count.
                if (heightmap != nullptr && heightmap->GetLevels() == levels)
                {
                    node.error = heightmap->GetPrecomputedError(x, y, level);
                    const AABB bounds = heightmap->GetPatchBounds(x, y, level);
                    // Node bounds are kept in world space, ready for distances to the camera. They
                    // are therefore tied to the position given at construction.
                    node.boundsCenter = bounds.m_Center + terrainPosition;
                    node.boundsExtent = bounds.m_Extent;
                }
            }
    }
}

void TerrainRenderer::ResetNodes()
{
    for (QuadTreeNode& node : nodes)
    {
        if (node.vertexBuffer != nullptr)
            ReleaseNodeVertices(node);
        // The previous state is reset as well: left at drawn, it would make the next Render take
        // the node for one that still has its vertices and not mark them dirty.
        node.state = node.previousState = kQuadTreeNodeNotDrawn;
    }
}

void TerrainRenderer::RefreshNodeErrors()
{
    const TerrainData* data = GetTerrainData();
    // Node coordinates are valid only for a heightmap with the same level count.
    if (data == nullptr || data->GetHeightmap().GetLevels() != levels)
        return;
    for (QuadTreeNode& node : nodes)
    {
        node.error = data->GetHeightmap().GetPrecomputedError(node.x, node.y, node.level);
        // The errors follow from the heights, so vertices filled from the old heights are marked
        // to be filled again.
        node.flags |= kQuadTreeNodeVerticesDirty;
    }
}

void TerrainRenderer::RebuildNodes()
{
    ResetNodes();
    const TerrainData* data = GetTerrainData();
    // Must be set before BuildNodes. Without data the tree shrinks to a single root node.
    levels = data != nullptr ? data->GetHeightmap().GetLevels() : 0;
    BuildNodes();
}

// Accepts coordinates up to one step outside the tree on either axis and follows the links there.
// With n = 4, x = -1 becomes x = 3 in the left tree. Anything farther out gives null.
QuadTreeNode* TerrainRenderer::FindNode(int32_t x, int32_t y, int32_t level)
{
    if (level < 0 || level > levels)
        return nullptr;
    const int32_t n = 1 << (levels - level);
    TerrainRenderer* tree = this;
    if (x == -1)
    {
        tree = leftNeighbor;
        x = n - 1;
    }
    else if (x == n)
    {
        tree = rightNeighbor;
        x = 0;
    }
    else if (x < -1 || x > n)
        return nullptr;
    // The y step below goes through this pointer, so a missing side link ends the search here.
    if (tree == nullptr)
        return nullptr;
    // Starts from the tree reached along x, so a diagonal step such as (-1, n) leads to the top
    // neighbour of the left neighbour.
    if (y == n)
    {
        tree = tree->topNeighbor;
        y = 0;
    }
    else if (y == -1)
    {
        tree = tree->bottomNeighbor;
        y = n - 1;
    }
    else if (y < -1 || y > n)
        return nullptr;
    // Linked trees have the same level count (the manager drops any other link); a tree whose
    // nodes are not built is no neighbour.
    if (tree == nullptr || tree->levels != levels || tree->nodes.size() != size_t(GetNodeCount(levels)))
        return nullptr;
    return &tree->nodes[size_t(tree->GetNodeIndex(x, y, level))];
}

// Unlike FindNode, it also reports which tree holds the node, because a caller that wants the
// node's parent has to index that tree's array. It crosses one side only, and x is tested before
// y.
QuadTreeNode* TerrainRenderer::FindNodeAndTree(int32_t x, int32_t y, int32_t level, TerrainRenderer*& tree)
{
    tree = nullptr;
    if (level < 0 || level > levels)
        return nullptr;
    const int32_t n = 1 << (levels - level);
    TerrainRenderer* hop = this;
    if (x < 0)
    {
        hop = leftNeighbor;
        x += n;
    }
    else if (x >= n)
    {
        hop = rightNeighbor;
        x -= n;
    }
    else if (y >= n)
    {
        hop = topNeighbor;
        y -= n;
    }
    else if (y < 0)
    {
        hop = bottomNeighbor;
        y += n;
    }
    if (hop == nullptr)
        return nullptr;
    // The coordinates now count from the corner of the tree reached, whose own size and level
    // checks apply.
    QuadTreeNode* node = hop->FindNode(x, y, level);
    // Set only together with a node, so a caller that got a node may use the tree without testing
    // it.
    if (node != nullptr)
        tree = hop;
    return node;
}

namespace terrainrenderer_detail
{
// Top means growing y, and whatever is not left, right or top steps towards the bottom.
void StepInDirection(int direction, int32_t& x, int32_t& y)
{
    switch (direction)
    {
    case TerrainRenderer::kLeft: --x; break;
    case TerrainRenderer::kRight: ++x; break;
    case TerrainRenderer::kTop: ++y; break;
    default: --y; break;
    }
}
} // namespace terrainrenderer_detail

// Gives the node of the same level across that side, whatever its state, or null where the terrain
// ends without a link.
QuadTreeNode* TerrainRenderer::GetNeighbourNode(const QuadTreeNode& node, int direction)
{
    int32_t x = node.x, y = node.y;
    StepInDirection(direction, x, y);
    return FindNode(x, y, node.level);
}

QuadTreeNode* TerrainRenderer::GetNeighbourNodeAndTree(const QuadTreeNode& node, int direction, TerrainRenderer*& tree)
{
    int32_t x = node.x, y = node.y;
    StepInDirection(direction, x, y);
    return FindNodeAndTree(x, y, node.level, tree);
}

// Bit 0 of the child number selects x and bit 1 selects y: child 3 of node (1, 0) is (3, 1) one
// level down. A level 0 node has none and gives null, so callers that dereference the result must
// stop above level 0.
QuadTreeNode* TerrainRenderer::GetChild(const QuadTreeNode& node, int child)
{
    if (node.level <= 0)
        return nullptr;
    return &nodes[size_t(GetNodeIndex(2 * node.x + (child & 1), 2 * node.y + (child >> 1), node.level - 1))];
}

// ---- Selection ----------------------------------------------------------------------------------

void TerrainRenderer::UpdateLOD(const Camera& camera, int32_t maximumLOD, float pixelError, float baseMapDistance)
{
    TerrainLODCamera view;
    const Transform* transform = camera.GetTransformPtr();
    // A camera without a transform is taken to stand at the origin.
    view.position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    view.nearClip = camera.GetNear();
    view.fieldOfView = camera.GetFieldOfView();
    view.pixelHeight = camera.GetPixelRect().height;
    UpdateLOD(view, maximumLOD, pixelError, baseMapDistance);
}

void TerrainRenderer::UpdateLOD(const TerrainLODCamera& camera, int32_t maximumLOD, float pixelError, float baseMapDistance)
{
    // This is the finest level the descent may reach, so a larger value means coarser terrain.
    // Keeping it within 0 to levels guarantees that SelectLOD stops before it asks a level 0 node
    // for children.
    maxLevel = maximumLOD < 0 ? 0 : std::min(levels, maximumLOD);
    const float nearClip = camera.nearClip;
    // Half the field of view, turned from degrees into radians: 60 becomes 30 degrees, about
    // 0.524.
    const float halfAngle = camera.fieldOfView * 0.5f / 360.0f * 2.0f * 3.14159265358979f;
    // Turns a height error into the distance below which it spans more than the allowed pixels.
    // With a field of view of 90 (tangent 1), a pixel error of 5 and a height of 1000 the factor
    // is 1 / 0.01 = 100, so a node with an error of 2 is split within 200 units.
    errorFactor = nearClip / std::fabs(nearClip * std::tan(halfAngle)) / (2.0f * pixelError / camera.pixelHeight);
    // Kept, like the camera position, because ForceSplitAncestor marks further nodes after
    // selection and needs the same values.
    sqrBaseMapDistance = baseMapDistance * baseMapDistance;
    cameraPosition = camera.position;
    if (!nodes.empty())
        SelectLOD(GetRoot());
}

void TerrainRenderer::SetSubtreeState(QuadTreeNode& node, int32_t state)
{
    if (node.level == 0)
        return;
    for (int child = 0; child < 4; ++child)
    {
        QuadTreeNode& c = *GetChild(node, child);
        // A child already in this state is not entered. That relies on everything below a node
        // that is not drawn being not drawn too.
        if (c.state == state)
            continue;
        c.state = state;
        SetSubtreeState(c, state);
    }
}

// Keeps the rule that nothing below a drawn node is drawn or split, so every spot is covered by
// one node only.
void TerrainRenderer::MarkDrawn(QuadTreeNode& node)
{
    node.state = kQuadTreeNodeDrawn;
    const float d2 = SqrDistanceToBox(cameraPosition, node.boundsCenter, node.boundsExtent);
    // Only the near bit is replaced, since the dirty bits must last until the buffers are
    // refreshed. The bit later decides between the splat passes and the base map.
    node.flags = uint8_t((node.flags & ~kQuadTreeNodeNear) | (d2 < sqrBaseMapDistance ? kQuadTreeNodeNear : 0));
    SetSubtreeState(node, kQuadTreeNodeNotDrawn);
}

void TerrainRenderer::SelectLOD(QuadTreeNode& node)
{
    const float d2 = SqrDistanceToBox(cameraPosition, node.boundsCenter, node.boundsExtent);
    const float reach = errorFactor * node.error;
    // Compares squares to save a root. A node whose box contains the camera has a distance of 0
    // and is always split down to maxLevel.
    if (d2 > reach * reach || node.level == maxLevel)
    {
        MarkDrawn(node);
        return;
    }
    node.state = kQuadTreeNodeSplit;
    for (int child = 0; child < 4; ++child)
        SelectLOD(*GetChild(node, child));
}

// Works from the finer side: each drawn node looks across its four sides for areas covered by
// something too coarse. The coarser node has no need to look for finer ones.
void TerrainRenderer::RestrictLODDifference(QuadTreeNode& node)
{
    // The area belongs to a drawn ancestor, which makes the check itself.
    if (node.state == kQuadTreeNodeNotDrawn)
        return;
    if (node.state == kQuadTreeNodeSplit)
    {
        for (int child = 0; child < 4; ++child)
            RestrictLODDifference(*GetChild(node, child));
        return;
    }
    for (int direction = 0; direction < 4; ++direction)
    {
        TerrainRenderer* tree = nullptr;
        QuadTreeNode* neighbour = GetNeighbourNodeAndTree(node, direction, tree);
        // A neighbour that is drawn has the same level, and one that is split is finer and checks
        // from its own side. A root has no parent to look at, so it is skipped too.
        if (neighbour == nullptr || neighbour->state != kQuadTreeNodeNotDrawn || neighbour->level >= tree->levels)
            continue;
        // The neighbour area is covered by a drawn node: when even its parent is covered, that
        // node is two or more levels coarser and must split.
        QuadTreeNode& parent = tree->nodes[size_t(tree->GetNodeIndex(neighbour->x / 2, neighbour->y / 2, neighbour->level + 1))];
        // Example: beside a drawn level 0 node lies a drawn level 2 node. The level 0 neighbour
        // and its level 1 parent are both not drawn, so the level 2 node is split and its level 1
        // children take over.
        if (parent.state == kQuadTreeNodeNotDrawn)
            tree->ForceSplitAncestor(parent);
    }
}

// Splits the drawn node above until the given node is itself drawn. It has to be called on the
// tree that owns the node, as it indexes that tree's array.
void TerrainRenderer::ForceSplitAncestor(QuadTreeNode& node)
{
    if (node.level >= levels)
        return;
    QuadTreeNode& ancestor = nodes[size_t(GetNodeIndex(node.x / 2, node.y / 2, node.level + 1))];
    // With the drawn node farther up, the levels are split from the top down, one at a time, until
    // the direct parent is drawn.
    if (ancestor.state == kQuadTreeNodeNotDrawn)
        ForceSplitAncestor(ancestor);
    // Nothing drawn directly above means there is nothing to split, for instance when the tree has
    // had no selection yet.
    if (ancestor.state != kQuadTreeNodeDrawn)
        return;
    // All four children are marked before any is restricted, because the restriction reads the
    // states of siblings.
    for (int child = 0; child < 4; ++child)
        MarkDrawn(*GetChild(ancestor, child));
    // The new nodes are finer than what was here and may now lie two levels below a neighbour on
    // another side, so the split can spread, also into linked trees.
    for (int child = 0; child < 4; ++child)
        RestrictLODDifference(*GetChild(ancestor, child));
    // Until this point the ancestor still reads as drawn, which the parent test in
    // RestrictLODDifference treats like split: only a parent that is not drawn causes more
    // splitting.
    ancestor.state = kQuadTreeNodeSplit;
}

// A set bit leaves that edge at full resolution, and a clear bit asks for an edge that fits a
// neighbour one level coarser. With equal neighbours all round the mask is 15. It is only
// meaningful after restriction, since the mask cannot express a larger difference.
int32_t TerrainRenderer::GetStitchMask(const QuadTreeNode& node)
{
    int32_t mask = 0;
    for (int direction = 0; direction < 4; ++direction)
    {
        const QuadTreeNode* neighbour = GetNeighbourNode(node, direction);
        // A missing neighbour leaves nothing to fit to, and a split one fits itself to this node,
        // so both keep the full edge.
        if (neighbour == nullptr || neighbour->state != kQuadTreeNodeNotDrawn)
            mask |= 1 << direction;
    }
    return mask;
}

// ---- Rendering ----------------------------------------------------------------------------------

void TerrainRenderer::Render(QuadTreeNode& node, const Heightmap& heightmap, const TerrainRenderParameters& parameters)
{
    const int32_t s = node.state, p = node.previousState;
    if (s == kQuadTreeNodeDrawn)
    {
        const int32_t mask = GetStitchMask(node);
        // A node that was not drawn last time gave its vertex buffer back, so its vertices have to
        // be made again.
        if (p != kQuadTreeNodeDrawn)
            node.flags |= kQuadTreeNodeVerticesDirty;
        // A change of neighbour level affects only which index buffer is used; the vertices stay
        // valid.
        if (mask != node.stitchMask)
        {
            node.stitchMask = mask;
            node.flags |= kQuadTreeNodeIndicesDirty;
        }
        // Near nodes queue one renderer per splat pass, so three pass materials mean three draws
        // of the same patch; far ones queue a single draw with the base map.
        if ((node.flags & kQuadTreeNodeNear) != 0)
        {
            for (int32_t i = 0; i < parameters.passMaterialCount; ++i)
                AddNodeRenderer(node, parameters.passMaterials[i], parameters);
        }
        else
            AddNodeRenderer(node, parameters.baseMapMaterial, parameters);
        // The children drawn last time are no longer visited by Render, so their buffers have to
        // be collected from here.
        if (p == kQuadTreeNodeSplit)
            for (int child = 0; child < 4; ++child)
                ReleaseSubtree(*GetChild(node, child));
    }
    else if (s == kQuadTreeNodeSplit)
    {
        // The children draw this area now and bring their own vertices.
        if (p == kQuadTreeNodeDrawn)
            ReleaseNodeVertices(node);
        for (int child = 0; child < 4; ++child)
            Render(*GetChild(node, child), heightmap, parameters);
    }
    else
    {
        if (p == kQuadTreeNodeDrawn)
            ReleaseNodeVertices(node);
        else if (p == kQuadTreeNodeSplit)
            for (int child = 0; child < 4; ++child)
                ReleaseSubtree(*GetChild(node, child));
    }
    // Written last, as the next pass compares against it.
    node.previousState = s;
}

// Follows the previous states, not the current ones: selection has already reset those, and the
// buffers are where the last Render drew.
void TerrainRenderer::ReleaseSubtree(QuadTreeNode& node)
{
    if (node.previousState == kQuadTreeNodeSplit)
    {
        for (int child = 0; child < 4; ++child)
            ReleaseSubtree(*GetChild(node, child));
    }
    else if (node.previousState == kQuadTreeNodeDrawn)
        ReleaseNodeVertices(node);
    node.previousState = kQuadTreeNodeNotDrawn;
}

// The buffer goes to the back of the pool for reuse instead of being freed. The index buffer is
// only forgotten, with no release here. The dirty bits are cleared too, so a caller that wants
// them set must do so afterwards.
void TerrainRenderer::ReleaseNodeVertices(QuadTreeNode& node)
{
    if (node.vertexBuffer != nullptr)
        vertexBufferPool.push_back(node.vertexBuffer);
    node.vertexBuffer = nullptr;
    node.indexBuffer = nullptr;
    node.flags &= uint8_t(~(kQuadTreeNodeVerticesDirty | kQuadTreeNodeIndicesDirty));
}

void TerrainRenderer::AddNodeRenderer(QuadTreeNode& node, Material* material, const TerrainRenderParameters& parameters)
{
    if (parameters.renderers == nullptr)
        return;
    QuadTreeNodeRenderer* renderer = QuadTreeNodeRenderer::Create(*this, node);
    if (renderer == nullptr)
        return;
    Matrix4x4f world;
    world.SetTranslate(terrainPosition);
    // Node bounds are in world space, while the renderer takes a local box along with the
    // translation, so the position is taken off again.
    const AABB local(node.boundsCenter - terrainPosition, node.boundsExtent);
    renderer->Initialize(world, local, material != nullptr ? material->GetInstanceID() : 0, parameters.layer, parameters.castShadows ? 2u : 0u, true);
    RendererData& data = renderer->GetRendererData();
    data.node.SetReflectionProbeUsage(uint32_t(parameters.reflectionProbeUsage));
    renderer->SetProbeAnchor(parameters.probeAnchor != nullptr ? parameters.probeAnchor->GetInstanceID() : 0);
    // 0xFFFF means no lightmap and is handed on as -1; other values pass unchanged.
    renderer->SetLightmapIndex(lightmapIndex[0] == 0xFFFF ? -1 : lightmapIndex[0], 0);
    renderer->SetLightmapIndex(lightmapIndex[1] == 0xFFFF ? -1 : lightmapIndex[1], 1);
    renderer->SetLightmapScaleOffset(0, lightmapScaleOffset[0]);
    renderer->SetLightmapScaleOffset(1, lightmapScaleOffset[1]);
    renderer->SetCustomProperties(customProperties);
    parameters.renderers->Add(*renderer);
}

// ---- Buffers ------------------------------------------------------------------------------------

SharedGfxBuffer* TerrainRenderer::BuildVertexBuffer(int32_t x, int32_t y, int32_t level)
{
    GfxDevice* device = GetMainGfxDevice();
    const TerrainData* data = GetTerrainData();
    if (device == nullptr || data == nullptr)
        return nullptr;
    const uint64_t size = uint64_t(vertexStride) * kPatchVertexCount;
    SharedGfxBuffer* buffer = nullptr;
    if (!vertexBufferPool.empty())
    {
        // Oldest first: the buffer most likely no queued draw still reads.
        SharedGfxBuffer* oldest = vertexBufferPool[0];
        // Taken out of the pool before it is examined, so the buffer is either reused or released
        // and never stays behind. At most one pooled buffer is tried per call.
        vertexBufferPool.erase(vertexBufferPool.begin());
        const BufferDesc& desc = oldest->GetBuffer()->m_Desc;
        // A count of 1 means that only the pool held it. With a higher count something else still
        // uses the contents, so the pool just drops its reference and a new buffer is made.
        if (oldest->GetRefCount() == 1 && desc.size == size && desc.target == kGfxBufferTargetVertex && desc.updateMode == kGfxBufferModeDynamic)
            buffer = oldest;
        else
            oldest->Release();
    }
    if (buffer == nullptr)
    {
        BufferDesc desc;
        desc.size = size;
        desc.target = kGfxBufferTargetVertex;
        desc.updateMode = kGfxBufferModeDynamic;
        GfxBuffer* made = device->CreateBuffer(desc, nullptr, 0);
        if (made == nullptr)
            return nullptr;
        buffer = ORVEX_NEW(SharedGfxBuffer, kMemGeometry)(*device, made);
    }
    uint8_t* block = static_cast<uint8_t*>(ORVEX_MALLOC_ALIGNED(kMemTempAlloc, size_t(size), 32));
    float* base = reinterpret_cast<float*>(block);
    // The layout's offsets are in bytes and the pointer counts floats, hence the division: normals
    // start at float 3 and coordinates at float 6. The strides stay in bytes.
    data->GetHeightmap().FillPatchVertices(x, y, level, base + vertexLayout[kShaderChannelVertex].offset / 4, size_t(vertexStride),
                                           base + vertexLayout[kShaderChannelNormal].offset / 4, size_t(vertexStride),
                                           base + vertexLayout[kShaderChannelTexCoord0].offset / 4, size_t(vertexStride), this);
    device->UpdateBuffer(buffer->GetBuffer(), block, 0);
    ORVEX_FREE(kMemTempAlloc, block);
    // The caller receives the reference; ReleaseNodeVertices later hands it to the pool.
    return buffer;
}

SharedGfxBuffer* TerrainRenderer::GetIndexBuffer(int32_t mask)
{
    // Keeps the index within the 16 possible combinations of four edges. Each buffer is made on
    // first use and shared by all patches with that mask.
    mask &= 15;
    if (indexBuffers[mask] != nullptr)
        return indexBuffers[mask];
    GfxDevice* device = GetMainGfxDevice();
    if (device == nullptr)
        return nullptr;
    uint32_t count = 0;
    const uint16_t* strip = GetPatchIndexStrip(mask, count);
    dynamic_array<uint16_t> list(kMemTempAlloc);
    // The patch comes as a triangle strip, and the buffer stores it as a plain triangle list.
    if (strip != nullptr)
        Destripify(strip, count, list);
    // A failure is not remembered, so the next call tries again.
    if (list.empty())
        return nullptr;
    BufferDesc desc;
    desc.size = uint64_t(list.size()) * 2;
    desc.target = kGfxBufferTargetIndex;
    desc.updateMode = kGfxBufferModeImmutable;
    GfxBuffer* made = device->CreateBuffer(desc, list.data(), 0);
    if (made == nullptr)
        return nullptr;
    indexBuffers[mask] = ORVEX_NEW(SharedGfxBuffer, kMemGeometry)(*device, made);
    return indexBuffers[mask];
}

VertexFormat* TerrainRenderer::GetVertexFormat()
{
    // Looked up once; the format belongs to the manager, which is why ReleaseBuffers only drops
    // the pointer.
    if (vertexFormat == nullptr)
        vertexFormat = GetMeshVertexFormatManager().GetVertexFormat(vertexLayout);
    return vertexFormat;
}

void TerrainRenderer::ReleaseBuffers()
{
    NotifyAndClearAssetUsers(m_NodeRenderers, kAssetDeleted);
    for (QuadTreeNode& node : nodes)
    {
        ReleaseNodeVertices(node);
        // Has to follow ReleaseNodeVertices, which clears both bits. Nodes that stay drawn would
        // otherwise not be refilled, as Render marks only newly drawn ones.
        node.flags |= kQuadTreeNodeVerticesDirty | kQuadTreeNodeIndicesDirty;
    }
    for (SharedGfxBuffer* buffer : vertexBufferPool)
        buffer->Release();
    // Empties the pool so that the destructor does not release the same buffers again.
    vertexBufferPool.clear_dealloc();
    for (SharedGfxBuffer*& buffer : indexBuffers)
    {
        if (buffer != nullptr)
            buffer->Release();
        // Cleared for the same reason, and so that GetIndexBuffer makes a new one when asked.
        buffer = nullptr;
    }
    vertexFormat = nullptr;
}

// ---- Standalone meshes --------------------------------------------------------------------------

void TerrainRenderer::CreatePatchMeshes(dynamic_array<Mesh*>& out)
{
    // Emptied before the first exit, so a terrain without data yields no meshes instead of old
    // ones.
    out.clear();
    const TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return;
    const Heightmap& heightmap = data->GetHeightmap();
    // Counts finest patches per side from the heightmap itself: 2 levels give 4 a side and 16
    // meshes.
    const int32_t n = 1 << heightmap.GetLevels();
    out.resize(size_t(n) * size_t(n), nullptr);
    uint32_t stripCount = 0;
    // Every mesh is a level 0 patch, so no edge meets a coarser one and the mask with all four
    // bits set fits them all.
    const uint16_t* strip = GetPatchIndexStrip(15, stripCount);
    // Shared by all patches and overwritten in full for each, so they can stay uninitialised.
    dynamic_array<Vector3f> positions(kMemTempAlloc), normals(kMemTempAlloc);
    dynamic_array<Vector2f> uvs(kMemTempAlloc);
    positions.resize_uninitialized(kPatchVertexCount);
    normals.resize_uninitialized(kPatchVertexCount);
    uvs.resize_uninitialized(kPatchVertexCount);
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x)
        {
            Mesh* mesh = Object::Produce<Mesh>(0, kMemTerrain);
            mesh->ResetToDefaults();
            mesh->AwakeAfterLoad(4);
            mesh->SetHideFlags(kHideAndDontSave);
            mesh->SetName(FormatString("%s[%i][%i]", data->GetName(), x, y).c_str());
            // Level 0 is full detail. The positions come without the terrain's place in the world,
            // and no renderer is passed along, unlike in BuildVertexBuffer.
            heightmap.FillPatchVertices(x, y, 0, &positions[0].x, sizeof(Vector3f), &normals[0].x, sizeof(Vector3f), &uvs[0].x, sizeof(Vector2f), nullptr);
            mesh->SetVertices(positions.data(), kPatchVertexCount);
            mesh->SetNormals(normals.data(), kPatchVertexCount);
            mesh->SetUVs(0, &uvs[0].x, 2, kPatchVertexCount);
            if (strip != nullptr && stripCount > 0)
                mesh->SetIndices(strip, stripCount, 0, kPrimitiveTriangleStrip, Mesh::kIndices16Bit);
            mesh->SetBounds(heightmap.GetPatchBounds(x, y, 0));
            mesh->RecalculateBounds();
            // Row by row: with n = 4, patch (1, 2) is entry 2 * 4 + 1 = 9.
            out[size_t(y) * size_t(n) + size_t(x)] = mesh;
        }
}

void TerrainRenderer::CollectPatchMeshData(dynamic_array<SharedMeshData*>& out, const AABB& box)
{
    out.clear();
    const TerrainData* data = GetTerrainData();
    if (data == nullptr || nodes.empty())
        return;
    uint32_t stripCount = 0;
    const uint16_t* strip = GetPatchIndexStrip(15, stripCount);
    const Vector3f boxMin = box.GetMin(), boxMax = box.GetMax();
    const int32_t n = 1 << levels;
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x)
        {
            const QuadTreeNode& node = nodes[size_t(GetNodeIndex(x, y, 0))];
            // These bounds already include the terrain position, so the box must be given in world
            // space.
            const Vector3f nodeMin = node.boundsCenter - node.boundsExtent, nodeMax = node.boundsCenter + node.boundsExtent;
            bool overlaps = true;
            // The comparisons are strict, so a patch that only touches the box is left out: one
            // reaching from 0 to 16 does not overlap a box that starts at 16.
            for (int axis = 0; axis < 3; ++axis)
                overlaps = overlaps && nodeMin[axis] < boxMax[axis] && nodeMax[axis] > boxMin[axis];
            if (!overlaps)
                continue;
            // Made anew for each overlapping patch and handed to the caller through the list.
            SharedMeshData* mesh = ORVEX_NEW(SharedMeshData, kMemVertexData)(kMemVertexData);
            // Only the position channel is allocated; normals and coordinates are left out.
            mesh->m_VertexData.Resize(kPatchVertexCount, 1u << kShaderChannelVertex, 0, kSingleStreamLayout, GetDefaultChannelFormats());
            uint32_t stride = 0;
            uint8_t* positions = mesh->m_VertexData.GetChannelPointer(kShaderChannelVertex, 0, &stride);
            data->GetHeightmap().FillPatchPositions(x, y, 0, reinterpret_cast<float*>(positions), stride);
            // The buffer is sized in bytes, two for each 16-bit index.
            mesh->m_IndexBuffer.resize_uninitialized(size_t(stripCount) * 2);
            // Without indices the strip may be null, so nothing is copied then.
            if (stripCount > 0)
                std::memcpy(mesh->m_IndexBuffer.data(), strip, size_t(stripCount) * 2);
            SubMesh sub;
            sub.firstByte = 0;
            sub.indexCount = stripCount;
            sub.topology = kPrimitiveTriangleStrip;
            sub.firstVertex = 0;
            sub.vertexCount = kPatchVertexCount;
            sub.localAABB = AABB(node.boundsCenter, node.boundsExtent);
            mesh->m_SubMeshes.push_back(sub);
            out.push_back(mesh);
        }
}
