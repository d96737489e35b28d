/*
 * Runs the 3D queries against small scenes of axis-aligned boxes, so that each expected distance
 * follows from the box positions by plain subtraction. A test builds its own PhysicsTestScene,
 * queries it without stepping the simulation, and compares colliders, distances and counts. The
 * first part covers rays, filters, the capsule cast and the box overlap. The second part feeds
 * hand-made blocks of four particles to the sweep and collider tests, with ParticlesAlongX laying
 * out the lanes.
 */
#include "Runtime/Physics3D/PhysicsQueries.h"

#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/Testing/PhysicsTestScene.h"

#include <limits>

namespace physicsqueriestests
{
using namespace physicstestscene;

// Unit length, as the queries require of a direction.
const Vector3f kRight(1, 0, 0);
// An infinite distance must be accepted as a ray without an end.
const float kFar = std::numeric_limits<float>::infinity();

TEST(PhysicsQueries, RaysHitTheClosestBoxFromOutsideOnly)
{
    PhysicsTestScene scene;
    BoxCollider* near = scene.StaticBox("Near", Vector3f(5, 0, 0), Vector3f(1, 1, 1));
    scene.StaticBox("Far", Vector3f(10, 0, 0), Vector3f(1, 1, 1));
    Physics3DRaycast& raycast = GetPhysics3DRaycast();
    // The pointer the rest of the engine reaches raycasts through has to be this same object.
    EXPECT_EQ(&raycast, GetPhysXRaycast());
    RaycastHit hit;
    ASSERT_TRUE(raycast.Raycast(Vector3f(0, 0, 0), kRight, kFar, 0xFFFFFFFFu, kQueryTriggerUseGlobal, hit));
    EXPECT_EQ(near, hit.collider);
    // The third argument of StaticBox is the full edge length: a box at x = 5 with edge 1 has its
    // near face at 5 - 0.5 = 4.5, and the normal there points back at the ray.
    EXPECT_NEAR(4.5f, hit.distance, 1e-4f);
    EXPECT_NEAR(4.5f, hit.point.x, 1e-4f);
    EXPECT_NEAR(-1.0f, hit.normal.x, 1e-4f);
    // This is -1 read as unsigned, the value for geometry without a triangle mesh's faces.
    EXPECT_EQ(0xFFFFFFFFu, hit.faceID);
    EXPECT_EQ(near->GetGameObjectPtr(), raycast.GetHitGameObject(hit));
    // Starting inside the near box: only the far one.
    ASSERT_TRUE(raycast.Raycast(Vector3f(5, 0, 0), kRight, kFar, 0xFFFFFFFFu, kQueryTriggerUseGlobal, hit));
    EXPECT_NE(near, hit.collider);
    // A length of 3 ends before the near face at 4.5, so the limit alone causes the miss.
    EXPECT_FALSE(raycast.Raycast(Vector3f(0, 0, 0), kRight, 3.0f, 0xFFFFFFFFu, kQueryTriggerUseGlobal, hit));
    EXPECT_TRUE(RaycastTest(Vector3f(0, 0, 0), kRight, kFar, 0xFFFFFFFFu, kQueryTriggerUseGlobal));
    EXPECT_FALSE(RaycastTest(Vector3f(0, 0, 0), Vector3f(0, 1, 0), kFar, 0xFFFFFFFFu, kQueryTriggerUseGlobal));
}

// A zero vector breaks the unit length rule. All three ray entry points must answer it with no hit
// and without a log entry.
TEST(PhysicsQueries, AZeroDirectionHitsNothing)
{
    PhysicsTestScene scene;
    scene.StaticBox("Box", Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    RaycastHit hit;
    dynamic_array<RaycastHit> hits(kMemTempAlloc);
    LogCapture log;
    // The start lies outside the box, so the miss can't be put down to the rule that drops hits
    // starting inside a shape.
    EXPECT_FALSE(GetPhysics3DRaycast().Raycast(Vector3f(0, -5, 0), Vector3f(0, 0, 0), kFar, 0xFFFFFFFFu, 0, hit));
    GetPhysics3DRaycast().RaycastAll(Vector3f(0, -5, 0), Vector3f(0, 0, 0), kFar, 0xFFFFFFFFu, 0, hits);
    EXPECT_TRUE(hits.empty());
    EXPECT_FALSE(RaycastTest(Vector3f(0, -5, 0), Vector3f(0, 0, 0), kFar, 0xFFFFFFFFu, 0));
    EXPECT_TRUE(log.Entries().empty());
}

TEST(PhysicsQueries, RaycastAllReturnsEveryHitBeyondOneBuffer)
{
    PhysicsTestScene scene;
    // Boxes stand at x = 2, 4, up to 400, with gaps of 1 between them. 200 hits are more than the
    // 128 entries the hit buffers are reserved with, so the query has to deliver past one buffer.
    for (int i = 0; i < 200; ++i)
        scene.StaticBox("Box", Vector3f(2.0f * float(i + 1), 0, 0), Vector3f(1, 1, 1));
    dynamic_array<RaycastHit> hits(kMemTempAlloc);
    GetPhysics3DRaycast().RaycastAll(Vector3f(0, 0, 0), kRight, kFar, 0xFFFFFFFFu, kQueryTriggerUseGlobal, hits);
    EXPECT_EQ(200u, hits.size());
    // The near faces are at 1.5, 3.5, 5.5 and 7.5, so a length of 6 reaches three boxes. Passing
    // the same array again also shows that a call replaces the old 200 results and doesn't append
    // to them.
    GetPhysics3DRaycast().RaycastAll(Vector3f(0, 0, 0), kRight, 6.0f, 0xFFFFFFFFu, kQueryTriggerUseGlobal, hits);
    EXPECT_EQ(3u, hits.size());
}

// The manager holds the query buffers, 128 entries each from its construction; RaycastAll's
// results go through the manager's results array before they reach the caller.
TEST(PhysicsQueries, TheManagersQueryBuffersAreReservedAndRaycastAllFillsItsResults)
{
    PhysicsTestScene scene;
    BoxCollider* near = scene.StaticBox("Near", Vector3f(3, 0, 0), Vector3f(1, 1, 1));
    PhysicsManager& manager = *GetPhysicsManagerPtr();
    EXPECT_GE(manager.GetRaycastHitBuffer().capacity(), 128u);
    EXPECT_GE(manager.GetSweepHitBuffer().capacity(), 128u);
    EXPECT_GE(manager.GetOverlapHitBuffer().capacity(), 128u);
    EXPECT_GE(manager.GetQueryObjectBuffer().capacity(), 128u);
    EXPECT_GE(manager.GetRaycastResultBuffer().capacity(), 128u);
    dynamic_array<RaycastHit> hits(kMemTempAlloc);
    GetPhysics3DRaycast().RaycastAll(Vector3f(0, 0, 0), kRight, kFar, 0xFFFFFFFFu, kQueryTriggerUseGlobal, hits);
    ASSERT_EQ(1u, hits.size());
    // The manager's array still holds the results after the call, so a later query can't rely on
    // finding it empty.
    ASSERT_EQ(1u, manager.GetRaycastResultBuffer().size());
    EXPECT_EQ(near, manager.GetRaycastResultBuffer()[0].collider);
    EXPECT_EQ(near, hits[0].collider);
}

TEST(PhysicsQueries, TriggersLayersAndSwitchedOffBodiesFilterTheCandidates)
{
    PhysicsTestScene scene;
    GameObject* triggerObject = nullptr;
    // The trigger stands in front of the solid box on the same ray: whichever collider comes back
    // tells whether triggers were admitted.
    BoxCollider* trigger = scene.StaticBox("Trigger", Vector3f(3, 0, 0), Vector3f(1, 1, 1), &triggerObject);
    trigger->SetIsTrigger(true);
    GameObject* solidObject = nullptr;
    BoxCollider* solid = scene.StaticBox("Solid", Vector3f(6, 0, 0), Vector3f(1, 1, 1), &solidObject);
    solidObject->SetLayer(5);
    struct Case
    {
        const char* name;
        int32_t interaction;
        bool settingHitsTriggers;
        uint32_t mask;
        const Collider* expected;
    };
    // The explicit interactions are paired with the opposite manager setting, so a query that
    // wrongly read the setting would fail. The last mask clears bit 5, the solid's layer, while
    // the trigger is ignored, which leaves nothing to hit.
    const Case cases[] = {
        { "setting hits triggers", kQueryTriggerUseGlobal, true, 0xFFFFFFFFu, trigger },
        { "setting ignores triggers", kQueryTriggerUseGlobal, false, 0xFFFFFFFFu, solid },
        { "ignore triggers", kQueryTriggerIgnore, true, 0xFFFFFFFFu, solid },
        { "hit triggers", kQueryTriggerCollide, false, 0xFFFFFFFFu, trigger },
        { "layer mask without the solid's layer", kQueryTriggerIgnore, true, ~(1u << 5), nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        scene.manager->SetQueriesHitTriggers(c.settingHitsTriggers);
        RaycastHit hit;
        const bool found = GetPhysics3DRaycast().Raycast(Vector3f(0, 0, 0), kRight, kFar, c.mask, c.interaction, hit);
        EXPECT_EQ(c.expected != nullptr, found);
        if (found)
        {
            EXPECT_EQ(c.expected, hit.collider);
        }
    }
    // Puts the setting back whatever the last row of the table left behind.
    scene.manager->SetQueriesHitTriggers(true);

    // A body with collision detection off is invisible to queries.
    GameObject* bodyObject = nullptr;
    // The body sits on the y axis, away from the two boxes on x, so the upward ray can meet
    // nothing else.
    Rigidbody* body = scene.BoxBody("Body", Vector3f(0, 3, 0), nullptr, &bodyObject);
    body->SetDetectCollisions(false);
    RaycastHit hit;
    EXPECT_FALSE(GetPhysics3DRaycast().Raycast(Vector3f(0, 0, 0), Vector3f(0, 1, 0), kFar, 0xFFFFFFFFu, 0, hit));
    body->SetDetectCollisions(true);
    // The same ray now hits, which proves that the earlier miss came from the switch and not from
    // the placement.
    ASSERT_TRUE(GetPhysics3DRaycast().Raycast(Vector3f(0, 0, 0), Vector3f(0, 1, 0), kFar, 0xFFFFFFFFu, 0, hit));
    EXPECT_EQ(bodyObject, GetPhysics3DRaycast().GetHitGameObject(hit));
}

TEST(PhysicsQueries, ACapsuleCastWithCoincidentEndsSweepsASphere)
{
    PhysicsTestScene scene;
    BoxCollider* box = scene.StaticBox("Box", Vector3f(5, 0, 0), Vector3f(1, 1, 1));
    struct Case
    {
        const char* name;
        Vector3f point1, point2;
        float expectedDistance;
    };
    // The distance is how far the shape travels until it touches the face at 4.5. A sphere of
    // radius 0.5 at the origin travels 4.5 - 0.5 = 4. With the ends at -1 and 1 along the sweep
    // the front reaches 1 + 0.5 = 1.5, leaving 3, whichever end is given first. Ends across the
    // sweep add nothing in front, so it is 4 again.
    const Case cases[] = {
        { "coincident ends", Vector3f(0, 0, 0), Vector3f(0, 0, 0), 4.0f },
        { "ends along the sweep", Vector3f(-1, 0, 0), Vector3f(1, 0, 0), 3.0f },
        { "ends along minus x", Vector3f(1, 0, 0), Vector3f(-1, 0, 0), 3.0f },
        { "ends across the sweep", Vector3f(0, -1, 0), Vector3f(0, 1, 0), 4.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        ASSERT_TRUE(CapsuleCast(c.point1, c.point2, 0.5f, kRight, 100.0f, hit, 0xFFFFFFFFu, 0));
        EXPECT_EQ(box, hit.collider);
        EXPECT_NEAR(c.expectedDistance, hit.distance, 1e-3f);
        // The kit's sweep hits carry no barycentric coordinates, unlike its ray hits, so u must
        // come back as zero.
        EXPECT_EQ(0.0f, hit.u);
    }
    RaycastHit hit;
    // At y = 3 the sphere reaches down to 2.5 and passes over the box, whose top is at 0.5.
    EXPECT_FALSE(CapsuleCast(Vector3f(0, 3, 0), Vector3f(0, 3, 0), 0.5f, kRight, 100.0f, hit, 0xFFFFFFFFu, 0));
}

TEST(PhysicsQueries, ABoxOverlapVisitsEveryColliderInIt)
{
    PhysicsTestScene scene;
    BoxCollider* a = scene.StaticBox("A", Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    Rigidbody* body = scene.BoxBody("B", Vector3f(1, 0, 0));
    scene.StaticBox("Away", Vector3f(10, 0, 0), Vector3f(1, 1, 1));
    std::vector<Collider*> visited;
    // The query box spans x from -0.5 to 1.5, which takes in A and the body but not the box at 10.
    // The visitor captures nothing, so the result vector travels through the user pointer.
    GetPhysics3DModule().OverlapBoxVisit(Vector3f(0.5f, 0, 0), Vector3f(1, 1, 1), Quaternionf::Identity(), 0xFFFFFFFFu, 0,
                                         [](Collider& collider, const ColliderOverlapHit& hit, void* user) {
                                             // The hit comes with its collider; boxes name no face.
                                             EXPECT_EQ(&collider, hit.collider);
                                             EXPECT_EQ(0xFFFFFFFFu, hit.faceIndex);
                                             static_cast<std::vector<Collider*>*>(user)->push_back(&collider);
                                         },
                                         &visited);
    ASSERT_EQ(2u, visited.size());
    EXPECT_NE(visited.end(), std::find(visited.begin(), visited.end(), a));
    // For a body the visitor gets the collider component. The searches leave the order of visits
    // open.
    EXPECT_NE(visited.end(), std::find(visited.begin(), visited.end(), body->GetGameObject().QueryComponent<BoxCollider>()));
}
} // namespace physicsqueriestests

namespace physicsqueriestests
{
// One block of four particles moving along +x from the starts by the lengths.
ParticleSweepBlock ParticlesAlongX(const float (&startX)[4], const float (&length)[4], float y, float radius)
{
    // Value initialisation leaves the fields not set below at zero.
    ParticleSweepBlock block{};
    for (int lane = 0; lane < 4; ++lane)
    {
        // Indices start at 0 in each block, so two blocks built here share the indices 0 to 3.
        block.index[lane] = lane;
        block.startX[lane] = startX[lane];
        block.startY[lane] = block.endY[lane] = y;
        block.endX[lane] = startX[lane] + length[lane];
        block.radius[lane] = radius;
    }
    return block;
}

TEST(PhysicsQueries, ParticleSpheresHitTheFirstSolidColliderOnTheirWay)
{
    PhysicsTestScene scene;
    BoxCollider* wall = scene.StaticBox("Wall", Vector3f(5, 0, 0), Vector3f(1, 4, 4));
    BoxCollider* zone = scene.StaticBox("Zone", Vector3f(2, 0, 0), Vector3f(1, 4, 4));
    // Lanes 0 and 1 cross this zone, yet no hit on it is expected even though the query asks for
    // triggers: particles collide with solid shapes only.
    zone->SetIsTrigger(true);
    // Lane 0 reaches the wall, lane 1 stops short, lane 2 starts inside it, lane 3 is past the
    // index bound.
    const ParticleSweepBlock block = ParticlesAlongX({ 0, 0, 5, 0 }, { 10, 3, 1, 10 }, 0.0f, 0.25f);
    // The index bound is exclusive: lane 3 has the same path as lane 0 but its index 3 isn't below
    // 3. The 16 is the number of candidate colliders, and the final false drops hits that start
    // inside.
    ParticleSweepQuery query{ 3, 0xFFFFFFFFu, kQueryTriggerCollide, 16, true, false };
    dynamic_array<ParticleCollisionHit> hits(kMemTempAlloc);
    GetPhysics3DRaycast().SweepParticleSpheres(&block, 1, query, hits);
    ASSERT_EQ(1u, hits.size());
    EXPECT_EQ(0, hits[0].particleIndex);
    EXPECT_EQ(wall->GetInstanceID(), hits[0].colliderInstanceID);
    // The wall has no body, so the second ID falls back to the collider's own.
    EXPECT_EQ(wall->GetInstanceID(), hits[0].bodyOrColliderInstanceID);
    EXPECT_NEAR(-1.0f, hits[0].normal.x, 1e-4f);
    // The contact is the sphere's centre at the touch, not a point on the wall: face 4.5 less
    // radius 0.25 gives about 4.25.
    EXPECT_NEAR(4.5f - 0.25f - 1e-6f, hits[0].contact.x, 1e-3f);

    // Admitting hits that start inside the shape adds lane 2, pushed back towards its start.
    query.hitsStartingInside = true;
    hits.clear();
    GetPhysics3DRaycast().SweepParticleSpheres(&block, 1, query, hits);
    ASSERT_EQ(2u, hits.size());
    // Hits come in lane order, so lane 2 follows lane 0.
    EXPECT_EQ(2, hits[1].particleIndex);
}

TEST(PhysicsQueries, TheCandidateBoundGrowsAllPathsByTheLargestRadius)
{
    PhysicsTestScene scene;
    // Within 3 of the small particles but beyond their own radius of 0.1: only a bound grown by
    // the largest radius of all finds it, and then it takes the one candidate place.
    scene.StaticBox("Decoy", Vector3f(-2, 0, 0), Vector3f(1, 1, 1));
    BoxCollider* wall = scene.StaticBox("Wall", Vector3f(26, 0, 0), Vector3f(1, 4, 4));
    // The first block stays within x 0 to 1, the second runs from 20 to 24. Grown by the largest
    // radius, 3, the common bound covers x from -3 to 27, which takes in the decoy at -2 as well
    // as the wall's face at 25.5.
    const ParticleSweepBlock blocks[2] = { ParticlesAlongX({ 0, 0, 0, 0 }, { 1, 1, 1, 1 }, 0.0f, 0.1f),
                                           ParticlesAlongX({ 20, 20, 20, 20 }, { 4, 4, 4, 4 }, 0.0f, 3.0f) };
    struct Case
    {
        int32_t candidates;
        size_t expectedHits;
    };
    // With one place the decoy uses it up and the wall is never tested, so no particle hits. With
    // two places the four large particles hit the wall, and the small ones touch neither box.
    for (const Case& c : { Case{ 1, 0u }, Case{ 2, 4u } })
    {
        SCOPED_TRACE(c.candidates);
        ParticleSweepQuery query{ 100, 0xFFFFFFFFu, kQueryTriggerCollide, c.candidates, true, false };
        dynamic_array<ParticleCollisionHit> hits(kMemTempAlloc);
        GetPhysics3DRaycast().SweepParticleSpheres(blocks, 2, query, hits);
        ASSERT_EQ(c.expectedHits, hits.size());
        for (const ParticleCollisionHit& hit : hits)
            EXPECT_EQ(wall->GetInstanceID(), hit.colliderInstanceID);
    }
}

TEST(PhysicsQueries, ParticlesAreMarkedWhenTheyMeetOneOfTheColliders)
{
    PhysicsTestScene scene;
    BoxCollider* wall = scene.StaticBox("Wall", Vector3f(5, 0, 0), Vector3f(1, 4, 4));
    // It is in the scene but not in the list passed below.
    BoxCollider* other = scene.StaticBox("Other", Vector3f(-5, 0, 0), Vector3f(1, 4, 4));
    // Lane 0 crosses the wall, and lane 1 ends at 3 + 0.25 = 3.25, short of 4.5. Lane 3 rests at
    // 4.4, outside the wall, but its radius carries it to 4.65, so it counts as a meeting.
    ParticleSweepBlock blocks[2] = { ParticlesAlongX({ 0, 0, 5, 4.4f }, { 10, 3, 0, 0 }, 0.0f, 0.25f),
                                     ParticlesAlongX({ 0, 0, 0, 0 }, { 1, 1, 1, 1 }, 50.0f, 0.25f) };
    // 7 is neither answer, so a lane that was never written can be told from one written as 0.
    int32_t results[8] = { 7, 7, 7, 7, 7, 7, 7, 7 };
    Collider* const listed[] = { wall };
    GetPhysics3DRaycast().TestParticlesInColliders(blocks, 2, results, listed, 1);
    EXPECT_EQ(1, results[0]);
    // 0 and not 7: the block was near enough to be tested, and this lane missed.
    EXPECT_EQ(0, results[1]);
    EXPECT_EQ(1, results[2]); // not moving, inside
    EXPECT_EQ(1, results[3]);
    // A block far from every listed collider is left as it was.
    EXPECT_EQ(7, results[4]);
    (void)other;
}
} // namespace physicsqueriestests
