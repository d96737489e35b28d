#include "Classes/OrvexAppController.h"

#include "Classes/UI/MainOrvexView.h"
#include "Classes/UI/OrvexView.h"
#include "Classes/UI/OrvexViewControllerBaseiOS.h"
#include "Classes/UI/SplashScreen.h"
#include "Classes/Orvex/PlatformHelpers.h"
#include "Platform/GameKit/GameKit.h"
#include "Runtime/Assets/AssetCache.h"
#include "Runtime/Assets/DataFolders.h"
#include "Runtime/Core/PathUtilities.h"
#include "Runtime/PlatformLayer/iOS/EngineInterface.h"
#include "Runtime/PlatformLayer/iOS/GameCenter.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Platform/UIKit/NotificationCenter.h"
#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/Window.h"
#include "Platform/UserNotifications/UserNotifications.h"
#include "Runtime/PlatformLayer/iOS/LocalNotifications.h"
#include "Runtime/PlatformLayer/iOS/RemoteNotifications.h"
#include "Runtime/PlatformLayer/iOS/ShellSettings.h"
#include "Runtime/PlatformLayer/iOS/TouchInput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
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

// The shell's library folder roots the bundle cache, and its Chinese, Japanese and Korean font
// order is what the engine's text asks for its fallback fonts.
TEST(EngineShellCalls, TheLibraryFolderAndTheFontOrderReachTheEngine)
{
    SetCachingLibraryFolder(core::string());
    ASSERT_NE(LibraryPathCString(), nullptr);
    {
        engineshellcallstests::EngineCallsScope scope;
        EXPECT_EQ(GetCachingRootPath(), JoinPath(LibraryPathCString(), "OrvexCache"));
        ASSERT_NE(GetShellDeviceServices().cjkFallbackFontNames, nullptr);
        const char* const* names = GetShellDeviceServices().cjkFallbackFontNames();
        for (int i = 0; i < 4; ++i)
            EXPECT_STREQ(names[i], CJKFallbackFontNames()[i]);
    }
    SetCachingLibraryFolder(core::string());
}

