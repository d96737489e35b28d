/*
 * Checks the parsed fields together with the logged message, the ordering of versions, and the
 * engine's own version. Parsing is compared field by field, so a failure names the field that
 * differs, while the ordering test relies on the parser to build its operands.
 */
#include "Runtime/Core/Version.h"

#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

TEST(VersionTest, ParsesTextIntoFiveFields)
{
    struct Case
    {
        const char* text;
        Version expected;
        const char* error; // the logged message, or null
    };
    // The error rows show how far parsing got. "5.6.6z1" keeps release type 0 because ParseLetter
    // fails before it writes the field, whereas "5.6" gets 2, the value for a missing letter.
    const Case cases[] = {
        { "5.6.6f2", { 5, 6, 6, 2, 2 }, nullptr },
        { "5.0.0a1", { 5, 0, 0, 0, 1 }, nullptr },
        { "2017.1.0p3", { 2017, 1, 0, 3, 3 }, nullptr },
        { "5.6", { 5, 6, 0, 2, 0 }, nullptr },
        { "5.6.6F2", { 5, 6, 6, 2, 2 }, nullptr },
        { "5.6.6B12", { 5, 6, 6, 1, 12 }, nullptr },
        { "5.6.6x7", { 5, 6, 6, 4, 0 }, nullptr },
        { "5.6.6f2-extra", { 5, 6, 6, 2, 2 }, nullptr },
        { "", { 0, 0, 0, 2, 0 }, nullptr },
        { "5,6", { 5, 0, 0, 0, 0 }, "Invalid version provided - separator (.) or end of string expected, got ," },
        { "5.6.6z1", { 5, 6, 6, 0, 0 }, "Invalid version provided - release type(a|b|f|p|x) or end of string expected, got z" },
        { "v5", { 0, 0, 0, 0, 0 }, "Invalid version provided - number digit(0 - 9) or end of string expected, got v" },
        { "5..1", { 5, 0, 0, 0, 0 }, "Invalid version provided - number digit(0 - 9) or end of string expected, got ." },
        // Beyond the 32-bit range a field stays at the largest value rather than wrapping.
        { "99999999999.1", { 2147483647, 1, 0, 2, 0 }, nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Created anew for each case and before the parse, so that its entries belong to this text
        // alone.
        LogCapture capture;
        const Version v(c.text);
        EXPECT_EQ(v.major, c.expected.major);
        EXPECT_EQ(v.minor, c.expected.minor);
        EXPECT_EQ(v.revision, c.expected.revision);
        EXPECT_EQ(v.releaseType, c.expected.releaseType);
        EXPECT_EQ(v.releaseNumber, c.expected.releaseNumber);
        if (c.error == nullptr)
        {
            EXPECT_TRUE(capture.Entries().empty());
        }
        else
        {
            // An assertion rather than an expectation, because the first entry is read next; a
            // failure here also ends the remaining cases.
            ASSERT_EQ(capture.Entries().size(), 1u);
            EXPECT_EQ(capture.Entries()[0].message, c.error);
            EXPECT_EQ(capture.Entries()[0].type, kLogTypeError);
        }
    }
}

TEST(VersionTest, OrdersLexicographically)
{
    // Fields compare as numbers, so 2017 comes last although it would sort first as text. "5.1" is
    // 5.1.0 final with release number 0.
    const char* ascending[] = { "4.9.9p9", "5.0.0a1", "5.0.0b1", "5.0.0f1", "5.0.0p1", "5.0.1a1", "5.1", "2017.1.0p3" };
    const size_t count = sizeof(ascending) / sizeof(ascending[0]);
    for (size_t i = 0; i < count; ++i)
    {
        // Runs through all 64 ordered pairs, so each pair is tried both ways and each version is
        // also tested against itself.
        for (size_t j = 0; j < count; ++j)
        {
            SCOPED_TRACE(testing::Message() << ascending[i] << " vs " << ascending[j]);
            EXPECT_EQ(Version(ascending[i]) < Version(ascending[j]), i < j);
        }
    }
    EXPECT_FALSE(Version("5.6.6f2") < Version("5.6.6F2"));
    EXPECT_TRUE(Version("5.6.6f2") == Version("5.6.6F2"));
}

TEST(VersionTest, EngineVersionIsParsedFromItsText)
{
    // Must be changed together with ORVEX_VERSION_TEXT.
    EXPECT_TRUE(GetOrvexVersion() == Version(5, 6, 6, kVersionFinal, 2));
    EXPECT_FALSE(GetOrvexVersion() < Version("5.0.0a1"));
}
