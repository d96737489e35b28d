/*
 * Geometry helpers for boxes, frusta and clipped polygons, largely aimed at finding what a light
 * covers on screen or in a box. Points pass through a projection matrix with a perspective divide
 * and grow a MinMaxAABB that the caller supplies and may already have filled. Polygon clipping
 * feeds two users: the screen bounds of clipped polygons, and the frustum cut down to a box and
 * stretched towards the light. Frustum functions share one corner order, near face in 0-3 and far
 * face in 4-7, with corner i + 4 behind corner i. The functions keep no state between calls.
 */
#include "Runtime/Geometry/BoundingUtils.h"

#include "Runtime/Geometry/Intersection.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

const AABB AABBZero(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));

namespace boundingutils_detail
{
Vector3f ProjectPoint(const Matrix4x4f& m, const Vector3f& p)
{
    // Elements are stored column by column, so e[3], e[7], e[11] and e[15] form the bottom row,
    // which gives w.
    const float* e = m.m_Data;
    const float w = e[3] * p.x + e[7] * p.y + e[11] * p.z + e[15];
    // Written as a negated test so that a NaN w also lands here. Such a point becomes the origin
    // instead of being divided by almost zero, and callers that gather bounds still include that
    // origin.
    if (!(std::fabs(w) > 1e-7f))
        return Vector3f(0.0f, 0.0f, 0.0f);
    const float inv = 1.0f / w;
    return Vector3f((e[0] * p.x + e[4] * p.y + e[8] * p.z + e[12]) * inv,
        (e[1] * p.x + e[5] * p.y + e[9] * p.z + e[13]) * inv,
        (e[2] * p.x + e[6] * p.y + e[10] * p.z + e[14]) * inv);
}

// Grows the bounds by each point projected through the matrix, as ProjectPoint and
// MinMaxAABB::Encapsulate do one point at a time. Every light on screen projects eight corners
// or more; with SSE the four rows of a point are one multiply and add per column (in the same
// order, so the sums are the same bits) and the bounds are one minimum and maximum.
void EncapsulateProjectedPoints(const Matrix4x4f& m, const Vector3f* points, int count, MinMaxAABB& bounds)
{
#if defined(__SSE2__)
    // Leaves the bounds untouched and never reads points, so a null pointer with a count of zero
    // is allowed.
    if (count <= 0)
        return;
    const float* e = m.m_Data;
    const __m128 c0 = _mm_loadu_ps(e), c1 = _mm_loadu_ps(e + 4), c2 = _mm_loadu_ps(e + 8), c3 = _mm_loadu_ps(e + 12);
    // Clearing the sign bit gives the absolute value, matching the fabs in ProjectPoint.
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 minW = _mm_set_ss(1e-7f);
    __m128 low = _mm_setr_ps(bounds.m_Min.x, bounds.m_Min.y, bounds.m_Min.z, 0.0f);
    __m128 high = _mm_setr_ps(bounds.m_Max.x, bounds.m_Max.y, bounds.m_Max.z, 0.0f);
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& p = points[i];
        const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(p.x)), _mm_mul_ps(c1, _mm_set1_ps(p.y))),
                                                 _mm_mul_ps(c2, _mm_set1_ps(p.z))),
                                      c3);
        const __m128 w = _mm_shuffle_ps(sum, sum, _MM_SHUFFLE(3, 3, 3, 3));
        __m128 projected;
        // Compares the lowest lane only, which is enough because w fills all four. A NaN compares
        // false and takes the zero branch, as in the scalar path.
        if (_mm_comigt_ss(_mm_and_ps(w, absMask), minW))
        {
            const __m128 inverse = _mm_div_ss(_mm_set_ss(1.0f), w);
            projected = _mm_mul_ps(sum, _mm_shuffle_ps(inverse, inverse, _MM_SHUFFLE(0, 0, 0, 0)));
        }
        else
            projected = _mm_setzero_ps();
        // Operand order matters: these instructions return the second operand when either is NaN,
        // so a NaN coordinate leaves the running bound as it was. std::min and std::max in
        // Encapsulate behave the same way.
        low = _mm_min_ps(projected, low);
        high = _mm_max_ps(projected, high);
    }
    alignas(16) float lows[4], highs[4];
    _mm_store_ps(lows, low);
    _mm_store_ps(highs, high);
    // The fourth lane only carried w divided by itself, or zero, and is dropped.
    bounds.m_Min = Vector3f(lows[0], lows[1], lows[2]);
    bounds.m_Max = Vector3f(highs[0], highs[1], highs[2]);
