/*
 * Pairs fixtures into contacts, refreshes their manifolds and tears them down again. The
 * broad-phase reports overlapping proxies to AddPair, which filters them and has b2Contact::Create
 * pick a contact class from a fixed table of shape types. Collide walks the contacts, destroys
 * those whose proxies have parted or whose filter check fails, and calls Update where a non-static
 * body is awake. For solid fixtures Update runs the class's Evaluate, which hands the shapes to a
 * b2Collide function. The table fixes which shape comes first, and the casts in the Evaluate
 * methods rely on that order.
 */
#include "Runtime/Physics2D/Library/b2Contact.h"

#include "Runtime/Physics2D/Library/b2Allocators.h"
#include "Runtime/Physics2D/Library/b2Body.h"
#include "Runtime/Physics2D/Library/b2Distance.h"
#include "Runtime/Physics2D/Library/b2Fixture.h"
#include "Runtime/Physics2D/Library/b2WorldCallbacks.h"

#include <cassert>
#include <cstring>
#include <new>

namespace
{
// Every contact class has the base's data only, so one block size serves them all.
constexpr int32_t kContactBlockSize = int32_t(sizeof(b2CircleContact));

// Placement new puts the contact in a block from the allocator, so the allocator and not delete
// must release it; DestroyContact is the counterpart.
template<typename T>
b2Contact* CreateContact(b2Fixture* fixtureA, int32_t indexA, b2Fixture* fixtureB, int32_t indexB, b2BlockAllocator* allocator)
{
    // DestroyContact frees with the same constant and does not know the concrete class. A contact
    // class that gained a field would overrun the block or be freed with the wrong size, so it
    // must fail to compile here.
    static_assert(sizeof(T) == kContactBlockSize, "contact classes carry no data of their own");
    void* memory = allocator->Allocate(kContactBlockSize);
    return new (memory) T(fixtureA, indexA, fixtureB, indexB);
}

void DestroyContact(b2Contact* contact, b2BlockAllocator* allocator)
{
    // Memory filled by placement new needs its destructor called by hand, and before Free, since
    // the block may be reused afterwards.
    contact->~b2Contact();
    allocator->Free(contact, kContactBlockSize);
}

// A capsule, edge or chain segment as a two-vertex polygon keeping the shape's radius.
b2PolygonShape SegmentPolygon(const b2Vec2& a, const b2Vec2& b, float radius)
{
    // The polygon is returned by value and belongs to the caller. The Evaluate methods build one
    // on each call and pass its address down, so that pointer is good only until Evaluate returns.
    b2PolygonShape polygon;
    polygon.SetAsSegment(a, b);
    polygon.m_radius = radius;
    return polygon;
}

// The shape must really be a capsule, as the cast is unchecked; the register table guarantees this
// for the contact classes that call it.
b2PolygonShape CapsulePolygon(const b2Shape* shape)
{
    const b2CapsuleShape* capsule = static_cast<const b2CapsuleShape*>(shape);
    return SegmentPolygon(capsule->m_vertex1, capsule->m_vertex2, capsule->m_radius);
}

b2PolygonShape EdgePolygon(const b2Shape* shape)
{
    const b2EdgeShape* edge = static_cast<const b2EdgeShape*>(shape);
    return SegmentPolygon(edge->m_vertex1, edge->m_vertex2, edge->m_radius);
}

// Child i is the segment from vertex i to vertex i + 1, so a chain of three vertices has children
// 0 and 1, and index 2 would read past the last vertex. The neighbouring vertices are not carried
// over; ChainChildEdge is the variant that keeps them.
b2PolygonShape ChainChildPolygon(const b2Shape* shape, int32_t index)
{
    const b2ChainShape* chain = static_cast<const b2ChainShape*>(shape);
    return SegmentPolygon(chain->m_vertices[index], chain->m_vertices[index + 1], chain->m_radius);
}

// GetChildEdge also fills in the ghost vertices next to the segment, which let the edge collision
// functions leave a shared corner to the neighbouring segment. That keeps a body sliding along the
// chain from catching on the joints.
b2EdgeShape ChainChildEdge(const b2Shape* shape, int32_t index)
{
    b2EdgeShape edge;
    static_cast<const b2ChainShape*>(shape)->GetChildEdge(&edge, index);
    return edge;
}

// Indexed as entries[typeA][typeB]. The two halves are not interchangeable: they share functions
// but differ in the primary flag, which says whether the fixtures are already in the order the
// contact class expects.
struct RegisterTable
{
    b2ContactRegister entries[b2Shape::e_typeCount][b2Shape::e_typeCount];
};

// Registers a class for both orders of a pair. For polygon and circle, entries[polygon][circle] is
// primary and entries[circle][polygon] is not, so b2Contact::Create swaps the fixtures in the
// second case and the polygon still ends up as fixture A.
template<typename T>
constexpr void Add(RegisterTable& table, b2Shape::Type typeA, b2Shape::Type typeB)
{
    table.entries[typeA][typeB] = { &CreateContact<T>, &DestroyContact, true };
    // For two shapes of the same type both orders are one entry, and writing it again would clear
    // its primary flag.
    if (typeA != typeB)
        table.entries[typeB][typeA] = { &CreateContact<T>, &DestroyContact, false };
}

// The fixed creation table; built at compile time so it is complete before any contact.
constexpr RegisterTable MakeRegisters()
{
    // Value initialisation leaves pairs that are not added below, such as edge against edge or
    // chain against chain, with null functions. b2Contact::Create reads that as a pair that never
    // collides.
    RegisterTable table{};
    // The first type in each line becomes fixture A and must match the casts in that class's
    // Evaluate. Swapping the two types here without changing Evaluate would cast a shape to the
    // wrong class.
    Add<b2CircleContact>(table, b2Shape::e_circle, b2Shape::e_circle);
    Add<b2PolygonAndCircleContact>(table, b2Shape::e_polygon, b2Shape::e_circle);
    Add<b2PolygonContact>(table, b2Shape::e_polygon, b2Shape::e_polygon);
    Add<b2EdgeAndCircleContact>(table, b2Shape::e_edge, b2Shape::e_circle);
    Add<b2EdgeAndPolygonContact>(table, b2Shape::e_edge, b2Shape::e_polygon);
    Add<b2ChainAndCircleContact>(table, b2Shape::e_chain, b2Shape::e_circle);
    Add<b2ChainAndPolygonContact>(table, b2Shape::e_chain, b2Shape::e_polygon);
    Add<b2CapsuleContact>(table, b2Shape::e_capsule, b2Shape::e_capsule);
    Add<b2CapsuleAndCircleContact>(table, b2Shape::e_capsule, b2Shape::e_circle);
    Add<b2PolygonAndCapsuleContact>(table, b2Shape::e_polygon, b2Shape::e_capsule);
    Add<b2EdgeAndCapsuleContact>(table, b2Shape::e_edge, b2Shape::e_capsule);
    Add<b2ChainAndCapsuleContact>(table, b2Shape::e_chain, b2Shape::e_capsule);
    return table;
}
constexpr RegisterTable kRegisters = MakeRegisters();
}

