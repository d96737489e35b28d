// The second table's shown cards, next-hand step and detail and record panels: the sound, the
// seat records and the local player's cards on the detail panel, the seats shown one a frame, the
// step that leaves the hand's cards for the new hand to clear, and the record panel the local
// player's leave clears.
#include "Game/Tables/PokerScreen/TableRecordPanels.h"

#include "Game/Literals/TablePokerScreenLiterals.h"
#include "Game/Services/SoundController.h"
#include "Game/Tables/PokerScreen/Testing/TableViewsTestSupport.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

namespace table2recordpanelstests
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::TableViews;
using Game::TableViews::CardList;
using Game::TableViews::PlayingCard;
using Game::TableViews::SeatCardsRecord;
using Game::TableViews::TableDetailPanel;
using Game::TableViews::TableRecordPanel;
using tableviewstest::Table2Screen;

// The screen's detail panel (two slots and a name label) and its record panel over a second one.
struct Panels
{
    TableDetailPanel* detail = nullptr;
    TableRecordPanel* records = nullptr;
    TableDetailPanel* recordDetail = nullptr;

    // Builds two separate detail panels, so that a test can tell the local player's cards (detail)
    // from the record panel's (recordDetail), and hands the screen its references. A test that
    // never makes a Panels runs with a screen that has neither panel.
    explicit Panels(Table2Screen& table)
    {
        detail = Make(table);
        recordDetail = Make(table);
        records = table.scope.AddScript<TableRecordPanel>(Game::TableViews::TableRecordPanelClass());
        records->detail = ScriptRef<TableDetailPanel>(recordDetail);
        table.screen->detailPanel = ScriptRef<TableDetailPanel>(detail);
        table.screen->recordPanel = ScriptRef<TableRecordPanel>(records);
    }
    static TableDetailPanel* Make(Table2Screen& table)
    {
        TableDetailPanel* panel = table.scope.AddScript<TableDetailPanel>(Game::TableViews::TableDetailPanelClass());
        panel->cards = table.CardSlots(2);
        panel->nameLabel = table.scope.MakeObject("Name")->AddComponent<api::UI::Text>();
        // Starts hidden, as in the built scene, so a panel found active later was switched on by
        // the code under test.
        panel->get_gameObject()->SetActive(false);
        return panel;
    }
    static std::string Name(TableDetailPanel* panel) { return gametest::Utf8(panel->nameLabel->get_text()); }
    // Reads the object's own active flag, which SetActive in ShowRecord and Clear sets.
    static bool Shown(TableDetailPanel* panel) { return panel->get_gameObject()->get_activeSelf(); }
};

TEST(Table2View, ShownCardsSoundJoinTheRecordsPutTheLocalPlayersOnTheDetailAndReachTheSeatsOneAFrame)
{
    Table2Screen table(3);
    table.Seats(3, { "erin", "dana", "finn" });
    Panels panels(table);
    Game::SoundController* sound = Game::SoundController::GetInstance();
    // The sound controller is a shared instance and its count may not start at zero, so the test
    // compares the difference.
    const int32_t before = sound->played;
    // The second number of a card decides the slot's text: one less than the number, except that 1
    // becomes 13. So 5 and 6 read "4" and "5", while 1 and 13 read "13" and "12".
    const Game::TableViews::SeatCards shown = { { 1, CardList{ PlayingCard{ 1, 5 }, PlayingCard{ 2, 6 } } },
                                                { 2, CardList{ PlayingCard{ 3, 1 }, PlayingCard{ 4, 13 } } } };
    table.view->ShowCards(shown);
    EXPECT_EQ(sound->played - before, 1);
    EXPECT_EQ(sound->lastSound, lit::kShowCardsSound);
    EXPECT_EQ(table.model->SeatRecord(1)->Cards(), shown.at(1));
    EXPECT_EQ(table.model->SeatRecord(2)->Cards(), shown.at(2));
    // finn sits at seat 3 but is not in the map, so his record must stay without cards.
    EXPECT_TRUE(table.model->SeatRecord(3)->Cards().empty());
    // The local player (dana, seat 2) is the detail's; the ace shows as the set's ace (13).
    ASSERT_TRUE(Panels::Shown(panels.detail));
    EXPECT_EQ(Panels::Name(panels.detail), "dana");
    EXPECT_EQ(tableviewstest::SlotsOf(panels.detail->cards), (std::vector<std::string>{ "13", "12" }));
    // An assert, since the next line reads through the optional.
    ASSERT_TRUE(panels.detail->shown.has_value());
    EXPECT_EQ(panels.detail->shown->seat, 2);
    // Seat 1 at once, seat 2 the next frame, seat 3 (no cards) never.
    EXPECT_EQ(table.Slots(1), (std::vector<std::string>{ "4", "5" }));
    // No frame has run since ShowCards, so seat 2 must still be waiting for its turn.
    EXPECT_EQ(table.Slots(2), (std::vector<std::string>{ "off", "off" }));
    table.scope.Frame(0.02);
    EXPECT_EQ(table.Slots(2), (std::vector<std::string>{ "13", "12" }));
    EXPECT_EQ(table.Slots(3), (std::vector<std::string>{ "off", "off" }));
}

