// The renderer component: the part of every drawing component (mesh, skinned mesh, sprite,
// trail, line, particle and billboard renderers) that lives on a game object: its materials,
// its static batch placement and its membership of the culling scene, which it joins while it
// is enabled on an active game object. Its second base, BaseRenderer, is what culling and the
// render loops read. Main thread (the transform update runs in job batches while the main
// thread waits, RendererSceneUpdate.h).
//
// Done here: the material list, the static batch fields and submesh mapping, the enabled flag
// and scene membership (deferred while the scene is locked), the transform state recomputed
// through the kind's update function (in batches, or on demand), the visibility messages and
// object events, the stored form (the renderer's fields after the component's; the concrete
// renderers append theirs), the renderer bounds services of the object model.
// Not done here: sorting by layer name and sorting groups, the identity transform game object
// (a static batch without its root is placed in world space directly), the script-facing calls
// (registered by the bindings).
#pragma once

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Objects/Component.h"

class Material;
struct RendererUpdateData;

class Renderer : public Component, public BaseRenderer
{
    ORVEX_DECLARE_OBJECT_CLASS(Renderer, Component)
public:
    static constexpr int32_t kClassID = 25;

    Renderer(MemLabelIdentifier label, ObjectCreationMode mode, RendererType type);
    // Pure: only the concrete renderers are made.
    ~Renderer() override = 0;

    // ---- Component
    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    // A renderer added in the editor starts with one empty material slot.
    void ResetFromContext() override;
    // Leaves the LOD group that lists it.
    void CleanupBeforeDestroy() override;
    void Deactivate(int32_t operation) override;
    void ApplyMessageMask(uint32_t mask) override;
    bool SupportsEnabledFlag() const override { return true; }
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override;

    // ---- Stored form: every back end reads and writes the one field list.
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;

    // ---- BaseRenderer
    // Sets the visible bit, fires object event 0 and sends "OnBecameVisible".
    void NotifyVisible() override;
    // Clears it, sends "OnBecameInvisible" and fires object event 1.
    void NotifyInvisible() override;
    int32_t GetLayer() const override;
    int32_t GetMaterialCount() const override { return static_cast<int32_t>(m_Materials.size()); }
    int32_t GetMaterial(int32_t index) const override { return m_Materials[index]; }
    // First submesh + index; statically batched, the indices past the batch's submeshes take
    // its last one.
    int32_t GetSubsetIndex(int32_t materialIndex) const override;
    int32_t GetRendererInstanceID() const override { return GetInstanceID(); }
    int32_t GetOwnerGameObjectID() const override { return GetGameObjectInstanceID(); }
    const GameObject* GetOwnerGameObject() const override { return GetGameObjectPtr(); }

    // ---- Materials: slots keep their material instance IDs, new ones are empty (0). A new
    // count also bounds the static batch's submesh count and marks the bounds changed.
    void ResizeMaterials(int32_t count);
    void SetMaterialCount(int32_t count) { ResizeMaterials(count); }
    void SetMaterial(Material* material, int32_t index);
    void SetMaterialID(int32_t materialID, int32_t index);
    // The material this renderer owns for the slot, made on first use: a copy (named
    // "<source> (Instance)") of the slot's material, or of the default material for an empty
    // slot or one past the end (the list grows to hold it). Flag bit 0: allowed outside play.
    Material* GetMaterialInstance(int32_t index, int32_t flags);

    // ---- Custom properties (copy on write: render nodes share the sheet they were filled with)
    // The renderer's own unshared sheet: kept when it holds the only reference, else a copy.
    ShaderPropertySheet* GetPropertySheetForWrite();
    // Copies the properties in, unless the renderer's sheet already has the same hash.
    void SetPropertyBlock(const ShaderPropertySheet& properties);
    void ClearPropertyBlock() { SetCustomProperties(nullptr); }

    // ---- Static batching ("m_StaticBatchInfo").
    void SetStaticBatchInfo(uint16_t firstSubMesh, uint16_t subMeshCount);
    void ClearStaticBatchInfo();
    bool IsStaticBatched() const { return m_RendererData.node.staticBatchSubMeshCount != 0; }
    uint16_t GetStaticBatchFirstSubMesh() const { return m_RendererData.node.staticBatchFirstSubMesh; }
    uint16_t GetStaticBatchSubMeshCount() const { return m_RendererData.node.staticBatchSubMeshCount; }

