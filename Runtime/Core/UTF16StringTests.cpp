/*
 * Checks how the string type obtains, copies and gives up its units, whether they come from UTF-8,
 * from a borrowed script string or from another string. The cases read the public text, length and
 * owns fields directly, because ownership of the block matters here as much as the characters do.
 */
#include "Runtime/Core/UTF16String.h"

#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <gtest/gtest.h>

#include <string>

TEST(UTF16String, ConstructFromUtf8)
{
    struct Case
    {
        const char* name;
        const char* utf8;
        std::u16string expected;
        bool owns;
    };
    // Two rows have empty text but differ in ownership: an empty source leaves owns false, while
    // bytes the converter rejects give length 0 with owns still true.
    const Case cases[] = {
        { "empty", "", u"", false },
        { "ascii", "abc", u"abc", true },
        { "one BMP character of three bytes", "\xE2\x82\xAC", u"\u20AC", true },
        { "a four-byte character is one replacement unit", "\xF0\x9F\x98\x80", u"\uFFFD", true },
        { "a text ending inside a sequence drops the tail", "a\xC3", u"a", true },
        { "overlong form is invalid", "\xC0\xAF", u"", true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UTF16String s(c.utf8, kMemUTF16String);
        // The length is passed because the units carry no terminator, and the literal replaces a
        // null text.
        EXPECT_EQ(std::u16string(s.text ? s.text : u"", s.length), c.expected);
        EXPECT_EQ(s.owns, c.owns);
        EXPECT_EQ(s.label(), kMemUTF16String);
    }
}

TEST(UTF16String, BorrowedScriptStringCopiesIntoAnOwnedBlock)
{
    ScriptRef<ScriptString> script = ScriptStringNew("hello");
    // On the heap, so that it can be destroyed while the script string and the copy are still in
    // use.
    UTF16String* borrowed = new UTF16String();
    borrowed->AssignFromScriptString(script.Get());
    EXPECT_FALSE(borrowed->owns);
    EXPECT_EQ(borrowed->text, script->Chars()) << "no copy";
    EXPECT_EQ(borrowed->length, 5);

    UTF16String copy(*borrowed, kMemString);
    EXPECT_TRUE(copy.owns);
    EXPECT_NE(copy.text, script->Chars());
    delete borrowed; // must not free the script string's characters
    EXPECT_EQ(std::u16string(script->Chars(), 5), u"hello");
    EXPECT_EQ(std::u16string(copy.text, copy.length), u"hello");

    UTF16String fromNull;
    fromNull.AssignFromScriptString(nullptr);
    EXPECT_EQ(fromNull.length, 0);
    EXPECT_EQ(fromNull.text, nullptr);
    ScriptRef<ScriptString> empty = ScriptStringNew("");
    fromNull.AssignFromScriptString(empty.Get());
    EXPECT_EQ(fromNull.text, nullptr);
}

TEST(UTF16String, AssigningEmptyReleasesTheOwnedBlock)
{
    UTF16String s("text", kMemUTF16String);
    ASSERT_TRUE(s.owns);
    s = UTF16String();
    EXPECT_FALSE(s.owns);
    EXPECT_EQ(s.length, 0);
    EXPECT_EQ(s.text, nullptr);
    UTF16String t("abc", kMemUTF16String);
    s = t;
    EXPECT_TRUE(s.owns);
    // Distinct pointers prove a deep copy; a shared block would be released by both destructors.
    EXPECT_NE(s.text, t.text);
    UTF16String& alias = s;
    s = alias; // self-assignment keeps the text
    EXPECT_EQ(std::u16string(s.text, s.length), u"abc");
}
