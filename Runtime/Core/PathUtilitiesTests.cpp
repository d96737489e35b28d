/*
 * Checks the path helpers with tables of input and expected text, one loop per table. Functions
 * that take one path and return a string share CheckUnary, which also verifies the memory label of
 * the result; the others have their own case structs. Most rows sit on the edges where the helpers
 * differ: empty text, lone or repeated separators, and dots in directory names.
 */
#include "Runtime/Core/PathUtilities.h"

#include <gtest/gtest.h>

#include <cstring>

namespace pathutilities_test
{
struct UnaryCase
{
    const char* input;
    const char* expected;
};

// Takes a function pointer so that one table can run against several functions. The count is
// passed separately because the array arrives as a pointer.
void CheckUnary(core::string (*function)(std::string_view), const UnaryCase* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        SCOPED_TRACE(testing::Message() << "input '" << cases[i].input << "'");
        const core::string result = function(cases[i].input);
        EXPECT_EQ(result, cases[i].expected);
        // Equal text is not enough: every return path, the empty ones included, must allocate
        // under the string label.
        EXPECT_EQ(result.get_memory_label(), kMemString);
    }
}
}
using namespace pathutilities_test;

TEST(PathUtilitiesTest, JoinPathKeepsExactlyOneSeparatorBetweenParts)
{
    struct Case
    {
        const char* a;
        const char* b;
        const char* expected;
    };
    // The empty-part rows show that the other part comes back untouched, its own slashes included:
    // "a//" stays "a//".
    const Case cases[] = {
        { "a/", "/b", "a/b" },
        { "a", "b", "a/b" },
        { "a/", "b", "a/b" },
        { "a", "/b", "a/b" },
        { "", "/b/", "/b/" },
        { "a//", "", "a//" },
        { "", "", "" },
        { "a/", "//b", "a//b" }, // only one '/' is dropped
        { "/", "/", "/" },
        { "/root", "x/y.txt", "/root/x/y.txt" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "'" << c.a << "' + '" << c.b << "'");
        EXPECT_EQ(JoinPath(c.a, c.b), c.expected);
    }
    // Engine strings and C strings mix.
    const core::string base("dir");
    EXPECT_EQ(JoinPath(base, "file"), "dir/file");
}

TEST(PathUtilitiesTest, Extensions)
{
    // "/a/b.c/d.e" has dots in two components and only the one after the last slash counts.
    // "dir/file." has a dot with nothing behind it, which gives the same empty result as no dot at
    // all.
    const UnaryCase getCases[] = {
        { "archive.tar.gz", "gz" }, { ".hidden", "hidden" }, { "dir.d/file", "" }, { "file", "" },
        { "dir/file.", "" },        { "/a/b.c/d.e", "e" },   { "", "" },
    };
    CheckUnary(&GetPathExtension, getCases, std::size(getCases));

    // Only the last extension goes, so "file.tar.gz" keeps ".tar".
    const UnaryCase stripCases[] = {
        { "dir.old/file", "dir.old/file" }, { "file.tar.gz", "file.tar" }, { "file", "file" },
        { "/a/b.txt", "/a/b" },             { ".hidden", "" },             { "", "" },
    };
    CheckUnary(&StripPathExtension, stripCases, std::size(stripCases));

    EXPECT_EQ(AppendPathExtension("file", "txt"), "file.txt");
    EXPECT_EQ(AppendPathExtension("file", ""), "file");
    // An empty path still gets the dot.
    EXPECT_EQ(AppendPathExtension("", "txt"), ".txt");
}

