/*
 * Runs the JSON reader and writer over tables of inputs and compares the success flag, the value
 * and the text that come out. Reader cases mostly go through DecodeTextChecked; some repeat
 * through DecodeText, which has no flag, so there a failure shows only in the value. Writer cases
 * compare EncodeValue's text or its empty result, and the round-trip test joins both sides.
 * Expected values are built by two small helpers that lean on JsonValue's implicit constructors.
 * The tests share no state, so their order does not matter.
 */
#include "Game/UIFramework/Components/JsonCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jsoncodectests
{
using namespace Game;

// Lets a case mix kinds in one brace list, such as { true, 2.5f, "x" }: each element becomes a
// JsonValue through the constructor its C++ type picks, so the literal's type decides the expected
// kind.
JsonList List(std::initializer_list<JsonValue> values) { return JsonList(values); }

// Goes through Set entry by entry, so the pairs keep their written order and a repeated key would
// keep only its last value.
JsonTable Table(std::initializer_list<std::pair<const char*, JsonValue>> entries)
{
    JsonTable table;
    for (const auto& entry : entries)
        table.Set(entry.first, entry.second);
    return table;
}

// What the reader makes of malformed and lenient text: the flag, and the value when it succeeds.
TEST(JsonCodec, ReadsLenientTextAndFailsMalformedText)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool success;
        JsonValue expected;
    };
    // Some literals are split in two because a hexadecimal escape takes every hex digit that
    // follows: "\xC3b" would be one oversized escape, not a byte and the letter b. The
    // control-character case gives its lengths, 11 with quotes and 9 without, because it holds a
    // zero byte at which a plain C string would end.
    const std::vector<Case> cases = {
        { "member without colon", R"({"a" 1})", false, JsonValue() },
        { "two members without comma", R"({"a":1 "b":2})", true, Table({ { "a", 1 }, { "b", 2 } }) },
        { "two commas in a row", "[1,,2]", true, List({ 1, 2 }) },
        { "commas before and after", "[,1,2,]", true, List({ 1, 2 }) },
        { "unknown escape", R"("a\qb")", true, JsonValue("ab") },
        { "escaped surrogate pair", R"("\ud83d\ude00")", true, JsonValue("\xF0\x9F\x98\x80") },
        { "hexadecimal escape of a letter", R"("\u0041")", true, JsonValue("A") },
        { "lone high surrogate", R"("\ud83dx")", true, JsonValue("\xEF\xBF\xBDx") },
        { "lone low surrogate", R"("\ude00")", true, JsonValue("\xEF\xBF\xBD") },
        { "text that is no UTF-8", "\"a\xFF\xC3" "b\xC3\xA9\"", true, JsonValue("a\xEF\xBF\xBD\xEF\xBF\xBD" "b\xC3\xA9") },
        { "trailing text", "[1] trailing {", true, List({ 1 }) },
        { "raw control characters in a string", std::string("\"a\tb\nc\x01" "d\0e\"", 11), true, JsonValue(std::string("a\tb\nc\x01" "d\0e", 9)) },
        { "repeated key keeps the last", R"({"a":1,"a":2})", true, Table({ { "a", 2 } }) },
        { "unterminated string", R"(["abc)", false, JsonValue() },
        { "unterminated array", "[1,2", false, JsonValue() },
        { "short hexadecimal escape", R"(["\u12"])", false, JsonValue() },
        { "bad hexadecimal escape", R"(["\uzzzz"])", false, JsonValue() },
        { "backslash at the end", "[\"\\", false, JsonValue() },
        { "nothing", "", false, JsonValue() },
        { "blanks only", " \t\r\n", false, JsonValue() },
        { "unknown word", "[nul]", false, JsonValue() },
        { "colon in an array", "[1:2]", false, JsonValue() },
        { "words", " [true,false,null]", true, List({ true, false, JsonValue() }) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        bool success = false;
        const JsonValue value = JsonCodec::DecodeTextChecked(c.text, success);
        EXPECT_EQ(success, c.success);
        // Checked for failed cases too: their expected value is null, so a list half read before
        // the error, as in "[1,2", must not leak out.
        EXPECT_TRUE(value == c.expected);
        // Without the flag, a failed container read gives the null value.
        if (!c.success)
        {
            EXPECT_TRUE(JsonCodec::DecodeText(c.text).IsNull());
        }
    }
}

