/*
 * Implements a body's state changes inside its world: setup from a definition, fixtures placed in
 * the world's block allocator, mass settled from fixtures and owner, and the flags. The sweep
 * tracks the centre of mass and m_xf the body origin, so the code converts between them through
 * localCenter whenever one of them moves. Changes to fixtures, type, transform or activity are
 * refused while the world is locked; otherwise they also update the proxies or contacts that
 * depend on them. Sweep, transform and proxies are synchronized by separate methods, so a caller
 * that moves the sweep must bring the other two along.
 */
#include "Runtime/Physics2D/Library/b2Body.h"

#include "Runtime/Physics2D/Library/b2Joint.h"
#include "Runtime/Physics2D/Library/b2World.h"

#include <cassert>
#include <new>

namespace
{
constexpr float kMinAutoMass = 0.0001f;
constexpr float kMaxAutoMass = 1000000.0f;
}

b2Body::b2Body(const b2BodyDef* def, b2World* world)
{
    m_flags = 0;
    if (def->bullet)
        m_flags |= e_bulletFlag;
    if (def->fixedRotation)
        m_flags |= e_fixedRotationFlag;
    if (def->allowSleep)
        m_flags |= e_autoSleepFlag;
    if (def->awake)
        m_flags |= e_awakeFlag;
    if (def->active)
        m_flags |= e_activeFlag;

    m_world = world;
    m_xf.p = def->position;
    m_xf.q.Set(def->angle);
    // Until a fixture shifts it, the centre of mass is the body origin, so both ends of the sweep
    // start at the position.
    m_sweep.localCenter.SetZero();
    m_sweep.c0 = m_xf.p;
    m_sweep.c = m_xf.p;
    m_sweep.a0 = def->angle;
    m_sweep.a = def->angle;
    m_sweep.alpha0 = 0.0f;

    m_jointList = nullptr;
    m_contactList = nullptr;
    m_prev = nullptr;
    m_next = nullptr;

    m_linearVelocity = def->linearVelocity;
    m_angularVelocity = def->angularVelocity;
    m_linearDamping = def->linearDamping;
    m_angularDamping = def->angularDamping;
    m_gravityScale = def->gravityScale;
    m_force.SetZero();
    m_torque = 0.0f;
    m_sleepTime = 0.0f;
    m_islandIndex = 0;

    m_type = def->type;
    // A dynamic body weighs 1 until ResetMassData runs. The copy below serves as the inverse
    // because 1 is its own inverse, and 0 stands for a body that forces cannot move.
    m_mass = m_type == b2_dynamicBody ? 1.0f : 0.0f;
    m_invMass = m_mass;
    m_I = 0.0f;
    m_invI = 0.0f;
    m_userData = def->userData;
    m_fixtureList = nullptr;
    m_fixtureCount = 0;
}

b2Fixture* b2Body::CreateFixture(const b2FixtureDef* def, bool resetMass)
{
    if (m_world->IsLocked())
    {
        b2ReportLocked("b2Body::CreateFixture");
        return nullptr;
    }

    b2BlockAllocator* allocator = &m_world->m_blockAllocator;
    void* memory = allocator->Allocate(sizeof(b2Fixture));
    // Built in place in the allocator's block, so DestroyFixture has to run the destructor by hand
    // and return the block with the same size.
    b2Fixture* fixture = new (memory) b2Fixture;
    fixture->Create(allocator, this, def);
    // An inactive body's fixture gets its proxies later, when SetActive(true) walks the list.
    if (m_flags & e_activeFlag)
        fixture->CreateProxies(&m_world->m_contactManager.m_broadPhase, m_xf);

    fixture->m_next = m_fixtureList;
    m_fixtureList = fixture;
    ++m_fixtureCount;

    // A fixture without density adds no mass, so the recomputation is skipped.
    if (resetMass && fixture->m_density > 0.0f)
        ResetMassData();

    // The next step searches pairs first, so the new fixture's contacts exist before solving.
    m_world->m_flags |= b2World::e_newFixture;
    return fixture;
}

