// The nine further joint kinds of the 2D physics library: distance (optionally soft), rope,
// weld (optionally soft in its angle), wheel (line, spring and motor), friction, motor, mouse
// (a point of body B towards a world target, always soft), pulley and gear (two revolute or
// prismatic joints coupled by a ratio), on the base, cache and numerics of b2Joint.h. Made
// through b2World::CreateJoint; setters are for the world's thread between steps.
#pragma once

#include "Runtime/Physics2D/Library/b2Joint.h"

// Holds two anchors, each given in its own body's frame, at a set distance. frequencyHz picks the
// mode: at the default 0 the joint is rigid and the position pass corrects the length; above 0 it
// is a spring, and the position pass leaves the length alone.
struct b2DistanceJointDef : b2JointDef
{
    b2DistanceJointDef() { type = e_distanceJoint; }

    b2Vec2 localAnchorA = b2Vec2(0.0f, 0.0f);
    b2Vec2 localAnchorB = b2Vec2(0.0f, 0.0f);
    // Not measured from the bodies: with the anchors 2 apart and a length of 1.5, the joint starts
    // with an error of 0.5 to take up.
    float length = 1.0f;
    float frequencyHz = 0.0f;
    float dampingRatio = 0.0f;
};

// The constructor and the solver overrides are private and b2Joint is a friend, so joints are made
// and stepped through the base, not by callers. The other classes here follow the same pattern.
class b2DistanceJoint : public b2Joint
{
public:
    b2Vec2 WorldAnchorA() const override;
    b2Vec2 WorldAnchorB() const override;
    b2Vec2 ReactionForce(float inverseDt) const override;
    float ReactionTorque(float inverseDt) const override;
    void DumpDefinition() override;

    const b2Vec2& GetLocalAnchorA() const { return m_localAnchorA; }
    const b2Vec2& GetLocalAnchorB() const { return m_localAnchorB; }
    // Owners change these between steps; the next step picks them up.
    void SetLength(float length) { m_length = length; }
    float GetLength() const { return m_length; }
    // This setter and its neighbours only store the value. They do not wake a sleeping body, so a
    // caller who needs the change to act on one has to wake it.
    void SetFrequency(float hz) { m_frequencyHz = hz; }
    float GetFrequency() const { return m_frequencyHz; }
    void SetDampingRatio(float ratio) { m_dampingRatio = ratio; }
    float GetDampingRatio() const { return m_dampingRatio; }
    float GetImpulse() const { return m_impulse; }

private:
    friend class b2Joint;
    explicit b2DistanceJoint(const b2DistanceJointDef* def);
    void PrepareSolve(const b2SolverData& data) override;
    void SolveVelocity(const b2SolverData& data) override;
    bool SolvePosition(const b2SolverData& data) override;

    float m_frequencyHz;
    float m_dampingRatio;
    // With m_gamma this forms the soft constraint: the bias is the velocity the spring asks for to
    // reduce the length error, and gamma lets the row yield in proportion to the impulse it
    // already carries.
    float m_bias;
    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    float m_gamma;
    // Accumulated along m_u and kept between steps as a starting point for the next solve.
    // ReactionForce multiplies by the inverse time step: an impulse of 0.05 at 60 steps a second
    // is a force of 3.
    float m_impulse;
    float m_length;

    // From here down the members are working values of one step, refreshed by PrepareSolve.
    // Between steps they describe the last solve, not the current poses.
    b2JointBodyCache m_cache;
    b2Vec2 m_u;
    b2Vec2 m_rA, m_rB;
    float m_mass;
};

// An upper bound on the anchor distance, with no lower one: a slack rope does nothing. The default
// maxLength of 0 leaves no slack, so a usable rope has to set it.
struct b2RopeJointDef : b2JointDef
{
    b2RopeJointDef() { type = e_ropeJoint; }

    b2Vec2 localAnchorA = b2Vec2(0.0f, 0.0f);
    b2Vec2 localAnchorB = b2Vec2(0.0f, 0.0f);
    float maxLength = 0.0f;
};

