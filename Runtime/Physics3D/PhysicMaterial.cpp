/*
 * Keeps a set of friction and bounce values and mirrors them into a kit material. Loading and the
 * setters first store a value in the fields; Changed then pushes the whole set through ApplyTo, so
 * the kit is written from one place. The kit material appears in AwakeAfterLoad and goes in
 * ReleaseKitMaterial. Until it exists, setters still store their values, and the wake delivers
 * them.
 */
#include "Runtime/Physics3D/PhysicMaterial.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Physics3D/Physics3DTransfer.h"
#include "Runtime/Physics3D/PhysicsManager.h"

#include <algorithm>

ORVEX_DEFINE_OBJECT_CLASS(PhysicMaterial)

using namespace physx;

namespace physicmaterial_detail
{
// For example, 1.5 reaches the kit as 1 and -0.2 as 0, while the field keeps the number it was
// given.
float Restitution(float bounciness) { return std::clamp(bounciness, 0.0f, 1.0f); }
int32_t ValidCombineMode(int32_t mode) { return mode >= PxCombineMode::eAVERAGE && mode <= PxCombineMode::eMAX ? mode : PxCombineMode::eAVERAGE; }
// The stored value (always one the kit knows) goes to the kit unchanged.
PxCombineMode::Enum CombineMode(int32_t mode) { return PxCombineMode::Enum(mode); }
} // namespace physicmaterial_detail

PhysicMaterial::PhysicMaterial(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}

// After CleanupBeforeDestroy the pointer is already null, so this second release does nothing.
PhysicMaterial::~PhysicMaterial() { ReleaseKitMaterial(); }

void PhysicMaterial::CleanupBeforeDestroy()
{
    ReleaseKitMaterial();
    NamedObject::CleanupBeforeDestroy();
}

void PhysicMaterial::ReleaseKitMaterial()
{
    // With the physics object gone there is nothing left to call into, so the pointer is only
    // dropped.
    if (m_KitMaterial != nullptr && GetPhysicsObject() != nullptr)
        m_KitMaterial->release();
    m_KitMaterial = nullptr;
}

// Touches the fields only; the kit sees these values at the next wake or setter call.
void PhysicMaterial::ResetToDefaults()
{
    m_DynamicFriction = 0.6f;
    m_StaticFriction = 0.6f;
    m_Bounciness = 0.0f;
    m_FrictionCombine = 0;
    m_BounceCombine = 0;
}

void PhysicMaterial::CheckConsistency()
{
    NamedObject::CheckConsistency();
    // Transfer reads raw integers, and ApplyTo casts them straight to the kit's enum, so loaded
    // modes must be checked before the wake.
    m_FrictionCombine = physicmaterial_detail::ValidCombineMode(m_FrictionCombine);
    m_BounceCombine = physicmaterial_detail::ValidCombineMode(m_BounceCombine);
}

void PhysicMaterial::AwakeAfterLoad(int32_t awakeMode)
{
    NamedObject::AwakeAfterLoad(awakeMode);
    PxPhysics* physics = GetPhysicsObject();
    if (physics == nullptr)
        return;
    // Waking again keeps the existing kit material, so shapes that hold its pointer stay valid,
    // and Changed refreshes its values.
    if (m_KitMaterial == nullptr)
    {
        // The kit takes static friction before dynamic. The combine modes are not arguments here;
        // they arrive through Changed below.
        m_KitMaterial = physics->createMaterial(m_StaticFriction, m_DynamicFriction, physicmaterial_detail::Restitution(m_Bounciness));
        if (m_KitMaterial == nullptr)
            LogMessage("Could not create Material. Maybe you have too many materials in your scene. Only 65535 are allowed.", 0, __FILE__, __LINE__,
                       kLogModeError, GetInstanceID());
    }
    Changed();
}

void PhysicMaterial::ApplyTo(PxMaterial* material) const
{
    using namespace physicmaterial_detail;
    if (material == nullptr)
        material = m_KitMaterial;
    if (material == nullptr)
        return;
    material->setDynamicFriction(m_DynamicFriction);
    material->setStaticFriction(m_StaticFriction);
    material->setRestitution(Restitution(m_Bounciness));
    material->setFrictionCombineMode(CombineMode(m_FrictionCombine));
    material->setRestitutionCombineMode(CombineMode(m_BounceCombine));
}

// A changed value reaches the kit at once, the kit's default material too when this is the
// project's default.
void PhysicMaterial::Changed()
{
    ApplyTo(nullptr);
    // The kit's default material is shared, so only the material the manager resolves as its
    // default may write to it.
    if (const PhysicsManager* manager = GetPhysicsManagerPtr(); manager != nullptr && manager->GetResolvedDefaultMaterial() == this)
        ApplyTo(GetKitDefaultMaterial());
}

void PhysicMaterial::SetDynamicFriction(float value)
{
    m_DynamicFriction = value;
    Changed();
}
void PhysicMaterial::SetStaticFriction(float value)
{
    m_StaticFriction = value;
    Changed();
}
void PhysicMaterial::SetBounciness(float value)
{
    m_Bounciness = value;
    Changed();
}
void PhysicMaterial::SetFrictionCombine(int32_t mode)
{
    m_FrictionCombine = physicmaterial_detail::ValidCombineMode(mode);
    Changed();
}
void PhysicMaterial::SetBounceCombine(int32_t mode)
{
    m_BounceCombine = physicmaterial_detail::ValidCombineMode(mode);
    Changed();
}

template<class TransferFunction>
void PhysicMaterial::Transfer(TransferFunction& transfer)
{
    TransferNamedObjectName(transfer, *this);
    transfer.Transfer(m_DynamicFriction, "dynamicFriction");
    transfer.Transfer(m_StaticFriction, "staticFriction");
    transfer.Transfer(m_Bounciness, "bounciness");
    transfer.Transfer(m_FrictionCombine, "frictionCombine");
    transfer.Transfer(m_BounceCombine, "bounceCombine");
}

ORVEX_DEFINE_BINARY_TRANSFERS(PhysicMaterial)
