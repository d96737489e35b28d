/*
 * Drives the input layer as the shell would and checks what scripts would read back. Most touch
 * tests build PlatformTouch records with Make, pass them through Send, close the frame with
 * ProcessTouchesForFrame and then inspect the snapshot. The state under test is global to the
 * process, so tests reset it or put back the services they replaced. The remaining tests cover
 * version comparison, cached device answers, the launch clock, controller names and vibration.
 */
#include "Runtime/PlatformLayer/iOS/TouchInput.h"
#include "Platform/AudioKit/SystemSounds.h"

#include "Runtime/PlatformLayer/iOS/EngineInterface.h"
#include "Runtime/PlatformLayer/iOS/ShellSettings.h"
#include "Runtime/PlayerLoop/InputEvents.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace touchinputtests
{
// Together with the 100 x 50 view that Make sets, this screen gives a factor of 2 in both
// directions.
int32_t Width() { return 200; }
int32_t Height() { return 100; }

// Gives a test a fresh state and a known screen size, and undoes both at the end. The services are
// cleared separately because the test reset leaves them installed.
struct TouchScope
{
    TouchScope()
    {
        ResetTouchInputForTests();
        TouchInputServices services;
        services.screenWidth = &Width;
        services.screenHeight = &Height;
        SetTouchInputServices(services);
    }
    ~TouchScope()
    {
        ResetTouchInputForTests();
        SetTouchInputServices(TouchInputServices());
    }
};

// The addresses serve as identities and the values are not used. An array gives distinct, stable
// pointers, with enough of them to overfill the table of 128.
int s_Identities[200];
const void* Id(int i) { return &s_Identities[i]; }

// The previous location equals the location, so a touch made here carries no movement unless the
// test changes it. The view stays null, which no test marks as ignored.
PlatformTouch Make(int id, int32_t phase, float x, float y, double time = 1.0)
{
    PlatformTouch t;
    t.identity = Id(id);
    t.phase = phase;
    t.timestamp = time;
    t.location[0] = t.previousLocation[0] = x;
    t.location[1] = t.previousLocation[1] = y;
    t.viewSize[0] = 100;
    t.viewSize[1] = 50;
    t.tapCount = 1;
    return t;
}

// Hands one event of the given touches over, with the same touches as the event's whole set.
void Send(std::vector<PlatformTouch> touches, std::vector<const void*> all = {})
{
    // Filling the set from the touches sent means that a live touch left out of a call gets
    // cancelled. An empty set cannot be sent this way, since it is taken as "not given".
    if (all.empty())
        for (const PlatformTouch& t : touches)
            all.push_back(t.identity);
    ProcessTouchSet(touches.data(), static_cast<int32_t>(touches.size()), all.data(), static_cast<int32_t>(all.size()));
}

// In snapshot order, which follows the table index and not the order of the events.
std::vector<int32_t> Phases()
{
    std::vector<int32_t> phases;
    for (int32_t i = 0; i < GetTouchCount(); ++i)
    {
        Touch t;
        EXPECT_TRUE(GetTouchSnapshot(i, t));
        phases.push_back(t.phase);
    }
    return phases;
}
} // namespace touchinputtests

using namespace touchinputtests;

