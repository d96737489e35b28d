/*
 * Builds the meshes, textures and materials of sprite images and raw texture images, and answers
 * their layout sizes and pixel-exact hit tests. Property setters only mark the graphic dirty; the
 * mesh is made later in OnPopulateMeshImpl, which picks a generator by image type. The generators
 * take the drawn rect from the pixel-adjusted rect and the colour from the graphic, and fill a
 * VertexHelper with quads. The sliced and filled ones work in scratch arrays shared by all images.
 * A hit test runs the other way, from a screen point through the rect and sprite to a texel, and
 * has to follow the same layout rules.
 */
#include "UI/Graphics/Image.h"

#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Math/Mathf.h"
#include "UI/Graphics/RectMask2D.h"
#include "UI/Helpers/SetPropertyUtility.h"
#include "UI/Layout/LayoutUtility.h"
#include "UI/Layout/VertexHelper.h"

#include <cmath>

namespace OrvexEngine::UI
{
namespace image_detail
{
// Never released: nothing is freed while the process exits.
ScriptStatic<Material> s_ETC1DefaultUI;

// The class-wide scratch arrays of mesh generation (main thread, never nested).
Vector2 s_VertScratch[4];
Vector2 s_UVScratch[4];
// One quad each, positions and texture coordinates, indexed from the lower left corner: 0 lower
// left, 1 upper left, 2 upper right, 3 lower right. The radial cuts rely on this order.
Vector3 s_Xy[4];
Vector3 s_Uv[4];

// Clamps before scaling, because converting a float outside the byte range is undefined. The
// fraction is cut off, not rounded: 0.5 gives 127.
Color32 ImageColorBytes(Color c)
{
    auto channel = [](float v) { return uint8_t(Mathf::Clamp01(v) * 255.0f); };
    return Color32(channel(c.r), channel(c.g), channel(c.b), channel(c.a));
}

bool ImageIsSet(const Object* o) { return !Object::CompareObjects(o, nullptr); }

void ImageAddQuad(VertexHelper* vh, Vector2 posMin, Vector2 posMax, Color32 color, Vector2 uvMin, Vector2 uvMax)
{
    // Indices count from the vertices already present, so quads can be added one after another:
    // with 8 vertices in place the triangles are 8, 9, 10 and 10, 11, 8.
    const int32_t start = vh->get_currentVertCount();
    vh->AddVert(Vector3(posMin.x, posMin.y, 0.0f), color, Vector2(uvMin.x, uvMin.y));
    vh->AddVert(Vector3(posMin.x, posMax.y, 0.0f), color, Vector2(uvMin.x, uvMax.y));
    vh->AddVert(Vector3(posMax.x, posMax.y, 0.0f), color, Vector2(uvMax.x, uvMax.y));
    vh->AddVert(Vector3(posMax.x, posMin.y, 0.0f), color, Vector2(uvMax.x, uvMin.y));
    vh->AddTriangle(start, start + 1, start + 2);
    vh->AddTriangle(start + 2, start + 3, start);
}

void ImageAddQuad(VertexHelper* vh, const Vector3 (&positions)[4], Color32 color, const Vector3 (&uvs)[4])
{
    const int32_t start = vh->get_currentVertCount();
    for (int32_t i = 0; i < 4; ++i)
        vh->AddVert(positions[i], color, Vector2(uvs[i].x, uvs[i].y));
    vh->AddTriangle(start, start + 1, start + 2);
    vh->AddTriangle(start + 2, start + 3, start);
}

// The remainder with the sign of the divisor: origins and corners below 0 wrap into 0..3.
int32_t ImageWrap4(int32_t value) { return ((value % 4) + 4) % 4; }

// Moves the corners of a quad so that it covers one side of a ray leaving the pivot corner. The
// ray has slope sin / cos relative to the quad's own sides, and invert selects the side that is
// kept. cos and sin are copies, so the caller can use the same pair for positions and for texture
// coordinates.
void ImageRadialCutPoints(Vector3 (&xy)[4], float cos, float sin, bool invert, int32_t corner)
{
    const int32_t i0 = corner;
    const int32_t i1 = (corner + 1) % 4;
    const int32_t i2 = (corner + 2) % 4;
    const int32_t i3 = (corner + 3) % 4;
    // At an even corner the next corner lies along y, at an odd one along x. The two branches do
    // the same work with the axes exchanged.
    if ((corner & 1) == 1)
    {
        if (sin > cos)
        {
            cos /= sin;
            sin = 1.0f;
            if (invert)
            {
                xy[i1].x = Mathf::Lerp(xy[i0].x, xy[i2].x, cos);
                xy[i2].x = xy[i1].x;
            }
        }
        else if (cos > sin)
        {
            sin /= cos;
            cos = 1.0f;
            if (!invert)
            {
                xy[i2].y = Mathf::Lerp(xy[i0].y, xy[i2].y, sin);
                xy[i3].y = xy[i2].y;
            }
        }
        else
        {
            cos = 1.0f;
            sin = 1.0f;
        }
        if (!invert)
            xy[i3].x = Mathf::Lerp(xy[i0].x, xy[i2].x, cos);
        else
            xy[i1].y = Mathf::Lerp(xy[i0].y, xy[i2].y, sin);
    }
    else
    {
        // The larger of the two is scaled to 1, which puts the end of the ray on the quad's edge.
        // At 22.5 degrees, 0.924 and 0.383 become 1 and 0.414, so the ray meets the far side at
        // 41.4 percent of its height.
        if (cos > sin)
        {
            sin /= cos;
            cos = 1.0f;
            if (!invert)
            {
                // Uninverted at corner 0 of a unit square, that ray moves corners 1 and 2 to (1,
                // 0.414). Together with (0, 0) and (1, 0) this is the wedge above the bottom edge;
                // two corners coincide and one triangle has no area.
                xy[i1].y = Mathf::Lerp(xy[i0].y, xy[i2].y, sin);
                xy[i2].y = xy[i1].y;
            }
        }
        else if (sin > cos)
        {
            cos /= sin;
            sin = 1.0f;
            if (invert)
            {
                xy[i2].x = Mathf::Lerp(xy[i0].x, xy[i2].x, cos);
                xy[i3].x = xy[i2].x;
            }
        }
        else
        {
            // At exactly 45 degrees the ray ends in the opposite corner, so one whole triangle of
            // the quad remains.
            cos = 1.0f;
            sin = 1.0f;
        }
        // This last step moves the other axis than the step above, so the coordinates it
        // interpolates between are still the uncut ones.
        if (invert)
            xy[i3].y = Mathf::Lerp(xy[i0].y, xy[i2].y, sin);
        else
            xy[i1].x = Mathf::Lerp(xy[i0].x, xy[i2].x, cos);
    }
}

// A tile count: the quotient rounded up, NaN as 0, saturated.
int32_t ImageTileCount(float span, float tile) { return Mathf::CeilToInt(span / tile); }
} // namespace image_detail

using namespace image_detail;

// Cuts a quad down to a pie slice around one of its corners, fill being the share of the quarter
// turn. It returns false when there is nothing to draw. Otherwise the caller adds the quad from
// the changed arrays.
bool ImageRadialCut(Vector3 (&xy)[4], Vector3 (&uv)[4], float fill, bool invert, int32_t corner)
{
    if (fill < 0.001f)
        return false;
    corner = ImageWrap4(corner);
    // The direction from one corner to the next alternates between the axes, so the sense has to
    // flip at odd corners to keep turning the same way.
    if ((corner & 1) == 1)
        invert = !invert;
    // A full slice leaves the quad as it is. An inverted one comes to the same result through
    // angle 0, where cos is 1 and sin is 0.
    if (!invert && fill > 0.999f)
        return true;
    float angle = Mathf::Clamp01(fill);
    if (invert)
        angle = 1.0f - angle;
    // Scales the share to radians of a quarter turn: 0.25 becomes 22.5 degrees. Inverted, the
    // angle is taken from the other side, so 0.25 cuts at 67.5 degrees.
    angle *= 1.5707964f;
    const float cos = std::cos(angle);
    const float sin = std::sin(angle);
    ImageRadialCutPoints(xy, cos, sin, invert, corner);
    // Positions and texture coordinates are cut with the same ray, so the picture is trimmed and
    // not squeezed.
    ImageRadialCutPoints(uv, cos, sin, invert, corner);
    return true;
}

void Image::Construct()
{
    m_Type = Type::Simple;
    m_PreserveAspect = false;
    m_FillCenter = true;
    m_FillMethod = FillMethod::Radial360;
    m_FillAmount = 1.0f;
    m_FillClockwise = true;
    m_FillOrigin = 0;
    m_AlphaHitTestMinimumThreshold = 0.0f;
    MaskableGraphic::Construct();
    // Images build their meshes through the vertex helper.
    useLegacyMeshGeneration = false;
}

void Image::set_sprite(Sprite* value)
{
    if (SetPropertyUtility::SetClass(m_Sprite, value))
        SetAllDirty();
}

// Gives the override while it is set and the stored sprite otherwise. Drawing, sizes and hit tests
// ask here, so an override affects all of them without changing m_Sprite.
ScriptRef<Sprite> Image::get_overrideSprite()
{
    if (Object::CompareObjects(m_OverrideSprite.Get(), nullptr))
        return m_Sprite;
    return m_OverrideSprite;
}

void Image::set_overrideSprite(Sprite* value)
{
    if (SetPropertyUtility::SetClass(m_OverrideSprite, value))
        SetAllDirty();
}

void Image::set_type(Type value)
{
    // The type affects the mesh alone, so the material is left as it is. Changing a sprite marks
    // everything dirty because texture, material and size may change with it.
    if (SetPropertyUtility::SetStruct(m_Type, value))
        SetVerticesDirty();
}

void Image::set_preserveAspect(bool value)
{
    if (SetPropertyUtility::SetStruct(m_PreserveAspect, value))
        SetVerticesDirty();
}

void Image::set_fillCenter(bool value)
{
    if (SetPropertyUtility::SetStruct(m_FillCenter, value))
        SetVerticesDirty();
}

void Image::set_fillMethod(FillMethod value)
{
    if (SetPropertyUtility::SetStruct(m_FillMethod, value))
    {
        SetVerticesDirty();
        // An origin is a number whose meaning depends on the method: an edge for one, a corner for
        // another. It is therefore not carried over.
        m_FillOrigin = 0;
    }
}

void Image::set_fillAmount(float value)
{
    // Clamped before the comparison, so going from 1 to 1.5 is no change and rebuilds nothing.
    if (SetPropertyUtility::SetStruct(m_FillAmount, Mathf::Clamp01(value)))
        SetVerticesDirty();
}

void Image::set_fillClockwise(bool value)
{
    if (SetPropertyUtility::SetStruct(m_FillClockwise, value))
        SetVerticesDirty();
}

void Image::set_fillOrigin(int32_t value)
{
    if (SetPropertyUtility::SetStruct(m_FillOrigin, value))
        SetVerticesDirty();
}

bool Image::get_hasBorder()
{
    ScriptRef<Sprite> sprite = get_overrideSprite();
    if (!ImageIsSet(sprite.Get()))
        return false;
    const Vector4 b = sprite->get_border();
    // The sum of squares is above 0 as soon as one side has a border.
    return b.x * b.x + b.y * b.y + b.z * b.z + b.w * b.w > 0.0f;
}

// How many sprite pixels go into one unit of the canvas, with 100 standing in for a missing sprite
// or canvas. A sprite at 200 on a canvas at 100 gives 2, so 64 pixels of it measure 32 units.
float Image::get_pixelsPerUnit()
{
    ScriptRef<Sprite> sprite = get_overrideSprite();
    const float spritePixelsPerUnit = ImageIsSet(sprite.Get()) ? sprite->get_pixelsPerUnit() : 100.0f;
    ScriptRef<Canvas> canvas = get_canvas();
    const float referencePixelsPerUnit = ImageIsSet(canvas.Get()) ? canvas->get_referencePixelsPerUnit() : 100.0f;
    return spritePixelsPerUnit / referencePixelsPerUnit;
}

ScriptRef<Material> Image::get_defaultETC1GraphicMaterial()
{
    // Fetched on first use and shared by all images; it is fetched again if the material has been
    // destroyed since.
    if (!ImageIsSet(s_ETC1DefaultUI.ref.Get()))
        s_ETC1DefaultUI.ref = Canvas::GetETC1SupportedCanvasMaterial();
    return s_ETC1DefaultUI.ref;
}

ScriptRef<Material> Image::get_materialImpl()
{
    // A material set on the image wins. The default depends on the sprite: one with a separate
    // alpha texture needs the material that can read it.
    if (ImageIsSet(m_Material.Get()))
        return m_Material;
    ScriptRef<Sprite> sprite = get_overrideSprite();
    if (ImageIsSet(sprite.Get()) && ImageIsSet(sprite->get_associatedAlphaSplitTexture().Get()))
        return get_defaultETC1GraphicMaterial();
    return get_defaultMaterial();
}

ScriptRef<Texture> Image::get_mainTextureImpl()
{
    ScriptRef<Sprite> sprite = get_overrideSprite();
    if (ImageIsSet(sprite.Get()))
        return ScriptRef<Texture>(sprite->get_texture().Get());
    // Without a sprite the material's texture is used, and then the shared white texture, so that
    // a plain image shows its colour.
    ScriptRef<Material> material = get_material();
    if (ImageIsSet(material.Get()))
    {
        ScriptRef<Texture> texture = material->get_mainTexture();
        if (ImageIsSet(texture.Get()))
            return texture;
    }
    return ScriptRef<Texture>(s_WhiteTextureRef().Get());
}

void Image::UpdateMaterialImpl()
{
    Graphic::UpdateMaterialImpl();
    ScriptRef<Sprite> sprite = get_overrideSprite();
    CanvasRenderer* renderer = RequireCanvasRenderer();
    if (!ImageIsSet(sprite.Get()))
    {
        // Without a sprite there is no split alpha, so one set for an earlier sprite is taken off
        // the renderer.
        renderer->SetAlphaTexture(nullptr);
        return;
    }
    ScriptRef<Texture2D> alpha = sprite->get_associatedAlphaSplitTexture();
    if (ImageIsSet(alpha.Get()))
        renderer->SetAlphaTexture(alpha.Get());
}

void Image::OnPopulateMeshImpl(VertexHelper* toFill)
{
    // Without a sprite the base class draws the plain rect and the image type has no effect.
    if (!ImageIsSet(get_overrideSprite().Get()))
    {
        Graphic::OnPopulateMeshImpl(toFill);
        return;
    }
    switch (m_Type)
    {
        case Type::Simple: GenerateSimpleSprite(toFill, m_PreserveAspect); break;
        case Type::Sliced: GenerateSlicedSprite(toFill); break;
        case Type::Tiled: GenerateTiledSprite(toFill); break;
        case Type::Filled: GenerateFilledSprite(toFill, m_PreserveAspect); break;
    }
}

void Image::SetNativeSizeImpl()
{
    ScriptRef<Sprite> sprite = get_overrideSprite();
    if (!ImageIsSet(sprite.Get()))
        return;
    const Rect r = sprite->get_rect();
    const float w = r.m_Width / get_pixelsPerUnit();
    const float h = r.m_Height / get_pixelsPerUnit();
    ScriptRef<RectTransform> rect = get_rectTransform();
    // With both anchors at one point the size delta is the size itself; with anchors apart it
    // would be added to the distance between them.
    rect->set_anchorMax(rect->get_anchorMin());
    rect->set_sizeDelta(Vector2(w, h));
    SetAllDirty();
}

float Image::get_preferredWidth()
{
    ScriptRef<Sprite> sprite = get_overrideSprite();
    if (!ImageIsSet(sprite.Get()))
        return 0.0f;
    // A sliced or tiled image can stretch or repeat its middle, so it asks for the sprite's
    // minimum size; other types ask for the sprite's full width. The height follows the same rule.
    if (m_Type == Type::Sliced || m_Type == Type::Tiled)
        return Sprites::DataUtility::GetMinSize(sprite.Get()).x / get_pixelsPerUnit();
    return sprite->get_rect().m_Width / get_pixelsPerUnit();
}

float Image::get_preferredHeight()
{
    ScriptRef<Sprite> sprite = get_overrideSprite();
    if (!ImageIsSet(sprite.Get()))
        return 0.0f;
    if (m_Type == Type::Sliced || m_Type == Type::Tiled)
        return Sprites::DataUtility::GetMinSize(sprite.Get()).y / get_pixelsPerUnit();
    return sprite->get_rect().m_Height / get_pixelsPerUnit();
}

// Loaded values reach the fields without passing the setters, so the ranges are restored here.
// Horizontal and vertical fills have origins 0 and 1, the radial ones 0 to 3; an origin outside
// its range becomes 0.
void Image::OnAfterDeserialize()
{
    if (m_FillOrigin < 0)
        m_FillOrigin = 0;
    else if (m_FillMethod == FillMethod::Horizontal && m_FillOrigin > 1)
        m_FillOrigin = 0;
    else if (m_FillMethod == FillMethod::Vertical && m_FillOrigin > 1)
        m_FillOrigin = 0;
    else if (m_FillOrigin > 3)
        m_FillOrigin = 0;
    m_FillAmount = Mathf::Clamp(m_FillAmount, 0.0f, 1.0f);
}

// Returns the drawn area as left, bottom, right and top in the graphic's own space, with the
// sprite's transparent padding left out.
Vector4 Image::GetDrawingDimensions(bool shouldPreserveAspect)
{
    ScriptRef<Sprite> sprite = get_overrideSprite();
    const Vector4 padding = ImageIsSet(sprite.Get()) ? Sprites::DataUtility::GetPadding(sprite.Get()) : Vector4();
    const Vector2 size = ImageIsSet(sprite.Get()) ? sprite->get_rect().get_size() : Vector2(0.0f, 0.0f);
    Rect r = GetPixelAdjustedRect();
    const int32_t spriteW = Mathf::RoundToInt(size.x);
    const int32_t spriteH = Mathf::RoundToInt(size.y);
    // Padding as a share of the sprite's size: for a width of 100 with 10 empty on the left and 20
    // on the right, the drawn part runs from 0.1 to 0.8. In a rect 200 wide starting at 0 that is
    // 20 to 160.
    const Vector4 v(padding.x / float(spriteW), padding.y / float(spriteH), (float(spriteW) - padding.z) / float(spriteW),
                    (float(spriteH) - padding.w) / float(spriteH));
    if (shouldPreserveAspect && size.x * size.x + size.y * size.y > 0.0f)
    {
        const float spriteRatio = size.x / size.y;
        const float rectRatio = r.m_Width / r.m_Height;
        const Vector2 pivot = get_rectTransform()->get_pivot();
        // A sprite wider in proportion than the rect keeps the width and loses height, otherwise
        // the reverse. A 200 by 100 sprite in a 100 by 100 rect gets a height of 50, and with a
        // pivot of 0.5 the bottom moves up by 25, leaving the pivot point in place.
        if (spriteRatio > rectRatio)
        {
            const float oldHeight = r.m_Height;
            r.m_Height = r.m_Width * (1.0f / spriteRatio);
            r.m_YMin += (oldHeight - r.m_Height) * pivot.y;
        }
        else
        {
            const float oldWidth = r.m_Width;
            r.m_Width = r.m_Height * spriteRatio;
            r.m_XMin += (oldWidth - r.m_Width) * pivot.x;
        }
    }
    return Vector4(r.m_XMin + r.m_Width * v.x, r.m_YMin + r.m_Height * v.y, r.m_XMin + r.m_Width * v.z, r.m_YMin + r.m_Height * v.w);
}

void Image::GenerateSimpleSprite(VertexHelper* vh, bool lPreserveAspect)
{
    const Vector4 v = GetDrawingDimensions(lPreserveAspect);
    ScriptRef<Sprite> sprite = get_overrideSprite();
    const Vector4 uv = ImageIsSet(sprite.Get()) ? Sprites::DataUtility::GetOuterUV(sprite.Get()) : Vector4();
    const Color32 color32 = ImageColorBytes(get_color());
    vh->Clear();
    vh->AddVert(Vector3(v.x, v.y, 0.0f), color32, Vector2(uv.x, uv.y));
    vh->AddVert(Vector3(v.x, v.w, 0.0f), color32, Vector2(uv.x, uv.w));
    vh->AddVert(Vector3(v.z, v.w, 0.0f), color32, Vector2(uv.z, uv.w));
    vh->AddVert(Vector3(v.z, v.y, 0.0f), color32, Vector2(uv.z, uv.y));
    vh->AddTriangle(0, 1, 2);
    vh->AddTriangle(2, 3, 0);
}

// Fits the borders, already in canvas units, to the rect that will be drawn. Index axis is the
// left or bottom border and axis + 2 the one opposite, so a single loop serves both directions.
Vector4 Image::GetAdjustedBorders(Vector4 border, Rect adjustedRect)
{
    const Rect original = get_rectTransform()->get_rect();
    float b[4] = { border.x, border.y, border.z, border.w };
    const float adjusted[2] = { adjustedRect.m_Width, adjustedRect.m_Height };
    const float own[2] = { original.m_Width, original.m_Height };
    for (int32_t axis = 0; axis <= 1; ++axis)
    {
        // Pixel snapping may have grown the rect a little: the borders follow it.
        if (own[axis] != 0.0f)
        {
            const float borderScaleRatio = adjusted[axis] / own[axis];
            b[axis] *= borderScaleRatio;
            b[axis + 2] *= borderScaleRatio;
        }
        // Borders that would overlap shrink to meet.
        const float combined = b[axis] + b[axis + 2];
        // In a rect 30 wide, borders of 20 and 20 are scaled by 30 / 40 to 15 each, so they touch
        // and the middle has no width.
        if (adjusted[axis] < combined && combined != 0.0f)
        {
            const float ratio = adjusted[axis] / combined;
            b[axis] *= ratio;
            b[axis + 2] *= ratio;
        }
    }
    return Vector4(b[0], b[1], b[2], b[3]);
}

void Image::GenerateSlicedSprite(VertexHelper* toFill)
{
    // Without borders there is nothing to slice, and the stretched single quad gives the result.
    if (!get_hasBorder())
    {
        GenerateSimpleSprite(toFill, false);
        return;
    }
    ScriptRef<Sprite> sprite = get_overrideSprite();
    const Vector4 outer = Sprites::DataUtility::GetOuterUV(sprite.Get());
    const Vector4 inner = Sprites::DataUtility::GetInnerUV(sprite.Get());
    const float ppu = get_pixelsPerUnit();
    const Vector4 padding = Sprites::DataUtility::GetPadding(sprite.Get()) / ppu;
    const Rect rect = GetPixelAdjustedRect();
    const Vector4 border = GetAdjustedBorders(sprite->get_border() / ppu, rect);

    // Four cut positions per axis: outer edge, inner edges, outer edge. They are relative to the
    // rect first and moved by its corner afterwards. The outer pair stays inside the padding.
    s_VertScratch[0] = Vector2(padding.x, padding.y);
    s_VertScratch[3] = Vector2(rect.m_Width - padding.z, rect.m_Height - padding.w);
    s_VertScratch[1] = Vector2(border.x, border.y);
    s_VertScratch[2] = Vector2(rect.m_Width - border.z, rect.m_Height - border.w);
    for (Vector2& v : s_VertScratch)
        v = Vector2(v.x + rect.m_XMin, v.y + rect.m_YMin);
    s_UVScratch[0] = Vector2(outer.x, outer.y);
    s_UVScratch[1] = Vector2(inner.x, inner.y);
    s_UVScratch[2] = Vector2(inner.z, inner.w);
    s_UVScratch[3] = Vector2(outer.z, outer.w);

    const Color32 color32 = ImageColorBytes(get_color());
    toFill->Clear();
    for (int32_t x = 0; x < 3; ++x)
    {
        const int32_t x2 = x + 1;
        for (int32_t y = 0; y < 3; ++y)
        {
            // The grid has nine quads; leaving out the centre gives eight, which form a frame.
            if (!m_FillCenter && x == 1 && y == 1)
                continue;
            const int32_t y2 = y + 1;
            ImageAddQuad(toFill, Vector2(s_VertScratch[x].x, s_VertScratch[y].y), Vector2(s_VertScratch[x2].x, s_VertScratch[y2].y), color32,
                         Vector2(s_UVScratch[x].x, s_UVScratch[y].y), Vector2(s_UVScratch[x2].x, s_UVScratch[y2].y));
        }
    }
}

void Image::GenerateTiledSprite(VertexHelper* toFill)
{
    ScriptRef<Sprite> sprite = get_overrideSprite();
    const bool hasSprite = ImageIsSet(sprite.Get());
    Vector4 outer, inner, border;
    Vector2 spriteSize(100.0f, 100.0f);
    if (hasSprite)
    {
        outer = Sprites::DataUtility::GetOuterUV(sprite.Get());
        inner = Sprites::DataUtility::GetInnerUV(sprite.Get());
        border = sprite->get_border();
        spriteSize = sprite->get_rect().get_size();
    }
    const Rect rect = GetPixelAdjustedRect();
    const float ppu = get_pixelsPerUnit();
    // A tile is the sprite without its borders: 100 pixels with borders of 10 and 10 make a tile
    // of 80 at a ratio of 1. This must be computed before border is replaced by the adjusted
    // borders below, which are in canvas units.
    float tileWidth = (spriteSize.x - border.x - border.z) / ppu;
    float tileHeight = (spriteSize.y - border.y - border.w) / ppu;
    border = GetAdjustedBorders(border / ppu, rect);

    const Vector2 uvMin(inner.x, inner.y);
    const Vector2 uvMax(inner.z, inner.w);
    const float xMin = border.x;
    const float xMax = rect.m_Width - border.z;
    const float yMin = border.y;
    const float yMax = rect.m_Height - border.w;

    toFill->Clear();
    Vector2 clipped = uvMax;
    // A sprite that consists of borders alone has no middle to repeat. One tile over the whole
    // span avoids dividing by zero or less in the tile count.
    if (tileWidth <= 0.0f)
        tileWidth = xMax - xMin;
    if (tileHeight <= 0.0f)
        tileHeight = yMax - yMin;

    const Color32 color32 = ImageColorBytes(get_color());
    const bool spriteHasBorder = get_hasBorder();
    // The texture can repeat by itself only if the whole of it is the tile. With borders, packing
    // in an atlas or another wrap mode, each repetition needs a quad of its own.
    const bool repeatQuads = hasSprite && (spriteHasBorder || sprite->get_packed() || sprite->get_texture()->get_wrapMode() != 0);
    const Vector2 offset(rect.m_XMin, rect.m_YMin);
    if (repeatQuads)
    {
        int64_t nTilesW = 0;
        int64_t nTilesH = 0;
        if (m_FillCenter)
        {
            nTilesW = ImageTileCount(xMax - xMin, tileWidth);
            nTilesH = ImageTileCount(yMax - yMin, tileHeight);
            // Counted in double, as the product of two large tile counts could overflow an
            // integer. A border adds one column or row on each side: 3 by 2 tiles make 5 * 4 = 20
            // quads.
            const double quads = spriteHasBorder ? double(nTilesW + 2) * double(nTilesH + 2) : double(nTilesW) * double(nTilesH);
            // Four vertices go into a quad, so 200 by 100 tiles with a border come to 202 * 102 *
            // 4 = 82416 and exceed the limit.
            if (quads * 4.0 > 65000.0)
            {
                Debug::LogError(ScriptStringNew(("Too many sprite tiles on Image \"" + ScriptStringToUtf8(get_name().Get()) +
                                                 "\". The tile size will be increased. To remove the limit on the number of tiles, "
                                                 "convert the Sprite to an Advanced texture, remove the borders, clear the Packing tag "
                                                 "and set the Wrap mode to Repeat.")
                                                    .c_str())
                                    .Get(),
                                this);
                const double maxTiles = 65000.0 / 4.0;
                const double imageRatio = spriteHasBorder ? (double(nTilesW) + 2.0) / (double(nTilesH) + 2.0) : double(nTilesW) / double(nTilesH);
                double targetTilesW = std::sqrt(maxTiles / imageRatio);
                double targetTilesH = targetTilesW * imageRatio;
                if (spriteHasBorder)
                {
                    targetTilesW -= 2.0;
                    targetTilesH -= 2.0;
                }
                nTilesW = Mathf::FloorToInt(float(targetTilesW));
                nTilesH = Mathf::FloorToInt(float(targetTilesH));
                tileWidth = (xMax - xMin) / float(nTilesW);
                tileHeight = (yMax - yMin) / float(nTilesH);
            }
        }
        else if (spriteHasBorder)
        {
            nTilesW = ImageTileCount(xMax - xMin, tileWidth);
            nTilesH = ImageTileCount(yMax - yMin, tileHeight);
            // Just the frame is drawn here. Each row and each column adds two quads and the
            // corners four in all: 3 by 2 tiles give (2 + 3 + 2) * 8 = 56 vertices, which is 14
            // quads.
            const double vertices = (double(nTilesH) + double(nTilesW) + 2.0) * 2.0 * 2.0 * 4.0 / 2.0;
            if (vertices > 65000.0)
            {
                Debug::LogError(ScriptStringNew(("Too many sprite tiles on Image \"" + ScriptStringToUtf8(get_name().Get()) +
                                                 "\". The tile size will be increased. To remove the limit on the number of tiles, "
                                                 "convert the Sprite to an Advanced texture, remove the borders, clear the Packing tag "
                                                 "and set the Wrap mode to Repeat.")
                                                    .c_str())
                                    .Get(),
                                this);
                const double maxTiles = (65000.0 - 4.0) / 4.0;
                const double imageRatio = double(nTilesW) / double(nTilesH);
                const double targetTilesW = maxTiles / ((imageRatio + 1.0) * 2.0);
                const double targetTilesH = targetTilesW * imageRatio;
                nTilesW = Mathf::FloorToInt(float(targetTilesW));
                nTilesH = Mathf::FloorToInt(float(targetTilesH));
                tileWidth = (xMax - xMin) / float(nTilesW);
                tileHeight = (yMax - yMin) / float(nTilesH);
            }
        }
        else
            return;

        if (m_FillCenter)
        {
            for (int64_t j = 0; j < nTilesH; ++j)
            {
                // Worked out from the index and not by adding up, so rounding errors do not grow
                // along a long row.
                const float y1 = yMin + tileHeight * float(j);
                float y2 = yMin + tileHeight * float(j + 1);
                // The last tile is cut at the edge along with its texture. A span of 100 with
                // tiles of 40 has three tiles; the third would run from 80 to 120, so it ends at
                // 100 and shows half of the texture.
                if (y2 > yMax)
                {
                    clipped.y = uvMin.y + (uvMax.y - uvMin.y) * (yMax - y1) / (y2 - y1);
                    y2 = yMax;
                }
                // The last column of the row before may have left a shortened value; each row has
                // to begin with the full tile again.
                clipped.x = uvMax.x;
                for (int64_t i = 0; i < nTilesW; ++i)
                {
                    const float x1 = xMin + tileWidth * float(i);
                    float x2 = xMin + tileWidth * float(i + 1);
                    if (x2 > xMax)
                    {
                        clipped.x = uvMin.x + (uvMax.x - uvMin.x) * (xMax - x1) / (x2 - x1);
                        x2 = xMax;
                    }
                    ImageAddQuad(toFill, Vector2(x1, y1) + offset, Vector2(x2, y2) + offset, color32, uvMin, clipped);
                }
            }
        }
        if (spriteHasBorder)
        {
            // The centre pass may have left this shortened in both directions, so the strips start
            // over from the full tile.
            clipped = uvMax;
            for (int64_t j = 0; j < nTilesH; ++j)
            {
                const float y1 = yMin + tileHeight * float(j);
                float y2 = yMin + tileHeight * float(j + 1);
                if (y2 > yMax)
                {
                    clipped.y = uvMin.y + (uvMax.y - uvMin.y) * (yMax - y1) / (y2 - y1);
                    y2 = yMax;
                }
                // The left and right strips repeat along y only. Across, they take the border's
                // width and the texture between the outer and inner coordinates.
                ImageAddQuad(toFill, Vector2(0.0f, y1) + offset, Vector2(xMin, y2) + offset, color32, Vector2(outer.x, uvMin.y),
                             Vector2(uvMin.x, clipped.y));
                ImageAddQuad(toFill, Vector2(xMax, y1) + offset, Vector2(rect.m_Width, y2) + offset, color32, Vector2(uvMax.x, uvMin.y),
                             Vector2(outer.z, clipped.y));
            }
            clipped = uvMax;
            for (int64_t i = 0; i < nTilesW; ++i)
            {
                const float x1 = xMin + tileWidth * float(i);
                float x2 = xMin + tileWidth * float(i + 1);
                if (x2 > xMax)
                {
                    clipped.x = uvMin.x + (uvMax.x - uvMin.x) * (xMax - x1) / (x2 - x1);
                    x2 = xMax;
                }
                // The bottom and top strips are the same with the axes exchanged, repeating along
                // x.
                ImageAddQuad(toFill, Vector2(x1, 0.0f) + offset, Vector2(x2, yMin) + offset, color32, Vector2(uvMin.x, outer.y),
                             Vector2(clipped.x, uvMin.y));
                ImageAddQuad(toFill, Vector2(x1, yMax) + offset, Vector2(x2, rect.m_Height) + offset, color32, Vector2(uvMin.x, uvMax.y),
                             Vector2(clipped.x, outer.w));
            }
            // The corners are not repeated, so each is added once, outside the loops.
            ImageAddQuad(toFill, Vector2(0.0f, 0.0f) + offset, Vector2(xMin, yMin) + offset, color32, Vector2(outer.x, outer.y),
                         Vector2(uvMin.x, uvMin.y));
            ImageAddQuad(toFill, Vector2(xMax, 0.0f) + offset, Vector2(rect.m_Width, yMin) + offset, color32, Vector2(uvMax.x, outer.y),
                         Vector2(outer.z, uvMin.y));
            ImageAddQuad(toFill, Vector2(0.0f, yMax) + offset, Vector2(xMin, rect.m_Height) + offset, color32, Vector2(outer.x, uvMax.y),
                         Vector2(uvMin.x, outer.w));
            ImageAddQuad(toFill, Vector2(xMax, yMax) + offset, Vector2(rect.m_Width, rect.m_Height) + offset, color32,
                         Vector2(uvMax.x, uvMax.y), Vector2(outer.z, outer.w));
        }
    }
    else
    {
        // The texture repeats by itself: one quad whose coordinates count the tiles.
        const Vector2 uvScale((xMax - xMin) / tileWidth, (yMax - yMin) / tileHeight);
        // A span of 250 with tiles of 100 gives a scale of 2.5, so a coordinate of 1 becomes 2.5
        // and the sampler repeats the picture two and a half times.
        if (m_FillCenter)
            ImageAddQuad(toFill, Vector2(xMin, yMin) + offset, Vector2(xMax, yMax) + offset, color32,
                         Vector2(uvMin.x * uvScale.x, uvMin.y * uvScale.y), Vector2(uvMax.x * uvScale.x, uvMax.y * uvScale.y));
    }
}

void Image::GenerateFilledSprite(VertexHelper* toFill, bool preserveAspect)
{
    toFill->Clear();
    // Tested after the clear, so that an image faded down to nothing loses the mesh it had.
    if (m_FillAmount < 0.001f)
        return;
    Vector4 v = GetDrawingDimensions(preserveAspect);
    ScriptRef<Sprite> sprite = get_overrideSprite();
    const Vector4 outer = ImageIsSet(sprite.Get()) ? Sprites::DataUtility::GetOuterUV(sprite.Get()) : Vector4();
    float tx0 = outer.x, ty0 = outer.y, tx1 = outer.z, ty1 = outer.w;

    if (m_FillMethod == FillMethod::Horizontal || m_FillMethod == FillMethod::Vertical)
    {
        if (m_FillMethod == FillMethod::Horizontal)
        {
            const float fill = (tx1 - tx0) * m_FillAmount;
            // Origin 1 fills from the right or the top, any other from the left or the bottom.
            // From 0 to 200 at an amount of 0.25, origin 1 starts at 150. The texture coordinates
            // shrink by the same share, which uncovers the picture without stretching it.
            if (m_FillOrigin == 1)
            {
                v.x = v.z - (v.z - v.x) * m_FillAmount;
                tx0 = tx1 - fill;
            }
            else
            {
                v.z = v.x + (v.z - v.x) * m_FillAmount;
                tx1 = tx0 + fill;
            }
        }
        else
        {
            const float fill = (ty1 - ty0) * m_FillAmount;
            if (m_FillOrigin == 1)
            {
                v.y = v.w - (v.w - v.y) * m_FillAmount;
                ty0 = ty1 - fill;
            }
            else
            {
                v.w = v.y + (v.w - v.y) * m_FillAmount;
                ty1 = ty0 + fill;
            }
        }
    }

    s_Xy[0] = Vector3(v.x, v.y, 0.0f);
    s_Xy[1] = Vector3(v.x, v.w, 0.0f);
    s_Xy[2] = Vector3(v.z, v.w, 0.0f);
    s_Xy[3] = Vector3(v.z, v.y, 0.0f);
    s_Uv[0] = Vector3(tx0, ty0, 0.0f);
    s_Uv[1] = Vector3(tx0, ty1, 0.0f);
    s_Uv[2] = Vector3(tx1, ty1, 0.0f);
    s_Uv[3] = Vector3(tx1, ty0, 0.0f);

    const Color32 color32 = ImageColorBytes(get_color());
    // Linear fills are already cut by now, and a full radial fill is the whole quad, so one quad
    // does for both.
    if (m_FillAmount >= 1.0f || m_FillMethod == FillMethod::Horizontal || m_FillMethod == FillMethod::Vertical)
    {
        ImageAddQuad(toFill, s_Xy, color32, s_Uv);
        return;
    }
    // Origins that name no corner or edge are wrapped into 0..3.
    const int32_t origin = ImageWrap4(m_FillOrigin);
    // Sets the scratch quad to a part of the image, given as shares of its width and height. It
    // writes x and y of all four corners, so nothing of the cut made for the part before remains.
    auto setPart = [&](float fx0, float fx1, float fy0, float fy1) {
        s_Xy[0].x = s_Xy[1].x = Mathf::Lerp(v.x, v.z, fx0);
        s_Xy[2].x = s_Xy[3].x = Mathf::Lerp(v.x, v.z, fx1);
        s_Xy[0].y = s_Xy[3].y = Mathf::Lerp(v.y, v.w, fy0);
        s_Xy[1].y = s_Xy[2].y = Mathf::Lerp(v.y, v.w, fy1);
        s_Uv[0].x = s_Uv[1].x = Mathf::Lerp(tx0, tx1, fx0);
        s_Uv[2].x = s_Uv[3].x = Mathf::Lerp(tx0, tx1, fx1);
        s_Uv[0].y = s_Uv[3].y = Mathf::Lerp(ty0, ty1, fy0);
        s_Uv[1].y = s_Uv[2].y = Mathf::Lerp(ty0, ty1, fy1);
    };
    if (m_FillMethod == FillMethod::Radial90)
    {
        // The origin is itself the corner the slice turns around.
        if (ImageRadialCut(s_Xy, s_Uv, m_FillAmount, m_FillClockwise, origin))
            ImageAddQuad(toFill, s_Xy, color32, s_Uv);
        return;
    }
    if (m_FillMethod == FillMethod::Radial180)
    {
        for (int32_t side = 0; side < 2; ++side)
        {
            // A half turn is made of two halves, side by side for origins 0 and 2 and one above
            // the other for 1 and 3. For origins 2 and 3 the halves swap places, so that side 0
            // remains the one filled first when turning clockwise.
            const int32_t even = origin > 1 ? 1 : 0;
            if (origin == 0 || origin == 2)
                setPart(side == even ? 0.0f : 0.5f, side == even ? 0.5f : 1.0f, 0.0f, 1.0f);
            else
                setPart(0.0f, 1.0f, side == even ? 0.5f : 0.0f, side == even ? 1.0f : 0.5f);
            // Each half takes its share of the doubled amount. Clockwise at 0.75 that is 1.5: side
            // 0 gets 1.5, clamped to full, and side 1 gets 0.5. Turning the other way, the sides
            // exchange roles.
            const float val = m_FillClockwise ? m_FillAmount * 2.0f - float(side) : m_FillAmount * 2.0f - float(1 - side);
            // The corner is the one that both halves share at the middle of the origin's edge. For
            // origin 0, side 0 turns around corner 3 of the left half and side 1 around corner 0
            // of the right half, which are the same point.
            if (ImageRadialCut(s_Xy, s_Uv, Mathf::Clamp01(val), m_FillClockwise, (side + origin + 3) % 4))
                ImageAddQuad(toFill, s_Xy, color32, s_Uv);
        }
        return;
    }
    if (m_FillMethod == FillMethod::Radial360)
    {
        for (int32_t corner = 0; corner < 4; ++corner)
        {
            const float fx0 = corner < 2 ? 0.0f : 0.5f;
            const float fx1 = corner < 2 ? 0.5f : 1.0f;
            const float fy0 = corner == 0 || corner == 3 ? 0.0f : 0.5f;
            const float fy1 = corner == 0 || corner == 3 ? 0.5f : 1.0f;
            setPart(fx0, fx1, fy0, fy1);
            // k is the quarter's place in the filling order, moved on by the origin. Clockwise at
            // 0.375 with origin 0 the scaled amount is 1.5: the lower left quarter is full, the
            // upper left is half filled, and the others are clamped to 0 and skipped.
            const int32_t k = (corner + origin) % 4;
            const float val = m_FillClockwise ? m_FillAmount * 4.0f - float(k) : m_FillAmount * 4.0f - float(3 - k);
            // The corner opposite to a quarter's own outer corner is the centre of the image, so
            // all four slices turn around one point.
            if (ImageRadialCut(s_Xy, s_Uv, Mathf::Clamp01(val), m_FillClockwise, (corner + 2) % 4))
                ImageAddQuad(toFill, s_Xy, color32, s_Uv);
        }
    }
}

// Turns a point measured from the rect's lower left corner into a point in sprite pixels, undoing
// what the mesh generators did for the type. It needs a sprite; its caller checks for one first.
Vector2 Image::MapCoordinate(Vector2 local, Rect rect)
{
    ScriptRef<Sprite> sprite = get_overrideSprite();
    const Rect spriteRect = sprite->get_rect();
    if (m_Type == Type::Simple || m_Type == Type::Filled)
        return Vector2(local.x * spriteRect.m_Width / rect.m_Width, local.y * spriteRect.m_Height / rect.m_Height);
    const Vector4 border = sprite->get_border();
    const Vector4 adjusted = GetAdjustedBorders(border / get_pixelsPerUnit(), rect);
    const float b[4] = { border.x, border.y, border.z, border.w };
    const float a[4] = { adjusted.x, adjusted.y, adjusted.z, adjusted.w };
    const float rectSize[2] = { rect.m_Width, rect.m_Height };
    const float spriteSize[2] = { spriteRect.m_Width, spriteRect.m_Height };
    float p[2] = { local.x, local.y };
    for (int32_t i = 0; i < 2; ++i)
    {
        if (p[i] <= a[i])
            continue;
        // Near the far edge the distance to that edge is kept: in a rect of 200 with a sprite of
        // 100, 195 becomes 95.
        if (rectSize[i] - p[i] <= a[i + 2])
        {
            p[i] -= rectSize[i] - spriteSize[i];
            continue;
        }
        // In the middle a sliced image is stretched and a tiled one repeated. With a rect of 200,
        // a sprite of 100 and borders of 10, the sliced point 100 is halfway between 10 and 190
        // and maps to 50; the tiled point 130 gives 120 modulo 80, plus 10, which is also 50.
        if (m_Type == Type::Sliced)
        {
            const float lerp = Mathf::InverseLerp(a[i], rectSize[i] - a[i + 2], p[i]);
            p[i] = Mathf::Lerp(b[i], spriteSize[i] - b[i + 2], lerp);
        }
        else
            p[i] = Mathf::Repeat(p[i] - a[i], spriteSize[i] - b[i] - b[i + 2]) + b[i];
    }
    return Vector2(p[0], p[1]);
}

bool Image::IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera)
{
    // At 0 or below the rect test is enough and no texel is read. Above 1 no alpha can reach the
    // threshold, so the point is refused at once.
    if (m_AlphaHitTestMinimumThreshold <= 0.0f)
        return true;
    if (m_AlphaHitTestMinimumThreshold > 1.0f)
        return false;
    ScriptRef<Sprite> sprite = get_overrideSprite();
    if (!ImageIsSet(sprite.Get()))
        return true;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(get_rectTransform().Get(), screenPoint, eventCamera, local))
        return false;
    const Rect rect = GetPixelAdjustedRect();
    const Vector2 pivot = get_rectTransform()->get_pivot();
    // The local point is measured from the pivot, while MapCoordinate counts from the lower left
    // corner: with a pivot of 0.5 and a width of 100, -50 to 50 becomes 0 to 100.
    local.x += pivot.x * rect.m_Width;
    local.y += pivot.y * rect.m_Height;
    local = MapCoordinate(local, rect);
    const Rect spriteRect = sprite->get_textureRect();
    const Vector2 normalized(local.x / spriteRect.m_Width, local.y / spriteRect.m_Height);
    ScriptRef<Texture2D> texture = sprite->get_texture();
    // Goes from the sprite's place in its texture to a coordinate of the whole texture. The middle
    // of an area that starts at 64 and is 32 wide, in a texture of 256, is 80 / 256 = 0.3125.
    const float x = Mathf::Lerp(spriteRect.m_XMin, spriteRect.get_xMax(), normalized.x) / float(texture->get_width());
    const float y = Mathf::Lerp(spriteRect.m_YMin, spriteRect.get_yMax(), normalized.y) / float(texture->get_height());
    try
    {
        return texture->GetPixelBilinear(x, y).a >= m_AlphaHitTestMinimumThreshold;
    }
    catch (const ScriptExceptionError& error)
    {
        const ScriptString* message = error.GetException() ? error.GetException()->m_Message.Get() : nullptr;
        // A texture whose pixels cannot be read raises a script exception. It is logged with its
        // message, and the point counts as a hit, so the image goes on reacting over its whole
        // rect.
        Debug::LogError(ScriptStringNew(("Using alphaHitTestMinimumThreshold greater than 0 on Image whose sprite texture cannot be read. " +
                                         (message != nullptr ? ScriptStringToUtf8(message) : std::string()) +
                                         " Also make sure to disable sprite packing for this sprite.")
                                            .c_str())
                            .Get(),
                        this);
        return true;
    }
}

