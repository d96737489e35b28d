/*
 * Reduces sprite outline paths to fewer points and turns outlines into triangles or convex pieces.
 * Simplify restarts from basePoints, then loops: normals, convexity and removal costs are
 * refreshed for the indices in workList, and RemoveCheapestVertex drops one vertex and refills
 * workList with the neighbours it touched. Each point's cost, push and error carry the state
 * between those steps. TessellateOutlines and TessellateConvexPieces pass contours to the GLU
 * tessellator, whose callbacks gather triangle corners in a TessellationState, and then weld
 * nearly equal corners into indexed vertices.
 */
#include "Runtime/Geometry/SpriteOutline.h"

#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

namespace outlinesimplification_detail
{
// Positive when b lies counter-clockwise of a. For two edges from one corner of a triangle it is
// twice the signed area; the removal costs below keep that factor of two.
float Cross(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.y - a.y * b.x;
}

Vector2f Pos(const OutlinePoint& p)
{
    return Vector2f(p.x, p.y);
}

Vector2f Normal(const OutlinePoint& p)
{
    return Vector2f(p.nx, p.ny);
}

float Dot(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.x + a.y * b.y;
}

// Floats within ulps representable steps of each other (sign-aware ordering).
bool AlmostEqualUlps(float a, float b, int ulps)
{
    auto ordered = [](float f) {
        int32_t i;
        std::memcpy(&i, &f, 4);
        return i < 0 ? int64_t(0x80000000LL) - int64_t(i) : int64_t(i);
    };
    return std::llabs(ordered(a) - ordered(b)) <= ulps;
}

// Projects q on the segment and clamps to its ends, so a point past an end measures to that end: q
// (5,0) against (0,0)-(2,0) gives t = 2.5, clamped to 1, distance 3. A segment of no length
// measures to a.
float DistanceToSegment(const Vector2f& q, const Vector2f& a, const Vector2f& b)
{
    const Vector2f d = b - a;
    const float len2 = Dot(d, d);
    float t = len2 > 0.0f ? Dot(q - a, d) / len2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const Vector2f c = a + d * t;
    const Vector2f e = q - c;
    return std::sqrt(Dot(e, e));
}

// Segments that share an end point do not count as crossing, so a new edge can be tested against
// the edges it joins. Parallel ones do not count either, even when they overlap.
bool SegmentsCross(const Vector2f& a, const Vector2f& b, const Vector2f& c, const Vector2f& d)
{
    if (a == c || b == d || c == b || a == d)
        return false;
    const Vector2f r = b - a, s = d - c;
    // Also keeps denom below away from zero.
    if (std::fabs(Cross(r, s)) < 0.00001f)
        return false;
    const double rx = r.x, ry = r.y, sx = s.x, sy = s.y;
    const double qx = double(c.x) - a.x, qy = double(c.y) - a.y;
    const double denom = rx * sy - ry * sx;
    const double t = (qx * sy - qy * sx) / denom;
    const double u = (qx * ry - qy * rx) / denom;
    // The ranges include both ends, so a segment that merely touches the inside of another counts
    // as crossing it.
    return t >= 0.0 && t <= 1.0 && u >= 0.0 && u <= 1.0;
}

// One border of the clip: axis 0 clips x, 1 clips y; keepAbove keeps values >= border.
void ClipAgainst(dynamic_array<OutlinePoint>& points, int axis, float border, bool keepAbove)
{
    const size_t n = points.size();
    if (n == 0)
        return;
    // The loop reads points around the whole ring, back to points[0], so the result has to be
    // built in a separate array.
    dynamic_array<OutlinePoint> out(kMemTempAlloc);
    auto inside = [&](const OutlinePoint& p) {
        const float v = axis == 0 ? p.x : p.y;
        return keepAbove ? v >= border : v <= border;
    };
    auto crossing = [&](const OutlinePoint& p0, const OutlinePoint& p1) {
        // Only edges with one end on each side of the border get here, so for axis 0 the x values
        // differ and the division is finite.
        const double slope = (double(p1.y) - p0.y) / (double(p1.x) - p0.x);
        OutlinePoint c{};
        if (axis == 0)
        {
            c.x = border;
            c.y = static_cast<float>(p0.y + slope * (double(border) - p0.x));
        }
        else
        {
            c.y = border;
            // A vertical edge has an infinite slope and meets a horizontal border at its own x.
            c.x = std::isfinite(slope) ? static_cast<float>(p0.x + (double(border) - p0.y) / slope) : p0.x;
        }
        return c;
    };
    // Each edge adds its end point when that is inside, preceded by the border crossing when the
    // edge enters. With nothing to cut, points A B C come out as B C A: the ring is the same but
    // its start moves on by one.
    for (size_t i = 0; i < n; ++i)
    {
        const OutlinePoint& cur = points[i];
        const OutlinePoint& next = points[(i + 1) % n];
        const bool a = inside(cur), b = inside(next);
        if (a && b)
            out.push_back(next);
        else if (a && !b)
            out.push_back(crossing(cur, next));
        else if (!a && b)
        {
            out.push_back(crossing(cur, next));
            out.push_back(next);
        }
    }
    points.clear();
    points.assign(out.begin(), out.end());
}

// Passed to GLU as the polygon's user data, so it must live until gluTessEndPolygon has returned.
// Every three entries of corners form one triangle.
struct TessellationState
{
    // Storage of the vertices the combine callback makes: one element a vertex, so that its three
    // coordinates stay together (a deque of single coordinates splits some across its blocks)
    // and stay where they are while more are added.
    std::deque<std::array<GLdouble, 3>> combined;
    std::vector<Vector2f> corners;
};

void GLAPIENTRY OnBegin(GLenum, void*) {}
void GLAPIENTRY OnEnd(void*) {}
void GLAPIENTRY OnEdgeFlag(GLboolean, void*) {} // its presence makes the tessellator emit plain triangles
void GLAPIENTRY OnError(GLenum, void*) {}
// The vertex pointer is the one given to gluTessVertex or the one OnCombine returned; both point
// at three doubles, of which z is dropped.
void GLAPIENTRY OnVertex(void* vertex, void* user)
{
    const GLdouble* v = static_cast<const GLdouble*>(vertex);
    static_cast<TessellationState*>(user)->corners.push_back(Vector2f(static_cast<float>(v[0]), static_cast<float>(v[1])));
}
// GLU needs this callback for contours that cross or touch; without it such input ends in an error
// instead of triangles.
void GLAPIENTRY OnCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* user)
{
    // Shared corners and crossings become one new vertex at the given position.
    auto& storage = static_cast<TessellationState*>(user)->combined;
    storage.push_back({ coords[0], coords[1], coords[2] });
    *out = storage.back().data();
}

