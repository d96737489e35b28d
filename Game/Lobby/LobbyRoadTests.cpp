// The road from the home screen's way in through the lobby to a table's entry, against the game's
// web service and local older-protocol game servers on 127.0.0.1 (port 0): the way in signs the
// session in to the game server, the lobby scene built from the kit starts on it, the lobby room's
// lobby-list reply asks for the kind's rooms, and quick join takes the player to the table's
// loading scene: on the same server by the room's id (kind 0), or after moving to a second server
// by the room's name (kind 2).
#include "Game/Lobby/LobbyController.h"
#include "Game/Lobby/LobbyReplies.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Literals/CarouselLiterals.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Lobby/LobbyScreenScene.h"
#include "Tools/GameServer/LobbyServerReplies.h"
#include "Game/Network/RoomJoinFlow0.h"
#include "Game/Services/UIManager.h"
#include "Game/Services/Localization.h"
#include "Game/Literals/HomeLiterals.h"
#include "Game/Home/RoomCreationForm.h"
#include "Game/Home/RoomPasswordPrompt.h"

#include "Game/Carousel/GameCarousel.h"
#include "Game/Carousel/Testing/MainCameraFake.h"

#include "Game/Helpers/SmallHelpers.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Home/Testing/WebPanelTestSupport.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/LoginFlow.h"
#include "Game/SignIn/HttpSignIn.h"
#include "Game/SignIn/SignInConfiguration.h"
#include "Game/Tables/OlderClient/TableControllerA2.h"
#include "Game/Tables/OlderClient/TableControllerAScenes.h"
#include "Game/Network/TableCommand.h"
#include "Game/Network/TablePayloads.h"
#include "Game/Network/GameErrors.h"
#include "Game/Testing/PreferencesFolder.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "UI/Core/Button.h"
#include "Tools/GameServer/GameExtension.h"
#include "Tools/GameServer/GameServer.h"
#include "Tools/GameWebService/LobbyAnswers.h"

#include <gtest/gtest.h>

namespace lobbyroadtests
{
namespace api = OrvexEngine;
namespace L = GameLiterals::Lobby;

std::unique_ptr<gameserver::GameServer> StartLegacyServer(const std::vector<gameserver::RoomConfig>& tableRooms)
{
    gameserver::GameServerOptions options;
    options.legacyPort = 0;
    options.rooms.insert(options.rooms.end(), tableRooms.begin(), tableRooms.end());
    return clienttest::StartServer(options);
}

// Every captured log message, one a line (what a failed wait shows).
std::string LogText(const LogCapture& log)
{
    std::string text;
    for (const CapturedLog& entry : log.Entries())
        text += entry.message + "\n";
    return text;
}

std::vector<std::string> Steps(const gameserver::GameServer& server, const std::string& user)
{
    std::vector<std::string> steps;
    for (const auto& record : server.GameRecords(user))
        steps.push_back(record.kind + " " + record.detail);
    return steps;
}

// The session starts on the first server (host "localhost"); the web service's rooms live on
// roomHost at the second server's port (or the first's when there is no second).
struct LobbyRoadFixture : webpaneltest::WebPanelFixture
{
    gametest::PreferencesFolder preferences;
    std::unique_ptr<gameserver::GameServer> first;
    std::unique_ptr<gameserver::GameServer> second;
    Game::NetworkEvents* events = Game::NetworkEvents::GetInstance();
    Game::LocalPlayerInfo* player = Game::PlayerRegistry::GetInstance()->GetLocalPlayer();
    std::unique_ptr<gametest::ActiveSceneNamed> lobbyScene;
    Game::LobbyScreenScene* scene = nullptr;

