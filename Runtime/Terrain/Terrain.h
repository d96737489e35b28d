// Terrain: the terrain data asset (`TerrainData`) and the component that draws one
// (`Terrain`), as far as the rest of the engine reads them today: the data's alphamap
// resolution and the component's data reference. The heightmap, splats, details, trees and the
// terrain renderer arrive with the terrain module, on these two classes. Also the 2D improved
// noise the terrain tools and the script API's Perlin noise share. Stands on the object model.
// Main thread.
#pragma once

#include "Runtime/Objects/Component.h"
#include "Runtime/PlayerLoop/Behaviour.h"

#include <cstdint>

class TerrainData : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(TerrainData, NamedObject)
public:
    static constexpr int32_t kClassID = 156;
    // The limits the terrain tools and scripts are told (fixed numbers of the data format).
    static constexpr int32_t kMaximumResolution = 34816;
    static constexpr int32_t kMinimumDetailResolutionPerPatch = 8;
    static constexpr int32_t kMaximumDetailResolutionPerPatch = 1000;
    static constexpr int32_t kMaximumDetailPatchCount = 10000;
    static constexpr int32_t kMinimumAlphamapResolution = 16;
    static constexpr int32_t kMaximumAlphamapResolution = 2048;
    static constexpr int32_t kMinimumBaseMapResolution = 16;
    static constexpr int32_t kMaximumBaseMapResolution = 2048;

    explicit TerrainData(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : NamedObject(label, mode) {}

    void ResetToDefaults() override { m_AlphamapResolution = 512; }
    int32_t GetAlphamapResolution() const { return m_AlphamapResolution; }
    void SetAlphamapResolution(int32_t resolution) { m_AlphamapResolution = resolution; }

private:
    int32_t m_AlphamapResolution = 512;
};

class Terrain : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Terrain, Behaviour)
public:
    static constexpr int32_t kClassID = 218;

    explicit Terrain(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Behaviour(label, mode) {}

    // Nothing draws a terrain yet, so there is no manager to join.
    void AddToManager() override {}
    void RemoveFromManager() override {}

    // Null when no data is set or the data object is gone.
    TerrainData* GetTerrainData() const { return PPtr<TerrainData>::Dereference(m_TerrainData.GetInstanceID()); }
    void SetTerrainData(TerrainData* data) { m_TerrainData.SetInstanceID(data != nullptr ? data->GetInstanceID() : 0); }

private:
    PPtr<TerrainData> m_TerrainData;
};

void RegisterTerrainClasses();
