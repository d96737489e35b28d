// The connection manager on a fake client: the connect-and-login coroutine's paths, its waits
// and time-outs, busy, and what its debug lines may hold.
#include "Game/Network/ConnectionManager.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Network/GameRequest.h"
#include "Game/Network/Testing/FakeClient.h"
#include "Game/Testing/GameTestSupport.h"

#include <gtest/gtest.h>

namespace connectionmanagertests
{
using namespace gametest;
using Game::ConnectionManager;

ScriptClass* ManagerClass()
{
    return ScriptClassFromName(ScriptRegisterImage(kContentAssemblyName), "", "ConnectionManager");
}

// A manager in the scene whose client is a fake that answers as a server would: Connect
// connects and opens the session with a token, LoginToZone signs the user in.
struct ManagerFixture
{
    GameScope scope;
    ConnectionManager* manager = nullptr;
    FakeClient* fake = nullptr;

    ManagerFixture()
    {
        manager = scope.AddScript<ConnectionManager>(ManagerClass());
        auto client = std::make_unique<FakeClient>();
        fake = client.get();
        manager->client = std::move(client);
        // The runs below ask for kind 1: the same kind keeps the fake (a new kind would build
        // a real adapter in its place).
        manager->SetConnectionKind(1);
        fake->onCall = [this](const std::string& op) {
            if (op == "Connect")
            {
                fake->connected = true;
                fake->token = std::string("secret-token");
            }
            if (op == "LoginToZone")
            {
                fake->loggedIn = true;
                fake->userName = "Alice";
            }
        };
    }

    void Run(std::optional<std::string> host, std::optional<int32_t> port, std::optional<std::string> zone, const char* user = "Alice",
             const char* password = "pass-word")
    {
        manager->StartCoroutine(manager->ConnectAndLogin(1, std::move(host), port, std::move(zone), user, password, std::any()));
    }

    // Frames until the run ends (busy cleared) or the bound is reached.
    int RunToEnd(int maxFrames = 200, double seconds = 0.02)
    {
        int frames = 0;
        while (manager->IsBusy() && frames < maxFrames)
        {
            scope.Frame(seconds);
            ++frames;
        }
        return frames;
    }
};
} // namespace connectionmanagertests

using namespace connectionmanagertests;

TEST(ConnectionManager, ConnectAndLoginPaths)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> host;
        std::optional<int32_t> port;
        bool alreadySignedIn;       // connected and signed in as "ALICE" on the current settings
        std::vector<std::string> calls; // what reaches the client (ProcessEvents left out)
        bool loggedIn;
    };
    const std::vector<Case> cases = {
        { "a new host connects and signs in", std::string("10.0.0.1"), 9339, false, { "Connect", "LoginToZone Alice Poker" }, true },
        { "the same user in another case is not signed in again", std::string("127.0.0.1"), 9339, true, {}, true },
        { "no port counts as changed", std::string("127.0.0.1"), std::nullopt, true, { "Disconnect", "Connect", "LoginToZone Alice Poker" }, true },
        { "an empty host ends before connecting", std::string(""), 9339, false, {}, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ManagerFixture f;
        if (c.alreadySignedIn)
        {
            f.fake->connected = true;
            f.fake->loggedIn = true;
            f.fake->userName = "ALICE";
            f.fake->token = std::string("t");
        }
        f.Run(c.host, c.port, std::string("Poker"));
        EXPECT_TRUE(f.manager->IsBusy() || c.calls.empty());
        f.RunToEnd();
        EXPECT_FALSE(f.manager->IsBusy());
        std::vector<std::string> calls;
        for (const std::string& call : f.fake->calls)
            if (call != "ProcessEvents")
                calls.push_back(call);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(f.fake->loggedIn, c.loggedIn);
    }
}

