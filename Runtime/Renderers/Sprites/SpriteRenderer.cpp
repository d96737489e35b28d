/*
 * Gives the render queue a sprite's mesh: a simple renderer draws the sprite's own render data, a
 * tiled or sliced one draws m_TilingData, a mesh the renderer owns and a job fills. Setters that
 * change the tiled shape store their value and call Rebuild, which schedules the job behind
 * m_TilingFence, marks the GPU buffers stale and refreshes the bounds. AddAsRenderNode then waits
 * for the fence and uploads before it fills the node. m_Sprite is the serialized reference and
 * m_CachedSprite the pointer resolved from it, so RefreshCachedSprite has to run after m_Sprite
 * changes. The class hooks near the end lend this data to 2D physics, rect transforms and
 * animation.
 */
#include "Runtime/Renderers/Sprites/SpriteRenderer.h"

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Objects/AnimationModuleInterface.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/ColliderTilingExtension.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Renderers/Sprites/Sprite.h"
#include "Runtime/Renderers/Sprites/SpriteDrawing.h"
#include "Runtime/Renderers/Sprites/SpriteRendererAnimationBinding.h"
#include "Runtime/Renderers/Sprites/SpriteTiling.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/SerializedValueTypes.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <vector>

ORVEX_DEFINE_OBJECT_CLASS(SpriteRenderer)

namespace spriterenderer_detail
{
// Every renderer's own render data, so all of them can give up their GPU buffers at once.
std::vector<SpriteRenderData*>& TilingDataList()
{
    // A function-local static is built on first use, so no static initialization order matters
    // here.
    static std::vector<SpriteRenderData*> s_List;
    return s_List;
}

void RegisterTilingData(SpriteRenderData* data)
{
    std::vector<SpriteRenderData*>& list = TilingDataList();
    if (std::find(list.begin(), list.end(), data) != list.end())
        WarningString("Attempt to insert 9Slice RenderData twice");
    list.push_back(data);
}

void UnregisterTilingData(SpriteRenderData* data)
{
    std::vector<SpriteRenderData*>& list = TilingDataList();
    // The last entry fills the gap, so removal shifts nothing but loses the order: taking A from
    // A, B, C leaves C, B. That is enough because the list is only searched or walked whole. A
    // pointer that is not listed is ignored.
    if (auto it = std::find(list.begin(), list.end(), data); it != list.end())
    {
        *it = list.back();
        list.pop_back();
    }
}

SpriteRenderer* RendererOf(Component& component) { return dynamic_pptr_cast<SpriteRenderer>(&component); }

void GetTilingPropertyService(Component& component, SpriteTilingProperty& property)
{
    if (SpriteRenderer* renderer = RendererOf(component))
        renderer->GetSpriteTilingProperty(property);
}

void GetBoundsService(Component& component, Vector3f& centre, Vector3f& extents)
{
    // Both outputs are written in every case; a component that is not a sprite renderer gives a
    // zero box at the origin.
    SpriteRenderer* renderer = RendererOf(component);
    const AABB box = renderer != nullptr ? renderer->GetLocalBounds(renderer->GetDrawMode()) : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    centre = box.m_Center;
    extents = box.m_Extent;
}

const SpritePhysicsShapeSource* GetSpriteService(Component& component)
{
    SpriteRenderer* renderer = RendererOf(component);
    return renderer != nullptr ? renderer->GetCachedSprite() : nullptr;
}

// The return value says whether the object has a sprite renderer, and hasSprite whether that
// renderer has a sprite. Size and minimum are written only when hasSprite is true, so a caller
// must test it first.
bool GetSpriteOfGameObject(GameObject& go, bool& hasSprite, Vector2f& sizeInUnits, Vector2f& boundsMin)
{
    SpriteRenderer* renderer = go.QueryComponent<SpriteRenderer>();
    if (renderer == nullptr)
        return false;
    const Sprite* sprite = renderer->GetCachedSprite();
    hasSprite = sprite != nullptr;
    if (sprite != nullptr)
    {
        sizeInUnits = sprite->GetSizeInUnits();
        const Vector3f low = sprite->GetBounds().GetMin();
        boundsMin = Vector2f(low.x, low.y);
    }
    return true;
}
} // namespace spriterenderer_detail

