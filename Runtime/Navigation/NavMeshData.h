// The baked navigation data of one surface: tile blobs, the build settings they were baked
// with, exact-height data (height meshes and terrain heightmaps) and the surface's placement.
// The navigation mesh and the height query point into these arrays without copying, so the
// data outlives the surfaces made from it. Main thread.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Objects/Object.h"

#include <vector>

// A terrain whose heightmap gives the exact ground height.
struct HeightmapData
{
    Vector3f position{ 0, 0, 0 };
    PPtr<Object> terrainData;
};

// i >= 0: a leaf covering n triangles from triangle i; i < 0: an inner node, skipped with its
// subtree by advancing -i nodes.
struct HeightMeshBVNode
{
    Vector3f min{ 0, 0, 0 };
    Vector3f max{ 0, 0, 0 };
    int32_t i = 0;
    int32_t n = 0;
};

struct HeightMeshData
{
    dynamic_array<Vector3f> m_Vertices;
    dynamic_array<int32_t> m_Indices; // three per triangle
    dynamic_array<HeightMeshBVNode> m_Nodes;
    AABB m_Bounds{ Vector3f(0, 0, 0), Vector3f(0, 0, 0) };
};

typedef std::vector<HeightMeshData> HeightMeshList;
typedef dynamic_array<HeightmapData> HeightmapList;
