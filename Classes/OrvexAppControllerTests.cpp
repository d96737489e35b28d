/*
 * Drives the iOS application controller through launch, activation, rendering, rotation, URL
 * opening, quitting and termination, against an engine and a display made of counters.
 * InstallFakes points the shell's global hook tables at s_Engine and s_Display; a test then calls
 * the controller's application callbacks, turns the run loop by hand and reads the counters to see
 * what the shell asked for. Hooks, state flags and the current controller are process-wide, so
 * they have to be set up in order: fakes, system version, controller, launch, activation, one
 * run-loop turn. Table tests whose rows need a fresh start repeat that sequence inside their loop.
 */
#include "Classes/OrvexAppController.h"

#include "Classes/Orvex/LifeCycleListener.h"
#include "Classes/Orvex/AppControllerName.h"
#include "Classes/Orvex/DisplayManager.h"
#include "Classes/Orvex/RenderPluginDelegate.h"
#include "Classes/OrvexAppController+Rendering.h"
#include "Classes/UI/ActivityIndicator.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/OrvexView.h"
#include "Classes/UI/OrvexViewControllerBaseiOS.h"
#include "Classes/UI/SplashScreen.h"
#include "Platform/UIKit/NotificationCenter.h"
#include "Plugins/CustomUrlScheme.h"
#include "Platform/UIKit/Window.h"
#include "Runtime/PlatformLayer/iOS/EngineInterface.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
namespace appcontrollertests_detail
{
// A stand-in engine: counts what the shell asks of it.
struct FakeEngine
{
    // Raised by the playerLoop hook wherever the frame came from: a display-link tick, the launch
    // or a resignation. The launch alone runs two frames, so tests compare with a count taken
    // beforehand.
    int frames = 0;
    int presentsRequested = 0;
    // Written by the pause hook and also directly by tests. A direct write leaves pauseCalls at 0,
    // which is how a pause made by scripts is told apart from the shell's own.
    bool paused = false;
    int pauseCalls = 0;
    int lastPause = -1;
    int willResign = 0;
    int didBecome = 0;
    int focusTrue = 0, focusFalse = 0;
    int keyboardShown = 0;
    int32_t background = 0;
    int targetRate = -1; // -1: no entry (the shell's default answer)
    // -1 matches no frame, because frames is at least 1 when the hook compares them; the engine
    // then runs on until a test picks a frame to quit on.
    int quitOnFrame = -1;
    int cleanups = 0;
    int requestedWidth = 0, requestedHeight = 0;
    std::vector<int> localNotifications;
    bool autorotating = false;
    bool orientationRequested = false;
    int requestedOrientation = 1;
    int orientationClears = 0;
    // One bit per interface orientation, read as 1 << orientation. 30 is 2 + 4 + 8 + 16, so
    // orientations 1 to 4 are enabled by default.
    int enabledMask = 30;
};
// At namespace scope because the hooks are lambdas without captures and could not reach a fixture
// member.
FakeEngine s_Engine;

struct FakeDisplay
{
    int presents = 0;
    int recreations = 0;
    int lastRenderW = -1, lastRenderH = -1;
    int initializations = 0;
    int renderingInits = 0;
    int displayListUpdates = 0;
    // Written by the recreateMainSurface hook and returned by mainSurfaceState, so the shell is
    // told of exactly the surface it last asked for. Returning anything else would make the
    // rebuild counts meaningless.
    MainSurfaceState state;
};
FakeDisplay s_Display;

// The APIs tried, in order, refused ones included. Comparing the whole vector catches both a wrong
// order and a probe that should not have happened.
std::vector<int> s_Probed;
bool s_MetalAvailable = false;
bool s_GLES3Available = true;
// The casts below use only the addresses of these two ints, to have something non-null to return.
// No context or device lies behind them, so the pointers may be compared with null but not used.
int s_FakeContext = 0;
int s_FakeDevice = 0;

// Logs the attempt before deciding, so a refusal still shows in s_Probed. OpenGL ES 3 is the one
// API that can be refused: with codes 11 and 8 and s_GLES3Available false, the first call gives
// null and the second a context.
EAGLContext* ProbeContext(int api)
{
    s_Probed.push_back(api);
    if (api == apiOpenGLES3 && !s_GLES3Available)
        return nullptr;
    return reinterpret_cast<EAGLContext*>(&s_FakeContext);
}

mtl::Device* ProbeMetal()
{
    s_Probed.push_back(apiMetal);
    return s_MetalAvailable ? reinterpret_cast<mtl::Device*>(&s_FakeDevice) : nullptr;
}

std::vector<int32_t> s_APIList;
// Feeds the engine's own API mapping through the graphicsAPIList service. Codes beyond max are
// dropped and the number written is returned, so an empty list gives 0 and leaves out untouched.
int32_t APIList(int32_t* out, int32_t max)
{
    int32_t n = 0;
    for (int32_t code : s_APIList)
        if (n < max)
            out[n++] = code;
    return n;
}

// Turns a failed shell assertion into an exception that carries its message, so a test can expect
// the failure and the process survives. Throwing also keeps the code after the assertion from
// running in a state it rejected.
[[noreturn]] void ThrowingAssertion(const char*, const char*, int, const char* message) { throw std::runtime_error(message); }

void InstallFakes()
{
    // The resets come before any hook is assigned, so they cannot undo what the rest of this
    // function installs. The counters are replaced as a whole, which also returns settings such as
    // enabledMask to their defaults.
    ResetAppControllerForTests();
    ResetEngineInterfaceForTests();
    KeyboardDelegate::DestroyForTesting();
    s_Engine = FakeEngine();
    s_Display = FakeDisplay();
    s_Probed.clear();
    s_MetalAvailable = false;
    s_GLES3Available = true;
    SetShellAssertionHandler(&ThrowingAssertion);

    GetRenderingAPIProbes().createContext = &ProbeContext;
    GetRenderingAPIProbes().createMetalDevice = &ProbeMetal;

    ShellEngine& e = GetShellEngine();
    e.selectRenderingAPIs = &EngineSelectRenderingAPIs; // the engine's own mapping
    // Reports graphics as ready at once, inside the call, so a start needs no further run-loop
    // turn before it can go on to the first frames.
    e.initGraphics = [] { NotifyGraphicsInitialized(); };
    e.cleanup = [] { ++s_Engine.cleanups; };
    e.playerLoop = [] {
        ++s_Engine.frames;
        // What the graphics device does at the end of a rendered frame.
        NotifyFramePresent();
        // Tested after the present, so the quitting frame is still counted and offered to the
        // display. The clean-up is counted before the quit is reported because the engine has then
        // ended its own run; a later termination is expected to add no second one.
        if (s_Engine.frames == s_Engine.quitOnFrame)
        {
            ++s_Engine.cleanups;
            ShellQuitApplication();
        }
    };
    e.isPaused = [] { return s_Engine.paused; };
    // Counts the request apart from the resulting state, so a test can see that the shell made the
    // call even where the engine was already paused. Zero means resume, anything else pause.
    e.pause = [](int p) {
        ++s_Engine.pauseCalls;
        s_Engine.lastPause = p;
        s_Engine.paused = p != 0;
    };
    e.willResignActive = [] { ++s_Engine.willResign; };
    e.didBecomeActive = [] { ++s_Engine.didBecome; };
    // The conditional yields the counter itself, not a copy, so the increment lands in focusTrue
    // or focusFalse.
    e.setApplicationFocus = [](bool f) { ++(f ? s_Engine.focusTrue : s_Engine.focusFalse); };
    e.showRequestedKeyboard = [] { ++s_Engine.keyboardShown; };
    e.backgroundBehavior = [] { return s_Engine.background; };
    e.isAutorotating = [] { return s_Engine.autorotating; };
    e.orientationChangeRequested = [] { return s_Engine.orientationRequested; };
    e.requestedOrientation = [] { return s_Engine.requestedOrientation; };
    e.clearOrientationRequest = [] {
        ++s_Engine.orientationClears;
        s_Engine.orientationRequested = false;
    };
    e.isOrientationEnabled = [](int o) { return (s_Engine.enabledMask & (1 << o)) != 0; };
    e.queueLocalNotification = [](const void* n) { s_Engine.localNotifications.push_back(*static_cast<const int*>(n)); };

    ShellDisplayHooks& d = GetShellDisplayHooks();
    d.initialize = [](uikit::Window*, OrvexView*) { ++s_Display.initializations; };
    // Sets the multisampling flag from inside the hook, so it changes at the point of the launch
    // where rendering is initialised, not while the fakes are being installed.
    d.initRenderingForAPI = [](int) {
        ++s_Display.renderingInits;
        GetShellStateFlags().msaaSupported = true;
    };
    d.updateDisplayList = [] { ++s_Display.displayListUpdates; };
    // Keeps the requested size apart from the state as well: lastRenderW and lastRenderH stay at
    // -1 until the first request, which tells "not asked" from "asked for zero".
    d.recreateMainSurface = [](int msaa, int w, int h, bool srgb, bool noDepth) {
        ++s_Display.recreations;
        s_Display.lastRenderW = w;
        s_Display.lastRenderH = h;
        s_Display.state = MainSurfaceState{ true, static_cast<uint32_t>(w), static_cast<uint32_t>(h), msaa, srgb, noDepth };
    };
    d.mainSurfaceState = [] { return s_Display.state; };
    d.present = [] { ++s_Display.presents; };

    EngineShellServices services;
    services.graphicsAPIList = &APIList;
    SetEngineShellServices(services);
    // With no codes listed, the selection ends at OpenGL ES 2 alone; tests that do not fill the
    // list run on that API.
    s_APIList.clear();
    // At scale 1 points and pixels agree, so a view frame of 480 by 320 is expected to give a
    // surface of 480 by 320 with no conversion.
    uikit::Screen::Main().SetBounds(uikit::Rect{ 0, 0, 320, 480 });
    uikit::Screen::Main().SetScale(1);
}

// Gives a test a registered controller on fresh fakes, not yet launched. Some tests call TearDown
// and SetUp themselves between rows, so the two must stay a matching pair that can be repeated
// within one test.
class AppControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InstallFakes();
        // Comes before the controller is made because behaviour such as the choice of rotation
        // handlers and rendering APIs depends on the system version.
        SetOSVersionFlags("10.0");
        m_Controller = std::make_unique<OrvexAppController>();
        SetAppController(m_Controller.get());
    }
    void TearDown() override
    {
        // The controller is destroyed first, while the shell state and services it was running on
        // are still in place; the global resets follow.
        m_Controller.reset();
        ResetAppControllerForTests();
        SetEngineShellServices(EngineShellServices());
        uikit::Screen::Main() = uikit::Screen(); // a later test starts on a fresh process's screen size
    }
    // Launch, first activation and the start on the next run-loop turn.
    void LaunchAndStart()
    {
        // An ASSERT here leaves this helper but not the test that called it, so after a failed
        // launch the test body still goes on.
        ASSERT_TRUE(m_Controller->DidFinishLaunchingWithOptions(".", nullptr));
        m_Controller->ApplicationDidBecomeActive();
        uikit::RunLoop::Main().RunOnce();
        ASSERT_TRUE(GetShellStateFlags().appReady);
    }
    // One step is a run-loop turn, which is not the same as a frame: at the default interval of 2,
    // ten turns give five frames.
    void Ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            uikit::RunLoop::Main().RunOnce();
    }
    std::unique_ptr<OrvexAppController> m_Controller;
};
} // namespace appcontrollertests_detail
using namespace appcontrollertests_detail;