class b2RopeJoint : public b2Joint
{
public:
    b2Vec2 WorldAnchorA() const override;
    b2Vec2 WorldAnchorB() const override;
    b2Vec2 ReactionForce(float inverseDt) const override;
    float ReactionTorque(float inverseDt) const override;
    void DumpDefinition() override;

    void SetMaxLength(float length) { m_maxLength = length; }
    float GetMaxLength() const { return m_maxLength; }
    b2LimitState GetLimitState() const { return m_state; }
    float GetImpulse() const { return m_impulse; }

private:
    friend class b2Joint;
    explicit b2RopeJoint(const b2RopeJointDef* def);
    void PrepareSolve(const b2SolverData& data) override;
    void SolveVelocity(const b2SolverData& data) override;
    bool SolvePosition(const b2SolverData& data) override;

    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    float m_maxLength;
    // The distance measured between the anchors, as opposed to the permitted m_maxLength;
    // comparing the two decides m_state.
    float m_length;
    float m_impulse;

    b2JointBodyCache m_cache;
    // Unit direction between the anchors. Coincident anchors have no direction, and the joint then
    // applies no impulse for that step.
    b2Vec2 m_u;
    b2Vec2 m_rA, m_rB;
    float m_mass;
    b2LimitState m_state;
};

// Fixes a point and an angle between two bodies. A frequency above 0 softens the angle, not the
// point, so the anchors stay together while the bodies flex about them.
struct b2WeldJointDef : b2JointDef
{
    b2WeldJointDef() { type = e_weldJoint; }

    b2Vec2 localAnchorA = b2Vec2(0.0f, 0.0f);
    b2Vec2 localAnchorB = b2Vec2(0.0f, 0.0f);
    // The angle of body B minus that of body A to be held. The default 0 suits bodies created at
    // equal angles; others need their present difference here, or the weld turns them.
    float referenceAngle = 0.0f;
    float frequencyHz = 0.0f;
    float dampingRatio = 0.0f;
};

class b2WeldJoint : public b2Joint
{
public:
    b2Vec2 WorldAnchorA() const override;
    b2Vec2 WorldAnchorB() const override;
    b2Vec2 ReactionForce(float inverseDt) const override;
    float ReactionTorque(float inverseDt) const override;
    void DumpDefinition() override;

    float GetReferenceAngle() const { return m_referenceAngle; }
    void SetFrequency(float hz) { m_frequencyHz = hz; }
    float GetFrequency() const { return m_frequencyHz; }
    void SetDampingRatio(float ratio) { m_dampingRatio = ratio; }
    float GetDampingRatio() const { return m_dampingRatio; }

private:
    friend class b2Joint;
    explicit b2WeldJoint(const b2WeldJointDef* def);
    void PrepareSolve(const b2SolverData& data) override;
    void SolveVelocity(const b2SolverData& data) override;
    bool SolvePosition(const b2SolverData& data) override;

    float m_frequencyHz;
    float m_dampingRatio;
    float m_bias;
    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    float m_referenceAngle;
    float m_gamma;
    // x and y are the impulse of the point row, z that of the angular row, so a reaction force
    // comes from the first two and a reaction torque from the third.
    b2Vec3 m_impulse;

    b2JointBodyCache m_cache;
    b2Vec2 m_rA, m_rB;
    // Three by three because a push at the anchors also turns the bodies: point and angle have to
    // be solved together when both are rigid.
    b2Mat33 m_mass;
};

// Body B may turn freely and slide along an axis fixed in body A, but not leave that line. The
// spring acts along the axis, the motor on the rotation.
struct b2WheelJointDef : b2JointDef
{
    b2WheelJointDef() { type = e_wheelJoint; }

    // Bodies, anchors and axis from a world anchor point and a world axis.
    void InitFromWorld(b2Body* bodyA, b2Body* bodyB, const b2Vec2& anchor, const b2Vec2& axis);

    b2Vec2 localAnchorA = b2Vec2(0.0f, 0.0f);
    b2Vec2 localAnchorB = b2Vec2(0.0f, 0.0f);
    b2Vec2 localAxisA = b2Vec2(1.0f, 0.0f);
    bool enableMotor = false;
    float maxMotorTorque = 0.0f;
    float motorSpeed = 0.0f;
    // At 0 there is no spring, and nothing in the joint resists sliding along the axis.
    float frequencyHz = 0.0f;
    float dampingRatio = 0.0f;
};

