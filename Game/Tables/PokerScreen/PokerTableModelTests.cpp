// The second table variant's model and seat records: the pot operations over their first n
// entries, the local player's lookups with and without a seated local player, and the records'
// own queries and text form.
#include "Game/Tables/PokerScreen/PokerTableModel.h"

#include "Game/Tables/PokerScreen/Testing/TableViewsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace pokertablemodeltests
{
using Game::TableViews::PokerTableModel;
using tableviewstest::Table2;

// The cases share one table, so each assigns its own starting list before it runs and none depends
// on the one before it.
TEST(Table2Model, PotOperationsTouchTheirFirstNEntries)
{
    struct Case
    {
        const char* name;
        std::vector<double> before;
        std::function<void(PokerTableModel&)> apply;
        std::vector<double> after;
    };
    // The order of calls matters in the second case: 100 goes to pots 1 to 3, then 40 overwrites
    // pots 1 and 2, then 10 overwrites pot 1, which leaves 10, 40, 100. From pot 1 upwards, the
    // last call would leave 100 in all three.
    const std::vector<Case> cases = {
        { "set three on an empty list", {}, [](PokerTableModel& m) { m.SetPots(3, 100); }, { 100, 100, 100 } },
        { "highest pot first leaves each its own amount", {}, [](PokerTableModel& m) { m.SetPots(3, 100); m.SetPots(2, 40); m.SetPots(1, 10); },
          { 10, 40, 100 } },
        { "a negative amount sets zeros", {}, [](PokerTableModel& m) { m.SetPots(2, -5); }, { 0, 0 } },
        { "add to the first two", { 10, 40, 100 }, [](PokerTableModel& m) { m.AddToPots(2, 30); }, { 40, 70, 100 } },
        { "adding 0 appends and clamps", { -3 }, [](PokerTableModel& m) { m.AddToPots(2, 0); }, { 0, 0 } },
        { "adding a negative amount adds nothing", { 5 }, [](PokerTableModel& m) { m.AddToPots(1, -50); }, { 5 } },
        { "set 0 pots changes nothing", { 5 }, [](PokerTableModel& m) { m.SetPots(0, 9); }, { 5 } },
        { "reset empties", { 1, 2 }, [](PokerTableModel& m) { m.ResetPots(); }, {} },
    };
    Table2 table(true, false);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        table.model->pots = c.before;
        c.apply(*table.model);
        EXPECT_EQ(table.model->pots, c.after);
    }
    table.model->pots = { 10, 40, 100 };
    // Both ends of the range are read: 1 and 3 are the first and last pots, while 0, 4 and -1 lie
    // outside and give 0.
    const std::pair<int32_t, double> reads[] = { { 0, 0 }, { 1, 10 }, { 3, 100 }, { 4, 0 }, { -1, 0 } };
    for (const auto& [index, amount] : reads)
        EXPECT_EQ(table.model->GetPot(index), amount) << "pot " << index;
    table.model->pots = {};
    // Compared with isnan, as NaN is not equal to itself and an equality check would fail.
    table.model->SetPots(1, std::nan(""));
    EXPECT_TRUE(std::isnan(table.model->pots[0])) << "a NaN amount stays visible";
}

TEST(Table2Model, LocalLookupsUseTheFirstLocalRecordOrGiveNothing)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> players;
        bool has;
        int32_t seat; // the local record's seat number, 0 none
    };
    // In "case matters" seat 1 holds "Dana" and is passed over, so the match is "dana" in seat 3,
    // which shows that names are compared exactly.
    const Case cases[] = {
        { "no local player", { "erin", "", "fay" }, false, 0 },
        { "seat two", { "erin", "dana", "fay" }, true, 2 },
        { "case matters", { "Dana", "", "dana" }, true, 3 },
        { "no seats", {}, false, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Table2 table(true, false);
        table.Seats(int32_t(c.players.size()), c.players);
        // Stack and bet are derived from the seat number, so a lookup that picks the wrong record
        // gives a wrong figure: seat 2 has 200 and 20.
        for (const auto& seat : table.model->seats)
        {
            seat->stack = 100.0 * seat->seatNumber;
            seat->bet = 10.0 * seat->seatNumber;
            seat->state = 5;
        }
        EXPECT_EQ(table.model->HasLocalPlayer(), c.has);
        // Seat 0 stands for no local player, so the same product also gives the expected 0 in
        // those cases.
        EXPECT_EQ(table.model->GetLocalStack(), 100.0 * c.seat);
        EXPECT_EQ(table.model->GetLocalBet(), 10.0 * c.seat);
        // The setters are called in every case; without a local player they must change nothing,
        // which the loop below checks on each record.
        table.model->SetLocalState(8);
        table.model->SetLocalTurnFlag(true);
        EXPECT_EQ(table.model->GetLocalState(), c.has ? 8 : 0);
        EXPECT_EQ(table.model->GetLocalTurnFlag(), c.has);
        // Seats other than the local one must keep state 5 and no turn, so a setter that wrote to
        // more than one record would fail here.
        for (const auto& seat : table.model->seats)
        {
            const bool local = seat->seatNumber == c.seat;
            EXPECT_EQ(seat->state, local ? 8 : 5) << "seat " << seat->seatNumber;
            EXPECT_EQ(seat->hasTurn, local) << "seat " << seat->seatNumber;
        }
    }
}

TEST(Table2SeatModel, TheRecordsQueriesCardsAndText)
{
    Table2 table(true, false);
    table.Seats(2, { "", "dana" });
    Game::TableViews::SeatModel& free = *table.model->seats[0];
    Game::TableViews::SeatModel& mine = *table.model->seats[1];
    EXPECT_TRUE(free.IsEmpty());
    EXPECT_FALSE(free.IsLocalPlayer()) << "a free seat is nobody's";
    EXPECT_TRUE(mine.IsLocalPlayer());
    EXPECT_TRUE(free.Cards().empty()) << "made on first use";
    free.AddCard(Game::TableViews::PlayingCard{ 2, 5 });
    // An empty optional still takes a place in the hand: the count becomes 2 and the second entry
    // tests false.
    free.AddCard(std::nullopt);
    ASSERT_EQ(free.Cards().size(), 2u);
    EXPECT_FALSE(free.Cards()[1]);
    free.ClearCards();
    EXPECT_TRUE(free.Cards().empty());
    free.stack = 1500;
    free.bet = 2.5;
    // The two empty places in the text belong to a free seat. The stack of 1500 prints without
    // decimals, and the bet keeps its 2.5.
    EXPECT_EQ(free.ToString(), "Table2SeatModel(seat 1, , , stack 1500, bet 2.5, won 0)");
}
} // namespace pokertablemodeltests
