// The nine joint kinds of b2JointKinds.h. Index of sections: distance, rope, weld, wheel,
// friction, motor, mouse, pulley, gear.
#include "Runtime/Physics2D/Library/b2JointKinds.h"

#include "Runtime/Physics2D/Library/b2Body.h"

namespace
{
// Pulley segments shorter than ten linear slops have no direction.
constexpr float kMinPulleyLength = 10.0f * b2::kLinearSlop;

// A point impulse P applied with angular parts LA, LB.
void ApplyImpulse(b2Velocity* velocities, const b2JointBodyCache& cache, const b2Vec2& P, float LA, float LB)
{
    // B receives P and A its opposite, so linear momentum is conserved. LA and LB come from the
    // caller because some rows add a pure angular part to the lever-arm term. A zero inverse mass
    // or inertia leaves that component unchanged.
    velocities[cache.indexA].v -= cache.invMassA * P;
    velocities[cache.indexA].w -= cache.invIA * LA;
    velocities[cache.indexB].v += cache.invMassB * P;
    velocities[cache.indexB].w += cache.invIB * LB;
}

// The arm runs from the centre of mass to the anchor in world orientation. The solver's positions
// follow the centre of mass, so position.c plus this arm is the world anchor.
b2Vec2 LeverArm(float angle, const b2Vec2& localAnchor, const b2Vec2& localCenter)
{
    return b2Mul(b2Rot(angle), localAnchor - localCenter);
}

// The relative velocity of the anchors, B minus A.
b2Vec2 AnchorVelocity(const b2Velocity* velocities, const b2JointBodyCache& cache, const b2Vec2& rA, const b2Vec2& rB)
{
    const b2Velocity& a = velocities[cache.indexA];
    const b2Velocity& b = velocities[cache.indexB];
    // Each anchor moves with its body's velocity plus spin times arm: w = 2 with arm (1, 0) adds
    // (0, 2).
    return b.v + b2Cross(b.w, rB) - a.v - b2Cross(a.w, rA);
}

// Clamps an accumulated 2D impulse to length maxImpulse.
void ClampLength(b2Vec2* impulse, float maxImpulse)
{
    // Scaling the whole vector keeps its direction, which clamping x and y separately would not.
    // An impulse of (3, 4) with a maximum of 2.5 becomes (1.5, 2).
    if (impulse->LengthSquared() > maxImpulse * maxImpulse)
    {
        impulse->Normalize();
        *impulse *= maxImpulse;
    }
}
}

// Distance joint.

b2DistanceJoint::b2DistanceJoint(const b2DistanceJointDef* def) : b2Joint(def)
{
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_length = def->length;
    m_frequencyHz = def->frequencyHz;
    m_dampingRatio = def->dampingRatio;
    // A zero start means the first warm start adds nothing.
    m_impulse = 0.0f;
    m_gamma = 0.0f;
    m_bias = 0.0f;
    m_u.SetZero();
    m_rA.SetZero();
    m_rB.SetZero();
    m_mass = 0.0f;
    m_cache = b2JointBodyCache{};
}

// Builds the single row along the line between the anchors. The direction, arms and mass computed
// here stay fixed through the velocity iterations, while SolvePosition measures direction and arms
// afresh.
void b2DistanceJoint::PrepareSolve(const b2SolverData& data)
{
    // Fill has to come first, as the indices and local centres used below are read from the cache.
    m_cache.Fill(m_bodyA, m_bodyB);
    const b2Position& pA = data.positions[m_cache.indexA];
    const b2Position& pB = data.positions[m_cache.indexB];
    m_rA = LeverArm(pA.a, m_localAnchorA, m_cache.localCenterA);
    m_rB = LeverArm(pB.a, m_localAnchorB, m_cache.localCenterB);
    m_u = pB.c + m_rB - pA.c - m_rA;

    const float length = m_u.Length();
    // Anchors closer than the slop give no dependable direction. The zero vector makes later
    // velocity impulses of this row zero instead of dividing by a tiny length.
    if (length > b2::kLinearSlop)
        m_u *= 1.0f / length;
    else
        m_u.SetZero();

    const float crAu = b2Cross(m_rA, m_u);
    const float crBu = b2Cross(m_rB, m_u);
    // The inverse mass seen along m_u. Two bodies of inverse mass 1 whose arms lie parallel to m_u
    // have zero cross terms, giving 2 and an effective mass of 0.5.
    float invMass = m_cache.invMassA + m_cache.invIA * crAu * crAu + m_cache.invMassB + m_cache.invIB * crBu * crBu;
    m_mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;

    if (m_frequencyHz > 0.0f)
    {
        // Soften needs the rigid mass, so m_mass is computed once before this call and again after
        // gamma is added. An inverse mass of 1 with gamma 0.5 ends as 1 / 1.5, a softer row.
        const b2JointMath::Softness soft = b2JointMath::Soften(m_mass, m_frequencyHz, m_dampingRatio, data.step.dt, length - m_length);
        m_gamma = soft.gamma;
        m_bias = soft.bias;
        invMass += m_gamma;
        m_mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;
    }
    else
    {
        m_gamma = 0.0f;
        m_bias = 0.0f;
    }

    if (data.step.warmStarting)
    {
        // An impulse is force times time, so last step's value is rescaled when the step length
        // changes. Halving the step makes dtRatio 0.5 and turns an impulse of 4 into 2.
        m_impulse *= data.step.dtRatio;
        const b2Vec2 P = m_impulse * m_u;
        ApplyImpulse(data.velocities, m_cache, P, b2Cross(m_rA, P), b2Cross(m_rB, P));
    }
    else
    {
        m_impulse = 0.0f;
    }
}

// Removes the anchors' relative speed along m_u. With mass 0.5 and the anchors parting at 2, a
// rigid row applies -1, which changes each unit-mass body's speed by 1 and brings the parting
// speed to zero.
void b2DistanceJoint::SolveVelocity(const b2SolverData& data)
{
    const float Cdot = b2Dot(m_u, AnchorVelocity(data.velocities, m_cache, m_rA, m_rB));
    // The gamma term uses the impulse accumulated so far, so the spring yields more as its load
    // grows. For a rigid joint both bias and gamma are zero and the plain velocity row remains.
    const float impulse = -m_mass * (Cdot + m_bias + m_gamma * m_impulse);
    m_impulse += impulse;
    const b2Vec2 P = impulse * m_u;
    ApplyImpulse(data.velocities, m_cache, P, b2Cross(m_rA, P), b2Cross(m_rB, P));
}

// Moves the bodies directly, without touching velocities. For unit masses, a length of 5.1 against
// 5 gives C = 0.1 and impulse -0.05, so each body moves 0.05 towards the other, provided the
// correction limit is at least 0.1.
bool b2DistanceJoint::SolvePosition(const b2SolverData& data)
{
    // A soft joint is a spring: it never corrects positions.
    if (m_frequencyHz > 0.0f)
        return true;

    b2Position& pA = data.positions[m_cache.indexA];
    b2Position& pB = data.positions[m_cache.indexB];
    const b2Vec2 rA = LeverArm(pA.a, m_localAnchorA, m_cache.localCenterA);
    const b2Vec2 rB = LeverArm(pB.a, m_localAnchorB, m_cache.localCenterB);
    b2Vec2 u = pB.c + rB - pA.c - rA;
    const float length = u.Normalize();
    const float maxCorrection = b2GetTuningParameters().maxLinearCorrection;
    // The clamp spreads a large error over several passes, so a badly stretched joint does not
    // jump in one. The mass used below is the one from PrepareSolve.
    const float C = b2Clamp(length - m_length, -maxCorrection, maxCorrection);
    const float impulse = -m_mass * C;
    const b2Vec2 P = impulse * u;
    pA.c -= m_cache.invMassA * P;
    pA.a -= m_cache.invIA * b2Cross(rA, P);
    pB.c += m_cache.invMassB * P;
    pB.a += m_cache.invIB * b2Cross(rB, P);
    return b2Abs(C) < b2::kLinearSlop;
}

b2Vec2 b2DistanceJoint::WorldAnchorA() const { return m_bodyA->GetWorldPoint(m_localAnchorA); }
b2Vec2 b2DistanceJoint::WorldAnchorB() const { return m_bodyB->GetWorldPoint(m_localAnchorB); }
// For a spring this is the force of the spring and damper together, since both act through the one
// accumulated impulse.
b2Vec2 b2DistanceJoint::ReactionForce(float inverseDt) const { return (inverseDt * m_impulse) * m_u; }
float b2DistanceJoint::ReactionTorque(float) const { return 0.0f; }

