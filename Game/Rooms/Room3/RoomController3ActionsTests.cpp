// Room controller 3's table restore and the player's actions: what the restore puts on the seats
// (names, amounts, the card chain, the bust marker and the won hands) and the texts; where a card
// face goes; the seat, turn and button requests only when they may be sent; the keys; the sound
// button; the seat refreshes.
#include "Game/Rooms/Room3/Testing/Room3Table.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Literals/SharedLiterals.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LocalizationTable.h"
#include "Game/Services/SoundController.h"
#include "Game/Tables/Effects/DealSteps.h"
#include "UI/EventSystem/EventSystem.h"

#include <gtest/gtest.h>

namespace roomcontroller3actionstests
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace R3 = Game::Room3Literals;
using room3testing::Errors;
using room3testing::Room3Table;

// The local player of the registry is the same object RestoreTable changes, so a test can set his
// amount or number here and read the result back after the call.
Game::LocalPlayerInfo* Local() { return Game::PlayerRegistry::GetInstance()->GetLocalPlayer(); }
// A running count on a shared controller. The tests note it before an action and compare the
// difference, since earlier steps may already have played something.
int32_t SoundsPlayed() { return Game::SoundController::GetInstance()->played; }

// The table with a card atlas: every face of the deck and the hidden card, each its own sprite.
struct DealtTable : Room3Table
{
    // PlaceCard looks a face up by its name under cardFaces and places nothing when the name is
    // absent, so a test that expects cards needs this atlas built first.
    DealtTable()
    {
        // Codes 0 to 51 get a face. Code 52 gets none under its own name, which is why it places
        // nothing at a player's seat; at the dealer's seat PlaceCard asks for the hidden card's
        // name instead.
        for (int32_t code = 0; code < 52; ++code)
            Face(Game::dealsteps::DealtFaceName(code));
        Face(GameLiterals::DealEffects::ChildHiddenCardFace);
    }
    void Face(const std::string& name)
    {
        // A new sprite for each face makes the sprite pointer identify the face, so comparing
        // pointers is enough to tell which card was placed.
        Child(name, room->cardFaces.Get())->AddComponent<ui::Image>()->set_sprite(api::NewScriptObject<api::Sprite>().Get());
    }
    // The name must be one the constructor added: the result of Find is used without a check.
    api::Sprite* FaceSprite(const std::string& name)
    {
        return room->cardFaces->get_transform()->Find(scriptapitest::Text(name.c_str()).Get())->template GetComponent<ui::Image>()->get_sprite().Get();
    }
    // The placed cards of a seat: their sprites and x positions, in order.
    std::vector<std::pair<api::Sprite*, float>> Cards(int32_t seat)
    {
        // Reads the row in child order, which is the order PlaceCard added the cards. The x
        // position is taken with the sprite because it depends on how many cards stood in the row
        // at that moment.
        std::vector<std::pair<api::Sprite*, float>> cards;
        api::Transform* row = seats[size_t(seat)]->cardRowA->get_transform().Get();
        for (int32_t i = 0; i < row->get_childCount(); ++i)
        {
            ScriptRef<api::Transform> card = row->GetChild(i);
            cards.emplace_back(card->GetComponent<ui::Image>()->get_sprite().Get(), card->get_localPosition().x);
        }
        return cards;
    }
    // Puts the player into the registry alone and leaves the seat view untouched, so whatever the
    // seat shows afterwards was written by RestoreTable. The amount goes into Amount2, the one the
    // restore prints on the seat.
    void Register(const std::string& name, int32_t seat, double amount)
    {
        auto player = std::make_shared<Game::PlayerInfo>(name);
        player->SetNumber(seat);
        player->SetAmount2(amount);
        Game::PlayerRegistry::GetInstance()->AddPlayer(player);
    }
};

// Gives the name of a face. Inside DealtTable the member of the same name hides this one and adds
// a face instead; the tests below, being outside the struct, get this one.
std::string Face(int32_t code) { return Game::dealsteps::DealtFaceName(code); }

