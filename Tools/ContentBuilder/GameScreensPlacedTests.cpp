// The game's smaller screens where the game places them, reached by taps on the game road: each
// road signs in against the local web service (127.0.0.1, port 0) and taps its way to the screen,
// whose shot is checked against its reference image (Content/Reference/) and whose texts pass the
// roads' snapshot checks. Each run keeps its preferences in a user folder of its own, so what one
// road stores (a notice dismissed for good) reaches no other run.
#include "Tools/ContentBuilder/Testing/GameRoad.h"
#include "Tools/ContentBuilder/Testing/ImageComparison.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Literals/SharedScreensLiterals.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Shared/StreamingPagesPanel.h"
#include "Game/Tables/OlderClient/TableControllerCScene.h"
#include "Game/Tables/OlderClient/TableSettingsPanelScene.h"
#include "Tools/GameServer/GameServer.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace placedscreens
{
namespace road = gamescreenstests;

// The home screen's gear at the top right opens the menu panel; the menu panel's notice button
// (below its two switches) opens the account notice, whose close and dismiss buttons sit at the
// bottom of its window (640 x 480 from the top left).
constexpr const char* kMenuTap = "567,29";
constexpr const char* kNoticeButtonTap = "320,288";
constexpr const char* kNoticeCloseTap = "224,328";
constexpr const char* kNoticeDismissTap = "416,328";
// The notice's window (canvas centre, y up) and where its text shows in the snapshots.
constexpr float kNoticeWindow[4] = { 0.0f, 0.0f, 420.0f, 250.0f };
constexpr const char* kNoticeTextPath = "/Home Canvas/AccountNotice/Root/Window/Scroll/Content";

// A tap at a point of the table settings window (from the window's centre, y up).
std::string WindowTap(const float (&at)[2], const char* moment) { return road::TapAt(at[0], at[1], moment); }

// The table settings' gear: the centre of its place at the lower left corner.
std::string GearTap(const char* moment)
{
    const float* at = Game::kTableSettingsOpenPlace;
    return road::TapAt(-320.0f + at[0] + at[2] / 2.0f, -240.0f + at[1] + at[3] / 2.0f, moment);
}

// The mean colour of a canvas rectangle of the shot (centre from the canvas's centre, y up).
std::array<double, 3> MeanColour(const imagecheck::Image& shot, float x, float y, float width, float height)
{
    std::array<double, 3> sum{};
    int count = 0;
    const int left = shot.width / 2 + int(x - width / 2.0f), top = shot.height / 2 - int(y + height / 2.0f);
    for (int py = top; py < top + int(height); ++py)
        for (int px = left; px < left + int(width); ++px, ++count)
            for (int c = 0; c < 3; ++c)
                sum[size_t(c)] += shot.Pixel(px, py)[c];
    for (double& channel : sum)
        channel /= std::max(count, 1);
    return sum;
}

// The largest channel difference of two colours.
double ColourDistance(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    return std::max({ std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2]) });
}

// The scenes the Player said it loaded, in order ("Player: scene <name> (frame <n>)").
std::vector<std::string> LoadedScenes(const std::string& output)
{
    std::vector<std::string> scenes;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (const size_t at = line.find("Player: scene "); at != std::string::npos)
        {
            const size_t from = at + std::string("Player: scene ").size();
            scenes.push_back(line.substr(from, line.find(" (frame", from) - from));
        }
    return scenes;
}

// One stored preference as the preferences file writes it: "key":["s","text"].
std::string StoredPreference(const std::string& key, const std::string& text) { return "\"" + key + "\":[\"s\",\"" + text + "\"]"; }
} // namespace placedscreens