    // firstRooms: rooms the first server holds beside its own.
    LobbyRoadFixture(const char* roomHost, bool moving, const std::vector<gameserver::RoomConfig>& firstRooms = {})
        : WebPanelFixture({ L::kQuickJoinFailedKey }), first(StartLegacyServer(firstRooms)),
          second(moving ? StartLegacyServer({ { "Royal Flush", "tables", 9, "" } }) : nullptr)
    {
        service->Stop();
        gamewebservice::GameWebServiceOptions options;
        options.roomHost = roomHost;
        options.roomPort = (moving ? second : first)->LegacyPort();
        service = std::make_unique<gamewebservice::GameWebService>(options);
        std::string error;
        EXPECT_TRUE(service->Start(&error)) << error;
        gamewebservice::AddLobbyAnswerPaths(*service);
        session->SetBaseUrl(service->BaseUrl());
        session->SetHost("localhost");
        session->Port = first->LegacyPort();
        session->Reconnecting = false;
        session->commandFlag = false;
        session->SetServerToken("");
        player->Name = "alice";
        player->SessionKey = "ref-alice";
        events->SelectedId = -1;
        Game::LobbyController::currentCategory = L::kFilterAllA;
        Game::GlobalSettings::nextScene.clear();
    }
    ~LobbyRoadFixture()
    {
        // The server switch attached the lobby's reply reader to the session's client for good
        // (the game keeps it across sessions); a later test's sign-in reply is not the lobby's.
        Game::LobbyReplies::GetInstance()->Detach();
        session->GetClient().Disconnect();
        session->Reconnecting = false;
        session->commandFlag = false;
        events->Reset();
        events->IdCatalogueA.reset();
        events->IdSelection.reset();
        events->currentRoom.reset();
        events->GroupE.Catalogue.reset();
        events->GroupE.Selection.reset();
        Game::LobbyController::currentGameKind = 0;
        Game::LobbyController::currentCategory = L::kFilterAllA;
        Game::LobbyController::searchOpen = true;
        Game::GlobalSettings::nextScene.clear();
        for (bool* flag : { &Game::RoomJoinFlags::Flow1, &Game::RoomJoinFlags::Flow2, &Game::RoomJoinFlags::Flow5, &Game::RoomJoinFlags::Flow6,
                            &Game::RoomJoinFlags::Flow7 })
            *flag = false;
        if (GameKits::SpawnPool* pool = GameKits::PoolRegistry::TryGet(GameLiterals::TableA2::LitChipPool))
            GameKits::PoolRegistry::Remove(pool);
        Game::PlayerRegistry::GetInstance()->RemoveUnflaggedPlayers();
    }

    // The home screen's way in for the kind: signed in to the first server, the lobby asked for.
    void EnterFromHome(int32_t kind)
    {
        auto* entry = scope.AddScript<Game::LobbyEntry>(gametest::GameClass("LobbyEntry"));
        entry->EnterLobby(ScriptStringNew(std::to_string(kind).c_str()).Get());
        ASSERT_TRUE(RunUntil([&] { return !gametest::RequestedScenes().empty(); }));
        ASSERT_EQ(gametest::RequestedScenes().back(), L::kLobbyScene);
        EXPECT_TRUE(session->LoggedIn);
    }
    // The lobby scene as the content has it (no list of its own: the server's reply asks).
    void OpenLobby()
    {
        lobbyScene = std::make_unique<gametest::ActiveSceneNamed>(L::kLobbyScene);
        ::GameObject* object = nullptr;
        scene = scope.AddScript<Game::LobbyScreenScene>(gametest::GameClass("LobbyScreenScene"), false, &object);
        scene->listAfter = 0.01f;
        object->SetActive(true);
        scope.Frames(2);
        ASSERT_NE(scene->lobby, nullptr);
    }
    int32_t Rows(int32_t list) const { return scene->lobby->listContents[size_t(list)]->get_childCount(); }
    // A tap on the list's row that shows the room (the rows are named after their rooms).
    bool TapRow(int32_t list, const std::string& room)
    {
        ScriptRef<api::Transform> row = scene->lobby->listContents[size_t(list)]->Find(ScriptStringNew(room.c_str()).Get());
        if (!row)
            return false;
        ScriptRef<OrvexEngine::UI::Button> button = row->GetComponent<OrvexEngine::UI::Button>();
        if (!button)
            return false;
        button->get_onClick()->Invoke();
        return true;
    }
};

// What a carousel launch changes besides the fixture's own: put back when the test ends.
struct CarouselSettingsKept
{
    Game::SessionManager& session;
    std::array<std::string, 8> serverTexts = Game::GlobalSettings::serverTexts;
    std::string zone = session.Zone;
    std::string extension = session.ExtensionName;
    std::string settingsValue = session.settingsValue;
    int32_t chosenKind = Game::GameChoice::GetInstance()->kind;
    std::string lobbyRoom = Game::NetworkEvents::LobbyRoomName;
    bool secondPath = Game::LobbyController::useSecondListPath;

    explicit CarouselSettingsKept(Game::SessionManager& kept) : session(kept) {}
    ~CarouselSettingsKept()
    {
        Game::GlobalSettings::serverTexts = serverTexts;
        session.Zone = zone;
        session.ExtensionName = extension;
        session.SetSettingsValue(settingsValue);
        Game::GameChoice::GetInstance()->kind = chosenKind;
        Game::NetworkEvents::LobbyRoomName = lobbyRoom;
        Game::LobbyController::useSecondListPath = secondPath;
    }
};
} // namespace lobbyroadtests

