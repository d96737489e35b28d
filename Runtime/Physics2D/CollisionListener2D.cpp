/*
 * Turns the physics library's contact callbacks into Enter, Stay and Exit messages for game
 * objects. The callbacks keep one record per touching collider pair in m_Pairs, counting its
 * contacts and holding their points and impulses. Dispatch then advances the records' states,
 * copies those due a message into a separate list and hands that to Deliver, so handlers run after
 * the walk over the map. BuildCollision2DData turns a copied record into one receiver's view.
 * m_Unsettled lists pairs whose state changed, so that an unfiltered dispatch without delivery
 * need not visit the rest.
 */
#include "Runtime/Physics2D/CollisionListener2D.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Library/b2Body.h"
#include "Runtime/Physics2D/Library/b2Contact.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace collisionlistener2d_detail
{
// The body is taken from the first fixture, so a collider without fixtures has no rigidbody here,
// and neither has one whose body carries no owner.
Rigidbody2D* RigidbodyOfCollider(const Collider2D* collider)
{
    if (collider == nullptr || collider->GetFixtures().empty())
        return nullptr;
    b2BodyOwner* owner = collider->GetFixtures()[0]->GetBody()->GetUserData();
    return owner != nullptr ? static_cast<Rigidbody2D*>(owner) : nullptr;
}

int32_t IDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

Collider2D* ColliderOfFixture(const b2Fixture* fixture)
{
    return static_cast<Collider2D*>(fixture->GetUserData());
}

// Velocity of a body at a world point: v + w x (p - centre of mass).
Vector2f VelocityAt(const b2Body* body, const b2Vec2& p)
{
    const b2Vec2 r = p - body->GetWorldCenter();
    // For example, turning at 2 rad/s adds (-2, 0) at a point one unit above the centre.
    const b2Vec2 v = body->GetLinearVelocity() + b2Cross(body->GetAngularVelocity(), r);
    return Vector2f(v.x, v.y);
}

// Whether any component class takes one of the six 2D contact messages (the test the
// delivery's SendMessage makes for each component). Without one a delivery would reach
// nobody, so its copies are not made.
bool AnyComponentTakesContactMessages()
{
    const MessageHandler& handler = GetMessageHandler();
    const RuntimeTypeInfo* component = Component::GetTypeStatic();
    // When the handler or the type can't answer yet, the reply is yes: needless copies only cost
    // time, while a wrong no would lose messages.
    if (!handler.IsInitialized() || component == nullptr || !component->HasValidRuntimeTypeIndex())
        return true;
    const MessageIdentifier* const messages[] = { &Messages::kCollisionEnter2D, &Messages::kCollisionStay2D, &Messages::kCollisionExit2D,
                                                  &Messages::kTriggerEnter2D,   &Messages::kTriggerStay2D,   &Messages::kTriggerExit2D };
    // Component and its derived types are taken as one run of indices: index 10 with a count of 5
    // checks 10 to 14.
    const uint32_t end = component->runtimeTypeIndex + component->descendantCount;
    for (uint32_t index = component->runtimeTypeIndex; index < end; ++index)
        for (const MessageIdentifier* message : messages)
            if (handler.HasMessageCallback(index, *message))
                return true;
    return false;
}

// The live collider with this ID, when it is still the one the record names.
Collider2D* LiveCollider(Collider2D* collider, int32_t id)
{
    // The pointer is only compared, not read, since its object may be gone. The look-up by ID also
    // rejects a different object that now lives at the same address.
    return collider != nullptr && Object::IDToPointer(id) == collider ? collider : nullptr;
}
} // namespace collisionlistener2d_detail

CollisionListener2D::CollisionListener2D() : m_Pairs(kMemPhysics2D) {}
CollisionListener2D::~CollisionListener2D() = default;

