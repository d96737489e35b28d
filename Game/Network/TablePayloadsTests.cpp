// The newer client's table payloads (their keys, order and room key), and the chat and balance
// replies as the login flow dispatches them, locally and from the local game server's answers.
#include "Game/Network/TablePayloads.h"

#include "Game/Rooms/Shared/RoomControllers.h"
#include "Game/Services/LoginFlow.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/NetworkFrames.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Runtime/Testing/LogCapture.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tablepayloadstests
{
using namespace Game;
using namespace gametest;
namespace Keys = GameLiterals::Tables;

// The entries as "key=value" texts, in the order the payload put them.
std::vector<std::string> Layout(const TypedObjectRef& object)
{
    std::vector<std::string> out;
    for (const auto& [key, value] : object->Entries())
    {
        // Int entries are turned into decimal text; other kinds are read as text, and one for
        // which GetText gives nothing shows as "?".
        if (value.Kind() == int32_t(TypedValueKind::Int))
            out.push_back(key + "=" + std::to_string(object->GetInt(key)));
        else
            out.push_back(key + "=" + object->GetText(key).value_or("?"));
    }
    return out;
}

// Formats an expected entry the way Layout does: Key(k, "4") equals what Layout gives for the
// integer 4 stored under k.
std::string Key(const char* key, const std::string& value) { return std::string(key) + "=" + value; }

// Puts back the static and singleton state that the replies write, so one test's balance, notice
// or chat display does not reach the next. ShowChat matters most: the tests' lambdas hold a
// reference to a local vector that dies with the test.
struct Restore
{
    // Each test declares its Restore after the GameScope, so this runs while the scope still
    // exists. It dereferences the local player, so a test that removes the player must put it back
    // first.
    ~Restore()
    {
        RoomController1::ShowChat = nullptr;
        GlobalSettings::roomNoticeText.clear();
        PlayerRegistry::GetInstance()->GetLocalPlayer()->Amount = 0.0;
    }
};

TEST(TablePayloads, EachPayloadWritesItsKeysInItsOrderWithTheRoomKeyFirst)
{
    GameScope scope;
    LoginFlow* flow = scope.AddScript<LoginFlow>(GameClass("LoginFlow"));
    flow->roomKey = "RK";
    struct Case
    {
        const char* name;
        // A factory rather than a finished payload, so that each one is constructed inside the
        // loop, under its own trace and after the room key is set.
        std::function<std::unique_ptr<TablePayload>()> make;
        TableCommand command;
        std::vector<std::string> layout;
    };
    // The bet and sit-down rows use the same two numbers, 250 and 3, in opposite argument order,
    // so a swapped field or a shared key shows up as a different layout.
    const Case cases[] = {
        { "chat", [] { return std::make_unique<TextCommand>("hi all"); }, TableCommand::Chat, { Key(Keys::kRoomKeyKey, "RK"), Key(Keys::kMessageKey, "hi all") } },
        { "seat 4", [] { return std::make_unique<SeatCommand>(TableCommand::Fold, 4); }, TableCommand::Fold, { Key(Keys::kRoomKeyKey, "RK"), Key(Keys::kSeatKey, "4") } },
        { "bet: amount, then seat", [] { return std::make_unique<AmountSeatCommand>(250, 3); }, TableCommand::Bet,
          { Key(Keys::kRoomKeyKey, "RK"), Key(Keys::kBetAmountKey, "250"), Key(Keys::kSeatKey, "3") } },
        { "sit down: seat, then amount, own keys", [] { return std::make_unique<SeatAmountCommand>(3, 250); }, TableCommand::SitDown,
          { Key(Keys::kRoomKeyKey, "RK"), Key(Keys::kSitSeatKey, "3"), Key(Keys::kSitAmountKey, "250") } },
        { "leave", [] { return std::make_unique<RoomOnlyCommand>(); }, TableCommand::LeaveTable, { Key(Keys::kRoomKeyKey, "RK") } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TablePayload> payload = c.make();
        EXPECT_EQ(payload->GetCommand(), c.command);
        EXPECT_EQ(Layout(payload->ToTypedObject()), c.layout);
        EXPECT_EQ(Layout(payload->ToTypedObject()), c.layout) << "a fresh object each time, each key once";
    }
    // Bet is a valid command but not a seat command. The login flow is still in the scene, so the
    // base constructor succeeds and the error comes from the command check itself.
    auto notSeat = bindingstest::Catch([] { SeatCommand(TableCommand::Bet, 1); });
    EXPECT_EQ(notSeat.className, "System.ArgumentException");
}

TEST(TablePayloads, ThePayloadKeepsTheRoomKeyItSawWhenBuilt)
{
    GameScope scope;
    LoginFlow* flow = scope.AddScript<LoginFlow>(GameClass("LoginFlow"));
    // Built while the flow's room key is still empty. The assignment below must not reach this
    // payload, while the one built after it carries the new key.
    TextCommand early("before sign-in");
    flow->roomKey = "filled-later";
    EXPECT_EQ(Layout(early.ToTypedObject()).front(), Key(Keys::kRoomKeyKey, ""));
    EXPECT_EQ(Layout(TextCommand("after").ToTypedObject()).front(), Key(Keys::kRoomKeyKey, "filled-later"));
}

TEST(TablePayloads, WithoutALoginFlowInTheSceneNothingIsBuilt)
{
    GameScope scope;
    LogCapture log;
    // This payload takes no arguments and checks nothing of its own, so the error can come just
    // from the base constructor's lookup of the login flow.
    auto failure = bindingstest::Catch([] { RoomOnlyCommand(); });
    EXPECT_EQ(failure.className, "System.NullReferenceException");
    EXPECT_TRUE(log.Contains("LoginFlow")) << "the scene singleton names what is missing";
}

TEST(TableReplies, ChatAndBalanceRepliesApplyThemselvesAndABadAmountChangesNothing)
{
    GameScope scope;
    Restore restore;
    LoginFlow* flow = scope.AddScript<LoginFlow>(GameClass("LoginFlow"));
    // Replies are dispatched by name, so both classes are registered under their names before
    // anything is dispatched.
    flow->GetReplyTypes()[ReplyKindName(ReplyKind::Chat)] = ReplyType::Of<ChatReply>();
    flow->GetReplyTypes()[ReplyKindName(ReplyKind::Balance)] = ReplyType::Of<BalanceReply>();

    TypedObjectRef chat = TypedObject::NewInstance();
    chat->PutText(Keys::kMessageKey, "gg");
    // The sender under the key a seated player's name comes under in the room screen's replies.
    chat->PutText("name", "bo");
    {
        LogCapture log;
        EXPECT_NO_THROW(flow->Dispatch(ReplyKindName(ReplyKind::Chat), chat)) << "no room screen: nothing happens";
        EXPECT_TRUE(log.Contains("HasInstance found no instance of RoomController1")) << "the room lookup names what is missing";
    }
    std::vector<std::pair<std::string, std::string>> shown;
    RoomController1::ShowChat = [&](const std::string& message, const std::string& sender) { shown.emplace_back(message, sender); };
    flow->Dispatch(ReplyKindName(ReplyKind::Chat), chat);
    // The same chat object was dispatched twice, yet one line is expected: the first dispatch,
    // made without a display, was dropped and not kept for later.
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, std::string>>{ { "gg", "bo" } }));

    PlayerInfo* player = PlayerRegistry::GetInstance()->GetLocalPlayer();
    struct Case
    {
        const char* amountText;
        double amount; // the player's amount after the reply
        const char* notice;
    };
    // The rows run in order against the same player and build on each other. The two bad amounts
    // expect 12.5 and "second", which are what the "12.5" row left behind; reordering the rows
    // changes the expected values.
    const Case cases[] = {
        { "1,234,567", 1234567.0, "new notice" },
        { "12.5", 12.5, "second" },
        { "abc", 12.5, "second" }, // fails before the notice is stored
        { "", 12.5, "second" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.amountText);
        TypedObjectRef balance = TypedObject::NewInstance();
        balance->PutText(Keys::kBalanceAmountKey, c.amountText);
        balance->PutLong(Keys::kBalanceExtraKey, 9);
        // The failing rows send "not stored" instead of the notice they expect. For "abc" the
        // global must still read "second", so a notice stored before the parse would be noticed.
        balance->PutText(Keys::kBalanceNoticeKey, std::string(c.amountText) == "abc" || !*c.amountText ? "not stored" : c.notice);
        LogCapture log;
        flow->Dispatch(ReplyKindName(ReplyKind::Balance), balance);
        EXPECT_DOUBLE_EQ(player->Amount, c.amount);
        EXPECT_EQ(GlobalSettings::roomNoticeText, c.notice);
    }
}