using namespace spriterenderer_detail;

// The tiling data exists from the start, even for a simple renderer, so Rebuild and
// PrepareRenderData can use it without a null check.
SpriteRenderer::SpriteRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererSprite), m_SpriteUser(this), m_TilingData(ORVEX_NEW(SpriteRenderData, label)(label))
{
    // Sprites cast and receive no shadows.
    m_RendererData.node.flags &= ~(kRendererShadowCastingMask | kRendererReceiveShadows);
    RegisterTilingData(m_TilingData);
}

SpriteRenderer::~SpriteRenderer()
{
    // Null here means CleanupBeforeDestroy has already freed the data; this branch serves a
    // renderer destroyed without that call.
    if (m_TilingData != nullptr)
    {
        CompleteJobFence(m_TilingFence);
        UnregisterTilingData(m_TilingData);
        ORVEX_DELETE(m_TilingData, GetMemoryLabel());
    }
}

void SpriteRenderer::CleanupBeforeDestroy()
{
    // Leaves the sprite's user list first, so the sprite no longer refers to a renderer that is
    // being torn down.
    m_SpriteUser.Unlink();
    Renderer::CleanupBeforeDestroy();
    // The job writes into the tiling mesh, so it has to finish before the data is unregistered and
    // deleted.
    CompleteJobFence(m_TilingFence);
    UnregisterTilingData(m_TilingData);
    ORVEX_DELETE(m_TilingData, GetMemoryLabel());
    // Tells the destructor that nothing is left to free; without it the data would be deleted
    // twice.
    m_TilingData = nullptr;
}

void SpriteRenderer::ResetToDefaults()
{
    Renderer::ResetToDefaults();
    // Both modes start equal, so AwakeAfterLoad corrects the scale only when loaded data brings
    // another mode.
    m_DrawMode = 0;
    m_PreviousDrawMode = 0;
    m_SpriteTileMode = 0;
    m_AdaptiveModeThreshold = 0.5f;
    m_Size = Vector2f(1, 1);
}

void SpriteRenderer::ResetFromContext()
{
    ResizeMaterials(1);
    const GraphicsSettings* settings = GetGraphicsSettings();
    SetMaterialID(settings != nullptr ? settings->GetSpritesDefaultMaterial(false).GetInstanceID() : 0, 0);
    // Going back to the simple mode passes true, so the transform's scale absorbs the difference
    // between the tiled size and the sprite's own size.
    if (m_DrawMode != 0)
    {
        m_DrawMode = 0;
        Rebuild(true);
    }
    if (m_CachedSprite != nullptr)
        m_Size = m_CachedSprite->GetSizeInUnits();
}

template<class TransferFunction>
void SpriteRenderer::Transfer(TransferFunction& transfer)
{
    // The order of these calls and the Align points form the binary layout, with the base class's
    // fields first. Moving or inserting a field changes how stored data is read.
    Renderer::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_Sprite, "m_Sprite");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Align();
    transfer.Transfer(m_FlipX, "m_FlipX");
    transfer.Transfer(m_FlipY, "m_FlipY");
    transfer.Align();
    transfer.Transfer(m_DrawMode, "m_DrawMode");
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_AdaptiveModeThreshold, "m_AdaptiveModeThreshold");
    transfer.Transfer(m_SpriteTileMode, "m_SpriteTileMode");
    transfer.Transfer(m_WasSpriteAssigned, "m_WasSpriteAssigned", 0x800001);
    transfer.Align();
}

ORVEX_DEFINE_BINARY_TRANSFERS(SpriteRenderer)

void SpriteRenderer::AwakeAfterLoad(int32_t awakeMode)
{
    Renderer::AwakeAfterLoad(awakeMode);
    UpdateTextureProperties();
    RefreshCachedSprite();
    bool adjustSize = false;
    if ((awakeMode & 7) == 0)
    {
        // A sprite that arrives in loaded data without having gone through Rebuild sets the size
        // once; Rebuild then raises the flag, and later loads keep the stored size.
        if (!m_WasSpriteAssigned && m_CachedSprite != nullptr)
            m_Size = m_CachedSprite->GetSizeInUnits();
        adjustSize = m_DrawMode != m_PreviousDrawMode;
    }
    m_PreviousDrawMode = m_DrawMode;
    CompleteMeshJob();
    Rebuild(adjustSize);
}

