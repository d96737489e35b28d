// Joints of the 2D physics library: the base every kind shares (definition record, world
// links, the eleven virtual operations, the factory), the per-step body cache, and the two
// kinds with limits and motors, the revolute joint (rotation about a shared point) and the
// prismatic joint (translation along an axis fixed in body A). The other nine kinds are in
// b2JointKinds.h. Joints are made and destroyed through b2World; their setters may be called
// between steps on the world's thread.
#pragma once

#include "Runtime/Physics2D/Library/b2TimeStep.h"

class b2BlockAllocator;
class b2Body;
class b2Joint;

enum b2JointType : int32_t
{
    e_unknownJoint = 0,
    e_revoluteJoint = 1,
    e_prismaticJoint = 2,
    e_distanceJoint = 3,
    e_pulleyJoint = 4,
    e_mouseJoint = 5,
    e_gearJoint = 6,
    e_wheelJoint = 7,
    e_weldJoint = 8,
    e_frictionJoint = 9,
    e_ropeJoint = 10,
    e_motorJoint = 11
};

enum b2LimitState : int32_t
{
    e_inactiveLimit = 0,
    e_atLowerLimit = 1,
    e_atUpperLimit = 2,
    e_equalLimits = 3
};

// Links a joint into one body's joint list; other is the body at the other end.
struct b2JointEdge
{
    b2Body* other;
    b2Joint* joint;
    b2JointEdge* prev;
    b2JointEdge* next;
};

struct b2JointDef
{
    // The kind code, 1 to 11; any other makes no joint.
    int32_t type = e_unknownJoint;
    void* userData = nullptr;
    b2Body* bodyA = nullptr;
    b2Body* bodyB = nullptr;
    // Whether the shapes of the two bodies may still collide with each other.
    bool collideConnected = false;
};

class b2Joint
{
public:
    virtual b2Vec2 WorldAnchorA() const = 0;
    virtual b2Vec2 WorldAnchorB() const = 0;
    // The accumulated constraint impulse times the inverse time step.
    virtual b2Vec2 ReactionForce(float inverseDt) const = 0;
    virtual float ReactionTorque(float inverseDt) const = 0;
    // Prints the definition as source lines through b2Log.
    virtual void DumpDefinition() = 0;
    // Moves world-space data when the world origin moves.
    virtual void ShiftOrigin(const b2Vec2& newOrigin) { (void)newOrigin; }
    virtual ~b2Joint() = default;

    // The factory: null for an unknown kind.
    static b2Joint* Create(const b2JointDef* def, b2BlockAllocator* allocator);
    static void Destroy(b2Joint* joint, b2BlockAllocator* allocator);

    b2JointType GetType() const { return b2JointType(m_type); }
    b2Body* GetBodyA() { return m_bodyA; }
    b2Body* GetBodyB() { return m_bodyB; }
    const b2Body* GetBodyA() const { return m_bodyA; }
    const b2Body* GetBodyB() const { return m_bodyB; }
    b2Joint* GetNext() { return m_next; }
    const b2Joint* GetNext() const { return m_next; }
    void* GetUserData() const { return m_userData; }
    void SetUserData(void* data) { m_userData = data; }
    bool GetCollideConnected() const { return m_collideConnected; }
    int32_t GetIndex() const { return m_index; }

protected:
    friend class b2World;
    friend class b2Island;
    friend class b2GearJoint;

    explicit b2Joint(const b2JointDef* def);

    // The solver contract: set-up and warm start once per step, then velocity iterations,
    // then position iterations (true when within tolerance).
    virtual void PrepareSolve(const b2SolverData& data) = 0;
    virtual void SolveVelocity(const b2SolverData& data) = 0;
    virtual bool SolvePosition(const b2SolverData& data) = 0;

    // Wakes both bodies (a static body is put to sleep instead).
    void WakeBodies();
    // The definition dump's first lines: record name, bodies, collideConnected.
    void DumpHeader(const char* recordName) const;
    void DumpFooter() const;

