// A navigation mesh over written tiles, for the navigation tests: one surface of 10-unit tiles
// (tile size 50, cell size 0.2) unless a test makes more.
#pragma once

#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/Testing/NavMeshTileWriter.h"

#include <vector>

namespace navtest
{
constexpr float kTileWidth = 10.0f;

inline NavMeshBuildSettings TestSettings(int32_t agentTypeID = 0)
{
    NavMeshBuildSettings s;
    s.agentTypeID = agentTypeID;
    s.cellSize = 0.2f;
    s.tileSize = 50;
    s.agentRadius = 0.5f;
    s.agentClimb = 0.4f;
    return s;
}

struct MeshFixture
{
    NavMesh mesh;
    int32_t surface;
    std::vector<PolygonRef> tiles;

    explicit MeshFixture(int32_t agentTypeID = 0, const Vector3f& position = Vector3f(0, 0, 0))
    {
        surface = mesh.CreateSurface(4, TestSettings(agentTypeID), position, Quaternionf(0, 0, 0, 1));
    }

    // Adds a blob the mesh owns; returns the tile reference (0 on failure).
    PolygonRef Add(const TileDesc& desc, int32_t surfaceID = 0, QueryStatus* status = nullptr)
    {
        const std::vector<unsigned char> blob = WriteTile(desc);
        unsigned char* owned = CopyToOwnedBlob(blob);
        PolygonRef ref = 0;
        const QueryStatus s = mesh.AddTile(owned, int32_t(blob.size()), kTileFreeData, surfaceID ? surfaceID : surface, &ref);
        if (status)
            *status = s;
        if (NavStatusFailed(s))
        {
            FreeMemory(owned, kMemAI);
            return 0;
        }
        tiles.push_back(ref);
        return ref;
    }
};
}
