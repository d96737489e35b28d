// Screens of the user-interface kit stand-in: the main screen and any external ones, each with
// its bounds in points, its scale (and native scale where known), its display modes and
// overscan setting, and the process-wide list with its connect and disconnect notices. One
// main screen always exists (320 x 480 points at scale 1 until the window layer sizes it).
// Main thread only.
#pragma once

#include "Platform/UIKit/UIKit.h"

#include <optional>
#include <vector>

namespace uikit
{
struct ScreenMode
{
    double width = 0, height = 0; // pixels
    bool operator==(const ScreenMode&) const = default;
};

class Screen
{
public:
    Screen(const Rect& bounds, double scale) : m_Bounds(bounds), m_Scale(scale), m_Preferred{ bounds.width * scale, bounds.height * scale } {}
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    const Rect& Bounds() const { return m_Bounds; }
    void SetBounds(const Rect& bounds) { m_Bounds = bounds; }
    double Scale() const { return m_Scale; }
    void SetScale(double scale) { m_Scale = scale; }
    // Empty on systems whose screens do not report one.
    std::optional<double> NativeScale() const { return m_NativeScale; }
    void SetNativeScale(std::optional<double> scale) { m_NativeScale = scale; }

    const ScreenMode& PreferredMode() const { return m_Preferred; }
    void SetPreferredMode(const ScreenMode& mode) { m_Preferred = mode; }
    const ScreenMode& CurrentMode() const { return m_Current; }
    void SetCurrentMode(const ScreenMode& mode) { m_Current = mode; }
    int OverscanCompensation() const { return m_Overscan; }
    void SetOverscanCompensation(int value) { m_Overscan = value; }

    static Screen& MainScreen();
    // Every connected screen, the main screen first.
    static const std::vector<Screen*>& Screens();

private:
    Rect m_Bounds;
    double m_Scale;
    std::optional<double> m_NativeScale;
    ScreenMode m_Preferred;
    ScreenMode m_Current;
    int m_Overscan = 0;
};

class ScreenObserver
{
public:
    virtual ~ScreenObserver() = default;
    virtual void ScreenDidConnect(Screen& screen) = 0;
    virtual void ScreenDidDisconnect(Screen& screen) = 0;
};
void AddScreenObserver(ScreenObserver* observer);
void RemoveScreenObserver(ScreenObserver* observer);

// An external screen is attached (listed, then observers told) or detached (observers told,
// then unlisted). The caller keeps the screen alive while it is connected.
void ConnectScreen(Screen& screen);
void DisconnectScreen(Screen& screen);
} // namespace uikit
