// The native text generator over DejaVu Sans: the best-fit size search against laying every size
// out, best fit ignored when nothing limits the text, the outputs of a known text, anchoring on
// the pivot, bounds that follow the text and markup that does not nest drawn as text.
#include "Runtime/TextRendering/TextGenerator.h"

#include "Runtime/Testing/LogCapture.h"
#include "Runtime/TextRendering/Testing/FontTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace fonttest;

namespace textgeneratortests
{
// Loads the dynamic font at size 16 and gives a box far larger than the short test strings, so a
// test meets a limit only where it shrinks the extents. The generator is a member, so a second
// Populate in one test overwrites the results of the first.
class TextGeneration : public DynamicFontFixture
{
protected:
    void SetUp() override
    {
        DynamicFontFixture::SetUp();
        Load(16);
        settings.extents = Vector2f(1000.0f, 1000.0f);
    }
    bool Populate(const std::u16string& text)
    {
        return generator.Populate(reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()), font.object, settings, errors);
    }
    // Whether the text fits the box at one size, laid out without best fit.
    bool FitsAt(const std::u16string& text, int32_t size)
    {
        // Works on a copy and a separate generator, so probing a size changes neither the
        // fixture's settings nor the results under test.
        TextGenerationSettings single = settings;
        single.resizeTextForBestFit = false;
        single.fontSize = size;
        NativeTextGenerator probe;
        uint32_t ignored = 0;
        probe.Populate(reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()), font.object, single, ignored);
        // A truncated layout drops the characters of the lines that did not fit.
        return probe.GetCharacterCount() == int32_t(text.size()) + 1;
    }

    NativeTextGenerator generator;
    TextGenerationSettings settings;
    uint32_t errors = 0;
};
} // namespace textgeneratortests

using namespace textgeneratortests;

// Compares the bisection with a plain scan that lays out each size from 10 to 40 and remembers the
// largest that fits.
TEST_F(TextGeneration, BestFitSettlesOnTheLargestSizeThatFits)
{
    const std::u16string text = u"Best fit";
    settings.resizeTextForBestFit = true;
    settings.resizeTextMinSize = 10;
    settings.resizeTextMaxSize = 40;
    // Box heights around the step from 23 to 24, and ones that fit every size or none.
    float between = 0.0f;
    // Zero stands for "not found yet": the loop stops at the first height where 23 fits and 24
    // does not, and the assertion below catches a scan that found none.
    for (float h = 20.0f; h < 40.0f && between == 0.0f; h += 0.25f)
    {
        settings.extents.y = h;
        if (FitsAt(text, 23) && !FitsAt(text, 24))
            between = h;
    }
    ASSERT_NE(0.0f, between) << "no box height separates sizes 23 and 24";
    // The start sizes cover a search that begins inside the limits, at the maximum, and below the
    // minimum, where 5 is clamped to 10. The result must depend on the height alone, never on the
    // start.
    const struct Case
    {
        float height;
        int32_t start;
    } cases[] = { { between, 16 }, { between, 40 }, { between, 5 }, { 2.0f, 16 }, { 900.0f, 16 }, { between * 0.7f, 30 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "height " << c.height << " start " << c.start);
        settings.extents.y = c.height;
        settings.fontSize = c.start;
        // Starts at the minimum because that is where the search ends when no size fits, as at
        // height 2.
        int32_t expected = 10;
        for (int32_t size = 10; size <= 40; ++size)
            if (FitsAt(text, size))
                expected = size;
        EXPECT_TRUE(Populate(text));
        EXPECT_EQ(expected, generator.GetFontSizeUsed());
        // Exact float comparison works here because the table holds copies of this same value.
        if (c.height == between)
        {
            EXPECT_EQ(23, generator.GetFontSizeUsed());
        }
    }
}