// Puts a table with the limit lines' texts in place of the current one, which it returns.
std::shared_ptr<Game::IndexedCollectionBase> UseLimitTexts()
{
    // The current table is global, so the caller keeps the returned one and puts it back at its
    // end; otherwise later tests would read these two lines as their texts.
    std::shared_ptr<Game::IndexedCollectionBase> texts = Game::Localization::CurrentTable;
    auto table = std::make_shared<Game::LocalizationTable>();
    // The rows fill just the first text column, the one language 0 reads. The {0} takes the limit
    // in thousands, so 5000 becomes "Minimum bet 5K".
    table->LoadText(std::string("key,a,b,c,d,e,f,g,h\n") + R3::kMinBetKey + ",Minimum bet {0}K\n" + R3::kMaxBetKey + ",Maximum bet {0}K\n");
    Game::Localization::CurrentTable = table;
    Game::Localization::CurrentLanguage = 0;
    return texts;
}

// One restore covers the history, the limits, five seated players in different states, a number
// past the seats and the local texts. Each player's column in SeatCards, HandValueTexts and
// ResultTexts is his seat index.
TEST(RoomController3Restore, TheRoundUnderWayComesBackOnTheSeatsAndTexts)
{
    DealtTable t;
    const std::shared_ptr<Game::IndexedCollectionBase> texts = UseLimitTexts();
    auto settings = std::make_shared<Game::RoomSettings>();
    settings->FirstLow = 5000.0;
    settings->FirstHigh = 200000.0;
    settings->Finished = true;
    // By seat index: bob at 0 holds 10, 23 (then no card); the dealer at 3 shows the hidden card
    // and 30, then 52 ends the chain though a card follows; cy at 5 has no second card; dee at 6
    // is bust; eve at 7 holds three cards and beats the dealer.
    settings->SeatCards = {
        { 10, 52, 52, 52, 52, 30, 1, 2 },
        { 23, 52, 52, 30, 52, 52, 3, 4 },
        { 52, 52, 52, 52, 52, 52, 52, 5 },
        { 52, 52, 52, 9, 52, 52, 52, 52 },
    };
    // By seat index: bob 13, the dealer 18, dee 22, eve 20. Dee's total is above the dealer's on
    // purpose, so that only the bust marker keeps her from being shown as a winner.
    settings->HandValueTexts = { "13", "", "", "18", "", "", "22", "20" };
    settings->ResultTexts = { "", "", "", "", "", "", R3::kSeatBustMarker, "" };
    Game::NetworkEvents::GetInstance()->Settings = settings;
    Game::NetworkEvents::GetInstance()->RoomCaption = "Table seven";
    // Half of five is 2 in whole numbers, so the first text takes entries 0 and 1 and the second
    // takes entries 2 and 3. Entry 4 is never reached.
    Game::GlobalSettings::infoPairs = { "a", "b", "c", "d", "e" };
    // A jackpot other than zero makes the later check of an empty pot text mean something: the
    // restore must not carry this figure over.
    Game::GlobalSettings::jackpot = 12500.0;
    Local()->SetAmount(4200.0);
    // A seat number left from before, so that the reset to -1 can be seen.
    Local()->SetNumber(2);
    t.Register("bob", 0, 1500.0);
    t.Register("dealer", 3, 0.0);
    t.Register("cy", 5, 700.0);
    t.Register("dee", 6, 800.0);
    t.Register("eve", 7, 900.0);
    // With eight seat views, index 9 makes PresentSeat answer null and the loop moves on.
    // SeatAtIndex would raise the index error here, and the check for an empty error log would
    // fail.
    t.Register("far", 9, 100.0); // past the room's seats: nothing
    // RestoreTable appends its lines to the text already on the history labels, so both must start
    // empty for an exact comparison.
    t.room->historyFirstText->set_text(scriptapitest::Text("").Get());
    t.room->historySecondText->set_text(scriptapitest::Text("").Get());
    LogCapture logs;
    t.room->RestoreTable();
    EXPECT_EQ(Errors(logs), 0u);

    EXPECT_EQ(Room3Table::Shown(t.room->historyFirstText), "a\nb\n") << "five entries: two lines each, the fifth not shown";
    EXPECT_EQ(Room3Table::Shown(t.room->historySecondText), "c\nd\n");
    EXPECT_EQ(Room3Table::Shown(t.room->minBetText), "Minimum bet 5K");
    EXPECT_EQ(Room3Table::Shown(t.room->maxBetText), "Maximum bet 200K");
    EXPECT_EQ(Local()->GetNumber(), -1) << "the local player enters standing";

    EXPECT_EQ(Room3Table::Shown(t.seats[0]->nameLabel), "bob");
    EXPECT_EQ(Room3Table::Shown(t.seats[0]->amountLabel), "1,500");
    EXPECT_EQ(t.seats[0]->storedName, "bob");
    EXPECT_TRUE(t.seats[0]->occupiedMarker->get_activeSelf());
    EXPECT_FALSE(t.seats[0]->sitButton->get_activeSelf());
    using Cards = std::vector<std::pair<api::Sprite*, float>>;
    // PlaceCard counts the row after adding the card and shifts x by 40 * n - 80: the first card
    // (n = 1) lands at -40, the second (n = 2) at 0.
    EXPECT_EQ(t.Cards(0), (Cards{ { t.FaceSprite(Face(10)), -40.0f }, { t.FaceSprite(Face(23)), 0.0f } }));
    // PlaceCard answers false for the hidden card, yet the chain must go on to the 30 in the
    // second list. The 52 in the third list stops it, so the 9 in the fourth is not placed.
    EXPECT_EQ(t.Cards(3), (Cards{ { t.FaceSprite(GameLiterals::DealEffects::ChildHiddenCardFace), -40.0f }, { t.FaceSprite(Face(30)), 0.0f } }))
        << "the dealer's 52 is the hidden card; a 52 further on ends the chain";
    // Cy's column begins 30, 52. The 30 is not placed either: a lone first card does not count as
    // a hand.
    EXPECT_TRUE(t.Cards(5).empty()) << "no second card: no card at all";
    // Column 7 reads 2, 4, 5, 52, so three cards are placed before the chain ends.
    EXPECT_EQ(t.Cards(7).size(), 3u);

    // The popup needs three things at once: the round finished, a total above the dealer's and no
    // bust marker. Its figure stays empty because the restore knows no payout.
    EXPECT_TRUE(t.seats[7]->resultObject->get_activeSelf()) << "20 beats the dealer's 18";
    EXPECT_EQ(Room3Table::Shown(t.seats[7]->payoutText), "");
    EXPECT_FALSE(t.seats[6]->resultObject->get_activeSelf()) << "a bust seat wins nothing though its total is higher";
    EXPECT_FALSE(t.seats[0]->resultObject->get_activeSelf()) << "13 does not beat 18";

    EXPECT_EQ(Room3Table::Shown(t.room->potText), "") << "the lobby's jackpot shown as the table's pot before any total came";
    EXPECT_EQ(Room3Table::Shown(t.room->roomInfoText), "Table seven");
    EXPECT_EQ(Room3Table::Shown(t.room->balanceText), "4,200");
    EXPECT_EQ(Room3Table::Shown(t.room->playerNameText), "ann");
    // The jackpot and the text table are globals that outlive this table, so both are set back by
    // hand.
    Game::GlobalSettings::jackpot = 0.0;
    Game::Localization::CurrentTable = texts;
}

