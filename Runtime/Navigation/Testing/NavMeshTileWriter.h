// A small tile writer for test fixtures and benchmarks (baking lies outside the engine):
// polygons over shared vertices, internal neighbours found from shared edges, border codes by
// the 0.01 rule, fan detail meshes with optional extra detail vertices, and a BV tree stored in
// the first treeNodeCount - 1 nodes. Blobs can be turned into the other byte order.
#pragma once

#include "Runtime/Math/Vector.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace navtest
{
struct TilePolygonDesc
{
    std::vector<int> vertices; // wound so that a +x border edge runs towards decreasing z
    uint8_t area = 0;
    uint32_t flags = 0; // 0: 1 << area
    std::vector<Vector3f> extraDetailVertices;
};

struct TileDesc
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t agentTypeID = 0;
    Vector3f boundsMin{ 0, 0, 0 };
    Vector3f boundsMax{ 0, 0, 0 };
    std::vector<Vector3f> vertices;
    std::vector<TilePolygonDesc> polygons;
    enum TreeKind
    {
        kTree,
        kNoTree,     // treeNodeCount 0
        kSingleNode, // treeNodeCount 1
    } tree = kTree;
};

// A grid of cells x cells quads (or two triangles per quad) covering tile (tileX, tileY) of
// width tileWidth at height y; keep(cx, cz) false leaves a hole.
TileDesc MakeGridTile(int32_t tileX, int32_t tileY, float tileWidth, int cells, float y, bool triangles,
    const std::function<bool(int, int)>& keep = {});

std::vector<unsigned char> WriteTile(const TileDesc& desc);

// Native blob -> the other byte order.
void SwapTileToForeignOrder(std::vector<unsigned char>& blob);

// A copy of a blob in memory the mesh may own and free (label "AI").
unsigned char* CopyToOwnedBlob(const std::vector<unsigned char>& blob);
}
