// Links across tile borders: border edges of neighbouring tiles are matched by their height
// profiles (polygon corners plus the detail vertices on the edge) within a height tolerance,
// and each matching pair gets a link carrying the shared part of the edge.
#include "Runtime/Navigation/NavMesh.h"

#include "Runtime/Navigation/NavMeshGeometry.h"

#include <algorithm>
#include <cmath>

namespace navmesh_border
{
// Working size of a profile under construction: two corners plus at most 62 detail vertices.
// Further vertices on the edge are ignored.
constexpr int kProfileScratch = 64;
// Size of the arrays that receive a finished profile; GetEdgeProfile thins longer ones down to it.
constexpr int kProfileLimit = 16;
// Most links one edge can get per ConnectExternalLinks call; further matches are dropped.
constexpr int kMaxConnecting = 4;

struct ProfilePoint
{
    // Fraction of the way from the edge's first corner to its second, measured in the xz plane, so
    // height does not affect the order.
    float t;
    Vector3f p;
};
}

using namespace navmesh_border;

// Builds the height profile of edge i of a polygon (tile-local); 0 points on a degenerate edge
// of a polygon with detail vertices.
QueryStatus GetEdgeProfile(const NavMeshTile* tile, const NavMeshPolygon* poly, int edge, Vector3f* out, int limit, int& count)
{
    // Cleared before the early return, so a failed call leaves an empty profile.
    count = 0;
    ProfilePoint points[kProfileScratch];
    const Vector3f v0 = tile->vertices[poly->vertices[edge]];
    const Vector3f v1 = tile->vertices[poly->vertices[(edge + 1) % poly->vertexCount]];
    int n = 0;
    points[n++] = { 0.0f, v0 };
    // The detail mesh shares the polygon's index, so poly must point into tile->polygons; a copy
    // would give a wrong index.
    const NavMeshDetailMesh& dm = tile->detailMeshes[poly - tile->polygons];
    if (dm.vertexCount > 0)
    {
        const float dx = v1.x - v0.x, dz = v1.z - v0.z;
        const float len2 = dx * dx + dz * dz;
        if (len2 < 1e-4f)
            return kStatusFailure;
        int inner = 0;
        for (uint32_t k = 0; k < dm.vertexCount && inner < kProfileScratch - 2; ++k)
        {
            const Vector3f& p = tile->detailVertices[dm.firstVertex + k];
            // Projects the vertex onto the edge in xz: for an edge from x = 0 to x = 10 at z = 0,
            // a vertex at x = 4 gives 4 * 10 / 100 = 0.4.
            const float t = std::clamp(((p.x - v0.x) * dx + (p.z - v0.z) * dz) / len2, 0.0f, 1.0f);
            // Vertices at or beyond the ends, which the clamp moved to 0 or 1, are skipped, since
            // the corners are added separately and would otherwise appear twice.
            if (t < 1e-4f || t > 0.9999f)
                continue;
            const float ex = v0.x + t * dx - p.x, ez = v0.z + t * dz - p.z;
            // Squared xz distance: only vertices within 0.01 units of the edge belong to its
            // profile.
            if (ex * ex + ez * ez > 1e-4f)
                continue;
            points[n++] = { t, p };
            ++inner;
        }
        // Sorting starts at index 1 to keep the first corner in front; the second corner is
        // appended afterwards.
        std::stable_sort(points + 1, points + n, [](const ProfilePoint& a, const ProfilePoint& b) { return a.t < b.t; });
    }
    points[n++] = { 1.0f, v1 };
    // Each pass drops the interior point closest to the segment between its neighbours, which
    // changes the shape least. Distances are measured again every pass because a removal gives
    // points new neighbours. The corners are never candidates, so the edge keeps its full extent.
    while (n > limit && n > 2)
    {
        int best = 1;
        float bestDistance = 0.0f;
        for (int k = 1; k < n - 1; ++k)
        {
            float t;
            const float d = DistancePtSegSqr(points[k].p, points[k - 1].p, points[k + 1].p, t);
            if (k == 1 || d < bestDistance)
            {
                bestDistance = d;
                best = k;
            }
        }
        std::copy(points + best + 1, points + n, points + best);
        --n;
    }
    for (int k = 0; k < n; ++k)
        out[k] = points[k].p;
    count = n;
    return kStatusSuccess;
}

