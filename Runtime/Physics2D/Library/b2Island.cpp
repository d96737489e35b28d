/*
 * Advances one group of connected bodies through a step, or through the remainder of a step after
 * an impact. Body state is copied into position and velocity arrays, which the contact solver and
 * the joints change in place, and is written back at the end. The order is fixed: velocities are
 * solved first, then integrated into positions, then position errors are corrected. The arrays
 * come from a stack allocator, so the island must be destroyed before anything allocated earlier
 * is freed.
 */
#include "Runtime/Physics2D/Library/b2Island.h"

#include "Runtime/Physics2D/Library/b2Allocators.h"
#include "Runtime/Physics2D/Library/b2Body.h"
#include "Runtime/Physics2D/Library/b2Contact.h"
#include "Runtime/Physics2D/Library/b2ContactSolver.h"
#include "Runtime/Physics2D/Library/b2Joint.h"

#include <cassert>

namespace
{
// Position and velocity integration with the per-step translation and rotation limits.
void Integrate(b2Position* positions, b2Velocity* velocities, int32_t count, float h)
{
    const b2TuningParameters& tuning = b2GetTuningParameters();
    for (int32_t i = 0; i < count; ++i)
    {
        b2Vec2 c = positions[i].c;
        float a = positions[i].a;
        b2Vec2 v = velocities[i].v;
        float w = velocities[i].w;

        const b2Vec2 translation = h * v;
        // The velocity is scaled, not just the movement, so the stored velocity matches the
        // distance covered. With a limit of 2 and a translation of 4, v is halved. A zero
        // translation fails the test and never reaches the division.
        if (b2Dot(translation, translation) > tuning.maxTranslationSquared)
            v *= tuning.maxTranslation / translation.Length();
        const float rotation = h * w;
        if (rotation * rotation > tuning.maxRotationSquared)
            w *= tuning.maxRotation / b2Abs(rotation);

        c += h * v;
        a += h * w;
        positions[i].c = c;
        positions[i].a = a;
        velocities[i].v = v;
        velocities[i].w = w;
    }
}
}

// The capacities are final: the arrays never grow, so the caller must know upper bounds for
// bodies, contacts and joints beforehand.
b2Island::b2Island(int32_t bodyCapacity, int32_t contactCapacity, int32_t jointCapacity, b2StackAllocator* allocator, b2ContactListener* listener)
    : m_bodyCount(0), m_jointCount(0), m_contactCount(0), m_bodyCapacity(bodyCapacity), m_contactCapacity(contactCapacity),
      m_jointCapacity(jointCapacity), m_allocator(allocator), m_listener(listener)
{
    m_bodies = static_cast<b2Body**>(m_allocator->Allocate(bodyCapacity * int32_t(sizeof(b2Body*))));
    m_contacts = static_cast<b2Contact**>(m_allocator->Allocate(contactCapacity * int32_t(sizeof(b2Contact*))));
    m_joints = static_cast<b2Joint**>(m_allocator->Allocate(jointCapacity * int32_t(sizeof(b2Joint*))));
    m_velocities = static_cast<b2Velocity*>(m_allocator->Allocate(bodyCapacity * int32_t(sizeof(b2Velocity))));
    m_positions = static_cast<b2Position*>(m_allocator->Allocate(bodyCapacity * int32_t(sizeof(b2Position))));
}

b2Island::~b2Island()
{
    // Reverse order of allocation: the stack allocator is last in, first out.
    m_allocator->Free(m_positions);
    m_allocator->Free(m_velocities);
    m_allocator->Free(m_joints);
    m_allocator->Free(m_contacts);
    m_allocator->Free(m_bodies);
}

void b2Island::Add(b2Body* body)
{
    assert(m_bodyCount < m_bodyCapacity);
    // The index is the body's slot in m_bodies, m_positions and m_velocities alike, so those three
    // arrays must keep the same order.
    body->m_islandIndex = m_bodyCount;
    m_bodies[m_bodyCount++] = body;
}

