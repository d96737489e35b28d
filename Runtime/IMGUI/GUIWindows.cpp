/*
 * Keeps a display's GUI windows as records, front first, and decides which of them handles an
 * event. Declaring a window only stores its rectangle, appearance and script references; its
 * function runs later, when DoWindowsForEvent or LayoutOrRepaintWindows calls DoWindowFunction. On
 * layout, FindWindowForEvent clears the used flags, declarations set them again, and
 * LayoutOrRepaintWindows deletes the records left unmarked, so these steps must come in that
 * order. Focus is stored as a window id, and depth decides the order at the next sort.
 */
#include "Runtime/IMGUI/GUIWindows.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/IMGUI/GUIStyleDraw.h"
#include "Runtime/IMGUI/IMGUIScriptCalls.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/TextRendering/ScriptLookupTables.h"
#include "Runtime/Textures/Texture.h"

#include <algorithm>

namespace guiwindows_detail
{

GUIContentView TitleOf(const GUIWindow& w)
{
    GUIContentView view;
    // The view points into the window's own strings, so it must not outlive the window or a new
    // declaration of it.
    view.text = reinterpret_cast<const uint16_t*>(w.title.text);
    view.length = w.title.length;
    view.tooltip = reinterpret_cast<const uint16_t*>(w.tooltip.text);
    view.tooltipLength = w.tooltip.length;
    view.image = PPtr<Texture>(w.image);
    return view;
}

// The GUI state's colours, enabled flag and matrix, put back when the scope ends.
class SavedGUIState
{
public:
    explicit SavedGUIState(GUIDisplayState& state)
        : m_State(state), m_Matrix(state.GetClipStack().GetMatrix()), m_Color(state.color), m_Background(state.backgroundColor),
          m_Content(state.contentColor), m_Enabled(state.enabled)
    {
    }
    ~SavedGUIState()
    {
        // The matrix is set through the current event because its mouse position is rewritten to
        // match.
        m_State.GetClipStack().SetMatrix(m_State.GetCurrentEvent(), m_Matrix);
        m_State.color = m_Color;
        m_State.backgroundColor = m_Background;
        m_State.contentColor = m_Content;
        m_State.enabled = m_Enabled;
    }
    SavedGUIState(const SavedGUIState&) = delete;
    SavedGUIState& operator=(const SavedGUIState&) = delete;

private:
    GUIDisplayState& m_State;
    Matrix4x4f m_Matrix;
    ColorRGBA m_Color, m_Background, m_Content;
    int32_t m_Enabled;
};

// Has to use the same allocator label as the ORVEX_NEW in DoGUIWindow.
void DestroyWindow(GUIWindow* window) { ORVEX_DELETE(window, kMemManager); }
} // namespace guiwindows_detail

using namespace guiwindows_detail;

GUIWindowState::~GUIWindowState()
{
    for (GUIWindow* window : windows)
        DestroyWindow(window);
}

GUIWindow* FindGUIWindow(GUIWindowState* windows, int32_t id)
{
    // A display that has not declared a window yet has no state, so callers may pass null.
    if (windows == nullptr)
        return nullptr;
    for (GUIWindow* window : windows->windows)
        if (window->id == id)
            return window;
    return nullptr;
}