// The candidates come from the engine's mapping and are probed one after another until one
// answers. The rows check both the attempts and what remains afterwards: only the chosen API's
// device, framework bundle or context may still be held.
TEST_F(AppControllerTest, RenderingAPIChoiceTriesTheMappedCandidatesInOrder)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> list;
        const char* osVersion;
        bool metal;
        bool gles3;
        std::vector<int> probed;
        int selected;
    };
    // The rows show codes 16, 11 and 8 leading to Metal, OpenGL ES 3 and OpenGL ES 2. An unknown
    // code in front of them still takes one of the three places: in { 5, 16, 11, 8 } the 8 comes
    // fourth, so once Metal and ES 3 have refused, nothing is left and the result is apiNone.
    const Case cases[] = {
        { "only unknown codes: OpenGL ES 2 alone", { 1, 21, 5 }, "10.0", true, true, { apiOpenGLES2 }, apiOpenGLES2 },
        { "empty list: OpenGL ES 2 alone", {}, "10.0", true, true, { apiOpenGLES2 }, apiOpenGLES2 },
        { "no Metal device: the next candidate", { 16, 11 }, "10.0", false, true, { apiMetal, apiOpenGLES3 }, apiOpenGLES3 },
        { "Metal device", { 16, 11 }, "10.0", true, true, { apiMetal }, apiMetal },
        { "OpenGL ES 3 refused: OpenGL ES 2", { 11, 8 }, "10.0", false, false, { apiOpenGLES3, apiOpenGLES2 }, apiOpenGLES2 },
        { "system 7: Metal skipped without probing", { 16, 11 }, "7.1", true, true, { apiOpenGLES3 }, apiOpenGLES3 },
        { "system 6: only OpenGL ES 2 is tried", { 16, 11, 8 }, "6.1", true, true, { apiOpenGLES2 }, apiOpenGLES2 },
        { "at most three candidates", { 5, 16, 11, 8 }, "10.0", false, false, { apiMetal, apiOpenGLES3 }, apiNone },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Has to precede the assignments below, since it empties s_APIList and restores both
        // availability flags. It also clears the probe log of the previous row.
        InstallFakes();
        SetOSVersionFlags(c.osVersion);
        s_APIList = c.list;
        s_MetalAvailable = c.metal;
        s_GLES3Available = c.gles3;
        // A new controller per row, because selecting a second time is an assertion failure.
        OrvexAppController controller;
        controller.SelectRenderingAPI();
        EXPECT_EQ(s_Probed, c.probed);
        EXPECT_EQ(OrvexSelectedRenderingAPI(), c.selected);
        EXPECT_EQ(MetalSystemDevice() != nullptr, c.selected == apiMetal);
        EXPECT_EQ(MetalFrameworkBundle() != nullptr, c.selected == apiMetal) << "a framework that gave no device is unloaded";
        EXPECT_EQ(ProbeEAGLContext() != nullptr, c.selected == apiOpenGLES2 || c.selected == apiOpenGLES3);
    }
}

TEST_F(AppControllerTest, SelectionTwiceAndReadingBeforeSelectionAreAssertionFailures)
{
    EXPECT_THROW(m_Controller->RenderingAPI(), std::runtime_error);
    m_Controller->SelectRenderingAPI();
    EXPECT_EQ(m_Controller->RenderingAPI(), apiOpenGLES2);
    // Written as try and catch, not EXPECT_THROW, because the message matters: it proves that the
    // failure is the one for a repeated selection and not some other assertion.
    try
    {
        m_Controller->SelectRenderingAPI();
        FAIL() << "a second selection must fail";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "[OrvexAppController selectRenderingApi] called twice");
    }
}