// The header opens the record and the footer creates the joint from it, so the fields must be
// printed between the two.
void b2DistanceJoint::DumpDefinition()
{
    DumpHeader("b2DistanceJointDef");
    b2JointMath::DumpVector("localAnchorA", m_localAnchorA);
    b2JointMath::DumpVector("localAnchorB", m_localAnchorB);
    b2JointMath::DumpFloat("length", m_length);
    b2JointMath::DumpFloat("frequencyHz", m_frequencyHz);
    b2JointMath::DumpFloat("dampingRatio", m_dampingRatio);
    DumpFooter();
}

// Rope joint.

b2RopeJoint::b2RopeJoint(const b2RopeJointDef* def) : b2Joint(def)
{
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_maxLength = def->maxLength;
    m_length = 0.0f;
    m_impulse = 0.0f;
    m_u.SetZero();
    m_rA.SetZero();
    m_rB.SetZero();
    m_mass = 0.0f;
    m_state = e_inactiveLimit;
    m_cache = b2JointBodyCache{};
}

// Like the distance row, but one-sided: the rope may pull the anchors together and must not push
// them apart. The length is stored because SolveVelocity needs to know how much slack is left.
void b2RopeJoint::PrepareSolve(const b2SolverData& data)
{
    m_cache.Fill(m_bodyA, m_bodyB);
    const b2Position& pA = data.positions[m_cache.indexA];
    const b2Position& pB = data.positions[m_cache.indexB];
    m_rA = LeverArm(pA.a, m_localAnchorA, m_cache.localCenterA);
    m_rB = LeverArm(pB.a, m_localAnchorB, m_cache.localCenterB);
    m_u = pB.c + m_rB - pA.c - m_rA;
    m_length = m_u.Length();
    // The velocity and position solves work from the lengths and do not branch on this state.
    m_state = m_length - m_maxLength > 0.0f ? e_atUpperLimit : e_inactiveLimit;

    if (m_length > b2::kLinearSlop)
    {
        m_u *= 1.0f / m_length;
    }
    else
    {
        // Anchors on top of each other give no direction to pull along.
        m_u.SetZero();
        // A zero mass also disables SolveVelocity and SolvePosition for this step, and clearing
        // the impulse stops an old pull from being warm started later along another direction.
        m_mass = 0.0f;
        m_impulse = 0.0f;
        return;
    }

    const float crA = b2Cross(m_rA, m_u);
    const float crB = b2Cross(m_rB, m_u);
    const float invMass = m_cache.invMassA + m_cache.invIA * crA * crA + m_cache.invMassB + m_cache.invIB * crB * crB;
    m_mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;

    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        const b2Vec2 P = m_impulse * m_u;
        ApplyImpulse(data.velocities, m_cache, P, b2Cross(m_rA, P), b2Cross(m_rB, P));
    }
    else
    {
        m_impulse = 0.0f;
    }
}

void b2RopeJoint::SolveVelocity(const b2SolverData& data)
{
    const float C = m_length - m_maxLength;
    // A slack rope is allowed to lengthen by exactly its slack. With maximum 5, length 4.9 and a
    // step of 0.1, a parting speed of 3 becomes 3 - 1 = 2, so the row removes 2 and leaves 1,
    // which uses up the 0.1 in the step.
    float Cdot = b2Dot(m_u, AnchorVelocity(data.velocities, m_cache, m_rA, m_rB));
    // Slack may close within this step.
    if (C < 0.0f)
        Cdot += data.step.inv_dt * C;
    float impulse = -m_mass * Cdot;
    const float oldImpulse = m_impulse;
    // The clamp is on the total, not on the increment, so a later iteration may give back an
    // earlier pull. A total of -3 with an increment of +5 is held at 0, and the impulse applied is
    // +3.
    m_impulse = b2Min(0.0f, m_impulse + impulse);
    impulse = m_impulse - oldImpulse;
    const b2Vec2 P = impulse * m_u;
    ApplyImpulse(data.velocities, m_cache, P, b2Cross(m_rA, P), b2Cross(m_rB, P));
}

bool b2RopeJoint::SolvePosition(const b2SolverData& data)
{
    b2Position& pA = data.positions[m_cache.indexA];
    b2Position& pB = data.positions[m_cache.indexB];
    const b2Vec2 rA = LeverArm(pA.a, m_localAnchorA, m_cache.localCenterA);
    const b2Vec2 rB = LeverArm(pB.a, m_localAnchorB, m_cache.localCenterB);
    b2Vec2 u = pB.c + rB - pA.c - rA;
    const float length = u.Normalize();
    // The lower bound of 0 leaves a slack rope alone; the upper bound limits how far one pass may
    // move the bodies.
    const float C = b2Clamp(length - m_maxLength, 0.0f, b2GetTuningParameters().maxLinearCorrection);
    const float impulse = -m_mass * C;
    const b2Vec2 P = impulse * u;
    pA.c -= m_cache.invMassA * P;
    pA.a -= m_cache.invIA * b2Cross(rA, P);
    pB.c += m_cache.invMassB * P;
    pB.a += m_cache.invIB * b2Cross(rB, P);
    // Tests the unclamped excess, so a rope within its length passes at once.
    return length - m_maxLength < b2::kLinearSlop;
}

b2Vec2 b2RopeJoint::WorldAnchorA() const { return m_bodyA->GetWorldPoint(m_localAnchorA); }
b2Vec2 b2RopeJoint::WorldAnchorB() const { return m_bodyB->GetWorldPoint(m_localAnchorB); }
b2Vec2 b2RopeJoint::ReactionForce(float inverseDt) const { return (inverseDt * m_impulse) * m_u; }
float b2RopeJoint::ReactionTorque(float) const { return 0.0f; }

void b2RopeJoint::DumpDefinition()
{
    DumpHeader("b2RopeJointDef");
    b2JointMath::DumpVector("localAnchorA", m_localAnchorA);
    b2JointMath::DumpVector("localAnchorB", m_localAnchorB);
    b2JointMath::DumpFloat("maxLength", m_maxLength);
    DumpFooter();
}

// Weld joint.

b2WeldJoint::b2WeldJoint(const b2WeldJointDef* def) : b2Joint(def)
{
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_referenceAngle = def->referenceAngle;
    m_frequencyHz = def->frequencyHz;
    m_dampingRatio = def->dampingRatio;
    m_impulse.SetZero();
    m_gamma = 0.0f;
    m_bias = 0.0f;
    m_rA.SetZero();
    m_rB.SetZero();
    m_mass.SetZero();
    m_cache = b2JointBodyCache{};
}

// Sets up two point rows and one angle row. m_impulse holds the point impulse in x and y and the
// angular impulse in z, and keeps this layout in both the soft and the rigid form.
void b2WeldJoint::PrepareSolve(const b2SolverData& data)
{
    m_cache.Fill(m_bodyA, m_bodyB);
    const b2Position& pA = data.positions[m_cache.indexA];
    const b2Position& pB = data.positions[m_cache.indexB];
    m_rA = LeverArm(pA.a, m_localAnchorA, m_cache.localCenterA);
    m_rB = LeverArm(pB.a, m_localAnchorB, m_cache.localCenterB);
    const float iA = m_cache.invIA, iB = m_cache.invIB;

    const b2Mat33 K = b2JointMath::PointAngleK(m_cache, m_rA, m_rB);

    if (m_frequencyHz > 0.0f)
    {
        // A soft weld keeps the anchors rigidly together and makes only the angle springy. The
        // point block is therefore inverted alone, separate from the angle row.
        K.GetInverse22(&m_mass);
        const float invM = iA + iB;
        const float m = invM > 0.0f ? 1.0f / invM : 0.0f;
        // The angle error is measured from the reference angle, so that is the spring's rest
        // position.
        const float C = pB.a - pA.a - m_referenceAngle;
        const b2JointMath::Softness soft = b2JointMath::Soften(m, m_frequencyHz, m_dampingRatio, data.step.dt, C);
        m_gamma = soft.gamma;
        m_bias = soft.bias;
        const float invM2 = invM + m_gamma;
        // Written after GetInverse22 has filled the matrix. With iA + iB = 2 and gamma 0.5 the
        // angular mass is 1 / 2.5 = 0.4.
        m_mass.ez.z = invM2 != 0.0f ? 1.0f / invM2 : 0.0f;
    }
    else if (K.ez.z == 0.0f)
    {
        // With neither body able to turn, the angle row of K is all zeros and the 3x3 matrix has
        // no inverse, so just the point rows are solved.
        K.GetInverse22(&m_mass);
        m_gamma = 0.0f;
        m_bias = 0.0f;
    }
    else
    {
        K.GetSymInverse33(&m_mass);
        m_gamma = 0.0f;
        m_bias = 0.0f;
    }

    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        const b2Vec2 P(m_impulse.x, m_impulse.y);
        // The angular impulse is added to both bodies' torque terms; ApplyImpulse gives them
        // opposite signs.
        ApplyImpulse(data.velocities, m_cache, P, b2Cross(m_rA, P) + m_impulse.z, b2Cross(m_rB, P) + m_impulse.z);
    }
    else
    {
        m_impulse.SetZero();
    }
}

