// The renderer component: the part of every drawing component (mesh, skinned mesh, sprite,
// trail, line, particle and billboard renderers) that lives on a game object: its materials,
// its static batch placement and its membership of the renderer scene, which it joins while it
// is enabled on an active game object. Its second base, BaseRenderer, is what culling and the
// render loops read. Main thread.
//
// Done here: the material list, the static batch fields and submesh mapping, the enabled flag
// and scene membership, world data taken from the transform, visibility messages, the stored
// form (the renderer's fields after the component's; the concrete renderers append theirs).
// Not done here: sorting by layer name, the renderer update system that runs the renderers'
// transform change jobs (the mesh renderer's job is MeshRendererTransformChangeJob).
#pragma once

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Objects/Component.h"

class Material;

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
    void Deactivate(int32_t operation) override;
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
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    int32_t GetLayer() const override;
    int32_t GetMaterialCount() const override { return static_cast<int32_t>(m_Materials.size()); }
    int32_t GetMaterial(int32_t index) const override { return m_Materials[index]; }
    // Statically batched: first submesh + index, the indices past the batch's submeshes taking
    // its last one.
    int32_t GetSubsetIndex(int32_t materialIndex) const override;
    int32_t GetRendererInstanceID() const override { return GetInstanceID(); }
    int32_t GetOwnerGameObjectID() const override { return GetGameObjectInstanceID(); }
    const GameObject* GetOwnerGameObject() const override { return GetGameObjectPtr(); }

    // ---- Materials: slots keep their material instance IDs, new ones are empty (0).
    void ResizeMaterials(int32_t count);
    void SetMaterialCount(int32_t count) { ResizeMaterials(count); }
    void SetMaterial(Material* material, int32_t index);
    void SetMaterialID(int32_t materialID, int32_t index);

    // ---- Static batching ("m_StaticBatchInfo").
    void SetStaticBatchInfo(uint16_t firstSubMesh, uint16_t subMeshCount);
    void ClearStaticBatchInfo() { SetStaticBatchInfo(0, 0); }
    bool IsStaticBatched() const { return m_RendererData.node.staticBatchSubMeshCount != 0; }
    uint16_t GetStaticBatchFirstSubMesh() const { return m_RendererData.node.staticBatchFirstSubMesh; }
    uint16_t GetStaticBatchSubMeshCount() const { return m_RendererData.node.staticBatchSubMeshCount; }

    // Takes the world matrix, transform type and world bounds from the transform and the local
    // bounds; kept the previous frame's matrix when the renderer had data before.
    void UpdateTransformInfo();
    void SetLocalAABB(const AABB& bounds);
    // A transform change job's result: the world matrix, its type and the world bounds; the
    // previous frame's matrix moves on once per frame (the first update makes it the new one).
    void ApplyWorldMatrix(const Matrix4x4f& world, int32_t frame);
    int32_t GetLastUpdateFrame() const { return m_LastUpdateFrame; }

    bool IsInScene() const { return GetSceneIndex() != -1; }

    int32_t GetStaticBatchRootID() const { return m_StaticBatchRoot; }
    void SetStaticBatchRootID(int32_t transformID) { m_StaticBatchRoot = transformID; }
    int32_t GetSortingLayerID() const { return m_SortingLayerID; }
    // Layer value and order inside it, both packed into the sorting key.
    int16_t GetSortingLayer() const;
    int16_t GetSortingOrder() const;
    void SetSorting(int16_t layer, int16_t order);

protected:
    // Called when the renderer joined or left the scene.
    virtual void OnAddedToScene() {}
    virtual void OnRemovedFromScene() {}

protected:
    // The renderer's fields, in every back end's one list; the concrete renderers append theirs.
    // Instantiated for the six transfer kinds in Renderer.cpp.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void UpdateSceneMembership();
    void AddToScene();
    void RemoveFromScene();

    dynamic_array<int32_t> m_Materials;
    bool m_Enabled = true;
    bool m_HasTransformInfo = false;
    int32_t m_StaticBatchRoot = 0; // transform instance ID
    int32_t m_LastUpdateFrame = -1; // -1: never updated by a transform change job
    int32_t m_SortingLayerID = 0;
};

// Registers Renderer; the concrete renderers register themselves after it.
void RegisterRendererClasses();
