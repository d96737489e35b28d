// The text layout engine over a static font of known metrics: the end-of-text line, tabs,
// wrapping and breaking, alignment, kerning across spaces and its reset by images, pixel
// rounding, vertical truncation, rich-text colours and materials, and the character limit.
#include "Runtime/TextRendering/TextMeshGenerator.h"

#include "Runtime/Testing/LogCapture.h"
#include "Runtime/TextRendering/Testing/FontTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace fonttest;

namespace textmeshgeneratortests
{
// Font size 10, ascent 8, descent -2, line spacing 12; "a" "b" "c" advance 5, space 3.
class TextLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        font->SetFontSize(10);
        font->SetLineSpacing(12.0f);
        FontCore& core = font->GetCore();
        core.m_Ascent = 8.0f;
        core.m_Descent = -2.0f;
        // The glyph's quad runs from 0.5 to 4.5 right of the pen and from 7 above the baseline
        // down to it, which is where the 0.5 in the vertex checks comes from.
        for (char c : { 'a', 'b', 'c' })
            core.m_CharacterRects.push_back(Glyph(c, 5.0f, Rectf(0.5f, 7.0f, 4.0f, -7.0f)));
        core.m_CharacterRects.push_back(Glyph(' ', 3.0f, Rectf()));
        // The lookup is built after the glyphs are added; tests that add more glyphs build it
        // again.
        core.BuildGlyphLookup();
        // A width of 0 turns wrapping off, and the height is large enough that no line is dropped
        // unless a test lowers it.
        settings.extents = Vector2f(0.0f, 1000.0f);
    }
    static CharacterInfo Glyph(char code, float advance, const Rectf& vert)
    {
        CharacterInfo glyph;
        glyph.index = code;
        glyph.advance = advance;
        glyph.vert = vert;
        glyph.uv = Rectf(0.1f, 0.2f, 0.3f, 0.4f);
        return glyph;
    }
    // Lays the text out; answers whether it fit.
    bool Run(const std::u16string& text)
    {
        // There are four vertices per UTF-16 unit and four for the end of the text, so the buffer
        // never limits the layout here.
        vertices.assign(4 * (text.size() + 1), UIVertex());
        // The generator keeps a pointer into the vertices. Each run replaces both, so results
        // needed from an earlier run must be copied first.
        generator.reset(new TextMeshGenerator(reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()), *font, settings, vertices.data(),
                                              vertices.size()));
        generator->Prepare();
        return generator->Layout();
    }
    // An index equal to the text's length is valid and gives the position of the end of the text.
    float CursorX(int32_t i) const { return generator->GetCursorPositions()[i].x; }

    FontScope font;
    TextMeshSettings settings;
    std::vector<UIVertex> vertices;
    std::unique_ptr<TextMeshGenerator> generator;
};
} // namespace textmeshgeneratortests

using namespace textmeshgeneratortests;

TEST_F(TextLayout, EmptyTextIsOneEmptyQuadAndOneLine)
{
    EXPECT_TRUE(Run(u""));
    // The single quad belongs to the line feed that stands for the end of the text.
    EXPECT_EQ(4u, generator->GetVertexCount());
    ASSERT_EQ(1u, generator->GetLines().size());
    EXPECT_EQ(0, generator->GetLines()[0].startCharIdx);
    EXPECT_EQ(12, generator->GetLines()[0].height);
    EXPECT_EQ(0.0f, generator->GetTextRect().width);
    EXPECT_EQ(0.0f, generator->GetTextRect().y);
    EXPECT_EQ(10.0f, generator->GetTextRect().height); // ascent 8 to descent -2
}

