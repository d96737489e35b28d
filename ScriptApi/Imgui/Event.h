// Event: the script side of the immediate-mode GUI's input event. Each object owns one engine
// event record (its handle at +16), made with a display index and freed when the object is
// finalized. Event.current is the event the running GUI pass dispatches, set when the dispatch
// makes a display's master event current; none outside a pass. A control reads the event's type
// as filtered for it (GetTypeForControl), its pointer position, and marks it used; the canvas
// controls take key events from the GUI event queue into an event of their own (PopEvent) and read
// their key code, character, modifiers and command name. KeyboardEvent builds a key-down event
// from a key string (modifier characters "&", "^", "%", "#" before a key name); events compare
// by type, modifiers (but bit 32) and key code or mouse position. Main thread.
#pragma once

#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Math/Vector.h"

#include <cstdint>

namespace OrvexEngine
{
enum class EventType : int32_t
{
    MouseDown = 0,
    MouseUp = 1,
    MouseMove = 2,
    MouseDrag = 3,
    KeyDown = 4,
    KeyUp = 5,
    ScrollWheel = 6,
    Repaint = 7,
    Layout = 8,
    DragUpdated = 9,
    DragPerform = 10,
    Ignore = 11,
    Used = 12,
    ValidateCommand = 13,
    ExecuteCommand = 14,
    DragExited = 15,
    ContextClick = 16,
    MouseEnterWindow = 20,
    MouseLeaveWindow = 21,
};

struct Event : ScriptObject
{
    void* m_Ptr; // the engine's event record

    // An ignored event (type 11) of display 0, or of the display.
    static ScriptRef<Event> New() { return New(0); }
    static ScriptRef<Event> New(int32_t displayIndex);
    // The default constructor: binds a new record of display 0, an ignored event (type 11) with
    // its other fields zero.
    void Construct();
    // The constructor taking a display index: binds a new record of that display.
    void ConstructForDisplay(int32_t displayIndex);
    void Init(int32_t displayIndex);

    static ScriptRef<Event> get_current();
    // The dispatch's start on a display: the master event (made at first use) takes the display
    // index, becomes current here and in the display's GUI state.
    static void Internal_MakeMasterEventCurrent(int32_t displayIndex);

    EventType get_rawType();
    // As the display's GUI state filters it: events it does not accept now read as Ignore.
    EventType get_type();
    void set_type(EventType value);
    // The type as a control of that ID sees it: 0 mouse down, 1 mouse up, 3 mouse drag, 7 repaint...
    EventType GetTypeForControl(int32_t controlID);
    Vector2 get_mousePosition();
    Vector2 get_delta();
    // Marks the event used (type 12); a repaint or layout event is used with a warning.
    void Use();
    // The engine's key code (8 backspace, 13 return, 27 escape, 271 enter, 273-276 the arrows,
    // 278 home, 279 end...), 0 for an event of no key.
    int32_t get_keyCode();
    // The UTF-16 character the key typed, 0 when it typed none.
    char16_t get_character();
    // Bits: 1 shift, 2 control, 4 alt, 8 command; 32 a state bit equality ignores; 64 function key.
    int32_t get_modifiers();
    void set_modifiers(int32_t value);
    void set_keyCode(int32_t value);
    void set_character(char16_t value);
    int32_t get_clickCount();
    void set_displayIndex(int32_t value);
    bool get_shift() { return (get_modifiers() & 1) != 0; }
    bool get_alt() { return (get_modifiers() & 4) != 0; }
    bool get_isKey();
    bool get_isMouse();
    // A key-down event of display 0 from the key string ("^left", "#tab", "a"...).
    static ScriptRef<Event> KeyboardEvent(ScriptString* key);
    static ScriptRef<Event> KeyboardEvent(const char* key);
    bool Equals(ScriptObject* other);
    int32_t GetHashCode();
    ScriptRef<ScriptString> ToString();
    // The command of a validate or execute command event; empty for other events.
    ScriptRef<ScriptString> get_commandName();
    // Fills outEvent with the next event of the GUI event queue and answers true; false, leaving
    // it as it was, when the queue is empty.
    static bool PopEvent(Event* outEvent);

    void Internal_Use();
    void Internal_SetNativeEvent(void* nativeEvent);
    // The finalizer's work: the engine's record goes.
    void Cleanup();
};

void RegisterGUIEventClass(ScriptImage* engineImage);
} // namespace OrvexEngine
