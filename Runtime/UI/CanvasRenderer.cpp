/*
 * Holds a renderer's drawing state and copies it into the render items of its canvas. Setters
 * store a value and call MarkDirty, which collects flags and queues the renderer at the canvas
 * manager; SyncToRenderItems later hands the flags to SyncItem for the main slot and, if linked,
 * the pop slot. A change of parent or sibling order flags the canvas data for recollection
 * instead, and AttachToCanvas makes the new links. The canvas data points at the slots inside the
 * renderer, so they must be released before it is freed.
 */
#include "Runtime/UI/Canvas.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"

#include <algorithm>

namespace UI
{
namespace canvasrenderer_detail
{
void OnTransformChangedHandler(void* receiver, int32_t, MessageData& data)
{
    static_cast<CanvasRenderer*>(receiver)->OnTransformChanged(static_cast<uint32_t>(data.data));
}
void OnCanvasGroupChangedHandler(void* receiver, int32_t, MessageData&) { static_cast<CanvasRenderer*>(receiver)->OnCanvasGroupChanged(); }
void OnCanvasHierarchyChangedHandler(void* receiver, int32_t, MessageData&) { static_cast<CanvasRenderer*>(receiver)->OnCanvasHierarchyChanged(); }

// World bounds go along with local bounds because SyncItem derives them from the item's local
// bounds.
constexpr uint16_t kSetMeshFlags = kRendererDirtyRebuildBatches | kRendererDirtyMesh | kRendererDirtyLocalBounds | kRendererDirtyWorldBounds;
constexpr uint16_t kMaterialFlags = kRendererDirtyRebuildBatches | kRendererDirtyMaterials;
constexpr uint16_t kClearFlags = 0xC6D;
constexpr uint16_t kAttachFlags = 0xBFF;
constexpr uint16_t kMovedFlags = 0x813;

// Recollects the canvas's parents up to the first one that already has items: that one
// rebuilds around its nested canvases.
void RecollectParents(Canvas* parent)
{
    for (; parent != nullptr; parent = parent->GetParentCanvas())
    {
        // Marked before the test, so the parent that ends the walk is marked too; a parent without
        // items passes the walk on upward.
        parent->SetDirty(kCanvasDirtyRenderers);
        if (!parent->GetRenderData().renderItems.empty())
            break;
    }
}

int32_t ClampedSubMeshCount(size_t subMeshes, size_t materials)
{
    // A submesh counts only if it has a material: 3 submeshes with 2 materials give 2, and 10 with
    // 12 give 8, the size of the item's arrays.
    return static_cast<int32_t>(std::min<size_t>(std::min<size_t>(subMeshes, kCanvasMaxSubMeshes), materials));
}
} // namespace canvasrenderer_detail

using namespace canvasrenderer_detail;

CanvasRenderer::~CanvasRenderer()
{
    if (m_MeshData != nullptr)
        m_MeshData->Release();
    // CleanupBeforeDestroy has already released both slots and left the canvas in this case.
    if (HasRunCleanupBeforeDestroy())
        return;
    // Freed without its cleanup step, the renderer still must not leave a canvas pointing into it.
    ReleaseSlot(m_MainSlot);
    ReleaseSlot(m_PopSlot);
    LeaveCanvas();
}

void CanvasRenderer::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kTransformChanged, &canvasrenderer_detail::OnTransformChangedHandler, &BuiltinTypes::Int);
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kCanvasGroupChanged, &canvasrenderer_detail::OnCanvasGroupChangedHandler, nullptr);
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kCanvasHierarchyChanged, &canvasrenderer_detail::OnCanvasHierarchyChangedHandler, nullptr);
}

void CanvasRenderer::MarkDirty(uint16_t flags)
{
    // The flags are kept even when the manager does not queue the renderer (no canvas, or the
    // canvas's object inactive), so they add up and go out with a later sync.
    m_DirtyFlags |= flags;
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->MarkRendererDirty(m_Canvas, *this);
}

// Must run while m_Canvas still names the old canvas, because the waiting list is looked up by it.
// Neither m_Canvas nor the slots change here; callers set those themselves.
void CanvasRenderer::LeaveCanvas()
{
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->RemoveDirtyRenderer(m_Canvas, *this);
    m_VertexContribution = 0;
    m_IndexContribution = 0;
}

