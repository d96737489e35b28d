// The kit's simulation events turned into engine messages: the callbacks (inside the step's
// blocking fetch) only record; after the write-back the manager sends the trigger, collision and
// joint-break messages with immediate destruction forbidden, and keeps the trigger pair sets
// that give "OnTriggerStay" each step and let "OnTriggerExit" reach the colliders a removed
// shape belonged to.
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/Joint.h"

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/Rigidbody.h"

#include <cstring>

using namespace physx;

namespace physicsreports_detail
{
// Consuming leaves the entry in the map and only queues its key. Loops over the set and message
// handlers may therefore consume pairs while an iterator is held; EraseConsumed does the real
// removal at the end of the dispatch.
void MarkConsumed(TriggerPairSet& set, std::map<TriggerPairKey, TriggerPairEntry>::iterator it)
{
    it->second.consumed = true;
    set.removals.push_back(it->first);
}

// A live entry of the key: its colliders, the entry consumed. False when there is none.
bool TakeLiveEntry(TriggerPairSet& set, const TriggerPairKey& key, Collider*& trigger, Collider*& other)
{
    // A consumed entry counts as absent, so one pair can't yield its colliders twice.
    auto it = set.entries.find(key);
    if (it == set.entries.end() || it->second.consumed)
        return false;
    trigger = it->second.trigger;
    other = it->second.other;
    MarkConsumed(set, it);
    return true;
}

// Doesn't look at the consumed flag, so a key may be queued twice. EraseConsumed copes, because
// the second lookup finds nothing.
void ConsumeKey(TriggerPairSet& set, const TriggerPairKey& key)
{
    auto it = set.entries.find(key);
    if (it != set.entries.end())
        MarkConsumed(set, it);
}

// Marks entries without erasing, so the map keeps its nodes during the walk.
template<class Predicate>
void ConsumeWhere(TriggerPairSet& set, Predicate&& involves)
{
    for (auto it = set.entries.begin(); it != set.entries.end(); ++it)
        if (!it->second.consumed && involves(it->second))
            MarkConsumed(set, it);
}

void EraseConsumed(TriggerPairSet& set)
{
    for (const TriggerPairKey& key : set.removals)
    {
        // The flag is checked again because the key may have come back to life: when a pair exits
        // and enters in one step, the exit queues the key and the enter then overwrites the entry
        // as live. That entry must stay.
        auto it = set.entries.find(key);
        if (it != set.entries.end() && it->second.consumed)
            set.entries.erase(it);
    }
    set.removals.clear();
}

GameObject* BodyObject(const Rigidbody* body) { return body != nullptr ? body->GetGameObjectPtr() : nullptr; }

void Send(GameObject* target, const MessageIdentifier& message, Collider* argument)
{
    if (target == nullptr)
        return;
    // The collider travels as an integer beside its type, and the receiver gets the pointer
    // itself, not a copy.
    MessageData data(Collider::GetTypeStatic(), reinterpret_cast<intptr_t>(argument));
    target->SendMessage(message, data);
}

// A is the trigger side.
void DeliverTriggerMessage(const MessageIdentifier& message, Collider& a, Collider& b)
{
    // The trigger's own object is told first. If a bare trigger zone A meets a child collider B of
    // a body, the zone's object gets B and the body's object gets A; the child's own object hears
    // of it only if B is a trigger too.
    Send(a.GetGameObjectPtr(), message, &b);
    Rigidbody* bodyB = b.GetAttachedRigidbody();
    GameObject* targetB = bodyB != nullptr ? bodyB->GetGameObjectPtr() : b.GetGameObjectPtr();
    Send(targetB, message, &a);
    // The comparison keeps an object that holds both the body and the collider from getting the
    // message twice.
    if (targetB != b.GetGameObjectPtr() && b.GetIsTrigger())
        Send(b.GetGameObjectPtr(), message, &a);
    Rigidbody* bodyA = a.GetAttachedRigidbody();
    // Side A's body hears of it last, again only when it sits on another object than the collider.
    if (bodyA != nullptr && bodyA->GetGameObjectPtr() != a.GetGameObjectPtr())
        Send(bodyA->GetGameObjectPtr(), message, &b);
}

// Tells whether a pair is worth visiting each step; a missing object wants nothing.
bool WantsTriggerStay(GameObject* go) { return go != nullptr && go->WillHandleMessage(Messages::kTriggerStay); }

void SendCollision(const MessageIdentifier& message, CollisionReport& report)
{
    for (int32_t side = 0; side < 2; ++side)
    {
        Rigidbody* body = side == 0 ? report.bodyA : report.bodyB;
        Collider* collider = side == 0 ? report.colliderA : report.colliderB;
        // The body's object receives the message in place of the collider's; a collider without a
        // body speaks for itself.
        GameObject* target = body != nullptr ? body->GetGameObjectPtr() : collider != nullptr ? collider->GetGameObjectPtr() : nullptr;
        if (target == nullptr)
            continue;
        // Both sides share one report, so the side has to be set before each send for the receiver
        // to tell its own half from the other. The pointer is good only until DispatchReports
        // deletes the report.
        report.receiverSide = side;
        MessageData data(&BuiltinTypes::Collision, reinterpret_cast<intptr_t>(&report));
        target->SendMessage(message, data);
    }
}

// The joint of the ID while it exists on an active game object.
const Orvex::Joint* LiveActiveJoint(int32_t id)
{
    const Orvex::Joint* joint = dynamic_pptr_cast<Orvex::Joint>(Object::IDToPointer(id));
    return joint != nullptr && joint->GetGameObjectPtr() != nullptr && joint->GetGameObject().IsActive() ? joint : nullptr;
}

// A missing or static actor counts as standing still, so against a static wall the relative
// velocity is simply the moving body's.
PxVec3 LinearVelocity(const PxRigidActor* actor)
{
    if (actor == nullptr || actor->getType() != PxActorType::eRIGID_DYNAMIC)
        return PxVec3(0, 0, 0);
    return static_cast<const PxRigidDynamic*>(actor)->getLinearVelocity();
}
} // namespace physicsreports_detail