TEST(ConnectionManager, WaitsEndWithBusyClearedAndTimeOutsDisconnect)
{
    struct Case
    {
        const char* name;
        std::function<void(FakeClient&, const std::string&)> answer;
        size_t disconnects;
    };
    const Case cases[] = {
        { "no token within fifteen seconds", [](FakeClient& f, const std::string& op) { f.connected = op == "Connect" || f.connected; }, 1 },
        { "connecting never ends", [](FakeClient& f, const std::string& op) { f.connecting = op == "Connect" || f.connecting; }, 1 },
        { "the connection is lost in the login wait",
          [](FakeClient& f, const std::string& op) {
              if (op == "Connect")
              {
                  f.connected = true;
                  f.token = std::string("t");
              }
              if (op == "LoginToZone")
              {
                  f.loggingIn = true;
                  f.connected = false;
              }
          },
          0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ManagerFixture f;
        f.fake->onCall = [&](const std::string& op) { c.answer(*f.fake, op); };
        f.Run(std::string("10.0.0.2"), 9339, std::string("Poker"));
        f.RunToEnd(200, 0.25);
        EXPECT_FALSE(f.manager->IsBusy());
        EXPECT_EQ(f.fake->Count("Disconnect"), c.disconnects);
    }
}

TEST(ConnectionManager, ARunStoppedFromOutsideClearsBusy)
{
    ManagerFixture f;
    // Connect connects but no session token comes: the run waits for it.
    f.fake->onCall = [&](const std::string& op) { f.fake->connected = op == "Connect" || f.fake->connected; };
    f.Run(std::string("10.0.0.3"), 9339, std::string("Poker"));
    f.scope.Frames(5);
    ASSERT_TRUE(f.manager->IsBusy());
    f.manager->StopAllCoroutines();
    EXPECT_FALSE(f.manager->IsBusy());
    // A second run is not refused.
    f.fake->connected = false;
    f.fake->onCall = [&](const std::string& op) {
        if (op == "Connect")
        {
            f.fake->connected = true;
            f.fake->token = std::string("t");
        }
        if (op == "LoginToZone")
            f.fake->loggedIn = true;
    };
    f.Run(std::string("10.0.0.4"), 9339, std::string("Poker"));
    f.RunToEnd();
    EXPECT_EQ(f.fake->Count("LoginToZone"), 1u);
    EXPECT_FALSE(f.manager->IsBusy());
}

TEST(ConnectionManager, ASecondRunWhileOneRunsChangesNothing)
{
    ManagerFixture f;
    f.fake->onCall = [&](const std::string& op) { f.fake->connected = op == "Connect" || f.fake->connected; };
    f.Run(std::string("10.0.0.5"), 9339, std::string("Poker"));
    f.scope.Frames(5);
    ASSERT_TRUE(f.manager->IsBusy());
    const size_t before = f.fake->calls.size();
    f.Run(std::string("10.0.0.6"), 9339, std::string("Poker"));
    EXPECT_EQ(*f.manager->GetHost(), "10.0.0.5");
    EXPECT_EQ(f.fake->calls.size(), before);
}

TEST(ConnectionManager, DebugLinesNeverHoldThePasswordOrToken)
{
    ManagerFixture f;
    f.manager->SetDebug(true);
    LogCapture log;
    f.Run(std::string("10.0.0.7"), 9339, std::string("Poker"), "Alice", "pass-word");
    f.RunToEnd();
    f.manager->Login("Alice", "pass-word");
    f.manager->LoginToZone("Alice", "pass-word", std::nullopt, std::any());
    EXPECT_TRUE(log.Contains("ConnectionManager")) << "debug lines are written";
    EXPECT_EQ(log.Count("pass-word"), 0u);
    EXPECT_EQ(log.Count("secret-token"), 0u);
}

TEST(ConnectionManager, QueriesAndForwardingWithoutAndWithAClient)
{
    GameScope scope;
    // A manager that never woke: no client.
    ScriptRef<ConnectionManager> bare = OrvexEngine::NewScriptObject<ConnectionManager>(ManagerClass());
    EXPECT_EQ(bare->GetSessionToken(), "");
    EXPECT_FALSE(bare->IsConnected());
    EXPECT_EQ(bare->GetClientVersion(), "no client");
    EXPECT_EQ(bindingstest::Catch([&] { bare->Connect(); }).className, "System.NullReferenceException");

    ManagerFixture f;
    f.manager->SwitchConnectionKind(f.manager->GetConnectionKind());
    EXPECT_EQ(f.fake->Count("Shutdown"), 0u) << "the same kind tears nothing down";
    f.manager->LoginToZone("Bob", "x", std::nullopt, std::any());
    EXPECT_EQ(f.fake->calls.back(), "LoginToZone Bob Poker") << "a missing zone is the manager's";
    f.scope.Frame(0.02);
    EXPECT_EQ(f.fake->Count("ProcessEvents"), 1u) << "events are drained once a frame";
    f.manager->SessionToken.Raise("t"); // no subscriber: nothing happens
}

namespace connectionmanagertests
{
// A manager class of its own: its client is always a fake, and its configuration keeps every
// connection on the loopback host whatever host it is given.
FakeClient* s_LoopbackFake = nullptr;

ScriptClass* LoopbackManagerClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* known = ScriptClassFromName(image, "", "LoopbackConnectionManager"))
        return known;
    ScriptClass* klass = ScriptRegisterClass(image, "", "LoopbackConnectionManager", ManagerClass(), ManagerClass()->instanceSize);
    ScriptAddVoidMethod<ConnectionManager, &ConnectionManager::Construct>(klass, ".ctor");
    Game::ConnectionManagerOverrides overrides;
    overrides.createClient = [](ConnectionManager& self) {
        auto client = std::make_unique<FakeClient>();
        s_LoopbackFake = client.get();
        self.client = std::move(client);
    };
    overrides.configure = [](ConnectionManager& self, int32_t kind, std::optional<std::string>, std::optional<int32_t> port, std::optional<std::string> zone) {
        self.BaseConfigure(kind, std::string("127.0.0.1"), port, std::move(zone));
    };
    Game::SetConnectionManagerOverrides(klass, overrides);
    return klass;
}
} // namespace connectionmanagertests

