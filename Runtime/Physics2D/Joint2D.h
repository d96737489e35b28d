// The 2D joint components. Joint2D owns at most one library joint between the body of the
// Rigidbody2D on its game object and the body of a connected Rigidbody2D (or the world's
// ground body): built while the component is enabled on an active game object, rebuilt when
// settings that shape it change, torn down otherwise, and broken by the manager when its
// reaction passes a threshold. Each kind only fills a library joint definition from its
// settings (degrees, unscaled anchors, automatic configuration from the current pose).
// Main thread.
//
// Sections: Joint2D, AnchoredJoint2D, the anchored kinds (distance, fixed, friction, hinge,
// slider, spring, wheel), the relative and target joints.
#pragma once

#include "Runtime/Math/Vector.h"
#include "Runtime/Physics2D/Library/b2ValueTypes.h"
#include "Runtime/Physics2D/Physics2DList.h"
#include "Runtime/PlayerLoop/Behaviour.h"

#include <cstdint>
#include <limits>

class b2Body;
class b2Joint;
class Rigidbody2D;
struct b2JointDef;

// Serialized value types of the joints.
struct JointMotor2D
{
    float m_MotorSpeed = 0.0f;
    float m_MaximumMotorForce = 10000.0f;
    static const char* GetTypeString() { return "JointMotor2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_MotorSpeed, "m_MotorSpeed");
        transfer.Transfer(m_MaximumMotorForce, "m_MaximumMotorForce");
    }
};
struct JointAngleLimits2D
{
    float m_LowerAngle = 0.0f;
    float m_UpperAngle = 359.0f;
    static const char* GetTypeString() { return "JointAngleLimits2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_LowerAngle, "m_LowerAngle");
        transfer.Transfer(m_UpperAngle, "m_UpperAngle");
    }
};
struct JointTranslationLimits2D
{
    float m_LowerTranslation = 0.0f;
    float m_UpperTranslation = 0.0f;
    static const char* GetTypeString() { return "JointTranslationLimits2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_LowerTranslation, "m_LowerTranslation");
        transfer.Transfer(m_UpperTranslation, "m_UpperTranslation");
    }
};
struct JointSuspension2D
{
    float m_DampingRatio = 0.7f;
    float m_Frequency = 2.0f;
    float m_Angle = 90.0f;
    static const char* GetTypeString() { return "JointSuspension2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_DampingRatio, "m_DampingRatio");
        transfer.Transfer(m_Frequency, "m_Frequency");
        transfer.Transfer(m_Angle, "m_Angle");
    }
};

// A value below lo becomes lo, else the smaller of the value and hi (NaN stays).
inline float ClampJointValue(float value, float lo, float hi)
{
    if (value < lo)
        return lo;
    return value > hi ? hi : value;
}

class Joint2D : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Joint2D, Behaviour)
public:
    static constexpr int32_t kClassID = 230;
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    explicit Joint2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Joint2D() override;
    void CleanupBeforeDestroy() override;

    void ResetToDefaults() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void Deactivate(int32_t operation) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Version 4: "m_EnableCollision" (aligned), "m_ConnectedRigidBody", "m_BreakForce",
    // "m_BreakTorque"; "m_CollideConnected" is read as "m_EnableCollision".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void InitializeClass();

    // The kind's operations.
    virtual void CreateLibraryJoint() = 0;
    virtual void DestroyLibraryJoint(bool forgetCachedState);
    virtual bool OwnBodyIsBodyB() const { return false; }
    virtual bool UsesConnectedBody() const { return true; }

    // Fills the base fields of the definition and makes the library joint (step list 1).
    void CreateFromDefinition(b2JointDef& definition);
    void RecreateLibraryJoint(bool forgetCachedState);
    b2Joint* GetLibraryJoint() const { return m_Joint; }
    // Forgets the library joint the world destroyed on its own.
    void ForgetLibraryJoint() { m_Joint = nullptr; }

    bool GetEnableCollision() const { return m_EnableCollision; }
    void SetEnableCollision(bool enable);
    Rigidbody2D* GetConnectedBody() const;
    int32_t GetConnectedBodyID() const { return m_ConnectedRigidBody; }
    void SetConnectedBody(Rigidbody2D* body);
    float GetBreakForce() const { return m_BreakForce; }
    void SetBreakForce(float force);
    float GetBreakTorque() const { return m_BreakTorque; }
    void SetBreakTorque(float torque);
    bool IsBreakable() const { return m_BreakForce != kInfinity || m_BreakTorque != kInfinity; }

