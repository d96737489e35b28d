// The first table screen against the local game server on 127.0.0.1 (newer protocol): the
// requests as the server records them (keys, kinds and values in put order) and the server's
// replies and pushes turned into the screen's state. Every wait is bounded in wall-clock time.
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Network/ConnectionHandOver.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Network/RoomJoinFlows.h"
#include "Game/Network/ServerClientAdapter.h"
#include "Game/Rooms/Shared/RoomControllers.h"
#include "Game/Services/LoginFlow.h"
#include "Game/Tables/FirstScreen/PlayerSeatView.h"
#include "Game/Tables/FirstScreen/TableScreenScene.h"
#include "Game/UIFramework/Core/UiContext.h"
#include "Game/Services/Localization.h"
#include "Game/Tables/FirstScreen/Testing/TableScreenTestSupport.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Transport/ServerClientFacade.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"
#include "Tools/GameServer/RequestValues.h"
#include "Tools/GameServer/TableScreenScript.h"
#include "UI/Core/Button.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace tablescreenservertests
{
namespace lit = GameLiterals::TableScreen;
using tablescreentest::TableScreen;

std::string Value(const char* key, int kind, const std::string& text)
{
    return std::string(key) + ":" + std::to_string(kind) + "=" + text;
}

struct LiveTable
{
    std::unique_ptr<gameserver::GameServer> server = clienttest::StartServer();
    std::unique_ptr<TableScreen> screen;

    LiveTable()
    {
        if (!server)
            return;
        screen = std::make_unique<TableScreen>(false, int32_t(server->Port()));
        if (!screen->signedIn)
            return;
        screen->Start();
    }
    bool Ready() const { return screen && screen->signedIn; }

    std::vector<gameserver::GameCommandRecord> Commands(const char* name) const
    {
        return gameserver::CommandRecords(server->GameRecords("dana"), name);
    }
    // Waits until the server holds count records of the command; their values as texts.
    std::vector<std::vector<std::string>> WaitForCommands(const char* name, size_t count)
    {
        std::vector<std::vector<std::string>> out;
        if (!screen->FramesUntil([&] { return Commands(name).size() >= count; }))
            return out;
        for (const auto& record : Commands(name))
            out.push_back(gameserver::ValueTexts(record.values));
        return out;
    }
    bool Push(const char* command, int32_t status, TypedObjectRef data = nullptr)
    {
        return server->PushExtension("dana", command, gameserver::TableScreenScript::Envelope(status, "from the server", std::move(data)));
    }
    size_t Shown(const std::string& text) const
    {
        return size_t(std::count(screen->ui->messages.begin(), screen->ui->messages.end(), text));
    }
};

TEST(TableScreenServer, StartUpGetsTheSnapshotAndTheBoardAndTheServerRecordsTheStartUpRequests)
{
    LiveTable live;
    ASSERT_TRUE(live.Ready());
    Game::TablePresenter& presenter = *live.screen->presenter;
    ASSERT_TRUE(live.screen->FramesUntil([&] { return presenter.boardCards.size() == 3; }));
    EXPECT_EQ(presenter.Model()->seats.size(), size_t(gameserver::TableScreenScript::kSeatCount));
    EXPECT_EQ(presenter.Seat(2).playerName.value_or(""), "cleo");
    EXPECT_EQ(presenter.Seat(5).playerName.value_or(""), "ben");
    EXPECT_EQ(presenter.Seat(3).playerName.value_or(""), "");
    EXPECT_EQ(presenter.dealerSeat, 2);
    // The ace of suit 1, the queen of suit 3, the seven of suit 4, in the card records' ranks.
    const int32_t expected[3][2] = { { 1, 13 }, { 3, 11 }, { 4, 6 } };
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(presenter.boardCards[size_t(i)]);
        EXPECT_EQ(presenter.boardCards[size_t(i)]->suit, expected[i][0]);
        EXPECT_EQ(presenter.boardCards[size_t(i)]->rank, expected[i][1]);
    }
    EXPECT_FALSE(live.screen->ui->IsLoadingShown());
    // The state request with no values and the first keep-alive, at once.
    EXPECT_EQ(live.WaitForCommands(lit::kCmdTableState, 1), std::vector<std::vector<std::string>>{ {} });
    EXPECT_EQ(live.WaitForCommands(lit::kCmdKeepAlive, 1), std::vector<std::vector<std::string>>{ {} });
}

