// A lost connection to the older game server: what the session does in each situation, and the
// network check against the game's web service on 127.0.0.1.
#include "Game/Services/SessionManager.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/GameUtilityLiterals.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/Localization.h"
#include "Game/Services/NetworkCheck.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/UIManager.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/NetworkFrames.h"
#include "Game/Testing/PreferencesFolder.h"
#include "Game/Testing/SessionClientScope.h"
#include "Game/Services/CredentialStore.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"
#include "Tools/GameServer/GameServer.h"
#include "Runtime/Testing/LogCapture.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "ServerClient/Legacy/Testing/LegacyTestSupport.h"
#include "Tools/GameWebService/GameWebService.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace sessionconnectiontests
{
using namespace Game;
namespace L = GameLiterals::Services;

bool s_NetworkUp = true;
int s_Checks = 0;

// The connectivity check pointed at a page for one test, as a local run points it at its web
// service's check page; the run's setting comes back at the end.
struct ConnectivityPage
{
    const std::string saved = GameUtility::connectivityUrl;
    explicit ConnectivityPage(const std::string& url) { GameUtility::connectivityUrl = url; }
    ~ConnectivityPage() { GameUtility::connectivityUrl = saved; }
};

// The session with the dialog texts loaded, the network check answered by the test, scene loads
// recorded, and its host pointed at a port nothing listens on (the reconnect routine's attempt
// fails there, with no tunnel to fall back to).
struct LossFixture
{
    gametest::GameScope scope;
    gametest::PreferencesFolder preferences;
    SessionManager* session = SessionManager::GetInstance();
    gametest::SessionClientScope clientScope{session}; // no tunnel; the reconnect's attempt ends with the test
    UIManager* ui = UIManager::GetInstance();
    std::string host = session->host;
    int32_t port = session->Port;
    gametest::SceneLoadsRecorded sceneLoads; // the scenes asked for, read back as gametest::RequestedScenes()
    gametest::LoadedTexts texts{ "connection_lost_signed_out,signed out A\nconnection_lost,lost B\nno_network,no network\n" };

    LossFixture()
    {
        NetworkCheck::SetCheck(+[] {
            ++s_Checks;
            return s_NetworkUp;
        });
        s_Checks = 0;
        gamewebservice::GameWebService dead;
        std::string error;
        dead.Start(&error);
        session->host = "127.0.0.1";
        session->Port = dead.Port();
        dead.Stop();
        ui->messages.clear();
        ui->messageCallback = nullptr;
        ui->popupOpen = false;
        ui->popupText.clear();
        session->Reconnecting = false;
    }
    ~LossFixture()
    {
        session->StopAllCoroutines();
        session->CancelInvoke();
        session->Reconnecting = false;
        session->host = host;
        session->Port = port;
        NetworkCheck::SetCheck(nullptr);
        ui->messages.clear();
        ui->messageCallback = nullptr;
        ui->popupOpen = false;
        ui->HideLoading(false);
    }
    void Lose() { session->GetClient().Handlers().ConnectionLost().Invoke(); }
};

TEST(SessionConnectionLoss, WhatEachSituationLeadsTo)
{
    struct Case
    {
        const char* name;
        bool manual;
        const char* scene; // the active scene, or null
        bool networkUp;
        const char* popupBefore; // shown before the loss, or null
        std::vector<std::string> messages; // after the loss
        bool roomsReset;
        bool recovering; // the reconnect routine shows the overlay
    };
    const Case cases[] = {
        {"manual disconnect", true, nullptr, true, nullptr, {}, false, false},
        {"entry scene", false, L::kEntryScene, true, nullptr, {}, true, true},
        {"network up", false, "Lobby", true, nullptr, {"lost B"}, true, false},
        {"no network", false, "Lobby", false, nullptr, {"no network"}, true, false},
        {"signed-out marker showing", false, "Lobby", true, "bye [signed-out]", {"bye [signed-out]", "signed out A"}, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LossFixture f;
        std::unique_ptr<gametest::ActiveSceneNamed> scene = c.scene ? std::make_unique<gametest::ActiveSceneNamed>(c.scene) : nullptr;
        s_NetworkUp = c.networkUp;
        f.session->Reconnecting = c.manual;
        f.session->Connected = true;
        NetworkEvents::GetInstance()->Rooms[7] = nullptr;
        f.session->StartKeepAlive();
        if (c.popupBefore)
            f.ui->ShowMessage(c.popupBefore);
        f.ui->HideLoading(false);
        LogCapture logs;
        f.Lose();
        EXPECT_FALSE(f.session->Connected);
        EXPECT_FALSE(f.session->IsInvoking(ScriptStringNew("SendKeepAlive").Get())) << "the keep-alive stops";
        EXPECT_EQ(f.ui->messages, c.messages);
        EXPECT_EQ(NetworkEvents::GetInstance()->Rooms.empty(), c.roomsReset);
        EXPECT_EQ(f.ui->IsLoadingShown(), c.recovering);
        EXPECT_TRUE(logs.Contains(L::kConnectionLostLine));
        NetworkEvents::GetInstance()->Rooms.clear();
    }
}

// With no check put in its place, a loss reads the connectivity page, whether or not a version
// check has chosen a web service yet: a page that answers with the marker means the network is
// there (the connection alone was lost).
TEST(SessionConnectionLoss, TheNetworkCheckReadsTheConnectivityPageBeforeAndAfterTheVersionCheck)
{
    gamewebservice::GameWebService service;
    std::string error;
    ASSERT_TRUE(service.Start(&error)) << error;
    const ConnectivityPage page(service.BaseUrl() + L::kWebRequestPath + L::kNetworkCheckPath);
    struct Case
    {
        const char* name;
        bool serviceUp;
        bool webServiceChosen; // the version check has chosen the web service
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        // The last case stops the service.
        {"the page answers", true, true, {"lost B"}},
        {"the page answers before any web service is chosen", true, false, {"lost B"}},
        {"the page is gone", false, true, {"no network"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LossFixture f;
        NetworkCheck::SetCheck(nullptr);
        const std::shared_ptr<SessionConfig> savedConfig = f.session->config;
        const std::string savedBaseUrl = f.session->baseUrl;
        if (c.webServiceChosen)
        {
            f.session->config = std::make_shared<SessionConfig>();
            f.session->config->requestPath = L::kWebRequestPath;
            f.session->SetBaseUrl(service.BaseUrl());
        }
        else
        {
            f.session->config = nullptr;
            f.session->SetBaseUrl("");
        }
        if (!c.serviceUp)
            service.Stop();
        gametest::ActiveSceneNamed scene("Lobby");
        f.session->Connected = true;
        f.Lose();
        EXPECT_EQ(f.ui->messages, c.messages);
        f.session->config = savedConfig;
        f.session->SetBaseUrl(savedBaseUrl);
        NetworkEvents::GetInstance()->Rooms.clear();
    }
}

TEST(SessionConnectionLoss, ASecondLossAddsNoDialogAndTheButtonsDoTheirWork)
{
    for (const bool up : {true, false})
    {
        SCOPED_TRACE(up ? "network up" : "no network");
        LossFixture f;
        gametest::ActiveSceneNamed scene("Lobby");
        s_NetworkUp = up;
        f.Lose();
        f.Lose();
        ASSERT_EQ(f.ui->messages.size(), 1u) << "the dialog already shows its text";
        if (up)
        {
            EXPECT_TRUE(f.ui->CloseMessage());
            EXPECT_EQ(gametest::RequestedScenes(), std::vector<std::string>{L::kEntryScene}) << "sign-out returns to the entry scene";
            CredentialStore store;
            store.Load();
            EXPECT_EQ(store.GetValue(PreferenceSlot::Option3), L::kSignOutValue) << "and stores the sign-out value";
        }
        else
        {
            const int checks = s_Checks;
            EXPECT_TRUE(f.ui->CloseMessage());
            EXPECT_EQ(s_Checks, checks + 1) << "the button checks again";
            EXPECT_EQ(f.ui->messages.size(), 2u) << "still no network: the dialog comes back";
            s_NetworkUp = true;
            LogCapture logs;
            EXPECT_TRUE(f.ui->CloseMessage());
            EXPECT_EQ(f.ui->messages.size(), 2u);
            EXPECT_TRUE(logs.Contains(std::string(" | ") + f.session->ExtensionName + " | 127.0.0.1 | Lobby")) << "the check's line";
        }
    }
}

TEST(NetworkCheck, AnswersWhetherTheConnectivityPagesHeadHoldsTheMarker)
{
    namespace U = GameLiterals::GameUtility;
    EXPECT_EQ(std::string(U::kConnectivityUrl), std::string(L::kBuiltInBaseUrl) + L::kWebRequestPath + L::kNetworkCheckPath)
        << "the literal names the local web service's check page at its built-in address";
    {
        const ConnectivityPage unset("");
        EXPECT_EQ(GameUtility::ConnectivityUrl(), U::kConnectivityUrl) << "no page named: the literal";
    }
    gamewebservice::GameWebService service;
    std::string error;
    ASSERT_TRUE(service.Start(&error)) << error;
    const std::string path = std::string(L::kWebRequestPath) + L::kNetworkCheckPath;
    const ConnectivityPage page(service.BaseUrl() + path);
    EXPECT_EQ(GameUtility::ConnectivityUrl(), service.BaseUrl() + path);
    EXPECT_TRUE(NetworkCheck::IsInternetAvailable()) << "the service's own page";
    struct Case
    {
        const char* name;
        gamewebservice::WebAnswer answer;
        bool available;
    };
    const std::string late = std::string(90, ' ') + U::kConnectivityMarker;
    const Case cases[] = {
        { "the marker inside the head", gamewebservice::WebAnswer::Text(std::string("up: ") + U::kConnectivityMarker + " and more"), true },
        { "a page without the marker", gamewebservice::WebAnswer::Text("a captive portal's sign-in page"), false },
        { "the marker after the 80 characters", gamewebservice::WebAnswer::Text(late), false },
        { "status 298", gamewebservice::WebAnswer::Status(298, U::kConnectivityMarker), true },
        { "status 299", gamewebservice::WebAnswer::Status(299, U::kConnectivityMarker), false },
        { "an error status", gamewebservice::WebAnswer::Status(503, U::kConnectivityMarker), false },
        { "no answer", gamewebservice::WebAnswer::Drop(), false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        service.ScriptNext(path, c.answer);
        EXPECT_EQ(GameUtility::HasInternetConnection(), c.available);
    }
    for (const char* address : {"ftp://127.0.0.1/x", "http://", "http://:80/"})
    {
        const ConnectivityPage other(address);
        EXPECT_FALSE(GameUtility::HasInternetConnection()) << address;
    }
    const std::string base = service.BaseUrl();
    service.Stop();
    const ConnectivityPage gone(base + "/");
    EXPECT_FALSE(GameUtility::HasInternetConnection()) << "nothing listens";
}

// The session pointed at a local server's port for one test; its address goes back at the end.
struct LocalSession
{
    SessionManager* session = SessionManager::GetInstance();
    const std::string host = session->host;
    const int32_t port = session->Port;
    explicit LocalSession(int32_t serverPort)
    {
        session->serverToken.clear();
        session->SetHost("127.0.0.1");
        session->Port = serverPort;
    }
    ~LocalSession()
    {
        session->host = host;
        session->Port = port;
    }
    // The test closes the connection itself: no reconnection dialog.
    void Close(gametest::GameScope& scope)
    {
        session->Reconnecting = true;
        session->GetClient().Disconnect();
        gametest::FramesUntil(scope, [&] { return !session->Connected; });
        session->Reconnecting = false;
    }
};

// A local game server answering the older protocol on a free port.
std::unique_ptr<gameserver::GameServer> StartLegacyServer()
{
    gameserver::GameServerOptions options;
    options.legacyPort = 0;
    return clienttest::StartServer(options);
}

// The keep-alive pair as the server records it: each of its two commands carries the session's
// token.
std::vector<std::string> KeepAlivePair(const SessionManager* session)
{
    return {std::string(L::kKeepAliveCommand1) + " " + session->serverToken, std::string(L::kKeepAliveCommand2) + " " + session->serverToken};
}

// The session connects, is given the server's token and signs in as kim.
::testing::AssertionResult ConnectAndSignIn(gametest::GameScope& scope, SessionManager* session)
{
    session->ConnectClient();
    if (!gametest::FramesUntil(scope, [&] { return !session->serverToken.empty(); }))
        return ::testing::AssertionFailure() << "no token from the server";
    session->GetClient().SendLogin(session->Zone, "kim", "");
    if (!gametest::FramesUntil(scope, [&] { return session->LoggedIn; }))
        return ::testing::AssertionFailure() << "not signed in";
    return ::testing::AssertionSuccess();
}

// The recovery after a lost connection starts the version check before it connects, also for
// a session without its configuration record: that check fails on the missing record (in its
// own routine), and the recovery still connects and takes its overlay down.
TEST(SessionConnection, TheRecoveryStartsTheVersionCheckAndConnectsEvenWithoutAConfiguration)
{
    gametest::GameScope scope;
    auto server = StartLegacyServer();
    ASSERT_TRUE(server);
    LocalSession local(server->LegacyPort());
    SessionManager* session = local.session;
    struct ConfigBack
    {
        SessionManager* session;
        std::shared_ptr<SessionConfig> saved = session->config;
        ~ConfigBack() { session->config = saved; }
    } configBack{ session };
    session->config.reset();
    session->versionCheckPending = true;
    LogCapture logs;
    session->RecoverConnection();
    EXPECT_TRUE(UIManager::GetInstance()->IsLoadingShown());
    EXPECT_FALSE(session->versionCheckPending);
    EXPECT_TRUE(logs.Contains("NullReferenceException")) << "the version check ran and met the missing record";
    ASSERT_TRUE(gametest::FramesUntil(scope, [&] { return session->Connected && !UIManager::GetInstance()->IsLoadingShown(); }));
    local.Close(scope);
}

TEST(SessionConnection, AConnectionAsksForTheServersTokenAndTheKeepAliveCarriesIt)
{
    gametest::GameScope scope;
    auto server = StartLegacyServer();
    ASSERT_TRUE(server);
    LocalSession local(server->LegacyPort());
    SessionManager* session = local.session;
    ASSERT_TRUE(ConnectAndSignIn(scope, session));
    EXPECT_TRUE(session->Connected);
    // The keep-alive pair, at once, each carrying the token; twice started, still one cycle.
    session->StartKeepAlive();
    session->StartKeepAlive();
    ASSERT_TRUE(gametest::FramesUntil(scope, [&] { return server->KeepAlives("kim").size() >= 2; }));
    scope.Frames(10);
    EXPECT_EQ(server->KeepAlives("kim"), KeepAlivePair(session));
    EXPECT_TRUE(server->GameRecords("kim").size() == 1u) << "only the sign-in among the game's steps";
    session->CancelInvoke();
    local.Close(scope);
}
// Before its start hook the session has no client: the keep-alive fails as a null reference
// rather than sending nothing. The start hook makes the client and subscribes the session's
// handlers: the connection is marked, the token kept, the sign-in counted, and the keep-alive
// reaches the server carrying that token.
TEST(SessionConnection, TheStartHookMakesTheClientThatTheKeepAliveNeeds)
{
    gametest::GameScope scope;
    auto server = StartLegacyServer();
    ASSERT_TRUE(server);
    SessionManager* session = SessionManager::GetInstance();
    gametest::UnstartedSession unstarted(session);
    EXPECT_EQ(bindingstest::Catch([&] { session->SendKeepAlive(); }).className, "System.NullReferenceException");
    session->InitClient();
    ASSERT_NE(session->client, nullptr);
    LocalSession local(server->LegacyPort());
    gametest::SessionClientScope clientScope(session);
    ASSERT_TRUE(ConnectAndSignIn(scope, session));
    EXPECT_TRUE(session->Connected);
    session->SendKeepAlive();
    ASSERT_TRUE(gametest::FramesUntil(scope, [&] { return server->KeepAlives("kim").size() >= 2; }));
    EXPECT_EQ(server->KeepAlives("kim"), KeepAlivePair(session));
    local.Close(scope);
}

// The teardown takes the session's handlers off its client and the network events' with them,
// before the client disconnects: the loss that disconnection causes reaches none of them (the
// session stays marked connected and signed in, no loss is logged, no dialog shown), nor does a
// token or a connection result the client raises after it.
TEST(SessionConnection, AfterTheTeardownTheClientsEventsReachNoneOfTheSessionsHandlers)
{
    gametest::GameScope scope;
    auto server = StartLegacyServer();
    ASSERT_TRUE(server);
    SessionManager* session = SessionManager::GetInstance();
    gametest::UnstartedSession unstarted(session);
    session->InitClient();
    LocalSession local(server->LegacyPort());
    gametest::SessionClientScope clientScope(session);
    NetworkEvents* events = NetworkEvents::GetInstance()->Attach();
    ASSERT_TRUE(ConnectAndSignIn(scope, session));
    const std::string token = session->serverToken;
    UIManager* ui = UIManager::GetInstance();
    const bool popupShown = ui->IsPopupActive();
    const std::string popupText = ui->PopupText();
    LogCapture log;
    session->Shutdown();
    EXPECT_FALSE(events->Subscribed);
    LegacyServerClient& client = session->GetClient();
    EXPECT_EQ(client.Handlers().RoomJoined().Count(), 0u) << "the network events let go of the client";
    ASSERT_TRUE(gametest::FramesUntil(scope, [&] { return !client.IsConnected(); }));
    auto tokenParams = std::make_shared<LegacyParams>();
    (*tokenParams)[LegacyLiterals::Key::kAnswer] = std::string("after the teardown");
    client.RaiseEvent(LegacyEvent(LegacyEventKind::Token, tokenParams));
    scope.Frames(3);
    EXPECT_EQ(session->serverToken, token);
    EXPECT_TRUE(session->Connected) << "no handler of the session heard the loss";
    EXPECT_TRUE(session->LoggedIn);
    EXPECT_FALSE(log.Contains(L::kConnectionLostLine));
    EXPECT_EQ(ui->IsPopupActive(), popupShown) << "no dialog";
    EXPECT_EQ(ui->PopupText(), popupText);
}

// The session's client falls back to the game server's HTTP tunnel when the socket is refused:
// the server hears the session through its HTTP port and the connection comes up. The session's
// client is one for the whole run, so a second connection over the tunnel (a reconnect) must come
// up as the first did.
TEST(SessionConnection, ARefusedSocketFallsBackToTheServersHttpTunnel)
{
    gametest::GameScope scope;
    gameserver::GameServerOptions options;
    options.legacyHttpPort = 0;
    auto server = clienttest::StartServer(options);
    ASSERT_TRUE(server);
    LocalSession local(LegacyClosedPort());
    SessionManager* session = local.session;
    LegacyServerClient& client = session->GetClient();
    {
        gametest::SessionClientScope clientScope(session, int32_t(server->LegacyHttpPort())); // the test server's, not 8080
        for (const char* connection : {"first connection", "reconnection"})
        {
            SCOPED_TRACE(connection);
            session->serverToken.clear();
            LogCapture log; // a failed connection is logged: the wait ends then too
            session->ConnectClient();
            ASSERT_TRUE(gametest::FramesUntil(
                scope, [&] { return !session->serverToken.empty() || log.Contains(L::kConnectFailedLine); }));
            EXPECT_FALSE(log.Contains(L::kConnectFailedLine));
            EXPECT_TRUE(session->Connected);
            EXPECT_TRUE(client.IsConnected());
            EXPECT_TRUE(client.IsTunnelMode());
            local.Close(scope);
        }
        namespace T = LegacyLiterals::Tunnel;
        const auto bodies = server->LegacyRecord().tunnelBodies;
        EXPECT_EQ(std::count(bodies.begin(), bodies.end(), std::string(T::kBodyPrefix) + T::kConnectCommand), 2)
            << "the server heard both sessions open through its HTTP port";
    }
    // The session goes as at the game's end, and its client with it (the script object outlives
    // its component): the client joins the tunnel's request threads, the close request's among
    // them, rather than leaving them to the process's exit. A later test gets a new session.
    OrvexEngine::Object::DestroyImmediate(session->get_gameObject().Get());
    session->client.reset();
}
} // namespace sessionconnectiontests
