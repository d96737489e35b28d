/*
 * Works on a navigation tile stored as one contiguous blob: a header, then vertices, polygons,
 * detail meshes, detail vertices, detail triangles and tree nodes, packed in that order. The size
 * formula, the byte swap and the section lookup each walk this same layout, so a change to a
 * record size or to the order must be made in all three. Validation builds on the formula and the
 * lookup, and checks sizes before it reads any section.
 */
#include "Runtime/Navigation/NavMeshTileFormat.h"

#include <cstring>

namespace
{
// Works on single bytes, so the value need not be aligned. Swapping twice restores it.
inline void Swap2(unsigned char* p)
{
    const unsigned char t = p[0];
    p[0] = p[1];
    p[1] = t;
}
inline void Swap4(unsigned char* p)
{
    unsigned char t = p[0];
    p[0] = p[3];
    p[3] = t;
    t = p[1];
    p[1] = p[2];
    p[2] = t;
}
inline uint32_t ReadU32(const unsigned char* p)
{
    uint32_t v;
    // Copied instead of read through a cast pointer, so the address needs no alignment.
    std::memcpy(&v, p, 4);
    return v;
}
}

int64_t NavMeshTileDataSize(const NavMeshTileHeader& h)
{
    // Refused up front, since a negative count could cancel a positive one and still give a
    // plausible total.
    if (h.vertexCount < 0 || h.polygonCount < 0 || h.detailMeshCount < 0 || h.detailVertexCount < 0 || h.detailTriangleCount < 0 || h.treeNodeCount < 0)
        return -1;
    // Summed in 64 bits: even with every count at its 32-bit maximum the total stays near 198
    // billion. One quad with 4 vertices, one detail mesh, 2 detail triangles and no tree takes 72
    // + 48 + 32 + 12 + 16 = 180 bytes.
    return int64_t(sizeof(NavMeshTileHeader)) + 12 * int64_t(h.vertexCount) + 32 * int64_t(h.polygonCount) + 12 * int64_t(h.detailMeshCount)
        + 12 * int64_t(h.detailVertexCount) + 8 * int64_t(h.detailTriangleCount) + 16 * int64_t(h.treeNodeCount);
}

// Reads 72 bytes without knowing the blob's size, so the caller must make sure that they are
// there.
bool NavMeshHeaderSwapEndian(unsigned char* data)
{
    const uint32_t magic = ReadU32(data);
    const uint32_t version = ReadU32(data + 4);
    if (magic == kNavMeshMagicSwapped)
    {
        // This is version 16 with its bytes reversed. Magic and version must both be foreign or
        // both native.
        if (version != 0x10000000u)
            return false;
    }
    else if (magic == kNavMeshMagic)
    {
        if (version != uint32_t(kNavMeshVersion))
            return false;
    }
    else
        return false;
    // The header is 18 fields of 4 bytes, so one uniform loop covers it, magic and version
    // included.
    for (int i = 0; i < 18; ++i)
        Swap4(data + 4 * i);
    return true;
}

bool NavMeshDataSwapEndian(unsigned char* data, size_t size)
{
    NavMeshTileHeader header;
    // The header is copied before the size is compared, so at least a full header must be
    // readable.
    std::memcpy(&header, data, sizeof(header));
    if (header.magic != kNavMeshMagic || header.version != kNavMeshVersion)
        return false;
    const int64_t expected = NavMeshTileDataSize(header);
    if (expected < 0 || uint64_t(expected) != uint64_t(size))
        return false;

    unsigned char* p = data + sizeof(NavMeshTileHeader);
    for (int64_t i = 0; i < int64_t(header.vertexCount) * 3; ++i, p += 4)
        Swap4(p);
    for (int32_t i = 0; i < header.polygonCount; ++i, p += sizeof(NavMeshPolygon))
    {
        // Twelve 16-bit values, the vertex indices and neighbour codes, fill the first 24 bytes.
        // After them only flags is swapped, and the remaining bytes of the record stay as they
        // are.
        for (int k = 0; k < 12; ++k)
            Swap2(p + 2 * k);
        Swap4(p + offsetof(NavMeshPolygon, flags));
    }
    for (int32_t i = 0; i < header.detailMeshCount; ++i, p += sizeof(NavMeshDetailMesh))
    {
        // Two 32-bit start indices are followed by two 16-bit counts, 12 bytes in all.
        Swap4(p);
        Swap4(p + 4);
        Swap2(p + 8);
        Swap2(p + 10);
    }
    for (int64_t i = 0; i < int64_t(header.detailVertexCount) * 3; ++i, p += 4)
        Swap4(p);
    for (int64_t i = 0; i < int64_t(header.detailTriangleCount) * 4; ++i, p += 2)
        Swap2(p);
    for (int32_t i = 0; i < header.treeNodeCount; ++i, p += sizeof(TileBVNode))
    {
        // Six 16-bit values take 12 bytes, and the 32-bit index follows at offset 12.
        for (int k = 0; k < 6; ++k)
            Swap2(p + 2 * k);
        Swap4(p + 12);
    }
    return true;
}

