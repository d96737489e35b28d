// The 2D collider geometry shared by the polygon and composite colliders: paths in 64-bit
// integers (1e7 units per world unit, the form in which outlines are merged), their conversion
// from and to float paths, their union, the transform-and-weld of one float path and the convex
// decomposition of a set of paths into library polygons of at most 8 vertices. Any thread,
// except where a function takes the world's allocator (main thread).
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector.h"

#include <cstdint>

class b2Shape;
class PolygonPathSet;

// One point of an integer path (Clipper's IntPoint): "X", "Y".
struct IntPoint2D
{
    int64_t X = 0;
    int64_t Y = 0;

    static const char* GetTypeString() { return "IntPoint"; }
    bool operator==(const IntPoint2D& other) const { return X == other.X && Y == other.Y; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(X, "X");
        transfer.Transfer(Y, "Y");
    }
};
typedef dynamic_array<IntPoint2D> IntegerPath2D;
typedef dynamic_array<IntegerPath2D> IntegerPathList2D;

constexpr float kIntegerPathScale = 1e7f;
constexpr float kIntegerPathInverseScale = 1e-7f;
// Points farther than this from the body origin (after transformation) are left out.
constexpr float kMaximumPathCoordinate = 1e6f;

// The integer form of a float coordinate: v·1e7 in float, truncated toward zero.
int64_t ToIntegerCoordinate(float value);

// Transforms each point p as matrix·(p + offset, 0, 1), drops coordinates whose magnitude is
// below 1.1920929e-6 to 0, and keeps a point when it is the first or lies farther than
// sqrt(weldDistanceSquared) from the last kept one. A path with a non-finite point or one
// farther than 1e6 from the origin is rejected whole: 0 is returned.
size_t TransformAndWeldPath(const Vector2f* points, size_t count, const Matrix4x4f& matrix, const Vector2f& offset,
                            Vector2f* out, float weldDistanceSquared);

// One integer path per float path, each point matrix·(p + offset). A path with a non-finite
// point, or one beyond 1e6 after transformation, becomes an empty path (its integer form would
// not be defined).
void ToIntegerPaths(const PolygonPathSet& paths, IntegerPathList2D& out, const Matrix4x4f& matrix, const Vector2f& offset);
// The non-zero union of closed integer polygons (evenOdd: the even-odd rule instead), cleaned
// at 1.415 units unless clean is false. Paths of fewer than 3 points take no part; coordinates
// beyond the merge range give no path.
void UnionIntegerPaths(const IntegerPathList2D& paths, IntegerPathList2D& out, bool evenOdd = false, bool clean = true);
// The float form: each point X·scale, Y·scale (scale 1e-7 gives world units).
void ToFloatPaths(const IntegerPathList2D& paths, PolygonPathSet& out, float scale);

// Appends convex polygon shapes (from the world's block allocator) for the paths: each path
// is transformed and welded at d (matrix, offset), the contours tessellated with the odd
// winding rule into convex pieces of at most 8 vertices, and every piece that passes the
// library's convex polygon test becomes one shape with the polygon radius. A dropped piece
// sets status to 2. True when at least one shape was made; no contour leaves status untouched.
bool DecomposePolygon(dynamic_array<b2Shape*>& shapes, const PolygonPathSet& paths, const Matrix4x4f& matrix, const Vector2f& offset,
                      int32_t& status, float weldDistance);

// Whether the library's polygon hull accepts the points (3 to 8 of them after welding at the
// squared distance, a closed gift-wrapped hull with edges longer than float epsilon and an area
// above it).
bool IsValidConvexPolygon(const Vector2f* points, int32_t count, float weldDistanceSquared);
