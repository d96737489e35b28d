// Request and response headers: case-insensitive keys, the set rules, parsing of the shell's
// block and the text written back.
#include "Runtime/WebRequest/HeaderHelper.h"

#include "Runtime/WebRequest/WebRequestError.h"

#include <gtest/gtest.h>

#include <string>

// Uses two collections because the replace flag decides the outcome: the same pair of spellings
// must end as one entry either way, holding the last value in one case and both values in the
// other.
TEST(HeaderHelper, NamesDifferingInCaseAreOneKeyReplacedOrJoined)
{
    HeaderHelper replaced;
    EXPECT_EQ(0, replaced.SetHeader("content-type", "v1", true));
    EXPECT_EQ(0, replaced.SetHeader("Content-Type", "v2", true));
    ASSERT_EQ(1u, replaced.Size());
    EXPECT_STREQ("content-type", replaced.Headers().begin()->first.c_str()); // the first spelling stays
    EXPECT_STREQ("v2", replaced.Headers().begin()->second.c_str());

    HeaderHelper joined;
    // Without an entry to join, the flag makes no difference and the value is simply stored, with
    // no leading comma.
    joined.SetHeader("content-type", "v1", false);
    joined.SetHeader("Content-Type", "v2", false);
    ASSERT_EQ(1u, joined.Size());
    EXPECT_STREQ("v1,v2", joined.FindHeader("CONTENT-TYPE")->c_str());
    // One letter short of the stored name: a shared beginning is not a match, because the
    // comparator falls back to the length.
    EXPECT_EQ(nullptr, joined.FindHeader("Content-Typ"));
}

TEST(HeaderHelper, NamesAndValuesThatAreRefused)
{
    struct Case
    {
        std::string name, value;
        int32_t expected;
    };
    // In the "X-Quoted" row the first quote opens the string, so the parentheses pass; the
    // backslash takes the inner quote with it, and the last quote closes the string. The "caf"
    // rows end in two bytes above 0x7F, which neither a name nor a value may contain. "X-CR-End"
    // has nothing after its line break and "X-CR-NoSpace" has a letter there, so neither counts as
    // a folded line.
    const Case cases[] = {
        { "X-Fine", "plain value", 0 },
        { "", "v", kWebErrorHeaderNameContainsInvalidCharacters },
        { "Two Words", "v", kWebErrorHeaderNameContainsInvalidCharacters },
        { "semi;colon", "v", kWebErrorHeaderNameContainsInvalidCharacters },
        { "a/b", "v", kWebErrorHeaderNameContainsInvalidCharacters },
        { "tab\tname", "v", kWebErrorHeaderNameContainsInvalidCharacters },
        { "caf\xC3\xA9", "v", kWebErrorHeaderNameContainsInvalidCharacters },
        // The name rule comes first: a bad name with a bad value is a name error.
        { "bad name", "caf\xC3\xA9", kWebErrorHeaderNameContainsInvalidCharacters },
        { "X-Utf8", "caf\xC3\xA9", kWebErrorHeaderValueContainsInvalidCharacters },
        { "X-Tab", "a\tb", kWebErrorHeaderValueContainsInvalidCharacters },
        { "X-Quote", "\"unclosed", kWebErrorHeaderValueContainsInvalidCharacters },
        { "X-Paren", "a (comment)", kWebErrorHeaderValueContainsInvalidCharacters },
        { "X-Slash", "a\\b", kWebErrorHeaderValueContainsInvalidCharacters },
        { "X-LF", "a\nb", kWebErrorHeaderValueContainsInvalidCharacters },
        { "X-CR-End", "a\r\n", kWebErrorHeaderValueContainsInvalidCharacters },
        { "X-CR-NoSpace", "a\r\nb", kWebErrorHeaderValueContainsInvalidCharacters },
        { "X-Delete", "a\x7F", kWebErrorHeaderValueContainsInvalidCharacters },
        { "X-Folded", "a\r\n b", 0 },
        { "X-FoldedTab", "a\r\n\tb", 0 },
        { "X-Quoted", "\"(a) \\\" b\"", 0 },
        { "X-Empty", "", 0 },
        { "Host", "h", kWebErrorCannotOverrideSystemHeaders },
        { "host", "h", 0 }, // the list compares letter case too
        { "X-Orvex-Version", "1", kWebErrorCannotOverrideSystemHeaders },
        { "Content-Length", "1", kWebErrorCannotOverrideSystemHeaders },
        { "Sec-Fetch-Mode", "cors", kWebErrorCannotOverrideSystemHeaders },
        { "SEC-x", "1", kWebErrorCannotOverrideSystemHeaders },
        { "Proxy-Authorization", "x", kWebErrorCannotOverrideSystemHeaders },
        { "proxyish", "x", 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name + " = " + c.value);
        // A new collection for each row, so that the size below tells whether this row's header
        // was stored: a refusal must leave nothing behind.
        HeaderHelper headers;
        EXPECT_EQ(c.expected, headers.SetHeader(core::string(c.name.data(), c.name.size()), core::string(c.value.data(), c.value.size())));
        EXPECT_EQ(c.expected == 0 ? 1u : 0u, headers.Size());
    }
}

