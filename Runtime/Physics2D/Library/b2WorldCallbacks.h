// The interfaces through which a 2D world talks to its user: the contact filter and listener,
// the box-query and ray-cast callbacks, and the owner of a dynamic body, which settles the
// body's mass, centre and inertia and refreshes its position constraints. All are called
// synchronously on the thread that steps or queries the world.
#pragma once

#include "Runtime/Physics2D/Library/b2ValueTypes.h"

class b2Contact;
class b2Fixture;
class b2Joint;
struct b2ContactImpulse;
struct b2FixtureProxy;
struct b2Manifold;

class b2ContactFilter
{
public:
    virtual ~b2ContactFilter() = default;
    // Equal non-zero groups collide exactly when the group is positive; otherwise the two
    // fixtures' category and mask bits must accept each other.
    virtual bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB);
};

// Every event does nothing unless overridden. Structural changes to the world from inside an
// event are refused (the world is locked during a step).
class b2ContactListener
{
public:
    virtual ~b2ContactListener() = default;
    virtual void BeginContact(b2Contact* contact) { (void)contact; }
    virtual void EndContact(b2Contact* contact) { (void)contact; }
    // Before the solver, for touching non-sensor contacts; oldManifold is the previous one.
    virtual void PreSolve(b2Contact* contact, const b2Manifold* oldManifold)
    {
        (void)contact;
        (void)oldManifold;
    }
    virtual void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse)
    {
        (void)contact;
        (void)impulse;
    }
};

class b2QueryCallback
{
public:
    virtual ~b2QueryCallback() = default;
    // False stops the query.
    virtual bool ReportFixture(b2Fixture* fixture) = 0;
};

// The query that hands over the proxy itself (fixture and child index).
class b2QueryProxyCallback
{
public:
    virtual ~b2QueryProxyCallback() = default;
    virtual bool ReportProxy(b2FixtureProxy* proxy) = 0;
};

class b2RayCastCallback
{
public:
    virtual ~b2RayCastCallback() = default;
    // 0 ends the cast, a positive value clips the ray to that fraction (return the hit's
    // fraction to find the nearest hit, 1 to see them all), a negative value ignores the fixture.
    virtual float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) = 0;
};

// The owner of a dynamic body (its user data): the engine's rigid-body component. The body's
// mass computation reads it after summing its fixtures' masses.
class b2BodyOwner
{
public:
    // Whether the total mass comes from the fixtures.
    virtual bool UsesAutoMass() const = 0;
    // The mass the body is to have.
    virtual float GetMassForBody() const = 0;
    // Receives the fixtures' total mass, clamped, when auto mass is used.
    virtual void StoreAutoMass(float mass) = 0;
    // True with the local centre of mass when it is overridden.
    virtual bool GetCenterOfMassOverride(b2Vec2* localCenter) const = 0;
    // True with the rotational inertia when it is overridden.
    virtual bool GetInertiaOverride(float* inertia) const = 0;
    // Re-creates the joints that freeze the body's position; called after every mass update
    // with removeOnly false.
    virtual void UpdateConstraints(bool removeOnly) = 0;

protected:
    ~b2BodyOwner() = default;
};

// Hears of every joint the world destroys on its own: the joints of a body being destroyed and
// the gear joints that drove a joint or body being destroyed. Called while the joint is still
// whole (its bodies and user data readable), before it is freed; the world is in the middle of
// the destruction, so the listener must not change it.
class b2JointDestructionListener
{
public:
    virtual ~b2JointDestructionListener() = default;
    virtual void JointDestroyed(b2Joint* joint) = 0;
};

// The process-wide default filter and listener a new world points at.
b2ContactFilter* b2GetDefaultContactFilter();
b2ContactListener* b2GetDefaultContactListener();