// Unlinks one slot from the canvas data and does nothing when it is not linked. The array entries
// stay in place, the slot's as null and the item's without a mesh, so the indices held by other
// slots remain right until the canvas recollects its renderers.
void CanvasRenderer::ReleaseSlot(CanvasRendererSlot& slot)
{
    CanvasRenderData* owner = slot.owner;
    if (owner == nullptr)
        return;
    if (slot.itemIndex >= 0 && static_cast<size_t>(slot.itemIndex) < owner->renderItems.size())
        owner->renderItems[slot.itemIndex].ReleaseMeshData();
    if (slot.slotIndex >= 0 && static_cast<size_t>(slot.slotIndex) < owner->rendererSlots.size())
        owner->rendererSlots[slot.slotIndex] = nullptr;
    owner->dirtyFlags |= kCanvasDirtyAll;
    slot.Reset();
}

void CanvasRenderer::SetColor(const ColorRGBA& color)
{
    if (!(color == m_Color))
        m_Color = color;
    MarkDirty(kRendererDirtyRebuildBatches | kRendererDirtyColor);
}

void CanvasRenderer::EnableRectClipping(const Rectf& rect)
{
    // Setting the same rect again causes no rebuild.
    if (m_Clipping && rect.x == m_ClipRect.x && rect.y == m_ClipRect.y && rect.width == m_ClipRect.width && rect.height == m_ClipRect.height)
        return;
    m_Clipping = 1;
    m_ClipRect = rect;
    MarkDirty(kRendererDirtyRebuildBatches | kRendererDirtyClipping);
}

void CanvasRenderer::DisableRectClipping()
{
    if (!m_Clipping)
        return;
    m_Clipping = 0;
    MarkDirty(kRendererDirtyRebuildBatches | kRendererDirtyClipping);
}

// Changes how many slots the renderer needs, not what an item holds, so the canvas is told to
// recollect and the renderer's own flags stay untouched.
void CanvasRenderer::SetHasPopInstruction(bool value)
{
    if (value == (m_HasPopInstruction != 0))
        return;
    m_HasPopInstruction = value ? 1 : 0;
    if (m_Canvas != nullptr)
        m_Canvas->SetDirty(kCanvasDirtyRenderers);
}

void CanvasRenderer::ResizeMaterials(dynamic_array<int32_t>& materials, int count)
{
    // A negative count empties the list. New entries get ID 0, meaning no material: growing from 1
    // to 3 keeps the first ID and adds two zeros.
    count = std::max(count, 0);
    if (static_cast<size_t>(count) == materials.size())
        return;
    materials.resize_initialized(static_cast<size_t>(count), 0);
    MarkDirty(kMaterialFlags);
}

void CanvasRenderer::SetMaterialCount(int count) { ResizeMaterials(m_Materials, count); }
void CanvasRenderer::SetPopMaterialCount(int count) { ResizeMaterials(m_PopMaterials, count); }

void CanvasRenderer::SetMaterialAt(dynamic_array<int32_t>& materials, Object* material, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= materials.size())
    {
        ErrorStringObject("Failed setting material. Index is out of bounds.", GetInstanceID());
        return;
    }
    // The old ID is resolved so that objects are compared; setting the object that is already
    // there marks nothing.
    const Object* before = Object::IDToPointer(materials[index]);
    materials[index] = material != nullptr ? material->GetInstanceID() : 0;
    if (before != material)
        MarkDirty(kMaterialFlags);
}

void CanvasRenderer::SetMaterial(Object* material, int index) { SetMaterialAt(m_Materials, material, index); }
void CanvasRenderer::SetPopMaterial(Object* material, int index) { SetMaterialAt(m_PopMaterials, material, index); }

void CanvasRenderer::SetTexture(Texture* texture)
{
    const int32_t id = texture != nullptr ? texture->GetTextureID() : 0;
    uint8_t alphaOnly = 0;
    float info[4] = { 0, 0, 0, 0 };
    if (texture != nullptr)
    {
        texture->GetTexelSize(info[0], info[1]);
        info[2] = static_cast<float>(texture->GetDataWidth());
        info[3] = static_cast<float>(texture->GetDataHeight());
        // The type test guards the cast; a texture that is not a Texture2D is taken as not
        // alpha-only.
        if (texture->Is<Texture2D>() && static_cast<Texture2D*>(texture)->GetTextureFormat() == kTexFormatAlpha8)
            alphaOnly = 1;
    }
    const bool changed = id != m_TextureID || alphaOnly != m_AlphaOnlyTexture;
    m_TextureID = id;
    m_AlphaOnlyTexture = alphaOnly;
    std::copy(info, info + 4, m_TextureInfo);
    if (changed)
        MarkDirty(kMaterialFlags);
}