void RawImage::Construct()
{
    m_UVRect = Rect(0.0f, 0.0f, 1.0f, 1.0f);
    MaskableGraphic::Construct();
    // Set after the base Construct, so that this value is the one that stays.
    useLegacyMeshGeneration = false;
}

void RawImage::set_texture(Texture* value)
{
    if (Object::CompareObjects(m_Texture.Get(), value))
        return;
    m_Texture = ScriptRef<Texture>(value);
    // The mesh depends on the texture too, through its size and texel size, so the vertices are
    // rebuilt along with the material.
    SetVerticesDirty();
    SetMaterialDirty();
}

void RawImage::set_uvRect(Rect value)
{
    if (m_UVRect == value)
        return;
    m_UVRect = value;
    SetVerticesDirty();
}

ScriptRef<Texture> RawImage::get_mainTextureImpl()
{
    if (ImageIsSet(m_Texture.Get()))
        return m_Texture;
    ScriptRef<Material> material = get_material();
    if (ImageIsSet(material.Get()))
    {
        ScriptRef<Texture> texture = material->get_mainTexture();
        if (ImageIsSet(texture.Get()))
            return texture;
    }
    return ScriptRef<Texture>(s_WhiteTextureRef().Get());
}

void RawImage::SetNativeSizeImpl()
{
    ScriptRef<Texture> texture = get_mainTexture();
    if (!ImageIsSet(texture.Get()))
        return;
    // The shown part sets the size: a texture 256 wide with a UV width of 0.5 gives 128. Unlike
    // Image, no pixels-per-unit ratio is applied.
    const int32_t w = Mathf::RoundToInt(float(texture->get_width()) * m_UVRect.m_Width);
    const int32_t h = Mathf::RoundToInt(float(texture->get_height()) * m_UVRect.m_Height);
    ScriptRef<RectTransform> rect = get_rectTransform();
    rect->set_anchorMax(rect->get_anchorMin());
    rect->set_sizeDelta(Vector2(float(w), float(h)));
}

