/*
 * Exercises Rigidbody through its public methods and checks the results both in its own getters
 * and in the kit actor behind it. Each test builds its own PhysicsTestScene, whose destructor
 * destroys the objects made in it and expects the kit scene to hold no actors, so leaks show up as
 * failures too. Forces are read back only after a fixed step, while velocities, poses and mass
 * properties are read straight after the call. The later tests follow collider shapes as bodies
 * are deactivated, destroyed or re-parented.
 */
#include "Runtime/Physics3D/Rigidbody.h"

#include "Runtime/Objects/AnimatorMoveData.h"
#include "Runtime/Physics3D/Testing/PhysicsTestScene.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"

#include <cmath>

namespace rigidbodytests
{
using namespace physicstestscene;
using namespace physx;

TEST(Rigidbody, RefusesBadInertiaAndRotationsOffUnitLength)
{
    PhysicsTestScene scene;
    Rigidbody* body = scene.BoxBody("Body", Vector3f(0, 0, 0));
    {
        LogCapture log;
        const PxVec3 before = body->GetActor()->getMassSpaceInertiaTensor();
        // One zero component is enough for the refusal: the message appears once and the actor
        // keeps its old tensor.
        body->SetInertiaTensor(Vector3f(0, 1, 1));
        EXPECT_EQ(1u, log.Count("Inertia tensor must be larger then zero in all coordinates."));
        EXPECT_EQ(before.y, body->GetActor()->getMassSpaceInertiaTensor().y);
        // Inertia is manual now: a new mass keeps the tensor.
        body->SetInertiaTensor(Vector3f(2, 3, 4));
        body->SetMass(5.0f);
        EXPECT_FLOAT_EQ(3.0f, body->GetActor()->getMassSpaceInertiaTensor().y);
    }
    struct Case
    {
        float length;
        bool accepted;
    };
    // The limit is a difference of less than 0.01 from length 1, probed on both sides: 1.009 and
    // 0.991 pass, 1.011 and 0.989 do not. NAN must be refused as well, although comparisons with
    // it are false.
    const Case cases[] = { { 1.0f, true }, { 1.009f, true }, { 0.991f, true }, { 1.011f, false }, { 0.989f, false }, { NAN, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        // Back to identity before the log capture starts, so that y is 0 unless the second
        // rotation is taken.
        body->SetRotation(Quaternionf::Identity());
        LogCapture log;
        // The quaternion (0, h, 0, h) has length sqrt(2 * h * h), which is exactly c.length.
        const float h = std::sqrt(0.5f) * c.length;
        body->SetRotation(Quaternionf(0, h, 0, h));
        EXPECT_EQ(c.accepted ? 0u : 1u, log.Count("Rotation quaternions must be unit length."));
        EXPECT_EQ(c.accepted, body->GetRotation().y != 0.0f);
    }
}

TEST(Rigidbody, ForceModesScaleByTheMassAsTheyAsk)
{
    PhysicsTestScene scene;
    struct Case
    {
        const char* name;
        int32_t mode;
        float expectedSpeed; // after one step of 0.1 s, for a push of 4 on mass 2
    };
    // With mass 2 and a step of 0.1 s, the push of 4 gives speeds of 0.2, 0.4, 2 and 4. Force and
    // acceleration depend on the step time; force and impulse are divided by the mass.
    const Case cases[] = {
        { "force", kForceMode3DForce, 4.0f / 2.0f * 0.1f },
        { "acceleration", kForceMode3DAcceleration, 4.0f * 0.1f },
        { "impulse", kForceMode3DImpulse, 4.0f / 2.0f },
        { "velocity change", kForceMode3DVelocityChange, 4.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rigidbody* body = scene.BoxBody(c.name, Vector3f(0, 0, 0));
        body->SetUseGravity(false);
        body->SetAngularDrag(0.0f);
        body->SetMass(2.0f);
        body->AddForce(Vector3f(4, 0, 0), c.mode);
        scene.Step(1, 0.1f);
        EXPECT_NEAR(c.expectedSpeed, body->GetVelocity().x, 1e-4f);
        // The next body is made at the same origin, so this one has to go first or the two boxes
        // would overlap and push each other apart.
        DestroyObjectHighLevel(body->GetGameObjectPtr(), true);
    }
}

TEST(Rigidbody, RelativeForcesAndTorquesActInTheBodysFrame)
{
    PhysicsTestScene scene;
    Rigidbody* body = scene.BoxBody("Body", Vector3f(0, 0, 0));
    body->SetUseGravity(false);
    body->SetAngularDrag(0.0f);
    const float h = std::sqrt(0.5f);
    body->SetRotation(Quaternionf(0, h, 0, h)); // +90 degrees about Y: local X is world -Z
    body->AddRelativeForce(Vector3f(2, 0, 0), kForceMode3DVelocityChange);
    body->AddRelativeTorque(Vector3f(3, 0, 0), kForceMode3DVelocityChange);
    // The pushes show in the velocities only once a step has run. Local X points along world -Z,
    // so 2 along it reads as z = -2 and the torque of 3 about it as z = -3.
    scene.Step(1, 0.01f);
    EXPECT_NEAR(-2.0f, body->GetVelocity().z, 1e-3f);
    EXPECT_NEAR(0.0f, body->GetVelocity().x, 1e-3f);
    EXPECT_NEAR(-3.0f, body->GetAngularVelocity().z, 1e-2f);
}

// A vehicles module that counts the mass notices and owns one wheel in slot 3.
struct RecordingVehicles : VehiclesModule
{
    Rigidbody* owner = nullptr;
    Collider* wheel = nullptr;
    int massNotices = 0;
    int wheelShapesDestroyed = 0;
    void OnShapeDestroyed(Collider& collider) override { wheelShapesDestroyed += &collider == wheel ? 1 : 0; }
    // Null for every slot but 3, so a caller has to go past empty slots to find the wheel. A plain
    // box collider serves, since only the pointer is compared.
    Collider* GetWheelCollider(Rigidbody& body, int32_t slot) override { return &body == owner && slot == 3 ? wheel : nullptr; }
    void UpdateSprungMasses(Rigidbody& body) override { massNotices += &body == owner ? 1 : 0; }
};

TEST(Rigidbody, TheVehiclesModuleHearsOfMassChangesAndLosesItsWheelsWithTheActor)
{
    PhysicsTestScene scene;
    GameObject* go = nullptr;
    Rigidbody* body = scene.BoxBody("Body", Vector3f(0, 0, 0), nullptr, &go);
    BoxCollider* wheel = scene.StaticBox("Wheel", Vector3f(5, 0, 0), Vector3f(1, 1, 1));
    RecordingVehicles vehicles;
    vehicles.owner = body;
    vehicles.wheel = wheel;
    VehiclesModule* previous = GetVehiclesModule();
    // Installed after the body is built, so the notices counted next come from the setters called
    // below.
    SetVehiclesModule(&vehicles);
    body->SetMass(3.0f);
    EXPECT_GT(vehicles.massNotices, 0);
    const int before = vehicles.massNotices;
    body->SetInertiaTensorRotation(Quaternionf::Identity());
    EXPECT_GT(vehicles.massNotices, before);
    ASSERT_NE(nullptr, wheel->GetShape());
    // Going out of the scene makes a new actor: the wheel goes with the old one and is built
    // again, on its own.
    go->SetActive(false);
    // Exactly one notice is expected for the wheel's shape, which the collider then replaces. No
    // body sits above the wheel's own game object, so the new shape has no attached body.
    EXPECT_EQ(1, vehicles.wheelShapesDestroyed);
    EXPECT_NE(nullptr, wheel->GetShape());
    EXPECT_EQ(nullptr, wheel->GetAttachedRigidbody());
    // The local module is destroyed before the scene, being declared after it. The scene's
    // destructor still destroys the body, so the previous module must be back in place by then.
    SetVehiclesModule(previous);
}

TEST(Rigidbody, RootMotionMovesKinematicBodiesAndDrivesSimulatedOnes)
{
    PhysicsTestScene scene;
    GameObject* go = nullptr;
    Rigidbody* body = scene.BoxBody("Body", Vector3f(0, 0, 0), nullptr, &go);
    body->SetVelocity(Vector3f(0, -4, 0));
    struct Case
    {
        const char* name;
        float gravityWeight;
        float expectedVelocityY;
    };
    // Without a time manager the frame time is unknown: only the vertical share remains.
    const Case cases[] = { { "animation alone", 0.0f, 0.0f }, { "simulation alone", 1.0f, -4.0f }, { "halves", 0.5f, -2.0f } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        body->SetVelocity(Vector3f(0, -4, 0));
        AnimatorMoveData move;
        move.deltaPosition = Vector3f(0, 1, 0);
        move.gravityWeight = c.gravityWeight;
        // The message carries the address of the move, so the receiver's handled flag is visible
        // here and stays set for the second send.
        MessageData data(&BuiltinTypes::RootMotionData, reinterpret_cast<intptr_t>(&move));
        go->SendMessage(Messages::kAnimatorMoveBuiltin, data);
        EXPECT_TRUE(move.handled);
        EXPECT_NEAR(c.expectedVelocityY, body->GetVelocity().y, 1e-5f);
        // A handled move is not applied twice.
        body->SetVelocity(Vector3f(0, 7, 0));
        go->SendMessage(Messages::kAnimatorMoveBuiltin, data);
        EXPECT_NEAR(7.0f, body->GetVelocity().y, 1e-5f);
    }
    body->SetIsKinematic(true);
    // A fresh move is needed, because one already marked as handled would be ignored. The
    // kinematic body is at x = 2 without a step.
    AnimatorMoveData move;
    move.deltaPosition = Vector3f(2, 0, 0);
    MessageData data(&BuiltinTypes::RootMotionData, reinterpret_cast<intptr_t>(&move));
    go->SendMessage(Messages::kAnimatorMoveBuiltin, data);
    EXPECT_NEAR(2.0f, body->GetPosition().x, 1e-5f);
}

TEST(Rigidbody, OnlyTriggerCollidersGiveAUnitBodyAtTheOrigin)
{
    PhysicsTestScene scene;
    GameObject* go = nullptr;
    Rigidbody* body = scene.BoxBody("Body", Vector3f(0, 0, 0), nullptr, &go);
    BoxCollider* box = go->QueryComponent<BoxCollider>();
    // The box sits off the origin so that the automatic centre of mass follows it to x = 2. The
    // return to the origin below can then only come from the box becoming a trigger.
    box->SetCenter(Vector3f(2, 0, 0));
    body->SetMass(3.0f);
    EXPECT_NEAR(2.0f, body->GetCenterOfMass().x, 1e-5f);
    box->SetIsTrigger(true);
    // Only the mass distribution falls back to unit inertia; the assigned mass of 3 stays.
    EXPECT_FLOAT_EQ(3.0f, body->GetMass());
    EXPECT_EQ(Vector3f(0, 0, 0), body->GetCenterOfMass());
    const PxVec3 inertia = body->GetActor()->getMassSpaceInertiaTensor();
    EXPECT_FLOAT_EQ(1.0f, inertia.x);
    EXPECT_FLOAT_EQ(1.0f, inertia.z);
}

TEST(Rigidbody, ColliderShapesMoveToTheNextBodyUpWhenTheirBodyGoes)
{
    PhysicsTestScene scene;
    GameObject* parent = nullptr;
    Rigidbody* parentBody = scene.BoxBody("Parent", Vector3f(0, 0, 0), nullptr, &parent);
    GameObject* child = scene.Make("Child", Vector3f(3, 0, 0), parent);
    Rigidbody* childBody = scene.Add<Rigidbody>(child);
    BoxCollider* box = scene.Add<BoxCollider>(child);
    ASSERT_EQ(childBody, box->GetAttachedRigidbody());
    // Destroys only the component: the child object and its box live on, and the box must find the
    // parent's body by searching upwards.
    DestroyObjectHighLevel(childBody, true);
    EXPECT_EQ(parentBody, box->GetAttachedRigidbody());
    // Re-parenting away from every body makes it static.
    child->GetTransform().SetParent(nullptr);
    ASSERT_NE(nullptr, box->GetShape());
    EXPECT_EQ(nullptr, box->GetAttachedRigidbody());
    EXPECT_EQ(PxActorType::eRIGID_STATIC, box->GetShape()->getActor()->getType());
}

TEST(Rigidbody, DeactivatingAndReactivatingKeepsTheVelocity)
{
    PhysicsTestScene scene;
    GameObject* go = nullptr;
    Rigidbody* body = scene.BoxBody("Body", Vector3f(0, 0, 0), nullptr, &go);
    body->SetUseGravity(false);
    body->SetVelocity(Vector3f(0, 0, 3));
    // Both switches replace or move the actor, so the velocity has to be carried across. No step
    // runs in between, so the 3 read at the end is the value set above.
    go->SetActive(false);
    EXPECT_FALSE(body->IsInScene());
    go->SetActive(true);
    EXPECT_TRUE(body->IsInScene());
    EXPECT_NEAR(3.0f, body->GetVelocity().z, 1e-5f);
    ASSERT_NE(nullptr, go->QueryComponent<BoxCollider>()->GetShape());
    EXPECT_EQ(body, go->QueryComponent<BoxCollider>()->GetAttachedRigidbody());
}
} // namespace rigidbodytests
