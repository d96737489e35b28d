/*
 * Gives a game object a collision shape made from a mesh, either convex or as triangles. Create
 * fetches a kit mesh through GetKitMesh, which returns the mesh's shared one or cooks a private
 * one with the scale baked in, and then builds the shape. Setters, loading and transform changes
 * lead back to Create when the shape no longer fits. m_SharedMesh records who owns the kit mesh in
 * the current shape, and Cleanup and GetKitMesh rely on it to release private meshes. The collider
 * also links itself to the mesh, the body and the physics manager, and these links must be undone
 * before it dies.
 */
#include "Runtime/Physics3D/MeshCollider.h"

#include "Runtime/Assets/UnusedAssets.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics3D/CollisionMeshCooking.h"
#include "Runtime/Physics3D/Physics3DTransfer.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"

#include <algorithm>
#include <cmath>

ORVEX_DEFINE_OBJECT_CLASS(MeshCollider)

using namespace physx;

namespace meshcollider_detail
{
const char* const kConcaveTrigger = "Triggers on concave MeshColliders are not supported";
// Just below the largest finite float, so an infinite width becomes finite.
constexpr float kMaxSkinWidth = 3.4028233e38f;

// NaN is handled first because std::clamp would pass it through. Zero and negative widths become
// 1e-20, so the width stays positive.
float ClampSkinWidth(float width) { return std::isnan(width) ? 1e-20f : std::clamp(width, 1e-20f, kMaxSkinWidth); }

// Drops the shape when the mesh it was built from is deleted.
void OnMeshDeleted(void* receiver, int32_t, MessageData&) { static_cast<MeshCollider*>(receiver)->Cleanup(); }
void OnMeshChanged(void* receiver, int32_t, MessageData&) { static_cast<MeshCollider*>(receiver)->OnMeshModified(); }

// A scale matrix that cannot be a kit mesh scale: mirrored or skewed.
bool NeedsBakedScale(uint32_t transformType, const Matrix3x3f& m)
{
    if ((transformType & kScaleKindNonUniform) == 0)
        return false;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            // The diagonal may not be negative and the other entries may not exceed 0.01 in size.
            // A scale of (2, 1, 3) without skew passes, while -1 on the diagonal or 0.02 beside it
            // needs baking. The negated comparison also catches NaN.
            const float v = m.Get(row, column);
            if (row == column ? v < 0.0f : !(std::fabs(v) <= 0.01f))
                return true;
        }
    return false;
}
} // namespace meshcollider_detail

MeshCollider::MeshCollider(MemLabelIdentifier label, ObjectCreationMode mode) : Collider(label, mode), m_MeshUser(this)
{
    m_ErrorMessage.collider = this;
    m_ErrorMessage.isWarning = false;
}

// Repeats the unlinking for a collider destroyed without CleanupBeforeDestroy, so UnlinkAll has to
// tolerate being called twice.
MeshCollider::~MeshCollider() { UnlinkAll(); }

void MeshCollider::InitializeClass()
{
    using namespace meshcollider_detail;
    // The unused-asset collection reads the collider's two references, not its serialized data.
    RegisterUnusedAssetMarkFunction(GetTypeStatic(), [](Object& object, GenericSlowGarbageCollector& collector) {
        const MeshCollider& collider = static_cast<const MeshCollider&>(object);
        MarkInstanceID(collider.GetMaterialID(), collector);
        MarkInstanceID(collider.GetSharedMeshID(), collector);
    });
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kDidModifyMeshDelete, &OnMeshDeleted, Messages::kDidModifyMeshDelete.parameterType);
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kDidModifyMesh, &meshcollider_detail::OnMeshChanged, nullptr);
}

// The manager, the mesh's user list and the body can each refer to this collider; a link left
// behind would dangle after its destruction.
void MeshCollider::UnlinkAll()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->UnpostShapeMessage(m_ErrorMessage);
    m_MeshUser.Unlink();
    if (m_RegisteredBody != nullptr)
        m_RegisteredBody->UnregisterMeshCollider(*this);
}

