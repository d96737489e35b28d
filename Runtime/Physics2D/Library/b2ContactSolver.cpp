/*
 * Solves the contacts of one island: sequential impulses on the velocities, then direct pushes on
 * the positions. The constructor copies contact and body data into two parallel arrays of
 * constraints, one entry per contact, with impulses scaled from the manifolds.
 * InitializeVelocityConstraints must run next, because WarmStart and SolveVelocityConstraints use
 * the normals, lever arms and masses it computes. Solving updates the caller's velocity array in
 * place, and StoreImpulses writes the accumulated impulses back into the manifolds. The position
 * passes work apart from the impulses, rebuilding the geometry from the caller's position array
 * and moving bodies until the overlap is small enough.
 */
#include "Runtime/Physics2D/Library/b2ContactSolver.h"

#include "Runtime/Physics2D/Library/b2Allocators.h"
#include "Runtime/Physics2D/Library/b2Body.h"
#include "Runtime/Physics2D/Library/b2Contact.h"

#include <cassert>

namespace
{
// Above this condition estimate of the 2x2 block the two rows are too close to dependent.
constexpr float kMaxConditionNumber = 1000.0f;

// The separation, normal and point of one manifold point at the current positions.
struct PositionSolverManifold
{
    // The normal always ends up pointing from A to B, which lets SolvePositions push A backward
    // and B forward without knowing the manifold kind. The index picks the clip point of a face
    // manifold; circles have one point and ignore it.
    void Initialize(const b2ContactPositionConstraint* pc, const b2Transform& xfA, const b2Transform& xfB, int32_t index)
    {
        switch (pc->type)
        {
        case b2Manifold::e_circles:
        {
            const b2Vec2 pointA = b2Mul(xfA, pc->localPoint);
            const b2Vec2 pointB = b2Mul(xfB, pc->localPoints[0]);
            normal = b2Normalized(pointB - pointA);
            point = 0.5f * (pointA + pointB);
            // The distance between centres less both radii: centres 3 apart with radii 1 and 2.5
            // give -0.5, an overlap of 0.5.
            separation = b2Dot(pointB - pointA, normal) - pc->radiusA - pc->radiusB;
            break;
        }
        case b2Manifold::e_faceA:
        {
            // The reference face belongs to A, so its normal and plane point turn with A while the
            // clip points ride on B. Each clip point's distance to the plane is measured afresh,
            // which keeps the separation right after the bodies have moved.
            normal = b2Mul(xfA.q, pc->localNormal);
            const b2Vec2 planePoint = b2Mul(xfA, pc->localPoint);
            const b2Vec2 clipPoint = b2Mul(xfB, pc->localPoints[index]);
            separation = b2Dot(clipPoint - planePoint, normal) - pc->radiusA - pc->radiusB;
            point = clipPoint;
            break;
        }
        case b2Manifold::e_faceB:
        {
            normal = b2Mul(xfB.q, pc->localNormal);
            const b2Vec2 planePoint = b2Mul(xfB, pc->localPoint);
            const b2Vec2 clipPoint = b2Mul(xfA, pc->localPoints[index]);
            separation = b2Dot(clipPoint - planePoint, normal) - pc->radiusA - pc->radiusB;
            point = clipPoint;
            // The flip has to come after the separation is measured: that distance is taken along
            // B's outward normal, and flipping first would turn an overlap into a gap.
            normal = -normal;
            break;
        }
        default:
            // No manifold of another kind is made; were one, it would push nothing.
            normal.SetZero();
            point.SetZero();
            separation = 0.0f;
            break;
        }
    }

