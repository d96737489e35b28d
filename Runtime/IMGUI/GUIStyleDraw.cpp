/*
 * Draws GUI styles in layers: pick one of the style's states, draw its background, then its text
 * and image, with cursor, selection or underline in between for text fields. Clipping is done by a
 * small texture that is opaque inside and transparent at the border, looked up through a matrix
 * stored in the device's built-in parameters. That matrix is shared state: drawing functions load
 * the one they need and put the visible rectangle's back after narrowing it. ApplyGUIClipToDevice
 * sets up viewport and transforms for a clip record. Materials, fonts and the clip texture are
 * cached by instance ID and looked up again on use.
 */
#include "Runtime/IMGUI/GUIStyleDraw.h"

#include "Runtime/Camera/RenderStateRoutines.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GUIElements/DrawGUITexture.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/IMGUI/GUIStyleMeasure.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/ImmediateDraws.h"
#include "Runtime/Mono/GUIStyleTransfer.h"
#include "Runtime/PlayerLoop/GUIDisplayState.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/ScreenManager.h"
#include "Runtime/Settings/BuiltinResources.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextMeshCache.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace guistyledraw_detail
{
constexpr int32_t kGUIClipMatrixIndex = 14; // "orvex_GUIClipTextureMatrix" among the device's built-in matrices
constexpr uint32_t kGUIMaterialHideFlags = 61;
constexpr uint32_t kGUIClipTextureHideFlags = 125;

int32_t s_DefaultFont = 0;  // instance ID: a destroyed font is no default any more
int32_t s_BuiltinFont = 0;  // the cached "Arial.ttf"
int32_t s_ClipTexture = 0;
int32_t s_ImageMaterial = 0;
int32_t s_TextMaterial = 0;
// Kept on the CPU side so that it can be asked for even when no device exists.
Rectf s_LastClipRect(0.0f, 0.0f, 1.0f, 1.0f);

// Moves each edge outward by its own offset: x 10 and width 100 with left 2 and right 3 become x 8
// and width 105.
Rectf Grow(const Rectf& r, const RectOffsetValue& o)
{
    return Rectf(r.x - float(o.m_Left), r.y - float(o.m_Top), r.width + float(o.m_Left + o.m_Right), r.height + float(o.m_Top + o.m_Bottom));
}

// Rectangles that don't meet give a zero size, not a negative one: spans 0 to 10 and 20 to 30 give
// x 20 and width 0.
Rectf Intersect(const Rectf& a, const Rectf& b)
{
    const float x = std::max(a.x, b.x), y = std::max(a.y, b.y);
    const float right = std::min(a.GetXMax(), b.GetXMax()), bottom = std::min(a.GetYMax(), b.GetYMax());
    return Rectf(x, y, std::max(right - x, 0.0f), std::max(bottom - y, 0.0f));
}

Texture* BackgroundOf(const GUIStyleStateValue& state) { return PPtr<Texture>(state.background); }

// The reference can point into the clip stack's top record, so use it before the stack changes. An
// empty stack gives identity.
const Matrix4x4f& TopClipMatrix(const GUIDisplayState& state)
{
    const GUIClipRecord* top = state.GetClipStack().GetTop();
    return top != nullptr ? top->clipMatrix : Matrix4x4f::identity;
}

void LoadVisibleClip(const GUIDisplayState& state) { SetClipTextureMatrix(state.GetClipStack().GetVisibleRect(), TopClipMatrix(state)); }

Material* MaterialOf(int32_t& cached, const char* shaderName)
{
    // A destroyed material no longer resolves from its ID, so a new one is made below. A missing
    // shader caches nothing, and the next call tries again.
    if (Material* material = PPtr<Material>(cached))
        return material;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(core::string(shaderName)) : nullptr;
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, kGUIMaterialHideFlags);
    cached = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

// The colour a control's text and image are tinted with, alphas halved with the GUI disabled.
struct ContentTints
{
    ColorRGBA image, text;
};
ContentTints TintsOf(const GUIDisplayState& state, const GUIStyleStateValue& s)
{
    ContentTints tints{ MultiplyColors(state.color, state.contentColor), ColorRGBA() };
    // Taken from the image tint before that is halved, so a disabled control's text is halved
    // once: alpha 0.8 becomes 0.4, where the other order would give 0.2.
    tints.text = MultiplyColors(s.textColor, tints.image);
    if (state.enabled == 0)
    {
        tints.image.a *= 0.5f;
        tints.text.a *= 0.5f;
    }
    return tints;
}

void DrawBackground(const GUIStyleValue& style, const GUIDisplayState& state, const Rectf& rect, const GUIStyleStateValue& s)
{
    // Loaded even when there is no background, because text decorations drawn next with text
    // clipping off rely on this matrix.
    LoadVisibleClip(state);
    Texture* background = BackgroundOf(s);
    if (background == nullptr)
        return;
    ColorRGBA tint = MultiplyColors(state.color, state.backgroundColor);
    if (state.enabled == 0)
        tint.a *= 0.5f;
    // Overflow enlarges just the background; content is still laid out in the ungrown rectangle.
    DrawGUIStyleTexture(Grow(rect, style.overflow), background, style.border.m_Left, style.border.m_Right, style.border.m_Top, style.border.m_Bottom,
                        tint);
}

// The text's mesh at the anchor point of its rectangle, every pass of the text material (the
// font's own material while the GUI's text shader is missing).
void DrawText(const GUIStyleValue& style, const Rectf& textRect, TextMeshCacheEntry& layout, const ColorRGBA& colour)
{
    Font* font = GetGUIStyleFont(style);
    Mesh* mesh = layout.GetMesh();
    if (font == nullptr || mesh == nullptr || mesh->GetVertexCount() == 0)
        return;
    Material* material = GetGUITextMaterial();
    if (material != nullptr)
    {
        // One text material serves all fonts and colours, so both properties are set again for
        // each draw.
        const float c[4] = { colour.r, colour.g, colour.b, colour.a };
        material->SetSheetVector(FastPropertyName::IndexOf("_Color"), c);
        material->SetTexture(FastPropertyName::IndexOf("_MainTex"), PPtr<Texture>(font->GetTexture().GetInstanceID()));
    }
    else
        material = font->GetDefaultMaterial();
    if (material == nullptr)
        return;
    const Vector2f anchor = layout.GetOffsetInRect(textRect);
    GfxDevice& device = *GetMainGfxDevice();
    GfxDeviceMatrixScope matrices(device);
    Matrix4x4f translation;
    translation.SetTranslate(Vector3f(anchor.x, anchor.y, 0.0f));
    // The clip shader looks the clip texture up at the world position: the translation goes into
    // the world matrix, so the glyphs are clipped where they are drawn, not where the mesh has them.
    device.SetWorldMatrix(device.GetWorldMatrix() * translation);
    Shader* shader = material->GetShader();
    const int32_t subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    for (int32_t pass = 0; pass < material->GetPassCount(); ++pass)
    {
        const int32_t channels = material->SetPass(pass, GetGlobalShaderContext(), subShader);
        // A negative channel mask means that the pass could not be set, so nothing is drawn with
        // it.
        if (channels < 0)
            continue;
        for (uint32_t sub = 0; sub < mesh->GetSubMeshCount(); ++sub)
            DrawMeshNow(device, static_cast<uint32_t>(channels), *mesh, static_cast<int32_t>(sub));
    }
}

void DrawContent(const GUIStyleValue& style, GUIDisplayState& state, const Rectf& rect, const GUIContentView& content, const GUIStyleStateValue& s)
{
    const ContentTints tints = TintsOf(state, s);
    const Rectf area = GetGUIStyleContentRect(style, rect);
    Vector2f imageSize(0.0f, 0.0f);
    const bool image = content.image != nullptr && style.imagePosition != kGUITextOnly;
    if (image)
        imageSize = Vector2f(float(content.image->GetDataWidth()), float(content.image->GetDataHeight()));
    TextMeshCacheEntry* layout = nullptr;
    Vector2f textSize(0.0f, 0.0f);
    if (style.imagePosition != kGUIImageOnly && content.text != nullptr && content.length > 0)
    {
        // Wrapping beside an image leaves the image's (height-fitted) width out.
        float wrap = area.width;
        // For an area of 100 by 20 and an image of 40 by 40 the scale is 0.5, the image takes 20
        // and the text wraps at 80. The clamp to 1 keeps small images from being counted larger
        // than they are.
        if (image && style.imagePosition == kGUIImageLeft && imageSize.y > 0.0f)
            wrap -= imageSize.x * std::clamp(area.height / imageSize.y, 0.0f, 1.0f);
        layout = GetGUIStyleTextLayout(style, state, content, wrap, tints.text);
        if (layout != nullptr)
            textSize = Vector2f(layout->GetRect().width, layout->GetRect().height);
    }
    const GUIContentLayout placed = LayoutGUIContent(area, imageSize, textSize, style.imagePosition, style.alignment, style.contentOffset);
    bool clipped = false;
    // The narrower clip is used when the placed content is larger than the area in either
    // direction; content that fits is cut by the visible rectangle alone.
    if (style.textClipping != 0 && (placed.total.x > area.width || placed.total.y > area.height))
    {
        const Rectf clip = Intersect(Rectf(area.x + style.contentOffset.x + style.clipOffset.x, area.y + style.contentOffset.y + style.clipOffset.y,
                                           area.width, area.height),
                                     state.GetClipStack().GetVisibleRect());
        // Nothing to restore here: the clip matrix has not been touched yet in this function.
        if (clip.width <= 0.0f || clip.height <= 0.0f)
            return;
        SetClipTextureMatrix(clip, TopClipMatrix(state));
        clipped = true;
    }
    else
        LoadVisibleClip(state);
    if (layout != nullptr && placed.hasText && placed.textRect.width > 0.0f)
        DrawText(style, placed.textRect, *layout, tints.text);
    if (image && placed.hasImage)
        DrawGUIStyleTexture(placed.imageRect, content.image, 0, 0, 0, 0, tints.image);
    // Later draws that load no clip of their own, such as DrawGUIStyleCursor, must find the
    // visible rectangle again.
    if (clipped)
        LoadVisibleClip(state);
}

// Content clipping for the cursor, selection and underline: the padded rectangle within the
// visible one, moved by the content and clip offsets.
bool BeginTextDecorationClip(const GUIStyleValue& style, const GUIDisplayState& state, const Rectf& area)
{
    // False tells the caller that the loaded clip was left as it was and needs no restoring.
    if (style.textClipping == 0)
        return false;
    const Rectf visible = state.GetClipStack().GetVisibleRect();
    Rectf clip = Intersect(area, visible);
    clip.x += style.contentOffset.x + style.clipOffset.x;
    clip.y += style.contentOffset.y + style.clipOffset.y;
    SetClipTextureMatrix(clip, TopClipMatrix(state));
    return true;
}

Vector2f DecorationPosition(const GUIStyleValue& style, const GUIDisplayState& state, const Rectf& position, const GUIContentView& content,
                            int32_t index)
{
    const Vector2f p = GetGUIStyleCursorPixelPosition(style, state, position, content, index);
    return Vector2f(p.x - style.clipOffset.x, p.y - style.clipOffset.y);
}

void DrawWhite(const Rectf& rect, const ColorRGBA& colour)
{
    // Also drops the empty middle block of a selection that covers two adjacent lines.
    if (rect.width == 0.0f || rect.height == 0.0f)
        return;
    DrawGUIStyleTexture(rect, GetWhiteTexture(), 0, 0, 0, 0, colour);
}

void DrawCompositionUnderline(const GUIStyleValue& style, const GUIDisplayState& state, const Rectf& position, const GUIContentView& content,
                              int32_t first, int32_t last, const GUIStyleStateValue& s)
{
    if (state.enabled == 0)
        return;
    const ColorRGBA colour = MultiplyColors(MultiplyColors(s.textColor, state.color), state.contentColor);
    const float lineHeight = GetGUIStyleLineHeight(style);
    // Three percent of the line height but at least one unit: a height of 20 gives 1, a height of
    // 50 gives 1.5.
    const float thickness = std::max(0.03f * lineHeight, 1.0f);
    const Rectf area = GetGUIStyleContentRect(style, position);
    const bool clipped = BeginTextDecorationClip(style, state, area);
    // Ordering the two indices lets a range that was made backwards draw the same way.
    const Vector2f start = DecorationPosition(style, state, position, content, std::min(first, last));
    const Vector2f end = DecorationPosition(style, state, position, content, std::max(first, last));
    const float right = area.GetXMax() + 1.0f;
    float lineTop = start.y;
    float x = start.x;
    // Every line from the start's to the end's, the last one ending after the end position.
    for (int32_t guard = 0; lineTop < end.y && guard < 100000; ++guard)
    {
        DrawWhite(Rectf(x, lineTop + 0.95f * lineHeight - thickness, right - x, thickness), colour);
        lineTop += lineHeight;
        x = area.x;
        // A height of zero would never bring lineTop to the end, so one underline is drawn and the
        // loop stops.
        if (lineHeight <= 0.0f)
            break;
    }
    // x is still the start position when the range lies on one line; after any loop step it is the
    // area's left edge.
    DrawWhite(Rectf(x, end.y + 0.95f * lineHeight - thickness, end.x + 1.0f - x, thickness), colour);
    if (clipped)
        LoadVisibleClip(state);
}

void DrawCursorOrSelection(const GUIStyleValue& style, const GUIDisplayState& state, const Rectf& position, const GUIContentView& content,
                           int32_t first, int32_t last, const ColorRGBA& cursorColor, const ColorRGBA& selectionColor)
{
    if (state.enabled == 0)
        return;
    const float lineHeight = GetGUIStyleLineHeight(style);
    const Rectf area = GetGUIStyleContentRect(style, position);
    const bool clipped = BeginTextDecorationClip(style, state, area);
    // Equal indices mean a cursor one unit wide; different ones mean a selection.
    if (first == last)
    {
        Vector2f p = DecorationPosition(style, state, position, content, first);
        // A cursor after the last character at or beyond the right edge stays visible.
        if (first >= content.length && p.x >= position.GetXMax())
            p.x -= 1.0f;
        DrawWhite(Rectf(p.x, p.y, 1.0f, lineHeight), MultiplyColors(cursorColor, state.color));
    }
    else
    {
        const ColorRGBA colour = MultiplyColors(selectionColor, state.color);
        const Vector2f s = DecorationPosition(style, state, position, content, std::min(first, last));
        const Vector2f e = DecorationPosition(style, state, position, content, std::max(first, last));
        if (s.y == e.y)
            DrawWhite(Rectf(s.x, s.y, e.x - s.x + 1.0f, lineHeight), colour);
        else
        {
            // Up to three blocks: the first line from the start to the right edge, the full lines
            // between, and the last line up to the end. With y 0 and 60 and a line height of 20,
            // the middle block starts at 20 and is 40 high.
            DrawWhite(Rectf(s.x, s.y, area.GetXMax() - s.x, lineHeight), colour);
            DrawWhite(Rectf(area.x, s.y + lineHeight, area.width, e.y - s.y - lineHeight), colour);
            // A selection that ends at the very start of a line covers nothing there, so the extra
            // unit of width must not show.
            if (e.x != area.x)
                DrawWhite(Rectf(area.x, e.y, e.x - area.x + 1.0f, lineHeight), colour);
        }
    }
    if (clipped)
        LoadVisibleClip(state);
}

Font* BuiltinFont()
{
    if (Font* font = PPtr<Font>(s_BuiltinFont))
        return font;
    Object* found = FindBuiltinResource(GetBuiltinResources(), Font::GetTypeStatic(), core::string("Arial.ttf"));
    Font* font = dynamic_pptr_cast<Font>(found);
    if (font == nullptr)
    {
        // Failure isn't cached, so each later call searches and logs again until the font is
        // found.
        LogMessage("Couldn't load default font or font material!", 0, __FILE__, __LINE__, 4);
        return nullptr;
    }
    s_BuiltinFont = font->GetInstanceID();
    return font;
}
} // namespace guistyledraw_detail