TEST_F(TextLayout, TabsMoveToTheNextStop)
{
    const struct Case
    {
        const char16_t* text;
        int32_t tabSize;
        // This is the index of the character after the tab; its cursor shows the stop that was
        // reached.
        int32_t at;
        float x;
    } cases[] = {
        { u"ab\tc", 4, 3, 12.0f },  // tab stops every 4 spaces of 3
        { u"abc\tc", 4, 4, 24.0f }, // 15 lies past the first stop
        { u"ab\tc", 5, 3, 15.0f },
        { u"aaa\tc", 5, 4, 30.0f }, // a pen exactly on a stop moves to the next one
        { u"ab\tc", 0, 3, 0.0f },   // a tab width of 0 sends the pen back to 0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.at));
        // Spaces advance 3, so a tab size of 4 puts the stops 12 apart and a size of 5 puts them
        // 15 apart.
        settings.tabSize = c.tabSize;
        ASSERT_TRUE(Run(c.text));
        EXPECT_FLOAT_EQ(c.x, CursorX(c.at));
    }
}

TEST_F(TextLayout, WordsWrapAtSpacesAndLongWordsBreak)
{
    // The pen reaches 10 after the first word and 13 after the space. The second word's last
    // letter would end at 23, past 22, so the whole word moves down.
    settings.extents.x = 22.0f;
    ASSERT_TRUE(Run(u"aa aa aa"));
    ASSERT_EQ(3u, generator->GetLines().size());
    EXPECT_EQ(3, generator->GetLines()[1].startCharIdx) << "the trailing space stays on the upper line";
    EXPECT_EQ(6, generator->GetLines()[2].startCharIdx);
    EXPECT_FLOAT_EQ(0.0f, CursorX(3));
    // One line step is the gap of 2, the ascent of 8 and the previous descent of 2.
    EXPECT_FLOAT_EQ(12.0f, generator->GetCursorPositions()[3].y - generator->GetCursorPositions()[0].y);

    // Four letters take 20 and the fifth would end at 25, so the word breaks before characters 4
    // and 8.
    EXPECT_FALSE(Run(u"aaaaaaaaa")) << "a word wider than the line does not fit";
    ASSERT_EQ(3u, generator->GetLines().size());
    EXPECT_EQ(4, generator->GetLines()[1].startCharIdx);
    EXPECT_FLOAT_EQ(0.0f, CursorX(4));
}

TEST_F(TextLayout, AlignmentCentresAndRightAlignsAroundZero)
{
    const struct Case
    {
        int32_t alignment;
        float first, end;
    } cases[] = { { 0, 0.0f, 15.0f }, { 1, -7.5f, 7.5f }, { 2, -15.0f, 0.0f } };
    // The three letters advance 15 in all. Cursor 3 is the end of the text, which must shift
    // together with the letters.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.alignment);
        settings.alignment = c.alignment;
        ASSERT_TRUE(Run(u"abc"));
        EXPECT_FLOAT_EQ(c.first, CursorX(0));
        EXPECT_FLOAT_EQ(c.end, CursorX(3));
        // The reported rectangle must begin where the aligned line does.
        EXPECT_FLOAT_EQ(c.first, generator->GetTextRect().x);
    }
}

TEST_F(TextLayout, KerningAppliesAcrossSpacesAndImagesResetIt)
{
    // The text has the font's own size, so the value of -2 applies unscaled.
    font->GetCore().m_KerningValues.push_back(KerningEntry{ KerningCodes{ 'a', 'b' }, -2.0f });
    ASSERT_TRUE(Run(u"ab"));
    // Vertex 4 is the top left corner of the second character: the pen at 5 goes back by 2, and
    // the glyph starts 0.5 further right.
    EXPECT_FLOAT_EQ(3.0f + 0.5f, vertices[4].position.x);
    ASSERT_TRUE(Run(u"a b"));
    EXPECT_FLOAT_EQ(8.0f - 2.0f + 0.5f, vertices[8].position.x) << "a space keeps the previous letter";
    settings.richText = true;
    ASSERT_TRUE(Run(u"a<quad width=1 height=1>b"));
    // The tag fills the characters 1 to 23, each with its own slot.
    const int32_t b = 24;
    EXPECT_FLOAT_EQ(5.0f + 10.0f + 0.5f, vertices[4 * b].position.x) << "an image of the font size, then b unkerned";
}

