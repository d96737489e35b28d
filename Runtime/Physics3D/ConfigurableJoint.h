// The character and configurable joints, both over the kit's six-DoF joint: a limb joint with
// twist and swing limits, and a joint whose six motions, limits, drives and projection are all
// configured. Main thread.
#pragma once

#include "Runtime/Physics3D/Joint.h"

namespace Orvex
{
// The softness of a limit. With a spring of 0 the kit treats the limit as hard; above 0 it pulls
// back like a spring, slowed by the damper.
struct SoftJointLimitSpring
{
    float spring = 0.0f;
    float damper = 0.0f;
    static const char* GetTypeString() { return "SoftJointLimitSpring"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(spring, "spring");
        transfer.Transfer(damper, "damper");
    }
};

// One end of a range. For twist and swing, limit and contactDistance are degrees; for the linear
// limit they are distances. A contactDistance of 0 means that Create picks one.
struct SoftJointLimit
{
    float limit = 0.0f;
    float bounciness = 0.0f;
    float contactDistance = 0.0f;
    static const char* GetTypeString() { return "SoftJointLimit"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(limit, "limit");
        transfer.Transfer(bounciness, "bounciness");
        transfer.Transfer(contactDistance, "contactDistance");
    }
};

// A limit as version 1 data stored it, with a spring of its own (read only).
struct SoftJointLimitVersion1
{
    // The spring and damper here end up in the shared SoftJointLimitSpring when TransferLimits
    // reads old data.
    float limit = 0.0f, bounciness = 0.0f, spring = 0.0f, damper = 0.0f;
    static const char* GetTypeString() { return "SoftJointLimit_Orvex4"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(limit, "limit");
        transfer.Transfer(bounciness, "bounciness");
        transfer.Transfer(spring, "spring");
        transfer.Transfer(damper, "damper");
    }
};

// A spring and damper pulling towards the joint's target, with the force capped at maximumForce.
// Spring and damper start at 0, so an untouched drive applies nothing despite its large cap.
struct JointDrive
{
    float positionSpring = 0.0f;
    float positionDamper = 0.0f;
    float maximumForce = kJointMaxFloat;
    static const char* GetTypeString() { return "JointDrive"; }
    // Version 3; version 1 data gets the largest force whatever it stored.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The fields are public and plain: writing one does not touch the kit joint. Create brings them
// over, and SetSwingAxis also refreshes the axes.
class CharacterJoint : public Joint
{
    ORVEX_DECLARE_OBJECT_CLASS(CharacterJoint, Joint)
public:
    static constexpr int32_t kClassID = 144;
    explicit CharacterJoint(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void GetGlobalAnchorAndAxes(Vector3f& anchor, Vector3f& axis, Vector3f& secondaryAxis) const override;
    void Create() override;
    virtual void SetSwingAxis(const Vector3f& axis);
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    // Version 2; version 1 stored each limit with its own spring.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    Vector3f m_SwingAxis = Vector3f(0, 1, 0);
    // One spring serves both ends of the twist, and the one below both swings, as the kit's limits
    // hold a single stiffness and damping.
    SoftJointLimitSpring m_TwistLimitSpring;
    SoftJointLimit m_LowTwistLimit;
    SoftJointLimit m_HighTwistLimit;
    SoftJointLimitSpring m_SwingLimitSpring;
    SoftJointLimit m_Swing1Limit;
    SoftJointLimit m_Swing2Limit;
    bool m_EnableProjection = false;
    // These stay 0 until ResetToDefaults or a read fills them; the defaults are 0.1 and 180
    // degrees.
    float m_ProjectionDistance = 0.0f;
    float m_ProjectionAngle = 0.0f;
};

class ConfigurableJoint : public Joint
{
    ORVEX_DECLARE_OBJECT_CLASS(ConfigurableJoint, Joint)
public:
    static constexpr int32_t kClassID = 153;
    explicit ConfigurableJoint(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void GetGlobalAnchorAndAxes(Vector3f& anchor, Vector3f& axis, Vector3f& secondaryAxis) const override;
    void Create() override;
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    Vector3f m_SecondaryAxis = Vector3f(0, 1, 0);
    // Each motion is 0 locked, 1 limited or 2 free; other values are taken as free.
    int32_t m_XMotion = 2, m_YMotion = 2, m_ZMotion = 2;
    int32_t m_AngularXMotion = 2, m_AngularYMotion = 2, m_AngularZMotion = 2;
    SoftJointLimitSpring m_LinearLimitSpring;
    // Shared by X, Y and Z. It acts only on axes whose motion is limited, and 0 locks those.
    SoftJointLimit m_LinearLimit;
    SoftJointLimitSpring m_AngularXLimitSpring;
    // The bounciness and contact distance of this low limit serve both ends; the high limit gives
    // only its angle.
    SoftJointLimit m_LowAngularXLimit;
    SoftJointLimit m_HighAngularXLimit;
    SoftJointLimitSpring m_AngularYZLimitSpring;
    SoftJointLimit m_AngularYLimit;
    SoftJointLimit m_AngularZLimit;
    JointDrive m_XDrive, m_YDrive, m_ZDrive;
    JointDrive m_AngularYZDrive, m_AngularXDrive, m_SlerpDrive;
    // Projection is on only when this is 1.
    int32_t m_ProjectionMode = 0;
    float m_ProjectionDistance = 0.1f;
    float m_ProjectionAngle = 180.0f;
    // 0 uses the X and YZ angular drives, anything else m_SlerpDrive.
    int32_t m_RotationDriveMode = 0;
    // Affects the axes only; m_Anchor stays local.
    bool m_ConfiguredInWorldSpace = false;
    bool m_SwapBodies = false;
    // The targets work through the drives, so they have no effect while the matching spring and
    // damper are 0.
    Vector3f m_TargetPosition = Vector3f(0, 0, 0);
    Quaternionf m_TargetRotation = Quaternionf::Identity();
    Vector3f m_TargetVelocity = Vector3f(0, 0, 0);
    Vector3f m_TargetAngularVelocity = Vector3f(0, 0, 0);
};
} // namespace Orvex
