/*
 * Decides which event type a display or a single control gets to see, replacing a hidden one with
 * ignore. The control filter falls back on the display filter while no control is hot.
 */
#include "Runtime/PlayerLoop/GUIEventFilter.h"

namespace
{
// The same numbers as GUIEventType, repeated here, so both must change together.
constexpr int32_t kMouseDown = 0, kMouseUp = 1, kMouseDrag = 3, kKeyDown = 4, kScrollWheel = 6;
constexpr int32_t kRepaint = 7, kLayout = 8, kDragUpdated = 9, kDragPerform = 10, kIgnore = 11, kUsed = 12;
constexpr int32_t kContextClick = 16, kMouseEnterWindow = 20, kMouseLeaveWindow = 21;

bool IsPointerBound(int32_t type)
{
    return type == kMouseDown || type == kMouseUp || type == kDragUpdated || type == kDragPerform || type == kContextClick;
}
} // namespace

int32_t FilterGUIEventType(const GUIEventFilterState& state, int32_t type)
{
    if (!state.enabled)
        return type == kRepaint || type == kLayout || type == kUsed ? type : kIgnore;
    if (state.mouseInsideClip)
        return type;
    return IsPointerBound(type) ? kIgnore : type;
}

int32_t FilterGUIEventTypeForControl(const GUIEventFilterState& state, int32_t type, int32_t controlID)
{
    if (state.hotControl == 0)
        return FilterGUIEventType(state, type);
    if (type > kMouseLeaveWindow)
        return type;
    // Repaint and layout fall in neither group, so they reach each control even while another is
    // hot.
    const bool pointerKind = (type >= kMouseDown && type <= kMouseDrag) || type == kMouseEnterWindow || type == kMouseLeaveWindow;
    const bool keyKind = type >= kKeyDown && type <= kScrollWheel;
    if (!pointerKind && !keyKind)
        return type;
    if (!state.enabled)
        return kIgnore;
    if (state.mouseInsideClip || controlID == state.hotControl)
        return type;
    // The wheel counts as a key kind: with hot 7 and keyboard 9, control 9 still gets it outside
    // the clip.
    if (keyKind && controlID == state.keyboardControl)
        return type;
    return kIgnore;
}
