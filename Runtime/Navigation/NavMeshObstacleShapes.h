// Geometry of obstacle shapes shared by the crowd, carving and the obstacle component: oriented
// boxes (centre, half-size, three unit axes) and capsules (centre, size, unit axis; radius
// max(size.x, size.z), straight half-length max(size.y - radius, 0)). 2D points are (x, z)
// pairs held in Vector2f. Pure functions; any thread.
#pragma once

#include "Runtime/Math/Vector.h"

void GetBoxCorners(const Vector3f& centre, const Vector3f& halfSize, const Vector3f& xAxis, const Vector3f& yAxis, const Vector3f& zAxis, Vector3f corners[8]);
Vector3f GetBoxExtents(const Vector3f& halfSize, const Vector3f& xAxis, const Vector3f& yAxis, const Vector3f& zAxis);
Vector3f GetCapsuleExtents(const Vector3f& size, const Vector3f& axis);

// The box's solid between two heights as 2D points (at most 8 corners + 24 crossings).
int GetBoxSlabOutline(const Vector3f corners[8], float yLow, float yHigh, Vector2f* out);
// Clockwise convex outline without collinear points; out holds at least count + 1 points.
int CalculateConvexHull(const Vector2f* points, int count, Vector2f* out);
// Outline vertices (room for kBoxSlabMaxPoints + 1) and each edge moved outwards by radius (two points per edge);
// 0 when the outline has 2 vertices or fewer.
int GetBoxCrossSection(const Vector3f corners[8], float yLow, float yHigh, float radius, Vector2f* outline, Vector2f* offsetEdges);
bool GetPolygonPenetration(const Vector2f* outline, int count, const Vector2f& point, float radius, float& depth);
bool GetBoxPenetration(const Vector3f corners[8], const Vector3f& position, float radius, float yLow, float yHigh, float& depth);
int GetCapsuleCrossSection(const Vector3f& centre, const Vector3f& size, const Vector3f& axis, float yLow, float yHigh, Vector2f centres[2], float& radius);
bool GetCapsulePenetration(const Vector3f& centre, const Vector3f& size, const Vector3f& axis, const Vector3f& position, float radius, float yLow,
    float yHigh, float& depth);

constexpr int kBoxSlabMaxPoints = 32;
