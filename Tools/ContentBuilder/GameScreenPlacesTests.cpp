// Built screens where the game shows them, reached on the game road: the ping indicator over the
// lobby the home screen's tile leads to, and the screen orientation setting on the interface
// layer's overlay in windows of other shapes. Each road signs in against the local web service
// and game server (127.0.0.1, port 0); its shot is checked against the screen's reference image
// (Content/Reference/) and its snapshots' texts and layout pass the roads' checks.
#include "Tools/ContentBuilder/Testing/GameRoad.h"
#include "Tools/ContentBuilder/Testing/ImageComparison.h"
#include "Game/Helpers/PingIndicatorScene.h"
#include "Game/Helpers/SmallHelpers.h"
#include "Game/Literals/TablePeripheryLiterals.h"
#include "Tools/GameServer/GameServer.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace screenplaces
{
namespace road = gamescreenstests;

// The signal icons' names, best first (the bands' order).
const char* const kSignalIcons[4] = { "Signal4", "Signal3", "Signal2", "Signal1" };

std::string PingPath(const std::string& child) { return std::string("/") + Game::kPingCanvasName + "/" + Game::kPingIndicatorName + "/" + child; }

// The icons a snapshot shows (drawn, so active), as their band numbers.
std::vector<int> ShownBands(const road::Snapshot& snapshot)
{
    std::vector<int> bands;
    for (int band = 0; band < 4; ++band)
        if (snapshot.rects.count(PingPath(kSignalIcons[band])) != 0)
            bands.push_back(band);
    return bands;
}

// The round trip of a shown time text ("<n> ms", its colour markup taken off), or -1.
int ShownMilliseconds(const std::string& text)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    return end != text.c_str() && std::string(end) == " ms" ? int(value) : -1;
}

// A part of a shot (from its top left corner, in pixels), for a reference that the screen
// around it does not change.
imagecheck::Image Crop(const imagecheck::Image& shot, int left, int top, int width, int height)
{
    imagecheck::Image part;
    part.width = width;
    part.height = height;
    part.rgba.resize(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        std::copy_n(shot.Pixel(left, top + y), size_t(width) * 4, part.Pixel(0, y));
    return part;
}

// The interface layer's overlay canvas (the version line, the pop-up), as the start scene names it.
constexpr const char kOverlayCanvas[] = "Interface Overlay";

// The indicator's corner of a 640 x 480 shot: the header's right part, where it stands.
constexpr int kCorner[4] = { 400, 0, 240, 58 };

// The test-only delay the engine's ping holds an echo reply for, for one run.
struct PingDelay
{
    explicit PingDelay(int milliseconds)
    {
        ::setenv("ORVEX_TEST_PING_DELAY_MS", std::to_string(milliseconds).c_str(), 1);
    }
    ~PingDelay() { ::unsetenv("ORVEX_TEST_PING_DELAY_MS"); }
};
} // namespace screenplaces

