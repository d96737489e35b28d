// The canvas module's three object classes: `UI::Canvas` (a behaviour: the root of canvas UI
// drawing, which lays its RectTransform out over the screen or in front of a camera and keeps
// its renderers' geometry as render items), `UI::CanvasRenderer` (a component: one element's
// mesh, materials, textures, colour and clip rect, copied into its canvas's items on change)
// and `UI::CanvasGroup` (a behaviour that fades and gates a subtree). Enabled, active root
// canvases sit in the CanvasManager in draw order.
// Stands on the player loop (Behaviour), the object model, serialization, cameras, meshes and
// textures. Main thread; a canvas's batch job reads its render items until its fence completes.
#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Objects/AssetUser.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/PlayerLoop/Behaviour.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderData.h"

#include <vector>

class Camera;
class Mesh;
class Texture;
class Transform;

namespace UI
{
enum CanvasRenderMode : int32_t
{
    kRenderModeScreenSpaceOverlay = 0,
    kRenderModeScreenSpaceCamera = 1,
    kRenderModeWorldSpace = 2,
};

class Canvas : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Canvas, Behaviour)
public:
    static constexpr int32_t kClassID = 223;
    static constexpr int16_t kSerializeVersion = 3;

    explicit Canvas(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    // Leaves the list of asset users without telling them (the cleanup step told them).
    ~Canvas() override;

    static void InitializeClass();
    static void CleanupClass();

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // Empties the batch data; batches and renderers are redone at the next update.
    virtual void ReleaseBatches();

    AssetUserList& GetAssetUsers() { return m_AssetUsers; }

    // The effective mode: the root's, except a camera canvas without a live camera is an overlay.
    CanvasRenderMode GetRenderMode() const;
    Canvas* GetParentCanvas() const { return m_ParentCanvas; }
    Canvas& GetRootCanvas();
    const Canvas& GetRootCanvas() const;
    // Walks up while the canvas is nested and does not override sorting.
    const Canvas& GetSortingCanvas() const;
    // The root's camera when it resolves to a live camera.
    Camera* GetRootCamera() const;
    const std::vector<Canvas*>& GetChildren() const { return m_Children; }
    bool IsRemoved() const { return m_Removed != 0; }

    // Script-facing values and setters.
    float GetScaleFactor() const { return GetRootCanvas().m_ScaleFactor; }
    void SetScaleFactor(float value);
    float GetReferencePixelsPerUnit() const { return GetRootCanvas().m_ReferencePixelsPerUnit; }
    void SetReferencePixelsPerUnit(float value);
    bool GetPixelPerfect() const;
    int GetRenderOrder() const;
    bool GetOverrideSorting() const { return m_OverrideSorting; }
    void SetOverrideSorting(bool value);
    int16_t GetSortingOrder() const { return GetSortingCanvas().m_SortingOrder; }
    void SetSortingOrder(int32_t value);
    int32_t GetSortingLayerID() const;
    void SetSortingLayerID(int32_t id);
    int8_t GetTargetDisplay() const { return GetRootCanvas().m_TargetDisplay; }
    bool IsRootCanvas() const { return m_ParentCanvas == nullptr; }
    int16_t GetSortingLayerValue() const { return m_SortingLayerValue; }
    float GetNestedOrder() const { return m_NestedOrder; }
    void SetNestedOrder(float order) { m_NestedOrder = order; }
    // The alpha the canvas draws with: its groups' product times its parent canvas's alpha.
    float GetCanvasAlpha() const { return m_CanvasAlpha; }
    void SetCanvasAlpha(float alpha) { m_CanvasAlpha = alpha; }
    // Child order, as the batches of the parent place the children.
    void SortChildren();
    void MarkBoundsDirtyUp();

    // The camera and world layout of a root canvas; nested and world canvases are left alone.
    void UpdateCanvasRectTransform(bool place);
    void PlaceInFrontOfCamera();
    void UpdateParentCanvas();
    void ApplyOverrideSorting();
    // The batch bounds grown by the children's, cached until something below changes.
    const CanvasBounds& GetCanvasBounds();
    const Matrix4x4f& GetRootWorldToLocal() const { return m_RenderData.rootWorldToLocal; }
    void UpdateRootWorldToLocal();

    CanvasRenderData& GetRenderData() { return m_RenderData; }
    CanvasBatchData& GetBatchData() { return m_BatchData; }
    void SetDirty(uint16_t flags) { m_RenderData.dirtyFlags |= flags; }
    // Waits for the batch job, then drops every renderer slot and render item.
    void DetachRenderers();
    void LeaveCanvasTree();

    // Message handlers.
    void OnTransformChanged(uint32_t changeFlags);
    void OnCanvasHierarchyChanged();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;

    // Serialized.
    int32_t m_RenderMode = kRenderModeWorldSpace;
    PPtr<Camera> m_Camera;
    float m_PlaneDistance = 100;
    bool m_PixelPerfect = false;
    bool m_ReceivesEvents = true;
    bool m_OverrideSorting = false;
    bool m_OverridePixelPerfect = false;
    float m_SortingBucketNormalizedSize = 0;
    int32_t m_AdditionalShaderChannelsFlag = 0;
    int32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    int8_t m_TargetDisplay = 0;

private:
    void AddChild(Canvas& child);
    void RemoveChild(Canvas& child);
    void JoinPlace(Canvas* parent);
    void LeavePlace(Canvas* parent);
    void LookUpSortingLayerValue();
    void BroadcastToOwnSubtree(const MessageIdentifier& message);
    void MarkRenderersTransformChanged(Transform& transform);

    Canvas* m_ParentCanvas = nullptr;
    std::vector<Canvas*> m_Children;
    float m_ScaleFactor = 1;
    float m_ReferencePixelsPerUnit = 100;
    float m_NestedOrder = 0;
    float m_CanvasAlpha = 1;
    CanvasRenderData m_RenderData;
    CanvasBatchData m_BatchData;
    CanvasBounds m_SubtreeBounds;
    uint8_t m_BoundsDirty = 1;
    uint8_t m_Removed = 0;
    float m_PreviousPlaneDistance = 100;
    bool m_PreviousPixelPerfect = false;
    bool m_PreviousOverrideSorting = false;
    float m_PreviousBucketSize = 0;
    int16_t m_SortingLayerValue = 0;
    AssetUserList m_AssetUsers;
};