TEST(TableScreenServer, TheServerRecordsEachSendersKeysKindsAndRoundedAmountsInPutOrder)
{
    struct Case
    {
        const char* name;
        std::function<void(Game::TableNetView&)> send;
        const char* command;
        std::vector<std::string> values;
    };
    const std::vector<Case> cases = {
        { "sit down rounds 150.5 down to even", [](Game::TableNetView& v) { v.SitDown(3, 150.5); }, lit::kCmdSitDown,
          { Value(lit::kKeySeat, 4, "3"), Value(lit::kKeyChips, 4, "150") } },
        { "sit down rounds 151.5 up to even", [](Game::TableNetView& v) { v.SitDown(3, 151.5); }, lit::kCmdSitDown,
          { Value(lit::kKeySeat, 4, "3"), Value(lit::kKeyChips, 4, "152") } },
        { "fold carries one key", [](Game::TableNetView& v) { v.ActFold(); }, lit::kCmdPlayerAction, { Value(lit::kKeyAction, 8, lit::kActionFold) } },
        { "call with nothing to call carries two", [](Game::TableNetView& v) { v.ActCall(0); }, lit::kCmdPlayerAction,
          { Value(lit::kKeyAction, 8, lit::kActionCall), Value(lit::kKeyActionAmount, 4, "0") } },
        { "auto-rebuy on: a bool first", [](Game::TableNetView& v) { v.SetAutoRebuy(2500); }, lit::kCmdAutoRebuy,
          { Value(lit::kKeyEnabled, 1, "true"), Value(lit::kKeyAmount, 4, "2500") } },
        { "auto-rebuy off", [](Game::TableNetView& v) { v.ClearAutoRebuy(); }, lit::kCmdAutoRebuy,
          { Value(lit::kKeyEnabled, 1, "false"), Value(lit::kKeyAmount, 4, "0") } },
        { "the balance request is empty", [](Game::TableNetView& v) { v.RequestBalance(); }, lit::kCmdGetBalance, {} },
        { "chat", [](Game::TableNetView& v) { v.SendChat("hi"); }, lit::kCmdChat, { Value(lit::kKeyChatText, 8, "hi") } },
    };
    LiveTable live;
    ASSERT_TRUE(live.Ready());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const size_t before = live.Commands(c.command).size();
        c.send(*live.screen->view);
        const auto records = live.WaitForCommands(c.command, before + 1);
        ASSERT_EQ(records.size(), before + 1);
        EXPECT_EQ(records.back(), c.values);
    }
    // An amount outside the int32 range sends nothing: a later request is the next one recorded.
    const size_t raises = live.Commands(lit::kCmdPlayerAction).size();
    EXPECT_ANY_THROW(live.screen->view->ActRaise(3e9));
    live.screen->view->ActRaise(300);
    const auto actions = live.WaitForCommands(lit::kCmdPlayerAction, raises + 1);
    ASSERT_EQ(actions.size(), raises + 1);
    EXPECT_EQ(actions.back(), (std::vector<std::string>{ Value(lit::kKeyAction, 8, lit::kActionRaise), Value(lit::kKeyActionAmount, 4, "300") }));
}

TEST(TableScreenServer, TakingASeatAsksForTheBalanceThenSitsDownAndTheRepliesSeatThePlayer)
{
    LiveTable live;
    ASSERT_TRUE(live.Ready());
    Game::TablePresenter& presenter = *live.screen->presenter;
    ASSERT_TRUE(live.screen->FramesUntil([&] { return presenter.boardCards.size() == 3; }));
    // A taken seat is refused with its own text.
    live.screen->view->SitDown(2, 500);
    const std::string taken = Game::Localization::Get(lit::kLocSitError501);
    ASSERT_TRUE(live.screen->FramesUntil([&] { return live.Shown(taken) == 1; }));
    EXPECT_EQ(presenter.Seat(2).playerName.value_or(""), "cleo");

    presenter.seatPending = true;
    presenter.pendingSeat = 4;
    live.screen->view->RequestBalanceIfSitPending();
    ASSERT_TRUE(live.screen->FramesUntil([&] { return presenter.sitInDialogSeat == 4; }));
    live.screen->view->SitDown(4, 1200);
    ASSERT_TRUE(live.screen->FramesUntil([&] { return presenter.Seat(4).playerName.value_or("") == "dana"; }));
    // The buy-in, less the big blind the hand that follows the seat posts from it.
    ASSERT_TRUE(live.screen->FramesUntil([&] { return presenter.Seat(4).chips == 1200.0 - gameserver::TableScreenScript::kBigBlind; })) << presenter.Seat(4).chips;
    const auto names = gameserver::CommandNames(live.server->GameRecords("dana"));
    const auto balance = std::find(names.begin(), names.end(), lit::kCmdGetBalance);
    ASSERT_NE(balance, names.end());
    EXPECT_NE(std::find(balance, names.end(), lit::kCmdSitDown), names.end()) << "the balance request comes before the sit-down";

    // Seated, the player's fold comes back as the seat's fold status.
    live.screen->view->ActFold();
    ASSERT_TRUE(live.screen->FramesUntil([&] { return presenter.Seat(4).status == 12; }));
}

