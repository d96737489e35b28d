/*
 * Rebuilds one navmesh tile with obstacles cut out of it. The tile's detail mesh is moved to the
 * tile centre and grouped by polygon, each shape is brought into the surface frame and turned into
 * hulls, and a DynamicMesh clips the tile's polygons by them. Corners of clipped polygons then
 * take their height from the source detail surface, and their detail triangles are cut afresh or
 * replaced by a fan. Last, everything is counted, allocated as one blob and written section by
 * section; counting and writing have to treat each polygon the same way.
 */
#include "Runtime/Navigation/NavMeshCarveTile.h"

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Navigation/DynamicMesh.h"
#include "Runtime/Navigation/NavMeshGeometry.h"
#include "Runtime/Navigation/NavMeshTileFormat.h"
#include "Runtime/Navigation/NavMeshVertexWelder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// One polygon made by clipping, its detail triangles cut from the source polygon's; invalid
// when the polygon gets a fan instead.
struct ClippedDetailMesh
{
    ClippedDetailMesh() : vertices(kMemAI), indices(kMemAI) {}
    bool valid = false;
    dynamic_array<Vector3f> vertices; // absolute surface coordinates
    dynamic_array<uint16_t> indices;  // three per triangle
};
typedef dynamic_array<ClippedDetailMesh> ClippedDetailMeshes;

inline bool Overlaps3D(const Vector3f& amin, const Vector3f& amax, const Vector3f& bmin, const Vector3f& bmax)
{
    // Touching counts as overlap. Unlike the box test of the detail query, this one looks at
    // height, which keeps a floor far above or below a shape out of its groups.
    return amin.x <= bmax.x && amax.x >= bmin.x && amin.y <= bmax.y && amax.y >= bmin.y && amin.z <= bmax.z && amax.z >= bmin.z;
}


void BuildDetailMesh(const NavMeshTileSections& s, const Vector3f& c, DetailMesh& mesh)
{
    const NavMeshTileHeader& h = *s.header;
    mesh.triangles.assign(s.detailTriangles, s.detailTriangles + h.detailTriangleCount);
    dynamic_array<DetailTreeItem> items(kMemAI);
    for (int32_t i = 0; i < h.polygonCount; ++i)
    {
        const NavMeshPolygon& poly = s.polygons[i];
        const NavMeshDetailMesh& dm = s.detailMeshes[i];
        // vertexCount covers corners and detail vertices because triangle indices run over both:
        // with 4 corners, index 4 is the first detail vertex.
        DetailMeshPolygon out{ int32_t(mesh.vertices.size()), int32_t(poly.vertexCount) + dm.vertexCount, int32_t(dm.firstTriangle),
            int32_t(dm.triangleCount), 0, 0 };
        for (int k = 0; k < poly.vertexCount; ++k)
            mesh.vertices.push_back(s.vertices[poly.vertices[k]] - c);
        for (uint32_t k = 0; k < dm.vertexCount; ++k)
            mesh.vertices.push_back(s.detailVertices[dm.firstVertex + k] - c);
        if (dm.triangleCount > 6)
        {
            items.clear();
            for (int32_t t = 0; t < out.triangleCount; ++t)
            {
                const NavMeshDetailTriangle& tri = mesh.triangles[out.triangleBase + t];
                DetailTreeItem item{ mesh.vertices[out.vertexBase + tri.v[0]], mesh.vertices[out.vertexBase + tri.v[0]], t };
                for (int k = 1; k < 3; ++k)
                    for (int a = 0; a < 3; ++a)
                    {
                        item.bmin[a] = std::min(item.bmin[a], mesh.vertices[out.vertexBase + tri.v[k]][a]);
                        item.bmax[a] = std::max(item.bmax[a], mesh.vertices[out.vertexBase + tri.v[k]][a]);
                    }
                items.push_back(item);
            }
            out.nodeBase = int32_t(mesh.nodes.size());
            BuildDetailMeshBVTree(items.data(), 0, int(items.size()), mesh.nodes);
            out.nodeCount = int32_t(mesh.nodes.size()) - out.nodeBase;
        }
        mesh.polygons.push_back(out);
    }
}

