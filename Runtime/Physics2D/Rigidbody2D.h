// Rigidbody2D: the component that gives a game object a body in the 2D world. It owns one
// library body while its game object is active, maps its settings onto it (type, mass, drag,
// gravity scale, sleeping, continuous collision, frozen axes through constraint joints), follows
// changes of its transform and offers the force, torque and rotation operations that effectors,
// constant forces and animation use. Colliders on its game object and below attach to its body.
// Main thread.
#pragma once

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Physics2D/Library/b2WorldCallbacks.h"
#include "Runtime/Physics2D/Physics2DList.h"

class b2Body;
class b2Joint;
class Collider2D;
class PhysicsMaterial2D;
struct AnimatorMoveData;
enum b2BodyType : int32_t;

enum RigidbodyType2D : int32_t
{
    kRigidbodyDynamic = 0,
    kRigidbodyKinematic = 1,
    kRigidbodyStatic = 2,
};

enum RigidbodyInterpolation2D : int32_t
{
    kInterpolateNone = 0,
    kInterpolate = 1,
    kExtrapolate = 2,
};

enum RigidbodySleepMode2D : int32_t
{
    kSleepNever = 0,
    kSleepStartAwake = 1,
    kSleepStartAsleep = 2,
};

enum RigidbodyConstraints2D : int32_t
{
    kFreezePositionX = 1,
    kFreezePositionY = 2,
    kFreezeRotation = 4,
};

enum ForceMode2D : int32_t
{
    kForceModeForce = 0,
    kForceModeImpulse = 1,
};

// A pose as the transform holds it.
struct Pose2D
{
    Vector3f position = Vector3f(0, 0, 0);
    Quaternionf rotation = Quaternionf::Identity();
};

class Rigidbody2D : public Component, public b2BodyOwner
{
    ORVEX_DECLARE_OBJECT_CLASS(Rigidbody2D, Component)
public:
    static constexpr int32_t kClassID = 50;

    explicit Rigidbody2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Rigidbody2D() override;
    void CleanupBeforeDestroy() override;

    void ResetToDefaults() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void Deactivate(int32_t operation) override;

    // Version 4: "m_BodyType" ... "m_Constraints"; older data's "m_FixedAngle" (version 1 or
    // less) and "m_IsKinematic" (version 3 or less) are converted.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_DECLARE_INSTALLED_TRANSFERS()

    static void InitializeClass();
    static void CleanupClass();

    // b2BodyOwner: what the library's mass computation asks.
    bool UsesAutoMass() const override { return m_UseAutoMass; }
    float GetMassForBody() const override { return m_Mass; }
    void StoreAutoMass(float mass) override { m_Mass = mass; }
    bool GetCenterOfMassOverride(b2Vec2* localCenter) const override;
    bool GetInertiaOverride(float* inertia) const override;
    void UpdateConstraints(bool removeOnly) override;

    // The library body (null while the game object is inactive).
    b2Body* GetBody() const { return m_Body; }
    void CreateBody();
    // kind: the deactivation code (1 and 2 precede destruction; 2 sends no contact callbacks).
    void DestroyBody(int32_t kind);

