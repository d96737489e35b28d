/*
 * Checks how touches, triggers and broken joints turn into messages on game objects. Most tests
 * step a small scene and read what recorder components on the objects heard. Two instead hand
 * made-up kit data to the manager's callbacks and call DispatchReports themselves, the call that
 * ends a normal fixed step. The trigger tests share one fixture that has already taken its first
 * step when a test begins. The last test skips stepping and looks at how one report reads from
 * either side.
 */
#include "Runtime/Physics3D/PhysicsManager.h"

#include "Runtime/Physics3D/Testing/PhysicsTestScene.h"

namespace physicsreportstests
{
using namespace physicstestscene;
using namespace physx;

// Lets an expected sequence of messages be written as a brace list and compared, order included,
// with what a recorder returns.
typedef std::vector<std::string> Names;

// Steps until the recorder heard the message (at most the count); true when it did.
bool StepUntil(PhysicsTestScene& scene, const PhysicsMessageRecorder& recorder, const char* message, int steps = 120)
{
    // The recorder is asked only after a step, so at least one step runs even when the message was
    // heard earlier. A count of zero or less gives false without stepping.
    for (int i = 0; i < steps; ++i)
    {
        scene.Step();
        if (recorder.Count(message) != 0)
            return true;
    }
    return false;
}

TEST(PhysicsReports, ATouchFoundAndLostInOneStepEntersBeforeItExitsOnBothSides)
{
    PhysicsTestScene scene;
    GameObject *boxObject = nullptr, *floorObject = nullptr;
    Rigidbody* body = scene.BoxBody("Box", Vector3f(0, 5, 0), nullptr, &boxObject);
    BoxCollider* floor = scene.StaticBox("Floor", Vector3f(0, 0, 0), Vector3f(10, 1, 10), &floorObject);
    PhysicsMessageRecorder* floorRecorder = scene.Add<PhysicsMessageRecorder>(floorObject);
    PhysicsMessageRecorder* boxRecorder = boxObject->QueryComponent<PhysicsMessageRecorder>();

    // The floor's top is at 0.5 and the box hangs around y = 5, so the two do not really touch.
    // The pair built here is the one report in play, and no step runs that could add another.
    PxContactPairHeader header;
    header.actors[0] = body->GetActor();
    header.actors[1] = floor->GetShape()->getActor();
    PxContactPair pair;
    pair.shapes[0] = boxObject->QueryComponent<BoxCollider>()->GetShape();
    pair.shapes[1] = floor->GetShape();
    // Both events sit in one pair, so nothing about their arrival tells which came first; the
    // order must come from the dispatch.
    pair.events = PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST;
    body->SetVelocity(Vector3f(0, -3, 0));
    scene.manager->onContact(header, &pair, 1);
    // FixedUpdate normally makes this call after its write-back. Without a step it has to be made
    // by hand, or the recorders stay empty.
    scene.manager->DispatchReports();

    EXPECT_EQ((Names{ "OnCollisionEnter", "OnCollisionExit" }), boxRecorder->Names());
    EXPECT_EQ((Names{ "OnCollisionEnter", "OnCollisionExit" }), floorRecorder->Names());
    // An assert, as the lines below index into the received messages.
    ASSERT_EQ(2u, boxRecorder->received.size());
    // Sides follow the header: the box's actor was put at index 0 and the floor's at index 1.
    EXPECT_EQ(0, boxRecorder->received[0].side);
    EXPECT_EQ(1, floorRecorder->received[0].side);
    // A pair without points: no contacts.
    EXPECT_EQ(0u, boxRecorder->received[0].contactCount);
}

TEST(PhysicsReports, AFallingBodyEntersStaysAndCarriesItsContactPoints)
{
    PhysicsTestScene scene;
    GameObject* boxObject = nullptr;
    scene.StaticBox("Floor", Vector3f(0, -0.5f, 0), Vector3f(10, 1, 10));
    scene.BoxBody("Box", Vector3f(0, 1, 0), nullptr, &boxObject);
    // Read before any step: the recorder must already be on the object when the shape's filter
    // word is examined below.
    const PhysicsMessageRecorder& recorder = *boxObject->QueryComponent<PhysicsMessageRecorder>();
    // The recorder handles the stay message: every touch event and the points are asked for.
    EXPECT_EQ(0x21C00u, boxObject->QueryComponent<BoxCollider>()->GetShape()->getSimulationFilterData().word0 & ~0xFFu);
    // The box starts at y = 1 with its underside at 0.5, above a floor whose top is at 0 (centre
    // -0.5, height 1), so it has to fall before it can enter.
    ASSERT_TRUE(StepUntil(scene, recorder, "OnCollisionEnter"));
    EXPECT_GT(recorder.received.front().contactCount, 0u);
    // A few more steps are enough, because the box is now lying on the floor and the touch goes
    // on.
    EXPECT_TRUE(StepUntil(scene, recorder, "OnCollisionStay", 5));
    EXPECT_EQ(0u, recorder.Count("OnCollisionExit"));
}

TEST(PhysicsReports, ABodylessColliderOnABodysChildReportsToTheBodyOnly)
{
    PhysicsTestScene scene;
    scene.StaticBox("Floor", Vector3f(0, -0.5f, 0), Vector3f(10, 1, 10));
    GameObject* bodyObject = scene.Make("Body", Vector3f(0, 2, 0));
    scene.Add<Rigidbody>(bodyObject);
    PhysicsMessageRecorder* bodyRecorder = scene.Add<PhysicsMessageRecorder>(bodyObject);
    GameObject* child = scene.Make("Child", Vector3f(0, 2, 0), bodyObject);
    BoxCollider* box = scene.Add<BoxCollider>(child);
    PhysicsMessageRecorder* childRecorder = scene.Add<PhysicsMessageRecorder>(child);
    // The premise of the test: the child has no body of its own, so its collider must have joined
    // the parent's. Were it a separate static collider, the silence checked at the end would prove
    // nothing.
    ASSERT_EQ(bodyObject->QueryComponent<Rigidbody>(), box->GetAttachedRigidbody());
    ASSERT_TRUE(StepUntil(scene, *bodyRecorder, "OnCollisionEnter"));
    // The child owns the touching collider and still hears nothing; the message goes to the object
    // that carries the body.
    EXPECT_TRUE(childRecorder->received.empty());
}

// A static trigger zone with a body resting inside it.
struct TriggerScene
{
    // The pointers below refer to objects made in this scene and are usable only while it lives.
    PhysicsTestScene scene;
    GameObject* zoneObject = nullptr;
    GameObject* visitorObject = nullptr;
    BoxCollider* zone = nullptr;
    PhysicsMessageRecorder* zoneRecorder = nullptr;
    PhysicsMessageRecorder* visitorRecorder = nullptr;

