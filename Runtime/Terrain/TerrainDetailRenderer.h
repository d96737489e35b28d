// TerrainDetailRenderer: the detail objects (grass, flowers, stones) of one terrain for one
// camera. It owns one material per detail render mode and a per-mode cache of patch meshes,
// builds the patches near the camera on their first visit, culls them by distance and frustum,
// sets the waving-grass and billboard shader values and queues the visible patch meshes as
// one-frame mesh renderers of the camera. Main thread.
#pragma once

#include "Runtime/Math/Vector.h"

#include <cstdint>
#include <map>

class Camera;
class Material;
class Mesh;
class TerrainData;

struct DetailPatchMeshEntry
{
    Mesh* mesh = nullptr; // owned; null when the patch has nothing of the mode
    bool visible = false;
    bool empty = false;       // building gave no mesh
    bool initialized = false; // building has been tried
    int32_t lastUsedFrame = 0;
    int32_t x = 0, y = 0;
};

class TerrainDetailRenderer
{
public:
    static constexpr int kModeCount = 3;

    TerrainDetailRenderer(int32_t terrainDataInstanceID, const Vector3f& terrainPosition);
    ~TerrainDetailRenderer();
    TerrainDetailRenderer(const TerrainDetailRenderer&) = delete;
    TerrainDetailRenderer& operator=(const TerrainDetailRenderer&) = delete;

    // Queues the detail patches near the camera; with releaseUnused the meshes of the patches
    // this frame did not use go, without it every patch is built and kept.
    void Render(Camera& camera, int32_t layer, bool releaseUnused, float detailDistance, float density);
    // The cached entry of a patch and mode, built on first use at the density.
    DetailPatchMeshEntry& GetPatchMesh(int32_t x, int32_t y, int mode, float density);
    // Drops the meshes of the patches marked dirty now.
    void RemoveDirtyPatchMeshes();
    // Drops every patch mesh (the heights changed).
    void FlushPatchMeshes();
    // Destroys the materials and every cached mesh; the entries stay, not initialized.
    void Cleanup();

    // Low 16 bits static, high 16 bits dynamic (0xFFFF: none).
    void SetLightmapIndices(uint32_t packed) { m_LightmapIndices = packed; }
    uint32_t GetLightmapIndices() const { return m_LightmapIndices; }
    // which 0 static, 1 dynamic.
    void SetLightmapScaleOffset(int which, const Vector4f& scaleOffset) { m_LightmapScaleOffset[which & 1] = scaleOffset; }
    const Vector4f& GetLightmapScaleOffset(int which) const { return m_LightmapScaleOffset[which & 1]; }
    int32_t GetTerrainDataInstanceID() const { return m_TerrainData; }
    const Vector3f& GetTerrainPosition() const { return m_TerrainPosition; }

    Material* GetMaterial(int mode) const { return m_Materials[mode]; }
    const std::map<uint32_t, DetailPatchMeshEntry>& GetPatchMeshes(int mode) const { return m_PatchMeshes[mode]; }
    float GetWaveTime() const { return m_WaveTime; }
    int32_t GetFrameCounter() const { return m_FrameCounter; }

private:
    TerrainData* GetTerrainData() const;

    int32_t m_TerrainData;
    Vector3f m_TerrainPosition;
    Vector3f m_TerrainSize{ 0, 0, 0 };
    uint32_t m_LightmapIndices = 0xFFFFFFFFu;
    Vector4f m_LightmapScaleOffset[2] = { Vector4f(1, 1, 0, 0), Vector4f(1, 1, 0, 0) };
    Material* m_Materials[kModeCount] = {};
    // Per mode, by patch key x + y * patch count (ascending: the submission order).
    std::map<uint32_t, DetailPatchMeshEntry> m_PatchMeshes[kModeCount];
    int32_t m_FrameCounter = 0;
    float m_WaveTime = 0;
};
