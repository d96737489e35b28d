/*
 * Keeps a component's stored settings and a body in the physics library's world in step. Settings
 * live in fields and are pushed to the body only while one exists, so CreateBody can later build
 * it from the fields alone. AwakeAfterLoad creates or updates the body and Deactivate destroys it;
 * changes of type, mass mode or transform also rebuild or refilter the fixtures and joints that
 * hang on it. Transform messages move the body, while animator messages move a kinematic one
 * directly and steer a dynamic one by velocity. A pending move is shared state: a saved velocity
 * plus a flag, which the Restore methods consume.
 */
#include "Runtime/Physics2D/Rigidbody2D.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/AnimatorMoveData.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Library/b2Body.h"
#include "Runtime/Physics2D/Library/b2JointKinds.h"
#include "Runtime/Physics2D/Library/b2World.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DTransfer.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

ORVEX_DEFINE_OBJECT_CLASS(Rigidbody2D)

namespace rigidbody2d_detail
{
// Upper bound for mass, both drags and the size of the gravity scale. Some setters below write the
// same 1000000 as a literal, so a change here has to be made there too.
constexpr float kMaxValue = 1000000.0f;

// The lower bound stays above zero, so a stored mass of 0 or less becomes 0.0001 and its inverse
// stays finite.
float ClampMass(float mass) { return std::clamp(mass, 0.0001f, kMaxValue); }

// Falls back to 0.02 s without a time manager, so that MoveRotation still has a step to divide by.
float FixedDeltaTime()
{
    TimeManager* time = GetTimeManagerIfExists();
    return time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
}

// The message carries the change flags as its integer payload, which is why it is registered with
// the Int parameter type.
void OnTransformChangedHandler(void* receiver, int32_t, MessageData& data)
{
    static_cast<Rigidbody2D*>(receiver)->OnTransformChanged(int32_t(data.data));
}

void OnLayersChangedHandler(void* receiver, int32_t, MessageData&)
{
    Rigidbody2D* body = static_cast<Rigidbody2D*>(receiver);
    body->SetAwake(true);
}

void OnAnimatorMoveHandler(void* receiver, int32_t, MessageData& data)
{
    // A message without a record is ignored; the record is passed by reference because
    // OnAnimatorMove marks it as handled.
    if (AnimatorMoveData* move = data.GetPointer<AnimatorMoveData>())
        static_cast<Rigidbody2D*>(receiver)->OnAnimatorMove(*move);
}

// The colliders of the game object and its descendants.
void CollectColliders(GameObject& gameObject, dynamic_array<Collider2D*>& out)
{
    // Takes every collider of the subtree, including those on inactive objects or below another
    // rigidbody. Callers have to filter: CreateBody, for example, asks FindAttachedRigidbody who
    // owns each one.
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        if (Collider2D* collider = dynamic_pptr_cast<Collider2D>(gameObject.GetComponentPtrAtIndex(i)))
            out.push_back(collider);
    if (Transform* transform = gameObject.FindTransform())
        for (size_t c = 0; c < transform->GetChildrenCount(); ++c)
            if (GameObject* child = transform->GetChild(c).GetGameObjectPtr())
                CollectColliders(*child, out);
}

// Outside play the contact pairs are brought up to date at once after bodies or joints were
// removed; in play this does nothing.
void FindNewContactsWhenNotPlaying(b2World& world)
{
    if (!IsWorldPlaying())
        world.GetContactManager().FindNewContacts();
}
} // namespace rigidbody2d_detail

// The values here match ResetToDefaults; a changed default has to go into both.
Rigidbody2D::Rigidbody2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Component(label, mode), m_BodyType(kRigidbodyDynamic), m_Simulated(true), m_UseFullKinematicContacts(false), m_UseAutoMass(false),
      m_Mass(1.0f), m_LinearDrag(0.0f), m_AngularDrag(0.05f), m_GravityScale(1.0f), m_Material(0), m_Interpolate(kInterpolateNone),
      m_SleepingMode(kSleepStartAwake), m_CollisionDetection(0), m_Constraints(0), m_DepthNode(this), m_InterpolationNode(this)
{
}

Rigidbody2D::~Rigidbody2D()
{
    // CleanupBeforeDestroy has already taken the body off the manager's lists when it ran, so the
    // removal is done here only if it did not.
    if (!HasRunCleanupBeforeDestroy())
        if (Physics2DManager* manager = GetPhysics2DManagerInstance())
            manager->RemoveBody(*this);
}

void Rigidbody2D::CleanupBeforeDestroy()
{
    // The manager's depth and interpolation lists are the main thread's.
    if (Physics2DManager* manager = GetPhysics2DManagerInstance())
        manager->RemoveBody(*this);
    // The base class cleans up last, after the manager has dropped its references to this
    // component.
    Component::CleanupBeforeDestroy();
}

void Rigidbody2D::InitializeClass()
{
    using namespace rigidbody2d_detail;
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kTransformChanged, &OnTransformChangedHandler, &BuiltinTypes::Int);
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kLayersChanged, &OnLayersChangedHandler, nullptr);
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kAnimatorMoveBuiltin, &OnAnimatorMoveHandler, Messages::kAnimatorMoveBuiltin.parameterType);
}

void Rigidbody2D::CleanupClass() {}