void SpriteRenderer::SetSprite(Sprite* sprite) { SetSprite(sprite != nullptr ? sprite->GetInstanceID() : 0); }

void SpriteRenderer::SetSprite(int32_t spriteID)
{
    // Compares instance IDs, so setting the same sprite again costs no rebuild.
    if (spriteID == m_Sprite.GetInstanceID())
        return;
    // The size is adopted only when there was no sprite before: if the first sprite gives 2 x 1, a
    // second one keeps 2 x 1 until SetSize. This has to precede RefreshCachedSprite, which
    // replaces the pointer tested here.
    if (m_CachedSprite == nullptr)
        if (const Sprite* next = PPtr<Sprite>::Dereference(spriteID))
            m_Size = next->GetSizeInUnits();
    m_Sprite.SetInstanceID(spriteID);
    UpdateTextureProperties();
    RefreshCachedSprite();
    Rebuild(false);
}

void SpriteRenderer::OnSpriteDestroyed()
{
    // Only the resolved pointer is dropped; m_Sprite keeps its ID. With the pointer null,
    // GetDrawnRenderData returns null and the bounds code no longer reads the sprite.
    m_CachedSprite = nullptr;
    SetLocalAABB(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
}

void SpriteRenderer::RefreshCachedSprite()
{
    Sprite* sprite = m_Sprite;
    if (sprite == m_CachedSprite)
        return;
    // Assigned before the bounds are computed, because GetLocalBounds reads m_CachedSprite.
    m_CachedSprite = sprite;
    SetLocalAABB(GetLocalBounds(m_DrawMode));
    // m_SpriteUser sits in one sprite's list at a time, so it leaves the old list before it joins
    // the new one.
    m_SpriteUser.Unlink();
    if (sprite != nullptr)
        sprite->GetUsers().AddUser(m_SpriteUser);
}

void SpriteRenderer::UpdateTextureProperties()
{
    // Resolves m_Sprite itself rather than the cached pointer, so callers may run this before
    // RefreshCachedSprite. Without a sprite the sheet keeps its previous values.
    const Sprite* sprite = m_Sprite;
    if (sprite == nullptr)
        return;
    static const FastPropertyName mainTex("_MainTex"), texelSize("_MainTex_TexelSize");
    // The renderer's own sheet: the properties a script set on the renderer stay beside these.
    ShaderPropertySheet* sheet = GetPropertySheetForWrite();
    sheet->ReserveProperties(2);
    const Texture2D* texture = sprite->GetRenderData().texture;
    float size[4] = { 0, 0, 0, 0 };
    // A sprite without a texture binds none, so the previous sprite's texture does not stay.
    sheet->SetTexture(mainTex, texture);
    if (texture != nullptr)
    {
        texture->GetTexelSize(size[0], size[1]);
        // The third and fourth components are the data size in texels: 128 x 64 gives 128 and 64.
        // Without a texture all four stay zero.
        size[2] = static_cast<float>(texture->GetDataWidth());
        size[3] = static_cast<float>(texture->GetDataHeight());
    }
    sheet->SetVector(texelSize, size);
    // Comes after the last write, so the hash covers the new texture and size.
    sheet->ComputeHash();
}

AABB SpriteRenderer::GetLocalBounds(int32_t drawMode) const
{
    const Sprite* sprite = m_CachedSprite;
    if (sprite == nullptr)
        return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    if (drawMode != 1 && drawMode != 2)
        return sprite->GetBounds(Vector2f(0, 0), m_FlipX, m_FlipY);
    const float fx = m_FlipX ? -1.0f : 1.0f, fy = m_FlipY ? -1.0f : 1.0f;
    const float w = m_Size.x, h = m_Size.y, px = sprite->GetPivot().x, py = sprite->GetPivot().y;
    // The corners a and b are measured from the pivot, and a flip mirrors them about it. With
    // pivot x 0.25, width 4 and FlipX, a.x is 1 and b.x is -3, so the centre is -1 and the half
    // width 2. A flip puts a beyond b, hence the absolute values below. Depth is a fixed 0.1 to
    // each side.
    const Vector3f a(-fx * px * w, -fy * py * h, -0.1f), b(fx * (1 - px) * w, fy * (1 - py) * h, 0.1f);
    return AABB((a + b) * 0.5f, Vector3f(std::fabs(b.x - a.x) / 2, std::fabs(b.y - a.y) / 2, 0.1f));
}

void SpriteRenderer::CompleteMeshJob() { CompleteJobFence(m_TilingFence); }

SpriteRenderData* SpriteRenderer::GetDrawnRenderData()
{
    if (m_CachedSprite == nullptr)
        return nullptr;
    if (!IsTiledOrSliced())
        return &m_CachedSprite->GetRenderData();
    // The caller reads the mesh through the returned pointer, so the job must have finished
    // writing it.
    CompleteMeshJob();
    return m_TilingData;
}

bool SpriteRenderer::PrepareRenderData(bool checkOnly)
{
    Sprite* sprite = m_CachedSprite;
    // The check neither waits nor changes anything; it only reports whether a full call would find
    // work left. A renderer without a sprite counts as ready.
    if (checkOnly)
    {
        if (sprite == nullptr)
            return true;
        if (!IsTiledOrSliced())
            return sprite->IsRenderDataReady();
        // Rebuild leaves both flags stale, so tiled data reports not ready until a full call has
        // cleared them, even if the job is already done.
        return m_TilingData->GetGPUData() != nullptr && !m_TilingData->NeedsUVUpdate() && !m_TilingData->NeedsBufferUpdate() && !HasPendingMeshJob();
    }
    if (sprite == nullptr)
        return true;
    if (!IsTiledOrSliced())
    {
        sprite->PrepareRenderData();
        return true;
    }
    // The upload below reads the mesh, so the job has to be finished first.
    CompleteMeshJob();
    // The mesh job wrote the texture coordinates.
    m_TilingData->ClearNeedsUVUpdate();
    m_TilingData->UpdateGPUBuffers();
    return true;
}

void SpriteRenderer::GetSpriteTilingProperty(SpriteTilingProperty& property) const
{
    property.drawMode = m_DrawMode;
    const Sprite* sprite = m_CachedSprite;
    // Without a sprite only drawMode is written, and the other fields keep what the caller put
    // there.
    if (sprite == nullptr)
        return;
    const float ppu = sprite->GetPixelsToUnits();
    const Vector4f& b = sprite->GetBorder();
    // Borders are stored in pixels and handed out in units: 25 pixels at 100 pixels per unit
    // become 0.25.
    property.border = Vector4f(b.x / ppu, b.y / ppu, b.z / ppu, b.w / ppu);
    property.pivot = sprite->GetPivot();
    property.oldSize = sprite->GetSizeInUnits();
    property.newSize = m_Size;
    property.adaptiveTiling = m_SpriteTileMode == 1;
    property.adaptiveTilingThreshold = m_AdaptiveModeThreshold;
}

void SpriteRenderer::Rebuild(bool adjustSize)
{
    Sprite* sprite = m_CachedSprite;
    if (sprite != nullptr)
    {
        m_WasSpriteAssigned = true;
        // Has to run before SetLocalAABB below, because it takes the old extent from the stored
        // bounds.
        if (adjustSize)
            AdjustScaleForModeChange(m_DrawMode);
    }
    if (IsTiledOrSliced() && sprite != nullptr)
    {
        m_TilingData->texture = sprite->GetRenderData().texture;
        m_TilingData->alphaTexture = sprite->GetRenderData().alphaTexture;
        // The previous job may still be writing this mesh, and its fence is about to be reused.
        CompleteMeshJob();
        // AcquireWritable makes the mesh exclusive first, so a queued node that shares the old one
        // keeps its vertices while the job writes the new ones.
        ScheduleSpriteTilingMesh(m_TilingFence, m_TilingData->AcquireWritable(), m_Size, m_DrawMode, m_SpriteTileMode == 1, *sprite, m_AdaptiveModeThreshold);
        // Marks coordinates and buffers stale, so the next PrepareRenderData uploads the new mesh.
        // A GPU record still shared with a node is replaced, not emptied.
        m_TilingData->ReleaseGPUBuffers();
    }
    SetLocalAABB(GetLocalBounds(IsTiledOrSliced() ? m_DrawMode : 0));
    // Only the 2D physics module's colliders listen.
    if (!(IsTiledOrSliced() && sprite == nullptr) && GetPhysics2DManager() != nullptr)
    {
        // The message carries the address of this local, so a receiver must copy what it needs and
        // not keep the pointer.
        SpriteTilingProperty property;
        GetSpriteTilingProperty(property);
        MessageData data(Messages::kSpriteTilingPropertyChange.parameterType, reinterpret_cast<intptr_t>(&property));
        SendMessage(Messages::kSpriteTilingPropertyChange, data);
    }
    if (sprite == nullptr)
    {
        // Lets the next sprite found by AwakeAfterLoad set the size again.
        m_WasSpriteAssigned = false;
        // A tiled mesh left from an earlier sprite is dropped by swapping in fresh render data,
        // which keeps m_TilingData non-null. The list holds raw pointers, so the old one is
        // unregistered before deletion and the new one registered after creation.
        if (m_TilingData->GetMesh().GetVertexCount() != 0)
        {
            CompleteMeshJob();
            UnregisterTilingData(m_TilingData);
            ORVEX_DELETE(m_TilingData, GetMemoryLabel());
            m_TilingData = ORVEX_NEW(SpriteRenderData, GetMemoryLabel())(GetMemoryLabel());
            RegisterTilingData(m_TilingData);
        }
    }
}

// Keeps the sprite's size in the parent's space when the draw mode changes, by rescaling x and y;
// z stays as it was.
void SpriteRenderer::AdjustScaleForModeChange(int32_t newMode)
{
    GameObject* go = GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    if (transform == nullptr)
        return;
    const Vector3f scale = transform->GetLocalScale();
    const AABB current = GetRendererData().localAABB;
    const Vector3f c = current.m_Center, e = current.m_Extent;
    // Infinite or NaN bounds would end up in the transform's scale, so the scale is left alone.
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z) || !std::isfinite(e.x) || !std::isfinite(e.y) || !std::isfinite(e.z))
        return;
    const Vector3f oldExtent(e.x * scale.x, e.y * scale.y, e.z * scale.z);
    const AABB next = GetLocalBounds(newMode);
    Vector3f result = scale;
    const Vector3f n = next.m_Extent;
    if (newMode == 1 || newMode == 2)
    {
        // The new scale is the old scaled extent over the new unscaled one: extent 2 at scale 3 is
        // 6, and a new extent of 1.5 gives scale 4. A zero extent leaves its axis unchanged, which
        // avoids a division by zero.
        if (n.x != 0)
            result.x = oldExtent.x / n.x;
        if (n.y != 0)
            result.y = oldExtent.y / n.y;
    }
    else
    {
        // Reaches the same ratio through the scaled extent: 3 * 6 / 4.5 is again 4. A zero scale
        // also makes the divisor zero, and that axis is then skipped.
        const Vector3f scaled(n.x * scale.x, n.y * scale.y, n.z * scale.z);
        if (scaled.x != 0)
            result.x = scale.x * oldExtent.x / scaled.x;
        if (scaled.y != 0)
            result.y = scale.y * oldExtent.y / scaled.y;
    }
    transform->SetLocalScale(result);
}

