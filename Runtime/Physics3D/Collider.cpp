/*
 * Ties a collider component to one physics shape and rebuilds or updates that shape as the
 * component, its transform or its body changes. The shape sits either on the actor of the nearest
 * active Rigidbody on this object or its parents, or on a static actor owned by the collider
 * itself; the actor's userData tells the two apart, holding the body in the first case and null in
 * the second. Creation goes through CreateWithGeometry and CreateShape, and Cleanup undoes it. A
 * null m_Shape means nothing exists in the kit, so most setters store their value and stop there,
 * leaving CreateShape to apply it later. Layer, message bits, body kind and the collider's own
 * address are packed into the shape's filter words, which several methods edit in part and must
 * otherwise preserve.
 */
#include "Runtime/Physics3D/Collider.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/RendererBounds.h"
#include "Runtime/Physics3D/Physics3DTransfer.h"
#include "Runtime/Physics3D/PhysicMaterial.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PhysicsQueries.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <limits>

ORVEX_DEFINE_OBJECT_CLASS(Collider)

using namespace physx;

namespace collider_detail
{
// The trigger flag is left out because ApplyTriggerFlags settles the simulation and trigger bits
// once the shape exists.
constexpr PxU32 kCreatedShapeFlags = PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eVISUALIZATION;

void OnLayersChanged(void* receiver, int32_t, MessageData&) { static_cast<Collider*>(receiver)->LayerChanged(); }

void OnForceRecreate(void* receiver, int32_t, MessageData&)
{
    Collider& collider = *static_cast<Collider*>(receiver);
    if (collider.GetGameObjectPtr() != nullptr && collider.GetGameObject().IsActive() && collider.GetEnabled())
        collider.Create(nullptr);
}

void OnTransformChanged(void* receiver, int32_t, MessageData& data)
{
    static_cast<Collider*>(receiver)->TransformChanged(uint32_t(data.data));
}

bool IsFinitePose(const PxTransform& pose) { return pose.isValid(); }
} // namespace collider_detail

// Stay is tested first because its value contains every bit of the enter/exit value plus 0x800, so
// a mask with both enter and stay gives 0x21C00. Neither value touches the low byte, which lets
// callers OR the result with a layer number.
uint32_t ContactReportBitsForMask(uint32_t mask)
{
    if ((mask & Messages::kCollisionStay.GetMaskBit()) != 0)
        return 0x21C00;
    if ((mask & (Messages::kCollisionEnter.GetMaskBit() | Messages::kCollisionExit.GetMaskBit())) != 0)
        return 0x21400;
    return 0;
}

Collider::Collider(MemLabelIdentifier label, ObjectCreationMode mode) : Component(label, mode), m_IgnoredColliders(label)
{
    // There may be no manager yet, in which case the contact offset is left as it was.
    if (const PhysicsManager* manager = GetPhysicsManagerPtr())
        m_ContactOffset = manager->GetDefaultContactOffset();
}

Collider::~Collider() = default;

void Collider::InitializeClass()
{
    using namespace collider_detail;
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kLayersChanged, &OnLayersChanged, nullptr);
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kForceRecreateCollider, &OnForceRecreate, nullptr);
    // This handler reads the message's data as a change mask, so the parameter type is registered
    // with it; the two above ignore their data and pass null.
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kTransformChanged, &OnTransformChanged, Messages::kTransformChanged.parameterType);
}

void Collider::CleanupBeforeDestroy()
{
    // Take this collider out of the lists of the colliders it ignores (each refilters).
    dynamic_array<Collider*> ignored(m_IgnoredColliders);
    // IgnoreCollisionWith edits just the list of the object it is called on, so each partner has
    // to be asked to drop its pointer to this collider before it dies.
    for (Collider* other : ignored)
        other->IgnoreCollisionWith(*this, false);
    m_IgnoredColliders.clear();
    // Deactivation normally took the pairs and the shape already; what is left would name
    // freed memory.
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->ConsumeTriggerPairs(*this);
    Cleanup();
    Component::CleanupBeforeDestroy();
}