// Only the fields are reset. An existing body keeps its old values until ApplySettingsToBody
// pushes the new ones.
void Rigidbody2D::ResetToDefaults()
{
    m_BodyType = kRigidbodyDynamic;
    m_Simulated = true;
    m_UseFullKinematicContacts = false;
    m_UseAutoMass = false;
    m_Mass = 1.0f;
    m_LinearDrag = 0.0f;
    m_AngularDrag = 0.05f;
    m_GravityScale = 1.0f;
    m_Material = 0;
    m_Interpolate = kInterpolateNone;
    m_SleepingMode = kSleepStartAwake;
    m_CollisionDetection = 0;
    m_Constraints = 0;
}

// Brings loaded or edited fields into the ranges that the rest of the class relies on. It touches
// no body; the corrected values reach it through CreateBody or ApplySettingsToBody.
void Rigidbody2D::CheckConsistency()
{
    using namespace rigidbody2d_detail;
    Component::CheckConsistency();
    m_Mass = ClampMass(m_Mass);
    m_LinearDrag = std::clamp(m_LinearDrag, 0.0f, kMaxValue);
    m_AngularDrag = std::clamp(m_AngularDrag, 0.0f, kMaxValue);
    // Gravity may be reversed, so the range is symmetric, unlike that of mass and drag.
    m_GravityScale = std::clamp(m_GravityScale, -kMaxValue, kMaxValue);
    // Stored enumerations compare as unsigned: negative values are out of range too.
    if (uint32_t(m_Interpolate) >= 3u)
        m_Interpolate = kInterpolateNone;
    if (uint32_t(m_SleepingMode) >= 3u)
        m_SleepingMode = kSleepStartAwake;
    if (uint32_t(m_CollisionDetection) >= 2u)
        m_CollisionDetection = 0;
    // Three body types: a stored 3 (no body type) is out of range as well.
    if (uint32_t(m_BodyType) >= 3u)
        m_BodyType = kRigidbodyDynamic;
}

// The names, order and alignment of these calls form the stored layout. A change to them needs a
// higher version and an upgrade branch like the two at the end.
template<class TransferFunction>
void Rigidbody2D::Transfer(TransferFunction& transfer)
{
    using namespace physics2d_transfer;
    transfer.SetVersion(4);
    TransferComponentBase(transfer, *this);
    transfer.Transfer(m_BodyType, "m_BodyType", 0x800000);
    transfer.Transfer(m_Simulated, "m_Simulated");
    transfer.Transfer(m_UseFullKinematicContacts, "m_UseFullKinematicContacts");
    transfer.Transfer(m_UseAutoMass, "m_UseAutoMass");
    // Pads after the three bools so that the floats that follow start aligned.
    transfer.Align();
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_LinearDrag, "m_LinearDrag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_GravityScale, "m_GravityScale");
    // The field holds just an instance ID, so a temporary pointer object carries it through the
    // transfer. Reading the ID back afterwards stores the loaded reference and leaves the field
    // unchanged on a write.
    PPtr<PhysicsMaterial2D> material(m_Material);
    transfer.Transfer(material, "m_Material");
    m_Material = material.GetInstanceID();
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Transfer(m_SleepingMode, "m_SleepingMode");
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
    transfer.Transfer(m_Constraints, "m_Constraints", 0x400000);
    // Upgrades of older data exist only in the safe-read instantiation; for other transfer types
    // the block is dropped at compile time. Version 1 data runs through both branches, version 2
    // or 3 data only through the second.
    if constexpr (kIsSafeRead<TransferFunction>)
    {
        if (transfer.StoredVersionAtMost(1))
        {
            bool fixedAngle = false;
            ReadLegacyField(transfer, fixedAngle, "m_FixedAngle");
            // Only the rotation bit is replaced by the old flag; the position bits keep the value
            // read above.
            m_Constraints = fixedAngle ? (m_Constraints | kFreezeRotation) : (m_Constraints & ~kFreezeRotation);
        }
        if (transfer.StoredVersionAtMost(3))
        {
            bool kinematic = false;
            ReadLegacyField(transfer, kinematic, "m_IsKinematic");
            // The older flag knew two states, so data up to version 3 never becomes static here.
            m_BodyType = kinematic ? kRigidbodyKinematic : kRigidbodyDynamic;
        }
    }
}

ORVEX_DEFINE_BINARY_TRANSFERS(Rigidbody2D)

bool Rigidbody2D::GetCenterOfMassOverride(b2Vec2* localCenter) const
{
    // The output is written only when an override is set; on false the caller's value stays as it
    // was.
    if (m_HasCenterOfMassOverride)
        localCenter->Set(m_CenterOfMassOverride.x, m_CenterOfMassOverride.y);
    return m_HasCenterOfMassOverride;
}

bool Rigidbody2D::GetInertiaOverride(float* inertia) const
{
    if (m_HasInertiaOverride)
        *inertia = m_InertiaOverride;
    return m_HasInertiaOverride;
}

// Maps the component's own enumeration to the library's by name, not by number, so the two need
// not share values. Anything other than kinematic or static becomes dynamic.
b2BodyType Rigidbody2D::LibraryBodyType() const
{
    switch (m_BodyType)
    {
    case kRigidbodyKinematic: return b2_kinematicBody;
    case kRigidbodyStatic: return b2_staticBody;
    default: return b2_dynamicBody;
    }
}