// A derived manager's own forms of the overridable operations are the ones the manager's steps
// run: its wake, a kind switch and a connect that reconfigures all go through them; the plain
// manager keeps its own.
TEST(ConnectionManager, ADerivedManagersOwnOperationsRunInItsSteps)
{
    GameScope scope;
    s_LoopbackFake = nullptr;
    auto* manager = scope.AddScript<ConnectionManager>(LoopbackManagerClass());
    ASSERT_NE(s_LoopbackFake, nullptr) << "its wake made its own client";
    ASSERT_EQ(manager->client.get(), s_LoopbackFake);

    FakeClient* first = s_LoopbackFake;
    manager->SwitchConnectionKind(manager->GetConnectionKind() + 1);
    EXPECT_NE(s_LoopbackFake, first) << "a new kind makes a new client, its own again";
    EXPECT_EQ(manager->client.get(), s_LoopbackFake);

    s_LoopbackFake->onCall = [](const std::string& op) {
        if (op == "Connect")
        {
            s_LoopbackFake->connected = true;
            s_LoopbackFake->token = std::string("t");
        }
        if (op == "LoginToZone")
        {
            s_LoopbackFake->loggedIn = true;
            s_LoopbackFake->userName = "Alice";
        }
    };
    manager->StartCoroutine(manager->ConnectAndLogin(manager->GetConnectionKind(), std::string("10.0.0.9"), 9339, std::string("Poker"), "Alice",
                                                     "pass-word", std::any()));
    for (int i = 0; i < 200 && manager->IsBusy(); ++i)
        scope.Frame(0.02);
    EXPECT_EQ(manager->GetHost(), std::optional<std::string>("127.0.0.1")) << "its configuration pinned the host";
    EXPECT_EQ(manager->GetPort(), 9339);
    EXPECT_TRUE(s_LoopbackFake->loggedIn);

    // The manager's own class keeps its own operations.
    ManagerFixture plain;
    plain.manager->Configure(1, std::string("10.0.0.9"), 9339, std::string("Poker"));
    EXPECT_EQ(plain.manager->GetHost(), std::optional<std::string>("10.0.0.9"));
    s_LoopbackFake = nullptr;
}
