// The revolute and prismatic joints of b2Joint.h.
#include "Runtime/Physics2D/Library/b2Joint.h"

#include "Runtime/Physics2D/Library/b2Body.h"

namespace
{
// Revolute limits closer than this act as one locked angle; prismatic ones as one translation.
constexpr float kRevoluteEqualLimits = 2.0f * b2::kAngularSlop;
// Goes to the limit state update in PrepareSolve and is compared again in SolvePosition, so both
// stages use one threshold for treating the range as a single point.
constexpr float kPrismaticEqualLimits = 2.0f * b2::kLinearSlop;
}

// Revolute joint.

b2RevoluteJoint::b2RevoluteJoint(const b2RevoluteJointDef* def) : b2Joint(def)
{
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_referenceAngle = def->referenceAngle;
    m_impulse.SetZero();
    m_motorImpulse = 0.0f;
    m_lowerAngle = def->lowerAngle;
    m_upperAngle = def->upperAngle;
    m_maxMotorTorque = def->maxMotorTorque;
    m_motorSpeed = def->motorSpeed;
    m_enableLimit = def->enableLimit;
    m_enableMotor = def->enableMotor;
    // Limit state, arms, masses and the body cache get only neutral values here. PrepareSolve
    // computes the real ones, so it has to run before SolveVelocity or SolvePosition.
    m_limitState = e_inactiveLimit;
    m_rA.SetZero();
    m_rB.SetZero();
    m_mass.SetZero();
    m_motorMass = 0.0f;
    m_cache = b2JointBodyCache{};
}

// Runs once before the velocity iterations. It caches the body data, arms and effective masses
// that SolveVelocity reuses, picks the limit state from the current angle, and applies the
// impulses kept from the previous step so that the iterations start near the solution.
void b2RevoluteJoint::PrepareSolve(const b2SolverData& data)
{
    m_cache.Fill(m_bodyA, m_bodyB);
    const int32_t indexA = m_cache.indexA, indexB = m_cache.indexB;
    const float aA = data.positions[indexA].a;
    b2Vec2 vA = data.velocities[indexA].v;
    float wA = data.velocities[indexA].w;
    const float aB = data.positions[indexB].a;
    b2Vec2 vB = data.velocities[indexB].v;
    float wB = data.velocities[indexB].w;
    const b2Rot qA(aA), qB(aB);

    // Arms run from each body's centre of mass to its anchor, turned into world space. Subtracting
    // the local centre matters because the solver moves centres of mass, not body origins.
    m_rA = b2Mul(qA, m_localAnchorA - m_cache.localCenterA);
    m_rB = b2Mul(qB, m_localAnchorB - m_cache.localCenterB);

    const float mA = m_cache.invMassA, mB = m_cache.invMassB;
    const float iA = m_cache.invIA, iB = m_cache.invIB;
    // Both inverse inertias are zero when neither body can turn. Motor and limit then have nothing
    // to act on, and their rows would have no effective mass.
    const bool fixedRotation = iA + iB == 0.0f;

    m_mass = b2JointMath::PointAngleK(m_cache, m_rA, m_rB);

    // The inverse of the summed inverse inertias turns a relative angular speed into an impulse.
    // For iA = 1 and iB = 3 it is 0.25. When the sum is zero it stays zero, which avoids a
    // division by zero.
    m_motorMass = iA + iB;
    if (m_motorMass > 0.0f)
        m_motorMass = 1.0f / m_motorMass;

    if (!m_enableMotor || fixedRotation)
        m_motorImpulse = 0.0f;

    // The limit impulse is passed by address along with the state, so the update can change both.
    // It has to come before warm starting, which applies m_impulse.z.
    if (m_enableLimit && !fixedRotation)
        b2JointMath::UpdateLimitState(aB - aA - m_referenceAngle, m_lowerAngle, m_upperAngle, kRevoluteEqualLimits, &m_limitState, &m_impulse.z);
    else
        m_limitState = e_inactiveLimit;

    if (data.step.warmStarting)
    {
        // An impulse is force times time, so stored values are scaled by the ratio of the new step
        // to the old one. With dtRatio 0.5, a stored impulse of 4 is applied as 2.
        m_impulse *= data.step.dtRatio;
        m_motorImpulse *= data.step.dtRatio;
        const b2Vec2 P(m_impulse.x, m_impulse.y);
        vA -= mA * P;
        // Body A takes the opposite of what B takes, which conserves momentum. Motor and limit
        // both act on the relative angle, so their impulses simply add up.
        wA -= iA * (b2Cross(m_rA, P) + m_motorImpulse + m_impulse.z);
        vB += mB * P;
        wB += iB * (b2Cross(m_rB, P) + m_motorImpulse + m_impulse.z);
    }
    else
    {
        // Without warm starting the totals must begin at zero, because SolveVelocity clamps
        // against accumulated values and would otherwise count impulses that were never applied in
        // this step.
        m_impulse.SetZero();
        m_motorImpulse = 0.0f;
    }

    data.velocities[indexA].v = vA;
    data.velocities[indexA].w = wA;
    data.velocities[indexB].v = vB;
    data.velocities[indexB].w = wB;
}