#else
    for (int i = 0; i < count; ++i)
        bounds.Encapsulate(ProjectPoint(m, points[i]));
#endif
}

// Expands along row 0: each entry is multiplied by the determinant of the 3 x 3 left after
// removing row 0 and its column, with signs + - + -. The sums stay in double because large
// products nearly cancel; only the result is narrowed.
float Determinant4(const double m[4][4])
{
    double det = 0.0;
    for (int c = 0; c < 4; ++c)
    {
        double minor[3][3];
        for (int r = 1; r < 4; ++r)
            for (int k = 0, cc = 0; k < 4; ++k)
                if (k != c)
                    minor[r - 1][cc++] = m[r][k];
        const double d3 = minor[0][0] * (minor[1][1] * minor[2][2] - minor[1][2] * minor[2][1])
            - minor[0][1] * (minor[1][0] * minor[2][2] - minor[1][2] * minor[2][0])
            + minor[0][2] * (minor[1][0] * minor[2][1] - minor[1][1] * minor[2][0]);
        det += ((c & 1) ? -1.0 : 1.0) * m[0][c] * d3;
    }
    return static_cast<float>(det);
}

// Where a ray from p along dir leaves the box; false when it misses.
bool RayExitPoint(const Vector3f& p, const Vector3f& dir, const MinMaxAABB& box, Vector3f& exit)
{
    // Starting at 0 rather than minus infinity makes a box wholly behind the origin a miss, since
    // its tMax turns negative.
    float tMin = 0.0f;
    float tMax = 1e30f;
    for (int axis = 2; axis >= 0; --axis)
    {
        const float d = dir[axis];
        // A ray parallel to this pair of faces can't cross them, so it either misses outright or
        // the axis puts no limit on t. This also avoids dividing by zero.
        if (std::fabs(d) <= 1e-10f)
        {
            if (p[axis] < box.m_Min[axis] || p[axis] > box.m_Max[axis])
                return false;
            continue;
        }
        const float inv = 1.0f / d;
        float t0 = (box.m_Min[axis] - p[axis]) * inv;
        float t1 = (box.m_Max[axis] - p[axis]) * inv;
        // A negative direction meets the maximum face first, so the two distances are put in
        // order.
        if (t0 > t1)
            std::swap(t0, t1);
        tMin = std::max(tMin, t0);
        tMax = std::min(tMax, t1);
        if (tMin > tMax)
            return false;
    }
    // From (0, 0, 0) along (0, 1, 0) in a box from -1 to 1, x and z are skipped and y gives t from
    // -1 to 1, so the exit is (0, 1, 0). The direction need not be unit length, as t scales with
    // it.
    exit = p + dir * tMax;
    return true;
}
} // namespace boundingutils_detail

// Sums the squared overshoot per axis, so a point inside or on the box gives 0. With centre 0 and
// extent 1, the point (3, 0, 2) overshoots by 2 and 1, giving 5.
float PointToAABBSqrDistance(const Vector3f& point, const AABB& box)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float d = std::fabs(point[i] - box.m_Center[i]) - box.m_Extent[i];
        if (d > 0.0f)
            sum += d * d;
    }
    return sum;
}

