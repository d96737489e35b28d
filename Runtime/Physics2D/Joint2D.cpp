/*
 * Builds Box2D joints from joint components and keeps the two in step. The base class owns the
 * library joint: loading, activation and structural setters go through RecreateLibraryJoint, which
 * destroys the old joint and lets the kind fill a definition that CreateFromDefinition turns into
 * a new one. Anchored kinds first work out both anchors in body space, and fixed, hinge and slider
 * joints carry their reference angle across a rebuild. A load with bit 16 set pushes values into
 * the living joint instead. Angles are kept in degrees and become radians on the way to the
 * library.
 */
#include "Runtime/Physics2D/Joint2D.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Library/b2Body.h"
#include "Runtime/Physics2D/Library/b2Joint.h"
#include "Runtime/Physics2D/Library/b2JointKinds.h"
#include "Runtime/Physics2D/Library/b2World.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DTransfer.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

ORVEX_DEFINE_OBJECT_CLASS(Joint2D)
ORVEX_DEFINE_OBJECT_CLASS(AnchoredJoint2D)
ORVEX_DEFINE_OBJECT_CLASS(DistanceJoint2D)
ORVEX_DEFINE_OBJECT_CLASS(FixedJoint2D)
ORVEX_DEFINE_OBJECT_CLASS(FrictionJoint2D)
ORVEX_DEFINE_OBJECT_CLASS(HingeJoint2D)
ORVEX_DEFINE_OBJECT_CLASS(SliderJoint2D)
ORVEX_DEFINE_OBJECT_CLASS(SpringJoint2D)
ORVEX_DEFINE_OBJECT_CLASS(WheelJoint2D)
ORVEX_DEFINE_OBJECT_CLASS(RelativeJoint2D)
ORVEX_DEFINE_OBJECT_CLASS(TargetJoint2D)

namespace joint2d_detail
{
// Shared ceiling for the clamps below, whatever the unit: forces, torques, speeds, frequencies,
// distances and angles.
constexpr float kMaxValue = 1000000.0f;

// One bad component is enough to fail, and callers then reset the whole vector: (3, NaN) becomes
// (0, 0), not (3, 0).
bool IsFinite(const Vector2f& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Library bodies have a position and a rotation but no scale, so anchors must be multiplied by the
// transform's scale before they reach a definition. Without a component or transform the result is
// (1, 1), which leaves an anchor unchanged.
Vector2f LossyScale2D(const Component* component)
{
    const Transform* transform = component != nullptr ? component->GetTransformPtr() : nullptr;
    if (transform == nullptr)
        return Vector2f(1, 1);
    const Vector3f s = transform->GetLossyScale();
    return Vector2f(s.x, s.y);
}

// Removing a joint can make a pair of bodies that it kept from colliding eligible to touch again.
// Outside play the search for new pairs is asked for here; during play this does nothing.
void FindNewContactsWhenNotPlaying()
{
    if (!IsWorldPlaying())
        if (b2World* world = GetPhysics2DWorld())
            world->GetContactManager().FindNewContacts();
}

// Accepts null, because the connected body passed by AwakeAfterLoad may not be set.
void RefreshBodyOf(const Component* component)
{
    if (component == nullptr || component->GetGameObjectPtr() == nullptr)
        return;
    if (Rigidbody2D* body = component->GetGameObject().QueryComponent<Rigidbody2D>())
        body->RefreshColliders();
}

// The floor keeps a joint length above zero: two anchors at the same point measure 0 and give
// 0.005.
float ClampDistance(float distance) { return ClampJointValue(distance, 0.005f, kMaxValue); }

// Speed keeps its sign, which is the direction of the motor, while the force is a magnitude: -50
// stays a valid speed but becomes 0 as a force.
void ClampMotor(JointMotor2D& motor)
{
    motor.m_MotorSpeed = ClampJointValue(motor.m_MotorSpeed, -kMaxValue, kMaxValue);
    motor.m_MaximumMotorForce = ClampJointValue(motor.m_MaximumMotorForce, 0.0f, kMaxValue);
}

float ReferenceAngle(const ReferenceAngleCache2D& cache, const b2Body* own, const b2Body* other)
{
    return cache.IsValid() ? cache.Get() : other->GetAngle() - own->GetAngle();
}
} // namespace joint2d_detail

// ---- Joint2D -------------------------------------------------------------------------------------

Joint2D::Joint2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_EnableCollision(false), m_ConnectedRigidBody(0), m_BreakForce(kInfinity), m_BreakTorque(kInfinity),
      m_BreakableNode(this)
{
}

// Covers objects destroyed without the cleanup pass; after that pass the joint has already left
// the world.
Joint2D::~Joint2D()
{
    if (!HasRunCleanupBeforeDestroy())
        LeaveWorld();
}

void Joint2D::CleanupBeforeDestroy()
{
    // The library joint's userData points at this component, so the joint goes before the base
    // class starts tearing the component down.
    LeaveWorld();
    Behaviour::CleanupBeforeDestroy();
}

// The breakable list and the world are the main thread's.
void Joint2D::LeaveWorld()
{
    // The list membership goes first, then the joint. The pointer is cleared even when there is no
    // world any more, so a second call finds nothing to destroy.
    m_BreakableNode.Unlink();
    if (m_Joint != nullptr)
        if (b2World* world = GetPhysics2DWorld())
            world->DestroyJoint(m_Joint);
    m_Joint = nullptr;
}

void Joint2D::InitializeClass() {}

void Joint2D::ResetToDefaults()
{
    m_ConnectedRigidBody = 0;
    m_EnableCollision = false;
    // No finite load reaches an infinite threshold, so a joint does not break by default.
    m_BreakForce = kInfinity;
    m_BreakTorque = kInfinity;
    // Cleared together with the connected body, so that the next load does not see a change
    // between the two.
    m_LastConnectedBody = 0;
}

// Negative thresholds become 0; infinity passes through untouched and keeps its meaning of
// unbreakable.
void Joint2D::CheckConsistency()
{
    Behaviour::CheckConsistency();
    if (m_BreakForce <= 0.0f)
        m_BreakForce = 0.0f;
    if (m_BreakTorque <= 0.0f)
        m_BreakTorque = 0.0f;
}

template<class TransferFunction>
void Joint2D::Transfer(TransferFunction& transfer)
{
    using namespace physics2d_transfer;
    // The version is set once here for every kind that calls this base transfer; the upgrade steps
    // in the derived transfers compare the stored number with it in mind. The order of the calls
    // and the Align after each bool make up the stored layout, so moving or dropping one shifts
    // every field behind it.
    transfer.SetVersion(4);
    TransferBehaviourFields(transfer, *this);
    // Only the editor flag depends on the kind. The fields themselves are transferred either way,
    // which keeps the base layout the same for all joints.
    const uint32_t hidden = UsesConnectedBody() ? 0u : uint32_t(kHideInEditorMask);
    transfer.Transfer(m_EnableCollision, "m_EnableCollision", hidden);
    transfer.Align();
    // The member is a bare instance ID. Wrapping it in a PPtr lets the transfer treat it as an
    // object reference, and the copy back afterwards is needed because reading or remapping
    // changes only the local.
    PPtr<Rigidbody2D> connected(m_ConnectedRigidBody);
    transfer.Transfer(connected, "m_ConnectedRigidBody", hidden);
    m_ConnectedRigidBody = connected.GetInstanceID();
    transfer.Transfer(m_BreakForce, "m_BreakForce", kHideInEditorMask);
    transfer.Transfer(m_BreakTorque, "m_BreakTorque", kHideInEditorMask);
}
// The template body lives in this source file, so each transfer type other files use has to be
// instantiated here or the link fails.
template void Joint2D::Transfer(transfer::StreamedWrite&);
template void Joint2D::Transfer(transfer::StreamedRead&);
template void Joint2D::Transfer(transfer::StreamedReadSwapped&);
template void Joint2D::Transfer(transfer::RemapPPtr&);
template void Joint2D::Transfer(transfer::TypeTree&);
template void Joint2D::Transfer(transfer::SafeRead&);

void Joint2D::AwakeAfterLoad(int32_t awakeMode)
{
    Behaviour::AwakeAfterLoad(awakeMode);
    // Modes other than 0 need bit 4 to rebuild. Mode 16 gives 16 & 4 = 0 and stops here with the
    // library joint untouched; mode 20 goes on, and so does 0. The ID is still recorded, so a
    // later rebuild compares against the newest one.
    if (awakeMode != 0 && (awakeMode & 4) == 0)
    {
        m_LastConnectedBody = m_ConnectedRigidBody;
        return;
    }
    // The comparison has to come before the assignment below. A different connected body makes the
    // cached reference angle meaningless, so it is dropped; with the same body it is kept.
    RecreateLibraryJoint(m_ConnectedRigidBody != m_LastConnectedBody);
    m_LastConnectedBody = m_ConnectedRigidBody;
    // In mode 0 the colliders of both bodies are refreshed as well, after the new joint is in
    // place.
    if (awakeMode == 0)
    {
        joint2d_detail::RefreshBodyOf(this);
        joint2d_detail::RefreshBodyOf(GetConnectedBody());
    }
}

// Removing the component or destroying the hierarchy forgets the cached state. Any other
// deactivation keeps it, so switching an object off and on again restores the same rest angle.
void Joint2D::Deactivate(int32_t operation)
{
    DestroyLibraryJoint(operation == kComponentRemovedDeactivate || operation == kDestroyHierarchyDeactivate);
    Behaviour::Deactivate(operation);
}

// The cached angle saved by RemoveFromManager survives this call: no joint exists at that point,
// so the destroy step inside the rebuild has nothing newer to store.
void Joint2D::AddToManager() { RecreateLibraryJoint(false); }

void Joint2D::RemoveFromManager() { DestroyLibraryJoint(false); }

// The destroy step runs unconditionally, and only the creation depends on the object being active
// and the component enabled. Calling this on a disabled joint therefore just removes what was
// there.
void Joint2D::RecreateLibraryJoint(bool forgetCachedState)
{
    DestroyLibraryJoint(forgetCachedState);
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive() && GetEnabled())
        CreateLibraryJoint();
}

