// Rich-text markup: spans and their records, tag values (colours, numbers, quotes), quad images
// with their attributes, case folding, and the nesting rule that drops all markup of a text.
#include "Runtime/TextRendering/RichText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace richtexttests
{
// Runs the parser over a list that already holds one stale default change. That change carries the
// closing flag, so if it stayed in the list the nesting check would fail on it at once and even
// well-formed text would come back empty.
dynamic_array<TextFormatChange> Parse(const std::u16string& text)
{
    dynamic_array<TextFormatChange> changes(kMemTempAlloc);
    changes.push_back(TextFormatChange()); // cleared first
    ParseRichText(reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()), changes);
    return changes;
}
struct Expected
{
    // The flags are raw TextFormatFlags bits: 0x8001 is kFormatClosing with kFormatBold, the
    // record of a "</b>".
    int32_t start, length, flags;
};
} // namespace richtexttests

using namespace richtexttests;

// A change's length runs from the "<" to the character where parsing stopped, that one included.
// In "a<i><size=20>b</size></i>" the size tag starts at 4 and its value stops at the ">" at 12, so
// the length is 9. "<bold>" gives nothing: the "b" matches but is followed by "o", and no other
// name in the table fits.
TEST(RichText, SpansGiveOneChangePerTag)
{
    const struct Case
    {
        const char16_t* text;
        std::vector<Expected> changes;
    } cases[] = {
        { u"<b>bold</b> text", { { 0, 3, 0x1 }, { 7, 4, 0x8001 } } },
        { u"<B>x</B>", { { 0, 3, 0x1 }, { 4, 4, 0x8001 } } },
        { u"a<i><size=20>b</size></i>", { { 1, 3, 0x2 }, { 4, 9, 0x8 }, { 14, 7, 0x8008 }, { 21, 4, 0x8002 } } },
        { u"<color=red>r</color><color=#00ff00>g</color>", { { 0, 11, 0x4 }, { 12, 8, 0x8004 }, { 20, 15, 0x4 }, { 36, 8, 0x8004 } } },
        { u"<bold>not a tag</bold>", {} },
        { u"<b=1>x</b>", { { 0, 3, 0x1 }, { 6, 4, 0x8001 } } }, // the change ends at "="; "1>" stays text
        { u"<", {} },
        { u"<b", {} },
        { u"x</", {} },
    };
    for (const Case& c : cases)
    {
        const std::u16string text(c.text);
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        const dynamic_array<TextFormatChange> changes = Parse(text);
        // The counts must agree before the loop indexes both lists. A mismatch ends the whole
        // test, so later cases do not run.
        ASSERT_EQ(c.changes.size(), changes.size());
        for (size_t i = 0; i < changes.size(); ++i)
        {
            EXPECT_EQ(c.changes[i].start, changes[i].start) << i;
            EXPECT_EQ(c.changes[i].length, changes[i].length) << i;
            EXPECT_EQ(c.changes[i].flags, changes[i].flags) << i;
        }
    }
}

// Fields that a tag does not set keep the TextFormatChange defaults, white and 0. Matching quotes
// are stripped before the value is read, and a colour that cannot be parsed falls back to white.
TEST(RichText, TagValues)
{
    const struct Case
    {
        const char16_t* text;
        Color32 color;
        int32_t size, material;
    } cases[] = {
        { u"<color=#ff000080>x</color>", Color32(255, 0, 0, 128), 0, 0 },
        { u"<color='#0000ff'>x</color>", Color32(0, 0, 255, 255), 0, 0 },
        { u"<color=\"red\">x</color>", Color32(255, 0, 0, 255), 0, 0 },
        { u"<color=nonsense>x</color>", Color32(255, 255, 255, 255), 0, 0 },
        { u"<size=24>x</size>", Color32(255, 255, 255, 255), 24, 0 },
        { u"<size=big>x</size>", Color32(255, 255, 255, 255), 0, 0 },
        { u"<material=3>x</material>", Color32(255, 255, 255, 255), 0, 3 },
    };
    for (const Case& c : cases)
    {
        const std::u16string text(c.text);
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        const dynamic_array<TextFormatChange> changes = Parse(text);
        ASSERT_EQ(2u, changes.size());
        // The opening change is the one to check, because ParseRichText reads values only for tags
        // that are not closing.
        EXPECT_EQ(c.color, changes[0].color);
        EXPECT_EQ(c.size, changes[0].size);
        EXPECT_EQ(c.material, changes[0].material);
    }
}

