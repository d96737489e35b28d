// The built Player program on the built content, as the README's run command starts it: the
// programs are found beside this test program in the build tree.
#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/HomeLiterals.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Literals/SignInLiterals.h"
#include "Game/Literals/ViewerLiterals.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Platform/AVFoundation/Testing/TestMovie.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Testing/HttpFixture.h"
#include "Runtime/Testing/ScopeExit.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"
#include "ServerClient/Transport/Requests.h"
#include "Tools/ContentBuilder/Testing/GameScreenPoints.h"
#include "Tools/ContentBuilder/Testing/ImageComparison.h"
#include "Tools/ContentBuilder/Testing/ProgramRun.h"
#include "Tools/GameServer/GameServer.h"
#include "Tools/GameWebService/GameWebService.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace playerprogramtests
{
using programrun::BuildFolder;
using programrun::ProgramRun;
using programrun::ReadWholeFile;
using programrun::Spawn;

// A screenshot's pixels, four bytes (RGBA) a pixel, rows from the top.
struct RgbaImage
{
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

// The PNG's pixels; false when the bytes are no PNG.
bool DecodePng(const std::string& png, RgbaImage& out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr))
        return false;
    out.width = image.width;
    out.height = image.height;
    return true;
}

size_t CountOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

struct Paths
{
    std::string player = BuildFolder() + "/Classes/Player";
    std::string data = BuildFolder() + "/Content/Data";
};
} // namespace playerprogramtests

using namespace playerprogramtests;

// A started program's hang limit follows the test's own: never lower for a longer test limit,
// and below it wherever whole seconds allow.
TEST(PlayerProgram, AProgramsHangLimitStaysBelowTheTestsOwn)
{
    const char* saved = std::getenv("ORVEX_TEST_TIME_LIMIT");
    const std::string savedText = saved != nullptr ? saved : "";
    const bool wasSet = saved != nullptr;
    testsupport::ScopeExit restore([&] {
        if (wasSet)
            setenv("ORVEX_TEST_TIME_LIMIT", savedText.c_str(), 1);
        else
            unsetenv("ORVEX_TEST_TIME_LIMIT");
    });
    struct Case
    {
        const char* test;
        int program;
    };
    const Case cases[] = { { nullptr, 285 }, { "1", 1 }, { "2", 1 }, { "4", 3 }, { "40", 30 }, { "60", 45 }, { "61", 46 }, { "300", 285 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.test != nullptr ? c.test : "unset");
        if (c.test != nullptr)
            setenv("ORVEX_TEST_TIME_LIMIT", c.test, 1);
        else
            unsetenv("ORVEX_TEST_TIME_LIMIT");
        EXPECT_EQ(c.program, programrun::ProgramTimeLimit());
    }
    int previous = 0;
    for (int test = 1; test <= 400; ++test)
    {
        setenv("ORVEX_TEST_TIME_LIMIT", std::to_string(test).c_str(), 1);
        const int program = programrun::ProgramTimeLimit();
        EXPECT_GE(program, previous) << test;
        if (test > 1)
        {
            EXPECT_LT(program, test) << test;
        }
        previous = program;
    }
}

TEST(PlayerProgram, RunsTheBuiltContentHeadlessFor120Frames)
{
    const Paths paths;
    ASSERT_TRUE(access(paths.player.c_str(), X_OK) == 0) << "no Player program at " << paths.player;
    ASSERT_TRUE(access((paths.data + "/globalgamemanagers").c_str(), R_OK) == 0) << "no built content at " << paths.data;
    const ProgramRun run = Spawn({ paths.player, "--data", paths.data, "--headless", "--frames", "120", "--frame-time", "0.025" });
    EXPECT_EQ(run.status, 0) << run.output;
    // The counter logs once, with the frame time the frames run at, and its line names the
    // script's source (no trace of an empty file name); the run's last line but the shutdown is
    // the summary.
    EXPECT_EQ(CountOf(run.output, kFrameCounterFirstLine), 1u) << run.output;
    EXPECT_EQ(CountOf(run.output, std::string(kFrameCounterFirstLine) + ", 25.0 ms of scene time a frame"), 1u) << run.output;
    EXPECT_EQ(CountOf(run.output, "[ line "), 0u) << run.output;
    EXPECT_EQ(CountOf(run.output, "(Filename:  Line: "), 0u) << run.output;
    EXPECT_EQ(CountOf(run.output, "Player: 120 frames, main-thread CPU a frame "), 1u) << run.output;
    EXPECT_EQ(CountOf(run.output, "Initialize engine version: 5.6.6f2"), 1u);
    // The built-in shaders load and run on the device.
    EXPECT_EQ(CountOf(run.output, "could not be loaded from the resource file"), 0u) << run.output;
    EXPECT_EQ(CountOf(run.output, "Unsupported: '"), 0u) << run.output;
    EXPECT_EQ(CountOf(run.output, "Your GPU ("), 0u) << run.output;
    EXPECT_EQ(CountOf(run.output, "GPU not supported"), 0u) << run.output;
}

// A run whose quit file exists ends with its first frame, whatever frame budget it was given;
// while the file is absent the run keeps to its budget (a road's watcher makes the file once its
// server has what the road checks).
TEST(PlayerProgram, AQuitFileEndsTheRunWithTheFirstFrameOnceItExists)
{
    const Paths paths;
    ASSERT_TRUE(access(paths.player.c_str(), X_OK) == 0) << "no Player program at " << paths.player;
    ASSERT_TRUE(access((paths.data + "/globalgamemanagers").c_str(), R_OK) == 0) << "no built content at " << paths.data;
    const std::string file = BuildFolder() + "/player-quit-" + std::to_string(::getpid());
    std::filesystem::remove(file);
    const ProgramRun absent = Spawn({ paths.player, "--data", paths.data, "--headless", "--frames", "6", "--quit-when", file });
    EXPECT_EQ(absent.status, 0) << absent.output;
    EXPECT_EQ(CountOf(absent.output, "Player: 6 frames, main-thread CPU a frame "), 1u) << absent.output;
    std::ofstream(file) << "done\n";
    const ProgramRun present = Spawn({ paths.player, "--data", paths.data, "--headless", "--frames", "100000", "--quit-when", file });
    std::filesystem::remove(file);
    EXPECT_EQ(present.status, 0) << present.output;
    EXPECT_EQ(CountOf(present.output, "Player: 1 frames, main-thread CPU a frame "), 1u) << present.output;
}

// The game clock a run with a fixed step reports (--report-clock): after every frame, one line of
// the milliseconds the next frame runs at from the first frame's, however long each frame took;
// without --frame-time there is no such clock, and a descriptor that is not open is refused.
TEST(PlayerProgram, AFixedStepsRunReportsItsGameClockAfterEveryFrame)
{
    const Paths paths;
    ASSERT_TRUE(access(paths.player.c_str(), X_OK) == 0) << "no Player program at " << paths.player;
    ASSERT_TRUE(access((paths.data + "/globalgamemanagers").c_str(), R_OK) == 0) << "no built content at " << paths.data;
    const std::string fd = std::to_string(programrun::kPassedFd);
    struct Case
    {
        const char* frameTime;
        std::string expected;
    };
    const Case cases[] = { { "0.1", "100\n200\n300\n400\n500\n" }, { "0.025", "25\n50\n75\n100\n125\n" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.frameTime);
        int ends[2] = { -1, -1 };
        ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
        // The pipe holds a short run's reports: it is read once the run is over.
        const ProgramRun run = Spawn({ paths.player, "--data", paths.data, "--headless", "--frames", "5", "--frame-time", c.frameTime, "--report-clock", fd }, 0, ends[1]);
        close(ends[1]);
        std::string reported;
        char buffer[256];
        for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;)
            reported.append(buffer, size_t(n));
        close(ends[0]);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(reported, c.expected);
    }
    const ProgramRun unstepped = Spawn({ paths.player, "--data", paths.data, "--headless", "--frames", "5", "--report-clock", "2" });
    EXPECT_EQ(unstepped.status, 2);
    EXPECT_EQ(CountOf(unstepped.output, "Player: --report-clock needs --frame-time"), 1u) << unstepped.output;
    const ProgramRun closed = Spawn({ paths.player, "--data", paths.data, "--headless", "--frames", "5", "--frame-time", "0.1", "--report-clock", "900" });
    EXPECT_EQ(closed.status, 2);
    EXPECT_EQ(CountOf(closed.output, "Player: --report-clock takes an open file descriptor, not '900'"), 1u) << closed.output;
}

