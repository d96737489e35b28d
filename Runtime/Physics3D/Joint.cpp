/*
 * Keeps at most one kit joint in step with the component's settings and the two bodies. A
 * subclass's Create calls PrepareCreate or PrepareKitJoint, applies its own settings and ends in
 * FinalizeCreateJoint, which writes the shared flags, places the actors at their Transforms and
 * calls SetupFrames when an actor changed or m_FramesPending is set. The setters store their value
 * and adjust a live kit joint in place; SetConnectedBody runs Create instead. DestroyKitJoint sets
 * m_FramesPending, so the next kit joint takes its frames from the stored anchors and axis.
 */
#include "Runtime/Physics3D/Joint.h"

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/RendererBounds.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>
#include <limits>

using namespace physx;

namespace Orvex
{
ORVEX_DEFINE_OBJECT_CLASS(Joint)

namespace
{
Vector3f InverseRotate(const Quaternionf& q, const Vector3f& v) { return FromKit(ToKit(q).rotateInv(ToKit(v))); }

// PhysX allows wakeUp just on a dynamic, non-kinematic actor that is in a scene, so the world side
// (null), static actors, actors outside a scene and kinematic bodies are passed over. The type
// test must come before the cast.
void WakeActor(PxRigidActor* actor)
{
    if (actor == nullptr || actor->getType() != PxActorType::eRIGID_DYNAMIC || actor->getScene() == nullptr)
        return;
    PxRigidDynamic* dynamic = static_cast<PxRigidDynamic*>(actor);
    if ((dynamic->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) == 0 && dynamic->isSleeping())
        dynamic->wakeUp();
}

// The body's actor in the scene, placed at its Transform, as a loaded body is.
PxRigidDynamic* PlacedActor(Rigidbody& body)
{
    body.CreateActor(true);
    PxRigidDynamic* actor = body.GetActor();
    if (actor == nullptr)
        return nullptr;
    Vector3f position;
    Quaternionf rotation;
    body.GetTransformPtr()->GetPositionAndRotation(position, rotation);
    actor->setGlobalPose(PxTransform(ToKit(position), ToKit(rotation)), true);
    return actor;
}
} // namespace

Quaternionf JointFrameRotation(const Vector3f& x, const Vector3f& y)
{
    // The cross product makes the three axes right-handed, which a matrix must be to convert to a
    // rotation. x and y must arrive as perpendicular unit vectors, as Orthonormalise leaves them.
    const Vector3f z = Cross(x, y);
    const Matrix3x3f m(x.x, x.y, x.z, y.x, y.y, y.z, z.x, z.y, z.z);
    Quaternionf q;
    Matrix3x3ToQuaternion(m, q);
    return Normalize(q);
}

Joint::Joint(MemLabelIdentifier label, ObjectCreationMode mode)
    : Component(label, mode), m_BreakForce(std::numeric_limits<float>::infinity()), m_BreakTorque(std::numeric_limits<float>::infinity())
{
}

Joint::~Joint() = default;

// The kit joint holds a pointer to this component in userData, so it has to go before the
// component does.
void Joint::CleanupBeforeDestroy()
{
    DestroyKitJoint();
    Component::CleanupBeforeDestroy();
}

// Runs the subclass's Create for an active object, so settings stored while there was no kit joint
// take effect here. On an inactive object a leftover kit joint is removed.
void Joint::AwakeAfterLoad(int32_t awakeMode)
{
    Component::AwakeAfterLoad(awakeMode);
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
        Create();
    else
        DestroyKitJoint();
}

void Joint::Deactivate(int32_t operation)
{
    DestroyKitJoint();
    Component::Deactivate(operation);
}

void Joint::CheckConsistency()
{
    Component::CheckConsistency();
    // A body cannot be joined to itself. Naming the own body resets the ID to 0, which ties the
    // joint to the world.
    const Rigidbody* own = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Rigidbody>() : nullptr;
    if (own != nullptr && GetConnectedBody() == own)
        m_ConnectedBody = 0;
}

void Joint::ResetToDefaults()
{
    Vector3f centre, extents;
    // The default anchor sits at the top of the object's local bounds: a centre at y = 0 with
    // extents of 0.5 gives (0, 0.5, 0). The centre's x and z are not used.
    if (GetGameObjectPtr() != nullptr && GetLocalRendererBounds(GetGameObject(), centre, extents))
        m_Anchor = Vector3f(0, centre.y + extents.y, 0);
    else
        m_Anchor = Vector3f(0, 0, 0);
    m_ConnectedAnchor = Vector3f(0, 0, 0);
    m_AutoConfigureConnectedAnchor = true;
    m_Axis = Vector3f(1, 0, 0);
}

Rigidbody* Joint::GetConnectedBody() const { return PPtr<Rigidbody>::Dereference(m_ConnectedBody); }

void Joint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    SetupAxes(kFrameOrientations);
}

