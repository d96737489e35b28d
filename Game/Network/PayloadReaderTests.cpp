// The payload JSON reader: fields filled from their keys, absent and mistyped keys left at their
// defaults, nested payloads, and text that is no JSON object.
#include "Game/Network/PayloadReader.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Testing/GameTestSupport.h"

#include <gtest/gtest.h>

using namespace Game;
using namespace gametest;

namespace payloadreadertests
{
} // namespace payloadreadertests

using namespace payloadreadertests;

// Runs small replies through the typed FromJson and checks a fixed set of fields. Even a reply
// with unusable values gives an object, so the assertion on table holds for the mistyped rows too.
TEST(PayloadReader, FillsFieldsByName)
{
    GameScope scope;
    struct Case
    {
        const char* name;
        const char* json;
        // Expected value of t. The row with 3000000000 expects 0 because the number is above the
        // int32_t maximum of 2147483647 and is dropped, not cut down to 32 bits.
        int32_t t;
        const char* tableName; // null: left null
        bool locked;
        double minBuyIn;
    } cases[] = {
        { "every key", R"({"t": 4, "name": "Texas 4", "locked": true, "minBuyIn": 12.5, "seats": 9})", 4, "Texas 4", true, 12.5 },
        { "absent keys stay default", R"({"t": 2})", 2, nullptr, false, 0.0 },
        { "mistyped values stay default", R"({"t": "4", "name": 7, "locked": 1, "minBuyIn": "x"})", 0, nullptr, false, 0.0 },
        { "an integer out of range stays default", R"({"t": 3000000000})", 0, nullptr, false, 0.0 },
        { "unknown keys are ignored", R"({"zzz": [1, 2], "t": 1})", 1, nullptr, false, 0.0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto table = PayloadReader::FromJson<TableInfoPayload>(c.json, GameClass("TableInfoPayload"));
        ASSERT_TRUE(table);
        EXPECT_EQ(table->t, c.t);
        // Utf8 shows a null string as "<null>", which tells a name that was never filled from an
        // empty one.
        EXPECT_EQ(Utf8(table->name.Get()), c.tableName ? c.tableName : "<null>");
        EXPECT_EQ(table->locked, c.locked);
        EXPECT_EQ(table->minBuyIn, c.minBuyIn);
    }
}

TEST(PayloadReader, NestedPayloadsAndTextThatIsNoObject)
{
    GameScope scope;
    auto reply = PayloadReader::FromJson<SignInReplyPayload>(R"({"_cmd": "logOK", "balance": 5000000000, "lastTable": {"t": 8}})",
                                                             GameClass("SignInReplyPayload"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(Utf8(reply->_cmd.Get()), "logOK");
    // 5000000000 does not fit 32 bits, so this passes only if the field is read through the 64-bit
    // case.
    EXPECT_EQ(reply->balance, 5000000000);
    ASSERT_TRUE(reply->lastTable);
    EXPECT_EQ(reply->lastTable->t, 8);
    // The texts fail at two places: "{" does not parse, while "[1]" and "null" parse and are
    // refused because the root is no object.
    for (const char* bad : { "", "[1]", "{", "null", "{\"t\": }" })
    {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(PayloadReader::FromJson(bad, GameClass("TableInfoPayload")));
    }
}
