// The sprite renderer: draws a Sprite on its game object, either the sprite's own mesh (simple)
// or a mesh of its own size built by a job from the sprite's 9-slice border (sliced, tiled).
// It keeps its local bounds, its tint and flips, the texture properties of the sprite, and
// turns itself into render nodes whose sprite records the sprite drawing consumes. Tells the 2D
// colliders of its game object about its tiling. Main thread (the mesh job runs on a worker).
#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Objects/ObjectUserList.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Threads/JobTypes.h"

class Sprite;
class SpriteRenderData;
struct RenderNodePrepareContext;
struct SpriteTilingProperty;

class SpriteRenderer : public Renderer
{
    ORVEX_DECLARE_OBJECT_CLASS(SpriteRenderer, Renderer)
public:
    static constexpr int32_t kClassID = 212;

    explicit SpriteRenderer(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~SpriteRenderer() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void ResetToDefaults() override;
    // One material, the graphics settings' sprite default; a sliced or tiled renderer becomes
    // simple; the size becomes the sprite's.
    void ResetFromContext() override;

    // The renderer's fields, then "m_Sprite", "m_Color" (aligned), "m_FlipX", "m_FlipY" (aligned),
    // "m_DrawMode", "m_Size", "m_AdaptiveModeThreshold", "m_SpriteTileMode", "m_WasSpriteAssigned"
    // (aligned); version 1.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_DECLARE_INSTALLED_TRANSFERS()

    // ---- BaseRenderer
    int32_t AddAsRenderNode(RenderNode* nodes, const VisibleRendererRecord& record) override;
    // The world data from the transform, with the transform's scale class as the transform type
    // less the odd-negative bit: a mirrored sprite is drawn with its winding as it is.
    void ApplyTransformUpdate(const RendererUpdateData& data) override;

    void SetSprite(int32_t spriteID);
    void SetSprite(Sprite* sprite);
    int32_t GetSpriteID() const { return m_Sprite.GetInstanceID(); }
    Sprite* GetCachedSprite() const { return m_CachedSprite; }
    // The sprite being destroyed: forget it until the next refresh.
    void OnSpriteDestroyed();

    // Local bounds as drawn in the mode (flips applied); zero without a sprite.
    AABB GetLocalBounds(int32_t drawMode) const;
    // checkOnly: whether what would be drawn is ready; otherwise makes it ready (true).
    bool PrepareRenderData(bool checkOnly);
    // The render data drawn now: the sprite's in simple mode (after the mesh job is done), this
    // renderer's own otherwise; null without a sprite.
    SpriteRenderData* GetDrawnRenderData();
    bool HasPendingMeshJob() const { return m_TilingFence.HasFence(); }
    void CompleteMeshJob();

    const ColorRGBA& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA& color) { m_Color = color; }
    bool GetFlipX() const { return m_FlipX; }
    bool GetFlipY() const { return m_FlipY; }
    void SetFlipX(bool flip);
    void SetFlipY(bool flip);
    int32_t GetDrawMode() const { return m_DrawMode; }
    void SetDrawMode(int32_t mode);
    const Vector2f& GetSize() const { return m_Size; }
    void SetSize(const Vector2f& size);
    int32_t GetSpriteTileMode() const { return m_SpriteTileMode; }
    void SetSpriteTileMode(int32_t mode);
    float GetAdaptiveModeThreshold() const { return m_AdaptiveModeThreshold; }
    void SetAdaptiveModeThreshold(float threshold);
    bool GetWasSpriteAssigned() const { return m_WasSpriteAssigned; }
    // The colliders' view of the tiling (without a sprite only the draw mode).
    void GetSpriteTilingProperty(SpriteTilingProperty& property) const;

    static void InitializeClass();
    static void CleanupClass();

private:
    void RefreshCachedSprite();
    void UpdateTextureProperties();
    void Rebuild(bool adjustSize);
    void AdjustScaleForModeChange(int32_t newMode);
    bool IsTiledOrSliced() const { return m_DrawMode == 1 || m_DrawMode == 2; }

    // What a node fill reads (the cached sprite, the colour, the flips, the draw mode) comes
    // first, on the line of the renderer's last fields; with no padding the object stays within
    // a 512-byte heap slot (header included), so each visible sprite costs one line less.
    Sprite* m_CachedSprite = nullptr;
    PPtr<Sprite> m_Sprite;
    ColorRGBA m_Color{ 1, 1, 1, 1 };
    bool m_FlipX = false;
    bool m_FlipY = false;
    bool m_WasSpriteAssigned = false;
    int32_t m_DrawMode = 0;
    Vector2f m_Size{ 1, 1 };
    float m_AdaptiveModeThreshold = 0.5f;
    int32_t m_SpriteTileMode = 0;
    int32_t m_PreviousDrawMode = 0;

    ObjectUserLink m_SpriteUser;
    JobFence m_TilingFence;
    SpriteRenderData* m_TilingData;
};

// Every sliced or tiled renderer's render data gives up its GPU buffers (run before the graphics
// device is destroyed; they are uploaded again at their next draw).
void ReleaseAllSpriteTilingGPUBuffers();
