/*
 * Builds the kit joints behind three joint components and transfers their stored settings. Each
 * Create starts with a base class Prepare call, which clears a broken kit joint and gives the own
 * body an actor, then applies its settings and ends in FinalizeCreateJoint for the shared flags,
 * actors and frames. The fixed and spring joints reuse a live kit joint; the hinge replaces it
 * each time, because its switches choose between two kinds of kit joint. Setters store the value
 * first and call Create just for an active game object, so other values wait for a later Create.
 */
#include "Runtime/Physics3D/HingeJoint.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics3D/JointTransfer.h"
#include "Runtime/Physics3D/PhysicsManager.h"

#include <algorithm>
#include <cmath>

using namespace physx;

namespace Orvex
{
ORVEX_DEFINE_OBJECT_CLASS(FixedJoint)
ORVEX_DEFINE_OBJECT_CLASS(HingeJoint)
ORVEX_DEFINE_OBJECT_CLASS(SpringJoint)

namespace
{
bool ActiveObject(const Component& c) { return c.GetGameObjectPtr() != nullptr && c.GetGameObject().IsActive(); }
} // namespace

template<class TransferFunction>
void JointLimits::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(min, "min");
    transfer.Transfer(max, "max");
    transfer.Transfer(bounciness, "bounciness");
    // The fallback exists just for the transfer kinds that can tell whether a named property was
    // found. The test must follow the "bounciness" transfer directly, since it asks about the last
    // property. Stored bounces of 0.2 and 0.5 give 0.5, and data with none of the three names
    // gives 0.
    if constexpr (physics3d_transfer::kIsSafeRead<TransferFunction>)
        if (!transfer.DidReadLastProperty())
        {
            float minBounce = 0.0f, maxBounce = 0.0f;
            transfer.Transfer(minBounce, "minBounce");
            transfer.Transfer(maxBounce, "maxBounce");
            bounciness = std::max(minBounce, maxBounce);
        }
    transfer.Transfer(bounceMinVelocity, "bounceMinVelocity");
    transfer.Transfer(contactDistance, "contactDistance");
}

// ---- Fixed joint ----------------------------------------------------------------------------
FixedJoint::FixedJoint(MemLabelIdentifier label, ObjectCreationMode mode) : Joint(label, mode) {}

// The base class puts the anchor at the top of the renderer's bounds; a fixed joint stores no
// anchor (its Transfer passes false for it), so the anchor goes back to the origin.
void FixedJoint::ResetToDefaults()
{
    Joint::ResetToDefaults();
    m_Anchor = Vector3f(0, 0, 0);
}

void FixedJoint::Create()
{
    // A fixed joint has no settings of its own, so a live kit joint is kept and just the shared
    // part is applied again.
    if (PrepareKitJoint(&KitJointFactoryOf<&PxFixedJointCreate>))
        FinalizeCreateJoint(0);
}

template<class TransferFunction>
void FixedJoint::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer, false, false);
    TransferTail(transfer);
}
ORVEX_DEFINE_BINARY_TRANSFERS(FixedJoint)

// ---- Hinge joint ----------------------------------------------------------------------------
HingeJoint::HingeJoint(MemLabelIdentifier label, ObjectCreationMode mode) : Joint(label, mode) {}

// Brings stored values into the ranges Create works with. An infinite motor force, for example,
// becomes kJointLargeValue, which is finite.
void HingeJoint::CheckConsistency()
{
    Joint::CheckConsistency();
    const float L = kJointLargeValue;
    m_Motor.targetVelocity = JointClamp(m_Motor.targetVelocity, -L, L);
    m_Motor.force = JointClamp(m_Motor.force, 0.0f, L);
    m_Limits.min = JointClamp(m_Limits.min, -L, L);
    m_Limits.max = JointClamp(m_Limits.max, -L, L);
    // Create takes its upper limit from min and its lower one from max, so reversed values would
    // give a negative range. A min of 30 with a max of -10 becomes -10 to 30.
    if (m_Limits.max < m_Limits.min)
        std::swap(m_Limits.min, m_Limits.max);
    m_Limits.bounciness = JointClamp(m_Limits.bounciness, 0.0f, L);
    m_Limits.bounceMinVelocity = JointClamp(m_Limits.bounceMinVelocity, 0.0f, L);
    m_Limits.contactDistance = JointClamp(m_Limits.contactDistance, 0.0f, L);
    m_Spring.spring = JointClamp(m_Spring.spring, 0.0f, L);
    m_Spring.damper = JointClamp(m_Spring.damper, 0.0f, L);
    m_Spring.targetPosition = JointClamp(m_Spring.targetPosition, -180.0f, 180.0f);
}

