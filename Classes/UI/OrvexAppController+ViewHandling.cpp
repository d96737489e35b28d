// The application controller's root view controllers: one per fixed orientation or one that
// autorotates, the transition between them, and the orientation bookkeeping of the game view.
#include "Classes/OrvexAppController.h"

#include "Classes/UI/Keyboard.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/UI/OrvexView.h"
#include "Classes/UI/OrvexViewControllerBaseiOS.h"
#include "Platform/UIKit/Window.h"

namespace viewhandling_detail
{
const char* const kFile = "Classes/UI/OrvexAppController+ViewHandling";
} // namespace viewhandling_detail

OrvexViewControllerBase* OrvexAppController::CreateAutorotatingOrvexViewController() { return new OrvexDefaultViewController(); }

// Makes a new controller on each call; the caching is done by
// CreateRootViewControllerForOrientation. The default branch has no return, so it relies on
// ShellAssertionFailure not coming back.
OrvexViewControllerBase* OrvexAppController::CreateOrvexViewControllerForOrientation(int orientation)
{
    switch (orientation)
    {
        case kOrientationPortrait: return new OrvexPortraitOnlyViewController();
        case kOrientationPortraitUpsideDown: return new OrvexPortraitUpsideDownOnlyViewController();
        case kOrientationLandscapeRight: return new OrvexLandscapeRightOnlyViewController();
        case kOrientationLandscapeLeft: return new OrvexLandscapeLeftOnlyViewController();
        default:
            ShellAssertionFailure("-[OrvexAppController createOrvexViewControllerForOrientation:]", viewhandling_detail::kFile, __LINE__,
                                  "bad UIInterfaceOrientation provided");
    }
}

// Unknown is refused up front because slot 0 of the cache belongs to the autorotating controller.
// Other values are normalised before the lookup, so 5 shares the portrait controller in slot 1.
OrvexViewControllerBase* OrvexAppController::CreateRootViewControllerForOrientation(int orientation)
{
    if (orientation == kOrientationUnknown)
        ShellAssertionFailure("-[OrvexAppController createRootViewControllerForOrientation:]", viewhandling_detail::kFile, __LINE__,
                              "Bad UIInterfaceOrientation provided");
    const int o = NormalizedOrientation(orientation);
    // The slot owns its controller and fills once; callers get a plain pointer that they must not
    // delete.
    if (m_ViewControllerForOrientation[o] == nullptr)
        m_ViewControllerForOrientation[o].reset(CreateOrvexViewControllerForOrientation(o));
    return m_ViewControllerForOrientation[o].get();
}

// Chooses between the autorotating controller in slot 0 and the fixed controller for the requested
// orientation.
OrvexViewControllerBase* OrvexAppController::CreateRootViewController()
{
    OrvexViewControllerBase* controller = nullptr;
    if (shell::IsAutorotating())
    {
        if (m_ViewControllerForOrientation[0] == nullptr)
            m_ViewControllerForOrientation[0].reset(CreateAutorotatingOrvexViewController());
        controller = m_ViewControllerForOrientation[0].get();
    }
    else
        controller = CreateRootViewControllerForOrientation(shell::RequestedOrientation());
    // Before any orientation is recorded, the controller's own becomes the starting one, so that
    // later turns have a known orientation to start from.
    if (m_CurOrientation == 0)
        UpdateAppOrientation(static_cast<int>(controller->InterfaceOrientation()));
    return controller;
}

// Follows the chain of presented controllers up from the window's root. The result is null without
// a window or root, and also when the topmost controller is not an OrvexViewControllerBase.
OrvexViewControllerBase* OrvexAppController::TopMostController() const
{
    uikit::ViewController* top = m_Window != nullptr ? m_Window->RootViewController() : nullptr;
    while (top != nullptr && top->PresentedViewController() != nullptr)
        top = top->PresentedViewController();
    return dynamic_cast<OrvexViewControllerBase*>(top);
}

void OrvexAppController::WillStartWithViewController(OrvexViewControllerBase* controller)
{
    // A native scale that is not positive falls back to 1, so the view does not end up with a zero
    // scale.
    m_OrvexView->SetContentScaleFactor(uikit::Screen::Main().NativeScale() > 0 ? uikit::Screen::Main().NativeScale() : 1);
    m_OrvexView->SetAutoresizingMask(18); // flexible width and height
    m_RootView = m_OrvexView.get();
    controller->SetView(m_OrvexView.get());
    controller->SetWantsFullScreenLayout(true);
}

