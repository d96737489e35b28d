// Text: the canvas graphic that shows one string in one font, its typographic settings kept in
// its FontData record (each setter marks the vertices and, except align-by-geometry, the layout
// dirty on a change). It lays the string out with a text generator and turns the glyph quads into
// its mesh (the generator's last quad is never drawn), snapped to pixels by the first vertex;
// a second generator answers the preferred-size queries. It reacts to rebuilds of its font's
// glyph texture, which the font tracker sends while the text is enabled. Main thread.
#pragma once

#include "ScriptApi/Rendering/TextGenerator.h"
#include "UI/Core/FontData.h"
#include "UI/Graphics/MaskableGraphic.h"

namespace OrvexEngine::UI
{
struct TextOps : GraphicOps
{
    void (*set_text)(Text* self, ScriptString* value);

    template<class T>
    static void Fill(TextOps& ops)
    {
        GraphicOps::Fill<T>(ops);
        ops.set_text = [](Text* s, ScriptString* v) { static_cast<T*>(s)->set_textImpl(v); };
    }
};

struct Text : MaskableGraphic
{
    using Ops = TextOps;

    // Stored.
    ScriptRef<FontData> m_FontData;
    ScriptRef<ScriptString> m_Text;
    // Not stored.
    ScriptRef<TextGenerator> m_TextCache;
    ScriptRef<TextGenerator> m_TextCacheForLayout;
    // Set while the text rebuilds its own mesh, so its own glyph requests do not mark it dirty
    // again.
    bool m_DisableFontTextureRebuiltCallback;
    ScriptRef<ScriptArray> m_TempVerts; // UIVertex[4]

    void Construct();

    // Never null: a text without a string reads the empty one.
    ScriptRef<ScriptString> get_text();
    void set_text(ScriptString* value) { GetOpsAs<Ops>().set_text(this, value); }
    // An empty string or none clears it (only when there was one); another string marks the
    // vertices and the layout dirty.
    void set_textImpl(ScriptString* value);

    ScriptRef<Font> get_font() { return m_FontData->m_Font; }
    // A new font is tracked instead of the old one.
    void set_font(Font* value);
    int32_t get_fontSize() { return m_FontData->m_FontSize; }
    void set_fontSize(int32_t value);
    FontStyle get_fontStyle() { return m_FontData->m_FontStyle; }
    void set_fontStyle(FontStyle value);
    TextAnchor get_alignment() { return m_FontData->m_Alignment; }
    void set_alignment(TextAnchor value);
    bool get_supportRichText() { return m_FontData->m_RichText; }
    void set_supportRichText(bool value);
    float get_lineSpacing() { return m_FontData->m_LineSpacing; }
    void set_lineSpacing(float value);
    bool get_resizeTextForBestFit() { return m_FontData->m_BestFit; }
    void set_resizeTextForBestFit(bool value);
    int32_t get_resizeTextMinSize() { return m_FontData->m_MinSize; }
    void set_resizeTextMinSize(int32_t value);
    int32_t get_resizeTextMaxSize() { return m_FontData->m_MaxSize; }
    void set_resizeTextMaxSize(int32_t value);
    bool get_alignByGeometry() { return m_FontData->m_AlignByGeometry; }
    // Marks only the vertices.
    void set_alignByGeometry(bool value);
    HorizontalWrapMode get_horizontalOverflow() { return m_FontData->m_HorizontalOverflow; }
    void set_horizontalOverflow(HorizontalWrapMode value);
    VerticalWrapMode get_verticalOverflow() { return m_FontData->m_VerticalOverflow; }
    void set_verticalOverflow(VerticalWrapMode value);

    // The drawing generator (sized for the string at creation) and the layout queries' one.
    ScriptRef<TextGenerator> get_cachedTextGenerator();
    ScriptRef<TextGenerator> get_cachedTextGeneratorForLayout();
    // The font's texture, else the material's, else white.
    ScriptRef<Texture> get_mainTextureImpl();
    // 1 without a canvas; the canvas's scale for a dynamic font (or none); a fixed-size font's own
    // size over the requested one.
    float get_pixelsPerUnit();
    TextGenerationSettings GetGenerationSettings(Vector2 extents);
    static Vector2 GetTextAnchorPivot(TextAnchor anchor);

    // Graphic overrides: nothing without a font.
    void UpdateGeometryImpl();
    void OnPopulateMeshImpl(VertexHelper* toFill);

    // ILayoutElement.
    void CalculateLayoutInputHorizontal() {}
    void CalculateLayoutInputVertical() {}
    float get_minWidth() { return 0.0f; }
    float get_preferredWidth();
    float get_flexibleWidth() { return -1.0f; }
    float get_minHeight() { return 0.0f; }
    float get_preferredHeight();
    float get_flexibleHeight() { return -1.0f; }
    int32_t get_layoutPriority() { return 0; }

    // The built-in "Arial.ttf".
    void AssignDefaultFont();
    // The font's glyph texture was rebuilt: the mesh needs building again (a destroyed text
    // stops being tracked).
    void FontTextureChanged();

    // Behaviour messages.
    void OnEnable();
    void OnDisable();

private:
    void SetTextDirty();
};

void RegisterTextClass();
} // namespace OrvexEngine::UI
