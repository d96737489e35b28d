/*
 * Lays out a UTF-16 string in a scaled box and keeps the result as quads, carets and lines with y
 * growing upwards. Populate runs the layout engine once per trial size; with best fit on, it
 * bisects between the scaled minimum and maximum, and the pass that ends the search supplies the
 * output. The layout's y grows downwards, so one rounded offset from GetAnchorOffset is added to
 * vertices, carets and line tops alike before y is negated. The stored arrays describe the latest
 * layout only while m_Valid is set.
 */
#include "Runtime/TextRendering/TextGenerator.h"

#include "Runtime/TextRendering/Font.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
uint8_t ConvertTextChannel(float v)
{
    // NaN clamps to 0 as well: the comparison fails.
    const float clamped = v > 0.0f ? std::min(v, 1.0f) : 0.0f;
    // Adding a half before truncating rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    return uint8_t(clamped * 255.0f + 0.5f);
}
// Sizes are whole points at most the glyph cap; negative products clamp to 0 (truncation of a
// non-negative value is the floor).
int32_t ScaledTextSize(int32_t size, float scale)
{
    const float v = float(size) * scale;
    return std::min(v > 0.0f ? TextRendering::TruncateToInt(v) : 0, TextRendering::kMaxGlyphSize);
}
} // namespace

UIVertex MakeDefaultUIVertex()
{
    UIVertex v{};
    v.normal = Vector3f(0.0f, 0.0f, -1.0f);
    v.color = Color32(255, 255, 255, 255);
    v.tangent = Vector4f(1.0f, 0.0f, 0.0f, -1.0f);
    return v;
}

Color32 ConvertTextColor(const ColorRGBA& c)
{
    return Color32(ConvertTextChannel(c.r), ConvertTextChannel(c.g), ConvertTextChannel(c.b), ConvertTextChannel(c.a));
}

NativeTextGenerator::NativeTextGenerator() : m_Vertices(kMemDynamicArray), m_Characters(kMemDynamicArray), m_Lines(kMemDynamicArray) {}

Vector2f NativeTextGenerator::GetAnchorOffset(const Vector2f& extents, const Rectf& r, int32_t anchor, const Vector2f& pivot, bool round)
{
    const float w = extents.x, h = extents.y;
    float dx = 0.0f, dy = 0.0f;
    if (anchor >= 0 && anchor <= 8)
    {
        // An anchor of 5 is row 1, column 2. The horizontal part depends only on the box width,
        // while the vertical part also subtracts r.y, because the layout's rectangle need not
        // start at 0.
        const int32_t column = anchor % 3, row = anchor / 3;
        dx = column == 0 ? 0.0f : column == 1 ? w / 2.0f : w;
        dy = row == 0 ? -r.y : row == 1 ? (h - r.height) / 2.0f - r.y : h - (r.y + r.height);
    }
    dx -= pivot.x * w;
    dy -= (1.0f - pivot.y) * h;
    if (round)
    {
        dx = std::floor(dx + 0.5f);
        dy = std::floor(dy + 0.5f);
    }
    return Vector2f(dx, dy);
}

