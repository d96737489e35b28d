/*
 * Checks the fixed step and the pose work around it through the Transforms, the manager's lists
 * and the log. Tests step a scene, some then call Interpolate or RestoreInterpolatedPoses
 * directly, and compare the kit's pose with the one shown. The later tests go through the player
 * loop's callbacks and through job workers. Those touch process-wide state such as the time
 * manager slot, the playing flag, the callback table and the job queue, which each of them puts
 * back at its end.
 */
#include "Runtime/Physics3D/PhysicsManager.h"

#include "Runtime/Physics3D/Testing/PhysicsTestScene.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Threads/JobSystem.h"

#include <cmath>

namespace physicssteptests
{
using namespace physicstestscene;
using namespace physx;

TEST(PhysicsStep, OnlyStaticCollidersAreNeitherSteppedNorWrittenBack)
{
    PhysicsTestScene scene;
    GameObject* floor = nullptr;
    scene.StaticBox("Floor", Vector3f(0, 0, 0), Vector3f(10, 1, 10), &floor);
    GameObject* wall = nullptr;
    scene.StaticBox("Wall", Vector3f(0, 0.5f, 0), Vector3f(1, 1, 1), &wall);
    PhysicsMessageRecorder* recorder = scene.Add<PhysicsMessageRecorder>(wall);
    // The two boxes overlap, with the floor's top at 0.5 and the wall reaching from 0 to 1. Still
    // there is no message, as the step returns false before it simulates.
    EXPECT_FALSE(scene.Step(3));
    EXPECT_TRUE(recorder->received.empty());
    EXPECT_EQ(Vector3f(0, 0.5f, 0), wall->GetTransform().GetPosition());
}

TEST(PhysicsStep, BodiesFallAndAreWrittenBackParentsFirst)
{
    PhysicsTestScene scene;
    GameObject* root = scene.Make("Root");
    GameObject *parent = nullptr, *child = nullptr;
    Rigidbody* parentBody = scene.BoxBody("Parent", Vector3f(0, 10, 0), root, &parent);
    Rigidbody* childBody = scene.BoxBody("Child", Vector3f(3, 10, 0), parent, &child);
    // The depth is the number of ancestors: Root is 0, Parent 1 and Child 2.
    ASSERT_EQ(1u, scene.manager->GetDepthList(1).size());
    EXPECT_EQ(parentBody, scene.manager->GetDepthList(1)[0]);
    ASSERT_EQ(1u, scene.manager->GetDepthList(2).size());
    EXPECT_EQ(childBody, scene.manager->GetDepthList(2)[0]);

    std::vector<int32_t> order;
    // The log is a global pointer to this local vector, so it is reset right after the step,
    // before the vector goes out of scope.
    TransformChangeLog() = &order;
    EXPECT_TRUE(scene.Step());
    TransformChangeLog() = nullptr;
    ASSERT_FALSE(order.empty());
    // Only the two ends are compared; what is logged between them is left open.
    EXPECT_EQ(parent->GetInstanceID(), order.front());
    EXPECT_EQ(child->GetInstanceID(), order.back());
    EXPECT_LT(parent->GetTransform().GetPosition().y, 10.0f);
    EXPECT_LT(child->GetTransform().GetPosition().y, 10.0f);
}

TEST(PhysicsStep, TooDeepHierarchiesShareTheLastDepthList)
{
    PhysicsTestScene scene;
    GameObject* parent = nullptr;
    // The first round has no parent and makes the root. After 63 rounds the body added below has
    // 63 ancestors and so depth 63, the last list.
    for (int i = 0; i < 63; ++i)
        parent = scene.Make("Ancestor", Vector3f(0, 0, 0), parent);
    LogCapture log;
    Rigidbody* body = scene.BoxBody("Deep", Vector3f(0, 5, 0), parent);
    EXPECT_TRUE(log.Contains("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange"));
    ASSERT_EQ(1u, scene.manager->GetDepthList(63).size());
    EXPECT_EQ(body, scene.manager->GetDepthList(63)[0]);
}

TEST(PhysicsStep, InterpolationGoesFromThePreviousPoseAndNeverPastTheCurrent)
{
    PhysicsTestScene scene;
    GameObject* go = nullptr;
    Rigidbody* body = scene.BoxBody("Body", Vector3f(0, 10, 0), nullptr, &go);
    body->SetInterpolation(kRigidbodyInterpolate);
    const float dt = 1.0f / 60.0f;
    // After the third step the record holds the pose from before that step, while the body's own
    // position is the one after it.
    scene.Step(3, dt);
    ASSERT_NE(nullptr, body->GetInterpolationRecord());
    const float previous = body->GetInterpolationRecord()->previousPosition.y;
    const float current = body->GetPosition().y;
    // The body must have moved, or the cases below could not tell one pose from the other.
    ASSERT_LT(current, previous);
    struct Case
    {
        float elapsed;
        float expected;
    };
    // A frame exactly on a fixed step shows the previous pose.
    const Case cases[] = { { 0.0f, previous }, { 0.5f * dt, 0.5f * (previous + current) }, { dt, current }, { 3.0f * dt, current } };
    // Half a step in gives the mean of both poses. Three steps in, t is clamped to 1 and the
    // current pose stays.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.elapsed);
        scene.manager->Interpolate(c.elapsed, dt);
        EXPECT_NEAR(c.expected, go->GetTransform().GetPosition().y, 1e-4f);
    }
    // A body whose pose was assigned since the step is left alone.
    body->SetPosition(Vector3f(0, 20, 0));
    // Assigning the pose causes the record to be skipped, so the Transform must keep whatever it
    // shows now instead of being blended from an outdated start.
    const Vector3f shown = go->GetTransform().GetPosition();
    scene.manager->Interpolate(0.5f * dt, dt);
    EXPECT_EQ(shown, go->GetTransform().GetPosition());
}

