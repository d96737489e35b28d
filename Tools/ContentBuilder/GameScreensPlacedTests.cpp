// The game's smaller screens where the game places them, reached by taps on the game road: each
// road signs in against the local web service (127.0.0.1, port 0) and taps its way to the screen,
// whose shot is checked against its reference image (Content/Reference/) and whose texts pass the
// roads' snapshot checks. Each run keeps its preferences in a user folder of its own, so what one
// road stores (a notice dismissed for good) reaches no other run.
#include "Tools/ContentBuilder/Testing/GameRoad.h"
#include "Tools/ContentBuilder/Testing/ImageComparison.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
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

// A fresh user folder for one run's preferences.
std::string FreshUserFolder(const std::string& name)
{
    const std::string folder = road::OutputFolder() + "/" + name + "-user-" + std::to_string(::getpid());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}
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
        const std::vector<std::string> extra = { "-user-folder",      placed::FreshUserFolder(std::string("notice-") + c.name),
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
        road::ExpectSoundTexts(shots);
        std::string shown;
        for (const road::Snapshot& snapshot : shots)
            if (const std::string text = snapshot.Text(placed::kNoticeTextPath); !text.empty())
                shown = text;
        EXPECT_EQ(shown.rfind("Notice for ", 0), 0u) << "the notice's text: '" << shown << "'";
        EXPECT_GT(shown.size(), std::string("Notice for ").size()) << "the notice names no account";
        EXPECT_EQ(shown.find('{'), std::string::npos) << shown;
        std::filesystem::remove_all(snapshots);
    }
}