// Bits 0, 1 and 2 of the index pick the maximum side in x, y and z: corner 5 is (+x, -y, +z).
void GetAABBCorners(const AABB& box, Vector3f corners[8])
{
    for (int i = 0; i < 8; ++i)
    {
        corners[i] = Vector3f(box.m_Center.x + ((i & 1) ? box.m_Extent.x : -box.m_Extent.x),
            box.m_Center.y + ((i & 2) ? box.m_Extent.y : -box.m_Extent.y),
            box.m_Center.z + ((i & 4) ? box.m_Extent.z : -box.m_Extent.z));
    }
}

// Avoids visiting eight corners: the absolute values of the matrix's 3 x 3 part give the furthest
// reach along each axis. A quarter turn about z takes extent (2, 1, 0) to (1, 2, 0), and mirroring
// can't make an extent negative. The matrix must be affine.
AABB TransformAABB(const AABB& box, const Matrix4x4f& m)
{
    Vector3f extent;
    for (int i = 0; i < 3; ++i)
        extent[i] = std::fabs(m.Get(i, 0)) * box.m_Extent.x + std::fabs(m.Get(i, 1)) * box.m_Extent.y + std::fabs(m.Get(i, 2)) * box.m_Extent.z;
    return AABB(m.MultiplyPoint3(box.m_Center), extent);
}

AABB TransformAABBByPose(const AABB& box, const Vector3f& position, const Quaternionf& rotation)
{
    Matrix4x4f m;
    QuaternionToMatrix(rotation, m);
    m.Get(0, 3) = position.x;
    m.Get(1, 3) = position.y;
    m.Get(2, 3) = position.z;
    return TransformAABB(box, m);
}

// Undoes TransformAABBByPose's order: the position is subtracted first, then the opposite rotation
// is applied. The conjugate is the inverse only for a unit quaternion. The result encloses the
// turned box, so a round trip can return a larger one.
AABB InverseTransformAABBByPose(const AABB& box, const Vector3f& position, const Quaternionf& rotation)
{
    Matrix4x4f m;
    QuaternionToMatrix(Conjugate(rotation), m);
    return TransformAABB(AABB(box.m_Center - position, box.m_Extent), m);
}

AABB TransformAABBByCorners(const AABB& box, const Matrix4x4f& matrix)
{
    Vector3f corners[8];
    GetAABBCorners(box, corners);
    MinMaxAABB result;
    for (const Vector3f& c : corners)
        result.Encapsulate(matrix.MultiplyPoint3(c));
    return result.ToAABB();
}

MinMaxAABB TransformMinMaxAABB(const MinMaxAABB& box, const Matrix4x4f& matrix)
{
    MinMaxAABB result;
    for (int i = 0; i < 8; ++i)
    {
        const Vector3f c((i & 1) ? box.m_Max.x : box.m_Min.x, (i & 2) ? box.m_Max.y : box.m_Min.y, (i & 4) ? box.m_Max.z : box.m_Min.z);
        result.Encapsulate(matrix.MultiplyPoint3(c));
    }
    return result;
}

// Touching faces count as inside.
bool IsAABBInside(const AABB& inner, const AABB& outer)
{
    const Vector3f innerMin = inner.GetMin(), innerMax = inner.GetMax();
    const Vector3f outerMin = outer.GetMin(), outerMax = outer.GetMax();
    for (int i = 0; i < 3; ++i)
        if (innerMin[i] < outerMin[i] || innerMax[i] > outerMax[i])
            return false;
    return true;
}

// Unprojects the corners of the -1 to 1 clip cube. SplitFrustumCorners and
// ClipFrustumToBoxAndExtrude rely on this order, so it can't be changed here alone.
void FrustumCornersFromInverseMatrix(const Matrix4x4f& m, Vector3f corners[8])
{
    static const Vector3f kClip[8] = {
        Vector3f(-1, -1, -1), Vector3f(1, -1, -1), Vector3f(1, 1, -1), Vector3f(-1, 1, -1),
        Vector3f(-1, -1, 1), Vector3f(1, -1, 1), Vector3f(1, 1, 1), Vector3f(-1, 1, 1),
    };
    for (int i = 0; i < 8; ++i)
        corners[i] = boundingutils_detail::ProjectPoint(m, kClip[i]);
}