TEST(TableReplies, ABalanceReplyWithoutALocalPlayerFailsAsANullReferenceAndStoresNothing)
{
    GameScope scope;
    Restore restore;
    LoginFlow* flow = scope.AddScript<LoginFlow>(GameClass("LoginFlow"));
    flow->GetReplyTypes()[ReplyKindName(ReplyKind::Balance)] = ReplyType::Of<BalanceReply>();
    PlayerRegistry& registry = *PlayerRegistry::GetInstance();
    // Holding the shared pointer keeps the record alive while the registry has none.
    std::shared_ptr<LocalPlayerInfo> kept = registry.localPlayer;
    registry.localPlayer = nullptr;
    TypedObjectRef balance = TypedObject::NewInstance();
    // A valid number, so parsing succeeds and the missing player is what makes the reply fail.
    balance->PutText(Keys::kBalanceAmountKey, "100");
    balance->PutLong(Keys::kBalanceExtraKey, 9);
    balance->PutText(Keys::kBalanceNoticeKey, "not stored");
    LogCapture log;
    EXPECT_NO_THROW(flow->Dispatch(ReplyKindName(ReplyKind::Balance), balance)) << "the dispatcher logs the failure";
    // Put back before the checks, and above all before Restore's destructor, which writes through
    // the local player.
    registry.localPlayer = kept;
    EXPECT_TRUE(log.Contains("NullReferenceException"));
    EXPECT_EQ(GlobalSettings::roomNoticeText, "");
}

