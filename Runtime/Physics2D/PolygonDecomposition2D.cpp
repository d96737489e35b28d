/*
 * Carries polygon outlines from float paths to integer paths for Clipper's union and back, and
 * cuts outlines into convex shapes for the physics library. DecomposePolygon is the main route: it
 * transforms and welds each path, has the contours tessellated, checks each piece with
 * IsValidConvexPolygon and builds a b2PolygonShape from those that pass. A bad path or piece is
 * left out while the others go on, and dropped pieces show in the status. Shapes come from the
 * world's block allocator, so they can be built only while a world exists.
 */
#include "Runtime/Physics2D/PolygonDecomposition2D.h"

#include "Runtime/Geometry/PolygonPathSet.h"
#include "Runtime/Geometry/SpriteOutline.h"
#include "Runtime/Physics2D/Library/b2Shape.h"
#include "Runtime/Physics2D/Library/b2World.h"
#include "Runtime/Physics2D/Physics2DManager.h"

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <new>

namespace polygondecomposition2d_detail
{
constexpr float kFloatEpsilon = 1.1920929e-7f;
// Ten times the float epsilon; coordinates smaller than this are snapped to exactly 0 when a path
// is transformed.
constexpr float kSmallCoordinate = 1.1920929e-6f;
constexpr size_t kStackPoints = 2000 / sizeof(Vector2f);

// A flat point can leave the plane under a 3D matrix. The depth is handed out so that
// TransformAndWeldPath can include it in its range check; ToIntegerPaths drops it.
Vector2f TransformPoint(const Matrix4x4f& m, const Vector2f& p, float& z)
{
    const Vector3f v = m.MultiplyPoint3(Vector3f(p.x, p.y, 0.0f));
    z = v.z;
    return Vector2f(v.x, v.y);
}

// Positive when b lies counter-clockwise from a, zero when both lie on one line.
float Cross(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.y - a.y * b.x;
}

float SquaredDistance(const Vector2f& a, const Vector2f& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// A working buffer on the stack up to 2000 bytes, in temporary memory above.
struct PointBuffer
{
    // With a small count, data points into the object's own stack array, so a PointBuffer must not
    // be copied. The contents start uninitialized and must be written before they are read.
    explicit PointBuffer(size_t count) : heap(kMemTempAlloc)
    {
        if (count > kStackPoints)
        {
            heap.resize_uninitialized(count);
            data = heap.data();
        }
        else
            data = stack;
    }
    Vector2f stack[kStackPoints];
    dynamic_array<Vector2f> heap;
    Vector2f* data;
};

ClipperLib::Path ToClipperPath(const IntegerPath2D& path)
{
    ClipperLib::Path out;
    out.reserve(path.size());
    for (const IntPoint2D& p : path)
        out.emplace_back(ClipperLib::cInt(p.X), ClipperLib::cInt(p.Y));
    return out;
}

void FromClipperPaths(const ClipperLib::Paths& paths, IntegerPathList2D& out)
{
    out.clear();
    for (const ClipperLib::Path& path : paths)
    {
        if (path.empty())
            continue;
        IntegerPath2D& dest = out.emplace_back(IntegerPath2D(kMemPhysics2D));
        dest.reserve(path.size());
        for (const ClipperLib::IntPoint& p : path)
            dest.push_back(IntPoint2D{ int64_t(p.X), int64_t(p.Y) });
    }
}
} // namespace polygondecomposition2d_detail

// Cuts towards zero rather than rounding: a scaled 12.9 gives 12 and -12.9 gives -12. The scaled
// value has to fit 64 bits; ToIntegerPaths checks the range before calling.
int64_t ToIntegerCoordinate(float value)
{
    const float scaled = value * kIntegerPathScale;
    if (!std::isfinite(scaled))
        return 0;
    return static_cast<int64_t>(scaled);
}

// Returns how many points were written to out, which needs room for count of them. The offset is
// added before the matrix. A single point that is not finite or lies more than 1000000 from the
// origin discards the whole path with 0.
size_t TransformAndWeldPath(const Vector2f* points, size_t count, const Matrix4x4f& matrix, const Vector2f& offset, Vector2f* out,
                            float weldDistanceSquared)
{
    using namespace polygondecomposition2d_detail;
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i)
    {
        float z = 0.0f;
        Vector2f v = TransformPoint(matrix, Vector2f(points[i].x + offset.x, points[i].y + offset.y), z);
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(z) || v.x * v.x + v.y * v.y + z * z > 1e12f)
            return 0;
        if (std::fabs(v.x) < kSmallCoordinate)
            v.x = 0.0f;
        if (std::fabs(v.y) < kSmallCoordinate)
            v.y = 0.0f;
        // Compared with the last point kept, not the last one read. With a weld distance of
        // 0.0025, points at x = 0, 0.002 and 0.004 keep the first and third. The last point is not
        // compared with the first.
        if (kept == 0 || SquaredDistance(v, out[kept - 1]) > weldDistanceSquared)
            out[kept++] = v;
    }
    return kept;
}

