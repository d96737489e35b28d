/*
 * Turns drags, held presses and navigation moves into one stored value and shows it by rewriting
 * the handle's anchors. The input paths meet in Set, which clamps and keeps the raw value, then
 * refreshes the anchors through UpdateVisuals and tells the listeners. Drawing and dragging depend
 * on the cached container, so UpdateCachedReferences has to run after the handle is assigned and
 * before either of them can have an effect. A press starts the ClickRepeat coroutine, which the
 * pointer methods steer only through isPointerDownAndNotDragging and m_RepeatGeneration. The last
 * function registers the class, its fields and its methods with the script runtime.
 */
#include "UI/Controls/Scrollbar.h"

#include "ScriptApi/Core/SavedListeners.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Rendering/Camera.h"
#include "UI/Helpers/SetPropertyUtility.h"

namespace OrvexEngine::UI
{
ScriptRef<Scrollbar::ScrollEvent> Scrollbar::ScrollEvent::New() { return NewConstructedScriptObject<ScrollEvent>(); }

void Scrollbar::Construct()
{
    m_Direction = Direction::LeftToRight;
    m_Value = 0.0f;
    m_Size = 0.2f;
    // Below two steps the value is continuous, and get_stepSize falls back to 0.1 for navigation
    // moves.
    m_NumberOfSteps = 0;
    // Set invokes this event without a null check, so it has to exist before the first value
    // change.
    m_OnValueChanged = ScrollEvent::New();
    m_Offset = Vector2(0.0f, 0.0f);
    isPointerDownAndNotDragging = false;
    m_RepeatGeneration = 0;
    Selectable::Construct();
}

// ---- Properties -------------------------------------------------------------------------------------

void Scrollbar::set_handleRect(RectTransform* value)
{
    if (!SetPropertyUtility::SetClass(m_HandleRect, value))
        return;
    // The new handle may sit under another parent, so the container is looked up again before the
    // anchors are written.
    UpdateCachedReferences();
    UpdateVisuals();
}

void Scrollbar::set_direction(Direction value)
{
    if (SetPropertyUtility::SetStruct(m_Direction, value))
        UpdateVisuals();
}

float Scrollbar::get_value() const
{
    // Also keeps the division below away from zero, which a count of 1 would give.
    if (m_NumberOfSteps < 2)
        return m_Value;
    // Five steps have four gaps, so both 0 and 1 can be reached: a raw 0.3 gives 1.2, rounds to 1
    // and returns 0.25.
    const float steps = float(m_NumberOfSteps - 1);
    return Mathf::Round(m_Value * steps) / steps;
}

void Scrollbar::set_size(float value)
{
    // Clamped before the comparison, so asking for 3 when the size is already 1 counts as no
    // change. The 0..1 range also keeps 1 - m_Size from going negative in the placement and drag
    // sums.
    if (SetPropertyUtility::SetStruct(m_Size, Mathf::Clamp01(value)))
        UpdateVisuals();
}

void Scrollbar::set_numberOfSteps(int32_t value)
{
    if (!SetPropertyUtility::SetStruct(m_NumberOfSteps, value))
        return;
    // Runs the raw value through the new steps. Listeners hear of it when the result differs from
    // the raw value: 0.3 with five steps reports 0.25.
    Set(m_Value, true);
    // Set returns early when the raw value lies on the new steps, though the shown position may
    // still have to move. With a raw 0.5, two steps show 0 and three show 0.5, and Set sees no
    // difference in the second case.
    UpdateVisuals();
}

// ---- Value and visuals ------------------------------------------------------------------------------

void Scrollbar::Set(float input, bool sendCallback)
{
    // The old raw value against the new stepped one: a step that lands where the value was
    // tells nothing, though the raw input is kept.
    const float oldValue = m_Value;
    // The raw value is stored, not the stepped one, so a later change of the step count starts
    // from what was really entered.
    m_Value = Mathf::Clamp01(input);
    if (oldValue == get_value())
        return;
    // Done before the listeners run, so they find the handle already in its new place.
    UpdateVisuals();
    if (sendCallback)
    {
        // The local reference keeps the call on this event even if a listener replaces
        // m_OnValueChanged meanwhile.
        ScriptRef<ScrollEvent> changed = m_OnValueChanged;
        changed->Invoke(get_value());
    }
}

// Looks up the handle's parent rect. This happens only in set_handleRect and OnEnable; the other
// methods use the cached result.
void Scrollbar::UpdateCachedReferences()
{
    // Cleared first, so a missing handle or parent leaves null, which the drawing and drag code
    // takes as nothing to do.
    m_ContainerRect = nullptr;
    if (!Alive(m_HandleRect.Get()))
        return;
    ScriptRef<Transform> parent = m_HandleRect->get_parent();
    if (Alive(parent.Get()))
        m_ContainerRect = parent->GetComponent<RectTransform>();
}

void Scrollbar::UpdateVisuals()
{
    if (!Alive(m_ContainerRect.Get()))
        return;
    RectDriveTracker tracker;
    tracker.Add(this, m_HandleRect.Get(), kDrivenAnchors);
    // Across the bar the anchors stay at 0 and 1, so the handle fills the container in that
    // direction.
    Vector2 anchorMin(0.0f, 0.0f);
    Vector2 anchorMax(1.0f, 1.0f);
    const int32_t axis = int32_t(get_axis());
    // The value runs over the part the handle leaves free. With size 0.2, a value of 0.5 gives 0.4
    // and the handle spans 0.4 to 0.6; a value of 1 gives 0.8 and it ends exactly at 1.
    const float movement = get_value() * (1.0f - m_Size);
    if (get_reverseValue())
    {
        // Measured from the far end: value 0 with size 0.2 spans 0.8 to 1.
        anchorMin.set_Item(axis, 1.0f - movement - m_Size);
        anchorMax.set_Item(axis, 1.0f - movement);
    }
    else
    {
        anchorMin.set_Item(axis, movement);
        anchorMax.set_Item(axis, movement + m_Size);
    }
    m_HandleRect->set_anchorMin(anchorMin);
    m_HandleRect->set_anchorMax(anchorMax);
}

void Scrollbar::SetDirection(Direction direction, bool includeRectLayouts)
{
    // Read before set_direction overwrites m_Direction, from which both are derived.
    const Axis oldAxis = get_axis();
    const bool oldReverse = get_reverseValue();
    set_direction(direction);
    if (!includeRectLayouts)
        return;
    ScriptRef<RectTransform> rect = GetComponent<RectTransform>();
    if (!Alive(rect.Get()))
        return;
    // Comes before the mirroring, which works along the new axis. Going from RightToLeft to
    // TopToBottom changes the axis but not the reversal, so only this flip runs.
    if (get_axis() != oldAxis)
        RectTransformUtility::FlipLayoutAxes(rect.Get(), true, true);
    if (get_reverseValue() != oldReverse)
        RectTransformUtility::FlipLayoutOnAxis(rect.Get(), int32_t(get_axis()), true, true);
}

// ---- Dragging ---------------------------------------------------------------------------------------

bool Scrollbar::MayDrag(EventSystems::PointerEventData* eventData)
{
    // Gates presses as well as drags.
    return IsActive() && IsInteractable() && eventData->button == EventSystems::PointerEventData::InputButton::Left;
}

// Without the threshold even a small pointer movement can start the drag.
void Scrollbar::OnInitializePotentialDrag(EventSystems::PointerEventData* eventData) { eventData->useDragThreshold = false; }

void Scrollbar::OnBeginDrag(EventSystems::PointerEventData* eventData)
{
    // Comes before the checks, so a drag that is then refused still ends the paging.
    isPointerDownAndNotDragging = false;
    if (!MayDrag(eventData) || !Alive(m_ContainerRect.Get()))
        return;
    // A zero offset stands for a grab on the track, where the handle's centre goes to the pointer.
    // It also stays zero if the conversion below fails.
    m_Offset = Vector2(0.0f, 0.0f);
    if (RectTransformUtility::RectangleContainsScreenPoint(m_HandleRect.Get(), eventData->position, eventData->get_enterEventCamera().Get()))
    {
        Vector2 localMousePos;
        if (RectTransformUtility::ScreenPointToLocalPointInRectangle(m_HandleRect.Get(), eventData->position,
                                                                     eventData->get_pressEventCamera().Get(), localMousePos))
            m_Offset = localMousePos - m_HandleRect->get_rect().get_center();
    }
}

void Scrollbar::OnDrag(EventSystems::PointerEventData* eventData)
{
    if (!MayDrag(eventData) || !Alive(m_ContainerRect.Get()))
        return;
    UpdateDrag(eventData);
}

void Scrollbar::UpdateDrag(EventSystems::PointerEventData* eventData)
{
    if (eventData->button != EventSystems::PointerEventData::InputButton::Left || !Alive(m_ContainerRect.Get()))
        return;
    Vector2 localCursor;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(m_ContainerRect.Get(), eventData->position,
                                                                  eventData->get_pressEventCamera().Get(), localCursor))
        return;
    const Rect container = m_ContainerRect->get_rect();
    // The cursor is relative to the container's pivot; subtracting the rect's position makes it
    // relative to the corner where the axis starts.
    const Vector2 handleCenterRelativeToContainerCorner = localCursor - m_Offset - container.get_position();
    // Size less sizeDelta is the length the anchors span, and half of it leads from the centre to
    // the corner. In a container from 400 to 600 with a 40 long handle, a pointer at 480 grabbed
    // 10 past the centre gives centre 70 and corner 50.
    const Vector2 handleCorner =
        handleCenterRelativeToContainerCorner - (m_HandleRect->get_rect().get_size() - m_HandleRect->get_sizeDelta()) * 0.5f;
    const float parentSize = get_axis() == Axis::Horizontal ? container.get_width() : container.get_height();
    // The distance the corner can travel: 200 long at size 0.2 leaves 160, so corner 50 becomes
    // 0.3125.
    const float remainingSize = parentSize * (1.0f - m_Size);
    // A size of 1 or an empty container leaves no travel, and the divisions below would be by
    // zero.
    if (remainingSize <= 0.0f)
        return;
    // Reversed directions count from the other end. A pointer beyond the bar gives results outside
    // 0..1, which Set clamps.
    switch (m_Direction)
    {
        case Direction::LeftToRight: Set(handleCorner.x / remainingSize, true); break;
        case Direction::RightToLeft: Set(1.0f - handleCorner.x / remainingSize, true); break;
        case Direction::BottomToTop: Set(handleCorner.y / remainingSize, true); break;
        case Direction::TopToBottom: Set(1.0f - handleCorner.y / remainingSize, true); break;
    }
}

