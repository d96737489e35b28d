/*
 * Subtracts convex hulls from convex polygons that share one vertex array, and links the remaining
 * polygons along their common edges. For a listed polygon, ClipPolys finds the part inside the
 * hull, triangulates what surrounds it, merges those triangles into larger convex pieces and welds
 * their corners back into the mesh. Tags pass from the clipping to the triangulation and record
 * which outline edge or plane produced each side of the inside part. m_Polygons and m_Data are
 * parallel arrays, so an addition, move or removal in one is repeated in the other. FindNeighbors
 * comes last, because it renumbers the vertices and its neighbour codes depend on final polygon
 * indices.
 */
#include "Runtime/Navigation/DynamicMesh.h"

#include "Runtime/Navigation/NavMeshGeometry.h"

#include <cmath>
#include <cstring>

namespace
{
// Tags of the inside part: an outline index, or kPlaneTag | plane for a point a plane made.
// Sixteen bits, so that hulls of more than 127 planes keep their plane numbers apart.
constexpr uint16_t kPlaneTag = 0x8000;


// Rejects a triangle with an exactly zero cross product, such as one with two equal corners. The
// false result also tells the fan loops in TriangulateOutsideOfInside to stop walking.
bool AddTriangle(const Vector3f& a, const Vector3f& b, const Vector3f& c, dynamic_array<DynamicMeshPiece>& pieces)
{
    if (SqrMagnitude(Cross(b - a, c - a)) == 0.0f)
        return false;
    DynamicMeshPiece& piece = pieces.push_back();
    piece.points[0] = a;
    piece.points[1] = b;
    piece.points[2] = c;
    piece.count = 3;
    return true;
}
}