// Appends one entry per source path. A path left out stays as an empty entry, which
// UnionIntegerPaths skips for having fewer than 3 points.
void ToIntegerPaths(const PolygonPathSet& paths, IntegerPathList2D& out, const Matrix4x4f& matrix, const Vector2f& offset)
{
    using namespace polygondecomposition2d_detail;
    for (size_t p = 0; p < paths.GetPathCount(); ++p)
    {
        const Polygon2D& path = paths.GetPath(p);
        IntegerPath2D& dest = out.emplace_back(IntegerPath2D(kMemPhysics2D));
        dest.reserve(path.size());
        for (const Vector2f& point : path)
        {
            float z = 0.0f;
            const Vector2f v = TransformPoint(matrix, Vector2f(point.x + offset.x, point.y + offset.y), z);
            // Beyond the range no integer form is defined (and Clipper refuses it): the whole
            // path is left out.
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || std::fabs(v.x) > kMaximumPathCoordinate ||
                std::fabs(v.y) > kMaximumPathCoordinate)
            {
                dest.clear();
                break;
            }
            dest.push_back(IntPoint2D{ ToIntegerCoordinate(v.x), ToIntegerCoordinate(v.y) });
        }
    }
}

void UnionIntegerPaths(const IntegerPathList2D& paths, IntegerPathList2D& out, bool evenOdd, bool clean)
{
    using namespace polygondecomposition2d_detail;
    ClipperLib::Clipper clipper;
    ClipperLib::Paths solution;
    try
    {
        for (const IntegerPath2D& path : paths)
            if (path.size() >= 3)
                clipper.AddPath(ToClipperPath(path), ClipperLib::ptSubject, true);
        const ClipperLib::PolyFillType fill = evenOdd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero;
        // There are only subject paths, so the union merges them with each other. Under even-odd a
        // path nested in another cuts a hole whatever its direction; under non-zero it does so
        // only if it winds the opposite way.
        clipper.Execute(ClipperLib::ctUnion, solution, fill, fill);
        // The distance is in integer units, just over the diagonal of a single unit step, so it
        // removes the near-duplicate vertices that rounding to whole coordinates leaves.
        if (clean)
            ClipperLib::CleanPolygons(solution, 1.415);
    }
    catch (const ClipperLib::clipperException&)
    {
        // Coordinates outside Clipper's range: no merged outline.
        solution.clear();
    }
    FromClipperPaths(solution, out);
}

void ToFloatPaths(const IntegerPathList2D& paths, PolygonPathSet& out, float scale)
{
    out.Clear();
    out.SetPathCount(paths.size());
    Polygon2D points(kMemTempAlloc);
    for (size_t p = 0; p < paths.size(); ++p)
    {
        points.clear();
        // The scale should be the inverse of the one used on the way in, otherwise the outline
        // changes size.
        for (const IntPoint2D& point : paths[p])
            points.push_back(Vector2f(float(point.X) * scale, float(point.Y) * scale));
        out.SetPath(static_cast<int32_t>(p), points);
    }
}

// Judges the convex hull of the points, not their order: a concave input passes if its hull has at
// least 3 corners and a real area. DecomposePolygon asks this before it allocates a shape.
bool IsValidConvexPolygon(const Vector2f* points, int32_t count, float weldDistanceSquared)
{
    using namespace polygondecomposition2d_detail;
    if (count < 3 || count > 8)
        return false;
    Vector2f kept[8];
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        bool unique = true;
        // Compares with all points kept so far, so a last point that falls on the first is dropped
        // too.
        for (int32_t j = 0; j < n; ++j)
            if (SquaredDistance(points[i], kept[j]) < weldDistanceSquared)
            {
                unique = false;
                break;
            }
        if (unique)
            kept[n++] = points[i];
    }
    if (n < 3)
        return false;
    // The rightmost point, the lower one on a tie, is sure to be a corner of the hull.
    int32_t start = 0;
    for (int32_t i = 1; i < n; ++i)
        if (kept[i].x > kept[start].x || (kept[i].x == kept[start].x && kept[i].y < kept[start].y))
            start = i;
    int32_t hull[8];
    int32_t hullCount = 0;
    int32_t h = start;
    // Gift wrapping: from corner h, e ends as the point with no other to the right of the line
    // from h to e. For (0,0), (1,0), (1,1), (0,1) the start is index 1 and the hull comes out as
    // 1, 2, 3, 0, counter-clockwise.
    for (;;)
    {
        // Rounding could keep the walk from returning to its start; this stops it before it writes
        // past the array. A true 8-corner hull has already left the loop.
        if (hullCount == 8)
            return false;
        hull[hullCount++] = h;
        int32_t e = 0;
        for (int32_t j = 1; j < n; ++j)
        {
            if (e == h)
            {
                e = j;
                continue;
            }
            const Vector2f r(kept[e].x - kept[h].x, kept[e].y - kept[h].y);
            const Vector2f v(kept[j].x - kept[h].x, kept[j].y - kept[h].y);
            const float c = Cross(r, v);
            // On a straight line the farther point wins, so points between two corners fall out.
            // Three points in a row leave a hull of 2, which is refused below.
            if (c < 0.0f || (c == 0.0f && v.x * v.x + v.y * v.y > r.x * r.x + r.y * r.y))
                e = j;
        }
        h = e;
        if (e == start)
            break;
    }
    if (hullCount < 3)
        return false;
    for (int32_t i = 0; i < hullCount; ++i)
    {
        const Vector2f& a = kept[hull[i]];
        const Vector2f& b = kept[hull[(i + 1) % hullCount]];
        if (SquaredDistance(a, b) <= kFloatEpsilon * kFloatEpsilon)
            return false;
    }
    // The area is summed as triangles around the average corner instead of the origin, which keeps
    // precision for a small polygon far out. The unit square gives 4 triangles of 0.25, so 1.
    Vector2f c(0.0f, 0.0f);
    for (int32_t i = 0; i < hullCount; ++i)
    {
        c.x += kept[hull[i]].x;
        c.y += kept[hull[i]].y;
    }
    c.x /= float(hullCount);
    c.y /= float(hullCount);
    float area = 0.0f;
    for (int32_t i = 0; i < hullCount; ++i)
    {
        const Vector2f& p = kept[hull[i]];
        const Vector2f& q = kept[hull[(i + 1) % hullCount]];
        area += 0.5f * Cross(Vector2f(p.x - c.x, p.y - c.y), Vector2f(q.x - c.x, q.y - c.y));
    }
    return std::isfinite(area) && area > kFloatEpsilon;
}

