/*
 * Checks the text conversions, the first responder's lifetime and the clamping of an editor's
 * selection. The conversion cases run from one table in both directions; the other tests act on
 * views created on the stack, whose destruction is part of what is checked.
 */
#include "Platform/UIKit/UIKit.h"

#include <gtest/gtest.h>

namespace
{
TEST(UIKit, Utf8RoundTrip)
{
    struct Case
    {
        const char* name;
        std::string utf8;
        std::u16string utf16;
        std::string back;
    };
    // The back column differs from utf8 where the input is malformed, since U+FFFD is written out
    // as EF BF BD, once for each rejected byte.
    const Case cases[] = {
        { "ascii", "abc", u"abc", "abc" },
        { "two-byte", "\xC3\xA9", u"\u00E9", "\xC3\xA9" },
        { "astral", "\xF0\x9F\x98\x80", u"\U0001F600", "\xF0\x9F\x98\x80" },
        { "truncated", "a\xE2\x82", u"a\uFFFD\uFFFD", "a\xEF\xBF\xBD\xEF\xBF\xBD" },
        { "overlong", "\xC0\xAF", u"\uFFFD\uFFFD", "\xEF\xBF\xBD\xEF\xBF\xBD" },
        { "encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(uikit::Utf16FromUtf8(c.utf8), c.utf16);
        EXPECT_EQ(uikit::Utf8FromUtf16(c.utf16), c.back);
    }
}

TEST(UIKit, ViewsAndFirstResponder)
{
    uikit::View root({ 0, 0, 100, 100 });
    {
        uikit::TextEditor field({ 0, 0, 10, 10 }, false);
        root.AddSubview(&field);
        EXPECT_TRUE(field.BecomeFirstResponder());
        EXPECT_EQ(uikit::View::FirstResponder(), &field);
        // A plain view refuses the role, and the failed attempt must not take it from the field.
        uikit::View plain;
        EXPECT_FALSE(plain.BecomeFirstResponder());
        EXPECT_EQ(uikit::View::FirstResponder(), &field);
    }
    // A destroyed view leaves neither a dangling responder nor a dangling child.
    EXPECT_EQ(uikit::View::FirstResponder(), nullptr);
    EXPECT_TRUE(root.Subviews().empty());
}

TEST(UIKit, SelectionClampedToText)
{
    uikit::TextEditor editor({}, false);
    editor.SetText(u"abc");
    editor.SetSelection(2, 10);
    EXPECT_EQ(editor.SelectionLocation(), 2u);
    EXPECT_EQ(editor.SelectionLength(), 1u);
    // Shortening the text pulls the old selection (2, 1) back to (1, 0), so the typing below
    // appends.
    editor.SetText(u"a");
    EXPECT_EQ(editor.SelectionLocation(), 1u);
    EXPECT_EQ(editor.SelectionLength(), 0u);
    EXPECT_TRUE(editor.UserReplaceSelection(u"xy"));
    EXPECT_EQ(editor.Text(), u"axy");
}
} // namespace
