// FontData: every typographic setting of a canvas text in one stored record (font, size, style,
// best fit and its bounds, alignment, rich text, overflow, line spacing), with the limits applied
// after loading: a size within 0..300, the best-fit minimum at most the size, the maximum between
// the size and 300. Older stored data names five fields without the "m_". FontUpdateTracker: per
// font, the live texts that use it, so that a rebuild of the font's glyph texture reaches exactly
// those texts; it listens to the engine's font-rebuilt event only while it tracks any font.
// Main thread.
#pragma once

#include "ScriptApi/Rendering/TextGenerator.h"

namespace OrvexEngine::UI
{
struct Text;

struct FontData : ScriptObject
{
    ScriptRef<Font> m_Font;
    int32_t m_FontSize;
    FontStyle m_FontStyle;
    bool m_BestFit;
    int32_t m_MinSize;
    int32_t m_MaxSize;
    TextAnchor m_Alignment;
    bool m_AlignByGeometry;
    bool m_RichText;
    HorizontalWrapMode m_HorizontalOverflow;
    VerticalWrapMode m_VerticalOverflow;
    float m_LineSpacing;

    // A record of zeros (the constructor alone sets nothing).
    static ScriptRef<FontData> New();
    // Size 14, best-fit bounds 10 and 40, rich text on, line spacing 1, the rest zero.
    static ScriptRef<FontData> get_defaultFontData();

    ScriptRef<Font> get_font() const { return m_Font; }
    void set_font(Font* value) { m_Font = ScriptRef<Font>(value); }
    int32_t get_fontSize() const { return m_FontSize; }
    void set_fontSize(int32_t value) { m_FontSize = value; }
    FontStyle get_fontStyle() const { return m_FontStyle; }
    void set_fontStyle(FontStyle value) { m_FontStyle = value; }
    bool get_bestFit() const { return m_BestFit; }
    void set_bestFit(bool value) { m_BestFit = value; }
    int32_t get_minSize() const { return m_MinSize; }
    void set_minSize(int32_t value) { m_MinSize = value; }
    int32_t get_maxSize() const { return m_MaxSize; }
    void set_maxSize(int32_t value) { m_MaxSize = value; }
    TextAnchor get_alignment() const { return m_Alignment; }
    void set_alignment(TextAnchor value) { m_Alignment = value; }
    bool get_alignByGeometry() const { return m_AlignByGeometry; }
    void set_alignByGeometry(bool value) { m_AlignByGeometry = value; }
    bool get_richText() const { return m_RichText; }
    void set_richText(bool value) { m_RichText = value; }
    HorizontalWrapMode get_horizontalOverflow() const { return m_HorizontalOverflow; }
    void set_horizontalOverflow(HorizontalWrapMode value) { m_HorizontalOverflow = value; }
    VerticalWrapMode get_verticalOverflow() const { return m_VerticalOverflow; }
    void set_verticalOverflow(VerticalWrapMode value) { m_VerticalOverflow = value; }
    float get_lineSpacing() const { return m_LineSpacing; }
    void set_lineSpacing(float value) { m_LineSpacing = value; }

    void OnBeforeSerialize() {}
    void OnAfterDeserialize();
};

struct FontUpdateTracker
{
    // Nothing for a text without a live font; a text is tracked once.
    static void TrackText(Text* t);
    static void UntrackText(Text* t);
    // The engine's font-rebuilt event: FontTextureChanged on each text of the font, in order.
    static void RebuildForFont(Font* f);

    // For tests: the fonts tracked, and whether the rebuilt event is listened to.
    static size_t TrackedFontCount();
    static size_t TrackedTextCount(Font* f);
    static bool IsListening();
};

void RegisterFontDataClasses();
} // namespace OrvexEngine::UI
