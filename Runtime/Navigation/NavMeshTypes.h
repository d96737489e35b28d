// The navigation tile blob's records, the 64-bit polygon reference and the 32-bit status word
// shared by the navigation mesh, its queries and the crowd. Plain data, safe on any thread.
// A tile blob is a header followed by six arrays in a fixed order with no padding; the mesh
// points into the blob and never converts it beyond the byte order.
#pragma once

#include "Runtime/Math/Vector.h"

#include <cstddef>
#include <cstdint>

typedef uint64_t PolygonRef;
typedef uint32_t QueryStatus;

enum : QueryStatus
{
    kStatusFailure = 0x80000000u,
    kStatusSuccess = 0x40000000u,
    kStatusInProgress = 0x20000000u,
    kStatusDetailMask = 0x00FFFFFFu,
    kStatusWrongMagic = 0x00000001u,
    kStatusWrongVersion = 0x00000002u,
    kStatusOutOfMemory = 0x00000004u,
    kStatusInvalidParam = 0x00000008u,
    kStatusBufferTooSmall = 0x00000010u,
    kStatusOutOfNodes = 0x00000020u,
    kStatusPartialResult = 0x00000040u,
};

inline bool NavStatusFailed(QueryStatus s) { return (s & kStatusFailure) != 0; }
inline bool NavStatusSucceeded(QueryStatus s) { return (s & kStatusSuccess) != 0; }
inline bool NavStatusInProgress(QueryStatus s) { return (s & kStatusInProgress) != 0; }
inline bool NavStatusDetail(QueryStatus s, QueryStatus detail) { return (s & detail) != 0; }

constexpr uint32_t kNavMeshMagic = 0x444E4156u;
constexpr uint32_t kNavMeshMagicSwapped = 0x56414E44u;
constexpr int32_t kNavMeshVersion = 16;
constexpr int kNavMeshMaxVertsPerPoly = 6;

// Neighbour codes: 0 solid, 1..0x7FFF internal (polygon code - 1), bit 15 border (low 8 bits
// give the side).
constexpr uint16_t kNavMeshExternalLink = 0x8000;
constexpr uint8_t kNavMeshLinkInternalSide = 0xFF;

struct NavMeshTileHeader
{
    uint32_t magic;
    int32_t version;
    int32_t x;
    int32_t y;
    int32_t agentTypeID;
    int32_t polygonCount;
    int32_t vertexCount;
    int32_t detailMeshCount;
    int32_t detailVertexCount;
    int32_t detailTriangleCount;
    int32_t treeNodeCount;
    float boundsMin[3];
    float boundsMax[3];
    float treeScale;
};
static_assert(sizeof(NavMeshTileHeader) == 72);
static_assert(offsetof(NavMeshTileHeader, treeNodeCount) == 40 && offsetof(NavMeshTileHeader, boundsMin) == 44);
static_assert(offsetof(NavMeshTileHeader, boundsMax) == 56 && offsetof(NavMeshTileHeader, treeScale) == 68);

struct NavMeshPolygon
{
    uint16_t vertices[kNavMeshMaxVertsPerPoly];
    uint16_t neighbours[kNavMeshMaxVertsPerPoly];
    uint32_t flags;
    uint8_t vertexCount;
    uint8_t area;
    uint8_t reserved[2];
};
static_assert(sizeof(NavMeshPolygon) == 32);
static_assert(offsetof(NavMeshPolygon, neighbours) == 12 && offsetof(NavMeshPolygon, flags) == 24);
static_assert(offsetof(NavMeshPolygon, vertexCount) == 28 && offsetof(NavMeshPolygon, area) == 29);

struct NavMeshDetailMesh
{
    uint32_t firstVertex;
    uint32_t firstTriangle;
    uint16_t vertexCount;
    uint16_t triangleCount;
};
static_assert(sizeof(NavMeshDetailMesh) == 12);

struct NavMeshDetailTriangle
{
    uint16_t v[3];
    uint16_t edgeFlags;
};
static_assert(sizeof(NavMeshDetailTriangle) == 8);

struct TileBVNode
{
    uint16_t min[3];
    uint16_t max[3];
    int32_t index;
};
static_assert(sizeof(TileBVNode) == 16 && offsetof(TileBVNode, index) == 12);

// Section sizes of the blob (72 + 12 v + 32 p + 12 dm + 12 dv + 8 dt + 16 bv), in 64 bits so
// that no count can overflow the sum; negative counts give -1.
int64_t NavMeshTileDataSize(const NavMeshTileHeader& header);

// PolygonRef: bits 0-15 index, 16-19 type, 20-47 tile slot, 48-63 salt.
enum : uint32_t
{
    kPolyTypeGround = 0,
    kPolyTypeOffMeshConnection = 1,
};
constexpr uint32_t kNavMeshConnectionTileBits = 0xFFFFFFFu;

inline constexpr PolygonRef EncodePolyRef(uint32_t salt, uint32_t tile, uint32_t type, uint32_t index)
{
    return (PolygonRef(salt & 0xFFFF) << 48) | (PolygonRef(tile & 0xFFFFFFF) << 20) | (PolygonRef(type & 0xF) << 16) | PolygonRef(index & 0xFFFF);
}
inline constexpr uint32_t DecodePolyIdPoly(PolygonRef ref) { return uint32_t(ref & 0xFFFF); }
inline constexpr uint32_t DecodePolyIdType(PolygonRef ref) { return uint32_t((ref >> 16) & 0xF); }
inline constexpr uint32_t DecodePolyIdTile(PolygonRef ref) { return uint32_t((ref >> 20) & 0xFFFFFFF); }
inline constexpr uint32_t DecodePolyIdSalt(PolygonRef ref) { return uint32_t((ref >> 48) & 0xFFFF); }
inline constexpr PolygonRef TileRefOf(PolygonRef ref) { return ref & ~PolygonRef(0xFFFFF); }
inline constexpr bool IsOffMeshConnectionRef(PolygonRef ref) { return DecodePolyIdType(ref) == kPolyTypeOffMeshConnection; }
inline constexpr uint32_t NextSalt(uint32_t salt)
{
    salt = (salt + 1) & 0xFFFF;
    return salt == 0 ? 1 : salt;
}

// One link of a polygon or connection in the mesh's link pool.
struct NavMeshPolyLink
{
    PolygonRef target;
    int32_t next;
    uint8_t edge;
    uint8_t side;
    uint8_t rangeMin;
    uint8_t rangeMax;
};
static_assert(sizeof(NavMeshPolyLink) == 16);

inline bool IsFullEdgeLink(const NavMeshPolyLink& link)
{
    return link.side == kNavMeshLinkInternalSide || (link.rangeMin == 0 && link.rangeMax == 255);
}
