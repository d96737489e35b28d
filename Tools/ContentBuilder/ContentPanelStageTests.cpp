// The game's UI framework through the whole player: content with an overlay canvas and the panel
// stage (the message hub, a button with its event source, a receiver, and a panel registered with
// the UI manager whose presets play through the tween kit), run in-process on a 64 x 64 display,
// touched as the shell's view touches it, the frames read back.
#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Platform/EAGL/EAGL.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Testing/LogCapture.h"
#include "Tools/ContentBuilder/Testing/HeadlessPlayer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace contentpanelstagetests
{
double s_Clock = 1.0;
double Clock() { return s_Clock; }
constexpr double kFrameSeconds = 1.0 / 60.0;

void Frames(int count)
{
    for (int i = 0; i < count; ++i)
    {
        headlessplayer::Frame();
        s_Clock += kFrameSeconds;
    }
}

std::vector<std::string> HookNames(const ContentPanelState& state)
{
    std::vector<std::string> names;
    for (const ContentPanelState::Hook& hook : state.hooks)
        names.push_back(hook.name);
    return names;
}

// Frames until the view has that many hooks (at most two seconds of them); the hooks then.
std::vector<std::string> FramesUntilHooks(size_t count)
{
    for (int i = 0; i < 120 && GetContentPanelState().hooks.size() < count; ++i)
        Frames(1);
    return HookNames(GetContentPanelState());
}

std::string PixelText(const uint8_t* p) { return std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]); }

bool Near(const uint8_t* pixel, const float (&expected)[4])
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(pixel[i]) - int(expected[i] * 255.0f + 0.5f)) > 2)
            return false;
    return true;
}

// The view's rect on the display: the canvas's centre (32, 32) plus its offset, its size about it.
struct PixelRect
{
    int x0, y0, x1, y1; // inclusive low, exclusive high
};
PixelRect ViewRect()
{
    const int x0 = 32 + int(kContentPanelStageViewOffset[0] - kContentPanelStageViewSize[0] / 2);
    const int y0 = 32 + int(kContentPanelStageViewOffset[1] - kContentPanelStageViewSize[1] / 2);
    return PixelRect{ x0, y0, x0 + int(kContentPanelStageViewSize[0]), y0 + int(kContentPanelStageViewSize[1]) };
}

// How many pixels of the rect show the colour, and the first that does not.
int PixelsShowing(const PixelRect& r, const float (&colour)[4], std::string* firstOther)
{
    int showing = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x)
        {
            const uint8_t* pixel = headlessplayer::GetDisplay().Pixel(x, y);
            if (Near(pixel, colour))
                ++showing;
            else if (firstOther->empty())
                *firstOther = "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + PixelText(pixel);
        }
    return showing;
}
} // namespace contentpanelstagetests

// Qualified: the neighbouring player tests share names like Frames inside one jumbo file.
namespace pst = contentpanelstagetests;

