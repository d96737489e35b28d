// The session manager's start hook and ping display (pings answered by a stand-in service), the
// older client's login routine against the game server and the web service on 127.0.0.1, and
// the update dialog's store page.
#include "Game/Services/SessionManager.h"

#include "Classes/OrvexAppController.h"
#include "Runtime/Mono/ScriptHostModules.h"

#include "Game/Literals/NetworkLiterals.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Literals/WebPagesLiterals.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/UIManager.h"
#include "Game/Testing/AvatarPicture.h"
#include "Game/Testing/FakedCall.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/NetworkFrames.h"
#include "Game/Testing/NextFrameScenes.h"
#include "Game/Testing/SessionClientScope.h"
#include "Game/Helpers/WebLoginPanel.h"
#include "ScriptApi/Core/GameObject.h"
#include "Runtime/Bindings/LegacyWebRequest.h"
#include "Runtime/Testing/HttpFixture.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/WebRequest/Testing/WebRequestTestSupport.h"
#include "Runtime/WebRequest/TransportiPhone.h"
#include "Runtime/WebRequest/WebRequestModule.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"
#include "Tools/GameServer/GameExtension.h"
#include "Tools/GameServer/GameServer.h"
#include "Tools/GameWebService/GameWebService.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

namespace sessionroutinestests
{
using namespace Game;
namespace api = OrvexEngine;
namespace L = GameLiterals::Services;

using gametest::FakedCall;

// The ping stand-in: every ping is answered at once with the next time of the list (the last
// one again when the list runs out), its address recorded.
struct PingAnswers
{
    static inline std::deque<int32_t> times;
    static inline std::vector<std::string> addresses;
    static void Answer(PingRecord* record)
    {
        addresses.push_back(record->GetAddress().c_str());
        const int32_t time = times.empty() ? 0 : times.front();
        if (times.size() > 1)
            times.pop_front();
        record->SetAnswer(time);
    }
    PingAnswers(std::initializer_list<int32_t> answers)
    {
        times = answers;
        addresses.clear();
        SetPingService(&Answer);
    }
    ~PingAnswers() { SetPingService(nullptr); }
};

std::vector<int32_t> s_SleepTimeouts;

// The session with a configuration, the UI manager's ping label, and its started state put back.
struct StartFixture
{
    gametest::GameScope scope;
    SessionManager* session = SessionManager::GetInstance();
    UIManager* ui = UIManager::GetInstance();
    std::shared_ptr<SessionConfig> config = session->config;
    FakedCall<"OrvexEngine.Screen::set_sleepTimeout(System.Int32)", void(int32_t)> sleep{+[](int32_t seconds) { s_SleepTimeouts.push_back(seconds); }};
    gametest::UnstartedSession unstarted{session};

