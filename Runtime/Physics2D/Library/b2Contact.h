// Contacts of the 2D physics library and the contact manager. A contact exists for every pair
// of fixture children whose fat boxes overlap and that pass filtering: it keeps the pair's
// manifold with its impulses, the mixed friction and restitution and the touching state, and
// raises the listener's events. One class per supported pair of shape kinds, picked from a
// fixed table; edge, chain and edge-chain pairs have none. The manager creates contacts from
// broad-phase pairs, updates them once a step and destroys them. Used by the world's thread.
#pragma once

#include "Runtime/Physics2D/Library/b2BroadPhase.h"
#include "Runtime/Physics2D/Library/b2Collision.h"

class b2Body;
class b2Contact;
class b2ContactFilter;
class b2ContactListener;
class b2Fixture;
struct b2FixtureProxy;

// Links a contact into one body's contact list; other is the body at the other end.
struct b2ContactEdge
{
    b2Body* other;
    b2Contact* contact;
    b2ContactEdge* prev;
    b2ContactEdge* next;
};

// Mixed material values of a new contact.
inline float b2MixFriction(float friction1, float friction2) { return std::sqrt(friction1 * friction2); }
inline float b2MixRestitution(float restitution1, float restitution2) { return restitution1 > restitution2 ? restitution1 : restitution2; }

typedef b2Contact* b2ContactCreateFcn(b2Fixture* fixtureA, int32_t indexA, b2Fixture* fixtureB, int32_t indexB, b2BlockAllocator* allocator);
typedef void b2ContactDestroyFcn(b2Contact* contact, b2BlockAllocator* allocator);

struct b2ContactRegister
{
    b2ContactCreateFcn* createFcn;
    b2ContactDestroyFcn* destroyFcn;
    // Whether the pair is stored in the table's (A, B) order; otherwise the fixtures swap.
    bool primary;
};

class b2Contact
{
public:
    enum Flags : uint32_t
    {
        e_islandFlag = 0x01,
        e_touchingFlag = 0x02,
        e_enabledFlag = 0x04,
        e_filterFlag = 0x08,
        e_toiFlag = 0x20,
        // Set by the engine (with the enabled flag cleared) to keep a contact disabled across
        // steps; the library never sets it.
        e_keptDisabledFlag = 0x40,
        // Set on every contact the pair search creates; the library never reads it.
        e_newFlag = 0x80
    };

    // Writes the manifold for the two body transforms.
    virtual void Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB) = 0;
    virtual ~b2Contact() = default;

    // A contact of the class the shape kinds call for, or null when the pair has none. The
    // new contact's fixture A always has the first kind of its class.
    static b2Contact* Create(b2Fixture* fixtureA, int32_t indexA, b2Fixture* fixtureB, int32_t indexB, b2BlockAllocator* allocator);
    // Wakes both bodies when a touching, non-sensor contact goes, then frees it.
    static void Destroy(b2Contact* contact, b2BlockAllocator* allocator);
    // The creation table entry of a pair of shape kinds.
    static const b2ContactRegister& GetRegister(b2Shape::Type typeA, b2Shape::Type typeB);

    b2Manifold* GetManifold() { return &m_manifold; }
    const b2Manifold* GetManifold() const { return &m_manifold; }
    void GetWorldManifold(b2WorldManifold* worldManifold) const;
    bool IsTouching() const { return (m_flags & e_touchingFlag) != 0; }
    // A contact disabled from PreSolve is enabled again by the next update, unless it is kept
    // disabled.
    void SetEnabled(bool flag)
    {
        if (flag)
            m_flags |= e_enabledFlag;
        else
            m_flags &= ~e_enabledFlag;
    }
    bool IsEnabled() const { return (m_flags & e_enabledFlag) != 0; }
    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    // Filtering is checked again before the next update.
    void FlagForFiltering() { m_flags |= e_filterFlag; }

    b2Contact* GetNext() { return m_next; }
    const b2Contact* GetNext() const { return m_next; }
    b2Fixture* GetFixtureA() { return m_fixtureA; }
    const b2Fixture* GetFixtureA() const { return m_fixtureA; }
    int32_t GetChildIndexA() const { return m_indexA; }
    b2Fixture* GetFixtureB() { return m_fixtureB; }
    const b2Fixture* GetFixtureB() const { return m_fixtureB; }
    int32_t GetChildIndexB() const { return m_indexB; }
    float GetRadiusA() const { return m_radiusA; }
    float GetRadiusB() const { return m_radiusB; }

    void SetFriction(float friction) { m_friction = friction; }
    float GetFriction() const { return m_friction; }
    void SetRestitution(float restitution) { m_restitution = restitution; }
    float GetRestitution() const { return m_restitution; }
    void SetTangentSpeed(float speed) { m_tangentSpeed = speed; }
    float GetTangentSpeed() const { return m_tangentSpeed; }
    int32_t GetTOICount() const { return m_toiCount; }

    // A slot the contact listener may keep its own look-up result in (a pointer, an index and
    // a stamp telling whether they still hold); the library never reads it. A new contact's
    // stamp is all ones.
    void SetListenerSlot(void* data, int32_t index, uint64_t stamp)
    {
        m_listenerData = data;
        m_listenerIndex = index;
        m_listenerStamp = stamp;
    }
    void* GetListenerData() const { return m_listenerData; }
    int32_t GetListenerIndex() const { return m_listenerIndex; }
    uint64_t GetListenerStamp() const { return m_listenerStamp; }

