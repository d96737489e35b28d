// The screen captures through the whole player on Mesa, on a 64 x 32 display whose left half is a
// red canvas image over the camera's blue: the screenshot gallery's capture reads the frame into
// a screen-sized texture that the gallery's first item shows, and the game utility's capture of a
// rectangle reads the frame's colours from that rectangle.
#include "Content/Scripts/ContentScripts.h"
#include "Game/Components/SmallComponents.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/UIFramework/Components/ScreenshotGallery.h"
#include "Platform/EAGL/EAGL.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Core/GameObject.h"
#include "Tools/ContentBuilder/Testing/HeadlessPlayer.h"
#include "UI/Graphics/Image.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace contentscreenshottests
{
double s_ScreenshotClock = 1.0;
double ScreenshotClock() { return s_ScreenshotClock; }

void ScreenshotFrames(int count)
{
    for (int i = 0; i < count; ++i)
    {
        headlessplayer::Frame();
        s_ScreenshotClock += 1.0 / 60.0;
    }
}

template<class T>
T* AddGame(OrvexEngine::GameObject* go, const char* name)
{
    ScriptClass* klass = ScriptClassFromName(ScriptRegisterImage(kContentAssemblyName), "", name);
    return static_cast<T*>(go->AddComponent(ScriptClassGetTypeObject(klass)).Get());
}
} // namespace contentscreenshottests

namespace cst = contentscreenshottests;

TEST(HeadlessPlayerScreenshot, ACaptureReadsTheRenderedFrameIntoTheFirstItem)
{
    HEADLESS_PLAYER_REQUIRE_RUN();
    headlessplayer::Bundle bundle;
    std::string error;
    {
        LogCapture quiet;
        // The red raw image covers the display's left half (the canvas's centre is (32, 16)).
        ASSERT_TRUE(bundle.Build("camera \"Main Camera\" clear=solid background=0,0,1,1 depth=-1 position=0,0,-3 tag=MainCamera\n"
                                 "canvas UI mode=overlay\n"
                                 "rawimage Left parent=UI rect=-32,-16,32,32 colour=1,0,0,1\n",
                                 &error))
            << error;
    }
    SetElapsedSecondsFunction(&cst::ScreenshotClock);
    headlessplayer::Launch(bundle.Path(), 64, 32);
    cst::ScreenshotFrames(2);

    namespace api = OrvexEngine;
    ScriptRef<api::GameObject> root = api::GameObject::New(ScriptStringNew("Screenshots").Get());
    GameKits::PoolRegistry::Create(root.Get(), "Screenshots");
    ScriptRef<api::GameObject> container = api::GameObject::New(ScriptStringNew("Container").Get());
    // The prefab is inactive before it gets its image: it draws nothing into the frame.
    ScriptRef<api::GameObject> prefab = api::GameObject::New(ScriptStringNew("Item").Get());
    prefab->SetActive(false);
    Game::SelectableImageItem* item = cst::AddGame<Game::SelectableImageItem>(prefab.Get(), "SelectableImageItem");
    item->image = prefab->AddComponent<api::UI::Image>();
    Game::ScreenshotGallery* gallery = cst::AddGame<Game::ScreenshotGallery>(root.Get(), "ScreenshotGallery");
    gallery->container = container->get_transform();
    gallery->itemPrefab = prefab->get_transform();
    gallery->poolName = ScriptStringNew("Screenshots");
    gallery->maxItems = 2;

    LogCapture log;
    gallery->Capture();
    cst::ScreenshotFrames(2);
    ASSERT_EQ(gallery->captures.size(), 1u);
    EXPECT_FALSE(log.Contains("ReadPixels")) << "the read is inside the frame";
    ASSERT_EQ(container->get_transform()->get_childCount(), 1);
    ScriptRef<api::Sprite> shown(container->get_transform()->GetChild(0)->get_gameObject()->GetComponent<Game::SelectableImageItem>()->GetSprite());
    ASSERT_EQ(shown.Get(), gallery->captures[0].Get());
    ScriptRef<api::Texture2D> texture = shown->get_texture();
    EXPECT_EQ(texture->get_width(), 64);
    EXPECT_EQ(texture->get_height(), 32);
    const struct
    {
        const char* where;
        float u, v;
        api::Color colour;
    } probes[] = { { "left half: the image", 0.25f, 0.5f, { 1, 0, 0, 1 } }, { "right half: the clear colour", 0.75f, 0.5f, { 0, 0, 1, 1 } } };
    for (const auto& p : probes)
    {
        SCOPED_TRACE(p.where);
        const api::Color c = texture->GetPixelBilinear(p.u, p.v);
        EXPECT_NEAR(c.r, p.colour.r, 0.02f);
        EXPECT_NEAR(c.g, p.colour.g, 0.02f);
        EXPECT_NEAR(c.b, p.colour.b, 0.02f);
    }
    SetElapsedSecondsFunction(nullptr);
}