// Three separate rows share the bodies: the line row across the axis, the spring row along it and
// the motor row on the relative spin. Each has its own accumulated impulse, read through its own
// getter.
class b2WheelJoint : public b2Joint
{
public:
    b2Vec2 WorldAnchorA() const override;
    b2Vec2 WorldAnchorB() const override;
    b2Vec2 ReactionForce(float inverseDt) const override;
    float ReactionTorque(float inverseDt) const override;
    void DumpDefinition() override;

    // Not normalised: a longer axis scales the line and spring rows.
    const b2Vec2& GetLocalAxisA() const { return m_localXAxisA; }
    bool IsMotorEnabled() const { return m_enableMotor; }
    void EnableMotor(bool flag);
    float GetMotorSpeed() const { return m_motorSpeed; }
    void SetMotorSpeed(float speed);
    float GetMaxMotorTorque() const { return m_maxMotorTorque; }
    void SetMaxMotorTorque(float torque);
    void SetSpringFrequencyHz(float hz) { m_frequencyHz = hz; }
    float GetSpringFrequencyHz() const { return m_frequencyHz; }
    void SetSpringDampingRatio(float ratio) { m_dampingRatio = ratio; }
    float GetSpringDampingRatio() const { return m_dampingRatio; }
    float GetLineImpulse() const { return m_impulse; }
    float GetMotorImpulse() const { return m_motorImpulse; }
    float GetSpringImpulse() const { return m_springImpulse; }

private:
    friend class b2Joint;
    explicit b2WheelJoint(const b2WheelJointDef* def);
    void PrepareSolve(const b2SolverData& data) override;
    void SolveVelocity(const b2SolverData& data) override;
    bool SolvePosition(const b2SolverData& data) override;

    float m_frequencyHz;
    float m_dampingRatio;
    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    b2Vec2 m_localXAxisA;
    // Perpendicular to m_localXAxisA and of the same length; it is the direction in which the line
    // row pushes.
    b2Vec2 m_localYAxisA;
    float m_impulse;
    float m_motorImpulse;
    float m_springImpulse;
    float m_maxMotorTorque;
    float m_motorSpeed;
    bool m_enableMotor;

    b2JointBodyCache m_cache;
    b2Vec2 m_ax, m_ay;
    // Lever arms of the axis about the centres of the two bodies: the x pair serves the spring
    // row, the y pair the line row. They turn a row's linear impulse into each body's angular one.
    float m_sAx, m_sBx;
    float m_sAy, m_sBy;
    float m_mass;
    float m_motorMass;
    float m_springMass;
    float m_bias;
    float m_gamma;
};

// The two rows the friction and motor joints share: a torque-limited angular row and a
// force-limited point row between the lever arms, each driven towards a bias velocity (none
// for friction, the scaled position error for the motor), with their accumulated impulses.
struct b2LimitedRows
{
    // The effective masses for lever arms leverA and leverB.
    void Prepare(const b2JointBodyCache& cache, const b2Vec2& leverA, const b2Vec2& leverB);
    // Call after Prepare, whose lever arms it needs, and before the first Solve, so that the
    // iterations start from the impulses of the last step.
    void WarmStart(const b2SolverData& data, const b2JointBodyCache& cache);
    // The limits are given as force and torque but bound an impulse, so they scale with the time
    // step: a force of 1 at 1/60 s allows 0.0167 per step. They come in as arguments, so the rows
    // hold no copy that could go stale.
    void Solve(const b2SolverData& data, const b2JointBodyCache& cache, float maxForce, float maxTorque, float angularBias,
        const b2Vec2& linearBias);

    b2Vec2 rA = b2Vec2(0.0f, 0.0f), rB = b2Vec2(0.0f, 0.0f);
    // Starts at zero in a new joint and has to outlive the step, which is why the owning joint
    // keeps the whole struct as a member.
    b2Vec2 linearImpulse = b2Vec2(0.0f, 0.0f);
    float angularImpulse = 0.0f;
    b2Mat22 linearMass = b2Mat22(b2Vec2(0.0f, 0.0f), b2Vec2(0.0f, 0.0f));
    float angularMass = 0.0f;
};

