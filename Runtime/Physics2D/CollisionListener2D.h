// CollisionListener2D: receives the 2D world's contact events during a step, keeps one record
// per pair of touching colliders with the geometry of their contacts, tracks each pair through
// Enter, Stay and Exit, and after the step turns the records into "OnCollisionEnter2D" ...
// "OnTriggerExit2D" for the game objects of both colliders and of their bodies. It also runs
// the effectors' contact hooks from the same events. Main thread (the world's thread).
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Physics2D/ColliderPairMap.h"
#include "Runtime/Physics2D/Library/b2WorldCallbacks.h"

class b2Contact;
class b2Fixture;
class Collider2D;
class Rigidbody2D;

enum CollisionState2D : int32_t
{
    kCollisionNone = 0,
    kCollisionEnter = 1,
    kCollisionExit = 2,
    kCollisionEnterExit = 3, // entered and left within one step
    kCollisionStay = 4,
};

// One library contact between the two colliders of a pair.
struct ContactEntry2D
{
    bool ended = false;
    bool enabled = false;
    b2Fixture* fixtureA = nullptr; // of the pair's first collider
    b2Fixture* fixtureB = nullptr;
    int32_t childA = 0;
    int32_t childB = 0;
    int32_t pointCount = 0;
    Vector2f normal = Vector2f(0, 0); // from the second collider towards the first
    Vector2f points[2] = { Vector2f(0, 0), Vector2f(0, 0) };
    // Velocity of the second body at the point minus that of the first body.
    Vector2f relativeVelocities[2] = { Vector2f(0, 0), Vector2f(0, 0) };
    float separations[2] = { 0, 0 };
    float normalImpulses[2] = { 0, 0 };
    float tangentImpulses[2] = { 0, 0 };
};

// The record of one touching pair (also the message argument of the collision messages).
struct CollisionRecord2D
{
    dynamic_array<ContactEntry2D> contacts{ kMemPhysics2D };
    int32_t state = kCollisionNone;
    int32_t touchingCount = 0;
    // Kept by instance ID (0 for none): a body may go while its record waits for delivery.
    int32_t rigidbodyA = 0;
    int32_t rigidbodyB = 0;
    Collider2D* colliderA = nullptr;
    Collider2D* colliderB = nullptr;
    int32_t colliderAID = 0;
    int32_t colliderBID = 0;
    bool enabled = false;
    bool trigger = false;
    bool removed = false;
    // The collider whose view a Collision2D is built from during delivery.
    Collider2D* receiver = nullptr;
};

class CollisionListener2D : public b2ContactListener
{
public:
    CollisionListener2D();
    ~CollisionListener2D() override;

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

    // Delivers (when send) and advances every record, or only those of the filter collider.
    void Dispatch(Collider2D* filterCollider, bool send);
    // Erases every record of the collider without messages.
    void ForgetCollider(Collider2D* collider);
    // Marks every record of the collider removed, with state Stay (a rebuild is under way).
    void MarkColliderRemoved(Collider2D* collider);

    size_t GetPairCount() const { return m_Pairs.size(); }
    CollisionRecord2D* FindPair(Collider2D* a, Collider2D* b) { return m_Pairs.Find(MakeColliderPair(a, b)); }

private:
    ContactEntry2D* FindEntry(CollisionRecord2D& record, b2Contact* contact, bool create);
    // The record and entry of a contact through the slot the contact keeps them in, when the
    // map's storage has not moved since and the entry there is still the contact's (an entry
    // leaving a record moves the last one into its place; an erased pair leaves its slot empty
    // or to another pair); else through the map and the record's entries (remembered in the
    // slot). Null for a contact whose pair has no record, or no entry when create is false.
    ContactEntry2D* FindContactEntry(b2Contact* contact, Collider2D* colliderA, Collider2D* colliderB, bool create,
                                     CollisionRecord2D*& record);
    uint64_t GetLookupStamp() const { return m_Pairs.GetStorageGeneration(); }
    void Deliver(dynamic_array<CollisionRecord2D>& list, size_t count);

    ColliderPairMap<CollisionRecord2D> m_Pairs;
    // The pairs that entered, left or were marked removed since the last full walk: without a
    // delivery only these have anything to advance, the others stay as they are.
    dynamic_array<ColliderPair> m_Unsettled{ kMemPhysics2D };
    // The copies of the last delivery, kept so that the next step's copies reuse their
    // contact arrays instead of allocating one per touching pair; only the first of the
    // deliveries a handler may start from within another uses them.
    dynamic_array<CollisionRecord2D> m_Delivery{ kMemPhysics2D };
    bool m_Delivering = false;
};

// The contact points of a record as the receiver sees them (one per point of every entry, in
// entry and point order), for the script binding: point, normal, relative velocity,
// separation, normal and tangent impulse, the four instance IDs and the enabled flag.
struct ContactPoint2DData
{
    Vector2f point;
    Vector2f normal;
    Vector2f relativeVelocity;
    float separation;
    float normalImpulse;
    float tangentImpulse;
    int32_t collider;
    int32_t otherCollider;
    int32_t rigidbody;
    int32_t otherRigidbody;
    int32_t enabled;
};
// Collision2D's values from the receiver's view (the receiver is the record's receiver).
struct Collision2DData
{
    int32_t collider;      // the other collider
    int32_t otherCollider; // the receiving collider
    int32_t rigidbody;     // the other rigidbody (0 for none)
    int32_t otherRigidbody;
    Vector2f relativeVelocity;
    bool enabled;
    dynamic_array<ContactPoint2DData> contacts{ kMemTempAlloc };
};
void BuildCollision2DData(const CollisionRecord2D& record, Collision2DData& out);