    TriggerScene()
    {
        zone = scene.StaticBox("Zone", Vector3f(0, 0, 0), Vector3f(4, 4, 4), &zoneObject);
        // The zone becomes a trigger and gets its recorder before the first step, so that the
        // enter is a trigger message and is heard.
        zone->SetIsTrigger(true);
        zoneRecorder = scene.Add<PhysicsMessageRecorder>(zoneObject);
        Rigidbody* visitor = scene.BoxBody("Visitor", Vector3f(0, 0, 0), nullptr, &visitorObject);
        // With gravity the visitor would drop out of the zone, whose faces are 2 units from the
        // origin, and the exits counted by the tests would be real ones.
        visitor->SetUseGravity(false);
        visitorRecorder = visitorObject->QueryComponent<PhysicsMessageRecorder>();
        // This step yields the one enter that the tests start from, together with the first stay.
        scene.Step();
    }
};

TEST(PhysicsReports, ATriggerEntersThenStaysEachStep)
{
    TriggerScene t;
    EXPECT_EQ(1u, t.zoneRecorder->Count("OnTriggerEnter"));
    EXPECT_EQ(1u, t.visitorRecorder->Count("OnTriggerEnter"));
    ASSERT_FALSE(t.zoneRecorder->received.empty());
    // The argument of a trigger message is the other side's collider, not its game object or body.
    EXPECT_EQ(t.visitorObject->QueryComponent<BoxCollider>(), t.zoneRecorder->received.front().argument);
    // The step that entered also stayed.
    t.scene.Step(3);
    // One stay from the fixture's step and three from the steps above make 4.
    EXPECT_EQ(4u, t.zoneRecorder->Count("OnTriggerStay"));
    EXPECT_EQ(0u, t.zoneRecorder->Count("OnTriggerExit"));
}

TEST(PhysicsReports, DisablingATriggerWithSomethingInsideSendsNoExit)
{
    TriggerScene t;
    ASSERT_EQ(1u, t.zoneRecorder->Count("OnTriggerEnter"));
    // Disabling forgets the zone's pairs instead of ending them, so neither side hears an exit.
    // The two empty lists show that nothing is left that could send one later.
    t.zone->SetEnabled(false);
    t.scene.Step(2);
    EXPECT_EQ(0u, t.zoneRecorder->Count("OnTriggerExit"));
    EXPECT_EQ(0u, t.visitorRecorder->Count("OnTriggerExit"));
    EXPECT_TRUE(t.scene.manager->GetStayPairs().entries.empty());
    EXPECT_TRUE(t.scene.manager->GetTrackedPairs().entries.empty());
}

TEST(PhysicsReports, RebuildingATriggersShapeExitsTheRememberedColliders)
{
    TriggerScene t;
    ASSERT_EQ(1u, t.zoneRecorder->Count("OnTriggerEnter"));
    // Unlike disabling, a rebuild ends the pairs: the colliders remembered as inside get their
    // exit by the next step, on both sides. The visitor has not moved, so the exit comes from the
    // rebuild alone.
    t.zone->ReCreate();
    t.scene.Step();
    EXPECT_EQ(1u, t.zoneRecorder->Count("OnTriggerExit"));
    EXPECT_EQ(1u, t.visitorRecorder->Count("OnTriggerExit"));
}
} // namespace physicsreportstests