// One velocity iteration, meant to be repeated. The motor goes first and the anchor point last, so
// the point constraint has the final say on the velocities. Impulses accumulate in the members
// while only each change is applied to the bodies.
void b2RevoluteJoint::SolveVelocity(const b2SolverData& data)
{
    const int32_t indexA = m_cache.indexA, indexB = m_cache.indexB;
    b2Vec2 vA = data.velocities[indexA].v;
    float wA = data.velocities[indexA].w;
    b2Vec2 vB = data.velocities[indexB].v;
    float wB = data.velocities[indexB].w;
    const float mA = m_cache.invMassA, mB = m_cache.invMassB;
    const float iA = m_cache.invIA, iB = m_cache.invIB;
    const bool fixedRotation = iA + iB == 0.0f;

    // Equal limits lock the relative angle, so a motor would only fight the lock.
    if (m_enableMotor && m_limitState != e_equalLimits && !fixedRotation)
    {
        const float Cdot = wB - wA - m_motorSpeed;
        float impulse = -m_motorMass * Cdot;
        const float oldImpulse = m_motorImpulse;
        const float maxImpulse = data.step.dt * m_maxMotorTorque;
        // The clamp is on the running total, not on this increment, so later iterations can take
        // back an earlier excess. With a maximum of 1.0, a total of 0.9 and an increment of 0.3,
        // the total becomes 1.0 and only 0.1 is applied.
        m_motorImpulse = b2Clamp(m_motorImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_motorImpulse - oldImpulse;
        wA -= iA * impulse;
        wB += iB * impulse;
    }

    if (m_enableLimit && m_limitState != e_inactiveLimit && !fixedRotation)
    {
        // Velocity of B's anchor relative to A's, each being the centre velocity plus the spin
        // acting on the arm. It is read after the motor step, so it already includes the motor's
        // effect.
        const b2Vec2 Cdot1 = vB + b2Cross(wB, m_rB) - vA - b2Cross(wA, m_rA);
        const float Cdot2 = wB - wA;
        const b2Vec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);
        // Solves the two point rows and the angle row together, since an impulse at the anchor
        // also changes the spin. Solving them apart would let each disturb the other.
        b2Vec3 impulse = -m_mass.Solve33(Cdot);

        if (m_limitState == e_equalLimits)
        {
            // A locked angle may be pushed either way, so the angular impulse needs no sign check.
            m_impulse += impulse;
        }
        else if (m_limitState == e_atLowerLimit || m_limitState == e_atUpperLimit)
        {
            const float newImpulse = m_impulse.z + impulse.z;
            // A lower limit may only push the angle up (total at least zero) and an upper limit
            // only down. The test uses the accumulated total, so a negative increment is fine
            // while the total keeps its sign.
            const bool clamps = m_limitState == e_atLowerLimit ? newImpulse < 0.0f : newImpulse > 0.0f;
            if (clamps)
            {
                // The limit would pull: drop it and solve the point rows alone.
                const b2Vec2 rhs = -Cdot1 + m_impulse.z * b2Vec2(m_mass.ez.x, m_mass.ez.y);
                // The rhs includes the effect on the point rows of removing the limit impulse. If
                // the total was 0.5 at the lower limit and the solve asks for -0.8, the new total
                // would be -0.3, so impulse.z becomes -0.5 and the total ends at exactly zero.
                const b2Vec2 reduced = m_mass.Solve22(rhs);
                impulse.x = reduced.x;
                impulse.y = reduced.y;
                impulse.z = -m_impulse.z;
                m_impulse.x += reduced.x;
                m_impulse.y += reduced.y;
                m_impulse.z = 0.0f;
            }
            else
            {
                m_impulse += impulse;
            }
        }

        const b2Vec2 P(impulse.x, impulse.y);
        vA -= mA * P;
        wA -= iA * (b2Cross(m_rA, P) + impulse.z);
        vB += mB * P;
        wB += iB * (b2Cross(m_rB, P) + impulse.z);
    }
    else
    {
        // With no active limit only the two point rows remain. Solve22 uses the upper-left 2x2
        // block of the same matrix, and m_impulse.z is left untouched.
        const b2Vec2 Cdot = vB + b2Cross(wB, m_rB) - vA - b2Cross(wA, m_rA);
        const b2Vec2 impulse = m_mass.Solve22(-Cdot);
        m_impulse.x += impulse.x;
        m_impulse.y += impulse.y;
        vA -= mA * impulse;
        wA -= iA * b2Cross(m_rA, impulse);
        vB += mB * impulse;
        wB += iB * b2Cross(m_rB, impulse);
    }

    data.velocities[indexA].v = vA;
    data.velocities[indexA].w = wA;
    data.velocities[indexB].v = vB;
    data.velocities[indexB].w = wB;
}

