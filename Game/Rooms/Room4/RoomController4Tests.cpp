// Room controller 4 over the older client: what its commands do to the seats, the local player,
// the bet options, the cards, the captures and the dealer's popup; that a command naming a seat or
// a list entry the room does not have ends with one error line; its start, its six-place table,
// its round's end and its routed buttons.
#include "Game/Rooms/Room4/Testing/Room4Table.h"

#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/Tables/OlderClient/TableControllerA.h"
#include "Game/Services/Localization.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Core/UIPanel.h"
#include "Game/Testing/FakedCall.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "UI/EventSystem/EventSystem.h"

#include <gtest/gtest.h>

namespace roomcontroller4tests
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace L = Game::RoomLiterals;
namespace R4 = Game::Room4Literals;
using room4testing::Errors;
using room4testing::Room4Table;

// Looked up again on each call, so a check after a command reads the registry's present local
// player and not a pointer kept from before it.
Game::LocalPlayerInfo* Local() { return Game::PlayerRegistry::GetInstance()->GetLocalPlayer(); }

// Covers both directions of the stake. In these tests "ann" is the local player and any other name
// is another player. The helper Seat takes a zero-based index while the commands carry a one-based
// seatNumber, so Seat(4) and seatNumber 5 mean the same seat.
TEST(RoomController4, TheLocalPlayerSittingDownMovesHisStakeAndStandingUpBringsItBack)
{
    Room4Table t;
    Local()->SetAmount(1000.0);
    t.Seat(4, "ann", 300.0);
    // The stake comes off the local player's own amount: 1000 - 300 = 700, while the 300 moves to
    // the seat's label.
    EXPECT_EQ(Local()->GetAmount(), 700.0);
    EXPECT_EQ(Room4Table::Shown(t.seats[4]->amountLabel), "300");
    EXPECT_EQ(t.room->ownSeat, 4);
    EXPECT_TRUE(t.room->seatedPanel->get_activeSelf());
    for (size_t i = 0; i < t.seats.size(); ++i)
        EXPECT_FALSE(t.seats[i]->sitButton->get_activeSelf()) << "no second seat can be taken: seat " << i;

    // Another player whose bet is on the table leaves: his seat keeps its display.
    t.Seat(1, "bob", 500.0);
    // The player's registered number is the zero-based seat index, so bob at index 1 is found
    // under 1 although the leave command below calls his seat 2.
    ASSERT_NE(Game::PlayerRegistry::GetInstance()->FindPlayerByNumber(1), nullptr);
    EXPECT_EQ(Game::PlayerRegistry::GetInstance()->FindPlayerByName("bob")->GetText1(), "a.png");
    // An active bet label is what marks the seat as having a bet on the table. It is switched on
    // by hand here, so no bet command has to run first.
    t.seats[1]->betLabel->SetActive(true);
    t.Command(L::kRoomCmdPlayerLeftSeat, "\"seatNumber\":2");
    EXPECT_EQ(t.seats[1]->storedName, "bob") << "a seat with a bet keeps its display";
    EXPECT_EQ(Game::PlayerRegistry::GetInstance()->FindPlayerByName("bob"), nullptr);

    // The local player stands up with 250 shown on his seat.
    t.seats[4]->amountLabel->set_text(scriptapitest::Text("250").Get());
    // All toggles go on first; otherwise the checks that standing up turns them off would pass
    // without any reset.
    for (auto& toggle : t.toggles)
        toggle->set_isOn(true);
    t.Command(L::kRoomCmdPlayerLeftSeat, "\"seatNumber\":5");
    // What comes back is the figure shown on the seat, not the 300 he sat down with: 700 + 250 =
    // 950. Code that changes the label's text therefore changes the money returned.
    EXPECT_EQ(Local()->GetAmount(), 950.0);
    EXPECT_EQ(t.room->ownSeat, -1);
    EXPECT_FALSE(Local()->seated);
    EXPECT_FALSE(t.room->seatedPanel->get_activeSelf());
    for (auto& toggle : t.toggles)
    {
        EXPECT_FALSE(toggle->get_isOn());
        // The tint is on the Text of the toggle's first child, so that child must stay first in
        // the layout for the reset to find it.
        const api::Color colour = toggle->get_transform()->GetChild(0)->get_gameObject()->GetComponent<ui::Text>()->get_color();
        // The colour parts are fractions of 255 held as floats, so they are compared within a
        // small tolerance; the alpha of 1 is exact and is compared directly.
        EXPECT_NEAR(colour.r, 115.0f / 255.0f, 1e-6f);
        EXPECT_NEAR(colour.g, 101.0f / 255.0f, 1e-6f);
        EXPECT_NEAR(colour.b, 173.0f / 255.0f, 1e-6f);
        EXPECT_EQ(colour.a, 1.0f);
    }
    EXPECT_TRUE(t.seats[4]->sitButton->get_activeSelf());
}