// Contact classes.

#define ORVEX_B2_CONTACT_BOILERPLATE(Name)                                                                               \
    b2Contact* Name::Create(b2Fixture* fixtureA, int32_t indexA, b2Fixture* fixtureB, int32_t indexB, b2BlockAllocator* allocator) \
    {                                                                                                                    \
        return CreateContact<Name>(fixtureA, indexA, fixtureB, indexB, allocator);                                      \
    }                                                                                                                    \
    void Name::Destroy(b2Contact* contact, b2BlockAllocator* allocator) { DestroyContact(contact, allocator); }          \
    Name::Name(b2Fixture* fixtureA, int32_t indexA, b2Fixture* fixtureB, int32_t indexB)                                \
        : b2Contact(fixtureA, indexA, fixtureB, indexB)                                                                  \
    {                                                                                                                    \
    }
// Defines Create, Destroy and the constructor of each class; Evaluate is written by hand further
// down. The register table points at CreateContact and DestroyContact directly, so a new class
// needs both a line here and an Add line in MakeRegisters.
ORVEX_B2_CONTACT_BOILERPLATE(b2CircleContact)
ORVEX_B2_CONTACT_BOILERPLATE(b2PolygonAndCircleContact)
ORVEX_B2_CONTACT_BOILERPLATE(b2PolygonContact)
ORVEX_B2_CONTACT_BOILERPLATE(b2EdgeAndCircleContact)
ORVEX_B2_CONTACT_BOILERPLATE(b2EdgeAndPolygonContact)
ORVEX_B2_CONTACT_BOILERPLATE(b2ChainAndCircleContact)
ORVEX_B2_CONTACT_BOILERPLATE(b2ChainAndPolygonContact)
ORVEX_B2_CONTACT_BOILERPLATE(b2CapsuleContact)
ORVEX_B2_CONTACT_BOILERPLATE(b2CapsuleAndCircleContact)
ORVEX_B2_CONTACT_BOILERPLATE(b2PolygonAndCapsuleContact)
ORVEX_B2_CONTACT_BOILERPLATE(b2EdgeAndCapsuleContact)
ORVEX_B2_CONTACT_BOILERPLATE(b2ChainAndCapsuleContact)
#undef ORVEX_B2_CONTACT_BOILERPLATE