// One position iteration, which edits positions directly and leaves velocities and accumulated
// impulses alone. The angle limit is corrected first, then the anchor gap is closed using the
// angles that result. It relies on the cache, limit state and motor mass set by PrepareSolve.
bool b2RevoluteJoint::SolvePosition(const b2SolverData& data)
{
    const int32_t indexA = m_cache.indexA, indexB = m_cache.indexB;
    b2Vec2 cA = data.positions[indexA].c;
    float aA = data.positions[indexA].a;
    b2Vec2 cB = data.positions[indexB].c;
    float aB = data.positions[indexB].a;
    const float mA = m_cache.invMassA, mB = m_cache.invMassB;
    const float iA = m_cache.invIA, iB = m_cache.invIB;
    const bool fixedRotation = iA + iB == 0.0f;
    const float maxAngularCorrection = b2GetTuningParameters().maxAngularCorrection;

    float angularError = 0.0f;
    if (m_enableLimit && m_limitState != e_inactiveLimit && !fixedRotation)
    {
        const float angle = aB - aA - m_referenceAngle;
        float C = 0.0f;
        if (m_limitState == e_equalLimits)
        {
            // The cap on the correction keeps a large error from being removed in one jump. The
            // reported error is the capped value.
            C = b2Clamp(angle - m_lowerAngle, -maxAngularCorrection, maxAngularCorrection);
            angularError = b2Abs(C);
        }
        else if (m_limitState == e_atLowerLimit)
        {
            C = angle - m_lowerAngle;
            angularError = -C;
            // Leaves one slop of violation in place so that the limit stays in contact instead of
            // switching on and off. An angle three slops below the limit reports an error of three
            // slops but is corrected by two, subject to the cap. An angle above the limit yields a
            // zero correction and a negative error, which passes the final test.
            C = b2Clamp(C + b2::kAngularSlop, -maxAngularCorrection, 0.0f);
        }
        else if (m_limitState == e_atUpperLimit)
        {
            C = angle - m_upperAngle;
            angularError = C;
            // Mirror of the lower case: only positive corrections survive, again stopping one slop
            // past the limit.
            C = b2Clamp(C - b2::kAngularSlop, 0.0f, maxAngularCorrection);
        }
        // Applying this impulse to both bodies changes aB - aA by exactly -C, because m_motorMass
        // is the inverse of iA + iB.
        const float limitImpulse = -m_motorMass * C;
        aA -= iA * limitImpulse;
        aB += iB * limitImpulse;
    }

    float positionError;
    {
        // Rotations and arms are rebuilt here because the limit step may have changed both angles.
        // The arms stored by PrepareSolve belong to the start of the step.
        const b2Rot qA(aA), qB(aB);
        const b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_cache.localCenterA);
        const b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_cache.localCenterB);
        const b2Vec2 C = cB + rB - cA - rA;
        positionError = C.Length();

        // A fresh matrix from the new arms turns the gap C into an impulse that closes it to first
        // order. The remainder, caused by the rotation itself, is left to the next iteration.
        const b2Vec2 impulse = -b2JointMath::PointK(m_cache, rA, rB).Solve(C);

        cA -= mA * impulse;
        aA -= iA * b2Cross(rA, impulse);
        cB += mB * impulse;
        aB += iB * b2Cross(rB, impulse);
    }

    data.positions[indexA].c = cA;
    data.positions[indexA].a = aA;
    data.positions[indexB].c = cB;
    data.positions[indexB].a = aB;
    // The errors were measured before their corrections were applied, so true means that this pass
    // already found the joint within tolerance.
    return positionError <= b2::kLinearSlop && angularError <= b2::kAngularSlop;
}

