// The older client's adapter behind the connection manager, against the local game server's
// older protocol on 127.0.0.1: the session token in every extension message, the shared default
// table left alone, the room a request names, and the event handlers' flags.
#include "Game/Network/LegacyClientAdapter.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Network/ConnectionManager.h"
#include "Game/Network/GameRequest.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/NetworkFrames.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace Game;
using namespace gametest;

namespace legacyclientadaptertests
{
struct LegacyFixture
{
    GameScope scope;
    std::unique_ptr<gameserver::GameServer> server;
    ConnectionManager* manager = nullptr;
    LegacyClientAdapter* adapter = nullptr;

    LegacyFixture()
    {
        gameserver::GameServerOptions options;
        options.legacyPort = 0;
        server = clienttest::StartServer(options);
        manager = scope.AddScript<ConnectionManager>(ScriptClassFromName(ScriptRegisterImage(kContentAssemblyName), "", "ConnectionManager"));
        auto legacy = std::make_unique<LegacyClientAdapter>(manager);
        adapter = legacy.get();
        manager->client = std::move(legacy);
        manager->client->Initialize();
        manager->host = std::string("127.0.0.1");
        manager->port = server ? server->LegacyPort() : 0;
    }

    template<class Done>
    bool FramesUntil(Done done)
    {
        return gametest::FramesUntil(scope, done);
    }

    bool SignInAndEnterLobby(const char* user)
    {
        manager->Connect();
        if (!FramesUntil([&] { return !manager->GetSessionToken().empty(); }))
            return false;
        manager->Login(user, "");
        if (!FramesUntil([&] { return manager->IsLoggedIn(); }))
            return false;
        // The client joins nothing before the room list has come after the sign-in.
        if (!FramesUntil([&] { return adapter->GetClient()->GetRoomTable() != nullptr && !adapter->GetClient()->GetRoomTable()->empty(); }))
            return false;
        manager->JoinRoom("Lobby");
        return FramesUntil([&] { return !manager->IsJoiningRoom() && manager->GetRoomId() >= 0; });
    }
};
} // namespace legacyclientadaptertests

using namespace legacyclientadaptertests;

TEST(LegacyClientAdapter, RequestsCarryTheTokenWithoutTouchingTheSharedDefaultTable)
{
    LegacyFixture f;
    ASSERT_TRUE(f.server);
    ASSERT_TRUE(f.SignInAndEnterLobby("eve"));
    const std::string token = f.manager->GetSessionToken();
    f.manager->Send(LegacyRequest::Xml("pokerZone", "hello"));
    ASSERT_TRUE(f.FramesUntil([&] {
        for (const auto& r : f.server->GameRecords("eve"))
            if (r.detail == "hello")
                return true;
        return false;
    }));
    const auto records = f.server->GameRecords("eve");
    EXPECT_EQ(records.back().params.at("tk"), token);
    EXPECT_TRUE(LegacyRequest::SharedDefaultParameters()->empty()) << "the token went into a copy";

    // An explicit room 0 is room 0, not the active room.
    const int32_t active = f.manager->GetRoomId();
    ASSERT_NE(active, 0);
    auto inRoomZero = LegacyRequest::Xml("pokerZone", "inRoomZero");
    inRoomZero->InRoom(0);
    f.manager->Send(inRoomZero);
    ASSERT_TRUE(f.FramesUntil([&] { return f.server->GameRecords("eve").back().detail == "inRoomZero"; }));
    const auto messages = f.server->LegacyRecord().messages;
    bool roomZero = false;
    for (const std::string& m : messages)
        if (m.find("inRoomZero") != std::string::npos && m.find("room='0'") != std::string::npos)
            roomZero = true;
    EXPECT_TRUE(roomZero);
    EXPECT_EQ(bindingstest::Catch([&] { f.adapter->Send(GameRequest::Create(std::string("x"))); }).className, "System.ArgumentException");
}

TEST(LegacyClientAdapter, HandlersKeepTheFlagsAndRaiseTheManagersEvents)
{
    LegacyFixture f;
    std::vector<std::string> raised;
    f.manager->LoginResult.Add(LoginResultEvent::Make(&raised, nullptr, [&](bool ok, std::string name, ParametersRef, std::string) {
        raised.push_back(std::string("login ") + (ok ? "ok " : "failed ") + name);
    }));
    f.manager->LegacyObjectResponse.Add(LegacyObjectResponseEvent::Make(&raised, nullptr, [&](std::shared_ptr<LegacyDataObject>) { raised.push_back("object"); }));
    f.manager->RoomJoin.Add(RoomJoinEvent::Make(&raised, nullptr, [&](bool ok, std::string error, int32_t code, int32_t room) {
        raised.push_back("join " + std::to_string(ok) + " " + error + " " + std::to_string(code) + " " + std::to_string(room));
    }));
    f.manager->LoginToZone("zed", "pw", std::nullopt, std::any());
    EXPECT_TRUE(f.adapter->IsLoggingIn());
    EXPECT_FALSE(f.adapter->IsLoggedIn()) << "not while signing in";
    // The extension's sign-in reply in the data-object format signs in before it is republished.
    auto reply = std::make_shared<LegacyDataObject>();
    reply->Put(std::string("_cmd"), LegacyValue(std::string("logOK")));
    f.adapter->OnExtensionResponse(std::any(reply), LegacyLiterals::kXmlFormat);
    EXPECT_FALSE(f.adapter->IsLoggingIn());
    // A join error without a text.
    f.manager->JoinRoom("x");
    f.adapter->GetClient()->Handlers().RoomJoinError().Invoke(std::string());
    EXPECT_FALSE(f.adapter->IsJoiningRoom());
    const std::vector<std::string> expected = { "login ok zed", "object", "join 0 The room could not be joined 22 -1" };
    EXPECT_EQ(raised, expected);
    // A stale token is dropped by a new connection and asked for again.
    f.adapter->OnToken("old");
    EXPECT_EQ(f.manager->GetSessionToken(), "old");
    f.adapter->OnConnectionResult(true, std::string());
    EXPECT_EQ(f.manager->GetSessionToken(), "");
    EXPECT_EQ(bindingstest::Catch([&] { f.adapter->OnExtensionResponse(std::any(int32_t(3)), LegacyLiterals::kStringFormat); }).className,
              "System.InvalidCastException");
}
