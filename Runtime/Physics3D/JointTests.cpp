/*
 * Tests how joint components build, update, break and drop their PhysX joints, by running small
 * scenes and reading the kit joint back. A scene gets a body and a joint component, settings go in
 * through setters or directly into fields, and the kit joint behind GetKitJoint is then compared
 * with the expected frames, flags and limits. Direct field writes need CheckConsistency or Create
 * before the kit sees them, while the setters reach it themselves. The break tests step the
 * simulation and count the messages a receiver component collected on the same game object.
 */
#include "Runtime/Physics3D/Joint.h"

#include "Runtime/Mono/ScriptComponentHelpers.h"
#include "Runtime/Physics3D/Testing/PhysicsTestScene.h"
#include "Runtime/PlayerLoop/DelayedCallManager.h"

#include <cmath>
#include <functional>
#include <cstring>

namespace jointtests
{
using namespace physicstestscene;
using namespace physx;
using Orvex::JointRadians;

// Records the "OnJointBreak" forces its game object receives; may destroy the joint as a
// script would from inside the message.
class JointBreakReceiver : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(JointBreakReceiver, Component)
public:
    explicit JointBreakReceiver(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}
    // The break force travels as the raw bits of a float inside the message's integer payload, so
    // it is copied back bit by bit. A numeric cast would turn the bit pattern into a meaningless
    // large number.
    static void OnBreak(void* receiver, int32_t, MessageData& data)
    {
        JointBreakReceiver& self = *static_cast<JointBreakReceiver*>(receiver);
        float force;
        const int32_t bits = int32_t(data.data);
        std::memcpy(&force, &bits, sizeof(force));
        self.forces.push_back(force);
        // Destruction is queued, not immediate, so the joint still exists while its own message is
        // being handled. It needs a DelayedCallManager in the manager slot, which the test using
        // it installs first.
        if (self.destroyInHandler != nullptr)
            DestroyObjectDelayed(self.destroyInHandler, 0.0f);
        if (self.deactivateInHandler != nullptr)
            self.deactivateInHandler->Deactivate();
    }
    // Hooks OnBreak to the joint break message for this class. It runs through the options given
    // at registration, so without that hook the receiver would stay silent.
    static void InitializeClass()
    {
        GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kJointBreak, &OnBreak, Messages::kJointBreak.parameterType);
    }
    // One entry for each message, in order of arrival, so the size is also the number of
    // announcements.
    std::vector<float> forces;
    // Null means the handler leaves the object alone; the test sets it before stepping.
    Object* destroyInHandler = nullptr;
    GameObject* deactivateInHandler = nullptr;
};
ORVEX_DEFINE_OBJECT_CLASS(JointBreakReceiver)

void RegisterJointTestClasses()
{
    ObjectClassOptions options;
    options.initializeClass = &JointBreakReceiver::InitializeClass;
    RegisterObjectClass<JointBreakReceiver>("JointBreakReceiver", 99360, options);
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterJointTestClasses);

void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-4f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}


// Takes the game object's body away without the component rules, as a stored scene can.
void RemoveBody(GameObject& go)
{
    // The game object must have a Rigidbody. It is taken out of the component list before it is
    // freed, so that the list never holds a pointer to a destroyed component.
    Rigidbody* body = go.QueryComponent<Rigidbody>();
    go.RemoveComponentAtIndex(size_t(go.GetComponentIndex(body)));
    Object::DestroyAndFree(body);
}
} // namespace jointtests

using namespace jointtests;

