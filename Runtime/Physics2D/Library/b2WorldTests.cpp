/*
 * Exercises the world's bookkeeping rather than its solver: lists and counts, filtering, mass
 * data, queries, ray casts, the lock and destruction. A typical case builds a small world through
 * the shared helpers, makes one change and reads the result back through the public getters. New
 * contacts appear, and flagged ones are filtered again, when the world steps, so the contact tests
 * step between a change and the count that depends on it. The two lock tests share one path: a
 * callback runs Meddle, which tries the forbidden calls and keeps their results, and
 * ExpectNothingChanged then compares these with the world and the captured log.
 */
#include "Runtime/Physics2D/Library/b2World.h"

#include "Runtime/Physics2D/Library/Testing/Physics2DTestWorld.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace worldtests
{
using physics2dtest::Circle;
using physics2dtest::AddBody;
using physics2dtest::AddFixture;
using physics2dtest::MakeBox;
using physics2dtest::RecordingListener;
using physics2dtest::TestOwner;
using physics2dtest::TestWorld;

// Walks the body's own edge list, so it counts the contacts of this body alone, touching or not. A
// contact has an edge in the list of both its bodies, so adding up this count over bodies would
// count a contact twice.
int ContactCount(b2Body* body)
{
    int n = 0;
    for (b2ContactEdge* edge = body->GetContactList(); edge != nullptr; edge = edge->next)
        ++n;
    return n;
}

// New bodies and fixtures go to the head of their lists, so walking a list meets the newest first.
// Other code can come to depend on that order, for example on which body seeds an island.
TEST(Physics2DWorld, BodiesAndFixturesAreListedFrontFirst)
{
    b2World world(b2Vec2(0, -10));
    EXPECT_FALSE(world.IsLocked());
    // No step has run yet, so there is no earlier time step to invert and the value is 0 rather
    // than infinity.
    EXPECT_EQ(0.0f, world.GetPreviousInverseDt());
    b2Body* first = AddBody(&world, b2_dynamicBody, b2Vec2(0, 0));
    b2Body* second = AddBody(&world, b2_staticBody, b2Vec2(5, 0));
    EXPECT_EQ(2, world.GetBodyCount());
    EXPECT_EQ(second, world.GetBodyList());
    EXPECT_EQ(first, world.GetBodyList()->GetNext());

    const b2CircleShape circle = Circle(0.5f);
    b2Fixture* f1 = AddFixture(first, circle);
    b2Fixture* f2 = AddFixture(first, MakeBox(0.5f, 0.5f, b2Vec2(1, 0)));
    EXPECT_EQ(f2, first->GetFixtureList());
    EXPECT_EQ(f1, f2->GetNext());
    EXPECT_EQ(2, first->GetFixtureCount());
    // A circle and a box have one child each, so two fixtures give 1 + 1 = 2 proxies. A chain
    // would add one proxy per edge.
    EXPECT_EQ(2, world.GetProxyCount());
    // Still set because no step has run since the fixtures were added.
    EXPECT_TRUE(world.HasNewFixture());
    // The fixture keeps its own copy of the shape.
    EXPECT_NE(static_cast<const b2Shape*>(&circle), f1->GetShape());

    // Takes the body's fixtures and their proxies along at once, without a step: the proxy count
    // drops from 2 to 0. The pointers first, f1 and f2 dangle from here on.
    world.DestroyBody(first);
    EXPECT_EQ(1, world.GetBodyCount());
    EXPECT_EQ(0, world.GetProxyCount());
    EXPECT_EQ(second, world.GetBodyList());
}

// A fixture that belongs to no body must still answer its getters, so none of them may reach
// through the body or shape pointer.
TEST(Physics2DWorld, DefaultFixtureIsEmpty)
{
    const b2Fixture fixture;
    EXPECT_EQ(nullptr, fixture.GetBody());
    EXPECT_EQ(nullptr, fixture.GetShape());
    EXPECT_EQ(0, fixture.GetProxyCount());
    EXPECT_EQ(0.0f, fixture.GetDensity());
    // With these defaults two untouched fixtures collide: 0x0001 & 0xFFFF is non-zero in both
    // directions, and group 0 leaves the decision to the masks.
    EXPECT_EQ(0x0001, fixture.GetFilterData().categoryBits);
    EXPECT_EQ(0xFFFF, fixture.GetFilterData().maskBits);
    EXPECT_EQ(0, fixture.GetFilterData().groupIndex);
}

// The rule has two stages. Equal non-zero groups decide alone, by their sign; otherwise each
// fixture's mask must accept the other's category.
TEST(Physics2DWorld, DefaultFilterRule)
{
    b2World world(b2Vec2(0, 0));
    b2Body* a = AddBody(&world, b2_dynamicBody, b2Vec2(0, 0));
    b2Body* b = AddBody(&world, b2_dynamicBody, b2Vec2(0, 0));
    b2Fixture* fa = AddFixture(a, Circle(1));
    b2Fixture* fb = AddFixture(b, Circle(1));
    struct Case { const char* name; b2Filter a; b2Filter b; bool collide; };
    b2Filter plain;
    b2Filter groupPlus = plain;
    groupPlus.groupIndex = 3;
    b2Filter groupMinus = plain;
    groupMinus.groupIndex = -3;
    b2Filter category2 = plain;
    category2.categoryBits = 0x0002;
    // Every bit except 0x0002, so against category2 the test is 0xFFFD & 0x0002 = 0 and the pair
    // is refused.
    b2Filter maskNot2 = plain;
    maskNot2.maskBits = 0xFFFD;
    // A mask of 0 accepts no category, so this pair can collide only if the group is looked at
    // before the masks.
    b2Filter groupPlusNoMask = groupPlus;
    groupPlusNoMask.maskBits = 0;
    const Case cases[] = {
        { "defaults", plain, plain, true },
        { "same positive group beats the masks", groupPlusNoMask, groupPlus, true },
        { "same negative group", groupMinus, groupMinus, false },
        { "mask refuses the category", maskNot2, category2, false },
        { "category accepted", plain, category2, true },
    };
    // The filter is asked directly and no step runs, so each row tests the rule itself and not the
    // contact code around it.
    b2ContactFilter* filter = b2GetDefaultContactFilter();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fa->SetFilterData(c.a);
        fb->SetFilterData(c.b);
        EXPECT_EQ(c.collide, filter->ShouldCollide(fa, fb));
        // The rule must be symmetric, because which fixture becomes A and which B is not up to the
        // user.
        EXPECT_EQ(c.collide, filter->ShouldCollide(fb, fa));
    }
}