protected:
    // Whether the game object (and a set connected body's game object) is present and active.
    bool CanBuild(bool requireConnectedBody) const;
    // The own Rigidbody2D's library body (made when missing), or null without one.
    b2Body* GetOwnBody() const;
    b2Body* GetOtherBody() const;

    bool m_EnableCollision;
    int32_t m_ConnectedRigidBody; // instance ID
    float m_BreakForce;
    float m_BreakTorque;

private:
    void LeaveWorld();
    friend class Physics2DManager;

    b2Joint* m_Joint = nullptr;
    int32_t m_LastConnectedBody = 0;
    Physics2DListNode<Joint2D> m_BreakableNode;
};

class AnchoredJoint2D : public Joint2D
{
    ORVEX_DECLARE_OBJECT_CLASS(AnchoredJoint2D, Joint2D)
public:
    static constexpr int32_t kClassID = 229;

    explicit AnchoredJoint2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    void ResetToDefaults() override;
    void CheckConsistency() override;
    // "m_AutoConfigureConnectedAnchor" (aligned), "m_Anchor", "m_ConnectedAnchor"; stored
    // data of version 3 or less turns the automation off.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    virtual void SetAnchor(const Vector2f& anchor);
    virtual void SetConnectedAnchor(const Vector2f& anchor);
    const Vector2f& GetAnchor() const { return m_Anchor; }
    const Vector2f& GetConnectedAnchor() const { return m_ConnectedAnchor; }
    bool GetAutoConfigureConnectedAnchor() const { return m_AutoConfigureConnectedAnchor; }
    void SetAutoConfigureConnectedAnchor(bool value) { m_AutoConfigureConnectedAnchor = value; }

protected:
    // The library's local anchors: A scaled by the own lossy scale; B by the connected body's,
    // or (with the automation) the point where A is, in the connected body's frame (world
    // space without one), stored back into m_ConnectedAnchor.
    void ComputeLocalAnchors(b2Vec2& localA, b2Vec2& localB, bool autoConfigure);

    bool m_AutoConfigureConnectedAnchor;
    Vector2f m_Anchor;
    Vector2f m_ConnectedAnchor;
};

// The joints whose library kind has a reference angle keep it across rebuilds.
class ReferenceAngleCache2D
{
public:
    void Clear() { m_Valid = false; }
    void Store(float angle)
    {
        m_Angle = angle;
        m_Valid = true;
    }
    bool IsValid() const { return m_Valid; }
    float Get() const { return m_Angle; }

private:
    float m_Angle = 0.0f;
    bool m_Valid = false;
};

class DistanceJoint2D : public AnchoredJoint2D
{
    ORVEX_DECLARE_OBJECT_CLASS(DistanceJoint2D, AnchoredJoint2D)
public:
    static constexpr int32_t kClassID = 232;
    explicit DistanceJoint2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    void ResetToDefaults() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    void CreateLibraryJoint() override;

    bool m_AutoConfigureDistance;
    float m_Distance;
    bool m_MaxDistanceOnly;
};

class FixedJoint2D : public AnchoredJoint2D
{
    ORVEX_DECLARE_OBJECT_CLASS(FixedJoint2D, AnchoredJoint2D)
public:
    static constexpr int32_t kClassID = 255;
    explicit FixedJoint2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    void ResetToDefaults() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    void CreateLibraryJoint() override;
    void DestroyLibraryJoint(bool forgetCachedState) override;

    float m_DampingRatio;
    float m_Frequency;

private:
    ReferenceAngleCache2D m_ReferenceAngle;
};

class FrictionJoint2D : public AnchoredJoint2D
{
    ORVEX_DECLARE_OBJECT_CLASS(FrictionJoint2D, AnchoredJoint2D)
public:
    static constexpr int32_t kClassID = 256;
    explicit FrictionJoint2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    void ResetToDefaults() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    void CreateLibraryJoint() override;