// The bits of a renderer's dirty word, each naming what the next sync refreshes.
enum CanvasRendererDirtyFlags : uint16_t
{
    kRendererDirtyWorldBounds = 0x001,
    kRendererDirtyMatrix = 0x002,
    kRendererDirtyLocalBounds = 0x004,
    kRendererDirtyMaterials = 0x008,
    kRendererDirtyClipping = 0x010,
    kRendererDirtyMesh = 0x020,
    kRendererDirtyColor = 0x040,
    kRendererDirtyGroupAlpha = 0x080,
    kRendererDirtyItemIndex = 0x100,
    kRendererDirtyCull = 0x200,
    kRendererDirtyEvenInactive = 0x400,
    kRendererDirtyRebuildBatches = 0x800,
};

class CanvasRenderer : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(CanvasRenderer, Component)
public:
    static constexpr int32_t kClassID = 222;

    explicit CanvasRenderer(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}
    ~CanvasRenderer() override;

    static void InitializeClass();

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void BeforeComponentDestroyed() override;

    // Script-facing setters; each ends by queueing the renderer at its canvas.
    void SetColor(const ColorRGBA& color);
    const ColorRGBA& GetColor() const { return m_Color; }
    void EnableRectClipping(const Rectf& rect);
    void DisableRectClipping();
    bool GetHasPopInstruction() const { return m_HasPopInstruction != 0; }
    void SetHasPopInstruction(bool value);
    int GetMaterialCount() const { return static_cast<int>(m_Materials.size()); }
    void SetMaterialCount(int count);
    int GetPopMaterialCount() const { return static_cast<int>(m_PopMaterials.size()); }
    void SetPopMaterialCount(int count);
    void SetMaterial(Object* material, int index);
    void SetPopMaterial(Object* material, int index);
    int32_t GetMaterialID(int index) const { return m_Materials[index]; }
    void SetTexture(Texture* texture);
    void SetAlphaTexture(Texture* texture);
    void SetMesh(Mesh* mesh);
    void Clear();
    bool GetCull() const { return m_Cull != 0; }
    void SetCull(bool value);
    int32_t GetAbsoluteDepth() const { return m_MainSlot.owner != nullptr ? m_MainSlot.absoluteDepth : -1; }
    bool GetHasMoved() const { return (m_DirtyFlags & (kRendererDirtyWorldBounds | kRendererDirtyMatrix | kRendererDirtyLocalBounds | kRendererDirtyEvenInactive)) != 0; }

    // Collection and sync, run by the canvas update.
    void AttachToCanvas(Canvas& canvas);
    void FindCanvas();
    void SyncToRenderItems();
    void UpdateCounts();

    Canvas* GetCanvas() const { return m_Canvas; }
    uint16_t GetDirtyFlags() const { return m_DirtyFlags; }
    const CanvasRendererSlot& GetMainSlot() const { return m_MainSlot; }
    const CanvasRendererSlot& GetPopSlot() const { return m_PopSlot; }
    int32_t GetVertexContribution() const { return m_VertexContribution; }
    int32_t GetIndexContribution() const { return m_IndexContribution; }
    void SetTransformChanged() { m_TransformChanged = 1; }

    // Message handlers.
    void OnTransformChanged(uint32_t changeFlags);
    void OnCanvasGroupChanged();
    void OnCanvasHierarchyChanged();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

