// NavMesh: the run-time navigation geometry of a scene: surfaces (one per navigation data
// asset, with build settings, position and rotation), their tiles (baked blobs used in place),
// the links joining polygons inside and across tiles, and off-mesh connections. Everything is
// reached through PolygonRef values. Stands on the memory manager (label "AI"). One owning
// thread changes it; read-only queries may run on several threads while nothing changes.
#pragma once

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Navigation/NavMeshBuildSettings.h"
#include "Runtime/Navigation/NavMeshGeometry.h"
#include "Runtime/Navigation/NavMeshTypes.h"
#include "Runtime/PlayerLoop/LabelledStlAllocator.h"

#include <vector>

struct NavMeshTile
{
    int32_t surfaceID;
    uint32_t salt;
    const NavMeshTileHeader* header;
    int32_t* firstLinks;
    const NavMeshPolygon* polygons;
    const Vector3f* vertices;
    const NavMeshDetailMesh* detailMeshes;
    const Vector3f* detailVertices;
    const NavMeshDetailTriangle* detailTriangles;
    const TileBVNode* bvNodes;
    unsigned char* data;
    int32_t dataSize;
    int32_t flags;
    int32_t nextFree;
    Quaternionf rotation;
    Vector3f position;
    int32_t hasTransform;
};

enum NavMeshTileFlags
{
    kTileFreeData = 1, // the mesh owns the blob (allocated under kMemAI) and frees it
};

struct OffMeshConnectionParams
{
    Vector3f start;
    Vector3f end;
    Vector3f up;
    float width;
    float costModifier;
    uint8_t bidirectional;
    uint32_t flags;
    uint8_t area;
    uint16_t linkType;
    int32_t userID;
    int32_t agentTypeID;
};

struct OffMeshConnectionEnd
{
    Vector3f position;
    Vector3f segmentStart;
    Vector3f segmentEnd;
    PolygonRef polygon;
};

struct OffMeshConnection
{
    int32_t agentTypeID;
    MinMaxAABB bounds;
    OffMeshConnectionEnd ends[2];
    Vector3f axisX;
    Vector3f up;
    Vector3f axisZ;
    float width;
    float costModifier;
    uint8_t bidirectional;
    uint32_t flags;
    uint8_t area;
    uint16_t linkType;
    int32_t userID;
    int32_t firstLink;
    uint32_t salt;
    int32_t next;
};

// Receives up to 32 polygons of one tile at a time that overlap a query box; never 0.
class NavMeshProcessCallback
{
public:
    virtual ~NavMeshProcessCallback() = default;
    virtual void Process(const NavMeshTile* tile, const PolygonRef* refs, const NavMeshPolygon* const* polys, int count) = 0;
};

class NavMesh
{
public:
    struct TileLookup
    {
        int32_t x;
        int32_t y;
        int32_t tileIndex;
    };
    struct SurfaceData
    {
        NavMeshBuildSettings settings;
        MinMaxAABB bounds;
        Quaternionf rotation;
        Vector3f position;
        std::vector<TileLookup, LabelledStlAllocator<TileLookup, kMemAI>> tiles;
    };

    NavMesh();
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Surfaces.
    int32_t CreateSurface(int32_t tileCountHint, const NavMeshBuildSettings& settings, const Vector3f& position, const Quaternionf& rotation);
    bool RemoveSurface(int32_t surfaceID);
    void SetSurfaceSettings(int32_t surfaceID, const NavMeshBuildSettings& settings);
    QueryStatus GetSurfaceTransform(int32_t surfaceID, Vector3f& position, Quaternionf& rotation) const;
    const SurfaceData* GetSurface(int32_t surfaceID) const;
    int GetSurfaceCount() const { return int(m_Surfaces.size()); }

    // Tiles.
    QueryStatus AddTile(unsigned char* data, int32_t dataSize, int32_t flags, int32_t surfaceID, PolygonRef* result);
    QueryStatus RemoveTile(PolygonRef ref, int32_t surfaceID, unsigned char** data, int32_t* dataSize);
    const NavMeshTile* GetTileByRef(PolygonRef ref) const;
    QueryStatus GetTileAndPolyByRef(PolygonRef ref, const NavMeshTile** tile, const NavMeshPolygon** poly) const;
    bool IsValidPolyRef(PolygonRef ref) const;
    PolygonRef GetTileRef(const NavMeshTile* tile) const;
    const NavMeshTile* GetTileAt(int32_t surfaceID, int32_t x, int32_t y) const;
    int32_t GetMaxTiles() const { return int32_t(m_TileCapacity); }
    const NavMeshTile* GetTile(int32_t index) const { return &m_Tiles[index]; }