// The flag matters only to the overrides that cache a reference angle; they must deal with it
// before calling this version, because the joint is gone afterwards.
void Joint2D::DestroyLibraryJoint(bool)
{
    if (m_Joint == nullptr)
        return;
    if (b2World* world = GetPhysics2DWorld())
        world->DestroyJoint(m_Joint);
    m_Joint = nullptr;
    // Reached only if a joint was actually destroyed, and after it has left the world, so that it
    // no longer stands between the two bodies.
    joint2d_detail::FindNewContactsWhenNotPlaying();
}

Rigidbody2D* Joint2D::GetConnectedBody() const { return PPtr<Rigidbody2D>::Dereference(m_ConnectedRigidBody); }

// Null is stored as ID 0, which GetOtherBody turns into the ground body. The cached angle is
// forgotten because it was measured against the previous body.
void Joint2D::SetConnectedBody(Rigidbody2D* body)
{
    m_ConnectedRigidBody = body != nullptr ? body->GetInstanceID() : 0;
    RecreateLibraryJoint(true);
}

// The library takes this setting only from the definition, so a living joint has to be rebuilt;
// its reference angle is kept.
void Joint2D::SetEnableCollision(bool enable)
{
    m_EnableCollision = enable;
    RecreateLibraryJoint(false);
}

// The manager is told only when a library joint exists. Otherwise storing the value is enough,
// since CreateFromDefinition registers the joint with the manager once it is made.
void Joint2D::SetBreakForce(float force)
{
    m_BreakForce = force <= 0.0f ? 0.0f : force;
    if (Physics2DManager* manager = GetPhysics2DManagerInstance(); manager != nullptr && m_Joint != nullptr)
        manager->SetJointBreakable(*this);
}

void Joint2D::SetBreakTorque(float torque)
{
    // Handled like the break force: zero or less becomes 0, which is the lowest threshold and not
    // a way to switch breaking off.
    m_BreakTorque = torque <= 0.0f ? 0.0f : torque;
    if (Physics2DManager* manager = GetPhysics2DManagerInstance(); manager != nullptr && m_Joint != nullptr)
        manager->SetJointBreakable(*this);
}

// Checks activity only; whether the component is enabled is tested by RecreateLibraryJoint. An
// unset connected body is acceptable unless the kind insists on one, but a connected body that is
// set must sit on an active object.
bool Joint2D::CanBuild(bool requireConnectedBody) const
{
    if (GetGameObjectPtr() == nullptr || !GetGameObject().IsActive())
        return false;
    Rigidbody2D* connected = GetConnectedBody();
    if (connected == nullptr)
        return !requireConnectedBody;
    return connected->GetGameObjectPtr() != nullptr && connected->GetGameObject().IsActive();
}

b2Body* Joint2D::GetOwnBody() const
{
    if (GetGameObjectPtr() == nullptr)
        return nullptr;
    // The component requirements give a joint its Rigidbody2D; without one nothing is built.
    Rigidbody2D* own = GetGameObject().QueryComponent<Rigidbody2D>();
    if (own == nullptr)
        return nullptr;
    // The joint may be awakened before its Rigidbody2D has made a library body, so the body is
    // created on demand. An inactive Rigidbody2D is left as it is, and the result can then be
    // null.
    if (own->GetBody() == nullptr && own->IsActive())
        own->CreateBody();
    return own->GetBody();
}

// Only an unset reference falls back to the ground body. A connected Rigidbody2D without a library
// body gives null, and CreateFromDefinition then builds nothing instead of pinning the joint to
// the world.
b2Body* Joint2D::GetOtherBody() const
{
    if (Rigidbody2D* connected = GetConnectedBody())
    {
        if (connected->GetBody() == nullptr && connected->IsActive())
            connected->CreateBody();
        return connected->GetBody();
    }
    Physics2DWorldState* state = GetPhysics2DWorldState();
    return state != nullptr ? state->groundBody : nullptr;
}

// Last step for every kind. The definition arrives with its kind-specific values filled in, and
// this adds the bodies, the collision setting and the link back to the component. On any early
// return m_Joint stays null, which callers elsewhere treat as "no joint yet".
void Joint2D::CreateFromDefinition(b2JointDef& definition)
{
    if (GetGameObjectPtr() == nullptr || !GetGameObject().IsActive())
        return;
    b2World* world = GetPhysics2DWorld();
    b2Body* own = GetOwnBody();
    b2Body* other = GetOtherBody();
    if (world == nullptr || own == nullptr || other == nullptr)
        return;
    // Happens when the connected Rigidbody2D is the one on this same object. The library requires
    // two different bodies, so the user gets a warning and no joint is made.
    if (own == other)
    {
        const core::string message = FormatString("Cannot create 2D joint on '%s' as it connects to itself.\n", GetGameObject().GetName());
        LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeScriptingWarning, GetInstanceID());
        return;
    }
    // The side must match the anchors the kind wrote. Most definitions here put the own anchor in
    // localAnchorA, while the target joint puts it in localAnchorB and so needs its own body as B.
    definition.bodyA = OwnBodyIsBodyB() ? other : own;
    definition.bodyB = OwnBodyIsBodyB() ? own : other;
    definition.collideConnected = m_EnableCollision;
    definition.userData = this;
    m_Joint = world->CreateJoint(&definition);
    // A sleeping body is not simulated, so without waking both ends a new joint would have no
    // effect until something else disturbed them.
    own->SetAwake(true);
    other->SetAwake(true);
    if (Physics2DManager* manager = GetPhysics2DManagerInstance())
        manager->SetJointBreakable(*this);
}

// ---- AnchoredJoint2D -----------------------------------------------------------------------------

AnchoredJoint2D::AnchoredJoint2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Joint2D(label, mode), m_AutoConfigureConnectedAnchor(true), m_Anchor(0, 0), m_ConnectedAnchor(0, 0)
{
}