// Moments counted from a UI text's first showing, on the controls scene: a tap two frames after
// the picture line first showed opens the picker's list, as a tap at frame 3 does (the line shows
// from frame 1); a screenshot 0 frames after a list row's text first showed, and one 2 frames
// after it showed holding its name, are the pictures of those frames (the list's first frame,
// drawn unlike the frames beside it, and two on), as the snapshots of every frame show them.
TEST(PlayerProgram, AMomentCountedFromAShownTextComesThatManyFramesAfterItsFirstShowing)
{
    const Paths paths;
    ASSERT_TRUE(access(paths.player.c_str(), X_OK) == 0) << "no Player program at " << paths.player;
    const std::string data = BuildFolder() + "/Content/Controls";
    ASSERT_TRUE(access((data + "/level0").c_str(), R_OK) == 0) << "no controls content at " << data;
    const std::string folder = BuildFolder() + "/player-shown-moments-" + std::to_string(::getpid());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string row = "/Controls Canvas/PickerOverlay/ScrollPanel/Items/Item2/Text";
    const std::string first = folder + "/first.png", later = folder + "/later.png";
    const ProgramRun run = Spawn({ paths.player, "--data", data, "--headless", "--frames", "12", "--frame-time", "0.05", "--random-seed", "1", "--tap",
                                   "280,140@/Controls Canvas/Pictured Line+2", "--screenshot", first + "@" + row + "+0", "--screenshot",
                                   later + "@" + row + "=Short deck+2", "--snapshot-every", "1", folder + "/every" });
    const auto picture = [](const std::string& path) {
        RgbaImage image;
        EXPECT_TRUE(DecodePng(ReadWholeFile(path), image)) << "no picture " << path;
        return image.pixels;
    };
    // A snapshot's files: frame-<six digits>.
    const auto frame = [&](int n) {
        char name[32];
        std::snprintf(name, sizeof(name), "/every/frame-%06d", n);
        return folder + name;
    };
    int shown = 0; // the first frame whose texts list the row
    for (int n = 1; n <= 12 && shown == 0; ++n)
        if (ReadWholeFile(frame(n) + ".txt").find(row + "\t") != std::string::npos)
            shown = n;
    const std::vector<uint8_t> firstShot = picture(first), laterShot = picture(later);
    std::vector<std::vector<uint8_t>> frames(8);
    for (int n = 4; n <= 7; ++n)
        frames[size_t(n)] = picture(frame(n) + ".png");
    std::filesystem::remove_all(folder);
    if (run.output.find("nothing was shown") != std::string::npos)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(shown, 5) << "the tap two frames after the line showed opened the list in frame 5, as one at frame 3 does\n" << run.output;
    EXPECT_NE(frames[4], frames[5]);
    EXPECT_NE(frames[5], frames[6]);
    EXPECT_EQ(firstShot, frames[5]) << "the shot 0 frames after the row first showed";
    EXPECT_EQ(laterShot, frames[7]) << "the shot 2 frames after the row first showed its name";
}

TEST(PlayerProgram, DataFolderWithoutManagersEndsStartUpWithExitCode1)
{
    const Paths paths;
    ASSERT_TRUE(access(paths.player.c_str(), X_OK) == 0) << "no Player program at " << paths.player;
    char folder[] = "/tmp/orvex-empty-data-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const ProgramRun run = Spawn({ paths.player, "--data", folder, "--headless", "--frames", "5" });
    rmdir(folder);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("No GlobalGameManagers file was found at "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("   engine intialization failed\n"), std::string::npos) << run.output;
}

namespace playerprogramtests
{
// The pixel (top row first) of a w x h picture where a world point shows through the content's
// camera: at (0, 0, -3), looking along +z with a vertical field of view of 60 degrees.
void ProjectThroughContentCamera(float x, float y, float z, uint32_t w, uint32_t h, uint32_t& px, uint32_t& py)
{
    const float depth = z + 3.0f, halfHeight = depth * std::tan(30.0f * 3.14159265f / 180.0f);
    const float halfWidth = halfHeight * static_cast<float>(w) / static_cast<float>(h);
    px = static_cast<uint32_t>((0.5f + 0.5f * x / halfWidth) * static_cast<float>(w));
    py = static_cast<uint32_t>((0.5f - 0.5f * y / halfHeight) * static_cast<float>(h));
}
} // namespace playerprogramtests