// Swaps the window's root controller while keeping the same game view. The hook runs first, while
// m_RootController still names the outgoing controller. The view is then taken from the old
// controller before the new one receives it, and the window shrinks to 1 x 1 for the swap and
// returns to the screen bounds captured beforehand.
void OrvexAppController::TransitionToViewController(OrvexViewControllerBase* controller)
{
    WillTransitionToViewController(controller, m_RootController);
    const uikit::Rect screen = uikit::Screen::Main().Bounds();
    m_Window->SetFrame(uikit::Rect{ 0, 0, 1, 1 });
    if (m_RootController != nullptr)
        m_RootController->SetView(nullptr);
    m_Window->SetRootViewController(nullptr);
    m_Window->SetRootViewController(controller);
    m_RootController = controller;
    controller->SetView(m_OrvexView.get());
    m_Window->SetFrame(screen);
    m_Window->MakeKeyAndVisible();
    // Layout is run directly, so that it takes place before OrientInterface goes on to
    // InterfaceDidChangeOrientationFrom.
    m_Window->LayoutSubviews();
}

void OrvexAppController::InterfaceWillChangeOrientationTo(int orientation)
{
    // The old value is read before it is overwritten, since the view needs both ends to work out
    // how far to turn.
    const int previous = static_cast<int>(m_CurOrientation);
    m_CurOrientation = orientation;
    m_OrvexView->WillRotateToOrientation(orientation, previous);
}

void OrvexAppController::InterfaceDidChangeOrientationFrom(int) { m_OrvexView->DidRotate(); }

// Sets an orientation outright: passing unknown as the previous one makes the view adopt the value
// instead of adding a turn to its present state.
void OrvexAppController::UpdateAppOrientation(int orientation)
{
    m_CurOrientation = orientation;
    m_OrvexView->WillRotateToOrientation(orientation, kOrientationUnknown);
    m_OrvexView->DidRotate();
}

// Moves the interface to a fixed orientation. The order matters: pending rendering is finished
// before the view changes controllers, the keyboard calls bracket the whole change, and the will
// and did notifications surround the transition.
void OrvexAppController::OrientInterface(int orientation)
{
    OrvexViewControllerBase* autorotating = m_ViewControllerForOrientation[0].get();
    // An equal orientation is enough to stop only when the autorotating controller is not the
    // root. If it is, the transition still has to run to replace it with the fixed controller.
    if (orientation == m_CurOrientation && (autorotating == nullptr || m_RootController != autorotating))
        return;
    if (GetShellStateFlags().appReady)
        shell::FinishRendering();
    KeyboardDelegate::StartReorientation();
    // The controller change and the status bar's turn go together in one transaction.
    uikit::BeginTransaction();
    // Saved here because InterfaceWillChangeOrientationTo overwrites m_CurOrientation.
    const int previous = static_cast<int>(m_CurOrientation);
    InterfaceWillChangeOrientationTo(orientation);
    TransitionToViewController(CreateRootViewControllerForOrientation(orientation));
    InterfaceDidChangeOrientationFrom(previous);
    uikit::SetStatusBarOrientation(orientation);
    uikit::CommitTransaction();
    KeyboardDelegate::FinishReorientation();
}

// Acts on a pending orientation request and does nothing without one. The request is cleared after
// either branch, so the next call does not repeat it.
void OrvexAppController::CheckOrientationRequest()
{
    if (!shell::OrientationChangeRequested())
        return;
    if (shell::IsAutorotating())
    {
        OrvexViewControllerBase* autorotating = m_ViewControllerForOrientation[0].get();
        // When the autorotating controller is already the root there is nothing to swap, and only
        // the request is cleared.
        if (autorotating == nullptr || m_RootController != autorotating)
        {
            TransitionToViewController(CreateRootViewController());
            // The autorotating controller takes the interface to the way the device is held.
            if (m_Window != nullptr)
                uikit::AttemptRotationToDeviceOrientation(*m_Window);
        }
    }
    else
        OrientOrvex(shell::RequestedOrientation());
    shell::ClearOrientationRequest();
}
