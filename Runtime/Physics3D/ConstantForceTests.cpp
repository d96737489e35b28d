/*
 * Checks that ConstantForce turns a body-relative force into motion along the body's world axes,
 * makes no change with all-zero vectors, and logs a message without a body. The tests call
 * FixedUpdate directly, and the first then steps the scene once to turn the force into velocity.
 */
#include "Runtime/Physics3D/ConstantForce.h"

#include "Runtime/Physics3D/Testing/PhysicsTestScene.h"

#include <cmath>

using namespace physicstestscene;

TEST(ConstantForce, PushesInTheBodysOwnAxesAndLeavesItAloneWhenAllZero)
{
    PhysicsTestScene scene;
    GameObject* go = nullptr;
    Rigidbody* body = scene.BoxBody("Pushed", Vector3f(0, 0, 0), nullptr, &go);
    body->SetUseGravity(false);
    // A quarter turn about y carries the body's own z axis onto world x, so the relative force (0,
    // 0, 1) set below must show up in v.x and leave v.z near zero.
    go->GetTransform().SetRotation(EulerToQuaternion(Vector3f(0, 90.0f * 3.14159265f / 180.0f, 0)));
    ConstantForce* force = scene.Add<ConstantForce>(go);
    // All zero: no kit call, so a sleeping body is not woken.
    body->GetActor()->putToSleep();
    force->FixedUpdate();
    EXPECT_TRUE(body->IsSleeping());

    force->m_RelativeForce = Vector3f(0, 0, 1);
    force->FixedUpdate();
    scene.Step(1);
    const Vector3f v = body->GetVelocity();
    EXPECT_GT(v.x, 0.0f);
    EXPECT_NEAR(0.0f, v.z, 1e-4f);
}

TEST(ConstantForce, WithoutABodyItSaysSoAndAppliesNothing)
{
    PhysicsTestScene scene;
    GameObject* go = scene.Make("Bodiless");
    ConstantForce* force = scene.Add<ConstantForce>(go);
    Rigidbody* body = go->QueryComponent<Rigidbody>();
    // The body is detached from the game object before it is freed, so the object's component list
    // holds no dangling entry when FixedUpdate looks for it.
    go->RemoveComponentAtIndex(size_t(go->GetComponentIndex(body)));
    Object::DestroyAndFree(body);
    force->m_Force = Vector3f(1, 0, 0);
    LogCapture log;
    force->FixedUpdate();
    EXPECT_EQ(1u, log.Count("ConstantForce requires a Rigidbody component, but non is present."));
}
