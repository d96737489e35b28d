// The built Player on a content set that enables the "cardboard" VR device: the Player carries the
// stand-in viewer, which draws the two eyes' pictures side by side into the display's frame.
#include "Runtime/Core/FileUtilities.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Testing/ImageComparison.h"
#include "Tools/ContentBuilder/Testing/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace contentvrplayertests
{
// A green cube above the camera's axis: each eye shows it above its own half's centre, where a
// single view would show it above the screen's centre only.
const char* const kCardboardContent = "camera \"Main Camera\" clear=solid background=1,0,0,1 depth=-1 position=0,0,-3 tag=MainCamera\n"
                                      "mesh \"Cube\" source=Cube.fbx colour=0,1,0,1 position=0,1,0 scale=0.5,0.5,0.5\n"
                                      "vr devices=cardboard\n";
} // namespace contentvrplayertests

// 60 frames headless: both halves' centres show the clear colour (255, 0, 0) of both eyes, the cube
// shows in each half at its eye's view of it (about 30% down: 18 degrees up in an eye's 80-degree
// field of view), and the screen's centre, the eyes' outer edges, shows the clear colour.
TEST(PlayerProgramVR, CardboardShowsBothEyesSideBySide)
{
    using namespace programrun;
    const std::string player = BuildFolder() + "/Classes/Player";
    const std::string builder = BuildFolder() + "/Tools/ContentBuilder";
    ASSERT_TRUE(access(player.c_str(), X_OK) == 0) << "no Player program at " << player;
    ASSERT_TRUE(access(builder.c_str(), X_OK) == 0) << "no ContentBuilder program at " << builder;
    char folder[] = "/tmp/orvex-vr-player-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string description = std::string(folder) + "/Content.txt";
    const std::string data = std::string(folder) + "/Data";
    const std::string shot = std::string(folder) + "/shot.png";
    std::ofstream(description) << contentvrplayertests::kCardboardContent;
    const ProgramRun built = Spawn({ builder, description, data });
    ASSERT_EQ(built.status, 0) << built.output;
    const ProgramRun run = Spawn({ player, "--data", data, "--headless", "--frames", "60", "--frame-time", "0.0166667", "--screenshot", shot });
    imagecheck::Image image;
    const bool read = imagecheck::ReadPng(shot, image);
    DeletePathRecursive(core::string(folder));
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(read) << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    const int w = image.width, h = image.height;
    const struct
    {
        const char* where;
        int x, y;
        uint8_t rgb[3];
    } points[] = {
        { "left half's centre", w / 4, h / 2, { 255, 0, 0 } },       { "right half's centre", 3 * w / 4, h / 2, { 255, 0, 0 } },
        { "left eye's cube", w / 4, h * 3 / 10, { 0, 255, 0 } },    { "right eye's cube", 3 * w / 4, h * 3 / 10, { 0, 255, 0 } },
        { "screen's centre, above it", w / 2, h * 3 / 10, { 255, 0, 0 } },
    };
    for (const auto& p : points)
    {
        SCOPED_TRACE(p.where);
        const uint8_t* pixel = image.Pixel(p.x, p.y);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pixel[c], p.rgb[c], 2) << "channel " << c;
    }
}

// The vr line names the devices the build enables, in order.
TEST(ContentVR, TheVRLineListsTheBuildsDevices)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> devices;
        const char* error;
    };
    const Case cases[] = {
        { "vr devices=cardboard\n", { "cardboard" }, "" },
        { "vr devices=None,cardboard\n", { "None", "cardboard" }, "" },
        { "vr devices=\n", {}, "line 1: a vr line is vr devices=<name>,..." },
        { "vr devices=a,,b\n", {}, "line 1: a vr line is vr devices=<name>,..." },
        { "vr cardboard\n", {}, "line 1: a vr line is vr devices=<name>,..." },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ContentDescription description;
        std::string error;
        EXPECT_EQ(ParseContentDescription(c.text, description, &error), c.error[0] == 0);
        EXPECT_EQ(error, c.error);
        if (c.error[0] == 0)
        {
            EXPECT_EQ(description.vrDevices, c.devices);
        }
    }
}
