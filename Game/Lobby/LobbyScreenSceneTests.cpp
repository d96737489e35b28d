// The lobby scene built from the kit, on a game host whose web requests reach the game's web
// service on 127.0.0.1: its controller starts on the built references for every game kind, the
// demo road's list request fills list 0 with a row per served room, and the home tiles lead to
// their kind's lobby.
#include "Game/Lobby/LobbyScreenScene.h"

#include "Game/Home/Testing/WebPanelTestSupport.h"
#include "Game/Lobby/LobbyController.h"
#include "Game/Lobby/RoomRows.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Network/RoomJoinFlows.h"
#include "Game/Network/ConnectionHandOver.h"
#include "Game/Rooms/Shared/RoomControllers.h"
#include "Game/Services/LoginFlow.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/UIFramework/Components/GameListScreen.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/Tables/FirstScreen/Testing/TableScreenTestSupport.h"
#include "Game/Testing/NetworkFrames.h"
#include "Game/Testing/PreferencesFolder.h"
#include "Game/Testing/ServedLobby.h"
#include "ScriptApi/Core/Transform.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"
#include "Tools/GameServer/GameServer.h"
#include "Tools/GameWebService/LobbyAnswers.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include "UI/Core/CanvasUpdateRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace lobbyscreenscenetests
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace L = GameLiterals::Lobby;

struct LobbySceneFixture : webpaneltest::WebPanelFixture
{
    gametest::PreferencesFolder preferences;
    Game::LobbyScreenScene* scene = nullptr;
    ::GameObject* sceneObject = nullptr;

    LobbySceneFixture() : WebPanelFixture({ L::kStatusOpenBKey, L::kStatusFullKey, "game_kind_0" })
    {
        session->ExtensionName = "game";
        Game::LobbyController::currentCategory = L::kFilterAllA;
        gamewebservice::AddLobbyAnswerPaths(*service);
    }
    ~LobbySceneFixture()
    {
        Game::LobbyController::currentGameKind = 0;
        Game::LobbyController::currentCategory = L::kFilterAllA;
        Game::LobbyController::searchOpen = true;
        Game::NetworkEvents::GetInstance()->IdCatalogueA.reset();
    }
    void Start(int32_t kind, float listAfter)
    {
        Game::LobbyController::currentGameKind = kind;
        // The lists' scroll views bring the canvases up to date as they start: graphics an earlier
        // test left queued for a rebuild (their fonts gone with it) are rebuilt first, and out of
        // this test's log.
        ui::CanvasUpdateRegistry::PerformUpdate();
        log.Clear();
        scene = scope.AddScript<Game::LobbyScreenScene>(gametest::GameClass("LobbyScreenScene"), false, &sceneObject);
        scene->listAfter = listAfter;
        sceneObject->SetActive(true);
        scope.Frames(2);
    }
    api::Transform* Rows() const { return scene->lobby->listContents[0].Get(); }
    int32_t ActiveRows() const
    {
        int32_t count = 0;
        for (int32_t i = 0; i < Rows()->get_childCount(); ++i)
            count += Rows()->GetChild(i)->get_gameObject()->get_activeSelf() ? 1 : 0;
        return count;
    }
};
} // namespace lobbyscreenscenetests

// Every kind's lobby starts on the built screen: the kind's panel alone shows, the title is the
// kind's name, and no reference is missing (a missing one fails the start with an error line).
TEST(LobbyScreenScene, EveryKindsLobbyStartsOnTheBuiltScreen)
{
    namespace t = lobbyscreenscenetests;
    namespace api = OrvexEngine;
    namespace ui = OrvexEngine::UI;
    namespace L = GameLiterals::Lobby;
    for (int32_t kind : { 0, 1, 2, 3, 4, 5, 6, 7 })
    {
        SCOPED_TRACE(kind);
        t::LobbySceneFixture f;
        f.Start(kind, 0.0f);
        ASSERT_NE(f.scene->lobby, nullptr);
        const int32_t shown = Game::LobbyController::ListOfKind(kind);
        for (int32_t list = 0; list < Game::LobbyController::kListCount; ++list)
            EXPECT_EQ(f.scene->lobby->listHeaders[size_t(list)]->get_activeSelf(), list == shown) << list;
        EXPECT_FALSE(f.log.Contains("NullReference"));
        EXPECT_FALSE(f.log.Contains("Exception"));
    }
}

