// Screens, windows, view controllers and touches of the user-interface stand-in. A window is
// headless (a view with a frame and a root view controller) unless it is put on screen, where it
// is an SDL2 window: its events become touches (mouse buttons and fingers) and size changes (a
// resize stands for a rotation), and what the shell presents is copied into it. Main thread only.
#pragma once

#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/UIKit.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace uikit
{
// The main screen: bounds in points and the scale from points to pixels.
class Screen
{
public:
    static Screen& Main();
    Rect Bounds() const { return m_Bounds; }
    void SetBounds(const Rect& bounds) { m_Bounds = bounds; }
    double Scale() const { return m_Scale; }
    double NativeScale() const { return m_Scale; }
    void SetScale(double scale) { m_Scale = scale; }

private:
    Rect m_Bounds{ 0, 0, 640, 480 };
    double m_Scale = 1;
};

enum class TouchPhase : int32_t
{
    Began = 0,
    Moved = 1,
    Stationary = 2,
    Ended = 3,
    Cancelled = 4,
};

struct Touch
{
    int64_t identifier = 0; // stable while the touch lasts
    TouchPhase phase = TouchPhase::Began;
    double x = 0, y = 0;    // points, in the window
    double previousX = 0, previousY = 0;
    double timestamp = 0;   // seconds
    int32_t tapCount = 1;
};

// What receives touches and layout: the window hands them to its root view controller's view.
class ResponderView : public View
{
public:
    using View::View;
    virtual void TouchesBegan(const std::vector<Touch>&) {}
    virtual void TouchesMoved(const std::vector<Touch>&) {}
    virtual void TouchesEnded(const std::vector<Touch>&) {}
    virtual void TouchesCancelled(const std::vector<Touch>&) {}
    virtual void LayoutSubviews() {}
    int32_t AutoresizingMask() const { return m_AutoresizingMask; }
    void SetAutoresizingMask(int32_t mask) { m_AutoresizingMask = mask; }
    // Whether a change of this view's size resizes its subviews by their masks (kept only: the
    // stand-in lays nothing out).
    bool AutoresizesSubviews() const { return m_AutoresizesSubviews; }
    void SetAutoresizesSubviews(bool on) { m_AutoresizesSubviews = on; }
    bool MultipleTouchEnabled() const { return m_MultipleTouch; }
    void SetMultipleTouchEnabled(bool on) { m_MultipleTouch = on; }
    bool ExclusiveTouch() const { return m_ExclusiveTouch; }
    void SetExclusiveTouch(bool on) { m_ExclusiveTouch = on; }
    // What assistive technologies see: whether the view is one element, and its traits (bits of
    // the kAccessibilityTrait values below). Kept as set; nothing reads them headless.
    bool IsAccessibilityElement() const { return m_AccessibilityElement; }
    void SetIsAccessibilityElement(bool on) { m_AccessibilityElement = on; }
    uint64_t AccessibilityTraits() const { return m_AccessibilityTraits; }
    void SetAccessibilityTraits(uint64_t traits) { m_AccessibilityTraits = traits; }

private:
    int32_t m_AutoresizingMask = 0;
    bool m_AutoresizesSubviews = false;
    bool m_MultipleTouch = false;
    bool m_ExclusiveTouch = false;
    bool m_AccessibilityElement = false;
    uint64_t m_AccessibilityTraits = 0;
};
// The element takes touches directly (a game surface, a drawing area) instead of through
// assistive gestures.
constexpr uint64_t kAccessibilityTraitAllowsDirectInteraction = uint64_t(1) << 13;

// Interface orientation masks: 1 << orientation.
enum : int64_t
{
    kOrientationMaskPortrait = 1 << 1,
    kOrientationMaskPortraitUpsideDown = 1 << 2,
    kOrientationMaskLandscapeRight = 1 << 3,
    kOrientationMaskLandscapeLeft = 1 << 4,
    kOrientationMaskAll = 30,
};

class ViewController
{
public:
    virtual ~ViewController() = default;
    ResponderView* GetView() const { return m_View; }
    void SetView(ResponderView* view) { m_View = view; }
    ViewController* PresentedViewController() const { return m_Presented; }
    void SetPresentedViewController(ViewController* controller) { m_Presented = controller; }
    int64_t InterfaceOrientation() const { return m_InterfaceOrientation; }
    void SetInterfaceOrientation(int64_t orientation) { m_InterfaceOrientation = orientation; }
    bool WantsFullScreenLayout() const { return m_FullScreen; }
    void SetWantsFullScreenLayout(bool on) { m_FullScreen = on; }

    virtual bool ShouldAutorotate() const { return true; }
    virtual int64_t SupportedInterfaceOrientations() const { return kOrientationMaskAll; }
    virtual void ViewWillAppear(bool) {}
    // Rotation, as the system reports it: the old-style pair, or the size transition with the
    // turn (in quarter turns) it applies.
    virtual void WillRotateToInterfaceOrientation(int64_t, double) {}
    virtual void DidRotateFromInterfaceOrientation(int64_t) {}
    virtual void ViewWillTransitionToSize(double, double, const int32_t* quarterTurns) { (void)quarterTurns; }

private:
    ResponderView* m_View = nullptr;
    ViewController* m_Presented = nullptr;
    int64_t m_InterfaceOrientation = 1;
    bool m_FullScreen = false;
};

class Window : public View
{
public:
    explicit Window(const Rect& frame);
    ~Window() override;

    // Puts the window on screen as an SDL2 window of its frame size (in pixels: frame x the
    // screen's scale); false with the reason when there is no display. Headless otherwise.
    bool OpenOnScreen(const std::string& title, std::string* reason = nullptr);
    bool IsOnScreen() const;

    ViewController* RootViewController() const { return m_Root; }
    void SetRootViewController(ViewController* controller);
    void MakeKeyAndVisible() { m_KeyAndVisible = true; SetHidden(false); }
    bool IsKeyAndVisible() const { return m_KeyAndVisible; }
    void LayoutSubviews();

    // Pixels for the window's surface, top row first, RGBA8; what the shell presents.
    void PresentPixels(const uint8_t* rgba, int32_t width, int32_t height, bool bottomRowFirst);
    // Reads back what the window shows (RGBA8, top row first); false when nothing was shown.
    bool ReadShownPixels(std::vector<uint8_t>& rgba, int32_t* width, int32_t* height) const;
    uint64_t PresentCount() const { return m_Presents; }

    // Events of the on-screen window, polled by the run loop: touches to the root view, a
    // resize to the frame (then a layout), closing stops the run loop.
    bool PumpEvents();
    // Called when the window is closed; none: stop the main run loop.
    void SetCloseHandler(std::function<void()> handler) { m_OnClose = std::move(handler); }
    // Called when the window gains (true) or loses (false) the input focus.
    void SetActivityHandler(std::function<void(bool)> handler) { m_OnActivity = std::move(handler); }
    // The focus changes (the event pump, and a run that has no window system): a change calls
    // the activity handler; the same state again does nothing.
    void SetFocused(bool focused);
    // Called after the size changed (pixels), before the layout.
    void SetResizeHandler(std::function<void(int32_t, int32_t)> handler) { m_OnResize = std::move(handler); }

    // The window got a new size in pixels (the event pump, and tests): frame and screen bounds
    // follow, the resize handler runs, then the layout.
    void Resize(int32_t width, int32_t height);

    // Delivers touches to the root view (tests, and the event pump).
    void DeliverTouches(TouchPhase phase, const std::vector<Touch>& touches);

private:
    class Native;
    std::unique_ptr<Native> m_Native;
    ViewController* m_Root = nullptr;
    bool m_KeyAndVisible = false;
    std::vector<uint8_t> m_Shown;
    int32_t m_ShownWidth = 0, m_ShownHeight = 0;
    uint64_t m_Presents = 0;
    std::function<void()> m_OnClose;
    std::function<void(int32_t, int32_t)> m_OnResize;
    std::function<void(bool)> m_OnActivity;
    bool m_Focused = true;
};

// The device: its physical orientation (the interface-orientation numbers 1-4; 0 unknown, 5 and
// 6 face up and down) and whether it posts orientation notifications. Nothing here senses the
// device: the orientation is what the event pump or a test sets.
class Device
{
public:
    static Device& Current();
    bool IsGeneratingDeviceOrientationNotifications() const { return m_Generating; }
    void BeginGeneratingDeviceOrientationNotifications() { m_Generating = true; }
    void EndGeneratingDeviceOrientationNotifications() { m_Generating = false; }
    int64_t Orientation() const { return m_Orientation; }
    void SetOrientation(int64_t orientation) { m_Orientation = orientation; }
    void ResetForTests() { *this = Device(); }

private:
    bool m_Generating = false;
    int64_t m_Orientation = 0;
};

// Asks the window's root view controller to turn to the device's orientation, as the system
// does when a controller's supported orientations may have changed: when the device lies in one
// of the four orientations, the controller autorotates and supports it, and its interface is in
// another one, the controller hears a size transition with the quarter turns between the two
// (the window's size swapped for an odd number of turns). Otherwise nothing.
void AttemptRotationToDeviceOrientation(Window& window);

// The main bundle's Info.plist values the shell reads, by key (text values; a number is its
// decimal text). Set by the program that stands for the bundle, and by tests; absent: null.
const char* InfoDictionaryValue(const char* key);
void SetInfoDictionaryValue(const char* key, const char* value); // null removes the key
void ResetInfoDictionaryForTests();
// The value's leading decimal integer (after blanks, with a sign), 0 when it has none; the
// fallback when the key is absent.
int InfoDictionaryIntValue(const char* key, int fallback);

// Whether SDL2 can open a video display here (DISPLAY or WAYLAND_DISPLAY set and the driver
// starts); done once.
bool HasVideoDisplay();

// Transactions and view animations: the stand-in only keeps the switches. Transactions nest:
// the depth counts the ones begun and not yet committed.
void SetAnimationsEnabled(bool enabled);
bool AnimationsEnabled();
void BeginTransaction();
void CommitTransaction(); // no effect without an open transaction
int TransactionDepth();

// The application's status-bar orientation (0, unknown, until set).
void SetStatusBarOrientation(int64_t orientation);
int64_t StatusBarOrientation();
} // namespace uikit
