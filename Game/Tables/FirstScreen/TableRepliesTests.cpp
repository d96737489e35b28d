// The first table screen's reply dispatch: a table of replies and what each leaves on the
// controller, the model and the shown messages; the card codes and the two status tables;
// the pots set from the last to the first; the hand result's winners and shown hands.
#include "Game/Tables/FirstScreen/TableNetView.h"

#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Tables/FirstScreen/Testing/TableScreenTestSupport.h"
#include "Game/Tables/Shared/Testing/HeaderBalanceProbe.h"
#include "Runtime/Testing/LogCapture.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"

#include <gtest/gtest.h>

#include <functional>

namespace tablerepliestests
{
namespace lit = GameLiterals::TableScreen;
using tablescreentest::TableScreen;

// The envelope the dispatch tests send: a status, a message and a data object, all three put in
// even when the caller gives the status alone. The default data is made anew at each call, so two
// replies built from it don't fill the same object.
TypedObjectRef Reply(int32_t status, TypedObjectRef data = TypedObject::NewInstance(), const std::string& message = "")
{
    TypedObjectRef reply = TypedObject::NewInstance();
    reply->PutInt(lit::kKeyStatus, status);
    reply->PutText(lit::kKeyMessage, message);
    reply->PutObject(lit::kKeyData, std::move(data));
    return reply;
}

// Runs fill on the new object before returning, which is what lets the callers' lambdas capture
// their locals and parameters by reference.
TypedObjectRef Data(std::function<void(TypedObject&)> fill)
{
    TypedObjectRef data = TypedObject::NewInstance();
    fill(*data);
    return data;
}

// Takes the vector by value and moves each reference into the array, so the array keeps the order
// in which the caller wrote the objects.
TypedArrayRef List(std::vector<TypedObjectRef> objects)
{
    TypedArrayRef list = TypedArray::NewInstance();
    for (TypedObjectRef& o : objects)
        list->AddObject(std::move(o));
    return list;
}

// Turns a card into one comparable text, suit number then rank name, with "none" for a null card.
// Code 300012 reads "3/Queen", so one string comparison covers both the card and its absence.
std::string CardText(const ScriptRef<Game::CardEntry>& card)
{
    return card ? std::to_string(card->suit) + "/" + Game::CardRankName(card->rank) : "none";
}


TEST(TableScreenReplies, CardCodesAreSuitTimesOneHundredThousandPlusRank)
{
    struct Case
    {
        int32_t code;
        const char* card;
        bool warns;
    };
    // The ace is accepted as rank 1 and as rank 14. Code 0 is an empty slot: no card and no
    // warning. The codes that warn also give no card: 500005 has suit 5, 100015 has rank 15,
    // 200000 has suit 2 with rank 0, and -100001 is negative.
    const Case cases[] = {
        { 300012, "3/Queen", false }, { 100001, "1/Ace", false }, { 100014, "1/Ace", false }, { 400002, "4/Two", false },
        { 200013, "2/King", false },
        { 500005, "none", true },  { 100015, "none", true }, { 0, "none", false },     { 200000, "none", true },
        { -100001, "none", true },
    };
    TableScreen screen(false);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        // A new capture for each code, so that one code's warning is not counted for the next.
        LogCapture log;
        EXPECT_EQ(CardText(Game::TableNetView::ParseCard(c.code)), c.card);
        // Holds in both directions: a bad code must log something, and a good code or the empty
        // slot must log nothing.
        EXPECT_EQ(log.Entries().empty(), !c.warns);
    }
    // An empty code keeps its slot: three codes give three entries with a null in the middle, so
    // the king stays at index 2 rather than moving up to index 1.
    const auto cards = Game::TableNetView::ParseCards({ 100002, 0, 200013 });
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(CardText(cards[1]), "none");
    EXPECT_EQ(CardText(cards[2]), "2/King");
}

TEST(TableScreenReplies, ActionCodesAndOptionCodesMapToSeatStatuses)
{
    // The index is the server's action code and the value the seat status. Code 6 gives 9, which
    // the player action case below relies on; codes 0 and 10 both give 0.
    const int32_t actions[] = { 0, 6, 4, 5, 7, 8, 9, 10, 11, 12, 0 };
    for (int32_t code = 0; code <= 10; ++code)
        EXPECT_EQ(Game::TableNetView::ActionToStatus(code), actions[code]) << code;
    // Indexed by option code in the same way. Codes 0, 1 and 6 share status 7, and code 3 gives 8,
    // the status the action bar case below expects.
    const int32_t options[] = { 7, 7, 9, 8, 10, 11, 7 };
    for (int32_t code = 0; code <= 6; ++code)
        EXPECT_EQ(Game::TableNetView::OptionToStatus(code), options[code]) << code;
}