    b2Vec2 normal;
    b2Vec2 point;
    float separation;
};

// Gives the transform that puts localCenter at c. The solver moves centres of mass, while shape
// points are relative to the body origin. With angle 0, c (5, 2) and localCenter (1, 0) the origin
// is (4, 2). The rotation must be set first because the offset is rotated by it.
b2Transform BodyTransform(const b2Vec2& c, float a, const b2Vec2& localCenter)
{
    b2Transform xf;
    xf.q.Set(a);
    xf.p = c - b2Mul(xf.q, localCenter);
    return xf;
}

// One position pass; the masses come from the caller so the TOI pass can pin bodies.
template<typename MassFcn>
float SolvePositions(b2ContactPositionConstraint* constraints, int32_t count, b2Position* positions, float baumgarte, MassFcn masses)
{
    // Starting at zero means the result is never positive, and an empty constraint array returns
    // 0, which both callers count as solved.
    float minSeparation = 0.0f;
    const float maxCorrection = b2GetTuningParameters().maxLinearCorrection;
    for (int32_t i = 0; i < count; ++i)
    {
        const b2ContactPositionConstraint* pc = constraints + i;
        const int32_t indexA = pc->indexA;
        const int32_t indexB = pc->indexB;
        float mA, iA, mB, iB;
        masses(pc, &mA, &iA, &mB, &iB);

        b2Vec2 cA = positions[indexA].c;
        float aA = positions[indexA].a;
        b2Vec2 cB = positions[indexB].c;
        float aB = positions[indexB].a;

        // Uses the position constraint's own point count, so both points are still pushed apart
        // when the velocity side has dropped to one.
        for (int32_t j = 0; j < pc->pointCount; ++j)
        {
            // Rebuilt for each point, because the push at the previous point has already moved
            // both bodies. With stale transforms the second point would correct overlap that is
            // partly gone.
            const b2Transform xfA = BodyTransform(cA, aA, pc->localCenterA);
            const b2Transform xfB = BodyTransform(cB, aB, pc->localCenterB);
            PositionSolverManifold psm;
            psm.Initialize(pc, xfA, xfB, j);
            const b2Vec2 normal = psm.normal;
            const b2Vec2 rA = psm.point - cA;
            const b2Vec2 rB = psm.point - cB;
            // Recorded before this point's push, so the returned value describes the state the
            // pass found, not the one it leaves. A pass that removes the last excess overlap may
            // still report failure, and the next one reports success.
            minSeparation = b2Min(minSeparation, psm.separation);

            // Only the overlap beyond the slop is removed, a Baumgarte fraction per pass.
            const float C = b2Clamp(baumgarte * (psm.separation + b2::kLinearSlop), -maxCorrection, 0.0f);
            const float rnA = b2Cross(rA, normal);
            const float rnB = b2Cross(rB, normal);
            const float K = mA + mB + iA * rnA * rnA + iB * rnB * rnB;
            // K is zero when neither body can move, as with two pinned bodies in the TOI pass; the
            // guard avoids the division. With inverse masses 1 and 1 and no lever arms K is 2, so
            // a C of -0.02 gives an impulse of 0.01 and each body moves 0.01.
            const float impulse = K > 0.0f ? -C / K : 0.0f;
            const b2Vec2 P = impulse * normal;
            cA -= mA * P;
            aA -= iA * b2Cross(rA, P);
            cB += mB * P;
            aB += iB * b2Cross(rB, P);
        }

        // Written back per constraint, so later contacts on the same body start from the corrected
        // position.
        positions[indexA].c = cA;
        positions[indexA].a = aA;
        positions[indexB].c = cB;
        positions[indexB].a = aB;
    }
    return minSeparation;
}
}

