// The 2D world: owns bodies, their fixtures, the joints and the contacts, and steps them
// (contact update, island solve with sleep, continuous collision for bullet bodies). Box
// queries and ray casts run over the broad-phase. One thread uses a world; while a step runs
// and while a box query or ray cast runs the world is locked: a step, a structural change or an
// activation switch called from inside is refused with an error (null or no effect), so the lists
// and the tree being walked stay whole. Destroying a joint or body that a gear joint drives
// destroys the gear too. The world itself is made with global new and released with delete.
#pragma once

#include "Runtime/Physics2D/Library/b2Allocators.h"
#include "Runtime/Physics2D/Library/b2Body.h"
#include "Runtime/Physics2D/Library/b2Contact.h"
#include "Runtime/Physics2D/Library/b2TimeStep.h"

class b2Joint;
struct b2JointDef;

class b2World
{
public:
    enum Flags : int32_t
    {
        e_newFixture = 0x1,
        e_locked = 0x2,
        e_clearForces = 0x4
    };

    explicit b2World(const b2Vec2& gravity);
    // Returns every body, fixture, joint and contact without raising events.
    ~b2World();
    b2World(const b2World&) = delete;
    b2World& operator=(const b2World&) = delete;

    void SetContactFilter(b2ContactFilter* filter) { m_contactManager.m_contactFilter = filter; }
    void SetContactListener(b2ContactListener* listener) { m_contactManager.m_contactListener = listener; }
    // Told of the joints destroyed implicitly (null: nobody is told).
    void SetJointDestructionListener(b2JointDestructionListener* listener) { m_jointDestructionListener = listener; }

    // Null while locked.
    b2Body* CreateBody(const b2BodyDef* def);
    // Nothing while locked. Destroys the body's joints (and the gears driving them), contacts and
    // fixtures first.
    void DestroyBody(b2Body* body);
    // Null while locked, for a definition of an unknown kind, without both bodies, or for a
    // gear without two revolute or prismatic joints; the world is then unchanged.
    b2Joint* CreateJoint(const b2JointDef* def);
    // Nothing while locked. Wakes both bodies. A gear joint driven by this joint goes first.
    void DestroyJoint(b2Joint* joint);

    // Refused while locked (from inside a step's or a query's callback).
    void Step(float timeStep, int32_t velocityIterations, int32_t positionIterations);

    // Every proxy whose fat box overlaps aabb, in tree order, until the callback says false.
    void QueryAABB(b2QueryCallback* callback, const b2AABB& aabb) const;
    // The same walk handing over the proxies themselves (fixture and child index).
    void QueryAABBProxies(b2QueryProxyCallback* callback, const b2AABB& aabb) const;
    // Every fixture child the segment point1-point2 hits, as the callback's answers clip it.
    void RayCast(b2RayCastCallback* callback, const b2Vec2& point1, const b2Vec2& point2) const;

    b2Body* GetBodyList() { return m_bodyList; }
    const b2Body* GetBodyList() const { return m_bodyList; }
    b2Joint* GetJointList() { return m_jointList; }
    b2Contact* GetContactList() { return m_contactManager.m_contactList; }
    int32_t GetBodyCount() const { return m_bodyCount; }
    int32_t GetJointCount() const { return m_jointCount; }
    int32_t GetContactCount() const { return m_contactManager.m_contactCount; }
    int32_t GetProxyCount() const { return m_contactManager.m_broadPhase.GetProxyCount(); }

    void SetGravity(const b2Vec2& gravity) { m_gravity = gravity; }
    const b2Vec2& GetGravity() const { return m_gravity; }
    // Inside a step, or a box query or ray cast (which may run inside a step's callbacks).
    bool IsLocked() const { return (m_flags & e_locked) != 0 || m_queryDepth > 0; }
    // Whether pairs must be searched before the next step (a fixture was created).
    bool HasNewFixture() const { return (m_flags & e_newFixture) != 0; }
    float GetPreviousInverseDt() const { return m_inv_dt0; }
    const b2Profile& GetProfile() const { return m_profile; }

    b2ContactManager& GetContactManager() { return m_contactManager; }
    const b2ContactManager& GetContactManager() const { return m_contactManager; }
    b2BlockAllocator& GetBlockAllocator() { return m_blockAllocator; }
    b2StackAllocator& GetStackAllocator() { return m_stackAllocator; }

private:
    friend class b2Body;
    friend class b2Fixture;
    friend class b2ContactManager;

    void Solve(const b2TimeStep& step);
    void SolveTOI(const b2TimeStep& step);
    // Flags for filtering every contact of bodyB whose other body is bodyA.
    static void FlagContactsForFiltering(b2Body* bodyA, b2Body* bodyB);
    // Unlinks and frees a joint, after the gear joints it drives; implicit tells the listener.
    void DestroyJointAndDependents(b2Joint* joint, bool implicit);
    void DestroyDependentGears(const b2Joint* joint);

    // Counts the queries running, so that a query inside a query (or inside a step) keeps the
    // world locked until the outermost one ends.
    struct QueryLock
    {
        explicit QueryLock(const b2World* world) : world(world) { ++world->m_queryDepth; }
        ~QueryLock() { --world->m_queryDepth; }
        QueryLock(const QueryLock&) = delete;
        QueryLock& operator=(const QueryLock&) = delete;
        const b2World* world;
    };

    b2BlockAllocator m_blockAllocator;
    b2StackAllocator m_stackAllocator;
    int32_t m_flags;
    b2ContactManager m_contactManager;
    b2Body* m_bodyList;
    b2Joint* m_jointList;
    int32_t m_bodyCount;
    int32_t m_jointCount;
    // Gear joints alive: destroying a joint looks for gears to take along only when there are any.
    int32_t m_gearCount;
    mutable int32_t m_queryDepth;
    b2JointDestructionListener* m_jointDestructionListener;
    b2Vec2 m_gravity;
    float m_inv_dt0;
    bool m_stepComplete;
    b2Profile m_profile;
};