void b2Body::DestroyFixture(b2Fixture* fixture, bool resetMass)
{
    if (fixture == nullptr)
        return;
    if (m_world->IsLocked())
    {
        b2ReportLocked("b2Body::DestroyFixture");
        return;
    }
    assert(fixture->m_body == this);

    // node points at the link that leads to the fixture, so removing the head of the list needs no
    // separate case.
    b2Fixture** node = &m_fixtureList;
    bool found = false;
    while (*node != nullptr)
    {
        if (*node == fixture)
        {
            *node = fixture->m_next;
            found = true;
            break;
        }
        node = &(*node)->m_next;
    }
    assert(found && "fixture is not on this body");
    if (!found)
        return;

    b2ContactEdge* edge = m_contactList;
    while (edge != nullptr)
    {
        b2Contact* contact = edge->contact;
        // Step on before Destroy, which may take the current edge away with its contact.
        edge = edge->next;
        if (contact->GetFixtureA() == fixture || contact->GetFixtureB() == fixture)
            m_world->m_contactManager.Destroy(contact);
    }

    b2BlockAllocator* allocator = &m_world->m_blockAllocator;
    // Proxies exist only while the body is active. They are removed before Destroy releases what
    // the fixture holds.
    if (m_flags & e_activeFlag)
        fixture->DestroyProxies(&m_world->m_contactManager.m_broadPhase);
    fixture->m_next = nullptr;
    fixture->m_body = nullptr;
    fixture->Destroy(allocator);
    fixture->~b2Fixture();
    allocator->Free(fixture, sizeof(b2Fixture));
    --m_fixtureCount;

    if (resetMass)
        ResetMassData();
}

// Sums mass, mass-weighted centre and inertia about the body origin over the fixtures, lets the
// owner replace each total, then moves the sweep to the new centre. Fixtures of mass 1 at x = 0
// and mass 3 at x = 4 give mass 4 and a centre at x = 12 / 4 = 3.
void b2Body::ResetMassData()
{
    m_mass = 0.0f;
    m_invMass = 0.0f;
    m_I = 0.0f;
    m_invI = 0.0f;
    m_sweep.localCenter.SetZero();

    // These types keep zero mass and zero inverses, and their centre falls back to the body
    // origin.
    if (m_type == b2_staticBody || m_type == b2_kinematicBody)
    {
        m_sweep.c0 = m_xf.p;
        m_sweep.c = m_xf.p;
        m_sweep.a0 = m_sweep.a;
        return;
    }

    // The fixtures' densities give the centre of mass and the shape of the inertia.
    b2Vec2 localCenter(0.0f, 0.0f);
    for (b2Fixture* f = m_fixtureList; f != nullptr; f = f->m_next)
    {
        if (f->m_density == 0.0f || f->m_isSensor)
            continue;
        b2MassData massData;
        f->m_shape->ComputeMass(&massData, f->m_density);
        m_mass += massData.mass;
        localCenter += massData.mass * massData.center;
        m_I += massData.I;
        f->m_massData = massData;
    }

    if (m_mass > 0.0f)
    {
        m_invMass = 1.0f / m_mass;
        localCenter *= m_invMass;
    }
    else
    {
        // With no mass from the fixtures the body still gets 1, so the divisions below are
        // defined; the centre stays at the origin.
        m_mass = 1.0f;
        m_invMass = 1.0f;
    }

    // The owner decides the total mass; without one the automatic mass stands.
    b2BodyOwner* owner = m_userData;
    if (owner == nullptr || owner->UsesAutoMass())
    {
        m_mass = b2Clamp(m_mass, kMinAutoMass, kMaxAutoMass);
        if (owner != nullptr)
            owner->StoreAutoMass(m_mass);
    }
    // Asked after StoreAutoMass, so an owner on automatic mass can answer with the value just
    // stored.
    const float ownerMass = owner != nullptr ? owner->GetMassForBody() : m_mass;
    float inertiaOverride = 0.0f;
    const bool hasInertiaOverride = owner != nullptr && owner->GetInertiaOverride(&inertiaOverride);

    if (m_flags & e_fixedRotationFlag)
    {
        m_mass = ownerMass;
        m_invMass = 1.0f / m_mass;
        m_I = 0.0f;
        m_invI = 0.0f;
    }
    else
    {
        // The fixtures' inertia is about the body origin. With mass 2, inertia 10 and a centre 2
        // units away, 10 - 2 * 4 = 2 remains about the centre; an owner mass of 6 scales that to 2
        // * 6 / 2 = 6.
        if (m_I > 0.0f)
        {
            // About the centre of mass, scaled to the owner's mass.
            m_I -= m_mass * b2Dot(localCenter, localCenter);
            // Rounding in the subtraction can reach zero or below; the floor keeps the scaled
            // inertia positive for a positive owner mass.
            m_I = b2Max(m_I, b2::kEpsilon);
            const float bodyMass = m_mass;
            m_mass = ownerMass;
            m_I = hasInertiaOverride ? inertiaOverride : m_I * (ownerMass / bodyMass);
        }
        else
        {
            m_I = hasInertiaOverride ? inertiaOverride : 1.0f;
            m_mass = ownerMass;
        }
        m_invI = 1.0f / m_I;
        m_invMass = 1.0f / m_mass;
    }

    b2Vec2 centerOverride;
    if (owner != nullptr && owner->GetCenterOfMassOverride(&centerOverride))
        localCenter = centerOverride;

    // Keep the centre's velocity consistent with the body's rotation about the new centre.
    const b2Vec2 oldCenter = m_sweep.c;
    m_sweep.localCenter = localCenter;
    // Both ends of the sweep move together, so the shift of the centre does not count as motion
    // during the step.
    m_sweep.c0 = m_sweep.c = b2Mul(m_xf, m_sweep.localCenter);
    // With an angular velocity of 2, moving the centre by (1, 0) adds (0, 2) to the linear
    // velocity.
    m_linearVelocity += b2Cross(m_angularVelocity, m_sweep.c - oldCenter);

    if (owner != nullptr)
        owner->UpdateConstraints(false);
}

