/*
 * Runs whole frames of the player loop over the core slots and compares the recorded events with
 * an expected order. CoreLoop puts real managers, a fake clock and recording services into the
 * process-wide tables, and hands the saved tables back in its destructor. Its constructor also
 * resets the shared flags, so a test changes them after building it, then calls Frame and reads
 * s_Events.
 */
#include "Runtime/PlayerLoop/CorePlayerLoop.h"

#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/PlayerLoop/DelayedCallManager.h"
#include "Runtime/PlayerLoop/InputManager.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/PlayerLoop/TimeManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreloopTests
{
double s_CoreClock = 0.0;
std::vector<std::string> s_Events;
bool s_FrameValid = true;
bool s_ApplyResize = false;

// The core slots over real managers on a fake clock, with recording services.
struct CoreLoop
{
    // The comma expression for time installs the fake clock and sets it to 1.0 before TimeManager
    // is constructed, so no real time can enter it.
    CoreLoop()
        : saved(GetPlayerLoopCallbacks()), savedServices(GetPlayerLoopServices()), savedPlayer(GetPlayerServices()),
          time((SetElapsedSecondsFunction([] { return s_CoreClock; }), s_CoreClock = 1.0, kMemDefault)), calls(kMemDefault),
          input(kMemDefault)
    {
        time.ResetToDefaults();
        SetGameManager(kTimeManagerSlot, &time);
        SetGameManager(kDelayedCallManagerSlot, &calls);
        SetGameManager(kInputManagerSlot, &input);
        // Registration stores just the core slots, so entries that other subsystems left in the
        // table would otherwise run in the test frames too.
        GetPlayerLoopCallbacks().Clear();
        RegisterCorePlayerLoopCallbacks();
        GetPlayerLoopCallbacks()[kPlayerLoopMemoryFrameMaintenance] = nullptr; // the process's allocators are not ours here
        PlayerLoopServices services;
        services.isFrameValid = [] { return s_FrameValid; };
        // Both present functions record the same word; a test tells the present at validation from
        // the one ending the frame by its place in the list.
        services.presentFrame = [] { s_Events.push_back("present"); };
        // The player's end of the frame, over a present that is recorded.
        services.endFrameAndPresent = [](int32_t mode) { PresentIfRequested(mode); };
        PlayerServices player;
        player.presentFrame = [] { s_Events.push_back("present"); };
        SetPlayerServices(player);
        services.renderFrame = [] { s_Events.push_back("render"); };
        services.applyPendingScreenSize = [] { return s_ApplyResize; };
        services.resetFrameStats = [] { s_Events.push_back("reset stats"); };
        SetPlayerLoopServices(services);
        SetIsRenderingFrame(true);
        SetPresentRequested(true);
        SetFramePendingPresent(true);
        s_Events.clear();
        s_FrameValid = true;
        s_ApplyResize = false;
    }
    ~CoreLoop()
    {
        calls.ClearAll();
        GetPlayerLoopCallbacks() = saved;
        SetPlayerLoopServices(savedServices);
        SetPlayerServices(savedPlayer);
        SetGameManager(kTimeManagerSlot, nullptr);
        SetGameManager(kDelayedCallManagerSlot, nullptr);
        SetGameManager(kInputManagerSlot, nullptr);
        SetElapsedSecondsFunction(nullptr);
        SetIsRenderingFrame(true);
    }
    void Frame(double seconds)
    {
        // The clock moves first, so this frame already sees the added time; Frame(0.0) runs a
        // frame in which no time passes.
        s_CoreClock += seconds;
        PlayerLoop();
    }

    PlayerLoopCallbacks saved;
    PlayerLoopServices savedServices;
    PlayerServices savedPlayer;
    TimeManager time;
    DelayedCallManager calls;
    InputManager input;
};

struct LoopObject
{
    // Delayed calls find their object by instance ID, so it needs one before anything can be
    // scheduled for it.
    LoopObject() : object(ORVEX_NEW(GlobalGameManager, kMemBaseObject)(kMemBaseObject)) { Object::AssignNewInstanceID(object); }
    ~LoopObject() { Object::DestroyAndFree(object); }
    Object* object;
};

int32_t NoteMode(Object*, void* userData)
{
    s_Events.push_back(static_cast<const char*>(userData));
    return 0;
}

TEST(CorePlayerLoop, DelayedCallsRunInTheSlotsOfTheirModes)
{
    CoreLoop loop;
    loop.Frame(0.0);
    loop.Frame(0.01);
    LoopObject object;
    struct Case
    {
        int32_t mode;
        const char* name;
    };
    const Case kCases[] = { { 0x4, "before fixed" }, { 0x1, "fixed" }, { 0x2, "after update" }, { 0x20, "end of frame" } };
    // A delay of -1 puts the due time one second behind the clock the mode counts from, so the
    // mode mask decides where the entry runs. The repeat rate of 0 makes it a one-shot.
    for (const Case& c : kCases)
        loop.calls.CallDelayed(&NoteMode, object.object->GetInstanceID(), const_cast<char*>(c.name), nullptr, c.mode, -1.0f, 0.0f);
    s_Events.clear();
    loop.Frame(0.05); // two fixed steps are due; the one-shot entry runs in the first
    const std::vector<std::string> expected = { "before fixed", "fixed", "after update", "render", "end of frame", "present", "reset stats" };
    EXPECT_EQ(expected, s_Events);
}

TEST(CorePlayerLoop, PresentFollowsTheDeviceAndTheScreenRequests)
{
    struct Case
    {
        bool frameValid;
        bool presentRequested;
        bool rendering;
        std::vector<std::string> events;
    };
    // The first case presents without a request; the last has a request but does not render, so no
    // present is recorded.
    const Case kCases[] = {
        { true, false, true, { "render", "present", "reset stats" } },
        // The device refuses: the pending frame is presented at validation, a requested
        // present still happens, the statistics reset before the frame.
        { false, true, true, { "present", "reset stats", "render", "present" } },
        { false, false, true, { "present", "reset stats", "render" } },
        { true, true, false, { "reset stats" } },
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.frameValid << c.presentRequested << c.rendering);
        CoreLoop loop;
        s_FrameValid = c.frameValid;
        SetPresentRequested(c.presentRequested);
        SetIsRenderingFrame(c.rendering);
        loop.Frame(0.0);
        EXPECT_EQ(c.events, s_Events);
        // A rendered frame must use up the request; when nothing renders, the flag is not checked.
        EXPECT_FALSE(c.rendering ? IsPresentRequested() : false);
    }
}

