// MeshCollider: a Collider whose kit geometry is built from a Mesh asset, as a convex hull or a
// triangle mesh. Unscaled and axis-aligned scaled colliders share the mesh's own cooked kit
// meshes through a mesh scale; skewed, mirrored or inflated ones cook a private copy with the
// scale baked in. A triangle mesh is refused on a non-kinematic body and as a trigger. Main
// thread.
#pragma once

#include "Runtime/Objects/ObjectUserList.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/PhysicsManager.h"

class Mesh;

class MeshCollider : public Collider
{
    ORVEX_DECLARE_OBJECT_CLASS(MeshCollider, Collider)
public:
    static constexpr int32_t kClassID = 64;

    explicit MeshCollider(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~MeshCollider() override;

    static void InitializeClass();

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    // Version 2: the Collider fields, "m_Convex", "m_InflateMesh" (aligned), "m_SkinWidth",
    // "m_Mesh".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Refuses a trigger on a non-convex collider.
    void SetIsTrigger(bool trigger) override;
    void Create(const Rigidbody* ignoreBody) override;
    void ScaleChanged() override;
    void Cleanup() override;
    void TransformChanged(uint32_t mask) override;

    bool GetConvex() const { return m_Convex; }
    void SetConvex(bool convex);
    Mesh* GetSharedMesh() const;
    int32_t GetSharedMeshID() const { return m_Mesh; }
    void SetSharedMesh(int32_t meshInstanceID);
    bool GetInflateMesh() const { return m_InflateMesh; }
    void SetInflateMesh(bool inflate) { m_InflateMesh = inflate; }
    float GetSkinWidth() const { return m_SkinWidth; }
    void SetSkinWidth(float width);

    // Whether the shape uses the mesh's shared kit mesh (never released here).
    bool UsesSharedMesh() const { return m_SharedMesh; }
    const PendingShapeMessage& GetErrorMessage() const { return m_ErrorMessage; }
    void OnMeshModified() { m_MeshChanged = true; }

    // The body whose registered mesh colliders list holds this one (set by the body).
    Rigidbody* GetRegisteredBody() const { return m_RegisteredBody; }
    void SetRegisteredBody(Rigidbody* body) { m_RegisteredBody = body; }

private:
    // The kit mesh handle for the current mesh and scale; null when none can be had.
    void* GetKitMesh(Vector3f& scale, bool& shared);
    // The shape's own private kit mesh, or null when it is shared or there is no shape.
    void* GetPrivateKitMesh() const;
    void UnlinkAll();
    void PostError(const char* message);

    bool m_Convex = false;
    bool m_SharedMesh = false;
    int32_t m_Mesh = 0;
    int32_t m_MeshUsed = 0;
    ObjectUserLink m_MeshUser;
    Rigidbody* m_RegisteredBody = nullptr;
    PendingShapeMessage m_ErrorMessage;
    bool m_MeshChanged = true;
    bool m_InflateMesh = false;
    bool m_InflateUsed = false;
    float m_SkinWidth = 0.01f;
    float m_SkinWidthUsed = 0.0f;
};