// The seat tabs of each list that has them: as many as the controller labels, each reading its
// seat count and the word for players, none a bare figure.
TEST(LobbyScreenScene, EachListsSeatTabsAreTheLabelledOnes)
{
    namespace t = lobbyscreenscenetests;
    namespace api = OrvexEngine;
    namespace ui = OrvexEngine::UI;
    t::LobbySceneFixture f;
    f.Start(0, 0.0f);
    ASSERT_NE(f.scene->lobby, nullptr);
    const struct { size_t list; std::vector<std::string> seats; } cases[] = {
        { 0, { "2", "6" } }, { 2, { "2", "9" } }, { 5, { "5", "2" } }, { 6, { "5", "2", "9" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.list);
        api::GameObject* group = f.scene->lobby->filterGroupF[c.list].Get();
        ASSERT_NE(group, nullptr);
        ScriptRef<api::Transform> tabs = group->get_transform();
        ASSERT_EQ(tabs->get_childCount(), int32_t(c.seats.size()));
        for (int32_t b = 0; b < tabs->get_childCount(); ++b)
        {
            const std::string label = ScriptStringToUtf8(tabs->GetChild(b)->GetChild(0)->GetComponent<ui::Text>()->get_text().Get());
            EXPECT_EQ(label.rfind(c.seats[size_t(b)] + " ", 0), 0u) << "tab " << b << " reads \"" << label << "\"";
            EXPECT_GT(label.size(), c.seats[size_t(b)].size() + 1) << "tab " << b << " shows a bare figure";
        }
    }
}

// The demo road's request fills list 0: a row per served room, named by its id, the first open
// one with the open label; a second build of the same rooms makes no row.
TEST(LobbyScreenScene, TheListRequestFillsListZeroWithARowPerServedRoom)
{
    namespace t = lobbyscreenscenetests;
    namespace api = OrvexEngine;
    namespace ui = OrvexEngine::UI;
    namespace L = GameLiterals::Lobby;
    t::LobbySceneFixture f;
    f.Start(0, 0.01f);
    const size_t served = gamewebservice::LobbyRoomRecords("Banker", "all", "127.0.0.1", 9339).size();
    ASSERT_TRUE(f.RunUntil([&] { return f.ActiveRows() == int32_t(served); }));
    f.Settle();
    EXPECT_EQ(f.service->RequestCount(f.Path("rooms/Banker/all/list.txt")), 1u);
    // Sorted by players, most first: the full room (6 of 6) leads.
    ScriptRef<api::Transform> first = f.Rows()->GetChild(0);
    EXPECT_EQ(ScriptStringToUtf8(first->get_name().Get()), "103");
    Game::RoomRow0* row = first->GetComponent<Game::RoomRow0>().Get();
    ASSERT_NE(row, nullptr);
    // The row's texts are its own children's, written by the build.
    EXPECT_EQ(row->nameText->get_transform()->get_parent().Get(), first.Get());
    EXPECT_EQ(ScriptStringToUtf8(row->nameText->get_text().Get()), "High Roller");
    EXPECT_EQ(ScriptStringToUtf8(row->playersText->get_text().Get()), "6/6");
    EXPECT_TRUE(row->nameText->get_gameObject()->get_activeInHierarchy());
    f.scene->lobby->BuildRoomList0();
    EXPECT_EQ(f.Rows()->get_childCount(), int32_t(served));
    EXPECT_FALSE(f.log.Contains("Exception"));
}

// The home tiles: each gets a button once the tiles exist; a press makes its kind current and
// loads the lobby.
// The header's game tiles: one per game the server lists as open that the lobby knows, in the
// server's order, each named and coded as its game; a closed game, an unknown one and the
// registry's own entry get none.
TEST(LobbyScreenScene, TheHeaderShowsATileForEachOpenGameTheServerListsInItsOrder)
{
    namespace t = lobbyscreenscenetests;
    namespace api = OrvexEngine;
    namespace ui = OrvexEngine::UI;
    const std::optional<std::vector<Game::GameEntry>> saved = Game::GlobalSettings::entryList;
    Game::GlobalSettings::entryList = std::vector<Game::GameEntry>{
        { "OMAHA", "open", "2" }, { "HOLDEM", "open", "1" }, { "STUD", "closed", "0" }, { "NOSUCHGAME", "open", "3" }, { "registry", "-", "4" },
    };
    {
        t::LobbySceneFixture f;
        f.Start(0, 0.0f);
        ui::CanvasUpdateRegistry::PerformUpdate();
        ScriptRef<api::GameObject> list = api::GameObject::Find(ScriptStringNew(Game::kLobbyGameListName).Get());
        ASSERT_TRUE(Game::IsAlive(list.Get()));
        std::vector<std::string> labels, codes;
        std::vector<float> xs;
        for (int32_t i = 0; i < list->get_transform()->get_childCount(); ++i)
        {
            api::GameObject* tile = list->get_transform()->GetChild(i)->get_gameObject().Get();
            if (!tile->get_activeSelf())
                continue;
            ScriptRef<Game::GameListEntry> entry = tile->GetComponent<Game::GameListEntry>();
            ASSERT_TRUE(entry);
            codes.push_back(ScriptStringToUtf8(entry->entryCode.Get()));
            ScriptRef<api::Transform> label = tile->get_transform()->Find(ScriptStringNew("Label").Get());
            ASSERT_TRUE(Game::IsAlive(label.Get()));
            labels.push_back(scriptapitest::Utf8(label->get_gameObject()->GetComponent<ui::Text>()->get_text()));
            xs.push_back(tile->get_transform()->get_position().x);
        }
        EXPECT_EQ(codes, (std::vector<std::string>{ "HOLDEM", "OMAHA" }));
        EXPECT_EQ(labels, (std::vector<std::string>{ Game::Localization::Get("game_holdem"), Game::Localization::Get("game_omaha") }));
        ASSERT_EQ(xs.size(), 2u);
        EXPECT_LT(xs[0], xs[1]) << "the tiles stand side by side in the server's order";
        EXPECT_FALSE(f.log.Contains("Exception"));
    }
    Game::GlobalSettings::entryList = saved;
}

TEST(LobbyScreenScene, AHomeTileLeadsToItsKindsLobby)
{
    namespace t = lobbyscreenscenetests;
    namespace api = OrvexEngine;
    namespace ui = OrvexEngine::UI;
    namespace L = GameLiterals::Lobby;
    t::LobbySceneFixture f;
    ScriptRef<api::GameObject> tiles = api::GameObject::New(ScriptStringNew("Games").Get());
    for (const char* name : { "Game0", "Game3" })
        api::GameObject::New(ScriptStringNew(name).Get())->get_transform()->SetParent(tiles->get_transform().Get());
    f.scope.AddScript<Game::LobbyEntry>(gametest::GameClass("LobbyEntry"));
    f.scope.Frames(2);
    ScriptRef<ui::Button> button = tiles->get_transform()->GetChild(1)->GetComponent<ui::Button>();
    ASSERT_NE(button.Get(), nullptr);
    // Already signed in to the game server: the lobby is asked for at once.
    f.session->Connected = true;
    f.session->LoggedIn = true;
    button->get_onClick()->Invoke();
    f.session->Connected = false;
    f.session->LoggedIn = false;
    EXPECT_EQ(Game::LobbyController::currentGameKind, 3);
    ASSERT_FALSE(gametest::RequestedScenes().empty());
    EXPECT_EQ(gametest::RequestedScenes().back(), L::kLobbyScene);
}

// Kind 4's rows carry the room-join flow over the row's own texts: after the build and the sort's
// refill each row's flow joins the room that row shows (the newer server's room on its port, the
// others on the older server's), and a tap on a row runs its join (an older-server row's here:
// the session already on its host, the join goes to the lobby room first).
TEST(LobbyScreenScene, Kind4RowsJoinTheRoomTheyShowWhenTapped)
{
    namespace t = lobbyscreenscenetests;
    namespace api = OrvexEngine;
    namespace ui = OrvexEngine::UI;
    t::LobbySceneFixture f;
    gamewebservice::GameWebServiceOptions options;
    options.newerRoomPort = 9933;
    f.service->Stop();
    f.service = std::make_unique<gamewebservice::GameWebService>(options);
    std::string error;
    ASSERT_TRUE(f.service->Start(&error)) << error;
    gamewebservice::AddLobbyAnswerPaths(*f.service);
    f.session->SetBaseUrl(f.service->BaseUrl());
    f.session->SetHost("127.0.0.1");
    struct Restore
    {
        ~Restore()
        {
            Game::NetworkEvents::GetInstance()->GroupF = {};
            Game::RoomController1::UseNewerClient = false;
        }
    } restore;
    f.Start(4, 0.01f);
    const size_t served = gamewebservice::LobbyRoomRecords("ThreeCard", "all", "127.0.0.1", 9339, 9933).size();
    api::Transform* rows = f.scene->lobby->listContents[3].Get();
    ASSERT_TRUE(f.RunUntil([&] { return rows->get_childCount() == int32_t(served); }));
    f.Settle();
    bool newerSeen = false;
    for (int32_t i = 0; i < rows->get_childCount(); ++i)
    {
        SCOPED_TRACE(i);
        ScriptRef<api::GameObject> object = rows->GetChild(i)->get_gameObject();
        Game::RoomRow3* row = object->GetComponent<Game::RoomRow3>().Get();
        Game::RoomJoinFlow4* join = object->GetComponent<Game::RoomJoinFlow4>().Get();
        ASSERT_NE(row, nullptr);
        ASSERT_NE(join, nullptr);
        EXPECT_EQ(join->RoomLabel.Get(), row->nameText.Get()) << "the row's own texts";
        EXPECT_EQ(join->StakesLabel.Get(), row->pairText.Get());
        EXPECT_EQ(join->LimitLabel.Get(), row->amountCText.Get());
        EXPECT_EQ(Game::RoomJoinFlowSupport::Utf8OrEmpty(join->Host.Get()), row->host);
        EXPECT_EQ(join->Port, row->port);
        const std::string name = ScriptStringToUtf8(row->nameText->get_text().Get());
        const bool newer = name == gamewebservice::kNewerTableRoom || name == gamewebservice::kNewerThreeCardRoom || name == gamewebservice::kNewerDealerRoom ||
                           name == gamewebservice::kNewerFirstCardRoom;
        newerSeen = newerSeen || name == gamewebservice::kNewerTableRoom;
        EXPECT_EQ(row->port, newer ? 9933 : 9339);
    }
    EXPECT_TRUE(newerSeen);

    // A tap on an older-server row: its name becomes group F's key and the join runs there.
    ScriptRef<api::GameObject> tapped;
    for (int32_t i = 0; i < rows->get_childCount() && !tapped; ++i)
        if (rows->GetChild(i)->GetComponent<Game::RoomRow3>()->port == 9339)
            tapped = rows->GetChild(i)->get_gameObject();
    ASSERT_TRUE(tapped);
    ScriptRef<ui::Button> button = tapped->GetComponent<ui::Button>();
    ASSERT_TRUE(button);
    Game::RoomController1::UseNewerClient = true;
    button->get_onClick()->Invoke();
    Game::RoomRow3* row = tapped->GetComponent<Game::RoomRow3>().Get();
    EXPECT_EQ(Game::NetworkEvents::GetInstance()->GroupF.Key, ScriptStringToUtf8(row->nameText->get_text().Get()));
    EXPECT_FALSE(Game::RoomController1::UseNewerClient) << "an older-server row";
    EXPECT_FALSE(f.log.Contains("Exception"));
}

// A kind-4 row of amounts of 1,000 and more shows them abbreviated ("2.5K"); the join over the
// newer client reads the row's record, so the room's stakes and buy-in range are the record's
// exact values (the abbreviated limit was the format failure, and "1.2K" is no 1,234). A refill
// moves another room's record into the row, and the join follows it.
TEST(LobbyScreenScene, Kind4RowsOfAThousandAndMoreJoinWithTheirRecordsAmounts)
{
    namespace t = lobbyscreenscenetests;
    namespace api = OrvexEngine;
    t::LobbySceneFixture f;
    tablescreentest::SceneLoadRecorder loads;
    auto server = clienttest::StartServer();
    ASSERT_TRUE(server);
    struct Restore
    {
        ~Restore()
        {
            Game::ConnectionHandOver::Drop();
            Game::RoomJoinFlow4::NewerClientPort = 9933;
            Game::RoomController1::UseNewerClient = false;
            Game::NetworkEvents::GetInstance()->Callback.Clear();
            Game::NetworkEvents::GetInstance()->GroupF = {};
        }
    } restore;
    Game::RoomJoinFlow4::NewerClientPort = int32_t(server->Port());
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = "dana";
    f.Start(4, 0.01f);
    // The lobby's own list first, so that it does not replace the rows below.
    ASSERT_TRUE(f.RunUntil([&] { return f.scene->lobby->listContents[3]->get_childCount() > 0; }));
    f.Settle();
    f.scope.AddScript<Game::LoginFlow>(gametest::GameClass("LoginFlow"));

    struct Case
    {
        const char* label;
        double stakeA, stakeB, limit;
        bool refill; // the record moves into a row built for another room
    } cases[] = {
        { "a limit of exactly a thousand", 10, 20, 1000, false },
        { "stakes and limit in thousands, not round", 1234, 2500, 1250, false },
        { "a limit in millions", 5000, 10000, 1234567, false },
        { "refilled into a built row", 1500, 3000, 2750, true },
    };
    Game::NetworkEvents* events = Game::NetworkEvents::GetInstance();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        tablescreentest::LoadedScenes().clear();
        Game::ConnectionHandOver::Drop();
        events->GroupF.Catalogue = std::make_shared<Game::TableDirectory4>();
        auto record = std::make_shared<Game::TableRecord4>();
        record->RoomName = "Table 1";
        record->amountA = c.refill ? 10 : c.stakeA;
        record->amountB = c.refill ? 20 : c.stakeB;
        record->amountC = c.refill ? 40 : c.limit;
        record->maxPlayers = "6";
        record->Host = "127.0.0.1";
        record->Port = int32_t(server->Port());
        events->GroupF.Catalogue->Tables["Table 1"] = record;
        api::Transform* rows = f.scene->lobby->listContents[3].Get();
        while (rows->get_childCount() > 0)
            api::Object::DestroyImmediate(rows->GetChild(0)->get_gameObject().Get());
        f.scene->lobby->BuildRoomList3();
        if (c.refill)
        {
            record->amountA = c.stakeA;
            record->amountB = c.stakeB;
            record->amountC = c.limit;
            f.scene->lobby->BuildRoomList3();
        }
        ASSERT_EQ(rows->get_childCount(), 1);
        ScriptRef<api::GameObject> row = rows->GetChild(0)->get_gameObject();
        Game::RoomRow3* shown = row->GetComponent<Game::RoomRow3>().Get();
        ASSERT_NE(shown, nullptr);
        if (!c.refill)
        {
            const std::string limitText = ScriptStringToUtf8(shown->amountCText->get_text().Get());
            EXPECT_NE(limitText, std::to_string(int64_t(c.limit))) << "the row shows the limit abbreviated: " << limitText;
        }
        ScriptRef<OrvexEngine::UI::Button> button = row->GetComponent<OrvexEngine::UI::Button>();
        ASSERT_TRUE(button);
        events->GroupF.Selection = nullptr;
        button->get_onClick()->Invoke();
        ASSERT_TRUE(f.RunUntil([&] { return !tablescreentest::LoadedScenes().empty(); })) << "the join loads the table";
        EXPECT_FALSE(f.log.Contains("Exception"));
        ASSERT_TRUE(events->GroupF.Selection);
        EXPECT_DOUBLE_EQ(events->GroupF.Selection->FirstStake, c.stakeA);
        EXPECT_DOUBLE_EQ(events->GroupF.Selection->SecondStake, c.stakeB);
        EXPECT_DOUBLE_EQ(events->GroupF.Selection->LowerLimit, c.limit * 10.0);
        EXPECT_DOUBLE_EQ(events->GroupF.Selection->UpperLimit, c.limit * 100.0);
    }
}

