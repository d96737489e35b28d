// Transform: the component that gives every game object its place in a tree (father, ordered
// children, scene root link) and its local placement. The live values of a whole tree sit in
// one TransformHierarchy; the transform keeps a serialized copy that is live only while it has
// no storage. World-space values are never cached: every world query walks the parent chain.
// Setters do nothing, not even notify, when the value did not change. Main thread.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformRootLink.h"

class OrvexScene;
class Transform;


// What the scene manager tells transforms. A scene keeps its root list; a root carries a pointer
// back to the scene whose list holds it. `joinRoots` links a transform into a scene's list (and
// sets the pointer), `leaveRoots` unlinks it; a loaded root joins the scene being loaded, else the
// active one; `replaceRoot` puts one transform in another's place in the list (a game object
// whose transform is replaced stays where it was). Without hooks roots join no scene.
struct TransformSceneHooks
{
    void (*joinRoots)(OrvexScene* scene, Transform& transform) = nullptr;
    void (*leaveRoots)(OrvexScene* scene, Transform& transform) = nullptr;
    void (*replaceRoot)(OrvexScene* scene, Transform& old, Transform& replacement) = nullptr;
    OrvexScene* (*sceneForLoadedRoot)() = nullptr;
    OrvexScene* (*activeScene)() = nullptr;
};
void SetTransformSceneHooks(const TransformSceneHooks& hooks);
const TransformSceneHooks& GetTransformSceneHooks();

// Re-parenting options of SetParent.
enum SetParentOption : uint32_t
{
    kSetParentKeepLocal = 0,
    kSetParentWorldPositionStays = 1,
    kSetParentLocalValues = 2,
};