b2Vec2 b2RevoluteJoint::WorldAnchorA() const { return m_bodyA->GetWorldPoint(m_localAnchorA); }
b2Vec2 b2RevoluteJoint::WorldAnchorB() const { return m_bodyB->GetWorldPoint(m_localAnchorB); }

b2Vec2 b2RevoluteJoint::ReactionForce(float inverseDt) const
{
    // Dividing an impulse by the step length gives a force. Only the two point rows contribute.
    return inverseDt * b2Vec2(m_impulse.x, m_impulse.y);
}

float b2RevoluteJoint::ReactionTorque(float inverseDt) const
{
    return inverseDt * m_impulse.z;
}

void b2RevoluteJoint::EnableLimit(bool flag)
{
    // Repeating the current setting returns early, which keeps the accumulated limit impulse and
    // does not wake the bodies.
    if (flag == m_enableLimit)
        return;
    WakeBodies();
    m_enableLimit = flag;
    m_impulse.z = 0.0f;
}

void b2RevoluteJoint::SetLimits(float lower, float upper)
{
    if (lower == m_lowerAngle && upper == m_upperAngle)
        return;
    WakeBodies();
    // The stored impulse was built up against the old range. Kept, it would be applied by the next
    // warm start even though the limit has moved.
    m_impulse.z = 0.0f;
    m_lowerAngle = lower;
    m_upperAngle = upper;
}

void b2RevoluteJoint::EnableMotor(bool flag)
{
    // No check for an unchanged value here, so each call wakes the bodies. Turning the motor off
    // leaves m_motorImpulse as it is until PrepareSolve clears it.
    WakeBodies();
    m_enableMotor = flag;
}

void b2RevoluteJoint::SetMotorSpeed(float speed)
{
    WakeBodies();
    m_motorSpeed = speed;
}

void b2RevoluteJoint::SetMaxMotorTorque(float torque)
{
    WakeBodies();
    m_maxMotorTorque = torque;
}

void b2RevoluteJoint::DumpDefinition()
{
    // The fields are written between the header and the footer, with names matching those of the
    // definition struct that the constructor reads.
    DumpHeader("b2RevoluteJointDef");
    b2JointMath::DumpVector("localAnchorA", m_localAnchorA);
    b2JointMath::DumpVector("localAnchorB", m_localAnchorB);
    b2JointMath::DumpFloat("referenceAngle", m_referenceAngle);
    b2JointMath::DumpBool("enableLimit", m_enableLimit);
    b2JointMath::DumpFloat("lowerAngle", m_lowerAngle);
    b2JointMath::DumpFloat("upperAngle", m_upperAngle);
    b2JointMath::DumpBool("enableMotor", m_enableMotor);
    b2JointMath::DumpFloat("motorSpeed", m_motorSpeed);
    b2JointMath::DumpFloat("maxMotorTorque", m_maxMotorTorque);
    DumpFooter();
}

// Prismatic joint.

b2PrismaticJoint::b2PrismaticJoint(const b2PrismaticJointDef* def) : b2Joint(def)
{
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    // The axis has to be of unit length, since the solver uses dot products with it directly as
    // distances and speeds.
    m_localXAxisA = b2Normalized(def->localAxisA);
    // Crossing 1 with the axis turns it a quarter turn counter-clockwise: (1, 0) gives (0, 1).
    // Both axes are fixed in body A and rotate with it.
    m_localYAxisA = b2Cross(1.0f, m_localXAxisA);
    m_referenceAngle = def->referenceAngle;
    m_impulse.SetZero();
    m_motorImpulse = 0.0f;
    m_lowerTranslation = def->lowerTranslation;
    m_upperTranslation = def->upperTranslation;
    m_maxMotorForce = def->maxMotorForce;
    m_motorSpeed = def->motorSpeed;
    m_enableLimit = def->enableLimit;
    m_enableMotor = def->enableMotor;
    m_limitState = e_inactiveLimit;
    m_axis.SetZero();
    m_perp.SetZero();
    m_s1 = m_s2 = m_a1 = m_a2 = 0.0f;
    m_K.SetZero();
    m_motorMass = 0.0f;
    m_cache = b2JointBodyCache{};
}

