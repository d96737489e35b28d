// HeightMeshQuery: the real ground height under a position, from the height meshes and the
// terrains that loaded navigation data carries. Entries are added and removed on the main
// thread while no crowd update runs; SetPositionHeight only reads and may run in crowd jobs.
#pragma once

#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/PlayerLoop/LabelledStlAllocator.h"

#include <functional>
#include <map>

class HeightMeshQuery
{
public:
    struct HeightData
    {
        const HeightMeshList* heightMeshes;
        const HeightmapList* heightmaps;
        float sampleRadius;
        float climb;
    };

    HeightMeshQuery() = default;
    virtual ~HeightMeshQuery() = default;

    // The lists must outlive the entry; nothing is added when both are empty.
    // False, nothing stored, when a height mesh holds an index, leaf or skip outside its arrays.
    bool AddHeightData(int32_t surfaceID, const HeightMeshList* heightMeshes, const HeightmapList* heightmaps, float cellSize, float agentClimb);
    void RemoveHeightData(int32_t surfaceID);
    bool HasHeightData() const { return !m_Data.empty(); }

    // Moves position.y onto the ground; false, position untouched, when no height was found.
    bool SetPositionHeight(Vector3f& position) const;
    bool GetHeightMeshHeight(const Vector3f& position, float& height) const;
    bool GetTerrainHeight(const Vector3f& position, float& height) const;

private:
    typedef std::pair<const int32_t, HeightData> Entry;
    std::map<int32_t, HeightData, std::less<int32_t>, LabelledStlAllocator<Entry, kMemAI>> m_Data;
};