// The triangles of the contours under a winding rule, as corner positions (three a triangle).
void TessellateTriangles(const std::vector<std::vector<GLdouble>>& contours, GLenum windingRule, std::vector<Vector2f>& corners)
{
    GLUtesselator* tess = gluNewTess();
    // corners is left as it was when no tessellator can be made.
    if (tess == nullptr)
        return;
    TessellationState state;
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(OnBegin));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(OnEnd));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(OnEdgeFlag));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(OnError));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(OnVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(OnCombine));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, windingRule);
    // With a normal given, GLU does not derive one from the points, so the contours keep their
    // orientation in the xy plane.
    gluTessNormal(tess, 0.0, 0.0, 1.0);
    // The coordinates must stay where they are until the polygon ends.
    gluTessBeginPolygon(tess, &state);
    for (const std::vector<GLdouble>& coords : contours)
    {
        gluTessBeginContour(tess);
        for (size_t i = 0; i < coords.size(); i += 3)
            gluTessVertex(tess, const_cast<GLdouble*>(&coords[i]), const_cast<GLdouble*>(&coords[i]));
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    // Cuts off a trailing incomplete triangle, so callers can step by three.
    const size_t triangleCorners = state.corners.size() - state.corners.size() % 3;
    corners.assign(state.corners.begin(), state.corners.begin() + static_cast<std::ptrdiff_t>(triangleCorners));
}

// Twice the signed area of o, a, b, positive when they run counter-clockwise. The differences are
// taken in float, but their products are exact in double, which steadies the sign for thin
// triangles.
double Cross3(const Vector2f& o, const Vector2f& a, const Vector2f& b)
{
    return double(a.x - o.x) * double(b.y - o.y) - double(a.y - o.y) * double(b.x - o.x);
}

