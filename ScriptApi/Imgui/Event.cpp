#include "ScriptApi/Imgui/Event.h"

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/Logging.h"

#include <string>

namespace OrvexEngine
{
namespace guievent_detail
{
// The class-wide current event and the master event the dispatch reuses. Never released:
// nothing is freed while the process exits.
ScriptStatic<Event> s_Current;
ScriptStatic<Event> s_MasterEvent;

void FinalizeEvent(ScriptObject* object)
{
    auto* event = static_cast<Event*>(object);
    if (event->m_Ptr == nullptr)
        return;
    // A finaliser has no caller to raise to.
    try
    {
        event->Cleanup();
    }
    catch (const ScriptExceptionError&)
    {
    }
}

using TypeOf = int32_t(ScriptObject*);
} // namespace guievent_detail

using namespace guievent_detail;

ScriptRef<Event> Event::New(int32_t displayIndex)
{
    ScriptRef<Event> event = NewScriptObject<Event>();
    event->Init(displayIndex);
    return event;
}

void Event::Construct() { Init(0); }

void Event::Init(int32_t displayIndex) { ORVEX_ICALL("OrvexEngine.Event::Init(System.Int32)", void(ScriptObject*, int32_t))(this, displayIndex); }

ScriptRef<Event> Event::get_current() { return s_Current.ref; }

void Event::Internal_MakeMasterEventCurrent(int32_t displayIndex)
{
    if (!s_MasterEvent.ref)
        s_MasterEvent.ref = New(displayIndex);
    Event* master = s_MasterEvent.ref.Get();
    ORVEX_ICALL("OrvexEngine.Event::set_displayIndex(System.Int32)", void(ScriptObject*, int32_t))(master, displayIndex);
    s_Current.ref = s_MasterEvent.ref;
    master->Internal_SetNativeEvent(master->m_Ptr);
}

EventType Event::get_rawType() { return EventType(ORVEX_ICALL("OrvexEngine.Event::get_rawType()", TypeOf)(this)); }
EventType Event::get_type() { return EventType(ORVEX_ICALL("OrvexEngine.Event::get_type()", TypeOf)(this)); }

void Event::set_type(EventType value)
{
    ORVEX_ICALL("OrvexEngine.Event::set_type(OrvexEngine.EventType)", void(ScriptObject*, int32_t))(this, int32_t(value));
}

EventType Event::GetTypeForControl(int32_t controlID)
{
    return EventType(ORVEX_ICALL("OrvexEngine.Event::GetTypeForControl(System.Int32)", int32_t(ScriptObject*, int32_t))(this, controlID));
}

Vector2 Event::get_mousePosition()
{
    Vector2 position;
    ORVEX_ICALL("OrvexEngine.Event::Internal_GetMousePosition(OrvexEngine.Vector2&)", void(ScriptObject*, Vector2*))(this, &position);
    return position;
}

Vector2 Event::get_delta()
{
    Vector2 delta;
    ORVEX_ICALL("OrvexEngine.Event::Internal_GetMouseDelta(OrvexEngine.Vector2&)", void(ScriptObject*, Vector2*))(this, &delta);
    return delta;
}

void Event::Use()
{
    const EventType type = get_rawType();
    if (type == EventType::Repaint || type == EventType::Layout)
    {
        const std::string text = std::string("Event.Use() should not be called for events of type ") + (type == EventType::Repaint ? "Repaint" : "Layout");
        ScriptRef<ScriptString> message = ScriptStringNew(text.c_str());
        Debug::LogWarning(message.Get());
    }
    Internal_Use();
}

int32_t Event::get_keyCode() { return ORVEX_ICALL("OrvexEngine.Event::get_keyCode()", TypeOf)(this); }

char16_t Event::get_character() { return char16_t(ORVEX_ICALL("OrvexEngine.Event::get_character()", TypeOf)(this)); }

int32_t Event::get_modifiers() { return ORVEX_ICALL("OrvexEngine.Event::get_modifiers()", TypeOf)(this); }

ScriptRef<ScriptString> Event::get_commandName()
{
    return ScriptRef<ScriptString>::Adopt(ORVEX_ICALL("OrvexEngine.Event::get_commandName()", ScriptString*(ScriptObject*))(this));
}

bool Event::PopEvent(Event* outEvent) { return ORVEX_ICALL("OrvexEngine.Event::PopEvent(OrvexEngine.Event)", TypeOf)(outEvent) != 0; }

void Event::Internal_Use() { ORVEX_ICALL("OrvexEngine.Event::Internal_Use()", void(ScriptObject*))(this); }

void Event::Internal_SetNativeEvent(void* nativeEvent)
{
    ORVEX_ICALL("OrvexEngine.Event::Internal_SetNativeEvent(System.IntPtr)", void(ScriptObject*, void*))(this, nativeEvent);
}

void Event::Cleanup() { ORVEX_ICALL("OrvexEngine.Event::Cleanup()", void(ScriptObject*))(this); }

void RegisterGUIEventClass(ScriptImage* image)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* type = RegisterScriptValueTypeOf<EventType>(image, "OrvexEngine", "EventType");
    type->isEnum = true;
    EnsureScriptField(type, "value__", ScriptTypeOf(c.int32), kScriptFieldPublic, 16);
    ScriptClass* event = RegisterScriptClassOf<Event>(image, "OrvexEngine", "Event", nullptr);
    EnsureScriptField(event, "m_Ptr", ScriptType{ kScriptTypeI, c.intPtr }, kScriptFieldPrivate, 16);
    event->finalizer = &FinalizeEvent;
    EnsureScriptMethod<&Event::Construct>(event, ".ctor", 0);
    EnsureScriptMethod<&Event::get_current>(event, "get_current", 0);
    EnsureScriptMethod<&Event::Internal_MakeMasterEventCurrent>(event, "Internal_MakeMasterEventCurrent", 1);
    EnsureScriptMethod<&Event::get_keyCode>(event, "get_keyCode", 0);
    EnsureScriptMethod<&Event::get_character>(event, "get_character", 0);
    EnsureScriptMethod<&Event::get_modifiers>(event, "get_modifiers", 0);
    EnsureScriptMethod<&Event::get_commandName>(event, "get_commandName", 0);
    EnsureScriptMethod<&Event::PopEvent>(event, "PopEvent", 1);
}
} // namespace OrvexEngine