// The derived kinds that want the automatic connected anchor off set it after calling this, so the
// order of the calls matters there.
void AnchoredJoint2D::ResetToDefaults()
{
    Joint2D::ResetToDefaults();
    m_AutoConfigureConnectedAnchor = true;
    m_Anchor = Vector2f(0, 0);
    m_ConnectedAnchor = Vector2f(0, 0);
}

void AnchoredJoint2D::CheckConsistency()
{
    Joint2D::CheckConsistency();
    if (!joint2d_detail::IsFinite(m_Anchor))
        m_Anchor = Vector2f(0, 0);
    if (!joint2d_detail::IsFinite(m_ConnectedAnchor))
        m_ConnectedAnchor = Vector2f(0, 0);
}

template<class TransferFunction>
void AnchoredJoint2D::Transfer(TransferFunction& transfer)
{
    using namespace physics2d_transfer;
    Joint2D::Transfer(transfer);
    transfer.Transfer(m_AutoConfigureConnectedAnchor, "m_AutoConfigureConnectedAnchor");
    transfer.Align();
    TransferVector2(transfer, m_Anchor, "m_Anchor");
    TransferVector2(transfer, m_ConnectedAnchor, "m_ConnectedAnchor");
    // Data stored at version 3 or lower keeps its connected anchor exactly as stored instead of
    // having it recomputed at creation. The test is compiled only for the safe read, the one
    // transfer type here that is asked about the stored version.
    if constexpr (kIsSafeRead<TransferFunction>)
        if (transfer.StoredVersionAtMost(3))
            m_AutoConfigureConnectedAnchor = false;
}
template void AnchoredJoint2D::Transfer(transfer::StreamedWrite&);
template void AnchoredJoint2D::Transfer(transfer::StreamedRead&);
template void AnchoredJoint2D::Transfer(transfer::StreamedReadSwapped&);
template void AnchoredJoint2D::Transfer(transfer::RemapPPtr&);
template void AnchoredJoint2D::Transfer(transfer::TypeTree&);
template void AnchoredJoint2D::Transfer(transfer::SafeRead&);

// An existing joint is rebuilt with the new anchor and keeps its reference angle. Without one, the
// value waits for the next creation, so nothing is built early. In automatic mode the rebuild also
// recomputes the connected anchor.
void AnchoredJoint2D::SetAnchor(const Vector2f& anchor)
{
    m_Anchor = anchor;
    if (GetLibraryJoint() != nullptr)
        RecreateLibraryJoint(false);
}

void AnchoredJoint2D::SetConnectedAnchor(const Vector2f& anchor)
{
    m_ConnectedAnchor = anchor;
    if (GetLibraryJoint() != nullptr)
        RecreateLibraryJoint(false);
}

// Gives both anchors in body space with scale applied. In automatic mode it also overwrites
// m_ConnectedAnchor so that both anchors name the same world point. Example: anchor (1, 0) with
// scale 2 gives localA (2, 0); an unrotated own body at (3, 0) puts that at world (5, 0); a
// connected body at (1, 0) with scale 2 gets localB (4, 0), and the component stores (2, 0).
void AnchoredJoint2D::ComputeLocalAnchors(b2Vec2& localA, b2Vec2& localB, bool autoConfigure)
{
    using namespace joint2d_detail;
    const Vector2f s = LossyScale2D(this);
    Rigidbody2D* connected = GetConnectedBody();
    // Without a connected body the anchor is a world position, so no scale applies to it.
    const Vector2f t = connected != nullptr ? LossyScale2D(connected) : Vector2f(1, 1);
    localA.Set(m_Anchor.x * s.x, m_Anchor.y * s.y);
    if (!autoConfigure)
    {
        localB.Set(m_ConnectedAnchor.x * t.x, m_ConnectedAnchor.y * t.y);
        return;
    }
    b2Body* own = GetOwnBody();
    // Without an own body there is no frame to convert from, and the scaled anchor itself serves
    // as the point.
    const b2Vec2 w = own != nullptr ? own->GetWorldPoint(localA) : localA;
    b2Body* other = connected != nullptr ? GetOtherBody() : nullptr;
    if (other != nullptr)
    {
        const b2Vec2 l = other->GetLocalPoint(w);
        // The stored anchor is in unscaled units, so the connected scale is divided out again. An
        // axis with scale 0 cannot be undone and stores 0, while localB still receives the real
        // offset.
        m_ConnectedAnchor = Vector2f(t.x != 0.0f ? l.x / t.x : 0.0f, t.y != 0.0f ? l.y / t.y : 0.0f);
        localB = l;
    }
    else
    {
        // The ground body's frame is the world's.
        m_ConnectedAnchor = Vector2f(w.x, w.y);
        localB = w;
    }
}

// ---- DistanceJoint2D -----------------------------------------------------------------------------

DistanceJoint2D::DistanceJoint2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : AnchoredJoint2D(label, mode), m_AutoConfigureDistance(true), m_Distance(1.0f), m_MaxDistanceOnly(false)
{
}

void DistanceJoint2D::ResetToDefaults()
{
    AnchoredJoint2D::ResetToDefaults();
    // Has to follow the base reset, which turns this on. Automatic anchors meet in one world
    // point, so the automatic distance would measure 0 and be clamped to 0.005.
    m_AutoConfigureConnectedAnchor = false;
    m_AutoConfigureDistance = true;
    m_Distance = 1.0f;
    m_MaxDistanceOnly = false;
}

void DistanceJoint2D::CheckConsistency()
{
    AnchoredJoint2D::CheckConsistency();
    m_Distance = joint2d_detail::ClampDistance(m_Distance);
}

template<class TransferFunction>
void DistanceJoint2D::Transfer(TransferFunction& transfer)
{
    AnchoredJoint2D::Transfer(transfer);
    transfer.Transfer(m_AutoConfigureDistance, "m_AutoConfigureDistance");
    transfer.Align();
    transfer.Transfer(m_Distance, "m_Distance");
    transfer.Transfer(m_MaxDistanceOnly, "m_MaxDistanceOnly");
    transfer.Align();
    // Version 3 data and older keeps its stored distance; with the automatic mode on, creation
    // would replace it with a measured one.
    if constexpr (physics2d_transfer::kIsSafeRead<TransferFunction>)
        if (transfer.StoredVersionAtMost(3))
            m_AutoConfigureDistance = false;
}

ORVEX_DEFINE_BINARY_TRANSFERS(DistanceJoint2D)

void DistanceJoint2D::CreateLibraryJoint()
{
    // The own body is dereferenced further down, so it is tested here; the call also creates it if
    // needed.
    if (!CanBuild(false) || GetOwnBody() == nullptr)
        return;
    b2Vec2 a, b;
    ComputeLocalAnchors(a, b, m_AutoConfigureConnectedAnchor);
    // Measured between the anchors in world space, so scale and rotation are included: anchors at
    // (0, 0) and (3, 4) give 5. The result replaces m_Distance on the component.
    if (m_AutoConfigureDistance)
    {
        const b2Vec2 wa = GetOwnBody()->GetWorldPoint(a);
        const b2Vec2 wb = GetOtherBody()->GetWorldPoint(b);
        m_Distance = joint2d_detail::ClampDistance((wb - wa).Length());
    }
    // A rope joint only stops the anchors from moving further apart than m_Distance and lets them
    // come closer; the distance joint below holds them at that length.
    if (m_MaxDistanceOnly)
    {
        b2RopeJointDef def;
        def.localAnchorA = a;
        def.localAnchorB = b;
        def.maxLength = m_Distance;
        CreateFromDefinition(def);
        return;
    }
    b2DistanceJointDef def;
    def.localAnchorA = a;
    def.localAnchorB = b;
    def.length = m_Distance;
    // A frequency of 0 makes the library's distance joint rigid instead of springy, so the damping
    // ratio has no effect here.
    def.frequencyHz = 0.0f;
    def.dampingRatio = 1.0f;
    CreateFromDefinition(def);
}