// Each bad command goes through the same handler as a good one and must be stopped there with a
// single logged error: none would hide the failure, and two would mean that processing went on
// after the first.
TEST(RoomController4, ACommandOutsideTheRoomsSeatsOrListsEndsWithOneError)
{
    Room4Table t;
    t.Seat(0, "bob", 100.0);
    // The slot stays in the list but holds nothing, so seatNumber 7 passes a plain range check and
    // fails only on the view itself.
    t.room->seats[6] = nullptr; // an absent seat view
    struct Case
    {
        const char* name;
        const char* command;
        std::string fields;
    };
    // Seat numbers turn into indexes by subtracting one: 9 gives 8, one past the eight seats, and
    // 0 gives -1. In the parallel lists the position is the seat and an empty name marks a place
    // without a player, so "x" after one empty name needs amounts[1], which a list of one lacks.
    // For seat 5 the bet is bets[4], out of reach in a list of two.
    const Case cases[] = {
        { "seat 9", L::kRoomCmdPlayerSeated, "\"seatNumber\":9,\"amount\":5,\"playerName\":\"x\"" },
        { "seat 0", R4::kRoomCmdRevealSeatCards, "\"seatNumber\":0,\"card1\":1,\"card2\":2,\"points\":3" },
        { "a negative seat", L::kRoomCmdSeatPaid, "\"seatNumber\":-4,\"amount\":5" },
        { "a huge seat", L::kRoomCmdSeatCollected, "\"seatNumber\":2147483647,\"amount\":5" },
        { "an absent seat view", L::kRoomCmdPlayerBet, "\"seatNumber\":7,\"bets\":[1,2,3,4,5,6,7,8]" },
        { "a bet list shorter than the seat", L::kRoomCmdPlayerBet, "\"seatNumber\":5,\"bets\":[1,2]" },
        { "a missing bet list", L::kRoomCmdPlayerBet, "\"seatNumber\":1" },
        { "committed bets shorter than the names", L::kRoomCmdBetsCommitted, "\"amounts\":[5],\"playerNames\":[\"\",\"x\"]" },
        { "committed bets past the seats", L::kRoomCmdBetsCommitted, "\"amounts\":[0,0,0,0,0,0,0,0,5],\"playerNames\":[\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"x\"]" },
        { "deal cards shorter than the names", L::kRoomCmdDealCards, "\"playerNames\":[\"x\"],\"points\":[1],\"cards1\":[],\"cards2\":[2],\"results\":[0]" },
        { "deal names past the seats", L::kRoomCmdDealCards,
          "\"playerNames\":[\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"x\"],\"points\":[0,0,0,0,0,0,0,0,1],\"cards1\":[28,28,28,28,28,28,28,28,3],"
          "\"cards2\":[28,28,28,28,28,28,28,28,4],\"results\":[0,0,0,0,0,0,0,0,0]" },
        { "all hands without their cards", L::kRoomCmdTurnsDone, "\"points\":[3]" },
        { "winner amounts shorter than the names", L::kRoomCmdWinner, "\"playerNames\":[\"\",\"bob\"],\"amounts\":[5]" },
        { "a list where a number is expected", L::kRoomCmdSeatPaid, "\"seatNumber\":[1],\"amount\":1" },
    };
    // One table serves all the cases, so damage left by one failed command would show in those
    // after it. The log capture is new for each case, which keeps the count to that command alone.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture logs;
        t.Command(c.command, c.fields);
        EXPECT_EQ(Errors(logs), 1u);
    }
    {
        LogCapture logs;
        // The payload is a std::string inside the std::any, not a parsed object. Its text would be
        // valid JSON, so it is the type held that makes the handler report an error.
        t.room->OnExtensionResponse(std::any(std::string("{}")), LegacyLiterals::kJsonFormat);
        EXPECT_EQ(Errors(logs), 1u) << "JSON-format data that is no JSON object";
    }
    {
        LogCapture logs;
        // The fields describe a valid seating at a free seat, so the format argument is the one
        // thing that can keep the seat unchanged. Being ignored is not an error, hence the count
        // of zero.
        t.Reply("{\"_cmd\":\"PlayerSeated\",\"seatNumber\":3,\"amount\":10,\"playerName\":\"cy\"}", LegacyLiterals::kXmlFormat);
        EXPECT_EQ(t.seats[2]->storedName, "") << "another format changes nothing";
        EXPECT_EQ(Errors(logs), 0u);
    }
    // The table keeps working after the failures.
    t.Command(L::kRoomCmdRoundNumber, "\"value\":12");
    EXPECT_EQ(Room4Table::Shown(t.room->roundText), std::string(Game::Room3Literals::kRoundTextPrefix) + "12");
}

