// Rigidbody: the component that makes its game object and the colliders under it simulated.
// It owns one kit dynamic actor from its first AwakeAfterLoad to destruction (in the scene
// while the game object is active), keeps it in step with mass, drag, gravity, kinematic mode,
// collision detection, constraints and interpolation, follows its Transform and registers with
// the physics manager for parent-first write-back and interpolation. Main thread, between
// steps.
#pragma once

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Objects/Component.h"

#include <cstdint>

class Collider;
class MeshCollider;
struct AnimatorMoveData;

enum RigidbodyInterpolation : uint8_t
{
    kRigidbodyInterpolateNone = 0,
    kRigidbodyInterpolate = 1,
    kRigidbodyExtrapolate = 2,
};

enum RigidbodyConstraints : int32_t
{
    kRigidbodyFreezePositionX = 0x2,
    kRigidbodyFreezePositionY = 0x4,
    kRigidbodyFreezePositionZ = 0x8,
    kRigidbodyFreezePosition = 0xE,
    kRigidbodyFreezeRotationX = 0x10,
    kRigidbodyFreezeRotationY = 0x20,
    kRigidbodyFreezeRotationZ = 0x40,
    kRigidbodyFreezeRotation = 0x70,
};

// The engine's force modes (the kit has no 3 and 4: they apply as forces).
enum ForceMode3D : int32_t
{
    kForceMode3DForce = 0,
    kForceMode3DImpulse = 1,
    kForceMode3DVelocityChange = 2,
    kForceMode3DAcceleration = 5,
};

// The vehicle the body's wheel colliders make (WheelCollider.h): the kit vehicle, one wheel
// query record per slot, and the vehicle's index in the vehicles module's list.
struct RigidbodyVehicleState
{
    physx::PxVehicleNoDrive* vehicle = nullptr;
    physx::PxWheelQueryResult* results = nullptr;
    uint32_t resultCount = 0;
    int32_t index = -1;
};

// The previous pose of an interpolated body and whether its pose was assigned since the step.
struct RigidbodyInterpolationRecord
{
    Vector3f previousPosition = Vector3f(0, 0, 0);
    Quaternionf previousRotation = Quaternionf::Identity();
    bool skip = true;
};

// A body's vehicle has at most this many wheel slots.
constexpr int32_t kVehicleWheelSlots = 20;

