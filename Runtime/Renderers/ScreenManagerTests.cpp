/*
 * Checks the ScreenManager base through two small subclasses: RecordingScreen writes the calls it
 * overrides into a list of strings, and PlainScreen adds nothing but a size, so the base defaults
 * show through. Most checks on RecordingScreen compare the entire list, so an extra, absent or
 * misplaced call fails the test. The last test works on the process-wide pointer instead and has
 * to leave it null for whatever runs after it.
 */
#include "Runtime/Renderers/ScreenManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace screenmanagerbasetests
{
// A platform of 800 x 600 at 50 Hz, fullscreen, that records what the base asks of it.
class RecordingScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 800; }
    int32_t GetHeight() const override { return 600; }
    // The 50 Hz can reach a result through this override alone, since the base version reports a
    // rate of 0.
    ScreenResolution GetCurrentResolution() const override { return ScreenResolution{ 800, 600, 50 }; }
    bool GetIsFullScreen() const override { return true; }
    bool SetResolutionImmediate(int32_t width, int32_t height, bool fullScreen, int32_t rate) override
    {
        calls.push_back("set " + std::to_string(width) + "x" + std::to_string(height) + (fullScreen ? " full " : " window ") + std::to_string(rate));
        // Refusing the change lets the tests show that the base reports the request as applied and
        // drops it whatever the platform answers.
        return false;
    }
    // The base call stores the four fields; without it ApplyPendingResolution would find nothing
    // pending. The log entry then also shows requests that the base makes itself, as
    // ReapplyResolution does.
    void RequestResolution(int32_t width, int32_t height, int32_t fullScreen, int32_t rate) override
    {
        ScreenManager::RequestResolution(width, height, fullScreen, rate);
        calls.push_back("request " + std::to_string(width) + "x" + std::to_string(height) + " " + std::to_string(fullScreen) + " " + std::to_string(rate));
    }
    void SetCursorLockMode(int32_t mode) override
    {
        calls.push_back("lock " + std::to_string(mode));
        lockMode = mode;
    }
    int32_t GetCursorLockMode() const override { return lockMode; }
    void ApplyCursorVisibility(bool visible) override { calls.push_back(visible ? "cursor shown" : "cursor hidden"); }
    void RequestOrientation(int32_t orientation) override
    {
        ScreenManager::RequestOrientation(orientation);
        calls.push_back("orientation " + std::to_string(orientation));
    }

    // Calls made while setting up a test land here too, so tests clear or trim the list before
    // they compare it.
    std::vector<std::string> calls;
    int32_t lockMode = 0;
};

// The base alone, with only the size a platform must give.
class PlainScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 320; }
    int32_t GetHeight() const override { return 480; }
};
} // namespace screenmanagerbasetests

using namespace screenmanagerbasetests;