void DistanceJoint2D::AwakeAfterLoad(int32_t awakeMode)
{
    AnchoredJoint2D::AwakeAfterLoad(awakeMode);
    // Bit 16 asks for the current values to be pushed into the living joint. The clamp is repeated
    // because the field may have been written directly.
    if ((awakeMode & 16) == 0)
        return;
    m_Distance = joint2d_detail::ClampDistance(m_Distance);
    if (b2Joint* joint = GetLibraryJoint())
    {
        // The cast follows the type of the joint that exists, not m_MaxDistanceOnly, since the two
        // library types are unrelated.
        if (joint->GetType() == e_ropeJoint)
            static_cast<b2RopeJoint*>(joint)->SetMaxLength(m_Distance);
        else if (joint->GetType() == e_distanceJoint)
            static_cast<b2DistanceJoint*>(joint)->SetLength(m_Distance);
    }
}

// ---- FixedJoint2D --------------------------------------------------------------------------------

FixedJoint2D::FixedJoint2D(MemLabelIdentifier label, ObjectCreationMode mode) : AnchoredJoint2D(label, mode), m_DampingRatio(0.0f), m_Frequency(0.0f) {}

void FixedJoint2D::ResetToDefaults()
{
    AnchoredJoint2D::ResetToDefaults();
    m_DampingRatio = 0.0f;
    m_Frequency = 0.0f;
}

void FixedJoint2D::CheckConsistency()
{
    AnchoredJoint2D::CheckConsistency();
    m_DampingRatio = ClampJointValue(m_DampingRatio, 0.0f, 1.0f);
    m_Frequency = ClampJointValue(m_Frequency, 0.0f, joint2d_detail::kMaxValue);
}

template<class TransferFunction>
void FixedJoint2D::Transfer(TransferFunction& transfer)
{
    AnchoredJoint2D::Transfer(transfer);
    transfer.Transfer(m_DampingRatio, "m_DampingRatio");
    transfer.Transfer(m_Frequency, "m_Frequency");
}

ORVEX_DEFINE_BINARY_TRANSFERS(FixedJoint2D)

void FixedJoint2D::CreateLibraryJoint()
{
    if (!CanBuild(false) || GetOwnBody() == nullptr)
        return;
    b2WeldJointDef def;
    ComputeLocalAnchors(def.localAnchorA, def.localAnchorB, m_AutoConfigureConnectedAnchor);
    // On a first build this takes the current relative angle as the one to hold; on a rebuild it
    // takes the angle saved by DestroyLibraryJoint.
    def.referenceAngle = joint2d_detail::ReferenceAngle(m_ReferenceAngle, GetOwnBody(), GetOtherBody());
    def.frequencyHz = m_Frequency;
    def.dampingRatio = m_DampingRatio;
    CreateFromDefinition(def);
}

// The angle must be read before the base call, which destroys the joint and clears the pointer. If
// no joint exists and nothing is to be forgotten, the cache keeps what it has, so repeated destroy
// calls do not lose it.
void FixedJoint2D::DestroyLibraryJoint(bool forgetCachedState)
{
    if (forgetCachedState)
        m_ReferenceAngle.Clear();
    else if (b2Joint* joint = GetLibraryJoint(); joint != nullptr && joint->GetType() == e_weldJoint)
        m_ReferenceAngle.Store(static_cast<b2WeldJoint*>(joint)->GetReferenceAngle());
    AnchoredJoint2D::DestroyLibraryJoint(forgetCachedState);
}

void FixedJoint2D::AwakeAfterLoad(int32_t awakeMode)
{
    AnchoredJoint2D::AwakeAfterLoad(awakeMode);
    if ((awakeMode & 16) == 0)
        return;
    m_DampingRatio = ClampJointValue(m_DampingRatio, 0.0f, 1.0f);
    m_Frequency = ClampJointValue(m_Frequency, 0.0f, joint2d_detail::kMaxValue);
    // Damping and frequency can be changed on a living weld, so no rebuild is needed and the rest
    // angle stays as it is.
    if (b2Joint* joint = GetLibraryJoint(); joint != nullptr && joint->GetType() == e_weldJoint)
    {
        static_cast<b2WeldJoint*>(joint)->SetDampingRatio(m_DampingRatio);
        static_cast<b2WeldJoint*>(joint)->SetFrequency(m_Frequency);
    }
}

// ---- FrictionJoint2D -----------------------------------------------------------------------------

FrictionJoint2D::FrictionJoint2D(MemLabelIdentifier label, ObjectCreationMode mode) : AnchoredJoint2D(label, mode), m_MaxForce(1.0f), m_MaxTorque(1.0f) {}

void FrictionJoint2D::ResetToDefaults()
{
    AnchoredJoint2D::ResetToDefaults();
    m_MaxForce = 1.0f;
    m_MaxTorque = 1.0f;
}

void FrictionJoint2D::CheckConsistency()
{
    AnchoredJoint2D::CheckConsistency();
    m_MaxForce = ClampJointValue(m_MaxForce, 0.0f, joint2d_detail::kMaxValue);
    m_MaxTorque = ClampJointValue(m_MaxTorque, 0.0f, joint2d_detail::kMaxValue);
}

template<class TransferFunction>
void FrictionJoint2D::Transfer(TransferFunction& transfer)
{
    AnchoredJoint2D::Transfer(transfer);
    transfer.Transfer(m_MaxForce, "m_MaxForce");
    transfer.Transfer(m_MaxTorque, "m_MaxTorque");
}

ORVEX_DEFINE_BINARY_TRANSFERS(FrictionJoint2D)

void FrictionJoint2D::CreateLibraryJoint()
{
    if (!CanBuild(false) || GetOwnBody() == nullptr)
        return;
    // Friction resists relative motion but holds no rest pose, so this kind has no reference angle
    // to pass or cache.
    b2FrictionJointDef def;
    ComputeLocalAnchors(def.localAnchorA, def.localAnchorB, m_AutoConfigureConnectedAnchor);
    def.maxForce = m_MaxForce;
    def.maxTorque = m_MaxTorque;
    CreateFromDefinition(def);
}

void FrictionJoint2D::AwakeAfterLoad(int32_t awakeMode)
{
    AnchoredJoint2D::AwakeAfterLoad(awakeMode);
    if ((awakeMode & 16) == 0)
        return;
    m_MaxForce = ClampJointValue(m_MaxForce, 0.0f, joint2d_detail::kMaxValue);
    m_MaxTorque = ClampJointValue(m_MaxTorque, 0.0f, joint2d_detail::kMaxValue);
    // The limits are already clamped to zero or more at this point; the library expects
    // non-negative values.
    if (b2Joint* joint = GetLibraryJoint(); joint != nullptr && joint->GetType() == e_frictionJoint)
    {
        static_cast<b2FrictionJoint*>(joint)->SetMaxForce(m_MaxForce);
        static_cast<b2FrictionJoint*>(joint)->SetMaxTorque(m_MaxTorque);
    }
}

// ---- HingeJoint2D --------------------------------------------------------------------------------

HingeJoint2D::HingeJoint2D(MemLabelIdentifier label, ObjectCreationMode mode) : AnchoredJoint2D(label, mode), m_UseMotor(false), m_UseLimits(false) {}

void HingeJoint2D::ResetToDefaults()
{
    AnchoredJoint2D::ResetToDefaults();
    m_UseMotor = false;
    m_Motor = JointMotor2D();
    m_UseLimits = false;
    m_AngleLimits = JointAngleLimits2D();
}

// The limits are clamped but not put in order here; that is done wherever they are handed to the
// library.
void HingeJoint2D::CheckConsistency()
{
    AnchoredJoint2D::CheckConsistency();
    joint2d_detail::ClampMotor(m_Motor);
    m_AngleLimits.m_LowerAngle = ClampJointValue(m_AngleLimits.m_LowerAngle, -joint2d_detail::kMaxValue, joint2d_detail::kMaxValue);
    m_AngleLimits.m_UpperAngle = ClampJointValue(m_AngleLimits.m_UpperAngle, -joint2d_detail::kMaxValue, joint2d_detail::kMaxValue);
}

