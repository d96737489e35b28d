// The fixed, hinge and spring joints over the kit's fixed, revolute (or, for a spring without a
// motor, six-DoF) and distance joints. Main thread.
#pragma once

#include "Runtime/Physics3D/Joint.h"

namespace Orvex
{
struct JointSpring
{
    float spring = 0.0f;
    float damper = 0.0f;
    float targetPosition = 0.0f; // degrees
    static const char* GetTypeString() { return "JointSpring"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(spring, "spring");
        transfer.Transfer(damper, "damper");
        transfer.Transfer(targetPosition, "targetPosition");
    }
};

struct JointMotor
{
    float targetVelocity = 0.0f; // degrees per second
    float force = 0.0f;
    int32_t freeSpin = 0;
    static const char* GetTypeString() { return "JointMotor"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(targetVelocity, "targetVelocity");
        transfer.Transfer(force, "force");
        transfer.Transfer(freeSpin, "freeSpin", 256);
    }
};

struct JointLimits
{
    float min = 0.0f, max = 0.0f; // degrees
    float bounciness = 0.0f;
    float bounceMinVelocity = 0.2f;
    float contactDistance = 0.0f; // degrees
    static const char* GetTypeString() { return "JointLimits"; }
    // Older data holds "minBounce" and "maxBounce": the larger becomes the bounciness.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class FixedJoint : public Joint
{
    ORVEX_DECLARE_OBJECT_CLASS(FixedJoint, Joint)
public:
    static constexpr int32_t kClassID = 138;
    explicit FixedJoint(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    void ResetToDefaults() override;
    void Create() override;
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    // "m_ConnectedBody", then the common tail.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class HingeJoint : public Joint
{
    ORVEX_DECLARE_OBJECT_CLASS(HingeJoint, Joint)
public:
    static constexpr int32_t kClassID = 59;
    explicit HingeJoint(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    void CheckConsistency() override;
    // Always a new kit joint, keeping the previous frames when the bodies are the same.
    void Create() override;
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    // The anchored head, "m_UseSpring", "m_Spring", "m_UseMotor", "m_Motor", "m_UseLimits",
    // "m_Limits" (each switch aligned), the common tail.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Each setter stores and makes the kit joint again when the game object is active.
    void SetUseLimits(bool value);
    void SetUseMotor(bool value);
    void SetUseSpring(bool value);
    void SetLimits(const JointLimits& value);
    void SetMotor(const JointMotor& value);
    void SetSpring(const JointSpring& value);
    const JointLimits& GetLimits() const { return m_Limits; }
    const JointMotor& GetMotor() const { return m_Motor; }
    const JointSpring& GetSpring() const { return m_Spring; }
    bool IsDriveVariant() const { return m_DriveVariant; }

private:
    void Refresh();

    JointLimits m_Limits;
    JointSpring m_Spring;
    JointMotor m_Motor;
    bool m_UseLimits = false;
    bool m_UseMotor = false;
    bool m_UseSpring = false;
    bool m_DriveVariant = false;
};

class SpringJoint : public Joint
{
    ORVEX_DECLARE_OBJECT_CLASS(SpringJoint, Joint)
public:
    static constexpr int32_t kClassID = 145;
    explicit SpringJoint(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void Create() override;
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    // Version 2: the anchored head without "m_Axis", "m_Spring", "m_Damper", "m_MinDistance",
    // "m_MaxDistance", "m_Tolerance", the common tail.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Each setter stores and re-applies the settings to a live kit joint.
    void SetDistances(float minDistance, float maxDistance);
    void SetSpring(float spring);
    void SetDamper(float damper);
    float GetMinDistance() const { return m_MinDistance; }
    float GetMaxDistance() const { return m_MaxDistance; }
    float GetTolerance() const { return m_Tolerance; }

private:
    float m_Spring = 10.0f;
    float m_Damper = 0.2f;
    float m_MinDistance = 0.0f;
    float m_MaxDistance = 0.0f;
    float m_Tolerance = 0.025f;
};
} // namespace Orvex
