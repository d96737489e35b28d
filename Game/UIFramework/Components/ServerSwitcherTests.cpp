// The server switcher against the local game server on 127.0.0.1 (newer protocol): the switch
// command and its error-flag reply, the sign-in refusal, a loss while waiting and a request
// that replaces a running one. Every wait is bounded in wall-clock time.
#include "Game/UIFramework/Components/ServerSwitcher.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Network/ConnectionManager.h"
#include "Game/Network/Testing/FakeClient.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/NetworkFrames.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace serverswitchertests
{
using namespace gametest;
namespace lit = GameLiterals::UIFramework;

struct SwitchFixture
{
    GameScope scope;
    std::unique_ptr<gameserver::GameServer> server;
    Game::ConnectionManager* manager = nullptr;
    Game::SwitchRequestSource* source = nullptr;
    Game::ServerSwitcher* switcher = nullptr;
    Game::UIManager* ui = nullptr;
    gametest::SceneLoadsRecorded sceneLoads; // the scenes asked for, read back as gametest::RequestedScenes()

    explicit SwitchFixture(gameserver::GameServerOptions options = {})
    {
        options.port = 0;
        server = std::make_unique<gameserver::GameServer>(options);
        if (!server->Start())
            server.reset();
        manager = scope.AddScript<Game::ConnectionManager>(GameClass("ConnectionManager"));
        ui = Game::UIManager::GetInstance(); // persistent: what earlier tests left is cleared
        ui->messages.clear();
        ui->titles.clear();
        ui->messageCallback = nullptr;
        ui->HideLoading(true);
        Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = "carol";
        Game::SessionManager::GetInstance()->loginCredential = "secret";
        ::GameObject* go = nullptr;
        source = scope.AddScript<Game::SwitchRequestSource>(GameClass("SwitchRequestSource"), false, &go);
        auto* behaviour = static_cast<::MonoBehaviour*>(AddComponent(*go, ::MonoBehaviour::GetTypeStatic()));
        behaviour->SetScriptClass(GameClass("ServerSwitcher"));
        switcher = static_cast<Game::ServerSwitcher*>(behaviour->GetInstance());
        switcher->zone = ScriptStringNew("Poker");
        go->SetActive(true);
        scope.Frame(0.02); // Start
    }
    template<class Done>
    bool FramesUntil(Done done)
    {
        return gametest::FramesUntil(scope, done, 0.002);
    }

    void Request(int32_t number, int32_t kind = Game::kConnectionKindServerClient)
    {
        source->Raise(Game::SwitchRequest::New(number, "127.0.0.1", int32_t(server->Port()), kind).Get());
    }

    size_t Shown(const char* message) const { return size_t(std::count(ui->messages.begin(), ui->messages.end(), std::string(message))); }

    std::vector<gameserver::GameCommandRecord> Commands(const char* name) const
    {
        return gameserver::CommandRecords(server->GameRecords("carol"), name);
    }
};
} // namespace serverswitchertests

using namespace serverswitchertests;

TEST(ServerSwitcher, SignsInSendsTheSwitchAndLoadsTheTableSceneOnAnAcceptedReply)
{
    SwitchFixture f;
    ASSERT_TRUE(f.server);
    ASSERT_TRUE(f.switcher->get_enabled());
    f.Request(42);
    EXPECT_TRUE(f.ui->IsLoadingShown());
    ASSERT_TRUE(f.FramesUntil([&] { return !RequestedScenes().empty(); }));
    EXPECT_EQ(RequestedScenes(), std::vector<std::string>{ lit::kSwitchScene });
    EXPECT_TRUE(f.switcher->succeeded);
    EXPECT_FALSE(f.switcher->pending);
    EXPECT_FALSE(f.ui->IsLoadingShown());
    EXPECT_EQ(f.manager->GetUserName(), "carol");
    const auto switches = f.Commands(lit::kSwitchCommand);
    ASSERT_EQ(switches.size(), 1u);
    EXPECT_EQ(switches[0].params.at(lit::kSwitchNumberKey), "42");
    // The keep-alive starts on the accepted sign-in. Its first run comes in the frame after the
    // sign-in result and sends only if the manager has finished the sign-in by then (which of the
    // two comes first in that frame depends on when the reply arrived); each later run, a minute
    // apart, sends one.
    EXPECT_TRUE(f.switcher->IsInvoking(ScriptStringNew("SendKeepAlive").Get()));
    f.scope.Frames(5, 0.002);
    const size_t first = f.Commands(lit::kSwitchKeepAliveCommand).size();
    EXPECT_LE(first, 1u);
    f.scope.Frames(int(lit::kSwitchKeepAliveSeconds / 0.25f) + 4, 0.25); // frames within the engine's longest step
    ASSERT_TRUE(f.FramesUntil([&] { return f.Commands(lit::kSwitchKeepAliveCommand).size() > first; }));
    EXPECT_EQ(f.Commands(lit::kSwitchKeepAliveCommand).size(), first + 1);
    EXPECT_TRUE(f.ui->messages.empty());
}