// Does no checking and copies nothing: the pointers lead into the blob and die with it. The blob
// must be aligned for 4-byte fields, as the sections are read in place.
void GetNavMeshTileSections(const unsigned char* data, NavMeshTileSections& out)
{
    const NavMeshTileHeader* h = reinterpret_cast<const NavMeshTileHeader*>(data);
    const unsigned char* p = data + sizeof(NavMeshTileHeader);
    out.header = h;
    out.vertices = reinterpret_cast<const Vector3f*>(p);
    p += 12 * size_t(h->vertexCount);
    out.polygons = reinterpret_cast<const NavMeshPolygon*>(p);
    p += 32 * size_t(h->polygonCount);
    out.detailMeshes = reinterpret_cast<const NavMeshDetailMesh*>(p);
    p += 12 * size_t(h->detailMeshCount);
    out.detailVertices = reinterpret_cast<const Vector3f*>(p);
    p += 12 * size_t(h->detailVertexCount);
    out.detailTriangles = reinterpret_cast<const NavMeshDetailTriangle*>(p);
    p += 8 * size_t(h->detailTriangleCount);
    // Without nodes the pointer is null, which tells a blob without a tree from one with it. Other
    // empty sections get a non-null pointer that must not be read.
    out.bvNodes = h->treeNodeCount > 0 ? reinterpret_cast<const TileBVNode*>(p) : nullptr;
}

QueryStatus ValidateNavMeshTile(const unsigned char* data, int64_t size)
{
    // Comes first because the magic, version and counts below are read straight from the blob.
    if (data == nullptr || size < int64_t(sizeof(NavMeshTileHeader)))
        return kStatusFailure | kStatusInvalidParam;
    const NavMeshTileHeader* h = reinterpret_cast<const NavMeshTileHeader*>(data);
    if (h->magic != kNavMeshMagic)
        return kStatusFailure | kStatusWrongMagic;
    if (h->version != kNavMeshVersion)
        return kStatusFailure | kStatusWrongVersion;
    const int64_t expected = NavMeshTileDataSize(*h);
    if (expected < 0 || expected != size)
        return kStatusFailure;

    // Beyond the size: every index a query follows must stay inside its array.
    if (h->polygonCount > 0xFFFF || h->detailMeshCount != h->polygonCount)
        return kStatusFailure;
    NavMeshTileSections s;
    GetNavMeshTileSections(data, s);
    for (int32_t i = 0; i < h->polygonCount; ++i)
    {
        const NavMeshPolygon& poly = s.polygons[i];
        // Bounds the loop below as well, which reads that many entries of the fixed-size vertex
        // and neighbour arrays.
        if (poly.vertexCount < 3 || poly.vertexCount > kNavMeshMaxVertsPerPoly)
            return kStatusFailure;
        for (int k = 0; k < poly.vertexCount; ++k)
        {
            if (poly.vertices[k] >= uint32_t(h->vertexCount))
                return kStatusFailure;
            // Zero means no neighbour, the external flag marks a tile border, and other values are
            // a polygon index plus one. With 9 polygons, code 9 names polygon 8 and code 10 is
            // refused.
            const uint16_t code = poly.neighbours[k];
            if (code != 0 && (code & kNavMeshExternalLink) == 0 && code > uint32_t(h->polygonCount))
                return kStatusFailure;
        }
        const NavMeshDetailMesh& dm = s.detailMeshes[i];
        // Added in 64 bits: a start of 0xFFFFFFFF with 2 vertices would wrap to 1 in 32 bits and
        // pass.
        if (uint64_t(dm.firstVertex) + dm.vertexCount > uint64_t(h->detailVertexCount))
            return kStatusFailure;
        if (uint64_t(dm.firstTriangle) + dm.triangleCount > uint64_t(h->detailTriangleCount))
            return kStatusFailure;
        // A detail triangle may use the polygon's own corners and its extra detail vertices. A
        // quad with one extra vertex allows indices 0 to 4.
        const uint32_t indexLimit = uint32_t(poly.vertexCount) + dm.vertexCount;
        for (uint32_t t = 0; t < dm.triangleCount; ++t)
        {
            const NavMeshDetailTriangle& tri = s.detailTriangles[dm.firstTriangle + t];
            for (int k = 0; k < 3; ++k)
                if (tri.v[k] >= indexLimit)
                    return kStatusFailure;
        }
    }
    // BV walk: nodes 0 .. treeNodeCount - 2 are visited; an inner node's skip must land inside
    // that range (or exactly at its end), and leaves must name a polygon.
    const int32_t walked = h->treeNodeCount - 1;
    // With no nodes the bound is -1 and with one node it is 0, so the loop is skipped and the null
    // node pointer is not touched.
    for (int32_t i = 0; i < walked; ++i)
    {
        const int32_t index = s.bvNodes[i].index;
        // A non-negative index is a leaf's polygon, a negative one the distance to skip forward.
        // With 10 walked nodes, node 4 may hold -6, landing on 10, but not -7. INT32_MIN is
        // refused because its negation does not fit in 32 bits.
        if (index >= 0)
        {
            if (index >= h->polygonCount)
                return kStatusFailure;
        }
        else if (index == INT32_MIN || int64_t(i) - int64_t(index) > int64_t(walked))
            return kStatusFailure;
    }
    return kStatusSuccess;
}
