// How the immediate-mode GUI's controls see an event: the type as a display's state lets it
// through (get_type) and as one control of that display sees it (GetTypeForControl). A disabled
// GUI passes only repaint, layout and used events; a pointer outside the current clip hides the
// pointer-bound kinds; the hot control and the keyboard control still get the events they own.
// Pure functions of the inputs below. Any thread.
#pragma once

#include <cstdint>

struct GUIEventFilterState
{
    bool enabled = true;          // the display's GUI switch
    bool mouseInsideClip = true;  // the pointer lies inside the current clip rectangle
    int32_t hotControl = 0;       // the control holding the pointer; 0 none
    int32_t keyboardControl = 0;  // the control holding the keyboard; 0 none
};

// The event type as the display's controls see it.
int32_t FilterGUIEventType(const GUIEventFilterState& state, int32_t type);
// The event type as the control with that ID sees it.
int32_t FilterGUIEventTypeForControl(const GUIEventFilterState& state, int32_t type, int32_t controlID);