using namespace guistyledraw_detail;

int32_t SelectGUIStyleState(const GUIStyleValue& style, const GUIDisplayState& state, const GUIStyleDrawFlags& flags)
{
    // States come in two groups of four, the second for controls that are on. Within a group the
    // code uses 0 as the base, 1 for hover, 2 for active and 3 for keyboard focus.
    const int32_t base = flags.on ? 4 : 0;
    auto has = [&](int32_t index) { return BackgroundOf(style.states[index]) != nullptr; };
    int32_t candidate = -1;
    if (flags.isHover)
        candidate = base + 1;
    // The tests run from weakest to strongest, each overwriting the last. Focus without a
    // background of its own borrows the hover state.
    if (flags.hasKeyboardFocus)
        candidate = has(base + 3) ? base + 3 : base + 1;
    // Active without hover is ignored, so a caller must set both flags to get the pressed look.
    if (flags.isHover && flags.isActive)
        candidate = base + 2;
    if (state.enabled == 0)
        candidate = base;
    // A control that is on falls back within its own group first: hover with a background in state
    // 4 but none in 5 gives 4.
    if (flags.on && (candidate < 0 || !has(candidate)))
        candidate = base;
    // A state without a background is passed over as a whole, its text colour included, and state
    // 0 is used instead.
    return candidate >= 0 && has(candidate) ? candidate : 0;
}

