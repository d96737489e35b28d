/*
 * Turns the stored settings of two joint components into calls on a PxD6Joint, and reads and
 * writes those settings. Values come in through Transfer or ResetToDefaults, CheckConsistency
 * brings them into range, and Create prepares the kit joint, sets its motions, limits, springs and
 * projection, and calls FinalizeCreateJoint last. Angles are kept in degrees and turned into
 * radians only on the way to the kit. The helpers at the top are shared, so a change to a clamp or
 * to the contact distance rule reaches both joints. A limit of zero means a locked axis, not a
 * free one.
 */
#include "Runtime/Physics3D/ConfigurableJoint.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/JointTransfer.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

using namespace physx;

namespace Orvex
{
ORVEX_DEFINE_OBJECT_CLASS(CharacterJoint)
ORVEX_DEFINE_OBJECT_CLASS(ConfigurableJoint)

namespace
{
constexpr float kPi = 3.14159265358979f;

// A limit spring and its one or two limits; version 1 data holds the limits alone, each with
// its spring, and the shared spring takes the larger values.
template<class TF>
void TransferLimits(TF& t, SoftJointLimitSpring& spring, const char* springName, SoftJointLimit& a, const char* aName, SoftJointLimit* b,
                    const char* bName)
{
    // The old layout is tested only in transfers where kIsSafeRead holds; the others go straight
    // to the current layout below. The owner must have called SetVersion before this.
    if constexpr (physics3d_transfer::kIsSafeRead<TF>)
        if (t.StoredVersionIs(1))
        {
            SoftJointLimitVersion1 la, lb;
            t.Transfer(la, aName);
            // Version 1 has no contact distance, so it becomes 0, which Create later replaces with
            // a default of its own.
            a = SoftJointLimit{ la.limit, la.bounciness, 0.0f };
            spring = SoftJointLimitSpring{ la.spring, la.damper };
            if (b != nullptr)
            {
                t.Transfer(lb, bName);
                *b = SoftJointLimit{ lb.limit, lb.bounciness, 0.0f };
                // For example, springs 10 and 4 with dampers 1 and 3 give one shared spring of 10
                // with a damper of 3; the two values may come from different limits.
                spring = SoftJointLimitSpring{ std::max(la.spring, lb.spring), std::max(la.damper, lb.damper) };
            }
            return;
        }
    // The shared spring goes before its limits, and this order is part of the stored layout.
    t.Transfer(spring, springName);
    t.Transfer(a, aName);
    if (b != nullptr)
        t.Transfer(*b, bName);
}

// Twist limits: clamped to ±177 and ordered; bounciness 0..1, contact distance not negative.
void ClampTwistPair(SoftJointLimit& low, SoftJointLimit& high)
{
    // Both values are clamped into locals before either field is written, so the swap can't lose
    // one. Low 200 and high -30 become 177 and -30, then low -30 and high 177. Only the angles
    // change places; bounciness and contact distance stay with the limit they were set on.
    const float a = JointClamp(low.limit, -177.0f, 177.0f), b = JointClamp(high.limit, -177.0f, 177.0f);
    low.limit = std::min(a, b);
    high.limit = std::max(a, b);
    for (SoftJointLimit* l : { &low, &high })
    {
        l->bounciness = JointClamp(l->bounciness, 0.0f, 1.0f);
        l->contactDistance = JointClamp(l->contactDistance, 0.0f, kJointLargeValue);
    }
}

// Swing limits: 0 stays (locked), below 3 becomes 3, at most 177.
void ClampSwing(SoftJointLimit& l)
{
    // The test is for exactly 0, so a negative limit is raised as well: -5 and 1 both become 3,
    // while 200 becomes 177.
    if (l.limit != 0.0f)
        l.limit = l.limit < 3.0f ? 3.0f : std::min(l.limit, 177.0f);
    l.bounciness = JointClamp(l.bounciness, 0.0f, 1.0f);
    l.contactDistance = JointClamp(l.contactDistance, 0.0f, kJointLargeValue);
}

void ClampSpring(SoftJointLimitSpring& s)
{
    s.spring = JointClamp(s.spring, 0.0f, kJointLargeValue);
    s.damper = JointClamp(s.damper, 0.0f, kJointLargeValue);
}

// The angular contact distance: the limit's own (clamped into the range when asked), else a
// share of the range; at least 0.2; a bouncy limit touches only at the limit.
float AngularContactDistance(float contactDistance, float bounciness, float range, bool clampToRange)
{
    // The distance comes in as degrees, while the range and the result are in radians. A stored 30
    // gives about 0.524; a stored 5 is about 0.087 and is raised to 0.2.
    float d = contactDistance > 0.0f ? JointRadians(contactDistance) : std::min(0.49f * range, 0.1f);
    if (contactDistance > 0.0f && clampToRange)
        d = JointClamp(d, 0.0f, range);
    d = std::max(d, 0.2f);
    // Bounciness is tested last and overrides even a distance that was set explicitly.
    return bounciness > 0.0f ? 1e-5f : d;
}

// A null joint counts as broken, so callers need no null test of their own before they use the kit
// joint.
bool IsBroken(const PxJoint* joint) { return joint == nullptr || (joint->getConstraintFlags() & PxConstraintFlag::eBROKEN) != 0; }

// The axes are both input and output: they come in local and are turned only when toWorld is set.
// The anchor is taken through the transform in either case.
void Orient(const Transform& transform, const Vector3f& anchorLocal, bool toWorld, Vector3f& anchor, Vector3f& axis, Vector3f& secondary)
{
    anchor = transform.TransformPoint(anchorLocal);
    if (toWorld)
    {
        axis = transform.TransformDirection(axis);
        secondary = transform.TransformDirection(secondary);
    }
}
} // namespace

template<class TransferFunction>
void JointDrive::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(positionSpring, "positionSpring");
    transfer.Transfer(positionDamper, "positionDamper");
    transfer.Transfer(maximumForce, "maximumForce");
    // This must follow the read of maximumForce, or the stored value would overwrite the
    // replacement. Version 2 data keeps the force it stored.
    if constexpr (physics3d_transfer::kIsSafeRead<TransferFunction>)
        if (transfer.StoredVersionIs(1))
            maximumForce = kJointMaxFloat;
}