// The player's persistent-data and cache folders are the ones the engine's shell queries
// answer.
TEST(EngineShellCalls, TheDataFoldersAreTheEnginesShellFolderAnswers)
{
    engineshellcallstests::EngineCallsScope scope;
    const ShellDeviceServices saved = GetShellDeviceServices();
    ShellDeviceServices device = saved;
    device.documentsPath = [] {
        static const std::string folder = testing::TempDir() + "shell-documents-probe";
        return folder.c_str();
    };
    device.cachesPath = [] {
        static const std::string folder = testing::TempDir() + "shell-caches-probe";
        return folder.c_str();
    };
    SetShellDeviceServices(device);
    EXPECT_EQ(GetPersistentDataFolder(), core::string(EngineGetDocumentsPath()));
    EXPECT_EQ(GetTemporaryCacheFolder(), core::string(EngineGetCachesPath()));
    EXPECT_NE(std::string(EngineGetDocumentsPath()).find("shell-documents-probe"), std::string::npos);
    SetShellDeviceServices(saved);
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

// A view registered for main-view coordinates reports its touches where the main view has them.
TEST(EngineShellCalls, AViewInMainViewCoordinatesReportsTouchesAsTheMainViewSeesThem)
{
    struct Case
    {
        int mode; // 1: main-view coordinates, 2: its own
        float x, y;
    };
    for (const Case& c : { Case{ 1, 50.0f, 50.0f }, Case{ 2, 50.0f, 200.0f } })
    {
        SCOPED_TRACE(c.mode);
        engineshellcallstests::EngineCallsScope scope;
        OrvexView main(uikit::Rect{ 0, 0, 100, 200 });
        OrvexView bar(uikit::Rect{ 0, 150, 100, 50 });
        uikit::View* savedMain = MainOrvexView();
        SetMainOrvexView(&main);
        EngineSetTouchViewMode(&bar, c.mode);
        bar.TouchesBegan({ engineshellcallstests::MakeTouch(0, uikit::TouchPhase::Began, 25, 175) });
        const std::vector<Touch> touches = engineshellcallstests::FrameTouches();
        ASSERT_EQ(touches.size(), 1u);
        EXPECT_FLOAT_EQ(touches[0].position[0], c.x);
        EXPECT_FLOAT_EQ(touches[0].position[1], c.y);
        EngineSetTouchViewMode(&bar, 2);
        SetMainOrvexView(savedMain);
    }
}

// The engine's multiple-touch query reads the main view's flag: the engine's view turns it on;
// no main view answers false.
TEST(EngineShellCalls, MultiTouchIsTheMainViewsFlag)
{
    engineshellcallstests::EngineCallsScope scope;
    uikit::View* savedMain = MainOrvexView();
    SetMainOrvexView(nullptr);
    EXPECT_FALSE(IsMultiTouchEnabled());
    OrvexView main(uikit::Rect{ 0, 0, 100, 200 });
    SetMainOrvexView(&main);
    EXPECT_TRUE(IsMultiTouchEnabled());
    main.SetMultipleTouchEnabled(false);
    EXPECT_FALSE(IsMultiTouchEnabled());
    SetMainOrvexView(savedMain);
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

// A rate the game sets while running (Application.targetFrameRate) retimes the display link at
// once, not only when the link is next made, with the value set: no cap, and 0 or less (unset)
// runs every vsync with input drained, where a link made anew runs at the engine's 30.
TEST(EngineShellCalls, ATargetFrameRateSetWhileRunningRetimesTheDisplayLink)
{
    EngineCallsScope scope;
    auto controller = std::make_unique<OrvexAppController>();
    SetAppController(controller.get());
    controller->CreateDisplayLink();
    ASSERT_NE(controller->displayLink(), nullptr);
    shell::SetProcessorCountForTests(4);
    struct Case
    {
        int32_t rate;
        int interval;
        bool drainsInput;
    };
    const Case cases[] = { { 30, 2, false }, { 60, 1, true }, { 20, 3, false }, { 25, 2, false },
                           { -1, 1, true }, { 0, 1, true }, { 120, 1, true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rate);
        SetTargetFrameRate(c.rate);
        EXPECT_EQ(controller->displayLink()->FrameInterval(), c.interval);
        EXPECT_EQ(ShellPumpInputEachFrame(), c.drainsInput);
    }
    SetTargetFrameRate(0);
    shell::SetProcessorCountForTests(0);
    controller->DestroyDisplayLink();
    SetAppController(nullptr);
}

// What the platform delivers (a local notification presented, a remote payload, the push
// registration's token and its failure) reaches the application delegate's entries: each is
// posted for native plugins, then lands in the engine's queues. Without a delegate it goes to
// the queues directly.
TEST(EngineShellCalls, NotificationsReachTheEngineThroughTheApplicationDelegate)
{
    EngineCallsScope scope;
    ResetNotificationQueuesForTests();
    auto controller = std::make_unique<OrvexAppController>();
    SetAppController(controller.get());
    const std::vector<std::string> names = { "kOrvexDidReceiveLocalNotification", "kOrvexDidReceiveRemoteNotification",
                                             "kOrvexDidRegisterForRemoteNotificationsWithDeviceToken",
                                             "kOrvexDidFailToRegisterForRemoteNotificationsWithError" };
    std::vector<std::string> posted;
    for (const std::string& name : names)
        uikit::NotificationCenter::Default().AddObserver(&posted, name.c_str(), [&](const uikit::Notification& n) {
            posted.push_back(n.name);
            EXPECT_EQ(n.object, controller.get());
        });

    usernotifications::LocalNotification local;
    local.alertBody = "Wake up";
    usernotifications::PresentLocalNotificationNow(local);
    ASSERT_TRUE(usernotifications::InjectRemoteNotification(R"({"aps":{"alert":"Hi","badge":3},"id":7})"));
    usernotifications::InjectDeviceToken({ 1, 2, 3 });
    usernotifications::InjectRegistrationError(std::nullopt);

    EXPECT_EQ(posted, names);
    EXPECT_EQ(GetReceivedLocalNotificationCount(), 1);
    ASSERT_EQ(GetRemoteNotificationCount(), 1);
    std::unique_ptr<RemoteNotification> remote(CopyRemoteNotification(0));
    ASSERT_NE(remote, nullptr);
    EXPECT_STREQ(GetRemoteAlertBody(*remote), "Hi");
    EXPECT_EQ(remote->applicationIconBadgeNumber, 3);
    DestroyRemoteNotification(*remote);
    EXPECT_EQ(GetRemoteNotificationDeviceToken(), (std::vector<uint8_t>{ 1, 2, 3 }));
    EXPECT_STREQ(GetRemoteNotificationRegistrationError().c_str(), "unknown error");

    SetAppController(nullptr);
    ASSERT_TRUE(usernotifications::InjectRemoteNotification(R"({"aps":{"alert":"Later"}})"));
    EXPECT_EQ(GetRemoteNotificationCount(), 2) << "queued without a delegate";
    EXPECT_EQ(posted.size(), names.size()) << "nothing posted without a delegate";

    uikit::NotificationCenter::Default().RemoveObserver(&posted);
    usernotifications::ResetStandIn();
    ResetNotificationQueuesForTests();
}

// An application delegate with a root view controller and its view, as the launch leaves them.
struct ControllerWithRoot : OrvexAppController
{
    ControllerWithRoot()
    {
        root.SetView(&rootView);
        m_RootController = &root;
    }
    OrvexDefaultViewController root;
    uikit::ResponderView rootView{ uikit::Rect{ 0, 0, 320, 480 } };
};

// The platform's screens are presented on the root view controller, their views over the
// root's, while the player loses focus; signing in on the sign-in screen (or being done with the
// achievements screen) dismisses it before the focus comes back.
TEST(EngineShellCalls, ThePlatformScreensArePresentedOnTheRootViewControllerUntilThePlayerAnswers)
{
    EngineCallsScope scope;
    gamekit::ResetStandIn();
    ResetGameCenterBridge();
    ResetPlayerStateForTests();
    const PlayerServices savedPlayer = GetPlayerServices();
    static std::vector<std::string> s_Order;
    static ControllerWithRoot* s_Delegate = nullptr;
    s_Order.clear();
    PlayerServices player;
    player.buildSettingsLoaded = [] { return true; };
    player.sendMessageToEveryone = [](const char* message, bool, bool focused) {
        const bool presented = s_Delegate->root.PresentedViewController() != nullptr;
        s_Order.push_back(std::string(message) + (focused ? " true" : " false") + (presented ? " (screen up)" : " (screen gone)"));
    };
    SetPlayerServices(player);
    auto controller = std::make_unique<ControllerWithRoot>();
    s_Delegate = controller.get();
    SetAppController(controller.get());

    gamekit::SetLocalPlayer({ "P1", "Ann", false, false });
    gamekit::SetSignInNeedsScreen(true);
    GameCenterAuthenticate();
    uikit::ViewController* presented = controller->root.PresentedViewController();
    ASSERT_NE(presented, nullptr);
    ASSERT_EQ(controller->rootView.Subviews().size(), 1u);
    EXPECT_EQ(controller->rootView.Subviews()[0], presented->GetView());
    EXPECT_EQ(presented->GetView()->Frame().width, 320);
    const std::shared_ptr<gamekit::AuthenticationViewController> screen = GetGameCenterSignInScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->IsPresented());

    screen->SignIn();
    EXPECT_EQ(controller->root.PresentedViewController(), nullptr);
    EXPECT_TRUE(controller->rootView.Subviews().empty());
    EXPECT_TRUE(screen->IsDismissed());
    EXPECT_TRUE(gamekit::LocalPlayerIsAuthenticated());
    EXPECT_EQ(s_Order, (std::vector<std::string>{ "OnApplicationFocus false (screen up)", "OnApplicationFocus true (screen gone)" }));
    // The run loop's turns run the platform's completions: the photo load, then the result.
    for (int turn = 0; turn < 5000 && GameCenterQueuedCallbackCount() == 0; ++turn)
    {
        uikit::RunLoop::Main().RunOnce();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(GameCenterQueuedCallbackCount(), 1u);

    // The achievements screen goes up the same way, until the player is done with it.
    s_Order.clear();
    GameCenterShowAchievementsUI();
    presented = controller->root.PresentedViewController();
    ASSERT_NE(presented, nullptr);
    ASSERT_EQ(controller->rootView.Subviews().size(), 1u);
    EXPECT_EQ(controller->rootView.Subviews()[0], presented->GetView());
    ASSERT_NE(GetGameCenterScreen(), nullptr);
    GetGameCenterScreen()->Done();
    EXPECT_EQ(controller->root.PresentedViewController(), nullptr);
    EXPECT_TRUE(controller->rootView.Subviews().empty());
    EXPECT_EQ(s_Order, (std::vector<std::string>{ "OnApplicationFocus false (screen up)", "OnApplicationFocus true (screen gone)" }));

    SetAppController(nullptr);
    controller.reset();
    SetPlayerServices(savedPlayer);
    ResetPlayerStateForTests();
    gamekit::ResetStandIn();
    ResetGameCenterBridge();
}
} // namespace engineshellcallstests

// The splash takes the main screen's scale and the launch storyboard the bundle names.
TEST(EngineShellCalls, TheSplashTakesTheMainScreensScaleAndTheBundlesStoryboard)
{
    struct Case
    {
        double scale;
        const char* storyboard;
    };
    const SplashEnvironment savedSplash = GetSplashEnvironment();
    const double savedScale = uikit::Screen::Main().Scale();
    for (const Case& c : { Case{ 2.0, "LaunchScreen-iPhone" }, Case{ 3.0, nullptr } })
    {
        SCOPED_TRACE(c.scale);
        uikit::Screen::Main().SetScale(c.scale);
        uikit::SetInfoDictionaryValue("UILaunchStoryboardName", c.storyboard);
        {
            engineshellcallstests::EngineCallsScope scope;
            EXPECT_EQ(GetSplashEnvironment().screenScale, c.scale);
            EXPECT_EQ(GetSplashEnvironment().launchStoryboardName.has_value(), c.storyboard != nullptr);
            if (c.storyboard != nullptr && GetSplashEnvironment().launchStoryboardName)
            {
                EXPECT_EQ(*GetSplashEnvironment().launchStoryboardName, c.storyboard);
            }
            // The engine's own query answers the same, copied once.
            const char* engineAnswer = EngineGetLaunchStoryboardName();
            EXPECT_EQ(engineAnswer != nullptr, c.storyboard != nullptr);
            if (c.storyboard != nullptr && engineAnswer != nullptr)
            {
                EXPECT_STREQ(engineAnswer, c.storyboard);
                uikit::SetInfoDictionaryValue("UILaunchStoryboardName", "Changed");
                EXPECT_STREQ(EngineGetLaunchStoryboardName(), c.storyboard);
            }
        }
    }
    uikit::SetInfoDictionaryValue("UILaunchStoryboardName", nullptr);
    uikit::Screen::Main().SetScale(savedScale);
    SetSplashEnvironment(savedSplash);
}

// The input layer's shutdown stops the device's orientation notifications when they run, and
// leaves them off when they do not.
TEST(EngineShellCalls, TheInputShutdownStopsTheOrientationNotifications)
{
    engineshellcallstests::EngineCallsScope scope;
    uikit::Device& device = uikit::Device::Current();
    const bool saved = device.IsGeneratingDeviceOrientationNotifications();
    for (const bool running : { true, false })
    {
        SCOPED_TRACE(running);
        if (running)
            device.BeginGeneratingDeviceOrientationNotifications();
        else
            device.EndGeneratingDeviceOrientationNotifications();
        ResetInputOnShutdown();
        EXPECT_FALSE(device.IsGeneratingDeviceOrientationNotifications());
    }
    if (saved)
        device.BeginGeneratingDeviceOrientationNotifications();
}

// The status bar follows the bundle's "UIStatusBarHidden" (hidden when absent) and
// "UIStatusBarStyle" (the two black styles are style 1).
TEST(EngineShellCalls, TheStatusBarFollowsTheBundlesInformation)
{
    struct Case
    {
        const char* hidden;
        const char* style;
        bool expectedHidden;
        int64_t expectedStyle;
    };
    const Case cases[] = {
        { nullptr, nullptr, true, 0 },
        { "NO", "UIStatusBarStyleBlackOpaque", false, 1 },
        { "YES", "UIStatusBarStyleDefault", true, 0 },
        { "0", "UIStatusBarStyleBlackTranslucent", false, 1 },
    };
    OrvexDefaultViewController controller;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.hidden ? c.hidden : "absent") << " " << (c.style ? c.style : "absent"));
        uikit::SetInfoDictionaryValue("UIStatusBarHidden", c.hidden);
        uikit::SetInfoDictionaryValue("UIStatusBarStyle", c.style);
        OrvexViewControllerBase::ForgetStatusBarSettings();
        EXPECT_EQ(controller.PrefersStatusBarHidden(), c.expectedHidden);
        EXPECT_EQ(controller.PreferredStatusBarStyle(), c.expectedStyle);
        uikit::SetInfoDictionaryValue("UIStatusBarHidden", "NO");
        EXPECT_EQ(controller.PrefersStatusBarHidden(), c.expectedHidden) << "read once";
    }
    uikit::SetInfoDictionaryValue("UIStatusBarHidden", nullptr);
    uikit::SetInfoDictionaryValue("UIStatusBarStyle", nullptr);
    OrvexViewControllerBase::ForgetStatusBarSettings();
}