void CanvasRenderer::SetAlphaTexture(Texture* texture)
{
    const int32_t id = texture != nullptr ? texture->GetTextureID() : 0;
    if (id == m_AlphaTextureID)
        return;
    m_AlphaTextureID = id;
    MarkDirty(kMaterialFlags);
}

// Replaces the renderer's own mesh reference, bounds and submesh list. A null mesh leaves empty
// bounds and no submeshes, so the counts drop to zero at the next sync. The render item keeps its
// separate reference to the old data until then.
void CanvasRenderer::SetMesh(Mesh* mesh)
{
    if (m_MeshData != nullptr)
        m_MeshData->Release();
    m_MeshData = nullptr;
    m_SubMeshes.clear();
    m_Bounds = CanvasBounds();
    if (mesh != nullptr)
    {
        m_MeshData = mesh->AcquireSharedMeshData();
        const AABB& bounds = mesh->GetBounds();
        m_Bounds.min = bounds.GetMin();
        m_Bounds.max = bounds.GetMax();
        const uint32_t count = mesh->GetSubMeshCount();
        if (count > kCanvasMaxSubMeshes)
            WarningStringObject(FormatString("Mesh '%s' has more than the %d submeshes. Extra submeshes will be ignored.", mesh->GetName(), kCanvasMaxSubMeshes).c_str(),
                                mesh->GetInstanceID());
        // Submeshes past the limit are stored too; UpdateCounts and SyncItem clamp to
        // kCanvasMaxSubMeshes when they read the list.
        for (uint32_t i = 0; i < count; ++i)
            m_SubMeshes.push_back(mesh->GetSubMesh(i));
    }
    MarkDirty(kSetMeshFlags);
}

// Resets mesh, color, materials and both textures. Pop materials, rect clipping, cull state and
// the canvas link are kept.
void CanvasRenderer::Clear()
{
    SetMesh(nullptr);
    m_Color = ColorRGBA(1, 1, 1, 1);
    m_Materials.clear();
    SetTexture(nullptr);
    SetAlphaTexture(nullptr);
    MarkDirty(kClearFlags);
}

void CanvasRenderer::SetCull(bool value)
{
    if (value == (m_Cull != 0))
        return;
    m_Cull = value ? 1 : 0;
    MarkDirty(kRendererDirtyRebuildBatches | kRendererDirtyCull);
}

// Appends an item and a slot to the canvas data and links them to the renderer. The first call
// fills the main slot and a second one the pop slot, so old links must be cut, as DetachAll does,
// before the renderer is collected again; otherwise its main item would land in the pop slot.
void CanvasRenderer::AttachToCanvas(Canvas& canvas)
{
    if (&canvas != m_Canvas)
        LeaveCanvas();
    m_Canvas = &canvas;
    CanvasRenderData& data = canvas.GetRenderData();
    CanvasRendererSlot& slot = m_MainSlot.owner == nullptr ? m_MainSlot : m_PopSlot;
    slot.owner = &data;
    // Both indices are the sizes before the push: with 4 items present the new one gets index 4.
    slot.itemIndex = static_cast<int32_t>(data.renderItems.size());
    slot.slotIndex = static_cast<int32_t>(data.rendererSlots.size());
    data.renderItems.push_back(CanvasRenderItem());
    data.rendererSlots.push_back(&slot);
    canvas.SetDirty(kCanvasDirtyAll);
    // From a contribution of 0, the next UpdateCounts adds the renderer's full counts to the
    // canvas totals.
    m_VertexContribution = 0;
    m_IndexContribution = 0;
    // Comes after m_Canvas is set, because MarkDirty queues the renderer under that canvas.
    MarkDirty(kAttachFlags);
}