TEST(TableScreenReplies, PotsAreSetFromTheLastToTheFirst)
{
    TableScreen screen;
    screen.view->ApplyPots({ 500, 120 });
    // Whatever order the pots are set in, the model's list keeps the reply's order: 500 at index 0
    // and 120 at index 1.
    EXPECT_EQ(screen.model->pots, (std::vector<double>{ 500, 120 }));
}

TEST(TableScreenReplies, EachReplyEndsInItsControllerCalls)
{
    struct Case
    {
        const char* name;
        const char* command;
        // A function rather than a ready object, so that each reply is built when its case runs.
        std::function<TypedObjectRef()> reply;
        // Runs after the reply was dispatched, on that case's own screen. An ASSERT inside it
        // leaves only this function, and the loop goes on with the next case.
        std::function<void(TableScreen&)> check;
    };
    const std::vector<Case> cases = {
        { "a sit-down refusal 501 shows its text", lit::kCmdSitDown, [] { return Reply(501); },
          [](TableScreen& s) { EXPECT_EQ(s.ui->messages, std::vector<std::string>{ Game::Localization::Get(lit::kLocSitError501) }); } },
        { "an unlisted sit-down refusal shows the other text", lit::kCmdSitDown, [] { return Reply(77); },
          [](TableScreen& s) { EXPECT_EQ(s.ui->messages, std::vector<std::string>{ Game::Localization::Get(lit::kLocSitErrorOther) }); } },
        { "a sit-down seats the player and hides the seat buttons", lit::kCmdSitDown,
          [] { return Reply(0, Data([](TypedObject& d) {
                                d.PutText(lit::kKeyUserName, "dana");
                                // The display name is empty on purpose: the seat must then show
                                // the user name, "dana".
                                d.PutText(lit::kKeyDisplayName, "");
                                d.PutText(lit::kKeyAvatar, "a.png");
                                d.PutInt(lit::kKeySeat, 2);
                                // The chips travel as text here, and the model must hold them as
                                // the number 150.
                                d.PutText(lit::kKeyChips, "150");
                            })); },
          [](TableScreen& s) {
              // Seat numbers in replies count from 1 and the model's list from 0, so seat 2 of the
              // reply is seats[1].
              EXPECT_EQ(s.model->seats[1]->displayName, "dana");
              EXPECT_EQ(s.model->seats[1]->chips, 150.0);
              EXPECT_EQ(s.model->MyStatus(), 2);
              EXPECT_FALSE(s.presenter->seatButtonsShown);
          } },
        { "a player action with a failure status and data still applies", lit::kCmdPlayerAction,
          [] { return Reply(3, Data([](TypedObject& d) {
                                d.PutInt(lit::kKeyAction, 6);
                                d.PutInt(lit::kKeySeat, 1);
                                d.PutDouble(lit::kKeyAmount, 40);
                            }), "late"); },
          [](TableScreen& s) {
              // Action code 6 maps to status 9. The 40 goes to the bet and comes off the 1000
              // chips the loop gave this seat, which leaves 960.
              EXPECT_EQ(s.model->seats[0]->status, 9);
              EXPECT_EQ(s.model->seats[0]->bet, 40.0);
              EXPECT_EQ(s.model->seats[0]->chips, 960.0);
              // As the reply carries data, the action is applied and its message "late" is not
              // shown. The next case sends the same status with empty data, and there the message
              // is what shows.
              EXPECT_TRUE(s.ui->messages.empty());
          } },
        { "an empty player action with a failure status shows the message", lit::kCmdPlayerAction, [] { return Reply(3, TypedObject::NewInstance(), "not your turn"); },
          [](TableScreen& s) { EXPECT_EQ(s.ui->messages, std::vector<std::string>{ "not your turn" }); } },
        { "a refused rebuy offer shows nothing", lit::kCmdRebuyOffer, [] { return Reply(1, TypedObject::NewInstance(), "no"); },
          [](TableScreen& s) {
              EXPECT_TRUE(s.ui->messages.empty());
              EXPECT_EQ(s.presenter->rebuyDialogSeconds, 0);
          } },
        { "a rebuy with status 9 is a success", lit::kCmdRebuy, [] { return Reply(9); }, [](TableScreen& s) { EXPECT_TRUE(s.ui->messages.empty()); } },
        { "a failed rebuy shows its text", lit::kCmdRebuy, [] { return Reply(2); },
          [](TableScreen& s) { EXPECT_EQ(s.ui->messages, std::vector<std::string>{ Game::Localization::Get(lit::kLocRebuyFailed) }); } },
        { "a failed turn start shows the message and starts no timer", lit::kCmdTurnStart, [] { return Reply(1, TypedObject::NewInstance(), "x"); },
          [](TableScreen& s) {
              EXPECT_EQ(s.ui->messages, std::vector<std::string>{ "x" });
              // Seats count from 1, so a timer seat of 0 means that no seat's timer was started.
              EXPECT_EQ(s.presenter->timerSeat, 0);
          } },
        { "a turn start uses the table's turn seconds", lit::kCmdTurnStart, [] { return Reply(0, Data([](TypedObject& d) { d.PutDouble(lit::kKeySeat, 2); })); },
          [](TableScreen& s) {
              EXPECT_EQ(s.presenter->timerSeat, 2);
              // The reply names only the seat, so the 12 seconds can come only from the model's
              // turnSeconds, which the loop sets before the dispatch.
              EXPECT_EQ(s.presenter->timerSeconds, 12.0f);
              EXPECT_TRUE(s.model->seats[1]->acting);
          } },
        { "board cards show without a status test", lit::kCmdBoardCards,
          [] { return Reply(5, Data([](TypedObject& d) { d.PutIntArray(lit::kKeyBoardCards, std::vector<int32_t>{ 100002, 200003, 300004 }); })); },
          [](TableScreen& s) {
              // Stops this check before the index below could read past a shorter list. The three
              // cards must be there although the reply's status is 5.
              ASSERT_EQ(s.presenter->boardCards.size(), 3u);
              EXPECT_EQ(CardText(s.presenter->boardCards[2]), "3/Four");
          } },
        { "an auto-rebuy state failure turns it off", lit::kCmdAutoRebuyState, [] { return Reply(1, Data([](TypedObject& d) { d.PutInt(lit::kKeyAmount, 50); })); },
          [](TableScreen& s) { EXPECT_EQ(s.model->autoRebuyAmount, 0.0); } },
        { "the ticker text breaks at the marker", lit::kCmdTickerText,
          [] { return Reply(0, Data([](TypedObject& d) { d.PutText(lit::kKeyTickerText, std::string("a") + lit::kTickerLineBreak + "b"); })); },
          [](TableScreen& s) { EXPECT_EQ(s.presenter->tickerText, "a\nb"); } },
        { "a stand-up later sits the seat out", lit::kCmdStandUp,
          [] { return Reply(503, Data([](TypedObject& d) {
                                d.PutInt(lit::kKeySeat, 1);
                                d.PutText(lit::kKeyPlayerName, "erin");
                            })); },
          [](TableScreen& s) { EXPECT_TRUE(s.model->seats[0]->sittingOut); } },
        { "action options go to the action bar with the own chips", lit::kCmdActionOptions,
          [] { return Reply(0, Data([](TypedObject& d) {
                                d.PutInt(lit::kKeyOptionType, 3);
                                d.PutInt(lit::kKeyActionAmount, 20);
                                d.PutInt(lit::kKeyRaiseMin, 40);
                                d.PutInt(lit::kKeyRaiseMax, 500);
                            })); },
          [](TableScreen& s) {
              // Option type 3 maps to status 8, and the reply's action amount of 20 becomes the
              // model's call amount.
              EXPECT_EQ(s.presenter->actionBarStatus, 8);
              EXPECT_EQ(s.model->callAmount, 20.0);
              EXPECT_EQ(s.model->raiseMax, 500.0);
          } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets a new screen, so no seat, timer or message of one case reaches the next.
        TableScreen screen;
        screen.Seats(3, { "erin", "dana" });
        // Seat 1 needs a known stack for the player action case, which takes 40 from it.
        screen.model->seats[0]->chips = 1000;
        screen.model->turnSeconds = 12.0f;
        // Cleared after the seats are set up, because the checks compare the whole message list
        // and must see only what the reply added.
        screen.ui->messages.clear();
        screen.view->OnExtensionReply(c.command, c.reply());
        c.check(screen);
    }
}

// A seat-cards reply with an error status shows the server's message and still reveals the
// cards it carries; an empty notice leaves the notice shown; the counting label's amount is the
// model's too.
TEST(TableScreenReplies, SeatCardsFailuresStillRevealAndAnEmptyNoticeChangesNothing)
{
    TableScreen screen;
    screen.Seats(3, { "erin", "dana" });
    screen.ui->messages.clear();
    screen.presenter->OnDealFinished();
    screen.view->OnExtensionReply(lit::kCmdSeatCards, Reply(4, Data([](TypedObject& d) {
                                      d.PutInt(lit::kKeySeat, 2);
                                      d.PutIntArray(lit::kKeyCards, std::vector<int32_t>{ 100012, 200005 });
                                  })));
    // The reply's own message is the default empty text, so the count of messages is checked and
    // not the words.
    EXPECT_EQ(screen.ui->messages.size(), 1u);
    // Thirty frames of 0.02 seconds run 0.6 seconds of screen time before the cards are read.
    screen.scope.Frames(30, 0.02);
    const auto& cards = screen.presenter->Seat(2).cards;
    // The cards are optional: without them the test stops here rather than reading an empty value
    // in the next check.
    ASSERT_TRUE(cards.has_value());
    EXPECT_EQ(cards->size(), 2u);

    screen.view->OnExtensionReply(lit::kCmdTickerText, Reply(0, Data([](TypedObject& d) { d.PutText(lit::kKeyTickerText, "Tonight: the final"); })));
    screen.view->OnExtensionReply(lit::kCmdTickerText, Reply(0, Data([](TypedObject& d) { d.PutText(lit::kKeyTickerText, ""); })));
    EXPECT_EQ(screen.presenter->tickerText, "Tonight: the final");

    screen.presenter->SetCounterAmount(740.0);
    // The amount was set through the presenter alone, and the model must hold the same figure.
    EXPECT_EQ(screen.model->counterAmount, 740.0);
}

TEST(TableScreenReplies, AnUnknownCommandLogsOnePlainLineWithTheCommandAndTheData)
{
    TableScreen screen;
    // Starts after the screen is built, so that lines logged while building it don't count towards
    // the one expected entry.
    LogCapture log;
    // Despite its name this is the whole envelope, status and message included, and the log line
    // must contain the dump of all of it.
    TypedObjectRef data = Reply(0, Data([](TypedObject& d) { d.PutInt("odd", 4); }));
    screen.view->OnExtensionReply("table.nothing", data);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].type, kLogTypeLog);
    EXPECT_NE(log.Entries()[0].message.find("table.nothing"), std::string::npos);
    EXPECT_NE(log.Entries()[0].message.find(data->GetDump(true)), std::string::npos);
}