void b2Body::SetType(b2BodyType type)
{
    if (m_type == type)
        return;
    if (m_world->IsLocked())
    {
        b2ReportLocked("b2Body::SetType");
        return;
    }
    // Stored first because ResetMassData and SetAwake both decide by m_type.
    m_type = type;
    ResetMassData();

    if (m_type == b2_staticBody)
    {
        m_linearVelocity.SetZero();
        m_angularVelocity = 0.0f;
        // Makes the sweep start equal its end, so the proxies are synchronized for a body that no
        // longer moves.
        m_sweep.a0 = m_sweep.a;
        m_sweep.c0 = m_sweep.c;
        SynchronizeFixtures();
    }
    // For a body that has just become static this puts it to sleep instead.
    SetAwake(true);
    m_force.SetZero();
    m_torque = 0.0f;

    // The existing contacts were made under the old type. Once they are gone, touching the proxies
    // lets the pairs be found again even if nothing moves.
    DestroyContacts();

    b2BroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    for (b2Fixture* f = m_fixtureList; f != nullptr; f = f->m_next)
    {
        for (int32_t i = 0; i < f->m_proxyCount; ++i)
            broadPhase->TouchProxy(f->m_proxies[i].proxyId);
    }
}

void b2Body::SetTransform(const b2Vec2& position, float angle)
{
    if (m_world->IsLocked())
    {
        b2ReportLocked("b2Body::SetTransform");
        return;
    }
    m_xf.q.Set(angle);
    m_xf.p = position;
    // Needs the finished transform: the centre is localCenter carried through the new rotation and
    // position.
    m_sweep.c = b2Mul(m_xf, m_sweep.localCenter);
    m_sweep.a = angle;
    // Start and end coincide, so the jump is not swept as motion; for the same reason the fixtures
    // receive the same transform twice below.
    m_sweep.c0 = m_sweep.c;
    m_sweep.a0 = angle;

    b2BroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    for (b2Fixture* f = m_fixtureList; f != nullptr; f = f->m_next)
        f->Synchronize(broadPhase, m_xf, m_xf);
}

void b2Body::SetAwake(bool flag)
{
    if (flag)
    {
        // A static body is never awake.
        if (m_type == b2_staticBody)
        {
            PutToSleep();
            return;
        }
        // The sleep time restarts only when the body changes from asleep to awake; calling this on
        // an awake body leaves the counter running.
        if ((m_flags & e_awakeFlag) == 0)
        {
            m_flags |= e_awakeFlag;
            m_sleepTime = 0.0f;
        }
    }
    else
    {
        PutToSleep();
    }
}