// ---- Character joint ------------------------------------------------------------------------
CharacterJoint::CharacterJoint(MemLabelIdentifier label, ObjectCreationMode mode) : Joint(label, mode) {}

// The header starts the limits at zero, which Create would turn into locked axes. The working
// range of a new joint, a twist from -20 to 70 degrees and a swing of 40 either way, is set here.
void CharacterJoint::ResetToDefaults()
{
    Joint::ResetToDefaults();
    m_TwistLimitSpring = SoftJointLimitSpring();
    m_LowTwistLimit = SoftJointLimit{ -20.0f, 0.0f, 0.0f };
    m_HighTwistLimit = SoftJointLimit{ 70.0f, 0.0f, 0.0f };
    m_SwingLimitSpring = SoftJointLimitSpring();
    m_Swing1Limit = SoftJointLimit{ 40.0f, 0.0f, 0.0f };
    m_Swing2Limit = SoftJointLimit{ 40.0f, 0.0f, 0.0f };
    m_ProjectionDistance = 0.1f;
    m_ProjectionAngle = 180.0f;
}

// The twist limits are treated as a pair because they must stay ordered; the swing limits are
// independent of each other.
void CharacterJoint::CheckConsistency()
{
    Joint::CheckConsistency();
    ClampTwistPair(m_LowTwistLimit, m_HighTwistLimit);
    ClampSwing(m_Swing1Limit);
    ClampSwing(m_Swing2Limit);
    ClampSpring(m_TwistLimitSpring);
    ClampSpring(m_SwingLimitSpring);
    m_ProjectionDistance = JointClamp(m_ProjectionDistance, 0.0f, kJointLargeValue);
    m_ProjectionAngle = JointClamp(m_ProjectionAngle, 0.0f, 180.0f);
}