// The rigid form solves the three rows together, because a point impulse also turns the bodies.
// The soft form solves the angle first and the point rows last, so the anchors have no relative
// velocity left when the pass ends.
void b2WeldJoint::SolveVelocity(const b2SolverData& data)
{
    b2Velocity* velocities = data.velocities;
    if (m_frequencyHz > 0.0f)
    {
        const float Cdot2 = velocities[m_cache.indexB].w - velocities[m_cache.indexA].w;
        const float impulse2 = -m_mass.ez.z * (Cdot2 + m_bias + m_gamma * m_impulse.z);
        m_impulse.z += impulse2;
        velocities[m_cache.indexA].w -= m_cache.invIA * impulse2;
        velocities[m_cache.indexB].w += m_cache.invIB * impulse2;

        // Read after the angular impulse has been applied, as the changed spins alter the anchor
        // velocities.
        const b2Vec2 Cdot1 = AnchorVelocity(velocities, m_cache, m_rA, m_rB);
        const b2Vec2 impulse1 = -b2Mul22(m_mass, Cdot1);
        m_impulse.x += impulse1.x;
        m_impulse.y += impulse1.y;
        ApplyImpulse(velocities, m_cache, impulse1, b2Cross(m_rA, impulse1), b2Cross(m_rB, impulse1));
    }
    else
    {
        const b2Vec2 Cdot1 = AnchorVelocity(velocities, m_cache, m_rA, m_rB);
        const float Cdot2 = velocities[m_cache.indexB].w - velocities[m_cache.indexA].w;
        const b2Vec3 impulse = -b2Mul(m_mass, b2Vec3(Cdot1.x, Cdot1.y, Cdot2));
        m_impulse += impulse;
        const b2Vec2 P(impulse.x, impulse.y);
        ApplyImpulse(velocities, m_cache, P, b2Cross(m_rA, P) + impulse.z, b2Cross(m_rB, P) + impulse.z);
    }
}

// Recomputes the arms and K from the current positions, which earlier passes and other joints may
// have moved.
bool b2WeldJoint::SolvePosition(const b2SolverData& data)
{
    b2Position& pA = data.positions[m_cache.indexA];
    b2Position& pB = data.positions[m_cache.indexB];
    const float mA = m_cache.invMassA, mB = m_cache.invMassB, iA = m_cache.invIA, iB = m_cache.invIB;
    const b2Vec2 rA = LeverArm(pA.a, m_localAnchorA, m_cache.localCenterA);
    const b2Vec2 rB = LeverArm(pB.a, m_localAnchorB, m_cache.localCenterB);

    const b2Mat33 K = b2JointMath::PointAngleK(m_cache, rA, rB);

    const b2Vec2 C1 = pB.c + rB - pA.c - rA;
    const float positionError = C1.Length();
    // Stays zero for a soft weld, whose angle is left to the spring, so such a joint is judged on
    // its anchor distance alone.
    float angularError = 0.0f;
    b2Vec3 impulse;
    if (m_frequencyHz > 0.0f)
    {
        const b2Vec2 P = -K.Solve22(C1);
        impulse = b2Vec3(P.x, P.y, 0.0f);
    }
    else
    {
        const float C2 = pB.a - pA.a - m_referenceAngle;
        angularError = b2Abs(C2);
        if (K.ez.z > 0.0f)
        {
            // Solves for the point and angle corrections at once, so that fixing one does not
            // disturb the other to first order.
            impulse = -K.Solve33(b2Vec3(C1.x, C1.y, C2));
        }
        else
        {
            // Neither body can rotate here, so the correction is pure translation. The angle error
            // measured above still counts in the result.
            const b2Vec2 impulse2 = K.Solve22(-C1);
            impulse = b2Vec3(impulse2.x, impulse2.y, 0.0f);
        }
    }

    const b2Vec2 P(impulse.x, impulse.y);
    pA.c -= mA * P;
    pA.a -= iA * (b2Cross(rA, P) + impulse.z);
    pB.c += mB * P;
    pB.a += iB * (b2Cross(rB, P) + impulse.z);
    return positionError <= b2::kLinearSlop && angularError <= b2::kAngularSlop;
}

b2Vec2 b2WeldJoint::WorldAnchorA() const { return m_bodyA->GetWorldPoint(m_localAnchorA); }
b2Vec2 b2WeldJoint::WorldAnchorB() const { return m_bodyB->GetWorldPoint(m_localAnchorB); }
b2Vec2 b2WeldJoint::ReactionForce(float inverseDt) const { return inverseDt * b2Vec2(m_impulse.x, m_impulse.y); }
float b2WeldJoint::ReactionTorque(float inverseDt) const { return inverseDt * m_impulse.z; }

void b2WeldJoint::DumpDefinition()
{
    DumpHeader("b2WeldJointDef");
    b2JointMath::DumpVector("localAnchorA", m_localAnchorA);
    b2JointMath::DumpVector("localAnchorB", m_localAnchorB);
    b2JointMath::DumpFloat("referenceAngle", m_referenceAngle);
    b2JointMath::DumpFloat("frequencyHz", m_frequencyHz);
    b2JointMath::DumpFloat("dampingRatio", m_dampingRatio);
    DumpFooter();
}

// Wheel joint.

void b2WheelJointDef::InitFromWorld(b2Body* bA, b2Body* bB, const b2Vec2& anchor, const b2Vec2& axis)
{
    bodyA = bA;
    bodyB = bB;
    // Both local anchors come from one world point, so the joint starts with its anchors together.
    // The axis is stored in body A's frame and turns with that body. Both bodies must be non-null,
    // as they are used at once.
    localAnchorA = bA->GetLocalPoint(anchor);
    localAnchorB = bB->GetLocalPoint(anchor);
    localAxisA = bA->GetLocalVector(axis);
}

b2WheelJoint::b2WheelJoint(const b2WheelJointDef* def) : b2Joint(def)
{
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    // The axis is taken as given, without normalising, so the definition must supply a unit
    // vector; any other length would scale the measured offsets and the impulses.
    m_localXAxisA = def->localAxisA;
    // The axis turned a quarter turn anticlockwise: (1, 0) gives (0, 1).
    m_localYAxisA = b2Cross(1.0f, m_localXAxisA);
    m_frequencyHz = def->frequencyHz;
    m_dampingRatio = def->dampingRatio;
    m_maxMotorTorque = def->maxMotorTorque;
    m_motorSpeed = def->motorSpeed;
    m_enableMotor = def->enableMotor;
    m_impulse = 0.0f;
    m_motorImpulse = 0.0f;
    m_springImpulse = 0.0f;
    m_ax.SetZero();
    m_ay.SetZero();
    m_sAx = m_sBx = m_sAy = m_sBy = 0.0f;
    m_mass = 0.0f;
    m_motorMass = 0.0f;
    m_springMass = 0.0f;
    m_bias = 0.0f;
    m_gamma = 0.0f;
    m_cache = b2JointBodyCache{};
}