Font* GetGUIStyleFont(const GUIStyleValue& style)
{
    // The style's own font wins, then the default that was set, then the built-in one. The result
    // is null when all three fail.
    if (Font* own = PPtr<Font>(style.font))
        return own;
    if (Font* set = PPtr<Font>(s_DefaultFont))
        return set;
    return BuiltinFont();
}

void SetDefaultGUIFont(Font* font) { s_DefaultFont = font != nullptr ? font->GetInstanceID() : 0; }
Font* GetDefaultGUIFontSetting() { return PPtr<Font>(s_DefaultFont); }

GUIContentLayout LayoutGUIContent(const Rectf& c, Vector2f image, Vector2f text, int32_t imagePosition, int32_t alignment, const Vector2f& offset)
{
    GUIContentLayout out;
    // Changes the by-value image parameter, so the totals and positions below use the shrunk,
    // whole-number size.
    auto shrink = [&](float scale) {
        image.x = std::floor(image.x * scale + 0.5f);
        image.y = std::floor(image.y * scale + 0.5f);
    };
    // Remembered before shrinking, since the image may shrink to nothing while the text still
    // keeps its one-unit gap.
    const bool hadImage = image.x > 0.0f;
    switch (imagePosition)
    {
        case kGUIImageLeft:
            if (hadImage)
                shrink(std::clamp(std::min(c.height / image.y, (c.width - text.x) / image.x), 0.0f, 1.0f));
            out.total = Vector2f(image.x + text.x, std::max(image.y, text.y));
            break;
        case kGUIImageAbove:
            if (hadImage)
                shrink(std::clamp(std::min(c.width / image.x, (c.height - text.y) / image.y), 0.0f, 1.0f));
            out.total = Vector2f(std::max(image.x, text.x), image.y + text.y);
            break;
        case kGUIImageOnly:
            if (hadImage)
                shrink(std::clamp(std::min(c.height / image.y, c.width / image.x), 0.0f, 1.0f));
            out.total = image;
            break;
        case kGUITextOnly: out.total = text; break;
        default: break;
    }
    float fx = 0.0f, fy = 0.0f;
    if (alignment >= 0 && alignment <= 8)
    {
        // Alignment counts through a three by three grid by rows: 5 gives fx 1 and fy 0.5, which
        // is right and vertically centred. Values out of range stay at the top left.
        fx = 0.5f * float(alignment % 3);
        fy = 0.5f * float(alignment / 3);
    }
    // Content wider than the area gives a negative remainder, so a centred 120 in 100 sticks out
    // by 10 on both sides.
    const float x0 = std::floor(offset.x + c.x + fx * (c.width - out.total.x) + 0.5f);
    const float y0 = std::floor(offset.y + c.y + fy * (c.height - out.total.y) + 0.5f);
    Vector2f imageAt(x0, y0), textAt(x0, y0);
    switch (imagePosition)
    {
        case kGUIImageLeft:
            imageAt = Vector2f(x0, y0 + (out.total.y - image.y) * 0.5f);
            textAt = Vector2f(hadImage ? x0 + image.x + 1.0f : x0, y0 + (out.total.y - text.y) * 0.5f);
            break;
        case kGUIImageAbove:
            imageAt = Vector2f(std::floor(x0 + (out.total.x - image.x) * 0.5f + 0.5f), y0);
            textAt = Vector2f(std::floor(x0 + (out.total.x - text.x) * 0.5f + 0.5f), y0 + image.y);
            break;
        case kGUIImageOnly: imageAt = Vector2f(std::floor(x0 + (out.total.x - image.x) * 0.5f + 0.5f), y0); break;
        default: break;
    }
    // Tested after shrinking, so an image reduced to zero width is reported as absent.
    out.hasImage = imagePosition != kGUITextOnly && image.x > 0.0f;
    out.hasText = imagePosition != kGUIImageOnly && text.x > 0.0f;
    if (out.hasImage)
        out.imageRect = Rectf(imageAt.x, imageAt.y, image.x, image.y);
    if (out.hasText)
        out.textRect = Rectf(textAt.x, textAt.y, text.x, text.y);
    return out;
}