void CharacterJoint::GetGlobalAnchorAndAxes(Vector3f& anchor, Vector3f& axis, Vector3f& secondaryAxis) const
{
    // An axis shorter than about 0.003 (squared length under 1e-5) has no usable direction, so X
    // stands in before the two axes are orthonormalised.
    axis = SqrMagnitude(m_Axis) < 1e-5f ? Vector3f(1, 0, 0) : m_Axis;
    secondaryAxis = m_SwingAxis;
    Orthonormalise(axis, secondaryAxis);
    Orient(*GetTransformPtr(), m_Anchor, true, anchor, axis, secondaryAxis);
}

void CharacterJoint::SetSwingAxis(const Vector3f& axis)
{
    // The field is stored first because GetGlobalAnchorAndAxes reads it when the frames are worked
    // out.
    m_SwingAxis = axis;
    SetupAxes(kFrameOrientations);
}

// Builds the joint in steps that depend on each other: motions first, then the angles of each
// limit, then the springs, which are added to the limits read back from the kit. The limit fields
// are clamped again on the way, so Create can change the stored values.
void CharacterJoint::Create()
{
    bool made = false;
    if (!PrepareKitJoint(&KitJointFactoryOf<&PxD6JointCreate>, &made))
        return;
    if (made)
        m_Joint->setConstraintFlag(PxConstraintFlag::eVISUALIZATION, true);
    PxD6Joint& d6 = *static_cast<PxD6Joint*>(m_Joint);
    // The three linear axes are locked so the bodies stay joined at the anchor; only rotation is
    // left, within limits.
    for (PxD6Axis::Enum a : { PxD6Axis::eX, PxD6Axis::eY, PxD6Axis::eZ })
        d6.setMotion(a, PxD6Motion::eLOCKED);
    for (PxD6Axis::Enum a : { PxD6Axis::eTWIST, PxD6Axis::eSWING1, PxD6Axis::eSWING2 })
        d6.setMotion(a, PxD6Motion::eLIMITED);
    d6.setProjectionLinearTolerance(m_ProjectionDistance);
    d6.setProjectionAngularTolerance(JointRadians(m_ProjectionAngle));
    m_Joint->setConstraintFlag(PxConstraintFlag::ePROJECTION, m_EnableProjection);

    // Every kit call below is skipped once the kit joint is broken.
    auto twist = [&](SoftJointLimit& stored, bool low) {
        if (IsBroken(m_Joint))
            return;
        // The other limit is a copy. It takes part in the clamping and ordering, but only the
        // limit passed in is written back to its field.
        SoftJointLimit other = low ? m_HighTwistLimit : m_LowTwistLimit;
        SoftJointLimit& lowRef = low ? stored : other;
        SoftJointLimit& highRef = low ? other : stored;
        ClampTwistPair(lowRef, highRef);
        // The kit holds both ends in one pair, so the pair is read back and one end replaced.
        // Starting from a fresh pair would lose the end set by the other call.
        PxJointAngularLimitPair pair = d6.getTwistLimit();
        if (low)
            pair.lower = JointRadians(stored.limit);
        else
            pair.upper = JointRadians(stored.limit);
        pair.restitution = stored.bounciness;
        pair.contactDistance = AngularContactDistance(stored.contactDistance, stored.bounciness, pair.upper - pair.lower, false);
        // Limited is set again before the limit because the previous call may have locked the
        // axis; equal ends lock it again below.
        d6.setMotion(PxD6Axis::eTWIST, PxD6Motion::eLIMITED);
        d6.setTwistLimit(pair);
        if (pair.upper == pair.lower)
            d6.setMotion(PxD6Axis::eTWIST, PxD6Motion::eLOCKED);
    };
    twist(m_LowTwistLimit, true);
    twist(m_HighTwistLimit, false);
    auto swing = [&](SoftJointLimit& stored, bool first) {
        if (IsBroken(m_Joint))
            return;
        ClampSwing(stored);
        PxJointLimitCone cone = d6.getSwingLimit();
        // A locked axis still needs a valid angle in the cone, as the kit expects cone angles
        // above zero. A quarter turn is used as filler, and the motion set below does the locking.
        const float angle = stored.limit == 0.0f ? kPi / 2.0f : JointRadians(stored.limit);
        (first ? cone.yAngle : cone.zAngle) = angle;
        // One cone serves both swing axes, so the bounciness and contact distance of the second
        // call, for m_Swing2Limit, are the ones that remain.
        cone.restitution = stored.bounciness;
        cone.contactDistance = AngularContactDistance(stored.contactDistance, stored.bounciness, std::min(cone.yAngle, cone.zAngle), false);
        const PxD6Axis::Enum axis = first ? PxD6Axis::eSWING1 : PxD6Axis::eSWING2;
        d6.setMotion(axis, PxD6Motion::eLIMITED);
        d6.setSwingLimit(cone);
        if (stored.limit == 0.0f)
            d6.setMotion(axis, PxD6Motion::eLOCKED);
    };
    swing(m_Swing1Limit, true);
    swing(m_Swing2Limit, false);
    // This has to come after both twist calls, when the pair holds both final ends. Its
    // restitution is then the high limit's, written last, while the contact distance is worked out
    // anew from the low limit's. With -20 and 70 the range is about 1.571; no stored distance and
    // no bounciness give 0.2.
    if (!IsBroken(m_Joint))
    {
        ClampSpring(m_TwistLimitSpring);
        PxJointAngularLimitPair pair = d6.getTwistLimit();
        pair.stiffness = m_TwistLimitSpring.spring;
        pair.damping = m_TwistLimitSpring.damper;
        pair.contactDistance = AngularContactDistance(m_LowTwistLimit.contactDistance, pair.restitution, pair.upper - pair.lower, false);
        d6.setTwistLimit(pair);
    }
    // Only the spring is added; the angles, restitution and contact distance read back from the
    // cone go in again unchanged.
    if (!IsBroken(m_Joint))
    {
        ClampSpring(m_SwingLimitSpring);
        PxJointLimitCone cone = d6.getSwingLimit();
        cone.stiffness = m_SwingLimitSpring.spring;
        cone.damping = m_SwingLimitSpring.damper;
        d6.setSwingLimit(cone);
    }
    FinalizeCreateJoint(0);
}

