// Intersection and culling tests between boxes, spheres, planes, rays, segments and triangles,
// used by camera, light and shadow culling, physics queries and particles. Pure functions, any
// thread. The packed-plane forms test four planes per step with one vector operation.
#pragma once

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstddef>
#include <cstdint>

bool AABBsOverlap(const AABB& a, const AABB& b);          // touching boxes do not overlap
bool AABBsOverlapInclusive(const AABB& a, const AABB& b); // touching boxes overlap
bool MinMaxAABBsOverlap(const MinMaxAABB& a, const MinMaxAABB& b);
bool IntersectMinMaxAABBs(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out);
bool SphereIntersectsAABB(const AABB& box, const Sphere& sphere);
// transformKind: bit value 2 general (non-uniform scale or skew), other non-zero uniform
// scale, 0 rotation and translation only (TransformType values).
bool SphereIntersectsTransformedAABB(const AABB& localBox, const Matrix4x4f& matrix, int transformKind, const Sphere& sphere);

bool AABBInsidePlanes(const AABB& box, const Plane* planes, int count);
bool AABBInsideFrustumPlanes(const AABB& box, const Plane planes[6]);
bool AABBInsidePlanesMasked(const AABB& box, const Plane* planes, uint32_t mask);

// Four planes per group: x of the four normals, then y, z and the distances. A last group that
// is not full repeats the last plane. out must hold 4 floats per plane of the rounded count.
struct alignas(16) PackedPlanes4
{
    float nx[4], ny[4], nz[4], d[4];
};
static_assert(sizeof(PackedPlanes4) == 64);
int PackPlanes(const Plane* planes, int count, PackedPlanes4* out);
bool AABBInsidePackedPlanes(const AABB& box, const PackedPlanes4* planes, int roundedCount);
// The packed test over an array of boxes, the planes kept in registers for the whole run:
// visible[i] = 1 when box i is inside, else 0. The per-frame culling loops use this form.
void CullAABBsWithPackedPlanes(const AABB* boxes, size_t count, const PackedPlanes4* planes, int roundedCount, uint8_t* visible);
bool SphereInsidePackedPlanes(const Sphere& sphere, const PackedPlanes4* planes, int roundedCount);

float PointPlanesPenetration(const Vector3f& point, const Plane* planes, int count);

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& outT);
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c);
// t is written whenever the ray is not parallel; the result is t > 0.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& outT);
bool IntersectSegmentPlane(const Vector3f& p0, const Vector3f& p1, const Plane& plane, Vector3f& outPoint);
float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c);