Rectf DoGUIWindow(GUIDisplayState& state, int32_t id, int32_t instanceID, const Rectf& rect, ScriptObject* function, const GUIContentView& title,
                  ScriptObject* style, ScriptObject* skin, bool forceRect)
{
    if (state.windows == nullptr)
        state.windows = ORVEX_NEW(GUIWindowState, kMemManager)();
    GUIWindowState& windows = *state.windows;
    // currentWindow is set only while a window function runs. Adding a record then would change
    // the list that LayoutOrRepaintWindows is walking.
    if (windows.currentWindow != nullptr)
    {
        ErrorString("GUI Error: You called GUI.Window inside a another window's function. Ensure to call it in a OnGUI code path.");
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    }
    GUIWindow* window = FindGUIWindow(&windows, id);
    if (window == nullptr)
    {
        window = ORVEX_NEW(GUIWindow, kMemManager)();
        window->id = id;
        // -1 sorts before the existing depths, which start at 0, so a new window comes up in front
        // at the next sort.
        window->depth = -1;
        window->rect = rect;
        windows.windows.push_back(window);
        windows.needsSort = true;
    }
    // A rectangle set by MoveGUIWindow outlives one declaration, since the script may still pass
    // the old one. Moved from x 10 to x 30, the window ignores the 10 passed next and answers 30;
    // the declaration after that counts again.
    if (window->moved)
        window->moved = false;
    else
        window->rect = rect;
    window->instanceID = instanceID;
    window->title.Assign(reinterpret_cast<const char16_t*>(title.text), title.length);
    window->tooltip.Assign(reinterpret_cast<const char16_t*>(title.tooltip), title.tooltipLength);
    window->image = title.image != nullptr ? title.image->GetInstanceID() : 0;
    window->style = ScriptRef<ScriptObject>(style);
    window->function = ScriptRef<ScriptObject>(function);
    window->skin = ScriptRef<ScriptObject>(skin);
    window->used = true;
    // The function runs after the declaring code has gone on, so the enabled flag, colours and
    // matrix are stored now and put back by DoWindowFunction.
    window->enabled = state.enabled != 0;
    window->color = state.color;
    window->backgroundColor = state.backgroundColor;
    window->contentColor = state.contentColor;
    window->matrix = state.GetClipStack().GetMatrix();
    window->forceRect = forceRect;
    return window->rect;
}

Rectf GetGUIWindowRect(GUIDisplayState& state, int32_t id)
{
    const GUIWindow* window = FindGUIWindow(state.windows, id);
    return window != nullptr ? window->rect : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
}

void MoveGUIWindow(GUIDisplayState& state, int32_t id, const Rectf& rect)
{
    GUIWindow* window = FindGUIWindow(state.windows, id);
    // An unchanged rectangle must not set moved, or the next declaration's rectangle would be
    // ignored for no reason.
    if (window != nullptr && !(window->rect == rect))
    {
        window->rect = rect;
        window->moved = true;
    }
}

void SortGUIWindows(GUIWindowState& windows)
{
    // Stable, so windows of equal depth, such as several new ones, keep their order. With A, B, C
    // at 0, 1, 2, a click on C sets it to -1 and the result is C, A, B, renumbered 0, 1, 2.
    std::stable_sort(windows.windows.begin(), windows.windows.end(), [](const GUIWindow* a, const GUIWindow* b) { return a->depth < b->depth; });
    for (size_t i = 0; i < windows.windows.size(); ++i)
        windows.windows[i]->depth = int32_t(i);
}

GUIWindow* WindowUnderMouse(GUIDisplayState& state)
{
    if (state.windows == nullptr)
        return nullptr;
    // Each window's rectangle lies in the coordinates of the matrix it was declared under: the
    // mouse is tested in a copy of the event rewritten into that space.
    GUIEvent copy(state.GetCurrentEvent());
    GUIClipStack& clips = state.GetClipStack();
    const Matrix4x4f saved = clips.GetMatrix();
    GUIWindow* found = nullptr;
    for (GUIWindow* window : state.windows->windows)
    {
        clips.SetMatrix(copy, window->matrix);
        // The list is front first, so the first hit is the topmost window at that point.
        if (window->rect.Contains(copy.mousePosition.x, copy.mousePosition.y))
        {
            found = window;
            break;
        }
    }
    // The clip stack belongs to the display, so its matrix must go back even though the event was
    // a copy; a second copy takes the rewrite that comes with it.
    GUIEvent restore(copy);
    clips.SetMatrix(restore, saved);
    return found;
}

