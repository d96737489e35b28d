/*
 * Checks the contact solver through whole world steps instead of calling it directly. Each test
 * builds a small scene with known overlap, speed or mass, steps it, and compares the outcome with
 * a value worked out by hand. The results are read from three places: the impulses passed to
 * PostSolve, the impulses kept in the contact's manifold, and the motion of the body. The scenes
 * start touching or nearly so, which is why a few steps are enough.
 */
#include "Runtime/Physics2D/Library/b2ContactSolver.h"

#include "Runtime/Physics2D/Library/Testing/Physics2DTestWorld.h"

#include <gtest/gtest.h>

namespace contactsolvertests
{
using physics2dtest::AddBody;
using physics2dtest::AddFixture;
using physics2dtest::MakeBox;
using physics2dtest::TestWorld;

constexpr float kDt = 1.0f / 60.0f;

// Keeps the last PostSolve impulse record.
struct ImpulseListener : b2ContactListener
{
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override
    {
        // The record is copied, so it can be read after the step has returned. The manifold's own
        // point count is kept beside it, because a difference between the two shows a point the
        // solver dropped.
        last = *impulse;
        manifoldPoints = contact->GetManifold()->pointCount;
        ++count;
    }
    b2ContactImpulse last{};
    int manifoldPoints = 0;
    int count = 0;
};

TEST(Physics2DSolver, BlockSolverKeepsTwoPointsUnlessTheRowsAreNearlyDependent)
{
    // Per unit of inverse mass the box has k11 = 1 + 6 * 0.25 = 2.5 and k12 = -0.5, so det = 6 and
    // 6.25 is far below 6000. The needle has k11 = 1.000048 and k12 = 0.999952, so 1000 det is
    // about 0.19, less than k11 squared, and one point is left.
    struct Case { const char* name; float halfWidth; int solvedPoints; };
    // k11^2 < 1000 det for a unit-ish box; a 0.004-wide box makes the rows nearly equal.
    const Case cases[] = { { "box", 0.5f, 2 }, { "needle", 0.002f, 1 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestWorld test;
        ImpulseListener listener;
        test.world->SetContactListener(&listener);
        b2Body* box = AddBody(test.world.get(), b2_dynamicBody, b2Vec2(0, 0.519f));
        AddFixture(box, MakeBox(c.halfWidth, 0.5f));
        test.Run(1);
        ASSERT_EQ(1, listener.count);
        EXPECT_EQ(2, listener.manifoldPoints);
        EXPECT_EQ(c.solvedPoints, listener.last.count);
        // The weight of one step's gravity is carried by the solved points.
        float total = 0.0f;
        for (int i = 0; i < listener.last.count; ++i)
            total += listener.last.normalImpulses[i];
        // The box starts at rest, so the impulse must cancel the speed of one step's fall, 10 / 60
        // or about 0.167 per unit of mass.
        EXPECT_NEAR(box->GetMass() * 10.0f * kDt, total, 0.05f * box->GetMass() * 10.0f * kDt);
    }
}

TEST(Physics2DSolver, RestingImpulsesAreWarmStarted)
{
    TestWorld test;
    b2Body* box = AddBody(test.world.get(), b2_dynamicBody, b2Vec2(0, 0.519f));
    AddFixture(box, MakeBox(0.5f, 0.5f));
    test.Run(20);
    ASSERT_EQ(1, test.world->GetContactCount());
    const b2Manifold* manifold = test.world->GetContactList()->GetManifold();
    ASSERT_EQ(2, manifold->pointCount);
    // At rest the stored impulses carry the weight of a step, split between the points.
    const float weight = box->GetMass() * 10.0f * kDt;
    EXPECT_NEAR(weight, manifold->points[0].normalImpulse + manifold->points[1].normalImpulse, 0.01f * weight);
    // The box stands level, so neither point may carry more than the other.
    EXPECT_NEAR(manifold->points[0].normalImpulse, manifold->points[1].normalImpulse, 0.01f * weight);
}

TEST(Physics2DSolver, RestitutionNeedsTheThresholdSpeed)
{
    struct Case { float speed; bool bounces; };
    const Case cases[] = { { 0.5f, false }, { 5.0f, true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.speed);
        b2World world(b2Vec2(0, 0));
        b2Body* ground = AddBody(&world, b2_staticBody, b2Vec2(0, 0));
        AddFixture(ground, MakeBox(5, 0.5f), 0.0f);
        // The gap beyond both skins (0.02) is half a step's travel, about 0.042 at speed 5, so
        // three steps are enough to arrive and collide.
        b2Body* box = AddBody(&world, b2_dynamicBody, b2Vec2(0, 1.0f + 0.02f + c.speed * kDt * 0.5f));
        b2FixtureDef def;
        const b2PolygonShape shape = MakeBox(0.5f, 0.5f);
        def.shape = &shape;
        def.density = 1.0f;
        // The ground keeps its default restitution; the larger value of the pair counts, so 1.0
        // returns the full speed.
        def.restitution = 1.0f;
        box->CreateFixture(&def);
        box->SetLinearVelocity(b2Vec2(0, -c.speed));
        for (int i = 0; i < 3; ++i)
            world.Step(kDt, 8, 3);
        if (c.bounces)
            EXPECT_NEAR(c.speed, box->GetLinearVelocity().y, 0.05f * c.speed);
        else
            EXPECT_NEAR(0.0f, box->GetLinearVelocity().y, 1e-3f);
    }
}

TEST(Physics2DSolver, PositionPassLeavesTheSlopAndLimitsEachCorrection)
{
    struct Case { const char* name; float penetration; float expectedMove; };
    // Within the slop nothing moves; beyond it 0.2 of the rest per pass, at most 0.2.
    const Case cases[] = {
        { "0.004 within the slop", 0.004f, 0.0f },
        { "0.05", 0.05f, 0.2f * (0.05f - 0.005f) },
        { "2.0 clamped", 2.0f, 0.2f },
    };
    // For 0.05 the move is 0.2 * 0.045 = 0.009. For 2.0 the same formula would give 0.399, which
    // the limit cuts to 0.2.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        b2World world(b2Vec2(0, 0));
        b2Body* ground = AddBody(&world, b2_staticBody, b2Vec2(0, 0));
        AddFixture(ground, MakeBox(5, 5, b2Vec2(0, -5)), 0.0f);
        b2CircleShape ball;
        ball.m_radius = 3.0f;
        // The large radius keeps the ball's centre above the ground's surface even at a depth of
        // 2.0 (y = 1.01), so the contact normal still points up.
        b2Body* body = AddBody(&world, b2_dynamicBody, b2Vec2(0, 3.0f + 0.01f - c.penetration));
        AddFixture(body, ball);
        const float y0 = body->GetPosition().y;
        // No velocity iterations: only the position pass can move the ball, once.
        world.Step(kDt, 0, 1);
        EXPECT_NEAR(c.expectedMove, body->GetPosition().y - y0, 2e-5f);
    }
}
}
