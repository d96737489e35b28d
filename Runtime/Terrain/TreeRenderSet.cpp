#include "Runtime/Terrain/TreeRenderSet.h"

#include "Runtime/Terrain/TreeCollection.h"

// The tree rendering fills these in; until then a terrain draws no trees.
TreeRenderSet::TreeRenderSet(TreeCollection& trees, const Vector3f& terrainPosition) : m_Trees(trees), m_TerrainPosition(terrainPosition) {}

TreeRenderSet::~TreeRenderSet() = default;

void TreeRenderSet::RebuildCells() {}

void TreeRenderSet::SetBakedLightProbeRange(int32_t first, int32_t count)
{
    m_BakedLightProbeFirst = first;
    m_BakedLightProbeCount = count;
}

void TreeRenderSet::InjectTrees(Camera&, const dynamic_array<Light*>&, int32_t, int32_t, float, float, float) {}

void TreeRenderSet::CollectCullingNodes(dynamic_array<SceneNode, 8>&, dynamic_array<AABB>&) {}

void UpdateVisibleTreeWind(CullingOutput&, LightCullingData&, dynamic_array<uint8_t>&) {}
