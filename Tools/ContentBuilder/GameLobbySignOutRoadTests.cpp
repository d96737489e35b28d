// Signing out from the lobby on the game road: the first tile's lobby, signed in to the local
// game server (127.0.0.1, port 0) on the way in, shows the header's banner badge on the avatar;
// the bottom bar's sign-out control sends the server the sign-out and brings the sign-in scene
// back at once.
#include "Tools/ContentBuilder/Testing/GameRoad.h"
#include "Game/Literals/LobbyLiterals.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "Tools/GameServer/GameServer.h"
#include "Tools/GameWebService/GameWebService.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace lobbysignoutroadtests
{
// The bottom bar's sign-out control (640 x 480 from the top left): between the search field and
// quick join.
constexpr const char* kSignOutTap = "433,428@Lobby+30";
} // namespace lobbysignoutroadtests

TEST(GameScreens, TheLobbysSignOutControlSignsOutOfTheGameServerAndBringsTheSignInSceneBack)
{
    namespace screens = gamescreenstests;
    ASSERT_TRUE(access((screens::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    gameserver::GameServer server(screens::RoadServerOptions());
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    const screens::RoadRun road =
        screens::RunRoad(screens::RoadContent(), 200, {},
                         { "--game-server", "127.0.0.1:" + std::to_string(server.LegacyPort()), "--tap", std::string("95,160") + screens::kHomeMoment, "--tap",
                           lobbysignoutroadtests::kSignOutTap },
                         nullptr, screens::RoadWebOptions(server, false));
    screens::WaitForThePlayerHeard(server);
    const std::vector<std::string> messages = server.LegacyRecord().messages;
    server.Stop();
    if (!road.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_EQ(road.run.status, 0) << road.run.output;
    EXPECT_EQ(road.run.output.find("Exception"), std::string::npos) << road.run.output;
    const size_t lobby = road.run.output.find("Player: scene Lobby ");
    ASSERT_NE(lobby, std::string::npos) << road.run.output;
    const std::string signIn = std::string("Player: scene ") + GameLiterals::Lobby::kLoginScene + " ";
    EXPECT_NE(road.run.output.find(signIn, lobby), std::string::npos) << "the sign-in scene after the lobby\n" << road.run.output;
    const std::string logout = std::string("action='") + LegacyLiterals::Request::kLogout + "'";
    bool signedOut = false;
    for (const std::string& message : messages)
        signedOut = signedOut || message.find(logout) != std::string::npos;
    EXPECT_TRUE(signedOut) << "the game server got no sign-out\n" << road.run.output;
}