// A tap on the button reaches the receiver as the button's named message, once; the receiver opens
// the panel through the UI manager: the view loads, OnShow comes at once, OnShown when the open
// preset's duration has passed, and the view's image fills its rect in the frame while the clear
// colour stays around it; closing calls OnHide, then OnHidden after the close preset's duration,
// and the frame after no longer shows the view.
TEST(HeadlessPlayerPanel, AButtonMessageOpensThePanelThroughItsPresetAndClosingHidesIt)
{
    HEADLESS_PLAYER_REQUIRE_RUN();
    headlessplayer::Bundle bundle;
    std::string error;
    {
        LogCapture quiet;
        ASSERT_TRUE(bundle.Build(std::string("camera \"Main Camera\" clear=solid background=0,0,0,1 depth=-1 position=0,0,-3 tag=MainCamera\n"
                                             "canvas \"") + kContentPanelStageCanvasName + "\" mode=overlay\n"
                                             "script \"Stage\" class=" + kContentPanelStageClassName + "\n",
                                 &error))
            << error;
    }
    LogCapture log;
    SetElapsedSecondsFunction(&pst::Clock);
    headlessplayer::Launch(bundle.Path());
    pst::Frames(3);
    const ContentPanelState start = GetContentPanelState();
    ASSERT_TRUE(start.started) << "the stage did not start";
    EXPECT_EQ(start.panelState, 0) << "the panel loads no view before it opens";
    EXPECT_TRUE(start.messages.empty());
    const float black[4] = { 0, 0, 0, 1 };
    const pst::PixelRect view = pst::ViewRect();
    const int area = (view.x1 - view.x0) * (view.y1 - view.y0);
    std::string other;
    EXPECT_EQ(pst::PixelsShowing(view, black, &other), area) << "before the open the view's rect shows " << other;

    // The button's centre: the canvas's centre plus its offset.
    const float button[2] = { 32 + kContentPanelStageButtonOffset[0], 32 + kContentPanelStageButtonOffset[1] };
    headlessplayer::Touch(button[0], button[1], kTouchBegan);
    pst::Frames(1);
    headlessplayer::Touch(button[0], button[1], kTouchEnded);
    pst::Frames(1);
    const ContentPanelState clicked = GetContentPanelState();
    EXPECT_EQ(clicked.messages, std::vector<std::string>{ std::string(kContentPanelStagePrefix) + GameLiterals::UIFramework::kControlChangedSuffix });
    EXPECT_EQ(clicked.panelState, 2) << "the panel opens in the click's frame";
    EXPECT_NE(clicked.viewID, 0) << "the view loads as the panel opens";
    // The open routine plays the preset at its next step (after the open delay, here none).
    pst::Frames(1);
    const ContentPanelState opened = GetContentPanelState();
    std::string logged;
    for (const CapturedLog& entry : log.Entries())
        logged += entry.message + "\n";
    ASSERT_EQ(pst::HookNames(opened), std::vector<std::string>{ "OnShow" }) << logged;
    EXPECT_EQ(opened.panelState, 2) << "opening while the preset plays";
    EXPECT_TRUE(opened.viewActive);
    // The view starts at half its size about its centre, and the open preset grows it.
    pst::Frames(1);
    const int centre[2] = { (view.x0 + view.x1) / 2, (view.y0 + view.y1) / 2 };
    EXPECT_TRUE(pst::Near(headlessplayer::GetDisplay().Pixel(centre[0], centre[1]), kContentPanelStageViewColour))
        << "the opening view's centre shows " << pst::PixelText(headlessplayer::GetDisplay().Pixel(centre[0], centre[1]));
    EXPECT_TRUE(pst::Near(headlessplayer::GetDisplay().Pixel(view.x0, view.y0), black)) << "the preset has not grown the view yet";

    ASSERT_EQ(pst::FramesUntilHooks(2), (std::vector<std::string>{ "OnShow", "OnShown" }));
    const ContentPanelState shown = GetContentPanelState();
    const float openTook = shown.hooks[1].time - shown.hooks[0].time;
    EXPECT_GE(openTook, kContentPanelStagePresetSeconds - 1e-3f) << "OnShown came before the open preset's duration";
    EXPECT_LE(openTook, kContentPanelStagePresetSeconds + 3 * pst::kFrameSeconds);
    EXPECT_EQ(shown.panelState, 3);
    pst::Frames(1);
    other.clear();
    EXPECT_EQ(pst::PixelsShowing(view, kContentPanelStageViewColour, &other), area) << "the open view's rect shows " << other;
    // One pixel out on each side is the clear colour: the image fills its rect, no more.
    for (const pst::PixelRect& edge : { pst::PixelRect{ view.x0 - 1, view.y0, view.x0, view.y1 }, pst::PixelRect{ view.x1, view.y0, view.x1 + 1, view.y1 },
                                        pst::PixelRect{ view.x0, view.y0 - 1, view.x1, view.y0 }, pst::PixelRect{ view.x0, view.y1, view.x1, view.y1 + 1 } })
    {
        other.clear();
        EXPECT_EQ(pst::PixelsShowing(edge, black, &other), (edge.x1 - edge.x0) * (edge.y1 - edge.y0)) << "outside the view: " << other;
    }

    ASSERT_TRUE(CloseContentPanelStage());
    pst::Frames(1);
    EXPECT_EQ(pst::HookNames(GetContentPanelState()), (std::vector<std::string>{ "OnShow", "OnShown", "OnHide" }));
    ASSERT_EQ(pst::FramesUntilHooks(4), (std::vector<std::string>{ "OnShow", "OnShown", "OnHide", "OnHidden" }));
    const ContentPanelState hidden = GetContentPanelState();
    const float closeTook = hidden.hooks[3].time - hidden.hooks[2].time;
    EXPECT_GE(closeTook, kContentPanelStagePresetSeconds - pst::kFrameSeconds - 1e-3f) << "OnHidden came before the close preset's duration";
    EXPECT_LE(closeTook, kContentPanelStagePresetSeconds + 3 * pst::kFrameSeconds);
    EXPECT_EQ(hidden.panelState, 5);
    EXPECT_FALSE(hidden.viewActive);
    pst::Frames(1);
    other.clear();
    EXPECT_EQ(pst::PixelsShowing(view, black, &other), area) << "after the close the view's rect shows " << other;
    EXPECT_EQ(GetContentPanelState().messages.size(), 1u) << "nothing else reached the receiver";
}
