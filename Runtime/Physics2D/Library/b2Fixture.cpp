/*
 * Ties a cloned shape to its body and mirrors the shape's children as boxes in the broad-phase.
 * Create allocates the proxy array, CreateProxies and DestroyProxies fill and empty it, and
 * Destroy releases it, in that nesting order. In between, Synchronize follows the body's motion
 * and Refilter makes a changed filter take effect.
 */
#include "Runtime/Physics2D/Library/b2Fixture.h"

#include "Runtime/Physics2D/Library/b2Allocators.h"
#include "Runtime/Physics2D/Library/b2Body.h"
#include "Runtime/Physics2D/Library/b2Contact.h"
#include "Runtime/Physics2D/Library/b2World.h"

#include <cassert>

b2Fixture::b2Fixture()
    : m_massData{ 0.0f, b2Vec2(0.0f, 0.0f), 0.0f, 0.0f }, m_density(0.0f), m_next(nullptr), m_body(nullptr), m_shape(nullptr),
      m_friction(0.0f), m_restitution(0.0f), m_proxies(nullptr), m_proxyCount(0), m_filter(), m_isSensor(false), m_userData(nullptr)
{
}

// The definition's shape is cloned, so the caller keeps its own. The proxy array gets room for the
// child count, but m_proxyCount stays 0 until CreateProxies, since it counts live proxies and not
// capacity.
void b2Fixture::Create(b2BlockAllocator* allocator, b2Body* body, const b2FixtureDef* def)
{
    m_userData = def->userData;
    m_friction = def->friction;
    m_restitution = def->restitution;
    m_body = body;
    m_next = nullptr;
    m_filter = def->filter;
    m_isSensor = def->isSensor;
    m_density = def->density;
    m_shape = def->shape->Clone(allocator);

    const int32_t childCount = m_shape->GetChildCount();
    m_proxies = static_cast<b2FixtureProxy*>(allocator->Allocate(childCount * int32_t(sizeof(b2FixtureProxy))));
    for (int32_t i = 0; i < childCount; ++i)
    {
        m_proxies[i].fixture = nullptr;
        m_proxies[i].proxyId = b2_nullNode;
        m_proxies[i].childIndex = i;
    }
    m_proxyCount = 0;
    m_massData = b2MassData{ 0.0f, b2Vec2(0.0f, 0.0f), 0.0f, 0.0f };
}

void b2Fixture::Destroy(b2BlockAllocator* allocator)
{
    assert(m_proxyCount == 0 && "destroy the proxies first");
    // Read before the shape is destroyed: the allocator needs the same byte size as at allocation,
    // and only the shape knows the child count.
    const int32_t childCount = m_shape->GetChildCount();
    allocator->Free(m_proxies, childCount * int32_t(sizeof(b2FixtureProxy)));
    m_proxies = nullptr;
    b2DestroyShape(m_shape, allocator);
    m_shape = nullptr;
}

void b2Fixture::CreateProxies(b2BroadPhase* broadPhase, const b2Transform& xf)
{
    assert(m_proxyCount == 0);
    m_proxyCount = m_shape->GetChildCount();
    for (int32_t i = 0; i < m_proxyCount; ++i)
    {
        b2FixtureProxy* proxy = m_proxies + i;
        m_shape->ComputeAABB(&proxy->aabb, xf, i, true);
        // The broad-phase keeps the address of the array element as user data, so the array must
        // not move or be freed while proxies exist.
        proxy->proxyId = broadPhase->CreateProxy(proxy->aabb, proxy);
        proxy->fixture = this;
        proxy->childIndex = i;
    }
}

// The array itself stays allocated, so CreateProxies can run again later.
void b2Fixture::DestroyProxies(b2BroadPhase* broadPhase)
{
    for (int32_t i = 0; i < m_proxyCount; ++i)
    {
        b2FixtureProxy* proxy = m_proxies + i;
        broadPhase->DestroyProxy(proxy->proxyId);
        proxy->proxyId = b2_nullNode;
    }
    m_proxyCount = 0;
}

void b2Fixture::Synchronize(b2BroadPhase* broadPhase, const b2Transform& xf1, const b2Transform& xf2)
{
    for (int32_t i = 0; i < m_proxyCount; ++i)
    {
        b2FixtureProxy* proxy = m_proxies + i;
        b2AABB aabb1, aabb2;
        m_shape->ComputeAABB(&aabb1, xf1, proxy->childIndex, true);
        m_shape->ComputeAABB(&aabb2, xf2, proxy->childIndex, true);
        // The union covers the path between the two transforms. A box of half width 0.5 moving
        // from x = 0 to x = 2 gets -0.5 to 2.5, with a displacement of 2.
        proxy->aabb.Combine(aabb1, aabb2);
        const b2Vec2 displacement = xf2.p - xf1.p;
        broadPhase->MoveProxy(proxy->proxyId, proxy->aabb, displacement);
    }
}

void b2Fixture::SetFilterData(const b2Filter& filter)
{
    m_filter = filter;
    Refilter();
}

void b2Fixture::Refilter()
{
    // A fixture without a body has no contacts or proxies to update; the new filter is merely
    // stored.
    if (m_body == nullptr)
        return;
    for (b2ContactEdge* edge = m_body->GetContactList(); edge != nullptr; edge = edge->next)
    {
        b2Contact* contact = edge->contact;
        if (contact->GetFixtureA() == this || contact->GetFixtureB() == this)
            contact->FlagForFiltering();
    }
    b2World* world = m_body->GetWorld();
    if (world == nullptr)
        return;
    // Flagging covers existing contacts only. Pairs the old filter refused have no contact, so the
    // proxies are touched to have their pairs looked for again.
    b2BroadPhase* broadPhase = &world->m_contactManager.m_broadPhase;
    for (int32_t i = 0; i < m_proxyCount; ++i)
        broadPhase->TouchProxy(m_proxies[i].proxyId);
}

bool b2Fixture::TestPoint(const b2Vec2& p) const
{
    // The point is in world space. The body is dereferenced, so a free-standing fixture must not
    // get here.
    return m_shape->TestPoint(m_body->GetTransform(), p);
}

bool b2Fixture::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, int32_t childIndex) const
{
    return m_shape->RayCast(output, input, m_body->GetTransform(), childIndex);
}