// Tries every change a locked world must refuse, from wherever it is called: a contact event
// during a step, or a box-query or ray-cast callback (inside or outside a step).
struct Meddler
{
    // The target must own a fixture and `other` must be set before this runs, since both are used
    // without a check. The order matters too: DestroyBody comes last because the calls before it
    // work through victim, which would dangle if the destruction went ahead.
    void Meddle(b2World* world, b2Body* target)
    {
        victim = target;
        b2BodyDef def;
        body = world->CreateBody(&def);
        const b2CircleShape circle = Circle(1);
        b2FixtureDef fixtureDef;
        fixtureDef.shape = &circle;
        fixture = victim->CreateFixture(&fixtureDef);
        victim->DestroyFixture(victim->GetFixtureList());
        b2RevoluteJointDef jointDef;
        jointDef.bodyA = victim;
        jointDef.bodyB = other;
        joint = world->CreateJoint(&jointDef);
        // The test for a joint keeps a null pointer away from DestroyJoint. In MeddlingWorld the
        // hinge provides one, so the refusal does get logged.
        if (world->GetJointList() != nullptr)
            world->DestroyJoint(world->GetJointList());
        victim->SetActive(false);
        victim->SetType(b2_kinematicBody);
        victim->SetTransform(b2Vec2(100, 100), 1.0f);
        world->Step(1.0f / 60.0f, 8, 3);
        world->DestroyBody(victim);
        // Read after the refused calls, the nested Step among them, so it also shows that none of
        // them cleared the lock on its way out.
        locked = world->IsLocked();
        ++calls;
    }
    b2Body* other = nullptr;
    b2Body* victim = nullptr;
    // The three results start as a non-null marker that is never dereferenced. Finding nullptr
    // afterwards therefore proves that the call ran and returned null, which a member starting at
    // nullptr could not show.
    b2Body* body = reinterpret_cast<b2Body*>(1);
    b2Fixture* fixture = reinterpret_cast<b2Fixture*>(1);
    b2Joint* joint = reinterpret_cast<b2Joint*>(1);
    bool locked = false;
    int calls = 0;
};

struct MeddlingListener : b2ContactListener, Meddler
{
    void BeginContact(b2Contact* contact) override
    {
        b2Body* a = contact->GetFixtureA()->GetBody();
        b2Body* b = contact->GetFixtureB()->GetBody();
        // Meddles in the first contact only, because ExpectNothingChanged wants one call and one
        // log line per operation. The dynamic body is picked since A and B may come in either
        // order and the ground must not become the victim.
        if (calls == 0)
            Meddle(a->GetWorld(), a->GetType() == b2_dynamicBody ? a : b);
    }
};