void Collider::AwakeAfterLoad(int32_t awakeMode)
{
    Component::AwakeAfterLoad(awakeMode);
    // An object that is inactive or disabled must own no shape, so one left from an earlier state
    // is removed here.
    if (GetGameObjectPtr() == nullptr || !GetGameObject().IsActive() || !m_Enabled)
    {
        Cleanup();
        return;
    }
    // A shape that already exists may predate the loaded field values, and CreateIfNeeded will not
    // touch it, so material and trigger state are pushed to it by hand.
    if (m_Shape != nullptr)
    {
        // SetMaterial logs an error for types without material support, hence the check.
        if (SupportsMaterial())
            SetMaterial(m_Material);
        SetIsTrigger(m_IsTrigger);
    }
    CreateIfNeeded();
    UpdateMassOfAttachedBody();
}

void Collider::Deactivate(int32_t)
{
    // The pairs are consumed while the shape still exists; Cleanup then destroys it.
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->ConsumeTriggerPairs(*this);
    Cleanup();
}

void Collider::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    // The field has to change before CreateIfNeeded runs, since that method tests it: when
    // disabling, the call below does nothing, and when enabling, it builds the shape.
    m_Enabled = enabled;
    if (!enabled)
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->ConsumeTriggerPairs(*this);
    Cleanup();
    CreateIfNeeded();
}

// Returns the body whose actor carries the shape now, which can differ from what
// FindNewAttachedRigidbody would choose after a hierarchy change. Null means no shape, no actor,
// or the collider's own static actor.
Rigidbody* Collider::GetShapeBody() const
{
    if (m_Shape == nullptr)
        return nullptr;
    PxRigidActor* actor = m_Shape->getActor();
    return actor != nullptr ? static_cast<Rigidbody*>(actor->userData) : nullptr;
}

// Destroys the shape and leaves m_Shape null, so a second call is harmless. A body's actor
// outlives the collider and only loses the shape, while the static actor was made for this one
// shape and goes with it.
void Collider::Cleanup()
{
    if (m_Shape == nullptr)
        return;
    // The vehicles module is told first, while m_Shape still points to a live shape.
    if (VehiclesModule* vehicles = GetVehiclesModule())
        vehicles->OnShapeDestroyed(*this);
    PxRigidActor* actor = m_Shape->getActor();
    if (actor != nullptr && actor->userData != nullptr)
        actor->detachShape(*m_Shape, true);
    else if (actor != nullptr)
        actor->release(); // the collider's own static actor takes the shape with it
    m_Shape = nullptr;
}

// Rebuilds only what already exists, so a disabled or inactive collider does not gain a shape
// through this path.
void Collider::ReCreate()
{
    if (m_Shape == nullptr)
        return;
    Cleanup();
    Create(nullptr);
}

void Collider::CreateIfNeeded()
{
    if (m_Shape == nullptr && GetGameObjectPtr() != nullptr && GetGameObject().IsActive() && m_Enabled)
        Create(nullptr);
}

void Collider::GetShapeWorldPose(Vector3f& position, Quaternionf& rotation) const { GetTransformPtr()->GetPositionAndRotation(position, rotation); }

