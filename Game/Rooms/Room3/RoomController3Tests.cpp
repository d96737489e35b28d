// Room controller 3 over the older client: what its commands do to the seats, the local player,
// the turn, the bet panel and the winner panel; that a command naming a seat or a list entry the
// room does not have ends with one error line; its timed effects; its bet panel and chip spots.
#include "Game/Rooms/Shared/RoomControllers.h"
#include "Game/Rooms/Room3/Testing/Room3Table.h"
#include "Game/Services/UIManager.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Tables/Effects/DealSteps.h"
#include "Game/Services/SessionManager.h"
#include "ServerClient/Legacy/LegacyServerClient.h"

#include <gtest/gtest.h>

namespace roomcontroller3tests
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace L = Game::RoomLiterals;
namespace R3 = Game::Room3Literals;
using room3testing::Errors;
using room3testing::Room3Table;

Game::LocalPlayerInfo* Local() { return Game::PlayerRegistry::GetInstance()->GetLocalPlayer(); }

TEST(RoomController3, TheLocalPlayerSittingDownMovesHisStakeToTheTable)
{
    Room3Table t;
    // Seating moves the stake out of this amount, so it has to be set first: 1000 less the 300 he
    // sits down with leaves the 700 checked below.
    Local()->SetAmount(1000.0);
    // The helper counts seats from 0 while the commands count from 1, so seat 4 here is the seat
    // that "seatNumber":5 frees further down.
    t.Seat(4, "ann", 300.0);
    EXPECT_EQ(Local()->GetAmount(), 700.0);
    EXPECT_EQ(Room3Table::Shown(t.seats[4]->amountLabel), "300");
    EXPECT_EQ(t.room->ownSeat, 4);
    EXPECT_TRUE(Local()->seated);
    EXPECT_EQ(Local()->GetNumber(), 4);
    for (size_t i = 0; i < t.seats.size(); ++i)
        EXPECT_FALSE(t.seats[i]->sitButton->get_activeSelf()) << "no second seat can be taken: seat " << i;

    // Another player on a free seat joins the registry; standing up gives the stake back and
    // frees every seat nobody else holds.
    t.Seat(1, "bob", 500.0);
    ASSERT_NE(Game::PlayerRegistry::GetInstance()->FindPlayerByNumber(1), nullptr);
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->SetNumber(4);
    // The plate is set to a figure other than the 300 he brought, which proves where the refund is
    // read from: 700 + 250 gives 950, while returning the original stake would give 1000.
    t.seats[4]->amountLabel->set_text(scriptapitest::Text("250").Get());
    t.Command(L::kRoomCmdPlayerLeftSeat, "\"seatNumber\":5");
    EXPECT_EQ(Local()->GetAmount(), 950.0);
    EXPECT_EQ(t.room->ownSeat, -1);
    EXPECT_FALSE(Local()->seated);
    EXPECT_TRUE(t.seats[4]->sitButton->get_activeSelf());
    EXPECT_EQ(t.seats[1]->storedName, "bob") << "a seat another player holds stays";
    EXPECT_FALSE(t.seats[1]->sitButton->get_activeSelf());
}