// The shown list's search input and hide-full switch filter its rows as the player types and
// switches: a room that is not full stays in sight while its name holds the upper-cased text, a
// full one follows the switch alone, and the rows left in sight are restriped from white.
TEST(LobbyScreenScene, TheSearchInputAndTheHideFullSwitchFilterTheShownRows)
{
    namespace t = lobbyscreenscenetests;
    namespace api = OrvexEngine;
    namespace ui = OrvexEngine::UI;
    t::LobbySceneFixture f;
    f.Start(0, 0.01f);
    const size_t served = gamewebservice::LobbyRoomRecords("Banker", "all", "127.0.0.1", 9339).size();
    ASSERT_TRUE(f.RunUntil([&] { return f.ActiveRows() == int32_t(served); }));
    f.Settle();
    auto shown = [&] {
        std::vector<std::string> names;
        for (int32_t i = 0; i < f.Rows()->get_childCount(); ++i)
            if (f.Rows()->GetChild(i)->get_gameObject()->get_activeSelf())
                names.push_back(ScriptStringToUtf8(f.Rows()->GetChild(i)->get_name().Get()));
        return names;
    };
    // Most players first: 103 High Roller (full), 101 Royal Flush, 105 Ace Lounge, 102 Lucky
    // Seven, 104 Golden River.
    ASSERT_EQ(shown(), (std::vector<std::string>{ "103", "101", "105", "102", "104" }));
    Game::LobbyController* lobby = f.scene->lobby;
    lobby->searchInput->set_text(ScriptStringNew("r").Get());
    EXPECT_EQ(shown(), (std::vector<std::string>{ "103", "101", "104" })) << "R is in Royal, Roller and River; the full room stays";
    lobby->hideFullToggles[0]->set_isOn(true);
    EXPECT_EQ(shown(), (std::vector<std::string>{ "101", "104" }));
    const api::Color white(1.0f, 1.0f, 1.0f, 1.0f), stripe(221.0f / 255.0f, 226.0f / 255.0f, 1.0f, 1.0f);
    auto colour = [&](const char* name) { return f.Rows()->Find(ScriptStringNew(name).Get())->GetComponent<ui::Image>()->get_color(); };
    EXPECT_EQ(colour("101"), white);
    EXPECT_EQ(colour("104"), stripe);
    lobby->searchInput->set_text(ScriptStringNew("").Get());
    EXPECT_EQ(shown(), (std::vector<std::string>{ "101", "105", "102", "104" }));
    lobby->hideFullToggles[0]->set_isOn(false);
    EXPECT_EQ(shown(), (std::vector<std::string>{ "103", "101", "105", "102", "104" }));
    EXPECT_EQ(colour("103"), white);
    EXPECT_EQ(colour("101"), stripe);
    EXPECT_FALSE(f.log.Contains("Exception"));
}

