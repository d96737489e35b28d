/*
 * Answers ray, capsule, box and particle queries by turning engine values into PhysX ones, running
 * the query on the current scene and converting the hits back. Filter callbacks decide which
 * shapes count: CastFilter applies the layer, trigger and ignore rules, while the particle queries
 * first narrow the scene to a list of shapes and then sweep against that list alone. Shapes lead
 * back to colliders, and actors to bodies, through their user data pointers. The scene and the
 * manager are fetched anew in each query, and without a scene a query finds nothing.
 */
#include "Runtime/Physics3D/PhysicsQueries.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace physx;

namespace physicsqueries_detail
{
constexpr float kLargestFloat = std::numeric_limits<float>::max();

// A zero or broken direction never reaches the kit: such a query finds nothing.
bool IsUsableDirection(const Vector3f& d)
{
    // The squared length is tested as a float, so extreme vectors fail too: a component of 1e-30
    // squares to 0 and one of 1e20 to infinity. A NaN fails the first comparison.
    const float l2 = SqrMagnitude(d);
    return l2 > 0.0f && std::isfinite(l2);
}

// An unlimited ray may be given as infinity, but the kit gets a finite distance, so the largest
// float stands in for it.
float KitDistance(float maxDistance) { return std::isinf(maxDistance) ? kLargestFloat : maxDistance; }

// The backface setting is read on each call, so a change takes effect with the next query. Without
// a manager, backfaces are not hit.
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
    // The kit reuses its buffer for the next batch, so the hits are converted at once. Returning
    // true asks it to go on; false would end the query with the rest unreported.
    bool processTouches(const PxRaycastHit* buffer, PxU32 count) override
    {
        for (PxU32 i = 0; i < count; ++i)
            ConvertRaycastHit(buffer[i], results.emplace_back());
        return true;
    }
    void finalizeQuery() override
    {
        // Takes whatever touches are still counted in the buffer, then zeroes the count so that
        // they can't be taken twice. With none left the loop does nothing.
        processTouches(touches, nbTouches);
        nbTouches = 0;
    }
    dynamic_array<RaycastHit>& results;
};

// Hands each overlapping collider and its hit to the visitor from the post-filter and records
// nothing.
struct PostFilteredUserCollector : PxQueryFilterCallback
{
    // OverlapBoxVisit does not ask for pre-filtering; the override is here because the base class
    // declares it pure virtual.
    PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape*, const PxRigidActor*, PxU32&) override { return PxQueryHitType::eTOUCH; }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit& hit) override
    {
        if (hit.shape != nullptr && hit.shape->userData != nullptr)
        {
            Collider& collider = *static_cast<Collider*>(hit.shape->userData);
            // The visitor runs inside the kit's overlap call, while the scene is being queried, so
            // it must not change the scene. The hit is a temporary that ends with this call, so a
            // visitor that needs it later has to copy it.
            visitor(collider, ColliderOverlapHit{ &collider, hit.faceIndex }, userData);
        }
        return PxQueryHitType::eNONE;
    }
    OverlapColliderVisitor visitor = nullptr;
    void* userData = nullptr;
};
// The candidates of a particle query: the CastFilter's verdict, the shapes filed as height
// fields or others, nothing recorded in the kit.
struct CollectBroadphaseTerrain : PxQueryFilterCallback
{
    // eTOUCH serves only as a verdict other than eNONE here; it never reaches the kit, because
    // preFilter below returns eNONE whatever the cast filter says.
    CollectBroadphaseTerrain(uint32_t layerMask, int32_t triggerInteraction) : cast(nullptr, PxQueryHitType::eTOUCH, layerMask, triggerInteraction) {}
    PxQueryHitType::Enum preFilter(const PxFilterData& data, const PxShape* shape, const PxRigidActor* actor, PxU32& flags) override
    {
        if (cast.preFilter(data, shape, actor, flags) != PxQueryHitType::eNONE)
            (shape->getGeometryType() == PxGeometryType::eHEIGHTFIELD ? heightFields : others).push_back(shape);
        return PxQueryHitType::eNONE;
    }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit&) override { return PxQueryHitType::eNONE; }
    CastFilter cast;
    std::vector<const PxShape*> heightFields, others;
};

