/*
 * Keeps a kit box shape in step with a stored size and centre and with the Transform's scale.
 * Create builds the shape, and from then on SetSize goes through ScaleChanged to replace its
 * geometry, while SetCenter goes through TransformChanged to move it. Both paths to the geometry
 * take their numbers from BoxExtents, which also posts or withdraws the negative scale warning.
 * The two warning messages are members that point back at the collider, so they are withdrawn from
 * the physics manager on cleanup and before destruction.
 */
#include "Runtime/Physics3D/BoxCollider.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics3D/Physics3DTransfer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>
#include <limits>

ORVEX_DEFINE_OBJECT_CLASS(BoxCollider)

using namespace physx;

BoxCollider::BoxCollider(MemLabelIdentifier label, ObjectCreationMode mode) : Collider(label, mode)
{
    m_NegativeScaleMessage.collider = this;
    m_NegativeScaleMessage.isWarning = true;
    m_NegativeScaleMessage.message =
        "BoxColliders does not support negative scale or size.\nThe effective box size has been forced positive and is likely to give "
        "unexpected collision geometry.\nIf you absolutely need to use negative scaling you can use the convex MeshCollider.";
    m_StaticCombineMessage.collider = this;
    m_StaticCombineMessage.isWarning = true;
    m_StaticCombineMessage.message =
        "BoxColliders created at Runtime does not work well with Statically Combined meshes.\nStatically Combined meshes cannot be "
        "expected to have the same size as the original Mesh.\nPlease either add the BoxColliders in the Editor or avoid setting the "
        "GameObject to Static.";
}

BoxCollider::~BoxCollider()
{
    // CleanupBeforeDestroy has already withdrawn the messages if it ran; this covers an object
    // destroyed without it.
    if (!HasRunCleanupBeforeDestroy())
        UnpostMessages();
}

void BoxCollider::CleanupBeforeDestroy()
{
    // The physics manager's posted messages are main-thread lists.
    UnpostMessages();
    Collider::CleanupBeforeDestroy();
}

void BoxCollider::UnpostMessages()
{
    // At shutdown there may be no manager left, and then there is no list to withdraw from.
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
    {
        manager->UnpostShapeMessage(m_NegativeScaleMessage);
        manager->UnpostShapeMessage(m_StaticCombineMessage);
    }
}

void BoxCollider::Cleanup()
{
    UnpostMessages();
    Collider::Cleanup();
}

void BoxCollider::AwakeAfterLoad(int32_t awakeMode)
{
    // Loading writes the fields directly, so an existing shape still has the old box. Passing the
    // fields through their own setters brings its geometry, the body's mass and its pose up to
    // date.
    if (m_Shape != nullptr)
    {
        SetSize(m_Size);
        SetCenter(m_Center);
    }
    Collider::AwakeAfterLoad(awakeMode);
}

void BoxCollider::ResetToDefaults()
{
    m_Center = Vector3f(0, 0, 0);
    m_Size = Vector3f(1, 1, 1);
}

// Multiplies size, lossy scale and multiplier per axis, then halves. Size (1, 2, 3) at scale (2,
// -1, 1) gives (1, -1, 1.5), which posts the warning and returns (1, 1, 1.5). The test is on the
// product, so a size of -1 on an axis scaled by -1 gives 0.5 and no warning.
Vector3f BoxCollider::BoxExtents(const Vector3f& multiplier)
{
    const Vector3f scale = Scale(GetTransformPtr()->GetLossyScale(), multiplier);
    Vector3f extents = Scale(m_Size, scale) * 0.5f;
    const bool negative = extents.x < 0.0f || extents.y < 0.0f || extents.z < 0.0f;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // Withdrawing first drops a warning that no longer applies and keeps repeated calls from
    // posting it twice.
    if (manager != nullptr)
        manager->UnpostShapeMessage(m_NegativeScaleMessage);
    if (negative && m_Shape != nullptr && manager != nullptr)
        manager->PostShapeMessage(m_NegativeScaleMessage);
    // The float epsilon at least: a NaN fails the comparison and takes it too.
    constexpr float kEpsilon = std::numeric_limits<float>::epsilon();
    // A flat box such as size (1, 0, 1) keeps a tiny thickness on Y instead of a zero extent.
    for (int axis = 0; axis < 3; ++axis)
    {
        const float e = std::fabs(extents[axis]);
        extents[axis] = e >= kEpsilon ? e : kEpsilon;
    }
    return extents;
}

