/*
 * Checks the 2D joint components through what they leave in a physics world: which library joint
 * gets built, with which values, and when it goes away. Each test makes its own scene, adds joints
 * to game objects, then changes settings or steps the world. Results are read from three places
 * that must agree: the component's library joint pointer, the world's joint count, and the log or
 * recorded messages. Plain public fields take effect only at the next rebuild, so tests that write
 * one call RecreateLibraryJoint themselves.
 */
#include "Runtime/Physics2D/Joint2D.h"

#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/Library/b2Body.h"
#include "Runtime/Physics2D/Library/b2Joint.h"
#include "Runtime/Physics2D/Library/b2JointKinds.h"
#include "Runtime/Physics2D/Testing/Physics2DTestScene.h"

#include <cmath>

namespace joint2dtests
{
using namespace physics2dtestscene;

TEST(Physics2DJointComponents, AJointOntoItsOwnBodyIsRefused)
{
    Physics2DTestScene scene;
    GameObject* go = scene.Make("Lonely hinge");
    HingeJoint2D* hinge = scene.Add<HingeJoint2D>(go);
    ASSERT_NE(nullptr, hinge->GetLibraryJoint());
    // Capturing starts after the first successful build, so the count covers only the refused one.
    LogCapture log;
    hinge->SetConnectedBody(go->QueryComponent<Rigidbody2D>());
    EXPECT_EQ(nullptr, hinge->GetLibraryJoint());
    EXPECT_EQ(1u, log.Count("Cannot create 2D joint on 'Lonely hinge' as it connects to itself.\n"));
    // A null pointer alone could mean the component merely forgot its joint; the world's count
    // proves that the earlier joint onto the ground body was destroyed too.
    EXPECT_EQ(0, scene.world->GetJointCount());
}

TEST(Physics2DJointComponents, BuildsFollowEachKindsRules)
{
    Physics2DTestScene scene;
    {
        SCOPED_TRACE("an automatic distance between coincident anchors");
        DistanceJoint2D* distance = scene.Add<DistanceJoint2D>(scene.Make("Distance"));
        ASSERT_NE(nullptr, distance->GetLibraryJoint());
        // Without a connected body the automatic anchor lands on the joint's own anchor, so the
        // measured distance is 0. It is raised to 0.005, and that value is written back to the
        // component as well as given to the library.
        EXPECT_FLOAT_EQ(0.005f, distance->m_Distance);
        EXPECT_FLOAT_EQ(0.005f, static_cast<b2DistanceJoint*>(distance->GetLibraryJoint())->GetLength());
        distance->m_MaxDistanceOnly = true;
        distance->RecreateLibraryJoint(false);
        // The flag selects another library kind, so casting this joint to b2DistanceJoint would no
        // longer be valid.
        EXPECT_EQ(e_ropeJoint, distance->GetLibraryJoint()->GetType());
    }
    {
        SCOPED_TRACE("a wheel without a connected body");
        WheelJoint2D* wheel = scene.Add<WheelJoint2D>(scene.Make("Wheel"));
        EXPECT_EQ(nullptr, wheel->GetLibraryJoint());
        GameObject* axle = scene.Make("Axle", Vector3f(0, -1, 0));
        // Setting the connected body is enough to build the joint; no explicit rebuild is needed.
        wheel->SetConnectedBody(scene.Add<Rigidbody2D>(axle));
        ASSERT_NE(nullptr, wheel->GetLibraryJoint());
        // Suspension angle 90 gives the axis (0, 1).
        const b2Vec2 axis = static_cast<b2WheelJoint*>(wheel->GetLibraryJoint())->GetLocalAxisA();
        EXPECT_NEAR(0.0f, axis.x, 1e-6f);
        EXPECT_NEAR(1.0f, axis.y, 1e-6f);
    }
    {
        SCOPED_TRACE("a hinge whose limits are given the wrong way round");
        HingeJoint2D* hinge = scene.Add<HingeJoint2D>(scene.Make("Hinge"));
        JointAngleLimits2D limits;
        limits.m_LowerAngle = 45.0f;
        limits.m_UpperAngle = -45.0f;
        hinge->SetLimits(limits);
        hinge->RecreateLibraryJoint(false);
        const b2RevoluteJoint* revolute = static_cast<const b2RevoluteJoint*>(hinge->GetLibraryJoint());
        EXPECT_NEAR(-45.0f * kDegreesToRadians2D, revolute->GetLowerLimit(), 1e-6f);
        EXPECT_NEAR(45.0f * kDegreesToRadians2D, revolute->GetUpperLimit(), 1e-6f);
        // Only the library joint gets the ordered pair, -45 to 45 degrees in radians. The
        // component keeps 45 as its lower angle, so reading the setting back returns what was set.
        EXPECT_EQ(45.0f, hinge->m_AngleLimits.m_LowerAngle);
    }
}

TEST(Physics2DJointComponents, AJointBreaksOnceEvenWhenItsHandlerDestroysIt)
{
    Physics2DTestScene scene;
    GameObject* go = scene.Make("Pendulum", Vector3f(0, 2, 0));
    scene.Add<BoxCollider2D>(go);
    HingeJoint2D* hinge = scene.Add<HingeJoint2D>(go);
    hinge->SetAnchor(Vector2f(1, 0));
    // With a threshold of 0, the first reaction above zero breaks the joint, so one step suffices.
    hinge->SetBreakForce(0.0f);
    // The handler frees the hinge during the step, so later checks look it up by ID and never
    // through the pointer.
    const int32_t id = hinge->GetInstanceID();
    Physics2DMessageRecorder* recorder = scene.Add<Physics2DMessageRecorder>(go);
    recorder->onMessage = [](Physics2DMessageRecorder& self, const Physics2DMessageRecorder::Received& message) {
        if (message.message != "OnJointBreak2D")
            return;
        // What a handler's destruction does once it takes effect.
        const uint32_t saved = SetImmediateDestroyForbidden(0);
        // The argument arrives as a const void pointer to the breaking joint, hence the two casts.
        DestroyObjectHighLevel(static_cast<Joint2D*>(const_cast<void*>(message.argument)));
        SetImmediateDestroyForbidden(saved);
        (void)self;
    };
    LogCapture log;
    scene.Step();
    EXPECT_EQ(1u, recorder->Count("OnJointBreak2D"));
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
    EXPECT_EQ(0, scene.world->GetJointCount());
    EXPECT_TRUE(log.Entries().empty());
    // A second step shows that the destroyed joint is not visited or reported again.
    scene.Step();
    EXPECT_EQ(1u, recorder->Count("OnJointBreak2D"));
}

TEST(Physics2DJointComponents, OnlyAFiniteThresholdAboveTheReactionBreaks)
{
    struct Case
    {
        const char* name;
        float breakForce, breakTorque;
        bool breaks;
    };
    // The hinge holds the body against gravity, so its reaction is about the body's weight. That
    // passes 1 but not 1000, and infinity switches a threshold off.
    const Case cases[] = {
        { "both thresholds infinite", Joint2D::kInfinity, Joint2D::kInfinity, false },
        { "a force threshold below the weight", 1.0f, Joint2D::kInfinity, true },
        { "a force threshold above the weight", 1000.0f, Joint2D::kInfinity, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Physics2DTestScene scene;
        GameObject* go = scene.Make("Weight", Vector3f(0, 2, 0));
        scene.Add<BoxCollider2D>(go);
        HingeJoint2D* hinge = scene.Add<HingeJoint2D>(go);
        hinge->SetBreakForce(c.breakForce);
        hinge->SetBreakTorque(c.breakTorque);
        Physics2DMessageRecorder* recorder = scene.Add<Physics2DMessageRecorder>(go);
        scene.Step(3);
        EXPECT_EQ(c.breaks ? 1u : 0u, recorder->Count("OnJointBreak2D"));
        // The broken joint's component is removed as well, so the test queries the game object
        // instead of using the hinge pointer.
        EXPECT_EQ(c.breaks, go->QueryComponent<HingeJoint2D>() == nullptr);
    }
}

TEST(Physics2DJointComponents, DestroyingAConnectedBodyLeavesNoJointBehind)
{
    Physics2DTestScene scene;
    GameObject* a = scene.Make("A");
    GameObject* b = scene.Make("B", Vector3f(2, 0, 0));
    HingeJoint2D* hinge = scene.Add<HingeJoint2D>(a);
    hinge->SetConnectedBody(scene.Add<Rigidbody2D>(b));
    ASSERT_NE(nullptr, hinge->GetLibraryJoint());
    // Deactivating the connected game object already tears the joint down, although the hinge's
    // own object stays active.
    b->Deactivate();
    EXPECT_EQ(nullptr, hinge->GetLibraryJoint());
    EXPECT_EQ(0, scene.world->GetJointCount());
    scene.Step();
}
} // namespace joint2dtests

namespace joint2dtests
{
// A fixed joint keeps the rest angle it was first made with across a disable and enable, even
// when its body was turned meanwhile; destroying and adding the component starts afresh.
TEST(Physics2DJointComponents, AFixedJointKeepsItsFirstRestAngleAcrossADisable)
{
    Physics2DTestScene scene;
    GameObject* go = scene.Make("Door");
    FixedJoint2D* weld = scene.Add<FixedJoint2D>(go);
    ASSERT_NE(nullptr, weld->GetLibraryJoint());
    EXPECT_NEAR(0.0f, static_cast<b2WeldJoint*>(weld->GetLibraryJoint())->GetReferenceAngle(), 1e-6f);
    weld->SetEnabled(false);
    EXPECT_EQ(nullptr, weld->GetLibraryJoint());
    // The turn happens while no library joint exists, so a rest angle measured anew on enabling
    // would be -0.5 instead of 0.
    go->GetTransform().SetRotation(EulerToQuaternion(Vector3f(0, 0, 0.5f)));
    weld->SetEnabled(true);
    ASSERT_NE(nullptr, weld->GetLibraryJoint());
    EXPECT_NEAR(0.0f, static_cast<b2WeldJoint*>(weld->GetLibraryJoint())->GetReferenceAngle(), 1e-6f);
    DestroyObjectHighLevel(weld, true);
    FixedJoint2D* fresh = scene.Add<FixedJoint2D>(go);
    ASSERT_NE(nullptr, fresh->GetLibraryJoint());
    // The remembered angle died with the old component. The new one measures the ground's angle
    // minus its own body's: 0 - 0.5 = -0.5 radians.
    EXPECT_NEAR(-0.5f, static_cast<b2WeldJoint*>(fresh->GetLibraryJoint())->GetReferenceAngle(), 1e-5f);
}
} // namespace joint2dtests