// Replaces the kit joint in a fixed order: save the old frames and actors, release, create, apply
// limits and drive, put the frames back, finalize. The frames matter because SetupFrames builds
// both from the bodies' present poses, which makes the present angle the new zero. A hinge already
// turned by 40 degrees would then have its limits measured from there after a mere change of
// settings.
void HingeJoint::Create()
{
    if (!PrepareCreate())
        return;
    PxPhysics& physics = *GetPhysicsObject();
    // The motor wins when both switches are on: the revolute joint is made and m_Spring has no
    // effect. With the spring alone the six-DoF joint is made and m_Motor has no effect.
    m_DriveVariant = m_UseSpring && !m_UseMotor;
    PxTransform saved0, saved1;
    PxRigidActor* old0 = nullptr;
    PxRigidActor* old1 = nullptr;
    const bool hadJoint = m_Joint != nullptr;
    if (hadJoint)
    {
        saved0 = m_Joint->getLocalPose(PxJointActorIndex::eACTOR0);
        saved1 = m_Joint->getLocalPose(PxJointActorIndex::eACTOR1);
        m_Joint->getActors(old0, old1);
        // Released directly and not through DestroyKitJoint, which would set m_FramesPending and
        // so have the saved frames overwritten in FinalizeCreateJoint.
        m_Joint->release();
        m_Joint = nullptr;
    }
    PxRigidActor* own;
    PxRigidActor* connected;
    CreationActors(own, connected);
    PxD6Joint* d6 = nullptr;
    PxRevoluteJoint* revolute = nullptr;
    if (m_DriveVariant)
    {
        m_Joint = d6 = PxD6JointCreate(physics, own, PxTransform(), connected, PxTransform());
        if (d6 != nullptr)
        {
            // With the three translations and both swings locked, twist is the one motion left:
            // rotation about the x axis of the joint frame, which is the hinge axis.
            for (PxD6Axis::Enum axis : { PxD6Axis::eX, PxD6Axis::eY, PxD6Axis::eZ, PxD6Axis::eSWING1, PxD6Axis::eSWING2 })
                d6->setMotion(axis, PxD6Motion::eLOCKED);
            d6->setMotion(PxD6Axis::eTWIST, m_UseLimits ? PxD6Motion::eLIMITED : PxD6Motion::eFREE);
        }
    }
    else
        m_Joint = revolute = PxRevoluteJointCreate(physics, own, PxTransform(), connected, PxTransform());
    if (m_Joint == nullptr)
        return;
    PxRigidActor* new0;
    PxRigidActor* new1;
    m_Joint->getActors(new0, new1);
    // Frames are local to their actors, so saved ones hold just for the same pair. For a first
    // joint or a changed body the flag makes FinalizeCreateJoint compute both frames afresh,
    // replacing what the setLocalPose calls below write.
    if (!hadJoint || new0 != old0 || new1 != old1)
        m_FramesPending = true;
    WakeBothActors();

    if (revolute != nullptr)
        revolute->setRevoluteJointFlag(PxRevoluteJointFlag::eLIMIT_ENABLED, m_UseLimits);
    else if (!m_UseLimits)
        d6->setMotion(PxD6Axis::eTWIST, PxD6Motion::eFREE);

    if (m_UseLimits)
    {
        // The kit measures the angle the other way round: the upper limit comes from min.
        const float upper = JointRadians(-JointClamp(m_Limits.min, -177.0f, 177.0f));
        // With min -30 and max 60, upper is 30 degrees (0.524) and lower is -60 degrees (-1.047),
        // a range of 1.571 radians.
        const float lower = JointRadians(-JointClamp(m_Limits.max, -177.0f, 177.0f));
        const float range = upper - lower;
        float distance = m_Limits.contactDistance > 0.0f ? JointClamp(JointRadians(m_Limits.contactDistance), 0.0f, range) : std::min(0.49f * range, 0.1f);
        distance = std::max(distance, 0.2f);
        if (m_Limits.bounciness > 0.0f)
            distance = 1e-5f;
        PxJointAngularLimitPair pair(lower, upper, distance);
        pair.restitution = m_Limits.bounciness;
        pair.bounceThreshold = m_Limits.bounceMinVelocity;
        pair.stiffness = 0.0f;
        pair.damping = 0.0f;
        if (d6 != nullptr)
        {
            // Equal limits leave no angle to move through, so the twist is locked instead of being
            // given an empty range.
            d6->setMotion(PxD6Axis::eTWIST, lower == upper ? PxD6Motion::eLOCKED : PxD6Motion::eLIMITED);
            d6->setTwistLimit(pair);
        }
        else
            revolute->setLimit(pair);
    }
    if (d6 != nullptr)
    {
        d6->setDrive(PxD6Drive::eTWIST, PxD6JointDrive(m_Spring.spring, m_Spring.damper, kJointMaxFloat, 0));
        // A rotation about x by an angle has the quaternion (sin(angle/2), 0, 0, cos(angle/2)),
        // hence the half. The sign is turned as for the limits: a target of 90 degrees gives half
        // = -0.785 and the quaternion (-0.707, 0, 0, 0.707).
        const float half = -JointRadians(m_Spring.targetPosition) * 0.5f;
        d6->setDrivePosition(PxTransform(PxVec3(0, 0, 0), PxQuat(std::sin(half), 0, 0, std::cos(half))));
    }
    if (revolute != nullptr)
    {
        // The flag needs no clearing when the motor is off, because the kit joint was made just
        // above and starts with its drive disabled.
        if (m_UseMotor)
            revolute->setRevoluteJointFlag(PxRevoluteJointFlag::eDRIVE_ENABLED, true);
        // Negated for the same reason as the limits, so that motor, limits and spring agree on the
        // positive direction: 90 degrees per second becomes -1.571 radians per second.
        revolute->setDriveVelocity(-JointRadians(m_Motor.targetVelocity));
        revolute->setDriveForceLimit(m_Motor.force);
        revolute->setRevoluteJointFlag(PxRevoluteJointFlag::eDRIVE_FREESPIN, m_Motor.freeSpin != 0);
    }
    m_Joint->setLocalPose(PxJointActorIndex::eACTOR0, saved0);
    m_Joint->setLocalPose(PxJointActorIndex::eACTOR1, saved1);
    WakeBothActors();
    // Must come after the frames are put back, since it recomputes them when m_FramesPending is
    // set.
    FinalizeCreateJoint(0);
}