namespace playerprogramtests
{
// The points the window check reads on the game's screens of the content at that scene time (the
// picture's rows from the top); there must be some.
template<class PixelAt>
void ExpectGameScreens(float seconds, uint32_t width, uint32_t height, PixelAt at)
{
    const float clear[4] = { 0.25f, 0.5f, 0.75f, 1.0f };
    std::string error;
    const gamescreenpoints::Screens screens = gamescreenpoints::OfPlayerContent(int(width), int(height), seconds, clear, &error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_FALSE(screens.points.empty()) << "the content shows no game screen";
    for (const gamescreenpoints::Point& p : screens.points)
    {
        SCOPED_TRACE(p.where);
        ASSERT_TRUE(p.x >= 0 && uint32_t(p.x) < width && p.y >= 0 && uint32_t(p.y) < height) << p.x << ", " << p.y;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(at(uint32_t(p.x), uint32_t(p.y))[c], p.rgb[c], 2) << "channel " << c << " at " << p.x << ", " << p.y;
    }
}
} // namespace playerprogramtests

// What the frame shows headless needs the shell's display surface for the window-less run;
// until the shell makes one the screenshot cannot be taken and the check waits for it.
TEST(PlayerProgram, FrameShowsTheCubesOverTheCameraClearColour)
{
    const Paths paths;
    ASSERT_TRUE(access(paths.player.c_str(), X_OK) == 0) << "no Player program at " << paths.player;
    char shot[] = "/tmp/orvex-player-shot-XXXXXX";
    const int fd = mkstemp(shot);
    ASSERT_GE(fd, 0);
    close(fd);
    // 150 frames of 1/60 s: the falling cube has come to rest on its floor.
    const ProgramRun run =
        Spawn({ paths.player, "--data", paths.data, "--headless", "--frames", "150", "--frame-time", "0.0166667", "--screenshot", shot });
    const std::string png = ReadWholeFile(shot);
    unlink(shot);
    if (run.output.find("nothing was shown") != std::string::npos)
        GTEST_SKIP() << "the Player shows nothing headless yet (no display surface without a window)";
    ASSERT_EQ(run.status, 0) << run.output;
    RgbaImage image;
    ASSERT_TRUE(DecodePng(png, image)) << "not a PNG";
    const std::vector<uint8_t>& pixels = image.pixels;
    ASSERT_GT(image.width, 0u);
    // The content's camera clears to (0.25, 0.5, 0.75). The scene's features stand in a grid on
    // the left of the view (the lit group holds the upper right, the sign-in screen comes up in
    // the lower right later): the small red cube at (-1.126, 1.126, 0); the green one resting on
    // its floor at (-3, -0.25, 6), fallen from (-3, 2, 6); the green sprite (32 x 32 pixels at 96
    // per unit) beside the red cube at (-0.722, 1.126, 0); the white line, whose first segment
    // runs from (-1.703, 0.491, 0) to (-1.364, 0.577, 0); the cyan trail at z = 5, drawn along the
    // path its mover carried it (from x = -4.542 to -2.542); the magenta lens flare at
    // (-1.53, 1.53, 0) and the green halo at (-1.126, 1.5, 0) add their colours onto the clear
    // colour; the yellow sprite (16 x 16 pixels at 64 per unit, a dynamic 2D body) has fallen
    // from (-1.53, 1.126, 0) onto its edge at y = -1, so its centre rests at y = -0.875. The
    // overlay canvas (its centre the image's, image rows from the top) shows its green panel,
    // the red "I" centred in its rect and the white panel under the group at alpha 0.5, half-way
    // to the clear colour, side by side in the lower left. On the left the vertical layout group
    // (x 4-76, y 48-290, padding 4, spacing 8) stacks from its top, each stretched to x 8-72: the
    // sliced image (y 52-102) with its yellow frame and purple centre, the image filled a quarter
    // turn (y 110-170) showing only its bottom left quarter, the text (y 178-258) with its orange
    // "I" in the middle of its rect, and the hidden mask (y 266-286), its larger lime raw image
    // showing only inside the mask's rect; the clear colour between them and below.
    // Under the content's sun (directional, soft shadows, 2 cascades, turned 10 degrees down and
    // 20 to the left), with black ambient, the lit cube at (2.697, 3.702, 6.5) shadows the lit
    // plane (albedo 0.8, centred at (4.814, 4.26, 8.5), facing the camera in the upper right):
    // its shadow's middle at (1.969, 3.327, 8.5) is black, the plane's point across from it on
    // the same row (7.854, 3.327, 8.5) gets the sun at 0.925 of its full strength,
    // 0.8 x 0.925 x 255. The first realtime-GI quad (albedo (0.8, 0.4, 0.2), white sky) shows its
    // albedo times the stand-in's texel, the albedo, in its middle at (-1.155, -0.938, 0).
    auto at = [&](uint32_t x, uint32_t y) { return pixels.data() + (static_cast<size_t>(y) * image.width + x) * 4; };
    struct Expected
    {
        const char* where;
        uint32_t x, y;
        uint8_t rgb[3];
    };
    const uint32_t w = image.width - 1, h = image.height - 1;
    struct World
    {
        float x, y, z;
    };
    auto pixel = [&](World p) {
        std::pair<uint32_t, uint32_t> xy;
        ProjectThroughContentCamera(p.x, p.y, p.z, image.width, image.height, xy.first, xy.second);
        return xy;
    };
    const auto [cubeX, cubeY] = pixel({ -1.126f, 1.126f, 0.0f });
    const auto [spriteX, spriteY] = pixel({ -0.722f, 1.126f, 0.0f });
    const auto [restX, restY] = pixel({ -3.0f, -0.25f, 6.0f });
    const auto [startX, startY] = pixel({ -3.0f, 2.0f, 6.0f });
    const auto [crateX, crateY] = pixel({ -1.53f, -0.875f, 0.0f });
    const auto [crateStartX, crateStartY] = pixel({ -1.53f, 1.126f, 0.0f });
    const auto [lineX, lineY] = pixel({ -1.5335f, 0.534f, 0.0f });
    const auto [trailX, trailY] = pixel({ -3.542f, -1.25f, 5.0f });
    const auto [flareX, flareY] = pixel({ -1.53f, 1.53f, 0.0f });
    const auto [haloX, haloY] = pixel({ -1.126f, 1.5f, 0.0f });
    const auto [shadowX, shadowY] = pixel({ 1.969f, 3.327f, 8.5f });
    const auto [sunlitX, sunlitY] = pixel({ 7.854f, 3.327f, 8.5f });
    const auto [giX, giY] = pixel({ -1.155f, -0.938f, 0.0f });
    const Expected expected[] = { { "unlit cube", cubeX, cubeY, { 255, 0, 0 } },
                                  { "falling cube at rest", restX, restY, { 0, 255, 0 } },
                                  { "falling cube's start", startX, startY, { 64, 128, 191 } },
                                  { "sprite", spriteX, spriteY, { 0, 255, 0 } },
                                  { "yellow sprite at rest", crateX, crateY, { 255, 255, 0 } },
                                  { "yellow sprite's start", crateStartX, crateStartY, { 64, 128, 191 } },
                                  { "line's first segment's middle", lineX, lineY, { 255, 255, 255 } },
                                  { "trail's middle", trailX, trailY, { 0, 255, 255 } },
                                  { "flare", flareX, flareY, { 255, 128, 255 } },
                                  { "halo", haloX, haloY, { 64, 255, 191 } },
                                  { "plane in the cube's shadow", shadowX, shadowY, { 0, 0, 0 } },
                                  { "sunlit plane", sunlitX, sunlitY, { 189, 189, 189 } },
                                  { "realtime-GI quad", giX, giY, { 163, 41, 10 } },
                                  { "green panel", image.width / 2 - 281, image.height / 2 + 180, { 0, 255, 0 } },
                                  { "glyph's quad centre", image.width / 2 - 296, image.height / 2 + 83, { 255, 0, 0 } },
                                  { "faded panel", image.width / 2 - 203, image.height / 2 + 180, { 160, 192, 223 } },
                                  { "image's middle", image.width / 2 - 280, image.height / 2 - 163, { 128, 0, 128 } },
                                  { "image's frame", image.width / 2 - 310, image.height / 2 - 186, { 255, 255, 0 } },
                                  { "image's frame, lower right", image.width / 2 - 251, image.height / 2 - 141, { 255, 255, 0 } },
                                  { "image's centre near its corner", image.width / 2 - 298, image.height / 2 - 174, { 128, 0, 128 } },
                                  { "text's glyph", image.width / 2 - 280, image.height / 2 - 22, { 255, 128, 0 } },
                                  { "filled image's bottom left quarter", image.width / 2 - 288, image.height / 2 - 93, { 255, 128, 128 } },
                                  { "filled image's top left quarter", image.width / 2 - 288, image.height / 2 - 108, { 64, 128, 191 } },
                                  { "filled image's top right quarter", image.width / 2 - 272, image.height / 2 - 108, { 64, 128, 191 } },
                                  { "filled image's bottom right quarter", image.width / 2 - 272, image.height / 2 - 93, { 64, 128, 191 } },
                                  { "text's rect's left edge", image.width / 2 - 310, image.height / 2 - 22, { 64, 128, 191 } },
                                  { "layout's gap below the sliced image", image.width / 2 - 280, image.height / 2 - 134, { 64, 128, 191 } },
                                  { "layout's gap below the filled image", image.width / 2 - 280, image.height / 2 - 66, { 64, 128, 191 } },
                                  { "layout's gap below the text", image.width / 2 - 280, image.height / 2 + 22, { 64, 128, 191 } },
                                  { "layout below the mask", image.width / 2 - 280, image.height / 2 + 48, { 64, 128, 191 } },
                                  { "masked raw image in the mask", image.width / 2 - 269, image.height / 2 + 36, { 191, 255, 64 } },
                                  { "masked raw image past the mask's right edge", image.width / 2 - 246, image.height / 2 + 36, { 64, 128, 191 } },
                                  { "masked raw image past the mask's top edge", image.width / 2 - 269, image.height / 2 + 23, { 64, 128, 191 } },
                                  { "masked raw image past the mask's bottom edge", image.width / 2 - 269, image.height / 2 + 48, { 64, 128, 191 } },
                                  { "hidden mask", image.width / 2 - 310, image.height / 2 + 28, { 64, 128, 191 } },
                                  { "top left", 0, 0, { 64, 128, 191 } },
                                  { "top right", w, 0, { 64, 128, 191 } },
                                  { "bottom left", 0, h, { 64, 128, 191 } },
                                  { "bottom right", w, h, { 64, 128, 191 } } };
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.where);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(at(e.x, e.y)[c], e.rgb[c], 2) << "channel " << c;
    }
    // In the lower left the panel stage's own tap a second in has opened its panel: the view in
    // its colour, the clear colour beside it, the button's white.
    ExpectGameScreens(2.5f, image.width, image.height, at);
}

