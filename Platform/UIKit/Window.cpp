/*
 * Runs windows, touches, rotation and bundle values, headless or over an SDL2 window. Opening a
 * window on screen registers its Native with the main run loop, whose Poll leads to PumpEvents;
 * that turns SDL events into touches, resizes, focus changes and closing. Touches go to the root
 * view controller's view, and a resize updates the frame and screen bounds before its handler and
 * the layout run. Presented pixels are kept in memory in either mode, so they can be read back
 * without a display. Screen, device, transaction and bundle state is shared by the process.
 */
#include "Platform/UIKit/Window.h"

#include <SDL.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace uikit
{
namespace window_detail
{
bool s_AnimationsEnabled = true;
int s_TransactionDepth = 0;
int64_t s_StatusBarOrientation = 0;

// The steady clock has an arbitrary starting point, so only differences between touch timestamps
// mean anything.
double NowSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
} // namespace window_detail

void SetAnimationsEnabled(bool enabled) { window_detail::s_AnimationsEnabled = enabled; }
bool AnimationsEnabled() { return window_detail::s_AnimationsEnabled; }
void BeginTransaction() { ++window_detail::s_TransactionDepth; }
void CommitTransaction()
{
    // A commit without an open transaction is ignored, which keeps the depth from going below
    // zero.
    if (window_detail::s_TransactionDepth > 0)
        --window_detail::s_TransactionDepth;
}
int TransactionDepth() { return window_detail::s_TransactionDepth; }
void SetStatusBarOrientation(int64_t orientation) { window_detail::s_StatusBarOrientation = orientation; }
int64_t StatusBarOrientation() { return window_detail::s_StatusBarOrientation; }

Screen& Screen::Main()
{
    static Screen screen;
    return screen;
}

bool HasVideoDisplay()
{
    // -1 means not asked yet. The first answer is kept for the rest of the process, so later
    // changes to the environment have no effect.
    static int state = -1;
    if (state < 0)
    {
        const char* x = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        state = 0;
        // With both variables unset or empty SDL is not started at all, and the window stays
        // headless.
        if ((x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0'))
            state = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? 1 : 0;
    }
    return state == 1;
}

// The on-screen half of a window: it owns the SDL window, feeds the run loop and remembers the
// mouse between events. Its presence is what IsOnScreen reports.
class Window::Native : public InputSource
{
public:
    explicit Native(Window& owner) : m_Owner(owner) {}
    ~Native() override
    {
        // Unregisters before the SDL window goes, so the run loop no longer holds a pointer to
        // this source.
        RunLoop::Main().RemoveInputSource(this);
        if (m_Window != nullptr)
            SDL_DestroyWindow(m_Window);
    }
    bool Poll() override { return m_Owner.PumpEvents(); }

    Window& m_Owner;
    SDL_Window* m_Window = nullptr;
    bool m_MouseDown = false;
    // Last mouse position in points, the source of the next touch's previousX and previousY.
    double m_LastX = 0, m_LastY = 0;
};

Window::Window(const Rect& frame) : View(frame) {}

// Defined here because the header only declares Native, and unique_ptr needs the complete type to
// delete it.
Window::~Window() = default;

bool Window::OpenOnScreen(const std::string& title, std::string* reason)
{
    // A window already on screen stays as it is; the new title is not applied.
    if (m_Native != nullptr)
        return true;
    if (!HasVideoDisplay())
    {
        if (reason != nullptr)
            *reason = "no video display";
        return false;
    }
    // The window's pixels are copied in by the processor: no GL context of SDL's own, which
    // would compete with the engine's EGL one.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const double scale = Screen::Main().Scale();
    // Points become whole pixels, with any fraction cut off: 640 x 480 at scale 2 opens at 1280 x
    // 960.
    const int w = static_cast<int>(Frame().width * scale);
    const int h = static_cast<int>(Frame().height * scale);
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (window == nullptr)
    {
        if (reason != nullptr)
            *reason = SDL_GetError();
        return false;
    }
    // Created only once the SDL window exists, so a failed opening leaves the window headless and
    // can be tried again.
    m_Native = std::make_unique<Native>(*this);
    m_Native->m_Window = window;
    RunLoop::Main().AddInputSource(m_Native.get());
    return true;
}

bool Window::IsOnScreen() const { return m_Native != nullptr; }

void Window::SetRootViewController(ViewController* controller)
{
    const bool changed = controller != m_Root;
    m_Root = controller;
    // Runs before the view is read below, so a controller may create its view in ViewWillAppear.
    // Setting the same controller again does not repeat the call but still attaches a view it has
    // gained since.
    if (controller != nullptr && changed)
        controller->ViewWillAppear(false);
    if (controller != nullptr && controller->GetView() != nullptr && controller->GetView()->Superview() != this)
        AddSubview(controller->GetView());
}

void Window::LayoutSubviews()
{
    // Each direct child that is a ResponderView is stretched over the whole window and then lays
    // itself out; other children keep their frames.
    for (View* child : Subviews())
        if (auto* responder = dynamic_cast<ResponderView*>(child))
        {
            responder->SetFrame(Bounds());
            responder->LayoutSubviews();
        }
}

void Window::PresentPixels(const uint8_t* rgba, int32_t width, int32_t height, bool bottomRowFirst)
{
    if (rgba == nullptr || width <= 0 || height <= 0)
        return;
    // Four bytes a pixel, computed as size_t so that large frames do not overflow an int.
    const size_t row = static_cast<size_t>(width) * 4;
    m_Shown.resize(row * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y)
    {
        // The copy is stored top row first: with three rows given bottom first, row 0 comes from
        // row 2.
        const int32_t from = bottomRowFirst ? height - 1 - y : y;
        std::memcpy(m_Shown.data() + row * static_cast<size_t>(y), rgba + row * static_cast<size_t>(from), row);
    }
    m_ShownWidth = width;
    m_ShownHeight = height;
    ++m_Presents;
    if (m_Native == nullptr)
        return;
    // Fetched for each frame, because SDL drops the window's surface when the window is resized.
    SDL_Surface* surface = SDL_GetWindowSurface(m_Native->m_Window);
    if (surface == nullptr)
        return;
    // The frame is drawn at its own size in the top-left corner; a window that grew shows the
    // rest black until the surface follows the new size.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(m_Shown.data(), width, height, 32, static_cast<int>(row), SDL_PIXELFORMAT_RGBA32);
    if (source != nullptr)
    {
        // The source surface borrows the memory of m_Shown instead of copying it, so the blit has
        // to finish and the surface be freed before the next present resizes that buffer.
        SDL_BlitSurface(source, nullptr, surface, nullptr);
        SDL_FreeSurface(source);
    }
    // The blit only changes the surface in memory; this call puts it on the screen.
    SDL_UpdateWindowSurface(m_Native->m_Window);
}

// On screen the size returned is that of the window's surface, which can differ from the last
// presented frame. Both width and height must be valid pointers, as they are written without a
// check.
bool Window::ReadShownPixels(std::vector<uint8_t>& rgba, int32_t* width, int32_t* height) const
{
    if (m_Native != nullptr)
    {
        // What the on-screen window holds, not only what was handed to it.
        SDL_Surface* surface = SDL_GetWindowSurface(m_Native->m_Window);
        // Before the first present the surface holds nothing the shell has shown, so the read
        // reports false below.
        if (surface != nullptr && m_Presents > 0)
        {
            rgba.resize(static_cast<size_t>(surface->w) * static_cast<size_t>(surface->h) * 4);
            // SDL may require the lock before a surface's pixels are read directly.
            SDL_LockSurface(surface);
            const int ok = SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch, SDL_PIXELFORMAT_RGBA32,
                                             rgba.data(), surface->w * 4);
            SDL_UnlockSurface(surface);
            if (ok == 0)
            {
                *width = surface->w;
                *height = surface->h;
                return true;
            }
        }
    }
    if (m_Presents == 0)
        return false;
    // Reached headless, and also when the surface cannot be had or converted; the assignment then
    // replaces whatever the failed conversion left in rgba.
    rgba = m_Shown;
    *width = m_ShownWidth;
    *height = m_ShownHeight;
    return true;
}

void Window::Resize(int32_t width, int32_t height)
{
    const double scale = Screen::Main().Scale();
    // Pixels back to points: 1280 x 960 at scale 2 gives 640 x 480, with the origin at zero.
    const Rect bounds{ 0, 0, width / scale, height / scale };
    SetFrame(bounds);
    Screen::Main().SetBounds(bounds);
    // The handler gets pixels and already sees the new frame and screen bounds, while the views
    // still have their old frames.
    if (m_OnResize)
        m_OnResize(width, height);
    LayoutSubviews();
}

// There is no hit testing: the root view gets the whole list, wherever the touches lie. The phase
// argument picks the method, not the phase stored in each touch, and stationary touches are
// dropped.
void Window::DeliverTouches(TouchPhase phase, const std::vector<Touch>& touches)
{
    if (m_Root == nullptr || m_Root->GetView() == nullptr || touches.empty())
        return;
    ResponderView* view = m_Root->GetView();
    switch (phase)
    {
        case TouchPhase::Began: view->TouchesBegan(touches); break;
        case TouchPhase::Moved: view->TouchesMoved(touches); break;
        case TouchPhase::Ended: view->TouchesEnded(touches); break;
        case TouchPhase::Cancelled: view->TouchesCancelled(touches); break;
        case TouchPhase::Stationary: break;
    }
}

void Window::SetFocused(bool focused)
{
    // Only changes count: the window starts focused.
    if (focused == m_Focused)
        return;
    // Stored before the handler runs, so a handler that reports the same state again does not call
    // itself without end.
    m_Focused = focused;
    if (m_OnActivity)
        m_OnActivity(focused);
}

// Drains SDL's queue and returns whether a touch was delivered; resizes and focus changes alone do
// not count. Each mouse or finger event is passed on as a list of one touch.
bool Window::PumpEvents()
{
    if (m_Native == nullptr)
        return false;
    const double scale = Screen::Main().Scale();
    bool delivered = false;
    (void)scale;
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0)
    {
        Touch t;
        t.timestamp = window_detail::NowSeconds();
        switch (e.type)
        {
            case SDL_QUIT:
                if (m_OnClose)
                    m_OnClose();
                else
                    RunLoop::Main().Stop();
                // Leaves at once, so events still queued wait for the next pump.
                return delivered;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                {
                    if (m_OnClose)
                        m_OnClose();
                    else
                        RunLoop::Main().Stop();
                    return delivered;
                }
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                    SetFocused(e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
                // SDL sends this event for resizes by the user and by the program alike.
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    Resize(e.window.data1, e.window.data2);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
            case SDL_MOUSEMOTION:
            {
                if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button != SDL_BUTTON_LEFT)
                    break;
                if (e.type == SDL_MOUSEBUTTONUP && e.button.button != SDL_BUTTON_LEFT)
                    break;
                // Motion without the left button held is mere hovering, which has no counterpart
                // among touches.
                if (e.type == SDL_MOUSEMOTION && !m_Native->m_MouseDown)
                    break;
                if ((e.type == SDL_MOUSEMOTION ? e.motion.which : e.button.which) == SDL_TOUCH_MOUSEID)
                    break; // the finger events carry these
                const double x = (e.type == SDL_MOUSEMOTION ? e.motion.x : e.button.x) / scale;
                const double y = (e.type == SDL_MOUSEMOTION ? e.motion.y : e.button.y) / scale;
                t.identifier = 1;
                t.x = x;
                t.y = y;
                // m_MouseDown still holds the state before this event. A press therefore starts
                // with its previous point equal to its position, while a move or release continues
                // from the last one.
                t.previousX = m_Native->m_MouseDown ? m_Native->m_LastX : x;
                t.previousY = m_Native->m_MouseDown ? m_Native->m_LastY : y;
                t.phase = e.type == SDL_MOUSEBUTTONDOWN ? TouchPhase::Began : e.type == SDL_MOUSEBUTTONUP ? TouchPhase::Ended : TouchPhase::Moved;
                // Updated only after the previous point was taken from the old values.
                m_Native->m_MouseDown = e.type != SDL_MOUSEBUTTONUP;
                m_Native->m_LastX = x;
                m_Native->m_LastY = y;
                DeliverTouches(t.phase, { t });
                delivered = true;
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION:
            {
                t.identifier = static_cast<int64_t>(e.tfinger.fingerId) + 2; // 1 is the mouse
                // SDL gives finger positions as fractions of the window, so they are multiplied by
                // the size in points without using the scale: 0.5 across 640 points is 320. The
                // deltas below are fractions too.
                t.x = e.tfinger.x * Frame().width;
                t.y = e.tfinger.y * Frame().height;
                t.previousX = t.x - e.tfinger.dx * Frame().width;
                t.previousY = t.y - e.tfinger.dy * Frame().height;
                t.phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began : e.type == SDL_FINGERUP ? TouchPhase::Ended : TouchPhase::Moved;
                DeliverTouches(t.phase, { t });
                delivered = true;
                break;
            }
            default: break;
        }
    }
    return delivered;
}
Device& Device::Current()
{
    static Device device;
    return device;
}

// Only tells the controller about the turn; the window's frame and the controller's
// InterfaceOrientation are left unchanged here.
void AttemptRotationToDeviceOrientation(Window& window)
{
    const int64_t device = Device::Current().Orientation();
    ViewController* root = window.RootViewController();
    if (root == nullptr || device < 1 || device > 4)
        return;
    int64_t current = root->InterfaceOrientation();
    // An interface orientation outside 1 to 4 is treated as portrait.
    if (current < 1 || current > 4)
        current = 1;
    // The mask has one bit for each orientation number, so device orientation 3 needs bit 1 << 3,
    // or 8.
    if (current == device || !root->ShouldAutorotate() || (root->SupportedInterfaceOrientations() & (int64_t(1) << device)) == 0)
        return;
    // Quarter turns of each orientation from portrait, the home side turning clockwise.
    static const int32_t turnsOf[5] = { 0, 0, 2, 1, 3 };
    // Adding 4 before the second remainder keeps the result in 0 to 3: from orientation 3 to 1 the
    // difference is -1, which becomes 3 quarter turns.
    const int32_t turns = ((turnsOf[device] - turnsOf[current]) % 4 + 4) % 4;
    const Rect bounds = window.Bounds();
    const bool swap = (turns % 2) != 0;
    // An odd number of turns swaps the sides, so 640 x 480 is announced as 480 x 640. The pointer
    // refers to a local value and is valid only during the call.
    root->ViewWillTransitionToSize(swap ? bounds.height : bounds.width, swap ? bounds.width : bounds.height, &turns);
}

namespace window_detail
{
std::map<std::string, std::string>& InfoDictionary()
{
    static std::map<std::string, std::string> values;
    return values;
}
} // namespace window_detail

// The text belongs to the dictionary: the pointer holds until that key is set again or removed, or
// the dictionary is reset. Adding other keys does not move it.
const char* InfoDictionaryValue(const char* key)
{
    if (key == nullptr)
        return nullptr;
    const auto it = window_detail::InfoDictionary().find(key);
    return it != window_detail::InfoDictionary().end() ? it->second.c_str() : nullptr;
}

void SetInfoDictionaryValue(const char* key, const char* value)
{
    if (key == nullptr)
        return;
    // An empty text is stored as a present value; only null removes the key.
    if (value == nullptr)
        window_detail::InfoDictionary().erase(key);
    else
        window_detail::InfoDictionary()[key] = value;
}

void ResetInfoDictionaryForTests() { window_detail::InfoDictionary().clear(); }

int InfoDictionaryIntValue(const char* key, int fallback)
{
    const char* value = InfoDictionaryValue(key);
    if (value == nullptr)
        return fallback;
    // Out of range: the nearest int, as the system's integer reading of a text gives.
    const long long parsed = std::strtoll(value, nullptr, 10);
    // Present text without leading digits gives 0, not the fallback. "12abc" gives 12, and
    // "99999999999" is cut to INT_MAX; strtoll itself stops at the limits of long long, so longer
    // numbers end at the same bounds.
    return parsed > INT_MAX ? INT_MAX : parsed < INT_MIN ? INT_MIN : static_cast<int>(parsed);
}
} // namespace uikit