// (u, height) pairs of a profile for a side, u ascending; stored as (u, height, 0).
void ProjectEdgeProfile(const Vector3f* profile, int count, int side, Vector3f* out)
{
    const bool alongZ = side == 0 || side == 4;
    for (int k = 0; k < count; ++k)
        out[k] = Vector3f(alongZ ? profile[k].z : profile[k].x, profile[k].y, 0.0f);
    // Facing edges can run in opposite directions. Here u = 8, 5, 2 becomes 2, 5, 8, so
    // FindConnectingPolys can read the first and last points as the ends of the range.
    if (count > 0 && !(out[0].x < out[count - 1].x))
        std::reverse(out, out + count);
}

namespace navmesh_border
{
inline float HeightAt(const Vector3f& a, const Vector3f& b, float u)
{
    const float du = b.x - a.x;
    // A segment without extent in u would divide by zero below.
    if (du == 0.0f)
        return a.y;
    return a.y + (b.y - a.y) * ((u - a.x) / du);
}
}

// Fills refs and intervals with the polygons of tileB that match the profile and returns their
// number. The side is tileB's own, opposite the query edge. The profile must ascend in u, and
// intervals needs room for two floats per entry of capacity. A polygon is reported at most once,
// because its first matching edge ends the search.
int NavMesh::FindConnectingPolys(const Vector3f* profile, int profileCount, const NavMeshTile* tileB, int side, PolygonRef* refs,
    float* intervals, int capacity, float heightTolerance) const
{
    if (profileCount < 2)
        return 0;
    // Projected points are (u, height, -); the first point's third slot holds the query edge's
    // constant coordinate (x for sides 0 and 4, z for sides 2 and 6).
    const float c = profile[0].z;
    const PolygonRef base = GetTileRef(tileB);
    const bool alongZ = side == 0 || side == 4;
    const uint16_t wanted = uint16_t(kNavMeshExternalLink | side);
    int found = 0;
    for (int32_t i = 0; i < tileB->header->polygonCount; ++i)
    {
        const NavMeshPolygon& poly = tileB->polygons[i];
        bool connected = false;
        for (int e = 0; e < poly.vertexCount && !connected; ++e)
        {
            if (poly.neighbours[e] != wanted)
                continue;
            const Vector3f& start = tileB->vertices[poly.vertices[e]];
            // Both edges must lie on the same border plane within 0.01; one corner is enough to
            // test, as that coordinate is constant along a border edge.
            if (std::fabs((alongZ ? start.x : start.z) - c) > 0.01f)
                continue;
            Vector3f raw[kProfileLimit], cand[kProfileLimit];
            int n = 0;
            if (NavStatusFailed(GetEdgeProfile(tileB, &poly, e, raw, kProfileLimit, n)) || n == 0)
                continue;
            ProjectEdgeProfile(raw, n, side, cand);
            for (int q = 0; q + 1 < profileCount && !connected; ++q)
            {
                const Vector3f& qa = profile[q];
                const Vector3f& qb = profile[q + 1];
                for (int k = 0; k + 1 < n; ++k)
                {
                    const Vector3f& ca = cand[k];
                    const Vector3f& cb = cand[k + 1];
                    // Shrinking the overlap by 0.01 at each end rejects segments that merely
                    // touch: 0..4 against 4..8 gives lo = 4.01 and hi = 3.99. Otherwise lo and hi
                    // lie inside both segments, so HeightAt does not extrapolate.
                    const float lo = std::max(qa.x, ca.x) + 0.01f;
                    const float hi = std::min(qb.x, cb.x) - 0.01f;
                    if (lo > hi)
                        continue;
                    const float d1 = HeightAt(ca, cb, lo) - HeightAt(qa, qb, lo);
                    const float d2 = HeightAt(ca, cb, hi) - HeightAt(qa, qb, hi);
                    // Opposite signs mean the height lines cross inside the overlap, so they meet
                    // even if both ends are out of tolerance, as with d1 = -1, d2 = 1 and a
                    // tolerance of 0.5.
                    if (d1 * d2 < 0.0f || d1 * d1 <= heightTolerance * heightTolerance || d2 * d2 <= heightTolerance * heightTolerance)
                    {
                        connected = true;
                        break;
                    }
                }
            }
            if (connected && found < capacity)
            {
                refs[found] = base | PolygonRef(i);
                // The interval is the shared range of the two whole edges, not just of the
                // segments that matched: 0..6 against 4..10 gives 4..6.
                intervals[2 * found] = std::max(profile[0].x, cand[0].x);
                intervals[2 * found + 1] = std::min(profile[profileCount - 1].x, cand[n - 1].x);
                ++found;
            }
        }
    }
    return found;
}