// The engine's showcase as `run-player.sh --engine-demo` shows it: 300 frames of 1/60 s. In the
// upper right, clear of everything else, the lit cube turned to show three faces, each its own
// shade of the sun, and the lit sphere shaded from its sunlit side to black throw their shadows
// onto the lit plane behind them; the sign-in screen stands below them in the lower right and
// the sprites, particles, physics bodies and canvases in a grid on the left, as the reference
// image Content/Reference/EngineDemo.png shows it.
TEST(PlayerProgram, TheEngineDemoShowsLitMeshesShadowingALitPlaneBesideItsSpritesAndCanvases)
{
    const Paths paths;
    ASSERT_TRUE(access(paths.player.c_str(), X_OK) == 0) << "no Player program at " << paths.player;
    const std::string folder = BuildFolder() + "/screen-checks";
    std::filesystem::create_directories(folder);
    const std::string shot = folder + "/engine-demo-" + std::to_string(::getpid()) + ".png";
    const ProgramRun run =
        Spawn({ paths.player, "--data", paths.data, "--headless", "--frames", "300", "--frame-time", "0.0166667", "--screenshot", shot });
    imagecheck::Image image;
    const bool read = imagecheck::ReadPng(shot, image);
    std::filesystem::remove(shot);
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(read) << "no screenshot at " << shot;
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    // Each a plain grey (white meshes and a grey plane under a white sun, black ambient): the
    // cube's three faces the camera sees, each at its own angle to the sun (no face is flat
    // colour over the clear colour); the sphere bright on its sunlit side and black on the side
    // turned away; the two shadows black on the plane, and the plane lit below them, down to
    // its lower edge above the sign-in screen.
    struct Grey
    {
        const char* name;
        int x, y;
        int lowest, highest;
    };
    const Grey greys[] = { { "the cube's brightest face", 456, 58, 190, 240 },
                           { "the cube's face in half light", 416, 70, 90, 160 },
                           { "the cube's face turned from the sun", 440, 100, 10, 60 },
                           { "the sphere's sunlit side", 580, 82, 200, 255 },
                           { "the sphere's side turned from the sun", 540, 100, 0, 40 },
                           { "the cube's shadow on the plane", 391, 119, 0, 20 },
                           { "the sphere's shadow on the plane", 496, 121, 0, 20 },
                           { "the plane in the sun", 470, 150, 180, 200 },
                           { "the plane's lower edge in the sun", 600, 160, 180, 200 } };
    for (const Grey& grey : greys)
    {
        SCOPED_TRACE(grey.name);
        const uint8_t* pixel = image.Pixel(grey.x, grey.y);
        EXPECT_TRUE(pixel[0] == pixel[1] && pixel[1] == pixel[2]) << int(pixel[0]) << "," << int(pixel[1]) << "," << int(pixel[2]);
        EXPECT_GE(int(pixel[0]), grey.lowest);
        EXPECT_LE(int(pixel[0]), grey.highest);
    }
    const imagecheck::ReferenceCheck check = imagecheck::CheckAgainstReference(image, "EngineDemo", folder, imagecheck::Tolerance());
    EXPECT_TRUE(check.passed) << check.message;
}

// Three seconds in the sign-in screen comes up in the middle of the scene: after 210 frames of
// 1/60 s its fields' white backgrounds, the first toggle's check mark, the second's empty box and
// the button show where the window check reads them, and the panel is still open; the scene's
// corners keep the clear colour.
TEST(PlayerProgram, TheSignInScreenComesUpOverTheSceneAfterThreeSeconds)
{
    const Paths paths;
    ASSERT_TRUE(access(paths.player.c_str(), X_OK) == 0) << "no Player program at " << paths.player;
    char shot[] = "/tmp/orvex-player-shot-XXXXXX";
    const int fd = mkstemp(shot);
    ASSERT_GE(fd, 0);
    close(fd);
    const ProgramRun run =
        Spawn({ paths.player, "--data", paths.data, "--headless", "--frames", "210", "--frame-time", "0.0166667", "--screenshot", shot });
    const std::string png = ReadWholeFile(shot);
    unlink(shot);
    if (run.output.find("nothing was shown") != std::string::npos)
        GTEST_SKIP() << "the Player shows nothing headless yet (no display surface without a window)";
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(CountOf(run.output, "Exception"), 0u) << "a script failed: " << run.output;
    RgbaImage image;
    ASSERT_TRUE(DecodePng(png, image)) << "not a PNG";
    const std::vector<uint8_t>& pixels = image.pixels;
    ASSERT_GT(image.width, 0u);
    auto at = [&](uint32_t x, uint32_t y) { return pixels.data() + (static_cast<size_t>(y) * image.width + x) * 4; };
    ExpectGameScreens(3.5f, image.width, image.height, at);
    const uint32_t w = image.width - 1, h = image.height - 1;
    const uint8_t clear[3] = { 64, 128, 191 };
    for (const auto& [x, y] : { std::pair<uint32_t, uint32_t>{ 0, 0 }, { w, 0 }, { 0, h }, { w, h } })
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(at(x, y)[c], clear[c], 2) << "corner " << x << ", " << y;
}

namespace playerprogramtests
{
// The interleaved float samples and the rate of a 32-bit float WAV file (empty when it is not one).
std::vector<float> ReadFloatWav(const std::string& path, uint32_t& rate, uint16_t& channels)
{
    const std::string bytes = ReadWholeFile(path);
    std::vector<float> samples;
    rate = 0;
    channels = 0;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return samples;
    size_t at = 12;
    while (at + 8 <= bytes.size())
    {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        const std::string id = bytes.substr(at, 4);
        const size_t body = at + 8;
        if (id == "fmt " && body + 16 <= bytes.size())
        {
            std::memcpy(&channels, bytes.data() + body + 2, 2);
            std::memcpy(&rate, bytes.data() + body + 4, 4);
        }
        else if (id == "data")
        {
            const size_t count = std::min<size_t>(size, bytes.size() - body) / 4;
            samples.resize(count);
            std::memcpy(samples.data(), bytes.data() + body, count * 4);
            break;
        }
        at = body + size + (size & 1u);
    }
    return samples;
}
} // namespace playerprogramtests

