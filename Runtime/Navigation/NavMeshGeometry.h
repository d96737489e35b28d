// Small geometric helpers shared by the navigation mesh, its queries, carving and the crowd.
// The "2D" ones work on x and z only. They allocate nothing and never fail; any thread.
#pragma once

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector.h"

float DistancePtSegSqr(const Vector3f& point, const Vector3f& p, const Vector3f& q, float& t);
bool ClosestHeightPointTriangle(const Vector3f& point, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& height);
bool IntersectSegmentPoly2D(const Vector3f& p0, const Vector3f& p1, const Vector3f* vertices, int count,
    float& tmin, float& tmax, int& segMin, int& segMax);

// Rotation of a vector by a quaternion (not required to be normalised beyond what the caller
// stored), and by its inverse.
inline Vector3f NavRotate(const Quaternionf& q, const Vector3f& v)
{
    const Vector3f u(q.x, q.y, q.z);
    const Vector3f t = Cross(u, v) * 2.0f;
    return v + t * q.w + Cross(u, t);
}
inline Vector3f NavInverseRotate(const Quaternionf& q, const Vector3f& v) { return NavRotate(Conjugate(q), v); }

inline float NavPerp2D(const Vector3f& u, const Vector3f& v) { return u.z * v.x - u.x * v.z; }
// NavPerp2D(q - p, r - p): positive where a clockwise outline (x right, z up) turns at q.
inline float NavTurn2D(const Vector3f& p, const Vector3f& q, const Vector3f& r)
{
    return (q.z - p.z) * (r.x - p.x) - (q.x - p.x) * (r.z - p.z);
}
inline float NavDot2D(const Vector3f& u, const Vector3f& v) { return u.x * v.x + u.z * v.z; }
inline float NavDistSqr2D(const Vector3f& a, const Vector3f& b)
{
    const float dx = b.x - a.x, dz = b.z - a.z;
    return dx * dx + dz * dz;
}
inline Vector3f NavLerp(const Vector3f& a, const Vector3f& b, float t) { return a + (b - a) * t; }

// The smallest power of two at or above v (1 for 0 and 1): hash tables' bucket counts.
inline uint32_t NavNextPow2(uint32_t v)
{
    if (v <= 1)
        return 1;
    --v;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}

// truncate(clamp(t, 0, 1) * 255): the 0-255 portal units of links; NaN gives 0.
inline int NavRangeByte(float t)
{
    if (!(t > 0.0f))
        return 0;
    return t >= 1.0f ? 255 : int(t * 255.0f);
}

// Truncation of a float into [0, limit] for quantised bounds: stored data may hold any float,
// and a conversion out of range would be undefined.
inline unsigned int NavTruncateClamped(float v, unsigned int limit)
{
    if (!(v > 0.0f))
        return 0;
    return v >= float(limit) ? limit : (unsigned int)v;
}

// Squared x/z distance from a point to the segment p-q, and the segment parameter of the
// nearest point. Inline, like the crossing test below: the path search runs both for every
// polygon it meets.
inline float DistancePtSegSqr2D(const Vector3f& point, const Vector3f& p, const Vector3f& q, float& t)
{
    const float dx = q.x - p.x, dz = q.z - p.z;
    const float wx = point.x - p.x, wz = point.z - p.z;
    const float d = dx * dx + dz * dz;
    if (d == 0.0f)
    {
        t = 0.0f;
        return wx * wx + wz * wz;
    }
    t = (dx * wx + dz * wz) / d;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const float ex = p.x + t * dx - point.x, ez = p.z + t * dz - point.z;
    return ex * ex + ez * ez;
}

// Crossing-number test on x/z; points on the outline may go either way.
inline bool PointInPolygon2D(const Vector3f& point, const Vector3f* vertices, int count)
{
    bool inside = false;
    for (int i = 0, j = count - 1; i < count; j = i++)
    {
        const Vector3f& vi = vertices[i];
        const Vector3f& vj = vertices[j];
        if (((vi.z > point.z) != (vj.z > point.z)) && (point.x < (vj.x - vi.x) * (point.z - vi.z) / (vj.z - vi.z) + vi.x))
            inside = !inside;
    }
    return inside;
}
