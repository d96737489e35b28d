/*
 * Finds the nearest point on a segment, the height of a triangle over an x/z position, and the
 * stretch of a segment inside a convex polygon, each independently and without stored state.
 */
#include "Runtime/Navigation/NavMeshGeometry.h"

#include <cmath>

float DistancePtSegSqr(const Vector3f& point, const Vector3f& p, const Vector3f& q, float& t)
{
    const Vector3f d = q - p;
    const Vector3f w = point - p;
    const float dd = Dot(d, d);
    // A segment of no length would divide by zero below; its start is the nearest point.
    if (dd == 0.0f)
    {
        t = 0.0f;
        return Dot(w, w);
    }
    t = Dot(d, w) / dd;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const Vector3f e = p + d * t - point;
    return Dot(e, e);
}

// Solves the x/z position as a + u * (c - a) + v * (b - a) and blends the heights with the same
// weights. With a (0, 0, 0), b (0, 1, 4), c (4, 2, 0) and a point at x 1, z 1, both weights are
// 0.25 and height is 0.75.
bool ClosestHeightPointTriangle(const Vector3f& point, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& height)
{
    const float e0x = c.x - a.x, e0z = c.z - a.z;
    const float e1x = b.x - a.x, e1z = b.z - a.z;
    const float e2x = point.x - a.x, e2z = point.z - a.z;
    const float dot00 = e0x * e0x + e0z * e0z;
    const float dot01 = e0x * e1x + e0z * e1z;
    const float dot02 = e0x * e2x + e0z * e2z;
    const float dot11 = e1x * e1x + e1z * e1z;
    const float dot12 = e1x * e2x + e1z * e2z;
    const float inv = 1.0f / (dot00 * dot11 - dot01 * dot01);
    const float v = (dot00 * dot12 - dot01 * dot02) * inv;
    const float u = (dot11 * dot02 - dot01 * dot12) * inv;
    if (v >= -0.0001f && u >= -0.0001f && u + v <= 1.0001f)
    {
        height = a.y + u * (c.y - a.y) + v * (b.y - a.y);
        return true;
    }
    return false;
}

// Clips the segment against each edge of a convex outline, clockwise with x right and z up.
// Entering edges raise tmin, leaving ones lower tmax. For a square from 0 to 4 and a segment from
// x -2 to x 2 at z 2, tmin is 0.5 and tmax 1; segMax stays -1 because the segment ends inside.
bool IntersectSegmentPoly2D(const Vector3f& p0, const Vector3f& p1, const Vector3f* vertices, int count,
    float& tmin, float& tmax, int& segMin, int& segMax)
{
    tmin = 0.0f;
    tmax = 1.0f;
    segMin = -1;
    segMax = -1;
    const Vector3f dir = p1 - p0;
    for (int i = 0, j = count - 1; i < count; j = i++)
    {
        const Vector3f e = vertices[i] - vertices[j];
        const float n = dir.z * e.x - dir.x * e.z;
        const float dist = e.z * (p0.x - vertices[j].x) - e.x * (p0.z - vertices[j].z);
        if (std::fabs(n) < 1e-8f)
        {
            if (dist < 0.0f)
                return false;
            continue;
        }
        const float t = dist / n;
        if (n < 0.0f)
        {
            if (t > tmin)
            {
                tmin = t;
                segMin = j;
                if (tmin > tmax)
                    return false;
            }
        }
        else
        {
            if (t < tmax)
            {
                tmax = t;
                segMax = j;
                if (tmax < tmin)
                    return false;
            }
        }
    }
    return true;
}