namespace physicsreportstests
{
TEST(PhysicsReports, ABrokenJointIsAnnouncedToItsGameObjectAndThenDestroyed)
{
    PhysicsTestScene scene;
    GameObject* go = scene.Make("Jointed");
    PhysicsMessageRecorder* listener = scene.Add<PhysicsMessageRecorder>(go);
    // Any component stands in for the joint: the dispatch knows it by its instance ID only.
    Component* joint = scene.Add<BoxCollider>(go);
    ASSERT_NE(nullptr, joint);
    // The ID is taken now because the dispatch destroys the joint, after which the pointer must
    // not be used.
    const int32_t jointID = joint->GetInstanceID();
    PxConstraintInfo info;
    // The external reference is how the callback gets from the kit's constraint back to the
    // component.
    info.externalReference = joint;
    scene.manager->onConstraintBreak(&info, 1);
    scene.manager->DispatchReports();
    EXPECT_EQ(1u, listener->Count("OnJointBreak"));
    EXPECT_EQ(nullptr, Object::IDToPointer(jointID));
    // Reported again, a joint that is gone is passed over.
    scene.manager->AddBrokenJoint(jointID);
    scene.manager->DispatchReports();
    EXPECT_EQ(1u, listener->Count("OnJointBreak"));
}
} // namespace physicsreportstests