// Prepares up to three separate rows: one holding B's anchor on the line through A's anchor, a
// spring along that line and a motor on the relative spin. Each has its own scalar mass and
// accumulated impulse.
void b2WheelJoint::PrepareSolve(const b2SolverData& data)
{
    m_cache.Fill(m_bodyA, m_bodyB);
    const b2Position& pA = data.positions[m_cache.indexA];
    const b2Position& pB = data.positions[m_cache.indexB];
    const float mA = m_cache.invMassA, mB = m_cache.invMassB, iA = m_cache.invIA, iB = m_cache.invIB;
    const b2Rot qA(pA.a);
    const b2Vec2 rA = LeverArm(pA.a, m_localAnchorA, m_cache.localCenterA);
    const b2Vec2 rB = LeverArm(pB.a, m_localAnchorB, m_cache.localCenterB);
    const b2Vec2 d = pB.c + rB - pA.c - rA;

    // Line row.
    m_ay = b2Mul(qA, m_localYAxisA);
    // A's arm reaches from its centre to B's anchor, not to A's own, because the line force acts
    // where the wheel currently sits.
    m_sAy = b2Cross(d + rA, m_ay);
    m_sBy = b2Cross(rB, m_ay);
    m_mass = mA + mB + iA * m_sAy * m_sAy + iB * m_sBy * m_sBy;
    if (m_mass > 0.0f)
        m_mass = 1.0f / m_mass;

    // Spring row.
    m_springMass = 0.0f;
    // Cleared first so that a joint without a spring, or one whose bodies cannot move along the
    // axis, leaves no terms from an earlier step.
    m_bias = 0.0f;
    m_gamma = 0.0f;
    if (m_frequencyHz > 0.0f)
    {
        m_ax = b2Mul(qA, m_localXAxisA);
        m_sAx = b2Cross(d + rA, m_ax);
        m_sBx = b2Cross(rB, m_ax);
        const float invMass = mA + mB + iA * m_sAx * m_sAx + iB * m_sBx * m_sBx;
        if (invMass > 0.0f)
        {
            const float m = 1.0f / invMass;
            // The offset along the axis is the spring's stretch, so it rests where the two anchors
            // meet on that axis.
            const float C = b2Dot(d, m_ax);
            const float omega = b2::kTwoPi * m_frequencyHz;
            const float damping = 2.0f * m * m_dampingRatio * omega;
            const float k = m * omega * omega;
            const float h = data.step.dt;
            // The same spring arithmetic as b2JointMath::Soften: gamma is computed from the rigid
            // mass m and then added to the inverse mass, in that order.
            m_gamma = h * (damping + h * k);
            if (m_gamma > 0.0f)
                m_gamma = 1.0f / m_gamma;
            m_bias = C * h * k * m_gamma;
            m_springMass = invMass + m_gamma;
            if (m_springMass > 0.0f)
                m_springMass = 1.0f / m_springMass;
        }
    }
    else
    {
        // With a frequency of zero no row acts along the axis, so body B slides freely there.
        m_springImpulse = 0.0f;
    }

    // Rotational motor.
    if (m_enableMotor)
    {
        // The motor acts on relative spin alone, so its inverse mass is just the two inverse
        // inertias. If both are zero the mass stays zero and the motor has no effect.
        m_motorMass = iA + iB;
        if (m_motorMass > 0.0f)
            m_motorMass = 1.0f / m_motorMass;
    }
    else
    {
        m_motorMass = 0.0f;
        m_motorImpulse = 0.0f;
    }

    // Without a spring or a motor nothing is carried over, not even the line row's impulse.
    if (data.step.warmStarting && (m_frequencyHz > 0.0f || m_enableMotor))
    {
        m_impulse *= data.step.dtRatio;
        m_springImpulse *= data.step.dtRatio;
        m_motorImpulse *= data.step.dtRatio;
        // The rows are summed into one application. The motor adds no linear part and enters only
        // through LA and LB.
        const b2Vec2 P = m_impulse * m_ay + m_springImpulse * m_ax;
        const float LA = m_impulse * m_sAy + m_springImpulse * m_sAx + m_motorImpulse;
        const float LB = m_impulse * m_sBy + m_springImpulse * m_sBx + m_motorImpulse;
        ApplyImpulse(data.velocities, m_cache, P, LA, LB);
    }
    else
    {
        m_impulse = 0.0f;
        m_springImpulse = 0.0f;
        m_motorImpulse = 0.0f;
    }
}

