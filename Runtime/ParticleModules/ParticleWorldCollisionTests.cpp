// Particles colliding with the physics worlds: a particle falling onto a static box, of the 3D
// world or of the 2D one, bounces off its top and records one collision event with the box's
// collider.
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/Testing/Physics2DTestScene.h"
#include "Runtime/Physics3D/BoxCollider.h"
#include "Runtime/Physics3D/Testing/PhysicsTestScene.h"
#include "Runtime/ParticleSystem/Testing/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace particleworldcollision_tests
{
using physicstestscene::RegisterPhysicsTestClasses;
ORVEX_TEST_CLASS_REGISTRATION(RegisterPhysicsTestClasses);

// Counts the "OnParticleCollision" messages its game object receives.
class ParticleCollisionProbe : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(ParticleCollisionProbe, Component)
public:
    explicit ParticleCollisionProbe(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}
    static void OnCollision(void* receiver, int32_t, MessageData&) { ++static_cast<ParticleCollisionProbe*>(receiver)->received; }
    static void InitializeClass()
    {
        GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kParticleCollision, &OnCollision, GameObject::GetTypeStatic());
    }
    int received = 0;
};
ORVEX_DEFINE_OBJECT_CLASS(ParticleCollisionProbe)

void RegisterParticleWorldCollisionTestClasses()
{
    RegisterObjectClass<ParticleCollisionProbe>("ParticleCollisionProbe", 94802,
                                                ObjectClassOptions{ .initializeClass = &ParticleCollisionProbe::InitializeClass });
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterParticleWorldCollisionTestClasses);

// A job over the test's own settings, state, modules and storage.
ParticleUpdateJob CollisionTestJob(ParticleSystemSettings& settings, ParticleSystemRuntimeState& state, ParticleModuleSet& modules, ParticleStorage& storage)
{
    ParticleUpdateJob job{};
    job.settings = &settings;
    job.state = &state;
    job.modules = &modules;
    job.storage = &storage;
    return job;
}

// Particle slot i (padding slots too): at the position, moving at the velocity with no animated
// velocity, of size 1 and old enough to live.
void PlaceCollidingParticle(ParticleStorage& storage, size_t i, const Vector3f& position, const Vector3f& velocity)
{
    for (int a = 0; a < 3; ++a)
    {
        storage.position[a][i] = position[a];
        storage.velocity[a][i] = velocity[a];
        storage.animatedVelocity[a][i] = 0.0f;
    }
    storage.size[0][i] = 1.0f;
    storage.age[i] = 10.0f;
    storage.invStartLifetime[i] = 1.0f;
}

// One particle 0.1 into the ground's top after this step's integration, falling at 10, collided
// with the world of the given kind; the collider it must report.
void DropParticleOntoTheGround(int32_t collisionMode, int32_t groundID)
{
    struct Case
    {
        const char* name;
        int32_t quality;
        bool messages;
        int32_t qualityBefore; // of an earlier update, which may have made the cache
    };
    for (const Case& c : { Case{ "every particle queried", 0, true, 0 }, Case{ "budgeted, with the cache", 1, true, 1 }, Case{ "no messages", 0, false, 0 },
                           Case{ "every particle queried again after a budgeted update", 0, true, 1 } })
    {
        SCOPED_TRACE(c.name);
        ParticleSystemSettings settings;
        settings.moveWithTransform = kParticleSimulationWorld;
        ParticleSystemRuntimeState state;
        state.rayBudget = 8;
        ParticleModuleSet modules;
        ParticleStorage storage(nullptr);
        ParticleUpdateJob job = CollisionTestJob(settings, state, modules, storage);
        storage.Reserve(1);
        storage.Resize(1);
        // After this step's integration: 0.1 into the box's top, falling at 10.
        for (size_t i = 0; i < storage.GetPaddedCount(); ++i)
            PlaceCollidingParticle(storage, i, Vector3f(0.0f, 0.4f, 0.0f), Vector3f(0.0f, -10.0f, 0.0f));
        CollisionModule& collision = modules.collision;
        collision.enabled = true;
        collision.type = CollisionModule::kTypeWorld;
        collision.quality = c.qualityBefore;
        collision.radiusScale = 0.1f;
        collision.collisionMessages = c.messages;
        collision.collisionMode = collisionMode;
        collision.PrepareUpdate(job);
        collision.quality = c.quality;
        collision.PrepareUpdate(job);
        collision.TransformPlanes(job);
        EXPECT_EQ(collision.GetCache() != nullptr, c.qualityBefore >= 1) << "a cache once made is kept";
        collision.Update(job, storage, 0, 0.05f);
        EXPECT_NEAR(storage.velocity[1][0], 10.0f, 1e-3f) << "bounced";
        EXPECT_GT(storage.position[1][0], 0.5f) << "back above the top";
        ASSERT_EQ(storage.collisionEvents.size(), c.messages ? 1u : 0u);
        if (c.messages)
        {
            EXPECT_EQ(storage.collisionEvents[0].colliderInstanceID, groundID);
            EXPECT_NEAR(storage.collisionEvents[0].normal.y, 1.0f, 1e-4f);
        }
        if (collision.GetCache() != nullptr)
        {
            EXPECT_EQ(collision.GetCache()->GetPlaneCount(), c.quality >= 1 ? 1u : 0u) << "the hit is learnt only by budgeted queries";
        }
    }
}
} // namespace particleworldcollision_tests