// There is one message object per collider, so a new text replaces the previous one.
void MeshCollider::PostError(const char* message)
{
    m_ErrorMessage.message = message;
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->PostShapeMessage(m_ErrorMessage);
}

void MeshCollider::CleanupBeforeDestroy()
{
    UnlinkAll();
    Collider::CleanupBeforeDestroy();
}

void MeshCollider::AwakeAfterLoad(int32_t awakeMode)
{
    if (m_Shape != nullptr)
    {
        PxConvexMeshGeometry convex;
        // The kit call returns true only for a convex shape, so a mismatch means the loaded flag
        // changed and the shape must be rebuilt.
        if (m_Convex != m_Shape->getConvexMeshGeometry(convex))
            SetConvex(m_Convex);
        // The rebuild may have ended without a shape, hence the second test. The two setters then
        // compare the loaded values with those the shape was built from.
        if (m_Shape != nullptr)
        {
            SetSharedMesh(m_Mesh);
            SetSkinWidth(m_SkinWidth);
        }
    }
    Collider::AwakeAfterLoad(awakeMode);
}

void MeshCollider::CheckConsistency()
{
    Collider::CheckConsistency();
    m_SkinWidth = meshcollider_detail::ClampSkinWidth(m_SkinWidth);
}

void MeshCollider::ResetToDefaults()
{
    // Only an empty mesh reference is filled from the MeshFilter; a mesh already chosen survives
    // the reset.
    if (GetGameObjectPtr() != nullptr && m_Mesh == 0)
        if (const MeshFilter* filter = GetGameObject().QueryComponent<MeshFilter>())
            if (filter->GetSharedMeshID() != m_Mesh)
            {
                m_Mesh = filter->GetSharedMeshID();
                if (GetGameObject().IsActive())
                    Create(nullptr);
            }
    m_Convex = false;
    m_InflateMesh = false;
    m_SkinWidth = 0.01f;
    // Keeps SetSharedMesh from skipping the next call just because the id is the same.
    m_MeshChanged = true;
}

Mesh* MeshCollider::GetSharedMesh() const { return PPtr<Mesh>::Dereference(m_Mesh); }

void MeshCollider::SetIsTrigger(bool trigger)
{
    // This check and the one in SetConvex guard the same rule from both sides: a concave collider
    // must be made convex before it can become a trigger, and a trigger must be switched off
    // before it can become concave.
    if (trigger && !m_Convex)
    {
        ErrorStringObject(meshcollider_detail::kConcaveTrigger, GetInstanceID());
        return;
    }
    Collider::SetIsTrigger(trigger);
}

void MeshCollider::SetConvex(bool convex)
{
    if (!convex && GetIsTrigger())
    {
        ErrorStringObject(meshcollider_detail::kConcaveTrigger, GetInstanceID());
        return;
    }
    m_Convex = convex;
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
        Create(nullptr);
}

void MeshCollider::SetSharedMesh(int32_t meshInstanceID)
{
    // The same id is skipped only if a shape exists and the mesh has not changed, so a failed
    // creation is tried again.
    if (meshInstanceID == m_MeshUsed && m_Shape != nullptr && !m_MeshChanged)
        return;
    m_Mesh = meshInstanceID;
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive() && GetEnabled())
        Create(nullptr);
}