TEST(ServerSwitcher, RequestsThatSwitchNothing)
{
    struct Case
    {
        const char* name;
        int32_t number;
        int32_t kind;
        bool reachesServer;
    } cases[] = {
        { "kind 0 is another switcher's", 7, Game::kConnectionKindLegacyClient, false },
        { "a reply without the error flag", 0, Game::kConnectionKindServerClient, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SwitchFixture f;
        ASSERT_TRUE(f.server);
        f.Request(c.number, c.kind);
        if (c.reachesServer)
        {
            ASSERT_TRUE(f.FramesUntil([&] { return !f.Commands(lit::kSwitchCommand).empty() && !f.switcher->pending; }));
            f.scope.Frames(5, 0.002);
        }
        else
        {
            f.scope.Frames(20, 0.002);
            EXPECT_FALSE(f.manager->IsConnected());
            EXPECT_FALSE(f.ui->IsLoadingShown());
        }
        EXPECT_FALSE(f.switcher->succeeded);
        EXPECT_TRUE(RequestedScenes().empty());
        EXPECT_TRUE(f.ui->messages.empty());
    }
}

TEST(ServerSwitcher, AnythingButASwitchRequestShowsTheInvalidRequestMessage)
{
    SwitchFixture f;
    f.source->Raise(ScriptStringNew("not a request").Get());
    EXPECT_EQ(f.Shown(lit::kSwitchInvalidRequestMessage), 1u);
    ASSERT_EQ(f.ui->titles.size(), 1u);
    EXPECT_EQ(f.ui->titles[0], lit::kSwitchMessageTitle);
}

TEST(ServerSwitcher, ARefusedSignInShowsTheSignInFailedMessageWhoseCallbackLoadsTheGameKindScene)
{
    gameserver::GameServerOptions options;
    options.passwords["carol"] = "another";
    SwitchFixture f(options);
    ASSERT_TRUE(f.server);
    f.Request(42);
    ASSERT_TRUE(f.FramesUntil([&] { return !f.ui->messages.empty(); }));
    EXPECT_EQ(f.Shown(lit::kSwitchLoginFailedMessage), 1u);
    EXPECT_FALSE(f.ui->IsLoadingShown());
    EXPECT_TRUE(f.Commands(lit::kSwitchCommand).empty());
    EXPECT_TRUE(RequestedScenes().empty());
    EXPECT_TRUE(f.ui->CloseMessage());
    EXPECT_EQ(RequestedScenes(), std::vector<std::string>{ GameLiterals::Services::kGameKindDefaultScene });
}

TEST(ServerSwitcher, ALossWhileWaitingShowsTheConnectionFailedMessageOnceAndStopsTheKeepAlive)
{
    SwitchFixture f;
    ASSERT_TRUE(f.server);
    f.Request(42);
    ASSERT_TRUE(f.FramesUntil([&] { return f.switcher->pending; }));
    // The reply never reaches the switcher: its handlers are out until the manager has drained
    // the reply (however long a loaded server takes to send it).
    Game::ServerSwitcher::UnsubscribeHook(*f.switcher, *f.manager);
    bool replyDrained = false;
    f.manager->ExtensionResponse.Add(Game::ExtensionResponseEvent::Make(&replyDrained, nullptr, [&](std::string command, Game::RoomRef, Game::ParametersRef, int64_t) {
        replyDrained = replyDrained || command == lit::kSwitchCommand;
    }));
    ASSERT_TRUE(f.FramesUntil([&] { return replyDrained; }));
    f.manager->ExtensionResponse.Remove(Game::ExtensionResponseEvent::Make(&replyDrained, nullptr, nullptr));
    Game::ServerSwitcher::SubscribeHook(*f.switcher, *f.manager);
    EXPECT_TRUE(f.switcher->pending);
    f.server->Suspend();
    ASSERT_TRUE(f.FramesUntil([&] { return !f.ui->messages.empty(); })) << "no message; connected=" << f.manager->IsConnected() << " loggedIn=" << f.manager->IsLoggedIn() << " joining=" << f.manager->IsJoiningRoom() << " connecting=" << f.manager->IsConnecting() << " pending=" << f.switcher->pending << " busy=" << f.manager->IsBusy();
    // The switch routine sees the connection gone as soon as the client's state says so; the
    // loss event that stops the keep-alive is drained in a frame of its own, which may come later.
    EXPECT_TRUE(f.FramesUntil([&] { return !f.switcher->IsInvoking(ScriptStringNew("SendKeepAlive").Get()); }));
    f.scope.Frames(20, 0.002);
    EXPECT_EQ(f.Shown(lit::kSwitchConnectFailedMessage), 1u);
    EXPECT_EQ(f.ui->messages.size(), 1u);
    EXPECT_FALSE(f.ui->IsLoadingShown());
    EXPECT_TRUE(RequestedScenes().empty());
    EXPECT_FALSE(f.switcher->IsInvoking(ScriptStringNew("SendKeepAlive").Get()));
}

// A client whose socket closes between the switch routine's two reads: the connection reads
// as up, then the sign-in state, which asks the connection again, finds it gone (the client's
// socket closes on a thread of its own, so a loaded machine meets this order).
struct ClosingBetweenReadsClient : gametest::FakeClient
{
    bool closeAtNextSignInRead = false;
    bool IsLoggedIn() override
    {
        if (closeAtNextSignInRead)
        {
            closeAtNextSignInRead = false;
            connected = false;
            loggedIn = false;
        }
        return loggedIn;
    }
};

TEST(ServerSwitcher, AConnectionGoneBetweenTheConnectedAndSignedInReadsShowsTheConnectionFailedMessage)
{
    SwitchFixture f;
    ASSERT_TRUE(f.server);
    auto client = std::make_unique<ClosingBetweenReadsClient>();
    ClosingBetweenReadsClient* fake = client.get();
    f.manager->client = std::move(client);
    f.manager->SetConnectionKind(Game::kConnectionKindServerClient); // the same kind keeps the fake
    fake->onCall = [fake](const std::string& op) {
        if (op == "Connect")
        {
            fake->connected = true;
            fake->token = std::string("token");
        }
        if (op == "LoginToZone")
        {
            fake->loggedIn = true;
            fake->userName = "carol";
        }
    };
    f.Request(42);
    ASSERT_TRUE(f.FramesUntil([&] { return f.switcher->pending; }));
    fake->closeAtNextSignInRead = true;
    ASSERT_TRUE(f.FramesUntil([&] { return !f.ui->messages.empty(); }));
    EXPECT_EQ(f.Shown(lit::kSwitchConnectFailedMessage), 1u);
    EXPECT_EQ(f.ui->messages.size(), 1u);
    EXPECT_FALSE(f.ui->IsLoadingShown());
    EXPECT_TRUE(RequestedScenes().empty());
}

TEST(ServerSwitcher, ASecondRequestRightAfterAFirstLeavesTheManagerNotBusy)
{
    SwitchFixture f;
    ASSERT_TRUE(f.server);
    f.Request(41);
    f.scope.Frame(0.002);
    f.Request(42);
    ASSERT_TRUE(f.FramesUntil([&] { return !RequestedScenes().empty() || !f.ui->messages.empty(); }));
    f.scope.Frames(10, 0.002);
    EXPECT_FALSE(f.manager->IsBusy());
    EXPECT_TRUE(f.ui->messages.empty());
    EXPECT_EQ(RequestedScenes(), std::vector<std::string>{ lit::kSwitchScene });
}

TEST(ServerSwitcher, WithoutAManagerItDisablesItselfAndTearDownRemovesItsHandlers)
{
    {
        GameScope scope;
        ::GameObject* go = nullptr;
        scope.AddScript<Game::SwitchRequestSource>(GameClass("SwitchRequestSource"), false, &go);
        auto* behaviour = static_cast<::MonoBehaviour*>(AddComponent(*go, ::MonoBehaviour::GetTypeStatic()));
        behaviour->SetScriptClass(GameClass("ServerSwitcher"));
        auto* switcher = static_cast<Game::ServerSwitcher*>(behaviour->GetInstance());
        go->SetActive(true);
        scope.Frame(0.02);
        EXPECT_FALSE(switcher->get_enabled());
    }
    SwitchFixture f;
    const size_t before = f.manager->ExtensionResponse.Count();
    OrvexEngine::Object::DestroyImmediate(static_cast<OrvexEngine::Object*>(f.switcher));
    EXPECT_EQ(f.manager->ExtensionResponse.Count(), before - 1);
}
