// The splash screen that covers the window from launch until the game view shows its first
// frame: the launch storyboard's view when one is configured, otherwise the launch image the
// system would pick for the device, screen size, scale and orientation. It follows interface
// rotations on tablets and large phones, or stays in one fixed orientation. Main thread only.
#pragma once

#include "Classes/UI/OrientationHelpers.h"
#include "Classes/UI/OrvexViewControllerBaseiOS.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the splash reads of the application, device and bundle. The defaults describe this
// machine: a phone-sized headless screen of the game view's size at scale 1, portrait only, no
// storyboard and no launch images.
struct SplashEnvironment
{
    std::vector<std::string> supportedInterfaceOrientations{ "UIInterfaceOrientationPortrait" }; // Info.plist
    int idiom = 0;           // 0 phone, 1 tablet
    double screenWidth = 0;  // main screen bounds in points; 0: the game view's size
    double screenHeight = 0;
    double screenScale = 1;
    int systemMajorVersion = 12;
    std::optional<std::string> launchStoryboardName;
    std::function<bool(const std::string& nibName)> hasNib;                  // none: no nibs
    std::function<bool(const std::string& assetName)> assetCatalogHasImage; // none: no asset catalogue
    std::function<bool(const std::string& fileName)> hasPngResource;         // none: no launch images
    // The engine's surface size and orientation report (pixels).
    std::function<void(uint32_t width, uint32_t height, int orientation)> updateSurfaceSizeAndOrientation;
};
void SetSplashEnvironment(SplashEnvironment environment);
const SplashEnvironment& GetSplashEnvironment();

// The orientation part of a launch image's file name.
const char* SplashOrientationSuffix(bool rotating, int orientation, bool portraitSupported, bool landscapeSupported);
// The launch image's file name (without ".png") for screen bounds w x h points at scale s.
std::string SplashLaunchImageFileName(int idiom, double w, double h, double s, int systemMajorVersion, const char* orientationSuffix);
// The asset-catalogue name of the launch image.
std::string SplashLaunchImageAssetName(int idiom, double w, double h);

// An image view: the image is known by its name (nothing is drawn headless).
class SplashImageView : public uikit::View
{
public:
    using uikit::View::View;
    const std::string& Image() const { return m_Image; }
    void SetImage(std::string image) { m_Image = std::move(image); }

private:
    std::string m_Image;
};

class SplashScreen : public TransformedView
{
public:
    explicit SplashScreen(const uikit::Rect& frame);
    ~SplashScreen() override;

    static SplashScreen* Instance();

    void UpdateOrientation(int orientation);
    void LayoutSubviews() override;
    void FreeSubviews();

    SplashImageView* ImageView() const { return m_ImageView.get(); }
    uikit::View* XibView() const { return m_XibView.get(); }

private:
    std::unique_ptr<SplashImageView> m_ImageView;
    std::unique_ptr<uikit::View> m_XibView;
};

// The splash's view controller: the window's root view controller while the splash is shown.
// It has rotation handlers of its own, installed like the game view's controllers' and reached
// through the same system entries (the old-style pair, or the size transition).
class SplashScreenController : public OrvexViewControllerBase
{
public:
    SplashScreenController();
    ~SplashScreenController() override;

    static SplashScreenController* Instance();
    // The handlers installed into this class.
    static RotationHandlers& SplashHandlers();

    // Builds the splash, makes it this controller's view over the window, and this controller the
    // window's root view controller (a window of null only builds the splash).
    void Create(uikit::Window* window);
    // Mask: portrait 2, upside down 4, landscape right 8, landscape left 16.
    int64_t SupportedInterfaceOrientations() const override;

    void WillRotateToInterfaceOrientation(int64_t to, double duration) override;
    void DidRotateFromInterfaceOrientation(int64_t from) override;
    void ViewWillTransitionToSize(double width, double height, const int32_t* quarterTurns) override;

    bool Rotating() const;
    bool StoryboardSplash() const;
    int DefaultOrientation() const;
};

extern "C"
{
void ShowSplashScreen(uikit::Window* window);
void HideSplashScreen();
}
