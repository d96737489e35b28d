/*
 * Turns an obstacle shape into a set of outward planes, then fits that set to the walkable surface
 * it cuts. The shape becomes a few points, their x/z outline is simplified and pushed out by the
 * agent radius, and caps limit the height. Refinement sends each listed polygon's detail triangles
 * through a box query, clips them by the planes and wraps a new outline around the corners that
 * remain. Outlines run clockwise and a point is inside a plane at distance 0 or less; every step
 * relies on both conventions.
 */
#include "Runtime/Navigation/NavMeshCarveHulls.h"

#include "Runtime/Navigation/NavMeshGeometry.h"
#include "Runtime/Navigation/NavMeshObstacleShapes.h"
#include "Runtime/Navigation/NavMeshVertexWelder.h"

#include <algorithm>
#include <cmath>

namespace
{
// (x, z) of a 2D outline point back into the tile frame.
inline Vector3f Lift(const Vector2f& p) { return Vector3f(p.x, 0.0f, p.y); }

// Unit direction of q - p in x/z, (0, 0) when not longer than 0.00001.
Vector2f Direction2D(const Vector2f& p, const Vector2f& q)
{
    const Vector2f d = q - p;
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    return len > 0.00001f ? d * (1.0f / len) : Vector2f(0.0f, 0.0f);
}

void AppendEdgePlanes(dynamic_array<Plane>& planes, const dynamic_array<Vector2f>& outline)
{
    for (size_t i = 0; i < outline.size(); ++i)
        planes.push_back(CarveEdgePlane(Lift(outline[i]), Lift(outline[(i + 1) % outline.size()])));
}

// The clockwise convex outline of the points' x and z.
void ConvexOutline(const Vector3f* points, int count, dynamic_array<Vector2f>& outline)
{
    dynamic_array<Vector2f> flat(kMemAI);
    flat.resize_uninitialized(size_t(count));
    for (int i = 0; i < count; ++i)
        flat[i] = Vector2f(points[i].x, points[i].z);
    outline.resize_uninitialized(size_t(count) + 1);
    outline.resize_uninitialized(size_t(CalculateConvexHull(flat.data(), count, outline.data())));
}

bool Overlaps2D(const Vector3f& amin, const Vector3f& amax, const Vector3f& bmin, const Vector3f& bmax)
{
    return amin.x <= bmax.x && amax.x >= bmin.x && amin.z <= bmax.z && amax.z >= bmin.z;
}
}

Plane CarveEdgePlane(const Vector3f& p, const Vector3f& q)
{
    const float dx = q.x - p.x, dz = q.z - p.z;
    const float len = std::sqrt(dx * dx + dz * dz);
    // For a clockwise outline the outside lies to the left of travel: p (0, 0) to q (1, 0) gives
    // the normal (0, 0, 1). A zero normal gives distance 0 everywhere, so a degenerate edge clips
    // nothing.
    const Vector3f n = len > 0.00001f ? Vector3f(-dz / len, 0.0f, dx / len) : Vector3f(0.0f, 0.0f, 0.0f);
    return Plane(n, -Dot(n, p));
}

int GetCarveShapePoints(const NavMeshCarveShape& shape, const Vector3f& tileCentre, Vector3f points[kCarveShapeMaxPoints])
{
    const Vector3f m = shape.center - tileCentre;
    const Vector3f& X = shape.xAxis;
    const Vector3f& Y = shape.yAxis;
    const Vector3f& Z = shape.zAxis;
    const Vector3f& e = shape.extents;
    if (shape.shape == kCarveShapeBox)
    {
        for (int i = 0; i < 8; ++i)
            points[i] = m + X * ((i & 1) ? e.x : -e.x) + Y * ((i & 2) ? e.y : -e.y) + Z * ((i & 4) ? e.z : -e.z);
        return 8;
    }
    if (shape.shape != kCarveShapeCapsule)
        return 0;
    const float r = std::max(e.x, e.z);
    // Half the length of the straight part: extents.y of 1 and a radius of 0.3 give 0.7. When the
    // radius is the larger, h is 0 and the shape is a sphere.
    const float h = std::max(e.y - r, 0.0f);
    // Octagons that enclose the circle: the outer ring at the cap joints, the inner one
    // halfway round each cap.
    const float R = r * 1.0823922f;
    const float Q = r * 0.70710677f * 1.0823922f;
    int n = 0;
    // Each step adds four points and the two poles after the loop bring the total to 8 * 4 + 2 =
    // 34, which is kCarveShapeMaxPoints; a finer ring would need a larger array.
    for (int i = 0; i < 8; ++i)
    {
        const float a = float(i) * 0.125f * 3.14159265f * 2.0f;
        const Vector3f d = X * std::cos(a) + Z * std::sin(a);
        points[n++] = m + d * R - Y * h;
        points[n++] = m + d * R + Y * h;
        points[n++] = m + d * Q - Y * (Q + h);
        points[n++] = m + d * Q + Y * (Q + h);
    }
    points[n++] = m - Y * (R + h);
    points[n++] = m + Y * (R + h);
    return n;
}