// A failed top-level string: text that ends inside it gives the null value, as a failed container
// does; only a bad hexadecimal escape leaves the empty text.
TEST(JsonCodec, FailedTopLevelStringGivesNullUnlessItsEscapeIsBadHexadecimal)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool null;
    };
    const std::vector<Case> cases = {
        { "unterminated string", "\"abc", true },
        { "short hexadecimal escape", "\"\\u12", true },
        { "backslash at the end", "\"ab\\", true },
        { "bad hexadecimal escape", "\"\\uzzzz\"", false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts as true so that the check below proves the reader cleared it.
        bool success = true;
        const JsonValue checked = JsonCodec::DecodeTextChecked(c.text, success);
        EXPECT_FALSE(success);
        const JsonValue value = JsonCodec::DecodeText(c.text);
        EXPECT_EQ(value.IsNull(), c.null);
        EXPECT_TRUE(checked == value);
        if (!c.null)
        {
            EXPECT_TRUE(value == JsonValue(std::string()));
        }
    }
}

// The nesting limit: as deep as the limit reads, one level deeper fails as malformed text does,
// and text far deeper fails without exhausting the stack.
TEST(JsonCodec, NestingPastTheDepthLimitFailsCleanly)
{
    // For example nested(2, '[', ']') gives "[[]]": the innermost array is empty and counts as a
    // level.
    const auto nested = [](int levels, char open, char close) { return std::string(size_t(levels), open) + std::string(size_t(levels), close); };
    struct Case
    {
        int levels;
        char open, close;
        bool success;
    };
    // The first two cases sit on either side of the limit, 256 and 257 levels. The last is two
    // million characters long, enough to overflow the stack of a reader that recursed without a
    // bound.
    for (const Case& c : { Case{ JsonCodec::kMaxDepth, '[', ']', true }, Case{ JsonCodec::kMaxDepth + 1, '[', ']', false },
                           Case{ 1000000, '[', ']', false } })
    {
        SCOPED_TRACE(c.levels);
        bool success = false;
        const JsonValue value = JsonCodec::DecodeTextChecked(nested(c.levels, c.open, c.close), success);
        EXPECT_EQ(success, c.success);
        EXPECT_EQ(value.IsNull(), !c.success);
    }
    // Objects count as arrays do.
    std::string objects;
    // The loop includes kMaxDepth itself, so it opens 257 objects, one past the limit. The same
    // number of closing braces follows, so depth is the only thing wrong with the text.
    for (int i = 0; i <= JsonCodec::kMaxDepth; ++i)
        objects += R"({"k":)";
    objects += "1" + std::string(size_t(JsonCodec::kMaxDepth + 1), '}');
    bool success = true;
    EXPECT_TRUE(JsonCodec::DecodeTextChecked(objects, success).IsNull());
    EXPECT_FALSE(success);

    // The writer keeps the same limit.
    JsonValue deep = JsonList{};
    // The empty list is already level one, so the loop starts at 1 and adds 255 more to reach
    // exactly 256. Each pass wraps a copy of the previous value, and the last check adds the 257th
    // level.
    for (int i = 1; i < JsonCodec::kMaxDepth; ++i)
        deep = JsonList{ deep };
    EXPECT_TRUE(JsonCodec::EncodeValue(deep).has_value());
    EXPECT_FALSE(JsonCodec::EncodeValue(JsonList{ deep }).has_value());
}