    // ---- Transform state
    // Recomputes the transform state now through the kind's update function, pending change or
    // not (tools and tests that place renderers without running a frame).
    void UpdateTransformInfo();
    // Stores the local bounds; the world bounds follow at the next update.
    void SetLocalAABB(const AABB& bounds);
    // Recomputes the state when the transform has a pending change for the kind (or is not
    // watched: a renderer outside the scene is recomputed on every query).
    void EnsureTransformStateCurrent();
    AABB GetWorldBounds();
    AABB GetLocalBounds();
    const RendererData& GetTransformState();
    // Marks the transform changed for the renderer systems, so the next update recomputes the
    // state (after bounds or material-dependent data changed).
    void MarkTransformDirty();
    void MarkTransformDirtyIfInScene();
    // The kind update's contract for this renderer: the world matrix of the render transform,
    // the world bounds, the transform type; the previous matrix moves on once per update frame
    // (the first update after entering the scene makes it the new one); the node bounds at the
    // renderer's handle. Runs on job threads. A kind whose world matrix is not its render
    // transform's (billboards keep scale and translation only) overrides it.
    virtual void ApplyTransformUpdate(const RendererUpdateData& data);
    // The game object's transform; statically batched, the batch root's, or, when that root is
    // gone, the hidden identity transform at the origin (world space; null before the engine
    // made it).
    Transform* GetRenderTransform() const;
    // The render transform's local-to-world matrix; the identity without one.
    Matrix4x4f GetRenderWorldMatrix() const;

    // ---- Scene membership
    bool IsInScene() const { return GetSceneIndex() != -1; }
    // Visible to a camera this frame and in the scene (the animation system animates only these).
    bool IsVisibleInScene() const { return IsVisible() && IsInScene(); }
    // In the scene exactly when enabled on an active game object.
    void RefreshSceneMembership();
    // After loading, and for renderers whose scene change the locked scene deferred.
    void RefreshRenderState();
    void AddToScene();
    void RemoveFromScene();
    // The sorting key from the stored layer and order.
    void UpdateSortingKey();
    // The node's LOD data: its group's record index and the mask of the levels listing it (0
    // and 0 outside a group).
    void UpdateSceneNodeLOD();

    int32_t GetStaticBatchRootID() const override { return m_StaticBatchRoot; }
    void SetStaticBatchRootID(int32_t transformID) { m_StaticBatchRoot = transformID; }
    int32_t GetSortingLayerID() const { return m_SortingLayerID; }
    // The unique ID of the layer the renderer sorts by now (its layer value), 0 when that value
    // names no layer; the stored ID may be stale after layers were removed.
    int32_t GetSortingLayerUniqueID() const;
    // Layer value and order inside it, both packed into the sorting key.
    int16_t GetSortingLayer() const;
    int16_t GetSortingOrder() const;
    void SetSorting(int16_t layer, int16_t order);

protected:
    // Called when the renderer joined or left the scene.
    virtual void OnAddedToScene() {}
    virtual void OnRemovedFromScene() {}
    // The transform update's two halves: the world matrix with the previous one moved on once
    // per update frame, and the world bounds stored at the renderer's scene handle. True when
    // this update is the first of its frame, the renderer's first update included (the previous
    // matrix is then the current one).
    bool ApplyWorldMatrix(const Matrix4x4f& world, int32_t frame);
    void StoreNodeBounds(const RendererUpdateData& data) const;
    // A kind whose bounds are kept in world space: the world box, and the local one it makes
    // under the world matrix (the box of its image through the inverse).
    void SetWorldAndLocalBounds(const AABB& worldBox, const Matrix4x4f& world);

protected:
    // The renderer's fields, in every back end's one list; the concrete renderers append theirs.
    // Instantiated for the six transfer kinds in Renderer.cpp.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    static void InitializeClass();
    // After graphics start: makes the hidden identity transform (see GetRenderTransform).
    static void PostInitializeClass();
    static void CleanupClass();
    friend void RegisterRendererClasses();
    void LeaveRendererScene();

    // The small fields first: they fill the padding after the renderer base's last flag, 8
    // bytes less per renderer.
    bool m_Enabled = true;
    int32_t m_StaticBatchRoot = 0; // transform instance ID
    int32_t m_SortingLayerID = 0;
    // The game object this renderer is counted under while in the scene (0: not counted). A
    // read can point the component at another game object meanwhile; the count it added must
    // still be the one it takes back.
    int32_t m_CountedGameObjectID = 0;
    dynamic_array<int32_t> m_Materials;
};

// Sorting groups: run for a renderer in a group when its sorting key changes, and for every
// renderer of a game object whose transform got a new parent (only game objects with a renderer
// in the scene are watched). Installed by the sorting groups; none: nothing runs.
typedef void (*RendererSortingGroupHook)(Renderer& renderer);
void SetRendererSortingGroupHook(RendererSortingGroupHook hook);
// Whether the transform's re-parenting is watched for its renderers.
bool IsRendererReparentWatched(const Transform& transform);

// Registers Renderer; the concrete renderers register themselves after it. Its class
// initialisation gives the component renderer kinds the shared transform update (a kind may
// register its own after) and installs the renderer bounds services of the object model.
void RegisterRendererClasses();