// Checks the direction vectors a joint reports when its axis or anchor gives no usable direction
// of its own.
TEST(Joint, AxesFallBackToFixedVectorsWhenDegenerate)
{
    PhysicsTestScene scene;
    GameObject* go = scene.Make("Hinge");
    scene.Add<Rigidbody>(go);
    Orvex::HingeJoint* joint = scene.Add<Orvex::HingeJoint>(go);
    struct Case
    {
        const char* name;
        Vector3f axis, anchor;
        Vector3f expectedAxis, expectedSecondary;
    };
    // The secondary axis is the cross product of axis and anchor: (1,0,0) x (0,1,0) gives (0,0,1).
    // In the second case (0,0,2) is normalised to (0,0,1), and the parallel anchor makes the
    // product zero, so a fixed vector takes its place. A zero axis falls back to x, with y as
    // secondary.
    const Case cases[] = {
        { "zero axis", Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0) },
        { "anchor along the axis, axis mostly z", Vector3f(0, 0, 2), Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, -1, 0) },
        { "axis cross anchor", Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        joint->SetAxis(c.axis);
        joint->SetAnchor(c.anchor);
        Vector3f anchor, axis, secondary;
        joint->GetGlobalAnchorAndAxes(anchor, axis, secondary);
        ExpectNear(c.expectedAxis, axis);
        ExpectNear(c.expectedSecondary, secondary);
    }
}

// Follows one hinge from creation through setting changes and two rounds of deactivation, reading
// the result from the kit joint itself.
TEST(Joint, KitJointTakesTheCommonSettingsAndBothFramesOnEveryActivation)
{
    PhysicsTestScene scene;
    GameObject* go = scene.Make("Hinge", Vector3f(0, 2, 0));
    Rigidbody* body = scene.Add<Rigidbody>(go);
    scene.Add<BoxCollider>(go);
    Orvex::HingeJoint* joint = scene.Add<Orvex::HingeJoint>(go);
    joint->SetAnchor(Vector3f(0, 0.5f, 0));
    ASSERT_NE(nullptr, joint->GetKitJoint());
    // This reference is good only until the game object is deactivated, which destroys the kit
    // joint. The loop below therefore asks the component again each time.
    PxJoint& kit = *joint->GetKitJoint();
    float force, torque;
    kit.getBreakForce(force, torque);
    // The largest finite float is the default for both limits, so an untouched joint does not
    // break under ordinary loads.
    EXPECT_EQ(3.4028235e38f, force);
    EXPECT_EQ(3.4028235e38f, torque);
    // The back pointer leads from a kit joint to its component.
    EXPECT_EQ(joint, kit.userData);
    PxRigidActor* a0;
    PxRigidActor* a1;
    kit.getActors(a0, a1);
    EXPECT_EQ(body->GetActor(), a0);
    EXPECT_EQ(nullptr, a1);
    // Without a connected body the second frame is the anchor in world space.
    ExpectNear(Vector3f(0, 2.5f, 0), FromKit(kit.getLocalPose(PxJointActorIndex::eACTOR1).p));
    ExpectNear(Vector3f(0, 2.5f, 0), joint->GetConnectedAnchor());
    EXPECT_EQ(0u, kit.getConstraintFlags() & PxConstraintFlag::eCOLLISION_ENABLED);
    EXPECT_NE(0u, kit.getConstraintFlags() & PxConstraintFlag::eVISUALIZATION);

    // Preprocessing is two settings in the kit that must move together: the disabling flag and a
    // minimum response threshold of 1e-8. Switching it on again has to restore both, and both
    // changes show on the existing kit joint.
    joint->SetEnablePreprocessing(false);
    EXPECT_NE(0u, kit.getConstraintFlags() & PxConstraintFlag::eDISABLE_PREPROCESSING);
    EXPECT_EQ(1e-8f, kit.getConstraint()->getMinResponseThreshold());
    joint->SetEnablePreprocessing(true);
    EXPECT_EQ(0u, kit.getConstraintFlags() & PxConstraintFlag::eDISABLE_PREPROCESSING);
    EXPECT_EQ(0.0f, kit.getConstraint()->getMinResponseThreshold());

    // Two rounds show that re-creation is repeatable. The own frame must stay at 0.5 and the world
    // frame at 2 + 0.5 = 2.5; a frame computed from an already converted one would drift in the
    // second round.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        go->Deactivate();
        EXPECT_EQ(nullptr, joint->GetKitJoint());
        // While no kit joint exists the frames count as pending, and activation has to write them
        // and clear that state.
        EXPECT_TRUE(joint->AreFramesPending());
        go->Activate();
        ASSERT_NE(nullptr, joint->GetKitJoint());
        EXPECT_FALSE(joint->AreFramesPending());
        ExpectNear(Vector3f(0, 0.5f, 0), FromKit(joint->GetKitJoint()->getLocalPose(PxJointActorIndex::eACTOR0).p));
        ExpectNear(Vector3f(0, 2.5f, 0), FromKit(joint->GetKitJoint()->getLocalPose(PxJointActorIndex::eACTOR1).p));
    }
}