// Solves spring, then motor, then line, each from the velocities the previous one left. The line
// row comes last, so any sideways speed the others caused is gone when the pass ends.
void b2WheelJoint::SolveVelocity(const b2SolverData& data)
{
    b2Velocity* velocities = data.velocities;
    b2Velocity& a = velocities[m_cache.indexA];
    b2Velocity& b = velocities[m_cache.indexB];

    if (m_frequencyHz > 0.0f)
    {
        const float Cdot = b2Dot(m_ax, b.v - a.v) + m_sBx * b.w - m_sAx * a.w;
        const float impulse = -m_springMass * (Cdot + m_bias + m_gamma * m_springImpulse);
        m_springImpulse += impulse;
        ApplyImpulse(velocities, m_cache, impulse * m_ax, impulse * m_sAx, impulse * m_sBx);
    }

    if (m_enableMotor)
    {
        // The target is B spinning m_motorSpeed faster than A, so a positive speed turns B
        // anticlockwise relative to A.
        const float Cdot = b.w - a.w - m_motorSpeed;
        float impulse = -m_motorMass * Cdot;
        const float oldImpulse = m_motorImpulse;
        // The torque limit holds for the whole step, so the accumulated impulse is clamped. With a
        // step of 0.02 and torque 10 the limit is 0.2; a total of 0.15 that wants 0.1 more stops
        // at 0.2, and 0.05 is applied.
        const float maxImpulse = data.step.dt * m_maxMotorTorque;
        m_motorImpulse = b2Clamp(m_motorImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_motorImpulse - oldImpulse;
        a.w -= m_cache.invIA * impulse;
        b.w += m_cache.invIB * impulse;
    }

    const float Cdot = b2Dot(m_ay, b.v - a.v) + m_sBy * b.w - m_sAy * a.w;
    const float impulse = -m_mass * Cdot;
    m_impulse += impulse;
    ApplyImpulse(velocities, m_cache, impulse * m_ay, impulse * m_sAy, impulse * m_sBy);
}

// Corrects just the offset across the axis; the position along it belongs to the spring.
// Directions and arms are fresh, as A's rotation may have changed in earlier passes.
bool b2WheelJoint::SolvePosition(const b2SolverData& data)
{
    b2Position& pA = data.positions[m_cache.indexA];
    b2Position& pB = data.positions[m_cache.indexB];
    const float mA = m_cache.invMassA, mB = m_cache.invMassB, iA = m_cache.invIA, iB = m_cache.invIB;
    const b2Rot qA(pA.a);
    const b2Vec2 rA = LeverArm(pA.a, m_localAnchorA, m_cache.localCenterA);
    const b2Vec2 rB = LeverArm(pB.a, m_localAnchorB, m_cache.localCenterB);
    const b2Vec2 d = pB.c + rB - pA.c - rA;
    const b2Vec2 ay = b2Mul(qA, m_localYAxisA);
    const float sAy = b2Cross(d + rA, ay);
    const float sBy = b2Cross(rB, ay);
    const float C = b2Dot(d, ay);
    // The effective mass keeps the lever arms of the step's set-up.
    const float k = mA + mB + iA * m_sAy * m_sAy + iB * m_sBy * m_sBy;
    // A k of zero means neither body can respond, and the test avoids the division.
    const float impulse = k != 0.0f ? -C / k : 0.0f;
    const b2Vec2 P = impulse * ay;
    pA.c -= mA * P;
    pA.a -= iA * impulse * sAy;
    pB.c += mB * P;
    pB.a += iB * impulse * sBy;
    return b2Abs(C) <= b2::kLinearSlop;
}

b2Vec2 b2WheelJoint::WorldAnchorA() const { return m_bodyA->GetWorldPoint(m_localAnchorA); }
b2Vec2 b2WheelJoint::WorldAnchorB() const { return m_bodyB->GetWorldPoint(m_localAnchorB); }
// Adds the sideways force of the line row to the spring force along the axis; the motor
// contributes to the torque alone.
b2Vec2 b2WheelJoint::ReactionForce(float inverseDt) const { return inverseDt * (m_impulse * m_ay + m_springImpulse * m_ax); }
float b2WheelJoint::ReactionTorque(float inverseDt) const { return inverseDt * m_motorImpulse; }

void b2WheelJoint::EnableMotor(bool flag)
{
    // A sleeping pair would not be solved and so would not respond to the new setting. The wake
    // happens even if the value is unchanged.
    WakeBodies();
    m_enableMotor = flag;
}

void b2WheelJoint::SetMotorSpeed(float speed)
{
    WakeBodies();
    m_motorSpeed = speed;
}

void b2WheelJoint::SetMaxMotorTorque(float torque)
{
    WakeBodies();
    m_maxMotorTorque = torque;
}

void b2WheelJoint::DumpDefinition()
{
    DumpHeader("b2WheelJointDef");
    b2JointMath::DumpVector("localAnchorA", m_localAnchorA);
    b2JointMath::DumpVector("localAnchorB", m_localAnchorB);
    b2JointMath::DumpVector("localAxisA", m_localXAxisA);
    b2JointMath::DumpBool("enableMotor", m_enableMotor);
    b2JointMath::DumpFloat("motorSpeed", m_motorSpeed);
    b2JointMath::DumpFloat("maxMotorTorque", m_maxMotorTorque);
    b2JointMath::DumpFloat("frequencyHz", m_frequencyHz);
    b2JointMath::DumpFloat("dampingRatio", m_dampingRatio);
    DumpFooter();
}

// Friction and motor joints' shared rows.

void b2LimitedRows::Prepare(const b2JointBodyCache& cache, const b2Vec2& leverA, const b2Vec2& leverB)
{
    rA = leverA;
    rB = leverB;
    // Depends on the arms stored just above and on a filled cache. The 2x2 inverse lets the two
    // linear rows be solved together, since an impulse along x can also move the anchor along y
    // when the body turns.
    linearMass = b2JointMath::PointK(cache, rA, rB).GetInverse();
    // Stays zero when neither body can turn, which makes the angular row do nothing.
    angularMass = cache.invIA + cache.invIB;
    if (angularMass > 0.0f)
        angularMass = 1.0f / angularMass;
}

// Must follow Prepare in the same step, because the impulse is applied at the arms stored there.
void b2LimitedRows::WarmStart(const b2SolverData& data, const b2JointBodyCache& cache)
{
    if (data.step.warmStarting)
    {
        linearImpulse *= data.step.dtRatio;
        angularImpulse *= data.step.dtRatio;
        const b2Vec2 P = linearImpulse;
        ApplyImpulse(data.velocities, cache, P, b2Cross(rA, P) + angularImpulse, b2Cross(rB, P) + angularImpulse);
    }
    else
    {
        linearImpulse.SetZero();
        angularImpulse = 0.0f;
    }
}

// Drives the relative velocity towards minus the given bias, within a force and a torque limit.
// The angular row goes first and the linear row then sees the spins it produced.
void b2LimitedRows::Solve(const b2SolverData& data, const b2JointBodyCache& cache, float maxForce, float maxTorque, float angularBias,
    const b2Vec2& linearBias)
{
    b2Velocity* velocities = data.velocities;
    const float h = data.step.dt;
    {
        const float Cdot = velocities[cache.indexB].w - velocities[cache.indexA].w + angularBias;
        float impulse = -angularMass * Cdot;
        const float oldImpulse = angularImpulse;
        const float maxImpulse = h * maxTorque;
        // Clamping the running total limits the torque over the whole step, whatever the number of
        // iterations; a clamp on each increment would let the iterations add up beyond it.
        angularImpulse = b2Clamp(angularImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = angularImpulse - oldImpulse;
        velocities[cache.indexA].w -= cache.invIA * impulse;
        velocities[cache.indexB].w += cache.invIB * impulse;
    }
    {
        const b2Vec2 Cdot = AnchorVelocity(velocities, cache, rA, rB) + linearBias;
        const b2Vec2 oldImpulse = linearImpulse;
        linearImpulse += -b2Mul(linearMass, Cdot);
        // The force limit is a circle, so the joint resists equally in all directions.
        ClampLength(&linearImpulse, h * maxForce);
        // The part of the total that survived the clamp is applied, so the bodies' velocities and
        // linearImpulse stay in agreement.
        const b2Vec2 impulse = linearImpulse - oldImpulse;
        ApplyImpulse(velocities, cache, impulse, b2Cross(rA, impulse), b2Cross(rB, impulse));
    }
}

// Friction joint.

b2FrictionJoint::b2FrictionJoint(const b2FrictionJointDef* def) : b2Joint(def)
{
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_maxForce = def->maxForce;
    m_maxTorque = def->maxTorque;
    m_cache = b2JointBodyCache{};
}

// Prepare has to run before WarmStart, which applies last step's impulse at the new arms.
void b2FrictionJoint::PrepareSolve(const b2SolverData& data)
{
    m_cache.Fill(m_bodyA, m_bodyB);
    const b2Position& pA = data.positions[m_cache.indexA];
    const b2Position& pB = data.positions[m_cache.indexB];
    m_rows.Prepare(m_cache, LeverArm(pA.a, m_localAnchorA, m_cache.localCenterA), LeverArm(pB.a, m_localAnchorB, m_cache.localCenterB));
    m_rows.WarmStart(data, m_cache);
}

void b2FrictionJoint::SolveVelocity(const b2SolverData& data)
{
    // Zero biases make the target no relative motion at all. The limits let the bodies slip once
    // the needed force or torque exceeds them, as dry friction does.
    m_rows.Solve(data, m_cache, m_maxForce, m_maxTorque, 0.0f, b2Vec2(0.0f, 0.0f));
}

// Friction has no position to hold, so there is no drift to correct and the joint reports success
// at once.
bool b2FrictionJoint::SolvePosition(const b2SolverData&)
{
    return true;
}

b2Vec2 b2FrictionJoint::WorldAnchorA() const { return m_bodyA->GetWorldPoint(m_localAnchorA); }
b2Vec2 b2FrictionJoint::WorldAnchorB() const { return m_bodyB->GetWorldPoint(m_localAnchorB); }
b2Vec2 b2FrictionJoint::ReactionForce(float inverseDt) const { return inverseDt * m_rows.linearImpulse; }
float b2FrictionJoint::ReactionTorque(float inverseDt) const { return inverseDt * m_rows.angularImpulse; }

void b2FrictionJoint::DumpDefinition()
{
    DumpHeader("b2FrictionJointDef");
    b2JointMath::DumpVector("localAnchorA", m_localAnchorA);
    b2JointMath::DumpVector("localAnchorB", m_localAnchorB);
    b2JointMath::DumpFloat("maxForce", m_maxForce);
    b2JointMath::DumpFloat("maxTorque", m_maxTorque);
    DumpFooter();
}

// Motor joint.

b2MotorJoint::b2MotorJoint(const b2MotorJointDef* def) : b2Joint(def)
{
    m_linearOffset = def->linearOffset;
    m_angularOffset = def->angularOffset;
    m_maxForce = def->maxForce;
    m_maxTorque = def->maxTorque;
    m_correctionFactor = def->correctionFactor;
    m_linearError.SetZero();
    m_angularError = 0.0f;
    m_cache = b2JointBodyCache{};
}

void b2MotorJoint::PrepareSolve(const b2SolverData& data)
{
    m_cache.Fill(m_bodyA, m_bodyB);
    const b2Position& pA = data.positions[m_cache.indexA];
    const b2Position& pB = data.positions[m_cache.indexB];
    const b2Rot qA(pA.a), qB(pB.a);
    // The joint acts at the body origins.
    m_rows.Prepare(m_cache, b2Mul(qA, -m_cache.localCenterA), b2Mul(qB, -m_cache.localCenterB));
    // The offset is given in A's frame and rotated into the world, so the target travels and turns
    // with body A. The error is B's origin minus that target.
    m_linearError = pB.c + m_rows.rB - pA.c - m_rows.rA - b2Mul(qA, m_linearOffset);
    m_angularError = pB.a - pA.a - m_angularOffset;
    m_rows.WarmStart(data, m_cache);
}

void b2MotorJoint::SolveVelocity(const b2SolverData& data)
{
    const float inverseH = data.step.inv_dt;
    // The biases close a fraction of the error in each step. With a step of 0.1, factor 0.3 and
    // angular error 0.5 the bias is 10 * 0.3 * 0.5 = 1.5, so the relative spin aimed for is -1.5,
    // which removes 0.15, or 30 percent, in that step.
    m_rows.Solve(data, m_cache, m_maxForce, m_maxTorque, inverseH * m_correctionFactor * m_angularError,
        (inverseH * m_correctionFactor) * m_linearError);
}

// The position error is already fed back through the velocity biases, so no separate correction is
// made.
bool b2MotorJoint::SolvePosition(const b2SolverData&)
{
    return true;
}

b2Vec2 b2MotorJoint::WorldAnchorA() const { return m_bodyA->GetPosition(); }
b2Vec2 b2MotorJoint::WorldAnchorB() const { return m_bodyB->GetPosition(); }
b2Vec2 b2MotorJoint::ReactionForce(float inverseDt) const { return inverseDt * m_rows.linearImpulse; }
float b2MotorJoint::ReactionTorque(float inverseDt) const { return inverseDt * m_rows.angularImpulse; }

void b2MotorJoint::SetLinearOffset(const b2Vec2& offset)
{
    // An unchanged offset returns before waking, so setting the same target each frame does not
    // keep the bodies from sleeping.
    if (offset.x == m_linearOffset.x && offset.y == m_linearOffset.y)
        return;
    WakeBodies();
    m_linearOffset = offset;
}

void b2MotorJoint::SetAngularOffset(float offset)
{
    if (offset == m_angularOffset)
        return;
    WakeBodies();
    m_angularOffset = offset;
}

void b2MotorJoint::DumpDefinition()
{
    DumpHeader("b2MotorJointDef");
    b2JointMath::DumpVector("linearOffset", m_linearOffset);
    b2JointMath::DumpFloat("angularOffset", m_angularOffset);
    b2JointMath::DumpFloat("maxForce", m_maxForce);
    b2JointMath::DumpFloat("maxTorque", m_maxTorque);
    b2JointMath::DumpFloat("correctionFactor", m_correctionFactor);
    DumpFooter();
}

// Mouse joint.

b2MouseJoint::b2MouseJoint(const b2MouseJointDef* def) : b2Joint(def)
{
    m_target = def->target;
    m_localAnchorB = def->localAnchorB;
    m_maxForce = def->maxForce;
    m_impulse.SetZero();
    m_frequencyHz = def->frequencyHz;
    m_dampingRatio = def->dampingRatio;
    m_beta = 0.0f;
    m_gamma = 0.0f;
    m_indexB = 0;
    m_localCenterB.SetZero();
    m_invMassB = 0.0f;
    m_invIB = 0.0f;
    m_rB.SetZero();
    m_mass.SetZero();
    m_C.SetZero();
}

// Pulls one point of body B towards a world target with a damped spring. Body A takes no part, so
// B's data is copied into members of its own instead of the two-body cache.
void b2MouseJoint::PrepareSolve(const b2SolverData& data)
{
    m_indexB = m_bodyB->GetIslandIndex();
    m_localCenterB = m_bodyB->GetLocalCenter();
    m_invMassB = m_bodyB->GetInverseMass();
    m_invIB = m_bodyB->GetInverseInertia();

    const b2Position& pB = data.positions[m_indexB];
    b2Velocity& vB = data.velocities[m_indexB];
    const b2Rot qB(pB.a);
    // The spring strength comes from B's full mass, not from the effective mass at the anchor, so
    // it does not depend on where the body is held.
    const float mass = m_bodyB->GetMass();

    // A frequency of 0 would make the joint rigid and its gamma infinite.
    const float omega = b2::kTwoPi * b2Max(m_frequencyHz, 0.0001f);
    const float d = 2.0f * mass * m_dampingRatio * omega;
    float k = mass * (omega * omega);
    const float h = data.step.dt;
    // When both spring and damper vanish, for example with a mass of 0, a tiny stiffness keeps the
    // denominator of gamma above zero.
    if (d + h * k <= b2::kEpsilon)
        k = b2::kEpsilon;
    m_gamma = h * (d + h * k);
    if (m_gamma != 0.0f)
        m_gamma = 1.0f / m_gamma;
    m_beta = h * k * m_gamma;

    m_rB = b2Mul(qB, m_localAnchorB - m_localCenterB);
    b2Mat22 K;
    // Gamma is added to both diagonal entries, which softens the row equally along x and y; the
    // off-diagonal terms come from B's rotation about its centre.
    K.ex.x = m_invMassB + m_invIB * m_rB.y * m_rB.y + m_gamma;
    K.ex.y = -m_invIB * m_rB.x * m_rB.y;
    K.ey.x = K.ex.y;
    K.ey.y = m_invMassB + m_invIB * m_rB.x * m_rB.x + m_gamma;
    m_mass = K.GetInverse();

    m_C = pB.c + m_rB - m_target;
    // m_C holds the error already scaled by beta, that is, the velocity bias that SolveVelocity
    // adds unchanged.
    m_C *= m_beta;

    // A little angular damping keeps a dragged body from spinning up.
    vB.w *= 0.98f;

    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        // Just B receives the impulse; no opposite impulse goes to body A.
        vB.v += m_invMassB * m_impulse;
        vB.w += m_invIB * b2Cross(m_rB, m_impulse);
    }
    else
    {
        m_impulse.SetZero();
    }
}

void b2MouseJoint::SolveVelocity(const b2SolverData& data)
{
    b2Velocity& vB = data.velocities[m_indexB];
    const b2Vec2 Cdot = vB.v + b2Cross(vB.w, m_rB);
    // Solves x and y together against the anchor's velocity, the position bias and the give from
    // the impulse so far.
    b2Vec2 impulse = b2Mul(m_mass, -(Cdot + m_C + m_gamma * m_impulse));
    const b2Vec2 oldImpulse = m_impulse;
    m_impulse += impulse;
    const float maxImpulse = data.step.dt * m_maxForce;
    // Limits the total pull for the step. A total of (6, 8) has length 10; with a maximum of 5 it
    // is scaled to (3, 4), and the difference from the old total is what the body receives.
    if (m_impulse.LengthSquared() > maxImpulse * maxImpulse)
        m_impulse *= maxImpulse / m_impulse.Length();
    impulse = m_impulse - oldImpulse;
    vB.v += m_invMassB * impulse;
    vB.w += m_invIB * b2Cross(m_rB, impulse);
}

bool b2MouseJoint::SolvePosition(const b2SolverData&)
{
    // The pull towards the target is a spring inside the velocity solve, so a remaining distance
    // is not an error to correct here.
    return true;
}

// No anchor on body A exists, so the target stands in for it.
b2Vec2 b2MouseJoint::WorldAnchorA() const { return m_target; }
b2Vec2 b2MouseJoint::WorldAnchorB() const { return m_bodyB->GetWorldPoint(m_localAnchorB); }
b2Vec2 b2MouseJoint::ReactionForce(float inverseDt) const { return inverseDt * m_impulse; }
float b2MouseJoint::ReactionTorque(float) const { return 0.0f; }

void b2MouseJoint::SetTarget(const b2Vec2& target)
{
    if (!m_bodyB->IsAwake())
        m_bodyB->SetAwake(true);
    m_target = target;
}

void b2MouseJoint::ShiftOrigin(const b2Vec2& newOrigin)
{
    // The target is a world point and has to move with the origin, or the body would be pulled by
    // the size of the shift.
    m_target -= newOrigin;
}

void b2MouseJoint::DumpDefinition()
{
    b2Log("Mouse joint dumping is not supported.\n");
}

// Pulley joint.

b2PulleyJoint::b2PulleyJoint(const b2PulleyJointDef* def) : b2Joint(def)
{
    m_groundAnchorA = def->groundAnchorA;
    m_groundAnchorB = def->groundAnchorB;
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_lengthA = def->lengthA;
    m_lengthB = def->lengthB;
    m_ratio = def->ratio;
    // The conserved rope length. With ratio 2 and lengths 3 and 4 it is 11; if A's segment grows
    // to 5, B's must shrink to 3, since 5 + 2 * 3 = 11.
    m_constant = def->lengthA + m_ratio * def->lengthB;
    m_impulse = 0.0f;
    m_uA.SetZero();
    m_uB.SetZero();
    m_rA.SetZero();
    m_rB.SetZero();
    m_mass = 0.0f;
    m_cache = b2JointBodyCache{};
}

// The two rope directions from the ground anchors and the effective mass of the rope row.
b2PulleyJoint::Rope b2PulleyJoint::MeasureRope(const b2Position& pA, const b2Position& pB) const
{
    Rope rope;
    // Uses the local centres and inverse masses in m_cache, so PrepareSolve must have filled it
    // for this step.
    rope.rA = LeverArm(pA.a, m_localAnchorA, m_cache.localCenterA);
    rope.rB = LeverArm(pB.a, m_localAnchorB, m_cache.localCenterB);
    rope.uA = pA.c + rope.rA - m_groundAnchorA;
    rope.uB = pB.c + rope.rB - m_groundAnchorB;
    rope.lengthA = rope.uA.Length();
    rope.lengthB = rope.uB.Length();
    // A segment too short to have a direction gets a zero vector, so that side receives no
    // impulse. Its measured length still counts in the position error.
    if (rope.lengthA > kMinPulleyLength)
        rope.uA *= 1.0f / rope.lengthA;
    else
        rope.uA.SetZero();
    if (rope.lengthB > kMinPulleyLength)
        rope.uB *= 1.0f / rope.lengthB;
    else
        rope.uB.SetZero();

    const float ruA = b2Cross(rope.rA, rope.uA);
    const float ruB = b2Cross(rope.rB, rope.uB);
    const float mA = m_cache.invMassA + m_cache.invIA * ruA * ruA;
    const float mB = m_cache.invMassB + m_cache.invIB * ruB * ruB;
    // The ratio is squared because B's side is weighted by it twice: once in the impulse B
    // receives and once in how B's motion counts in the rope length.
    rope.mass = mA + m_ratio * m_ratio * mB;
    if (rope.mass > 0.0f)
        rope.mass = 1.0f / rope.mass;
    return rope;
}

void b2PulleyJoint::PrepareSolve(const b2SolverData& data)
{
    m_cache.Fill(m_bodyA, m_bodyB);
    const Rope rope = MeasureRope(data.positions[m_cache.indexA], data.positions[m_cache.indexB]);
    // The directions and arms are kept for the velocity iterations; SolvePosition measures the
    // rope again for itself.
    m_rA = rope.rA;
    m_rB = rope.rB;
    m_uA = rope.uA;
    m_uB = rope.uB;
    m_mass = rope.mass;

    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        // A positive impulse pulls both bodies towards their ground anchors, with B's pull
        // multiplied by the ratio. The two bodies get different impulses, not opposite ones, so
        // the shared ApplyImpulse does not fit.
        const b2Vec2 PA = -m_impulse * m_uA;
        const b2Vec2 PB = (-m_ratio * m_impulse) * m_uB;
        data.velocities[m_cache.indexA].v += m_cache.invMassA * PA;
        data.velocities[m_cache.indexA].w += m_cache.invIA * b2Cross(m_rA, PA);
        data.velocities[m_cache.indexB].v += m_cache.invMassB * PB;
        data.velocities[m_cache.indexB].w += m_cache.invIB * b2Cross(m_rB, PB);
    }
    else
    {
        m_impulse = 0.0f;
    }
}