// Whether the closed polygon turns left (or goes straight) at every corner.
bool IsConvexRing(const std::vector<int32_t>& ring, const dynamic_array<Vector2f>& vertices)
{
    // Collinear corners pass, so a merged piece may keep a vertex in the middle of a straight
    // side.
    const size_t n = ring.size();
    for (size_t i = 0; i < n; ++i)
    {
        const Vector2f& a = vertices[ring[(i + n - 1) % n]];
        const Vector2f& b = vertices[ring[i]];
        const Vector2f& c = vertices[ring[(i + 1) % n]];
        if (Cross3(a, b, c) < 0.0)
            return false;
    }
    return true;
}
} // namespace outlinesimplification_detail

// Maps area per unit of path complexity to a detail in 0..1: the larger the area for the same
// points, the lower the detail. One non-hole path of 4 points gives s = 2; with an area of 1000
// the result is 1 - 0.4069 / 2, about 0.797.
float ComputeAutomaticDetail(const dynamic_array<OutlinePath>& paths, float signedTotalArea)
{
    float s = 0.0f;
    for (const OutlinePath& p : paths)
        s += p.kind == kOutlineHole ? 2.0f : static_cast<float>(p.points.size()) - 2.0f;
    // Happens without paths, for example, and would otherwise divide by zero.
    if (s == 0.0f)
        return 0.0f;
    const float detail = 1.0f - 0.00040690103f * signedTotalArea / s;
    return std::clamp(detail, 0.0f, 1.0f);
}

// Gives 1 when the vertex lies left of the line from its previous to its next point, else -1. P
// (0,0), V (0,1), N (1,1) gives c = 1, so 1. On a path running counter-clockwise, 1 therefore
// marks a notch and -1 a corner that sticks out.
void OutlinePath::ComputeConvexity(int index)
{
    using namespace outlinesimplification_detail;
    const int n = static_cast<int>(points.size());
    const Vector2f P = Pos(points[(index + n - 1) % n]), V = Pos(points[index]), N = Pos(points[(index + 1) % n]);
    const float c = Cross(N - P, V - P);
    // Collinear points need a side too: they get 1 when the path runs upwards, or towards -x at
    // equal y.
    const bool convex = c > 0.0f || (c == 0.0f && (P.y == N.y ? N.x < P.x : P.y < N.y));
    points[index].convexity = convex ? 1 : -1;
}

// Sets cost to twice the area that removing the vertex would change, or leaves it at -1, which
// RemoveCheapestVertex reads as not removable. Needs the vertex's convexity and both neighbours'
// normals to be up to date.
void OutlinePath::ComputeRemovalCost(int index)
{
    using namespace outlinesimplification_detail;
    const int n = static_cast<int>(points.size());
    OutlinePoint& vp = points[index];
    vp.cost = -1.0f;
    vp.push = 0.0f;
    if (n < 3)
        return;
    const OutlinePoint& pp = points[(index + n - 1) % n];
    const OutlinePoint& np = points[(index + 1) % n];
    const Vector2f P = Pos(pp), V = Pos(vp), N = Pos(np);
    if (vp.convexity == 1)
    {
        // Here the removal just joins P and N, so the change is the triangle P, V, N.
        const float c = Cross(N - P, V - P);
        if (c >= 0.0f)
            vp.cost = c;
        return;
    }
    // The other kind of removal moves P and N and so changes the edges to PP and NN as well; with
    // four points or fewer these five are not distinct.
    if (n <= 4)
        return;
    const Vector2f PP = Pos(points[(index + n - 2) % n]), NN = Pos(points[(index + 2) % n]);
    const Vector2f nP = Normal(pp), nN = Normal(np);
    const float along = Dot(nP, nN);
    // Normals more than a right angle apart, or practically parallel, leave the vertex
    // unremovable.
    if (along < 0.0f || AlmostEqualUlps(along, 0.0f, 10) || AlmostEqualUlps(along, 1.0f, 10))
        return;
    // P and N slide along their normals by the same t until the line between them passes through
    // V, which means F*t*t - G*t + H = 0. With P (0,0), V (1,-1), N (2,0) and normals (-0.6,-0.8),
    // (0.6,-0.8): F = -0.96, G = 0.4, H = 2, and the roots are about -1.67 and 1.25. Taking 1.25
    // moves P to (-0.75,-1) and N to (2.75,-1), level with V.
    const float F = Cross(nN, nP);
    const float G = Cross(nN - nP, V - P) - Cross(N - P, nP);
    const float H = Cross(P - N, V - P);
    float t;
    // The squared term vanishes, and dividing by 2F would blow up, so the linear equation G*t = H
    // is solved instead.
    if (std::fabs(F) < 0.00001f)
    {
        if (std::fabs(G) <= 0.00001f)
            return;
        t = H / G;
    }
    else
    {
        const float disc = G * G - 4.0f * F * H;
        if (disc < 0.0f)
            return;
        const float root = std::sqrt(disc);
        const float t1 = (G + root) / (2.0f * F), t2 = (G - root) / (2.0f * F);
        // The smaller push wins when both roots are positive; otherwise the larger root is the
        // only one that can be.
        t = (t1 > 0.0f && t2 > 0.0f) ? std::min(t1, t2) : std::max(t1, t2);
    }
    if (t < 0.0f && !AlmostEqualUlps(t, 0.0f, 10))
        return;
    const Vector2f P2 = P + nP * t, N2 = N + nN * t;
    // Sums the doubled areas of the four triangles between old and new edges: V-N2-N, P-P2-V,
    // PP-P2-P and N-N2-NN. A negative sum also makes the vertex unremovable.
    vp.cost = Cross(N2 - V, N - V) + Cross(P2 - P, V - P) + Cross(P2 - PP, P - PP) + Cross(N2 - N, NN - N);
    vp.push = t;
}