// Three rectangles captured by the game utility in the same frames (each a second later, at the
// end of a frame): the left half alone, the right half alone, and one across the edge, whose
// left and right halves hold the two colours. The texture has the rectangle's size.
TEST(HeadlessPlayerScreenshot, TheUtilitysCaptureReadsTheRectanglesColours)
{
    HEADLESS_PLAYER_REQUIRE_RUN();
    headlessplayer::Bundle bundle;
    std::string error;
    {
        LogCapture quiet;
        ASSERT_TRUE(bundle.Build("camera \"Main Camera\" clear=solid background=0,0,1,1 depth=-1 position=0,0,-3 tag=MainCamera\n"
                                 "canvas UI mode=overlay\n"
                                 "rawimage Left parent=UI rect=-32,-16,32,32 colour=1,0,0,1\n",
                                 &error))
            << error;
    }
    SetElapsedSecondsFunction(&cst::ScreenshotClock);
    headlessplayer::Launch(bundle.Path(), 64, 32);
    cst::ScreenshotFrames(2);

    namespace api = OrvexEngine;
    const api::Color red{ 1, 0, 0, 1 }, blue{ 0, 0, 1, 1 };
    struct Case
    {
        const char* where;
        float x, y, width, height;
        api::Color left, right; // at a quarter and three quarters of the texture's width
    };
    const Case cases[] = {
        { "the left half", 0, 0, 32, 32, red, red },
        { "the right half", 32, 0, 32, 32, blue, blue },
        { "across the edge", 16, 8, 32, 16, red, blue },
    };
    // Any behaviour runs the coroutines: the gallery's class is one the content registers.
    ScriptRef<api::GameObject> owner = api::GameObject::New(ScriptStringNew("Capturer").Get());
    Game::ScreenshotGallery* runner = cst::AddGame<Game::ScreenshotGallery>(owner.Get(), "ScreenshotGallery");
    std::vector<ScriptRef<api::Texture2D>> captured(std::size(cases));
    std::vector<int> calls(std::size(cases), 0);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        runner->StartCoroutine(Game::GameUtility::CaptureScreenRect(
            [&captured, &calls, i](api::Texture2D* t) {
                ++calls[i];
                captured[i] = ScriptRef<api::Texture2D>(t);
            },
            c.x, c.y, c.width, c.height));
    }
    LogCapture log;
    cst::ScreenshotFrames(64);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.where);
        ASSERT_EQ(calls[i], 1);
        ASSERT_TRUE(captured[i]);
        EXPECT_EQ(captured[i]->get_width(), int32_t(c.width));
        EXPECT_EQ(captured[i]->get_height(), int32_t(c.height));
        const std::pair<float, api::Color> probes[] = { { 0.25f, c.left }, { 0.75f, c.right } };
        for (const auto& [u, colour] : probes)
        {
            SCOPED_TRACE(testing::Message() << "u " << u);
            const api::Color got = captured[i]->GetPixelBilinear(u, 0.5f);
            EXPECT_NEAR(got.r, colour.r, 0.02f);
            EXPECT_NEAR(got.g, colour.g, 0.02f);
            EXPECT_NEAR(got.b, colour.b, 0.02f);
        }
    }
    EXPECT_FALSE(log.Contains("ReadPixels")) << "the reads are inside the frame";
    SetElapsedSecondsFunction(nullptr);
}