// Runs a full step: forces, velocity solving, integration, position correction, write-back,
// reporting and finally sleep. Bodies must have been added before the call, as the working arrays
// are filled from them here.
void b2Island::Solve(b2Profile* profile, const b2TimeStep& step, const b2Vec2& gravity, bool allowSleep)
{
    b2Timer timer;
    const float h = step.dt;

    for (int32_t i = 0; i < m_bodyCount; ++i)
    {
        b2Body* b = m_bodies[i];
        const b2Vec2 c = b->m_sweep.c;
        const float a = b->m_sweep.a;
        b2Vec2 v = b->m_linearVelocity;
        float w = b->m_angularVelocity;
        // The start of the sweep is saved before anything moves, so that c0 to c spans the step's
        // motion afterwards.
        b->m_sweep.c0 = b->m_sweep.c;
        b->m_sweep.a0 = b->m_sweep.a;

        // Other body types ignore gravity, forces and damping and enter the solver with the
        // velocity they already have.
        if (b->m_type == b2_dynamicBody)
        {
            v += h * (b->m_gravityScale * gravity + b->m_invMass * b->m_force);
            w += h * b->m_invI * b->m_torque;
            // Implicit damping: stable at any step length.
            v *= 1.0f / (1.0f + h * b->m_linearDamping);
            // With h times damping at 3 the factor is 0.25, whereas the explicit form 1 - 3 would
            // reverse the spin.
            w *= 1.0f / (1.0f + h * b->m_angularDamping);
        }
        m_positions[i].c = c;
        m_positions[i].a = a;
        m_velocities[i].v = v;
        m_velocities[i].w = w;
    }

    timer.Reset();
    b2SolverData solverData;
    solverData.step = step;
    solverData.positions = m_positions;
    solverData.velocities = m_velocities;

    // The solver works on the arrays filled above, so it can only be built after that loop.
    b2ContactSolver contactSolver(step, m_contacts, m_contactCount, m_positions, m_velocities, m_allocator);
    contactSolver.InitializeVelocityConstraints();
    if (step.warmStarting)
        contactSolver.WarmStart();
    for (int32_t i = 0; i < m_jointCount; ++i)
        m_joints[i]->PrepareSolve(solverData);
    profile->solveInit = timer.GetMilliseconds();

    timer.Reset();
    for (int32_t iteration = 0; iteration < step.velocityIterations; ++iteration)
    {
        // Joints go first and contacts last, so within an iteration the contacts have the final
        // say and the remaining error falls on the joints.
        for (int32_t j = 0; j < m_jointCount; ++j)
            m_joints[j]->SolveVelocity(solverData);
        contactSolver.SolveVelocityConstraints();
    }
    // Keeps the accumulated impulses for the warm start of the next step; they are final only once
    // the iterations are over.
    contactSolver.StoreImpulses();
    profile->solveVelocity = timer.GetMilliseconds();

    // Positions advance with the solved velocities, not the ones the step began with. The loop
    // below then removes the position error that is left.
    Integrate(m_positions, m_velocities, m_bodyCount, h);

    timer.Reset();
    bool positionSolved = false;
    for (int32_t iteration = 0; iteration < step.positionIterations; ++iteration)
    {
        const bool contactsOkay = contactSolver.SolvePositionConstraints();
        bool jointsOkay = true;
        for (int32_t j = 0; j < m_jointCount; ++j)
        {
            // Solved into a local first: with the call placed behind the && a joint that is not
            // yet settled would keep later joints from being solved in that iteration.
            const bool jointOkay = m_joints[j]->SolvePosition(solverData);
            jointsOkay = jointsOkay && jointOkay;
        }
        // Contacts and joints must be settled in the same iteration, since correcting one can
        // disturb the other. With no position iterations the flag stays false and the island
        // cannot fall asleep.
        if (contactsOkay && jointsOkay)
        {
            positionSolved = true;
            break;
        }
    }

    for (int32_t i = 0; i < m_bodyCount; ++i)
    {
        b2Body* body = m_bodies[i];
        if (body->m_type == b2_staticBody)
            continue;
        body->m_sweep.c = m_positions[i].c;
        body->m_sweep.a = m_positions[i].a;
        body->m_linearVelocity = m_velocities[i].v;
        body->m_angularVelocity = m_velocities[i].w;
        body->SynchronizeTransform();
    }
    profile->solvePosition = timer.GetMilliseconds();

    // Comes after the write-back, so the listener sees the bodies in their new state.
    Report(contactSolver);

    if (allowSleep)
    {
        const b2TuningParameters& tuning = b2GetTuningParameters();
        const float linearTolerance = tuning.linearSleepTolerance * tuning.linearSleepTolerance;
        const float angularTolerance = tuning.angularSleepTolerance * tuning.angularSleepTolerance;
        // The smallest sleep time decides for the whole island. With times of 0.6 and 0.1 and a
        // limit of 0.5 the minimum is 0.1 and both bodies stay awake.
        float minSleepTime = b2::kMaxFloat;
        for (int32_t i = 0; i < m_bodyCount; ++i)
        {
            b2Body* b = m_bodies[i];
            if (b->m_type == b2_staticBody)
                continue;
            // A body that may not sleep, or that exceeds either tolerance, resets its own timer
            // and pulls the minimum to zero. Speeds are compared squared, which spares the root
            // and the sign.
            if ((b->m_flags & b2Body::e_autoSleepFlag) == 0 || b->m_angularVelocity * b->m_angularVelocity > angularTolerance
                || b2Dot(b->m_linearVelocity, b->m_linearVelocity) > linearTolerance)
            {
                b->m_sleepTime = 0.0f;
                minSleepTime = 0.0f;
            }
            else
            {
                b->m_sleepTime += h;
                minSleepTime = b2Min(minSleepTime, b->m_sleepTime);
            }
        }
        // An island whose positions were not settled keeps moving, however slow it is.
        if (minSleepTime >= tuning.timeToSleep && positionSolved)
        {
            for (int32_t i = 0; i < m_bodyCount; ++i)
                m_bodies[i]->PutToSleep();
        }
    }
}

