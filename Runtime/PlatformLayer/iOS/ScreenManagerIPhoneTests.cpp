/*
 * Checks the screen state through both of its doors: the C functions the shell calls and the
 * ScreenManager interface the engine uses. Most tests hold a ScreenScope, which resets the
 * process-wide state and installs a fresh manager, then issue requests and size reports in the
 * order a running shell would. The last test needs no manager and covers the memory figures and
 * the operating-system text.
 */
#include "Runtime/PlatformLayer/iOS/ScreenManagerIPhone.h"

#include "Runtime/PlatformLayer/iOS/TouchInput.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

namespace screenmanagertests
{
// Resets on entry as well as on exit, so a test neither inherits state from an earlier one nor
// leaves its manager behind.
struct ScreenScope
{
    ScreenScope()
    {
        ResetScreenStateForTests();
        CreateScreenManager();
    }
    ~ScreenScope() { ResetScreenStateForTests(); }
    ScreenManager& Screen() { return *GetScreenManagerPtr(); }
};
} // namespace screenmanagertests

using namespace screenmanagertests;

TEST(ScreenManagerIPhone, ReportedSizeFixesTheOrientation)
{
    struct Case
    {
        int width, height, orientation;
        int expected;
    };
    // The first four rows contradict their size and are turned, the next two already agree and
    // pass unchanged, and the unknown orientation comes back as 0.
    const Case cases[] = {
        { 1024, 768, kPortrait, kLandscapeLeft },   { 1024, 768, kPortraitUpsideDown, kLandscapeRight },
        { 768, 1024, kLandscapeRight, kPortrait },  { 768, 1024, kLandscapeLeft, kPortraitUpsideDown },
        { 768, 1024, kPortrait, kPortrait },        { 1024, 768, kLandscapeLeft, kLandscapeLeft },
        { 1024, 768, kOrientationUnknown, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " o" << c.orientation);
        // A new scope for each row, so that no row can pass on the orientation stored by the one
        // before.
        ScreenScope scope;
        EXPECT_EQ(EngineUpdateScreenSize(c.width, c.height, c.orientation), c.expected);
        EXPECT_EQ(GetScreenStateIPhone().orientation, c.expected);
    }
}

