// The first table's model and seat records: the pot list's growth and clamping, and the local
// seat found as the first record holding the signed-in name (never an empty one).
#include "Game/Tables/FirstScreen/TableSeatModel.h"

#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Tables/Shared/StickerSetRecord.h"
#include "Game/Tables/FirstScreen/Testing/TableScreenTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace tableseatmodeltests
{
using tablescreentest::TableScreen;

// Each case applies one change to its own start list and compares the whole result, so entries
// beyond the count are checked as well: setting one pot to 20 in {50, 50, 50} must leave the other
// two at 50.
TEST(TableSeatModel, PotsGrowWithZerosAndNeverGoBelowZero)
{
    struct Case
    {
        const char* name;
        std::vector<double> start;
        std::function<void(Game::TableSeatModel&)> change;
        std::vector<double> pots;
    };
    const std::vector<Case> cases = {
        { "set three on an empty list", {}, [](Game::TableSeatModel& m) { m.SetPotsUpTo(3, 50); }, { 50, 50, 50 } },
        { "set one overwrites the first only", { 50, 50, 50 }, [](Game::TableSeatModel& m) { m.SetPotsUpTo(1, 20); }, { 20, 50, 50 } },
        { "a negative amount sets zeros", {}, [](Game::TableSeatModel& m) { m.SetPotsUpTo(2, -5); }, { 0, 0 } },
        { "add grows the list", { 5 }, [](Game::TableSeatModel& m) { m.AddToPots(2, 10); }, { 15, 10 } },
        { "a negative addition adds nothing", { 5 }, [](Game::TableSeatModel& m) { m.AddToPots(1, -10); }, { 5 } },
        { "reset empties", { 1, 2 }, [](Game::TableSeatModel& m) { m.ResetPots(); }, {} },
    };
    TableScreen screen(false);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The start list is assigned outright, so one screen can serve all the cases without
        // passing pots from one to the next.
        screen.model->pots = c.start;
        c.change(*screen.model);
        EXPECT_EQ(screen.model->pots, c.pots);
    }
    // In a list of two, numbers 1 and 2 read entries 0 and 1, while 0, 3 and -1 fall outside and
    // read as 0.
    screen.model->pots = { 7, 8 };
    EXPECT_EQ(screen.model->GetPot(0), 0.0);
    EXPECT_EQ(screen.model->GetPot(1), 7.0);
    EXPECT_EQ(screen.model->GetPot(2), 8.0);
    EXPECT_EQ(screen.model->GetPot(3), 0.0);
    EXPECT_EQ(screen.model->GetPot(-1), 0.0);
}

// The name "dana" sits at indices 1 and 3, so every read and write must land on index 1.
TEST(TableSeatModel, OnlyTheFirstRecordHoldingTheLocalNameIsReadOrChanged)
{
    TableScreen screen(false);
    screen.Seats(4, { "erin", "dana", "gus", "dana" });
    // The two records get different chips, and only the later one a bet, so 10 and 0 below can
    // come from index 1 alone.
    screen.model->seats[1]->chips = 10;
    screen.model->seats[3]->chips = 99;
    screen.model->seats[3]->bet = 5;
    EXPECT_TRUE(screen.model->AnySeatIsLocal());
    EXPECT_EQ(screen.model->MyChips(), 10.0);
    EXPECT_EQ(screen.model->MyBet(), 0.0);
    screen.model->SetMyStatus(7);
    screen.model->SetMyActing(true);
    screen.model->SetMySittingOut(true);
    EXPECT_EQ(screen.model->seats[1]->status, 7);
    EXPECT_EQ(screen.model->seats[3]->status, 0);
    EXPECT_FALSE(screen.model->seats[3]->acting);
    EXPECT_FALSE(screen.model->seats[3]->sittingOut);
    EXPECT_TRUE(screen.model->MyActing());
    EXPECT_TRUE(screen.model->MySittingOut());
}

TEST(TableSeatModel, AnEmptyNameIsNeverTheLocalPlayer)
{
    TableScreen screen(false);
    // The signed-in name and the first seat's name are both empty here, so comparing names alone
    // would take the empty seat for the local player.
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = "";
    screen.Seats(2, { "", "erin" });
    EXPECT_TRUE(screen.model->seats[0]->IsEmpty());
    EXPECT_FALSE(screen.model->seats[0]->IsLocalPlayer());
    EXPECT_FALSE(screen.model->AnySeatIsLocal());
    EXPECT_EQ(screen.model->MyStatus(), 0);
    screen.model->SetMyStatus(4); // changes nothing
    EXPECT_EQ(screen.model->seats[0]->status, 0);
    EXPECT_EQ(screen.model->seats[1]->status, 0);
}

// The count is kept as sent, while the number of records made from it is capped.
TEST(TableSeatModel, ASeatCountFromTheServerMakesAtMostTheTablesSeatRecords)
{
    TableScreen screen(false);
    screen.Seats(3, { "erin" });
    screen.presenter->SetSeatCount(2000000000);
    EXPECT_EQ(screen.model->seatCount, 2000000000);
    ASSERT_EQ(screen.model->seats.size(), size_t(GameLiterals::TableScreen::kMaxTableSeats));
    // Growing the list keeps the records already there, and the last seat number equals the cap
    // because seats are numbered from 1.
    EXPECT_EQ(screen.model->seats[0]->playerName, "erin");
    EXPECT_EQ(screen.model->seats.back()->seatNumber, GameLiterals::TableScreen::kMaxTableSeats);
    // A lower count also drops the records beyond it.
    screen.presenter->SetSeatCount(2);
    EXPECT_EQ(screen.model->seats.size(), 2u);
}

TEST(SeatPlayerState, CardsAreMadeOnFirstUseAndTheTextListsTheSeat)
{
    Game::SeatPlayerState record;
    // The cards start as an absent optional, which differs from an empty list; ClearCards() turns
    // the first into the second.
    EXPECT_FALSE(record.cards.has_value());
    record.ClearCards();
    ASSERT_TRUE(record.cards.has_value());
    EXPECT_TRUE(record.cards->empty());
    Game::SeatPlayerState other;
    // Adding works without a ClearCards() before it, and a null card still takes a place in the
    // list.
    other.AddCard(nullptr);
    EXPECT_EQ(other.cards->size(), 1u);
    record.seatNumber = 3;
    record.playerName = "erin";
    record.displayName = "Erin";
    record.chips = 1500;
    // Chips of 1500 are written with a thousands separator; bet and won still hold their defaults.
    EXPECT_EQ(record.ToString(), "SeatPlayerState seat 3: erin (Erin) chips 1,500 bet 0 won 0");
}
TEST(StickerSetRecord, ASentStickerSplitsBackToItsNameAtTheFirstUnderscore)
{
    const Game::StickerSetRecord record = Game::StickerSetRecord::Default();
    EXPECT_FLOAT_EQ(record.GetDelay(), 0.4f);
    const std::string sent = record.StickerText("wave");
    const std::vector<std::string> parts = Game::SplitFields(sent, '_');
    // An ASSERT rather than an EXPECT, so the test stops before parts[1] is read from a list that
    // is too short.
    ASSERT_GE(parts.size(), 2u);
    EXPECT_EQ(parts[1], "wave");
    // This holds only while the name prefix has no underscore of its own.
    EXPECT_EQ(parts[0], record.GetNamePrefix());
}
} // namespace tableseatmodeltests