TEST(TableScreenServer, PushedRepliesReachTheirHandlers)
{
    LiveTable live;
    ASSERT_TRUE(live.Ready());
    Game::TablePresenter& presenter = *live.screen->presenter;
    ASSERT_TRUE(live.screen->FramesUntil([&] { return presenter.boardCards.size() == 3; }));

    auto ticker = TypedObject::NewInstance();
    ticker->PutText(lit::kKeyTickerText, std::string("Final table at nine"));
    ASSERT_TRUE(live.Push(lit::kCmdTickerText, 0, ticker));
    ASSERT_TRUE(live.screen->FramesUntil([&] { return presenter.tickerText == "Final table at nine"; }));

    // A player action with a failure status but with its data still applies.
    auto action = TypedObject::NewInstance();
    action->PutInt(lit::kKeyAction, 6);
    action->PutInt(lit::kKeySeat, 5);
    action->PutDouble(lit::kKeyAmount, 400.0);
    ASSERT_TRUE(live.Push(lit::kCmdPlayerAction, 7, action));
    ASSERT_TRUE(live.screen->FramesUntil([&] { return presenter.Seat(5).status == 9; }));

    auto dealer = TypedObject::NewInstance();
    dealer->PutInt(lit::kKeyNewDealerSeat, 5);
    ASSERT_TRUE(live.Push(lit::kCmdDealerSeat, 0, dealer));
    ASSERT_TRUE(live.screen->FramesUntil([&] { return presenter.dealerSeat == 5; }));

    ASSERT_TRUE(live.Push(lit::kCmdNoticeA, 3));
    ASSERT_TRUE(live.screen->FramesUntil([&] { return live.Shown("from the server") == 1; }));
}

// The lobby's settings and handler the road test changes, as they were.
struct RoadSettings
{
    ~RoadSettings()
    {
        Game::ConnectionHandOver::Drop();
        Game::RoomJoinFlow4::NewerClientPort = 9933;
        Game::RoomController1::UseNewerClient = false;
        Game::NetworkEvents::GetInstance()->Callback.Clear();
    }
};