void Rigidbody2D::ReadTransformPose(Pose2D& pose) const
{
    // Without a transform the pose is left untouched, so callers keep what they passed in.
    if (Transform* transform = GetTransformPtr())
        transform->GetPositionAndRotation(pose.position, pose.rotation);
}

// Collapses the previous and current pose onto the last synced one and marks the previous as
// invalid, so nothing blends across a jump. m_LastSyncedPose has to be up to date before the call.
void Rigidbody2D::ResetPoses()
{
    m_PreviousPoseValid = false;
    m_CurrentPose = m_LastSyncedPose;
    m_PreviousPose = m_LastSyncedPose;
}

// ---- Lifecycle -----------------------------------------------------------------------------------

void Rigidbody2D::AwakeAfterLoad(int32_t awakeMode)
{
    using namespace rigidbody2d_detail;
    Component::AwakeAfterLoad(awakeMode);
    // Covers activation and loading alike; CreateBody also returns quietly when there is no world
    // yet.
    if (IsActive() && m_Body == nullptr)
        CreateBody();
    // With none of these three bits set, the fields may have changed under a living body, so all
    // of them are pushed again. A body made just above passes through here too, which repeats its
    // settings without harm to the fields.
    if ((awakeMode & (1 | 2 | 4)) == 0 && m_Body != nullptr)
    {
        ApplySettingsToBody();
        // A body that never sleeps is woken in any case; for the other modes the start state is
        // applied only when bit 8 is set.
        if (m_SleepingMode == kSleepNever)
            SetAwake(true);
        else if (awakeMode & 8)
            SetAwake(m_SleepingMode != kSleepStartAsleep);
    }
    if ((awakeMode & 4) != 0 && GetGameObjectPtr() != nullptr)
    {
        dynamic_array<Collider2D*> colliders(kMemTempAlloc);
        // The whole subtree is searched because a collider on a child can belong to this body.
        CollectColliders(GetGameObject(), colliders);
        for (Collider2D* collider : colliders)
            if (collider->GetEnabled())
                collider->ReattachToRigidbody(this);
    }
    if (awakeMode == 0 || (awakeMode & (4 | 16)) != 0)
    {
        // Setting the material to itself looks redundant, but it makes every attached collider
        // refresh its own.
        SetMaterial(GetMaterial());
        RefreshColliders();
    }
}

void Rigidbody2D::ApplySettingsToBody()
{
    m_Body->SetActive(m_Simulated);
    // Forced, because the field already holds the new type after a load and the call would
    // otherwise see no change and leave the library body as it was.
    SetBodyType(GetBodyType(), true);
    // SetMass refuses to work and logs a warning under auto-mass, so that case recomputes the mass
    // from the fixtures directly.
    if (m_UseAutoMass)
        m_Body->ResetMassData();
    else
        SetMass(m_Mass);
    if (!m_LinearRestorePending)
        m_Body->SetLinearDamping(std::clamp(m_LinearDrag, 0.0f, 1000000.0f));
    if (!m_AngularRestorePending)
        m_Body->SetAngularDamping(std::clamp(m_AngularDrag, 0.0f, 1000000.0f));
    m_Body->SetGravityScale(m_GravityScale);
    ResetPoses();
    m_Body->SetBullet(m_CollisionDetection == 1);
    SetSleepMode(GetSleepMode());
}

void Rigidbody2D::Deactivate(int32_t operation)
{
    // The body goes before the base class deactivates, while the component can still reach its
    // game object and colliders.
    DestroyBody(operation);
    Component::Deactivate(operation);
}

void Rigidbody2D::CreateBody()
{
    using namespace rigidbody2d_detail;
    b2World* world = GetPhysics2DWorld();
    if (m_Body != nullptr || world == nullptr)
        return;
    // Builds the library body from the fields. The definition takes its pose from the transform,
    // since the body starts where the object stands.
    b2BodyDef def;
    def.type = LibraryBodyType();
    if (IsActive())
    {
        Pose2D pose;
        ReadTransformPose(pose);
        def.position.Set(pose.position.x, pose.position.y);
        def.angle = ZAngleOfRotation(pose.rotation);
    }
    def.linearDamping = m_LinearDrag;
    def.angularDamping = m_AngularDrag;
    def.gravityScale = m_GravityScale;
    def.bullet = m_CollisionDetection == 1;
    def.fixedRotation = (m_Constraints & kFreezeRotation) != 0;
    def.active = m_Simulated;
    // Lets code that holds only the library body find its way back to this component.
    def.userData = this;
    if (m_BodyType == kRigidbodyStatic)
    {
        // A static body never moves by simulation, so it starts asleep whatever the sleep mode
        // says.
        def.allowSleep = true;
        def.awake = false;
    }
    else
    {
        def.allowSleep = m_SleepingMode != kSleepNever;
        def.awake = m_SleepingMode != kSleepStartAsleep;
    }
    m_Body = world->CreateBody(&def);
    if (m_Body == nullptr)
        return;
    m_Body->ResetMassData();
    // The pose is recorded as synced before ResetPoses copies it into the interpolation poses.
    ReadTransformPose(m_LastSyncedPose);
    ResetPoses();
    if (Physics2DManager* manager = GetPhysics2DManagerInstance())
        manager->AddBodyToDepthList(*this);

    // Children wake before their parents, and a collider may have woken before this body
    // existed: colliders that now belong to this body but sit elsewhere move over.
    if (GetGameObjectPtr() != nullptr)
    {
        dynamic_array<Collider2D*> colliders(kMemTempAlloc);
        CollectColliders(GetGameObject(), colliders);
        for (Collider2D* collider : colliders)
        {
            if (collider->GetFixtures().empty() || !collider->GetEnabled() || !collider->IsActive())
                continue;
            // All fixtures of a collider are taken to sit on one body, so the first one tells
            // where the collider is attached.
            if (collider->GetFixtures()[0]->GetBody() == m_Body)
                continue;
            if (FindAttachedRigidbody(collider->GetGameObjectPtr(), nullptr) == this)
                collider->RecreateFixtures(nullptr);
        }
    }
}