// Dealing and revealing are separate steps: the deal loads faces and points into views that stay
// hidden, and a later command shows them. The checks follow one seat through the deal, the reveal
// and the next round.
TEST(RoomController4, DealtCardsArePreparedHiddenWithThePointsModuloTen)
{
    Room4Table t;
    t.Seat(2, "ann", 100.0);
    // A marker text put in beforehand tells "left alone" from "written with an empty value" when
    // bob's place is checked below.
    t.seats[5]->labelledMarkers[0]->get_transform()->GetChild(0)->get_gameObject()->GetComponent<ui::Text>()->set_text(scriptapitest::Text("before").Get());
    // The own card at the corner shows only from the player's deal on.
    t.room->ownCardImage->get_gameObject()->SetActive(false);
    // This capture lives to the end of the test, so the last error check covers the deal, the
    // reveal and the new round together.
    LogCapture logs;
    // The lists are read by seat index. Index 2 is ann with 17 points, shown as 17 % 10 = 7. Index
    // 5 is bob, whose two codes of 28 mean no card, so his 4 points are not written.
    t.Command(L::kRoomCmdDealCards, "\"playerNames\":[\"\",\"\",\"ann\",\"\",\"\",\"bob\"],\"points\":[0,0,17,0,0,4],"
                                    "\"cards1\":[28,28,3,28,28,28],\"cards2\":[28,28,20,28,28,28],\"results\":[0,0,250,0,0,0]");
    EXPECT_EQ(Errors(logs), 0u);
    Game::SeatView& own = *t.seats[2];
    EXPECT_EQ(Room4Table::FirstChildText(own.labelledMarkers[0]), "7");
    EXPECT_FALSE(own.labelledMarkers[0]->get_activeSelf()) << "hidden until a reveal";
    EXPECT_FALSE(own.cards[0]->get_activeSelf());
    // The expected face is found by name among the deck's children, and the checks compare sprite
    // pointers. The seat's card, the stored own sprite and the corner image must all refer to that
    // same sprite.
    ScriptRef<api::Sprite> face3 = t.room->deckFaces->get_transform()->Find(scriptapitest::Text(Game::Room4FaceName(3).c_str()).Get())->get_gameObject()->GetComponent<ui::Image>()->get_sprite();
    EXPECT_EQ(own.cards[0]->GetComponent<ui::Image>()->get_sprite().Get(), face3.Get());
    EXPECT_EQ(t.room->ownCardSprite1.Get(), face3.Get());
    EXPECT_EQ(t.room->ownCardImage->get_sprite().Get(), face3.Get());
    EXPECT_TRUE(t.room->ownCardImage->get_gameObject()->get_activeSelf()) << "the player's own card after his deal";
    EXPECT_TRUE(t.room->resultText->get_gameObject()->get_activeSelf());
    EXPECT_EQ(Room4Table::FirstChildText(t.seats[5]->labelledMarkers[0]), "before") << "codes 28 and 28 leave the points";
    EXPECT_EQ(t.seats[5]->cards[0]->GetComponent<ui::Image>()->get_sprite().Get(), nullptr);

    // The reveal shows the faces and the points.
    t.Command(R4::kRoomCmdRevealSeatCards, "\"seatNumber\":3,\"card1\":3,\"card2\":20,\"points\":-13");
    EXPECT_TRUE(own.cards[0]->get_activeSelf());
    EXPECT_TRUE(own.cards[1]->get_activeSelf());
    EXPECT_TRUE(own.labelledMarkers[0]->get_activeSelf());
    EXPECT_EQ(Room4Table::FirstChildText(own.labelledMarkers[0]), "-3") << "the remainder keeps the dividend's sign";

    // The next round takes the own card down until its deal.
    t.Command(L::kRoomCmdNewRound, "\"entries\":[]");
    EXPECT_EQ(Errors(logs), 0u);
    EXPECT_FALSE(t.room->ownCardImage->get_gameObject()->get_activeSelf()) << "the last round's card before the new deal";
}

// Guards the flag that lets one capture start in a round. The hands command may arrive twice, and
// the flag is cleared again by the new round.
TEST(RoomController4, AllHandsShownStartOneCapturePerRound)
{
    Room4Table t;
    // The faked screen size keeps the captured picture at 16 by 8 whatever the machine running the
    // test has. The unary plus turns the captureless lambda into a plain function pointer.
    gametest::FakedCall<"OrvexEngine.Screen::get_width()", int32_t()> width{ +[] { return int32_t(16); } };
    gametest::FakedCall<"OrvexEngine.Screen::get_height()", int32_t()> height{ +[] { return int32_t(8); } };
    t.Seat(0, "ann", 100.0);
    const std::string hands = "\"points\":[5],\"cards1\":[1],\"cards2\":[2]";
    t.Command(L::kRoomCmdTurnsDone, hands);
    t.Command(L::kRoomCmdTurnsDone, hands);
    EXPECT_TRUE(t.room->revealDone);
    EXPECT_TRUE(t.seats[0]->labelledMarkers[0]->get_activeSelf());
    EXPECT_FALSE(t.room->seatedPanel->get_activeSelf());
    // The two runs lie on either side of the delay: 1.5 seconds is short of two, and 3.0 in total
    // is past it. An immediate capture would fail the first check, and a second one the check
    // after.
    t.Run(1.5);
    EXPECT_TRUE(t.room->captures.empty()) << "the capture waits two seconds";
    t.Run(1.5);
    EXPECT_EQ(t.room->captures.size(), 1u) << "twice in one round starts one capture";
    // The command that opens a round also clears revealDone; without that the following hands
    // command would start no capture.
    t.Command(L::kRoomCmdNewRound, "\"dealerSeatNumber\":4,\"entries\":[\"\"],\"seatAmountTexts\":[\"\"]");
    EXPECT_FALSE(t.room->revealDone);
    t.Command(L::kRoomCmdTurnsDone, hands);
    t.Run(3.0);
    EXPECT_EQ(t.room->captures.size(), 2u) << "a new round allows the next";
}