// The private rooms' view, from the bottom bar's control: its creation form takes a name, a code
// and one tab of each of its game, speed and seat rows (the tapped tab shows the selected look),
// and its create control sends them to the web service; the room made there becomes the lobby's
// created room, and the view turns to its room list (its mode tab selected), which reloads list
// 0. The view's close control brings the plain list back.
TEST(LobbyScreenScene, ThePrivateRoomsFormSendsTheChosenTabsAndTurnsToTheRoomList)
{
    namespace t = lobbyscreenscenetests;
    namespace api = OrvexEngine;
    namespace ui = OrvexEngine::UI;
    namespace L = GameLiterals::Lobby;
    t::LobbySceneFixture f;
    struct Restore
    {
        ~Restore()
        {
            Game::LobbyController::alternateStatusMode = false;
            Game::NetworkEvents::GetInstance()->customRoomEntry = false;
            Game::NetworkEvents::GetInstance()->IdSelection.reset();
        }
    } restore;
    f.Start(0, 0.01f);
    const size_t served = gamewebservice::LobbyRoomRecords("Banker", "all", "127.0.0.1", 9339).size();
    ASSERT_TRUE(f.RunUntil([&] { return f.ActiveRows() == int32_t(served); }));
    f.Settle();
    Game::LobbyController* lobby = f.scene->lobby;
    auto tap = [](api::GameObject* under, const char* path) {
        ScriptRef<api::Transform> found = under->get_transform()->Find(ScriptStringNew(path).Get());
        if (!found || !found->GetComponent<ui::Button>())
            return false;
        found->GetComponent<ui::Button>()->get_onClick()->Invoke();
        return true;
    };
    lobby->customRoomsButton->get_onClick()->Invoke();
    ASSERT_TRUE(lobby->customRoomsView->get_activeSelf());
    ASSERT_TRUE(lobby->createRoomForm->get_activeInHierarchy()) << "the first opening shows the form";
    api::GameObject* form = lobby->createRoomForm.Get();
    lobby->createNameInput->set_text(ScriptStringNew("Night owls").Get());
    lobby->createCodeInput->set_text(ScriptStringNew("9876").Get());
    struct Tab
    {
        const char* path;
        std::string* value;
        const char* expected;
    } tabs[] = { { "FilterB/omaha", &lobby->filterValueB, "omaha" }, { "FilterC/fast", &lobby->filterValueC, "fast" }, { "FilterD/2", &lobby->filterValueD, "2" } };
    for (const Tab& tab : tabs)
    {
        SCOPED_TRACE(tab.path);
        ASSERT_TRUE(tap(form, tab.path)) << "a tab of the form";
        EXPECT_EQ(*tab.value, tab.expected);
        EXPECT_EQ(form->get_transform()->Find(ScriptStringNew(tab.path).Get())->GetComponent<ui::Image>()->get_sprite().Get(),
                  lobby->selectedFilterImage->get_sprite().Get());
    }
    ASSERT_TRUE(tap(form, "Create"));
    const std::string create = f.Path(GameLiterals::Home::kCreateRoomPath);
    ASSERT_TRUE(f.RunUntil([&] { return f.service->RequestCount(create) == 1; }));
    const gamewebservice::WebRequest sent = f.service->RequestsFor(create)[0];
    EXPECT_EQ(sent.Value("entry"), "Night owls");
    EXPECT_EQ(sent.Value("password"), "9876");
    EXPECT_EQ(sent.Value("kind"), "omaha");
    EXPECT_EQ(sent.Value("speed"), "fast");
    EXPECT_EQ(sent.Value("size"), "2");
    Game::NetworkEvents* events = Game::NetworkEvents::GetInstance();
    ASSERT_TRUE(f.RunUntil([&] { return events->IdSelection != nullptr; }));
    EXPECT_EQ(events->IdSelection->RoomName, "Night owls");
    EXPECT_EQ(events->IdSelection->maxPlayers, 2);
    EXPECT_EQ(lobby->filterValueE, L::kCustomModeList);
    EXPECT_FALSE(lobby->createRoomForm->get_activeSelf());
    EXPECT_TRUE(lobby->customSearchInput->get_gameObject()->get_activeInHierarchy());
    EXPECT_EQ(lobby->filterGroupE->get_transform()->Find(ScriptStringNew(L::kCustomModeList).Get())->GetComponent<ui::Image>()->get_sprite().Get(),
              lobby->selectedTabImage->get_sprite().Get());
    const std::string privateList = f.Path(std::string(L::kListUrlFixedB));
    ASSERT_TRUE(f.RunUntil([&] { return f.service->RequestCount(privateList) == 1 && f.ActiveRows() == 1; }));

    ASSERT_TRUE(tap(lobby->customRoomsView.Get(), "Bar/Close"));
    EXPECT_FALSE(lobby->customRoomsView->get_activeSelf());
    EXPECT_FALSE(Game::LobbyController::alternateStatusMode);
    EXPECT_TRUE(f.RunUntil([&] { return f.ActiveRows() == int32_t(served); })) << "the plain list again";
    EXPECT_FALSE(f.log.Contains("Exception"));
}

