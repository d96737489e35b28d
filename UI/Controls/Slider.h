// Slider: a selectable that holds a number between a minimum and a maximum (whole numbers when
// asked, rounded half to even), shows it by stretching a fill rect (or filling a filled image)
// and by moving a handle rect through their anchors, and changes it when pressed or dragged
// along its track or moved with the navigation keys along its axis. Every change of the stored
// value is reported to the listeners once. Main thread.
#pragma once

#include "UI/Controls/Selectable.h"
#include "UI/Core/CanvasUpdate.h"

namespace OrvexEngine::UI
{
struct Slider : Selectable
{
    using Ops = SelectableOps;

    enum class Direction : int32_t
    {
        LeftToRight = 0,
        RightToLeft = 1,
        BottomToTop = 2,
        TopToBottom = 3,
    };
    struct SliderEvent : OrvexEvent<float>
    {
        static ScriptRef<SliderEvent> New();
    };

    // Stored.
    ScriptRef<RectTransform> m_FillRect;
    ScriptRef<RectTransform> m_HandleRect;
    Direction m_Direction;
    float m_MinValue;
    float m_MaxValue;
    bool m_WholeNumbers;
    float m_Value;
    ScriptRef<SliderEvent> m_OnValueChanged;
    // Not stored: the pieces found from the two rects, and the grab point inside the handle.
    ScriptRef<Image> m_FillImage;
    ScriptRef<Transform> m_FillTransform;
    ScriptRef<RectTransform> m_FillContainerRect;
    ScriptRef<Transform> m_HandleTransform;
    ScriptRef<RectTransform> m_HandleContainerRect;
    Vector2 m_Offset;
    RectDriveTracker m_Tracker;

    void Construct();

    ScriptRef<RectTransform> get_fillRect() const { return m_FillRect; }
    void set_fillRect(RectTransform* value);
    ScriptRef<RectTransform> get_handleRect() const { return m_HandleRect; }
    void set_handleRect(RectTransform* value);
    Direction get_direction() const { return m_Direction; }
    void set_direction(Direction value);
    float get_minValue() const { return m_MinValue; }
    void set_minValue(float value);
    float get_maxValue() const { return m_MaxValue; }
    void set_maxValue(float value);
    bool get_wholeNumbers() const { return m_WholeNumbers; }
    void set_wholeNumbers(bool value);
    // The stored value, rounded when whole numbers are set.
    float get_value() const;
    void set_value(float value) { Set(value, true); }
    // 0 when the minimum and maximum are (approximately) equal.
    float get_normalizedValue() const;
    void set_normalizedValue(float value);
    ScriptRef<SliderEvent> get_onValueChanged() const { return m_OnValueChanged; }
    void set_onValueChanged(SliderEvent* value) { m_OnValueChanged = ScriptRef<SliderEvent>(value); }

    // The one place the stored value changes: clamped (and rounded); an unchanged value shows
    // and tells nothing.
    void Set(float input) { Set(input, true); }
    void Set(float input, bool sendCallback);
    // With includeRectLayouts the slider's own rect is mirrored to the new axis and direction.
    void SetDirection(Direction direction, bool includeRectLayouts);

    // Overrides: navigation along the slider's own axis changes the value instead.
    ScriptRef<Selectable> FindSelectableOnLeftImpl();
    ScriptRef<Selectable> FindSelectableOnRightImpl();
    ScriptRef<Selectable> FindSelectableOnUpImpl();
    ScriptRef<Selectable> FindSelectableOnDownImpl();
    void OnMoveImpl(EventSystems::AxisEventData* eventData);
    // A press on the handle keeps the value (the grab point is kept); elsewhere it jumps there.
    void OnPointerDownImpl(EventSystems::PointerEventData* eventData);

    // IDragHandler and IInitializePotentialDragHandler (the drag starts with the first movement).
    void OnDrag(EventSystems::PointerEventData* eventData);
    void OnInitializePotentialDrag(EventSystems::PointerEventData* eventData);

    // ICanvasElement: nothing to rebuild.
    void Rebuild(CanvasUpdate) {}
    void LayoutComplete() {}
    void GraphicUpdateComplete() {}

    // Behaviour messages.
    void OnEnable();
    void OnDisable();
    void OnRectTransformDimensionsChange();
    void OnDidApplyAnimationProperties();

    int32_t Axis() const { return m_Direction == Direction::LeftToRight || m_Direction == Direction::RightToLeft ? 0 : 1; }
    bool ReverseValue() const { return m_Direction == Direction::RightToLeft || m_Direction == Direction::TopToBottom; }
    float StepSize() const { return m_WholeNumbers ? 1.0f : (m_MaxValue - m_MinValue) * 0.1f; }

private:
    float ClampValue(float input) const;
    void UpdateCachedReferences();
    void UpdateVisuals();
    bool MayDrag(EventSystems::PointerEventData* eventData);
    void UpdateDrag(EventSystems::PointerEventData* eventData, Camera* camera);
};

void RegisterSliderClass();
} // namespace OrvexEngine::UI