void BoxCollider::Create(const Rigidbody* ignoreBody)
{
    // An old shape is dropped before the physics check, so without a physics object the collider
    // ends up with no shape.
    if (m_Shape != nullptr)
        Cleanup();
    if (GetPhysicsObject() == nullptr)
        return;
    // The shape does not exist yet, so the extents post no warning: they are computed again
    // below with the shape in place.
    const PxBoxGeometry box(ToKit(BoxExtents()));
    CreateWithGeometry(box, ignoreBody);
    if (m_Shape != nullptr)
        BoxExtents();
}

void BoxCollider::ScaleChanged()
{
    // The geometry read here only proves that the shape is a box; its extents are then
    // overwritten.
    PxBoxGeometry box;
    if (m_Shape == nullptr || !m_Shape->getBoxGeometry(box))
        return;
    box.halfExtents = ToKit(BoxExtents());
    m_Shape->setGeometry(box);
}

void BoxCollider::GetShapeWorldPose(Vector3f& position, Quaternionf& rotation) const { GetCenteredShapeWorldPose(m_Center, position, rotation); }

void BoxCollider::ResetFromContext()
{
    Vector3f center, extents;
    if (!GetRendererLocalBounds(center, extents))
    {
        SetSize(Vector3f(1, 1, 1));
        SetCenter(Vector3f(0, 0, 0));
        return;
    }
    // The bounds come as half sizes, so extents of (0.5, 1, 0.5) give a size of (1, 2, 1). The
    // setters are used rather than the fields so that an existing shape follows.
    SetSize(extents * 2.0f);
    SetCenter(center);
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager == nullptr)
        return;
    manager->UnpostShapeMessage(m_StaticCombineMessage);
    // A statically combined renderer draws part of a merged mesh: its bounds are not the
    // original mesh's.
    const Renderer* renderer = GetGameObject().QueryComponent<Renderer>();
    if (renderer != nullptr && m_Shape != nullptr && renderer->IsStaticBatched())
        manager->PostShapeMessage(m_StaticCombineMessage);
}

void BoxCollider::TransformChanged(uint32_t mask)
{
    Collider::TransformChanged(mask);
    ApplyTransformChangeToShape(mask, true);
}

void BoxCollider::SetSize(const Vector3f& size)
{
    // The size is kept even without a shape, for Create to use later. With one, the geometry must
    // change before the mass is updated from it.
    m_Size = size;
    if (m_Shape == nullptr)
        return;
    ScaleChanged();
    UpdateMassOfAttachedBody();
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(kColliderOwnSetterChanged | kColliderPositionChanged | kColliderRotationChanged);
}

template<class TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    Collider::Transfer(transfer);
    if constexpr (physics3d_transfer::kIsSafeRead<TransferFunction>)
    {
        if (transfer.StoredVersionAtMost(1))
        {
            // Old data stores half sizes: an "m_Extents" of 0.5 becomes a size of 1. Starting from
            // half the current size means that a value the transfer leaves alone comes back
            // unchanged.
            Vector3f extents = m_Size * 0.5f;
            transfer.Transfer(extents, "m_Extents");
            m_Size = extents * 2.0f;
        }
        else
            transfer.Transfer(m_Size, "m_Size");
    }
    else
        transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_Center, "m_Center");
}

ORVEX_DEFINE_BINARY_TRANSFERS(BoxCollider)