void Collider::FetchPoseFromTransform()
{
    if (m_Shape == nullptr)
        return;
    PxRigidActor* actor = m_Shape->getActor();
    // An actor with a body takes its pose from that body; moving it from here would drag the body
    // to the collider's position.
    if (actor == nullptr || actor->userData != nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    GetShapeWorldPose(position, rotation);
    actor->setGlobalPose(PxTransform(ToKit(position), ToKit(rotation)), true);
}

// Finds the body this collider should belong to: its own object first, then each parent upwards.
// Inactive bodies and ignoreBody are passed over and the search goes on, so with ignoreBody set to
// the parent's body, a grandparent's active body is returned. Null means the collider needs its
// own static actor.
Rigidbody* Collider::FindNewAttachedRigidbody(const Rigidbody* ignoreBody) const
{
    if (GetGameObjectPtr() == nullptr)
        return nullptr;
    Rigidbody* own = GetGameObject().QueryComponent<Rigidbody>();
    if (own != nullptr && own != ignoreBody && GetGameObject().IsActive())
        return own;
    for (Transform* t = GetTransformPtr()->GetParent(); t != nullptr; t = t->GetParent())
    {
        GameObject* go = t->GetGameObjectPtr();
        if (go == nullptr)
            continue;
        Rigidbody* body = go->QueryComponent<Rigidbody>();
        if (body != nullptr && body != ignoreBody && go->IsActive())
            return body;
    }
    return nullptr;
}

// Expresses the collider's world pose in the body's frame. A body at (10,0,0) turned 90 degrees
// about Z and a collider at (10,2,0) give an offset of (0,2,0), which the inverse rotation turns
// into the local position (2,0,0). On false, pose has still been written with unusable numbers, so
// callers must not apply it.
bool Collider::ComputeRelativePose(const Rigidbody& body, PxTransform& pose) const
{
    Vector3f position, bodyPosition;
    Quaternionf rotation, bodyRotation;
    GetShapeWorldPose(position, rotation);
    body.GetTransformPtr()->GetPositionAndRotation(bodyPosition, bodyRotation);
    // The conjugate equals the inverse only for a unit quaternion.
    const PxQuat inverse = ToKit(bodyRotation).getConjugate();
    pose = PxTransform(inverse.rotate(ToKit(position) - ToKit(bodyPosition)), inverse * ToKit(rotation));
    if (collider_detail::IsFinitePose(pose))
        return true;
    const core::string message = "Infinity or NaN floating point numbers appear when calculating the transform matrix for a Collider. " +
                                 GetHierarchyPathMessage(this);
    LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
    return false;
}

void Collider::CreateWithGeometry(const PxGeometry& geometry, const Rigidbody* ignoreBody)
{
    PxPhysics* physics = GetPhysicsObject();
    PxScene* scene = GetPhysicsScene();
    if (physics == nullptr || scene == nullptr)
        return;
    const char* const kNoActor = "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";
    if (Rigidbody* body = FindNewAttachedRigidbody(ignoreBody))
    {
        // The body's actor has to exist before a shape can be made on it, whichever component
        // wakes first.
        body->CreateActor(body->GetGameObject().IsActive());
        if (body->GetActor() == nullptr)
        {
            LogMessage(kNoActor, 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
            return;
        }
        CreateShape(geometry, *body->GetActor(), body->GetCollisionDetectionMode(), !body->GetDetectCollisions());
        if (m_Shape == nullptr)
            return;
        PxTransform pose;
        // With an invalid pose the shape stays attached and keeps the local pose it was created
        // with.
        if (ComputeRelativePose(*body, pose))
            m_Shape->setLocalPose(pose);
        // Mass is recomputed after the local pose is set, so the body sees the shape where it will
        // stay.
        body->UpdateMassDistribution();
        if (VehiclesModule* vehicles = GetVehiclesModule())
            vehicles->OnShapesChanged(*body);
        return;
    }
    PxRigidStatic* actor = physics->createRigidStatic(PxTransform());
    if (actor == nullptr)
    {
        LogMessage(kNoActor, 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    // Null marks the actor as the collider's own. CreateShape reads this field, and Cleanup later
    // uses it to choose release over detach.
    actor->userData = nullptr;
    CreateShape(geometry, *actor, 0, false);
    if (m_Shape == nullptr)
    {
        // Cleanup returns early when m_Shape is null, so the actor must be released here or it
        // would leak.
        actor->release();
        return;
    }
    // The pose is set before the actor enters the scene, so it is never simulated or queried at a
    // wrong place.
    FetchPoseFromTransform();
    scene->addActor(*actor);
    // CreateShape has already written the message bits; what this call adds is moving trigger
    // pairs to the stay set when the object handles that message.
    ApplyMessageMask(GetGameObject().GetSupportedMessages());
}

// Makes the shape and writes its filter words. Word 0 holds the layer in its low byte and the
// contact report bits above it: layer 5 with a stay handler gives 0x21C05. Words 1 and 3 hold the
// low and high halves of this collider's address. Word 2 of the simulation data starts as 1 for a
// static actor and 2 otherwise.
void Collider::CreateShape(const PxGeometry& geometry, PxRigidActor& actor, int32_t collisionDetection, bool collisionsDisabled)
{
    PxMaterial* material = GetMaterialKitObject();
    if (material == nullptr)
        material = GetKitDefaultMaterial();
    m_Shape = actor.createShape(geometry, &material, 1, collider_detail::kCreatedShapeFlags);
    if (m_Shape == nullptr)
        return;
    m_Shape->userData = this;

    uint32_t mask = GetGameObject().GetSupportedMessages();
    // Contacts are also reported when only the body's object handles the messages, so both masks
    // are merged.
    if (const Rigidbody* body = static_cast<const Rigidbody*>(actor.userData); body != nullptr && body->GetGameObjectPtr() != nullptr)
        mask |= body->GetGameObject().GetSupportedMessages();
    const uintptr_t self = reinterpret_cast<uintptr_t>(this);
    const PxU32 word0 = (GetGameObject().GetLayer() & 0xFF) | ContactReportBitsForMask(mask);
    const PxU32 low = PxU32(self & 0xFFFFFFFFu), high = PxU32(uint64_t(self) >> 32);
    m_Shape->setSimulationFilterData(PxFilterData(word0, low, actor.getType() == PxActorType::eRIGID_STATIC ? 1u : 2u, high));
    m_Shape->setQueryFilterData(PxFilterData(word0, low, 0, high));
    ApplyTriggerFlags();
    m_Shape->setRestOffset(0.0f);
    m_Shape->setContactOffset(m_ContactOffset);
    // These two calls read word 2 back and change their own bits, so they must follow the
    // setSimulationFilterData call above.
    ApplyDetectCollisions(collisionsDisabled);
    ApplyCollisionDetectionMode(collisionDetection);
}

// Works out the full flag set and writes it once, because the kit does not accept a shape that is
// both simulation and trigger. A new shape has 0xB (simulation, query, visualization); as a
// trigger it becomes 0xE, and switching back gives 0xB again. The mesh case depends on the body's
// kinematic flag at the time of the call.
void Collider::ApplyTriggerFlags()
{
    PxU32 flags = m_Shape->getFlags();
    if (m_IsTrigger)
        flags = (flags & ~PxU32(7)) | PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eTRIGGER_SHAPE;
    else
    {
        flags = (flags | PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eSIMULATION_SHAPE) & ~PxU32(PxShapeFlag::eTRIGGER_SHAPE);
        // A mesh or height field on a moving body cannot simulate in the kit.
        PxRigidActor* actor = m_Shape->getActor();
        const PxGeometryType::Enum type = m_Shape->getGeometryType();
        if (actor != nullptr && actor->getType() == PxActorType::eRIGID_DYNAMIC &&
            (type == PxGeometryType::eTRIANGLEMESH || type == PxGeometryType::eHEIGHTFIELD) &&
            (static_cast<PxRigidDynamic*>(actor)->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) == 0)
            flags &= ~PxU32(PxShapeFlag::eSIMULATION_SHAPE);
    }
    m_Shape->setFlags(flags);
}

void Collider::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    if (m_Shape == nullptr)
        return;
    ApplyTriggerFlags();
    UpdateMassOfAttachedBody();
}

void Collider::ApplyDetectCollisions(bool collisionsDisabled)
{
    if (m_Shape == nullptr)
        return;
    PxFilterData data = m_Shape->getSimulationFilterData();
    // Only bit 0x10 changes, which keeps the body kind and detection mode in the lower bits.
    data.word2 = collisionsDisabled ? (data.word2 | 0x10u) : (data.word2 & ~0x10u);
    m_Shape->setSimulationFilterData(data);
}

void Collider::ApplyCollisionDetectionMode(int32_t mode)
{
    if (m_Shape == nullptr)
        return;
    PxFilterData data = m_Shape->getSimulationFilterData();
    // Mode 2 sets both bits of 0xC, mode 1 sets 0x4 and other modes clear both. A dynamic shape in
    // mode 1 with collisions disabled ends up with 2 + 4 + 0x10 = 0x16 in word 2.
    data.word2 = (data.word2 & ~0xCu) | (mode == 2 ? 0xCu : mode == 1 ? 0x4u : 0u);
    m_Shape->setSimulationFilterData(data);
}

void Collider::UpdateMassOfAttachedBody()
{
    if (Rigidbody* body = GetShapeBody())
        body->UpdateMassDistribution();
}

void Collider::ApplyMessageMask(uint32_t mask)
{
    if (m_Shape == nullptr || GetShapeBody() != nullptr)
        return; // the body rewrites the bits of all its shapes
    if ((mask & Messages::kTriggerStay.GetMaskBit()) != 0)
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->MoveTriggerPairsToStaySet(this, nullptr);
    PxFilterData data = m_Shape->getSimulationFilterData();
    // Replaces everything above the low byte, so report bits no longer wanted are dropped while
    // the layer survives.
    data.word0 = (data.word0 & 0xFFu) | ContactReportBitsForMask(mask);
    m_Shape->setSimulationFilterData(data);
}

void Collider::LayerChanged()
{
    if (m_Shape == nullptr)
        return;
    const uintptr_t self = reinterpret_cast<uintptr_t>(this);
    PxFilterData simulation = m_Shape->getSimulationFilterData();
    PxFilterData query = m_Shape->getQueryFilterData();
    // Only the low byte is replaced: moving from layer 5 to layer 8 turns 0x21C05 into 0x21C08.
    // The query data then takes the same word, so queries and simulation agree on the layer.
    simulation.word0 = (simulation.word0 & ~0xFFu) | (GetGameObject().GetLayer() & 0xFF);
    simulation.word1 = query.word1 = PxU32(self & 0xFFFFFFFFu);
    simulation.word3 = query.word3 = PxU32(uint64_t(self) >> 32);
    query.word0 = simulation.word0;
    m_Shape->setSimulationFilterData(simulation);
    m_Shape->setQueryFilterData(query);
}

void Collider::TransformChanged(uint32_t mask)
{
    // Reparenting matters only if it leads to a different body. Moving the object between two
    // parents under the same body keeps the shape.
    if ((mask & kColliderParentChanged) != 0 && m_Shape != nullptr && GetShapeBody() != FindNewAttachedRigidbody(nullptr))
        ReCreate();
}

// Carries a transform change over to the shape: a static actor is moved as a whole, while on a
// body only the shape's local pose changes.
void Collider::ApplyTransformChangeToShape(uint32_t mask, bool ownSetterTriggersMass)
{
    if (m_Shape == nullptr)
        return;
    if ((mask & kColliderScaleChanged) != 0)
        ScaleChanged();
    Rigidbody* body = GetShapeBody();
    if (body == nullptr)
    {
        FetchPoseFromTransform();
        return;
    }
    PxTransform pose;
    if (ComputeRelativePose(*body, pose))
        m_Shape->setLocalPose(pose);
    if (PxRigidDynamic* actor = body->GetActor();
        actor != nullptr && body->IsInScene() && (actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) == 0)
        actor->wakeUp();
    // Moving a collider on a child object shifts it relative to the body and so alters the mass
    // distribution. One on the body's own object moves along with it, so there only a scale change
    // or, if the caller asks for it, an own-setter change counts.
    if ((mask & kColliderScaleChanged) != 0 || (ownSetterTriggersMass && (mask & kColliderOwnSetterChanged) != 0) ||
        body->GetGameObjectPtr() != GetGameObjectPtr())
        body->UpdateMassDistribution();
}

// Gives the world-space box as center and half size: corners (1,0,0) and (3,2,2) yield center
// (2,1,1) and extents (1,1,1). Without a shape on an actor the result is a zero-size box at the
// transform's position, or at the origin if there is no transform.
void Collider::GetBounds(Vector3f& center, Vector3f& extents) const
{
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr)
    {
        center = GetTransformPtr() != nullptr ? GetTransformPtr()->GetPosition() : Vector3f(0, 0, 0);
        extents = Vector3f(0, 0, 0);
        return;
    }
    const PxTransform pose = m_Shape->getActor()->getGlobalPose() * m_Shape->getLocalPose();
    const PxBounds3 bounds = PxGeometryQuery::getWorldBounds(m_Shape->getGeometry().any(), pose, 1.0f);
    center = FromKit((bounds.minimum + bounds.maximum) * 0.5f);
    extents = FromKit((bounds.maximum - bounds.minimum) * 0.5f);
}

// Tests the ray against this shape's geometry alone, without going through the scene, so layers
// and other colliders play no part. The hit argument is written only when the result is true.
bool Collider::Raycast(const Vector3f& origin, const Vector3f& direction, RaycastHit& hit, float maxDistance) const
{
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr)
        return false;
    // The kit expects a finite length, so an endless ray is cut to the largest float.
    if (maxDistance == std::numeric_limits<float>::infinity())
        maxDistance = std::numeric_limits<float>::max();
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    PxU32 flags = PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE | PxHitFlag::eUV;
    if (manager != nullptr && manager->GetQueriesHitBackfaces())
        flags |= PxHitFlag::eMESH_BOTH_SIDES;
    PxRaycastHit kitHit;
    kitHit.faceIndex = 0xFFFFFFFFu;
    kitHit.distance = std::numeric_limits<float>::max();
    const PxTransform pose = m_Shape->getActor()->getGlobalPose() * m_Shape->getLocalPose();
    if (PxGeometryQuery::raycast(ToKit(origin), ToKit(direction), m_Shape->getGeometry().any(), pose, maxDistance, flags, 1, &kitHit) == 0 ||
        !(kitHit.distance > 0.0f))
        return false;
    // A geometry query knows nothing of shapes, so the field is filled in before the conversion.
    kitHit.shape = m_Shape;
    ConvertRaycastHit(kitHit, hit);
    return true;
}

void Collider::GetCenteredShapeWorldPose(const Vector3f& center, Vector3f& position, Quaternionf& rotation) const
{
    const Transform* transform = GetTransformPtr();
    rotation = transform->GetRotation();
    position = transform->TransformPoint(center);
}

// Without a game object this returns false and leaves both outputs untouched.
bool Collider::GetRendererLocalBounds(Vector3f& center, Vector3f& extents) const
{
    return GetGameObjectPtr() != nullptr && GetLocalRendererBounds(GetGameObject(), center, extents);
}

void Collider::SetMaterial(int32_t materialInstanceID)
{
    if (!SupportsMaterial())
    {
        const core::string message = FormatString("Setting the Material property is not supported for Colliders of type %s.", GetTypeName());
        LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
    }
    m_Material = materialInstanceID;
    if (m_Shape == nullptr)
        return;
    PxMaterial* material = GetMaterialKitObject();
    if (material == nullptr)
        material = GetKitDefaultMaterial();
    if (material != nullptr)
        m_Shape->setMaterials(&material, 1);
}

// Returns null when no material is assigned or it has no kit object; callers then fall back to the
// default material.
PxMaterial* Collider::GetMaterialKitObject() const
{
    const PhysicMaterial* material = PPtr<PhysicMaterial>::Dereference(m_Material);
    return material != nullptr ? material->GetKitMaterial() : nullptr;
}

// Records the choice on this side only; the other collider's list needs its own call. Repeating a
// call with the same arguments leaves the list unchanged.
void Collider::IgnoreCollisionWith(Collider& other, bool ignore)
{
    if (&other == this)
        return;
    // Writing the filter data back, even unchanged, makes the kit filter the shape's pairs again.
    if (m_Shape != nullptr)
        m_Shape->setSimulationFilterData(m_Shape->getSimulationFilterData());
    // The list is kept sorted by address without duplicates. Inserting at the lower bound
    // preserves that order, on which the binary search in IsIgnoring depends.
    auto it = std::lower_bound(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), &other);
    const bool present = it != m_IgnoredColliders.end() && *it == &other;
    if (ignore && !present)
        m_IgnoredColliders.insert(it, &other);
    else if (!ignore && present)
        m_IgnoredColliders.erase(it);
}