// List 0's column headers sort the rows by the figures they head, most first, and a second tap
// turns the order around: the buy-in by the rooms' third amount, the blinds heading by the pair's
// first figure and the blinds column's right half, over the pair's second figure, by that one.
TEST(LobbyScreenScene, ListZerosColumnHeadersSortByTheAmountsTheyShow)
{
    namespace t = lobbyscreenscenetests;
    namespace api = OrvexEngine;
    namespace ui = OrvexEngine::UI;
    t::LobbySceneFixture f;
    f.Start(0, 0.01f);
    const size_t served = gamewebservice::LobbyRoomRecords("Banker", "all", "127.0.0.1", 9339).size();
    ASSERT_TRUE(f.RunUntil([&] { return f.ActiveRows() == int32_t(served); }));
    f.Settle();
    // The buy-ins and the pairs' second figures no longer follow the first figures: 102's buy-in
    // is the largest, 105's the smallest; 101's second figure is the largest, 104's the smallest.
    auto& rooms = Game::NetworkEvents::GetInstance()->IdCatalogueA->Tables;
    const struct
    {
        int32_t id;
        double amountB;
        double amountC;
    } figures[] = { { 101, 9000.0, 3000.0 }, { 102, 700.0, 9000.0 }, { 103, 3000.0, 700.0 }, { 104, 100.0, 5000.0 }, { 105, 5000.0, 100.0 } };
    for (const auto& room : figures)
    {
        rooms.find(room.id)->second->amountB = room.amountB;
        rooms.find(room.id)->second->amountC = room.amountC;
    }
    auto order = [&] {
        std::vector<std::string> names;
        for (int32_t i = 0; i < f.Rows()->get_childCount(); ++i)
            names.push_back(ScriptStringToUtf8(f.Rows()->GetChild(i)->GetComponent<Game::RoomRow0>()->idText->get_text().Get()));
        return names;
    };
    // The header's cells from the left: number, table, blinds, buy-in, players, then the blinds
    // column's right half.
    api::Transform* columns = f.scene->lobby->listHeaders[0]->get_transform()->Find(ScriptStringNew("Columns").Get()).Get();
    ASSERT_NE(columns, nullptr);
    ASSERT_EQ(columns->get_childCount(), 6);
    auto tap = [&](int32_t cell) { columns->GetChild(cell)->GetComponent<ui::Button>()->get_onClick()->Invoke(); };
    const struct
    {
        int32_t cell;
        std::vector<std::string> order;
        const char* what;
    } taps[] = {
        { 3, { "102", "104", "101", "103", "105" }, "the buy-in, most first" },
        { 2, { "103", "105", "101", "104", "102" }, "the blinds' first figures 500, 100, 50, 25, 10" },
        { 3, { "105", "103", "101", "104", "102" }, "the buy-in again: fewest first" },
        { 5, { "101", "105", "103", "102", "104" }, "the blinds' second figures, most first" },
        { 5, { "104", "102", "103", "105", "101" }, "the second figures again: fewest first" },
    };
    for (const auto& step : taps)
    {
        tap(step.cell);
        EXPECT_EQ(order(), step.order) << step.what;
    }
    // The two halves lie side by side over the pair's two figures, as wide as each other.
    api::RectTransform* pair = columns->GetChild(2)->GetComponent<api::RectTransform>().Get();
    api::RectTransform* second = columns->GetChild(5)->GetComponent<api::RectTransform>().Get();
    ASSERT_NE(pair, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_FLOAT_EQ(second->get_sizeDelta().x, pair->get_sizeDelta().x);
    EXPECT_FLOAT_EQ(second->get_anchoredPosition().x, pair->get_anchoredPosition().x + pair->get_sizeDelta().x);
    EXPECT_FALSE(f.log.Contains("Exception"));
}

// Each list's column header heads its figures with what they are, left to right, each of the
// pair's two figures under a heading of its own (the pair's right half, which sorts by its second
// figure, had none: a control with no label), the small and the big one (blinds or bets: the
// kind-4 list headed table C's bets "Blinds", and a bets table has none); then list 0's buy-in,
// the kind-4 and banker lists' limit, the others' stake. Only list 0 heads its number column.
TEST(LobbyScreenScene, EachListsColumnsAreHeadedByWhatItsRoomsFiguresAre)
{
    namespace t = lobbyscreenscenetests;
    namespace api = OrvexEngine;
    namespace ui = OrvexEngine::UI;
    t::LobbySceneFixture f;
    // The game's words for the headings (Content/Text/Localization.csv).
    f.SetTexts({ { "lobby_col_id", "#" }, { "lobby_col_table", "Table" }, { "lobby_col_small", "Small" }, { "lobby_col_big", "Big" },
                 { "lobby_col_buy_in", "Buy-in" }, { "lobby_col_stake", "Stake" }, { "lobby_col_limit", "Limit" }, { "lobby_col_players", "Players" } });
    f.Start(4, 0.0f);
    ASSERT_NE(f.scene->lobby, nullptr);
    const struct
    {
        size_t list;
        std::vector<std::string> headings;
    } cases[] = {
        { 0, { "#", "Table", "Small", "Big", "Buy-in", "Players" } }, { 1, { "Table", "Small", "Big", "Stake", "Players" } },
        { 2, { "Table", "Small", "Big", "Limit", "Players" } },       { 3, { "Table", "Small", "Big", "Limit", "Players" } },
        { 4, { "Table", "Small", "Big", "Stake", "Players" } },       { 6, { "Table", "Small", "Big", "Stake", "Players" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.list);
        api::Transform* columns = f.scene->lobby->listHeaders[c.list]->get_transform()->Find(ScriptStringNew("Columns").Get()).Get();
        ASSERT_NE(columns, nullptr);
        std::vector<std::pair<float, std::string>> shown; // by the control's left edge
        for (int32_t i = 0; i < columns->get_childCount(); ++i)
        {
            api::Transform* cell = columns->GetChild(i).Get();
            api::Transform* label = cell->Find(ScriptStringNew("Label").Get()).Get();
            SCOPED_TRACE(ScriptStringToUtf8(cell->get_gameObject()->get_name().Get()));
            // Every sort control of the header but list 0's own number column has its heading.
            ASSERT_NE(label, nullptr);
            shown.emplace_back(cell->GetComponent<api::RectTransform>()->get_anchoredPosition().x, ScriptStringToUtf8(label->GetComponent<ui::Text>()->get_text().Get()));
        }
        std::sort(shown.begin(), shown.end());
        std::vector<std::string> words;
        for (const auto& heading : shown)
            words.push_back(heading.second);
        EXPECT_EQ(words, c.headings);
    }
    EXPECT_FALSE(f.log.Contains("Exception"));
}

// A kind-1 row keeps its room's mark value (9 or 20) in its mark text, where its join reads the
// room's kind, but never shows it: the bare "20" at the row's left meant nothing to a player.
TEST(LobbyScreenScene, Kind1RowsKeepTheirMarkValueUnshown)
{
    namespace t = lobbyscreenscenetests;
    namespace api = OrvexEngine;
    namespace L = GameLiterals::Lobby;
    t::LobbySceneFixture f;
    f.Start(1, 0.01f);
    const size_t served = gamewebservice::LobbyRoomRecords(L::kGameKindNames[1], "all", "127.0.0.1", 9339).size();
    ASSERT_GT(served, 0u);
    api::Transform* rows = f.scene->lobby->listContents[1].Get();
    ASSERT_TRUE(f.RunUntil([&] { return rows->get_childCount() == int32_t(served); }));
    f.Settle();
    for (int32_t i = 0; i < rows->get_childCount(); ++i)
    {
        SCOPED_TRACE(i);
        Game::RoomRow1* row = rows->GetChild(i)->GetComponent<Game::RoomRow1>().Get();
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(row->get_gameObject()->get_activeInHierarchy());
        const std::string mark = ScriptStringToUtf8(row->markValueText->get_text().Get());
        EXPECT_TRUE(mark == "9" || mark == "20") << mark;
        EXPECT_FALSE(row->markValueText->get_gameObject()->get_activeInHierarchy()) << "the mark value " << mark << " shows";
        EXPECT_TRUE(row->nameText->get_gameObject()->get_activeInHierarchy());
    }
    EXPECT_FALSE(f.log.Contains("Exception"));
}

// A tap on a kind-1 row of a marked room (its name held the marker: its badge shows, its mark
// text is the marked rooms' figure) joins under the kind-1 suffixes: the room's name is shown
// and selected with the display suffix; any other row's name is taken as it is. The suffix rule
// read a kind text that no row's mark ever showed, so it never applied from the lobby.
TEST(LobbyScreenScene, Kind1RowsOfMarkedRoomsJoinUnderTheSuffixedName)
{
    namespace t = lobbyscreenscenetests;
    namespace api = OrvexEngine;
    namespace ui = OrvexEngine::UI;
    namespace L = GameLiterals::Lobby;
    t::LobbySceneFixture f;
    f.session->SetHost("127.0.0.1");
    f.Start(1, 0.01f);
    const size_t served = gamewebservice::LobbyRoomRecords(L::kGameKindNames[1], "all", "127.0.0.1", 9339).size();
    api::Transform* rows = f.scene->lobby->listContents[1].Get();
    ASSERT_TRUE(f.RunUntil([&] { return rows->get_childCount() == int32_t(served); }));
    f.Settle();
    Game::NetworkEvents* events = Game::NetworkEvents::GetInstance();
    const struct
    {
        const char* room;  // as the server lists it
        const char* shown; // the row's name
        const char* selected;
    } cases[] = {
        { "Velvet Room[9]", "Velvet Room", "Velvet Room VIP" },
        { "Open Room", "Open Room", "Open Room" },
    };
    for (const auto& c : cases)
    {
        auto record = std::make_shared<Game::TableRecord1>();
        record->RoomName = c.room;
        record->players = 1;
        record->maxPlayers = 6;
        record->amountA = 10.0;
        record->amountB = 20.0;
        record->amountC = 400.0;
        record->Host = "127.0.0.1";
        record->Port = 9339;
        record->markValue = std::string(c.room).find(L::kNameMarkA) != std::string::npos ? L::kMarkValueMarked : L::kMarkValuePlain;
        events->NameCatalogueA->Tables[c.room] = record;
    }
    f.scene->lobby->BuildRoomList1();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.room);
        api::Transform* row = rows->Find(ScriptStringNew(c.room).Get()).Get();
        ASSERT_NE(row, nullptr);
        Game::RoomRow1* view = row->GetComponent<Game::RoomRow1>().Get();
        EXPECT_EQ(ScriptStringToUtf8(view->nameText->get_text().Get()), c.shown);
        Game::RoomJoinFlow1* join = row->GetComponent<Game::RoomJoinFlow1>().Get();
        ASSERT_NE(join, nullptr);
        events->SelectedName.clear();
        row->GetComponent<ui::Button>()->get_onClick()->Invoke();
        EXPECT_EQ(events->SelectedName, c.selected);
    }
    EXPECT_FALSE(f.log.Contains("Exception"));
}

