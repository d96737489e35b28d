#include "Runtime/Physics3D/PhysicsQueries.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/Rigidbody.h"

#include <cmath>
#include <limits>

using namespace physx;

namespace physicsqueries_detail
{
constexpr float kLargestFloat = std::numeric_limits<float>::max();

// A zero or broken direction never reaches the kit: such a query finds nothing.
bool IsUsableDirection(const Vector3f& d)
{
    const float l2 = SqrMagnitude(d);
    return l2 > 0.0f && std::isfinite(l2);
}

float KitDistance(float maxDistance) { return std::isinf(maxDistance) ? kLargestFloat : maxDistance; }

PxU32 HitFlags()
{
    PxU32 flags = PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE | PxHitFlag::eUV;
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager != nullptr && manager->GetQueriesHitBackfaces())
        flags |= PxHitFlag::eMESH_BOTH_SIDES;
    return flags;
}

constexpr PxU32 kQueryFlags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER | PxQueryFlag::ePOSTFILTER;

// Collects every touch of a ray into the results, batch by batch, in the kit's order.
struct RaycastCallback : PxRaycastCallback
{
    RaycastCallback(PxRaycastHit* buffer, PxU32 size, dynamic_array<RaycastHit>& output) : PxRaycastCallback(buffer, size), results(output) {}
    bool processTouches(const PxRaycastHit* buffer, PxU32 count) override
    {
        for (PxU32 i = 0; i < count; ++i)
            ConvertRaycastHit(buffer[i], results.emplace_back());
        return true;
    }
    void finalizeQuery() override
    {
        processTouches(touches, nbTouches);
        nbTouches = 0;
    }
    dynamic_array<RaycastHit>& results;
};

// Hands each overlapping collider to the visitor from the post-filter and records nothing.
struct PostFilteredUserCollector : PxQueryFilterCallback
{
    PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape*, const PxRigidActor*, PxU32&) override { return PxQueryHitType::eTOUCH; }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit& hit) override
    {
        if (hit.shape != nullptr && hit.shape->userData != nullptr)
            visitor(*static_cast<Collider*>(hit.shape->userData), userData);
        return PxQueryHitType::eNONE;
    }
    OverlapColliderVisitor visitor = nullptr;
    void* userData = nullptr;
};
} // namespace physicsqueries_detail

bool QueryHitsTriggers(int32_t triggerInteraction)
{
    if (triggerInteraction == kQueryTriggerIgnore)
        return false;
    if (triggerInteraction == kQueryTriggerCollide)
        return true;
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager == nullptr || manager->GetQueriesHitTriggers();
}

CastFilter::CastFilter(const PxRigidActor* ignoredActor, PxQueryHitType::Enum hitType, uint32_t layerMask, int32_t triggerInteraction)
    : m_IgnoredActor(ignoredActor), m_HitType(hitType), m_LayerMask(layerMask), m_HitTriggers(QueryHitsTriggers(triggerInteraction))
{
}

PxQueryHitType::Enum CastFilter::preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor* actor, PxU32&)
{
    if (actor == m_IgnoredActor)
        return PxQueryHitType::eNONE;
    if ((shape->getFlags() & PxShapeFlag::eTRIGGER_SHAPE) != 0 && !m_HitTriggers)
        return PxQueryHitType::eNONE;
    if (const Rigidbody* body = static_cast<const Rigidbody*>(actor->userData); body != nullptr && !body->GetDetectCollisions())
        return PxQueryHitType::eNONE;
    const Collider* queryCollider = ColliderFromFilterData(filterData);
    if (queryCollider != nullptr && queryCollider->IsIgnoring(static_cast<const Collider*>(shape->userData)))
        return PxQueryHitType::eNONE;
    const PxU32 layer = shape->getQueryFilterData().word0 & 31;
    return (m_LayerMask & (1u << layer)) != 0 ? m_HitType : PxQueryHitType::eNONE;
}

PxQueryHitType::Enum CastFilter::postFilter(const PxFilterData&, const PxQueryHit& hit)
{
    // Only ray and sweep queries post-filter through here: their hits carry a distance.
    return static_cast<const PxLocationHit&>(hit).distance > 0.0f ? m_HitType : PxQueryHitType::eNONE;
}

void ConvertRaycastHit(const PxRaycastHit& kitHit, RaycastHit& hit)
{
    hit.point = FromKit(kitHit.position);
    hit.normal = FromKit(kitHit.normal);
    hit.distance = kitHit.distance;
    hit.u = kitHit.u;
    hit.v = kitHit.v;
    hit.collider = kitHit.shape != nullptr ? static_cast<Collider*>(kitHit.shape->userData) : nullptr;
    hit.faceID = 0xFFFFFFFFu;
    PxTriangleMeshGeometry mesh;
    if (kitHit.shape != nullptr && kitHit.shape->getTriangleMeshGeometry(mesh) && mesh.triangleMesh != nullptr)
    {
        const PxU32* remap = mesh.triangleMesh->getTrianglesRemap();
        hit.faceID = remap != nullptr && kitHit.faceIndex < mesh.triangleMesh->getNbTriangles() ? remap[kitHit.faceIndex] : kitHit.faceIndex;
    }
}