// ---- Paging -----------------------------------------------------------------------------------------

void Scrollbar::OnPointerDownImpl(EventSystems::PointerEventData* eventData)
{
    // A refused press returns before the base class is told of it.
    if (!MayDrag(eventData))
        return;
    Selectable::OnPointerDownImpl(eventData);
    // Must be set before the coroutine starts, since ClickRepeat tests it before its first page.
    isPointerDownAndNotDragging = true;
    // One repeat at a time: a press that comes before the last one's repeat has seen its release
    // must not page twice per frame.
    ++m_RepeatGeneration;
    // The coroutine outlives this call, so it gets its own reference to the event data.
    m_PointerDownRepeat = StartCoroutine(ClickRepeat(ScriptRef<EventSystems::PointerEventData>(eventData), m_RepeatGeneration));
}

void Scrollbar::OnPointerUpImpl(EventSystems::PointerEventData* eventData)
{
    Selectable::OnPointerUpImpl(eventData);
    // Nothing stops the coroutine directly; it ends when it next resumes and tests the flag.
    isPointerDownAndNotDragging = false;
}

ScriptCoroutine Scrollbar::ClickRepeat(ScriptRef<EventSystems::PointerEventData> eventData, int32_t generation)
{
    // The generation was fixed at the press, so a later press makes this test fail for the older
    // repeat.
    while (isPointerDownAndNotDragging && generation == m_RepeatGeneration)
    {
        // The position is read afresh in each pass. With the handle under the pointer the loop
        // idles instead of ending, so paging goes on if the pointer leaves the handle during the
        // same press.
        if (Alive(m_HandleRect.Get()) &&
            !RectTransformUtility::RectangleContainsScreenPoint(m_HandleRect.Get(), eventData->position, eventData->get_enterEventCamera().Get()))
        {
            Vector2 localMousePos;
            if (RectTransformUtility::ScreenPointToLocalPointInRectangle(m_HandleRect.Get(), eventData->position,
                                                                         eventData->get_pressEventCamera().Get(), localMousePos))
            {
                // Relative to the handle's pivot, so a negative coordinate means the pointer is
                // left of it or below it. In a reversed bar moving that way raises the value,
                // hence the swapped signs.
                const float axisCoordinate = localMousePos.get_Item(int32_t(get_axis()));
                if (axisCoordinate < 0.0f)
                    set_value(get_value() + (get_reverseValue() ? m_Size : -m_Size));
                else
                    set_value(get_value() + (get_reverseValue() ? -m_Size : m_Size));
            }
        }
        co_yield ScriptRef<ScriptObject>(WaitForEndOfFrame::New().Get());
    }
    // A repeat replaced by a newer press must not clear the reference, which by then belongs to
    // the newer one.
    if (generation == m_RepeatGeneration)
        m_PointerDownRepeat = nullptr;
}