template<class TransferFunction>
void HingeJoint2D::Transfer(TransferFunction& transfer)
{
    AnchoredJoint2D::Transfer(transfer);
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_AngleLimits, "m_AngleLimits");
}

ORVEX_DEFINE_BINARY_TRANSFERS(HingeJoint2D)

void HingeJoint2D::CreateLibraryJoint()
{
    if (!CanBuild(false) || GetOwnBody() == nullptr)
        return;
    b2RevoluteJointDef def;
    ComputeLocalAnchors(def.localAnchorA, def.localAnchorB, m_AutoConfigureConnectedAnchor);
    def.referenceAngle = joint2d_detail::ReferenceAngle(m_ReferenceAngle, GetOwnBody(), GetOtherBody());
    // Lower 90 and upper -30 become the range -30 to 90 degrees, which is -0.5236 to 1.5708
    // radians. The component's own fields keep the order they were given in.
    def.enableLimit = m_UseLimits;
    // Limits given the wrong way round still make a valid range.
    def.lowerAngle = std::min(m_AngleLimits.m_LowerAngle, m_AngleLimits.m_UpperAngle) * kDegreesToRadians2D;
    def.upperAngle = std::max(m_AngleLimits.m_LowerAngle, m_AngleLimits.m_UpperAngle) * kDegreesToRadians2D;
    def.enableMotor = m_UseMotor;
    // Degrees per second become radians per second: 180 gives 3.1416. The maximum motor force is
    // used as a torque here and needs no conversion.
    def.motorSpeed = m_Motor.m_MotorSpeed * kDegreesToRadians2D;
    def.maxMotorTorque = m_Motor.m_MaximumMotorForce;
    CreateFromDefinition(def);
}

// As for the fixed joint, the angle is saved before the base call. It is the zero point of the
// limits, so losing it would shift the allowed range to wherever the bodies happen to be at the
// rebuild.
void HingeJoint2D::DestroyLibraryJoint(bool forgetCachedState)
{
    if (forgetCachedState)
        m_ReferenceAngle.Clear();
    else if (b2Joint* joint = GetLibraryJoint(); joint != nullptr && joint->GetType() == e_revoluteJoint)
        m_ReferenceAngle.Store(static_cast<b2RevoluteJoint*>(joint)->GetReferenceAngle());
    AnchoredJoint2D::DestroyLibraryJoint(forgetCachedState);
}

// Setting a motor also switches it on. A living joint is updated in place; without one the values
// are used at the next creation.
void HingeJoint2D::SetMotor(const JointMotor2D& motor)
{
    m_Motor = motor;
    joint2d_detail::ClampMotor(m_Motor);
    m_UseMotor = true;
    if (b2Joint* joint = GetLibraryJoint(); joint != nullptr && joint->GetType() == e_revoluteJoint)
    {
        b2RevoluteJoint* revolute = static_cast<b2RevoluteJoint*>(joint);
        revolute->EnableMotor(true);
        revolute->SetMotorSpeed(m_Motor.m_MotorSpeed * kDegreesToRadians2D);
        revolute->SetMaxMotorTorque(m_Motor.m_MaximumMotorForce);
    }
}

// Also switches the limits on. The bounds are sorted only for the library, which requires lower <=
// upper.
void HingeJoint2D::SetLimits(const JointAngleLimits2D& limits)
{
    m_AngleLimits = limits;
    m_AngleLimits.m_LowerAngle = ClampJointValue(m_AngleLimits.m_LowerAngle, -joint2d_detail::kMaxValue, joint2d_detail::kMaxValue);
    m_AngleLimits.m_UpperAngle = ClampJointValue(m_AngleLimits.m_UpperAngle, -joint2d_detail::kMaxValue, joint2d_detail::kMaxValue);
    m_UseLimits = true;
    if (b2Joint* joint = GetLibraryJoint(); joint != nullptr && joint->GetType() == e_revoluteJoint)
    {
        b2RevoluteJoint* revolute = static_cast<b2RevoluteJoint*>(joint);
        revolute->EnableLimit(true);
        revolute->SetLimits(std::min(m_AngleLimits.m_LowerAngle, m_AngleLimits.m_UpperAngle) * kDegreesToRadians2D,
                            std::max(m_AngleLimits.m_LowerAngle, m_AngleLimits.m_UpperAngle) * kDegreesToRadians2D);
    }
}

void HingeJoint2D::AwakeAfterLoad(int32_t awakeMode)
{
    AnchoredJoint2D::AwakeAfterLoad(awakeMode);
    if ((awakeMode & 16) == 0)
        return;
    // SetMotor and SetLimits are reused for their clamping and updating, but both force their
    // switch on. The loaded switches are saved first, then put back on the component and on the
    // living joint.
    const bool useMotor = m_UseMotor, useLimits = m_UseLimits;
    SetMotor(m_Motor);
    SetLimits(m_AngleLimits);
    m_UseMotor = useMotor;
    m_UseLimits = useLimits;
    if (b2Joint* joint = GetLibraryJoint(); joint != nullptr && joint->GetType() == e_revoluteJoint)
    {
        static_cast<b2RevoluteJoint*>(joint)->EnableMotor(m_UseMotor);
        static_cast<b2RevoluteJoint*>(joint)->EnableLimit(m_UseLimits);
    }
}

// ---- SliderJoint2D -------------------------------------------------------------------------------

SliderJoint2D::SliderJoint2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : AnchoredJoint2D(label, mode), m_AutoConfigureAngle(true), m_Angle(0.0f), m_UseMotor(false), m_UseLimits(false)
{
}

void SliderJoint2D::ResetToDefaults()
{
    AnchoredJoint2D::ResetToDefaults();
    // With automatic anchors the two points coincide and there is no direction between them from
    // which the automatic angle could be taken.
    m_AutoConfigureConnectedAnchor = false;
    m_AutoConfigureAngle = true;
    m_Angle = 0.0f;
    m_UseMotor = false;
    m_Motor = JointMotor2D();
    m_UseLimits = false;
    m_TranslationLimits = JointTranslationLimits2D();
}

void SliderJoint2D::CheckConsistency()
{
    using namespace joint2d_detail;
    AnchoredJoint2D::CheckConsistency();
    m_Angle = ClampJointValue(m_Angle, -kMaxValue, kMaxValue);
    ClampMotor(m_Motor);
    m_TranslationLimits.m_LowerTranslation = ClampJointValue(m_TranslationLimits.m_LowerTranslation, -kMaxValue, kMaxValue);
    m_TranslationLimits.m_UpperTranslation = ClampJointValue(m_TranslationLimits.m_UpperTranslation, -kMaxValue, kMaxValue);
    // Unlike the hinge, a reversed pair is not swapped: the upper bound is raised to the lower
    // one, so lower 5 and upper 2 become 5 and 5.
    m_TranslationLimits.m_UpperTranslation = std::max(m_TranslationLimits.m_UpperTranslation, m_TranslationLimits.m_LowerTranslation);
}

template<class TransferFunction>
void SliderJoint2D::Transfer(TransferFunction& transfer)
{
    AnchoredJoint2D::Transfer(transfer);
    transfer.Transfer(m_AutoConfigureAngle, "m_AutoConfigureAngle");
    transfer.Align();
    transfer.Transfer(m_Angle, "m_Angle");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_TranslationLimits, "m_TranslationLimits");
    if constexpr (physics2d_transfer::kIsSafeRead<TransferFunction>)
    {
        // Version 1 angles are shifted by a quarter turn, so a stored 90 becomes 0. Versions 2 and
        // 3 keep their angle and switch the automatic one off, and their motor speed is scaled by
        // pi / 180, so 180 becomes 3.1416.
        if (transfer.StoredVersionAtMost(1))
            m_Angle -= 90.0f;
        else if (transfer.StoredVersionAtMost(3))
        {
            m_AutoConfigureAngle = false;
            m_Motor.m_MotorSpeed *= 0.017453292f;
        }
    }
}

ORVEX_DEFINE_BINARY_TRANSFERS(SliderJoint2D)

