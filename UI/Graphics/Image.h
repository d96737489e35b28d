// Image and RawImage: the canvas graphics that show a sprite and a texture. The image draws its
// sprite (or the override sprite a selectable swaps in) as a simple quad that may keep the
// sprite's aspect, a nine-slice grid, a tiling of the sprite's centre, or a linear or radial
// fill; it answers layout queries with the sprite's size and lets clicks through transparent
// texels. The raw image draws a rectangle of any texture as one quad. Meshes are built into the
// graphics' shared vertex helper through class-wide scratch arrays. Main thread.
#pragma once

#include "ScriptApi/Rendering/Texture.h"
#include "UI/Graphics/MaskableGraphic.h"

namespace OrvexEngine::UI
{
struct Image : MaskableGraphic
{
    enum class Type : int32_t
    {
        Simple = 0,
        Sliced = 1,
        Tiled = 2,
        Filled = 3,
    };
    enum class FillMethod : int32_t
    {
        Horizontal = 0,
        Vertical = 1,
        Radial90 = 2,
        Radial180 = 3,
        Radial360 = 4,
    };

    // Stored (older data names the sprite "m_Frame").
    ScriptRef<Sprite> m_Sprite;
    // Not stored.
    ScriptRef<Sprite> m_OverrideSprite;
    // Stored.
    Type m_Type;
    bool m_PreserveAspect;
    bool m_FillCenter;
    FillMethod m_FillMethod;
    float m_FillAmount;
    bool m_FillClockwise;
    // Which edge or corner a fill starts from; its meaning depends on the method.
    int32_t m_FillOrigin;
    // Not stored: hits on texels less opaque than this pass through.
    float m_AlphaHitTestMinimumThreshold;

    void Construct();

    ScriptRef<Sprite> get_sprite() const { return m_Sprite; }
    // A different sprite marks everything dirty.
    void set_sprite(Sprite* value);
    // The override when one is set and alive, else the sprite.
    ScriptRef<Sprite> get_overrideSprite();
    void set_overrideSprite(Sprite* value);
    Type get_type() const { return m_Type; }
    // A different type marks the vertices dirty.
    void set_type(Type value);
    bool get_preserveAspect() const { return m_PreserveAspect; }
    void set_preserveAspect(bool value);
    bool get_fillCenter() const { return m_FillCenter; }
    void set_fillCenter(bool value);
    FillMethod get_fillMethod() const { return m_FillMethod; }
    // A different method marks the vertices and starts again from origin 0.
    void set_fillMethod(FillMethod value);
    float get_fillAmount() const { return m_FillAmount; }
    // Clamped to 0..1 first.
    void set_fillAmount(float value);
    bool get_fillClockwise() const { return m_FillClockwise; }
    void set_fillClockwise(bool value);
    int32_t get_fillOrigin() const { return m_FillOrigin; }
    // Stored unchecked; loading repairs it.
    void set_fillOrigin(int32_t value);
    float get_alphaHitTestMinimumThreshold() const { return m_AlphaHitTestMinimumThreshold; }
    void set_alphaHitTestMinimumThreshold(float value) { m_AlphaHitTestMinimumThreshold = value; }
    [[deprecated("eventAlphaThreshold has been deprecated. Use eventMinimumAlphaThreshold instead (OrvexUpgradable) -> alphaHitTestMinimumThreshold")]]
    float get_eventAlphaThreshold() const { return 1.0f - m_AlphaHitTestMinimumThreshold; }
    [[deprecated("eventAlphaThreshold has been deprecated. Use eventMinimumAlphaThreshold instead (OrvexUpgradable) -> alphaHitTestMinimumThreshold")]]
    void set_eventAlphaThreshold(float value) { m_AlphaHitTestMinimumThreshold = 1.0f - value; }
    bool get_hasBorder();
    // The sprite's pixels per unit over the canvas's reference (100 for either when missing).
    float get_pixelsPerUnit();
    // The canvas material for sprites whose alpha lives in a separate texture.
    static ScriptRef<Material> get_defaultETC1GraphicMaterial();

    // Graphic overrides.
    ScriptRef<Material> get_materialImpl();
    ScriptRef<Texture> get_mainTextureImpl();
    void UpdateMaterialImpl();
    void OnPopulateMeshImpl(VertexHelper* toFill);
    void SetNativeSizeImpl();

    // ILayoutElement: the sprite's size (its borders for sliced and tiled images).
    void CalculateLayoutInputHorizontal() {}
    void CalculateLayoutInputVertical() {}
    float get_minWidth() { return 0.0f; }
    float get_preferredWidth();
    float get_flexibleWidth() { return -1.0f; }
    float get_minHeight() { return 0.0f; }
    float get_preferredHeight();
    float get_flexibleHeight() { return -1.0f; }
    int32_t get_layoutPriority() { return 0; }

    // ICanvasRaycastFilter: the alpha of the sprite's texel under the point against the
    // threshold; an unreadable texture is logged and counts as a hit.
    bool IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera);

    // ISerializationCallbackReceiver: loading brings the fill origin into its method's range
    // and the amount into 0..1.
    void OnBeforeSerialize() {}
    void OnAfterDeserialize();

    // Fitting borders (left, bottom, right, top) into the drawn rect: they follow pixel snapping
    // and shrink in proportion when the rect is smaller than both together.
    Vector4 GetAdjustedBorders(Vector4 border, Rect adjustedRect);

private:
    Vector4 GetDrawingDimensions(bool shouldPreserveAspect);
    void GenerateSimpleSprite(VertexHelper* vh, bool lPreserveAspect);
    void GenerateSlicedSprite(VertexHelper* toFill);
    void GenerateTiledSprite(VertexHelper* toFill);
    void GenerateFilledSprite(VertexHelper* toFill, bool preserveAspect);
    Vector2 MapCoordinate(Vector2 local, Rect rect);
};

struct RawImage : MaskableGraphic
{
    // Stored (older data names the texture "m_Tex").
    ScriptRef<Texture> m_Texture;
    Rect m_UVRect;

    void Construct();

    ScriptRef<Texture> get_texture() const { return m_Texture; }
    // A different texture marks the vertices and the material dirty.
    void set_texture(Texture* value);
    Rect get_uvRect() const { return m_UVRect; }
    // A different rectangle marks the vertices dirty.
    void set_uvRect(Rect value);

    // The texture, else the material's main texture, else white.
    ScriptRef<Texture> get_mainTextureImpl();
    // One quad over the pixel-adjusted rect showing the uv rectangle of the texture.
    void OnPopulateMeshImpl(VertexHelper* vh);
    // The texture's pixel size times the uv rectangle's, rounded.
    void SetNativeSizeImpl();
};

// The radial cut of the filled image: moves one or two corners of a quad (positions or texture
// coordinates, z unused) along its edges so that the edge from the pivot corner sweeps the fill.
// False when the part draws nothing. Corners outside 0..3 are wrapped into it.
bool ImageRadialCut(Vector3 (&xy)[4], Vector3 (&uv)[4], float fill, bool invert, int32_t corner);

void RegisterImageClasses();
} // namespace OrvexEngine::UI
