// The second table variant's command handlers on a table built in code: the table state, the
// sit-down result's texts by code, seat and stack events, actions, turns, pots, shown cards,
// options and the showdown's three kinds of winner, and the replies a handler cannot use (one
// line, the command skipped).
#include "Game/Literals/TablePokerScreenLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LocalizationTable.h"
#include "Game/Services/SoundController.h"
#include "Game/Shared/TableBuyInPanel.h"
#include "Game/UIFramework/Core/UIPanel.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Slider.h"
#include "Game/Tables/PokerScreen/Testing/TableViewsTestSupport.h"
#include "Game/Tables/Shared/Testing/HeaderBalanceProbe.h"
#include "Game/Tables/PokerScreen/TopUpPanel.h"
#include "Game/UIFramework/Components/NamedToggleItem.h"
#include "UI/Controls/Toggle.h"
#include "Runtime/Testing/LogCapture.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"

#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

#include <functional>

namespace tablecommandhandlerstests
{
namespace lit = GameLiterals::TableViews;
using Game::TableViews::PlayingCard;
using Game::TableViews::SeatModel;
using tableviewstest::Table2;

// Packs a card the way the replies carry it: the suit in the hundred-thousands, the rank below.
// Code(1, 14) is 100014 and Code(4, 13) is 400013. The table state test shows that an ace is sent
// as rank 14 but stored as rank 1. Ranks must stay below 100000 to keep the suit readable.
constexpr int32_t Code(int32_t suit, int32_t rank)
{
    return suit * 100000 + rank;
}

// A reply with its code and, when given, its reply data.
TypedObjectRef Reply(int32_t code, TypedObjectRef data = nullptr, const char* message = nullptr)
{
    // Without data the reply-data key is left out altogether, which the handlers treat differently
    // from an empty object: Reply(0) is the "without data" case that logs a line, while an empty
    // object for a player action is passed over in silence. The message key is likewise put only
    // when a text is given.
    TypedObjectRef reply = TypedObject::NewInstance();
    reply->PutInt(lit::kKeyResultCode, code);
    if (message != nullptr)
        reply->PutText(lit::kKeyMessage, std::string(message));
    if (data)
        reply->PutObject(lit::kKeyReplyData, data);
    return reply;
}

// Builds one seat entry, used both inside a table state's player list and as the whole data of a
// sit-down result. The cards key is present only when codes are passed, so a player without cards
// is one whose entry lacks the key, not one with an empty array. The display name is deliberately
// sent empty, which makes the model fall back to the player name.
TypedObjectRef Player(int32_t seat, const std::string& name, double chips, std::vector<int32_t> cards = {})
{
    TypedObjectRef entry = TypedObject::NewInstance();
    entry->PutInt(lit::kKeySeat, seat);
    entry->PutText(lit::kKeyPlayerName, name);
    entry->PutText(lit::kKeyDisplayName, std::string());
    entry->PutText(lit::kKeyAvatar, std::string("a/" + name));
    entry->PutDouble(lit::kKeyChips, chips);
    if (!cards.empty())
        entry->PutIntArray(lit::kKeyCards, cards);
    return entry;
}

// Takes the entries by value and adds them in order, so a test can rely on the position of a
// player or winner in the array.
TypedArrayRef List(std::vector<TypedObjectRef> entries)
{
    TypedArrayRef list = TypedArray::NewInstance();
    for (TypedObjectRef& entry : entries)
        list->AddObject(entry);
    return list;
}

// The fill function runs before this returns and is not kept, so a lambda may capture its caller's
// locals by reference.
TypedObjectRef Data(std::function<void(TypedObject&)> fill)
{
    TypedObjectRef data = TypedObject::NewInstance();
    fill(*data);
    return data;
}

// A table state: six seats, table 44, buy-ins 1000 to 5000, stake 50, dealer seat 2, the players.
TypedObjectRef TableState(std::vector<TypedObjectRef> players)
{
    return Data([&](TypedObject& d) {
        d.PutText(lit::kKeyTableName, std::string("river"));
        d.PutInt(lit::kKeyTurnTime, 15);
        d.PutInt(lit::kKeySeatCount, 6);
        d.PutInt(lit::kKeyTableNumber, 44);
        d.PutDouble(lit::kKeyMinBuyIn, 1000);
        d.PutDouble(lit::kKeyMaxBuyIn, 5000);
        d.PutDouble(lit::kKeyStake, 50);
        d.PutInt(lit::kKeyDealerSeat, 2);
        d.PutArray(lit::kKeyPlayers, List(std::move(players)));
    });
}

// Returns the live record, so a value read after a command is the one the handler wrote. Seats
// count from 1. The pointer is dereferenced unchecked, so the seat has to be one that the table
// was given with Seats.
SeatModel& SeatOf(Table2& table, int32_t seat)
{
    return *table.model->SeatRecord(seat);
}

// A showdown of pot 1 whose one winner is paid without showing cards.
void ShowdownWithoutCards(Table2& table, int32_t seat, double won)
{
    TypedObjectRef winner = TypedObject::NewInstance();
    winner->PutInt(lit::kKeySeat, seat);
    winner->PutDouble(lit::kKeyWon, won);
    table.controller->OnCommand(std::string(lit::kCmdShowdown), Reply(0, Data([&](TypedObject& d) {
                                    d.PutInt(lit::kKeyPotIndex, 1);
                                    d.PutArray(lit::kKeyWinners, List({ winner }));
                                })));
}

// Sends a full state to an empty table. The local player is the one named dana throughout these
// tests: GetLocalStack gives seat 1's 1500 here, and tables seating only erin report no local
// player.
TEST(Table2Handlers, TheTableStateSeatsThePlayersAndStoresTheTablesLimits)
{
    Table2 table;
    table.Seats(6);
    // The overlay is put up first so that its absence at the end is the handler's doing and not
    // the starting condition.
    table.ui->ShowLoading(false, true);
    TypedObjectRef data = TableState({ Player(1, "dana", 1500, { Code(1, 14), Code(2, 10) }), Player(2, "erin", 2200) });
    // The jackpots travel as an object nested in the state, and the model keeps them as a list in
    // the order A, B, C.
    TypedObjectRef jackpots = TypedObject::NewInstance();
    jackpots->PutDouble(lit::kKeyJackpotA, 10);
    jackpots->PutDouble(lit::kKeyJackpotB, 20);
    jackpots->PutDouble(lit::kKeyJackpotC, 30);
    data->PutObject(lit::kKeyJackpots, jackpots);
    table.controller->OnCommand(std::string(lit::kCmdTableState), Reply(0, data));
    EXPECT_EQ(table.model->minBuyIn, 1000);
    EXPECT_EQ(table.model->maxBuyIn, 5000);
    EXPECT_EQ(table.model->stake, 50);
    EXPECT_EQ(table.model->seatCount, 6);
    EXPECT_EQ(table.model->turnTime, 15.0f);
    EXPECT_EQ(table.model->jackpotAmounts, (std::vector<double>{ 10, 20, 30 }));
    EXPECT_EQ(SeatOf(table, 1).playerName, "dana");
    EXPECT_EQ(SeatOf(table, 1).displayName, "dana") << "an empty display name is the player name";
    EXPECT_EQ(SeatOf(table, 1).state, 2);
    EXPECT_EQ(SeatOf(table, 1).stack, 1500);
    // The codes 100014 and 200010 are unpacked here: rank 14 becomes rank 1, so the ace of suit 1
    // is stored as { 1, 1 }, while rank 10 of suit 2 stays as sent.
    EXPECT_EQ(SeatOf(table, 1).Cards(), (Game::TableViews::CardList{ PlayingCard{ 1, 1 }, PlayingCard{ 2, 10 } }));
    EXPECT_EQ(SeatOf(table, 2).playerName, "erin");
    EXPECT_TRUE(SeatOf(table, 2).Cards().empty()) << "no codes, no cards";
    EXPECT_EQ(table.model->GetLocalStack(), 1500);
    EXPECT_FALSE(table.ui->IsLoadingShown());
}

// What the table state, the dealer's move, a chat line and a deal show on the table's screen.
TEST(Table2Handlers, TheTableStateAndItsPushesShowOnTheScreen)
{
    namespace api = OrvexEngine;
    // This variant of the fixture has seat views and a screen as well as the model, so the test
    // can read labels and positions. The labels and anchors the handlers write to are attached by
    // hand below, before the first command.
    tableviewstest::Table2Screen table(6, true);
    table.Seats(6);
    ScriptRef<api::GameObject> button = table.scope.MakeObject("DealerButton");
    table.screen->dealerButton = button->get_transform();
    table.screen->numberText = table.scope.MakeObject("Number")->AddComponent<api::UI::Text>();
    table.screen->infoText = table.scope.MakeObject("Info")->AddComponent<api::UI::Text>();
    table.screen->captionText = table.scope.MakeObject("Caption")->AddComponent<api::UI::Text>();
    // The anchors are spaced 10 apart by seat number, so the button's x tells which seat it stands
    // at: 20 is seat 2 and 30 is seat 3.
    for (int32_t seat = 1; seat <= 6; ++seat)
    {
        table.Seat(seat)->dealerAnchor = table.scope.MakeObject("Anchor")->get_transform();
        table.Seat(seat)->dealerAnchor->set_position(api::Vector3(float(seat * 10), 5.0f, 0.0f));
        table.Seat(seat)->nameLabel = table.scope.MakeObject("Name")->AddComponent<api::UI::Text>();
        table.Seat(seat)->chatLabel = table.scope.MakeObject("Chat")->AddComponent<api::UI::Text>();
    }
    // A label that has not been written may hold a null string, which is read here as empty text
    // so that a failed expectation reports a difference instead of crashing.
    const auto text = [](api::UI::Text* label) { return label->get_text() ? ScriptStringToUtf8(label->get_text().Get()) : std::string(); };
    TypedObjectRef data = TableState({ Player(1, "dana", 1500), Player(3, "erin", 2200) });
    // The limits are a nested object of their own, separate from the state's minimum and maximum
    // buy-in, and feed the caption line. The values include 1000 and 5000 so that the thousands
    // separator is covered too.
    TypedObjectRef limits = TypedObject::NewInstance();
    limits->PutDouble(lit::kKeyLimitA, 10);
    limits->PutDouble(lit::kKeyLimitB, 20);
    limits->PutDouble(lit::kKeyLimitC, 1000);
    limits->PutDouble(lit::kKeyLimitD, 5000);
    data->PutObject(lit::kKeyLimits, limits);
    table.controller->OnCommand(std::string(lit::kCmdTableState), Reply(0, data));
    // Twenty frames of 0.02 make 0.4 seconds, after which the dealer button is expected at its
    // anchor and the lines are read.
    table.scope.Frames(20, 0.02);
    // The lines as drawn (from their first letter to their last): the rules line ends with its
    // last limit, no separator left dangling after it.
    const auto drawn = [&text](api::UI::Text* label) {
        const std::string shown = text(label);
        // For a label of spaces or nothing both searches give npos. The check on the next line
        // returns an empty string then, because substr with a start of npos would throw.
        const size_t first = shown.find_first_not_of(' '), last = shown.find_last_not_of(' ');
        return first == std::string::npos ? std::string() : shown.substr(first, last - first + 1);
    };
    EXPECT_EQ(drawn(table.screen->captionText.Get()), "LIMITS 10 / 20 / 1,000 / 5,000");
    // The same limits are written in two styles: the caption spells out 1,000 and 5,000, while
    // this line shortens the buy-ins to 1K and 5K. The table name arrives in lower case and is
    // shown in capitals.
    EXPECT_EQ(drawn(table.screen->infoText.Get()), "RIVER   50 STAKE   BUY-IN 1K - 5K");
    EXPECT_TRUE(table.screen->IsDealerButtonShown());
    EXPECT_NEAR(button->get_transform()->get_position().x, 20.0f, 1e-3) << "at seat 2's dealer anchor";
    EXPECT_EQ(text(table.screen->numberText.Get()), std::string(lit::kScreenNumberPrefix) + "44");
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the line begins with the table name without any leading space, which the trimmed comparison
    // above would have hidden.
    EXPECT_EQ(text(table.screen->infoText.Get()).rfind("RIVER", 0), 0u) << text(table.screen->infoText.Get());
    EXPECT_EQ(text(table.Seat(3)->nameLabel.Get()), "erin");
    // Only the views of seats with a player are active after the state, so four of the six are
    // switched off.
    for (int32_t seat = 1; seat <= 6; ++seat)
        EXPECT_EQ(table.Seat(seat)->get_gameObject()->get_activeSelf(), seat == 1 || seat == 3) << "seat " << seat;

    // The move is a push of its own with nothing but the seat. The button has to travel from seat
    // 2's x of 20 to seat 3's x of 30.
    table.controller->OnCommand(std::string(lit::kCmdDealerMoved), Reply(0, Data([](TypedObject& d) { d.PutInt(lit::kKeyDealerSeat, 3); })));
    table.scope.Frames(20, 0.02);
    EXPECT_NEAR(button->get_transform()->get_position().x, 30.0f, 1e-3);

    table.controller->OnCommand(std::string(lit::kCmdChat), Reply(0, Data([](TypedObject& d) {
                                    d.PutInt(lit::kKeySeat, 3);
                                    d.PutText(lit::kKeyChatText, std::string("nice hand"));
                                })));
    EXPECT_EQ(text(table.Seat(3)->chatLabel.Get()), "nice hand");

    // Without a dealer in the scene the dealt cards show at once, face up on their seat.
    table.controller->OnCommand(std::string(lit::kCmdDeal), Reply(0, Data([](TypedObject& d) {
                                    d.PutInt(lit::kKeySeat, 1);
                                    d.PutIntArray(lit::kKeyCards, { Code(1, 14), Code(2, 10) });
                                })));
    EXPECT_EQ(table.Slots(1), (std::vector<std::string>{ "13", "9" }));
}

// A nonzero code with no data is a refusal by the server, not an unusable reply: the user gets its
// message, the overlay goes so that the screen is not left blocked, and no seat is filled.
TEST(Table2Handlers, AFailedTableStateHidesTheOverlayAndShowsTheServersMessage)
{
    Table2 table;
    table.Seats(2);
    table.ui->ShowLoading(false, true);
    table.controller->OnCommand(std::string(lit::kCmdTableState), Reply(7, nullptr, "no such table"));
    EXPECT_FALSE(table.ui->IsLoadingShown());
    EXPECT_EQ(table.ui->messages, std::vector<std::string>{ "no such table" });
    EXPECT_TRUE(SeatOf(table, 1).IsEmpty());
}

// Maps result codes to texts. Codes 3 and -1 stand for the codes without a text of their own,
// which share a common one, with one of them negative so that the fallback is not tied to positive
// numbers.
TEST(Table2Handlers, TheSitDownResultHidesTheOverlayAndShowsEachCodesText)
{
    struct Case
    {
        int32_t code;
        const char* key; // null: success, no text
    };
    const Case cases[] = {
        { 0, nullptr },
        { 4, lit::kLocSitDown4 },
        { 400, lit::kLocSitDown400 },
        { 500, lit::kLocSitDown500 },
        { 501, lit::kLocSitDown501 },
        { 502, lit::kLocSitDown502 },
        { 3, lit::kLocSitDownOther },
        { -1, lit::kLocSitDownOther },
    };
    // Each key's text names the key, so that the texts of two codes differ.
    std::string texts;
    // Builds the table as lines of key and text separated by a comma. Code 0 has no key and is
    // left out, since building a string from a null pointer is undefined. The fallback key is
    // added twice with the same text, which does no harm to the comparison.
    for (const Case& c : cases)
        if (c.key != nullptr)
            texts += std::string(c.key) + "," + c.key + " text\n";
    // Has to stay alive for the whole loop, because the handlers look up their texts while the
    // commands run.
    const gametest::LoadedTexts loadedTexts(texts);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        Table2 table;
        table.Seats(6);
        table.ui->ShowLoading(false, true);
        // The same valid player data goes with the failing codes too. A handler that seated the
        // player before looking at the code would leave dana at seat 4, and the check for no local
        // player in the other branch would catch it.
        table.controller->OnCommand(std::string(lit::kCmdSitDown), Reply(c.code, Player(4, "dana", 2000)));
        EXPECT_FALSE(table.ui->IsLoadingShown());
        if (c.key == nullptr)
        {
            EXPECT_TRUE(table.ui->messages.empty());
            EXPECT_EQ(SeatOf(table, 4).playerName, "dana");
            EXPECT_EQ(table.model->GetLocalStack(), 2000);
        }
        else
        {
            EXPECT_EQ(table.ui->messages, std::vector<std::string>{ std::string(c.key) + " text" });
            EXPECT_FALSE(table.model->HasLocalPlayer());
        }
    }
}

