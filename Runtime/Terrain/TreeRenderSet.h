// TreeRenderSet: the trees of one terrain for one camera: culling cells over the terrain, mesh
// trees with cross-fade and bend, billboards and LOD trees with their own LOD group manager.
// Here: what the terrain and the terrain manager call of it (docs/terrain.md); the tree
// rendering completes it. Main thread.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector.h"

#include <cstdint>

class Camera;
class Light;
class LODGroupManager;
class TreeCollection;
struct CullingOutput;
struct LightCullingData;
struct SceneNode;

class TreeRenderSet
{
public:
    TreeRenderSet(TreeCollection& trees, const Vector3f& terrainPosition);
    ~TreeRenderSet();
    TreeRenderSet(const TreeRenderSet&) = delete;
    TreeRenderSet& operator=(const TreeRenderSet&) = delete;

    // The trees or the heights changed: the cells are built again before the next draw.
    void RebuildCells();
    // The baked light-probe range of the terrain's trees ((-1, 0): none).
    void SetBakedLightProbeRange(int32_t first, int32_t count);
    // Queues the trees the camera sees.
    void InjectTrees(Camera& camera, const dynamic_array<Light*>& directionalLights, int32_t maximumFullLODCount, int32_t layer, float treeDistance,
                     float billboardDistance, float crossFadeLength);
    // The culling nodes of the LOD trees join the cull's arrays.
    void CollectCullingNodes(dynamic_array<SceneNode, 8>& nodes, dynamic_array<AABB>& bounds);
    // The set's own LOD group manager (null while it has no LOD trees).
    LODGroupManager* GetLODGroupManager() const { return m_LODGroupManager; }
    void SetLODBiasFactor(float factor) { m_LODBiasFactor = factor; }
    float GetLODBiasFactor() const { return m_LODBiasFactor; }
    int32_t GetBakedLightProbeFirst() const { return m_BakedLightProbeFirst; }
    int32_t GetBakedLightProbeCount() const { return m_BakedLightProbeCount; }
    TreeCollection& GetTrees() const { return m_Trees; }
    const Vector3f& GetTerrainPosition() const { return m_TerrainPosition; }

private:
    TreeCollection& m_Trees;
    Vector3f m_TerrainPosition;
    LODGroupManager* m_LODGroupManager = nullptr;
    float m_LODBiasFactor = 1.0f;
    int32_t m_BakedLightProbeFirst = -1;
    int32_t m_BakedLightProbeCount = 0;
};

// After a camera's cull (the culling-results hook's arguments): the wind of the visible LOD
// trees advances while the world plays; each scene node prepared is marked in handled (one byte
// per scene node of the cull).
void UpdateVisibleTreeWind(CullingOutput& results, LightCullingData& lights, dynamic_array<uint8_t>& handled);