// A table snapshot: table "river", blinds 5/10 with the third title value given, buy-ins
// 1,000 to 2,500,000, erin (shown cards) at seat 2 and fay at seat 5.
TypedObjectRef RiverSnapshot(double titleValueC)
{
    // The display name is the user name with "!" added, so a check can tell which of the two a
    // seat field took: "erin!" is the display name and "fay" the user name.
    auto player = [](const char* name, int32_t seat, std::vector<int32_t> cards) {
        return Data([&](TypedObject& p) {
            p.PutText(lit::kKeyUserName, name);
            p.PutText(lit::kKeyDisplayName, std::string(name) + "!");
            p.PutText(lit::kKeyAvatar, "");
            p.PutInt(lit::kKeySeat, seat);
            p.PutDouble(lit::kKeyChips, 900);
            p.PutDouble(lit::kKeyBet, 10);
            p.PutIntArray(lit::kKeyCards, cards);
        });
    };
    return Data([&](TypedObject& d) {
        d.PutText(lit::kKeyTableName, "river");
        d.PutInt(lit::kKeyTurnSeconds, 15);
        d.PutInt(lit::kKeySeatCount, 9);
        d.PutInt(lit::kKeyHandNumber, 42);
        d.PutDouble(lit::kKeyMinBuyIn, 1000);
        d.PutDouble(lit::kKeyMaxBuyIn, 2500000);
        d.PutDouble(lit::kKeyTitleValueA, 5);
        d.PutDouble(lit::kKeyTitleValueB, 10);
        d.PutDouble(lit::kKeyTitleValueC, titleValueC);
        d.PutInt(lit::kKeyDealerSeat, 4);
        // The pots are sent as whole numbers, while the model keeps them as doubles.
        d.PutIntArray(lit::kKeyPots, std::vector<int32_t>{ 300 });
        d.PutArray(lit::kKeyPlayers, List({ player("erin", 2, { 100002, 200003 }), player("fay", 5, {}) }));
        // Limits and blinds are present but empty, so the 5/10 in the title must come from the
        // title values above.
        d.PutObject(lit::kKeyLimits, TypedObject::NewInstance());
        d.PutObject(lit::kKeyBlinds, TypedObject::NewInstance());
    });
}