void RawImage::OnPopulateMeshImpl(VertexHelper* vh)
{
    ScriptRef<Texture> texture = get_mainTexture();
    // Cleared before the check, so without a texture the result is an empty mesh and not the
    // previous one.
    vh->Clear();
    if (!ImageIsSet(texture.Get()))
        return;
    const Rect r = GetPixelAdjustedRect();
    const Vector4 v(r.m_XMin, r.m_YMin, r.m_XMin + r.m_Width, r.m_YMin + r.m_Height);
    const Vector2 texel = texture->get_texelSize();
    // Texture size times texel size is 1 when a texel is 1 / width, and the UV rect is then used
    // as it stands. Another texel size scales the coordinates to match.
    const float scaleX = float(texture->get_width()) * texel.x;
    const float scaleY = float(texture->get_height()) * texel.y;
    const Color32 color32 = ImageColorBytes(get_color());
    const Rect uv = m_UVRect;
    vh->AddVert(Vector3(v.x, v.y, 0.0f), color32, Vector2(uv.get_xMin() * scaleX, uv.get_yMin() * scaleY));
    vh->AddVert(Vector3(v.x, v.w, 0.0f), color32, Vector2(uv.get_xMin() * scaleX, uv.get_yMax() * scaleY));
    vh->AddVert(Vector3(v.z, v.w, 0.0f), color32, Vector2(uv.get_xMax() * scaleX, uv.get_yMax() * scaleY));
    vh->AddVert(Vector3(v.z, v.y, 0.0f), color32, Vector2(uv.get_xMax() * scaleX, uv.get_yMin() * scaleY));
    vh->AddTriangle(0, 1, 2);
    vh->AddTriangle(2, 3, 0);
}