// The ping indicator at the lobby's top right, over the header: the home screen's kind-4 tile
// signs in to the game server on 127.0.0.1 and the lobby pings it once a second. The loopback's
// echo returns within a millisecond or so; held back as a slower link's would be, it shows the
// time in its band's colour beside the one icon of its band, and no snapshot shows a time without
// its icon or an icon of another band.
TEST(ScreenPlaces, TheLobbyShowsTheGameServersRoundTripWithTheIconOfItsBand)
{
    namespace places = screenplaces;
    namespace road = gamescreenstests;
    ASSERT_TRUE(access((road::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    struct Case
    {
        int delay;             // ms the reply is held
        int band;              // the icon shown
        const char* reference; // the shot's reference image, or none
    };
    const Case cases[] = {
        { 150, 2, "PingIndicator" },
        { 320, 3, nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("delay " + std::to_string(c.delay));
        // Set before any thread of the run starts (the environment is not for writing while
        // other threads may read it); the Player inherits it.
        const places::PingDelay delay(c.delay);
        gameserver::GameServer server(road::RoadServerOptions(gamewebservice::kThreeCardRoom));
        std::string why;
        ASSERT_TRUE(server.Start(&why)) << why;
        const std::string name = "ping-" + std::to_string(c.delay);
        const std::string user = road::FreshUserFolder(name);
        const std::string snapshots = road::OutputFolder() + "/" + name + "-" + std::to_string(::getpid());
        std::filesystem::remove_all(snapshots);
        const road::RoadRun run = road::RunRoad(road::RoadContent(), 220, { "@Lobby+40" },
                                                { "-user-folder", user, "--snapshot-every", "5", snapshots, "--game-server",
                                                  "127.0.0.1:" + std::to_string(server.LegacyPort()), "--tap", std::string(road::kKind4TileTap) + road::kHomeMoment,
                                                  "--hold", std::string(gamewebservice::kThreeCardRoom) + road::kLobbyRowsHold },
                                                nullptr, road::RoadWebOptions(server, false));
        server.Stop();
        if (!run.shown)
            GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
        ASSERT_EQ(run.run.status, 0) << run.run.output;
        ASSERT_EQ(run.shots.size(), 1u) << "the lobby was not reached\n" << run.run.output;
        ASSERT_EQ(run.shots[0].width, 640);
        if (c.reference != nullptr)
        {
            // A time a millisecond longer or shorter changes a digit: the corner allows for it.
            imagecheck::Tolerance tolerance;
            tolerance.differingShare = 0.02;
            const int* corner = places::kCorner;
            const imagecheck::Image part = places::Crop(run.shots[0], corner[0], corner[1], corner[2], corner[3]);
            const imagecheck::ReferenceCheck check = imagecheck::CheckAgainstReference(part, c.reference, road::OutputFolder(), tolerance);
            EXPECT_TRUE(check.passed) << check.message;
        }

        const std::vector<road::Snapshot> shots = road::ReadSnapshots(snapshots);
        road::ExpectTextsUncrowded(shots);
        road::ExpectSoundTexts(shots);
        road::ExpectLayoutInPlace(shots);
        // Every snapshot shows at most one icon, and only with the time of its band beside it.
        int lastBand = -1, lastTime = -1;
        for (const road::Snapshot& snapshot : shots)
        {
            SCOPED_TRACE("frame " + std::to_string(snapshot.frame));
            const std::vector<int> bands = places::ShownBands(snapshot);
            ASSERT_LE(bands.size(), 1u);
            const std::string text = snapshot.Text(places::PingPath(Game::kPingTextName));
            if (bands.empty())
            {
                EXPECT_EQ(text, "") << "a time without its icon";
                continue;
            }
            lastBand = bands[0];
            lastTime = places::ShownMilliseconds(text);
            ASSERT_GE(lastTime, 1) << "the time text: '" << text << "'";
            EXPECT_EQ(lastBand, Game::PingIndicator::Band(lastTime)) << "the icon is not the band of " << lastTime << " ms";
        }
        EXPECT_EQ(lastBand, c.band) << "the icon shown last";
        EXPECT_GE(lastTime, c.delay) << "the round trip is shorter than the reply was held";
        std::filesystem::remove_all(snapshots);
        std::filesystem::remove_all(user);
    }
}

// The screen orientation setting on the interface layer's overlay, at the sign-in screen in
// windows of three shapes, one after the other with the same preferences: the overlay's scaler
// matches the width of a wide window and the height of a tall one (the version line's height shows
// its scale: 16 points), the orientation the window's shape gives is stored (1 upright, 0 wide)
// and the next start logs what the last one stored. A 640 x 480 window draws the sign-in screen as
// its reference was made.
TEST(ScreenPlaces, TheInterfaceOverlayFollowsTheWindowsShapeAndItsOrientationIsStored)
{
    namespace places = screenplaces;
    namespace road = gamescreenstests;
    namespace lit = GameLiterals::TablePeriphery;
    ASSERT_TRUE(access((road::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    struct Case
    {
        int width, height;
        int versionHeight;     // the version line's height in pixels
        int logged;            // the orientation the start found stored (0 on the first start)
        int stored;            // the orientation stored after: 1 upright
        const char* reference; // the shot's reference image
    };
    const Case cases[] = {
        { 480, 640, 16, 0, 1, "OrientationTall" },
        { 640, 480, 16, 1, 0, "SignIn" },
        { 960, 540, 24, 0, 0, nullptr },
    };
    const std::string user = road::FreshUserFolder("orientation");
    for (const Case& c : cases)
    {
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        SCOPED_TRACE(size);
        const std::string snapshots = road::OutputFolder() + "/orientation-" + size + "-" + std::to_string(::getpid());
        std::filesystem::remove_all(snapshots);
        const road::RoadRun run =
            road::RunRoad(road::RoadContent(), 40, { road::kSignInMoment }, { "-user-folder", user, "--snapshot-every", "5", snapshots, "--window", size });
        if (!run.shown)
            GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
        ASSERT_EQ(run.run.status, 0) << run.run.output;
        ASSERT_EQ(run.shots.size(), 1u) << run.run.output;
        ASSERT_EQ(run.shots[0].width, c.width) << "the window turned";
        ASSERT_EQ(run.shots[0].height, c.height) << "the window turned";
        if (c.reference != nullptr)
        {
            const imagecheck::ReferenceCheck check = imagecheck::CheckAgainstReference(run.shots[0], c.reference, road::OutputFolder(), imagecheck::Tolerance());
            EXPECT_TRUE(check.passed) << check.message;
        }
        const std::vector<road::Snapshot> shots = road::ReadSnapshots(snapshots);
        road::ExpectTextsUncrowded(shots);
        road::ExpectSoundTexts(shots);
        // The version line shows under the sign-in screen.
        const std::string version = std::string("/") + places::kOverlayCanvas + "/Version";
        const auto shown = std::find_if(shots.begin(), shots.end(), [&](const road::Snapshot& s) { return s.rects.count(version) != 0; });
        ASSERT_NE(shown, shots.end()) << "no version line";
        const std::array<int, 4>& box = shown->rects.at(version);
        EXPECT_EQ(box[3] - box[1], c.versionHeight) << "the overlay's scale";

        EXPECT_NE(run.run.output.find(lit::kLogOrientationValue + std::to_string(c.logged)), std::string::npos) << run.run.output;
        const std::string prefs = programrun::ReadWholeFile(user + "/Preferences/PlayerPrefs.json");
        const std::string entry = std::string("\"") + lit::kPrefOrientationPortrait + "\":[\"q\"," + std::to_string(c.stored) + "]";
        EXPECT_NE(prefs.find(entry), std::string::npos) << prefs;
        std::filesystem::remove_all(snapshots);
    }
    std::filesystem::remove_all(user);
}