void SpriteRenderer::SetFlipX(bool flip)
{
    // Flips are not passed to the tiling job, so only the bounds change and the mesh stays as it
    // is.
    m_FlipX = flip;
    SetLocalAABB(GetLocalBounds(m_DrawMode));
}

void SpriteRenderer::SetFlipY(bool flip)
{
    m_FlipY = flip;
    SetLocalAABB(GetLocalBounds(m_DrawMode));
}

void SpriteRenderer::SetDrawMode(int32_t mode)
{
    // Unlike a mode change found in AwakeAfterLoad, this one passes false and leaves the
    // transform's scale untouched.
    m_DrawMode = mode;
    Rebuild(false);
}

void SpriteRenderer::SetSize(const Vector2f& size)
{
    m_Size = size;
    Rebuild(false);
}

void SpriteRenderer::SetSpriteTileMode(int32_t mode)
{
    // The value 1 turns on adaptive tiling, both for the mesh job and in the property sent to
    // physics.
    m_SpriteTileMode = mode;
    Rebuild(false);
}

void SpriteRenderer::SetAdaptiveModeThreshold(float threshold)
{
    m_AdaptiveModeThreshold = threshold;
    Rebuild(false);
}

int32_t SpriteRenderer::AddAsRenderNode(RenderNode* nodes, const VisibleRendererRecord& record)
{
    // The node takes the render data's current buffers, so pending changes must be uploaded before
    // it is filled.
    PrepareRenderData(false);
    bool materialsMissing = false;
    return FillSpriteRenderNode(*this, nodes, record, false, materialsMissing);
}