TEST(ScreenManager, ARequestKeepsWhatItDoesNotSet)
{
    struct Case
    {
        const char* name;
        int32_t width, height, fullScreen, rate;
        const char* applied;
    };
    // In the first row the height 700 is kept, the width 800 comes from GetWidth, the rate 50 from
    // GetCurrentResolution and the fullscreen state from GetIsFullScreen.
    const Case cases[] = {
        { "only the height", -1, 700, -1, -1, "set 800x700 full 50" },
        { "only the width, windowed", 1024, -1, 0, -1, "set 1024x600 window 50" },
        { "fullscreen values other than 1 are windowed", -1, -1, 2, -1, "set 800x600 window 50" },
        { "only the rate", -1, -1, -1, 30, "set 800x600 full 30" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingScreen screen;
        screen.RequestResolution(c.width, c.height, c.fullScreen, c.rate);
        // The request above logged itself; clearing leaves the platform call as the sole entry to
        // compare.
        screen.calls.clear();
        EXPECT_TRUE(screen.ApplyPendingResolution()) << "applied although the platform refused it";
        EXPECT_EQ(screen.calls, std::vector<std::string>{ c.applied });
        EXPECT_FALSE(screen.ApplyPendingResolution()) << "the request is dropped once applied";
    }
}

TEST(ScreenManager, TheSecondRequestOfAFrameWinsAndReapplyingRequestsTheCurrentValues)
{
    RecordingScreen screen;
    EXPECT_FALSE(screen.ApplyPendingResolution()) << "nothing requested";
    screen.RequestResolution(640, 480, 1, 60);
    // This overwrites the four fields, -1 included, so nothing of 640 x 480 at 60 survives.
    // Reapplying then resolves -1, 400, -1, -1 to 800 x 400, fullscreen 1, rate 50.
    screen.RequestResolution(-1, 400, -1, -1);
    screen.ReapplyResolution();
    // Drops the entries of the two direct requests and keeps the one that ReapplyResolution made.
    screen.calls.erase(screen.calls.begin(), screen.calls.begin() + 2);
    EXPECT_EQ(screen.calls, std::vector<std::string>{ "request 800x400 1 50" });
    screen.calls.clear();
    EXPECT_TRUE(screen.ApplyPendingResolution());
    EXPECT_EQ(screen.calls, std::vector<std::string>{ "set 800x400 full 50" });
}

TEST(ScreenManager, BaseDefaults)
{
    PlainScreen screen;
    EXPECT_EQ(screen.GetSleepTimeout(), -1);
    EXPECT_FALSE(screen.GetIsFullScreen());
    EXPECT_FALSE(screen.SetResolutionImmediate(1, 2, true, 3));
    EXPECT_EQ(screen.GetScreenOrientation(), kPortrait);
    screen.SetScreenOrientation(kLandscapeLeft);
    EXPECT_EQ(screen.GetScreenOrientation(), kLandscapeLeft);
    EXPECT_TRUE(screen.GetResolutions().empty());
    const PackedScreenResolution packed = screen.GetCurrentResolutionPacked();
    EXPECT_EQ(packed.size, (uint64_t{ 480 } << 32) | 320u);
    EXPECT_EQ(packed.refreshRate, 0u);
    // The mask goes from 0 to 4, then to 5, and clearing bit 4 leaves 1.
    screen.SetAllowedOrientation(4, true);
    screen.SetAllowedOrientation(1, true);
    screen.SetAllowedOrientation(4, false);
    EXPECT_EQ(screen.GetAutoRotationMask(), 1u);
}

TEST(ScreenManager, CursorLockAndVisibility)
{
    RecordingScreen screen;
    screen.SetLockCursor(true);
    EXPECT_TRUE(screen.calls.empty()) << "allowing the lock leaves the lock state alone";
    EXPECT_TRUE(screen.GetAllowCursorLock());
    // Written straight to the field so that no "lock 1" entry appears in the list compared below.
    screen.lockMode = 1;
    screen.UpdateCursorInsideWindow(true);
    EXPECT_TRUE(screen.IsPointerInside());
    screen.SetLockCursor(false);
    EXPECT_FALSE(screen.GetAllowCursorLock());
    // The cursor is shown although the pointer is now outside: visibility follows the lock mode,
    // which SetLockCursor(false) has just set back to 0.
    screen.UpdateCursorInsideWindow(false);
    // The extra parentheses keep the preprocessor from splitting the braced list into several
    // macro arguments at its commas.
    EXPECT_EQ(screen.calls, (std::vector<std::string>{ "cursor hidden", "lock 0", "cursor shown" }));
    EXPECT_FALSE(screen.IsPointerInside());
}

TEST(ScreenManager, DefaultOrientationSettingsBecomeRequests)
{
    struct Case
    {
        int32_t setting;
        int32_t requested; // 0: none
    };
    // The landscape settings are crossed: 2 is orientation 4, 3 is 3.
    const Case cases[] = { { 0, kPortrait }, { 1, kPortraitUpsideDown }, { 2, kLandscapeRight }, { 3, kLandscapeLeft }, { 4, 0 }, { 7, 0 }, { -1, 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.setting);
        RecordingScreen screen;
        screen.RequestDefaultOrientation(c.setting);
        // For settings 4, 7 and -1 the list must stay empty, which shows that RequestOrientation
        // was not called at all, not merely called with 0.
        const std::vector<std::string> expected = c.requested != 0 ? std::vector<std::string>{ "orientation " + std::to_string(c.requested) } : std::vector<std::string>{};
        EXPECT_EQ(screen.calls, expected);
        EXPECT_EQ(screen.GetRequestedOrientationField(), c.requested);
    }
}

TEST(ScreenManager, TheGlobalIsNullBeforeStartAndAfterShutdown)
{
    ScreenManager* previous = GetScreenManagerPtr();
    // Going on would make SetScreenManager delete a manager that this test does not own.
    if (previous != nullptr)
        GTEST_SKIP() << "another test left a screen manager";
    // Ownership passes to the global, so the test itself has no delete; DestroyScreenManager frees
    // the object.
    SetScreenManager(new PlainScreen());
    ASSERT_NE(GetScreenManagerPtr(), nullptr);
    EXPECT_EQ(GetScreenManagerPtr()->GetWidth(), 320);
    DestroyScreenManager();
    EXPECT_EQ(GetScreenManagerPtr(), nullptr);
    DestroyScreenManager();
    EXPECT_EQ(GetScreenManagerPtr(), nullptr) << "a second shutdown finds nothing";
}
