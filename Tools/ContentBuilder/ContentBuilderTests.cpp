#include "Tools/ContentBuilder/ContentBuilder.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Testing/LogCapture.h"
#include "Tools/ContentBuilder/Testing/HeadlessPlayer.h"
#include "Runtime/PlayerLoop/InputManager.h"

#include <gtest/gtest.h>

TEST(ContentDescription, ParsesObjectsAndReportsTheFirstBadLine)
{
    struct Case
    {
        const char* text;
        bool ok;
        const char* error; // expected error when !ok
        size_t objects;
    };
    const Case cases[] = {
        { "# only a comment\n\n", true, "", 0 },
        { "camera \"Main Camera\" clear=solid background=0.25,0.5,0.75,1 depth=-1\r\nscript \"Counter\" class=FrameCounter\n", true, "", 2 },
        { "camera Cam clear=sometimes\n", false, "line 1: bad property \"clear=sometimes\"", 0 },
        { "camera Cam background=1,2,3\n", false, "line 1: bad property \"background=1,2,3\"", 0 },
        { "camera Cam background=1,2,3,4,5\n", false, "line 1: bad property \"background=1,2,3,4,5\"", 0 },
        { "camera Cam depth=1x\n", false, "line 1: bad property \"depth=1x\"", 0 },
        { "\nscript Counter\n", false, "line 2: a script needs class=<name>", 0 },
        { "light Sun\n", false, "line 1: unknown kind \"light\"", 0 },
        { "camera \"Unterminated\n", false, "line 1: unterminated quoted name", 0 },
        { "camera\n", false, "line 1: missing name", 0 },
        { "camera Cam depth\n", false, "line 1: expected key=value, got \"depth\"", 0 },
        { "script Counter clear=solid class=FrameCounter\n", false, "line 1: bad property \"clear=solid\"", 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ContentDescription description;
        std::string error;
        EXPECT_EQ(ParseContentDescription(c.text, description, &error), c.ok);
        EXPECT_EQ(error, c.error);
        if (c.ok)
        {
            EXPECT_EQ(description.objects.size(), c.objects);
        }
    }

    ContentDescription description;
    ASSERT_TRUE(ParseContentDescription("camera \"Main Camera\" clear=depth background=0.25,0.5,0.75,1 depth=-1\n", description, nullptr));
    const SceneObjectDescription& camera = description.objects[0];
    EXPECT_EQ(camera.name, "Main Camera");
    EXPECT_EQ(camera.clearFlags, static_cast<uint32_t>(kCameraClearDepth));
    EXPECT_EQ(camera.background, ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(camera.depth, -1.0f);
}

// The whole player in one process: the built content, the engine started through the shell's C
// interface on a surfaceless OpenGL ES context, 120 frames.
TEST(HeadlessPlayer, BuiltContentRunsTheSceneAndClearsToTheCameraColour)
{
    std::string reason;
    if (!EAGLIsAvailable(&reason))
        GTEST_SKIP() << "no working EGL on this machine: " << reason;
    headlessplayer::Bundle bundle;
    std::string error;
    {
        LogCapture quiet;
        ASSERT_TRUE(bundle.Build(&error)) << error;
    }
    for (const char* file : { "globalgamemanagers", "globalgamemanagers.assets", "level0", "sharedassets0.assets" })
        EXPECT_TRUE(IsFileCreated(core::string((bundle.Data() + "/" + file).c_str()))) << file;

    LogCapture log;
    ConsoleCapture console;
    headlessplayer::Launch(bundle.Path());
    ASSERT_NE(GetGameManager(kBuildSettingsSlot), nullptr);
    ASSERT_EQ(GetEnabledCameras().size(), 1u) << console.Text();
    const int frames = 120;
    for (int i = 0; i < frames; ++i)
        headlessplayer::Frame();
    EXPECT_EQ(GetContentFramesCounted(), frames) << console.Text();
    EXPECT_EQ(log.Count("FrameCounter: frame "), static_cast<size_t>(frames));
    EXPECT_TRUE(log.Contains("FrameCounter: frame 120"));
    EXPECT_EQ(headlessplayer::GetDisplay().presents, frames);
    // The camera clears to (0.25, 0.5, 0.75, 1).
    const uint8_t* pixel = headlessplayer::GetDisplay().lastPixel;
    EXPECT_NEAR(pixel[0], 64, 1);
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_NEAR(pixel[2], 191, 1);
    EXPECT_EQ(pixel[3], 255);

    // A quit request (the input manager's two flags, as the script call sets them) ends the
    // run once the frame that saw it is done: the objects hear "OnApplicationQuit", the engine
    // cleans up and the shell's quit runs.
    ASSERT_NE(GetInputManagerIfExists(), nullptr);
    GetInputManagerIfExists()->RequestQuit();
    headlessplayer::Frame();
    EXPECT_TRUE(log.Contains("FrameCounter: frame 121"));
    EXPECT_EQ(headlessplayer::QuitCalls(), 1);
    EXPECT_FALSE(IsRuntimeInitialized());
    EXPECT_EQ(GetGameManager(kBuildSettingsSlot), nullptr);
}