// Typing in the search field before any list was asked for (no room table yet) filters nothing
// and fails nothing: the field keeps what was typed (a failure out of its change event ended the
// typing before the field's label was brought up to date).
TEST(LobbyScreenScene, TypingASearchBeforeAnyListShowsTheTypedText)
{
    namespace t = lobbyscreenscenetests;
    t::LobbySceneFixture f;
    Game::NetworkEvents::GetInstance()->IdCatalogueA.reset();
    f.Start(0, 0.0f);
    Game::LobbyController* lobby = f.scene->lobby;
    EXPECT_NO_THROW(lobby->searchInput->set_text(ScriptStringNew("ro").Get()));
    EXPECT_EQ(ScriptStringToUtf8(lobby->searchInput->get_text().Get()), "ro");
    EXPECT_FALSE(f.log.Contains("Exception"));
}

// The shown list's stake tabs (above it, beside the category tabs) and pace tabs (in its footer)
// are on the screen, their starting values marked: a tap on another marks that tab, and the quick join then asks the web service
// for a table of that stake and pace.
TEST(LobbyScreenScene, TheShownListsStakeAndPaceTabsGoWithQuickJoin)
{
    namespace t = lobbyscreenscenetests;
    namespace api = OrvexEngine;
    namespace ui = OrvexEngine::UI;
    namespace L = GameLiterals::Lobby;
    struct Case
    {
        int32_t kind;
        const char* stake;
        const char* pace;
    };
    for (const Case& c : { Case{ 0, "High", "fast" }, Case{ 1, "Low", "normal" }, Case{ 5, "High", "normal" } })
    {
        SCOPED_TRACE(c.kind);
        t::LobbySceneFixture f;
        f.Start(c.kind, 0.0f);
        Game::LobbyController* lobby = f.scene->lobby;
        api::GameObject* panel = lobby->listHeaders[size_t(Game::LobbyController::ListOfKind(c.kind))].Get();
        // The values they start with show selected.
        for (const std::string& path : { std::string("FilterA/") + L::kFilterAllA, std::string("Footer/FilterG/") + L::kFilterAllC })
            EXPECT_EQ(panel->get_transform()->Find(ScriptStringNew(path.c_str()).Get())->GetComponent<ui::Image>()->get_sprite().Get(),
                      lobby->selectedFilterImage->get_sprite().Get())
                << path;
        for (const std::string& path : { std::string("FilterA/") + c.stake, std::string("Footer/FilterG/") + c.pace })
        {
            SCOPED_TRACE(path);
            ScriptRef<api::Transform> tab = panel->get_transform()->Find(ScriptStringNew(path.c_str()).Get());
            ASSERT_TRUE(tab) << "a tab of the shown list";
            EXPECT_TRUE(tab->get_gameObject()->get_activeInHierarchy());
            tab->GetComponent<ui::Button>()->get_onClick()->Invoke();
            EXPECT_EQ(tab->GetComponent<ui::Image>()->get_sprite().Get(), lobby->selectedFilterImage->get_sprite().Get());
        }
        EXPECT_EQ(lobby->filterValueA, c.stake);
        EXPECT_EQ(lobby->filterValueG, c.pace);
        const std::string quick = f.Path("rooms/quick.txt");
        f.service->ScriptNext(quick, gamewebservice::WebAnswer::Text(L::kQuickJoinReplyError));
        ScriptRef<api::Transform> join = lobby->get_transform()->Find(ScriptStringNew("BottomBar/QuickJoin").Get());
        ASSERT_TRUE(join);
        join->GetComponent<ui::Button>()->get_onClick()->Invoke();
        ASSERT_TRUE(f.RunUntil([&] { return f.service->RequestCount(quick) == 1; }));
        const gamewebservice::WebRequest sent = f.service->RequestsFor(quick)[0];
        EXPECT_EQ(sent.Value("filter"), c.stake);
        EXPECT_EQ(sent.Value("group"), c.pace);
        f.Settle();
        Game::UIManager::GetInstance()->HideLoading(true);
    }
}

