#include "ServerClient/Legacy/LegacyJson.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace legacyjsontests_detail
{
std::shared_ptr<LegacyJsonObject> Parse(const char* json)
{
    auto value = std::make_shared<LegacyJsonObject>();
    value->document.Parse(json);
    return value;
}

TEST(LegacyJsonText, CompactTextOfTheReply)
{
    struct Case
    {
        const char* json;
        const char* text;
    };
    const Case cases[] = {
        {"{}", "{}"},
        {"{ \"a\" : 1 , \"b\" : [ true, null, 2.5 ] }", "{\"a\":1,\"b\":[true,null,2.5]}"},
        {"{\"s\":\"quote \\\" slash \\\\ tab \\t\"}", "{\"s\":\"quote \\\" slash \\\\ tab \\t\"}"},
        {"{\"u\":\"\\u00e9\"}", "{\"u\":\"\xC3\xA9\"}"},
        {"{\"n\":{\"m\":{\"k\":-3}}}", "{\"n\":{\"m\":{\"k\":-3}}}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JsonValueToText(*Parse(c.json)), c.text) << c.json;
}

TEST(LegacyJsonText, MadeOnceAndKeptEvenFromManyThreads)
{
    auto value = Parse("{\"k\":3}");
    std::vector<const std::string*> seen(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = &JsonValueToText(*value); });
    for (std::thread& t : threads)
        t.join();
    for (const std::string* text : seen)
        EXPECT_EQ(text, seen[0]);
    // Kept: a later change of the document does not remake it.
    value->document["k"].SetInt(4);
    EXPECT_EQ(JsonValueToText(*value), "{\"k\":3}");
}
} // namespace legacyjsontests_detail