TEST(JsonCodec, ReadsNumbersByTheirText)
{
    struct Case
    {
        const char* text;
        bool success;
        JsonValue expected;
    };
    // The length of the text as well as its size picks the integer kind. "2147483647" and
    // "9999999999" both have ten characters, yet the second does not fit 32 bits and comes out as
    // 64-bit. A failed read still shows the chosen kind: "1e5" gives a 32-bit zero, the longer
    // "123456789012e5" a 64-bit one.
    const std::vector<Case> cases = {
        { "1", true, int32_t(1) },
        { "-2147483648", true, int64_t(-2147483648LL) }, // eleven characters: always 64-bit
        { "2147483647", true, int32_t(2147483647) },
        { "9999999999", true, int64_t(9999999999LL) },   // ten characters beyond 32 bits
        { "12345678901234", true, int64_t(12345678901234LL) },
        { "2.5", true, 2.5f },
        { "-0.125e1", true, -1.25f },
        { "1e5", false, int32_t(0) },                    // an exponent without a point is no integer
        { "123456789012e5", false, int64_t(0) },
        { "1.5e", false, 0.0f },
        { "1.0e99", false, 0.0f },                       // beyond a 32-bit float
        { "1.2.3", false, 0.0f },
        { "-", false, int32_t(0) },
        { "99999999999999999999", false, int64_t(0) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Starts as the opposite of the expected result, so a flag the reader never wrote fails
        // the check in every case.
        bool success = !c.success;
        const JsonValue value = JsonCodec::DecodeTextChecked(c.text, success);
        EXPECT_EQ(success, c.success);
        // A failed top-level number gives the zero of the type it was read as.
        EXPECT_TRUE(value == c.expected);
        // The same number inside an array: a bad one fails the whole array and gives null, not a
        // list holding the zero seen at top level.
        bool inArray = true;
        EXPECT_EQ(JsonCodec::DecodeTextChecked(std::string("[") + c.text + "]", inArray).IsNull(), !c.success);
        EXPECT_EQ(inArray, c.success);
    }
}

TEST(JsonCodec, ReadsAnObjectOfIntegersFloatsAndWords)
{
    bool success = false;
    const JsonValue value = JsonCodec::DecodeTextChecked(R"( { "one" : 1, "list": [true, null, 2.5] } )", success);
    ASSERT_TRUE(success);
    // Points into value, as do the list and element pointers below, so value has to outlive them.
    const JsonTable* table = value.AsTable();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->Size(), 2u);
    ASSERT_NE(table->Find("one"), nullptr);
    // Falls back to -1 when the number was read as another kind, which fails the comparison
    // instead of dereferencing null.
    EXPECT_EQ(table->Find("one")->AsInt32() ? *table->Find("one")->AsInt32() : -1, 1);
    const JsonList* list = table->Find("list")->AsList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 3u);
    EXPECT_TRUE((*list)[0] == JsonValue(true));
    EXPECT_TRUE((*list)[1].IsNull());
    ASSERT_NE((*list)[2].AsFloat(), nullptr);
    EXPECT_EQ(*(*list)[2].AsFloat(), 2.5f);
    EXPECT_EQ(table->Find("absent"), nullptr);
}

TEST(JsonCodec, DecodeAsciiReplacesBytesAbove127)
{
    // 0xc3 0xa9 is one accented letter in UTF-8, but the bytes are replaced one by one, hence two
    // question marks.
    const std::vector<uint8_t> bytes = { '"', 'a', 0xc3, 0xa9, 'b', '"' };
    EXPECT_TRUE(JsonCodec::DecodeAscii(bytes) == JsonValue("a??b"));
    const std::vector<uint8_t> outside = { 0xef, 0xbb, 0xbf, '1' }; // a byte-order mark is no blank
    EXPECT_TRUE(JsonCodec::DecodeAscii(outside).IsNull());
}

