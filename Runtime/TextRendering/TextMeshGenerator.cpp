/*
 * Prepare parses the markup, has the font rasterise the glyphs and fixes the character limit;
 * Layout then makes one pass over the characters, and GetTextRect reads the bounds it gathered.
 * Every character owns vertices 4 * i to 4 * i + 3, with an empty quad where nothing is drawn, so
 * quads, cursors and advances share one index. Characters are placed against the previous line's
 * baseline, and EndLine moves the whole line down once its tallest size is known. Wrap closes the
 * line before the current word and moves that word to the next one. A false from EndLine travels
 * back through its callers and ends Layout.
 */
#include "Runtime/TextRendering/TextMeshGenerator.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/TextRendering/Font.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using namespace TextRendering;

TextMeshGenerator::TextMeshGenerator(const uint16_t* text, int32_t length, Font& font, const TextMeshSettings& settings, UIVertex* vertices,
                                     size_t vertexCount)
    : m_Text(kMemFont), m_Font(font), m_Settings(settings), m_Vertices(vertices), m_VertexCapacity(vertexCount), m_Changes(kMemFont),
      m_Stack(kMemFont), m_Cursor(kMemFont), m_Advance(kMemFont), m_Size(kMemFont), m_Lines(kMemFont), m_MinY(FLT_MAX), m_MaxY(0.0f), m_Widest(0.0f)
{
    if (length > 0)
        m_Text.assign(text, text + length);
    for (dynamic_array<uint16_t>& list : m_Indices)
        list.set_memory_label(kMemFont);
    // The result is rounded to the nearest whole size: a font of size 10 with a ratio of 1.25
    // gives floor(12.5 + 0.5) = 13.
    const int32_t requested = settings.fontSize != 0 ? settings.fontSize : font.GetFontSize();
    m_EffectiveSize = TruncateToInt(std::floor(float(requested) * settings.sizeRatio + 0.5f));
    // This base format is never popped, so Top() has an element to return throughout the layout.
    m_Stack.push_back(Format{ settings.style, settings.color, m_EffectiveSize, 0, Rectf(0.0f, 0.0f, 1.0f, 1.0f) });
}

float TextMeshGenerator::Round(float value) const
{
    if (!m_Settings.pixelRounding)
        return value;
    // Values snap to multiples of 1 / d, halves going up: at density 2, 3.3 becomes floor(7.1) / 2
    // = 3.5.
    const float d = m_Settings.roundingDensity;
    return std::floor(value * d + 0.5f) / d;
}