void Joint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    SetupAxes(kFramePositions);
}

void Joint::SetConnectedAnchor(const Vector3f& anchor)
{
    m_ConnectedAnchor = anchor;
    SetupAxes(kFramePositions);
}

void Joint::SetAutoConfigureConnectedAnchor(bool value)
{
    m_AutoConfigureConnectedAnchor = value;
    // Switching the option on makes SetupFrames recompute m_ConnectedAnchor from the present
    // poses, so the earlier value is lost; switching it off keeps the last computed one.
    SetupAxes(kFramesAll);
}

void Joint::SetEnableCollision(bool value)
{
    m_EnableCollision = value;
    if (IsKitJointLive())
        m_Joint->setConstraintFlag(PxConstraintFlag::eCOLLISION_ENABLED, value);
}

void Joint::SetEnablePreprocessing(bool value)
{
    m_EnablePreprocessing = value;
    if (!IsKitJointLive())
        return;
    m_Joint->setConstraintFlag(PxConstraintFlag::eDISABLE_PREPROCESSING, !value);
    // Without preprocessing, a small positive threshold lets the solver skip constraint rows that
    // would need very large impulses for hardly any change in velocity. With preprocessing it
    // returns to 0.
    m_Joint->getConstraint()->setMinResponseThreshold(value ? 0.0f : 1e-8f);
}

void Joint::SetBreakForce(float force)
{
    m_BreakForce = force;
    // The kit takes both limits in one call, so the stored torque goes along with the new force.
    // An infinite limit is passed as the largest finite float.
    if (IsKitJointLive())
        m_Joint->setBreakForce(std::isinf(m_BreakForce) ? kJointMaxFloat : m_BreakForce, std::isinf(m_BreakTorque) ? kJointMaxFloat : m_BreakTorque);
}

void Joint::SetBreakTorque(float torque)
{
    m_BreakTorque = torque;
    // Passes the stored force back in, which sends both limits to the kit.
    SetBreakForce(m_BreakForce);
}

void Joint::SetConnectedBody(Rigidbody* body)
{
    m_ConnectedBody = body != nullptr ? body->GetInstanceID() : 0;
    // Has to run before Create: it drops the own body if that was passed in, and Create reads the
    // ID again.
    CheckConsistency();
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
        Create();
}

// Without an active object and a live kit joint nothing happens here. The stored anchor or axis is
// not lost, because m_FramesPending starts true and is set again whenever the kit joint is
// destroyed.
void Joint::SetupAxes(int flags)
{
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive() && IsKitJointLive())
        SetupFrames(flags);
}

void Joint::Orthonormalise(Vector3f& axis, Vector3f& secondary)
{
    const float length = Magnitude(axis);
    // An axis too short to normalise falls back to x, which avoids dividing by almost zero.
    axis = length > 1e-5f ? axis / length : Vector3f(1, 0, 0);
    // Removes the part of the secondary vector that lies along the axis. For axis (1, 0, 0) and
    // secondary (3, 2, 0) this leaves (0, 2, 0), normalised below to (0, 1, 0).
    secondary = secondary - axis * Dot(secondary, axis);
    const float remaining = Magnitude(secondary);
    if (remaining >= 1e-5f)
    {
        secondary = secondary / remaining;
        return;
    }
    // The secondary vector was zero or parallel to the axis, so a perpendicular is built from two
    // of the axis's components. The test picks a pair that cannot both be near zero: if |z| is at
    // most 0.707, x and y together hold at least half the squared length. Axis (1, 0, 0) gives (0,
    // 1, 0), and (0, 0, 1) gives (0, -1, 0).
    if (std::fabs(axis.z) > 0.70710677f)
        secondary = Vector3f(0, -axis.z, axis.y) / std::sqrt(axis.y * axis.y + axis.z * axis.z);
    else
        secondary = Vector3f(-axis.y, axis.x, 0) / std::sqrt(axis.x * axis.x + axis.y * axis.y);
}

void Joint::GetGlobalAnchorAndAxes(Vector3f& anchor, Vector3f& axis, Vector3f& secondaryAxis) const
{
    Vector3f a = SqrMagnitude(m_Axis) < 1e-5f ? Vector3f(1, 0, 0) : m_Axis;
    // The secondary axis is perpendicular to both the hinge axis and the anchor: axis (1, 0, 0)
    // with anchor (0, 0.5, 0) gives (0, 0, 1). An anchor at the origin or on the axis gives a zero
    // vector, which Orthonormalise replaces.
    Vector3f secondary = Cross(a, m_Anchor);
    Orthonormalise(a, secondary);
    const Transform& transform = *GetTransformPtr();
    anchor = transform.TransformPoint(m_Anchor);
    axis = transform.TransformDirection(a);
    secondaryAxis = transform.TransformDirection(secondary);
}

