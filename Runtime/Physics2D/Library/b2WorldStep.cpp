// b2World's step: contact update, the discrete island solve with sleeping, the continuous
// phase for bullet bodies and the sensor refresh.
#include "Runtime/Physics2D/Library/b2World.h"

#include "Runtime/Physics2D/Library/b2Distance.h"
#include "Runtime/Physics2D/Library/b2Island.h"
#include "Runtime/Physics2D/Library/b2Joint.h"

#include <cstring>

// Pairs are found for new fixtures, contacts are updated, then the discrete and the continuous
// phase move the bodies, and sensors are refreshed last. With dt zero neither solver runs, but
// contacts and sensors are still updated and forces still cleared when that flag is set.
void b2World::Step(float dt, int32_t velocityIterations, int32_t positionIterations)
{
    // A step from a callback of this step (or of a query) would solve islands whose bodies and
    // stack blocks the outer step still holds.
    if (IsLocked())
    {
        b2ReportLocked("b2World::Step");
        return;
    }
    b2Timer stepTimer;
    std::memset(&m_profile, 0, sizeof(m_profile));

    // New fixtures get their contacts before anything is solved.
    if (m_flags & e_newFixture)
    {
        m_contactManager.FindNewContacts();
        m_flags &= ~e_newFixture;
    }

    m_flags |= e_locked;

    b2TimeStep step;
    step.dt = dt;
    step.velocityIterations = velocityIterations;
    step.positionIterations = positionIterations;
    step.inv_dt = dt > 0.0f ? 1.0f / dt : 0.0f;
    // Relates this step's length to the last one: after a step of 0.02 the stored inverse is 50,
    // so a step of 0.01 gives 0.5.
    step.dtRatio = m_inv_dt0 * dt;
    step.warmStarting = true;

    {
        b2Timer timer;
        m_contactManager.Collide();
        m_profile.collide = timer.GetMilliseconds();
    }
    if (m_stepComplete && step.dt > 0.0f)
    {
        b2Timer timer;
        Solve(step);
        m_profile.solve = timer.GetMilliseconds();
    }
    if (step.dt > 0.0f)
    {
        b2Timer timer;
        SolveTOI(step);
        m_profile.solveTOI = timer.GetMilliseconds();
    }
    // Stored only after dtRatio has been taken from the old value; a zero-length step keeps the
    // earlier one.
    if (step.dt > 0.0f)
        m_inv_dt0 = step.inv_dt;

    if (m_flags & e_clearForces)
    {
        // Cleared after both phases, so an applied force acts for a single step, and also on
        // sleeping bodies, since the walk covers the whole list.
        for (b2Body* body = m_bodyList; body != nullptr; body = body->m_next)
        {
            body->m_force.SetZero();
            body->m_torque = 0.0f;
        }
    }

    // Sensor overlaps, and their events, describe the positions at the end of the step.
    for (b2Contact* contact = m_contactManager.m_contactList; contact != nullptr; contact = contact->m_next)
    {
        if (!contact->IsEnabled())
            continue;
        const b2Fixture* fixtureA = contact->m_fixtureA;
        const b2Fixture* fixtureB = contact->m_fixtureB;
        if (!fixtureA->IsSensor() && !fixtureB->IsSensor())
            continue;
        const b2Body* bodyA = fixtureA->m_body;
        const b2Body* bodyB = fixtureB->m_body;
        // A static body never counts as active, awake or not. When neither side is active the
        // overlap is not evaluated again.
        const bool activeA = bodyA->IsAwake() && bodyA->m_type != b2_staticBody;
        const bool activeB = bodyB->IsAwake() && bodyB->m_type != b2_staticBody;
        if (activeA || activeB)
            contact->Update(m_contactManager.m_contactListener);
    }

    m_profile.step = stepTimer.GetMilliseconds();
    // Released last, so callbacks raised by the sensor refresh also find the world locked.
    m_flags &= ~e_locked;
}