TEST(Table2View, ShownCardsOfOthersOnlyLeaveTheDetailPanelAsItWas)
{
    Table2Screen table(3);
    table.Seats(3, { "erin", "dana" });
    Panels panels(table);
    // Seat 1 is erin's and seat 3 has no player, as only two names were given for three seats;
    // dana, the local player at seat 2, is left out.
    table.view->ShowCards({ { 1, CardList{ PlayingCard{ 1, 5 } } }, { 3, CardList{ PlayingCard{ 1, 7 } } } });
    EXPECT_FALSE(Panels::Shown(panels.detail)) << "no local player among them (seat 3 is free)";
    EXPECT_FALSE(panels.detail->shown.has_value());
}

TEST(Table2View, TheNextHandStepSwitchesTheEffectOffAndLeavesTheHandsCardsUntilTheNewHand)
{
    Table2Screen table(2, true);
    table.Seats(2, { "dana", "erin" });
    Panels panels(table);
    ScriptRef<api::GameObject> effect = table.scope.MakeObject("Effect");
    table.screen->effectWidget = effect->get_transform();
    table.view->ShowCards({ { 1, CardList{ PlayingCard{ 1, 5 }, PlayingCard{ 2, 6 } } } });
    ASSERT_TRUE(Panels::Shown(panels.detail));
    table.view->ScheduleNextHand(1.0f);
    // Checked before any frame runs: the effect goes off in the call itself, not when the
    // scheduled step comes due.
    EXPECT_FALSE(effect->get_activeSelf());
    // Well past the step's second (a frame of a fixed step), as through the pause between hands:
    // the shown cards and the local player's on the detail panel stay.
    for (int frame = 1; frame <= 40; ++frame)
    {
        table.scope.Frame(0.1);
        // Asserting inside the loop stops at the first frame that loses the cards and names it.
        ASSERT_EQ(table.Slots(1), (std::vector<std::string>{ "4", "5" })) << "cleared before the new hand, frame " << frame;
        ASSERT_TRUE(Panels::Shown(panels.detail)) << "frame " << frame;
    }
    // The new hand's reset clears them.
    table.view->ResetHand();
    // Both calls come before the checks, so the expectations hold for the pair, not for either
    // call alone.
    table.view->ClearSeatMarks();
    EXPECT_EQ(table.Slots(1), (std::vector<std::string>{ "off", "off" }));
    EXPECT_FALSE(Panels::Shown(panels.detail));
    EXPECT_FALSE(panels.detail->shown.has_value());
}

