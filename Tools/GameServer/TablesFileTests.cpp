#include "Tools/GameServer/TablesFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tablesfiletests
{
// A scratch file of the test's own, removed as the test ends.
struct ScratchFile
{
    std::string path = (std::filesystem::temp_directory_path() / ("orvex-tables-file-" + std::to_string(::getpid()) + ".txt")).string();
    ~ScratchFile() { std::filesystem::remove(path); }
    void Write(const std::string& text) const { std::ofstream(path, std::ios::trunc) << text; }
};
} // namespace tablesfiletests

// Each line's stakes read back as written: a room's row figures where the server gives them, none
// where it gives "-", a line of the earlier three-column form or stakes that do not read (the
// room keeps its record's figures: a half-read figure would show as the table's).
TEST(TablesFile, EachRoomsStakesReadBackAsWrittenAndNoneWhereTheLineGivesNone)
{
    const tablesfiletests::ScratchFile file;
    gameserver::TablesRecord written;
    written["Three card 2"] = { 2, 6, gameserver::RowStakes{ 10, 10, 400, 400, 4000 } };
    written["Card room 1"] = { 0, 6, std::nullopt };
    written["Table 1"] = { -1, -1, gameserver::RowStakes{ 10, 20, 400, 400, 4000 } };
    ASSERT_TRUE(gameserver::WriteTablesFile(file.path, gameserver::TablesFileText(written)));
    const auto read = gameserver::ReadTablesFile(file.path);
    ASSERT_TRUE(read.has_value());
    for (const auto& [room, seats] : written)
    {
        SCOPED_TRACE(room);
        ASSERT_EQ(read->count(room), 1u);
        EXPECT_EQ(read->at(room).seated, seats.seated);
        EXPECT_EQ(read->at(room).seats, seats.seats);
        EXPECT_EQ(read->at(room).stakes, seats.stakes);
    }

    const struct
    {
        const char* line;
        std::optional<gameserver::RowStakes> stakes;
    } cases[] = {
        { "Room\t2\t6\t100,5000,5000,2000,10000\n", gameserver::RowStakes{ 100, 5000, 5000, 2000, 10000 } },
        // The four figures an earlier server wrote: their third was the limit or the least buy-in by
        // the game, which a list cannot tell apart.
        { "Room\t2\t6\t100,5000,5000,10000\n", std::nullopt },
        { "Room\t2\t6\n", std::nullopt },
        { "Room\t2\t6\t-\n", std::nullopt },
        { "Room\t2\t6\t10,20,400,400\n", std::nullopt },
        { "Room\t2\t6\t10,,400,400,4000\n", std::nullopt },
        { "Room\t2\t6\t10,20,400,400,4000,5\n", std::nullopt },
        { "Room\t2\t6\t-10,20,400,400,4000\n", std::nullopt },
        { "Room\t2\t6\t1234567890123,20,400,400,4000\n", std::nullopt },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        file.Write(c.line);
        const auto room = gameserver::ReadTablesFile(file.path).value_or(gameserver::TablesRecord())["Room"];
        EXPECT_EQ(room.seated, 2);
        EXPECT_EQ(room.seats, 6);
        EXPECT_EQ(room.stakes, c.stakes);
    }
}

// A dealer room's row figures are what its table plays by: hold'em's blinds, the three-card
// game's ante (twice: it is also the least bet, and the game has no blinds), the banker games'
// bets from the least to the most, and every game's limit (a tenth of its least buy-in, which the
// kind-4 join takes ten times for the least buy-in) and buy-ins, a banker room's too.
TEST(TablesFile, ADealerRoomsRowFiguresAreWhatItsTablePlaysBy)
{
    gameserver::TableRules holdem;
    holdem.smallBlind = 50;
    holdem.bigBlind = 100;
    holdem.minBuyIn = 2000;
    holdem.maxBuyIn = 10000;
    gameserver::TableRules threeCard;
    threeCard.kind = gameserver::TableKind::ThreeCard;
    threeCard.ante = 10;
    threeCard.minBuyIn = 400;
    threeCard.maxBuyIn = 4000;
    gameserver::TableRules tableC;
    tableC.kind = gameserver::TableKind::BankerThree;
    tableC.minBet = 100;
    tableC.maxBet = 5000;
    tableC.minBuyIn = 2000;
    tableC.maxBuyIn = 10000;
    const struct
    {
        const char* what;
        gameserver::TableRules rules;
        gameserver::RowStakes stakes;
    } cases[] = {
        { "hold'em", holdem, { 50, 100, 200, 2000, 10000 } },
        { "three-card", threeCard, { 10, 10, 40, 400, 4000 } },
        { "table C", tableC, { 100, 5000, 200, 2000, 10000 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(gameserver::RowStakesOf(c.rules), c.stakes);
    }
}