TEST(ParticleWorldCollision, AFallingParticleBouncesOffABoxAndRecordsTheCollider)
{
    physicstestscene::PhysicsTestScene scene;
    BoxCollider* box = scene.StaticBox("Ground", Vector3f(0, 0, 0), Vector3f(10, 1, 10));
    scene.Step();
    ASSERT_NE(GetPhysXRaycast(), nullptr);
    particleworldcollision_tests::DropParticleOntoTheGround(0, box->GetInstanceID());
}

TEST(ParticleWorldCollision, AFallingParticleBouncesOffA2DBoxAndRecordsTheCollider)
{
    physics2dtestscene::Physics2DTestScene scene;
    GameObject* ground = scene.Make("Ground");
    BoxCollider2D* box = scene.Add<BoxCollider2D>(ground);
    box->SetSize(Vector2f(10, 1));
    ASSERT_NE(GetPhysics2DManager(), nullptr);
    particleworldcollision_tests::DropParticleOntoTheGround(1, box->GetInstanceID());
}

// The trigger module asks the 2D world about the 2D colliders it is given: of two resting
// particles only the one inside the 2D box is listed inside, the other outside.
TEST(ParticleWorldCollision, ATriggerFindsTheParticlesInsideA2DCollider)
{
    physics2dtestscene::Physics2DTestScene scene;
    GameObject* zone = scene.Make("Pot");
    BoxCollider2D* box = scene.Add<BoxCollider2D>(zone);
    box->SetSize(Vector2f(2, 2));
    ParticleSystemSettings settings;
    settings.moveWithTransform = kParticleSimulationWorld;
    ParticleSystemRuntimeState state;
    ParticleModuleSet modules;
    ParticleStorage storage(nullptr);
    ParticleUpdateJob job = particleworldcollision_tests::CollisionTestJob(settings, state, modules, storage);
    storage.Reserve(2);
    storage.Resize(2);
    for (size_t i = 0; i < storage.GetPaddedCount(); ++i)
    {
        storage.position[0][i] = i == 0 ? 0.3f : 5.0f;
        storage.position[1][i] = 0.2f;
        storage.position[2][i] = 0.0f;
        for (int a = 0; a < 3; ++a)
            storage.velocity[a][i] = storage.animatedVelocity[a][i] = 0.0f;
        storage.size[0][i] = 0.1f;
        storage.age[i] = 1.0f;
        storage.invStartLifetime[i] = 0.5f;
    }
    TriggerModule& trigger = modules.trigger;
    trigger.enabled = true;
    trigger.inside = TriggerModule::kCallback;
    trigger.outside = TriggerModule::kCallback;
    trigger.collisionShape[0] = PPtr<Object>(box);
    trigger.PrepareUpdate(job);
    trigger.Update(job, storage, 0, 0.02f);
    const auto& insideList = storage.triggerLists[ParticleStorage::kTriggerInside];
    const auto& outsideList = storage.triggerLists[ParticleStorage::kTriggerOutside];
    ASSERT_EQ(1u, insideList.size());
    ASSERT_EQ(1u, outsideList.size());
    EXPECT_EQ(0.3f, insideList[0].position.x);
    EXPECT_EQ(5.0f, outsideList[0].position.x);
}