void DrawGUIStyle(const GUIStyleValue& style, GUIDisplayState& state, const Rectf& position, const GUIContentView& content, const GUIStyleDrawFlags& flags)
{
    if (!IsGfxDeviceCreated())
        return;
    const float x = std::floor(position.x + 0.5f), y = std::floor(position.y + 0.5f);
    // The right edge is rounded, not the width: x 10.4 with width 20.3 spans 10 to 31. A neighbour
    // that starts at 30.7 rounds to 31 as well, so no gap or overlap appears between them.
    const float width = std::floor((style.fixedWidth != 0.0f ? style.fixedWidth : position.width) + position.x + 0.5f) - x;
    const float height = std::floor((style.fixedHeight != 0.0f ? style.fixedHeight : position.height) + position.y + 0.5f) - y;
    const Rectf visible = state.GetClipStack().GetVisibleRect();
    // Skips controls wholly above or below the visible rectangle; horizontal position isn't
    // tested.
    if (y + height < visible.y || y > visible.GetYMax())
        return;
    const Rectf rect(x, y, width, height);
    GUIStyleDrawFlags selected = flags;
    // Dropping hover also drops the pressed look, as SelectGUIStyleState wants both flags for it.
    selected.isHover = flags.isHover && GetSharedGUIState().hoverAllowed;
    const GUIStyleStateValue& s = style.states[SelectGUIStyleState(style, state, selected)];
    DrawBackground(style, state, rect, s);
    DrawContent(style, state, rect, content, s);
}