// ---- Navigation -------------------------------------------------------------------------------------

ScriptRef<Selectable> Scrollbar::FindSelectableOnLeftImpl()
{
    // OnMoveImpl takes the null as leave to change the value. In the other modes the base class
    // may name a neighbour, and the move then navigates even along the bar.
    if (m_Navigation.m_Mode == Navigation::Mode::Automatic && get_axis() == Axis::Horizontal)
        return nullptr;
    return Selectable::FindSelectableOnLeftImpl();
}

ScriptRef<Selectable> Scrollbar::FindSelectableOnRightImpl()
{
    if (m_Navigation.m_Mode == Navigation::Mode::Automatic && get_axis() == Axis::Horizontal)
        return nullptr;
    return Selectable::FindSelectableOnRightImpl();
}

ScriptRef<Selectable> Scrollbar::FindSelectableOnUpImpl()
{
    // The same rule for a vertical bar: here up and down belong to the value, while left and right
    // still navigate.
    if (m_Navigation.m_Mode == Navigation::Mode::Automatic && get_axis() == Axis::Vertical)
        return nullptr;
    return Selectable::FindSelectableOnUpImpl();
}

ScriptRef<Selectable> Scrollbar::FindSelectableOnDownImpl()
{
    if (m_Navigation.m_Mode == Navigation::Mode::Automatic && get_axis() == Axis::Vertical)
        return nullptr;
    return Selectable::FindSelectableOnDownImpl();
}