    int32_t m_type;
    b2Joint* m_prev;
    b2Joint* m_next;
    b2JointEdge m_edgeA;
    b2JointEdge m_edgeB;
    b2Body* m_bodyA;
    b2Body* m_bodyB;
    int32_t m_index;
    bool m_islandFlag;
    bool m_collideConnected;
    void* m_userData;
};

// What a joint copies from its two bodies at the start of a step.
struct b2JointBodyCache
{
    void Fill(const b2Body* bodyA, const b2Body* bodyB);

    int32_t indexA, indexB;
    b2Vec2 localCenterA, localCenterB;
    float invMassA, invMassB;
    float invIA, invIB;
};

// Shared numerics of the joint solvers.
namespace b2JointMath
{
// The soft-constraint coefficients for effective mass m, frequency and damping ratio.
struct Softness
{
    float gamma; // already inverted when non-zero
    float bias;
};
Softness Soften(float mass, float frequencyHz, float dampingRatio, float h, float C);

// The effective mass matrix of the two point rows (anchors coincide) and the relative angle
// row, for lever arms rA and rB.
b2Mat33 PointAngleK(const b2JointBodyCache& cache, const b2Vec2& rA, const b2Vec2& rB);
// Its upper-left block: the point rows alone.
b2Mat22 PointK(const b2JointBodyCache& cache, const b2Vec2& rA, const b2Vec2& rB);

// The limit state of a revolute or prismatic joint at coordinate: limits closer than
// equalTolerance lock; entering the lower or upper state, or leaving for the inactive one,
// zeroes the limit impulse.
void UpdateLimitState(float coordinate, float lower, float upper, float equalTolerance, b2LimitState* state, float* limitImpulse);

// Dump helpers, one line each.
void DumpVector(const char* name, const b2Vec2& v);
void DumpFloat(const char* name, float value);
void DumpBool(const char* name, bool value);
}

struct b2RevoluteJointDef : b2JointDef
{
    b2RevoluteJointDef() { type = e_revoluteJoint; }

    b2Vec2 localAnchorA = b2Vec2(0.0f, 0.0f);
    b2Vec2 localAnchorB = b2Vec2(0.0f, 0.0f);
    float referenceAngle = 0.0f;
    bool enableLimit = false;
    float lowerAngle = 0.0f;
    float upperAngle = 0.0f;
    bool enableMotor = false;
    float motorSpeed = 0.0f;
    float maxMotorTorque = 0.0f;
};

class b2RevoluteJoint : public b2Joint
{
public:
    b2Vec2 WorldAnchorA() const override;
    b2Vec2 WorldAnchorB() const override;
    b2Vec2 ReactionForce(float inverseDt) const override;
    float ReactionTorque(float inverseDt) const override;
    void DumpDefinition() override;

    const b2Vec2& GetLocalAnchorA() const { return m_localAnchorA; }
    const b2Vec2& GetLocalAnchorB() const { return m_localAnchorB; }
    float GetReferenceAngle() const { return m_referenceAngle; }

    bool IsLimitEnabled() const { return m_enableLimit; }
    // Wakes the bodies and zeroes the limit impulse only when the value changes.
    void EnableLimit(bool flag);
    float GetLowerLimit() const { return m_lowerAngle; }
    float GetUpperLimit() const { return m_upperAngle; }
    void SetLimits(float lower, float upper);
    b2LimitState GetLimitState() const { return m_limitState; }

    bool IsMotorEnabled() const { return m_enableMotor; }
    void EnableMotor(bool flag);
    float GetMotorSpeed() const { return m_motorSpeed; }
    void SetMotorSpeed(float speed);
    float GetMaxMotorTorque() const { return m_maxMotorTorque; }
    void SetMaxMotorTorque(float torque);
    float GetMotorImpulse() const { return m_motorImpulse; }
    // Point x, point y, limit.
    const b2Vec3& GetImpulse() const { return m_impulse; }

private:
    friend class b2Joint;
    friend class b2GearJoint;