TEST(HeaderHelper, ParsesTheShellsResponseBlock)
{
    HeaderHelper headers;
    // The block mixes LF and CR LF endings and has a line without a colon in the middle, which
    // must not stop the lines after it from being read.
    headers.ParseHeaders("Status: HTTP/1.1 200 OK\nX-Dup: 1\nX-Dup: 2\nno colon on this line\r\nX-Empty:    \r\nX-Trail: v  \n:anonymous\n");
    EXPECT_STREQ("HTTP/1.1 200 OK", headers.FindHeader("Status")->c_str());
    EXPECT_STREQ("1,2", headers.FindHeader("x-dup")->c_str());
    // A header with an empty value is present, unlike a missing one, for which the lookup gives
    // null; the next line also relies on the pointer.
    ASSERT_NE(nullptr, headers.FindHeader("X-Empty"));
    EXPECT_STREQ("", headers.FindHeader("X-Empty")->c_str());
    EXPECT_STREQ("v  ", headers.FindHeader("X-Trail")->c_str()); // trailing white space is kept
    // A line that begins with the colon is stored under the empty name, which SetHeader would
    // refuse.
    EXPECT_STREQ("anonymous", headers.FindHeader("")->c_str());
    // Status, X-Dup, X-Empty, X-Trail and the empty name: the repeated X-Dup counts once.
    EXPECT_EQ(5u, headers.Size());

    HeaderHelper untouched;
    // White space without a colon is a line like any other and gets skipped, not stored as a name.
    untouched.ParseHeaders(" \r\n\t ");
    untouched.ParseHeaders("");
    untouched.ParseHeaders("no colon at all");
    untouched.ParseHeaders(nullptr);
    EXPECT_EQ(0u, untouched.Size());
}

// The names go in out of order, so the expected text can only come from the map's sorting.
TEST(HeaderHelper, FormatsInCaseInsensitiveOrder)
{
    HeaderHelper headers;
    headers.SetHeaderUnchecked("B-second", "2", true);
    headers.SetHeaderUnchecked("a-first", "1", true);
    headers.SetHeaderUnchecked("Ab", "3", true); // after "a-" ('b' > '-'), before "B"
    EXPECT_STREQ("a-first: 1\r\nAb: 3\r\nB-second: 2\r\n", headers.FormatHeaders().c_str());
    // A prefix sorts first; only A-Z fold.
    HeaderNameLess less;
    EXPECT_TRUE(less("ab", "ABC"));
    // Both directions are checked, since a comparator that answered true to both would break the
    // map.
    EXPECT_FALSE(less("ABC", "ab"));
    EXPECT_FALSE(less("Z", "_")); // "Z" compares as "z" (0x7A), after "_" (0x5F)
    // As a signed char 0xC3 would be negative and sort before "a".
    EXPECT_TRUE(less("a", "\xC3")); // bytes compare unsigned
}