void DrawGUIStyleWithTextSelection(const GUIStyleValue& style, GUIDisplayState& state, const Rectf& position, const GUIContentView& content,
                                   int32_t first, int32_t last, const ColorRGBA& cursorColor, const ColorRGBA& selectionColor,
                                   const GUIStyleDrawFlags& flags, bool drawSelectionAsComposition)
{
    if (!IsGfxDeviceCreated())
        return;
    const Rectf rect(std::floor(position.x + 0.5f), std::floor(position.y + 0.5f),
                     std::floor((style.fixedWidth != 0.0f ? style.fixedWidth : position.width) + 0.5f),
                     std::floor((style.fixedHeight != 0.0f ? style.fixedHeight : position.height) + 0.5f));
    const GUIStyleStateValue& s = style.states[SelectGUIStyleState(style, state, flags)];
    DrawBackground(style, state, rect, s);
    // Decorations go between background and content, so the text is drawn over the selection
    // colour.
    if (flags.hasKeyboardFocus)
    {
        if (drawSelectionAsComposition)
        {
            DrawCompositionUnderline(style, state, rect, content, first, last, s);
            // The underline has covered the range; equal indices make the next call draw a plain
            // cursor at last.
            first = last;
        }
        DrawCursorOrSelection(style, state, rect, content, first, last, cursorColor, selectionColor);
    }
    DrawContent(style, state, rect, content, s);
}