// On an active object this runs the full Create, so even a broken kit joint is cleared and made
// again by changing a setting.
void HingeJoint::Refresh()
{
    if (ActiveObject(*this))
        Create();
}
void HingeJoint::SetUseLimits(bool value)
{
    m_UseLimits = value;
    Refresh();
}
void HingeJoint::SetUseMotor(bool value)
{
    m_UseMotor = value;
    Refresh();
}
void HingeJoint::SetUseSpring(bool value)
{
    m_UseSpring = value;
    Refresh();
}
void HingeJoint::SetLimits(const JointLimits& value)
{
    m_Limits = value;
    Refresh();
}
void HingeJoint::SetMotor(const JointMotor& value)
{
    m_Motor = value;
    Refresh();
}
void HingeJoint::SetSpring(const JointSpring& value)
{
    m_Spring = value;
    Refresh();
}

// The order of the calls is the stored layout. Each switch is a single bool followed by Align, so
// that the structure after it starts on an aligned offset; a new field must keep that pattern.
template<class TransferFunction>
void HingeJoint::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer, true, true);
    transfer.Transfer(m_UseSpring, "m_UseSpring");
    transfer.Align();
    transfer.Transfer(m_Spring, "m_Spring");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_Limits, "m_Limits");
    TransferTail(transfer);
}
ORVEX_DEFINE_BINARY_TRANSFERS(HingeJoint)

