// The newer client's web sign-in against the game's web service on 127.0.0.1: the answer's
// credentials in the login flow, the game mode, the next scene half a second later, nothing of
// the answer or the typed values in the log; the address; the reply types; the start-up post.
#include "Game/SignIn/HttpSignIn.h"

#include "Classes/OrvexAppController.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Literals/SignInLiterals.h"
#include "Game/Lobby/LobbyController.h"
#include "Game/Services/LoginFlow.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Network/TablePayloads.h"
#include "Game/Testing/NetworkFrames.h"
#include "Game/Testing/NextFrameScenes.h"
#include "Game/UIFramework/Core/IndexedCollection.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/WebRequest/Testing/WebRequestTestSupport.h"
#include "Runtime/WebRequest/TransportiPhone.h"
#include "Runtime/WebRequest/WebRequestModule.h"
#include "Tools/GameServer/GameServer.h"
#include "Tools/GameWebService/GameWebService.h"
#include "UI/Controls/InputField.h"
#include "Runtime/Mono/ScriptHostModules.h"

#include <gtest/gtest.h>

#include <strings.h>

namespace httpsignintests
{
using namespace Game;
using namespace gametest;
namespace L = GameLiterals::HttpSignIn;
namespace gws = gamewebservice;
namespace api = OrvexEngine;

// The web service with the account "player" (password "p&ss w"; the newer client's password
// "n-secret" and room key "rk-1"), a game server for the login flow, and the screen with its two
// fields, not yet started.
struct SignInFixture
{
    GameScope scope;
    webrequesttest::WebRequestModuleScope module;
    const WebRequestModuleInterface* savedWebServices = GetWebRequestServices();
    std::unique_ptr<gameserver::GameServer> server = clienttest::StartServer();
    std::unique_ptr<gws::GameWebService> web;
    SessionManager* session = SessionManager::GetInstance();
    // Held: a test's single-mode scene load destroys the flow's object, and the fixture's end
    // still resets the flow's class-wide state through it.
    ScriptRef<LoginFlow> flow;
    HttpSignIn* screen = nullptr;
    int32_t savedMode = LobbyController::currentGameKind;
    const std::string path = std::string(GameLiterals::Services::kWebRequestPath) + L::kAddressPath;
    gametest::SceneLoadsRecorded sceneLoads; // the scenes asked for, read back as gametest::RequestedScenes()

    static const WebRequestModuleInterface* WebServices() { return webrequesttest::ModuleServices(); }

    SignInFixture()
    {
        SetWebRequestServices(WebServices());
        InstallWebConnectionCalls();
        web = std::make_unique<gws::GameWebService>(gws::GameWebServiceOptions{});
        std::string error;
        EXPECT_TRUE(web->Start(&error)) << error;
        web->AddAccount({ "player", "p&ss w", 0, 0.0, { { "newerPassword", "n-secret" }, { "roomKey", "rk-1" } } });
        session->config = std::make_shared<SessionConfig>();
        session->config->requestPath = GameLiterals::Services::kWebRequestPath;
        session->SetBaseUrl(web->BaseUrl());
        flow = ScriptRef<LoginFlow>(scope.AddScript<LoginFlow>(GameClass("LoginFlow")));
        flow->host = "127.0.0.1";
        flow->port = server->Port();
        screen = scope.AddScript<HttpSignIn>(GameClass("HttpSignIn"));
        screen->firstInput = api::GameObject::New(ScriptStringNew("First").Get())->AddComponent<api::UI::InputField>();
        screen->secondInput = api::GameObject::New(ScriptStringNew("Second").Get())->AddComponent<api::UI::InputField>();
        screen->firstValue = ScriptStringNew("one");
        screen->secondValue = ScriptStringNew("two");
        scope.Frame(0.02); // the screen's start: the fields pre-filled
        LobbyController::currentGameKind = 1;
    }
    ~SignInFixture()
    {
        LobbyController::currentGameKind = savedMode;
        flow->Reset();
        web->Stop();
        SetWebConnectionFunctions(WebConnectionFunctions());
        SetWebRequestServices(savedWebServices);
    }