void b2CircleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    b2CollideCircles(manifold, static_cast<const b2CircleShape*>(m_fixtureA->GetShape()), xfA,
        static_cast<const b2CircleShape*>(m_fixtureB->GetShape()), xfB);
}

// The manifold is expressed with the polygon as A and the circle as B, whichever order the
// broad-phase reported them in.
void b2PolygonAndCircleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    b2CollidePolygonAndCircle(manifold, static_cast<const b2PolygonShape*>(m_fixtureA->GetShape()), xfA,
        static_cast<const b2CircleShape*>(m_fixtureB->GetShape()), xfB);
}

// Two polygons with at most the default skin take the plain polygon path. If either one is
// rounder, for example a box of radius 0.25 against an ordinary box, both go through the rounded
// version, which can also produce a one-point manifold between two corners.
void b2PolygonContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    const b2PolygonShape* polygonA = static_cast<const b2PolygonShape*>(m_fixtureA->GetShape());
    const b2PolygonShape* polygonB = static_cast<const b2PolygonShape*>(m_fixtureB->GetShape());
    const float polygonRadius = b2PolygonRadius();
    if (polygonA->m_radius <= polygonRadius && polygonB->m_radius <= polygonRadius)
        b2CollidePolygons(manifold, polygonA, xfA, polygonB, xfB);
    else
        b2CollideRoundedPolygons(manifold, polygonA, xfA, polygonB, xfB);
}

void b2EdgeAndCircleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    b2CollideEdgeAndCircle(manifold, static_cast<const b2EdgeShape*>(m_fixtureA->GetShape()), xfA,
        static_cast<const b2CircleShape*>(m_fixtureB->GetShape()), xfB);
}

void b2EdgeAndPolygonContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    b2CollideEdgeAndPolygon(manifold, static_cast<const b2EdgeShape*>(m_fixtureA->GetShape()), xfA,
        static_cast<const b2PolygonShape*>(m_fixtureB->GetShape()), xfB);
}

// m_indexA names the chain child. It was swapped together with the fixtures in b2Contact::Create,
// so it belongs to the chain even if the chain was reported second.
void b2ChainAndCircleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    const b2EdgeShape edge = ChainChildEdge(m_fixtureA->GetShape(), m_indexA);
    b2CollideEdgeAndCircle(manifold, &edge, xfA, static_cast<const b2CircleShape*>(m_fixtureB->GetShape()), xfB);
}