// One object serves the three callback forms: the proxy and ray-cast reports both forward to
// ReportFixture(b2Fixture*), so all of them meddle in the same way. `world` and `other` must be
// set before the query starts.
struct MeddlingQuery : b2QueryCallback, b2QueryProxyCallback, b2RayCastCallback, Meddler
{
    bool ReportFixture(b2Fixture* fixture) override
    {
        Meddle(world, fixture->GetBody());
        // A query inside a query is allowed (it only reads), and leaves the world locked.
        world->QueryAABB(&nested, b2AABB{ b2Vec2(-100, -100), b2Vec2(100, 100) });
        // Read before the outer query returns. The nested query has to put back the lock state it
        // found; simply unlocking at its end would open the world while the outer query is still
        // walking it.
        nestedKeptLock = world->IsLocked();
        // Ends the query at the first report, so Meddle runs once.
        return false;
    }
    bool ReportProxy(b2FixtureProxy* proxy) override { return ReportFixture(proxy->fixture); }
    float ReportFixture(b2Fixture* fixture, const b2Vec2&, const b2Vec2&, float) override
    {
        ReportFixture(fixture);
        // A fraction of 0 cuts the ray to nothing, which is the ray cast's way to stop after the
        // first report.
        return 0.0f;
    }
    struct Counter : b2QueryCallback
    {
        // Counts and keeps going: after the increment the count is above 0, so the answer is true.
        bool ReportFixture(b2Fixture*) override { return ++count > 0; }
        int count = 0;
    };
    b2World* world = nullptr;
    Counter nested;
    bool nestedKeptLock = false;
};

// A world with ground, a ball at the given height and a hinged anchor body.
struct MeddlingWorld : TestWorld
{
    // Makes the ball and the anchor beside the ground of TestWorld: three bodies and one joint,
    // the counts ExpectNothingChanged checks. Change one and the other must follow. The anchor has
    // no fixture, so it can neither touch anything nor be reported by a query. The height decides
    // the case: at 0.4 the ball of radius 0.5 overlaps the ground, at 3 it hangs clear of it.
    explicit MeddlingWorld(float ballHeight)
    {
        ball = AddBody(world.get(), b2_dynamicBody, b2Vec2(0, ballHeight));
        AddFixture(ball, Circle(0.5f));
        b2Body* anchor = AddBody(world.get(), b2_dynamicBody, b2Vec2(5, 5));
        b2RevoluteJointDef hinge;
        hinge.bodyA = ground;
        hinge.bodyB = anchor;
        world->CreateJoint(&hinge);
    }
    b2Body* ball = nullptr;
};

// What a meddler leaves behind: nothing changed, one error per refused call.
void ExpectNothingChanged(const Meddler& meddler, const LogCapture& log, b2World* world)
{
    // Stops here if the callback never came, because victim would still be null and is
    // dereferenced below.
    ASSERT_EQ(1, meddler.calls);
    const b2Body* victim = meddler.victim;
    EXPECT_TRUE(meddler.locked);
    EXPECT_EQ(nullptr, meddler.body);
    EXPECT_EQ(nullptr, meddler.fixture);
    EXPECT_EQ(nullptr, meddler.joint);
    EXPECT_EQ(3, world->GetBodyCount());
    EXPECT_EQ(1, world->GetJointCount());
    EXPECT_EQ(1, victim->GetFixtureCount());
    EXPECT_TRUE(victim->IsActive());
    EXPECT_EQ(b2_dynamicBody, victim->GetType());
    // Meddle tried to move the body to x = 100. A bound is used instead of an exact position
    // because in the contact case the step goes on after the callback and may move the ball.
    EXPECT_LT(victim->GetPosition().x, 50.0f);
    // Checked once the outer step or query has returned, which must have released the lock.
    EXPECT_FALSE(world->IsLocked());
    const char* refused[] = { "b2World::CreateBody", "b2Body::CreateFixture", "b2Body::DestroyFixture", "b2World::CreateJoint",
                              "b2World::DestroyJoint", "b2Body::SetActive", "b2Body::SetType", "b2Body::SetTransform",
                              "b2World::Step", "b2World::DestroyBody" };
    for (const char* operation : refused)
    {
        SCOPED_TRACE(operation);
        // Exactly one line per operation: none would mean a silent refusal, two that the callback
        // ran again or that a refused call went on into another one.
        EXPECT_EQ(1u, log.Count(std::string(operation) + " is not allowed while the 2D world is locked"));
    }
    for (const CapturedLog& entry : log.Entries())
        EXPECT_EQ(kLogTypeError, entry.type);
}

TEST(Physics2DWorld, StructuralChangesFromContactEventsAreRefused)
{
    LogCapture log;
    MeddlingWorld test(0.4f);
    MeddlingListener listener;
    test.world->SetContactListener(&listener);
    // Must be set before the step, since Meddle uses it as the second body of its joint.
    listener.other = test.ground;
    test.Run(1);
    EXPECT_EQ(test.ball, listener.victim);
    ExpectNothingChanged(listener, log, test.world.get());
    // The world is whole: it steps on.
    test.Run(30);
    EXPECT_EQ(3, test.world->GetBodyCount());
}