// Runs once per fixture contact, while messages go out per collider pair, so touchingCount counts
// the contacts: two colliders touching through three contacts share one record with a count of 3,
// and only the first of them makes an Enter.
void CollisionListener2D::BeginContact(b2Contact* contact)
{
    using namespace collisionlistener2d_detail;
    Collider2D* colliderA = ColliderOfFixture(contact->GetFixtureA());
    Collider2D* colliderB = ColliderOfFixture(contact->GetFixtureB());
    if (colliderA == nullptr || colliderB == nullptr)
        return;
    // The effectors get the contact first, so an enabled flag they change is the one the record
    // copies below.
    EffectorContactBegin(*colliderA, *contact);
    EffectorContactBegin(*colliderB, *contact);

    const ColliderPair key = MakeColliderPair(colliderA, colliderB);
    bool inserted = false;
    CollisionRecord2D& record = m_Pairs.FindOrInsert(key, &inserted);
    const bool trigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
    if (inserted)
    {
        record.touchingCount = 1;
        record.enabled = contact->IsEnabled();
        record.state = kCollisionEnter;
        record.trigger = trigger;
        // Taken from the key and not from the contact, whose fixtures may come in the other order.
        // The entries' normals rely on colliderA being the key's first.
        record.colliderA = key.first;
        record.colliderB = key.second;
        record.colliderAID = IDOf(key.first);
        record.colliderBID = IDOf(key.second);
        record.rigidbodyA = IDOf(RigidbodyOfCollider(key.first));
        record.rigidbodyB = IDOf(RigidbodyOfCollider(key.second));
        // Listed on insertion, so the later change from Enter to EnterExit needs no second
        // listing.
        m_Unsettled.push_back(key);
        return;
    }
    record.enabled = contact->IsEnabled();
    record.trigger = trigger;
    ++record.touchingCount;
    // A pair that parted and met again before the dispatch goes back to the state it had, so no
    // Exit is sent for the gap. A removed record's state is left for Dispatch to settle.
    if (!record.removed)
    {
        if (record.state == kCollisionExit)
            record.state = kCollisionStay;
        else if (record.state == kCollisionEnterExit)
            record.state = kCollisionEnter;
    }
}

namespace collisionlistener2d_detail
{
// The key of a contact's entry: its fixtures and children in the record's collider order.
struct ContactEntryKey2D
{
    b2Fixture* first;
    b2Fixture* second;
    int32_t firstChild;
    int32_t secondChild;

    ContactEntryKey2D(const CollisionRecord2D& record, b2Contact* contact)
    {
        // The fixtures and their child indices swap together, so a contact gives the same key
        // whichever way round the library holds it. The children are needed because a chain
        // fixture has one per edge, each with its own contact.
        const bool aIsFirst = ColliderOfFixture(contact->GetFixtureA()) == record.colliderA;
        first = aIsFirst ? contact->GetFixtureA() : contact->GetFixtureB();
        second = aIsFirst ? contact->GetFixtureB() : contact->GetFixtureA();
        firstChild = aIsFirst ? contact->GetChildIndexA() : contact->GetChildIndexB();
        secondChild = aIsFirst ? contact->GetChildIndexB() : contact->GetChildIndexA();
    }
    bool Matches(const ContactEntry2D& entry) const
    {
        return entry.fixtureA == first && entry.fixtureB == second && entry.childA == firstChild && entry.childB == secondChild;
    }
};
} // namespace collisionlistener2d_detail

ContactEntry2D* CollisionListener2D::FindEntry(CollisionRecord2D& record, b2Contact* contact, bool create)
{
    using namespace collisionlistener2d_detail;
    const ContactEntryKey2D key(record, contact);
    for (ContactEntry2D& entry : record.contacts)
        if (key.Matches(entry))
            return &entry;
    if (!create)
        return nullptr;
    ContactEntry2D& entry = record.contacts.push_back();
    entry = ContactEntry2D();
    entry.fixtureA = key.first;
    entry.fixtureB = key.second;
    entry.childA = key.firstChild;
    entry.childB = key.secondChild;
    return &entry;
}

// The last result is remembered on the contact as record, index and stamp, which can spare
// PostSolve the hash look-up and the scan after PreSolve. When the pair has a record but no entry
// and create is false, the result is null with record still set, which EndContact relies on.
ContactEntry2D* CollisionListener2D::FindContactEntry(b2Contact* contact, Collider2D* colliderA, Collider2D* colliderB, bool create,
                                                     CollisionRecord2D*& record)
{
    using namespace collisionlistener2d_detail;
    const uint64_t stamp = GetLookupStamp();
    if (contact->GetListenerStamp() == stamp)
    {
        CollisionRecord2D* kept = static_cast<CollisionRecord2D*>(contact->GetListenerData());
        const size_t index = size_t(contact->GetListenerIndex());
        // A matching stamp does not vouch for the index, because erase_swap_back moves the last
        // entry into a gap. If entry 0 of three is erased, the contact remembered at 2 is now out
        // of range and falls through to the search.
        if (index < kept->contacts.size() && ContactEntryKey2D(*kept, contact).Matches(kept->contacts[index]))
        {
            record = kept;
            return &kept->contacts[index];
        }
    }
    record = m_Pairs.Find(MakeColliderPair(colliderA, colliderB));
    if (record == nullptr)
        return nullptr;
    ContactEntry2D* entry = FindEntry(*record, contact, create);
    // The position is kept as an index because growing the contacts array can move its entries.
    if (entry != nullptr)
        contact->SetListenerSlot(record, int32_t(entry - record->contacts.data()), stamp);
    return entry;
}