// A seat restored into the round under way had its bet placed before the player came, and no
// bet reply tells it any more: its payout shows no gain ("won" with the stake in it read as a
// win of the whole payout), nor does the house's badge; a bet reply that does come later tells
// the stake again.
TEST(RoomController3Restore, ASeatRestoredIntoTheRoundShowsNoGainItCannotTell)
{
    namespace L = Game::RoomLiterals;
    // The same payout is sent in both cases; what differs is whether the stake became known
    // between the restore and the payout.
    struct Case
    {
        const char* name;
        bool betReplyAfter;
        std::string figure;
    };
    const Case cases[] = { { "no bet reply after the restore", false, "" }, { "the committed bets after it", true, "1,000" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DealtTable t;
        auto settings = std::make_shared<Game::RoomSettings>();
        settings->FirstLow = 100.0;
        settings->FirstHigh = 1000.0;
        // Bob's column 4 holds 10, 23, then the lists end. The hand matters: RestoreTable marks a
        // stake unknown (NaN) only after PlaceSeatCards has answered true for the seat.
        settings->SeatCards = { { 52, 52, 52, 52, 10, 52, 52, 52 }, { 52, 52, 52, 52, 23, 52, 52, 52 } };
        Game::NetworkEvents::GetInstance()->Settings = settings;
        t.Register("bob", 4, 5000.0);
        t.room->RestoreTable();
        ASSERT_EQ(t.Cards(4).size(), 2u);
        if (c.betReplyAfter)
        {
            // The amounts are by seat index, so index 4 gives bob a stake of 1000 in place of the
            // NaN.
            t.Command(L::kRoomCmdBetsCommitted, "\"playerNames\":[\"\",\"\",\"\",\"\",\"bob\",\"\",\"\",\"\"],\"amounts\":[0,0,0,0,1000,0,0,0]");
        }
        // Seat numbers in replies count from 1, so 5 is index 4. The amount is the whole payout,
        // stake included: 2000 less the known 1000 gives "1,000", while an unknown stake leaves
        // the figure empty.
        t.Command(L::kRoomCmdSeatPaid, "\"seatNumber\":5,\"amount\":2000");
        EXPECT_EQ(Room3Table::Shown(t.seats[4]->payoutText), c.figure);
        EXPECT_EQ(Room3Table::Shown(t.seats[3]->payoutText), "") << "the house's loss is no gain either";
    }
}

// The limit lines show thousands with the quotient's own decimals: a table from 100 to 2,500
// shows "0.1K" and "2.5K", not a minimum of "0K".
TEST(RoomController3Restore, LimitsUnderAThousandOrBetweenThousandsKeepTheirDecimals)
{
    // The quotients are 100 / 1000 = 0.1 and 2500 / 1000 = 2.5; rounding to whole thousands would
    // lose both.
    DealtTable t;
    const std::shared_ptr<Game::IndexedCollectionBase> texts = UseLimitTexts();
    auto settings = std::make_shared<Game::RoomSettings>();
    settings->FirstLow = 100.0;
    settings->FirstHigh = 2500.0;
    settings->Finished = true;
    Game::NetworkEvents::GetInstance()->Settings = settings;
    t.room->RestoreTable();
    EXPECT_EQ(Room3Table::Shown(t.room->minBetText), "Minimum bet 0.1K");
    EXPECT_EQ(Room3Table::Shown(t.room->maxBetText), "Maximum bet 2.5K");
    Game::Localization::CurrentTable = texts;
}

// RestoreTable must hold without settings: it skips the history and limits, and in the seat loop
// it tests the settings before reading SeatCards, so a seat gets its name and amount but no cards.
TEST(RoomController3Restore, WithoutTheRoomsSettingsOnlyThePlayersAndTextsComeBack)
{
    DealtTable t;
    t.Register("bob", 4, 300.0);
    // A marker text: if it is still there afterwards, the limit line was not written at all.
    t.room->minBetText->set_text(scriptapitest::Text("before").Get());
    LogCapture logs;
    t.room->RestoreTable();
    EXPECT_EQ(Errors(logs), 0u);
    EXPECT_EQ(Room3Table::Shown(t.seats[4]->amountLabel), "300");
    EXPECT_TRUE(t.Cards(4).empty());
    EXPECT_EQ(Room3Table::Shown(t.room->minBetText), "before");
}

// The room a test chose (as the creation form's answer fills the shared settings: a name and
// its limits) goes with that test's scope: a later test's table, with no room chosen, restores
// only its players and texts.
TEST(RoomController3Restore, TheRoomAnEarlierTestChoseGoesWithItsScope)
{
    {
        // The inner braces end this scope before the next table is built, so the test sees what is
        // left of the chosen room once its scope is gone. Settings that stayed would replace the
        // marker text below with a limit line.
        gametest::GameScope earlier;
        auto chosen = std::make_shared<Game::RoomSettings>();
        chosen->Name = "N";
        chosen->FirstLow = 1000.0;
        chosen->FirstHigh = 2000.0;
        Game::NetworkEvents::GetInstance()->Settings = chosen;
    }
    DealtTable t;
    t.room->minBetText->set_text(scriptapitest::Text("before").Get());
    t.room->RestoreTable();
    EXPECT_EQ(Room3Table::Shown(t.room->minBetText), "before");
}

// PlaceCard answers false in two different situations: the hidden card, which is placed, and a
// missing face, where nothing is placed. The cases therefore state the answer and the face apart.
TEST(RoomController3Restore, APlacedCardTakesItsFaceNameAndPlace)
{
    struct Case
    {
        const char* name;
        int32_t code;
        int32_t seat;
        bool show;
        bool answer;
        std::string face; // empty: nothing placed
    };
    const Case cases[] = {
        { "a card", 0, 0, true, true, Face(0) },
        { "the last card of the deck, hidden", 51, 4, false, true, Face(51) },
        { "no card at the dealer's seat", 52, 3, true, false, GameLiterals::DealEffects::ChildHiddenCardFace },
        { "no card at a player's seat", 52, 0, true, false, "" },
        { "a code past the deck", 60, 0, true, false, "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DealtTable t;
        // With one card in the row the new one is n = 2, which fixes both its name suffix and its
        // x: 40 * 2 - 80 = 0.
        t.Child("Card1", t.seats[size_t(c.seat)]->cardRowA.Get()); // a card already in the row
        EXPECT_EQ(t.room->PlaceCard(c.code, c.seat, c.show), c.answer);
        api::Transform* row = t.seats[size_t(c.seat)]->cardRowA->get_transform().Get();
        // The face is looked up before the card is created, so a missing face leaves the row as it
        // was and no blank card behind.
        ASSERT_EQ(row->get_childCount(), c.face.empty() ? 1 : 2);
        if (c.face.empty())
            continue;
        ScriptRef<api::Transform> card = row->GetChild(1);
        EXPECT_EQ(scriptapitest::Utf8(card->get_gameObject()->get_name()), std::string(R3::kCardObjectPrefix) + "2");
        EXPECT_EQ(card->get_localPosition().x, 0.0f);
        EXPECT_EQ(card->GetComponent<ui::Image>()->get_sprite().Get(), t.FaceSprite(c.face));
        // A card placed hidden still joins the row as an inactive child, so it keeps its place and
        // counts towards the position of the next one.
        EXPECT_EQ(card->get_gameObject()->get_activeSelf(), c.show);
    }
}

// Rank is the code modulo 13. Codes 0 and 13 both give 0; in 5, 7, 44 the last gives 44 - 39 = 5
// and pairs with the first, though they are not neighbours. One code or none is no pair.
TEST(RoomController3Restore, APairIsTwoCodesOfOneRank)
{
    struct Case
    {
        std::vector<int32_t> codes;
        bool pair;
    };
    const Case cases[] = { { { 0, 13 }, true }, { { 0, 1 }, false }, { { 5, 7, 44 }, true }, { { 9 }, false }, { {}, false } };
    for (const Case& c : cases)
        EXPECT_EQ(Game::RoomController3::HasPairRank(c.codes), c.pair) << ::testing::PrintToString(c.codes);
}

// The loading overlay stands for a sent request, as these methods show it just before sending. The
// click sound tells the guards apart: SitDown plays it before its checks, the two turn methods
// after theirs.
TEST(RoomController3Actions, TheSeatAndTurnRequestsGoOnlyWhenTheyMay)
{
    struct Case
    {
        const char* name;
        int32_t seat;       // the local player's seat, -1 standing
        bool targetTaken;   // the seat asked for shows a player
        int32_t sitAt;      // the seat index SitDown is given
        bool sitSent;       // the overlay shows for the reply
        bool turnSent;
    };
    // SitDown does not ask whether the local player is seated; it goes by the target's sit button
    // and occupied marker. The seated row therefore relies on those two refusing seat 5.
    const Case cases[] = {
        { "standing, a free seat", -1, false, 5, true, false },
        { "standing, a taken seat", -1, true, 5, false, false },
        { "past the seats", -1, false, 8, false, false },
        { "a negative seat", -1, false, -1, false, false },
        { "seated", 0, false, 5, false, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Room3Table t;
        if (c.seat >= 0)
            t.Seat(c.seat, "ann", 100.0);
        if (c.targetTaken)
            t.Seat(5, "bob", 100.0);
        Game::UIManager* ui = Game::UIManager::GetInstance();
        // The overlay is shared, so it is hidden before each step; otherwise one left showing
        // would pass for a new request.
        ui->HideLoading(true);
        const int32_t before = SoundsPlayed();
        t.room->SitDown(c.sitAt);
        EXPECT_EQ(SoundsPlayed(), before + 1) << "the click plays in every case";
        EXPECT_EQ(ui->IsLoadingShown(), c.sitSent);
        ui->HideLoading(true);
        const int32_t beforeTurn = SoundsPlayed();
        t.room->SendTurnAction();
        // Both turn requests run before the check. The overlay alone could not tell one from two,
        // but each plays its click once, so the count of 2 shows that both went through.
        t.room->SendEndTurn();
        EXPECT_EQ(ui->IsLoadingShown(), c.turnSent);
        EXPECT_EQ(SoundsPlayed(), beforeTurn + (c.turnSent ? 2 : 0)) << "standing plays no sound";
    }
}

// The first six cases call RunSelectedButton directly to test the routing by name; the last four
// go through Update with a key, to test which keys may trigger it.
TEST(RoomController3Actions, TheSelectedButtonRunsByItsNameAndKeysRunItOnlyInKeyMode)
{
    struct Case
    {
        const char* name;
        const char* selected;
        bool keyMode;
        int32_t key; // 0: the button is run directly
        bool soundToggled;
        bool sat; // the free seat 5 is asked for (the overlay shows)
    };
    const Case cases[] = {
        { "the sound button", Game::Room1Literals::kButtonNames[1], false, 0, true, false },
        { "the idle button", Game::Room1Literals::kButtonNames[2], false, 0, false, false },
        { "seat button 5", "SeatButton5", false, 0, false, true },
        { "a seat button without a number", "SeatButtonx", false, 0, false, false },
        { "seat button -1 (no seat)", "SeatButton-1", false, 0, false, false },
        { "another name", "Unknown", false, 0, false, false },
        { "a letter in key mode", "SeatButton5", true, 97, false, true },
        { "an arrow in key mode", "SeatButton5", true, 273, false, false },
        { "Escape in key mode", "SeatButton5", true, 27, false, false },
        { "a letter without key mode", "SeatButton5", false, 97, false, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Room3Table t;
        ScriptRef<api::EventSystems::EventSystem> events = t.scope.MakeObject("Events")->AddComponent<api::EventSystems::EventSystem>();
        t.scope.Frame(0.02);
        Game::GlobalSettings::inputFlag = c.keyMode;
        // Effects start on, so a run of the sound button shows as effectsOn turning false.
        t.room->effectsOn = true;
        events->SetSelectedGameObject(t.scope.MakeObject(c.selected).Get());
        Game::UIManager::GetInstance()->HideLoading(true);
        const int32_t soundsBefore = SoundsPlayed();
        if (c.key == 0)
            t.room->RunSelectedButton();
        else
        {
            // The key goes down for one frame and is released in the next. Update is not called by
            // hand here; the frames drive it.
            t.keys.input.SetKeyState(c.key, true);
            t.scope.Frame(0.02);
            t.keys.input.SetKeyState(c.key, false);
            t.scope.Frame(0.02);
        }
        EXPECT_EQ(!t.room->effectsOn, c.soundToggled);
        EXPECT_EQ(Game::UIManager::GetInstance()->IsLoadingShown(), c.sat);
        if (std::string(c.selected) == "SeatButton-1")
        {
            // SitDown clicks even for an index it refuses, so silence proves that the name was
            // dropped earlier, in the button routing.
            EXPECT_EQ(SoundsPlayed(), soundsBefore) << "no seat: not even the click";
        }
    }
}

// Two presses from the on state cover both directions, and the icons, the flag and the stored text
// must agree after each. Storing the effects must not touch the music entry.
TEST(RoomController3Actions, TheSoundButtonFlipsTheIconsAndKeepsTheSetting)
{
    Room3Table t;
    Game::CredentialStore* store = Game::CredentialStore::GetInstance();
    // A copy of the whole map, put back at the end, since the store is shared with other tests.
    const auto saved = store->values;
    store->values[Game::PreferenceSlot::EffectsOn] = "True";
    store->values[Game::PreferenceSlot::MusicOn] = "True";
    t.room->effectsOn = true;
    for (bool on : { false, true })
    {
        SCOPED_TRACE(on);
        t.room->ToggleSound();
        EXPECT_EQ(t.room->effectsOn, on);
        EXPECT_EQ(t.room->soundOnIcon->get_activeSelf(), on);
        EXPECT_EQ(t.room->soundOffIcon->get_activeSelf(), !on);
        EXPECT_EQ(store->values[Game::PreferenceSlot::EffectsOn], on ? "True" : "False");
        EXPECT_EQ(store->values[Game::PreferenceSlot::MusicOn], "True") << "the music keeps its own setting";
    }
    store->values = saved;
}

// UpdateSeatBets starts a count towards the new bet, so the stack's text is checked once the count
// is over. A zero bet also ends with the stack hidden and its chips destroyed.
TEST(RoomController3Actions, SeatBetsCountToTheAmountsAndAZeroBetClearsTheStack)
{
    struct Case
    {
        const char* name;
        std::string before; // the stack's text
        double main;
        double seat;
        bool stackShown;
        std::string stack;
    };
    const Case cases[] = {
        { "a bet from nothing", "", 2500.0, 700.0, true, "2,500" },
        { "a bet grows", "1,000", 3000.0, 400.0, true, "3,000" },
        { "no bet", "1,000", 0.0, 900.0, false, "0" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Room3Table t;
        t.Seat(4, "bob", 1000.0);
        // One chip on the stack beforehand shows whether the clearing step ran: it must survive a
        // bet above zero and go with a zero bet.
        t.Child("Chip", t.seats[4]->chipStack.Get());
        t.seats[4]->betLabel->SetActive(!c.before.empty());
        // The amount's text sits two levels below the label, on the first child of its first
        // child.
        t.seats[4]->betLabel->get_transform()->GetChild(0)->GetChild(0)->GetComponent<ui::Text>()->set_text(scriptapitest::Text(c.before.c_str()).Get());
        t.room->UpdateSeatBets(4, c.main, c.seat);
        // Three seconds let the count finish; read straight after the call, the text could still
        // be on its way, as from "1,000" to "3,000".
        t.Run(3.0);
        EXPECT_EQ(t.seats[4]->betLabel->get_activeSelf(), c.stackShown);
        EXPECT_EQ(Room3Table::StackText(t.seats[4]->betLabel), c.stack);
        EXPECT_EQ(Room3Table::Shown(t.seats[4]->amountLabel), Game::GameUtility::FormatNumber(c.seat));
        // The seat amount must reach the registry as well as the label, since RestoreTable and
        // others read the player's amount from there.
        EXPECT_EQ(Game::PlayerRegistry::GetInstance()->FindPlayerByNumber(4)->GetAmount2(), c.seat);
        EXPECT_EQ(t.seats[4]->chipStack->get_transform()->get_childCount(), c.stackShown ? 1 : 0);
    }
}

TEST(RoomController3Actions, SeatNamesComeBackButForPlayersWhoseFirstOptionIsSet)
{
    Room3Table t;
    t.Seat(0, "bob", 100.0);
    t.Seat(4, "cy", 100.0);
    t.Seat(6, "ann", 100.0);
    // The same marker text on the three labels tells a label that was written again from one left
    // alone.
    for (int32_t seat : { 0, 4, 6 })
        t.seats[size_t(seat)]->nameLabel->set_text(scriptapitest::Text("shown").Get());
    // Longer than the registry's "bob", so the label shows that the name comes from the seat's
    // stored name, cut to 8 characters.
    t.seats[0]->storedName = "bob-the-builder";
    // With this option set the refresh passes the seat by, so cy's label keeps the marker text.
    Game::PlayerRegistry::GetInstance()->FindPlayerByName("cy")->SetOption1(true);
    t.room->RefreshSeatNames();
    EXPECT_EQ(Room3Table::Shown(t.seats[0]->nameLabel), Game::GameUtility::TruncateText("bob-the-builder", 8));
    EXPECT_EQ(Room3Table::Shown(t.seats[4]->nameLabel), "shown");
    EXPECT_EQ(Room3Table::Shown(t.seats[6]->nameLabel), "ann") << "the seated local player's own seat";
}
} // namespace roomcontroller3actionstests