// An inline image is drawn with the size, colour and material its tag names and with its own
// rectangle of the texture; what it does not name it takes from the format around it. Taken
// unchanged from the surrounding format, the tag's attributes would do nothing: the image would
// show the whole texture at the text's size, colour and material.
TEST_F(TextLayout, AnImageTakesTheSizeColourMaterialAndRectangleItsTagNames)
{
    settings.richText = true;
    // The width follows from the height and the rectangle's proportion: 20 * 0.5 / 0.5 = 20 in the
    // first case, and 10 * 0.5 / 0.25 = 20 in the second, which names no size and keeps the text's
    // 10.
    const struct
    {
        const char16_t* text;
        float height, width;
        Color32 color;
        int32_t material;
        Rectf uv;
    } cases[] = {
        { u"a<quad material=1 size=20 color=#ff000080 x=0.5 y=0 width=0.5 height=0.5>b", 20.0f, 20.0f, Color32(255, 0, 0, 128), 1,
          Rectf(0.5f, 0.0f, 0.5f, 0.5f) },
        { u"<color=#00ff00ff>a<quad x=0.25 y=0.25 width=0.5 height=0.25>b</color>", 10.0f, 20.0f, Color32(0, 255, 0, 255), 0,
          Rectf(0.25f, 0.25f, 0.5f, 0.25f) },
    };
    for (const auto& c : cases)
    {
        const std::u16string text(c.text);
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        // The image's quad sits in the slot of the tag's opening bracket.
        const int32_t image = int32_t(text.find(u"<quad"));
        ASSERT_TRUE(Run(text));
        const UIVertex* quad = &vertices[size_t(4 * image)];
        EXPECT_FLOAT_EQ(c.width, quad[1].position.x - quad[0].position.x);
        EXPECT_FLOAT_EQ(c.height, quad[3].position.y - quad[0].position.y);
        EXPECT_FLOAT_EQ(c.width, generator->GetAdvances()[image]);
        // The corners go from top left round to bottom left, and the top ones have the larger v.
        const Vector2f corners[4] = { Vector2f(c.uv.x, c.uv.y + c.uv.height), Vector2f(c.uv.x + c.uv.width, c.uv.y + c.uv.height),
                                      Vector2f(c.uv.x + c.uv.width, c.uv.y), Vector2f(c.uv.x, c.uv.y) };
        for (int v = 0; v < 4; ++v)
        {
            EXPECT_FLOAT_EQ(corners[v].x, quad[v].uv0.x) << "corner " << v;
            EXPECT_FLOAT_EQ(corners[v].y, quad[v].uv0.y) << "corner " << v;
            EXPECT_EQ(c.color, quad[v].color) << "corner " << v;
        }
        const dynamic_array<uint16_t>& imageList = generator->GetIndices(c.material);
        EXPECT_NE(imageList.end(), std::find(imageList.begin(), imageList.end(), uint16_t(4 * image))) << "the image's quad is in its material's list";
        EXPECT_EQ(c.material + 1, generator->GetMaterialCount());
        // The letter after the image is back in the surrounding format.
        const UIVertex* after = &vertices[size_t(4 * (text.find(u'b')))];
        EXPECT_EQ(c.material == 1 ? Color32(255, 255, 255, 255) : c.color, after[0].color);
    }
}

