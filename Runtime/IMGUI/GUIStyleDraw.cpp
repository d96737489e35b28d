#include "Runtime/IMGUI/GUIStyleDraw.h"

#include "Runtime/GUIElements/DrawGUITexture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/ImmediateDraws.h"
#include "Runtime/Mono/GUIStyleTransfer.h"
#include "Runtime/Renderers/ScreenManager.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/GUIText.h"
#include "Runtime/TextRendering/TextMeshCache.h"
#include "Runtime/Textures/Texture.h"

#include <algorithm>

namespace guistyledraw_detail
{
int32_t s_DefaultFont = 0; // instance ID: a destroyed font is no default any more

ColorRGBA Multiply(const ColorRGBA& a, const ColorRGBA& b) { return ColorRGBA(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a); }

Rectf Grow(const Rectf& r, const RectOffsetValue& o)
{
    return Rectf(r.x - float(o.m_Left), r.y - float(o.m_Top), r.width + float(o.m_Left + o.m_Right), r.height + float(o.m_Top + o.m_Bottom));
}

Rectf Shrink(const Rectf& r, const RectOffsetValue& o)
{
    return Rectf(r.x + float(o.m_Left), r.y + float(o.m_Top), r.width - float(o.m_Left + o.m_Right), r.height - float(o.m_Top + o.m_Bottom));
}

Texture* BackgroundOf(const GUIStyleStateValue& state) { return PPtr<Texture>(state.background); }

void DrawText(const GUIStyleValue& style, const Rectf& area, const GUIContentView& content, const ColorRGBA& colour)
{
    Font* font = GetGUIStyleFont(style);
    if (font == nullptr)
        return;
    Material* material = font->GetDefaultMaterial();
    if (material == nullptr)
        return;
    TextMeshCacheSettings settings;
    const int32_t alignment = style.alignment >= 0 && style.alignment <= 8 ? style.alignment : 0;
    settings.anchor = alignment;
    settings.alignment = alignment % 3;
    settings.richText = style.richText;
    settings.pixelCorrect = true;
    settings.color = ToColor32(colour);
    settings.fontSize = style.fontSize;
    settings.fontStyle = style.fontStyle;
    settings.wrapWidth = style.wordWrap ? area.width : 0.0f;
    TextMeshCacheEntry* entry = TextMeshCache::GetTextMesh(content.text, content.length, font, settings);
    Mesh* mesh = entry->GetMesh();
    if (mesh == nullptr || mesh->GetVertexCount() == 0)
        return;
    const Vector2f offset = entry->GetOffsetInRect(area);
    GfxDevice& device = *GetMainGfxDevice();
    GfxDeviceMatrixScope matrices(device);
    Matrix4x4f view = device.GetViewMatrix();
    Matrix4x4f translation;
    translation.SetTranslate(Vector3f(offset.x, offset.y, 0.0f));
    device.SetViewMatrix(view * translation);
    Shader* shader = material->GetShader();
    const int32_t subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    for (int32_t pass = 0; pass < material->GetPassCount(); ++pass)
    {
        const int32_t channels = material->SetPass(pass, GetGlobalShaderContext(), subShader);
        if (channels < 0)
            continue;
        for (uint32_t sub = 0; sub < mesh->GetSubMeshCount(); ++sub)
            DrawMeshNow(device, static_cast<uint32_t>(channels), *mesh, static_cast<int32_t>(sub));
    }
}
} // namespace guistyledraw_detail

GUIStyleDrawFlags GetGUIStyleDrawFlags(const Rectf& position, const Vector2f& mouse, int32_t controlID, int32_t hotControl, bool on)
{
    GUIStyleDrawFlags flags;
    const bool over = mouse.x >= position.x && mouse.x < position.x + position.width && mouse.y >= position.y && mouse.y < position.y + position.height;
    const bool hot = controlID > 0 && hotControl == controlID;
    flags.isActive = hot && over;
    flags.isHover = over && (hotControl == 0 || hot);
    flags.on = on;
    return flags;
}

int32_t GetGUIStyleStateIndex(const GUIStyleValue& style, const GUIStyleDrawFlags& flags)
{
    int32_t index = 0;
    if (flags.isActive)
        index = 2;
    else if (flags.hasKeyboardFocus)
        index = 3;
    else if (flags.isHover)
        index = 1;
    if (flags.on)
        index += 4;
    // A state the skin left without a background shows the normal (or "on" normal) one, so a
    // skin need only fill what differs.
    if (index % 4 != 0 && style.states[index].background == 0)
        index -= index % 4;
    return index;
}

Font* GetGUIStyleFont(const GUIStyleValue& style)
{
    if (Font* own = PPtr<Font>(style.font))
        return own;
    if (Font* set = PPtr<Font>(guistyledraw_detail::s_DefaultFont))
        return set;
    return GetDefaultGUIFont();
}

void SetDefaultGUIFont(Font* font) { guistyledraw_detail::s_DefaultFont = font != nullptr ? font->GetInstanceID() : 0; }
Font* GetDefaultGUIFontSetting() { return PPtr<Font>(guistyledraw_detail::s_DefaultFont); }

void DrawGUIStyle(const GUIStyleValue& style, const Rectf& position, const GUIContentView& content, const GUIStyleDrawFlags& flags,
                  const ColorRGBA& backgroundTint, const ColorRGBA& contentTint)
{
    using namespace guistyledraw_detail;
    if (!IsGfxDeviceCreated())
        return;
    const GUIStyleStateValue& state = style.states[GetGUIStyleStateIndex(style, flags)];
    if (Texture* background = BackgroundOf(state))
        DrawGUITexture(Grow(position, style.overflow), background, style.border.m_Left, style.border.m_Right, style.border.m_Top,
                       style.border.m_Bottom, ToColor32(backgroundTint));
    Rectf area = Shrink(position, style.padding);
    area.x += style.contentOffset.x;
    area.y += style.contentOffset.y;
    if (content.image != nullptr)
    {
        // The image keeps its aspect, as large as fits the area, placed by the alignment.
        const float w = float(content.image->GetDataWidth()), h = float(content.image->GetDataHeight());
        const float scale = w > 0.0f && h > 0.0f ? std::min(std::min(area.width / w, area.height / h), 1.0f) : 0.0f;
        const float iw = w * scale, ih = h * scale;
        const int32_t alignment = style.alignment >= 0 && style.alignment <= 8 ? style.alignment : 0;
        const float x = area.x + (area.width - iw) * 0.5f * float(alignment % 3);
        const float y = area.y + (area.height - ih) * 0.5f * float(alignment / 3);
        if (iw > 0.0f && ih > 0.0f)
            DrawGUITexture(Rectf(x, y, iw, ih), content.image, ToColor32(contentTint));
    }
    if (content.length > 0 && content.text != nullptr)
        DrawText(style, area, content, Multiply(state.textColor, contentTint));
}

GUIPixelProjectionScope::GUIPixelProjectionScope()
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = *GetMainGfxDevice();
    m_Matrices.emplace(device);
    // The viewport's pixels; before any viewport is set, the screen's.
    const RectInt viewport = device.GetViewport();
    float width = float(viewport.width), height = float(viewport.height);
    if ((width <= 0.0f || height <= 0.0f) && GetScreenManagerPtr() != nullptr)
    {
        width = float(GetScreenManagerPtr()->GetWidth());
        height = float(GetScreenManagerPtr()->GetHeight());
    }
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, width, height, 0.0f, -1.0f, 100.0f);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
}

GUIPixelProjectionScope::~GUIPixelProjectionScope() = default;