// More than a lookup: mouse down changes focus and order, repaint sets hoverAllowed, and layout
// clears the used flags. Calling it twice for one event repeats those effects.
GUIWindow* FindWindowForEvent(GUIDisplayState& state)
{
    GUIWindowState* windows = state.windows;
    if (windows == nullptr)
        return nullptr;
    const int64_t type = state.GetCurrentEvent().type;
    auto focused = [&]() { return FindGUIWindow(windows, windows->focusedWindow); };
    switch (type)
    {
        case kGUIEventMouseDown:
        {
            // Cleared before the hit test, so a click outside the windows leaves none focused.
            windows->focusedWindow = -1;
            GUIWindow* window = WindowUnderMouse(state);
            if (window == nullptr)
                return nullptr;
            window->depth = -1;
            windows->focusedWindow = window->id;
            // Sorting moves the pointers and not the records, so window stays valid.
            SortGUIWindows(*windows);
            return window;
        }
        case kGUIEventMouseUp:
        case kGUIEventMouseMove:
        // While a control is hot, the focused window keeps getting the mouse, so a drag goes on
        // after the pointer leaves its rectangle.
        case kGUIEventMouseDrag: return GetGUIHotControl() == 0 ? WindowUnderMouse(state) : focused();
        case kGUIEventScrollWheel:
        case kGUIEventDragUpdated:
        case kGUIEventDragPerform:
        case kGUIEventDragExited: return WindowUnderMouse(state);
        // No window is returned because LayoutOrRepaintWindows does the painting. Hover is turned
        // off for the GUI behind when a window covers the mouse.
        case kGUIEventRepaint: GetSharedGUIState().hoverAllowed = WindowUnderMouse(state) == nullptr; return nullptr;
        case kGUIEventLayout:
            // Windows not declared again before LayoutOrRepaintWindows handles this layout are
            // deleted there.
            for (GUIWindow* window : windows->windows)
                window->used = false;
            return nullptr;
        default: return focused();
    }
}

void DoWindowsForEvent(GUIDisplayState& state, bool beginClip)
{
    if (state.windows == nullptr)
        return;
    // Constructed before BeginFrame and destroyed after EndFrame, so the caller's matrix is the
    // last one set.
    SavedGUIState saved(state);
    GUIEvent& event = state.GetCurrentEvent();
    if (beginClip)
        state.GetClipStack().BeginFrame(event);
    // Must come before the hit test, which relies on the front-first order.
    if (state.windows->needsSort)
        SortGUIWindows(*state.windows);
    GUIWindow* window = FindWindowForEvent(state);
    // The function is empty once ReleaseWindowHandles has run, until the window is declared again.
    if (window != nullptr && window->function)
        DoWindowFunction(*window, state);
    if (beginClip)
        state.GetClipStack().EndFrame(event);
}

