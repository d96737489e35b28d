// Path following queries of NavMeshQuery: corners along a polygon path (funnel over its
// portals), sliding along the surface, raycasts, wall segments and local neighbourhoods. The
// local searches use the 64-node small pool and a queue of at most 48 nodes.
#include "Runtime/Navigation/NavMeshQuery.h"

#include "Runtime/Navigation/NavMeshGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace navmesh_follow
{
// The queues are plain arrays whose head and tail just move forward, so this limits the nodes
// queued during a whole search, not those waiting at one time.
constexpr int kQueueSize = 48;

// Cross product in the xz plane, with y ignored. In (x, z) terms, (1,0) with (0,1) gives 1 and the
// swapped order -1; parallel or zero vectors give 0.
inline float Perp(const Vector3f& p, const Vector3f& q) { return p.x * q.z - p.z * q.x; }

// Appends corners to the caller's arrays, of which flags and refs may be null. Append writes
// before it checks for room, so capacity must be at least 1 and callers must stop once it returns
// false.
struct CornerWriter
{
    Vector3f* corners;
    uint8_t* flags;
    PolygonRef* refs;
    int count;
    int capacity;
    // False when the output is full after this corner.
    bool Append(const Vector3f& p, uint8_t flag, PolygonRef ref)
    {
        corners[count] = p;
        if (flags)
            flags[count] = flag;
        if (refs)
            refs[count] = ref;
        ++count;
        // Filling the last slot already counts as full, so a plain success needs room for one
        // corner more than the path produces.
        return count < capacity;
    }
};

// Closest point of portal left-right to segment p-c.
Vector3f PortalPointNearSegment(const Vector3f& left, const Vector3f& right, const Vector3f& p, const Vector3f& c)
{
    // Closest points of two lines, solved for the fraction g along the portal and clamped to its
    // ends. Portal (0,0,0)-(2,0,0) and segment (1,0,-1)-(1,0,1) give A = 4, B = 0, C = 4, so g = 8
    // / 16 = 0.5 and the point is (1,0,0).
    const Vector3f d = right - left, w = c - p, r = left - p;
    const float A = Dot(d, d), B = Dot(d, w), C = Dot(w, w);
    const float D = A * C - B * B;
    // Zero when the lines are parallel or one of them has no length. No single closest point
    // exists then, so the portal's middle is used.
    if (D == 0.0f)
        return (left + right) * 0.5f;
    const float g = std::clamp((B * Dot(w, r) - C * Dot(d, r)) / D, 0.0f, 1.0f);
    return left + d * g;
}
}

using namespace navmesh_follow;

