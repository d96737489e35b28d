/*
 * Keeps a kit sphere shape in step with a radius, a centre and the Transform's scale. The setters
 * store their value first and touch the shape only if there is one, so they also work before
 * creation. Creation, scale changes and bounds all take their size from SphereRadius.
 */
#include "Runtime/Physics3D/SphereCollider.h"

#include "Runtime/Physics3D/Physics3DTransfer.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

ORVEX_DEFINE_OBJECT_CLASS(SphereCollider)

using namespace physx;

SphereCollider::SphereCollider(MemLabelIdentifier label, ObjectCreationMode mode) : Collider(label, mode) {}

SphereCollider::~SphereCollider() = default;

void SphereCollider::AwakeAfterLoad(int32_t awakeMode)
{
    // Loading may have changed the fields under an existing shape, so they are pushed through the
    // setters again.
    if (m_Shape != nullptr)
    {
        SetRadius(m_Radius);
        SetCenter(m_Center);
    }
    Collider::AwakeAfterLoad(awakeMode);
}

void SphereCollider::ResetToDefaults()
{
    m_Radius = 0.5f;
    m_Center = Vector3f(0, 0, 0);
}

void SphereCollider::ResetFromContext()
{
    Vector3f center, extents;
    if (GetRendererLocalBounds(center, extents))
    {
        // The largest half extent wins: extents (1, 2, 0.5) give radius 2.
        SetRadius(std::max(extents.x, std::max(extents.y, extents.z)));
        SetCenter(center);
    }
    else
    {
        SetRadius(0.5f);
        SetCenter(Vector3f(0, 0, 0));
    }
}

// A radius of 0.5 under scale (1, -3, 2) gives 1.5. Written as r >= 1e-5f, the test also sends a
// NaN radius to the minimum, so the kit gets a positive size.
float SphereCollider::SphereRadius(const Vector3f& multiplier) const
{
    const Vector3f s = Scale(GetTransformPtr()->GetLossyScale(), multiplier);
    const float largest = std::max(std::fabs(s.x), std::max(std::fabs(s.y), std::fabs(s.z)));
    const float r = std::fabs(m_Radius * largest);
    return r >= 1e-5f ? r : 1e-5f;
}

void SphereCollider::Create(const Rigidbody* ignoreBody)
{
    if (m_Shape != nullptr)
        Cleanup();
    if (GetPhysicsObject() == nullptr)
        return;
    CreateWithGeometry(PxSphereGeometry(SphereRadius()), ignoreBody);
}

void SphereCollider::ScaleChanged()
{
    PxSphereGeometry sphere;
    // Leaves a missing or non-sphere shape alone; otherwise the geometry is replaced in place and
    // the shape survives.
    if (m_Shape == nullptr || !m_Shape->getSphereGeometry(sphere))
        return;
    sphere.radius = SphereRadius();
    m_Shape->setGeometry(sphere);
}

void SphereCollider::GetShapeWorldPose(Vector3f& position, Quaternionf& rotation) const { GetCenteredShapeWorldPose(m_Center, position, rotation); }

void SphereCollider::TransformChanged(uint32_t mask)
{
    Collider::TransformChanged(mask);
    ApplyTransformChangeToShape(mask, true);
}

void SphereCollider::GetBounds(Vector3f& center, Vector3f& extents) const
{
    if (m_Shape == nullptr)
    {
        Collider::GetBounds(center, extents);
        return;
    }
    const float r = SphereRadius();
    center = GetTransformPtr()->TransformPoint(m_Center);
    extents = Vector3f(r, r, r);
}

void SphereCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    ScaleChanged();
    // Must follow the geometry change, so that the body's mass properties are worked out from the
    // new size.
    UpdateMassOfAttachedBody();
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    // Takes the same path as a moved Transform, with a flag marking the collider's own setter as
    // the cause.
    if (m_Shape != nullptr)
        TransformChanged(kColliderOwnSetterChanged | kColliderPositionChanged | kColliderRotationChanged);
}

template<class TransferFunction>
void SphereCollider::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    Collider::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Center, "m_Center");
}

ORVEX_DEFINE_BINARY_TRANSFERS(SphereCollider)