    explicit b2RevoluteJoint(const b2RevoluteJointDef* def);
    void PrepareSolve(const b2SolverData& data) override;
    void SolveVelocity(const b2SolverData& data) override;
    bool SolvePosition(const b2SolverData& data) override;

    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    float m_referenceAngle;
    b2Vec3 m_impulse;
    float m_motorImpulse;
    bool m_enableMotor;
    float m_maxMotorTorque;
    float m_motorSpeed;
    bool m_enableLimit;
    float m_lowerAngle;
    float m_upperAngle;
    b2LimitState m_limitState;

    b2JointBodyCache m_cache;
    b2Vec2 m_rA, m_rB;
    b2Mat33 m_mass; // effective mass of the point and limit rows
    float m_motorMass;
};

struct b2PrismaticJointDef : b2JointDef
{
    b2PrismaticJointDef() { type = e_prismaticJoint; }

    b2Vec2 localAnchorA = b2Vec2(0.0f, 0.0f);
    b2Vec2 localAnchorB = b2Vec2(0.0f, 0.0f);
    b2Vec2 localAxisA = b2Vec2(1.0f, 0.0f);
    float referenceAngle = 0.0f;
    bool enableLimit = false;
    float lowerTranslation = 0.0f;
    float upperTranslation = 0.0f;
    bool enableMotor = false;
    float maxMotorForce = 0.0f;
    float motorSpeed = 0.0f;
};

class b2PrismaticJoint : public b2Joint
{
public:
    b2Vec2 WorldAnchorA() const override;
    b2Vec2 WorldAnchorB() const override;
    b2Vec2 ReactionForce(float inverseDt) const override;
    float ReactionTorque(float inverseDt) const override;
    void DumpDefinition() override;

    const b2Vec2& GetLocalAnchorA() const { return m_localAnchorA; }
    const b2Vec2& GetLocalAnchorB() const { return m_localAnchorB; }
    // The unit axis in body A's frame (unchanged when given shorter than epsilon).
    const b2Vec2& GetLocalAxisA() const { return m_localXAxisA; }
    float GetReferenceAngle() const { return m_referenceAngle; }

    bool IsLimitEnabled() const { return m_enableLimit; }
    void EnableLimit(bool flag);
    float GetLowerLimit() const { return m_lowerTranslation; }
    float GetUpperLimit() const { return m_upperTranslation; }
    void SetLimits(float lower, float upper);
    b2LimitState GetLimitState() const { return m_limitState; }

    bool IsMotorEnabled() const { return m_enableMotor; }
    void EnableMotor(bool flag);
    float GetMotorSpeed() const { return m_motorSpeed; }
    void SetMotorSpeed(float speed);
    float GetMaxMotorForce() const { return m_maxMotorForce; }
    void SetMaxMotorForce(float force);
    float GetMotorImpulse() const { return m_motorImpulse; }
    // Perpendicular, angular, axial limit.
    const b2Vec3& GetImpulse() const { return m_impulse; }

private:
    friend class b2Joint;
    friend class b2GearJoint;

    explicit b2PrismaticJoint(const b2PrismaticJointDef* def);
    void PrepareSolve(const b2SolverData& data) override;
    void SolveVelocity(const b2SolverData& data) override;
    bool SolvePosition(const b2SolverData& data) override;

    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    b2Vec2 m_localXAxisA;
    b2Vec2 m_localYAxisA;
    float m_referenceAngle;
    b2Vec3 m_impulse;
    float m_motorImpulse;
    float m_lowerTranslation;
    float m_upperTranslation;
    float m_maxMotorForce;
    float m_motorSpeed;
    bool m_enableLimit;
    bool m_enableMotor;
    b2LimitState m_limitState;

    b2JointBodyCache m_cache;
    b2Vec2 m_axis, m_perp;
    float m_s1, m_s2;
    float m_a1, m_a2;
    b2Mat33 m_K;
    float m_motorMass;
};
