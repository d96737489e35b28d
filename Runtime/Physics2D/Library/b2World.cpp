/*
 * Keeps the world's body and joint lists, places their objects in memory from one block allocator,
 * and runs box queries and ray casts over the broad-phase. Creation pushes an object at the head
 * of its list; destruction unlinks it before freeing it. A joint also hangs on both its bodies
 * through two embedded edges, so joint destruction, asked for or implied, goes through one routine
 * that repairs all three lists. Queries hold the world's lock while their callbacks run, and small
 * adapters turn the broad-phase's proxy ids back into fixtures for those callbacks.
 */
#include "Runtime/Physics2D/Library/b2World.h"

#include "Runtime/Physics2D/Library/b2Joint.h"
#include "Runtime/Physics2D/Library/b2JointKinds.h"

#include <cassert>
#include <cstring>
#include <new>

bool b2ContactFilter::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    const b2Filter& filterA = fixtureA->GetFilterData();
    const b2Filter& filterB = fixtureB->GetFilterData();
    // Two groups of -3 refuse the pair and two groups of 2 accept it, whatever the bits say.
    // Groups 2 and 3, or two zeros, fall through to the masks.
    if (filterA.groupIndex == filterB.groupIndex && filterA.groupIndex != 0)
        return filterA.groupIndex > 0;
    // Acceptance must be mutual: category 0x2 with mask 0x4 against category 0x4 with mask 0x1 is
    // refused, because 0x2 & 0x1 is zero.
    return (filterA.maskBits & filterB.categoryBits) != 0 && (filterA.categoryBits & filterB.maskBits) != 0;
}

b2ContactFilter* b2GetDefaultContactFilter()
{
    // Built on the first call and shared by every caller, so nobody may delete it.
    static b2ContactFilter filter;
    return &filter;
}

b2ContactListener* b2GetDefaultContactListener()
{
    static b2ContactListener listener;
    return &listener;
}

b2World::b2World(const b2Vec2& gravity)
{
    m_flags = e_clearForces;
    m_contactManager.m_allocator = &m_blockAllocator;
    m_bodyList = nullptr;
    m_jointList = nullptr;
    m_bodyCount = 0;
    m_jointCount = 0;
    m_gearCount = 0;
    m_queryDepth = 0;
    m_jointDestructionListener = nullptr;
    m_gravity = gravity;
    // Stays zero until a step with a positive dt has run, which makes the first step's dtRatio
    // zero.
    m_inv_dt0 = 0.0f;
    m_stepComplete = true;
    std::memset(&m_profile, 0, sizeof(m_profile));
}

b2World::~b2World()
{
    // The broad-phase goes whole, so proxies are not removed one by one; the block allocator
    // then returns every body, fixture, joint and contact at once. Shapes still run their
    // destructors: a chain owns a general allocation.
    for (b2Body* body = m_bodyList; body != nullptr; body = body->m_next)
    {
        for (b2Fixture* f = body->m_fixtureList; f != nullptr; f = f->m_next)
        {
            // DestroyBody removes the proxies before calling Destroy; here the count is cleared by
            // hand instead. The fixture's own memory is not freed in this loop, so m_next can
            // still be read afterwards.
            f->m_proxyCount = 0;
            f->Destroy(&m_blockAllocator);
        }
    }
}

b2Body* b2World::CreateBody(const b2BodyDef* def)
{
    if (IsLocked())
    {
        b2ReportLocked("b2World::CreateBody");
        return nullptr;
    }
    // The body is built in place in pool memory, so it must end as in DestroyBody, with an
    // explicit destructor call and a Free of the same size, never with delete.
    void* memory = m_blockAllocator.Allocate(sizeof(b2Body));
    b2Body* body = new (memory) b2Body(def, this);
    body->m_prev = nullptr;
    body->m_next = m_bodyList;
    if (m_bodyList != nullptr)
        m_bodyList->m_prev = body;
    m_bodyList = body;
    ++m_bodyCount;
    return body;
}