// A sweep that sees only the listed shapes; with dropStartingInside, hits at distance 0 or
// less do not count.
struct OnlyShapes : PxQueryFilterCallback
{
    PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape* shape, const PxRigidActor*, PxU32&) override
    {
        // Layers and triggers are not tested again: whoever fills the list has already chosen the
        // shapes. The search is linear, so the cost of a sweep grows with the length of the list.
        return std::find(shapes.begin(), shapes.end(), shape) != shapes.end() ? PxQueryHitType::eBLOCK : PxQueryHitType::eNONE;
    }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit& hit) override
    {
        // The cast holds only for ray and sweep hits, which carry a distance, so this filter must
        // not be used with overlaps. Dropping a hit at the start lets another listed shape further
        // along the path still block.
        return !dropStartingInside || static_cast<const PxLocationHit&>(hit).distance > 0.0f ? PxQueryHitType::eBLOCK : PxQueryHitType::eNONE;
    }
    std::vector<const PxShape*> shapes;
    bool dropStartingInside = true;
};

PxBounds3 EmptyBounds()
{
    // The box starts inside out, so the first included point becomes both its minimum and its
    // maximum. A minimum.x above maximum.x therefore marks a box that has taken no points, which
    // the callers test for.
    const float big = std::numeric_limits<float>::max();
    PxBounds3 b;
    b.minimum = PxVec3(big, big, big);
    b.maximum = PxVec3(-big, -big, -big);
    return b;
}
void Include(PxBounds3& b, const PxVec3& p)
{
    for (int i = 0; i < 3; ++i)
    {
        b.minimum[i] = std::min(b.minimum[i], p[i]);
        b.maximum[i] = std::max(b.maximum[i], p[i]);
    }
}
void Grow(PxBounds3& b, float by)
{
    b.minimum = b.minimum - PxVec3(by, by, by);
    b.maximum = b.maximum + PxVec3(by, by, by);
}
bool Overlap(const PxBounds3& a, const PxBounds3& b)
{
    // Boxes that merely touch count as overlapping: a maximum of 1 against a minimum of 1 does not
    // separate them. An inside-out box from EmptyBounds overlaps no ordinary one.
    for (int i = 0; i < 3; ++i)
        if (a.maximum[i] < b.minimum[i] || b.maximum[i] < a.minimum[i])
            return false;
    return true;
}
PxVec3 LaneStart(const ParticleSweepBlock& b, int lane) { return PxVec3(b.startX[lane], b.startY[lane], b.startZ[lane]); }
PxVec3 LaneEnd(const ParticleSweepBlock& b, int lane) { return PxVec3(b.endX[lane], b.endY[lane], b.endZ[lane]); }

// The box over the block's lanes below the bound (all lanes without one), grown by their radii.
PxBounds3 BlockBounds(const ParticleSweepBlock& block, int32_t indexBound, float& largestRadius)
{
    // The box returned covers only the lanes' start and end points. The largest radius goes out
    // through the reference, because BoundBlocks needs the ungrown box for its total before it
    // grows this one.
    PxBounds3 bounds = EmptyBounds();
    for (int lane = 0; lane < 4; ++lane)
    {
        // A negative bound means no bound at all, so every lane is taken.
        if (indexBound >= 0 && block.index[lane] >= indexBound)
            continue;
        Include(bounds, LaneStart(block, lane));
        Include(bounds, LaneEnd(block, lane));
        largestRadius = std::max(largestRadius, block.radius[lane]);
    }
    return bounds;
}