// Must run before Layout, which relies on the limit and on the arrays sized here. The format
// stack, the line records and the index lists are not reset.
void TextMeshGenerator::Prepare()
{
    const int32_t length = int32_t(m_Text.size());
    if (m_Settings.richText)
        ParseRichText(m_Text.data(), length, m_Changes);
    for (TextFormatChange& change : m_Changes)
    {
        // The effective size already contains sizeRatio, so a change without a size of its own
        // takes only the scale factor, while a size from the markup takes both.
        if ((change.flags & kFormatSize) != 0)
            change.size = change.size == 0 ? TruncateToInt(float(m_EffectiveSize) * m_Settings.scaleFactor)
                                            : TruncateToInt(float(change.size) * m_Settings.scaleFactor * m_Settings.sizeRatio);
        if ((change.flags & (kFormatMaterial | kFormatImage)) != 0)
        {
            // The unsigned cast turns a negative index into a huge one, so this one test catches
            // both ends of the range.
            if (uint32_t(change.material) >= kMaxMaterials)
            {
                WarningString(FormatString("Only %d materials are allowed per TextMesh.", int(kMaxMaterials)).c_str());
                change.material = 0;
            }
            // This is the highest index plus one, not the number of different materials: a text
            // that names only material 3 gives 4.
            m_MaterialCount = std::max(m_MaterialCount, change.material + 1);
        }
    }

    // Rasterising must not destroy objects under the caller (a rebuild refreshes other texts).
    const uint32_t forbidden = SetImmediateDestroyForbidden(1);
    const float density = m_Settings.roundingDensity;
    const uint16_t space = ' ';
    // The space is prepared separately because the tab width below is measured from it even when
    // the text contains none.
    m_Font.PrepareGlyphs(&space, 1, m_EffectiveSize, uint32_t(m_Settings.style), nullptr, density);
    m_Font.PrepareGlyphs(m_Text.data(), length, m_EffectiveSize, uint32_t(m_Settings.style), &m_Changes, density);
    SetImmediateDestroyForbidden(forbidden);

    float spaceAdvance = m_Font.GetCharacterAdvance(' ', m_EffectiveSize, uint32_t(m_Settings.style), nullptr, density);
    if (spaceAdvance == 0.0f)
        spaceAdvance = 4.0f;
    // The width is cut to whole units: 4 spaces of 3.3 give 13, not 13.2.
    m_TabWidth = TruncateToInt(float(m_Settings.tabSize) * spaceAdvance);

    // Four vertices per character and four for the end of the text.
    const int64_t byBuffer = (int64_t(m_VertexCapacity) - 4) / 4;
    // The arithmetic is signed so that an empty buffer gives (0 - 4) / 4 = -1; there are then no
    // slots and Layout's loop does not run.
    m_Limit = int32_t(std::min<int64_t>(byBuffer, length));
    // Indices have 16 bits. A limit of 16382 needs 65532 vertices and passes; 16383 would need
    // 65536 and is cut.
    if (int64_t(m_Limit) * 4 + 4 >= 65536)
    {
        ErrorString("String too long for TextMeshGenerator. Cutting off characters.");
        m_Limit = kMaxCharacters;
    }
    // The extra slot belongs to the end of the text, which has a cursor and a quad like a
    // character.
    const size_t slots = m_Limit >= 0 ? size_t(m_Limit) + 1 : 0;
    m_Cursor.resize(slots);
    m_Advance.resize(slots);
    m_Size.resize(slots);
    m_PenX = m_PenY = 0.0f;
    m_MinY = FLT_MAX;
    m_MaxY = m_Widest = 0.0f;
    m_Fits = true;
    m_VertexCount = 0;
}

// Shifts quads and cursors together, with last included; a range whose last lies before first does
// nothing. Advances and sizes are relative and stay as they are.
void TextMeshGenerator::Move(int32_t first, int32_t last, float dx, float dy)
{
    for (int32_t i = first; i <= last && i < int32_t(m_Cursor.size()); ++i)
    {
        for (int v = 0; v < 4; ++v)
        {
            m_Vertices[4 * i + v].position.x += dx;
            m_Vertices[4 * i + v].position.y += dy;
        }
        m_Cursor[i].x += dx;
        m_Cursor[i].y += dy;
    }
}

// Gives a character that draws nothing a quad of no height. It adds no indices, so the quad only
// keeps the numbering of four vertices per character intact.
void TextMeshGenerator::EmptyQuad(int32_t i, float x0, float x1, float y)
{
    UIVertex* quad = m_Vertices + 4 * i;
    const float xs[4] = { x0, x1, x1, x0 };
    for (int v = 0; v < 4; ++v)
    {
        quad[v].position = Vector3f(xs[v], y, 0.0f);
        quad[v].color = Top().color;
        quad[v].uv0 = Vector2f(0.0f, 0.0f);
    }
    m_VertexCount = std::max(m_VertexCount, size_t(4 * i + 4));
}

void TextMeshGenerator::UseIndexStorage(int32_t material, uint16_t* storage, size_t capacity)
{
    dynamic_array<uint16_t>& list = m_Indices[std::clamp(material, 0, int32_t(kMaxMaterials) - 1)];
    // The indices already written are copied out before the list changes its storage and are
    // pushed back afterwards, so none are lost.
    dynamic_array<uint16_t> written(list);
    list.assign_external(storage, storage + capacity);
    list.clear();
    for (uint16_t index : written)
        list.push_back(index);
}