void b2World::DestroyBody(b2Body* body)
{
    if (IsLocked())
    {
        b2ReportLocked("b2World::DestroyBody");
        return;
    }

    // Always the list's head: a joint from the body to itself has both its edges in this list,
    // and a gear taken along with a joint may own the edge after it.
    while (body->m_jointList != nullptr)
        DestroyJointAndDependents(body->m_jointList->joint, true);

    // Contacts point at the fixtures, so they have to go before the fixtures do.
    body->DestroyContacts();

    b2Fixture* fixture = body->m_fixtureList;
    while (fixture != nullptr)
    {
        // Read before the fixture is freed. The body's list head moves along with the loop, so it
        // never leads to a freed fixture.
        b2Fixture* next = fixture->m_next;
        // Queries reach a fixture through its proxies' user data, so the proxies leave the tree
        // first.
        fixture->DestroyProxies(&m_contactManager.m_broadPhase);
        fixture->Destroy(&m_blockAllocator);
        fixture->~b2Fixture();
        m_blockAllocator.Free(fixture, sizeof(b2Fixture));
        body->m_fixtureList = next;
        --body->m_fixtureCount;
        fixture = next;
    }
    body->m_fixtureList = nullptr;
    body->m_fixtureCount = 0;

    if (body->m_prev != nullptr)
        body->m_prev->m_next = body->m_next;
    if (body->m_next != nullptr)
        body->m_next->m_prev = body->m_prev;
    if (body == m_bodyList)
        m_bodyList = body->m_next;
    --m_bodyCount;
    body->~b2Body();
    m_blockAllocator.Free(body, sizeof(b2Body));
}

void b2World::FlagContactsForFiltering(b2Body* bodyA, b2Body* bodyB)
{
    // A contact hangs on both its bodies, so walking one list finds every contact of the pair.
    // They are only marked here, not filtered again at once.
    for (b2ContactEdge* edge = bodyB->GetContactList(); edge != nullptr; edge = edge->next)
    {
        if (edge->other == bodyA)
            edge->contact->FlagForFiltering();
    }
}

b2Joint* b2World::CreateJoint(const b2JointDef* def)
{
    if (IsLocked())
    {
        b2ReportLocked("b2World::CreateJoint");
        return nullptr;
    }
    b2Joint* joint = b2Joint::Create(def, &m_blockAllocator);
    // A failed creation leaves before any list or counter is touched.
    if (joint == nullptr)
        return nullptr;
    if (joint->m_type == e_gearJoint)
        ++m_gearCount;

    joint->m_prev = nullptr;
    joint->m_next = m_jointList;
    if (m_jointList != nullptr)
        m_jointList->m_prev = joint;
    m_jointList = joint;
    ++m_jointCount;

    // An edge lies in one body's list and names the body at the other end, which is how the island
    // search crosses a joint. For a joint from a body to itself, edge B lands in front of edge A
    // in the same list.
    joint->m_edgeA.joint = joint;
    joint->m_edgeA.other = joint->m_bodyB;
    joint->m_edgeA.prev = nullptr;
    joint->m_edgeA.next = joint->m_bodyA->m_jointList;
    if (joint->m_bodyA->m_jointList != nullptr)
        joint->m_bodyA->m_jointList->prev = &joint->m_edgeA;
    joint->m_bodyA->m_jointList = &joint->m_edgeA;

    joint->m_edgeB.joint = joint;
    joint->m_edgeB.other = joint->m_bodyA;
    joint->m_edgeB.prev = nullptr;
    joint->m_edgeB.next = joint->m_bodyB->m_jointList;
    if (joint->m_bodyB->m_jointList != nullptr)
        joint->m_bodyB->m_jointList->prev = &joint->m_edgeB;
    joint->m_bodyB->m_jointList = &joint->m_edgeB;

    // The definition's bodies, which the gear joint replaces with its own (a gear definition
    // may leave them unset).
    if (!def->collideConnected && def->bodyA != nullptr && def->bodyB != nullptr)
        FlagContactsForFiltering(def->bodyA, def->bodyB);
    return joint;
}

void b2World::DestroyJoint(b2Joint* joint)
{
    if (IsLocked())
    {
        b2ReportLocked("b2World::DestroyJoint");
        return;
    }
    DestroyJointAndDependents(joint, false);
}

void b2World::DestroyDependentGears(const b2Joint* joint)
{
    // The count spares a walk over all joints when there are no gears. Stopping at a gear also
    // keeps the mutual recursion with DestroyJointAndDependents shallow.
    if (m_gearCount == 0 || joint->m_type == e_gearJoint)
        return;
    // A gear reads its joints' anchors, axes and bodies every step; it cannot outlive them.
    b2Joint* gear = m_jointList;
    while (gear != nullptr)
    {
        b2Joint* next = gear->m_next;
        if (gear->m_type == e_gearJoint)
        {
            b2GearJoint* g = static_cast<b2GearJoint*>(gear);
            if (g->GetJoint1() == joint || g->GetJoint2() == joint)
            {
                DestroyJointAndDependents(gear, true);
                // The walk restarts: the list changed under it.
                next = m_jointList;
            }
        }
        gear = next;
    }
}