namespace dynamicmesh_detail
{
// Clips by one plane after another, each working on the result of the last. A tag describes the
// side that ends at its point: tag 3 means the side arriving there lies on the outline edge from
// vertex 2 to vertex 3, and a plane tag means it runs along that plane. TriangulateOutsideOfInside
// depends on this reading.
void ClipOutlineTagged(const Vector3f* outline, int count, const Plane* planes, int planeCount, float tolerance,
    dynamic_array<Vector3f>& inside, dynamic_array<uint16_t>& tags)
{
    inside.assign(outline, outline + count);
    tags.resize_uninitialized(count);
    for (int i = 0; i < count; ++i)
        tags[i] = uint16_t(i);

    dynamic_array<float> dist(kMemAI);
    dynamic_array<Vector3f> points(kMemAI);
    dynamic_array<uint16_t> pointTags(kMemAI);
    for (int p = 0; p < planeCount && !inside.empty(); ++p)
    {
        const int n = int(inside.size());
        dist.resize_uninitialized(n);
        bool allPositive = true, allNegative = true;
        for (int i = 0; i < n; ++i)
        {
            float d = planes[p].GetDistanceToPoint(inside[i]);
            // Snapping near distances to zero keeps a vertex that almost touches the plane as it
            // is, instead of making a second point right beside it.
            if (std::fabs(d) < tolerance)
                d = 0.0f;
            dist[i] = d;
            allPositive = allPositive && d > 0.0f;
            allNegative = allNegative && d < 0.0f;
        }
        // One plane with the whole outline strictly outside proves there is no overlap. An outline
        // that touches the plane has a zero distance and goes on, so the result may be a single
        // point or a segment.
        if (allPositive)
        {
            inside.clear();
            tags.clear();
            return;
        }
        if (allNegative)
            continue;
        points.clear();
        pointTags.clear();
        const uint16_t planeTag = uint16_t(kPlaneTag | p);
        // Starting prev at the last vertex makes the closing edge part of the walk.
        for (int cur = 0, prev = n - 1; cur < n; prev = cur++)
        {
            const float dp = dist[prev], dc = dist[cur];
            if ((dp > 0.0f && dc < 0.0f) || (dp < 0.0f && dc > 0.0f))
            {
                // With distances 3 and -1 the factor is 3 / 4, so the point lies three quarters of
                // the way from prev to cur. The signs differ strictly, so the divisor is never
                // zero.
                points.push_back(inside[prev] + (inside[cur] - inside[prev]) * (dp / (dp - dc)));
                // Coming in from outside, the side that ends here is the new one along the plane.
                // Going out, the point only shortens the old edge, so it inherits the tag of that
                // edge's end.
                pointTags.push_back(dp > 0.0f ? planeTag : tags[cur]);
            }
            if (dc <= 0.0f)
            {
                points.push_back(inside[cur]);
                // A vertex on the plane reached from outside also ends a side along the plane, so
                // its own outline tag would be wrong here.
                pointTags.push_back(dp > 0.0f && dc == 0.0f ? planeTag : tags[cur]);
            }
        }
        inside.swap(points);
        tags.swap(pointTags);
    }
}

// Covers the ring between outline and inside part in two steps. First each side made by a plane
// gets a triangle to the outline vertex farthest beyond that plane, then fans around the inside
// points fill the gaps. Example: a square 0 to 3 is cut so that vertices 1 and 2 stay inside. The
// new side joins vertex 0 in one triangle, and the fan adds a second one with vertices 3 and 0.
void TriangulateOutsideOfInside(const Vector3f* outline, int n, const dynamic_array<Vector3f>& inside, const dynamic_array<uint16_t>& tags,
    const Plane* planes, float tolerance, dynamic_array<DynamicMeshPiece>& pieces)
{
    const int m = int(inside.size());
    // used[i] marks the outline edge ending at vertex i as dealt with. Edges that still bound the
    // inside part start out marked, since nothing lies between them and it.
    dynamic_array<uint8_t> used(size_t(n), uint8_t(0), kMemAI);
    for (int k = 0; k < m; ++k)
        if (!(tags[k] & kPlaneTag) && tags[k] < n)
            used[tags[k]] = 1;
    // A single point has no sides to build on, so the outline is fanned around it.
    if (m == 1)
    {
        for (int i = 0; i < n; ++i)
            if (!used[i])
                AddTriangle(inside[0], outline[i], outline[(i + 1) % n], pieces);
        return;
    }

    // For inside point k, first[k] is the outline vertex joined to the side arriving at k, and
    // last[k] the one joined to the side leaving it. The value -1 means that side got no triangle.
    dynamic_array<int> first(size_t(m), -1, kMemAI), last(size_t(m), -1, kMemAI);
    for (int k = 0; k < m; ++k)
    {
        if (!(tags[k] & kPlaneTag))
            continue;
        const Plane& plane = planes[tags[k] & ~kPlaneTag];
        const int prev = (k + m - 1) % m;
        int farthest = -1;
        // Starting at the tolerance ignores vertices that count as lying on the plane. On a tie
        // the lowest index wins, because the comparison is strict.
        float farthestDist = tolerance;
        for (int j = 0; j < n; ++j)
        {
            const float d = plane.GetDistanceToPoint(outline[j]);
            if (d > farthestDist)
            {
                farthestDist = d;
                farthest = j;
            }
        }
        if (farthest == -1)
            continue;
        first[k] = farthest;
        last[prev] = farthest;
        // The inside side is taken backwards, from k to prev, because the new triangle lies across
        // it and must wind like the outline.
        AddTriangle(inside[k], inside[prev], outline[farthest], pieces);
    }
    // Fill the outline between the vertex each inside point reached and the one its successor
    // reached, forwards from the first and backwards from the second.
    for (int k = 0; k < m; ++k)
    {
        // last[k] may be -1, which j never equals. The walk still ends, since each step marks an
        // edge in used and a marked edge stops it.
        if (first[k] != -1 && first[k] != last[k])
            for (int j = first[k]; j != last[k];)
            {
                const int next = (j + 1) % n;
                if (used[next] || !AddTriangle(inside[k], outline[j], outline[next], pieces))
                    break;
                used[next] = 1;
                j = next;
            }
        // The backward walk covers what the forward one could not reach, for instance when only
        // the side leaving k has a triangle. Shared used flags keep an edge from being filled
        // twice.
        if (last[k] != -1 && last[k] != first[k])
            for (int j = last[k]; j != first[k];)
            {
                const int prev = (j + n - 1) % n;
                if (used[j] || !AddTriangle(inside[k], outline[prev], outline[j], pieces))
                    break;
                used[j] = 1;
                j = prev;
            }
    }
}

bool MergeConvex(const DynamicMeshPiece& a, const DynamicMeshPiece& b, DynamicMeshPiece& merged)
{
    const int na = a.count, nb = b.count;
    // Joining along an edge drops two duplicate corners: two quads give 4 + 4 - 2 = 6 and fit,
    // while a pentagon and a quad give 7 and do not.
    if (na < 3 || nb < 3 || na + nb - 2 > 6)
        return false;
    int ea = -1, eb = -1;
    for (int i = 0; i < na && ea == -1; ++i)
        for (int j = 0; j < nb; ++j)
            if (a.points[i] == b.points[(j + 1) % nb] && a.points[(i + 1) % na] == b.points[j])
            {
                ea = i;
                eb = j;
                break;
            }
    if (ea == -1)
        return false;
    // Only the two ends of the shared edge get new angles, so a reflex corner can be rejected here
    // before the result is built.
    if (!(NavTurn2D(a.points[(ea + na - 1) % na], a.points[ea], b.points[(eb + 2) % nb]) > 0.0f))
        return false;
    if (!(NavTurn2D(a.points[(ea + 1) % na], a.points[(ea + 2) % na], b.points[(eb + nb - 1) % nb]) > 0.0f))
        return false;
    DynamicMeshPiece out;
    out.count = 0;
    // Takes a from the end of the shared edge up to the corner before its start, then b from that
    // start onwards, so both shared corners appear once.
    for (int k = 0; k < na - 1; ++k)
        out.points[out.count++] = a.points[(ea + 1 + k) % na];
    for (int k = 0; k < nb - 1; ++k)
        out.points[out.count++] = b.points[(eb + 1 + k) % nb];
    // This stricter pass covers all corners and also refuses nearly straight ones. Writing it as a
    // negated comparison rejects NaN too.
    for (int k = 0; k < out.count; ++k)
        if (!(NavTurn2D(out.points[(k + out.count - 1) % out.count], out.points[k], out.points[(k + 1) % out.count]) > 0.01f))
            return false;
    merged = out;
    return true;
}

void MergePieces(dynamic_array<DynamicMeshPiece>& pieces)
{
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        DynamicMeshPiece current = pieces[i];
        // Going downwards, erasing entry k leaves the entries still to be tried in place. Nothing
        // at or below i moves, so current can be written back to i afterwards.
        for (size_t k = pieces.size() - 1; k > i; --k)
        {
            DynamicMeshPiece merged;
            if (MergeConvex(current, pieces[k], merged))
            {
                current = merged;
                pieces.erase(pieces.begin() + k);
            }
        }
        pieces[i] = current;
    }
}
}

