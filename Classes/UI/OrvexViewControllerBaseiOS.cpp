/*
 * Passes the system's rotation callbacks through a shared table of function pointers to handlers
 * that inform the app controller, the keyboard and, for the old-style pair, notification
 * listeners. The table holds either that pair or the size-transition handler, so the virtual
 * entries skip a null slot. An accepted rotation has two halves: the first sets animations to the
 * shell's choice and stores the new orientation, the second lays out the view, ends the keyboard's
 * reorientation and turns animations back on. Status bar settings are cached at the first
 * question.
 */
#include "Classes/UI/OrvexViewControllerBaseiOS.h"

#include "Classes/OrvexAppController.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/OrientationSupport.h"
#include "Platform/UIKit/NotificationCenter.h"
#include "Platform/UIKit/Window.h"

#include <cstring>
#include <strings.h>

const char* const kOrvexViewWillLayoutSubviews = "kOrvexViewWillLayoutSubviews";
const char* const kOrvexViewDidLayoutSubviews = "kOrvexViewDidLayoutSubviews";
const char* const kOrvexViewWillDisappear = "kOrvexViewWillDisappear";
const char* const kOrvexViewDidDisappear = "kOrvexViewDidDisappear";
const char* const kOrvexViewWillAppear = "kOrvexViewWillAppear";
const char* const kOrvexViewDidAppear = "kOrvexViewDidAppear";
const char* const kOrvexInterfaceWillChangeOrientation = "kOrvexInterfaceWillChangeOrientation";
const char* const kOrvexInterfaceDidChangeOrientation = "kOrvexInterfaceDidChangeOrientation";

namespace viewcontrollerbase_detail
{
// Also set by a direct SetStatusBarSettings call, so values given in code before the first
// question keep the bundle from being read.
bool s_StatusBarRead = false;
bool s_StatusBarHidden = true;
int64_t s_StatusBarStyle = 0;

} // namespace viewcontrollerbase_detail

using namespace viewcontrollerbase_detail;

void InstallRotationHandlers(RotationHandlers& into, ViewControllerWillRotateFn willRotate, ViewControllerDidRotateFn didRotate,
                             ViewControllerWillTransitionFn willTransition)
{
    // Clearing first keeps a handler of the other kind from surviving in a table that is filled
    // again.
    into = RotationHandlers();
    if (willTransition != nullptr && GetShellStateFlags().osVersion[kOS8_0])
        into.willTransition = willTransition;
    else
    {
        into.willRotate = willRotate;
        into.didRotate = didRotate;
    }
}

RotationHandlers& OrvexViewControllerBase::Handlers()
{
    // One table serves all controllers of this kind; each constructor fills it again with the same
    // three functions.
    static RotationHandlers handlers;
    return handlers;
}

OrvexViewControllerBase::OrvexViewControllerBase()
{
    InstallRotationHandlers(Handlers(), &ViewControllerWillRotate, &ViewControllerDidRotate, &ViewControllerWillTransitionToSize);
}

void OrvexViewControllerBase::SetStatusBarSettings(bool hidden, const char* style)
{
    s_StatusBarRead = true;
    s_StatusBarHidden = hidden;
    // Both black style names give 1; any other name, or null, gives 0.
    s_StatusBarStyle = style != nullptr && (std::strcmp(style, "UIStatusBarStyleBlackOpaque") == 0 || std::strcmp(style, "UIStatusBarStyleBlackTranslucent") == 0)
                           ? 1
                           : 0;
}

namespace viewcontrollerbase_detail
{
// The two values come from the bundle's information the first time either is asked for.
void ReadStatusBarSettings()
{
    if (s_StatusBarRead)
        return;
    const char* hidden = uikit::InfoDictionaryValue("UIStatusBarHidden");
    // A missing key counts as hidden. A present one hides the bar for YES or true in any letter
    // case, or for a non-zero integer value.
    const bool isHidden = hidden == nullptr || strcasecmp(hidden, "YES") == 0 || strcasecmp(hidden, "true") == 0 ||
                          uikit::InfoDictionaryIntValue("UIStatusBarHidden", 0) != 0;
    OrvexViewControllerBase::SetStatusBarSettings(isHidden, uikit::InfoDictionaryValue("UIStatusBarStyle"));
}
} // namespace viewcontrollerbase_detail

// Clears only the flag; the cached values stay until the next question overwrites them.
void OrvexViewControllerBase::ForgetStatusBarSettings() { s_StatusBarRead = false; }

bool OrvexViewControllerBase::PrefersStatusBarHidden() const
{
    ReadStatusBarSettings();
    return s_StatusBarHidden;
}

int64_t OrvexViewControllerBase::PreferredStatusBarStyle() const
{
    ReadStatusBarSettings();
    return s_StatusBarStyle;
}