void b2World::DestroyJointAndDependents(b2Joint* joint, bool implicit)
{
    // Gears go first, while the joint they refer to is still linked and whole.
    DestroyDependentGears(joint);
    if (implicit && m_jointDestructionListener != nullptr)
        m_jointDestructionListener->JointDestroyed(joint);
    if (joint->m_type == e_gearJoint)
        --m_gearCount;

    // Copied now because the joint is already freed when the value is needed at the end.
    const bool collideConnected = joint->m_collideConnected;

    if (joint->m_prev != nullptr)
        joint->m_prev->m_next = joint->m_next;
    if (joint->m_next != nullptr)
        joint->m_next->m_prev = joint->m_prev;
    if (joint == m_jointList)
        m_jointList = joint->m_next;

    b2Body* bodyA = joint->m_bodyA;
    b2Body* bodyB = joint->m_bodyB;
    // A sleeping body held in place by the joint would otherwise stay asleep where it is.
    bodyA->SetAwake(true);
    bodyB->SetAwake(true);

    if (joint->m_edgeA.prev != nullptr)
        joint->m_edgeA.prev->next = joint->m_edgeA.next;
    if (joint->m_edgeA.next != nullptr)
        joint->m_edgeA.next->prev = joint->m_edgeA.prev;
    if (&joint->m_edgeA == bodyA->m_jointList)
        bodyA->m_jointList = joint->m_edgeA.next;
    joint->m_edgeA.prev = nullptr;
    joint->m_edgeA.next = nullptr;

    // Edge A is unlinked completely before edge B is looked at, so this also works when both lie
    // in the same body's list.
    if (joint->m_edgeB.prev != nullptr)
        joint->m_edgeB.prev->next = joint->m_edgeB.next;
    if (joint->m_edgeB.next != nullptr)
        joint->m_edgeB.next->prev = joint->m_edgeB.prev;
    if (&joint->m_edgeB == bodyB->m_jointList)
        bodyB->m_jointList = joint->m_edgeB.next;
    joint->m_edgeB.prev = nullptr;
    joint->m_edgeB.next = nullptr;

    b2Joint::Destroy(joint, &m_blockAllocator);
    --m_jointCount;

    // The pair may start touching again.
    if (!collideConnected)
        FlagContactsForFiltering(bodyA, bodyB);
}

namespace
{
struct WorldQueryWrapper
{
    bool QueryCallback(int32_t proxyId)
    {
        b2FixtureProxy* proxy = static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId));
        return callback->ReportFixture(proxy->fixture);
    }
    const b2BroadPhase* broadPhase;
    b2QueryCallback* callback;
};

struct WorldQueryProxyWrapper
{
    bool QueryCallback(int32_t proxyId)
    {
        return callback->ReportProxy(static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId)));
    }
    const b2BroadPhase* broadPhase;
    b2QueryProxyCallback* callback;
};

struct WorldRayCastWrapper
{
    float RayCastCallback(const b2RayCastInput& input, int32_t proxyId)
    {
        b2FixtureProxy* proxy = static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId));
        b2Fixture* fixture = proxy->fixture;
        b2RayCastOutput output;
        if (fixture->RayCast(&output, input, proxy->childIndex))
        {
            const float fraction = output.fraction;
            // A ray from (0,0) to (10,0) hit at fraction 0.3 gives the point (3,0).
            const b2Vec2 point = (1.0f - fraction) * input.p1 + fraction * input.p2;
            return callback->ReportFixture(fixture, point, output.normal, fraction);
        }
        // A miss returns the current limit, so the ray is neither clipped nor ended.
        return input.maxFraction;
    }
    const b2BroadPhase* broadPhase;
    b2RayCastCallback* callback;
};
}

void b2World::QueryAABB(b2QueryCallback* callback, const b2AABB& aabb) const
{
    // Released on every way out, including a callback that stops early. The depth is mutable, so a
    // const query can still lock the world.
    QueryLock lock(this);
    WorldQueryWrapper wrapper{ &m_contactManager.m_broadPhase, callback };
    m_contactManager.m_broadPhase.Query(&wrapper, aabb);
}

void b2World::QueryAABBProxies(b2QueryProxyCallback* callback, const b2AABB& aabb) const
{
    QueryLock lock(this);
    WorldQueryProxyWrapper wrapper{ &m_contactManager.m_broadPhase, callback };
    m_contactManager.m_broadPhase.Query(&wrapper, aabb);
}

void b2World::RayCast(b2RayCastCallback* callback, const b2Vec2& point1, const b2Vec2& point2) const
{
    QueryLock lock(this);
    WorldRayCastWrapper wrapper{ &m_contactManager.m_broadPhase, callback };
    b2RayCastInput input;
    input.maxFraction = 1.0f;
    input.p1 = point1;
    input.p2 = point2;
    m_contactManager.m_broadPhase.RayCast(&wrapper, input);
}
