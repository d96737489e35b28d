// The query-string reader: pairs, decoding, names without letter case, repeated names, and
// the malformed escapes and bytes that must not break it.
#include "Game/Helpers/QueryString.h"

#include <gtest/gtest.h>

namespace querystringtests
{
using namespace Game;

TEST(QueryString, ValuesByName)
{
    struct Case
    {
        const char* text;
        const char* name;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        { "user=ann&pass=p%40ss&key=K1", "pass", "p@ss" },
        { "?user=ann", "user", "ann" },
        { "user=ann", "USER", "ann" },
        { "a=1&a=2&A=3", "a", "1,2,3" },
        { "a=&b=2", "a", "" },
        { "a&b=2", "a", std::nullopt }, // a pair without '=' has no name
        { "name=J%C3%BCrgen+K", "name", "J\xC3\xBCrgen K" },
        { "x=%zz%4", "x", "%zz%4" },             // not an escape: kept as written
        { "x=%FF%C3", "x", "\xEF\xBF\xBD\xEF\xBF\xBD" }, // not UTF-8: replacement characters
        { "x=%ED%A0%80", "x", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" }, // a surrogate's bytes
        { "x=1=2", "x", "1=2" },
        { "k%3Dv=1", "k=v", "1" },
        { "", "x", std::nullopt },
        { "user=ann", "pass", std::nullopt },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseQueryString(c.text).Get(c.name), c.expected);
    }
}

TEST(QueryString, PairsKeepTheirOrderAndEmptyTextsHaveNone)
{
    const QueryValues values = ParseQueryString("b=2&&a=1&c");
    ASSERT_EQ(values.pairs.size(), 4u);
    EXPECT_EQ(values.pairs[0].first, "b");
    EXPECT_FALSE(values.pairs[1].first.has_value());
    EXPECT_EQ(values.pairs[1].second, "");
    EXPECT_EQ(values.pairs[2].first, "a");
    EXPECT_FALSE(values.pairs[3].first.has_value());
    EXPECT_EQ(values.pairs[3].second, "c");
    EXPECT_TRUE(ParseQueryString("").pairs.empty());
    EXPECT_TRUE(ParseQueryString("?").pairs.empty());
}
} // namespace querystringtests