int64_t OrvexViewControllerBase::PreferredScreenEdgesDeferringSystemGestures() const
{
    int64_t edges = 0;
    // The shell is asked about one edge bit at a time: deferring for 1 and 4 gives 5.
    for (int bit : { 1, 2, 4, 8 })
        if (shell::DeferSystemGestures(bit))
            edges |= bit;
    return edges;
}

bool OrvexViewControllerBase::PrefersHomeIndicatorAutoHidden() const { return shell::HideHomeIndicator(); }

void OrvexViewControllerBase::WillRotateToInterfaceOrientation(int64_t to, double duration)
{
    if (Handlers().willRotate != nullptr)
        Handlers().willRotate(this, to, duration);
}

void OrvexViewControllerBase::DidRotateFromInterfaceOrientation(int64_t from)
{
    if (Handlers().didRotate != nullptr)
        Handlers().didRotate(this, from);
}

void OrvexViewControllerBase::ViewWillTransitionToSize(double width, double height, const int32_t* quarterTurns)
{
    if (Handlers().willTransition != nullptr)
        Handlers().willTransition(this, width, height, quarterTurns);
}

int64_t OrvexDefaultViewController::SupportedInterfaceOrientations() const
{
    if (!shell::IsAutorotating())
        ShellAssertionFailure("-[OrvexDefaultViewController supportedInterfaceOrientations]", "Classes/UI/OrvexViewControllerBaseiOS", __LINE__,
                              "OrvexDefaultViewController should be used only if orvex is set to autorotate");
    // With no orientation enabled the mask stays 0, and ViewControllerWillTransitionToSize then
    // turns down every target.
    int64_t mask = 0;
    for (int o = kOrientationPortrait; o <= kOrientationLandscapeLeft; ++o)
        if (shell::IsOrientationEnabled(o))
            mask |= OrientationMaskBit(o);
    return mask;
}

void OrvexFixedOrientationViewController::ViewWillAppear(bool animated)
{
    // The app learns the fixed orientation before the base class handles the appearance; without
    // an app controller this step is skipped.
    if (OrvexAppController* app = GetAppController())
        app->UpdateAppOrientation(m_Orientation);
    OrvexViewControllerBase::ViewWillAppear(animated);
}

void ViewControllerWillRotate(OrvexViewControllerBase* controller, int64_t to, double)
{
    uikit::SetAnimationsEnabled(shell::UseAnimatedAutorotation());
    if (OrvexAppController* app = GetAppController())
        app->InterfaceWillChangeOrientationTo(static_cast<int>(to));
    KeyboardDelegate::StartReorientation();
    PostViewControllerNotification(kOrvexInterfaceWillChangeOrientation);
    // Stored last, so the calls above run before the controller is given its new orientation.
    controller->SetInterfaceOrientation(to);
}

void ViewControllerDidRotate(OrvexViewControllerBase* controller, int64_t from)
{
    // The layout comes before the app controller hears that the change is done, so it finds the
    // view already laid out.
    if (controller->GetView() != nullptr)
        controller->GetView()->LayoutSubviews();
    if (OrvexAppController* app = GetAppController())
        app->InterfaceDidChangeOrientationFrom(static_cast<int>(from));
    KeyboardDelegate::FinishReorientation();
    uikit::SetAnimationsEnabled(true);
    PostViewControllerNotification(kOrvexInterfaceDidChangeOrientation);
}

void ViewControllerWillTransitionToSize(OrvexViewControllerBase* controller, double, double, const int32_t* quarterTurns)
{
    const int32_t from = NormalizedOrientation(controller->InterfaceOrientation());
    // A missing coordinator counts as zero quarter turns. The target is derived from the old
    // orientation, so this must come before SetInterfaceOrientation.
    const int32_t target = OrientationTurnedBy(from, quarterTurns != nullptr ? *quarterTurns : 0);
    if ((controller->SupportedInterfaceOrientations() & OrientationMaskBit(target)) == 0)
        return; // a rotation the controller does not take tells nobody
    uikit::SetAnimationsEnabled(shell::UseAnimatedAutorotation());
    KeyboardDelegate::StartReorientation();
    OrvexAppController* app = GetAppController();
    if (app != nullptr)
        app->InterfaceWillChangeOrientationTo(target);
    controller->SetInterfaceOrientation(target);
    // The transition completes after the system has laid the view out at its new size: on the
    // next turn of the run loop (no animation runs here).
    uikit::RunLoop::Main().DispatchAsync([controller, from] {
        // The old orientation was captured by value, because the controller was given the target
        // in the first half. The app controller is looked up again rather than carried over.
        if (controller->GetView() != nullptr)
            controller->GetView()->LayoutSubviews();
        if (OrvexAppController* current = GetAppController())
            current->InterfaceDidChangeOrientationFrom(from);
        KeyboardDelegate::FinishReorientation();
        uikit::SetAnimationsEnabled(true);
    });
}
