// Fonts and text generation as the canvas UI lays its texts out: Font's queries and the static
// textureRebuilt callbacks the engine raises after it rebuilt a dynamic font's glyph texture, the
// settings record, and TextGenerator, which lays a text out through the engine's text module and
// keeps the result. The generator's cache is the point: a text rebuilt every frame with the same
// string and settings costs one string and one settings comparison, no native call, and its
// result lists are copied from the engine at most once per real layout. A font that is not
// dynamic cannot honour a size, style or best-fit override: those are dropped with a warning.
// Main thread; subscribing is safe from any thread.
#pragma once

#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Core/MarshalRefusal.h"
#include "ScriptApi/Math/Geometry.h"

namespace OrvexEngine
{
struct Material;

enum class FontStyle : int32_t
{
    Normal = 0,
    Bold = 1,
    Italic = 2,
    BoldAndItalic = 3,
};

// Rows from the top: UpperLeft 0 .. LowerRight 8.
enum class TextAnchor : int32_t
{
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};

enum class HorizontalWrapMode : int32_t
{
    Wrap = 0,
    Overflow = 1,
};

enum class VerticalWrapMode : int32_t
{
    Truncate = 0,
    Overflow = 1,
};

struct Font : Object
{
    using FontTextureRebuildCallback = EventCallback<Font*>;

    ScriptRef<Material> get_material();
    bool HasCharacter(char16_t c);
    // Rendered from outlines at run time.
    bool get_dynamic();
    int32_t get_fontSize();

    static void add_textureRebuilt(FontTextureRebuildCallback* callback);
    static void remove_textureRebuilt(FontTextureRebuildCallback* callback);
    // The engine's entry point after a rebuild of the font's glyph texture.
    static void InvokeTextureRebuilt_Internal(Font* font);
};

struct TextGenerationSettings
{
    static constexpr MarshalRefusal kMarshalRefusal{ "font", "TextGenerationSettings" };

    ScriptRef<Font> font;
    Color color;
    int32_t fontSize = 0; // 0: the font's own size
    float lineSpacing = 0.0f;
    bool richText = false;
    float scaleFactor = 0.0f;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor textAnchor = TextAnchor::UpperLeft;
    bool alignToGeometry = false;
    bool bestFit = false;
    int32_t bestFitMinSize = 0;
    int32_t bestFitMaxSize = 0;
    // Report the laid-out text's own size in the generator's rectExtents.
    bool computeBounds = false;
    VerticalWrapMode verticalWrap = VerticalWrapMode::Truncate;
    HorizontalWrapMode horizontalWrap = HorizontalWrapMode::Wrap;
    Vector2 extents;
    Vector2 pivot;
    bool includeOutOfBounds = false;

    // The cache's comparison: every field but includeOutOfBounds, floats within Mathf's
    // tolerance, fonts as engine objects (a destroyed font is none).
    bool Equals(const TextGenerationSettings& other) const;

private:
    static bool ColorsMatch(Color left, Color right);
    static bool VectorsMatch(Vector2 left, Vector2 right);
};

// Where the caret stands before a character, and its width.
struct UICharInfo
{
    Vector2 cursorPosition;
    float width;
};
static_assert(sizeof(UICharInfo) == 12, "the engine copies the record by value");

struct UILineInfo
{
    int32_t startCharIndex;
    int32_t height;
    float topY;
    float leading;
};
static_assert(sizeof(UILineInfo) == 16, "the engine copies the record by value");

enum class TextLayoutError : int32_t
{
    None = 0,
    SizeNeedsDynamicFont = 1,
    StyleNeedsDynamicFont = 2,
    NoFont = 4,
};

struct TextGenerator : ScriptObject
{
    void* m_NativeHandle; // the engine's generator
    ScriptRef<ScriptString> m_LastText;
    // The caller's settings of the last real layout, before a font that is not dynamic had them
    // adjusted.
    TextGenerationSettings m_LastSettings;
    bool m_Generated;
    TextLayoutError m_LastError;
    ScriptRef<ScriptList> m_VertexList;    // List`1 of UIVertex
    ScriptRef<ScriptList> m_CharacterList; // List`1 of UICharInfo
    ScriptRef<ScriptList> m_LineList;      // List`1 of UILineInfo
    bool m_VerticesFetched;
    bool m_CharactersFetched;
    bool m_LinesFetched;

    // Room for 50 characters: 4 vertices each and one spare character.
    static ScriptRef<TextGenerator> New() { return New(50); }
    static ScriptRef<TextGenerator> New(int32_t initialCapacity);
    // Frees the engine's generator once; a second dispose does nothing.
    void Dispose();

    bool Populate(ScriptString* str, const TextGenerationSettings& settings);
    // As Populate, logging one error per override a font that is not dynamic refused.
    bool PopulateAndLog(ScriptString* str, const TextGenerationSettings& settings, Object* context);
    float GetPreferredWidth(ScriptString* str, const TextGenerationSettings& settings);
    float GetPreferredHeight(ScriptString* str, const TextGenerationSettings& settings);
    // The next Populate lays out again even with the same inputs.
    void Invalidate() { m_Generated = false; }

    // Into the caller's list, always from the engine.
    void GetVertices(ScriptList* vertices);
    void GetCharacters(ScriptList* characters);
    void GetLines(ScriptList* lines);
    // The generator's own lists, fetched once per real layout.
    ScriptRef<ScriptList> get_vertices();
    ScriptRef<ScriptList> get_characters();
    ScriptRef<ScriptList> get_lines();
    // (0, 0, width, height) of the last layout.
    Rect get_rectExtents();
    // Of the last successful layout, 0 before any.
    int32_t get_characterCount();
    int32_t get_visibleCharacterCount() { return get_characterCount() - 1; }
    int32_t get_lineCount();

    TextLayoutError PopulateCached(ScriptString* str, const TextGenerationSettings& settings);
    TextLayoutError PopulateNow(ScriptString* str, const TextGenerationSettings& settings);
    TextGenerationSettings SanitizeSettings(const TextGenerationSettings& settings);
};

void RegisterTextGeneratorClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
