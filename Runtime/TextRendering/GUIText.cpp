/*
 * Draws a text element over the camera and reports where it lies on screen. RenderGUIElement and
 * GetScreenRect both take the laid-out text from GetEntry, which converts the UTF-8 text to UTF-16
 * and asks the text mesh cache for an entry. Both then place that entry with matching formulas, so
 * a change to the placement in one must be made in the other too. Rendering first settles font and
 * material through GetFontAndMaterial, while the rectangle needs just a font. The stored form and
 * the defaults of the element's fields are also defined here.
 */
#include "Runtime/TextRendering/GUIText.h"

#include "Runtime/Camera/RenderStateRoutines.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/UnicodeConversion.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/ImmediateDraws.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Renderers/ScreenManager.h"
#include "Runtime/Serialize/SerializedValueTypes.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/FontFaces.h"
#include "Runtime/TextRendering/TextMeshCache.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>

ORVEX_DEFINE_OBJECT_CLASS(GUIText)

namespace guitext_detail
{
PPtr<Font> s_DefaultFont;

dynamic_array<uint16_t> ToUTF16(const core::string& text)
{
    dynamic_array<uint16_t> units(kMemTempAlloc);
    // The byte count is room enough, since no UTF-8 sequence gives more UTF-16 units than it has
    // bytes: a two-byte character gives one unit, a four-byte one gives two. The array is then cut
    // to the units written, or to none when the conversion fails.
    units.resize_uninitialized(text.size());
    size_t count = 0;
    if (!text.empty() && !Unicode::ConvertUTF8ToUTF16(text.c_str(), text.size(), units.data(), count))
        count = 0;
    units.resize_uninitialized(count);
    return units;
}

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

Matrix4x4f Scale(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, z));
    return m;
}
} // namespace guitext_detail

Font* GetDefaultGUIFont()
{
    // Looked up once and kept while it lives.
    Font* font = guitext_detail::s_DefaultFont;
    if (font == nullptr)
    {
        font = GetBuiltinFont();
        // A null result leaves the reference empty, so the next call looks the font up again.
        guitext_detail::s_DefaultFont = PPtr<Font>(font);
    }
    return font;
}

GUIText::GUIText(MemLabelIdentifier label, ObjectCreationMode mode) : GUIElement(label, mode) {}
GUIText::~GUIText() = default;

template<class TransferFunction>
void GUIText::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the stored layout; moving, adding or dropping a field changes
    // the format.
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    transfer.SetVersion(kSerializeVersion);
    Behaviour::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Text, "m_Text");
    // A string can end at any byte, so padding realigns what follows. The two 16-bit values after
    // it fill four bytes together, so m_PixelOffset needs no padding of its own.
    transfer.Align();
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_PixelOffset, "m_PixelOffset", kTransferAsArrayEntryNameInMetaFiles);
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
    transfer.Transfer(m_RichText, "m_RichText");
}
ORVEX_DEFINE_BINARY_TRANSFERS(GUIText)

void GUIText::ResetToDefaults()
{
    GUIElement::ResetToDefaults();
    // Text, font, material, colour, font size, font style and the rich-text flag keep their values
    // here.
    m_Anchor = 0;
    m_Alignment = 0;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
    m_PixelCorrect = true;
    m_PixelOffset = Vector2f(0, 0);
}

Material* GUIText::GetMaterial() const { return m_Material; }
void GUIText::SetMaterial(Material* material) { m_Material = PPtr<Material>(material); }
Font* GUIText::GetFont() const { return m_Font; }
void GUIText::SetFont(Font* font) { m_Font = PPtr<Font>(font); }