// ---- Spring joint ---------------------------------------------------------------------------
SpringJoint::SpringJoint(MemLabelIdentifier label, ObjectCreationMode mode) : Joint(label, mode) {}

void SpringJoint::ResetToDefaults()
{
    Joint::ResetToDefaults();
    m_MinDistance = 0.0f;
    m_MaxDistance = 0.0f;
    m_Spring = 10.0f;
    m_Damper = 0.2f;
    m_Tolerance = 0.025f;
}

// The tolerance has a small positive floor where the other values may be zero.
void SpringJoint::CheckConsistency()
{
    Joint::CheckConsistency();
    m_Spring = JointClamp(m_Spring, 0.0f, kJointLargeValue);
    m_Damper = JointClamp(m_Damper, 0.0f, kJointLargeValue);
    m_MinDistance = JointClamp(m_MinDistance, 0.0f, 3.4028236e36f);
    m_MaxDistance = JointClamp(m_MaxDistance, 0.0f, 3.4028236e36f);
    m_Tolerance = JointClamp(m_Tolerance, 1e-20f, kJointLargeValue);
}

// Works on the live kit joint when there is one, so a changed setting keeps the same joint and its
// frames. The cast holds because this class passes just the distance joint factory to
// PrepareKitJoint.
void SpringJoint::Create()
{
    if (!PrepareKitJoint(&KitJointFactoryOf<&PxDistanceJointCreate>))
        return;
    PxDistanceJoint& joint = *static_cast<PxDistanceJoint*>(m_Joint);
    joint.setStiffness(m_Spring);
    joint.setDamping(m_Damper);
    joint.setTolerance(m_Tolerance);
    // The order keeps the kit's minimum below its maximum at every call.
    if (joint.getMinDistance() < m_MaxDistance)
    {
        joint.setMinDistance(m_MinDistance);
        joint.setMaxDistance(m_MaxDistance);
    }
    else
    {
        joint.setMaxDistance(m_MaxDistance);
        joint.setMinDistance(m_MinDistance);
    }
    // The limits and the spring are switched on by these flags; without them the distances and the
    // stiffness set above would have no effect. Flags already set on the joint are kept.
    joint.setDistanceJointFlags(joint.getDistanceJointFlags() | PxDistanceJointFlag::eMAX_DISTANCE_ENABLED |
                                PxDistanceJointFlag::eMIN_DISTANCE_ENABLED | PxDistanceJointFlag::eSPRING_ENABLED);
    FinalizeCreateJoint(0);
}

// Unlike the hinge's setters, this one and the two below need a live kit joint: they neither make
// a first one nor replace a broken one. The stored value is picked up by the next Create.
void SpringJoint::SetDistances(float minDistance, float maxDistance)
{
    m_MinDistance = minDistance;
    m_MaxDistance = maxDistance;
    if (ActiveObject(*this) && IsKitJointLive())
        Create();
}
void SpringJoint::SetSpring(float spring)
{
    m_Spring = spring;
    if (ActiveObject(*this) && IsKitJointLive())
        Create();
}
void SpringJoint::SetDamper(float damper)
{
    m_Damper = damper;
    if (ActiveObject(*this) && IsKitJointLive())
        Create();
}

template<class TransferFunction>
void SpringJoint::Transfer(TransferFunction& transfer)
{
    // The version goes first, before any property is transferred, so that it covers the whole
    // layout.
    transfer.SetVersion(2);
    TransferHead(transfer, true, false);
    transfer.Transfer(m_Spring, "m_Spring");
    transfer.Transfer(m_Damper, "m_Damper");
    transfer.Transfer(m_MinDistance, "m_MinDistance");
    transfer.Transfer(m_MaxDistance, "m_MaxDistance");
    transfer.Transfer(m_Tolerance, "m_Tolerance");
    TransferTail(transfer);
}
ORVEX_DEFINE_BINARY_TRANSFERS(SpringJoint)
} // namespace Orvex