// Takes the body apart in a fixed order: fixtures, constraint joints, joint components, then the
// body itself. The library frees whatever is still attached along with a body, which would leave
// colliders and joints holding freed pointers.
void Rigidbody2D::DestroyBody(int32_t kind)
{
    using namespace rigidbody2d_detail;
    if (m_Body == nullptr)
        return;
    b2World* world = m_Body->GetWorld();
    if (m_Body->GetFixtureCount() > 0)
    {
        dynamic_array<Collider2D*> colliders(kMemTempAlloc);
        GetAttachedColliders(colliders);
        // Tells a removed component from a deactivated object. If the object stays active its
        // colliders live on and get new fixtures; otherwise their fixtures are destroyed.
        const bool stillActive = GetGameObjectPtr() != nullptr && GetGameObject().IsActive();
        for (Collider2D* collider : colliders)
        {
            if (stillActive)
                collider->RecreateFixtures(this);
            else
                collider->DestroyFixtures(kColliderDeactivated, kind != 2);
        }
    }
    // The two constraint joints have no component behind them, so the loop below would pass them
    // over; they are removed here.
    UpdateConstraints(true);
    // The joint components destroy their own joints to this body, so none is left to the
    // world (which would leave a component holding a freed joint).
    const bool forget = kind == 1 || kind == 2;
    for (b2JointEdge* edge = m_Body->GetJointList(); edge != nullptr;)
    {
        // The edge is part of its joint and is freed with it, so the successor is read first. Once
        // a component has destroyed a joint, the walk restarts from the head of the list, since
        // that call may have removed other edges as well.
        b2JointEdge* next = edge->next;
        Joint2D* component = static_cast<Joint2D*>(edge->joint->GetUserData());
        if (component != nullptr && component->GetLibraryJoint() == edge->joint)
        {
            component->DestroyLibraryJoint(forget);
            next = m_Body->GetJointList();
        }
        edge = next;
    }
    world->DestroyBody(m_Body);
    m_Body = nullptr;
    m_ConstraintX = nullptr;
    m_ConstraintY = nullptr;
    FindNewContactsWhenNotPlaying(*world);
    if (Physics2DManager* manager = GetPhysics2DManagerInstance())
        manager->RemoveBody(*this);
}

// ---- Settings ------------------------------------------------------------------------------------

void Rigidbody2D::SetBodyType(RigidbodyType2D type, bool force)
{
    // The field is stored even without a body, so that CreateBody can use it later. With a body,
    // the work is skipped only when the type is the same and the call is not forced.
    const bool changed = m_BodyType != type;
    m_BodyType = type;
    if ((!changed && !force) || m_Body == nullptr)
        return;
    // The list is taken up front because recreating fixtures changes the body's fixture list while
    // it would be walked.
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    GetAttachedColliders(colliders);
    if (Physics2DManager* manager = GetPhysics2DManagerInstance())
        for (Collider2D* collider : colliders)
            manager->MarkColliderRemoved(*collider);
    for (Collider2D* collider : colliders)
        collider->RecreateFixtures(nullptr);
    m_Body->SetType(LibraryBodyType());
    ResetPoses();
    // Runs after SetType, so a pending move is judged by the new type: a body that became static
    // drops the saved velocity, others get it back.
    RestoreLinearVelocity();
    RestoreAngularVelocity();
    // A static body loses its constraint joints here, and one that becomes movable again gets them
    // rebuilt.
    UpdateConstraints(false);
    RefreshColliders();
}

void Rigidbody2D::SetSimulated(bool simulated)
{
    m_Simulated = simulated;
    // An inactive library body has no part in collision or simulation but keeps its fixtures and
    // joints, so switching back needs no rebuild.
    if (m_Body != nullptr)
        m_Body->SetActive(simulated);
}

void Rigidbody2D::SetUseAutoMass(bool value)
{
    m_UseAutoMass = value;
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    GetAttachedColliders(colliders);
    // The fixtures' densities follow the switch.
    for (Collider2D* collider : colliders)
        collider->RecreateFixtures(nullptr);
    // The mass is computed last, from the fixtures with their new densities.
    if (m_Body != nullptr)
        m_Body->ResetMassData();
}

void Rigidbody2D::SetMass(float mass)
{
    if (m_UseAutoMass)
    {
        LogMessage("Mass cannot be set on the rigid-body when it is using auto-mass.", 0, __FILE__, __LINE__, kLogModeScriptingWarning,
                   GetInstanceID());
        return;
    }
    // Stored clamped, so a later read can differ from the argument: 0 becomes 0.0001.
    m_Mass = rigidbody2d_detail::ClampMass(mass);
    if (m_Body != nullptr)
        m_Body->ResetMassData();
}