// Keeps an apex and the two sides of a funnel, narrows the funnel portal by portal, and emits a
// corner when the next portal falls wholly past one side. Scanning then restarts from that corner.
// A full output still counts as success, with kStatusBufferTooSmall added and the corners so far
// kept.
QueryStatus NavMeshQuery::StringPullPath(const Vector3f& startPos, const Vector3f& endPos, const PolygonRef* path, int pathCount, Vector3f* corners,
    uint8_t* cornerFlags, PolygonRef* cornerRefs, int* cornerCount, int capacity) const
{
    *cornerCount = 0;
    if (pathCount <= 0 || path[0] == 0 || !m_Mesh->IsValidPolyRef(path[0]) || capacity <= 0)
        return kStatusFailure | kStatusInvalidParam;
    CornerWriter out{ corners, cornerFlags, cornerRefs, 0, capacity };
    if (!out.Append(startPos, kCornerStart, path[0]))
    {
        *cornerCount = out.count;
        return kStatusSuccess | kStatusBufferTooSmall;
    }

    // Appends corners from path index s to e ending in c; false when the output filled up.
    auto appendCorners = [&](int s, int e, const Vector3f& c) -> bool {
        // Adds a point wherever the path changes between ground polygons and connections, even if
        // it runs straight there. The portal into path[e] is left out because a funnel corner c
        // already lies on it.
        for (int j = s; j < e - 1; ++j)
        {
            if (DecodePolyIdType(path[j]) == DecodePolyIdType(path[j + 1]))
                continue;
            Vector3f left, right;
            if (NavStatusFailed(GetPortalPoints(path[j], path[j + 1], left, right)))
                continue;
            const Vector3f point = PortalPointNearSegment(left, right, corners[out.count - 1], c);
            if (!out.Append(point, IsOffMeshConnectionRef(path[j + 1]) ? kCornerOffMeshConnection : 0, path[j + 1]))
                return false;
        }
        return out.Append(c, IsOffMeshConnectionRef(path[e]) ? kCornerOffMeshConnection : 0, path[e]);
    };

    // A connection has no tile, and the null result makes the two helpers below leave points in
    // world space. Otherwise the funnel works in tile space, since Perp looks at x and z alone.
    auto frameTile = [&](PolygonRef ref) -> const NavMeshTile* { return IsOffMeshConnectionRef(ref) ? nullptr : m_Mesh->GetTileByRef(ref); };
    auto toFrame = [](const NavMeshTile* tile, const Vector3f& p) { return tile ? NavMesh::WorldToTile(tile, p) : p; };
    auto fromFrame = [](const NavMeshTile* tile, const Vector3f& p) { return tile ? NavMesh::TileToWorld(tile, p) : p; };

    int apexIndex = 0;
    if (pathCount >= 2)
    {
        const NavMeshTile* frame = frameTile(path[0]);
        Vector3f apex = toFrame(frame, startPos);
        // Zero sides mean an open funnel. Perp with a zero vector is 0, which triggers neither
        // corner test but passes both narrowing tests, so the first portal is taken whole.
        Vector3f L(0, 0, 0), R(0, 0, 0);
        int leftIndex = 0, rightIndex = 0;
        // The extra round at i == pathCount treats endPos as a portal of zero width, which forces
        // out a corner still needed before the end.
        for (int i = 1; i <= pathCount; ++i)
        {
            Vector3f p0, p1;
            if (i < pathCount)
            {
                if (NavStatusFailed(GetPortalPoints(path[i - 1], path[i], p0, p1)))
                {
                    *cornerCount = out.count;
                    return kStatusFailure | kStatusInvalidParam;
                }
                p0 = toFrame(frame, p0);
                p1 = toFrame(frame, p1);
            }
            else
                p0 = p1 = toFrame(frame, endPos);
            Vector3f u = p0 - apex, v = p1 - apex;
            // Puts the portal's ends in a fixed order, u on the side of L and v on the side of R,
            // whichever way GetPortalPoints returned them.
            if (Perp(v, u) < 0.0f)
                std::swap(u, v);
            int cornerIndex = -1;
            Vector3f corner;
            // The whole portal lies beyond the left side, so the path must bend there. In (x, z)
            // terms, with L = (-1,1) and v = (-2.5,2), Perp is -2.5 + 2 = -0.5 and L becomes the
            // corner.
            if (Perp(v, L) < 0.0f)
            {
                corner = apex + L;
                cornerIndex = leftIndex;
            }
            else if (Perp(u, R) > 0.0f)
            {
                corner = apex + R;
                cornerIndex = rightIndex;
            }
            else
            {
                // A side moves only inwards. With L = (-1,1) and R = (1,1), a portal from u =
                // (-3,2) to v = (-1,2) leaves L alone, as Perp(u, L) is -1, but pulls R in to v.
                // The stored index tells where to restart if that side becomes a corner.
                if (Perp(u, L) >= 0.0f)
                {
                    L = u;
                    leftIndex = i;
                }
                if (Perp(v, R) <= 0.0f)
                {
                    R = v;
                    rightIndex = i;
                }
                continue;
            }
            const Vector3f worldCorner = fromFrame(frame, corner);
            if (!appendCorners(apexIndex, cornerIndex, worldCorner))
            {
                *cornerCount = out.count;
                return kStatusSuccess | kStatusBufferTooSmall;
            }
            // One frame throughout: tiles of one surface share it.
            apex = toFrame(frame, worldCorner);
            apexIndex = cornerIndex;
            L = R = Vector3f(0, 0, 0);
            leftIndex = rightIndex = cornerIndex;
            // The loop's increment moves on to the portal after the corner. Portals scanned beyond
            // it are visited again, since their vectors were measured from the old apex.
            i = cornerIndex;
        }
    }
    // Avoids writing the end twice when the last bend falls on it. The start corner is kept even
    // if it equals endPos.
    if (out.count > 0 && corners[out.count - 1] == endPos && out.count > 1)
        --out.count;
    if (!appendCorners(apexIndex, pathCount - 1, endPos))
    {
        *cornerCount = out.count;
        return kStatusSuccess | kStatusBufferTooSmall;
    }
    // Added with OR because the corner may already carry the off-mesh flag.
    if (cornerFlags)
        cornerFlags[out.count - 1] |= kCornerEnd;
    *cornerCount = out.count;
    return kStatusSuccess;
}