void TextMeshGenerator::AddQuadIndices(int32_t i)
{
    dynamic_array<uint16_t>& list = m_Indices[std::clamp(Top().material, 0, int32_t(kMaxMaterials) - 1)];
    const uint16_t base = uint16_t(4 * i);
    // Two triangles share the corners 0 and 2: for character 3 the base is 12 and the indices are
    // 13, 14, 12 and 14, 15, 12.
    const uint16_t pattern[6] = { uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2), uint16_t(base + 3), base };
    for (uint16_t index : pattern)
        list.push_back(index);
}

bool TextMeshGenerator::Layout(uint32_t* status)
{
    // The loop includes m_Limit itself, the end of the text.
    for (int32_t i = 0; i <= m_Limit; ++i)
    {
        // This may move i past one or more tags, so the character is read only afterwards.
        if (!ApplyFormatChanges(i))
            return false;
        if (i > m_Limit)
            break;
        // The end of the text is treated as a line feed, so the last line is aligned and closed by
        // the same path as the others.
        const uint16_t c = i >= m_Limit ? uint16_t(10) : m_Text[i];
        const float topSize = float(std::min(Top().size, kMaxGlyphSize));
        const float fontSize = float(m_Font.GetFontSize());
        const float ascent = Round(topSize != 0.0f && fontSize != 0.0f ? m_Font.GetAscent() * topSize / fontSize : m_Font.GetAscent());
        // The cursor marks the top of the character, one ascent above the baseline. With a zero
        // size the font's own ascent is used unscaled.
        m_Cursor[i] = Vector2f(m_PenX, m_PenY - ascent);
        m_Size[i] = float(Top().size);
        bool ok = true;
        switch (c)
        {
        case 9: ok = PlaceTab(i); break;
        case 32: PlaceSpace(i, status); break;
        case 10: ok = EndOfLine(i); break;
        default: ok = PlaceCharacter(c, i, status); break;
        }
        if (!ok)
            return false;
    }
    // The pass can reach the end and still answer false: a word was broken, or a line below the
    // height was kept.
    return m_Fits;
}

// Applies the changes that start at or before i and leaves i on the first character after their
// tags, or on m_Limit. Tags that follow each other directly are handled in one call, because i
// then stands on the start of the next.
bool TextMeshGenerator::ApplyFormatChanges(int32_t& i)
{
    while (m_NextChange < m_Changes.size() && m_Changes[m_NextChange].start <= i)
    {
        const TextFormatChange& change = m_Changes[m_NextChange++];
        const int32_t appliedAt = i;
        if ((change.flags & kFormatClosing) != 0)
        {
            // The base format stays even when there are more closing changes than opened ones.
            if (m_Stack.size() > 1)
                m_Stack.pop_back();
        }
        else
        {
            // Starting from a copy of the current format lets a tag inherit what it does not name.
            // Styles add up, so bold inside italic is both.
            Format format = Top();
            format.style |= change.flags & (kFormatBold | kFormatItalic);
            if ((change.flags & kFormatColor) != 0)
                format.color = change.color;
            if ((change.flags & kFormatSize) != 0)
                format.size = change.size;
            if ((change.flags & kFormatMaterial) != 0)
                format.material = change.material;
            if ((change.flags & kFormatImage) != 0)
                format.imageRect = change.imageRect;
            m_Stack.push_back(format);
        }
        // A change that also carries the closing flag only pops the format. Slot m_Limit is kept
        // for the end of the text, so no image goes there.
        if ((change.flags & (kFormatImage | kFormatClosing)) == kFormatImage && i < m_Limit)
        {
            if (!PlaceImage(i))
                return false;
            // The image uses the slot of the tag's first character; the loop below fills the
            // others with empty quads.
            ++i;
        }
        // The rest of the tag takes no room.
        const int64_t tagEnd = int64_t(appliedAt) + std::max(change.length, 0);
        for (; i < tagEnd && i < m_Limit; ++i)
        {
            EmptyQuad(i, m_PenX, m_PenX, m_PenY);
            m_Cursor[i] = Vector2f(m_PenX, m_PenY);
            m_Advance[i] = 0.0f;
            // A size of 0 keeps the tag's characters from influencing the line height that EndLine
            // works out.
            m_Size[i] = 0.0f;
        }
        i = int32_t(std::min<int64_t>(std::max<int64_t>(i, tagEnd), m_Limit));
        m_Size[i] = float(Top().size);
    }
    return true;
}