    StartFixture()
    {
        s_SleepTimeouts.clear();
        session->config = std::make_shared<SessionConfig>();
        session->config->pingAddress = "127.0.0.1";
        session->showPing = false;
        ui->pingText = scope.MakeObject("Ping")->AddComponent<api::UI::Text>();
    }
    ~StartFixture()
    {
        session->StopAllCoroutines();
        session->showPing = false;
        session->config = config;
        ui->pingText = nullptr;
    }
    std::string PingLabel() { return ScriptStringToUtf8(ui->pingText->get_text().Get()); }
};

TEST(SessionStart, KeepsTheScreenAwakeEveryTimeAndStartsThePingDisplayOnce)
{
    StartFixture f;
    PingAnswers pings{12, 34};
    f.session->showPing = true;
    f.session->InitClient();
    f.session->InitClient();
    EXPECT_EQ(s_SleepTimeouts, (std::vector<int32_t>{-1, -1})) << "never dims, asked at each start";
    f.scope.Frames(2, 0.1);
    EXPECT_EQ(f.PingLabel(), SessionManager::PingLine("127.0.0.1", 12));
    EXPECT_EQ(PingAnswers::addresses.size(), 1u) << "the second start began no second display";
    // A second later the next ping has answered and the label shows its time.
    f.scope.Frames(12, 0.1);
    EXPECT_EQ(f.PingLabel(), SessionManager::PingLine("127.0.0.1", 34));
    EXPECT_EQ(PingAnswers::addresses, (std::vector<std::string>{"127.0.0.1", "127.0.0.1"}));
}

TEST(SessionStart, WithoutThePingFlagNothingIsPinged)
{
    StartFixture f;
    PingAnswers pings{12};
    f.session->InitClient();
    f.scope.Frames(20, 0.1);
    EXPECT_TRUE(PingAnswers::addresses.empty());
    EXPECT_EQ(f.PingLabel(), "");
}

// The start hook makes the older client with the manager's debug flag (a scene value, written by
// name before the start): its debug events are raised only when the flag is set. They wait in the client's
// queue and are delivered by the per-frame hook, on the main thread.
TEST(SessionStart, TheClientIsMadeWithTheDebugFlagAndItsEventsComeThroughThePump)
{
    for (const bool debug : {true, false})
    {
        SCOPED_TRACE(testing::Message() << "debug " << debug);
        StartFixture f;
        const bool savedDebug = f.session->debug;
        ScriptField* field = ScriptClassGetField(gametest::GameClass("SessionManager"), "debug");
        ASSERT_NE(field, nullptr) << "a scene sets the flag by name";
        *reinterpret_cast<bool*>(reinterpret_cast<char*>(f.session) + field->offset) = debug;
        f.session->InitClient();
        ASSERT_NE(f.session->client, nullptr);
        LegacyServerClient& client = f.session->GetClient();
        std::vector<std::string> messages;
        client.Handlers().DebugMessage().Add([&](const std::string& text) { messages.push_back(text); });
        client.SendStringMessage("probe"); // not connected: queued debug lines only
        EXPECT_TRUE(messages.empty()) << "nothing raised outside the pump";
        f.scope.Frames(2, 0.1);
        EXPECT_EQ(!messages.empty(), debug);
        f.session->debug = savedDebug;
    }
}

// A client that cannot be made is logged as an error and the start goes on: the session counts
// as started (a second start makes no second attempt) and the ping display runs.
TEST(SessionStart, AClientThatCannotBeMadeIsLoggedAndTheStartGoesOn)
{
    StartFixture f;
    PingAnswers pings{12};
    int32_t attempts = 0;
    SessionManager::SetClientMaker([&](bool) -> std::unique_ptr<LegacyServerClient> {
        ++attempts;
        throw std::runtime_error("no socket for the client");
    });
    struct MakerBack
    {
        ~MakerBack() { SessionManager::SetClientMaker(nullptr); }
    } makerBack;
    f.session->showPing = true;
    LogCapture log;
    EXPECT_NO_THROW(f.session->InitClient());
    EXPECT_TRUE(log.Contains("no socket for the client"));
    EXPECT_EQ(f.session->client, nullptr);
    EXPECT_TRUE(f.session->initialised);
    f.session->InitClient();
    EXPECT_EQ(attempts, 1) << "a started session makes no second attempt";
    f.scope.Frames(2, 0.1);
    EXPECT_EQ(f.PingLabel(), SessionManager::PingLine("127.0.0.1", 12));
    // Its teardown still lets the network events go before the missing client's disconnect
    // fails: the rooms they listed are gone.
    Game::NetworkEvents::GetInstance()->Rooms[7] = nullptr;
    EXPECT_ANY_THROW(f.session->Shutdown()) << "the disconnect of no client";
    EXPECT_TRUE(Game::NetworkEvents::GetInstance()->Rooms.empty());
}

TEST(SessionPing, AnUnansweredPingLeavesTheLabelAsItIs)
{
    StartFixture f;
    SetPingService(nullptr); // no service: a ping is never done
    f.ui->pingText->set_text(ScriptStringNew("before").Get());
    f.session->ShowPing();
    f.scope.Frames(30, 0.1);
    EXPECT_EQ(f.PingLabel(), "before");
}

// ---- The older client's login ----

struct LoginFixture
{
    gametest::GameScope scope;
    webrequesttest::WebRequestModuleScope module;
    SessionManager* session = SessionManager::GetInstance();
    UIManager* ui = UIManager::GetInstance();
    std::string host = session->host, zone = session->Zone, credential = session->loginCredential, baseUrl = session->baseUrl;
    int32_t port = session->Port;
    std::shared_ptr<SessionConfig> config = session->config;
    std::unique_ptr<gameserver::GameServer> server;
    gamewebservice::GameWebService web;
    gametest::SceneLoadsRecorded sceneLoads; // the scenes asked for, read back as gametest::RequestedScenes()