// Each block's bounds (lanes below the index bound, grown by their radii) and the box over all
// their start and end points grown by the largest radius of all, so that no sphere near the
// edge of a block with small particles is missed for want of a candidate.
PxBounds3 BoundBlocks(const ParticleSweepBlock* blocks, int32_t blockCount, int32_t indexBound, std::vector<PxBounds3>& blockBounds)
{
    PxBounds3 all = EmptyBounds();
    float largestRadius = 0.0f;
    blockBounds.resize(size_t(blockCount));
    for (int32_t b = 0; b < blockCount; ++b)
    {
        float radius = 0.0f;
        blockBounds[size_t(b)] = BlockBounds(blocks[b], indexBound, radius);
        // A block whose lanes are all above the bound still has an inside-out box; including its
        // corners would stretch the total box to the largest float on both sides.
        if (blockBounds[size_t(b)].minimum.x > blockBounds[size_t(b)].maximum.x)
            continue;
        // The ungrown corners go in first, as the total is grown once at the end. With points 0 to
        // 1 at radius 0.1 and points 5 to 6 at radius 2, the total is -2 to 8, not -0.1 to 8.
        Include(all, blockBounds[size_t(b)].minimum);
        Include(all, blockBounds[size_t(b)].maximum);
        Grow(blockBounds[size_t(b)], radius);
        largestRadius = std::max(largestRadius, radius);
    }
    if (all.minimum.x <= all.maximum.x)
        Grow(all, largestRadius);
    return all;
}

// A lane's movement: its start, unit direction ((0, 1, 0) when it does not move) and length.
struct LaneMove
{
    LaneMove(const ParticleSweepBlock& block, int lane) : start(LaneStart(block, lane)), segment(LaneEnd(block, lane) - start)
    {
        length = segment.magnitude();
        // The kit wants a unit direction even for a sweep of length 0, and dividing by that length
        // would give none, so a particle at rest gets an arbitrary axis.
        direction = length > 0.0f ? segment * (1.0f / length) : PxVec3(0, 1, 0);
    }
    // start must stay declared before segment: members are initialised in the order of
    // declaration, and segment is computed from start.
    PxVec3 start, segment, direction;
    float length;
};

PxBounds3 ShapeWorldBounds(const PxShape& shape)
{
    // The shape must be attached to an actor, since its world pose is the actor's pose times its
    // local one. The factor 1.0f below keeps the kit from inflating the box, and the small fixed
    // margin then keeps rounding from losing a shape that is only just touched.
    const PxTransform pose = shape.getActor()->getGlobalPose() * shape.getLocalPose();
    PxBounds3 bounds = PxGeometryQuery::getWorldBounds(shape.getGeometry().any(), pose, 1.0f);
    Grow(bounds, 1e-5f);
    return bounds;
}

// The block's four lanes as boxes (start to end, grown by the lane's radius) in
// structure-of-arrays form; a lane at or above the index bound takes no box (its extents are
// minus infinity, so it overlaps nothing).
BoxesSoA4 LaneBoxes(const ParticleSweepBlock& block, int32_t indexBound)
{
    BoxesSoA4 boxes;
    for (int lane = 0; lane < 4; ++lane)
    {
        const PxVec3 a = LaneStart(block, lane), b = LaneEnd(block, lane);
        const bool skipped = indexBound >= 0 && block.index[lane] >= indexBound;
        const float none = -std::numeric_limits<float>::infinity();
        const float r = block.radius[lane];
        // Per axis the centre is the midpoint of the path and the extent half its length plus the
        // radius. From x = 1 to x = 4 with radius 0.5, that is centre 2.5 and extent 2, covering
        // 0.5 to 4.5.
        boxes.centerX[lane] = (a.x + b.x) * 0.5f;
        boxes.centerY[lane] = (a.y + b.y) * 0.5f;
        boxes.centerZ[lane] = (a.z + b.z) * 0.5f;
        boxes.extentX[lane] = skipped ? none : std::fabs(b.x - a.x) * 0.5f + r;
        boxes.extentY[lane] = skipped ? none : std::fabs(b.y - a.y) * 0.5f + r;
        boxes.extentZ[lane] = skipped ? none : std::fabs(b.z - a.z) * 0.5f + r;
    }
    return boxes;
}
// Bounds as the box test's list: centre x, y, z, then half-extent x, y, z per box.
std::vector<float> BoxList(const std::vector<PxBounds3>& bounds)
{
    std::vector<float> list;
    list.reserve(bounds.size() * 6);
    for (const PxBounds3& b : bounds)
    {
        const PxVec3 c = (b.minimum + b.maximum) * 0.5f, e = (b.maximum - b.minimum) * 0.5f;
        // Six floats per box in just this order is the layout that the callers hand to
        // AnyBoxOverlapsFour, together with the number of boxes rather than of floats. Bounds from
        // 0 to 2 become centre 1 and half-extent 1.
        list.insert(list.end(), { c.x, c.y, c.z, e.x, e.y, e.z });
    }
    return list;
}
} // namespace physicsqueries_detail