// Both bodies' island indices must already be set, since they index the position and velocity
// arrays. The caller's arrays are kept by pointer and must outlive the solver. Every contact needs
// at least one manifold point.
b2ContactSolver::b2ContactSolver(const b2TimeStep& step, b2Contact** contacts, int32_t count, b2Position* positions, b2Velocity* velocities,
    b2StackAllocator* allocator)
    : m_step(step), m_positions(positions), m_velocities(velocities), m_allocator(allocator), m_contacts(contacts), m_count(count)
{
    // The two blocks come from a stack allocator, so the destructor has to free them in the
    // reverse order.
    m_positionConstraints = static_cast<b2ContactPositionConstraint*>(
        m_allocator->Allocate(m_count * int32_t(sizeof(b2ContactPositionConstraint))));
    m_velocityConstraints = static_cast<b2ContactVelocityConstraint*>(
        m_allocator->Allocate(m_count * int32_t(sizeof(b2ContactVelocityConstraint))));

    for (int32_t i = 0; i < m_count; ++i)
    {
        b2Contact* contact = m_contacts[i];
        const b2Body* bodyA = contact->m_fixtureA->GetBody();
        const b2Body* bodyB = contact->m_fixtureB->GetBody();
        const b2Manifold* manifold = contact->GetManifold();
        const int32_t pointCount = manifold->pointCount;
        assert(pointCount > 0);

        b2ContactVelocityConstraint* vc = m_velocityConstraints + i;
        vc->friction = contact->m_friction;
        vc->restitution = contact->m_restitution;
        vc->tangentSpeed = contact->m_tangentSpeed;
        vc->indexA = bodyA->m_islandIndex;
        vc->indexB = bodyB->m_islandIndex;
        vc->invMassA = bodyA->m_invMass;
        vc->invMassB = bodyB->m_invMass;
        vc->invIA = bodyA->m_invI;
        vc->invIB = bodyB->m_invI;
        vc->contactIndex = i;
        vc->pointCount = pointCount;
        vc->K.SetZero();
        vc->normalMass.SetZero();
        vc->normal.SetZero();

        b2ContactPositionConstraint* pc = m_positionConstraints + i;
        pc->indexA = bodyA->m_islandIndex;
        pc->indexB = bodyB->m_islandIndex;
        pc->invMassA = bodyA->m_invMass;
        pc->invMassB = bodyB->m_invMass;
        pc->localCenterA = bodyA->m_sweep.localCenter;
        pc->localCenterB = bodyB->m_sweep.localCenter;
        pc->invIA = bodyA->m_invI;
        pc->invIB = bodyB->m_invI;
        pc->localNormal = manifold->localNormal;
        pc->localPoint = manifold->localPoint;
        pc->pointCount = pointCount;
        pc->radiusA = contact->m_radiusA;
        pc->radiusB = contact->m_radiusB;
        pc->type = manifold->type;

        for (int32_t j = 0; j < pointCount; ++j)
        {
            const b2ManifoldPoint* cp = manifold->points + j;
            b2VelocityConstraintPoint* vcp = vc->points + j;
            if (m_step.warmStarting)
            {
                // Impulses grow with the length of the step, so the stored ones are rescaled
                // before reuse: a ratio of 0.5 turns 4 into 2. Without warm starting they begin at
                // zero and WarmStart then changes nothing.
                vcp->normalImpulse = m_step.dtRatio * cp->normalImpulse;
                vcp->tangentImpulse = m_step.dtRatio * cp->tangentImpulse;
            }
            else
            {
                vcp->normalImpulse = 0.0f;
                vcp->tangentImpulse = 0.0f;
            }
            vcp->rA.SetZero();
            vcp->rB.SetZero();
            vcp->normalMass = 0.0f;
            vcp->tangentMass = 0.0f;
            vcp->velocityBias = 0.0f;
            pc->localPoints[j] = cp->localPoint;
        }
    }
}

b2ContactSolver::~b2ContactSolver()
{
    m_allocator->Free(m_velocityConstraints);
    m_allocator->Free(m_positionConstraints);
}

