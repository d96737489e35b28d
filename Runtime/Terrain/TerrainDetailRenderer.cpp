#include "Runtime/Terrain/TerrainDetailRenderer.h"

// The detail rendering fills these in; until then a terrain draws no details.
TerrainDetailRenderer::TerrainDetailRenderer(int32_t terrainDataInstanceID, const Vector3f& terrainPosition)
    : m_TerrainData(terrainDataInstanceID), m_TerrainPosition(terrainPosition)
{
}

TerrainDetailRenderer::~TerrainDetailRenderer() = default;

void TerrainDetailRenderer::Render(Camera&, int32_t, bool, float, float) {}

void TerrainDetailRenderer::RemoveDirtyPatchMeshes() {}

void TerrainDetailRenderer::FlushPatchMeshes() {}
