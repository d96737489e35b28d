/*
 * Turns raw mouse and touch input into pointer records and sends the hover and drag events that
 * follow from them. A record is looked up or made by id, given its new position and delta, and
 * then raycast, in that order, because the delta needs the old position and the raycast the new
 * one. For the mouse, the left record does this work and the right and middle ones copy it, before
 * all three go into the shared MouseState with their press states. The move and drag steps then
 * read the record's raycast and press fields. Records stay in m_PointerData between frames until
 * removed or cleared, which is what makes deltas and drags possible.
 */
#include "UI/EventSystem/PointerInputModule.h"

#include "UI/EventSystem/BaseRaycaster.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/EventSystem/ExecuteEvents.h"
#include "UI/EventSystem/UIText.h"

namespace OrvexEngine::EventSystems
{
ScriptRef<MouseButtonEventData> MouseButtonEventData::New() { return NewScriptObject<MouseButtonEventData>(); }

// A button that went down and up within one frame counts here and in ReleasedThisFrame, so a quick
// click loses neither half.
bool MouseButtonEventData::PressedThisFrame() const
{
    return buttonState == PointerEventData::FramePressState::Pressed || buttonState == PointerEventData::FramePressState::PressedAndReleased;
}

bool MouseButtonEventData::ReleasedThisFrame() const
{
    return buttonState == PointerEventData::FramePressState::Released || buttonState == PointerEventData::FramePressState::PressedAndReleased;
}

// Sets only the button. The event data is left to the caller, and GetButtonState supplies it
// before the entry is tracked.
ScriptRef<ButtonState> ButtonState::New()
{
    ScriptRef<ButtonState> state = NewScriptObject<ButtonState>();
    state->m_Button = PointerEventData::InputButton::Left;
    return state;
}

ScriptRef<MouseState> MouseState::New()
{
    ScriptRef<MouseState> state = NewScriptObject<MouseState>();
    state->m_TrackedButtons = NewScriptList(ScriptClassOf<ButtonState>());
    return state;
}

// Reads the event data of each tracked entry without a check, so an entry must have its data
// before it is added to the list.
bool MouseState::AnyPressesThisFrame()
{
    for (size_t i = 0; i < ListCount(m_TrackedButtons.Get()); ++i)
        if (static_cast<ButtonState*>(ListAt(m_TrackedButtons.Get(), i))->m_EventData->PressedThisFrame())
            return true;
    return false;
}

bool MouseState::AnyReleasesThisFrame()
{
    for (size_t i = 0; i < ListCount(m_TrackedButtons.Get()); ++i)
        if (static_cast<ButtonState*>(ListAt(m_TrackedButtons.Get(), i))->m_EventData->ReleasedThisFrame())
            return true;
    return false;
}

// Searches the list and makes the entry when the button is new, so the result is not null and a
// button gets one entry.
ScriptRef<ButtonState> MouseState::GetButtonState(PointerEventData::InputButton button)
{
    ScriptList* tracked = m_TrackedButtons.Get();
    for (size_t i = 0; i < ListCount(tracked); ++i)
    {
        auto* state = static_cast<ButtonState*>(ListAt(tracked, i));
        if (state->m_Button == button)
            return ScriptRef<ButtonState>(state);
    }
    ScriptRef<ButtonState> state = ButtonState::New();
    // A new state starts as Left, so without this line a later search for Right or Middle would
    // miss it and add another.
    state->m_Button = button;
    state->m_EventData = MouseButtonEventData::New();
    // Added last, once the button and event data are in place, since the press queries read both
    // kinds of entry alike.
    ListAdd(tracked, state.Get());
    return state;
}

void MouseState::SetButtonState(PointerEventData::InputButton button, PointerEventData::FramePressState stateForMouseButton,
                                PointerEventData* data)
{
    // The entry's event data is updated in place, so a reference to it taken in an earlier frame
    // shows the new state too.
    ScriptRef<ButtonState> state = GetButtonState(button);
    state->m_EventData->buttonState = stateForMouseButton;
    state->m_EventData->buttonData = ScriptRef<PointerEventData>(data);
}

void PointerInputModule::Construct()
{
    m_MouseState = MouseState::New();
}

// A false answer has two meanings: with data filled the record already existed, and with data
// empty there is none and none was wanted.
bool PointerInputModule::GetPointerData(int32_t id, ScriptRef<PointerEventData>& data, bool create)
{
    for (const auto& entry : m_PointerData)
        if (entry.first == id)
        {
            data = entry.second;
            return false;
        }
    if (!create)
    {
        // Clears whatever the caller passed in, so that an old record is not mistaken for the one
        // asked for.
        data.Reset();
        return false;
    }
    data = PointerEventData::New(m_EventSystem.Get());
    data->pointerId = id;
    // The table and the caller share one record, so what the caller writes is still there next
    // frame. An entry is added only after the search failed, which keeps ids unique.
    m_PointerData.emplace_back(id, data);
    return true;
}

void PointerInputModule::RemovePointerData(PointerEventData* data)
{
    // Matches by pointer id and not by object, so another record with the same id removes the
    // entry as well. It returns straight after the erase, which makes the iterator invalid.
    for (auto it = m_PointerData.begin(); it != m_PointerData.end(); ++it)
        if (it->first == data->pointerId)
        {
            m_PointerData.erase(it);
            return;
        }
}

ScriptRef<PointerEventData> PointerInputModule::GetLastPointerEventData(int32_t id)
{
    ScriptRef<PointerEventData> data;
    // Passes false for create, so asking about an unknown id gives an empty reference and does not
    // grow the table.
    GetPointerData(id, data, false);
    return data;
}

bool PointerInputModule::CursorLocked() { return Cursor::get_lockState() == 1; }

void PointerInputModule::RaycastInto(PointerEventData* data)
{
    // The result cache is a member shared by all pointers of the module, so the first hit is
    // copied out before the list is emptied for the next one.
    m_EventSystem->RaycastAll(data, m_RaycastResultCache);
    data->pointerCurrentRaycast = FindFirstRaycast(m_RaycastResultCache);
    m_RaycastResultCache.clear();
}

ScriptRef<PointerEventData> PointerInputModule::GetTouchPointerEventData(const Touch& input, bool& pressed, bool& released)
{
    ScriptRef<PointerEventData> data;
    const bool created = GetPointerData(input.get_fingerId(), data, true);
    data->Reset();
    // A finger without a record counts as pressed even if its phase is already past Began, so its
    // press is not lost.
    pressed = created || input.get_phase() == TouchPhase::Began;
    // A canceled touch counts as released, so callers have one signal for the end of a touch.
    released = input.get_phase() == TouchPhase::Canceled || input.get_phase() == TouchPhase::Ended;
    if (created)
        data->position = input.get_position();
    // Must come before the position is overwritten: from (10, 10) to (14, 13) the delta is (4, 3),
    // and in the other order it would be zero. A press gives zero because a reused finger id may
    // still hold the place of an earlier touch.
    data->delta = pressed ? Vector2(0.0f, 0.0f) : input.get_position() - data->position;
    data->position = input.get_position();
    data->button = PointerEventData::InputButton::Left;
    RaycastInto(data.Get());
    return data;
}

// Copies where the pointer is and what lies under it, but no press or drag fields, so each button
// keeps its own press and drag.
void PointerInputModule::CopyFromTo(PointerEventData* from, PointerEventData* to)
{
    to->position = from->position;
    to->delta = from->delta;
    to->scrollDelta = from->scrollDelta;
    to->pointerCurrentRaycast = from->pointerCurrentRaycast;
    to->pointerEnter = from->pointerEnter;
}

PointerEventData::FramePressState PointerInputModule::StateForMouseButton(int32_t buttonId)
{
    ScriptRef<BaseInput> in = get_input();
    const bool pressed = in->GetMouseButtonDown(buttonId);
    const bool released = in->GetMouseButtonUp(buttonId);
    // Tested first, because either single check below would also match and drop the other half.
    if (pressed && released)
        return PointerEventData::FramePressState::PressedAndReleased;
    if (pressed)
        return PointerEventData::FramePressState::Pressed;
    if (released)
        return PointerEventData::FramePressState::Released;
    return PointerEventData::FramePressState::NotChanged;
}

bool PointerInputModule::ShouldStartDrag(Vector2 pressPos, Vector2 currentPos, float threshold, bool useDragThreshold)
{
    if (!useDragThreshold)
        return true;
    // Compares squares, which needs no root. With a threshold of 5, a move of (3, 4) gives 25 >=
    // 25 and starts the drag, so reaching the threshold exactly is enough.
    return (pressPos - currentPos).SqrMagnitude() >= threshold * threshold;
}

ScriptRef<MouseState> PointerInputModule::GetMousePointerEventDataImpl(int32_t)
{
    ScriptRef<BaseInput> in = get_input();
    ScriptRef<PointerEventData> left;
    const bool created = GetPointerData(kMouseLeftId, left, true);
    left->Reset();
    // A new record starts at the current position, so its first delta is zero and not a jump from
    // the origin.
    if (created)
        left->position = in->get_mousePosition();

    const Vector2 position = in->get_mousePosition();
    if (CursorLocked())
    {
        // A locked cursor has no place on the screen.
        left->position = Vector2(-1.0f, -1.0f);
        left->delta = Vector2(0.0f, 0.0f);
    }
    else
    {
        // Taken while the record still holds last frame's position.
        left->delta = position - left->position;
        left->position = position;
    }
    left->scrollDelta = in->get_mouseScrollDelta();
    left->button = PointerEventData::InputButton::Left;
    // One raycast serves all three buttons, so it must come before the copies below.
    RaycastInto(left.Get());

    ScriptRef<PointerEventData> right;
    // Whether the record is new does not matter here, as the copy sets its position and delta
    // either way.
    GetPointerData(kMouseRightId, right, true);
    CopyFromTo(left.Get(), right.Get());
    right->button = PointerEventData::InputButton::Right;

    ScriptRef<PointerEventData> middle;
    GetPointerData(kMouseMiddleId, middle, true);
    CopyFromTo(left.Get(), middle.Get());
    middle->button = PointerEventData::InputButton::Middle;

    if (!m_MouseState)
        m_MouseState = MouseState::New();
    // The input numbers the buttons 0, 1 and 2, while their records use the ids -1, -2 and -3.
    m_MouseState->SetButtonState(PointerEventData::InputButton::Left, StateForMouseButton(0), left.Get());
    m_MouseState->SetButtonState(PointerEventData::InputButton::Right, StateForMouseButton(1), right.Get());
    m_MouseState->SetButtonState(PointerEventData::InputButton::Middle, StateForMouseButton(2), middle.Get());
    // The same object is returned and overwritten each frame, so a caller must not keep it as a
    // picture of an earlier one.
    return m_MouseState;
}

void PointerInputModule::ProcessMoveImpl(PointerEventData* pointerEvent)
{
    // Stays empty while the cursor is locked, so the pointer leaves whatever it was hovering.
    ScriptRef<GameObject> target;
    if (!CursorLocked())
        target = ScriptRef<GameObject>(pointerEvent->pointerCurrentRaycast.get_gameObject());
    HandlePointerExitAndEnter(pointerEvent, target.Get());
}

void PointerInputModule::ProcessDragImpl(PointerEventData* pointerEvent)
{
    // Nothing happens, not even for a drag under way, while the pointer rests, the cursor is
    // locked or there is no object to drag.
    if (!pointerEvent->IsPointerMoving() || CursorLocked() || Object::CompareObjects(pointerEvent->pointerDrag.Get(), nullptr))
        return;
    if (!pointerEvent->dragging &&
        ShouldStartDrag(pointerEvent->pressPosition, pointerEvent->position, float(m_EventSystem->get_pixelDragThreshold()),
                        pointerEvent->useDragThreshold))
    {
        ScriptRef<GameObject> dragged = pointerEvent->pointerDrag;
        ExecuteEvents::Execute<IBeginDragHandler>(dragged.Get(), pointerEvent, ExecuteEvents::get_beginDragHandler());
        // Set after the begin handler has run, so that handler still sees dragging as false. Later
        // frames skip the threshold test.
        pointerEvent->dragging = true;
    }
    if (!pointerEvent->dragging)
        return;
    if (!Object::CompareObjects(pointerEvent->get_pointerPress(), pointerEvent->pointerDrag.Get()))
    {
        // The drag took the press over: the pressed object is released now and gets no click.
        ScriptRef<GameObject> pressed(pointerEvent->get_pointerPress());
        // Sent before the press is cleared, so the handler can still read the pressed object from
        // the event.
        ExecuteEvents::Execute<IPointerUpHandler>(pressed.Get(), pointerEvent, ExecuteEvents::get_pointerUpHandler());
        pointerEvent->eligibleForClick = false;
        pointerEvent->set_pointerPress(nullptr);
        pointerEvent->rawPointerPress.Reset();
    }
    // Read again because the handlers above may have changed pointerDrag. In the frame a drag
    // starts, the object gets both the begin and the drag event.
    ScriptRef<GameObject> dragged = pointerEvent->pointerDrag;
    ExecuteEvents::Execute<IDragHandler>(dragged.Get(), pointerEvent, ExecuteEvents::get_dragHandler());
}

bool PointerInputModule::IsPointerOverGameObjectImpl(int32_t pointerId)
{
    ScriptRef<PointerEventData> data = GetLastPointerEventData(pointerId);
    // Uses the object last entered and makes no new raycast, so the answer is as fresh as the last
    // processed move. An unknown id gives false.
    return data && !Object::CompareObjects(data->pointerEnter.Get(), nullptr);
}

void PointerInputModule::ClearSelection()
{
    ScriptRef<BaseEventData> baseData = GetBaseEventData();
    // Exits may run handlers that touch the table: walk a copy.
    const auto records = m_PointerData;
    for (const auto& entry : records)
        HandlePointerExitAndEnter(entry.second.Get(), nullptr);
    // Cleared after the exits, so records that handlers added meanwhile go as well.
    m_PointerData.clear();
    m_EventSystem->SetSelectedGameObject(nullptr, baseData.Get());
}

void PointerInputModule::DeselectIfSelectionChanged(GameObject* currentOverGo, BaseEventData* pointerEvent)
{
    // Over empty space there is no select handler, so an existing selection is cleared. If the
    // handler is the selected object itself, or both are null, nothing changes. The new object is
    // not selected here.
    ScriptRef<GameObject> selectHandler = ExecuteEvents::GetEventHandler<ISelectHandler>(currentOverGo);
    if (!Object::CompareObjects(selectHandler.Get(), m_EventSystem->get_currentSelectedGameObject().Get()))
        m_EventSystem->SetSelectedGameObject(nullptr, pointerEvent);
}

ScriptRef<ScriptString> PointerInputModule::ToStringImpl()
{
    std::string text = "<b>Pointer Input Module of type: </b>" + ScriptClassGetFullName(m_Class) + "\n\n";
    for (const auto& entry : m_PointerData)
    {
        // An entry without a record is skipped, since its text is asked from the record itself.
        if (!entry.second)
            continue;
        text += "<B>Pointer:</b> " + TextOf(entry.first) + "\n";
        text += ScriptStringToUtf8(entry.second->ToString().Get()) + "\n";
    }
    return ToScriptString(text);
}

void RegisterPointerInputModuleClasses()
{
    const char* ns = "OrvexEngine.EventSystems";
    const FieldStorage state = FieldStorage::kNotSerialized;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    // The order below matters: the module class is handed to the three helper classes, and each of
    // those is registered before a field names it as its type.
    ScriptClass* klass = RegisterAbstractUIClass<PointerInputModule>(ns, "PointerInputModule", ScriptClassOf<BaseInputModule>());

    ScriptClass* buttonData = RegisterScriptClassOf<MouseButtonEventData>(GetUIScriptImage(), ns, "MouseButtonEventData", nullptr, klass);
    AddUIField(buttonData, "buttonState", &MouseButtonEventData::buttonState, FieldStorage::kPublic, ScriptTypeOf(c.int32));
    AddUIField(buttonData, "buttonData", &MouseButtonEventData::buttonData, FieldStorage::kPublic,
               ScriptTypeOf(ScriptClassOf<PointerEventData>()));
    EnsureScriptMethod<&MouseButtonEventData::PressedThisFrame>(buttonData, "PressedThisFrame", 0);
    EnsureScriptMethod<&MouseButtonEventData::ReleasedThisFrame>(buttonData, "ReleasedThisFrame", 0);

    ScriptClass* buttonState = RegisterScriptClassOf<ButtonState>(GetUIScriptImage(), ns, "ButtonState", nullptr, klass);
    AddUIField(buttonState, "m_Button", &ButtonState::m_Button, state, ScriptTypeOf(c.int32));
    AddUIField(buttonState, "m_EventData", &ButtonState::m_EventData, state, ScriptTypeOf(buttonData));

    ScriptClass* mouseState = RegisterScriptClassOf<MouseState>(GetUIScriptImage(), ns, "MouseState", nullptr, klass);
    AddUIField(mouseState, "m_TrackedButtons", &MouseState::m_TrackedButtons, state, ListTypeOf(buttonState));
    EnsureScriptMethod<&MouseState::AnyPressesThisFrame>(mouseState, "AnyPressesThisFrame", 0);
    EnsureScriptMethod<&MouseState::AnyReleasesThisFrame>(mouseState, "AnyReleasesThisFrame", 0);

    AddUIField(klass, "m_MouseState", &PointerInputModule::m_MouseState, state, ScriptTypeOf(mouseState));
    AddConstructor<PointerInputModule, &PointerInputModule::Construct>(klass);
    EnsureScriptMethod<&PointerInputModule::ClearSelection>(klass, "ClearSelection", 0);
}
} // namespace OrvexEngine::EventSystems