// Resists relative motion at the anchors up to maxForce and relative spin up to maxTorque. Both
// default to 0, at which the joint does nothing.
struct b2FrictionJointDef : b2JointDef
{
    b2FrictionJointDef() { type = e_frictionJoint; }

    b2Vec2 localAnchorA = b2Vec2(0.0f, 0.0f);
    b2Vec2 localAnchorB = b2Vec2(0.0f, 0.0f);
    float maxForce = 0.0f;
    float maxTorque = 0.0f;
};

class b2FrictionJoint : public b2Joint
{
public:
    b2Vec2 WorldAnchorA() const override;
    b2Vec2 WorldAnchorB() const override;
    b2Vec2 ReactionForce(float inverseDt) const override;
    float ReactionTorque(float inverseDt) const override;
    void DumpDefinition() override;

    void SetMaxForce(float force) { m_maxForce = force; }
    float GetMaxForce() const { return m_maxForce; }
    void SetMaxTorque(float torque) { m_maxTorque = torque; }
    float GetMaxTorque() const { return m_maxTorque; }

private:
    friend class b2Joint;
    explicit b2FrictionJoint(const b2FrictionJointDef* def);
    void PrepareSolve(const b2SolverData& data) override;
    void SolveVelocity(const b2SolverData& data) override;
    bool SolvePosition(const b2SolverData& data) override;

    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    float m_maxForce;
    float m_maxTorque;

    b2JointBodyCache m_cache;
    b2LimitedRows m_rows;
};

struct b2MotorJointDef : b2JointDef
{
    b2MotorJointDef() { type = e_motorJoint; }

    // Body B's origin in body A's frame, and B's angle minus A's, that the joint drives to.
    b2Vec2 linearOffset = b2Vec2(0.0f, 0.0f);
    float angularOffset = 0.0f;
    float maxForce = 0.0f;
    float maxTorque = 0.0f;
    // The share of the position error that is turned into velocity. At the default 0 no error is
    // fed back, so the joint merely resists relative motion and does not drive to its offsets.
    float correctionFactor = 0.0f;
};

// Uses the same rows as the friction joint, with the errors as bias. It has no anchors of its own:
// the world anchors are the two body positions.
class b2MotorJoint : public b2Joint
{
public:
    b2Vec2 WorldAnchorA() const override;
    b2Vec2 WorldAnchorB() const override;
    b2Vec2 ReactionForce(float inverseDt) const override;
    float ReactionTorque(float inverseDt) const override;
    void DumpDefinition() override;

    // Wakes the bodies only when the offset changes.
    void SetLinearOffset(const b2Vec2& offset);
    const b2Vec2& GetLinearOffset() const { return m_linearOffset; }
    void SetAngularOffset(float offset);
    float GetAngularOffset() const { return m_angularOffset; }
    void SetMaxForce(float force) { m_maxForce = force; }
    float GetMaxForce() const { return m_maxForce; }
    void SetMaxTorque(float torque) { m_maxTorque = torque; }
    float GetMaxTorque() const { return m_maxTorque; }
    void SetCorrectionFactor(float factor) { m_correctionFactor = factor; }
    float GetCorrectionFactor() const { return m_correctionFactor; }

private:
    friend class b2Joint;
    explicit b2MotorJoint(const b2MotorJointDef* def);
    void PrepareSolve(const b2SolverData& data) override;
    void SolveVelocity(const b2SolverData& data) override;
    bool SolvePosition(const b2SolverData& data) override;

    b2Vec2 m_linearOffset;
    float m_angularOffset;
    float m_maxForce;
    float m_maxTorque;
    float m_correctionFactor;

    b2JointBodyCache m_cache;
    b2LimitedRows m_rows;
    // Measured once per step in PrepareSolve, then used by the velocity iterations as the error to
    // remove.
    b2Vec2 m_linearError;
    float m_angularError;
};

struct b2MouseJointDef : b2JointDef
{
    b2MouseJointDef() { type = e_mouseJoint; }