TEST(RoomController3, OnlyItsOwnJsonCommandsReachTheTable)
{
    Room3Table t;
    struct Case
    {
        const char* name;
        std::string json;
        const char* format;
        bool seated;
    };
    // The tail the cases share closes the JSON object, so each case supplies only the opening
    // brace and its own "_cmd" field, if it has one. Its "seatNumber":3 is the seat at index 2.
    const std::string seat = "\"seatNumber\":3,\"amount\":10,\"playerName\":\"bob\"}";
    const Case cases[] = {
        { "the command", "{\"_cmd\":\"PlayerSeated\"," + seat, LegacyLiterals::kJsonFormat, true },
        { "another format", "{\"_cmd\":\"PlayerSeated\"," + seat, LegacyLiterals::kXmlFormat, false },
        { "another letter case", "{\"_cmd\":\"playerSeated\"," + seat, LegacyLiterals::kJsonFormat, false },
        { "no command", "{" + seat, LegacyLiterals::kJsonFormat, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One table serves all the cases. Without this reset the "bob" seated by the first case
        // would still be stored when the later ones expect an empty seat.
        t.seats[2]->ResetSeat();
        Room3Table::Reset();
        LogCapture logs;
        t.Reply(c.json, c.format);
        EXPECT_EQ(t.seats[2]->storedName, c.seated ? "bob" : "");
        // A message that is not for this room is passed over silently: an ignored command must not
        // write an error line either.
        EXPECT_EQ(Errors(logs), 0u);
    }
}

TEST(RoomController3, ACommandOutsideTheRoomsSeatsOrListsEndsWithOneError)
{
    Room3Table t;
    t.Seat(0, "bob", 100.0);
    t.room->seats[6] = nullptr; // an absent seat view
    struct Case
    {
        const char* name;
        const char* command;
        std::string fields;
    };
    // Seat numbers lose one on their way to an index: 9 becomes 8, one past the last of the eight
    // seats, and 0 becomes -1. The list cases fail in the same way, since seat 5 needs entry 4 of
    // a "mainBets" that has two entries, and the name "x" stands at entry 1 while "amounts" has
    // only entry 0.
    const Case cases[] = {
        { "seat 9", L::kRoomCmdPlayerSeated, "\"seatNumber\":9,\"amount\":5,\"playerName\":\"x\"" },
        { "seat 0", L::kRoomCmdSeatTurn, "\"seatNumber\":0" },
        { "a negative seat", L::kRoomCmdSeatPaid, "\"seatNumber\":-4,\"amount\":5" },
        { "a huge seat", L::kRoomCmdSeatCollected, "\"seatNumber\":2147483647,\"amount\":5" },
        { "an absent seat view", L::kRoomCmdSeatTurn, "\"seatNumber\":7" },
        { "a bet list shorter than the seat", L::kRoomCmdPlayerBet, "\"seatNumber\":5,\"mainBets\":[1,2]" },
        { "a missing bet list", L::kRoomCmdPlayerBet, "\"seatNumber\":1" },
        { "committed bets shorter than the seats", L::kRoomCmdBetsCommitted, "\"amounts\":[5],\"playerNames\":[\"\",\"x\"]" },
        { "deal values shorter than the dealer's seat", L::kRoomCmdDealCards, "\"dealerValue\":3,\"seatValues\":[1],\"hands\":[]" },
        { "winner amounts shorter than the names", L::kRoomCmdWinner, "\"playerNames\":[\"\",\"bob\"],\"amounts\":[5]" },
        { "a list where a number is expected", L::kRoomCmdCardDealt, "\"seatNumber\":[1],\"nextSeatNumber\":1" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new capture for each case keeps the counts apart. Exactly one line is required, so a
        // failure that goes unreported breaks the test just as one reported twice does.
        LogCapture logs;
        t.Command(c.command, c.fields);
        EXPECT_EQ(Errors(logs), 1u);
    }
    LogCapture logs;
    // This goes straight to the response handler, past the helper that builds a command. The
    // payload is a plain std::string marked as JSON, and its text looking like an object does not
    // make it one.
    t.room->OnExtensionResponse(std::any(std::string("{}")), LegacyLiterals::kJsonFormat);
    EXPECT_EQ(Errors(logs), 1u) << "JSON-format data that is no JSON object";
    // The table keeps working after the failures.
    t.Command(L::kRoomCmdRoundNumber, "\"value\":12");
    EXPECT_EQ(Room3Table::Shown(t.room->roundText), std::string(R3::kRoundTextPrefix) + "12");
}

TEST(RoomController3, TheBetCountdownOpensThePanelOnlyForASeatedNonDealerWhoMayBet)
{
    struct Case
    {
        const char* name;
        int32_t seat; // -1: standing
        bool mayBet;
        int32_t value;
        bool opened;
        bool countdownShown;
    };
    // Each of the three refusals changes one condition of the first case: the seat is the dealer's
    // (index 3), the bet flag is off, or nobody sits. The zero countdown shows that the panel and
    // the text are decided separately: the panel opens although the text is hidden.
    const Case cases[] = {
        { "a player seat", 0, true, 10, true, true },
        { "the dealer's seat", 3, true, 10, false, true },
        { "a player who bet already", 0, false, 10, false, true },
        { "standing", -1, true, 10, false, true },
        { "a zero countdown", 5, true, 0, true, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A panel opened by one case would still be open in the next, so each case builds its own
        // table.
        Room3Table t;
        if (c.seat >= 0)
            t.Seat(c.seat, "ann", 100.0);
        // The flag is set after seating, so nothing that seating does to the player can change
        // what the case asks for.
        Local()->SetOption2(c.mayBet);
        t.Command(L::kRoomCmdBetCountdown, "\"value\":" + std::to_string(c.value));
        EXPECT_EQ(t.panel->IsShown(), c.opened);
        EXPECT_EQ(t.room->countdownText->get_gameObject()->get_activeSelf(), c.countdownShown);
        // The figure is written even when its object is hidden: the zero case expects "0" in the
        // text that is not shown.
        EXPECT_EQ(Room3Table::Shown(t.room->countdownText), std::to_string(c.value));
    }
}

TEST(RoomController3, TheWinnerIsTheFirstNamedNonZeroEntry)
{
    struct Case
    {
        const char* name;
        std::string fields;
        std::string shown; // empty: the panel stays hidden
    };
    // An entry counts only with both a name and an amount other than zero, and the search stops at
    // the first such entry. In the fourth case entry 0 has 9 but no name, so "cy" with 1500 is
    // shown and "dee" is never reached. A negative amount counts too: -1000 is shown ahead of the
    // later 7.
    const Case cases[] = {
        { "all names empty", "\"playerNames\":[\"\",\"\"],\"amounts\":[5,6]", "" },
        { "all amounts zero", "\"playerNames\":[\"bob\",\"cy\"],\"amounts\":[0,0]", "" },
        { "no entries", "\"playerNames\":[],\"amounts\":[]", "" },
        { "the first named winner", "\"playerNames\":[\"\",\"cy\",\"dee\"],\"amounts\":[9,1500,7]", std::string("cy") + R3::kWinnerSeparator + "1,500" },
        { "a loss, its own minus in place of the plus", "\"playerNames\":[\"cy\",\"dee\"],\"amounts\":[-1000,7]", "cy  -1,000" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Room3Table t;
        LogCapture logs;
        t.Command(L::kRoomCmdWinner, c.fields);
        EXPECT_EQ(Errors(logs), 0u);
        t.scope.Frame(0.05);
        EXPECT_EQ(t.room->winnerPanel->get_activeSelf(), !c.shown.empty());
        // The text is compared only when a winner is expected. With the panel hidden, whatever the
        // label holds is of no interest.
        if (!c.shown.empty())
        {
            EXPECT_EQ(Room3Table::Shown(t.winnerText), c.shown);
        }
    }
}

TEST(RoomController3, TheWinnerPanelFadesOutFromTheFirstValueAtOrBelowTheThreshold)
{
    Room3Table t;
    t.room->winnerPanel->SetActive(true);
    struct Case
    {
        float value;
        bool shown;
    };
    // The values fall as they would during a fade and the hiding one comes last, because the panel
    // is switched on only once, before the loop. The limit itself belongs to the hidden side: 0.06
    // still shows the panel and 0.05 hides it.
    for (const Case& c : { Case{ 1.0f, true }, Case{ 0.5f, true }, Case{ 0.06f, true }, Case{ 0.05f, false } })
    {
        SCOPED_TRACE(c.value);
        t.room->OnWinnerFade(t.winnerText.Get(), c.value);
        EXPECT_EQ(t.room->winnerPanel->get_activeSelf(), c.shown);
        // The alpha is written for each value, including the one that hides the panel, so the text
        // is left at 0.05 and not at the step before.
        EXPECT_FLOAT_EQ(t.winnerText->get_color().a, c.value);
    }
}

TEST(RoomController3, ACardGoesOnlyToAHandOfOneToSixAndTheTurnMovesAlways)
{
    Room3Table t;
    // The table gets a face image with a sprite for codes 0 to 12, named as the deal looks them
    // up. The command below uses codes 1 to 6, so each of its cards has a face to find.
    for (int32_t code = 0; code < 13; ++code)
        t.Child(Game::dealsteps::DealtFaceName(code), t.room->cardFaces.Get())->AddComponent<ui::Image>()->set_sprite(api::NewScriptObject<api::Sprite>().Get());
    struct Case
    {
        int32_t before;
        bool dealt;
    };
    // Both ends of the range are tested from each side: a row of 1 grows to 2 and a row of 6 to 7,
    // while an empty row stays empty and a row of 7 stays at 7.
    for (const Case& c : { Case{ 0, false }, Case{ 1, true }, Case{ 6, true }, Case{ 7, false } })
    {
        SCOPED_TRACE(c.before);
        api::GameObject* row = t.seats[2]->cardRowA.Get();
        Game::ResourceUtil::DestroyChildren(row);
        // A frame passes between clearing the row and refilling it, so that the cards of the
        // previous case are gone before the children are counted.
        t.scope.Frame(0.02);
        for (int32_t i = 0; i < c.before; ++i)
            t.Child("Card", row);
        // The highlight goes off first because the previous case left it on. Otherwise the check
        // at the end would pass even if the command did not move the turn.
        t.seats[5]->turnHighlight->SetActive(false);
        LogCapture logs;
        t.Command(L::kRoomCmdCardDealt, "\"seatNumber\":3,\"nextSeatNumber\":6,\"dealValue\":4,\"faceUp\":false,\"cardCode1\":1,\"cardCode2\":2,"
                                        "\"cardCode3\":3,\"cardCode4\":4,\"cardCode5\":5,\"cardCode6\":6");
        EXPECT_EQ(Errors(logs), 0u);
        // The row is counted right after the command with no frame between, so the new card has to
        // be a child of the row at once, not when some effect ends.
        EXPECT_EQ(row->get_transform()->get_childCount(), c.before + (c.dealt ? 1 : 0));
        EXPECT_TRUE(t.seats[5]->turnHighlight->get_activeSelf()) << "the turn moves in every case";
    }
}
TEST(RoomController3, CollectionsAddUpOnTheDealersPopupAndTheFirstTimerCountsThemIn)
{
    Room3Table t;
    t.seats[3]->amountLabel->set_text(scriptapitest::Text("1,000").Get());
    t.Command(L::kRoomCmdSeatCollected, "\"seatNumber\":1,\"amount\":100");
    t.Run(1.0);
    // The second collection comes one second after the first, so each has its own timer, due about
    // three seconds after its command: one near 3 seconds and one near 4. The popup shows the
    // running sum, 100 + 50.
    t.Command(L::kRoomCmdSeatCollected, "\"seatNumber\":2,\"amount\":50");
    EXPECT_EQ(Room3Table::Shown(t.seats[3]->payoutText), "150");
    EXPECT_TRUE(t.seats[3]->resultObject->get_activeSelf());
    EXPECT_EQ(Room3Table::Shown(t.seats[3]->amountLabel), "1,000") << "nothing is added before a timer fires";
    t.Run(2.5); // the first timer fired, the second has not
    // At 3.5 seconds the first timer has taken the whole 150, including the 50 that came after it
    // started, and cleared the total. The second timer therefore finds 0 and cannot add the 50
    // again.
    EXPECT_EQ(t.room->dealerTotal, 0.0);
    t.Run(3.0);
    EXPECT_EQ(Room3Table::Shown(t.seats[3]->amountLabel), "1,150") << "150 added once, then 0";
    EXPECT_FALSE(t.seats[3]->resultObject->get_activeSelf());
}

// A collection of nothing shows the dealer's popup with the total collected so far, and no figure
// once that total was counted in: the figure left written is an earlier collection's.
TEST(RoomController3, ACollectionOfNothingShowsTheDealersTotalSoFarAndNoCountedFigure)
{
    Room3Table t;
    t.seats[3]->amountLabel->set_text(scriptapitest::Text("1,000").Get());
    t.Command(L::kRoomCmdSeatCollected, "\"seatNumber\":1,\"amount\":100");
    // An amount of 0 adds nothing to the total but still opens the popup, which goes on showing
    // the 100 already collected.
    t.Command(L::kRoomCmdSeatCollected, "\"seatNumber\":2,\"amount\":0");
    EXPECT_TRUE(t.seats[3]->resultObject->get_activeSelf());
    EXPECT_EQ(Room3Table::Shown(t.seats[3]->payoutText), "100");
    t.Run(5.0); // the timers counted the 100 in and hid the popup
    ASSERT_EQ(t.room->dealerTotal, 0.0);
    t.Command(L::kRoomCmdSeatCollected, "\"seatNumber\":2,\"amount\":0");
    EXPECT_TRUE(t.seats[3]->resultObject->get_activeSelf());
    // The total is 0 by now, so the figure has to be cleared: neither the old "100" nor a bare "0"
    // may be shown.
    EXPECT_EQ(Room3Table::Shown(t.seats[3]->payoutText), "");
}

// Two collections close together start two timers whose counts overlap: the second, with nothing
// left to add, starts no count of its own, so the first one's total stays.
TEST(RoomController3, TwoCollectionsInOneMomentAddTheirTotalOnce)
{
    // With no gap, both commands arrive before any time passes and their timers fall due together.
    // With 0.2 seconds, the second timer fires while the plate may still be counting up from the
    // first.
    for (const double apart : { 0.0, 0.2 })
    {
        SCOPED_TRACE(apart);
        Room3Table t;
        t.seats[3]->amountLabel->set_text(scriptapitest::Text("1,000").Get());
        t.Command(L::kRoomCmdSeatCollected, "\"seatNumber\":1,\"amount\":100");
        if (apart > 0.0)
            t.Run(apart);
        t.Command(L::kRoomCmdSeatCollected, "\"seatNumber\":2,\"amount\":50");
        t.Run(5.0);
        // If the second timer began a count of its own from a half-way figure, say 1,080 plus 0,
        // the plate would stop there and never reach 1,150.
        EXPECT_EQ(Room3Table::Shown(t.seats[3]->amountLabel), "1,150");
        EXPECT_EQ(t.room->dealerTotal, 0.0);
    }
}

TEST(RoomController3, APaidSeatsPopupOnlyHidesAfterThreeSeconds)
{
    Room3Table t;
    t.seats[3]->amountLabel->set_text(scriptapitest::Text("500").Get());
    // This gives the dealer something waiting to be added. If the end of a paid seat's popup did
    // the work of a collection's, the plate would go from 500 to 570 and the total to 0; both are
    // checked at the end.
    t.room->dealerTotal = 70.0;
    t.Command(L::kRoomCmdSeatPaid, "\"seatNumber\":1,\"amount\":2500");
    // No bet was placed at this seat, so there is no stake to take off and the badge shows the
    // full amount paid.
    EXPECT_EQ(Room3Table::Shown(t.seats[0]->payoutText), "2,500");
    // The two runs enclose the limit: the popup is still up at 2.8 seconds and gone at 3.3.
    t.Run(2.8);
    EXPECT_TRUE(t.seats[0]->resultObject->get_activeSelf());
    t.Run(0.5);
    EXPECT_FALSE(t.seats[0]->resultObject->get_activeSelf());
    EXPECT_EQ(Room3Table::Shown(t.seats[3]->amountLabel), "500");
    EXPECT_EQ(t.room->dealerTotal, 70.0);
}

TEST(RoomController3, TheRoundsEndResetsEverySeatNobodyHolds)
{
    Room3Table t;
    t.Seat(0, "bob", 100.0);
    t.Seat(6, "cy", 100.0);
    // Only the registry entry goes; the seat view keeps its stored name, as the next line
    // confirms. The reset must therefore ask the registry who holds a seat and not trust the name
    // on the view.
    Game::PlayerRegistry::GetInstance()->RemovePlayer("cy"); // left without the server saying so
    ASSERT_EQ(t.seats[6]->storedName, "cy");
    t.Command(L::kRoomCmdRoundOver);
    t.Run(0.1);
    EXPECT_EQ(t.seats[6]->storedName, "") << "a seat nobody holds is reset though it shows a name";
    EXPECT_TRUE(t.seats[6]->sitButton->get_activeSelf());
    EXPECT_EQ(t.seats[0]->storedName, "bob");
    EXPECT_EQ(Room3Table::Shown(t.seats[0]->nameLabel), "bob");
    EXPECT_FALSE(t.room->cardDealView->get_gameObject()->get_activeSelf());
}

TEST(RoomController3, BalancesFollowTheLocalSeat)
{
    struct Case
    {
        const char* name;
        int32_t seat; // -1: standing
        std::string balance;
        std::string dealer;
        std::string plate; // the own seat's plate
    };
    // The room's balance text is expected to change for seats 0 and 7 and to stay empty for seats
    // 1 and 2, where only the seat's own plate follows the chips. Someone standing gets neither
    // the balance nor a new figure on the dealer's plate.
    const Case cases[] = {
        { "seat 0", 0, "1,111", "4,444", "1,111" },
        { "seat 7", 7, "8,888", "4,444", "8,888" },
        { "seat 1", 1, "", "4,444", "2,222" },
        { "seat 2", 2, "", "4,444", "3,333" },
        { "standing", -1, "", "", "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Room3Table t;
        if (c.seat >= 0)
            t.Seat(c.seat, "ann", 10.0);
        // The bot sits in every case, including the standing one, so the plates of other players
        // are checked whether or not the local player has a seat.
        t.Seat(4, "bot", 10.0);
        // Both texts are emptied before the command, so a figure found afterwards can only have
        // been written by it.
        t.seats[3]->amountLabel->set_text(scriptapitest::Text("").Get());
        t.room->balanceText->set_text(scriptapitest::Text("").Get()); // the restore showed the local amount
        // These keys count seats from 0, unlike "seatNumber": "balance3" belongs to the dealer at
        // index 3. The values come as strings and gain their thousands separators only when shown.
        t.Command(L::kRoomCmdBalances, "\"balance0\":\"1111\",\"balance1\":\"2222\",\"balance2\":\"3333\",\"balance3\":\"4444\","
                                       "\"balance4\":\"5555\",\"balance5\":\"6666\",\"balance6\":\"7777\",\"balance7\":\"8888\"");
        EXPECT_EQ(Room3Table::Shown(t.room->balanceText), c.balance);
        EXPECT_EQ(Room3Table::Shown(t.seats[3]->amountLabel), c.dealer);
        EXPECT_EQ(Room3Table::Shown(t.seats[4]->amountLabel), "5,555") << "every seated player's plate follows its chips";
        if (c.seat >= 0)
        {
            EXPECT_EQ(Room3Table::Shown(t.seats[size_t(c.seat)]->amountLabel), c.plate) << "the own plate too";
        }
        // The message does carry 7777 for this seat. It must be left out because nobody sits
        // there.
        EXPECT_EQ(Room3Table::Shown(t.seats[6]->amountLabel), "") << "a free seat shows no figure";
    }
}

// The pot counts to each total the table tells, its plate drawn with it; an empty pot (the bets
// paid out) shows neither figure nor plate: a bare "0" stood over the felt after every round.
TEST(RoomController3, ThePotShowsItsTotalAndNothingOnceEmpty)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> totals;
        std::string shown;
        bool plate;
    };
    const Case cases[] = {
        { "a total", { "2100" }, "2,100", true },
        { "a total, then paid out", { "2100", "0" }, "", false },
        { "paid out, then the next round's total", { "2100", "0", "1000" }, "1,000", true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Room3Table t;
        // The totals are sent in order to one table, each given time to finish counting. The third
        // case needs this: its plate was hidden by the "0" and has to come back for the 1000.
        for (const char* total : c.totals)
        {
            t.Command(L::kRoomCmdPotTotal, std::string("\"amountText\":\"") + total + "\"");
            t.Run(3.0); // the count ends
        }
        EXPECT_EQ(Room3Table::Shown(t.room->potText), c.shown);
        EXPECT_EQ(t.room->potPlate->get_activeSelf(), c.plate);
    }
}

// The house's bank the balances bring already holds what it collected: the collection's popup,
// closing after them, adds nothing more to the dealer's plate.
TEST(RoomController3, TheHousesBankFromTheBalancesIsNotCountedUpAgain)
{
    Room3Table t;
    t.Seat(0, "ann", 1000.0);
    t.seats[3]->amountLabel->set_text(scriptapitest::Text("1,000,000").Get());
    // The collection leaves 1000 waiting for its timer, and the balances that follow already
    // include it. Adding the waiting amount as well would bring the plate to 1,002,000.
    t.Command(L::kRoomCmdSeatCollected, "\"seatNumber\":1,\"amount\":1000");
    t.Command(L::kRoomCmdBalances, "\"balance0\":\"0\",\"balance1\":\"0\",\"balance2\":\"0\",\"balance3\":\"1001000\","
                                   "\"balance4\":\"0\",\"balance5\":\"0\",\"balance6\":\"0\",\"balance7\":\"0\"");
    t.Run(5.0);
    EXPECT_EQ(Room3Table::Shown(t.seats[3]->amountLabel), "1,001,000");
}

// A seat is paid its stake back with its win; its "won" badge shows the win alone, none for a
// push, and the house's badge shows what it gained over the round: the bets it took less the wins.
// The stake is the bet the replies gave, however it reached the room: its own bet, a side bet
// beside it (a collection before the payout takes the lost bet's stake out of it), the committed bets alone (a round restored after the bets, whose stacks show no
// text), or a double's stakes refresh (its stack still counting up when the payout comes).
TEST(RoomController3, TheWonBadgesShowWhatWasGained)
{
    struct Step
    {
        const char* command;
        // Steps carry the number the command sends, while the bets of a case carry the seat's
        // index: the bet { 4, 400.0 } is settled by the step for seat 5.
        int32_t seat; // 1-based
        double amount;
    };
    // This selects the route by which the stake reaches the room before it is settled.
    // CommittedOnly sends no bet command at all; WithSide and Doubled start from the ordinary bet
    // and add to it.
    enum class Staked
    {
        Bet,
        WithSide,
        CommittedOnly,
        Doubled,
    };
    struct Case
    {
        const char* name;
        std::vector<std::pair<int32_t, double>> bets; // seat index, main bet
        std::vector<Step> settling;
        std::vector<std::string> seatFigures; // per bet, in order
        std::string houseFigure;
        // This is kept apart from the figure because the house's popup can be open and blank. Here
        // it opens exactly in the cases with a collection; payouts alone leave it closed.
        bool houseShown;
        Staked staked = Staked::Bet;
    };
    const Case cases[] = {
        { "two pushes", { { 4, 400.0 }, { 6, 600.0 } }, { { L::kRoomCmdSeatPaid, 5, 400.0 }, { L::kRoomCmdSeatPaid, 7, 600.0 } }, { "", "" }, "", false },
        { "a win", { { 0, 1000.0 } }, { { L::kRoomCmdSeatPaid, 1, 2000.0 } }, { "1,000" }, "", false },
        { "a loss then a win of as much", { { 0, 1000.0 }, { 4, 1000.0 } },
          { { L::kRoomCmdSeatCollected, 1, 1000.0 }, { L::kRoomCmdSeatPaid, 5, 2000.0 } }, { "", "1,000" }, "", true },
        { "the house takes more than it pays", { { 0, 1000.0 }, { 4, 200.0 } },
          { { L::kRoomCmdSeatPaid, 1, 2000.0 }, { L::kRoomCmdSeatCollected, 5, 200.0 } }, { "1,000", "" }, "", true },
        { "the house gains", { { 0, 1000.0 }, { 4, 200.0 } },
          { { L::kRoomCmdSeatCollected, 1, 1000.0 }, { L::kRoomCmdSeatPaid, 5, 400.0 } }, { "", "200" }, "800", true },
        { "a win beside a side bet of 500", { { 0, 1000.0 } }, { { L::kRoomCmdSeatPaid, 1, 3000.0 } }, { "1,500" }, "", false, Staked::WithSide },
        // Each bet settled by its own outcome: the lost one's stake collected, then the other paid.
        { "a lost bet beside a paid side bet of 500", { { 0, 1000.0 } },
          { { L::kRoomCmdSeatCollected, 1, 1000.0 }, { L::kRoomCmdSeatPaid, 1, 1000.0 } }, { "500" }, "500", true, Staked::WithSide },
        { "a paid bet beside a lost side bet of 500", { { 0, 1000.0 } },
          { { L::kRoomCmdSeatCollected, 1, 500.0 }, { L::kRoomCmdSeatPaid, 1, 2000.0 } }, { "1,000" }, "", true, Staked::WithSide },
        { "a restored round's win", { { 4, 1000.0 } }, { { L::kRoomCmdSeatPaid, 5, 2000.0 } }, { "1,000" }, "", false, Staked::CommittedOnly },
        { "a doubled stake's win", { { 0, 1000.0 } }, { { L::kRoomCmdSeatPaid, 1, 4000.0 } }, { "2,000" }, "", false, Staked::Doubled },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Room3Table t;
        t.seats[3]->amountLabel->set_text(scriptapitest::Text("1,000,000").Get());
        for (const auto& [seat, bet] : c.bets)
        {
            // Builds the eight-entry JSON list a command expects, with the entry at one seat and
            // the filler at the rest: seat 4 with 400 gives [0,0,0,0,400,0,0,0]. The seat is
            // captured under a new initializer because a structured binding could not be captured
            // directly before C++20.
            const auto list = [seat = seat](const std::string& entry, const std::string& none) {
                std::string items = "[";
                for (int32_t i = 0; i < 8; ++i)
                    items += (i ? "," : "") + (i == seat ? entry : none);
                return items + "]";
            };
            // The cast drops the fraction: std::to_string on the double itself would put
            // "1000.000000" into the message.
            const std::string amount = std::to_string(int64_t(bet));
            if (c.staked == Staked::CommittedOnly)
            {
                t.Command(L::kRoomCmdBetsCommitted, "\"playerNames\":" + list("\"bot\"", "\"\"") + ",\"amounts\":" + list(amount, "0"));
                // The bet command is skipped on purpose: with it the stake would also be known
                // from the seat's own bet, and the case would no longer show that the committed
                // amounts are enough.
                continue;
            }
            t.Command(L::kRoomCmdPlayerBet, "\"seatNumber\":" + std::to_string(seat + 1) + ",\"mainBets\":" + list(amount, "0") +
                                                (c.staked == Staked::WithSide ? ",\"sideBets\":" + list("500", "0") : std::string()));
            if (c.staked == Staked::Doubled)
                t.room->UpdateSeatBets(seat, 2.0 * bet, 5000.0);
        }
        // The steps run in the order given with no time between them, so the checks below read the
        // badges before any popup timer can hide them. The order matters where one seat has two
        // bets: the collection must lower the stake before the payout is measured against it.
        for (const Step& step : c.settling)
            t.Command(step.command, "\"seatNumber\":" + std::to_string(step.seat) + ",\"amount\":" + std::to_string(int64_t(step.amount)));
        // A badge is the payment less the stake still standing. With 1000 and a side bet of 500, a
        // payment of 3000 shows 1,500. If the 1000 is collected first, 500 is left, and a payment
        // of 1000 shows 500. A push pays exactly the stake, so its badge is blank.
        for (size_t i = 0; i < c.bets.size(); ++i)
            EXPECT_EQ(Room3Table::Shown(t.seats[size_t(c.bets[i].first)]->payoutText), c.seatFigures[i]) << "seat " << c.bets[i].first;
        EXPECT_EQ(t.seats[3]->resultObject->get_activeSelf(), c.houseShown);
        if (c.houseShown)
        {
            // The house's figure is what it collected less the wins it paid, not less the full
            // payments: 1000 taken and 400 paid on a stake of 200 gives 800. At zero or below it
            // is blank: 200 taken against a win of 1000 shows nothing.
            EXPECT_EQ(Room3Table::Shown(t.seats[3]->payoutText), c.houseFigure);
        }
    }
}

TEST(RoomController3, TheInfoTextReachesTheBubbleOnOneLine)
{
    Room3Table t;
    t.room->infoBubble->label->set_text(scriptapitest::Text("before").Get());
    t.Command(L::kRoomCmdInfoText, "\"text\":\"\"");
    EXPECT_EQ(Room3Table::Shown(t.room->infoBubble->label), "before") << "an empty text leaves the bubble";
    // The doubled backslash puts the JSON escape \n into the message, which becomes a real line
    // feed when parsed. Each one is replaced, including the last, so the text ends with the
    // replacement too.
    t.Command(L::kRoomCmdInfoText, "\"text\":\"a\\nb\\n\"");
    EXPECT_EQ(Room3Table::Shown(t.room->infoBubble->label), std::string("a") + R3::kInfoLineBreak + "b" + R3::kInfoLineBreak);
}

// The room's own top bar (its balance plate, the info bubble, the sound switch) takes the player
// header's place: left on, the header would lie over them; the lobby gives it back.
TEST(RoomController3, TheRoomHidesThePlayerHeaderTheLobbyShowsItAgain)
{
    Room3Table t;
    Game::UIManager* manager = Game::UIManager::GetInstance();
    ScriptRef<api::GameObject> bar = t.scope.MakeObject("HeaderBar");
    ScriptRef<api::GameObject> balance = t.scope.MakeObject("Balance");
    manager->headerObject1 = bar;
    manager->headerObject2 = balance;
    // The table has already started the room once, before these two objects were handed to the
    // manager, so the room is started again to act on them.
    t.room->Start();
    EXPECT_FALSE(bar->get_activeSelf()) << "the header's bar";
    EXPECT_FALSE(balance->get_activeSelf()) << "the header's balance";
    manager->ShowPlayerHeader(true);
    EXPECT_TRUE(bar->get_activeSelf());
    EXPECT_TRUE(balance->get_activeSelf());
    // The manager is a shared instance that outlives this test, while the two objects belong to
    // the table's scope. The references are cleared so that later tests do not find them.
    manager->headerObject1 = ScriptRef<api::GameObject>();
    manager->headerObject2 = ScriptRef<api::GameObject>();
}

TEST(RoomController3, OpeningAndLeavingTheRoomTwiceLeavesOneHandlerOfEachKind)
{
    Room3Table t;
    LegacyEventHandlers& handlers = Game::SessionManager::GetInstance()->GetClient().Handlers();
    t.room->OnDestroy(); // the table's own start subscribed the room
    // The counts are taken with the room unsubscribed and used as a base, so handlers that others
    // have registered do not disturb the comparison.
    const size_t replies = handlers.ExtensionResponse().Count();
    const size_t chats = handlers.RoomMessage().Count();
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        t.room->Start();
        // The second start without a destroy between is deliberate: it must leave one handler of
        // each kind, not two, and the single destroy below must bring the counts back to the base.
        t.room->Start();
        EXPECT_EQ(handlers.ExtensionResponse().Count(), replies + 1);
        EXPECT_EQ(handlers.RoomMessage().Count(), chats + 1);
        t.room->OnDestroy();
        EXPECT_EQ(handlers.ExtensionResponse().Count(), replies);
        EXPECT_EQ(handlers.RoomMessage().Count(), chats);
    }
}

TEST(RoomBetPanel, ChipsStackOnTheLocalSeatsPileAndAddUp)
{
    Room3Table t;
    t.Seat(5, "ann", 100.0);
    t.panel->Open();
    EXPECT_TRUE(t.panel->mainAreaMarker->get_activeSelf());
    EXPECT_EQ(t.panel->mainAreaMarker->get_transform()->get_localPosition().x, 50.0f);
    t.panel->AddChip(5000);
    t.panel->AddChip(1000);
    // A value without a chip template is dropped as a whole: it adds neither to the amount, which
    // stays at 5000 + 1000, nor to the pile, which stays at two chips.
    t.panel->AddChip(3000); // no template of that value
    EXPECT_EQ(Room3Table::Shown(t.panel->totalText), "6,000");
    EXPECT_EQ(t.panel->mainAmount, 6000.0);
    api::Transform* pile = t.panel->mainPiles[5]->get_transform().Get();
    ASSERT_EQ(pile->get_childCount(), 2);
    // Each chip lies 5 units above the one before, starting at 5 for the first, so the pile shows
    // the order in which the chips were added.
    EXPECT_EQ(pile->GetChild(0)->get_localPosition().y, 5.0f);
    EXPECT_EQ(pile->GetChild(1)->get_localPosition().y, 10.0f);
    // Another seat's side area is not the local player's.
    t.panel->SelectSideArea(2);
    EXPECT_FALSE(t.panel->sideAreaMarker->get_activeSelf());
    t.panel->SelectSideArea(5);
    // With the side area selected, the chip goes to the side amount and leaves the main 6000
    // alone; the total text shows both, 6000 + 10000.
    t.panel->AddChip(10000);
    EXPECT_EQ(t.panel->sideAmount, 10000.0);
    EXPECT_EQ(Room3Table::Shown(t.panel->totalText), "16,000");
    // Neither area: refused with an error line.
    t.panel->sideAreaMarker->SetActive(false);
    LogCapture logs;
    t.panel->AddChip(1000);
    EXPECT_EQ(Errors(logs), 1u);
    EXPECT_EQ(t.panel->mainAmount + t.panel->sideAmount, 16000.0);
}

TEST(RoomBetPanel, AnAmountOutsideTheTableLimitsIsRefusedWithTheMessage)
{
    struct Case
    {
        double amount;
        bool refused;
        bool sent; // the overlay shows while the reply is awaited
    };
    // The upper limit itself is allowed: 50000 is sent and 60000 refused. An amount of 0 is
    // refused like any other below the lower limit, with the same single message.
    const Case cases[] = { { 0.0, true, false }, { 999.0, true, false }, { 2000.0, false, true }, { 50000.0, false, true }, { 60000.0, true, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.amount);
        Room3Table t;
        auto settings = std::make_shared<Game::RoomSettings>();
        settings->FirstLow = 1000.0;
        settings->FirstHigh = 50000.0;
        Game::NetworkEvents::GetInstance()->Settings = settings;
        t.Seat(0, "ann", 100.0);
        // The 7 stands for an earlier bet. A refused amount must leave it as it was; only a bet
        // that is sent replaces it.
        t.panel->lastBet = 7.0;
        // The amount is written directly instead of being built from chips, which allows values
        // such as 999 that no pile here would give.
        t.panel->mainAmount = c.amount;
        t.panel->SendBet();
        EXPECT_EQ(Game::UIManager::GetInstance()->messages.size(), c.refused ? 1u : 0u);
        EXPECT_EQ(Game::UIManager::GetInstance()->IsLoadingShown(), c.sent);
        EXPECT_EQ(t.panel->lastBet, c.sent ? c.amount : 7.0);
    }
}

TEST(BetChipSpots, OnlyTheSeatsWithChipsHaveSpots)
{
    struct Case
    {
        int32_t seat;
        api::Vector3 main;
        api::Vector3 side;
    };
    // Seats are indexes from 0 here. Seats 2 and 3 have no chips and give the zero vector for both
    // spots, and so does -1, the value for a player who is standing, so callers may pass it
    // without a check of their own.
    const Case cases[] = {
        { 0, { 132, 44, 0 }, { 224, 50, 0 } }, { 2, { 0, 0, 0 }, { 0, 0, 0 } },      { 3, { 0, 0, 0 }, { 0, 0, 0 } },
        { 7, { 76, 100, 0 }, { 136, 156, 0 } }, { 5, { -73, 100, 0 }, { -136, 154, 0 } }, { -1, { 0, 0, 0 }, { 0, 0, 0 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seat);
        EXPECT_EQ(Game::MainBetChipSpot(c.seat), c.main);
        EXPECT_EQ(Game::SideBetChipSpot(c.seat), c.side);
    }
}
} // namespace roomcontroller3tests