// Breadth-first search over polygons near the move. It stops at the polygon holding endPos, or
// else settles on the closest point found on an edge that could not be crossed. It clears the
// shared small pool, so nodes from an earlier local search are lost.
QueryStatus NavMeshQuery::SlideAlongSurface(PolygonRef startRef, const Vector3f& startPos, const Vector3f& endPos, const QueryFilter& filter,
    Vector3f& resultPos, PolygonRef* visited, int* visitedCount, int capacity)
{
    *visitedCount = 0;
    const NavMeshTile* startTile;
    const NavMeshPolygon* startPoly;
    if (startRef == 0 || NavStatusFailed(m_Mesh->GetTileAndPolyByRef(startRef, &startTile, &startPoly)))
        return kStatusFailure | kStatusInvalidParam;
    if (!filter.Passes(startPoly->flags))
        return kStatusFailure;
    const Vector3f start = NavMesh::WorldToTile(startTile, startPos);
    const Vector3f end = NavMesh::WorldToTile(startTile, endPos);

    m_SmallPool.Clear();
    NavMeshNode* queue[kQueueSize];
    int head = 0, tail = 0;
    NavMeshNode* startNode = m_SmallPool.GetNode(startRef);
    startNode->state = kNodeClosed;
    queue[tail++] = startNode;
    // Edges are crossed only if they come within a circle around the middle of the move. From
    // (0,0,0) to (4,0,0) the centre is (2,0,0) and the radius 2.001; the small margin keeps the
    // circle from vanishing when the move has no length.
    const Vector3f searchCenter = (start + end) * 0.5f;
    const float radius = Magnitude(end - start) * 0.5f + 0.001f;
    const float radius2 = radius * radius;
    Vector3f bestPos = start;
    float bestDistance = std::numeric_limits<float>::max();
    NavMeshNode* bestNode = nullptr;

    while (head < tail)
    {
        NavMeshNode* current = queue[head++];
        Vector3f verts[kNavMeshMaxVertsPerPoly];
        PolygonRef neighbours[kNavMeshMaxVertsPerPoly * 4];
        const int n = m_Mesh->GetPolyGeometry(current->reference, verts, neighbours, 4);
        if (n == 0)
            continue;
        // `end` is inside if it lies on the inner side of each edge, and a point exactly on an
        // edge counts. This relies on winding such as (0,0), (0,1), (1,1), (1,0) in x and z.
        // Height plays no part.
        bool inside = true;
        for (int i = 0, j = n - 1; i < n; j = i++)
        {
            const Vector3f e = verts[i] - verts[j];
            const float dist = e.z * (end.x - verts[j].x) - e.x * (end.z - verts[j].z);
            if (dist < 0.0f)
            {
                inside = false;
                break;
            }
        }
        if (inside)
        {
            bestPos = end;
            bestNode = current;
            break;
        }
        for (int j = 0; j < n; ++j)
        {
            const Vector3f& va = verts[j];
            const Vector3f& vb = verts[(j + 1) % n];
            bool passed = false;
            for (int k = 0; k < 4; ++k)
            {
                const PolygonRef nref = neighbours[j * 4 + k];
                if (nref == 0)
                    continue;
                NavMeshNode* node = m_SmallPool.GetNode(nref);
                if (node == nullptr || (node->state & kNodeClosed))
                    continue;
                if (!filter.Passes(m_Mesh->GetPolyFlags(nref)))
                    continue;
                float t;
                if (DistancePtSegSqr2D(searchCenter, va, vb, t) > radius2)
                    continue;
                // Set even when the queue is full: the edge is then not taken for a wall, though
                // the polygon behind it stays unexplored.
                passed = true;
                if (tail < kQueueSize)
                {
                    // One word holds the closed bit and the parent's index. Closing the node as it
                    // is queued keeps it from being queued again through another edge.
                    node->state = kNodeClosed | m_SmallPool.GetNodeIndex(current);
                    queue[tail++] = node;
                }
            }
            if (!passed)
            {
                float t;
                const float d = DistancePtSegSqr2D(end, va, vb, t);
                if (d < bestDistance)
                {
                    bestDistance = d;
                    bestPos = NavLerp(va, vb, t);
                    bestNode = current;
                }
            }
        }
    }

    QueryStatus status = kStatusSuccess;
    if (bestNode)
    {
        // Reverse the parent chain, then write from the start.
        NavMeshNode* prev = nullptr;
        NavMeshNode* node = bestNode;
        do
        {
            NavMeshNode* next = m_SmallPool.GetNodeAtIndex(node->state & kNodeParentMask);
            // Turns each parent link around in place, so the second loop can run from the start
            // polygon to the best one. The start node stored no parent bits, and that index has to
            // map to null for the walk to end.
            node->state = (node->state & ~kNodeParentMask) | m_SmallPool.GetNodeIndex(prev);
            prev = node;
            node = next;
        } while (node);
        int n = 0;
        for (node = prev; node; node = m_SmallPool.GetNodeAtIndex(node->state & kNodeParentMask))
        {
            if (n >= capacity)
            {
                status |= kStatusBufferTooSmall;
                break;
            }
            visited[n++] = node->reference;
            // A list that exactly fills the array is also reported as too small: three polygons
            // need a capacity of four for a plain success. The check before the write covers a
            // capacity of 0.
            if (n >= capacity)
            {
                status |= kStatusBufferTooSmall;
                break;
            }
        }
        *visitedCount = n;
    }
    resultPos = NavMesh::TileToWorld(startTile, bestPos);
    return status;
}