// Runs the handlers that must stop at a nonzero code. Each gets a fresh table, because the message
// list is compared as a whole and would otherwise collect the texts of earlier commands.
TEST(Table2Handlers, ErrorCodesShowTheMessageAndChangeNothing)
{
    const char* commands[] = { lit::kCmdSeatRequest, lit::kCmdStandUp, lit::kCmdStackChanged, lit::kCmdTurn, lit::kCmdPots, lit::kCmdCardsShown,
                               lit::kCmdYourOptions, lit::kCmdShowdown, lit::kCmdDealerMoved };
    for (const char* command : commands)
    {
        SCOPED_TRACE(command);
        Table2 table;
        table.Seats(3, { "erin" });
        SeatOf(table, 1).stack = 800;
        table.model->pots = { 90 };
        // The data would have an effect if a handler went on in spite of the code: chips 5 would
        // replace the stack of 800, pots of 5 the 90, the name erin matches seat 1 and would free
        // it, and the seat number would give it the turn. One object covers all the commands, so
        // each finds keys it does not need.
        TypedObjectRef data = Data([](TypedObject& d) {
            d.PutInt(lit::kKeySeat, 1);
            d.PutText(lit::kKeyUserName, std::string("erin"));
            d.PutDouble(lit::kKeyChips, 5);
            d.PutIntArray(lit::kKeyPots, std::vector<int32_t>{ 5 });
        });
        table.controller->OnCommand(std::string(command), Reply(12, data, "not now"));
        EXPECT_EQ(table.ui->messages, std::vector<std::string>{ "not now" });
        EXPECT_EQ(SeatOf(table, 1).playerName, "erin");
        EXPECT_EQ(SeatOf(table, 1).stack, 800);
        EXPECT_FALSE(SeatOf(table, 1).hasTurn);
        EXPECT_EQ(table.model->pots, std::vector<double>{ 90 });
    }
}