void b2PulleyJoint::SolveVelocity(const b2SolverData& data)
{
    b2Velocity& a = data.velocities[m_cache.indexA];
    b2Velocity& b = data.velocities[m_cache.indexB];
    const b2Vec2 vpA = a.v + b2Cross(a.w, m_rA);
    const b2Vec2 vpB = b.v + b2Cross(b.w, m_rB);
    // Minus the rate at which lengthA + ratio * lengthB grows; the row drives it to zero. The
    // impulse is not clamped, so the total length is kept from shrinking as well as from growing.
    const float Cdot = -b2Dot(m_uA, vpA) - m_ratio * b2Dot(m_uB, vpB);
    const float impulse = -m_mass * Cdot;
    m_impulse += impulse;
    const b2Vec2 PA = -impulse * m_uA;
    const b2Vec2 PB = (-m_ratio * impulse) * m_uB;
    a.v += m_cache.invMassA * PA;
    a.w += m_cache.invIA * b2Cross(m_rA, PA);
    b.v += m_cache.invMassB * PB;
    b.w += m_cache.invIB * b2Cross(m_rB, PB);
}

bool b2PulleyJoint::SolvePosition(const b2SolverData& data)
{
    b2Position& pA = data.positions[m_cache.indexA];
    b2Position& pB = data.positions[m_cache.indexB];
    const Rope rope = MeasureRope(pA, pB);
    // With constant 7, ratio 1 and lengths 3.2 and 4, C is -0.2. The impulse is then positive and
    // draws both bodies towards their ground anchors, shortening the rope.
    const float C = m_constant - rope.lengthA - m_ratio * rope.lengthB;
    const float impulse = -rope.mass * C;
    const b2Vec2 PA = -impulse * rope.uA;
    const b2Vec2 PB = (-m_ratio * impulse) * rope.uB;
    pA.c += m_cache.invMassA * PA;
    pA.a += m_cache.invIA * b2Cross(rope.rA, PA);
    pB.c += m_cache.invMassB * PB;
    pB.a += m_cache.invIB * b2Cross(rope.rB, PB);
    return b2Abs(C) < b2::kLinearSlop;
}