void SliderJoint2D::CreateLibraryJoint()
{
    if (!CanBuild(false) || GetOwnBody() == nullptr)
        return;
    b2PrismaticJointDef def;
    ComputeLocalAnchors(def.localAnchorA, def.localAnchorB, m_AutoConfigureConnectedAnchor);
    // The angle of the line from the own anchor to the other one, in world space: a difference of
    // (0, 2) gives 90 degrees. It is written back to the component, and the axis below is built
    // from it.
    if (m_AutoConfigureAngle)
    {
        const b2Vec2 d = GetOtherBody()->GetWorldPoint(def.localAnchorB) - GetOwnBody()->GetWorldPoint(def.localAnchorA);
        m_Angle = ClampJointValue(std::atan2(d.y, d.x) * kRadiansToDegrees2D, -joint2d_detail::kMaxValue, joint2d_detail::kMaxValue);
    }
    const float theta = m_Angle * kDegreesToRadians2D;
    // A unit vector along the slide: 90 degrees gives (0, 1).
    def.localAxisA.Set(std::cos(theta), std::sin(theta));
    def.referenceAngle = joint2d_detail::ReferenceAngle(m_ReferenceAngle, GetOwnBody(), GetOtherBody());
    def.enableLimit = m_UseLimits;
    // Sorted again because creation may see limits that have not been through CheckConsistency or
    // SetLimits.
    def.lowerTranslation = std::min(m_TranslationLimits.m_LowerTranslation, m_TranslationLimits.m_UpperTranslation);
    def.upperTranslation = std::max(m_TranslationLimits.m_LowerTranslation, m_TranslationLimits.m_UpperTranslation);
    def.enableMotor = m_UseMotor;
    def.maxMotorForce = m_Motor.m_MaximumMotorForce;
    // A slider motor moves along a line, so its speed is passed on unchanged, without the degree
    // conversion of the hinge and wheel.
    def.motorSpeed = m_Motor.m_MotorSpeed;
    CreateFromDefinition(def);
}

// The slider also locks relative rotation, and this angle is the one it locks to, so it is saved
// while the joint still exists.
void SliderJoint2D::DestroyLibraryJoint(bool forgetCachedState)
{
    if (forgetCachedState)
        m_ReferenceAngle.Clear();
    else if (b2Joint* joint = GetLibraryJoint(); joint != nullptr && joint->GetType() == e_prismaticJoint)
        m_ReferenceAngle.Store(static_cast<b2PrismaticJoint*>(joint)->GetReferenceAngle());
    AnchoredJoint2D::DestroyLibraryJoint(forgetCachedState);
}

// Switches the motor on as a side effect; AwakeAfterLoad has to undo that when the loaded data has
// it off.
void SliderJoint2D::SetMotor(const JointMotor2D& motor)
{
    m_Motor = motor;
    joint2d_detail::ClampMotor(m_Motor);
    m_UseMotor = true;
    if (b2Joint* joint = GetLibraryJoint(); joint != nullptr && joint->GetType() == e_prismaticJoint)
    {
        b2PrismaticJoint* prismatic = static_cast<b2PrismaticJoint*>(joint);
        prismatic->EnableMotor(true);
        prismatic->SetMotorSpeed(m_Motor.m_MotorSpeed);
        prismatic->SetMaxMotorForce(m_Motor.m_MaximumMotorForce);
    }
}

void SliderJoint2D::SetLimits(const JointTranslationLimits2D& limits)
{
    using namespace joint2d_detail;
    m_TranslationLimits = limits;
    m_TranslationLimits.m_LowerTranslation = ClampJointValue(m_TranslationLimits.m_LowerTranslation, -kMaxValue, kMaxValue);
    m_TranslationLimits.m_UpperTranslation = ClampJointValue(m_TranslationLimits.m_UpperTranslation, -kMaxValue, kMaxValue);
    // Runs after both clamps, so the pair given to the library below is already in order and needs
    // no sorting.
    m_TranslationLimits.m_UpperTranslation = std::max(m_TranslationLimits.m_UpperTranslation, m_TranslationLimits.m_LowerTranslation);
    m_UseLimits = true;
    if (b2Joint* joint = GetLibraryJoint(); joint != nullptr && joint->GetType() == e_prismaticJoint)
    {
        b2PrismaticJoint* prismatic = static_cast<b2PrismaticJoint*>(joint);
        prismatic->EnableLimit(true);
        prismatic->SetLimits(m_TranslationLimits.m_LowerTranslation, m_TranslationLimits.m_UpperTranslation);
    }
}

void SliderJoint2D::AwakeAfterLoad(int32_t awakeMode)
{
    AnchoredJoint2D::AwakeAfterLoad(awakeMode);
    if ((awakeMode & 16) == 0)
        return;
    // Keeps the loaded switches across the two setters, which would otherwise leave motor and
    // limits enabled after every such load.
    const bool useMotor = m_UseMotor, useLimits = m_UseLimits;
    SetMotor(m_Motor);
    SetLimits(m_TranslationLimits);
    m_UseMotor = useMotor;
    m_UseLimits = useLimits;
    if (b2Joint* joint = GetLibraryJoint(); joint != nullptr && joint->GetType() == e_prismaticJoint)
    {
        static_cast<b2PrismaticJoint*>(joint)->EnableMotor(m_UseMotor);
        static_cast<b2PrismaticJoint*>(joint)->EnableLimit(m_UseLimits);
    }
}

// ---- SpringJoint2D -------------------------------------------------------------------------------

SpringJoint2D::SpringJoint2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : AnchoredJoint2D(label, mode), m_AutoConfigureDistance(true), m_Distance(1.0f), m_DampingRatio(0.0f), m_Frequency(1.0f)
{
}

void SpringJoint2D::ResetToDefaults()
{
    AnchoredJoint2D::ResetToDefaults();
    // With automatic anchors the spring would measure a length of 0 and start at the 0.005 floor,
    // so this is turned off after the base reset.
    m_AutoConfigureConnectedAnchor = false;
    m_AutoConfigureDistance = true;
    m_Distance = 1.0f;
    m_DampingRatio = 0.0f;
    m_Frequency = 1.0f;
}

void SpringJoint2D::CheckConsistency()
{
    AnchoredJoint2D::CheckConsistency();
    m_Distance = joint2d_detail::ClampDistance(m_Distance);
    m_DampingRatio = ClampJointValue(m_DampingRatio, 0.0f, 1.0f);
    m_Frequency = ClampJointValue(m_Frequency, 0.0f, joint2d_detail::kMaxValue);
}

template<class TransferFunction>
void SpringJoint2D::Transfer(TransferFunction& transfer)
{
    AnchoredJoint2D::Transfer(transfer);
    transfer.Transfer(m_AutoConfigureDistance, "m_AutoConfigureDistance");
    transfer.Align();
    transfer.Transfer(m_Distance, "m_Distance");
    transfer.Transfer(m_DampingRatio, "m_DampingRatio");
    transfer.Transfer(m_Frequency, "m_Frequency");
    // Older data keeps the rest length it was stored with.
    if constexpr (physics2d_transfer::kIsSafeRead<TransferFunction>)
        if (transfer.StoredVersionAtMost(3))
            m_AutoConfigureDistance = false;
}

ORVEX_DEFINE_BINARY_TRANSFERS(SpringJoint2D)

void SpringJoint2D::CreateLibraryJoint()
{
    if (!CanBuild(false) || GetOwnBody() == nullptr)
        return;
    b2DistanceJointDef def;
    ComputeLocalAnchors(def.localAnchorA, def.localAnchorB, m_AutoConfigureConnectedAnchor);
    // The measured length becomes the rest length, so a spring built this way starts relaxed: it
    // pulls or pushes only once the bodies move.
    if (m_AutoConfigureDistance)
    {
        const b2Vec2 wa = GetOwnBody()->GetWorldPoint(def.localAnchorA);
        const b2Vec2 wb = GetOtherBody()->GetWorldPoint(def.localAnchorB);
        m_Distance = joint2d_detail::ClampDistance((wb - wa).Length());
    }
    def.length = m_Distance;
    // This is the same library joint that DistanceJoint2D uses, made elastic by a frequency above
    // 0. A frequency of 0 passes the clamps and makes it rigid.
    def.frequencyHz = m_Frequency;
    def.dampingRatio = m_DampingRatio;
    CreateFromDefinition(def);
}