// An exception nobody catches is reported with its own type, its reason and the call stack
// before the process ends.
TEST(UncaughtException, TheReportNamesTheExceptionsTypeReasonAndCallStack)
{
    // The style is a flag for the whole process, so it is saved here and put back at the end.
    // "threadsafe" makes the child run the test binary afresh instead of continuing from a fork of
    // this process.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            InstallUncaughtExceptionHandler();
            try
            {
                throw std::out_of_range("seat 12 of 9");
            }
            catch (...)
            {
                // Called from within the handler so that the exception is still the current one
                // when the terminate handler asks for it. Left to escape, it could be caught by
                // the test framework and the process would not end.
                std::terminate();
            }
        },
        "Uncaught exception: std::out_of_range: seat 12 of 9\n[^\n]*\\[0x[0-9a-f]+\\]");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST_F(AppControllerTest, OSVersionFlagsCompareNumerically)
{
    struct Case
    {
        const char* version;
        int flagsSet; // flags 7.0, 8.0, 8.1, 8.2, 8.3, 9.0, 9.1, 10.0 in order: how many are set
    };
    // "8.10" tells a numeric comparison from a textual one: minor version 10 passes 8.1, 8.2 and
    // 8.3, giving five flags, while as text it would sort before "8.2" and give three. "11"
    // likewise has to pass 7.0, and the last part of "9.0.2" must not disturb the result.
    const Case cases[] = { { "6.9", 0 }, { "7.0", 1 }, { "8.0", 2 }, { "8.10", 5 }, { "9.0.2", 6 }, { "9.1", 7 }, { "10.0", 8 }, { "11", 8 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        SetOSVersionFlags(c.version);
        int set = 0;
        for (bool flag : GetShellStateFlags().osVersion)
            set += flag ? 1 : 0;
        EXPECT_EQ(set, c.flagsSet);
        // The count alone would accept the wrong flags. This checks that the ones set are the
        // lowest, since a version that reaches one threshold reaches those below it too.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(GetShellStateFlags().osVersion[i], i < c.flagsSet) << i;
    }
}

// Launch builds window, view and controller but leaves the engine alone; activation schedules the
// start, and the next run-loop turn performs it. The single rendering initialisation and display
// list update at the end show that two activations led to one start.
TEST_F(AppControllerTest, LaunchBuildsTheUIAndStartsOnTheTurnAfterTheFirstActivation)
{
    // The fake queueLocalNotification hook reads the pointer as an int, so finding 7 there shows
    // that the shell passed it on as it was.
    int notification = 7;
    ASSERT_TRUE(m_Controller->DidFinishLaunchingWithOptions(".", &notification));
    EXPECT_EQ(s_Engine.localNotifications, std::vector<int>{ 7 }) << "queued for scripts at launch";
    EXPECT_EQ(s_Display.initializations, 1);
    ASSERT_NE(m_Controller->window(), nullptr);
    ASSERT_NE(m_Controller->orvexView(), nullptr);
    EXPECT_EQ(m_Controller->rootView(), m_Controller->orvexView());
    ASSERT_NE(m_Controller->rootViewController(), nullptr);
    EXPECT_EQ(m_Controller->rootViewController()->GetView(), m_Controller->orvexView());
    EXPECT_TRUE(m_Controller->window()->IsKeyAndVisible());
    EXPECT_EQ(m_Controller->loadingIndicatorStyle(), -1) << "no setting: no activity indicator";
    EXPECT_EQ(m_Controller->interfaceOrientation(), 1);

    m_Controller->ApplicationDidBecomeActive();
    EXPECT_FALSE(GetShellStateFlags().appReady) << "the start waits for the next run-loop turn";
    // Resigning and activating again within the same turn, before the scheduled start has run, is
    // the sequence that could start the engine twice.
    m_Controller->ApplicationWillResignActive();
    m_Controller->ApplicationDidBecomeActive(); // a second activation schedules nothing more
    uikit::RunLoop::Main().RunOnce();
    EXPECT_TRUE(GetShellStateFlags().appReady);
    EXPECT_TRUE(GetShellStateFlags().graphicsInitialized);
    EXPECT_EQ(s_Display.renderingInits, 1);
    EXPECT_EQ(s_Display.displayListUpdates, 1);
    EXPECT_EQ(s_Engine.focusTrue, 1);
    ASSERT_NE(m_Controller->displayLink(), nullptr);
    EXPECT_EQ(m_Controller->window()->RootViewController(), m_Controller->rootViewController());
    EXPECT_THROW(m_Controller->StartOrvex(), std::runtime_error) << "the engine starts once";
}

// The loading indicator's style comes from the bundle's Info.plist: shown over the window for a
// style of 0 or more, not at all when the key is absent or negative; the launch also turns the
// device's orientation notifications on.
TEST_F(AppControllerTest, TheInfoPlistsIndicatorStyleShowsTheLoadingIndicatorOverTheWindow)
{
    struct Case
    {
        const char* value; // null: the key is absent
        int style;         // -1: no indicator
    };
    // The value is text and its leading number counts, so "1 large" gives style 1. An absent key
    // and a negative number both end as -1, and "0" is a real style, not the lack of one.
    const Case cases[] = { { nullptr, -1 }, { "0", 0 }, { "2", 2 }, { "-1", -1 }, { "1 large", 1 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value != nullptr ? c.value : "absent");
        // Also makes this row independent of the one before. The overlay hooks and the plist value
        // are set after it and before the launch, which is when the style is expected to be read.
        InstallFakes();
        SetOSVersionFlags("10.0");
        GetShellOverlayHooks().showActivityIndicator = &ShowActivityIndicator;
        GetShellOverlayHooks().hideActivityIndicator = &HideActivityIndicator;
        uikit::SetInfoDictionaryValue("Orvex_LoadingActivityIndicatorStyle", c.value);
        m_Controller = std::make_unique<OrvexAppController>();
        SetAppController(m_Controller.get());
        ASSERT_FALSE(uikit::Device::Current().IsGeneratingDeviceOrientationNotifications());
        ASSERT_TRUE(m_Controller->DidFinishLaunchingWithOptions(".", nullptr));
        EXPECT_TRUE(uikit::Device::Current().IsGeneratingDeviceOrientationNotifications());
        EXPECT_EQ(m_Controller->loadingIndicatorStyle(), c.style);
        ActivityIndicator* indicator = ActivityIndicator::Current();
        if (c.style < 0)
            EXPECT_EQ(indicator, nullptr);
        else
        {
            ASSERT_NE(indicator, nullptr);
            EXPECT_EQ(indicator->Style(), c.style);
            EXPECT_EQ(indicator->Superview(), m_Controller->window());
            EXPECT_TRUE(indicator->IsAnimating());
        }
        // The start removes the indicator, so it is gone after one activation and one turn. In the
        // rows without an indicator this must hold as well, with nothing there to hide.
        m_Controller->ApplicationDidBecomeActive();
        uikit::RunLoop::Main().RunOnce();
        EXPECT_EQ(ActivityIndicator::Current(), nullptr) << "the game view replaces it";
        m_Controller.reset();
    }
}

// From launch until the game shows, the splash's controller is the window's root view
// controller; then the game's root controller takes the window.
TEST_F(AppControllerTest, TheSplashIsTheWindowsRootUntilTheGameShows)
{
    GetShellOverlayHooks().showSplashScreen = [](uikit::Window* window) { ShowSplashScreen(window); };
    GetShellOverlayHooks().hideSplashScreen = &HideSplashScreen;
    ASSERT_TRUE(m_Controller->DidFinishLaunchingWithOptions(".", nullptr));
    ASSERT_NE(SplashScreenController::Instance(), nullptr);
    EXPECT_EQ(m_Controller->window()->RootViewController(), SplashScreenController::Instance());
    // The last subview is the front one, so this checks that the splash covers whatever else the
    // window holds.
    EXPECT_EQ(m_Controller->window()->Subviews().back(), SplashScreen::Instance());
    m_Controller->ApplicationDidBecomeActive();
    uikit::RunLoop::Main().RunOnce();
    EXPECT_EQ(SplashScreenController::Instance(), nullptr);
    EXPECT_EQ(m_Controller->window()->RootViewController(), m_Controller->rootViewController());
    // Comparing the full list shows both that the splash view was taken out of the window and that
    // the game view is in it once.
    EXPECT_EQ(m_Controller->window()->Subviews(), std::vector<uikit::View*>{ m_Controller->rootView() });
}

// Showing the game puts the game view over whatever else the window holds by then.
TEST_F(AppControllerTest, ShowingTheGameBringsTheGameViewToTheFront)
{
    ASSERT_TRUE(m_Controller->DidFinishLaunchingWithOptions(".", nullptr));
    uikit::Window* window = m_Controller->window();
    // Adding the game view early and a cover after it puts the game view behind, so the start has
    // to move a view that is already in the window, not just add one.
    window->AddSubview(m_Controller->rootView());
    uikit::View cover(window->Bounds());
    window->AddSubview(&cover);
    ASSERT_EQ(window->Subviews().back(), &cover);
    m_Controller->ApplicationDidBecomeActive();
    uikit::RunLoop::Main().RunOnce();
    ASSERT_TRUE(GetShellStateFlags().appReady);
    EXPECT_EQ(window->Subviews().back(), m_Controller->rootView());
    // The cover is a local and the window outlives it until TearDown, so it must leave the window
    // before it goes out of scope.
    cover.RemoveFromSuperview();
}

TEST_F(AppControllerTest, TheFirstFrameAfterShowingTheGameIsRenderedButNotPresented)
{
    // The launch must end with skipPresent cleared. Were it left set, later frames would be
    // rendered and dropped, and the screen would stop changing.
    LaunchAndStart();
    // showGameUI runs the surface frame (not shown) and then the repaint (shown).
    EXPECT_EQ(s_Engine.frames, 2);
    EXPECT_EQ(s_Display.presents, 1);
    EXPECT_FALSE(GetShellStateFlags().skipPresent);
}

TEST_F(AppControllerTest, APresentDuringSkipPresentOrWhileInactiveIsDropped)
{
    LaunchAndStart();
    const int before = s_Display.presents;
    struct Case
    {
        bool skip, inactive;
        int presented;
    };
    // Either flag alone is enough to drop the present. The row with both clear comes last, so it
    // also shows that nothing from the dropped presents lingers, and the flags are left in their
    // normal state.
    const Case cases[] = { { true, false, 0 }, { false, true, 0 }, { true, true, 0 }, { false, false, 1 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.skip << c.inactive);
        GetShellStateFlags().skipPresent = c.skip;
        GetShellStateFlags().appInactive = c.inactive;
        const int start = s_Display.presents;
        NotifyFramePresent();
        EXPECT_EQ(s_Display.presents - start, c.presented);
    }
    EXPECT_EQ(s_Display.presents, before + 1);
}

TEST_F(AppControllerTest, AQuitWithAHandlerRunsItAndStopsFramesUntilActiveAgain)
{
    int handled = 0;
    m_Controller->setQuitHandler([&] { ++handled; });
    LaunchAndStart();
    // The launch leaves frames at 2, so the quit falls on frame 4. At an interval of 2 that is
    // well within the 20 turns, and the turns left over would reveal any frame run after the quit.
    s_Engine.quitOnFrame = s_Engine.frames + 2;
    Ticks(20);
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(GetShellStateFlags().appInactive);
    const int framesAfterQuit = s_Engine.frames;
    EXPECT_EQ(framesAfterQuit, s_Engine.quitOnFrame);
    Ticks(10);
    EXPECT_EQ(s_Engine.frames, framesAfterQuit) << "ticks do nothing while inactive";
    m_Controller->ApplicationDidBecomeActive();
    // Four turns, not one: at an interval of 2 a single turn need not bring a frame.
    Ticks(4);
    EXPECT_GT(s_Engine.frames, framesAfterQuit);
}

// The playerLoop hook runs inside the link's own callback, so the link is asked to go while its
// tick is still on the stack. The tick has to finish without touching the link again, and no later
// turn may bring a frame.
TEST_F(AppControllerTest, TheEngineStopRequestDestroysTheDisplayLinkFromInsideItsTick)
{
    LaunchAndStart();
    // Replaces the fake loop after the launch, so the start itself still runs normally. This
    // version neither presents nor counts a clean-up, which is why cleanups must be 0 after
    // termination.
    GetShellEngine().playerLoop = [] {
        ++s_Engine.frames;
        ShellDestroyDisplayLink();
    };
    const int before = s_Engine.frames;
    Ticks(6);
    EXPECT_EQ(s_Engine.frames, before + 1);
    EXPECT_EQ(m_Controller->displayLink(), nullptr);
    Ticks(6);
    EXPECT_EQ(s_Engine.frames, before + 1);
    m_Controller->ApplicationWillTerminate();
    EXPECT_EQ(s_Engine.cleanups, 0) << "a run the engine ended is not cleaned up again";
}

TEST_F(AppControllerTest, TerminationCleansUpTheEngineOnce)
{
    LaunchAndStart();
    m_Controller->ApplicationWillTerminate();
    // The second call stands for a repeated termination event; the clean-up belongs to the run,
    // not to the call, and so happens once.
    m_Controller->ApplicationWillTerminate();
    EXPECT_EQ(s_Engine.cleanups, 1);
}

TEST_F(AppControllerTest, FrameIntervalFollowsTheTargetFrameRate)
{
    LaunchAndStart();
    struct Case
    {
        int rate;
        int processors;
        int interval;
        bool pump;
    };
    // The interval is 60 divided by the rate in whole numbers and at least 1: 25 gives 2, 45 gives
    // 1, and 120 would give 0 but is held at 1. Zero and negative rates also give 1. Input is
    // pumped in each frame when the interval is 1 and there is more than one processor, so { 60, 1
    // } does not pump and neither does { 30, 8 }.
    const Case cases[] = {
        { 60, 8, 1, true }, { 60, 1, 1, false }, { 30, 8, 2, false }, { 20, 8, 3, false }, { 45, 8, 1, true },
        { 25, 8, 2, false }, { 120, 8, 1, true }, { 0, 8, 1, true }, { -3, 2, 1, true }, { 1, 8, 60, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rate);
        shell::SetProcessorCountForTests(c.processors);
        NotifyTargetFrameRateChanged(c.rate);
        EXPECT_EQ(m_Controller->displayLink()->FrameInterval(), c.interval);
        EXPECT_EQ(ShellPumpInputEachFrame(), c.pump);
    }
}

TEST_F(AppControllerTest, WithoutATargetFrameRateTheLinkFiresEverySecondVsyncWithoutDraining)
{
    // With eight processors the lack of pumping can only come from the interval, not from a
    // single-processor device.
    shell::SetProcessorCountForTests(8);
    LaunchAndStart();
    EXPECT_EQ(m_Controller->displayLink()->FrameInterval(), 2);
    EXPECT_FALSE(ShellPumpInputEachFrame());
    const int frames = s_Engine.frames;
    Ticks(10);
    EXPECT_EQ(s_Engine.frames - frames, 5);
}

TEST_F(AppControllerTest, WhilePausedTicksRebuildTheSurfaceAfterASizeChangeAndShowTheKeyboard)
{
    LaunchAndStart();
    // At 60 the interval is 1, so one turn is one tick and the counts below are exact: three turns
    // and then one more make four keyboard calls. The hook is changed along with the notification
    // so that both give the same rate.
    GetShellEngine().targetFrameRate = [] { return 60; };
    NotifyTargetFrameRateChanged(60);
    s_Engine.paused = true;
    const int frames = s_Engine.frames;
    const int recreations = s_Display.recreations;
    const int keyboards = s_Engine.keyboardShown;
    Ticks(3);
    EXPECT_EQ(s_Display.recreations, recreations) << "nothing changed";

    OrvexView* view = m_Controller->orvexView();
    view->SetFrame(uikit::Rect{ 0, 0, 480, 320 });
    // Changing the frame alone is not enough; the layout pass is where the view notices its new
    // size. The rebuild itself waits for the next tick.
    view->LayoutSubviews();
    Ticks(1);
    EXPECT_EQ(s_Display.recreations, recreations + 1);
    EXPECT_EQ(s_Display.lastRenderW, 480);
    EXPECT_EQ(s_Display.lastRenderH, 320);
    EXPECT_EQ(s_Engine.frames, frames) << "paused: no engine frame";
    EXPECT_EQ(s_Engine.keyboardShown, keyboards + 4);
}

TEST_F(AppControllerTest, ASizeChangeWithTheSameRequestedResolutionStillRebuilds)
{
    LaunchAndStart();
    // Asks for 320 by 480, the size the surface already has, whatever the view does. Comparing
    // requested and existing surface sizes would therefore find no difference, and the view's own
    // change of size has to force the rebuild.
    GetShellEngine().requestedResolution = [](int* w, int* h) {
        *w = 320;
        *h = 480;
    };
    OrvexView* view = m_Controller->orvexView();
    const int recreations = s_Display.recreations;
    // Establishes that the new hook by itself causes no rebuild; otherwise the count further down
    // would prove nothing about the resize.
    view->RecreateGLESSurfaceIfNeeded();
    EXPECT_EQ(s_Display.recreations, recreations);
    view->SetFrame(uikit::Rect{ 0, 0, 480, 320 });
    view->LayoutSubviews();
    EXPECT_TRUE(view->NeedsRecreate());
    view->RecreateGLESSurfaceIfNeeded();
    EXPECT_EQ(s_Display.recreations, recreations + 1);
    EXPECT_FALSE(view->NeedsRecreate());
}

TEST_F(AppControllerTest, SurfaceSettingChangesRebuildOnTheNextTick)
{
    LaunchAndStart();
    struct Case
    {
        const char* name;
        void (*change)();
        int rebuilds;
    };
    // Static because the lambdas below become plain function pointers and so cannot capture
    // locals. Statics outlive the test, hence the assignments that follow, which matter when it
    // runs again in the same process.
    static int samples = 0;
    static bool srgb = false, noDepth = false;
    samples = 0;
    srgb = noDepth = false;
    GetShellEngine().desiredMSAASamples = [](int) { return samples; };
    GetShellEngine().usesLinearColorSpace = [] { return srgb; };
    GetShellEngine().disableDepthAndStencil = [] { return noDepth; };
    // Builds a surface from the three new hooks before counting begins, so the "nothing" row
    // starts from a surface that already matches them.
    m_Controller->orvexView()->RecreateGLESSurface();
    // The changes add up: the samples stay at 4 when the colour space changes, and so on. A row's
    // single rebuild is thus due to the one setting it alters.
    const Case cases[] = {
        { "nothing", [] {}, 0 },
        { "samples", [] { samples = 4; }, 1 },
        { "linear colour", [] { srgb = true; }, 1 },
        { "depth and stencil off", [] { noDepth = true; }, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int before = s_Display.recreations;
        c.change();
        m_Controller->Repaint();
        // The second repaint must find the rebuilt surface up to date. A setting that was compared
        // but not carried into the surface would rebuild again here and give 2.
        m_Controller->Repaint();
        EXPECT_EQ(s_Display.recreations - before, c.rebuilds);
    }
}

// The shell pauses the engine only if it is running and the background behaviour is 0 or 1, and it
// remembers having done so. On return it resumes its own pause and leaves one made by scripts in
// place; focus is reported as lost in every row.
TEST_F(AppControllerTest, ResignActivePausesOnlyARunningEngineThatMayBePaused)
{
    struct Case
    {
        const char* name;
        bool pausedByScripts;
        int32_t background;
        bool shellPauses;
    };
    const Case cases[] = {
        { "running, suspend", false, 0, true },
        { "running, exit", false, 1, true },
        { "running, custom (negative)", false, -1, false },
        { "running, 2", false, 2, false },
        { "paused by scripts", true, 0, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Fresh counters and a fresh launch per row, so the expectations below can be absolute
        // numbers such as one pause call.
        TearDown();
        SetUp();
        LaunchAndStart();
        // Written after the launch, so the start runs unpaused and the state is in place when the
        // resignation looks at it.
        s_Engine.paused = c.pausedByScripts;
        s_Engine.background = c.background;
        const int frames = s_Engine.frames;
        m_Controller->ApplicationWillResignActive();
        EXPECT_TRUE(GetShellStateFlags().appInactive);
        EXPECT_EQ(s_Engine.focusFalse, 1);
        EXPECT_EQ(s_Engine.pauseCalls, c.shellPauses ? 1 : 0);
        EXPECT_EQ(s_Engine.willResign, c.shellPauses ? 1 : 0);
        EXPECT_EQ(s_Engine.frames - frames, c.shellPauses ? 1 : 0) << "one more frame before the pause";
        // The snapshot is looked for after the loop has turned, not straight after the
        // resignation, because it need not be there within the call itself.
        Ticks(2);
        EXPECT_EQ(m_Controller->snapshotView() != nullptr, c.shellPauses);

        m_Controller->ApplicationDidBecomeActive();
        Ticks(1);
        EXPECT_EQ(m_Controller->snapshotView(), nullptr);
        EXPECT_FALSE(GetShellStateFlags().appInactive);
        EXPECT_EQ(s_Engine.paused, c.pausedByScripts) << "only the shell's own pause is undone";
        EXPECT_EQ(s_Engine.didBecome, c.shellPauses ? 1 : 0);
    }
}

// Both callbacks arrive within one run-loop turn, before a snapshot put off to a later turn can
// appear. The return has to cancel it, or it would cover the running game with a still picture.
TEST_F(AppControllerTest, AQuickReturnToActiveAddsNoSnapshot)
{
    LaunchAndStart();
    m_Controller->ApplicationWillResignActive();
    m_Controller->ApplicationDidBecomeActive();
    Ticks(2);
    EXPECT_EQ(m_Controller->snapshotView(), nullptr);
}

// The delegate main makes is the URL-scheme plugin's subclass: it launches as the controller
// does and keeps the URL an opening brings for scripts, while the source-application form still
// reaches listeners through the controller's notice.
TEST_F(AppControllerTest, MainMakesTheUrlSchemePluginTheApplicationDelegate)
{
    ResetOpenedUrlStore();
    m_Controller = CreateAppControllerNamed(g_AppControllerClassName);
    // The assignment above destroyed the fixture's first controller, so the global pointer has to
    // be moved to the new one before anything uses it.
    SetAppController(m_Controller.get());
    ASSERT_NE(dynamic_cast<QVCUstomUrlScheme*>(m_Controller.get()), nullptr);
    std::vector<std::string> noticed;
    // The observer refers to a local vector, so it must be removed before the test ends.
    uikit::NotificationCenter::Default().AddObserver(this, "kOrvexOnOpenURL",
                                                     [&](const uikit::Notification& n) { noticed.push_back(n.strings.at("url")); });

    EXPECT_TRUE(m_Controller->DidFinishLaunchingWithOptions(".", nullptr));
    ASSERT_NE(m_Controller->window(), nullptr);
    EXPECT_EQ(m_Controller->rootViewController()->GetView(), m_Controller->orvexView());

    EXPECT_TRUE(m_Controller->OpenURLWithOptions("game://signin?user=ann", nullptr));
    // The caller owns the returned string and frees it with std::free; each call needs its own
    // free.
    char* stored = GetOpenedUrlString();
    ASSERT_NE(stored, nullptr);
    EXPECT_STREQ(stored, "game://signin?user=ann");
    std::free(stored);

    EXPECT_TRUE(m_Controller->OpenURL("game://other", "src", nullptr));
    // One entry after two openings: the form with options stored its URL without posting the
    // notice, and the source-application form posted the notice without storing.
    EXPECT_EQ(noticed, std::vector<std::string>{ "game://other" });
    stored = GetOpenedUrlString();
    EXPECT_STREQ(stored, "game://signin?user=ann") << "the source form leaves the stored URL";
    std::free(stored);
    uikit::NotificationCenter::Default().RemoveObserver(this, "kOrvexOnOpenURL");
    ResetOpenedUrlStore();
}

TEST_F(AppControllerTest, NotificationsAreRebroadcastWithTheirUserInfo)
{
    std::vector<uikit::Notification> posted;
    for (const char* name : { "kOrvexOnOpenURL", "kOrvexDidReceiveRemoteNotification" })
        uikit::NotificationCenter::Default().AddObserver(this, name, [&](const uikit::Notification& n) { posted.push_back(n); });
    EXPECT_TRUE(m_Controller->OpenURL("orvex://table/7", nullptr, nullptr));
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].object, m_Controller.get());
    // The source application was null, so it must leave no entry at all in the strings; a listener
    // can then test for the key.
    EXPECT_EQ(posted[0].strings.size(), 1u);
    EXPECT_EQ(posted[0].strings.at("url"), "orvex://table/7");

    int answer = -1;
    int info = 3;
    // The completion handler has to be called whatever the listeners do with the notification. The
    // notice carries the same pointer that came in, not a copy.
    m_Controller->DidReceiveRemoteNotificationWithHandler(&info, [&](int result) { answer = result; });
    EXPECT_EQ(answer, 1) << "no data";
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[1].userInfo, &info);
    // Without a name this drops both observers at once; they refer to the local vector above.
    uikit::NotificationCenter::Default().RemoveObserver(this);
}

