// A navigation mesh over written tiles, for the navigation tests: one surface of 10-unit tiles
// (tile size 50, cell size 0.2) unless a test makes more.
#pragma once

#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshCarveHulls.h"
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

// An upright box carve shape (world axes) with its bounds.
inline NavMeshCarveShape UprightBoxShape(const Vector3f& centre, const Vector3f& extents)
{
    NavMeshCarveShape s;
    s.shape = kCarveShapeBox;
    s.center = centre;
    s.extents = extents;
    s.xAxis = Vector3f(1, 0, 0);
    s.yAxis = Vector3f(0, 1, 0);
    s.zAxis = Vector3f(0, 0, 1);
    s.bounds = MinMaxAABB(centre - extents, centre + extents);
    return s;
}

inline PolygonRef AddConnection(NavMesh& mesh, const Vector3f& a, const Vector3f& b, bool bidirectional, float width = 0.0f, float cost = -1.0f)
{
    OffMeshConnectionParams p{};
    p.start = a;
    p.end = b;
    p.up = Vector3f(0, 1, 0);
    p.width = width;
    p.costModifier = cost;
    p.bidirectional = bidirectional ? 1 : 0;
    p.flags = 1;
    p.area = 2;
    return mesh.AddOffMeshConnection(p, 0.5f, 0.4f);
}

// Two islands in one tile: the left and right thirds of a 3 x 1 strip of quads (the middle
// cell is a hole).
inline TileDesc Islands()
{
    return MakeGridTile(0, 0, kTileWidth, 3, 0.0f, false, [](int cx, int cz) { return cx != 1 && cz == 1; });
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