DynamicMesh::DynamicMesh(float tolerance)
    : m_Polygons(kMemAI), m_Vertices(kMemAI), m_Data(kMemAI), m_Tolerance(tolerance), m_Outline(kMemAI), m_Inside(kMemAI), m_Tags(kMemAI),
      m_Pieces(kMemAI)
{
    // The welder works on m_Vertices itself, so source vertices and clipped corners end up in the
    // same array.
    m_Welder.Reset(&m_Vertices, tolerance);
    m_Outline.reserve(6);
    m_Inside.reserve(32);
    m_Tags.reserve(32);
    m_Pieces.reserve(12);
}

void DynamicMesh::Reserve(int vertexCount, int polygonCount)
{
    m_Vertices.reserve(size_t(vertexCount));
    m_Polygons.reserve(size_t(polygonCount));
    m_Data.reserve(size_t(polygonCount));
}

int32_t DynamicMesh::AddVertex(const Vector3f& point)
{
    return m_Welder.Add(point);
}

// count must be at most 6, the size of the vertex array in DynamicPolygon, as the copy is
// unchecked. Zeroing the entry first also leaves modified and the neighbour codes at 0.
void DynamicMesh::AddPolygon(const uint16_t* vertices, int count, int32_t data)
{
    DynamicPolygon& poly = m_Polygons.push_back();
    std::memset(&poly, 0, sizeof(poly));
    poly.vertexCount = uint8_t(count);
    std::memcpy(poly.vertices, vertices, sizeof(uint16_t) * size_t(count));
    m_Data.push_back(data);
}