// The account notice from the home screen's menu panel: the notice button opens it over the menu,
// its text names the signed-in account in the localised format (no raw key, no placeholder left)
// inside its scroll view, and the screen matches its reference. Closing it lets the button show it
// again; dismissing it keeps it closed when the button is tapped again in the same run, the menu
// panel showing as it did before the notice opened.
TEST(PlacedScreens, TheMenuPanelsNoticeButtonShowsTheAccountNoticeUntilItIsDismissed)
{
    namespace placed = placedscreens;
    namespace road = gamescreenstests;
    ASSERT_TRUE(access((road::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    struct Case
    {
        const char* name;
        const char* leaveTap; // the button that takes the notice down
        bool showsAgain;      // whether the notice button shows it a second time
    };
    const Case cases[] = {
        { "close", placed::kNoticeCloseTap, true },
        { "dismiss", placed::kNoticeDismissTap, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string snapshots = road::OutputFolder() + "/notice-" + std::string(c.name) + "-" + std::to_string(::getpid());
        std::filesystem::remove_all(snapshots);
        const std::string user = road::FreshUserFolder(std::string("notice-") + c.name);
        const std::vector<std::string> extra = { "-user-folder",      user,
                                                 "--snapshot-every",  "2",
                                                 snapshots,           "--tap",
                                                 std::string(placed::kMenuTap) + "@Home+26",
                                                 "--tap",             std::string(placed::kNoticeButtonTap) + "@Home+32",
                                                 "--tap",             std::string(c.leaveTap) + "@Home+40",
                                                 "--tap",             std::string(placed::kNoticeButtonTap) + "@Home+46" };
        const road::RoadRun run = road::RunRoad(road::RoadContent(), 150, { "@Home+30", "@Home+36", "@Home+52" }, extra);
        if (!run.shown)
            GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
        ASSERT_EQ(run.run.status, 0) << run.run.output;
        ASSERT_EQ(run.shots.size(), 3u) << run.run.output;
        const imagecheck::Image &menu = run.shots[0], &notice = run.shots[1], &after = run.shots[2];
        const float* window = placed::kNoticeWindow;
        EXPECT_GT(road::RegionChange(menu, notice, window[0], window[1], window[2], window[3]), 10.0) << "the notice did not open over the menu";
        const double again = road::RegionChange(notice, after, window[0], window[1], window[2], window[3]);
        const double asMenu = road::RegionChange(menu, after, window[0], window[1], window[2], window[3]);
        if (c.showsAgain)
            EXPECT_LT(again, 2.0) << "the notice did not show again after it was closed";
        else
            EXPECT_LT(asMenu, 2.0) << "the dismissed notice showed again";
        const imagecheck::ReferenceCheck check = imagecheck::CheckAgainstReference(notice, "AccountNotice", road::OutputFolder(), imagecheck::Tolerance());
        EXPECT_TRUE(check.passed) << check.message;

        const std::vector<road::Snapshot> shots = road::ReadSnapshots(snapshots);
        road::ExpectTextsUncrowded(shots);
        road::ExpectSoundTexts(shots);
        road::ExpectLayoutInPlace(shots);
        std::string shown;
        for (const road::Snapshot& snapshot : shots)
            if (const std::string text = snapshot.Text(placed::kNoticeTextPath); !text.empty())
                shown = text;
        EXPECT_EQ(shown.rfind("Notice for ", 0), 0u) << "the notice's text: '" << shown << "'";
        EXPECT_GT(shown.size(), std::string("Notice for ").size()) << "the notice names no account";
        EXPECT_EQ(shown.find('{'), std::string::npos) << shown;
        std::filesystem::remove_all(snapshots);
        std::filesystem::remove_all(user);
    }
}

// The two screens of the streaming-assets folder's pages from the home screen's menu panel: each
// of its page buttons (below the way out) opens the page panel over the lower half, with the
// screen's title and its page loaded from the content's streaming-assets folder (the web view
// draws no page here: the status line is what shows of it); the test screen's result line starts
// empty; the close takes the panel down, the menu showing as before. The test screen matches its
// reference.
TEST(PlacedScreens, TheMenuPanelsPageButtonsOpenTheWebPageTestScreenAndTheLocalPage)
{
    namespace placed = placedscreens;
    namespace road = gamescreenstests;
    namespace lit = GameLiterals;
    ASSERT_TRUE(access((road::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    struct Case
    {
        const char* name;
        int button; // Game::kWebPageMenuButtons
        const char* title;
        const char* page;
        const char* reference; // or none
    };
    const Case cases[] = {
        { "test screen", 0, lit::kWebPageTestTitle, "webtest.html", "WebPageTest" },
        { "local page", 1, lit::kLocalPageTitle, "tablepage.html", nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The menu frame's centre is 10 below the canvas's.
        const float* b = Game::kWebPageMenuButtons[c.button];
        const float* w = Game::kWebPageWindow;
        const float* x = Game::kWebPageCloseButton;
        const std::string snapshots = road::OutputFolder() + "/pages-" + std::to_string(c.button) + "-" + std::to_string(::getpid());
        std::filesystem::remove_all(snapshots);
        const std::vector<std::string> extra = { "--snapshot-every", "2", snapshots,
                                                 "--tap", std::string(placed::kMenuTap) + "@Home+26",
                                                 "--tap", road::TapAt(b[0], b[1] - 10.0f, "@Home+32"),
                                                 "--tap", road::TapAt(w[0] + x[0], w[1] + x[1], "@Home+44") };
        const road::RoadRun run = road::RunRoad(road::RoadContent(), 120, { "@Home+30", "@Home+40", "@Home+50" }, extra);
        if (!run.shown)
            GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
        ASSERT_EQ(run.run.status, 0) << run.run.output;
        ASSERT_EQ(run.shots.size(), 3u) << run.run.output;
        const imagecheck::Image &menu = run.shots[0], &page = run.shots[1], &after = run.shots[2];
        EXPECT_GT(road::RegionChange(menu, page, w[0], w[1], w[2], w[3]), 10.0) << "the page panel did not open over the menu";
        EXPECT_LT(road::RegionChange(menu, after, w[0], w[1], w[2], w[3]), 2.0) << "the page panel stayed open";
        if (c.reference != nullptr)
        {
            const imagecheck::ReferenceCheck check = imagecheck::CheckAgainstReference(page, c.reference, road::OutputFolder(), imagecheck::Tolerance());
            EXPECT_TRUE(check.passed) << check.message;
        }

        const std::vector<road::Snapshot> shots = road::ReadSnapshots(snapshots);
        road::ExpectTextsUncrowded(shots);
        road::ExpectSoundTexts(shots);
        road::ExpectLayoutInPlace(shots);
        const std::string window = "/Home Canvas/" + std::string(lit::kStreamingPagesPanelName) + "/Root/Window/";
        std::string title, status, result = "(none)";
        for (const road::Snapshot& snapshot : shots)
            if (snapshot.texts.count(window + "Status") != 0)
            {
                title = snapshot.Text(window + "Title");
                status = snapshot.Text(window + "Status");
                result = snapshot.Text(window + "Result");
            }
        EXPECT_EQ(title, c.title);
        // The content installs the page in its streaming-assets folder and the screen asks for
        // that file; the in-app web view loads only web addresses on this machine, so the status
        // line ends as the refused load's (it says so) or, where file addresses load, as loaded.
        EXPECT_TRUE(std::filesystem::is_regular_file(road::RoadContent() + "/Raw/" + c.page)) << c.page;
        EXPECT_TRUE(status == lit::kPageLoadedPrefix + std::string(c.page) || status.rfind(c.page + std::string(lit::kPageNotLoadedJoin), 0) == 0)
            << "the page's load did not finish: '" << status << "'";
        EXPECT_EQ(result, "");
        std::filesystem::remove_all(snapshots);
    }
}

// The table settings panel at table C, reached from the kind-4 lobby's three-card row: the gear
// at the lower left opens it (the screen matches its reference); the off choices of music
// and vibration take the selected look from the on ones and are stored in the preferences as
// switched off; the more button shows the player's line (the header's name); leave asks, no takes
// the question down (the panel stays), and yes after a second leave returns to the lobby the
// table was joined from.
TEST(PlacedScreens, TableCsGearOpensTheTableSettingsWhoseChoicesAreStoredAndWhoseLeaveReturnsToTheLobby)
{
    namespace placed = placedscreens;
    namespace road = gamescreenstests;
    ASSERT_TRUE(access((road::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    gameserver::GameServer server(road::RoadServerOptions(gamewebservice::kThreeCardRoom));
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    const std::string user = road::FreshUserFolder("table-settings");
    const std::string snapshots = road::OutputFolder() + "/table-settings-" + std::to_string(::getpid());
    std::filesystem::remove_all(snapshots);
    const float music = Game::kTableSettingsMusicY, vibrate = Game::kTableSettingsVibrateY, off = Game::kTableSettingsChoiceX[1];
    const road::RoadRun run = road::RunRoad(
        road::RoadContent(), 300, { "@Table4+5", "@Table4+10", "@Table4+18", "@Table4+22", "@Table4+27" },
        { "-user-folder", user, "--snapshot-every", "2", snapshots, "--game-server", "127.0.0.1:" + std::to_string(server.LegacyPort()), "--tap",
          std::string(road::kKind4TileTap) + road::kHomeMoment, "--tap", road::Kind4RowTap(gamewebservice::kThreeCardRoom, server.LegacyPort(), "@Lobby+20"),
          "--hold", std::string(gamewebservice::kThreeCardRoom) + road::kLobbyRowsHold, "--tap", placed::GearTap("@Table4+6"), "--tap",
          road::TapAt(off, music, "@Table4+12"), "--tap", road::TapAt(off, vibrate, "@Table4+14"), "--tap", placed::WindowTap(Game::kTableSettingsMore, "@Table4+16"),
          "--tap", placed::WindowTap(Game::kTableSettingsLeave, "@Table4+20"), "--tap", placed::WindowTap(Game::kTableSettingsConfirmNo, "@Table4+24"), "--tap",
          placed::WindowTap(Game::kTableSettingsLeave, "@Table4+28"), "--tap", placed::WindowTap(Game::kTableSettingsConfirmYes, "@Table4+32") },
        nullptr, road::RoadWebOptions(server, false));
    server.Stop();
    if (!run.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_EQ(run.run.status, 0) << run.run.output;
    ASSERT_EQ(run.shots.size(), 5u) << "table C was not reached\n" << run.run.output;
    const imagecheck::Image &table = run.shots[0], &open = run.shots[1], &chosen = run.shots[2], &asked = run.shots[3], &answered = run.shots[4];
    const float* window = Game::kTableSettingsWindow;
    EXPECT_GT(road::RegionChange(table, open, 0.0f, 0.0f, window[0], window[1]), 10.0) << "the gear did not open the panel";
    const imagecheck::ReferenceCheck check = imagecheck::CheckAgainstReference(open, "TableSettings", road::OutputFolder(), imagecheck::Tolerance());
    EXPECT_TRUE(check.passed) << check.message;
    // Each off choice took the selected look the on choice had, and the on choice the plain one
    // (a strip along the buttons' upper part, clear of the labels).
    const float on = Game::kTableSettingsChoiceX[0];
    for (const float y : { music, vibrate })
    {
        SCOPED_TRACE(y);
        const auto strip = [y](const imagecheck::Image& shot, float x) { return placed::MeanColour(shot, x, y + 11.0f, 60.0f, 6.0f); };
        ASSERT_GT(placed::ColourDistance(strip(open, on), strip(open, off)), 20.0) << "the two choices look alike before a choice";
        EXPECT_LT(placed::ColourDistance(strip(chosen, off), strip(open, on)), 6.0) << "the off choice did not take the selected look";
        EXPECT_LT(placed::ColourDistance(strip(chosen, on), strip(open, off)), 6.0) << "the on choice kept the selected look";
    }
    // The confirmation shows over the window, and after no and a second leave it shows again.
    EXPECT_GT(road::RegionChange(chosen, asked, 0.0f, 0.0f, 300.0f, 150.0f), 10.0) << "leave did not ask";
    EXPECT_GT(road::RegionChange(asked, answered, 0.0f, 0.0f, 300.0f, 150.0f), 10.0) << "no did not take the question down";
    EXPECT_LT(road::RegionChange(chosen, answered, 0.0f, 0.0f, window[0], window[1]), 2.0) << "no left the panel changed";

    const std::vector<road::Snapshot> shots = road::ReadSnapshots(snapshots);
    road::ExpectSoundTexts(shots);
    road::ExpectLayoutInPlace(shots);
    road::ExpectTextsOnTheScreen(shots);
    road::ExpectTextsUncrowded(shots);
    std::string info;
    for (const road::Snapshot& snapshot : shots)
        if (const std::string text = snapshot.Text(std::string("/") + Game::kTableCCanvasName + "/TableSettings/Window/Extra/Info"); !text.empty())
            info = text;
    EXPECT_EQ(info, "ANN") << "the more button's row";
    const std::string prefs = programrun::ReadWholeFile(user + "/Preferences/PlayerPrefs.json");
    namespace S = GameLiterals::Services;
    for (const Game::PreferenceSlot slot : { Game::PreferenceSlot::MusicOn, Game::PreferenceSlot::Option4 })
        EXPECT_NE(prefs.find(placed::StoredPreference(Game::CredentialStore::KeyOf(slot), S::kFalseText)), std::string::npos) << prefs;
    // Yes went back to the lobby the table was joined from: the scene before the loading scene.
    const std::vector<std::string> scenes = placed::LoadedScenes(run.run.output);
    const auto tableAt = std::find(scenes.begin(), scenes.end(), "Table4");
    ASSERT_NE(tableAt, scenes.end()) << run.run.output;
    ASSERT_GE(tableAt - scenes.begin(), 2) << run.run.output;
    const std::string lobby = *(tableAt - 2);
    EXPECT_NE(std::find(tableAt + 1, scenes.end(), lobby), scenes.end()) << "no return to " << lobby << "\n" << run.run.output;
    std::filesystem::remove_all(user);
    std::filesystem::remove_all(snapshots);
}

// The layout check over a snapshot: a seat panel must lie on the screen and a row of a scroll view
// no mask clips must lie inside the view; a masked view's rows may lie beyond it (they are
// clipped), a row of a view the layout does not hold is not judged, and a pixel of rounding is
// allowed. Lines that do not read are left out.
TEST(RoadLayoutCheck, SeatsOffTheScreenAndRowsOutsideAnOpenScrollViewAreFaults)
{
    namespace road = gamescreenstests;
    const std::string screen = "screen\t\t0 0 640 480\n";
    const std::string openList = "scroll\t/C/List\t100 100 300 300\topen\n";
    const std::string maskedList = "scroll\t/C/List\t100 100 300 300\tmasked\n";
    struct Case
    {
        const char* name;
        std::string layout;
        size_t faults;
    };
    const Case cases[] = {
        { "seats on the screen", screen + "seat\t/C/Seat1\t0 0 120 80\nseat\t/C/Seat2\t520 400 640 480\n", 0 },
        { "a seat a pixel over the edge", screen + "seat\t/C/Seat1\t-1 0 120 481\n", 0 },
        { "a seat cut by the right edge", screen + "seat\t/C/Seat1\t560 200 680 260\n", 1 },
        { "a seat below the screen", screen + "seat\t/C/Seat1\t200 -40 320 20\n", 1 },
        { "rows inside an open view", screen + openList + "row\t/C/List\t/C/List/Content/1\t100 260 300 300\n", 0 },
        { "a row below an open view", screen + openList + "row\t/C/List\t/C/List/Content/1\t100 260 300 300\nrow\t/C/List\t/C/List/Content/2\t100 60 300 100\n", 1 },
        { "a row beyond a masked view", screen + maskedList + "row\t/C/List\t/C/List/Content/2\t100 60 300 100\n", 0 },
        { "a row of a view not in the layout", screen + "row\t/C/Other\t/C/Other/Content/2\t100 -60 300 -20\n", 0 },
        { "lines that do not read", screen + "seat\t/C/Seat1\tleft\nrow\t/C/List\n", 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> faults = road::LayoutFaults(road::ParseLayoutLines(c.layout));
        EXPECT_EQ(faults.size(), c.faults) << (faults.empty() ? std::string() : faults[0]);
    }
}

// The text check over a snapshot: an active text's window rectangle must lie on the layout's
// screen, a pixel of rounding allowed; an empty text is not judged, nor a text of a snapshot
// without a screen line; a text under a mask or a masked scroll view is judged by what the mask lets
// show.
TEST(RoadLayoutCheck, ActiveTextsPastTheScreensEdgeAreFaults)
{
    namespace road = gamescreenstests;
    const std::string screen = "screen\t\t0 0 640 480\n";
    struct Case
    {
        const char* name;
        std::string layout;
        std::string rects;
        std::string texts;
        size_t faults;
    };
    const Case cases[] = {
        { "a text on the screen", screen, "/C/Name\t10 10 120 30\n", "/C/Name\tANN\n", 0 },
        { "a text a pixel over the edges", screen, "/C/Name\t-1 -1 641 481\n", "/C/Name\tANN\n", 0 },
        { "a text cut by the right edge", screen, "/C/Name\t600 10 700 30\n", "/C/Name\tANN\n", 1 },
        { "a text below the bottom edge", screen, "/C/Chips\t300 470 340 490\n", "/C/Chips\t1,000\n", 1 },
        { "an empty text past the edge", screen, "/C/Name\t600 10 700 30\n", "/C/Name\t\n", 0 },
        { "an image past the edge", screen, "/C/Plate\t600 10 700 30\n", "", 0 },
        { "no screen line", "", "/C/Name\t600 10 700 30\n", "/C/Name\tANN\n", 0 },
        { "a row's text beyond a masked view", screen + "scroll\t/C/List\t100 100 300 300\tmasked\n", "/C/List/Content/9/Name\t100 500 300 530\n",
          "/C/List/Content/9/Name\tROOM\n", 0 },
        { "a row's text beyond an open view", screen + "scroll\t/C/List\t100 100 300 300\topen\n", "/C/List/Content/9/Name\t100 500 300 530\n",
          "/C/List/Content/9/Name\tROOM\n", 1 },
        { "a ticker's line scrolling in beyond its mask", screen + "mask\t/C/Notice/Viewport\t174 440 466 462\n",
          "/C/Notice/Viewport/Text\t400 18 760 40\n", "/C/Notice/Viewport/Text\tWelcome to the room\n", 0 },
        { "a ticker's line beyond an unmasked field", screen, "/C/Notice/Viewport/Text\t400 18 760 40\n", "/C/Notice/Viewport/Text\tWelcome to the room\n", 1 },
        { "a mask that lets a text past the edge show", screen + "mask\t/C/Notice/Viewport\t500 440 700 462\n",
          "/C/Notice/Viewport/Text\t400 18 760 40\n", "/C/Notice/Viewport/Text\tWelcome to the room\n", 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        road::Snapshot snapshot;
        snapshot.layout = road::ParseLayoutLines(c.layout);
        std::istringstream rects(c.rects), texts(c.texts);
        for (std::string line; std::getline(rects, line);)
        {
            std::array<int, 4> box{};
            std::istringstream(line.substr(line.find('\t') + 1)) >> box[0] >> box[1] >> box[2] >> box[3];
            snapshot.rects[line.substr(0, line.find('\t'))] = box;
        }
        for (std::string line; std::getline(texts, line);)
            snapshot.texts[line.substr(0, line.find('\t'))] = line.substr(line.find('\t') + 1);
        const std::vector<std::string> faults = road::TextsOffTheScreen(snapshot);
        EXPECT_EQ(faults.size(), c.faults) << (faults.empty() ? std::string() : faults[0]);
    }
}

// A player's name shown as a ledger account ("bot1@Dealer 1", the room in it) is a fault wherever
// a name shows (a seat's plate, the own seat's, a winner's banner); a plain name, a name with no
// "@" and an "@" in a text that is no name are not.
TEST(RoadLayoutCheck, APlayersNameShownAsAnAccountIsAFault)
{
    namespace road = gamescreenstests;
    struct Case
    {
        const char* name;
        const char* path;
        const char* text;
        size_t faults;
    };
    const Case cases[] = {
        { "a bot's plain name", "/Table Canvas/Seat2/Name", "bot1", 0 },
        { "the player's name", "/Table Canvas/Seat5/Name", "ANN", 0 },
        { "a bot's account on its plate", "/Table Canvas/Seat2/Name", "bot1@Dealer 1", 1 },
        { "an account on a nested plate", "/Table1 Canvas/Table/Seat3/Player/Name", "bot2@Royal Flush", 1 },
        { "an account on the winner's banner", "/SecondTable Canvas/Winner/Plate/Name", "bot2@Second table", 1 },
        { "an \"@\" in a text that is no name", "/Table Canvas/Chat/Line", "ann@home: hi", 0 },
        { "an \"@\" in the table's name", "/Table4 Canvas/TableName", "Room @ 1", 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        road::Snapshot snapshot;
        snapshot.texts[c.path] = c.text;
        EXPECT_EQ(road::AccountNameFaults(snapshot).size(), c.faults);
    }
}

// The names check counts only where it judged a name: a road whose snapshots show none (no
// "/Name" text, or only empty ones) fails it unless the road says its names may not stand; a
// road showing a name passes either way, and the count answers the names judged.
TEST(RoadLayoutCheck, ANamesCheckThatJudgedNoNameFailsUnlessTheRoadSaysNoneMayStand)
{
    namespace road = gamescreenstests;
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> texts; // one snapshot each
        road::NamesSeen seen;
        size_t judged;
    };
    const Case cases[] = {
        { "no snapshot at all", {}, road::NamesSeen::Required, 0 },
        { "snapshots with no name", { { "/Lobby Canvas/Title", "Lobby" }, { "/Table Canvas/Pot", "120" } }, road::NamesSeen::Required, 0 },
        { "only empty names", { { "/Table Canvas/Seat2/Name", "" }, { "/Table Canvas/Seat3/Name", "" } }, road::NamesSeen::Required, 0 },
        { "no name where none may stand", { { "/Lobby Canvas/Title", "Lobby" } }, road::NamesSeen::Optional, 0 },
        { "a name shown", { { "/Lobby Canvas/Title", "Lobby" }, { "/Table Canvas/Seat2/Name", "bot1" } }, road::NamesSeen::Required, 1 },
        { "a name shown where none need stand", { { "/Table Canvas/Seat5/Name", "ANN" } }, road::NamesSeen::Optional, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<road::Snapshot> snapshots;
        for (const auto& [path, text] : c.texts)
        {
            snapshots.emplace_back();
            snapshots.back().frame = static_cast<long>(snapshots.size());
            snapshots.back().texts[path] = text;
        }
        size_t judged = 0;
        if (c.judged == 0 && c.seen == road::NamesSeen::Required)
            EXPECT_NONFATAL_FAILURE(judged = road::ExpectPlayerNamesPlain(snapshots, c.seen), "shows a player's name");
        else
            judged = road::ExpectPlayerNamesPlain(snapshots, c.seen);
        EXPECT_EQ(judged, c.judged);
    }
}

// The hands check over a table's snapshots: the hand number shown is one the server dealt (or
// the hand after its last record, still in play), never falls back and moves on with the server's
// hands; a seat with 0 chips shows no cards in a hand it put nothing into, while an all-in seat,
// whose stack went into the pot, does; a hand's result still showing as the next is dealt is one.
TEST(RoadLayoutCheck, HandNumbersTheServerNeverDealtAndBustSeatsHoldingCardsAreFaults)
{
    namespace road = gamescreenstests;
    const road::TableHandsShown table{ "/T/HandNumber", "#", { { "/T/Seat1/Chips", { "/T/Seat1/Card", "/T/Seat1/Backs" } }, { "/T/Seat2/Chips", { "/T/Seat2/Card" } } },
                                       "/T/HandName/Text", "/T/Board/", { "/Win" } };
    // The server's hands 3 to 5: in hand 4 seat 1 went all in and the hand was shown down; in hand
    // 3 seat 2 folded; in hand 5 seat 1 had nothing left.
    std::vector<gameserver::HandRecord> hands(3);
    for (int h = 0; h < 3; ++h)
    {
        hands[size_t(h)].handNumber = 3 + h;
        hands[size_t(h)].contributions = { h == 2 ? 0 : 100, 100 };
    }
    gameserver::HandAction fold;
    fold.seat = 1;
    fold.action = gameserver::ActionKind::Fold;
    hands[0].actions.push_back(fold);
    // A snapshot: the hand number, seat 1's chips, and whether seat 1's cards show.
    struct Shot
    {
        const char* number;
        const char* chips;
        bool cards;
        bool backs = false;
        const char* banner = "";
        bool board = true;
        const char* result = ""; // seat 1's win text
    };
    struct Case
    {
        const char* name;
        std::vector<Shot> shots;
        size_t faults;
    };
    const Case cases[] = {
        { "the numbers follow the hands", { { "#3", "900", true }, { "#4", "900", true }, { "#5", "800", true }, { "#6", "800", true } }, 0 },
        { "a number the server never dealt", { { "#3", "900", true }, { "#4", "900", true }, { "#9", "900", true } }, 1 },
        { "the number stays on the first hand", { { "#3", "900", true }, { "#3", "900", true }, { "#3", "900", true } }, 1 },
        { "the number falls back", { { "#3", "900", true }, { "#4", "900", true }, { "#3", "900", true } }, 1 },
        { "an all-in seat holds its cards", { { "#3", "900", true }, { "#4", "0", true } }, 0 },
        { "a busted seat is dealt cards", { { "#4", "0", false }, { "#5", "0", true } }, 1 },
        { "a busted seat sits without cards", { { "#4", "0", true }, { "#5", "0", false } }, 0 },
        { "a busted seat's backs dealt", { { "#4", "0", false }, { "#5", "0", false, true } }, 1 },
        { "the banner over its hand's showdown", { { "#3", "900", true }, { "#4", "900", true, false, "STRAIGHT" }, { "#5", "800", true } }, 0 },
        { "the banner carried over to the next hand", { { "#3", "900", true }, { "#4", "900", true }, { "#5", "800", true, false, "STRAIGHT" } }, 1 },
        { "the banner over a hand still in play", { { "#3", "900", true }, { "#4", "900", true }, { "#6", "800", true, false, "STRAIGHT" } }, 1 },
        { "the banner over an empty board", { { "#3", "900", true }, { "#4", "900", true, false, "STRAIGHT", false } }, 1 },
        { "a win that goes as the next hand is dealt", { { "#3", "900", true, false, "", true, "+200" }, { "#4", "900", true } }, 0 },
        { "a win left over into the next hand", { { "#3", "900", true, false, "", true, "+200" }, { "#4", "900", true, false, "", true, "+200" } }, 1 },
        { "the same win again at a later hand's end", { { "#3", "900", true, false, "", true, "+200" }, { "#4", "900", true }, { "#4", "900", true, false, "", true, "+200" } }, 0 },
        { "a win shown through its own hand", { { "#3", "900", true, false, "", true, "+200" }, { "#3", "900", true, false, "", true, "+200" }, { "#4", "900", true } }, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<road::Snapshot> snapshots;
        for (const Shot& shot : c.shots)
        {
            road::Snapshot snapshot;
            snapshot.frame = long(snapshots.size() + 1) * 20;
            snapshot.texts = { { table.handNumber, shot.number }, { "/T/Seat1/Chips", shot.chips }, { "/T/Seat2/Chips", "1,000" } };
            snapshot.rects["/T/Seat2/Card1"] = { 10, 10, 30, 40 };
            if (shot.cards)
                snapshot.rects["/T/Seat1/Card1"] = { 50, 10, 70, 40 };
            if (shot.backs)
                snapshot.rects["/T/Seat1/Backs/Back"] = { 50, 10, 70, 40 };
            snapshot.texts["/T/HandName/Text"] = shot.banner;
            snapshot.texts["/T/Seat1/Win"] = shot.result;
            if (shot.board)
                snapshot.rects["/T/Board/Board0"] = { 200, 100, 230, 140 };
            snapshots.push_back(snapshot);
        }
        const std::vector<std::string> faults = road::HandsShownFaults(snapshots, table, hands);
        EXPECT_EQ(faults.size(), c.faults) << (faults.empty() ? std::string() : faults[0]);
    }
    // A table without a hand number judges its banner by its board alone.
    road::TableHandsShown unnumbered = table;
    unnumbered.handNumber.clear();
    unnumbered.seats.clear();
    road::Snapshot banner;
    banner.texts["/T/HandName/Text"] = "FLUSH";
    EXPECT_EQ(road::HandsShownFaults({ banner }, unnumbered, hands).size(), 1u) << "the banner over an empty board";
    banner.rects["/T/Board/Board0"] = { 200, 100, 230, 140 };
    EXPECT_EQ(road::HandsShownFaults({ banner }, unnumbered, hands).size(), 0u) << "the banner over the board";
}

// The run-out check over a table's snapshots: once every seat in the hand but one at most has no
// chips left, nobody can bet and the hands are turned up before the board grows; a board that
// grows with a seat's cards still face down is a fault, while a seat with chips left to bet
// against another keeps them down, a board caught once on its way is not judged, and the next
// hand starts afresh.
TEST(RoadLayoutCheck, ABoardRunOutToHandsFaceDownIsAFault)
{
    namespace road = gamescreenstests;
    const road::TableHandsShown table{ "/T/HandNumber", "#",
                                       { { "/T/Seat1/Chips", { "/T/Seat1/Card", "/T/Seat1/Backs" } },
                                         { "/T/Seat2/Chips", { "/T/Seat2/Card", "/T/Seat2/Backs" } },
                                         { "/T/Seat3/Chips", { "/T/Seat3/Card", "/T/Seat3/Backs" } } },
                                       "", "/T/Board/", {} };
    // A snapshot: the hand, the board's cards, and each seat's chips (none: not in the hand) and
    // whether its cards are face down (else face up under their own name).
    struct Shot
    {
        const char* number;
        int board;
        std::vector<const char*> chips;
        std::vector<bool> down;
        bool passing = false; // caught once on its way (a settled state stands for two snapshots)
    };
    struct Case
    {
        const char* name;
        std::vector<Shot> shots;
        size_t faults;
    };
    const Case cases[] = {
        { "the hands turn up before the board runs out",
          { { "#4", 3, { "0", "0", nullptr }, { true, false, false } }, { "#4", 4, { "0", "0", nullptr }, { false, false, false } } }, 0 },
        { "the board runs out to cards face down",
          { { "#4", 3, { "0", "0", nullptr }, { true, false, false } }, { "#4", 4, { "0", "0", nullptr }, { true, false, false } } }, 1 },
        { "one seat left with chips cannot bet either",
          { { "#4", 3, { "0", "900", nullptr }, { true, false, false } }, { "#4", 5, { "0", "900", nullptr }, { true, false, false } } }, 1 },
        { "two seats with chips bet on over an all-in seat's cards",
          { { "#4", 3, { "0", "900", "900" }, { true, true, false } }, { "#4", 4, { "0", "900", "900" }, { true, true, false } } }, 0 },
        { "a board caught as its cards land, the hands turning up a moment later",
          { { "#4", 3, { "0", "0", nullptr }, { true, false, false } },
            { "#4", 4, { "0", "0", nullptr }, { true, false, false }, true },
            { "#4", 4, { "0", "0", nullptr }, { false, false, false } } },
          0 },
        { "the next hand's board",
          { { "#4", 5, { "0", "0", nullptr }, { false, false, false } }, { "#5", 3, { "900", "900", nullptr }, { true, false, false } },
            { "#5", 4, { "900", "900", nullptr }, { true, false, false } } },
          0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<road::Snapshot> snapshots;
        for (const Shot& shot : c.shots)
        {
            road::Snapshot snapshot;
            snapshot.texts[table.handNumber] = shot.number;
            for (int b = 0; b < shot.board; ++b)
                snapshot.rects["/T/Board/" + std::to_string(b)] = { 100 + 30 * b, 100, 120 + 30 * b, 140 };
            for (size_t s = 0; s < shot.chips.size(); ++s)
            {
                if (shot.chips[s] == nullptr)
                    continue;
                const std::string seat = "/T/Seat" + std::to_string(s + 1);
                snapshot.texts[seat + "/Chips"] = shot.chips[s];
                snapshot.rects[seat + (shot.down[s] ? "/Backs/Back" : "/Card1")] = { 10, 10, 30, 40 };
            }
            if (!shot.passing)
                snapshots.push_back(snapshot);
            snapshots.push_back(std::move(snapshot));
        }
        // A hundred frames between snapshots: longer than a street takes to land and turn up.
        for (size_t i = 0; i < snapshots.size(); ++i)
            snapshots[i].frame = long(i + 1) * 100;
        const std::vector<std::string> faults = road::FaceDownRunOutFaults(snapshots, table, "/Backs");
        EXPECT_EQ(faults.size(), c.faults) << (faults.empty() ? std::string() : faults[0]);
    }
}

// A seat card that keeps one graphic face up or down reads as face down by its picture: the card
// back's deep red (its lattice's ground or lines) over most of its rectangle; a face's red suit,
// dimmed by the showdown or not, and a white face do not.
TEST(RoadLayoutCheck, ACardFaceDownReadsByTheBacksDeepRed)
{
    namespace road = gamescreenstests;
    struct Case
    {
        const char* name;
        std::array<uint8_t, 3> colour; // of the rectangle's left half, the right half white
        bool faceDown;
    };
    const Case cases[] = {
        { "the lattice's ground", { 0x9b, 0x1c, 0x28 }, true },
        { "the lattice's lines", { 0xc2, 0x41, 0x4c }, true },
        { "a red suit", { 0xc8, 0x10, 0x2e }, false },
        { "a red suit dimmed", { 0x78, 0x0a, 0x1c }, false },
        { "a white face", { 0xfb, 0xfa, 0xf7 }, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        imagecheck::Image picture;
        picture.width = 40;
        picture.height = 20;
        picture.rgba.assign(size_t(picture.width * picture.height) * 4, 255);
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width / 2; ++x)
                std::copy(c.colour.begin(), c.colour.end(), picture.Pixel(x, y));
        EXPECT_EQ(road::CardBackShare(picture, { 0, 0, 40, 20 }) > 0.25, c.faceDown);
    }
}

// The header check over a road's snapshots against the ledger's record of the account: the header
// shows balances the ledger held, in the ledger's order, and follows it past its first balance
// when the ledger held others before its last.
TEST(RoadLayoutCheck, AHeaderBalanceTheLedgerNeverHeldOrLeftBehindIsAFault)
{
    namespace road = gamescreenstests;
    const std::vector<int64_t> ledger = { 10000, 8000, 8500, 10500 };
    struct Case
    {
        const char* name;
        std::vector<const char*> shown;
        size_t faults;
    };
    const Case cases[] = {
        { "the header follows the ledger", { "10,000 chips", "10,000 chips", "8,000 chips", "8,500 chips" }, 0 },
        { "the header goes back to an older balance", { "10,000 chips", "8,000 chips", "10,000 chips" }, 1 },
        { "a balance the ledger never held", { "10,000 chips", "25,000 chips", "8,000 chips" }, 1 },
        { "the header stays on the first balance", { "10,000 chips", "10,000 chips", "10,000 chips" }, 1 },
        { "snapshots without the header", { "", "" }, 1 },
        { "the header counts its way from one balance to the next", { "10,000 chips", "9,200 chips", "8,000 chips", "8,300 chips", "8,500 chips" }, 0 },
        { "a figure past the next balance", { "10,000 chips", "8,000 chips", "9,000 chips", "8,500 chips" }, 1 },
    };
    const auto shots = [](const std::vector<const char*>& shown) {
        std::vector<road::Snapshot> snapshots;
        for (const char* text : shown)
        {
            road::Snapshot snapshot;
            snapshot.frame = long(snapshots.size() + 1) * 20;
            if (*text != 0)
                snapshot.texts["/Interface/Balance/Amount"] = text;
            snapshots.push_back(snapshot);
        }
        return snapshots;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> faults = road::HeaderBalanceFaults(shots(c.shown), ledger);
        EXPECT_EQ(faults.size(), c.faults) << (faults.empty() ? std::string() : faults[0]);
    }
    EXPECT_TRUE(road::HeaderBalanceFaults({}, { 10000 }).empty()) << "a ledger that never changed asks nothing of the header";
    // A buy-in of the whole balance while a table's own line shows (the ledger's two figures):
    // the line that must leave the first figure and stays on it is a fault; one that follows the
    // buy-in is not.
    const std::vector<int64_t> buyIn = { 10000, 0 };
    const std::string path = "/Interface/Balance/Amount";
    EXPECT_TRUE(road::HeaderBalanceFaults(shots({ "10,000", "10,000" }), buyIn).empty()) << "a header may stay on it";
    EXPECT_EQ(road::HeaderBalanceFaults(shots({ "10,000", "10,000" }), buyIn, path, true).size(), 1u) << "a table's line stays on it";
    EXPECT_TRUE(road::HeaderBalanceFaults(shots({ "10,000", "0", "0" }), buyIn, path, true).empty()) << "a table's line follows the buy-in";
}

// The overlay checks over a road's output: each wait the Player reports for the overlay to go
// spans the frames it held; a wait that ran out of real time, or held the overlay's own time-out
// in game time, is a fault; outside the waits the overlay over the room in two snapshots running
// is a fault, and a snapshot of the overlay without the room is not judged.
TEST(RoadLayoutCheck, AnOverlayLeftOverTheRoomOrGoneWithItsTimeOutIsAFault)
{
    namespace road = gamescreenstests;
    const std::string hold = "Player: --hold '" + road::OverlayGoneText() + "'";
    const std::string heldFive = hold + " seen after 5 frames held, going on at frame 45\n";
    const long timeOut = long(GameLiterals::Services::kOverlayTimeoutSeconds / std::stof(road::kFrameTime));
    const std::string heldTimeOut = hold + " seen after " + std::to_string(timeOut) + " frames held, going on at frame 300\n";
    auto shot = [](long frame, bool overlay, bool room) {
        road::Snapshot s;
        s.frame = frame;
        if (overlay)
            s.texts[road::kLoadingLabel] = "Loading";
        if (room)
            s.texts["/Room/Round"] = "Round 1";
        return s;
    };
    struct Case
    {
        const char* name;
        std::string output;
        std::vector<road::Snapshot> shots;
        size_t waitFaults;
        size_t stayFaults;
    };
    const Case cases[] = {
        { "no wait, no overlay", "", { shot(30, false, true), shot(40, false, true) }, 0, 0 },
        { "the overlay in one snapshot", "", { shot(30, true, true), shot(40, false, true) }, 0, 0 },
        { "the overlay in two snapshots", "", { shot(30, true, true), shot(40, true, true) }, 0, 1 },
        { "the overlay in two snapshots, the second in a wait", heldFive, { shot(30, true, true), shot(40, true, true) }, 0, 0 },
        { "the overlay in two snapshots, out of order", "", { shot(40, true, true), shot(20, false, true), shot(30, true, true) }, 0, 1 },
        { "the overlay before the room", "", { shot(30, true, false), shot(40, true, false) }, 0, 0 },
        { "a wait that ran out of time", hold + " not seen in 60 s of real time (900 frames held); going on\n", {}, 1, 0 },
        { "a wait as long as the time-out", heldTimeOut, {}, 1, 0 },
        { "a wait just short of the time-out", hold + " seen after " + std::to_string(timeOut - 1) + " frames held, going on at frame 300\n", {}, 0, 0 },
        { "another hold's line", "Player: --hold 'Round 2' seen after 900 frames held, going on at frame 300\n", {}, 0, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(road::OverlayWaitFaults(c.output).size(), c.waitFaults);
        EXPECT_EQ(road::OverlayStayFaults(c.shots, road::OverlayWaits(c.output), "/Room/Round").size(), c.stayFaults);
    }
    const std::vector<road::OverlayWait> waits = road::OverlayWaits(heldFive + heldTimeOut);
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_EQ(waits[0].first, 40);
    EXPECT_EQ(waits[0].last, 44);
    EXPECT_EQ(waits[0].held, 5);
    EXPECT_EQ(waits[1].last, 299);
}

// The at-rest judgement over a seat's action word in three snapshots running (frames 20, 40 and
// 60): the last snapshot keeps the word as settled only where all three show it alike, in the
// same box with the same text and its letters in the same place. A word popping in again at the
// same point of its pop, or a new word in the same box, is not at rest, whatever the timing.
TEST(RoadLayoutCheck, AWordIsAtRestOnlyWhereThreeSnapshotsRunningShowItAlike)
{
    namespace road = gamescreenstests;
    const std::string word = "/T/Seat1/Action/Text";
    struct Shown
    {
        std::string text;
        std::array<int, 4> box;
        road::ScreenRect letters;
    };
    const std::array<int, 4> settled{ 82, 250, 138, 272 }, popping{ 291, 348, 393, 388 };
    const road::ScreenRect settledCall{ 86, 211, 130, 224 }, poppingCall{ 289, 97, 355, 121 }, poppingBlind{ 285, 97, 365, 121 };
    const auto shot = [&word](long frame, const Shown& shown) {
        road::Snapshot s;
        s.frame = frame;
        s.texts[word] = shown.text;
        s.rects[word] = shown.box;
        s.graphics.emplace_back(word, shown.box);
        s.layout.push_back({ "glyphs", "", word, shown.letters, false });
        return s;
    };
    struct Case
    {
        const char* name;
        std::array<Shown, 3> shots;
        bool atRest;
    };
    const Case cases[] = {
        { "the same box, another word", { { { "BLIND", popping, poppingBlind }, { "BLIND", popping, poppingBlind }, { "CALL", popping, poppingCall } } }, false },
        { "the same word at the same point of its pop twice", { { { "FOLD", settled, settledCall }, { "CALL", popping, poppingCall }, { "CALL", popping, poppingCall } } }, false },
        { "the same word and box, its letters elsewhere", { { { "CALL", settled, poppingCall }, { "CALL", settled, settledCall }, { "CALL", settled, settledCall } } }, false },
        { "settled three times running", { { { "CALL", settled, settledCall }, { "CALL", settled, settledCall }, { "CALL", settled, settledCall } } }, true },
        { "moved", { { { "CALL", settled, settledCall }, { "CALL", settled, settledCall }, { "CALL", popping, poppingCall } } }, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<road::Snapshot> settledOnly = road::SettledOnly({ shot(20, c.shots[0]), shot(40, c.shots[1]), shot(60, c.shots[2]) }, word);
        ASSERT_EQ(settledOnly.size(), 3u);
        EXPECT_EQ(settledOnly[2].rects.count(word) == 1, c.atRest);
        EXPECT_EQ(settledOnly[2].Text(word).empty(), !c.atRest);
    }
}

// The suit colour check over a board: a black card showing red ink is a fault, unless a graphic
// drawn after it lies over it (a chip on its way to the pot), whose ink is not the card's.
TEST(RoadLayoutCheck, ACardIsJudgedByItsColourOnlyWhereNothingLiesOverIt)
{
    namespace road = gamescreenstests;
    const std::string folder = road::OutputFolder() + "/suit-colour-check-" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    // A white face named black with a red blot at its foot, where a chip may pass.
    imagecheck::Image picture;
    picture.width = 80;
    picture.height = 80;
    picture.rgba.assign(size_t(80 * 80 * 4), 255);
    for (int y = 50; y < 60; ++y)
        for (int x = 20; x < 40; ++x)
        {
            uint8_t* px = picture.Pixel(x, y);
            px[1] = px[2] = 0;
        }
    const std::string png = folder + "/shot.png";
    ASSERT_TRUE(imagecheck::WritePng(png, picture));
    for (const bool chip : { false, true })
    {
        SCOPED_TRACE(chip ? "a chip over it" : "nothing over it");
        std::vector<road::Snapshot> snapshots(2);
        for (size_t i = 0; i < 2; ++i)
        {
            road::Snapshot& shot = snapshots[i];
            shot.frame = long(i + 1) * 10;
            shot.picture = png;
            shot.rects["/T/Board/Js"] = { 10, 10, 50, 70 };
            shot.graphics.push_back({ "/T/Board/Js", { 10, 10, 50, 70 } });
            if (chip)
            {
                shot.rects["/T/Chips/Chip"] = { 18, 48, 42, 62 };
                shot.graphics.push_back({ "/T/Chips/Chip", { 18, 48, 42, 62 } });
            }
        }
        if (chip)
            EXPECT_EQ(road::ExpectCardsDrawnInTheirSuitsColour(snapshots, "/T/Board/", std::regex("/T/Result")), 0u);
        else
            EXPECT_NONFATAL_FAILURE(road::ExpectCardsDrawnInTheirSuitsColour(snapshots, "/T/Board/", std::regex("/T/Result")), "named black draws red");
    }
    std::filesystem::remove_all(folder);
}
