// Joint: the base of the 3D joint components. A joint owns at most one kit joint tying the
// Rigidbody of its game object (kit actor slot 0, or 1 for a configurable joint with swapped
// bodies) to a connected Rigidbody or to the world. The kit joint exists while the game object
// is active, a Rigidbody is there and the connected body (when one is named) still exists; it
// breaks in the kit past its break force or torque, after which the physics manager sends
// "OnJointBreak" and destroys the component. The subclasses choose the kit joint and its
// settings (HingeJoint.h, ConfigurableJoint.h). Main thread, between steps.
#pragma once

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Objects/Component.h"

#include <cstdint>

class Rigidbody;

namespace Orvex
{
// The largest float below infinity: the clamps' upper bound.
constexpr float kJointLargeValue = 3.4028233e38f;
// What an infinite break limit reaches the kit as.
constexpr float kJointMaxFloat = 3.4028235e38f;

class Joint : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(Joint, Component)
public:
    static constexpr int32_t kClassID = 57;
    enum FrameFlags
    {
        kFrameOrientations = 1,
        kFramePositions = 2,
        kFramesAll = 3,
    };

    explicit Joint(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Joint() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void Deactivate(int32_t operation) override;

    virtual void SetAxis(const Vector3f& axis);
    virtual void SetAnchor(const Vector3f& anchor);
    virtual void SetConnectedAnchor(const Vector3f& anchor);
    virtual void SetAutoConfigureConnectedAnchor(bool value);
    virtual void SetEnableCollision(bool value);
    // World anchor and the two world frame axes.
    virtual void GetGlobalAnchorAndAxes(Vector3f& anchor, Vector3f& axis, Vector3f& secondaryAxis) const;
    // Makes the kit joint when there is none, else refreshes its settings; ends with
    // FinalizeCreateJoint.
    virtual void Create() = 0;
    void SetupAxes(int flags);

    void SetEnablePreprocessing(bool value);
    void SetBreakForce(float force);
    void SetBreakTorque(float torque);
    void SetConnectedBody(Rigidbody* body);
    // The kit joint's last force and torque; zero without a kit joint.
    void GetCurrentForces(Vector3f& force, Vector3f& torque) const;
    Vector3f CalculateGlobalConnectedAnchor(bool autoConfigure);
    void FinalizeCreateJoint(int ownActorIndex);
    void SetupFrames(int flags);
    void DestroyKitJoint();

    physx::PxJoint* GetKitJoint() const { return m_Joint; }
    bool IsKitJointLive() const { return m_Joint != nullptr && (m_Joint->getConstraintFlags() & physx::PxConstraintFlag::eBROKEN) == 0; }
    const Vector3f& GetAxis() const { return m_Axis; }
    const Vector3f& GetAnchor() const { return m_Anchor; }
    const Vector3f& GetConnectedAnchor() const { return m_ConnectedAnchor; }
    bool GetAutoConfigureConnectedAnchor() const { return m_AutoConfigureConnectedAnchor; }
    float GetBreakForce() const { return m_BreakForce; }
    float GetBreakTorque() const { return m_BreakTorque; }
    bool GetEnableCollision() const { return m_EnableCollision; }
    bool GetEnablePreprocessing() const { return m_EnablePreprocessing; }
    Rigidbody* GetConnectedBody() const;
    int32_t GetConnectedBodyID() const { return m_ConnectedBody; }
    bool AreFramesPending() const { return m_FramesPending; }

    // The serialized head and tail every joint layout shares (JointTransfer.h).
    template<class TransferFunction>
    void TransferHead(TransferFunction& transfer, bool anchors, bool axis);
    template<class TransferFunction>
    void TransferTail(TransferFunction& transfer);

protected:
    // The start of every Create: a broken kit joint goes; false, with no kit joint left, when
    // none can be made (no Rigidbody on the game object, a connected body that no longer
    // exists, no kit).
    bool PrepareCreate();
    // PrepareCreate, then a new kit joint from the factory (identity frames) when there is none;
    // true when a kit joint exists afterwards, made telling whether it is new.
    typedef physx::PxJoint* (*KitJointFactory)(physx::PxPhysics&, physx::PxRigidActor*, const physx::PxTransform&, physx::PxRigidActor*,
                                               const physx::PxTransform&);
    bool PrepareKitJoint(KitJointFactory factory, bool* made = nullptr);
    // The own body's actor and the connected one (null for the world), for a new kit joint.
    void CreationActors(physx::PxRigidActor*& own, physx::PxRigidActor*& connected) const;
    // Axis and secondary vector made orthonormal (the fixed perpendicular for a degenerate
    // secondary).
    static void Orthonormalise(Vector3f& axis, Vector3f& secondary);
    // Wakes the kit joint's two actors by the body rule.
    void WakeBothActors() const;

    physx::PxJoint* m_Joint = nullptr;
    bool m_AutoConfigureConnectedAnchor = true;
    Vector3f m_Anchor = Vector3f(0, 0, 0);
    Vector3f m_ConnectedAnchor = Vector3f(0, 0, 0);
    Vector3f m_Axis = Vector3f(1, 0, 0);
    bool m_FramesPending = true;
    float m_BreakForce;
    float m_BreakTorque;
    bool m_EnableCollision = false;
    bool m_EnablePreprocessing = true;
    int32_t m_ConnectedBody = 0; // instance ID of a Rigidbody
    int32_t m_OwnActorIndex = 0; // the kit actor slot of the own body
};

// One of the kit's joint creation functions as a Joint::KitJointFactory.
template<auto Create>
physx::PxJoint* KitJointFactoryOf(physx::PxPhysics& physics, physx::PxRigidActor* a0, const physx::PxTransform& f0, physx::PxRigidActor* a1,
                                  const physx::PxTransform& f1)
{
    return Create(physics, a0, f0, a1, f1);
}

// The unit rotation whose matrix has the columns x, y, x x y.
Quaternionf JointFrameRotation(const Vector3f& x, const Vector3f& y);
inline float JointClamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
// Degrees to the kit's radians.
inline float JointRadians(float degrees) { return degrees / 360.0f * 2.0f * 3.14159265358979f; }
} // namespace Orvex