// The content's camera plays a looping 440 Hz tone of amplitude 0.5 at volume 0.5 through the
// mixer group "Tone" at -6.02 dB: the kit's WAV output hears a sine of RMS 0.125 / sqrt(2) with 88
// zero crossings in every 0.1 s, but for the click stage's one-shot a second in.
TEST(PlayerProgram, PlaysTheContentsToneIntoTheWavOutput)
{
    const Paths paths;
    ASSERT_TRUE(access(paths.player.c_str(), X_OK) == 0) << "no Player program at " << paths.player;
    char wav[] = "/tmp/orvex-player-audio-XXXXXX";
    const int fd = mkstemp(wav);
    ASSERT_GE(fd, 0);
    close(fd);
    // The WAV output mixes in real time: the run lasts eight seconds of it, however many frames
    // that is (a count of frames took 38-40 s under the sanitizers on an idle machine and over
    // 120 s on a loaded one, for the same half second of sound). The checks need the click a
    // second into the scene and a little tone after it; four seconds ran out once on a machine
    // at load 40-60, where the first frames (the level's load) and the game clock's steps came
    // slowly: eight leave that room twice over.
    const ProgramRun run = Spawn({ paths.player, "--data", paths.data, "--headless", "--seconds", "8", "--audio-wav", wav });
    uint32_t rate = 0;
    uint16_t channels = 0;
    const std::vector<float> samples = ReadFloatWav(wav, rate, channels);
    unlink(wav);
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(2u, channels);
    ASSERT_GT(rate, 0u);
    const size_t frames = samples.size() / 2;
    ASSERT_GE(frames, rate / 2) << "less than 0.5 s of sound";
    // The mix runs from the kit's start, the tone from the scene's: measured from the tone on,
    // leaving its first 0.1 s out.
    size_t first = 0;
    while (first < frames && samples[first * 2] == 0.0f)
        ++first;
    size_t last = frames;
    while (last > first && samples[(last - 1) * 2] == 0.0f)
        --last;
    const size_t window = rate / 10;
    size_t windows = 0, clickWindows = 0;
    std::ostringstream clickTimes;
    // The player's shutdown may cut the tone: the window it falls in stays out as well. The click
    // stage's one-shot (the 1200 Hz click a second into the scene) adds crossings and energy to
    // the windows it sounds in: those are left out of the tone's check, and none may come before
    // the click's second. A window off the tone's own bounds counts as the click's, so that a
    // window the click's edge just reaches (a few crossings more) is one of its two, not a tone
    // window out of bounds.
    for (size_t start = first + window; start + 2 * window <= last; start += window)
    {
        double energy = 0.0;
        int crossings = 0;
        for (size_t i = start; i < start + window; ++i)
        {
            const float left = samples[i * 2];
            energy += static_cast<double>(left) * left;
            if (i > start && (samples[(i - 1) * 2] < 0.0f) != (left < 0.0f))
                ++crossings;
        }
        const double at = static_cast<double>(start - first) / rate;
        SCOPED_TRACE(testing::Message() << "window at " << at << " s of the scene");
        const double rms = std::sqrt(energy / static_cast<double>(window));
        if (crossings > 88 + 2 || rms > 0.125 / std::sqrt(2.0) + 0.006)
        {
            // The window ends after the click's second (a frame's lateness allowed); the scene's
            // clock may start a little after the tone (the level's load), never before it.
            EXPECT_GT(at + 0.1, 1.0 - 0.05) << "a click before the click stage's time";
            clickTimes << " " << at;
            ++clickWindows;
            continue;
        }
        EXPECT_NEAR(0.125 / std::sqrt(2.0), rms, 0.006);
        EXPECT_NEAR(88, crossings, 2);
        ++windows;
    }
    EXPECT_GE(windows, 3u) << run.output;
    EXPECT_GE(clickWindows, 1u) << "the click stage's one-shot is heard" << run.output;
    EXPECT_LE(clickWindows, 2u) << "a click of 0.08 s sounds in two windows at most; click windows at" << clickTimes.str() << " s";
}

namespace playerprogramtests
{
// Builds the content description in a scratch folder, plays it headless for three frames and
// expects every pixel of the screenshot within 2 of the colour in each channel; the run's output
// must not hold the text "quiet" (when given).
void ExpectEveryPixelOfThreeFrames(const std::string& content, const uint8_t colour[3], const char* quiet = nullptr)
{
    const Paths paths;
    const std::string builder = BuildFolder() + "/Tools/ContentBuilder";
    ASSERT_TRUE(access(paths.player.c_str(), X_OK) == 0) << "no Player program at " << paths.player;
    ASSERT_TRUE(access(builder.c_str(), X_OK) == 0) << "no ContentBuilder program at " << builder;
    char folder[] = "/tmp/orvex-three-frames-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string description = std::string(folder) + "/Content.txt";
    const std::string data = std::string(folder) + "/Data";
    const std::string shot = std::string(folder) + "/shot.png";
    {
        std::ofstream out(description);
        out << content;
    }
    const ProgramRun built = Spawn({ builder, description, data });
    const ProgramRun run = built.status == 0 ? Spawn({ paths.player, "--data", data, "--headless", "--frames", "3", "--frame-time", "0.0166667", "--screenshot", shot })
                                             : ProgramRun();
    const std::string png = ReadWholeFile(shot);
    DeletePathRecursive(core::string(folder));
    ASSERT_EQ(built.status, 0) << built.output;
    if (run.output.find("nothing was shown") != std::string::npos)
        GTEST_SKIP() << "the Player shows nothing headless yet (no display surface without a window)";
    ASSERT_EQ(run.status, 0) << run.output;
    if (quiet != nullptr)
    {
        EXPECT_EQ(run.output.find(quiet), std::string::npos) << run.output;
    }
    RgbaImage image;
    ASSERT_TRUE(DecodePng(png, image)) << "not a PNG";
    const std::vector<uint8_t>& pixels = image.pixels;
    ASSERT_GT(image.width, 0u);
    size_t wrong = 0;
    std::string first;
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x)
        {
            const uint8_t* p = pixels.data() + (static_cast<size_t>(y) * image.width + x) * 4;
            bool near = true;
            for (int c = 0; c < 3; ++c)
                near = near && std::abs(int(p[c]) - int(colour[c])) <= 2;
            if (!near && wrong++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " +
                        std::to_string(p[2]);
        }
    EXPECT_EQ(wrong, 0u) << "first wrong pixel " << first;
}
} // namespace playerprogramtests

using playerprogramtests::ExpectEveryPixelOfThreeFrames;

// A content of one camera, tagged MainCamera and clearing to black, and the script that paints
// the main camera's background orange in its first update through the camera calls resolved by
// name: after three frames the whole picture is the script's colour, so the calls reached the
// camera the scene made (Camera.main found it by its tag) and the renderer used the new colour.
TEST(PlayerProgram, AScriptPaintsTheMainCamerasBackgroundThroughTheCameraCalls)
{
    const std::string content = "camera \"Main Camera\" clear=solid background=0,0,0,1 depth=-1 position=0,0,-3 tag=MainCamera\n"
                                "script \"Painter\" class=MainCameraPainter\n";
    const uint8_t orange[3] = { 255, 128, 0 };
    ExpectEveryPixelOfThreeFrames(content, orange, "MainCameraPainter:");
}

namespace playerprogramtests
{
// The events every body the fixture took at "/events" carries, in arrival order.
std::string PostedEvents(const testing_http::HttpFixture& server, size_t from = 0)
{
    std::string all;
    const std::vector<testing_http::HttpRequest> requests = server.Requests();
    for (size_t i = from; i < requests.size(); ++i)
        if (requests[i].path == "/events")
            all += requests[i].body + "\n";
    return all;
}

size_t EventPosition(const std::string& posted, const std::string& type) { return posted.find("\"type\":\"" + type + "\""); }

// The files under the first folder named "ArchivedEvents" below root (0 when there is none).
size_t ArchivedEntries(const std::string& root)
{
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error); !error && it != std::filesystem::recursive_directory_iterator();
         it.increment(error))
        if (it->is_directory() && it->path().filename() == "ArchivedEvents")
        {
            size_t entries = 0;
            for (auto inner = std::filesystem::recursive_directory_iterator(it->path(), error);
                 !error && inner != std::filesystem::recursive_directory_iterator(); inner.increment(error))
                entries += inner->is_regular_file();
            return entries;
        }
    return 0;
}
} // namespace playerprogramtests