TEST(Physics2DWorld, StructuralChangesFromQueryCallbacksAreRefused)
{
    enum Kind { kBoxQuery, kProxyQuery, kRayCast };
    struct Case { const char* name; Kind kind; };
    const Case cases[] = { { "box query", kBoxQuery }, { "proxy query", kProxyQuery }, { "ray cast", kRayCast } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so the expected count of one line per operation does not add up
        // over the three kinds.
        LogCapture log;
        MeddlingWorld test(3.0f);
        MeddlingQuery query;
        query.world = test.world.get();
        query.other = test.ground;
        // A box of 0.2 by 0.2 around the ball's centre at (0, 3), far above the ground, so the
        // ball's fixture is the one to be reported. The ray below runs through the same centre.
        const b2AABB box{ b2Vec2(-0.1f, 2.9f), b2Vec2(0.1f, 3.1f) };
        switch (c.kind)
        {
        case kBoxQuery: test.world->QueryAABB(&query, box); break;
        case kProxyQuery: test.world->QueryAABBProxies(&query, box); break;
        case kRayCast: test.world->RayCast(&query, b2Vec2(-3, 3), b2Vec2(3, 3)); break;
        }
        EXPECT_EQ(test.ball, query.victim);
        EXPECT_TRUE(query.nestedKeptLock);
        // Without this the nested query could have been refused or found nothing, and the lock
        // check above would prove little.
        EXPECT_GT(query.nested.count, 0);
        ExpectNothingChanged(query, log, test.world.get());
        // Unlocked again, the same calls succeed.
        test.ball->SetActive(false);
        EXPECT_FALSE(test.ball->IsActive());
        b2BodyDef def;
        EXPECT_NE(nullptr, test.world->CreateBody(&def));
    }
}

// An automatic mass is the sum of density times area, held between 0.0001 and 1000000, and the
// clamped value has to reach both the body and its owner.
TEST(Physics2DWorld, AutomaticMassIsClampedInBodyAndOwner)
{
    struct Case { float density; float expected; };
    // A unit box has area 4 at half extents 1.
    const Case cases[] = { { 0.00005f / 4.0f, 0.0001f }, { 2000000.0f / 4.0f, 1000000.0f }, { 2.0f, 8.0f } };
    // With area 4 the sums are 0.00005, raised to 0.0001; 2000000, lowered to 1000000; and 2 * 4 =
    // 8, which is in range and stays.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.density);
        b2World world(b2Vec2(0, 0));
        TestOwner owner;
        owner.autoMass = true;
        b2Body* body = AddBody(&world, b2_dynamicBody, b2Vec2(0, 0), 0.0f, &owner);
        AddFixture(body, MakeBox(1, 1), c.density);
        EXPECT_NEAR(c.expected, body->GetMass(), c.expected * 1e-5f);
        EXPECT_NEAR(c.expected, owner.mass, c.expected * 1e-5f);
        EXPECT_NEAR(1.0f / c.expected, body->GetInverseMass(), 1e-5f / c.expected);
        // The inertia is scaled by the owner's mass over the clamped mass, which are equal
        // here: it stays the fixtures' own, m (w^2 + h^2) / 12 with the unclamped sum.
        const float sum = c.density * 4.0f;
        // For density 2 the sum is 8 and the inertia 8 * 8 / 12 = 5.33. For the lightest box it is
        // 0.00005 * 8 / 12, not twice that, although the mass was doubled by the clamp.
        EXPECT_NEAR(sum * 8.0f / 12.0f, body->GetInertia(), sum * 1e-4f);
    }
}

