// The three-card screen's help on the game road: the kind-4 lobby, listing the rooms the road's
// game server runs as every road's lobby does (ten of them, more than its view holds: they scroll
// in their panel's view, the first six show, the rest below the view's edge are clipped, and the
// room's row is scrolled into view before its tap), each row with the figures its table plays by,
// and its row of the newer server's three-card room, which opens the screen, and the help button beside the leave button opens the web
// page panel at the help page's address, made of the session's web server (the one the Player
// signed in through), the language's code and the page's name. The panel's view asks for the
// page, so the address the panel got is the one the local web service (127.0.0.1, port 0) saw.
#include "Tools/ContentBuilder/Testing/GameRoad.h"
#include "Tools/ContentBuilder/Testing/ImageComparison.h"
#include "Game/Literals/LobbyLiterals.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Rooms/Shared/CardRoomsLiterals.h"
#include "Game/Literals/ThreeCardTableLiterals.h"
#include "Tools/GameServer/GameServer.h"
#include "Tools/GameWebService/GameWebService.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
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
    // Beside the scripted three-card table and "Table 1", the kind-4 rooms of the other roads:
    // table C's, the dealer's hold'em room (their hands held back: nobody plays there on this
    // road), rooms 3 and 4, the card rooms and room 1 over the newer client.
    gameserver::GameServerOptions options = screens::RoadServerOptions(gamewebservice::kNewerThreeCardRoom);
    gameserver::RoomConfig tableC = screens::TableCRoom();
    tableC.table.dealsHands = false;
    gameserver::RoomConfig dealer{ gamewebservice::kNewerDealerRoom, "tables", 9, "" };
    dealer.dealer = true;
    dealer.table.bots = 2;
    dealer.table.dealsHands = false;
    options.rooms.insert(options.rooms.end(), { tableC, dealer, { gamewebservice::kDealerRoom, "tables", 9, "" }, { gamewebservice::kFourthRoom, "tables", 9, "" },
                                                { gamewebservice::kNewerFirstCardRoom, "tables", 9, "" } });
    for (const auto& room : GameLiterals::CardRooms::kRooms)
        options.rooms.push_back({ room.name, "tables", 9, "" });
    gameserver::GameServer server(options);
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    const gamewebservice::GameWebServiceOptions webOptions = screens::ServedRoomsWebOptions(server, true);
    std::vector<gamewebservice::WebRequest> requests;
    const std::string snapshots = screens::OutputFolder() + "/three-card-help-" + std::to_string(::getpid());
    std::filesystem::remove_all(snapshots);
    const screens::RoadRun road = screens::RunRoad(
        screens::RoadContent(), 200, { "@Lobby+19", "@ThreeCardScreen+30" },
        { "--snapshot-every", "4", snapshots, "--game-server", "127.0.0.1:" + std::to_string(server.LegacyPort()), "--newer-game-port", std::to_string(server.Port()), "--tap",
          std::string(screens::kKind4TileTap) + screens::kHomeMoment, "--tap",
          screens::Kind4RowTap(gamewebservice::kNewerThreeCardRoom, webOptions, "@Lobby+20"), "--tap", threecardhelproadtests::kHelpTap,
          "--hold", std::string(gamewebservice::kNewerThreeCardRoom) + screens::kLobbyRowsHold, "--hold", threecardhelproadtests::kTableShownHold },
        &requests, webOptions);
    server.Stop();
    if (!road.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_EQ(road.run.status, 0) << road.run.output;
    ASSERT_EQ(road.shots.size(), 2u) << "the three-card screen was not reached\n" << road.run.output;
    // A list longer than the view, of the server's rooms alone.
    EXPECT_GT(gamewebservice::LobbyAnsweredRecords(GameLiterals::Lobby::kGameKindNames[4], GameLiterals::Lobby::kFilterAllA, webOptions).size(), 6u);
    // The kind-4 lobby as its list arrived: six rows in the panel, the footer and the bar clear.
    const imagecheck::ReferenceCheck lobby = imagecheck::CheckAgainstReference(road.shots[0], "Kind4Lobby", screens::OutputFolder(), imagecheck::Tolerance());
    EXPECT_TRUE(lobby.passed) << lobby.message;
    const std::vector<screens::Snapshot> shots = screens::ReadSnapshots(snapshots);
    screens::ExpectTextsUncrowded(shots);
    screens::ExpectSoundTexts(shots);
    screens::ExpectLayoutInPlace(shots);
    screens::ExpectTextsOnTheScreen(shots);
    // Its rows are the server's rooms with their tables' figures, each figure under its heading.
    screens::ExpectLobbyRowsOfTheServersRooms(shots, options, webOptions, 4);
    screens::ExpectLobbyRowFiguresHeaded(shots, { { "3", { "Table", "Small", "Big", "Limit", "Players" } } });
    bool masked = false; // the list's view is in the layout, with its mask
    for (const screens::Snapshot& snapshot : shots)
        for (const screens::LayoutLine& line : snapshot.layout)
            masked = masked || (line.kind == "scroll" && line.path.find("List") != std::string::npos && line.masked);
    EXPECT_TRUE(masked) << "no masked scroll view of the lobby's list in the snapshots";
    std::filesystem::remove_all(snapshots);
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