void b2World::Solve(const b2TimeStep& step)
{
    m_profile.solveInit = 0.0f;
    m_profile.solveVelocity = 0.0f;
    m_profile.solvePosition = 0.0f;

    // Sized for the worst case, everything in one island, so the same object can be cleared and
    // reused for each seed.
    b2Island island(m_bodyCount, m_contactManager.m_contactCount, m_jointCount, &m_stackAllocator, m_contactManager.m_contactListener);

    // The flags still hold marks from the previous step; a body left marked would be passed over
    // as a seed.
    for (b2Body* b = m_bodyList; b != nullptr; b = b->m_next)
        b->m_flags &= ~b2Body::e_islandFlag;
    for (b2Contact* c = m_contactManager.m_contactList; c != nullptr; c = c->m_next)
        c->m_flags &= ~b2Contact::e_islandFlag;
    for (b2Joint* j = m_jointList; j != nullptr; j = j->m_next)
        j->m_islandFlag = false;

    // A body is flagged when it is pushed, so it enters the stack at most once per island and one
    // slot per body is enough.
    b2Body** stack = static_cast<b2Body**>(m_stackAllocator.Allocate(m_bodyCount * int32_t(sizeof(b2Body*))));
    for (b2Body* seed = m_bodyList; seed != nullptr; seed = seed->m_next)
    {
        if (seed->m_flags & b2Body::e_islandFlag)
            continue;
        // A sleeping body starts no island, but one reached from an awake neighbour joins that
        // island and is woken.
        if (!seed->IsAwake() || !seed->IsActive())
            continue;
        // Static bodies are only ever reached from others. Searching on from a floor would tie
        // everything resting on it into one island.
        if (seed->m_type == b2_staticBody)
            continue;

        island.Clear();
        int32_t stackCount = 0;
        stack[stackCount++] = seed;
        seed->m_flags |= b2Body::e_islandFlag;

        // Depth first (last in, first out) over touching contacts and joints.
        while (stackCount > 0)
        {
            b2Body* b = stack[--stackCount];
            island.Add(b);

            // A static body joins the island but does not carry it further.
            if (b->m_type == b2_staticBody)
            {
                b->PutToSleep();
                continue;
            }
            b->SetAwake(true);

            for (b2ContactEdge* ce = b->m_contactList; ce != nullptr; ce = ce->next)
            {
                b2Contact* contact = ce->contact;
                // The same contact is met again from its other body; the flag keeps it from being
                // added twice.
                if (contact->m_flags & b2Contact::e_islandFlag)
                    continue;
                if (!contact->IsEnabled() || !contact->IsTouching())
                    continue;
                if (contact->m_fixtureA->m_isSensor || contact->m_fixtureB->m_isSensor)
                    continue;
                // With no dynamic body on either side there is nothing for the contact to push.
                if (contact->m_fixtureA->m_body->m_type != b2_dynamicBody && contact->m_fixtureB->m_body->m_type != b2_dynamicBody)
                    continue;
                island.Add(contact);
                contact->m_flags |= b2Contact::e_islandFlag;
                b2Body* other = ce->other;
                // The contact has been added by now; only the body is skipped, as when a loop of
                // touching bodies closes.
                if (other->m_flags & b2Body::e_islandFlag)
                    continue;
                stack[stackCount++] = other;
                other->m_flags |= b2Body::e_islandFlag;
            }

            for (b2JointEdge* je = b->m_jointList; je != nullptr; je = je->next)
            {
                if (je->joint->m_islandFlag)
                    continue;
                b2Body* other = je->other;
                // A joint to an inactive body is left out of the island, and that body is not
                // pulled in.
                if (!other->IsActive())
                    continue;
                island.Add(je->joint);
                je->joint->m_islandFlag = true;
                if (other->m_flags & b2Body::e_islandFlag)
                    continue;
                stack[stackCount++] = other;
                other->m_flags |= b2Body::e_islandFlag;
            }
        }

        b2Profile profile;
        island.Solve(&profile, step, m_gravity, true);
        // Each island fills its own profile, so the step's figures are sums over the islands.
        m_profile.solveInit += profile.solveInit;
        m_profile.solveVelocity += profile.solveVelocity;
        m_profile.solvePosition += profile.solvePosition;

        // Static bodies may take part in other islands.
        for (int32_t i = 0; i < island.m_bodyCount; ++i)
        {
            b2Body* b = island.m_bodies[i];
            // A floor under two separate piles belongs to both their islands. Other bodies keep
            // the flag, so each is solved once per step.
            if (b->m_type == b2_staticBody)
                b->m_flags &= ~b2Body::e_islandFlag;
        }
    }
    // The stack allocator frees in reverse order, so this block must go before the island, made
    // earlier, releases its own on return.
    m_stackAllocator.Free(stack);

    b2Timer timer;
    for (b2Body* b = m_bodyList; b != nullptr; b = b->m_next)
    {
        // The flag left over from the island search marks the bodies that were simulated; the
        // others keep their proxies as they are.
        if ((b->m_flags & b2Body::e_islandFlag) == 0 || b->m_type == b2_staticBody)
            continue;
        b->SynchronizeFixtures();
    }
    // Runs after all proxies have been moved, so the pairs reflect the final boxes of the discrete
    // phase.
    m_contactManager.FindNewContacts();
    m_profile.broadphase = timer.GetMilliseconds();
}