// Edge i runs from points[i] to the next point, wrapping at the end; skippedEdges holds such edge
// indices. A count of 0 with a null pointer skips nothing.
bool OutlinePath::SegmentCrossesPath(const Vector2f& a, const Vector2f& b, const int* skippedEdges, int skippedCount) const
{
    const int n = static_cast<int>(points.size());
    for (int i = 0; i < n; ++i)
    {
        if (std::find(skippedEdges, skippedEdges + skippedCount, i) != skippedEdges + skippedCount)
            continue;
        const Vector2f c = outlinesimplification_detail::Pos(points[i]);
        const Vector2f d = outlinesimplification_detail::Pos(points[(i + 1) % n]);
        if (outlinesimplification_detail::SegmentsCross(a, b, c, d))
            return true;
    }
    return false;
}

// Removes the one vertex with the lowest cost plus error whose new edges cross no other edge of
// the path, and queues the neighbours whose values changed. Returns false, with the points in
// place, when fewer than five points are left or no vertex qualifies.
bool OutlinePath::RemoveCheapestVertex()
{
    using namespace outlinesimplification_detail;
    const int n = static_cast<int>(points.size());
    if (n < 5)
        return false;
    // A rejected candidate gets cost -1 and is not picked again, so n attempts are enough to try
    // them all.
    for (int attempt = 0; attempt < n; ++attempt)
    {
        int best = -1;
        float bestCost = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            if (points[i].cost < 0.0f)
                continue;
            // error is what earlier removals next to this point have cost, so the loss does not
            // pile up in one spot.
            const float c = points[i].cost + points[i].error;
            if (best < 0 || c < bestCost)
            {
                best = i;
                bestCost = c;
            }
        }
        if (best < 0)
            return false;
        const int ip = (best + n - 1) % n, in = (best + 1) % n;
        const int ipp = (best + n - 2) % n, inn = (best + 2) % n;
        OutlinePoint& v = points[best];
        if (v.convexity == -1)
        {
            const Vector2f P2 = Pos(points[ip]) + Normal(points[ip]) * v.push;
            const Vector2f N2 = Pos(points[in]) + Normal(points[in]) * v.push;
            // The edges PP-P, P-V, V-N and N-NN are the ones being replaced.
            const int replaced[4] = { ipp, ip, best, in };
            if (SegmentCrossesPath(Pos(points[ipp]), P2, replaced, 4) || SegmentCrossesPath(P2, N2, replaced, 4)
                || SegmentCrossesPath(N2, Pos(points[inn]), replaced, 4))
            {
                // The rejection lasts until the vertex is queued again and its cost is recomputed.
                v.cost = -1.0f;
                continue;
            }
            // Both neighbours move before the erase, while the indices and the reference v still
            // hold. They take over the cost of v as error.
            points[ip].x = P2.x;
            points[ip].y = P2.y;
            points[in].x = N2.x;
            points[in].y = N2.y;
            points[ip].error += v.cost;
            points[in].error += v.cost;
            for (int q : { ipp, ip, in, inn })
                workList.push_back(q);
        }
        else
        {
            // No edge needs skipping: the replaced edges P-V and V-N, like the edges beyond them,
            // share an end point with P-N and so never count as crossing.
            if (SegmentCrossesPath(Pos(points[ip]), Pos(points[in]), nullptr, 0))
            {
                v.cost = -1.0f;
                continue;
            }
            points[ip].error += v.cost;
            points[in].error += v.cost;
            workList.push_back(ip);
            workList.push_back(in);
        }
        // Points after the erased one move down by one, so queued indices must follow. With best =
        // 3 in a path of 8, the queue 1, 2, 4, 5 becomes 1, 2, 3, 4.
        points.erase(points.begin() + best);
        for (int32_t& q : workList)
            if (q > best)
                --q;
        // Queued twice (small paths) or the erased vertex itself: keep each valid index once.
        std::sort(workList.begin(), workList.end());
        workList.erase(std::unique(workList.begin(), workList.end()), workList.end());
        while (!workList.empty() && workList.back() >= static_cast<int32_t>(points.size()))
            workList.pop_back();
        return true;
    }
    return false;
}