TEST_F(AppControllerTest, AScriptOrientationRequestSwitchesToTheFixedControllerAndReusesIt)
{
    LaunchAndStart();
    OrvexViewControllerBase* portrait = m_Controller->rootViewController();
    ASSERT_NE(dynamic_cast<OrvexPortraitOnlyViewController*>(portrait), nullptr);

    // Taken after the launch, which may have cleared the flag itself, so the two checks count
    // changes from here.
    const int clears = s_Engine.orientationClears;
    m_Controller->CheckOrientationRequest();
    EXPECT_EQ(s_Engine.orientationClears, clears) << "no request: the flag is left alone";
    EXPECT_EQ(m_Controller->rootViewController(), portrait);

    s_Engine.orientationRequested = true;
    s_Engine.requestedOrientation = 3;
    // A repaint is enough to carry out a pending request; there is no direct call to
    // CheckOrientationRequest here. The fake's clear hook also drops the request, so it is served
    // once.
    m_Controller->Repaint();
    OrvexViewControllerBase* landscape = m_Controller->rootViewController();
    EXPECT_NE(dynamic_cast<OrvexLandscapeRightOnlyViewController*>(landscape), nullptr);
    EXPECT_EQ(m_Controller->interfaceOrientation(), 3);
    EXPECT_EQ(m_Controller->window()->RootViewController(), landscape);
    EXPECT_EQ(landscape->GetView(), m_Controller->orvexView());
    // The single game view moves from controller to controller. If the old one kept it, two
    // controllers would claim the same view.
    EXPECT_EQ(portrait->GetView(), nullptr) << "the old controller lets go of the view";
    EXPECT_EQ(s_Engine.orientationClears, clears + 1);

    s_Engine.orientationRequested = true;
    s_Engine.requestedOrientation = 1;
    m_Controller->Repaint();
    // Comparing pointers shows that the first controller was kept and given the view back, not
    // made anew.
    EXPECT_EQ(m_Controller->rootViewController(), portrait) << "controllers are kept for the run";
    EXPECT_EQ(m_Controller->interfaceOrientation(), 1);
}