void CollisionListener2D::PreSolve(b2Contact* contact, const b2Manifold*)
{
    using namespace collisionlistener2d_detail;
    Collider2D* colliderA = ColliderOfFixture(contact->GetFixtureA());
    Collider2D* colliderB = ColliderOfFixture(contact->GetFixtureB());
    if (colliderA == nullptr || colliderB == nullptr)
        return;
    // The library enables a contact again on each update before this callback, so one marked as
    // kept disabled has to be disabled afresh every time; its effectors are not asked.
    if ((contact->GetFlags() & b2Contact::e_keptDisabledFlag) != 0)
        contact->SetEnabled(false);
    else
    {
        EffectorContactPreSolve(*colliderA, *contact);
        EffectorContactPreSolve(*colliderB, *contact);
    }
    CollisionRecord2D* record = nullptr;
    ContactEntry2D* entry = FindContactEntry(contact, colliderA, colliderB, true, record);
    if (entry == nullptr)
        return;
    const bool enabled = contact->IsEnabled();
    record->enabled = enabled;
    entry->enabled = enabled;

    b2WorldManifold world;
    // The library leaves the world manifold untouched when the contact has no points, so it is
    // zeroed first to keep stray values out of the entry.
    world.normal.SetZero();
    world.points[0].SetZero();
    world.points[1].SetZero();
    world.separations[0] = world.separations[1] = 0.0f;
    contact->GetWorldManifold(&world);
    const b2Body* bodyA = contact->GetFixtureA()->GetBody();
    const b2Body* bodyB = contact->GetFixtureB()->GetBody();
    // The world normal points from fixture A to fixture B; the entry's points towards the
    // record's first collider.
    const bool aIsFirst = colliderA == record->colliderA;
    // With fixture A first and B to its right, the world normal (1, 0) is stored as (-1, 0).
    const float sign = aIsFirst ? -1.0f : 1.0f;
    entry->normal = Vector2f(world.normal.x * sign, world.normal.y * sign);
    const int32_t count = contact->GetManifold()->pointCount;
    entry->pointCount = count;
    const b2Body* firstBody = aIsFirst ? bodyA : bodyB;
    const b2Body* secondBody = aIsFirst ? bodyB : bodyA;
    for (int32_t i = 0; i < count && i < 2; ++i)
    {
        entry->points[i] = Vector2f(world.points[i].x, world.points[i].y);
        entry->separations[i] = world.separations[i];
        const Vector2f vFirst = VelocityAt(firstBody, world.points[i]);
        const Vector2f vSecond = VelocityAt(secondBody, world.points[i]);
        // Second minus first: a first body moving at (3, 0) against a resting second one gives
        // (-3, 0).
        entry->relativeVelocities[i] = Vector2f(vSecond.x - vFirst.x, vSecond.y - vFirst.y);
    }
}

void CollisionListener2D::PostSolve(b2Contact* contact, const b2ContactImpulse* impulse)
{
    using namespace collisionlistener2d_detail;
    Collider2D* colliderA = ColliderOfFixture(contact->GetFixtureA());
    Collider2D* colliderB = ColliderOfFixture(contact->GetFixtureB());
    if (colliderA == nullptr || colliderB == nullptr)
        return;
    // The entry PreSolve made for this contact; none (a contact that never went through
    // PreSolve in this step) means nothing to store.
    CollisionRecord2D* record = nullptr;
    ContactEntry2D* entry = FindContactEntry(contact, colliderA, colliderB, false, record);
    if (entry == nullptr)
        return;
    // Impulse i belongs to the point PreSolve stored at i, as both follow the manifold's order.
    for (int32_t i = 0; i < impulse->count && i < 2; ++i)
    {
        entry->normalImpulses[i] = impulse->normalImpulses[i];
        entry->tangentImpulses[i] = impulse->tangentImpulses[i];
    }
}