template<class TransferFunction>
void CharacterJoint::Transfer(TransferFunction& transfer)
{
    // The version must be set before TransferLimits, which asks for the stored one. The order of
    // the calls below is the binary layout.
    transfer.SetVersion(2);
    TransferHead(transfer, true, true);
    transfer.Transfer(m_SwingAxis, "m_SwingAxis");
    TransferLimits(transfer, m_TwistLimitSpring, "m_TwistLimitSpring", m_LowTwistLimit, "m_LowTwistLimit", &m_HighTwistLimit, "m_HighTwistLimit");
    TransferLimits(transfer, m_SwingLimitSpring, "m_SwingLimitSpring", m_Swing1Limit, "m_Swing1Limit", &m_Swing2Limit, "m_Swing2Limit");
    transfer.Transfer(m_EnableProjection, "m_EnableProjection");
    // The single bool before this would leave the floats that follow off their alignment.
    transfer.Align();
    transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
    transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
    TransferTail(transfer);
}
ORVEX_DEFINE_BINARY_TRANSFERS(CharacterJoint)

// ---- Configurable joint ---------------------------------------------------------------------
ConfigurableJoint::ConfigurableJoint(MemLabelIdentifier label, ObjectCreationMode mode) : Joint(label, mode) {}

void ConfigurableJoint::ResetToDefaults()
{
    Joint::ResetToDefaults();
    // In the kit's numbering 2 is free, so a new joint holds nothing until some motion is limited
    // or locked.
    m_XMotion = m_YMotion = m_ZMotion = m_AngularXMotion = m_AngularYMotion = m_AngularZMotion = 2;
    m_ProjectionDistance = 0.1f;
    m_ProjectionAngle = 180.0f;
    m_SecondaryAxis = Vector3f(0, 1, 0);
}