// The component's own body takes slot 0 and the connected body slot 1.
TEST(Joint, AConnectedBodyGetsTheSecondSlotAndHoldsTheJointedBody)
{
    PhysicsTestScene scene;
    GameObject* anchorObject = nullptr;
    Rigidbody* anchorBody = scene.BoxBody("Anchor", Vector3f(0, 5, 0), nullptr, &anchorObject);
    // A kinematic body ignores gravity, so it serves as a fixed support; otherwise both bodies
    // would fall together and the height check would fail.
    anchorBody->SetIsKinematic(true);
    GameObject* go = nullptr;
    Rigidbody* hanging = scene.BoxBody("Hanging", Vector3f(0, 3, 0), nullptr, &go);
    Orvex::FixedJoint* joint = scene.Add<Orvex::FixedJoint>(go);
    joint->SetConnectedBody(anchorBody);
    PxRigidActor* a0;
    PxRigidActor* a1;
    joint->GetKitJoint()->getActors(a0, a1);
    EXPECT_EQ(hanging->GetActor(), a0);
    EXPECT_EQ(anchorBody->GetActor(), a1);
    scene.Step(60);
    // Held: the body has not fallen under gravity.
    EXPECT_NEAR(3.0f, go->GetTransform().GetPosition().y, 0.05f);
}

// Runs the same break twice: once with destruction left to the physics manager, once with the
// script asking for it as well. Both requests together must still end in one message and one
// destruction.
TEST(Joint, AJointLoadedPastItsBreakForceIsAnnouncedWithItsForceAndDestroyedOnce)
{
    for (bool destroyInHandler : { false, true })
    {
        SCOPED_TRACE(destroyInHandler ? "script destroys it" : "left to the manager");
        PhysicsTestScene scene;
        DelayedCallManager calls(kMemDefault);
        // The slot must be filled before the step, because the handler queues its delayed
        // destruction from inside it.
        SetGameManager(kDelayedCallManagerSlot, &calls);
        GameObject* go = nullptr;
        scene.BoxBody("Falling", Vector3f(0, 3, 0), nullptr, &go);
        JointBreakReceiver* receiver = scene.Add<JointBreakReceiver>(go);
        Orvex::FixedJoint* joint = scene.Add<Orvex::FixedJoint>(go);
        joint->SetBreakForce(1.0f);
        // The id is taken while the joint is alive. After the step the pointer may refer to freed
        // memory, but an id can still be looked up and gives null once the object is gone.
        const int32_t id = joint->GetInstanceID();
        if (destroyInHandler)
            receiver->destroyInHandler = joint;
        LogCapture log;
        scene.Step(3);
        ASSERT_EQ(1u, receiver->forces.size());
        // One unit of mass held against gravity.
        EXPECT_GT(receiver->forces[0], 1.0f);
        EXPECT_EQ(nullptr, Object::IDToPointer(id));
        // No log entry is accepted, so destroying the joint twice fails the test if it is reported
        // in the log.
        for (const auto& e : log.Entries())
            ADD_FAILURE() << e.message;
        // With the joint gone the body has begun to fall from its starting height of 3.
        EXPECT_LT(go->GetTransform().GetPosition().y, 3.0f);
        // The manager is a local variable, so its calls are dropped and the slot is emptied before
        // it goes out of scope. Otherwise the slot would keep a dangling pointer into the next
        // round.
        calls.ClearAll();
        SetGameManager(kDelayedCallManagerSlot, nullptr);
    }
}