void MeshCollider::SetSkinWidth(float width)
{
    m_SkinWidth = meshcollider_detail::ClampSkinWidth(width);
    // The width matters only to an inflated convex mesh, so other colliders just store it.
    if (m_Convex && m_InflateMesh && m_SkinWidth != m_SkinWidthUsed && GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
        Create(nullptr);
}

// Returns the kit mesh this collider owns, or null if there is no shape or the mesh belongs to the
// Mesh object.
void* MeshCollider::GetPrivateKitMesh() const
{
    if (m_Shape == nullptr || m_SharedMesh)
        return nullptr;
    PxConvexMeshGeometry convex;
    if (m_Shape->getConvexMeshGeometry(convex))
        return HandleFromKitObject(convex.convexMesh);
    PxTriangleMeshGeometry triangles;
    if (m_Shape->getTriangleMeshGeometry(triangles))
        return HandleFromKitObject(triangles.triangleMesh);
    return nullptr;
}

void* MeshCollider::GetKitMesh(Vector3f& scale, bool& shared)
{
    using namespace meshcollider_detail;
    Mesh* mesh = GetSharedMesh();
    if (mesh == nullptr || mesh->GetVertexCount() == 0 || mesh->GetPrimitiveCount() == 0)
        return nullptr;
    const Transform& transform = *GetTransformPtr();
    const uint32_t transformType = transform.GetWorldScaleKind();
    const Matrix3x3f scaleMatrix = transform.GetWorldScaleMatrix();
    if (m_InflateMesh)
        m_SkinWidthUsed = m_SkinWidth;
    // Must be read while m_SharedMesh still describes the old shape; the callers update that flag
    // only after this method returns.
    void* previous = GetPrivateKitMesh();
    void* made = nullptr;
    if (m_InflateMesh || NeedsBakedScale(transformType, scaleMatrix) || mesh->GetCookPerCollider())
    {
        // Cooking needs the mesh's own data, so a mesh that is not readable ends here without a
        // kit mesh.
        if (!mesh->GetIsReadable())
        {
            ErrorStringObject("This MeshCollider requires the mesh to be marked as readable in order to be usable with the given transform.",
                              GetInstanceID());
            return nullptr;
        }
        const Matrix4x4f matrix(scaleMatrix);
        made = CreateCollisionMesh(*mesh, m_Convex, m_InflateMesh, &matrix, int32_t(transformType), m_SkinWidth);
        shared = false;
        // The scale matrix already went into the cooking; passing it on again would scale the
        // shape twice.
        scale = Vector3f(1, 1, 1);
    }
    else
    {
        // A shared mesh stays unscaled and the shape carries the diagonal instead, so colliders of
        // different sizes can use one cooked mesh.
        scale = Vector3f(scaleMatrix.Get(0, 0), scaleMatrix.Get(1, 1), scaleMatrix.Get(2, 2));
        made = m_Convex ? mesh->GetConvexCollisionMesh() : mesh->GetTriangleCollisionMesh();
        shared = true;
    }
    // If nothing new was made, the old mesh is kept, because ScaleChanged then leaves the shape as
    // it is.
    if (previous != nullptr && made != nullptr)
        KitObjectFromHandle(previous)->release(); // the shape keeps its own reference until it changes
    return made;
}

void MeshCollider::Create(const Rigidbody* ignoreBody)
{
    if (m_Shape != nullptr)
        Cleanup();
    if (GetPhysicsObject() == nullptr)
        return;
    m_MeshUsed = m_Mesh;
    m_InflateUsed = m_InflateMesh;
    Vector3f scale;
    bool shared = false;
    void* kitMesh = GetKitMesh(scale, shared);
    if (kitMesh == nullptr)
        return;
    m_SharedMesh = shared;
    if (Mesh* mesh = GetSharedMesh())
    {
        // Without a shape Create skips Cleanup, so the link from an earlier refused attempt may
        // still be in place. The error message is withdrawn below for the same reason.
        m_MeshUser.Unlink();
        mesh->GetObjectUsers().AddUser(m_MeshUser);
    }
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->UnpostShapeMessage(m_ErrorMessage);
    const PxMeshScale meshScale(ToKit(scale), PxQuat());
    if (m_Convex)
        CreateWithGeometry(PxConvexMeshGeometry(ConvexMeshFromHandle(kitMesh), meshScale), ignoreBody);
    else
    {
        Rigidbody* body = FindNewAttachedRigidbody(ignoreBody);
        // Registered before the kinematic test, so a collider refused because of its body is known
        // to that body too.
        if (body != nullptr)
            body->RegisterMeshCollider(*this);
        if (body != nullptr && !body->GetIsKinematic())
            PostError("Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported in Orvex 5.\nIf you want to use a non-convex "
                      "mesh either make the Rigidbody kinematic or remove the Rigidbody component.");
        else if (GetIsTrigger())
            PostError("Non-convex MeshCollider cannot be used as a trigger in Orvex 5.\nIf you want to use this mesh as a trigger you have to "
                      "make the MeshCollider convex.");
        else
            CreateWithGeometry(PxTriangleMeshGeometry(TriangleMeshFromHandle(kitMesh), meshScale), ignoreBody);
    }
    // A private mesh no shape took is the collider's alone.
    if (m_Shape == nullptr && !shared)
        KitObjectFromHandle(kitMesh)->release();
    m_MeshChanged = false;
}

void MeshCollider::ScaleChanged()
{
    // Swaps mesh and scale inside the existing shape instead of rebuilding it. The mesh may change
    // between shared and private on the way, for instance when a scale turns from (1, 1, 1) to a
    // mirrored one.
    if (m_Shape == nullptr)
        return;
    Vector3f scale;
    bool shared = false;
    void* kitMesh = GetKitMesh(scale, shared);
    if (kitMesh == nullptr)
    {
        LogMessage("Setting scale failed, ignoring request. Please check all scaling axes are non-zero.", 0, __FILE__, __LINE__,
                   kLogModeScriptingWarning, GetInstanceID());
        return;
    }
    m_SharedMesh = shared;
    PxConvexMeshGeometry convex;
    PxTriangleMeshGeometry triangles;
    if (m_Shape->getConvexMeshGeometry(convex))
    {
        convex.scale.scale = ToKit(scale);
        convex.convexMesh = ConvexMeshFromHandle(kitMesh);
        // The shape takes its reference to the new mesh here and gives up the old one, which
        // GetKitMesh has already released on the collider's side.
        m_Shape->setGeometry(convex);
    }
    else if (m_Shape->getTriangleMeshGeometry(triangles))
    {
        triangles.scale.scale = ToKit(scale);
        triangles.triangleMesh = TriangleMeshFromHandle(kitMesh);
        m_Shape->setGeometry(triangles);
    }
}

void MeshCollider::Cleanup()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->UnpostShapeMessage(m_ErrorMessage);
    m_MeshUser.Unlink();
    if (m_RegisteredBody != nullptr)
        m_RegisteredBody->UnregisterMeshCollider(*this);
    // A private mesh lives as long as the shape that uses it.
    void* privateMesh = GetPrivateKitMesh();
    Collider::Cleanup();
    if (privateMesh != nullptr)
        KitObjectFromHandle(privateMesh)->release();
    m_MeshChanged = false;
}

void MeshCollider::TransformChanged(uint32_t mask)
{
    Collider::TransformChanged(mask);
    // A collider without a shape tries again on each transform change while active and enabled,
    // because a new scale may succeed where the last one failed.
    if (m_Shape == nullptr)
    {
        if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive() && GetEnabled())
            Create(nullptr);
        return;
    }
    ApplyTransformChangeToShape(mask, false);
}

template<class TransferFunction>
void MeshCollider::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    Collider::Transfer(transfer);
    transfer.Transfer(m_Convex, "m_Convex");
    transfer.Transfer(m_InflateMesh, "m_InflateMesh");
    // Pads after the two flags so that the float behind them is aligned.
    transfer.Align();
    transfer.Transfer(m_SkinWidth, "m_SkinWidth");
    // The id goes through a PPtr and back, so a loaded reference ends up in m_Mesh.
    PPtr<Mesh> mesh(m_Mesh);
    transfer.Transfer(mesh, "m_Mesh");
    m_Mesh = mesh.GetInstanceID();
}

ORVEX_DEFINE_BINARY_TRANSFERS(MeshCollider)