// Fills in what depends on the current positions and velocities. It must run before WarmStart, so
// that the approach speed used for restitution is the one before any contact impulse of this
// solve.
void b2ContactSolver::InitializeVelocityConstraints()
{
    const float velocityThreshold = b2GetTuningParameters().velocityThreshold;
    for (int32_t i = 0; i < m_count; ++i)
    {
        b2ContactVelocityConstraint* vc = m_velocityConstraints + i;
        const b2ContactPositionConstraint* pc = m_positionConstraints + i;
        const b2Manifold* manifold = m_contacts[vc->contactIndex]->GetManifold();

        const int32_t indexA = vc->indexA;
        const int32_t indexB = vc->indexB;
        const float mA = vc->invMassA, mB = vc->invMassB;
        const float iA = vc->invIA, iB = vc->invIB;

        const b2Vec2 cA = m_positions[indexA].c;
        const b2Vec2 vA = m_velocities[indexA].v;
        const float wA = m_velocities[indexA].w;
        const b2Vec2 cB = m_positions[indexB].c;
        const b2Vec2 vB = m_velocities[indexB].v;
        const float wB = m_velocities[indexB].w;

        const b2Transform xfA = BodyTransform(cA, m_positions[indexA].a, pc->localCenterA);
        const b2Transform xfB = BodyTransform(cB, m_positions[indexB].a, pc->localCenterB);
        b2WorldManifold worldManifold;
        // The manifold is kept in local coordinates, so the world normal and points are rebuilt
        // here from the bodies' current positions.
        worldManifold.Initialize(manifold, xfA, pc->radiusA, xfB, pc->radiusB);
        vc->normal = worldManifold.normal;
        const b2Vec2 tangent = b2Cross(vc->normal, 1.0f);

        const int32_t pointCount = vc->pointCount;
        for (int32_t j = 0; j < pointCount; ++j)
        {
            b2VelocityConstraintPoint* vcp = vc->points + j;
            vcp->rA = worldManifold.points[j] - cA;
            vcp->rB = worldManifold.points[j] - cB;

            const float rnA = b2Cross(vcp->rA, vc->normal);
            const float rnB = b2Cross(vcp->rB, vc->normal);
            // The velocity change along the normal per unit impulse; its inverse turns a wanted
            // velocity change into an impulse. Inverse masses 1 and 1 with iA 0.5, rnA 2 and iB 0
            // give 4, so normalMass is 0.25. Two immovable bodies give 0 and get no impulse.
            const float kNormal = mA + mB + iA * rnA * rnA + iB * rnB * rnB;
            vcp->normalMass = kNormal > 0.0f ? 1.0f / kNormal : 0.0f;

            const float rtA = b2Cross(vcp->rA, tangent);
            const float rtB = b2Cross(vcp->rB, tangent);
            const float kTangent = mA + mB + iA * rtA * rtA + iB * rtB * rtB;
            vcp->tangentMass = kTangent > 0.0f ? 1.0f / kTangent : 0.0f;

            // Restitution only above the threshold approach speed.
            vcp->velocityBias = 0.0f;
            // Relative velocity of B against A at the point, negative when approaching. With
            // restitution 0.5 and an approach of -4 beyond the threshold the bias is 2, and the
            // solver then aims for a separating speed of 2. Slower approaches keep a zero bias, so
            // resting contacts don't jitter.
            const float vRel = b2Dot(vc->normal, vB + b2Cross(wB, vcp->rB) - vA - b2Cross(wA, vcp->rA));
            if (vRel < -velocityThreshold)
                vcp->velocityBias = -vc->restitution * vRel;
        }

        if (vc->pointCount == 2)
        {
            const b2VelocityConstraintPoint* vcp1 = vc->points + 0;
            const b2VelocityConstraintPoint* vcp2 = vc->points + 1;
            const float rn1A = b2Cross(vcp1->rA, vc->normal);
            const float rn1B = b2Cross(vcp1->rB, vc->normal);
            const float rn2A = b2Cross(vcp2->rA, vc->normal);
            const float rn2B = b2Cross(vcp2->rB, vc->normal);
            const float k11 = mA + mB + iA * rn1A * rn1A + iB * rn1B * rn1B;
            const float k22 = mA + mB + iA * rn2A * rn2A + iB * rn2B * rn2B;
            // The coupling term: how much an impulse at one point changes the normal velocity at
            // the other.
            const float k12 = mA + mB + iA * rn1A * rn2A + iB * rn1B * rn2B;
            // Compares k11 squared with the determinant to estimate conditioning without
            // inverting. With k11 and k22 at 2, a k12 of 1 passes (4 < 3000), while a k12 of 2
            // makes the determinant 0 and fails. The strict test also keeps a zero matrix from
            // being inverted.
            if (k11 * k11 < kMaxConditionNumber * (k11 * k22 - k12 * k12))
            {
                vc->K.ex.Set(k11, k12);
                vc->K.ey.Set(k12, k22);
                vc->normalMass = vc->K.GetInverse();
            }
            else
            {
                // Nearly dependent rows: solve the first point only.
                vc->pointCount = 1;
            }
        }
    }
}