// The collision message goes out once per run of events with the same receiver, the component
// that gets it: a collider's body. The events are sorted stably by the receiver, so two bodies'
// events come apart in the receivers' order while one body's keep the order they were raised in
// whichever of its colliders each hit. Sorted by the collider, the body's events would be regrouped by
// collider and the bodies' runs split apart.
TEST(ParticleWorldCollision, TheEventsAreSortedStablyByTheirReceiver)
{
    physics2dtestscene::Physics2DTestScene scene;
    GameObject* first = scene.Make("FirstBody");
    Rigidbody2D* firstBody = scene.Add<Rigidbody2D>(first);
    firstBody->SetBodyType(kRigidbodyStatic);
    BoxCollider2D* left = scene.Add<BoxCollider2D>(first);
    left->SetSize(Vector2f(3, 1));
    left->SetOffset(Vector2f(-3, 0));
    BoxCollider2D* right = scene.Add<BoxCollider2D>(first);
    right->SetSize(Vector2f(3, 1));
    right->SetOffset(Vector2f(3, 0));
    GameObject* second = scene.Make("SecondBody");
    Rigidbody2D* secondBody = scene.Add<Rigidbody2D>(second);
    secondBody->SetBodyType(kRigidbodyStatic);
    BoxCollider2D* far = scene.Add<BoxCollider2D>(second);
    far->SetSize(Vector2f(3, 1));
    far->SetOffset(Vector2f(12, 0));
    ASSERT_NE(GetPhysics2DManager(), nullptr);

    ParticleSystemSettings settings;
    settings.moveWithTransform = kParticleSimulationWorld;
    ParticleSystemRuntimeState state;
    state.rayBudget = 8;
    ParticleModuleSet modules;
    ParticleStorage storage(nullptr);
    ParticleUpdateJob job = particleworldcollision_tests::CollisionTestJob(settings, state, modules, storage);
    // Far (second body), right, far, left, right (first body): each 0.1 into its box's top after
    // this step, falling at 10.
    const float xs[8] = { 12.0f, 3.0f, 12.5f, -3.0f, 2.5f, 40.0f, 40.0f, 40.0f };
    storage.Reserve(5);
    storage.Resize(5);
    for (size_t i = 0; i < storage.GetPaddedCount(); ++i)
        particleworldcollision_tests::PlaceCollidingParticle(storage, i, Vector3f(xs[i < 8 ? i : 7], 0.4f, 0.0f), Vector3f(0.0f, -10.0f, 0.0f));
    CollisionModule& collision = modules.collision;
    collision.enabled = true;
    collision.type = CollisionModule::kTypeWorld;
    collision.quality = 0;
    collision.radiusScale = 0.1f;
    collision.collisionMessages = true;
    collision.collisionMode = 1;
    collision.PrepareUpdate(job);
    collision.TransformPlanes(job);
    collision.Update(job, storage, 0, 0.05f);

    struct Expected
    {
        const Rigidbody2D* receiver;
        const BoxCollider2D* collider;
        float x;
    };
    // The body of the lower instance ID first; each body's events in the order they were raised
    // (the response runs from the last record to the first, so the last particle's first).
    const Expected firstEvents[3] = { { firstBody, right, 2.5f }, { firstBody, left, -3.0f }, { firstBody, right, 3.0f } };
    const Expected secondEvents[2] = { { secondBody, far, 12.5f }, { secondBody, far, 12.0f } };
    std::vector<Expected> expected;
    if (firstBody->GetInstanceID() < secondBody->GetInstanceID())
    {
        expected.assign(firstEvents, firstEvents + 3);
        expected.insert(expected.end(), secondEvents, secondEvents + 2);
    }
    else
    {
        expected.assign(secondEvents, secondEvents + 2);
        expected.insert(expected.end(), firstEvents, firstEvents + 3);
    }
    ASSERT_EQ(storage.collisionEvents.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        const ParticleCollisionEvent& event = storage.collisionEvents[i];
        EXPECT_EQ(event.receiverInstanceID, expected[i].receiver->GetInstanceID()) << "event " << i;
        EXPECT_EQ(event.colliderInstanceID, expected[i].collider->GetInstanceID()) << "event " << i;
        EXPECT_NEAR(event.intersection.x, expected[i].x, 1e-3f) << "event " << i;
    }
}