// An explicit ignore or collide wins; any other value falls back to the manager's setting. Without
// a manager, triggers are hit.
bool QueryHitsTriggers(int32_t triggerInteraction)
{
    if (triggerInteraction == kQueryTriggerIgnore)
        return false;
    if (triggerInteraction == kQueryTriggerCollide)
        return true;
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager == nullptr || manager->GetQueriesHitTriggers();
}

// The trigger choice is settled once here, so all shapes of one query are judged alike, and a
// later change of the manager's setting does not reach an existing filter.
CastFilter::CastFilter(const PxRigidActor* ignoredActor, PxQueryHitType::Enum hitType, uint32_t layerMask, int32_t triggerInteraction)
    : m_IgnoredActor(ignoredActor), m_HitType(hitType), m_LayerMask(layerMask), m_HitTriggers(QueryHitsTriggers(triggerInteraction))
{
}

PxQueryHitType::Enum CastFilter::preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor* actor, PxU32&)
{
    // With no ignored actor the pointer is null and matches no actor, so this test lets everything
    // through.
    if (actor == m_IgnoredActor)
        return PxQueryHitType::eNONE;
    if ((shape->getFlags() & PxShapeFlag::eTRIGGER_SHAPE) != 0 && !m_HitTriggers)
        return PxQueryHitType::eNONE;
    // User data on an actor must be a Rigidbody or null, because it is cast without a check. An
    // actor with null there, such as one made straight in the kit, passes.
    if (const Rigidbody* body = static_cast<const Rigidbody*>(actor->userData); body != nullptr && !body->GetDetectCollisions())
        return PxQueryHitType::eNONE;
    const Collider* queryCollider = ColliderFromFilterData(filterData);
    if (queryCollider != nullptr && queryCollider->IsIgnoring(static_cast<const Collider*>(shape->userData)))
        return PxQueryHitType::eNONE;
    // The layer sits in the low five bits of word0, and the mask keeps the shift within 0 to 31.
    // Layer 5, for example, is let through when bit 0x20 is set in the layer mask.
    const PxU32 layer = shape->getQueryFilterData().word0 & 31;
    return (m_LayerMask & (1u << layer)) != 0 ? m_HitType : PxQueryHitType::eNONE;
}