void CollisionListener2D::EndContact(b2Contact* contact)
{
    using namespace collisionlistener2d_detail;
    Collider2D* colliderA = ColliderOfFixture(contact->GetFixtureA());
    Collider2D* colliderB = ColliderOfFixture(contact->GetFixtureB());
    if (colliderA == nullptr || colliderB == nullptr)
        return;
    EffectorContactEnd(*colliderA, *contact);
    EffectorContactEnd(*colliderB, *contact);
    // The same contact may touch again later, so the kept-disabled mark comes off and it starts
    // out enabled.
    contact->SetFlags((contact->GetFlags() & ~uint32_t(b2Contact::e_keptDisabledFlag)) | b2Contact::e_enabledFlag);
    CollisionRecord2D* record = nullptr;
    ContactEntry2D* entry = FindContactEntry(contact, colliderA, colliderB, false, record);
    // Only a missing record stops the work. A missing entry, as for a sensor contact that never
    // reached PreSolve, must still lower the count, or the pair would never exit.
    if (record == nullptr)
        return;
    if (record->touchingCount > 0)
        --record->touchingCount;
    if (!record->trigger)
    {
        if (entry != nullptr)
        {
            if (record->state == kCollisionEnter || record->state == kCollisionEnterExit)
                entry->ended = true; // the Enter message still carries it
            else
            {
                // The last entry moves into the gap, so entry must not be used after this, and
                // another contact's remembered index may now be stale.
                record->contacts.erase_swap_back(record->contacts.begin() + (entry - record->contacts.data()));
            }
        }
    }
    // Only the end of the last contact parts the pair. A Stay is listed again because an earlier
    // dispatch may have used up its first listing, while an Enter is still listed from
    // BeginContact.
    if (record->touchingCount == 0 && !record->removed)
    {
        if (record->state == kCollisionStay)
        {
            record->state = kCollisionExit;
            m_Unsettled.push_back(MakeColliderPair(colliderA, colliderB));
        }
        else if (record->state == kCollisionEnter)
            record->state = kCollisionEnterExit;
    }
}