// Each call cuts the result of the one before, so after four passes only the part inside the
// min/max rectangle is left; a path wholly outside it becomes empty.
void OutlinePath::ClipToBounds()
{
    outlinesimplification_detail::ClipAgainst(points, 0, minX, true);
    outlinesimplification_detail::ClipAgainst(points, 0, maxX, false);
    outlinesimplification_detail::ClipAgainst(points, 1, minY, true);
    outlinesimplification_detail::ClipAgainst(points, 1, maxY, false);
}

// Rebuilds points from basePoints on each call, so calls with different details do not add up.
// Paths of fewer than five points are not reduced, but outer ones are still clipped.
void OutlinePath::Simplify(float detail)
{
    points = basePoints;
    const int n = static_cast<int>(points.size());
    if (n >= 5)
    {
        // A higher detail value removes more: 40 points at 0.75 give a target of 10. A negative
        // detail sets the target to the full count.
        const float factor = detail < 0.0f ? 1.0f : 1.0f - std::min(detail, 1.0f);
        const int target = std::max(5, static_cast<int>(factor * float(n)));
        workList.clear();
        for (int i = 0; i < n; ++i)
            workList.push_back(i);
        for (;;)
        {
            // Three separate passes, because a cost reads the normals of the neighbours, which may
            // come later in the list. The first round covers every vertex, later rounds just the
            // queued ones.
            for (int32_t i : workList)
                ComputeVertexNormal(i);
            for (int32_t i : workList)
                ComputeConvexity(i);
            for (int32_t i : workList)
                ComputeRemovalCost(i);
            workList.clear();
            const int before = static_cast<int>(points.size());
            // before is the count ahead of this removal, so a round that starts at the target
            // still removes a vertex: with a target of 10 the path can end at 9.
            if (!RemoveCheapestVertex() || before <= target)
                break;
        }
        workList.clear();
    }
    // Clipping waits until the reduction is done, since pushed-out neighbours may have left the
    // bounds.
    if (kind == kOutlineOuter)
        ClipToBounds();
}

// Drops points lying within kClose of the segment between their neighbours, duplicates included. A
// spike such as (0,0), (5,0), (2,0) stays, because its tip is 3 away from that segment.
void OutlinePath::RemoveRedundantPoints()
{
    using namespace outlinesimplification_detail;
    const float kClose = 0.0001f;
    // After an erase i stays, so the next point is tested against the same start.
    for (size_t i = 0; i + 2 < points.size();)
    {
        if (DistanceToSegment(Pos(points[i + 1]), Pos(points[i]), Pos(points[i + 2])) <= kClose)
            points.erase(points.begin() + i + 1);
        else
            ++i;
    }
    // The loop never tests the first and last points as middles; these two checks close the ring.
    if (points.size() >= 3 && DistanceToSegment(Pos(points[0]), Pos(points.back()), Pos(points[1])) <= kClose)
        points.erase(points.begin());
    const size_t n = points.size();
    if (n >= 3 && DistanceToSegment(Pos(points[n - 1]), Pos(points[n - 2]), Pos(points[0])) <= kClose)
        points.pop_back();
}

