// Scrollbar: a selectable that shows a value between 0 and 1 as the position of a handle inside
// its parent rect (the container), the handle's length standing for the visible fraction
// (size). The handle is placed only through its anchors. The value may be stepped (two to eleven
// steps; fewer means continuous). The user drags the handle, holds the pointer on the track to
// page one size towards the pointer every frame, or moves with the navigation keys along the
// bar's axis. Each change of the stepped value is reported to the listeners. Main thread.
#pragma once

#include "UI/Controls/Selectable.h"
#include "UI/Core/CanvasUpdate.h"

namespace OrvexEngine::UI
{
struct Scrollbar : Selectable
{
    using Ops = SelectableOps;

    enum class Direction : int32_t
    {
        LeftToRight = 0,
        RightToLeft = 1,
        BottomToTop = 2,
        TopToBottom = 3,
    };
    enum class Axis : int32_t
    {
        Horizontal = 0,
        Vertical = 1,
    };
    struct ScrollEvent : OrvexEvent<float>
    {
        static ScriptRef<ScrollEvent> New();
    };

    // Stored.
    ScriptRef<RectTransform> m_HandleRect;
    Direction m_Direction;
    float m_Value;
    float m_Size;
    int32_t m_NumberOfSteps;
    ScriptRef<ScrollEvent> m_OnValueChanged;
    // Not stored.
    ScriptRef<RectTransform> m_ContainerRect; // the handle's parent
    Vector2 m_Offset;                         // the drag's grab point from the handle's centre
    ScriptRef<Coroutine> m_PointerDownRepeat;
    bool isPointerDownAndNotDragging;
    int32_t m_RepeatGeneration; // the page repeat that may run; older ones end at their next pass

    void Construct();

    ScriptRef<RectTransform> get_handleRect() const { return m_HandleRect; }
    void set_handleRect(RectTransform* value);
    Direction get_direction() const { return m_Direction; }
    void set_direction(Direction value);
    // The stored value, stepped when there are two steps or more.
    float get_value() const;
    void set_value(float value) { Set(value, true); }
    float get_size() const { return m_Size; }
    // Clamped to 0..1.
    void set_size(float value);
    int32_t get_numberOfSteps() const { return m_NumberOfSteps; }
    void set_numberOfSteps(int32_t value);
    ScriptRef<ScrollEvent> get_onValueChanged() const { return m_OnValueChanged; }
    void set_onValueChanged(ScrollEvent* value) { m_OnValueChanged = ScriptRef<ScrollEvent>(value); }

    // Stores the input clamped to 0..1; nothing shows or fires when the old stored value equals
    // the new stepped value.
    void Set(float input) { Set(input, true); }
    void Set(float input, bool sendCallback);
    // With includeRectLayouts the bar's own rect is mirrored to the new axis and direction.
    void SetDirection(Direction direction, bool includeRectLayouts);

    Axis get_axis() const { return m_Direction == Direction::LeftToRight || m_Direction == Direction::RightToLeft ? Axis::Horizontal : Axis::Vertical; }
    bool get_reverseValue() const { return m_Direction == Direction::RightToLeft || m_Direction == Direction::TopToBottom; }
    float get_stepSize() const { return m_NumberOfSteps > 1 ? 1.0f / float(m_NumberOfSteps - 1) : 0.1f; }

    // Overrides: navigation along the bar's own axis changes the value instead.
    ScriptRef<Selectable> FindSelectableOnLeftImpl();
    ScriptRef<Selectable> FindSelectableOnRightImpl();
    ScriptRef<Selectable> FindSelectableOnUpImpl();
    ScriptRef<Selectable> FindSelectableOnDownImpl();
    void OnMoveImpl(EventSystems::AxisEventData* eventData);
    // A press starts paging towards the pointer (every frame until the release or a drag).
    void OnPointerDownImpl(EventSystems::PointerEventData* eventData);
    void OnPointerUpImpl(EventSystems::PointerEventData* eventData);

    // IBeginDragHandler, IDragHandler, IInitializePotentialDragHandler.
    void OnBeginDrag(EventSystems::PointerEventData* eventData);
    void OnDrag(EventSystems::PointerEventData* eventData);
    void OnInitializePotentialDrag(EventSystems::PointerEventData* eventData);

    // ICanvasElement: nothing to rebuild.
    void Rebuild(CanvasUpdate) {}
    void LayoutComplete() {}
    void GraphicUpdateComplete() {}

    // Behaviour messages.
    void OnEnable();
    void OnRectTransformDimensionsChange();

private:
    void UpdateCachedReferences();
    void UpdateVisuals();
    bool MayDrag(EventSystems::PointerEventData* eventData);
    void UpdateDrag(EventSystems::PointerEventData* eventData);
    ScriptCoroutine ClickRepeat(ScriptRef<EventSystems::PointerEventData> eventData, int32_t generation);
};

void RegisterScrollbarClass();
} // namespace OrvexEngine::UI