    RigidbodyType2D GetBodyType() const { return static_cast<RigidbodyType2D>(m_BodyType); }
    void SetBodyType(RigidbodyType2D type, bool force = false);
    bool GetSimulated() const { return m_Simulated; }
    void SetSimulated(bool simulated);
    bool GetUseFullKinematicContacts() const { return m_UseFullKinematicContacts; }
    void SetUseFullKinematicContacts(bool value) { m_UseFullKinematicContacts = value; }
    bool GetUseAutoMass() const { return m_UseAutoMass; }
    void SetUseAutoMass(bool value);
    float GetMass() const { return m_Mass; }
    // With auto mass: the warning "Mass cannot be set on the rigid-body when it is using
    // auto-mass." and nothing changes.
    void SetMass(float mass);
    float GetLinearDrag() const { return m_LinearDrag; }
    void SetLinearDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);
    float GetGravityScale() const { return m_GravityScale; }
    void SetGravityScale(float scale);
    int32_t GetMaterialID() const { return m_Material; }
    PhysicsMaterial2D* GetMaterial() const;
    void SetMaterial(PhysicsMaterial2D* material);
    RigidbodyInterpolation2D GetInterpolation() const { return static_cast<RigidbodyInterpolation2D>(m_Interpolate); }
    void SetInterpolation(RigidbodyInterpolation2D mode);
    RigidbodySleepMode2D GetSleepMode() const { return static_cast<RigidbodySleepMode2D>(m_SleepingMode); }
    void SetSleepMode(RigidbodySleepMode2D mode);
    int32_t GetCollisionDetection() const { return m_CollisionDetection; }
    void SetCollisionDetection(int32_t mode);
    int32_t GetConstraints() const { return m_Constraints; }
    void SetConstraints(int32_t constraints);

    // sleep true: put to sleep; false: wake a non-static body (a static one always sleeps).
    void SetAwake(bool awake);
    bool IsAwake() const;
    Vector2f GetVelocity() const;
    void SetVelocity(const Vector2f& velocity);
    float GetAngularVelocity() const;
    void AddForce(const Vector2f& force, ForceMode2D mode);
    void AddRelativeForce(const Vector2f& force, ForceMode2D mode);
    void AddTorque(float torque, ForceMode2D mode);
    // Degrees; on a static body the warning "Cannot use 'MoveRotation' on a static body.".
    void MoveRotation(float angleDegrees);
    // The linear and angular velocities a move saved, put back after the step.
    void RestoreLinearVelocity();
    void RestoreAngularVelocity();
    void RefreshColliders();
    void RecreateJoints();
    // The distinct colliders owning the body's fixtures (by address), appended; their count.
    size_t GetAttachedColliders(dynamic_array<Collider2D*>& out) const;

    // The Rigidbody2D on the game object unless it is excluded or inactive, else the nearest
    // such one up the ancestors, else null.
    static Rigidbody2D* FindAttachedRigidbody(GameObject* gameObject, const Rigidbody2D* excluded);

    // The pose record the manager reads and writes.
    const Pose2D& GetPreviousPose() const { return m_PreviousPose; }
    const Pose2D& GetCurrentPose() const { return m_CurrentPose; }
    const Pose2D& GetLastSyncedPose() const { return m_LastSyncedPose; }
    bool IsPreviousPoseValid() const { return m_PreviousPoseValid; }
    bool IsWritingTransform() const { return m_WritingTransform; }
    bool IsLinearRestorePending() const { return m_LinearRestorePending; }
    bool IsAngularRestorePending() const { return m_AngularRestorePending; }
    const Vector2f& GetSavedLinearVelocity() const { return m_SavedLinearVelocity; }
    int32_t GetDepth() const { return m_Depth; }

    void OnTransformChanged(int32_t flags);
    // Root motion: a kinematic body moves by the delta, a dynamic body takes the motion's
    // velocity (gravity weighted along the local Y axis); the record is marked handled.
    void OnAnimatorMove(AnimatorMoveData& record);

private:
    friend class Physics2DManager;

    b2BodyType LibraryBodyType() const;
    void ResetPoses();
    void ApplySettingsToBody();
    void ReadTransformPose(Pose2D& pose) const;

    int32_t m_BodyType;
    bool m_Simulated;
    bool m_UseFullKinematicContacts;
    bool m_UseAutoMass;
    float m_Mass;
    float m_LinearDrag;
    float m_AngularDrag;
    float m_GravityScale;
    int32_t m_Material; // instance ID of a PhysicsMaterial2D
    int32_t m_Interpolate;
    int32_t m_SleepingMode;
    int32_t m_CollisionDetection;
    int32_t m_Constraints;

    bool m_HasCenterOfMassOverride = false;
    Vector2f m_CenterOfMassOverride = Vector2f(0, 0);
    bool m_HasInertiaOverride = false;
    float m_InertiaOverride = 1.0f;
    b2Body* m_Body = nullptr;
    b2Joint* m_ConstraintX = nullptr;
    b2Joint* m_ConstraintY = nullptr;
    Physics2DListNode<Rigidbody2D> m_DepthNode;
    Physics2DListNode<Rigidbody2D> m_InterpolationNode;
    int32_t m_Depth = 0;

    Pose2D m_PreviousPose;
    Pose2D m_LastSyncedPose;
    Pose2D m_CurrentPose;
    Vector2f m_SavedLinearVelocity = Vector2f(0, 0);
    float m_SavedAngularVelocity = 0.0f;
    bool m_WritingTransform = false;
    bool m_PreviousPoseValid = false;
    bool m_LinearRestorePending = false;
    bool m_AngularRestorePending = false;
    bool m_UpdatingConstraints = false;
};

// Degrees to the library's radians and back.
constexpr float kDegreesToRadians2D = 0.017453292f;
constexpr float kRadiansToDegrees2D = 57.29578f;
