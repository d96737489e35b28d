/*
 * Builds navmesh tile blobs in memory from plain descriptions. MakeGridTile produces a TileDesc,
 * and WriteTile turns a description into bytes: it derives neighbour codes from shared edges and
 * the tile border, makes fan detail meshes, quantizes polygon boxes into a tree, then appends the
 * sections behind a header. The order of those sections is part of the format, and so are the
 * counts in the header. SwapTileToForeignOrder and CopyToOwnedBlob work on the finished bytes, the
 * first in place and the second into a fresh allocation.
 */
#include "Runtime/Navigation/Testing/NavMeshTileWriter.h"

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Navigation/NavMeshTileFormat.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <map>

namespace navtest
{
namespace
{
// One polygon's box in quantized tile units, the input of BuildTree. Sorting moves these items
// about, so the polygon index travels with the box.
struct BVItem
{
    uint16_t bmin[3];
    uint16_t bmax[3];
    int polygon;
};

// Writes the subtree for items [begin, end) in depth-first order, parent before children. The
// range must not be empty: with no items the leaf test fails and the recursion would not end. For
// n items it adds 2n - 1 nodes.
void BuildTree(std::vector<BVItem>& items, int begin, int end, std::vector<TileBVNode>& nodes)
{
    const int first = int(nodes.size());
    nodes.push_back({});
    // This reference holds until the recursive calls below, whose push_back can move the array.
    // The last line therefore goes through nodes[first] again.
    TileBVNode& node = nodes[first];
    uint16_t lo[3] = { 0xFFFF, 0xFFFF, 0xFFFF }, hi[3] = { 0, 0, 0 };
    for (int i = begin; i < end; ++i)
        for (int a = 0; a < 3; ++a)
        {
            lo[a] = std::min(lo[a], items[i].bmin[a]);
            hi[a] = std::max(hi[a], items[i].bmax[a]);
        }
    std::memcpy(node.min, lo, sizeof(lo));
    std::memcpy(node.max, hi, sizeof(hi));
    if (end - begin == 1)
    {
        node.index = items[begin].polygon;
        return;
    }
    // Splits along the longest side of the box; on a tie the lower axis stays.
    int axis = 0;
    for (int a = 1; a < 3; ++a)
        if (hi[a] - lo[a] > hi[axis] - lo[axis])
            axis = a;
    std::sort(items.begin() + begin, items.begin() + end, [axis](const BVItem& p, const BVItem& q) { return p.bmin[axis] < q.bmin[axis]; });
    // The halves differ by at most one item and neither is empty: three items split into one and
    // two.
    const int mid = begin + (end - begin) / 2;
    BuildTree(items, begin, mid, nodes);
    BuildTree(items, mid, end, nodes);
    // An inner node stores minus the size of its subtree, itself included, so a walker that misses
    // the box can skip ahead by that amount. With two leaves the parent gets -3. Leaves hold a
    // polygon index of zero or more, so the sign tells the two apart.
    nodes[first].index = -(int(nodes.size()) - first);
}

// Appends the raw bytes of value in native order, so T has to be a plain struct whose memory
// layout is the stored layout. The copy goes through memcpy because the write position need not be
// aligned for T.
template<class T>
void Append(std::vector<unsigned char>& out, const T& value)
{
    const size_t at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &value, sizeof(T));
}
}

TileDesc MakeGridTile(int32_t tileX, int32_t tileY, float tileWidth, int cells, float y, bool triangles, const std::function<bool(int, int)>& keep)
{
    TileDesc d;
    d.x = tileX;
    d.y = tileY;
    const float x0 = tileX * tileWidth, z0 = tileY * tileWidth, step = tileWidth / cells;
    d.boundsMin = Vector3f(x0, y - 0.5f, z0);
    d.boundsMax = Vector3f(x0 + tileWidth, y + 0.5f, z0 + tileWidth);
    // The last row and column take x0 + tileWidth itself, not cells * step, so that rounding can't
    // move border vertices off boundsMax. Vertices are stored row by row: with cells = 2 there are
    // 9, and at(1, 2) is 2 * 3 + 1 = 7.
    for (int iz = 0; iz <= cells; ++iz)
        for (int ix = 0; ix <= cells; ++ix)
            d.vertices.push_back(Vector3f(ix == cells ? x0 + tileWidth : x0 + ix * step, y, iz == cells ? z0 + tileWidth : z0 + iz * step));
    auto at = [cells](int ix, int iz) { return iz * (cells + 1) + ix; };
    for (int cz = 0; cz < cells; ++cz)
        for (int cx = 0; cx < cells; ++cx)
        {
            // A hole drops the polygon but leaves its corner vertices in the array, so the indices
            // from at() stay valid.
            if (keep && !keep(cx, cz))
                continue;
            // The corners run from (+x, +z) to (+x, -z), (-x, -z) and (-x, +z). Edge a to b thus
            // runs towards decreasing z, the winding by which WriteTile recognises a +x border
            // edge.
            const int a = at(cx + 1, cz + 1), b = at(cx + 1, cz), c = at(cx, cz), e = at(cx, cz + 1);
            if (triangles)
            {
                // Both triangles contain the diagonal between a and c, so WriteTile links them as
                // neighbours.
                d.polygons.push_back(TilePolygonDesc{ { a, b, c }, 0, 0, {} });
                d.polygons.push_back(TilePolygonDesc{ { c, e, a }, 0, 0, {} });
            }
            else
                d.polygons.push_back(TilePolygonDesc{ { a, b, c, e }, 0, 0, {} });
        }
    return d;
}

