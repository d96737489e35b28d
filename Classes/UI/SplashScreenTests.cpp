/*
 * Checks how the launch splash picks its image, its orientation and its place in the window, and
 * how the activity indicator comes and goes. The splash tests build a SplashEnvironment that plays
 * the device and its bundle, install it with SetSplashEnvironment, call ShowSplashScreen and then
 * inspect the view and controller through their Instance() accessors. Environment, OS version
 * flags, splash and main run loop are shared by the whole process, so the environment must be set
 * before the splash is shown and the fixture puts everything back after each test. The
 * SplashImageNames tests call the naming functions directly and need no such set-up.
 */
#include "Classes/UI/SplashScreen.h"

#include "Classes/OrvexAppController.h"
#include "Classes/UI/ActivityIndicator.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Orientations go in as these names and come out as numbers: 1 portrait, 2 upside down, 3
// landscape right, 4 landscape left. A mask holds the bit 1 << number, so upside down alone is 4
// and landscape left alone is 16.
const char* const kPortrait = "UIInterfaceOrientationPortrait";
const char* const kUpsideDown = "UIInterfaceOrientationPortraitUpsideDown";
const char* const kRight = "UIInterfaceOrientationLandscapeRight";
const char* const kLeft = "UIInterfaceOrientationLandscapeLeft";

// Gives each test a window and a known OS version, 10.0. A test that needs another version sets it
// before it shows the splash.
class SplashScreenTest : public ::testing::Test
{
protected:
    void SetUp() override { SetOSVersionFlags("10.0"); }
    void TearDown() override
    {
        // Comes first so that the splash leaves m_Window while the window still exists; the
        // fixture's members are destroyed only after TearDown. It also covers tests that end with
        // the splash still shown.
        HideSplashScreen();
        SetOSVersionFlags("0");
        uikit::RunLoop::Main().ResetForTests();
        HideActivityIndicator();
        SetSplashEnvironment({});
    }

    // A bundle that holds exactly the given launch image files.
    static SplashEnvironment Phone(double w, double h, double scale, std::set<std::string> files = {})
    {
        SplashEnvironment env;
        env.screenWidth = w;
        env.screenHeight = h;
        env.screenScale = scale;
        // The set is captured by value because the callback outlives this function's parameter.
        // Names are looked up without the ".png" extension.
        env.hasPngResource = [files](const std::string& f) { return files.count(f) != 0; };
        return env;
    }

    // Stays 375x667 whatever screen size a test passes to Phone(). The splash takes its size from
    // the environment: on a 320x568 phone its width is 320 in this same window.
    uikit::Window m_Window{ uikit::Rect{ 0, 0, 375, 667 } };
};