void DrawGUIStyleCursor(const GUIStyleValue& style, GUIDisplayState& state, const Rectf& position, const GUIContentView& content, int32_t index,
                        const ColorRGBA& cursorColor)
{
    if (!IsGfxDeviceCreated() || state.enabled == 0)
        return;
    // Loads no clip matrix, so the cursor is cut by whichever clip was set before.
    const Vector2f p = DecorationPosition(style, state, position, content, index);
    DrawWhite(Rectf(p.x, p.y, 1.0f, GetGUIStyleLineHeight(style)), MultiplyColors(cursorColor, state.color));
}

void DrawGUIStyleTexture(const Rectf& rect, Texture* texture, int32_t left, int32_t right, int32_t top, int32_t bottom, const ColorRGBA& colour)
{
    if (texture == nullptr || !IsGfxDeviceCreated())
        return;
    // Called for its side effect: the first call creates the clip texture and publishes it as a
    // global shader property.
    GetGUIClipTexture();
    DrawGUITexture(rect, texture, left, right, top, bottom, ToColor32(colour), GetGUIImageMaterial(), -1);
}

Matrix4x4f MakeClipTextureMatrix(const Rectf& rect)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The clip texture is 16 texels wide with a border of one, so the rectangle maps onto the
    // inner 14: 0.0625 is 1/16 and 0.875 is 14/16. With x 100 and width 200, position 100 lands on
    // 0.0625 and 300 on 0.9375, and anything further out reaches the transparent border.
    const float sx = rect.width > 0.0f ? 0.875f / rect.width : inf;
    const float sy = rect.height > 0.0f ? 0.875f / rect.height : inf;
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = sx;
    m.Get(1, 1) = sy;
    m.Get(2, 2) = 0.0f;
    m.Get(0, 3) = 0.0625f - rect.x * sx;
    m.Get(1, 3) = 0.0625f - rect.y * sy;
    m.Get(2, 3) = 1.0f;
    m.Get(3, 3) = 1.0f;
    return m;
}