bool DynamicMesh::ClipPolys(const dynamic_array<DetailHull>& hulls)
{
    bool changed = false;
    for (const DetailHull& hull : hulls)
    {
        // Pieces are appended beyond this count, so the current hull does not visit its own
        // results. They inherit the data value, so a later hull that lists it cuts them again.
        const int count = int(m_Polygons.size());
        // Removed polygons take the place of the first live polygon at the front; that range
        // is dropped once the hull is done, which keeps the removal linear.
        int front = 0;
        for (int i = 0; i < count; ++i)
        {
            bool listed = false;
            for (int32_t p : hull.polygons)
                listed = listed || p == m_Data[i];
            if (!listed)
                continue;
            const DynamicPolygon poly = m_Polygons[i];
            m_Outline.clear();
            for (int k = 0; k < poly.vertexCount; ++k)
                m_Outline.push_back(m_Vertices[poly.vertices[k]]);
            dynamicmesh_detail::ClipOutlineTagged(m_Outline.data(), int(m_Outline.size()), hull.planes.data(), int(hull.planes.size()),
                m_Tolerance, m_Inside, m_Tags);
            // No overlap leaves the polygon exactly as it was, with its modified flag unchanged.
            if (m_Inside.empty())
                continue;
            m_Pieces.clear();
            dynamicmesh_detail::TriangulateOutsideOfInside(m_Outline.data(), int(m_Outline.size()), m_Inside, m_Tags, hull.planes.data(),
                m_Tolerance, m_Pieces);
            dynamicmesh_detail::MergePieces(m_Pieces);

            // Saved before the slot is overwritten, because the pieces need it. The polygon at
            // front has already been visited, so moving it to i skips nothing. A hull covering the
            // whole polygon yields no pieces, and the polygon simply disappears.
            const int32_t data = m_Data[i];
            m_Polygons[i] = m_Polygons[front];
            m_Data[i] = m_Data[front];
            ++front;
            for (const DynamicMeshPiece& piece : m_Pieces)
            {
                DynamicPolygon& out = m_Polygons.push_back();
                std::memset(&out, 0, sizeof(out));
                out.vertexCount = uint8_t(piece.count);
                out.modified = 1;
                // Indices are stored in 16 bits, which limits how many vertices the mesh can hold.
                // Welding may give two corners of a piece the same index; RemoveRepeatedVertices
                // deals with that later.
                for (int k = 0; k < piece.count; ++k)
                    out.vertices[k] = uint16_t(m_Welder.Weld(piece.points[k]));
                m_Data.push_back(data);
            }
            changed = true;
        }
        m_Polygons.erase(m_Polygons.begin(), m_Polygons.begin() + front);
        m_Data.erase(m_Data.begin(), m_Data.begin() + front);
    }
    return changed;
}