TEST(Table2Handlers, SeatAndStackEventsChangeTheirSeatsRecord)
{
    // Names fill the seats from seat 1 upwards, so erin, dana and flo sit at 1, 2 and 3 and seat 4
    // is free.
    Table2 table;
    table.Seats(4, { "erin", "dana", "flo" });
    SeatOf(table, 1).stack = 400;
    auto seatData = [](int32_t seat, const char* user, double chips) {
        return Data([=](TypedObject& d) {
            d.PutInt(lit::kKeySeat, seat);
            d.PutText(lit::kKeyUserName, std::string(user));
            d.PutDouble(lit::kKeyChips, chips);
        });
    };
    // A stand-up names both seat and user, and the two must agree before the seat is emptied. This
    // keeps a message about somebody else from removing the player who sits there now.
    table.controller->OnCommand(std::string(lit::kCmdStandUp), Reply(0, seatData(3, "someone", 0)));
    EXPECT_EQ(SeatOf(table, 3).playerName, "flo") << "another name leaves the seat as it is";
    table.controller->OnCommand(std::string(lit::kCmdStandUp), Reply(0, seatData(3, "FLO", 0)));
    EXPECT_TRUE(SeatOf(table, 3).IsEmpty()) << "the name is compared ignoring case";
    // State 1 is what a freed seat goes back to, together with its emptied name.
    EXPECT_EQ(SeatOf(table, 3).state, 1);
    table.controller->OnCommand(std::string(lit::kCmdStackChanged), Reply(0, seatData(1, "erin", 1250)));
    EXPECT_EQ(SeatOf(table, 1).stack, 1250);
    // A negative stack from the server is stored as 0. The value before it was 1250, so the 0
    // shows that the event was applied and clamped, not ignored.
    table.controller->OnCommand(std::string(lit::kCmdStackChanged), Reply(0, seatData(1, "erin", -30)));
    EXPECT_EQ(SeatOf(table, 1).stack, 0) << "never below 0";
}