bool GUIText::GetFontAndMaterial(Font*& font, Material*& material)
{
    // The element's own font supplies its default material when m_Material is unset. What is still
    // missing comes from the built-in font: a material without a font is drawn with that font, and
    // a font without any material gets that font's material. On failure both outputs are null.
    font = m_Font;
    material = m_Material;
    if (font != nullptr && material == nullptr)
        material = font->GetDefaultMaterial();
    if (font != nullptr && material != nullptr)
        return true;
    Font* builtin = GetDefaultGUIFont();
    if (builtin == nullptr)
    {
        LogString("Couldn't load default font!");
        font = nullptr;
        material = nullptr;
        return false;
    }
    Material* builtinMaterial = builtin->GetDefaultMaterial();
    if (builtinMaterial == nullptr)
    {
        LogString("Couldn't load default font material!");
        font = nullptr;
        material = nullptr;
        return false;
    }
    if (font == nullptr)
        font = builtin;
    if (material == nullptr)
        material = builtinMaterial;
    return true;
}

TextMeshCacheEntry* GUIText::GetEntry(Font& font, Vector2f& offset)
{
    const dynamic_array<uint16_t> units = guitext_detail::ToUTF16(m_Text);
    TextMeshCacheSettings settings;
    settings.anchor = m_Anchor;
    settings.alignment = m_Alignment;
    settings.richText = m_RichText;
    settings.pixelCorrect = m_PixelCorrect;
    settings.color = m_Color;
    settings.fontSize = m_FontSize;
    settings.wrapWidth = 0.0f;
    settings.tabSize = m_TabSize;
    settings.lineSpacing = m_LineSpacing;
    settings.roundingDensity = 1.0f;
    settings.fontStyle = m_FontStyle;
    TextMeshCacheEntry* entry = TextMeshCache::GetTextMesh(units.data(), static_cast<int32_t>(units.size()), &font, settings);
    const Rectf& box = entry->GetRect();
    // The anchor's edges of a box of the text's size at the element's position.
    offset = entry->GetOffsetInRect(Rectf(0, 0, -box.width, 2.0f * box.height));
    return entry;
}

void GUIText::RenderGUIElement(const Rectf& cameraRect, GlobalShaderContext& passContext)
{
    Font* font = nullptr;
    Material* material = nullptr;
    if (m_Text.empty() || !GetFontAndMaterial(font, material))
        return;
    Vector2f offset;
    TextMeshCacheEntry* entry = GetEntry(*font, offset);
    Mesh* mesh = entry->GetMesh();
    if (mesh == nullptr || mesh->GetVertexCount() == 0)
        return;
    // The offset from GetEntry ignores alignment. For a 10-wide box centred by its anchor it is
    // -5: left alignment keeps that, centre makes it -5 + 5 = 0 and right -5 + 10 = 5, so the box
    // stays in place. Pixel-correct halves are rounded to whole pixels: a width of 7 adds 4, not
    // 3.5.
    const float width = entry->GetRect().width;
    // The mesh carries its lines' alignment; the box is placed by its left edge.
    if (m_Alignment == 1)
        offset.x += m_PixelCorrect ? std::floor(width * 0.5f + 0.5f) : width * 0.5f;
    else if (m_Alignment == 2)
        offset.x += width;
    GfxDevice* device = IsGfxDeviceCreated() ? GetMainGfxDevice() : nullptr;
    if (device == nullptr)
        return;
    const Transform* transform = GetGameObjectPtr() != nullptr ? GetTransformPtr() : nullptr;
    const Vector3f p = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    using namespace guitext_detail;
    GfxDeviceMatrixScope matrices(*device);
    Matrix4x4f projection, view;
    if (m_PixelCorrect)
    {
        projection.SetOrtho(0.0f, cameraRect.width, 0.0f, cameraRect.height, -1.0f, 100.0f);
        // Read from right to left: shift by the offset in the mesh's downward y, flip y to point
        // up, then move to the element's position rounded to a whole pixel. At x 0.5 on an
        // 800-wide camera with no pixel offset that is floor(400.5) = 400.
        view = Translation(std::floor(p.x * cameraRect.width + m_PixelOffset.x + 0.5f), std::floor(p.y * cameraRect.height + m_PixelOffset.y + 0.5f), 0.0f) *
               Scale(1.0f, -1.0f, 1.0f) * Translation(offset.x, -offset.y, 0.0f);
    }
    else
    {
        projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        const Vector3f s = transform != nullptr ? transform->GetLossyScale() : Vector3f(1, 1, 1);
        const float k = font->GetCore().m_PixelScale;
        // These are the viewport units per text unit: scale 2 with a pixel scale of 0.1 gives sx =
        // 0.01. sy is negative because the mesh's y runs down and the viewport's runs up, which is
        // also why offset.y * sy is subtracted below.
        const float sx = s.x * k * 0.05f, sy = s.y * k * -0.05f;
        view = Translation(p.x + offset.x * sx, p.y - offset.y * sy, 0.0f) * Scale(sx, sy, 1.0f);
    }
    // Both matrices must be in place before the passes are applied and drawn in the loop below.
    device->SetProjectionMatrix(projection);
    device->SetViewMatrix(view);
    Shader* shader = material->GetShader();
    const int32_t subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    const int32_t passes = material->GetPassCount();
    for (int32_t pass = 0; pass < passes; ++pass)
    {
        // A negative result skips the pass; any other is handed to DrawMeshNow as the vertex
        // channels to draw with.
        const int32_t channels = material->SetPass(pass, passContext, subShader);
        if (channels < 0)
            continue;
        for (uint32_t sub = 0; sub < mesh->GetSubMeshCount(); ++sub)
            DrawMeshNow(*device, static_cast<uint32_t>(channels), *mesh, static_cast<int32_t>(sub));
    }
}