// Looks the canvas up again from the game object and its parents. No slot is linked or released
// here: the canvases concerned are flagged, and existing links stay until their data is
// recollected.
void CanvasRenderer::FindCanvas()
{
    GameObject* go = GetGameObjectPtr();
    Canvas* canvas = go != nullptr ? static_cast<Canvas*>(FindComponentInSelfOrParents(*go, Canvas::GetTypeStatic())) : nullptr;
    if (canvas != m_Canvas)
        LeaveCanvas();
    m_Canvas = canvas;
    if (canvas == nullptr)
    {
        if (m_MainSlot.owner != nullptr)
            m_MainSlot.owner->dirtyFlags |= kCanvasDirtyRenderers;
        return;
    }
    canvas->SetDirty(kCanvasDirtyRenderers);
    // When the renderer moves between canvases, the one still holding its slot has to recollect as
    // well, or it would keep the old item.
    if (m_MainSlot.owner != nullptr && m_MainSlot.owner != &canvas->GetRenderData())
        m_MainSlot.owner->dirtyFlags |= kCanvasDirtyRenderers;
    RecollectParents(canvas->GetParentCanvas());
}

// Brings the canvas totals in line with this renderer by applying only the difference from what it
// last added. A culled renderer counts as zero. With a pop instruction the sums double, since both
// items draw the same mesh: 4 vertices and 6 indices count as 8 and 12. Running it again for the
// pop item changes nothing, as the sums then equal the contributions.
void CanvasRenderer::UpdateCounts()
{
    int32_t vertices = 0, indices = 0;
    if (!m_Cull)
    {
        const size_t count = std::min<size_t>(m_SubMeshes.size(), kCanvasMaxSubMeshes);
        for (size_t i = 0; i < count; ++i)
        {
            vertices += static_cast<int32_t>(m_SubMeshes[i].vertexCount);
            indices += static_cast<int32_t>(m_SubMeshes[i].indexCount);
        }
    }
    if (m_HasPopInstruction)
    {
        vertices <<= 1;
        indices <<= 1;
    }
    CanvasRenderData* data = m_MainSlot.owner;
    // With a total of 100 and a contribution of 8, a new sum of 12 gives 104; with a total of 5,
    // less than the 8, the total becomes 12.
    auto apply = [](int32_t& total, int32_t& contribution, int32_t sum) {
        if (sum == contribution)
            return;
        // A total below the old contribution was reset under the renderer: start it afresh.
        total = total < contribution ? sum : total + sum - contribution;
        contribution = sum;
    };
    int32_t ignoredVertices = 0, ignoredIndices = 0;
    apply(data != nullptr ? data->vertexCount : ignoredVertices, m_VertexContribution, vertices);
    apply(data != nullptr ? data->indexCount : ignoredIndices, m_IndexContribution, indices);
}