void Rigidbody2D::SetLinearDrag(float drag)
{
    m_LinearDrag = std::clamp(drag, 0.0f, 1000000.0f);
    if (m_Body != nullptr && !m_LinearRestorePending)
        m_Body->SetLinearDamping(m_LinearDrag);
}

void Rigidbody2D::SetAngularDrag(float drag)
{
    m_AngularDrag = std::clamp(drag, 0.0f, 1000000.0f);
    // MoveRotation sets the damping to 0 until its move ends. A new drag is only stored meanwhile,
    // and RestoreAngularVelocity applies it.
    if (m_Body != nullptr && !m_AngularRestorePending)
        m_Body->SetAngularDamping(m_AngularDrag);
}

void Rigidbody2D::SetGravityScale(float scale)
{
    m_GravityScale = std::clamp(scale, -1000000.0f, 1000000.0f);
    // A change of at most 0.000001 against the body's value counts as none, which keeps repeated
    // writes from waking a sleeping body.
    if (m_Body == nullptr || std::fabs(m_Body->GetGravityScale() - m_GravityScale) <= 0.000001f)
        return;
    m_Body->SetGravityScale(m_GravityScale);
    // With gravity switched off there is nothing new to set the body moving, so it may go on
    // sleeping.
    if (m_GravityScale != 0.0f && !std::isnan(m_GravityScale))
        m_Body->SetAwake(true);
}

PhysicsMaterial2D* Rigidbody2D::GetMaterial() const { return PPtr<PhysicsMaterial2D>::Dereference(m_Material); }

void Rigidbody2D::SetMaterial(PhysicsMaterial2D* material)
{
    // Only the ID is kept, and null is stored as 0; GetMaterial looks the object up again on each
    // call.
    m_Material = material != nullptr ? material->GetInstanceID() : 0;
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    GetAttachedColliders(colliders);
    for (Collider2D* collider : colliders)
        collider->RefreshMaterial();
}

void Rigidbody2D::SetInterpolation(RigidbodyInterpolation2D mode)
{
    m_Interpolate = mode;
    // Poses gathered under the old mode must not be blended under the new one.
    ResetPoses();
}

void Rigidbody2D::SetSleepMode(RigidbodySleepMode2D mode)
{
    m_SleepingMode = mode;
    if (m_Body == nullptr)
        return;
    if (mode != kSleepNever)
        m_Body->SetSleepingAllowed(true);
    else
    {
        m_Body->SetSleepingAllowed(false);
        // Forbidding sleep does not help a body that is already asleep, so it is woken explicitly.
        m_Body->SetAwake(true);
    }
}

void Rigidbody2D::SetCollisionDetection(int32_t mode)
{
    m_CollisionDetection = mode;
    // Mode 1 makes the body a bullet, which the library also sweeps against other moving bodies so
    // that it does not tunnel through them.
    if (m_Body != nullptr)
        m_Body->SetBullet(mode == 1);
}

void Rigidbody2D::SetConstraints(int32_t constraints)
{
    m_Constraints = constraints;
    UpdateConstraints(false);
}

// ---- Motion --------------------------------------------------------------------------------------

void Rigidbody2D::SetAwake(bool awake)
{
    if (m_Body == nullptr)
        return;
    if (!awake)
    {
        m_Body->SetAwake(false);
        return;
    }
    // The library's wake rule puts a static body to sleep instead.
    m_Body->SetAwake(true);
    // Restarts the sleep timer even when the body was already awake, so it gets the full idle time
    // before it may sleep again.
    m_Body->SetSleepTime(0.0f);
}

bool Rigidbody2D::IsAwake() const { return m_Body != nullptr && m_Body->IsAwake(); }

Vector2f Rigidbody2D::GetVelocity() const
{
    if (m_Body == nullptr || m_BodyType == kRigidbodyStatic)
        return Vector2f(0, 0);
    // During a pending move the body's own velocity is only a means to reach the target, so the
    // one to be put back is reported.
    if (m_LinearRestorePending)
        return m_SavedLinearVelocity;
    return Vector2f(m_Body->GetLinearVelocity().x, m_Body->GetLinearVelocity().y);
}

void Rigidbody2D::SetVelocity(const Vector2f& velocity)
{
    if (m_Body == nullptr || m_BodyType == kRigidbodyStatic)
        return;
    m_Body->SetLinearVelocity(b2Vec2(velocity.x, velocity.y));
    // A zero velocity does not wake a sleeping body, since it would not move anyway.
    if (velocity.x != 0.0f || velocity.y != 0.0f)
        m_Body->SetAwake(true);
}

float Rigidbody2D::GetAngularVelocity() const { return m_Body != nullptr ? m_Body->GetAngularVelocity() : 0.0f; }

void Rigidbody2D::AddForce(const Vector2f& force, ForceMode2D mode)
{
    // Both the field and the library body have to be dynamic; for other types the force is dropped
    // silently.
    if (m_BodyType != kRigidbodyDynamic || m_Body == nullptr || m_Body->GetType() != b2_dynamicBody)
        return;
    m_Body->SetAwake(true);
    const b2Vec2 f(force.x, force.y);
    // An impulse changes the velocity at once by impulse / mass: (4, 0) on a mass of 2 adds 2
    // units per second. A plain force is added to the body's accumulator and acts over the next
    // step. Neither gives any torque.
    if (mode == kForceModeImpulse)
        m_Body->SetLinearVelocity(m_Body->GetLinearVelocity() + m_Body->GetInverseMass() * f);
    else
        m_Body->SetForce(m_Body->GetForce() + f);
}