TEST(PathUtilitiesTest, Components)
{
    // In "a/" the trailing slash is ignored and no other separator is left, so the parent is
    // empty, not "a". "///" has no component at all and gives an empty string, while "//a" has one
    // below the root and gives "/".
    const UnaryCase parentCases[] = {
        { "/a/b/", "/a" }, { "/a", "/" }, { "a", "" },   { "a//b", "a" }, { "", "" },       { "///", "" },
        { "/", "" },       { "a/b/c", "a/b" }, { "//a", "/" }, { "a/", "" },  { "/a//b//", "/a" },
    };
    CheckUnary(&DeleteLastPathComponent, parentCases, std::size(parentCases));
    // The same table again, because both functions must return the same text.
    CheckUnary(&GetPathDirectory, parentCases, std::size(parentCases));

    // Unlike the parent, the removal keeps no root: the separators before the component go.
    const UnaryCase removeCases[] = {
        { "/a", "" }, { "//a", "" }, { "archive:/a", "archive:" }, { "archive:/a/b", "archive:/a" }, { "a", "" },
        { "a//b//", "a" }, { "", "" }, { "///", "" },
    };
    CheckUnary(&RemoveLastPathComponent, removeCases, std::size(removeCases));

    // "a/b/" ends in a separator, so its last component is empty; the parent functions would take
    // b as the last one.
    const UnaryCase lastCases[] = { { "a/b/c", "c" }, { "a/b/", "" }, { "file", "file" }, { "/x", "x" }, { "", "" } };
    CheckUnary(&GetLastPathComponent, lastCases, std::size(lastCases));

    // A leading slash counts as the first separator, so "/a" loses only the slash, while "file"
    // has none and gives nothing.
    const UnaryCase firstCases[] = { { "a/b/c", "b/c" }, { "/a", "a" }, { "file", "" }, { "a/", "" }, { "", "" } };
    CheckUnary(&RemoveFirstPathComponent, firstCases, std::size(firstCases));

    // "//a" and "/" are the two shapes that begin with a slash and must keep it.
    const UnaryCase leadingCases[] = { { "/a", "a" }, { "//a", "//a" }, { "/", "/" }, { "a/b", "a/b" }, { "/ab/", "ab/" }, { "", "" } };
    CheckUnary(&StripLeadingSlash, leadingCases, std::size(leadingCases));
}

TEST(PathUtilitiesTest, ConvertBackslashes)
{
    // An array, not a pointer to a literal, because the conversion writes into it. Two adjacent
    // backslashes become two slashes; they are not merged.
    char text[] = "a\\b\\\\c/d";
    char* end = ConvertBackslashes(text);
    EXPECT_STREQ(text, "a/b//c/d");
    EXPECT_EQ(end, text + std::strlen(text));

    core::string owned("C:\\dir\\file");
    ConvertBackslashes(owned);
    EXPECT_EQ(owned, "C:/dir/file");

    // Borrowed text is copied before it is written, never changed in place.
    static const char kBorrowed[] = "x\\y";
    core::string borrowed;
    // The string refers to the static array without owning it, so a write in place would change
    // kBorrowed.
    borrowed.assign_borrowed(kBorrowed, 3);
    ConvertBackslashes(borrowed);
    EXPECT_EQ(borrowed, "x/y");
    // Proves that the conversion worked on a copy.
    EXPECT_STREQ(kBorrowed, "x\\y");
}

TEST(PathUtilitiesTest, SkipPathPrefix)
{
    struct Case
    {
        const char* text;
        const char* prefix;
        bool anchored;
        const char* expected;
    };
    // The third and fourth rows use the same text and prefix and differ only in anchoring:
    // anchored, "other/data/x" does not start with "/data" and comes back whole; unanchored, the
    // match at offset 5 leaves "x".
    const Case cases[] = {
        { "/data/assets/x", "/data", true, "assets/x" },
        { "/data///x", "/data", true, "x" },
        { "other/data/x", "/data", true, "other/data/x" },
        { "other/data/x", "/data", false, "x" },
        { "other", "/data", false, "other" },
        { "//x", "", true, "x" }, // leading '/' are skipped even with no prefix
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.text << " / " << c.prefix << (c.anchored ? " anchored" : ""));
        const char* result = SkipPathPrefix(c.text, c.prefix, std::strlen(c.prefix), c.anchored);
        EXPECT_STREQ(result, c.expected);
        // The result must stay inside the text, at most on its terminator; equal characters at
        // some other address would not satisfy this.
        EXPECT_GE(result, c.text);
        EXPECT_LE(result, c.text + std::strlen(c.text));
    }
}

TEST(PathUtilitiesTest, ReplacePathPrefix)
{
    struct Case
    {
        const char* path;
        const char* oldPrefix;
        const char* newPrefix;
        const char* expected;
    };
    // In the second row both slash styles meet: after conversion "/old/" is cut from "/old/a", and
    // the rest "a" is joined to "C:/new" with a new separator. In the last row the prefix is
    // longer than the path, so nothing may be cut.
    const Case cases[] = {
        { "/old/a/b", "/old", "/new", "/new/a/b" },
        { "\\old\\a", "/old/", "C:\\new", "C:/new/a" },
        { "/old", "/old", "/new", "/new" },
        { "/old/a", "", "/new", "/new/old/a" },
        // A path that does not start with the old prefix is not cut.
        { "/other/a", "/old", "/new", "/other/a" },
        { "/o", "/old/longer", "/new", "/o" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ReplacePathPrefix(c.path, c.oldPrefix, c.newPrefix), c.expected);
    }
}