void SetClipTextureMatrix(const Rectf& rect, const Matrix4x4f& m)
{
    s_LastClipRect = rect;
    if (!IsGfxDeviceCreated())
        return;
    // The given matrix applies first and brings a position into the rectangle's space; the clip
    // matrix then turns it into texture coordinates.
    GetMainGfxDevice()->GetBuiltinParamValues().GetMatrix(kGUIClipMatrixIndex) = MakeClipTextureMatrix(rect) * m;
}

Rectf GetLastClipTextureRect() { return s_LastClipRect; }

Texture2D* GetGUIClipTexture()
{
    if (Texture2D* existing = PPtr<Texture2D>(s_ClipTexture))
        return existing;
    Texture2D* texture = CreateTexture2DObject(0, kMemTexture);
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(kGUIClipTextureHideFlags);
    texture->SetName("OrvexGUIClip");
    if (texture->InitTexture(16, 16, 1, 0))
    {
        uint8_t* texels = texture->GetRawImageData(0);
        // Opaque inside, transparent on the one-texel border: outside the clip rectangle the
        // clamped lookup reads alpha 0.
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x)
                texels[y * 16 + x] = (x == 0 || x == 15 || y == 0 || y == 15) ? 0 : 255;
        texture->SetFilterMode(0);
        texture->SetWrapMode(1);
        texture->UpdateImageData();
    }
    s_ClipTexture = texture->GetInstanceID();
    // Set at creation only; if the texture is destroyed, the next call makes a new one and
    // publishes that.
    GetGlobalShaderContext().properties.SetTexture(FastPropertyName::IndexOf("_GUIClipTexture"), texture);
    return texture;
}