// Where there is an owner, it has the last word on mass and, if it offers them, on inertia and
// centre. The fixtures fill in what the owner leaves open.
TEST(Physics2DWorld, OwnerDecidesMassInertiaAndCentre)
{
    b2World world(b2Vec2(0, 0));
    TestOwner owner;
    owner.mass = 3.0f;
    b2Body* body = AddBody(&world, b2_dynamicBody, b2Vec2(2, 0), 0.0f, &owner);
    // Fixtures of density 0 give nothing: the owner's mass, centre at the origin, inertia 1.
    AddFixture(body, Circle(1, b2Vec2(1, 0)), 0.0f);
    body->ResetMassData();
    EXPECT_EQ(3.0f, body->GetMass());
    EXPECT_EQ(1.0f, body->GetInertia());
    EXPECT_EQ(b2Vec2(0, 0), body->GetLocalCenter());
    EXPECT_GT(owner.constraintRefreshes, 0);
    EXPECT_FALSE(owner.lastRemoveOnly);

    // With density: the shape decides the centre and the inertia's shape, the owner the mass.
    b2Body* dense = AddBody(&world, b2_dynamicBody, b2Vec2(0, 0), 0.0f, &owner);
    AddFixture(dense, MakeBox(1, 1, b2Vec2(1, 0)), 5.0f);
    EXPECT_EQ(3.0f, dense->GetMass());
    EXPECT_NEAR(1.0f, dense->GetLocalCenter().x, 1e-6f);
    // The box alone has mass 5 * 4 = 20 and inertia 20 * 8 / 12 = 13.33 about its centre; scaled
    // by 3 / 20 to the owner's mass this gives 2.
    EXPECT_NEAR(3.0f * 8.0f / 12.0f, dense->GetInertia(), 1e-5f);

    owner.hasInertia = true;
    owner.inertia = 7.0f;
    owner.hasCentre = true;
    owner.centre.Set(0, 2);
    // The spin has to be there before the mass data is reset, or moving the centre would leave the
    // linear velocity at 0 and the correction below would go untested.
    dense->SetAngularVelocity(2.0f);
    dense->ResetMassData();
    EXPECT_EQ(7.0f, dense->GetInertia());
    EXPECT_EQ(b2Vec2(0, 2), dense->GetLocalCenter());
    // Equal to the local centre because the body sits unrotated at the origin.
    EXPECT_EQ(b2Vec2(0, 2), dense->GetWorldCenter());
    // The centre moved by (-1, 2): its velocity takes w x (c - old) = 2 x (-1, 2) = (-4, -2).
    EXPECT_NEAR(-4.0f, dense->GetLinearVelocity().x, 1e-5f);
    EXPECT_NEAR(-2.0f, dense->GetLinearVelocity().y, 1e-5f);

    // Fixed rotation: the owner's mass, no rotational inertia.
    dense->SetFixedRotation(true);
    EXPECT_EQ(0.0f, dense->GetInertia());
    EXPECT_EQ(0.0f, dense->GetInverseInertia());
    // Fixing the rotation also drops the spin of 2 set above, which could otherwise never be
    // slowed with an inverse inertia of 0.
    EXPECT_EQ(0.0f, dense->GetAngularVelocity());
    EXPECT_EQ(3.0f, dense->GetMass());

    // Static and kinematic bodies have no mass and never ask the owner.
    const int refreshes = owner.constraintRefreshes;
    dense->SetType(b2_kinematicBody);
    EXPECT_EQ(0.0f, dense->GetMass());
    EXPECT_EQ(0.0f, dense->GetInverseMass());
    // The count is compared with the one taken just before the type change, so a single call to
    // the owner would show.
    EXPECT_EQ(refreshes, owner.constraintRefreshes);
}

TEST(Physics2DWorld, WithoutAnOwnerTheFixturesDecide)
{
    b2World world(b2Vec2(0, 0));
    b2Body* body = AddBody(&world, b2_dynamicBody, b2Vec2(0, 0));
    // A dynamic body needs a non-zero mass for its inverse, so it has 1 until a fixture brings
    // one.
    EXPECT_EQ(1.0f, body->GetMass()); // before any fixture
    AddFixture(body, MakeBox(0.5f, 0.5f), 2.0f);
    EXPECT_NEAR(2.0f, body->GetMass(), 1e-6f);
    // A 1 by 1 box of mass 2 has inertia 2 * (1 + 1) / 12 = 2 / 6.
    EXPECT_NEAR(2.0f / 6.0f, body->GetInertia(), 1e-6f);
    // A sensor adds no mass.
    AddFixture(body, MakeBox(5, 5), 100.0f, 0.0f, true);
    EXPECT_NEAR(2.0f, body->GetMass(), 1e-6f);
}

TEST(Physics2DWorld, MakingABodyStaticPutsItToSleepAndDropsItsContacts)
{
    TestWorld test;
    b2Body* box = AddBody(test.world.get(), b2_dynamicBody, b2Vec2(0, 0.5f));
    AddFixture(box, MakeBox(0.5f, 0.5f));
    test.Run(2);
    ASSERT_EQ(1, ContactCount(box));
    // Both velocities are made non-zero first, so that the zeros read after the type change are
    // its doing.
    box->SetLinearVelocity(b2Vec2(3, 1));
    box->SetAngularVelocity(2);
    box->SetType(b2_staticBody);
    EXPECT_EQ(b2Vec2(0, 0), box->GetLinearVelocity());
    EXPECT_EQ(0.0f, box->GetAngularVelocity());
    EXPECT_FALSE(box->IsAwake());
    // The contacts go within SetType itself, no step is needed; the fixture stays.
    EXPECT_EQ(0, ContactCount(box));
    EXPECT_EQ(0, test.world->GetContactCount());
    EXPECT_EQ(1, box->GetFixtureCount());
    // Two static bodies never get a contact again.
    test.Run(1);
    EXPECT_EQ(0, test.world->GetContactCount());

    box->SetType(b2_dynamicBody);
    EXPECT_TRUE(box->IsAwake());
    test.Run(1);
    // The box has not moved since, so the pair is found again because the type change touched its
    // proxies.
    EXPECT_EQ(1, ContactCount(box));
}