    void Type(const char* first, const char* second)
    {
        screen->firstInput->set_text(ScriptStringNew(first).Get());
        screen->secondInput->set_text(ScriptStringNew(second).Get());
    }
    template<class Done>
    bool RunUntil(Done done) { return gametest::WebFramesUntil(scope, done); }
};

TEST(HttpSignIn, TheAnswerFillsTheLoginFlowAndTheNextSceneFollowsHalfASecondLater)
{
    SignInFixture f;
    LogCapture logs;
    // A session header from an earlier version answer: the sign-in still sends none.
    const std::string savedHeader = f.session->sessionHeader;
    f.session->sessionHeader = "s-token";
    f.Type("player", "p&ss w");
    f.screen->OnSignInClicked();
    const bool answered = f.RunUntil([&] { return f.flow->roomKey == "rk-1"; });
    f.session->sessionHeader = savedHeader;
    ASSERT_TRUE(answered);
    EXPECT_EQ(f.flow->userName, "player");
    EXPECT_EQ(f.flow->password, "n-secret");
    EXPECT_EQ(LobbyController::currentGameKind, 4);
    EXPECT_EQ(PlayerRegistry::GetInstance()->GetLocalPlayer()->GetName(), "player");
    EXPECT_TRUE(RequestedScenes().empty()) << "the scene waits half a second";
    for (int i = 0; i < 20; ++i)
        f.scope.Frame(0.02);
    EXPECT_TRUE(RequestedScenes().empty()) << "0.4 s";
    ASSERT_TRUE(f.RunUntil([&] { return !RequestedScenes().empty(); }));
    EXPECT_EQ(RequestedScenes(), std::vector<std::string>{ L::kNextScene });
    const auto requests = f.web->RequestsFor(f.path);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    for (const auto& [name, value] : requests[0].headers)
        EXPECT_NE(strcasecmp(name.c_str(), GameLiterals::Services::kSessionHeaderName), 0) << "the sign-in sends an empty header map";
    EXPECT_EQ(requests[0].QueryValues().at(L::kAddressFirstName), "player");
    EXPECT_EQ(requests[0].QueryValues().at(L::kAddressSecondName), "p&ss w") << "escaped in the address";
    ASSERT_TRUE(f.RunUntil([&] { return f.flow->loggedIn; })) << "the login flow signs in with the answer's credentials";
    for (const char* secret : { "p&ss w", "p%26ss", "n-secret", "rk-1" })
        EXPECT_FALSE(logs.Contains(secret)) << secret;
}

// The next scene the sign-in ends with replaces the loaded scenes and is the active scene once
// the next frame has run.
TEST(HttpSignIn, TheNextSceneIsActiveOnTheNextFrame)
{
    SignInFixture f;
    gametest::NextFrameScenes scenes({ L::kNextScene });
    f.Type("player", "p&ss w");
    f.screen->OnSignInClicked();
    ASSERT_TRUE(f.RunUntil(&gametest::NextFrameScenes::LoadAsked));
    EXPECT_EQ(scenes.AfterNextFrame(), L::kNextScene);
}

TEST(HttpSignIn, AFailedRequestLogsItsErrorWithoutTheAddress)
{
    for (const bool drop : { false, true })
    {
        SCOPED_TRACE(drop ? "connection dropped" : "status 500");
        SignInFixture f;
        LogCapture logs;
        if (drop)
            f.web->ScriptNextDrop(f.path);
        else
            f.web->ScriptNextError(f.path, 500);
        f.Type("player", "typed-secret");
        f.screen->OnSignInClicked();
        ASSERT_TRUE(f.RunUntil([&] { return logs.Contains(L::kFailedLog); }));
        webrequesttest::FramesSettled(40, [&] { f.scope.Frame(0.02); });
        EXPECT_TRUE(RequestedScenes().empty());
        EXPECT_TRUE(f.flow->userName.empty());
        EXPECT_EQ(LobbyController::currentGameKind, 1);
        for (const char* typed : { "typed-secret", "name=player" })
            EXPECT_FALSE(logs.Contains(typed)) << typed;
    }
}

TEST(HttpSignIn, EmptyFieldsAreStillSent)
{
    SignInFixture f;
    f.Type("", "");
    f.screen->OnSignInClicked();
    ASSERT_TRUE(f.RunUntil([&] { return f.web->RequestCount(f.path) == 1u; }));
    const auto request = f.web->RequestsFor(f.path).at(0);
    EXPECT_EQ(request.QueryValues().at(L::kAddressFirstName), "");
    EXPECT_EQ(request.QueryValues().at(L::kAddressSecondName), "");
}

TEST(HttpSignIn, StartPrefillsTheFieldsWithTheConfiguredValues)
{
    SignInFixture f;
    EXPECT_EQ(ScriptStringToUtf8(f.screen->firstInput->get_text().Get()), "one");
    EXPECT_EQ(ScriptStringToUtf8(f.screen->secondInput->get_text().Get()), "two");
}

TEST(HttpSignIn, TheAddressEscapesBothValuesIntoItsFormat)
{
    GameScope scope;
    SessionManager* session = SessionManager::GetInstance();
    session->config = std::make_shared<SessionConfig>();
    session->config->requestPath = "/api/";
    session->SetBaseUrl("http://127.0.0.1:1");
    struct Case
    {
        const char* format;
        const char* first;
        const char* second;
        const char* address;
    } cases[] = {
        { "", "a b", "x&y=z#", "http://127.0.0.1:1/api/signin/newer.txt?name=a+b&key=x%26y%3dz%23" },
        { "in?u={0}&p={1}&again={0}", "é", "", "http://127.0.0.1:1/api/in?u=%c3%a9&p=&again=%c3%a9" },
        { "https://other/{1}/{0}?{{x}}", "1", "2", "https://other/2/1?{x}" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(HttpSignIn::SignInAddress(c.format, c.first, c.second), c.address) << c.format;
}

TEST(HttpSignIn, RegisterPayloadTypesAddsKindsTwoAndThreeOnceOnly)
{
    GameScope scope; // the error is the script runtime's
    std::map<std::string, ReplyType> types;
    HttpSignIn::RegisterPayloadTypes(types);
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types.count(ReplyKindName(ReplyKind::WebSignIn)), 1u);
    EXPECT_EQ(types.at(ReplyKindName(ReplyKind::Balance)).typeHash, ReplyType::Of<BalanceReply>().typeHash);
    const bindingstest::Raised raised = bindingstest::Catch([&] { HttpSignIn::RegisterPayloadTypes(types); });
    EXPECT_EQ(raised.className, "System.ArgumentException") << "the second registration meets its names";
    EXPECT_NE(raised.message.find(ReplyKindName(ReplyKind::WebSignIn)), std::string::npos) << raised.message;
    EXPECT_EQ(types.size(), 2u);
}

TEST(StartupFormPost, PostsItsNumberUnderTheAvatarBaseAndLogsTheAnswer)
{
    SignInFixture f;
    LogCapture logs;
    const std::string saved = SessionManager::avatarImageBase;
    SessionManager::avatarImageBase = f.web->BaseUrl() + "/avatars/";
    f.scope.AddScript<StartupFormPost>(GameClass("StartupFormPost"));
    const std::string path = std::string("/avatars/") + L::kStartupPath;
    ASSERT_TRUE(f.RunUntil([&] { return logs.Contains(std::string(L::kStartupAnsweredLog) + "ok"); }));
    SessionManager::avatarImageBase = saved;
    const auto posts = f.web->RequestsFor(path);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].method, "POST");
    EXPECT_EQ(posts[0].FormValues().at(L::kStartupField), "4");
}
} // namespace httpsignintests