// Create passes these fields to the kit without clamping them again, unlike the character joint,
// so code that writes them directly should come through here first. The motions are not checked
// here; Create handles odd values itself.
void ConfigurableJoint::CheckConsistency()
{
    Joint::CheckConsistency();
    SoftJointLimit& linear = m_LinearLimit;
    // Zero is kept because Create reads it as locked; other values are raised to at least 0.001,
    // so 0.0002 and -1 both become 0.001.
    if (linear.limit != 0.0f)
        linear.limit = linear.limit < 0.001f ? 0.001f : std::min(linear.limit, kJointLargeValue);
    linear.bounciness = JointClamp(linear.bounciness, 0.0f, 1.0f);
    linear.contactDistance = JointClamp(linear.contactDistance, 0.0f, kJointLargeValue);
    ClampTwistPair(m_LowAngularXLimit, m_HighAngularXLimit);
    ClampSwing(m_AngularYLimit);
    ClampSwing(m_AngularZLimit);
    for (SoftJointLimitSpring* s : { &m_LinearLimitSpring, &m_AngularXLimitSpring, &m_AngularYZLimitSpring })
        ClampSpring(*s);
    for (JointDrive* d : { &m_XDrive, &m_YDrive, &m_ZDrive, &m_AngularYZDrive, &m_AngularXDrive, &m_SlerpDrive })
    {
        d->positionSpring = JointClamp(d->positionSpring, 0.0f, kJointLargeValue);
        d->positionDamper = JointClamp(d->positionDamper, 0.0f, kJointLargeValue);
        d->maximumForce = JointClamp(d->maximumForce, 0.0f, kJointLargeValue);
    }
    m_ProjectionDistance = JointClamp(m_ProjectionDistance, 0.0f, kJointLargeValue);
    m_ProjectionAngle = JointClamp(m_ProjectionAngle, 0.0f, 180.0f);
    for (Vector3f* v : { &m_TargetPosition, &m_TargetVelocity, &m_TargetAngularVelocity })
        for (int i = 0; i < 3; ++i)
            (*v)[i] = JointClamp((*v)[i], -kJointLargeValue, kJointLargeValue);
    // One component that is infinite or not a number discards the whole rotation, since the
    // remaining ones mean nothing alone.
    const Quaternionf& q = m_TargetRotation;
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        m_TargetRotation = Quaternionf::Identity();
}

void ConfigurableJoint::GetGlobalAnchorAndAxes(Vector3f& anchor, Vector3f& axis, Vector3f& secondaryAxis) const
{
    axis = SqrMagnitude(m_Axis) < 1e-5f ? Vector3f(1, 0, 0) : m_Axis;
    secondaryAxis = m_SecondaryAxis;
    Orthonormalise(axis, secondaryAxis);
    // With m_ConfiguredInWorldSpace the axes are taken as world directions already and left
    // unturned; the anchor is local either way.
    Orient(*GetTransformPtr(), m_Anchor, !m_ConfiguredInWorldSpace, anchor, axis, secondaryAxis);
}