// The start menu carousel's launch of kind 0 takes the same way in as the home tiles: signed in to
// the game server before the loading scene loads (the lobby its next scene), so the lobby's room
// list comes with the lobby room's reply and quick join reaches the table's loading scene. The
// carousel's own settings stay: its game's host (the kind's server text) and zone.
TEST(LobbyRoad, TheCarouselsLaunchSignsInBeforeTheLoadingSceneAndQuickJoinReachesTheTable)
{
    namespace t = lobbyroadtests;
    namespace L = GameLiterals::Lobby;
    t::LobbyRoadFixture f("localhost", false);
    t::CarouselSettingsKept kept(*f.session);
    Game::GlobalSettings::serverTexts[0] = "localhost";
    f.session->SetHost("the carousel sets it");
    {
        gametest::MainCameraFake camera{ f.scope.MakeObject("Main Camera")->AddComponent<OrvexEngine::Camera>().Get() };
        auto* wheel = f.scope.AddScript<Game::GameCarousel>(gametest::GameClass("GameCarousel"));
        auto* item = f.scope.AddScript<Game::GameCarouselItem>(gametest::GameClass("GameCarouselItem"));
        wheel->items.emplace_back(item);
        item->gameName = GameLiterals::Carousel::LitChipPool;
        item->Launch();
        EXPECT_EQ(f.session->GetHost(), "localhost");
        ASSERT_TRUE(f.RunUntil([&] { return !gametest::RequestedScenes().empty(); })) << t::LogText(f.log);
        EXPECT_EQ(gametest::RequestedScenes().back(), L::kLoadingScene);
        EXPECT_EQ(Game::GlobalSettings::nextScene, L::kLobbyScene);
        EXPECT_TRUE(f.session->LoggedIn) << t::LogText(f.log);
        EXPECT_EQ(t::Steps(*f.first, "alice"), std::vector<std::string>{ "signIn alice" });
    }
    f.OpenLobby();
    const size_t served = gamewebservice::LobbyRoomRecords("Banker", "all", "localhost", 0).size();
    EXPECT_TRUE(f.RunUntil([&] { return f.Rows(0) == int32_t(served); })) << t::LogText(f.log);
    f.Settle();
    f.scene->lobby->OnQuickJoinClicked();
    EXPECT_TRUE(f.RunUntil([&] { return gametest::RequestedScenes().back() == L::kLoadingScene && Game::GlobalSettings::nextScene == L::kTable0Scene; }))
        << t::LogText(f.log);
    const std::vector<std::string> expected = { "signIn alice", "join Lobby", "command joinReply" };
    EXPECT_EQ(t::Steps(*f.first, "alice"), expected);
}

// Kind 0: the way in signs in, the lobby room's lobby-list reply brings the room list (one list
// request, the screen's own stays unasked while signed in), and quick join finds a room on the
// same server: the join by id answers with the room's players and settings, then the table start
// names the kind's table scene and loads the loading scene.
TEST(LobbyRoad, KindZeroSignsInListsItsRoomsAndQuickJoinsOnTheSameServer)
{
    namespace t = lobbyroadtests;
    namespace L = GameLiterals::Lobby;
    t::LobbyRoadFixture f("localhost", false);
    f.EnterFromHome(0);
    f.OpenLobby();
    const size_t served = gamewebservice::LobbyRoomRecords("Banker", "all", "localhost", 0).size();
    ASSERT_TRUE(f.RunUntil([&] { return f.Rows(0) == int32_t(served); }));
    f.Settle();
    EXPECT_EQ(f.service->RequestCount(f.Path("rooms/Banker/all/list.txt")), 1u);

    f.scene->lobby->OnQuickJoinClicked();
    ASSERT_TRUE(f.RunUntil([&] { return gametest::RequestedScenes().back() == L::kLoadingScene; })) << t::LogText(f.log);
    EXPECT_EQ(Game::GlobalSettings::nextScene, L::kTable0Scene);
    EXPECT_NE(f.scene->lobby->pendingRoomText.find(L::kRoomTextStart), std::string::npos);
    EXPECT_EQ(f.events->SelectedId, 101);
    const std::vector<std::string> steps = t::Steps(*f.first, "alice");
    const std::vector<std::string> expected = { "signIn alice", "join Lobby", "command joinReply" };
    EXPECT_EQ(steps, expected);
    // The joined room is the current room, and the hold'em table the loading scene goes on to
    // starts on it: its stakes line names the room and its blinds.
    ASSERT_TRUE(f.events->currentRoom);
    EXPECT_EQ(f.events->currentRoom, f.events->IdSelection);
    EXPECT_EQ(f.events->currentRoom->RoomName, "Royal Flush");
    ScriptRef<OrvexEngine::GameObject> tableRoot = f.scope.MakeObject("Table Screen");
    tableRoot->SetActive(false);
    Game::TableControllerA2* table = Game::BuildTableA2Screen(tableRoot.Get(), tableRoot.Get());
    ASSERT_NE(table, nullptr);
    tableRoot->SetActive(true);
    f.scope.Frames(2);
    namespace A2L = GameLiterals::TableA2;
    EXPECT_EQ(ScriptStringToUtf8(table->stakesText->get_text().Get()),
              std::string("Royal Flush") + A2L::LitInfoSeparator + Game::GameUtility::FormatNumber(50.0) + A2L::LitCountSeparator + Game::GameUtility::FormatNumber(100.0));
    EXPECT_FALSE(f.log.Contains("Exception")) << t::LogText(f.log);
}

