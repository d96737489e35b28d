#include "ServerClient/Legacy/LegacyMessageReader.h"

#include <gtest/gtest.h>

namespace
{
std::vector<std::string> FeedText(LegacyMessageReader& reader, const std::string& bytes)
{
    return reader.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(LegacyMessageReader, ThreeMessagesInOneReadHandleTwoAndKeepTheThird)
{
    LegacyMessageReader reader;
    const auto first = FeedText(reader, std::string("<a/>\0<b/>\0<c", 12));
    EXPECT_EQ(first, (std::vector<std::string>{"<a/>", "<b/>"}));
    EXPECT_EQ(reader.PendingSize(), 2u);
    const auto second = FeedText(reader, std::string("/>\0", 3));
    EXPECT_EQ(second, (std::vector<std::string>{"<c/>"}));
    EXPECT_EQ(reader.PendingSize(), 0u);
}

TEST(LegacyMessageReader, SplitsSkipsAndDecodes)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> reads;
        std::vector<std::string> messages;
        size_t pending;
    };
    const Case cases[] = {
        {"a read ending on a terminator leaves nothing", {std::string("m\0", 2)}, {"m"}, 0},
        {"a read without a terminator only grows", {"abc", "def"}, {}, 6},
        {"two zero bytes in a row are skipped", {std::string("a\0\0b\0", 5)}, {"a", "b"}, 0},
        {"a multibyte character split across reads", {"\xC3", std::string("\xA9\0", 2)}, {"\xC3\xA9"}, 0},
        {"a three-byte character split twice", {"x\xE2", "\x82", std::string("\xAC\0", 2)}, {"x\xE2\x82\xAC"}, 0},
        {"invalid bytes are replaced", {std::string("\xFFok\0", 4)}, {"\xEF\xBF\xBDok"}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LegacyMessageReader reader;
        std::vector<std::string> got;
        for (const std::string& read : c.reads)
            for (std::string& m : FeedText(reader, read))
                got.push_back(std::move(m));
        EXPECT_EQ(got, c.messages);
        EXPECT_EQ(reader.PendingSize(), c.pending);
    }
}

TEST(LegacyMessageReader, PendingBytesBeyondTheLimitAreRefused)
{
    LegacyMessageReader reader(8);
    EXPECT_TRUE(FeedText(reader, "12345678").empty());
    EXPECT_FALSE(reader.Overflowed());
    const auto got = FeedText(reader, std::string("9\0", 2) + "0123456789");
    EXPECT_EQ(got, (std::vector<std::string>{"123456789"})) << "a completed message is still handed over";
    EXPECT_TRUE(reader.Overflowed());
    EXPECT_EQ(reader.PendingSize(), 0u);
}
} // namespace
