// What a scene loaded after the first one draws: content of two scenes run in-process on a
// 64 x 64 display through the real device, the second loaded by name as a game script would.
#include "Platform/EAGL/EAGL.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Core/Application.h"
#include "Tools/ContentBuilder/Testing/HeadlessPlayer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace contentscenechangetests
{
double s_SceneClock = 1.0;
double SceneClock() { return s_SceneClock; }

void RunFrames(int count)
{
    for (int i = 0; i < count; ++i)
    {
        headlessplayer::Frame();
        s_SceneClock += 1.0 / 60.0;
    }
}

// Frames until the engine's operation is done, bounded in real time (a load reads the scene on
// the loader's thread, slow on a loaded machine under the sanitizers, however few frames that
// is), then a few more so the result has been drawn; whether it finished.
bool RunFramesUntilDone(OrvexEngine::AsyncOperation* operation)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!operation->get_isDone())
    {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        RunFrames(1);
    }
    RunFrames(3);
    return true;
}
} // namespace contentscenechangetests

using namespace contentscenechangetests;

// The second scene's painted quad and raw image keep their colours after the load and after a
// later collection of unused assets: the quad's texture, which only its painter holds, must
// outlive every collection while the painter lives.
TEST(HeadlessPlayerSceneChange, AQuadInTheSecondSceneDrawsItsColourAfterTheLoad)
{
    HEADLESS_PLAYER_REQUIRE_RUN();
    const std::string content = "camera StartCamera clear=solid background=0,0,0,1 depth=-1 position=0,0,-3 tag=MainCamera\n"
                                "canvas StartCanvas mode=overlay\n"
                                "quad StartQuad parent=StartCanvas rect=-8,-8,16,16 colour=0,0,1,1\n"
                                "scene Second\n"
                                "camera SecondCamera clear=solid background=0.1,0.1,0.1,1 depth=-1 position=0,0,-3 tag=MainCamera\n"
                                "canvas SecondCanvas mode=overlay\n"
                                "quad SecondQuad parent=SecondCanvas rect=-24,-8,16,16 colour=1,0.5,0,1\n"
                                "rawimage SecondImage parent=SecondCanvas rect=8,-8,16,16 colour=0,1,0,1\n";
    headlessplayer::Bundle bundle;
    std::string error;
    {
        LogCapture quiet;
        ASSERT_TRUE(bundle.Build(content, &error)) << error;
    }
    LogCapture log;
    SetElapsedSecondsFunction(&SceneClock);
    headlessplayer::Launch(bundle.Path());
    RunFrames(3);
    const int centre = headlessplayer::kDisplaySize / 2;
    auto expectColour = [](int x, int y, const char* what, int r, int g, int b) {
        SCOPED_TRACE(what);
        const uint8_t* pixel = headlessplayer::GetDisplay().Pixel(x, y);
        EXPECT_NEAR(pixel[0], r, 2);
        EXPECT_NEAR(pixel[1], g, 2);
        EXPECT_NEAR(pixel[2], b, 2);
    };
    expectColour(centre, centre, "the first scene's quad", 0, 0, 255);

    // As the game loads its scenes: asynchronously, done over the next frames.
    ScriptRef<OrvexEngine::AsyncOperation> load =
        OrvexEngine::SceneManager::LoadSceneAsyncNameIndexInternal(ScriptStringNew("Second").Get(), -1, false, false);
    ASSERT_TRUE(load);
    ASSERT_TRUE(RunFramesUntilDone(load.Get())) << "the second scene did not load within a minute";
    expectColour(centre - 16, centre, "the second scene's quad", 255, 128, 0);
    expectColour(centre + 16, centre, "the second scene's raw image", 0, 255, 0);
    expectColour(2, 2, "the second scene's clear colour", 26, 26, 26);

    // A later collection of unused assets, as the game runs one when it returns to a scene,
    // leaves the started quad's texture alone.
    ScriptRef<OrvexEngine::AsyncOperation> collection = OrvexEngine::Resources::UnloadUnusedAssets();
    ASSERT_TRUE(collection);
    ASSERT_TRUE(RunFramesUntilDone(collection.Get())) << "the collection did not end within a minute";
    expectColour(centre - 16, centre, "the second scene's quad after a collection", 255, 128, 0);
    expectColour(centre + 16, centre, "the second scene's raw image after a collection", 0, 255, 0);
    SetElapsedSecondsFunction(nullptr);
}
