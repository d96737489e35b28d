// The immediate-mode GUI through the whole player: content with the game's GUI button stage (a
// GUI.Button whose normal background is a 1 x 1 red texture, drawn in OnGUI over the whole
// 64 x 64 display), run in-process; its press and release queued as the platform queues GUI
// events.
#include "Content/Scripts/ContentScripts.h"
#include "Platform/EAGL/EAGL.h"
#include "Runtime/PlayerLoop/InputEvents.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Testing/LogCapture.h"
#include "Tools/ContentBuilder/Testing/HeadlessPlayer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace contentguibuttontests
{
double s_GUIButtonClock = 1.0;
double GUIButtonClock() { return s_GUIButtonClock; }

void GUIButtonFrames(int count)
{
    for (int i = 0; i < count; ++i)
    {
        headlessplayer::Frame();
        s_GUIButtonClock += 1.0 / 60.0;
    }
}

// A GUI mouse event at a point of the display, y down from its top (GUI coordinates).
void QueueGUIMouse(int64_t type, float x, float y)
{
    GUIEvent event(0);
    event.type = type;
    event.mousePosition = Vector2f(x, y);
    event.button = 0;
    event.clickCount = 1;
    GetGUIEventQueue().Push(event);
}

std::string GUIButtonPixelText(const uint8_t* p) { return std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]); }

bool IsGUIButtonColour(const uint8_t* p)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(p[i]) - int(kContentGUIButtonColour[i] * 255.0f + 0.5f)) > 2)
            return false;
    return true;
}
} // namespace contentguibuttontests

using namespace contentguibuttontests;

// The button shows its background's red over the display; a press and a release at its centre
// click it once, in the release frame, and nothing more comes of later frames.
TEST(HeadlessPlayerGUIButton, TheOnGUIButtonShowsItsBackgroundAndAPressAndReleaseClickItOnce)
{
    HEADLESS_PLAYER_REQUIRE_RUN();
    headlessplayer::Bundle bundle;
    std::string error;
    {
        LogCapture quiet;
        ASSERT_TRUE(bundle.Build(std::string("camera \"Main Camera\" clear=solid background=0,0,0,1 depth=-1 position=0,0,-3 tag=MainCamera\n"
                                             "script \"GUI\" class=") +
                                     kContentGUIButtonStageClassName + " left=0 top=0\n",
                                 &error))
            << error;
    }
    LogCapture log;
    SetElapsedSecondsFunction(&GUIButtonClock);
    headlessplayer::Launch(bundle.Path());
    GUIButtonFrames(3);
    const ContentGUIButtonState start = GetContentGUIButtonState();
    EXPECT_GT(start.repaints, 0) << "OnGUI ran no repaint";
    EXPECT_EQ(0, start.clicks);
    const uint8_t* centre = headlessplayer::GetDisplay().Pixel(32, 32);
    EXPECT_TRUE(IsGUIButtonColour(centre)) << "the button's centre shows " << GUIButtonPixelText(centre);

    QueueGUIMouse(kGUIEventMouseDown, 32.0f, 32.0f);
    GUIButtonFrames(1);
    EXPECT_EQ(0, GetContentGUIButtonState().clicks) << "a press alone clicks nothing";
    QueueGUIMouse(kGUIEventMouseUp, 32.0f, 32.0f);
    GUIButtonFrames(1);
    const ContentGUIButtonState released = GetContentGUIButtonState();
    EXPECT_EQ(1, released.clicks) << "the click comes in the release frame";
    GUIButtonFrames(2);
    EXPECT_EQ(1, GetContentGUIButtonState().clicks);
    EXPECT_EQ(released.lastClickFrame, GetContentGUIButtonState().lastClickFrame);
    EXPECT_FALSE(log.Contains("Exception")) << "no script exception";
}

// A group clips what is drawn in it at its edge, the caption's text as well as the background:
// the button (its upper left at 4, 28) reaches below the group's bottom edge at 40, and nothing
// of it shows there, while its red and its white caption show above that edge.
TEST(HeadlessPlayerGUIButton, AGroupClipsTheButtonsBackgroundAndCaptionAtItsEdge)
{
    HEADLESS_PLAYER_REQUIRE_RUN();
    headlessplayer::Bundle bundle;
    std::string error;
    {
        LogCapture quiet;
        ASSERT_TRUE(bundle.Build(std::string("camera \"Main Camera\" clear=solid background=0,0,0,1 depth=-1 position=0,0,-3 tag=MainCamera\n"
                                             "script \"GUI\" class=") +
                                     kContentGUIButtonStageClassName + " left=4 top=28 clipWidth=64 clipHeight=40\n",
                                 &error))
            << error;
    }
    LogCapture log;
    SetElapsedSecondsFunction(&GUIButtonClock);
    headlessplayer::Launch(bundle.Path());
    GUIButtonFrames(3);
    const auto& display = headlessplayer::GetDisplay();
    // Rows counted from the top, as GUI coordinates run; the read-back image starts at the bottom.
    int redAbove = 0, whiteAbove = 0, litBelow = 0;
    for (int y = 0; y < display.height; ++y)
        for (int x = 0; x < display.width; ++x)
        {
            const uint8_t* p = display.Pixel(x, display.height - 1 - y);
            const bool white = p[0] > 180 && p[1] > 180 && p[2] > 180;
            const bool lit = p[0] > 40 || p[1] > 40 || p[2] > 40;
            if (y < 40)
            {
                redAbove += IsGUIButtonColour(p) ? 1 : 0;
                whiteAbove += white ? 1 : 0;
            }
            else if (lit)
            {
                ++litBelow;
                if (litBelow == 1)
                    ADD_FAILURE() << "row " << y << " column " << x << " shows " << GUIButtonPixelText(p) << " below the group";
            }
        }
    EXPECT_GT(redAbove, 0) << "the button's background shows in the group";
    EXPECT_GT(whiteAbove, 0) << "the caption shows in the group";
    EXPECT_EQ(0, litBelow) << "nothing shows below the group's edge";
    EXPECT_FALSE(log.Contains("Exception")) << "no script exception";
}