TEST(Table2Screen, TheRecordPanelKeepsItsRecordsAndShowsOneOrNone)
{
    Table2Screen table(2);
    Panels panels(table);
    const SeatCardsRecord first{ 1, "erin", CardList{ PlayingCard{ 1, 9 }, PlayingCard{ 1, 10 } } };
    const SeatCardsRecord second{ 2, "dana", CardList{ PlayingCard{ 2, 2 } } };
    table.screen->AddRecord(first);
    table.screen->AddRecord(second);
    // An assert, because the next line indexes the second record and would read past the end of a
    // shorter list.
    ASSERT_EQ(panels.records->records.size(), 2u);
    EXPECT_EQ(panels.records->records[1].playerName, "dana");
    EXPECT_FALSE(Panels::Shown(panels.recordDetail)) << "adding shows nothing";

    // The pointer is to the test's own record, not to the kept copy: showing does not look the
    // record up in the list.
    table.screen->ShowRecord(&second);
    ASSERT_TRUE(Panels::Shown(panels.recordDetail));
    EXPECT_EQ(Panels::Name(panels.recordDetail), "dana");
    // The single card { 2, 2 } gives "1" in the first slot, and nothing is left for the second.
    EXPECT_EQ(tableviewstest::SlotsOf(panels.recordDetail->cards), (std::vector<std::string>{ "1", "off" })) << "a slot past the cards hides";
    table.screen->ShowRecord(nullptr);
    EXPECT_FALSE(Panels::Shown(panels.recordDetail));
    EXPECT_EQ(Panels::Name(panels.recordDetail), "");
    EXPECT_FALSE(panels.records->shown.has_value());
    EXPECT_EQ(panels.records->records.size(), 2u) << "the kept records stay";

    // ShowDetail goes to the screen's own detail panel, apart from the one under the record panel,
    // so the clear above has no bearing on it.
    table.screen->ShowDetail(first);
    EXPECT_EQ(Panels::Name(panels.detail), "erin");
    table.screen->ClearDetail();
    EXPECT_FALSE(Panels::Shown(panels.detail));
    EXPECT_EQ(tableviewstest::SlotsOf(panels.detail->cards), (std::vector<std::string>{ "off", "off" }));
}

TEST(Table2Screen, WithoutPanelsShowingAndClearingAreSkippedButAddingARecordRaises)
{
    // No Panels is made here, so the screen's detail and record references stay empty.
    Table2Screen table(2);
    const SeatCardsRecord record{ 1, "erin", CardList{} };
    // These four calls carry no expectations of their own: the test fails if one of them raises.
    table.screen->ShowDetail(record);
    table.screen->ClearDetail();
    table.screen->ShowRecord(&record);
    table.screen->ShowRecord(nullptr);
    // Adding differs from showing: with no record panel there is nowhere to keep the record, and
    // the call raises instead of dropping it silently.
    const bindingstest::Raised raised = bindingstest::Catch([&] { table.screen->AddRecord(record); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
}

TEST(Table2View, TheLocalPlayersLeaveClearsTheRecordPanelAnothersDoesNot)
{
    struct Case
    {
        int32_t seat;
        const char* name;
        bool cleared;
    };
    // The first case gives the name in capitals while the seat holds "dana", so the clear must not
    // depend on the letters' case. The second is another player's leave.
    for (const Case& c : { Case{ 1, "DANA", true }, Case{ 2, "erin", false } })
    {
        SCOPED_TRACE(c.name);
        // A new table for each case, so the first case's cleared panel cannot affect the second.
        Table2Screen table(2);
        table.Seats(2, { "dana", "erin" });
        Panels panels(table);
        // The record is erin's in both cases. It goes when dana leaves and stays when erin herself
        // does, so what counts is who leaves, not whose cards are shown.
        const SeatCardsRecord record{ 2, "erin", CardList{ PlayingCard{ 3, 3 } } };
        // Shown before the leave, otherwise the panel would be hidden from the start and the
        // cleared case would pass without any clearing.
        table.screen->ShowRecord(&record);
        table.view->VacateSeat(c.seat, c.name);
        EXPECT_TRUE(table.model->SeatRecord(c.seat)->IsEmpty()) << "the seat is vacated either way";
        EXPECT_EQ(Panels::Shown(panels.recordDetail), !c.cleared);
        // Checks the record panel's own copy as well as the visible object, since
        // ShowRecord(nullptr) resets the one and hides the other in separate steps.
        EXPECT_EQ(panels.records->shown.has_value(), !c.cleared);
    }
}
} // namespace table2recordpanelstests
