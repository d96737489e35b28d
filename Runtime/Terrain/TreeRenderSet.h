// TreeRenderSet: the trees of one terrain for one camera. The mesh trees are split into culling
// cells over the terrain; each gets its own renderer, drawn as a mesh near the camera and, in
// the cross-fade band, squashed towards a camera-facing plane while a bend, a wind sway and a
// tint reach its shader; beyond the band billboards cut from the imposter atlas stand for them
// (TreeImposterAtlas.h). Only cells within the tree distance are visited, and per-tree work is
// limited to the mesh trees the camera sees. Main thread.
#pragma once

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Lighting/CullingScene.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Terrain/SpeedTreeWind.h"
#include "Runtime/Terrain/TreeImposterAtlas.h"

#include <cstdint>

class Camera;
class Light;
class LODGroup;
class LODGroupManager;
class Material;
class Mesh;
class PoolAllocator;
class TreeCollection;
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
    // The quads of a leaf wholly beyond the cross-fade band ("tree billboard", owned), kept while
    // the leaf stays batched in consecutive frames: 0 not batched, 1 batched this frame, -1
    // batched last frame and not yet again.
    Mesh* batchMesh = nullptr;
    int32_t inBatch = 0;
    TreeCell* left = nullptr;
    TreeCell* right = nullptr;

    ~TreeCell();
    bool IsLeaf() const { return left == nullptr; }
    void DestroyBatchMesh();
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

class TreeRenderSet;
class BillboardAsset;
class SpeedTreeWindAsset;
struct SpeedTreeLocalWind;

// The base of the tree renderers, all held in their render set's pool: the kind, the set, the
// instance and the layer the set draws its trees on.
class TreeIntermediateRenderer : public IntermediateRenderer
{
public:
    enum Kind : int32_t
    {
        kLegacy = 0,
        kLOD = 1,
        kBillboard = 2,
    };
    TreeIntermediateRenderer(Kind kind, TreeRenderSet& set, uint32_t instance) : m_Kind(kind), m_Set(&set), m_Instance(instance) {}
    Kind GetKind() const { return m_Kind; }
    TreeRenderSet& GetSet() const { return *m_Set; }
    uint32_t GetInstance() const { return m_Instance; }
    int32_t GetLayer() const override { return m_Layer; }
    uint32_t GetLayerMask() const override { return 1u << (static_cast<uint32_t>(m_Layer) & 31u); }
    void SetTreeLayer(int32_t layer) { m_Layer = layer; }
    // The set's pool owns the memory: its renderers are destroyed in place and never freed one
    // by one, so a delete frees nothing.
    static void operator delete(void*) {}

private:
    Kind m_Kind;
    TreeRenderSet* m_Set;
    uint32_t m_Instance;
    int32_t m_Layer = 0;
};

// The mesh tree renderer: one per mesh-tree instance, drawing the prepared prototype's mesh with
// its material copies (looked up through the collection, which may prepare them again) at the
// tree's place.
class LegacyTreeInstanceRenderer : public TreeIntermediateRenderer
{
public:
    LegacyTreeInstanceRenderer(TreeRenderSet& set, const TreeCollection& trees, Mesh* mesh, uint32_t instance);
    int32_t AddAsRenderNode(RenderNode* nodes, const VisibleRendererRecord& record) override;
    int32_t GetMaterialCount() const override;
    int32_t GetMaterial(int32_t index) const override;
    int32_t GetSubsetIndex(int32_t materialIndex) const override { return materialIndex; }
    Mesh* GetMesh() const { return m_Mesh; }
    void SetMesh(Mesh* mesh) { m_Mesh = mesh; }
    ShaderPropertySheet& GetSheet() { return *m_Sheet; }
    ~LegacyTreeInstanceRenderer() override;

private:
    const PreparedTreePrototype* GetPrototype() const;

    const TreeCollection& m_Trees;
    Mesh* m_Mesh;
    ShaderPropertySheet* m_Sheet = nullptr;
};

