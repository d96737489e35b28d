#include "Runtime/Core/FormatString.h"

#include <gtest/gtest.h>

#include <string>

TEST(FormatString, FormatsUnderItsLabelAndCutsAtTheBuffer)
{
    const core::string s = FormatString("%s-%d", "x", 42);
    EXPECT_STREQ("x-42", s.c_str());
    EXPECT_EQ(kMemString, s.get_memory_label());
    EXPECT_EQ(kMemTempAlloc, FormatStringTemp("%d", 1).get_memory_label());

    const std::string longText(20000, 'y');
    const core::string cut = FormatString("%s", longText.c_str());
    EXPECT_EQ(10239u, cut.size());
    EXPECT_TRUE(FormatString("%s", "").empty());
}

TEST(FormatString, Numbers)
{
    struct Case { core::string got; const char* expected; };
    const Case cases[] = {
        { FormatInt(-2147483647 - 1), "-2147483648" }, { FormatUInt(4294967295u), "4294967295" },
        { FormatInt64(-9000000000LL), "-9000000000" }, { FormatUInt64(18446744073709551615ull), "18446744073709551615" },
        { FormatFloat(1.5f), "1.500000" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        EXPECT_STREQ(c.expected, c.got.c_str());
        EXPECT_EQ(kMemString, c.got.get_memory_label());
    }
}

TEST(FormatString, ByteSizeAtEachUnitBoundary)
{
    struct Case { int64_t bytes; const char* text; MemLabelIdentifier label; };
    const Case cases[] = {
        { -1, "Unknown", kMemString }, { 0, "0 B", kMemTempAlloc }, { 511, "511 B", kMemTempAlloc },
        { 512, "0.5 KB", kMemTempAlloc }, { 1536, "1.5 KB", kMemTempAlloc }, { 524288, "0.5 MB", kMemTempAlloc },
        { 536870911, "512.0 MB", kMemTempAlloc }, { 536870912, "0.50 GB", kMemTempAlloc },
        { 1610612736, "1.50 GB", kMemTempAlloc },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        const core::string s = FormatByteSize(c.bytes);
        EXPECT_STREQ(c.text, s.c_str());
        EXPECT_EQ(c.label, s.get_memory_label());
    }
}
