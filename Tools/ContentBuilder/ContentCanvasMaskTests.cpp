// Canvas masks through the real stencil buffer: content of masking raw images on an overlay
// canvas, run in-process on a 96 x 64 display, drawn with the content's "UI/Default" shader and
// the stencil variants the canvas UI library's masks make of its material.
#include "Platform/EAGL/EAGL.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Testing/LogCapture.h"
#include "Tools/ContentBuilder/Testing/HeadlessPlayer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace contentcanvasmasktests
{
double s_MaskClock = 1.0;
double MaskClock() { return s_MaskClock; }
} // namespace contentcanvasmasktests

using namespace contentcanvasmasktests;

// In canvas pixels from the display's centre, y up: the hidden mask A (x -30..-2, y -30..30)
// holds the shown green mask B (x -20..10, y -10..30), which holds the red C (x -26..16,
// y -20..26); the hidden mask D (x 2..30) holds the blue E (x -26..30, y -20..20); the mask F
// (x 34..46), whose graphic is fully transparent, holds the yellow G over the same rect. C shows
// only where A, B and C meet (two nested bits, tested with the equal comparison and the read
// mask); B only inside A; E only inside D, not over A, whose pop material cleared its bit; the
// hidden masks draw no colour; F writes no bit where its graphic is transparent (alpha clip), so
// G shows nowhere.
TEST(HeadlessPlayerMasks, NestedMasksCutTheirChildrenThroughTheStencilAndClearTheirBitsAfterThem)
{
    HEADLESS_PLAYER_REQUIRE_RUN();
    headlessplayer::Bundle bundle;
    std::string error;
    {
        LogCapture quiet;
        ASSERT_TRUE(bundle.Build("camera \"Main Camera\" clear=solid background=0,0,0,1 depth=-1 position=0,0,-3 tag=MainCamera\n"
                                 "canvas UI mode=overlay\n"
                                 "rawimage A parent=UI rect=-30,-30,28,60 colour=1,1,1,1 mask=hidden\n"
                                 "rawimage B parent=A rect=-4,-10,30,40 colour=0,1,0,1 mask=shown\n"
                                 "rawimage C parent=B rect=-21,-30,42,46 colour=1,0,0,1\n"
                                 "rawimage D parent=UI rect=2,-30,28,60 mask=hidden\n"
                                 "rawimage E parent=D rect=-42,-20,56,40 colour=0,0,1,1\n"
                                 "rawimage F parent=UI rect=34,-30,12,60 colour=1,1,1,0 mask=shown\n"
                                 "rawimage G parent=F rect=-6,-30,12,60 colour=1,1,0,1\n",
                                 &error))
            << error;
    }
    LogCapture log;
    SetElapsedSecondsFunction(&MaskClock);
    const int width = 96, height = 64;
    headlessplayer::Launch(bundle.Path(), width, height);
    for (int i = 0; i < 3; ++i)
    {
        headlessplayer::Frame();
        s_MaskClock += 1.0 / 60.0;
    }
    // Every material had the stencil properties: no variant fell back to its base material.
    EXPECT_FALSE(log.Contains("doesn't have")) << "a material lacks a stencil property";
    struct Probe
    {
        const char* where;
        int x, y; // canvas pixels from the display's centre
        uint8_t rgb[3];
    };
    const Probe probes[] = {
        { "C where A, B and C meet", -11, 8, { 255, 0, 0 } },
        { "B inside A, above C", -11, 28, { 0, 255, 0 } },
        { "B inside D's rect, outside A", 6, 28, { 0, 0, 0 } },
        { "C and E inside A, left of B", -23, 0, { 0, 0, 0 } },
        { "C and E between the masks", 0, 0, { 0, 0, 0 } },
        { "E inside D", 16, 0, { 0, 0, 255 } },
        { "C and E inside A, below B (A's bit cleared after it)", -15, -15, { 0, 0, 0 } },
        { "hidden D below E", 16, -26, { 0, 0, 0 } },
        { "hidden A below C", -11, -26, { 0, 0, 0 } },
        { "G under its transparent mask", 40, 0, { 0, 0, 0 } },
    };
    for (const Probe& p : probes)
    {
        SCOPED_TRACE(p.where);
        const uint8_t* pixel = headlessplayer::GetDisplay().Pixel(width / 2 + p.x, height / 2 + p.y);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pixel[c], p.rgb[c], 2) << "channel " << c;
    }
    SetElapsedSecondsFunction(nullptr);
}

// Rect masks clip without the stencil: in canvas pixels from the display's centre, y up, the
// rect mask A (x -30..10, y -20..20) holds the green D (x -40..20, y -30..30) and then the rect
// mask B (x -10..30, y -10..20), which holds the red C (x -30..50, y -25..35). D shows only
// inside A; C only where A and B overlap, drawn over D there; outside A nothing shows, though B
// and C reach beyond it (A and B themselves are drawn black, as the clear colour).
TEST(HeadlessPlayerMasks, NestedRectMasksClipTheirGraphicsToWhereTheirRectsOverlap)
{
    HEADLESS_PLAYER_REQUIRE_RUN();
    headlessplayer::Bundle bundle;
    std::string error;
    {
        LogCapture quiet;
        ASSERT_TRUE(bundle.Build("camera \"Main Camera\" clear=solid background=0,0,0,1 depth=-1 position=0,0,-3 tag=MainCamera\n"
                                 "canvas UI mode=overlay\n"
                                 "rawimage A parent=UI rect=-30,-20,40,40 colour=0,0,0,1 mask=rect\n"
                                 "rawimage D parent=A rect=-30,-30,60,60 colour=0,1,0,1\n"
                                 "rawimage B parent=A rect=0,-10,40,30 colour=0,0,0,1 mask=rect\n"
                                 "rawimage C parent=B rect=-40,-30,80,60 colour=1,0,0,1\n",
                                 &error))
            << error;
    }
    SetElapsedSecondsFunction(&MaskClock);
    const int width = 96, height = 64;
    headlessplayer::Launch(bundle.Path(), width, height);
    for (int i = 0; i < 3; ++i)
    {
        headlessplayer::Frame();
        s_MaskClock += 1.0 / 60.0;
    }
    struct Probe
    {
        const char* where;
        int x, y; // canvas pixels from the display's centre
        uint8_t rgb[3];
    };
    const Probe probes[] = {
        { "C where A and B overlap", 0, 5, { 255, 0, 0 } },
        { "D inside A, left of B", -20, 0, { 0, 255, 0 } },
        { "D inside A, below B", 0, -15, { 0, 255, 0 } },
        { "C inside B, right of A", 20, 5, { 0, 0, 0 } },
        { "C above both", 0, 28, { 0, 0, 0 } },
        { "D left of A", -35, 0, { 0, 0, 0 } },
        { "D below A", -20, -25, { 0, 0, 0 } },
    };
    for (const Probe& p : probes)
    {
        SCOPED_TRACE(p.where);
        const uint8_t* pixel = headlessplayer::GetDisplay().Pixel(width / 2 + p.x, height / 2 + p.y);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pixel[c], p.rgb[c], 2) << "channel " << c;
    }
    SetElapsedSecondsFunction(nullptr);
}