// A player's text may carry any image markup: a rectangle without a proportion (no height, or
// values that are not numbers) gives an image of no width, and the text stays in place.
TEST_F(TextLayout, ImagesWithoutAProportionTakeNoRoom)
{
    settings.richText = true;
    // These divide by zero, divide zero by zero, or carry an infinite or undefined width, and each
    // leaves the image without a finite width.
    for (const char16_t* image : { u"<quad height=0>", u"<quad width=0 height=0>", u"<quad width=inf height=1>", u"<quad width=nan>" })
    {
        const std::u16string text = u"a" + std::u16string(image) + u"b";
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        // A width of 0 skips the wrap test and 40 turns it on; an infinite advance would then
        // force a wrap.
        for (float width : { 0.0f, 40.0f })
        {
            settings.extents.x = width;
            ASSERT_TRUE(Run(text));
            for (size_t v = 0; v < generator->GetVertexCount(); ++v)
                ASSERT_TRUE(std::isfinite(vertices[v].position.x) && std::isfinite(vertices[v].position.y)) << "vertex " << v;
            EXPECT_FLOAT_EQ(0.0f, generator->GetAdvances()[1]) << "the image";
            EXPECT_FLOAT_EQ(5.0f, CursorX(int32_t(text.size()) - 1)) << "b follows a";
            // Only a and b count, with an advance of 5 each.
            EXPECT_FLOAT_EQ(10.0f, generator->GetTextRect().width);
        }
    }
}

TEST_F(TextLayout, PixelRoundingSnapsEveryVertex)
{
    // All the metrics of this glyph are fractions, so a value left unrounded shows up in the
    // vertices.
    font->GetCore().m_CharacterRects.push_back(Glyph('d', 5.4f, Rectf(0.3f, 6.6f, 4.3f, -7.2f)));
    font->GetCore().BuildGlyphLookup();
    settings.pixelRounding = true;
    // Centring is the hard case: the second line is 15 wide and its centre at 7.5 must still give
    // a whole shift, here -8.
    settings.alignment = 1;
    ASSERT_TRUE(Run(u"dd d\nddd"));
    for (size_t v = 0; v < generator->GetVertexCount(); ++v)
    {
        SCOPED_TRACE(v);
        // A value equals its own floor only when it is whole.
        EXPECT_EQ(std::floor(vertices[v].position.x), vertices[v].position.x);
        EXPECT_EQ(std::floor(vertices[v].position.y), vertices[v].position.y);
    }
}

TEST_F(TextLayout, LinesBelowTheHeightAreDropped)
{
    // The lines end at 10, 22 and 34, so the third is the first to pass 25.
    settings.extents.y = 25.0f; // two lines: 8 + 2, then 12 more
    EXPECT_FALSE(Run(u"a\nb\nc"));
    EXPECT_EQ(2u, generator->GetLines().size());
    EXPECT_EQ(16u, generator->GetVertexCount()) << "a, its line feed, b, its line feed";
    // The third line is now kept, but Layout still answers that the text did not fit.
    settings.generateOutOfBounds = true;
    EXPECT_FALSE(Run(u"a\nb\nc"));
    EXPECT_EQ(3u, generator->GetLines().size());
}

TEST_F(TextLayout, MarkupColoursTagsAndLimitsMaterials)
{
    settings.richText = true;
    LogCapture log;
    ASSERT_TRUE(Run(u"<color=#ff0000>a</color>b<material=9>c</material>"));
    // Material 9 lies outside 0 to 7 and falls back to 0, which is why the count below stays 1.
    EXPECT_EQ(1u, log.Count("Only 8 materials are allowed per TextMesh."));
    EXPECT_EQ(1, generator->GetMaterialCount());
    // The opening colour tag has 15 characters, its closing tag 8 and the material tag 12, which
    // puts the letters at 15, 24 and 37.
    const int32_t a = 15, b = 24, c = 37;
    EXPECT_EQ(Color32(255, 0, 0, 255), vertices[4 * a].color);
    EXPECT_EQ(Color32(255, 255, 255, 255), vertices[4 * b].color);
    EXPECT_FLOAT_EQ(0.0f, generator->GetAdvances()[3]) << "tag characters take no room";
    // Only a and b lie before c, and the three tags between add nothing.
    EXPECT_FLOAT_EQ(10.0f, CursorX(c));
    EXPECT_EQ(18u, generator->GetIndices(0).size()) << "three visible quads";
}

