// Collider: the base of the 3D collider components. A collider owns at most one kit shape, on
// the dynamic actor of the nearest active Rigidbody (its own game object first, then its
// ancestors) or on a static actor of its own; the shape exists while the game object is active,
// the collider enabled and the subclass can build a geometry. The base keeps the shape's
// flags and filter data in step with the layer, the handled messages, the trigger switch and
// the body's collision switches, follows transform changes and keeps the ignored colliders.
// Main thread, between steps.
#pragma once

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Objects/Component.h"

#include <cstdint>

class PhysicMaterial;
class Rigidbody;
struct RaycastHit;

// Transform change bits a collider reacts to, and the one its own setters add.
enum ColliderChangeBits : uint32_t
{
    kColliderPositionChanged = 0x1,
    kColliderRotationChanged = 0x2,
    kColliderScaleChanged = 0x8,
    kColliderParentChanged = 0x80,
    kColliderOwnSetterChanged = 0x80000000u,
};

// The contact-report request bits (kit pair flags << 8) asked for by a handled-message mask.
uint32_t ContactReportBitsForMask(uint32_t mask);

class Collider : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(Collider, Component)
public:
    static constexpr int32_t kClassID = 56;

    explicit Collider(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Collider() override;

    static void InitializeClass();

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void ApplyMessageMask(uint32_t mask) override;
    void Deactivate(int32_t operation) override;
    bool SupportsEnabledFlag() const override { return true; }
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override;

    virtual bool SupportsMaterial() const { return true; }
    virtual bool SupportsIsTrigger() const { return true; }
    virtual void SetIsTrigger(bool trigger);
    bool GetIsTrigger() const { return m_IsTrigger; }
    // The body the collider belongs to, as scripts and queries see it: the body whose actor
    // carries the shape (null without a shape or on a static actor); a wheel, which has no shape,
    // answers the body it drives.
    virtual Rigidbody* GetAttachedRigidbody() const { return GetShapeBody(); }
    // The body whose actor carries the shape itself.
    Rigidbody* GetShapeBody() const;
    // The world box of the shape as centre and extents; without a shape the Transform's
    // position and no extents.
    virtual void GetBounds(Vector3f& center, Vector3f& extents) const;
    // The ray (unit direction) against this collider's shape alone; a ray that starts inside
    // the shape finds nothing.
    bool Raycast(const Vector3f& origin, const Vector3f& direction, RaycastHit& hit, float maxDistance) const;

    // Builds the geometry and calls CreateWithGeometry; a shape that exists goes first.
    virtual void Create(const Rigidbody* ignoreBody) = 0;
    // Recomputes the geometry for the current scale and sets it on the shape.
    virtual void ScaleChanged() = 0;
    virtual void Cleanup();
    void ReCreate();
    void CreateIfNeeded();
    // The shape's world pose; the base takes the Transform's.
    virtual void GetShapeWorldPose(Vector3f& position, Quaternionf& rotation) const;
    virtual void TransformChanged(uint32_t mask);
    // The static actor to the shape's world pose.
    virtual void FetchPoseFromTransform();

    void SetMaterial(int32_t materialInstanceID);
    int32_t GetMaterialID() const { return m_Material; }
    // The kit material of the referenced PhysicMaterial, or null.
    physx::PxMaterial* GetMaterialKitObject() const;

    physx::PxShape* GetShape() const { return m_Shape; }
    float GetContactOffset() const { return m_ContactOffset; }
    // Rewrite word 2 of the simulation filter data (the body's settings changed).
    void ApplyCollisionDetectionMode(int32_t mode);
    void ApplyDetectCollisions(bool collisionsDisabled);
    void UpdateMassOfAttachedBody();
    // The nearest active body of the game object or its ancestors, other than ignoreBody.
    Rigidbody* FindNewAttachedRigidbody(const Rigidbody* ignoreBody) const;

    // The game object's layer into word 0 of both filter data.
    void LayerChanged();

    void IgnoreCollisionWith(Collider& other, bool ignore);
    bool IsIgnoring(const Collider* other) const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    // Builds the shape on the body's actor or on a new static actor, with the geometry.
    void CreateWithGeometry(const physx::PxGeometry& geometry, const Rigidbody* ignoreBody);
    // The shape's pose relative to the body's Transform; false (after the error) when it is
    // not finite.
    bool ComputeRelativePose(const Rigidbody& body, physx::PxTransform& pose) const;
    // The concrete colliders' reaction to a transform change (after the base's).
    void ApplyTransformChangeToShape(uint32_t mask, bool scaleBitsTriggerMass);
    // The pose of a shape at a local centre: the Transform's rotation, the centre's world point.
    void GetCenteredShapeWorldPose(const Vector3f& center, Vector3f& position, Quaternionf& rotation) const;
    // The primitive colliders' fitting to the renderer: true with the renderer's local bounds.
    bool GetRendererLocalBounds(Vector3f& center, Vector3f& extents) const;

    physx::PxShape* m_Shape = nullptr;

private:
    void CreateShape(const physx::PxGeometry& geometry, physx::PxRigidActor& actor, int32_t collisionDetection, bool collisionsDisabled);
    void ApplyTriggerFlags();

    int32_t m_Material = 0;
    bool m_IsTrigger = false;
    bool m_Enabled = true;
    float m_ContactOffset = 0.0f;
    dynamic_array<Collider*> m_IgnoredColliders; // sorted by address
};

// The pose conversions between the engine's and the kit's types.
inline physx::PxVec3 ToKit(const Vector3f& v) { return physx::PxVec3(v.x, v.y, v.z); }
inline physx::PxQuat ToKit(const Quaternionf& q) { return physx::PxQuat(q.x, q.y, q.z, q.w); }
inline Vector3f FromKit(const physx::PxVec3& v) { return Vector3f(v.x, v.y, v.z); }
inline Quaternionf FromKit(const physx::PxQuat& q) { return Quaternionf(q.x, q.y, q.z, q.w); }
// The collider a shape's filter words 1 and 3 name.
inline Collider* ColliderFromFilterData(const physx::PxFilterData& data)
{
    return reinterpret_cast<Collider*>(uintptr_t(data.word1) | (uintptr_t(data.word3) << 32));
}