// With autoConfigure this also changes the component: m_ConnectedAnchor is overwritten so that
// both anchors meet at one world point. It is local to the connected body, or a world position
// when there is none.
Vector3f Joint::CalculateGlobalConnectedAnchor(bool autoConfigure)
{
    const Rigidbody* connected = GetConnectedBody();
    const Transform* other = connected != nullptr ? connected->GetTransformPtr() : nullptr;
    if (autoConfigure)
    {
        const Vector3f world = GetTransformPtr()->TransformPoint(m_Anchor);
        m_ConnectedAnchor = other != nullptr ? other->InverseTransformPoint(world) : world;
    }
    return other != nullptr ? other->TransformPoint(m_ConnectedAnchor) : m_ConnectedAnchor;
}

// Computes the anchor and axes once in world space and expresses them relative to each body. As
// both orientations come from the same world axes, the bodies' present relative rotation becomes
// the joint's zero angle. Calling this with kFrameOrientations on a turned joint therefore moves
// its zero.
void Joint::SetupFrames(int flags)
{
    if (!IsKitJointLive())
        return;
    Vector3f anchor, x, y;
    GetGlobalAnchorAndAxes(anchor, x, y);
    const Vector3f connectedAnchor = CalculateGlobalConnectedAnchor(m_AutoConfigureConnectedAnchor);
    // Each frame goes to the slot that holds its body (the own body is in slot 1 when a
    // configurable joint swaps the bodies), so frames and actors stay paired.
    const PxJointActorIndex::Enum ownSlot = m_OwnActorIndex == 1 ? PxJointActorIndex::eACTOR1 : PxJointActorIndex::eACTOR0;
    const PxJointActorIndex::Enum otherSlot = ownSlot == PxJointActorIndex::eACTOR0 ? PxJointActorIndex::eACTOR1 : PxJointActorIndex::eACTOR0;

    const Transform& own = *GetTransformPtr();
    Vector3f ownPosition;
    Quaternionf ownRotation;
    own.GetPositionAndRotation(ownPosition, ownRotation);
    // The present pose is read first because the flags may ask for just one half; the other half
    // is written back unchanged.
    PxTransform frame0 = m_Joint->getLocalPose(ownSlot);
    // Goes back through position and rotation alone, without the Transform's scale, because a kit
    // actor's pose has no scale.
    if (flags & kFramePositions)
        frame0.p = ToKit(InverseRotate(ownRotation, anchor - ownPosition));
    if (flags & kFrameOrientations)
        frame0.q = ToKit(JointFrameRotation(InverseRotate(ownRotation, x), InverseRotate(ownRotation, y)));
    m_Joint->setLocalPose(ownSlot, frame0);

    PxTransform frame1 = m_Joint->getLocalPose(otherSlot);
    const Rigidbody* connected = GetConnectedBody();
    if (connected != nullptr)
    {
        Vector3f position;
        Quaternionf rotation;
        connected->GetTransformPtr()->GetPositionAndRotation(position, rotation);
        if (flags & kFramePositions)
            frame1.p = ToKit(InverseRotate(rotation, connectedAnchor - position));
        if (flags & kFrameOrientations)
            frame1.q = ToKit(JointFrameRotation(InverseRotate(rotation, x), InverseRotate(rotation, y)));
    }
    else
    {
        // The world side has no actor, so its frame is given directly in world space.
        if (flags & kFramePositions)
            frame1.p = ToKit(connectedAnchor);
        if (flags & kFrameOrientations)
            frame1.q = ToKit(JointFrameRotation(x, y));
    }
    m_Joint->setLocalPose(otherSlot, frame1);
}

bool Joint::PrepareCreate()
{
    // A broken kit joint still exists as an object but no longer holds the bodies, so it is
    // released and Create can make a fresh one. A live joint is left alone.
    if (m_Joint != nullptr && !IsKitJointLive())
        DestroyKitJoint();
    Rigidbody* own = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Rigidbody>() : nullptr;
    // A connected body that no longer resolves leaves the world on the other side, as an unset
    // one does (FinalizeCreateJoint puts null in its slot).
    if (GetPhysicsObject() == nullptr || own == nullptr)
    {
        DestroyKitJoint();
        return false;
    }
    own->CreateActor(true);
    if (own->GetActor() == nullptr)
    {
        DestroyKitJoint();
        return false;
    }
    return true;
}

