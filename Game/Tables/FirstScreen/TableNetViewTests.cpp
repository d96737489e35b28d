// The first table screen's network view: each sender's command, keys, kinds and values as the
// client receives them, amounts rounded half to even and refused outside the int32 range, the
// start-up requests and keep-alive, and the leave wait's fallback to the lobby.
#include "Game/Tables/FirstScreen/TableNetView.h"

#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/Localization.h"
#include "Game/Tables/FirstScreen/Testing/TableScreenTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Input/Time.h"
#include "ServerClient/Data/TypedObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace tablenetviewtests
{
namespace lit = GameLiterals::TableScreen;
using tablescreentest::TableScreen;

// "key:kind=value" for each entry, in put order.
std::vector<std::string> Entries(const Game::GameRequest& request)
{
    // Puts are read back in the order they were made, and each kind number is kept in the text, so
    // a value sent under the right key as another kind, or two keys put in the wrong order, fails
    // the comparison.
    std::vector<std::string> out;
    for (const auto& [key, value] : request.Parameters->Entries())
    {
        std::string text;
        // The getter has to match the value's kind. Kinds other than these three read as "?",
        // which matches none of the expected entries.
        switch (static_cast<TypedValueKind>(value.Kind()))
        {
        case TypedValueKind::Bool: text = request.Parameters->GetBool(key) ? "true" : "false"; break;
        case TypedValueKind::Int: text = std::to_string(request.Parameters->GetInt(key)); break;
        // A null text is written as <null>, so it can't pass for an empty one.
        case TypedValueKind::Text: text = request.Parameters->GetText(key).value_or("<null>"); break;
        default: text = "?"; break;
        }
        out.push_back(key + ":" + std::to_string(value.Kind()) + "=" + text);
    }
    return out;
}

// Builds an expected entry in the same form as Entries: a chips key with kind 4 and "150" gives
// "<key>:4=150". In the cases below 1 goes with bools, 4 with int32 values and 8 with texts.
std::string Kinded(const char* key, int kind, const std::string& value)
{
    return std::string(key) + ":" + std::to_string(kind) + "=" + value;
}


TEST(TableNetView, SendersPutTheirKeysKindsAndRoundedAmountsInOrder)
{
    struct Case
    {
        const char* name;
        std::function<void(Game::TableNetView&)> send;
        const char* command;
        std::vector<std::string> entries;
    };
    // The two sit-down rows work as a pair: rounding halves up would turn 150.5 into 151, and
    // rounding them down would turn 151.5 into 151, so only half to even passes both. For -2.5 it
    // gives -2, where half away from zero would give -3. A fold has no amount entry at all, while
    // a call of 0 still sends its amount as 0.
    const std::vector<Case> cases = {
        { "sit down rounds 150.5 down to even", [](Game::TableNetView& v) { v.SitDown(3, 150.5); }, lit::kCmdSitDown,
          { Kinded(lit::kKeySeat, 4, "3"), Kinded(lit::kKeyChips, 4, "150") } },
        { "sit down rounds 151.5 up to even", [](Game::TableNetView& v) { v.SitDown(3, 151.5); }, lit::kCmdSitDown,
          { Kinded(lit::kKeySeat, 4, "3"), Kinded(lit::kKeyChips, 4, "152") } },
        { "fold carries the action only", [](Game::TableNetView& v) { v.ActFold(); }, lit::kCmdPlayerAction, { Kinded(lit::kKeyAction, 8, lit::kActionFold) } },
        { "call with nothing to call", [](Game::TableNetView& v) { v.ActCall(0); }, lit::kCmdPlayerAction,
          { Kinded(lit::kKeyAction, 8, lit::kActionCall), Kinded(lit::kKeyActionAmount, 4, "0") } },
        { "raise", [](Game::TableNetView& v) { v.ActRaise(40.4); }, lit::kCmdPlayerAction,
          { Kinded(lit::kKeyAction, 8, lit::kActionRaise), Kinded(lit::kKeyActionAmount, 4, "40") } },
        { "auto-rebuy on", [](Game::TableNetView& v) { v.SetAutoRebuy(2500); }, lit::kCmdAutoRebuy,
          { Kinded(lit::kKeyEnabled, 1, "true"), Kinded(lit::kKeyAmount, 4, "2500") } },
        { "auto-rebuy off", [](Game::TableNetView& v) { v.ClearAutoRebuy(); }, lit::kCmdAutoRebuy,
          { Kinded(lit::kKeyEnabled, 1, "false"), Kinded(lit::kKeyAmount, 4, "0") } },
        { "rebuy", [](Game::TableNetView& v) { v.Rebuy(300); }, lit::kCmdRebuy, { Kinded(lit::kKeyChips, 4, "300") } },
        { "top-up", [](Game::TableNetView& v) { v.TopUp(-2.5); }, lit::kCmdTopUp, { Kinded(lit::kKeyChips, 4, "-2") } },
        { "sticker", [](Game::TableNetView& v) { v.SendSticker("stickers_wave"); }, lit::kCmdSticker, { Kinded(lit::kKeySticker, 8, "stickers_wave") } },
        { "chat", [](Game::TableNetView& v) { v.SendChat("hi all"); }, lit::kCmdChat, { Kinded(lit::kKeyChatText, 8, "hi all") } },
        { "stand up", [](Game::TableNetView& v) { v.StandUp(); }, lit::kCmdStandUp, {} },
        { "sit back", [](Game::TableNetView& v) { v.SitBack(); }, lit::kCmdSitBack, {} },
        { "balance", [](Game::TableNetView& v) { v.RequestBalance(); }, lit::kCmdGetBalance, {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TableScreen screen;
        // The screen may have sent its start-up requests already; they are dropped so that the one
        // request counted below is the sender's own.
        screen.client->sent.clear();
        c.send(*screen.view);
        ASSERT_EQ(screen.client->sent.size(), 1u);
        EXPECT_EQ(screen.client->sent[0]->Command, c.command);
        // Whole lists are compared, so an extra or missing entry fails as surely as a wrong value.
        EXPECT_EQ(Entries(*screen.client->sent[0]), c.entries);
    }
}

TEST(TableNetView, RequestsWithoutDataShareTheEmptyObjectAndTheBalanceRequestHasItsOwn)
{
    TableScreen screen;
    screen.client->sent.clear();
    screen.view->StandUp();
    screen.view->RequestBalance();
    // Both requests are empty, so their contents could not tell them apart; what is compared is
    // which object they hold. An entry put into the shared object would show up in every request
    // that holds it.
    EXPECT_EQ(screen.client->sent[0]->Parameters, Game::GameRequest::SharedEmptyParameters());
    EXPECT_NE(screen.client->sent[1]->Parameters, Game::GameRequest::SharedEmptyParameters());
}

TEST(TableNetView, AnAmountOutsideTheInt32RangeRaisesTheOverflowErrorAndSendsNothing)
{
    // The int32 range is -2147483648 to 2147483647, so 3e9 lies above it and -3e9 below. NaN is
    // not a number in the range either and has to be refused in the same way, not turned into some
    // integer.
    const std::vector<std::pair<const char*, std::function<void(Game::TableNetView&)>>> senders = {
        { "raise", [](Game::TableNetView& v) { v.ActRaise(3e9); } },
        { "call", [](Game::TableNetView& v) { v.ActCall(-3e9); } },
        { "sit down", [](Game::TableNetView& v) { v.SitDown(1, 3e9); } },
        { "rebuy", [](Game::TableNetView& v) { v.Rebuy(3e9); } },
        { "top-up", [](Game::TableNetView& v) { v.TopUp(std::nan("")); } },
        { "auto-rebuy", [](Game::TableNetView& v) { v.SetAutoRebuy(3e9); } },
    };
    for (const auto& [name, send] : senders)
    {
        SCOPED_TRACE(name);
        TableScreen screen;
        screen.client->sent.clear();
        // Stays empty when the sender raises nothing, and the search for "Int32" then fails the
        // case.
        std::string raised;
        try
        {
            send(*screen.view);
        }
        catch (...)
        {
            // The catch-all names no exception object, so the message has to be fetched here,
            // while the failure is still the one being handled.
            raised = Game::CurrentFailureMessage();
        }
        EXPECT_NE(raised.find("Int32"), std::string::npos);
        // An amount is converted before its request goes out, so a refused one leaves no
        // half-filled request behind.
        EXPECT_TRUE(screen.client->sent.empty());
    }
}

TEST(TableNetView, StartUpAsksForTheStateAndKeepsTheSessionAliveEverySixtySeconds)
{
    TableScreen screen;
    // One frame lets the view's start run, which sends the state request and the first keep-alive.
    screen.scope.Frame(0.02);
    ASSERT_GE(screen.client->sent.size(), 2u);
    const auto state = screen.client->Of(lit::kCmdTableState);
    ASSERT_EQ(state.size(), 1u);
    EXPECT_EQ(state[0]->Parameters, Game::GameRequest::SharedEmptyParameters());
    const auto first = screen.client->Of(lit::kCmdKeepAlive);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]->Parameters->Size(), 0);
    // Taken just after the first keep-alive. The first loop below ends between 59.5 s and 59.75 s,
    // short of the next one, and the second ends past 60.5 s, so the 0.25 s frames can't blur
    // which side of 60 s the count is read on.
    const float start = OrvexEngine::Time::get_time();
    while (OrvexEngine::Time::get_time() < start + 59.5f)
        screen.scope.Frame(0.25);
    EXPECT_EQ(screen.client->Of(lit::kCmdKeepAlive).size(), 1u);
    while (OrvexEngine::Time::get_time() < start + 60.5f)
        screen.scope.Frame(0.25);
    EXPECT_EQ(screen.client->Of(lit::kCmdKeepAlive).size(), 2u);
}

TEST(TableNetView, WithoutAManagerTheViewWarnsAndStaysDisabled)
{
    gametest::GameScope scope;
    // Set up before the view is added: no frame runs in this test, so the warning and the
    // disabling both have to happen while the script is being added.
    LogCapture log;
    ::GameObject* go = nullptr;
    auto* view = scope.AddScript<Game::TableNetView>(Game::TableNetViewClass(), true, &go);
    EXPECT_FALSE(view->get_enabled());
    EXPECT_TRUE(log.Contains("ConnectionManager"));
}

TEST(TableNetView, LeavingWithoutARoomPassesMinusOneAndFallsBackToTheLobbyAfterFifteenSeconds)
{
    TableScreen screen;
    // With no room joined the id is -1, and the view passes it on as it is instead of skipping the
    // leave.
    screen.client->roomId = -1;
    screen.presenter->SetLeaving(true);
    const float start = OrvexEngine::Time::get_fixedTime();
    screen.view->LeaveTable();
    EXPECT_EQ(screen.client->leftRooms, std::vector<int32_t>{ -1 });
    // Copied now because the field goes back to 0 once the wait is over. The wait counts fixed
    // time, so start is read from that clock too.
    const float deadline = screen.view->leaveDeadline;
    EXPECT_FLOAT_EQ(deadline, start + GameLiterals::TableScreen::kLeaveTimeoutSeconds);
    // The lobby loads in the first frame whose fixed time is past the deadline, not before.
    for (int i = 0; i < 400 && tablescreentest::LoadedScenes().empty(); ++i)
    {
        // 400 frames of 0.05 s make 20 s, so the loop ends by itself, and the check after it
        // fails, if the lobby does not load.
        screen.scope.Frame(0.05);
        // Comparing the two conditions for equality tests both directions in each frame: a load
        // before the deadline fails, and so does a frame past the deadline without one.
        ASSERT_EQ(!tablescreentest::LoadedScenes().empty(), OrvexEngine::Time::get_fixedTime() > deadline) << OrvexEngine::Time::get_fixedTime();
    }
    EXPECT_EQ(tablescreentest::LoadedScenes(), std::vector<std::string>{ "Lobby" });
    EXPECT_FALSE(screen.presenter->IsLeaving());
    EXPECT_EQ(screen.view->leaveDeadline, 0.0f);
}

TEST(TableNetView, OnlyTheLocalPlayersRoomLeaveEndsTheWaitAndGoesToTheLobby)
{
    TableScreen screen;
    screen.presenter->SetLeaving(true);
    screen.view->LeaveTable();
    // User and room are the same in both raises, so the flag that says whether it is the local
    // player is what decides.
    screen.manager->UserExitRoom.Raise(7, "Table", false);
    EXPECT_TRUE(screen.presenter->IsLeaving());
    EXPECT_TRUE(tablescreentest::LoadedScenes().empty());
    screen.manager->UserExitRoom.Raise(7, "Table", true);
    EXPECT_FALSE(screen.presenter->IsLeaving());
    EXPECT_EQ(tablescreentest::LoadedScenes(), std::vector<std::string>{ "Lobby" });
    // The wait was stopped with the view's coroutines: no second lobby load later.
    screen.presenter->SetLeaving(true);
    // The leaving flag was set again because a wait that finds it cleared does nothing, which
    // would hide one that had survived. 40 frames of 0.5 s make 20 s, beyond the 15 s limit.
    screen.scope.Frames(40, 0.5);
    EXPECT_EQ(tablescreentest::LoadedScenes().size(), 1u);
}

TEST(TableNetView, ALostConnectionShowsItsMessageAndItsDismissalGoesToTheLobby)
{
    TableScreen screen;
    screen.manager->ConnectionLost.Raise("reset");
    ASSERT_FALSE(screen.ui->messages.empty());
    // The player sees the localized text, not the raw reason "reset" that came with the event.
    EXPECT_EQ(screen.ui->messages.back(), Game::Localization::Get(lit::kLocConnectionLost));
    ASSERT_TRUE(screen.ui->messageCallback);
    EXPECT_TRUE(screen.ui->messageCallback());
    EXPECT_EQ(tablescreentest::LoadedScenes(), std::vector<std::string>{ "Lobby" });
}

TEST(TableNetView, TheControllersLeaveStandsUpASeatedPlayerFirst)
{
    TableScreen screen;
    screen.Seats(2, { "erin", "dana" });
    screen.client->sent.clear();
    screen.presenter->LeaveTable();
    // The room leave does not go through the list of sent requests but is counted apart, so a
    // seated player's leave shows one request here and one leave below.
    ASSERT_EQ(screen.client->sent.size(), 1u);
    EXPECT_EQ(screen.client->sent[0]->Command, lit::kCmdStandUp);
    EXPECT_EQ(screen.client->Count("LeaveRoom"), 1u);
    EXPECT_TRUE(screen.ui->IsLoadingShown());
    screen.presenter->LeaveTable(); // ignored while leaving
    EXPECT_EQ(screen.client->Count("LeaveRoom"), 1u);
}

// The screen's teardown (another scene loading, or the application ending) tells the server the
// player left, once, and leaves nothing behind: no leave wait on the dying view, no loading
// overlay over the next scene, no lobby load in place of the scene being loaded, and no failure
// when the manager or the context went first.
TEST(TableNetView, TheTeardownLeavesTheRoomOnceWithoutAWaitAnOverlayOrASceneLoad)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> seated;
        bool leftBefore;     // the player's own leave ran before the teardown
        bool managerGone;    // the connection manager was destroyed first
        bool contextGone;    // the screen's context was destroyed first
        size_t standUps;     // stand-up requests the teardown sends
        size_t roomLeaves;   // room leaves the teardown sends
    };
    // Compared with the first row, the second lacks the name that makes the local player seated,
    // so its stand-up count drops to 0 while the room leave stays.
    const std::vector<Case> cases = {
        { "seated: stands up, then leaves the room", { "erin", "dana" }, false, false, false, 1, 1 },
        { "watching: leaves the room only", { "erin" }, false, false, false, 0, 1 },
        { "already leaving: nothing more", { "erin", "dana" }, true, false, false, 0, 0 },
        { "manager gone: nothing to send, no lobby", { "erin", "dana" }, false, true, false, 0, 0 },
        { "context gone: no controller to ask", { "erin", "dana" }, false, false, true, 0, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TableScreen screen;
        screen.Seats(2, c.seated);
        if (c.leftBefore)
            screen.presenter->LeaveTable();
        // The player's own leave puts up the overlay. It is taken down first, so that one found
        // after the teardown can only be the teardown's.
        screen.ui->HideLoading(true);
        screen.client->sent.clear();
        // The list of left rooms is not cleared, so the teardown's share is the growth since this
        // point: an earlier leave by the player does not count.
        const size_t leavesBefore = screen.client->leftRooms.size();
        if (c.managerGone)
            OrvexEngine::Object::DestroyImmediate(static_cast<OrvexEngine::Object*>(screen.manager));
        if (c.contextGone)
            OrvexEngine::Object::DestroyImmediate(screen.hub->get_gameObject().Get());
        // Capturing starts after the manager or context has been destroyed, so the log holds what
        // the view's own teardown writes and not what theirs does.
        LogCapture log;
        OrvexEngine::Object::DestroyImmediate(screen.view->get_gameObject().Get());
        screen.scope.Frames(10, 0.5);
        EXPECT_FALSE(log.Contains("Exception"));
        EXPECT_TRUE(tablescreentest::LoadedScenes().empty());
        EXPECT_FALSE(screen.ui->IsLoadingShown());
        // Without a manager the case ends here: the log, scene and overlay checks above apply, and
        // the two counts of its row are not compared.
        if (c.managerGone)
            continue;
        EXPECT_EQ(screen.client->Of(lit::kCmdStandUp).size(), c.standUps);
        EXPECT_EQ(screen.client->leftRooms.size() - leavesBefore, c.roomLeaves);
    }
}
} // namespace tablenetviewtests