void SpringJoint2D::AwakeAfterLoad(int32_t awakeMode)
{
    AnchoredJoint2D::AwakeAfterLoad(awakeMode);
    if ((awakeMode & 16) == 0)
        return;
    m_Distance = joint2d_detail::ClampDistance(m_Distance);
    m_DampingRatio = ClampJointValue(m_DampingRatio, 0.0f, 1.0f);
    m_Frequency = ClampJointValue(m_Frequency, 0.0f, joint2d_detail::kMaxValue);
    // Length, damping and frequency are all adjustable on a living distance joint, so tuning a
    // spring does not rebuild it.
    if (b2Joint* joint = GetLibraryJoint(); joint != nullptr && joint->GetType() == e_distanceJoint)
    {
        b2DistanceJoint* distance = static_cast<b2DistanceJoint*>(joint);
        distance->SetLength(m_Distance);
        distance->SetDampingRatio(m_DampingRatio);
        distance->SetFrequency(m_Frequency);
    }
}

// ---- WheelJoint2D --------------------------------------------------------------------------------

WheelJoint2D::WheelJoint2D(MemLabelIdentifier label, ObjectCreationMode mode) : AnchoredJoint2D(label, mode), m_UseMotor(false) {}

void WheelJoint2D::ResetToDefaults()
{
    AnchoredJoint2D::ResetToDefaults();
    m_Suspension = JointSuspension2D();
    m_UseMotor = false;
    m_Motor = JointMotor2D();
}

// The suspension angle is only bounded, not wrapped to one turn; the sine and cosine at creation
// take care of whole turns.
void WheelJoint2D::CheckConsistency()
{
    using namespace joint2d_detail;
    AnchoredJoint2D::CheckConsistency();
    m_Suspension.m_DampingRatio = ClampJointValue(m_Suspension.m_DampingRatio, 0.0f, 1.0f);
    m_Suspension.m_Frequency = ClampJointValue(m_Suspension.m_Frequency, 0.0f, kMaxValue);
    m_Suspension.m_Angle = ClampJointValue(m_Suspension.m_Angle, -kMaxValue, kMaxValue);
    ClampMotor(m_Motor);
}

template<class TransferFunction>
void WheelJoint2D::Transfer(TransferFunction& transfer)
{
    AnchoredJoint2D::Transfer(transfer);
    transfer.Transfer(m_Suspension, "m_Suspension");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
}

ORVEX_DEFINE_BINARY_TRANSFERS(WheelJoint2D)

void WheelJoint2D::CreateLibraryJoint()
{
    // A wheel always turns on a connected body, never on the ground body.
    if (!CanBuild(true) || GetConnectedBody() == nullptr || GetOwnBody() == nullptr)
        return;
    b2WheelJointDef def;
    // The automatic anchor is off whatever the component says, so the connected anchor is taken as
    // stored, scaled by the connected body's transform.
    ComputeLocalAnchors(def.localAnchorA, def.localAnchorB, false);
    // Degrees to radians written out: 90 / 360 * 2 * pi = 1.5708, which makes the suspension axis
    // (0, 1).
    const float theta = m_Suspension.m_Angle / 360.0f * 2.0f * 3.14159265f;
    def.localAxisA.Set(std::cos(theta), std::sin(theta));
    def.enableMotor = m_UseMotor;
    def.maxMotorTorque = m_Motor.m_MaximumMotorForce;
    def.motorSpeed = m_Motor.m_MotorSpeed * kDegreesToRadians2D;
    def.frequencyHz = m_Suspension.m_Frequency;
    def.dampingRatio = m_Suspension.m_DampingRatio;
    CreateFromDefinition(def);
}

// Same pattern as the hinge motor: clamp, switch on, then update the living joint with the speed
// in radians and the force as a torque.
void WheelJoint2D::SetMotor(const JointMotor2D& motor)
{
    m_Motor = motor;
    joint2d_detail::ClampMotor(m_Motor);
    m_UseMotor = true;
    if (b2Joint* joint = GetLibraryJoint(); joint != nullptr && joint->GetType() == e_wheelJoint)
    {
        b2WheelJoint* wheel = static_cast<b2WheelJoint*>(joint);
        wheel->EnableMotor(true);
        wheel->SetMotorSpeed(m_Motor.m_MotorSpeed * kDegreesToRadians2D);
        wheel->SetMaxMotorTorque(m_Motor.m_MaximumMotorForce);
    }
}

void WheelJoint2D::AwakeAfterLoad(int32_t awakeMode)
{
    AnchoredJoint2D::AwakeAfterLoad(awakeMode);
    if ((awakeMode & 16) == 0)
        return;
    // SetMotor turns the motor on, so the loaded switch is saved around it and then applied to the
    // joint as well.
    const bool useMotor = m_UseMotor;
    SetMotor(m_Motor);
    m_UseMotor = useMotor;
    if (b2Joint* joint = GetLibraryJoint(); joint != nullptr && joint->GetType() == e_wheelJoint)
        static_cast<b2WheelJoint*>(joint)->EnableMotor(m_UseMotor);
}

// ---- RelativeJoint2D -----------------------------------------------------------------------------

RelativeJoint2D::RelativeJoint2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Joint2D(label, mode), m_MaxForce(10000.0f), m_MaxTorque(10000.0f), m_CorrectionScale(0.3f), m_AutoConfigureOffset(true),
      m_LinearOffset(0, 0), m_AngularOffset(0.0f)
{
}

void RelativeJoint2D::ResetToDefaults()
{
    Joint2D::ResetToDefaults();
    m_MaxForce = 10000.0f;
    m_MaxTorque = 10000.0f;
    m_CorrectionScale = 0.3f;
    m_AutoConfigureOffset = true;
    m_LinearOffset = Vector2f(0, 0);
    m_AngularOffset = 0.0f;
}

// Non-finite offsets fall back to zero, while forces and the correction scale are clamped into
// range.
void RelativeJoint2D::CheckConsistency()
{
    using namespace joint2d_detail;
    Joint2D::CheckConsistency();
    m_MaxForce = ClampJointValue(m_MaxForce, 0.0f, kMaxValue);
    m_MaxTorque = ClampJointValue(m_MaxTorque, 0.0f, kMaxValue);
    m_CorrectionScale = ClampJointValue(m_CorrectionScale, 0.0f, 1.0f);
    if (!IsFinite(m_LinearOffset))
        m_LinearOffset = Vector2f(0, 0);
    if (!std::isfinite(m_AngularOffset))
        m_AngularOffset = 0.0f;
}

template<class TransferFunction>
void RelativeJoint2D::Transfer(TransferFunction& transfer)
{
    using namespace physics2d_transfer;
    Joint2D::Transfer(transfer);
    transfer.Transfer(m_MaxForce, "m_MaxForce");
    transfer.Transfer(m_MaxTorque, "m_MaxTorque");
    transfer.Transfer(m_CorrectionScale, "m_CorrectionScale");
    transfer.Transfer(m_AutoConfigureOffset, "m_AutoConfigureOffset");
    transfer.Align();
    TransferVector2(transfer, m_LinearOffset, "m_LinearOffset");
    transfer.Transfer(m_AngularOffset, "m_AngularOffset");
}

ORVEX_DEFINE_BINARY_TRANSFERS(RelativeJoint2D)

