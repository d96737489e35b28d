/*
 * Turns each frame's touches, mouse state and navigation input into events on game objects. The
 * free functions in pointerpress_detail hold the press and release steps; the touch path and the
 * mouse path both go through them, so click counting, drag set-up and drop work alike. ProcessImpl
 * sends update-selected, then move and submit, then goes on to the pointers. What has to last
 * between frames sits in the pointer records (press, click, drag) and in the module's own fields
 * (mouse positions, last move). UpdateModuleImpl must run before ShouldActivateModuleImpl, which
 * compares the two mouse positions it stores.
 */
#include "UI/EventSystem/StandaloneInputModule.h"

#include "ScriptApi/Input/Time.h"
#include "ScriptApi/Math/Mathf.h"
#include "UI/EventSystem/BaseRaycaster.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/EventSystem/ExecuteEvents.h"

namespace OrvexEngine::EventSystems
{
namespace pointerpress_detail
{
// The press state is reset before any handler runs, so the down handler sees the new press
// position. The click count, click time and pressed object are written only after it, so during
// that handler the record still holds the values of the earlier press.
void PressPointer(PointerInputModule& module, PointerEventData* pointerEvent, GameObject* current, bool enterHover)
{
    // Every press starts as a possible click. ReleasePointer sends the click only if this is still
    // set by then, so clearing it in between cancels the click.
    pointerEvent->eligibleForClick = true;
    pointerEvent->delta = Vector2(0.0f, 0.0f);
    pointerEvent->dragging = false;
    pointerEvent->useDragThreshold = true;
    pointerEvent->pressPosition = pointerEvent->position;
    pointerEvent->pointerPressRaycast = pointerEvent->pointerCurrentRaycast;

    // Done before the down handler: if that handler selects its own object, this step can no
    // longer take the selection away again.
    module.DeselectIfSelectionChanged(current, pointerEvent);

    // A finger can land without having hovered first, so its press has to enter the object itself.
    // Nothing is sent if the record already names current as entered.
    if (enterHover && !Object::CompareObjects(pointerEvent->pointerEnter.Get(), current))
    {
        module.HandlePointerExitAndEnter(pointerEvent, current);
        pointerEvent->pointerEnter = ScriptRef<GameObject>(current);
    }

    // The pressed object is the one that handles the press, or failing that the one that
    // handles the click: a click handler needs no press handler to be clicked.
    ScriptRef<GameObject> newPressed = ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(current, pointerEvent,
                                                                                           ExecuteEvents::get_pointerDownHandler());
    if (Object::CompareObjects(newPressed.Get(), nullptr))
        newPressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(current);

    // Unscaled time keeps double clicks working while the game's time scale is slowed or zero.
    const float time = Time::get_unscaledTime();
    // The gap is measured from the previous press, not from the first one of the sequence. Presses
    // on one object at 1.0, 1.2, 1.4 and 1.8 s count 1, 2, 3 and then 1 again, because the last
    // gap of 0.4 s is over the limit. A press on another object starts again at 1.
    if (Object::CompareObjects(newPressed.Get(), pointerEvent->lastPress.Get()))
    {
        if (time - pointerEvent->clickTime < StandaloneInputModule::kDoubleClickTime)
            ++pointerEvent->clickCount;
        else
            pointerEvent->clickCount = 1;
    }
    else
        pointerEvent->clickCount = 1;

    pointerEvent->set_pointerPress(newPressed.Get());
    // Keeps what was under the pointer even when no object handled the press and pointerPress is
    // null.
    pointerEvent->rawPointerPress = ScriptRef<GameObject>(current);
    pointerEvent->clickTime = time;

    // The drag target is looked up apart from the pressed object, and the two may differ: on a
    // button inside a scrolling list the button can take the press while the list takes the drag.
    pointerEvent->pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(current);
    if (!Object::CompareObjects(pointerEvent->pointerDrag.Get(), nullptr))
    {
        // The local reference holds the target while its handler runs, since the handler gets the
        // record and may change pointerDrag. The handler runs on the press itself, before it is
        // known whether a drag will follow, so it can still adjust the record, useDragThreshold
        // for instance.
        ScriptRef<GameObject> dragged = pointerEvent->pointerDrag;
        ExecuteEvents::Execute<IInitializePotentialDragHandler>(dragged.Get(), pointerEvent,
                                                                ExecuteEvents::get_initializePotentialDragHandler());
    }
}

// The order is up, then click or drop, then clearing the press, then end-drag. A drop handler
// therefore still finds the pressed object and the running drag in the record, while the end-drag
// handler finds the press already cleared but pointerDrag and dragging still set.
void ReleasePointer(PointerEventData* pointerEvent, GameObject* current)
{
    ScriptRef<GameObject> pressed(pointerEvent->get_pointerPress());
    ExecuteEvents::Execute<IPointerUpHandler>(pressed.Get(), pointerEvent, ExecuteEvents::get_pointerUpHandler());

    // The click needs the same handler at both ends: pressing A, sliding to B and releasing there
    // clicks neither. The drop is tried only when there is no click, and only while a drag is
    // running.
    ScriptRef<GameObject> clickTarget = ExecuteEvents::GetEventHandler<IPointerClickHandler>(current);
    if (Object::CompareObjects(pointerEvent->get_pointerPress(), clickTarget.Get()) && pointerEvent->eligibleForClick)
    {
        // Read again because the up handler has run since the first read and may have changed the
        // record.
        pressed = ScriptRef<GameObject>(pointerEvent->get_pointerPress());
        ExecuteEvents::Execute<IPointerClickHandler>(pressed.Get(), pointerEvent, ExecuteEvents::get_pointerClickHandler());
    }
    else if (!Object::CompareObjects(pointerEvent->pointerDrag.Get(), nullptr) && pointerEvent->dragging)
        ExecuteEvents::ExecuteHierarchy<IDropHandler>(current, pointerEvent, ExecuteEvents::get_dropHandler());

    pointerEvent->eligibleForClick = false;
    pointerEvent->set_pointerPress(nullptr);
    pointerEvent->rawPointerPress.Reset();

    // A drag target alone is not enough. Pressing a draggable object and letting go without moving
    // leaves pointerDrag set but dragging false, so no end-drag is sent for a drag that never
    // began.
    if (!Object::CompareObjects(pointerEvent->pointerDrag.Get(), nullptr) && pointerEvent->dragging)
    {
        ScriptRef<GameObject> dragged = pointerEvent->pointerDrag;
        ExecuteEvents::Execute<IEndDragHandler>(dragged.Get(), pointerEvent, ExecuteEvents::get_endDragHandler());
    }
    pointerEvent->dragging = false;
    pointerEvent->pointerDrag.Reset();
}

// Both flags may be set in one call, when a tap starts and ends within a frame; the press then
// runs in full before the release. Both use the object that was under the finger before any
// handler ran.
void PressAndReleaseTouch(PointerInputModule& module, PointerEventData* pointerEvent, bool pressed, bool released)
{
    ScriptRef<GameObject> current(pointerEvent->pointerCurrentRaycast.get_gameObject());
    if (pressed)
        PressPointer(module, pointerEvent, current.Get(), true);
    if (released)
    {
        ReleasePointer(pointerEvent, current.Get());
        // The lifted finger leaves: the first object up from the entered one that handles exit
        // hears it. The record goes right after, so its hovered list is left as it is.
        ScriptRef<GameObject> entered = pointerEvent->pointerEnter;
        ExecuteEvents::ExecuteHierarchy<IPointerExitHandler>(entered.Get(), pointerEvent, ExecuteEvents::get_pointerExitHandler());
        pointerEvent->pointerEnter.Reset();
    }
}

bool ProcessTouches(PointerInputModule& module)
{
    // The count is read again before each touch: a handler may read input too.
    for (int32_t i = 0; i < module.get_input()->get_touchCount(); ++i)
    {
        const Touch touch = module.get_input()->GetTouch(i);
        // An indirect touch sends no events, but it is still part of the count that the return
        // value is based on.
        if (touch.get_type() == TouchType::Indirect)
            continue;
        bool pressed = false;
        bool released = false;
        ScriptRef<PointerEventData> pointer = module.GetTouchPointerEventData(touch, pressed, released);
        PressAndReleaseTouch(module, pointer.Get(), pressed, released);
        // Only a finger that stays down is moved and dragged. Moving a lifted one would hover the
        // object again right after its exit. Its record is dropped, so a later touch with the same
        // id does not inherit old press state.
        if (!released)
        {
            module.ProcessMove(pointer.Get());
            module.ProcessDrag(pointer.Get());
        }
        else
            module.RemovePointerData(pointer.Get());
    }
    return module.get_input()->get_touchCount() > 0;
}
} // namespace pointerpress_detail

void StandaloneInputModule::Construct()
{
    PointerInputModule::Construct();
    m_HorizontalAxis = ScriptStringNew("Horizontal");
    m_VerticalAxis = ScriptStringNew("Vertical");
    m_SubmitButton = ScriptStringNew("Submit");
    m_CancelButton = ScriptStringNew("Cancel");
    // Ten actions per second means 1 / 10 = 0.1 s between repeats, once the first 0.5 s of holding
    // has passed.
    m_InputActionsPerSecond = 10.0f;
    m_RepeatDelay = 0.5f;
}

// Only families 1, 2 and 3 stop while the event system is paused; the others go on without focus.
// With no event system the answer is false.
bool StandaloneInputModule::ShouldIgnoreEventsOnNoFocus()
{
    if (Object::CompareObjects(m_EventSystem.Get(), nullptr) || !m_EventSystem->get_isPaused())
        return false;
    const int32_t family = SystemInfo::get_operatingSystemFamily();
    return family == 1 || family == 2 || family == 3;
}

void StandaloneInputModule::UpdateModuleImpl()
{
    if (ShouldIgnoreEventsOnNoFocus())
        return;
    // While the module ignores events neither position changes, so the first update afterwards
    // sees the whole distance as one motion: left at (10, 10) and back at (50, 50) gives a motion
    // of (40, 40).
    m_LastMousePosition = m_MousePosition;
    m_MousePosition = get_input()->get_mousePosition();
}

bool StandaloneInputModule::IsModuleSupportedImpl()
{
    ScriptRef<BaseInput> in = get_input();
    return m_ForceModuleActive || in->get_mousePresent() || in->get_touchSupported();
}

// The base class can only veto. After that a single source of input is enough, and since |= does
// not short-circuit, each one is queried even when an earlier one was true.
bool StandaloneInputModule::ShouldActivateModuleImpl()
{
    if (!PointerInputModule::ShouldActivateModuleImpl())
        return false;
    ScriptRef<BaseInput> in = get_input();
    bool shouldActivate = m_ForceModuleActive;
    shouldActivate |= in->GetButtonDown(m_SubmitButton.Get());
    shouldActivate |= in->GetButtonDown(m_CancelButton.Get());
    shouldActivate |= !Mathf::Approximately(in->GetAxisRaw(m_HorizontalAxis.Get()), 0.0f);
    shouldActivate |= !Mathf::Approximately(in->GetAxisRaw(m_VerticalAxis.Get()), 0.0f);
    shouldActivate |= (m_MousePosition - m_LastMousePosition).SqrMagnitude() > 0.0f;
    shouldActivate |= in->GetMouseButtonDown(0);
    shouldActivate |= in->get_touchCount() > 0;
    return shouldActivate;
}

void StandaloneInputModule::ActivateModuleImpl()
{
    if (ShouldIgnoreEventsOnNoFocus())
        return;
    PointerInputModule::ActivateModuleImpl();
    // Both positions start out equal, so motion from before the activation does not count as
    // motion of this module.
    m_MousePosition = get_input()->get_mousePosition();
    m_LastMousePosition = get_input()->get_mousePosition();

    // An existing selection is kept; the first selected object is only the fallback, and null is
    // passed on when neither is set.
    ScriptRef<GameObject> toSelect = m_EventSystem->get_currentSelectedGameObject();
    if (Object::CompareObjects(toSelect.Get(), nullptr))
        toSelect = m_EventSystem->get_firstSelectedGameObject();
    m_EventSystem->SetSelectedGameObject(toSelect.Get(), GetBaseEventData().Get());
}

// There is no focus check here, unlike in activation: a module that is switched off has to clean
// up even while the application is in the background.
void StandaloneInputModule::DeactivateModuleImpl()
{
    PointerInputModule::DeactivateModuleImpl();
    ClearSelection();
}

void StandaloneInputModule::ProcessImpl()
{
    if (ShouldIgnoreEventsOnNoFocus())
        return;
    // Sent even when navigation events are turned off. A handler that uses this event, such as a
    // text field taking the keys, holds back move, submit and cancel for the frame; the pointers
    // are processed regardless.
    bool usedEvent = SendUpdateEventToSelectedObject();
    if (m_EventSystem->get_sendNavigationEvents())
    {
        if (!usedEvent)
            usedEvent |= SendMoveEventToSelectedObject();
        if (!usedEvent)
            SendSubmitEventToSelectedObject();
    }
    // Any touch this frame suppresses the mouse entirely.
    if (!ProcessTouchEvents() && get_input()->get_mousePresent())
        ProcessMouseEvent();
}

bool StandaloneInputModule::SendUpdateEventToSelectedObject()
{
    ScriptRef<GameObject> selected = m_EventSystem->get_currentSelectedGameObject();
    if (Object::CompareObjects(selected.Get(), nullptr))
        return false;
    ScriptRef<BaseEventData> data = GetBaseEventData();
    ExecuteEvents::Execute<IUpdateSelectedHandler>(selected.Get(), data.Get(), ExecuteEvents::get_updateSelectedHandler());
    return data->get_used();
}

// With a press this frame an axis at 0.3 becomes 1 and one at -0.3 becomes -1, while exactly 0
// stays 0. Without a press the raw value is returned.
Vector2 StandaloneInputModule::GetRawMoveVector()
{
    ScriptRef<BaseInput> in = get_input();
    Vector2 move(in->GetAxisRaw(m_HorizontalAxis.Get()), in->GetAxisRaw(m_VerticalAxis.Get()));
    // A fresh press counts as a full step, however far an analogue stick has moved yet.
    if (in->GetButtonDown(m_HorizontalAxis.Get()))
    {
        if (move.x < 0.0f)
            move.x = -1.0f;
        if (move.x > 0.0f)
            move.x = 1.0f;
    }
    if (in->GetButtonDown(m_VerticalAxis.Get()))
    {
        if (move.y < 0.0f)
            move.y = -1.0f;
        if (move.y > 0.0f)
            move.y = 1.0f;
    }
    return move;
}

// With the default settings, a key pressed at 2.0 s moves at once and sets the count to 1. The
// next move has to wait until the time is past 2.5 s. If it comes at 2.51 s the count becomes 2,
// and the one after needs only the interval, so it comes after 2.61 s.
bool StandaloneInputModule::SendMoveEventToSelectedObject()
{
    const float time = Time::get_unscaledTime();
    const Vector2 movement = GetRawMoveVector();
    if (Mathf::Approximately(movement.x, 0.0f) && Mathf::Approximately(movement.y, 0.0f))
    {
        // Only the count is reset; the time of the last move stays. A stick let go and pushed
        // again thus waits for the repeat interval since that move, not for the longer delay.
        m_ConsecutiveMoveCount = 0;
        return false;
    }

    ScriptRef<BaseInput> in = get_input();
    bool allow = in->GetButtonDown(m_HorizontalAxis.Get());
    if (!allow)
        allow = in->GetButtonDown(m_VerticalAxis.Get());
    // True when the two directions are less than 90 degrees apart. After a move to the right (1,
    // 0), the diagonal (1, 1) gives 1 and is similar; up (0, 1) gives 0 and left (-1, 0) gives -1,
    // and neither is.
    const bool similarDir = Vector2::Dot(movement, m_LastMoveVector) > 0.0f;
    if (!allow)
    {
        // The second event of a held direction waits for the repeat delay, later ones for the
        // repeat interval.
        if (similarDir && m_ConsecutiveMoveCount == 1)
            allow = time > m_PrevActionTime + m_RepeatDelay;
        else
            allow = time > m_PrevActionTime + 1.0f / m_InputActionsPerSecond;
    }
    // A direction still waiting for its turn counts as unused, so submit and cancel are still
    // checked in this frame.
    if (!allow)
        return false;

    ScriptRef<AxisEventData> axisData = GetAxisEventData(movement.x, movement.y, 0.6f);
    // Input that yields no direction starts no waiting time: the last move's time and vector stay
    // as they were.
    if (axisData->moveDir != MoveDirection::None)
    {
        ScriptRef<GameObject> selected = m_EventSystem->get_currentSelectedGameObject();
        ExecuteEvents::Execute<IMoveHandler>(selected.Get(), axisData.Get(), ExecuteEvents::get_moveHandler());
        // A new direction starts again at 1, so its second move waits for the full delay. Without
        // the reset, turning during a fast repeat would carry the high count over and skip that
        // delay.
        if (!similarDir)
            m_ConsecutiveMoveCount = 0;
        ++m_ConsecutiveMoveCount;
        m_PrevActionTime = time;
        m_LastMoveVector = movement;
    }
    else
        m_ConsecutiveMoveCount = 0;
    return axisData->get_used();
}

bool StandaloneInputModule::SendSubmitEventToSelectedObject()
{
    ScriptRef<GameObject> selected = m_EventSystem->get_currentSelectedGameObject();
    if (Object::CompareObjects(selected.Get(), nullptr))
        return false;
    // Submit and cancel share one event record. A used submit does not stop the cancel, and the
    // result is true if either was used.
    ScriptRef<BaseEventData> data = GetBaseEventData();
    ScriptRef<BaseInput> in = get_input();
    if (in->GetButtonDown(m_SubmitButton.Get()))
        ExecuteEvents::Execute<ISubmitHandler>(selected.Get(), data.Get(), ExecuteEvents::get_submitHandler());
    if (in->GetButtonDown(m_CancelButton.Get()))
        ExecuteEvents::Execute<ICancelHandler>(selected.Get(), data.Get(), ExecuteEvents::get_cancelHandler());
    return data->get_used();
}

bool StandaloneInputModule::ProcessTouchEvents() { return pointerpress_detail::ProcessTouches(*this); }

void StandaloneInputModule::ProcessTouchPress(PointerEventData* pointerEvent, bool pressed, bool released)
{
    pointerpress_detail::PressAndReleaseTouch(*this, pointerEvent, pressed, released);
}

void StandaloneInputModule::ProcessMouseEvent(int32_t id)
{
    ScriptRef<MouseState> mouseData = GetMousePointerEventData(id);
    ScriptRef<MouseButtonEventData> leftButtonData = mouseData->GetButtonState(PointerEventData::InputButton::Left)->get_eventData();
    // A plain pointer: leftButtonData has to stay in scope, as it holds the record used down to
    // the scroll step.
    PointerEventData* left = leftButtonData->buttonData.Get();
    m_CurrentFocusedGameObject = ScriptRef<GameObject>(left->pointerCurrentRaycast.get_gameObject());

    // The press goes before the move, so a pointer that reaches an object and presses it in the
    // same frame sends the press ahead of the hover.
    ProcessMousePress(leftButtonData.Get());
    ProcessMove(left);
    ProcessDrag(left);

    // Only the left pointer drives hover.
    for (PointerEventData::InputButton button : { PointerEventData::InputButton::Right, PointerEventData::InputButton::Middle })
    {
        ScriptRef<MouseButtonEventData> buttonData = mouseData->GetButtonState(button)->get_eventData();
        ProcessMousePress(buttonData.Get());
        ProcessDrag(buttonData->buttonData.Get());
    }

    if (!Mathf::Approximately(left->scrollDelta.SqrMagnitude(), 0.0f))
    {
        // Looks for the scroll handler from the object under the pointer, so the wheel over an
        // item can reach the list around it.
        ScriptRef<GameObject> scrollHandler = ExecuteEvents::GetEventHandler<IScrollHandler>(left->pointerCurrentRaycast.get_gameObject());
        ExecuteEvents::ExecuteHierarchy<IScrollHandler>(scrollHandler.Get(), left, ExecuteEvents::get_scrollHandler());
    }
}

void StandaloneInputModule::ProcessMousePress(MouseButtonEventData* data)
{
    ScriptRef<PointerEventData> pointerEvent = data->buttonData;
    ScriptRef<GameObject> current(pointerEvent->pointerCurrentRaycast.get_gameObject());
    if (data->PressedThisFrame())
        pointerpress_detail::PressPointer(*this, pointerEvent.Get(), current.Get(), false);
    if (data->ReleasedThisFrame())
    {
        pointerpress_detail::ReleasePointer(pointerEvent.Get(), current.Get());
        // An object that ignored the hover while another was pressed hears it now.
        if (!Object::CompareObjects(current.Get(), pointerEvent->pointerEnter.Get()))
        {
            // Passing null first makes this a complete exit followed by a fresh enter, not a
            // single change from one object to the other.
            HandlePointerExitAndEnter(pointerEvent.Get(), nullptr);
            HandlePointerExitAndEnter(pointerEvent.Get(), current.Get());
        }
    }
}

void RegisterStandaloneInputModuleClass()
{
    // The names given to AddUIField are the ones stored data uses, so renaming a serialized field
    // needs a RegisterFormerFieldName line as well. Fields marked as state start anew and are not
    // saved.
    const FieldStorage state = FieldStorage::kNotSerialized;
    const FieldStorage stored = FieldStorage::kSerialized;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* klass = RegisterUIClass<StandaloneInputModule>("OrvexEngine.EventSystems", "StandaloneInputModule",
                                                                ScriptClassOf<PointerInputModule>());
    AddComponentMenu(klass, "Event/Standalone Input Module");
    AddUIField(klass, "m_PrevActionTime", &StandaloneInputModule::m_PrevActionTime, state);
    AddUIField(klass, "m_LastMoveVector", &StandaloneInputModule::m_LastMoveVector, state);
    AddUIField(klass, "m_ConsecutiveMoveCount", &StandaloneInputModule::m_ConsecutiveMoveCount, state);
    AddUIField(klass, "m_LastMousePosition", &StandaloneInputModule::m_LastMousePosition, state);
    AddUIField(klass, "m_MousePosition", &StandaloneInputModule::m_MousePosition, state);
    AddUIField(klass, "m_CurrentFocusedGameObject", &StandaloneInputModule::m_CurrentFocusedGameObject, state,
               ScriptTypeOf(ScriptClassOf<GameObject>()));
    const ScriptType text = ScriptTypeOf(c.string);
    AddUIField(klass, "m_HorizontalAxis", &StandaloneInputModule::m_HorizontalAxis, stored, text);
    AddUIField(klass, "m_VerticalAxis", &StandaloneInputModule::m_VerticalAxis, stored, text);
    AddUIField(klass, "m_SubmitButton", &StandaloneInputModule::m_SubmitButton, stored, text);
    AddUIField(klass, "m_CancelButton", &StandaloneInputModule::m_CancelButton, stored, text);
    AddUIField(klass, "m_InputActionsPerSecond", &StandaloneInputModule::m_InputActionsPerSecond, stored);
    AddUIField(klass, "m_RepeatDelay", &StandaloneInputModule::m_RepeatDelay, stored);
    AddUIField(klass, "m_ForceModuleActive", &StandaloneInputModule::m_ForceModuleActive, stored);
    RegisterFormerFieldName(klass, "m_AllowActivationOnMobileDevice", "m_ForceModuleActive");
    AddConstructor<StandaloneInputModule, &StandaloneInputModule::Construct>(klass);
    EnsureScriptMethod<&StandaloneInputModule::get_forceModuleActive>(klass, "get_forceModuleActive", 0);
    EnsureScriptMethod<&StandaloneInputModule::set_forceModuleActive>(klass, "set_forceModuleActive", 1);
    EnsureScriptMethod<&StandaloneInputModule::GetCurrentFocusedGameObject>(klass, "GetCurrentFocusedGameObject", 0);
}
} // namespace OrvexEngine::EventSystems