class Rigidbody : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(Rigidbody, Component)
public:
    static constexpr int32_t kClassID = 54;

    explicit Rigidbody(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Rigidbody() override;

    static void InitializeClass();

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void ApplyMessageMask(uint32_t mask) override;
    void Deactivate(int32_t operation) override;
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    // Version 2: "m_Mass", "m_Drag", "m_AngularDrag", "m_UseGravity", "m_IsKinematic",
    // "m_Interpolate" (aligned), "m_Constraints", "m_CollisionDetection"; version 1 holds
    // "m_FreezeRotation" instead of the constraints.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    physx::PxRigidDynamic* GetActor() const { return m_Actor; }
    bool IsInScene() const { return m_InScene; }
    void CreateActor(bool inScene);
    void ReleaseActor(bool recreateColliders);

    float GetMass() const;
    void SetMass(float mass);
    void SetDrag(float drag);
    void SetAngularDrag(float drag);
    bool GetUseGravity() const;
    void SetUseGravity(bool use);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetIsKinematic(bool kinematic);
    int32_t GetConstraints() const { return m_Constraints; }
    void SetConstraints(int32_t constraints);
    void SetFreezeRotation(bool freeze);
    int32_t GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetCollisionDetectionMode(int32_t mode);
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetDetectCollisions(bool detect);
    uint8_t GetInterpolation() const { return m_Interpolate; }
    void SetInterpolation(uint8_t mode);

    void SetCenterOfMass(const Vector3f& position);
    Vector3f GetCenterOfMass() const;
    // Logs "Inertia tensor must be larger then zero in all coordinates." unless every component
    // is above the float epsilon; inertia is manual afterwards either way.
    void SetInertiaTensor(const Vector3f& tensor);
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    void UpdateMassDistribution();
    // The frozen axes: position from the Transform and no velocity along them, no inertia and
    // angular velocity about them (after each step and with every mass change).
    void ApplyConstraints();

    Vector3f GetVelocity() const;
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void SetPosition(const Vector3f& position);
    // Refuses (with "Rotation quaternions must be unit length.") a rotation whose length is
    // 0.01 or more away from 1.
    void SetRotation(const Quaternionf& rotation);
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);
    void AddForce(const Vector3f& force, int32_t mode = kForceMode3DForce);
    // The force in the body's frame, at its centre of mass.
    void AddRelativeForce(const Vector3f& force, int32_t mode = kForceMode3DForce);
    void AddTorque(const Vector3f& torque, int32_t mode = kForceMode3DForce);
    // The torque in the body's frame.
    void AddRelativeTorque(const Vector3f& torque, int32_t mode = kForceMode3DForce);
    void WakeUp();
    bool IsSleeping() const;

    bool IsKinematicTargetFromTransform() const { return m_KinematicTargetFromTransform; }
    // The interpolation record while the body is interpolated in the scene, else null.
    RigidbodyInterpolationRecord* GetInterpolationRecord() { return m_InterpolationLinked ? &m_Interpolation : nullptr; }
    int32_t GetDepthListIndex() const { return m_DepthList; }
    void SetDepthListIndex(int32_t index) { m_DepthList = index; }

    // The colliders of the actor's shapes (stack storage for up to 249).
    void CollectColliders(dynamic_array<Collider*>& colliders) const;
    // The non-convex mesh colliders on this body, re-created when it switches kinematic mode;
    // a collider registered with another body moves here.
    void RegisterMeshCollider(MeshCollider& collider);
    void UnregisterMeshCollider(MeshCollider& collider);
    const dynamic_array<MeshCollider*>& GetRegisteredMeshColliders() const { return m_MeshColliders; }

    void OnTransformChanged(uint32_t mask);
    // Root motion: a kinematic body moves by it, a simulated one takes it as its velocity (the
    // vertical part shared with the simulation by the gravity weight).
    void OnAnimatorMove(AnimatorMoveData& move);
    RigidbodyVehicleState& GetVehicleState() { return m_VehicleState; }

private:
    void UpdateInterpolationRegistration();
    void UpdateKinematicTarget(const physx::PxVec3* position, const physx::PxQuat* rotation);
    void ApplySettingsToActor();
    void MarkPoseAssigned();
    // The velocity-based modes as their mass-based twins, scaled by the mass.
    physx::PxForceMode::Enum ConvertForce(int32_t mode, physx::PxVec3& force) const;
    void UnregisterAllMeshColliders();
    void NotifyVehicleOfMass();

    float m_Mass = 1.0f;
    float m_Drag = 0.0f;
    float m_AngularDrag = 0.05f;
    bool m_UseGravity = true;
    bool m_IsKinematic = false;
    uint8_t m_Interpolate = kRigidbodyInterpolateNone;
    int32_t m_Constraints = 0;
    int32_t m_CollisionDetection = 0;

    physx::PxRigidDynamic* m_Actor = nullptr;
    bool m_InScene = false;
    bool m_AutomaticInertia = true;
    bool m_AutomaticCenterOfMass = true;
    bool m_DetectCollisions = true;
    bool m_AppliedDetectCollisions = true;
    int32_t m_AppliedCollisionDetection = 0;
    bool m_KinematicTargetFromTransform = false;
    bool m_InterpolationLinked = false;
    RigidbodyInterpolationRecord m_Interpolation;
    int32_t m_DepthList = -1;
    dynamic_array<MeshCollider*> m_MeshColliders;
    RigidbodyVehicleState m_VehicleState;
};
