// TreeRenderSet: the trees of one terrain for one camera. The mesh trees are split into culling
// cells over the terrain; each gets its own renderer, drawn as a mesh near the camera and, in
// the cross-fade band, squashed towards a camera-facing plane while a bend, a wind sway and a
// tint reach its shader. Only cells within the tree distance are visited, and per-tree work is
// limited to the mesh trees the camera sees. Main thread.
#pragma once

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Lighting/CullingScene.h"
#include "Runtime/Math/Vector.h"

#include <cstdint>

class Camera;
class Light;
class LODGroupManager;
class Mesh;
class PoolAllocator;
class TreeCollection;
struct CullingOutput;
struct LightCullingData;
struct Plane;
struct PreparedTreePrototype;

// A node of the binary split of the mesh-tree instances: leaves hold instance indices.
struct TreeCell
{
    dynamic_array<uint32_t> instances{ kMemTerrain };
    MinMaxAABB bounds;
    Vector3f splitNormal = Vector3f(0, 0, 0);
    float splitDistance = 0.0f;
    int32_t previousSector = -1;
    int32_t sector = -1;
    TreeCell* left = nullptr;
    TreeCell* right = nullptr;

    ~TreeCell();
    bool IsLeaf() const { return left == nullptr; }
};

// What one camera's walk of the cells gives: the mesh trees to draw as meshes, and the trees
// beyond the cross-fade band that billboards stand for (one list of whole leaves, one of single
// trees in partly near leaves).
struct TreeCullResult
{
    dynamic_array<uint32_t> meshTrees{ kMemTerrain };
    dynamic_array<uint32_t> singleBillboards{ kMemTerrain };
    dynamic_array<TreeCell*> billboardLeaves{ kMemTerrain };
};

// The cells of a collection's mesh trees (instances whose prepared prototype is a mesh tree).
class TreeCells
{
public:
    TreeCells() = default;
    ~TreeCells();
    TreeCells(const TreeCells&) = delete;
    TreeCells& operator=(const TreeCells&) = delete;

    // Leaves hold at most leafLimit instances unless they cannot be split (all at one x and z).
    void Build(TreeCollection& trees, const Vector3f& terrainSize, const Vector3f& terrainPosition, size_t leafLimit);
    // Far side first; each instance visited stores its squared horizontal camera distance.
    void Cull(TreeCollection& trees, const Vector3f& camera, const Plane planes[6], float fadeEndSq, float treeDistanceSq, TreeCullResult& out) const;
    const TreeCell* GetRoot() const { return m_Root; }
    Vector3f WorldPosition(const TreeCollection& trees, uint32_t instance) const;

private:
    void Split(TreeCollection& trees, TreeCell& cell, size_t leafLimit);
    void CullCell(TreeCollection& trees, TreeCell& cell, const Vector3f& camera, const Plane planes[6], float fadeEndSq, float treeDistanceSq,
                  TreeCullResult& out) const;

    TreeCell* m_Root = nullptr;
    Vector3f m_TerrainSize = Vector3f(0, 0, 0);
    Vector3f m_TerrainPosition = Vector3f(0, 0, 0);
};

// The mesh tree renderer: one per mesh-tree instance, drawing the prepared prototype's mesh with
// its material copies (looked up through the collection, which may prepare them again) at the
// tree's place.
class LegacyTreeInstanceRenderer : public IntermediateRenderer
{
public:
    LegacyTreeInstanceRenderer(const TreeCollection& trees, Mesh* mesh, uint32_t instance);
    int32_t AddAsRenderNode(RenderNode* nodes, const VisibleRendererRecord& record) override;
    int32_t GetMaterialCount() const override;
    int32_t GetMaterial(int32_t index) const override;
    int32_t GetSubsetIndex(int32_t materialIndex) const override { return materialIndex; }
    int32_t GetLayer() const override { return m_Layer; }
    uint32_t GetLayerMask() const override { return 1u << (static_cast<uint32_t>(m_Layer) & 31u); }
    void SetTreeLayer(int32_t layer) { m_Layer = layer; }
    uint32_t GetInstance() const { return m_Instance; }
    Mesh* GetMesh() const { return m_Mesh; }
    void SetMesh(Mesh* mesh) { m_Mesh = mesh; }
    ShaderPropertySheet& GetSheet() { return *m_Sheet; }
    ~LegacyTreeInstanceRenderer() override;

private:
    const PreparedTreePrototype* GetPrototype() const;

