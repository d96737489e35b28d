// The editable polygon mesh in which carving cuts obstacle footprints out of one navigation
// tile: load the tile's polygons, subtract convex hulls (ClipPolys), then FindNeighbors cleans
// up slivers and unused vertices and rebuilds the neighbour codes. Knows nothing of tiles or
// references; coordinates are tile-centre relative. One instance per thread.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Navigation/NavMeshVertexWelder.h"

#include <cstdint>

struct DynamicPolygon
{
    uint16_t neighbours[6]; // 0 none, else the neighbouring polygon's index + 1
    uint16_t vertices[6];
    uint8_t vertexCount;
    uint8_t modified; // 1 for a piece made by clipping
};

// A convex piece made by clipping, before welding: at most 6 points.
struct DynamicMeshPiece
{
    Vector3f points[6];
    int count;
};

class DynamicMesh
{
public:
    // A convex hull (planes facing outwards) and the source polygons (data values) it cuts.
    struct DetailHull
    {
        DetailHull() : planes(kMemAI), polygons(kMemAI) {}
        dynamic_array<Plane> planes;
        dynamic_array<int32_t> polygons;
    };

    explicit DynamicMesh(float tolerance);

    void Reserve(int vertexCount, int polygonCount);
    int32_t AddVertex(const Vector3f& point);
    void AddPolygon(const uint16_t* vertices, int count, int32_t data);
    // Subtracts every hull, in order, from the polygons whose data it lists; true when any
    // polygon was cut.
    bool ClipPolys(const dynamic_array<DetailHull>& hulls);
    // Removes slivers, repeated and unused vertices, then rebuilds all neighbour codes. No
    // point may be welded afterwards (the vertices are renumbered).
    void FindNeighbors();

    int GetPolygonCount() const { return int(m_Polygons.size()); }
    const DynamicPolygon& GetPolygon(int i) const { return m_Polygons[i]; }
    const dynamic_array<Vector3f>& GetVertices() const { return m_Vertices; }
    // Moves a vertex without re-welding it (heights, once clipping is done).
    void SetVertex(int i, const Vector3f& p) { m_Vertices[i] = p; }
    int32_t GetData(int i) const { return m_Data[i]; }

private:
    typedef dynamic_array<Vector3f> Outline;

    void ClipPolygonByHull(const DetailHull& hull, int index);
    void RemoveSlivers();
    void RemoveRepeatedVertices();
    void CompactVertices();
    void BuildNeighbours();
    void RemovePolygonSwapBack(int index);

    // Labels are set in the constructor: a braced label would make an integer array's first
    // element.
    dynamic_array<DynamicPolygon> m_Polygons;
    dynamic_array<Vector3f> m_Vertices;
    dynamic_array<int32_t> m_Data;
    NavVertexWelder<2048, 835, 65, 799> m_Welder;
    float m_Tolerance;

    // Scratch reused across polygons.
    Outline m_Outline;
    Outline m_Inside;
    dynamic_array<uint16_t> m_Tags;
    dynamic_array<DynamicMeshPiece> m_Pieces;
};

// Exposed for the tests: the pieces of the merge and triangulation steps.
namespace dynamicmesh_detail
{
// Clips an outline by the planes with vertex tags (outline indices, 0x8000 | plane for points
// made by a plane); points with |distance| < tolerance count as on the plane. Empty when the outline
// lies outside some plane.
void ClipOutlineTagged(const Vector3f* outline, int count, const Plane* planes, int planeCount, float tolerance,
    dynamic_array<Vector3f>& inside, dynamic_array<uint16_t>& tags);
// Triangles covering the outline minus the inside part, appended as 3-point pieces.
void TriangulateOutsideOfInside(const Vector3f* outline, int count, const dynamic_array<Vector3f>& inside,
    const dynamic_array<uint16_t>& tags, const Plane* planes, float tolerance, dynamic_array<DynamicMeshPiece>& pieces);
// Merges two convex polygons sharing an edge exactly; false when the result would exceed 6
// vertices, not share an edge or turn by 0.01 or less at a vertex.
bool MergeConvex(const DynamicMeshPiece& a, const DynamicMeshPiece& b, DynamicMeshPiece& merged);
// Merges pieces in place: each piece, from the first, absorbs later ones from the last down.
void MergePieces(dynamic_array<DynamicMeshPiece>& pieces);
}
