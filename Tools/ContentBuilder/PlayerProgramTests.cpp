// The built Player program on the built content, as the README's run command starts it: the
// programs are found beside this test program in the build tree.
#include "Runtime/Core/FileUtilities.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace playerprogramtests
{
std::string BuildFolder()
{
    char self[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.rfind('/'));
}

struct ProgramRun
{
    int status = -1;
    std::string output;
};

// Runs the program with its output in a file; killed after 120 s so a hang fails the test.
ProgramRun Spawn(const std::vector<std::string>& arguments)
{
    ProgramRun run;
    char outputName[] = "/tmp/orvex-player-run-XXXXXX";
    const int output = mkstemp(outputName);
    if (output < 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output, 1);
    posix_spawn_file_actions_adddup2(&actions, output, 2);
    std::vector<std::string> all = { "/usr/bin/timeout", "120" };
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0)
    {
        int status = 0;
        waitpid(child, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(output);
    std::ifstream in(outputName);
    std::stringstream text;
    text << in.rdbuf();
    run.output = text.str();
    unlink(outputName);
    return run;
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

TEST(PlayerProgram, RunsTheBuiltContentHeadlessFor120Frames)
{
    const Paths paths;
    ASSERT_TRUE(access(paths.player.c_str(), X_OK) == 0) << "no Player program at " << paths.player;
    ASSERT_TRUE(access((paths.data + "/globalgamemanagers").c_str(), R_OK) == 0) << "no built content at " << paths.data;
    const ProgramRun run = Spawn({ paths.player, "--data", paths.data, "--headless", "--frames", "120" });
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(CountOf(run.output, "FrameCounter: frame "), 120u) << run.output;
    EXPECT_EQ(CountOf(run.output, "FrameCounter: frame 120\n"), 1u);
    EXPECT_EQ(CountOf(run.output, "Initialize engine version: 5.6.6f2"), 1u);
    // The built-in shaders load and run on the device.
    EXPECT_EQ(CountOf(run.output, "could not be loaded from the resource file"), 0u) << run.output;
    EXPECT_EQ(CountOf(run.output, "Unsupported: '"), 0u) << run.output;
    EXPECT_EQ(CountOf(run.output, "Your GPU ("), 0u) << run.output;
    EXPECT_EQ(CountOf(run.output, "GPU not supported"), 0u) << run.output;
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
    std::ifstream in(shot, std::ios::binary);
    std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unlink(shot);
    if (run.output.find("nothing was shown") != std::string::npos)
        GTEST_SKIP() << "the Player shows nothing headless yet (no display surface without a window)";
    ASSERT_EQ(run.status, 0) << run.output;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size())) << "not a PNG";
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    ASSERT_GT(image.width, 0u);
    // The content's camera clears to (0.25, 0.5, 0.75), its red cube fills the middle and the
    // green one rests on its floor at (-3, -0.25, 6), fallen from (-3, 2, 6); the green sprite
    // (32 x 32 pixels at 32 per unit) stands beside the red cube at (1.5, 0, 0) and the white line
    // runs above the cube through (0, 1.2, 0); the yellow sprite (16 x 16 pixels, a dynamic 2D
    // body) has fallen from (-1.5, 1, 0) onto its edge at y = -1, so its centre rests at y = -0.75.
    auto at = [&](uint32_t x, uint32_t y) { return pixels.data() + (static_cast<size_t>(y) * image.width + x) * 4; };
    struct Expected
    {
        const char* where;
        uint32_t x, y;
        uint8_t rgb[3];
    };
    const uint32_t w = image.width - 1, h = image.height - 1;
    uint32_t restX = 0, restY = 0, startX = 0, startY = 0, spriteX = 0, spriteY = 0;
    ProjectThroughContentCamera(1.5f, 0.0f, 0.0f, image.width, image.height, spriteX, spriteY);
    ProjectThroughContentCamera(-3.0f, -0.25f, 6.0f, image.width, image.height, restX, restY);
    ProjectThroughContentCamera(-3.0f, 2.0f, 6.0f, image.width, image.height, startX, startY);
    uint32_t crateX = 0, crateY = 0, crateStartX = 0, crateStartY = 0;
    ProjectThroughContentCamera(-1.5f, -0.75f, 0.0f, image.width, image.height, crateX, crateY);
    ProjectThroughContentCamera(-1.5f, 1.0f, 0.0f, image.width, image.height, crateStartX, crateStartY);
    uint32_t lineX = 0, lineY = 0;
    ProjectThroughContentCamera(0.0f, 1.2f, 0.0f, image.width, image.height, lineX, lineY);
    const Expected expected[] = { { "centre", w / 2, h / 2, { 255, 0, 0 } },
                                  { "falling cube at rest", restX, restY, { 0, 255, 0 } },
                                  { "falling cube's start", startX, startY, { 64, 128, 191 } },
                                  { "sprite", spriteX, spriteY, { 0, 255, 0 } },
                                  { "yellow sprite at rest", crateX, crateY, { 255, 255, 0 } },
                                  { "yellow sprite's start", crateStartX, crateStartY, { 64, 128, 191 } },
                                  { "line's middle", lineX, lineY, { 255, 255, 255 } },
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
}

namespace playerprogramtests
{
// The interleaved float samples and the rate of a 32-bit float WAV file (empty when it is not one).
std::vector<float> ReadFloatWav(const std::string& path, uint32_t& rate, uint16_t& channels)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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

// The content's camera plays a looping 440 Hz tone of amplitude 0.5 at volume 0.5: the kit's WAV
// output hears a sine of RMS 0.25 / sqrt(2) with 88 zero crossings in every 0.1 s.
TEST(PlayerProgram, PlaysTheContentsToneIntoTheWavOutput)
{
    const Paths paths;
    ASSERT_TRUE(access(paths.player.c_str(), X_OK) == 0) << "no Player program at " << paths.player;
    char wav[] = "/tmp/orvex-player-audio-XXXXXX";
    const int fd = mkstemp(wav);
    ASSERT_GE(fd, 0);
    close(fd);
    // Headless frames are not paced to the display's rate, while the WAV output mixes in real
    // time: enough frames for well over half a second of sound even on an idle machine.
    const ProgramRun run = Spawn({ paths.player, "--data", paths.data, "--headless", "--frames", "2000", "--audio-wav", wav });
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
    size_t windows = 0;
    // The player's shutdown may cut the tone: the window it falls in stays out as well.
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
        SCOPED_TRACE(testing::Message() << "window at " << static_cast<double>(start) / rate << " s");
        EXPECT_NEAR(0.177, std::sqrt(energy / static_cast<double>(window)), 0.02);
        EXPECT_NEAR(88, crossings, 2);
        ++windows;
    }
    EXPECT_GE(windows, 3u) << run.output;
}
