// The server-list reply: named entries filled from longer address and value lists (the unnamed
// indices logged and left out), the marker, numbers rounded half to even, addresses of one colon,
// and the entry chosen once per run.
#include "Game/Home/ServerList.h"

#include "Game/Literals/HomeLiterals.h"
#include "Game/Testing/GameTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

namespace serverlisttests
{
using namespace Game;
namespace H = GameLiterals::Home;

// Builds a reply from three lists whose lengths may differ, which lets a test supply addresses or
// values beyond the last name.
LegacyDataObject Reply(const LegacyList& names, const LegacyList& addresses, const LegacyList& values)
{
    LegacyDataObject reply;
    reply.PutList(std::string(H::kServerNamesKey), names);
    reply.PutList(std::string(H::kServerAddressesKey), addresses);
    reply.PutList(std::string(H::kServerValuesKey), values);
    return reply;
}

// Three names meet five addresses and six values; the surplus must neither create entries nor stop
// the named ones from being filled.
TEST(ServerList, LongerAddressAndValueListsFillEveryNamedEntry)
{
    gametest::GameScope scope;
    LogCapture log;
    ServerTable table;
    std::shared_ptr<ServerEntry> chosen;
    const LegacyDataObject reply = Reply({ "one", "two", "three" },
                                         { "10.0.0.1:9339", "127.0.0.1:9340", "127.0.0.3:9341", "127.0.0.4:1", "127.0.0.5:2" },
                                         { 2.5, 3.5, H::kServerMarker, 8.0, 9.0, 10.0 });
    // This host belongs to index 1, so the choice cannot pass by simply taking the first entry.
    ApplyServerList(reply, table, chosen, "127.0.0.1");
    ASSERT_EQ(table.size(), 3u);
    const struct
    {
        const char *name, *host, *port;
        int32_t number;
        bool marker;
    } expected[] = {
        { "one", "10.0.0.1", "9339", 2, false },     // 2.5 rounds to even
        { "two", "127.0.0.1", "9340", 4, false },    // 3.5 too
        { "three", "127.0.0.3", "9341", 0, true },   // the marker keeps number 0
    };
    for (int32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const ServerEntry& entry = *table.at(i);
        EXPECT_EQ(entry.name, expected[i].name);
        EXPECT_EQ(entry.host, expected[i].host);
        EXPECT_EQ(entry.portText, expected[i].port);
        EXPECT_EQ(entry.number, expected[i].number);
        EXPECT_EQ(entry.marker, expected[i].marker);
    }
    // Indices 3 and 4 are reported by both the address and the value pass, index 5 by the value
    // pass alone, which makes the five lines counted below.
    for (int index : { 3, 4, 5 })
        EXPECT_TRUE(log.Contains(H::kServerUnnamedLine + std::to_string(index))) << index;
    EXPECT_EQ(log.Count(H::kServerUnnamedLine), 5u) << "two addresses and three values have no name";
    // The 4 comes from 3.5. The surplus values 8, 9 and 10 are set aside before they are read as
    // numbers.
    EXPECT_TRUE(log.Contains(std::string(H::kServerNumberLine) + "4"));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->name, "two") << "the entry of the session's host";
}

// The first reply pairs each kind of malformed address or value with an index of its own; the
// later replies check when an entry is chosen and how long it stays.
TEST(ServerList, AddressesValuesAndTheChosenEntry)
{
    gametest::GameScope scope;
    LogCapture log;
    ServerTable table;
    std::shared_ptr<ServerEntry> chosen;
    ApplyServerList(Reply({ "a", "b", "c", "d", "e" }, { "nocolon", "h:1:2", "host-c:7", "", "host-e:" },
                          { "7", "abc", 1e12, true, H::kServerMarker }),
                    table, chosen, "host-x");
    EXPECT_EQ(table.at(0)->host, "") << "no colon: unset";
    EXPECT_EQ(table.at(1)->host, "") << "two colons: unset";
    EXPECT_EQ(table.at(2)->host, "host-c");
    EXPECT_EQ(table.at(2)->portText, "7");
    EXPECT_EQ(table.at(4)->host, "host-e");
    EXPECT_EQ(table.at(4)->portText, "");
    EXPECT_EQ(table.at(0)->number, 7) << "a number in text";
    // Each index fails for a different reason: "abc" does not parse, 1e12 exceeds the 32-bit
    // range, and true is neither text nor number. The number keeps its default of 0.
    for (int index : { 1, 2, 3 })
    {
        EXPECT_EQ(table.at(index)->number, 0) << index;
        EXPECT_TRUE(log.Contains(H::kServerBadValueLine + std::to_string(index))) << index;
    }
    EXPECT_TRUE(table.at(4)->marker);
    // With nothing chosen yet, the next call is still free to choose.
    EXPECT_FALSE(chosen) << "no entry has the session's host";

    // The first entry with the host is chosen, and stays chosen across later lists.
    ApplyServerList(Reply({ "p", "q", "r" }, { "h1:1", "h2:2", "h2:3" }, {}), table, chosen, "h2");
    ASSERT_TRUE(chosen);
    // This copy lets the later check compare the entry's identity, not just its name.
    const std::shared_ptr<ServerEntry> first = chosen;
    EXPECT_EQ(first->name, "q");
    // Here "h2" belongs to "x" at index 0, so choosing again would replace "q" and fail the checks
    // below.
    ApplyServerList(Reply({ "x", "y" }, { "h2:9", "h1:1" }, {}), table, chosen, "h2");
    EXPECT_EQ(table.size(), 2u) << "the table is refilled";
    EXPECT_EQ(chosen, first);
    // The table no longer holds "q"; the shared pointers alone keep the entry alive and its fields
    // unchanged.
    EXPECT_EQ(chosen->name, "q");
}
} // namespace serverlisttests