// Two headless runs of the Player in the services' test mode against the fixture: the first
// starts, loads its scene, pauses after frame 20 for a moment, resumes and quits; the second only
// starts. Between them the fixture gets the configuration request and events with the lifecycle,
// device, scene-load, running and stop reports. Then, on fresh user data, a run whose events
// endpoint is down keeps its events on disk, and the next run with the endpoint up delivers them.
// Every request the fixture sees names 127.0.0.1.
TEST(PlayerProgram, ReportsItsRunsToTheOnlineServicesTestEndpoints)
{
    const Paths paths;
    const std::string builder = BuildFolder() + "/Tools/ContentBuilder";
    ASSERT_TRUE(access(paths.player.c_str(), X_OK) == 0) << "no Player program at " << paths.player;
    ASSERT_TRUE(access(builder.c_str(), X_OK) == 0) << "no ContentBuilder program at " << builder;
    testing_http::HttpFixture server;
    server.Handle("/config", [](const testing_http::HttpRequest&) {
        testing_http::HttpResponse response;
        response.headers = "ETag: \"c1\"\r\n";
        response.body = "{\"connect\":{\"enabled\":true}}";
        return response;
    });
    server.Handle("/events", [](const testing_http::HttpRequest&) {
        testing_http::HttpResponse response;
        response.body = "{}";
        return response;
    });
    char folder[] = "/tmp/orvex-services-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string root = folder;
    auto build = [&](const std::string& name, const std::string& eventsUrl) {
        const std::string description = root + "/" + name + ".txt";
        {
            std::ofstream out(description);
            out << "camera \"Main Camera\" clear=solid background=0,0,0,1 depth=-1 position=0,0,-3 tag=MainCamera\n"
                   "services test config="
                << server.Url("/config") << " events=" << eventsUrl << "\n";
        }
        return Spawn({ builder, description, root + "/" + name });
    };
    const std::string down = "http://127.0.0.1:" + std::to_string(testing_http::ClosedPort()) + "/events";
    const ProgramRun builtUp = build("Up", server.Url("/events"));
    ASSERT_EQ(builtUp.status, 0) << builtUp.output;
    const ProgramRun builtDown = build("Down", down);
    ASSERT_EQ(builtDown.status, 0) << builtDown.output;
    auto play = [&](const std::string& data, const std::string& userFolder, bool pause) {
        std::vector<std::string> arguments = { paths.player, "--data", root + "/" + data, "--headless", "--frames", "180", "--frame-time", "0.0166667" };
        if (pause)
            arguments.insert(arguments.end(), { "--pause", "20,0.5" });
        arguments.insert(arguments.end(), { "-user-folder", root + "/" + userFolder });
        const ProgramRun run = Spawn(arguments);
        // The Player can quit before the fixture's threads have taken the last request it sent.
        EXPECT_TRUE(server.WaitForSentRequests()) << "the fixture takes what the Player sent";
        return run;
    };

    // The dispatcher posts as it goes and files what is still waiting at the quit for the next
    // run, so a run on a busy machine can end before its own events went out, or even before its
    // configuration arrived (it has then sent and filed nothing). Runs on the same user data
    // follow one another, a few at most, until what a check waits for is there.
    auto playUntil = [&](const std::string& data, const std::string& userFolder, const std::function<bool()>& done) {
        for (int run = 0; run < 5 && !done(); ++run)
        {
            const ProgramRun more = play(data, userFolder, false);
            EXPECT_EQ(more.status, 0) << more.output;
            if (more.status != 0)
                return;
        }
    };

    const ProgramRun first = play("Up", "User", true);
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_NE(first.output.find("-> applicationWillResignActive()"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("-> applicationDidBecomeActive()", first.output.find("-> applicationWillResignActive()")), std::string::npos);
    const size_t afterFirst = server.Requests().size();
    const ProgramRun second = play("Up", "User", false);
    ASSERT_EQ(second.status, 0) << second.output;
    playUntil("Up", "User", [&] {
        const std::string sent = PostedEvents(server);
        for (const char* type : { "analytics.appStart.v1", "analytics.appInstall.v1", "analytics.deviceInfo.v1", "analytics.appRunning.v1", "analytics.appStop.v1" })
            if (EventPosition(sent, type) == std::string::npos)
                return false;
        return EventPosition(PostedEvents(server, afterFirst), "analytics.appStart.v1") != std::string::npos;
    });
    const std::string posted = PostedEvents(server);
    size_t configRequests = 0;
    for (const testing_http::HttpRequest& request : server.Requests())
        configRequests += request.path == "/config";
    EXPECT_GE(configRequests, 1u);
    const size_t start = EventPosition(posted, "analytics.appStart.v1"), install = EventPosition(posted, "analytics.appInstall.v1"),
                 device = EventPosition(posted, "analytics.deviceInfo.v1");
    ASSERT_NE(start, std::string::npos) << posted;
    ASSERT_NE(install, std::string::npos) << posted;
    ASSERT_NE(device, std::string::npos) << posted;
    EXPECT_LT(start, install);
    EXPECT_LT(install, device);
    // The content's one scene, by name, build index and the build's scene count.
    EXPECT_NE(posted.find("\"name\":\"orvex.sceneLoad\",\"custom_params\":{\"level_name\":\"Level0\",\"level_num\":0,\"total_levels\":1}"),
              std::string::npos)
        << posted;
    EXPECT_NE(EventPosition(posted, "analytics.appRunning.v1"), std::string::npos) << "the pause reports the running time\n" << posted;
    // The stop is filed as a run ends; it goes out in the next run, or in the same one when
    // the dispatcher is still sending as the run ends.
    EXPECT_NE(EventPosition(posted, "analytics.appStop.v1"), std::string::npos) << posted;
    EXPECT_NE(EventPosition(PostedEvents(server, afterFirst), "analytics.appStart.v1"), std::string::npos) << "the relaunch starts";

    const size_t beforeDown = server.Requests().size();
    const ProgramRun offline = play("Down", "Fresh", false);
    ASSERT_EQ(offline.status, 0) << offline.output;
    playUntil("Down", "Fresh", [&] { return ArchivedEntries(root + "/Fresh") > 0; });
    EXPECT_TRUE(PostedEvents(server, beforeDown).empty());
    EXPECT_GT(ArchivedEntries(root + "/Fresh"), 0u) << "the run's events wait on disk";
    const size_t beforeUp = server.Requests().size();
    const ProgramRun online = play("Up", "Fresh", false);
    ASSERT_EQ(online.status, 0) << online.output;
    playUntil("Up", "Fresh", [&] {
        const std::string sent = PostedEvents(server, beforeUp);
        return CountOf(sent, "\"type\":\"analytics.appStart.v1\"") >= 2 && EventPosition(sent, "analytics.appInstall.v1") != std::string::npos;
    });
    const std::string delivered = PostedEvents(server, beforeUp);
    EXPECT_GE(CountOf(delivered, "\"type\":\"analytics.appStart.v1\""), 2u) << "the offline run's start arrives with the next run's\n" << delivered;
    EXPECT_NE(EventPosition(delivered, "analytics.appInstall.v1"), std::string::npos) << delivered;

    for (const testing_http::HttpRequest& request : server.Requests())
        EXPECT_EQ(request.head.find("Host: 127.0.0.1"), request.head.find("Host:")) << request.head;
    DeletePathRecursive(core::string(folder));
}

// Spot and point lights place their shadows in the built Player: a lit wall facing the camera
// at z = 6 (8 x 6 units, albedo 0.8, black ambient) and a lit cube at (0, 0, 4.25), three
// quarters of the way from the light at (3, 0, -1) to the wall's point (-1, 0, 6); the spot light
// is aimed at the wall's centre. The cube's shadow covers the wall from x = -2.16 to x = -0.04:
// in the screenshot (-1, 0, 6) reads black within 3/255 with hard shadows of strength 1 and lit
// without them, and (1, 0, 6), beside the shadow and in view past the cube, the same both ways.
TEST(PlayerProgram, SpotAndPointLightsPlaceTheShadowOfTheCube)
{
    const Paths paths;
    const std::string builder = BuildFolder() + "/Tools/ContentBuilder";
    ASSERT_TRUE(access(paths.player.c_str(), X_OK) == 0) << "no Player program at " << paths.player;
    ASSERT_TRUE(access(builder.c_str(), X_OK) == 0) << "no ContentBuilder program at " << builder;
    // The frame of a content with the light line; empty when the Player shows nothing headless.
    auto frame = [&](const std::string& light, uint32_t& width, uint32_t& height) {
        std::vector<uint8_t> pixels;
        char folder[] = "/tmp/orvex-lit-player-XXXXXX";
        if (mkdtemp(folder) == nullptr)
        {
            ADD_FAILURE() << "no temporary folder";
            return pixels;
        }
        const std::string description = std::string(folder) + "/Content.txt";
        const std::string data = std::string(folder) + "/Data";
        const std::string shot = std::string(folder) + "/shot.png";
        {
            std::ofstream out(description);
            out << "camera \"Main Camera\" clear=solid background=0,0,0,1 depth=-1 position=0,0,-3 tag=MainCamera\n"
                   "ambient \"Ambient\" colour=0,0,0,1 sky=0,0,0,1\n"
                << light << " strength=1 colour=1,1,1,1 range=20 distance=20\n"
                << "mesh \"Wall\" source=Quad.fbx shader=standard colour=0.8,0.8,0.8,1 position=0,0,6 scale=8,6,1\n"
                   "mesh \"Caster\" source=Cube.fbx shader=standard colour=1,1,1,1 position=0,0,4.25\n";
        }
        const ProgramRun built = Spawn({ builder, description, data });
        EXPECT_EQ(built.status, 0) << built.output;
        const ProgramRun run = Spawn({ paths.player, "--data", data, "--headless", "--frames", "3", "--frame-time", "0.0166667", "--screenshot", shot });
        const std::string png = ReadWholeFile(shot);
        DeletePathRecursive(core::string(folder));
        if (run.output.find("nothing was shown") != std::string::npos)
            return pixels;
        EXPECT_EQ(run.status, 0) << run.output;
        RgbaImage image;
        if (!DecodePng(png, image))
        {
            ADD_FAILURE() << "not a PNG";
            return pixels;
        }
        width = image.width;
        height = image.height;
        return image.pixels;
    };
    // Turned -23.2 degrees about y, the spot light's axis (-3, 0, 7) meets the wall at its centre;
    // both checked points lie within 8 degrees of it (at intensity 3: the spot's fall-off leaves
    // little of one there).
    const char* const lights[] = { "light \"Lamp\" type=spot position=3,0,-1 rotation=0,-23.1986,0 intensity=3",
                                   "light \"Lamp\" type=point position=3,0,-1 intensity=1" };
    for (const char* light : lights)
    {
        SCOPED_TRACE(light);
        uint32_t width = 0, height = 0, unshadowedWidth = 0, unshadowedHeight = 0;
        const std::vector<uint8_t> shadowed = frame(std::string(light) + " shadows=hard", width, height);
        const std::vector<uint8_t> unshadowed = frame(std::string(light) + " shadows=none", unshadowedWidth, unshadowedHeight);
        if (shadowed.empty() && unshadowed.empty() && !testing::Test::HasFailure())
            GTEST_SKIP() << "the Player shows nothing headless yet (no display surface without a window)";
        ASSERT_FALSE(shadowed.empty());
        ASSERT_EQ(unshadowed.size(), shadowed.size());
        uint32_t shadowX = 0, shadowY = 0, litX = 0, litY = 0;
        ProjectThroughContentCamera(-1.0f, 0.0f, 6.0f, width, height, shadowX, shadowY);
        ProjectThroughContentCamera(1.0f, 0.0f, 6.0f, width, height, litX, litY);
        auto at = [&](const std::vector<uint8_t>& pixels, uint32_t x, uint32_t y) { return pixels.data() + (static_cast<size_t>(y) * width + x) * 4; };
        EXPECT_GT(at(unshadowed, shadowX, shadowY)[0], 20) << "the light reaches the wall's point without shadows";
        EXPECT_GT(at(unshadowed, litX, litY)[0], 20);
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_LE(at(shadowed, shadowX, shadowY)[c], 3) << "in the cube's shadow, channel " << c;
            EXPECT_NEAR(at(shadowed, litX, litY)[c], at(unshadowed, litX, litY)[c], 2) << "beside the shadow, channel " << c;
        }
    }
}