// When scripts turn autorotation on, the autorotating controller takes the window and the
// interface then turns to the way the device is held, when that orientation is enabled.
TEST_F(AppControllerTest, SwitchingToAutorotationTurnsTheInterfaceToTheDevicesOrientation)
{
    struct Case
    {
        const char* name;
        int64_t device;
        int enabledMask;
        int64_t expected;
    };
    // The device is followed when its orientation is enabled: 3 needs bit 8, which 30 has and 2 |
    // 4 lacks, so there the interface stays at 1. Values 5 and 0 name no way up for the interface
    // and leave it at 1 even with everything enabled.
    const Case cases[] = {
        { "held in landscape right", 3, 30, 3 },
        { "held upside down", 2, 30, 2 },
        { "landscape not enabled", 3, 2 | 4, 1 },
        { "lying face up", 5, 30, 1 },
        { "not known", 0, 30, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        InstallFakes();
        SetOSVersionFlags("10.0");
        m_Controller = std::make_unique<OrvexAppController>();
        SetAppController(m_Controller.get());
        LaunchAndStart();
        ASSERT_NE(dynamic_cast<OrvexPortraitOnlyViewController*>(m_Controller->rootViewController()), nullptr);
        uikit::Device::Current().SetOrientation(c.device);
        s_Engine.enabledMask = c.enabledMask;
        // Set after the launch, so the application starts on the fixed portrait controller and the
        // switch to autorotation happens under test. Set earlier, the autorotating controller
        // would be there from the start.
        s_Engine.autorotating = true;
        s_Engine.orientationRequested = true;
        m_Controller->CheckOrientationRequest();
        ASSERT_NE(dynamic_cast<OrvexDefaultViewController*>(m_Controller->rootViewController()), nullptr);
        uikit::RunLoop::Main().RunOnce(); // the transition completes
        EXPECT_EQ(m_Controller->interfaceOrientation(), c.expected);
        EXPECT_EQ(m_Controller->rootViewController()->InterfaceOrientation(), c.expected);
        m_Controller.reset();
    }
}

// Asking for the orientation already shown still has an effect while the root autorotates, since
// the interface must stop following the device. Once the root is fixed, the same request changes
// nothing.
TEST_F(AppControllerTest, OrientingToTheCurrentOrientationReplacesTheAutorotatingController)
{
    s_Engine.autorotating = true;
    LaunchAndStart();
    ASSERT_NE(dynamic_cast<OrvexDefaultViewController*>(m_Controller->rootViewController()), nullptr);
    const int64_t current = m_Controller->interfaceOrientation();
    m_Controller->OrientInterface(static_cast<int>(current));
    EXPECT_NE(dynamic_cast<OrvexFixedOrientationViewController*>(m_Controller->rootViewController()), nullptr);
    OrvexViewControllerBase* fixed = m_Controller->rootViewController();
    m_Controller->OrientInterface(static_cast<int>(current));
    EXPECT_EQ(m_Controller->rootViewController(), fixed) << "a fixed root at the same orientation stays";
}

// Orienting the interface turns the application's status bar to the new orientation inside one
// transaction, committed before it returns.
// The controller answers the main screen's display connection once the UI is built, and the
// render plugin delegate it is given (the one the shell's rendering hooks use).
TEST_F(AppControllerTest, TheMainDisplayAndTheRenderDelegateAreTheControllersAccessors)
{
    LaunchAndStart();
    // With no display manager, null is the expected answer; Instance is asked only when one
    // exists.
    EXPECT_EQ(m_Controller->mainDisplay(), DisplayManager::Exists() ? DisplayManager::Instance().MainDisplay() : nullptr);
    auto delegate = std::make_shared<RenderPluginDelegate>();
    m_Controller->setRenderDelegate(delegate);
    EXPECT_EQ(m_Controller->renderDelegate(), delegate.get());
    EXPECT_EQ(ShellRenderDelegate(), delegate.get());
    // Passing null takes the delegate away again. The local shared pointer still holds the object,
    // so the change comes from the controller, not from the object's end.
    m_Controller->setRenderDelegate(nullptr);
    EXPECT_EQ(m_Controller->renderDelegate(), nullptr);
}

TEST_F(AppControllerTest, OrientingTheInterfaceTurnsTheStatusBarInOneTransaction)
{
    LaunchAndStart();
    // The depth is compared with this starting value instead of zero, so the check is about
    // balance: whatever OrientInterface opens it must also commit, for each of the three turns.
    const int depth = uikit::TransactionDepth();
    struct Case
    {
        int orientation;
    };
    for (const Case& c : { Case{ 3 }, Case{ 1 }, Case{ 4 } })
    {
        SCOPED_TRACE(c.orientation);
        m_Controller->OrientInterface(c.orientation);
        EXPECT_EQ(uikit::StatusBarOrientation(), c.orientation);
        EXPECT_EQ(uikit::TransactionDepth(), depth);
        EXPECT_EQ(m_Controller->interfaceOrientation(), c.orientation);
    }
}

TEST_F(AppControllerTest, ASizeTransitionRotatesOnlyToASupportedOrientation)
{
    struct Case
    {
        const char* name;
        bool autorotating;
        int enabledMask;
        int32_t turns;
        int64_t expected;
    };
    // The turns count quarter turns: from orientation 1, one leads to 3 and two lead to 2. With 2
    // | 4 enabled, orientation 3 has no bit and the interface stays at 1, as it does on the
    // portrait-only controller despite the resize.
    const Case cases[] = {
        { "autorotating, quarter turn", true, 30, 1, 3 },
        { "autorotating, half turn", true, 30, 2, 2 },
        { "autorotating, landscape not enabled", true, 2 | 4, 1, 1 },
        { "portrait only", false, 30, 1, 1 },
        { "no turn", true, 30, 0, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        s_Engine.autorotating = c.autorotating;
        s_Engine.enabledMask = c.enabledMask;
        LaunchAndStart();
        OrvexViewControllerBase* root = m_Controller->rootViewController();
        ASSERT_EQ(m_Controller->interfaceOrientation(), 1);
        // The system resizes the view before the transition completes.
        if (c.turns % 2 != 0)
            m_Controller->orvexView()->SetFrame(uikit::Rect{ 0, 0, 480, 320 });
        // The pointer is to this row's turn count, which lives in the table and so is still valid
        // when the transition completes on the next turn.
        root->ViewWillTransitionToSize(480, 320, &c.turns);
        Ticks(1); // the transition's completion
        EXPECT_EQ(m_Controller->interfaceOrientation(), c.expected);
        EXPECT_EQ(m_Controller->orvexView()->ContentOrientation(), c.expected);
    }
}

TEST_F(AppControllerTest, TheViewTurnsItsContentOrientationWithTheInterface)
{
    LaunchAndStart();
    OrvexView* view = m_Controller->orvexView();
    struct Case
    {
        int32_t content, from, to, expected;
    };
    // The view applies the interface's turn to its own content. On the ring 1, 3, 2, 4 and back to
    // 1, the change from 1 to 3 is one step, so content at 2 moves to 4; from 1 to 2 is two steps,
    // so content at 4 moves past 1 to 3. With 0 as the old orientation the new one is taken as it
    // is.
    const Case cases[] = { { 1, 0, 4, 4 }, { 1, 1, 3, 3 }, { 2, 1, 3, 4 }, { 3, 3, 1, 1 }, { 4, 1, 2, 3 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.content << " " << c.from << "->" << c.to);
        // Puts the content into the row's starting orientation, relying on the rule that an old
        // orientation of 0 sets it directly.
        view->WillRotateToOrientation(c.content, 0);
        view->WillRotateToOrientation(c.to, c.from);
        EXPECT_EQ(view->ContentOrientation(), c.expected);
    }
}

TEST_F(AppControllerTest, OldStyleRotationHandlersPostTheOrientationNotifications)
{
    // Comes before the launch because the controllers made there decide which set of rotation
    // handlers is installed: the old willRotate on this version, willTransition on the later one.
    SetOSVersionFlags("7.1");
    LaunchAndStart();
    OrvexViewControllerBase* root = m_Controller->rootViewController();
    ASSERT_NE(OrvexViewControllerBase::Handlers().willRotate, nullptr);
    EXPECT_EQ(OrvexViewControllerBase::Handlers().willTransition, nullptr);
    std::vector<std::string> names;
    for (const char* name : { kOrvexInterfaceWillChangeOrientation, kOrvexInterfaceDidChangeOrientation })
        uikit::NotificationCenter::Default().AddObserver(this, name, [&](const uikit::Notification& n) {
            names.push_back(n.name);
            EXPECT_EQ(n.object, root);
        });
    root->WillRotateToInterfaceOrientation(4, 0.3);
    // The controller already reports the new orientation between the two handlers, so code that
    // reacts to the first notification can rely on it.
    EXPECT_EQ(m_Controller->interfaceOrientation(), 4);
    root->DidRotateFromInterfaceOrientation(1);
    EXPECT_EQ(names, (std::vector<std::string>{ "kOrvexInterfaceWillChangeOrientation", "kOrvexInterfaceDidChangeOrientation" }));
    uikit::NotificationCenter::Default().RemoveObserver(this);
    SetOSVersionFlags("10.0");
    // The handler table is shared by the whole process. Making a controller under the newer
    // version puts the newer handlers back, so later tests do not inherit the old ones.
    OrvexDefaultViewController reinstall; // the handlers follow the system version again
    EXPECT_NE(OrvexViewControllerBase::Handlers().willTransition, nullptr);
}

TEST_F(AppControllerTest, TheAutorotatingControllerSupportsTheEnabledOrientations)
{
    OrvexDefaultViewController controller;
    // The fake engine is not autorotating yet, and asking this controller for its orientations is
    // then an assertion failure, not an empty mask.
    EXPECT_THROW(controller.SupportedInterfaceOrientations(), std::runtime_error);
    s_Engine.autorotating = true;
    s_Engine.enabledMask = (1 << 1) | (1 << 4);
    // The mask holds 1 << orientation, so 1 and 4 give 2 | 16, or 18. The fixed controllers answer
    // with their single bit and do not consult the engine's mask: 8 and 4 come back although
    // neither is enabled here.
    EXPECT_EQ(controller.SupportedInterfaceOrientations(), 2 | 16);
    EXPECT_EQ(OrvexLandscapeLeftOnlyViewController().SupportedInterfaceOrientations(), 16);
    EXPECT_EQ(OrvexLandscapeRightOnlyViewController().SupportedInterfaceOrientations(), 8);
    EXPECT_EQ(OrvexPortraitUpsideDownOnlyViewController().SupportedInterfaceOrientations(), 4);
}

TEST_F(AppControllerTest, ShellMainRunsTheLaunchAndTheLoopUntilTheQuitAndPostsTheApplicationEvents)
{
    // Unregisters the fixture's controller, because the shell's main function creates and
    // registers its own.
    SetAppController(nullptr);
    struct Listener : LifeCycleListener
    {
        std::vector<std::string> events;
        uint32_t AnsweredLifeCycleEvents() const override
        {
            // Includes resigning, although that event is not expected, so its absence from the
            // list at the end is a real result and not a gap in what the listener answers.
            return kLifeCycleDidFinishLaunching | kLifeCycleDidBecomeActive | kLifeCycleWillTerminate | kLifeCycleWillResignActive;
        }
        void DidFinishLaunching(const LifeCycleNotification& n) override { events.push_back(n.name); }
        void DidBecomeActive(const LifeCycleNotification& n) override { events.push_back(n.name); }
        void WillResignActive(const LifeCycleNotification& n) override { events.push_back(n.name); }
        void WillTerminate(const LifeCycleNotification& n) override { events.push_back(n.name); }
    } listener;
    RegisterLifeCycleListener(&listener);
    std::vector<std::string>& events = listener.events;
    // The start uses two frames, so the display link has to deliver the other four before the
    // quit.
    s_Engine.quitOnFrame = 6;
    ShellMainOptions options;
    // The quit handler has to stop the loop itself; a quit with a handler makes the shell inactive
    // but would leave the loop turning, and the main function would not return.
    options.configureController = [](OrvexAppController& c) { c.setQuitHandler([] { uikit::RunLoop::Main().Stop(); }); };
    int32_t orientationAtEnd = -1;
    // The accessors are checked here because the controller is still registered at this point;
    // once the main function has returned, GetAppController gives null.
    options.runLoopEnded = [&](OrvexAppController& c) {
        EXPECT_EQ(RootViewControllerOfApp(), c.rootViewController());
        EXPECT_EQ(MainOrvexViewOfApp(), c.orvexView());
        orientationAtEnd = MainViewContentOrientation();
    };
    const char* argv[] = { "Player" };
    EXPECT_EQ(OrvexShellMain(1, argv, options), 0);
    EXPECT_EQ(s_Engine.frames, 6);
    EXPECT_EQ(s_Engine.cleanups, 1) << "the quit's clean-up, none again at termination";
    EXPECT_EQ(orientationAtEnd, 1);
    EXPECT_EQ(GetAppController(), nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{ "UIApplicationDidFinishLaunchingNotification", "UIApplicationDidBecomeActiveNotification",
                                                 "UIApplicationWillTerminateNotification" }));
    // The listener is a local registered by pointer, so it must be unregistered before it goes out
    // of scope.
    UnregisterLifeCycleListener(&listener);
}

// main makes the delegate the URL-scheme plugin, and a URL the application is opened with
// reaches it after the launch, before the first scene loads, so scripts find it there.
TEST_F(AppControllerTest, AURLTheApplicationIsOpenedWithIsThereWhenTheFirstSceneLoads)
{
    SetAppController(nullptr);
    ResetOpenedUrlStore();
    // Static so that the hook, which captures nothing, can write to it. Clearing it keeps a value
    // from an earlier run in the same process from passing the check.
    static std::string s_AtLoad;
    s_AtLoad.clear();
    GetShellEngine().loadApplication = [] {
        char* url = GetOpenedUrlString();
        // A null result is turned into a visible text, since building a std::string from a null
        // pointer is undefined. std::free accepts null, so the release needs no check.
        s_AtLoad = url != nullptr ? url : "(null)";
        std::free(url);
    };
    s_Engine.quitOnFrame = 3;
    ShellMainOptions options;
    options.openedUrl = "game://signin?user=ann&password=demo";
    options.configureController = [](OrvexAppController& c) {
        EXPECT_NE(dynamic_cast<QVCUstomUrlScheme*>(&c), nullptr);
        c.setQuitHandler([] { uikit::RunLoop::Main().Stop(); });
    };
    const char* argv[] = { "Player" };
    EXPECT_EQ(OrvexShellMain(1, argv, options), 0);
    EXPECT_EQ(s_AtLoad, "game://signin?user=ann&password=demo");
    ResetOpenedUrlStore();
}

TEST_F(AppControllerTest, ViewControllerListenersHearTheirEventsUntilUnregistered)
{
    int heard = 0;
    OrvexViewControllerListener listener;
    listener.interfaceDidChangeOrientation = [&](const uikit::Notification&) { ++heard; };
    listener.viewDidAppear = [&](const uikit::Notification&) { ++heard; };
    RegisterViewControllerListener(this, listener);
    PostViewControllerNotification(kOrvexInterfaceDidChangeOrientation);
    PostViewControllerNotification(kOrvexViewDidAppear);
    // The listener gives no callback for this event, so the post must neither fail nor count;
    // heard stays at 2.
    PostViewControllerNotification(kOrvexViewWillAppear);
    EXPECT_EQ(heard, 2);
    UnregisterViewControllerListener(this);
    // Posts an event the listener did answer before, so the unchanged count can only come from the
    // removal, which uses the same key as the registration.
    PostViewControllerNotification(kOrvexInterfaceDidChangeOrientation);
    EXPECT_EQ(heard, 2);
}

TEST_F(AppControllerTest, AWindowTurnedWideRotatesAnAutorotatingInterfaceAndRebuildsTheSurface)
{
    struct Case
    {
        const char* name;
        bool autorotating;
        int64_t expected;
    };
    const Case cases[] = { { "autorotating", true, 3 }, { "fixed portrait", false, 1 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        s_Engine.autorotating = c.autorotating;
        LaunchAndStart();
        const int recreations = s_Display.recreations;
        // No rotation callback is made by the test here: the resize itself has to reach the
        // controller and the view, and both are checked after two turns.
        m_Controller->window()->Resize(480, 320);
        Ticks(2);
        EXPECT_EQ(m_Controller->interfaceOrientation(), c.expected);
        EXPECT_EQ(s_Display.recreations, recreations + 1) << "the new size is rebuilt in either case";
        EXPECT_EQ(s_Display.lastRenderW, 480);
        EXPECT_EQ(s_Display.lastRenderH, 320);
        // Content orientation follows the shape of the surface, so it becomes 3 even for the fixed
        // portrait controller, whose interface orientation stays at 1. The two values may
        // therefore differ after a resize.
        EXPECT_EQ(m_Controller->orvexView()->ContentOrientation(), 3) << "a wide surface is landscape";
    }
}
} // namespace
