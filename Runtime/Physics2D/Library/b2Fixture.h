// A fixture attaches one shape to a body of a 2D world, with its density, friction,
// restitution, sensor flag and collision filter, and keeps one broad-phase proxy per shape
// child while the body is active. Made and destroyed only through its body (b2Body::
// CreateFixture / DestroyFixture); the engine keeps its collider in the user data.
#pragma once

#include "Runtime/Physics2D/Library/b2Shape.h"

class b2BlockAllocator;
class b2Body;
class b2BroadPhase;
class b2Fixture;

struct b2Filter
{
    uint16_t categoryBits = 0x0001;
    uint16_t maskBits = 0xFFFF;
    // Fixtures of one non-zero group always (positive) or never (negative) collide.
    int16_t groupIndex = 0;
};

struct b2FixtureDef
{
    // Copied into the fixture.
    const b2Shape* shape = nullptr;
    void* userData = nullptr;
    float friction = 0.0f;
    float restitution = 0.0f;
    float density = 0.0f;
    bool isSensor = false;
    b2Filter filter;
};

// One shape child in the broad-phase.
struct b2FixtureProxy
{
    b2AABB aabb; // fat box
    b2Fixture* fixture;
    int32_t childIndex;
    int32_t proxyId; // -1 when there is none
};

class b2Fixture
{
public:
    // A free-standing fixture (no body, no shape) for query work.
    b2Fixture();
    // The shape of a free-standing fixture, which only borrows it (a temporary contact for a
    // query evaluates against it).
    void SetQueryShape(b2Shape* shape) { m_shape = shape; }

    b2Shape::Type GetType() const { return m_shape->GetType(); }
    b2Shape* GetShape() { return m_shape; }
    const b2Shape* GetShape() const { return m_shape; }
    b2Body* GetBody() { return m_body; }
    const b2Body* GetBody() const { return m_body; }
    b2Fixture* GetNext() { return m_next; }
    const b2Fixture* GetNext() const { return m_next; }

    bool IsSensor() const { return m_isSensor; }
    void SetSensor(bool sensor) { m_isSensor = sensor; }
    const b2Filter& GetFilterData() const { return m_filter; }
    // Stores the filter and re-filters the fixture's contacts.
    void SetFilterData(const b2Filter& filter);
    // Flags the fixture's contacts for filtering and its proxies as moved.
    void Refilter();

    void* GetUserData() const { return m_userData; }
    void SetUserData(void* data) { m_userData = data; }
    float GetDensity() const { return m_density; }
    // Takes effect at the body's next ResetMassData.
    void SetDensity(float density) { m_density = density; }
    float GetFriction() const { return m_friction; }
    void SetFriction(float friction) { m_friction = friction; }
    float GetRestitution() const { return m_restitution; }
    void SetRestitution(float restitution) { m_restitution = restitution; }
    // The mass data of the last mass computation (area included).
    const b2MassData& GetMassData() const { return m_massData; }

    bool TestPoint(const b2Vec2& p) const;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, int32_t childIndex) const;

    int32_t GetProxyCount() const { return m_proxyCount; }
    const b2FixtureProxy* GetProxy(int32_t index) const { return m_proxies + index; }
    // The fat box of a child's proxy.
    const b2AABB& GetAABB(int32_t childIndex) const { return m_proxies[childIndex].aabb; }

private:
    friend class b2Body;
    friend class b2World;
    friend class b2Contact;
    friend class b2ContactManager;

    void Create(b2BlockAllocator* allocator, b2Body* body, const b2FixtureDef* def);
    void Destroy(b2BlockAllocator* allocator);
    void CreateProxies(b2BroadPhase* broadPhase, const b2Transform& xf);
    void DestroyProxies(b2BroadPhase* broadPhase);
    // Moves the proxies to the union of the boxes at xf1 and xf2.
    void Synchronize(b2BroadPhase* broadPhase, const b2Transform& xf1, const b2Transform& xf2);

    b2MassData m_massData;
    float m_density;
    b2Fixture* m_next;
    b2Body* m_body;
    b2Shape* m_shape;
    float m_friction;
    float m_restitution;
    b2FixtureProxy* m_proxies;
    int32_t m_proxyCount;
    b2Filter m_filter;
    bool m_isSensor;
    void* m_userData;
};