// The factory runs just when no kit joint is left after PrepareCreate. The frames passed to it are
// placeholders: m_FramesPending is set by then, and FinalizeCreateJoint computes the real ones.
bool Joint::PrepareKitJoint(KitJointFactory factory, bool* made)
{
    if (made != nullptr)
        *made = false;
    if (!PrepareCreate())
        return false;
    if (m_Joint == nullptr)
    {
        PxRigidActor* own;
        PxRigidActor* connected;
        CreationActors(own, connected);
        m_Joint = factory(*GetPhysicsObject(), own, PxTransform(), connected, PxTransform());
        if (made != nullptr)
            *made = m_Joint != nullptr;
    }
    return m_Joint != nullptr;
}

void Joint::CreationActors(PxRigidActor*& own, PxRigidActor*& connected) const
{
    const Rigidbody* body = GetGameObject().QueryComponent<Rigidbody>();
    own = body != nullptr ? body->GetActor() : nullptr;
    const Rigidbody* other = GetConnectedBody();
    connected = other != nullptr ? other->GetActor() : nullptr;
}

// Comes last in Create, once the kit joint has its own settings. It also moves both actors to
// their Transforms, which must happen before the frames are worked out from those same Transforms.
// If the own body has no actor, the kit joint is destroyed, so a caller must not assume m_Joint is
// still set afterwards.
void Joint::FinalizeCreateJoint(int ownActorIndex)
{
    if (!IsKitJointLive())
        return;
    m_OwnActorIndex = ownActorIndex;
    m_Joint->setBreakForce(std::isinf(m_BreakForce) ? kJointMaxFloat : m_BreakForce, std::isinf(m_BreakTorque) ? kJointMaxFloat : m_BreakTorque);
    m_Joint->userData = this;
    SetEnablePreprocessing(m_EnablePreprocessing);
    m_Joint->setConstraintFlag(PxConstraintFlag::eCOLLISION_ENABLED, m_EnableCollision);
    m_Joint->setConstraintFlag(PxConstraintFlag::eVISUALIZATION, true);

    Rigidbody* ownBody = GetGameObject().QueryComponent<Rigidbody>();
    PxRigidDynamic* ownActor = ownBody != nullptr ? PlacedActor(*ownBody) : nullptr;
    if (ownActor == nullptr)
    {
        DestroyKitJoint();
        return;
    }
    PxRigidActor* slots[2];
    m_Joint->getActors(slots[0], slots[1]);
    bool changed = false;
    const int own = ownActorIndex == 1 ? 1 : 0, other = 1 - own;
    if (slots[own] != ownActor)
    {
        slots[own] = ownActor;
        changed = true;
    }
    Rigidbody* connected = GetConnectedBody();
    PxRigidActor* otherActor = nullptr;
    // A connected body on an inactive object is not used as an actor; its slot holds null, which
    // the kit treats as the world.
    if (connected != nullptr && connected->GetGameObjectPtr() != nullptr && connected->GetGameObject().IsActive())
        otherActor = PlacedActor(*connected);
    if (slots[other] != otherActor)
    {
        slots[other] = otherActor;
        changed = true;
    }
    // Frames are stored relative to the actors in the slots, so putting in a different actor makes
    // the old frames meaningless and both are computed again.
    if (changed)
    {
        m_Joint->setActors(slots[0], slots[1]);
        SetupFrames(kFramesAll);
    }
    if (m_FramesPending)
    {
        SetupFrames(kFramesAll);
        m_FramesPending = false;
    }
}

void Joint::WakeBothActors() const
{
    if (m_Joint == nullptr)
        return;
    PxRigidActor* a0;
    PxRigidActor* a1;
    m_Joint->getActors(a0, a1);
    WakeActor(a0);
    WakeActor(a1);
}

// Can be called at any time, as it does nothing without a kit joint. The pointer is cleared before
// the bodies are woken, and they are woken because a sleeping body that the joint was holding up
// would otherwise stay hanging in place.
void Joint::DestroyKitJoint()
{
    if (m_Joint == nullptr)
        return;
    m_Joint->release();
    m_Joint = nullptr;
    m_FramesPending = true;
    if (Rigidbody* connected = GetConnectedBody())
        connected->WakeUp();
    if (GetGameObjectPtr() != nullptr)
        if (Rigidbody* own = GetGameObject().QueryComponent<Rigidbody>())
            own->WakeUp();
}

void Joint::GetCurrentForces(Vector3f& force, Vector3f& torque) const
{
    // Both results are cleared first, so a caller gets zeros and not stale values when there is no
    // kit joint.
    force = torque = Vector3f(0, 0, 0);
    if (m_Joint == nullptr)
        return;
    PxVec3 linear, angular;
    m_Joint->getConstraint()->getForce(linear, angular);
    force = FromKit(linear);
    torque = FromKit(angular);
}
} // namespace Orvex