std::vector<unsigned char> WriteTile(const TileDesc& desc)
{
    const int np = int(desc.polygons.size());
    // Internal neighbours from shared edges.
    std::vector<NavMeshPolygon> polys(np);
    for (int p = 0; p < np; ++p)
    {
        const TilePolygonDesc& src = desc.polygons[p];
        NavMeshPolygon& poly = polys[p];
        // Clears the vertex and neighbour slots beyond vertexCount too, so equal descriptions give
        // equal bytes there.
        std::memset(&poly, 0, sizeof(poly));
        assert(src.vertices.size() >= 3 && src.vertices.size() <= 6);
        poly.vertexCount = uint8_t(src.vertices.size());
        for (size_t k = 0; k < src.vertices.size(); ++k)
            poly.vertices[k] = uint16_t(src.vertices[k]);
        poly.area = src.area;
        // Zero flags stand for the bit of the area: area 3 gives 8.
        poly.flags = src.flags ? src.flags : (1u << src.area);
    }
    // Maps an edge, keyed by its lower and higher vertex index, to the (polygon, edge) pairs using
    // it. The two sides of an edge run in opposite directions, so the key has to ignore direction.
    // Edges match by index, not position: polygons must share vertices to become neighbours.
    std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> owners;
    for (int p = 0; p < np; ++p)
        for (int k = 0; k < polys[p].vertexCount; ++k)
        {
            const int a = polys[p].vertices[k], b = polys[p].vertices[(k + 1) % polys[p].vertexCount];
            owners[{ std::min(a, b), std::max(a, b) }].push_back({ p, k });
        }
    const float eps = 0.01f;
    for (int p = 0; p < np; ++p)
        for (int k = 0; k < polys[p].vertexCount; ++k)
        {
            const int ia = polys[p].vertices[k], ib = polys[p].vertices[(k + 1) % polys[p].vertexCount];
            const auto& list = owners[{ std::min(ia, ib), std::max(ia, ib) }];
            uint16_t code = 0;
            // Internal neighbours are stored as polygon index + 1, which keeps 0 free for "no
            // neighbour". If more than two polygons share an edge, the last other one in the list
            // wins.
            for (const auto& o : list)
                if (o.first != p)
                    code = uint16_t(o.first + 1);
            if (code == 0)
            {
                const Vector3f& a = desc.vertices[ia];
                const Vector3f& b = desc.vertices[ib];
                const Vector3f& mn = desc.boundsMin;
                const Vector3f& mx = desc.boundsMax;
                // A border edge needs both ends within eps of a tile side and the right direction
                // for that side. The sides are coded 0 for +x, 2 for +z, 4 for -x and 6 for -z.
                // Edges around a hole inside the tile match none of them and keep code 0.
                if (b.z < a.z && std::fabs(a.x - mx.x) <= eps && std::fabs(b.x - mx.x) <= eps)
                    code = kNavMeshExternalLink | 0;
                else if (b.x > a.x && std::fabs(a.z - mx.z) <= eps && std::fabs(b.z - mx.z) <= eps)
                    code = kNavMeshExternalLink | 2;
                else if (b.z > a.z && std::fabs(a.x - mn.x) <= eps && std::fabs(b.x - mn.x) <= eps)
                    code = kNavMeshExternalLink | 4;
                else if (b.x < a.x && std::fabs(a.z - mn.z) <= eps && std::fabs(b.z - mn.z) <= eps)
                    code = kNavMeshExternalLink | 6;
            }
            polys[p].neighbours[k] = code;
        }

    // Detail meshes: a fan over the polygon's own vertices; extra vertices are listed.
    std::vector<NavMeshDetailMesh> details(np);
    std::vector<Vector3f> detailVerts;
    std::vector<NavMeshDetailTriangle> detailTris;
    for (int p = 0; p < np; ++p)
    {
        NavMeshDetailMesh& dm = details[p];
        // The offsets are taken before this polygon's own entries are appended.
        dm.firstVertex = uint32_t(detailVerts.size());
        dm.firstTriangle = uint32_t(detailTris.size());
        dm.vertexCount = uint16_t(desc.polygons[p].extraDetailVertices.size());
        for (const Vector3f& v : desc.polygons[p].extraDetailVertices)
            detailVerts.push_back(v);
        // A quad gives (0, 1, 2) and (0, 2, 3), which is the vertexCount - 2 stored below. Extra
        // detail vertices are stored and counted, but no triangle refers to them.
        for (int k = 1; k + 1 < polys[p].vertexCount; ++k)
            detailTris.push_back(NavMeshDetailTriangle{ { 0, uint16_t(k), uint16_t(k + 1) }, 0 });
        dm.triangleCount = uint16_t(polys[p].vertexCount - 2);
    }

    NavMeshTileHeader h;
    std::memset(&h, 0, sizeof(h));
    h.magic = kNavMeshMagic;
    h.version = kNavMeshVersion;
    h.x = desc.x;
    h.y = desc.y;
    h.agentTypeID = desc.agentTypeID;
    h.polygonCount = np;
    h.vertexCount = int32_t(desc.vertices.size());
    h.detailMeshCount = np;
    h.detailVertexCount = int32_t(detailVerts.size());
    h.detailTriangleCount = int32_t(detailTris.size());
    for (int a = 0; a < 3; ++a)
    {
        h.boundsMin[a] = desc.boundsMin[a];
        h.boundsMax[a] = desc.boundsMax[a];
    }
    float extent = 0.0f;
    for (int a = 0; a < 3; ++a)
        extent = std::max(extent, desc.boundsMax[a] - desc.boundsMin[a]);
    // One scale serves all three axes and maps the longest side to 60000, which leaves room below
    // the uint16_t limit of 65535 for rounding up. A tile 10 units long gets 6000 steps per unit.
    h.treeScale = extent > 0.0f ? 60000.0f / extent : 1.0f;

    std::vector<TileBVNode> nodes;
    if (desc.tree == TileDesc::kTree && np > 0)
    {
        std::vector<BVItem> items(np);
        for (int p = 0; p < np; ++p)
        {
            Vector3f mn = desc.vertices[polys[p].vertices[0]], mx = mn;
            for (int k = 1; k < polys[p].vertexCount; ++k)
            {
                const Vector3f& v = desc.vertices[polys[p].vertices[k]];
                for (int a = 0; a < 3; ++a)
                {
                    mn[a] = std::min(mn[a], v[a]);
                    mx[a] = std::max(mx[a], v[a]);
                }
            }
            for (int a = 0; a < 3; ++a)
            {
                // Vertices may lie outside the tile bounds. Without the clamp such a value could
                // turn negative or exceed the uint16_t range in the casts below.
                const float lo = std::clamp(mn[a], desc.boundsMin[a], desc.boundsMax[a]) - desc.boundsMin[a];
                const float hi = std::clamp(mx[a], desc.boundsMin[a], desc.boundsMax[a]) - desc.boundsMin[a];
                // Rounding goes outwards so that the box doesn't shrink below the polygon. With an
                // extent of 7, a flat polygon 0.5 above boundsMin scales to about 4285.7 and gets
                // 4285 and 4286.
                items[p].bmin[a] = uint16_t(std::floor(lo * h.treeScale));
                items[p].bmax[a] = uint16_t(std::ceil(hi * h.treeScale));
            }
            items[p].polygon = p;
        }
        BuildTree(items, 0, np, nodes);
        // Four polygons make 7 tree nodes and this spare one, so treeNodeCount is 8.
        nodes.push_back(TileBVNode{}); // the last stored node is never visited
    }
    else if (desc.tree == TileDesc::kSingleNode)
        nodes.push_back(TileBVNode{ { 0, 0, 0 }, { 0xFFFF, 0xFFFF, 0xFFFF }, 0 });
    h.treeNodeCount = int32_t(nodes.size());

    std::vector<unsigned char> out;
    Append(out, h);
    for (const Vector3f& v : desc.vertices)
        Append(out, v);
    for (const NavMeshPolygon& p : polys)
        Append(out, p);
    for (const NavMeshDetailMesh& d : details)
        Append(out, d);
    for (const Vector3f& v : detailVerts)
        Append(out, v);
    for (const NavMeshDetailTriangle& t : detailTris)
        Append(out, t);
    for (const TileBVNode& n : nodes)
        Append(out, n);
    // Checks the total size against the counts in the header. It would not notice two sections
    // written in the wrong order.
    assert(int64_t(out.size()) == NavMeshTileDataSize(h));
    return out;
}

void SwapTileToForeignOrder(std::vector<unsigned char>& blob)
{
    // The body is swapped first, while the header still holds its counts in native order. Both
    // calls stand outside the assert so that they also run when asserts are compiled out.
    const bool data = NavMeshDataSwapEndian(blob.data(), blob.size());
    const bool header = NavMeshHeaderSwapEndian(blob.data());
    assert(data && header);
    (void)data;
    (void)header;
}

unsigned char* CopyToOwnedBlob(const std::vector<unsigned char>& blob)
{
    // The vector frees its own storage, so a mesh that is to own the data needs this separate
    // block.
    unsigned char* p = static_cast<unsigned char*>(AllocateMemory(blob.size(), 16, kMemAI, 0, __FILE__, __LINE__));
    std::memcpy(p, blob.data(), blob.size());
    return p;
}
}