    // A world point, while localAnchorB is in body B's frame. The two are set independently, so
    // the joint starts with a pull unless they coincide.
    b2Vec2 target = b2Vec2(0.0f, 0.0f);
    b2Vec2 localAnchorB = b2Vec2(0.0f, 0.0f);
    // At the default 0 the joint cannot pull, though it still damps the spin of body B.
    float maxForce = 0.0f;
    float frequencyHz = 5.0f;
    float dampingRatio = 0.7f;
};

// Acts on body B alone, so it stores the index, centre and inverse masses of that one body instead
// of the two-body cache.
class b2MouseJoint : public b2Joint
{
public:
    b2Vec2 WorldAnchorA() const override;
    b2Vec2 WorldAnchorB() const override;
    b2Vec2 ReactionForce(float inverseDt) const override;
    float ReactionTorque(float inverseDt) const override;
    void DumpDefinition() override;
    // The target is a world point and has to move with the origin: a target of (2, 1) becomes (1,
    // 0) when the new origin is (1, 1).
    void ShiftOrigin(const b2Vec2& newOrigin) override;

    // Wakes body B when it sleeps.
    void SetTarget(const b2Vec2& target);
    const b2Vec2& GetTarget() const { return m_target; }
    void SetMaxForce(float force) { m_maxForce = force; }
    float GetMaxForce() const { return m_maxForce; }
    void SetFrequency(float hz) { m_frequencyHz = hz; }
    float GetFrequency() const { return m_frequencyHz; }
    void SetDampingRatio(float ratio) { m_dampingRatio = ratio; }
    float GetDampingRatio() const { return m_dampingRatio; }

private:
    friend class b2Joint;
    explicit b2MouseJoint(const b2MouseJointDef* def);
    void PrepareSolve(const b2SolverData& data) override;
    void SolveVelocity(const b2SolverData& data) override;
    bool SolvePosition(const b2SolverData& data) override;

    b2Vec2 m_localAnchorB;
    b2Vec2 m_target;
    float m_frequencyHz;
    float m_dampingRatio;
    float m_beta;
    b2Vec2 m_impulse;
    float m_maxForce;
    float m_gamma;

    int32_t m_indexB;
    b2Vec2 m_localCenterB;
    float m_invMassB;
    float m_invIB;
    b2Vec2 m_rB;
    b2Mat22 m_mass;
    b2Vec2 m_C; // beta times the position error
};

struct b2PulleyJointDef : b2JointDef
{
    // Unlike the other definitions here this one lets the connected bodies collide, since the rope
    // leaves them free to meet.
    b2PulleyJointDef() { type = e_pulleyJoint; collideConnected = true; }

    b2Vec2 groundAnchorA = b2Vec2(0.0f, 0.0f);
    b2Vec2 groundAnchorB = b2Vec2(0.0f, 0.0f);
    b2Vec2 localAnchorA = b2Vec2(0.0f, 0.0f);
    b2Vec2 localAnchorB = b2Vec2(0.0f, 0.0f);
    float lengthA = 0.0f;
    float lengthB = 0.0f;
    float ratio = 1.0f;
};

// Keeps lengthA + ratio * lengthB constant, so what one side gains the other gives up. Each length
// runs from a fixed world point to an anchor on a body.
class b2PulleyJoint : public b2Joint
{
public:
    b2Vec2 WorldAnchorA() const override;
    b2Vec2 WorldAnchorB() const override;
    b2Vec2 ReactionForce(float inverseDt) const override;
    float ReactionTorque(float inverseDt) const override;
    void DumpDefinition() override;
    void ShiftOrigin(const b2Vec2& newOrigin) override;

    const b2Vec2& GetGroundAnchorA() const { return m_groundAnchorA; }
    const b2Vec2& GetGroundAnchorB() const { return m_groundAnchorB; }
    float GetRatio() const { return m_ratio; }

private:
    friend class b2Joint;
    explicit b2PulleyJoint(const b2PulleyJointDef* def);
    // One measurement of both rope sides for given poses. It is returned by value, so a position
    // pass can measure moved bodies without disturbing the members that the velocity pass uses.
    struct Rope
    {
        b2Vec2 rA, rB;
        b2Vec2 uA, uB;
        float lengthA, lengthB;
        float mass;
    };
    Rope MeasureRope(const b2Position& pA, const b2Position& pB) const;
    void PrepareSolve(const b2SolverData& data) override;
    void SolveVelocity(const b2SolverData& data) override;
    bool SolvePosition(const b2SolverData& data) override;

