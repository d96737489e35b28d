// The root view controllers of the game view: one autorotating controller, and one for each
// fixed interface orientation, with the rotation handlers installed into their base. The
// handlers keep the engine, the keyboard and listeners informed while the interface rotates.
// Main thread only.
#pragma once

#include "Platform/UIKit/Window.h"

#include <cstdint>

class OrvexViewControllerBase;

// Rotation handlers: the old-style pair (before 8.0) or the size-transition handler.
typedef void (*ViewControllerWillRotateFn)(OrvexViewControllerBase* controller, int64_t to, double duration);
typedef void (*ViewControllerDidRotateFn)(OrvexViewControllerBase* controller, int64_t from);
// quarterTurns: the coordinator's target turn; null when there is no coordinator.
typedef void (*ViewControllerWillTransitionFn)(OrvexViewControllerBase* controller, double width, double height, const int32_t* quarterTurns);
struct RotationHandlers
{
    ViewControllerWillRotateFn willRotate = nullptr;
    ViewControllerDidRotateFn didRotate = nullptr;
    ViewControllerWillTransitionFn willTransition = nullptr;
};
// Installs the transition handler when one is given and the system is 8.0 or later; otherwise
// the pair.
void InstallRotationHandlers(RotationHandlers& into, ViewControllerWillRotateFn willRotate, ViewControllerDidRotateFn didRotate,
                             ViewControllerWillTransitionFn willTransition);

void ViewControllerWillRotate(OrvexViewControllerBase* controller, int64_t to, double duration);
void ViewControllerDidRotate(OrvexViewControllerBase* controller, int64_t from);
void ViewControllerWillTransitionToSize(OrvexViewControllerBase* controller, double width, double height, const int32_t* quarterTurns);

class OrvexViewControllerBase : public uikit::ViewController
{
public:
    OrvexViewControllerBase();

    bool ShouldAutorotate() const override { return true; }
    bool PrefersStatusBarHidden() const;
    int64_t PreferredStatusBarStyle() const;
    int64_t PreferredScreenEdgesDeferringSystemGestures() const;
    bool PrefersHomeIndicatorAutoHidden() const;

    void WillRotateToInterfaceOrientation(int64_t to, double duration) override;
    void DidRotateFromInterfaceOrientation(int64_t from) override;
    void ViewWillTransitionToSize(double width, double height, const int32_t* quarterTurns) override;

    // The handlers installed into the base class (shared by every controller of the kind).
    static RotationHandlers& Handlers();
    // The Info.plist values the status bar reads, once per process: "UIStatusBarHidden"
    // (absent: hidden) and "UIStatusBarStyle".
    static void SetStatusBarSettings(bool hidden, const char* style);
    // Tests: the next question reads the Info.plist values again.
    static void ForgetStatusBarSettings();
};

class OrvexDefaultViewController : public OrvexViewControllerBase
{
public:
    int64_t SupportedInterfaceOrientations() const override;
};

// A controller for one fixed orientation; it reports that orientation when it appears.
class OrvexFixedOrientationViewController : public OrvexViewControllerBase
{
public:
    explicit OrvexFixedOrientationViewController(int32_t orientation) : m_Orientation(orientation) { SetInterfaceOrientation(orientation); }
    int64_t SupportedInterfaceOrientations() const override { return int64_t(1) << m_Orientation; }
    void ViewWillAppear(bool animated) override;
    int32_t FixedOrientation() const { return m_Orientation; }

private:
    int32_t m_Orientation;
};
class OrvexPortraitOnlyViewController : public OrvexFixedOrientationViewController
{
public:
    OrvexPortraitOnlyViewController() : OrvexFixedOrientationViewController(1) {}
};
class OrvexPortraitUpsideDownOnlyViewController : public OrvexFixedOrientationViewController
{
public:
    OrvexPortraitUpsideDownOnlyViewController() : OrvexFixedOrientationViewController(2) {}
};
class OrvexLandscapeRightOnlyViewController : public OrvexFixedOrientationViewController
{
public:
    OrvexLandscapeRightOnlyViewController() : OrvexFixedOrientationViewController(3) {}
};
class OrvexLandscapeLeftOnlyViewController : public OrvexFixedOrientationViewController
{
public:
    OrvexLandscapeLeftOnlyViewController() : OrvexFixedOrientationViewController(4) {}
};

// View-controller notification names and the posting helper the rotation handlers use.
extern const char* const kOrvexViewWillLayoutSubviews;
extern const char* const kOrvexViewDidLayoutSubviews;
extern const char* const kOrvexViewWillDisappear;
extern const char* const kOrvexViewDidDisappear;
extern const char* const kOrvexViewWillAppear;
extern const char* const kOrvexViewDidAppear;
extern const char* const kOrvexInterfaceWillChangeOrientation;
extern const char* const kOrvexInterfaceDidChangeOrientation;