// Follows the segment from polygon to polygon through their links, using no node pool. `result.t`
// is the fraction of the segment covered. With nextRef 0 the ray met an open edge; a nonzero
// nextRef different from lastRef is a neighbour the filter refused.
QueryStatus NavMeshQuery::Raycast(PolygonRef startRef, const Vector3f& startPos, const Vector3f& endPos, const QueryFilter& filter,
    NavMeshRaycastResult& result, PolygonRef* visited, int* visitedCount, int capacity) const
{
    result = NavMeshRaycastResult{ 0.0f, Vector3f(0, 0, 0), 0.0f, 0, 0 };
    if (visitedCount)
        *visitedCount = 0;
    const NavMeshTile* startTile = m_Mesh->GetTileByRef(startRef);
    if (startRef == 0 || startTile == nullptr || IsOffMeshConnectionRef(startRef))
        return kStatusFailure | kStatusInvalidParam;
    const Vector3f start = NavMesh::WorldToTile(startTile, startPos);
    const Vector3f end = NavMesh::WorldToTile(startTile, endPos);
    QueryStatus status = kStatusSuccess;
    float t = 0.0f;
    float costFactor = 0.0f;
    PolygonRef current = startRef;
    int n = 0;
    // The bound ends the walk even if rounding at shared corners sends the ray back and forth
    // between polygons.
    for (int guard = 0; guard < 65536; ++guard)
    {
        Vector3f verts[kNavMeshMaxVertsPerPoly];
        const int nv = m_Mesh->GetPolyGeometry(current, verts, nullptr, 0);
        if (nv == 0)
            break;
        float tmin, tmax;
        int segMin, segMax;
        if (!IntersectSegmentPoly2D(start, end, verts, nv, tmin, tmax, segMin, segMax) && segMax != -1)
            break;
        if (tmax > t)
        {
            // Weights each stretch by its area's cost. Reaching 0.4 at cost 1 and then 1.0 at cost
            // 3 gives 0.4 + 1.8 = 2.2, which a segment of length 10 turns into a path cost of 22.
            costFactor += (tmax - t) * filter.GetAreaCost(m_Mesh->GetPolyArea(current));
            t = tmax;
        }
        if (visited)
        {
            // A full list does not stop the ray; t, cost and normal are still worked out to the
            // end.
            if (n < capacity)
                visited[n++] = current;
            else
                status |= kStatusBufferTooSmall;
        }
        // No exit edge means the segment ends within this polygon, and equal lastRef and nextRef
        // report that.
        if (segMax == -1)
        {
            result.lastRef = result.nextRef = current;
            break;
        }
        const Vector3f hit = NavLerp(start, end, tmax);
        const Vector3f& e0 = verts[segMax];
        const Vector3f& e1 = verts[(segMax + 1) % nv];
        PolygonRef accepted = 0;
        for (const NavMeshPolyLink* link = m_Mesh->GetFirstLink(current); link; link = m_Mesh->GetLink(link->next))
        {
            if (IsOffMeshConnectionRef(link->target) || link->edge != segMax)
                continue;
            // Such a link covers the whole edge, so where the ray crosses it does not matter.
            if (link->side == kNavMeshLinkInternalSide || (link->rangeMin == 0 && link->rangeMax == 255))
            {
                accepted = link->target;
                break;
            }
            const float s0 = link->rangeMin / 255.0f, s1 = link->rangeMax / 255.0f;
            const Vector3f a = NavLerp(e0, e1, s0), b = NavLerp(e0, e1, s1);
            // Partial links are compared along one axis, z for sides 0 and 4 and x for the rest.
            // If the edge runs from z 0 to 10, range 51..204 covers z 2..8, so a hit at 5 passes
            // and one at 9 does not.
            const bool alongZ = link->side == 0 || link->side == 4;
            const float h = alongZ ? hit.z : hit.x;
            // Ordered by min and max because the edge may run in either direction along the axis.
            const float lo = std::min(alongZ ? a.z : a.x, alongZ ? b.z : b.x);
            const float hi = std::max(alongZ ? a.z : a.x, alongZ ? b.z : b.x);
            if (h >= lo && h <= hi)
            {
                accepted = link->target;
                break;
            }
        }
        if (accepted != 0 && filter.Passes(m_Mesh->GetPolyFlags(accepted)))
        {
            result.lastRef = current;
            current = accepted;
            continue;
        }
        const float dx = e1.x - e0.x, dz = e1.z - e0.z;
        const float len = std::sqrt(dx * dx + dz * dz);
        // Perpendicular to the edge and pointing back into the polygon, given the winding the
        // inside test of SlideAlongSurface expects. An edge from (0,0) to (0,1) in x and z gives
        // (1,0,0). A zero-length edge leaves the normal at zero.
        if (len != 0.0f)
            result.normal = Vector3f(dz / len, 0.0f, -dx / len);
        result.lastRef = current;
        result.nextRef = accepted;
        break;
    }
    result.t = t;
    result.pathCost = costFactor * Magnitude(endPos - startPos);
    result.normal = NavMesh::TileDirectionToWorld(startTile, result.normal);
    if (visitedCount)
        *visitedCount = n;
    return status;
}