namespace
{
// The prismatic joint's symmetric 3x3 of the perpendicular, angular and axial rows.
b2Mat33 PrismaticK(float mA, float mB, float iA, float iB, float s1, float s2, float a1, float a2)
{
    b2Mat33 K;
    // Each entry tells how much an impulse on one row changes the velocity of another. The s
    // values are lever arms for the perpendicular direction, the a values for the axis.
    const float k11 = mA + mB + iA * s1 * s1 + iB * s2 * s2;
    const float k12 = iA * s1 + iB * s2;
    const float k13 = iA * s1 * a1 + iB * s2 * a2;
    float k22 = iA + iB;
    // Without rotational freedom the angular row would be singular.
    if (k22 == 0.0f)
        k22 = 1.0f;
    // When both inverse inertias are zero, k12 and k23 are zero as well. The substituted 1 in k22
    // therefore couples to nothing, and the angular impulse it yields is multiplied by zero when
    // applied to the bodies.
    const float k23 = iA * a1 + iB * a2;
    const float k33 = mA + mB + iA * a1 * a1 + iB * a2 * a2;
    K.ex = b2Vec3(k11, k12, k13);
    K.ey = b2Vec3(k12, k22, k23);
    K.ez = b2Vec3(k13, k23, k33);
    return K;
}
}

// Builds the world axes, lever arms and matrix once per step for SolveVelocity, settles the limit
// state from the current translation, and then applies the stored impulses. In m_impulse, x is the
// perpendicular row, y the angular row and z the limit row.
void b2PrismaticJoint::PrepareSolve(const b2SolverData& data)
{
    m_cache.Fill(m_bodyA, m_bodyB);
    const int32_t indexA = m_cache.indexA, indexB = m_cache.indexB;
    const b2Vec2 cA = data.positions[indexA].c;
    const float aA = data.positions[indexA].a;
    b2Vec2 vA = data.velocities[indexA].v;
    float wA = data.velocities[indexA].w;
    const b2Vec2 cB = data.positions[indexB].c;
    const float aB = data.positions[indexB].a;
    b2Vec2 vB = data.velocities[indexB].v;
    float wB = data.velocities[indexB].w;
    const b2Rot qA(aA), qB(aB);

    const b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_cache.localCenterA);
    const b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_cache.localCenterB);
    // Vector from A's anchor to B's anchor. Its part along the axis is the joint's translation,
    // and its part across the axis is the error to remove.
    const b2Vec2 d = (cB - cA) + rB - rA;
    const float mA = m_cache.invMassA, mB = m_cache.invMassB;
    const float iA = m_cache.invIA, iB = m_cache.invIB;

    m_axis = b2Mul(qA, m_localXAxisA);
    // The arm for A reaches all the way to B's anchor (d + rA), not just to A's own anchor. The
    // axis turns with A, so A's spin sweeps the far end of the slide as well.
    m_a1 = b2Cross(d + rA, m_axis);
    m_a2 = b2Cross(rB, m_axis);
    // Inverse effective mass along the axis. It includes rotation, because a push along the axis
    // that misses a centre of mass also spins that body. It remains zero if nothing can move.
    m_motorMass = mA + mB + iA * m_a1 * m_a1 + iB * m_a2 * m_a2;
    if (m_motorMass > 0.0f)
        m_motorMass = 1.0f / m_motorMass;

    m_perp = b2Mul(qA, m_localYAxisA);
    m_s1 = b2Cross(d + rA, m_perp);
    m_s2 = b2Cross(rB, m_perp);

    m_K = PrismaticK(mA, mB, iA, iB, m_s1, m_s2, m_a1, m_a2);

    if (m_enableLimit)
    {
        b2JointMath::UpdateLimitState(b2Dot(m_axis, d), m_lowerTranslation, m_upperTranslation, kPrismaticEqualLimits, &m_limitState,
            &m_impulse.z);
    }
    else
    {
        m_limitState = e_inactiveLimit;
        // SolveVelocity leaves the z row alone while the limit is inactive, so a leftover value
        // would be warm started again on every step.
        m_impulse.z = 0.0f;
    }

    if (!m_enableMotor)
        m_motorImpulse = 0.0f;

    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        m_motorImpulse *= data.step.dtRatio;
        // Motor and limit both act along the axis, so their impulses share one direction and one
        // pair of lever arms.
        const b2Vec2 P = m_impulse.x * m_perp + (m_motorImpulse + m_impulse.z) * m_axis;
        const float LA = m_impulse.x * m_s1 + m_impulse.y + (m_motorImpulse + m_impulse.z) * m_a1;
        const float LB = m_impulse.x * m_s2 + m_impulse.y + (m_motorImpulse + m_impulse.z) * m_a2;
        vA -= mA * P;
        wA -= iA * LA;
        vB += mB * P;
        wB += iB * LB;
    }
    else
    {
        m_impulse.SetZero();
        m_motorImpulse = 0.0f;
    }

    data.velocities[indexA].v = vA;
    data.velocities[indexA].w = wA;
    data.velocities[indexB].v = vB;
    data.velocities[indexB].w = wB;
}