// A camera clearing to its skybox shows the render settings' sky material: the gradient sky in
// one colour fills the whole screenshot.
TEST(PlayerProgram, ASkyboxClearShowsTheSkyColour)
{
    const std::string content = "camera \"Main Camera\" clear=skybox background=0,0,0,1 depth=-1 position=0,0,-3 tag=MainCamera\n"
                                "ambient \"Ambient\" colour=0,0,0,1 sky=0,0,0,1 skybox=1,0.5,0,1\n";
    const uint8_t sky[3] = { 255, 128, 0 };
    ExpectEveryPixelOfThreeFrames(content, sky);
}

namespace playerprogramtests
{
// The game server of the no-input scenes on 127.0.0.1 (port 0: the system's choice), with a
// room and a password for the account.
std::unique_ptr<gameserver::GameServer> SceneServer(const std::string& room, const std::string& user, const std::string& password)
{
    gameserver::GameServerOptions options;
    options.host = "127.0.0.1";
    options.port = 0;
    options.legacyPort = 0;
    options.rooms.push_back({ room, "tables", 50, "" });
    options.passwords[user] = password;
    auto server = std::make_unique<gameserver::GameServer>(options);
    std::string error;
    if (!server->Start(&error))
    {
        ADD_FAILURE() << "game server did not start: " << error;
        return nullptr;
    }
    return server;
}

// The Player on a scene's data folder, with the settings file the variable names written first;
// the run ends once a logged message holds quitOn (the frames are its limit).
ProgramRun RunScene(const std::string& scene, const char* variable, const std::string& settingsFile, const std::string& settings, int frames,
                    const std::string& quitOn)
{
    {
        std::ofstream out(settingsFile);
        out << settings;
    }
    setenv(variable, settingsFile.c_str(), 1);
    const ProgramRun run = Spawn({ Paths().player, "--data", BuildFolder() + "/Content/" + scene, "--headless", "--frames", std::to_string(frames),
                                   "--frame-time", "0.0166667", "--quit-on", quitOn });
    unsetenv(variable);
    return run;
}

// What the server recorded of the user once the Player has exited: read after the server has
// seen the Player's links close, what the Player sent last included.
std::vector<std::string> ServerSteps(const gameserver::GameServer& server, const std::string& user)
{
    EXPECT_TRUE(server.WaitForClientsGone(std::chrono::minutes(1))) << "a link to the server stayed open a minute after the Player exited";
    std::vector<std::string> steps;
    for (const auto& record : server.GameRecords(user))
        if (record.kind != "command")
            steps.push_back(record.kind + " " + record.detail);
    return steps;
}
} // namespace playerprogramtests

