// Immediate-mode GUI windows: the window records of one display (declared every layout pass by
// script code, kept front first), which window an event goes to, focus and z-order (a click
// brings a window to the front), running each window's function inside its own clip group and
// object state, painting back to front on repaint, and dropping windows that the latest layout
// pass did not declare. The GUI manager keeps each display's window state between events.
// Main thread, inside the per-frame GUI dispatch.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/UTF16String.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/PlayerLoop/GUIDisplayState.h"

#include <cstdint>

struct GUIContentView;

struct GUIWindow
{
    int32_t id = 0;
    int32_t instanceID = 0; // the declaring behaviour
    BehaviourGUIState objectState;
    Rectf rect;
    int32_t depth = -1; // -1 for a new or just-clicked window, else its index after the last sort
    UTF16String title;
    UTF16String tooltip;
    int32_t image = 0; // texture instance ID
    bool used = false;      // declared in the current layout pass
    bool moved = false;     // the next declaration keeps rect
    bool forceRect = false;
    // Held from a declaration to the end of the next non-layout event.
    ScriptRef<ScriptObject> function, skin, style;
    ColorRGBA color, backgroundColor, contentColor;
    Matrix4x4f matrix;
    bool enabled = true;
};

struct GUIWindowState
{
    GUIWindowState() : windows(kMemManager) {}
    ~GUIWindowState();
    GUIWindowState(const GUIWindowState&) = delete;
    GUIWindowState& operator=(const GUIWindowState&) = delete;

    dynamic_array<GUIWindow*> windows; // owned, front first after a sort
    int32_t focusedWindow = -1;
    bool needsSort = false;
    GUIWindow* currentWindow = nullptr; // the window whose function is running
};

// GUI.Window: creates or updates the window and answers its rectangle; from inside another
// window's function it is refused with an error and answers (0, 0, 0, 0).
Rectf DoGUIWindow(GUIDisplayState& state, int32_t id, int32_t instanceID, const Rectf& rect, ScriptObject* function, const GUIContentView& title,
                  ScriptObject* style, ScriptObject* skin, bool forceRect);
Rectf GetGUIWindowRect(GUIDisplayState& state, int32_t id);
void MoveGUIWindow(GUIDisplayState& state, int32_t id, const Rectf& rect);
GUIWindow* FindGUIWindow(GUIWindowState* windows, int32_t id);

// The window part of one event: the window the event goes to runs its function.
void DoWindowsForEvent(GUIDisplayState& state, bool beginClip);
// Layout (drops undeclared windows, then runs every window front to back) or repaint (back to
// front); afterwards, except for layout, the windows' script references are dropped.
void LayoutOrRepaintWindows(GUIDisplayState& state);
GUIWindow* FindWindowForEvent(GUIDisplayState& state);
GUIWindow* WindowUnderMouse(GUIDisplayState& state);
void SortGUIWindows(GUIWindowState& windows);
void DoWindowFunction(GUIWindow& window, GUIDisplayState& state);
void ReleaseWindowHandles(GUIWindowState* windows);
