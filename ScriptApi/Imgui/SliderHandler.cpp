/*
 * Turns one GUI event into a slider's next value by comparing the pointer with a thumb rectangle
 * worked out afresh from the value. Handle picks the method by event type: a press takes the hot
 * control and sets up a drag or paging, drag and repaint events carry that on, and the release
 * gives the hot control back. Two shared marks tell the modes apart: isDragging in the control's
 * state, and GUI's trough side, which is 0 during a drag and 1 or -1 while paging. The handler
 * does not change its own currentValue, so the caller has to pass each result into the next call.
 */
#include "ScriptApi/Imgui/SliderHandler.h"

#include "ScriptApi/Imgui/Event.h"
#include "ScriptApi/Imgui/GUI.h"
#include "ScriptApi/Imgui/GUIStyle.h"
#include "ScriptApi/Imgui/GUIUtility.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Math/Mathf.h"

#include <algorithm>

namespace OrvexEngine
{
namespace sliderhandler_detail
{
constexpr int64_t kTicksPerMillisecond = 10000;
constexpr int64_t kFirstPageDelay = 250 * kTicksPerMillisecond;
// Counted in ticks, as DateTime is: 30 ms is 300000 ticks.
constexpr int64_t kPageRepeatDelay = 30 * kTicksPerMillisecond;
constexpr float kMinimumHitSize = 12.0f;

DateTime Later(DateTime time, int64_t ticks) { return DateTime::FromTicks(time.get_Ticks() + ticks, time.get_Kind()); }

Vector2 CurrentMouse()
{
    ScriptRef<Event> current = Event::get_current();
    return current ? current->get_mousePosition() : Vector2(0.0f, 0.0f);
}

void UseCurrentEvent()
{
    if (ScriptRef<Event> current = Event::get_current())
        current->Use();
}
} // namespace sliderhandler_detail

using namespace sliderhandler_detail;

SliderHandler::SliderHandler(Rect position_, float currentValue_, float size_, float start_, float end_, GUIStyle* slider_, GUIStyle* thumb_, bool horiz_,
                             int32_t id_)
    : position(position_), currentValue(currentValue_), size(size_), start(start_), end(end_), slider(slider_), thumb(thumb_), horiz(horiz_), id(id_)
{
}

float SliderHandler::Handle()
{
    // The thumb's style is needed even for events that draw nothing, since its size enters the
    // pixel-to-value scale.
    if (!slider || !thumb)
        return currentValue;
    ScriptRef<Event> current = Event::get_current();
    if (!current)
        return currentValue;
    switch (current->GetTypeForControl(id))
    {
        case EventType::MouseDown: return OnMouseDown();
        case EventType::MouseDrag: return OnMouseDrag();
        case EventType::MouseUp: return OnMouseUp();
        case EventType::Repaint: return OnRepaint();
        default: return currentValue;
    }
}

float SliderHandler::OnMouseDown()
{
    const Vector2 mouse = CurrentMouse();
    if (!position.Contains(mouse) || IsEmpty())
        return currentValue;
    GUI::set_scrollTroughSide(0);
    GUIUtility::set_hotControl(id);
    UseCurrentEvent();
    if (ThumbHitRect().Contains(mouse))
    {
        // A grab returns the value as it came and does not set changed; only the drag's base is
        // clamped, so a value out of range moves into it on the first drag event.
        BeginDrag(ClampValue(currentValue));
        return currentValue;
    }
    GUI::set_changed(true);
    if (!AllowsPaging())
    {
        const float value = ValueAtMouse();
        // The drag keeps the unclamped value. With one pixel per value, range 0..100, size 10 and
        // a 20-pixel thumb, a press at 109 gives 94 and returns 90; the value then stays at 90
        // until the pointer is back past 105.
        BeginDrag(value);
        return ClampValue(value);
    }
    // The state outlives the event, so a flag left from an earlier drag would let drag events move
    // the value while the trough is held.
    State()->isDragging = false;
    GUI::set_nextScrollStepTime(Later(GUI::GetNow(), kFirstPageDelay));
    GUI::set_scrollTroughSide(TroughSide());
    return PageStepValue();
}

float SliderHandler::OnMouseDrag()
{
    if (GUIUtility::get_hotControl() != id)
        return currentValue;
    ScriptRef<SliderState> state = State();
    if (!state->isDragging)
        return currentValue;
    GUI::set_changed(true);
    UseCurrentEvent();
    // Measured from the drag's start, not from the last event, so clamping at a limit or skipped
    // events add up to no drift.
    return ClampValue(state->dragStartValue + (MouseAlongAxis() - state->dragStartPos) / PixelsPerValue());
}

float SliderHandler::OnMouseUp()
{
    if (GUIUtility::get_hotControl() == id)
    {
        UseCurrentEvent();
        // isDragging stays as it was; clearing the hot control is what makes later drag events
        // return early.
        GUIUtility::set_hotControl(0);
    }
    return currentValue;
}

float SliderHandler::OnRepaint()
{
    ScriptRef<GUIContent> none = GUIContent::get_none();
    slider->Draw(position, none.Get(), id);
    if (!IsEmpty())
        thumb->Draw(ThumbRect(), none.Get(), id);
    const Vector2 mouse = CurrentMouse();
    if (GUIUtility::get_hotControl() != id || !position.Contains(mouse) || IsEmpty())
        return currentValue;
    if (ThumbRect().Contains(mouse))
    {
        // Paging stops once the thumb has come under the pointer.
        if (GUI::get_scrollTroughSide() != 0)
            GUIUtility::set_hotControl(0);
        return currentValue;
    }
    GUI::InternalRepaintEditorWindow();
    const DateTime now = GUI::GetNow();
    // A drag has stored side 0, which TroughSide never returns, so a drag cannot page. A pointer
    // on the other side of the thumb only pauses paging, as the hot control is kept.
    if (now.get_Ticks() < GUI::get_nextScrollStepTime().get_Ticks() || TroughSide() != GUI::get_scrollTroughSide())
        return currentValue;
    // Counted from now, not from the time that was due, so a late repaint makes one step and does
    // not catch up.
    GUI::set_nextScrollStepTime(Later(now, kPageRepeatDelay));
    if (!AllowsPaging())
        return ClampValue(currentValue);
    State()->isDragging = false;
    GUI::set_changed(true);
    return PageStepValue();
}

// With size 0 a page step would be 0, so such a slider jumps to the pointer instead.
bool SliderHandler::AllowsPaging() const { return size != 0.0f && GUI::get_usePageScrollbars(); }
float SliderHandler::LowerLimit() const { return std::min(start, end); }
// The value marks the thumb's lower end in value units, so its size is taken off: 0..100 with size
// 10 stops at 90.
float SliderHandler::UpperLimit() const { return std::max(start, end) - size; }
float SliderHandler::ClampValue(float value) const { return Mathf::Clamp(value, LowerLimit(), UpperLimit()); }

float SliderHandler::MousePosition() const
{
    const Vector2 mouse = CurrentMouse();
    return horiz ? mouse.x : mouse.y;
}

float SliderHandler::MouseAlongAxis() const { return horiz ? MousePosition() - position.get_x() : MousePosition() - position.get_y(); }

float SliderHandler::ThumbExtent() const
{
    if (horiz)
    {
        const float fixed = thumb->get_fixedWidth();
        // A fixed size of 0 counts as unset, and the padding's sum stands in: 6 + 1 gives 7
        // pixels.
        return fixed != 0.0f ? fixed : float(thumb->get_padding()->get_horizontal());
    }
    const float fixed = thumb->get_fixedHeight();
    return fixed != 0.0f ? fixed : float(thumb->get_padding()->get_vertical());
}

// Pixels of thumb travel per value unit, negative when end is below start. Equal ends would divide
// by zero, which is why press and repaint test IsEmpty before they need the thumb.
float SliderHandler::PixelsPerValue() const
{
    ScriptRef<RectOffset> padding = slider->get_padding();
    const float length = horiz ? position.get_width() : position.get_height();
    const float pad = float(horiz ? padding->get_horizontal() : padding->get_vertical());
    return (length - pad - ThumbExtent()) / (end - start);
}

Rect SliderHandler::ThumbRect() const
{
    const float p = PixelsPerValue();
    const float v = ClampValue(currentValue);
    const float e = ThumbExtent();
    ScriptRef<RectOffset> pad = slider->get_padding();
    const float left = float(pad->get_left()), top = float(pad->get_top());
    const float padH = float(pad->get_horizontal()), padV = float(pad->get_vertical());
    const float x = position.get_x(), y = position.get_y(), w = position.get_width(), h = position.get_height();
    if (horiz)
    {
        // A negative p swaps the thumb's edges, so the reversed cases start from v + size and
        // subtract p * size to keep the width positive. For 10..0, size 2, value 5, p -10 and e
        // 10: x is -10 * (5 + 2 - 10) = 30 and the width 10 + 20 = 30.
        if (start < end)
            return Rect(x + p * (v - start) + left, y + top, p * size + e, h - padV);
        // The reversed horizontal slider spans the trough's full height.
        return Rect(x + p * (v + size - start) + left, y, e - p * size, h);
    }
    if (start < end)
        return Rect(x + left, y + p * (v - start) + top, w - padH, p * size + e);
    return Rect(x + left, y + p * (v + size - start) + top, w - padH, e - p * size);
}

Rect SliderHandler::ThumbHitRect() const
{
    Rect r = ThumbRect();
    // Widened equally on both sides: a thumb 4 wide at 53 becomes 12 wide at 49. Only the press
    // uses this; drawing and the paging stop use ThumbRect.
    if (r.get_width() < kMinimumHitSize)
        r = Rect(r.get_x() - (kMinimumHitSize - r.get_width()) / 2.0f, r.get_y(), kMinimumHitSize, r.get_height());
    if (r.get_height() < kMinimumHitSize)
        r = Rect(r.get_x(), r.get_y() - (kMinimumHitSize - r.get_height()) / 2.0f, r.get_width(), kMinimumHitSize);
    return r;
}

int32_t SliderHandler::TroughSide() const
{
    const Rect thumbRect = ThumbRect();
    return MousePosition() > (horiz ? thumbRect.get_x() : thumbRect.get_y()) ? 1 : -1;
}

float SliderHandler::ThumbFarEdge() const
{
    const Rect r = ThumbRect();
    return horiz ? r.get_x() + r.get_width() - position.get_x() : r.get_y() + r.get_height() - position.get_y();
}

// The step follows the pointer's side on screen, so its sign flips for a reversed slider. For
// 10..0, size 2, value 5, a press past the thumb gives 5 - 1.8 = 3.2, one before it 6.8.
float SliderHandler::PageStepValue() const
{
    const float direction = start > end ? -1.0f : 1.0f;
    const float step = direction * size * 0.9f;
    return ClampValue(MouseAlongAxis() > ThumbFarEdge() ? currentValue + step : currentValue - step);
}

float SliderHandler::ValueAtMouse() const
{
    const Rect r = ThumbRect();
    const float half = (horiz ? r.get_width() : r.get_height()) / 2.0f;
    return start + (MouseAlongAxis() - half) / PixelsPerValue() - size / 2.0f;
}

void SliderHandler::BeginDrag(float value)
{
    ScriptRef<SliderState> state = State();
    state->dragStartPos = MouseAlongAxis();
    state->dragStartValue = value;
    state->isDragging = true;
}

ScriptRef<SliderState> SliderHandler::State() const { return GUIStateObjects::GetStateObjectOf<SliderState>(id); }

// The numbers 16, 20 and 24 follow SliderState's field order, two floats and then the bool, so a
// change to the struct has to be matched here.
void RegisterSliderClasses(ScriptImage* image)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* state = RegisterScriptClassOf<SliderState>(image, "OrvexEngine", "SliderState", nullptr);
    EnsureScriptField(state, "dragStartPos", ScriptTypeOf(c.single), kScriptFieldPublic, 16);
    EnsureScriptField(state, "dragStartValue", ScriptTypeOf(c.single), kScriptFieldPublic, 20);
    EnsureScriptField(state, "isDragging", ScriptTypeOf(c.boolean), kScriptFieldPublic, 24);
}
} // namespace OrvexEngine