// A hit at distance 0 means that the query started inside the shape. It is dropped, and the query
// can go on to report what lies beyond.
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
    // Shape user data must be a Collider or null, as it is cast unchecked. A hit without a shape
    // also gives a null collider.
    hit.collider = kitHit.shape != nullptr ? static_cast<Collider*>(kitHit.shape->userData) : nullptr;
    hit.faceID = 0xFFFFFFFFu;
    PxTriangleMeshGeometry mesh;
    if (kitHit.shape != nullptr && kitHit.shape->getTriangleMeshGeometry(mesh) && mesh.triangleMesh != nullptr)
    {
        const PxU32* remap = mesh.triangleMesh->getTrianglesRemap();
        // Cooking can reorder a mesh's triangles, and the remap table leads back to the source
        // index: with a table of 2, 0, 1, kit face 0 becomes 2. Without a table, or with an index
        // beyond it, the kit's own index is kept. Shapes other than triangle meshes keep
        // 0xFFFFFFFF.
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
    // Blocking hits make the kit keep just the nearest one. The caller's hit is written only on
    // success, so after a false result it still holds its former contents.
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
    // Cleared before the checks, so that an early return leaves an empty list and not the hits of
    // an earlier query.
    hits.clear();
    PxScene* scene = GetPhysicsScene();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (scene == nullptr || manager == nullptr || !IsUsableDirection(direction))
        return;
    // Both scratch arrays belong to the manager and are used again by each call, which saves
    // allocations but means that two of these queries must not run at the same time.
    dynamic_array<PxRaycastHit>& buffer = manager->GetRaycastHitBuffer();
    buffer.resize_uninitialized(128);
    dynamic_array<RaycastHit>& results = manager->GetRaycastResultBuffer();
    results.clear();
    // Touches do not stop the ray, so shapes behind the first one are reported as well.
    CastFilter filter(nullptr, PxQueryHitType::eTOUCH, layerMask, triggerInteraction);
    // The 128 entries are the size of a batch, not a limit on the result: 300 touches would arrive
    // as 128, 128 and 44. The results are not sorted by distance.
    RaycastCallback callback(buffer.data(), PxU32(buffer.size()), results);
    scene->raycast(ToKit(origin), ToKit(direction), KitDistance(maxDistance), callback, HitFlags(), PxQueryFilterData(kQueryFlags), &filter);
    hits.assign(results.begin(), results.end());
}

GameObject* Physics3DRaycast::GetHitGameObject(const RaycastHit& hit)
{
    if (hit.collider == nullptr)
        return nullptr;
    // The body comes before the collider, so a hit on a child collider of a compound body yields
    // the object that holds the body.
    if (Rigidbody* body = hit.collider->GetAttachedRigidbody())
        return body->GetGameObjectPtr();
    return hit.collider->GetGameObjectPtr();
}