// The shape in the surface frame.
NavMeshCarveShape ToSurfaceFrame(const NavMeshCarveShape& shape, const Vector3f& position, const Quaternionf& rotation)
{
    NavMeshCarveShape out = shape;
    out.center = NavInverseRotate(rotation, shape.center - position);
    out.xAxis = NavInverseRotate(rotation, shape.xAxis);
    out.yAxis = NavInverseRotate(rotation, shape.yAxis);
    out.zAxis = NavInverseRotate(rotation, shape.zAxis);
    // The turned box is boxed again from its 8 corners, so the bounds can grow: a 2 by 2 footprint
    // turned by 45 degrees becomes about 2.83 by 2.83.
    out.bounds.Init();
    for (int i = 0; i < 8; ++i)
    {
        const Vector3f corner((i & 1) ? shape.bounds.m_Max.x : shape.bounds.m_Min.x, (i & 2) ? shape.bounds.m_Max.y : shape.bounds.m_Min.y,
            (i & 4) ? shape.bounds.m_Max.z : shape.bounds.m_Min.z);
        out.bounds.Encapsulate(NavInverseRotate(rotation, corner - position));
    }
    return out;
}

// The hulls of one shape: one per connected group of the polygons its selection box touches,
// refined to the detail surface.
void AddShapeHulls(const NavMeshCarveShape& shape, const NavMeshTileSections& s, const Vector3f& c, const DetailMesh& detail, float agentHeight,
    float agentRadius, dynamic_array<DynamicMesh::DetailHull>& tileHulls)
{
    Vector3f points[kCarveShapeMaxPoints];
    const int count = GetCarveShapePoints(shape, c, points);
    if (count == 0)
        return;
    dynamic_array<Plane> planes(kMemAI);
    if (!CalculateCarveHull(planes, shape, c, points, count, agentHeight, agentRadius))
        return;

    // A mitred right angle reaches about 1.4142 times the agent radius from its corner, and on a
    // shape turned by 45 degrees all of that lies along x or z; the plain radius would miss
    // polygons there.
    const float widen = agentRadius * 1.415f;
    MinMaxAABB select(shape.bounds.m_Min - c, shape.bounds.m_Max - c);
    select.m_Min -= Vector3f(widen, agentHeight * 1.415f, widen);
    select.m_Max += Vector3f(widen, 0.0f, widen);

    const int32_t polygonCount = s.header->polygonCount;
    // 0 means untouched, 1 touched and waiting, 2 already in a group.
    dynamic_array<uint8_t> marked(size_t(polygonCount), uint8_t(0), kMemAI);
    for (int32_t i = 0; i < polygonCount; ++i)
    {
        const DetailMeshPolygon& poly = detail.polygons[i];
        MinMaxAABB box;
        for (int32_t k = 0; k < poly.vertexCount; ++k)
            box.Encapsulate(detail.vertices[poly.vertexBase + k]);
        marked[i] = Overlaps3D(box.m_Min, box.m_Max, select.m_Min, select.m_Max) ? 1 : 0;
    }

    dynamic_array<DynamicMesh::DetailHull> groups(kMemAI);
    dynamic_array<int32_t> stack(kMemAI);
    // Flood fill from each waiting polygon: its group is what can be reached over shared edges
    // through touched polygons. A shape that meets two separate floors thus gets two hulls, and
    // each is refined to its own outline instead of one outline around both.
    for (int32_t i = 0; i < polygonCount; ++i)
    {
        if (marked[i] != 1)
            continue;
        DynamicMesh::DetailHull& group = groups.push_back();
        group.planes = planes;
        marked[i] = 2;
        stack.push_back(i);
        while (!stack.empty())
        {
            const int32_t p = stack.back();
            stack.pop_back();
            group.polygons.push_back(p);
            const NavMeshPolygon& poly = s.polygons[p];
            for (int k = 0; k < poly.vertexCount; ++k)
            {
                // A neighbour code is 0 for none and the index plus 1 for a polygon of this tile,
                // so code 5 is polygon 4; codes with the external bit lead out of the tile.
                const uint16_t code = poly.neighbours[k];
                if (code == 0 || (code & kNavMeshExternalLink) != 0)
                    continue;
                const int32_t n = int32_t(code) - 1;
                if (marked[n] == 1)
                {
                    // Marking on push, not on pop, keeps a polygon from entering the stack twice.
                    marked[n] = 2;
                    stack.push_back(n);
                }
            }
        }
    }
    BuildDetailHulls(groups, select, detail);
    for (DynamicMesh::DetailHull& group : groups)
        tileHulls.push_back(std::move(group));
}

