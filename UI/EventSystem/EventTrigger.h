// EventTrigger: a component that handles every kind of UI event and forwards each to the stored
// events configured for that kind, so that scene data can wire UI events to any method without
// code. Because it handles every kind, its presence makes its object the target of every handler
// search (a trigger with no entries still stops a drag from reaching a scroll view above it).
// Main thread.
#pragma once

#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/SavedListeners.h"
#include "UI/EventSystem/EventInterfaces.h"

namespace OrvexEngine::EventSystems
{
// The kinds an entry listens to. Not the execute-events numbering: each handler operation of the
// trigger passes its own constant.
enum class EventTriggerType : int32_t
{
    PointerEnter = 0,
    PointerExit = 1,
    PointerDown = 2,
    PointerUp = 3,
    PointerClick = 4,
    Drag = 5,
    Drop = 6,
    Scroll = 7,
    UpdateSelected = 8,
    Select = 9,
    Deselect = 10,
    Move = 11,
    InitializePotentialDrag = 12,
    BeginDrag = 13,
    EndDrag = 14,
    Submit = 15,
    Cancel = 16,
};

// The script class "TriggerEvent"; the C++ name keeps clear of the engine's own trigger events.
struct EventTriggerEvent : OrvexEvent<BaseEventData*>
{
    static ScriptRef<EventTriggerEvent> New();
};

// One listener set: the kind and the stored event it runs.
struct EventTriggerEntry : ScriptObject
{
    EventTriggerType eventID;
    ScriptRef<EventTriggerEvent> callback;

    // Listens to clicks with an empty event.
    void Construct();
    static ScriptRef<EventTriggerEntry> New();
};

struct EventTrigger : MonoBehaviour
{
    // Stored (older data: "delegates"); a List`1 of entries, made at first read when missing.
    ScriptRef<ScriptList> m_Delegates;

    ScriptRef<ScriptList> get_triggers();
    void set_triggers(ScriptList* value) { m_Delegates = ScriptRef<ScriptList>(value); }
    // The older name of triggers.
    [[deprecated("Please use triggers instead (OrvexUpgradable) -> triggers")]]
    ScriptRef<ScriptList> get_delegates() { return get_triggers(); }
    [[deprecated("Please use triggers instead (OrvexUpgradable) -> triggers")]]
    void set_delegates(ScriptList* value) { set_triggers(value); }

    void OnPointerEnter(PointerEventData* eventData) { Execute(EventTriggerType::PointerEnter, eventData); }
    void OnPointerExit(PointerEventData* eventData) { Execute(EventTriggerType::PointerExit, eventData); }
    void OnDrag(PointerEventData* eventData) { Execute(EventTriggerType::Drag, eventData); }
    void OnDrop(PointerEventData* eventData) { Execute(EventTriggerType::Drop, eventData); }
    void OnPointerDown(PointerEventData* eventData) { Execute(EventTriggerType::PointerDown, eventData); }
    void OnPointerUp(PointerEventData* eventData) { Execute(EventTriggerType::PointerUp, eventData); }
    void OnPointerClick(PointerEventData* eventData) { Execute(EventTriggerType::PointerClick, eventData); }
    void OnSelect(BaseEventData* eventData) { Execute(EventTriggerType::Select, eventData); }
    void OnDeselect(BaseEventData* eventData) { Execute(EventTriggerType::Deselect, eventData); }
    void OnScroll(PointerEventData* eventData) { Execute(EventTriggerType::Scroll, eventData); }
    void OnMove(AxisEventData* eventData) { Execute(EventTriggerType::Move, eventData); }
    void OnUpdateSelected(BaseEventData* eventData) { Execute(EventTriggerType::UpdateSelected, eventData); }
    void OnInitializePotentialDrag(PointerEventData* eventData) { Execute(EventTriggerType::InitializePotentialDrag, eventData); }
    void OnBeginDrag(PointerEventData* eventData) { Execute(EventTriggerType::BeginDrag, eventData); }
    void OnEndDrag(PointerEventData* eventData) { Execute(EventTriggerType::EndDrag, eventData); }
    void OnSubmit(BaseEventData* eventData) { Execute(EventTriggerType::Submit, eventData); }
    void OnCancel(BaseEventData* eventData) { Execute(EventTriggerType::Cancel, eventData); }

private:
    // Every entry of the kind, in list order; entries appended meanwhile wait for the next pass.
    void Execute(EventTriggerType id, BaseEventData* eventData);
};

void RegisterEventTriggerClasses();
} // namespace OrvexEngine::EventSystems