// In a box of 5 by 5 an active best fit could not return the requested 30 unless that size fitted.
// Both overflow flags together switch the search off, so the requested size passes through
// unclamped.
TEST_F(TextGeneration, BestFitIsIgnoredWhenBothOverflowsAreOn)
{
    settings.resizeTextForBestFit = true;
    settings.resizeTextMinSize = 10;
    settings.resizeTextMaxSize = 40;
    settings.extents = Vector2f(5.0f, 5.0f);
    settings.horizontalOverflow = 1;
    settings.verticalOverflow = 1;
    settings.fontSize = 30;
    EXPECT_TRUE(Populate(u"Overflowing"));
    EXPECT_EQ(30, generator.GetFontSizeUsed());
    settings.fontSize = 0;
    EXPECT_TRUE(Populate(u"Overflowing"));
    EXPECT_EQ(16, generator.GetFontSizeUsed()) << "size 0 is the font's own size";
}

TEST_F(TextGeneration, AKnownTextGivesACaretPerCharacterAndTheEndAndAQuadEach)
{
    // Covers clamping at both ends and rounding between them: 1.5 becomes 255, 0.5 becomes 128 and
    // -1 becomes 0.
    settings.color = ColorRGBA(1.5f, 0.5f, -1.0f, 1.0f);
    // A pivot y of 1 makes the (1 - pivot.y) * h term zero, so the vertical offset is just the
    // negated top of the text rectangle.
    settings.pivot = Vector2f(0.0f, 1.0f);
    ASSERT_TRUE(Populate(u"AVA"));
    EXPECT_TRUE(generator.IsValid());
    EXPECT_EQ(0u, errors);
    ASSERT_EQ(4, generator.GetCharacterCount());
    // Three characters and the end of the text make four quads, the whole buffer of 4 * 3 + 4
    // vertices.
    ASSERT_EQ(16u, generator.GetVertices().size());
    ASSERT_EQ(1, generator.GetLineCount());
    const dynamic_array<TextCharacterInfo>& chars = generator.GetCharacters();
    // Reads i + 1 up to index 3, the end caret, which the count asserted above guarantees is
    // there.
    for (int32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_GT(chars[i].charWidth, 0.0f);
        EXPECT_LT(chars[i].cursorPos.x, chars[i + 1].cursorPos.x);
        EXPECT_EQ(chars[0].cursorPos.y, chars[i + 1].cursorPos.y);
    }
    const UIVertex& v = generator.GetVertices()[0];
    EXPECT_EQ(255, v.color.r);
    EXPECT_EQ(128, v.color.g);
    EXPECT_EQ(0, v.color.b);
    EXPECT_EQ(-1.0f, v.normal.z);
    EXPECT_EQ(-1.0f, v.tangent.w);
    // The upper-left anchor with the pivot at the top puts the text below the origin.
    float top = -1e9f;
    for (const UIVertex& q : generator.GetVertices())
        top = std::max(top, q.position.y);
    // The slack covers the offset being rounded to a whole unit, which can shift the text by up to
    // half a unit.
    EXPECT_LE(top, 0.5f);
    EXPECT_GT(top, -16.0f);
}

// With anchor 4 and both pivots at 0.5 the horizontal offset cancels to w / 2 - w / 2 = 0, so
// centring in x rests on the layout's own centre alignment (4 % 3 = 1). In y the box height
// cancels as well, leaving the middle of the text rectangle at 0.
TEST_F(TextGeneration, AMiddleCentreAnchorWithACentredPivotCentresTheText)
{
    settings.anchor = 4;
    settings.pivot = Vector2f(0.5f, 0.5f);
    settings.extents = Vector2f(300.0f, 100.0f);
    ASSERT_TRUE(Populate(u"Centred"));
    float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
    for (const UIVertex& v : generator.GetVertices())
    {
        left = std::min(left, v.position.x);
        right = std::max(right, v.position.x);
        bottom = std::min(bottom, v.position.y);
        top = std::max(top, v.position.y);
    }
    // The limits come from the quads, whereas the offset centres the layout's rectangle, so the
    // tolerances leave room for the two to differ.
    EXPECT_NEAR(0.0f, (left + right) / 2.0f, 2.0f);
    EXPECT_NEAR(0.0f, (bottom + top) / 2.0f, 4.0f);
}