// Moves along each near-to-far edge by the fractions a and b. With near at z = 1 and far at z =
// 101, a = 0.1 and b = 0.5 give slices at z = 11 and z = 51.
void SplitFrustumCorners(const Vector3f corners[8], float a, float b, Vector3f out[8])
{
    Vector3f result[8];
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f nearCorner = corners[i];
        const Vector3f toFar = corners[i + 4] - nearCorner;
        result[i] = nearCorner + toFar * a;
        result[i + 4] = nearCorner + toFar * b;
    }
    // Copied out only at the end, so out may be the same array as corners.
    for (int i = 0; i < 8; ++i)
        out[i] = result[i];
}

// Walks the edges and keeps the side where the plane distance is zero or more. A triangle with one
// corner outside becomes four points, two of them new. The new points are appended from newCount,
// which is not reset here, so a caller can gather them over several polygons. out must not overlap
// points, which is still being read while out fills.
bool ClipPolygonByPlane(const Vector3f* points, int count, const Plane& plane, Vector3f* out, uint8_t& outCount,
    Vector3f* newPoints, int& newCount)
{
    outCount = 0;
    if (count <= 2)
        return false;
    int emitted = 0;
    auto emit = [&](const Vector3f& p) {
        if (emitted < kMaxClipPolygonPoints)
            out[emitted++] = p;
    };
    auto crossing = [&](const Vector3f& a, const Vector3f& b) {
        Vector3f hit;
        if (!IntersectSegmentPlane(a, b, plane, hit))
            return;
        emit(hit);
        if (newCount < kMaxClipPolygonPoints)
            newPoints[newCount++] = hit;
    };
    for (int k = 0; k < count; ++k)
    {
        const Vector3f& a = points[k];
        const Vector3f& b = points[(k + 1) % count];
        const bool aOut = plane.GetDistanceToPoint(a) < 0.0f;
        const bool bOut = plane.GetDistanceToPoint(b) < 0.0f;
        // Each edge emits its end point, never its start, so a kept corner appears once.
        if (!aOut && !bOut)
            emit(b);
        else if (!aOut && bOut)
            crossing(a, b);
        else if (aOut && !bOut)
        {
            crossing(a, b);
            emit(b);
        }
    }
    outCount = static_cast<uint8_t>(emitted);
    return emitted > 0;
}

void ProjectClippedPolygonsToScreenBounds(const Vector3f* points, const int* pointCounts, int polygonCount,
    const Plane& plane, const Matrix4x4f& matrix, MinMaxAABB& bounds)
{
    Vector3f clipped[kMaxClipPolygonPoints];
    Vector3f newPoints[kMaxClipPolygonPoints];
    for (int p = 0; p < polygonCount; ++p)
    {
        const int count = pointCounts[p];
        uint8_t kept = 0;
        int newCount = 0;
        // The return value isn't needed: a polygon that is clipped away leaves kept at 0, which
        // adds nothing to the bounds. The new points are discarded.
        ClipPolygonByPlane(points, count, plane, clipped, kept, newPoints, newCount);
        boundingutils_detail::EncapsulateProjectedPoints(matrix, clipped, kept, bounds);
        points += count;
    }
    // With no points this only clamps the bounds gathered above to the screen.
    ProjectPointsToScreenBounds(nullptr, 0, matrix, bounds);
}

void ProjectPointsToScreenBounds(const Vector3f* points, int count, const Matrix4x4f& matrix, MinMaxAABB& bounds)
{
    boundingutils_detail::EncapsulateProjectedPoints(matrix, points, count, bounds);
    // Only x and y are clamped; z keeps its projected range. Bounds wholly off screen come out
    // inverted: x from 2 to 3 becomes minimum 2 and maximum 1. Empty bounds stay empty.
    bounds.m_Min.x = std::max(bounds.m_Min.x, -1.0f);
    bounds.m_Min.y = std::max(bounds.m_Min.y, -1.0f);
    bounds.m_Max.x = std::min(bounds.m_Max.x, 1.0f);
    bounds.m_Max.y = std::min(bounds.m_Max.y, 1.0f);
}