// Copies the flagged parts of the renderer into one item; the slot must be linked. The order of
// the blocks matters: matrix and local bounds are written before the world bounds are computed
// from them.
void CanvasRenderer::SyncItem(CanvasRenderItem& item, bool pop, uint16_t flags)
{
    const CanvasRendererSlot& slot = pop ? m_PopSlot : m_MainSlot;
    CanvasRenderData& data = *slot.owner;
    // Matrix, world bounds and clipping ask for new batches only with this flag, so a plain move
    // can update the item alone. The other parts flag the batches whenever they are copied.
    const bool rebuild = (flags & kRendererDirtyRebuildBatches) != 0;
    const dynamic_array<int32_t>& materials = pop ? m_PopMaterials : m_Materials;
    if (flags & kRendererDirtyItemIndex)
    {
        item.itemIndex = slot.itemIndex;
        data.dirtyFlags |= kCanvasDirtyBatches;
    }
    if (flags & kRendererDirtyMatrix)
    {
        const Transform* t = GetTransformPtr();
        Matrix4x4f localToWorld;
        if (t != nullptr)
            localToWorld = t->GetLocalToWorldMatrix();
        else
            localToWorld.SetIdentity();
        // Goes from renderer space to world space and then into the root canvas's space; without a
        // transform, the renderer's space counts as world space.
        MultiplyMatrices4x4(&data.rootWorldToLocal, &localToWorld, &item.matrix);
        if (rebuild)
            data.dirtyFlags |= kCanvasDirtyBatches;
    }
    if (flags & kRendererDirtyCull)
    {
        UpdateCounts();
        item.cull = m_Cull;
        data.dirtyFlags |= kCanvasDirtyBatches;
    }
    if (flags & kRendererDirtyMesh)
    {
        UpdateCounts();
        // The item takes a reference of its own, so SetMesh can later drop the renderer's while
        // the item still uses the data.
        if (m_MeshData != nullptr)
            m_MeshData->Retain();
        item.ReleaseMeshData();
        item.meshData = m_MeshData;
        const size_t copies = std::min<size_t>(m_SubMeshes.size(), kCanvasMaxSubMeshes);
        for (size_t i = 0; i < copies; ++i)
            item.subMeshes[i] = m_SubMeshes[i];
        // Depends on the slot's own material list, so the main and pop items of one renderer can
        // have different counts.
        item.subMeshCount = ClampedSubMeshCount(m_SubMeshes.size(), materials.size());
        data.dirtyFlags |= kCanvasDirtyBatches;
    }
    if (flags & kRendererDirtyLocalBounds)
    {
        item.localBounds = m_Bounds;
        data.dirtyFlags |= kCanvasDirtyBatches;
    }
    if (flags & kRendererDirtyWorldBounds)
    {
        item.UpdateWorldBounds();
        if (rebuild)
            data.dirtyFlags |= kCanvasDirtyBatches;
    }
    if (flags & kRendererDirtyClipping)
    {
        item.clipping = m_Clipping;
        item.clipRect[0] = m_ClipRect.x;
        item.clipRect[1] = m_ClipRect.y;
        item.clipRect[2] = m_ClipRect.width;
        item.clipRect[3] = m_ClipRect.height;
        if (rebuild)
            data.dirtyFlags |= kCanvasDirtyBatches;
    }
    if (flags & kRendererDirtyColor)
    {
        item.color[0] = m_Color.r;
        item.color[1] = m_Color.g;
        item.color[2] = m_Color.b;
        item.color[3] = m_Color.a;
        data.dirtyFlags |= kCanvasDirtyBatches;
    }
    if (flags & kRendererDirtyGroupAlpha)
    {
        item.groupAlpha = GroupAlpha(GetTransformPtr(), m_Canvas != nullptr ? m_Canvas->GetTransformPtr() : nullptr, 1.0f);
        data.dirtyFlags |= kCanvasDirtyBatches;
    }
    if (flags & kRendererDirtyMaterials)
    {
        // All entries are written, so IDs from a longer list do not linger: with 2 materials,
        // entries 2 to 7 become 0.
        for (int i = 0; i < kCanvasMaxSubMeshes; ++i)
            item.materialIDs[i] = static_cast<size_t>(i) < materials.size() ? materials[i] : 0;
        // Set here as well as with the mesh, because a change of either list alone can alter the
        // count.
        item.subMeshCount = ClampedSubMeshCount(m_SubMeshes.size(), materials.size());
        item.textureID = m_TextureID;
        item.alphaTextureID = m_AlphaTextureID;
        std::copy(m_TextureInfo, m_TextureInfo + 4, item.textureInfo);
        item.alphaOnlyTexture = m_AlphaOnlyTexture;
        data.dirtyFlags |= kCanvasDirtyBatches;
    }
}

void CanvasRenderer::SyncToRenderItems()
{
    // Without a linked main slot the flags are kept for a sync after attaching.
    if (m_MainSlot.owner == nullptr || m_DirtyFlags == 0)
        return;
    const GameObject* go = GetGameObjectPtr();
    // On an inactive object nothing is copied unless one of the kRendererDirtyEvenInactive flags
    // is set; in that case all collected flags are handled, not just those.
    if ((go == nullptr || !go->IsActive()) && !(m_DirtyFlags & kRendererDirtyEvenInactive))
        return;
    const uint16_t flags = m_DirtyFlags;
    SyncItem(m_MainSlot.owner->renderItems[m_MainSlot.itemIndex], false, flags);
    if (m_PopSlot.owner != nullptr)
        SyncItem(m_PopSlot.owner->renderItems[m_PopSlot.itemIndex], true, flags);
    // Cleared only after both items have been served, as they share the same set of flags.
    m_DirtyFlags = 0;
}