// The viewer scene, headless: the configured account signs in, the viewer's room is joined and
// the media player decodes frames of a clip written for the test; the password is in no line.
TEST(PlayerProgram, TheViewerSceneSignsInJoinsItsRoomAndDecodesTheClip)
{
    const Paths paths;
    ASSERT_TRUE(access(paths.player.c_str(), X_OK) == 0) << "no Player program at " << paths.player;
    ASSERT_TRUE(access((BuildFolder() + "/Content/Viewer/level0").c_str(), R_OK) == 0) << "no viewer scene (GameFlowContent)";
    const auto server = SceneServer("Live", "viewer", "v-secret-42");
    ASSERT_TRUE(server);
    testmovie::ScratchFolder folder;
    const std::string clip = folder.File("live.mp4");
    ASSERT_TRUE(testmovie::WriteTestMovie(clip, 30, 10, 16, 8));
    const ProgramRun run = RunScene("Viewer", GameLiterals::Viewer::kConfigVariable, folder.File("viewer.txt"),
                                    "user=viewer\npassword=v-secret-42\nhost=127.0.0.1\nport=" + std::to_string(server->LegacyPort()) +
                                        "\nroom=Live\nmedia=" + clip + "\n",
                                    1200, std::string(GameLiterals::Viewer::kVideoSizeLog) + "16x8");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(CountOf(run.output, "Exception"), 0u) << run.output;
    EXPECT_EQ(ServerSteps(*server, "viewer"), (std::vector<std::string>{ "signIn viewer", "join Live" }));
    EXPECT_NE(run.output.find(std::string(GameLiterals::Viewer::kPlayingLog) + "Live"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(std::string(GameLiterals::Viewer::kVideoSizeLog) + "16x8"), std::string::npos) << "no frame decoded\n" << run.output;
    EXPECT_EQ(run.output.find("v-secret-42"), std::string::npos);
}

// The fixed-account scene, headless: both form posts to the web service, the game server's
// sign-in and room, then the next scene; neither a password nor the code is in any line.
TEST(PlayerProgram, TheFixedAccountSceneSignsInTwiceJoinsItsRoomAndMovesOn)
{
    const Paths paths;
    ASSERT_TRUE(access(paths.player.c_str(), X_OK) == 0) << "no Player program at " << paths.player;
    ASSERT_TRUE(access((BuildFolder() + "/Content/FixedAccount/level0").c_str(), R_OK) == 0) << "no fixed-account scene (GameFlowContent)";
    const auto server = SceneServer("Fixed", "fixed", "s-secret-42");
    ASSERT_TRUE(server);
    gamewebservice::GameWebServiceOptions webOptions;
    webOptions.fixedAccountCode = "482913";
    gamewebservice::GameWebService web(webOptions);
    std::string error;
    ASSERT_TRUE(web.Start(&error)) << error;
    web.AddAccount({ "fixed", "w-secret-42", 0, 0.0, {} });
    testmovie::ScratchFolder folder;
    const ProgramRun run = RunScene("FixedAccount", GameLiterals::FixedAccount::kConfigVariable, folder.File("fixed.txt"),
                                    "user=fixed\nwebPassword=w-secret-42\nserverPassword=s-secret-42\ncode=482913\nhost=127.0.0.1\nport=" +
                                        std::to_string(server->LegacyPort()) + "\nroom=Fixed\nscene=FixedTable\nweb=" + web.BaseUrl() + "\n",
                                    1200, "FixedTable");
    web.Stop();
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string path = std::string(GameLiterals::Services::kWebRequestPath) + GameLiterals::FixedAccount::kWebPath;
    const auto posts = web.RequestsFor(path);
    ASSERT_EQ(posts.size(), 2u) << run.output;
    EXPECT_EQ(posts[0].FormValues().at(GameLiterals::FixedAccount::kFieldUser), "fixed");
    EXPECT_EQ(posts[1].FormValues().at(GameLiterals::FixedAccount::kFieldCode), "482913");
    EXPECT_EQ(ServerSteps(*server, "fixed"), (std::vector<std::string>{ "signIn fixed", "join Fixed" }));
    EXPECT_NE(run.output.find("FixedTable"), std::string::npos) << "the next scene is asked for\n" << run.output;
    for (const char* secret : { "w-secret-42", "s-secret-42", "482913" })
        EXPECT_EQ(run.output.find(secret), std::string::npos) << secret;
}

// The game's road from its start scene, as the built game-road content has it: the Player opened
// with an address that carries the sign-in marker and the credentials signs in against the game's
// web service (in this test, on 127.0.0.1, port 0), which the web-server list names, and loads the
// home scene: the screenshot asked for 20 frames after the home scene loaded is written (a run
// that never reaches the scene writes none and ends with status 1). Its home screen starts (it
// asks the service for the notices) without an exception. No line of the run's output holds the
// password, its digest or the login credential. (How the screens look: GameScreensTests.cpp.)
TEST(PlayerProgram, AnOpenedAddressWithCredentialsSignsInAndReachesTheHomeScene)
{
    const Paths paths;
    ASSERT_TRUE(access(paths.player.c_str(), X_OK) == 0) << "no Player program at " << paths.player;
    const std::string password = "pa ss&1";
    gamewebservice::GameWebService service;
    std::string why;
    ASSERT_TRUE(service.Start(&why)) << why;
    service.AddAccount({ "ANN", password, 0, 0, {} });

    const std::string data = BuildFolder() + "/Content/GameRoad";
    ASSERT_TRUE(access((data + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    char folder[] = "/tmp/orvex-sign-in-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string shot = std::string(folder) + "/shot.png";
    const std::string opened = "orvexpoker://signin?user=ANN&password=pa%20ss%261";
    const ProgramRun run = Spawn({ paths.player, "--data", data, "--headless", "--frames", "240", "--frame-time", "0.05", "--screenshot",
                                   shot + "@Home+20", "--web-servers", service.BaseUrl(), "--open-url", opened });
    const std::string png = ReadWholeFile(shot);
    DeletePathRecursive(core::string(folder));
    service.Stop();
    if (run.output.find("nothing was shown") != std::string::npos)
        GTEST_SKIP() << "the Player shows nothing headless yet (no display surface without a window)";
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(png.empty()) << "no screenshot of the home scene\n" << run.output;
    EXPECT_EQ(CountOf(run.output, "Exception"), 0u) << run.output;
    size_t noticeRequests = 0;
    for (const auto& request : service.Requests())
        noticeRequests += request.path.find(std::string(GameLiterals::Services::kWebRequestPath) + GameLiterals::Home::kNoticesPathPrefix) == 0;
    EXPECT_EQ(noticeRequests, 1u) << "the home screen's first refresh asks for the notices\n" << run.output;
    std::string signInPath = GameLiterals::SignIn::kAccountPathFormat;
    signInPath.replace(signInPath.find("{0}"), 3, GameLiterals::SignIn::kSignInAction);
    const auto signIns = service.RequestsFor(GameLiterals::Services::kWebRequestPath + signInPath);
    ASSERT_EQ(signIns.size(), 1u) << run.output;
    EXPECT_EQ(signIns[0].QueryValues()["password"], Md5Hex(password));
    for (const std::string& secret : { password, std::string("pa%20ss"), std::string("pa+ss"), Md5Hex(password), std::string("credential-00000001") })
        EXPECT_EQ(run.output.find(secret), std::string::npos) << secret << " in\n" << run.output;
}
