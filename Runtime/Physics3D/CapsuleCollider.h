// CapsuleCollider: a Collider whose kit geometry is a capsule of m_Radius and total m_Height
// along the axis m_Direction (0 X, 1 Y, 2 Z) around m_Center. The kit's capsule lies along its
// local X, so the shape is turned onto the chosen axis. Main thread.
#pragma once

#include "Runtime/Physics3D/Collider.h"

// Radius and straight (cylinder) length of a scaled capsule.
struct CapsuleDimensions
{
    float radius;
    float length;
};

class CapsuleCollider : public Collider
{
    ORVEX_DECLARE_OBJECT_CLASS(CapsuleCollider, Collider)
public:
    static constexpr int32_t kClassID = 136;

    explicit CapsuleCollider(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~CapsuleCollider() override;

    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void ResetFromContext() override;
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    // No version: the Collider fields, aligned, "m_Radius", "m_Height", "m_Direction",
    // "m_Center".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Create(const Rigidbody* ignoreBody) override;
    void ScaleChanged() override;
    void GetShapeWorldPose(Vector3f& position, Quaternionf& rotation) const override;
    void TransformChanged(uint32_t mask) override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    int32_t GetDirection() const { return m_Direction; }
    // A direction outside 0-2 becomes 1 (Y): the dimensions index the scale by it.
    void SetDirection(int32_t direction);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);

    CapsuleDimensions GetDimensions(const Vector3f& multiplier = Vector3f(1, 1, 1)) const;
    // The rotation that turns the kit's X-axis capsule onto the direction.
    Quaternionf DirectionRotation() const;

private:
    float m_Radius = 0.5f;
    float m_Height = 1.0f;
    int32_t m_Direction = 1;
    Vector3f m_Center = Vector3f(0, 0, 0);
};
