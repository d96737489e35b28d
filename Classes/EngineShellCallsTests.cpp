#include "Classes/OrvexAppController.h"

#include "Classes/UI/OrvexView.h"
#include "Platform/UIKit/Window.h"
#include "Runtime/Platform/iOS/TouchInput.h"

#include <gtest/gtest.h>

#include <vector>

namespace engineshellcallstests
{
int32_t ScreenWidth() { return 200; }
int32_t ScreenHeight() { return 400; }

// The shell's engine table as the Player has it, over a fresh touch table; restored after.
struct EngineCallsScope
{
    ShellEngine saved = GetShellEngine();
    EngineCallsScope()
    {
        ResetTouchInputForTests();
        TouchInputServices services;
        services.screenWidth = &ScreenWidth;
        services.screenHeight = &ScreenHeight;
        SetTouchInputServices(services);
        InstallEngineShellCalls();
    }
    ~EngineCallsScope()
    {
        GetShellEngine() = saved;
        ResetTouchInputForTests();
        SetTouchInputServices(TouchInputServices());
    }
};

uikit::Touch MakeTouch(int64_t id, uikit::TouchPhase phase, double x, double y)
{
    uikit::Touch t;
    t.identifier = id;
    t.phase = phase;
    t.x = t.previousX = x;
    t.y = t.previousY = y;
    t.timestamp = 1.0;
    return t;
}

std::vector<Touch> FrameTouches()
{
    ProcessTouchesForFrame();
    std::vector<Touch> out;
    for (int32_t i = 0; i < GetTouchCount(); ++i)
    {
        Touch t;
        if (GetTouchSnapshot(i, t))
            out.push_back(t);
    }
    return out;
}

TEST(EngineShellCalls, ViewTouchesReachTheEngineInScreenPixels)
{
    EngineCallsScope scope;
    OrvexView view(uikit::Rect{ 0, 0, 100, 200 });
    view.TouchesBegan({ MakeTouch(0, uikit::TouchPhase::Began, 25, 50) });
    const std::vector<Touch> touches = FrameTouches();
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].phase, kTouchBegan);
    // A quarter across and a quarter down the view: origin bottom-left, 200 x 400 pixels.
    EXPECT_FLOAT_EQ(touches[0].position[0], 50.0f);
    EXPECT_FLOAT_EQ(touches[0].position[1], 300.0f);
}

TEST(EngineShellCalls, AnotherFingerLiftingKeepsAHeldTouchAlive)
{
    // The engine cancels a touch that an event's full set leaves out, so the shell keeps
    // every held finger in each event, not only the ones that changed.
    EngineCallsScope scope;
    OrvexView view(uikit::Rect{ 0, 0, 100, 200 });
    view.TouchesBegan({ MakeTouch(0, uikit::TouchPhase::Began, 10, 10), MakeTouch(1, uikit::TouchPhase::Began, 90, 190) });
    FrameTouches();
    view.TouchesEnded({ MakeTouch(1, uikit::TouchPhase::Ended, 90, 190) });
    view.TouchesMoved({ MakeTouch(0, uikit::TouchPhase::Moved, 20, 10) });
    const std::vector<Touch> touches = FrameTouches();
    int ended = 0, moving = 0, cancelled = 0;
    for (const Touch& t : touches)
    {
        ended += t.phase == kTouchEnded;
        moving += t.phase == kTouchMoved;
        cancelled += t.phase == kTouchCanceled;
    }
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(moving, 1);
    EXPECT_EQ(cancelled, 0);
}
} // namespace engineshellcallstests