// One mesh renderer of an LOD tree's group at one instance: the source renderer's shared mesh
// and materials, its wind from the instance's wind record.
class LODTreeInstanceRenderer : public TreeIntermediateRenderer
{
public:
    LODTreeInstanceRenderer(TreeRenderSet& set, uint32_t instance, int32_t sourceRenderer, int32_t mesh);
    int32_t AddAsRenderNode(RenderNode* nodes, const VisibleRendererRecord& record) override;
    int32_t GetMaterialCount() const override;
    int32_t GetMaterial(int32_t index) const override;
    int32_t GetSubsetIndex(int32_t materialIndex) const override { return materialIndex; }
    int32_t GetSourceRenderer() const { return m_Source; }
    int32_t GetMeshID() const { return m_MeshID; }
    int32_t GetWindIndex() const { return m_WindIndex; }
    void SetWindIndex(int32_t index) { m_WindIndex = index; }
    bool IsWindActive() const { return m_WindActive; }
    void SetWindActive(bool active) { m_WindActive = active; }
    // The source's first material has no "_WindQuality" or it is 0.
    bool IsWindDisabled() const { return m_WindDisabled; }
    void SetWindDisabled(bool disabled) { m_WindDisabled = disabled; }

private:
    int32_t m_Source;
    int32_t m_MeshID;
    int32_t m_WindIndex = -1;
    bool m_WindActive = false;
    bool m_WindDisabled = false;
};

// The billboard that ends an LOD tree's group, drawn from its billboard asset.
class BillboardTreeInstanceRenderer : public TreeIntermediateRenderer
{
public:
    BillboardTreeInstanceRenderer(TreeRenderSet& set, uint32_t instance, BillboardAsset* asset, float width, float height, float rotation);
    int32_t AddAsRenderNode(RenderNode* nodes, const VisibleRendererRecord& record) override;
    BillboardAsset* GetAsset() const { return m_Asset; }
    void SetAsset(BillboardAsset* asset) { m_Asset = asset; }
    float GetWindValue() const { return m_WindValue; }
    void SetWindValue(float value) { m_WindValue = value; }
    int32_t GetWindIndex() const { return m_WindIndex; }
    void SetWindIndex(int32_t index) { m_WindIndex = index; }
    bool IsWindQualityOff() const { return m_WindQualityOff; }
    void SetWindQualityOff(bool off) { m_WindQualityOff = off; }

private:
    BillboardAsset* m_Asset;
    float m_Width, m_Height, m_Rotation;
    float m_WindValue = 0.0f;
    int32_t m_WindIndex = -1;
    bool m_WindQualityOff = true;
};

// One renderer of an LOD tree prototype's group: its mesh renderer, its place in the prefab and
// the levels it belongs to (bit j: level j, modulo 32).
struct TreeLODRendererEntry
{
    int32_t renderer = 0;
    Matrix4x4f local;
    uint32_t mask = 0;
};

// What a prepared prototype draws with, resolved when the renderers are made and every frame.
struct TreePrototypeDrawData
{
    Mesh* mesh = nullptr; // a mesh tree's mesh
    dynamic_array<TreeLODRendererEntry> lodRenderers{ kMemTerrain };
    int32_t windAssetID = 0;
    SpeedTreeWindAsset* windAsset = nullptr;
    bool isLODTree = false;
    int32_t billboardAssetID = 0;
    BillboardAsset* billboardAsset = nullptr;
};

// The wind of one LOD-tree instance whose prototype has a wind asset: asked for once a frame,
// written into the sheets its renderers draw with.
struct TreeWindInstance
{
    enum : uint8_t
    {
        kUpdated = 1,
        kValid = 2,
    };
    uint8_t flags = 0;
    uint8_t lastFlags = 0;
    uint16_t prototype = 0;
    AABB bounds{ Vector3f(0, 0, 0), Vector3f(0, 0, 0) };
    SpeedTreeWindAsset* asset = nullptr;
    SpeedTreeLocalWind* localWind = nullptr;
    RendererWindState state;
    ShaderPropertySheet* meshSheet = nullptr;      // when the group has mesh levels
    ShaderPropertySheet* billboardSheet = nullptr; // when it ends in a billboard
};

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
    // Culls the cells for the camera, prepares the mesh trees it sees and draws the billboards.
    void InjectTrees(Camera& camera, const dynamic_array<Light*>& directionalLights, int32_t maximumFullLODCount, int32_t layer, float treeDistance,
                     float billboardDistance, float crossFadeLength);
    // The nodes of this frame's mesh trees, then every LOD tree's, join the cull's arrays.
    void CollectCullingNodes(dynamic_array<SceneNode, 8>& nodes, dynamic_array<AABB>& bounds);
    // After the cull: a visible LOD or billboard renderer takes this frame's wind.
    void RefreshWind(TreeIntermediateRenderer& renderer);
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
    // The renderer of a mesh-tree instance (null without one).
    LegacyTreeInstanceRenderer* GetRenderer(uint32_t instance) const;
    const SceneNode* GetNode(uint32_t instance) const;
    // An LOD-tree instance's first node in the LOD list (-1: none).
    int32_t GetFirstLODNode(uint32_t instance) const;
    const dynamic_array<SceneNode, 8>& GetLODNodes() const { return m_LODNodes; }
    const dynamic_array<AABB>& GetLODBounds() const { return m_LODBounds; }
    const dynamic_array<TreeWindInstance>& GetWindInstances() const { return m_WindInstances; }
    const dynamic_array<TreePrototypeDrawData>& GetPrototypeDrawData() const { return m_DrawData; }
    TreeImposterAtlas* GetImposterAtlas() const { return m_Atlas; }
    Material* GetBillboardMaterial() const { return m_BillboardMaterial; }
    Mesh* GetSingleBillboardMesh() const { return m_SingleBillboardMesh; }
    const ShaderPropertySheet* GetBillboardProperties() const { return m_BillboardProperties; }