// A local simulation under a scaled and sheared emitter turns a world hit's normal by the
// orthonormal rotation of the world-to-local matrix (its first column normalised, the second
// made square to it, the third their cross product), so the normal stays a unit vector and a
// full bounce keeps the particle's speed. A frame whose columns were not square to each other
// would shorten the third axis and the bounce would lose speed.
TEST(ParticleWorldCollision, ALocalSimulationUnderAShearedEmitterBouncesWithAUnitNormal)
{
    physicstestscene::PhysicsTestScene scene;
    BoxCollider* wall = scene.StaticBox("Wall", Vector3f(0, 0, 0), Vector3f(10, 10, 1));
    scene.Step();
    ASSERT_NE(GetPhysXRaycast(), nullptr);

    ParticleSystemSettings settings;
    settings.moveWithTransform = kParticleSimulationLocal;
    ParticleSystemRuntimeState state;
    state.rayBudget = 8;
    // Local to world: x' = 2x + 0.5y; world to local: x = 0.5x' - 0.25y'.
    state.emitterMatrix = Matrix4x4f::identity;
    state.emitterMatrix.Get(0, 0) = 2.0f;
    state.emitterMatrix.Get(0, 1) = 0.5f;
    state.inverseEmitterMatrix = Matrix4x4f::identity;
    state.inverseEmitterMatrix.Get(0, 0) = 0.5f;
    state.inverseEmitterMatrix.Get(0, 1) = -0.25f;
    ParticleModuleSet modules;
    ParticleStorage storage(nullptr);
    ParticleUpdateJob job = particleworldcollision_tests::CollisionTestJob(settings, state, modules, storage);
    storage.Reserve(1);
    storage.Resize(1);
    // 0.1 into the wall's front (z = 0.5) after this step, moving at 10 towards it; the matrices
    // leave z alone, so local and world agree on it.
    for (size_t i = 0; i < storage.GetPaddedCount(); ++i)
        particleworldcollision_tests::PlaceCollidingParticle(storage, i, Vector3f(0.0f, 0.0f, 0.4f), Vector3f(0.0f, 0.0f, -10.0f));
    CollisionModule& collision = modules.collision;
    collision.enabled = true;
    collision.type = CollisionModule::kTypeWorld;
    collision.quality = 0;
    collision.radiusScale = 0.1f;
    collision.collisionMessages = true;
    collision.collisionMode = 0;
    collision.PrepareUpdate(job);
    collision.TransformPlanes(job);
    collision.Update(job, storage, 0, 0.05f);

    ASSERT_EQ(storage.collisionEvents.size(), 1u);
    EXPECT_EQ(storage.collisionEvents[0].colliderInstanceID, wall->GetInstanceID());
    const Vector3f v(storage.velocity[0][0], storage.velocity[1][0], storage.velocity[2][0]);
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 10.0f, 1e-3f) << "a full bounce keeps the speed";
    EXPECT_NEAR(v.z, 10.0f, 1e-3f) << "straight back out of the wall";
}

// The collision message goes to the receiver's game object: a collider on a child of the body
// makes the body's object the receiver, so the body's object gets the message (once for the run
// of both particles' events) and the collider's own object gets none.
TEST(ParticleWorldCollision, TheCollisionMessageGoesToTheReceiversGameObject)
{
    physics2dtestscene::Physics2DTestScene scene;
    GameObject* bodyObject = scene.Make("Body");
    Rigidbody2D* body = scene.Add<Rigidbody2D>(bodyObject);
    body->SetBodyType(kRigidbodyStatic);
    GameObject* ledgeObject = scene.Make("Ledge", Vector3f(0, 0, 0), bodyObject);
    BoxCollider2D* ledge = scene.Add<BoxCollider2D>(ledgeObject);
    ledge->SetSize(Vector2f(6, 1));
    auto* bodyProbe = static_cast<particleworldcollision_tests::ParticleCollisionProbe*>(
        AddComponent(*bodyObject, particleworldcollision_tests::ParticleCollisionProbe::GetTypeStatic()));
    auto* ledgeProbe = static_cast<particleworldcollision_tests::ParticleCollisionProbe*>(
        AddComponent(*ledgeObject, particleworldcollision_tests::ParticleCollisionProbe::GetTypeStatic()));
    ASSERT_NE(GetPhysics2DManager(), nullptr);

    particletest::Systems systems;
    ParticleSystem* system = systems.Make("Falling", true);
    system->GetSettings().moveWithTransform = kParticleSimulationWorld;
    CollisionModule& collision = system->GetModules().collision;
    collision.enabled = true;
    collision.type = CollisionModule::kTypeWorld;
    collision.quality = 0;
    collision.radiusScale = 0.1f;
    collision.collisionMessages = true;
    collision.collisionMode = 1;
    // Two particles 0.1 above the ledge's top, falling at 10: both reach it in a 0.05 s step.
    particletest::AddParticles(system->GetStorage(), 2, Vector3f(-1.0f, 0.6f, 0.0f), Vector3f(0.0f, -10.0f, 0.0f), 10.0f);
    system->GetStorage().position[0][1] = 1.0f;
    system->SimulateNow(0, 0.05f);

    ASSERT_EQ(system->GetStorage().collisionEvents.size(), 2u) << "both particles hit the ledge";
    EXPECT_EQ(system->GetStorage().collisionEvents[0].colliderInstanceID, ledge->GetInstanceID());
    EXPECT_EQ(system->GetStorage().collisionEvents[0].receiverInstanceID, body->GetInstanceID());
    EXPECT_EQ(bodyProbe->received, 1) << "one message for the receiver's run";
    EXPECT_EQ(ledgeProbe->received, 0) << "the collider's own object is not the receiver";
}