void Physics3DRaycast::SweepParticleSpheres(const ParticleSweepBlock* blocks, int32_t blockCount, const ParticleSweepQuery& query,
                                            dynamic_array<ParticleCollisionHit>& hits)
{
    using namespace physicsqueries_detail;
    PxScene* scene = GetPhysicsScene();
    // Hits are appended and the list is not cleared here, so after an early return it is as the
    // caller passed it.
    if (scene == nullptr || blocks == nullptr || blockCount <= 0 || query.maxCandidates <= 0)
        return;
    std::vector<PxBounds3> blockBounds;
    PxBounds3 all = BoundBlocks(blocks, blockCount, query.indexBound, blockBounds);
    if (all.minimum.x > all.maximum.x)
        return;
    // Without this margin a single resting particle of radius 0 would give the overlap query a box
    // of no size.
    Grow(all, 1e-5f);

    // The candidates: height fields at the end in reverse order, so that they stay when more
    // than the limit are found.
    CollectBroadphaseTerrain collector(query.layerMask, query.triggerInteraction);
    const PxVec3 center = (all.minimum + all.maximum) * 0.5f, half = (all.maximum - all.minimum) * 0.5f;
    // Stays empty, because the collector rejects each shape after filing it; the result of the
    // overlap is in the collector's two lists.
    PxOverlapBuffer none;
    scene->overlap(PxBoxGeometry(half), PxTransform(center), none,
                   PxQueryFilterData(PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER | (query.includeDynamic ? PxQueryFlag::eDYNAMIC : 0u)),
                   &collector);
    const size_t limit = size_t(query.maxCandidates);
    // With a limit of 4, height fields H0 and H1 and others O0, O1 and O2, the list becomes O0,
    // O1, H1, H0 and O2 is dropped. Height fields are themselves cut off at the limit.
    const size_t fields = std::min(collector.heightFields.size(), limit);
    std::vector<const PxShape*> candidates(std::min(limit, fields + collector.others.size()));
    for (size_t i = 0; i < fields; ++i)
        candidates[candidates.size() - 1 - i] = collector.heightFields[i];
    for (size_t i = 0; i + fields < candidates.size(); ++i)
        candidates[i] = collector.others[i];
    std::vector<PxBounds3> candidateBounds;
    OnlyShapes only;
    only.dropStartingInside = !query.hitsStartingInside;
    for (const PxShape* shape : candidates)
    {
        // Triggers get a box too, so this list can be longer than only.shapes and the two must not
        // be matched by index. The boxes serve only to skip blocks early; an extra one costs
        // sweeps that find nothing.
        candidateBounds.push_back(ShapeWorldBounds(*shape));
        // Triggers take no particle hits.
        if ((shape->getFlags() & PxShapeFlag::eTRIGGER_SHAPE) == 0)
            only.shapes.push_back(shape);
    }
    if (only.shapes.empty())
        return;

    const PxU32 flags = PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE;
    const std::vector<float> candidateBoxes = BoxList(candidateBounds);
    for (int32_t b = 0; b < blockCount; ++b)
    {
        // One test covers four lanes against all candidates and spares distant blocks their
        // sweeps. It passes the whole block if a single lane is near, so the index bound is
        // checked again for each lane below.
        if (!AnyBoxOverlapsFour(LaneBoxes(blocks[b], query.indexBound), candidateBoxes.data(), int32_t(candidateBounds.size())))
            continue;
        const ParticleSweepBlock& block = blocks[b];
        for (int lane = 0; lane < 4; ++lane)
        {
            if (query.indexBound >= 0 && block.index[lane] >= query.indexBound)
                continue;
            const LaneMove move(block, lane);
            const PxVec3 start = move.start;
            const float r = block.radius[lane];
            PxSweepBuffer buffer;
            // Static and dynamic shapes are both asked for, since the list already reflects
            // includeDynamic. The post-filter flag is needed for dropStartingInside to have an
            // effect.
            if (!scene->sweep(PxSphereGeometry(r), PxTransform(start), move.direction, move.length, buffer, flags,
                              PxQueryFilterData(PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER | PxQueryFlag::ePOSTFILTER),
                              &only) ||
                !buffer.hasBlock)
                continue;
            const PxSweepHit& kitHit = buffer.block;
            PxVec3 normal = kitHit.normal;
            if (kitHit.distance <= 0.0f)
            {
                // Started inside: push out from where the shape was met towards the start.
                const PxVec3 away = start - kitHit.position;
                const float d = away.magnitude();
                // When the start and the met point coincide there is no direction to push in, so
                // the normal falls back to straight up.
                normal = d > 1e-5f ? away * (1.0f / d) : PxVec3(0, 1, 0);
            }
            const Collider* collider = static_cast<const Collider*>(kitHit.shape->userData);
            const Rigidbody* body = collider != nullptr ? collider->GetAttachedRigidbody() : nullptr;
            ParticleCollisionHit& hit = hits.emplace_back();
            hit.particleIndex = block.index[lane];
            hit.start = FromKit(start);
            // This is the whole movement from start to end, not the unit direction used for the
            // sweep.
            hit.direction = FromKit(move.segment);
            hit.normal = FromKit(normal);
            // This is the sphere's centre at the moment of contact, a hair off the surface. On a
            // floor at y = 0 with radius 0.5 and an upward normal, it lies at about y = 0.500001.
            hit.contact = FromKit(kitHit.position + normal * (r + 1e-6f));
            hit.colliderInstanceID = collider != nullptr ? collider->GetInstanceID() : 0;
            // A collider without a body stands in for it, so both IDs are then equal; both are 0
            // when the shape has no collider.
            hit.bodyOrColliderInstanceID = body != nullptr ? body->GetInstanceID() : hit.colliderInstanceID;
        }
    }
}