void ConfigurableJoint::Create()
{
    if (!PrepareKitJoint(&KitJointFactoryOf<&PxD6JointCreate>))
        return;
    PxD6Joint& d6 = *static_cast<PxD6Joint*>(m_Joint);
    // A stored motion outside locked, limited and free is taken as free (the default).
    auto motion = [](int32_t m) { return m >= PxD6Motion::eLOCKED && m <= PxD6Motion::eFREE ? PxD6Motion::Enum(m) : PxD6Motion::eFREE; };
    d6.setMotion(PxD6Axis::eX, motion(m_XMotion));
    d6.setMotion(PxD6Axis::eY, motion(m_YMotion));
    d6.setMotion(PxD6Axis::eZ, motion(m_ZMotion));
    // The kit's twist is the rotation about its X axis, and the two swings are those about Y and
    // Z.
    d6.setMotion(PxD6Axis::eSWING1, motion(m_AngularYMotion));
    d6.setMotion(PxD6Axis::eSWING2, motion(m_AngularZMotion));
    d6.setMotion(PxD6Axis::eTWIST, motion(m_AngularXMotion));

    if (m_LinearLimit.limit != 0.0f)
    {
        float d = m_LinearLimit.contactDistance > 0.0f ? m_LinearLimit.contactDistance : 0.01f;
        // The floor of 0.2 applies to small stored distances too: 0.05 becomes 0.2 and 0.5 stays.
        // A bouncy limit then replaces either with 1e-5.
        d = std::max(d, 0.2f);
        if (m_LinearLimit.bounciness > 0.0f)
            d = 1e-5f;
        PxJointLinearLimit limit(m_LinearLimit.limit, d);
        limit.restitution = m_LinearLimit.bounciness;
        limit.bounceThreshold = 0.0f;
        limit.stiffness = m_LinearLimitSpring.spring;
        limit.damping = m_LinearLimitSpring.damper;
        d6.setLinearLimit(limit);
    }
    else
    {
        // A zero limit leaves no travel, so limited axes become locked and no linear limit is set.
        // Free axes stay free. The cast works because the kit numbers X, Y and Z as 0, 1 and 2.
        const int32_t motions[3] = { m_XMotion, m_YMotion, m_ZMotion };
        for (int i = 0; i < 3; ++i)
            if (motions[i] == PxD6Motion::eLIMITED)
                d6.setMotion(PxD6Axis::Enum(i), PxD6Motion::eLOCKED);
    }

    // The cone has one set of bounce, spring and contact values for both swings. They come from
    // the Y limit; the Z limit gives only its angle.
    PxJointLimitCone cone;
    cone.yAngle = m_AngularYLimit.limit == 0.0f ? kPi / 2.0f : JointRadians(m_AngularYLimit.limit);
    cone.zAngle = m_AngularZLimit.limit == 0.0f ? kPi / 2.0f : JointRadians(m_AngularZLimit.limit);
    cone.restitution = m_AngularYLimit.bounciness;
    cone.bounceThreshold = 0.5f;
    cone.stiffness = m_AngularYZLimitSpring.spring;
    cone.damping = m_AngularYZLimitSpring.damper;
    cone.contactDistance = AngularContactDistance(m_AngularYLimit.contactDistance, m_AngularYLimit.bounciness, std::min(cone.yAngle, cone.zAngle), false);
    d6.setSwingLimit(cone);
    // The lock applies only to an axis stored as limited, so a zero limit on a free axis changes
    // nothing.
    if (m_AngularYLimit.limit == 0.0f && m_AngularYMotion == PxD6Motion::eLIMITED)
        d6.setMotion(PxD6Axis::eSWING1, PxD6Motion::eLOCKED);
    if (m_AngularZLimit.limit == 0.0f && m_AngularZMotion == PxD6Motion::eLIMITED)
        d6.setMotion(PxD6Axis::eSWING2, PxD6Motion::eLOCKED);

    PxJointAngularLimitPair twist(JointRadians(m_LowAngularXLimit.limit), JointRadians(m_HighAngularXLimit.limit));
    twist.restitution = m_LowAngularXLimit.bounciness;
    twist.bounceThreshold = 0.5f;
    twist.stiffness = m_AngularXLimitSpring.spring;
    twist.damping = m_AngularXLimitSpring.damper;
    // Here the distance is held within the range, unlike in the character joint: limits of -10 and
    // 20 span about 0.524 radians, so a distance of 60 degrees (1.047) is cut to 0.524.
    twist.contactDistance = AngularContactDistance(m_LowAngularXLimit.contactDistance, m_LowAngularXLimit.bounciness, twist.upper - twist.lower, true);
    d6.setTwistLimit(twist);
    if (m_LowAngularXLimit.limit == m_HighAngularXLimit.limit && m_AngularXMotion == PxD6Motion::eLIMITED)
        d6.setMotion(PxD6Axis::eTWIST, PxD6Motion::eLOCKED);

    // The last argument of 0 makes this a force drive and not an acceleration drive, so the same
    // spring moves a heavier body more slowly.
    auto drive = [](const JointDrive& d) { return PxD6JointDrive(d.positionSpring, d.positionDamper, d.maximumForce, 0); };
    d6.setDrive(PxD6Drive::eX, drive(m_XDrive));
    d6.setDrive(PxD6Drive::eY, drive(m_YDrive));
    d6.setDrive(PxD6Drive::eZ, drive(m_ZDrive));
    // Rotation is driven either by one slerp drive or by separate twist and swing drives, so
    // m_SlerpDrive is ignored in mode 0 and the other two in all other modes.
    if (m_RotationDriveMode != 0)
        d6.setDrive(PxD6Drive::eSLERP, drive(m_SlerpDrive));
    else
    {
        d6.setDrive(PxD6Drive::eTWIST, drive(m_AngularXDrive));
        d6.setDrive(PxD6Drive::eSWING, drive(m_AngularYZDrive));
    }
    d6.setDrivePosition(PxTransform(ToKit(m_TargetPosition), PxQuat(m_TargetRotation.x, m_TargetRotation.y, m_TargetRotation.z, m_TargetRotation.w)));
    d6.setDriveVelocity(ToKit(m_TargetVelocity), ToKit(m_TargetAngularVelocity));
    d6.setProjectionLinearTolerance(m_ProjectionDistance);
    d6.setProjectionAngularTolerance(JointRadians(m_ProjectionAngle));
    // Only mode 1 turns projection on; the tolerances above are set regardless and matter only
    // with the flag.
    m_Joint->setConstraintFlag(PxConstraintFlag::ePROJECTION, m_ProjectionMode == 1);
    // Frames follow their bodies into the swapped slots (Joint::SetupFrames), so no exchange of
    // the two frames is needed after the binding.
    FinalizeCreateJoint(m_SwapBodies ? 1 : 0);
}