// Walks one request through its whole life: made in portrait, turned by an orientation request,
// cleared, applied, and finally reported back by the shell.
TEST(ScreenManagerIPhone, RequestedResolutionFollowsTheOrientation)
{
    ScreenScope scope;
    EngineUpdateScreenSize(768, 1024, kPortrait);
    int w = 0, h = 0;
    EngineGetRequestedResolution(&w, &h);
    EXPECT_EQ(w, 768) << "without a request: the current size";
    EXPECT_EQ(h, 1024);

    scope.Screen().RequestResolution(1024, 768, true, 60);
    EngineGetRequestedResolution(&w, &h);
    EXPECT_EQ(w, 768) << "a landscape request while portrait is turned";
    EXPECT_EQ(h, 1024);

    // The stored request, 768 by 1024 by now, is swapped back to 1024 by 768 because landscape
    // needs the wider side across.
    scope.Screen().RequestOrientation(kLandscapeRight);
    EngineGetRequestedResolution(&w, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    EXPECT_TRUE(EngineOrientationChangeRequested());
    EXPECT_EQ(EngineRequestedOrientation(), kLandscapeRight);
    EXPECT_FALSE(EngineAutoRotationRequested());
    EngineClearOrientationRequest();
    EXPECT_FALSE(EngineOrientationChangeRequested());
    EXPECT_EQ(EngineRequestedOrientation(), kPortrait) << "the current one once cleared";

    // The base class holds the resolution request as pending until it is applied, so a second call
    // finds nothing to do.
    EXPECT_TRUE(scope.Screen().ApplyPendingResolution());
    EXPECT_FALSE(scope.Screen().ApplyPendingResolution()) << "applied once";
    EXPECT_EQ(EngineUpdateScreenSize(1024, 768, kLandscapeRight), kLandscapeRight);
    // The width and height come from the request, which EngineUpdateScreenSize prefers over the
    // reported size; here the two agree.
    EXPECT_EQ(scope.Screen().GetWidth(), 1024);
    EXPECT_EQ(scope.Screen().GetHeight(), 768);
}

// The device query's screen sleep and the screen manager's sleep timeout are one flag.
TEST(ScreenManagerIPhone, ScreenSleepAndTheSleepTimeoutShareTheIdleTimerFlag)
{
    ScreenScope scope;
    struct Case
    {
        bool viaTimeout;
        int32_t timeout;
        bool sleepEnabled;
    };
    // Each row flips the flag left by the row before, beginning from sleep allowed, so a setter
    // that did nothing would fail. The timeout is ignored in rows that do not go through it.
    const Case cases[] = { { false, 0, false }, { true, 30, true }, { true, -1, false }, { false, 0, true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.viaTimeout << " " << c.timeout << " " << c.sleepEnabled);
        if (c.viaTimeout)
            scope.Screen().SetSleepTimeout(c.timeout);
        else
            SetScreenSleepEnabled(c.sleepEnabled);
        EXPECT_EQ(IsScreenSleepEnabled(), c.sleepEnabled);
        EXPECT_EQ(IsIdleTimerDisabled(), !c.sleepEnabled);
        EXPECT_EQ(scope.Screen().GetSleepTimeout(), c.sleepEnabled ? 15 : -1);
    }
}

TEST(ScreenManagerIPhone, SleepTimeoutAndOrientationMaskAndRefusedSetter)
{
    ScreenScope scope;
    EXPECT_EQ(scope.Screen().GetSleepTimeout(), 15);
    scope.Screen().SetSleepTimeout(-1);
    EXPECT_EQ(scope.Screen().GetSleepTimeout(), -1);
    EXPECT_TRUE(IsIdleTimerDisabled());
    scope.Screen().SetSleepTimeout(30);
    EXPECT_EQ(scope.Screen().GetSleepTimeout(), 15);

    // Allows portrait and landscape right only, giving the mask 1 | 8, and picks automatic
    // rotation with the final 4.
    ApplyStartupOrientation(true, false, true, false, 4);
    EXPECT_TRUE(EngineIsOrientationEnabled(kPortrait));
    EXPECT_FALSE(EngineIsOrientationEnabled(kPortraitUpsideDown));
    EXPECT_FALSE(EngineIsOrientationEnabled(kLandscapeLeft));
    EXPECT_TRUE(EngineIsOrientationEnabled(kLandscapeRight));
    // Orientations start at 1, so 0 is out of range and refused before the mask is looked at.
    EXPECT_FALSE(EngineIsOrientationEnabled(0));
    EXPECT_TRUE(EngineAutoRotationRequested()) << "default orientation 4 asks for automatic rotation";
    EXPECT_EQ(EngineRequestedOrientation(), kAutoRotation);

    ConsoleCapture console;
    // Sets a known current orientation first, so the check after the refused setter can show that
    // it did not move.
    EngineUpdateScreenSize(768, 1024, kPortrait);
    scope.Screen().SetScreenOrientation(kLandscapeLeft);
    EXPECT_EQ(console.Text(), "DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
    EXPECT_EQ(scope.Screen().GetScreenOrientation(), kPortrait);
}

TEST(SystemInformation, MemoryAndGraphicsEstimates)
{
    struct Case
    {
        const char* meminfo;
        int64_t kb;
    };
    // A normal text, one without the label, and one with the label but no number; the last two
    // must both give -1.
    const Case cases[] = {
        { "MemTotal:       16384000 kB\nMemFree: 1 kB\n", 16384000 },
        { "MemFree: 1 kB\n", -1 },
        { "MemTotal: kB\n", -1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.meminfo);
        EXPECT_EQ(ParseMemTotalKB(c.meminfo), c.kb);
    }
    const int32_t mb = GetSystemMemoryMB();
    EXPECT_GT(mb, 0);
    const int32_t estimate = GetGraphicsMemoryEstimateMB();
    // Holds because the estimate is a quarter of a power of two that is at least the memory size:
    // 16000 MB gives 4096, and four times that is 16384.
    EXPECT_GE(estimate * 4, mb) << "a quarter of the next power of two";
    // A power of two has a single bit set, so clearing its lowest bit leaves 0, as in 4096 & 4095.
    EXPECT_EQ(estimate & (estimate - 1), 0);
    EXPECT_FALSE(GetOperatingSystemText().empty());
}
