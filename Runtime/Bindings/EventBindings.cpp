// OrvexEngine.Event: a script event owns one engine event record (made by Init, freed by
// Cleanup). Its type reads through the GUI state of its display (the events the state does not
// accept now read as ignore); making it current points that display's GUI state at the record.
// A call on an event whose record is gone raises NullReferenceException "GetRef". PopEvent takes
// the GUI event queue's front event into a script event.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/PlayerLoop/GUIDisplayState.h"
#include "Runtime/PlayerLoop/InputEvents.h"

namespace event_bindings
{
GUIEvent& Self(const ScriptObject* self) { return *RequireNativePointer<GUIEvent>(self, "GetRef"); }

void Cleanup(ScriptObject* self);

// A second Init on one event replaces its record: the first one is freed as Cleanup frees it.
void Init(ScriptObject* self, int32_t displayIndex)
{
    if (self == nullptr)
        return;
    Cleanup(self);
    // The record is the GUI's memory: it is counted under EditorGui, as the GUI states' own events are.
    void* block = ORVEX_MALLOC_ALIGNED(kMemEditorGui, sizeof(GUIEvent), 16);
    SetNativePointerField(self, new (block) GUIEvent(displayIndex));
}

void Cleanup(ScriptObject* self)
{
    if (self == nullptr)
        return;
    GUIEvent* event = static_cast<GUIEvent*>(GetNativePointerField(self));
    if (event == nullptr)
        return;
    SetNativePointerField(self, nullptr);
    // A display may still point at the record it was made current with.
    for (int32_t display = 0; display < kGUIDisplayCount; ++display)
    {
        GUIDisplayState& state = GetGUIDisplayState(display);
        if (&state.GetCurrentEvent() == event)
            state.SetCurrentEvent(nullptr);
    }
    ORVEX_DELETE(event, kMemEditorGui);
}

int32_t get_rawType(ScriptObject* self) { return int32_t(Self(self).type); }
int32_t get_type(ScriptObject* self)
{
    const GUIEvent& event = Self(self);
    return GetGUIDisplayState(event.displayIndex).GetEventTypeForState(event);
}
// The whole 64-bit type word is written: the type is stored sign-extended.
void set_type(ScriptObject* self, int32_t type) { Self(self).type = int64_t(type); }
int32_t GetTypeForControl(ScriptObject* self, int32_t controlID)
{
    const GUIEvent& event = Self(self);
    return GetGUIDisplayState(event.displayIndex).GetTypeForControl(event, controlID);
}
void Internal_GetMousePosition(ScriptObject* self, Vector2f* out) { *out = Self(self).mousePosition; }
void Internal_GetMouseDelta(ScriptObject* self, Vector2f* out) { *out = Self(self).delta; }
int32_t get_modifiers(ScriptObject* self) { return int32_t(Self(self).modifiers); }
void set_modifiers(ScriptObject* self, int32_t modifiers) { Self(self).modifiers = uint32_t(modifiers); }
int32_t get_clickCount(ScriptObject* self) { return Self(self).clickCount; }
int32_t get_character(ScriptObject* self) { return Self(self).character; }
void set_character(ScriptObject* self, int32_t character) { Self(self).character = uint16_t(character); }
int32_t get_keyCode(ScriptObject* self) { return Self(self).keyCode; }
void set_keyCode(ScriptObject* self, int32_t keyCode) { Self(self).keyCode = uint16_t(keyCode); }
void set_displayIndex(ScriptObject* self, int32_t displayIndex) { Self(self).displayIndex = displayIndex; }
ScriptString* get_commandName(ScriptObject* self)
{
    const char* name = Self(self).commandName;
    return ReturnString(name != nullptr ? name : "");
}
// The record becomes current on its own display, which need not be the receiver's.
void Internal_SetNativeEvent(ScriptObject* self, void* nativeEvent)
{
    GUIEvent* event = static_cast<GUIEvent*>(nativeEvent);
    const int32_t display = event != nullptr ? event->displayIndex : Self(self).displayIndex;
    GetGUIDisplayState(display).SetCurrentEvent(event);
}
void Internal_Use(ScriptObject* self) { Self(self).Use(); }
// The queue's front event is copied into the caller's record (its command name too) and leaves
// the queue.
int32_t PopEvent(ScriptObject* outEvent) { return ReturnBool(GetGUIEventQueue().Pop(Self(outEvent))); }
} // namespace event_bindings

void RegisterEventBindings()
{
    using namespace event_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Event::Init", Init),
        BINDING("OrvexEngine.Event::Cleanup", Cleanup),
        BINDING("OrvexEngine.Event::get_rawType", get_rawType),
        BINDING("OrvexEngine.Event::get_type", get_type),
        BINDING("OrvexEngine.Event::set_type", set_type),
        BINDING("OrvexEngine.Event::GetTypeForControl", GetTypeForControl),
        BINDING("OrvexEngine.Event::Internal_GetMousePosition", Internal_GetMousePosition),
        BINDING("OrvexEngine.Event::Internal_GetMouseDelta", Internal_GetMouseDelta),
        BINDING("OrvexEngine.Event::get_modifiers", get_modifiers),
        BINDING("OrvexEngine.Event::set_modifiers", set_modifiers),
        BINDING("OrvexEngine.Event::get_clickCount", get_clickCount),
        BINDING("OrvexEngine.Event::get_character", get_character),
        BINDING("OrvexEngine.Event::set_character", set_character),
        BINDING("OrvexEngine.Event::get_keyCode", get_keyCode),
        BINDING("OrvexEngine.Event::set_keyCode", set_keyCode),
        BINDING("OrvexEngine.Event::set_displayIndex", set_displayIndex),
        BINDING("OrvexEngine.Event::get_commandName", get_commandName),
        BINDING("OrvexEngine.Event::Internal_SetNativeEvent", Internal_SetNativeEvent),
        BINDING("OrvexEngine.Event::Internal_Use", Internal_Use),
        BINDING("OrvexEngine.Event::PopEvent", PopEvent),
    };
    RegisterBindingTable(entries);
}
