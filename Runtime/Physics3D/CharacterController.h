// CharacterController: a Collider whose shape is the capsule of a kit character controller. It
// moves only when asked (Move, or root motion through "OnAnimatorMoveBuiltin"), sliding along
// obstacles, climbing steps up to its step offset and never climbing slopes past its limit, and
// reports each hit of a move as "OnControllerColliderHit" to its game object. The kit's
// controller manager (one per physics scene) is made, re-made and released by the physics
// manager through the three hooks below. Main thread.
#pragma once

#include "Runtime/Physics3D/Collider.h"

#include <cstdint>

struct AnimatorMoveData;
class CharacterController;

// One hit of a move, as the hit report gathered it.
struct ControllerColliderHitRecord
{
    CharacterController* controller = nullptr;
    Collider* collider = nullptr; // another controller for a hit on one
    Vector3f point = Vector3f(0, 0, 0);
    Vector3f normal = Vector3f(0, 0, 0);
    Vector3f moveDirection = Vector3f(0, 0, 0);
    float moveLength = 0.0f;
};

// The query filter of one controller's moves: its own capsule, ignored layers and colliders,
// and colliders at or below its own Transform never block.
class ControllerContactFilter final : public physx::PxQueryFilterCallback
{
public:
    physx::PxQueryHitType::Enum preFilter(const physx::PxFilterData& filterData, const physx::PxShape* shape, const physx::PxRigidActor* actor,
                                          physx::PxU32& queryFlags) override;
    physx::PxQueryHitType::Enum postFilter(const physx::PxFilterData&, const physx::PxQueryHit&) override { return physx::PxQueryHitType::eBLOCK; }
    const physx::PxShape* ownShape = nullptr;
};

class CharacterController : public Collider
{
    ORVEX_DECLARE_OBJECT_CLASS(CharacterController, Collider)
public:
    static constexpr int32_t kClassID = 143;

    explicit CharacterController(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~CharacterController() override;
    void CleanupBeforeDestroy() override;
    static void InitializeClass();

    void AwakeAfterLoad(int32_t awakeMode) override;
    void ResetToDefaults() override;
    // Fits the capsule around the renderer's local bounds (radius 0.5, height 2 without one).
    void ResetFromContext() override;
    // With a kit controller, the kit capsule's box about the centre; otherwise the collider's.
    void GetBounds(Vector3f& center, Vector3f& extents) const override;
    bool SupportsMaterial() const override { return false; }
    bool SupportsIsTrigger() const override { return false; }
    // Refuses true with "A Character Controller cannot be a trigger.".
    void SetIsTrigger(bool trigger) override;
    // Makes the kit controller, or logs why the settings cannot make one.
    void Create(const Rigidbody* ignoreBody) override;
    void ScaleChanged() override;
    void Cleanup() override;
    void TransformChanged(uint32_t mask) override;
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    // Version 2: the Collider fields, "m_Height", "m_Radius", "m_SlopeLimit", "m_StepOffset",
    // "m_SkinWidth", "m_MinMoveDistance", "m_Center"; version 1 data has the slope limit capped
    // at 45.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Returns the collision flags (1 sides, 2 above, 4 below); 0 without a kit controller.
    int32_t Move(const Vector3f& motion);
    void OnAnimatorMove(AnimatorMoveData& data);

    void SetRadius(float radius);
    void SetHeight(float height);
    float KitRadius() const;
    float KitHeight() const;
    physx::PxCapsuleController* GetKitController() const { return m_Controller; }
    int32_t GetCollisionFlags() const { return m_CollisionFlags; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    float GetVerticalSpeed() const { return m_VerticalSpeed; }
    void SetVerticalSpeed(float speed) { m_VerticalSpeed = speed; }
    double GetLastMoveTime() const { return m_LastMoveTime; }
    // The hit being delivered by "OnControllerColliderHit", for native receivers; null
    // otherwise.
    static const ControllerColliderHitRecord* GetDeliveredHit();
    // Drops the kit controller without releasing it (its manager is going and takes it).
    void ForgetKitController();

    // Serialized settings (scaled by the Transform on their way to the kit).
    float m_MinMoveDistance = 0.001f;
    float m_SkinWidth = 0.08f;
    float m_SlopeLimit = 45.0f;
    float m_StepOffset = 0.3f;
    float m_Height = 2.0f;
    float m_Radius = 0.3f;
    Vector3f m_Center = Vector3f(0, 0, 0);
    bool m_CollisionsDetected = true;

private:
    void LeaveControllerList();
    void PlaceTransformAt(const physx::PxExtendedVec3& position);

    physx::PxCapsuleController* m_Controller = nullptr;
    ControllerContactFilter m_ContactFilter;
    float m_VerticalSpeed = 0.0f;
    Vector3f m_Velocity = Vector3f(0, 0, 0);
    int32_t m_CollisionFlags = 0;
    double m_LastMoveTime = 0.0;
};

// The controller manager's life, called by the physics manager: after the scene is made, when
// the scene is made again (every enabled, active controller makes its kit controller again, the
// others drop theirs), and at shutdown before the scene goes.
void CreateControllerManager();
void RecreateControllerManager();
void ReleaseControllerManager();
physx::PxControllerManager* GetControllerManager();