void SpriteRenderer::ApplyTransformUpdate(const RendererUpdateData& data)
{
    Renderer::ApplyTransformUpdate(data);
    // Runs after the base update so that this value is the one that stays. The odd-negative bit is
    // masked out of the stored scale kind.
    if (const Transform* transform = GetRenderTransform())
        m_RendererData.transformType = transform->GetWorldScaleKind() & ~uint32_t(kScaleKindOddNegative);
}

void SpriteRenderer::InitializeClass()
{
    RegisterSpriteRenderNodeCallbacks();
    // The renderers' own meshes hold device buffers: they let go while the device can free them.
    g_GfxDeviceDestroyingCallbacks.Register(&ReleaseAllSpriteTilingGPUBuffers);
    SpriteRendererPhysicsServices physics;
    physics.spriteRendererType = GetTypeStatic();
    physics.getSpriteTilingProperty = &GetTilingPropertyService;
    physics.getSpriteBounds = &GetBoundsService;
    physics.getSprite = &GetSpriteService;
    SetSpriteRendererPhysicsServices(physics);
    // The hooks are read, changed in one field and written back, so those set by other modules
    // survive; CleanupClass does the same.
    RectTransformHooks hooks = GetRectTransformHooks();
    hooks.getSpriteOfGameObject = &GetSpriteOfGameObject;
    SetRectTransformHooks(hooks);
    AddAnimationBindingRegistration(&RegisterSpriteRendererAnimationBinding);
    // A new global texture limit changes the uploaded sizes the sprites' texture coordinates use.
    GetTextureReloadHooks().markSpritesForTextureRefresh = &MarkAllSpritesDirty;
}

