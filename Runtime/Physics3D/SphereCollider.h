// SphereCollider: a Collider whose kit geometry is a sphere of m_Radius around m_Center, the
// radius scaled by the largest axis of the Transform's lossy scale. Main thread.
#pragma once

#include "Runtime/Physics3D/Collider.h"

class SphereCollider : public Collider
{
    ORVEX_DECLARE_OBJECT_CLASS(SphereCollider, Collider)
public:
    static constexpr int32_t kClassID = 135;

    explicit SphereCollider(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~SphereCollider() override;

    void AwakeAfterLoad(int32_t awakeMode) override;
    void ResetToDefaults() override;
    void ResetFromContext() override;
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    // Version 2: the Collider fields, aligned, "m_Radius", "m_Center".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Create(const Rigidbody* ignoreBody) override;
    void ScaleChanged() override;
    void GetShapeWorldPose(Vector3f& position, Quaternionf& rotation) const override;
    void TransformChanged(uint32_t mask) override;
    // With a shape: centred on the world centre, the effective radius in every direction.
    void GetBounds(Vector3f& center, Vector3f& extents) const override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    // |radius x the largest absolute scale component (times the multiplier)|, at least 1e-5.
    float SphereRadius(const Vector3f& multiplier = Vector3f(1, 1, 1)) const;

private:
    float m_Radius = 0.5f;
    Vector3f m_Center = Vector3f(0, 0, 0);
};
