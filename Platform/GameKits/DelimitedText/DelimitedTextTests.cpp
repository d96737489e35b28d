/*
 * Checks the delimited text reader at two levels. The first two tests compare the raw records that
 * ReadDelimitedRecords returns; the last two go through ReadRecordsAs, which passes the same kind
 * of records through Row's column list into ConvertField.
 */
#include "Platform/GameKits/DelimitedText/DelimitedText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace delimitedtexttests
{
using Records = std::vector<std::vector<std::string>>;

struct Row
{
    std::string key;
    // Minus one here and in share occurs in no test text, so a column left alone can be told from
    // a converted one.
    int32_t count = -1;
    double share = -1.0;
    bool on = false;
    static std::vector<GameKits::DelimitedColumn<Row>> DelimitedColumns()
    {
        // This order is the mapping: field 0 goes to key, field 1 to count, and so on.
        return { GameKits::Column("key", &Row::key), GameKits::Column("count", &Row::count), GameKits::Column("share", &Row::share),
                 GameKits::Column("on", &Row::on) };
    }
};
} // namespace delimitedtexttests

using namespace delimitedtexttests;

TEST(DelimitedText, RecordsSplitOnLineEndsAndFieldsOnTheDelimiterOutsideQuotes)
{
    struct Case
    {
        const char* name;
        std::string text;
        char delimiter;
        Records expected;
    } cases[] = {
        { "LF and CR LF", "a,b\nc,d\r\ne,f", ',', { { "a", "b" }, { "c", "d" }, { "e", "f" } } },
        { "a final line end adds no record", "a,b\n", ',', { { "a", "b" } } },
        { "blank lines are skipped", "a\n\n\r\nb\n", ',', { { "a" }, { "b" } } },
        { "empty fields are kept", ",x,\n", ',', { { "", "x", "" } } },
        { "quotes hold delimiters, line ends and doubled quotes", "\"a,b\",\"c\nd\",\"say \"\"hi\"\"\"\n", ',',
          { { "a,b", "c\nd", "say \"hi\"" } } },
        { "a quoted empty field is a record", "\"\"\n", ',', { { "" } } },
        { "a quote inside an unquoted field is literal", "ab\"c,d\n", ',', { { "ab\"c", "d" } } },
        { "another delimiter", "a;b,c\n", ';', { { "a", "b,c" } } },
        { "a lone CR is field text", "a\rb\n", ',', { { "a\rb" } } },
        { "nothing", "", ',', {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GameKits::ReadDelimitedRecords(c.text, c.delimiter), c.expected);
    }
}

TEST(DelimitedText, AtMostTheGivenNumberOfRecordsAndAnUnterminatedQuoteRaises)
{
    EXPECT_EQ(GameKits::ReadDelimitedRecords("a\nb\nc\n", ',', 2), (Records{ { "a" }, { "b" } }));
    EXPECT_EQ(GameKits::ReadDelimitedRecords("a\nb", ',', 2), (Records{ { "a" }, { "b" } }));
    // The quote opened in the second record runs to the end of the text, so the call raises
    // instead of returning the good first record.
    EXPECT_THROW(GameKits::ReadDelimitedRecords("a\n\"b,c\n"), GameKits::DelimitedTextError);
}

TEST(DelimitedText, FieldsMapOntoColumnsInDeclarationOrder)
{
    // The first record has one field more than Row has columns, the second three fewer, and the
    // third has a delimiter inside its quoted key.
    const auto rows = GameKits::ReadRecordsAs<Row>("k1, 7 ,2.5,true,ignored\nk2\n\"k,3\",+3,-1e2,0\n");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->key, "k1");
    EXPECT_EQ(rows[0]->count, 7) << "blanks around a number are allowed";
    EXPECT_DOUBLE_EQ(rows[0]->share, 2.5);
    EXPECT_TRUE(rows[0]->on);
    EXPECT_EQ(rows[1]->key, "k2");
    EXPECT_EQ(rows[1]->count, -1) << "columns beyond the fields keep their defaults";
    EXPECT_EQ(rows[2]->key, "k,3");
    EXPECT_EQ(rows[2]->count, 3);
    EXPECT_DOUBLE_EQ(rows[2]->share, -100.0);
    EXPECT_FALSE(rows[2]->on);
}

TEST(DelimitedText, AFieldThatIsNoValueOfItsColumnRaises)
{
    // The third text exceeds the int32_t maximum of 2147483647. The fifth has an empty count,
    // which is converted and fails, unlike a missing field.
    for (const char* text : { "k,seven\n", "k,7.5\n", "k,99999999999\n", "k,1,2,maybe\n", "k,,\n", "k,1,x\n" })
    {
        SCOPED_TRACE(text);
        EXPECT_THROW(GameKits::ReadRecordsAs<Row>(text), GameKits::DelimitedTextError);
    }
}
