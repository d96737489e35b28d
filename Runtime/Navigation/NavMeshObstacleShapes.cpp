/*
 * Cuts oriented boxes and capsules with a horizontal height band and measures how deep a circle
 * reaches into the flat shape that results. A box passes its corners through GetBoxSlabOutline,
 * and CalculateConvexHull puts the loose points in clockwise order; that outline is either moved
 * outwards edge by edge or given to GetPolygonPenetration. A capsule becomes one or two circle
 * centres with one radius, tested by distance to the segment between them. Edge offsets and the
 * inside test take their signs from the clockwise order, so these steps must change together.
 * Callers own and size the output buffers.
 */
#include "Runtime/Navigation/NavMeshObstacleShapes.h"

#include "Runtime/Core/DynamicArray.h"

#include <algorithm>
#include <cmath>

namespace navshapes_detail
{
// Corner pairs joined by an edge, in the numbering of GetBoxCorners: the indices of a pair differ
// in exactly one bit. Renumbering the corners there means rewriting this table.
const int kBoxEdges[12][2] = { { 0, 1 }, { 1, 3 }, { 3, 2 }, { 2, 0 }, { 4, 5 }, { 5, 7 }, { 7, 6 }, { 6, 4 }, { 0, 4 }, { 1, 5 }, { 2, 6 }, { 3, 7 } };

// (q - p) x (r - p) on (x, z) stored as Vector2f (x, y = z).
inline float Cross2(const Vector2f& p, const Vector2f& q, const Vector2f& r) { return (q.y - p.y) * (r.x - p.x) - (q.x - p.x) * (r.y - p.y); }
}

using namespace navshapes_detail;

void GetBoxCorners(const Vector3f& c, const Vector3f& e, const Vector3f& X, const Vector3f& Y, const Vector3f& Z, Vector3f corners[8])
{
    // Bit 0 of the index picks the sign along X, bit 1 along Y and bit 2 along Z, so corner 5
    // (binary 101) is +x, -y, +z.
    for (int i = 0; i < 8; ++i)
        corners[i] = c + X * ((i & 1) ? e.x : -e.x) + Y * ((i & 2) ? e.y : -e.y) + Z * ((i & 4) ? e.z : -e.z);
}

// Adds up how far each scaled axis reaches along a world axis; absolute values make the axis signs
// irrelevant. A half-size of (1, 1, 3) with the X and Z axes swapped gives (3, 1, 1).
Vector3f GetBoxExtents(const Vector3f& e, const Vector3f& X, const Vector3f& Y, const Vector3f& Z)
{
    return Vector3f(std::fabs(X.x) * e.x + std::fabs(Y.x) * e.y + std::fabs(Z.x) * e.z, std::fabs(X.y) * e.x + std::fabs(Y.y) * e.y + std::fabs(Z.y) * e.z,
        std::fabs(X.z) * e.x + std::fabs(Y.z) * e.y + std::fabs(Z.z) * e.z);
}

// The cap sphere reaches r in every direction and the axis adds its projected half-length. Size
// (1, 6, 1) with axis (0.6, 0.8, 0) has r = 1 and h = 5, which gives (4, 5, 1).
Vector3f GetCapsuleExtents(const Vector3f& s, const Vector3f& A)
{
    const float r = std::max(s.x, s.z);
    const float h = std::max(s.y - r, 0.0f);
    return Vector3f(r + std::fabs(A.x) * h, r + std::fabs(A.y) * h, r + std::fabs(A.z) * h);
}

int GetBoxSlabOutline(const Vector3f corners[8], float yLow, float yHigh, Vector2f* out)
{
    int n = 0;
    for (int i = 0; i < 8; ++i)
        if (corners[i].y > yLow && corners[i].y < yHigh)
            out[n++] = Vector2f(corners[i].x, corners[i].z);
    for (const auto& edge : kBoxEdges)
    {
        Vector3f a = corners[edge[0]], b = corners[edge[1]];
        if (a.y > b.y)
            std::swap(a, b);
        // With a below b, the strict tests that follow let only edges with dy > 0 reach a
        // division; level edges add no crossing.
        const float dy = b.y - a.y;
        if (a.y < yHigh && yHigh < b.y)
        {
            const float t = (yHigh - a.y) / dy;
            out[n++] = Vector2f(a.x + (b.x - a.x) * t, a.z + (b.z - a.z) * t);
        }
        if (a.y < yLow && yLow < b.y)
        {
            const float t = (yLow - a.y) / dy;
            out[n++] = Vector2f(a.x + (b.x - a.x) * t, a.z + (b.z - a.z) * t);
        }
    }
    return n;
}