// Two joints break in one step and the first one's script deactivates the other's game object:
// that one hears nothing, and both joint components go all the same.
TEST(Joint, AJointDeactivatedByAnEarlierBreakMessageIsDestroyedUnannounced)
{
    PhysicsTestScene scene;
    GameObject *first = nullptr, *second = nullptr;
    scene.BoxBody("First", Vector3f(0, 3, 0), nullptr, &first);
    scene.BoxBody("Second", Vector3f(3, 3, 0), nullptr, &second);
    JointBreakReceiver* heardFirst = scene.Add<JointBreakReceiver>(first);
    JointBreakReceiver* heardSecond = scene.Add<JointBreakReceiver>(second);
    // Whichever breaks first in the kit's order takes the other out.
    heardFirst->deactivateInHandler = second;
    // Both receivers are armed because the test does not depend on the order in which the kit
    // reports the breaks.
    heardSecond->deactivateInHandler = first;
    Orvex::FixedJoint* jointFirst = scene.Add<Orvex::FixedJoint>(first);
    Orvex::FixedJoint* jointSecond = scene.Add<Orvex::FixedJoint>(second);
    jointFirst->SetBreakForce(1.0f);
    jointSecond->SetBreakForce(1.0f);
    const int32_t ids[] = { jointFirst->GetInstanceID(), jointSecond->GetInstanceID() };
    scene.Step(3);
    // The sum is 1 + 0 or 0 + 1, depending on the order; 2 would mean that the deactivated object
    // was still told.
    EXPECT_EQ(1u, heardFirst->forces.size() + heardSecond->forces.size()) << "the deactivated one is not told";
    for (int32_t id : ids)
        EXPECT_EQ(nullptr, Object::IDToPointer(id));
}

// A joint whose connected body was destroyed is tied to the world at its next creation: the
// own body stays where the joint holds it and does not fall. A joint whose own body is gone makes
// no kit joint.
TEST(Joint, ADestroyedConnectedBodyLeavesTheJointOnTheWorldAndNoOwnBodyMakesNoKitJoint)
{
    PhysicsTestScene scene;
    GameObject* go = nullptr;
    Rigidbody* own = scene.BoxBody("Own", Vector3f(0, 3, 0), nullptr, &go);
    GameObject* otherObject = nullptr;
    Rigidbody* other = scene.BoxBody("Other", Vector3f(2, 3, 0), nullptr, &otherObject);
    // Kinematic, so it does not fall and pull the hinge along before it is destroyed.
    other->SetIsKinematic(true);
    Orvex::HingeJoint* joint = scene.Add<Orvex::HingeJoint>(go);
    joint->SetConnectedBody(other);
    ASSERT_NE(nullptr, joint->GetKitJoint());
    // Takes the connected body away with its game object while the joint still stores the
    // reference to it.
    DestroyObjectHighLevel(otherObject, true);
    scene.Step(2);
    // Moving the anchor now makes the joint work with a connected body that no longer exists,
    // before the reactivation builds the kit joint anew.
    joint->SetAnchor(Vector3f(0, 1, 0));
    go->Deactivate();
    go->Activate();
    ASSERT_NE(nullptr, joint->GetKitJoint());
    PxRigidActor* a0;
    PxRigidActor* a1;
    joint->GetKitJoint()->getActors(a0, a1);
    EXPECT_EQ(own->GetActor(), a0);
    EXPECT_EQ(nullptr, a1) << "the world";
    // The height is measured after the re-creation, so the check covers only what the new joint
    // does.
    const Vector3f start = go->GetTransform().GetPosition();
    scene.Step(60);
    // Held at the anchor: a free body would have fallen several metres by now.
    EXPECT_NEAR(start.y, go->GetTransform().GetPosition().y, 0.05f);

    GameObject* bodiless = scene.Make("Bodiless", Vector3f(4, 3, 0));
    Orvex::FixedJoint* lone = scene.Add<Orvex::FixedJoint>(bodiless);
    // The kit joint goes first because it refers to the actor of the body that RemoveBody is about
    // to free.
    lone->DestroyKitJoint();
    RemoveBody(*bodiless);
    // Creation is tried directly and then through reactivation; neither path may produce a kit
    // joint without an own body.
    lone->Create();
    EXPECT_EQ(nullptr, lone->GetKitJoint());
    bodiless->Deactivate();
    bodiless->Activate();
    EXPECT_EQ(nullptr, lone->GetKitJoint());
    // Stepping with such a joint in the scene must work as well.
    scene.Step(2);
}