// Only tile A's edges are walked, each being matched against tile B. A side of -1 accepts edges on
// every side.
void NavMesh::ConnectExternalLinks(int32_t tileIndexA, int32_t tileIndexB, int side, float heightTolerance)
{
    if (m_Tiles[tileIndexA].surfaceID != m_Tiles[tileIndexB].surfaceID)
        return;
    const int32_t polygonCount = m_Tiles[tileIndexA].header->polygonCount;
    for (int32_t i = 0; i < polygonCount; ++i)
    {
        const NavMeshTile* tileA = &m_Tiles[tileIndexA];
        const NavMeshPolygon& poly = tileA->polygons[i];
        for (int e = 0; e < poly.vertexCount; ++e)
        {
            const uint16_t code = poly.neighbours[e];
            if ((code & kNavMeshExternalLink) == 0)
                continue;
            const int edgeSide = code & 0xFF;
            if (side != -1 && edgeSide != side)
                continue;
            Vector3f raw[kProfileLimit], projected[kProfileLimit];
            int n = 0;
            if (NavStatusFailed(GetEdgeProfile(tileA, &poly, e, raw, kProfileLimit, n)) || n == 0)
                continue;
            ProjectEdgeProfile(raw, n, edgeSide, projected);
            const bool alongZ = edgeSide == 0 || edgeSide == 4;
            // The constant coordinate of the query edge travels in the first point's z slot.
            projected[0].z = alongZ ? raw[0].x : raw[0].z;
            PolygonRef refs[kMaxConnecting];
            float intervals[2 * kMaxConnecting];
            // Turns the side into the opposite one as tile B sees it: 0 and 4 swap, and so do 2
            // and 6 (6 + 4 = 10, and 10 & 6 = 2).
            const int found = FindConnectingPolys(projected, n, &m_Tiles[tileIndexB], (edgeSide + 4) & 6, refs, intervals, kMaxConnecting, heightTolerance);
            const Vector3f va = m_Tiles[tileIndexA].vertices[poly.vertices[e]];
            const Vector3f vb = m_Tiles[tileIndexA].vertices[poly.vertices[(e + 1) % poly.vertexCount]];
            const float a = alongZ ? va.z : va.x;
            const float b = alongZ ? vb.z : vb.x;
            // Without extent along the border the fractions below would divide by zero.
            if (a == b)
                continue;
            const PolygonRef self = EncodePolyRef(m_Tiles[tileIndexA].salt, uint32_t(tileIndexA), kPolyTypeGround, uint32_t(i));
            for (int k = 0; k < found; ++k)
            {
                // Converts the interval to fractions of the edge in its own direction. With a = 8,
                // b = 0 and the interval 2..4, t1 is 0.75 and t2 is 0.5, hence the min and max
                // below.
                const float t1 = (intervals[2 * k] - a) / (b - a);
                const float t2 = (intervals[2 * k + 1] - a) / (b - a);
                const int rmin = NavRangeByte(std::min(t1, t2));
                const int rmax = NavRangeByte(std::max(t1, t2));
                AddLinkToOwner(self, refs[k], uint8_t(e), uint8_t(edgeSide), uint8_t(rmin), uint8_t(rmax));
            }
        }
    }
}
