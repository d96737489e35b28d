// The renderer component: the part of every drawing component (mesh, skinned mesh, sprite,
// trail, line, particle and billboard renderers) that lives on a game object: its materials,
// its static batch placement and its membership of the renderer scene, which it joins while it
// is enabled on an active game object. Its second base, BaseRenderer, is what culling and the
// render loops read. Main thread.
//
// Done here: the material list, the static batch fields and submesh mapping, the enabled flag
// and scene membership, world data taken from the transform, visibility messages, the stored
// enabled flag and materials. Not done here: the rest of the stored form (lighting, probes,
// sorting and static batch fields), the renderer update system's transform jobs.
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

    // ---- Stored form: the component's fields, "m_Enabled", "m_Materials"; the subclasses'
    // fields follow.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;

    // ---- Component
    void AwakeAfterLoad(int32_t awakeMode) override;
    void Deactivate(int32_t operation) override;
    bool SupportsEnabledFlag() const override { return true; }
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override;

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

    bool IsInScene() const { return GetSceneIndex() != -1; }

protected:
    // Called when the renderer joined or left the scene.
    virtual void OnAddedToScene() {}
    virtual void OnRemovedFromScene() {}

private:
    void UpdateSceneMembership();
    void AddToScene();
    void RemoveFromScene();

    dynamic_array<int32_t> m_Materials;
    bool m_Enabled = true;
    bool m_HasTransformInfo = false;
};

// Registers Renderer; the concrete renderers register themselves after it.
void RegisterRendererClasses();
