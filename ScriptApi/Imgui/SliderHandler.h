// SliderHandler: one immediate-mode slider or scrollbar answering one GUI event. Dragging the
// thumb moves the value with the pointer; a press on the trough either jumps to the pointer or,
// when the GUI pages scrollbars, pages by 90 % of the thumb's size: once at the press, again
// 250 ms later, then every 30 ms while held, stepping on repaint events only, until the button
// is let go or the thumb reaches the pointer. Made per call; what must last from event to event
// is in the control's SliderState and in GUI's paging side and next step time. Main thread,
// inside the GUI pass.
#pragma once

#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Platform/Notifications.h"

#include <cstdint>

namespace OrvexEngine
{
struct GUIStyle;

// A slider's state between events, one per control (zero at first).
struct SliderState : ScriptObject
{
    float dragStartPos;   // the pointer along the axis when the drag began
    float dragStartValue;
    bool isDragging;
};

struct SliderHandler
{
    Rect position;
    float currentValue;
    float size; // the thumb's size in value units
    float start;
    float end; // may be below start: the value then grows toward the left or top
    ScriptRef<GUIStyle> slider;
    ScriptRef<GUIStyle> thumb;
    bool horiz;
    int32_t id;

    SliderHandler(Rect position, float currentValue, float size, float start, float end, GUIStyle* slider, GUIStyle* thumb, bool horiz, int32_t id);

    // The value after the current event (the current value without both styles).
    float Handle();

    float OnMouseDown();
    float OnMouseDrag();
    float OnMouseUp();
    float OnRepaint();

    bool IsEmpty() const { return start == end; }
    bool AllowsPaging() const;
    float LowerLimit() const;
    float UpperLimit() const;
    float ClampValue(float value) const;
    float MousePosition() const; // the pointer's x or y
    float MouseAlongAxis() const;
    float ThumbExtent() const;
    float PixelsPerValue() const;
    Rect ThumbRect() const;
    Rect ThumbHitRect() const;
    int32_t TroughSide() const;
    float ThumbFarEdge() const;
    float PageStepValue() const;
    float ValueAtMouse() const;
    void BeginDrag(float value);
    ScriptRef<SliderState> State() const;
};

void RegisterSliderClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