Vector3f GetCarveCapAxis(const NavMeshCarveShape& shape)
{
    const Vector3f& e = shape.extents;
    // Each axis enters multiplied by its own y, so flipping an axis changes nothing and the sum
    // does not point down. The weight is the larger of the other two extents, so the longest axis
    // counts least. With three equal extents the sum is straight up whatever the tilt.
    Vector3f n = shape.xAxis * (shape.xAxis.y * std::max(e.y, e.z)) + shape.yAxis * (shape.yAxis.y * std::max(e.x, e.z)) +
        shape.zAxis * (shape.zAxis.y * std::max(e.x, e.y));
    const float len = Magnitude(n);
    n = len > 0.00001f ? n / len : Vector3f(0.0f, 0.0f, 0.0f);
    if (SqrMagnitude(n) <= 0.00001f * 0.00001f)
        n = Vector3f(0.0f, 1.0f, 0.0f);
    return n;
}

void SimplifyHull2D(dynamic_array<Vector2f>& points, float tolerance)
{
    size_t i = 0;
    while (points.size() > 2 && i < points.size())
    {
        const size_t n = points.size();
        const Vector3f p = Lift(points[i]);
        const Vector3f a = Lift(points[(i + n - 1) % n]);
        const Vector3f b = Lift(points[(i + 1) % n]);
        float t;
        // Erasing leaves i in place, so the next vertex moves into this slot and is measured
        // against the neighbours that remain. The strict test means a tolerance of 0 removes
        // nothing.
        if (DistancePtSegSqr2D(p, a, b, t) < tolerance * tolerance)
        {
            points.erase(points.begin() + i);
            if (i == n - 1)
                break;
        }
        else
            ++i;
    }
}

bool CalculateCarveHull(dynamic_array<Plane>& planes, const NavMeshCarveShape& shape, const Vector3f& tileCentre, const Vector3f* points, int count,
    float agentHeight, float agentRadius)
{
    planes.clear();
    dynamic_array<Vector2f> outline(kMemAI);
    ConvexOutline(points, count, outline);
    SimplifyHull2D(outline, agentRadius * 0.1f);

    const float r = agentRadius;
    dynamic_array<Vector2f> offset(kMemAI);
    const size_t n = outline.size();
    for (size_t i = 0; i < n; ++i)
    {
        const Vector2f& v = outline[i];
        const Vector2f d0 = Direction2D(outline[(i + n - 1) % n], v);
        const Vector2f d1 = Direction2D(v, outline[(i + 1) % n]);
        const float dot = d0.x * d1.x + d0.y * d1.y;
        if (dot < -0.00174542f)
        {
            // Sharper than about 90.1 degrees: a mitre would reach too far, bevel instead.
            const float k = std::fabs(dot) * 0.75f + 0.25f;
            // The corner is carried on along d0 and split in two, one point for each edge normal.
            // A flat obstacle ending at x = 1 turns back fully there: dot is -1, k is 1, and a
            // radius of 0.5 gives (1.5, 0.5) and (1.5, -0.5), a square end.
            const Vector2f w = v + d0 * (k * r);
            offset.push_back(w + Vector2f(-d0.y, d0.x) * r);
            offset.push_back(w + Vector2f(-d1.y, d1.x) * r);
        }
        else
        {
            // The mean of the two outward normals; dividing it by its squared length stretches it
            // so that both edges move out by r. At a right angle m is (0.5, 0.5), its squared
            // length 0.5, and the corner moves by (r, r).
            Vector2f m((-d0.y - d1.y) * 0.5f, (d0.x + d1.x) * 0.5f);
            const float len2 = m.x * m.x + m.y * m.y;
            if (len2 > 0.0f)
                m = m * (1.0f / len2);
            offset.push_back(v + m * r);
        }
    }
    if (offset.size() < 3)
        return false;
    AppendEdgePlanes(planes, offset);

    const Vector3f capAxis = GetCarveCapAxis(shape);
    float lo = 0.0f, hi = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float d = Dot(capAxis, points[i]);
        lo = i == 0 ? d : std::min(lo, d);
        hi = i == 0 ? d : std::max(hi, d);
    }
    // Inside means between lo - agentHeight and hi along the axis, since an agent standing less
    // than its height below the obstacle would touch it. An upright box from y = -0.5 to 0.5 and a
    // height of 2 carve from -2.5 to 0.5.
    planes.push_back(Plane(-capAxis, lo - agentHeight));
    planes.push_back(Plane(capAxis, -hi));
    // Tilted by more than 10 degrees: the caps along the axis no longer bound the height.
    if (std::fabs(capAxis.y) <= 0.9848077f)
    {
        // shape.bounds is not relative to the tile centre as the points are, hence the
        // subtraction.
        planes.push_back(Plane(Vector3f(0.0f, -1.0f, 0.0f), shape.bounds.m_Min.y - tileCentre.y - agentHeight));
        planes.push_back(Plane(Vector3f(0.0f, 1.0f, 0.0f), -(shape.bounds.m_Max.y - tileCentre.y)));
    }
    return true;
}