bool TextMeshGenerator::PlaceImage(int32_t i)
{
    // The image is as high as the current text size; with a size of 0 it falls back to the font
    // size, then to the ascent.
    float h = Round(float(Top().size));
    if (h == 0.0f)
        h = Round(m_Font.GetFontSize() != 0 ? float(m_Font.GetFontSize()) : m_Font.GetAscent());
    const Rectf& r = Top().imageRect;
    // The rectangle gives only the proportion: a height of 10 with a rectangle of 0.5 by 0.25
    // gives a width of 20.
    float w = Round(h * r.width / r.height);
    // Markup may give a rectangle with no proportion (no height, values that are no numbers):
    // such an image takes no room instead of sending the pen and every later quad to infinity.
    if (!std::isfinite(w))
        w = 0.0f;
    const float x = m_PenX, y = m_PenY;
    UIVertex* quad = m_Vertices + 4 * i;
    // The image stands on the baseline and reaches up, towards smaller y. Texture v runs the other
    // way, so the top corners take r.y + r.height.
    const Vector3f positions[4] = { Vector3f(x, y - h, 0.0f), Vector3f(x + w, y - h, 0.0f), Vector3f(x + w, y, 0.0f), Vector3f(x, y, 0.0f) };
    const Vector2f uvs[4] = { Vector2f(r.x, r.y + r.height), Vector2f(r.x + r.width, r.y + r.height), Vector2f(r.x + r.width, r.y), Vector2f(r.x, r.y) };
    for (int v = 0; v < 4; ++v)
    {
        quad[v].position = positions[v];
        quad[v].uv0 = uvs[v];
        quad[v].color = Top().color;
    }
    m_VertexCount = std::max(m_VertexCount, size_t(4 * i + 4));
    AddQuadIndices(i);
    m_Cursor[i] = Vector2f(x, y);
    m_Advance[i] = w;
    m_Size[i] = h;
    // The code 0 replaces the previous letter, so no kerning pair is looked up between the letters
    // on either side of the image.
    return AdvanceInWord(i, w, 0);
}

bool TextMeshGenerator::AdvanceInWord(int32_t i, float advance, int32_t character)
{
    // The word start must be set before the width test, because Wrap moves everything from
    // m_WordStart on, and the first character of a word may be the one that does not fit.
    if (m_SpaceRun > 0)
    {
        m_SpaceRun = 0;
        m_WordStart = i;
        m_WordStartX = m_PenX;
    }
    if (m_Settings.extents.x > 0.0f && m_PenX + advance > m_Settings.extents.x && !Wrap(i))
        return false;
    // These sums come after a possible wrap, which has by then moved the pen back to the end of
    // the word on the new line.
    m_WordWidth += advance;
    m_PenX += advance;
    m_LineWidth += advance;
    m_Previous = character;
    return true;
}