void SpriteRenderer::CleanupClass()
{
    g_GfxDeviceDestroyingCallbacks.Unregister(&ReleaseAllSpriteTilingGPUBuffers);
    // Default-constructed services replace the function pointers set by InitializeClass.
    SetSpriteRendererPhysicsServices(SpriteRendererPhysicsServices());
    RectTransformHooks hooks = GetRectTransformHooks();
    hooks.getSpriteOfGameObject = nullptr;
    SetRectTransformHooks(hooks);
    ReleaseSpriteRendererAnimationBinding();
    GetTextureReloadHooks().markSpritesForTextureRefresh = nullptr;
}

void ReleaseAllSpriteTilingGPUBuffers()
{
    // Covers the tiling data of simple renderers too. The CPU meshes stay, and the stale flags
    // make the next PrepareRenderData of a tiled renderer upload again.
    for (SpriteRenderData* data : TilingDataList())
        data->ReleaseGPUBuffers();
}

void RegisterSpriteClasses()
{
    // Sprite needs no class hooks; the SpriteRenderer pair below installs and removes the
    // callbacks that other modules call.
    RegisterObjectClass<Sprite>("Sprite", Sprite::kClassID);
    RegisterObjectClass<SpriteRenderer>("SpriteRenderer", SpriteRenderer::kClassID,
                                        ObjectClassOptions{ .initializeClass = &SpriteRenderer::InitializeClass, .cleanupClass = &SpriteRenderer::CleanupClass });
}