void Scrollbar::OnMoveImpl(EventSystems::AxisEventData* eventData)
{
    using EventSystems::MoveDirection;
    // A bar that can't be used doesn't change its value, but the move still goes to the base
    // class.
    if (!IsActive() || !IsInteractable())
    {
        Selectable::OnMoveImpl(eventData);
        return;
    }
    const bool reverse = get_reverseValue();
    // With three steps this is 0.5, so one move from 0.5 reaches 1; a continuous bar moves by 0.1.
    const float step = get_stepSize();
    const bool horizontal = get_axis() == Axis::Horizontal;
    switch (eventData->moveDir)
    {
        case MoveDirection::Left:
            // Both conditions are needed: the move must run along the bar and there must be no
            // neighbour to go to. A reversed bar adds here, so the handle still moves left.
            if (horizontal && !Alive(FindSelectableOnLeft().Get()))
                Set(reverse ? get_value() + step : get_value() - step, true);
            else
                Selectable::OnMoveImpl(eventData);
            break;
        case MoveDirection::Right:
            if (horizontal && !Alive(FindSelectableOnRight().Get()))
                Set(reverse ? get_value() - step : get_value() + step, true);
            else
                Selectable::OnMoveImpl(eventData);
            break;
        case MoveDirection::Up:
            if (!horizontal && !Alive(FindSelectableOnUp().Get()))
                Set(reverse ? get_value() - step : get_value() + step, true);
            else
                Selectable::OnMoveImpl(eventData);
            break;
        case MoveDirection::Down:
            if (!horizontal && !Alive(FindSelectableOnDown().Get()))
                Set(reverse ? get_value() + step : get_value() - step, true);
            else
                Selectable::OnMoveImpl(eventData);
            break;
        default: break;
    }
}

// ---- Lifecycle --------------------------------------------------------------------------------------