// Kind 2: quick join answers a room whose server's host differs from the session's only in
// letter case: the lobby moves there (sign-in, lobby room, the table room by its name), the table
// entry's two requests follow the join, and the room's details and jackpot lead to the loading
// scene with the kind's table scene next. The first server sees nothing of the table.
TEST(LobbyRoad, KindTwoQuickJoinMovesToTheRoomsServerAndEntersItsTable)
{
    namespace t = lobbyroadtests;
    namespace L = GameLiterals::Lobby;
    t::LobbyRoadFixture f("LOCALHOST", true);
    f.EnterFromHome(2);
    f.OpenLobby();
    ASSERT_TRUE(f.RunUntil([&] { return f.service->RequestCount(f.Path("rooms/Omaha/all/list.txt")) == 1u; }));
    f.Settle();

    f.scene->lobby->OnQuickJoinClicked();
    ASSERT_TRUE(f.RunUntil([&] { return gametest::RequestedScenes().back() == L::kLoadingScene; })) << t::LogText(f.log);
    EXPECT_EQ(Game::GlobalSettings::nextScene, L::kTableScenes[2]);
    EXPECT_EQ(f.session->GetHost(), "LOCALHOST");
    EXPECT_FALSE(f.session->Reconnecting);
    EXPECT_EQ(f.events->GroupE.Key, "ROYAL FLUSH");
    EXPECT_EQ(f.events->SelectedName, "ROYAL FLUSH") << "the banker table titles its room with the selected name";
    const std::vector<std::string> expected = { "signIn alice", "join Lobby", "join Royal Flush", "command tableJoinSession",
                                                "command tableJoinPlayer" };
    EXPECT_EQ(t::Steps(*f.second, "alice"), expected);
    const std::vector<std::string> before = { "signIn alice", "join Lobby" };
    EXPECT_EQ(t::Steps(*f.first, "alice"), before);
    // The room list of the second server's lobby room is not asked for again.
    EXPECT_EQ(f.service->RequestCount(f.Path("rooms/Omaha/all/list.txt")), 1u);
}

// The game server's session flag comes after the room list that follows a sign-in: the lobby
// joins its room on the flag, and the client joins no room before its list is in.
TEST(LobbyRoad, TheSessionFlagFollowsTheRoomListOfASignIn)
{
    namespace t = lobbyroadtests;
    namespace L = GameLiterals::Lobby;
    t::LobbyRoadFixture f("localhost", false);
    LegacyServerClient& client = f.session->GetClient();
    std::vector<std::string> order;
    const int32_t listToken = client.Handlers().RoomList().Add([&](const LegacyRoomTablePtr&) { order.push_back("list"); });
    const int32_t replyToken = client.Handlers().ExtensionResponse().Add([&](const std::any& data, const std::string&) {
        const auto* object = std::any_cast<LegacyDataObjectPtr>(&data);
        if (object != nullptr && *object)
            if (const std::string* replyTo = (*object)->GetString(std::string(L::kReplyToKey)); replyTo != nullptr && *replyTo == L::kReplySessionFlag)
                order.push_back("flag");
    });
    f.session->ConnectClient();
    ASSERT_TRUE(gametest::FramesUntil(f.scope, [&] { return f.session->Connected; }));
    client.SendLogin(f.session->Zone, "alice", "");
    EXPECT_TRUE(gametest::FramesUntil(f.scope, [&] { return order.size() >= 2; }));
    client.Handlers().RoomList().Remove(listToken);
    client.Handlers().ExtensionResponse().Remove(replyToken);
    const std::vector<std::string> expected = { "list", "flag" };
    EXPECT_EQ(order, expected);
}

