/*
 * Covers the life of a contact: which class a pair of shapes gets, which fixture becomes A, how
 * materials mix, which listener events are raised and in what order, and how sleeping, sensors and
 * disabling affect them. Most tests place bodies at a chosen overlap, step the world and read the
 * contact list or the recorded events; the class table test creates its contacts by hand. Event
 * tests clear the recorded list between phases, so that each expectation covers the last phase
 * alone.
 */
#include "Runtime/Physics2D/Library/b2Contact.h"

#include "Runtime/Physics2D/Library/Testing/Physics2DTestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace contacttests
{
using physics2dtest::Edge;
using physics2dtest::Capsule;
using physics2dtest::Circle;
using physics2dtest::AddBody;
using physics2dtest::AddFixture;
using physics2dtest::At;
using physics2dtest::MakeBox;
using physics2dtest::RecordingListener;
using physics2dtest::TestWorld;

constexpr float kDt = 1.0f / 60.0f;

// Two segments on the x axis that meet at the origin. A mover placed well to one side of the
// origin can touch just one of them.
b2ChainShape Chain()
{
    const b2Vec2 points[3] = { b2Vec2(-2, 0), b2Vec2(0, 0), b2Vec2(2, 0) };
    b2ChainShape chain;
    chain.CreateChain(points, 3);
    return chain;
}

// Disables every contact from PreSolve, optionally keeping it disabled.
struct DisablingListener : RecordingListener
{
    void PreSolve(b2Contact* contact, const b2Manifold* old) override
    {
        // The base class records the event first, so the PreSolve count stays right whether or not
        // the contact is then disabled.
        RecordingListener::PreSolve(contact, old);
        if (!disable)
            return;
        // This lasts for the current step; the extra flag below is what carries the disabled state
        // over the next update.
        contact->SetEnabled(false);
        if (keep)
            contact->SetFlags(contact->GetFlags() | b2Contact::e_keptDisabledFlag);
    }
    bool disable = true;
    bool keep = false;
};

TEST(Physics2DContacts, TheTablePicksOneClassPerPair)
{
    const b2CircleShape circle = Circle(0.5f);
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    const b2EdgeShape edge = Edge(b2Vec2(-1, 0), b2Vec2(1, 0));
    const b2ChainShape chain = Chain();
    const b2CapsuleShape capsule = Capsule(b2Vec2(-0.5f, 0), b2Vec2(0.5f, 0), 0.25f);
    // The order must follow the values of b2Shape::Type, because the loop indices are cast to that
    // type for the register lookup and also index the table below.
    const b2Shape* shapes[5] = { &circle, &edge, &box, &chain, &capsule };
    // Which pairs have a class, by (type A, type B): edge, chain and edge-chain pairs have none.
    const bool supported[5][5] = {
        /* circle  */ { true, true, true, true, true },
        /* edge    */ { true, false, true, false, true },
        /* polygon */ { true, true, true, true, true },
        /* chain   */ { true, false, true, false, true },
        /* capsule */ { true, true, true, true, true },
    };
    for (int a = 0; a < 5; ++a)
    {
        for (int b = 0; b < 5; ++b)
        {
            SCOPED_TRACE(testing::Message() << a << ", " << b);
            b2World world(b2Vec2(0, 0));
            b2Body* bodyA = AddBody(&world, b2_dynamicBody, b2Vec2(0, 0));
            b2Body* bodyB = AddBody(&world, b2_dynamicBody, b2Vec2(0.1f, 0.05f));
            b2Fixture* fixtureA = AddFixture(bodyA, *shapes[a]);
            b2Fixture* fixtureB = AddFixture(bodyB, *shapes[b]);
            // The world is not stepped here: the contact is made directly, so the result depends
            // on the class table and not on the broad phase or on the overlap of the shapes.
            b2Contact* contact = b2Contact::Create(fixtureA, 0, fixtureB, 0, &world.GetBlockAllocator());
            // Checked before the null test, so a missing class fails for a supported pair and a
            // class that should not exist fails as well.
            ASSERT_EQ(supported[a][b], contact != nullptr);
            if (contact == nullptr)
                continue;
            // The contact's fixture A has the first kind of its class.
            const b2ContactRegister& entry = b2Contact::GetRegister(b2Shape::Type(a), b2Shape::Type(b));
            // A pair that is not primary is stored swapped. For a circle and a polygon, passed in
            // that order, the polygon becomes fixture A, so the second argument is expected there.
            if (entry.primary)
                EXPECT_EQ(fixtureA, contact->GetFixtureA());
            else
                EXPECT_EQ(fixtureB, contact->GetFixtureA());
            EXPECT_TRUE(contact->IsEnabled());
            // The contact was not added to the world's list, so it has to be given back here, to
            // the allocator it came from.
            b2Contact::Destroy(contact, &world.GetBlockAllocator());
        }
    }
}

TEST(Physics2DContacts, ACircleAddedAfterAPolygonStillHasThePolygonAsA)
{
    b2World world(b2Vec2(0, 0));
    b2Body* boxBody = AddBody(&world, b2_dynamicBody, b2Vec2(0, 0));
    b2Fixture* box = AddFixture(boxBody, MakeBox(0.5f, 0.5f));
    // This step takes the box into the broad phase before the ball exists, so the two fixtures
    // arrive in different steps.
    world.Step(kDt, 8, 3);
    b2Body* ballBody = AddBody(&world, b2_dynamicBody, b2Vec2(0.8f, 0));
    b2Fixture* ball = AddFixture(ballBody, Circle(0.5f));
    world.Step(kDt, 8, 3);
    ASSERT_EQ(1, world.GetContactCount());
    b2Contact* contact = world.GetContactList();
    // The centres are 0.8 apart, less than the 1.0 reach of both shapes, so the pair exists; the
    // cast then proves the class and the next two checks its fixture order.
    EXPECT_NE(nullptr, dynamic_cast<b2PolygonAndCircleContact*>(contact));
    EXPECT_EQ(box, contact->GetFixtureA());
    EXPECT_EQ(ball, contact->GetFixtureB());
    // AddPair marks what it creates.
    EXPECT_NE(0u, contact->GetFlags() & b2Contact::e_newFlag);
}

TEST(Physics2DContacts, EdgesNeverTouchEachOther)
{
    b2World world(b2Vec2(0, 0));
    b2Body* a = AddBody(&world, b2_dynamicBody, b2Vec2(0, 0));
    b2Body* b = AddBody(&world, b2_dynamicBody, b2Vec2(0, 0));
    // The two edges cross at the origin, so their bounds overlap and both bodies are dynamic. The
    // pair is missing purely because the table has no class for two edges.
    AddFixture(a, Edge(b2Vec2(-1, -1), b2Vec2(1, 1)));
    AddFixture(b, Edge(b2Vec2(-1, 1), b2Vec2(1, -1)));
    world.Step(kDt, 8, 3);
    EXPECT_EQ(0, world.GetContactCount());
}

TEST(Physics2DContacts, MaterialsMix)
{
    b2World world(b2Vec2(0, 0));
    b2Body* a = AddBody(&world, b2_dynamicBody, b2Vec2(0, 0));
    b2Body* b = AddBody(&world, b2_dynamicBody, b2Vec2(0.8f, 0));
    b2FixtureDef def;
    const b2CircleShape circle = Circle(0.5f);
    def.shape = &circle;
    def.friction = 0.4f;
    def.restitution = 0.2f;
    a->CreateFixture(&def);
    def.friction = 0.9f;
    def.restitution = 0.5f;
    b->CreateFixture(&def);
    world.Step(kDt, 8, 3);
    ASSERT_EQ(1, world.GetContactCount());
    // Friction is the geometric mean, sqrt(0.4 * 0.9) = sqrt(0.36) = 0.6. Restitution is the
    // larger of 0.2 and 0.5, taken unchanged, hence the exact comparison.
    EXPECT_NEAR(0.6f, world.GetContactList()->GetFriction(), 1e-6f);
    EXPECT_EQ(0.5f, world.GetContactList()->GetRestitution());
}

TEST(Physics2DContacts, EventOrderWithinOneUpdate)
{
    TestWorld test;
    RecordingListener listener;
    test.world->SetContactListener(&listener);
    // The centre is 0.45 above the ground with a radius of 0.5, so the ball overlaps by 0.05 and
    // the first step already has a touching contact to solve.
    b2Body* ball = AddBody(test.world.get(), b2_dynamicBody, b2Vec2(0, 0.45f));
    AddFixture(ball, Circle(0.5f));
    test.Run(1);
    std::vector<std::string> names;
    for (const auto& e : listener.events)
        names.push_back(e.name);
    const std::vector<std::string> expected = { "Begin", "PreSolve", "PostSolve" };
    EXPECT_EQ(expected, names);

    // Lifted away: the update raises EndContact, and no PreSolve.
    listener.events.clear();
    // The ball's lowest point is now 0.2 above the ground, well beyond the skin, so the next
    // update finds no touching points.
    ball->SetTransform(b2Vec2(0, 0.7f), 0.0f);
    test.Run(1);
    names.clear();
    for (const auto& e : listener.events)
        names.push_back(e.name);
    const std::vector<std::string> ended = { "End" };
    EXPECT_EQ(ended, names);
}

TEST(Physics2DContacts, SensorsBeginAndEndButNeverPreSolve)
{
    TestWorld test;
    RecordingListener listener;
    test.world->SetContactListener(&listener);
    b2Body* body = AddBody(test.world.get(), b2_dynamicBody, b2Vec2(0, 0.45f));
    AddFixture(body, Circle(0.5f), 1.0f, 0.0f, true);
    // Five steps of free fall move the ball by 10 / 3600 * (1 + 2 + 3 + 4 + 5), about 0.042. It
    // still overlaps the ground then, so the contact exists and no EndContact is due.
    test.Run(5);
    EXPECT_EQ(1, listener.Count("Begin"));
    EXPECT_EQ(0, listener.Count("PreSolve"));
    EXPECT_EQ(0, listener.Count("PostSolve"));
    ASSERT_EQ(1, test.world->GetContactCount());
    // A touching sensor contact keeps an empty manifold; the overlap shows in the Begin event
    // alone.
    EXPECT_EQ(0, test.world->GetContactList()->GetManifold()->pointCount);
    // The sensor falls freely through the ground.
    EXPECT_LT(body->GetPosition().y, 0.45f);
}

// Runs the same two steps twice. The listener disables the contact in the first step and leaves it
// alone in the second, so the second step shows whether the disabled state was reset or kept.
TEST(Physics2DContacts, DisablingInPreSolveLastsOneStepUnlessKept)
{
    for (bool keep : { false, true })
    {
        SCOPED_TRACE(keep ? "kept disabled" : "one step");
        TestWorld test;
        DisablingListener listener;
        listener.keep = keep;
        test.world->SetContactListener(&listener);
        b2Body* box = AddBody(test.world.get(), b2_dynamicBody, b2Vec2(0, 0.51f));
        AddFixture(box, MakeBox(0.5f, 0.5f));
        test.Run(1);
        ASSERT_EQ(1, test.world->GetContactCount());
        b2Contact* contact = test.world->GetContactList();
        EXPECT_FALSE(contact->IsEnabled());
        // A disabled contact is not solved: no PostSolve.
        EXPECT_EQ(0, listener.Count("PostSolve"));

        // From here the listener just records. If the contact is still disabled after the next
        // step, that comes from the kept flag and not from a new call.
        listener.disable = false;
        listener.events.clear();
        test.Run(1);
        EXPECT_EQ(!keep, contact->IsEnabled());
        EXPECT_EQ(keep ? 0 : 1, listener.Count("PostSolve"));
    }
}

TEST(Physics2DContacts, ContactsOfSleepingBodiesSurviveWithoutUpdates)
{
    TestWorld test;
    RecordingListener listener;
    test.world->SetContactListener(&listener);
    b2Body* box = AddBody(test.world.get(), b2_dynamicBody, b2Vec2(0, 0.52f));
    AddFixture(box, MakeBox(0.5f, 0.5f), 1.0f, 0.6f);
    // Two seconds of simulation, enough for the box to come to rest and fall asleep. The assertion
    // after it guards the rest of the test, which means nothing for an awake box.
    test.Run(120);
    ASSERT_FALSE(box->IsAwake());
    ASSERT_EQ(1, test.world->GetContactCount());
    listener.events.clear();
    test.Run(10);
    // No PreSolve is raised while the box sleeps, although the contact still exists and still
    // touches.
    EXPECT_TRUE(listener.events.empty());
    EXPECT_EQ(1, test.world->GetContactCount());
    // Waking the box is enough to have its contact updated again; the PreSolve count shows that
    // the surviving contact is reused without a new overlap search being forced.
    box->SetAwake(true);
    test.Run(1);
    EXPECT_EQ(1, listener.Count("PreSolve"));
}

// Two sensors meet the same sleeping box: a kinematic one that must leave it asleep and a static
// one that must wake it. The first is destroyed before the second is made, so the wake-up has a
// single possible cause.
TEST(Physics2DContacts, SensorsWakeSleepersOnlyFromStaticBodies)
{
    TestWorld test;
    b2Body* sleeper = AddBody(test.world.get(), b2_dynamicBody, b2Vec2(0, 0.52f));
    AddFixture(sleeper, MakeBox(0.5f, 0.5f), 1.0f, 0.6f);
    test.Run(120);
    ASSERT_FALSE(sleeper->IsAwake());
    RecordingListener listener;
    test.world->SetContactListener(&listener);

    // A kinematic sensor sweeping over it: the contact is made and begins, the body sleeps on.
    b2Body* sweeper = AddBody(test.world.get(), b2_kinematicBody, b2Vec2(-3, 0.5f));
    AddFixture(sweeper, Circle(0.4f), 0.0f, 0.0f, true);
    // At 30 units per second the sensor moves 0.5 per step. It must go from x = -3 to about -0.9
    // to reach the box, which takes five steps, so the limit of eight leaves room.
    sweeper->SetLinearVelocity(b2Vec2(30, 0));
    for (int i = 0; i < 8 && listener.Count("Begin") == 0; ++i)
        test.Run(1);
    EXPECT_EQ(1, listener.Count("Begin"));
    // Asserted after Begin was seen, so the body sleeps in spite of a touching contact and not for
    // lack of one.
    EXPECT_FALSE(sleeper->IsAwake());

    // A static sensor put onto it wakes it when the pair is made.
    test.world->DestroyBody(sweeper);
    // The trap is first placed far away and stepped once, which shows that creating a static
    // sensor does not wake the box by itself. The later move onto the box creates the pair.
    b2Body* trap = AddBody(test.world.get(), b2_staticBody, b2Vec2(10, 0.5f));
    AddFixture(trap, Circle(0.4f), 0.0f, 0.0f, true);
    test.Run(1);
    ASSERT_FALSE(sleeper->IsAwake());
    trap->SetTransform(b2Vec2(0, 0.5f), 0.0f);
    test.Run(1);
    EXPECT_TRUE(sleeper->IsAwake());
}

TEST(Physics2DContacts, FlushPairsDropsThePendingPairs)
{
    TestWorld test;
    b2Body* ball = AddBody(test.world.get(), b2_dynamicBody, b2Vec2(0, 0.45f));
    AddFixture(ball, Circle(0.5f));
    // Adding the fixture queued its proxy for the pair search. Flushing before the first step
    // drops that entry, so no contact comes from it.
    test.world->GetContactManager().FlushPairs();
    EXPECT_EQ(0, test.world->GetContactCount());
    // The new-fixture flag still asks for a search, but the move buffer is empty.
    ball->SetAwake(false);
    // The ball is asleep during this step. If it were awake it would fall, and the movement could
    // queue its proxy again and hide the effect of the flush.
    test.Run(1);
    EXPECT_EQ(0, test.world->GetContactCount());
    // Touching the proxy again (here through a type change) brings the pair back.
    ball->SetType(b2_kinematicBody);
    // The ball must end as a dynamic body, because a kinematic body forms no pair with the static
    // ground.
    ball->SetType(b2_dynamicBody);
    test.Run(1);
    EXPECT_EQ(1, test.world->GetContactCount());
}

TEST(Physics2DContacts, PolygonRadiiChooseTheCollider)
{
    // B's left side lies just beyond A's right end, within the skins: the plain collider
    // (side planes pushed out by both skins) keeps both face points; the rounded one has no
    // face overlap and falls back to the corner pair.
    for (bool rounded : { false, true })
    {
        SCOPED_TRACE(rounded ? "rounded" : "plain");
        b2World world(b2Vec2(0, 0));
        b2Body* a = AddBody(&world, b2_staticBody, b2Vec2(0, 0));
        // B's left side is at x = 1.005 and its bottom at y = 1.015, while A's corner is at (1,
        // 1). Both gaps, 0.005 and 0.015, are below the combined skin of 0.02, and so is the
        // corner distance of about 0.0158, so either collider finds a contact.
        b2Body* b = AddBody(&world, b2_dynamicBody, b2Vec2(1.505f, 1.515f));
        b2PolygonShape boxA = MakeBox(1.0f, 1.0f);
        // A radius barely above the default skin of 0.01 makes the polygon count as rounded. The
        // geometry hardly changes, so the different manifold comes from the choice of collider.
        if (rounded)
            boxA.m_radius = 0.011f;
        AddFixture(a, boxA, 0.0f);
        AddFixture(b, MakeBox(0.5f, 0.5f));
        // A step of zero length updates the contacts without moving the bodies, which keeps these
        // small gaps exact.
        world.Step(0.0f, 8, 3);
        ASSERT_EQ(1, world.GetContactCount());
        const b2Manifold* manifold = world.GetContactList()->GetManifold();
        EXPECT_EQ(rounded ? 1 : 2, manifold->pointCount);
        EXPECT_EQ(rounded ? b2Manifold::e_circles : b2Manifold::e_faceA, manifold->type);
        EXPECT_FLOAT_EQ(boxA.m_radius, world.GetContactList()->GetRadiusA());
    }
}

TEST(Physics2DContacts, CapsulesAndChainsCollide)
{
    struct Case { const char* name; b2Shape* ground; b2Shape* mover; b2Vec2 at; int points; };
    b2ChainShape chain = Chain();
    b2ChainShape roundChain = Chain();
    roundChain.m_radius = 0.1f;
    b2EdgeShape edge = Edge(b2Vec2(-2, 0), b2Vec2(2, 0));
    b2CapsuleShape capsule = Capsule(b2Vec2(-0.5f, 0), b2Vec2(0.5f, 0), 0.25f);
    b2PolygonShape box = MakeBox(0.5f, 0.5f);
    b2CircleShape circle = Circle(0.25f);
    // The heights put each mover at the surface or slightly inside the skins. The box on the
    // rounded chain sits at 0.1 + 0.5 = 0.6, the box on the plain chain leaves 0.01 of a 0.02
    // skin, and the circle overlaps the capsule by 0.25 + 0.25 - 0.49 = 0.01.
    const Case cases[] = {
        { "capsule on a chain", &chain, &capsule, b2Vec2(1.0f, 0.25f), 2 },
        { "capsule on an edge", &edge, &capsule, b2Vec2(0.3f, 0.25f), 2 },
        { "box on a rounded chain", &roundChain, &box, b2Vec2(0.7f, 0.6f), 2 },
        { "box on a chain", &chain, &box, b2Vec2(0.7f, 0.51f), 2 },
        { "circle on a chain", &chain, &circle, b2Vec2(1.0f, 0.25f), 1 },
        { "circle on a capsule", &capsule, &circle, b2Vec2(0.0f, 0.49f), 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        b2World world(b2Vec2(0, 0));
        b2Body* ground = AddBody(&world, b2_staticBody, b2Vec2(0, 0));
        AddFixture(ground, *c.ground, 0.0f);
        b2Body* body = AddBody(&world, b2_dynamicBody, c.at);
        AddFixture(body, *c.mover);
        world.Step(0.0f, 8, 3);
        int touching = 0, points = 0;
        // A chain can have a contact for each segment near the mover, so the list may hold more
        // than one. The point count is that of the last touching contact, which is meaningful
        // because exactly one is expected.
        for (b2Contact* contact = world.GetContactList(); contact != nullptr; contact = contact->GetNext())
        {
            if (contact->IsTouching())
            {
                ++touching;
                points = contact->GetManifold()->pointCount;
            }
        }
        // The movers on a chain lie over the segment from x = 0 to x = 2; the box at 0.7, for
        // example, spans 0.2 to 1.2, too far from the first segment to touch it.
        EXPECT_EQ(1, touching);
        EXPECT_EQ(c.points, points);
    }
}
}