TEST(CorePlayerLoop, ScreenResizeRequestsAPresent)
{
    CoreLoop loop;
    s_ApplyResize = true;
    SetPresentRequested(false);
    loop.Frame(0.0);
    // A rendered frame uses up a request made beforehand, so one still set here was made by the
    // resize for a later present.
    EXPECT_TRUE(IsPresentRequested());
    EXPECT_FALSE(IsFramePendingPresent());
}

TEST(CorePlayerLoop, InputIsUpdatedClearedAndResetOnRequest)
{
    CoreLoop loop;
    loop.Frame(0.0);
    loop.Frame(0.01);
    loop.input.SetKeyState(InputManager::GetKeyCode("right"), true);
    loop.Frame(0.1);
    // 0.3 after a frame of 0.1 seconds is a climb of 3 units per second from rest.
    EXPECT_NEAR(0.3f, loop.input.GetAxis("Horizontal"), 1e-5);
    EXPECT_FALSE(loop.input.AnyKeyDown()); // cleared at the end of the frame
    EXPECT_TRUE(loop.input.GetKey(InputManager::GetKeyCode("right")));

    // A reset requested during the frame (after slot 49) resets at slot 101.
    GetPlayerLoopCallbacks()[kPlayerLoopScriptUpdate] = [] { GetInputManager().SetResetRequested(true); };
    loop.Frame(0.1);
    // The key was still held, so without the reset the axis would not be back at zero.
    EXPECT_EQ(0.0f, loop.input.GetAxis("Horizontal"));
    EXPECT_FALSE(loop.input.GetKey(InputManager::GetKeyCode("right")));
}

} // namespace coreloopTests
