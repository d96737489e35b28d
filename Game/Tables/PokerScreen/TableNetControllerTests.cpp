// The second table variant's link: card and code decoding, the dispatch of unknown commands,
// each request's command, keys, kinds and rounded amounts as the client receives them, the
// start-up requests, the missing manager, the room-leave and connection-loss events and the leave
// watch's fallback to the lobby.
#include "Game/Tables/PokerScreen/TableNetController.h"

#include "Game/Literals/TablePokerScreenLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/Localization.h"
#include "Game/Tables/PokerScreen/Testing/TableViewsTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Input/Time.h"
#include "ServerClient/Data/TypedObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace tablenetcontrollertests
{
namespace lit = GameLiterals::TableViews;
using Game::TableViews::PlayingCard;
using Game::TableViews::TableNetController;
using tableviewstest::Table2;

// "key:kind=value" for each entry, in put order.
std::vector<std::string> Entries(const Game::GameRequest& request)
{
    // Writes each entry with its key, kind number and value, so one comparison covers all three
    // and the order too. A kind outside the switch becomes a question mark but still shows its
    // number.
    std::vector<std::string> out;
    for (const auto& [key, value] : request.Parameters->Entries())
    {
        std::string text;
        switch (static_cast<TypedValueKind>(value.Kind()))
        {
        case TypedValueKind::Bool: text = request.Parameters->GetBool(key) ? "true" : "false"; break;
        case TypedValueKind::Int: text = std::to_string(request.Parameters->GetInt(key)); break;
        case TypedValueKind::Text: text = request.Parameters->GetText(key).value_or("<null>"); break;
        default: text = "?"; break;
        }
        out.push_back(key + ":" + std::to_string(value.Kind()) + "=" + text);
    }
    return out;
}

// Builds the expected text in the same form as Entries. The kind numbers used below are 1 for
// bool, 4 for int and 8 for text, so an amount sent as another kind fails even if its value is
// right.
std::string Kinded(const char* key, int kind, const std::string& value)
{
    return std::string(key) + ":" + std::to_string(kind) + "=" + value;
}

// The smallest useful reply: a result code and nothing else, so its message and inner data are
// absent.
TypedObjectRef Reply(int32_t code)
{
    TypedObjectRef reply = TypedObject::NewInstance();
    reply->PutInt(lit::kKeyResultCode, code);
    return reply;
}

// Counts rank and suit warnings apart, since the decoder tests the two parts separately. Code 7
// has a good rank but suit 0, so only the suit is reported, while -100003 splits into suit -1 and
// rank -3 and is reported twice.
TEST(Table2NetController, DecodeCardReadsSuitAndRankAndWarnsOnBadParts)
{
    struct Case
    {
        const char* name;
        int32_t code;
        std::optional<PlayingCard> card;
        size_t rankWarnings, suitWarnings;
    };
    gametest::GameScope scope; // the warnings go through the script-side log
    const Case cases[] = {
        { "no card", 0, std::nullopt, 0, 0 },
        { "suit 3 rank 12", 3 * 100000 + 12, PlayingCard{ 3, 12 }, 0, 0 },
        { "rank 14 is the ace", 1 * 100000 + 14, PlayingCard{ 1, 1 }, 0, 0 },
        { "rank 1 is the ace", 1 * 100000 + 1, PlayingCard{ 1, 1 }, 0, 0 },
        { "suit 4 rank 13", 4 * 100000 + 13, PlayingCard{ 4, 13 }, 0, 0 },
        { "suit 5", 5 * 100000 + 3, std::nullopt, 0, 1 },
        { "rank 15", 2 * 100000 + 15, std::nullopt, 1, 0 },
        { "rank 0", 2 * 100000, std::nullopt, 1, 0 },
        { "negative code", -(1 * 100000 + 3), std::nullopt, 1, 1 },
        { "suit 0", 7, std::nullopt, 0, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new capture for each case keeps the warnings of earlier cases out of the counts.
        LogCapture log;
        EXPECT_EQ(TableNetController::DecodeCard(c.code), c.card);
        EXPECT_EQ(log.Count("card rank"), c.rankWarnings);
        EXPECT_EQ(log.Count("card suit"), c.suitWarnings);
    }
    LogCapture quiet;
    // The middle code is suit 1, rank 2; the last has suit 9 and gives no card. The size stays 3
    // because empty entries hold their places.
    const Game::TableViews::CardList cards = TableNetController::DecodeCards({ 0, 100002, 900001 });
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_FALSE(cards[0]);
    EXPECT_EQ(cards[1], (PlayingCard{ 1, 2 }));
    EXPECT_FALSE(cards[2]);
}

// Covers each mapped code and the values just outside both ranges, where an unguarded array index
// would read past its end.
TEST(Table2NetController, ActionAndOptionCodesMapToTheViewsKinds)
{
    const int32_t actions[][2] = { { 0, 0 }, { 1, 6 }, { 2, 4 }, { 3, 5 }, { 4, 7 }, { 5, 8 }, { 6, 9 }, { 7, 10 }, { 8, 11 }, { 9, 12 }, { 10, 0 }, { -1, 0 } };
    for (const auto& [code, kind] : actions)
        EXPECT_EQ(TableNetController::ActionKindFromCode(code), kind) << "action " << code;
    // Codes 1 and 6 lie on either side of the mapped range and fall back to 7, as 0 does.
    const int32_t options[][2] = { { 1, 7 }, { 2, 9 }, { 3, 8 }, { 4, 10 }, { 5, 11 }, { 6, 7 }, { 0, 7 } };
    for (const auto& [code, kind] : options)
        EXPECT_EQ(TableNetController::OptionKindFromCode(code), kind) << "option " << code;
}

// Lists the names by hand a second time, so swapping two rows of the handler table fails here
// instead of sending one command's data to another's handler.
TEST(Table2NetController, TheCommandTableHoldsTheProtocolsTwentyFourNamesInOrder)
{
    const char* names[] = { lit::kCmdTableState, lit::kCmdSeatRequest, lit::kCmdSitDown, lit::kCmdStandUp, lit::kCmdStackChanged, lit::kCmdBuyChips,
                            lit::kCmdRequestRefused, lit::kCmdNewHand, lit::kCmdTableNumber, lit::kCmdDeal, lit::kCmdPlayerAction, lit::kCmdTurn,
                            lit::kCmdPots, lit::kCmdCardsShown, lit::kCmdYourOptions, lit::kCmdShowdown, lit::kCmdJackpotChoice,
                            lit::kCmdLabelledAmount, lit::kCmdAnnouncement, lit::kCmdCounterAmount, lit::kCmdChat, lit::kCmdTableNotice,
                            lit::kCmdDealerMoved, lit::kCmdSticker };
    for (int32_t i = 0; i < 24; ++i)
        EXPECT_EQ(TableNetController::CommandIndex(names[i]), i) << names[i];
    // Without a row, a message that came in under this name would take the unknown-command path.
    EXPECT_EQ(TableNetController::CommandIndex(lit::kCmdKeepAlive), -1) << "the keep-alive has no reply";
    EXPECT_EQ(TableNetController::CommandIndex("t2.nothing"), -1);
}

TEST(Table2NetController, AnUnknownOrNullCommandLogsOnePlainLineAndChangesNothing)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> command;
        const char* shown;
    };
    const Case cases[] = {
        { "unknown", std::string("t2.nothing"), "t2.nothing" },
        { "null", std::nullopt, "null" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Table2 table;
        // Drops whatever the set-up has sent, so that the emptiness check below speaks for
        // OnCommand alone.
        table.client->sent.clear();
        TypedObjectRef data = Reply(0);
        // A value found nowhere else in the test: seeing it in the log line proves that the data
        // was dumped and not just the command named.
        data->PutText("marker", "m-417");
        LogCapture log;
        table.controller->OnCommand(c.command, data);
        // Exactly one line, so neither a second warning nor silence would pass.
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_NE(log.Entries()[0].message.find(c.shown), std::string::npos);
        EXPECT_NE(log.Entries()[0].message.find("m-417"), std::string::npos) << "the data's dump";
        EXPECT_TRUE(table.client->sent.empty());
        EXPECT_TRUE(table.ui->messages.empty());
    }
}

TEST(Table2NetController, ARefusedRequestHidesTheOverlayAndShowsTheTextExceptForItsQuietCodes)
{
    struct Case
    {
        int32_t code;
        bool shown;
    };
    // Code 3 stands for an ordinary refusal, and 11 lies just past the quiet pair 9 and 10, which
    // catches a check written as a lower bound.
    for (const Case& c : { Case{ 0, false }, Case{ 9, false }, Case{ 10, false }, Case{ 3, true }, Case{ 11, true } })
    {
        SCOPED_TRACE(c.code);
        Table2 table;
        // The overlay is put up first; otherwise its absence afterwards would prove nothing for
        // the quiet codes.
        table.ui->ShowLoading(false, true);
        table.controller->OnCommand(std::string(lit::kCmdRequestRefused), Reply(c.code));
        EXPECT_FALSE(table.ui->IsLoadingShown());
        // An assertion and not an expectation, because the next check reads the first message and
        // needs it to exist.
        ASSERT_EQ(table.ui->messages.size(), c.shown ? 1u : 0u);
        if (c.shown)
        {
            EXPECT_EQ(table.ui->messages[0], Game::Localization::Get(lit::kLocRequestRefused));
        }
    }
}

// The code is 4, not 0, to show that even a non-zero result stays silent. Were the command missing
// from the table, the unknown-command line would appear in the log.
TEST(Table2NetController, TheJackpotReplyIsConsumedWithoutALine)
{
    Table2 table;
    LogCapture log;
    table.controller->OnCommand(std::string(lit::kCmdJackpotChoice), Reply(4));
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_TRUE(table.ui->messages.empty());
}

// Sends one request per case through a fresh table and compares the whole entry list, so an extra
// key, a missing key or a changed order fails as well as a wrong value.
TEST(Table2NetController, RequestsPutTheirKeysKindsAndRoundedAmountsInOrder)
{
    struct Case
    {
        const char* name;
        std::function<void(TableNetController&)> send;
        const char* command;
        std::vector<std::string> entries;
    };
    // The halves are chosen to tell rounding to even from rounding up: 1250.5, 40.5 and 300.5 go
    // down, while 1251.5 goes up to 1252. With the jackpot off, 3e12 would overflow if it were
    // converted, so the expected 0 shows that the conversion is skipped.
    const std::vector<Case> cases = {
        { "sit down rounds 1250.5 to even", [](TableNetController& c) { c.SendSitDown(3, 1250.5); }, lit::kCmdSitDown,
          { Kinded(lit::kKeySeat, 4, "3"), Kinded(lit::kKeyChips, 4, "1250") } },
        { "sit down rounds 1251.5 to even", [](TableNetController& c) { c.SendSitDown(3, 1251.5); }, lit::kCmdSitDown,
          { Kinded(lit::kKeySeat, 4, "3"), Kinded(lit::kKeyChips, 4, "1252") } },
        { "fold carries the action only", [](TableNetController& c) { c.SendFold(); }, lit::kCmdPlayerAction, { Kinded(lit::kKeyAction, 8, lit::kActionFold) } },
        { "call with nothing to call", [](TableNetController& c) { c.SendCall(0); }, lit::kCmdPlayerAction,
          { Kinded(lit::kKeyAction, 8, lit::kActionCall), Kinded(lit::kKeyActionAmount, 4, "0") } },
        { "raise", [](TableNetController& c) { c.SendRaise(40.5); }, lit::kCmdPlayerAction,
          { Kinded(lit::kKeyAction, 8, lit::kActionRaise), Kinded(lit::kKeyActionAmount, 4, "40") } },
        { "jackpot on", [](TableNetController& c) { c.SendJackpotChoice(true, 300.5); }, lit::kCmdJackpotChoice,
          { Kinded(lit::kKeyJackpotFlag, 1, "true"), Kinded(lit::kKeyAmount, 4, "300") } },
        { "jackpot off ignores the amount", [](TableNetController& c) { c.SendJackpotChoice(false, 3e12); }, lit::kCmdJackpotChoice,
          { Kinded(lit::kKeyJackpotFlag, 1, "false"), Kinded(lit::kKeyAmount, 4, "0") } },
        { "buy chips", [](TableNetController& c) { c.SendBuyChips(2500); }, lit::kCmdBuyChips, { Kinded(lit::kKeyChips, 4, "2500") } },
        { "amount request", [](TableNetController& c) { c.SendAmountRequest(-2.5); }, lit::kCmdAmountRequest, { Kinded(lit::kKeyChips, 4, "-2") } },
        { "chat", [](TableNetController& c) { c.SendChat("hi all"); }, lit::kCmdChat, { Kinded(lit::kKeyChatText, 8, "hi all") } },
        { "sticker", [](TableNetController& c) { c.SendSticker("set_wave"); }, lit::kCmdSticker, { Kinded(lit::kKeySticker, 8, "set_wave") } },
        { "stand up", [](TableNetController& c) { c.SendStandUp(); }, lit::kCmdStandUp, {} },
        { "seat request", [](TableNetController& c) { c.SendSeatRequest(); }, lit::kCmdSeatRequest, {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Table2 table;
        table.client->sent.clear();
        c.send(*table.controller);
        // One call must give exactly one request; the checks below then read that single element.
        ASSERT_EQ(table.client->sent.size(), 1u);
        EXPECT_EQ(table.client->sent[0]->Command, c.command);
        EXPECT_EQ(Entries(*table.client->sent[0]), c.entries);
    }
}

// Compares the parameter pointers, not their contents, because it is about which object a request
// holds. By send order, index 0 is the stand-up, 1 and 2 are the keep-alives and 3 is the seat
// request.
TEST(Table2NetController, EmptyRequestsShareTheDefaultObjectOrGetAFreshOne)
{
    Table2 table;
    table.client->sent.clear();
    table.controller->SendStandUp();
    table.controller->SendKeepAlive();
    table.controller->SendKeepAlive();
    table.controller->SendSeatRequest();
    ASSERT_EQ(table.client->sent.size(), 4u);
    EXPECT_EQ(table.client->sent[0]->Parameters, Game::GameRequest::SharedEmptyParameters());
    const auto& first = table.client->sent[1]->Parameters;
    const auto& second = table.client->sent[2]->Parameters;
    EXPECT_NE(first, Game::GameRequest::SharedEmptyParameters());
    EXPECT_NE(first, second) << "two keep-alives carry two distinct objects";
    EXPECT_EQ(first->Size(), 0);
    EXPECT_EQ(second->Size(), 0);
    EXPECT_NE(table.client->sent[3]->Parameters, Game::GameRequest::SharedEmptyParameters());
}

// Follows a seat from the view's choice to the sit-down request, with the controller's RequestSeat
// tried first while no choice has been made.
TEST(Table2NetController, ASeatIsRequestedOnlyWhileTheViewsSeatRequestIsPending)
{
    Table2 table;
    table.client->sent.clear();
    table.controller->RequestSeat();
    EXPECT_TRUE(table.client->sent.empty()) << "the flag is clear";
    table.view->RequestSeatAt(4);
    ASSERT_EQ(table.client->Of(lit::kCmdSeatRequest).size(), 1u);
    EXPECT_EQ(table.view->pendingSeat, 4);
    // A second choice while the first is pending sends nothing. The sit-down further down still
    // names seat 4, so the first choice is not overwritten either.
    table.view->RequestSeatAt(5);
    EXPECT_EQ(table.client->Of(lit::kCmdSeatRequest).size(), 1u) << "one request in flight";
    // 1999.5 lies between 1999 and 2000 and goes to the even one, 2000.
    table.view->ConfirmSitDown(1999.5);
    const auto sits = table.client->Of(lit::kCmdSitDown);
    ASSERT_EQ(sits.size(), 1u);
    EXPECT_EQ(Entries(*sits[0]), (std::vector<std::string>{ Kinded(lit::kKeySeat, 4, "4"), Kinded(lit::kKeyChips, 4, "2000") }));
    // Both parts of the pending state are reset by the confirmation, with -1 standing for no seat.
    EXPECT_FALSE(table.view->seatRequestPending);
    EXPECT_EQ(table.view->pendingSeat, -1);
    EXPECT_TRUE(table.ui->IsLoadingShown());
}

// Tries values above and below the range and a NaN, which has no int32 value at all. The jackpot
// case has its flag on, since with the flag off the amount would not be converted.
TEST(Table2NetController, AnAmountOutsideTheInt32RangeRaisesTheOverflowErrorAndSendsNothing)
{
    const std::vector<std::pair<const char*, std::function<void(TableNetController&)>>> senders = {
        { "raise", [](TableNetController& c) { c.SendRaise(3e9); } },
        { "sit down", [](TableNetController& c) { c.SendSitDown(1, -3e9); } },
        { "buy chips", [](TableNetController& c) { c.SendBuyChips(std::nan("")); } },
        { "jackpot", [](TableNetController& c) { c.SendJackpotChoice(true, 3e9); } },
        { "amount", [](TableNetController& c) { c.SendAmountRequest(3e9); } },
    };
    for (const auto& [name, send] : senders)
    {
        SCOPED_TRACE(name);
        Table2 table;
        table.client->sent.clear();
        // Stays empty when nothing is thrown, so the search for the type's name then fails the
        // test.
        std::string raised;
        try
        {
            send(*table.controller);
        }
        catch (...)
        {
            // Read inside the catch block, while the exception is still the current one.
            raised = Game::CurrentFailureMessage();
        }
        EXPECT_NE(raised.find("Int32"), std::string::npos);
        EXPECT_TRUE(table.client->sent.empty());
    }
}

TEST(Table2NetController, StartUpAsksForTheStateAndKeepsTheSessionAliveEverySixtySeconds)
{
    Table2 table;
    // One short frame lets the start-up requests go out before they are counted.
    table.scope.Frame(0.02);
    const auto state = table.client->Of(lit::kCmdTableState);
    ASSERT_EQ(state.size(), 1u);
    EXPECT_EQ(state[0]->Parameters, Game::GameRequest::SharedEmptyParameters());
    EXPECT_EQ(table.client->Of(lit::kCmdKeepAlive).size(), 1u) << "the first keep-alive goes at once";
    const float start = OrvexEngine::Time::get_time();
    // Steps of 0.25 s overshoot a limit by less than one step, so this loop ends before 59.75 s
    // and the next one between 60.5 and 60.75 s. The second keep-alive has to fall between the two
    // counts.
    while (OrvexEngine::Time::get_time() < start + 59.5f)
        table.scope.Frame(0.25);
    EXPECT_EQ(table.client->Of(lit::kCmdKeepAlive).size(), 1u);
    while (OrvexEngine::Time::get_time() < start + 60.5f)
        table.scope.Frame(0.25);
    EXPECT_EQ(table.client->Of(lit::kCmdKeepAlive).size(), 2u);
}

TEST(Table2NetController, WithoutAConnectionManagerItWarnsOnceAndStaysOff)
{
    // Opened before the table is built, because the warning is logged while the set-up runs.
    LogCapture log;
    // The false argument builds the table without a connection manager.
    Table2 table(false);
    EXPECT_FALSE(table.controller->get_enabled());
    EXPECT_EQ(log.Count("ConnectionManager"), 1u);
    // Some frames pass so that a later step would have its chance to pick up a manager.
    table.scope.Frames(3);
    EXPECT_EQ(table.controller->GetManager(), nullptr) << "nothing to send through";
}

TEST(Table2NetController, OnlyTheLocalUsersRoomLeaveReturnsToTheLobbyAndStopsTheWatch)
{
    Table2 table;
    // Set by hand because LeaveRoom is called directly here; with the flag clear the watch would
    // end by itself and the test would not show that it was stopped.
    table.view->leavePending = true;
    table.controller->LeaveRoom();
    // The room id matches the later event and only the name and the local flag differ; the handler
    // goes by the flag and ignores the name.
    table.manager->UserExitRoom.Raise(7, "dana2", false);
    EXPECT_TRUE(table.view->leavePending);
    EXPECT_TRUE(tableviewstest::LoadedScenes().empty()) << "another user's leave changes nothing";
    table.manager->UserExitRoom.Raise(7, "dana", true);
    EXPECT_FALSE(table.view->leavePending);
    EXPECT_EQ(tableviewstest::LoadedScenes(), std::vector<std::string>{ "Lobby" });
    // Raises the flag again as bait: a watch still running would see a pending leave, and 40
    // frames of 0.5 s make 20 s, past its 15 s limit, so it would load the lobby a second time.
    table.view->leavePending = true;
    table.scope.Frames(40, 0.5);
    EXPECT_EQ(tableviewstest::LoadedScenes().size(), 1u) << "the watch was stopped";
}

// No leave event is raised here, so the watch alone has to bring the player back.
TEST(Table2NetController, WithoutConfirmationTheLeaveReturnsToTheLobbyPastFifteenSeconds)
{
    Table2 table;
    table.client->roomId = 12;
    table.view->leavePending = true;
    const float start = OrvexEngine::Time::get_fixedTime();
    table.controller->LeaveRoom();
    EXPECT_EQ(table.client->leftRooms, std::vector<int32_t>{ 12 });
    // Copied now, because the watch sets the field back to 0 when it gives up. That it is already
    // set with no frame run shows that the watch begins inside LeaveRoom.
    const float deadline = table.controller->leaveDeadline;
    EXPECT_FLOAT_EQ(deadline, start + lit::kLeaveTimeoutSeconds);
    // At most 400 frames of 0.05 s, or 20 s: a watch that never fires ends the loop and fails the
    // lobby check below instead of hanging.
    for (int i = 0; i < 400 && tableviewstest::LoadedScenes().empty(); ++i)
    {
        table.scope.Frame(0.05);
        // Holds in both directions on each frame: no lobby up to and including the deadline, and
        // the lobby in the first frame past it.
        ASSERT_EQ(!tableviewstest::LoadedScenes().empty(), OrvexEngine::Time::get_fixedTime() > deadline) << OrvexEngine::Time::get_fixedTime();
    }
    EXPECT_EQ(tableviewstest::LoadedScenes(), std::vector<std::string>{ "Lobby" });
    EXPECT_FALSE(table.view->leavePending);
    EXPECT_EQ(table.controller->leaveDeadline, 0.0f);
}

TEST(Table2NetController, TheViewLeavesOnceStandingASeatedPlayerUpFirst)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> players;
        size_t standUps;
    };
    // The local user is dana, so the first case has her at the table and the second leaves her a
    // spectator with no seat to give up.
    const Case cases[] = {
        { "seated", { "erin", "dana" }, 1 },
        { "watching", { "erin" }, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Table2 table;
        table.Seats(3, c.players);
        table.client->sent.clear();
        table.view->LeaveTable();
        EXPECT_EQ(table.client->Of(lit::kCmdStandUp).size(), c.standUps);
        EXPECT_EQ(table.client->Count("LeaveRoom"), 1u);
        EXPECT_TRUE(table.ui->IsLoadingShown());
        EXPECT_TRUE(table.view->leavePending);
        EXPECT_TRUE(tableviewstest::LoadedScenes().empty()) << "the lobby waits for the room's leave";
        // A repeated leave must send nothing more, which matters because the controller's
        // OnDisable also calls the view's LeaveTable.
        table.view->LeaveTable();
        EXPECT_EQ(table.client->Count("LeaveRoom"), 1u) << "once per view";
        // The server's leave of the local user takes her to the lobby.
        table.manager->UserExitRoom.Raise(7, "dana", true);
        EXPECT_EQ(tableviewstest::LoadedScenes(), std::vector<std::string>{ "Lobby" });
    }
}

// A view with no live link to its table has no room to leave: it goes to the lobby at once.
TEST(Table2NetController, WithoutALiveLinkTheViewsLeaveGoesToTheLobbyAtOnce)
{
    Table2 table(false);
    table.view->LeaveTable();
    // Checked without running a frame, so the change of scene may not wait for a coroutine or a
    // reply.
    EXPECT_EQ(tableviewstest::LoadedScenes(), std::vector<std::string>{ "Lobby" });
}

TEST(Table2NetController, ALostConnectionShowsItsTextAndItsDismissalReturnsToTheLobby)
{
    Table2 table;
    // The reason given here does not reach the player: the message is the fixed localised text.
    table.manager->ConnectionLost.Raise("reset");
    ASSERT_EQ(table.ui->messages.size(), 1u);
    EXPECT_EQ(table.ui->messages[0], Game::Localization::Get(lit::kLocConnectionLost));
    // Asserted before the call, since calling an empty callback would throw and hide the real
    // failure.
    ASSERT_TRUE(table.ui->messageCallback);
    EXPECT_TRUE(table.ui->messageCallback());
    EXPECT_EQ(tableviewstest::LoadedScenes(), std::vector<std::string>{ "Lobby" });
}
} // namespace tablenetcontrollertests
