// The balance line: fields 4 and 5 of more than five, read culture-free; anything else none.
#include "Game/Home/BalanceLine.h"

#include <gtest/gtest.h>

namespace balancelinetests
{
using namespace Game;

TEST(BalanceLine, FieldsFourAndFiveOfMoreThanFive)
{
    const struct
    {
        const char* line;
        std::optional<int32_t> number;
        double amount;
    } cases[] = {
        { "a,b,c,d,7,12.5", 7, 12.5 },
        { "a,b,c,d, 7 ,-3.25,more,fields", 7, -3.25 },
        { ",,,,+0,1e3", 0, 1000.0 },
        { "a,b,c,d,7", std::nullopt, 0 },          // five fields: no change
        { "", std::nullopt, 0 },
        { "a,b,c,d,x,12.5", std::nullopt, 0 },     // no number
        { "a,b,c,d,7,12,5", 7, 12.0 },             // a decimal comma splits the field
        { "a,b,c,d,2147483648,1", std::nullopt, 0 }, // beyond 32 bits
        { "a,b,c,d,7,nan", std::nullopt, 0 },
        { "a,b,c,d,7,", std::nullopt, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        const std::optional<BalanceLine> line = ParseBalanceLine(c.line);
        ASSERT_EQ(line.has_value(), c.number.has_value());
        if (!line)
            continue;
        EXPECT_EQ(line->number, *c.number);
        EXPECT_DOUBLE_EQ(line->amount, c.amount);
    }
}
} // namespace balancelinetests