void CollisionListener2D::Dispatch(Collider2D* filterCollider, bool send)
{
    using namespace collisionlistener2d_detail;
    dynamic_array<CollisionRecord2D> nested(kMemTempAlloc);
    // A handler can cause another dispatch while the outer one is still reading m_Delivery; the
    // inner call then fills its own list instead of overwriting that one.
    dynamic_array<CollisionRecord2D>& delivery = m_Delivering ? nested : m_Delivery;
    size_t count = 0;
    const bool deliver = send && AnyComponentTakesContactMessages();
    // Copies a record into the next delivery slot; copying over a kept one reuses its storage.
    auto append = [&](const CollisionRecord2D& source) -> CollisionRecord2D& {
        // count, not the list's size, says how far this dispatch has filled it: with five records
        // kept and two due, slots 0 and 1 are overwritten and the other three are leftovers.
        if (count == delivery.size())
            delivery.push_back(source);
        else
            delivery[count] = source;
        return delivery[count++];
    };
    // Advances one record after the step (copying it for delivery when it is due one);
    // true when the record is done with.
    auto advance = [&](CollisionRecord2D& record) {
        // Settles what MarkColliderRemoved put on hold: a pair that still has contacts, or has
        // them again, stays at Stay, and a count of zero turns it into an Exit.
        if (record.removed)
        {
            record.removed = false;
            if (record.touchingCount == 0)
                record.state = kCollisionExit;
        }
        bool copied = false;
        if (deliver)
        {
            // Enter and Exit are due regardless; a Stay needs an awake rigidbody on at least one
            // side, so resting pairs go quiet.
            bool awake = record.state != kCollisionStay;
            for (int32_t id : { record.rigidbodyA, record.rigidbodyB })
            {
                if (awake || id == 0)
                    continue;
                Rigidbody2D* body = dynamic_pptr_cast<Rigidbody2D>(Object::IDToPointer(id));
                // A rigidbody without a library body counts as awake.
                if (body != nullptr && (body->GetBody() == nullptr || body->GetBody()->IsAwake()))
                    awake = true;
            }
            if (awake)
            {
                // Copied before the ended entries are dropped and the state moves on, so the copy
                // still shows the Enter and its contacts.
                append(record);
                copied = true;
            }
        }
        // Ended entries go once the Enter that carries them is on its way.
        if (record.contacts.size() != static_cast<size_t>(record.touchingCount))
        {
            // Goes backwards because each erase fills the gap with the last entry, which has
            // already been checked.
            for (size_t i = record.contacts.size(); i-- > 0;)
                if (record.contacts[i].ended)
                {
                    record.contacts.erase_swap_back(record.contacts.begin() + i);
                }
        }
        switch (record.state)
        {
        case kCollisionEnterExit:
            if (copied)
            {
                // A pair that met and parted before one dispatch gives two messages: the copy just
                // made becomes the Enter, and a second one follows as the Exit.
                delivery[count - 1].state = kCollisionEnter;
                // The Exit carries no contacts, so the record (its ended entries gone by now)
                // serves as well as the Enter copy.
                CollisionRecord2D& exit = append(record);
                exit.state = kCollisionExit;
                exit.contacts.clear();
                exit.touchingCount = 0;
            }
            return true;
        case kCollisionExit: return true;
        case kCollisionEnter: record.state = kCollisionStay; return false;
        default: return false;
        }
    };
    if (!deliver && filterCollider == nullptr)
    {
        // Nothing is delivered, so a pair that stayed as it was has nothing to advance: only
        // the pairs that changed are visited, not every touching pair.
        dynamic_array<ColliderPair> unsettled(kMemTempAlloc);
        unsettled.swap(m_Unsettled);
        // A key may be listed twice, say after Exit, Stay and Exit again: the first visit erases
        // the record and the second finds none. A key whose pair is back at Stay changes nothing.
        for (const ColliderPair& key : unsettled)
            if (CollisionRecord2D* record = m_Pairs.Find(key))
                if (advance(*record))
                    m_Pairs.Erase(key);
        m_Pairs.ShrinkIfSparse();
        // The storage goes back for the next step's changes.
        unsettled.clear();
        if (m_Unsettled.empty())
            m_Unsettled.swap(unsettled);
        return;
    }
    // A filtered walk leaves m_Unsettled as it is. The keys it has advanced do no harm when met
    // again, as their pairs are either erased or at Stay.
    m_Pairs.ForEach([&](const ColliderPair& key, CollisionRecord2D& record) {
        if (filterCollider != nullptr && !key.Contains(filterCollider))
            return false;
        return advance(record);
    });
    // Every pair has been advanced; the changes handlers make from here on start the next list.
    if (filterCollider == nullptr)
        m_Unsettled.clear();
    if (deliver && count != 0)
    {
        const bool outermost = !m_Delivering;
        m_Delivering = true;
        Deliver(delivery, count);
        // Puts back the earlier value: an inner dispatch leaves it true for the outer one, which
        // is still delivering.
        m_Delivering = !outermost;
    }
}

// Sends the first count records; the list may hold older ones after them. Each record is offered
// to both colliders, and to the object of each one's rigidbody when that is a different object.
void CollisionListener2D::Deliver(dynamic_array<CollisionRecord2D>& list, size_t count)
{
    using namespace collisionlistener2d_detail;
    // Handlers may ask for destruction; it waits, so every object named here stays alive.
    const uint32_t previous = SetImmediateDestroyForbidden(IsImmediateDestroyForbidden() | 1u);
    for (size_t index = 0; index < count; ++index)
    {
        CollisionRecord2D& record = list[index];
        if (record.state == kCollisionNone)
            continue;
        // Either collider or body may have gone before the delivery, but none goes during it
        // (destruction waits), so one look-up of each serves both sides.
        Collider2D* const colliders[2] = { LiveCollider(record.colliderA, record.colliderAID), LiveCollider(record.colliderB, record.colliderBID) };
        for (int side = 0; side < 2; ++side)
        {
            Collider2D* self = colliders[side];
            Collider2D* other = colliders[1 - side];
            if (self == nullptr || self->GetGameObjectPtr() == nullptr)
                continue;
            Rigidbody2D* body = dynamic_pptr_cast<Rigidbody2D>(Object::IDToPointer(side == 0 ? record.rigidbodyA : record.rigidbodyB));
            GameObject* own = self->GetGameObjectPtr();
            GameObject* bodyObject = body != nullptr ? body->GetGameObjectPtr() : nullptr;
            // With the collider on the rigidbody's own object, a second send would reach the same
            // components twice.
            if (bodyObject == own)
                bodyObject = nullptr;
            if (record.trigger)
            {
                // A trigger message carries the other collider itself, so it needs one that is
                // alive. A collision message carries the record, which names both by ID, and goes
                // out without this test.
                if (other == nullptr)
                    continue;
                const MessageIdentifier& message = record.state == kCollisionEnter  ? Messages::kTriggerEnter2D
                                                   : record.state == kCollisionExit ? Messages::kTriggerExit2D
                                                                                    : Messages::kTriggerStay2D;
                MessageData data(Collider2D::GetTypeStatic(), reinterpret_cast<intptr_t>(other));
                own->SendMessage(message, data);
                if (bodyObject != nullptr)
                    bodyObject->SendMessage(message, data);
            }
            else
            {
                const MessageIdentifier& message = record.state == kCollisionEnter  ? Messages::kCollisionEnter2D
                                                   : record.state == kCollisionExit ? Messages::kCollisionExit2D
                                                                                    : Messages::kCollisionStay2D;
                // Both sides get the same record, so the receiver is set before each side's sends;
                // BuildCollision2DData picks its point of view from it. It stays the collider even
                // in the message to the body's object.
                record.receiver = self;
                MessageData data(&BuiltinTypes::Collision2D, reinterpret_cast<intptr_t>(&record));
                own->SendMessage(message, data);
                if (bodyObject != nullptr)
                    bodyObject->SendMessage(message, data);
            }
        }
    }
    // Restores the former value instead of clearing it, so a nested delivery does not lift the
    // outer one's ban.
    SetImmediateDestroyForbidden(previous);
}