// A stand-up refreshes the seats also when its name is not the seat's player's: a free seat's
// plus that had gone with the local player's seat comes back, an occupied seat's view shows.
TEST(Table2Handlers, AStandUpRefreshesTheSeatsWhateverItsName)
{
    tableviewstest::Table2Screen table(3, true);
    // An empty name leaves its seat free, so seat 2 is the gap between two players and no local
    // player is seated.
    table.Seats(3, { "erin", "", "flo" });
    // Everything starts switched off, the anchors as well as the seat views, so whatever is active
    // afterwards was turned on by the refresh. The anchors are pushed in seat order, which puts
    // seat 1 at index 0.
    for (int32_t seat = 1; seat <= 3; ++seat)
    {
        ScriptRef<OrvexEngine::GameObject> anchor = table.scope.MakeObject("Anchor");
        anchor->SetActive(false);
        table.screen->seatAnchors.push_back(anchor);
        table.Seat(seat)->get_gameObject()->SetActive(false);
    }
    const TypedObjectRef data = Data([](TypedObject& d) {
        d.PutInt(lit::kKeySeat, 3);
        d.PutText(lit::kKeyUserName, std::string("someone"));
    });
    table.controller->OnCommand(std::string(lit::kCmdStandUp), Reply(0, data));
    EXPECT_EQ(SeatOf(table, 3).playerName, "flo") << "another name leaves the seat as it is";
    // Index 1 is seat 2. Anchors and seat views are complementary here: the free seat has its
    // anchor on and its view off, and the occupied seats the other way round.
    EXPECT_TRUE(table.screen->seatAnchors[1]->get_activeSelf()) << "the free seat's plus, the local player not seated";
    EXPECT_FALSE(table.screen->seatAnchors[0]->get_activeSelf());
    EXPECT_TRUE(table.Seat(1)->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(table.Seat(3)->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(table.Seat(2)->get_gameObject()->get_activeSelf());
}

// Each action is shown with its sound: the fold's, the chips' for every action that puts chips
// in, none for a check or a shown hand.
TEST(Table2Handlers, APlayerActionPlaysItsSound)
{
    struct Case
    {
        int32_t code; // the server's action code
        int32_t sound; // -1: none
    };
    // Actions 1 and 9 are silent, 4 has the fold's sound, and the remaining six share the chips'
    // sound.
    const Case cases[] = { { 1, -1 }, { 2, lit::kChipsSound }, { 3, lit::kChipsSound }, { 4, lit::kFoldSound }, { 5, lit::kChipsSound },
                           { 6, lit::kChipsSound }, { 7, lit::kChipsSound }, { 8, lit::kChipsSound }, { 9, -1 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        Table2 table;
        table.Seats(2, { "erin", "dana" });
        SeatOf(table, 1).stack = 1000;
        // The sound controller is one instance shared by all the tests, so its counter is not 0 at
        // this point. The last sound is reset, and the plays are counted as a difference from the
        // value noted before the command.
        Game::SoundController* sound = Game::SoundController::GetInstance();
        sound->lastSound = -1;
        const int32_t before = sound->played;
        const TypedObjectRef action = Data([&](TypedObject& d) {
            d.PutInt(lit::kKeyAction, c.code);
            d.PutInt(lit::kKeySeat, 1);
            // An amount is sent only with the actions expected to put chips in; 100 of the seat's
            // 1000 leaves the stack positive. For a silent action the last sound must still be the
            // -1 set above.
            d.PutDouble(lit::kKeyAmount, c.sound == lit::kChipsSound ? 100 : 0);
        });
        table.controller->OnCommand(std::string(lit::kCmdPlayerAction), Reply(0, action));
        EXPECT_EQ(sound->played - before, c.sound < 0 ? 0 : 1);
        EXPECT_EQ(sound->lastSound, c.sound);
    }
}

// The balance is the server's figure for the account: the header follows it too.
TEST(Table2Handlers, TheSeatReplyStoresTheBalanceAndEndsTheRequestInFlight)
{
    Table2 table;
    tabletest::HeaderBalanceProbe header(table.scope);
    table.Seats(4);
    // Tapping the seat starts the request that the reply below answers. It marks the request as
    // pending and remembers seat 3, and the reply must end the first without forgetting the
    // second.
    table.view->RequestSeatAt(3);
    TypedObjectRef data = Data([](TypedObject& d) { d.PutDouble(lit::kKeyBalance, 7200); });
    table.controller->OnCommand(std::string(lit::kCmdSeatRequest), Reply(0, data));
    EXPECT_EQ(table.model->balance, 7200);
    // Comparing with the line the probe builds for 7200 keeps the header's number format out of
    // this test.
    EXPECT_EQ(header.Shown(), header.LineFor(7200.0));
    EXPECT_FALSE(table.view->seatRequestPending);
    EXPECT_EQ(table.view->pendingSeat, 3) << "kept for the buy-in's confirmation";
}

// Follows one betting step through the commands in the order a table sends them: a turn, that
// player's action, the next turn and the local player's options. The order matters, since the
// action is what ends seat 1's turn and the options must leave seat 2's in place.
TEST(Table2Handlers, PlayerActionsTurnsAndOptionsDriveTheSeats)
{
    Table2 table;
    table.Seats(4, { "erin", "dana" });
    SeatOf(table, 1).stack = 1000;
    SeatOf(table, 2).stack = 600;
    auto seatData = [](int32_t seat) { return Data([=](TypedObject& d) { d.PutInt(lit::kKeySeat, seat); }); };
    table.controller->OnCommand(std::string(lit::kCmdTurn), Reply(0, seatData(1)));
    EXPECT_TRUE(SeatOf(table, 1).hasTurn);
    // The server's action number is not the kind the seat stores: 6 arrives and the state becomes
    // 9. The amount of 300 is moved from the stack to the bet, so 1000 becomes 700, the seat's bet
    // 300 and the round's bet 300.
    TypedObjectRef action = Data([](TypedObject& d) {
        d.PutInt(lit::kKeyAction, 6); // the view's kind 9
        d.PutInt(lit::kKeySeat, 1);
        d.PutDouble(lit::kKeyAmount, 300);
    });
    table.controller->OnCommand(std::string(lit::kCmdPlayerAction), Reply(0, action));
    EXPECT_FALSE(SeatOf(table, 1).hasTurn);
    EXPECT_EQ(SeatOf(table, 1).state, 9);
    EXPECT_EQ(SeatOf(table, 1).bet, 300);
    EXPECT_EQ(SeatOf(table, 1).stack, 700);
    EXPECT_EQ(table.model->roundBet, 300);
    table.controller->OnCommand(std::string(lit::kCmdTurn), Reply(0, seatData(2)));
    TypedObjectRef options = Data([](TypedObject& d) {
        d.PutInt(lit::kKeyOption, 1);
        d.PutDouble(lit::kKeyActionAmount, 300);
        d.PutDouble(lit::kKeyRaiseLimitA, 600);
        d.PutDouble(lit::kKeyRaiseLimitB, 1200);
    });
    table.controller->OnCommand(std::string(lit::kCmdYourOptions), Reply(0, options));
    // The options fill the model's three amounts directly. They name no seat, because they are
    // addressed to the local player, who is dana at seat 2.
    EXPECT_EQ(table.model->callAmount, 300);
    EXPECT_EQ(table.model->raiseLimitA, 600);
    EXPECT_EQ(table.model->raiseLimitB, 1200);
    // The turn given to seat 2 survives the options, and seat 1, which has acted, does not get it
    // back.
    EXPECT_TRUE(SeatOf(table, 2).hasTurn);
    EXPECT_FALSE(SeatOf(table, 1).hasTurn);
}

// An object without keys is present data, unlike a missing object, so no line is logged. The
// message "too late" is sent with both codes but shown only for the 5, because a text that comes
// with code 0 is not an error.
TEST(Table2Handlers, APlayerActionWithEmptyReplyDataShowsOnlyAnError)
{
    struct Case
    {
        int32_t code;
        size_t messages;
    };
    for (const Case& c : { Case{ 0, 0 }, Case{ 5, 1 } })
    {
        SCOPED_TRACE(c.code);
        Table2 table;
        table.Seats(2, { "erin" });
        // The turn is set beforehand because an action that was carried out would end it, which
        // makes it a sign that nothing was applied.
        SeatOf(table, 1).hasTurn = true;
        LogCapture log;
        table.controller->OnCommand(std::string(lit::kCmdPlayerAction), Reply(c.code, TypedObject::NewInstance(), "too late"));
        EXPECT_EQ(table.ui->messages.size(), c.messages);
        EXPECT_TRUE(SeatOf(table, 1).hasTurn) << "nothing changes";
        EXPECT_TRUE(log.Entries().empty());
    }
}

TEST(Table2Handlers, PotsAreSetFromTheHighestDownAndTheBetsCleared)
{
    Table2 table;
    table.Seats(3, { "erin", "dana" });
    SeatOf(table, 1).bet = 100;
    // The two states lie on either side of the limit of 10: erin's 6 is an action of the betting
    // round and goes back to 3, while dana's 11 has to outlast the round. The bet and the round's
    // bet start at 100 so that clearing them can be seen.
    SeatOf(table, 1).state = 6;
    SeatOf(table, 2).state = 11;
    table.model->roundBet = 100;
    TypedObjectRef data = Data([](TypedObject& d) { d.PutIntArray(lit::kKeyPots, std::vector<int32_t>{ 500, 200, 50 }); });
    table.controller->OnCommand(std::string(lit::kCmdPots), Reply(0, data));
    EXPECT_EQ(table.model->pots, (std::vector<double>{ 500, 200, 50 }));
    EXPECT_EQ(SeatOf(table, 1).bet, 0);
    EXPECT_EQ(SeatOf(table, 1).state, 3) << "a round's action is reset";
    EXPECT_EQ(SeatOf(table, 2).state, 11) << "kinds above 10 stay";
    EXPECT_EQ(table.model->roundBet, 0);
}

// Each pot's gather sounds its chips into the pot, with bets down or none (a street checked
// round): one gather, and its sound, per pot the message names.
TEST(Table2Handlers, EachPotsGatherPlaysTheGatherSoundWithOrWithoutBets)
{
    for (const double bet : { 100.0, 0.0 })
    {
        SCOPED_TRACE(bet);
        Table2 table;
        table.Seats(3, { "erin", "dana" });
        SeatOf(table, 1).bet = bet;
        Game::SoundController* sound = Game::SoundController::GetInstance();
        sound->lastSound = -1;
        const int32_t before = sound->played;
        // Two pots are named, so two plays are expected in both runs. With a bet of 0 there is
        // nothing to gather, and a handler that skipped the gather for lack of bets would play
        // none.
        TypedObjectRef data = Data([](TypedObject& d) { d.PutIntArray(lit::kKeyPots, std::vector<int32_t>{ 500, 200 }); });
        table.controller->OnCommand(std::string(lit::kCmdPots), Reply(0, data));
        EXPECT_EQ(sound->played - before, 2);
        EXPECT_EQ(sound->lastSound, lit::kGatherBetsSound);
    }
}

// With three codes a seat gets only the third, here { 3, 4 }, and the first two are dropped. With
// two codes both are taken, and the code 0 becomes a card without a value, so the seat still has
// two slots instead of one.
TEST(Table2Handlers, ShownCardsGiveASeatItsThirdCardWhenThereAreMoreThanTwo)
{
    Table2 table;
    table.Seats(3, { "erin", "dana" });
    auto entry = [](int32_t seat, std::vector<int32_t> codes) {
        TypedObjectRef e = TypedObject::NewInstance();
        e->PutInt(lit::kKeySeat, seat);
        e->PutIntArray(lit::kKeyCards, codes);
        return e;
    };
    TypedObjectRef data = Data([&](TypedObject& d) {
        d.PutArray(lit::kKeyPlayers, List({ entry(1, { Code(1, 2), Code(2, 3), Code(3, 4) }), entry(2, { Code(4, 13), 0 }) }));
    });
    table.controller->OnCommand(std::string(lit::kCmdCardsShown), Reply(0, data));
    EXPECT_EQ(SeatOf(table, 1).Cards(), (Game::TableViews::CardList{ PlayingCard{ 3, 4 } }));
    EXPECT_EQ(SeatOf(table, 2).Cards(), (Game::TableViews::CardList{ PlayingCard{ 4, 13 }, std::nullopt }));
}

TEST(Table2Handlers, TheShowdownPaysEachKindOfWinner)
{
    struct Case
    {
        const char* name;
        // Adds what distinguishes this kind to a winner entry that already holds the seat and the
        // amount. The table starts with pots of 500 and 450 and a stack of 1000 for each case, and
        // the fields below are the expected results.
        std::function<void(TypedObject&)> winner; // seat 1, won 400
        std::vector<double> pots;
        double stack;
        size_t cards;
    };
    const std::vector<Case> cases = {
        { "no award only clears the pot", [](TypedObject& w) { w.PutBool(lit::kKeyNoAward, true); }, { 0, 450 }, 1000, 0 },
        { "no hand rank takes the main pot without cards", [](TypedObject&) {}, { 0, 0 }, 1400, 0 },
        { "a shown hand takes what it won from its pot",
          [](TypedObject& w) {
              // The rank and the cards together make this a shown hand. It is paid from pot 2,
              // where the 300 taken leave 150 of 450, while the stack grows by the 400 won. The
              // two figures differ on purpose, so that mixing them up fails the test. The first
              // pot keeps its 500.
              w.PutInt(lit::kKeyHandRank, 3);
              w.PutIntArray(lit::kKeyCards, std::vector<int32_t>{ Code(1, 14), Code(1, 13) });
          },
          { 500, 150 }, 1400, 0 },
    };
    for (const Case& c : cases)
    {
        // The case name does double duty: its first letter chooses the pot index below.
        SCOPED_TRACE(c.name);
        Table2 table;
        table.Seats(3, { "erin", "dana" });
        SeatOf(table, 1).stack = 1000;
        table.model->pots = { 500, 450 };
        TypedObjectRef winner = TypedObject::NewInstance();
        winner->PutInt(lit::kKeySeat, 1);
        winner->PutDouble(lit::kKeyWon, 400);
        c.winner(*winner);
        // Seat 2 did not win and is sent in the list of hands, not among the winners. Its two
        // cards must remain on the seat while the winner's are taken away again.
        TypedObjectRef hand = TypedObject::NewInstance();
        hand->PutInt(lit::kKeySeat, 2);
        hand->PutIntArray(lit::kKeyCards, std::vector<int32_t>{ Code(2, 5), Code(3, 6) });
        TypedObjectRef data = Data([&](TypedObject& d) {
            // The case beginning with "a" is played for pot 2, the others for pot 1. A case that
            // is renamed or added changes its pot with its first letter. The amount taken is sent
            // with every case, yet it plays no part in the first two: those empty pot 1
            // completely, and the one without a hand rank sets the second pot to 0 as well.
            d.PutInt(lit::kKeyPotIndex, c.name[0] == 'a' ? 2 : 1);
            d.PutDouble(lit::kKeyPotTaken, 300);
            d.PutArray(lit::kKeyWinners, List({ winner }));
            d.PutArray(lit::kKeyHands, List({ hand }));
        });
        table.controller->OnCommand(std::string(lit::kCmdShowdown), Reply(0, data));
        EXPECT_EQ(table.model->pots, c.pots);
        EXPECT_EQ(SeatOf(table, 1).stack, c.stack);
        EXPECT_EQ(SeatOf(table, 1).Cards().size(), c.cards) << "winners' cards go with their result";
        EXPECT_EQ(SeatOf(table, 2).Cards().size(), 2u) << "the other hand is shown";
        EXPECT_EQ(SeatOf(table, 2).state, 2) << "the local player's state after the hand";
    }
}

TEST(Table2Handlers, ANewHandClearsPotsBetsAndCards)
{
    Table2 table;
    table.Seats(2, { "erin", "dana" });
    table.model->pots = { 300 };
    SeatOf(table, 1).bet = 40;
    SeatOf(table, 1).hasTurn = true;
    SeatOf(table, 1).AddCard(PlayingCard{ 1, 5 });
    table.ui->ShowLoading(false, true);
    // The command is passed with a null reply, so its handler has to work without touching any
    // data. It clears what belongs to the finished hand and the overlay, but the players stay
    // seated.
    table.controller->OnCommand(std::string(lit::kCmdNewHand), nullptr);
    EXPECT_TRUE(table.model->pots.empty());
    EXPECT_EQ(SeatOf(table, 1).bet, 0);
    EXPECT_FALSE(SeatOf(table, 1).hasTurn);
    EXPECT_TRUE(SeatOf(table, 1).Cards().empty());
    EXPECT_EQ(SeatOf(table, 1).playerName, "erin");
    EXPECT_FALSE(table.ui->IsLoadingShown());
}

// The two amounts treat a failing code differently. The labelled one drops to 0 although the reply
// carries 250, and the counter takes its 9000 in spite of code 2. The first failure has no
// message, so the list holds just the second one's text.
TEST(Table2Handlers, AmountsOfTheTableGoToTheModel)
{
    Table2 table;
    auto amount = [](double value) { return Data([=](TypedObject& d) { d.PutDouble(lit::kKeyAmount, value); }); };
    table.controller->OnCommand(std::string(lit::kCmdLabelledAmount), Reply(0, amount(250)));
    EXPECT_EQ(table.model->labelledAmount, 250);
    table.controller->OnCommand(std::string(lit::kCmdLabelledAmount), Reply(3, amount(250)));
    EXPECT_EQ(table.model->labelledAmount, 0) << "a failure clears it";
    table.controller->OnCommand(std::string(lit::kCmdCounterAmount), Reply(2, amount(9000), "late"));
    EXPECT_EQ(table.model->counterAmount, 9000) << "the message shows and the handler goes on";
    EXPECT_EQ(table.ui->messages, std::vector<std::string>{ "late" });
}

// A reply a handler cannot use logs one line and the command changes nothing.
TEST(Table2Handlers, ARepliesMissingDataOrForeignSeatIsSkippedWithOneLine)
{
    struct Case
    {
        const char* name;
        const char* command;
        TypedObjectRef reply;
        const char* why;
    };
    // Holds valid fields for several commands at once, a matching user name, a well-formed sticker
    // and chips of 50, so that the seat number is the one thing wrong with the reply.
    auto seat = [](int32_t number) {
        return Data([=](TypedObject& d) {
            d.PutInt(lit::kKeySeat, number);
            d.PutText(lit::kKeyUserName, std::string("erin"));
            d.PutText(lit::kKeySticker, std::string("set_wave"));
            d.PutDouble(lit::kKeyChips, 50);
        });
    };
    // The seat numbers lie on both sides of the range of a four-seat table, 0 below and 5 just
    // above. The 1e12 is sent as a double because it does not fit a 32-bit int, and must be
    // rejected, not cut down to some seat. In the table state the valid seat 2 comes before the
    // bad seat 7, so the players have to be checked before the first is seated.
    const std::vector<Case> cases = {
        { "seat reply without data", lit::kCmdSeatRequest, Reply(0), lit::kRejectNoData },
        { "table state without data", lit::kCmdTableState, Reply(0), lit::kRejectNoData },
        { "sit down without data", lit::kCmdSitDown, Reply(0), lit::kRejectNoData },
        { "pots without data", lit::kCmdPots, Reply(0), lit::kRejectNoData },
        { "stack of seat 0", lit::kCmdStackChanged, Reply(0, seat(0)), lit::kRejectSeat },
        { "stack of seat 5 on four seats", lit::kCmdStackChanged, Reply(0, seat(5)), lit::kRejectSeat },
        { "stand up of a far seat", lit::kCmdStandUp, Reply(0, seat(3000000)), lit::kRejectSeat },
        { "turn of seat 1e12", lit::kCmdTurn, Reply(0, Data([](TypedObject& d) { d.PutDouble(lit::kKeySeat, 1e12); })), lit::kRejectSeat },
        { "sit down at seat 9", lit::kCmdSitDown, Reply(0, Player(9, "dana", 100)), lit::kRejectSeat },
        { "table state with a seat 7 player", lit::kCmdTableState,
          Reply(0, Data([](TypedObject& d) { d.PutArray(lit::kKeyPlayers, List({ Player(2, "dana", 100), Player(7, "gus", 100) })); })), lit::kRejectSeat },
        { "sticker without a set", lit::kCmdSticker, Reply(0, Data([](TypedObject& d) {
              // The seat is valid and the sticker name lacks the part before an underscore, which
              // "set_wave" has, so the name alone is the reason for the rejection.
              d.PutInt(lit::kKeySeat, 1);
              d.PutText(lit::kKeySticker, std::string("wave"));
          })),
          lit::kRejectSticker },
        { "sticker of seat 6", lit::kCmdSticker, Reply(0, seat(6)), lit::kRejectSeat },
        { "chat without data", lit::kCmdChat, Reply(0), lit::kRejectNoData },
        // A pot index past the table's seats once grew the pot list to that many entries.
        { "showdown of pot 100000", lit::kCmdShowdown, Reply(0, Data([](TypedObject& d) { d.PutInt(lit::kKeyPotIndex, 100000); })), lit::kRejectPot },
        { "showdown of pot 0", lit::kCmdShowdown, Reply(0, Data([](TypedObject& d) { d.PutInt(lit::kKeyPotIndex, 0); })), lit::kRejectPot },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Table2 table;
        table.Seats(4, { "erin" });
        SeatOf(table, 1).stack = 700;
        // Created after the table is set up, so that the count covers the command and not the
        // preparation.
        LogCapture log;
        table.controller->OnCommand(std::string(c.command), c.reply);
        // An assertion that ends the test is needed here, because the lines below read the first
        // entry. The entry must name both the command and the reason, so a line for another cause
        // does not pass.
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_NE(log.Entries()[0].message.find(c.command), std::string::npos);
        EXPECT_NE(log.Entries()[0].message.find(c.why), std::string::npos);
        EXPECT_EQ(SeatOf(table, 1).playerName, "erin");
        EXPECT_EQ(SeatOf(table, 1).stack, 700);
        EXPECT_TRUE(SeatOf(table, 2).IsEmpty()) << "nobody was seated";
        EXPECT_FALSE(table.model->HasLocalPlayer());
    }
}

// The counterpart of the rejected cases: the same two commands with a usable seat and text must
// leave the log empty, so the checks do not complain about ordinary messages.
TEST(Table2Handlers, AWellFormedStickerAndChatLogNothing)
{
    Table2 table;
    table.Seats(2, { "erin" });
    LogCapture log;
    table.controller->OnCommand(std::string(lit::kCmdSticker), Reply(0, Data([](TypedObject& d) {
                                    d.PutInt(lit::kKeySeat, 1);
                                    d.PutText(lit::kKeySticker, std::string("set_wave"));
                                })));
    table.controller->OnCommand(std::string(lit::kCmdChat), Reply(0, Data([](TypedObject& d) {
                                    d.PutInt(lit::kKeySeat, 1);
                                    d.PutText(lit::kKeyChatText, std::string("hi"));
                                })));
    EXPECT_TRUE(log.Entries().empty());
}
// The showdown names each shown hand on its seat, the winner's also in the table's hand text,
// all of which stay until the next hand empties them; a winner paid without cards names nothing.
TEST(Table2Handlers, TheShowdownNamesTheShownHandsOnTheirSeatsAndTheWinnersOnTheTable)
{
    namespace api = OrvexEngine;
    std::string texts;
    // Gives each of the ten rank names its own text, so the number shown tells which rank was
    // picked.
    for (int rank = 0; rank <= 9; ++rank)
        texts += "hand_rank_" + std::to_string(rank) + ",rank " + std::to_string(rank) + "\n";
    const gametest::LoadedTexts loadedTexts(texts);
    tableviewstest::Table2Screen table(3, true);
    table.Seats(3, { "erin", "dana", "flo" });
    table.model->pots = { 800 };
    std::vector<ScriptRef<api::UI::Text>> names;
    for (int32_t seat = 1; seat <= 3; ++seat)
    {
        // The labels start hidden with no text, and the handler must both fill and activate them.
        names.push_back(table.scope.MakeObject("Cards")->AddComponent<api::UI::Text>());
        names.back()->get_gameObject()->SetActive(false);
        table.Seat(seat)->handNameLabel = names.back();
    }
    table.screen->noteText = table.scope.MakeObject("Note")->AddComponent<api::UI::Text>();
    // Takes the seat number from 1 and shifts it to the list's index. A hidden label reads as
    // "(hidden)" whatever text it still holds, since visibility is what the player notices.
    auto shown = [&](size_t seat) {
        return names[seat - 1]->get_gameObject()->get_activeSelf() ? ScriptStringToUtf8(names[seat - 1]->get_text().Get()) : std::string("(hidden)");
    };
    TypedObjectRef winner = TypedObject::NewInstance();
    winner->PutInt(lit::kKeySeat, 1);
    winner->PutDouble(lit::kKeyWon, 800);
    // The rank sent is 2, yet the name expected is that of rank 6, so the server's number must not
    // be used directly as the number of the text. The loser's entry has no rank at all, and its
    // name has to come from its two cards.
    winner->PutInt(lit::kKeyHandRank, 2);
    winner->PutIntArray(lit::kKeyCards, std::vector<int32_t>{ Code(1, 9), Code(2, 9), Code(3, 9), Code(1, 13), Code(2, 13) });
    TypedObjectRef loser = TypedObject::NewInstance();
    loser->PutInt(lit::kKeySeat, 2);
    loser->PutIntArray(lit::kKeyCards, std::vector<int32_t>{ Code(4, 14), Code(3, 14) });
    table.controller->OnCommand(std::string(lit::kCmdShowdown), Reply(0, Data([&](TypedObject& d) {
                                    d.PutInt(lit::kKeyPotIndex, 1);
                                    d.PutDouble(lit::kKeyPotTaken, 800);
                                    d.PutArray(lit::kKeyWinners, List({ winner }));
                                    d.PutArray(lit::kKeyHands, List({ loser }));
                                })));
    EXPECT_EQ(shown(1), "rank 6") << "nines full of kings";
    EXPECT_EQ(shown(2), "rank 1") << "a pair of aces";
    EXPECT_EQ(shown(3), "(hidden)");
    EXPECT_EQ(ScriptStringToUtf8(table.screen->noteText->get_text().Get()), "rank 6");
    // The names stay through the pause between hands, past the showdown's next-hand step a
    // second later; the next hand takes them down with the table's hand text.
    for (int frame = 0; frame < 30; ++frame)
        table.scope.Frame(0.1);
    EXPECT_EQ(shown(1), "rank 6");
    EXPECT_EQ(shown(2), "rank 1");
    table.controller->OnCommand(std::string(lit::kCmdNewHand), nullptr);
    EXPECT_EQ(shown(1), "(hidden)");
    EXPECT_EQ(shown(2), "(hidden)");
    EXPECT_EQ(ScriptStringToUtf8(table.screen->noteText->get_text().Get()), "");

    // The second showdown runs on the screen that the new hand has just emptied, so a name left
    // over from the first would show up here.
    table.model->pots = { 300 };
    ShowdownWithoutCards(table, 3, 300);
    EXPECT_EQ(shown(3), "(hidden)");
    EXPECT_EQ(ScriptStringToUtf8(table.screen->noteText->get_text().Get()), "");
}
// The seat reply opens the shared buy-in dialog (panel 13) at the table's minimum buy-in, which
// it names, its slider capped at the balance; an amount below the minimum is refused; its
// confirmation closes it and sits down at the tapped seat with the chosen amount. The server's chip offer opens it at the offer, and its confirmation buys.
TEST(Table2Handlers, TheSeatReplyOpensTheBuyInDialogWhoseConfirmationSitsDown)
{
    namespace api = OrvexEngine;
    namespace ui = OrvexEngine::UI;
    const gametest::LoadedTexts loadedTexts("tablebuyin_balance,Balance: {0}\ntablebuyin_maximum,Maximum: {0}\ntablebuyin_minimum,Minimum: {0}\n"
                           "tablebuyin_below_minimum,Below\n");
    {
        Table2 table;
        table.Seats(6);
        // Together with the balance of 2500 sent below, these limits separate the two possible
        // caps: the slider must end at the smaller value, 2500, and not at the table's 5000.
        table.model->minBuyIn = 1000;
        table.model->maxBuyIn = 5000;
        ::GameObject* native = nullptr;
        // The panel is put together by hand: the dialog is attached as its view, and the state is
        // set to loaded before registering, so that opening it uses this dialog and the test can
        // read its fields.
        Game::UIPanel* panel = table.scope.AddScript<Game::UIPanel>(Game::UIPanelClass(), true, &native);
        panel->panelId = Game::kTableBuyInPanelId;
        auto* dialog = table.scope.AddScript<Game::TableBuyInPanel>(gametest::GameClass("TableBuyInPanel"));
        auto label = [&](const char* name) {
            ScriptRef<api::GameObject> go = table.scope.MakeObject(name);
            go->SetActive(false);
            return go->AddComponent<ui::Text>();
        };
        dialog->balanceText = label("Balance");
        dialog->maximumText = label("Maximum");
        dialog->lowerLimitText = label("Lower");
        dialog->amountInput = table.scope.MakeObject("Amount")->AddComponent<ui::InputField>();
        dialog->amountSlider = table.scope.MakeObject("Slider")->AddComponent<ui::Slider>();
        panel->view = dialog->get_gameObject();
        panel->viewBehaviour = ScriptRef<Game::ViewBehaviour>(dialog);
        panel->state = int32_t(Game::PanelState::Loaded);
        table.ui->RegisterPanel(panel);

        table.view->RequestSeatAt(3);
        table.controller->OnCommand(std::string(lit::kCmdSeatRequest), Reply(0, Data([](TypedObject& d) { d.PutDouble(lit::kKeyBalance, 2500); })));
        table.scope.Frames(3, 0.02);
        ASSERT_TRUE(table.ui->IsPanelOpen(Game::kTableBuyInPanelId));
        EXPECT_EQ(ScriptStringToUtf8(dialog->amountInput->get_text().Get()), "1000");
        EXPECT_EQ(dialog->amountSlider->get_maxValue(), 2500.0f);
        // The lower limit's line names the table's least buy-in with its caption (it read a bare
        // "0"), and an amount below it is refused by the dialog itself.
        EXPECT_EQ(ScriptStringToUtf8(dialog->lowerLimitText->get_text().Get()), "Minimum: 1,000");
        // Drops the seat request already sent and any earlier message, so the checks below see
        // only what the confirmations cause.
        table.client->sent.clear();
        table.ui->messages.clear();
        // One below the minimum of 1000 is the nearest refused amount, and the 1000 entered next
        // is the lowest accepted one, so the two together fix the limit as inclusive.
        dialog->amountInput->set_text(ScriptStringNew("999").Get());
        dialog->OnConfirmClicked();
        EXPECT_TRUE(table.client->Of(lit::kCmdSitDown).empty()) << "999 is below the minimum";
        EXPECT_EQ(table.ui->messages, (std::vector<std::string>{ "Below" }));
        dialog->amountInput->set_text(ScriptStringNew("1000").Get());
        dialog->OnConfirmClicked();
        const auto sits = table.client->Of(lit::kCmdSitDown);
        ASSERT_EQ(sits.size(), 1u);
        // The seat comes from the tap at the start, since the reply with the balance names none.
        // Once the sit-down is sent the view forgets it, which the -1 below shows.
        EXPECT_EQ(sits[0]->Parameters->GetInt(lit::kKeySeat), 3);
        EXPECT_EQ(sits[0]->Parameters->GetInt(lit::kKeyChips), 1000);
        EXPECT_FALSE(table.ui->IsPanelOpen(Game::kTableBuyInPanelId));
        EXPECT_TRUE(table.ui->IsLoadingShown()) << "until the sit-down result";
        EXPECT_EQ(table.view->pendingSeat, -1);

        table.scope.Frames(3, 0.02);
        // The offer of 700 is lower than the table's minimum of 1000 and is still accepted
        // unchanged, because the minimum applies to sitting down and not to buying more chips. The
        // dialog is the same one, so its old minimum line has to be emptied.
        table.controller->OnCommand(std::string(lit::kCmdBuyChips), Reply(0, Data([](TypedObject& d) { d.PutInt(lit::kKeyOffer, 700); })));
        table.scope.Frames(3, 0.02);
        ASSERT_TRUE(table.ui->IsPanelOpen(Game::kTableBuyInPanelId));
        EXPECT_EQ(ScriptStringToUtf8(dialog->lowerLimitText->get_text().Get()), "") << "a purchase for the seat held names no minimum, nor a bare 0";
        table.client->sent.clear();
        dialog->OnConfirmClicked();
        // The same confirmation button now has to send the purchase and no sit-down.
        EXPECT_TRUE(table.client->Of(lit::kCmdSitDown).empty());
        const auto buys = table.client->Of(lit::kCmdBuyChips);
        ASSERT_EQ(buys.size(), 1u);
        EXPECT_EQ(buys[0]->Parameters->GetInt(lit::kKeyChips), 700);
    }
}
// The end of a showdown offers the seated local player below the maximum buy-in the top-up
// (limits, their mean, balance, stack) once a hand; a player at the maximum, or none seated, is
// offered nothing; option panel B hides with its toggles cleared.
TEST(Table2Handlers, TheShowdownsEndOffersTheTopUpOnceAHandBelowTheMaximum)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> players;
        double stack; // the local player's (seat 2)
        bool offered;
    };
    // The stack of 5000 equals the maximum, so the offer requires a stack strictly below it. In
    // the last case dana is missing, and the 800 is written to a free seat's record, which must
    // not count as a local player.
    const Case cases[] = {
        { "below the maximum", { "erin", "dana" }, 800, true },
        { "at the maximum", { "erin", "dana" }, 5000, false },
        { "not seated", { "erin" }, 800, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        tableviewstest::Table2Screen table(2, true);
        table.Seats(2, c.players);
        SeatOf(table, 2).stack = c.stack;
        table.model->minBuyIn = 1000;
        table.model->maxBuyIn = 5000;
        table.model->balance = 9000;
        table.model->pots = { 100 };
        auto* topUp = table.scope.AddScript<Game::TableViews::TopUpPanel>(Game::TableViews::TopUpPanelClass());
        table.screen->topUpPanel = ScriptRef<Game::TableViews::TopUpPanel>(topUp);
        ScriptRef<OrvexEngine::GameObject> optionB = table.scope.MakeObject("OptionB");
        table.screen->optionPanelB = optionB->get_transform();
        // Seat 1 wins, so the local player's stack at seat 2 is unchanged and the offer can be
        // compared with the 800 set above.
        auto showdown = [&] { ShowdownWithoutCards(table, 1, 100); };
        showdown();
        EXPECT_FALSE(optionB->get_activeSelf());
        // Stops the test on a mismatch, because the amounts are dereferenced further down when an
        // offer is expected.
        ASSERT_EQ(topUp->GetAmounts().has_value(), c.offered);
        if (!c.offered)
            continue;
        const Game::TableViews::TopUpAmounts& amounts = *topUp->GetAmounts();
        // The second amount is the mean of the limits, (1000 + 5000) / 2 = 3000.
        EXPECT_EQ(std::vector<double>({ amounts.first, amounts.second, amounts.third, amounts.balance, amounts.stack }),
                  std::vector<double>({ 1000, 3000, 5000, 9000, 800 }));
        // Clearing the amounts makes a second offer visible; left in place, they would look the
        // same whether or not the showdown had set them again. The new hand below is what allows
        // the next offer.
        topUp->SetAmounts(std::nullopt);
        showdown();
        EXPECT_FALSE(topUp->GetAmounts().has_value()) << "once a hand";
        table.controller->OnCommand(std::string(lit::kCmdNewHand), nullptr);
        showdown();
        EXPECT_TRUE(topUp->GetAmounts().has_value()) << "again in the next hand";
    }
}
// The local player's options: with an automatic action chosen the turn is answered at once (its
// toggle goes off, nothing shows); otherwise the action panel shows with its call button
// labelled, and the player's answer puts it away.
TEST(Table2Handlers, TheOptionsRunAChosenAutomaticActionOrShowTheActionPanel)
{
    namespace api = OrvexEngine;
    struct Case
    {
        const char* on;  // the automatic action's toggle switched on, none: no toggle on
        const char* key; // a key of the action sent (fold: the action text only; call: its amount)
    };
    // The key tells the two automatic answers apart: a fold is recognised by its action text, a
    // call by the amount it carries. With no toggle on, the player has to answer.
    const Case cases[] = { { nullptr, nullptr }, { lit::kPreActionFold, lit::kKeyAction }, { lit::kPreActionCall, lit::kKeyActionAmount } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.on != nullptr ? c.on : "none");
        tableviewstest::Table2Screen table(2, true);
        table.Seats(2, { "erin", "dana" });
        SeatOf(table, 2).stack = 2000;
        ScriptRef<api::GameObject> panel = table.scope.MakeObject("Actions");
        panel->SetActive(false);
        table.screen->actionPanel = panel->get_transform();
        // The label must be a child under exactly this name, because the screen writes to it by
        // name and the check below finds it the same way.
        auto widget = [&](const char* name) {
            ScriptRef<api::GameObject> button = table.scope.MakeObject(name);
            table.scope.MakeObject(lit::kScreenResultLabelChild, static_cast<::GameObject*>(button->get_nativeObject()))->AddComponent<api::UI::Text>();
            return button->get_transform();
        };
        table.screen->resultWidgetA = widget("CheckOrCall");
        table.screen->resultWidgetB = widget("Raise");
        std::vector<ScriptRef<Game::NamedToggleItem>> toggles;
        for (const char* name : { lit::kPreActionCall, lit::kPreActionFold })
        {
            ScriptRef<api::GameObject> node = table.scope.MakeObject(name);
            ScriptRef<Game::NamedToggleItem> item = node->AddComponent<Game::NamedToggleItem>();
            item->itemName = ScriptStringNew(name);
            item->toggle = node->AddComponent<api::UI::Toggle>();
            // The null check comes first, as comparing a string with a null pointer is undefined.
            // At most one of the two toggles is on.
            item->SetOn(c.on != nullptr && std::string(name) == c.on);
            toggles.push_back(item);
        }
        table.screen->actionToggles = toggles;
        table.client->sent.clear();
        table.controller->OnCommand(std::string(lit::kCmdYourOptions), Reply(0, Data([](TypedObject& d) {
                                        d.PutInt(lit::kKeyOption, 3); // the view's kind 8: a call of the amount
                                        d.PutDouble(lit::kKeyActionAmount, 300);
                                    })));
        // Holds in all three cases: a chosen toggle is switched off once it is used, so it cannot
        // answer the next turn as well, and without a choice none was on.
        EXPECT_FALSE(table.screen->IsAnyActionToggleOn());
        if (c.on != nullptr)
        {
            EXPECT_FALSE(panel->get_activeSelf());
            // Exactly one action may be sent, and the assertion also protects the access to the
            // first entry below.
            ASSERT_EQ(table.client->Of(lit::kCmdPlayerAction).size(), 1u);
            EXPECT_TRUE(table.client->Of(lit::kCmdPlayerAction)[0]->Parameters->ContainsKey(c.key));
            continue;
        }
        // Nothing may go to the server before the player has chosen. The panel started hidden, so
        // it was the options that showed it.
        EXPECT_TRUE(table.client->sent.empty());
        ASSERT_TRUE(panel->get_activeSelf());
        const std::string label = ScriptStringToUtf8(
            table.screen->resultWidgetA->get_transform()->Find(ScriptStringNew(lit::kScreenResultLabelChild).Get())->GetComponent<api::UI::Text>()->get_text().Get());
        EXPECT_NE(label.find("300"), std::string::npos) << label;
        // Stands for a click on the call button and goes through the view's own event entry, so
        // the panel is closed by the view and not by a reply from the server.
        table.view->OnUiEvent(lit::kEvtCall, nullptr, nullptr);
        EXPECT_FALSE(panel->get_activeSelf()) << "answered";
    }
}
} // namespace tablecommandhandlerstests