private:
    void MarkDirty(uint16_t flags);
    void LeaveCanvas();
    void ReleaseSlot(CanvasRendererSlot& slot);
    void SyncItem(CanvasRenderItem& item, bool pop, uint16_t flags);
    void SetMaterialAt(dynamic_array<int32_t>& materials, Object* material, int index);
    void ResizeMaterials(dynamic_array<int32_t>& materials, int count);

    ColorRGBA m_Color{ 1, 1, 1, 1 };
    SharedMeshData* m_MeshData = nullptr;
    CanvasBounds m_Bounds;
    dynamic_array<SubMesh> m_SubMeshes{ kMemDefault };
    dynamic_array<int32_t> m_Materials{ kMemDefault };
    dynamic_array<int32_t> m_PopMaterials{ kMemDefault };
    int32_t m_TextureID = 0;
    int32_t m_AlphaTextureID = 0;
    float m_TextureInfo[4] = {};
    uint8_t m_AlphaOnlyTexture = 0;
    uint8_t m_Cull = 0;
    uint8_t m_Clipping = 0;
    Rectf m_ClipRect;
    uint16_t m_DirtyFlags = 0;
    uint8_t m_HasPopInstruction = 0;
    Canvas* m_Canvas = nullptr;
    int32_t m_VertexContribution = 0;
    int32_t m_IndexContribution = 0;
    uint8_t m_TransformChanged = 0;
    CanvasRendererSlot m_MainSlot;
    CanvasRendererSlot m_PopSlot;
};

class CanvasGroup : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(CanvasGroup, Behaviour)
public:
    static constexpr int32_t kClassID = 225;

    explicit CanvasGroup(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Behaviour(label, mode) {}

    static void InitializeClass();

    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void AddToManager() override { NotifyCanvasGroupChanged(); }
    void RemoveFromManager() override { NotifyCanvasGroupChanged(); }

    float GetAlpha() const { return m_Alpha; }
    void SetAlpha(float alpha);
    bool GetInteractable() const { return m_Interactable; }
    void SetInteractable(bool value);
    bool GetBlocksRaycasts() const { return m_BlocksRaycasts; }
    void SetBlocksRaycasts(bool value);
    bool GetIgnoreParentGroups() const { return m_IgnoreParentGroups; }
    void SetIgnoreParentGroups(bool value) { m_IgnoreParentGroups = value; }

    // Broadcasts "OnCanvasGroupChanged" below the group while its game object is active.
    void NotifyCanvasGroupChanged();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

    float m_Alpha = 1;
    bool m_Interactable = true;
    bool m_BlocksRaycasts = true;
    bool m_IgnoreParentGroups = false;
};

// The product of the enabled groups' alphas from start up to (not including) stop, or the
// root when stop is null, times seed; a group ignoring its parents ends the walk without seed.
float GroupAlpha(const Transform* start, const Transform* stop, float seed);

// The display sizes a screen-space canvas covers; without hooks there is one display, the
// screen manager's.
struct CanvasDisplayHooks
{
    int (*displayCount)() = nullptr;
    void (*displayRenderingSize)(int display, int& width, int& height) = nullptr;
};
void SetCanvasDisplayHooks(const CanvasDisplayHooks& hooks);
void GetCanvasDisplaySize(int display, int& width, int& height);

template<class TransferFunction>
void CanvasRenderer::Transfer(TransferFunction& transfer)
{
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
}

template<class TransferFunction>
void CanvasGroup::Transfer(TransferFunction& transfer)
{
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    Behaviour::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Alpha, "m_Alpha");
    transfer.Transfer(m_Interactable, "m_Interactable");
    transfer.Transfer(m_BlocksRaycasts, "m_BlocksRaycasts");
    transfer.Transfer(m_IgnoreParentGroups, "m_IgnoreParentGroups");
    transfer.Align();
}
} // namespace UI

// Registers the three classes (namespace "UI"); hand it to AddClassRegistrationFunction at
// start-up, after the player loop's classes.
void RegisterUIClasses();