// Deactivating takes away proxies and contacts at once but keeps the fixtures. Activating brings
// back the proxies at once, while the contacts wait for the next step.
TEST(Physics2DWorld, DeactivatedBodiesHaveNoProxiesOrContacts)
{
    TestWorld test;
    b2Body* box = AddBody(test.world.get(), b2_dynamicBody, b2Vec2(0, 0.5f));
    b2Fixture* fixture = AddFixture(box, MakeBox(0.5f, 0.5f));
    test.Run(1);
    ASSERT_EQ(1, test.world->GetContactCount());
    box->SetActive(false);
    EXPECT_FALSE(box->IsActive());
    EXPECT_EQ(0, fixture->GetProxyCount());
    EXPECT_EQ(0, test.world->GetContactCount());
    const b2Vec2 position = box->GetPosition();
    test.Run(10);
    EXPECT_EQ(position, box->GetPosition()); // not simulated
    box->SetActive(true);
    EXPECT_EQ(1, fixture->GetProxyCount());
    // The proxy is back in the tree but its pairs have not been searched yet; that happens in the
    // step below.
    EXPECT_EQ(0, test.world->GetContactCount());
    test.Run(1);
    EXPECT_EQ(1, test.world->GetContactCount());
}

TEST(Physics2DWorld, SetTransformMovesTheProxiesAtOnce)
{
    b2World world(b2Vec2(0, 0));
    b2Body* body = AddBody(&world, b2_dynamicBody, b2Vec2(0, 0));
    b2Fixture* fixture = AddFixture(body, Circle(0.5f));
    body->SetTransform(b2Vec2(10, 0), 1.0f);
    EXPECT_EQ(b2Vec2(10, 0), body->GetPosition());
    EXPECT_EQ(1.0f, body->GetAngle());
    // No step runs in this test, so the proxy's box must have been moved by SetTransform itself. A
    // query made right after a teleport relies on this.
    EXPECT_NEAR(10.0f, fixture->GetAABB(0).GetCenter().x, 1e-5f);
    EXPECT_TRUE(fixture->TestPoint(b2Vec2(10.4f, 0)));
}

