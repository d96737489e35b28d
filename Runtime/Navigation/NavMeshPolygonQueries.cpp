// Collecting the polygons that overlap a box (surfaces, tile cells, the tiles' BV trees) and
// the two mesh-level queries built on it. World positions in and out; tile-local inside.
#include "Runtime/Navigation/NavMesh.h"

#include "Runtime/Navigation/NavMeshGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace navmesh_polyquery
{
constexpr int kBatchSize = 32;

// Gathers polygons of one tile so that the callback is called once per group rather than once per
// polygon. The first `count` entries of both arrays are valid, and refs[i] and polys[i] name the
// same polygon.
struct Batch
{
    PolygonRef refs[kBatchSize];
    const NavMeshPolygon* polys[kBatchSize];
    int count = 0;
};

// Flushes before adding, not after, so up to 32 entries are still waiting when the last Push
// returns. The caller has to hand those over itself. For 70 polygons, Push delivers 32 and 32, and
// the caller the last 6.
inline void Push(Batch& batch, const NavMeshTile* tile, PolygonRef ref, const NavMeshPolygon* poly, NavMeshProcessCallback* callback)
{
    if (batch.count == kBatchSize)
    {
        callback->Process(tile, batch.refs, batch.polys, batch.count);
        batch.count = 0;
    }
    batch.refs[batch.count] = ref;
    batch.polys[batch.count] = poly;
    ++batch.count;
}
}

using namespace navmesh_polyquery;

// Takes the box in the tile's own frame and reports candidates by bounding box alone, so a
// callback that needs a real overlap has to test the polygon's shape. Process may run several
// times for one tile, or not at all.
void NavMesh::QueryTilePolygons(const NavMeshTile* tile, const Vector3f& center, const Vector3f& extents, NavMeshProcessCallback* callback) const
{
    const NavMeshTileHeader* h = tile->header;
    const PolygonRef base = GetTileRef(tile);
    const Vector3f qmin = center - extents, qmax = center + extents;
    Batch batch;
    if (h->treeNodeCount > 0)
    {
        const float* tbmin = h->boundsMin;
        const float* tbmax = h->boundsMax;
        const float qfac = h->treeScale;
        unsigned int bmin[3], bmax[3];
        for (int a = 0; a < 3; ++a)
        {
            // Clamping to the tile bounds first keeps both offsets from going negative, which the
            // unsigned quantised values could not hold.
            const float lo = std::min(std::max(qmin[a], tbmin[a]), tbmax[a]) - tbmin[a];
            const float hi = std::min(std::max(qmax[a], tbmin[a]), tbmax[a]) - tbmin[a];
            // Node bounds are 16-bit, so clamping the quantised box to 0x1FFFF changes no
            // comparison and keeps the conversion defined for any stored scale.
            bmin[a] = NavTruncateClamped(lo * qfac, 0x1FFFFu) & 0xFFFFFFFEu;
            // The box only ever grows when quantised: the lower end is cut down to an even number,
            // the upper end is raised by one and made odd. Offsets of 7.3 and 9.2 steps become 6
            // and 11, so rounding cannot lose a polygon on the border.
            bmax[a] = NavTruncateClamped(hi * qfac + 1.0f, 0x1FFFFu) | 1u;
        }
        const TileBVNode* node = tile->bvNodes;
        const TileBVNode* end = tile->bvNodes + (h->treeNodeCount - 1);
        // Walks the tree without a stack, relying on nodes stored parent first with each subtree
        // contiguous. A node with an index of 0 or more is a leaf holding a polygon index; a
        // negative index is an inner node's skip distance.
        while (node < end)
        {
            const bool overlap = bmin[0] <= node->max[0] && bmax[0] >= node->min[0] && bmin[1] <= node->max[1] && bmax[1] >= node->min[1]
                && bmin[2] <= node->max[2] && bmax[2] >= node->min[2];
            const bool leaf = node->index >= 0;
            if (leaf && overlap)
                Push(batch, tile, base | PolygonRef(node->index), &tile->polygons[node->index], callback);
            // An overlapping inner node steps to its first child and a leaf to whatever follows
            // it. An inner node that misses jumps over its whole subtree: an index of -5 moves 5
            // nodes ahead.
            if (overlap || leaf)
                ++node;
            else
                node += -node->index;
        }
    }
    else
    {
        // Without a tree, each polygon's box is built from its outline vertices and tested in
        // floats. The comparisons include equality, so a polygon that merely touches the box is
        // reported.
        for (int32_t i = 0; i < h->polygonCount; ++i)
        {
            const NavMeshPolygon& poly = tile->polygons[i];
            Vector3f pmin = tile->vertices[poly.vertices[0]], pmax = pmin;
            for (int k = 1; k < poly.vertexCount; ++k)
            {
                const Vector3f& v = tile->vertices[poly.vertices[k]];
                pmin = Vector3f(std::min(pmin.x, v.x), std::min(pmin.y, v.y), std::min(pmin.z, v.z));
                pmax = Vector3f(std::max(pmax.x, v.x), std::max(pmax.y, v.y), std::max(pmax.z, v.z));
            }
            if (qmin.x <= pmax.x && qmax.x >= pmin.x && qmin.y <= pmax.y && qmax.y >= pmin.y && qmin.z <= pmax.z && qmax.z >= pmin.z)
                Push(batch, tile, base | PolygonRef(i), &poly, callback);
        }
    }
    if (batch.count > 0)
        callback->Process(tile, batch.refs, batch.polys, batch.count);
}