b2Vec2 b2PulleyJoint::WorldAnchorA() const { return m_bodyA->GetWorldPoint(m_localAnchorA); }
b2Vec2 b2PulleyJoint::WorldAnchorB() const { return m_bodyB->GetWorldPoint(m_localAnchorB); }
// Reports the force on B's segment without the ratio; A's side is not included.
b2Vec2 b2PulleyJoint::ReactionForce(float inverseDt) const { return (inverseDt * m_impulse) * m_uB; }
float b2PulleyJoint::ReactionTorque(float) const { return 0.0f; }

void b2PulleyJoint::ShiftOrigin(const b2Vec2& newOrigin)
{
    // The ground anchors are world points, while the local anchors move with their bodies and need
    // no shift.
    m_groundAnchorA -= newOrigin;
    m_groundAnchorB -= newOrigin;
}

void b2PulleyJoint::DumpDefinition()
{
    DumpHeader("b2PulleyJointDef");
    b2JointMath::DumpVector("groundAnchorA", m_groundAnchorA);
    b2JointMath::DumpVector("groundAnchorB", m_groundAnchorB);
    b2JointMath::DumpVector("localAnchorA", m_localAnchorA);
    b2JointMath::DumpVector("localAnchorB", m_localAnchorB);
    b2JointMath::DumpFloat("lengthA", m_lengthA);
    b2JointMath::DumpFloat("lengthB", m_lengthB);
    b2JointMath::DumpFloat("ratio", m_ratio);
    DumpFooter();
}

// Gear joint.

namespace
{
// What the gear reads of one of its joints at construction.
struct GearSide
{
    b2Body* bodyFixed;  // the joint's body A (C or D)
    b2Body* bodyMoving; // the joint's body B (A or B of the gear)
    b2Vec2 localAnchorFixed;
    b2Vec2 localAnchorMoving;
    b2Vec2 localAxis;
    float referenceAngle;
    // The joint's current angle or translation, used to fix the gear's constant.
    float coordinate;
};

// Expects a revolute or prismatic joint, which the factory checks beforehand; any type other than
// revolute is cast to prismatic.
GearSide ReadGearSide(b2Joint* joint)
{
    GearSide side;
    side.bodyFixed = joint->GetBodyA();
    side.bodyMoving = joint->GetBodyB();
    const b2Transform& xfFixed = side.bodyFixed->GetTransform();
    const float angleFixed = side.bodyFixed->GetAngle();
    const b2Transform& xfMoving = side.bodyMoving->GetTransform();
    const float angleMoving = side.bodyMoving->GetAngle();
    if (joint->GetType() == e_revoluteJoint)
    {
        const b2RevoluteJoint* revolute = static_cast<const b2RevoluteJoint*>(joint);
        side.localAnchorFixed = revolute->GetLocalAnchorA();
        side.localAnchorMoving = revolute->GetLocalAnchorB();
        side.referenceAngle = revolute->GetReferenceAngle();
        // A hinge has no sliding axis. The zero value is not read later, because BuildRow tests
        // the joint type first.
        side.localAxis.SetZero();
        side.coordinate = angleMoving - angleFixed - side.referenceAngle;
    }
    else
    {
        const b2PrismaticJoint* prismatic = static_cast<const b2PrismaticJoint*>(joint);
        side.localAnchorFixed = prismatic->GetLocalAnchorA();
        side.localAnchorMoving = prismatic->GetLocalAnchorB();
        side.referenceAngle = prismatic->GetReferenceAngle();
        side.localAxis = prismatic->GetLocalAxisA();
        // The moving anchor is brought into the fixed body's frame, so the distance along the axis
        // does not depend on where or how that body lies in the world.
        const b2Vec2 pMoving = b2MulT(xfFixed.q, b2Mul(xfMoving.q, side.localAnchorMoving) + (xfMoving.p - xfFixed.p));
        side.coordinate = b2Dot(pMoving - side.localAnchorFixed, side.localAxis);
    }
    return side;
}
}

b2GearJoint::b2GearJoint(const b2GearJointDef* def) : b2Joint(def)
{
    m_joint1 = def->joint1;
    m_joint2 = def->joint2;
    m_typeA = m_joint1->GetType();
    m_typeB = m_joint2->GetType();

    const GearSide side1 = ReadGearSide(m_joint1);
    m_bodyC = side1.bodyFixed;
    // Replaces the body the base constructor took from the definition. The gear's A and B are the
    // second bodies of its two joints, and C and D are the first ones.
    m_bodyA = side1.bodyMoving;
    m_localAnchorC = side1.localAnchorFixed;
    m_localAnchorA = side1.localAnchorMoving;
    m_referenceAngleA = side1.referenceAngle;
    m_localAxisC = side1.localAxis;

    const GearSide side2 = ReadGearSide(m_joint2);
    m_bodyD = side2.bodyFixed;
    m_bodyB = side2.bodyMoving;
    m_localAnchorD = side2.localAnchorFixed;
    m_localAnchorB = side2.localAnchorMoving;
    m_referenceAngleB = side2.referenceAngle;
    m_localAxisD = side2.localAxis;

    m_ratio = def->ratio;
    // The sum the gear preserves. With ratio 2 and coordinates 0.5 and 1 it is 2.5; when the first
    // joint reaches 1.5, the second must be at 0.5. Both joints' positions at creation therefore
    // define the rest state.
    m_constant = side1.coordinate + m_ratio * side2.coordinate;
    m_impulse = 0.0f;

    m_indexA = m_indexB = m_indexC = m_indexD = 0;
    m_lcA.SetZero();
    m_lcB.SetZero();
    m_lcC.SetZero();
    m_lcD.SetZero();
    m_mA = m_mB = m_mC = m_mD = 0.0f;
    m_iA = m_iB = m_iC = m_iD = 0.0f;
    m_JvAC.SetZero();
    m_JvBD.SetZero();
    m_JwA = m_JwB = m_JwC = m_JwD = 0.0f;
    m_mass = 0.0f;
}

