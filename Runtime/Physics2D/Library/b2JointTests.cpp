/*
 * Tests the joints through a real b2World: most cases build a JointWorld, create joints from
 * definitions, step at 60 Hz and compare positions, angles, impulses and sleep states with values
 * worked out from the physics. Several switch one solver pass off or sleep a body by hand, so that
 * a single effect can be seen alone. Others cover creation and destruction: refused definitions,
 * list links, the printed definitions and the fate of a gear whose joints or bodies go. Each case
 * makes its own world, so none depends on the order in which they run.
 */
#include "Runtime/Physics2D/Library/b2Joint.h"

#include "Runtime/Physics2D/Library/b2JointKinds.h"
#include "Runtime/Physics2D/Library/Testing/Physics2DTestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace jointtests
{
using physics2dtest::Circle;
using physics2dtest::AddBody;
using physics2dtest::AddFixture;
using physics2dtest::MakeBox;

// The tests that pass 60 as the inverse time step rely on this value; change them together.
constexpr float kDt = 1.0f / 60.0f;

// A world with a static ground body at the origin and a helper to add small dynamic boxes.
struct JointWorld
{
    explicit JointWorld(b2Vec2 gravity = b2Vec2(0, -10)) : world(gravity)
    {
        // Created in the constructor body because it needs the finished world. The world owns it,
        // as it does every body made here.
        ground = AddBody(&world, b2_staticBody, b2Vec2(0, 0));
    }

    // Density 1 makes the mass the area: a half extent of 0.25 gives 0.5 * 0.5 = 0.25, the mass
    // that several expected values below rest on.
    b2Body* Box(b2Vec2 position, float halfExtent = 0.25f, float angle = 0.0f)
    {
        b2Body* body = AddBody(&world, b2_dynamicBody, position, angle);
        AddFixture(body, MakeBox(halfExtent, halfExtent), 1.0f);
        return body;
    }

    // Passing 0 velocity iterations leaves the position pass as the sole joint correction, which
    // some tests use to look at it alone.
    void Run(int steps, int velocityIterations = 8, int positionIterations = 3)
    {
        for (int i = 0; i < steps; ++i)
            world.Step(kDt, velocityIterations, positionIterations);
    }

    b2World world;
    b2Body* ground;
};

// The joint must not be null. Whatever is printed between start and end of the capture ends up in
// the result, so nothing else may print there.
std::string CaptureDump(b2Joint* joint)
{
    testing::internal::CaptureStdout();
    joint->DumpDefinition();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

TEST(Physics2DJoints, UnknownKindsMakeNoJoint)
{
    JointWorld test;
    b2Body* body = test.Box(b2Vec2(0, 1));
    // 0 and 12 lie directly beside the library's eleven kinds, -1 and 1000 far outside them.
    for (int32_t kind : { 0, 12, -1, 1000 })
    {
        SCOPED_TRACE(kind);
        b2JointDef def;
        def.type = kind;
        def.bodyA = test.ground;
        def.bodyB = body;
        EXPECT_EQ(nullptr, test.world.CreateJoint(&def));
        EXPECT_EQ(0, test.world.GetJointCount());
        // A refused definition must leave no trace: the count, the world's list and the lists of
        // both bodies are all checked, as a joint linked halfway would show in one of them.
        EXPECT_EQ(nullptr, test.world.GetJointList());
        EXPECT_EQ(nullptr, body->GetJointList());
        EXPECT_EQ(nullptr, test.ground->GetJointList());
    }
    // Incomplete definitions are refused the same way.
    b2RevoluteJointDef noBody;
    // Body B is left null.
    noBody.bodyA = test.ground;
    EXPECT_EQ(nullptr, test.world.CreateJoint(&noBody));
    b2DistanceJointDef distance;
    distance.bodyA = test.ground;
    distance.bodyB = body;
    b2GearJointDef gear;
    // The distance joint itself is valid and raises the count to 1. A gear accepts revolute or
    // prismatic joints, so the second request fails, and the count still being 1 shows that
    // nothing was added.
    gear.joint1 = test.world.CreateJoint(&distance);
    gear.joint2 = gear.joint1;
    EXPECT_EQ(nullptr, test.world.CreateJoint(&gear));
    EXPECT_EQ(1, test.world.GetJointCount());
}

TEST(Physics2DJoints, JointsAreLinkedIntoTheWorldAndBothBodies)
{
    JointWorld test;
    b2Body* a = test.Box(b2Vec2(0, 1));
    b2Body* b = test.Box(b2Vec2(1, 1));
    // Put to sleep before the joints are made, so that a wake-up caused by creating one would be
    // noticed.
    a->SetAwake(false);
    b->SetAwake(false);
    b2WeldJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    def.localAnchorA.Set(0.5f, 0);
    def.localAnchorB.Set(-0.5f, 0);
    b2Joint* first = test.world.CreateJoint(&def);
    b2Joint* second = test.world.CreateJoint(&def);
    EXPECT_EQ(2, test.world.GetJointCount());
    // New joints go to the front of the lists, so the second one is the head and the first follows
    // it.
    EXPECT_EQ(second, test.world.GetJointList());
    EXPECT_EQ(first, second->GetNext());
    EXPECT_EQ(second, a->GetJointList()->joint);
    // An edge names the body at the far end, so the two lists mirror each other.
    EXPECT_EQ(b, a->GetJointList()->other);
    EXPECT_EQ(a, b->GetJointList()->other);
    // Creating a joint wakes nothing; destroying one wakes both bodies.
    EXPECT_FALSE(a->IsAwake());
    test.world.DestroyJoint(first);
    EXPECT_TRUE(a->IsAwake());
    EXPECT_TRUE(b->IsAwake());
    EXPECT_EQ(1, test.world.GetJointCount());
    EXPECT_EQ(second, a->GetJointList()->joint);
    EXPECT_EQ(nullptr, a->GetJointList()->next);
    // Destroying a body takes its joints with it, a joint to itself included (both of its
    // edges sit in the one body's list).
    b2WeldJointDef self = def;
    // Both ends are body a. The count goes back to 2: the surviving weld to b and this one.
    self.bodyB = a;
    ASSERT_NE(nullptr, test.world.CreateJoint(&self));
    EXPECT_EQ(2, test.world.GetJointCount());
    test.world.DestroyBody(a);
    EXPECT_EQ(0, test.world.GetJointCount());
    EXPECT_EQ(nullptr, test.world.GetJointList());
    // Body b was not destroyed, but its edge to the lost weld has to go, or its list would point
    // at a freed joint.
    EXPECT_EQ(nullptr, b->GetJointList());
}

TEST(Physics2DJoints, DumpsPrintTheDefinitionAsSource)
{
    JointWorld test;
    b2Body* body = test.Box(b2Vec2(0, 1));
    b2RevoluteJointDef def;
    def.bodyA = test.ground;
    def.bodyB = body;
    // 0.5, 1 and -0.25 have exact binary forms, so the fifteen printed decimals can be compared as
    // text.
    def.localAnchorA.Set(0.5f, 1.0f);
    def.enableLimit = true;
    def.lowerAngle = -0.25f;
    b2Joint* revolute = test.world.CreateJoint(&def);
    const std::string dump = CaptureDump(revolute);
    // A position of 0 means the dump begins with this line, not merely contains it.
    EXPECT_EQ(0u, dump.find("  b2RevoluteJointDef jd;\n"));
    EXPECT_NE(std::string::npos, dump.find("  jd.bodyA = bodies[0];\n"));
    EXPECT_NE(std::string::npos, dump.find("  jd.collideConnected = bool(0);\n"));
    EXPECT_NE(std::string::npos, dump.find("  jd.localAnchorA.Set(5.000000000000000e-01f, 1.000000000000000e+00f);\n"));
    EXPECT_NE(std::string::npos, dump.find("  jd.enableLimit = bool(1);\n"));
    EXPECT_NE(std::string::npos, dump.find("  jd.lowerAngle = -2.500000000000000e-01f;\n"));
    const std::string last = "  joints[0] = m_world->CreateJoint(&jd);\n";
    // Without this check a short dump would make the unsigned subtraction below wrap round and
    // substr throw.
    ASSERT_GE(dump.size(), last.size());
    EXPECT_EQ(last, dump.substr(dump.size() - last.size()));
    // The declaration, the closing CreateJoint call and twelve lines between them. A definition
    // field added to or dropped from the dump changes this number.
    EXPECT_EQ(14, std::count(dump.begin(), dump.end(), '\n'));

    b2MouseJointDef mouseDef;
    mouseDef.bodyA = test.ground;
    mouseDef.bodyB = body;
    EXPECT_EQ("Mouse joint dumping is not supported.\n", CaptureDump(test.world.CreateJoint(&mouseDef)));

    b2PrismaticJointDef prismaticDef;
    prismaticDef.bodyA = test.ground;
    prismaticDef.bodyB = body;
    b2Joint* prismatic = test.world.CreateJoint(&prismaticDef);
    b2GearJointDef gearDef;
    // The gear takes its bodies from the two joints; GearPair below leaves these fields unset.
    gearDef.bodyA = test.ground;
    gearDef.bodyB = body;
    gearDef.joint1 = revolute;
    gearDef.joint2 = prismatic;
    const std::string gear = CaptureDump(test.world.CreateJoint(&gearDef));
    EXPECT_EQ(0u, gear.find("  b2GearJointDef jd;\n"));
    EXPECT_NE(std::string::npos, gear.find("  jd.joint1 = joints[0];\n"));
    EXPECT_NE(std::string::npos, gear.find("  jd.ratio = 1.000000000000000e+00f;\n"));
}

TEST(Physics2DJoints, RevoluteSettersWakeOnlyOnChange)
{
    JointWorld test(b2Vec2(0, 0));
    b2Body* body = test.Box(b2Vec2(0, 1));
    b2RevoluteJointDef def;
    def.bodyA = test.ground;
    def.bodyB = body;
    def.localAnchorA.Set(0, 1);
    def.enableLimit = true;
    def.lowerAngle = -0.5f;
    def.upperAngle = 0.0f;
    // The motor keeps pushing the body against the upper limit, so the limit carries an impulse.
    def.enableMotor = true;
    def.motorSpeed = 5.0f;
    def.maxMotorTorque = 10.0f;
    b2RevoluteJoint* joint = static_cast<b2RevoluteJoint*>(test.world.CreateJoint(&def));
    // The body starts at angle 0, which is the upper limit, so a few steps are enough to build up
    // the limit impulse.
    test.Run(10);
    ASSERT_EQ(e_atUpperLimit, joint->GetLimitState());
    const float limitImpulse = joint->GetImpulse().z;
    ASSERT_NE(0.0f, limitImpulse);

    // Asleep by hand, so the body being asleep after the next two calls shows that setting equal
    // values touches nothing.
    body->SetAwake(false);
    joint->SetLimits(-0.5f, 0.0f);
    joint->EnableLimit(true);
    EXPECT_FALSE(body->IsAwake());
    // The impulse has to survive unchanged, since the next step starts from it.
    EXPECT_EQ(limitImpulse, joint->GetImpulse().z);

    joint->SetLimits(-0.5f, 0.1f);
    EXPECT_TRUE(body->IsAwake());
    // An impulse gathered against the old limits says nothing about the new ones, so a real change
    // clears it.
    EXPECT_EQ(0.0f, joint->GetImpulse().z);

    body->SetAwake(false);
    joint->EnableLimit(false);
    EXPECT_TRUE(body->IsAwake());
    // Slept again before the next setter, because the previous one has already woken the body.
    body->SetAwake(false);
    joint->SetMotorSpeed(1.0f);
    EXPECT_TRUE(body->IsAwake());
}

TEST(Physics2DJoints, RevoluteWithoutRotationalFreedomHasNoMotorOrLimit)
{
    JointWorld test(b2Vec2(0, 0));
    b2Body* body = test.Box(b2Vec2(0, 1));
    // With fixed rotation here and a static ground, both inverse inertias are 0, so there is no
    // angular mass for a motor or limit to work with.
    body->SetFixedRotation(true);
    b2RevoluteJointDef def;
    def.bodyA = test.ground;
    def.bodyB = body;
    def.localAnchorA.Set(0, 1);
    def.enableMotor = true;
    def.motorSpeed = 3.0f;
    def.maxMotorTorque = 100.0f;
    def.enableLimit = true;
    // The range excludes the body's angle of 0 on purpose: a limit that still acted would have
    // something to correct, as the motor would have a speed to reach.
    def.lowerAngle = 0.1f;
    def.upperAngle = 0.2f;
    b2RevoluteJoint* joint = static_cast<b2RevoluteJoint*>(test.world.CreateJoint(&def));
    for (int i = 0; i < 10; ++i)
    {
        test.Run(1);
        EXPECT_EQ(0.0f, joint->GetMotorImpulse());
        EXPECT_EQ(e_inactiveLimit, joint->GetLimitState());
    }
    EXPECT_EQ(0.0f, body->GetAngle());
}

TEST(Physics2DJoints, RevoluteLimitsCloserThanFourDegreesLockOneAngle)
{
    // Limits 3 degrees apart lock at the lower angle; with no velocity iterations one position
    // pass turns the body back by at most the maximum angular correction, from either side.
    const float maxCorrection = b2GetTuningParameters().maxAngularCorrection;
    struct Case { float startAngle; float expectedAngle; };
    // The first two start further from 0 than one pass may correct, so they move by the cap. The
    // third, 0.05, lies inside the nominal range of 0 to 0.0524 rad and is still pulled to 0,
    // which shows that the pair is treated as one locked angle.
    const Case cases[] = { { 0.5f, 0.5f - maxCorrection }, { -0.5f, -0.5f + maxCorrection }, { 0.05f, 0.0f } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.startAngle);
        JointWorld test(b2Vec2(0, 0));
        b2Body* body = test.Box(b2Vec2(0, 1), 0.25f, c.startAngle);
        b2RevoluteJointDef def;
        def.bodyA = test.ground;
        def.bodyB = body;
        def.localAnchorA.Set(0, 1); // at the body's centre: the point row turns nothing
        def.enableLimit = true;
        def.lowerAngle = 0.0f;
        def.upperAngle = 3.0f * b2::kPi / 180.0f;
        b2RevoluteJoint* joint = static_cast<b2RevoluteJoint*>(test.world.CreateJoint(&def));
        // No velocity iterations and one position iteration: the whole change of angle comes from
        // a single correction.
        test.Run(1, 0, 1);
        EXPECT_EQ(e_equalLimits, joint->GetLimitState());
        EXPECT_NEAR(c.expectedAngle, body->GetAngle(), 1e-5f);
    }
}

TEST(Physics2DJoints, RevolutePendulumHoldsItsPivotLimitAndMotor)
{
    JointWorld test;
    b2Body* bob = test.Box(b2Vec2(2, 5));
    b2RevoluteJointDef def;
    def.bodyA = test.ground;
    def.bodyB = bob;
    def.localAnchorA.Set(0, 5);
    // The anchor is 2 to the left of the bob's centre, so the pivot sits at (0, 5) and the bob
    // starts level with it at angle 0. Falling turns it towards negative angles.
    def.localAnchorB.Set(-2, 0);
    def.enableLimit = true;
    def.lowerAngle = -1.0f;
    def.upperAngle = 0.5f;
    b2RevoluteJoint* joint = static_cast<b2RevoluteJoint*>(test.world.CreateJoint(&def));
    float minAngle = 0.0f;
    for (int i = 0; i < 240; ++i)
    {
        test.Run(1);
        EXPECT_LT(b2Distance(joint->WorldAnchorA(), joint->WorldAnchorB()), 0.02f) << "step " << i;
        minAngle = b2Min(minAngle, bob->GetAngle());
    }
    // Falling from horizontal, it stops at the lower limit (within the slop and a bounce).
    EXPECT_GT(minAngle, -1.0f - 0.08f);
    // The lower bound above would also hold for a bob that never fell; this one shows that it
    // reached the limit.
    EXPECT_LT(minAngle, -0.9f);

    // A motor turning it up against gravity at 1 rad/s, within the limits.
    joint->EnableLimit(false);
    joint->EnableMotor(true);
    // Far more than needed: the weight's torque is at most 0.25 * 10 * 2 = 5, so the speed is not
    // held back by the torque limit.
    joint->SetMaxMotorTorque(1000.0f);
    joint->SetMotorSpeed(1.0f);
    // The motor and the pivot share the bob's rotation; enough iterations settle both.
    test.Run(30, 50, 3);
    EXPECT_NEAR(1.0f, bob->GetAngularVelocity(), 0.02f);
    EXPECT_NE(0.0f, joint->GetMotorImpulse());
    // The pivot's reaction carries the bob's weight.
    EXPECT_GT(joint->ReactionForce(60.0f).y, 0.0f);
    // With an inverse step of 0 the impulse scales to no force at all.
    EXPECT_EQ(b2Vec2(0, 0), joint->ReactionForce(0.0f));
}

TEST(Physics2DJoints, PrismaticSlidesOnItsAxisBetweenItsLimits)
{
    JointWorld test;
    b2Body* slider = test.Box(b2Vec2(0, 1));
    b2PrismaticJointDef def;
    def.bodyA = test.ground;
    def.bodyB = slider;
    def.localAnchorA.Set(0, 1);
    def.localAxisA.Set(2, 2); // normalised by the joint
    def.enableLimit = true;
    def.lowerTranslation = -1.5f;
    def.upperTranslation = 1.0f;
    b2PrismaticJoint* joint = static_cast<b2PrismaticJoint*>(test.world.CreateJoint(&def));
    // The joint keeps a unit axis, so translations and limits are real distances. The wheel joint
    // keeps its axis as given.
    EXPECT_NEAR(1.0f, joint->GetLocalAxisA().Length(), 1e-6f);
    for (int i = 0; i < 180; ++i)
    {
        test.Run(1);
        const b2Vec2 d = slider->GetPosition() - b2Vec2(0, 1);
        // On the diagonal line, no rotation, within the limits.
        EXPECT_NEAR(d.x, d.y, 0.01f) << "step " << i;
        EXPECT_NEAR(0.0f, slider->GetAngle(), 0.01f);
        // The offset projected on the unit diagonal (1, 1) / sqrt(2): an offset of (-1, -1) is a
        // translation of -1.41.
        const float translation = b2Dot(d, b2Vec2(1, 1)) / std::sqrt(2.0f);
        EXPECT_GT(translation, -1.5f - 0.02f);
    }
    EXPECT_EQ(e_atLowerLimit, joint->GetLimitState());

    // The motor drives it up the axis to the upper limit.
    joint->EnableMotor(true);
    joint->SetMaxMotorForce(100.0f);
    joint->SetMotorSpeed(2.0f);
    // Two seconds at speed 2 could cover 4, more than the 2.5 between the limits, so the slider
    // must be stopped by the upper one.
    test.Run(120);
    const b2Vec2 d = slider->GetPosition() - b2Vec2(0, 1);
    EXPECT_NEAR(1.0f, b2Dot(d, b2Vec2(1, 1)) / std::sqrt(2.0f), 0.02f);
    EXPECT_EQ(e_atUpperLimit, joint->GetLimitState());
}

TEST(Physics2DJoints, PrismaticLimitsCloserThanTwoSlopsLock)
{
    JointWorld test(b2Vec2(0, 0));
    b2Body* slider = test.Box(b2Vec2(0, 1));
    slider->SetFixedRotation(true); // both inverse inertias 0: the angular row is held by 1
    b2PrismaticJointDef def;
    def.bodyA = test.ground;
    def.bodyB = slider;
    def.localAnchorA.Set(0, 1);
    def.enableLimit = true;
    def.lowerTranslation = 0.0f;
    // Just under two slops of 0.005. A range that narrow is locked at one position instead of
    // being treated as two limits.
    def.upperTranslation = 0.009f;
    b2PrismaticJoint* joint = static_cast<b2PrismaticJoint*>(test.world.CreateJoint(&def));
    // Unlocked, this speed would carry the slider 1.5 along the axis in the 30 steps.
    slider->SetLinearVelocity(b2Vec2(3, 0));
    test.Run(30);
    EXPECT_EQ(e_equalLimits, joint->GetLimitState());
    EXPECT_NEAR(0.0f, slider->GetPosition().x, 0.01f);
    // Guards against a division by the zero angular mass, which would turn the position into a
    // value that is not a number.
    EXPECT_TRUE(slider->GetPosition().IsValid());
}

TEST(Physics2DJoints, DistanceAndRopeHoldTheirLengths)
{
    JointWorld test;
    b2Body* hanging = test.Box(b2Vec2(3, 5));
    b2DistanceJointDef distance;
    distance.bodyA = test.ground;
    distance.bodyB = hanging;
    distance.localAnchorA.Set(0, 5);
    // Equal to the starting distance from (0, 5) to (3, 5), so the rod begins without an error and
    // any drift comes from the solver.
    distance.length = 3.0f;
    b2Joint* rod = test.world.CreateJoint(&distance);

    b2Body* swinging = test.Box(b2Vec2(-1, 5));
    b2RopeJointDef rope;
    rope.bodyA = test.ground;
    rope.bodyB = swinging;
    rope.localAnchorA.Set(0, 5);
    // The body starts 1 from the anchor, so it falls freely, about 1.73 down, before the rope
    // tightens.
    rope.maxLength = 2.0f;
    b2RopeJoint* cord = static_cast<b2RopeJoint*>(test.world.CreateJoint(&rope));
    float longest = 0.0f;
    bool wasTaut = false;
    for (int i = 0; i < 240; ++i)
    {
        test.Run(1);
        EXPECT_NEAR(3.0f, b2Distance(rod->WorldAnchorA(), rod->WorldAnchorB()), 0.02f) << "step " << i;
        const float ropeLength = b2Distance(cord->WorldAnchorA(), cord->WorldAnchorB());
        EXPECT_LT(ropeLength, 2.0f + 0.02f) << "step " << i;
        longest = b2Max(longest, ropeLength);
        // Remembered across the loop, because a rope can go slack again and the state after the
        // last step proves nothing.
        wasTaut = wasTaut || cord->GetLimitState() == e_atUpperLimit;
    }
    // The slack rope went taut.
    EXPECT_GT(longest, 2.0f - 0.02f);
    EXPECT_TRUE(wasTaut);
    for (float inverseDt : { 0.0f, 60.0f, 1e6f })
    {
        // Both joints act along the line between their anchors and have no angular row, so the
        // torque is exactly 0 at any time step.
        EXPECT_EQ(0.0f, rod->ReactionTorque(inverseDt));
        EXPECT_EQ(0.0f, cord->ReactionTorque(inverseDt));
    }
    EXPECT_GT(rod->ReactionForce(60.0f).Length(), 0.0f);
}

TEST(Physics2DJoints, RopeWithCoincidentAnchorsAppliesNothing)
{
    JointWorld test(b2Vec2(0, 0));
    b2Body* body = test.Box(b2Vec2(0, 0));
    b2RopeJointDef rope;
    rope.bodyA = test.ground;
    rope.bodyB = body;
    // Both anchors stay at their defaults, the body origins, and both bodies are at the world
    // origin: the measured length is 0.
    rope.maxLength = 1.0f;
    b2RopeJoint* joint = static_cast<b2RopeJoint*>(test.world.CreateJoint(&rope));
    body->SetLinearVelocity(b2Vec2(0.1f, 0));
    // One step only. After it the body has moved and the anchors no longer coincide.
    test.Run(1);
    EXPECT_EQ(0.0f, joint->GetImpulse());
    EXPECT_NEAR(0.1f, body->GetLinearVelocity().x, 1e-6f);
}

TEST(Physics2DJoints, SoftDistanceJointsNeverCorrectPositions)
{
    // No velocity iterations: only the position pass could change the length.
    for (float frequency : { 0.0f, 2.0f })
    {
        SCOPED_TRACE(frequency);
        JointWorld test(b2Vec2(0, 0));
        b2Body* body = test.Box(b2Vec2(2, 0));
        b2DistanceJointDef def;
        def.bodyA = test.ground;
        def.bodyB = body;
        // The anchors are 2 apart, so both modes start with the same error of 0.5.
        def.length = 1.5f;
        def.frequencyHz = frequency;
        def.dampingRatio = 0.5f;
        test.world.CreateJoint(&def);
        // The body has no velocity, gravity is off and the velocity pass does nothing, so the
        // rigid case moves through position corrections alone and the soft case must not move at
        // all, which is why it is compared exactly.
        test.Run(1, 0, 3);
        if (frequency > 0.0f)
            EXPECT_EQ(b2Vec2(2, 0), body->GetPosition());
        else
            EXPECT_LT(body->GetPosition().x, 2.0f - 0.1f);
    }
}

TEST(Physics2DJoints, WeldAndWheelHoldTheirGeometry)
{
    JointWorld test;
    b2Body* beam = test.Box(b2Vec2(1, 3));
    b2WeldJointDef weld;
    weld.bodyA = test.ground;
    weld.bodyB = beam;
    // (0.5, 3) in the ground and (-0.5, 0) in the beam are the same world point at the start. The
    // beam hangs out sideways, so gravity loads the angle as well as the point.
    weld.localAnchorA.Set(0.5f, 3);
    weld.localAnchorB.Set(-0.5f, 0);
    b2Joint* weldJoint = test.world.CreateJoint(&weld);

    b2Body* wheel = AddBody(&test.world, b2_dynamicBody, b2Vec2(-3, 2));
    AddFixture(wheel, Circle(0.4f));
    b2WheelJointDef wheelDef;
    // Fills in the bodies, anchors and vertical axis; spring and motor are set separately below.
    wheelDef.InitFromWorld(test.ground, wheel, b2Vec2(-3, 2), b2Vec2(0, 1));
    wheelDef.frequencyHz = 4.0f;
    wheelDef.dampingRatio = 0.7f;
    wheelDef.enableMotor = true;
    wheelDef.maxMotorTorque = 50.0f;
    wheelDef.motorSpeed = -3.0f;
    b2WheelJoint* wheelJoint = static_cast<b2WheelJoint*>(test.world.CreateJoint(&wheelDef));
    for (int i = 0; i < 180; ++i)
    {
        test.Run(1);
        EXPECT_LT(b2Distance(weldJoint->WorldAnchorA(), weldJoint->WorldAnchorB()), 0.02f) << "step " << i;
        EXPECT_NEAR(0.0f, beam->GetAngle(), 0.02f) << "step " << i;
        // The wheel stays on the vertical line through its anchor.
        EXPECT_NEAR(-3.0f, wheel->GetPosition().x, 0.01f) << "step " << i;
    }
    // The spring sags under the weight: k = m (2 pi f)^2, sag = m g / k.
    const float sag = 10.0f / ((b2::kTwoPi * 4.0f) * (b2::kTwoPi * 4.0f));
    EXPECT_NEAR(2.0f - sag, wheel->GetPosition().y, 0.1f * sag);
    EXPECT_NEAR(-3.0f, wheel->GetAngularVelocity(), 0.05f);
    EXPECT_NEAR(wheelJoint->GetMotorImpulse() * 60.0f, wheelJoint->ReactionTorque(60.0f), 1e-4f);
}

TEST(Physics2DJoints, WheelWithoutSpringOrMotorDoesNotWarmStart)
{
    JointWorld test;
    b2Body* wheel = test.Box(b2Vec2(0, 1));
    b2WheelJointDef def;
    // The axis is horizontal, so gravity acts entirely across it and falls on the line row, while
    // the body could slide freely in x.
    def.InitFromWorld(test.ground, wheel, b2Vec2(0, 1), b2Vec2(1, 0));
    b2WheelJoint* joint = static_cast<b2WheelJoint*>(test.world.CreateJoint(&def));
    // The line row holds the body up against gravity: one step's weight, every step anew.
    for (int i = 0; i < 5; ++i)
    {
        test.Run(1);
        // 0.25 * 10 / 60 is about 0.0417, the impulse that cancels one step of gravity.
        EXPECT_NEAR(wheel->GetMass() * 10.0f * kDt, joint->GetLineImpulse(), 1e-3f) << "step " << i;
    }
    EXPECT_NEAR(1.0f, wheel->GetPosition().y, 0.01f);
}

TEST(Physics2DJoints, FrictionAndMotorJointsDrive)
{
    JointWorld test(b2Vec2(0, 0));
    b2Body* puck = test.Box(b2Vec2(0, 0));
    b2FrictionJointDef friction;
    friction.bodyA = test.ground;
    friction.bodyB = puck;
    friction.maxForce = 1.0f;
    friction.maxTorque = 1.0f;
    b2FrictionJoint* frictionJoint = static_cast<b2FrictionJoint*>(test.world.CreateJoint(&friction));
    puck->SetLinearVelocity(b2Vec2(2, 0));
    puck->SetAngularVelocity(1.0f);
    test.Run(1);
    // The force limit: dv = F h / m per step (mass 0.25).
    EXPECT_NEAR(2.0f - 1.0f * kDt / 0.25f, puck->GetLinearVelocity().x, 1e-4f);
    test.Run(120);
    EXPECT_NEAR(0.0f, puck->GetLinearVelocity().Length(), 1e-4f);
    EXPECT_NEAR(0.0f, puck->GetAngularVelocity(), 1e-4f);
    frictionJoint->SetMaxForce(5.0f);
    EXPECT_EQ(5.0f, frictionJoint->GetMaxForce());

    b2Body* follower = test.Box(b2Vec2(5, 5));
    b2MotorJointDef motor;
    motor.bodyA = test.ground;
    motor.bodyB = follower;
    // The ground is at the origin and not rotated, so the offset is also the world position that
    // the follower should reach.
    motor.linearOffset.Set(2, 1);
    motor.angularOffset = 0.5f;
    motor.maxForce = 50.0f;
    motor.maxTorque = 50.0f;
    motor.correctionFactor = 0.3f;
    b2MotorJoint* motorJoint = static_cast<b2MotorJoint*>(test.world.CreateJoint(&motor));
    test.Run(240);
    EXPECT_NEAR(2.0f, follower->GetPosition().x, 0.01f);
    EXPECT_NEAR(1.0f, follower->GetPosition().y, 0.01f);
    EXPECT_NEAR(0.5f, follower->GetAngle(), 0.01f);
    EXPECT_EQ(test.ground->GetPosition(), motorJoint->WorldAnchorA());
    EXPECT_EQ(follower->GetPosition(), motorJoint->WorldAnchorB());

    // An equal offset wakes nothing; a new one wakes the bodies.
    test.Run(60);
    // Fatal on purpose: if the follower were still awake, the checks after it would say nothing
    // about the setters.
    ASSERT_FALSE(follower->IsAwake());
    motorJoint->SetLinearOffset(b2Vec2(2, 1));
    motorJoint->SetAngularOffset(0.5f);
    EXPECT_FALSE(follower->IsAwake());
    motorJoint->SetLinearOffset(b2Vec2(2, 1.5f));
    EXPECT_TRUE(follower->IsAwake());
}

TEST(Physics2DJoints, MouseJointPullsBodyBAndDampsItsSpin)
{
    JointWorld test(b2Vec2(0, 0));
    b2Body* body = test.Box(b2Vec2(0, 0));
    b2MouseJointDef def;
    def.bodyA = test.ground;
    def.bodyB = body;
    def.target.Set(0, 0);
    def.maxForce = 0.0f; // no pull: only the spin damping acts
    def.frequencyHz = 0.0f;
    b2MouseJoint* mouse = static_cast<b2MouseJoint*>(test.world.CreateJoint(&def));
    body->SetAngularVelocity(10.0f);
    test.Run(1);
    // The joint scales body B's spin by 0.98 once a step: 10 becomes 9.8, then 9.604.
    EXPECT_NEAR(9.8f, body->GetAngularVelocity(), 1e-5f);
    test.Run(1);
    EXPECT_NEAR(9.604f, body->GetAngularVelocity(), 1e-4f);
    // The spin loss is not counted as a reaction of the joint.
    EXPECT_EQ(0.0f, mouse->ReactionTorque(60.0f));

    // A frequency of 0 behaves as 0.0001 Hz.
    auto run = [](float frequency) {
        // A new world for each call, so the two runs differ in the frequency alone and their end
        // positions can be compared exactly.
        JointWorld w(b2Vec2(0, -10));
        b2Body* b = w.Box(b2Vec2(0, 0));
        b2MouseJointDef d;
        d.bodyA = w.ground;
        d.bodyB = b;
        d.target.Set(1, 2);
        d.maxForce = 1000.0f;
        d.frequencyHz = frequency;
        d.dampingRatio = 0.7f;
        w.world.CreateJoint(&d);
        w.Run(30);
        return b->GetPosition();
    };
    EXPECT_EQ(run(0.0f), run(0.0001f));

    // A real spring drags the body to the target; moving the target wakes body B.
    mouse->SetMaxForce(1000.0f);
    mouse->SetFrequency(5.0f);
    mouse->SetDampingRatio(0.7f);
    // Slept by hand so that the wake-up can be put down to SetTarget; the three setters before it
    // only store values.
    body->SetAwake(false);
    mouse->SetTarget(b2Vec2(2, 1));
    EXPECT_TRUE(body->IsAwake());
    test.Run(120);
    EXPECT_NEAR(2.0f, body->GetPosition().x, 0.02f);
    EXPECT_NEAR(1.0f, body->GetPosition().y, 0.02f);
    EXPECT_EQ(b2Vec2(2, 1), mouse->WorldAnchorA());
    // Called on the joint directly, so it moves the target and not the bodies. It comes last
    // because the two no longer agree afterwards.
    mouse->ShiftOrigin(b2Vec2(1, 1));
    EXPECT_EQ(b2Vec2(1, 0), mouse->GetTarget());
}

TEST(Physics2DJoints, PulleyKeepsItsRopeLength)
{
    JointWorld test;
    b2Body* left = test.Box(b2Vec2(-2, 3));
    // Mass 0.7 * 0.7 = 0.49 against 0.25 on the left.
    b2Body* right = test.Box(b2Vec2(2, 3), 0.35f); // heavier: it goes down
    b2PulleyJointDef def;
    def.bodyA = left;
    def.bodyB = right;
    def.groundAnchorA.Set(-2, 6);
    def.groundAnchorB.Set(2, 6);
    def.lengthA = 3.0f;
    def.lengthB = 3.0f;
    def.ratio = 1.0f;
    b2PulleyJoint* pulley = static_cast<b2PulleyJoint*>(test.world.CreateJoint(&def));
    // One second is long enough to see movement and short enough that the left body does not reach
    // its ground anchor: at about 10 * 0.24 / 0.74 = 3.2 it rises roughly 1.6 of the 3 available.
    for (int i = 0; i < 60; ++i)
    {
        test.Run(1);
        const float a = b2Distance(pulley->WorldAnchorA(), pulley->GetGroundAnchorA());
        const float b = b2Distance(pulley->WorldAnchorB(), pulley->GetGroundAnchorB());
        // With a ratio of 1 the constant is the plain sum, 3 + 3.
        EXPECT_NEAR(6.0f, a + b, 0.02f) << "step " << i;
    }
    EXPECT_LT(right->GetPosition().y, 3.0f - 0.5f);
    EXPECT_GT(left->GetPosition().y, 3.0f + 0.5f);
    EXPECT_EQ(0.0f, pulley->ReactionTorque(60.0f));
    pulley->ShiftOrigin(b2Vec2(1, 1));
    EXPECT_EQ(b2Vec2(-3, 5), pulley->GetGroundAnchorA());
}

// Two bodies hinged to the ground at (-1, 0) and (1, 0) and a gear between the hinges.
b2GearJoint* GearPair(JointWorld& test, b2Body* wheelA, b2Body* wheelB, float ratio)
{
    // The wheels are expected with their origins on the hinge points, since the anchors in the
    // wheels stay at their default (0, 0).
    b2RevoluteJointDef hinge;
    hinge.bodyA = test.ground;
    hinge.bodyB = wheelA;
    hinge.localAnchorA.Set(-1, 0);
    b2Joint* hingeA = test.world.CreateJoint(&hinge);
    // The definition is reused for the second hinge; changing it does not affect the joint already
    // made.
    hinge.bodyB = wheelB;
    hinge.localAnchorA.Set(1, 0);
    b2Joint* hingeB = test.world.CreateJoint(&hinge);
    b2GearJointDef gear;
    gear.joint1 = hingeA;
    gear.joint2 = hingeB;
    gear.ratio = ratio;
    // A refused gear comes back as null through the cast, so callers check the result before using
    // it.
    return static_cast<b2GearJoint*>(test.world.CreateJoint(&gear));
}

TEST(Physics2DJoints, GearCouplesTwoRevoluteJoints)
{
    JointWorld test(b2Vec2(0, 0));
    b2Body* wheelA = AddBody(&test.world, b2_dynamicBody, b2Vec2(-1, 0));
    AddFixture(wheelA, Circle(0.5f));
    b2Body* wheelB = AddBody(&test.world, b2_dynamicBody, b2Vec2(1, 0));
    AddFixture(wheelB, Circle(0.5f));
    b2GearJoint* gearJoint = GearPair(test, wheelA, wheelB, 2.0f);
    ASSERT_NE(nullptr, gearJoint);
    // The gear's bodies are the hinges' moving bodies.
    EXPECT_EQ(wheelA, gearJoint->GetBodyA());
    EXPECT_EQ(wheelB, gearJoint->GetBodyB());
    // The wheels are equal, so the gear shares this out at once: A slows to about 1.6 and B turns
    // at -0.8, which satisfies 1.6 + 2 * -0.8 = 0.
    wheelA->SetAngularVelocity(2.0f);
    test.Run(60);
    // angle A + 2 angle B stays 0.
    EXPECT_NEAR(0.0f, wheelA->GetAngle() + 2.0f * wheelB->GetAngle(), 0.01f);
    // Two wheels that stood still would pass the check above as well; this one shows that they
    // turned.
    EXPECT_GT(b2Abs(wheelA->GetAngle()), 0.1f);
}

TEST(Physics2DJoints, GearPositionPassReportsSuccessEvenWhenViolated)
{
    // Both wheels cannot turn (fixed rotation), so the gear can never correct the angle it
    // was violated by. Its position pass still reports success: the island settles and sleeps.
    JointWorld test(b2Vec2(0, 0));
    b2Body* wheelA = test.Box(b2Vec2(-1, 0));
    b2Body* wheelB = test.Box(b2Vec2(1, 0));
    ASSERT_NE(nullptr, GearPair(test, wheelA, wheelB, 1.0f));
    // Turned after the gear was made, so the gear's constant still belongs to angle 0 and the
    // error is 0.5. Fixing the rotations then removes any way to reduce it.
    wheelA->SetTransform(wheelA->GetPosition(), 0.5f);
    wheelA->SetFixedRotation(true);
    wheelB->SetFixedRotation(true);
    test.Run(120);
    EXPECT_FLOAT_EQ(0.5f, wheelA->GetAngle());
    // An island may sleep only when its joints report their positions as solved, so sleeping
    // wheels show that the gear did.
    EXPECT_FALSE(wheelA->IsAwake());
    EXPECT_FALSE(wheelB->IsAwake());
}
}