TEST(JsonCodec, WritesValuesAsJsonText)
{
    struct Case
    {
        const char* name;
        JsonValue value;
        std::optional<std::string> expected;
    };
    // A whole float is written without a point, so 3.0f becomes "3" and would read back as an
    // integer. Exponent forms keep a point, "1.0e+30", which the reader needs to take them as
    // floats. The long negative integer lies just past 2^53 in magnitude, where a detour through a
    // double would change its last digit. The two non-finite cases sit inside a container and
    // still void the whole result.
    const std::vector<Case> cases = {
        { "escapes", JsonValue("q\"\\/\b\f\n\r\t\x01~"), R"("q\"\\/\b\f\n\r\t\u0001~")" },
        { "above 126 in lower-case hexadecimal", JsonValue("\xC3\xA9\x7F"), R"("\u00e9\u007f")" },
        { "outside the basic plane as a pair", JsonValue("\xF0\x9F\x98\x80"), R"("\ud83d\ude00")" },
        { "invalid UTF-8 as the replacement character", JsonValue(std::string("a\xFF" "b")), R"("a\ufffdb")" },
        { "table in key order", Table({ { "b", 1 }, { "a", JsonValue() } }), R"({"b":1,"a":null})" },
        { "list", List({ true, false, int64_t(-9007199254740993LL), "x" }), R"([true,false,-9007199254740993,"x"])" },
        { "numbers", List({ 2.5f, 3.0f, -0.0f, 0.1f, 1e30f, 0.1, 1e300 }), "[2.5,3,0,0.1,1.0e+30,0.1,1.0e+300]" },
        { "empty containers", List({ JsonTable(), JsonList() }), "[{},[]]" },
        { "not a finite number", Table({ { "n", std::numeric_limits<double>::infinity() } }), std::nullopt },
        { "not a number", List({ std::numeric_limits<float>::quiet_NaN() }), std::nullopt },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JsonCodec::EncodeValue(c.value), c.expected);
    }
}

// Written text reads back as the same value, and writing that again gives the same text.
TEST(JsonCodec, WrittenTextReadsBack)
{
    // The numbers are picked to keep their kind: 1500.75 is exact in a 32-bit float and is written
    // with a point, 3 fits 32 bits, and 123456789012 does not.
    const JsonValue value = Table({ { "cmd", "buyIn" },
                                    { "amount", 1500.75f },
                                    { "seat", 3 },
                                    { "player", int64_t(123456789012LL) },
                                    { "tags", List({ "a,b", "\xE2\x82\xAC", JsonValue(), Table({ { "x", false } }) }) } });
    const std::optional<std::string> text = JsonCodec::EncodeValue(value);
    ASSERT_TRUE(text.has_value());
    bool success = false;
    const JsonValue read = JsonCodec::DecodeTextChecked(*text, success);
    ASSERT_TRUE(success);
    EXPECT_TRUE(read == value);
    EXPECT_EQ(JsonCodec::EncodeValue(read), text);
}

// Large objects go through the table's index: every key is found and a repeated one replaced.
TEST(JsonCodec, LargeObjectsKeepEveryKey)
{
    std::string text = "{";
    // Every member ends with a comma, so the repeated "k7" can follow directly as member 501.
    for (int i = 0; i < 500; ++i)
        text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    text += "\"k7\":-1}";
    const JsonValue value = JsonCodec::DecodeText(text);
    // DecodeText gives no flag, so this pointer being non-null is what shows that the read
    // succeeded.
    const JsonTable* table = value.AsTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Size(), 500u);
    for (int i = 0; i < 500; ++i)
    {
        const JsonValue* found = table->Find("k" + std::to_string(i));
        ASSERT_NE(found, nullptr) << i;
        EXPECT_TRUE(*found == JsonValue(i == 7 ? -1 : i)) << i;
    }
    // Index 7 is where "k7" first came; removing and appending it again would have moved it to the
    // end and put "k8" here.
    EXPECT_EQ(table->Entries()[7].first, "k7"); // replaced in place
    EXPECT_EQ(table->Find("k500"), nullptr);
}
} // namespace jsoncodectests