private:
    void CreateRenderers();
    void DestroyRenderers();
    void BuildPrototypeDrawData();
    // Resolves each prototype's assets and mesh again; the renderers follow what changed.
    void RefreshPrototypeDrawData();
    void CreateLegacyRenderer(uint32_t instance, Mesh& mesh);
    void CreateLODRenderers(uint32_t instance, LODGroup& group);
    void ApplyBakedProbe(TreeIntermediateRenderer& renderer) const;
    void UpdateLODParameters(int32_t layer);
    // The instance's wind sheet (billboard or mesh layout; null for index -1) and its valid bit.
    ShaderPropertySheet* WindSheet(int32_t index, bool billboard, bool& valid);
    // The leaf's batch this frame: its mesh built when it was not batched last frame.
    void AddCellBatch(TreeCell& cell);
    void DestroyBillboardMeshes();
    void DrawBillboards(Camera& camera, int32_t layer, float treeDistance);

    TreeCollection& m_Trees;
    TreeCollection* m_Collection = nullptr; // null while no prototype is usable
    Material* m_BillboardMaterial = nullptr;  // owned
    ShaderPropertySheet* m_BillboardProperties = nullptr;
    Vector3f m_TerrainSize = Vector3f(0, 0, 0);
    Vector3f m_TerrainPosition;
    int32_t m_Layer = -1;
    TreeCells m_Cells;
    TreeCullResult m_Cull;
    Mesh* m_SingleBillboardMesh = nullptr; // owned, made on first need
    TreeImposterAtlas* m_Atlas = nullptr;  // owned
    int32_t m_ColorSpace = 0;
    PoolAllocator* m_RendererPool = nullptr;
    dynamic_array<TreeIntermediateRenderer*> m_Renderers{ kMemTerrain };
    bool m_RecreateRenderers = false;
    dynamic_array<int32_t> m_InstanceNode{ kMemTerrain };
    dynamic_array<SceneNode, 8> m_LegacyNodes{ kMemTerrain };
    dynamic_array<AABB> m_LegacyBounds{ kMemTerrain };
    int32_t m_BakedLightProbeFirst = -1;
    int32_t m_BakedLightProbeCount = 0;
    LODGroupManager* m_LODGroupManager = nullptr; // owned, made for the first LOD tree
    float m_LODBiasFactor = 1.0f;
    dynamic_array<TreePrototypeDrawData> m_DrawData{ kMemTerrain }; // per prepared prototype
    dynamic_array<TreeWindInstance> m_WindInstances{ kMemTerrain };
    dynamic_array<SceneNode, 8> m_LODNodes{ kMemTerrain };
    dynamic_array<AABB> m_LODBounds{ kMemTerrain };
};

// After a camera's cull of the trees' nodes (those CollectCullingNodes gave, in order): the
// wind of the visible trees advances; each node prepared is marked in done (one byte per node),
// so a node is prepared once however often the pass hands it on.
void UpdateVisibleTreeWind(const SceneNode* nodes, size_t nodeCount, const uint32_t* visible, size_t visibleCount, dynamic_array<uint8_t>& done);