// The Player's game-server address: a host and a decimal port of 1 to 65535, or nothing changes.
TEST(LobbyRoad, TheGameServerAddressNeedsAHostAndAPortOfOneTo65535)
{
    struct Case
    {
        const char* text;
        bool read;
        const char* host = "";
        int32_t port = 0;
    } cases[] = {
        { "127.0.0.1:9339", true, "127.0.0.1", 9339 }, { "LOCALHOST:1", true, "LOCALHOST", 1 }, { "h:65535", true, "h", 65535 },
        { "h:65536", false }, { "h:0", false },  { "h:", false }, { ":9339", false }, { "h", false }, { "h:93x9", false },
        { "h:-1", false },    { "h:099999", false }, { "", false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Game::SignInRunConfiguration::GameServerAddress address{ "before", 7 };
        EXPECT_EQ(Game::SignInRunConfiguration::ParseGameServer(c.text, address), c.read);
        EXPECT_EQ(address.host, c.read ? c.host : "before");
        EXPECT_EQ(address.port, c.read ? c.port : 7);
    }
}

// A game server that refuses the connection leaves the way in to the lobby's web lists: the lobby
// is still asked for, not signed in.
TEST(LobbyRoad, ARefusedConnectionStillOpensTheLobby)
{
    namespace t = lobbyroadtests;
    namespace L = GameLiterals::Lobby;
    t::LobbyRoadFixture f("localhost", false);
    f.session->Port = 1; // nothing listens there
    auto* entry = f.scope.AddScript<Game::LobbyEntry>(gametest::GameClass("LobbyEntry"));
    entry->EnterLobby(ScriptStringNew("0").Get());
    ASSERT_TRUE(f.RunUntil([&] { return !gametest::RequestedScenes().empty(); }));
    EXPECT_EQ(gametest::RequestedScenes().back(), L::kLobbyScene);
    EXPECT_FALSE(f.session->LoggedIn);
    EXPECT_FALSE(f.session->Connected);
    EXPECT_TRUE(f.log.Contains(GameLiterals::Services::kConnectFailedLine));
}

// A home tile's kind is a decimal number: the kinds with table lists (11 and 12) have the table
// browser for their lobby, with the kind chosen for it; a number of no tile's kind loads nothing.
TEST(LobbyRoad, TheTableListKindsTilesOpenTheTableBrowserForTheirKind)
{
    namespace t = lobbyroadtests;
    namespace L = GameLiterals::Lobby;
    struct Case
    {
        const char* text;
        const char* scene; // null: none loaded
        int32_t kind;
    };
    for (const Case& c : { Case{ "11", GameLiterals::Network::kLobbyTablesSceneName, 11 }, Case{ "12", GameLiterals::Network::kLobbyTablesSceneName, 12 },
                           Case{ "3", L::kLobbyScene, 3 }, Case{ "10", nullptr, 0 }, Case{ "-1", nullptr, 0 }, Case{ "1x", nullptr, 0 } })
    {
        SCOPED_TRACE(c.text);
        t::LobbyRoadFixture f("localhost", false);
        f.session->Port = 1; // nothing listens there: the way in goes on without the sign-in
        Game::GameSelection::Instance().SetGameKind(0);
        Game::LobbyController::currentGameKind = 0;
        gametest::RequestedScenes().clear();
        auto* entry = f.scope.AddScript<Game::LobbyEntry>(gametest::GameClass("LobbyEntry"));
        entry->EnterLobby(ScriptStringNew(c.text).Get());
        if (c.scene == nullptr)
        {
            f.scope.Frames(3);
            EXPECT_TRUE(gametest::RequestedScenes().empty());
            EXPECT_EQ(Game::LobbyController::currentGameKind, 0);
            continue;
        }
        ASSERT_TRUE(f.RunUntil([&] { return !gametest::RequestedScenes().empty(); }));
        EXPECT_EQ(gametest::RequestedScenes().back(), c.scene);
        EXPECT_EQ(Game::LobbyController::currentGameKind, c.kind);
        EXPECT_EQ(Game::GameSelection::Instance().GetGameKind(), c.kind);
    }
    Game::GameSelection::Instance().SetGameKind(0);
}

// The login flow's reply kinds 1 and 3 get the network layer's chat-line and balance types while
// the lobby registers them (an entry already there is replaced), and lose both again; a scene
// without a login flow fails both calls.
TEST(LobbyRoad, TheLoginFlowsChatAndBalanceKindsComeAndGoWithTheLobby)
{
    gametest::GameScope scope;
    LogCapture log;
    EXPECT_THROW(Game::LobbyController::RegisterLoginHandlers(), ScriptExceptionError);
    EXPECT_THROW(Game::LobbyController::UnregisterLoginHandlers(), ScriptExceptionError);
    Game::LoginFlow* flow = scope.AddScript<Game::LoginFlow>(gametest::GameClass("LoginFlow"));
    const std::string chat = Game::ReplyKindName(Game::ReplyKind::Chat);
    const std::string balance = Game::ReplyKindName(Game::ReplyKind::Balance);
    const std::string signIn = Game::ReplyKindName(Game::ReplyKind::WebSignIn);
    flow->GetReplyTypes()[chat] = Game::ReplyType::Of<Game::WebSignInReply>();
    flow->GetReplyTypes()[signIn] = Game::ReplyType::Of<Game::WebSignInReply>();
    Game::LobbyController::RegisterLoginHandlers();
    EXPECT_EQ(flow->GetReplyTypes().at(chat).typeHash, Game::ReplyType::Of<Game::ChatReply>().typeHash);
    EXPECT_EQ(flow->GetReplyTypes().at(balance).typeHash, Game::ReplyType::Of<Game::BalanceReply>().typeHash);
    Game::LobbyController::UnregisterLoginHandlers();
    EXPECT_EQ(flow->GetReplyTypes().count(chat), 0u);
    EXPECT_EQ(flow->GetReplyTypes().count(balance), 0u);
    EXPECT_EQ(flow->GetReplyTypes().count(signIn), 1u) << "the web sign-in's kind stays";
}

// Every room list's rows join their room when tapped, on the session's server: a room row by its
// name normalised as its kind's flow says and, once the server confirms the join, the two announce
// commands to the room's extension; a kind-0 row by the lobby extension's table join with its
// table number.
TEST(LobbyRoad, ARowOfEachRoomListJoinsItsRoomWhenTapped)
{
    namespace t = lobbyroadtests;
    namespace N = GameLiterals::Network;
    const std::string announceA = std::string("command ") + N::kAnnounceCommandA, announceB = std::string("command ") + N::kAnnounceCommandB;
    struct Case
    {
        int32_t kind;
        const char* joined; // the name the row joins by; none for kind 0
        std::vector<std::string> steps;
    } cases[] = {
        { 0, nullptr, { "signIn alice", "join Lobby", std::string("command ") + N::kJoinTableCommand } },
        { 1, "lucky seven", { "signIn alice", "join Lobby", "join lucky seven", announceA, announceB } },
        { 2, "Lucky seven", { "signIn alice", "join Lobby", "join Lucky seven", announceA, announceB } },
        { 3, "Lucky seven", { "signIn alice", "join Lobby", "join Lucky seven", announceA, announceB } },
        { 5, "Lucky seven", { "signIn alice", "join Lobby", "join Lucky seven", announceA, announceB } },
        { 6, "Lucky seven", { "signIn alice", "join Lobby", "join Lucky seven", announceA, announceB } },
        { 7, "Lucky seven", { "signIn alice", "join Lobby", "join Lucky seven", announceA, announceB } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        std::vector<gameserver::RoomConfig> rooms;
        if (c.joined != nullptr)
            rooms.push_back({ c.joined, "tables", 9, "" });
        t::LobbyRoadFixture f("localhost", false, rooms);
        f.EnterFromHome(c.kind);
        f.OpenLobby();
        const int32_t list = Game::LobbyController::ListOfKind(c.kind);
        const size_t served = gamewebservice::LobbyRoomRecords(GameLiterals::Lobby::kGameKindNames[c.kind], "all", "localhost", 0).size();
        ASSERT_TRUE(f.RunUntil([&] { return f.Rows(list) == int32_t(served); })) << t::LogText(f.log);
        f.Settle();
        // Kind 0's rows are named after their table numbers (the second room's is 102).
        ASSERT_TRUE(f.TapRow(list, c.kind == 0 ? "102" : "Lucky Seven"));
        EXPECT_TRUE(f.RunUntil([&] { return t::Steps(*f.first, "alice").size() >= c.steps.size(); })) << t::LogText(f.log);
        EXPECT_EQ(t::Steps(*f.first, "alice"), c.steps) << t::LogText(f.log);
        if (c.kind == 0)
        {
            const auto joins = gameserver::CommandRecords(f.first->GameRecords("alice"), N::kJoinTableCommand);
            ASSERT_EQ(joins.size(), 1u);
            EXPECT_EQ(joins[0].params.at(N::kKeyTable), "102");
            EXPECT_EQ(f.events->SelectedId, 102);
        }
        EXPECT_FALSE(f.log.Contains("Exception")) << t::LogText(f.log);
    }
}

// A private room's table asks for its code: a tap on its row in the private rooms' view opens the
// lobby's password prompt for that row and sends nothing; the prompt's OK enters the table
// through the server switch with the typed code. The server takes the right code; a wrong one it
// refuses with its word, which the lobby shows.
TEST(LobbyRoad, APrivateRoomsRowOpensThePasswordPromptAndItsCodeEntersTheTable)
{
    namespace t = lobbyroadtests;
    namespace L = GameLiterals::Lobby;
    namespace H = GameLiterals::Home;
    namespace ui = OrvexEngine::UI;
    struct Case
    {
        const char* code;
        bool taken;
    } cases[] = { { gameserver::kPrivateTableCode, true }, { "1111", false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        t::LobbyRoadFixture f("localhost", false);
        struct Restore
        {
            ~Restore()
            {
                Game::LobbyController::alternateStatusMode = false;
                Game::NetworkEvents::GetInstance()->customRoomEntry = false;
            }
        } restore;
        f.EnterFromHome(0);
        f.OpenLobby();
        ASSERT_TRUE(f.RunUntil([&] { return f.Rows(0) > 0; })) << t::LogText(f.log);
        f.Settle();
        f.scene->lobby->OpenCustomRooms();
        f.scene->lobby->ShowCustomRoomsMode(L::kCustomModeList);
        const std::string id = std::to_string(gameserver::kPrivateTableId);
        ASSERT_TRUE(f.RunUntil([&] { return f.Rows(0) == 1 && f.scene->lobby->listContents[0]->Find(ScriptStringNew(id.c_str()).Get()); })) << t::LogText(f.log);
        f.Settle();
        const size_t before = f.first->GameRecords("alice").size();
        Game::UIManager::GetInstance()->messages.clear();
        ASSERT_TRUE(f.TapRow(0, id));
        Game::RoomPasswordPrompt* prompt = Game::RoomPasswordPrompt::GetInstance();
        ASSERT_NE(prompt, nullptr) << "the tap opened the lobby's prompt";
        EXPECT_TRUE(prompt->get_gameObject()->get_activeInHierarchy());
        EXPECT_EQ(ScriptStringToUtf8(prompt->get_gameObject()->get_name().Get()), Game::kLobbyPasswordPromptName);
        ScriptRef<OrvexEngine::Transform> row = f.scene->lobby->listContents[0]->Find(ScriptStringNew(id.c_str()).Get());
        EXPECT_EQ(prompt->room.Get(), row->GetComponent<Game::RoomJoinFlow0>().Get()) << "handed the row";
        f.Settle();
        EXPECT_EQ(f.first->GameRecords("alice").size(), before) << "a locked table sends nothing at the tap";

        prompt->passwordInput->set_text(ScriptStringNew(c.code).Get());
        ScriptRef<OrvexEngine::Transform> ok = prompt->get_transform()->Find(ScriptStringNew("Frame/Ok").Get());
        ASSERT_TRUE(ok);
        ok->GetComponent<ui::Button>()->get_onClick()->Invoke();
        ASSERT_TRUE(f.RunUntil([&] { return !gameserver::CommandRecords(f.first->GameRecords("alice"), H::kTableJoinCommand).empty(); })) << t::LogText(f.log);
        const auto joins = gameserver::CommandRecords(f.first->GameRecords("alice"), H::kTableJoinCommand);
        EXPECT_EQ(joins[0].params.at(H::kKeyRoom), id);
        EXPECT_EQ(joins[0].params.at(H::kKeyPassword), c.code);
        EXPECT_EQ(f.events->SelectedId, gameserver::kPrivateTableId);
        const std::string refusal = Game::Localization::Get(gameserver::kPrivateTableRefusal);
        const auto& shown = Game::UIManager::GetInstance()->messages;
        if (c.taken)
        {
            f.Settle();
            EXPECT_TRUE(std::find(shown.begin(), shown.end(), refusal) == shown.end()) << "the right code is taken";
        }
        else
            EXPECT_TRUE(f.RunUntil([&] { return std::find(shown.begin(), shown.end(), refusal) != shown.end(); })) << "the server's word is shown";
        EXPECT_FALSE(f.log.Contains("Exception")) << t::LogText(f.log);
    }
}

// The private rooms' creation form also seats its creator at once: its room form takes the same
// name, code and game, speed and seat tabs (and its own visibility row, whose private tab shows
// the lock), and its create-and-sit control asks the web service for the room with them; the
// room made on the session's server is joined straight away with the table-join command, its
// number as the service wrote it and the typed code as the password.
TEST(LobbyRoad, ThePrivateRoomsFormCreatesATableAndSitsItsCreatorThere)
{
    namespace t = lobbyroadtests;
    namespace L = GameLiterals::Lobby;
    namespace H = GameLiterals::Home;
    namespace ui = OrvexEngine::UI;
    namespace api = OrvexEngine;
    t::LobbyRoadFixture f("localhost", false);
    struct Restore
    {
        ~Restore()
        {
            Game::LobbyController::alternateStatusMode = false;
            Game::NetworkEvents::GetInstance()->customRoomEntry = false;
            Game::NetworkEvents::GetInstance()->Settings.reset();
        }
    } restore;
    f.EnterFromHome(0);
    f.OpenLobby();
    ASSERT_TRUE(f.RunUntil([&] { return f.Rows(0) > 0; })) << t::LogText(f.log);
    f.Settle();
    Game::LobbyController* lobby = f.scene->lobby;
    lobby->customRoomsButton->get_onClick()->Invoke();
    api::GameObject* form = lobby->createRoomForm.Get();
    ASSERT_TRUE(form->get_activeInHierarchy());
    Game::RoomCreationForm* table = form->GetComponent<Game::RoomCreationForm>().Get();
    ASSERT_NE(table, nullptr) << "the room form is on the creation form";
    lobby->createNameInput->set_text(ScriptStringNew("Night owls").Get());
    lobby->createCodeInput->set_text(ScriptStringNew("2468").Get());
    auto tap = [&](const char* path) {
        ScriptRef<api::Transform> found = form->get_transform()->Find(ScriptStringNew(path).Get());
        if (!found || !found->GetComponent<ui::Button>())
            return false;
        found->GetComponent<ui::Button>()->get_onClick()->Invoke();
        return true;
    };
    for (const char* path : { "FilterB/omaha", "FilterC/fast", "FilterD/2", "Visibility/private" })
        ASSERT_TRUE(tap(path)) << path;
    EXPECT_EQ(ScriptStringToUtf8(table->option1.Get()), "omaha");
    EXPECT_EQ(ScriptStringToUtf8(table->option3.Get()), "2");
    EXPECT_TRUE(table->option4ObjectB->get_gameObject()->get_activeSelf()) << "the private tab shows the lock";
    EXPECT_FALSE(table->option4ObjectA->get_activeSelf());
    EXPECT_EQ(form->get_transform()->Find(ScriptStringNew("FilterD/2").Get())->GetComponent<ui::Image>()->get_sprite().Get(),
              lobby->selectedFilterImage->get_sprite().Get());
    EXPECT_EQ(form->get_transform()->Find(ScriptStringNew("FilterD/6").Get())->GetComponent<ui::Image>()->get_sprite().Get(),
              lobby->normalFilterImage->get_sprite().Get());

    ASSERT_TRUE(tap("CreateAndSit"));
    const std::string create = f.Path(H::kCreateRoomPath);
    ASSERT_TRUE(f.RunUntil([&] { return f.service->RequestCount(create) == 1; })) << t::LogText(f.log);
    const gamewebservice::WebRequest sent = f.service->RequestsFor(create)[0];
    EXPECT_EQ(sent.Value("entry"), "Night owls");
    EXPECT_EQ(sent.Value("password"), "2468");
    EXPECT_EQ(sent.Value("kind"), "omaha");
    EXPECT_EQ(sent.Value("speed"), "fast");
    EXPECT_EQ(sent.Value("size"), "2");
    ASSERT_TRUE(f.RunUntil([&] { return !gameserver::CommandRecords(f.first->GameRecords("alice"), H::kTableJoinCommand).empty(); })) << t::LogText(f.log);
    const auto joins = gameserver::CommandRecords(f.first->GameRecords("alice"), H::kTableJoinCommand);
    EXPECT_EQ(joins[0].params.at(H::kKeyRoom), "1");
    EXPECT_EQ(joins[0].params.at(H::kKeyPassword), "2468");
    ASSERT_TRUE(f.events->Settings);
    EXPECT_EQ(f.events->Settings->Name, "Night owls");
    EXPECT_FALSE(f.log.Contains("Exception")) << t::LogText(f.log);
}
