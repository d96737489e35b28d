// NativeTextGenerator: the native side of the script TextGenerator. One populate lays a string
// out with the layout engine inside a box, searching the largest size that fits when best fit
// is on, anchors the result on the pivot with y growing upwards, and keeps the quads, the
// per-character carets and the lines for the script side to copy out. Main thread only.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"

class Font;

// The script side's UICharInfo (12 bytes).
struct TextCharacterInfo
{
    Vector2f cursorPos;
    float charWidth;
};
static_assert(sizeof(TextCharacterInfo) == 12, "the script side's UICharInfo");

struct TextGenerationSettings
{
    ColorRGBA color = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    int32_t fontSize = 0; // 0: the font's own size for a dynamic font
    float scaleFactor = 1.0f;
    float lineSpacing = 1.0f;
    int32_t fontStyle = 0;
    bool richText = false;
    bool resizeTextForBestFit = false;
    int32_t resizeTextMinSize = 0;
    int32_t resizeTextMaxSize = 0;
    int32_t verticalOverflow = 0;   // 1: overflow, else truncate
    int32_t horizontalOverflow = 0; // 1: overflow, else wrap
    bool updateBounds = false;
    int32_t anchor = 0; // 3 x row + column
    Vector2f extents = Vector2f(0.0f, 0.0f);
    Vector2f pivot = Vector2f(0.0f, 0.0f);
    bool generateOutOfBounds = false;
    bool alignByGeometry = false;
};

// Error bits of a populate.
enum : uint32_t
{
    kTextGeneratorSizeOverrideRefused = 1,
    kTextGeneratorStyleOverrideRefused = 2,
    kTextGeneratorNoFontData = 4,
};

class NativeTextGenerator
{
public:
    NativeTextGenerator();

    // True when the layout completed (valid); errors collects the bits above.
    bool Populate(const uint16_t* text, int32_t length, Font* font, const TextGenerationSettings& settings, uint32_t& errors);

    // Where the layout's rectangle goes inside extents for an anchor and pivot.
    static Vector2f GetAnchorOffset(const Vector2f& extents, const Rectf& rect, int32_t anchor, const Vector2f& pivot, bool round);

    bool IsValid() const { return m_Valid; }
    const Vector2f& GetExtents() const { return m_Extents; }
    int32_t GetFontSizeUsed() const { return m_FontSizeUsed; }
    const dynamic_array<UIVertex>& GetVertices() const { return m_Vertices; }
    const dynamic_array<TextCharacterInfo>& GetCharacters() const { return m_Characters; }
    const dynamic_array<TextLineInfo>& GetLines() const { return m_Lines; }
    int32_t GetCharacterCount() const { return m_Valid ? int32_t(m_Characters.size()) : 0; }
    int32_t GetLineCount() const { return m_Valid ? int32_t(m_Lines.size()) : 0; }

private:
    dynamic_array<UIVertex> m_Vertices;
    dynamic_array<TextCharacterInfo> m_Characters;
    dynamic_array<TextLineInfo> m_Lines;
    bool m_Valid = false;
    Vector2f m_Extents = Vector2f(0.0f, 0.0f);
    int32_t m_FontSizeUsed = 0;
};

// The vertex new layouts start from: normal (0, 0, -1), opaque white, tangent (1, 0, 0, -1).
UIVertex MakeDefaultUIVertex();
// A script colour to 8 bits per channel: clamped to 0..1, times 255, rounded.
Color32 ConvertTextColor(const ColorRGBA& color);
