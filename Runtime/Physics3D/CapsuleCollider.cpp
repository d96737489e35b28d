/*
 * Keeps a kit capsule in step with a stored radius, total height, axis and centre and with the
 * Transform's scale. GetDimensions turns those values into the radius and cylinder length that
 * Create and ScaleChanged give to the kit, halving the length on the way. The axis has a second
 * effect, on the pose: GetShapeWorldPose adds DirectionRotation to the collider's rotation.
 * Setters store their value first and touch the shape only if there is one, so values set earlier
 * are picked up by Create.
 */
#include "Runtime/Physics3D/CapsuleCollider.h"

#include "Runtime/Physics3D/Physics3DTransfer.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

ORVEX_DEFINE_OBJECT_CLASS(CapsuleCollider)

using namespace physx;

namespace capsulecollider_detail
{
// Smallest radius and cylinder length handed to the kit, so that a zero size or scale still gives
// a capsule with some extent.
constexpr float kMinimum = 1e-5f;
bool IsValidDirection(int32_t direction) { return direction >= 0 && direction <= 2; }
} // namespace capsulecollider_detail

CapsuleCollider::CapsuleCollider(MemLabelIdentifier label, ObjectCreationMode mode) : Collider(label, mode) {}

CapsuleCollider::~CapsuleCollider() = default;

void CapsuleCollider::AwakeAfterLoad(int32_t awakeMode)
{
    if (m_Shape != nullptr)
    {
        // The loaded direction is already in its field, so the dimensions that these setters
        // compute use the loaded axis.
        SetRadius(m_Radius);
        SetHeight(m_Height);
        SetCenter(m_Center);
        TransformChanged(kColliderOwnSetterChanged);
    }
    Collider::AwakeAfterLoad(awakeMode);
}

void CapsuleCollider::CheckConsistency()
{
    Collider::CheckConsistency();
    // A stored direction can be any integer; one outside 0-2 falls back to Y before it is used.
    if (!capsulecollider_detail::IsValidDirection(m_Direction))
        m_Direction = 1;
}

void CapsuleCollider::ResetToDefaults()
{
    m_Radius = 0.5f;
    m_Height = 1.0f;
    m_Direction = 1;
    m_Center = Vector3f(0, 0, 0);
}

void CapsuleCollider::ResetFromContext()
{
    Vector3f center, extents;
    if (GetRendererLocalBounds(center, extents))
    {
        // The capsule stands along Y here, so the wider of X and Z sets the radius: extents (0.5,
        // 1, 0.3) give radius 0.5 and height 2.
        SetRadius(std::max(extents.x, extents.z));
        SetHeight(2.0f * extents.y);
        SetCenter(center);
    }
    else
    {
        SetRadius(0.5f);
        SetHeight(1.0f);
        SetCenter(Vector3f(0, 0, 0));
    }
    m_Direction = 1;
    TransformChanged(kColliderOwnSetterChanged);
}

// The height follows the scale of the capsule's own axis, the radius the larger scale of the other
// two. Radius 0.5 and height 4 along Y at scale (1, 2, 3) give a = 8, b = 3 and r = 1.5, so the
// cylinder is 8 - 3 = 5 long.
CapsuleDimensions CapsuleCollider::GetDimensions(const Vector3f& multiplier) const
{
    using namespace capsulecollider_detail;
    const Vector3f s = Scale(GetTransformPtr()->GetLossyScale(), multiplier);
    const int d = IsValidDirection(m_Direction) ? m_Direction : 1;
    const float a = std::fabs(m_Height * s[d]);
    const float b = std::max(std::fabs(s[(d + 1) % 3]), std::fabs(s[(d + 2) % 3]));
    // The radius keeps its sign here: a negative one lengthens the cylinder.
    const float r = m_Radius * b;
    float length = std::max(a, kMinimum) - 2.0f * r;
    // When the caps use up the whole height the capsule shrinks to nearly a sphere: height 1 with
    // radius 0.5 leaves 0, which becomes the minimum. The negated test catches a NaN length too.
    if (!(length >= kMinimum))
        length = kMinimum;
    return CapsuleDimensions{ std::max(r, kMinimum), length };
}

Quaternionf CapsuleCollider::DirectionRotation() const
{
    // Sine and cosine of 45 degrees, the half angle of a quarter turn: about Z for direction 1,
    // about Y for direction 2. A capsule is the same from both ends, so the sense of the turn does
    // not matter.
    constexpr float h = 0.70710677f;
    switch (m_Direction)
    {
    case 1: return Quaternionf(0, 0, -h, h);
    case 2: return Quaternionf(0, h, 0, h);
    default: return Quaternionf::Identity();
    }
}

void CapsuleCollider::Create(const Rigidbody* ignoreBody)
{
    if (m_Shape != nullptr)
        Cleanup();
    if (GetPhysicsObject() == nullptr)
        return;
    const CapsuleDimensions dimensions = GetDimensions();
    // The kit measures the cylinder from its middle, hence half the length.
    CreateWithGeometry(PxCapsuleGeometry(dimensions.radius, dimensions.length * 0.5f), ignoreBody);
}

void CapsuleCollider::ScaleChanged()
{
    PxCapsuleGeometry capsule;
    if (m_Shape == nullptr || !m_Shape->getCapsuleGeometry(capsule))
        return;
    const CapsuleDimensions dimensions = GetDimensions();
    capsule.radius = dimensions.radius;
    capsule.halfHeight = dimensions.length * 0.5f;
    m_Shape->setGeometry(capsule);
}

void CapsuleCollider::GetShapeWorldPose(Vector3f& position, Quaternionf& rotation) const
{
    GetCenteredShapeWorldPose(m_Center, position, rotation);
    // The axis turn stands on the right, so it applies in the collider's local space before the
    // world rotation.
    rotation = rotation * DirectionRotation();
}

void CapsuleCollider::TransformChanged(uint32_t mask)
{
    Collider::TransformChanged(mask);
    ApplyTransformChangeToShape(mask, true);
}

void CapsuleCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    ScaleChanged();
    UpdateMassOfAttachedBody();
}

void CapsuleCollider::SetHeight(float height)
{
    m_Height = height;
    if (m_Shape == nullptr)
        return;
    ScaleChanged();
    UpdateMassOfAttachedBody();
}

void CapsuleCollider::SetDirection(int32_t direction)
{
    m_Direction = capsulecollider_detail::IsValidDirection(direction) ? direction : 1;
    if (m_Shape == nullptr)
        return;
    // The axis changes both the dimensions and the shape's turn.
    ScaleChanged();
    TransformChanged(kColliderOwnSetterChanged | kColliderRotationChanged);
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    // The centre does not affect the dimensions, so only the pose is refreshed.
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(kColliderOwnSetterChanged | kColliderPositionChanged | kColliderRotationChanged);
}

template<class TransferFunction>
void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Collider::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Height, "m_Height");
    // The raw value is transferred without a range check; CheckConsistency and GetDimensions deal
    // with a bad one.
    transfer.Transfer(m_Direction, "m_Direction");
    transfer.Transfer(m_Center, "m_Center");
}

ORVEX_DEFINE_BINARY_TRANSFERS(CapsuleCollider)