// Only a pair of two static bodies is refused; neither body has to be dynamic for a contact to
// exist.
TEST(Physics2DWorld, KinematicAndStaticBodiesMakeContacts)
{
    struct Case { b2BodyType a; b2BodyType b; int contacts; };
    const Case cases[] = {
        { b2_kinematicBody, b2_kinematicBody, 1 },
        { b2_kinematicBody, b2_staticBody, 1 },
        { b2_staticBody, b2_staticBody, 0 },
        { b2_dynamicBody, b2_staticBody, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
        b2World w(b2Vec2(0, 0));
        b2Body* a = AddBody(&w, c.a, b2Vec2(0, 0));
        // Two circles of radius 0.5 with centres 0.5 apart overlap in each row, so the body types
        // alone decide the count.
        b2Body* b = AddBody(&w, c.b, b2Vec2(0.5f, 0));
        AddFixture(a, Circle(0.5f));
        AddFixture(b, Circle(0.5f));
        w.Step(1.0f / 60.0f, 8, 3);
        EXPECT_EQ(c.contacts, w.GetContactCount());
    }
}

TEST(Physics2DWorld, JointsThatForbidCollisionRefilterOnCreationAndDestruction)
{
    b2World world(b2Vec2(0, 0));
    b2Body* a = AddBody(&world, b2_dynamicBody, b2Vec2(0, 0));
    b2Body* b = AddBody(&world, b2_dynamicBody, b2Vec2(0.5f, 0));
    AddFixture(a, Circle(0.5f));
    AddFixture(b, Circle(0.5f));
    world.Step(1.0f / 60.0f, 8, 3);
    ASSERT_EQ(1, world.GetContactCount());

    b2DistanceJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    def.length = 0.5f;
    def.collideConnected = false;
    b2Joint* joint = world.CreateJoint(&def);
    ASSERT_NE(nullptr, joint);
    // CreateJoint does not destroy the contact, it marks it for filtering. Until the next step the
    // contact is still in the list, and the count falls to 0 only after that step.
    EXPECT_NE(0u, world.GetContactList()->GetFlags() & b2Contact::e_filterFlag);
    EXPECT_FALSE(b->ShouldCollide(a));
    world.Step(1.0f / 60.0f, 8, 3);
    EXPECT_EQ(0, world.GetContactCount());

    world.DestroyJoint(joint);
    // The bodies may collide again, but the old contact is gone, so there is nothing left to flag
    // and the pair has to be found afresh.
    EXPECT_TRUE(b->ShouldCollide(a));
    // The pair is searched again once a proxy moves or is touched (a type change touches).
    b->SetType(b2_kinematicBody);
    b->SetType(b2_dynamicBody);
    world.Step(1.0f / 60.0f, 8, 3);
    EXPECT_EQ(1, world.GetContactCount());
}

TEST(Physics2DWorld, DestroyingAJointLetsAnExistingContactBeRefiltered)
{
    b2World world(b2Vec2(0, 0));
    b2Body* a = AddBody(&world, b2_dynamicBody, b2Vec2(0, 0));
    b2Body* b = AddBody(&world, b2_dynamicBody, b2Vec2(0.5f, 0));
    AddFixture(a, Circle(0.5f));
    AddFixture(b, Circle(0.5f));
    world.Step(1.0f / 60.0f, 8, 3);
    ASSERT_EQ(1, world.GetContactCount());
    // Kept across the joint changes and the step below, so it is valid only as long as the world
    // does not destroy this contact.
    b2Contact* contact = world.GetContactList();

    b2DistanceJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    // collideConnected is left at its default, which forbids the collision, as the flag checked
    // below shows.
    def.length = 0.5f;
    b2Joint* joint = world.CreateJoint(&def);
    ASSERT_NE(0u, contact->GetFlags() & b2Contact::e_filterFlag);
    // Before any step re-filters, the joint goes again: the contact is flagged once more and
    // survives the next step's filtering.
    contact->SetFlags(contact->GetFlags() & ~b2Contact::e_filterFlag);
    // Here the contact still exists, so destroying the joint must flag it again; the flag was
    // cleared by hand so that this can be told from the one set by CreateJoint.
    world.DestroyJoint(joint);
    EXPECT_NE(0u, contact->GetFlags() & b2Contact::e_filterFlag);
    world.Step(1.0f / 60.0f, 8, 3);
    // Has to stop the test on failure, because the next line reads the contact through the old
    // pointer.
    ASSERT_EQ(1, world.GetContactCount());
    EXPECT_EQ(0u, contact->GetFlags() & b2Contact::e_filterFlag);
}

// Stores first and tests the limit afterwards, so it takes at least one fixture. With a limit of 1
// the first report gives 1 < 1, which is false and ends the query.
struct FixtureCollector : b2QueryCallback
{
    bool ReportFixture(b2Fixture* fixture) override
    {
        fixtures.push_back(fixture);
        return fixtures.size() < limit;
    }
    std::vector<b2Fixture*> fixtures;
    size_t limit = 100;
};

struct ProxyCollector : b2QueryProxyCallback
{
    bool ReportProxy(b2FixtureProxy* proxy) override
    {
        proxies.push_back(proxy);
        return true;
    }
    std::vector<b2FixtureProxy*> proxies;
};

TEST(Physics2DWorld, BoxQueriesReportFixturesAndProxies)
{
    b2World world(b2Vec2(0, 0));
    b2Body* ground = AddBody(&world, b2_staticBody, b2Vec2(0, 0));
    // Four points make three edges, children 0 to 2, covering x from -10 to 0, 0 to 10 and 10 to
    // 20.
    const b2Vec2 points[4] = { b2Vec2(-10, 0), b2Vec2(0, 0), b2Vec2(10, 0), b2Vec2(20, 0) };
    b2ChainShape chain;
    chain.CreateChain(points, 4);
    b2Fixture* chainFixture = AddFixture(ground, chain, 0.0f);
    b2Body* ball = AddBody(&world, b2_dynamicBody, b2Vec2(5, 3));
    b2Fixture* ballFixture = AddFixture(ball, Circle(0.5f));

    FixtureCollector nearBall;
    // Spans y from 2 to 4: it holds the ball, which reaches from 2.5 to 3.5, and stays clear of
    // the chain at y = 0.
    world.QueryAABB(&nearBall, b2AABB{ b2Vec2(4, 2), b2Vec2(6, 4) });
    ASSERT_EQ(1u, nearBall.fixtures.size());
    EXPECT_EQ(ballFixture, nearBall.fixtures[0]);

    // The proxy form tells the chain's children apart.
    ProxyCollector proxies;
    // Reaches from x = -1 to 11 and so meets all three edges, while its top at 0.5 stays below the
    // ball.
    world.QueryAABBProxies(&proxies, b2AABB{ b2Vec2(-1, -1), b2Vec2(11, 0.5f) });
    std::vector<int32_t> children;
    for (b2FixtureProxy* proxy : proxies.proxies)
    {
        EXPECT_EQ(chainFixture, proxy->fixture);
        children.push_back(proxy->childIndex);
    }
    // The order of the reports follows the tree's layout, which is no promise to callers, so the
    // children are sorted before the comparison.
    std::sort(children.begin(), children.end());
    const std::vector<int32_t> expected = { 0, 1, 2 };
    EXPECT_EQ(expected, children);

    FixtureCollector first;
    first.limit = 1;
    // The box covers both the chain and the ball, so a single entry shows that returning false
    // stopped the query.
    world.QueryAABB(&first, b2AABB{ b2Vec2(-100, -100), b2Vec2(100, 100) });
    EXPECT_EQ(1u, first.fixtures.size());
}

struct RayRecorder : b2RayCastCallback
{
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        hits.push_back({ fixture, point, normal, fraction });
        // The return value steers the cast: the fraction clips the ray to this hit, -1 skips the
        // fixture, 0 ends the cast and 1 goes on unclipped. The threshold of -1.5 keeps the marker
        // -2 apart from a real answer of -1.
        return answer < -1.5f ? fraction : answer;
    }
    struct Hit
    {
        b2Fixture* fixture;
        b2Vec2 point;
        b2Vec2 normal;
        float fraction;
    };
    std::vector<Hit> hits;
    float answer = -2.0f; // below -1.5: clip to each hit
};