// Sorts transform changes by cost: a move along with an ancestor may refresh the item alone, a
// change of parent or sibling order makes the canvas recollect, and other changes mark the
// renderer with kMovedFlags. An inactive object reacts only to a new parent.
void CanvasRenderer::OnTransformChanged(uint32_t changeFlags)
{
    const GameObject* go = GetGameObjectPtr();
    if ((go == nullptr || !go->IsActive()) && !(changeFlags & kTransformParentChanged))
        return;
    // Asked of the canvas the renderer has at each step: a new parent can bring another canvas.
    auto onPixelPerfectCanvas = [this] {
        return m_Canvas != nullptr && m_Canvas->GetRenderMode() != kRenderModeWorldSpace && m_Canvas->GetPixelPerfect();
    };
    if (m_TransformChanged)
    {
        m_TransformChanged = 0;
        // Moved along with its canvas: only the placement changes, the batches stay.
        if ((changeFlags & kTransformChangedThroughAncestor) && !onPixelPerfectCanvas())
        {
            // Leaves out kRendererDirtyRebuildBatches, so these flags by themselves do not make
            // SyncItem flag the batches.
            MarkDirty(kRendererDirtyWorldBounds | kRendererDirtyMatrix | kRendererDirtyClipping);
            return;
        }
    }
    bool markMoved = true;
    if (changeFlags & kTransformParentChanged)
    {
        FindCanvas();
        // FindCanvas has already flagged the canvases involved, and attaching will mark the
        // renderer; the moved flags are needed only when there is neither a canvas nor a linked
        // slot.
        markMoved = m_Canvas == nullptr && m_MainSlot.owner == nullptr;
    }
    if ((changeFlags & kTransformSiblingOrderChanged) && m_MainSlot.owner != nullptr)
    {
        // Items are appended in the order renderers are attached, so a new sibling order needs a
        // recollection rather than an item update.
        m_MainSlot.owner->dirtyFlags |= kCanvasDirtyRenderers;
        markMoved = false;
    }
    if ((changeFlags & (kTransformPositionChanged | kTransformRotationChanged | kTransformScaleChanged)) && onPixelPerfectCanvas())
        GetGameObject().SendMessage(Messages::kRectTransformDimensionsChange);
    if (markMoved)
        MarkDirty(kMovedFlags);
}

void CanvasRenderer::OnCanvasGroupChanged() { MarkDirty(kRendererDirtyRebuildBatches | kRendererDirtyGroupAlpha); }

void CanvasRenderer::OnCanvasHierarchyChanged()
{
    // The parents and the waiting list are both reached through m_Canvas, so it is cleared last.
    // Linked slots stay as they are.
    if (m_Canvas != nullptr)
        RecollectParents(m_Canvas->GetParentCanvas());
    LeaveCanvas();
    m_Canvas = nullptr;
}

void CanvasRenderer::AwakeAfterLoad(int32_t awakeMode)
{
    Component::AwakeAfterLoad(awakeMode);
    const GameObject* go = GetGameObjectPtr();
    const bool active = go != nullptr && go->IsActive();
    // Only an active renderer without a main slot looks for its canvas here; one already linked
    // keeps what it has.
    if (active && !(awakeMode & 0x1) && m_MainSlot.owner == nullptr)
    {
        Canvas* canvas = static_cast<Canvas*>(FindComponentInSelfOrParents(*go, Canvas::GetTypeStatic()));
        if (canvas != m_Canvas)
            LeaveCanvas();
        m_Canvas = canvas;
        // Starts at the canvas itself, not its parent as in FindCanvas: a canvas that already has
        // items is flagged and ends the walk. A null canvas flags nothing.
        RecollectParents(canvas);
    }
    if (active && (awakeMode & 0x8) && m_MainSlot.owner != nullptr)
        m_MainSlot.owner->dirtyFlags |= kCanvasDirtyRenderers;
}

void CanvasRenderer::CheckConsistency()
{
    Component::CheckConsistency();
    if (m_MainSlot.owner != nullptr)
        m_MainSlot.owner->dirtyFlags |= kCanvasDirtyRenderers;
}

void CanvasRenderer::BeforeComponentDestroyed()
{
    // Takes the renderer off the waiting list only; the slots are released in
    // CleanupBeforeDestroy.
    LeaveCanvas();
    m_Canvas = nullptr;
}

void CanvasRenderer::CleanupBeforeDestroy()
{
    CanvasRenderData* owner = m_MainSlot.owner != nullptr ? m_MainSlot.owner : m_PopSlot.owner;
    // The batch job reads the render items, so it must finish before ReleaseSlot drops their mesh
    // references.
    if (owner != nullptr && owner->canvas != nullptr)
        CompleteJobFence(owner->canvas->GetBatchData().batchJobFence);
    ReleaseSlot(m_MainSlot);
    ReleaseSlot(m_PopSlot);
    Clear();
    // Has to follow Clear, whose MarkDirty calls can queue the renderer again and would leave a
    // pointer to it in the manager's list.
    LeaveCanvas();
    Component::CleanupBeforeDestroy();
}
} // namespace UI
