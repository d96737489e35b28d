// TerrainRenderer: the patch renderer of one terrain for one camera. It keeps one record per
// node of the heightmap's patch quad tree, chooses each frame the cut of nodes to draw by
// screen-space error, keeps drawn neighbours within one level of each other (also across the
// linked renderers of neighbouring terrains), stitches the sides that meet a coarser
// neighbour, and queues one QuadTreeNodeRenderer per drawn node and material into the camera's
// intermediate renderers. Each drawn node owns a pooled vertex buffer of its 289 vertices and
// borrows the renderer's index buffer of its stitch mask. Main thread; the buffers reach the
// render thread through their reference counts.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Meshes/Data/VertexChannels.h"
#include "Runtime/Objects/AssetUser.h"

#include <cstdint>

class Camera;
class Heightmap;
class IntermediateRendererList;
class Material;
class Mesh;
class ShaderPropertySheet;
class SharedGfxBuffer;
class SharedMeshData;
class TerrainData;
class Transform;
class VertexFormat;

enum QuadTreeNodeState : int32_t
{
    kQuadTreeNodeNotDrawn = 0, // covered by a drawn ancestor, or not visited
    kQuadTreeNodeSplit = 1,    // its children are looked at
    kQuadTreeNodeDrawn = 2,    // a leaf of this frame's cut
};

enum QuadTreeNodeFlags : uint8_t
{
    kQuadTreeNodeNear = 1,           // within the base-map distance: drawn with the splat passes
    kQuadTreeNodeVerticesDirty = 2,  // the vertices must be built again
    kQuadTreeNodeIndicesDirty = 4,   // the stitch mask changed
};

// One tree node, one patch.
struct QuadTreeNode
{
    SharedGfxBuffer* indexBuffer = nullptr;  // borrowed: one of the renderer's 16
    SharedGfxBuffer* vertexBuffer = nullptr; // one reference, owned
    int32_t stitchMask = 0;
    float error = 0.0f; // world units
    int32_t state = kQuadTreeNodeNotDrawn;
    int32_t previousState = kQuadTreeNodeNotDrawn; // the state the last render pass drew
    int32_t x = 0, y = 0, level = 0;
    Vector3f boundsCenter = Vector3f(0, 0, 0); // world
    Vector3f boundsExtent = Vector3f(0, 0, 0);
    uint8_t flags = 0;
};

// What the level-of-detail selection reads of a camera.
struct TerrainLODCamera
{
    Vector3f position = Vector3f(0, 0, 0);
    float nearClip = 0.3f;
    float fieldOfView = 60.0f; // vertical, degrees
    float pixelHeight = 0.0f;
};

// What one render pass draws with, for every drawn node.
struct TerrainRenderParameters
{
    IntermediateRendererList* renderers = nullptr; // the camera's intermediate renderers
    int32_t layer = 0;
    bool castShadows = true;
    int32_t reflectionProbeUsage = 0; // 0-3
    Transform* probeAnchor = nullptr;
    Material* const* passMaterials = nullptr; // the splat passes, for near nodes
    int32_t passMaterialCount = 0;
    Material* baseMapMaterial = nullptr; // for the others
};

class TerrainRenderer
{
public:
    // The sides, as node directions: -x, +x, +y (+z, top), -y (bottom).
    enum Side
    {
        kLeft = 0,
        kRight = 1,
        kTop = 2,
        kBottom = 3,
    };
    static constexpr int32_t kVertexStride = 32;
    static constexpr int32_t kPatchVertexCount = 17 * 17;
    static constexpr uint32_t kVertexChannelMask = 27; // position, normal, texture coordinates 0 and 1

    TerrainRenderer(int32_t terrainDataInstanceID, const Vector3f& terrainPosition);
    ~TerrainRenderer();
    TerrainRenderer(const TerrainRenderer&) = delete;
    TerrainRenderer& operator=(const TerrainRenderer&) = delete;

    TerrainData* GetTerrainData() const;
    const TerrainRenderer* GetNeighbor(int side) const;
    void SetNeighbors(TerrainRenderer* left, TerrainRenderer* top, TerrainRenderer* right, TerrainRenderer* bottom);