class Transform : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(Transform, Component)
public:
    explicit Transform(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Transform() override;

    static void InitializeClass();
    static void CleanupClass();

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    uint32_t ComputeMessageMask() const override;
    void ApplyMessageMask(uint32_t mask) override;
    void Deactivate(int32_t) override {}
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;
    void TransferSafeRead(transfer::SafeRead& t) override;
    // Slot 30: the layout defaults (a rect transform's anchors and size); nothing here.
    virtual void ResetLayoutDefaults() {}
    // Run on a transform that has just replaced a game object's previous transform.
    virtual void ResetReplacement() {}

    // Tree links.
    Transform* GetParent() const { return m_Father; }
    size_t GetChildrenCount() const { return m_Children.size(); }
    Transform& GetChild(size_t index) const { return *m_Children[index]; }
    dynamic_array<Transform*>& GetChildrenInternal() { return m_Children; }
    const dynamic_array<Transform*>& GetChildrenInternal() const { return m_Children; }
    // Direct link edits; storage follows with RebuildHierarchy.
    void SetParentInternal(Transform* parent) { m_Father = parent; }
    TransformAccess GetTransformAccess() const { return m_Access; }
    void SetTransformAccessInternal(const TransformAccess& access) { m_Access = access; }
    bool HasHierarchy() const { return m_Access.hierarchy != nullptr; }

    // The serialized copy.
    Vector3f& SerializedPosition() { return m_LocalPosition; }
    Quaternionf& SerializedRotation() { return m_LocalRotation; }
    Vector3f& SerializedScale() { return m_LocalScale; }
    void WriteBackToSerialized();

    // Local values.
    Vector3f GetLocalPosition() const;
    Quaternionf GetLocalRotation() const;
    Vector3f GetLocalScale() const;
    Vector3f GetLocalEulerAngles(RotationOrder order = kRotationOrderDefault) const;

    // World values and conversions.
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    Vector3f GetLossyScale() const;
    Vector3f GetWorldScaleLossy() const { return GetLossyScale(); }
    Matrix3x3f GetWorldScaleMatrix() const;
    Matrix4x4f GetLocalToWorldMatrix() const;
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    Vector3f TransformPoint(const Vector3f& v) const;
    Vector3f InverseTransformPoint(const Vector3f& v) const;
    Vector3f TransformDirection(const Vector3f& v) const;
    Vector3f InverseTransformDirection(const Vector3f& v) const;
    Vector3f TransformVector(const Vector3f& v) const;
    uint32_t GetWorldScaleKind() const;

    // Setters with notification.
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    void SetLocalPositionRotationScale(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    void SetLocalEulerAngles(const Vector3f& degrees, RotationOrder order = kRotationOrderDefault);
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    void RotateAround(const Vector3f& worldAxis, float radians);
    void SetPositionForLocalPoint(const Vector3f& worldPoint, const Vector3f& localPoint);
    // World placement (position, rotation, lossy scale taken into the father's space).
    void SetWorldPose(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);

    // Setters for systems that batch their writes.
    void SetLocalPositionDeferred(const Vector3f& position);
    void SetLocalRotationDeferred(const Quaternionf& rotation);
    void SetLocalScaleDeferred(const Vector3f& scale);
    void FlushDeferredChanges(uint32_t extraBits);
    bool SetPositionSilently(const Vector3f& position);
    bool SetRotationSilently(const Quaternionf& rotation);
    bool SetPositionAndRotationSilently(const Vector3f& position, const Quaternionf& rotation);

    // Notification.
    void SetChangedAndDispatch(uint32_t bits);
    // What SetChangedAndDispatch would do, judged without changing anything, so that work which
    // must run later in order (on the main thread) can be skipped where it would do nothing. Only
    // a transform alone in its hierarchy is judged: kChangeDispatchNothing when the dispatch
    // would change nothing and call no handler (components of silencedType, whose handler the
    // caller switches off for the dispatch, count as none), kChangeDispatchQueueOnly when all it
    // would do is queue the hierarchy for the change systems; kChangeDispatchFull otherwise, and
    // for every transform that shares its hierarchy. Any thread, while nothing changes the
    // hierarchy, the game object's components or the message switches.
    enum ChangeDispatchPreview : uint32_t
    {
        kChangeDispatchNothing = 0,
        kChangeDispatchQueueOnly = 1,
        kChangeDispatchFull = 2,
    };
    ChangeDispatchPreview PreviewChangeDispatch(const RuntimeTypeInfo* silencedType) const;
    void SendChangeAndParentMessages(uint32_t bits);
    void BroadcastToSubtree(const MessageIdentifier& message, MessageData& data);
    void BroadcastToSubtree(const MessageIdentifier& message)
    {
        MessageData none;
        BroadcastToSubtree(message, none);
    }

    // Tree queries and edits.
    Transform* GetRoot();
    const Transform* GetRoot() const;
    Transform* EnsureHierarchy();
    // Rebuilds the tree's storage from the links (after direct link edits).
    void RebuildHierarchy();
    void FlushHierarchyToFields() { WriteBackToSerialized(); }
    // Takes the subtree out of its father for destruction (no effect at a root).
    void DetachFromParent(bool removeNodes);
    bool SetParent(Transform* parent, uint32_t options = kSetParentWorldPositionStays);
    bool IsChildOrSameTransform(const Transform* other) const;
    void SetSiblingIndex(int32_t index, bool notify = true);
    int32_t GetSiblingIndex() const;

    // Scene roots.
    OrvexScene* GetSceneInternal() const { return m_Scene; }
    OrvexScene* GetOwningScene() const;
    bool IsInSceneRootList() const { return m_Scene != nullptr; }
    void JoinSceneRoots(OrvexScene* scene);
    void LeaveSceneRoots();
    // This transform takes old's place in old's scene root list (old leaves it).
    void TakeSceneRootPlaceOf(Transform& old);
    // The scene's own bookkeeping: only the scene that links or unlinks the root sets it.
    void SetSceneInternal(OrvexScene* scene) { m_Scene = scene; }
    // The link by which a root sits in its scene's root list (the scene links and unlinks it).
    TransformRootLink& GetSceneRootLink() { return m_SceneRootLink; }
    const TransformRootLink& GetSceneRootLink() const { return m_SceneRootLink; }

    // The hierarchy's fields read through the transform (valid only with storage).
    TransformTRS& NodeTRS() const { return m_Access.hierarchy->localTRS[m_Access.index]; }

    template<class TransferFunction>
    void TransferFields(TransferFunction& transfer);
    // Read references are kept as instance IDs until every object of the load exists; this
    // turns them into the links (CheckConsistency and AwakeAfterLoad call it).
    void ResolveLoadedLinks();

    // Stores and marks without any message; answers whether the value changed.
    bool StoreLocalPosition(const Vector3f& position);
    bool StoreLocalRotation(const Quaternionf& rotation);
    bool StoreLocalScale(const Vector3f& scale);

private:
    bool StoreNormalizedLocalRotation(const Quaternionf& rotation);

    friend class TransformTestAccess;

    TransformAccess m_Access;
    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    dynamic_array<Transform*> m_Children;
    Transform* m_Father;
    TransformRootLink m_SceneRootLink;
    OrvexScene* m_Scene;
    dynamic_array<int32_t> m_LoadedChildIDs;
    int32_t m_LoadedFatherID;
    int32_t m_LoadedGameObjectID;
    bool m_HasLoadedLinks;
};

Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v);

// The quaternion storage rule of every rotation setter: unit length, identity when degenerate.
Quaternionf NormalizeTransformRotation(const Quaternionf& q);
// Half-angle rotation from degrees as the transform setters compute it (polynomial sine).
Quaternionf EulerDegreesToTransformRotation(const Vector3f& degrees, RotationOrder order);

// "OnTransformChanged" to the listening nodes of the subtree, clearing their change bytes.
void SendTransformChanged(TransformHierarchy& hierarchy, uint32_t node, uint32_t bits);

// The field lists; the serialization back ends reach them through the transfer functions
// installed by InstallTransformTransfers (Runtime/Transform/TransformTransfer.h).
struct TransformTransferFunctions
{
    void (*streamedWrite)(Transform&, transfer::StreamedWrite&) = nullptr;
    void (*streamedRead)(Transform&, transfer::StreamedRead&) = nullptr;
    void (*remapPPtr)(Transform&, transfer::RemapPPtr&) = nullptr;
    void (*typeTree)(Transform&, transfer::TypeTree&) = nullptr;
    void (*streamedReadSwapped)(Transform&, transfer::StreamedReadSwapped&) = nullptr;
    void (*safeRead)(Transform&, transfer::SafeRead&) = nullptr;
};
void SetTransformTransferFunctions(const RuntimeTypeInfo* type, const TransformTransferFunctions& functions);
const TransformTransferFunctions* GetTransformTransferFunctions(const RuntimeTypeInfo* type);
