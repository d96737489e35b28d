/*
 * Checks the string helpers, and PercentEncode with them, against fixed inputs and expected
 * results. Most tests hold a table of cases and loop over it with EXPECT macros, so one failing
 * case does not hide the others, and a trace or message tells which case failed. Where a table
 * stores a result instead of an input, the function has already run while the table was being
 * built. The tests share no state and can run in any order.
 */
#include "Runtime/Core/PercentEncoding.h"
#include "Runtime/Core/StringUtilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
// Reduces a comparison result to -1, 0 or 1, since the functions return a byte difference whose
// size is not what the tests check: for 5 it is 1 - 0 = 1.
int Sign(int v) { return (v > 0) - (v < 0); }
}

TEST(StringUtilities, StringToFloatReportsCharactersConsumed)
{
    // The count matters as much as the value: "+" and "abc" both give 0, but consume 1 and 0
    // characters. "3.25e2" stops at the 'e' after 4, as exponents are not read.
    struct Case { const char* text; float value; size_t consumed; };
    const Case cases[] = {
        { "-12.5x", -12.5f, 5 }, { "+", 0.0f, 1 }, { "", 0.0f, 0 }, { "abc", 0.0f, 0 }, { "7.", 7.0f, 2 },
        { "3.25e2", 3.25f, 4 }, { ".5", 0.5f, 2 }, { "0042", 42.0f, 4 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Starts at a count no case expects, so a call that fails to write it is noticed even
        // where 0 is right.
        size_t consumed = 99;
        // Compares with a small tolerance, because fraction digits are scaled by repeated
        // multiplication with 0.1, which binary floating point cannot hold exactly.
        EXPECT_FLOAT_EQ(c.value, StringToFloat(c.text, &consumed));
        EXPECT_EQ(c.consumed, consumed);
    }
    EXPECT_EQ(-17, StringToInt("-17abc"));
    // The largest 64-bit value, which would not survive parsing through a signed or 32-bit type.
    EXPECT_EQ(18446744073709551615ull, StringToUInt64("18446744073709551615"));
}

TEST(StringUtilities, HexText)
{
    struct Case { const char* text; uint8_t byte; };
    // Covers the three digit ranges, 0-9, A-F and a-f, including their ends 0, 9's neighbour A,
    // and F.
    const Case cases[] = { { "4F", 0x4F }, { "4f", 0x4F }, { "00", 0x00 }, { "ff", 0xFF }, { "A0", 0xA0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        uint8_t byte = 0;
        HexStringToBytes(c.text, 1, &byte);
        EXPECT_EQ(c.byte, byte);
    }
    const uint8_t bytes[] = { 0x00, 0x4F, 0xAB, 0xFF };
    // Eight asterisks and the literal's own terminator. Three bytes overwrite six characters, so
    // the last two asterisks show that neither a terminator nor the fourth byte, 0xFF, was
    // written.
    char text[9] = "********";
    BytesToHexString(bytes, 3, text);
    EXPECT_STREQ("004fab**", text); // no terminator written
}

TEST(StringUtilities, Comparisons)
{
    struct Case { const char* what; int got; int expectedSign; };
    // The high-byte cases pin unsigned order: 0xE9 is 233 and sorts after 'b', 98, though as a
    // signed char it would be negative. 0xC9 and 0xE9 are one letter's two cases in Latin-1, yet
    // must stay different: 201 - 233 is negative.
    const Case cases[] = {
        { "equal", CompareStrings("abc", "abc"), 0 },
        { "unsigned bytes", CompareStrings("a\xE9", "ab"), 1 },
        { "prefix is less", CompareStrings("ab", "abc"), -1 },
        { "no case equal", CompareStringsNoCase("HeLLo", "hello"), 0 },
        { "no case folds ASCII only", CompareStringsNoCase("\xC9", "\xE9"), -1 },
        { "no case longer second", CompareStringsNoCase("abc", "ABCD"), -1 },
        { "no case n matched", CompareStringsNoCaseN("ABCx", "abcy", 3), 0 },
        { "no case n mismatch", CompareStringsNoCaseN("ABD", "abc", 3), 1 },
        { "no case n stops at terminator", CompareStringsNoCaseN("ab", "ab", 10), 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Passes the sign alone, so an implementation may return any value of the right sign.
        EXPECT_EQ(c.expectedSign, Sign(c.got));
    }
}

TEST(StringUtilities, PrefixSuffixAndScheme)
{
    struct Case { const char* what; bool got; bool expected; };
    // The failing cases sit at the edges: a text that ends inside the prefix, a suffix longer than
    // the text, and a scheme with no letters, a leading digit or only part of "://".
    const Case cases[] = {
        { "starts", StartsWith("prefix.txt", "pre"), true },
        { "starts shorter text", StartsWith("pr", "pre"), false },
        { "starts no case", StartsWithNoCase("PREfix", "prE"), true },
        { "ends", EndsWith("file.txt", 8, ".txt", 4), true },
        { "ends longer suffix", EndsWith("txt", 3, ".txt", 4), false },
        { "ends no case", EndsWithNoCase("FILE.TXT", 8, ".txt", 4), true },
        { "scheme", HasURLScheme(core::string("https://host/x")), true },
        { "drive letter", HasURLScheme(core::string("c:\\dir")), false },
        { "digit scheme", HasURLScheme(core::string("1http://x")), false },
        { "no letters", HasURLScheme(core::string("://x")), false },
        { "scheme cut short", HasURLScheme(core::string("file:/")), false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, c.got);
    }
}

TEST(StringUtilities, JoinConcatTrim)
{
    struct Case { const char* what; core::string got; const char* expected; };
    // Both empty sides of a join are covered, since either one must drop the separator. "trim all"
    // takes the early return in Trim, where no character is left to keep.
    const Case cases[] = {
        { "join", JoinWithSeparator(core::string("a"), "/", core::string("b")), "a/b" },
        { "join empty first", JoinWithSeparator(core::string(), "/", core::string("b")), "b" },
        { "join empty second", JoinWithSeparator(core::string("a"), "/", core::string()), "a" },
        { "concat", ConcatCStrings("ab", "cd"), "abcd" },
        { "append character", AppendCharacter(core::string("ab"), 'c'), "abc" },
        { "trim", Trim(core::string("  a b \t"), " \t"), "a b" },
        { "trim all", Trim(core::string("   "), " "), "" },
        { "trim nothing", Trim(core::string("ab"), " "), "ab" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_STREQ(c.expected, c.got.c_str());
    }
    // The other cases compare only characters, so this one checks that the result keeps the memory
    // label of its source.
    EXPECT_EQ(kMemTempAlloc, AppendCharacter(core::string("x", kMemTempAlloc), 'y').get_memory_label());
}

TEST(StringUtilities, SplitStringHonoursMaximumPieces)
{
    struct Case { const char* text; int maximum; std::vector<std::string> pieces; };
    // One text under four maximums shows what each limit leaves unsplit. With 2 the rest is
    // ",b,c,", its leading separator included, because splitting ends right after the separator
    // that closed "a".
    const Case cases[] = {
        { ",a,,b,c,", 0, { "a", "b", "c" } },
        { ",a,,b,c,", 2, { "a", ",b,c," } },
        { ",a,,b,c,", 3, { "a", "b", "c," } },
        { ",a,,b,c,", 1, { ",a,,b,c," } },
        { "", 0, {} },
        { "abc", 0, { "abc" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.text << " max " << c.maximum);
        std::vector<core::string> pieces;
        SplitString(core::string(c.text), ',', pieces, c.maximum);
        // Converted to std::string so that the whole list, its length included, is compared and
        // printed by a single EXPECT_EQ.
        std::vector<std::string> got;
        for (const core::string& p : pieces)
            got.emplace_back(p.c_str());
        EXPECT_EQ(c.pieces, got);
    }
    const std::vector<core::string> byCharacter = SplitByCharacter("a;;b;", 5, ';');
    // An ASSERT, since the lines below index both pieces and must not run if there are fewer.
    ASSERT_EQ(2u, byCharacter.size());
    EXPECT_STREQ("a", byCharacter[0].c_str());
    EXPECT_STREQ("b", byCharacter[1].c_str());
}

TEST(StringUtilities, ColorAndFileTime)
{
    uint8_t rgba[4];
    // One call covers the upper end, rounding and clamping on both sides: 0.5 becomes 128, -3
    // becomes 0 and 2 becomes 255.
    ConvertColorToRGBA32(1.0f, 0.5f, -3.0f, 2.0f, rgba);
    // The bytes are widened to int so that a failure prints numbers and not characters. The extra
    // parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ((std::vector<int>{ 255, 128, 0, 255 }), (std::vector<int>{ rgba[0], rgba[1], rgba[2], rgba[3] }));
    ConvertColorToRGBA32(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 0.0f, rgba);
    EXPECT_EQ(0, rgba[0]);

    // Each hex digit is different, so swapped or wrongly shifted halves would show.
    const FileTime t = FileTimeFromSeconds(0x123456789ABCLL);
    EXPECT_EQ(0x1234u, t.highSeconds);
    EXPECT_EQ(0u, t.reserved);
    EXPECT_EQ(0x56789ABCu, t.lowSeconds);
    FileTime cleared = t;
    ClearFileTime(cleared);
    // The OR is zero only if both halves are zero.
    EXPECT_EQ(0u, cleared.highSeconds | cleared.lowSeconds);
}

TEST(StringUtilities, CRC32MatchesTheStandardCheckValue)
{
    struct Case { const char* text; uint32_t crc; };
    // 0xCBF43926 is the published check value of CRC-32 for "123456789". The empty text gives 0,
    // because the initial all-ones value is simply inverted.
    const Case cases[] = { { "", 0x00000000u }, { "123456789", 0xCBF43926u }, { "a", 0xE8B7BE43u } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.crc, CRC32End(CRC32Update(CRC32Begin(), c.text, std::strlen(c.text))));
    }
    // Feeding the bytes in two calls gives the same checksum.
    uint32_t crc = CRC32Update(CRC32Begin(), "1234", 4);
    // The first call's result goes on without CRC32End, whose inversion would spoil the running
    // value.
    EXPECT_EQ(0xCBF43926u, CRC32End(CRC32Update(crc, "56789", 5)));
}

TEST(PercentEncoding, KeepsOnlyUnreservedBytesAndTheOnesAskedFor)
{
    const struct
    {
        const char* text;
        const char* keep;
        const char* encoded;
    } cases[] = {
        { "Table 7", "", "Table%207" },       { "a&b=c", "", "a%26b%3Dc" },     { "x#y?z", "", "x%23y%3Fz" },
        { "Ab-9._~", "", "Ab-9._~" },         { "\xC3\xA9", "", "%C3%A9" },     { "a+b%", "", "a%2Bb%25" },
        { "/a b/c?", "/", "/a%20b/c%3F" },    { "a/b", "", "a%2Fb" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PercentEncode(c.text, c.keep), c.encoded) << c.text;
    // The explicit length 3 is needed, as building the string from the literal alone would stop at
    // the zero byte.
    EXPECT_EQ(PercentEncode(std::string("a\0b", 3)), "a%00b") << "a zero byte is encoded, not taken for the end of keep";
}