    // ---- The tree
    void BuildNodes();
    void ResetNodes();
    // Every node's error read again (the heights changed) and its vertices marked dirty.
    void RefreshNodeErrors();
    // Drops the nodes, reads the level count again and builds them.
    void RebuildNodes();
    static int64_t GetNodeCount(int32_t levels) { return ((int64_t(1) << (2 * (levels + 1))) - 1) / 3; }
    int64_t GetNodeIndex(int32_t x, int32_t y, int32_t level) const;
    QuadTreeNode& GetRoot() { return nodes.back(); }
    QuadTreeNode* FindNode(int32_t x, int32_t y, int32_t level);
    // The node and the renderer that holds it (this one or a neighbour one hop away).
    QuadTreeNode* FindNodeAndTree(int32_t x, int32_t y, int32_t level, TerrainRenderer*& tree);
    QuadTreeNode* GetNeighbourNode(const QuadTreeNode& node, int direction);
    QuadTreeNode* GetNeighbourNodeAndTree(const QuadTreeNode& node, int direction, TerrainRenderer*& tree);
    QuadTreeNode* GetChild(const QuadTreeNode& node, int child);

    // ---- Selection
    void UpdateLOD(const Camera& camera, int32_t maximumLOD, float pixelError, float baseMapDistance);
    void UpdateLOD(const TerrainLODCamera& camera, int32_t maximumLOD, float pixelError, float baseMapDistance);
    void SelectLOD(QuadTreeNode& node);
    void RestrictLODDifference(QuadTreeNode& node);
    int32_t GetStitchMask(const QuadTreeNode& node);

    // ---- Rendering
    void Render(QuadTreeNode& node, const Heightmap& heightmap, const TerrainRenderParameters& parameters);
    // A node gives its vertex buffer back to the pool (flags bits 1 and 2 cleared).
    void ReleaseNodeVertices(QuadTreeNode& node);
    // All GPU buffers given up; drawing again rebuilds them.
    void ReleaseBuffers();

    // ---- Buffers (made on the main device)
    SharedGfxBuffer* BuildVertexBuffer(int32_t x, int32_t y, int32_t level);
    SharedGfxBuffer* GetIndexBuffer(int32_t mask);
    VertexFormat* GetVertexFormat();
    const ChannelInfo* GetVertexLayout() const { return vertexLayout; }
    size_t GetPooledVertexBufferCount() const { return vertexBufferPool.size(); }

    // ---- Standalone meshes of the finest patches (the manager's mesh queries)
    void CreatePatchMeshes(dynamic_array<Mesh*>& out);
    void CollectPatchMeshData(dynamic_array<SharedMeshData*>& out, const AABB& box);

    // Fields in the order of their roles (links, tree, per-frame state, what the terrain pushes).
    TerrainRenderer* topNeighbor = nullptr;
    TerrainRenderer* rightNeighbor = nullptr;
    TerrainRenderer* bottomNeighbor = nullptr;
    TerrainRenderer* leftNeighbor = nullptr;
    dynamic_array<QuadTreeNode> nodes;
    int32_t levels = 0;
    Vector3f terrainPosition;
    Vector3f cameraPosition = Vector3f(0, 0, 0);
    int32_t maxLevel = 0;
    float errorFactor = 0.0f;
    float sqrBaseMapDistance = 0.0f;
    int32_t terrainData = 0;
    Vector4f lightmapScaleOffset[2] = { Vector4f(1, 1, 0, 0), Vector4f(1, 1, 0, 0) };
    uint16_t lightmapIndex[2] = { 0xFFFF, 0xFFFF };
    ShaderPropertySheet* customProperties = nullptr; // the terrain's, not owned

private:
    void SetSubtreeState(QuadTreeNode& node, int32_t state);
    void ForceSplitAncestor(QuadTreeNode& node);
    void ReleaseSubtree(QuadTreeNode& node);
    void MarkDrawn(QuadTreeNode& node);
    void AddNodeRenderer(QuadTreeNode& node, Material* material, const TerrainRenderParameters& parameters);
    void SetupVertexLayout();

    dynamic_array<SharedGfxBuffer*> vertexBufferPool; // oldest first
    SharedGfxBuffer* indexBuffers[16] = {};
    ChannelInfo vertexLayout[kShaderChannelCount] = {};
    VertexFormat* vertexFormat = nullptr;
    int32_t vertexStride = kVertexStride;
    // This frame's node renderers: told when the nodes they point into go.
    AssetUserList m_NodeRenderers;

    friend class QuadTreeNodeRenderer;
};

// The cached triangle strip of a stitch mask (its low four bits): bit i set draws side i at
// full resolution, clear stitches it to a neighbour one level coarser. Count 0 when the strip
// could not be made.
const uint16_t* GetPatchIndexStrip(int32_t mask, uint32_t& count);
// The triangle list the strip of a mask is made from (three indices per triangle).
void BuildPatchTriangleList(int32_t mask, dynamic_array<uint32_t>& out);