// Finds the surface height at a point. A triangle that covers the point gives it directly; failing
// that, the nearest triangle edge in x/z does. The best distance outlives each Process call, so
// batches add up to one search, and height stays at the point's own y when no triangle is handed
// over.
class PickHeightCallback : public QueryDetailBVTreeCallback
{
public:
    explicit PickHeightCallback(const Vector3f& p) : height(p.y), m_Point(p) {}

    void Process(const DetailMesh& mesh, int polygon, const int32_t* triangles, int count) override
    {
        const int32_t base = mesh.polygons[polygon].vertexBase;
        for (int i = 0; i < count; ++i)
        {
            const NavMeshDetailTriangle& tri = mesh.triangles[triangles[i]];
            const Vector3f v[3] = { mesh.vertices[base + tri.v[0]], mesh.vertices[base + tri.v[1]], mesh.vertices[base + tri.v[2]] };
            float h;
            if (ClosestHeightPointTriangle(m_Point, v[0], v[1], v[2], h))
            {
                height = h;
                m_Best = 0.0f;
                continue;
            }
            if (!(m_Best > 0.0f))
                continue;
            float edgeDist = std::numeric_limits<float>::max(), edgeHeight = height;
            for (int k = 0; k < 3; ++k)
            {
                float t;
                const Vector3f& a = v[k];
                const Vector3f& b = v[(k + 1) % 3];
                const float d = DistancePtSegSqr2D(m_Point, a, b, t);
                if (k == 0 || d < edgeDist)
                {
                    edgeDist = d;
                    // t is the place along the edge: end heights 1 and 3 with t = 0.25 give 1.5.
                    edgeHeight = a.y + (b.y - a.y) * t;
                }
            }
            if (edgeDist < m_Best)
            {
                m_Best = edgeDist;
                height = edgeHeight;
            }
        }
    }

    float height;

private:
    Vector3f m_Point;
    float m_Best = std::numeric_limits<float>::max();
};

// Cuts source detail triangles to one new polygon. Corners go through a welder into out.vertices,
// so neighbouring pieces share indices. out must outlive the callback, and its vertices must not
// move before the last Process call, since welding compares new corners with them.
class ClipCallback : public QueryDetailBVTreeCallback
{
public:
    ClipCallback(const dynamic_array<Plane>& planes, ClippedDetailMesh& out, float tolerance)
        : m_Planes(planes), m_Out(out), m_Welder(&out.vertices, tolerance), m_Polygon(kMemAI), m_Scratch(kMemAI), m_Welded(kMemAI)
    {
    }

    void Process(const DetailMesh& mesh, int polygon, const int32_t* triangles, int count) override
    {
        const int32_t base = mesh.polygons[polygon].vertexBase;
        for (int i = 0; i < count; ++i)
        {
            const NavMeshDetailTriangle& tri = mesh.triangles[triangles[i]];
            m_Polygon.clear();
            for (int k = 0; k < 3; ++k)
                m_Polygon.push_back(mesh.vertices[base + tri.v[k]]);
            ClipPolygonByPlanes(m_Polygon, m_Planes.data(), int(m_Planes.size()), m_Scratch);
            if (m_Polygon.size() < 3)
                continue;
            m_Welded.clear();
            for (const Vector3f& v : m_Polygon)
                m_Welded.push_back(uint16_t(m_Welder.Weld(v)));
            const Vector3f& p0 = m_Polygon[0];
            // The clipped piece is convex, so a fan from corner 0 covers it: 5 corners give 3
            // triangles. Those with corners welded together or a turn below 0.0001 are left out.
            for (size_t k = 1; k + 1 < m_Polygon.size(); ++k)
            {
                const uint16_t a = m_Welded[0], b = m_Welded[k], c = m_Welded[k + 1];
                if (a == b || b == c || a == c || NavTurn2D(p0, m_Polygon[k], m_Polygon[k + 1]) < 0.0001f)
                    continue;
                m_Out.indices.push_back(a);
                m_Out.indices.push_back(b);
                m_Out.indices.push_back(c);
            }
        }
    }

private:
    const dynamic_array<Plane>& m_Planes;
    ClippedDetailMesh& m_Out;
    VertexWelder m_Welder;
    dynamic_array<Vector3f> m_Polygon;
    dynamic_array<Vector3f> m_Scratch;
    dynamic_array<uint16_t> m_Welded;
};