TEST(TableReplies, TheLocalServerAnswersChatAndAmountCommandsThroughTheLoginFlow)
{
    GameScope scope;
    Restore restore;
    auto server = clienttest::StartServer();
    ASSERT_TRUE(server);
    LoginFlow* flow = scope.AddScript<LoginFlow>(GameClass("LoginFlow"));
    flow->host = "127.0.0.1";
    flow->port = int32_t(server->Port());
    flow->userName = "tess";
    flow->password = "pw";
    flow->Connect();
    // Login takes several frames, so the test waits for it before sending commands; the assertion
    // ends the test here if it does not come about.
    ASSERT_TRUE(FramesUntil(scope, [&] { return flow->loggedIn; }));
    // Must be set before the payloads below are built, since each copies the key in its
    // constructor.
    flow->roomKey = "key-1";
    flow->GetReplyTypes()[ReplyKindName(ReplyKind::Chat)] = ReplyType::Of<ChatReply>();
    flow->GetReplyTypes()[ReplyKindName(ReplyKind::Balance)] = ReplyType::Of<BalanceReply>();
    std::vector<std::pair<std::string, std::string>> shown;
    RoomController1::ShowChat = [&](const std::string& message, const std::string& sender) { shown.emplace_back(message, sender); };

    TextCommand chat("hello table");
    ASSERT_TRUE(flow->SendCommand(TableCommand::Chat, chat, nullptr));
    ASSERT_TRUE(FramesUntil(scope, [&] { return !shown.empty(); }));
    // The payload carries no sender; the name in the answer is the user name given at login.
    EXPECT_EQ(shown.front(), std::make_pair(std::string("hello table"), std::string("tess")));

    PlayerInfo* player = PlayerRegistry::GetInstance()->GetLocalPlayer();
    // Sitting down at seat 2 with 1500 makes the balance 1500; the bet of 200 below then brings it
    // to 1500 - 200 = 1300. Waiting for each amount in turn shows that both commands were
    // answered.
    SeatAmountCommand sit(2, 1500);
    ASSERT_TRUE(flow->SendCommand(TableCommand::SitDown, sit, nullptr));
    ASSERT_TRUE(FramesUntil(scope, [&] { return player->Amount == 1500.0; }));
    AmountSeatCommand bet(200, 2);
    ASSERT_TRUE(flow->SendCommand(TableCommand::Bet, bet, nullptr));
    ASSERT_TRUE(FramesUntil(scope, [&] { return player->Amount == 1300.0; }));
    // Can be checked without another wait: the balance reply stores the notice right after the
    // amount, in the same call.
    EXPECT_EQ(GlobalSettings::roomNoticeText, Keys::kServerBalanceNotice);

    // The records follow the order of sending: chat, sit-down, bet. The size is asserted first
    // because the indexing below relies on it, and the numbers compare as text, although the
    // payloads put them as integers.
    const auto records = server->GameRecords("tess");
    ASSERT_GE(records.size(), 3u);
    EXPECT_EQ(records[0].params.at(Keys::kRoomKeyKey), "key-1");
    EXPECT_EQ(records[1].params.at(Keys::kSitSeatKey), "2");
    EXPECT_EQ(records[2].params.at(Keys::kBetAmountKey), "200");
}
} // namespace tablepayloadstests