TEST(PhysicsStep, ExtrapolationRunsAheadByTheVelocity)
{
    PhysicsTestScene scene;
    GameObject* go = nullptr;
    Rigidbody* body = scene.BoxBody("Body", Vector3f(0, 10, 0), nullptr, &go);
    body->SetInterpolation(kRigidbodyExtrapolate);
    // Without gravity the velocity stays as set, so the distance run ahead can be worked out.
    body->SetUseGravity(false);
    body->SetVelocity(Vector3f(2, 0, 0));
    scene.Step();
    const float x = body->GetPosition().x;
    scene.manager->Interpolate(0.01f, 1.0f / 60.0f);
    // Velocity 2 for 0.01 seconds is 0.02 beyond the kit's own position.
    EXPECT_NEAR(x + 0.02f, go->GetTransform().GetPosition().x, 1e-4f);
}

TEST(PhysicsStep, FrozenRotationAxesLoseTheirInertiaAndSpin)
{
    PhysicsTestScene scene;
    Rigidbody* body = scene.BoxBody("Body", Vector3f(0, 10, 0));
    body->SetUseGravity(false);
    body->SetAngularVelocity(Vector3f(0, 4, 0));
    // Set after the spin on purpose: freezing has to stop a rotation that is already there, and
    // the two checks below see it done before any step.
    body->SetConstraints(kRigidbodyFreezeRotationY);
    // The kit takes a zero inertia as infinite, so no torque can turn the body about that axis.
    EXPECT_FLOAT_EQ(0.0f, body->GetActor()->getMassSpaceInertiaTensor().y);
    EXPECT_NEAR(0.0f, body->GetAngularVelocity().y, 1e-5f);
    for (int step = 0; step < 3; ++step)
    {
        SCOPED_TRACE(step);
        // A torque on the frozen axis in each round: the step applies the constraints again, and
        // the result has to hold every time, not just after the first.
        body->AddTorque(Vector3f(0, 50, 0));
        scene.Step();
        EXPECT_FLOAT_EQ(0.0f, body->GetActor()->getMassSpaceInertiaTensor().y);
        EXPECT_NEAR(0.0f, body->GetAngularVelocity().y, 1e-5f);
        // The free axes must keep their inertia.
        EXPECT_GT(body->GetActor()->getMassSpaceInertiaTensor().x, 0.0f);
    }
}

TEST(PhysicsStep, FrozenPositionAxesKeepTheTransformsCoordinate)
{
    PhysicsTestScene scene;
    GameObject* go = nullptr;
    Rigidbody* body = scene.BoxBody("Body", Vector3f(0, 10, 0), nullptr, &go);
    // Gravity is left on, so without the constraint the height would drop within the five steps.
    body->SetConstraints(kRigidbodyFreezePositionY);
    body->SetVelocity(Vector3f(1, 0, 0));
    scene.Step(5);
    EXPECT_NEAR(10.0f, go->GetTransform().GetPosition().y, 1e-4f);
    EXPECT_GT(go->GetTransform().GetPosition().x, 0.0f);
}

