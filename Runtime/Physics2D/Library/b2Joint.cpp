/*
 * Makes, sizes and frees joints of the known kinds and holds the arithmetic that kinds share.
 * Creation checks the kind code and the needed bodies, then builds the matching class in
 * block-allocator memory; destruction looks the size up again from the stored kind, so the two
 * switches must list the same classes. During a step a joint copies its bodies' mass data into the
 * cache, and the b2JointMath functions turn that into effective masses, spring terms and limit
 * states. The dump helpers print pieces of a definition between a common header and footer.
 */
#include "Runtime/Physics2D/Library/b2Joint.h"

#include "Runtime/Physics2D/Library/b2Allocators.h"
#include "Runtime/Physics2D/Library/b2Body.h"
#include "Runtime/Physics2D/Library/b2JointKinds.h"

#include <new>

namespace
{
// Must name the same class per kind as Create, since Free is handed this size instead of the one
// allocated.
int32_t KindSize(int32_t type)
{
    switch (type)
    {
    case e_revoluteJoint: return int32_t(sizeof(b2RevoluteJoint));
    case e_prismaticJoint: return int32_t(sizeof(b2PrismaticJoint));
    case e_distanceJoint: return int32_t(sizeof(b2DistanceJoint));
    case e_pulleyJoint: return int32_t(sizeof(b2PulleyJoint));
    case e_mouseJoint: return int32_t(sizeof(b2MouseJoint));
    case e_gearJoint: return int32_t(sizeof(b2GearJoint));
    case e_wheelJoint: return int32_t(sizeof(b2WheelJoint));
    case e_weldJoint: return int32_t(sizeof(b2WeldJoint));
    case e_frictionJoint: return int32_t(sizeof(b2FrictionJoint));
    case e_ropeJoint: return int32_t(sizeof(b2RopeJoint));
    case e_motorJoint: return int32_t(sizeof(b2MotorJoint));
    default: return 0;
    }
}
}

namespace
{
bool CanDrive(const b2Joint* joint)
{
    return joint != nullptr && (joint->GetType() == e_revoluteJoint || joint->GetType() == e_prismaticJoint);
}

// A joint needs its two bodies; a gear takes them from its two revolute or prismatic joints.
bool IsComplete(const b2JointDef* def)
{
    // The gear's own bodyA and bodyB are not tested, because its constructor replaces them with
    // bodies of the two joints.
    if (def->type == e_gearJoint)
    {
        const b2GearJointDef* gear = static_cast<const b2GearJointDef*>(def);
        return CanDrive(gear->joint1) && CanDrive(gear->joint2);
    }
    return def->bodyA != nullptr && def->bodyB != nullptr;
}
}

b2Joint* b2Joint::Create(const b2JointDef* def, b2BlockAllocator* allocator)
{
    // The range test comes before IsComplete, which casts the definition by its kind.
    if (def->type < e_revoluteJoint || def->type > e_motorJoint || !IsComplete(def))
        return nullptr;
    // The kinds' constructors are private to the factory.
#define ORVEX_B2_MAKE_JOINT(Joint, Def) new (allocator->Allocate(sizeof(Joint))) Joint(static_cast<const Def*>(def))
    switch (def->type)
    {
    case e_revoluteJoint: return ORVEX_B2_MAKE_JOINT(b2RevoluteJoint, b2RevoluteJointDef);
    case e_prismaticJoint: return ORVEX_B2_MAKE_JOINT(b2PrismaticJoint, b2PrismaticJointDef);
    case e_distanceJoint: return ORVEX_B2_MAKE_JOINT(b2DistanceJoint, b2DistanceJointDef);
    case e_pulleyJoint: return ORVEX_B2_MAKE_JOINT(b2PulleyJoint, b2PulleyJointDef);
    case e_mouseJoint: return ORVEX_B2_MAKE_JOINT(b2MouseJoint, b2MouseJointDef);
    case e_gearJoint: return ORVEX_B2_MAKE_JOINT(b2GearJoint, b2GearJointDef);
    case e_wheelJoint: return ORVEX_B2_MAKE_JOINT(b2WheelJoint, b2WheelJointDef);
    case e_weldJoint: return ORVEX_B2_MAKE_JOINT(b2WeldJoint, b2WeldJointDef);
    case e_frictionJoint: return ORVEX_B2_MAKE_JOINT(b2FrictionJoint, b2FrictionJointDef);
    case e_ropeJoint: return ORVEX_B2_MAKE_JOINT(b2RopeJoint, b2RopeJointDef);
    case e_motorJoint: return ORVEX_B2_MAKE_JOINT(b2MotorJoint, b2MotorJointDef);
    default:
        // An unknown kind makes nothing, so the world's creation refuses it unchanged.
        return nullptr;
    }
#undef ORVEX_B2_MAKE_JOINT
}

void b2Joint::Destroy(b2Joint* joint, b2BlockAllocator* allocator)
{
    // Read before the destructor runs, because m_type may not be read once the object's lifetime
    // has ended.
    const int32_t size = KindSize(joint->m_type);
    joint->~b2Joint();
    allocator->Free(joint, size);
}