// Appends to shapes and returns true if at least one was added. A dropped piece sets status to 2
// even when others succeed; otherwise status is not written, so the caller sets its starting
// value.
bool DecomposePolygon(dynamic_array<b2Shape*>& shapes, const PolygonPathSet& paths, const Matrix4x4f& matrix, const Vector2f& offset,
                      int32_t& status, float weldDistance)
{
    using namespace polygondecomposition2d_detail;
    const float w = weldDistance * weldDistance;
    dynamic_array<dynamic_array<Vector2f>> contours(kMemTempAlloc);
    for (size_t p = 0; p < paths.GetPathCount(); ++p)
    {
        const Polygon2D& path = paths.GetPath(p);
        if (path.size() < 3)
            continue;
        PointBuffer buffer(path.size());
        const size_t kept = TransformAndWeldPath(path.data(), path.size(), matrix, offset, buffer.data, w);
        if (kept < 3)
            continue;
        dynamic_array<Vector2f>& contour = contours.emplace_back(dynamic_array<Vector2f>(kMemTempAlloc));
        contour.assign(buffer.data, buffer.data + kept);
    }
    if (contours.empty())
        return false;

    dynamic_array<Vector2f> vertices(kMemTempAlloc);
    dynamic_array<int32_t> pieces(kMemTempAlloc);
    // Each piece fills a fixed run of kMaxPolygonVertices slots in pieces, and a negative index
    // ends a shorter one. With 8 slots, the second piece starts at slot 8, and a triangle there
    // uses slots 8 to 10.
    TessellateConvexPieces(contours, b2::kMaxPolygonVertices, vertices, pieces);

    b2World* world = GetPhysics2DWorld();
    const size_t first = shapes.size();
    const size_t pieceCount = pieces.size() / b2::kMaxPolygonVertices;
    shapes.reserve(first + pieceCount);
    for (size_t e = 0; e < pieceCount; ++e)
    {
        Vector2f kept[b2::kMaxPolygonVertices];
        int32_t n = 0;
        for (int32_t k = 0; k < b2::kMaxPolygonVertices; ++k)
        {
            const int32_t index = pieces[e * b2::kMaxPolygonVertices + static_cast<size_t>(k)];
            if (index < 0)
                break;
            const Vector2f& v = vertices[static_cast<size_t>(index)];
            // Welded again because corners of a piece can lie closer together than neighbours on
            // the contour did.
            if (n == 0 || SquaredDistance(v, kept[n - 1]) > w)
                kept[n++] = v;
        }
        if (n < 3 || !IsValidConvexPolygon(kept, n, w) || world == nullptr)
        {
            status = 2;
            continue;
        }
        b2Vec2 hull[b2::kMaxPolygonVertices];
        for (int32_t k = 0; k < n; ++k)
            hull[k].Set(kept[k].x, kept[k].y);
        // The memory belongs to the world's allocator, so a shape must go back there through
        // b2DestroyShape, as below, and not through delete.
        b2PolygonShape* shape = new (world->GetBlockAllocator().Allocate(sizeof(b2PolygonShape))) b2PolygonShape();
        shape->m_radius = b2PolygonRadius();
        shape->SetHull(hull, n);
        // The library's hull decides sidedness in double precision: a piece whose points the check
        // above still saw as a thin triangle can come out as a segment. A segment is no piece.
        if (shape->m_count < 3)
        {
            b2DestroyShape(shape, &world->GetBlockAllocator());
            status = 2;
            continue;
        }
        shapes.push_back(shape);
    }
    // Compared with the count on entry, since the list may already hold shapes from earlier calls.
    return shapes.size() > first;
}
