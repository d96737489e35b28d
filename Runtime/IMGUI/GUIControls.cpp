/*
 * Each call handles the display's current event for one control, so a click is spread over several
 * calls. The button keeps its state between them in the hot control: the press stores its ID
 * there, and drag and release are consumed while the ID is still held. Repaint changes no hot
 * control; it turns that state into draw flags and tooltips.
 */
#include "Runtime/IMGUI/GUIControls.h"

#include "Runtime/IMGUI/GUIStyleDraw.h"
#include "Runtime/PlayerLoop/GUIDisplayState.h"

namespace guicontrols_detail
{

bool Inside(const Rectf& r, const Vector2f& p) { return r.Contains(p.x, p.y); }

const char16_t* TooltipOf(const GUIContentView& content) { return reinterpret_cast<const char16_t*>(content.tooltip); }
} // namespace guicontrols_detail

using namespace guicontrols_detail;

void DoGUILabel(GUIDisplayState& state, const Rectf& position, const GUIContentView& content, const GUIStyleValue& style)
{
    GUIEvent& event = state.GetCurrentEvent();
    if (event.type != kGUIEventRepaint)
        return;
    DrawGUIStyle(style, state, position, content, GUIStyleDrawFlags{});
    const Rectf& visible = state.GetClipStack().GetVisibleRect();
    // The visible rectangle is tested too, so a label part that is scrolled out of view publishes
    // no tooltip.
    if (content.tooltipLength > 0 && Inside(position, event.mousePosition) && Inside(visible, event.mousePosition))
        state.SetMouseTooltip(TooltipOf(content), content.tooltipLength, position);
}

bool DoGUIButton(GUIDisplayState& state, const Rectf& position, const GUIContentView& content, const GUIStyleValue& style)
{
    // The ID is requested before the event type is looked at, so the request is made for every
    // event.
    const int32_t id = state.GetControlID(kGUIButtonHint, kGUIFocusNative, position);
    return DoGUIButtonWithID(state, position, content, style, id);
}

bool DoGUIButtonWithID(GUIDisplayState& state, const Rectf& position, const GUIContentView& content, const GUIStyleValue& style, int32_t id)
{
    GUIEvent& event = state.GetCurrentEvent();
    bool clicked = false;
    switch (state.GetTypeForControl(event, id))
    {
        case kGUIEventMouseDown:
            if (Inside(position, event.mousePosition))
            {
                SetGUIHotControl(id);
                event.Use();
            }
            break;
        case kGUIEventMouseUp:
            if (GetGUIHotControl() == id)
            {
                // Cleared wherever the release happens; a stale ID would keep other controls from
                // showing hover.
                SetGUIHotControl(0);
                event.Use();
                // Pressing inside, dragging out and releasing there ends the press without a
                // click.
                clicked = Inside(position, event.mousePosition);
            }
            break;
        case kGUIEventMouseDrag:
            if (GetGUIHotControl() == id)
                event.Use();
            break;
        case kGUIEventKeyDown:
            if (event.character == 32 && state.keyboardControl == id)
            {
                event.Use();
                clicked = true;
            }
            break;
        case kGUIEventRepaint: DrawGUIStyleWithControlID(style, state, position, content, id, false); break;
        default: break;
    }
    // Set on a click and left alone otherwise, so a change reported by an earlier control
    // survives.
    if (clicked)
        state.changed = 1;
    return clicked;
}

void DrawGUIStyleWithControlID(const GUIStyleValue& style, GUIDisplayState& state, const Rectf& position, const GUIContentView& content,
                               int32_t controlID, bool on)
{
    const GUIEvent& event = state.GetCurrentEvent();
    const int32_t hot = GetGUIHotControl();
    const bool inside = Inside(position, event.mousePosition);
    bool hover = false, tooltipFollowsMouse = false;
    if (inside && state.GetClipStack().IsMouseInside())
    {
        state.mouseUsed = 1;
        // While another control is held this one shows no hover, yet its tooltip still follows the
        // mouse.
        hover = hot == controlID || hot == 0;
        tooltipFollowsMouse = true;
    }
    const bool keyboardFocus = state.keyboardControl == controlID && state.enabled != 0 && state.showKeyboardFocus != 0;
    GUIStyleDrawFlags flags;
    flags.isHover = hover;
    // Dragging off a held button drops the pressed look, and coming back restores it.
    flags.isActive = hot == controlID && inside && state.enabled != 0;
    flags.on = on;
    flags.hasKeyboardFocus = keyboardFocus;
    DrawGUIStyle(style, state, position, content, flags);
    if (content.tooltipLength > 0)
    {
        // A held control keeps its tooltip even after the mouse has left it.
        if (hot == controlID || tooltipFollowsMouse)
            state.SetMouseTooltip(TooltipOf(content), content.tooltipLength, position);
        if (keyboardFocus)
            state.SetKeyboardTooltip(TooltipOf(content), content.tooltipLength);
    }
}