// Narrows the box per surface, turns it into that surface's frame, then visits the tiles whose
// grid cells it covers. An agentTypeID of -1 accepts every surface.
void NavMesh::QueryPolygons(int32_t agentTypeID, const Vector3f& center, const Vector3f& extents, NavMeshProcessCallback* callback) const
{
    const Vector3f qmin = center - extents, qmax = center + extents;
    for (const SurfaceEntry& entry : m_Surfaces)
    {
        const SurfaceData& surface = entry.second;
        if (agentTypeID != -1 && surface.settings.agentTypeID != agentTypeID)
            continue;
        // Clipping to the surface's world bounds before rotating keeps the cell range small even
        // when the caller passes a huge box.
        const Vector3f imin(std::max(qmin.x, surface.bounds.m_Min.x), std::max(qmin.y, surface.bounds.m_Min.y), std::max(qmin.z, surface.bounds.m_Min.z));
        const Vector3f imax(std::min(qmax.x, surface.bounds.m_Max.x), std::min(qmax.y, surface.bounds.m_Max.y), std::min(qmax.z, surface.bounds.m_Max.z));
        if (imin.x > imax.x || imin.y > imax.y || imin.z > imax.z)
            continue;
        const Vector3f wc = (imin + imax) * 0.5f, we = (imax - imin) * 0.5f;
        Vector3f lc, le;
        {
            // Builds the axis-aligned local box that encloses the rotated world box, by adding up
            // the absolute share of each world axis. With a 45 degree turn about y, extents (1, 2,
            // 1) become about (1.41, 2, 1.41): larger than needed, but nothing is missed.
            const Quaternionf& r = surface.rotation;
            const Vector3f ax = NavInverseRotate(r, Vector3f(1, 0, 0));
            const Vector3f ay = NavInverseRotate(r, Vector3f(0, 1, 0));
            const Vector3f az = NavInverseRotate(r, Vector3f(0, 0, 1));
            lc = NavInverseRotate(r, wc - surface.position);
            le = Vector3f(std::fabs(ax.x) * we.x + std::fabs(ay.x) * we.y + std::fabs(az.x) * we.z,
                std::fabs(ax.y) * we.x + std::fabs(ay.y) * we.y + std::fabs(az.y) * we.z,
                std::fabs(ax.z) * we.x + std::fabs(ay.z) * we.y + std::fabs(az.z) * we.z);
        }
        // Cells per world unit. A zero tile size or cell size gives infinity here, and such a
        // surface is skipped instead of producing meaningless cell numbers.
        const float w = 1.0f / (float(surface.settings.tileSize) * surface.settings.cellSize);
        if (!(w > 0.0f) || !std::isfinite(w))
            continue;
        // Floor, not truncation, so that negative coordinates land in the right cell. With 16-unit
        // tiles, x from -5 to 20 covers cells -1 to 1. The grid's y runs along local z.
        const float fx0 = std::floor((lc.x - le.x) * w), fx1 = std::floor((lc.x + le.x) * w);
        const float fy0 = std::floor((lc.z - le.z) * w), fy1 = std::floor((lc.z + le.z) * w);
        // Cells are looked up one by one; a box spanning more cells than the surface holds tiles
        // walks the lookup instead, so a huge box costs no more than the tiles there are.
        const double cells = (double(fx1) - fx0 + 1.0) * (double(fy1) - fy0 + 1.0);
        const float kCellLimit = 1073741824.0f;
        // Beyond this limit the int conversions below could overflow, so such ranges take the tile
        // walk, which compares in floats. The negated comparison also sends a NaN cell count
        // there.
        const bool inRange = std::fabs(fx0) < kCellLimit && std::fabs(fx1) < kCellLimit && std::fabs(fy0) < kCellLimit && std::fabs(fy1) < kCellLimit;
        if (!inRange || !(cells <= double(surface.tiles.size())))
        {
            for (const TileLookup& t : surface.tiles)
                if (float(t.x) >= fx0 && float(t.x) <= fx1 && float(t.y) >= fy0 && float(t.y) <= fy1)
                    QueryTilePolygons(&m_Tiles[t.tileIndex], lc, le, callback);
            continue;
        }
        const int x0 = int(fx0), x1 = int(fx1), y0 = int(fy0), y1 = int(fy1);
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y)
                if (const NavMeshTile* tile = GetTileAt(entry.first, x, y))
                    QueryTilePolygons(tile, lc, le, callback);
    }
}