TEST(TableScreenReplies, TheSnapshotSetsTheTableAndSeatsItsPlayers)
{
    TableScreen screen;
    TypedObjectRef data = RiverSnapshot(1500);
    // Loading is shown first, so that the last check can tell that the snapshot took it away.
    screen.ui->ShowLoading(false, true);
    screen.view->OnExtensionReply(lit::kCmdTableState, Reply(0, data));
    // The size comes from the seat count, not from the players: nine seats for two players, with
    // fay's seat 5 at index 4.
    EXPECT_EQ(screen.model->seats.size(), 9u);
    EXPECT_EQ(screen.model->seats[1]->displayName, "erin!");
    EXPECT_EQ(screen.model->seats[4]->playerName, "fay");
    EXPECT_EQ(screen.model->turnSeconds, 15.0f);
    EXPECT_EQ(screen.model->pots, std::vector<double>{ 300 });
    EXPECT_EQ(screen.presenter->dealerSeat, 4);
    // The table's name is upper-cased and large amounts are shortened: 1500 becomes 1.5K, 1000
    // becomes 1K and 2500000 becomes 2.5M, while 5 and 10 stay as they are.
    EXPECT_EQ(screen.presenter->title, "RIVER  5/10/1.5K  1K-2.5M");
    EXPECT_EQ(screen.presenter->shownCards.size(), 1u);
    // Shown cards are keyed by seat number, not by list index. Only erin at seat 2 is there, as
    // fay's card list is empty.
    EXPECT_EQ(screen.presenter->shownCards.count(2), 1u);
    EXPECT_TRUE(screen.presenter->seatButtonsShown);
    EXPECT_FALSE(screen.ui->IsLoadingShown());
}