// Cuts by one plane at a time, each working on what the last one left. scratch only lends its
// buffer and holds leftovers afterwards. A polygon that merely touches a plane from outside keeps
// the touching corners, so the result can have 1 or 2 points.
void ClipPolygonByPlanes(dynamic_array<Vector3f>& polygon, const Plane* planes, int planeCount, dynamic_array<Vector3f>& scratch)
{
    dynamic_array<float> dist(kMemAI);
    for (int p = 0; p < planeCount && !polygon.empty(); ++p)
    {
        const size_t n = polygon.size();
        dist.resize_uninitialized(n);
        float lo = 0.0f, hi = 0.0f;
        for (size_t i = 0; i < n; ++i)
        {
            dist[i] = planes[p].GetDistanceToPoint(polygon[i]);
            lo = i == 0 ? dist[i] : std::min(lo, dist[i]);
            hi = i == 0 ? dist[i] : std::max(hi, dist[i]);
        }
        if (hi <= 0.0f)
            continue;
        if (lo > 0.0f)
        {
            polygon.clear();
            return;
        }
        scratch.clear();
        for (size_t cur = 0, prev = n - 1; cur < n; prev = cur++)
        {
            const float dp = dist[prev], dc = dist[cur];
            // Only strictly opposite signs make a crossing; a corner on the plane is added once,
            // by the test below. Distances -1 and 3 give -1 / -4 = 0.25, a quarter of the way from
            // prev to cur.
            if ((dp > 0.0f && dc < 0.0f) || (dp < 0.0f && dc > 0.0f))
                scratch.push_back(polygon[prev] + (polygon[cur] - polygon[prev]) * (dp / (dp - dc)));
            if (dc <= 0.0f)
                scratch.push_back(polygon[cur]);
        }
        polygon.swap(scratch);
    }
}

// Writes nodes depth first: a parent, its first half, then its second. k items give 2k - 1 nodes:
// for 7 triangles the root is followed by 5 and 7 nodes and its index becomes -12. The range must
// hold at least one item.
void BuildDetailMeshBVTree(DetailTreeItem* items, int first, int end, dynamic_array<DetailMeshNode>& nodes)
{
    const size_t at = nodes.size();
    DetailMeshNode node;
    node.bmin = items[first].bmin;
    node.bmax = items[first].bmax;
    for (int i = first + 1; i < end; ++i)
        for (int a = 0; a < 3; ++a)
        {
            node.bmin[a] = std::min(node.bmin[a], items[i].bmin[a]);
            node.bmax[a] = std::max(node.bmax[a], items[i].bmax[a]);
        }
    if (end - first == 1)
    {
        node.index = items[first].triangle;
        nodes.push_back(node);
        return;
    }
    node.index = 0;
    nodes.push_back(node);
    const Vector3f ext = node.bmax - node.bmin;
    int axis = ext.x < ext.y ? 1 : 0;
    if (ext.z > ext[axis])
        axis = 2;
    std::sort(items + first, items + end, [axis](const DetailTreeItem& a, const DetailTreeItem& b) {
        return a.bmin[axis] + a.bmax[axis] < b.bmin[axis] + b.bmax[axis];
    });
    const int mid = first + (end - first) / 2;
    BuildDetailMeshBVTree(items, first, mid, nodes);
    BuildDetailMeshBVTree(items, mid, end, nodes);
    // The subtree's size is known only now, and the node is reached by position because the
    // recursive calls can move the array's storage.
    nodes[at].index = -int32_t(nodes.size() - at - 1);
}

