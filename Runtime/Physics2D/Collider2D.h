// Collider2D: the base of the 2D collider kinds. A collider turns its geometry (the kind's
// GenerateShapes) into fixtures on one body: the body of the nearest active Rigidbody2D on its
// game object or an ancestor, else the world's static ground body, with the matrix from collider
// space to body space. The base owns when fixtures are built, rebuilt and destroyed, their
// material, trigger flag and filter, the hand-over of geometry to a composite collider, the
// reactions to transform, layer, component and material changes, and the bookkeeping that lets
// contact records survive a rebuild. Main thread.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Physics2D/PolygonDecomposition2D.h"
#include "Runtime/PlayerLoop/Behaviour.h"

#include <cstdint>

class b2Body;
class b2Fixture;
class b2Shape;
class CompositeCollider2D;
class Effector2D;
class PhysicsMaterial2D;
class PolygonPathSet;
class Rigidbody2D;

// The geometry a kind produces: library shapes in body space, made from the world's block
// allocator and freed with FreeShape once the fixtures copied them.
typedef dynamic_array<b2Shape*> ShapeList2D;

enum ColliderDestroyReason2D : int32_t
{
    kColliderRebuild = 0,
    kColliderDeactivated = 1,
    kColliderDisabled = 2,
    kColliderBodyChanged = 3,
};

enum CompositeUsage2D : int32_t
{
    kCompositeUsageNone = 0,
    kCompositeUsageShapes = 1,
    kCompositeUsagePaths = 2,
};

enum ColliderShapeStatus2D : int32_t
{
    kShapeStatusOK = 0,
    kShapeStatusNothingUsable = 1,
    kShapeStatusSomePiecesDropped = 2,
};

class Collider2D : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Collider2D, Behaviour)
public:
    static constexpr int32_t kClassID = 53;

    explicit Collider2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Collider2D() override;

    void ResetToDefaults() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void Deactivate(int32_t operation) override;
    void SetEnabled(bool enabled) override;
    // A collider has no update manager: the flag Behaviour keeps means active and enabled.
    void AddToManager() override {}
    void RemoveFromManager() override {}

    // "m_Density", "m_Material", "m_IsTrigger", "m_UsedByEffector", "m_UsedByComposite"
    // (aligned), "m_Offset"; no version.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void InitializeClass();
    static void CleanupClass();

    // The kind's operations.
    virtual void DestroyFixtures(ColliderDestroyReason2D reason, bool dispatchContacts);
    virtual void RecreateFixtures(Rigidbody2D* ignoredBody);
    virtual void SetOffset(const Vector2f& offset);
    virtual CompositeUsage2D GetCompositeUsage() const = 0;
    virtual bool GenerateShapes(ShapeList2D& shapes, const Matrix4x4f& relativeMatrix) = 0;
    virtual bool GenerateCompositePaths(IntegerPathList2D& paths, const Matrix4x4f& relativeMatrix);
    virtual void OnSetPolygon2D(const PolygonPathSet& polygon) { (void)polygon; }

    bool CreateFixtures(Rigidbody2D* ignoredBody);
    Rigidbody2D* GetAttachedRigidbody(bool searchWhenNoFixtures = true) const;
    CompositeCollider2D* FindCompositeCollider(Rigidbody2D* rigidbody) const;
    // The body the fixtures go to and the matrix from collider space to it.
    void GetBodyAndRelativeMatrix(b2Body*& body, Matrix4x4f& matrix, Rigidbody2D* ignoredBody) const;
    void GetFrictionAndBounciness(float& friction, float& bounciness) const;
    void RefreshMaterial();
    void RefilterFixtures();
    void WakeTouchingBodies();
    bool OverlapPoint(const Vector2f& point) const;
    void ReattachToRigidbody(Rigidbody2D* rigidbody);
    // Destroys a generated shape and returns its block to the world's allocator.
    static void FreeShape(b2Shape* shape);
    static void FreeShapes(ShapeList2D& shapes);

    void OnTransformChanged(int32_t flags);
    void OnCompositeColliderAdded(CompositeCollider2D& composite);
    void OnCompositeColliderRemoved(CompositeCollider2D& composite);
    void OnDidAddComponent(Component& component);
    void OnDidRemoveComponent(Component& component);

    const dynamic_array<b2Fixture*>& GetFixtures() const { return m_Fixtures; }
    int32_t GetShapeStatus() const { return m_ShapeStatus; }
    void SetShapeStatus(int32_t status) { m_ShapeStatus = status; }
    const Matrix4x4f& GetRelativeMatrix() const { return m_RelativeMatrix; }
    // The first Effector2D of the game object (cached), or null.
    Effector2D* GetEffector() const;
    // The composite this collider is (or would be) used by, or null.
    CompositeCollider2D* GetComposite() const;
    // In its composite: a composite stored, used by it, a kind that can feed it, and listed.
    bool IsInComposite() const;

    float GetDensity() const { return m_Density; }
    void SetDensity(float density);
    int32_t GetMaterialID() const { return m_Material; }
    void SetMaterial(PhysicsMaterial2D* material);
    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool trigger);
    bool GetUsedByEffector() const { return m_UsedByEffector; }
    void SetUsedByEffector(bool used);
    bool GetUsedByComposite() const { return m_UsedByComposite; }
    void SetUsedByComposite(bool used);
    const Vector2f& GetOffset() const { return m_Offset; }

    // Whether this collider's effector lets the other collider touch it (the contact filter's
    // collider-mask rule).
    bool EffectorAllowsCollision(const Collider2D& other) const;

protected:
    // The collider-space geometry helpers of the kinds.
    bool IsBuildable() const;
    void SetCompositeInternal(CompositeCollider2D* composite);

    float m_Density;
    int32_t m_Material; // instance ID of a PhysicsMaterial2D
    bool m_IsTrigger;
    bool m_UsedByEffector;
    bool m_UsedByComposite;
    Vector2f m_Offset;

private:
    void ComputeBodyScale(Rigidbody2D* rigidbody, Vector3f& scale) const;
    void DestroyFixturesOnly();

    dynamic_array<b2Fixture*> m_Fixtures;
    int32_t m_ShapeStatus = kShapeStatusOK;
    Matrix4x4f m_RelativeMatrix;
    Vector3f m_BodyScale = Vector3f(1, 1, 1);
    // By instance ID: either may be destroyed without telling this collider.
    int32_t m_EffectorID = 0;
    int32_t m_CompositeID = 0;

    friend class CompositeCollider2D;
};