// Chooses by radius, as b2PolygonContact does. With default skins the child is an edge with its
// ghost vertices; with a larger radius on either side it becomes a two-vertex polygon without
// them, because the rounded function takes polygons.
void b2ChainAndPolygonContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    const b2Shape* chain = m_fixtureA->GetShape();
    const b2PolygonShape* polygon = static_cast<const b2PolygonShape*>(m_fixtureB->GetShape());
    const float polygonRadius = b2PolygonRadius();
    if (chain->m_radius <= polygonRadius && polygon->m_radius <= polygonRadius)
    {
        const b2EdgeShape edge = ChainChildEdge(chain, m_indexA);
        b2CollideEdgeAndPolygon(manifold, &edge, xfA, polygon, xfB);
    }
    else
    {
        const b2PolygonShape segment = ChainChildPolygon(chain, m_indexA);
        b2CollideRoundedPolygons(manifold, &segment, xfA, polygon, xfB);
    }
}

void b2CapsuleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    const b2PolygonShape capsuleA = CapsulePolygon(m_fixtureA->GetShape());
    const b2PolygonShape capsuleB = CapsulePolygon(m_fixtureB->GetShape());
    b2CollideRoundedPolygons(manifold, &capsuleA, xfA, &capsuleB, xfB);
}

// A capsule is a segment with a radius, so the polygon and circle routine handles it once the core
// is a two-vertex polygon: the sides act as faces and the ends as corners.
void b2CapsuleAndCircleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    const b2PolygonShape capsule = CapsulePolygon(m_fixtureA->GetShape());
    b2CollidePolygonAndCircle(manifold, &capsule, xfA, static_cast<const b2CircleShape*>(m_fixtureB->GetShape()), xfB);
}

// The polygon is fixture A here, so the capsule is built from fixture B, unlike in the capsule and
// circle case.
void b2PolygonAndCapsuleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    const b2PolygonShape capsule = CapsulePolygon(m_fixtureB->GetShape());
    b2CollideRoundedPolygons(manifold, static_cast<const b2PolygonShape*>(m_fixtureA->GetShape()), xfA, &capsule, xfB);
}

// The edge goes in as a bare segment with its radius, so ghost vertices set on the edge shape play
// no part against capsules.
void b2EdgeAndCapsuleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    const b2PolygonShape edge = EdgePolygon(m_fixtureA->GetShape());
    const b2PolygonShape capsule = CapsulePolygon(m_fixtureB->GetShape());
    b2CollideRoundedPolygons(manifold, &edge, xfA, &capsule, xfB);
}

void b2ChainAndCapsuleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    const b2PolygonShape segment = ChainChildPolygon(m_fixtureA->GetShape(), m_indexA);
    const b2PolygonShape capsule = CapsulePolygon(m_fixtureB->GetShape());
    b2CollideRoundedPolygons(manifold, &segment, xfA, &capsule, xfB);
}

// Base.

const b2ContactRegister& b2Contact::GetRegister(b2Shape::Type typeA, b2Shape::Type typeB)
{
    // The types index the table directly, and e_typeCount itself is already out of range. The
    // entry returned may be an empty one, so callers that create must test createFcn.
    assert(typeA >= 0 && typeA < b2Shape::e_typeCount && typeB >= 0 && typeB < b2Shape::e_typeCount);
    return kRegisters.entries[typeA][typeB];
}

// Returns null when the two shape types have no contact class. Otherwise the new contact may hold
// the fixtures in the opposite order from the arguments, so callers must read them back from the
// contact.
b2Contact* b2Contact::Create(b2Fixture* fixtureA, int32_t indexA, b2Fixture* fixtureB, int32_t indexB, b2BlockAllocator* allocator)
{
    const b2ContactRegister& entry = GetRegister(fixtureA->GetType(), fixtureB->GetType());
    if (entry.createFcn == nullptr)
        return nullptr;
    if (entry.primary)
        return entry.createFcn(fixtureA, indexA, fixtureB, indexB, allocator);
    // Each child index moves with its fixture. Swapping only the fixtures would make a chain
    // contact evaluate the wrong segment.
    return entry.createFcn(fixtureB, indexB, fixtureA, indexA, allocator);
}