int CalculateConvexHull(const Vector2f* points, int count, Vector2f* out)
{
    if (count <= 0)
        return 0;
    // Box slabs fit the stack buffer; carving hands over the welded points of whole detail
    // meshes, which must all count.
    Vector2f local[kBoxSlabMaxPoints + 8];
    dynamic_array<Vector2f> heap(kMemAI);
    Vector2f* sorted = local;
    if (count > int(sizeof(local) / sizeof(local[0])))
    {
        // Needs no initial values: only the first n entries, written by the filter loop, are read.
        heap.resize_uninitialized(size_t(count));
        sorted = heap.data();
    }
    // A point that is not finite has no place in an ordering (the sort would run off its
    // range): it is left out.
    int n = 0;
    for (int i = 0; i < count; ++i)
        if (std::isfinite(points[i].x) && std::isfinite(points[i].y))
            sorted[n++] = points[i];
    if (n == 0)
        return 0;
    std::sort(sorted, sorted + n, [](const Vector2f& a, const Vector2f& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    // A turn that is not clearly clockwise (NaN included, from differences that overflow)
    // drops the point: with a turn test that never drops, the two chains would hold up to
    // 2n - 1 points, past the n + 1 the caller provides. The limit guards the rest.
    int k = 0;
    // Going up in x builds the chain on the larger z side. From (0, 0), (0, 1), (1, 0), (1, 1)
    // this pass keeps (0, 0), (0, 1), (1, 1): the last point turns the wrong way over (1, 0) and
    // drops it.
    for (int i = 0; i < n; ++i)
    {
        while (k >= 2 && !(Cross2(out[k - 2], out[k - 1], sorted[i]) > 0.0f))
            --k;
        out[k++] = sorted[i];
    }
    // The way back stops dropping points here, so the first chain stays whole.
    const int forward = k;
    for (int i = n - 2; i >= 0 && k <= n; --i)
    {
        while (k > forward && !(Cross2(out[k - 2], out[k - 1], sorted[i]) > 0.0f))
            --k;
        out[k++] = sorted[i];
    }
    return k > 1 ? k - 1 : k;
}

int GetBoxCrossSection(const Vector3f corners[8], float yLow, float yHigh, float radius, Vector2f* outline, Vector2f* offsetEdges)
{
    Vector2f slab[kBoxSlabMaxPoints];
    const int ns = GetBoxSlabOutline(corners, yLow, yHigh, slab);
    const int n = CalculateConvexHull(slab, ns, outline);
    // A point or a line has no area. The outline may already be written by now, but offsetEdges is
    // untouched.
    if (n <= 2)
        return 0;
    for (int i = 0; i < n; ++i)
    {
        const Vector2f& a = outline[i];
        const Vector2f& b = outline[(i + 1) % n];
        const float dx = b.x - a.x, dz = b.y - a.y;
        const float len = std::sqrt(dx * dx + dz * dz);
        // For a clockwise outline (-dz, dx) points away from the inside: the edge (0, 0) to (0, 1)
        // with radius 0.5 moves to x = -0.5. An edge too short to give a direction stays where it
        // is.
        Vector2f offset(0, 0);
        if (len > 1e-5f)
            offset = Vector2f(-dz / len * radius, dx / len * radius);
        // Neighbouring edges do not share their moved ends, so offsetEdges needs room for 2n
        // points.
        offsetEdges[2 * i] = Vector2f(a.x + offset.x, a.y + offset.y);
        offsetEdges[2 * i + 1] = Vector2f(b.x + offset.x, b.y + offset.y);
    }
    return n;
}

// Finds the wedge, seen from the average of the vertices, that holds p and measures against that
// one edge. For an inner point the depth therefore follows the edge of its wedge, which need not
// be the nearest one. Without a hit depth is 0.
bool GetPolygonPenetration(const Vector2f* v, int n, const Vector2f& p, float radius, float& depth)
{
    depth = 0.0f;
    if (n <= 0)
        return false;
    Vector2f m(0, 0);
    for (int i = 0; i < n; ++i)
        m = Vector2f(m.x + v[i].x, m.y + v[i].y);
    m = Vector2f(m.x / n, m.y / n);
    for (int i = 0, j = n - 1; i < n; j = i++)
    {
        // With p exactly on m both products are 0, so the first edge tested, from the last vertex
        // to vertex 0, is taken.
        const bool afterJ = (v[j].x - m.x) * (p.y - m.y) - (v[j].y - m.y) * (p.x - m.x) <= 0.0f;
        const bool beforeI = (p.y - m.y) * (v[i].x - m.x) - (p.x - m.x) * (v[i].y - m.y) >= 0.0f;
        if (!afterJ || !beforeI)
            continue;
        const float ex = v[i].x - v[j].x, ez = v[i].y - v[j].y;
        const float len2 = ex * ex + ez * ez;
        float cx = v[j].x, cz = v[j].y;
        if (len2 > 0.0f)
        {
            const float t = ((p.x - v[j].x) * ex + (p.y - v[j].y) * ez) / len2;
            if (t >= 1.0f)
            {
                cx = v[i].x;
                cz = v[i].y;
            }
            else if (t > 0.0f)
            {
                cx = v[j].x + ex * t;
                cz = v[j].y + ez * t;
            }
        }
        const float d = std::sqrt((p.x - cx) * (p.x - cx) + (p.y - cz) * (p.y - cz));
        // Zero or more puts p on the edge line or outside it. For the edge x = 1 and radius 0.5, p
        // at x = 1.25 gives 0.5 - 0.25 = 0.25, while p inside at x = 0.5 gives 0.5 + 0.5 = 1.
        if (ex * (p.y - v[j].y) - ez * (p.x - v[j].x) >= 0.0f)
        {
            if (d * d >= radius * radius)
                return false;
            depth = radius - d;
            return true;
        }
        depth = d + radius;
        return true;
    }
    return false;
}

// The height of position plays no part here; the band alone decides which piece of the box counts.
bool GetBoxPenetration(const Vector3f corners[8], const Vector3f& position, float radius, float yLow, float yHigh, float& depth)
{
    depth = 0.0f;
    Vector2f slab[kBoxSlabMaxPoints], hull[kBoxSlabMaxPoints + 1];
    const int ns = GetBoxSlabOutline(corners, yLow, yHigh, slab);
    const int n = CalculateConvexHull(slab, ns, hull);
    if (n <= 2)
        return false;
    return GetPolygonPenetration(hull, n, Vector2f(position.x, position.z), radius, depth);
}

// Returns the number of centres filled, 0 for a miss. The radius is written only when the result
// is not 0.
int GetCapsuleCrossSection(const Vector3f& c, const Vector3f& s, const Vector3f& axis, float yLow, float yHigh, Vector2f centres[2], float& radius)
{
    // Turned to point upwards, so that L is the lower end and the height tests can rely on yL <=
    // yU.
    const Vector3f A = axis.y < 0.0f ? -axis : axis;
    const float r = std::max(s.x, s.z);
    const float h = std::max(s.y - r, 0.0f);
    const Vector3f L = c - A * h, U = c + A * h;
    const float yL = L.y, yU = U.y;
    const float span = yU - yL;
    auto along = [&](float t) {
        // Here t is a height above L. The clamp keeps the point between the ends, and a level
        // axis, with span 0, yields L.
        const float k = span != 0.0f ? std::clamp(t / span, 0.0f, 1.0f) : 0.0f;
        const Vector3f p = L + (U - L) * k;
        return Vector2f(p.x, p.z);
    };
    if (yL > yHigh)
    {
        const float g = yL - yHigh;
        if (g > r)
            return 0;
        // The end sphere is narrower at distance g from its centre: r = 0.5 and g = 0.3 leave a
        // circle of radius 0.4.
        radius = std::sqrt(r * r - g * g);
        centres[0] = Vector2f(L.x, L.z);
        if (A.y > 0.99f)
            return 1;
        centres[1] = yU - yHigh < r ? Vector2f(U.x, U.z) : along(r * (1.0f - A.y) + g);
        return 2;
    }
    if (yU < yLow)
    {
        const float g = yLow - yU;
        if (g > r)
            return 0;
        radius = std::sqrt(r * r - g * g);
        centres[0] = Vector2f(U.x, U.z);
        if (A.y > 0.99f)
            return 1;
        centres[1] = yLow - yL < r ? Vector2f(L.x, L.z) : along((yLow - yL) - r * (1.0f - A.y));
        return 2;
    }
    // The band meets the heights between the two ends, so the full radius applies. An end outside
    // the band is replaced by a cut, pushed outwards by r * (1 - A.y), which is 0 for an upright
    // axis. With yL = 0, yLow = 2, r = 1 and A.y = 0.6 the first centre lies 1.6 above L.
    radius = r;
    centres[0] = yL < yLow ? along((yLow - yL) - r * (1.0f - A.y)) : Vector2f(L.x, L.z);
    centres[1] = yU > yHigh ? along(r * (1.0f - A.y) + (yHigh - yL)) : Vector2f(U.x, U.z);
    return 2;
}

bool GetCapsulePenetration(const Vector3f& c, const Vector3f& s, const Vector3f& axis, const Vector3f& position, float radius, float yLow, float yHigh,
    float& depth)
{
    depth = 0.0f;
    Vector2f centres[2];
    float circle = 0.0f;
    const int n = GetCapsuleCrossSection(c, s, axis, yLow, yHigh, centres, circle);
    if (n == 0)
        return false;
    const Vector2f p(position.x, position.z);
    float d;
    if (n == 1)
        d = std::sqrt((p.x - centres[0].x) * (p.x - centres[0].x) + (p.y - centres[0].y) * (p.y - centres[0].y));
    else
    {
        const float ex = centres[1].x - centres[0].x, ez = centres[1].y - centres[0].y;
        const float len2 = ex * ex + ez * ez;
        // An upright capsule can return two centres at the same (x, z); len2 is then 0 and the
        // first centre serves.
        float t = len2 > 0.0f ? ((p.x - centres[0].x) * ex + (p.y - centres[0].y) * ez) / len2 : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        const float qx = centres[0].x + ex * t - p.x, qz = centres[0].y + ez * t - p.y;
        d = std::sqrt(qx * qx + qz * qz);
    }
    // Negative when the circles overlap: d = 1.2, circle = 1 and radius = 0.5 give -0.3, a depth
    // of 0.3. Exact touching is a hit of depth 0, whereas GetPolygonPenetration reports none at
    // that distance.
    const float q = d - circle - radius;
    if (q <= 0.0f)
    {
        depth = -q;
        return true;
    }
    return false;
}