// Records one event for each pair whose two colliders are known. No message is sent from here,
// since the kit is still inside its fetch.
void PhysicsManager::onTrigger(PxTriggerPair* pairs, PxU32 count)
{
    using namespace physicsreports_detail;
    for (PxU32 i = 0; i < count; ++i)
    {
        const PxTriggerPair& pair = pairs[i];
        Collider* trigger = nullptr;
        Collider* other = nullptr;
        if ((pair.flags & (PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER | PxTriggerPairFlag::eREMOVED_SHAPE_OTHER)) != 0)
        {
            // A removed shape is a key only: the colliders come from the pair entry, the tracked
            // set's when both sets hold one.
            const TriggerPairKey key{ pair.triggerShape, pair.otherShape };
            // Both sets are asked even when the first has the pair, because
            // MoveTriggerPairsToStaySet can leave it in both and neither copy may stay live. It
            // has to be consumed here: DispatchReports builds its key from the colliders' current
            // shapes and couldn't find an entry under the removed one.
            const bool inStay = TakeLiveEntry(m_StayPairs, key, trigger, other);
            Collider* trackedTrigger = nullptr;
            Collider* trackedOther = nullptr;
            if (TakeLiveEntry(m_TrackedPairs, key, trackedTrigger, trackedOther))
            {
                trigger = trackedTrigger;
                other = trackedOther;
            }
            else if (!inStay)
                continue;
        }
        else
        {
            // Both shapes still exist on this branch, so their user data can be read.
            trigger = static_cast<Collider*>(pair.triggerShape->userData);
            other = static_cast<Collider*>(pair.otherShape->userData);
        }
        if (trigger != nullptr && other != nullptr)
            m_TriggerEvents.push_back(TriggerEvent{ pair.status, trigger, other });
    }
}

