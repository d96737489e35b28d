// Which overlay canvas draws over which: content of overlapping raw images on separate overlay
// canvases, run in-process on a 96 x 64 display through the real device.
#include "Platform/EAGL/EAGL.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "Tools/ContentBuilder/Testing/HeadlessPlayer.h"

#include <gtest/gtest.h>

#include <string>

namespace contentcanvasordertests
{
double s_OrderClock = 1.0;
double OrderClock() { return s_OrderClock; }
} // namespace contentcanvasordertests

using namespace contentcanvasordertests;

// Pairs of canvases, each a red square on the canvas that comes first in the scene and a green
// one over the same pixels on the next. A higher sorting order draws later, so on top, wherever
// its canvas sits in the scene; equal orders keep the scene's order. Then the orders change at
// run time (one through a canvas added to the red square that overrides the sorting), and the
// next frame follows them.
TEST(HeadlessPlayerCanvasOrder, AHigherSortingOrderDrawsOnTopWhateverTheScenesOrder)
{
    HEADLESS_PLAYER_REQUIRE_RUN();
    struct Pair
    {
        const char* name;
        int firstOrder, secondOrder;
        int x; // the squares' centre, canvas pixels from the display's centre
        uint8_t rgb[3];
        int firstOrderLater; // set at run time on the first canvas, or on a canvas added to its square
        bool nestedLater;
        uint8_t rgbLater[3];
    } pairs[] = {
        { "the first canvas raised", 1, 0, -36, { 255, 0, 0 }, -1, false, { 0, 255, 0 } },
        { "equal orders", 0, 0, -12, { 0, 255, 0 }, 2, false, { 255, 0, 0 } },
        { "the second canvas lowered", -3, -5, 12, { 255, 0, 0 }, -3, false, { 255, 0, 0 } },
        { "a nested canvas overriding the sorting", 0, 0, 36, { 0, 255, 0 }, 5, true, { 255, 0, 0 } },
    };
    auto canvasName = [](const char* role, const Pair& p) { return std::string(role) + std::to_string(p.x + 100); };
    std::string content = "camera \"Main Camera\" clear=solid background=0,0,0,1 depth=-1 position=0,0,-3 tag=MainCamera\n";
    for (const Pair& p : pairs)
    {
        const std::string rect = " rect=" + std::to_string(p.x - 6) + ",-8,12,16";
        const std::string first = canvasName("First", p), second = canvasName("Second", p);
        content += "canvas " + first + " mode=overlay order=" + std::to_string(p.firstOrder) + "\n";
        content += "rawimage " + first + "Square parent=" + first + rect + " colour=1,0,0,1\n";
        content += "canvas " + second + " mode=overlay order=" + std::to_string(p.secondOrder) + "\n";
        content += "rawimage " + second + "Square parent=" + second + rect + " colour=0,1,0,1\n";
    }
    headlessplayer::Bundle bundle;
    std::string error;
    {
        LogCapture quiet;
        ASSERT_TRUE(bundle.Build(content, &error)) << error;
    }
    LogCapture log;
    SetElapsedSecondsFunction(&OrderClock);
    const int width = 96, height = 64;
    headlessplayer::Launch(bundle.Path(), width, height);
    for (int i = 0; i < 3; ++i)
    {
        headlessplayer::Frame();
        s_OrderClock += 1.0 / 60.0;
    }
    auto probe = [&](const Pair& p, const uint8_t* rgb) {
        SCOPED_TRACE(p.name);
        const uint8_t* pixel = headlessplayer::GetDisplay().Pixel(width / 2 + p.x, height / 2);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pixel[c], rgb[c], 2) << "channel " << c;
    };
    for (const Pair& p : pairs)
        probe(p, p.rgb);

    for (const Pair& p : pairs)
    {
        // As a game script would: found by name, set through the script-side canvas.
        const std::string name = canvasName("First", p) + (p.nestedLater ? "Square" : "");
        ScriptRef<OrvexEngine::GameObject> go = OrvexEngine::GameObject::Find(ScriptStringNew(name.c_str()).Get());
        ASSERT_TRUE(go);
        ScriptRef<OrvexEngine::Canvas> canvas = p.nestedLater ? go->AddComponent<OrvexEngine::Canvas>() : go->GetComponent<OrvexEngine::Canvas>();
        ASSERT_TRUE(canvas);
        if (p.nestedLater)
            canvas->set_overrideSorting(true);
        canvas->set_sortingOrder(p.firstOrderLater);
    }
    headlessplayer::Frame();
    for (const Pair& p : pairs)
    {
        SCOPED_TRACE("at run time");
        probe(p, p.rgbLater);
    }
    SetElapsedSecondsFunction(nullptr);
}