// A frame without event phases sends nothing at all, so the touch is not cancelled as missing; it
// is left to ProcessTouchesForFrame to make it stationary or deliver its held-back end.
TEST(TouchInput, PhasesAcrossFramesAsScriptsSeeThem)
{
    struct Step
    {
        std::vector<int32_t> eventPhases; // one touch, events of this frame in order
        std::vector<int32_t> seen;        // snapshot after the frame
    };
    struct Case
    {
        const char* name;
        std::vector<Step> frames;
    };
    // In the first case the third frame expects an empty snapshot: the entry is freed once its end
    // has been shown.
    const Case cases[] = {
        { "begin and end in one frame: began, then ended the next frame",
          { { { kTouchBegan, kTouchEnded }, { kTouchBegan } }, { {}, { kTouchEnded } }, { {}, {} } } },
        { "a held touch becomes stationary, then moves",
          { { { kTouchBegan }, { kTouchBegan } }, { {}, { kTouchStationary } }, { { kTouchMoved }, { kTouchMoved } } } },
        { "a cancel replaces a move in the same frame", { { { kTouchBegan }, { kTouchBegan } }, { { kTouchMoved, kTouchCanceled }, { kTouchCanceled } } } },
        { "a move after stationary in one frame wins", { { { kTouchBegan }, { kTouchBegan } }, { { kTouchStationary, kTouchMoved }, { kTouchMoved } } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Inside the loop, so no touch of one case lives on into the next.
        TouchScope scope;
        double time = 1.0;
        // Moves on by 0.01 before each event, so timestamps rise within a case.
        for (const Step& frame : c.frames)
        {
            for (int32_t phase : frame.eventPhases)
                Send({ Make(0, phase, 10, 10, time += 0.01) });
            ProcessTouchesForFrame();
            EXPECT_EQ(Phases(), frame.seen);
        }
    }
}

TEST(TouchInput, PositionsAreScreenPixelsFromTheBottomLeft)
{
    TouchScope scope;
    // On screen this is x = 200 * 25 / 100 = 50 and y = 100 * (1 - 10 / 50) = 80.
    PlatformTouch t = Make(0, kTouchBegan, 25, 10);
    Send({ t });
    // Sent in the same frame as the begin, so the delta and the time of the move are added to the
    // begin's zeros.
    t.phase = kTouchMoved;
    t.previousLocation[0] = 25;
    t.previousLocation[1] = 10;
    t.location[0] = 50;
    t.location[1] = 25;
    t.timestamp = 1.5;
    Send({ t });
    ProcessTouchesForFrame();
    Touch out;
    ASSERT_TRUE(GetTouchSnapshot(0, out));
    // The view is 100 x 50 points, the screen 200 x 100 pixels.
    EXPECT_FLOAT_EQ(out.position[0], 100.0f);
    // 100 * (1 - 25 / 50) = 50.
    EXPECT_FLOAT_EQ(out.position[1], 50.0f);
    EXPECT_FLOAT_EQ(out.rawPosition[0], 50.0f);
    EXPECT_FLOAT_EQ(out.deltaPosition[0], 50.0f);
    // From 80 down to 50: a finger moving down the view gives a negative y.
    EXPECT_FLOAT_EQ(out.deltaPosition[1], -30.0f);
    // From the begin at 1.0 to the move at 1.5.
    EXPECT_FLOAT_EQ(out.deltaTime, 0.5f);
    EXPECT_EQ(out.fingerId, 0);
    EXPECT_FLOAT_EQ(out.pressure, 1.0f) << "no force reported";
    // The snapshot holds one touch, so 0 is the sole valid index.
    EXPECT_FALSE(GetTouchSnapshot(1, out)) << "an index equal to the count";
    EXPECT_FALSE(GetTouchSnapshot(-1, out));
}

TEST(TouchInput, TouchesMissingFromTheEventAreCancelledAndIgnoredViewsDropped)
{
    TouchScope scope;
    Send({ Make(0, kTouchBegan, 1, 1), Make(1, kTouchBegan, 2, 2) });
    ProcessTouchesForFrame();
    // The next event knows only touch 1: touch 0 is cancelled.
    Send({ Make(1, kTouchMoved, 3, 3) }, { Id(1) });
    ProcessTouchesForFrame();
    // Touch 0 took entry 0 and touch 1 entry 1, hence this order. The cancelled touch is still in
    // the snapshot for this frame but no longer counts as active.
    EXPECT_EQ(Phases(), (std::vector<int32_t>{ kTouchCanceled, kTouchMoved }));
    EXPECT_EQ(GetActiveTouchCount(), 1);

    // Just its address matters; it stands in for a view object.
    int view = 0;
    SetTouchViewMode(&view, 0);
    PlatformTouch ignored = Make(5, kTouchBegan, 1, 1);
    ignored.view = &view;
    // Touch 0 was freed after the frame that showed its cancel, and the ignored touch gets no
    // entry although the event's set lists it. That leaves touch 1.
    Send({ ignored, Make(1, kTouchMoved, 4, 4) });
    ProcessTouchesForFrame();
    EXPECT_EQ(GetTouchCount(), 1) << "the ignored view's touch is dropped";
    SetTouchViewMode(&view, 7); // out of both sets
    // The same touch is now accepted and takes the free entry 0, next to touch 1 in entry 1.
    Send({ ignored, Make(1, kTouchMoved, 4, 4) });
    ProcessTouchesForFrame();
    EXPECT_EQ(GetTouchCount(), 2);
}

TEST(TouchInput, The129thTouchIsRefusedWithoutOverwritingAnEntry)
{
    TouchScope scope;
    std::vector<PlatformTouch> touches;
    // One more than the table holds, in a single event: touches 0 to 127 fill it and number 128
    // finds no entry.
    for (int i = 0; i < 129; ++i)
        touches.push_back(Make(i, kTouchBegan, 1, 1));
    LogCapture log;
    Send(touches);
    // One message for the one refused touch.
    EXPECT_EQ(log.Count("Out of free touches!"), 1u);
    ProcessTouchesForFrame();
    EXPECT_EQ(GetTouchCount(), kMaxTouches);
    Touch last;
    // The last entry still carries its own index, 127, as finger id.
    ASSERT_TRUE(GetTouchSnapshot(kMaxTouches - 1, last));
    EXPECT_EQ(last.fingerId, kMaxTouches - 1);
}

TEST(TouchInput, FreedEntriesAreReusedWithTheirIndex)
{
    TouchScope scope;
    Send({ Make(0, kTouchBegan, 1, 1), Make(1, kTouchBegan, 1, 1) });
    ProcessTouchesForFrame();
    // Touch 0 began in an earlier frame, so its end is applied at once and not held back. Touch 1
    // is sent along to keep it from being cancelled as missing.
    Send({ Make(0, kTouchEnded, 1, 1), Make(1, kTouchMoved, 1, 1) });
    ProcessTouchesForFrame(); // entry 0 is freed after this frame
    // Entry 0 is the lowest free one, so the new touch becomes finger 0 while touch 1 keeps entry
    // 1.
    Send({ Make(2, kTouchBegan, 1, 1), Make(1, kTouchMoved, 1, 1) });
    ProcessTouchesForFrame();
    Touch first;
    ASSERT_TRUE(GetTouchSnapshot(0, first));
    EXPECT_EQ(first.fingerId, 0);
    EXPECT_EQ(first.phase, kTouchBegan);
}

TEST(TouchInput, AccelerationQueueKeepsOneFrameOfAtMost120Samples)
{
    TouchScope scope;
    // The x value is the sample's number, which shows below which samples were kept: 0 to 119 in
    // the queue, 129 as the last reading.
    for (int i = 0; i < 130; ++i)
        QueueAcceleration(static_cast<float>(i), 0, 0, 1.0 + i * 0.01);
    EXPECT_EQ(GetAccelerationSampleCount(), kMaxAccelerationSamples);
    EXPECT_FLOAT_EQ(GetAccelerationSample(0).deltaTime, 0.0f) << "no earlier sample";
    EXPECT_NEAR(GetAccelerationSample(1).deltaTime, 0.01f, 1e-5f);
    float last[3];
    GetLastAcceleration(last);
    EXPECT_FLOAT_EQ(last[0], 129.0f) << "the last reading is kept even when the queue is full";
    // Moves the frame number on; the old samples are dropped when the next one arrives.
    ProcessTouchesForFrame();
    QueueAcceleration(1, 2, 3, 3.0);
    EXPECT_EQ(GetAccelerationSampleCount(), 1) << "a new frame starts a new queue";
    ResetTouchInput();
    EXPECT_EQ(GetAccelerationSampleCount(), 0);
    // The reset clears the last reading along with the queue.
    GetLastAcceleration(last);
    EXPECT_FLOAT_EQ(last[0], 0.0f);
}

TEST(DeviceQueries, VersionsCompareNumericallyPartByPart)
{
    struct Case
    {
        const char* have;
        const char* want;
        bool atLeast;
    };
    // The first two rows would come out the other way round if compared as text, since "1" sorts
    // before "9". "7" against "7.0" needs the missing part to count as 0, the kernel-style release
    // must stop at its "-", and an empty text reads as 0, below 1.
    const Case cases[] = {
        { "10.0", "9.3", true }, { "9.3", "10.0", false }, { "7", "7.0", true }, { "7.0.1", "7.1", false },
        { "8.4.1", "8.4", true }, { "6.1.0-25-amd64", "6.1", true }, { "", "1", false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.have) + " vs " + c.want);
        EXPECT_EQ(CompareVersionAtLeast(c.have, c.want), c.atLeast);
    }
}

// The model is the machine identifier the shell's device services give (the system's when
// they give none), asked once; the storyboard is the bundle's value, copied once.
TEST(DeviceQueries, TheModelAndTheStoryboardAreAskedOnce)
{
    struct Case
    {
        const char* model;
        bool iPhone;
        const char* storyboard;
    };
    // Static so that the lambdas below can read them without a capture; a capturing lambda would
    // not convert to a plain function pointer.
    static const char* s_Model;
    static const char* s_Storyboard;
    // The last row has a model one letter short of the prefix and a storyboard that is present but
    // empty, which must come back as "" and not as null.
    const Case cases[] = { { "iPhone10,3", true, "LaunchScreen" }, { "iPad7,5", false, nullptr }, { "iPhon", false, "" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.model);
        // Forgets the answers cached by the previous row; without it each later row would read the
        // first row's.
        ResetTouchInputForTests();
        s_Model = c.model;
        s_Storyboard = c.storyboard;
        ShellDeviceServices device;
        device.deviceModel = [] { return s_Model; };
        SetShellDeviceServices(device);
        TouchInputServices services;
        services.bundleInfoValue = [](const char* key) { return std::strcmp(key, "UILaunchStoryboardName") == 0 ? s_Storyboard : nullptr; };
        SetTouchInputServices(services);
        EXPECT_EQ(IsIPhoneModel(), c.iPhone);
        const char* storyboard = GetLaunchStoryboardName();
        ASSERT_EQ(storyboard != nullptr, c.storyboard != nullptr);
        if (storyboard != nullptr)
        {
            EXPECT_STREQ(storyboard, c.storyboard);
        }
        // Later answers of the shell change neither.
        s_Model = c.iPhone ? "iPad7,5" : "iPhone10,3";
        // The answers below must still be the cached ones, although the services would now give
        // different values.
        s_Storyboard = "Other";
        EXPECT_EQ(IsIPhoneModel(), c.iPhone);
        EXPECT_EQ(GetLaunchStoryboardName() != nullptr, c.storyboard != nullptr);
    }
    SetShellDeviceServices(ShellDeviceServices());
    SetTouchInputServices(TouchInputServices());
    // Drops the last row's cached answers so that later tests ask again.
    ResetTouchInputForTests();
}

TEST(DeviceQueries, LaunchClockNeverGoesBack)
{
    EXPECT_GT(GetSecondsSinceBoot(), 0.0);
    const double first = GetElapsedSecondsSinceLaunch();
    // Not strictly greater: two readings in quick succession may be equal.
    EXPECT_GE(GetElapsedSecondsSinceLaunch(), first);
}

namespace touchinputtests
{
// At namespace scope because the services are plain function pointers and cannot carry a test's
// own data.
std::vector<std::string> s_Controllers;
int ControllerCount() { return static_cast<int>(s_Controllers.size()); }
// snprintf writes at most size - 1 characters and a terminator, so the 128-byte buffer of
// RefreshJoystickNames keeps 127.
void ControllerName(int index, char* buffer, int size) { std::snprintf(buffer, static_cast<size_t>(size), "%s", s_Controllers[static_cast<size_t>(index)].c_str()); }
} // namespace touchinputtests

TEST(TouchInput, JoystickNamesFollowTheShellsControllers)
{
    using namespace touchinputtests;
    TouchScope scope;
    // Starts from the installed services so that the scope's screen size is kept.
    TouchInputServices services = GetTouchInputServices();
    services.joystickCount = &ControllerCount;
    services.joystickName = &ControllerName;
    SetTouchInputServices(services);
    const std::string longName(200, 'x'); // kept to 127 characters
    s_Controllers = { "[extended,wired] joystick 1 by Pad", longName };
    RefreshJoystickNames();
    JoystickNames& names = GetJoystickNames();
    const int32_t pad = names.Find("[extended,wired] joystick 1 by Pad", false);
    ASSERT_GE(pad, 0);
    EXPECT_TRUE(names.IsConnected(pad));
    // Looked up by the cut name, as that is what was registered.
    const int32_t truncated = names.Find(longName.substr(0, 127).c_str(), false);
    ASSERT_GE(truncated, 0);
    // The engine's index is one higher than the table's, which leaves 0 for an unknown name.
    EXPECT_EQ(EngineGetJoystickIndex("[extended,wired] joystick 1 by Pad"), pad + 1);
    EXPECT_EQ(EngineGetJoystickIndex("never seen"), 0);

    s_Controllers = { longName }; // the pad is unplugged: still known, no longer connected
    RefreshJoystickNames();
    // The index found before the refresh is used again on purpose: unplugging must not move or
    // remove the entry.
    EXPECT_FALSE(names.IsConnected(pad));
    EXPECT_TRUE(names.IsConnected(truncated));
    s_Controllers.clear();
}

// The multiple-touch query answers the main view's flag as the shell reports it, false while no
// shell answers.
TEST(TouchInput, MultiTouchIsTheMainViewsFlag)
{
    // This test has no TouchScope, so it saves the services and puts them back at the end.
    const TouchInputServices saved = GetTouchInputServices();
    TouchInputServices services = saved;
    services.mainViewMultipleTouch = nullptr;
    SetTouchInputServices(services);
    EXPECT_FALSE(IsMultiTouchEnabled());
    // Static for the sake of the lambda, which must do without a capture to fit the function
    // pointer.
    static bool s_Flag = false;
    services.mainViewMultipleTouch = [] { return s_Flag; };
    SetTouchInputServices(services);
    // Both values in turn show that the flag is asked afresh on each call and not cached.
    for (bool flag : { true, false })
    {
        s_Flag = flag;
        EXPECT_EQ(IsMultiTouchEnabled(), flag);
    }
    SetTouchInputServices(saved);
}

// Vibrating plays the system sound 4095 and no other.
TEST(TouchInput, VibratingPlaysSystemSound4095)
{
    // The counters may already be above zero from other tests, so the checks compare against the
    // values read here.
    const int32_t vibrations = audiokit::GetSystemSoundPlayCount(4095);
    // A second sound as a control: its count must not move.
    const int32_t other = audiokit::GetSystemSoundPlayCount(1000);
    Vibrate();
    EXPECT_EQ(audiokit::GetSystemSoundPlayCount(4095), vibrations + 1);
    EXPECT_EQ(audiokit::GetSystemSoundPlayCount(1000), other);
    EXPECT_EQ(GetVibrationCount(), vibrations + 1);
}