// Applies the starting impulses once, so that the velocities agree with the accumulated values.
// SolveVelocityConstraints applies only differences from those values, so skipping this call with
// nonzero impulses would leave them counted but never applied.
void b2ContactSolver::WarmStart()
{
    for (int32_t i = 0; i < m_count; ++i)
    {
        const b2ContactVelocityConstraint* vc = m_velocityConstraints + i;
        const int32_t indexA = vc->indexA;
        const int32_t indexB = vc->indexB;
        const float mA = vc->invMassA, iA = vc->invIA;
        const float mB = vc->invMassB, iB = vc->invIB;
        b2Vec2 vA = m_velocities[indexA].v;
        float wA = m_velocities[indexA].w;
        b2Vec2 vB = m_velocities[indexB].v;
        float wB = m_velocities[indexB].w;
        const b2Vec2 normal = vc->normal;
        const b2Vec2 tangent = b2Cross(normal, 1.0f);

        for (int32_t j = 0; j < vc->pointCount; ++j)
        {
            const b2VelocityConstraintPoint* vcp = vc->points + j;
            const b2Vec2 P = vcp->normalImpulse * normal + vcp->tangentImpulse * tangent;
            wA -= iA * b2Cross(vcp->rA, P);
            vA -= mA * P;
            wB += iB * b2Cross(vcp->rB, P);
            vB += mB * P;
        }

        m_velocities[indexA].v = vA;
        m_velocities[indexA].w = wA;
        m_velocities[indexB].v = vB;
        m_velocities[indexB].w = wB;
    }
}