TEST(RichText, QuadIsAnImageThatOpensNoSpan)
{
    const std::u16string text = u"a<quad material=1 size=20 x=0.5 y=0 width=0.5 height=0.5 b=3>b";
    const dynamic_array<TextFormatChange> changes = Parse(text);
    ASSERT_EQ(2u, changes.size());
    // 0x38 is image 0x20, material 0x10 and size 0x8. "b=3" adds no bold bit, because
    // ParseQuadAttributes steps over the span names.
    EXPECT_EQ(0x38, changes[0].flags);
    // The parser itself appends this copy with the closing bit, which balances the image in the
    // nesting check without a "</quad>" in the text.
    EXPECT_EQ(0x8038, changes[1].flags);
    EXPECT_EQ(1, changes[0].start);
    // The tag fills the text except for the "a" before it and the "b" after it.
    EXPECT_EQ(int32_t(text.size()) - 2, changes[0].length);
    EXPECT_EQ(0, changes[1].length);
    EXPECT_EQ(20, changes[0].size);
    EXPECT_EQ(1, changes[0].material);
    EXPECT_FLOAT_EQ(0.5f, changes[0].imageRect.x);
    EXPECT_FLOAT_EQ(0.0f, changes[0].imageRect.y);
    EXPECT_FLOAT_EQ(0.5f, changes[0].imageRect.width);
    EXPECT_FLOAT_EQ(0.5f, changes[0].imageRect.height);

    // A value that is no number leaves the rectangle's default.
    const dynamic_array<TextFormatChange> bad = Parse(u"<quad width=wide height=-2.5e1>");
    ASSERT_EQ(2u, bad.size());
    EXPECT_FLOAT_EQ(1.0f, bad[0].imageRect.width);
    EXPECT_FLOAT_EQ(-25.0f, bad[0].imageRect.height);
    // Width and height have no flag bit, so only the image bit is set.
    EXPECT_EQ(0x20, bad[0].flags);
}

// A value runs to the ">" or the first space. Control characters such as \v therefore reach the
// float reader, while a leading space would end the value as empty.
TEST(RichText, QuadRectangleValuesAreReadAsTheCLibrarysFloatInput)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct Case
    {
        const char16_t* value;
        float width; // the default 1 when nothing is read
    } cases[] = {
        { u"0.25", 0.25f },
        { u"0x1p-2", 0.25f },     // hexadecimal
        { u"\v0.75", 0.75f },     // leading vertical tab, form feed and carriage return are white space
        { u"\f\r2", 2.0f },
        { u"+1.5", 1.5f },
        { u"1e40", inf },         // beyond the float range
        { u"-1e40", -inf },
        { u"inf", inf },
        { u"3px", 3.0f },         // the rest after the number is ignored
        { u"0,5", 0.0f },         // the C locale's decimal point
        { u"px", 1.0f },
        { u"", 1.0f },
    };
    for (const Case& c : cases)
    {
        const std::u16string text = u"<quad width=" + std::u16string(c.value) + u">";
        const dynamic_array<TextFormatChange> changes = Parse(text);
        ASSERT_EQ(2u, changes.size());
        // The finite expected values are exact in binary, so no tolerance is needed, and the
        // largest finite float cannot pass for infinity.
        EXPECT_EQ(c.width, changes[0].imageRect.width) << std::string(text.begin(), text.end());
    }
    // NaN is unequal even to itself, so it cannot be a row in the table above.
    const dynamic_array<TextFormatChange> notANumber = Parse(u"<quad height=nan>");
    ASSERT_EQ(2u, notANumber.size());
    EXPECT_TRUE(std::isnan(notANumber[0].imageRect.height));
}

// The crossed text fails where "</b>" meets the open italic, and the unclosed size is still open
// at the end. "<x>" is recorded as a bare closing change, so like "</quad>" it finds nothing open.
// In the fifth text the complete bold span is lost along with the open colour.
TEST(RichText, MarkupThatDoesNotNestIsDroppedWhole)
{
    const char16_t* const cases[] = {
        u"<b><i>crossed</b></i>",
        u"<x>attribute as a tag",
        u"<size=12>unclosed",
        u"stray</b>",
        u"<b>ok</b><color=red>open",
        u"</quad>",
    };
    for (const char16_t* c : cases)
    {
        const std::u16string text(c);
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        EXPECT_TRUE(Parse(text).empty());
    }
    // The properly nested counterpart keeps all four changes.
    EXPECT_EQ(4u, Parse(u"<color=red><b>x</b></color>").size());
}
