// PhysicsMaterial2D: the asset that gives 2D colliders their friction and bounciness (the
// fixtures' friction and restitution). Main thread.
#pragma once

#include "Runtime/Objects/Component.h"

class PhysicsMaterial2D : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(PhysicsMaterial2D, NamedObject)
public:
    static constexpr int32_t kClassID = 62;

    explicit PhysicsMaterial2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    void ResetToDefaults() override;
    void CheckConsistency() override;

    // "m_Name", then "friction" and "bounciness" (each with meta flag 4); no version.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_DECLARE_INSTALLED_TRANSFERS()

    float GetFriction() const { return m_Friction; }
    void SetFriction(float friction) { m_Friction = friction; }
    float GetBounciness() const { return m_Bounciness; }
    void SetBounciness(float bounciness) { m_Bounciness = bounciness; }

private:
    float m_Friction;
    float m_Bounciness;
    [[maybe_unused]] uint32_t m_RuntimeWord;
};