// One iteration over all contacts, meant to be repeated. Each contact reads the velocities left by
// the one before it, and the impulses accumulate in the constraints between calls.
void b2ContactSolver::SolveVelocityConstraints()
{
    for (int32_t i = 0; i < m_count; ++i)
    {
        b2ContactVelocityConstraint* vc = m_velocityConstraints + i;
        const int32_t indexA = vc->indexA;
        const int32_t indexB = vc->indexB;
        const float mA = vc->invMassA, iA = vc->invIA;
        const float mB = vc->invMassB, iB = vc->invIB;
        const int32_t pointCount = vc->pointCount;

        b2Vec2 vA = m_velocities[indexA].v;
        float wA = m_velocities[indexA].w;
        b2Vec2 vB = m_velocities[indexB].v;
        float wB = m_velocities[indexB].w;
        const b2Vec2 normal = vc->normal;
        const b2Vec2 tangent = b2Cross(normal, 1.0f);
        const float friction = vc->friction;

        // Friction first: keeping non-penetration last makes it the constraint best satisfied.
        for (int32_t j = 0; j < pointCount; ++j)
        {
            b2VelocityConstraintPoint* vcp = vc->points + j;
            const b2Vec2 dv = vB + b2Cross(wB, vcp->rB) - vA - b2Cross(wA, vcp->rA);
            const float vt = b2Dot(dv, tangent) - vc->tangentSpeed;
            float lambda = vcp->tangentMass * (-vt);
            // The friction limit follows the normal impulse accumulated so far, from warm starting
            // or the previous iteration, as this iteration's normal solve comes later.
            const float maxFriction = friction * vcp->normalImpulse;
            // The clamp is on the total, not the increment, so a later iteration can take back
            // friction applied earlier. With a limit of 2, a total of 1.5 and a lambda of 1, the
            // total becomes 2 and only 0.5 is applied.
            const float newImpulse = b2Clamp(vcp->tangentImpulse + lambda, -maxFriction, maxFriction);
            lambda = newImpulse - vcp->tangentImpulse;
            vcp->tangentImpulse = newImpulse;
            const b2Vec2 P = lambda * tangent;
            vA -= mA * P;
            wA -= iA * b2Cross(vcp->rA, P);
            vB += mB * P;
            wB += iB * b2Cross(vcp->rB, P);
        }

        if (pointCount == 1)
        {
            b2VelocityConstraintPoint* vcp = vc->points + 0;
            const b2Vec2 dv = vB + b2Cross(wB, vcp->rB) - vA - b2Cross(wA, vcp->rA);
            const float vn = b2Dot(dv, normal);
            float lambda = -vcp->normalMass * (vn - vcp->velocityBias);
            // The total may only push, yet a single increment may be negative: a total of 3 with a
            // lambda of -5 ends at 0, and -3 is applied.
            const float newImpulse = b2Max(vcp->normalImpulse + lambda, 0.0f);
            lambda = newImpulse - vcp->normalImpulse;
            vcp->normalImpulse = newImpulse;
            const b2Vec2 P = lambda * normal;
            vA -= mA * P;
            wA -= iA * b2Cross(vcp->rA, P);
            vB += mB * P;
            wB += iB * b2Cross(vcp->rB, P);
        }
        else
        {
            // Block solver: the linear complementarity problem of both points, solved on the
            // accumulated impulses by trying the four cases in turn.
            b2VelocityConstraintPoint* cp1 = vc->points + 0;
            b2VelocityConstraintPoint* cp2 = vc->points + 1;
            // The totals from before this solve. The cases below look for new totals x, not
            // increments, since the rule that contacts never pull holds for the totals.
            const b2Vec2 a(cp1->normalImpulse, cp2->normalImpulse);

            const b2Vec2 dv1 = vB + b2Cross(wB, cp1->rB) - vA - b2Cross(wA, cp1->rA);
            const b2Vec2 dv2 = vB + b2Cross(wB, cp2->rB) - vA - b2Cross(wA, cp2->rA);
            const float vn1 = b2Dot(dv1, normal);
            const float vn2 = b2Dot(dv2, normal);
            b2Vec2 b(vn1 - cp1->velocityBias, vn2 - cp2->velocityBias);
            // Takes out the effect of the old totals, so the biased normal velocity for any new
            // totals x is K * x + b. A valid x has no negative impulse and no negative resulting
            // velocity, and at each point one of the two is zero.
            b -= b2Mul(vc->K, a);

            b2Vec2 x;
            bool accepted = false;
            // Case one: both points push and both velocities reach their target. With K rows (2,
            // 1) and (1, 2) and b (-3, -3), x is (1, 1) and is accepted.
            x = -b2Mul(vc->normalMass, b);
            if (x.x >= 0.0f && x.y >= 0.0f)
                accepted = true;
            if (!accepted)
            {
                // Case two: only the first point pushes, and the second must be separating by
                // itself. For the same K and b (-4, 1), case one gives (3, -2) and is rejected;
                // here x is (2, 0), the second velocity is 1 * 2 + 1 = 3, and it is accepted.
                x.Set(-cp1->normalMass * b.x, 0.0f);
                const float vn2New = vc->K.ex.y * x.x + b.y;
                accepted = x.x >= 0.0f && vn2New >= 0.0f;
            }
            if (!accepted)
            {
                // Case three mirrors case two, with the second point pushing and the first one
                // free.
                x.Set(0.0f, -cp2->normalMass * b.y);
                const float vn1New = vc->K.ey.x * x.y + b.x;
                accepted = x.y >= 0.0f && vn1New >= 0.0f;
            }
            if (!accepted)
            {
                // Case four: no impulse at all, valid if both points separate once the old totals
                // are removed.
                x.Set(0.0f, 0.0f);
                accepted = b.x >= 0.0f && b.y >= 0.0f;
            }
            // When rounding leaves no case valid, the velocities and totals stay as they were,
            // still consistent with each other, and the next iteration tries again.
            if (accepted)
            {
                // The velocities already contain the old totals, so only the change is applied.
                const b2Vec2 d = x - a;
                const b2Vec2 P1 = d.x * normal;
                const b2Vec2 P2 = d.y * normal;
                vA -= mA * (P1 + P2);
                wA -= iA * (b2Cross(cp1->rA, P1) + b2Cross(cp2->rA, P2));
                vB += mB * (P1 + P2);
                wB += iB * (b2Cross(cp1->rB, P1) + b2Cross(cp2->rB, P2));
                cp1->normalImpulse = x.x;
                cp2->normalImpulse = x.y;
            }
        }

        m_velocities[indexA].v = vA;
        m_velocities[indexA].w = wA;
        m_velocities[indexB].v = vB;
        m_velocities[indexB].w = wB;
    }
}