void Scrollbar::OnEnable()
{
    Selectable::OnEnable();
    UpdateCachedReferences();
    // Brings a stored value outside 0..1 back into range without telling the listeners.
    Set(m_Value, false);
    // Set skips the drawing when the value is unchanged, so the freshly cached container needs its
    // own call.
    UpdateVisuals();
}

void Scrollbar::OnRectTransformDimensionsChange()
{
    // Anchors left alone while inactive are renewed by OnEnable.
    if (IsActive())
        UpdateVisuals();
}

// ---- Registration -----------------------------------------------------------------------------------

void RegisterScrollbarClass()
{
    using namespace EventSystems;
    const char* ns = "OrvexEngine.UI";
    const FieldStorage stored = FieldStorage::kSerialized;
    const FieldStorage state = FieldStorage::kNotSerialized;
    const ScriptType int32 = ScriptTypeOf(ScriptGetCorlibClasses().int32);
    const ScriptType rectType = ScriptTypeOf(ScriptClassOf<RectTransform>());

    ScriptClass* scrollbar = RegisterUIClass<Scrollbar>(ns, "Scrollbar", ScriptClassOf<Selectable>());
    // Registered after the scrollbar class, which it is given, and before the fields, because
    // m_OnValueChanged takes its type from it.
    ScriptClass* scrollEvent = RegisterEventClassOf<Scrollbar::ScrollEvent>(GetUIScriptImage(), ns, "ScrollEvent", OrvexEvent<float>::GetScriptClass(), scrollbar);
    AddUIField(scrollbar, "m_HandleRect", &Scrollbar::m_HandleRect, stored, rectType);
    // The enum is registered under its underlying 32-bit integer type.
    AddUIField(scrollbar, "m_Direction", &Scrollbar::m_Direction, stored, int32);
    AddUIField(scrollbar, "m_Value", &Scrollbar::m_Value, stored);
    AddUIField(scrollbar, "m_Size", &Scrollbar::m_Size, stored);
    AddUIField(scrollbar, "m_NumberOfSteps", &Scrollbar::m_NumberOfSteps, stored);
    AddUIField(scrollbar, "m_OnValueChanged", &Scrollbar::m_OnValueChanged, stored, ScriptTypeOf(scrollEvent));
    // Working state from here on: the container is found again on enable, and the rest belongs to
    // a press or drag in progress.
    AddUIField(scrollbar, "m_ContainerRect", &Scrollbar::m_ContainerRect, state, rectType);
    AddUIField(scrollbar, "m_Offset", &Scrollbar::m_Offset, state);
    AddUIField(scrollbar, "m_PointerDownRepeat", &Scrollbar::m_PointerDownRepeat, state, ScriptTypeOf(ScriptClassOf<Coroutine>()));
    AddUIField(scrollbar, "isPointerDownAndNotDragging", &Scrollbar::isPointerDownAndNotDragging, state);
    AddConstructor<Scrollbar, &Scrollbar::Construct>(scrollbar);
    AddMessage<Scrollbar, &Scrollbar::OnEnable>(scrollbar, "OnEnable");
    AddMessage<Scrollbar, &Scrollbar::OnRectTransformDimensionsChange>(scrollbar, "OnRectTransformDimensionsChange");
    // The last argument is the parameter count: 0 for the getters, 1 for the setters.
    EnsureScriptMethod<&Scrollbar::get_value>(scrollbar, "get_value", 0);
    EnsureScriptMethod<&Scrollbar::set_value>(scrollbar, "set_value", 1);
    EnsureScriptMethod<&Scrollbar::get_size>(scrollbar, "get_size", 0);
    EnsureScriptMethod<&Scrollbar::set_size>(scrollbar, "set_size", 1);
    EnsureScriptMethod<&Scrollbar::get_onValueChanged>(scrollbar, "get_onValueChanged", 0);
    ImplementInterface<IBeginDragHandler, Scrollbar>(scrollbar);
    ImplementInterface<IDragHandler, Scrollbar>(scrollbar);
    ImplementInterface<IInitializePotentialDragHandler, Scrollbar>(scrollbar);
    ImplementInterface<ICanvasElement, Scrollbar>(scrollbar);
}
} // namespace OrvexEngine::UI