// Expects the contact to be out of the manager's list and both body lists already, as
// b2ContactManager::Destroy arranges. Both fixtures must still exist, since their types select the
// destroy function.
void b2Contact::Destroy(b2Contact* contact, b2BlockAllocator* allocator)
{
    // Read before destroyFcn runs, which releases the memory that holds these pointers.
    b2Fixture* fixtureA = contact->m_fixtureA;
    b2Fixture* fixtureB = contact->m_fixtureB;
    // Bodies that were resting on each other must wake when the support goes, or a sleeping body
    // would stay hanging in place. A contact without points carried no load and wakes nobody.
    if (contact->m_manifold.pointCount > 0 && !fixtureA->IsSensor() && !fixtureB->IsSensor())
    {
        fixtureA->GetBody()->SetAwake(true);
        fixtureB->GetBody()->SetAwake(true);
    }
    const b2ContactRegister& entry = GetRegister(fixtureA->GetType(), fixtureB->GetType());
    entry.destroyFcn(contact, allocator);
}

// Starts enabled and not touching, so the first Update that finds points reports BeginContact. The
// list nodes stay empty until AddPair links them.
b2Contact::b2Contact(b2Fixture* fixtureA, int32_t indexA, b2Fixture* fixtureB, int32_t indexB)
{
    m_flags = e_enabledFlag;
    m_fixtureA = fixtureA;
    m_fixtureB = fixtureB;
    m_indexA = indexA;
    m_indexB = indexB;
    // The first update copies the manifold as the old one: start it fully defined.
    std::memset(&m_manifold, 0, sizeof(m_manifold));
    m_manifold.pointCount = 0;
    m_prev = nullptr;
    m_next = nullptr;
    m_nodeA = b2ContactEdge{ nullptr, nullptr, nullptr, nullptr };
    m_nodeB = b2ContactEdge{ nullptr, nullptr, nullptr, nullptr };
    m_toiCount = 0;
    m_toi = 1.0f;
    // Mixed once at creation. Update refreshes the radii but not friction or restitution, so a
    // later change on a fixture does not reach an existing contact through it.
    m_friction = b2MixFriction(fixtureA->m_friction, fixtureB->m_friction);
    m_restitution = b2MixRestitution(fixtureA->m_restitution, fixtureB->m_restitution);
    m_tangentSpeed = 0.0f;
    // Kept in the contact so that GetWorldManifold uses the radii that belong to the stored
    // manifold rather than whatever the shapes hold now.
    m_radiusA = fixtureA->GetShape()->m_radius;
    m_radiusB = fixtureB->GetShape()->m_radius;
    m_listenerData = nullptr;
    m_listenerIndex = 0;
    m_listenerStamp = ~uint64_t(0);
}

// The stored manifold is in local coordinates and is placed with the bodies' current transforms,
// so the result follows bodies that have moved since the last Update.
void b2Contact::GetWorldManifold(b2WorldManifold* worldManifold) const
{
    const b2Body* bodyA = m_fixtureA->GetBody();
    const b2Body* bodyB = m_fixtureB->GetBody();
    worldManifold->Initialize(&m_manifold, bodyA->GetTransform(), m_radiusA, bodyB->GetTransform(), m_radiusB);
}