// Drops the collider's pairs without an Exit, since an erased record is no longer there for
// Dispatch to copy.
void CollisionListener2D::ForgetCollider(Collider2D* collider)
{
    m_Pairs.ForEach([&](const ColliderPair& key, CollisionRecord2D&) { return key.Contains(collider); });
}

// Unlike ForgetCollider this keeps the pairs and holds them at Stay, so contacts that end and
// begin again meanwhile change only the count. The next dispatch that visits them decides between
// Stay and Exit, and the listing makes sure one without delivery does visit them.
void CollisionListener2D::MarkColliderRemoved(Collider2D* collider)
{
    m_Pairs.ForEach([&](const ColliderPair& key, CollisionRecord2D& record) {
        if (key.Contains(collider))
        {
            record.removed = true;
            record.state = kCollisionStay;
            m_Unsettled.push_back(key);
        }
        return false;
    });
}

void BuildCollision2DData(const CollisionRecord2D& record, Collision2DData& out)
{
    // The receiver's view: when it is the second collider the roles swap, and normals and
    // relative velocities turn round.
    const bool receiverIsFirst = record.receiver == nullptr || record.receiver == record.colliderA;
    const float sign = receiverIsFirst ? 1.0f : -1.0f;
    // collider is the one the receiver met and otherCollider the receiver's own. With the second
    // collider as receiver, a stored normal of (-1, 0) becomes (1, 0), which points towards that
    // receiver.
    out.collider = receiverIsFirst ? record.colliderBID : record.colliderAID;
    out.otherCollider = receiverIsFirst ? record.colliderAID : record.colliderBID;
    out.rigidbody = receiverIsFirst ? record.rigidbodyB : record.rigidbodyA;
    out.otherRigidbody = receiverIsFirst ? record.rigidbodyA : record.rigidbodyB;
    out.enabled = record.enabled;
    out.relativeVelocity = Vector2f(0, 0);
    out.contacts.clear();
    if (!record.contacts.empty())
    {
        // The overall velocity is that of the first entry's first point; a record without
        // contacts, such as the Exit of a brief touch, reports zero.
        const Vector2f& v = record.contacts[0].relativeVelocities[0];
        out.relativeVelocity = Vector2f(v.x * sign, v.y * sign);
    }
    for (const ContactEntry2D& entry : record.contacts)
        for (int32_t i = 0; i < entry.pointCount && i < 2; ++i)
        {
            ContactPoint2DData& point = out.contacts.push_back();
            point.point = entry.points[i];
            point.normal = Vector2f(entry.normal.x * sign, entry.normal.y * sign);
            point.relativeVelocity = Vector2f(entry.relativeVelocities[i].x * sign, entry.relativeVelocities[i].y * sign);
            point.separation = entry.separations[i];
            point.normalImpulse = entry.normalImpulses[i];
            point.tangentImpulse = entry.tangentImpulses[i];
            point.collider = out.collider;
            point.otherCollider = out.otherCollider;
            point.rigidbody = out.rigidbody;
            point.otherRigidbody = out.otherRigidbody;
            point.enabled = out.enabled ? 1 : 0;
        }
}