bool TextMeshGenerator::PlaceCharacter(uint16_t c, int32_t i, uint32_t* status)
{
    const float density = m_Settings.roundingDensity;
    const int32_t size = Top().size;
    const uint32_t style = uint32_t(Top().style);
    // A missing glyph answers zero rectangles and a zero advance.
    const FontCore& core = m_Font.GetCore();
    Rectf vert, uv;
    bool flipped = false;
    m_Font.GetCharacterQuad(c, size, style, vert, uv, flipped, status, density);
    const float a = Round(m_Font.GetCharacterAdvance(c, size, style, nullptr, density));
    m_Advance[i] = a;
    // A glyph without a width, such as a missing one, gets a flat quad as wide as its advance.
    if (vert.width == 0.0f)
    {
        vert.width = a;
        vert.height = 0.0f;
    }
    // Glyph rectangles have y upwards and the layout has it downwards, hence the signs: y 7 with
    // height -7 gives a top of -7 and a bottom of 0.
    float left = Round(vert.x), right = Round(vert.x + vert.width), top = Round(-vert.y);
    float bottom = m_Settings.pixelRounding ? std::floor(0.5f - (vert.y + vert.height) * density) / density : -(vert.y + vert.height);

    const dynamic_array<KerningEntry>& kerning = core.m_KerningValues;
    if (!kerning.empty() && m_Previous != -1)
    {
        const KerningCodes pair{ uint16_t(m_Previous), c };
        // The search needs the table sorted by left code, then by right code.
        const KerningEntry* found = std::lower_bound(kerning.begin(), kerning.end(), pair, [](const KerningEntry& e, const KerningCodes& p) {
            return e.codes.left != p.left ? e.codes.left < p.left : e.codes.right < p.right;
        });
        // lower_bound answers the first entry not below the pair, which may be a different pair,
        // so both codes are compared again.
        if (found != kerning.end() && found->codes.left == pair.left && found->codes.right == pair.right)
        {
            // Kerning values are in units of the font's own size: -2 in a font of size 10 becomes
            // -4 for text of size 20.
            float k = found->value;
            if (m_EffectiveSize != 0 && size != 0 && m_Font.GetFontSize() != 0)
                k = k * float(size) / float(m_Font.GetFontSize());
            k = Round(k);
            m_PenX += k;
            m_LineWidth += k;
            m_WordWidth += k;
        }
    }

    // Without padding around glyphs, quads reach half a pixel further so edges are not cut.
    if (core.m_CharacterPadding == 0)
        if (Texture* texture = PPtr<Texture>(m_Font.GetTextureInstanceID()))
        {
            const float grow = 0.5f / density;
            left -= grow;
            right += grow;
            top -= grow;
            bottom += grow;
            // The texture rectangle grows by half a texel on each side to go with the larger quad.
            // The step takes the sign of the extent, so a rectangle with a negative width or
            // height also grows outwards.
            const float tx = std::copysign(1.0f / float(texture->GetDataWidth()), uv.width);
            const float ty = std::copysign(1.0f / float(texture->GetDataHeight()), uv.height);
            uv.x -= 0.5f * tx;
            uv.width += tx;
            uv.y -= 0.5f * ty;
            uv.height += ty;
        }

    const float x = m_PenX, y = m_PenY;
    UIVertex* quad = m_Vertices + 4 * i;
    quad[0].position = Vector3f(x + left, y + top, 0.0f);
    quad[1].position = Vector3f(x + right, y + top, 0.0f);
    quad[2].position = Vector3f(x + right, y + bottom, 0.0f);
    quad[3].position = Vector3f(x + left, y + bottom, 0.0f);
    quad[1].uv0 = Vector2f(uv.x + uv.width, uv.y + uv.height);
    quad[3].uv0 = Vector2f(uv.x, uv.y);
    // For a flipped glyph corners 0 and 2 exchange their texture coordinates, while corners 1 and
    // 3 keep theirs.
    quad[flipped ? 2 : 0].uv0 = Vector2f(uv.x, uv.y + uv.height);
    quad[flipped ? 0 : 2].uv0 = Vector2f(uv.x + uv.width, uv.y);
    for (int v = 0; v < 4; ++v)
        quad[v].color = Top().color;
    m_VertexCount = std::max(m_VertexCount, size_t(4 * i + 4));
    AddQuadIndices(i);
    return AdvanceInWord(i, a, c);
}