// One velocity iteration: motor first, then the perpendicular and angular rows, joined by the
// limit row when it is active. It uses the axes and matrix from PrepareSolve, which stay fixed
// through the iterations.
void b2PrismaticJoint::SolveVelocity(const b2SolverData& data)
{
    const int32_t indexA = m_cache.indexA, indexB = m_cache.indexB;
    b2Vec2 vA = data.velocities[indexA].v;
    float wA = data.velocities[indexA].w;
    b2Vec2 vB = data.velocities[indexB].v;
    float wB = data.velocities[indexB].w;
    const float mA = m_cache.invMassA, mB = m_cache.invMassB;
    const float iA = m_cache.invIA, iB = m_cache.invIB;

    if (m_enableMotor && m_limitState != e_equalLimits)
    {
        // Sliding speed of B along the axis relative to A, including the share that comes from
        // each body's spin.
        const float Cdot = b2Dot(m_axis, vB - vA) + m_a2 * wB - m_a1 * wA;
        float impulse = m_motorMass * (m_motorSpeed - Cdot);
        const float oldImpulse = m_motorImpulse;
        const float maxImpulse = data.step.dt * m_maxMotorForce;
        // The total is held within what the maximum force can deliver in one step, and only the
        // difference is applied. A limit of 120 and a step of 1/60 allow a total between -2 and 2.
        m_motorImpulse = b2Clamp(m_motorImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_motorImpulse - oldImpulse;
        const b2Vec2 P = impulse * m_axis;
        vA -= mA * P;
        wA -= iA * impulse * m_a1;
        vB += mB * P;
        wB += iB * impulse * m_a2;
    }

    // Computed after the motor has changed the velocities, so these rows also cancel any sideways
    // motion or spin it caused.
    const b2Vec2 Cdot1(b2Dot(m_perp, vB - vA) + m_s2 * wB - m_s1 * wA, wB - wA);

    if (m_enableLimit && m_limitState != e_inactiveLimit)
    {
        const float Cdot2 = b2Dot(m_axis, vB - vA) + m_a2 * wB - m_a1 * wA;
        const b2Vec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);
        // Keeps the totals from before the solve, since the clamp works on totals while the bodies
        // need only the change. With an old z of 0.2 at the lower limit and a solved z of -0.3,
        // the clamp gives 0 and df.z is -0.2.
        const b2Vec3 f1 = m_impulse;
        m_impulse += m_K.Solve33(-Cdot);
        if (m_limitState == e_atLowerLimit)
            m_impulse.z = b2Max(m_impulse.z, 0.0f);
        else if (m_limitState == e_atUpperLimit)
            m_impulse.z = b2Min(m_impulse.z, 0.0f);

        // With the limit row clamped, the other two rows absorb what it no longer does.
        const b2Vec2 b = -Cdot1 - (m_impulse.z - f1.z) * b2Vec2(m_K.ez.x, m_K.ez.y);
        // Solve22 returns an increment, so the old totals are added back before storing. If the
        // clamp changed nothing, this gives the same x and y as the full solve.
        const b2Vec2 f2r = m_K.Solve22(b) + b2Vec2(f1.x, f1.y);
        m_impulse.x = f2r.x;
        m_impulse.y = f2r.y;
        const b2Vec3 df = m_impulse - f1;

        const b2Vec2 P = df.x * m_perp + df.z * m_axis;
        const float LA = df.x * m_s1 + df.y + df.z * m_a1;
        const float LB = df.x * m_s2 + df.y + df.z * m_a2;
        vA -= mA * P;
        wA -= iA * LA;
        vB += mB * P;
        wB += iB * LB;
    }
    else
    {
        // With the limit inactive, movement along the axis is free and only the sideways and
        // angular rows are solved.
        const b2Vec2 df = m_K.Solve22(-Cdot1);
        m_impulse.x += df.x;
        m_impulse.y += df.y;
        const b2Vec2 P = df.x * m_perp;
        const float LA = df.x * m_s1 + df.y;
        const float LB = df.x * m_s2 + df.y;
        vA -= mA * P;
        wA -= iA * LA;
        vB += mB * P;
        wB += iB * LB;
    }

    data.velocities[indexA].v = vA;
    data.velocities[indexA].w = wA;
    data.velocities[indexB].v = vB;
    data.velocities[indexB].w = wB;
}

