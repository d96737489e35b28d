/*
 * Builds and tears down a launch splash made of one view and one view controller, both tracked by
 * file-wide pointers. ShowSplashScreen creates the controller, whose Create turns the environment
 * into shared flags, builds the view, and then fills and turns it. UpdateOrientation reports the
 * surface size and picks the content: a storyboard view, an asset-catalogue image or a PNG, in
 * that order. Rotations arrive through the splash's own handler table; a rotating splash updates
 * its content, a fixed one is turned back. HideSplashScreen deletes both objects, and their
 * destructors clear the pointers.
 */
#include "Classes/UI/SplashScreen.h"

#include "Classes/UI/MainOrvexView.h"

#include <algorithm>
#include <cmath>

namespace splashscreen_detail
{
SplashEnvironment s_Environment;
SplashScreen* s_Splash = nullptr;
SplashScreenController* s_Controller = nullptr;

// Computed once in Create.
bool s_Portrait = false, s_PortraitUpsideDown = false, s_LandscapeRight = false, s_LandscapeLeft = false;
bool s_Rotating = false;
bool s_Storyboard = false;
int s_DefaultOrientation = 1;

constexpr int kFlexibleWidthAndHeight = 18;

bool Contains(const std::vector<std::string>& list, const char* value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

void ScreenSize(double* w, double* h)
{
    *w = s_Environment.screenWidth;
    *h = s_Environment.screenHeight;
    // Both values are replaced even when only one is missing, so 320 x 0 gives the game view's
    // bounds. The game view must exist in that case.
    if (*w <= 0 || *h <= 0)
    {
        const uikit::Rect bounds = MainOrvexView()->Bounds();
        *w = bounds.width;
        *h = bounds.height;
    }
}

const char* NibName(int idiom)
{
    if (idiom == 0)
        return "LaunchScreen-iPhone";
    if (idiom == 1)
        return "LaunchScreen-iPad";
    // UpdateOrientation takes null as no nib and goes on to the launch images.
    return nullptr;
}

// Testing both sides makes the match independent of how the screen is held: 320 x 568 and 568 x
// 320 both match 568.
bool Either(double w, double h, double size) { return w == size || h == size; }
} // namespace splashscreen_detail

using namespace splashscreen_detail;

// Create reads the orientations and storyboard name once, while UpdateOrientation reads the scale
// and callbacks on each call, so a change made while a splash is up affects only the latter.
void SetSplashEnvironment(SplashEnvironment environment) { s_Environment = std::move(environment); }
const SplashEnvironment& GetSplashEnvironment() { return s_Environment; }

const char* SplashOrientationSuffix(bool rotating, int o, bool portraitSupported, bool landscapeSupported)
{
    if (!rotating)
        return "";
    if ((o == 1 || o == 2) && portraitSupported)
        return "-Portrait";
    if ((o == 3 || o == 4) && landscapeSupported)
        return "-Landscape";
    // Reached when the orientation is unknown or unsupported: 3 with only portrait supported gives
    // "-Portrait". With neither supported the answer is "-Landscape".
    return portraitSupported ? "-Portrait" : "-Landscape";
}

std::string SplashLaunchImageAssetName(int idiom, double w, double h)
{
    if (idiom == 1)
        return "LaunchImage~iPad";
    if (idiom != 0)
        return "LaunchImage";
    for (int size : { 568, 667, 736 })
        if (Either(w, h, size))
            return "LaunchImage~" + std::to_string(size) + "h";
    // This name carries pixels rather than points: 812 points at scale 3 are 2436.
    if (Either(w, h, 812))
        return "LaunchImage~2436h";
    return "LaunchImage";
}

// On system 12, a 320 x 568 phone at scale 2 with no orientation part gives
// "LaunchImage-700-568h@2x", and a tablet at scale 2 with "-Portrait" gives
// "LaunchImage-700-Portrait@2x~ipad".
std::string SplashLaunchImageFileName(int idiom, double w, double h, double s, int systemMajorVersion, const char* orientation)
{
    std::string version = systemMajorVersion >= 7 ? "-700" : "";
    if (idiom == 1)
        return "LaunchImage" + version + orientation + (std::min(s, 2.0) > 1 ? "@2x" : "") + "~ipad";

    const double capped = std::min(s, 3.0);
    std::string scale = capped > 2 ? "@3x" : capped > 1 ? "@2x" : "";
    std::string size;
    if (Either(w, h, 568))
        size = "-568h";
    else if (Either(w, h, 667))
    {
        // A zoomed larger phone reports this size at scale 3 but uses the @2x images.
        size = "-667h";
        // Replaces the version part chosen above whatever the system version, as the 736 and 812
        // branches do. A 375 x 667 screen at scale 3 with no orientation part ends as
        // "LaunchImage-800-667h@2x".
        version = "-800";
        if (s > 2)
            scale = "@2x";
    }
    else if (Either(w, h, 736))
    {
        size = "-736h";
        version = "-800";
    }
    else if (Either(w, h, 812))
    {
        size = "-2436h";
        version = "-1100";
        if (s < 3)
            scale = "";
    }
    return "LaunchImage" + version + orientation + size + scale;
}

SplashScreen::SplashScreen(const uikit::Rect& frame)
    : TransformedView(frame)
{
}

SplashScreen::~SplashScreen()
{
    FreeSubviews();
    // Another splash may have been registered since, and its pointer must survive the end of this
    // one.
    if (s_Splash == this)
        s_Splash = nullptr;
}

SplashScreen* SplashScreen::Instance() { return s_Splash; }

void SplashScreen::UpdateOrientation(int o)
{
    const double scale = s_Environment.screenScale;
    // Reported before the storyboard branch can return, so the engine gets the size whichever
    // content is used. Points become whole pixels, fractions cut off: 375 x 812 at scale 3 gives
    // 1125 x 2436.
    if (s_Environment.updateSurfaceSizeAndOrientation)
        s_Environment.updateSurfaceSizeAndOrientation(static_cast<uint32_t>(BoundsWidth() * scale),
            static_cast<uint32_t>(BoundsHeight() * scale), o);

    const int idiom = s_Environment.idiom;
    const char* nib = NibName(idiom);
    if (nib != nullptr && s_Environment.hasNib && s_Environment.hasNib(nib) && s_Storyboard)
    {
        // Made once and kept for later calls, since this view does not depend on the orientation;
        // LayoutSubviews fits it to new bounds.
        if (!m_XibView)
        {
            m_XibView = std::make_unique<uikit::View>(uikit::Rect{ 0, 0, BoundsWidth(), BoundsHeight() });
            AddSubview(m_XibView.get());
        }
        return;
    }

    double w = 0, h = 0;
    ScreenSize(&w, &h);
    // Empty means nothing found yet. If it stays empty, SetImage below also drops the name set for
    // the previous orientation.
    std::string image;
    if (s_Environment.systemMajorVersion >= 7)
    {
        const std::string asset = SplashLaunchImageAssetName(idiom, w, h);
        if (s_Environment.assetCatalogHasImage && s_Environment.assetCatalogHasImage(asset))
            image = asset;
    }
    if (image.empty())
    {
        const char* suffix = SplashOrientationSuffix(s_Rotating, o, s_Portrait || s_PortraitUpsideDown,
            s_LandscapeRight || s_LandscapeLeft);
        const std::string file = SplashLaunchImageFileName(idiom, w, h, s_Environment.screenScale,
            s_Environment.systemMajorVersion, suffix);
        // A missing image leaves the view without one; the window shows the splash's background.
        if (s_Environment.hasPngResource && s_Environment.hasPngResource(file))
            image = file + ".png";
    }

    if (m_ImageView)
        m_ImageView->SetImage(image);
    else
    {
        m_ImageView = std::make_unique<SplashImageView>(uikit::Rect{ 0, 0, BoundsWidth(), BoundsHeight() });
        m_ImageView->SetImage(image);
        AddSubview(m_ImageView.get());
    }
}

void SplashScreen::LayoutSubviews()
{
    uikit::View* content = m_XibView ? m_XibView.get() : m_ImageView.get();
    if (content != nullptr)
        content->SetFrame({ 0, 0, BoundsWidth(), BoundsHeight() });
}

// Runs from both HideSplashScreen and the destructor; the second call finds null pointers and does
// nothing.
void SplashScreen::FreeSubviews()
{
    m_ImageView.reset();
    m_XibView.reset();
}

namespace splashscreen_detail
{
SplashScreenController* AsSplash(OrvexViewControllerBase* controller) { return static_cast<SplashScreenController*>(controller); }

int Orientation(const OrvexViewControllerBase* controller) { return static_cast<int>(controller->InterfaceOrientation()); }

// A rotating splash shows the content of the orientation it turns to.
void SplashWillRotate(OrvexViewControllerBase* controller, int64_t to, double)
{
    if (s_Rotating && s_Splash != nullptr)
        s_Splash->UpdateOrientation(NormalizeOrientation(static_cast<int>(to)));
    controller->SetInterfaceOrientation(to);
}

// A fixed splash is turned back to its own orientation once the interface has turned.
void SplashDidRotate(OrvexViewControllerBase* controller, int64_t)
{
    if (!s_Rotating && s_Splash != nullptr)
        OrientView(Orientation(controller), *s_Splash, s_DefaultOrientation);
}

void SplashWillTransitionToSize(OrvexViewControllerBase* controller, double, double, const int32_t* quarterTurns)
{
    // Without a coordinator the transform is all zeros: no turn.
    const AffineTransform none{ 0, 0, 0, 0, 0, 0 };
    const AffineTransform target = quarterTurns != nullptr ? AffineTransformMakeRotation(*quarterTurns * 1.5707963267948966) : none;
    // Derived from the orientation the controller still holds, so it must come before
    // SetInterfaceOrientation.
    const int o = OrientationAfterTransform(ViewControllerOrientation(Orientation(controller)), target);
    if (s_Rotating && s_Splash != nullptr)
        s_Splash->UpdateOrientation(o);
    controller->SetInterfaceOrientation(o);
    if (s_Rotating)
        return;
    // The transition completes on the next turn of the run loop; the splash may be gone by then.
    uikit::RunLoop::Main().DispatchAsync([controller] {
        // The controller pointer is compared before it is used, because HideSplashScreen may have
        // deleted the object meanwhile. The orientation is read now rather than captured, so a
        // newer rotation counts.
        if (s_Controller == controller && s_Splash != nullptr)
            OrientView(Orientation(controller), *s_Splash, s_DefaultOrientation);
    });
}
} // namespace splashscreen_detail

SplashScreenController::SplashScreenController()
{
    s_Controller = this;
    // The base constructor has already filled its own table; a separate one keeps either set of
    // handlers from overwriting the other.
    InstallRotationHandlers(SplashHandlers(), &SplashWillRotate, &SplashDidRotate, &SplashWillTransitionToSize);
}

SplashScreenController::~SplashScreenController()
{
    if (s_Controller == this)
        s_Controller = nullptr;
}

SplashScreenController* SplashScreenController::Instance() { return s_Controller; }

RotationHandlers& SplashScreenController::SplashHandlers()
{
    static RotationHandlers handlers;
    return handlers;
}

bool SplashScreenController::Rotating() const { return s_Rotating; }
bool SplashScreenController::StoryboardSplash() const { return s_Storyboard; }
int SplashScreenController::DefaultOrientation() const { return s_DefaultOrientation; }

void SplashScreenController::Create(uikit::Window* window)
{
    const auto& orientations = s_Environment.supportedInterfaceOrientations;
    s_Portrait = Contains(orientations, "UIInterfaceOrientationPortrait");
    s_PortraitUpsideDown = Contains(orientations, "UIInterfaceOrientationPortraitUpsideDown");
    s_LandscapeRight = Contains(orientations, "UIInterfaceOrientationLandscapeRight");
    s_LandscapeLeft = Contains(orientations, "UIInterfaceOrientationLandscapeLeft");

    const int idiom = s_Environment.idiom;
    double w = 0, h = 0;
    ScreenSize(&w, &h);
    // An idiom other than phone rotates; a phone does so only with a side of 736 or 812 points, so
    // 375 x 667 stays fixed.
    s_Rotating = idiom != 0 || Either(w, h, 736) || Either(w, h, 812);

    const auto& storyboard = s_Environment.launchStoryboardName;
    s_Storyboard = storyboard && s_Environment.systemMajorVersion >= 8 &&
                   *storyboard == (idiom == 0 ? "LaunchScreen-iPhone" : "LaunchScreen-iPad");
    s_DefaultOrientation = (s_Storyboard && !s_Portrait && !s_PortraitUpsideDown) ? 3 : 1;

    auto* splash = new SplashScreen({ 0, 0, w, h });
    splash->SetContentScaleFactor(s_Environment.screenScale);
    if (s_Rotating)
    {
        splash->SetAutoresizingMask(kFlexibleWidthAndHeight);
        splash->SetAutoresizesSubviews(true);
    }
    else
    {
        // A fixed splash that supports portrait gives up landscape. For a landscape storyboard
        // with both sides supported, left is dropped: mask 8, default 3. With left alone the mask
        // is 16 and the default 4.
        if (s_Portrait || s_PortraitUpsideDown)
            s_LandscapeRight = s_LandscapeLeft = false;
        if (s_LandscapeLeft && s_Storyboard)
        {
            if (s_LandscapeRight)
                s_LandscapeLeft = false;
            else
                s_DefaultOrientation = 4;
        }
    }
    s_Splash = splash;
    SetView(splash);
    SetWantsFullScreenLayout(true);
    if (window != nullptr)
    {
        window->AddSubview(splash);
        window->BringSubviewToFront(splash);
        window->SetRootViewController(this);
    }

    const int orientation = ViewControllerOrientation(static_cast<int>(InterfaceOrientation()));
    // The content is chosen first, then turned: a rotating splash to its current orientation, a
    // fixed one to its default.
    splash->UpdateOrientation(orientation);
    OrientView(static_cast<int>(InterfaceOrientation()), *splash, s_Rotating ? orientation : s_DefaultOrientation);
}

int64_t SplashScreenController::SupportedInterfaceOrientations() const
{
    // Create fills these shared flags, so the mask is 0 before the first one. Portrait with
    // landscape right gives 2 + 8 = 10 on a rotating splash, but 2 on a fixed one, whose landscape
    // flags were cleared.
    return (s_Portrait ? 2 : 0) | (s_PortraitUpsideDown ? 4 : 0) | (s_LandscapeRight ? 8 : 0) | (s_LandscapeLeft ? 16 : 0);
}

void SplashScreenController::WillRotateToInterfaceOrientation(int64_t to, double duration)
{
    // Uses the splash's table and does not call the base, so the game view's handlers do not run
    // for this controller. The slot is null when the size transition was installed instead.
    if (SplashHandlers().willRotate != nullptr)
        SplashHandlers().willRotate(this, to, duration);
}

void SplashScreenController::DidRotateFromInterfaceOrientation(int64_t from)
{
    if (SplashHandlers().didRotate != nullptr)
        SplashHandlers().didRotate(this, from);
}

void SplashScreenController::ViewWillTransitionToSize(double width, double height, const int32_t* quarterTurns)
{
    if (SplashHandlers().willTransition != nullptr)
        SplashHandlers().willTransition(this, width, height, quarterTurns);
}

extern "C" void ShowSplashScreen(uikit::Window* window)
{
    if (s_Controller != nullptr)
        HideSplashScreen(); // a second show replaces the first rather than leaking it
    auto* controller = new SplashScreenController();
    controller->Create(window);
}

extern "C" void HideSplashScreen()
{
    // With no splash shown this branch is skipped, and deleting a null controller below does
    // nothing.
    if (SplashScreen* splash = s_Splash)
    {
        // The window, while it exists, is left without a root view controller rather than one
        // that is gone; a window destroyed already has let go of the splash view.
        if (auto* window = dynamic_cast<uikit::Window*>(splash->Superview()); window != nullptr && window->RootViewController() == s_Controller)
            window->SetRootViewController(nullptr);
        // Must follow the window lookup above, which goes through the superview.
        splash->RemoveFromSuperview();
        splash->FreeSubviews();
        if (s_Controller != nullptr)
            s_Controller->SetView(nullptr);
        delete splash;
    }
    // Deleted last, after the window and the view have been detached from it.
    delete s_Controller;
}
