// BoxCollider: a Collider whose kit geometry is a box of m_Size around m_Center, scaled by the
// Transform's lossy scale (negative scale made positive, with a warning printed once by the
// next step). Main thread.
#pragma once

#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/PhysicsManager.h"

class BoxCollider : public Collider
{
    ORVEX_DECLARE_OBJECT_CLASS(BoxCollider, Collider)
public:
    static constexpr int32_t kClassID = 65;

    explicit BoxCollider(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~BoxCollider() override;
    void CleanupBeforeDestroy() override;

    void AwakeAfterLoad(int32_t awakeMode) override;
    void ResetToDefaults() override;
    // Fits the box to the renderer's local bounds (size 1 at the origin without one); warns
    // once when the renderer draws part of a statically combined mesh.
    void ResetFromContext() override;
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    // Version 2: the Collider fields, aligned, "m_Size", "m_Center"; older data holds
    // "m_Extents" (half the size).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Create(const Rigidbody* ignoreBody) override;
    void ScaleChanged() override;
    void Cleanup() override;
    void GetShapeWorldPose(Vector3f& position, Quaternionf& rotation) const override;
    void TransformChanged(uint32_t mask) override;

    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    // Half extents for the Transform's scale times the multiplier: positive, at least the
    // float epsilon.
    Vector3f BoxExtents(const Vector3f& multiplier = Vector3f(1, 1, 1));
    const PendingShapeMessage& GetNegativeScaleMessage() const { return m_NegativeScaleMessage; }
    const PendingShapeMessage& GetStaticCombineMessage() const { return m_StaticCombineMessage; }

private:
    void UnpostMessages();

    Vector3f m_Center = Vector3f(0, 0, 0);
    Vector3f m_Size = Vector3f(1, 1, 1);
    PendingShapeMessage m_NegativeScaleMessage;
    PendingShapeMessage m_StaticCombineMessage;
};