void Physics3DRaycast::TestParticlesInColliders(const ParticleSweepBlock* blocks, int32_t blockCount, int32_t* laneResults,
                                                Collider* const* colliders, int32_t colliderCount)
{
    using namespace physicsqueries_detail;
    PxScene* scene = GetPhysicsScene();
    // laneResults needs room for four entries per block. Blocks skipped further down are not
    // written, nor is anything after an early return, so the caller has to set the array
    // beforehand.
    if (scene == nullptr || blocks == nullptr || blockCount <= 0 || laneResults == nullptr)
        return;
    std::vector<PxBounds3> blockBounds;
    const PxBounds3 all = BoundBlocks(blocks, blockCount, -1, blockBounds);
    OnlyShapes kept;
    kept.dropStartingInside = false;
    std::vector<PxBounds3> keptBounds;
    for (int32_t i = 0; i < colliderCount; ++i)
    {
        const Collider* collider = colliders[i];
        // The shape is null for a disabled collider, so that check also keeps those out; it must
        // come before ShapeWorldBounds, which dereferences the shape.
        if (collider == nullptr || collider->GetShape() == nullptr || collider->GetGameObjectPtr() == nullptr || !collider->GetGameObject().IsActive())
            continue;
        const PxBounds3 bounds = ShapeWorldBounds(*collider->GetShape());
        if (!Overlap(bounds, all))
            continue;
        kept.shapes.push_back(collider->GetShape());
        keptBounds.push_back(bounds);
    }
    const PxU32 flags = PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE;
    const std::vector<float> keptBoxes = BoxList(keptBounds);
    for (int32_t b = 0; b < blockCount; ++b)
    {
        if (!AnyBoxOverlapsFour(LaneBoxes(blocks[b], -1), keptBoxes.data(), int32_t(keptBounds.size())))
            continue;
        const ParticleSweepBlock& block = blocks[b];
        for (int lane = 0; lane < 4; ++lane)
        {
            const LaneMove move(block, lane);
            PxSweepBuffer buffer;
            // No post-filter is requested, so a sphere that starts inside a shape counts as a hit.
            // The return value is not needed, as hasBlock says the same.
            scene->sweep(PxSphereGeometry(block.radius[lane]), PxTransform(move.start), move.direction, move.length, buffer, flags,
                         PxQueryFilterData(PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER), &kept);
            // Results are laid out block by block: lane 3 of block 2 goes to entry 11.
            laneResults[b * 4 + lane] = buffer.hasBlock ? 1 : 0;
        }
    }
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
    // The two points are the centres of the capsule's end spheres, so its full length is their
    // distance plus twice the radius.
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
        // The cross product with 1 + cosine as w, once normalised, is the shortest-arc rotation.
        // For a segment along +Y the axis is (0, 0, 1) and w is 1; dividing by the square root of
        // 2 gives 0.7071 each, a quarter turn about Z.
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
    // Sweep and ray hits share this base, so copying that part is enough for ConvertRaycastHit. A
    // sweep has no surface coordinates, which is why u and v are set to 0 afterwards.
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
    // Only a yes or no is wanted, so the kit may stop at any blocker, not necessarily the nearest,
    // and no hit details are requested.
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
    // The buffer receives nothing, as the collector turns each hit down after visiting it. No
    // layer or trigger rule is applied here, so a visitor that cares about these must check them
    // itself.
    scene->overlap(PxBoxGeometry(ToKit(halfExtents)), PxTransform(ToKit(center), ToKit(rotation)), buffer,
                   PxQueryFilterData(PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePOSTFILTER), &collector);
}