// What each joint kind hands the kit for its settings.
TEST(Joint, EachKindHandsTheKitItsLimitsDrivesAndMotions)
{
    struct Case
    {
        const char* name;
        // Gets a fresh scene and a game object that already has a box and a body, adds one joint
        // kind to it and checks the kit side.
        std::function<void(PhysicsTestScene&, GameObject*)> check;
    };
    // The components take degrees and the kit takes radians.
    constexpr float kDegree = 3.14159265f / 180.0f;
    const Case cases[] = {
        { "hinge limits turn into the kit's opposite sense",
          [&](PhysicsTestScene& scene, GameObject* go) {
              auto* hinge = scene.Add<Orvex::HingeJoint>(go);
              Orvex::JointLimits limits;
              limits.min = -30.0f;
              limits.max = 60.0f;
              hinge->SetLimits(limits);
              hinge->SetUseLimits(true);
              auto* revolute = dynamic_cast<PxRevoluteJoint*>(hinge->GetKitJoint());
              ASSERT_NE(nullptr, revolute);
              // The kit's angle runs the other way, so the limits are negated and change places:
              // -30 to 60 degrees becomes -60 to 30.
              EXPECT_NEAR(-60.0f * kDegree, revolute->getLimit().lower, 1e-5f);
              EXPECT_NEAR(30.0f * kDegree, revolute->getLimit().upper, 1e-5f);
              EXPECT_GE(revolute->getLimit().contactDistance, 0.2f);
              // Limits beyond the allowed range are clamped to 177 degrees on either side, so -200
              // and 200 arrive as -177 and 177.
              limits.min = -200.0f;
              limits.max = 200.0f;
              limits.bounciness = 0.5f;
              hinge->SetLimits(limits);
              // The pointer is fetched again, so the check does not rely on the earlier kit joint
              // having survived the new limits.
              revolute = dynamic_cast<PxRevoluteJoint*>(hinge->GetKitJoint());
              EXPECT_NEAR(-177.0f * kDegree, revolute->getLimit().lower, 1e-5f);
              EXPECT_NEAR(177.0f * kDegree, revolute->getLimit().upper, 1e-5f);
              EXPECT_EQ(1e-5f, revolute->getLimit().contactDistance);
          } },
        { "hinge motor wins over its spring; the spring alone drives a six-DoF twist",
          [&](PhysicsTestScene& scene, GameObject* go) {
              auto* hinge = scene.Add<Orvex::HingeJoint>(go);
              Orvex::JointSpring spring;
              spring.spring = 5.0f;
              hinge->SetSpring(spring);
              hinge->SetUseSpring(true);
              hinge->SetUseMotor(true);
              // The type of the kit joint shows which variant was built. With motor and spring
              // both on it is a revolute joint with its drive enabled; with the motor off the
              // hinge becomes a six-DoF joint.
              auto* revolute = dynamic_cast<PxRevoluteJoint*>(hinge->GetKitJoint());
              ASSERT_NE(nullptr, revolute);
              EXPECT_NE(0u, revolute->getRevoluteJointFlags() & PxRevoluteJointFlag::eDRIVE_ENABLED);
              hinge->SetUseMotor(false);
              auto* d6 = dynamic_cast<PxD6Joint*>(hinge->GetKitJoint());
              ASSERT_NE(nullptr, d6);
              EXPECT_TRUE(hinge->IsDriveVariant());
              // Only the twist stays free among the two axes checked, so the six-DoF joint still
              // turns like a hinge, now with the spring's 5 as drive stiffness.
              EXPECT_EQ(PxD6Motion::eLOCKED, d6->getMotion(PxD6Axis::eSWING1));
              EXPECT_EQ(PxD6Motion::eFREE, d6->getMotion(PxD6Axis::eTWIST));
              EXPECT_EQ(5.0f, d6->getDrive(PxD6Drive::eTWIST).stiffness);
          } },
        { "spring joint limits move without crossing",
          [&](PhysicsTestScene& scene, GameObject* go) {
              auto* spring = scene.Add<Orvex::SpringJoint>(go);
              spring->SetDistances(6.0f, 8.0f);
              // The order of the two kit writes matters here. Going from 6..8 down to 1..3,
              // writing the maximum 3 first would put it below the old minimum 6.
              spring->SetDistances(1.0f, 3.0f);
              auto* distance = dynamic_cast<PxDistanceJoint*>(spring->GetKitJoint());
              ASSERT_NE(nullptr, distance);
              EXPECT_EQ(1.0f, distance->getMinDistance());
              EXPECT_EQ(3.0f, distance->getMaxDistance());
              // 14 is 2 + 4 + 8, so all three flag bits have to be set, not just one of them.
              EXPECT_EQ(14u, distance->getDistanceJointFlags() & 14u);
          } },
        { "character joint after reset",
          [&](PhysicsTestScene& scene, GameObject* go) {
              auto* character = scene.Add<Orvex::CharacterJoint>(go);
              auto* d6 = dynamic_cast<PxD6Joint*>(character->GetKitJoint());
              ASSERT_NE(nullptr, d6);
              // Nothing was set on this joint, so these are its defaults: twist from -20 to 70
              // degrees and 40 degrees for both swings, with x movement locked.
              EXPECT_NEAR(-20.0f * kDegree, d6->getTwistLimit().lower, 1e-5f);
              EXPECT_NEAR(70.0f * kDegree, d6->getTwistLimit().upper, 1e-5f);
              EXPECT_NEAR(40.0f * kDegree, d6->getSwingLimit().yAngle, 1e-5f);
              EXPECT_NEAR(40.0f * kDegree, d6->getSwingLimit().zAngle, 1e-5f);
              EXPECT_EQ(PxD6Motion::eLOCKED, d6->getMotion(PxD6Axis::eX));
          } },
        { "character swing and twist clamps",
          [&](PhysicsTestScene& scene, GameObject* go) {
              auto* character = scene.Add<Orvex::CharacterJoint>(go);
              // The limits are written straight into the fields, so CheckConsistency has to
              // correct them and Create has to hand them over. A swing of 1 is raised to 3, and
              // the crossed twist limits 50 and 10 are swapped to 10 and 50.
              character->m_Swing1Limit.limit = 1.0f;
              character->m_Swing2Limit.limit = 0.0f;
              character->m_LowTwistLimit.limit = 50.0f;
              character->m_HighTwistLimit.limit = 10.0f;
              character->CheckConsistency();
              character->Create();
              EXPECT_EQ(3.0f, character->m_Swing1Limit.limit);
              EXPECT_EQ(10.0f, character->m_LowTwistLimit.limit);
              EXPECT_EQ(50.0f, character->m_HighTwistLimit.limit);
              auto* d6 = static_cast<PxD6Joint*>(character->GetKitJoint());
              // A swing limit of 0 is not raised like the 1 above; it locks its axis, while the
              // other swing stays limited.
              EXPECT_EQ(PxD6Motion::eLOCKED, d6->getMotion(PxD6Axis::eSWING2));
              EXPECT_EQ(PxD6Motion::eLIMITED, d6->getMotion(PxD6Axis::eSWING1));
          } },
        { "configurable joint: a zero linear limit locks, slerp mode drives alone, swapped bodies keep frames paired",
          [&](PhysicsTestScene& scene, GameObject* go) {
              auto* joint = scene.Add<Orvex::ConfigurableJoint>(go);
              // The linear limit is left alone, so this limited x axis comes out locked, whereas
              // the untouched y axis remains free.
              joint->m_XMotion = 1;
              joint->m_RotationDriveMode = 1;
              joint->m_SlerpDrive.positionSpring = 4.0f;
              // Set only to prove that it is ignored: in slerp mode the kit gets the slerp
              // stiffness 4, and the twist drive stays at 0 instead of 9.
              joint->m_AngularXDrive.positionSpring = 9.0f;
              joint->m_SwapBodies = true;
              joint->SetAnchor(Vector3f(0, 1, 0));
              joint->Create();
              auto* d6 = static_cast<PxD6Joint*>(joint->GetKitJoint());
              EXPECT_EQ(PxD6Motion::eLOCKED, d6->getMotion(PxD6Axis::eX));
              EXPECT_EQ(PxD6Motion::eFREE, d6->getMotion(PxD6Axis::eY));
              EXPECT_EQ(4.0f, d6->getDrive(PxD6Drive::eSLERP).stiffness);
              EXPECT_EQ(0.0f, d6->getDrive(PxD6Drive::eTWIST).stiffness);
              PxRigidActor* a0;
              PxRigidActor* a1;
              d6->getActors(a0, a1);
              // With the bodies swapped the own body sits in slot 1 and the world, as a null
              // actor, in slot 0.
              EXPECT_EQ(nullptr, a0);
              EXPECT_EQ(go->QueryComponent<Rigidbody>()->GetActor(), a1);
              // Set up again: the own body's frame stays in its slot.
              joint->SetAnchor(Vector3f(0, 2, 0));
              ExpectNear(Vector3f(0, 2, 0), FromKit(d6->getLocalPose(PxJointActorIndex::eACTOR1).p));
              joint->m_TargetRotation = Quaternionf(NAN, 0, 0, 1);
              joint->CheckConsistency();
              EXPECT_EQ(1.0f, joint->m_TargetRotation.w);
          } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new scene for each case keeps settings and bodies of one joint kind from reaching the
        // next.
        PhysicsTestScene scene;
        GameObject* go = nullptr;
        scene.BoxBody("Jointed", Vector3f(0, 3, 0), nullptr, &go);
        c.check(scene, go);
        // Steps the finished joint as well, so that settings the simulation cannot run with show
        // up here.
        scene.Step(2);
    }
}

// In version 1 each twist limit carried its own spring and damper, while the current joint has one
// pair for both. Spring and damper are chosen separately: max(3, 7) = 7 comes from the high limit
// and max(1, 0.5) = 1 from the low one.
TEST(Joint, VersionOneCharacterLimitsShareTheLargerSpring)
{
    PhysicsTestScene scene;
    Object* object = ReadStored("CharacterJoint", Stored(1, [](auto& t) {
                                    Orvex::SoftJointLimitVersion1 low{ -10.0f, 0.5f, 3.0f, 1.0f }, high{ 20.0f, 0.0f, 7.0f, 0.5f };
                                    t.Transfer(low, "m_LowTwistLimit");
                                    t.Transfer(high, "m_HighTwistLimit");
                                }));
    auto* joint = static_cast<Orvex::CharacterJoint*>(object);
    EXPECT_EQ(7.0f, joint->m_TwistLimitSpring.spring);
    EXPECT_EQ(1.0f, joint->m_TwistLimitSpring.damper);
    // Limit and bounciness remain per side and come through unchanged.
    EXPECT_EQ(-10.0f, joint->m_LowTwistLimit.limit);
    EXPECT_EQ(0.5f, joint->m_LowTwistLimit.bounciness);
    EXPECT_EQ(20.0f, joint->m_HighTwistLimit.limit);
    // The object was read outside any game object, so the test frees it itself.
    Object::DestroyAndFree(object);
}