Material* GetGUIImageMaterial() { return MaterialOf(s_ImageMaterial, "Hidden/Internal-GUITextureClip"); }
Material* GetGUITextMaterial() { return MaterialOf(s_TextMaterial, "Hidden/Internal-GUITextureClipText"); }

void ApplyGUIClipToDevice(const GUIClipRecord& record, const Matrix4x4f& combined, float pixelsPerPoint, const Rectf& localVisible)
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = *GetMainGfxDevice();
    float tw = 0.0f, th = 0.0f;
    if (RenderTexture* target = RenderTexture::GetActive())
    {
        tw = float(target->GetDataWidth());
        th = float(target->GetDataHeight());
    }
    else if (ScreenManager* screen = GetScreenManagerPtr())
    {
        tw = float(screen->GetWidth());
        th = float(screen->GetHeight());
    }
    // Without a target size the scale below would divide by zero, so the device keeps its current
    // viewport and matrices.
    if (tw <= 0.0f || th <= 0.0f)
        return;
    SetViewportFromRect(device, Rectf(0.0f, 0.0f, tw, th));
    const float w = record.visibleRect.width, h = record.visibleRect.height;
    // The share of the target the visible rectangle covers: 200 of 800 gives 0.25. Negative sizes
    // count as zero.
    const Vector3f s(std::max(w, 0.0f) / tw, std::max(h, 0.0f) / th, 1.0f);
    auto project = [&](float px, float py) {
        const Vector3f v = combined.MultiplyPoint3(Vector3f(px, py, 0.0f));
        // Computes w from the matrix's bottom row for the perspective divide, with z taken as 0. A
        // w close to zero yields the origin instead of a huge value.
        const float pw = combined.Get(3, 0) * px + combined.Get(3, 1) * py + combined.Get(3, 3);
        return std::fabs(pw) > 0.0000001f ? Vector2f(v.x / pw, v.y / pw) : Vector2f(0.0f, 0.0f);
    };
    const Vector2f p = project(record.visibleRect.x - record.renderOffset.x, record.visibleRect.y - record.renderOffset.y);
    const Vector2f q = project(-record.scrollOffset.x, -record.scrollOffset.y);
    Matrix4x4f a;
    a.SetScale(s);
    a.Get(0, 3) = s.x * p.x;
    a.Get(1, 3) = s.y * p.y;
    // A scale of zero or less is treated as 1, since it divides the sizes below.
    const float ppp = pixelsPerPoint > 0.0f ? pixelsPerPoint : 1.0f;
    const float left = s.x * q.x, top = s.y * q.y;
    Matrix4x4f ortho;
    // The extent is in points: 400 pixels at 2 pixels per point span 200. Bottom is the larger
    // value, so y grows downward.
    ortho.SetOrtho(left, left + w / ppp, top + h / ppp, top, -1.0f, 100.0f);
    // Read from the right: the combined clip transform, then the scale and shift, then the
    // projection. With all of it in the projection, view and world can be identity, and DrawText
    // can add its translation to the world matrix alone.
    device.SetProjectionMatrix(ortho * a * combined);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
    // Goes with the identity world matrix set above: positions reach the clip lookup in local
    // coordinates, which is why the local visible rectangle is passed.
    SetClipTextureMatrix(localVisible, record.clipMatrix);
}