TEST(PhysicsStep, AKinematicBodyDrivenByItsTransformKeepsIt)
{
    PhysicsTestScene scene;
    GameObject* go = nullptr;
    Rigidbody* body = scene.BoxBody("Body", Vector3f(0, 10, 0), nullptr, &go);
    body->SetIsKinematic(true);
    go->GetTransform().SetPosition(Vector3f(1, 2, 3));
    // Moving the Transform of a kinematic body makes it the source of the pose, which is what the
    // write-back looks at to leave the body out.
    EXPECT_TRUE(body->IsKinematicTargetFromTransform());
    scene.Step(2);
    // Compared exactly: nothing is written back, so no rounding can creep in.
    EXPECT_EQ(Vector3f(1, 2, 3), go->GetTransform().GetPosition());
}

TEST(PhysicsStep, ABoxBodyComesToRestOnAStaticFloor)
{
    PhysicsTestScene scene;
    scene.StaticBox("Floor", Vector3f(0, -0.5f, 0), Vector3f(20, 1, 20));
    GameObject* go = nullptr;
    scene.BoxBody("Cube", Vector3f(0, 3, 0), nullptr, &go);
    scene.Step(150);
    // The floor's top is at 0 and the cube's half height is 0.5. The tolerance leaves room for the
    // way the kit settles contacts.
    EXPECT_NEAR(0.5f, go->GetTransform().GetPosition().y, 0.05f);
}

TEST(PhysicsStep, NegativeScaleIsMadePositiveAndItsWarningPrintedOnce)
{
    // The warning goes through LogMessageOnce, so the scope is opened before anything here can
    // post it.
    LogOnceScope once;
    PhysicsTestScene scene;
    GameObject* go = scene.Make("Mirrored");
    go->GetTransform().SetLocalScale(Vector3f(-2, 1, 1));
    BoxCollider* box = scene.Add<BoxCollider>(go);
    PxBoxGeometry geometry;
    ASSERT_TRUE(box->GetShape()->getBoxGeometry(geometry));
    // A scale of -2 on a size of 1 gives a half extent of 1, without the sign.
    EXPECT_FLOAT_EQ(1.0f, geometry.halfExtents.x);
    EXPECT_FLOAT_EQ(0.5f, geometry.halfExtents.y);
    EXPECT_FLOAT_EQ(0.5f, geometry.halfExtents.z);
    box->SetSize(Vector3f(1, 1, 1));
    // Adding the collider and setting its size both work out the extents, but the record can be
    // linked only once.
    EXPECT_EQ(1u, scene.manager->GetPendingShapeMessageCount());
    LogCapture log;
    scene.Step();
    // The first step unlinked the record, so this posts it again. The second step takes it off the
    // list too, but the text has been printed already, hence one line in the log and nothing
    // pending.
    box->SetSize(Vector3f(1, 1, 1));
    scene.Step();
    EXPECT_EQ(1u, log.Count("BoxColliders does not support negative scale or size."));
    EXPECT_EQ(0u, scene.manager->GetPendingShapeMessageCount());
}
} // namespace physicssteptests