// One position iteration. Axes, lever arms and matrix are recomputed from the current positions,
// because earlier iterations and other constraints may have moved the bodies since PrepareSolve.
bool b2PrismaticJoint::SolvePosition(const b2SolverData& data)
{
    const int32_t indexA = m_cache.indexA, indexB = m_cache.indexB;
    b2Vec2 cA = data.positions[indexA].c;
    float aA = data.positions[indexA].a;
    b2Vec2 cB = data.positions[indexB].c;
    float aB = data.positions[indexB].a;
    const b2Rot qA(aA), qB(aB);
    const float mA = m_cache.invMassA, mB = m_cache.invMassB;
    const float iA = m_cache.invIA, iB = m_cache.invIB;
    const float maxLinearCorrection = b2GetTuningParameters().maxLinearCorrection;

    const b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_cache.localCenterA);
    const b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_cache.localCenterB);
    const b2Vec2 d = cB + rB - cA - rA;
    const b2Vec2 axis = b2Mul(qA, m_localXAxisA);
    const float a1 = b2Cross(d + rA, axis);
    const float a2 = b2Cross(rB, axis);
    const b2Vec2 perp = b2Mul(qA, m_localYAxisA);
    const float s1 = b2Cross(d + rA, perp);
    const float s2 = b2Cross(rB, perp);

    // The two errors that must vanish at any translation: the sideways offset from the axis and
    // the deviation from the reference angle.
    const b2Vec2 C1(b2Dot(perp, d), aB - aA - m_referenceAngle);
    float linearError = b2Abs(C1.x);
    const float angularError = b2Abs(C1.y);

    bool active = false;
    float C2 = 0.0f;
    // The limit case is chosen from the translation as it is now, not from m_limitState, which
    // dates from the start of the step.
    if (m_enableLimit)
    {
        const float translation = b2Dot(axis, d);
        if (b2Abs(m_upperTranslation - m_lowerTranslation) < kPrismaticEqualLimits)
        {
            C2 = b2Clamp(translation, -maxLinearCorrection, maxLinearCorrection);
            linearError = b2Max(linearError, b2Abs(translation));
            active = true;
        }
        else if (translation <= m_lowerTranslation)
        {
            // Corrects to one slop outside the limit while reporting the full violation. At three
            // slops below, C2 is minus two slops, subject to the cap, and linearError is at least
            // three slops.
            C2 = b2Clamp(translation - m_lowerTranslation + b2::kLinearSlop, -maxLinearCorrection, 0.0f);
            linearError = b2Max(linearError, m_lowerTranslation - translation);
            active = true;
        }
        else if (translation >= m_upperTranslation)
        {
            C2 = b2Clamp(translation - m_upperTranslation - b2::kLinearSlop, 0.0f, maxLinearCorrection);
            linearError = b2Max(linearError, translation - m_upperTranslation);
            active = true;
        }
    }

    const b2Mat33 K = PrismaticK(mA, mB, iA, iB, s1, s2, a1, a2);
    b2Vec3 impulse;
    if (active)
    {
        // All three rows are solved together with no sign clamp on the limit impulse. The clamps
        // on C2 already keep its target from pulling the joint towards the limit.
        impulse = K.Solve33(-b2Vec3(C1.x, C1.y, C2));
    }
    else
    {
        const b2Vec2 impulse1 = K.Solve22(-C1);
        impulse = b2Vec3(impulse1.x, impulse1.y, 0.0f);
    }

    const b2Vec2 P = impulse.x * perp + impulse.z * axis;
    const float LA = impulse.x * s1 + impulse.y + impulse.z * a1;
    const float LB = impulse.x * s2 + impulse.y + impulse.z * a2;
    cA -= mA * P;
    aA -= iA * LA;
    cB += mB * P;
    aB += iB * LB;

    data.positions[indexA].c = cA;
    data.positions[indexA].a = aA;
    data.positions[indexB].c = cB;
    data.positions[indexB].a = aB;
    // Both errors describe the positions on entry to this pass, before the correction above.
    return linearError <= b2::kLinearSlop && angularError <= b2::kAngularSlop;
}

