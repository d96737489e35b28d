// NavMeshData: the baked navigation asset of one surface (class 238): tile blobs, the build
// settings they were baked with, exact-height data (height meshes and terrain heightmaps),
// the bake's automatic off-mesh links and the surface's placement. The navigation mesh and
// the height query point into these arrays without copying, so the data outlives the surfaces
// made from it. Tile blobs stored in the other byte order are converted as they are read.
// Main thread.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Hash128.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Navigation/NavMeshBuildSettings.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/Object.h"

// A terrain whose heightmap gives the exact ground height.
struct HeightmapData
{
    Vector3f position{ 0, 0, 0 };
    PPtr<Object> terrainData;

    static const char* GetTypeString() { return "HeightmapData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "position");
        transfer.Transfer(terrainData, "terrainData");
    }
};

// i >= 0: a leaf covering n triangles from triangle i; i < 0: an inner node, skipped with its
// subtree by advancing -i nodes.
struct HeightMeshBVNode
{
    Vector3f min{ 0, 0, 0 };
    Vector3f max{ 0, 0, 0 };
    int32_t i = 0;
    int32_t n = 0;

    static const char* GetTypeString() { return "HeightMeshBVNode"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(min, "min");
        transfer.Transfer(max, "max");
        transfer.Transfer(i, "i");
        transfer.Transfer(n, "n");
    }
};

struct HeightMeshData
{
    dynamic_array<Vector3f> m_Vertices;
    dynamic_array<int32_t> m_Indices; // three per triangle
    dynamic_array<HeightMeshBVNode> m_Nodes;
    AABB m_Bounds{ Vector3f(0, 0, 0), Vector3f(0, 0, 0) };

    static const char* GetTypeString() { return "HeightMeshData"; }
    // Stored in this order (bounds before nodes), not the order in memory.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_Indices, "m_Indices");
        transfer.Transfer(m_Bounds, "m_Bounds");
        transfer.Transfer(m_Nodes, "m_Nodes");
    }
};

typedef dynamic_array<HeightMeshData> HeightMeshList;
typedef dynamic_array<HeightmapData> HeightmapList;

struct NavMeshTileData
{
    dynamic_array<uint8_t> m_MeshData; // one tile blob, or empty: a tile index without a tile
    Hash128 m_Hash{};

    static const char* GetTypeString() { return "NavMeshTileData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// 32 bytes in the stream: start at 0, end at 12, radius at 24, type at 28, area 30, direction 31.
struct AutoOffMeshLinkData
{
    Vector3f m_Start{ 0, 0, 0 };
    Vector3f m_End{ 0, 0, 0 };
    float m_Radius = 0.0f;
    uint16_t m_LinkType = 0;
    uint8_t m_Area = 0;
    uint8_t m_LinkDirection = 0;

    static const char* GetTypeString() { return "AutoOffMeshLinkData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_End, "m_End");
        transfer.Transfer(m_Radius, "m_Radius");
        transfer.Transfer(m_LinkType, "m_LinkType");
        transfer.Transfer(m_Area, "m_Area");
        transfer.Transfer(m_LinkDirection, "m_LinkDirection");
    }
};

class NavMeshData : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(NavMeshData, NamedObject)
public:
    static constexpr int32_t kClassID = 238;

    explicit NavMeshData(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    // Unloads every surface made from this data, so nothing points into its arrays; without a
    // navigation manager there is none.
    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t) override {}

    // Version 2, after "m_Name": "m_NavMeshTiles", "m_NavMeshBuildSettings", "m_Heightmaps",
    // "m_HeightMeshes", "m_OffMeshLinks", "m_SourceBounds", "m_Rotation", "m_Position",
    // "m_AgentTypeID"; version 1 data also gives "m_NavMeshParams".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_DECLARE_INSTALLED_TRANSFERS()

    // Drops the tiles at removedIndices (and every tile already empty), keeps the others in
    // order, appends newTiles (left empty) and reports the indices they got.
    void UpdateTiles(const dynamic_array<int32_t>& removedIndices, dynamic_array<NavMeshTileData>& newTiles, dynamic_array<int32_t>& addedIndices);

    NavMeshBuildSettings m_NavMeshBuildSettings;
    dynamic_array<NavMeshTileData> m_NavMeshTiles;
    HeightmapList m_Heightmaps;
    HeightMeshList m_HeightMeshes;
    dynamic_array<AutoOffMeshLinkData> m_OffMeshLinks;
    AABB m_SourceBounds{ Vector3f(0, 0, 0), Vector3f(0, 0, 0) };
    Quaternionf m_Rotation{ 0, 0, 0, 1 };
    Vector3f m_Position{ 0, 0, 0 };
    int32_t m_AgentTypeID = 0;
};