    // Polygons and connections.
    uint32_t GetPolyFlags(PolygonRef ref) const;
    uint8_t GetPolyArea(PolygonRef ref) const;
    void GetPolyFlagsAndArea(PolygonRef ref, uint32_t* flags, uint8_t* area) const;
    const NavMeshPolyLink* GetFirstLink(PolygonRef ref) const;
    const NavMeshPolyLink* GetLink(int32_t index) const { return index < 0 ? nullptr : &m_Links[index]; }
    int GetPolyGeometry(PolygonRef ref, Vector3f* vertices, PolygonRef* neighbours, int slotsPerEdge) const;

    // Off-mesh connections.
    PolygonRef AddOffMeshConnection(const OffMeshConnectionParams& params, float agentRadius, float agentClimb);
    QueryStatus RemoveOffMeshConnection(PolygonRef ref);
    const OffMeshConnection* GetOffMeshConnection(PolygonRef ref) const;
    const OffMeshConnection* GetFirstOffMeshConnection() const;
    const OffMeshConnection* GetNextOffMeshConnection(const OffMeshConnection* con) const;
    QueryStatus GetOffMeshConnectionEndPoints(PolygonRef entryPoly, PolygonRef connection, Vector3f& start, Vector3f& end) const;
    QueryStatus GetOffMeshConnectionEndPointsAt(PolygonRef entryPoly, PolygonRef connection, PolygonRef exitPoly, const Vector3f& agentPosition,
        Vector3f& start, Vector3f& end) const;
    QueryStatus SetOffMeshConnectionCostModifier(PolygonRef ref, float cost);
    QueryStatus SetOffMeshConnectionFlags(PolygonRef ref, uint32_t flags);
    QueryStatus GetOffMeshConnectionUserID(PolygonRef ref, int32_t& userID) const;

    // Advanced on every connection change and every tile add and removal; never 0, so users
    // that recorded it can tell that the graph changed (docs/navigation-change-counter.md).
    int32_t GetChangeCounter() const { return m_ChangeCounter; }

    // Polygon queries (world positions).
    void QueryPolygons(int32_t agentTypeID, const Vector3f& center, const Vector3f& extents, NavMeshProcessCallback* callback) const;
    void QueryTilePolygons(const NavMeshTile* tile, const Vector3f& center, const Vector3f& extents, NavMeshProcessCallback* callback) const;
    PolygonRef FindNearestPoly(int32_t agentTypeID, const Vector3f& center, const Vector3f& extents, Vector3f* nearest) const;
    void FindPolygonsOverlappingSegment(int32_t agentTypeID, const Vector3f& start, const Vector3f& end, float heightTolerance,
        PolygonRef* refs, float* intervals, int* count, int capacity) const;

    // Tile border links.
    void ConnectExternalLinks(int32_t tileIndexA, int32_t tileIndexB, int side, float heightTolerance);
    // profile: projected (u, height) points; the first point's z holds the edge's constant
    // coordinate across the border.
    int FindConnectingPolys(const Vector3f* profile, int profileCount, const NavMeshTile* tileB, int side, PolygonRef* refs, float* intervals,
        int capacity, float heightTolerance) const;

    // Local <-> world for a tile's frame.
    static Vector3f TileToWorld(const NavMeshTile* tile, const Vector3f& p);
    static Vector3f WorldToTile(const NavMeshTile* tile, const Vector3f& p);
    static Vector3f TileDirectionToWorld(const NavMeshTile* tile, const Vector3f& d);

private:
    typedef std::pair<int32_t, SurfaceData> SurfaceEntry;

    SurfaceData* FindSurface(int32_t surfaceID);
    SurfaceData& FindOrCreateSurface(int32_t surfaceID);
    int32_t AllocTile();
    int32_t AllocLink();
    void FreeLink(int32_t index);
    int32_t AllocConnection();
    void AdvanceChangeCounter();