namespace physicsreportstests
{
// A collider freed without being deactivated first (taken off its game object and destroyed
// directly) must leave no pair entry and no kit shape that names it.
TEST(PhysicsReports, AColliderFreedWithoutDeactivationLeavesNothingNamingIt)
{
    TriggerScene t;
    ASSERT_EQ(1u, t.visitorRecorder->Count("OnTriggerEnter"));
    // Taken off by index first, so the free below does not go through the game object.
    t.zoneObject->RemoveComponentAtIndex(size_t(t.zoneObject->GetComponentIndex(t.zone)));
    // From here on t.zone dangles; the checks below go through the visitor and the manager.
    Object::DestroyAndFree(t.zone);
    t.scene.Step(2);
    EXPECT_EQ(0u, t.visitorRecorder->Count("OnTriggerExit"));
    EXPECT_TRUE(t.scene.manager->GetStayPairs().entries.empty());
    EXPECT_TRUE(t.scene.manager->GetTrackedPairs().entries.empty());
    RaycastHit hit;
    // Triggers are included in the query. A leftover zone shape would be struck at x = -2, a
    // distance of 8, before the visitor's face at x = -0.5, a distance of 9.5. Hitting the visitor
    // therefore shows that the zone's shape has left the kit.
    ASSERT_TRUE(GetPhysics3DRaycast().Raycast(Vector3f(-10, 0, 0), Vector3f(1, 0, 0), 100.0f, 0xFFFFFFFFu, kQueryTriggerCollide, hit));
    EXPECT_EQ(t.visitorObject->QueryComponent<BoxCollider>(), hit.collider);
}
} // namespace physicsreportstests

#include "Runtime/Physics3D/CollisionScripting.h"

namespace physicsreportstests
{
// Each side is told of the other: its body and collider, its own colliders first in the
// contacts, and normals and relative velocity turned towards it.
TEST(PhysicsReports, TheCollisionViewIsTheOtherSidesFromTheReceiversSide)
{
    PhysicsTestScene scene;
    GameObject* a = nullptr;
    GameObject* b = nullptr;
    Rigidbody* bodyA = scene.BoxBody("A", Vector3f(0, 0, 0), nullptr, &a);
    BoxCollider* colliderB = scene.StaticBox("B", Vector3f(0, -2, 0), Vector3f(1, 1, 1), &b);
    BoxCollider* colliderA = a->QueryComponent<BoxCollider>();
    CollisionReport report;
    // Only side A gets a body, since B is a static box. That is why the view of side 0, which
    // describes B, expects a null body.
    report.bodyA = bodyA;
    report.colliderA = colliderA;
    report.colliderB = colliderB;
    report.impulse = Vector3f(0, 3, 0);
    report.relativeVelocity = Vector3f(0, -2, 0);
    // The stored normal points up, from B below towards A above.
    report.contacts.push_back(ContactRecord{ colliderA, colliderB, Vector3f(0, -1, 0), Vector3f(0, 1, 0), -0.01f });
    struct Case
    {
        int32_t side;
        Rigidbody* body;
        Collider* collider;
        float relativeVelocityY, normalY;
        Collider* thisCollider;
    };
    // For side 0 the relative velocity of -2 turns into 2 and the normal stays 1. For side 1 the
    // velocity stays -2 and the normal turns into -1. Each side thus needs exactly one of the two
    // flipped.
    const Case cases[] = {
        { 0, nullptr, colliderB, 2.0f, 1.0f, colliderA },
        { 1, bodyA, colliderA, -2.0f, -1.0f, colliderB },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.side);
        // Both passes read the same report and differ only in this field, so a build that altered
        // the report would show in the second pass.
        report.receiverSide = c.side;
        CollisionView view;
        BuildCollisionView(report, view);
        EXPECT_EQ(c.body, view.body);
        EXPECT_EQ(c.collider, view.collider);
        // The impulse is not turned: both sides see the same vector.
        EXPECT_EQ(Vector3f(0, 3, 0), view.impulse);
        EXPECT_EQ(c.relativeVelocityY, view.relativeVelocity.y);
        ASSERT_EQ(1u, view.contacts.size());
        EXPECT_EQ(c.normalY, view.contacts[0].normal.y);
        EXPECT_EQ(c.thisCollider->GetInstanceID(), view.contacts[0].thisCollider);
        EXPECT_NE(view.contacts[0].thisCollider, view.contacts[0].otherCollider);
        EXPECT_EQ(-0.01f, view.contacts[0].separation);
    }
}
} // namespace physicsreportstests