namespace navmesh_follow
{
// Separating axis test for convex polygons, seen from above: if their projections onto the normal
// of some edge do not meet, they are apart.
bool OverlapPolyPoly2D(const Vector3f* a, int na, const Vector3f* b, int nb)
{
    for (int pass = 0; pass < 2; ++pass)
    {
        const Vector3f* p = pass == 0 ? a : b;
        const int np = pass == 0 ? na : nb;
        for (int i = 0, j = np - 1; i < np; j = i++)
        {
            const Vector3f axis(p[i].z - p[j].z, 0.0f, -(p[i].x - p[j].x));
            float amin = std::numeric_limits<float>::max(), amax = -amin, bmin = amin, bmax = -amin;
            for (int k = 0; k < na; ++k)
            {
                const float d = axis.x * a[k].x + axis.z * a[k].z;
                amin = std::min(amin, d);
                amax = std::max(amax, d);
            }
            for (int k = 0; k < nb; ++k)
            {
                const float d = axis.x * b[k].x + axis.z * b[k].z;
                bmin = std::min(bmin, d);
                bmax = std::max(bmax, d);
            }
            // The tolerance makes polygons that share just a border count as apart. Squares over x
            // 0..1 and 1..2 meet at 1, and 1 - 0.0001 < 1 separates them. The axis is not
            // normalised, so the margin in distance shrinks as the edge gets longer.
            if ((amin + 0.0001f) > bmax || (amax - 0.0001f) < bmin)
                return false;
        }
    }
    return true;
}
}