    LoginFixture()
    {
        // The program's one set of module services: a set of its own would be another
        // fixture's restored services once that fixture installed the module first.
        SetWebRequestServices(webrequesttest::ModuleServices());
        InstallWebConnectionCalls();
        gameserver::GameServerOptions options;
        options.legacyPort = 0;
        server = clienttest::StartServer(options);
        std::string error;
        EXPECT_TRUE(web.Start(&error)) << error;
        session->config = std::make_shared<SessionConfig>();
        session->config->requestPath = L::kWebRequestPath;
        session->baseUrl = web.BaseUrl();
        session->host = "127.0.0.1";
        session->Port = server ? server->LegacyPort() : 0;
        ui->HideLoading(false);
    }
    ~LoginFixture()
    {
        session->StopAllCoroutines();
        session->CancelInvoke();
        session->Reconnecting = true; // the test closes it: no dialog
        session->GetClient().Disconnect();
        gametest::FramesUntil(scope, [&] { return !session->Connected; });
        session->Reconnecting = false;
        session->host = host;
        session->Port = port;
        session->Zone = zone;
        session->loginCredential = credential;
        session->baseUrl = baseUrl;
        session->config = config;
        ui->HideLoading(true);
        // The web module's services stay installed: other tests take them as they find them.
        SetWebConnectionFunctions(WebConnectionFunctions());
    }
    bool RunUntil(const std::function<bool()>& done)
    {
        return gametest::FramesUntil(scope, [&] {
            webrequesttest::PumpUntil(done, std::chrono::milliseconds(5));
            return done();
        });
    }
};

TEST(SessionLogin, NoticesTheSignInConnectsSignsInThenLoadsTheLobby)
{
    LoginFixture f;
    ASSERT_TRUE(f.server);
    PlayerRegistry::GetInstance()->SetLocalPlayer("kim", "secret pw");
    f.session->loginCredential = "kim-token";
    f.session->StartLogin();
    EXPECT_TRUE(f.ui->IsLoadingShown()) << "the overlay shows while the routine works";
    ASSERT_TRUE(f.RunUntil([&] { return !f.server->GameRecords("kim").empty(); }));
    EXPECT_TRUE(gametest::RequestedScenes().empty()) << "the lobby waits for the pause after the sign-in";
    ASSERT_TRUE(f.RunUntil([&] { return !gametest::RequestedScenes().empty(); }));
    EXPECT_EQ(gametest::RequestedScenes(), std::vector<std::string>{GameLiterals::Network::kLobbySceneName});
    EXPECT_FALSE(f.ui->IsLoadingShown());
    EXPECT_EQ(f.server->GameRecords("kim").front().kind, "signIn");

    const std::vector<gamewebservice::WebRequest> notices = f.web.RequestsFor(std::string(L::kWebRequestPath) + L::kLoginNoticePath);
    ASSERT_EQ(notices.size(), 1u);
    const std::map<std::string, std::string> form = notices[0].FormValues();
    EXPECT_EQ(notices[0].method, "POST");
    EXPECT_EQ(form.at(L::kLoginNoticeNameField), "kim");
    EXPECT_EQ(form.at(L::kLoginNoticeCredentialField), "secret pw");
    EXPECT_EQ(notices[0].target.find("secret"), std::string::npos) << "the credential never goes into the address";
}

// The lobby the routine ends with replaces the loaded scenes and is the active scene once the
// next frame has run.
TEST(SessionLogin, TheLobbyIsActiveOnTheNextFrame)
{
    LoginFixture f;
    ASSERT_TRUE(f.server);
    gametest::NextFrameScenes scenes({GameLiterals::Network::kLobbySceneName});
    PlayerRegistry::GetInstance()->SetLocalPlayer("kim", "pw");
    f.session->StartLogin();
    ASSERT_TRUE(f.RunUntil(&gametest::NextFrameScenes::LoadAsked));
    EXPECT_EQ(scenes.AfterNextFrame(), GameLiterals::Network::kLobbySceneName);
}

TEST(SessionLogin, WaitsWithoutAConnection)
{
    LoginFixture f;
    PlayerRegistry::GetInstance()->SetLocalPlayer("kim", "pw");
    f.session->Port = 1; // nothing listens there
    f.session->StartLogin();
    f.RunUntil([&] { return f.web.RequestCount(std::string(L::kWebRequestPath) + L::kLoginNoticePath) > 0; });
    webrequesttest::FramesSettled(50, [&] { f.scope.Frame(0.02); });
    EXPECT_TRUE(gametest::RequestedScenes().empty());
    EXPECT_TRUE(f.ui->IsLoadingShown());
}

// ---- The header's avatar ----

TEST(SessionAvatar, TheHeaderFetchesTheAvatarOnlyWhileItsHolderIsHidden)
{
    LoginFixture f;
    const std::string imageBase = SessionManager::avatarImageBase;
    SessionManager::avatarImageBase = f.web.BaseUrl() + "/avatars/";
    PlayerRegistry::GetInstance()->SetLocalPlayer("kim", "pw");
    ScriptRef<api::GameObject> holder = f.scope.MakeObject("Avatar");
    ScriptRef<api::UI::RawImage> image = f.scope.MakeObject("AvatarImage")->AddComponent<api::UI::RawImage>();
    ScriptRef<api::GameObject> savedHolder = f.ui->secondaryObject;
    f.ui->secondaryObject = holder;
    f.ui->avatarImage = image;
    const std::string path = "/avatars/k/kim.png";
    const gamewebservice::WebAnswer picture = gametest::AvatarAnswer();

    f.ui->RefreshPlayerHeader(); // the holder shows: its picture stands
    webrequesttest::FramesSettled(20, [&] { f.scope.Frame(0.02); });
    EXPECT_EQ(f.web.RequestCount(path), 0u);

    f.web.ScriptNext(path, picture);
    holder->SetActive(false);
    f.ui->RefreshPlayerHeader();
    EXPECT_TRUE(holder->get_activeSelf());
    ASSERT_TRUE(f.RunUntil([&] { return static_cast<bool>(image->get_texture()); }));
    EXPECT_EQ(f.web.RequestCount(path), 1u);
    EXPECT_EQ(image->get_texture()->get_width(), 2);

    // A failed download leaves the picture the image has.
    ScriptRef<api::Texture> before = image->get_texture();
    f.web.ScriptNextError(path, 404);
    holder->SetActive(false);
    f.ui->RefreshPlayerHeader();
    ASSERT_TRUE(f.RunUntil([&] { return f.web.RequestCount(path) == 2u; }));
    webrequesttest::FramesSettled(10, [&] { f.scope.Frame(0.02); });
    EXPECT_EQ(image->get_texture().Get(), before.Get());

    f.ui->StopAllCoroutines();
    f.ui->secondaryObject = savedHolder;
    f.ui->avatarImage = nullptr;
    SessionManager::avatarImageBase = imageBase;
}

// ---- The store page ----

int32_t s_Platform = 8;

TEST(SessionStorePage, TheAddressOfEachPlatform)
{
    const struct
    {
        int32_t platform;
        const char* appId;
        std::string address;
    } cases[] = {
        {8, "1234", std::string(L::kStorePagePrefix) + "1234" + L::kStorePageSuffix},
        // The identifier is the web server's: it cannot reach past its path part.
        {8, "12/../x?y#z", std::string(L::kStorePagePrefix) + "12%2f..%2fx%3fy%23z" + L::kStorePageSuffix},
        {11, "https://apps.example/x", std::string("https://apps.example/x") + L::kStorePageOtherSuffix},
        {2, "1234", ""},
        {0, "1234", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.platform) + " " + c.appId);
        EXPECT_EQ(SessionManager::StoreAddress(c.platform, c.appId), c.address);
    }
}