namespace physicssteptests
{
TEST(PhysicsStep, RestoringInterpolatedPosesPutsTheKitPoseBack)
{
    PhysicsTestScene scene;
    GameObject* go = nullptr;
    Rigidbody* body = scene.BoxBody("Body", Vector3f(0, 10, 0), nullptr, &go);
    body->SetInterpolation(kRigidbodyInterpolate);
    scene.Step(2);
    // An elapsed time of 0 shows the previous pose, which for a falling body lies above the
    // current one. Without that gap the restore would have nothing to undo.
    scene.manager->Interpolate(0.0f, 1.0f / 60.0f);
    ASSERT_GT(go->GetTransform().GetPosition().y, body->GetPosition().y);
    scene.manager->RestoreInterpolatedPoses();
    EXPECT_NEAR(body->GetPosition().y, go->GetTransform().GetPosition().y, 1e-5f);
}

TEST(PhysicsStep, ThePlayerLoopSlotsStepOnlyWhileTheWorldPlays)
{
    PhysicsTestScene scene;
    TimeManager* time = Object::Produce<TimeManager>();
    time->ResetToDefaults();
    // Kept so that the slot can be given back before the test's own manager is freed; the slot
    // must not be left pointing at a freed object.
    Object* previousTime = FindGameManager(kTimeManagerSlot);
    SetGameManager(kTimeManagerSlot, time);
    GameObject* go = nullptr;
    scene.BoxBody("Body", Vector3f(0, 10, 0), nullptr, &go);
    const PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    ASSERT_NE(nullptr, callbacks[kPlayerLoopPhysicsFixedUpdate]);
    ASSERT_NE(nullptr, callbacks[kPlayerLoopPhysicsPreFixedSteps]);
    ASSERT_NE(nullptr, callbacks[kPlayerLoopPhysicsUpdate]);
    const bool wasPlaying = IsWorldPlayingThisFrame();
    SetIsWorldPlayingThisFrame(false);
    // While the world is not playing, the callback must leave the body where it is, to the last
    // bit.
    callbacks[kPlayerLoopPhysicsFixedUpdate]();
    EXPECT_EQ(10.0f, go->GetTransform().GetPosition().y);
    SetIsWorldPlayingThisFrame(true);
    // The order of a frame: restore the simulated poses, step, then show the poses for the frame.
    callbacks[kPlayerLoopPhysicsPreFixedSteps]();
    callbacks[kPlayerLoopPhysicsFixedUpdate]();
    callbacks[kPlayerLoopPhysicsUpdate]();
    EXPECT_LT(go->GetTransform().GetPosition().y, 10.0f);
    SetIsWorldPlayingThisFrame(wasPlaying);
    SetGameManager(kTimeManagerSlot, previousTime);
    Object::DestroyAndFree(time);
}

// A host that rebuilt the player loop's table after the physics started (a table saved before
// and put back after) empties the world's slots: the next physics manager puts them back.
TEST(PhysicsStep, ATableRebuiltAfterThePhysicsStartedGetsTheStepsBackWithTheNextManager)
{
    {
        // Starts the physics once and lets the scene go, so the scene further down is not the
        // first to set up the callbacks.
        PhysicsTestScene started;
    }
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    // A copy of the whole table, not a reference, since the slots are emptied next and put back at
    // the end.
    const PlayerLoopCallbacks saved = callbacks;
    const int slots[] = { kPlayerLoopPhysicsPreFixedSteps, kPlayerLoopPhysicsFixedUpdate, kPlayerLoopPhysicsUpdate };
    for (int slot : slots)
        callbacks[slot] = nullptr;
    {
        PhysicsTestScene scene;
        for (int slot : slots)
            EXPECT_NE(nullptr, callbacks[slot]) << "slot " << slot;
    }
    callbacks = saved;
}

// The kit's step runs on the engine's job workers while the main thread helps; the reports
// still arrive on the main thread, inside the fetch.
TEST(PhysicsStep, AStepOnTheJobWorkersDeliversItsMessagesOnTheMainThread)
{
    // Two workers. The scene lives in the inner block so that it is gone before the queue is
    // destroyed.
    CreateJobQueue("Physics Step Jobs", "Worker Thread", 2);
    {
        PhysicsTestScene scene;
        scene.StaticBox("Floor", Vector3f(0, -0.5f, 0), Vector3f(10, 1, 10));
        GameObject* go = nullptr;
        scene.BoxBody("Box", Vector3f(0, 0.6f, 0), nullptr, &go);
        const PhysicsMessageRecorder& recorder = *go->QueryComponent<PhysicsMessageRecorder>();
        // The box starts 0.1 above the floor. The loop stops at the first enter, so a count of
        // exactly 1 can be asserted afterwards.
        for (int i = 0; i < 60 && recorder.Count("OnCollisionEnter") == 0; ++i)
            EXPECT_TRUE(scene.Step());
        ASSERT_EQ(1u, recorder.Count("OnCollisionEnter"));
        for (const PhysicsMessageRecorder::Received& r : recorder.received)
            EXPECT_TRUE(r.onMainThread) << r.message;
        EXPECT_LT(go->GetTransform().GetPosition().y, 0.6f);
    }
    DestroyJobQueue();
}
} // namespace physicssteptests
