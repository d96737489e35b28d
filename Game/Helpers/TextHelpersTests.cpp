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
} // namespace texthelperstests