void TextMeshGenerator::PlaceSpace(int32_t i, uint32_t* status)
{
    const float a = Round(m_Font.GetCharacterAdvance(' ', Top().size, uint32_t(Top().style), status, m_Settings.roundingDensity));
    EmptyQuad(i, m_PenX, m_PenX + a, m_PenY);
    m_Advance[i] = a;
    // Only the first space of a run records the last visible character, so the whole run is left
    // out when the line is aligned.
    if (m_SpaceRun == 0)
        m_LastVisible = i - 1;
    ++m_SpaceRun;
    m_LineWidth += a;
    m_WordWidth = 0.0f;
    // There is no width test here: spaces may pass the line's end, and the next glyph causes the
    // wrap. m_Previous is kept too, so kerning reaches across spaces.
    m_PenX += a;
}

bool TextMeshGenerator::PlaceTab(int32_t i)
{
    if (m_SpaceRun == 0)
        m_LastVisible = i;
    ++m_SpaceRun;
    const float x = m_PenX;
    // A tab width of 0 sends the pen back to 0.
    const float stop = m_TabWidth > 0 ? (std::floor(x / float(m_TabWidth)) + 1.0f) * float(m_TabWidth) : 0.0f;
    const float newX = Round(stop);
    m_Advance[i] = newX - x;
    m_PenX = m_LineWidth = newX;
    EmptyQuad(i, m_PenX, m_PenX, m_PenY);
    m_WordWidth = 0.0f;
    if (m_Settings.extents.x > 0.0f && stop > m_Settings.extents.x)
        return Wrap(i);
    return true;
}

bool TextMeshGenerator::EndOfLine(int32_t i)
{
    EmptyQuad(i, m_PenX, m_PenX, m_PenY);
    m_Advance[i] = 0.0f;
    // The line feed moves with the line but does not count towards its visible extent.
    AlignLine(m_LineStart, i - 1, i);
    m_Widest = std::max(m_Widest, m_LineWidth);
    float dy = 0.0f;
    if (!EndLine(m_LineStart, i + 1, dy))
        return false;
    m_PenX = m_LineWidth = 0.0f;
    m_SpaceRun = 0;
    m_LineStart = m_WordStart = m_LastVisible = i + 1;
    return true;
}

bool TextMeshGenerator::Wrap(int32_t i)
{
    // No space has started a new word on this line, so the word cannot move down as a whole.
    if (m_WordStart == m_LineStart)
    {
        // One word wider than the line: it breaks before this character.
        m_WordStart = i;
        m_WordWidth = 0.0f;
        m_WordStartX = m_PenX;
        m_LastVisible = i - 1;
        m_Fits = false;
    }
    // The spaces before the word are shifted with the line but do not count for its alignment.
    AlignLine(m_LineStart, m_LastVisible, m_WordStart - 1);
    m_Widest = std::max(m_Widest, m_WordStartX);
    float dy = 0.0f;
    if (!EndLine(m_LineStart, m_WordStart, dy))
        return false;
    // The quad of character i is already placed at the old pen, so it is part of the move. The
    // word goes back to x 0 and down by the step EndLine answered.
    Move(m_WordStart, i, -m_WordStartX, dy);
    m_PenX -= m_WordStartX;
    m_LineWidth = m_WordWidth;
    m_LineStart = m_LastVisible = m_WordStart;
    m_WordStartX = 0.0f;
    return true;
}