// The bottom bar's sign-out, signed in to the game server on 127.0.0.1: the banner the lobby
// showed is hidden, the next lobby-list reply asks for no room list, the server gets the sign-out
// and the sign-in scene is loaded at once.
TEST(LobbyScreenScene, TheBottomBarsSignOutHidesTheBannerSignsOutAndLoadsTheSignInScene)
{
    namespace t = lobbyscreenscenetests;
    namespace api = OrvexEngine;
    namespace ui = OrvexEngine::UI;
    namespace L = GameLiterals::Lobby;
    t::LobbySceneFixture f;
    gametest::ServedLobby served(f.scope, "ann");
    ASSERT_TRUE(served.server);
    Game::UIManager* manager = Game::UIManager::GetInstance();
    ScriptRef<api::GameObject> banner = api::GameObject::New(ScriptStringNew("Banner").Get());
    banner->SetActive(false);
    manager->bannerObject = banner;
    struct Restore
    {
        Game::UIManager* manager;
        Game::SessionManager* session;
        ~Restore()
        {
            manager->bannerObject = nullptr;
            session->Reconnecting = false;
        }
    } restore{ manager, f.session };
    f.Start(0, 0.0f);
    EXPECT_TRUE(banner->get_activeSelf()) << "the lobby shows the banner";
    gametest::RequestedScenes().clear();
    ScriptRef<api::Transform> signOut = f.scene->lobby->get_transform()->Find(ScriptStringNew("BottomBar/SignOut").Get());
    ASSERT_TRUE(signOut);
    EXPECT_TRUE(signOut->get_gameObject()->get_activeInHierarchy());
    signOut->GetComponent<ui::Button>()->get_onClick()->Invoke();
    EXPECT_FALSE(banner->get_activeSelf());
    EXPECT_TRUE(f.session->Reconnecting);
    EXPECT_EQ(gametest::RequestedScenes(), std::vector<std::string>{ L::kLoginScene });
    const std::string logout = std::string("action='") + LegacyLiterals::Request::kLogout + "'";
    EXPECT_TRUE(gametest::FramesUntil(f.scope, [&] {
        for (const std::string& message : served.server->LegacyRecord().messages)
            if (message.find(logout) != std::string::npos)
                return true;
        return false;
    })) << "the game server got the sign-out";
    EXPECT_FALSE(f.session->GetClient().IsConnected());
    f.Settle();
    EXPECT_FALSE(f.session->Connected) << "the session sees its connection end";
    EXPECT_FALSE(f.log.Contains("Exception"));
}