void PhysicsManager::onContact(const PxContactPairHeader& header, const PxContactPair* pairs, PxU32 count)
{
    using namespace physicsreports_detail;
    // The pointers of a removed actor may no longer be read, so the whole header is dropped.
    if ((header.flags & (PxContactPairHeaderFlag::eREMOVED_ACTOR_0 | PxContactPairHeaderFlag::eREMOVED_ACTOR_1)) != 0)
        return;
    Rigidbody* bodyA = header.actors[0] != nullptr ? static_cast<Rigidbody*>(header.actors[0]->userData) : nullptr;
    Rigidbody* bodyB = header.actors[1] != nullptr ? static_cast<Rigidbody*>(header.actors[1]->userData) : nullptr;
    // Velocity of A less that of B, read once for the header, so each of its reports gets the same
    // value.
    const PxVec3 relative = LinearVelocity(header.actors[0]) - LinearVelocity(header.actors[1]);
    dynamic_array<PxContactPairPoint> points(kMemTempAlloc);
    for (PxU32 i = 0; i < count; ++i)
    {
        const PxContactPair& pair = pairs[i];
        // Only this pair is lost; the other shape pairs of the two actors are still reported.
        if ((pair.flags & (PxContactPairFlag::eREMOVED_SHAPE_0 | PxContactPairFlag::eREMOVED_SHAPE_1)) != 0)
            continue;
        // Owned by m_CollisionReports from the push below until DispatchReports deletes it.
        CollisionReport* report = ORVEX_NEW(CollisionReport, kMemPhysics)();
        report->events = pair.events;
        report->bodyA = bodyA;
        report->bodyB = bodyB;
        report->colliderA = static_cast<Collider*>(pair.shapes[0]->userData);
        report->colliderB = static_cast<Collider*>(pair.shapes[1]->userData);
        report->relativeVelocity = FromKit(relative);
        points.resize_uninitialized(pair.contactCount);
        // A pair without contact points, such as one that has just parted, skips the extraction
        // and is still reported. Only the n points really extracted are read, as the rest of the
        // buffer is uninitialised.
        const PxU32 n = pair.contactCount != 0 ? pair.extractContacts(points.data(), pair.contactCount) : 0;
        PxVec3 impulse(0, 0, 0);
        for (PxU32 p = 0; p < n; ++p)
        {
            report->contacts.push_back(
                ContactRecord{ report->colliderA, report->colliderB, FromKit(points[p].position), FromKit(points[p].normal), points[p].separation });
            impulse = impulse + points[p].impulse;
        }
        // The sum means something only when the kit supplied impulses; otherwise the report keeps
        // the value it was constructed with.
        if ((pair.flags & PxContactPairFlag::eINTERNAL_HAS_IMPULSES) != 0)
            report->impulse = FromKit(impulse);
        m_CollisionReports.push_back(report);
    }
}

// Keeps instance IDs and not pointers, because a joint may be destroyed before its message is due.
// The ID then resolves to nothing and the joint is passed over.
void PhysicsManager::onConstraintBreak(PxConstraintInfo* constraints, PxU32 count)
{
    for (PxU32 i = 0; i < count; ++i)
        if (const Object* joint = static_cast<const Object*>(constraints[i].externalReference))
            m_BrokenJoints.push_back(joint->GetInstanceID());
}

