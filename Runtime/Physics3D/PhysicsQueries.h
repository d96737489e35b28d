// The 3D scene queries: the engine's raycast interface over the kit scene (closest hit, every
// hit, any hit), the capsule cast and the box overlap visit, all filtered by one CastFilter
// (ignored actor, triggers, bodies with collision detection off, the layer mask; hits that
// start inside a shape are dropped). Directions are unit length. Main thread only: the queries
// share the physics manager's hit buffers.
#pragma once

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"

// Trigger interaction of a query: 0 the manager's setting, 1 ignore triggers, 2 hit them.
enum QueryTriggerInteraction : int32_t
{
    kQueryTriggerUseGlobal = 0,
    kQueryTriggerIgnore = 1,
    kQueryTriggerCollide = 2,
};

// The kit's query filter callback for every 3D query.
class CastFilter : public physx::PxQueryFilterCallback
{
public:
    CastFilter(const physx::PxRigidActor* ignoredActor, physx::PxQueryHitType::Enum hitType, uint32_t layerMask, int32_t triggerInteraction);
    physx::PxQueryHitType::Enum preFilter(const physx::PxFilterData& filterData, const physx::PxShape* shape, const physx::PxRigidActor* actor,
                                          physx::PxU32& queryFlags) override;
    // Ray and sweep hits at distance 0 or less (the query started inside the shape) are dropped.
    physx::PxQueryHitType::Enum postFilter(const physx::PxFilterData& filterData, const physx::PxQueryHit& hit) override;

    bool HitsTriggers() const { return m_HitTriggers; }

private:
    const physx::PxRigidActor* m_IgnoredActor;
    physx::PxQueryHitType::Enum m_HitType;
    uint32_t m_LayerMask;
    bool m_HitTriggers;
};

// Whether a query with the trigger interaction hits trigger shapes.
bool QueryHitsTriggers(int32_t triggerInteraction);
// A kit hit as the engine's: the collider from the shape, face ID through a triangle mesh's
// remap table (-1 for other geometry).
void ConvertRaycastHit(const physx::PxRaycastHit& kitHit, RaycastHit& hit);

class Physics3DRaycast final : public PhysicsRaycast
{
public:
    bool Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t layerMask, int32_t triggerInteraction,
                 RaycastHit& hit) override;
    void RaycastAll(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t layerMask, int32_t triggerInteraction,
                    dynamic_array<RaycastHit>& hits) override;
    GameObject* GetHitGameObject(const RaycastHit& hit) override;
    void SweepParticleSpheres(const ParticleSweepBlock* blocks, int32_t blockCount, const ParticleSweepQuery& query,
                              dynamic_array<ParticleCollisionHit>& hits) override;
    void TestParticlesInColliders(const ParticleSweepBlock* blocks, int32_t blockCount, int32_t* laneResults, Collider* const* colliders,
                                  int32_t colliderCount) override;
};
Physics3DRaycast& GetPhysics3DRaycast();

// A capsule between the two points swept along the unit direction; coincident points sweep a
// sphere.
bool CapsuleCast(const Vector3f& point1, const Vector3f& point2, float radius, const Vector3f& direction, float maxDistance, RaycastHit& hit,
                 uint32_t layerMask, int32_t triggerInteraction);
// Whether anything blocks the ray.
bool RaycastTest(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t layerMask, int32_t triggerInteraction);
// Every collider of static and dynamic actors overlapping the box goes to the visitor.
void OverlapBoxVisit(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& rotation, OverlapColliderVisitor visitor,
                     void* userData);