void TessellateOutlines(const dynamic_array<OutlinePath>& paths, dynamic_array<Vector2f>& vertices,
    dynamic_array<uint16_t>& indices, bool roundToPixels)
{
    using namespace outlinesimplification_detail;
    vertices.clear();
    indices.clear();
    GLUtesselator* tess = gluNewTess();
    if (tess == nullptr)
        return;
    TessellationState state;
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(OnBegin));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(OnEnd));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(OnEdgeFlag));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(OnError));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(OnVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(OnCombine));
    // Overlapping outlines of the same direction merge under this rule, while a hole must run
    // against its outer path to be cut out.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    gluTessNormal(tess, 0.0, 0.0, 1.0);

    std::vector<std::vector<GLdouble>> contours;
    for (size_t p = 0; p < paths.size(); ++p)
    {
        OutlinePath clean = paths[p];
        // Works on a copy, so the caller's paths keep their points.
        clean.RemoveRedundantPoints();
        if (clean.points.empty())
            continue;
        std::vector<GLdouble>& coords = contours.emplace_back();
        for (const OutlinePoint& pt : clean.points)
            coords.insert(coords.end(), { GLdouble(pt.x), GLdouble(pt.y), 0.0 });
    }
    if (!contours.empty())
    {
        // GLU keeps the pointers into the coordinate arrays, so the contours are all built before
        // the first one is passed.
        gluTessBeginPolygon(tess, &state);
        for (std::vector<GLdouble>& coords : contours)
        {
            gluTessBeginContour(tess);
            for (size_t i = 0; i < coords.size(); i += 3)
                gluTessVertex(tess, &coords[i], &coords[i]);
            gluTessEndContour(tess);
        }
        gluTessEndPolygon(tess);
    }
    gluDeleteTess(tess);

    const size_t triangleCorners = state.corners.size() - state.corners.size() % 3;
    for (size_t i = 0; i < triangleCorners; ++i)
    {
        const Vector2f& c = state.corners[i];
        size_t found = vertices.size();
        // The first vertex within the tolerance on both axes is reused; the linear search makes
        // this quadratic in the vertex count.
        for (size_t k = 0; k < vertices.size(); ++k)
        {
            if (std::fabs(vertices[k].x - c.x) <= 0.00001f && std::fabs(vertices[k].y - c.y) <= 0.00001f)
            {
                found = k;
                break;
            }
        }
        if (found == vertices.size())
            vertices.push_back(c);
        indices.push_back(static_cast<uint16_t>(found));
    }
    // Rounding comes after welding, so vertices that land on the same pixel stay separate and the
    // indices remain valid. Halves go up: 2.5 becomes 3 and -2.5 becomes -2.
    if (roundToPixels)
        for (Vector2f& v : vertices)
            v = Vector2f(std::floor(v.x + 0.5f), std::floor(v.y + 0.5f));
}