// Runs after the write-back and empties what the callbacks recorded. Enters come before stays, so
// a pair that enters now also gets its first stay in the same call. Consumed entries are erased
// only after the last handler has run.
void PhysicsManager::DispatchReports()
{
    using namespace physicsreports_detail;
    // The events, reports and pair entries hold raw collider pointers, so a handler must not
    // destroy one at once. The bit is added to the present state, which is restored later, so an
    // outer prohibition survives.
    const uint32_t previous = SetImmediateDestroyForbidden(IsImmediateDestroyForbidden() | 1u);

    // 1. Trigger enters and exits, in the kit's order.
    for (size_t i = 0; i < m_TriggerEvents.size(); ++i)
    {
        // Copied and indexed, so the event stays intact should a handler make the array grow.
        const TriggerEvent event = m_TriggerEvents[i];
        // A collider can lose its shape between the callback and its turn here, for instance
        // through an earlier handler; such an event is dropped.
        if (event.trigger->GetShape() == nullptr || event.other->GetShape() == nullptr)
            continue;
        const TriggerPairKey key{ event.trigger->GetShape(), event.other->GetShape() };
        if (event.status == PxPairFlag::eNOTIFY_TOUCH_LOST)
        {
            // Consumed in both sets before the message goes out, so the pair gets no stay after
            // its exit.
            ConsumeKey(m_StayPairs, key);
            ConsumeKey(m_TrackedPairs, key);
            DeliverTriggerMessage(Messages::kTriggerExit, *event.trigger, *event.other);
            continue;
        }
        // The pair is walked each step only if one of the possible receivers handles the stay
        // message: either collider's object or either body's. Otherwise it is merely tracked,
        // which costs nothing per step and still lets an exit find its colliders.
        const bool stay = WantsTriggerStay(event.trigger->GetGameObjectPtr()) || WantsTriggerStay(event.other->GetGameObjectPtr()) ||
                          WantsTriggerStay(BodyObject(event.trigger->GetAttachedRigidbody())) ||
                          WantsTriggerStay(BodyObject(event.other->GetAttachedRigidbody()));
        TriggerPairEntry& entry = (stay ? m_StayPairs : m_TrackedPairs).entries[key];
        // Stored before the message, so a handler that makes ConsumeTriggerPairs run finds the
        // entry. Overwriting also revives a key consumed earlier in this dispatch.
        entry = TriggerPairEntry{ false, event.trigger, event.other };
        DeliverTriggerMessage(Messages::kTriggerEnter, *event.trigger, *event.other);
    }
    m_TriggerEvents.clear();

    // 2. Stays, for every live pair whose colliders still own its shapes.
    for (auto it = m_StayPairs.entries.begin(); it != m_StayPairs.entries.end(); ++it)
    {
        TriggerPairEntry& entry = it->second;
        if (entry.consumed)
            continue;
        // A rebuilt shape has another address than the key, so the entry is stale; it is retired
        // without an exit message.
        if (entry.trigger->GetShape() == it->first.trigger && entry.other->GetShape() == it->first.other)
            DeliverTriggerMessage(Messages::kTriggerStay, *entry.trigger, *entry.other);
        else
            MarkConsumed(m_StayPairs, it);
    }

    // 3. Collisions: enter, then exit, then stay, each to side A and then side B.
    for (size_t i = 0; i < m_CollisionReports.size(); ++i)
    {
        // The event bits are tested independently, so one report can lead to more than one
        // message.
        CollisionReport& report = *m_CollisionReports[i];
        if ((report.events & PxPairFlag::eNOTIFY_TOUCH_FOUND) != 0)
            SendCollision(Messages::kCollisionEnter, report);
        if ((report.events & PxPairFlag::eNOTIFY_TOUCH_LOST) != 0)
            SendCollision(Messages::kCollisionExit, report);
        if ((report.events & PxPairFlag::eNOTIFY_TOUCH_PERSISTS) != 0)
            SendCollision(Messages::kCollisionStay, report);
    }
    // Deleted only once all messages are out, since receivers were handed pointers to these
    // reports.
    for (CollisionReport* report : m_CollisionReports)
        ORVEX_DELETE(report, kMemPhysics);
    m_CollisionReports.clear();
    SetImmediateDestroyForbidden(previous);

    // 4. Broken joints: every force first, as the step left it; then each message, and the joint
    // component goes (unless its script took it) even when an earlier message deactivated it.
    dynamic_array<int32_t> broken(m_BrokenJoints);
    // Emptied before any message, so a break recorded while handlers run is kept for the next
    // dispatch.
    m_BrokenJoints.clear();
    dynamic_array<float> forces(kMemTempAlloc);
    // A joint that is gone or inactive keeps a force of 0.
    forces.resize_initialized(broken.size(), 0.0f);
    for (size_t i = 0; i < broken.size(); ++i)
        if (const Orvex::Joint* joint = LiveActiveJoint(broken[i]))
        {
            Vector3f linear, angular;
            joint->GetCurrentForces(linear, angular);
            // The message carries the linear force alone: (3, 4, 0) is sent as 5.
            forces[i] = Magnitude(linear);
        }
    for (size_t i = 0; i < broken.size(); ++i)
    {
        const int32_t id = broken[i];
        // Looked up by ID in each round, as an earlier message or destruction may have taken this
        // joint as well.
        Component* joint = dynamic_pptr_cast<Component>(Object::IDToPointer(id));
        if (joint != nullptr && joint->GetGameObjectPtr() != nullptr && joint->GetGameObject().IsActive())
        {
            const uint32_t saved = SetImmediateDestroyForbidden(IsImmediateDestroyForbidden() | 1u);
            int32_t bits;
            static_assert(sizeof(bits) == sizeof(float));
            // The payload is an integer, so the float's bits are copied unchanged: a force of 1.0
            // goes out as 0x3F800000. A cast would send the rounded number instead.
            std::memcpy(&bits, &forces[i], sizeof(bits));
            MessageData data(&BuiltinTypes::Float, bits);
            joint->GetGameObject().SendMessage(Messages::kJointBreak, data);
            // The prohibition ends before the joint is destroyed below; it covers only the
            // handlers.
            SetImmediateDestroyForbidden(saved);
        }
        // The pointer from before the message may be stale, so the ID is resolved again. Activity
        // isn't asked this time, which lets a joint that was just deactivated go too.
        joint = dynamic_pptr_cast<Component>(Object::IDToPointer(id));
        if (joint != nullptr && joint->GetGameObjectPtr() != nullptr)
            DestroyObjectHighLevel(joint);
    }

    // 5. The consumed entries go.
    EraseConsumed(m_StayPairs);
    EraseConsumed(m_TrackedPairs);
}