template<class TransferFunction>
void ConfigurableJoint::Transfer(TransferFunction& transfer)
{
    // Field order is the stored layout, so a field can't be moved without breaking existing data.
    transfer.SetVersion(2);
    TransferHead(transfer, true, true);
    transfer.Transfer(m_SecondaryAxis, "m_SecondaryAxis");
    transfer.Transfer(m_XMotion, "m_XMotion");
    transfer.Transfer(m_YMotion, "m_YMotion");
    transfer.Transfer(m_ZMotion, "m_ZMotion");
    transfer.Transfer(m_AngularXMotion, "m_AngularXMotion");
    transfer.Transfer(m_AngularYMotion, "m_AngularYMotion");
    transfer.Transfer(m_AngularZMotion, "m_AngularZMotion");
    // The linear limit has no partner, hence the null second limit.
    TransferLimits(transfer, m_LinearLimitSpring, "m_LinearLimitSpring", m_LinearLimit, "m_LinearLimit", nullptr, nullptr);
    TransferLimits(transfer, m_AngularXLimitSpring, "m_AngularXLimitSpring", m_LowAngularXLimit, "m_LowAngularXLimit", &m_HighAngularXLimit,
                   "m_HighAngularXLimit");
    TransferLimits(transfer, m_AngularYZLimitSpring, "m_AngularYZLimitSpring", m_AngularYLimit, "m_AngularYLimit", &m_AngularZLimit,
                   "m_AngularZLimit");
    transfer.Transfer(m_TargetPosition, "m_TargetPosition");
    transfer.Transfer(m_TargetVelocity, "m_TargetVelocity");
    transfer.Transfer(m_XDrive, "m_XDrive");
    transfer.Transfer(m_YDrive, "m_YDrive");
    transfer.Transfer(m_ZDrive, "m_ZDrive");
    transfer.Transfer(m_TargetRotation, "m_TargetRotation");
    transfer.Transfer(m_TargetAngularVelocity, "m_TargetAngularVelocity");
    transfer.Transfer(m_RotationDriveMode, "m_RotationDriveMode");
    transfer.Transfer(m_AngularXDrive, "m_AngularXDrive");
    transfer.Transfer(m_AngularYZDrive, "m_AngularYZDrive");
    transfer.Transfer(m_SlerpDrive, "m_SlerpDrive");
    transfer.Transfer(m_ProjectionMode, "m_ProjectionMode");
    transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
    transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
    transfer.Transfer(m_ConfiguredInWorldSpace, "m_ConfiguredInWorldSpace");
    transfer.Transfer(m_SwapBodies, "m_SwapBodies");
    // The two bools before this leave the position unaligned for the tail.
    transfer.Align();
    TransferTail(transfer);
}
ORVEX_DEFINE_BINARY_TRANSFERS(ConfigurableJoint)
} // namespace Orvex