// Breadth-first collection of polygons reached through portals within `radius` of center.
// Candidates that overlap one already collected when seen from above are dropped, which keeps out
// floors lying over each other. Like SlideAlongSurface it clears the small pool.
QueryStatus NavMeshQuery::FindLocalNeighbourhood(PolygonRef startRef, const Vector3f& center, float radius, const QueryFilter& filter,
    PolygonRef* refs, PolygonRef* parents, int* count, int capacity)
{
    *count = 0;
    if (startRef == 0 || !m_Mesh->IsValidPolyRef(startRef))
        return kStatusFailure | kStatusInvalidParam;
    m_SmallPool.Clear();
    NavMeshNode* queue[kQueueSize];
    int head = 0, tail = 0;
    NavMeshNode* startNode = m_SmallPool.GetNode(startRef);
    startNode->state = kNodeClosed;
    queue[tail++] = startNode;
    QueryStatus status = kStatusSuccess;
    int n = 0;
    if (capacity >= 1)
    {
        refs[n] = startRef;
        if (parents)
            parents[n] = 0;
        ++n;
    }
    else
        status |= kStatusBufferTooSmall;
    const float radius2 = radius * radius;
    while (head < tail)
    {
        NavMeshNode* current = queue[head++];
        const PolygonRef curRef = current->reference;
        for (const NavMeshPolyLink* link = m_Mesh->GetFirstLink(curRef); link; link = m_Mesh->GetLink(link->next))
        {
            const PolygonRef nref = link->target;
            if (nref == 0 || IsOffMeshConnectionRef(nref))
                continue;
            NavMeshNode* node = m_SmallPool.GetNode(nref);
            if (node == nullptr || (node->state & kNodeClosed))
                continue;
            if (!filter.Passes(m_Mesh->GetPolyFlags(nref)))
                continue;
            Vector3f left, right;
            if (NavStatusFailed(GetPortalPoints(curRef, nref, left, right)))
                continue;
            float t;
            if (DistancePtSegSqr2D(center, left, right, t) > radius2)
                continue;
            // Closed before the overlap test, so a polygon dropped there is not tried again from
            // another side, and nothing is reached through it.
            node->state = kNodeClosed | m_SmallPool.GetNodeIndex(current);
            Vector3f verts[kNavMeshMaxVertsPerPoly];
            const int nv = m_Mesh->GetPolyGeometry(nref, verts, nullptr, 0);
            bool overlaps = false;
            for (int k = 0; k < n && !overlaps; ++k)
            {
                bool linked = false;
                for (const NavMeshPolyLink* l = m_Mesh->GetFirstLink(curRef); l; l = m_Mesh->GetLink(l->next))
                    if (l->target == refs[k])
                    {
                        linked = true;
                        break;
                    }
                // Polygons linked directly to the current one are exempt from the overlap test,
                // since neighbours around a common corner may overlap slightly.
                if (linked)
                    continue;
                Vector3f other[kNavMeshMaxVertsPerPoly];
                const int no = m_Mesh->GetPolyGeometry(refs[k], other, nullptr, 0);
                if (OverlapPolyPoly2D(verts, nv, other, no))
                    overlaps = true;
            }
            if (overlaps)
                continue;
            if (n < capacity)
            {
                refs[n] = nref;
                if (parents)
                    parents[n] = curRef;
                ++n;
            }
            else
                status |= kStatusBufferTooSmall;
            // With the queue full, the polygon stays in the result but the search does not
            // continue from it.
            if (tail < kQueueSize)
                queue[tail++] = node;
        }
    }
    *count = n;
    return status;
}