void RelativeJoint2D::CreateLibraryJoint()
{
    if (!CanBuild(false))
        return;
    b2Body* own = GetOwnBody();
    b2Body* other = GetOtherBody();
    // Both bodies are dereferenced below when the offset is measured, so either one missing ends
    // the build here.
    if (own == nullptr || other == nullptr)
        return;
    if (m_AutoConfigureOffset)
    {
        // The offset is the other body's position seen from the own body's frame. With own at (1,
        // 1) turned by 90 degrees and other at (1, 3), the world difference (0, 2) becomes (2, 0).
        // Creating the joint therefore holds the bodies as they stand.
        const b2Vec2 l = b2MulT(own->GetTransform().q, other->GetPosition() - own->GetPosition());
        m_LinearOffset = Vector2f(l.x, l.y);
        m_AngularOffset = (other->GetAngle() - own->GetAngle()) * kRadiansToDegrees2D;
    }
    b2MotorJointDef def;
    def.linearOffset.Set(m_LinearOffset.x, m_LinearOffset.y);
    def.angularOffset = m_AngularOffset * kDegreesToRadians2D;
    def.maxForce = m_MaxForce;
    def.maxTorque = m_MaxTorque;
    def.correctionFactor = m_CorrectionScale;
    CreateFromDefinition(def);
}

// Moves the living joint's goal without a rebuild. The automatic setting is left alone, so while
// it is on, the next creation measures the offset afresh.
void RelativeJoint2D::SetLinearOffset(const Vector2f& offset)
{
    m_LinearOffset = offset;
    if (b2Joint* joint = GetLibraryJoint(); joint != nullptr && joint->GetType() == e_motorJoint)
        static_cast<b2MotorJoint*>(joint)->SetLinearOffset(b2Vec2(offset.x, offset.y));
}

void RelativeJoint2D::AwakeAfterLoad(int32_t awakeMode)
{
    using namespace joint2d_detail;
    // The base call may rebuild the joint and measure new offsets, so it runs first; the values
    // pushed below are then the current ones.
    Joint2D::AwakeAfterLoad(awakeMode);
    if ((awakeMode & 16) == 0)
        return;
    m_MaxForce = ClampJointValue(m_MaxForce, 0.0f, kMaxValue);
    m_MaxTorque = ClampJointValue(m_MaxTorque, 0.0f, kMaxValue);
    m_CorrectionScale = ClampJointValue(m_CorrectionScale, 0.0f, 1.0f);
    if (b2Joint* joint = GetLibraryJoint(); joint != nullptr && joint->GetType() == e_motorJoint)
    {
        b2MotorJoint* motor = static_cast<b2MotorJoint*>(joint);
        motor->SetMaxForce(m_MaxForce);
        motor->SetMaxTorque(m_MaxTorque);
        motor->SetCorrectionFactor(m_CorrectionScale);
        motor->SetLinearOffset(b2Vec2(m_LinearOffset.x, m_LinearOffset.y));
        // The component keeps degrees, so the angle is converted here just as at creation.
        motor->SetAngularOffset(m_AngularOffset * kDegreesToRadians2D);
    }
}

// ---- TargetJoint2D -------------------------------------------------------------------------------

TargetJoint2D::TargetJoint2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Joint2D(label, mode), m_Anchor(0, 0), m_Target(0, 0), m_AutoConfigureTarget(true), m_MaxForce(10000.0f), m_DampingRatio(1.0f),
      m_Frequency(5.0f)
{
}

void TargetJoint2D::ResetToDefaults()
{
    Joint2D::ResetToDefaults();
    // This joint ties the body to the ground body, and with collision off the library would
    // suppress contacts between those two bodies. Set after the base reset, which clears it.
    m_EnableCollision = true;
    m_Anchor = Vector2f(0, 0);
    m_Target = Vector2f(0, 0);
    m_AutoConfigureTarget = true;
    m_MaxForce = 10000.0f;
    m_DampingRatio = 1.0f;
    m_Frequency = 5.0f;
}

// Takes the object's position in the plane as the target and drops z. Without a game object or
// transform the old target stays.
void TargetJoint2D::ResetFromContext()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    if (const Transform* transform = GetGameObject().FindTransform())
    {
        const Vector3f p = transform->GetPosition();
        m_Target = Vector2f(p.x, p.y);
    }
}

void TargetJoint2D::CheckConsistency()
{
    using namespace joint2d_detail;
    Joint2D::CheckConsistency();
    if (!IsFinite(m_Anchor))
        m_Anchor = Vector2f(0, 0);
    if (!IsFinite(m_Target))
        m_Target = Vector2f(0, 0);
    m_MaxForce = ClampJointValue(m_MaxForce, 0.0f, kMaxValue);
    m_DampingRatio = ClampJointValue(m_DampingRatio, 0.0f, 1.0f);
    m_Frequency = ClampJointValue(m_Frequency, 0.0f, kMaxValue);
    // A target joint has no connected body, so whatever was stored is discarded and collision is
    // forced on.
    m_ConnectedRigidBody = 0;
    m_EnableCollision = true;
}

template<class TransferFunction>
void TargetJoint2D::Transfer(TransferFunction& transfer)
{
    using namespace physics2d_transfer;
    Joint2D::Transfer(transfer);
    TransferVector2(transfer, m_Anchor, "m_Anchor");
    TransferVector2(transfer, m_Target, "m_Target");
    transfer.Transfer(m_AutoConfigureTarget, "m_AutoConfigureTarget");
    transfer.Align();
    transfer.Transfer(m_MaxForce, "m_MaxForce");
    transfer.Transfer(m_DampingRatio, "m_DampingRatio");
    transfer.Transfer(m_Frequency, "m_Frequency");
}

ORVEX_DEFINE_BINARY_TRANSFERS(TargetJoint2D)

void TargetJoint2D::CreateLibraryJoint()
{
    // CanBuild is not used, because a connected body plays no part in this kind.
    if (GetGameObjectPtr() == nullptr || !GetGameObject().IsActive())
        return;
    // The target is refreshed at every creation in automatic mode, so with a zero anchor the body
    // starts at its goal and is not pulled until the target moves.
    if (m_AutoConfigureTarget)
        ResetFromContext();
    b2MouseJointDef def;
    def.target.Set(m_Target.x, m_Target.y);
    const Vector2f s = joint2d_detail::LossyScale2D(this);
    // The own anchor goes on side B, which is the body a mouse joint moves; side A is the ground
    // body.
    def.localAnchorB.Set(m_Anchor.x * s.x, m_Anchor.y * s.y);
    def.maxForce = m_MaxForce;
    def.frequencyHz = m_Frequency;
    def.dampingRatio = m_DampingRatio;
    // The ground body pulls: the own body is the moved one.
    m_ConnectedRigidBody = 0;
    // Both fields have to be set before the call below, which reads them: ID 0 selects the ground
    // body and the flag goes into the definition.
    m_EnableCollision = true;
    CreateFromDefinition(def);
}

// Cheap enough to call for a moving target: the living joint gets the new point and is not
// rebuilt. Without a joint the value is only stored, and automatic mode replaces it at creation.
void TargetJoint2D::SetTarget(const Vector2f& target)
{
    m_Target = target;
    if (b2Joint* joint = GetLibraryJoint(); joint != nullptr && joint->GetType() == e_mouseJoint)
        static_cast<b2MouseJoint*>(joint)->SetTarget(b2Vec2(target.x, target.y));
}

void TargetJoint2D::AwakeAfterLoad(int32_t awakeMode)
{
    using namespace joint2d_detail;
    Joint2D::AwakeAfterLoad(awakeMode);
    if ((awakeMode & 16) == 0)
        return;
    // SetTarget does its own check for a living joint, so it can run ahead of the clamps and the
    // type test below.
    SetTarget(m_Target);
    m_MaxForce = ClampJointValue(m_MaxForce, 0.0f, kMaxValue);
    m_DampingRatio = ClampJointValue(m_DampingRatio, 0.0f, 1.0f);
    m_Frequency = ClampJointValue(m_Frequency, 0.0f, kMaxValue);
    if (b2Joint* joint = GetLibraryJoint(); joint != nullptr && joint->GetType() == e_mouseJoint)
    {
        b2MouseJoint* mouse = static_cast<b2MouseJoint*>(joint);
        mouse->SetMaxForce(m_MaxForce);
        mouse->SetDampingRatio(m_DampingRatio);
        mouse->SetFrequency(m_Frequency);
    }
}