// Triangulates the contours, then joins triangles into convex counter-clockwise polygons. pieces
// gets maxVertices entries per polygon, which index into vertices.
void TessellateConvexPieces(const dynamic_array<dynamic_array<Vector2f>>& contours, int32_t maxVertices,
    dynamic_array<Vector2f>& vertices, dynamic_array<int32_t>& pieces)
{
    using namespace outlinesimplification_detail;
    vertices.clear();
    pieces.clear();
    if (maxVertices < 3)
        return;
    std::vector<std::vector<GLdouble>> coords;
    for (const dynamic_array<Vector2f>& contour : contours)
    {
        if (contour.size() < 3)
            continue;
        std::vector<GLdouble>& c = coords.emplace_back();
        for (const Vector2f& p : contour)
            c.insert(c.end(), { GLdouble(p.x), GLdouble(p.y), 0.0 });
    }
    if (coords.empty())
        return;
    std::vector<Vector2f> corners;
    // Under the odd rule a contour inside another is a hole whichever way it runs.
    TessellateTriangles(coords, GLU_TESS_WINDING_ODD, corners);

    // Weld the corners, so that neighbouring triangles share the indices of their common edge.
    std::vector<std::vector<int32_t>> rings;
    for (size_t t = 0; t + 2 < corners.size(); t += 3)
    {
        std::vector<int32_t> ring;
        for (size_t k = 0; k < 3; ++k)
        {
            const Vector2f& c = corners[t + k];
            int32_t found = -1;
            for (size_t v = 0; v < vertices.size(); ++v)
                if (std::fabs(vertices[v].x - c.x) <= 1e-6f && std::fabs(vertices[v].y - c.y) <= 1e-6f)
                {
                    found = static_cast<int32_t>(v);
                    break;
                }
            if (found < 0)
            {
                found = static_cast<int32_t>(vertices.size());
                vertices.push_back(c);
            }
            ring.push_back(found);
        }
        // Welding can pull corners of a sliver together; such a triangle has no area left and
        // would confuse the edge matching.
        if (ring[0] == ring[1] || ring[1] == ring[2] || ring[0] == ring[2])
            continue;
        const double area = Cross3(vertices[ring[0]], vertices[ring[1]], vertices[ring[2]]);
        if (area == 0.0)
            continue;
        // All rings must run counter-clockwise: neighbours then hold their common edge in opposite
        // directions, and IsConvexRing expects left turns.
        if (area < 0.0)
            std::swap(ring[1], ring[2]);
        rings.push_back(std::move(ring));
    }

    // Greedy merging: a piece takes a neighbour across a shared edge (b, a) of its edge (a, b)
    // when the joined ring is still convex and small enough. Repeated until nothing merges.
    bool merged = true;
    // A merge can open the way for a pair that failed before, hence the repeats. Each merge
    // empties one ring, so the loop ends.
    while (merged)
    {
        merged = false;
        for (size_t i = 0; i < rings.size(); ++i)
        {
            if (rings[i].empty())
                continue;
            for (size_t j = i + 1; j < rings.size() && !rings[i].empty(); ++j)
            {
                std::vector<int32_t>& a = rings[i];
                std::vector<int32_t>& b = rings[j];
                // The joined ring counts the two shared corners once: two triangles make 3 + 3 - 2
                // = 4 vertices.
                if (b.empty() || a.size() + b.size() - 2 > static_cast<size_t>(maxVertices))
                    continue;
                for (size_t ea = 0; ea < a.size(); ++ea)
                {
                    const int32_t u = a[ea], v = a[(ea + 1) % a.size()];
                    size_t eb = b.size();
                    for (size_t k = 0; k < b.size(); ++k)
                        if (b[k] == v && b[(k + 1) % b.size()] == u)
                        {
                            eb = k;
                            break;
                        }
                    if (eb == b.size())
                        continue;
                    // a: ... u v ...; b: ... v u ...; the joined ring goes u, b's others from
                    // after u up to v, then a's others after v.
                    std::vector<int32_t> joined;
                    // Example: a = 0 1 2 and b = 2 1 3 share the edge 1-2, so u = 1, v = 2, ea = 1
                    // and eb = 0. This loop gives 2 0 1, and the next one appends 3.
                    for (size_t k = 0; k < a.size(); ++k)
                    {
                        const size_t index = (ea + 1 + k) % a.size(); // starts at v
                        joined.push_back(a[index]);
                        if (index == ea)
                            break;
                    }
                    // joined is v ... u (all of a); insert b's vertices strictly between u and v.
                    for (size_t k = 2; k < b.size(); ++k)
                        joined.push_back(b[(eb + k) % b.size()]);
                    if (!IsConvexRing(joined, vertices))
                        continue;
                    a = std::move(joined);
                    // The emptied ring keeps its slot, so i and j stay valid; empty rings are
                    // skipped here and in the output.
                    b.clear();
                    merged = true;
                    break;
                }
            }
        }
    }
    for (const std::vector<int32_t>& ring : rings)
    {
        if (ring.empty())
            continue;
        // Short rings are padded with -1 to a fixed stride: with maxVertices 8, a quad takes four
        // indices and four times -1.
        for (int32_t k = 0; k < maxVertices; ++k)
            pieces.push_back(k < static_cast<int32_t>(ring.size()) ? ring[static_cast<size_t>(k)] : -1);
    }
}