b2Vec2 b2PrismaticJoint::WorldAnchorA() const { return m_bodyA->GetWorldPoint(m_localAnchorA); }
b2Vec2 b2PrismaticJoint::WorldAnchorB() const { return m_bodyB->GetWorldPoint(m_localAnchorB); }

b2Vec2 b2PrismaticJoint::ReactionForce(float inverseDt) const
{
    // The directions are the world axes stored by the last PrepareSolve. The motor's force is
    // included along with the limit's.
    return inverseDt * (m_impulse.x * m_perp + (m_motorImpulse + m_impulse.z) * m_axis);
}

float b2PrismaticJoint::ReactionTorque(float inverseDt) const
{
    return inverseDt * m_impulse.y;
}

void b2PrismaticJoint::EnableLimit(bool flag)
{
    // An unchanged flag must not reach the reset below, or a call repeated every step would throw
    // away the warm start value of the limit.
    if (flag == m_enableLimit)
        return;
    WakeBodies();
    m_enableLimit = flag;
    m_impulse.z = 0.0f;
}

void b2PrismaticJoint::SetLimits(float lower, float upper)
{
    if (lower == m_lowerTranslation && upper == m_upperTranslation)
        return;
    WakeBodies();
    m_lowerTranslation = lower;
    m_upperTranslation = upper;
    // The old limit impulse does not fit the new range, so the limit row starts again from zero.
    m_impulse.z = 0.0f;
}

void b2PrismaticJoint::EnableMotor(bool flag)
{
    WakeBodies();
    m_enableMotor = flag;
}

void b2PrismaticJoint::SetMotorSpeed(float speed)
{
    // Only the target changes. The accumulated motor impulse stays and is adjusted by the next
    // velocity iterations.
    WakeBodies();
    m_motorSpeed = speed;
}

void b2PrismaticJoint::SetMaxMotorForce(float force)
{
    WakeBodies();
    m_maxMotorForce = force;
}

void b2PrismaticJoint::DumpDefinition()
{
    DumpHeader("b2PrismaticJointDef");
    b2JointMath::DumpVector("localAnchorA", m_localAnchorA);
    b2JointMath::DumpVector("localAnchorB", m_localAnchorB);
    // Writes the normalized axis, which may differ in length from the one originally passed in.
    // Normalizing it again in the constructor keeps the same direction.
    b2JointMath::DumpVector("localAxisA", m_localXAxisA);
    b2JointMath::DumpFloat("referenceAngle", m_referenceAngle);
    b2JointMath::DumpBool("enableLimit", m_enableLimit);
    b2JointMath::DumpFloat("lowerTranslation", m_lowerTranslation);
    b2JointMath::DumpFloat("upperTranslation", m_upperTranslation);
    b2JointMath::DumpBool("enableMotor", m_enableMotor);
    b2JointMath::DumpFloat("motorSpeed", m_motorSpeed);
    b2JointMath::DumpFloat("maxMotorForce", m_maxMotorForce);
    DumpFooter();
}
