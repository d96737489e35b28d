// The game road's screens against their reference images (Content/Reference/): the built Player
// on the built game-road content, signed in against the game's web service (in this test on
// 127.0.0.1, port 0), with a fixed clock step, so every run shows the same frames. The shots are
// taken at the same moments as the README's run (scripts/run-player.sh): 1.5 s into the sign-in
// scene and 2.5 s into the home scene, whatever the replies' timing. A mismatch writes the actual
// and the difference image under <build>/screen-checks/.
#include "Tools/ContentBuilder/Testing/CanvasPixels.h"
#include "Tools/ContentBuilder/Testing/GameRoad.h"
#include "Tools/ContentBuilder/Testing/ImageComparison.h"
#include "Tools/ContentBuilder/Testing/ProgramRun.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Lobby/LobbyScreenScene.h"
#include "Game/Rooms/Room1/RoomController1Literals.h"
#include "Game/Rooms/Room1/RoomController1Scene.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Game/Rooms/Room3/RoomController3.h"
#include "Game/Rooms/Room3/RoomController3Scene.h"
#include "Game/Rooms/Room4/RoomController4Literals.h"
#include "Game/Rooms/Room4/RoomController4Scene.h"
#include "Game/Rooms/Shared/CardRoomsLiterals.h"
#include "Game/Rooms/Room2/Room2Scene.h"
#include "Game/Rooms/Room2/RoomController2.h"
#include "Game/Rooms/Room2/RoomController2Literals.h"
#include "Game/Rooms/Room5/RoomController5Literals.h"
#include "Game/Rooms/Room5/RoomController5Scene.h"
#include "Game/Tables/OlderClient/TableControllerAScenes.h"
#include "Game/Tables/OlderClient/TableControllerBScene.h"
#include "Game/Tables/OlderClient/TableControllerCScene.h"
#include "Game/Tables/FirstScreen/TableScreenScene.h"
#include "Game/Tables/ThreeCardScreen/ThreeCardScreenScene.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "Game/Literals/LobbyLiterals.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Literals/TablesLiterals.h"
#include "Game/Literals/ThreeCardTableLiterals.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Tools/GameServer/Dealer/BankerTable.h"
#include "Tools/GameServer/FirstRoomScript.h"
#include "Tools/GameServer/FirstRoomNewerScript.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Transport/ProtocolLiterals.h"
#include "ServerClient/Transport/Requests.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"
#include "Game/Wallet/WalletLiterals.h"
#include "Tools/GameServer/Dealer/TableDealer.h"
#include "Tools/GameServer/Dealer/Testing/HandRecordChips.h"
#include "Tools/GameServer/GameServer.h"
#include "Tools/GameServer/HoldemTableScript.h"
#include "Tools/GameServer/RequestValues.h"
#include "Tools/GameServer/TableScreenScript.h"
#include "Tools/GameServer/ThreeCardScreenScript.h"
#include "Tools/GameServer/Dealer/TwentyOneRules.h"
#include "Tools/GameServer/ThirdRoomTable.h"
#include "Tools/GameWebService/GameWebService.h"
#include "Tools/GameWebService/LobbyAnswers.h"
#include "Runtime/Core/FileUtilities.h"
#include "Game/Home/HomeScreenScene.h"
#include "Game/Tables/PokerScreen/TableViewsScene.h"
#include "Tools/GameServer/Table2ScreenScript.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <map>
#include <sstream>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace gamescreenstests
{
// The lobby once its room list has arrived and its jackpot has counted up.
constexpr const char* kLobbyMoment = "@Lobby+30";
// The hold'em table's bottom seat's button (seat 0 below the felt's centre), tapped once the
// table has started, and the moment its served hand has dealt the flop.
constexpr const char* kTableSeatTap = "320,352";
static_assert(240.0f - Game::kTableA2BottomSeatY == 352.0f, "the tap is the bottom seat's centre");
constexpr const char* kTableSeatMoment = "@Table+5";
constexpr const char* kTableHandMoment = "@Table+20";
// The served hand's replies come in one burst after the sit: the Player's count waits at the
// frame after the tap until the burst's second player shows at his seat (however long the server
// and the network took), so the flop's frames count from its arrival.
constexpr const char* kTableHandHoldMoment = "@Table+6";
// The lobby's jackpot once it has counted up to the web service's amount.
constexpr const char* kJackpotCountedUp = "1,250,000";
// The first table and the three-card screens: the table state seats the scripted "ben" (the
// buy-in dialog opens with the balance's answer: kBuyInDialogShown).
constexpr const char* kScriptedSeatName = "ben";

// What the hold'em table shows of its hands: the round line's hand number, each seat's stack and
// cards (the dealer's seats are the scene's) and its win and net lines, and, with the banner, the
// hand's name over the board.
TableHandsShown TableA2HandsShown(bool banner)
{
    const std::string body = std::string("/") + Game::kTableA2SeatBodyName;
    TableHandsShown shown = SeatsHandsShown("/Table Canvas/Round", GameLiterals::TableA2::LitRoundPrefix, "/Table Canvas/Table/Seat", 0, 6,
                                            body + "/Player/Amount", { body + "/Card", body + "/Backs" }, { body + "/Winner/Win", body + "/Winner/Gain" });
    if (banner)
    {
        shown.banner = "/Table Canvas/Table/HandName/Text";
        shown.board = std::string("/Table Canvas/Table/") + Game::kTableBoardName + "/";
    }
    return shown;
}

// The hold'em table's top-up choices over a road: each amount raises the own seat's stack and
// the choices and buttons lie inside the panel. The count of snapshots that showed the panel.
int ExpectTableA2TopUpOffersFitThePlay(const std::vector<Snapshot>& snapshots, int ownSeat)
{
    const std::string body = std::string("/") + Game::kTableA2SeatBodyName;
    const std::string panel = "/Table Canvas/BuyIn";
    return ExpectTopUpOffersFitThePlay(snapshots, panel, { panel + "/BuyIn1/Label", panel + "/BuyIn2/Label", panel + "/BuyIn3/Label" },
                                       "/Table Canvas/Table/Seat" + std::to_string(ownSeat) + body + "/Player/Amount",
                                       { panel + "/BuyIn1", panel + "/BuyIn2", panel + "/BuyIn3", panel + "/TopUp", panel + "/Close", panel + "/Caption" },
                                       {});
}

// The hold'em table's board over a road: each card named red draws red ink and each named black
// none, outside a hand's result (its name over the board, a winner's lines). The count judged.
size_t ExpectTableA2BoardInItsSuitsColour(const std::vector<Snapshot>& snapshots)
{
    return ExpectCardsDrawnInTheirSuitsColour(snapshots, std::string("/Table Canvas/Table/") + Game::kTableBoardName + "/",
                                              std::regex("/Table Canvas/Table/(HandName|Seat[0-9]/" + std::string(Game::kTableA2SeatBodyName) + "/Winner)(/.*)?"));
}

// How much a board position of the hold'em table differs between two shots: the middle of the
// card's place (as the table's scene lays its board out).
double BoardSlotChange(const imagecheck::Image& a, const imagecheck::Image& b, int position)
{
    return RegionChange(a, b, Game::kTableBoardX[position], Game::kTableBoardY, Game::kTableBoardCard[0], Game::kTableBoardCard[1], 6, 8);
}

// Copies the files a game-road content build reads (its description, the art kit, the texts,
// the pages of the streaming-assets folder).
void CopyRoadSources(const std::string& to)
{
    const std::string from = imagecheck::ContentFolder();
    std::filesystem::create_directories(to);
    std::filesystem::copy_file(from + "/GameRoadContent.txt", to + "/GameRoadContent.txt");
    for (const char* folder : { "Art", "Text", "Animation", "StreamingAssets" })
        std::filesystem::copy(from + "/" + folder, to + "/" + folder, std::filesystem::copy_options::recursive);
}

// A copy of the game road's content whose first scene is the one named (its lines as the road's
// content has them), with the road's resources: the Player opens that scene directly. Built into
// <folder>/Data; empty when the build failed (its output in why).
std::string SceneFirstContent(const std::string& folder, const std::string& scene, std::string& why)
{
    std::filesystem::remove_all(folder);
    CopyRoadSources(folder);
    const std::string text = programrun::ReadWholeFile(folder + "/GameRoadContent.txt");
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();)
    {
        const size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    // The scenes come first, each from its scene line to the next; a blank line ends them.
    std::string chosen;
    std::string rest;
    bool inScenes = false;
    bool inChosen = false;
    for (const std::string& line : lines)
    {
        if (line.rfind("scene ", 0) == 0)
        {
            inScenes = true;
            inChosen = line == "scene " + scene;
        }
        else if (inScenes && line.empty())
        {
            inScenes = false;
            inChosen = false;
        }
        if (inChosen)
            chosen += line + "\n";
        else if (!inScenes)
            rest += line + "\n";
    }
    std::ofstream(folder + "/GameRoadContent.txt", std::ios::binary) << chosen << rest;
    const programrun::ProgramRun build =
        programrun::Spawn({ BuildFolder() + "/Tools/ContentBuilder", folder + "/GameRoadContent.txt", folder + "/Data" });
    if (chosen.empty() || build.status != 0)
    {
        why = chosen.empty() ? "the content has no scene " + scene : build.output;
        return std::string();
    }
    return folder + "/Data";
}
} // namespace gamescreenstests


