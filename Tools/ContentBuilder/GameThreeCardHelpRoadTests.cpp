// The three-card screen's help on the game road: the kind-4 lobby's row of the newer server's
// three-card room opens the screen, and the help button beside the leave button opens the web
// page panel at the help page's address, made of the session's web server (the one the Player
// signed in through), the language's code and the page's name. The panel's view asks for the
// page, so the address the panel got is the one the local web service (127.0.0.1, port 0) saw.
#include "Tools/ContentBuilder/Testing/GameRoad.h"
#include "Game/Literals/GameLiterals.h"
#include "Tools/GameServer/GameServer.h"
#include "Tools/GameWebService/GameWebService.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace threecardhelproadtests
{
// The help button (640 x 480 from the top left): right of the leave button at the top left,
// below the header.
constexpr const char* kHelpTap = "61,77@ThreeCardScreen+15";
// The scripted table's other player, whose name shows once the table state is in.
constexpr const char* kTableShownHold = "ben@ThreeCardScreen+13";
} // namespace threecardhelproadtests

TEST(GameScreens, TheThreeCardScreensHelpOpensTheWebPagePanelAtTheSessionsHelpPage)
{
    namespace screens = gamescreenstests;
    namespace lit = GameLiterals::ThreeCardTable;
    ASSERT_TRUE(access((screens::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    gameserver::GameServer server(screens::RoadServerOptions(gamewebservice::kNewerThreeCardRoom));
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    const gamewebservice::GameWebServiceOptions webOptions = screens::RoadWebOptions(server, true);
    std::vector<gamewebservice::WebRequest> requests;
    const screens::RoadRun road = screens::RunRoad(
        screens::RoadContent(), 200, { "@ThreeCardScreen+30" },
        { "--game-server", "127.0.0.1:" + std::to_string(server.LegacyPort()), "--newer-game-port", std::to_string(server.Port()), "--tap",
          std::string(screens::kKind4TileTap) + screens::kHomeMoment, "--tap",
          screens::Kind4RowTap(gamewebservice::kNewerThreeCardRoom, server.LegacyPort(), "@Lobby+20", server.Port()), "--tap", threecardhelproadtests::kHelpTap,
          "--hold", std::string(gamewebservice::kNewerThreeCardRoom) + screens::kLobbyRowsHold, "--hold", threecardhelproadtests::kTableShownHold },
        &requests, webOptions);
    server.Stop();
    if (!road.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_EQ(road.run.status, 0) << road.run.output;
    ASSERT_EQ(road.shots.size(), 1u) << "the three-card screen was not reached\n" << road.run.output;
    EXPECT_EQ(road.run.output.find("Exception"), std::string::npos) << road.run.output;

    // One request for the help page, at the web server's help folder in the road's language (the
    // default one); nothing asked for it before the tap (the panel loads no page of its own).
    const std::string expected = std::string(lit::kHelpPagePath) + GameLiterals::Services::kLanguageCodeDefault + lit::kHelpPageSuffix;
    std::vector<std::string> help;
    for (const gamewebservice::WebRequest& request : requests)
        if (request.path.find(lit::kHelpPageSuffix) != std::string::npos || request.path.rfind(lit::kHelpPagePath, 0) == 0)
            help.push_back(request.path);
    EXPECT_EQ(help, std::vector<std::string>{ expected }) << road.run.output;
}