// updateBounds alone changes nothing: an axis takes the text's size only if its overflow is on
// too. The first call therefore reports the box, and the second replaces just the width. The box
// is compared with a tolerance because Populate enlarges it by 0.0001.
TEST_F(TextGeneration, BoundsFollowTheTextOnlyWhereItOverflows)
{
    settings.extents = Vector2f(300.0f, 100.0f);
    settings.updateBounds = true;
    ASSERT_TRUE(Populate(u"Wide"));
    EXPECT_NEAR(300.0f, generator.GetExtents().x, 0.001f);
    settings.horizontalOverflow = 1;
    ASSERT_TRUE(Populate(u"Wide"));
    const float width = generator.GetExtents().x;
    EXPECT_GT(width, 10.0f);
    EXPECT_LT(width, 100.0f);
    EXPECT_NEAR(100.0f, generator.GetExtents().y, 0.001f);
}

TEST_F(TextGeneration, MarkupThatDoesNotNestIsDrawnAsTextAndNothingIsLogged)
{
    const std::u16string text = u"<color=#ff0000>CHECK";
    ASSERT_TRUE(Populate(text));
    // This has to be a copy: GetVertices returns a reference to the array that the next Populate
    // overwrites.
    const dynamic_array<UIVertex> plain = generator.GetVertices();
    // Starts capturing after the plain pass, so only the rich-text pass is checked for log
    // entries.
    LogCapture log;
    settings.richText = true;
    ASSERT_TRUE(Populate(text));
    EXPECT_TRUE(log.Entries().empty());
    // Must stop the test on a mismatch, since the loop indexes both arrays with one counter.
    ASSERT_EQ(plain.size(), generator.GetVertices().size());
    for (size_t v = 0; v < plain.size(); ++v)
    {
        SCOPED_TRACE(v);
        EXPECT_EQ(plain[v].position.x, generator.GetVertices()[v].position.x);
        EXPECT_EQ(plain[v].position.y, generator.GetVertices()[v].position.y);
        EXPECT_EQ(plain[v].color, generator.GetVertices()[v].color);
    }
    EXPECT_GT(generator.GetCharacters()[0].charWidth, 0.0f) << "the tag's first character is drawn";
}

TEST(TextGeneratorAnchor, OffsetsPlaceTheRectangleByAnchorAndPivot)
{
    const Vector2f extents(100.0f, 50.0f);
    const Rectf rect(0.0f, 3.0f, 40.0f, 20.0f);
    // Anchor 8 checks the far corner: dx is 100 and dy is 50 - (3 + 20) = 27. Anchor 9 is out of
    // range, so neither the box edges nor rect.y count and only the pivot moves the text, by -0.25
    // * 100 = -25.
    const struct Case
    {
        int32_t anchor;
        Vector2f pivot;
        Vector2f expected;
    } cases[] = {
        { 0, Vector2f(0.0f, 1.0f), Vector2f(0.0f, -3.0f) },
        { 4, Vector2f(0.0f, 1.0f), Vector2f(50.0f, 12.0f) },
        { 8, Vector2f(0.0f, 1.0f), Vector2f(100.0f, 27.0f) },
        { 4, Vector2f(0.5f, 0.5f), Vector2f(0.0f, -13.0f) },
        { 9, Vector2f(0.25f, 1.0f), Vector2f(-25.0f, 0.0f) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.anchor);
        const Vector2f offset = NativeTextGenerator::GetAnchorOffset(extents, rect, c.anchor, c.pivot, true);
        EXPECT_EQ(c.expected.x, offset.x);
        EXPECT_EQ(c.expected.y, offset.y);
    }
}

// A null font is rejected before the text is looked at. The error bit names the cause, and the
// count reads 0 because the generator never became valid.
TEST(TextGeneratorAnchor, WithoutAFontNothingIsLaidOut)
{
    NativeTextGenerator generator;
    uint32_t errors = 0;
    const uint16_t text[] = { 'a' };
    EXPECT_FALSE(generator.Populate(text, 1, nullptr, TextGenerationSettings(), errors));
    EXPECT_EQ(uint32_t(kTextGeneratorNoFontData), errors);
    EXPECT_EQ(0, generator.GetCharacterCount());
}
