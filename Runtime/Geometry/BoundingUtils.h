// Bounding-box and frustum routines of rendering, lights, shadows and culling: box corners and
// transforms, frustum corners from an inverse view-projection and their slices, convex polygon
// clipping against planes, the shadow-caster volume of a frustum inside a box, bounding spheres
// of frustum slices and the pyramid of a spot light. Pure functions on values, any thread;
// only ClipFrustumToBoxAndExtrude allocates (it appends to the caller's list).
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

#include <cstdint>

float PointToAABBSqrDistance(const Vector3f& point, const AABB& box);
// Corner i: bit 0 +x, bit 1 +y, bit 2 +z.
void GetAABBCorners(const AABB& box, Vector3f corners[8]);
AABB TransformAABB(const AABB& box, const Matrix4x4f& matrix);
AABB TransformAABBByPose(const AABB& box, const Vector3f& position, const Quaternionf& rotation);
AABB InverseTransformAABBByPose(const AABB& box, const Vector3f& position, const Quaternionf& rotation);
AABB TransformAABBByCorners(const AABB& box, const Matrix4x4f& matrix);
MinMaxAABB TransformMinMaxAABB(const MinMaxAABB& box, const Matrix4x4f& matrix);
bool IsAABBInside(const AABB& inner, const AABB& outer);

// Clip-space corners (-1,-1,-1), (1,-1,-1), (1,1,-1), (-1,1,-1), then the same at z = +1,
// through the matrix with division by w; |w| <= 1e-7 gives (0, 0, 0).
void FrustumCornersFromInverseMatrix(const Matrix4x4f& inverseViewProjection, Vector3f corners[8]);
void SplitFrustumCorners(const Vector3f corners[8], float nearFraction, float farFraction, Vector3f out[8]);

constexpr int kMaxClipPolygonPoints = 255;
// Sutherland-Hodgman against one plane. outCount receives the kept count (one byte); every
// crossing point is also appended to newPoints (capacity kMaxClipPolygonPoints, newCount in
// and out). True when a point was emitted.
bool ClipPolygonByPlane(const Vector3f* points, int count, const Plane& plane, Vector3f* out, uint8_t& outCount,
    Vector3f* newPoints, int& newCount);
// Clips every polygon by the plane, projects the rest through the matrix and grows bounds by
// them; x and y of the bounds are then clamped to [-1, 1].
void ProjectClippedPolygonsToScreenBounds(const Vector3f* points, const int* pointCounts, int polygonCount,
    const Plane& plane, const Matrix4x4f& matrix, MinMaxAABB& bounds);
// The same for points all known to lie on the plane's kept side (which the clip keeps whole):
// projects them and grows bounds by them, then clamps x and y to [-1, 1].
void ProjectPointsToScreenBounds(const Vector3f* points, int count, const Matrix4x4f& matrix, MinMaxAABB& bounds);
// The frustum clipped to the box and extruded against the light direction to the box's far side.
void ClipFrustumToBoxAndExtrude(const Vector3f corners[8], const Vector3f& lightDirection, const MinMaxAABB& box,
    dynamic_array<Vector3f>& outPoints);
void FrustumBoundingSphere(const Vector3f corners[8], Vector3f& center, float& radius);
// The six planes of a world-to-clip matrix, normalised, facing inwards, in the order left,
// right, bottom, top, near, far.
void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane planes[6]);
// Apex (the matrix's translation) then the four base corners at local depth distance.
void LightPyramidPoints(const Matrix4x4f& matrix, float distance, float divisor, Vector3f points[5]);
