// Every screen the device drives, as the display connections see it: bounds in points, scale
// (and native scale where known), display modes and overscan, and the process-wide list with
// its connect and disconnect notices. The main one mirrors uikit::Screen::Main() (the window
// layer sizes it); external ones are made and connected by whoever attaches them. Main thread.
#pragma once

#include "Platform/UIKit/Window.h"

#include <optional>
#include <vector>

namespace uikit
{
struct ScreenMode
{
    double width = 0, height = 0; // pixels
    bool operator==(const ScreenMode&) const = default;
};

class DisplayScreen
{
public:
    DisplayScreen(const Rect& bounds, double scale) : m_Bounds(bounds), m_Scale(scale), m_Preferred{ bounds.width * scale, bounds.height * scale } {}
    DisplayScreen(const DisplayScreen&) = delete;
    DisplayScreen& operator=(const DisplayScreen&) = delete;

    bool IsMain() const { return this == &Main(); }
    Rect Bounds() const { return IsMain() ? Screen::Main().Bounds() : m_Bounds; }
    double Scale() const { return IsMain() ? Screen::Main().Scale() : m_Scale; }
    // Empty on systems whose screens do not report one.
    std::optional<double> NativeScale() const { return IsMain() ? std::optional<double>(Screen::Main().NativeScale()) : m_NativeScale; }
    void SetNativeScale(std::optional<double> scale) { m_NativeScale = scale; }

    // The main screen's preferred mode is its pixel size.
    ScreenMode PreferredMode() const;
    void SetPreferredMode(const ScreenMode& mode) { m_Preferred = mode; }
    const ScreenMode& CurrentMode() const { return m_Current; }
    void SetCurrentMode(const ScreenMode& mode) { m_Current = mode; }
    int OverscanCompensation() const { return m_Overscan; }
    void SetOverscanCompensation(int value) { m_Overscan = value; }

    static DisplayScreen& Main();
    // Every connected screen, the main screen first.
    static const std::vector<DisplayScreen*>& Screens();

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
    virtual void ScreenDidConnect(DisplayScreen& screen) = 0;
    virtual void ScreenDidDisconnect(DisplayScreen& screen) = 0;
};
void AddScreenObserver(ScreenObserver* observer);
void RemoveScreenObserver(ScreenObserver* observer);

// An external screen is attached (listed, then observers told) or detached (observers told,
// then unlisted). The caller keeps the screen alive while it is connected.
void ConnectScreen(DisplayScreen& screen);
void DisconnectScreen(DisplayScreen& screen);
} // namespace uikit