// Handles the remainder of a step after an impact between the bodies in the two given slots.
// Joints, gravity, damping and sleep play no part, and the velocities start as the bodies hold
// them.
void b2Island::SolveTOI(const b2TimeStep& subStep, int32_t toiIndexA, int32_t toiIndexB)
{
    assert(toiIndexA < m_bodyCount && toiIndexB < m_bodyCount);
    for (int32_t i = 0; i < m_bodyCount; ++i)
    {
        const b2Body* b = m_bodies[i];
        m_positions[i].c = b->m_sweep.c;
        m_positions[i].a = b->m_sweep.a;
        m_velocities[i].v = b->m_linearVelocity;
        m_velocities[i].w = b->m_angularVelocity;
    }

    b2ContactSolver contactSolver(subStep, m_contacts, m_contactCount, m_positions, m_velocities, m_allocator);
    // Push the two bodies of the impact out of overlap; everything else stays put.
    for (int32_t i = 0; i < subStep.positionIterations; ++i)
    {
        if (contactSolver.SolveTOIPositionConstraints(toiIndexA, toiIndexB))
            break;
    }

    // The rest of the step starts from the solved positions.
    m_bodies[toiIndexA]->m_sweep.c0 = m_positions[toiIndexA].c;
    // Only the two bodies of the impact get a new sweep start; for the others c0 and a0 stay as
    // they were.
    m_bodies[toiIndexA]->m_sweep.a0 = m_positions[toiIndexA].a;
    m_bodies[toiIndexB]->m_sweep.c0 = m_positions[toiIndexB].c;
    m_bodies[toiIndexB]->m_sweep.a0 = m_positions[toiIndexB].a;

    // Must follow the position correction, so that the velocity constraints are set up from the
    // corrected positions. Neither WarmStart nor StoreImpulses is called on this path.
    contactSolver.InitializeVelocityConstraints();
    for (int32_t i = 0; i < subStep.velocityIterations; ++i)
        contactSolver.SolveVelocityConstraints();

    Integrate(m_positions, m_velocities, m_bodyCount, subStep.dt);
    for (int32_t i = 0; i < m_bodyCount; ++i)
    {
        b2Body* body = m_bodies[i];
        body->m_sweep.c = m_positions[i].c;
        body->m_sweep.a = m_positions[i].a;
        body->m_linearVelocity = m_velocities[i].v;
        body->m_angularVelocity = m_velocities[i].w;
        body->SynchronizeTransform();
    }

    Report(contactSolver);
}

// Relies on velocity constraint i belonging to contact i, as the solver was built from m_contacts
// in the same order.
void b2Island::Report(const b2ContactSolver& solver)
{
    if (m_listener == nullptr)
        return;
    for (int32_t i = 0; i < m_contactCount; ++i)
    {
        const b2ContactVelocityConstraint& vc = solver.GetVelocityConstraint(i);
        // Lives on the stack and is reused for the next contact, so a listener must copy what it
        // wants to keep. Only the first count entries are filled in.
        b2ContactImpulse impulse;
        impulse.count = vc.pointCount;
        for (int32_t j = 0; j < vc.pointCount; ++j)
        {
            impulse.normalImpulses[j] = vc.points[j].normalImpulse;
            impulse.tangentImpulses[j] = vc.points[j].tangentImpulse;
        }
        m_listener->PostSolve(m_contacts[i], &impulse);
    }
}
