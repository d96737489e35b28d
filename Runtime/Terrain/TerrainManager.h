// TerrainManager: the terrain module's one ITerrainManager (Runtime/PlayerLoop/ModuleInterfaces.h),
// created when the engine initialises its modules and installed with SetTerrainManager. It keeps
// the active terrains in the order they were added and runs each camera's terrain pass: the
// level-of-detail selection of every terrain, the links between neighbouring terrains (with
// the resolution check), the cross-terrain restriction of level differences, then the patches,
// details and trees of each terrain in that order. It answers the lighting, probe, navigation
// and physics queries. Main thread.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"

class Terrain;
class SceneCullingOutput;
struct CulledRendererLists;
struct CullingOutput;
struct LightCullingData;
struct SceneNodeLists;

// The active terrains, in the order they were added, each at most once.
class TerrainList
{
public:
    TerrainList() : m_Terrains(kMemTerrain) {}
    bool Contains(const Terrain& terrain) const;
    void Add(Terrain& terrain);
    void Remove(Terrain& terrain);
    size_t size() const { return m_Terrains.size(); }
    bool empty() const { return m_Terrains.empty(); }
    Terrain* front() const { return m_Terrains.empty() ? nullptr : m_Terrains[0]; }
    Terrain* const* begin() const { return m_Terrains.begin(); }
    Terrain* const* end() const { return m_Terrains.end(); }

private:
    dynamic_array<Terrain*> m_Terrains;
};

// Made, it puts OnCullingResults on the global after-cull list; destroyed, it takes it off.
class TerrainManager final : public ITerrainManager
{
public:
    TerrainManager();
    ~TerrainManager() override;
    TerrainManager(const TerrainManager&) = delete;
    TerrainManager& operator=(const TerrainManager&) = delete;

    void* GetPhysicsHeightField(Heightmap& heightmap) override;
    Vector3f GetHeightmapSize(const Heightmap& heightmap) const override;
    bool SampleHeight(Object* terrainData, const Vector3f& terrainPosition, const Vector3f& point, float& height) const override;
    bool CreatePatchMeshes(Object* terrainData, const Vector3f& position, dynamic_array<Mesh*>& out) override;
    bool CollectPatchMeshData(Object* terrainData, const Vector3f& position, dynamic_array<SharedMeshData*>& out, const AABB& box) override;
    void CullAllTerrains(Camera& camera, const CameraCullingParameters& parameters) override;
    void ResetLightmaps() override;
    void AddTerrain(Terrain& terrain) override;
    void RemoveTerrain(Terrain& terrain) override;
    Terrain* GetFirstActiveTerrain() override;
    const TerrainList* GetActiveTerrains() const override { return &m_ActiveTerrains; }
    void ReleaseRendererBuffers() override;
    void NoOperation() override;
    Material* GetBaseMapMaterial(Object& terrain) override;
    const char* GetMainTexPropertyName() const override { return "_MainTex"; }
    AABB GetWorldBounds(Object& terrain) override;
    AABB GetProbeBounds(const Object& terrain) const override;
    TerrainData* GetTerrainData(Object& terrain) override;
    Vector3f GetTerrainPosition(Object& terrain) override;
    Mesh* GetQuadMesh(Object& terrain) override;
    void CollectTreeSceneNodes(Camera& camera, dynamic_array<SceneNode, 8>& nodes, dynamic_array<AABB>& bounds) override;
    void CollectTreeLODGroups(Camera& camera, LODGroupManager** managers, int32_t length) override;
    void OffsetLightmapIndices(const AwakeFromLoadQueue& sceneObjects, int32_t staticOffset, int32_t dynamicOffset) override;
    void ShiftLightmapIndices(uint64_t staticShift, uint64_t dynamicShift) override;
    GameObject* CreateTerrainGameObject(TerrainData* terrainData) override;

    bool IsTerrain(int32_t instanceID) const override;
    Vector4f GetGIScaleOffset(Object& terrain) override;
    ShaderPropertySheet* GetPropertyOverrides(Object& terrain) override;
    Vector4f GetLightmapScaleOffset(Object& terrain, int32_t which) override;

    // The after-cull list's entry: while the world plays, the visible tree nodes the list hands
    // on (its tree node array and their indices) take this frame's wind, each once per culling
    // pass (marked in the handled nodes). A manager that is not the installed one leaves them
    // be: the nodes are the installed manager's terrains'.
    static void OnCullingResults(const void* manager, const SceneCullingOutput& culled, const SceneNodeLists& nodeLists, const CulledRendererLists& others);

    // One byte per tree node of the current culling pass: 1 once the node took its wind.
    const dynamic_array<uint8_t>& GetHandledSceneNodes() const { return m_HandledSceneNodes; }

private:
    TerrainList m_ActiveTerrains;
    dynamic_array<uint8_t> m_HandledSceneNodes;
};

// The module's entry points: the engine's module list runs RegisterTerrainModuleCallbacks, which
// puts CreateTerrainManager and DestroyTerrainManager on the initialise and cleanup lists.
void RegisterTerrainModuleCallbacks();
void CreateTerrainManager();
void DestroyTerrainManager();