// Leaves the window's colours, enabled flag and matrix in the state; both callers here hold a
// SavedGUIState that puts them back.
void DoWindowFunction(GUIWindow& w, GUIDisplayState& state)
{
    GUIWindowState& windows = *state.windows;
    GUIEvent& event = state.GetCurrentEvent();
    GUIClipStack& clips = state.GetClipStack();
    state.color = w.color;
    state.backgroundColor = w.backgroundColor;
    state.contentColor = w.contentColor;
    state.enabled = w.enabled ? 1 : 0;
    clips.SetMatrix(event, w.matrix);
    windows.currentWindow = &w;
    // Tested after SetMatrix, because the rectangle is in the coordinates of the window's own
    // matrix.
    const bool mouseInside = w.rect.Contains(event.mousePosition.x, event.mousePosition.y);
    if (event.type == kGUIEventRepaint && mouseInside)
        state.mouseUsed = 1;
    const int32_t savedFocus = state.showKeyboardFocus;
    const bool focused = windows.focusedWindow == w.id;
    // While the frame is drawn, focus shows only if the display already showed it and this window
    // has it. The function itself later gets the window's focus alone.
    state.showKeyboardFocus = savedFocus != 0 && focused ? 1 : 0;
    if (w.style && event.type == kGUIEventRepaint)
        if (const GUIStyleValue* style = GetNativeGUIStyle(w.style.Get()))
        {
            GUIStyleDrawFlags flags;
            flags.isHover = mouseInside;
            flags.on = focused;
            // Drawn before the clip group is pushed, since w.rect is in the coordinates outside
            // the window.
            DrawGUIStyle(*style, state, w.rect, TitleOf(w), flags);
        }
    clips.Push(event, w.rect, Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f), false);
    // Read before BeginObjectOnGUI replaces it, so that the declaring object can be made current
    // again below.
    BehaviourGUIState* previousObject = state.GetCurrentBehaviourState();
    const int32_t previousWindowID = state.runningWindowID;
    state.BeginObjectOnGUI(w.objectState);
    state.runningWindowID = w.id;
    state.showKeyboardFocus = focused ? 1 : 0;

    if (ScriptMethod* method = GetGUIScriptClasses().callWindowDelegate)
    {
        // The references the call needs stay alive even if the function declares the window again.
        const ScriptRef<ScriptObject> function = w.function, skin = w.skin, style = w.style;
        ScriptMethodCall call(method);
        call.AddObject(function.Get());
        call.AddInt(w.id);
        call.AddInt(w.instanceID);
        call.AddObject(skin.Get());
        call.AddInt(w.forceRect ? 1 : 0);
        call.AddFloat(w.rect.width);
        call.AddFloat(w.rect.height);
        call.AddObject(style.Get());
        // The exception may be one that just ends the GUI early, so logging is left to the check
        // below, which reports the others against the declaring behaviour.
        call.SetLogException(false);
        ScriptRef<ScriptException> exception;
        call.Invoke(&exception);
        if (exception && !EndGUIFromException(exception.Get()))
            LogScriptException(exception.Get(), w.instanceID);
    }

    // Invoke hands the exception back in a variable, so this unwinding also runs after a failed
    // function and keeps the clip stack balanced.
    state.EndObjectOnGUI();
    state.SetCurrentBehaviourState(previousObject);
    state.runningWindowID = previousWindowID;
    clips.Pop(event);
    windows.currentWindow = nullptr;
    // SavedGUIState does not cover this field, so it is put back here.
    state.showKeyboardFocus = savedFocus;
}

void LayoutOrRepaintWindows(GUIDisplayState& state)
{
    GUIWindowState* windows = state.windows;
    if (windows == nullptr)
        return;
    const int64_t type = state.GetCurrentEvent().type;
    {
        SavedGUIState saved(state);
        if (type == kGUIEventRepaint)
        {
            // Found once up front, while the windows' functions have not yet run.
            GUIWindow* hovered = WindowUnderMouse(state);
            // Painted back to front; only the window under the mouse may show hover states.
            for (size_t i = windows->windows.size(); i-- > 0;)
            {
                GUIWindow* window = windows->windows[i];
                GetSharedGUIState().hoverAllowed = window == hovered;
                DoWindowFunction(*window, state);
            }
            // Left off, it would keep hover states from showing in whatever is drawn after the
            // windows.
            GetSharedGUIState().hoverAllowed = true;
        }
        else if (type == kGUIEventLayout)
        {
            // Runs backwards so that erasing an entry does not shift the ones still to be visited.
            for (size_t i = windows->windows.size(); i-- > 0;)
                if (!windows->windows[i]->used)
                {
                    DestroyWindow(windows->windows[i]);
                    windows->windows.erase(windows->windows.begin() + i);
                    windows->needsSort = true;
                }
            // The focused window may just have been deleted; its id must not pass focus to a later
            // window that reuses it.
            if (FindGUIWindow(windows, windows->focusedWindow) == nullptr)
                windows->focusedWindow = -1;
            if (windows->needsSort)
                SortGUIWindows(*windows);
            // A window function may not declare windows, so the array keeps its size meanwhile.
            for (size_t i = 0; i < windows->windows.size(); ++i)
                DoWindowFunction(*windows->windows[i], state);
        }
    }
    // Layout keeps the references because a later event still has to run the functions declared
    // during it.
    if (type != kGUIEventLayout)
        ReleaseWindowHandles(windows);
}

void ReleaseWindowHandles(GUIWindowState* windows)
{
    if (windows == nullptr)
        return;
    for (GUIWindow* window : windows->windows)
    {
        // The records stay with their rectangle, order and title; the next declaration fills these
        // references in again.
        window->function = nullptr;
        window->skin = nullptr;
        window->style = nullptr;
    }
}