TEST(SplashImageNames, FileNamesFollowDeviceSizeScaleAndOrientation)
{
    struct Case
    {
        int idiom;
        double w, h, scale;
        const char* orientation;
        const char* expected;
    };
    // The height part of a name is not always in points: 812 points at scale 3 are 2436 pixels,
    // hence "2436h", while 667, 736 and 568 appear as they are. The 812 size keeps "2436h" at
    // scale 2 too, but then has no scale suffix. A 480 high phone gets no height part.
    const Case cases[] = {
        // Zoomed larger phone: the 667 size at scale 3 uses the @2x images of the "-800" set.
        { 0, 375, 667, 3, "", "LaunchImage-800-667h@2x" },
        { 0, 375, 812, 3, "-Portrait", "LaunchImage-1100-Portrait-2436h@3x" },
        { 0, 375, 812, 2, "-Portrait", "LaunchImage-1100-Portrait-2436h" },
        { 0, 414, 736, 3, "-Landscape", "LaunchImage-800-Landscape-736h@3x" },
        { 0, 320, 568, 2, "", "LaunchImage-700-568h@2x" },
        { 0, 320, 480, 1, "", "LaunchImage-700" },
        // A tablet never takes "@3x", and carries its own suffix.
        { 1, 1024, 1366, 3, "-Portrait", "LaunchImage-700-Portrait@2x~ipad" },
        { 1, 768, 1024, 1, "-Landscape", "LaunchImage-700-Landscape~ipad" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(SplashLaunchImageFileName(c.idiom, c.w, c.h, c.scale, 12, c.orientation), c.expected);
    }
    // The same 320x480 phone as in the table, but with 6 as the fifth argument instead of 12: the
    // "-700" part disappears, and scale 2 still adds "@2x".
    EXPECT_EQ(SplashLaunchImageFileName(0, 320, 480, 2, 6, ""), "LaunchImage@2x");
}

TEST(SplashImageNames, AssetAndOrientationParts)
{
    EXPECT_EQ(SplashLaunchImageAssetName(0, 375, 667), "LaunchImage~667h");
    // Width and height are swapped here, yet the name is that of the 812 size, so the longer side
    // decides and a device held sideways finds the same asset.
    EXPECT_EQ(SplashLaunchImageAssetName(0, 812, 375), "LaunchImage~2436h");
    EXPECT_EQ(SplashLaunchImageAssetName(0, 320, 480), "LaunchImage");
    EXPECT_EQ(SplashLaunchImageAssetName(1, 768, 1024), "LaunchImage~iPad");
    // An idiom other than 0 or 1 falls back to the plain name, whatever the size.
    EXPECT_EQ(SplashLaunchImageAssetName(2, 1920, 1080), "LaunchImage");

    struct Case
    {
        bool rotating;
        int orientation;
        bool portrait, landscape;
        const char* expected;
    };
    // A splash that does not rotate gets no suffix, even when held in landscape. A rotating one
    // follows its current orientation unless that kind is unsupported: orientation 3 with portrait
    // only still yields "-Portrait", and orientation 1 with landscape only yields "-Landscape".
    const Case cases[] = {
        { false, 3, true, true, "" },
        { true, 1, true, true, "-Portrait" },
        { true, 4, true, true, "-Landscape" },
        { true, 3, true, false, "-Portrait" },
        { true, 1, false, true, "-Landscape" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        // Both sides are C strings, so EXPECT_STREQ is needed to compare the text; EXPECT_EQ would
        // compare the pointers.
        EXPECT_STREQ(SplashOrientationSuffix(c.rotating, c.orientation, c.portrait, c.landscape), c.expected);
    }
}

TEST_F(SplashScreenTest, FixedSplashOnAZoomedPhoneLoadsTheSizedImage)
{
    std::vector<std::string> reports;
    // No supported orientations are listed, and the splash comes out fixed, which is why the file
    // name carries no orientation part.
    SplashEnvironment env = Phone(375, 667, 3, { "LaunchImage-800-667h@2x" });
    env.updateSurfaceSizeAndOrientation = [&](uint32_t w, uint32_t h, int o) {
        reports.push_back(std::to_string(w) + "x" + std::to_string(h) + "/" + std::to_string(o));
    };
    SetSplashEnvironment(env);
    ShowSplashScreen(&m_Window);

    SplashScreenController* controller = SplashScreenController::Instance();
    ASSERT_NE(controller, nullptr);
    EXPECT_FALSE(controller->Rotating());
    ASSERT_NE(SplashScreen::Instance(), nullptr);
    EXPECT_FALSE(SplashScreen::Instance()->AutoresizesSubviews()) << "only a rotating splash resizes its subviews";
    ASSERT_NE(SplashScreen::Instance()->ImageView(), nullptr);
    EXPECT_EQ(SplashScreen::Instance()->ImageView()->Image(), "LaunchImage-800-667h@2x.png");
    EXPECT_EQ(SplashScreen::Instance()->Superview(), &m_Window);
    // Exactly one report is expected, in pixels: 375 x 3 = 1125 and 667 x 3 = 2001, with
    // orientation 1 after the slash.
    EXPECT_EQ(reports, std::vector<std::string>{ "1125x2001/1" });

    HideSplashScreen();
    EXPECT_EQ(SplashScreen::Instance(), nullptr);
    EXPECT_EQ(SplashScreenController::Instance(), nullptr);
    EXPECT_TRUE(m_Window.Subviews().empty());
}

TEST_F(SplashScreenTest, AssetCatalogueImageWinsOverFiles)
{
    // The bundle also holds a sized file, so finding the catalogue name below proves precedence
    // and not a mere fallback. A catalogue image is named without ".png", unlike one loaded from a
    // file.
    SplashEnvironment env = Phone(375, 667, 2, { "LaunchImage-800-667h@2x" });
    env.assetCatalogHasImage = [](const std::string& name) { return name == "LaunchImage~667h"; };
    SetSplashEnvironment(env);
    ShowSplashScreen(&m_Window);
    EXPECT_EQ(SplashScreen::Instance()->ImageView()->Image(), "LaunchImage~667h");
}

TEST_F(SplashScreenTest, MissingImageLeavesTheViewEmpty)
{
    // With no files in the bundle the image view is still created, so code that reads ImageView()
    // gets a view whose image name is empty, not a null pointer.
    SetSplashEnvironment(Phone(320, 480, 1));
    ShowSplashScreen(&m_Window);
    ASSERT_NE(SplashScreen::Instance()->ImageView(), nullptr);
    EXPECT_EQ(SplashScreen::Instance()->ImageView()->Image(), "");
}

// While it is shown the splash is the window's root view controller, over everything else in the
// window, and hears the interface's rotations through the system's entries: the size transition
// from 8.0, the old-style pair before.
TEST_F(SplashScreenTest, TheSplashIsTheWindowsRootAndFollowsItsRotations)
{
    uikit::View other(uikit::Rect{ 0, 0, 10, 10 });
    // Added before the splash, so that the check on Subviews().back() shows the splash going on
    // top of content that was already there.
    m_Window.AddSubview(&other);
    // Both images are in the bundle, so a rotation shows up as a change of image name. The same
    // three orientations on the 320x568 phone of FixedSplashOrientationRules give a fixed splash
    // instead.
    SplashEnvironment env = Phone(375, 812, 3, { "LaunchImage-1100-Portrait-2436h@3x", "LaunchImage-1100-Landscape-2436h@3x" });
    env.supportedInterfaceOrientations = { kPortrait, kRight, kLeft };
    struct Case
    {
        const char* system;
        bool transition; // the size transition (else the old-style pair)
    };
    const Case cases[] = { { "10.0", true }, { "7.0", false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.system);
        // The version has to be in place before the splash is shown and rotated, since it selects
        // which pair of rotation calls the pass exercises.
        SetOSVersionFlags(c.system);
        SetSplashEnvironment(env);
        ShowSplashScreen(&m_Window);
        SplashScreenController* controller = SplashScreenController::Instance();
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(m_Window.RootViewController(), controller);
        EXPECT_EQ(controller->GetView(), SplashScreen::Instance());
        EXPECT_EQ(m_Window.Subviews().back(), SplashScreen::Instance());
        EXPECT_TRUE(controller->WantsFullScreenLayout());
        EXPECT_TRUE(controller->Rotating());
        // 18 is 2 | 16, UIKit's flexible width and flexible height bits, so the view follows the
        // window in both directions.
        EXPECT_EQ(SplashScreen::Instance()->AutoresizingMask(), 18);
        EXPECT_TRUE(SplashScreen::Instance()->AutoresizesSubviews());
        EXPECT_EQ(SplashScreen::Instance()->ImageView()->Image(), "LaunchImage-1100-Portrait-2436h@3x.png");
        // A rotating splash keeps every supported orientation.
        EXPECT_EQ(controller->SupportedInterfaceOrientations(), 2 | 8 | 16);

        uikit::ViewController* root = m_Window.RootViewController();
        // Quarter turns relative to the current orientation: +1 takes portrait (1) to landscape
        // right (3), and -1 takes it back. The old-style call names the target orientation
        // outright.
        const int32_t quarter = 1, back = -1;
        if (c.transition)
            root->ViewWillTransitionToSize(812, 375, &quarter);
        else
            root->WillRotateToInterfaceOrientation(3, 0.3);
        EXPECT_EQ(SplashScreen::Instance()->ImageView()->Image(), "LaunchImage-1100-Landscape-2436h@3x.png");
        EXPECT_EQ(controller->InterfaceOrientation(), 3);
        if (c.transition)
            root->ViewWillTransitionToSize(375, 812, &back);
        else
            root->WillRotateToInterfaceOrientation(1, 0.3);
        EXPECT_EQ(SplashScreen::Instance()->ImageView()->Image(), "LaunchImage-1100-Portrait-2436h@3x.png");

        HideSplashScreen();
        EXPECT_EQ(m_Window.RootViewController(), nullptr) << "no controller that is gone";
        EXPECT_EQ(m_Window.Subviews(), std::vector<uikit::View*>{ &other });
    }
    // The view is a local and dies before the fixture's window, so it must be taken out here or
    // the window would keep a pointer to a destroyed view.
    other.RemoveFromSuperview();
}

// A fixed splash that the interface turns under is put back on its own orientation when the
// transition completes.
TEST_F(SplashScreenTest, AFixedSplashReturnsToItsOrientationWhenATransitionCompletes)
{
    SplashEnvironment env = Phone(320, 568, 2);
    env.supportedInterfaceOrientations = { kPortrait };
    SetSplashEnvironment(env);
    ShowSplashScreen(&m_Window);
    SplashScreen* splash = SplashScreen::Instance();
    ASSERT_NEAR(splash->BoundsWidth(), 320, 1e-9);
    const int32_t quarter = 1;
    m_Window.RootViewController()->ViewWillTransitionToSize(568, 320, &quarter);
    // The controller already reports the interface's new orientation before the run loop turns.
    // Putting the view back waits for the completion, so the bounds are checked only after
    // RunOnce().
    EXPECT_EQ(SplashScreenController::Instance()->InterfaceOrientation(), 3);
    uikit::RunLoop::Main().RunOnce();
    // Turned against the interface's quarter turn: still portrait on screen.
    EXPECT_NEAR(splash->BoundsWidth(), 568, 1e-9);
    EXPECT_NEAR(splash->BoundsHeight(), 320, 1e-9);
}

TEST_F(SplashScreenTest, FixedSplashOrientationRules)
{
    struct Case
    {
        std::vector<std::string> plist;
        std::optional<std::string> storyboard;
        uint32_t mask;
        int defaultOrientation;
    };
    // Without a matching storyboard the default orientation stays 1, even where the mask leaves
    // portrait out, as with upside down and landscape left (mask 4) or the last row (mask 16).
    // With one, the default is taken from the mask: 16 gives 4, and 8 gives 3.
    const Case cases[] = {
        // Portrait and both landscapes: a fixed splash supports portrait alone.
        { { kPortrait, kRight, kLeft }, std::nullopt, 2, 1 },
        { { kUpsideDown, kLeft }, std::nullopt, 4, 1 },
        // Storyboard with landscape left only: starts in landscape left.
        { { kLeft }, "LaunchScreen-iPhone", 16, 4 },
        // Storyboard with both landscapes: left is dropped, right is the default.
        { { kRight, kLeft }, "LaunchScreen-iPhone", 8, 3 },
        // The wrong storyboard name is no storyboard.
        { { kLeft }, "LaunchScreen-iPad", 16, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mask);
        SplashEnvironment env = Phone(320, 568, 2);
        env.supportedInterfaceOrientations = c.plist;
        env.launchStoryboardName = c.storyboard;
        SetSplashEnvironment(env);
        ShowSplashScreen(&m_Window);
        SplashScreenController* controller = SplashScreenController::Instance();
        EXPECT_EQ(controller->SupportedInterfaceOrientations(), c.mask);
        EXPECT_EQ(controller->DefaultOrientation(), c.defaultOrientation);
        HideSplashScreen();
    }
}

TEST_F(SplashScreenTest, FixedSplashTurnsToItsDefaultOrientation)
{
    SplashEnvironment env = Phone(320, 568, 2);
    env.supportedInterfaceOrientations = { kLeft };
    env.launchStoryboardName = "LaunchScreen-iPhone";
    // Naming a storyboard only affects the orientation rules; the nib must also be found for its
    // view to replace the image view.
    env.hasNib = [](const std::string& nib) { return nib == "LaunchScreen-iPhone"; };
    SetSplashEnvironment(env);
    ShowSplashScreen(&m_Window);
    SplashScreen* splash = SplashScreen::Instance();
    // The storyboard's view is used, and the portrait-sized view is turned to landscape.
    EXPECT_NE(splash->XibView(), nullptr);
    EXPECT_EQ(splash->ImageView(), nullptr);
    EXPECT_NEAR(splash->BoundsWidth(), 568, 1e-9);
    EXPECT_NEAR(splash->BoundsHeight(), 320, 1e-9);
    // The nib's view takes the splash's turned bounds at layout, so it must be laid out before its
    // frame can be compared with 568x320.
    splash->LayoutSubviews();
    EXPECT_EQ(splash->XibView()->Frame(), (uikit::Rect{ 0, 0, 568, 320 }));

    // The end of a rotation puts a fixed splash back on its orientation, which it already has.
    SplashScreenController::Instance()->DidRotateFromInterfaceOrientation(3);
    EXPECT_NEAR(splash->BoundsWidth(), 568, 1e-9);
}

TEST_F(SplashScreenTest, ActivityIndicatorShowsOnceAndCentres)
{
    uikit::View parent(uikit::Rect{ 0, 0, 200, 100 });
    ShowActivityIndicator(&parent, -1);
    // A negative style means that no indicator is wanted, so none is created.
    EXPECT_EQ(ActivityIndicator::Current(), nullptr);

    ShowActivityIndicator(&parent, 2);
    ActivityIndicator* indicator = ActivityIndicator::Current();
    ASSERT_NE(indicator, nullptr);
    EXPECT_TRUE(indicator->IsAnimating());
    EXPECT_EQ(indicator->Superview(), &parent);
    // Half of the parent's 200x100 size.
    EXPECT_DOUBLE_EQ(indicator->CenterX(), 100);
    EXPECT_DOUBLE_EQ(indicator->CenterY(), 50);

    // While an indicator is up, a second request changes nothing: the same object stays and keeps
    // style 2, not 0.
    ShowActivityIndicator(&parent, 0);
    EXPECT_EQ(ActivityIndicator::Current(), indicator);
    EXPECT_EQ(indicator->Style(), 2);

    HideActivityIndicator();
    EXPECT_EQ(ActivityIndicator::Current(), nullptr);
    EXPECT_TRUE(parent.Subviews().empty());
    // Hiding with no indicator shown must be harmless, as TearDown does it after every test of the
    // fixture.
    HideActivityIndicator();
}
} // namespace
