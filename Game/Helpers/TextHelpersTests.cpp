// The root-locale upper-casing: the same in every language, with Unicode's full case mapping.
#include "Game/Helpers/TextHelpers.h"

#include <gtest/gtest.h>

namespace texthelperstests
{
TEST(TextHelpers, UpperCaseRootMapsEveryLetterTheSameWayInEveryLanguage)
{
    struct Case
    {
        const char* text;
        const char* upper;
    };
    const Case cases[] = {
        { "abc", "ABC" },
        { "xAb 12", "XAB 12" },
        { "", "" },
        { "i\xC4\xB1", "II" },                // i and the dotless i: no dotted capital I
        { "stra\xC3\x9F" "e", "STRASSE" },     // sharp s becomes two letters
        { "\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89" }, // accented letters keep their accents
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Game::UpperCaseRoot(c.text), c.upper);
    }
}

TEST(TextHelpers, LowerCaseRootLowersEveryLetterNotOnlyAToZ)
{
    struct Case
    {
        const char* text;
        const char* lower;
    };
    const Case cases[] = {
        { "ABC xY 12", "abc xy 12" },
        { "", "" },
        { "\xC3\x89L\xC3\x88NE", "\xC3\xA9l\xC3\xA8ne" }, // accented capitals
        { "\xCE\xA3\xCE\x9F\xCE\xA6", "\xCF\x83\xCE\xBF\xCF\x86" }, // Greek capitals
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Game::LowerCaseRoot(c.text), c.lower);
    }
}
} // namespace texthelperstests