Rectf GUIText::GetScreenRect(const Rectf& /*cameraRect*/)
{
    // An empty text leaves the font null and so ends in the empty rectangle below. Otherwise the
    // built-in font stands in for a missing one; the material plays no part here.
    Font* font = m_Text.empty() ? nullptr : static_cast<Font*>(m_Font);
    if (font == nullptr && !m_Text.empty())
        font = GetDefaultGUIFont();
    if (font == nullptr)
        return Rectf(0, 0, 0, 0);
    Vector2f offset;
    const TextMeshCacheEntry* entry = GetEntry(*font, offset);
    const float W = entry->GetRect().width, H = entry->GetRect().height;
    const ScreenManager* screen = GetScreenManagerPtr();
    // The size comes from the screen manager, not from the rectangle passed in, and counts as 0
    // when there is no manager.
    const float screenW = screen != nullptr ? static_cast<float>(screen->GetWidth()) : 0.0f;
    const float screenH = screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
    const Transform* transform = GetGameObjectPtr() != nullptr ? GetTransformPtr() : nullptr;
    const Vector3f p = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    if (m_PixelCorrect)
    {
        const float x = offset.x + std::floor(screenW * p.x + m_PixelOffset.x + 0.5f);
        const float top = offset.y + std::floor(screenH * p.y + m_PixelOffset.y + 0.5f);
        // The offset leads to the top edge, but the rectangle starts at its lower edge with y
        // pointing up: a top of 310 and a height of 20 give y 290.
        return Rectf(x, top - H, W, H);
    }
    const Vector3f s = transform != nullptr ? transform->GetLossyScale() : Vector3f(1, 1, 1);
    const float k = font->GetCore().m_PixelScale;
    const float sx = s.x * k * 0.05f, sy = s.y * k * -0.05f;
    Rectf r((offset.x * sx + p.x) * screenW, (p.y - offset.y * sy) * screenH, W * sx * screenW, H * sy * screenH);
    // With a positive scale sy is negative, so the box first hangs down from its top: y 450 and
    // height -60 become y 390 and height 60.
    if (r.height < 0.0f)
    {
        r.y += r.height;
        r.height = -r.height;
    }
    return r;
}
