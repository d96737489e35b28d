#include "Runtime/AssetBundles/BundleCache.h"

#include <gtest/gtest.h>

TEST(BundleCache, EntryHeaderKeepsTheWholeTime)
{
    struct Case
    {
        int64_t time;
        const char* expected;
    };
    // Times past 2038 must not wrap into negative numbers (the entry would never expire).
    const Case cases[] = {
        { 1700000000LL, "-1\n1700000000\n1\n__data\n" },
        { 2147483648LL, "-1\n2147483648\n1\n__data\n" },
        { 4102444800LL, "-1\n4102444800\n1\n__data\n" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(core::string(c.expected), FormatCacheInfo(c.time, { core::string("__data") }));
    }
}