// Runs in a fixed order: copy the old manifold, compute the new one, carry impulses over, set the
// touching flag, then call the listener. The copy must come first because Evaluate writes into
// m_manifold, and the flag must be set before the callbacks so that they see the new state.
void b2Contact::Update(b2ContactListener* listener)
{
    // The old manifold travels with the radii it was evaluated with.
    const b2Manifold oldManifold = m_manifold;

    // Disabling lasts one step unless the engine keeps the contact disabled.
    if ((m_flags & e_keptDisabledFlag) == 0)
        m_flags |= e_enabledFlag;

    bool touching;
    const bool wasTouching = (m_flags & e_touchingFlag) != 0;
    const bool sensor = m_fixtureA->IsSensor() || m_fixtureB->IsSensor();
    b2Body* bodyA = m_fixtureA->GetBody();
    b2Body* bodyB = m_fixtureB->GetBody();
    const b2Transform& xfA = bodyA->GetTransform();
    const b2Transform& xfB = bodyB->GetTransform();

    // A sensor needs only a yes or no, so it uses the overlap test and keeps zero points. It
    // therefore gives the solver nothing to push on, gets no PreSolve and wakes no body here, but
    // still reports begin and end.
    if (sensor)
    {
        touching = b2TestOverlap(m_fixtureA->GetShape(), m_indexA, m_fixtureB->GetShape(), m_indexB, xfA, xfB);
        m_manifold.pointCount = 0;
    }
    else
    {
        // Read again on each update, as a shape's radius can change while the contact lives.
        m_radiusA = m_fixtureA->GetShape()->m_radius;
        m_radiusB = m_fixtureB->GetShape()->m_radius;
        Evaluate(&m_manifold, xfA, xfB);
        touching = m_manifold.pointCount > 0;

        // Carry the impulses of matching points over, for warm starting.
        for (int32_t i = 0; i < m_manifold.pointCount; ++i)
        {
            b2ManifoldPoint* point = m_manifold.points + i;
            point->normalImpulse = 0.0f;
            point->tangentImpulse = 0.0f;
            // Points are matched by feature id, not by position in the array. If the old ids were
            // 5 and 9 and the new ones are 9 and 12, the first new point takes the impulses of old
            // point 9 and the second starts from zero. Old impulses on a point whose features no
            // longer touch would push in the wrong place.
            for (int32_t j = 0; j < oldManifold.pointCount; ++j)
            {
                if (oldManifold.points[j].id.key == point->id.key)
                {
                    point->normalImpulse = oldManifold.points[j].normalImpulse;
                    point->tangentImpulse = oldManifold.points[j].tangentImpulse;
                    break;
                }
            }
        }
        // Only a change wakes the bodies. Waking them on every touching update would keep a
        // resting stack from ever falling asleep.
        if (touching != wasTouching)
        {
            bodyA->SetAwake(true);
            bodyB->SetAwake(true);
        }
    }

    if (touching)
        m_flags |= e_touchingFlag;
    else
        m_flags &= ~e_touchingFlag;

    if (listener != nullptr)
    {
        // Begin and end fire on a transition, while PreSolve fires on every update of a touching
        // solid contact. On the first touching update BeginContact therefore comes before
        // PreSolve.
        if (!wasTouching && touching)
            listener->BeginContact(this);
        if (wasTouching && !touching)
            listener->EndContact(this);
        if (!sensor && touching)
            listener->PreSolve(this, &oldManifold);
    }
}

// Manager.

b2ContactManager::b2ContactManager()
    : m_contactList(nullptr), m_contactCount(0), m_contactFilter(b2GetDefaultContactFilter()),
      m_contactListener(b2GetDefaultContactListener()), m_allocator(nullptr), m_suppressPairs(false)
{
}

// Unlinks the contact from three lists, the manager's and one for each body, and then frees it.
// The caller must fetch GetNext beforehand if it is walking a list.
void b2ContactManager::Destroy(b2Contact* contact)
{
    b2Fixture* fixtureA = contact->GetFixtureA();
    b2Fixture* fixtureB = contact->GetFixtureB();
    b2Body* bodyA = fixtureA->GetBody();
    b2Body* bodyB = fixtureB->GetBody();

    // Called while the contact is still linked and whole, so the listener can read its fixtures
    // and manifold. A contact that is not touching gets no call, which keeps begin and end paired.
    if (m_contactListener != nullptr && contact->IsTouching())
        m_contactListener->EndContact(contact);

    if (contact->m_prev != nullptr)
        contact->m_prev->m_next = contact->m_next;
    if (contact->m_next != nullptr)
        contact->m_next->m_prev = contact->m_prev;
    // Removing the head of X, Y makes Y the head, and Y's m_prev has just become null. The two
    // body lists below follow the same pattern.
    if (contact == m_contactList)
        m_contactList = contact->m_next;

    // The nodes are members of the contact itself, so a body left pointing at one would hold a
    // dangling pointer once the block is freed.
    if (contact->m_nodeA.prev != nullptr)
        contact->m_nodeA.prev->next = contact->m_nodeA.next;
    if (contact->m_nodeA.next != nullptr)
        contact->m_nodeA.next->prev = contact->m_nodeA.prev;
    if (&contact->m_nodeA == bodyA->m_contactList)
        bodyA->m_contactList = contact->m_nodeA.next;

    if (contact->m_nodeB.prev != nullptr)
        contact->m_nodeB.prev->next = contact->m_nodeB.next;
    if (contact->m_nodeB.next != nullptr)
        contact->m_nodeB.next->prev = contact->m_nodeB.prev;
    if (&contact->m_nodeB == bodyB->m_contactList)
        bodyB->m_contactList = contact->m_nodeB.next;

    // Comes last because everything above reads the contact. From here on the pointer is invalid.
    b2Contact::Destroy(contact, m_allocator);
    --m_contactCount;
}

