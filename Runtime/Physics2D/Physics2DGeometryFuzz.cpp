// Fuzz target: the 2D collider geometry over outside paths, as a polygon collider's stored
// points or a composite's gathered outlines reach it. Byte 0 holds the flags (bit 0: even-odd
// union, bit 1: no cleaning, bit 2: points are signed bytes in eighths of a unit rather than raw
// floats, bit 3: a scaling and rotating matrix rather than the identity); then paths, each a
// count byte followed by that many points (at most 16 paths and 32 points an input). The paths
// are converted to the integer form, merged, converted back and decomposed into convex pieces
// both before and after the merge. Every piece must be a finite convex polygon of 3 to 8
// vertices, and every merged point within the range the integer form was made from.
#include "Runtime/Core/Logging.h"
#include "Runtime/Geometry/PolygonPathSet.h"
#include "Runtime/Physics2D/Library/b2Shape.h"
#include "Runtime/Physics2D/Library/b2World.h"
#include "Runtime/Physics2D/Physics2D.h"
#include "Runtime/Physics2D/PolygonDecomposition2D.h"

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace physics2dgeometryfuzz
{
// A small world: crossing edges multiply the triangles, and the merging of convex pieces tries
// every pair of them until none merges, so an input's cost grows far faster than its points,
// while every branch of the conversion, the union and the decomposition is met with a few dozen
// points (eight make a piece full).
constexpr size_t kMaxPaths = 16;
constexpr size_t kMaxPoints = 32;

bool Silence(const LogEntry&, void*)
{
    return false;
}
bool SwallowConsole(int32_t, const char*, va_list)
{
    return false;
}

float ReadFloat(const uint8_t* data)
{
    float value;
    std::memcpy(&value, data, sizeof(value));
    return value;
}

// Every piece is a finite, convex, counter-clockwise polygon of 3 to 8 vertices.
void CheckPieces(dynamic_array<b2Shape*>& shapes)
{
    for (b2Shape* shape : shapes)
    {
        if (shape->GetType() != b2Shape::e_polygon)
            abort();
        const b2PolygonShape& polygon = *static_cast<const b2PolygonShape*>(shape);
        const int32_t n = polygon.m_count;
        if (n < 3 || n > b2::kMaxPolygonVertices)
            abort();
        for (int32_t i = 0; i < n; ++i)
        {
            const b2Vec2& a = polygon.m_vertices[i];
            const b2Vec2& b = polygon.m_vertices[(i + 1) % n];
            const b2Vec2& c = polygon.m_vertices[(i + 2) % n];
            if (!std::isfinite(a.x) || !std::isfinite(a.y))
                abort();
            // Nearly straight corners may bend the wrong way by the rounding of the hull's points.
            const double abx = double(b.x) - a.x, aby = double(b.y) - a.y;
            const double bcx = double(c.x) - b.x, bcy = double(c.y) - b.y;
            const double cross = abx * bcy - aby * bcx;
            if (cross < -1e-5 * std::sqrt((abx * abx + aby * aby) * (bcx * bcx + bcy * bcy)))
                abort();
        }
    }
    b2World* world = GetPhysics2DWorld();
    for (b2Shape* shape : shapes)
        b2DestroyShape(shape, &world->GetBlockAllocator());
    shapes.clear();
}
} // namespace physics2dgeometryfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace physics2dgeometryfuzz;
    static const bool once = [] {
        AddLogListener(&Silence, nullptr);
        SetConsoleHook(&SwallowConsole);
        CreatePhysics2DWorldState();
        return true;
    }();
    (void)once;
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    const bool evenOdd = (flags & 1) != 0;
    const bool clean = (flags & 2) == 0;
    const bool small = (flags & 4) != 0;
    const size_t pointSize = small ? 2 : 8;

    PolygonPathSet paths(kMemTempAlloc);
    size_t at = 1;
    size_t points = 0;
    while (at < size && paths.GetPathCount() < kMaxPaths)
    {
        const size_t count = data[at++];
        Polygon2D path(kMemTempAlloc);
        for (size_t i = 0; i < count && at + pointSize <= size && points < kMaxPoints; ++i, at += pointSize, ++points)
        {
            if (small)
                path.push_back(Vector2f(int8_t(data[at]) / 8.0f, int8_t(data[at + 1]) / 8.0f));
            else
                path.push_back(Vector2f(ReadFloat(data + at), ReadFloat(data + at + 4)));
        }
        const size_t index = paths.GetPathCount();
        paths.SetPathCount(index + 1);
        paths.SetPath(int32_t(index), path);
    }

    Matrix4x4f matrix;
    matrix.SetIdentity();
    if ((flags & 8) != 0)
    {
        // A quarter turn and a scale of (2, -3), as a collider under a mirrored parent.
        matrix.Get(0, 0) = 0.0f;
        matrix.Get(0, 1) = -3.0f;
        matrix.Get(1, 0) = 2.0f;
        matrix.Get(1, 1) = 0.0f;
    }
    const Vector2f offset(0.25f, -0.5f);

    dynamic_array<b2Shape*> shapes(kMemTempAlloc);
    int32_t status = 0;
    DecomposePolygon(shapes, paths, matrix, offset, status, 0.0025f);
    CheckPieces(shapes);

    IntegerPathList2D integers(kMemTempAlloc);
    ToIntegerPaths(paths, integers, matrix, offset);
    const int64_t limit = int64_t(double(kMaximumPathCoordinate) * double(kIntegerPathScale));
    for (const IntegerPath2D& path : integers)
        for (const IntPoint2D& point : path)
            if (point.X > limit || point.X < -limit || point.Y > limit || point.Y < -limit)
                abort();
    IntegerPathList2D merged(kMemTempAlloc);
    UnionIntegerPaths(integers, merged, evenOdd, clean);
    for (const IntegerPath2D& path : merged)
        for (const IntPoint2D& point : path)
            if (point.X > limit || point.X < -limit || point.Y > limit || point.Y < -limit)
                abort();

    PolygonPathSet outlines(kMemTempAlloc);
    ToFloatPaths(merged, outlines, kIntegerPathInverseScale);
    Matrix4x4f identity;
    identity.SetIdentity();
    DecomposePolygon(shapes, outlines, identity, Vector2f(0.0f, 0.0f), status, 0.0025f);
    CheckPieces(shapes);
    return 0;
}
