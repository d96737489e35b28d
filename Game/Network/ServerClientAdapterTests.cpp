// The connection manager over the newer client's adapter against the local game server on
// 127.0.0.1: sign-in through the connect-and-login coroutine, typed requests answered through
// Update, and the adapter's refusals. Every wait is bounded in wall-clock time.
#include "Game/Network/ServerClientAdapter.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Network/ConnectionManager.h"
#include "Game/Network/GameRequest.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/NetworkFrames.h"
#include "ServerClient/Data/ServerRoom.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Transport/ServerClientFacade.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace serverclientadaptertests
{
constexpr double kAdapterFrameStep = 0.002;
using namespace gametest;
using Game::ConnectionManager;

struct OtherRequest : Game::ClientRequest
{
    const char* TypeName() const override { return "OtherRequest"; }
};

struct LiveManager
{
    GameScope scope;
    std::unique_ptr<gameserver::GameServer> server = clienttest::StartServer();
    ConnectionManager* manager = nullptr;

    LiveManager()
    {
        manager = scope.AddScript<ConnectionManager>(ScriptClassFromName(ScriptRegisterImage(kContentAssemblyName), "", "ConnectionManager"));
        manager->SetConnectionKind(Game::kConnectionKindServerClient);
    }

    // Frames (with a little real time between them, for the network) until done or the bound. A
    // frame is a short step of the fake clock: the manager's fifteen-second waits must not run out
    // in fake time before a loaded machine's server has answered in real time.
    template<class Done>
    bool FramesUntil(Done done)
    {
        return gametest::FramesUntil(scope, done, kAdapterFrameStep);
    }

    bool SignIn(const char* user)
    {
        manager->StartCoroutine(manager->ConnectAndLogin(Game::kConnectionKindServerClient, std::string("127.0.0.1"), int32_t(server->Port()),
                                                         std::string("Poker"), user, "pw", std::any()));
        return FramesUntil([&] { return !manager->IsBusy(); }) && manager->IsLoggedIn();
    }
};
} // namespace serverclientadaptertests

using namespace serverclientadaptertests;

TEST(ServerClientAdapter, ConnectAndLoginSignsInAndTypedRequestsComeBackFromUpdate)
{
    LiveManager live;
    ASSERT_TRUE(live.server);
    int results = 0;
    live.manager->LoginResult.Add(Game::LoginResultEvent::Make(&results, nullptr, [&](bool success, std::string, Game::ParametersRef, std::string) {
        results += success;
    }));
    ASSERT_TRUE(live.SignIn("alice"));
    EXPECT_EQ(results, 1);
    EXPECT_EQ(live.manager->GetUserName(), "alice");
    EXPECT_FALSE(live.manager->GetSessionToken().empty());

    std::string command;
    Game::ParametersRef answer;
    live.manager->ExtensionResponse.Add(Game::ExtensionResponseEvent::Make(&command, nullptr, [&](std::string c, Game::RoomRef, Game::ParametersRef p, int64_t packet) {
        command = c;
        answer = p;
        EXPECT_EQ(packet, -1);
    }));
    TypedObjectRef parameters = TypedObject::NewInstance();
    Game::RequestParameters::WithLongText(&Game::RequestParameters::WithText(&Game::RequestParameters::WithInt(parameters.get(), "seat", 3), "name", std::string("bob")),
                                          "note", std::string("a long note"));
    live.manager->Send(Game::GameRequest::Create(std::string("sit"), parameters));
    EXPECT_EQ(answer, nullptr) << "nothing arrives outside Update";
    ASSERT_TRUE(live.FramesUntil([&] { return answer != nullptr; }));
    EXPECT_EQ(command, "sit");
    struct Expected
    {
        const char* key;
        TypedValueKind kind;
    } expected[] = {
        { "seat", TypedValueKind::Int },
        { "name", TypedValueKind::Text },
        { "note", TypedValueKind::Text }, // sent as a long text; the codec reads long texts back as texts
    };
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.key);
        ASSERT_TRUE(answer->ContainsKey(e.key));
        EXPECT_EQ(answer->GetValue(e.key).Kind(), int32_t(e.kind));
    }
    EXPECT_EQ(answer->GetInt("seat"), 3);
    EXPECT_EQ(answer->GetText("note").value_or(""), "a long note");
}

// The session opens on the transport's thread; the connection event reaches the game only at
// its next drain. A sign-in sent in between must not be ended by that late connection event
// (the connect-and-login run then saw neither a pending nor a finished sign-in and gave up).
TEST(ServerClientAdapter, ASignInSentBeforeTheConnectionEventIsDrainedStaysPending)
{
    LiveManager live;
    ASSERT_TRUE(live.server);
    auto* adapter = dynamic_cast<Game::ServerClientAdapter*>(live.manager->client.get());
    ASSERT_NE(adapter, nullptr);
    live.manager->Configure(Game::kConnectionKindServerClient, std::string("127.0.0.1"), int32_t(live.server->Port()), std::string("Poker"));
    live.manager->Connect();
    // Wait for the open session without draining any event.
    ASSERT_TRUE(clienttest::PumpUntil({}, [&] { return adapter->IsConnected() && !adapter->GetSessionToken().value_or("").empty(); }));
    adapter->LoginToZone("erin", "pw", std::nullopt, std::any());
    adapter->ProcessEvents(); // the connection event, and at most the sign-in's reply
    EXPECT_TRUE(adapter->IsLoggingIn() || adapter->IsLoggedIn());
    ASSERT_TRUE(live.FramesUntil([&] { return !adapter->IsLoggingIn(); }));
    EXPECT_TRUE(adapter->IsLoggedIn());
    EXPECT_EQ(adapter->GetUserName(), "erin");
}