void TextMeshGenerator::AlignLine(int32_t first, int32_t lastVisible, int32_t last)
{
    // A line can have no visible character, for example a lone line feed; there is no edge to
    // align then.
    if (lastVisible < first)
        return;
    const float left = m_Settings.alignByGeometry ? m_Vertices[4 * first].position.x : m_Cursor[first].x;
    const float right = m_Settings.alignByGeometry ? m_Vertices[4 * lastVisible + 1].position.x : m_Cursor[lastVisible].x + m_Advance[lastVisible];
    float dx;
    // Alignment is relative to x 0: a line from 0 to 15 moves by 0, -7.5 or -15. Another value
    // leaves the line where it is.
    switch (m_Settings.alignment)
    {
    case 0: dx = -Round(left); break;
    case 1: dx = -Round((left + right) * 0.5f); break;
    case 2: dx = -Round(right); break;
    default: return;
    }
    Move(first, last, dx, 0.0f);
}

bool TextMeshGenerator::EndLine(int32_t first, int32_t end, float& dy)
{
    // The largest size in the line sets its metrics, so one big character makes room for the whole
    // line.
    float largest = 0.0f;
    for (int32_t i = first; i < end; ++i)
        largest = std::max(largest, m_Size[i]);
    const int32_t s = TruncateToInt(largest);
    const int32_t fontSize = m_Font.GetFontSize();
    const float scale = s != 0 && fontSize != 0 ? float(std::min(s, kMaxGlyphSize)) / float(fontSize) : 1.0f;
    const float ascent = Round(m_Font.GetAscent() * scale);
    const float descent = Round(m_Font.GetCore().m_Descent * scale);
    const float spacing = Round(m_Font.GetLineSpacing() * scale);
    const float gap = spacing - (ascent - descent);
    // The first baseline lies one ascent below 0. Later steps go from baseline to baseline: with
    // ascent 8, descent -2 and spacing 12, the gap is 2 and the step is 2 + 8 + 2 = 12.
    dy = m_Lines.empty() ? ascent : Round(m_Settings.lineSpacing * (gap + ascent - m_PreviousDescent));
    Move(first, end - 1, 0.0f, dy);
    m_PenY += dy;
    if (m_PenY - descent > m_Settings.extents.y)
    {
        m_Fits = false;
        if (!m_Settings.generateOutOfBounds)
        {
            // The rejected line is cut from the counts and arrays, while the lines before it stay
            // valid.
            m_VertexCount = size_t(4 * first);
            m_Cursor.resize(size_t(first));
            m_Advance.resize(size_t(first));
            m_Size.resize(size_t(first));
            return false;
        }
    }
    if (m_Settings.alignByGeometry)
    {
        for (int32_t i = first; i < end; ++i)
            for (int v = 0; v < 4; ++v)
            {
                m_MinY = std::min(m_MinY, m_Vertices[4 * i + v].position.y);
                m_MaxY = std::max(m_MaxY, m_Vertices[4 * i + v].position.y);
            }
    }
    else
    {
        m_MinY = std::min(m_MinY, m_PenY - ascent - (m_Font.GetCore().m_UseLegacyBoundsCalculation ? gap : 0.0f));
        m_MaxY = std::max(m_MaxY, m_PenY - descent);
    }
    m_PreviousDescent = descent;
    // The record reads m_LineStart, so callers may advance it only after this call.
    m_Lines.push_back(TextLineInfo{ m_LineStart, TruncateToInt(m_Font.GetLineSpacing() * scale), m_PenY - ascent, gap });
    return true;
}

Rectf TextMeshGenerator::GetTextRect() const
{
    const float top = Round(m_MinY), bottom = Round(m_MaxY);
    const float width = Round(m_Widest);
    switch (m_Settings.alignment)
    {
    // The left edge follows AlignLine, where x 0 is the left end, the centre or the right end of
    // the text.
    case 0: return Rectf(0.0f, top, width, bottom - top);
    case 1: return Rectf(-Round(width * 0.5f), top, width, bottom - top);
    case 2: return Rectf(-width, top, std::fabs(width), bottom - top);
    default: return Rectf(0.0f, top, 0.0f, bottom - top);
    }
}