    float m_MaxForce;
    float m_MaxTorque;
};

class HingeJoint2D : public AnchoredJoint2D
{
    ORVEX_DECLARE_OBJECT_CLASS(HingeJoint2D, AnchoredJoint2D)
public:
    static constexpr int32_t kClassID = 233;
    explicit HingeJoint2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    void ResetToDefaults() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    void CreateLibraryJoint() override;
    void DestroyLibraryJoint(bool forgetCachedState) override;
    void SetMotor(const JointMotor2D& motor);
    void SetLimits(const JointAngleLimits2D& limits);

    bool m_UseMotor;
    JointMotor2D m_Motor;
    bool m_UseLimits;
    JointAngleLimits2D m_AngleLimits;

private:
    ReferenceAngleCache2D m_ReferenceAngle;
};

class SliderJoint2D : public AnchoredJoint2D
{
    ORVEX_DECLARE_OBJECT_CLASS(SliderJoint2D, AnchoredJoint2D)
public:
    static constexpr int32_t kClassID = 234;
    explicit SliderJoint2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    void ResetToDefaults() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    // Version 1 or less: the angle is 90 degrees less; versions 2 and 3: no automatic angle
    // and the motor speed from degrees to radians.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    void CreateLibraryJoint() override;
    void DestroyLibraryJoint(bool forgetCachedState) override;
    void SetMotor(const JointMotor2D& motor);
    void SetLimits(const JointTranslationLimits2D& limits);

    bool m_AutoConfigureAngle;
    float m_Angle;
    bool m_UseMotor;
    JointMotor2D m_Motor;
    bool m_UseLimits;
    JointTranslationLimits2D m_TranslationLimits;

private:
    ReferenceAngleCache2D m_ReferenceAngle;
};

class SpringJoint2D : public AnchoredJoint2D
{
    ORVEX_DECLARE_OBJECT_CLASS(SpringJoint2D, AnchoredJoint2D)
public:
    static constexpr int32_t kClassID = 231;
    explicit SpringJoint2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    void ResetToDefaults() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    void CreateLibraryJoint() override;

    bool m_AutoConfigureDistance;
    float m_Distance;
    float m_DampingRatio;
    float m_Frequency;
};

class WheelJoint2D : public AnchoredJoint2D
{
    ORVEX_DECLARE_OBJECT_CLASS(WheelJoint2D, AnchoredJoint2D)
public:
    static constexpr int32_t kClassID = 235;
    explicit WheelJoint2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    void ResetToDefaults() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    void CreateLibraryJoint() override;
    void SetMotor(const JointMotor2D& motor);

    JointSuspension2D m_Suspension;
    bool m_UseMotor;
    JointMotor2D m_Motor;
};

class RelativeJoint2D : public Joint2D
{
    ORVEX_DECLARE_OBJECT_CLASS(RelativeJoint2D, Joint2D)
public:
    static constexpr int32_t kClassID = 254;
    explicit RelativeJoint2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    void ResetToDefaults() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    void CreateLibraryJoint() override;
    void SetLinearOffset(const Vector2f& offset);

    float m_MaxForce;
    float m_MaxTorque;
    float m_CorrectionScale;
    bool m_AutoConfigureOffset;
    Vector2f m_LinearOffset;
    float m_AngularOffset;
};

class TargetJoint2D : public Joint2D
{
    ORVEX_DECLARE_OBJECT_CLASS(TargetJoint2D, Joint2D)
public:
    static constexpr int32_t kClassID = 257;
    explicit TargetJoint2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    void ResetToDefaults() override;
    void ResetFromContext() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    void CreateLibraryJoint() override;
    bool OwnBodyIsBodyB() const override { return true; }
    bool UsesConnectedBody() const override { return false; }
    void SetTarget(const Vector2f& target);

    Vector2f m_Anchor;
    Vector2f m_Target;
    bool m_AutoConfigureTarget;
    float m_MaxForce;
    float m_DampingRatio;
    float m_Frequency;
};
