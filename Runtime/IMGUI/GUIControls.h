// The native immediate-mode controls: the label (drawn on repaint, its tooltip following the
// mouse), the push button (press inside takes the hot control, release inside clicks, space
// clicks with keyboard focus) and the draw of a style for a control ID, which derives hover,
// active and keyboard-focus looks from the hot and keyboard controls and publishes tooltips.
// They act on a display's GUI state and its current event. Main thread, inside OnGUI.
#pragma once

#include "Runtime/Math/Rect.h"

#include <cstdint>

class GUIDisplayState;
struct GUIContentView;
struct GUIStyleValue;

// The hint of buttons' control IDs.
inline constexpr int32_t kGUIButtonHint = 2001146706;

void DoGUILabel(GUIDisplayState& state, const Rectf& position, const GUIContentView& content, const GUIStyleValue& style);
bool DoGUIButton(GUIDisplayState& state, const Rectf& position, const GUIContentView& content, const GUIStyleValue& style);
bool DoGUIButtonWithID(GUIDisplayState& state, const Rectf& position, const GUIContentView& content, const GUIStyleValue& style, int32_t controlID);
void DrawGUIStyleWithControlID(const GUIStyleValue& style, GUIDisplayState& state, const Rectf& position, const GUIContentView& content,
                               int32_t controlID, bool on);