// Updates existing contacts and destroys outdated ones; new ones come from FindNewContacts. A
// contact whose shapes do not touch survives as long as its proxies overlap.
void b2ContactManager::Collide()
{
    b2Contact* contact = m_contactList;
    while (contact != nullptr)
    {
        b2Fixture* fixtureA = contact->GetFixtureA();
        b2Fixture* fixtureB = contact->GetFixtureB();
        const int32_t indexA = contact->GetChildIndexA();
        const int32_t indexB = contact->GetChildIndexB();
        b2Body* bodyA = fixtureA->GetBody();
        b2Body* bodyB = fixtureB->GetBody();

        // Filtering is repeated only when the flag asks for it. The check comes before the sleep
        // test, so a contact between sleeping bodies is dropped too if it is no longer allowed.
        if (contact->m_flags & b2Contact::e_filterFlag)
        {
            if (!bodyB->ShouldCollide(bodyA)
                || (m_contactFilter != nullptr && !m_contactFilter->ShouldCollide(fixtureA, fixtureB)))
            {
                b2Contact* doomed = contact;
                // The successor is read first, since Destroy frees the contact that holds the
                // link.
                contact = doomed->GetNext();
                Destroy(doomed);
                continue;
            }
            contact->m_flags &= ~b2Contact::e_filterFlag;
        }

        // Static bodies never count as active. A sleeping box on static ground is skipped and
        // keeps its last manifold and touching flag, so no EndContact is reported merely because
        // the box fell asleep.
        const bool activeA = bodyA->IsAwake() && bodyA->m_type != b2_staticBody;
        const bool activeB = bodyB->IsAwake() && bodyB->m_type != b2_staticBody;
        if (!activeA && !activeB)
        {
            contact = contact->GetNext();
            continue;
        }

        const int32_t proxyIdA = fixtureA->m_proxies[indexA].proxyId;
        const int32_t proxyIdB = fixtureB->m_proxies[indexB].proxyId;
        // Proxies that no longer overlap cannot have touching shapes, so the contact goes without
        // being evaluated; Destroy reports EndContact if it was still touching.
        if (!m_broadPhase.TestOverlap(proxyIdA, proxyIdB))
        {
            b2Contact* doomed = contact;
            contact = doomed->GetNext();
            Destroy(doomed);
            continue;
        }

        contact->Update(m_contactListener);
        contact = contact->GetNext();
    }
}

// The broad-phase calls AddPair on this manager for each candidate pair it finds.
void b2ContactManager::FindNewContacts()
{
    m_broadPhase.UpdatePairs(this);
}

// Consumes the pending pairs without making contacts: AddPair returns at once while the flag is
// set. The flag must be cleared again afterwards, or FindNewContacts would create nothing.
void b2ContactManager::FlushPairs()
{
    m_suppressPairs = true;
    m_broadPhase.UpdatePairs(this);
    m_suppressPairs = false;
}