TEST_F(TextLayout, BrokenMarkupIsLaidOutWithItsTagsShown)
{
    // Every printable character gets a glyph, so a tag shown takes room and a quad.
    FontCore& core = font->GetCore();
    // The letters a to c keep their advance of 5; the others get 6, so the bracket's advance can
    // be told from theirs.
    for (char c = '!'; c <= '~'; ++c)
        if (c < 'a' || c > 'c')
            core.m_CharacterRects.push_back(Glyph(c, 6.0f, Rectf(0.5f, 7.0f, 5.0f, -7.0f)));
    core.BuildGlyphLookup();
    // In turn: a tag never closed, tags closed in the wrong order, a closing tag without an
    // opening one, an open size tag around a valid image, and an unknown tag.
    const char16_t* cases[] = {
        u"<color=#ff0000>CHECK",
        u"<b><i>ab</b></i>",
        u"ab</color>",
        u"<size=30>a<quad width=1 height=1>b",
        u"<x>ab",
    };
    for (const char16_t* c : cases)
    {
        const std::u16string text(c);
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        // The run without rich text is the reference that the run with it must match.
        settings.richText = false;
        ASSERT_TRUE(Run(text));
        // These are copies because the next run replaces the vertices and the generator.
        const std::vector<UIVertex> plain = vertices;
        const dynamic_array<float> plainAdvances = generator->GetAdvances();
        const size_t plainIndices = generator->GetIndices(0).size();

        LogCapture log;
        settings.richText = true;
        ASSERT_TRUE(Run(text));
        EXPECT_TRUE(log.Entries().empty()) << "broken markup is not reported";
        // One broken tag turns off all formatting in the text, even the valid image tag of the
        // fourth case.
        EXPECT_TRUE(generator->GetFormatChanges().empty());
        EXPECT_EQ(1, generator->GetMaterialCount());
        EXPECT_EQ(plainIndices, generator->GetIndices(0).size()) << "every tag character has its quad";
        ASSERT_EQ(plainAdvances.size(), generator->GetAdvances().size());
        for (size_t i = 0; i < plainAdvances.size(); ++i)
            EXPECT_FLOAT_EQ(plainAdvances[i], generator->GetAdvances()[i]) << "character " << i;
        EXPECT_FLOAT_EQ(6.0f, generator->GetAdvances()[text.find(u'<')]) << "the tag's \"<\" takes its room";
        for (size_t v = 0; v < vertices.size(); ++v)
        {
            // Exact equality is meant here: both runs should do the same arithmetic on the same
            // characters.
            EXPECT_EQ(plain[v].position.x, vertices[v].position.x) << "vertex " << v;
            EXPECT_EQ(plain[v].position.y, vertices[v].position.y) << "vertex " << v;
            EXPECT_EQ(Color32(255, 255, 255, 255), vertices[v].color) << "vertex " << v;
        }
    }
    // Markup that nests still formats, and its tags take no room.
    ASSERT_TRUE(Run(u"<color=#ff0000>ok</color>"));
    // One change opens the colour and one closes it.
    EXPECT_EQ(2u, generator->GetFormatChanges().size());
    EXPECT_FLOAT_EQ(0.0f, generator->GetAdvances()[0]);
    EXPECT_EQ(Color32(255, 0, 0, 255), vertices[4 * 15].color);
}

TEST_F(TextLayout, LongTextsAreCutToTheIndexRange)
{
    LogCapture log;
    // The buffer has room for all 20000 characters, so it is the index range that cuts the text.
    // The cut alone does not make Layout answer false.
    EXPECT_TRUE(Run(std::u16string(20000, u'a')));
    EXPECT_EQ(1u, log.Count("String too long for TextMeshGenerator. Cutting off characters."));
    EXPECT_EQ(16382, generator->GetCharacterLimit());
    // The 16382 characters and the end of the text make 16383 quads.
    EXPECT_EQ(4u * 16383u, generator->GetVertexCount());
    // Each letter adds two triangles, while the end of the text adds no indices.
    EXPECT_EQ(6u * 16382u, generator->GetIndices(0).size());
}