// The road from the lobby's kind-4 row into the table scene: the row signs in over the lobby's
// login flow and joins the table's room; the lobby goes; the table scene's connection manager
// takes the handed-over connection, so the screen asks for the state on the same session (one
// sign-in, one join), seats the snapshot's players, and a tap on a free seat and the sit-down
// reach the server in order.
TEST(TableScreenServer, TheLobbysJoinHandsItsConnectionToTheTableSceneWhichPlaysOnIt)
{
    tablescreentest::SceneLoadRecorder loads;
    RoadSettings settings;
    gametest::GameScope scope;
    auto server = clienttest::StartServer();
    ASSERT_TRUE(server);
    Game::UIManager::GetInstance()->HideLoading(true);
    Game::RoomJoinFlow4::NewerClientPort = int32_t(server->Port());
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = "dana";

    // The lobby: its login flow and the kind-4 row on the newer server's port.
    scope.AddScript<Game::LoginFlow>(gametest::GameClass("LoginFlow"));
    auto* row = scope.AddScript<Game::RoomJoinFlow4>(gametest::GameClass("RoomJoinFlow4"));
    row->RoomLabel = gametest::GameScope::Label("TABLE 1");
    row->StakesLabel = gametest::GameScope::Label("1K/2K");
    row->LimitLabel = gametest::GameScope::Label("50");
    row->Host = ScriptStringNew("127.0.0.1");
    row->Port = int32_t(server->Port());
    row->Join();
    ASSERT_TRUE(gametest::FramesUntil(scope, [&] { return !tablescreentest::LoadedScenes().empty(); }, 0.002));
    EXPECT_EQ(tablescreentest::LoadedScenes(), std::vector<std::string>{ GameLiterals::Network::kKind4TableScene });
    ASSERT_NE(Game::ConnectionHandOver::Waiting(), nullptr);
    OrvexEngine::Object::DestroyImmediate(row->get_gameObject().Get());
    OrvexEngine::Object::DestroyImmediate(Game::LoginFlow::FindInstance()->get_gameObject().Get());
    scope.Frame(0.02);
    ServerClientFacade* handed = Game::ConnectionHandOver::Waiting();
    ASSERT_NE(handed, nullptr) << "the lobby's teardown leaves the handed-over connection alone";
    EXPECT_TRUE(handed->IsConnected());

    // The table scene: its manager wakes on the handed-over connection, then the screen builds.
    auto* manager = scope.AddScript<Game::ConnectionManager>(gametest::GameClass("ConnectionManager"));
    EXPECT_EQ(Game::ConnectionHandOver::Waiting(), nullptr);
    auto* adapter = dynamic_cast<Game::ServerClientAdapter*>(manager->client.get());
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->GetFacade(), handed) << "the same session: no second sign-in or join";
    EXPECT_EQ(manager->GetConnectionKind(), Game::kConnectionKindServerClient);
    EXPECT_TRUE(manager->IsLoggedIn());
    EXPECT_EQ(manager->GetRoomName(), "Table 1");
    ScriptRef<OrvexEngine::GameObject> root = scope.MakeObject("Table Screen");
    Game::TableView* view = Game::BuildTableScreen(root.Get(), root.Get());
    ASSERT_NE(view, nullptr);
    ScriptRef<Game::TablePresenter> presenter = Game::ContextController<Game::TablePresenter>(root->GetComponent<Game::MessageHub>().Get());
    ASSERT_TRUE(presenter);
    ASSERT_TRUE(gametest::FramesUntil(scope, [&] { return presenter->boardCards.size() == 3; }, 0.002));
    EXPECT_EQ(presenter->Seat(2).playerName.value_or(""), "cleo");
    EXPECT_EQ(presenter->Seat(5).playerName.value_or(""), "ben");
    EXPECT_TRUE(view->GetSeatView(2)->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(view->GetEmptySeatButton(2)->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(view->GetEmptySeatButton(3)->get_gameObject()->get_activeSelf());

    // A tap on the free fourth seat asks for the balance; the sit-down follows the dialog.
    ScriptRef<OrvexEngine::UI::Button> seat = view->GetEmptySeatButton(4)->get_gameObject()->GetComponent<OrvexEngine::UI::Button>();
    ASSERT_TRUE(seat);
    seat->get_onClick()->Invoke();
    ASSERT_TRUE(gametest::FramesUntil(scope, [&] { return presenter->sitInDialogSeat == 4; }, 0.002));
    ScriptRef<Game::TableNetView> net = root->GetComponentInChildren<Game::TableNetView>(true);
    ASSERT_TRUE(net);
    net->SitDown(4, 1200);
    ASSERT_TRUE(gametest::FramesUntil(scope, [&] { return presenter->Seat(4).playerName.value_or("") == "dana"; }, 0.002));

    const auto names = gameserver::CommandNames(server->GameRecords("dana"));
    const auto state = std::find(names.begin(), names.end(), lit::kCmdTableState);
    ASSERT_NE(state, names.end());
    const auto balance = std::find(state, names.end(), lit::kCmdGetBalance);
    ASSERT_NE(balance, names.end());
    const auto sitDown = std::find(balance, names.end(), lit::kCmdSitDown);
    ASSERT_NE(sitDown, names.end());
    const auto sitDowns = gameserver::CommandRecords(server->GameRecords("dana"), lit::kCmdSitDown);
    ASSERT_EQ(sitDowns.size(), 1u);
    EXPECT_EQ(gameserver::ValueTexts(sitDowns[0].values), (std::vector<std::string>{ Value(lit::kKeySeat, 4, "4"), Value(lit::kKeyChips, 4, "1200") }));
}
} // namespace tablescreenservertests