void RegisterImageClasses()
{
    using namespace EventSystems;
    const char* ns = "OrvexEngine.UI";
    const FieldStorage stored = FieldStorage::kSerialized;
    // Fields added with this storage are not saved: the override sprite and the alpha threshold
    // have to be set again after loading.
    const FieldStorage state = FieldStorage::kNotSerialized;
    const ScriptType int32 = ScriptTypeOf(ScriptGetCorlibClasses().int32);
    ScriptClass* image = RegisterUIClass<Image>(ns, "Image", ScriptClassOf<MaskableGraphic>());
    AddUIField(image, "m_Sprite", &Image::m_Sprite, stored, ScriptTypeOf(ScriptClassOf<Sprite>()));
    AddUIField(image, "m_OverrideSprite", &Image::m_OverrideSprite, state, ScriptTypeOf(ScriptClassOf<Sprite>()));
    AddUIField(image, "m_Type", &Image::m_Type, stored, int32);
    AddUIField(image, "m_PreserveAspect", &Image::m_PreserveAspect, stored);
    AddUIField(image, "m_FillCenter", &Image::m_FillCenter, stored);
    AddUIField(image, "m_FillMethod", &Image::m_FillMethod, stored, int32);
    AddUIField(image, "m_FillAmount", &Image::m_FillAmount, stored);
    AddUIField(image, "m_FillClockwise", &Image::m_FillClockwise, stored);
    AddUIField(image, "m_FillOrigin", &Image::m_FillOrigin, stored);
    AddUIField(image, "m_AlphaHitTestMinimumThreshold", &Image::m_AlphaHitTestMinimumThreshold, state);
    // Data saved under the former name still loads into the field. The quoted names are what
    // stored data is matched by, so renaming a field needs such an entry.
    RegisterFormerFieldName(image, "m_Frame", "m_Sprite");
    AddConstructor<Image, &Image::Construct>(image);
    EnsureScriptMethod<&Image::get_sprite>(image, "get_sprite", 0);
    EnsureScriptMethod<&Image::set_sprite>(image, "set_sprite", 1);
    EnsureScriptMethod<&Image::get_fillAmount>(image, "get_fillAmount", 0);
    EnsureScriptMethod<&Image::set_fillAmount>(image, "set_fillAmount", 1);
    // The receiver class may be absent, and the interface is then left out; the two callbacks are
    // registered as methods in either case.
    if (ScriptClass* receiver = SerializationCallbackReceiverClass(GetEngineScriptImage()); receiver != nullptr)
        AddInterface(image, receiver);
    EnsureScriptMethod<&Image::OnBeforeSerialize>(image, "OnBeforeSerialize", 0)->flags |= kScriptMethodVirtual;
    EnsureScriptMethod<&Image::OnAfterDeserialize>(image, "OnAfterDeserialize", 0)->flags |= kScriptMethodVirtual;
    ImplementInterface<ILayoutElement, Image>(image);
    // Makes IsRaycastLocationValid one of the filters consulted while a graphic is raycast.
    ImplementInterface<ICanvasRaycastFilter, Image>(image);

    ScriptClass* raw = RegisterUIClass<RawImage>(ns, "RawImage", ScriptClassOf<MaskableGraphic>());
    AddUIField(raw, "m_Texture", &RawImage::m_Texture, stored, ScriptTypeOf(ScriptClassOf<Texture>()));
    AddUIField(raw, "m_UVRect", &RawImage::m_UVRect, stored);
    RegisterFormerFieldName(raw, "m_Tex", "m_Texture");
    AddConstructor<RawImage, &RawImage::Construct>(raw);
}
} // namespace OrvexEngine::UI