void b2World::SolveTOI(const b2TimeStep& step)
{
    // The capacity is fixed whatever the size of the world. There is no room for joints, so
    // sub-steps solve contacts only.
    b2Island island(b2::kMaxTOIBodies, b2::kMaxTOIContacts, 0, &m_stackAllocator, m_contactManager.m_contactListener);

    if (m_stepComplete)
    {
        for (b2Body* b = m_bodyList; b != nullptr; b = b->m_next)
        {
            b->m_flags &= ~b2Body::e_islandFlag;
            // alpha0 is the fraction of the step up to which a body's sweep has been advanced, so
            // every body starts at zero.
            b->m_sweep.alpha0 = 0.0f;
        }
        for (b2Contact* c = m_contactManager.m_contactList; c != nullptr; c = c->m_next)
        {
            c->m_flags &= ~(b2Contact::e_toiFlag | b2Contact::e_islandFlag);
            c->m_toiCount = 0;
            c->m_toi = 1.0f;
        }
    }

    for (;;)
    {
        // The earliest time of impact of the step among contacts with a bullet.
        b2Contact* minContact = nullptr;
        // An impact fraction of 1 means none within this step, and since the comparison below is
        // strict, such a contact is never picked.
        float minAlpha = 1.0f;
        for (b2Contact* c = m_contactManager.m_contactList; c != nullptr; c = c->m_next)
        {
            if (!c->IsEnabled())
                continue;
            // Bounds the sub-steps a single pair can take, so that two bodies that keep hitting
            // each other cannot hold the loop.
            if (c->m_toiCount > b2::kMaxSubSteps)
                continue;

            float alpha = 1.0f;
            // The flag says that m_toi is still valid; it is dropped once a sub-step moves one of
            // the dynamic bodies concerned.
            if (c->m_flags & b2Contact::e_toiFlag)
            {
                alpha = c->m_toi;
            }
            else
            {
                b2Fixture* fA = c->m_fixtureA;
                b2Fixture* fB = c->m_fixtureB;
                if (fA->m_isSensor || fB->m_isSensor)
                    continue;
                b2Body* bA = fA->m_body;
                b2Body* bB = fB->m_body;
                const bool activeA = bA->IsAwake() && bA->m_type != b2_staticBody;
                const bool activeB = bB->IsAwake() && bB->m_type != b2_staticBody;
                if (!activeA && !activeB)
                    continue;
                if (!bA->IsBullet() && !bB->IsBullet())
                    continue;

                // Both sweeps start at the later of their two start fractions.
                float alpha0 = bA->m_sweep.alpha0;
                // With A at 0.2 and B at 0.5, A is advanced to 0.5, so that both sweeps describe
                // the same stretch of time.
                if (bA->m_sweep.alpha0 < bB->m_sweep.alpha0)
                {
                    alpha0 = bB->m_sweep.alpha0;
                    bA->m_sweep.Advance(alpha0);
                }
                else if (bB->m_sweep.alpha0 < bA->m_sweep.alpha0)
                {
                    alpha0 = bA->m_sweep.alpha0;
                    bB->m_sweep.Advance(alpha0);
                }

                b2TOIInput input;
                input.proxyA.Set(fA->GetShape(), c->m_indexA);
                input.proxyB.Set(fB->GetShape(), c->m_indexB);
                input.sweepA = bA->m_sweep;
                input.sweepB = bB->m_sweep;
                input.tMax = 1.0f;
                b2TOIOutput output;
                b2TimeOfImpact(&output, &input);

                const float beta = output.t;
                // beta is a fraction of what remains after alpha0, not of the whole step: alpha0
                // 0.5 and beta 0.4 give 0.5 + 0.5 * 0.4 = 0.7. Any state other than touching
                // counts as no impact.
                alpha = output.state == b2TOIOutput::e_touching ? b2Min(alpha0 + (1.0f - alpha0) * beta, 1.0f) : 1.0f;
                c->m_toi = alpha;
                c->m_flags |= b2Contact::e_toiFlag;
            }

            if (alpha < minAlpha)
            {
                minContact = c;
                minAlpha = alpha;
            }
        }

        // The small margin below 1 also keeps subStep.dt from coming out as zero, which would
        // break the division for its inverse.
        if (minContact == nullptr || 1.0f - 10.0f * b2::kEpsilon < minAlpha)
        {
            m_stepComplete = true;
            break;
        }

        b2Body* bA = minContact->m_fixtureA->m_body;
        b2Body* bB = minContact->m_fixtureB->m_body;
        // Advance alters the sweeps, so they are kept for the case where the contact turns out not
        // to touch.
        const b2Sweep backup1 = bA->m_sweep;
        const b2Sweep backup2 = bB->m_sweep;
        bA->Advance(minAlpha);
        bB->Advance(minAlpha);

        minContact->Update(m_contactManager.m_contactListener);
        minContact->m_flags &= ~b2Contact::e_toiFlag;
        // Counted before the touch test, so failed attempts use up the allowance too.
        ++minContact->m_toiCount;

        if (!minContact->IsEnabled() || !minContact->IsTouching())
        {
            // Not touching after all: leave the pair to the rest of the step.
            minContact->SetEnabled(false);
            // The contact was just disabled, so the next search skips it instead of finding the
            // same impact again. The transforms have to be rebuilt from the restored sweeps.
            bA->m_sweep = backup1;
            bB->m_sweep = backup2;
            bA->SynchronizeTransform();
            bB->SynchronizeTransform();
            continue;
        }

        bA->SetAwake(true);
        bB->SetAwake(true);

        island.Clear();
        // The two colliding bodies go in before any neighbour, and their island indices are handed
        // to the sub-step solver below.
        island.Add(bA);
        island.Add(bB);
        island.Add(minContact);
        bA->m_flags |= b2Body::e_islandFlag;
        bB->m_flags |= b2Body::e_islandFlag;
        minContact->m_flags |= b2Contact::e_islandFlag;

        // The contacts of the two bodies at the time of impact join the sub-step.
        b2Body* bodies[2] = { bA, bB };
        for (b2Body* body : bodies)
        {
            if (body->m_type != b2_dynamicBody)
                continue;
            for (b2ContactEdge* ce = body->m_contactList; ce != nullptr; ce = ce->next)
            {
                // A full island leaves the remaining contacts out of this sub-step rather than
                // overrunning its arrays.
                if (island.m_bodyCount == island.m_bodyCapacity || island.m_contactCount == island.m_contactCapacity)
                    break;
                b2Contact* contact = ce->contact;
                if (contact->m_flags & b2Contact::e_islandFlag)
                    continue;
                b2Body* other = ce->other;
                // Two dynamic bodies that are not bullets do not get continuous treatment against
                // each other; static, kinematic and bullet neighbours are let through.
                if (other->m_type == b2_dynamicBody && !body->IsBullet() && !other->IsBullet())
                    continue;
                if (contact->m_fixtureA->m_isSensor || contact->m_fixtureB->m_isSensor)
                    continue;

                // A neighbour not yet in the island is moved to the time of impact before its
                // contact is tested, and put back if they do not touch. One already in the island
                // stands at that time and is not advanced again.
                const b2Sweep backup = other->m_sweep;
                if ((other->m_flags & b2Body::e_islandFlag) == 0)
                    other->Advance(minAlpha);
                contact->Update(m_contactManager.m_contactListener);
                if (!contact->IsEnabled() || !contact->IsTouching())
                {
                    other->m_sweep = backup;
                    other->SynchronizeTransform();
                    continue;
                }
                contact->m_flags |= b2Contact::e_islandFlag;
                island.Add(contact);
                if (other->m_flags & b2Body::e_islandFlag)
                    continue;
                other->m_flags |= b2Body::e_islandFlag;
                if (other->m_type != b2_staticBody)
                    other->SetAwake(true);
                island.Add(other);
            }
        }

        b2TimeStep subStep;
        // Only the rest of the step is simulated: an impact at 0.25 in a step of 0.02 leaves
        // 0.015.
        subStep.dt = (1.0f - minAlpha) * step.dt;
        subStep.inv_dt = 1.0f / subStep.dt;
        subStep.dtRatio = 1.0f;
        subStep.positionIterations = 20;
        subStep.velocityIterations = step.velocityIterations;
        subStep.warmStarting = false;
        island.SolveTOI(subStep, bA->m_islandIndex, bB->m_islandIndex);

        for (int32_t i = 0; i < island.m_bodyCount; ++i)
        {
            b2Body* body = island.m_bodies[i];
            body->m_flags &= ~b2Body::e_islandFlag;
            // Flags are cleared for every body, but only dynamic ones need new proxies and fresh
            // impact times.
            if (body->m_type != b2_dynamicBody)
                continue;
            body->SynchronizeFixtures();
            // The body has moved, so impact times cached for its contacts are stale and must be
            // computed again in the next round.
            for (b2ContactEdge* ce = body->m_contactList; ce != nullptr; ce = ce->next)
                ce->contact->m_flags &= ~(b2Contact::e_toiFlag | b2Contact::e_islandFlag);
        }

        // Moved proxies may make new pairs, and old ones may end.
        m_contactManager.FindNewContacts();
    }
}
