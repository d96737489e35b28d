// Transform: the hierarchy data the object model walks (parent, ordered children, owning
// game object, the place in its transform hierarchy) and the local and world pose
// operations its callers use. This library keeps the links and the local values in the
// transform itself; the transform hierarchy (the packed per-root node storage and change
// dispatch) completes these same operations. Main thread.
#pragma once

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Objects/Component.h"

class TransformHierarchy;

// The transform's place in its hierarchy (null hierarchy: none built).
struct TransformAccess
{
    TransformHierarchy* hierarchy = nullptr;
    int32_t index = -1;
};

class Transform : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(Transform, Component)
public:
    explicit Transform(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Transform() override;

    void ResetToDefaults() override;
    // Run on a transform that has just replaced a game object's previous transform.
    virtual void ResetReplacement() {}

    Transform* GetParent() const { return m_Father; }
    size_t GetChildrenCount() const { return m_Children.size(); }
    Transform& GetChild(size_t index) const { return *m_Children[index]; }
    dynamic_array<Transform*>& GetChildrenInternal() { return m_Children; }
    const dynamic_array<Transform*>& GetChildrenInternal() const { return m_Children; }
    void SetParentInternal(Transform* parent) { m_Father = parent; }
    TransformAccess GetTransformAccess() const { return m_Access; }

    Vector3f GetLocalPosition() const { return m_LocalPosition; }
    Quaternionf GetLocalRotation() const { return m_LocalRotation; }
    Vector3f GetLocalScale() const { return m_LocalScale; }
    void SetLocalPosition(const Vector3f& position) { m_LocalPosition = position; }
    void SetLocalRotation(const Quaternionf& rotation) { m_LocalRotation = rotation; }
    void SetLocalScale(const Vector3f& scale) { m_LocalScale = scale; }

    Matrix4x4f GetLocalToWorldMatrix() const;
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    Vector3f GetWorldScaleLossy() const;
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    void SetWorldPose(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);

    Transform* GetRoot();
    Transform* EnsureHierarchy();
    void RebuildHierarchy();
    void FlushHierarchyToFields();

    // Takes the transform out of its parent's child list (no effect at a root).
    void DetachFromParent(bool notify);
    // Re-parents (null: becomes a root) and lets the moved game object follow its new
    // parent's activity. Refuses (false) a parent inside the transform's own subtree.
    bool SetParent(Transform* parent);
    bool IsChildOrSameTransform(const Transform* other) const;

private:
    Transform* m_Father;
    dynamic_array<Transform*> m_Children;
    TransformAccess m_Access;
    Vector3f m_LocalPosition;
    Quaternionf m_LocalRotation;
    Vector3f m_LocalScale;
};


Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v);