// Copies the matching live pairs, and the tracked entries stay where they are. A pair can
// therefore be in both sets, which is why exits and removals consume both. From then on the stay
// walk of DispatchReports visits the pair.
void PhysicsManager::MoveTriggerPairsToStaySet(const Collider* collider, const Rigidbody* body)
{
    // Without the null check on the body, a call with no body would match every collider that has
    // none.
    auto involves = [&](const Collider* c) { return c != nullptr && (c == collider || (body != nullptr && c->GetAttachedRigidbody() == body)); };
    for (const auto& [key, entry] : m_TrackedPairs.entries)
        if (!entry.consumed && (involves(entry.trigger) || involves(entry.other)))
            m_StayPairs.entries[key] = entry;
}

// Retires the collider's pairs silently. When the kit later reports its shape as removed,
// onTrigger finds no live entry and records no exit.
void PhysicsManager::ConsumeTriggerPairs(const Collider& collider)
{
    using namespace physicsreports_detail;
    auto names = [&](const TriggerPairEntry& e) { return e.trigger == &collider || e.other == &collider; };
    ConsumeWhere(m_TrackedPairs, names);
    ConsumeWhere(m_StayPairs, names);
}

// Matches through the colliders' present attachment, so it has to run while they still point to
// the body. Entries hold two non-null colliders, as onTrigger records no others.
void PhysicsManager::ConsumeTriggerPairs(const Rigidbody& body)
{
    using namespace physicsreports_detail;
    auto attached = [&](const TriggerPairEntry& e) { return e.trigger->GetAttachedRigidbody() == &body || e.other->GetAttachedRigidbody() == &body; };
    ConsumeWhere(m_TrackedPairs, attached);
    ConsumeWhere(m_StayPairs, attached);
}

// Empties both sets together and sends no exit for the pairs they held.
void PhysicsManager::ClearTriggerPairs()
{
    m_StayPairs.Clear();
    m_TrackedPairs.Clear();
}