// The gear's row at the given positions: its Jacobian, the sum of the bodies' effective
// masses along it and the two joints' coordinates.
b2GearJoint::Row b2GearJoint::BuildRow(const b2Position* p) const
{
    // Reads through the stored indices, centres and inverse masses, so PrepareSolve must have set
    // them in this step before any call.
    const b2Vec2 cA = p[m_indexA].c, cB = p[m_indexB].c, cC = p[m_indexC].c, cD = p[m_indexD].c;
    const float aA = p[m_indexA].a, aB = p[m_indexB].a, aC = p[m_indexC].a, aD = p[m_indexD].a;
    const b2Rot qA(aA), qB(aB), qC(aC), qD(aD);
    Row row;
    row.invMass = 0.0f;

    if (m_typeA == e_revoluteJoint)
    {
        // A hinge contributes rotation alone, so the linear part is zero and a unit of relative
        // angle counts as one.
        row.JvAC.SetZero();
        row.JwA = 1.0f;
        row.JwC = 1.0f;
        row.invMass += m_iA + m_iC;
        row.coordinateA = aA - aC - m_referenceAngleA;
    }
    else
    {
        const b2Vec2 u = b2Mul(qC, m_localAxisC);
        // Arms run from each body's centre of mass to its anchor; their cross products with the
        // axis say how much a spin moves the anchor along it.
        const b2Vec2 rC = b2Mul(qC, m_localAnchorC - m_lcC);
        const b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_lcA);
        row.JvAC = u;
        row.JwC = b2Cross(rC, u);
        row.JwA = b2Cross(rA, u);
        row.invMass += m_mC + m_mA + m_iC * row.JwC * row.JwC + m_iA * row.JwA * row.JwA;
        const b2Vec2 pC = m_localAnchorC - m_lcC;
        // Both points are taken relative to C's centre of mass in C's frame, so the centre cancels
        // in the difference and the coordinate matches the one ReadGearSide measured.
        const b2Vec2 pA = b2MulT(qC, rA + (cA - cC));
        row.coordinateA = b2Dot(pA - pC, m_localAxisC);
    }

    if (m_typeB == e_revoluteJoint)
    {
        row.JvBD.SetZero();
        // The ratio is folded into the second joint's Jacobian, so Apply and SolveVelocity can
        // treat both joints alike.
        row.JwB = m_ratio;
        row.JwD = m_ratio;
        row.invMass += m_ratio * m_ratio * (m_iB + m_iD);
        row.coordinateB = aB - aD - m_referenceAngleB;
    }
    else
    {
        const b2Vec2 u = b2Mul(qD, m_localAxisD);
        const b2Vec2 rD = b2Mul(qD, m_localAnchorD - m_lcD);
        const b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_lcB);
        row.JvBD = m_ratio * u;
        row.JwD = m_ratio * b2Cross(rD, u);
        row.JwB = m_ratio * b2Cross(rB, u);
        // JwD and JwB already carry the ratio and square it themselves, so just the linear masses
        // need the explicit ratio squared.
        row.invMass += m_ratio * m_ratio * (m_mD + m_mB) + m_iD * row.JwD * row.JwD + m_iB * row.JwB * row.JwB;
        const b2Vec2 pD = m_localAnchorD - m_lcD;
        const b2Vec2 pB = b2MulT(qD, rB + (cB - cD));
        row.coordinateB = b2Dot(pB - pD, m_localAxisD);
    }
    return row;
}

void b2GearJoint::PrepareSolve(const b2SolverData& data)
{
    // Island indices are looked up each step, as they say where a body's records lie in the
    // current solver arrays. All four bodies need valid entries there.
    m_indexA = m_bodyA->GetIslandIndex();
    m_indexB = m_bodyB->GetIslandIndex();
    m_indexC = m_bodyC->GetIslandIndex();
    m_indexD = m_bodyD->GetIslandIndex();
    m_lcA = m_bodyA->GetLocalCenter();
    m_lcB = m_bodyB->GetLocalCenter();
    m_lcC = m_bodyC->GetLocalCenter();
    m_lcD = m_bodyD->GetLocalCenter();
    m_mA = m_bodyA->GetInverseMass();
    m_mB = m_bodyB->GetInverseMass();
    m_mC = m_bodyC->GetInverseMass();
    m_mD = m_bodyD->GetInverseMass();
    m_iA = m_bodyA->GetInverseInertia();
    m_iB = m_bodyB->GetInverseInertia();
    m_iC = m_bodyC->GetInverseInertia();
    m_iD = m_bodyD->GetInverseInertia();

    const Row row = BuildRow(data.positions);
    m_JvAC = row.JvAC;
    m_JvBD = row.JvBD;
    m_JwA = row.JwA;
    m_JwB = row.JwB;
    m_JwC = row.JwC;
    m_JwD = row.JwD;
    // A zero sum means no body can move along the row, and a zero mass turns the joint off for the
    // step.
    m_mass = row.invMass > 0.0f ? 1.0f / row.invMass : 0.0f;

    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        Apply(data.velocities, m_impulse);
    }
    else
    {
        m_impulse = 0.0f;
    }
}

// A and B get the impulse with a plus sign and C and D with a minus, which is why the Jacobian
// parts of C and D are stored unsigned. Updating in place lets a body that fills two roles receive
// both shares.
void b2GearJoint::Apply(b2Velocity* v, float impulse) const
{
    v[m_indexA].v += (m_mA * impulse) * m_JvAC;
    v[m_indexA].w += m_iA * impulse * m_JwA;
    v[m_indexB].v += (m_mB * impulse) * m_JvBD;
    v[m_indexB].w += m_iB * impulse * m_JwB;
    v[m_indexC].v -= (m_mC * impulse) * m_JvAC;
    v[m_indexC].w -= m_iC * impulse * m_JwC;
    v[m_indexD].v -= (m_mD * impulse) * m_JvBD;
    v[m_indexD].w -= m_iD * impulse * m_JwD;
}

void b2GearJoint::SolveVelocity(const b2SolverData& data)
{
    b2Velocity* v = data.velocities;
    // The rate of change of the first coordinate plus ratio times the second, with the ratio
    // already inside the B and D terms. The row brings it to zero.
    float Cdot = b2Dot(m_JvAC, v[m_indexA].v - v[m_indexC].v) + b2Dot(m_JvBD, v[m_indexB].v - v[m_indexD].v);
    Cdot += (m_JwA * v[m_indexA].w - m_JwC * v[m_indexC].w) + (m_JwB * v[m_indexB].w - m_JwD * v[m_indexD].w);
    const float impulse = -m_mass * Cdot;
    m_impulse += impulse;
    Apply(v, impulse);
}

bool b2GearJoint::SolvePosition(const b2SolverData& data)
{
    b2Position* p = data.positions;
    const Row row = BuildRow(p);
    // Unlike the Jacobian, row.coordinateB comes without the ratio, so it is multiplied here, just
    // as it was when the constant was formed.
    const float C = (row.coordinateA + m_ratio * row.coordinateB) - m_constant;
    const float impulse = row.invMass > 0.0f ? -C / row.invMass : 0.0f;

    // All four are read before any is written: C and D are often one ground body.
    b2Vec2 cA = p[m_indexA].c, cB = p[m_indexB].c, cC = p[m_indexC].c, cD = p[m_indexD].c;
    float aA = p[m_indexA].a, aB = p[m_indexB].a, aC = p[m_indexC].a, aD = p[m_indexD].a;
    cA += (m_mA * impulse) * row.JvAC;
    aA += m_iA * impulse * row.JwA;
    cB += (m_mB * impulse) * row.JvBD;
    aB += m_iB * impulse * row.JwB;
    cC -= (m_mC * impulse) * row.JvAC;
    aC -= m_iC * impulse * row.JwC;
    cD -= (m_mD * impulse) * row.JvBD;
    aD -= m_iD * impulse * row.JwD;
    p[m_indexA].c = cA;
    p[m_indexA].a = aA;
    p[m_indexB].c = cB;
    p[m_indexB].a = aB;
    p[m_indexC].c = cC;
    p[m_indexC].a = aC;
    p[m_indexD].c = cD;
    p[m_indexD].a = aD;
    // The gear never holds up the island's position iterations.
    return true;
}

b2Vec2 b2GearJoint::WorldAnchorA() const { return m_bodyA->GetWorldPoint(m_localAnchorA); }
b2Vec2 b2GearJoint::WorldAnchorB() const { return m_bodyB->GetWorldPoint(m_localAnchorB); }
// The impulse on body A along the first joint's axis; zero when that joint is revolute, since its
// linear part is zero.
b2Vec2 b2GearJoint::ReactionForce(float inverseDt) const { return (inverseDt * m_impulse) * m_JvAC; }
float b2GearJoint::ReactionTorque(float inverseDt) const { return inverseDt * m_impulse * m_JwA; }

void b2GearJoint::DumpDefinition()
{
    DumpHeader("b2GearJointDef");
    // Follows the stored joint pointers, so both joints must still exist. They are referred to by
    // index, so the printed code has to create them before the gear.
    b2Log("  jd.joint1 = joints[%d];\n", m_joint1->GetIndex());
    b2Log("  jd.joint2 = joints[%d];\n", m_joint2->GetIndex());
    b2JointMath::DumpFloat("ratio", m_ratio);
    DumpFooter();
}