    const TreeCollection& m_Trees;
    Mesh* m_Mesh;
    uint32_t m_Instance;
    int32_t m_Layer = 0;
    ShaderPropertySheet* m_Sheet = nullptr;
};

// The imposter view terms from the camera's pitch (radians): 1 - cos(pitch) and the squash
// factor of the mesh trees' squash plane (at least 0.1).
struct TreeViewParameters
{
    float pitchTerm;
    float squashFactor;
    float value;
};
TreeViewParameters ComputeTreeViewParameters(float pitch);

class TreeRenderSet
{
public:
    TreeRenderSet(TreeCollection& trees, const Vector3f& terrainPosition);
    ~TreeRenderSet();
    TreeRenderSet(const TreeRenderSet&) = delete;
    TreeRenderSet& operator=(const TreeRenderSet&) = delete;

    // The trees or the heights changed: the cells are built again and the renderers made again
    // before the next draw.
    void RebuildCells();
    // The baked light-probe range of the terrain's trees ((-1, 0): none): instance i below count
    // samples probe first + i directly.
    void SetBakedLightProbeRange(int32_t first, int32_t count);
    // Culls the cells for the camera and prepares the mesh trees it sees.
    void InjectTrees(Camera& camera, const dynamic_array<Light*>& directionalLights, int32_t maximumFullLODCount, int32_t layer, float treeDistance,
                     float billboardDistance, float crossFadeLength);
    // The nodes of this frame's mesh trees join the cull's arrays.
    void CollectCullingNodes(dynamic_array<SceneNode, 8>& nodes, dynamic_array<AABB>& bounds);
    // The set's own LOD group manager (null while it has no LOD trees).
    LODGroupManager* GetLODGroupManager() const { return m_LODGroupManager; }
    void SetLODBiasFactor(float factor) { m_LODBiasFactor = factor; }
    float GetLODBiasFactor() const { return m_LODBiasFactor; }
    int32_t GetBakedLightProbeFirst() const { return m_BakedLightProbeFirst; }
    int32_t GetBakedLightProbeCount() const { return m_BakedLightProbeCount; }
    TreeCollection& GetTrees() const { return m_Trees; }
    const Vector3f& GetTerrainPosition() const { return m_TerrainPosition; }

    bool IsActive() const { return m_Collection != nullptr; }
    const TreeCells& GetCells() const { return m_Cells; }
    const TreeCullResult& GetCullResult() const { return m_Cull; }
    // The renderer of an instance (null without one).
    LegacyTreeInstanceRenderer* GetRenderer(uint32_t instance) const;
    const SceneNode* GetNode(uint32_t instance) const;

private:
    void CreateRenderers();
    void DestroyRenderers();
    // Resolves each prototype's mesh again; true when one changed.
    bool RefreshPrototypeMeshes();
    void ApplyBakedProbe(LegacyTreeInstanceRenderer& renderer) const;

    TreeCollection& m_Trees;
    TreeCollection* m_Collection = nullptr; // null while no prototype is usable
    Vector3f m_TerrainSize = Vector3f(0, 0, 0);
    Vector3f m_TerrainPosition;
    int32_t m_Layer = -1;
    TreeCells m_Cells;
    TreeCullResult m_Cull;
    PoolAllocator* m_RendererPool = nullptr;
    dynamic_array<LegacyTreeInstanceRenderer*> m_Renderers{ kMemTerrain };
    dynamic_array<Mesh*> m_PrototypeMeshes{ kMemTerrain }; // per prepared prototype
    bool m_RecreateRenderers = false;
    dynamic_array<int32_t> m_InstanceNode{ kMemTerrain };
    dynamic_array<SceneNode, 8> m_LegacyNodes{ kMemTerrain };
    dynamic_array<AABB> m_LegacyBounds{ kMemTerrain };
    LODGroupManager* m_LODGroupManager = nullptr;
    float m_LODBiasFactor = 1.0f;
    int32_t m_BakedLightProbeFirst = -1;
    int32_t m_BakedLightProbeCount = 0;
};

// After a camera's cull (the culling-results hook's arguments): the wind of the visible LOD
// trees advances while the world plays; each scene node prepared is marked in handled (one byte
// per scene node of the cull).
void UpdateVisibleTreeWind(CullingOutput& results, LightCullingData& lights, dynamic_array<uint8_t>& handled);