// The update dialog of a newer version, and the in-game page switched by an accepted answer.
struct AnswerFixture
{
    gametest::GameScope scope;
    SessionManager* session = SessionManager::GetInstance();
    UIManager* ui = UIManager::GetInstance();
    std::shared_ptr<SessionConfig> config = session->config;
    std::string zone = session->Zone;
    bool pending = session->versionCheckPending;
    gametest::PagesOpened pages; // read back as gametest::OpenedPages()
    FakedCall<"OrvexEngine.Application::get_platform()", int32_t()> platform{+[] { return s_Platform; }};
    gametest::LoadedTexts texts{ "version_update,update\n" };

    AnswerFixture()
    {
        session->config = std::make_shared<SessionConfig>();
        session->config->appVersion = "1.0.0";
        ui->messages.clear();
    }
    ~AnswerFixture()
    {
        session->config = config;
        session->Zone = zone;
        session->versionCheckPending = pending;
        ui->messages.clear();
        ui->messageCallback = nullptr;
        ui->popupOpen = false;
    }
};

TEST(SessionStorePage, TheUpdateDialogOpensThisPlatformsStorePage)
{
    for (int32_t platform : {8, 2})
    {
        SCOPED_TRACE(platform);
        AnswerFixture f;
        s_Platform = platform;
        f.session->OnVersionJson(R"({"version":"2.0.0","appId":"77","stopFlag":0})", {});
        ASSERT_EQ(f.ui->messages, std::vector<std::string>{"update (2.0.0)"});
        EXPECT_TRUE(gametest::OpenedPages().empty()) << "nothing opens before the button";
        EXPECT_TRUE(f.ui->CloseMessage());
        EXPECT_EQ(gametest::OpenedPages(), std::vector<std::string>{SessionManager::StoreAddress(platform, "77")});
    }
    s_Platform = 8;
}

