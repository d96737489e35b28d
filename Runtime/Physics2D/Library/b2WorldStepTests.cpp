#include "Runtime/Physics2D/Library/b2World.h"

#include "Runtime/Physics2D/Library/Testing/Physics2DTestWorld.h"

#include <gtest/gtest.h>

namespace worldsteptests
{
using physics2dtest::Circle;
using physics2dtest::AddBody;
using physics2dtest::AddFixture;
using physics2dtest::MakeBox;
using physics2dtest::RecordingListener;
using physics2dtest::TestWorld;

constexpr float kDt = 1.0f / 60.0f;

TEST(Physics2DStep, FreeFallFollowsSemiImplicitEuler)
{
    b2World world(b2Vec2(0, -10));
    b2Body* ball = AddBody(&world, b2_dynamicBody, b2Vec2(0, 10));
    AddFixture(ball, Circle(0.5f));
    b2Body* floater = AddBody(&world, b2_dynamicBody, b2Vec2(5, 10));
    floater->SetGravityScale(0.0f);
    AddFixture(floater, Circle(0.5f));
    b2Body* damped = AddBody(&world, b2_dynamicBody, b2Vec2(10, 10));
    damped->SetLinearDamping(3.0f);
    AddFixture(damped, Circle(0.5f));

    float v = 0.0f, y = 10.0f, vd = 0.0f;
    for (int i = 0; i < 60; ++i)
    {
        world.Step(kDt, 8, 3);
        // v += h g, then x += h v; damping divides by 1 + h c after gravity.
        v += kDt * -10.0f;
        y += kDt * v;
        vd = (vd + kDt * -10.0f) * (1.0f / (1.0f + kDt * 3.0f));
    }
    EXPECT_NEAR(-10.0f, ball->GetLinearVelocity().y, 1e-4f);
    // y = 10 - h^2 g n (n + 1) / 2 after n = 60 steps.
    EXPECT_NEAR(10.0f - 10.0f * 1830.0f / 3600.0f, ball->GetPosition().y, 1e-3f);
    EXPECT_NEAR(y, ball->GetPosition().y, 1e-4f);
    EXPECT_EQ(b2Vec2(5, 10), floater->GetPosition());
    EXPECT_NEAR(vd, damped->GetLinearVelocity().y, 1e-4f);
    EXPECT_FLOAT_EQ(60.0f, world.GetPreviousInverseDt());
}

TEST(Physics2DStep, ForcesActForOneStepOnly)
{
    b2World world(b2Vec2(0, 0));
    b2Body* body = AddBody(&world, b2_dynamicBody, b2Vec2(0, 0));
    AddFixture(body, MakeBox(0.5f, 0.5f), 2.0f); // mass 2
    body->SetForce(b2Vec2(120, 0));
    body->SetTorque(1.0f);
    world.Step(kDt, 8, 3);
    EXPECT_NEAR(1.0f, body->GetLinearVelocity().x, 1e-5f); // h F / m
    EXPECT_NEAR(kDt * 1.0f / body->GetInertia(), body->GetAngularVelocity(), 1e-5f);
    EXPECT_EQ(b2Vec2(0, 0), body->GetForce());
    EXPECT_EQ(0.0f, body->GetTorque());
    world.Step(kDt, 8, 3);
    EXPECT_NEAR(1.0f, body->GetLinearVelocity().x, 1e-5f);
}

TEST(Physics2DStep, ABoxRestingOnGroundGoesToSleep)
{
    TestWorld test;
    b2Body* box = AddBody(test.world.get(), b2_dynamicBody, b2Vec2(0, 0.52f));
    AddFixture(box, MakeBox(0.5f, 0.5f), 1.0f, 0.6f);
    int asleepAt = -1;
    for (int i = 0; i < 300 && asleepAt < 0; ++i)
    {
        test.world->Step(kDt, 8, 3);
        if (!box->IsAwake())
            asleepAt = i;
    }
    ASSERT_GE(asleepAt, 0) << "the box never slept";
    // At least the time to sleep at rest.
    EXPECT_GE(asleepAt, 29);
    EXPECT_LT(asleepAt, 120);
    // It rests on the two skins, within the slop.
    EXPECT_NEAR(0.5f + 0.02f, box->GetPosition().y, b2::kLinearSlop);
    EXPECT_NEAR(0.0f, box->GetAngle(), 1e-3f);
    EXPECT_EQ(b2Vec2(0, 0), box->GetLinearVelocity());
    EXPECT_EQ(0.0f, box->GetSleepTime());

    // Asleep it does not move, and waking starts the sleep timer again.
    const b2Vec2 rest = box->GetPosition();
    test.Run(30);
    EXPECT_EQ(rest, box->GetPosition());
    box->SetAwake(true);
    test.Run(1);
    EXPECT_TRUE(box->IsAwake());
}

TEST(Physics2DStep, NoPositionIterationsNoSleep)
{
    TestWorld test;
    b2Body* box = AddBody(test.world.get(), b2_dynamicBody, b2Vec2(0, 0.52f));
    AddFixture(box, MakeBox(0.5f, 0.5f), 1.0f, 0.6f);
    test.Run(300, kDt, 8, 0);
    EXPECT_TRUE(box->IsAwake());
    // A body alone in space has nothing to correct, yet its island counts as settled only
    // after a position iteration.
    b2Body* alone = AddBody(test.world.get(), b2_dynamicBody, b2Vec2(20, 20));
    alone->SetGravityScale(0.0f);
    AddFixture(alone, Circle(0.5f));
    test.Run(120, kDt, 8, 0);
    EXPECT_TRUE(alone->IsAwake());
    test.Run(120, kDt, 8, 1);
    EXPECT_FALSE(alone->IsAwake());
}

TEST(Physics2DStep, SleepNeedsAutoSleepAndLowSpeeds)
{
    b2World world(b2Vec2(0, 0));
    b2Body* drifting = AddBody(&world, b2_dynamicBody, b2Vec2(0, 0));
    AddFixture(drifting, Circle(0.5f));
    drifting->SetLinearVelocity(b2Vec2(0.02f, 0)); // above the 0.01 tolerance
    b2Body* insomniac = AddBody(&world, b2_dynamicBody, b2Vec2(10, 0));
    AddFixture(insomniac, Circle(0.5f));
    insomniac->SetSleepingAllowed(false);
    b2Body* sleeper = AddBody(&world, b2_dynamicBody, b2Vec2(20, 0));
    AddFixture(sleeper, Circle(0.5f));
    sleeper->SetLinearVelocity(b2Vec2(0.005f, 0));
    for (int i = 0; i < 60; ++i)
        world.Step(kDt, 8, 3);
    EXPECT_TRUE(drifting->IsAwake());
    EXPECT_TRUE(insomniac->IsAwake());
    EXPECT_FALSE(sleeper->IsAwake());
    EXPECT_EQ(b2Vec2(0, 0), sleeper->GetLinearVelocity());
}

TEST(Physics2DStep, ZeroStepUpdatesContactsButMovesNothing)
{
    TestWorld test;
    RecordingListener listener;
    test.world->SetContactListener(&listener);
    b2Body* ball = AddBody(test.world.get(), b2_dynamicBody, b2Vec2(0, 0.4f));
    AddFixture(ball, Circle(0.5f));
    ball->SetLinearVelocity(b2Vec2(1, 0));
    test.Run(1);
    const float inverseDt = test.world->GetPreviousInverseDt();
    const b2Vec2 position = ball->GetPosition();
    const b2Vec2 velocity = ball->GetLinearVelocity();
    listener.events.clear();

    test.world->Step(0.0f, 8, 3);
    EXPECT_EQ(position, ball->GetPosition());
    EXPECT_EQ(velocity, ball->GetLinearVelocity());
    EXPECT_EQ(inverseDt, test.world->GetPreviousInverseDt());
    // The contact was updated (PreSolve) but nothing was solved (no PostSolve).
    EXPECT_EQ(1, listener.Count("PreSolve"));
    EXPECT_EQ(0, listener.Count("PostSolve"));

    // A new fixture's contact appears in a zero step, with its BeginContact.
    b2Body* second = AddBody(test.world.get(), b2_dynamicBody, b2Vec2(3, 0.4f));
    AddFixture(second, Circle(0.5f));
    listener.events.clear();
    test.world->Step(0.0f, 8, 3);
    EXPECT_EQ(1, listener.Count("Begin"));
    EXPECT_EQ(b2Vec2(3, 0.4f), second->GetPosition());
}

TEST(Physics2DStep, FastBodiesTunnelUnlessTheyAreBullets)
{
    for (bool bullet : { false, true })
    {
        SCOPED_TRACE(bullet ? "bullet" : "plain");
        b2World world(b2Vec2(0, 0));
        b2Body* ground = AddBody(&world, b2_staticBody, b2Vec2(0, 0));
        // A thin plate: 0.1 thick.
        AddFixture(ground, MakeBox(5.0f, 0.05f), 0.0f);
        b2Body* ball = AddBody(&world, b2_dynamicBody, b2Vec2(0, 5));
        AddFixture(ball, Circle(0.25f));
        ball->SetBullet(bullet);
        // 600 units per second: 10 units a step, far more than the plate and the ball.
        ball->SetLinearVelocity(b2Vec2(0, -600));
        for (int i = 0; i < 5; ++i)
            world.Step(kDt, 8, 3);
        if (bullet)
        {
            EXPECT_GT(ball->GetPosition().y, 0.0f) << "the bullet passed the plate";
            EXPECT_NEAR(0.05f + 0.25f + 0.01f, ball->GetPosition().y, 0.02f);
            EXPECT_GE(ball->GetLinearVelocity().y, -1.0f);
        }
        else
        {
            EXPECT_LT(ball->GetPosition().y, -10.0f) << "the plain body should have tunnelled";
        }
    }
}

TEST(Physics2DStep, SpeedIsLimitedToTheMaximumTranslation)
{
    b2World world(b2Vec2(0, 0));
    b2Body* body = AddBody(&world, b2_dynamicBody, b2Vec2(0, 0));
    AddFixture(body, Circle(0.5f));
    body->SetLinearVelocity(b2Vec2(30000, 0)); // 500 a step
    world.Step(kDt, 8, 3);
    EXPECT_NEAR(100.0f, body->GetPosition().x, 1e-3f);
    EXPECT_NEAR(6000.0f, body->GetLinearVelocity().x, 0.1f);
}

TEST(Physics2DStep, TouchingKinematicBodiesFormNoIsland)
{
    b2World world(b2Vec2(0, -10));
    b2Body* a = AddBody(&world, b2_kinematicBody, b2Vec2(0, 0));
    b2Body* b = AddBody(&world, b2_kinematicBody, b2Vec2(0.9f, 0));
    AddFixture(a, Circle(0.5f));
    AddFixture(b, Circle(0.5f));
    a->SetLinearVelocity(b2Vec2(1, 0));
    for (int i = 0; i < 10; ++i)
        world.Step(kDt, 8, 3);
    ASSERT_EQ(1, world.GetContactCount());
    EXPECT_TRUE(world.GetContactList()->IsTouching());
    // Nothing pushes kinematic bodies, gravity included.
    EXPECT_NEAR(10.0f * kDt, a->GetPosition().x, 1e-5f);
    EXPECT_EQ(b2Vec2(0.9f, 0), b->GetPosition());
    EXPECT_EQ(b2Vec2(1, 0), a->GetLinearVelocity());
}

TEST(Physics2DStep, IslandsAreSeededInListOrderAndSearchedLastInFirstOut)
{
    // A star: a centre jointed to three leaves, made in the order centre, leaf 1, 2, 3, and a
    // lone body made last. The body list runs newest first, so the lone body seeds the first
    // island and leaf 3 the star's. From leaf 3 the search reaches the centre, which pushes
    // leaf 2 then leaf 1 (its joint list is newest first too); the last pushed is taken first.
    b2World world(b2Vec2(0, 0));
    b2Body* centre = AddBody(&world, b2_dynamicBody, b2Vec2(0, 0));
    b2Body* leaves[3];
    for (int i = 0; i < 3; ++i)
    {
        leaves[i] = AddBody(&world, b2_dynamicBody, b2Vec2(2.0f + 2.0f * i, 0));
        AddFixture(leaves[i], Circle(0.25f));
    }
    AddFixture(centre, Circle(0.25f));
    for (b2Body* leaf : leaves)
    {
        b2DistanceJointDef def;
        def.bodyA = centre;
        def.bodyB = leaf;
        def.length = b2Distance(centre->GetPosition(), leaf->GetPosition());
        world.CreateJoint(&def);
    }
    b2Body* lone = AddBody(&world, b2_dynamicBody, b2Vec2(0, 20));
    AddFixture(lone, Circle(0.25f));
    // Bodies already in an island, asleep or static seed nothing.
    b2Body* sleeper = AddBody(&world, b2_dynamicBody, b2Vec2(0, -20));
    AddFixture(sleeper, Circle(0.25f));
    sleeper->SetAwake(false);

    world.Step(1.0f / 60.0f, 8, 3);
    struct Case { const char* name; const b2Body* body; int32_t index; };
    const Case cases[] = {
        { "lone", lone, 0 }, { "leaf 3", leaves[2], 0 }, { "centre", centre, 1 }, { "leaf 1", leaves[0], 2 }, { "leaf 2", leaves[1], 3 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.index, c.body->GetIslandIndex());
    }
    EXPECT_FALSE(sleeper->IsAwake());
}

TEST(Physics2DStep, SensorEventsDescribeTheEndOfTheStep)
{
    b2World world(b2Vec2(0, 0));
    RecordingListener listener;
    world.SetContactListener(&listener);
    b2Body* zone = AddBody(&world, b2_staticBody, b2Vec2(0, 0));
    AddFixture(zone, MakeBox(1, 1), 0.0f, 0.0f, true);
    b2Body* ball = AddBody(&world, b2_dynamicBody, b2Vec2(-3, 0));
    AddFixture(ball, Circle(0.25f));
    ball->SetLinearVelocity(b2Vec2(60, 0)); // 1 unit a step
    int beginStep = -1, endStep = -1;
    for (int i = 0; i < 6; ++i)
    {
        listener.events.clear();
        world.Step(kDt, 8, 3);
        if (listener.Count("Begin") > 0)
            beginStep = i;
        if (listener.Count("End") > 0)
            endStep = i;
        EXPECT_EQ(0, listener.Count("PreSolve"));
    }
    // After step i the ball is at x = i - 2. It overlaps the zone (half width 1, plus the
    // ball's radius and the zone's skin, 0.26) from x = -1 (step 1) until x = 2 (step 4).
    EXPECT_EQ(1, beginStep);
    EXPECT_EQ(4, endStep);
    EXPECT_EQ(60.0f, ball->GetLinearVelocity().x); // a sensor does not push
}
}