// The history is a list with a fixed limit. A new texture goes in at the front, and the one pushed
// off the back is destroyed as well as forgotten, so textures don't pile up.
TEST(RoomController4, CapturesKeepTheFiveNewestNewestFirst)
{
    Room4Table t;
    // Holding all six textures here lets the test ask about the dropped one after the room has let
    // go of it.
    std::vector<ScriptRef<api::Texture2D>> made;
    for (int32_t i = 0; i < 6; ++i)
    {
        made.push_back(api::Texture2D::New(2, 2));
        t.room->OnCaptured(made.back().Get());
    }
    // An ASSERT and not an EXPECT, because the loop below indexes five entries and must not run on
    // a shorter list.
    ASSERT_EQ(t.room->captures.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(t.room->captures[i].Get(), made[5 - i].Get());
    EXPECT_TRUE(api::Object::op_Implicit(made[1].Get()));
    // Destruction takes effect with the frame, so one has to pass before the dropped texture tests
    // as gone. DestroyImmediate below needs no such wait.
    t.scope.Frame(0.02);
    EXPECT_FALSE(api::Object::op_Implicit(made[0].Get())) << "the capture the history drops is destroyed";
    ScriptRef<api::Texture2D> gone = api::Texture2D::New(2, 2);
    api::Object::DestroyImmediate(gone.Get());
    t.room->OnCaptured(gone.Get());
    EXPECT_EQ(t.room->captures.front().Get(), made[5].Get()) << "a destroyed texture changes nothing";
}

// The seat named in the command is the one that paid; the figure appears at the dealer's seat,
// index 3 here. The running total keeps the sign of each amount: 100 + (-30) = 70.
TEST(RoomController4, CollectionsAddUpOnTheDealersPopupWhateverTheirSign)
{
    Room4Table t;
    t.Command(L::kRoomCmdSeatCollected, "\"seatNumber\":1,\"amount\":100");
    t.Command(L::kRoomCmdSeatCollected, "\"seatNumber\":2,\"amount\":-30");
    EXPECT_EQ(Room4Table::Shown(t.seats[3]->payoutText), "70");
    EXPECT_TRUE(t.seats[3]->resultObject->get_activeSelf());
    EXPECT_EQ(t.room->dealerTotal, 70.0);
}

// The dealer seat moves between rounds: each popup's caption says what its figure is as it is
// written, whichever seat the scene first made the house's.
TEST(RoomController4, APayoutIsCaptionedPaidAndTheDealersTotalCollectedWhereverTheDealerSits)
{
    Room4Table t;
    // BankerSeat is static and outlives the table, so a changed value would carry over into the
    // following tests. The local struct puts it back in its destructor, which also runs when a
    // check ends the test early.
    const int32_t saved = RoomController4::BankerSeat;
    struct Restore
    {
        int32_t seat;
        ~Restore() { RoomController4::BankerSeat = seat; }
    } restore{ saved };
    RoomController4::BankerSeat = 5;
    // The text key the caption shows (the test's text table is not loaded, so every text reads alike).
    auto caption = [&](int32_t seat) {
        ScriptRef<LocalizedText> text =
            t.seats[size_t(seat)]->resultObject->get_transform()->Find(ScriptStringNew("Caption").Get())->get_gameObject()->GetComponent<LocalizedText>();
        return ScriptStringToUtf8(text->Key.Get());
    };
    // Collected from seat 1, the 100 lands on the dealer's popup at index 5. The payout after it
    // goes to the named seat, index 3, which must read as paid although the dealer sits there in
    // other tests.
    t.Command(L::kRoomCmdSeatCollected, "\"seatNumber\":1,\"amount\":100");
    t.Command(L::kRoomCmdSeatPaid, "\"seatNumber\":4,\"amount\":600"); // seat index 3: the scene's house seat
    EXPECT_EQ(caption(5), Room4Literals::kCollectedCaption);
    EXPECT_EQ(caption(3), Room4Literals::kPaidCaption);
    EXPECT_EQ(Room4Table::Shown(t.seats[5]->payoutText), "100");
    EXPECT_EQ(Room4Table::Shown(t.seats[3]->payoutText), "600");
}

// Runs one and the same message through the table modes, so that any difference in the labels
// comes from the mode and the local player's seat.
TEST(RoomController4, BalancesFollowTheTableMode)
{
    // Carries both forms of balance at once: a field for each seat and a list by seat index. Mode
    // 2 reads the fields and groups the thousands, so balance5 "6666" shows as "6,666" for a
    // player at index 5 and balance3 as "4,444" for the dealer. Mode 3 takes entry 1 of the list,
    // "20", for index 1.
    const std::string perSeat = "\"balance0\":\"1111\",\"balance1\":\"2222\",\"balance2\":\"3333\",\"balance3\":\"4444\",\"balance4\":\"5555\","
                                "\"balance5\":\"6666\",\"balance6\":\"7777\",\"balance7\":\"8888\",\"balances\":[\"10\",\"20\",\"30\"]";
    struct Case
    {
        const char* name;
        int32_t mode;
        int32_t seat; // -1: standing
        std::string balance;
        std::string seat5;
        std::string dealer;
        std::string seat1;
    };
    const Case cases[] = {
        { "mode 2 standing: the dealer only", 2, -1, "", "", "4,444", "" },
        { "mode 2 at seat 5", 2, 5, "6,666", "6,666", "4,444", "" },
        { "mode 3: the list by seat", 3, 5, "", "", "", "20" },
        { "another mode: nothing", 1, 5, "", "", "", "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Room4Table t(c.mode);
        if (c.seat >= 0)
            t.Seat(c.seat, "ann", 10.0);
        // Sitting down writes the stake to the seat's label, so the three watched labels are
        // blanked to make an empty one mean that the command wrote nothing.
        for (int32_t i : { 1, 3, 5 })
            t.seats[size_t(i)]->amountLabel->set_text(scriptapitest::Text("").Get());
        LogCapture logs;
        t.Command(L::kRoomCmdBalances, perSeat);
        EXPECT_EQ(Errors(logs), 0u);
        EXPECT_EQ(Room4Table::Shown(t.room->balanceText), c.balance);
        EXPECT_EQ(Room4Table::Shown(t.seats[5]->amountLabel), c.seat5);
        EXPECT_EQ(Room4Table::Shown(t.seats[3]->amountLabel), c.dealer);
        EXPECT_EQ(Room4Table::Shown(t.seats[1]->amountLabel), c.seat1);
    }
}

// Mode 3 works on the figure already shown at the seat, while mode 1 shows the bet without moving
// chips. The two blocks each build their own table, so no display carries over.
TEST(RoomController4, BetsAndCommittedBetsShowByMode)
{
    {
        // Mode 3 takes a committed bet off the seat's shown amount.
        Room4Table t(3);
        t.seats[1]->amountLabel->set_text(scriptapitest::Text("500").Get());
        // Entry 0 has no name and is passed over; entry 1 is bob's, so the label goes from 500 to
        // 500 - 200 = 300.
        t.Command(L::kRoomCmdBetsCommitted, "\"amounts\":[0,200],\"playerNames\":[\"\",\"bob\"]");
        EXPECT_EQ(Room4Table::Shown(t.seats[1]->amountLabel), "300");
        EXPECT_TRUE(t.seats[1]->hasBet);
        EXPECT_TRUE(t.room->handDealView->get_gameObject()->get_activeSelf());
    }
    {
        // Another mode moves no chips but still shows the stack with the bet; the own bet is the
        // last bet and leaves the shown amount less the bet as the balance.
        Room4Table t(1);
        t.Seat(2, "ann", 800.0);
        // The last bet is global and may hold a value from an earlier test; clearing it makes the
        // 150 below proof that this command set it.
        Game::GlobalSettings::lastBetAmount = 0.0;
        // Seat 3 reads bets[2], which is 150. Ann sits at that index, so the balance becomes 800 -
        // 150 = 650, and the chip stack still has no children.
        t.Command(L::kRoomCmdPlayerBet, "\"seatNumber\":3,\"bets\":[0,0,150]");
        EXPECT_TRUE(t.seats[2]->betLabel->get_activeSelf());
        EXPECT_EQ(Room4Table::FirstChildText(t.seats[2]->betLabel), "150");
        EXPECT_EQ(t.seats[2]->chipStack->get_transform()->get_childCount(), 0);
        EXPECT_EQ(Game::GlobalSettings::lastBetAmount, 150.0);
        EXPECT_EQ(Room4Table::Shown(t.room->balanceText), "650");
        EXPECT_FALSE(Local()->GetOption2());
    }
}

// A failure while placing one seat's chips must stay with that command: the error count remains at
// one when the next seat bets, and that seat gets its label and chips.
TEST(RoomController4, ABetOnASeatWithoutChipLooksEndsWithOneError)
{
    Room4Table t(2);
    t.seats[2]->chipSprites = nullptr; // a layout without the seat's chip looks
    LogCapture logs;
    t.Command(L::kRoomCmdPlayerBet, "\"seatNumber\":3,\"bets\":[0,0,150]");
    // Time has to run before the count is read, so that an error raised later in the placing is
    // counted too.
    t.Run(0.5);
    EXPECT_EQ(Errors(logs), 1u) << "the chip placing's null-reference error ends the command";
    // Another seat's bet goes on as before.
    t.Command(L::kRoomCmdPlayerBet, "\"seatNumber\":2,\"bets\":[0,90]");
    t.Run(0.5);
    EXPECT_EQ(Errors(logs), 1u);
    EXPECT_EQ(Room4Table::FirstChildText(t.seats[1]->betLabel), "90");
    EXPECT_GT(t.seats[1]->chipStack->get_transform()->get_childCount(), 0) << "its chips are placed";
}

// Start depends on state set before it, namely the table mode, BankerSeat and the joined room, so
// each block prepares these first and then calls it.
TEST(RoomController4, StartPlacesTheDealerMarkerByModeAndASixPlaceTableLosesTwoSeats)
{
    {
        Room4Table t(2);
        // A value other than the expected 3 is set first, so the check shows that Start itself
        // puts the dealer at index 3 in mode 2.
        RoomController4::BankerSeat = 6;
        t.room->Start();
        EXPECT_EQ(RoomController4::BankerSeat, 3);
        EXPECT_FALSE(t.room->dealerMarker->get_activeSelf()) << "mode 2 leaves the marker as the screen has it";
    }
    {
        Room4Table t(3);
        RoomController4::BankerSeat = 5;
        // The room must be entered before Start, because Start reads its number of places to
        // decide whether seats are removed.
        Room4Table::EnterRoom("6");
        t.room->Start();
        EXPECT_TRUE(t.room->dealerMarker->get_activeSelf());
        // These are the coordinates that SeatMarkerPosition gives for index 5, so in mode 3 Start
        // uses the BankerSeat it finds.
        EXPECT_EQ(t.room->dealerMarker->get_transform()->get_localPosition(), api::Vector3(735.0f, -46.0f, 0.0f));
        t.scope.Frame(0.02);
        EXPECT_FALSE(api::Object::op_Implicit(t.room->seats[0].Get()));
        EXPECT_FALSE(api::Object::op_Implicit(t.room->seats[4].Get()));
        // The handler and the round's end skip the pruned seats.
        LogCapture logs;
        // The message still carries eight entries although indexes 0 and 4 are gone. The remaining
        // seats keep their indexes, so the last one reads entry 7, "8", and dealerSeatNumber 2
        // becomes index 1.
        t.Command(L::kRoomCmdNewRound, "\"dealerSeatNumber\":2,\"entries\":[\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\",\"h\"],"
                                       "\"seatAmountTexts\":[\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\",\"8\"]");
        EXPECT_EQ(Room4Table::Shown(t.seats[7]->amountLabel), "8");
        EXPECT_EQ(RoomController4::BankerSeat, 1);
        // The room's opening skips a registered player at a pruned seat, or at a number past the
        // seats, and goes on to its later steps (the room's text).
        for (const int32_t number : { 0, 9 })
        {
            auto player = std::make_shared<Game::PlayerInfo>("pruned" + std::to_string(number));
            player->SetNumber(number);
            Game::PlayerRegistry::GetInstance()->AddPlayer(player);
        }
        Game::NetworkEvents::GetInstance()->RoomCaption = "Six places";
        t.room->RestoreTable();
        EXPECT_EQ(Errors(logs), 0u);
        EXPECT_EQ(Room4Table::Shown(t.room->roomInfoText), "Six places");
        t.Command(L::kRoomCmdRoundOver);
        t.Run(0.1);
        EXPECT_EQ(Errors(logs), 0u);
        EXPECT_FALSE(t.seats[7]->cards[0]->get_activeSelf());
    }
}

// Removal needs three things together: a room state, a joined room and a place count that reads as
// exactly 6. White space around the number is accepted, but "6x" is refused, and a count that
// can't be read leaves all eight seats without an error.
TEST(RoomController4, OnlyASixPlaceStateOfTheJoinedRoomPrunesTwoSeats)
{
    struct Case
    {
        const char* name;
        bool state;
        const char* seatCount;
        bool joined;
        bool pruned;
    };
    const Case cases[] = {
        { "six places", true, "6", true, true },           { "six with white space", true, " 6 ", true, true },
        { "eight places", true, "8", true, false },        { "no room joined", true, "6", false, false },
        { "no room state", false, "6", true, false },      { "not a number", true, "six", true, false },
        { "a number and more", true, "6x", true, false },  { "empty", true, "", true, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Room4Table t;
        Room4Table::EnterRoom(c.seatCount, c.joined);
        // The state is dropped after entering, so this case has a joined room without its state,
        // unlike the case where no room is joined.
        if (!c.state)
            Game::NetworkEvents::GetInstance()->RoomInfo.reset();
        LogCapture logs;
        t.room->PruneSeats();
        // The seats are destroyed with the frame; checked before it, they would still count as
        // present.
        t.scope.Frame(0.02);
        EXPECT_EQ(Errors(logs), 0u);
        // The removed seats are indexes 0 and 4, which the commands call seats 1 and 5. The others
        // are checked as well, so a shift of the list would be noticed.
        for (int32_t i = 0; i < 8; ++i)
            EXPECT_EQ(api::Object::op_Implicit(t.room->seats[size_t(i)].Get()), !(c.pruned && (i == 0 || i == 4))) << i;
    }
}

TEST(RoomController4, TheRestoreShowsTheRulesWithTheRoomStateAndTheCaptionAlways)
{
    namespace G = Game;
    // The expected text is built from the same keys and separator as the room's own, so the test
    // holds in any language and with no text table loaded.
    const std::string rules = G::Localization::Get(R4::kRulesLine1Key) + R4::kRulesSeparator + G::Localization::Get(R4::kRulesLine2Key) +
                              R4::kRulesSeparator + G::Localization::Get(R4::kRulesLine3Key) + R4::kRulesSeparator +
                              G::Localization::Get(R4::kRulesLine4Key);
    // The lobby's jackpot, kept from before the room opened, put back when the test ends.
    struct Jackpot
    {
        // The default member initializer runs before the constructor's body, so the old jackpot is
        // saved before the new one overwrites it.
        double kept = G::GlobalSettings::jackpot;
        Jackpot() { G::GlobalSettings::jackpot = 1250000.0; }
        ~Jackpot() { G::GlobalSettings::jackpot = kept; }
    } jackpot;
    for (const bool state : { true, false })
    {
        SCOPED_TRACE(state);
        Room4Table t;
        if (state)
            Room4Table::EnterRoom("8");
        G::NetworkEvents::GetInstance()->RoomCaption = "Tiles at seven";
        LogCapture logs;
        t.room->RestoreTable();
        EXPECT_EQ(Errors(logs), 0u);
        EXPECT_EQ(Room4Table::Shown(t.room->rulesText), state ? rules : "");
        EXPECT_EQ(Room4Table::Shown(t.room->roomLabelText), state ? R4::kRoomLabelText : "");
        EXPECT_EQ(Room4Table::Shown(t.room->roomInfoText), "Tiles at seven");
        // No pot before the table tells one: the lobby's jackpot read as this table's pot. The
        // first total counts up from nothing.
        EXPECT_EQ(Room4Table::Shown(t.room->potText), "");
        t.Command(L::kRoomCmdPotTotal, "\"amountText\":\"945\"");
        EXPECT_EQ(Errors(logs), 0u);
        // The pot counts up over several frames; a hundred frames of 0.02 make two seconds, enough
        // for the final figure to stand.
        for (int frame = 0; frame < 100; ++frame)
            t.scope.Frame(0.02);
        EXPECT_EQ(Room4Table::Shown(t.room->potText), "945");
        // The settled round's empty pot shows no figure (a bare "0" stood at the felt's middle
        // until the next deal), mid-count or after; the next total counts up from nothing.
        t.Command(L::kRoomCmdPotTotal, "\"amountText\":\"0\"");
        for (int frame = 0; frame < 100; ++frame)
        {
            t.scope.Frame(0.02);
            // Checked in each frame and not just at the end, since a count down from 945 would
            // show figures in between. ASSERT stops at the first bad frame instead of reporting up
            // to a hundred.
            ASSERT_EQ(Room4Table::Shown(t.room->potText), "") << "frame " << frame;
        }
        // The amount arrives as text with a thousands separator, and after the count the label
        // shows it in the same form.
        t.Command(L::kRoomCmdPotTotal, "\"amountText\":\"1,600\"");
        for (int frame = 0; frame < 100; ++frame)
            t.scope.Frame(0.02);
        EXPECT_EQ(Room4Table::Shown(t.room->potText), "1,600");
        EXPECT_EQ(Errors(logs), 0u);
    }
}

// The room state supplies the limits that the buy-in panel needs, so the same tap is tried with
// and without it. The panel is registered in both runs, which leaves the state as the only
// difference.
TEST(RoomController4, AFreeSeatInModeThreeOpensTheBuyInOnlyWithTheRoomState)
{
    for (const bool state : { true, false })
    {
        SCOPED_TRACE(state);
        Room4Table t(3);
        ScriptRef<Game::UIPanel> buyIn = t.Child("BuyIn", nullptr)->AddComponent<Game::UIPanel>();
        buyIn->panelId = R4::kBuyInPanel;
        // Marked as loaded, the panel can open at once, without its view having to be loaded
        // first.
        buyIn->state = int32_t(Game::PanelState::Loaded); // the panel's view is in the scene
        Game::UIManager::GetInstance()->RegisterPanel(buyIn.Get());
        if (state)
            Room4Table::EnterRoom("8", true, 1000.0, 5000.0, 100.0);
        LogCapture logs;
        if (state)
            t.room->SeatClicked(2);
        else
            EXPECT_ANY_THROW(t.room->SeatClicked(2)) << "without the room's limits the tap ends with the null-reference error";
        EXPECT_EQ(Errors(logs), 0u);
        EXPECT_EQ(Game::UIManager::GetInstance()->IsPanelOpen(R4::kBuyInPanel), state);
        EXPECT_FALSE(Game::UIManager::GetInstance()->IsLoadingShown()) << "nothing is sent";
        // The manager is shared by both runs and by other tests. A panel left open here would make
        // the second run find it open.
        Game::UIManager::GetInstance()->openPanels.clear();
    }
}

// Each thing the end of the round has to reset is first given a value it would not have at rest,
// so no check can pass by default.
TEST(RoomController4, TheRoundsEndClearsEverySeatAndReturnsItsChipsToThePool)
{
    Room4Table t;
    t.Seat(1, "bob", 100.0);
    t.room->RestoreTable();
    // Two chips from the same pool are placed under different parents, one at a seat and one in a
    // bet row, because both places have to be emptied. The pool is then asked whether it has them
    // back.
    ScriptRef<api::Transform> chip = t.SpawnChip(1);
    ScriptRef<api::Transform> rowChip = t.pool->Spawn(t.chipPrefab->get_transform().Get(), t.room->betRows[0]->chipContainer->get_transform().Get());
    for (const ScriptRef<api::GameObject>& card : { t.seats[1]->cards[0], t.seats[1]->cards[1] })
    {
        card->SetActive(true);
        card->set_name(scriptapitest::Text("Dealt").Get());
        card->get_transform()->set_localScale(api::Vector3(2.0f, 2.0f, 2.0f));
    }
    // The reset goes by the registry and not by the stored name: bob is registered and keeps his
    // seat display, while this name has no player behind it and is cleared.
    t.seats[6]->storedName = "gone"; // nobody registered holds it
    t.room->revealDone = true;
    LogCapture logs;
    t.Command(L::kRoomCmdRoundOver);
    t.Run(0.1);
    EXPECT_EQ(Errors(logs), 0u);
    EXPECT_FALSE(t.room->revealDone);
    Game::SeatView& seat = *t.seats[1];
    EXPECT_EQ(scriptapitest::Utf8(seat.cards[0]->get_name()), R4::kCardImage1Name);
    // The cards get their fixed names back along with their scale, so what was done to them in one
    // round doesn't reach the next.
    EXPECT_EQ(scriptapitest::Utf8(seat.cards[1]->get_name()), R4::kCardImage2Name);
    for (const ScriptRef<api::GameObject>& card : { seat.cards[0], seat.cards[1] })
    {
        EXPECT_FALSE(card->get_activeSelf());
        EXPECT_EQ(card->get_transform()->get_localScale(), api::Vector3(1.0f, 1.0f, 1.0f));
    }
    EXPECT_TRUE(t.pool->IsDespawned(chip.Get()));
    EXPECT_TRUE(t.pool->IsDespawned(rowChip.Get()));
    // An index of -1 marks a bet row that is not in use; the row is hidden together with that
    // change.
    EXPECT_EQ(t.room->betRows[0]->index, -1);
    EXPECT_FALSE(t.room->betRows[0]->get_gameObject()->get_activeSelf());
    EXPECT_EQ(seat.storedName, "bob");
    EXPECT_EQ(t.seats[6]->storedName, "") << "a seat nobody holds is reset";
}

// The button is recognised by the name of the object selected in the event system, so renaming a
// button object in the scene changes what it does.
TEST(RoomController4, RoutedButtonsRunByNameAndASeatButtonNeedsANumber)
{
    Room4Table t(1);
    ScriptRef<api::EventSystems::EventSystem> events = t.scope.MakeObject("Events")->AddComponent<api::EventSystems::EventSystem>();
    struct Case
    {
        const char* name;
        bool firstOption;
    };
    // The seat names fail in three ways: letters after the prefix, nothing after it, and a
    // negative number. Like the unknown name, each must end without an error and without touching
    // the options.
    const Case cases[] = {
        { "OptionButton1", true },
        { "SeatButtonx", false },
        { "SeatButton", false },
        { "SeatButton-1", false },
        { "Nothing", false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Switched off before each case, or the first case's result would still stand in those
        // that expect false.
        t.toggles[0]->set_isOn(false);
        ScriptRef<api::GameObject> selected = t.Child(c.name, nullptr);
        events->SetSelectedGameObject(selected.Get(), nullptr);
        LogCapture logs;
        t.room->RunSelectedButton();
        EXPECT_EQ(Errors(logs), 0u);
        EXPECT_EQ(t.toggles[0]->get_isOn(), c.firstOption);
    }
}

// The room's own top bar (its balance plate, the info bubble, the sound switch) takes the player
// header's place: left on, the header would lie over them; the lobby gives it back.
TEST(RoomController4, TheRoomHidesThePlayerHeaderTheLobbyShowsItAgain)
{
    Room4Table t(2);
    Game::UIManager* manager = Game::UIManager::GetInstance();
    ScriptRef<api::GameObject> bar = t.scope.MakeObject("HeaderBar");
    ScriptRef<api::GameObject> balance = t.scope.MakeObject("Balance");
    manager->headerObject1 = bar;
    manager->headerObject2 = balance;
    // The header objects are assigned before Start, because Start is what hides them; hung in
    // later, they would stay visible.
    t.room->Start();
    EXPECT_FALSE(bar->get_activeSelf()) << "the header's bar";
    EXPECT_FALSE(balance->get_activeSelf()) << "the header's balance";
    manager->ShowPlayerHeader(true);
    EXPECT_TRUE(bar->get_activeSelf());
    EXPECT_TRUE(balance->get_activeSelf());
    // The manager outlives this test's objects, so its references to them are emptied here.
    manager->headerObject1 = ScriptRef<api::GameObject>();
    manager->headerObject2 = ScriptRef<api::GameObject>();
}

// The handlers belong to the session's client, which outlives the room. One left behind would be
// called for a room that is gone, and a doubled one would handle each reply twice.
TEST(RoomController4, OpeningAndLeavingTheRoomTwiceLeavesOneHandlerOfEachKind)
{
    Room4Table t;
    LegacyEventHandlers& handlers = Game::SessionManager::GetInstance()->GetClient().Handlers();
    // The room is taken down first, so that the counts read below are the state without its
    // handlers, whatever the table's setup had registered.
    t.room->OnDestroy();
    const size_t replies = handlers.ExtensionResponse().Count();
    const size_t chats = handlers.RoomMessage().Count();
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        t.room->Start();
        // The second Start without a leave in between must not add another handler; the counts
        // still have to be one above the base.
        t.room->Start();
        EXPECT_EQ(handlers.ExtensionResponse().Count(), replies + 1);
        EXPECT_EQ(handlers.RoomMessage().Count(), chats + 1);
        t.room->OnDestroy();
        EXPECT_EQ(handlers.ExtensionResponse().Count(), replies);
        EXPECT_EQ(handlers.RoomMessage().Count(), chats);
    }
}

// These lookups are plain functions of their argument and need no table. Indexes 8 and -1 lie just
// outside the eight seats and give the zero position instead of failing.
TEST(RoomController4Tables, MarkerPlacesChipSpotsAndFaceNames)
{
    struct Case
    {
        int32_t seat;
        api::Vector3 marker;
        api::Vector3 spot;
    };
    const Case cases[] = {
        { 0, { -348, 246, 0 }, { 232, -32, 0 } }, { 2, { -708, -46, 0 }, { 220, 50, 0 } }, { 3, { -344, -164, 0 }, { 232, 126, 0 } },
        { 5, { 735, -46, 0 }, { -220, 50, 0 } },  { 7, { 374, 246, 0 }, { -232, -32, 0 } }, { 8, { 0, 0, 0 }, { 0, 0, 0 } },
        { -1, { 0, 0, 0 }, { 0, 0, 0 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seat);
        EXPECT_EQ(Game::SeatMarkerPosition(c.seat), c.marker);
        EXPECT_EQ(Game::BetChipSpotB(c.seat), c.spot);
    }
    EXPECT_EQ(Game::Room4FaceName(0), Game::CardFaceName(0));
    EXPECT_EQ(Game::Room4FaceName(28), Game::CardFaceName(28)) << "no card is a member";
    // Codes past the known cards, on either side, fall back to the number itself as text: 29
    // becomes "29" and -5 becomes "-5".
    EXPECT_EQ(Game::Room4FaceName(29), "29");
    EXPECT_EQ(Game::Room4FaceName(-5), "-5");
}
} // namespace roomcontroller4tests
