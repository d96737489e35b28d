#include "UI/EventSystem/EventTrigger.h"

#include "ScriptApi/Core/ScriptCollections.h"
#include "UI/EventSystem/UIClassRegistration.h"

namespace OrvexEngine::EventSystems
{
ScriptRef<EventTriggerEvent> EventTriggerEvent::New() { return NewConstructedScriptObject<EventTriggerEvent>(); }

void EventTriggerEntry::Construct()
{
    eventID = EventTriggerType::PointerClick;
    callback = EventTriggerEvent::New();
}

ScriptRef<EventTriggerEntry> EventTriggerEntry::New()
{
    ScriptRef<EventTriggerEntry> entry = NewScriptObject<EventTriggerEntry>();
    entry->Construct();
    return entry;
}

ScriptRef<ScriptList> EventTrigger::get_triggers()
{
    if (!m_Delegates)
        m_Delegates = NewScriptList(ScriptClassOf<EventTriggerEntry>());
    return m_Delegates;
}

void EventTrigger::Execute(EventTriggerType id, BaseEventData* eventData)
{
    ScriptRef<ScriptList> triggers = get_triggers();
    const size_t count = ListCount(triggers.Get());
    for (size_t i = 0; i < count; ++i)
    {
        // Entries removed by a listener end the pass with the list's index error, which the
        // dispatcher logs.
        if (i >= ListCount(triggers.Get()))
            ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().argumentOutOfRangeException,
                                           "Index was out of range. Must be non-negative and less than the size of the collection.",
                                           nullptr));
        ScriptRef<EventTriggerEntry> entry(static_cast<EventTriggerEntry*>(ListAt(triggers.Get(), i)));
        if (!entry || entry->eventID != id || !entry->callback)
            continue;
        ScriptRef<EventTriggerEvent> callback = entry->callback;
        callback->Invoke(eventData);
    }
}

void RegisterEventTriggerClasses()
{
    const char* ns = "OrvexEngine.EventSystems";
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* monoBehaviour = ScriptClassOf<MonoBehaviour>();
    ScriptClass* trigger = RegisterScriptClassOf<EventTrigger>(GetUIScriptImage(), ns, "EventTrigger", monoBehaviour);
    AddComponentMenu(trigger, "Event/Event Trigger");

    ScriptClass* eventClass = RegisterEventClassOf<EventTriggerEvent>(GetUIScriptImage(), ns, "TriggerEvent",
                                                                 OrvexEvent<BaseEventData*>::GetScriptClass(), trigger);
    ScriptClass* entry = RegisterSerializableUIClass<EventTriggerEntry>(ns, "Entry", nullptr, trigger);
    AddUIField(entry, "eventID", &EventTriggerEntry::eventID, FieldStorage::kPublic, ScriptTypeOf(c.int32));
    AddUIField(entry, "callback", &EventTriggerEntry::callback, FieldStorage::kPublic, ScriptTypeOf(eventClass));
    AddConstructor<EventTriggerEntry, &EventTriggerEntry::Construct>(entry);

    AddUIField(trigger, "m_Delegates", &EventTrigger::m_Delegates, FieldStorage::kSerialized, ListTypeOf(entry));
    RegisterFormerFieldName(trigger, "delegates", "m_Delegates");
    EnsureScriptMethod<&EventTrigger::get_triggers>(trigger, "get_triggers", 0);
    EnsureScriptMethod<&EventTrigger::set_triggers>(trigger, "set_triggers", 1);

    // Every handler interface, each operation passing its own kind.
#define ORVEX_UI_EVENT_HANDLER(kind, Interface, Operation, Record, property) ImplementInterface<Interface, EventTrigger>(trigger);
#include "UI/EventSystem/EventHandlers.def"
#undef ORVEX_UI_EVENT_HANDLER
}
} // namespace OrvexEngine::EventSystems