// One entry per mesh polygon: the clipped detail mesh of a polygon made by clipping, or null
// (the polygon then gets a fan).
void ClipDetailMeshes(ClippedDetailMeshes& out, const DynamicMesh& mesh, const DetailMesh& detail, const Vector3f& c, float weldTolerance)
{
    out.resize(size_t(mesh.GetPolygonCount()));
    dynamic_array<Plane> planes(kMemAI);
    for (int i = 0; i < mesh.GetPolygonCount(); ++i)
    {
        const DynamicPolygon& poly = mesh.GetPolygon(i);
        const int32_t source = mesh.GetData(i);
        if (!poly.modified || detail.polygons[source].vertexCount == poly.vertexCount)
            continue;
        planes.clear();
        MinMaxAABB box;
        for (int k = 0; k < poly.vertexCount; ++k)
        {
            const Vector3f& a = mesh.GetVertices()[poly.vertices[k]];
            planes.push_back(CarveEdgePlane(a, mesh.GetVertices()[poly.vertices[(k + 1) % poly.vertexCount]]));
            box.Encapsulate(a);
        }
        // Two weld tolerances of slack bring in triangles at the very rim as well; the planes
        // still decide what is kept. Height needs no slack, as the query ignores it.
        box.m_Min -= Vector3f(2.0f * weldTolerance, 0.0f, 2.0f * weldTolerance);
        box.m_Max += Vector3f(2.0f * weldTolerance, 0.0f, 2.0f * weldTolerance);
        ClippedDetailMesh& clipped = out[i];
        ClipCallback callback(planes, clipped, weldTolerance);
        QueryDetailBVTree(detail, source, box.m_Min, box.m_Max, callback);
        // Back to surface coordinates only once the query is done, because the planes and the
        // welder work relative to the tile centre.
        for (Vector3f& v : clipped.vertices)
            v += c;
        clipped.valid = clipped.vertices.size() >= 3 && clipped.indices.size() > 2;
    }
}

// Side code of a border edge a -> b of a tile with the given bounds, 0 when it is on none.
uint16_t BorderCode(const Vector3f& a, const Vector3f& b, const NavMeshTileHeader& h)
{
    const float eps = 0.01f;
    auto near = [eps](float v, float bound) { return std::fabs(v - bound) <= eps; };
    // Polygons run clockwise, so on the side of greatest x an edge heads towards smaller z. The
    // direction test also rejects edges of no length. The external bit makes the code for side 0
    // differ from the 0 that means no border.
    if (b.z < a.z && near(a.x, h.boundsMax[0]) && near(b.x, h.boundsMax[0]))
        return kNavMeshExternalLink | 0;
    if (b.x > a.x && near(a.z, h.boundsMax[2]) && near(b.z, h.boundsMax[2]))
        return kNavMeshExternalLink | 2;
    if (b.z > a.z && near(a.x, h.boundsMin[0]) && near(b.x, h.boundsMin[0]))
        return kNavMeshExternalLink | 4;
    if (b.x < a.x && near(a.z, h.boundsMin[2]) && near(b.z, h.boundsMin[2]))
        return kNavMeshExternalLink | 6;
    return 0;
}

// Hands out the next part of the blob and moves p past it. It knows no end, so the counts and
// element sizes passed here must match the size formula in CarveTile.
template<class T>
T* Section(unsigned char*& p, size_t count)
{
    T* at = reinterpret_cast<T*>(p);
    p += sizeof(T) * count;
    return at;
}
}