void Rigidbody2D::AddRelativeForce(const Vector2f& force, ForceMode2D mode)
{
    if (m_Body == nullptr)
        return;
    // Only the body's rotation is applied, not its position, because a force is a direction.
    const b2Vec2 world = m_Body->GetWorldVector(b2Vec2(force.x, force.y));
    AddForce(Vector2f(world.x, world.y), mode);
}

void Rigidbody2D::AddTorque(float torque, ForceMode2D mode)
{
    if (m_BodyType != kRigidbodyDynamic || m_Body == nullptr || m_Body->GetType() != b2_dynamicBody)
        return;
    m_Body->SetAwake(true);
    if (mode == kForceModeImpulse)
        m_Body->SetAngularVelocity(m_Body->GetAngularVelocity() + m_Body->GetInverseInertia() * torque);
    else
        m_Body->SetTorque(m_Body->GetTorque() + torque);
}

// Turns towards an angle in degrees by giving the body the velocity that covers the distance in
// one fixed step. The former velocity is saved and damping is switched off until
// RestoreAngularVelocity puts both back.
void Rigidbody2D::MoveRotation(float angleDegrees)
{
    if (m_BodyType == kRigidbodyStatic)
    {
        LogMessage("Cannot use 'MoveRotation' on a static body.", 0, __FILE__, __LINE__, kLogModeScriptingWarning, GetInstanceID());
        return;
    }
    if (m_Body == nullptr)
        return;
    const float target = angleDegrees * kDegreesToRadians2D;
    const float delta = target - m_Body->GetAngle();
    // Wraps the difference into -180 to 180 degrees, so the body takes the short way. From 350 to
    // 10 degrees the delta is -340, which becomes +20; at a step of 0.02 s that gives about 17.5
    // radians per second.
    const float shortest = std::atan2(std::sin(delta), std::cos(delta));
    const float velocity = shortest / rigidbody2d_detail::FixedDeltaTime();
    // A second call before the restore must not save the first call's temporary velocity as if it
    // were the body's own.
    if (!m_AngularRestorePending)
        m_SavedAngularVelocity = m_Body->GetAngularVelocity();
    if (m_Body->GetType() != b2_staticBody && !m_Body->IsFixedRotation())
    {
        m_Body->SetAngularVelocity(velocity);
        if (velocity != 0.0f)
            m_Body->SetAwake(true);
    }
    m_Body->SetAngularDamping(0.0f);
    m_AngularRestorePending = true;
}

void Rigidbody2D::RestoreLinearVelocity()
{
    if (m_Body == nullptr)
        return;
    if (m_LinearRestorePending)
    {
        // The flag is cleared even for a static body, which drops the saved velocity instead of
        // keeping it for a later type change.
        m_LinearRestorePending = false;
        if (m_Body->GetType() != b2_staticBody)
        {
            m_Body->SetLinearVelocity(b2Vec2(m_SavedLinearVelocity.x, m_SavedLinearVelocity.y));
            if (m_SavedLinearVelocity.x != 0.0f || m_SavedLinearVelocity.y != 0.0f)
                m_Body->SetAwake(true);
        }
    }
    // Runs without a pending move too, so the damping always ends up equal to the stored drag.
    m_Body->SetLinearDamping(m_LinearDrag);
}

void Rigidbody2D::RestoreAngularVelocity()
{
    if (m_Body == nullptr)
        return;
    if (m_AngularRestorePending)
    {
        m_AngularRestorePending = false;
        // A body whose rotation is frozen gets no spin back, but its pending state still ends.
        if (m_Body->GetType() != b2_staticBody && !m_Body->IsFixedRotation())
        {
            m_Body->SetAngularVelocity(m_SavedAngularVelocity);
            if (m_SavedAngularVelocity != 0.0f)
                m_Body->SetAwake(true);
        }
    }
    m_Body->SetAngularDamping(m_AngularDrag);
}

void Rigidbody2D::RefreshColliders()
{
    if (m_Body == nullptr)
        return;
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    GetAttachedColliders(colliders);
    // Nothing attached: nothing to refilter, and no reason to wake the body.
    if (colliders.empty())
        return;
    for (Collider2D* collider : colliders)
    {
        // Colliders that are disabled, have no fixtures or are used by an effector are passed
        // over.
        if (!collider->GetEnabled() || collider->GetFixtures().empty() || collider->GetUsedByEffector())
            continue;
        collider->RefilterFixtures();
        // A static body cannot be woken itself, so the bodies resting on it are, or they would
        // sleep on through the change.
        if (m_BodyType == kRigidbodyStatic)
            collider->WakeTouchingBodies();
    }
    SetAwake(true);
}