bool NativeTextGenerator::Populate(const uint16_t* text, int32_t length, Font* font, const TextGenerationSettings& s, uint32_t& errors)
{
    errors = 0;
    // Cleared before the font check, so after a failed call both counts read 0 even though the
    // arrays keep their earlier contents.
    m_Valid = false;
    if (font == nullptr)
    {
        errors = kTextGeneratorNoFontData;
        return false;
    }
    length = text == nullptr ? 0 : std::max(length, 0);
    const int32_t alignment = s.anchor >= 0 && s.anchor <= 8 ? s.anchor % 3 : 0;
    // The margin makes the box slightly larger than the scaled extents. GetExtents returns it too,
    // on each axis where the bounds do not follow the text.
    const Vector2f box(s.extents.x * s.scaleFactor + 0.0001f, s.extents.y * s.scaleFactor + 0.0001f);
    const bool overflowX = s.horizontalOverflow == 1, overflowY = s.verticalOverflow == 1;

    const bool dynamic = font->GetCore().IsDynamic();
    const int32_t fontSize = s.fontSize == 0 && dynamic ? font->GetFontSize() : s.fontSize;
    const bool bestFit = s.resizeTextForBestFit && !(overflowX && overflowY);
    // Taking the larger of the two limits keeps minSize <= maxSize, which std::clamp below
    // requires.
    int32_t maxSize = ScaledTextSize(std::max(s.resizeTextMinSize, s.resizeTextMaxSize), s.scaleFactor);
    int32_t minSize = ScaledTextSize(s.resizeTextMinSize, s.scaleFactor);
    int32_t start = ScaledTextSize(fontSize, s.scaleFactor);
    if (bestFit)
        start = std::clamp(start, minSize, maxSize);

    TextMeshSettings layout;
    layout.color = ConvertTextColor(s.color);
    layout.fontSize = start;
    layout.extents = Vector2f(overflowX ? FLT_MAX : box.x, overflowY ? FLT_MAX : box.y);
    layout.richText = s.richText;
    layout.style = s.fontStyle;
    layout.scaleFactor = s.scaleFactor;
    layout.lineSpacing = s.lineSpacing;
    layout.roundingDensity = 1.0f;
    layout.alignment = alignment;
    layout.tabSize = 4;
    layout.pixelRounding = true;
    layout.generateOutOfBounds = s.generateOutOfBounds;
    layout.alignByGeometry = s.alignByGeometry;

    // Four vertices per character and four for the end of the text, so an empty string still gets
    // a buffer.
    const size_t vertexCount = 4 * size_t(length) + 4;
    int32_t size = start;
    // A size that fits becomes the lower bound, one that does not lowers the upper bound below it.
    // The midpoint rounds up, so a range of two sizes still shrinks. With limits 10 and 40, start
    // 16 and 23 the largest fit, the trials are 16, 28, 22, 25, 23, 24 and a last layout at 23. If
    // nothing fits, the search ends on the minimum, which is accepted without fitting.
    for (;;)
    {
        m_Vertices.resize_initialized(vertexCount, MakeDefaultUIVertex());
        // layout.fontSize stays at the start size and each trial is expressed as a ratio to it; a
        // start of 0 would divide by zero.
        layout.sizeRatio = start != 0 ? float(size) / float(start) : 1.0f;
        TextMeshGenerator generator(text, length, *font, layout, m_Vertices.data(), m_Vertices.size());
        generator.Prepare();
        const bool fits = generator.Layout(&errors);
        if (bestFit && minSize < maxSize)
        {
            if (fits)
                minSize = size;
            else
                maxSize = size - 1;
            size = (maxSize + minSize + 1) / 2;
            continue;
        }

        m_FontSizeUsed = size;
        const Rectf r = generator.GetTextRect();
        m_Extents.x = s.updateBounds && overflowX ? r.width : box.x;
        m_Extents.y = s.updateBounds && overflowY ? r.height : box.y;
        const Vector2f offset = GetAnchorOffset(m_Extents, r, s.anchor, s.pivot, true);
        const size_t written = std::min(generator.GetVertexCount(), m_Vertices.size());
        m_Vertices.resize_initialized(written);
        for (UIVertex& v : m_Vertices)
        {
            v.position.x += offset.x;
            v.position.y = -(v.position.y + offset.y);
        }
        const dynamic_array<Vector2f>& cursors = generator.GetCursorPositions();
        const dynamic_array<float>& advances = generator.GetAdvances();
        m_Characters.resize_uninitialized(cursors.size());
        for (size_t i = 0; i < cursors.size(); ++i)
            m_Characters[i] = TextCharacterInfo{ Vector2f(cursors[i].x + offset.x, -(cursors[i].y + offset.y)), i < advances.size() ? advances[i] : 0.0f };
        const dynamic_array<TextLineInfo>& lines = generator.GetLines();
        m_Lines.assign(lines.begin(), lines.end());
        for (TextLineInfo& line : m_Lines)
            line.topY = -(line.topY + offset.y);
        m_Valid = true;
        return true;
    }
}
