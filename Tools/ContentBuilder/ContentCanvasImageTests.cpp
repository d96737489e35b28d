// Sliced images of the content through the real device: the frame keeps its width and the
// centre its own colour whatever the rect's size.
#include "Platform/EAGL/EAGL.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Testing/LogCapture.h"
#include "Tools/ContentBuilder/Testing/HeadlessPlayer.h"

#include <gtest/gtest.h>

#include <string>

namespace contentcanvasimagetests
{
double s_ImageClock = 1.0;
double ImageClock() { return s_ImageClock; }
} // namespace contentcanvasimagetests

using namespace contentcanvasimagetests;

// Red frames round blue centres, from a rect barely wider than the two frames to one many times
// the sprite's size; an image line without a centre colour is red all over.
TEST(HeadlessPlayerImages, ASlicedImageKeepsItsFrameAndCentreColourAtEverySize)
{
    HEADLESS_PLAYER_REQUIRE_RUN();
    struct Rect
    {
        const char* name;
        int x, y, w, h; // lower left corner from the display's centre, canvas pixels
        bool centre;    // the line gives the centre colour
    } rects[] = {
        { "Small", -120, -10, 24, 20, true },
        { "Sprite", -90, -16, 32, 32, true },
        { "Wide", -50, -60, 90, 70, true },
        { "Large", 44, -60, 80, 120, true },
        { "Plain", -50, 20, 90, 40, false },
    };
    std::string content = "camera \"Main Camera\" clear=solid background=0,0,0,1 depth=-1 position=0,0,-3 tag=MainCamera\n"
                          "canvas UI mode=overlay\n";
    for (const Rect& r : rects)
        content += std::string("image ") + r.name + " parent=UI rect=" + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) +
                   "," + std::to_string(r.h) + " colour=1,0,0,1" + (r.centre ? " centre=0,0,1,1\n" : "\n");
    headlessplayer::Bundle bundle;
    std::string error;
    {
        LogCapture quiet;
        ASSERT_TRUE(bundle.Build(content, &error)) << error;
    }
    LogCapture log;
    SetElapsedSecondsFunction(&ImageClock);
    const int width = 256, height = 128;
    headlessplayer::Launch(bundle.Path(), width, height);
    for (int i = 0; i < 3; ++i)
    {
        headlessplayer::Frame();
        s_ImageClock += 1.0 / 60.0;
    }
    auto expect = [&](int x, int y, const uint8_t (&rgb)[3], const char* where) {
        SCOPED_TRACE(where);
        const uint8_t* pixel = headlessplayer::GetDisplay().Pixel(width / 2 + x, height / 2 + y);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pixel[c], rgb[c], 2) << "channel " << c << " at " << x << "," << y;
    };
    const uint8_t red[3] = { 255, 0, 0 }, blue[3] = { 0, 0, 255 };
    for (const Rect& r : rects)
    {
        SCOPED_TRACE(r.name);
        expect(r.x + 2, r.y + 2, red, "2 pixels in from the lower left corner");
        expect(r.x + r.w - 3, r.y + r.h - 3, red, "2 pixels in from the upper right corner");
        expect(r.x + r.w / 2, r.y + 2, red, "the bottom edge's middle");
        const uint8_t(&inside)[3] = r.centre ? blue : red;
        expect(r.x + r.w / 2, r.y + r.h / 2, inside, "the centre");
        expect(r.x + 10, r.y + r.h / 2, inside, "10 pixels in from the left edge");
        expect(r.x + r.w - 11, r.y + r.h - 11, inside, "10 pixels in from the upper right corner");
    }
    SetElapsedSecondsFunction(nullptr);
}