// Constant time, but it changes the polygon order. The former last polygon now sits at index, so a
// loop that removes must look at the same index again.
void DynamicMesh::RemovePolygonSwapBack(int index)
{
    m_Polygons[index] = m_Polygons.back();
    m_Data[index] = m_Data.back();
    m_Polygons.pop_back();
    m_Data.pop_back();
}

void DynamicMesh::RemoveSlivers()
{
    const float t2 = m_Tolerance * m_Tolerance;
    const float areaTolerance = 0.01f * m_Tolerance;
    for (int i = 0; i < int(m_Polygons.size());)
    {
        DynamicPolygon& poly = m_Polygons[i];
        bool sliver = poly.vertexCount < 3;
        if (!sliver)
        {
            const Vector3f& v0 = m_Vertices[poly.vertices[0]];
            float area = 0.0f, reach = 0.0f;
            for (int k = 1; k < poly.vertexCount; ++k)
            {
                reach = std::max(reach, SqrMagnitude(m_Vertices[poly.vertices[k]] - v0));
                if (k + 1 < poly.vertexCount)
                    area += NavTurn2D(v0, m_Vertices[poly.vertices[k]], m_Vertices[poly.vertices[k + 1]]);
            }
            // Compares area with length, both squared to avoid a root. With a tolerance of 0.1 and
            // a farthest corner 2 away from v0, the limit for area is 0.001 * 2 = 0.002. Zero or
            // negative area means a collapsed or reversed polygon.
            sliver = area <= 0.0f || area * area <= areaTolerance * areaTolerance * reach;
        }
        if (!sliver)
        {
            ++i;
            continue;
        }
        // Collapse the sliver's short edges into the neighbours before dropping it, so that
        // no crack opens where it stood.
        while (poly.vertexCount > 2)
        {
            int shortest = 0;
            float shortestLen = SqrMagnitude(m_Vertices[poly.vertices[1]] - m_Vertices[poly.vertices[0]]);
            for (int k = 1; k < poly.vertexCount; ++k)
            {
                const float len = SqrMagnitude(m_Vertices[poly.vertices[(k + 1) % poly.vertexCount]] - m_Vertices[poly.vertices[k]]);
                if (len < shortestLen)
                {
                    shortestLen = len;
                    shortest = k;
                }
            }
            // Only edges within the tolerance are collapsed. A long thin sliver stops here and is
            // dropped with its remaining corners untouched.
            if (shortestLen > t2)
                break;
            const uint16_t from = poly.vertices[shortest], to = poly.vertices[(shortest + 1) % poly.vertexCount];
            // Other polygons must follow to the surviving vertex, or they would keep a corner
            // their neighbours no longer share. This can leave them with equal consecutive
            // indices.
            for (int p = 0; p < int(m_Polygons.size()); ++p)
            {
                if (p == i)
                    continue;
                DynamicPolygon& other = m_Polygons[p];
                for (int k = 0; k < other.vertexCount; ++k)
                    if (other.vertices[k] == from)
                        other.vertices[k] = to;
            }
            for (int k = shortest; k + 1 < poly.vertexCount; ++k)
                poly.vertices[k] = poly.vertices[k + 1];
            --poly.vertexCount;
        }
        RemovePolygonSwapBack(i);
    }
}

// Drops the second of two equal consecutive indices and tests the same k again, so longer runs
// shrink too. Example: 5 5 7 5 becomes 5 7 5, then the wrap from last to first leaves 7 5, and a
// polygon with two corners is removed.
void DynamicMesh::RemoveRepeatedVertices()
{
    for (int i = 0; i < int(m_Polygons.size());)
    {
        DynamicPolygon& poly = m_Polygons[i];
        for (int k = 0; k < poly.vertexCount && poly.vertexCount > 0;)
        {
            const int next = (k + 1) % poly.vertexCount;
            if (next != k && poly.vertices[k] == poly.vertices[next])
            {
                for (int j = next; j + 1 < poly.vertexCount; ++j)
                    poly.vertices[j] = poly.vertices[j + 1];
                --poly.vertexCount;
            }
            else
                ++k;
        }
        if (poly.vertexCount <= 2)
            RemovePolygonSwapBack(i);
        else
            ++i;
    }
}