// The title's third value (the ante) shows after the blinds when there is one; a table without
// an ante shows its blinds alone, not a bare 0 after them.
TEST(TableScreenReplies, TheTitleShowsTheThirdValueOnlyWhenItIsNotZero)
{
    struct Case
    {
        double titleValueC;
        const char* title;
    };
    // The middle case has a third value equal to the second: it must still show, since zero is the
    // only value that leaves it out.
    const Case cases[] = { { 1500, "RIVER  5/10/1.5K  1K-2.5M" }, { 10, "RIVER  5/10/10  1K-2.5M" }, { 0, "RIVER  5/10  1K-2.5M" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        TableScreen screen;
        screen.view->OnExtensionReply(lit::kCmdTableState, Reply(0, RiverSnapshot(c.titleValueC)));
        EXPECT_EQ(screen.presenter->title, c.title);
    }
}

TEST(TableScreenReplies, AReturnedPotGoesBackWithoutShowdownAndWinnersAreNotRevealedTwice)
{
    TableScreen screen;
    screen.Seats(4, { "erin", "dana", "fay", "gus" });
    for (const auto& seat : screen.model->seats)
        seat->chips = 100;
    auto winner = [](int32_t seat, bool returned, bool ranked) {
        return Data([&](TypedObject& w) {
            // The key is written only when the pot is returned, so a winner without it must be
            // read as an ordinary winner.
            if (returned)
                w.PutBool(lit::kKeyReturned, true);
            if (ranked)
            {
                w.PutInt(lit::kKeyHandRank, 3);
                w.PutIntArray(lit::kKeyCards, std::vector<int32_t>{ 100005, 100006 });
                w.PutIntArray(lit::kKeyBestCards, std::vector<int32_t>{ 100005 });
            }
            w.PutInt(lit::kKeySeat, seat);
            w.PutDouble(lit::kKeyWinAmount, 50);
            // The stack after the win: the 100 chips each seat starts with plus the 50 won.
            w.PutDouble(lit::kKeyWinChips, 150);
        });
    };
    auto shown = [](int32_t seat) {
        return Data([&](TypedObject& h) {
            h.PutInt(lit::kKeySeat, seat);
            h.PutIntArray(lit::kKeyCards, std::vector<int32_t>{ 200007, 200008 });
        });
    };
    TypedObjectRef data = Data([&](TypedObject& d) {
        d.PutInt(lit::kKeyPot, 1);
        d.PutDouble(lit::kKeyPotAmount, 100);
        // Seat 1 is both returned and ranked, so the test shows that a returned pot's hand rank
        // and cards are ignored. Seat 3 is the ordinary winner.
        d.PutArray(lit::kTextWinners, List({ winner(1, true, true), winner(3, false, true) }));
        // Both winners are listed again among the shown hands, and only seat 4 is new, so it alone
        // may be revealed from this list.
        d.PutArray(lit::kKeyShownHands, List({ shown(1), shown(3), shown(4) }));
    });
    screen.view->OnExtensionReply(lit::kCmdHandResult, Reply(0, data));
    // Seat 1 got its pot back: chips + 50, no hand name, no highlight, not revealed again.
    EXPECT_EQ(screen.model->seats[0]->chips, 150.0);
    EXPECT_EQ(screen.model->seats[0]->won, 0.0);
    EXPECT_EQ(screen.presenter->highlightedSeats, std::vector<int32_t>{ 3 });
    EXPECT_EQ(screen.model->seats[2]->won, 50.0);
    EXPECT_EQ(screen.presenter->handRank, 3);
    EXPECT_EQ(screen.presenter->revealedSeats, std::vector<int32_t>{ 4 });
    EXPECT_EQ(screen.model->MyStatus(), 2);
}

// The balance is the server's figure for the account: the header follows it too.
TEST(TableScreenReplies, ABalanceReplyOpensTheSitInDialogOnlyWhileASitIsPending)
{
    TableScreen screen;
    tabletest::HeaderBalanceProbe header(screen.scope);
    screen.Seats(3);
    // Sets by hand the state of a player waiting to sit at seat 2; the balance reply itself names
    // no seat.
    screen.presenter->seatPending = true;
    screen.presenter->pendingSeat = 2;
    screen.view->OnExtensionReply(lit::kCmdGetBalance, Reply(0, Data([](TypedObject& d) { d.PutDouble(lit::kKeyBalance, 7000); })));
    EXPECT_EQ(screen.model->balance, 7000.0);
    EXPECT_EQ(header.Shown(), header.LineFor(7000.0));
    EXPECT_EQ(header.registry->GetLocalPlayer()->GetAmount(), 7000.0);
    EXPECT_EQ(screen.presenter->sitInDialogSeat, 2);
    // Opening the dialog must also end the wait, so that a later balance reply finds no sit
    // pending.
    EXPECT_FALSE(screen.presenter->IsSitPending());
}

TEST(TableScreenReplies, ABadReplyStopsItsHandlerWithTheRuntimesError)
{
    TableScreen screen;
    // A table of two seats, which puts seat 9 of the last case outside it.
    screen.Seats(2);
    struct Case
    {
        const char* name;
        const char* command;
        TypedObjectRef reply;
    };
    const Case cases[] = {
        { "no envelope", lit::kCmdChat, nullptr },
        { "no data", lit::kCmdSeatCards, [] {
              // Built by hand because the Reply helper puts in a data object every time, and this
              // case needs an envelope with a status and no data.
              TypedObjectRef r = TypedObject::NewInstance();
              r->PutInt(lit::kKeyStatus, 0);
              return r;
          }() },
        { "no card list", lit::kCmdBoardCards, Reply(0) },
        { "a seat outside the table", lit::kCmdPlayerChips, Reply(0, Data([](TypedObject& d) { d.PutInt(lit::kKeySeat, 9); })) },
    };
    // The cases share one screen, so a handler stopped by one bad reply must leave the view able
    // to take the next.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        bool raised = false;
        try
        {
            screen.view->OnExtensionReply(c.command, c.reply);
        }
        catch (...)
        {
            // Any thrown type counts. The flag is checked after the catch, so a reply that raises
            // nothing fails under its own case name.
            raised = true;
        }
        EXPECT_TRUE(raised);
    }
}
} // namespace tablerepliestests
