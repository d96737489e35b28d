// PhysicMaterial: the asset that gives colliders their friction and bounce. Each material owns
// one kit material, made when it wakes; the physics manager's default material also drives the
// kit's default material, which every shape without a material of its own uses. Bounciness is
// stored as given and clamped to 0..1 only on its way to the kit. Main thread.
#pragma once

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Objects/Component.h"

class PhysicMaterial : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(PhysicMaterial, NamedObject)
public:
    static constexpr int32_t kClassID = 134;

    explicit PhysicMaterial(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~PhysicMaterial() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void ResetToDefaults() override;
    // A combine mode outside 0-3 (average, minimum, multiply, maximum) becomes average: the kit
    // knows no other.
    void CheckConsistency() override;
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    // "dynamicFriction", "staticFriction", "bounciness", "frictionCombine", "bounceCombine"
    // after the name; older data holds "bouncyness".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    float GetDynamicFriction() const { return m_DynamicFriction; }
    void SetDynamicFriction(float value);
    float GetStaticFriction() const { return m_StaticFriction; }
    void SetStaticFriction(float value);
    float GetBounciness() const { return m_Bounciness; }
    void SetBounciness(float value);
    int32_t GetFrictionCombine() const { return m_FrictionCombine; }
    // Out-of-range modes become average, as in CheckConsistency.
    void SetFrictionCombine(int32_t mode);
    int32_t GetBounceCombine() const { return m_BounceCombine; }
    void SetBounceCombine(int32_t mode);

    physx::PxMaterial* GetKitMaterial() const { return m_KitMaterial; }
    void ReleaseKitMaterial();
    // The values into the given kit material (its own when null); nothing without either.
    void ApplyTo(physx::PxMaterial* material) const;

private:
    void Changed();

    float m_DynamicFriction = 0.6f;
    float m_StaticFriction = 0.6f;
    float m_Bounciness = 0.0f;
    int32_t m_FrictionCombine = 0;
    int32_t m_BounceCombine = 0;
    physx::PxMaterial* m_KitMaterial = nullptr;
};