protected:
    friend class b2ContactManager;
    friend class b2World;
    friend class b2Body;
    friend class b2Fixture;
    friend class b2ContactSolver;

    b2Contact(b2Fixture* fixtureA, int32_t indexA, b2Fixture* fixtureB, int32_t indexB);

    // Re-evaluates the manifold, carries the impulses over and raises the listener's events.
    void Update(b2ContactListener* listener);

    uint32_t m_flags;
    b2Contact* m_prev;
    b2Contact* m_next;
    b2ContactEdge m_nodeA; // in body A's list, other = body B
    b2ContactEdge m_nodeB; // in body B's list, other = body A
    b2Fixture* m_fixtureA;
    b2Fixture* m_fixtureB;
    int32_t m_indexA;
    int32_t m_indexB;
    b2Manifold m_manifold;
    // The shape radii the manifold was evaluated with.
    float m_radiusA;
    float m_radiusB;
    int32_t m_toiCount;
    float m_toi;
    float m_friction;
    float m_restitution;
    float m_tangentSpeed;
    void* m_listenerData;
    int32_t m_listenerIndex;
    uint64_t m_listenerStamp;
};

// The contact classes, one per supported pair (fixture A's kind first).
#define ORVEX_B2_CONTACT_CLASS(Name)                                                                                     \
    class Name : public b2Contact                                                                                        \
    {                                                                                                                    \
    public:                                                                                                              \
        static b2Contact* Create(b2Fixture* fixtureA, int32_t indexA, b2Fixture* fixtureB, int32_t indexB, b2BlockAllocator* allocator); \
        static void Destroy(b2Contact* contact, b2BlockAllocator* allocator);                                           \
        Name(b2Fixture* fixtureA, int32_t indexA, b2Fixture* fixtureB, int32_t indexB);                                 \
        void Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB) override;                   \
    };
ORVEX_B2_CONTACT_CLASS(b2CircleContact)
ORVEX_B2_CONTACT_CLASS(b2PolygonAndCircleContact)
ORVEX_B2_CONTACT_CLASS(b2PolygonContact)
ORVEX_B2_CONTACT_CLASS(b2EdgeAndCircleContact)
ORVEX_B2_CONTACT_CLASS(b2EdgeAndPolygonContact)
ORVEX_B2_CONTACT_CLASS(b2ChainAndCircleContact)
ORVEX_B2_CONTACT_CLASS(b2ChainAndPolygonContact)
ORVEX_B2_CONTACT_CLASS(b2CapsuleContact)
ORVEX_B2_CONTACT_CLASS(b2CapsuleAndCircleContact)
ORVEX_B2_CONTACT_CLASS(b2PolygonAndCapsuleContact)
ORVEX_B2_CONTACT_CLASS(b2EdgeAndCapsuleContact)
ORVEX_B2_CONTACT_CLASS(b2ChainAndCapsuleContact)
#undef ORVEX_B2_CONTACT_CLASS

// The impulses of one contact after an island solve, handed to PostSolve.
struct b2ContactImpulse
{
    float normalImpulses[b2::kMaxManifoldPoints];
    float tangentImpulses[b2::kMaxManifoldPoints];
    int32_t count;
};

class b2ContactManager
{
public:
    b2ContactManager();

    // The broad-phase callback: a contact for a new pair of fixture proxies.
    void AddPair(void* proxyUserDataA, void* proxyUserDataB);
    // The pair search with AddPair.
    void FindNewContacts();
    // Consumes the move buffer without creating contacts: proxies created or moved before
    // the call get no contact until they move again or are touched.
    void FlushPairs();
    // Raises EndContact for a touching contact, unlinks it everywhere and frees it.
    void Destroy(b2Contact* contact);
    // The per-step update of every contact: filtering, box overlap, manifold.
    void Collide();

    b2BroadPhase m_broadPhase;
    b2Contact* m_contactList;
    int32_t m_contactCount;
    b2ContactFilter* m_contactFilter;
    b2ContactListener* m_contactListener;
    b2BlockAllocator* m_allocator;
    bool m_suppressPairs;
};
