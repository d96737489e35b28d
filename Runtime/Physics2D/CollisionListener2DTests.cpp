#include "Runtime/Physics2D/CollisionListener2D.h"

#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Library/b2Body.h"
#include "Runtime/Physics2D/Library/b2Contact.h"
#include "Runtime/Physics2D/Testing/Physics2DTestScene.h"
#include "Runtime/Physics2D/WorldContactFilter2D.h"

namespace collisionlistener2dtests
{
using namespace physics2dtestscene;

struct Body
{
    GameObject* go;
    Rigidbody2D* rigidbody;
    BoxCollider2D* box;
    Physics2DMessageRecorder* recorder;
};

Body MakeBody(Physics2DTestScene& scene, const char* name, const Vector3f& position, RigidbodyType2D type, bool withBody = true)
{
    Body b;
    b.go = scene.Make(name, position);
    b.rigidbody = withBody ? scene.Add<Rigidbody2D>(b.go) : nullptr;
    if (b.rigidbody != nullptr)
        b.rigidbody->SetBodyType(type);
    b.box = scene.Add<BoxCollider2D>(b.go);
    b.recorder = scene.Add<Physics2DMessageRecorder>(b.go);
    return b;
}

int ContactsOf(const Collider2D& collider)
{
    int touching = 0;
    if (collider.GetFixtures().empty())
        return 0;
    for (b2ContactEdge* e = const_cast<b2Fixture*>(collider.GetFixtures()[0])->GetBody()->GetContactList(); e != nullptr; e = e->next)
        touching += e->contact->IsTouching() ? 1 : 0;
    return touching;
}

TEST(Physics2DContactFilter, BodyTypesDecideWhoMayTouch)
{
    struct Case
    {
        const char* name;
        RigidbodyType2D a, b;
        bool fullKinematic, trigger;
        bool touch;
    };
    const Case cases[] = {
        { "two statics", kRigidbodyStatic, kRigidbodyStatic, false, false, false },
        { "static and kinematic", kRigidbodyStatic, kRigidbodyKinematic, false, false, false },
        { "static and kinematic asking for full contacts", kRigidbodyStatic, kRigidbodyKinematic, true, false, true },
        { "static and kinematic with a trigger", kRigidbodyStatic, kRigidbodyKinematic, false, true, true },
        { "static and dynamic", kRigidbodyStatic, kRigidbodyDynamic, false, false, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Physics2DTestScene scene;
        Body a = MakeBody(scene, "A", Vector3f(0, 0, 0), c.a);
        Body b = MakeBody(scene, "B", Vector3f(0.5f, 0, 0), c.b);
        b.rigidbody->SetUseFullKinematicContacts(c.fullKinematic);
        b.rigidbody->SetGravityScale(0.0f);
        b.box->SetIsTrigger(c.trigger);
        scene.Step(2);
        EXPECT_EQ(c.touch ? 1 : 0, ContactsOf(*b.box));
        (void)a;
    }
}

TEST(Physics2DContactFilter, AnEffectorsMaskReplacesTheLayerMatrix)
{
    Physics2DTestScene scene;
    ScopedPhysics2DSettings settings;
    settings.settings->SetIgnoreLayerCollision(8, 9, true);
    Body platform = MakeBody(scene, "Platform", Vector3f(0, 0, 0), kRigidbodyStatic);
    platform.go->SetLayer(8);
    Body crate = MakeBody(scene, "Crate", Vector3f(0, 0.9f, 0), kRigidbodyDynamic);
    crate.go->SetLayer(9);
    WorldContactFilter2D filter;
    b2Fixture* a = platform.box->GetFixtures()[0];
    b2Fixture* b = crate.box->GetFixtures()[0];
    EXPECT_FALSE(filter.ShouldCollide(a, b));
    AreaEffector2D* effector = scene.Add<AreaEffector2D>(platform.go);
    platform.box->SetUsedByEffector(true);
    a = platform.box->GetFixtures()[0];
    EXPECT_TRUE(filter.ShouldCollide(a, b));
    effector->SetColliderMask(~(1u << 9));
    EXPECT_FALSE(filter.ShouldCollide(a, b));
    // A disabled collider touches nothing, whatever the masks say.
    effector->SetColliderMask(0xFFFFFFFFu);
    crate.box->SetEnabled(false);
    EXPECT_FALSE(filter.ShouldCollide(a, b));
}

TEST(Physics2DCollisionMessages, TouchingAndLeavingBetweenDeliveriesSendsEnterWithPointsThenExit)
{
    Physics2DTestScene scene;
    Body ground = MakeBody(scene, "Ground", Vector3f(0, 0, 0), kRigidbodyStatic);
    Body crate = MakeBody(scene, "Crate", Vector3f(0, 5, 0), kRigidbodyDynamic);
    crate.rigidbody->SetGravityScale(0.0f);
    b2Body* body = crate.rigidbody->GetBody();
    // Into the ground and out again between two deliveries.
    body->SetTransform(b2Vec2(0.0f, 0.95f), 0.0f);
    scene.world->Step(1.0f / 60.0f, 8, 3);
    body->SetTransform(b2Vec2(0.0f, 5.0f), 0.0f);
    scene.world->Step(1.0f / 60.0f, 8, 3);
    GetPhysics2DWorldState()->listener->Dispatch(nullptr, true);
    const std::vector<Physics2DMessageRecorder::Received>& got = crate.recorder->received;
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ("OnCollisionEnter2D", got[0].message);
    EXPECT_GT(got[0].contactCount, 0);
    EXPECT_EQ("OnCollisionExit2D", got[1].message);
    EXPECT_EQ(0, got[1].contactCount);
    EXPECT_EQ(2u, ground.recorder->received.size());
    EXPECT_EQ(0u, GetPhysics2DWorldState()->listener->GetPairCount());
}

TEST(Physics2DCollisionMessages, EachGameObjectHearsOnceAndSleepingPairsStayQuiet)
{
    Physics2DTestScene scene;
    // The ground has no Rigidbody2D: the crate's awake body alone decides about Stay.
    Body ground = MakeBody(scene, "Ground", Vector3f(0, 0, 0), kRigidbodyStatic, false);
    ground.box->SetSize(Vector2f(20, 1));
    Body crate = MakeBody(scene, "Crate", Vector3f(0, 1.2f, 0), kRigidbodyDynamic);
    for (int i = 0; i < 400 && crate.rigidbody->IsAwake(); ++i)
        scene.Step();
    ASSERT_FALSE(crate.rigidbody->IsAwake());
    // The collider and its body share a game object: one message, not two.
    EXPECT_EQ(1u, crate.recorder->Count("OnCollisionEnter2D"));
    EXPECT_EQ(1u, ground.recorder->Count("OnCollisionEnter2D"));
    const size_t stays = crate.recorder->Count("OnCollisionStay2D");
    EXPECT_GT(stays, 0u);
    scene.Step(10);
    EXPECT_EQ(stays, crate.recorder->Count("OnCollisionStay2D"));
    EXPECT_EQ(0u, crate.recorder->Count("OnCollisionExit2D"));
}

TEST(Physics2DCollisionMessages, TriggersCarryTheOtherColliderAndNoPoints)
{
    Physics2DTestScene scene;
    Body zone = MakeBody(scene, "Zone", Vector3f(0, 0, 0), kRigidbodyStatic);
    zone.box->SetIsTrigger(true);
    Body crate = MakeBody(scene, "Crate", Vector3f(0, 0.5f, 0), kRigidbodyDynamic);
    crate.rigidbody->SetGravityScale(0.0f);
    scene.Step();
    ASSERT_EQ(1u, zone.recorder->Count("OnTriggerEnter2D"));
    EXPECT_EQ(crate.box, zone.recorder->received[0].argument);
    ASSERT_EQ(1u, crate.recorder->Count("OnTriggerEnter2D"));
    EXPECT_EQ(zone.box, crate.recorder->received[0].argument);
    CollisionRecord2D* record = GetPhysics2DWorldState()->listener->FindPair(zone.box, crate.box);
    ASSERT_NE(nullptr, record);
    EXPECT_TRUE(record->contacts.empty());
    crate.rigidbody->GetBody()->SetTransform(b2Vec2(0.0f, 9.0f), 0.0f);
    scene.Step();
    EXPECT_EQ(1u, crate.recorder->Count("OnTriggerExit2D"));
}
// Without a delivery the listener visits only the pairs that changed; the pairs must still go
// from Enter to Stay and be dropped on Exit, and a contact that stays in a pair whose other
// contact ended must still write its own entry (not the one that moved into its place).
TEST(Physics2DCollisionMessages, WithoutADeliveryPairsStillAdvanceAndEachContactKeepsItsEntry)
{
    Physics2DTestScene scene;
    GameObject* groundObject = scene.Make("Ground", Vector3f(0, 0, 0));
    EdgeCollider2D* ground = scene.Add<EdgeCollider2D>(groundObject);
    const Vector2f points[] = { Vector2f(-2, 0), Vector2f(0, 0), Vector2f(2, 0) };
    ASSERT_TRUE(ground->SetPoints(points, 3));
    Body crate = MakeBody(scene, "Crate", Vector3f(-1.2f, 0.45f, 0), kRigidbodyDynamic);
    crate.rigidbody->SetGravityScale(0.0f);
    b2Body* body = crate.rigidbody->GetBody();
    CollisionListener2D& listener = *GetPhysics2DWorldState()->listener;
    // Puts the crate at x pressing down and takes two steps (a teleport's new pairs are found
    // at the end of a step), advancing the pairs after each.
    auto stepAt = [&](float x) {
        for (int i = 0; i < 2; ++i)
        {
            body->SetTransform(b2Vec2(x, 0.45f), 0.0f);
            body->SetLinearVelocity(b2Vec2(0.0f, -1.0f));
            scene.world->Step(1.0f / 60.0f, 8, 3);
            listener.Dispatch(nullptr, false);
        }
    };

    // The first segment's contact takes the pair's first entry, the second segment's the next.
    stepAt(-1.2f);
    CollisionRecord2D* record = listener.FindPair(ground, crate.box);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(kCollisionStay, record->state);
    ASSERT_EQ(1u, record->contacts.size());
    stepAt(0.0f);
    ASSERT_EQ(2u, record->contacts.size());

    // Over the second segment only: the first entry goes, the second takes its place, and its
    // contact goes on writing it as the crate moves along.
    stepAt(1.2f);
    stepAt(1.6f);
    record = listener.FindPair(ground, crate.box);
    ASSERT_NE(nullptr, record);
    ASSERT_EQ(1u, record->contacts.size());
    const ContactEntry2D& entry = record->contacts[0];
    ASSERT_GT(entry.pointCount, 0);
    for (int32_t i = 0; i < entry.pointCount; ++i)
    {
        EXPECT_GT(entry.points[i].x, 1.05f); // under the crate where it is now
        EXPECT_GT(entry.normalImpulses[i], 0.0f);
    }

    stepAt(9.0f);
    EXPECT_EQ(nullptr, listener.FindPair(ground, crate.box));

    // In and out again between two visits.
    body->SetTransform(b2Vec2(1.0f, 0.45f), 0.0f);
    scene.world->Step(1.0f / 60.0f, 8, 3);
    stepAt(9.0f);
    EXPECT_EQ(0u, listener.GetPairCount());

    // Lifted off and put down again within the fat boxes: the library keeps the contact (and the
    // slot naming the record its pair had) while the pair's record goes; touching again, the
    // contact finds the new record's entry and writes it, not the emptied slot.
    stepAt(1.2f);
    ASSERT_NE(nullptr, listener.FindPair(ground, crate.box));
    for (int i = 0; i < 2; ++i)
    {
        body->SetTransform(b2Vec2(1.2f, 0.53f), 0.0f);
        body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        scene.world->Step(1.0f / 60.0f, 8, 3);
        listener.Dispatch(nullptr, false);
    }
    EXPECT_EQ(nullptr, listener.FindPair(ground, crate.box));
    stepAt(1.4f);
    record = listener.FindPair(ground, crate.box);
    ASSERT_NE(nullptr, record);
    ASSERT_EQ(1u, record->contacts.size());
    ASSERT_GT(record->contacts[0].pointCount, 0);
    EXPECT_GT(record->contacts[0].points[0].x, 0.85f);
    EXPECT_GT(record->contacts[0].normalImpulses[0], 0.0f);
}
} // namespace collisionlistener2dtests

// A collider leaving while it touches: with callbacks on disable its records are dispatched at
// once with their exits; without, a disabled collider's exit waits for the next step's delivery
// and a deactivated one's records are forgotten.
TEST(Physics2DCollisionMessages, AColliderLeavingWhileTouchingExitsAsTheSettingSays)
{
    using namespace collisionlistener2dtests;
    struct Case
    {
        const char* name;
        bool callbacksOnDisable;
        bool deactivate;
        size_t exitsAtOnce, exitsAfterAStep;
    };
    const Case cases[] = {
        { "disabled, callbacks on disable", true, false, 1, 1 },
        { "disabled, no callbacks on disable", false, false, 0, 1 },
        { "deactivated, callbacks on disable", true, true, 1, 1 },
        { "deactivated, no callbacks on disable", false, true, 0, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Physics2DTestScene scene;
        ScopedPhysics2DSettings settings;
        settings.Values().callbacksOnDisable = c.callbacksOnDisable;
        Body ground = MakeBody(scene, "Ground", Vector3f(0, 0, 0), kRigidbodyStatic);
        Body crate = MakeBody(scene, "Crate", Vector3f(0, 0.98f, 0), kRigidbodyDynamic);
        scene.Step(2);
        ASSERT_EQ(1u, crate.recorder->Count("OnCollisionEnter2D"));
        if (c.deactivate)
            ground.go->SetActive(false);
        else
            ground.box->SetEnabled(false);
        EXPECT_EQ(c.exitsAtOnce, crate.recorder->Count("OnCollisionExit2D"));
        scene.Step();
        EXPECT_EQ(c.exitsAfterAStep, crate.recorder->Count("OnCollisionExit2D"));
        EXPECT_EQ(0u, GetPhysics2DWorldState()->listener->GetPairCount());
        if (c.deactivate)
            ground.go->SetActive(true);
    }
}

// Rebuilding the shapes of a touching pair, by a collider change or a body-type reset, keeps
// the pair: it goes on staying, without an exit and a second enter.
TEST(Physics2DCollisionMessages, RebuildingATouchingColliderKeepsItsPairStaying)
{
    using namespace collisionlistener2dtests;
    struct Case
    {
        const char* name;
        void (*rebuild)(Body& crate);
    };
    const Case cases[] = {
        { "an offset change", [](Body& crate) { crate.box->SetOffset(Vector2f(0.01f, 0.0f)); } },
        { "a size change", [](Body& crate) { crate.box->SetSize(Vector2f(0.9f, 1.0f)); } },
        { "the body type set again", [](Body& crate) { crate.rigidbody->SetBodyType(kRigidbodyDynamic, true); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Physics2DTestScene scene;
        Body ground = MakeBody(scene, "Ground", Vector3f(0, 0, 0), kRigidbodyStatic);
        Body crate = MakeBody(scene, "Crate", Vector3f(0, 0.98f, 0), kRigidbodyDynamic);
        crate.rigidbody->SetSleepMode(kSleepNever);
        scene.Step(3);
        ASSERT_EQ(1u, crate.recorder->Count("OnCollisionEnter2D"));
        const size_t stays = crate.recorder->Count("OnCollisionStay2D");
        c.rebuild(crate);
        scene.Step(3);
        EXPECT_EQ(1u, crate.recorder->Count("OnCollisionEnter2D"));
        EXPECT_EQ(0u, crate.recorder->Count("OnCollisionExit2D"));
        EXPECT_EQ(stays + 3, crate.recorder->Count("OnCollisionStay2D"));
        EXPECT_EQ(0u, ground.recorder->Count("OnCollisionExit2D"));
    }
}

// Moving a resting crate to a layer the matrix keeps apart from the floor's refilters its
// contact: the crate exits and falls through, and back on its layer it lands again.
TEST(Physics2DContactFilter, ALayerChangeRefiltersTheTouchingPairs)
{
    using namespace collisionlistener2dtests;
    Physics2DTestScene scene;
    ScopedPhysics2DSettings settings;
    settings.settings->SetIgnoreLayerCollision(0, 9, true);
    Body floor = MakeBody(scene, "Floor", Vector3f(0, 0, 0), kRigidbodyStatic);
    floor.box->SetSize(Vector2f(10, 1));
    Body crate = MakeBody(scene, "Crate", Vector3f(0, 0.98f, 0), kRigidbodyDynamic);
    scene.Step(30);
    ASSERT_EQ(1u, crate.recorder->Count("OnCollisionEnter2D"));
    ASSERT_FALSE(crate.rigidbody->IsAwake()) << "resting, asleep";
    crate.go->SetLayer(9);
    scene.Step(30);
    EXPECT_EQ(1u, crate.recorder->Count("OnCollisionExit2D"));
    EXPECT_LT(crate.go->GetTransform().GetPosition().y, 0.5f) << "through the floor";
    crate.go->SetLayer(0);
    crate.go->GetTransform().SetPosition(Vector3f(0, 1.2f, 0));
    scene.Step(30);
    EXPECT_EQ(2u, crate.recorder->Count("OnCollisionEnter2D"));
    EXPECT_NEAR(1.0f, crate.go->GetTransform().GetPosition().y, 0.02f);
}