bool Physics3DRaycast::Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t layerMask,
                               int32_t triggerInteraction, RaycastHit& hit)
{
    using namespace physicsqueries_detail;
    PxScene* scene = GetPhysicsScene();
    if (scene == nullptr || !IsUsableDirection(direction))
        return false;
    CastFilter filter(nullptr, PxQueryHitType::eBLOCK, layerMask, triggerInteraction);
    PxRaycastBuffer buffer;
    if (!scene->raycast(ToKit(origin), ToKit(direction), KitDistance(maxDistance), buffer, HitFlags(), PxQueryFilterData(kQueryFlags), &filter) ||
        !buffer.hasBlock)
        return false;
    ConvertRaycastHit(buffer.block, hit);
    return true;
}

void Physics3DRaycast::RaycastAll(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t layerMask,
                                  int32_t triggerInteraction, dynamic_array<RaycastHit>& hits)
{
    using namespace physicsqueries_detail;
    hits.clear();
    PxScene* scene = GetPhysicsScene();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (scene == nullptr || manager == nullptr || !IsUsableDirection(direction))
        return;
    dynamic_array<PxRaycastHit>& buffer = manager->GetRaycastHitBuffer();
    buffer.resize_uninitialized(128);
    CastFilter filter(nullptr, PxQueryHitType::eTOUCH, layerMask, triggerInteraction);
    RaycastCallback callback(buffer.data(), PxU32(buffer.size()), hits);
    scene->raycast(ToKit(origin), ToKit(direction), KitDistance(maxDistance), callback, HitFlags(), PxQueryFilterData(kQueryFlags), &filter);
}

GameObject* Physics3DRaycast::GetHitGameObject(const RaycastHit& hit)
{
    if (hit.collider == nullptr)
        return nullptr;
    if (Rigidbody* body = hit.collider->GetAttachedRigidbody())
        return body->GetGameObjectPtr();
    return hit.collider->GetGameObjectPtr();
}

Physics3DRaycast& GetPhysics3DRaycast()
{
    static Physics3DRaycast s_Raycast;
    return s_Raycast;
}

bool CapsuleCast(const Vector3f& point1, const Vector3f& point2, float radius, const Vector3f& direction, float maxDistance, RaycastHit& hit,
                 uint32_t layerMask, int32_t triggerInteraction)
{
    using namespace physicsqueries_detail;
    PxScene* scene = GetPhysicsScene();
    if (scene == nullptr || !IsUsableDirection(direction))
        return false;
    const PxVec3 a = ToKit(point1), b = ToKit(point2);
    const PxVec3 d = b - a;
    const float length = d.magnitude();
    PxQuat rotation;
    // The kit's capsule lies along +X; turn it onto the segment by the shortest arc. Along -X,
    // or with coincident points, that arc is undefined: a half turn about Z serves.
    if (length + d.x < 1e-4f)
        rotation = PxQuat(0.0f, 0.0f, 1.0f, 0.0f);
    else
    {
        const PxVec3 u = d * (1.0f / length);
        const PxVec3 axis = PxVec3(1, 0, 0).cross(u);
        rotation = PxQuat(axis.x, axis.y, axis.z, 1.0f + u.x);
        const float n = std::sqrt(rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z + rotation.w * rotation.w);
        rotation = PxQuat(rotation.x / n, rotation.y / n, rotation.z / n, rotation.w / n);
    }
    const PxCapsuleGeometry capsule(radius, 0.5f * length);
    const PxTransform pose((a + b) * 0.5f, rotation);
    CastFilter filter(nullptr, PxQueryHitType::eBLOCK, layerMask, triggerInteraction);
    PxSweepBuffer buffer;
    if (!scene->sweep(capsule, pose, ToKit(direction), maxDistance, buffer, HitFlags(), PxQueryFilterData(kQueryFlags), &filter, 0.0f) ||
        !buffer.hasBlock)
        return false;
    PxRaycastHit asRay;
    static_cast<PxLocationHit&>(asRay) = buffer.block;
    ConvertRaycastHit(asRay, hit);
    hit.u = 0.0f;
    hit.v = 0.0f;
    if (hit.distance <= 0.0f)
        hit.point = Vector3f(0, 0, 0);
    return true;
}

bool RaycastTest(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t layerMask, int32_t triggerInteraction)
{
    using namespace physicsqueries_detail;
    PxScene* scene = GetPhysicsScene();
    if (scene == nullptr || !IsUsableDirection(direction))
        return false;
    CastFilter filter(nullptr, PxQueryHitType::eBLOCK, layerMask, triggerInteraction);
    PxRaycastBuffer buffer;
    scene->raycast(ToKit(origin), ToKit(direction), KitDistance(maxDistance), buffer, 0, PxQueryFilterData(kQueryFlags | PxQueryFlag::eANY_HIT),
                   &filter);
    return buffer.hasBlock;
}

void OverlapBoxVisit(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& rotation, OverlapColliderVisitor visitor,
                     void* userData)
{
    using namespace physicsqueries_detail;
    PxScene* scene = GetPhysicsScene();
    if (scene == nullptr || visitor == nullptr)
        return;
    PostFilteredUserCollector collector;
    collector.visitor = visitor;
    collector.userData = userData;
    PxOverlapBuffer buffer;
    scene->overlap(PxBoxGeometry(ToKit(halfExtents)), PxTransform(ToKit(center), ToKit(rotation)), buffer,
                   PxQueryFilterData(PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePOSTFILTER), &collector);
}