// Clears motion and accumulated force along with the flag, so a body woken later starts from rest.
void b2Body::PutToSleep()
{
    m_flags &= ~e_awakeFlag;
    m_sleepTime = 0.0f;
    m_linearVelocity.SetZero();
    m_angularVelocity = 0.0f;
    m_force.SetZero();
    m_torque = 0.0f;
}

// Changes the flag only: a body already asleep stays asleep when sleeping is disallowed.
void b2Body::SetSleepingAllowed(bool flag)
{
    if (flag)
        m_flags |= e_autoSleepFlag;
    else
        m_flags &= ~e_autoSleepFlag;
}

void b2Body::SetBullet(bool flag)
{
    if (flag)
        m_flags |= e_bulletFlag;
    else
        m_flags &= ~e_bulletFlag;
}

void b2Body::SetFixedRotation(bool flag)
{
    const bool status = (m_flags & e_fixedRotationFlag) != 0;
    if (status == flag)
        return;
    if (flag)
        m_flags |= e_fixedRotationFlag;
    else
        m_flags &= ~e_fixedRotationFlag;
    // Cleared before ResetMassData, whose velocity correction for a moved centre is then zero.
    m_angularVelocity = 0.0f;
    ResetMassData();
}

void b2Body::SetActive(bool flag)
{
    if (flag == IsActive())
        return;
    // Proxies and contacts made or destroyed here would change the tree or the contact list a
    // step or query is walking.
    if (m_world->IsLocked())
    {
        b2ReportLocked("b2Body::SetActive");
        return;
    }
    b2BroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    if (flag)
    {
        m_flags |= e_activeFlag;
        for (b2Fixture* f = m_fixtureList; f != nullptr; f = f->m_next)
            f->CreateProxies(broadPhase, m_xf);
    }
    else
    {
        m_flags &= ~e_activeFlag;
        for (b2Fixture* f = m_fixtureList; f != nullptr; f = f->m_next)
            f->DestroyProxies(broadPhase);
        // Without proxies no overlap can be tracked for this body, so its contacts go as well.
        DestroyContacts();
    }
}

void b2Body::DestroyContacts()
{
    b2ContactEdge* edge = m_contactList;
    while (edge != nullptr)
    {
        // Read before Destroy, since the edge may not outlive its contact.
        b2ContactEdge* next = edge->next;
        m_world->m_contactManager.Destroy(edge->contact);
        edge = next;
    }
    m_contactList = nullptr;
}

bool b2Body::ShouldCollide(const b2Body* other) const
{
    if (m_type == b2_staticBody && other->m_type == b2_staticBody)
        return false;
    // One joint that forbids collision is enough, even if another joint between the same two
    // bodies allows it.
    for (const b2JointEdge* edge = m_jointList; edge != nullptr; edge = edge->next)
    {
        if (edge->other == other && !edge->joint->GetCollideConnected())
            return false;
    }
    return true;
}

void b2Body::SynchronizeFixtures()
{
    // Rebuilds the transform at the sweep start by stepping back from the centre to the body
    // origin. With localCenter (1, 0), c0 (5, 0) and a0 at 90 degrees, the rotated offset is (0,
    // 1) and the origin (5, -1).
    b2Transform xf1;
    xf1.q.Set(m_sweep.a0);
    xf1.p = m_sweep.c0 - b2Mul(xf1.q, m_sweep.localCenter);
    b2BroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    for (b2Fixture* f = m_fixtureList; f != nullptr; f = f->m_next)
        f->Synchronize(broadPhase, xf1, m_xf);
}

// Derives the transform from the sweep end, so it must run after c or a changes. Proxies are left
// alone.
void b2Body::SynchronizeTransform()
{
    m_xf.q.Set(m_sweep.a);
    m_xf.p = m_sweep.c - b2Mul(m_xf.q, m_sweep.localCenter);
}

void b2Body::Advance(float alpha)
{
    m_sweep.Advance(alpha);
    // The sweep end is pulled back to the advanced start, which drops the rest of the step's
    // motion, and the transform is rebuilt from there.
    m_sweep.c = m_sweep.c0;
    m_sweep.a = m_sweep.a0;
    m_xf.q.Set(m_sweep.a);
    m_xf.p = m_sweep.c - b2Mul(m_xf.q, m_sweep.localCenter);
}