namespace jointtests
{
// Records the kind of every joint the world destroys on its own, read while the joint is whole.
struct DestructionRecorder : b2JointDestructionListener
{
    // Stores the kind and not the pointer, which would be useless once the joint has been freed.
    void JointDestroyed(b2Joint* joint) override { kinds.push_back(joint->GetType()); }
    std::vector<b2JointType> kinds;
};

TEST(Physics2DJoints, DestroyingWhatAGearDrivesDestroysTheGear)
{
    enum Target { kHingeA, kWheelA, kWheelB, kGround, kGear };
    struct Case
    {
        const char* name;
        Target target;
        int jointsLeft;
        // Sorted by enum value, because the test fixes which joints are reported but not in what
        // order.
        std::vector<b2JointType> heard; // sorted
    };
    // Each case starts from three joints, two hinges and the gear. A hinge or wheel takes the gear
    // with it and leaves the other hinge; the ground holds both hinges, so nothing remains. A
    // joint that the caller destroys by name is not reported, hence the missing revolute in the
    // first case and the empty list in the last.
    const Case cases[] = {
        { "one of its joints", kHingeA, 1, { e_gearJoint } },
        { "the moving body of joint 1", kWheelA, 1, { e_revoluteJoint, e_gearJoint } },
        { "the moving body of joint 2", kWheelB, 1, { e_revoluteJoint, e_gearJoint } },
        { "the body both joints hold (bodies C and D)", kGround, 0, { e_revoluteJoint, e_revoluteJoint, e_gearJoint } },
        { "the gear itself", kGear, 2, {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        JointWorld test(b2Vec2(0, 0));
        DestructionRecorder recorder;
        test.world.SetJointDestructionListener(&recorder);
        b2Body* wheelA = AddBody(&test.world, b2_dynamicBody, b2Vec2(-1, 0));
        AddFixture(wheelA, Circle(0.5f));
        b2Body* wheelB = AddBody(&test.world, b2_dynamicBody, b2Vec2(1, 0));
        AddFixture(wheelB, Circle(0.5f));
        b2GearJoint* gear = GearPair(test, wheelA, wheelB, 2.0f);
        ASSERT_NE(nullptr, gear);
        // Checked first, so that the counts after the destruction have a known starting point.
        ASSERT_EQ(3, test.world.GetJointCount());
        switch (c.target)
        {
        case kHingeA: test.world.DestroyJoint(gear->GetJoint1()); break;
        case kWheelA: test.world.DestroyBody(wheelA); break;
        case kWheelB: test.world.DestroyBody(wheelB); break;
        case kGround: test.world.DestroyBody(test.ground); break;
        case kGear: test.world.DestroyJoint(gear); break;
        }
        EXPECT_EQ(c.jointsLeft, test.world.GetJointCount());
        std::vector<b2JointType> heard = recorder.kinds;
        // Brings the recorded kinds into the order used by the table.
        std::sort(heard.begin(), heard.end());
        EXPECT_EQ(c.heard, heard);
        for (b2Joint* joint = test.world.GetJointList(); joint != nullptr; joint = joint->GetNext())
            EXPECT_NE(e_gearJoint, joint->GetType());
        // Nothing left points at what went: the world steps and the survivors spin freely.
        for (b2Body* body = test.world.GetBodyList(); body != nullptr; body = body->GetNext())
            body->SetAngularVelocity(1.0f);
        // Stepping makes the solver visit every remaining joint and body, so a leftover link to a
        // destroyed one has a chance to show.
        test.Run(10);
    }
}
}