// Both pointers must be b2FixtureProxy objects, as the casts are unchecked. A pair may be reported
// again while its contact exists, so duplicates are expected and dropped here.
void b2ContactManager::AddPair(void* proxyUserDataA, void* proxyUserDataB)
{
    if (m_suppressPairs)
        return;

    b2FixtureProxy* proxyA = static_cast<b2FixtureProxy*>(proxyUserDataA);
    b2FixtureProxy* proxyB = static_cast<b2FixtureProxy*>(proxyUserDataB);
    b2Fixture* fixtureA = proxyA->fixture;
    b2Fixture* fixtureB = proxyB->fixture;
    const int32_t indexA = proxyA->childIndex;
    const int32_t indexB = proxyB->childIndex;
    b2Body* bodyA = fixtureA->GetBody();
    b2Body* bodyB = fixtureB->GetBody();

    // Fixtures of one body move together and never collide with each other.
    if (bodyA == bodyB)
        return;

    // A contact sits in the lists of both its bodies, so searching one of them is enough. This
    // runs before the filter, so the user's callback is not asked about pairs that already have a
    // contact.
    for (b2ContactEdge* edge = bodyB->GetContactList(); edge != nullptr; edge = edge->next)
    {
        if (edge->other != bodyA)
            continue;
        const b2Fixture* fA = edge->contact->GetFixtureA();
        const b2Fixture* fB = edge->contact->GetFixtureB();
        const int32_t iA = edge->contact->GetChildIndexA();
        const int32_t iB = edge->contact->GetChildIndexB();
        if (fA == fixtureA && fB == fixtureB && iA == indexA && iB == indexB)
            return;
        // The stored order may be the reverse of the reported one, because Create puts, say, the
        // polygon before the circle. Child indices are compared as well, since a body can touch
        // several children of the same chain, each with its own contact.
        if (fA == fixtureB && fB == fixtureA && iA == indexB && iB == indexA)
            return;
    }

    if (!bodyB->ShouldCollide(bodyA))
        return;
    if (m_contactFilter != nullptr && !m_contactFilter->ShouldCollide(fixtureA, fixtureB))
        return;

    b2Contact* contact = b2Contact::Create(fixtureA, indexA, fixtureB, indexB, m_allocator);
    if (contact == nullptr)
        return;
    contact->m_flags |= b2Contact::e_newFlag;

    // The contact's own fixture order decides which body list holds which edge.
    fixtureA = contact->GetFixtureA();
    fixtureB = contact->GetFixtureB();
    // The bodies must follow the swapped fixtures. With the old ones, m_nodeA would land in body
    // B's list, and the head comparison in Destroy would miss it.
    bodyA = fixtureA->GetBody();
    bodyB = fixtureB->GetBody();

    contact->m_prev = nullptr;
    contact->m_next = m_contactList;
    if (m_contactList != nullptr)
        m_contactList->m_prev = contact;
    m_contactList = contact;

    // Each node names the body on the far side, so walking a body's list yields its neighbours
    // through other. AddPair's duplicate search depends on this.
    contact->m_nodeA.contact = contact;
    contact->m_nodeA.other = bodyB;
    contact->m_nodeA.prev = nullptr;
    contact->m_nodeA.next = bodyA->m_contactList;
    if (bodyA->m_contactList != nullptr)
        bodyA->m_contactList->prev = &contact->m_nodeA;
    bodyA->m_contactList = &contact->m_nodeA;

    contact->m_nodeB.contact = contact;
    contact->m_nodeB.other = bodyA;
    contact->m_nodeB.prev = nullptr;
    contact->m_nodeB.next = bodyB->m_contactList;
    if (bodyB->m_contactList != nullptr)
        bodyB->m_contactList->prev = &contact->m_nodeB;
    bodyB->m_contactList = &contact->m_nodeB;

    // A sensor wakes nothing unless it sits on a static body (a static sensor moved onto a
    // sleeping body must report it).
    const bool sensorA = fixtureA->IsSensor();
    const bool sensorB = fixtureB->IsSensor();
    // A sensor on a dynamic body passing a sleeping box wakes neither body; the same sensor on a
    // static body wakes both, and the awake box then lets Collide update the contact.
    if ((!sensorA && !sensorB) || (sensorA && bodyA->m_type == b2_staticBody) || (sensorB && bodyB->m_type == b2_staticBody))
    {
        bodyA->SetAwake(true);
        bodyB->SetAwake(true);
    }

    // Reached only once the contact is linked into all three lists, and matched by the decrement
    // in Destroy.
    ++m_contactCount;
}