void ClipFrustumToBoxAndExtrude(const Vector3f corners[8], const Vector3f& lightDirection, const MinMaxAABB& box,
    dynamic_array<Vector3f>& outPoints)
{
    // The six frustum faces plus at most one cap for each of the first five planes.
    constexpr int kMaxFaces = 11;
    struct Face
    {
        Vector3f points[kMaxClipPolygonPoints];
        uint8_t count;
    };
    static const int kQuads[6][4] = { { 0, 1, 2, 3 }, { 7, 6, 5, 4 }, { 0, 3, 7, 4 }, { 1, 5, 6, 2 }, { 4, 5, 1, 0 }, { 6, 7, 3, 2 } };
    dynamic_array<Face> faces(kMemTempAlloc);
    dynamic_array<Face> next(kMemTempAlloc);
    faces.resize_uninitialized(6);
    for (int f = 0; f < 6; ++f)
    {
        for (int k = 0; k < 4; ++k)
            faces[f].points[k] = corners[kQuads[f][k]];
        faces[f].count = 4;
    }
    // The normals point into the box, so the kept side is the inside: y - min.y >= 0 for the first
    // plane.
    const Plane planes[6] = {
        Plane(Vector3f(0, 1, 0), -box.m_Min.y), Plane(Vector3f(0, -1, 0), box.m_Max.y),
        Plane(Vector3f(1, 0, 0), -box.m_Min.x), Plane(Vector3f(-1, 0, 0), box.m_Max.x),
        Plane(Vector3f(0, 0, 1), -box.m_Min.z), Plane(Vector3f(0, 0, -1), box.m_Max.z),
    };
    Vector3f cap[kMaxClipPolygonPoints];
    for (int p = 0; p < 6; ++p)
    {
        next.clear();
        int capCount = 0;
        for (const Face& face : faces)
        {
            Face& clipped = next.push_back();
            // The slot is taken before clipping so the result is written in place, then given back
            // if nothing is left of the face.
            if (!ClipPolygonByPlane(face.points, face.count, planes[p], clipped.points, clipped.count, cap, capCount))
                next.pop_back();
        }
        // A cut opens the volume, and the cap closes it so that later planes can cut that face
        // too; this is how box corners inside the frustum are found. The last plane needs no cap,
        // because its new points are already in the clipped faces.
        if (p < 5 && capCount > 0 && next.size() < kMaxFaces)
        {
            Face& capFace = next.push_back();
            for (int i = 0; i < capCount; ++i)
                capFace.points[i] = cap[i];
            capFace.count = static_cast<uint8_t>(capCount);
        }
        faces.swap(next);
    }
    const Vector3f towardsCaster = -lightDirection;
    for (const Face& face : faces)
    {
        for (int i = 0; i < face.count; ++i)
        {
            // Points are appended without clearing outPoints. Each is followed by the place where
            // its path against the light leaves the box, so casters between the two are covered.
            outPoints.push_back(face.points[i]);
            Vector3f exit;
            if (boundingutils_detail::RayExitPoint(face.points[i], towardsCaster, box, exit))
                outPoints.push_back(exit);
        }
    }
}