TEST(SessionVersionAnswer, TheWebLoginPageShowsOnlyWithAPageAddress)
{
    AnswerFixture f;
    const std::string savedPage = WebLoginPanel::pageUrl;
    auto* panel = f.scope.AddScript<WebLoginPanel>(gametest::GameClass("WebLoginPanel"));
    ASSERT_EQ(WebLoginPanel::Instance(), panel);
    const std::string page = "http://127.0.0.1:" + std::to_string(testing_http::ClosedPort()) + "/page.html";
    // In order: an answer without a page leaves the page text as the last answer with one set it.
    WebLoginPanel::pageUrl.clear();
    const struct
    {
        std::string answer;
        bool enabled;
        std::string pageUrl;
    } cases[] = {
        {R"({"version":"1.0.0","pageText":""})", false, ""},
        {R"({"version":"1.0.0","pageText":")" + page + R"("})", true, page},
        {R"({"version":"1.0.0"})", false, page},
        {R"({"version":"1.0.0","pageText":""})", false, page},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answer);
        panel->set_enabled(false);
        f.session->OnVersionJson(c.answer, {});
        EXPECT_EQ(panel->get_enabled(), c.enabled);
        EXPECT_EQ(WebLoginPanel::pageUrl, c.pageUrl);
    }
    panel->Close();
    WebLoginPanel::pageUrl = savedPage;
    ScriptRef<OrvexEngine::GameObject> holder = OrvexEngine::GameObject::Find(ScriptStringNew(GameLiterals::WebLoginTexts::kWebViewObjectName).Get());
    if (OrvexEngine::Object::op_Implicit(holder.Get()))
        OrvexEngine::Object::DestroyImmediate(holder.Get());
}
} // namespace sessionroutinestests
