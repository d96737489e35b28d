// The 2D queries: ray casts with a contact filter (single hit and into an array), the 3D ray
// against the 2D world (scripts and the camera's 2D ray test), point overlap, and the particle
// system's tests against 2D colliders. Each walks the world's broad-phase with a callback,
// filters the candidates by one rule set (the filter, the collider's layer and depth, the
// settings' switches), collects the survivors and hands back a sorted, possibly truncated copy.
// Main thread, between world steps.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Vector.h"

#include <cstddef>
#include <cstdint>

class b2Body;
class Collider2D;

// The query filter; the script side shares this layout.
struct ContactFilter2D
{
    bool useTriggers = false;
    bool useLayerMask = false;
    bool useDepth = false;
    bool useOutsideDepth = false;
    bool useNormalAngle = false;
    bool useOutsideNormalAngle = false;
    uint8_t padding[2] = { 0, 0 };
    int32_t layerMask = -1;
    float minDepth = 0.0f;
    float maxDepth = 0.0f;
    float minNormalAngle = 0.0f;
    float maxNormalAngle = 0.0f;

    // Infinite depths to the float range (ordered); angles into [0, 359.9999] (ordered).
    void Normalize();
};
static_assert(sizeof(ContactFilter2D) == 28, "the script side shares the filter's layout");

constexpr float kMaximumNormalAngle = 359.9999f;
constexpr float kInfiniteRayDistance = 100000.0f;

// One hit; the script side has the same fields with the collider's script object in place of
// the pointer.
struct RaycastHit2D
{
    Vector2f centroid;
    Vector2f point;
    Vector2f normal;
    float distance;
    float fraction;
    Collider2D* collider;
};
static_assert(sizeof(RaycastHit2D) == 40, "the script side shares the hit's layout");

// Casts from origin along direction over distance (+infinity: 100000) and copies the first
// count hits, nearest first, at most capacity; an infinite distance reports fraction x 100000.
// With forceStartInColliders (or the settings' switch) the colliders containing the origin
// come first at fraction 0. One hit per collider (its nearest).
int32_t Physics2DRaycast(const Vector2f& origin, const Vector2f& direction, float distance, const ContactFilter2D& filter,
                         Collider2D* ignoredCollider, bool forceStartInColliders, RaycastHit2D* results, int32_t capacity);
// Every collider containing the point that passes the filter, by ascending transform z.
int32_t Physics2DOverlapPoint(const Vector2f& point, const ContactFilter2D& filter, Collider2D* ignoredCollider, const b2Body* ignoredBody,
                              dynamic_array<Collider2D*>& colliders);
// The 3D ray's crossings with the 2D colliders: by collider z in the ray's direction, each
// where the ray meets the collider's z plane inside the collider.
int32_t Physics2DGetRayIntersection(const Vector3f& origin, const Vector3f& direction, float distance, int32_t layerMask,
                                    dynamic_array<RaycastHit2D>& hits);

// Four particle lanes of the particle system's collision as eight columns.
struct ParticleBlock2D
{
    int32_t index[4];
    float startX[4], startY[4], startZ[4];
    float endX[4], endY[4], endZ[4];
    float radius[4];
};

// One particle's hit: fifteen 32-bit words.
struct ParticleIntersection2D
{
    int32_t particleIndex;
    float startX, startY, startZ;
    float directionX, directionY, directionZ;
    float normalX, normalY, normalZ;
    float positionX, positionY, positionZ;
    int32_t colliderID;
    int32_t bodyID; // the attached Rigidbody2D's, or the collider's own without one
};
static_assert(sizeof(ParticleIntersection2D) == 60, "fifteen words a record");

// The particle system's list of intersection records (what IPhysics2D appends to).
struct ParticleIntersectionList2D
{
    dynamic_array<ParticleIntersection2D> records{ kMemTempAlloc };
};

// Four particles' segments from the previous to the new position, and their hit flags.
struct ParticleSegments2D
{
    float previousX[4], previousY[4];
    float nextX[4], nextY[4];
    bool collided[4];
};

void IntersectParticles2D(const ParticleBlock2D* blocks, size_t blockCount, int32_t particleCount, int32_t layerMask, int32_t candidateLimit,
                          dynamic_array<ParticleIntersection2D>& records);
void TestParticleCollisions2D(ParticleSegments2D* groups, size_t groupCount, Collider2D* const* colliders, int32_t count);

// The world z of a collider's transform.
float ColliderDepth(const Collider2D& collider);