    b2Vec2 m_groundAnchorA;
    b2Vec2 m_groundAnchorB;
    float m_lengthA;
    float m_lengthB;
    b2Vec2 m_localAnchorA;
    b2Vec2 m_localAnchorB;
    // The total to be held, lengthA + ratio * lengthB from the definition: 3 + 1 * 3 = 6.
    float m_constant;
    float m_ratio;
    float m_impulse;

    b2JointBodyCache m_cache;
    b2Vec2 m_uA, m_uB;
    b2Vec2 m_rA, m_rB;
    float m_mass;
};

// Bodies need not be set: the gear takes them from its two joints. Both joints have to exist
// first.
struct b2GearJointDef : b2JointDef
{
    b2GearJointDef() { type = e_gearJoint; }

    // Each a revolute or prismatic joint.
    b2Joint* joint1 = nullptr;
    b2Joint* joint2 = nullptr;
    float ratio = 1.0f;
};

// Keeps coordinate 1 + ratio * coordinate 2 at its starting value, a coordinate being an angle for
// a revolute joint and a translation for a prismatic one. It refers to its two joints by pointer,
// so it cannot outlive either.
class b2GearJoint : public b2Joint
{
public:
    b2Vec2 WorldAnchorA() const override;
    b2Vec2 WorldAnchorB() const override;
    b2Vec2 ReactionForce(float inverseDt) const override;
    float ReactionTorque(float inverseDt) const override;
    void DumpDefinition() override;

    b2Joint* GetJoint1() { return m_joint1; }
    b2Joint* GetJoint2() { return m_joint2; }
    float GetRatio() const { return m_ratio; }
    float GetImpulse() const { return m_impulse; }

private:
    friend class b2Joint;
    explicit b2GearJoint(const b2GearJointDef* def);
    // The constraint row for one set of poses. A and C share one linear direction, as do B and D,
    // because each pair is pushed in opposite senses; the angular parts differ with the lever
    // arms.
    struct Row
    {
        b2Vec2 JvAC, JvBD;
        float JwA, JwB, JwC, JwD;
        float invMass;
        float coordinateA, coordinateB;
    };
    Row BuildRow(const b2Position* positions) const;
    // Spreads one impulse over the velocities of all four bodies along the stored row, so
    // PrepareSolve has to have filled that row first.
    void Apply(b2Velocity* velocities, float impulse) const;
    void PrepareSolve(const b2SolverData& data) override;
    void SolveVelocity(const b2SolverData& data) override;
    bool SolvePosition(const b2SolverData& data) override;

    b2Joint* m_joint1;
    b2Joint* m_joint2;
    int32_t m_typeA;
    int32_t m_typeB;
    // Body A is joint 1's body B, body C joint 1's body A; body B is joint 2's body B, body
    // D joint 2's body A.
    b2Body* m_bodyC;
    // Bodies C and D may be the same body, for instance a ground that holds both hinges.
    b2Body* m_bodyD;
    b2Vec2 m_localAnchorA, m_localAnchorB, m_localAnchorC, m_localAnchorD;
    b2Vec2 m_localAxisC, m_localAxisD;
    float m_referenceAngleA, m_referenceAngleB;
    // Fixed at creation from the poses of that moment; turning a body by hand afterwards shows up
    // as an error against it.
    float m_constant;
    float m_ratio;
    float m_impulse;

    int32_t m_indexA, m_indexB, m_indexC, m_indexD;
    b2Vec2 m_lcA, m_lcB, m_lcC, m_lcD;
    float m_mA, m_mB, m_mC, m_mD;
    float m_iA, m_iB, m_iC, m_iD;
    b2Vec2 m_JvAC, m_JvBD;
    float m_JwA, m_JwB, m_JwC, m_JwD;
    float m_mass;
};