// Walks the polygon's edges and writes point pairs in the tile's own space. Without segmentRefs
// the output holds walls alone; with it, stretches shared with a neighbour are added under that
// neighbour's ref, and walls carry ref 0.
QueryStatus NavMeshQuery::GetPolyWallSegments(PolygonRef ref, const QueryFilter& filter, Vector3f* segments, PolygonRef* segmentRefs, int* count,
    int capacity) const
{
    *count = 0;
    const NavMeshTile* tile;
    const NavMeshPolygon* poly;
    if (IsOffMeshConnectionRef(ref) || NavStatusFailed(m_Mesh->GetTileAndPolyByRef(ref, &tile, &poly)))
        return kStatusFailure | kStatusInvalidParam;
    QueryStatus status = kStatusSuccess;
    int n = 0;
    // Each segment takes two points, so `segments` must hold 2 * capacity vectors.
    auto emit = [&](const Vector3f& a, const Vector3f& b, PolygonRef r) {
        if (n < capacity)
        {
            segments[2 * n] = a;
            segments[2 * n + 1] = b;
            if (segmentRefs)
                segmentRefs[n] = r;
            ++n;
        }
        else
            status |= kStatusBufferTooSmall;
    };
    const int nv = poly->vertexCount;
    const PolygonRef base = m_Mesh->GetTileRef(tile);
    for (int step = 0; step < nv; ++step)
    {
        const int j = step == 0 ? nv - 1 : step - 1; // the last edge first, then 0 .. n-2
        const Vector3f& vj = tile->vertices[poly->vertices[j]];
        const Vector3f& vi = tile->vertices[poly->vertices[(j + 1) % nv]];
        const uint16_t code = poly->neighbours[j];
        // Such an edge can border several polygons, each covering part of it, so its walls are the
        // gaps between the links that pass the filter.
        if (code & kNavMeshExternalLink)
        {
            struct Interval
            {
                PolygonRef ref;
                int16_t start, end;
            };
            // Up to 16 links plus the two sentinels; links beyond the sixteenth are not taken in.
            Interval ints[16 + 2];
            int ni = 0;
            for (const NavMeshPolyLink* link = m_Mesh->GetFirstLink(ref); link; link = m_Mesh->GetLink(link->next))
            {
                if (link->edge != j || IsOffMeshConnectionRef(link->target) || !filter.Passes(m_Mesh->GetPolyFlags(link->target)))
                    continue;
                if (ni >= 16)
                    continue;
                const Interval item{ link->target, int16_t(link->rangeMin), int16_t(link->rangeMax) };
                int at = 0;
                // Insertion sort along the edge. With 0..100 and 150..255 stored, the item
                // 100..150 passes the first (0 < 150), stops at the second (150 < 150 fails) and
                // lands between them.
                while (at < ni && ints[at].start < item.end)
                    ++at;
                std::copy_backward(ints + at, ints + ni, ints + ni + 1);
                ints[at] = item;
                ++ni;
            }
            // Sentinels at both ends of the edge.
            std::copy_backward(ints, ints + ni, ints + ni + 1);
            // The sentinels turn uncovered edge ends into ordinary gaps. A single link 51..204
            // leaves walls at 0..0.2 and 0.8..1; with no links, the gap from 0 to 255 makes the
            // whole edge a wall.
            ints[0] = Interval{ 0, -1, 0 };
            ++ni;
            ints[ni++] = Interval{ 0, 255, 256 };
            for (int k = 1; k < ni; ++k)
            {
                const Interval& prev = ints[k - 1];
                const Interval& cur = ints[k];
                if (segmentRefs && cur.ref != 0)
                    emit(NavLerp(vj, vi, cur.start / 255.0f), NavLerp(vj, vi, cur.end / 255.0f), cur.ref);
                if (prev.end != cur.start)
                    emit(NavLerp(vj, vi, prev.end / 255.0f), NavLerp(vj, vi, cur.start / 255.0f), 0);
            }
            continue;
        }
        if (code != 0)
        {
            // Neighbour codes are stored one higher than the polygon index, which leaves 0 free to
            // mean no neighbour. Index 4 is stored as 5 and is combined here with the tile's base
            // ref.
            const PolygonRef neighbour = base | PolygonRef(code - 1);
            if (segmentRefs)
                emit(vj, vi, neighbour);
            else if (!filter.Passes(m_Mesh->GetPolyFlags(neighbour)))
                emit(vj, vi, 0);
            continue;
        }
        emit(vj, vi, 0);
    }
    *count = n;
    return status;
}
