/*
 * Setters write into the font data record or the string and mark what changed dirty; a later
 * rebuild calls back into the mesh code, which gathers the settings, runs the drawing generator
 * over the string and copies the resulting quads out in canvas units. Layout queries take the same
 * settings through a second generator, so measuring leaves the drawn result alone. Both paths
 * scale by one pixels-per-unit value. A rebuilt glyph texture comes in through FontTextureChanged,
 * which drops the drawing generator's result and asks for a new mesh. The font tracker must know
 * the text while it is enabled, so enabling, disabling and changing the font all update it.
 */
#include "UI/Graphics/Text.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Core/ScriptCollections.h"
#include "UI/Core/CanvasUpdateRegistry.h"
#include "UI/Graphics/RectMask2D.h"
#include "UI/Layout/LayoutUtility.h"
#include "UI/Layout/VertexHelper.h"

namespace OrvexEngine::UI
{
namespace text_detail
{
// Compares by UTF-16 code unit, with no culture or case rules. Null counts as empty, and when both
// lengths are 0 neither pointer is read.
bool SameText(const ScriptString* a, const ScriptString* b)
{
    const int32_t lengthA = a != nullptr ? a->m_Length : 0;
    const int32_t lengthB = b != nullptr ? b->m_Length : 0;
    if (lengthA != lengthB)
        return false;
    return lengthA == 0 || std::char_traits<char16_t>::compare(a->Chars(), b->Chars(), size_t(lengthA)) == 0;
}
} // namespace text_detail

// The base constructs first; after this both the font data and the string are set, which the
// setters rely on, since they read m_FontData without a null test.
void Text::Construct()
{
    MaskableGraphic::Construct();
    m_FontData = FontData::get_defaultFontData();
    m_Text = ScriptStringNew("");
    useLegacyMeshGeneration = false;
}

ScriptRef<ScriptString> Text::get_text()
{
    // The empty string is stored as well as returned, so later calls give back the same object.
    if (!m_Text)
        m_Text = ScriptStringNew("");
    return m_Text;
}

void Text::set_textImpl(ScriptString* value)
{
    if (value == nullptr || value->m_Length == 0)
    {
        if (m_Text && m_Text->m_Length == 0)
            return;
        m_Text = ScriptStringNew("");
        // The layout too: an emptied label prefers no size, and a group that sized it to its
        // old string would otherwise keep that room for it until something else marks it.
        SetTextDirty();
        return;
    }
    // An equal string in a different object keeps the old reference and causes no rebuild.
    if (text_detail::SameText(m_Text.Get(), value))
        return;
    m_Text = ScriptRef<ScriptString>(value);
    SetTextDirty();
}

void Text::set_font(Font* value)
{
    // This is the engine's equality, under which a destroyed font equals null.
    if (Object::CompareObjects(m_FontData->m_Font.Get(), value))
        return;
    // The tracker is given only the text, not the font, so the old font must still be in place
    // here and the new one must be in place before TrackText.
    FontUpdateTracker::UntrackText(this);
    m_FontData->m_Font = ScriptRef<Font>(value);
    FontUpdateTracker::TrackText(this);
    // The font also supplies the texture, so more than the vertices and the layout is out of date.
    SetAllDirty();
}

void Text::set_fontSize(int32_t value)
{
    if (m_FontData->m_FontSize == value)
        return;
    // For a font that is not dynamic, the size reaches the mesh only through get_pixelsPerUnit,
    // because GetGenerationSettings leaves it out.
    m_FontData->m_FontSize = value;
    SetTextDirty();
}

void Text::set_fontStyle(FontStyle value)
{
    if (m_FontData->m_FontStyle == value)
        return;
    m_FontData->m_FontStyle = value;
    SetTextDirty();
}

void Text::set_alignment(TextAnchor value)
{
    if (m_FontData->m_Alignment == value)
        return;
    m_FontData->m_Alignment = value;
    SetTextDirty();
}

void Text::set_supportRichText(bool value)
{
    if (m_FontData->m_RichText == value)
        return;
    m_FontData->m_RichText = value;
    SetTextDirty();
}

void Text::set_lineSpacing(float value)
{
    // The comparison is exact, so any difference counts as a change; a NaN never equals itself and
    // marks the text dirty each time it is set.
    if (m_FontData->m_LineSpacing == value)
        return;
    m_FontData->m_LineSpacing = value;
    SetTextDirty();
}

void Text::set_resizeTextForBestFit(bool value)
{
    if (m_FontData->m_BestFit == value)
        return;
    m_FontData->m_BestFit = value;
    SetTextDirty();
}

void Text::set_resizeTextMinSize(int32_t value)
{
    if (m_FontData->m_MinSize == value)
        return;
    m_FontData->m_MinSize = value;
    SetTextDirty();
}

void Text::set_resizeTextMaxSize(int32_t value)
{
    if (m_FontData->m_MaxSize == value)
        return;
    m_FontData->m_MaxSize = value;
    SetTextDirty();
}

void Text::set_alignByGeometry(bool value)
{
    if (m_FontData->m_AlignByGeometry == value)
        return;
    m_FontData->m_AlignByGeometry = value;
    SetVerticesDirty();
}

void Text::set_horizontalOverflow(HorizontalWrapMode value)
{
    if (m_FontData->m_HorizontalOverflow == value)
        return;
    m_FontData->m_HorizontalOverflow = value;
    SetTextDirty();
}

void Text::set_verticalOverflow(VerticalWrapMode value)
{
    if (m_FontData->m_VerticalOverflow == value)
        return;
    m_FontData->m_VerticalOverflow = value;
    SetTextDirty();
}

ScriptRef<TextGenerator> Text::get_cachedTextGenerator()
{
    // The length is used only when the generator is made; later strings reuse the same generator
    // whatever their length.
    if (!m_TextCache)
        m_TextCache = m_Text && m_Text->m_Length != 0 ? TextGenerator::New(m_Text->m_Length) : TextGenerator::New();
    return m_TextCache;
}

ScriptRef<TextGenerator> Text::get_cachedTextGeneratorForLayout()
{
    if (!m_TextCacheForLayout)
        m_TextCacheForLayout = TextGenerator::New();
    return m_TextCacheForLayout;
}

// Each step uses the engine's equality, so a destroyed font, material or texture falls through to
// the next source. Once m_Material is present its texture is the answer even if that is null; the
// base is asked only without a material.
ScriptRef<Texture> Text::get_mainTextureImpl()
{
    ScriptRef<Font> font = get_font();
    if (!Object::CompareObjects(font.Get(), nullptr))
    {
        ScriptRef<Material> fontMaterial = font->get_material();
        if (!Object::CompareObjects(fontMaterial.Get(), nullptr))
        {
            ScriptRef<Texture> texture = fontMaterial->get_mainTexture();
            if (!Object::CompareObjects(texture.Get(), nullptr))
                return texture;
        }
    }
    if (!Object::CompareObjects(m_Material.Get(), nullptr))
        return m_Material->get_mainTexture();
    return Graphic::get_mainTextureImpl();
}

float Text::get_pixelsPerUnit()
{
    ScriptRef<Canvas> localCanvas = get_canvas();
    if (Object::CompareObjects(localCanvas.Get(), nullptr))
        return 1.0f;
    ScriptRef<Font> font = get_font();
    if (Object::CompareObjects(font.Get(), nullptr) || font->get_dynamic())
        return localCanvas->get_scaleFactor();
    // A size of zero or less on either side would give a zero, negative or infinite scale, and
    // callers divide by this result.
    if (m_FontData->m_FontSize <= 0 || font->get_fontSize() <= 0)
        return 1.0f;
    // A font made at size 32 and shown at 16 gives 2 pixels per unit, so its quads are drawn at
    // half their generated size.
    return float(font->get_fontSize()) / float(m_FontData->m_FontSize);
}

TextGenerationSettings Text::GetGenerationSettings(Vector2 extents)
{
    TextGenerationSettings settings;
    settings.extents = extents;
    ScriptRef<Font> font = get_font();
    // Other fonts keep the defaults of the settings for these three sizes; the requested size then
    // acts through scaleFactor below.
    if (!Object::CompareObjects(font.Get(), nullptr) && font->get_dynamic())
    {
        settings.fontSize = m_FontData->m_FontSize;
        settings.bestFitMinSize = m_FontData->m_MinSize;
        settings.bestFitMaxSize = m_FontData->m_MaxSize;
    }
    settings.textAnchor = m_FontData->m_Alignment;
    settings.alignToGeometry = m_FontData->m_AlignByGeometry;
    settings.scaleFactor = get_pixelsPerUnit();
    settings.color = get_color();
    settings.font = font;
    settings.pivot = get_rectTransform()->get_pivot();
    settings.richText = m_FontData->m_RichText;
    settings.lineSpacing = m_FontData->m_LineSpacing;
    settings.fontStyle = m_FontData->m_FontStyle;
    settings.bestFit = m_FontData->m_BestFit;
    settings.computeBounds = false;
    settings.horizontalWrap = m_FontData->m_HorizontalOverflow;
    settings.verticalWrap = m_FontData->m_VerticalOverflow;
    return settings;
}

// x runs from 0 at the left to 1 at the right, y from 0 at the bottom to 1 at the top. A value
// outside the nine anchors gives (0, 0), the same as LowerLeft.
Vector2 Text::GetTextAnchorPivot(TextAnchor anchor)
{
    switch (anchor)
    {
        case TextAnchor::UpperLeft: return Vector2(0.0f, 1.0f);
        case TextAnchor::UpperCenter: return Vector2(0.5f, 1.0f);
        case TextAnchor::UpperRight: return Vector2(1.0f, 1.0f);
        case TextAnchor::MiddleLeft: return Vector2(0.0f, 0.5f);
        case TextAnchor::MiddleCenter: return Vector2(0.5f, 0.5f);
        case TextAnchor::MiddleRight: return Vector2(1.0f, 0.5f);
        case TextAnchor::LowerLeft: return Vector2(0.0f, 0.0f);
        case TextAnchor::LowerCenter: return Vector2(0.5f, 0.0f);
        case TextAnchor::LowerRight: return Vector2(1.0f, 0.0f);
    }
    return Vector2(0.0f, 0.0f);
}

void Text::UpdateGeometryImpl()
{
    if (!Object::CompareObjects(get_font().Get(), nullptr))
        Graphic::UpdateGeometryImpl();
}

void Text::OnPopulateMeshImpl(VertexHelper* toFill)
{
    if (Object::CompareObjects(get_font().Get(), nullptr))
        return;
    // Generating can make the font rebuild its glyph texture, which would call FontTextureChanged
    // on this text in the middle of its own build. The guard's destructor clears the flag on every
    // way out, including the early return for an empty list.
    m_DisableFontTextureRebuiltCallback = true;
    struct Reenable
    {
        bool& flag;
        ~Reenable() { flag = false; }
    } reenable{ m_DisableFontTextureRebuiltCallback };

    const Vector2 extents = get_rectTransform()->get_rect().get_size();
    const TextGenerationSettings settings = GetGenerationSettings(extents);
    ScriptRef<TextGenerator> generator = get_cachedTextGenerator();
    generator->PopulateAndLog(get_text().Get(), settings, get_gameObject().Get());

    ScriptRef<ScriptList> verts = generator->get_vertices();
    // The generator works in pixels, the mesh in canvas units: at 2 pixels per unit, a vertex at
    // 30 lands at 15.
    const float unitsPerPixel = 1.0f / get_pixelsPerUnit();
    // The generator's last quad is never drawn; a list shorter than it draws nothing.
    const int32_t vertCount = verts ? verts->m_Size - 4 : 0;
    toFill->Clear();
    if (vertCount <= 0)
        return;
    const UIVertex& first = ValueListAt<UIVertex>(verts.Get(), 0);
    Vector2 roundingOffset = Vector2(first.position.x, first.position.y) * unitsPerPixel;
    // Holds only the distance from the first vertex to its pixel-adjusted place. If 10.3 adjusts
    // to 10, every vertex moves by -0.3, so the text shifts as a whole and the glyph spacing stays
    // as generated.
    roundingOffset = PixelAdjustPoint(roundingOffset) - roundingOffset;
    if (!m_TempVerts)
        m_TempVerts = ScriptArrayNew(ScriptClassOf<UIVertex>(), 4);
    const bool offset = !(roundingOffset == Vector2(0.0f, 0.0f));
    for (int32_t i = 0; i < vertCount; ++i)
    {
        // Cycles 0 to 3, so one four-vertex array serves all quads; each is handed over at index
        // 3, before the next overwrites it. With 12 generated vertices vertCount is 8, and i = 3
        // and i = 7 each add a quad.
        const int32_t tempVertsIndex = i & 3;
        UIVertex& v = m_TempVerts->At<UIVertex>(size_t(tempVertsIndex));
        v = ValueListAt<UIVertex>(verts.Get(), size_t(i));
        v.position = v.position * unitsPerPixel;
        if (offset)
        {
            v.position.x += roundingOffset.x;
            v.position.y += roundingOffset.y;
        }
        if (tempVertsIndex == 3)
            toFill->AddUIVertexQuad(m_TempVerts.Get());
    }
}

float Text::get_preferredWidth()
{
    // Zero extents: the preferred width does not depend on the current size of the rect. Dividing
    // by pixels per unit turns the generator's answer into canvas units.
    const TextGenerationSettings settings = GetGenerationSettings(Vector2(0.0f, 0.0f));
    return get_cachedTextGeneratorForLayout()->GetPreferredWidth(get_text().Get(), settings) / get_pixelsPerUnit();
}

float Text::get_preferredHeight()
{
    // The height depends on the current width, since wrapped text grows taller as the rect
    // narrows; the width must therefore be settled before this is asked.
    const TextGenerationSettings settings = GetGenerationSettings(Vector2(GetPixelAdjustedRect().m_Width, 0.0f));
    return get_cachedTextGeneratorForLayout()->GetPreferredHeight(get_text().Get(), settings) / get_pixelsPerUnit();
}

void Text::SetTextDirty()
{
    SetVerticesDirty();
    SetLayoutDirty();
}

void Text::AssignDefaultFont()
{
    ScriptRef<Font> font = Resources::GetBuiltinResource<Font>(ScriptStringNew("Arial.ttf").Get());
    set_font(font.Get());
}

void Text::FontTextureChanged()
{
    if (IsDestroyed())
    {
        FontUpdateTracker::UntrackText(this);
        return;
    }
    // This text is already in the middle of its own build, so the call is dropped.
    if (m_DisableFontTextureRebuiltCallback)
        return;
    // Comes before the active test, so an inactive text also lays out afresh when it is next
    // built.
    get_cachedTextGenerator()->Invalidate();
    if (!IsActive())
        return;
    // Inside the update pass the mesh is already being built; outside it, queue a rebuild.
    if (CanvasUpdateRegistry::IsRebuildingGraphics() || CanvasUpdateRegistry::IsRebuildingLayout())
        GetOpsAs<Ops>().UpdateGeometry(this);
    else
        SetAllDirty();
}

void Text::OnEnable()
{
    MaskableGraphic::OnEnable();
    // A disabled text is untracked and hears nothing of texture rebuilds, so a result kept from
    // before may hold outdated glyph coordinates.
    get_cachedTextGenerator()->Invalidate();
    FontUpdateTracker::TrackText(this);
}

void Text::OnDisable()
{
    FontUpdateTracker::UntrackText(this);
    MaskableGraphic::OnDisable();
}

// Declares the class to the script runtime under the names given here. The font data and the
// string are serialized; the flag and the two generators are declared but not stored, and the
// generators are made again on demand.
void RegisterTextClass()
{
    using namespace EventSystems;
    const FieldStorage stored = FieldStorage::kSerialized;
    ScriptClass* text = RegisterUIClass<Text>("OrvexEngine.UI", "Text", ScriptClassOf<MaskableGraphic>());
    AddUIField(text, "m_FontData", &Text::m_FontData, stored, ScriptTypeOf(ScriptClassOf<FontData>()));
    AddUIField(text, "m_Text", &Text::m_Text, stored, ScriptTypeOf(ScriptGetCorlibClasses().string));
    AddUIField(text, "m_DisableFontTextureRebuiltCallback", &Text::m_DisableFontTextureRebuiltCallback, FieldStorage::kNotSerialized);
    AddUIField(text, "m_TextCache", &Text::m_TextCache, FieldStorage::kNotSerialized, ScriptTypeOf(ScriptClassOf<TextGenerator>()));
    AddUIField(text, "m_TextCacheForLayout", &Text::m_TextCacheForLayout, FieldStorage::kNotSerialized,
               ScriptTypeOf(ScriptClassOf<TextGenerator>()));
    ImplementInterface<ILayoutElement, Text>(text);
    AddConstructor<Text, &Text::Construct>(text);
    AddMessage<Text, &Text::OnEnable>(text, "OnEnable");
    AddMessage<Text, &Text::OnDisable>(text, "OnDisable");
    EnsureScriptMethod<&Text::get_text>(text, "get_text", 0);
    // Binds set_text rather than set_textImpl, so calls from scripts also go through the ops table
    // and reach a derived class's version.
    EnsureScriptMethod<&Text::set_text>(text, "set_text", 1);
    EnsureScriptMethod<&Text::FontTextureChanged>(text, "FontTextureChanged", 0);
}
} // namespace OrvexEngine::UI