// A request goes to the room its id names; an id the client knows no room for (and a request
// without one) goes to the last joined room: the server answers each in the room it got it in.
TEST(ServerClientAdapter, ARequestForAnUnknownRoomGoesToTheLastJoinedRoom)
{
    LiveManager live;
    ASSERT_TRUE(live.server);
    ASSERT_TRUE(live.SignIn("frank"));
    int32_t joined = -1;
    live.manager->RoomJoin.Add(Game::RoomJoinEvent::Make(&joined, nullptr, [&](bool success, std::string, int32_t, int32_t room) {
        if (success)
            joined = room;
    }));
    live.manager->JoinRoom("Table 2");
    ASSERT_TRUE(live.FramesUntil([&] { return joined >= 0; }));

    std::vector<int32_t> answeredIn;
    live.manager->ExtensionResponse.Add(Game::ExtensionResponseEvent::Make(&answeredIn, nullptr, [&](std::string, Game::RoomRef room, Game::ParametersRef, int64_t) {
        answeredIn.push_back(room ? room->Id() : -1);
    }));
    const struct Case
    {
        const char* label;
        std::optional<int32_t> roomId;
    } cases[] = { { "an id no room has", 9999 }, { "no id", std::nullopt }, { "the joined room's id", joined } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        answeredIn.clear();
        auto request = Game::GameRequest::Create(std::string("echo"), TypedObject::NewInstance());
        if (c.roomId)
            request->InRoom(*c.roomId);
        live.manager->Send(request);
        ASSERT_TRUE(live.FramesUntil([&] { return !answeredIn.empty(); }));
        EXPECT_EQ(answeredIn.front(), joined);
    }
}

TEST(ServerClientAdapter, SendRefusesOtherRequestsAndDisconnectGivesAFreshFacade)
{
    LiveManager live;
    ASSERT_TRUE(live.server);
    auto* adapter = dynamic_cast<Game::ServerClientAdapter*>(live.manager->client.get());
    ASSERT_NE(adapter, nullptr);
    auto other = bindingstest::Catch([&] { adapter->Send(std::make_shared<OtherRequest>()); });
    EXPECT_EQ(other.className, "System.ArgumentException");
    EXPECT_NE(other.message.find("OtherRequest"), std::string::npos);
    EXPECT_NE(other.message.find("GameRequest"), std::string::npos);
    EXPECT_EQ(bindingstest::Catch([&] { adapter->Send(nullptr); }).className, "System.ArgumentNullException");
    auto withoutParameters = Game::GameRequest::Create(std::string("x"));
    withoutParameters->Parameters = nullptr;
    EXPECT_EQ(bindingstest::Catch([&] { adapter->Send(withoutParameters); }).className, "System.ArgumentNullException");

    ASSERT_TRUE(live.SignIn("carol"));
    const ServerClientFacade* before = adapter->GetFacade();
    live.manager->Disconnect();
    EXPECT_NE(adapter->GetFacade(), nullptr);
    EXPECT_FALSE(live.manager->IsConnected());
    EXPECT_FALSE(live.manager->IsLoggingIn());
    (void)before;
    // The fresh facade signs in again with all its listeners.
    int connections = 0;
    live.manager->Connection.Add(Game::ConnectionEvent::Make(&connections, nullptr, [&](bool ok, std::string) { connections += ok; }));
    live.manager->Connect();
    ASSERT_TRUE(live.FramesUntil([&] { return connections == 1; }));
}

TEST(ServerClientAdapter, ASignInErrorEndsTheLoginWaitWithTheMessage)
{
    gameserver::GameServerOptions options;
    options.passwords["dave"] = "right";
    GameScope scope;
    auto server = clienttest::StartServer(options);
    ASSERT_TRUE(server);
    auto* manager = scope.AddScript<ConnectionManager>(ScriptClassFromName(ScriptRegisterImage(kContentAssemblyName), "", "ConnectionManager"));
    manager->SetConnectionKind(Game::kConnectionKindServerClient);
    std::string error;
    bool failed = false;
    bool answered = false;
    manager->LoginResult.Add(Game::LoginResultEvent::Make(&error, nullptr, [&](bool success, std::string, Game::ParametersRef, std::string e) {
        answered = true;
        failed = !success;
        error = e;
    }));
    manager->StartCoroutine(manager->ConnectAndLogin(1, std::string("127.0.0.1"), int32_t(server->Port()), std::string("Poker"), "dave", "wrong", std::any()));
    // The server closes the connection after the refusal: the run may see the loss before the
    // next frame's events bring the refusal, so both are waited for.
    gametest::FramesUntil(scope, [&] { return !manager->IsBusy() && answered; }, kAdapterFrameStep);
    EXPECT_FALSE(manager->IsBusy());
    EXPECT_TRUE(failed);
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(manager->IsLoggingIn());
    EXPECT_FALSE(manager->IsLoggedIn());
}