// Orders by x, then z, then y, then larger size first. CarveTile appends hulls in the order it
// gets the shapes, so sorting beforehand makes that order independent of how they were collected;
// only shapes with equal centre and size can still swap.
void SortCarveShapes(NavMeshCarveShape* shapes, int count)
{
    std::sort(shapes, shapes + count, [](const NavMeshCarveShape& a, const NavMeshCarveShape& b) {
        if (a.center.x != b.center.x)
            return a.center.x < b.center.x;
        if (a.center.z != b.center.z)
            return a.center.z < b.center.z;
        if (a.center.y != b.center.y)
            return a.center.y < b.center.y;
        return SqrMagnitude(a.extents) > SqrMagnitude(b.extents);
    });
}

// The 0.2 wide box limits a tree search to triangles near p; a polygon without a tree offers all
// of its triangles. If none is offered, p.y comes back.
float PickDetailPolyHeight(const DetailMesh& mesh, int polygon, const Vector3f& p)
{
    PickHeightCallback pick(p);
    QueryDetailBVTree(mesh, polygon, Vector3f(p.x - 0.1f, p.y, p.z - 0.1f), Vector3f(p.x + 0.1f, p.y, p.z + 0.1f), pick);
    return pick.height;
}

// Returns kCarveTileUnchanged when nothing was cut, kCarveTileBadData when the tile fails
// validation, and kCarveTileCarved otherwise. Carved with a null result means that no polygon was
// left or that the blob was too large or could not be allocated. A non-null result is a 16-byte
// aligned kMemAI block that passes to the caller.
int32_t CarveTile(unsigned char** result, int32_t* resultSize, const unsigned char* tile, int32_t tileSize, const NavMeshCarveShape* shapes,
    int32_t shapeCount, const Vector3f& surfacePosition, const Quaternionf& surfaceRotation, float agentHeight, float agentRadius,
    float weldTolerance)
{
    *result = nullptr;
    *resultSize = 0;
    if (shapeCount == 0)
        return kCarveTileUnchanged;
    // Beyond magic and version the blob is checked like any tile the mesh loads: carving
    // follows the same indices.
    if (NavStatusFailed(ValidateNavMeshTile(tile, tileSize)))
        return kCarveTileBadData;
    NavMeshTileSections s;
    GetNavMeshTileSections(tile, s);
    const NavMeshTileHeader& header = *s.header;
    // Working around the tile centre keeps coordinates small, which saves float precision in tiles
    // far from the origin.
    const Vector3f c = (Vector3f(header.boundsMin[0], header.boundsMin[1], header.boundsMin[2]) +
                           Vector3f(header.boundsMax[0], header.boundsMax[1], header.boundsMax[2])) *
        0.5f;

    DetailMesh detail;
    BuildDetailMesh(s, c, detail);
    dynamic_array<DynamicMesh::DetailHull> hulls(kMemAI);
    for (int32_t i = 0; i < shapeCount; ++i)
        AddShapeHulls(ToSurfaceFrame(shapes[i], surfacePosition, surfaceRotation), s, c, detail, agentHeight, agentRadius, hulls);

    DynamicMesh mesh(weldTolerance);
    mesh.Reserve(header.vertexCount, header.polygonCount);
    // Vertices go in first and in tile order because the polygons name them by tile index. The i
    // given with each polygon is its source, which GetData later returns for the pieces cut from
    // it.
    for (int32_t i = 0; i < header.vertexCount; ++i)
        mesh.AddVertex(s.vertices[i] - c);
    for (int32_t i = 0; i < header.polygonCount; ++i)
        mesh.AddPolygon(s.polygons[i].vertices, s.polygons[i].vertexCount, i);
    if (!mesh.ClipPolys(hulls))
        return kCarveTileUnchanged;
    if (mesh.GetPolygonCount() == 0)
        return kCarveTileCarved;

    // New corners take the height of the detail surface of the polygon they were cut from.
    dynamic_array<int32_t> owner(mesh.GetVertices().size(), -1, kMemAI);
    // Every corner of a modified polygon gets an owner, old corners included; where modified
    // polygons share a corner, the last one wins. Corners used only by unmodified polygons stay at
    // -1 and keep their height.
    for (int i = 0; i < mesh.GetPolygonCount(); ++i)
    {
        const DynamicPolygon& poly = mesh.GetPolygon(i);
        if (poly.modified)
            for (int k = 0; k < poly.vertexCount; ++k)
                owner[poly.vertices[k]] = mesh.GetData(i);
    }
    for (size_t v = 0; v < owner.size(); ++v)
        if (owner[v] != -1)
        {
            Vector3f p = mesh.GetVertices()[v];
            p.y = PickDetailPolyHeight(detail, owner[v], p);
            mesh.SetVertex(int(v), p);
        }
    // Clipping changes which edges meet, so links are worked out on the final polygons; the
    // writing loop below reads them.
    mesh.FindNeighbors();

    ClippedDetailMeshes clipped(kMemAI);
    ClipDetailMeshes(clipped, mesh, detail, c, weldTolerance);

    const int32_t polygonCount = mesh.GetPolygonCount();
    const int32_t vertexCount = int32_t(mesh.GetVertices().size());
    int64_t detailVertexCount = 0, detailTriangleCount = 0;
    for (int32_t i = 0; i < polygonCount; ++i)
    {
        const DynamicPolygon& poly = mesh.GetPolygon(i);
        const NavMeshDetailMesh& source = s.detailMeshes[mesh.GetData(i)];
        if (!poly.modified)
        {
            detailVertexCount += source.vertexCount;
            detailTriangleCount += source.triangleCount;
        }
        else if (clipped[i].valid)
        {
            detailVertexCount += int64_t(clipped[i].vertices.size());
            detailTriangleCount += int64_t(clipped[i].indices.size() / 3);
        }
        else
            detailTriangleCount += poly.vertexCount - 2;
    }
    // The bytes per element must equal the sizes of the types laid out by Section below. 10
    // vertices and 4 polygons take 120 + 128 + 48 bytes on top of the header, before the detail
    // data.
    const int64_t size = int64_t(sizeof(NavMeshTileHeader)) + 12 * int64_t(vertexCount) + 32 * int64_t(polygonCount) + 12 * int64_t(polygonCount) +
        12 * detailVertexCount + 8 * detailTriangleCount;
    unsigned char* blob = size <= int64_t(INT32_MAX)
        ? static_cast<unsigned char*>(AllocateMemory(size_t(size), 16, kMemAI, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__))
        : nullptr;
    if (blob == nullptr)
        return kCarveTileCarved;
    std::memset(blob, 0, size_t(size));
    *result = blob;
    *resultSize = int32_t(size);

    unsigned char* p = blob;
    NavMeshTileHeader* outHeader = Section<NavMeshTileHeader>(p, 1);
    Vector3f* outVertices = Section<Vector3f>(p, size_t(vertexCount));
    NavMeshPolygon* outPolygons = Section<NavMeshPolygon>(p, size_t(polygonCount));
    NavMeshDetailMesh* outDetail = Section<NavMeshDetailMesh>(p, size_t(polygonCount));
    Vector3f* outDetailVertices = Section<Vector3f>(p, size_t(detailVertexCount));
    NavMeshDetailTriangle* outTriangles = Section<NavMeshDetailTriangle>(p, size_t(detailTriangleCount));

    for (int32_t i = 0; i < vertexCount; ++i)
        outVertices[i] = mesh.GetVertices()[i] + c;
    uint32_t runningVertex = 0, runningTriangle = 0;
    for (int32_t i = 0; i < polygonCount; ++i)
    {
        const DynamicPolygon& poly = mesh.GetPolygon(i);
        const int32_t sourceIndex = mesh.GetData(i);
        const NavMeshPolygon& source = s.polygons[sourceIndex];
        NavMeshPolygon& out = outPolygons[i];
        out.vertexCount = poly.vertexCount;
        out.area = source.area;
        // Flags are derived from the area, not copied from the source: area 3 gives 8. The mask
        // keeps the shift within 0 to 31, so area 33 gives the same bit as area 1.
        out.flags = 1u << (source.area & 31);
        for (int k = 0; k < poly.vertexCount; ++k)
        {
            out.vertices[k] = poly.vertices[k];
            out.neighbours[k] = poly.neighbours[k];
            if (out.neighbours[k] == 0)
                out.neighbours[k] = BorderCode(outVertices[poly.vertices[k]], outVertices[poly.vertices[(k + 1) % poly.vertexCount]], header);
        }

        NavMeshDetailMesh& dm = outDetail[i];
        dm.firstVertex = runningVertex;
        dm.firstTriangle = runningTriangle;
        if (!poly.modified)
        {
            const NavMeshDetailMesh& sdm = s.detailMeshes[sourceIndex];
            dm.vertexCount = sdm.vertexCount;
            dm.triangleCount = sdm.triangleCount;
            std::copy(s.detailVertices + sdm.firstVertex, s.detailVertices + sdm.firstVertex + sdm.vertexCount, outDetailVertices + runningVertex);
            std::copy(s.detailTriangles + sdm.firstTriangle, s.detailTriangles + sdm.firstTriangle + sdm.triangleCount, outTriangles + runningTriangle);
        }
        else if (clipped[i].valid)
        {
            const ClippedDetailMesh& cm = clipped[i];
            dm.vertexCount = uint16_t(cm.vertices.size());
            dm.triangleCount = uint16_t(cm.indices.size() / 3);
            // Which polygon edges each detail vertex lies on, for the triangles' edge flags.
            dynamic_array<uint8_t> onEdge(cm.vertices.size(), uint8_t(0), kMemAI);
            for (size_t v = 0; v < cm.vertices.size(); ++v)
            {
                outDetailVertices[runningVertex + v] = cm.vertices[v];
                for (int j = 0; j < poly.vertexCount; ++j)
                {
                    float t;
                    const Vector3f& a = outVertices[poly.vertices[j]];
                    const Vector3f& b = outVertices[poly.vertices[(j + 1) % poly.vertexCount]];
                    // Bit j stands for polygon edge j. The limit is a squared distance, so a
                    // vertex within 0.01 of the edge counts as on it.
                    if (DistancePtSegSqr2D(cm.vertices[v], a, b, t) < 0.0001f)
                        onEdge[v] |= uint8_t(1u << j);
                }
            }
            for (size_t t = 0; t < cm.indices.size() / 3; ++t)
            {
                NavMeshDetailTriangle& tri = outTriangles[runningTriangle + t];
                const uint16_t* idx = &cm.indices[3 * t];
                uint16_t flags = 0;
                // A triangle side lies on the polygon's rim when both its ends share an edge:
                // masks 3 and 2 share edge 1. Side e sets bit 2 * e, so the three sides give 1, 4
                // and 16.
                for (int e = 0; e < 3; ++e)
                    if (onEdge[idx[e]] & onEdge[idx[(e + 1) % 3]])
                        flags |= uint16_t(1u << (2 * e));
                // A polygon's index range starts with its corners, so clipped vertices come after
                // them: in a polygon of 5 corners, clipped vertex 0 becomes index 5.
                for (int e = 0; e < 3; ++e)
                    tri.v[e] = uint16_t(idx[e] + poly.vertexCount);
                tri.edgeFlags = flags;
            }
        }
        else
        {
            dm.firstVertex = 0;
            dm.vertexCount = 0;
            dm.triangleCount = uint16_t(poly.vertexCount - 2);
            for (int t = 0; t + 2 < poly.vertexCount; ++t)
            {
                NavMeshDetailTriangle& tri = outTriangles[runningTriangle + t];
                tri.v[0] = 0;
                tri.v[1] = uint16_t(t + 1);
                tri.v[2] = uint16_t(t + 2);
                // Side 1 of a fan triangle is always a polygon edge, side 0 only in the first
                // triangle and side 2 only in the last. A quad gets 5 and 20, a lone triangle 21.
                tri.edgeFlags = uint16_t(4 | (t == 0 ? 1 : 0) | (t + 3 == poly.vertexCount ? 16 : 0));
            }
        }
        runningVertex += dm.vertexCount;
        runningTriangle += dm.triangleCount;
    }

    *outHeader = header;
    outHeader->polygonCount = polygonCount;
    outHeader->vertexCount = vertexCount;
    outHeader->detailMeshCount = polygonCount;
    outHeader->detailVertexCount = int32_t(detailVertexCount);
    outHeader->detailTriangleCount = int32_t(detailTriangleCount);
    // The blob has no section for tree nodes, so the count copied with the source header must be
    // cleared. Bounds and the other copied fields stay those of the source tile.
    outHeader->treeNodeCount = 0;
    return kCarveTileCarved;
}