    void ConnectIntLinks(int32_t tileIndex);
    void RemoveLinkTo(PolygonRef owner, PolygonRef target);
    bool AddLinkToOwner(PolygonRef owner, PolygonRef target, uint8_t edge, uint8_t side, uint8_t rangeMin, uint8_t rangeMax);
    int32_t* FirstLinkSlot(PolygonRef owner);
    OffMeshConnection* GetConnectionMutable(PolygonRef ref);
    PolygonRef ConnectionRef(int32_t index) const;
    void ConnectOffMeshConnection(int32_t index, float agentRadius, float agentClimb);
    void UnlinkConnection(int32_t index);
    void AttachConnectionsToTile(int32_t tileIndex, const MinMaxAABB& worldBounds, float agentRadius, float agentClimb);

    std::vector<SurfaceEntry, LabelledStlAllocator<SurfaceEntry, kMemAI>> m_Surfaces;
    int32_t m_TileFree;
    uint32_t m_TileCapacity;
    NavMeshTile* m_Tiles;
    int32_t m_LinkFree;
    uint32_t m_LinkCapacity;
    NavMeshPolyLink* m_Links;
    int32_t m_ConnectionFree;
    uint32_t m_ConnectionCapacity;
    OffMeshConnection* m_Connections;
    int32_t m_FirstConnection;
    int32_t m_ChangeCounter;
};

// Inline: the path search moves points into and out of a tile's frame for every polygon it meets.
inline Vector3f NavMesh::TileToWorld(const NavMeshTile* tile, const Vector3f& p)
{
    return tile->hasTransform ? NavRotate(tile->rotation, p) + tile->position : p;
}

inline Vector3f NavMesh::WorldToTile(const NavMeshTile* tile, const Vector3f& p)
{
    return tile->hasTransform ? NavInverseRotate(tile->rotation, p - tile->position) : p;
}

inline Vector3f NavMesh::TileDirectionToWorld(const NavMeshTile* tile, const Vector3f& d)
{
    return tile->hasTransform ? NavRotate(tile->rotation, d) : d;
}

// Inline: the path search decodes every polygon its links reach and checks every node it pops.
inline QueryStatus NavMesh::GetTileAndPolyByRef(PolygonRef ref, const NavMeshTile** tile, const NavMeshPolygon** poly) const
{
    if (ref == 0)
        return kStatusFailure;
    const uint32_t index = DecodePolyIdTile(ref);
    if (index >= m_TileCapacity)
        return kStatusFailure | kStatusInvalidParam;
    const NavMeshTile* t = &m_Tiles[index];
    if (t->salt != DecodePolyIdSalt(ref) || t->header == nullptr || DecodePolyIdType(ref) != kPolyTypeGround)
        return kStatusFailure | kStatusInvalidParam;
    const uint32_t polyIndex = DecodePolyIdPoly(ref);
    if (polyIndex >= uint32_t(t->header->polygonCount))
        return kStatusFailure | kStatusInvalidParam;
    *tile = t;
    *poly = &t->polygons[polyIndex];
    return kStatusSuccess;
}

inline bool NavMesh::IsValidPolyRef(PolygonRef ref) const
{
    if (ref == 0)
        return false;
    if (IsOffMeshConnectionRef(ref))
        return GetOffMeshConnection(ref) != nullptr;
    const NavMeshTile* tile;
    const NavMeshPolygon* poly;
    return !NavStatusFailed(GetTileAndPolyByRef(ref, &tile, &poly));
}

// Closest point of a polygon's detail triangles to a tile-local point; false when the polygon
// has no detail triangles.
bool ClosestPointOnDetailMesh(const NavMeshTile* tile, const NavMeshPolygon* poly, const Vector3f& point, Vector3f& closest);
// The three corners of detail triangle t of a polygon (tile-local).
void GetDetailTriangle(const NavMeshTile* tile, const NavMeshPolygon* poly, int t, Vector3f out[3]);

// Height profile of edge i of a polygon (tile-local, at most limit points), and its projection
// on a border side as (u, height, 0) points with u ascending.
QueryStatus GetEdgeProfile(const NavMeshTile* tile, const NavMeshPolygon* poly, int edge, Vector3f* out, int limit, int& count);
void ProjectEdgeProfile(const Vector3f* profile, int count, int side, Vector3f* out);
