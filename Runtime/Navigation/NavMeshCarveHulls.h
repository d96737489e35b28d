// The geometry carving rests on: an obstacle's carve shape, its convex carve hull in a tile's
// frame (widened by the agent radius, lowered by the agent height), a tile's detail mesh
// rearranged for per-polygon queries with its small bounding-volume trees, and the refinement
// of a hull to the walkable surface it really covers. Coordinates are tile-centre relative.
// Everything lives for one tile rebuild on one worker thread; nothing here is shared.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Navigation/DynamicMesh.h"
#include "Runtime/Navigation/NavMeshTypes.h"

#include <cstdint>

enum NavMeshCarveShapeType : int32_t
{
    kCarveShapeCapsule = 0,
    kCarveShapeBox = 1,
};

// One obstacle as a tile rebuild sees it; any shape value other than capsule or box carves
// nothing. For a capsule extents.x and extents.z both hold the radius.
struct NavMeshCarveShape
{
    int32_t shape;
    Vector3f center;
    Vector3f extents;
    Vector3f xAxis;
    Vector3f yAxis;
    Vector3f zAxis;
    MinMaxAABB bounds;
};

constexpr int kCarveShapeMaxPoints = 34;

// The points whose hull is carved (8 for a box, 34 for a capsule), relative to tileCentre.
int GetCarveShapePoints(const NavMeshCarveShape& shape, const Vector3f& tileCentre, Vector3f points[kCarveShapeMaxPoints]);
// The axis along which the hull is capped: the shape's axes weighted by how upright they are.
Vector3f GetCarveCapAxis(const NavMeshCarveShape& shape);
// Fills planes (emptied first) with the outward planes of the carve hull; false when the
// footprint collapses to fewer than 3 outline points. shape.bounds are in the surface frame.
bool CalculateCarveHull(dynamic_array<Plane>& planes, const NavMeshCarveShape& shape, const Vector3f& tileCentre, const Vector3f* points, int count,
    float agentHeight, float agentRadius);
// The outward vertical plane of the clockwise outline edge p -> q (x and z; zero normal for an
// edge not longer than 0.00001).
Plane CarveEdgePlane(const Vector3f& p, const Vector3f& q);
// Removes nearly collinear vertices (closer than tolerance to their neighbours' segment).
void SimplifyHull2D(dynamic_array<Vector2f>& points, float tolerance);
// Keeps the part of a convex polygon inside every plane (distance <= 0).
void ClipPolygonByPlanes(dynamic_array<Vector3f>& polygon, const Plane* planes, int planeCount, dynamic_array<Vector3f>& scratch);

struct DetailMeshPolygon
{
    int32_t vertexBase;
    int32_t vertexCount; // polygon corners plus detail vertices
    int32_t triangleBase;
    int32_t triangleCount;
    int32_t nodeBase;
    int32_t nodeCount; // 0: no tree
};

struct DetailMeshNode
{
    Vector3f bmin;
    Vector3f bmax;
    int32_t index; // >= 0: triangle (from the polygon's triangleBase); < 0: -(nodes below it)
};

// A tile's detail mesh by polygon: each polygon's corners, then its detail vertices.
struct DetailMesh
{
    DetailMesh() : vertices(kMemAI), polygons(kMemAI), triangles(kMemAI), nodes(kMemAI) {}
    dynamic_array<Vector3f> vertices;
    dynamic_array<DetailMeshPolygon> polygons;
    dynamic_array<NavMeshDetailTriangle> triangles; // indices relative to the polygon's vertexBase
    dynamic_array<DetailMeshNode> nodes;
};

struct DetailTreeItem
{
    Vector3f bmin;
    Vector3f bmax;
    int32_t triangle;
};
// Appends the tree of items [first, end) to nodes (reorders the items).
void BuildDetailMeshBVTree(DetailTreeItem* items, int first, int end, dynamic_array<DetailMeshNode>& nodes);

constexpr int kDetailQueryBatch = 32;

class QueryDetailBVTreeCallback
{
public:
    virtual ~QueryDetailBVTreeCallback() = default;
    // Up to kDetailQueryBatch absolute triangle indices (triangleBase added).
    virtual void Process(const DetailMesh& mesh, int polygon, const int32_t* triangles, int count) = 0;
};

// Hands over the polygon's triangles whose node boxes overlap [bmin, bmax] in x and z (all of
// them when it has no tree), in batches.
void QueryDetailBVTree(const DetailMesh& mesh, int polygon, const Vector3f& bmin, const Vector3f& bmax, QueryDetailBVTreeCallback& callback);

// Refines each hull of one obstacle (a connected group of polygons with a copy of the carve
// hull) to the surface it covers: polygons no detail triangle of which reaches into the hull
// leave its list, and the planes become the vertical sides of what the hull cut from the
// detail triangles. A hull that cuts nothing ends with no polygons.
void BuildDetailHulls(dynamic_array<DynamicMesh::DetailHull>& hulls, const MinMaxAABB& bounds, const DetailMesh& mesh);