// Call this after the last velocity iteration. The manifold holds the impulses from which a later
// solver's constructor warm starts.
void b2ContactSolver::StoreImpulses()
{
    for (int32_t i = 0; i < m_count; ++i)
    {
        const b2ContactVelocityConstraint* vc = m_velocityConstraints + i;
        b2Manifold* manifold = m_contacts[vc->contactIndex]->GetManifold();
        for (int32_t j = 0; j < vc->pointCount; ++j)
        {
            manifold->points[j].normalImpulse = vc->points[j].normalImpulse;
            manifold->points[j].tangentImpulse = vc->points[j].tangentImpulse;
        }
    }
}

bool b2ContactSolver::SolvePositionConstraints()
{
    const float minSeparation = SolvePositions(m_positionConstraints, m_count, m_positions, b2GetTuningParameters().baumgarte,
        [](const b2ContactPositionConstraint* pc, float* mA, float* iA, float* mB, float* iB) {
            *mA = pc->invMassA;
            *iA = pc->invIA;
            *mB = pc->invMassB;
            *iB = pc->invIB;
        });
    // Each pass leaves the slop in place and removes only a fraction of the rest, so waiting for
    // zero overlap could use up every pass. True means that the deepest overlap found was at most
    // three slops.
    return minSeparation >= -3.0f * b2::kLinearSlop;
}

// Only the two bodies with the given island indices move. All others get zero inverse mass and
// inertia, so they act as immovable while still pushing those two away.
bool b2ContactSolver::SolveTOIPositionConstraints(int32_t toiIndexA, int32_t toiIndexB)
{
    const float minSeparation = SolvePositions(m_positionConstraints, m_count, m_positions, b2GetTuningParameters().toiBaumgarte,
        [toiIndexA, toiIndexB](const b2ContactPositionConstraint* pc, float* mA, float* iA, float* mB, float* iB) {
            const bool movesA = pc->indexA == toiIndexA || pc->indexA == toiIndexB;
            const bool movesB = pc->indexB == toiIndexA || pc->indexB == toiIndexB;
            *mA = movesA ? pc->invMassA : 0.0f;
            *iA = movesA ? pc->invIA : 0.0f;
            *mB = movesB ? pc->invMassB : 0.0f;
            *iB = movesB ? pc->invIB : 0.0f;
        });
    // Stricter than the regular pass: at most one and a half slops of overlap may remain.
    return minSeparation >= -1.5f * b2::kLinearSlop;
}