// What counts as a missing method in a road's output: the exception in any line, and a message
// call's "not found" line; other "not found" texts and methods that were found do not.
TEST(GameScreens, MissingMethodLinesAreFoundInTheOutput)
{
    namespace screens = gamescreenstests;
    struct Case
    {
        const char* output;
        const char* line;
    };
    const Case cases[] = {
        { "frame 1\nSystem.MissingMethodException: OrvexEngine.Transform::GetChild\nframe 2\n", "System.MissingMethodException: OrvexEngine.Transform::GetChild" },
        { "a\nMethod 'Game.LobbyController.OnTap' not found.\n", "Method 'Game.LobbyController.OnTap' not found." },
        { "ArtKit: no sprite 'x' found\nMethod 'A.B' called\nfile not found\n", "" },
        { "", "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(screens::MissingMethodLine(c.output), c.line);
    }
}

// What a road's log may not hold: a line said twice in a row (blank lines and the engine's
// "(Filename: ...)" lines between messages apart), a packet dump, an unheard debug message's
// note; a line said again after another, and the plain http notice of two connections started
// together, are no faults.
TEST(GameScreens, PlayerLogFaultsAreFoundInARoadsOutput)
{
    namespace screens = gamescreenstests;
    struct Case
    {
        const char* output;
        size_t faults;
        const char* first; // the first fault's beginning
    };
    const Case cases[] = {
        { "Renderer: x\nRenderer: x\nVendor: y\n", 1, "line 2 repeats the line before it: Renderer: x" },
        { "LoginScreen:Start()\n \n(Filename: a.cpp Line: 38)\n\nLoginScreen:Start()\n \n(Filename: a.cpp Line: 38)\n", 0, "" },
        { "a\n\n \na\n", 1, "line 4 repeats" },
        { "a\nb\na\n", 0, "" },
        { "You are using download over http. Currently\nYou are using download over http. Currently\n", 0, "" },
        { "[ServerClient] Info: Data read: Binary size: 80\n", 1, "line 1 is a packet dump" },
        { "[legacy client] no subscriber for event debugMessage\n[legacy client] no subscriber for event debugMessage\n", 0, "" },
        { "", 0, "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.output);
        const std::vector<std::string> faults = screens::PlayerLogFaults(c.output);
        ASSERT_EQ(faults.size(), c.faults);
        if (!faults.empty())
        {
            EXPECT_EQ(faults[0].rfind(c.first, 0), 0u) << faults[0];
        }
    }
}

// The older client's note of an event nobody heard names a reply the road missed; its debug
// messages go unheard by design.
TEST(GameScreens, UnheardRepliesAreFoundInARoadsOutput)
{
    namespace screens = gamescreenstests;
    const struct
    {
        const char* output;
        std::vector<std::string> unheard;
    } cases[] = {
        { "[legacy client] no subscriber for event roomJoined\n", { "roomJoined" } },
        { "[legacy client] no subscriber for event debugMessage\nx\n[legacy client] no subscriber for event extensionResponse\r\n", { "extensionResponse" } },
        { "[legacy client] no subscriber for event debugMessage\n", {} },
        { "SessionManager: connected\n", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(screens::UnheardReplies(c.output), c.unheard);
    }
}

// The sign-in screen before its automatic sign-in and the home screen once its balance has been
// downloaded and counted up match their references within a few levels per channel.
TEST(GameScreens, SignInAndHomeMatchTheirReferenceImages)
{
    namespace screens = gamescreenstests;
    ASSERT_TRUE(access((screens::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    const screens::RoadRun road = screens::RunRoad(screens::RoadContent(), 90, { screens::kSignInMoment, screens::kHomeMoment });
    if (!road.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_EQ(road.run.status, 0) << road.run.output;
    ASSERT_EQ(road.shots.size(), 2u) << road.run.output;
    // The content supplies what the game's code loads: no missing table, player prefab or sprite.
    for (const char* warning : { "IndexedCollection: no text asset", "SoundController: no player prefab", "ArtKit: no " })
        EXPECT_EQ(road.run.output.find(warning), std::string::npos) << warning << "\n" << road.run.output;
    const imagecheck::Tolerance tolerance;
    const char* names[2] = { "SignIn", "Home" };
    for (size_t i = 0; i < 2; ++i)
    {
        const imagecheck::ReferenceCheck check = imagecheck::CheckAgainstReference(road.shots[i], names[i], screens::OutputFolder(), tolerance);
        EXPECT_TRUE(check.passed) << check.message;
    }
}

// A road's clocked server keeps the Player's game clock: once the Player has exited, its dealer
// tables' clock stands at the Player's frames of 1/10 s each, however long the machine took to
// draw them (a hold's frames counted: they run the game clock too); a second road on the same
// server moves it on from there by that road's frames.
TEST(GameScreens, AClockedRoadsServerStandsAtThePlayersGameClockOnceThePlayerHasExited)
{
    namespace screens = gamescreenstests;
    ASSERT_TRUE(access((screens::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    gameserver::GameServer server(screens::ClockedRoadServerOptions());
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    EXPECT_EQ(server.ClockNow(), 0);
    struct Case
    {
        int frames;
        int64_t clock;
    };
    for (const Case c : { Case{ 30, 3000 }, Case{ 12, 4200 } })
    {
        const screens::RoadRun road = screens::RunRoad({ &server }, screens::RoadContent(), c.frames, {});
        if (!road.shown)
            GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
        ASSERT_EQ(road.run.status, 0) << road.run.output;
        EXPECT_NE(road.run.output.find("Player: " + std::to_string(c.frames) + " frames,"), std::string::npos) << road.run.output;
        EXPECT_EQ(server.ClockNow(), c.clock);
    }
    server.Stop();
}

// The same road in a 1280 x 720 window: the shots are the window's size, and the screens' canvases
// scale to it (the layout's 480 points fill the 720 pixels; the wider side gains room).
TEST(GameScreens, SignInAndHomeFillAWiderWindow)
{
    namespace screens = gamescreenstests;
    ASSERT_TRUE(access((screens::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    const screens::RoadRun road = screens::RunRoad(screens::RoadContent(), 90, { screens::kSignInMoment, screens::kHomeMoment }, { "--window", "1280x720" });
    if (!road.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_EQ(road.run.status, 0) << road.run.output;
    ASSERT_EQ(road.shots.size(), 2u) << road.run.output;
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        const imagecheck::Image& shot = road.shots[i];
        ASSERT_EQ(shot.width, 1280);
        ASSERT_EQ(shot.height, 720);
    }
    // The home screen's play button, laid out about 119 points below the centre for 640 x 480,
    // lies 1.5 times as far below in the window scaled 1.5 times (the height decides); a canvas
    // left unscaled would show the background there.
    const uint8_t* play = road.shots[1].Pixel(600, 360 + 119 * 3 / 2);
    EXPECT_GT(int(play[1]), int(play[0]) + 40) << "the play button is not where the scaled layout puts it";
    EXPECT_GT(int(play[1]), int(play[2]) + 40) << "the play button is not where the scaled layout puts it";
}

// A copy of the content whose background has one colour changed fails the sign-in screen's check,
// and the check writes the difference image that shows where.
TEST(GameScreens, AColourChangedInACopyOfTheContentFailsTheCheckWithADifferenceImage)
{
    namespace screens = gamescreenstests;
    const char* update = std::getenv("ORVEX_UPDATE_REFERENCES");
    if (update != nullptr && std::string(update) == "1")
        GTEST_SKIP() << "the references are being written";
    const std::string folder = screens::OutputFolder() + "/changed-" + std::to_string(::getpid());
    std::filesystem::remove_all(folder);
    screens::CopyRoadSources(folder);
    const std::string background = folder + "/Art/Backgrounds/Main.svg";
    std::string svg = programrun::ReadWholeFile(background);
    const std::string lit = "#23304a";
    ASSERT_NE(svg.find(lit), std::string::npos) << "the background's lit colour is not " << lit;
    svg.replace(svg.find(lit), lit.size(), "#5a2a44");
    std::ofstream(background, std::ios::binary) << svg;
    const programrun::ProgramRun build =
        programrun::Spawn({ programrun::BuildFolder() + "/Tools/ContentBuilder", folder + "/GameRoadContent.txt", folder + "/Data" });
    ASSERT_EQ(build.status, 0) << build.output;

    const screens::RoadRun road = screens::RunRoad(folder + "/Data", 16, { screens::kSignInMoment });
    if (!road.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_EQ(road.shots.size(), 1u) << road.run.output;
    const imagecheck::ReferenceCheck check = imagecheck::CheckAgainstReference(road.shots[0], "SignIn", folder, imagecheck::Tolerance());
    EXPECT_FALSE(check.passed) << "the changed background passed the check";
    EXPECT_GT(check.comparison.differing, check.comparison.pixels / 10) << check.comparison.Text();
    imagecheck::Image difference;
    ASSERT_TRUE(imagecheck::ReadPng(check.differencePath, difference)) << "no difference image at " << check.differencePath;
    EXPECT_EQ(difference.width, road.shots[0].width);
    // Left of the cards, where the background's lit middle shows, the difference image is red.
    const uint8_t* left = difference.Pixel(150, 150);
    EXPECT_EQ(left[0], 255);
    EXPECT_EQ(left[1], 0);
    std::filesystem::remove_all(folder);
}

// The home screen's first tile leads to the lobby of its game kind (a tap on it, as a finger's),
// which asks the web service for the kind's room list: one row per served record, white and
// striped in turn, the list's panel below the last; the screen matches its reference.
TEST(GameScreens, TheLobbyReachedFromTheHomeTileMatchesItsReferenceImage)
{
    namespace screens = gamescreenstests;
    ASSERT_TRUE(access((screens::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    std::vector<gamewebservice::WebRequest> requests;
    // The first tile's centre on the 640 x 480 screen.
    const screens::RoadRun road =
        screens::RunRoad(screens::RoadContent(), 260, { screens::kLobbyMoment },
                         { "--tap", std::string("95,160") + screens::kHomeMoment, "--hold", std::string(gamewebservice::kQuickJoinRoom) + "@Lobby+29", "--hold",
                           std::string(screens::kJackpotCountedUp) + "@Lobby+29" },
                         &requests);
    if (!road.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_EQ(road.run.status, 0) << road.run.output;
    ASSERT_EQ(road.shots.size(), 1u) << road.run.output;
    EXPECT_EQ(road.run.output.find("Exception"), std::string::npos) << road.run.output;
    for (const char* warning : { "IndexedCollection: no text asset", "ArtKit: no " })
        EXPECT_EQ(road.run.output.find(warning), std::string::npos) << warning << "\n" << road.run.output;
    const std::string listPath = std::string(GameLiterals::Services::kWebRequestPath) + "rooms/Banker/all/list.txt";
    const size_t listRequests = size_t(std::count_if(requests.begin(), requests.end(), [&](const gamewebservice::WebRequest& r) { return r.path == listPath; }));
    EXPECT_EQ(listRequests, 1u) << road.run.output;
    const size_t served = gamewebservice::LobbyRoomRecords("Banker", "all", "127.0.0.1", 9339).size();
    ASSERT_GE(served, 4u);

    // A point of each row's slot between two columns (no text there): rows alternate the field's
    // white and striped tints, the slot after the last shows the panel.
    const imagecheck::Image& shot = road.shots[0];
    const auto at = [&shot](size_t slot) {
        const int y = int(142.0f + 40.0f + Game::kLobbyRowHeight / 2.0f + float(slot) * (Game::kLobbyRowHeight + Game::kLobbyRowSpacing));
        return shot.Pixel(254, y);
    };
    const auto near = [](const uint8_t* a, const uint8_t* b) {
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(a[c]) - int(b[c])) > 6)
                return false;
        return true;
    };
    const uint8_t* white = at(0);
    const uint8_t* striped = at(1);
    EXPECT_FALSE(near(white, striped));
    for (size_t row = 2; row < served; ++row)
        EXPECT_TRUE(near(at(row), row % 2 == 0 ? white : striped)) << "row " << row;
    EXPECT_FALSE(near(at(served), white));
    EXPECT_FALSE(near(at(served), striped));
    const imagecheck::ReferenceCheck check = imagecheck::CheckAgainstReference(shot, "Lobby", screens::OutputFolder(), imagecheck::Tolerance());
    EXPECT_TRUE(check.passed) << check.message;
}

// The home screen's play button launches the game at the centre of the carousel's wheel, the
// first game (kind 0): through the loading scene into its lobby, which asks for the kind's room
// list once and shows the same screen as the first tile's way in.
// The lobby's private-rooms control opens the view over the list: its bar over the category tabs
// (the mode tabs, the rooms' search, the close control) and, on the first opening, its creation
// form over list 0's panel with its name and code fields, the game, speed, seat and visibility
// rows and its two create controls. The bar's rooms tab then shows the private rooms in list 0.
TEST(GameScreens, ThePrivateRoomsControlOpensItsCreationFormOverTheLobbysList)
{
    namespace screens = gamescreenstests;
    ASSERT_TRUE(access((screens::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    // The first tile's centre, the bottom bar's private-rooms control, then the bar's rooms tab.
    const screens::RoadRun road = screens::RunRoad(
        screens::RoadContent(), 300, { "@Lobby+40", "@Lobby+70" },
        { "--tap", std::string("95,160") + screens::kHomeMoment, "--hold", std::string(gamewebservice::kQuickJoinRoom) + "@Lobby+29", "--hold",
          std::string(screens::kJackpotCountedUp) + "@Lobby+29", "--tap", "185,428@Lobby+30", "--tap", "162,127@Lobby+45" });
    if (!road.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_EQ(road.run.status, 0) << road.run.output;
    ASSERT_EQ(road.shots.size(), 2u) << road.run.output;
    EXPECT_EQ(road.run.output.find("Exception"), std::string::npos) << road.run.output;
    const char* references[2] = { "LobbyPrivateRooms", "LobbyPrivateRoomsList" };
    for (size_t i = 0; i < 2; ++i)
    {
        const imagecheck::ReferenceCheck check = imagecheck::CheckAgainstReference(road.shots[i], references[i], screens::OutputFolder(), imagecheck::Tolerance());
        EXPECT_TRUE(check.passed) << references[i] << ": " << check.message;
    }
}

TEST(GameScreens, ThePlayButtonLaunchesTheCentredGameIntoItsLobby)
{
    namespace screens = gamescreenstests;
    ASSERT_TRUE(access((screens::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    std::vector<gamewebservice::WebRequest> requests;
    // The play button's centre on the 640 x 480 screen.
    const screens::RoadRun road =
        screens::RunRoad(screens::RoadContent(), 280, { screens::kLobbyMoment },
                         { "--tap", std::string("320,358") + screens::kHomeMoment, "--hold", std::string(gamewebservice::kQuickJoinRoom) + "@Lobby+29", "--hold",
                           std::string(screens::kJackpotCountedUp) + "@Lobby+29" },
                         &requests);
    if (!road.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_EQ(road.run.status, 0) << road.run.output;
    ASSERT_EQ(road.shots.size(), 1u) << "the lobby was not reached\n" << road.run.output;
    EXPECT_EQ(road.run.output.find("Exception"), std::string::npos) << road.run.output;
    const std::string listPath = std::string(GameLiterals::Services::kWebRequestPath) + "rooms/Banker/all/list.txt";
    const size_t listRequests = size_t(std::count_if(requests.begin(), requests.end(), [&](const gamewebservice::WebRequest& r) { return r.path == listPath; }));
    EXPECT_EQ(listRequests, 1u) << road.run.output;
    const imagecheck::ReferenceCheck check = imagecheck::CheckAgainstReference(road.shots[0], "Lobby", screens::OutputFolder(), imagecheck::Tolerance());
    EXPECT_TRUE(check.passed) << check.message;
}

// The table scenes, each opened directly: the hold'em table (six seats round the felt, each
// free seat's button, the empty board, the room's lines and the jackpot) and the banker table
// (eight seats, the banker's mark at the fourth), table B (nine seats round the felt, each
// free seat's button, the room's lines and the balance) and table C (six seats, the banker's mark
// at the top one, the balance), laid out from the kit, match their references.
// The table browser's scene (its header, request buttons, filters and the framed, still empty
// list) matches its reference too, and so do room 3's (eight seats, the dealer's plate at the
// top, the pot, the turn buttons, the balance) and the second room's (its felt, the seats of a
// room entered without a size: the two outer ones, with their empty card rows and free-seat
// marks), and room 4's (eight seats round the felt, the dealer marker at the dealer's, the pot,
// the own tile, the menu, captures and sound buttons, the balance).
// Entered without the lobby there is no current room: the hold'em table's start-up logs that
// one failure after it laid out the seats, as a table left by its room would.
TEST(GameScreens, TheTableScenesMatchTheirReferenceImages)
{
    namespace screens = gamescreenstests;
    struct Case
    {
        const char* scene;
        const char* reference;
    };
    for (const Case& c : { Case{ "Table", "TableA2" }, Case{ "Table2", "TableA" }, Case{ "Table1", "TableB" }, Case{ "Table4", "TableC" },
                          Case{ "LobbyTables", "LobbyTables" }, Case{ "SecondTable", "SecondTable" }, Case{ "CardRoom3", "Room3" },
                          Case{ "Room2", "Room2" }, Case{ "CardRoom4", "Room4" } })
    {
        SCOPED_TRACE(c.scene);
        const std::string folder = screens::OutputFolder() + "/scene-" + c.scene + "-" + std::to_string(::getpid());
        std::string why;
        const std::string data = screens::SceneFirstContent(folder, c.scene, why);
        ASSERT_FALSE(data.empty()) << why;
        const screens::RoadRun road = screens::RunRoad(data, 12, { std::string("@") + c.scene + "+8" });
        if (!road.shown)
            GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
        ASSERT_EQ(road.run.status, 0) << road.run.output;
        ASSERT_EQ(road.shots.size(), 1u) << road.run.output;
        EXPECT_EQ(road.run.output.find("ArtKit: no "), std::string::npos) << road.run.output;
        const imagecheck::ReferenceCheck check = imagecheck::CheckAgainstReference(road.shots[0], c.reference, screens::OutputFolder(), imagecheck::Tolerance());
        EXPECT_TRUE(check.passed) << check.message;
        std::filesystem::remove_all(folder);
    }
}

// The road past the lobby into the hold'em table: signed in to the local game server on the way
// in (its lobby room's lobby-list reply asks for the room list, once), a tap on quick join finds a
// room on the same server and joins it by id; the room's players and the table start lead through
// the loading scene to the hold'em table, started on the joined room. A tap on its bottom seat's
// button takes the seat, and the server's scripted hand deals: board positions 0 to 2 show the
// flop's faces where the empty table shows the felt, 3 and 4 the felt; the screen matches its
// reference. No output line holds the account text of the refresh's address or its password.
TEST(GameScreens, QuickJoinInTheLobbyLeadsThroughTheLoadingSceneToADealtHoldemHand)
{
    namespace screens = gamescreenstests;
    ASSERT_TRUE(access((screens::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    // The ways into the lobby: the first tile, and the play button, which launches the carousel's
    // centred game (kind 0) through the loading scene: half a second and the loading scene's hold
    // more, hence its frames. Both sign in to the game server on the way; the loading scene's
    // screenshot is its first showing (the table's for the tile, the lobby's for the play button).
    struct Case
    {
        const char* way;
        const char* tap;
        int frames;
    };
    for (const Case& c : { Case{ "the first tile", "95,160", 200 }, Case{ "the play button", "320,358", 260 } })
    {
        SCOPED_TRACE(c.way);
        gameserver::GameServer server(screens::RoadServerOptions());
        std::string why;
        ASSERT_TRUE(server.Start(&why)) << why;
        const gamewebservice::GameWebServiceOptions webOptions = screens::RoadWebOptions(server, false);
        std::vector<gamewebservice::WebRequest> requests;
        const std::string gameServer = "127.0.0.1:" + std::to_string(server.LegacyPort());
        const std::string folder = screens::OutputFolder() + "/quick-join-road-" + std::to_string(::getpid());
        std::filesystem::remove_all(folder);
        // The way in's centre, quick join's in the lobby's bottom bar, then the bottom seat's
        // free-seat button (640 x 480).
        const screens::RoadRun road = screens::RunRoad(screens::RoadContent(), c.frames, { "@Loading+2", screens::kTableHandMoment },
                                                       { "--game-server", gameServer, "--tap", std::string(c.tap) + screens::kHomeMoment, "--tap",
                                                         "545,428@Lobby+20", "--tap", std::string(screens::kTableSeatTap) + screens::kTableSeatMoment,
                                                         "--hold", std::string(gameserver::HoldemScriptHand::kOtherName) + screens::kTableHandHoldMoment,
                                                         "--hold", std::string(gamewebservice::kQuickJoinRoom) + screens::kLobbyRowsHold,
                                                         "--snapshot-every", "20", folder },
                                                       &requests, webOptions);
        screens::WaitForThePlayerHeard(server);
        server.Stop();
        if (!road.shown)
            GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
        ASSERT_EQ(road.run.status, 0) << road.run.output;
        ASSERT_EQ(road.shots.size(), 2u) << "the loading scene or the table was not reached\n" << road.run.output;
        EXPECT_EQ(road.run.output.find("Exception"), std::string::npos) << road.run.output;
        const std::string listPath = std::string(GameLiterals::Services::kWebRequestPath) + "rooms/Banker/all/list.txt";
        EXPECT_EQ(size_t(std::count_if(requests.begin(), requests.end(), [&](const gamewebservice::WebRequest& r) { return r.path == listPath; })), 1u)
            << road.run.output;
        std::vector<std::string> steps;
        for (const auto& record : server.GameRecords("ANN"))
            steps.push_back(record.kind + " " + record.detail);
        const std::vector<std::string> expected = { "signIn ANN", "join Lobby", "command joinReply", std::string("command ") + GameLiterals::TableControllers::CmdSitDown2 };
        EXPECT_EQ(steps, expected) << road.run.output;
        for (const char* secret : { "password=demo", "account/ANN" })
            EXPECT_EQ(road.run.output.find(secret), std::string::npos) << secret << "\n" << road.run.output;

        const imagecheck::Image& shot = road.shots[1];
        imagecheck::Image empty;
        ASSERT_TRUE(imagecheck::ReadPng(imagecheck::ContentFolder() + "/Reference/TableA2.png", empty));
        ASSERT_EQ(empty.width, shot.width);
        for (int j = 0; j < 5; ++j)
        {
            SCOPED_TRACE(j);
            const double change = screens::BoardSlotChange(shot, empty, j);
            if (j < 3)
                EXPECT_GT(change, 40.0) << "no card face at board position " << j;
            else
                EXPECT_LT(change, 2.0) << "board position " << j << " is not the bare felt";
        }
        // The table's own top bar takes the player header's place: the header's band (its lower
        // edge, right of the table's buttons and left of the round's line and its caption) shows
        // the bare background the table alone shows there.
        EXPECT_LT(screens::RegionChange(shot, empty, 200.0f, 188.0f, 100.0f, 12.0f, 4, 1), 2.0) << "the player header is drawn over the table's top bar";
        const imagecheck::ReferenceCheck check = imagecheck::CheckAgainstReference(shot, "TableA2Hand", screens::OutputFolder(), imagecheck::Tolerance());
        EXPECT_TRUE(check.passed) << check.message;
        // The way's screens, the home's, the lobby's, the loading's and the table's, keep their texts
        // on the screen, and the table's round line shows the scripted hand's number (the table
        // shows no balance, its top bar in the header's place).
        const std::vector<screens::Snapshot> snapshots = screens::ReadSnapshots(folder);
        screens::ExpectTextsUncrowded(snapshots);
        EXPECT_FALSE(snapshots.empty()) << "no snapshot of the way";
        screens::ExpectTextsOnTheScreen(snapshots);
        screens::ExpectPlayerNamesPlain(snapshots);
        gameserver::HandRecord scripted;
        scripted.handNumber = gameserver::HoldemScriptHand::kHandNumber;
        screens::ExpectHandsAsServed(snapshots, screens::TableA2HandsShown(false), { scripted });
        if (!HasFailure())
            std::filesystem::remove_all(folder);
    }
}

namespace gamescreenstests
{
// The first table screen's moments and taps (640 x 480, from the top left): the fifth tile (kind
// 4, kKind4TileTap), the kind-4 lobby's row of the newer server's room (Kind4RowTap), then seat
// 4's free-seat button and the buy-in dialog's confirm once the balance is in. The seated shot
// comes once the dealer's cards have flown to the seats and the player's own have turned up.
constexpr const char* kTableScreenShown = "@TableScreen+12";
constexpr const char* kTableScreenSeated = "@TableScreen+50";
constexpr int32_t kTappedSeat = 4;

bool NearColour(const uint8_t* a, const uint8_t* b, int tolerance = 10)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(a[c]) - int(b[c])) > tolerance)
            return false;
    return true;
}

} // namespace gamescreenstests

namespace gamescreenstests
{
// The light-dark changes along a line of the shot from (x0, y0) to (x1, y1) on the canvas, one
// pixel a step: the midpoint of the line's darkest and lightest pixel parts them.
int Crossings(const imagecheck::Image& shot, float x0, float y0, float x1, float y1)
{
    std::vector<int> light;
    const int steps = int(std::max(std::abs(x1 - x0), std::abs(y1 - y0)));
    for (int i = 0; i <= steps; ++i)
    {
        const float t = steps == 0 ? 0.0f : float(i) / float(steps);
        const uint8_t* p = canvaspixels::At(shot, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t);
        light.push_back(int(p[0]) + int(p[1]) + int(p[2]));
    }
    const auto [low, high] = std::minmax_element(light.begin(), light.end());
    if (*high - *low < 90)
        return 0;
    const int middle = (*low + *high) / 2;
    int crossings = 0;
    for (size_t i = 1; i < light.size(); ++i)
        crossings += (light[i - 1] < middle) != (light[i] < middle) ? 1 : 0;
    return crossings;
}
} // namespace gamescreenstests

// The menu buttons of rooms 1, 3 and 4 play their content's animation, loaded by its resource path:
// the icon's three bars lie across at rest (a line down its middle crosses them, one along it
// does not); a tap opens the menu and the icon turns a quarter (the bars stand up), a second tap
// turns it back. Without the clips the tap only fired triggers no clip answered; the screens of
// rooms 3 and 1 had no menu button.
TEST(GameScreens, TheRoomsMenuButtonsPlayTheirAnimationsClip)
{
    namespace screens = gamescreenstests;
    // Each button is 34 pixels square, its lower left corner this far in from the canvas's.
    const struct
    {
        const char* scene;
        float left, bottom;
    } rooms[] = { { "CardRoom4", 10.0f, 40.0f }, { "CardRoom3", 50.0f, 56.0f }, { "Room1", 52.0f, 306.0f } };
    for (const auto& room : rooms)
    {
        SCOPED_TRACE(room.scene);
        const std::string scene = room.scene;
        const std::string folder = screens::OutputFolder() + "/scene-" + scene + "-menu-" + std::to_string(::getpid());
        std::string why;
        const std::string data = screens::SceneFirstContent(folder, scene, why);
        ASSERT_FALSE(data.empty()) << why;
        const float x = -320.0f + room.left + 17.0f, y = -240.0f + room.bottom + 17.0f, half = 8.0f;
        const screens::RoadRun road = screens::RunRoad(data, 40, { "@" + scene + "+8", "@" + scene + "+20", "@" + scene + "+35" },
                                                       { "--tap", screens::TapAt(x, y, ("@" + scene + "+10").c_str()), "--tap",
                                                         screens::TapAt(x, y, ("@" + scene + "+25").c_str()) });
        if (!road.shown)
            GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
        ASSERT_EQ(road.run.status, 0) << road.run.output;
        ASSERT_EQ(road.shots.size(), 3u) << road.run.output;
        struct Moment
        {
            const char* label;
            bool barsAcross;
        } moments[] = { { "at rest", true }, { "opened", false }, { "closed again", true } };
        for (size_t i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(moments[i].label);
            const int down = screens::Crossings(road.shots[i], x, y + half, x, y - half);
            const int along = screens::Crossings(road.shots[i], x - half, y, x + half, y);
            EXPECT_GE(moments[i].barsAcross ? down : along, 4) << "down " << down << ", along " << along;
            EXPECT_LE(moments[i].barsAcross ? along : down, 2) << "down " << down << ", along " << along;
        }
        std::filesystem::remove_all(folder);
    }
}

// The road into the first table screen: the home screen's kind-4 tile opens the kind-4 lobby,
// whose first row is the newer server's table room (the web service serves it on that port); a
// tap on it signs in over the lobby's login flow and joins the room, and the table screen plays
// on the connection the lobby handed over. The snapshot seats two players: their seats show the
// seat view's plate where the screen's reference shows it, the other seats the free-seat button;
// the board shows the three dealt faces. A tap on free seat 4 asks for the balance, the buy-in
// dialog's confirm sits down with the minimum, and the seat then shows the player's plate and the
// two cards of the hand the server deals.
TEST(GameScreens, TheKind4LobbysNewerServerRowLeadsIntoTheTableScreenWhereATapSitsDown)
{
    namespace screens = gamescreenstests;
    namespace lit = GameLiterals::TableScreen;
    ASSERT_TRUE(access((screens::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    const gameserver::GameServerOptions options = screens::RoadServerOptions();
    gameserver::GameServer server(options);
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    const gamewebservice::GameWebServiceOptions webOptions = screens::ServedRoomsWebOptions(server, true);
    const float* seat = Game::kTableScreenSeatPositions[screens::kTappedSeat - 1];
    const float* window = Game::kTableScreenSitInWindow;
    const float* confirm = Game::kTableScreenSitInConfirm;
    const screens::RoadRun road = screens::RunRoad(
        screens::RoadContent(), 190, { screens::kTableScreenShown, screens::kTableScreenSeated },
        { "--game-server", "127.0.0.1:" + std::to_string(server.LegacyPort()), "--newer-game-port", std::to_string(server.Port()), "--tap",
          std::string(screens::kKind4TileTap) + screens::kHomeMoment, "--tap",
          screens::Kind4RowTap(gamewebservice::kNewerTableRoom, webOptions, "@Lobby+20"), "--tap",
          screens::TapAt(seat[0], seat[1], "@TableScreen+15"), "--tap", screens::TapAt(window[0] + confirm[0], window[1] + confirm[1], "@TableScreen+25"),
          // The row's list, the table state, the balance's dialog, then the seat's new hand (#43 after the state's #42).
          "--hold", std::string(gamewebservice::kNewerTableRoom) + screens::kLobbyRowsHold, "--hold", std::string(screens::kScriptedSeatName) + "@TableScreen+11",
          "--hold", std::string(screens::kBuyInDialogShown) + "@TableScreen+24", "--hold", "#43@TableScreen+26" },
        nullptr, webOptions);
    screens::WaitForThePlayerHeard(server);
    const auto records = server.GameRecords("ANN");
    server.Stop();
    if (!road.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_EQ(road.run.status, 0) << road.run.output;
    ASSERT_EQ(road.shots.size(), 2u) << "the table screen was not reached\n" << road.run.output;
    EXPECT_EQ(road.run.output.find("Exception"), std::string::npos) << road.run.output;

    // One sign-in and join on the newer server, the state request, then the seat's requests.
    const std::vector<std::string> names = gameserver::CommandNames(records);
    const auto state = std::find(names.begin(), names.end(), lit::kCmdTableState);
    ASSERT_NE(state, names.end()) << road.run.output;
    const auto balance = std::find(state, names.end(), lit::kCmdGetBalance);
    ASSERT_NE(balance, names.end()) << road.run.output;
    ASSERT_NE(std::find(balance, names.end(), lit::kCmdSitDown), names.end()) << road.run.output;
    const auto sitDowns = gameserver::CommandRecords(records, lit::kCmdSitDown);
    ASSERT_EQ(sitDowns.size(), 1u);
    EXPECT_EQ(gameserver::ValueTexts(sitDowns[0].values),
              (std::vector<std::string>{ std::string(lit::kKeySeat) + ":4=4", std::string(lit::kKeyChips) + ":4=400" }));

    // The screen's reference shows the same two players seated (its other seats free) and the
    // same three board cards.
    imagecheck::Image reference;
    ASSERT_TRUE(imagecheck::ReadPng(imagecheck::ContentFolder() + "/Reference/Table.png", reference));
    const imagecheck::Image& shown = road.shots[0];
    const imagecheck::Image& seated = road.shots[1];
    ASSERT_EQ(reference.width, shown.width);
    for (int32_t number = 1; number <= Game::kTableScreenSeats; ++number)
    {
        SCOPED_TRACE(number);
        const float x = Game::kTableScreenSeatPositions[number - 1][0], y = Game::kTableScreenSeatPositions[number - 1][1];
        EXPECT_TRUE(screens::NearColour(canvaspixels::At(shown, x + 42.0f, y), canvaspixels::At(reference, x + 42.0f, y))) << "beside the button";
        EXPECT_TRUE(screens::NearColour(canvaspixels::At(shown, x, y), canvaspixels::At(reference, x, y))) << "the button's middle";
    }
    const uint8_t* felt = canvaspixels::At(shown, 0.0f, -90.0f);
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        const uint8_t* face = canvaspixels::At(shown, (float(i) - 2.0f) * (Game::Kit::kCardSize[0] * 0.6f + 6.0f), -20.0f);
        const int lift = int(face[0]) + int(face[1]) + int(face[2]) - int(felt[0]) - int(felt[1]) - int(felt[2]);
        if (i < 3)
            EXPECT_GT(lift, 120) << "no face at board position " << i;
        else
            EXPECT_LT(lift, 60) << "board position " << i << " is not the bare felt";
    }
    // Seated: seat 4 shows the player's plate where its button was, the other free seats' buttons
    // are gone (the player has a seat), and the hand the server deals shows its two faces above
    // the plate, where the felt's rim showed.
    EXPECT_FALSE(screens::NearColour(canvaspixels::At(seated, seat[0] + 42.0f, seat[1]), canvaspixels::At(shown, seat[0] + 42.0f, seat[1])));
    const float* free = Game::kTableScreenSeatPositions[0];
    EXPECT_FALSE(screens::NearColour(canvaspixels::At(seated, free[0], free[1]), canvaspixels::At(shown, free[0], free[1]))) << "seat 1's button";
    double lift = 0.0;
    int count = 0;
    for (float y = seat[1] + 30.0f; y <= seat[1] + 44.0f; y += 2.0f)
        for (float x = seat[0] - 14.0f; x <= seat[0] + 14.0f; x += 2.0f, ++count)
            for (int c = 0; c < 3; ++c)
                lift += int(canvaspixels::At(seated, x, y)[c]) - int(canvaspixels::At(shown, x, y)[c]);
    EXPECT_GT(lift / count, 200.0) << "no dealt faces above seat 4";
    // The seat's hand (#43) opens on an empty felt: the snapshot's flop was the hand before's, and
    // stood on into the new hand, never dealt again.
    const uint8_t* bare = canvaspixels::At(seated, 0.0f, -90.0f);
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        const uint8_t* face = canvaspixels::At(seated, (float(i) - 2.0f) * (Game::Kit::kCardSize[0] * 0.6f + 6.0f), -20.0f);
        EXPECT_LT(int(face[0]) + int(face[1]) + int(face[2]) - int(bare[0]) - int(bare[1]) - int(bare[2]), 60) << "the hand before's board card at position " << i;
    }
}

namespace gamescreenstests
{
// Table C's road (640 x 480, from the top left): seat number 2's free-seat button; in the first
// round the betting panel's 500 chip and its confirm, in every later one the panel's repeat of
// the last bet, each tapped while the panel shows (the betting count-down opens it). The bank's
// rounds open once the player sits, so the first round's result is the same on every run: the
// shot is taken there, a second and more after the showdown came in (the deal's flights, which
// run in the frames' time, have landed; the result stays for the room's pause, in real time).
constexpr const char* kTableCBetAmount = "/Table4 Canvas/BetPanel/Root/Window/Amount";
constexpr const char* kTableCChipTap = "285,238";
constexpr const char* kTableCConfirmTap = "410,296";
constexpr const char* kTableCRepeatTap = "320,296";
constexpr int kTableCSeat = 1;
constexpr int kTableCRounds = 5;
// The road's real-time bound: it usually ends once the bank has settled kTableCRounds rounds.
constexpr const char* kTableCSeconds = "90";
constexpr int kTableCResultShotAfter = 12;
const std::vector<std::string> kTableCTopBar = { "/Table4 Canvas/TableName", "/Table4 Canvas/Info", "/Table4 Canvas/Balance", "/Table4 Canvas/SoundButton" };

// Below, beside the other roads' checks.
int ExpectTopBarClearAndSeatInside(const std::vector<Snapshot>& snapshots, const std::string& seatPath, const std::vector<std::string>& topBar);

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}
} // namespace gamescreenstests

// The road into table C: the home screen's kind-4 tile opens the kind-4 lobby, whose three-card
// row (on the older server) joins its room there, a dealer room of table C's game (the house's
// bank and two bots); the room's details take the lobby through the loading scene to table C's
// scene. A tap on seat number 2's free-seat button sits down with the top buy-in, and every
// round the player bets 500 with the betting panel. Each round she bet in is settled against the
// bank: her stack after it is the one before and what it earned; her stack, the bank's
// collection and the bots' stacks the table shows are the round's; no chip of the room's comes
// or goes; and the next round starts. The screen at the first round's result (every hand and
// its score shown) matches its reference; the lobby's player header never covers the table's
// top bar.
TEST(GameScreens, TheKind4LobbysThreeCardRowLeadsToTableCWhereTappedBetsPlayTheDealersRounds)
{
    namespace screens = gamescreenstests;
    namespace TC = GameLiterals::TableC;
    ASSERT_TRUE(access((screens::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    const std::string folder = screens::OutputFolder() + "/table-c-road-" + std::to_string(::getpid());
    std::filesystem::remove_all(folder);
    gameserver::GameServerOptions options = screens::ClockedRoadServerOptions();
    options.seed = 5;
    options.rooms.push_back(screens::TableCRoom());
    gameserver::GameServer server(options);
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    const int64_t chips = server.TableChips(gamewebservice::kThreeCardRoom) + server.Balance("ANN");
    const gamewebservice::GameWebServiceOptions webOptions = screens::ServedRoomsWebOptions(server, false);
    const float* seat = Game::kTableCSeatPlaces[screens::kTableCSeat];
    const std::string at = "@Table4+";
    std::vector<std::string> extra = { "--game-server", "127.0.0.1:" + std::to_string(server.LegacyPort()), "--seconds", screens::kTableCSeconds, "--snapshot-every", "5", folder,
                                       "--tap", std::string(screens::kKind4TileTap) + screens::kHomeMoment,
                                       "--tap", screens::Kind4RowTap(gamewebservice::kThreeCardRoom, webOptions, "@Lobby+20"),
                                       "--hold", std::string(gamewebservice::kThreeCardRoom) + screens::kLobbyRowsHold, "--snapshot-at", "Lobby+20",
                                       "--tap", screens::TapAt(seat[0], seat[1], "@Table4+6"),
                                       // The first round: the panel shows, its chip and confirm.
                                       "--hold", std::string(screens::kTableCBetAmount) + at + "8", "--tap", screens::kTableCChipTap + at + "9",
                                       "--tap", screens::kTableCConfirmTap + at + "10",
                                       "--hold", std::string(TC::LogCommand) + TC::CmdRevealAll + at + "11" };
    const int shot = 11 + screens::kTableCResultShotAfter;
    // Every later round: the repeat, whenever the panel shows.
    for (int frame = shot + 4; frame < 24000; frame += 4)
        extra.insert(extra.end(), { "--tap-if", std::string(screens::kTableCBetAmount) + "@" + screens::kTableCRepeatTap + at + std::to_string(frame) });
    // It ends once the bank has settled the rounds it checks and opened the next.
    const screens::RoadRun road = screens::RunRoad({ &server }, screens::RoadContent(), 100000, { at + std::to_string(shot) }, extra, nullptr, webOptions, [&server] {
        return server.BankerRounds(gamewebservice::kThreeCardRoom).size() > size_t(screens::kTableCRounds);
    });
    screens::WaitForThePlayerHeard(server);
    const std::vector<gameserver::BankerRound> rounds = server.BankerRounds(gamewebservice::kThreeCardRoom);
    const int64_t after = server.TableChips(gamewebservice::kThreeCardRoom);
    const std::vector<int64_t> balances = server.BalanceHistory("ANN");
    server.Stop();
    if (!road.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_EQ(road.run.status, 0) << road.run.output;
    EXPECT_EQ(road.run.output.find("Exception"), std::string::npos) << road.run.output;
    EXPECT_EQ(road.run.output.find("not seen in"), std::string::npos) << "the panel or the showdown did not come\n" << road.run.output;
    EXPECT_EQ(after, chips) << "a chip of the room's came or went";
    // Each round's reset took every seat's chips back into the pool that spawned them.
    screens::ExpectNoPoolRefused(road.run.output);

    const std::vector<screens::Snapshot> snapshots = screens::ReadSnapshots(folder);
    // The kind-4 lobby lists the rooms the server runs: the three-card row with its table's seats.
    screens::ExpectLobbyRowsOfTheServersRooms(snapshots, options, webOptions, 4);
    // Its figures stand under their headings, the kind's: the rooms' small and big stakes, one
    // heading each (the big one's sort control had no label), and the limit (table C's bets were
    // headed "Blinds").
    screens::ExpectLobbyRowFiguresHeaded(snapshots, { { "3", { "Table", "Small", "Big", "Limit", "Players" } } });
    screens::ExpectTextsUncrowded(snapshots);
    screens::ExpectTextsOnTheScreen(snapshots);
    screens::ExpectPlayerNamesPlain(snapshots);
    EXPECT_GT(screens::ExpectTopBarClearAndSeatInside(snapshots, "/Table4 Canvas/Table/Seat" + std::to_string(screens::kTableCSeat), screens::kTableCTopBar), 10);
    // Every seat's name stands on one line of letters a player reads (one line at the plate's 12
    // pixels draws 11 high; the bots' and the banker's names wrapped onto two lines of 7-pixel
    // letters, 18 high), and the hand value's word "points" is drawn at nine pixels (at seven it
    // drew 22 across and 5 high).
    EXPECT_GT(screens::ExpectGlyphsWithin(snapshots, "/Table4 Canvas/Table/Seat[0-9]/Player/Name", screens::GlyphBounds{ 0, 8, 14 }), 0u);
    EXPECT_GT(screens::ExpectGlyphsWithin(snapshots, "/Table4 Canvas/Table/Seat[0-9]/Value/Caption", screens::GlyphBounds{ 25, 0 }), 0u);
    // The round's count-down stays in view while the bet panel is open (it counted under its window).
    EXPECT_GT(screens::ExpectTextClearOfWindows(snapshots, "/Table4 Canvas/Table/Countdown"), 0) << "the count-down never showed with the bet panel open";
    // A winner's trophy stands clear of his name written whole (it covered a long name's end)
    // and of his cards.
    screens::ExpectApart(snapshots, { "/Table4 Canvas/Table/Seat[0-9]/Payout" }, { "/Table4 Canvas/Table/Seat[0-9]/(Player/Name|Card[0-9])" },
                         screens::Apart(screens::PickBy::Pattern, false, 1, false, screens::PairSeen::Required));
    // A seat's hand value stands clear of its cards (it lay over the first card's corner, the
    // rank's).
    screens::ExpectApart(snapshots, { "/Table4 Canvas/Table/Seat[0-9]/Value(/.*)?" }, { "/Table4 Canvas/Table/Seat[0-9]/Card[1-3]" },
                         screens::Apart(screens::PickBy::Pattern, false, 0, true, screens::PairSeen::Required));
    // It stands clear of every seat's plate, avatar ring (the count-down at the turn), bet, trophy
    // and payout and of the bank's mark, at rest and at the turn (over the plate's corner the ring
    // crowded its word "points"; lifted, it lay under a side seat's bet).
    screens::ExpectApart(snapshots, { "/Table4 Canvas/Table/Seat[0-9]/Value(/.*)?" },
                         { "/Table4 Canvas/Table/Seat[0-9]/(Player|Bet|Payout|Banker)(/.*)?" },
                         screens::Apart(screens::PickBy::Pattern, false, 0, true, screens::PairSeen::Required));
    // The bank's rounds carry no hand number: the header and the table's balance line follow the
    // ledger, the line past the buy-in.
    screens::ExpectHeaderFollowsLedger(snapshots, balances);
    screens::ExpectHeaderFollowsLedger(snapshots, balances, "/Table4 Canvas/Balance/Amount", true);
    // The seats and their chips keep off the top bar (the upper seats' bets once landed on the
    // balance plate), in every snapshot; some show chips.
    for (const char* bar : { "/Table4 Canvas/TableName", "/Table4 Canvas/Balance", "/Table4 Canvas/SoundButton" })
        screens::ExpectPanelClearOfPlay(snapshots, bar, { "/Table4 Canvas/Table/Seat", "/Table4 Canvas/Table/ChipAnchor" }, {});
    EXPECT_GT(std::count_if(snapshots.begin(), snapshots.end(),
                            [](const screens::Snapshot& shot) {
                                return std::any_of(shot.rects.begin(), shot.rects.end(), [](const auto& r) { return r.first.find("/Chips/") != std::string::npos; });
                            }),
              10);
    // The table names its room at the top from the first shot on, and its information line
    // numbers the bank's rounds once the first one opened.
    int named = 0;
    int numbered = 0;
    for (const screens::Snapshot& shot : snapshots)
    {
        if (shot.rects.count("/Table4 Canvas/TableName") == 0)
            continue;
        SCOPED_TRACE("frame " + std::to_string(shot.frame));
        EXPECT_EQ(shot.Text("/Table4 Canvas/TableName"), gamewebservice::kThreeCardRoom);
        named += shot.Text("/Table4 Canvas/TableName").empty() ? 0 : 1;
        const std::string info = shot.Text("/Table4 Canvas/Info");
        if (info.empty())
            continue;
        ++numbered;
        EXPECT_EQ(info.rfind(TC::TextInfoPrefix, 0), 0u) << info;
        EXPECT_GT(std::atoi(info.c_str() + std::strlen(TC::TextInfoPrefix)), 0) << info;
    }
    EXPECT_GT(named, 10);
    EXPECT_GT(numbered, 10);
    // The numbered line says what its number is: the round ("#1" alone meant nothing).
    screens::ExpectFiguresCaptioned(snapshots, { { "/Table4 Canvas/Info", "/Table4 Canvas/InfoCaption", "Round" } });
    // The count-down's copy over the own cards shows with its clock, never as a bare number.
    const std::string copy = "/Table4 Canvas/OwnCards/CountdownMirror";
    // The betting count-down a player sees agrees with when the bets are taken: through a round
    // (its number on the information line) its number never goes up, and once it has gone (or
    // reads 0) no seat's bet comes up before the next round opens. Counted on the Player's frames
    // it ran out in a third of the betting time on the roads, and the bots' bets came in after
    // it. It counts: some round shows it at more than one number. (The showdown's wait shows the
    // same count-down with its copy by the own cards.)
    {
        const std::string countdown = "/Table4 Canvas/Table/Countdown", seats = "/Table4 Canvas/Table/Seat";
        std::string round;
        int last = 0;
        bool counting = false, ended = false;
        std::set<int> betsAtEnd;
        std::set<int> seen;
        size_t counted = 0;
        for (const screens::Snapshot* shot : screens::InFrameOrder(snapshots))
        {
            const std::string info = shot->Text("/Table4 Canvas/Info");
            if (info.empty())
                continue;
            const bool betting = !shot->Text(countdown).empty() && shot->Text(copy).empty();
            // A round nobody bet in keeps its number for the next opening, whose count-down starts
            // again.
            if (info != round || (betting && ended))
            {
                counted = std::max(counted, seen.size());
                round = info;
                counting = ended = false;
                seen.clear();
                betsAtEnd.clear();
            }
            std::set<int> bets;
            for (int seat = 0; seat < 6; ++seat)
                if (!shot->Text(seats + std::to_string(seat) + "/Bet/Text").empty())
                    bets.insert(seat);
            if (betting)
            {
                const int value = std::atoi(shot->Text(countdown).c_str());
                EXPECT_TRUE(!counting || value <= last) << "frame " << shot->frame << ": the count-down went up from " << last << " to " << value << " in round " << info;
                last = value;
                counting = true;
                seen.insert(value);
            }
            if (counting && !ended && (!betting || last == 0))
            {
                ended = true;
                betsAtEnd = bets;
            }
            // Each late bet is told once.
            if (ended)
                for (int seat : bets)
                    if (betsAtEnd.insert(seat).second)
                        ADD_FAILURE() << "frame " << shot->frame << ": seat " << seat << "'s bet of " << shot->Text(seats + std::to_string(seat) + "/Bet/Text")
                                      << " came in after the count-down had run out in round " << info;
        }
        counted = std::max(counted, seen.size());
        EXPECT_GE(counted, 2u) << "no round's count-down counted down";
    }
    // Both show their clocks before their digits (the one on the felt showed a bare "4"), and
    // neither clock stands alone, before the first count or after one (a clock with no number
    // stood on the felt and over the own cards as the table opened).
    EXPECT_GT(screens::ExpectCountdownClocked(snapshots, copy), 0);
    EXPECT_GT(screens::ExpectCountdownClocked(snapshots, "/Table4 Canvas/Table/Countdown"), 0);
    std::map<std::string, std::set<std::string>> shown;
    for (const screens::Snapshot& snapshot : snapshots)
        for (const auto& [path, text] : snapshot.texts)
            shown[path].insert(text);
    const std::string seatPath = "/Table4 Canvas/Table/Seat";
    // The own line at the lower left names the player over her seat's chips, as her seat shows
    // them with their caption (it named her over nothing).
    int ownLines = 0;
    for (const screens::Snapshot& snapshot : snapshots)
    {
        const std::string seatChips = snapshot.Text(seatPath + std::to_string(screens::kTableCSeat) + "/Player/Amount");
        if (snapshot.Text("/Table4 Canvas/Own/Name").empty() || seatChips.empty())
            continue;
        ++ownLines;
        EXPECT_EQ(snapshot.Text("/Table4 Canvas/Own/Chips"), seatChips) << "frame " << snapshot.frame;
        EXPECT_EQ(snapshot.Text("/Table4 Canvas/Own/Chips/Caption"), "chips") << "frame " << snapshot.frame;
    }
    EXPECT_GT(ownLines, 0) << "the own line never showed while she sat";
    // The plate at the upper right is the account off the table (the ledger's, checked above),
    // which the top buy-in left at 0 beside her seat's chips: its figure never shows without its
    // caption saying so, "Off table", which ends left of the figure's digits ("Balance 0" read as
    // an empty account while her chips were at the table).
    int balanceLines = 0;
    for (const screens::Snapshot& snapshot : snapshots)
    {
        const std::string figure = "/Table4 Canvas/Balance/Amount", caption = "/Table4 Canvas/Balance/BalanceCaption";
        if (snapshot.Text(figure).empty())
            continue;
        ++balanceLines;
        EXPECT_EQ(snapshot.Text(caption), "Off table") << "frame " << snapshot.frame << ": the balance \"" << snapshot.Text(figure) << "\" shows bare";
        const auto digits = snapshot.rects.find(figure), word = snapshot.rects.find(caption);
        if (digits != snapshot.rects.end() && word != snapshot.rects.end())
        {
            EXPECT_LE(screens::DrawnTextRect(snapshot, caption, word->second)[2], screens::DrawnTextRect(snapshot, figure, digits->second)[0])
                << "frame " << snapshot.frame << ": the caption runs into the figure";
        }
    }
    EXPECT_GT(balanceLines, 0) << "the balance never showed";
    // Each seat's payout line has its caption ("500" and "won"; bare, "500" under a plate read as
    // nothing), the bank's its take ("taken": read as "won" it claimed more than its stack gained).
    // A hand's value says what it is, its word in agreement with its figure ("1 point", "7
    // points"; the badge showed a bare digit, then "1 points").
    size_t payouts = 0, values = 0;
    for (const screens::Snapshot& snapshot : snapshots)
    {
        payouts += screens::ExpectPayoutsCaptioned(snapshot, "/Table4 Canvas/Table/Seat", 6, gameserver::BankerRules::kBankerSeat, "taken");
        values += screens::ExpectHandValuesWorded(snapshot, "/Table4 Canvas/Table/Seat", 6);
    }
    EXPECT_GT(payouts, 0u) << "no payout line read";
    EXPECT_GT(values, 0u) << "no hand value read";
    // The bank's mark reads on its pill (its letter was dark on the red), judged where the table
    // is not dimmed under the betting panel's backdrop.
    {
        std::vector<screens::Snapshot> undimmed;
        std::copy_if(snapshots.begin(), snapshots.end(), std::back_inserter(undimmed),
                     [](const screens::Snapshot& shot) { return shot.rects.count("/Table4 Canvas/BetPanel/Root/Backdrop") == 0; });
        EXPECT_GT(screens::ExpectTextsContrastWithTheirPlates(undimmed, "/Table4 Canvas/Table/Seat[0-9]/Banker/Text", 100, screens::ContrastRead::AroundTheLetters), 0u);
    }
    screens::ExpectTextsInsidePlate(snapshots, "/Table4 Canvas/Own", { "/Table4 Canvas/Own/Name", "/Table4 Canvas/Own/Chips", "/Table4 Canvas/Own/Chips/Caption" });
    const std::string bankPayout = seatPath + std::to_string(gameserver::BankerRules::kBankerSeat) + "/Payout/PayoutText";
    int64_t stack = 10000;
    int played = 0;
    for (size_t r = 0; r + 1 < rounds.size(); ++r)
    {
        const gameserver::BankerRound& round = rounds[r];
        SCOPED_TRACE("round " + std::to_string(round.round));
        // Her bet, the bank's settlement of it, and her stack after it.
        EXPECT_EQ(round.bets[size_t(screens::kTableCSeat)], 500) << "the panel's bet was not in the round";
        EXPECT_EQ(std::abs(round.earned[size_t(screens::kTableCSeat)]), round.bets[size_t(screens::kTableCSeat)]);
        stack += round.earned[size_t(screens::kTableCSeat)];
        EXPECT_EQ(round.stacksAfter[size_t(screens::kTableCSeat)], stack);
        // What the table showed of it: her stack at her seat, the bank's collection, each bot's
        // stack once it changed.
        EXPECT_EQ(shown[seatPath + std::to_string(screens::kTableCSeat) + "/Player/Amount"].count(Game::GameUtility::FormatNumber(double(stack))), 1u)
            << "her stack after the round is not shown at her seat";
        int64_t collected = 0;
        for (size_t i = 0; i < round.bets.size(); ++i)
            if (int(i) != gameserver::BankerRules::kBankerSeat)
                collected += round.earned[i] < 0 ? -round.earned[i] : 0;
        if (collected > 0)
        {
            EXPECT_EQ(shown[bankPayout].count(Game::GameUtility::FormatNumber(double(collected))), 1u) << "the bank's collection " << collected;
        }
        for (int bot : { 4, 5 })
            if (round.earned[size_t(bot)] != 0)
            {
                EXPECT_EQ(shown[seatPath + std::to_string(bot) + "/Player/Amount"].count(Game::GameUtility::FormatNumber(double(round.stacksAfter[size_t(bot)]))), 1u) << "seat " << bot;
            }
        ++played;
    }
    EXPECT_GE(played, screens::kTableCRounds) << road.run.output.substr(0, 4000);
    // A seat's stack at rest is its chips as the ledger has them: at a round's settled result (the
    // last snapshot of the round, by its information line, that shows every hand: the payouts
    // come after the hands turn, and a slow run's snapshots catch the seats before them) each
    // seat that bet shows what the round left it (it showed the stack before the bet until the
    // next round opened), and while her bet stands her seat shows what the bet left.
    {
        const std::vector<const screens::Snapshot*> ordered = screens::InFrameOrder(snapshots);
        const std::string ownSeat = seatPath + std::to_string(screens::kTableCSeat);
        std::map<std::string, size_t> settled; // a round's line -> its last snapshot with the hands shown
        for (size_t at = 0; at < ordered.size(); ++at)
            if (!ordered[at]->Text(ownSeat + "/Value/Text").empty())
                settled[ordered[at]->Text("/Table4 Canvas/Info")] = at;
        const auto roundOf = [&rounds](int number) -> const gameserver::BankerRound* {
            for (const gameserver::BankerRound& round : rounds)
                if (round.round == number)
                    return &round;
            return nullptr;
        };
        int judgedResults = 0, judgedBets = 0;
        for (size_t at = 0; at < ordered.size(); ++at)
        {
            const screens::Snapshot& snapshot = *ordered[at];
            const std::string info = snapshot.Text("/Table4 Canvas/Info");
            if (info.rfind(TC::TextInfoPrefix, 0) != 0)
                continue;
            const int number = std::atoi(info.c_str() + std::strlen(TC::TextInfoPrefix));
            const gameserver::BankerRound* round = roundOf(number);
            const std::string own = seatPath + std::to_string(screens::kTableCSeat);
            const bool result = !snapshot.Text(own + "/Value/Text").empty();
            if (result && settled[info] != at)
                continue;
            for (int seat : { screens::kTableCSeat, 4, 5 })
            {
                const std::string amount = seatPath + std::to_string(seat) + "/Player/Amount";
                if (round == nullptr || round->bets[size_t(seat)] <= 0 || !screens::TextLiesAtRest(ordered, at, amount))
                    continue;
                if (result)
                {
                    ++judgedResults;
                    EXPECT_EQ(snapshot.Text(amount), Game::GameUtility::FormatNumber(double(round->stacksAfter[size_t(seat)])))
                        << "frame " << snapshot.frame << ": seat " << seat << " at round " << number << "'s settled result";
                }
                else if (seat == screens::kTableCSeat && !snapshot.Text(own + "/Bet/Text").empty())
                {
                    const gameserver::BankerRound* before = roundOf(number - 1);
                    const int64_t opening = before != nullptr ? before->stacksAfter[size_t(seat)] : 10000;
                    ++judgedBets;
                    EXPECT_EQ(snapshot.Text(amount), Game::GameUtility::FormatNumber(double(opening - round->bets[size_t(seat)])))
                        << "frame " << snapshot.frame << ": her seat with her bet of round " << number << " down";
                }
            }
        }
        EXPECT_GT(judgedResults, 0) << "no seat read at rest at a settled result";
        EXPECT_GT(judgedBets, 0) << "her seat never read at rest with her bet down";
    }
    // Each round played ended on the table and the next one opened.
    EXPECT_GE(screens::Count(road.run.output, std::string(TC::LogCommand) + TC::CmdRoundOver), size_t(played));
    EXPECT_GE(screens::Count(road.run.output, std::string(TC::LogCommand) + TC::CmdNewRound), size_t(played + 1));
    ASSERT_EQ(road.shots.size(), 1u) << road.run.output;
    ASSERT_FALSE(rounds.empty());
    // The chips on the felt take a face at random each: a few chips' worth of pixels may differ.
    imagecheck::Tolerance tolerance;
    tolerance.differingShare = 0.01;
    const imagecheck::ReferenceCheck check = imagecheck::CheckAgainstReference(road.shots[0], "TableCResult", screens::OutputFolder(), tolerance);
    EXPECT_TRUE(check.passed) << check.message;
    if (!HasFailure())
        std::filesystem::remove_all(folder);
}

namespace gamescreenstests
{
// The first table screen's top-up offer's window, and what of the screen is the play: the board,
// the pots and their badges, the seats (plates, cards, labels, results), the action bar's
// controls and the hand's banner.
const std::string kTableScreenTopUpWindow = "/Table Canvas/TopUp/Window";
std::vector<std::string> TableScreenPlay()
{
    return { "/Table Canvas/Board/", "/Table Canvas/Pot", "/Table Canvas/Seat", "/Table Canvas/ActionBar/", "/Table Canvas/WinBanner/" };
}

// Table B's road (640 x 480, from the top left): the second tile (kind 1), quick join in the
// lobby's bottom bar.
constexpr const char* kKind1TileTap = "245,160";
constexpr const char* kQuickJoinTap = "545,428@Lobby+20";

} // namespace gamescreenstests

namespace gamescreenstests
{
// The three-card screen's taps (640 x 480, from the top left): the kind-4 lobby's row of the
// newer server's three-card room (Kind4RowTap), free seat 1's button, the buy-in dialog's confirm, the turn's
// first action (check) and the leave button; the shots once the table shows and once the third
// card and the meter's fill are in.
constexpr const char* kThreeCardShown = "@ThreeCardScreen+14";
constexpr const char* kThreeCardPlayed = "@ThreeCardScreen+75";
constexpr const char* kThreeCardLeaveTap = "25,77@ThreeCardScreen+80";
} // namespace gamescreenstests

// The road into the three-card table screen: the home screen's kind-4 tile opens the kind-4
// lobby, whose last row is the newer server's three-card room; a tap on it signs in over the
// lobby's login flow, joins the room and opens the three-card screen on that connection. The
// server's table seats two players; a tap on free seat 1 asks for the balance, the dialog's
// confirm sits down, the server deals two cards, the check brings the third: the seat's three
// card rectangles show faces where the felt showed, the meter's bar fills in its gold; the leave
// stands up. The server recorded the sit-down, the action and the stand-up in that order.
TEST(GameScreens, TheKind4LobbysNewerThreeCardRowLeadsIntoTheThreeCardScreenWhereAHandIsPlayed)
{
    namespace screens = gamescreenstests;
    namespace lit = GameLiterals::ThreeCardTable;
    ASSERT_TRUE(access((screens::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    const gameserver::GameServerOptions options = screens::RoadServerOptions(gamewebservice::kNewerThreeCardRoom);
    gameserver::GameServer server(options);
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    const gamewebservice::GameWebServiceOptions webOptions = screens::ServedRoomsWebOptions(server, true);
    const float* seat = Game::kThreeCardSeatPositions[0];
    const float* window = Game::kTableScreenSitInWindow;
    const float* confirm = Game::kTableScreenSitInConfirm;
    const float* action = Game::kThreeCardFirstAction;
    // The button's place is its lower right corner from the screen's.
    const std::string actionTap =
        std::to_string(int(640.0f + action[0] - action[2] / 2.0f)) + "," + std::to_string(int(480.0f - action[1] - action[3] / 2.0f)) + "@ThreeCardScreen+45";
    const std::string folder = screens::OutputFolder() + "/three-card-screen-road-" + std::to_string(::getpid());
    std::filesystem::remove_all(folder);
    const screens::RoadRun road = screens::RunRoad(
        screens::RoadContent(), 260, { screens::kThreeCardShown, screens::kThreeCardPlayed },
        { "--game-server", "127.0.0.1:" + std::to_string(server.LegacyPort()), "--newer-game-port", std::to_string(server.Port()), "--tap",
          std::string(screens::kKind4TileTap) + screens::kHomeMoment, "--tap",
          screens::Kind4RowTap(gamewebservice::kNewerThreeCardRoom, webOptions, "@Lobby+20"), "--snapshot-at", "Lobby+20", "--tap",
          screens::TapAt(seat[0], seat[1], "@ThreeCardScreen+15"), "--tap",
          screens::TapAt(window[0] + confirm[0], window[1] + confirm[1], "@ThreeCardScreen+25"), "--tap", actionTap, "--tap", screens::kThreeCardLeaveTap,
          // The row's list, the table state, the balance's dialog, the seat (its stand-up button and
          // the turn), then the check's third card (the hand's strength named by it).
          "--hold", std::string(gamewebservice::kNewerThreeCardRoom) + screens::kLobbyRowsHold, "--hold",
          std::string(screens::kScriptedSeatName) + "@ThreeCardScreen+13", "--hold", std::string(screens::kBuyInDialogShown) + "@ThreeCardScreen+24",
          "--hold", "Stand up@ThreeCardScreen+26", "--hold", "Three faces@ThreeCardScreen+46", "--snapshot-every", "10", folder },
        nullptr, webOptions);
    screens::WaitForThePlayerHeard(server);
    const auto records = server.GameRecords("ANN");
    server.Stop();
    if (!road.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_EQ(road.run.status, 0) << road.run.output;
    ASSERT_EQ(road.shots.size(), 2u) << "the three-card screen was not reached\n" << road.run.output;
    EXPECT_EQ(road.run.output.find("Exception"), std::string::npos) << road.run.output;

    std::vector<std::string> played;
    for (const std::string& name : gameserver::CommandNames(records))
        if (name == lit::kCmdSitDown || name == lit::kCmdPlayerAction || name == lit::kCmdStandUp)
            played.push_back(name);
    EXPECT_EQ(played, (std::vector<std::string>{ lit::kCmdSitDown, lit::kCmdPlayerAction, lit::kCmdStandUp })) << road.run.output;

    const imagecheck::Image& shown = road.shots[0];
    const imagecheck::Image& playedShot = road.shots[1];
    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        const float x = seat[0] + Game::kThreeCardSlotX[k] - 6.0f, y = seat[1] + Game::kThreeCardSlotY + 12.0f;
        const uint8_t* before = canvaspixels::At(shown, x, y);
        const uint8_t* face = canvaspixels::At(playedShot, x, y);
        EXPECT_GT(int(face[0]) + int(face[1]) + int(face[2]), int(before[0]) + int(before[1]) + int(before[2]) + 150) << "no face in the seat's card " << k;
    }
    // The meter's bar from the lower left corner: gold where the hand's strength filled it.
    const float* meter = Game::kThreeCardMeterPlace;
    const uint8_t* bar = playedShot.Pixel(int(meter[0] + meter[2] * 0.05f), 480 - int(meter[1]) - 6);
    EXPECT_GT(int(bar[0]) - int(bar[2]), 80) << "the meter's bar is not gold";

    // The number by the title is the scripted hand's; the header and the table's balance line
    // show the script's balances in turn: the start, less the buy-in while seated, and the start
    // again once the stand-up gave the chips back.
    const std::vector<screens::Snapshot> snapshots = screens::ReadSnapshots(folder);
    screens::ExpectTextsUncrowded(snapshots);
    screens::ExpectTextsOnTheScreen(snapshots);
    screens::ExpectPlayerNamesPlain(snapshots);
    // The lobby on the way listed the rooms the game server runs, its scripted tables with the
    // players seated there.
    screens::ExpectLobbyRowsOfTheServersRooms(snapshots, options, webOptions, 4);
    gameserver::HandRecord scripted;
    scripted.handNumber = gameserver::ThreeCardScreenScript::kHandNumber;
    screens::ExpectHandsAsServed(snapshots,
                                 screens::SeatsHandsShown("/ThreeCard Canvas/Number", lit::kNumberPrefix, "/ThreeCard Canvas/Table/Seat", 1, Game::kThreeCardSeats,
                                                          "/Chips", { "/Card" }, { "/Win/Text" }),
                                 { scripted });
    const auto sits = gameserver::CommandRecords(records, lit::kCmdSitDown);
    ASSERT_EQ(sits.size(), 1u);
    const int64_t start = int64_t(gameserver::ThreeCardScreenScript::kStartBalance);
    const std::vector<int64_t> balances = { start, start - screens::LabelAmount(sits[0].params.at(lit::kKeyChips)), start };
    screens::ExpectHeaderFollowsLedger(snapshots, balances);
    screens::ExpectHeaderFollowsLedger(snapshots, balances, "/ThreeCard Canvas/Balance");
    // The amount to call lies clear of every seat, whenever a snapshot shows it.
    screens::ExpectThreeCardCallAmountClearOfTheSeats(snapshots);
    // Each seat's name is its own in any case: the account "ANN" sat beside a scripted "ann".
    size_t namesJudged = 0;
    for (const std::string& fault : screens::SeatNamesAlikeFaults(snapshots, "/ThreeCard Canvas/Table/Seat[0-9]+/Name", &namesJudged))
        ADD_FAILURE() << fault;
    EXPECT_GT(namesJudged, 0u) << "no seat's name in the snapshots";
    if (!HasFailure())
        std::filesystem::remove_all(folder);
}

namespace gamescreenstests
{
// The first table's hand, after the seat: the first action button (the check the turn offers) is
// tapped once the turn is on; the server's showdown comes half a second later in real time, which
// the frames (a few milliseconds each) pass well before the last shot. The hand's shot waits for
// the deal: the dealer's cards fly to the seats before the player's own turn up. The table before
// the showdown is shot in the check's own frame, before the check goes out: no count of frames
// after it comes before a showdown half a second away in real time on a loaded machine.
constexpr const char* kTableScreenHandOn = "@TableScreen+50";
constexpr const char* kTableScreenActionMoment = "@TableScreen+54";
constexpr const char* kTableScreenBeforeShowdown = kTableScreenActionMoment;
constexpr const char* kTableScreenShowdown = "@TableScreen+400";
// The acting seat is drawn this much larger about its centre.
constexpr float kActingScale = 1.3f;

// The colours a content file gives: each "<attribute>="#rrggbb"" in order.
std::vector<std::array<int, 3>> ContentColours(const std::string& file, const std::string& attribute)
{
    std::ifstream in(imagecheck::ContentFolder() + "/" + file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::array<int, 3>> colours;
    const std::string key = attribute + "=\"#";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1))
    {
        const std::string hex = text.substr(at + key.size(), 6);
        const long value = std::strtol(hex.c_str(), nullptr, 16);
        colours.push_back({ int(value >> 16 & 0xFF), int(value >> 8 & 0xFF), int(value & 0xFF) });
    }
    return colours;
}

// Whether any pixel of the canvas rectangle (from the centre, y up) is within tolerance of the colour.
bool AnyPixelNear(const imagecheck::Image& image, float left, float bottom, float right, float top, const std::array<int, 3>& colour, int tolerance)
{
    for (float y = bottom; y <= top; y += 1.0f)
        for (float x = left; x <= right; x += 1.0f)
        {
            const uint8_t* pixel = canvaspixels::At(image, x, y);
            if (std::abs(pixel[0] - colour[0]) <= tolerance && std::abs(pixel[1] - colour[1]) <= tolerance && std::abs(pixel[2] - colour[2]) <= tolerance)
                return true;
        }
    return false;
}

} // namespace gamescreenstests

// The hand at the first table screen, on the road from the kind-4 lobby: seated at seat 4, the
// player's two hole cards show their faces in the deck's content colours (the paper of the face
// and the suit's colour in the rank corner), and the scripted players' blinds lie as chips before
// their seats. The tapped check reaches the server as the player's action; after the scripted
// showdown the bets have left the seats and the winner's (the player's) chips label has counted
// up by the pot it took. No seat's cards, the other player's shown ones at the showdown included,
// lie over a label of the table's top bar in any snapshot.
TEST(GameScreens, TheFirstTablesHandDealsTheFacesAndItsShowdownPaysThePotToTheWinnersSeat)
{
    namespace screens = gamescreenstests;
    namespace lit = GameLiterals::TableScreen;
    ASSERT_TRUE(access((screens::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    const gameserver::GameServerOptions options = screens::RoadServerOptions();
    gameserver::GameServer server(options);
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    const gamewebservice::GameWebServiceOptions webOptions = screens::ServedRoomsWebOptions(server, true);
    const float* seat = Game::kTableScreenSeatPositions[screens::kTappedSeat - 1];
    const float* window = Game::kTableScreenSitInWindow;
    const float* confirm = Game::kTableScreenSitInConfirm;
    const float* action = Game::kTableScreenFirstActionPlace;
    const std::string folder = screens::OutputFolder() + "/first-table-hand-" + std::to_string(::getpid());
    std::filesystem::remove_all(folder);
    const screens::RoadRun road = screens::RunRoad(
        screens::RoadContent(), 520, { screens::kTableScreenShown, screens::kTableScreenHandOn, screens::kTableScreenBeforeShowdown, screens::kTableScreenShowdown },
        { "--snapshot-every", "20", folder, "--game-server", "127.0.0.1:" + std::to_string(server.LegacyPort()), "--newer-game-port", std::to_string(server.Port()), "--tap",
          std::string(screens::kKind4TileTap) + screens::kHomeMoment, "--tap",
          screens::Kind4RowTap(gamewebservice::kNewerTableRoom, webOptions, "@Lobby+20"), "--snapshot-at", "Lobby+20", "--tap",
          screens::TapAt(seat[0], seat[1], "@TableScreen+15"), "--tap", screens::TapAt(window[0] + confirm[0], window[1] + confirm[1], "@TableScreen+25"),
          "--tap", screens::TapAt(320.0f + action[0] - action[2] / 2.0f, action[1] + action[3] / 2.0f - 240.0f, screens::kTableScreenActionMoment),
          // As the seat's road, then the showdown's answer: the winner's 440 chips (the buy-in
          // less his big blind, and the pot), in the answer's logged values and then on the seat's
          // chips label.
          "--hold", std::string(gamewebservice::kNewerTableRoom) + screens::kLobbyRowsHold, "--hold", std::string(screens::kScriptedSeatName) + "@TableScreen+11",
          "--hold", std::string(screens::kBuyInDialogShown) + "@TableScreen+24", "--hold", "#43@TableScreen+26",
          // His check's word (his seat's first), caught three times at rest (as a word must be
          // seen to be judged at rest): after its second's pop, before it vanishes a second later.
          "--hold", "/Table Canvas/Seat" + std::to_string(screens::kTappedSeat) + "/Action/Text=CHECK@TableScreen+56", "--snapshot-at", "TableScreen+67", "--snapshot-at",
          "TableScreen+68", "--snapshot-at", "TableScreen+70", "--hold", "440@TableScreen+71" },
        nullptr, webOptions);
    screens::WaitForThePlayerHeard(server);
    const auto records = server.GameRecords("ANN");
    server.Stop();
    if (!road.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_EQ(road.run.status, 0) << road.run.output;
    ASSERT_EQ(road.shots.size(), 4u) << "the table screen was not reached\n" << road.run.output;
    EXPECT_EQ(road.run.output.find("Exception"), std::string::npos) << road.run.output;
    const std::vector<std::string> names = gameserver::CommandNames(records);
    const auto sitDown = std::find(names.begin(), names.end(), lit::kCmdSitDown);
    ASSERT_NE(sitDown, names.end()) << road.run.output;
    EXPECT_NE(std::find(sitDown, names.end(), lit::kCmdPlayerAction), names.end()) << "the tapped check\n" << road.run.output;

    const imagecheck::Image& before = road.shots[0];
    const imagecheck::Image& dealt = road.shots[1];
    const imagecheck::Image& beforeShowdown = road.shots[2];
    const imagecheck::Image& paid = road.shots[3];
    // The hole cards (ace and king of the second suit) above seat 4's plate, the seat drawn larger
    // for its turn: the second card's paper right of its court frame, and the suit's colour in the
    // cards' rank corners.
    const float k = screens::kActingScale;
    const std::vector<std::array<int, 3>> paper = screens::ContentColours("Art/Cards/Face.svg", "stop-color");
    const std::vector<std::array<int, 3>> suit = screens::ContentColours("Art/Cards/Diamonds.svg", "fill");
    ASSERT_GE(paper.size(), 2u);
    ASSERT_EQ(suit.size(), 1u);
    const uint8_t* face = canvaspixels::At(dealt, seat[0] + 20.0f * k, seat[1] + 43.0f * k);
    for (int c = 0; c < 3; ++c)
    {
        SCOPED_TRACE(c);
        EXPECT_GE(int(face[c]), std::min(paper[0][c], paper[1][c]) - 12) << "no card paper above seat 4";
        EXPECT_LE(int(face[c]), std::max(paper[0][c], paper[1][c]) + 12);
    }
    EXPECT_TRUE(screens::AnyPixelNear(dealt, seat[0] - 23.0f * k, seat[1] + 36.0f * k, seat[0] - 14.0f * k, seat[1] + 48.0f * k, suit[0], 60))
        << "the first card's corner";
    EXPECT_TRUE(screens::AnyPixelNear(dealt, seat[0] - 5.0f * k, seat[1] + 36.0f * k, seat[0] + 4.0f * k, seat[1] + 48.0f * k, suit[0], 60))
        << "the second card's corner";
    // Each scripted player's bet lies at the seat's chip anchor (a third of the way in) while the
    // hand is on and until the showdown; the lower one's is gone after it (the upper one's place
    // is under the win banner then): its place no longer shows what it showed while the hand was
    // on (the first shot cannot stand for the bare felt: it can catch the last hand's cards in
    // flight there). The bets' chips land on the pot's place and stay there until the next hand,
    // as every flight of the chip piles leaves its chips where they land.
    for (int32_t number : gameserver::TableScreenScript::kScriptedSeats)
    {
        SCOPED_TRACE(number);
        const float x = Game::kTableScreenSeatPositions[number - 1][0] * 0.65f, y = Game::kTableScreenSeatPositions[number - 1][1] * 0.65f;
        EXPECT_GT(screens::RegionChange(dealt, before, x, y, 10.0f, 10.0f, 0, 0), 30.0) << "no bet chips";
        EXPECT_LT(screens::RegionChange(beforeShowdown, dealt, x, y, 10.0f, 10.0f, 0, 0), 4.0) << "the bet left before the showdown";
        if (y < 0.0f)
        {
            EXPECT_GT(screens::RegionChange(paid, beforeShowdown, x, y, 10.0f, 10.0f, 0, 0), 30.0) << "the bet is still on the felt";
        }
    }
    // The pot went to the winner: the chips label (right of the avatar, under the name) has
    // counted from the buy-in up to the buy-in and the pot.
    EXPECT_GT(screens::RegionChange(paid, beforeShowdown, seat[0] + 7.0f, seat[1] - 9.0f, 26.0f, 14.0f, 0, 0), 3.0) << "the winner's chips did not change";

    // Every seat's cards stay under the top bar's labels (title, hand number, balance), the top
    // seats' shown cards at the showdown too.
    const std::vector<screens::Snapshot> snapshots = screens::ReadSnapshots(folder);
    screens::ExpectTextsUncrowded(snapshots);
    screens::ExpectTextsOnTheScreen(snapshots);
    screens::ExpectPlayerNamesPlain(snapshots);
    // The lobby on the way listed the rooms the game server runs, the scripted table with the
    // players seated there.
    screens::ExpectLobbyRowsOfTheServersRooms(snapshots, options, webOptions, 4);
    // His check's word, at rest on his plate, leaves his cards in view (on the plate's upper edge
    // it lay over them).
    screens::ExpectActionWordsOffOwnCards(snapshots, "/Table Canvas/Seat", Game::kTableScreenSeats, "/Action/Text", { "/Card1", "/Card2" }, "/Plate");
    size_t cardsSeen = 0;
    for (const screens::Snapshot& snapshot : snapshots)
        for (const auto& [path, card] : snapshot.rects)
        {
            if (path.rfind("/Table Canvas/Seat", 0) != 0 || path.find("/Card") == std::string::npos)
                continue;
            ++cardsSeen;
            for (const char* label : { "/Table Canvas/Title", "/Table Canvas/HandNumber", "/Table Canvas/Balance" })
            {
                const auto bar = snapshot.rects.find(label);
                if (bar != snapshot.rects.end() && card[0] < bar->second[2] && bar->second[0] < card[2] && card[1] < bar->second[3] && bar->second[1] < card[3])
                    ADD_FAILURE() << "frame " << snapshot.frame << ": " << path << " over " << label;
            }
        }
    EXPECT_GT(cardsSeen, 0u) << "no seat's cards in the snapshots";
    // The winner's line names the win over the stack.
    std::vector<std::string> winLines;
    for (int32_t number = 1; number <= Game::kTableScreenSeats; ++number)
        winLines.push_back("/Table Canvas/Seat" + std::to_string(number) + "/Win/Text");
    screens::ExpectWinLinesNamed(snapshots, winLines);
    // Both lines of the win read on its pill, as at the dealer's table.
    EXPECT_GT(screens::ExpectTextsContrastWithTheirPlates(snapshots, "/Table Canvas/Seat[0-9]/Win/Text", 100, screens::ContrastRead::AroundTheLetters), 0u);
    // A top-up offer the showdown brings covers none of the play.
    screens::ExpectPanelClearOfPlay(snapshots, screens::kTableScreenTopUpWindow, screens::TableScreenPlay(), { "/Table Canvas/SitInDialog/" });
    // Each bet at rest on a pill is a blind of the title's ("TABLE 1  10/20  400-4K"): the hand's
    // bets are the table's blinds and the calls of the big one (a scripted "5" stood under 10/20).
    {
        const std::vector<const screens::Snapshot*> ordered = screens::InFrameOrder(snapshots);
        size_t betsJudged = 0;
        for (size_t at = 0; at < ordered.size(); ++at)
        {
            std::smatch blinds;
            const std::string title = ordered[at]->Text("/Table Canvas/Title");
            if (!std::regex_search(title, blinds, std::regex("([0-9]+)/([0-9]+)")))
                continue;
            for (const auto& [path, text] : ordered[at]->texts)
            {
                if (path.rfind("/Table Canvas/Seat", 0) != 0 || path.find("/BetAmount/") == std::string::npos || text.empty() ||
                    !screens::TextLiesAtRest(ordered, at, path))
                    continue;
                ++betsJudged;
                EXPECT_TRUE(text == blinds[1].str() || text == blinds[2].str()) << "frame " << ordered[at]->frame << ": " << path << " reads " << text << " under " << title;
            }
        }
        EXPECT_GT(betsJudged, 0u) << "no bet at rest in the snapshots";
    }
    // Each seat's name is its own in any case: the account "ANN" sat beside a scripted "ann".
    size_t namesJudged = 0;
    for (const std::string& fault : screens::SeatNamesAlikeFaults(snapshots, "/Table Canvas/Seat[0-9]+/Name", &namesJudged))
        ADD_FAILURE() << fault;
    EXPECT_GT(namesJudged, 0u) << "no seat's name in the snapshots";
    if (!HasFailure())
        std::filesystem::remove_all(folder);
}

// The rooms' scenes (the first room's eight seats round the felt with the dealer's at the top, the
// fifth room's six seats; their action bars hidden until a turn) match their references.
TEST(GameScreens, TheRoomsScenesMatchTheirReferenceImages)
{
    namespace screens = gamescreenstests;
    for (const char* scene : { "Room1", "Room5" })
    {
        SCOPED_TRACE(scene);
        const std::string folder = screens::OutputFolder() + "/scene-" + scene + "-" + std::to_string(::getpid());
        std::string why;
        const std::string data = screens::SceneFirstContent(folder, scene, why);
        ASSERT_FALSE(data.empty()) << why;
        const screens::RoadRun road = screens::RunRoad(data, 12, { std::string("@") + scene + "+8" });
        if (!road.shown)
            GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
        ASSERT_EQ(road.run.status, 0) << road.run.output;
        ASSERT_EQ(road.shots.size(), 1u) << road.run.output;
        EXPECT_EQ(road.run.output.find("ArtKit: no "), std::string::npos) << road.run.output;
        const imagecheck::ReferenceCheck check = imagecheck::CheckAgainstReference(road.shots[0], scene, screens::OutputFolder(), imagecheck::Tolerance());
        EXPECT_TRUE(check.passed) << check.message;
        std::filesystem::remove_all(folder);
    }
}

namespace gamescreenstests
{
// The scene's content first, its behaviour's line given the local game server's port (the room
// then signs in on its own); the data folder, or empty with why.
std::string RoomFirstContent(const std::string& folder, const char* scene, const char* behaviour, int port, std::string& why)
{
    if (SceneFirstContent(folder, scene, why).empty())
        return std::string();
    std::string description = programrun::ReadWholeFile(folder + "/GameRoadContent.txt");
    const std::string line = std::string("class=") + behaviour;
    const size_t at = description.find(line);
    if (at == std::string::npos)
    {
        why = "no line of " + line;
        return std::string();
    }
    description.insert(at + line.size(), " port=" + std::to_string(port));
    std::ofstream(folder + "/GameRoadContent.txt", std::ios::binary) << description;
    const programrun::ProgramRun build = programrun::Spawn({ programrun::BuildFolder() + "/Tools/ContentBuilder", folder + "/GameRoadContent.txt", folder + "/Data" });
    why = build.output;
    return build.status == 0 ? folder + "/Data" : std::string();
}
// The card paper's content colour.
std::array<int, 3> CardPaper()
{
    const std::vector<std::array<int, 3>> paper = ContentColours("Art/Cards/Face.svg", "stop-color");
    return paper.empty() ? std::array<int, 3>{ -100, -100, -100 } : paper[0];
}

// A room's scene opened on its own against a local game server (the scene signs in as "player"):
// the run, and the server's records of the player's commands named sitCommand; why says what
// kept it from running.
struct RoomRoadRun
{
    RoadRun road;
    std::vector<gameserver::GameCommandRecord> sits;
    std::string why;
};
RoomRoadRun RunRoomRoad(const char* scene, const char* behaviour, int frames, const std::vector<std::string>& moments, const std::vector<std::string>& extra,
                        const char* sitCommand)
{
    RoomRoadRun room;
    gameserver::GameServer server(RoadServerOptions());
    if (!server.Start(&room.why))
        return room;
    const std::string folder = OutputFolder() + "/scene-" + scene + "-served-" + std::to_string(::getpid());
    const std::string data = RoomFirstContent(folder, scene, behaviour, server.LegacyPort(), room.why);
    if (data.empty())
        return room;
    room.why.clear();
    room.road = RunRoad(data, frames, moments, extra);
    WaitForThePlayerHeard(server);
    room.sits = gameserver::CommandRecords(server.GameRecords("player"), sitCommand);
    server.Stop();
    std::filesystem::remove_all(folder);
    return room;
}
// The run ended well with a shot at each of its moments, no script failed, the player sat once and
// every reply of the server reached its handler.
::testing::AssertionResult RoomRoadRan(const RoomRoadRun& room, size_t shots)
{
    const std::vector<std::string> unheard = UnheardReplies(room.road.run.output);
    if (room.road.run.status != 0 || room.road.shots.size() != shots || room.road.run.output.find("Exception") != std::string::npos ||
        room.sits.size() != 1u || !unheard.empty())
        return ::testing::AssertionFailure() << "status " << room.road.run.status << ", " << room.road.shots.size() << " shots, " << room.sits.size()
                                             << " sits, " << unheard.size() << " unheard replies (the first: " << (unheard.empty() ? "" : unheard[0])
                                             << ")\n" << room.road.run.output;
    return ::testing::AssertionSuccess();
}
} // namespace gamescreenstests

// The first room opened on its own against a local game server: its scene signs in and enters the
// lobby room; a tap on free seat 2's button reaches the server as the sit with the player's name
// and the seat's number, and the scripted seat and opening deal lay the player's two faces in the
// seat's first hand's row (the card paper's content colour there, where the row showed the felt
// before), and the dealer's up card and face-down card at the top.
TEST(GameScreens, TheFirstRoomsTappedSeatIsServedItsDealtFacesInTheFirstHandsRow)
{
    namespace screens = gamescreenstests;
    const float* seat = Game::kRoom1SeatPlaces[1];
    const screens::RoomRoadRun room = screens::RunRoomRoad("Room1", "Room1Scene", 90, { "@Room1+12", "@Room1+80" },
                                                           { "--tap", screens::TapAt(seat[0], seat[1], "@Room1+15"), "--hold", "SessionManager: connected@Room1+14", "--hold",
                                                             std::string("player") + Game::Room1Literals::kSeatLogFirst + "@Room1+16" },
                                                           Game::Room1Literals::Requests::kSitDown);
    ASSERT_TRUE(room.why.empty()) << room.why;
    if (!room.road.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_TRUE(screens::RoomRoadRan(room, 2));
    EXPECT_EQ(room.sits[0].params.at(Game::Room1Literals::Requests::kKeySeatNumber), "2");
    EXPECT_EQ(room.sits[0].params.at(Game::Room1Literals::Requests::kKeyName), "player");

    const std::array<int, 3> paper = screens::CardPaper();
    // The rows' rectangles (left, bottom, right, top on the canvas).
    const auto rowOf = [](int32_t index, float* box) {
        const float x = Game::kRoom1SeatPlaces[index][0], y = Game::kRoom1SeatPlaces[index][1] + Game::kRoom1RowY;
        box[0] = x - Game::kRoom1RowSize[0] / 2.0f;
        box[1] = y - Game::kRoom1RowSize[1] / 2.0f;
        box[2] = x + Game::kRoom1RowSize[0] / 2.0f;
        box[3] = y + Game::kRoom1RowSize[1] / 2.0f;
    };
    float own[4], dealer[4], other[4];
    rowOf(1, own);
    rowOf(gameserver::FirstRoomScript::kDealerSeatIndex, dealer);
    rowOf(5, other);
    const imagecheck::Image& before = room.road.shots[0];
    const imagecheck::Image& dealt = room.road.shots[1];
    EXPECT_FALSE(screens::AnyPixelNear(before, own[0], own[1], own[2], own[3], paper, 12)) << "a card before the deal";
    EXPECT_TRUE(screens::AnyPixelNear(dealt, own[0], own[1], own[2], own[3], paper, 12)) << "no dealt face in the first hand's row";
    EXPECT_TRUE(screens::AnyPixelNear(dealt, dealer[0], dealer[1], dealer[2], dealer[3], paper, 12)) << "no up card at the dealer's seat";
    EXPECT_FALSE(screens::AnyPixelNear(dealt, other[0], other[1], other[2], other[3], paper, 12)) << "a card at a free seat";
}

// The fifth room opened on its own against a local game server: its scene signs in, enters the
// lobby room and takes seat 3 (index 2); the server records the seat command with that seat, and
// its scripted seat, bets opened and first deal show the player's three faces on the seat's first
// three card slots (the card paper's content colour there, where the empty table's reference shows
// the felt) and the action bar for the player's turn, where the reference shows the felt.
TEST(GameScreens, TheFifthRoomsSeatIsServedItsThreeFacesAndTheTurnsActionBar)
{
    namespace screens = gamescreenstests;
    const screens::RoomRoadRun room = screens::RunRoomRoad("Room5", "Room5Scene", 120, { "@Room5+110" },
                                                           { "--hold", std::string(GameLiterals::FifthRoom::kPreActionLog) + "@Room5+16" },
                                                           GameLiterals::FifthRoom::kSitCommand);
    ASSERT_TRUE(room.why.empty()) << room.why;
    if (!room.road.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_TRUE(screens::RoomRoadRan(room, 1));
    EXPECT_EQ(room.sits[0].params.at(GameLiterals::TableExits::kKeySeat), "3");

    const std::array<int, 3> paper = screens::CardPaper();
    // The scene sits down on its own, so the empty table is its reference image.
    imagecheck::Image before;
    ASSERT_TRUE(imagecheck::ReadPng(imagecheck::ContentFolder() + "/Reference/Room5.png", before));
    const imagecheck::Image& dealt = room.road.shots[0];
    const float* seat = Game::kRoom5SeatPlaces[2];
    for (int32_t c = 0; c < 4; ++c)
    {
        SCOPED_TRACE(c);
        const float x = seat[0] + Game::kRoom5CardAt(2, c, 0), y = seat[1] + Game::kRoom5CardAt(2, c, 1);
        const float w = Game::kRoom5Card[0] / 2.0f - 2.0f, h = Game::kRoom5Card[1] / 2.0f - 2.0f;
        EXPECT_FALSE(screens::AnyPixelNear(before, x - w, y - h, x + w, y + h, paper, 12)) << "a card before the deal";
        // The right half of its place (the next card overlaps only a sliver of it).
        EXPECT_EQ(screens::AnyPixelNear(dealt, x, y - h, x + w, y + h, paper, 12), c < 3) << "the first deal is three cards";
    }
    // The bar's place, from the canvas's bottom right (640 x 480).
    const float barX = 320.0f + Game::kRoom5BarPlace[0] - Game::kRoom5BarPlace[2] / 2.0f, barY = -240.0f + Game::kRoom5BarPlace[1] + Game::kRoom5BarPlace[3] / 2.0f;
    EXPECT_GT(screens::RegionChange(dealt, before, barX, barY, Game::kRoom5BarPlace[2], Game::kRoom5BarPlace[3]), 20.0) << "no action bar for the turn";
}

// The wallet panel laid out from the kit, open on its transfer page, matches its reference. A tap
// on the history tab marks that tab and shows its page in place of the transfer page's fields;
// the close button hides the panel, and the open button at the top left shows it again on the
// page it showed.
TEST(GameScreens, TheWalletPanelMatchesItsReferenceAndItsTabsAndButtonsWork)
{
    namespace screens = gamescreenstests;
    namespace W = Game::WalletLiterals;
    const std::string folder = screens::OutputFolder() + "/scene-Wallet-" + std::to_string(::getpid());
    std::string why;
    const std::string data = screens::SceneFirstContent(folder, "Wallet", why);
    ASSERT_FALSE(data.empty()) << why;
    // Screen pixels (640 x 480, y down): the panel's centre is 8 below the screen's.
    const float panelY = -8.0f;
    const float tabY = panelY + W::kTabBarY;
    const float historyX = 0.0f;
    const float closeX = W::kPanelSize[0] / 2.0f - 28.0f, closeY = panelY + W::kPanelSize[1] / 2.0f - 28.0f;
    const auto tap = [](float x, float y, const char* moment) { return std::to_string(int(320.0f + x)) + "," + std::to_string(int(240.0f - y)) + moment; };
    const screens::RoadRun road = screens::RunRoad(data, 36, { "@Wallet+8", "@Wallet+16", "@Wallet+24", "@Wallet+32" },
                                                   { "--tap", tap(historyX, tabY, "@Wallet+10"), "--tap", tap(closeX, closeY, "@Wallet+18"), "--tap",
                                                     "36,36@Wallet+26" });
    if (!road.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_EQ(road.run.status, 0) << road.run.output;
    ASSERT_EQ(road.shots.size(), 4u) << road.run.output;
    EXPECT_EQ(road.run.output.find("ArtKit: no "), std::string::npos) << road.run.output;
    EXPECT_EQ(road.run.output.find("Exception"), std::string::npos) << road.run.output;
    const imagecheck::ReferenceCheck check = imagecheck::CheckAgainstReference(road.shots[0], "Wallet", screens::OutputFolder(), imagecheck::Tolerance());
    EXPECT_TRUE(check.passed) << check.message;

    const imagecheck::Image& transfer = road.shots[0];
    const imagecheck::Image& history = road.shots[1];
    const imagecheck::Image& closed = road.shots[2];
    const imagecheck::Image& reopened = road.shots[3];
    const float pageY = panelY + W::kPageY;
    // The history tab takes the selected frame; the transfer tab gives it up; the send button
    // (on the transfer page) is gone.
    EXPECT_GT(screens::RegionChange(history, transfer, historyX, tabY, W::kTabWidth, W::kTabHeight), 20.0) << "the history tab is not marked\n" << road.run.output;
    EXPECT_GT(screens::RegionChange(history, transfer, -(W::kTabWidth + 12.0f), tabY, W::kTabWidth, W::kTabHeight), 20.0) << "the transfer tab stays marked";
    EXPECT_GT(screens::RegionChange(history, transfer, 0.0f, pageY - 40.0f, 200.0f, 44.0f), 20.0) << "the transfer page still shows";
    // Closed: the panel's middle shows the background; opened again: the history page as before.
    EXPECT_GT(screens::RegionChange(closed, history, 0.0f, tabY, 300.0f, 40.0f), 20.0) << "the panel did not close";
    EXPECT_LT(screens::RegionChange(reopened, history, 0.0f, panelY, W::kPanelSize[0] - 20.0f, W::kPanelSize[1] - 20.0f), 2.0)
        << "the panel did not open on its page";
    std::filesystem::remove_all(folder);
}
namespace gamescreenstests
{
// The share of a canvas rectangle's pixels (from the centre, y up) within tolerance of any colour
// between two (channel by channel).
double ShareBetween(const imagecheck::Image& image, float left, float bottom, float right, float top, const std::array<int, 3>& low,
                    const std::array<int, 3>& high, int tolerance)
{
    int inside = 0, count = 0;
    for (float y = bottom; y <= top; y += 1.0f)
        for (float x = left; x <= right; x += 1.0f, ++count)
        {
            const uint8_t* pixel = canvaspixels::At(image, x, y);
            bool near = true;
            for (int c = 0; c < 3; ++c)
                near = near && pixel[c] >= std::min(low[c], high[c]) - tolerance && pixel[c] <= std::max(low[c], high[c]) + tolerance;
            inside += near ? 1 : 0;
        }
    return count == 0 ? 0.0 : double(inside) / count;
}
} // namespace gamescreenstests
namespace gamescreenstests
{
// Where the kind-4 lobby draws a row (640 x 480, from the top left): the rows stand in the web
// service's order sorted by players, most first (ties keep their order), 33 pixels apart from the
// first at 197.
// The local web service's kind-4 rows ("all"), each its players and its room's name, in the
// service's order.
std::vector<std::pair<int, std::string>> Kind4Rows(const gamewebservice::GameWebServiceOptions& options)
{
    std::vector<std::pair<int, std::string>> rows;
    for (const std::string& record : gamewebservice::LobbyAnsweredRecords(GameLiterals::Lobby::kGameKindNames[4], GameLiterals::Lobby::kFilterAllA, options))
    {
        std::vector<std::string> fields;
        for (size_t at = 0; at <= record.size();)
        {
            const size_t end = std::min(record.find(',', at), record.size());
            fields.push_back(record.substr(at, end - at));
            at = end + 1;
        }
        rows.emplace_back(fields.size() > 5 ? std::atoi(fields[5].c_str()) : 0, fields.size() > 1 ? fields[1] : std::string());
    }
    return rows;
}

// A tap on the named room's row among rows in their order (640 x 480, from the top left: rows 33
// apart from the first at 197), at the moment given ("@SCENE+N"). A row below the list's view
// (which shows six) is scrolled up to its last place first: a drag of whole rows from the last
// shown row (the list follows from the drag's first step, so k + 1 steps scroll k rows, no more
// than to the list's end), and the tap a few frames after the finger lifts. Both go as one value
// of --tap, the drag before ';' (RunRoad passes it on as --drag).
std::string RowTap(const std::vector<std::pair<int, std::string>>& rows, const std::string& name, const char* moment)
{
    const int index = int(std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row.second == name; }) - rows.begin());
    const int pitch = int(Game::kLobbyRowHeight + Game::kLobbyRowSpacing);
    const int shown = int((Game::kLobbyRowsViewHeight + Game::kLobbyRowSpacing) / float(pitch));
    const int first = 197, x = 254;
    if (index < shown)
        return std::to_string(x) + "," + std::to_string(first + pitch * index) + moment;
    const int rowsScrolled = index - (shown - 1);
    const int count = int(rows.size());
    const int farthest = count * pitch - int(Game::kLobbyRowSpacing) - int(Game::kLobbyRowsViewHeight);
    const int offset = std::min(rowsScrolled * pitch, farthest);
    const std::string at(moment);
    const size_t plus = at.rfind('+');
    const int frame = std::atoi(at.c_str() + plus + 1);
    const std::string scene = at.substr(0, plus + 1);
    const int from = first + pitch * (shown - 1);
    const std::string drag = std::to_string(x) + "," + std::to_string(from) + "," + std::to_string(x) + "," + std::to_string(from - pitch * (rowsScrolled + 1)) + "," +
                             std::to_string(rowsScrolled + 1) + scene + std::to_string(frame);
    return drag + ";" + std::to_string(x) + "," + std::to_string(first + pitch * index - offset) + scene + std::to_string(frame + rowsScrolled + 4);
}

std::string Kind4RowTap(const std::string& name, const gamewebservice::GameWebServiceOptions& options, const char* moment)
{
    std::vector<std::pair<int, std::string>> rows = Kind4Rows(options);
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    return RowTap(rows, name, moment);
}

std::string Kind4RowTap(const std::string& name, int32_t port, const char* moment, int32_t newerPort)
{
    gamewebservice::GameWebServiceOptions options;
    options.roomPort = port;
    options.newerRoomPort = newerPort;
    return Kind4RowTap(name, options, moment);
}
} // namespace gamescreenstests

namespace gamescreenstests
{
// Room 3's road (640 x 480, from the top left): the kind-4 lobby's dealer row (nobody seated, so
// it sorts last, below the rows of other rooms), the wallet's open button below the balance and
// the panel's close button, seat index 0's free-seat button, then the bet panel's 1,000 chip and
// its send button (the panel at the lower right while the bet's countdown runs).
constexpr const char* kRoom3ChipTap = "443,345@CardRoom3+75";
constexpr const char* kRoom3SendTap = "434,373@CardRoom3+80";
constexpr int32_t kRoom3TappedSeat = 0;
// The round (from 0) whose bet carries a side bet beside its main one: after the main bet's chip,
// a tap on the seat's side pile and the 1,000 chip again.
constexpr int kRoom3SideBetRound = 2;
constexpr int64_t kRoom3SideBet = 1000;

// The colour most of a picture's opaque pixels have (each channel to a step of 16): for a card
// face, its ground.
std::array<int, 3> MainColour(const imagecheck::Image& picture)
{
    std::map<std::array<int, 3>, int> counts;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (const uint8_t* p = picture.Pixel(x, y); p[3] == 255)
                ++counts[{ p[0] / 16, p[1] / 16, p[2] / 16 }];
    std::array<int, 3> most{};
    int best = 0;
    for (const auto& [colour, count] : counts)
        if (count > best)
        {
            best = count;
            most = colour;
        }
    return { most[0] * 16 + 8, most[1] * 16 + 8, most[2] * 16 + 8 };
}

// How many pixels of a canvas rectangle (centre from the canvas's centre, y up) are within 12 of
// the colour on every channel.
int PixelsOfColour(const imagecheck::Image& shot, float x, float y, float width, float height, const std::array<int, 3>& colour)
{
    int found = 0;
    for (float py = y - height / 2.0f; py <= y + height / 2.0f; py += 1.0f)
        for (float px = x - width / 2.0f; px <= x + width / 2.0f; px += 1.0f)
        {
            const uint8_t* p = canvaspixels::At(shot, px, py);
            if (std::abs(p[0] - colour[0]) <= 12 && std::abs(p[1] - colour[1]) <= 12 && std::abs(p[2] - colour[2]) <= 12)
                ++found;
        }
    return found;
}
} // namespace gamescreenstests

// The road into room 3 and five of its rounds: the home screen's kind-4 tile opens the kind-4
// lobby, whose dealer row joins its room on the older server; the room's details answer the
// join's announce and take the lobby through the loading scene to room 3's scene, with the row's
// stakes as the bet limits. The wallet's own open button shows the wallet panel over the room,
// its balance the local player's amount as the summary load wrote it (the account's start
// balance, "10,000"), and its close button hides it. A tap on a free seat takes it (the server seats the
// player and opens the bet's countdown, which opens the bet panel); the 1,000 chip and the send
// button bet, and the table deals the first cards, the player's face in the seat's card row.
// Each round the player ends his turn (in the second and fourth first drawing a card), the bots
// and the house play, the round settles, and ending the turn once more opens the next round's
// bets. The server's record of every round adds up with the ledger.
TEST(GameScreens, TheKind4LobbysDealerRowLeadsIntoRoom3WhereFiveRoundsArePlayedAndSettled)
{
    namespace screens = gamescreenstests;
    namespace L = Game::RoomLiterals;
    namespace W = Game::WalletLiterals;
    using gameserver::ThirdRoomTable;
    ASSERT_TRUE(access((screens::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    const gameserver::GameServerOptions options = screens::RoadServerOptions(gamewebservice::kDealerRoom);
    gameserver::GameServer server(options);
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    const gamewebservice::GameWebServiceOptions webOptions = screens::ServedRoomsWebOptions(server, false);
    // The wallet's open button (its corner offset from the canvas's upper right) and the panel's
    // close button (its corner 28 in from the panel's upper right), by their centres.
    const float openX = 320.0f + Game::kRoom3WalletOpener[0] - Game::kRoom3WalletOpener[2] / 2.0f;
    const float openY = 240.0f + Game::kRoom3WalletOpener[1] - Game::kRoom3WalletOpener[2] / 2.0f;
    const float panelY = -8.0f;
    const float closeX = W::kPanelSize[0] / 2.0f - 28.0f - 18.0f, closeY = panelY + W::kPanelSize[1] / 2.0f - 28.0f - 18.0f;
    const float* seat = Game::kRoom3SeatPlaces[screens::kRoom3TappedSeat];
    const float buttonsY = -240.0f + Game::kRoom3TurnButtonsY;
    const std::array<float, 2> sidePile = Game::Room3SidePilePlace(screens::kRoom3TappedSeat);
    std::vector<std::string> arguments = {
        "--game-server", "127.0.0.1:" + std::to_string(server.LegacyPort()), "--tap", std::string(screens::kKind4TileTap) + screens::kHomeMoment, "--tap",
        screens::Kind4RowTap(gamewebservice::kDealerRoom, webOptions, "@Lobby+20"), "--snapshot-at", "Lobby+20", "--tap", screens::TapAt(openX, openY, "@CardRoom3+30"), "--tap",
        screens::TapAt(closeX, closeY, "@CardRoom3+40"), "--tap", screens::TapAt(seat[0], seat[1], "@CardRoom3+45"), "--tap", screens::kRoom3ChipTap, "--tap",
        screens::kRoom3SendTap,
        // The row's list, the wallet's summary (the panel asks for it as it opens, and shows the
        // balance with the answer's lines), the seat's countdown (which opens the bet panel),
        // then the bet's deal.
        "--hold", std::string(gamewebservice::kDealerRoom) + screens::kLobbyRowsHold, "--hold", "Pending 0@CardRoom3+31", "--hold",
        std::string(Game::Room3Literals::kLogPrefix) + L::kRoomCmdBetCountdown + "@CardRoom3+46", "--hold",
        std::string(Game::Room3Literals::kLogPrefix) + L::kRoomCmdDealCards + "@CardRoom3+81" };
    // Each request's wait (the seat, a bet, a draw, the end of a turn) stands the Player's count
    // still until the overlay has gone.
    auto waitForAnswer = [&arguments](int tapFrame) { screens::WaitForAnswer(arguments, "CardRoom3", tapFrame); };
    waitForAnswer(45);
    waitForAnswer(80);
    // Each round from its deal (frame d): the opening cards land (eight seats, 0.3 s apart), the
    // turn ends (after a draw in rounds 2 and 4), the result shows while the winner's banner
    // fades, then the next round opens ("Round n" on the table) and takes its 1,000 chip bet.
    // The room's scene loads after about 95 frames of the home screen, the lobby and the loading.
    constexpr int kRounds = 5, kFirstDeal = 81, kRoundFrames = 110, kSceneFrame = 110;
    auto at = [](int frame) { return "@CardRoom3+" + std::to_string(frame); };
    for (int round = 0; round < kRounds; ++round)
    {
        const int d = kFirstDeal + round * kRoundFrames;
        if (round % 2 == 1)
        {
            arguments.insert(arguments.end(), { "--tap", screens::TapAt(Game::kRoom3TurnButtonsX[0], buttonsY, at(d + 28).c_str()) });
            waitForAnswer(d + 28);
        }
        arguments.insert(arguments.end(), { "--tap", screens::TapAt(Game::kRoom3TurnButtonsX[1], buttonsY, at(d + 34).c_str()) });
        waitForAnswer(d + 34);
        // The first round's result is photographed: its frames count from the stand's answer
        // (the house's draws and the payouts come in one batch), however late a loaded server sends it.
        if (round == 0)
            arguments.insert(arguments.end(), { "--hold", std::string(Game::Room3Literals::kLogPrefix) + L::kRoomCmdWinner + at(d + 36) });
        if (round + 1 == kRounds)
            break;
        arguments.insert(arguments.end(), { "--tap", screens::TapAt(Game::kRoom3TurnButtonsX[1], buttonsY, at(d + 92).c_str()), "--hold",
                                            std::string(Game::Room3Literals::kRoundTextPrefix) + std::to_string(round + 2) + at(d + 93), "--tap",
                                            std::string(screens::kRoom3ChipTap).substr(0, 7) + at(d + 100) });
        if (round + 1 == screens::kRoom3SideBetRound)
            arguments.insert(arguments.end(), { "--tap", screens::TapAt(sidePile[0], sidePile[1], at(d + 102).c_str()), "--tap",
                                                std::string(screens::kRoom3ChipTap).substr(0, 7) + at(d + 103) });
        arguments.insert(arguments.end(), { "--tap", std::string(screens::kRoom3SendTap).substr(0, 7) + at(d + 105) });
        waitForAnswer(d + 105);
    }
    const int lastDeal = kFirstDeal + (kRounds - 1) * kRoundFrames;
    const std::string snapshots = screens::OutputFolder() + "/room3-road-" + std::to_string(::getpid());
    std::filesystem::remove_all(snapshots);
    arguments.insert(arguments.end(), { "--snapshot-every", "10", snapshots });
    const screens::RoadRun road = screens::RunRoad(screens::RoadContent(), kSceneFrame + lastDeal + 70,
                                                   { "@CardRoom3+8", "@CardRoom3+36", "@CardRoom3+110", at(kFirstDeal + 60) }, arguments, nullptr, webOptions);
    screens::WaitForThePlayerHeard(server);
    const auto records = server.GameRecords("ANN");
    const std::vector<ThirdRoomTable::RoundRecord> rounds = server.ThirdRoomRounds(gamewebservice::kDealerRoom);
    const int64_t annBalance = server.Balance("ANN");
    const std::vector<int64_t> balances = server.BalanceHistory("ANN");
    server.Stop();
    if (!road.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_EQ(road.run.status, 0) << road.run.output;
    ASSERT_EQ(road.shots.size(), 4u) << "room 3 was not reached\n" << road.run.output;
    EXPECT_EQ(road.run.output.find("Exception"), std::string::npos) << road.run.output;
    // Every chip of the five rounds went back to the pool that spawned it, or went when no pool
    // did (the payouts' thrown clones): a pool refuses a chip it did not spawn with a warning, and
    // the chip stays on the felt.
    screens::ExpectNoPoolRefused(road.run.output);

    // The seat and the five bets reached the server with the player's name, seat number and amount.
    const auto seats = gameserver::CommandRecords(records, L::kRoomActSitDown);
    ASSERT_EQ(seats.size(), 1u) << road.run.output;
    EXPECT_EQ(seats[0].params.at(L::kParamSeatNumber), std::to_string(screens::kRoom3TappedSeat + 1));
    EXPECT_EQ(seats[0].params.at(L::kParamPlayerName), "ANN");
    const auto bets = gameserver::CommandRecords(records, L::kRoomActPlaceBet);
    ASSERT_EQ(bets.size(), size_t(kRounds)) << road.run.output;
    for (size_t b = 0; b < bets.size(); ++b)
    {
        const auto& bet = bets[b];
        EXPECT_EQ(bet.params.at(L::kParamSeatNumber), std::to_string(screens::kRoom3TappedSeat + 1));
        EXPECT_EQ(std::stod(bet.params.at(L::kParamBetAmount)), 1000.0);
        // The side pile's chip went with the bet of its round, and no other bet carries one.
        EXPECT_EQ(std::stod(bet.params.at(L::kParamSideBetAmount)), b == size_t(screens::kRoom3SideBetRound) ? double(screens::kRoom3SideBet) : 0.0)
            << "bet " << b;
    }
    EXPECT_EQ(gameserver::CommandRecords(records, L::kRoomActTurnAction).size(), 2u) << "the draws of rounds 2 and 4";

    // Every round settled: the player's bet left his chips at the table and its payout came back,
    // each round starting from the last one's chips and paying what the rules give his and the
    // house's cards; the house gained what the seats lost, no more, no less.
    ASSERT_EQ(rounds.size(), size_t(kRounds)) << road.run.output;
    auto dealerCards = [](const std::vector<int32_t>& codes) {
        std::vector<gameserver::Card> cards;
        for (int32_t code : codes)
            cards.push_back(gameserver::MakeCard((code % 13 + 12) % 13, code / 13));
        return cards;
    };
    int64_t chips = std::min(ThirdRoomTable::kBuyIn, gameserver::Ledger::kDefaultBalance);
    EXPECT_EQ(annBalance, gameserver::Ledger::kDefaultBalance - chips) << "the seat took its buy-in from the ledger";
    for (const ThirdRoomTable::RoundRecord& r : rounds)
    {
        SCOPED_TRACE("round " + std::to_string(r.round));
        const auto own = std::find_if(r.seats.begin(), r.seats.end(), [](const auto& s) { return s.account == "ANN"; });
        ASSERT_NE(own, r.seats.end());
        EXPECT_EQ(own->bet, 1000);
        // The round's settlement counts the side bet: its stake leaves the chips and what it
        // pays (even money on a pair of first cards) comes back with the main bet's payout.
        EXPECT_EQ(own->side, &r - rounds.data() == screens::kRoom3SideBetRound ? screens::kRoom3SideBet : 0);
        EXPECT_EQ(own->chipsBefore, chips);
        EXPECT_EQ(own->chipsAfter, own->chipsBefore - own->bet - own->side + own->paid + own->sidePaid);
        EXPECT_GE(own->cards.size(), 2u);
        int64_t lost = 0;
        for (const ThirdRoomTable::SeatResult& s : r.seats)
        {
            EXPECT_EQ(s.paid, gameserver::TwentyOneRules::Payout(dealerCards(s.cards), dealerCards(r.houseCards), s.bet)) << s.account;
            EXPECT_EQ(s.sidePaid, ThirdRoomTable::SidePayout(dealerCards(s.cards), s.side)) << s.account;
            lost += s.bet + s.side - s.paid - s.sidePaid;
        }
        EXPECT_EQ(r.houseAfter - r.houseBefore, lost) << "a chip was lost or made";
        chips = own->chipsAfter;
    }

    // The wallet's balance: "10,000" on its plate, where the wallet scene's own reference (no
    // service, no amount) shows "0".
    const int plateX = 320 - 70, plateY = 240 - int(panelY + W::kBalanceY) - 14;
    const imagecheck::Image balancePlate = imagecheck::Region(road.shots[1], plateX, plateY, 176, 28);
    const imagecheck::ReferenceCheck check = imagecheck::CheckAgainstReference(balancePlate, "Room3WalletBalance", screens::OutputFolder(), imagecheck::Tolerance());
    EXPECT_TRUE(check.passed) << check.message;
    imagecheck::Image walletScene;
    ASSERT_TRUE(imagecheck::ReadPng(imagecheck::ContentFolder() + "/Reference/Wallet.png", walletScene));
    EXPECT_FALSE(imagecheck::Compare(balancePlate, imagecheck::Region(walletScene, plateX, plateY, 176, 28), imagecheck::Tolerance()).Passed(imagecheck::Tolerance()));
    // Closed again, the room shows where the panel was.
    EXPECT_LT(screens::RegionChange(road.shots[2], road.shots[0], 150.0f, 110.0f, 80.0f, 30.0f), 8.0) << "the wallet panel stayed open";

    // The first dealt face's ground (the kit's own colour of the card the table dealt the player)
    // in the seat's card row, which showed none of it before.
    ContentArtKit kit;
    ASSERT_TRUE(imagecheck::ReadProjectKit(kit, &why)) << why;
    imagecheck::Image face;
    const auto firstOwn = std::find_if(rounds[0].seats.begin(), rounds[0].seats.end(), [](const auto& s) { return s.account == "ANN"; });
    const int32_t code = firstOwn->cards[0];
    ASSERT_TRUE(imagecheck::RasteriseKitSprite(kit, Game::Kit::CardPath(code / 13 + 1, code % 13 + 1), face, &why)) << why;
    const std::array<int, 3> ground = screens::MainColour(face);
    const OrvexEngine::Vector3 row = Game::Room3CardRowPlace(screens::kRoom3TappedSeat);
    const float rowX = seat[0] + row.x + Game::kRoom3RowFirstCardX, rowY = seat[1] + row.y;
    EXPECT_EQ(screens::PixelsOfColour(road.shots[0], rowX, rowY, 100.0f, 40.0f, ground), 0) << "the card row shows the face's colour before the deal";
    EXPECT_GT(screens::PixelsOfColour(road.shots[2], rowX, rowY, 100.0f, 40.0f, ground), 100) << "no dealt face in the seat's card row\n" << road.run.output;
    // The first round's result: the seats' hands, stacks and payouts with the winner's banner,
    // and the house's cards (the chips thrown about the felt land at random places: they stay out).
    const imagecheck::ReferenceCheck result =
        imagecheck::CheckAgainstReference(imagecheck::Region(road.shots[3], 0, 228, 640, 252), "Room3Result", screens::OutputFolder(), imagecheck::Tolerance());
    EXPECT_TRUE(result.passed) << result.message;
    const imagecheck::ReferenceCheck house =
        imagecheck::CheckAgainstReference(imagecheck::Region(road.shots[3], 224, 112, 192, 50), "Room3ResultHouse", screens::OutputFolder(), imagecheck::Tolerance());
    EXPECT_TRUE(house.passed) << house.message;
    // Every winner banner draws its gold line over its plate, the later rounds' as the first's
    // (the road's rounds show two at least).
    const std::vector<screens::Snapshot> shots = screens::ReadSnapshots(snapshots);
    screens::ExpectTextsOnTheScreen(shots);
    screens::ExpectPlayerNamesPlain(shots);
    // The lobby on the way listed the rooms the game server runs, the room's table with the bots
    // seated there.
    screens::ExpectLobbyRowsOfTheServersRooms(shots, options, webOptions, 4);
    // The wallet opens as a window over the table and hides what lies under it: the table's
    // texts behind it are not read.
    screens::TextsCrowding crowding;
    crowding.covering.push_back(std::string("/") + Game::WalletLiterals::kScenePanel);
    screens::ExpectTextsUncrowded(shots, crowding);
    // Each seat's payout figure says what it is ("2,000 won"): bare, it read as nothing.
    screens::ExpectSeatPopupFiguresCaptioned(shots, "PayoutPopup");
    // A bust seat's word stands above its cards, not over them.
    EXPECT_GT(screens::ExpectSeatMarksOffOwnCards(shots, "Bust", { "CardRow" }), 0u) << "no bust word came to rest";
    // The room deals no numbered hands: the header follows the ledger through the buy-in; the
    // room's own line shows the ledger's balance as the room opens, then the seat's chips (each
    // round's, less its bet once placed, and as the round left them).
    screens::ExpectHeaderFollowsLedger(shots, balances);
    const std::string canvas = std::string("/") + Game::kRoom3CanvasName + "/";
    // Each seat's won figure and its caption read on their badge (the figure was dark on a red pill).
    EXPECT_GT(screens::ExpectTextsContrastWithTheirPlates(shots, canvas + "Table/Seat[0-9]/PayoutPopup/" + Game::kRoom3PayoutBadge + "/Text(/Caption)?", 100), 0u)
        << "no won badge read";
    screens::ExpectHeaderFollowsLedger(shots, screens::SeatLineHistory(gameserver::Ledger::kDefaultBalance, rounds, "ANN"), canvas + "Balance/Amount");
    // Every seat's plate follows its chips through the rounds, as the own line does (the plates
    // kept the chips each player brought to the table through every round).
    for (const ThirdRoomTable::SeatResult& s : rounds[0].seats)
    {
        SCOPED_TRACE(s.account);
        screens::ExpectHeaderFollowsLedger(shots, screens::SeatLineHistory(s.chipsBefore, rounds, s.account),
                                           canvas + "Table/Seat" + std::to_string(s.seat - 1) + "/Player/Amount", true);
    }
    // A seat's chips leave its figure for the felt as its bet is placed: while a round's bet
    // stack stands by a seat, the seat's plate (and the own line, for the player's seat) no
    // longer shows the chips it had before that bet, and shows them less the bet (and the side
    // bet) at least once over the road. The figures only dropped when the round was paid.
    {
        const std::regex roundText("Round ([0-9]+)");
        size_t dropped = 0;
        for (const screens::Snapshot& shot : shots)
        {
            std::smatch number;
            const std::string roundLine = shot.Text(canvas + "Table/Round");
            if (!std::regex_match(roundLine, number, roundText))
                continue;
            const auto round = std::find_if(rounds.begin(), rounds.end(), [&](const auto& r) { return r.round == std::stoi(number[1].str()); });
            if (round == rounds.end())
                continue;
            for (const ThirdRoomTable::SeatResult& s : round->seats)
            {
                const std::string seatPath = canvas + "Table/Seat" + std::to_string(s.seat - 1);
                if (shot.rects.count(seatPath + "/Bet") == 0 || screens::LabelAmount(shot.Text(seatPath + "/Bet/Amount/Text")) != s.bet)
                    continue;
                std::vector<std::string> figures = { seatPath + "/Player/Amount" };
                if (s.account == "ANN")
                    figures.push_back(canvas + "Balance/Amount");
                for (const std::string& figure : figures)
                {
                    const std::string text = shot.Text(figure);
                    const int64_t shown = screens::LabelAmount(text.substr(0, text.find(' ')));
                    EXPECT_NE(shown, s.chipsBefore) << "frame " << shot.frame << ": " << figure << " shows " << text << " while round " << round->round
                                                    << "'s bet of " << s.bet << " lies on the felt";
                    dropped += shown == s.chipsBefore - s.bet - s.side ? 1 : 0;
                }
            }
        }
        EXPECT_GT(dropped, 0u) << "no seat's figure showed its chips less the bet on the felt";
    }
    // The pot's plate shows only with a figure, and no bare "0" (the paid-out pot stood over the
    // felt after every round).
    {
        int pots = 0;
        for (const screens::Snapshot& shot : shots)
        {
            const std::string pot = shot.Text(canvas + "Table/Pot/Amount");
            pots += pot.empty() ? 0 : 1;
            EXPECT_NE(pot, "0") << "frame " << shot.frame << ": a bare 0 in the pot";
            if (shot.rects.count(canvas + "Table/Pot") != 0)
            {
                EXPECT_FALSE(pot.empty()) << "frame " << shot.frame << ": the pot's plate drawn empty";
            }
        }
        EXPECT_GT(pots, 0) << "no pot figure showed";
    }
    // A "won" badge reads what its seat gained in a round, the stake it got back left out (a push
    // gains nothing and shows none); the house's reads what the house gained over the round.
    {
        constexpr int kHouseIndex = 3; // the house sits at the server's seat 4
        std::map<int, std::set<int64_t>> gains;
        for (const ThirdRoomTable::RoundRecord& r : rounds)
        {
            // Each bet is settled by its own outcome: the badge reads what the paid bets gained,
            // a lost one's stake collected apart.
            for (const ThirdRoomTable::SeatResult& s : r.seats)
                if (const int64_t gain = (s.paid > 0 ? s.paid - s.bet : 0) + (s.sidePaid > 0 ? s.sidePaid - s.side : 0); gain > 0)
                    gains[s.seat - 1].insert(gain);
            if (r.houseAfter > r.houseBefore)
                gains[kHouseIndex].insert(r.houseAfter - r.houseBefore);
        }
        const std::regex figure(".*/Table/Seat([0-9]+)/PayoutPopup/.*");
        size_t read = 0;
        for (const screens::Snapshot& shot : shots)
            for (const auto& [path, text] : shot.texts)
            {
                std::smatch parts;
                if (!std::regex_match(path, parts, figure) || path.find("/Caption") != std::string::npos || text.empty())
                    continue;
                ++read;
                const int seatIndex = std::stoi(parts[1].str());
                EXPECT_EQ(gains[seatIndex].count(screens::LabelAmount(text)), 1u)
                    << "frame " << shot.frame << ": seat " << seatIndex << " reads \"" << text << "\" won, no round's gain of that seat";
            }
        EXPECT_GT(read, 0u) << "no won badge showed";
    }
    // The house's plate stands over the table in every snapshot of the room, the rounds' ends
    // among them (the table sends its round-end reply as the next round's bets open): its name,
    // and from the first balances on the house's bank as the ledger had it as a round began or
    // ended; the table seats the house there, so the plate holds no invitation to sit in its place
    // at any moment. The round's end emptied the plate and hid it, and the table went on without
    // its dealer.
    {
        EXPECT_NE(road.run.output.find(std::string(Game::Room3Literals::kLogPrefix) + L::kRoomCmdRoundOver), std::string::npos)
            << "no round-end reply reached the room";
        const std::string house = canvas + "Table/Seat" + std::to_string(Game::RoomController3::DealerSeat) + "/Player";
        std::set<int64_t> banks = { rounds[0].houseBefore };
        for (const ThirdRoomTable::RoundRecord& r : rounds)
            banks.insert(r.houseAfter);
        size_t inRoom = 0;
        bool told = false;
        for (const screens::Snapshot& shot : shots)
        {
            if (shot.rects.count(canvas + "Table/Round") == 0)
                continue;
            ++inRoom;
            EXPECT_EQ(shot.rects.count(house), 1u) << "frame " << shot.frame << ": the house's plate is not drawn";
            EXPECT_EQ(shot.Text(house + "/Name"), "Dealer") << "frame " << shot.frame;
            const std::string seat = canvas + "Table/Seat" + std::to_string(Game::RoomController3::DealerSeat) + "/";
            const auto invitation = [&seat](const std::string& path) { return path.rfind(seat, 0) == 0 && path.find(Game::Room1Literals::kSeatMarker) != std::string::npos; };
            for (const auto& [path, box] : shot.graphics)
                EXPECT_FALSE(invitation(path)) << "frame " << shot.frame << ": " << path << " invites the player to the house's seat";
            for (const auto& [path, text] : shot.texts)
                EXPECT_FALSE(invitation(path) && !text.empty()) << "frame " << shot.frame << ": \"" << text << "\" invites the player to the house's seat";
            const std::string bank = shot.Text(house + "/Amount");
            if (bank.empty())
            {
                EXPECT_FALSE(told) << "frame " << shot.frame << ": the house's bank went from its plate";
                continue;
            }
            told = true;
            EXPECT_EQ(banks.count(screens::LabelAmount(bank.substr(0, bank.find(' ')))), 1u)
                << "frame " << shot.frame << ": the house's plate reads \"" << bank << "\", no bank of the house's in the ledger";
        }
        EXPECT_GT(inRoom, 0u) << "no snapshot shows the room's table";
        EXPECT_TRUE(told) << "the house's bank never showed";
    }
    // Every dealt card of every seat stays on the screen as its row grows (the right end seats'
    // third cards ran off the screen's edge), a margin short of its edges (the left end seat's
    // first card touched the left one).
    EXPECT_GT(screens::ExpectGraphicsOnTheScreen(shots, canvas + "Table/Seat[0-9]/CardRow/Placed[0-9]+"), 0) << "no dealt card showed";
    std::vector<std::string> cardRows;
    for (int i = 0; i < Game::kRoom3SeatCount; ++i)
        cardRows.push_back(canvas + "Table/Seat" + std::to_string(i) + "/CardRow");
    EXPECT_GT(screens::ExpectClearOfTheScreenEdges(shots, cardRows, 6), 0u) << "no dealt card showed";
    // The house's cards (seat 3) lie on the felt, as the players' do (they lay above it, over the rim).
    screens::ExpectLaidOnTheFelt(shots, canvas + "Felt", canvas + "Table/Seat3/CardRow/Placed[0-9]+");
    // The chips the bets throw onto the felt, the side bet's too, land clear of the round's line,
    // the pot and its figure, the plates and the dealt cards (the bottom seat's lay over the pot
    // and the line, the side bet's over the pot).
    {
        std::vector<std::string> covered = { canvas + "Table/Round", canvas + "Table/Pot" };
        for (int i = 0; i < Game::kRoom3SeatCount; ++i)
            for (const char* part : { "/Player", "/CardRow/" })
                covered.push_back(canvas + "Table/Seat" + std::to_string(i) + part);
        screens::ExpectLyingClearOf(shots, "/Chips/", canvas + "Felt", covered);
        // The side bet reached the table: its round shows the seat's side stack with its amount.
        const std::string ownSide = canvas + "Table/Seat" + std::to_string(screens::kRoom3TappedSeat) + "/Side";
        const bool sideShown = std::any_of(shots.begin(), shots.end(), [&ownSide](const screens::Snapshot& shot) {
            return shot.rects.count(ownSide) != 0 && std::any_of(shot.texts.begin(), shot.texts.end(), [&ownSide](const auto& t) {
                       return t.first.rfind(ownSide + "/", 0) == 0 && screens::LabelAmount(t.second) == screens::kRoom3SideBet;
                   });
        });
        EXPECT_TRUE(sideShown) << "no snapshot shows the seat's side stack with the side bet";
        // Every side stack says which bet it holds, its caption beside its figure within its plate:
        // beside the main stack, a second bare figure told nothing of what it was.
        const std::regex sideFigure(".*/Table/Seat([0-9])/Side/Amount/Text");
        for (const screens::Snapshot& shot : shots)
            for (const auto& [path, text] : shot.texts)
            {
                std::smatch parts;
                if (!std::regex_match(path, parts, sideFigure) || text.empty() || shot.rects.count(path) == 0)
                    continue;
                const std::string side = canvas + "Table/Seat" + parts[1].str() + "/Side";
                EXPECT_EQ(shot.Text(side + "/Caption"), "Pair") << "frame " << shot.frame << ": " << side << " shows \"" << text << "\" uncaptioned";
            }
        screens::ExpectTextsInsidePlate(shots, ownSide, { ownSide + "/Amount/Text", ownSide + "/Caption" });
    }
    // What cannot act or say anything is not drawn: a turn clock with no count in it, a seat's
    // chips caption with no figure before it (the house's before the first balances).
    // Nor does a seat place nobody can take invite anybody: the upper side seats (1 and 2), which
    // the table offers to nobody, showed "Sit here" through the whole road.
    screens::ExpectNothingDrawnAt(shots, { canvas + "Table/Seat[0-9]/Acting", canvas + "Table/Seat[12]/.*" });
    // The side pile shows with its figure under it, what it holds captioned ("Pair bet 0"): a
    // bare "+" beside the main pile told nothing of what it was for.
    {
        const std::regex sidePile(".*/Table/BetPiles/SidePile([0-9])");
        size_t sides = 0;
        for (const screens::Snapshot& shot : shots)
            for (const auto& [path, box] : shot.graphics)
            {
                std::smatch parts;
                if (!std::regex_match(path, parts, sidePile))
                    continue;
                ++sides;
                const std::string figure = shot.Text(canvas + "Table/BetPiles/SideFigure" + parts[1].str());
                const size_t space = figure.rfind(' ');
                EXPECT_TRUE(space != std::string::npos && space > 0 && screens::LabelAmount(figure.substr(space + 1)) >= 0)
                    << "frame " << shot.frame << ": " << path << " shows \"" << figure << "\", no captioned figure";
            }
        EXPECT_GT(sides, 0u) << "the side pile never showed";
    }
    // The piles and the side figure lie clear of the plates, the cards, the pot and the round's line.
    screens::ExpectLyingClearOf(shots, "/Table/BetPiles/", canvas + "Felt", { canvas + "Table/Round", canvas + "Table/Pot" });
    {
        std::vector<std::string> piles, parts;
        for (int i = 0; i < Game::kRoom3SeatCount; ++i)
        {
            for (const char* pile : { "MainPile", "SidePile", "SideFigure" })
                piles.push_back(canvas + "Table/BetPiles/" + pile + std::to_string(i));
            for (const char* part : { "/Player", "/CardRow", "/Bet", "/Side" })
                parts.push_back(canvas + "Table/Seat" + std::to_string(i) + part);
        }
        screens::ExpectApart(shots, piles, parts);
    }
    EXPECT_GT(screens::ExpectCaptionsWithFigures(shots, canvas + "Table/Seat[0-9]/Player/Amount"), 0u);
    // The bet's pile and its area marker show while the bet panel asks for the bet, and go with
    // it: left on the felt through the round, the pile stood as a control with nothing to do.
    {
        size_t asked = 0;
        for (const screens::Snapshot& shot : shots)
        {
            if (shot.rects.count(canvas + "BetPanel") != 0)
            {
                ++asked;
                continue;
            }
            for (const auto& [path, box] : shot.graphics)
                EXPECT_NE(path.rfind(canvas + "Table/BetPiles/", 0), 0u) << "frame " << shot.frame << ": " << path << " (" << screens::RectText(box) << ") drawn with no bet asked for";
        }
        EXPECT_GT(asked, 0u) << "the bet panel never showed";
    }
    // The info line scrolls through its bubble's mask, whose plate leaves the chat line and the
    // sound switch clear; the own line leaves the turn buttons beside it clear.
    EXPECT_GE(screens::ExpectTickerScrolls(shots, canvas + "InfoBubble"), 2u) << "the info line never showed";
    // It runs in from the right, its start first: the other way its start was the part always cut
    // off at the bubble's edge.
    EXPECT_GT(screens::ExpectTickerRunsLeftward(shots, canvas + "InfoBubble"), 0u);
    // The info line names the bet limits as the limit lines write them ("0.1K", not "100" beside
    // "Minimum bet 0.1K").
    EXPECT_GT(screens::ExpectOneFormPerAmount(shots, { canvas + "MinBet", canvas + "MaxBet" }, { canvas + "InfoBubble/Viewport/Text" }), 0u)
        << "no snapshot shows the limits beside the info line";
    // Whenever its field shows, part of its line is in view (it scrolls within its field): passes
    // measured from the field's world place left it standing empty for most of each pass.
    EXPECT_GT(screens::ExpectTickerNeverEmpty(shots, canvas + "InfoBubble", canvas + "InfoBubble/Viewport/Text", int(Game::BubbleView::kInView)), 0u) << "the info line's field never showed";
    screens::ExpectApart(shots, { canvas + "InfoBubble" }, { canvas + "ChatPanel/QuickChat", canvas + "ChatPanel/Send", canvas + Game::Room1Literals::kButtonNames[1], canvas + "Balance" });
    screens::ExpectApart(shots, { canvas + "Own" }, { canvas + "TurnAction", canvas + "EndTurn", canvas + "LeaveSeat" });
    // The own line shows her figure under her name, both within its plate (it once showed the
    // name alone, the figure at the other end of the screen).
    screens::ExpectTextsInsidePlate(shots, canvas + "Own", { canvas + "Own/Name", canvas + "Balance/Amount" });
    for (const screens::Snapshot& shot : shots)
        if (!shot.Text(canvas + "Own/Name").empty())
        {
            EXPECT_GE(screens::LabelAmount(shot.Text(canvas + "Balance/Amount")), 0) << "frame " << shot.frame << ": the own line shows no figure";
        }
    std::vector<std::string> plates;
    for (int i = 0; i < Game::kRoom3SeatCount; ++i)
        plates.push_back(canvas + "Table/Seat" + std::to_string(i) + "/Player");
    // No seat's bet stacks lie over a plate either (the end seats' main stacks lay over their own
    // plates' chips captions).
    std::vector<std::string> stacks;
    for (int i = 0; i < Game::kRoom3SeatCount; ++i)
        for (const char* stack : { "/Bet", "/Side" })
            stacks.push_back(canvas + "Table/Seat" + std::to_string(i) + stack);
    screens::ExpectApart(shots, stacks, plates);
    // Nor under a dealt card, the seat's own or another's (the bottom seat's main stack lay under
    // its first card): every graphic of every card row stays off every shown stack.
    size_t stacksBesideCards = 0;
    for (const screens::Snapshot& shot : shots)
        for (const std::string& stack : stacks)
        {
            const auto shown = shot.rects.find(stack);
            if (shown == shot.rects.end())
                continue;
            for (const auto& [path, rect] : shot.graphics)
                if (path.rfind(canvas + "Table/Seat", 0) == 0 && path.find("/CardRow/") != std::string::npos)
                {
                    ++stacksBesideCards;
                    EXPECT_FALSE(screens::RectsOverlap(shown->second, rect))
                        << "frame " << shot.frame << ": " << stack << " (" << screens::RectText(shown->second) << ") lies under " << path << " ("
                        << screens::RectText(rect) << ")";
                }
        }
    EXPECT_GT(stacksBesideCards, 0u) << "no snapshot shows a bet stack and a dealt card";
    // Closing the wallet shows the interface's avatar (its ring and badge) in the upper left
    // corner again: the chat line and the room's info and limit lines stand clear of it.
    screens::ExpectApart(shots, { "/Interface/Avatar/Ring", "/Interface/Avatar/Banner/HeaderBadge" },
                         { canvas + "ChatPanel/QuickChat", canvas + "ChatPanel/Send", canvas + "RoomInfo", canvas + "MinBet", canvas + "MaxBet" });
    screens::ExpectApart(shots, { canvas + "RoomInfo", canvas + "MinBet", canvas + "MaxBet" }, { canvas + "ChatPanel/QuickChat", canvas + "Table/Seat3/Player" });
    // A request's wait (the seat, a bet, a draw, the end of a turn) ends with its answer, which
    // takes the overlay away; outside those waits it never stays over the room's table.
    screens::ExpectOverlayGoesWithAnswers(shots, road.run.output, canvas + "Table/Round");
    EXPECT_GE(screens::ExpectBannerLinesDrawn(shots, "/Winner/" + std::string(Game::Room3Literals::kWinnerTextChild),
                                              screens::ColourBytes(Game::Kit::kGold.r, Game::Kit::kGold.g, Game::Kit::kGold.b)),
              2u);
    if (!HasFailure())
        std::filesystem::remove_all(snapshots);
}

namespace gamescreenstests
{
std::string NameOrderRowTap(const char* room, const gamewebservice::GameWebServiceOptions& options, const char* moment)
{
    std::vector<std::pair<int, std::string>> rows = Kind4Rows(options);
    const auto lower = [](const std::string& text) {
        std::string folded = text;
        for (char& c : folded)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return folded;
    };
    std::stable_sort(rows.begin(), rows.end(), [&lower](const auto& a, const auto& b) { return lower(a.second) < lower(b.second); });
    return RowTap(rows, room, moment);
}

// The dealer road: the kind-4 lobby's dealer row in name order, then the dealer room's table screen.
// The dealer road's pace: bots that answer at once and a short pause between hands, so that
// the road's hands come in few frames (the dealer's clock is the Player's game clock: a pause of
// 700 ms is seven of its frames at any speed of the machine).
constexpr uint64_t kDealerSeed = 2;
constexpr int64_t kDealerBotDelayMs = 60;
constexpr int64_t kDealerHandPauseMs = 700;
// A hand shown down keeps its pots on the table this long before the payout (and an all-in hand
// deals a street a pause): long enough for the pot's pile to land and its badge to count up, and
// for the settled badge to stand through a snapshot's interval (kDealerSnapshotEvery frames).
constexpr int64_t kDealerShowdownPauseMs = 4000;
// The run's real-time bound: the road usually ends with its leave well before it.
constexpr const char* kDealerRoadSeconds = "180";
constexpr int kDealerHandsWanted = 20;
constexpr const char* kDealerChatLine = "good luck all";
// The seat the player gets (the lowest free one: the room's bots hold those before it).
constexpr int32_t kDealerOwnSeat = 3;
// The buy-in typed into the sit-in dialog: the top one, so that a few lost hands leave chips.
constexpr const char* kDealerBuyIn = "2000";
// The dealer road's turns, in order, each played by the taps of its kind once its action bar
// shows: mostly folds (a hand each), calls that play a hand on, raises a tenth along the
// slider, a stand-up called off by the sit back in the middle, and an all in last. Where a bot's
// bet takes the player's whole stack there is no raise to tap: a raise entry then folds, the all
// in calls (the call is the all in).
enum class DealerTurn
{
    Call,
    Fold,
    Raise,
    AllIn,
    SitOutAndBack,
};
constexpr DealerTurn kDealerTurns[] = {
    DealerTurn::Fold, DealerTurn::Call, DealerTurn::Fold,  DealerTurn::Raise, DealerTurn::Fold, DealerTurn::Fold, DealerTurn::Call,  DealerTurn::Fold,
    DealerTurn::Fold, DealerTurn::Fold, DealerTurn::Raise, DealerTurn::Fold,  DealerTurn::Fold, DealerTurn::Call, DealerTurn::Fold,  DealerTurn::Fold,
    DealerTurn::SitOutAndBack, DealerTurn::Fold, DealerTurn::Fold, DealerTurn::Call, DealerTurn::Fold, DealerTurn::Fold, DealerTurn::Raise, DealerTurn::Fold,
    DealerTurn::Fold, DealerTurn::Fold, DealerTurn::Call, DealerTurn::Fold, DealerTurn::Fold, DealerTurn::Fold, DealerTurn::Fold, DealerTurn::Call,
    DealerTurn::Fold, DealerTurn::Fold, DealerTurn::AllIn,
};
constexpr float kDealerSliderShare = 0.1f;

// The same for a control anchored at the upper left corner by its upper left corner.
std::pair<float, float> UpperLeftCentre(const float (&at)[4])
{
    return { -320.0f + at[0] + at[2] / 2.0f, 240.0f + at[1] - at[3] / 2.0f };
}

// The first table screen's top bar: the controls and labels along its top edge.
const std::vector<std::string> kTableScreenTopBar = { "/Table Canvas/Leave", "/Table Canvas/Menu",    "/Table Canvas/HandNumber",
                                                      "/Table Canvas/Title", "/Table Canvas/Balance", "/Table Canvas/BalanceCaption" };

// Over the snapshots that show the table (its top bar's first graphic drawn): no graphic of the
// player header ("/Interface/Header Bar") overlaps one of the top bar's, and every graphic of the
// player's seat (the object at seatPath and all under it but the action word that pops up over
// it) lies inside the window. The count of such snapshots.
int ExpectTopBarClearAndSeatInside(const std::vector<Snapshot>& snapshots, const std::string& seatPath, const std::vector<std::string>& topBar)
{
    const std::string header = "/Interface/Header Bar";
    // A pressed button grows for a few frames (the menu's grazes the header's lower edge by a
    // pixel): covering means more than that.
    constexpr int kGrazing = 2;
    auto under = [](const std::string& path, const std::string& root) { return path == root || path.rfind(root + "/", 0) == 0; };
    int shown = 0;
    for (const Snapshot& snapshot : snapshots)
    {
        if (!snapshot.rects.count(topBar[0]))
            continue;
        ++shown;
        // The road's window, the Player's default.
        const int width = 640, height = 480;
        for (const auto& [path, box] : snapshot.rects)
        {
            SCOPED_TRACE("frame " + std::to_string(snapshot.frame) + " " + path);
            if (under(path, header))
                for (const std::string& bar : topBar)
                    for (const auto& [other, at] : snapshot.rects)
                        if (under(other, bar) && std::min(box[2], at[2]) - std::max(box[0], at[0]) > kGrazing &&
                            std::min(box[3], at[3]) - std::max(box[1], at[1]) > kGrazing)
                            ADD_FAILURE() << "the player header over the table's top bar at " << other;
            // The seat's action word pops up over it larger than it settles: not its body.
            if (under(path, seatPath) && !under(path, seatPath + "/Action"))
            {
                EXPECT_GE(box[0], 0) << "the player's seat cut by the window's left edge";
                EXPECT_GE(box[1], 0) << "the player's seat cut by the window's top";
                EXPECT_LE(box[2], width) << "the player's seat cut by the window's right edge";
                EXPECT_LE(box[3], height) << "the player's seat cut by the window's bottom";
            }
        }
    }
    return shown;
}

// The board slot's inner part of the first table screen, each screen pixel beside the mean of
// the face's pixels it covers (the board draws the faces at the scene's board scale).
template <typename Visit>
void VisitSlotPixels(const imagecheck::Image& shot, int slot, const imagecheck::Image& face, Visit&& visit)
{
    const float scale = Game::kTableScreenBoardScale;
    const float width = Game::Kit::kCardSize[0] * scale, height = Game::Kit::kCardSize[1] * scale;
    const float left = float(shot.width) / 2.0f + (float(slot) - 2.0f) * (width + 6.0f) - width / 2.0f;
    const float top = float(shot.height) / 2.0f - Game::kTableScreenBoardY - height / 2.0f;
    for (int y = int(top) + 4; y < int(top + height) - 4; ++y)
        for (int x = int(left) + 4; x < int(left + width) - 4; ++x)
        {
            const int fx0 = int((float(x) - left) / scale), fy0 = int((float(y) - top) / scale);
            const int fx1 = std::min(face.width - 1, int((float(x) + 1.0f - left) / scale)), fy1 = std::min(face.height - 1, int((float(y) + 1.0f - top) / scale));
            for (int c = 0; c < 3; ++c)
            {
                int covered = 0, n = 0;
                for (int fy = fy0; fy <= fy1; ++fy)
                    for (int fx = fx0; fx <= fx1; ++fx, ++n)
                        covered += face.Pixel(fx, fy)[c];
                visit(c, double(shot.Pixel(x, y)[c]), double(covered) / double(n));
            }
        }
}

// How far a board slot lies from a face of the art kit: the mean channel difference.
double FaceDistance(const imagecheck::Image& shot, int slot, const imagecheck::Image& face)
{
    double sum = 0.0;
    int count = 0;
    VisitSlotPixels(shot, slot, face, [&](int, double shown, double drawn) {
        sum += std::abs(shown - drawn);
        ++count;
    });
    return count == 0 ? 255.0 : sum / count;
}

// How unlike a face a board slot is, whatever its tint: one less the mean over the channels of
// the correlation between the slot's pixels and the face's. The showdown dims the cards outside
// the best hand (the face tinted over the felt: a scale and an offset on each channel), which
// leaves the correlation as it is.
double FaceMismatch(const imagecheck::Image& shot, int slot, const imagecheck::Image& face)
{
    double n[3] = {}, sx[3] = {}, sy[3] = {}, sxx[3] = {}, syy[3] = {}, sxy[3] = {};
    VisitSlotPixels(shot, slot, face, [&](int c, double shown, double drawn) {
        n[c] += 1.0;
        sx[c] += drawn;
        sy[c] += shown;
        sxx[c] += drawn * drawn;
        syy[c] += shown * shown;
        sxy[c] += drawn * shown;
    });
    double r = 0.0;
    for (int c = 0; c < 3; ++c)
    {
        const double vx = n[c] * sxx[c] - sx[c] * sx[c], vy = n[c] * syy[c] - sy[c] * sy[c];
        r += vx <= 0.0 || vy <= 0.0 ? 0.0 : (n[c] * sxy[c] - sx[c] * sy[c]) / std::sqrt(vx * vy);
    }
    return 1.0 - r / 3.0;
}

// The dealer's card (rank = card mod 13 from the two, suit = card div 13) as the art kit's face.
std::string DealerCardFace(int card) { return Game::Kit::CardPath(card / 13 + 1, card % 13 + 1); }
} // namespace gamescreenstests

// The game road against the table dealer: the kind-4 lobby's dealer row (ordered up by the
// names' column) joins the newer server's dealer room, where two seeded bots play real hold'em
// hands at a quick pace; a tap on a free seat and the buy-in dialog's confirm sit the player
// down. He sends a chat line typed into the chat field, then each of his turns is played when
// its action bar shows (a hold on the fold button's label) by the next entry of kDealerTurns:
// folds, calls, raises with the slider to a chosen share, a stand-up from the menu in a hand
// that the menu's sit back calls off, and an all in; then he leaves for the lobby. He played at
// least kDealerHandsWanted hands, none of his turns timed out; every hand's record adds up and
// each seat's stack runs on from the hand before (a bot's only when it bought in again from
// nothing); every raise's amount is the one the dealer recorded; the server relayed the chat
// line to his seat's bubble; no snapshot of the table shows the player header over its top bar;
// leaving stood the seat up and the ledger's balance is the starting one less the buy-in plus
// the last stack.
TEST(GameScreens, TheKind4LobbysDealerRowLeadsToRealHandsPlayedByTapsAtTheFirstTableScreen)
{
    namespace screens = gamescreenstests;
    namespace lit = GameLiterals::TableScreen;
    ASSERT_TRUE(access((screens::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    gameserver::GameServerOptions options = screens::ClockedRoadServerOptions();
    options.seed = screens::kDealerSeed;
    gameserver::RoomConfig room{ gamewebservice::kNewerDealerRoom, "tables", 9, "" };
    room.dealer = true;
    room.table.bots = screens::kDealerOwnSeat - 1;
    room.table.turnMs = 30000;
    room.table.botDelayMs = screens::kDealerBotDelayMs;
    room.table.handPauseMs = screens::kDealerHandPauseMs;
    room.table.showdownPauseMs = screens::kDealerShowdownPauseMs;
    // The table deals from his sit on (DealsOnceSeated): the two bots alone would play as many
    // hands before it as the machine's speed allows, and the seed would not fix his hands.
    room.table.dealsHands = false;
    options.rooms.push_back(room);
    gameserver::GameServer server(options);
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    const int64_t balanceBefore = server.Balance("ANN");
    const gamewebservice::GameWebServiceOptions webOptions = screens::ServedRoomsWebOptions(server, true);
    const std::string folder = screens::OutputFolder() + "/dealer-road-" + std::to_string(::getpid());
    std::filesystem::remove_all(folder);
    const float* window = Game::kTableScreenSitInWindow;
    const float* confirm = Game::kTableScreenSitInConfirm;
    const float* amount = Game::kTableScreenSitInAmount;
    const float* seat = Game::kTableScreenSeatPositions[screens::kTappedSeat - 1];
    std::vector<std::string> extra = { "--game-server", "127.0.0.1:" + std::to_string(server.LegacyPort()), "--newer-game-port", std::to_string(server.Port()),
                                       "--seconds", screens::kDealerRoadSeconds, "--snapshot-every", std::to_string(screens::kDealerSnapshotEvery), folder,
                                       "--tap", std::string(screens::kKind4TileTap) + screens::kHomeMoment, "--tap", screens::kNameColumnTaps[0], "--tap",
                                       screens::kNameColumnTaps[1], "--tap", screens::NameOrderRowTap(gamewebservice::kNewerDealerRoom, webOptions, "@Lobby+22"), "--snapshot-at", "Lobby+22", "--tap", screens::TapAt(seat[0], seat[1], "@TableScreen+15"), "--tap",
                                       screens::TapAt(window[0] + amount[0], window[1] + amount[1], "@TableScreen+25"), "--type",
                                       std::string(screens::kDealerBuyIn) + "@TableScreen+27", "--tap",
                                       screens::TapAt(window[0] + confirm[0], window[1] + confirm[1], "@TableScreen+29"), "--hold",
                                       std::string(gamewebservice::kNewerDealerRoom) + screens::kNameOrderRowsHold, "--hold",
                                       std::string(screens::kBuyInDialogShown) + "@TableScreen+24" };
    auto tap = [&extra](std::pair<float, float> at, int frame) {
        extra.push_back("--tap");
        extra.push_back(screens::TapAt(at.first, at.second, ("@TableScreen+" + std::to_string(frame)).c_str()));
    };
    auto tapIf = [&extra](const std::string& condition, std::pair<float, float> at, int frame) {
        extra.push_back("--tap-if");
        extra.push_back(condition + "@" + screens::TapAt(at.first, at.second, ("@TableScreen+" + std::to_string(frame)).c_str()));
    };
    auto hold = [&extra](const std::string& text, int frame) {
        extra.push_back("--hold");
        extra.push_back(text + "@TableScreen+" + std::to_string(frame));
    };
    const auto call = screens::LowerRightCentre(Game::kTableScreenFirstActionPlace);
    const auto fold = screens::LowerRightCentre(Game::kTableScreenFoldPlace);
    const auto raise = screens::LowerRightCentre(Game::kTableScreenSecondActionPlace);
    const auto panel = screens::LowerRightCentre(Game::kTableScreenRaisePanelPlace);
    const float* slider = Game::kTableScreenRaiseSlider;
    const float* confirmRaise = Game::kTableScreenRaiseConfirm;
    const float* amountField = Game::kTableScreenRaiseField;
    const auto menu = screens::UpperLeftCentre(Game::kTableScreenMenuPlace);
    const auto leave = screens::UpperLeftCentre(Game::kTableScreenLeavePlace);
    const auto menuItem = screens::UpperLeftCentre(Game::kTableScreenMenuItemPlace);
    const float* chatButton = Game::kTableScreenChatButtonPlace;
    const auto chatLine = screens::LowerRightCentre(Game::kTableScreenChatLine);
    const float chatLeft = chatLine.first - Game::kTableScreenChatLine[2] / 2.0f, chatRight = chatLine.first + Game::kTableScreenChatLine[2] / 2.0f;
    const float chatButtonHalf = Game::kTableScreenChatButton / 2.0f;

    // The chat line once seated: the chat button, the field (the keyboard comes up), the text
    // typed, send, a snapshot of the line still open, close.
    tap({ -320.0f + chatButton[0] + chatButton[2] / 2.0f, -240.0f + chatButton[1] + chatButton[3] / 2.0f }, 40);
    tap({ chatLeft + 40.0f, chatLine.second }, 44);
    extra.push_back("--type");
    extra.push_back(std::string(screens::kDealerChatLine) + "@TableScreen+47");
    tap({ chatRight - 4.0f - Game::kTableScreenChatButtonStep - chatButtonHalf, chatLine.second }, 50);
    extra.insert(extra.end(), { "--snapshot-at", "TableScreen+52" });
    tap({ chatRight - 4.0f - chatButtonHalf, chatLine.second }, 53);

    // The turns, each played once the action bar shows (the frame count stands still until it
    // does): the taps follow at fixed frames after it.
    const std::string turnShown = "/" + std::string(Game::kTableScreenCanvasName) + "/ActionBar/Fold/Label";
    // The first button's label on a turn: "CHECK", "CALL <amount>" or, when the call takes the
    // whole stack, "ALL IN" (the view writes its keys' texts upper case).
    const std::string allInWord = "ALL IN";
    const std::string firstShown = "/" + std::string(Game::kTableScreenCanvasName) + "/ActionBar/FirstAction/Label";
    const std::string sitBackShown = "/" + std::string(Game::kTableScreenCanvasName) + "/MenuItems/SitBack/Label";
    const std::string ownName = "/" + std::string(Game::kTableScreenCanvasName) + "/Seat" + std::to_string(screens::kDealerOwnSeat) + "/Name";
    // After a turn's taps the count stands still until the bar is gone, then these frames pass
    // before the next turn's hold looks for the bar. A button acts on the frame after its tap
    // (the touch ends there) and closes the bar at once as its action goes out, so the hold
    // looks the frame after that: later, the server's answer may already have brought the next
    // turn's bar (a call that closes a round deals the next street, where the player may be
    // first to act). The stand-up's fold comes from the server, whose answer closes the bar.
    constexpr int kTurnSettle = 30;
    int frame = 70;
    for (const screens::DealerTurn turn : screens::kDealerTurns)
    {
        hold(turnShown, frame);
        int gone = frame + 3;
        switch (turn)
        {
        case screens::DealerTurn::Call:
            // A check or a call; a call of the whole stack (the button says all in) folds, so
            // that one bot's all in does not end the road early.
            tapIf(firstShown + "=C", call, frame + 1);
            tapIf(firstShown + "=" + allInWord, fold, frame + 1);
            break;
        case screens::DealerTurn::Fold:
            tap(fold, frame + 1);
            break;
        case screens::DealerTurn::Raise:
            // A share along the slider's track, the knob's half width in from its ends. Facing
            // a bet of the whole stack there is no raise, only the all in or the fold: the
            // fold, so that the turn does not wait out its time on taps that hit nothing.
            tap(raise, frame + 1);
            tapIf(firstShown + "=" + allInWord, fold, frame + 2);
            tap({ panel.first + slider[0] - slider[2] / 2.0f + 10.0f + (slider[2] - 20.0f) * screens::kDealerSliderShare, panel.second + slider[1] }, frame + 4);
            tap({ panel.first + confirmRaise[0], panel.second + confirmRaise[1] }, frame + 7);
            gone = frame + 9;
            break;
        case screens::DealerTurn::AllIn:
            // More than any stack typed into the amount field: the panel keeps it to the largest
            // raise, the whole stack (a tap on the track's end stops a step short of it). Facing
            // a bet of the whole stack, the call is the all in.
            tap(raise, frame + 1);
            tapIf(firstShown + "=" + allInWord, call, frame + 2);
            tap({ panel.first + amountField[0], panel.second + amountField[1] }, frame + 4);
            extra.push_back("--type");
            extra.push_back("100000@TableScreen+" + std::to_string(frame + 6));
            tap({ panel.first + confirmRaise[0], panel.second + confirmRaise[1] }, frame + 9);
            gone = frame + 11;
            // His all in's word ("ALL IN", or "CALL" for a call of a bot's all in) stands in his
            // seat's name's place, the name hidden, beside his cards: held for, then caught three
            // times at rest (as a word must be seen to be judged at rest), after its second's pop
            // and before it vanishes a second later (a hand played out to its showdown pauses a
            // street the showdown's pause, two seconds of real time).
            hold("!" + ownName, gone + 1);
            for (const int after : { 13, 14, 16 })
                extra.insert(extra.end(), { "--snapshot-at", "TableScreen+" + std::to_string(gone + 1 + after) });
            break;
        case screens::DealerTurn::SitOutAndBack:
            // The menu slides out (half a second); its stand-up in the hand sits the seat out
            // (and folds the turn), its sit back calls that off; the menu closes again.
            tap(menu, frame + 1);
            tap(menuItem, frame + 8);
            hold(sitBackShown, frame + 10);
            tap(menuItem, frame + 11);
            tap(menu, frame + 16);
            gone = frame + 24;
            break;
        }
        hold("!" + turnShown, gone);
        frame = gone + kTurnSettle;
    }
    // The last turn's all in ends its hand soon; a player left without chips is offered a rebuy
    // in the sit-in dialog, over the leave. The leave is tapped while the table shows, a few
    // times over the hand's end, each time after the dialog's cancel while the dialog shows.
    const std::string canvasPath = "/" + std::string(Game::kTableScreenCanvasName);
    int leaveAt = frame + 10;
    for (int attempt = 0; attempt < 6; ++attempt, leaveAt += 40)
    {
        tapIf(canvasPath + "/SitInDialog/Window/Range", { window[0] - confirm[0], window[1] + confirm[1] }, leaveAt - 3);
        tapIf(canvasPath + "/Title", leave, leaveAt);
    }
    // A little of the lobby after the leave (the frames before the table counted in too). A
    // player who leaves in a hand stands up after it, and an all in deals the rest of its board a
    // street per showdown pause: the hand's end gives his stack back, which is waited for (his
    // seat gone) before the records are read, as the other dealer roads do.
    const screens::RoadRun road = [&] {
        const screens::DealsOnceSeated dealing(server, gamewebservice::kNewerDealerRoom);
        return screens::RunRoad({ &server }, screens::RoadContent(), leaveAt + 400, {}, extra, nullptr, webOptions);
    }();
    screens::WaitForThePlayerHeard(server);
    screens::WaitForTheSeatGiven(server, gamewebservice::kNewerDealerRoom);
    const auto requests = server.GameRecords("ANN");
    const std::vector<gameserver::HandRecord> hands = server.TableHands(gamewebservice::kNewerDealerRoom);
    const int64_t balanceAfter = server.Balance("ANN");
    const std::vector<int64_t> balances = server.BalanceHistory("ANN");
    server.Stop();
    if (!road.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_EQ(road.run.status, 0) << road.run.output;
    EXPECT_EQ(road.run.output.find("Exception"), std::string::npos) << road.run.output;
    // Every typed text found its field: the all in's amount typed beside the raise panel's field
    // went nowhere, and the raise went out at the slider's amount.
    EXPECT_EQ(road.run.output.find("no text field is being edited"), std::string::npos) << road.run.output;
    const std::vector<screens::Snapshot> snapshots = screens::ReadSnapshots(folder);
    screens::ExpectSoundTexts(snapshots);
    // Every seat's name reads at a legible size, the bots' long ones too (cut to fit their box
    // rather than shrunk to 5 rows of 480).
    EXPECT_GT(screens::ExpectSeatNamesLegible(snapshots, "/Table Canvas/Seat[0-9]/Name", screens::kLegibleNameRows), 0) << "no seat's name judged";
    // The way in and the leave's way out are the card rooms' lobby, whose list holds the dealer
    // room's row: the table's snapshots come between the lobby's.
    const std::vector<long> lobbyFrames = screens::ExpectLobbyOfTheGame(snapshots, "CARD ROOMS");
    const auto firstTable =
        std::find_if(snapshots.begin(), snapshots.end(), [&](const screens::Snapshot& shot) { return shot.texts.count(canvasPath + "/Title") != 0; });
    ASSERT_NE(firstTable, snapshots.end()) << "no snapshot of the table";
    EXPECT_TRUE(!lobbyFrames.empty() && lobbyFrames.front() < firstTable->frame && lobbyFrames.back() > firstTable->frame)
        << "the road's lobby was not seen both before the table and after the leave";
    // That lobby lists the rooms the game server runs, the scripted table and the dealer room with
    // the seats the server counts there.
    screens::ExpectLobbyRowsOfTheServersRooms(snapshots, options, webOptions, 4);
    // The table menu slides out from the left edge (half a second): a slower run catches it on the way.
    screens::ExpectTextsOnTheScreen(snapshots, { "/Table Canvas/MenuItems/" });
    screens::ExpectPlayerNamesPlain(snapshots);
    // No two of the screen's texts over each other, none cut by the screen's edge; a seat's action
    // word pops in larger than it settles and is judged at rest.
    {
        screens::TextsCrowding crowding;
        crowding.sliding = { "/Table Canvas/MenuItems" };
        for (int32_t number = 1; number <= Game::kTableScreenSeats; ++number)
            crowding.settling.push_back("/Table Canvas/Seat" + std::to_string(number) + "/Action");
        screens::ExpectTextsUncrowded(snapshots, crowding);
    }
    // The hand number follows the dealer's hands, and no seat is dealt in with 0 chips.
    screens::TableHandsShown handsShown =
        screens::SeatsHandsShown("/Table Canvas/HandNumber", lit::kNumberPrefix, "/Table Canvas/Seat", 1, Game::kTableScreenSeats, "/Chips", { "/Card" });
    screens::ExpectHandsAsServed(snapshots, handsShown, hands);
    // Once nobody can bet again (every seat in the hand but one at most all in), the hands are
    // turned up before the board runs out (a seat's card keeps its graphic face down: its picture
    // reads as the card back). A road whose hands hold no all in called before the river judges
    // none, so how many it judged is printed, not required.
    handsShown.board = "/Table Canvas/Board/Board";
    int runOutShots = 0;
    for (const std::string& fault : screens::FaceDownRunOutFaults(snapshots, handsShown, screens::CardBackPictured(), &runOutShots))
        ADD_FAILURE() << fault;
    std::printf("dealer road: %d snapshots of boards run out with nobody able to bet\n", runOutShots);
    // The header and the table's balance line follow the ledger: the buy-in and every top-up
    // leave them, and the session's minute poll of the account does not take the header back.
    screens::ExpectHeaderFollowsLedger(snapshots, balances);
    screens::ExpectHeaderFollowsLedger(snapshots, balances, "/Table Canvas/Balance");
    // The hand number shows under its caption ("Hand #4"), as the other tables': bare, "#4" said
    // nothing of what it counts.
    screens::ExpectFiguresCaptioned(snapshots, { screens::BalanceFigure("/Table Canvas"), { "/Table Canvas/HandNumber", "/Table Canvas/HandNumber/Caption", "Hand" } });
    // The top-up offer after a hand that left him short: its caption and amounts stay on its
    // window, clear of its close button.
    EXPECT_GT(screens::ExpectTextsInsidePanel(snapshots, "/Table Canvas/TopUp/Window", { "/Table Canvas/TopUp/Window/Close" }), 0) << "the top-up offer never showed";
    // The offer shows folded to its caption: the road never opens its amounts, which stood open
    // (three figures in the corner) in most of the road's snapshots.
    for (const screens::Snapshot& snapshot : snapshots)
        if (snapshot.rects.count("/Table Canvas/TopUp/Window") != 0)
        {
            EXPECT_FALSE(snapshot.Text("/Table Canvas/TopUp/Window/Caption/Label").empty()) << "frame " << snapshot.frame << ": the offer has no caption to open it";
            for (const char* amount : { "Low", "Middle", "High" })
                for (const std::string& path : { "/Table Canvas/TopUp/Window/" + std::string(amount), "/Table Canvas/TopUp/Window/Amounts/" + std::string(amount) })
                    EXPECT_EQ(snapshot.rects.count(path), 0u) << "frame " << snapshot.frame << ": " << path << " shows unopened";
        }

    // The seat the player took: the seat view whose name label shows his name (the dealer counts
    // seats from 0, the screen from 1).
    int32_t own = 0;
    for (const screens::Snapshot& snapshot : snapshots)
        for (int32_t number = 1; number <= Game::kTableScreenSeats && own == 0; ++number)
            if (snapshot.Text("/Table Canvas/Seat" + std::to_string(number) + "/Name") == "ANN")
                own = number;
    ASSERT_EQ(own, screens::kDealerOwnSeat) << "the player did not take the lowest free seat\n" << road.run.output;
    const size_t ownSeat = size_t(own - 1);
    const auto actionRequests = gameserver::CommandRecords(requests, lit::kCmdPlayerAction);
    // The hand meter measures only his hand in play: its bar never shows without a caption (an
    // empty track stood there before his first hand), and from his fold's word on, the folded
    // hand's strength is gone for the rest of that hand, its showdown included.
    {
        const std::string ownWord = "/Table Canvas/Seat" + std::to_string(own) + "/Action/Text";
        std::string foldedIn;
        int foldsSeen = 0;
        for (const screens::Snapshot& snapshot : snapshots)
        {
            const std::string caption = snapshot.Text("/Table Canvas/HandStrength/Caption");
            if (snapshot.rects.count("/Table Canvas/HandStrength/Track") != 0)
            {
                EXPECT_FALSE(caption.empty()) << "frame " << snapshot.frame << ": the hand meter's bar without a caption";
            }
            const std::string hand = snapshot.Text("/Table Canvas/HandNumber");
            if (snapshot.Text(ownWord) == "FOLD" && foldedIn != hand)
            {
                foldedIn = hand;
                ++foldsSeen;
            }
            if (!foldedIn.empty() && foldedIn == hand)
            {
                EXPECT_EQ(caption, "") << "frame " << snapshot.frame << ": his folded hand's strength stands in hand " << hand;
            }
        }
        EXPECT_GT(foldsSeen, 0) << "the road's snapshots catch no fold of his";
    }

    // Every hand the player was dealt: no turn of his timed out; the record adds up; each seat's
    // stack going in is the one the hand before left (a bot broke before may have bought in).
    ContentArtKit kit;
    ASSERT_TRUE(imagecheck::ReadProjectKit(kit, &why)) << why;
    std::vector<imagecheck::Image> faces(52);
    for (int card = 0; card < 52; ++card)
        ASSERT_TRUE(imagecheck::RasteriseKitSprite(kit, screens::DealerCardFace(card), faces[size_t(card)], &why)) << why;
    int dealt = 0;
    int boardsDealt = 0, boardsCaught = 0;
    std::map<gameserver::ActionKind, int> ownKinds;
    std::vector<int64_t> raisedAmounts;
    int64_t lastStack = -1;
    const gameserver::HandRecord* previous = nullptr;
    for (const gameserver::HandRecord& hand : hands)
    {
        SCOPED_TRACE("hand " + std::to_string(hand.handNumber));
        dealertesting::ExpectHandChipsAddUp(hand);
        std::vector<int64_t> before(hand.stacksAfter.size(), 0);
        for (size_t s = 0; s < before.size(); ++s)
        {
            before[s] = hand.stacksAfter[s] + (s < hand.contributions.size() ? hand.contributions[s] : 0) - (int(s) == hand.returnedSeat ? hand.returned : 0);
            for (const gameserver::PotPayout& payout : hand.payouts)
                before[s] -= payout.seat == int(s) ? payout.amount : 0;
        }
        const bool ownIn = ownSeat < hand.contributions.size() && hand.contributions[ownSeat] > 0;
        if (previous != nullptr && previous->stacksAfter.size() == before.size())
            for (size_t s = 0; s < before.size(); ++s)
                if (hand.contributions[s] > 0 && previous->stacksAfter[s] > 0)
                {
                    SCOPED_TRACE("seat " + std::to_string(s));
                    EXPECT_EQ(before[s], previous->stacksAfter[s]) << "chips made or lost between hands";
                }
        previous = &hand;
        bool tapped = false;
        for (const gameserver::HandAction& act : hand.actions)
            if (act.seat == int(ownSeat) && act.action != gameserver::ActionKind::SmallBlind && act.action != gameserver::ActionKind::BigBlind)
            {
                EXPECT_FALSE(act.timedOut) << "a turn went by without its tap";
                tapped = true;
                if (act.timedOut)
                    continue;
                ++ownKinds[act.action];
                if (act.action == gameserver::ActionKind::Bet || act.action == gameserver::ActionKind::Raise || act.action == gameserver::ActionKind::AllIn)
                    raisedAmounts.push_back(act.amount);
            }
        if (!ownIn && !tapped)
            continue;
        ++dealt;
        lastStack = hand.stacksAfter[ownSeat];
        // The board the hand dealt, in the latest of the hand's snapshots that shows it whole:
        // each card's own face in its slot, nearer than any other face.
        if (hand.board.empty())
            continue;
        ++boardsDealt;
        const std::string number = "#" + std::to_string(hand.handNumber);
        bool boardSeen = false;
        for (auto at = snapshots.rbegin(); at != snapshots.rend() && !boardSeen; ++at)
        {
            imagecheck::Image shot;
            if (at->Text("/Table Canvas/HandNumber") != number || !imagecheck::ReadPng(at->picture, shot))
                continue;
            bool all = true;
            for (size_t slot = 0; slot < hand.board.size() && all; ++slot)
            {
                const double mismatch = screens::FaceMismatch(shot, int(slot), faces[size_t(hand.board[slot])]);
                all = mismatch < 0.2;
                for (int card = 0; card < 52 && all; ++card)
                    all = card == hand.board[slot] || screens::FaceMismatch(shot, int(slot), faces[size_t(card)]) > mismatch;
            }
            boardSeen = all;
        }
        boardsCaught += boardSeen ? 1 : 0;
    }
    std::printf("dealer road: %d hands dealt to the player of %zu, %zu snapshots, the last at frame %ld\n", dealt, hands.size(), snapshots.size(),
                snapshots.empty() ? 0L : snapshots.back().frame);
    std::printf("dealer road: the player folded %d, checked %d, called %d, bet %d, raised %d, went all in %d times\n", ownKinds[gameserver::ActionKind::Fold],
                ownKinds[gameserver::ActionKind::Check], ownKinds[gameserver::ActionKind::Call], ownKinds[gameserver::ActionKind::Bet], ownKinds[gameserver::ActionKind::Raise],
                ownKinds[gameserver::ActionKind::AllIn]);
    EXPECT_GE(dealt, screens::kDealerHandsWanted) << road.run.output;
    // A board is up from its last card to the next hand's deal, which the snapshots' interval can
    // miss at the road's pace (and more often where frames come slower): a third are caught.
    std::printf("dealer road: %d of %d boards caught with their faces\n", boardsCaught, boardsDealt);
    EXPECT_GE(3 * boardsCaught, boardsDealt) << "the boards' faces do not show in their slots";
    EXPECT_GT(boardsCaught, 0);
    // Each hand shown down keeps its pots on the felt before the payout: the main pot's badge shows
    // the server's main pot in a snapshot of that hand (a seat with chips in and no fold is live).
    int showdowns = 0, potsShown = 0;
    for (const gameserver::HandRecord& hand : hands)
    {
        int live = 0;
        for (size_t s = 0; s < hand.contributions.size(); ++s)
            live += hand.contributions[s] > 0 && std::none_of(hand.actions.begin(), hand.actions.end(), [s](const gameserver::HandAction& act) {
                        return act.seat == int(s) && act.action == gameserver::ActionKind::Fold;
                    }) ? 1 : 0;
        const std::string number = "#" + std::to_string(hand.handNumber);
        // The bots' hands after the player has left for the lobby are in no snapshot of the table.
        const bool onTheTable = std::any_of(snapshots.begin(), snapshots.end(), [&number](const screens::Snapshot& snapshot) {
            return snapshot.Text("/Table Canvas/HandNumber") == number;
        });
        if (live < 2 || hand.pots.empty() || !onTheTable)
            continue;
        ++showdowns;
        bool shown = false;
        for (const screens::Snapshot& snapshot : snapshots)
            shown = shown || (snapshot.Text("/Table Canvas/HandNumber") == number &&
                              screens::LabelAmount(snapshot.Text("/Table Canvas/Pot1AmountBadge/Pot1Amount")) == hand.pots[0]);
        potsShown += shown ? 1 : 0;
    }
    std::printf("dealer road: %d of %d showdowns' main pots seen on the pot's badge\n", potsShown, showdowns);
    EXPECT_GT(showdowns, 0);
    EXPECT_GE(2 * potsShown, showdowns) << "the pot's badge does not show the pots the dealer holds";
    // No switch of the table stands as a bare box: the sound switch's box with the muted speaker
    // beside it read as a control of no meaning while unticked.
    for (const screens::Snapshot& snapshot : snapshots)
        for (const std::string& fault : screens::UnlabelledToggles(snapshot, "/Table Canvas"))
            ADD_FAILURE() << "frame " << snapshot.frame << ": " << fault;
    EXPECT_GT(screens::ExpectGraphicsOnTheScreen(snapshots, "/Table Canvas/Sound/Disc/(On|Off)"), 0) << "the sound switch's picture";
    // A winner's seat shows its win without a word of its betting: an all in the others folded
    // to read "ALL IN" beside "25 won", as if it were the word of the win.
    for (const screens::Snapshot& snapshot : snapshots)
        for (int32_t seat = 1; seat <= Game::kTableScreenSeats; ++seat)
        {
            const std::string root = "/Table Canvas/Seat" + std::to_string(seat);
            if (!snapshot.Text(root + "/Win/Text").empty() && snapshot.rects.count(root + "/Win/Text") != 0 && !snapshot.Text(root + "/Action/Text").empty() &&
                snapshot.rects.count(root + "/Action/Text") != 0)
                ADD_FAILURE() << "frame " << snapshot.frame << ": seat " << seat << " reads " << snapshot.Text(root + "/Action/Text") << " beside its win";
        }
    // Both lines of a win read on its pill (its dark figure and caption on the red pill read as
    // a smudge).
    EXPECT_GT(screens::ExpectTextsContrastWithTheirPlates(snapshots, "/Table Canvas/Seat[0-9]/Win/Text", 100, screens::ContrastRead::AroundTheLetters), 0u);
    // The acting seat's seconds left read with their unit ("14s"): a bare "14" by the avatar meant
    // nothing to the player.
    {
        const std::regex seconds("/Table Canvas/Seat[0-9]/Avatar/Timer/Seconds/Text");
        size_t read = 0;
        for (const screens::Snapshot& snapshot : snapshots)
            for (const auto& [path, text] : snapshot.texts)
                if (!text.empty() && snapshot.rects.count(path) != 0 && std::regex_match(path, seconds))
                {
                    ++read;
                    EXPECT_TRUE(std::regex_match(text, std::regex("[0-9]+s"))) << "frame " << snapshot.frame << ": " << path << " reads " << text;
                }
        EXPECT_GT(read, 0u) << "no turn's seconds in the snapshots";
    }
    EXPECT_GT(ownKinds[gameserver::ActionKind::Fold], 0) << "no fold tapped";
    EXPECT_GT(ownKinds[gameserver::ActionKind::Check] + ownKinds[gameserver::ActionKind::Call], 0) << "no check or call tapped";
    EXPECT_GT(ownKinds[gameserver::ActionKind::Bet] + ownKinds[gameserver::ActionKind::Raise], 0) << "no raise short of all in";
    EXPECT_GT(ownKinds[gameserver::ActionKind::AllIn], 0) << "no all in";
    // Each raise confirmed from the panel put in the amount the slider chose (the request's amount
    // is the chips the dealer recorded).
    int raiseRequests = 0;
    for (const gameserver::GameCommandRecord& request : actionRequests)
    {
        if (!request.params.count(lit::kKeyAction) || request.params.at(lit::kKeyAction) != lit::kActionRaise)
            continue;
        ++raiseRequests;
        const int64_t amount = screens::LabelAmount(request.params.count(lit::kKeyActionAmount) ? request.params.at(lit::kKeyActionAmount) : std::string());
        EXPECT_NE(std::find(raisedAmounts.begin(), raisedAmounts.end(), amount), raisedAmounts.end())
            << "the raise of " << amount << " the slider chose never reached the dealer";
    }
    EXPECT_GT(raiseRequests, 0) << "no raise confirmed from the panel";

    // The stand-up in a hand sat him out and the sit back kept his seat (the leave's stand-up,
    // below, is sent only from a seat still held).
    EXPECT_EQ(gameserver::CommandRecords(requests, lit::kCmdSitBack).size(), 1u) << "the sit back was not tapped";
    // The chat line went to the server and came back to his seat's bubble.
    const auto chats = gameserver::CommandRecords(requests, lit::kCmdChat);
    ASSERT_EQ(chats.size(), 1u) << "the typed chat line was not sent\n" << road.run.output;
    EXPECT_EQ(chats[0].params.count(lit::kKeyChatText) ? chats[0].params.at(lit::kKeyChatText) : std::string(), screens::kDealerChatLine);
    bool chatShown = false;
    const std::string ownPath = "/Table Canvas/Seat" + std::to_string(own) + "/";
    for (const screens::Snapshot& snapshot : snapshots)
        for (const auto& [path, text] : snapshot.texts)
            chatShown = chatShown || (path.rfind(ownPath, 0) == 0 && text == screens::kDealerChatLine);
    EXPECT_TRUE(chatShown) << "the relayed chat line never showed at the player's seat";
    // The open chat line covers no seat's place, the pots, the board, the winning hand's name nor
    // the foot's controls; and its place, where the road shows it open, lies clear of the winning
    // hand's name's, where the road's showdowns show it (the two come at any moment together).
    // Over the felt's middle it lay over the main pot's badge and the name.
    {
        const screens::ApartCount open = screens::ExpectApart(
            snapshots, { "/Table Canvas/ChatLine(/.*)?" },
            { "/Table Canvas/Seat[0-9]/(Plate|Name|Avatar|Chips|Card[12]|Chat|Win|Info|ChipAnchor)(/.*)?", "/Table Canvas/Seat[0-9]", "/Table Canvas/Pot[12].*",
              "/Table Canvas/Board(/.*)?", "/Table Canvas/Message(/.*)?", "/Table Canvas/(ActionBar|PreActions|AutoRebuy|TopUp|Sound|NextHand|HandStrength|Stickers|ChatButton)(/.*)?" },
            screens::Patterns());
        EXPECT_GT(open.shown, 0) << "no snapshot shows the chat line open";
        const auto lines = screens::PlacesShown(snapshots, "/Table Canvas/ChatLine");
        const auto names = screens::PlacesShown(snapshots, "/Table Canvas/Message");
        EXPECT_FALSE(lines.empty() || names.empty()) << "the road shows the chat line or the winning hand's name nowhere";
        for (const auto& line : lines)
            for (const auto& name : names)
                EXPECT_FALSE(screens::RectsOverlap(line, name)) << "the chat line (" << screens::RectText(line) << ") over the winning hand's name (" << screens::RectText(name) << ")";
    }

    // His turn's buttons never show over his own cards face down or not yet dealt: they came up
    // while the hand's cards still flew, his own reply's faces held back to the deal's end.
    EXPECT_GT(screens::ExpectCardsFaceUpWhile(snapshots, turnShown, { ownPath + "Card1", ownPath + "Card2" }), 3u) << "few snapshots of his turns";
    // The lower left corner's sticker and chat buttons lie clear of every seat (the lower left
    // seat's plate lay over them, more on its turn, grown).
    EXPECT_GT(screens::ExpectApart(snapshots, { "/Table Canvas/(Stickers|ChatButton)(/.*)?" },
                                   { "/Table Canvas/Seat[0-9]/(Plate|Name|Avatar|Chips|Card[12]|ChipAnchor)(/.*)?" }, screens::Patterns())
                  .shown,
              10);
    // The notice between hands ("Next hand") is gone once the next hand is dealt: it stood over
    // the next hand's turn buttons.
    EXPECT_GT(screens::ExpectNoneShownWhile(snapshots, "/Table Canvas/ActionBar/(Fold|FirstAction)(/.*)?", "/Table Canvas/NextHand(/.*)?"), 3);
    // No bet's pill and no pot's badge reads a bare 0 (a count's last steps to nothing wrote it,
    // and a call's pill kept the reset's 0 its count ended on).
    {
        const std::regex figures(R"(/Table Canvas/(Seat[0-9]/ChipAnchor/BetAmount/Text|Pot[12]AmountBadge/Pot[12]Amount))");
        size_t read = 0;
        for (const screens::Snapshot& snapshot : snapshots)
            for (const auto& [path, text] : snapshot.texts)
                if (std::regex_match(path, figures))
                {
                    ++read;
                    EXPECT_NE(text, "0") << "frame " << snapshot.frame << ": " << path << " reads a bare 0";
                }
        EXPECT_GT(read, 10u) << "few bets and pots read";
    }
    // Over every snapshot of the table: nothing of the player header overlaps the table's top
    // bar, and the player's seat lies inside the window.
    EXPECT_GT(screens::ExpectTopBarClearAndSeatInside(snapshots, "/Table Canvas/Seat" + std::to_string(own), screens::kTableScreenTopBar), 10);
    // A seat's last action ("BLIND", "CALL") settles on its own plate in the name's place, the
    // name hidden while it shows: at rest it leaves the seat's own cards in view (on the plate's
    // upper edge it lay over them), and every other seat's plate, name, avatar and chips. It pops
    // in at 2.3 times its size for a second, over a neighbour of a side seat (nine seats of this
    // width leave no free place that holds it), and is judged once settled.
    screens::ExpectActionWordsOffOwnCards(snapshots, "/Table Canvas/Seat", Game::kTableScreenSeats, "/Action/Text", { "/Card1", "/Card2" }, "/Plate");
    {
        // A snapshot every 20 frames: five alike span more than the second the word stands large.
        const std::vector<screens::Snapshot> settled = screens::SettledOnly(snapshots, "/Table Canvas/Seat[0-9]/Action/Text", 5);
        size_t shown = 0;
        for (int32_t number = 1; number <= Game::kTableScreenSeats; ++number)
        {
            const std::string seat = std::to_string(number);
            shown += screens::ExpectApart(settled, { "/Table Canvas/Seat" + seat + "/Action/Text" },
                                          { "/Table Canvas/Seat(?!" + seat + "/)[0-9]/(Plate|Name|Avatar|Chips)(/.*)?", "/Table Canvas/Seat" + seat + "/(Name|Avatar|Chips)(/.*)?" },
                                          screens::Patterns())
                         .shown;
        }
        EXPECT_GT(shown, 0u) << "no seat's action showed at rest";
    }
    // The raise panel, open on his raises, covers no seat's place (plate, name, avatar, chips,
    // cards, the free seat's button), nor a control left up beside it (fold, the sound switch).
    screens::ExpectApart(snapshots, { "/Table Canvas/ActionBar/RaisePanel" },
                         { "/Table Canvas/Seat[0-9]/(Plate|Name|Avatar|Chips|Card[12])(/.*)?", "/Table Canvas/EmptySeat[0-9](/.*)?",
                           "/Table Canvas/ActionBar/(Fold|FirstAction|SecondAction)(/.*)?", "/Table Canvas/Sound(/.*)?" },
                         screens::Patterns());
    // The top-up offer, shown after the player's folds and after hands, covers none of the board,
    // the pots, the seats, the action bar or the result's banner; the rebuy's dialog replaces it.
    EXPECT_GT(screens::ExpectPanelClearOfPlay(snapshots, screens::kTableScreenTopUpWindow, screens::TableScreenPlay(), { "/Table Canvas/SitInDialog/" }), 0)
        << "the top-up offer never showed";

    // Leaving: the seat stood up (the sit-out's stand-up and the leave's), the lobby came back,
    // and the chips came back through the ledger.
    EXPECT_EQ(gameserver::CommandRecords(requests, lit::kCmdStandUp).size(), 2u);
    const size_t table = road.run.output.find("scene TableScreen");
    EXPECT_NE(table == std::string::npos ? std::string::npos : road.run.output.find("scene Lobby", table), std::string::npos) << "the leave did not reach the lobby\n" << road.run.output;
    const auto sitDowns = gameserver::CommandRecords(requests, lit::kCmdSitDown);
    ASSERT_EQ(sitDowns.size(), 1u);
    for (const gameserver::GameCommandRecord& rebuy : gameserver::CommandRecords(requests, lit::kCmdRebuy))
        EXPECT_EQ(rebuy.params.count(lit::kKeyChips) ? rebuy.params.at(lit::kKeyChips) : std::string("0"), "0") << "chips bought again";
    const int64_t buyIn = screens::LabelAmount(sitDowns[0].params.count(lit::kKeyChips) ? sitDowns[0].params.at(lit::kKeyChips) : std::string());
    ASSERT_GE(lastStack, 0);
    EXPECT_EQ(balanceAfter, balanceBefore - buyIn + lastStack) << "the ledger lost or made chips";
    if (!HasFailure())
        std::filesystem::remove_all(folder);
}
namespace gamescreenstests
{
// The road run into the room, the room's taps after it, and the server's records of the player.
struct CardRoomRoad
{
    RoadRun road;
    std::vector<gameserver::GameCommandRecord> records;
    std::string why;
};
CardRoomRoad RunCardRoomRoad(const GameLiterals::CardRooms::CardRoom& room, int frames, const std::vector<std::string>& moments,
                             const std::vector<std::string>& roomTaps, const std::vector<std::string>& roomHolds = {},
                             const std::vector<std::string>& playerOptions = {})
{
    CardRoomRoad run;
    gameserver::GameServerOptions options = RoadServerOptions();
    options.rooms.push_back({ room.name, "tables", room.seats, "" });
    gameserver::GameServer server(options);
    if (!server.Start(&run.why))
        return run;
    run.why.clear();
    const gamewebservice::GameWebServiceOptions webOptions = RoadWebOptions(server, false);
    std::vector<std::string> extra = { "--game-server", "127.0.0.1:" + std::to_string(server.LegacyPort()), "--tap", std::string(kKind4TileTap) + kHomeMoment,
                                       "--tap", kNameColumnTaps[0], "--tap", kNameColumnTaps[1], "--tap", NameOrderRowTap(room.name, webOptions, "@Lobby+22"),
                                       "--hold", std::string(room.name) + kNameOrderRowsHold };
    for (const std::string& tap : roomTaps)
    {
        extra.push_back("--tap");
        extra.push_back(tap);
    }
    for (const std::string& hold : roomHolds)
    {
        extra.push_back("--hold");
        extra.push_back(hold);
    }
    extra.insert(extra.end(), playerOptions.begin(), playerOptions.end());
    run.road = RunRoad(RoadContent(), frames, moments, extra, nullptr, webOptions);
    WaitForThePlayerHeard(server);
    run.records = server.GameRecords("ANN");
    server.Stop();
    return run;
}

// The run reached the room (a shot at each moment), no script failed, none of the room's panels
// the scene lays out was missing when the room asked for it, and the player joined the room's
// row and sent the room's seat command once.
::testing::AssertionResult CardRoomReached(const CardRoomRoad& run, const char* room, size_t shots, const char* sitCommand,
                                           std::initializer_list<int32_t> panels = {})
{
    for (int32_t panel : panels)
        if (run.road.run.output.find(GameLiterals::UIFramework::kManagerNoPanel + std::to_string(panel) + "\n") != std::string::npos)
            return ::testing::AssertionFailure() << "no panel " << panel << "\n" << run.road.run.output;
    bool joined = false;
    for (const auto& record : run.records)
        joined = joined || (record.kind == "join" && record.detail == room);
    const size_t sits = gameserver::CommandRecords(run.records, sitCommand).size();
    if (run.road.run.status != 0 || run.road.shots.size() != shots || run.road.run.output.find("Exception") != std::string::npos ||
        !joined || sits != 1u)
        return ::testing::AssertionFailure() << "status " << run.road.run.status << ", " << run.road.shots.size() << " shots, joined " << joined << ", "
                                             << sits << " sits\n" << run.road.run.output;
    return ::testing::AssertionSuccess();
}

// A rectangle's left, bottom, right and top on the canvas, from its centre and size.
std::array<float, 4> Box(float x, float y, float width, float height) { return { x - width / 2.0f, y - height / 2.0f, x + width / 2.0f, y + height / 2.0f }; }
bool PaperIn(const imagecheck::Image& shot, const std::array<float, 4>& box) { return AnyPixelNear(shot, box[0], box[1], box[2], box[3], CardPaper(), 12); }
} // namespace gamescreenstests

// The dealer road the README's run plays (scripts/run-player.sh, its dealer branch, at 640 x 480)
// taps where this road taps: the chat button in the lower left corner's row; a raise's button, its slider's track and its confirm; an all
// in's button, the amount field (where the 100000 is typed: a tap beside it leaves no field
// being edited and the typing lost) and its confirm, each inside the control the scene places.
TEST(GameScreens, TheRunScriptsDealerRoadTapsTheRaisePanelsControlsWhereTheSceneLaysThem)
{
    namespace screens = gamescreenstests;
    const std::string script = imagecheck::ContentFolder() + "/../scripts/run-player.sh";
    std::ifstream in(script);
    ASSERT_TRUE(in) << script;
    std::map<char, std::vector<std::pair<float, float>>> taps; // the turn's taps, canvas points
    std::string line;
    char turn = 0;
    const std::regex opens(R"(^\s+([RA])\) dealer_taps\+=\()");
    const std::regex tapped(R"(--tap "(\d+),(\d+)@)");
    while (std::getline(in, line))
    {
        std::smatch m;
        if (std::regex_search(line, m, opens))
            turn = m[1].str()[0];
        else if (turn != 0 && line.find(";;") == std::string::npos && line.find("--") == std::string::npos)
            turn = 0;
        if (turn == 0)
            continue;
        for (auto at = std::sregex_iterator(line.begin(), line.end(), tapped); at != std::sregex_iterator(); ++at)
            taps[turn].push_back({ std::stof((*at)[1].str()) - 320.0f, 240.0f - std::stof((*at)[2].str()) });
        if (line.find(";;") != std::string::npos)
            turn = 0;
    }
    // The chat button's tap, once seated (at TableScreen+240).
    {
        in.clear();
        in.seekg(0);
        const std::regex chat(R"(--tap "(\d+),(\d+)@TableScreen\+240")");
        std::smatch m;
        bool found = false;
        while (!found && std::getline(in, line))
            found = std::regex_search(line, m, chat);
        ASSERT_TRUE(found) << script;
        const float* button = Game::kTableScreenChatButtonPlace;
        const float x = std::stof(m[1].str()), y = std::stof(m[2].str());
        EXPECT_TRUE(x >= button[0] && x <= button[0] + button[2] && y >= 480.0f - button[1] - button[3] && y <= 480.0f - button[1])
            << "the chat tap at " << x << "," << y << " misses the chat button";
    }
    const auto panel = screens::LowerRightCentre(Game::kTableScreenRaisePanelPlace);
    struct Box
    {
        const char* name;
        float x, y, width, height; // centre and size, canvas points
    };
    const auto inPanel = [&panel](const char* name, const float (&at)[4]) { return Box{ name, panel.first + at[0], panel.second + at[1], at[2], at[3] }; };
    const auto raise = screens::LowerRightCentre(Game::kTableScreenSecondActionPlace);
    const Box raiseButton{ "the raise button", raise.first, raise.second, Game::kTableScreenSecondActionPlace[2], Game::kTableScreenSecondActionPlace[3] };
    const std::map<char, std::vector<Box>> wanted = {
        { 'R', { raiseButton, inPanel("the slider's track", Game::kTableScreenRaiseSlider), inPanel("the raise's confirm", Game::kTableScreenRaiseConfirm) } },
        { 'A', { raiseButton, inPanel("the amount field", Game::kTableScreenRaiseField), inPanel("the raise's confirm", Game::kTableScreenRaiseConfirm) } },
    };
    for (const auto& [name, boxes] : wanted)
    {
        SCOPED_TRACE(std::string("turn ") + name);
        ASSERT_EQ(taps[name].size(), boxes.size()) << script;
        for (size_t k = 0; k < boxes.size(); ++k)
        {
            const Box& box = boxes[k];
            const auto [x, y] = taps[name][k];
            EXPECT_TRUE(std::abs(x - box.x) <= box.width / 2.0f && std::abs(y - box.y) <= box.height / 2.0f)
                << "tap " << k << " at " << x + 320.0f << "," << 240.0f - y << " misses " << box.name << " centred at " << box.x + 320.0f << "," << 240.0f - box.y;
        }
    }
}

// The road into the fifth room: card room 5's row leads into the room's scene, where a tap on free
// seat 3 opens the buy-in panel (panel 8, laid out in the scene) over the table, and its confirm
// sends the seat command with the lower limit the room's row gives (ten times its limit); the
// served deal (the count stands until the player's turn that follows it) shows the player's three
// faces on the seat's first three card slots, the panel gone; the room's balance shows the account's.
TEST(GameScreens, TheKind4LobbysFifthCardRoomRowLeadsIntoRoom5WhereTheBuyInPanelSeatsThePlayer)
{
    namespace screens = gamescreenstests;
    ASSERT_TRUE(access((screens::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    const auto& room = GameLiterals::CardRooms::kRooms[1];
    const float* seat = Game::kRoom5SeatPlaces[2];
    const std::string folder = screens::OutputFolder() + "/room5-road-" + std::to_string(::getpid());
    std::filesystem::remove_all(folder);
    const screens::CardRoomRoad run = screens::RunCardRoomRoad(
        room, 250, { "@Room5+5", "@Room5+10", "@Room5+60" },
        { screens::TapAt(seat[0], seat[1], "@Room5+6"), screens::TapAt(Game::kRoom5BuyInConfirm[0], Game::kRoom5BuyInConfirm[1], "@Room5+12") },
        // The buy-in panel's limits, then the seat.
        { "Maximum@Room5+7", std::string("ANN") + GameLiterals::FifthRoom::kSeatTakenLog + "@Room5+13",
          std::string(GameLiterals::FifthRoom::kPreActionLog) + "@Room5+59" },
        { "--snapshot-every", "50", folder });
    ASSERT_TRUE(run.why.empty()) << run.why;
    if (!run.road.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_TRUE(screens::CardRoomReached(run, room.name, 3, GameLiterals::FifthRoom::kSitCommand, { GameLiterals::FifthRoom::kBuyInPanel }));
    const auto sit = gameserver::CommandRecords(run.records, GameLiterals::FifthRoom::kSitCommand)[0];
    EXPECT_EQ(sit.params.at(GameLiterals::TableExits::kKeySeat), "3");
    EXPECT_EQ(sit.params.at(GameLiterals::FifthRoom::kKeyBuyInAmount), "400");
    const imagecheck::Image& before = run.road.shots[0];
    const imagecheck::Image& panel = run.road.shots[1];
    const imagecheck::Image& dealt = run.road.shots[2];
    EXPECT_GT(screens::RegionChange(panel, before, 0.0f, 0.0f, 280.0f, 190.0f), 20.0) << "the buy-in panel did not open";
    for (int32_t c = 0; c < 4; ++c)
    {
        SCOPED_TRACE(c);
        const float x = seat[0] + Game::kRoom5CardAt(2, c, 0), y = seat[1] + Game::kRoom5CardAt(2, c, 1);
        const float w = Game::kRoom5Card[0] / 2.0f - 2.0f, h = Game::kRoom5Card[1] / 2.0f - 2.0f;
        EXPECT_FALSE(screens::PaperIn(before, { x - w, y - h, x + w, y + h })) << "a card before the deal";
        EXPECT_EQ(screens::PaperIn(dealt, { x, y - h, x + w, y + h }), c < 3) << "the first deal is three cards";
    }
    EXPECT_LT(screens::RegionChange(dealt, before, 0.0f, 0.0f, 60.0f, 40.0f), 20.0) << "the buy-in panel stayed open";
    // The room's balance is the account's (the demo account's start balance, which the game
    // server's ledger starts the player at too) less the seat's buy-in, as the ledger holds it
    // while she sits, not 0: the latest snapshot of the room's texts (the run's last one has
    // none). The header says what its figure is: the account's balance, the same figure, captioned.
    const std::string balance = "/" + std::string(Game::kRoom5CanvasName) + "/Balance/Amount";
    const std::string seatedBalance = "9,600";
    ASSERT_EQ(gamewebservice::kStartBalance, double(gameserver::Ledger::kDefaultBalance));
    ASSERT_EQ(gameserver::Ledger::kDefaultBalance - 400, 9600);
    std::string shown, headerCaption, headerAmount;
    long frame = -1;
    const std::vector<screens::Snapshot> snapshots = screens::ReadSnapshots(folder);
    screens::ExpectTextsUncrowded(snapshots);
    screens::ExpectSoundTexts(snapshots);
    screens::ExpectLayoutInPlace(snapshots);
    screens::ExpectTextsOnTheScreen(snapshots);
    screens::ExpectPlayerNamesPlain(snapshots);
    for (const screens::Snapshot& snapshot : snapshots)
        if (snapshot.texts.count(balance) != 0 && snapshot.frame > frame)
        {
            frame = snapshot.frame;
            shown = snapshot.Text(balance);
            headerCaption = snapshot.Text("/Interface/Balance/Caption");
            headerAmount = snapshot.Text("/Interface/Balance/Amount");
        }
    EXPECT_EQ(shown, seatedBalance) << "no room text in the snapshots of " << folder;
    EXPECT_EQ(headerCaption, GameLiterals::kHeaderBalanceCaption);
    EXPECT_EQ(headerAmount, seatedBalance + GameLiterals::Services::kBalanceSuffix7);
    std::filesystem::remove_all(folder);
}

// The road into the second room: card room 2's row leads into the room's scene with its four
// seats; a tap on free seat 1's button reaches the server as the seat request with the player's
// name and seat number, the round's bet is dealt, and the thirteen dealt cards show their faces on
// the arrange panel's hand
// (the card paper's content colour along it, where the table showed none before); the dealt hand
// matches its reference.
TEST(GameScreens, TheKind4LobbysSecondCardRoomRowLeadsIntoRoom2WhereASeatIsDealtThirteenCards)
{
    namespace screens = gamescreenstests;
    namespace R2 = Game::Room2Literals;
    ASSERT_TRUE(access((screens::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    const auto& room = GameLiterals::CardRooms::kRooms[2];
    const float x = Game::kRoom2SeatPlaces[0][0] + Game::kRoom2PlateAt(0, 0), y = Game::kRoom2SeatPlaces[0][1] + Game::kRoom2PlateAt(0, 1);
    // The seat, then the round's 1,000 bet from the bet panel (its chip and confirm) for the deal,
    // which comes as the side bets' time after the bet ends: the shot waits for the arrange panel.
    const screens::CardRoomRoad run =
        screens::RunCardRoomRoad(room, 260, { "@Room2+5", "@Room2+60" },
                                 { screens::TapAt(x, y, "@Room2+6"), screens::TapAt(35.0f, 2.0f, "@Room2+10"), screens::TapAt(90.0f, -56.0f, "@Room2+12") },
                                 { std::string("ANN") + R2::kSitLog + "@Room2+7", std::string(R2::kRoundCaption) + "1@Room2+8", "By rank@Room2+37" });
    ASSERT_TRUE(run.why.empty()) << run.why;
    if (!run.road.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_TRUE(screens::CardRoomReached(run, room.name, 2, R2::kSitRequest, { R2::kBetPanel }));
    const auto sit = gameserver::CommandRecords(run.records, R2::kSitRequest)[0];
    EXPECT_EQ(sit.params.at(R2::kKeySeat), "1");
    EXPECT_EQ(sit.params.at(R2::kKeyName), "ANN");
    const std::array<float, 4> hand = screens::Box(0.0f, Game::kRoom2HandY, 13.0f * Game::kRoom2HandStep, Game::Kit::kCardSize[1] * 0.5f - 4.0f);
    EXPECT_FALSE(screens::PaperIn(run.road.shots[0], hand)) << "a face before the deal";
    int faces = 0;
    for (int32_t i = 0; i < 13; ++i)
    {
        const float x = (Game::CardArrangePanel::kHandFirstX + Game::CardArrangePanel::kHandStep * float(i)) * Game::kRoom2HandScale;
        // The card's left edge, beside its rank corner (its middle holds the face's picture).
        faces += screens::PaperIn(run.road.shots[1], screens::Box(x - 12.0f, Game::kRoom2HandY, 8.0f, 36.0f)) ? 1 : 0;
    }
    EXPECT_EQ(faces, 13) << "not every dealt card shows its face on the arrange panel's hand";
    // The dealt hand: each card its face alone, nothing of the back drawn over it (below the
    // notice's scrolling line, whose place depends on how long the deal took to come).
    const imagecheck::ReferenceCheck check =
        imagecheck::CheckAgainstReference(imagecheck::Region(run.road.shots[1], 0, 56, 640, 424), "Room2Hand", screens::OutputFolder(), imagecheck::Tolerance());
    EXPECT_TRUE(check.passed) << check.message;
}

namespace gamescreenstests
{
// Another player of the first card room on the newer server (its own client, signed in and in
// the room), seated and dealt before the Player enters.
struct NewerRoom1Player
{
    ServerClientFacade facade;
    bool Sit(uint16_t port, const std::string& name, int32_t serverSeat, const gameserver::GameServer& server)
    {
        namespace R1 = Game::Room1Literals;
        if (!clienttest::ConnectAndSignIn(facade, port, name))
            return false;
        clienttest::FacadeEventLog joined(facade, { ProtocolLiterals::ClientEventType::kRoomJoined });
        RoomJoinRequest join{ std::string(gamewebservice::kNewerFirstCardRoom) };
        facade.Send(join);
        if (!clienttest::PumpUntil(facade, [&] { return joined.Count(ProtocolLiterals::ClientEventType::kRoomJoined) == 1; }))
            return false;
        auto params = TypedObject::NewInstance();
        params->PutInt(R1::Keys::kSeat, serverSeat);
        params->PutDouble(R1::Keys::kBuyIn, double(gameserver::FirstRoomNewerScript::kBuyIn));
        ExtensionCommandRequest sit(std::string(R1::RequestKinds::kNames[R1::RequestKinds::kSitDown]), params);
        facade.Send(sit);
        return clienttest::PumpUntil(facade, [&] {
            return !gameserver::CommandRecords(server.GameRecords(name), R1::RequestKinds::kNames[R1::RequestKinds::kSitDown]).empty();
        });
    }
};
} // namespace gamescreenstests

// The road into the first room over the newer client: the kind-4 lobby's row of the newer server's
// first card room joins it over the newer client and takes the lobby to room 1's scene, which
// plays on the connection the join signed in on and rebuilds the table from the room's snapshot:
// the other player seated and dealt before (a test client at server seat 5, seat index 6) shows
// its dealt faces (the card paper's content colour) in its first hand's row, the dealer its up
// card, a free seat nothing. A tap on free seat 5 (server seat 3) reaches the server as the sit
// with that server seat, and the served opening deal shows the Player's faces there. The run holds
// its frame count until the rebuilt table names the other player and until the opening deal has
// come, so the shots wait for the server's answers however slow the machine.
TEST(GameScreens, TheKind4LobbysNewerFirstCardRoomRowRebuildsRoom1FromTheSnapshotWhereATappedSeatIsDealt)
{
    namespace screens = gamescreenstests;
    namespace R1 = Game::Room1Literals;
    ASSERT_TRUE(access((screens::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    gameserver::GameServerOptions options = screens::RoadServerOptions(gamewebservice::kNewerFirstCardRoom);
    // The scripted deal: the other player is dealt at his sit, before the Player enters.
    options.scriptedFirstRoom = true;
    gameserver::GameServer server(options);
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    screens::NewerRoom1Player other;
    ASSERT_TRUE(other.Sit(uint16_t(server.Port()), "bob", 5, server)) << "the other player did not sit";
    const gamewebservice::GameWebServiceOptions webOptions = screens::ServedRoomsWebOptions(server, true);
    const float* seat = Game::kRoom1SeatPlaces[4];
    const std::vector<std::string> extra = { "--game-server", "127.0.0.1:" + std::to_string(server.LegacyPort()), "--newer-game-port", std::to_string(server.Port()),
                                             "--tap", std::string(screens::kKind4TileTap) + screens::kHomeMoment, "--tap", screens::kNameColumnTaps[0],
                                             "--tap", screens::kNameColumnTaps[1], "--tap", screens::NameOrderRowTap(gamewebservice::kNewerFirstCardRoom, webOptions, "@Lobby+22"),
                                             "--hold", "bob@Room1+9", "--tap", screens::TapAt(seat[0], seat[1], "@Room1+12"), "--hold",
                                             std::string(R1::kInitialDealLog) + "@Room1+20" };
    const screens::RoadRun road = screens::RunRoad(screens::RoadContent(), 260, { "@Room1+10", "@Room1+70" }, extra, nullptr, webOptions);
    // The other player's link goes too, so that the server is heard out of every link.
    other.facade.Disconnect();
    screens::WaitForThePlayerHeard(server);
    const auto records = server.GameRecords("ANN");
    server.Stop();
    if (!road.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_EQ(road.run.status, 0) << road.run.output;
    ASSERT_EQ(road.shots.size(), 2u) << "room 1's scene was not reached\n" << road.run.output;
    EXPECT_EQ(road.run.output.find("Exception"), std::string::npos) << road.run.output;
    const auto sits = gameserver::CommandRecords(records, R1::RequestKinds::kNames[R1::RequestKinds::kSitDown]);
    ASSERT_EQ(sits.size(), 1u) << road.run.output;
    EXPECT_EQ(sits[0].params.at(R1::Keys::kSeat), "3") << "seat 5 is server seat 3";
    const auto row = [](int32_t index) {
        return screens::Box(Game::kRoom1SeatPlaces[index][0], Game::kRoom1SeatPlaces[index][1] + Game::kRoom1RowY, Game::kRoom1RowSize[0], Game::kRoom1RowSize[1]);
    };
    const imagecheck::Image& entered = road.shots[0];
    const imagecheck::Image& dealt = road.shots[1];
    EXPECT_TRUE(screens::PaperIn(entered, row(6))) << "the other player's dealt faces were not rebuilt";
    EXPECT_TRUE(screens::PaperIn(entered, row(gameserver::FirstRoomScript::kDealerSeatIndex))) << "no up card at the dealer's seat";
    EXPECT_FALSE(screens::PaperIn(entered, row(4))) << "a card at the free seat before the sit";
    EXPECT_TRUE(screens::PaperIn(dealt, row(4))) << "no dealt face in the Player's first hand's row";
    EXPECT_TRUE(screens::PaperIn(dealt, row(6))) << "the other player's faces went";
}

// The hold'em table's quick join into a dealer room: the lobby's quick join, the free seat's tap
// and then a tap on the call button every few frames for a bounded real time, against the room's
// bot. At least three hands end with the player's own answers, each sent by a tap (none timed
// out), and no output line holds a script failure. One bot, as at table B: a second would play
// hands alone before the player sits, as many as the machine's speed lets it, and the seed would
// no longer fix the hands the player gets (on a slow machine he called his whole stack away in
// his second hand).
TEST(GameScreens, QuickJoinIntoADealerRoomPlaysHoldemHandsAnsweredByTapsOnTheCallButton)
{
    namespace screens = gamescreenstests;
    ASSERT_TRUE(access((screens::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    gameserver::GameServerOptions options = screens::ClockedRoadServerOptions();
    options.seed = 4;
    gameserver::RoomConfig room{ gamewebservice::kQuickJoinRoom, "tables", 9, "" };
    room.dealer = true;
    room.table.bots = 1;
    // The stakes and buy-ins the lobby's row and the table's title show.
    room.table.smallBlind = 50;
    room.table.bigBlind = 100;
    room.table.minBuyIn = 2000;
    room.table.maxBuyIn = 10000;
    room.table.turnMs = 30000;
    room.table.botDelayMs = 300;
    room.table.handPauseMs = 1500;
    options.rooms.push_back(room);
    gameserver::GameServer server(options);
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    const gamewebservice::GameWebServiceOptions webOptions = screens::RoadWebOptions(server, false);
    const std::string folder = screens::OutputFolder() + "/table-a2-road-" + std::to_string(::getpid());
    constexpr int kOwnSeat = 1;
    constexpr const char* kFreeSeatTap = "84,337";
    std::filesystem::remove_all(folder);
    // A snapshot every ten frames: a bet's chips lie at rest for under a second of the dealer's
    // clock (the Player's: the bot answers in three frames), and must be seen alike three times
    // running to be judged.
    std::vector<std::string> extra = { "--game-server", "127.0.0.1:" + std::to_string(server.LegacyPort()), "--seconds", screens::kDealerSeconds,
                                       "--snapshot-every", "10", folder,
                                       "--tap", std::string("95,160") + screens::kHomeMoment, "--tap", "545,428@Lobby+20",
                                       // The seat's tap comes well after the table scene starts: under load a tap in
                                       // its first frames, before the room's join answer, sent no sit. It is the
                                       // lower left seat's button (seat 1, the first the bot leaves free): the
                                       // bottom seat's is the bot's once the join answer has shown the room's
                                       // seats, and a tap there opens that player's card.
                                       "--tap", std::string(kFreeSeatTap) + "@Table+30",
                                       "--hold", std::string(gamewebservice::kQuickJoinRoom) + screens::kLobbyRowsHold,
                                       // The top-up choices the seat opens, closed in the frame of the first call
                                       // tap, as the main command's road taps both (two fingers at once).
                                       "--tap", "372,279@Table+60" };
    // The call button (the action bar at the bottom right: fold, call, raise).
    for (int frame = 60; frame < screens::kDealerFrames; frame += screens::kDealerActionEvery)
    {
        extra.push_back("--tap");
        extra.push_back("465,448@Table+" + std::to_string(frame));
    }
    // It ends once the dealer has recorded the hands it checks.
    const screens::RoadRun road = screens::RunRoad({ &server }, screens::RoadContent(), screens::kDealerFrames, {}, extra, nullptr, webOptions,
                                                   screens::TappedHandsRecorded(server, gamewebservice::kQuickJoinRoom, kOwnSeat, 3));
    screens::WaitForThePlayerHeard(server);
    const std::vector<gameserver::HandRecord> hands = server.TableHands(gamewebservice::kQuickJoinRoom);
    std::string steps;
    for (const auto& record : server.GameRecords("ANN"))
        steps += record.kind + " " + record.detail + "\n";
    server.Stop();
    if (!road.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_EQ(road.run.status, 0) << road.run.output;
    EXPECT_EQ(road.run.output.find("Exception"), std::string::npos) << road.run.output;
    int played = 0;
    std::string own; // his actions (kind = amount) and stack, hand by hand, for a failure's message
    for (const gameserver::HandRecord& hand : hands)
    {
        int tapped = 0;
        bool timedOut = false;
        own += "hand " + std::to_string(hand.handNumber) + ":";
        for (const gameserver::HandAction& act : hand.actions)
            if (act.seat == kOwnSeat)
            {
                own += " " + std::to_string(int(act.action)) + (act.timedOut ? " timed out" : "") + " = " + std::to_string(act.amount);
                if (act.action == gameserver::ActionKind::SmallBlind || act.action == gameserver::ActionKind::BigBlind)
                    continue;
                tapped += act.timedOut ? 0 : 1;
                timedOut = timedOut || act.timedOut;
            }
        if (size_t(kOwnSeat) < hand.stacksAfter.size())
            own += ", stack after " + std::to_string(hand.stacksAfter[size_t(kOwnSeat)]);
        own += "\n";
        if (tapped == 0)
            continue;
        EXPECT_FALSE(timedOut) << "hand " << hand.handNumber << ": a turn went by without its tap";
        ++played;
    }
    EXPECT_GE(played, 3) << "hands: " << hands.size() << "\n" << steps << own;
    // The table's own top bar takes the player header's place in every snapshot of the table, and
    // the top-up choices closed stay closed. The bot sits at seat 0 from the table's first frame
    // (the join's players list him): his name shows there and no free seat's button under him.
    const std::vector<screens::Snapshot> snapshots = screens::ReadSnapshots(folder);
    screens::ExpectTextsUncrowded(snapshots);
    screens::ExpectTextsOnTheScreen(snapshots);
    screens::ExpectPlayerNamesPlain(snapshots);
    // The first tile's lobby, which the road passes through, is the hold'em tables'.
    screens::ExpectLobbyOfTheGame(snapshots, "HOLD'EM TABLES");
    // The round line follows the dealer's hands, no seat is dealt in with 0 chips, and the hand's
    // name shows over its own showdown's board, never left over an empty one or the next hand's
    // (the table shows no balance to hold against the ledger).
    screens::ExpectHandsAsServed(snapshots, screens::TableA2HandsShown(true), hands);
    screens::ExpectTableA2TopUpOffersFitThePlay(snapshots, kOwnSeat);
    EXPECT_GT(screens::ExpectTableA2BoardInItsSuitsColour(snapshots), 0u) << "no board card judged";
    // Once nobody can bet again (every seat in the hand but one at most all in), the hands are
    // turned up before the board runs out.
    for (const std::string& fault : screens::FaceDownRunOutFaults(snapshots, screens::TableA2HandsShown(true), "/Backs"))
        ADD_FAILURE() << fault;
    // A shown trophy lies on the screen and off the game's badge (the upper right seat's reached
    // under it).
    const std::string body = std::string("/") + Game::kTableA2SeatBodyName;
    const std::string seats = "/Table Canvas/Table/Seat[0-9]" + body;
    EXPECT_GT(screens::ExpectGraphicsOnTheScreen(snapshots, seats + "/Payout"), 0) << "no trophy showed";
    screens::ExpectApart(snapshots, { seats + "/Payout" }, { "/Table Canvas/KindBadge(/.*)?" }, screens::Patterns());
    // The dealer's button at rest (LiesAtRest: not on its quarter second's way between seats)
    // lies on the felt's cloth, nearer its own seat's plate than any other seat's, and off every seat's
    // plate, name, figure, avatar, cards and free-seat button: at the places it is given from its
    // seat, written for a table twice this size, it lay below the felt and under the answer
    // buttons. Both players deal in turn, so it rests at two seats.
    {
        const std::regex dealerPath("/Table Canvas/Table/Seat([0-9])/Dealer");
        const std::regex seatPart("/Table Canvas/Table/Seat([0-9])" + body + "/(Player(/(Name|Amount|Avatar|Timer).*)?|Card[0-9]|Backs/.*|Sit(/.*)?)");
        const auto distance = [](const std::array<int, 4>& box, float x, float y) {
            const float dx = std::max({ float(box[0]) - x, 0.0f, x - float(box[2]) });
            const float dy = std::max({ float(box[1]) - y, 0.0f, y - float(box[3]) });
            return std::sqrt(dx * dx + dy * dy);
        };
        std::set<int> dealers;
        const std::vector<const screens::Snapshot*> ordered = screens::InFrameOrder(snapshots);
        for (size_t i = 0; i < ordered.size(); ++i)
            for (const auto& [path, rect] : ordered[i]->rects)
            {
                std::smatch seat;
                if (!std::regex_match(path, seat, dealerPath) || !screens::LiesAtRest(ordered, i, path, rect))
                    continue;
                const int dealer = std::stoi(seat[1].str());
                dealers.insert(dealer);
                SCOPED_TRACE("frame " + std::to_string(ordered[i]->frame) + ": " + path + " at " + screens::RectText(rect));
                const auto felt = ordered[i]->rects.find("/Table Canvas/Felt");
                ASSERT_NE(felt, ordered[i]->rects.end());
                // On the green cloth: the lower seats' buttons rested on the rim under its edge.
                EXPECT_TRUE(Game::Kit::OnTableCloth(float(rect[0]), float(rect[1]), float(rect[2]), float(rect[3]), float(felt->second[0]), float(felt->second[1]),
                                              float(felt->second[2]), float(felt->second[3])))
                    << "off the cloth";
                const float x = float(rect[0] + rect[2]) / 2.0f, y = float(rect[1] + rect[3]) / 2.0f;
                std::map<int, float> plates;
                for (const auto& [part, box] : ordered[i]->rects)
                {
                    std::smatch of;
                    if (!std::regex_match(part, of, seatPart))
                        continue;
                    EXPECT_FALSE(screens::RectsOverlap(rect, box)) << "over " << part << " at " << screens::RectText(box);
                    if (of[2].str() == "Player")
                        plates[std::stoi(of[1].str())] = distance(box, x, y);
                }
                ASSERT_EQ(plates.count(dealer), 1u) << "the dealer's seat shows no plate";
                for (const auto& [other, away] : plates)
                    if (other != dealer)
                    {
                        EXPECT_LT(plates[dealer], away) << "nearer seat " << other << "'s plate";
                    }
            }
        EXPECT_GE(dealers.size(), 2u) << "the dealer's button never stood at rest beside both players' seats";
    }
    // Every seat's chips at rest (LiesAtRest: landed, not thrown or collected) lie on the felt,
    // nearer their own seat's plate than any other's, and off every seat's plate and cards, the
    // board and the pots, and every bet's figure off the same: thrown from inside the seat by
    // offsets written for a table twice this size, the lower left seat's chips lay on the board
    // and the bottom seat's below the felt. Each snapshot keeps only its chips at rest: on a slow
    // run some bot's chips are in the air in nearly every snapshot.
    {
        // A seat's chips lie under its stack, whose start stands on the felt (or, left in the seat,
        // under the seat's body).
        const std::string chips = "/Table Canvas/Table/(ChipStarts/ChipAnchor[0-9]|Seat[0-9]" + body + "/ChipAnchor)/Chips/.*";
        const std::regex chipPath("/Table Canvas/Table/(?:ChipStarts/ChipAnchor([0-9])|Seat([0-9])" + body + "/ChipAnchor)/Chips/.*");
        const std::regex platePath("/Table Canvas/Table/Seat([0-9])" + body + "/Player");
        const auto chipsOf = [&chipPath](const screens::Snapshot& snapshot) {
            std::vector<std::pair<std::string, std::array<int, 4>>> shown;
            for (const auto& graphic : snapshot.graphics)
                if (std::regex_match(graphic.first, chipPath))
                    shown.push_back(graphic);
            return shown;
        };
        std::vector<screens::Snapshot> chipsAtRest;
        const std::vector<const screens::Snapshot*> ordered = screens::InFrameOrder(snapshots);
        for (size_t i = 0; i < ordered.size(); ++i)
        {
            screens::Snapshot kept = screens::AtRestOnly(ordered, i, chipPath);
            const auto shown = chipsOf(kept);
            if (shown.empty())
                continue;
            chipsAtRest.push_back(std::move(kept));
            const auto felt = ordered[i]->rects.find("/Table Canvas/Felt");
            ASSERT_NE(felt, ordered[i]->rects.end());
            for (const auto& [path, rect] : shown)
            {
                SCOPED_TRACE("frame " + std::to_string(ordered[i]->frame) + ": " + path + " at " + screens::RectText(rect));
                std::smatch of;
                std::regex_match(path, of, chipPath);
                const int seat = std::stoi(of[1].matched ? of[1].str() : of[2].str());
                EXPECT_TRUE(rect[0] >= felt->second[0] && rect[1] >= felt->second[1] && rect[2] <= felt->second[2] && rect[3] <= felt->second[3]) << "off the felt";
                const float x = float(rect[0] + rect[2]) / 2.0f, y = float(rect[1] + rect[3]) / 2.0f;
                std::map<int, float> plates;
                for (const auto& [part, box] : ordered[i]->rects)
                    if (std::smatch plate; std::regex_match(part, plate, platePath))
                    {
                        const float dx = std::max({ float(box[0]) - x, 0.0f, x - float(box[2]) });
                        const float dy = std::max({ float(box[1]) - y, 0.0f, y - float(box[3]) });
                        plates[std::stoi(plate[1].str())] = std::sqrt(dx * dx + dy * dy);
                    }
                if (plates.count(seat) == 0)
                    continue;
                for (const auto& [other, away] : plates)
                    if (other != seat)
                    {
                        EXPECT_LT(plates[seat], away) << "nearer seat " << other << "'s plate";
                    }
            }
        }
        // How many are seen at rest depends on the machine's speed against the bots' real time;
        // the scene test places every seat's bet, this judges those the road shows.
        EXPECT_GT(chipsAtRest.size(), 0u) << "no bet's chips lay at rest";
        const std::vector<std::string> offBets = { seats + "/Player(/.*)?", seats + "/(Card[0-9]|Backs/.*)", "/Table Canvas/Table/" + std::string(Game::kTableBoardName) + "/.*",
                                                   "/Table Canvas/Table/" + std::string(Game::kTablePotsName) + "/.*" };
        screens::ExpectApart(chipsAtRest, { chips }, offBets, screens::Patterns());
        screens::ExpectApart(snapshots, { seats + "/Bet(/.*)?" }, offBets, screens::Apart(screens::PickBy::Pattern, false, 1, true, screens::PairSeen::Required));
    }
    // The hand's name leaves the board's cards in view, its winning cards lifted too, and the seats
    // with their cards, the winner's turned up and lifted over his plate.
    EXPECT_GT(screens::ExpectPanelClearOfPlay(snapshots, "/Table Canvas/Table/HandName", { std::string("/Table Canvas/Table/") + Game::kTableBoardName + "/", "/Table Canvas/Table/Seat" }, {}), 0)
        << "the hand's name never showed";
    EXPECT_GT(screens::ExpectTextsInsidePanel(snapshots, "/Table Canvas/Table/HandName"), 0) << "the hand's name never drew";
    const std::string botSeat = "/Table Canvas/Table/Seat0" + body;
    int botNamed = 0;
    // The close is tapped 60 frames into the table scene (whose frame the Player's output says):
    // the choices are gone by the snapshot after it.
    const size_t loaded = road.run.output.find("scene Table (frame ");
    ASSERT_NE(loaded, std::string::npos) << road.run.output;
    const long closedBy = std::strtol(road.run.output.c_str() + loaded + std::strlen("scene Table (frame "), nullptr, 10) + 60 + screens::kDealerSnapshotEvery;
    int tableShots = 0;
    int netLines = 0;
    const std::string gainEnd = "/Winner/Gain";
    const std::string winEnd = "/Winner/Win";
    for (const screens::Snapshot& snapshot : snapshots)
    {
        if (snapshot.Text("/Table Canvas/RoomTitle").empty())
            continue;
        ++tableShots;
        // The line under a win is the hand's gain, the table's bare figure (no sign mark), and it
        // never stands bare on the screen: its word follows it. The win line over it carries its
        // sign. No figure of the winner's block means nothing to the player.
        for (const auto& [path, text] : snapshot.texts)
        {
            if (path.size() > gainEnd.size() && path.compare(path.size() - gainEnd.size(), gainEnd.size(), gainEnd) == 0 && !text.empty())
            {
                ++netLines;
                EXPECT_TRUE(std::regex_match(text, std::regex("-?[0-9][0-9,]*"))) << "frame " << snapshot.frame << ": " << path << " reads \"" << text << "\"";
                EXPECT_TRUE(std::regex_match(snapshot.Text(path + "/Caption"), std::regex("[^0-9]*[A-Za-z][^0-9]*")))
                    << "frame " << snapshot.frame << ": " << path << " shows \"" << text << "\" with no caption";
            }
            if (path.size() > winEnd.size() && path.compare(path.size() - winEnd.size(), winEnd.size(), winEnd) == 0 && !text.empty())
            {
                EXPECT_TRUE(std::regex_match(text, std::regex("\\+[0-9][0-9,]*"))) << "frame " << snapshot.frame << ": " << path << " reads \"" << text << "\"";
            }
        }
        // The round line's hand number ("#8", the table's text) shows after its word, on its line.
        if (!snapshot.Text("/Table Canvas/Round").empty())
        {
            EXPECT_TRUE(std::regex_match(snapshot.Text("/Table Canvas/Round"), std::regex(std::string(GameLiterals::TableA2::LitRoundPrefix) + "[0-9]+")))
                << "frame " << snapshot.frame << ": the round line reads \"" << snapshot.Text("/Table Canvas/Round") << "\"";
            EXPECT_TRUE(std::regex_match(snapshot.Text("/Table Canvas/Round/Caption"), std::regex("[^0-9]*[A-Za-z][^0-9]*")))
                << "frame " << snapshot.frame << ": the hand number shows with no caption";
            const auto number = snapshot.rects.find("/Table Canvas/Round");
            const auto word = snapshot.rects.find("/Table Canvas/Round/Caption");
            if (number != snapshot.rects.end() && word != snapshot.rects.end())
            {
                EXPECT_TRUE(word->second[2] <= number->second[0] + 1 && number->second[0] - word->second[2] < 10 && word->second[1] < number->second[3] &&
                            number->second[1] < word->second[3])
                    << "frame " << snapshot.frame << ": the caption at " << screens::RectText(word->second) << " is not before the number at "
                    << screens::RectText(number->second);
            }
        }
        // The call button says what it does: a check, an all in, or a call with its whole
        // amount (cut to thousands, "CALL 1K" stood for 1,350; bare, "Call" said nothing).
        if (snapshot.texts.count("/Table Canvas/Actions/Call/Label") != 0)
        {
            EXPECT_TRUE(std::regex_match(snapshot.Text("/Table Canvas/Actions/Call/Label"), std::regex("CHECK|ALL IN|CALL [1-9][0-9]{0,2}(,[0-9]{3})*")))
                << "frame " << snapshot.frame << ": the call button reads \"" << snapshot.Text("/Table Canvas/Actions/Call/Label") << "\"";
        }
        // The jackpot's figure at the upper right shows with its plate's word for it.
        if (!snapshot.Text("/Table Canvas/Jackpot/Amount").empty())
        {
            EXPECT_FALSE(snapshot.Text("/Table Canvas/Jackpot/Caption").empty()) << "frame " << snapshot.frame << ": the jackpot's figure with no caption";
        }
        // The top-up choices' amounts show under the panel's caption, never as bare figures.
        for (const char* choice : { "/Table Canvas/BuyIn/BuyIn1/Label", "/Table Canvas/BuyIn/BuyIn2/Label", "/Table Canvas/BuyIn/BuyIn3/Label" })
        {
            if (!snapshot.Text(choice).empty())
            {
                EXPECT_FALSE(snapshot.Text("/Table Canvas/BuyIn/Caption").empty()) << "frame " << snapshot.frame << ": " << choice << " shows with no caption";
            }
        }
        EXPECT_EQ(snapshot.texts.count("/Interface/Header Bar/Name"), 0u) << "frame " << snapshot.frame << ": the player header over the table's top bar";
        EXPECT_EQ(snapshot.texts.count(botSeat + "/Sit/Label"), 0u) << "frame " << snapshot.frame << ": a free seat's button at the bot's seat";
        botNamed += snapshot.Text(botSeat + "/Player/Name").rfind("bot1", 0) == 0 ? 1 : 0;
        if (snapshot.frame > closedBy)
        {
            EXPECT_EQ(snapshot.texts.count("/Table Canvas/BuyIn/BuyIn1/Label"), 0u) << "frame " << snapshot.frame;
        }
    }
    EXPECT_GT(tableShots, 10);
    EXPECT_GT(netLines, 0) << "no win's net line showed";
    // Every hand's result on the screen (the last snapshot of the hand that shows a win) against
    // the dealer's record: each seat's stack is the one the hand left it (a seat the hand broke
    // may show the buy-in it sat back with), and the win line is what the hand paid that seat.
    int resultsChecked = 0;
    for (size_t h = 0; h + 1 < hands.size(); ++h)
    {
        const gameserver::HandRecord& hand = hands[h];
        SCOPED_TRACE("hand " + std::to_string(hand.handNumber));
        const std::string number = std::string(GameLiterals::TableA2::LitRoundPrefix) + std::to_string(hand.handNumber);
        const screens::Snapshot* result = nullptr;
        for (const screens::Snapshot& snapshot : snapshots)
            if (snapshot.Text("/Table Canvas/Round") == number &&
                std::any_of(snapshot.texts.begin(), snapshot.texts.end(), [](const auto& entry) { return entry.first.find("/Winner/Win") != std::string::npos; }))
                result = &snapshot;
        if (result == nullptr)
            continue;
        ++resultsChecked;
        SCOPED_TRACE("frame " + std::to_string(result->frame));
        for (size_t seat = 0; seat < hand.stacksAfter.size(); ++seat)
        {
            const std::string seatPath = "/Table Canvas/Table/Seat" + std::to_string(seat) + body;
            if (result->Text(seatPath + "/Player/Amount").empty() || hand.contributions[seat] == 0)
                continue;
            const int64_t shown = screens::LabelAmount(result->Text(seatPath + "/Player/Amount"));
            EXPECT_TRUE(shown == hand.stacksAfter[seat] || (hand.stacksAfter[seat] == 0 && shown >= room.table.minBuyIn && shown <= room.table.maxBuyIn))
                << "seat " << seat << " shows " << shown << ", the hand left it " << hand.stacksAfter[seat];
            int64_t paid = 0;
            for (const gameserver::PotPayout& payout : hand.payouts)
                paid += payout.seat == int(seat) ? payout.amount : 0;
            const std::string win = result->Text(seatPath + "/Winner/Win");
            if (!win.empty())
            {
                EXPECT_TRUE(win == "+" + Game::GameUtility::FormatNumber(double(paid)) ||
                            (int(seat) == hand.returnedSeat && win == "+" + Game::GameUtility::FormatNumber(double(paid + hand.returned))))
                    << "seat " << seat << "'s win reads " << win << ", the hand paid it " << paid;
            }
        }
    }
    // How many results a snapshot catches depends on the machine's speed against the dealer's
    // clock: one is enough to hold the figures to the record.
    EXPECT_GE(resultsChecked, 1) << "no hand's result caught";
    EXPECT_GT(botNamed, 0) << "the bot's name never showed at his seat";
    if (!HasFailure())
        std::filesystem::remove_all(folder);
}

// The same road in a window half as big again, its taps written for the 640 x 480 window and
// moved into this one (--tap-space, as the main command's roads pass it): the tile, quick join,
// the free seat and the call button all land, and the player plays a hand by his own taps.
// Without the move the taps fall a third short of their controls and the road never sits down.
TEST(GameScreens, TheQuickJoinRoadsTapsFollowALargerWindowIntoAHandPlayedByTaps)
{
    namespace screens = gamescreenstests;
    ASSERT_TRUE(access((screens::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    gameserver::GameServerOptions options = screens::ClockedRoadServerOptions();
    options.seed = 4;
    gameserver::RoomConfig room{ gamewebservice::kQuickJoinRoom, "tables", 9, "" };
    room.dealer = true;
    room.table.bots = 1;
    room.table.smallBlind = 50;
    room.table.bigBlind = 100;
    room.table.minBuyIn = 2000;
    room.table.maxBuyIn = 10000;
    room.table.turnMs = 30000;
    room.table.botDelayMs = 300;
    room.table.handPauseMs = 1500;
    options.rooms.push_back(room);
    gameserver::GameServer server(options);
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    const gamewebservice::GameWebServiceOptions webOptions = screens::RoadWebOptions(server, false);
    constexpr int kOwnSeat = 1;
    const std::string folder = screens::OutputFolder() + "/larger-window-road-" + std::to_string(::getpid());
    std::filesystem::remove_all(folder);
    std::vector<std::string> extra = { "--game-server", "127.0.0.1:" + std::to_string(server.LegacyPort()), "--seconds", screens::kDealerSeconds,
                                       "--snapshot-every", std::to_string(screens::kDealerSnapshotEvery), folder,
                                       "--window", "960x720", "--tap-space", "640x480",
                                       "--tap", std::string("95,160") + screens::kHomeMoment, "--tap", "545,428@Lobby+20",
                                       "--hold", std::string(gamewebservice::kQuickJoinRoom) + screens::kLobbyRowsHold,
                                       "--tap", "84,337@Table+30", "--tap", "372,279@Table+60" };
    for (int frame = 60; frame < screens::kDealerFrames; frame += screens::kDealerActionEvery)
    {
        extra.push_back("--tap");
        extra.push_back("465,448@Table+" + std::to_string(frame));
    }
    const screens::RoadRun road = screens::RunRoad({ &server }, screens::RoadContent(), screens::kDealerFrames, {}, extra, nullptr, webOptions,
                                                   screens::TappedHandsRecorded(server, gamewebservice::kQuickJoinRoom, kOwnSeat, 1));
    screens::WaitForThePlayerHeard(server);
    const std::vector<gameserver::HandRecord> hands = server.TableHands(gamewebservice::kQuickJoinRoom);
    server.Stop();
    if (!road.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_EQ(road.run.status, 0) << road.run.output;
    EXPECT_NE(road.run.output.find("scene Table (frame "), std::string::npos) << "the road never reached its table\n" << road.run.output;
    EXPECT_TRUE(std::any_of(hands.begin(), hands.end(), [](const gameserver::HandRecord& h) { return screens::PlayedByOwnTaps(h, kOwnSeat); }))
        << "no hand played by the player's taps (" << hands.size() << " hands)";
    // The larger window keeps every text on its screen; the round line follows the dealer's
    // hands (the one hand the road waits for may end before a showdown: no banner is looked for).
    const std::vector<screens::Snapshot> snapshots = screens::ReadSnapshots(folder);
    screens::ExpectTextsUncrowded(snapshots);
    EXPECT_FALSE(snapshots.empty()) << "no snapshot of the road";
    screens::ExpectTextsOnTheScreen(snapshots);
    screens::ExpectPlayerNamesPlain(snapshots);
    screens::ExpectHandsAsServed(snapshots, screens::TableA2HandsShown(false), hands);
    screens::ExpectTableA2TopUpOffersFitThePlay(snapshots, kOwnSeat);
    EXPECT_GT(screens::ExpectTableA2BoardInItsSuitsColour(snapshots), 0u) << "no board card judged";
    if (!HasFailure())
        std::filesystem::remove_all(folder);
}

namespace gamescreenstests
{
// Table B's dealer road: the lobby row's stakes, nine seats, bots at seats 0, 6 and 7 (seat 1 the
// first free one; seat 6 at the upper right, under the top-up panel's corner, so that the road
// judges its cards, name, trophy and dealer's button too; seat 7 at the right, whose bet chips
// flew onto its own plate, so that the bets' checks judge a side seat's), the table dealing from
// the player's sit on (the bots alone would play as many hands before it as the machine's speed
// lets them, and the seed would no longer fix the hands the player gets), a snapshot every
// kTableBDealerSnapshotEvery frames until the dealer has recorded the hands the road checks, at
// most kTableBDealerSeconds of real time. The dealer's clocks follow the Player's, which the road
// drives: a bet's chips rest by their seat a second or so of it before they go to the pot, so the
// snapshots come every three frames, close enough for three running to see them at rest (every
// ten, none did; on real time the rest lasted hundreds of frames).
constexpr int kTableBDealerSnapshotEvery = 3;
// Table B's top bar: the room's lines at the upper left, the hand's number, the balance and the
// sound switch at the upper right.
const std::vector<std::string> kTableBTopBar = { "/Table1 Canvas/Title", "/Table1 Canvas/TableName", "/Table1 Canvas/Stakes",
                                                 "/Table1 Canvas/HandNumber", "/Table1 Canvas/Balance", "/Table1 Canvas/Sound" };
constexpr const char* kTableBDealerSeconds = "90";
constexpr int kTableBDealerFrames = 40000;
constexpr int kTableBDealerSeat = 1;
const std::vector<int> kTableBBotSeats = { 0, 6, 7 };
constexpr int kTableBDealerHands = 5;
// The player's turns, each played when the screen shows it: the count of frames holds until the
// action buttons show (their raise button's label, shown in the turn alone), then the choice is
// tapped; the next turn's hold comes kTableBTurnGap frames later, when the answer has taken the
// buttons away. The choices in a cycle: call, call, raise (the raise button, then the panel's
// raise of the smallest raise the slider opens at), call, fold, fold. The buttons are tapped
// along their upper edge, above the pre-action choices drawn in their place between turns. The
// player's choices do not hang on the machine's speed, so one seed plays one run of hands.
constexpr const char* kTableBTurnShown = "Raise";
constexpr int kTableBTurnGap = 12;
constexpr int kTableBTurns = 60;
enum class TableBChoice
{
    Call,
    Raise,
    Fold,
};
constexpr TableBChoice kTableBChoices[] = { TableBChoice::Call, TableBChoice::Call, TableBChoice::Raise,
                                            TableBChoice::Call, TableBChoice::Fold, TableBChoice::Fold };
constexpr const char* kTableBCallTapTop = "465,432";
constexpr const char* kTableBRaiseTapTop = "580,432";
constexpr const char* kTableBFoldTapTop = "350,432";
constexpr const char* kTableBRaiseConfirmTap = "572,460";

// Table B's room lines over the road: in every snapshot of the table (its hand number shown) the
// table's name line reads the room's name, the stakes line names the room over the stakes (the
// snapshot writes the line's break as the two characters "\n"), and the stakes' caption reads
// `caption` left of the stakes' lines, clear of them. Returns the snapshots of the table.
int ExpectTableBRoomLines(const std::vector<Snapshot>& snapshots, const std::string& room, const std::string& stakes, const std::string& caption)
{
    int shown = 0;
    for (const Snapshot& snapshot : snapshots)
    {
        if (snapshot.Text("/Table1 Canvas/HandNumber").empty())
            continue;
        ++shown;
        EXPECT_EQ(snapshot.Text("/Table1 Canvas/TableName"), room) << "frame " << snapshot.frame << ": the table does not name its room";
        EXPECT_EQ(snapshot.Text("/Table1 Canvas/Stakes"), room + "\\n" + stakes) << "frame " << snapshot.frame;
        EXPECT_EQ(snapshot.Text("/Table1 Canvas/StakesCaption"), caption) << "frame " << snapshot.frame << ": the stakes show bare";
        const auto figures = snapshot.rects.find("/Table1 Canvas/Stakes");
        const auto captionAt = snapshot.rects.find("/Table1 Canvas/StakesCaption");
        if (figures != snapshot.rects.end() && captionAt != snapshot.rects.end())
        {
            EXPECT_LE(captionAt->second[2], figures->second[0]) << "frame " << snapshot.frame << ": the stakes' caption runs into the stakes";
        }
    }
    return shown;
}
} // namespace gamescreenstests

// Table B against the dealer: the kind-1 tile and quick join lead to a dealer room of table B's
// kind at the lobby row's stakes (blinds 50/100, buy-ins 2,000 to 10,000); a tap on the first
// free seat sits the player at the top buy-in against the room's two bots and he plays every turn with
// the table's buttons (the seed gives him hands he keeps chips in).
// At least five hands he acted in run to their end, each followed by the next: at each hand's
// result the screen shows the winner's frame, what the dealer's record paid and the stacks the
// record ends with, and the ledger and the table hold every chip they held. No snapshot shows
// markup, a localisation key or an amount's binary digits.
TEST(GameScreens, TheKind1LobbysQuickJoinLeadsToTableBWhereTheDealersHandsArePlayedByTaps)
{
    namespace screens = gamescreenstests;
    namespace TCL = GameLiterals::TableControllers;
    static constexpr const char kWallet[] = "/Table1 Canvas/Balance/Amount";
    ASSERT_TRUE(access((screens::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    gameserver::GameServerOptions options = screens::ClockedRoadServerOptions();
    // Under this seed the player keeps chips for his five hands against the two bots.
    options.seed = 3;
    gameserver::RoomConfig room{ gamewebservice::kQuickJoinRoom, "tables", 9, "" };
    room.dealer = true;
    room.olderTable = gameserver::OlderTable::B;
    room.table.seats = int(std::size(Game::kTableBSeatPlaces));
    room.table.botSeats = screens::kTableBBotSeats;
    room.table.smallBlind = 50;
    room.table.bigBlind = 100;
    room.table.minBuyIn = 2000;
    room.table.maxBuyIn = 10000;
    room.table.botDelayMs = 300;
    room.table.handPauseMs = 2500;
    room.table.dealsHands = false;
    options.rooms.push_back(room);
    gameserver::GameServer server(options);
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    const int64_t chipsAtStart = server.TableChips(gamewebservice::kQuickJoinRoom) + server.Balance("ANN");
    const gamewebservice::GameWebServiceOptions webOptions = screens::ServedRoomsWebOptions(server, false);
    const std::string folder = screens::OutputFolder() + "/table-b-road-" + std::to_string(::getpid());
    std::filesystem::remove_all(folder);
    const float* free = Game::kTableBSeatPlaces[screens::kTableBDealerSeat];
    std::vector<std::string> extra = { "--game-server", "127.0.0.1:" + std::to_string(server.LegacyPort()), "--seconds", screens::kTableBDealerSeconds,
                                       "--snapshot-every", std::to_string(screens::kTableBDealerSnapshotEvery), folder,
                                       "--tap", std::string(screens::kKind1TileTap) + screens::kHomeMoment, "--tap", screens::kQuickJoinTap,
                                       "--hold", std::string(gamewebservice::kQuickJoinRoom) + screens::kLobbyRowsHold, "--snapshot-at", "Lobby+20",
                                       // The join notice's answer seats the bot and brings the
                                       // account's balance to the wallet: the tap waits for both.
                                       "--hold", "bot1@Table1+4", "--hold", std::string(kWallet) + "=10,000@Table1+4", "--tap",
                                       screens::TapAt(free[0], free[1], "@Table1+5") };
    for (int turn = 0; turn < screens::kTableBTurns; ++turn)
    {
        const std::string at = "@Table1+" + std::to_string(20 + turn * screens::kTableBTurnGap);
        const screens::TableBChoice choice = screens::kTableBChoices[size_t(turn) % std::size(screens::kTableBChoices)];
        extra.insert(extra.end(), { "--hold", screens::kTableBTurnShown + at, "--tap" });
        if (choice == screens::TableBChoice::Raise)
        {
            extra.push_back(screens::kTableBRaiseTapTop + at);
            extra.insert(extra.end(), { "--tap", std::string(screens::kTableBRaiseConfirmTap) + "@Table1+" + std::to_string(22 + turn * screens::kTableBTurnGap) });
        }
        else
            extra.push_back((choice == screens::TableBChoice::Call ? screens::kTableBCallTapTop : screens::kTableBFoldTapTop) + at);
    }
    const screens::RoadRun road = [&] {
        const screens::DealsOnceSeated dealing(server, gamewebservice::kQuickJoinRoom);
        return screens::RunRoad({ &server }, screens::RoadContent(), screens::kTableBDealerFrames, {}, extra, nullptr, webOptions,
                                screens::TappedHandsRecorded(server, gamewebservice::kQuickJoinRoom, screens::kTableBDealerSeat, screens::kTableBDealerHands));
    }();
    screens::WaitForThePlayerHeard(server);
    const std::vector<gameserver::HandRecord> hands = server.TableHands(gamewebservice::kQuickJoinRoom);
    const int64_t chipsAtEnd = server.TableChips(gamewebservice::kQuickJoinRoom);
    const std::vector<int64_t> balances = server.BalanceHistory("ANN");
    server.Stop();
    if (!road.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_EQ(road.run.status, 0) << road.run.output;
    EXPECT_EQ(road.run.output.find("Exception"), std::string::npos) << road.run.output;
    // Every chip stays in the room's ledger: the bots' and the player's balances and stacks.
    EXPECT_EQ(chipsAtEnd, chipsAtStart);
    const std::vector<screens::Snapshot> snapshots = screens::ReadSnapshots(folder);
    // The kind-1 lobby lists the room the server runs, with its seats (its nine read six).
    screens::ExpectLobbyRowsOfTheServersRooms(snapshots, options, webOptions, 1);
    // Its rows show no figure under no heading (the rooms' mark value showed as a bare "20"), and
    // each of the pair's figures has its heading.
    screens::ExpectLobbyRowFiguresHeaded(snapshots, { { "1", { "Table", "Small", "Big", "Stake", "Players" } } });
    screens::ExpectSoundTexts(snapshots);
    screens::ExpectTextsOnTheScreen(snapshots);
    screens::ExpectPlayerNamesPlain(snapshots);
    screens::ExpectTextsUncrowded(snapshots);
    // A winner's trophy stands clear of his name's end (it covered the name's last letters).
    screens::ExpectApart(snapshots, { "/Table1 Canvas/Table/Seat[0-9]/Trophy" }, { "/Table1 Canvas/Table/Seat[0-9]/Player/Name" },
                         screens::Apart(screens::PickBy::Pattern, false, 1, false, screens::PairSeen::Required));
    // A shown trophy lies on the screen and off the top-up panel (the upper right seat's stood
    // under it, the right seat's past the screen's edge); so do the plates and the winner's frame
    // round one (the right seat's ran a pixel past the screen's edge).
    EXPECT_GT(screens::ExpectGraphicsOnTheScreen(snapshots, "/Table1 Canvas/Table/Seat[0-9]/Trophy"), 0) << "no trophy showed";
    EXPECT_GT(screens::ExpectGraphicsOnTheScreen(snapshots, "/Table1 Canvas/Table/Seat[0-9]/(Winner|Player)(/.*)?"), 0) << "no plate showed";
    screens::ExpectApart(snapshots, { "/Table1 Canvas/Table/Seat[0-9]/Trophy" }, { "/Table1 Canvas/TopUps(/.*)?" }, screens::Patterns());
    // The plate at the top right is the account's balance off the table, captioned ("0" once the
    // top buy-in took it all read as nothing beside the coin).
    screens::ExpectFiguresCaptioned(snapshots, { { "/Table1 Canvas/Balance/Amount", "/Table1 Canvas/Balance/BalanceCaption", "Balance" } });
    const std::string seatPath = "/Table1 Canvas/Table/Seat";
    // The lobby's player header gives way to the table's own top bar in every snapshot of it.
    EXPECT_GT(screens::ExpectTopBarClearAndSeatInside(snapshots, seatPath + std::to_string(screens::kTableBDealerSeat), screens::kTableBTopBar), 10);
    // The room's lines name the room and caption its stakes, and a winner's seat shows the one
    // figure of what he took, no second bare one under it.
    EXPECT_GT(screens::ExpectTableBRoomLines(snapshots, gamewebservice::kQuickJoinRoom, "50 / 100", "Blinds"), 10);
    // The hand's number at the upper right stands after its word ("Hand #4"): bare, "#4" said
    // nothing of what it counts.
    screens::ExpectFiguresCaptioned(snapshots, { { "/Table1 Canvas/HandNumber", "/Table1 Canvas/HandNumber/Caption", "Hand" } });
    EXPECT_GT(screens::ExpectOneFigurePerResult(snapshots, seatPath, "/Winner/"), 0) << "no winner showed";
    // The hand's result is not left beside its pot: a pot figure shows with a winner's win line
    // only while the paid pot's chips fly to him (a second of the result's pause). A pot whose bets
    // were still being collected when the hand was won came up after the win and stood, "200"
    // beside "+200", until the next hand (in nearly every snapshot of a result).
    {
        const std::regex winLine("/Table1 Canvas/Table/Seat[0-9]/Winner/Win"), potFigure("/Table1 Canvas/Table/Pots/Pot[0-9]/Amount");
        int withWin = 0, withPot = 0;
        std::string first;
        for (const screens::Snapshot& snapshot : snapshots)
        {
            const auto shows = [&snapshot](const std::regex& pattern) {
                return std::any_of(snapshot.texts.begin(), snapshot.texts.end(),
                                   [&](const auto& text) { return !text.second.empty() && snapshot.rects.count(text.first) != 0 && std::regex_match(text.first, pattern); });
            };
            if (!shows(winLine))
                continue;
            ++withWin;
            if (shows(potFigure))
            {
                ++withPot;
                first = first.empty() ? "frame " + std::to_string(snapshot.frame) : first;
            }
        }
        EXPECT_GT(withWin, 0) << "no win line showed";
        EXPECT_LE(withPot * 2, withWin) << withPot << " of " << withWin << " snapshots of a result still show a pot's figure, as " << first;
    }
    // The open raise panel lies in the turn's buttons' place, on the screen: none of them shows
    // under or beside it (the road's snapshots seldom catch the panel open; the table B scene
    // test judges it whatever the road shows).
    screens::ExpectNoneShownWhile(snapshots, "/Table1 Canvas/RaisePanel/Window", "/Table1 Canvas/Actions/(Fold|Call|Raise)(/.*)?");
    for (const screens::Snapshot& snapshot : snapshots)
    {
        const auto window = snapshot.rects.find("/Table1 Canvas/RaisePanel/Window");
        if (window != snapshot.rects.end())
        {
            EXPECT_TRUE(window->second[3] <= 480 && window->second[1] >= 0) << "frame " << snapshot.frame << ": the raise panel runs off the screen";
        }
    }
    // A pot's figure at the result is the whole pot the dealer gathered, the last round's bets in.
    {
        int judged = 0;
        for (const std::string& fault : screens::PotAtResultFaults(snapshots, "/Table1 Canvas/HandNumber", TCL::NumberPrefix,
                                                                   std::regex("/Table1 Canvas/Table/Seat[0-9]/Winner/Win"),
                                                                   std::regex("/Table1 Canvas/Table/Pots/Pot[0-9]/Amount"), hands, &judged))
            ADD_FAILURE() << fault;
        EXPECT_GT(judged, 0) << "no pot showed beside a result";
    }
    // The hand number follows the dealer's hands, no seat is dealt in with 0 chips, and the hand's
    // name shows over its own showdown.
    screens::TableHandsShown handsShown{ "/Table1 Canvas/HandNumber", TCL::NumberPrefix, {}, "/Table1 Canvas/Table/HandName/Text", "/Table1 Canvas/Table/Board/", {} };
    for (size_t seat = 0; seat < std::size(Game::kTableBSeatPlaces); ++seat)
        handsShown.seats.push_back({ seatPath + std::to_string(seat) + "/Player/Amount", { seatPath + std::to_string(seat) + "/Card", seatPath + std::to_string(seat) + "/Backs" } });
    screens::ExpectHandsAsServed(snapshots, handsShown, hands);
    // The top-up choices leave the board, the pot, the hand's name and every seat's cards, name,
    // figure and result in view (two rows tall, the panel stood over the upper right seat's
    // cards).
    std::vector<std::string> play = { "/Table1 Canvas/Table/Board/", "/Table1 Canvas/Table/PotChips", "/Table1 Canvas/Table/HandName" };
    for (size_t seat = 0; seat < std::size(Game::kTableBSeatPlaces); ++seat)
        for (const char* part : { "/Card", "/HoleCard", "/Backs/", "/Winner/", "/Player/Name", "/Player/Amount" })
            play.push_back(seatPath + std::to_string(seat) + part);
    EXPECT_GT(screens::ExpectPanelClearOfPlay(snapshots, "/Table1 Canvas/TopUps", play, {}), 0) << "the top-up choices never showed";
    const std::string seatCards = "/Table1 Canvas/Table/Seat[0-9]/(Card[0-9]|HoleCard[0-9]|Backs/.*)";
    screens::ExpectApart(snapshots, { "/Table1 Canvas/TopUps(/.*)?" }, { seatCards }, screens::Apart(screens::PickBy::Pattern, false, 1, true, screens::PairSeen::Required));
    // The dealer's button at rest beside its seat (LiesAtRest: not on its quarter second's way
    // between seats) lies off every seat's plate, name, figure and
    // cards; the upper right seat's bot is among the seats it stood beside (over the plate's
    // lower edge it lay on that plate, over its middle on the right seat's name).
    {
        std::vector<screens::Snapshot> atRest;
        std::set<int> dealers;
        const std::regex dealerPath("/Table1 Canvas/Table/Seat([0-9])/Dealer");
        const std::vector<const screens::Snapshot*> ordered = screens::InFrameOrder(snapshots);
        for (size_t i = 0; i < ordered.size(); ++i)
            for (const auto& [path, rect] : ordered[i]->rects)
            {
                std::smatch seat;
                if (std::regex_match(path, seat, dealerPath) && screens::LiesAtRest(ordered, i, path, rect))
                {
                    atRest.push_back(*ordered[i]);
                    dealers.insert(std::stoi(seat[1].str()));
                }
            }
        screens::ExpectApart(atRest, { "/Table1 Canvas/Table/Seat[0-9]/Dealer" }, { "/Table1 Canvas/Table/Seat[0-9]/Player(/(Name|Amount|Avatar|Timer).*)?", seatCards },
                             screens::Apart(screens::PickBy::Pattern, false, 1, true, screens::PairSeen::Required));
        for (int seat : screens::kTableBBotSeats)
            if (seat != 0)
            {
                EXPECT_EQ(dealers.count(seat), 1u) << "the dealer's button never stood at rest beside seat " << seat;
            }
    }
    // The turn's prompt ("CALL 500") shows with the turn's buttons, or with the raise strip that
    // stands in their place while it is open: left up, it read as a call still owed over the
    // showdown and the next hand's deal.
    for (const screens::Snapshot& snapshot : snapshots)
        for (const auto& [path, text] : snapshot.texts)
            if (path.size() > std::strlen("/TurnPrompt") && path.compare(path.size() - std::strlen("/TurnPrompt"), std::string::npos, "/TurnPrompt") == 0 && !text.empty())
            {
                EXPECT_TRUE(!snapshot.Text("/Table1 Canvas/Actions/Fold/Label").empty() || snapshot.rects.count("/Table1 Canvas/RaisePanel/Window") != 0)
                    << "frame " << snapshot.frame << ": \"" << text << "\" without the turn's buttons or the raise strip";
                // It says the answer and a call's whole amount ("CALL\n2K" stood for 2,500).
                EXPECT_TRUE(std::regex_match(text, std::regex("CHECK|ALL IN|CALL\\\\n[1-9][0-9]{0,2}(,[0-9]{3})*")))
                    << "frame " << snapshot.frame << ": the prompt reads \"" << text << "\"";
            }
    // The top-up panel shows folded to its caption: the road never opens its amounts, which
    // stood open (three bare figures) whenever the panel showed.
    const std::regex topUpAmount("/Table1 Canvas/TopUps/(.*/)?TopUp[0-9]/.*");
    for (const screens::Snapshot& snapshot : snapshots)
        if (snapshot.rects.count("/Table1 Canvas/TopUps") != 0)
        {
            EXPECT_EQ(snapshot.Text("/Table1 Canvas/TopUps/Caption/Label"), "Auto rebuy") << "frame " << snapshot.frame;
            for (const auto& [path, text] : snapshot.texts)
                EXPECT_FALSE(std::regex_match(path, topUpAmount)) << "frame " << snapshot.frame << ": " << path << " \"" << text << "\" shows unopened";
        }
    // The hand's name leaves the board's cards in view, its winning cards lifted too.
    EXPECT_GT(screens::ExpectPanelClearOfPlay(snapshots, "/Table1 Canvas/Table/HandName", { "/Table1 Canvas/Table/Board/" }, {}), 0) << "the hand's name never showed";
    // The seats' bet chips lie on the felt in front of their seats, go into the pot and leave
    // the felt: a chip crosses a plate's edge only for a moment, thrown in or flying to the pot
    // (the collected stacks once stayed by the plates, over the names and avatars, in most of the
    // road's snapshots).
    {
        screens::ApartCount chips;
        const std::vector<std::string> faults =
            screens::ApartFaults(snapshots, { "/Table1 Canvas/Table/Seat[0-9]/ChipAnchor/.*" }, { "/Table1 Canvas/Table/Seat[0-9]/Player(/.*)?" }, screens::Patterns(), &chips);
        const int withChips = chips.shown, overPlates = chips.faulty;
        EXPECT_GT(withChips, 0) << "no bet's chips showed";
        // A flight's snapshots are counted in the client's frames while the pot's rest lasts the
        // dealer's seconds, so the share in flight grows on a slower machine: one in five leaves
        // room for that and still fails the stacks left by the plates (113 of 138 before).
        EXPECT_LE(overPlates * 5, withChips) << overPlates << " of " << withChips << " snapshots with chips show them over a plate, as " << (faults.empty() ? "" : faults[0]);
    }
    // Every seat's bet figure, and its chips at rest (LiesAtRest: landed, or a blind's laid, not
    // thrown or gathered), lie off every seat's plate and cards, the board and the pots: the right
    // seat's chips lay on its own plate and its figure met the plate's edge. Each snapshot keeps
    // only its chips at rest: the bots bet on the dealer's time, so on a slow run some chip is in
    // the air in nearly every snapshot.
    {
        const std::regex chipPath("/Table1 Canvas/Table/Seat[0-9]/ChipAnchor/.*");
        const std::vector<const screens::Snapshot*> ordered = screens::InFrameOrder(snapshots);
        std::vector<screens::Snapshot> chipsAtRest;
        for (size_t i = 0; i < ordered.size(); ++i)
        {
            screens::Snapshot kept = screens::AtRestOnly(ordered, i, chipPath);
            if (std::any_of(kept.graphics.begin(), kept.graphics.end(), [&](const auto& graphic) { return std::regex_match(graphic.first, chipPath); }))
                chipsAtRest.push_back(std::move(kept));
        }
        EXPECT_GT(chipsAtRest.size(), 5u) << "no bet's chips lay at rest";
        const std::vector<std::string> offBets = { "/Table1 Canvas/Table/Seat[0-9]/Player(/.*)?", seatCards, "/Table1 Canvas/Table/Board/.*",
                                                   "/Table1 Canvas/Table/Pots/.*" };
        screens::ExpectApart(chipsAtRest, { "/Table1 Canvas/Table/Seat[0-9]/ChipAnchor/.*" }, offBets, screens::Patterns());
        screens::ExpectApart(snapshots, { "/Table1 Canvas/Table/Seat[0-9]/Bet(/.*)?" }, offBets,
                             screens::Apart(screens::PickBy::Pattern, false, 1, true, screens::PairSeen::Required));
        // However many times a seat bets in a round, its pile and its figure stay off every other
        // seat's bet (its chips and figure) and plate: each raise grew the pile two chips taller,
        // until after a second raise it reached a neighbour's.
        for (size_t seat = 0; seat < std::size(Game::kTableBSeatPlaces); ++seat)
        {
            const std::string own = seatPath + std::to_string(seat), others = seatPath + "(?!" + std::to_string(seat) + ")[0-9]";
            screens::ExpectApart(chipsAtRest, { own + "/ChipAnchor/.*", own + "/Bet(/.*)?" },
                                 { others + "/ChipAnchor/.*", others + "/Bet(/.*)?", others + "/Player(/.*)?" }, screens::Apart(screens::PickBy::Pattern, true, 1, true, screens::PairSeen::Optional));
        }
    }
    // The wallet at the top right follows the ledger: before the seat it read the account's
    // balance (the road's hold on it saw it), not the label's empty 0.
    screens::ExpectHeaderFollowsLedger(snapshots, balances, kWallet);
    ASSERT_FALSE(balances.empty());
    EXPECT_EQ(balances.front(), 10000) << "the account's balance before the seat, as the road's hold reads it";
    EXPECT_EQ(road.run.output.find("--hold '" + std::string(kWallet) + "=10,000' not seen"), std::string::npos)
        << "the wallet never read the account's balance before the seat\n" << road.run.output;
    int played = 0;
    for (size_t h = 0; h + 1 < hands.size(); ++h)
    {
        const gameserver::HandRecord& hand = hands[h];
        SCOPED_TRACE("hand " + std::to_string(hand.handNumber));
        int tapped = 0;
        for (const gameserver::HandAction& act : hand.actions)
        {
            if (act.seat != screens::kTableBDealerSeat || act.action == gameserver::ActionKind::SmallBlind || act.action == gameserver::ActionKind::BigBlind)
                continue;
            EXPECT_FALSE(act.timedOut) << "a turn went by without its tap";
            tapped += act.timedOut ? 0 : 1;
        }
        // The record adds up: every chip put in is in a pot or came back, every pot was paid.
        dealertesting::ExpectHandChipsAddUp(hand);
        if (tapped == 0)
            continue;
        // The hand's result on the screen (the last snapshot of the hand that shows a winner):
        // the last pot's winner shows what he took, every seat the stack the hand ended with.
        ASSERT_FALSE(hand.payouts.empty());
        const gameserver::PotPayout& last = hand.payouts.back();
        const int64_t total = dealertesting::LastWinnersTake(hand);
        const std::string number = std::string(TCL::NumberPrefix) + std::to_string(hand.handNumber);
        const std::string winPath = seatPath + std::to_string(last.seat) + "/Winner/Win";
        const screens::Snapshot* result = nullptr;
        bool next = false;
        for (const screens::Snapshot& snapshot : snapshots)
        {
            if (snapshot.Text("/Table1 Canvas/HandNumber") == number && snapshot.texts.count(winPath) != 0)
                result = &snapshot;
            next = next || snapshot.Text("/Table1 Canvas/HandNumber") == std::string(TCL::NumberPrefix) + std::to_string(hand.handNumber + 1);
        }
        // The run can end in the pause after a hand; the next one is on the screen when the
        // player answered in it.
        const bool answeredNext = std::any_of(hands[h + 1].actions.begin(), hands[h + 1].actions.end(), [](const gameserver::HandAction& act) {
            return act.seat == screens::kTableBDealerSeat && act.action != gameserver::ActionKind::SmallBlind && act.action != gameserver::ActionKind::BigBlind &&
                   !act.timedOut;
        });
        EXPECT_TRUE(next || !answeredNext) << "the next hand did not start on the screen";
        if (result == nullptr)
        {
            ADD_FAILURE() << "no snapshot shows the hand's winner";
            continue;
        }
        SCOPED_TRACE("frame " + std::to_string(result->frame));
        const std::string won = result->Text(winPath);
        EXPECT_TRUE(won == TCL::WinPrefix + Game::GameUtility::FormatNumber(double(last.amount)) ||
                    won == TCL::WinPrefix + Game::GameUtility::FormatNumber(double(total)))
            << won << " for " << last.amount << " of " << total;
        for (int seat = 0; seat <= screens::kTableBDealerSeat; ++seat)
            EXPECT_EQ(screens::LabelAmount(result->Text(seatPath + std::to_string(seat) + "/Player/Amount")), hand.stacksAfter[size_t(seat)]) << "seat " << seat;
        ++played;
    }
    EXPECT_GE(played, screens::kTableBDealerHands) << "hands: " << hands.size();
    // The player's taps played calls (or checks), raises from the raise panel and folds.
    std::set<std::string> kinds;
    for (const gameserver::HandRecord& hand : hands)
        for (const gameserver::HandAction& act : hand.actions)
            if (act.seat == screens::kTableBDealerSeat && !act.timedOut)
                switch (act.action)
                {
                case gameserver::ActionKind::Check:
                case gameserver::ActionKind::Call: kinds.insert("call"); break;
                case gameserver::ActionKind::Bet:
                case gameserver::ActionKind::Raise: kinds.insert("raise"); break;
                case gameserver::ActionKind::Fold: kinds.insert("fold"); break;
                default: break;
                }
    EXPECT_EQ(kinds, (std::set<std::string>{ "call", "fold", "raise" }));
    if (!HasFailure())
        std::filesystem::remove_all(folder);
}

namespace gamescreenstests
{
// Table B's first showdown under the road's seed, as the player calls every turn: five own turns
// (a check before the flop, the flop's, the turn's and the river's checks, the river bet's call)
// and the two hands shown. The shot is taken kTableBShowdownShotAfter frames after the last call,
// when the pot's move and the board's lift have ended and the hand's name still shows; the room's
// long pause keeps the next hand away meanwhile however slow the frames.
constexpr int kTableBShowdownCalls = 5;
constexpr int kTableBShowdownShotAfter = 34;
constexpr int64_t kTableBShowdownPauseMs = 20000;
} // namespace gamescreenstests

// The table's look at a showdown: the winner's frame round his plate with what he won, the
// other player's two cards shown at his seat, the board's best cards lifted and lit, the hand's
// name. Played against the dealer as the road plays, the player calling every turn.
TEST(GameScreens, TableBsFirstShowdownAgainstTheDealerMatchesItsReferenceImage)
{
    namespace screens = gamescreenstests;
    ASSERT_TRUE(access((screens::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    gameserver::GameServerOptions options = screens::RoadServerOptions();
    options.seed = 7;
    gameserver::RoomConfig room{ gamewebservice::kQuickJoinRoom, "tables", 9, "" };
    room.dealer = true;
    room.olderTable = gameserver::OlderTable::B;
    room.table.bots = 1;
    room.table.smallBlind = 50;
    room.table.bigBlind = 100;
    room.table.minBuyIn = 2000;
    room.table.maxBuyIn = 10000;
    room.table.botDelayMs = 300;
    room.table.handPauseMs = screens::kTableBShowdownPauseMs;
    options.rooms.push_back(room);
    gameserver::GameServer server(options);
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    const gamewebservice::GameWebServiceOptions webOptions = screens::RoadWebOptions(server, false);
    const float* free = Game::kTableBSeatPlaces[screens::kTableBDealerSeat];
    std::vector<std::string> extra = { "--game-server", "127.0.0.1:" + std::to_string(server.LegacyPort()),
                                       "--tap", std::string(screens::kKind1TileTap) + screens::kHomeMoment, "--tap", screens::kQuickJoinTap,
                                       "--hold", std::string(gamewebservice::kQuickJoinRoom) + screens::kLobbyRowsHold,
                                       "--hold", "bot1@Table1+4", "--tap", screens::TapAt(free[0], free[1], "@Table1+5") };
    int lastCall = 0;
    for (int turn = 0; turn < screens::kTableBShowdownCalls; ++turn)
    {
        lastCall = 20 + turn * screens::kTableBTurnGap;
        const std::string at = "@Table1+" + std::to_string(lastCall);
        extra.insert(extra.end(), { "--hold", screens::kTableBTurnShown + at, "--tap", screens::kTableBCallTapTop + at });
    }
    const int shot = lastCall + screens::kTableBShowdownShotAfter;
    const screens::RoadRun road = screens::RunRoad(screens::RoadContent(), shot + 300, { "@Table1+" + std::to_string(shot) }, extra, nullptr, webOptions);
    screens::WaitForThePlayerHeard(server);
    const std::vector<gameserver::HandRecord> hands = server.TableHands(gamewebservice::kQuickJoinRoom);
    server.Stop();
    if (!road.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_EQ(road.run.status, 0) << road.run.output;
    ASSERT_EQ(road.shots.size(), 1u) << road.run.output;
    // The hand the shot shows: the player's five calls and checks, both hands shown.
    ASSERT_EQ(hands.size(), 1u);
    int calls = 0;
    for (const gameserver::HandAction& act : hands[0].actions)
        calls += act.seat == screens::kTableBDealerSeat && (act.action == gameserver::ActionKind::Check || act.action == gameserver::ActionKind::Call) ? 1 : 0;
    EXPECT_EQ(calls, screens::kTableBShowdownCalls);
    // The chips at the seats take their faces at random (the chip pile's palette): a few chips'
    // faces may differ from the reference's, about a quarter of a percent of the screen.
    imagecheck::Tolerance tolerance = imagecheck::Tolerance();
    tolerance.differingShare = 0.006;
    const imagecheck::ReferenceCheck check = imagecheck::CheckAgainstReference(road.shots[0], "TableBShowdown", screens::OutputFolder(), tolerance);
    EXPECT_TRUE(check.passed) << check.message;
}

namespace gamescreenstests
{
// The banker table's road (640 x 480, from the top left): the home screen's third tile (kind 2),
// quick join, then at the table the bottom seat's button; each round, once its number shows, the
// betting panel's 500 chip and its confirm. The room deals while the player sits: its first round
// is his. The seed has the player win the fourth round: its payout is the reference's moment,
// once the banner names him (the thrown chips have landed by then).
constexpr const char* kKind2TileTap = "395,160";
constexpr const char* kBankerSeatTap = "320,391@Table2+20";
constexpr const char* kBankerChipTap = "285,238";
constexpr const char* kBankerConfirmTap = "410,296";
constexpr int kBankerRounds = 6;
constexpr int kBankerRoundFrames = 30;
constexpr int kBankerPayoutRound = 4;
constexpr const char* kBankerPayoutBanner = "ANN won 500";

// Its clock is the Player's, which the road's Player drives. Its betting time is eight seconds:
// the table's own count-down tick, five seconds after the round opens and each second after,
// reopens the betting panel over the bet she has down, which a shorter time never reaches. Its
// bots' pace is a second, so the bank shows down two seconds after the deal, once the deal's
// animation has laid the seats' cards (0.6 s after, the animation's end laid the card backs over
// the faces the showdown had turned).
gameserver::RoomConfig BankerRoom(const char* name)
{
    gameserver::RoomConfig room = gamescreenstests::BankerDealerRoom(name, gameserver::TableKind::Banker, 3, 1000, 1500);
    room.table.turnMs = 8000;
    return room;
}

// The banker room's rounds as the hands its screen numbers ("Round 3"): each round's number and,
// by seat, the bet put in and the stack left.
std::vector<gameserver::HandRecord> BankerHands(const std::vector<gameserver::BankerRound>& rounds)
{
    std::vector<gameserver::HandRecord> hands;
    for (const gameserver::BankerRound& round : rounds)
    {
        gameserver::HandRecord hand;
        hand.handNumber = round.round;
        hand.contributions.assign(round.bets.begin(), round.bets.end());
        hand.stacksAfter.assign(round.stacksAfter.begin(), round.stacksAfter.end());
        hands.push_back(std::move(hand));
    }
    return hands;
}

// What the banker table shows of its rounds: the round line's number, each seat's stack and cards,
// its payout and win figures, and the player's line of the deal.
TableHandsShown BankerHandsShown()
{
    return SeatsHandsShown("/Table2 Canvas/Round", GameLiterals::TableA::LitRoundPrefix, "/Table2 Canvas/Table/Seat", 0, gameserver::BankerRules::kSeats,
                           "/Player/Amount", { "/Card", "/Backs" }, { "/PayoutText", "/Winner/Win", "/Table2 Canvas/Table/Result" });
}

// A round's result stands beside its own round's number only: in every snapshot that shows a
// round's number, nothing of a result shows while its bets are taken (the count-down's digits or
// the betting panel up): no winner's banner, payout figure or line of the deal; and the winner's
// banner shows only with the bank's hand turned, which comes with the result it names and goes
// as the next round opens. The last round's banner ("ANN won 500") stood through the next round's
// betting and into its deal, beside its "Your bet 500". The number of snapshots that showed the
// banner.
int ExpectBankerResultsOfTheirRound(const std::vector<Snapshot>& snapshots)
{
    const std::string canvas = "/Table2 Canvas", banner = canvas + "/WinnerBanner/WinnerText";
    const std::string bankValue = canvas + "/Table/Seat" + std::to_string(gameserver::BankerRules::kBankerSeat) + "/Value/Text";
    const std::regex payout(".*/Seat[0-9]/Payout/PayoutText");
    int banners = 0;
    for (const Snapshot& shot : snapshots)
    {
        const std::string round = shot.Text(canvas + "/Round");
        if (round.empty())
            continue;
        std::vector<std::string> shown;
        for (const auto& [path, text] : shot.texts)
            if (!text.empty() && (path == banner || path == canvas + "/Table/Result" || std::regex_match(path, payout)))
                shown.push_back(path + " \"" + text + "\"");
        const bool betting = !shot.Text(canvas + "/Table/Countdown").empty() || !shot.Text(canvas + "/BetPanel/Root/Window/Amount").empty();
        for (const std::string& result : betting ? shown : std::vector<std::string>{})
            ADD_FAILURE() << "frame " << shot.frame << ": " << result << " shows while " << round << "'s bets are taken";
        if (shot.Text(banner).empty())
            continue;
        ++banners;
        EXPECT_FALSE(shot.Text(bankValue).empty()) << "frame " << shot.frame << ": the banner \"" << shot.Text(banner) << "\" shows at " << round
                                                   << " before the bank's hand is turned";
    }
    return banners;
}

// An amount as the table writes it: thousands grouped with ",".
std::string Grouped(int64_t value)
{
    std::string digits = std::to_string(value < 0 ? -value : value);
    for (int64_t at = int64_t(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(size_t(at), ",");
    return value < 0 ? "-" + digits : digits;
}
} // namespace gamescreenstests

// The road into the banker table: the kind-2 tile's lobby, whose quick join lands in a banker room
// of the local game server (the house's bank and three bots); a tap on the bottom seat sits down
// with the top buy-in. Each round the betting panel opens with the betting time; the player bets
// 500 with its chip and confirm; the bank deals, shows every hand and pays or collects each bet,
// and the next round opens. Every round the player bet in is settled against the bank and the
// next one starts; after each his stack on the table is what the ledger's round left him; no chip
// of the room's comes or goes; the screen at a payout (every hand shown) matches its reference.
TEST(GameScreens, TheKind2LobbysQuickJoinLeadsToTheBankerTableWhereTappedBetsPlayRounds)
{
    namespace screens = gamescreenstests;
    ASSERT_TRUE(access((screens::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    gameserver::GameServerOptions options = screens::ClockedRoadServerOptions();
    options.seed = 5;
    options.rooms.push_back(screens::BankerRoom(gamewebservice::kQuickJoinRoom));
    gameserver::GameServer server(options);
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    // The player's balance counts with the room's once she sits there.
    const int64_t chips = server.TableChips(gamewebservice::kQuickJoinRoom) + server.Balance("ANN");
    const gamewebservice::GameWebServiceOptions webOptions = screens::ServedRoomsWebOptions(server, false);
    const std::string folder = screens::OutputFolder() + "/banker-road-" + std::to_string(::getpid());
    std::filesystem::remove_all(folder);
    std::vector<std::string> extra = { "--game-server", "127.0.0.1:" + std::to_string(server.LegacyPort()), "--snapshot-every", "5", folder,
                                       "--tap", std::string(screens::kKind2TileTap) + screens::kHomeMoment, "--tap", screens::kQuickJoinTap,
                                       "--hold", std::string(gamewebservice::kQuickJoinRoom) + screens::kLobbyRowsHold, "--snapshot-at", "Lobby+20",
                                       "--tap", screens::kBankerSeatTap };
    std::vector<std::string> moments;
    int frame = 25;
    const std::string at = "@Table2+";
    for (int round = 1; round <= screens::kBankerRounds; ++round, frame += screens::kBankerRoundFrames)
    {
        // The round's number shows as its betting opens (and the betting panel with it).
        extra.insert(extra.end(), { "--hold", GameLiterals::TableA::LitRoundPrefix + std::to_string(round) + at + std::to_string(frame), "--tap",
                                    std::string(screens::kBankerChipTap) + at + std::to_string(frame + 2), "--tap",
                                    std::string(screens::kBankerConfirmTap) + at + std::to_string(frame + 4) });
        if (round == screens::kBankerPayoutRound)
        {
            extra.insert(extra.end(), { "--hold", screens::kBankerPayoutBanner + at + std::to_string(frame + 6) });
            moments.push_back(at + std::to_string(frame + 26));
        }
    }
    extra.insert(extra.end(), { "--hold", GameLiterals::TableA::LitRoundPrefix + std::to_string(screens::kBankerRounds + 1) + at + std::to_string(frame) });
    // The frames before the table (the sign-in, home, lobby and loading scenes) and the rounds.
    const screens::RoadRun road = screens::RunRoad({ &server }, screens::RoadContent(), 200 + frame, moments, extra, nullptr, webOptions);
    screens::WaitForThePlayerHeard(server);
    const std::vector<gameserver::BankerRound> rounds = server.BankerRounds(gamewebservice::kQuickJoinRoom);
    const int64_t after = server.TableChips(gamewebservice::kQuickJoinRoom);
    server.Stop();
    if (!road.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_EQ(road.run.status, 0) << road.run.output;
    EXPECT_EQ(road.run.output.find("Exception"), std::string::npos) << road.run.output;
    EXPECT_EQ(road.run.output.find("not seen in"), std::string::npos) << "a round or the payout did not come\n" << road.run.output;
    EXPECT_EQ(after, chips);

    // What the table showed: the round numbers and the player's stack at her seat.
    const std::vector<screens::Snapshot> snapshots = screens::ReadSnapshots(folder);
    // The kind-2 lobby lists the banker room the server runs, with the seats its table has.
    screens::ExpectLobbyRowsOfTheServersRooms(snapshots, options, webOptions, 2);
    screens::ExpectTextsUncrowded(snapshots);
    // The round's count-down stays in view while the bet panel is open (it counted under its window).
    EXPECT_GT(screens::ExpectTextClearOfWindows(snapshots, "/Table2 Canvas/Table/Countdown"), 0) << "the count-down never showed with the bet panel open";
    // It shows its clock before its digits (a bare "9" on the felt), the clock never alone: the
    // table opens with no number, and the count-down's end empties the digits.
    EXPECT_GT(screens::ExpectCountdownClocked(snapshots, "/Table2 Canvas/Table/Countdown"), 0);
    // A winner's trophy stands clear of his name's end (it covered the name's last letters).
    screens::ExpectApart(snapshots, { "/Table2 Canvas/Table/Seat[0-9]/Payout" }, { "/Table2 Canvas/Table/Seat[0-9]/Player/Name" },
                         screens::Apart(screens::PickBy::Pattern, false, 1, false, screens::PairSeen::Required));
    screens::ExpectTextsOnTheScreen(snapshots);
    screens::ExpectPlayerNamesPlain(snapshots);
    // The third tile's lobby, which the road passes through, is the banker game's.
    screens::ExpectLobbyOfTheGame(snapshots, "BANKER");
    // The round line follows the bank's rounds and no seat holds cards with 0 chips. The table
    // shows no account balance to hold against the ledger: its own balance line is the seat's
    // stack (less the bet standing), and the header is gone.
    screens::ExpectHandsAsServed(snapshots, screens::BankerHandsShown(), screens::BankerHands(rounds));
    std::set<std::string> shownRounds, shownStacks;
    // The player's line of the deal names what it shows, her bet, whether the round wins or loses
    // (it once read "Result 500" either way).
    int dealLines = 0;
    for (const screens::Snapshot& snapshot : snapshots)
    {
        shownRounds.insert(snapshot.Text("/Table2 Canvas/Round"));
        shownStacks.insert(snapshot.Text("/Table2 Canvas/Table/Seat0/Player/Amount"));
        if (const std::string line = snapshot.Text("/Table2 Canvas/Table/Result"); !line.empty())
        {
            ++dealLines;
            EXPECT_EQ(line, "Your bet 500") << "frame " << snapshot.frame;
        }
    }
    EXPECT_GT(dealLines, 0) << "the player's line of the deal never showed";
    EXPECT_GT(screens::ExpectBankerResultsOfTheirRound(snapshots), 0) << "no winner's banner read";
    // The table names its room (it once stood blank), and every figure and control says what it
    // is: the own line's figure has its caption, and no toggle shows as an empty box.
    int atTable = 0;
    size_t payouts = 0, values = 0;
    for (const screens::Snapshot& snapshot : snapshots)
    {
        if (snapshot.Text("/Table2 Canvas/Round").empty())
            continue;
        ++atTable;
        EXPECT_EQ(snapshot.Text("/Table2 Canvas/RoomTitle"), Game::UpperCaseRoot(gamewebservice::kQuickJoinRoom)) << "frame " << snapshot.frame;
        for (const std::string& fault : screens::UnlabelledToggles(snapshot, "/Table2 Canvas"))
            ADD_FAILURE() << "frame " << snapshot.frame << ": " << fault;
        // A seat's payout line has its caption ("500" and "won"); the bank's is its take ("taken").
        payouts += screens::ExpectPayoutsCaptioned(snapshot, "/Table2 Canvas/Table/Seat", 8, gameserver::BankerRules::kBankerSeat, "taken");
        // A hand's value says its word in agreement with its figure ("1 point", "7 points").
        values += screens::ExpectHandValuesWorded(snapshot, "/Table2 Canvas/Table/Seat", 8);
    }
    EXPECT_GT(atTable, 0);
    // The round's figures as a player reads them, over every snapshot of a round: a "won" figure
    // is what that seat's stack gained over the round (the bank's read its gross take as "won"
    // while its stack gained that less what it paid), the bank's "taken" what it collected from
    // the losing seats, every bet the round records shows its figure at its seat (the bots' fixed
    // stakes of 2,000 never showed), and the open bet panel names the bet she has down (it read
    // "Your bet 0" with her 500 on the felt).
    {
        const std::string seats = "/Table2 Canvas/Table/Seat";
        const std::string betAmount = "/Table2 Canvas/BetPanel/Root/Window/Amount";
        std::map<int, std::set<std::pair<size_t, std::string>>> betsShown; // by round: seat, figure
        int wonFigures = 0, takes = 0, panelsWithBetDown = 0;
        for (const screens::Snapshot& snapshot : snapshots)
        {
            const std::string line = snapshot.Text("/Table2 Canvas/Round");
            if (line.rfind(GameLiterals::TableA::LitRoundPrefix, 0) != 0)
                continue;
            const int number = std::atoi(line.c_str() + std::strlen(GameLiterals::TableA::LitRoundPrefix));
            const auto round = std::find_if(rounds.begin(), rounds.end(), [number](const gameserver::BankerRound& r) { return r.round == number; });
            for (size_t seat = 0; seat < size_t(gameserver::BankerRules::kSeats); ++seat)
            {
                const std::string at = seats + std::to_string(seat);
                if (const std::string bet = snapshot.Text(at + "/Bet/Text"); !bet.empty())
                    betsShown[number].insert({ seat, bet });
                const std::string payout = snapshot.Text(at + "/Payout/PayoutText");
                if (payout.empty() || round == rounds.end())
                    continue;
                if (snapshot.Text(at + "/Payout/PayoutText/Caption") == "won")
                {
                    ++wonFigures;
                    EXPECT_EQ(payout, screens::Grouped(round->earned[seat])) << "frame " << snapshot.frame << ": seat " << seat << "'s \"" << payout
                                                                              << " won\" in round " << number << " is not its stack's gain";
                }
                else if (int(seat) == gameserver::BankerRules::kBankerSeat)
                {
                    int64_t collected = 0;
                    for (size_t other = 0; other < round->earned.size(); ++other)
                        collected += other != seat && round->earned[other] < 0 ? -round->earned[other] : 0;
                    ++takes;
                    // The take counts up as the bank collects seat by seat: never past the round's.
                    EXPECT_LE(Game::GameUtility::ParseNumber(payout), double(collected)) << "frame " << snapshot.frame << ": the bank's take in round " << number;
                }
            }
            const std::string ownBet = snapshot.Text(seats + "0/Bet/Text");
            if (const std::string panel = snapshot.Text(betAmount); !panel.empty() && !ownBet.empty())
            {
                ++panelsWithBetDown;
                EXPECT_EQ(panel, ownBet) << "frame " << snapshot.frame << ": the bet panel reads \"" << panel << "\" with her bet of " << ownBet << " down";
            }
        }
        EXPECT_GT(wonFigures, 0) << "no \"won\" figure read";
        EXPECT_GT(takes, 0) << "the bank's take never read";
        EXPECT_GT(panelsWithBetDown, 0) << "the bet panel never read with her bet down";
        for (const gameserver::BankerRound& round : rounds)
        {
            if (betsShown.count(round.round) == 0)
                continue; // a round the road did not see (the last one runs past it)
            for (size_t seat = 0; seat < round.bets.size(); ++seat)
                if (round.bets[seat] > 0)
                {
                    EXPECT_EQ(betsShown[round.round].count({ seat, screens::Grouped(round.bets[seat]) }), 1u)
                        << "seat " << seat << "'s bet of " << round.bets[seat] << " in round " << round.round << " never showed";
                }
        }
    }
    EXPECT_GT(payouts, 0u) << "no payout line read";
    EXPECT_GT(values, 0u) << "no hand value read";
    screens::ExpectFiguresCaptioned(snapshots, { screens::BalanceFigure("/Table2 Canvas/Own") });
    // The bet panel's amount reads under its caption ("Your bet"), inside the panel's window and
    // clear of its close button (it showed a bare "0"). The rectangles are the file's, y down.
    const std::string betWindow = "/Table2 Canvas/BetPanel/Root/Window";
    int betPanels = 0;
    for (const screens::Snapshot& snapshot : snapshots)
    {
        if (snapshot.Text(betWindow + "/Amount").empty())
            continue;
        ++betPanels;
        EXPECT_EQ(snapshot.Text(betWindow + "/AmountCaption"), "Your bet") << "frame " << snapshot.frame << ": the bet panel's amount shows bare";
        const auto window = snapshot.rects.find(betWindow), amount = snapshot.rects.find(betWindow + "/Amount"),
                   caption = snapshot.rects.find(betWindow + "/AmountCaption"), close = snapshot.rects.find(betWindow + "/Close");
        if (window == snapshot.rects.end() || amount == snapshot.rects.end() || caption == snapshot.rects.end() || close == snapshot.rects.end())
        {
            ADD_FAILURE() << "frame " << snapshot.frame << ": the bet panel's window, amount, caption or close button has no rectangle";
            continue;
        }
        const std::array<int, 4>& word = caption->second;
        EXPECT_LE(word[3], amount->second[1] + 1) << "frame " << snapshot.frame << ": the caption is not over its figure";
        EXPECT_TRUE(word[0] >= window->second[0] && word[1] >= window->second[1] && word[2] <= window->second[2] && word[3] <= window->second[3])
            << "frame " << snapshot.frame << ": the caption leaves the panel's window";
        EXPECT_TRUE(word[2] <= close->second[0] || close->second[2] <= word[0] || word[3] <= close->second[1] || close->second[3] <= word[1])
            << "frame " << snapshot.frame << ": the caption lies under the close button";
    }
    EXPECT_GT(betPanels, 0) << "the bet panel never showed";
    // Nothing lies over a seat's plate or cards: not the winner's banner (it lay over the upper
    // right seat's stack), not the own card shown large (over the right seat as it was dealt),
    // not the room's title, not a seat's bet figure (the own one lay over her cards, a side
    // seat's a third of its width over its own plate's stack).
    std::vector<std::string> over = { "/Table2 Canvas/WinnerBanner", "/Table2 Canvas/OwnCards", "/Table2 Canvas/RoomTitle" };
    for (int seat = 0; seat < 8; ++seat)
        over.push_back("/Table2 Canvas/Table/Seat" + std::to_string(seat) + "/Bet");
    screens::ExpectApart(snapshots, over, screens::SeatPlatesAndCards("/Table2 Canvas/Table/", 0, 8));
    // The exit button's hint, while it shows as the table opens, lies clear of every seat's plate,
    // name and figure, cards and badges (it lay over the upper right seat's plate).
    screens::ExpectApart(snapshots, { "/Table2 Canvas/RoomDialog/Hint(/.*)?" }, { "/Table2 Canvas/Table/Seat[0-9]/(Player|Card[12]|Backs|Value|Payout|Bet)(/.*)?" },
                         screens::Apart(screens::PickBy::Pattern, false, 0, false, screens::PairSeen::Required));
    // The header's buttons and the jackpot leave every seat's cards, backs and badges in view (the
    // media button covered the tops of the bank's cards).
    screens::ExpectApart(snapshots, { "/Table2 Canvas/(RoomDialog/DialogButton|Media|SlidePanelButton|Sound|Jackpot)(/.*)?" },
                         { "/Table2 Canvas/Table/Seat[0-9]/(Player|Card[12]|Backs|Value|Payout)(/.*)?" },
                         screens::Apart(screens::PickBy::Pattern, false, 0, false, screens::PairSeen::Required));
    // The bets' chips lie on the felt by their seat, clear of every plate and card (they once lay
    // by other seats, one past the screen's top edge) and of the game's rule lines (the lower
    // right seat's lay over the last line's end).
    screens::ExpectLyingClearOf(snapshots, "/Table2 Canvas/Table/ChipAnchor", "/Table2 Canvas/Felt", { "/Player", "/Card1", "/Card2", "/Table/Info" });
    // A hand value's word lies clear of every avatar's ring (the avatar drew over the word's last
    // letters), and the raised badges clear of the chips that rest beside them: the bottom seat's,
    // whose spot lay above its badge, and the lower right seat's, left of its plate. (Chips in
    // flight from the bank cross the badges on their way.)
    screens::ExpectApart(snapshots, { "/Table2 Canvas/Table/Seat[0-9]/Value/Caption" }, { "/Table2 Canvas/Table/Seat[0-9]/Player/Timer" },
                         screens::Apart(screens::PickBy::Pattern, false, 1, false, screens::PairSeen::Required));
    screens::ExpectApart(snapshots, { "/Table2 Canvas/Table/Seat(0|7)/Value" }, { "/Table2 Canvas/Table/ChipAnchor(0|7)/Chips/.*" },
                         screens::Apart(screens::PickBy::Pattern, false, 1, false, screens::PairSeen::Optional));
    // Each round the player bet her 500 in (seat 0, the bottom one) was settled: won or lost
    // against the bank, her stack after it the one before and what it earned, shown at her seat,
    // and the next round started.
    int64_t stack = 10000;
    int played = 0;
    for (const gameserver::BankerRound& round : rounds)
    {
        SCOPED_TRACE(round.round);
        if (round.round > screens::kBankerRounds)
            break; // the round the road ended in
        EXPECT_EQ(round.bets[0], 500);
        EXPECT_EQ(std::abs(round.earned[0]), 500);
        stack += round.earned[0];
        EXPECT_EQ(round.stacksAfter[0], stack);
        EXPECT_EQ(shownStacks.count(screens::Grouped(stack)), 1u) << "her stack after the round is not shown at her seat";
        EXPECT_EQ(shownRounds.count(GameLiterals::TableA::LitRoundPrefix + std::to_string(round.round + 1)), 1u) << "no next round";
        ++played;
    }
    EXPECT_GE(played, 5);
    // A seat's stack at rest is its chips as the ledger has them: at a round's settled result
    // (the last snapshot of the round that shows the bank's hand: the payouts come after the
    // bank's hand turns, and a slow run's snapshots catch the seats before them) her seat and
    // each bot's that bet show what the round left them (the bots' kept their bets until the
    // next round opened), and while her bet stands her seat shows what the bet left.
    {
        const std::vector<const screens::Snapshot*> ordered = screens::InFrameOrder(snapshots);
        const auto showsResult = [](const screens::Snapshot& snapshot) {
            return !snapshot.Text("/Table2 Canvas/Table/Seat" + std::to_string(gameserver::BankerRules::kBankerSeat) + "/Value/Text").empty();
        };
        std::map<std::string, size_t> settled; // a round's line -> its last snapshot with the bank's hand
        for (size_t at = 0; at < ordered.size(); ++at)
            if (showsResult(*ordered[at]))
                settled[ordered[at]->Text("/Table2 Canvas/Round")] = at;
        const auto roundOf = [&rounds](int number) -> const gameserver::BankerRound* {
            for (const gameserver::BankerRound& round : rounds)
                if (round.round == number)
                    return &round;
            return nullptr;
        };
        const std::string seats = "/Table2 Canvas/Table/Seat";
        int judgedResults = 0, judgedBets = 0;
        for (size_t at = 0; at < ordered.size(); ++at)
        {
            const screens::Snapshot& snapshot = *ordered[at];
            const std::string line = snapshot.Text("/Table2 Canvas/Round");
            if (line.rfind(GameLiterals::TableA::LitRoundPrefix, 0) != 0)
                continue;
            const int number = std::atoi(line.c_str() + std::strlen(GameLiterals::TableA::LitRoundPrefix));
            const gameserver::BankerRound* round = roundOf(number);
            const bool result = showsResult(snapshot);
            if (result && settled[line] != at)
                continue;
            for (int seat : { 0, 5, 6, 7 })
            {
                const std::string amount = seats + std::to_string(seat) + "/Player/Amount";
                if (round == nullptr || round->bets[size_t(seat)] <= 0 || !screens::TextLiesAtRest(ordered, at, amount))
                    continue;
                if (result)
                {
                    ++judgedResults;
                    EXPECT_EQ(snapshot.Text(amount), screens::Grouped(round->stacksAfter[size_t(seat)]))
                        << "frame " << snapshot.frame << ": seat " << seat << " at round " << number << "'s settled result";
                }
                else if (seat == 0 && !snapshot.Text(seats + "0/Bet/Text").empty())
                {
                    const gameserver::BankerRound* before = roundOf(number - 1);
                    ++judgedBets;
                    EXPECT_EQ(snapshot.Text(amount), screens::Grouped((before != nullptr ? before->stacksAfter[0] : 10000) - round->bets[0]))
                        << "frame " << snapshot.frame << ": her seat with her bet of round " << number << " down";
                }
            }
        }
        EXPECT_GT(judgedResults, 0) << "no seat read at rest at a settled result";
        EXPECT_GT(judgedBets, 0) << "her seat never read at rest with her bet down";
    }
    ASSERT_EQ(road.shots.size(), 1u) << road.run.output;
    // The chips on the felt take a face at random each (the stacks' and the throw's draw): a few
    // chips' worth of pixels may differ.
    imagecheck::Tolerance tolerance;
    tolerance.differingShare = 0.01;
    const imagecheck::ReferenceCheck check = imagecheck::CheckAgainstReference(road.shots[0], "TableAPayout", screens::OutputFolder(), tolerance);
    EXPECT_TRUE(check.passed) << check.message;
    if (!HasFailure())
        std::filesystem::remove_all(folder);
}
