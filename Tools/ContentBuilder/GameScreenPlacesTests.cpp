// Built screens where the game shows them, reached by taps on the game road: the ping indicator
// over the lobby the home screen's tile leads to. Each road signs in against the local web service
// and game server (127.0.0.1, port 0); its shot is checked against the screen's reference image
// (Content/Reference/) and its snapshots' texts and layout pass the roads' checks.
#include "Tools/ContentBuilder/Testing/GameRoad.h"
#include "Tools/ContentBuilder/Testing/ImageComparison.h"
#include "Game/Helpers/PingIndicatorScene.h"
#include "Game/Helpers/SmallHelpers.h"
#include "Tools/GameServer/GameServer.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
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
        gameserver::GameServer server(road::RoadServerOptions(gamewebservice::kThreeCardRoom));
        std::string why;
        ASSERT_TRUE(server.Start(&why)) << why;
        const std::string name = "ping-" + std::to_string(c.delay);
        const std::string user = road::FreshUserFolder(name);
        const std::string snapshots = road::OutputFolder() + "/" + name + "-" + std::to_string(::getpid());
        std::filesystem::remove_all(snapshots);
        road::RoadRun run;
        {
            const places::PingDelay delay(c.delay);
            run = road::RunRoad(road::RoadContent(), 220, { "@Lobby+40" },
                                { "-user-folder", user, "--snapshot-every", "5", snapshots, "--game-server", "127.0.0.1:" + std::to_string(server.LegacyPort()),
                                  "--tap", std::string(road::kKind4TileTap) + road::kHomeMoment, "--hold",
                                  std::string(gamewebservice::kThreeCardRoom) + road::kLobbyRowsHold },
                                nullptr, road::RoadWebOptions(server, false));
        }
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