// Rebuilds the frozen rotation and the joints that hold frozen axes from m_Constraints. The joints
// are always removed first; with removeOnly, or on a static body, none are made again.
void Rigidbody2D::UpdateConstraints(bool removeOnly)
{
    using namespace rigidbody2d_detail;
    Physics2DWorldState* state = GetPhysics2DWorldState();
    if (m_Body == nullptr || state == nullptr)
        return;
    // The library's mass update calls back here; a nested call (through SetFixedRotation's own
    // mass update) finds the work being done.
    if (m_UpdatingConstraints)
        return;
    m_UpdatingConstraints = true;
    m_Body->SetFixedRotation((m_Constraints & kFreezeRotation) != 0);
    b2World* world = m_Body->GetWorld();
    bool destroyed = false;
    for (b2Joint** constraint : { &m_ConstraintX, &m_ConstraintY })
        if (*constraint != nullptr)
        {
            world->DestroyJoint(*constraint);
            *constraint = nullptr;
            destroyed = true;
        }
    if (destroyed)
        FindNewContactsWhenNotPlaying(*world);
    if (!removeOnly && m_BodyType != kRigidbodyStatic)
    {
        struct Axis
        {
            int32_t bit;
            b2Vec2 axis;
            b2Joint** joint;
        };
        // A wheel joint lets the body slide along its axis and rotate, and blocks the direction
        // across it. Freezing X therefore uses the vertical axis (0, 1), and freezing Y the
        // horizontal (1, 0); with both set the body can only turn.
        const Axis axes[] = { { kFreezePositionX, b2Vec2(0.0f, 1.0f), &m_ConstraintX }, { kFreezePositionY, b2Vec2(1.0f, 0.0f), &m_ConstraintY } };
        for (const Axis& a : axes)
        {
            if ((m_Constraints & a.bit) == 0)
                continue;
            b2WheelJointDef def;
            // Anchored to the ground body at the current centre of mass, which fixes the line the
            // body is held on. After a teleport the joints have to be rebuilt, or they would pull
            // the body back to the old line.
            def.InitFromWorld(state->groundBody, m_Body, m_Body->GetWorldCenter(), a.axis);
            // A frequency of 0 turns the joint's spring off, so movement along the free axis meets
            // no resistance.
            def.frequencyHz = 0.0f;
            def.dampingRatio = 0.7f;
            def.enableMotor = false;
            // Without this the joint would switch off collisions between this body and the ground
            // body.
            def.collideConnected = true;
            *a.joint = world->CreateJoint(&def);
        }
    }
    m_UpdatingConstraints = false;
}

void Rigidbody2D::RecreateJoints()
{
    if (m_Body == nullptr)
        return;
    // IDs are gathered first because recreating joints changes the edge list being walked, and
    // each ID is looked up again in case its component is gone by then.
    dynamic_array<int32_t> joints(kMemTempAlloc);
    for (b2JointEdge* edge = m_Body->GetJointList(); edge != nullptr; edge = edge->next)
    {
        Joint2D* component = static_cast<Joint2D*>(edge->joint->GetUserData());
        if (component != nullptr && component->GetLibraryJoint() == edge->joint)
            joints.push_back(component->GetInstanceID());
    }
    for (int32_t id : joints)
    {
        Joint2D* component = dynamic_pptr_cast<Joint2D>(Object::IDToPointer(id));
        if (component == nullptr)
            continue;
        component->DestroyLibraryJoint(!IsWorldPlaying());
        if (component->IsActive() && component->GetEnabled())
            component->RecreateLibraryJoint(false);
    }
}

// Appends the distinct colliders that own fixtures on this body and returns how many were added. A
// collider with several fixtures appears once, and entries already in the array are left alone.
// The order is by address, not by creation.
size_t Rigidbody2D::GetAttachedColliders(dynamic_array<Collider2D*>& out) const
{
    if (m_Body == nullptr)
        return 0;
    const size_t first = out.size();
    for (const b2Fixture* f = m_Body->GetFixtureList(); f != nullptr; f = f->GetNext())
        if (Collider2D* collider = static_cast<Collider2D*>(f->GetUserData()))
            out.push_back(collider);
    std::sort(out.begin() + first, out.end());
    out.erase(std::unique(out.begin() + first, out.end()), out.end());
    return out.size() - first;
}

// Walks from the object itself up through its parents and returns the first rigidbody on an active
// object, so the nearest one wins. The excluded body is skipped, which finds the next owner while
// that body is going away.
Rigidbody2D* Rigidbody2D::FindAttachedRigidbody(GameObject* gameObject, const Rigidbody2D* excluded)
{
    for (GameObject* go = gameObject; go != nullptr;)
    {
        Rigidbody2D* body = go->QueryComponent<Rigidbody2D>();
        if (body != nullptr && body != excluded && go->IsActive())
            return body;
        Transform* transform = go->FindTransform();
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        go = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    }
    return nullptr;
}

// ---- Messages ------------------------------------------------------------------------------------