// The joint starts unlinked: the list pointers and both edges are null until its owner connects
// it.
b2Joint::b2Joint(const b2JointDef* def)
{
    m_type = def->type;
    m_prev = nullptr;
    m_next = nullptr;
    m_bodyA = def->bodyA;
    m_bodyB = def->bodyB;
    m_index = 0;
    m_collideConnected = def->collideConnected;
    m_islandFlag = false;
    m_userData = def->userData;
    m_edgeA = b2JointEdge{ nullptr, nullptr, nullptr, nullptr };
    m_edgeB = b2JointEdge{ nullptr, nullptr, nullptr, nullptr };
}

void b2Joint::WakeBodies()
{
    m_bodyA->SetAwake(true);
    m_bodyB->SetAwake(true);
}

void b2Joint::DumpHeader(const char* recordName) const
{
    b2Log("  %s jd;\n", recordName);
    // Bodies are printed by island index and joints by m_index, so those fields must hold the
    // dump's numbering when this runs.
    b2Log("  jd.bodyA = bodies[%d];\n", m_bodyA->GetIslandIndex());
    b2Log("  jd.bodyB = bodies[%d];\n", m_bodyB->GetIslandIndex());
    b2Log("  jd.collideConnected = bool(%d);\n", int(m_collideConnected));
}

void b2Joint::DumpFooter() const
{
    b2Log("  joints[%d] = m_world->CreateJoint(&jd);\n", m_index);
}

void b2JointBodyCache::Fill(const b2Body* bodyA, const b2Body* bodyB)
{
    indexA = bodyA->GetIslandIndex();
    indexB = bodyB->GetIslandIndex();
    localCenterA = bodyA->GetLocalCenter();
    localCenterB = bodyB->GetLocalCenter();
    invMassA = bodyA->GetInverseMass();
    invMassB = bodyB->GetInverseMass();
    invIA = bodyA->GetInverseInertia();
    invIB = bodyB->GetInverseInertia();
}

namespace b2JointMath
{
// Turns a spring into velocity-row terms. With d = 10, k = 100, h = 0.1 and C = 0.2, gamma is 1 /
// (0.1 * 20) = 0.5 and bias is 0.2 * 0.1 * 100 * 0.5 = 1. The caller still has to add gamma to its
// inverse mass.
Softness Soften(float mass, float frequencyHz, float dampingRatio, float h, float C)
{
    const float omega = b2::kTwoPi * frequencyHz;
    const float d = 2.0f * mass * dampingRatio * omega;
    const float k = mass * omega * omega;
    Softness s;
    s.gamma = h * (d + h * k);
    s.gamma = s.gamma != 0.0f ? 1.0f / s.gamma : 0.0f;
    s.bias = C * h * k * s.gamma;
    return s;
}

// The matrix is symmetric, so three entries are copies. With both inverse masses 1, iA = 2, rA =
// (0, 1) and rB zero, K.ex.x is 2 + 2 = 4 while K.ey.y stays 2.
b2Mat33 PointAngleK(const b2JointBodyCache& cache, const b2Vec2& rA, const b2Vec2& rB)
{
    const float mA = cache.invMassA, mB = cache.invMassB, iA = cache.invIA, iB = cache.invIB;
    b2Mat33 K;
    K.ex.x = mA + mB + rA.y * rA.y * iA + rB.y * rB.y * iB;
    K.ey.x = -rA.y * rA.x * iA - rB.y * rB.x * iB;
    K.ez.x = -rA.y * iA - rB.y * iB;
    K.ex.y = K.ey.x;
    K.ey.y = mA + mB + rA.x * rA.x * iA + rB.x * rB.x * iB;
    K.ez.y = rA.x * iA + rB.x * iB;
    K.ex.z = K.ez.x;
    K.ey.z = K.ez.y;
    K.ez.z = iA + iB;
    return K;
}

b2Mat22 PointK(const b2JointBodyCache& cache, const b2Vec2& rA, const b2Vec2& rB)
{
    const b2Mat33 K = PointAngleK(cache, rA, rB);
    return b2Mat22(b2Vec2(K.ex.x, K.ex.y), b2Vec2(K.ey.x, K.ey.y));
}

void UpdateLimitState(float coordinate, float lower, float upper, float equalTolerance, b2LimitState* state, float* limitImpulse)
{
    // Tested first, so nearly equal limits lock wherever the coordinate lies, and the limit
    // impulse is kept.
    if (b2Abs(upper - lower) < equalTolerance)
    {
        *state = e_equalLimits;
    }
    else if (coordinate <= lower)
    {
        // An impulse built up in another state may push the wrong way here; staying in the state
        // keeps it for warm starting.
        if (*state != e_atLowerLimit)
            *limitImpulse = 0.0f;
        *state = e_atLowerLimit;
    }
    else if (coordinate >= upper)
    {
        if (*state != e_atUpperLimit)
            *limitImpulse = 0.0f;
        *state = e_atUpperLimit;
    }
    else
    {
        *state = e_inactiveLimit;
        *limitImpulse = 0.0f;
    }
}

void DumpVector(const char* name, const b2Vec2& v)
{
    // The f after %.15le is literal text, so the output reads as a C++ float constant.
    b2Log("  jd.%s.Set(%.15lef, %.15lef);\n", name, double(v.x), double(v.y));
}

void DumpFloat(const char* name, float value)
{
    b2Log("  jd.%s = %.15lef;\n", name, double(value));
}

void DumpBool(const char* name, bool value)
{
    b2Log("  jd.%s = bool(%d);\n", name, int(value));
}
}