TEST(Physics2DWorld, RayCastsFollowTheCallbacksAnswer)
{
    b2World world(b2Vec2(0, 0));
    std::vector<b2Fixture*> wall;
    // Four boxes centred at x = 2, 4, 6 and 8, all crossed by a ray from 0 to 10 along the x axis.
    for (int i = 0; i < 4; ++i)
    {
        b2Body* body = AddBody(&world, b2_staticBody, b2Vec2(2.0f + 2.0f * i, 0));
        wall.push_back(AddFixture(body, MakeBox(0.25f, 1), 0.0f));
    }
    struct Case { const char* name; float answer; size_t hits; };
    const Case cases[] = {
        { "-1 ignores every fixture without clipping", -1.0f, 4 },
        { "0 ends at the first report", 0.0f, 1 },
        { "1 sees them all", 1.0f, 4 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RayRecorder recorder;
        recorder.answer = c.answer;
        world.RayCast(&recorder, b2Vec2(0, 0), b2Vec2(10, 0));
        EXPECT_EQ(c.hits, recorder.hits.size());
    }
    // Clipping to each hit ends with the nearest one last.
    RayRecorder nearest;
    world.RayCast(&nearest, b2Vec2(0, 0), b2Vec2(10, 0));
    ASSERT_FALSE(nearest.hits.empty());
    // How many hits come before the nearest depends on the order in which the tree is walked, so
    // only the last one is checked. After it the ray is too short to reach another wall.
    const RayRecorder::Hit& last = nearest.hits.back();
    EXPECT_EQ(wall[0], last.fixture);
    // A thin polygon is cast without its skin.
    EXPECT_NEAR(1.75f, last.point.x, 1e-5f);
    // The first wall's near face is at 2 - 0.25 = 1.75, and 1.75 of a ray 10 long is 0.175.
    EXPECT_NEAR(0.175f, last.fraction, 1e-6f);
    EXPECT_EQ(b2Vec2(-1, 0), last.normal);
}

TEST(Physics2DWorld, DestroyingAWorldWithEverythingInItReleasesAll)
{
    // Chains own a general allocation; joints, contacts and bodies go with the block allocator.
    auto* world = new b2World(b2Vec2(0, -10));
    b2Body* ground = AddBody(world, b2_staticBody, b2Vec2(0, 0));
    const b2Vec2 points[3] = { b2Vec2(-5, 0), b2Vec2(0, 0), b2Vec2(5, 0) };
    b2ChainShape chain;
    chain.CreateChain(points, 3);
    AddFixture(ground, chain, 0.0f);
    b2Body* ball = AddBody(world, b2_dynamicBody, b2Vec2(0, 0.4f));
    AddFixture(ball, Circle(0.5f));
    b2RevoluteJointDef def;
    def.bodyA = ground;
    def.bodyB = ball;
    world->CreateJoint(&def);
    RecordingListener listener;
    world->SetContactListener(&listener);
    world->Step(1.0f / 60.0f, 8, 3);
    // Taken before the delete, so any event sent by the destructor would make the count differ.
    const size_t events = listener.events.size();
    // Deleted by hand while the listener is still alive, as the world holds a pointer to it. The
    // bodies, fixtures and joint are not destroyed one by one beforehand: the world has to release
    // them itself.
    delete world;
    EXPECT_EQ(events, listener.events.size()); // no EndContact from the destruction
}
}