// Returns 0 and leaves *nearest untouched when no candidate yields a point. The extents only
// choose candidates, so the point found may lie outside the box.
PolygonRef NavMesh::FindNearestPoly(int32_t agentTypeID, const Vector3f& center, const Vector3f& extents, Vector3f* nearest) const
{
    struct NearestQuery : NavMeshProcessCallback
    {
        const NavMesh* mesh;
        PolygonRef bestRef = 0;
        float bestDistance = std::numeric_limits<float>::max();
        Vector3f center;
        Vector3f bestPoint;
        void Process(const NavMeshTile* tile, const PolygonRef* refs, const NavMeshPolygon* const* polys, int count) override
        {
            // Distances are measured in each tile's frame yet compared across tiles, which holds
            // because surfaces are placed by rotation and position without scale.
            const Vector3f local = WorldToTile(tile, center);
            for (int i = 0; i < count; ++i)
            {
                Vector3f p;
                if (!ClosestPointOnDetailMesh(tile, polys[i], local, p))
                    continue;
                const float d = SqrMagnitude(p - local);
                // Strictly smaller, so the first polygon visited wins a tie.
                if (d < bestDistance)
                {
                    bestDistance = d;
                    bestPoint = p;
                    bestRef = refs[i];
                }
            }
        }
    };
    NearestQuery query;
    query.mesh = this;
    query.center = center;
    QueryPolygons(agentTypeID, center, extents, &query);
    // bestPoint is still local to the winning tile, so it is converted only once, through the tile
    // of bestRef.
    if (query.bestRef != 0 && nearest)
        *nearest = TileToWorld(GetTileByRef(query.bestRef), query.bestPoint);
    return query.bestRef;
}

// Writes one reference and one [tmin, tmax] pair per polygon, as fractions of the segment, so
// intervals needs room for 2 * capacity floats. Results come in visiting order, not sorted along
// the segment.
void NavMesh::FindPolygonsOverlappingSegment(int32_t agentTypeID, const Vector3f& start, const Vector3f& end, float heightTolerance,
    PolygonRef* refs, float* intervals, int* count, int capacity) const
{
    struct OverlapQuery : NavMeshProcessCallback
    {
        const NavMesh* mesh;
        Vector3f start, end;
        PolygonRef* refs;
        float* intervals;
        int count = 0;
        int capacity;
        void Process(const NavMeshTile* tile, const PolygonRef* batchRefs, const NavMeshPolygon* const*, int batchCount) override
        {
            const Vector3f s = WorldToTile(tile, start), e = WorldToTile(tile, end);
            for (int i = 0; i < batchCount; ++i)
            {
                Vector3f verts[kNavMeshMaxVertsPerPoly];
                const int n = mesh->GetPolyGeometry(batchRefs[i], verts, nullptr, 0);
                float tmin, tmax;
                int smin, smax;
                if (n == 0 || !IntersectSegmentPoly2D(s, e, verts, n, tmin, tmax, smin, smax))
                    continue;
                tmin = std::clamp(tmin, 0.0f, 1.0f);
                tmax = std::clamp(tmax, 0.0f, 1.0f);
                // Drops polygons that the segment only touches at a point, or meets only beyond
                // its ends: a range of 1.2 to 1.5 clamps to 1 and 1.
                if (tmax <= tmin)
                    continue;
                // Once the buffers are full, later batches still arrive but add nothing. A count
                // equal to capacity may therefore mean that more polygons overlapped.
                if (count >= capacity)
                    return;
                refs[count] = batchRefs[i];
                intervals[2 * count] = tmin;
                intervals[2 * count + 1] = tmax;
                ++count;
            }
        }
    };
    OverlapQuery query;
    query.mesh = this;
    query.start = start;
    query.end = end;
    query.refs = refs;
    query.intervals = intervals;
    query.capacity = capacity;
    // Height matters only in this box, since the intersection test is 2D. Heights 1 and 3 with a
    // tolerance of 0.5 search from 0.5 to 3.5.
    const Vector3f bmin(std::min(start.x, end.x), std::min(start.y, end.y) - heightTolerance, std::min(start.z, end.z));
    const Vector3f bmax(std::max(start.x, end.x), std::max(start.y, end.y) + heightTolerance, std::max(start.z, end.z));
    QueryPolygons(agentTypeID, (bmin + bmax) * 0.5f, (bmax - bmin) * 0.5f, &query);
    *count = query.count;
}