void QueryDetailBVTree(const DetailMesh& mesh, int polygon, const Vector3f& bmin, const Vector3f& bmax, QueryDetailBVTreeCallback& callback)
{
    const DetailMeshPolygon& poly = mesh.polygons[polygon];
    int32_t batch[kDetailQueryBatch];
    int count = 0;
    auto add = [&](int32_t triangle) {
        // The batch is flushed just before it would overflow and once more at the end, so 40
        // triangles arrive as 32 and 8, and a callback must carry its state from one call to the
        // next.
        if (count == kDetailQueryBatch)
        {
            callback.Process(mesh, polygon, batch, count);
            count = 0;
        }
        batch[count++] = triangle;
    };
    if (poly.nodeCount == 0)
    {
        for (int t = 0; t < poly.triangleCount; ++t)
            add(poly.triangleBase + t);
    }
    else
    {
        const int end = poly.nodeBase + poly.nodeCount;
        for (int i = poly.nodeBase; i < end;)
        {
            const DetailMeshNode& node = mesh.nodes[i];
            const bool overlap = Overlaps2D(node.bmin, node.bmax, bmin, bmax);
            if (node.index >= 0)
            {
                if (overlap)
                    add(poly.triangleBase + node.index);
                ++i;
            }
            else if (overlap)
                ++i;
            else
                i += -node.index; // lands on the subtree's last node, a leaf that fails in turn
        }
    }
    if (count > 0)
        callback.Process(mesh, polygon, batch, count);
}

namespace
{
// Clips each detail triangle by the hull and welds what is left.
class HullClipCallback : public QueryDetailBVTreeCallback
{
public:
    HullClipCallback(const dynamic_array<Plane>& planes, VertexWelder& welder) : m_Planes(planes), m_Welder(welder), m_Triangle(kMemAI), m_Scratch(kMemAI) {}

    void Process(const DetailMesh& mesh, int polygon, const int32_t* triangles, int count) override
    {
        const DetailMeshPolygon& poly = mesh.polygons[polygon];
        for (int i = 0; i < count; ++i)
        {
            const NavMeshDetailTriangle& tri = mesh.triangles[triangles[i]];
            m_Triangle.clear();
            for (int k = 0; k < 3; ++k)
                m_Triangle.push_back(mesh.vertices[poly.vertexBase + tri.v[k]]);
            ClipPolygonByPlanes(m_Triangle, m_Planes.data(), int(m_Planes.size()), m_Scratch);
            for (const Vector3f& v : m_Triangle)
                m_Welder.Weld(v);
            hit = hit || !m_Triangle.empty();
        }
    }

    bool hit = false;

private:
    const dynamic_array<Plane>& m_Planes;
    VertexWelder& m_Welder;
    dynamic_array<Vector3f> m_Triangle;
    dynamic_array<Vector3f> m_Scratch;
};
}

void BuildDetailHulls(dynamic_array<DynamicMesh::DetailHull>& hulls, const MinMaxAABB& bounds, const DetailMesh& mesh)
{
    dynamic_array<Vector3f> points(kMemAI);
    dynamic_array<Vector2f> outline(kMemAI);
    VertexWelder welder;
    for (DynamicMesh::DetailHull& hull : hulls)
    {
        points.clear();
        welder.Reset(&points, 0.01f);
        for (size_t i = 0; i < hull.polygons.size();)
        {
            HullClipCallback clip(hull.planes, welder);
            QueryDetailBVTree(mesh, hull.polygons[i], bounds.m_Min, bounds.m_Max, clip);
            // The last polygon takes the place of an erased one, so i stays put and the list order
            // can change.
            if (clip.hit)
                ++i;
            else
                hull.polygons.erase_swap_back(hull.polygons.begin() + i);
        }
        if (points.empty())
        {
            hull.polygons.clear();
            continue;
        }
        // The clipping above needed the old planes with their caps, so they are replaced only now.
        // The new ones do not limit height; the polygon list is what tells floors apart.
        ConvexOutline(points.data(), int(points.size()), outline);
        SimplifyHull2D(outline, 0.01f);
        if (outline.size() > 2)
        {
            // The footprint now comes from the real surface: vertical sides only.
            hull.planes.clear();
            AppendEdgePlanes(hull.planes, outline);
        }
        else
            hull.polygons.clear();
    }
}