void Rigidbody2D::OnTransformChanged(int32_t flags)
{
    if (m_Body == nullptr)
        return;
    Physics2DManager* manager = GetPhysics2DManagerInstance();
    // Messages are disabled while the manager itself writes poses to transforms, so such a change
    // may only echo what the body already did.
    const bool writingPoses = manager != nullptr && !manager->AreMessagesEnabled();
    const bool kinematicLike = (flags & 0x40) != 0 && m_Body->GetType() != b2_staticBody;
    if (writingPoses)
    {
        // Of these echoes, only those to kinematic or sleeping dynamic bodies are taken further;
        // an awake dynamic body is ahead of its transform and must not be set back to it.
        if (m_Body->GetType() == b2_staticBody || m_WritingTransform || (m_Body->GetType() == b2_dynamicBody && m_Body->IsAwake()))
            return;
    }
    if ((flags & 0x80) != 0 && manager != nullptr)
        manager->AddBodyToDepthList(*this);
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return;
    const bool positionFlag = (flags & 1) != 0;
    const bool rotationFlag = (flags & 2) != 0;
    if (positionFlag || rotationFlag)
    {
        Vector3f position;
        Quaternionf rotation;
        transform->GetPositionAndRotation(position, rotation);
        bool moved = positionFlag;
        // With interpolation running, the transform can differ slightly from the synced pose, so a
        // shift of at most 0.0001 on both axes is no move: 0.00005 is ignored, 0.001 teleports the
        // body. The comparison has to come before the synced pose is overwritten.
        if (positionFlag && m_Interpolate == kInterpolate && m_PreviousPoseValid)
            moved = std::fabs(position.x - m_LastSyncedPose.position.x) > 0.0001f || std::fabs(position.y - m_LastSyncedPose.position.y) > 0.0001f;
        m_LastSyncedPose.position = position;
        m_LastSyncedPose.rotation = rotation;
        // The part that was not flagged comes from the body, so turning the transform alone does
        // not throw away a simulated position.
        const b2Vec2 bodyPosition = positionFlag ? b2Vec2(position.x, position.y) : m_Body->GetPosition();
        const float angle = rotationFlag ? ZAngleOfRotation(rotation) : m_Body->GetAngle();
        if (rotationFlag || moved)
        {
            m_Body->SetTransform(bodyPosition, angle);
            RefreshColliders();
            // The constraint joints are anchored to the old place and have to follow the teleport.
            UpdateConstraints(false);
        }
        // A direct change to the transform overrides a pending move: interpolation restarts from
        // the new pose, and the saved velocities and drags return for the flagged parts.
        if (!writingPoses && !kinematicLike)
        {
            if (moved)
                ResetPoses();
            if (positionFlag)
                RestoreLinearVelocity();
            if (rotationFlag)
                RestoreAngularVelocity();
        }
    }
    // Joint components are rebuilt for the new pose after the body has been moved, so they start
    // from its final position.
    if (!kinematicLike && (flags & (8 | 1 | 2)) != 0)
        RecreateJoints();
}

void Rigidbody2D::OnAnimatorMove(AnimatorMoveData& record)
{
    // A record is consumed once; whoever handles it first sets the flag, and later receivers leave
    // it alone.
    if (m_Body == nullptr || m_BodyType == kRigidbodyStatic || record.handled)
        return;
    if (m_BodyType == kRigidbodyKinematic)
    {
        // The movement is relative but the rotation absolute: the delta is added to the body's
        // position, while the angle is replaced.
        const b2Vec2 p = m_Body->GetPosition() + b2Vec2(record.deltaPosition.x, record.deltaPosition.y);
        m_Body->SetTransform(p, ZAngleOfRotation(record.rotation));
    }
    else
    {
        const float weight = record.gravityWeight;
        if (m_GravityScale > 0.0f)
        {
            const b2Vec2 g = m_Body->GetWorld()->GetGravity();
            // Cancels the part of gravity the animation takes over. With weight 0.25, scale 1,
            // mass 2 and gravity -10, k is -1.5 and the added force +15; against a pull of -20
            // this leaves -5, a quarter of gravity.
            const float k = -(1.0f - weight) * m_GravityScale * m_Body->GetMass();
            m_Body->SetForce(m_Body->GetForce() + b2Vec2(g.x * k, g.y * k));
        }
        TimeManager* time = GetTimeManagerIfExists();
        // Turns the frame's movement into a velocity: 0.1 units in 0.02 s give 5 units per second.
        // Without a positive frame time the result is 0 instead of a division by zero.
        const float inverseFrame = time != nullptr && time->GetDeltaTime() > 0.0f ? 1.0f / time->GetDeltaTime() : 0.0f;
        const Vector3f animation(record.deltaPosition.x * inverseFrame, record.deltaPosition.y * inverseFrame, 0.0f);
        Transform* transform = GetTransformPtr();
        Vector3f velocity = animation;
        if (transform != nullptr)
        {
            const Vector3f localAnimation = transform->InverseTransformDirection(animation);
            const b2Vec2 current = m_Body->GetLinearVelocity();
            const Vector3f localCurrent = transform->InverseTransformDirection(Vector3f(current.x, current.y, 0.0f));
            Vector3f local = localAnimation;
            // Only the object's local vertical is blended, so falling survives under the animation
            // while sideways speed comes from it alone. With weight 0.25, a current -8 and an
            // animated 4 give -2 + 3 = 1.
            local.y = weight * localCurrent.y + (1.0f - weight) * localAnimation.y;
            velocity = transform->TransformDirection(local);
        }
        m_Body->SetLinearVelocity(b2Vec2(velocity.x, velocity.y));
        if (velocity.x != 0.0f || velocity.y != 0.0f)
            m_Body->SetAwake(true);
        // The angle is in radians and MoveRotation expects degrees. The turn is made by velocity
        // and stays pending until the angular restore.
        MoveRotation(ZAngleOfRotation(record.rotation) * kRadiansToDegrees2D);
    }
    m_Body->SetAwake(true);
    record.handled = true;
}