bool Collider::IsIgnoring(const Collider* other) const
{
    return std::binary_search(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), const_cast<Collider*>(other));
}

// The order of these calls defines the serialized layout, and types without material or trigger
// support leave those fields out.
template<class TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    if (SupportsMaterial())
    {
        // The member holds only an instance ID, so it travels through a temporary PPtr; copying
        // the ID back is what makes reading and remapping take effect.
        PPtr<PhysicMaterial> material(m_Material);
        transfer.Transfer(material, "m_Material");
        m_Material = material.GetInstanceID();
    }
    if (SupportsIsTrigger())
        transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    transfer.Transfer(m_Enabled, "m_Enabled", 0x101);
    // Bools take less than a full word, so the stream is aligned again before whatever a derived
    // class transfers next.
    transfer.Align();
}

// The template body is visible only here, so every transfer type used elsewhere needs an explicit
// instantiation below or linking fails.
#define ORVEX_COLLIDER_TRANSFER(TF) template void Collider::Transfer<TF>(TF&);
ORVEX_COLLIDER_TRANSFER(transfer::StreamedWrite)
ORVEX_COLLIDER_TRANSFER(transfer::StreamedRead)
ORVEX_COLLIDER_TRANSFER(transfer::RemapPPtr)
ORVEX_COLLIDER_TRANSFER(transfer::TypeTree)
ORVEX_COLLIDER_TRANSFER(transfer::StreamedReadSwapped)
ORVEX_COLLIDER_TRANSFER(transfer::SafeRead)
#undef ORVEX_COLLIDER_TRANSFER
