// TerrainDetailRenderer: the detail objects (grass, flowers, stones) of one terrain for one
// camera: patch meshes built near the camera, culled and drawn with the waving-grass and
// billboard shader values. Here: what the terrain and the terrain manager call of it
// (docs/terrain.md); the detail rendering completes it. Main thread.
#pragma once

#include "Runtime/Math/Vector.h"

#include <cstdint>

class Camera;

class TerrainDetailRenderer
{
public:
    TerrainDetailRenderer(int32_t terrainDataInstanceID, const Vector3f& terrainPosition);
    ~TerrainDetailRenderer();
    TerrainDetailRenderer(const TerrainDetailRenderer&) = delete;
    TerrainDetailRenderer& operator=(const TerrainDetailRenderer&) = delete;

    // Queues the detail patches near the camera; with releaseUnused the meshes of the patches
    // this frame did not use go.
    void Render(Camera& camera, int32_t layer, bool releaseUnused, float detailDistance, float density);
    // Drops the meshes of the patches marked dirty now.
    void RemoveDirtyPatchMeshes();
    // Drops every patch mesh (the heights changed).
    void FlushPatchMeshes();
    // Low 16 bits static, high 16 bits dynamic (0xFFFF: none).
    void SetLightmapIndices(uint32_t packed) { m_LightmapIndices = packed; }
    uint32_t GetLightmapIndices() const { return m_LightmapIndices; }
    // which 0 static, 1 dynamic.
    void SetLightmapScaleOffset(int which, const Vector4f& scaleOffset) { m_LightmapScaleOffset[which & 1] = scaleOffset; }
    const Vector4f& GetLightmapScaleOffset(int which) const { return m_LightmapScaleOffset[which & 1]; }
    int32_t GetTerrainDataInstanceID() const { return m_TerrainData; }
    const Vector3f& GetTerrainPosition() const { return m_TerrainPosition; }

private:
    int32_t m_TerrainData;
    Vector3f m_TerrainPosition;
    uint32_t m_LightmapIndices = 0xFFFFFFFFu;
    Vector4f m_LightmapScaleOffset[2] = { Vector4f(1, 1, 0, 0), Vector4f(1, 1, 0, 0) };
};