// Numbers vertices in order of first use and copies only those. Polygons using 4, 9, 4 get 0, 1,
// 0, and a vertex without a polygon is left behind.
void DynamicMesh::CompactVertices()
{
    dynamic_array<int32_t> remap(m_Vertices.size(), -1, kMemAI);
    dynamic_array<Vector3f> vertices(kMemAI);
    vertices.reserve(m_Vertices.size());
    for (DynamicPolygon& poly : m_Polygons)
        for (int k = 0; k < poly.vertexCount; ++k)
        {
            int32_t& to = remap[poly.vertices[k]];
            if (to == -1)
            {
                to = int32_t(vertices.size());
                vertices.push_back(m_Vertices[poly.vertices[k]]);
            }
            poly.vertices[k] = uint16_t(to);
        }
    m_Vertices.swap(vertices);
}

// Pairs edges by direction: the first pass stores those running from lower to higher index, the
// second looks up the opposite ones. If polygon 0 has 3 to 8 and polygon 2 has 8 to 3, polygon 0
// gets code 3 and polygon 2 gets code 1. Unmatched edges keep 0.
void DynamicMesh::BuildNeighbours()
{
    struct Edge
    {
        uint16_t vertex[2];
        uint16_t polygon[2];
        uint8_t edge[2];
        bool paired;
        // Index of the next edge with the same lower vertex, or -1 at the end. The chains start in
        // firstEdge, so a lookup visits just the edges of one vertex.
        int32_t next;
    };
    dynamic_array<int32_t> firstEdge(m_Vertices.size(), -1, kMemAI);
    dynamic_array<Edge> edges(kMemAI);
    for (int p = 0; p < int(m_Polygons.size()); ++p)
    {
        DynamicPolygon& poly = m_Polygons[p];
        std::memset(poly.neighbours, 0, sizeof(poly.neighbours));
        for (int k = 0; k < poly.vertexCount; ++k)
        {
            const uint16_t a = poly.vertices[k], b = poly.vertices[(k + 1) % poly.vertexCount];
            if (a < b)
            {
                edges.push_back(Edge{ { a, b }, { uint16_t(p), uint16_t(p) }, { uint8_t(k), uint8_t(k) }, false, firstEdge[a] });
                firstEdge[a] = int32_t(edges.size()) - 1;
            }
        }
    }
    for (int p = 0; p < int(m_Polygons.size()); ++p)
    {
        const DynamicPolygon& poly = m_Polygons[p];
        for (int k = 0; k < poly.vertexCount; ++k)
        {
            const uint16_t a = poly.vertices[k], b = poly.vertices[(k + 1) % poly.vertexCount];
            if (b >= a)
                continue;
            for (int32_t e = firstEdge[b]; e != -1; e = edges[e].next)
                if (edges[e].vertex[1] == a && !edges[e].paired)
                {
                    edges[e].polygon[1] = uint16_t(p);
                    edges[e].edge[1] = uint8_t(k);
                    edges[e].paired = true;
                    break;
                }
        }
    }
    for (const Edge& e : edges)
        if (e.paired)
        {
            m_Polygons[e.polygon[0]].neighbours[e.edge[0]] = uint16_t(e.polygon[1] + 1);
            m_Polygons[e.polygon[1]].neighbours[e.edge[1]] = uint16_t(e.polygon[0] + 1);
        }
}

void DynamicMesh::FindNeighbors()
{
    // The order matters. Collapsing slivers can create repeated indices, removing those can drop
    // polygons and leave vertices unused, and the codes hold polygon indices, which a later
    // removal would make stale.
    RemoveSlivers();
    RemoveRepeatedVertices();
    CompactVertices();
    BuildNeighbours();
}