void FrustumBoundingSphere(const Vector3f corners[8], Vector3f& center, float& radius)
{
    const Vector3f& a = corners[0];
    const Vector3f& b = corners[3];
    const Vector3f& c = corners[5];
    const Vector3f& d = corners[7];
    // Tries the sphere whose diameter runs from p0 to p1, and accepts it if q0 and q1 also lie
    // within.
    auto contains = [](const Vector3f& p0, const Vector3f& p1, const Vector3f& q0, const Vector3f& q1, Vector3f& outCenter, float& outRadius) {
        const Vector3f mid = (p0 + p1) * 0.5f;
        const float r2 = SqrMagnitude(p1 - mid);
        if (SqrMagnitude(q0 - mid) <= r2 && SqrMagnitude(q1 - mid) <= r2)
        {
            outCenter = mid;
            outRadius = std::sqrt(r2);
            return true;
        }
        return false;
    };
    // The far diagonal comes first. With a far half size of 2, a near half size of 1 and a depth
    // of 1, the squared radius is 8 and the near corners lie at 3, so it is accepted. At a depth
    // of 10 they lie at 102, and the sphere through four points is used.
    if (contains(c, d, a, b, center, radius) || contains(a, b, c, d, center, radius))
        return;

    // The sphere through four points: the standard determinant construction.
    const Vector3f pts[4] = { a, b, c, d };
    double rows[4][4];
    // Cramer's rule on x² + y² + z² = Xx + Yy + Zz + K, one row per point: replacing a column by
    // the squared lengths and dividing by det gives that unknown. X, Y and Z are twice the centre,
    // and K is the squared radius minus the centre's squared length. The four points must not
    // share a plane, or det is zero.
    auto fill = [&](int column) {
        for (int r = 0; r < 4; ++r)
        {
            const Vector3f& p = pts[r];
            const double values[5] = { double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z, p.x, p.y, p.z, 1.0 };
            // column 1-4 replaces x, y, z or 1 by the squared length in place; 0 replaces none.
            int k = 0;
            for (int col = 1; col <= 4; ++col)
                rows[r][k++] = (col == column) ? values[0] : values[col];
        }
    };
    fill(0);
    const float det = boundingutils_detail::Determinant4(rows);
    fill(1);
    const float dx = boundingutils_detail::Determinant4(rows);
    fill(2);
    const float dy = boundingutils_detail::Determinant4(rows);
    fill(3);
    const float dz = boundingutils_detail::Determinant4(rows);
    fill(4);
    // (x, y, z, s) is an odd permutation of the textbook (s, x, y, z).
    const float cc = -boundingutils_detail::Determinant4(rows);
    center = Vector3f(dx, dy, dz) / (2.0f * det);
    radius = std::sqrt(SqrMagnitude(center) - cc / det);
}

// Gives the apex, then the four base corners at local z = distance. The divisor is the ratio of
// distance to half width and must not be zero: distance 10 with divisor 2 gives a half width of 5.
void LightPyramidPoints(const Matrix4x4f& m, float distance, float divisor, Vector3f points[5])
{
    const float s = distance / divisor;
    points[0] = m.GetPosition();
    points[1] = m.MultiplyPoint3(Vector3f(-s, -s, distance));
    points[2] = m.MultiplyPoint3(Vector3f(s, -s, distance));
    points[3] = m.MultiplyPoint3(Vector3f(s, s, distance));
    points[4] = m.MultiplyPoint3(Vector3f(-s, s, distance));
}

// A point is inside when -w <= x, y, z <= w, so each plane is the w row plus or minus another row,
// in the order left, right, bottom, top, near, far. The identity gives x + 1 >= 0 and then -x + 1
// >= 0. The planes lie in the space the matrix maps from.
void ExtractProjectionPlanes(const Matrix4x4f& m, Plane planes[6])
{
    for (int i = 0; i < 3; ++i)
        for (int side = 0; side < 2; ++side)
        {
            // Row 3 plus row i (the left, bottom and near planes), then minus it.
            const float s = side == 0 ? 1.0f : -1.0f;
            const float a = m.Get(3, 0) + s * m.Get(i, 0), b = m.Get(3, 1) + s * m.Get(i, 1), c = m.Get(3, 2) + s * m.Get(i, 2),
                        d = m.Get(3, 3) + s * m.Get(i, 3);
            const float length = std::sqrt(a * a + b * b + c * c);
            // Unit normals make GetDistanceToPoint return true distances. A row sum without a
            // direction becomes the zero plane, whose distance is 0 everywhere, so it excludes
            // nothing.
            planes[i * 2 + side] = length > 0.0f ? Plane(Vector3f(a / length, b / length, c / length), d / length) : Plane(Vector3f(0, 0, 0), 0.0f);
        }
}
