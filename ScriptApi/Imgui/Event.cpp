/*
 * Implements the script-side input event as a wrapper around an engine record, reached through
 * internal calls resolved by their signature strings. Construction ends in Init, which binds the
 * record, and the finalizer releases it through Cleanup. A dispatch calls
 * Internal_MakeMasterEventCurrent first, which re-targets one shared master event at a display and
 * publishes it to get_current. KeyboardEvent builds events by parsing text against two name
 * tables. Equals, GetHashCode and ToString read the raw type, while get_isKey and get_isMouse use
 * the type filtered by the display's GUI state.
 */
#include "ScriptApi/Imgui/Event.h"

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/Logging.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace OrvexEngine
{
namespace guievent_detail
{
// The class-wide current event and the master event the dispatch reuses. Never released:
// nothing is freed while the process exits.
ScriptStatic<Event> s_Current;
// One object serves the dispatches of different displays, so a reference a script keeps from
// get_current is changed in place by the next dispatch.
ScriptStatic<Event> s_MasterEvent;

// Runs when the script object dies. A null handle means there is no record to release, for
// instance because Cleanup has already run. There is no caller to receive an exception here, so
// the release goes through RunFinalizerCleanup, which logs a raised one.
void FinalizeEvent(ScriptObject* object)
{
    auto* event = static_cast<Event*>(object);
    if (event->m_Ptr == nullptr)
        return;
    RunFinalizerCleanup([&] { event->Cleanup(); });
}

using TypeOf = int32_t(ScriptObject*);

// The key names of the key-string parser (49 entries): character, key code, and what happens to
// the function-key bit (1 sets it, -1 clears it, 0 leaves the modifiers alone).
struct KeyName
{
    // Must be lower case: the parser lowers its input and then compares exactly.
    const char* name;
    char16_t character;
    int32_t keyCode;
    int32_t functionBit;
};
// Searched before the one-character rule, so an entry here overrides it: "=" gives key code 272,
// where the one-character rule would give 61.
const KeyName kKeyNames[] = {
    { "[0]", u'0', 256, 0 }, { "[1]", u'1', 257, 0 }, { "[2]", u'2', 258, 0 }, { "[3]", u'3', 259, 0 }, { "[4]", u'4', 260, 0 },
    { "[5]", u'5', 261, 0 }, { "[6]", u'6', 262, 0 }, { "[7]", u'7', 263, 0 }, { "[8]", u'8', 264, 0 }, { "[9]", u'9', 265, 0 },
    { "[.]", u'.', 266, 0 }, { "[/]", u'/', 267, 0 }, { "[-]", u'-', 269, 0 }, { "[+]", u'+', 270, 0 },
    { "=", u'=', 272, 0 }, { "[=]", u'=', 272, 0 }, { "[enter]", 10, 271, 0 },
    { "up", 0, 273, 1 }, { "down", 0, 274, 1 }, { "left", 0, 276, 1 }, { "right", 0, 275, 1 },
    { "insert", 0, 277, 1 }, { "home", 0, 278, 1 }, { "end", 0, 279, 1 },
    { "pgdown", 0, 281, 1 }, { "page up", 0, 280, 1 }, { "pgup", 0, 280, 1 }, { "page down", 0, 281, 1 },
    { "backspace", 0, 8, 1 }, { "delete", 0, 127, 1 }, { "tab", 0, 9, 0 },
    { "f1", 0, 282, 1 }, { "f2", 0, 283, 1 }, { "f3", 0, 284, 1 }, { "f4", 0, 285, 1 }, { "f5", 0, 286, 1 },
    { "f6", 0, 287, 1 }, { "f7", 0, 288, 1 }, { "f8", 0, 289, 1 }, { "f9", 0, 290, 1 }, { "f10", 0, 291, 1 },
    { "f11", 0, 292, 1 }, { "f12", 0, 293, 1 }, { "f13", 0, 294, 1 }, { "f14", 0, 295, 1 }, { "f15", 0, 296, 1 },
    { "escape", 0, 27, 0 }, { "return", 10, 13, -1 }, { "space", 32, 32, -1 },
};
static_assert(sizeof(kKeyNames) / sizeof(kKeyNames[0]) == 49, "the parser knows 49 key names");

// The names of the key-code enumeration the parser falls back to (matched ignoring case).
struct KeyCodeName
{
    // May be mixed case, unlike the names above, because the parser lowers this side too.
    const char* name;
    int32_t keyCode;
};
// A match here sets the key code alone. "UpArrow" therefore gives 273 with no function-key bit,
// while "up" from the first table gives 273 with bit 64 set.
const KeyCodeName kKeyCodeNames[] = {
    { "None", 0 }, { "Backspace", 8 }, { "Tab", 9 }, { "Clear", 12 }, { "Return", 13 }, { "Pause", 19 }, { "Escape", 27 }, { "Space", 32 },
    { "Exclaim", 33 }, { "DoubleQuote", 34 }, { "Hash", 35 }, { "Dollar", 36 }, { "Ampersand", 38 }, { "Quote", 39 }, { "LeftParen", 40 },
    { "RightParen", 41 }, { "Asterisk", 42 }, { "Plus", 43 }, { "Comma", 44 }, { "Minus", 45 }, { "Period", 46 }, { "Slash", 47 },
    { "Alpha0", 48 }, { "Alpha1", 49 }, { "Alpha2", 50 }, { "Alpha3", 51 }, { "Alpha4", 52 }, { "Alpha5", 53 }, { "Alpha6", 54 },
    { "Alpha7", 55 }, { "Alpha8", 56 }, { "Alpha9", 57 }, { "Colon", 58 }, { "Semicolon", 59 }, { "Less", 60 }, { "Equals", 61 },
    { "Greater", 62 }, { "Question", 63 }, { "At", 64 }, { "LeftBracket", 91 }, { "Backslash", 92 }, { "RightBracket", 93 },
    { "Caret", 94 }, { "Underscore", 95 }, { "BackQuote", 96 }, { "A", 97 }, { "B", 98 }, { "C", 99 }, { "D", 100 }, { "E", 101 },
    { "F", 102 }, { "G", 103 }, { "H", 104 }, { "I", 105 }, { "J", 106 }, { "K", 107 }, { "L", 108 }, { "M", 109 }, { "N", 110 },
    { "O", 111 }, { "P", 112 }, { "Q", 113 }, { "R", 114 }, { "S", 115 }, { "T", 116 }, { "U", 117 }, { "V", 118 }, { "W", 119 },
    { "X", 120 }, { "Y", 121 }, { "Z", 122 }, { "Delete", 127 }, { "Keypad0", 256 }, { "Keypad1", 257 }, { "Keypad2", 258 },
    { "Keypad3", 259 }, { "Keypad4", 260 }, { "Keypad5", 261 }, { "Keypad6", 262 }, { "Keypad7", 263 }, { "Keypad8", 264 },
    { "Keypad9", 265 }, { "KeypadPeriod", 266 }, { "KeypadDivide", 267 }, { "KeypadMultiply", 268 }, { "KeypadMinus", 269 },
    { "KeypadPlus", 270 }, { "KeypadEnter", 271 }, { "KeypadEquals", 272 }, { "UpArrow", 273 }, { "DownArrow", 274 },
    { "RightArrow", 275 }, { "LeftArrow", 276 }, { "Insert", 277 }, { "Home", 278 }, { "End", 279 }, { "PageUp", 280 },
    { "PageDown", 281 }, { "F1", 282 }, { "F2", 283 }, { "F3", 284 }, { "F4", 285 }, { "F5", 286 }, { "F6", 287 }, { "F7", 288 },
    { "F8", 289 }, { "F9", 290 }, { "F10", 291 }, { "F11", 292 }, { "F12", 293 }, { "F13", 294 }, { "F14", 295 }, { "F15", 296 },
    { "Numlock", 300 }, { "CapsLock", 301 }, { "ScrollLock", 302 }, { "RightShift", 303 }, { "LeftShift", 304 },
    { "RightControl", 305 }, { "LeftControl", 306 }, { "RightAlt", 307 }, { "LeftAlt", 308 }, { "RightCommand", 309 },
    { "LeftCommand", 310 }, { "AltGr", 313 }, { "Help", 315 }, { "Print", 316 }, { "SysReq", 317 }, { "Break", 318 }, { "Menu", 319 },
    { "Mouse0", 323 }, { "Mouse1", 324 }, { "Mouse2", 325 }, { "Mouse3", 326 }, { "Mouse4", 327 }, { "Mouse5", 328 }, { "Mouse6", 329 },
};

// Works on its own copy of the text. The cast to unsigned char is needed because std::tolower is
// undefined for negative values, which bytes above 127 become where char is signed.
std::string LowerAscii(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Takes the numeric values of EventType: 4 is KeyDown and 5 is KeyUp.
bool IsKeyType(int64_t type) { return type == 4 || type == 5; }
// Covers the four button and motion types, ContextClick (16) and the two window-crossing types
// (20, 21). ScrollWheel (6) is outside it, so scroll events are not compared or printed by
// position.
bool IsMouseType(int64_t type) { return (type >= 0 && type <= 3) || type == 16 || type == 20 || type == 21; }

constexpr int32_t kIgnoredModifierBit = 32;
constexpr int32_t kFunctionKeyBit = 64;
} // namespace guievent_detail

using namespace guievent_detail;

// Allocation and binding are separate steps: the object is created first, then Init gives it its
// record.
ScriptRef<Event> Event::New(int32_t displayIndex)
{
    ScriptRef<Event> event = NewScriptObject<Event>();
    event->Init(displayIndex);
    return event;
}

void Event::Construct() { Init(0); }
void Event::ConstructForDisplay(int32_t displayIndex) { Init(displayIndex); }

// Both constructors and New end here. Calling it on an event that already has a record replaces
// that record and frees the old one, and a display that pointed at the old one lets go of it.
void Event::Init(int32_t displayIndex) { ORVEX_ICALL("OrvexEngine.Event::Init(System.Int32)", void(ScriptObject*, int32_t))(this, displayIndex); }

// Empty until Internal_MakeMasterEventCurrent has run, so callers must be ready for a null
// reference.
ScriptRef<Event> Event::get_current() { return s_Current.ref; }

void Event::Internal_MakeMasterEventCurrent(int32_t displayIndex)
{
    if (!s_MasterEvent.ref)
        s_MasterEvent.ref = New(displayIndex);
    Event* master = s_MasterEvent.ref.Get();
    // A reused master still carries the display of the previous dispatch. The index has to be
    // updated before Internal_SetNativeEvent below, which receives no display argument and so
    // depends on the one in the event.
    ORVEX_ICALL("OrvexEngine.Event::set_displayIndex(System.Int32)", void(ScriptObject*, int32_t))(master, displayIndex);
    s_Current.ref = s_MasterEvent.ref;
    master->Internal_SetNativeEvent(master->m_Ptr);
}

// The stored type, untouched by GUI state: on a disabled display a MouseDown still reads MouseDown
// here, while get_type reads Ignore.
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
    // The vector comes back through a pointer argument, not as a return value; get_delta does the
    // same.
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
    // Read before Internal_Use, which overwrites the type with Used. The raw type is taken so that
    // display filtering cannot hide what the event is.
    const EventType type = get_rawType();
    if (type == EventType::Repaint || type == EventType::Layout)
    {
        const std::string text = std::string("Event.Use() should not be called for events of type ") + (type == EventType::Repaint ? "Repaint" : "Layout");
        ScriptRef<ScriptString> message = ScriptStringNew(text.c_str());
        Debug::LogWarning(message.Get());
    }
    // Reached for repaint and layout events too: the warning does not stop them from being used.
    Internal_Use();
}

// TypeOf is merely the shape "int32_t from one object", so it serves here and in other integer
// getters as well as for the event type.
int32_t Event::get_keyCode() { return ORVEX_ICALL("OrvexEngine.Event::get_keyCode()", TypeOf)(this); }

char16_t Event::get_character() { return char16_t(ORVEX_ICALL("OrvexEngine.Event::get_character()", TypeOf)(this)); }

int32_t Event::get_modifiers() { return ORVEX_ICALL("OrvexEngine.Event::get_modifiers()", TypeOf)(this); }

ScriptRef<ScriptString> Event::get_commandName()
{
    return ScriptRef<ScriptString>::Adopt(ORVEX_ICALL("OrvexEngine.Event::get_commandName()", ScriptString*(ScriptObject*))(this));
}

// Static on the script side: the object passed to the engine is the event to fill, not a receiver.
bool Event::PopEvent(Event* outEvent) { return ORVEX_ICALL("OrvexEngine.Event::PopEvent(OrvexEngine.Event)", TypeOf)(outEvent) != 0; }

void Event::set_modifiers(int32_t value)
{
    ORVEX_ICALL("OrvexEngine.Event::set_modifiers(OrvexEngine.EventModifiers)", void(ScriptObject*, int32_t))(this, value);
}
void Event::set_keyCode(int32_t value) { ORVEX_ICALL("OrvexEngine.Event::set_keyCode(OrvexEngine.KeyCode)", void(ScriptObject*, int32_t))(this, value); }
void Event::set_character(char16_t value)
{
    ORVEX_ICALL("OrvexEngine.Event::set_character(System.Char)", void(ScriptObject*, int32_t))(this, int32_t(value));
}
int32_t Event::get_clickCount() { return ORVEX_ICALL("OrvexEngine.Event::get_clickCount()", TypeOf)(this); }
void Event::set_displayIndex(int32_t value)
{
    ORVEX_ICALL("OrvexEngine.Event::set_displayIndex(System.Int32)", void(ScriptObject*, int32_t))(this, value);
}

// Uses the filtered type, so a key event answers false while its display's GUI is disabled.
bool Event::get_isKey()
{
    const EventType type = get_type();
    return type == EventType::KeyDown || type == EventType::KeyUp;
}

bool Event::get_isMouse()
{
    const EventType type = get_type();
    return type == EventType::MouseMove || type == EventType::MouseDown || type == EventType::MouseUp || type == EventType::MouseDrag ||
           type == EventType::ContextClick || type == EventType::MouseEnterWindow || type == EventType::MouseLeaveWindow;
}

// The temporary UTF-8 string lives until the end of the full expression, so the pointer stays
// valid for the whole nested call. A null key is passed on as null.
ScriptRef<Event> Event::KeyboardEvent(ScriptString* key) { return KeyboardEvent(key != nullptr ? ScriptStringToUtf8(key).c_str() : nullptr); }

// Parses modifier characters first, then tries the rest as a name in kKeyNames, as a single
// character, and as a name in kKeyCodeNames, in that order. The result is never null: a null or
// empty key gives a plain key-down event, and an unknown name gives one with key code 0 plus a
// logged error.
ScriptRef<Event> Event::KeyboardEvent(const char* key)
{
    ScriptRef<Event> event = New(0);
    // A fresh record is of type Ignore, so the type has to be set explicitly, even for an empty
    // key.
    event->set_type(EventType::KeyDown);
    if (key == nullptr || key[0] == '\0')
        return event;
    int32_t modifiers = 0;
    size_t at = 0;
    // Modifier characters may come in any order and repeat, since bits are only added. "#%&^x"
    // collects 1, 8, 4 and 2, giving 15, and stops with at = 4 on the "x". The terminating zero
    // also ends the loop.
    for (;; ++at)
    {
        const char c = key[at];
        if (c == '&')
            modifiers |= 4;
        else if (c == '^')
            modifiers |= 2;
        else if (c == '%')
            modifiers |= 8;
        else if (c == '#')
            modifiers |= 1;
        else
            break;
    }
    // Must precede the table lookup, which adds or clears the function-key bit on top of what is
    // stored: "#left" stores 1 here and becomes 65 there.
    event->set_modifiers(modifiers);
    const std::string rest = LowerAscii(std::string(key + at));
    for (const KeyName& entry : kKeyNames)
        if (rest == entry.name)
        {
            // The table's character is kept even with modifiers: "^space" still carries character
            // 32, unlike "^a" below, which carries 0.
            event->set_character(entry.character);
            event->set_keyCode(entry.keyCode);
            if (entry.functionBit > 0)
                event->set_modifiers(event->get_modifiers() | kFunctionKeyBit);
            else if (entry.functionBit < 0)
                event->set_modifiers(event->get_modifiers() & ~kFunctionKeyBit);
            return event;
        }
    // One byte remains, already lowered, and serves as key code directly: "a" gives character 97
    // and key code 97. With a modifier the character is dropped, so "^a" gives character 0 and key
    // code 97.
    if (rest.size() == 1)
    {
        const char16_t character = char16_t(static_cast<unsigned char>(rest[0]));
        event->set_character(modifiers != 0 ? 0 : character);
        event->set_keyCode(int32_t(character));
        return event;
    }
    for (const KeyCodeName& entry : kKeyCodeNames)
        if (rest == LowerAscii(entry.name))
        {
            event->set_keyCode(entry.keyCode);
            return event;
        }
    // The text quotes the lowered name without its modifier characters. The event returned
    // afterwards keeps the modifiers already set.
    const std::string message = "Unable to find key name that matches '" + rest + "'";
    ScriptRef<ScriptString> text = ScriptStringNew(message.c_str());
    Debug::LogError(text.Get());
    return event;
}

// Identity and class are settled first, then raw type and modifiers, and finally a field chosen by
// the kind of event.
bool Event::Equals(ScriptObject* other)
{
    if (other == nullptr)
        return false;
    if (other == this)
        return true;
    // Requires exactly the same class, which is what makes the cast below valid.
    if (other->m_Class != m_Class)
        return false;
    Event* that = static_cast<Event*>(other);
    const int64_t type = int64_t(get_rawType());
    // The ignored bit is masked on both sides: modifiers 34 and 2 both compare as 2.
    if (type != int64_t(that->get_rawType()) || (get_modifiers() & ~kIgnoredModifierBit) != (that->get_modifiers() & ~kIgnoredModifierBit))
        return false;
    if (IsKeyType(type))
        return get_keyCode() == that->get_keyCode();
    if (IsMouseType(type))
    {
        const Vector2 a = get_mousePosition(), b = that->get_mousePosition();
        const float dx = a.x - b.x, dy = a.y - b.y;
        // Compares the squared distance, so the tolerance is about 0.00001 units. A difference of
        // 0.001 on one axis gives 0.000001 and already counts as different.
        return dx * dx + dy * dy < 9.9999994E-11f;
    }
    // Other types have no field to compare, so two separate Repaint events are unequal; such an
    // event equals only itself.
    return false;
}

int32_t Event::GetHashCode()
{
    const int64_t type = int64_t(get_rawType());
    // Stays 1 for types that are neither key nor mouse, making their result 37 combined with the
    // modifiers.
    int32_t hash = 1;
    if (IsKeyType(type))
        hash = get_keyCode();
    if (IsMouseType(type))
    {
        const Vector2 p = get_mousePosition();
        uint32_t x, y;
        // Copies the raw bits of the floats, which avoids an aliasing violation. Shifting y keeps
        // equal coordinates from cancelling out in the exclusive or, as x ^ x would.
        std::memcpy(&x, &p.x, sizeof(x));
        std::memcpy(&y, &p.y, sizeof(y));
        hash = int32_t(x ^ (y << 2));
    }
    // The multiplication is unsigned because signed overflow is undefined. For key code 97 with
    // modifiers 2 it gives 3589, and the bitwise or makes that 3591.
    return int32_t(uint32_t(hash) * 37u) | get_modifiers();
}

// Writes the type as a number, then details by kind. The key string "a" prints as "Event:4
// Character:97 Modifiers:0 KeyCode:97"; types without details print the first part alone.
ScriptRef<ScriptString> Event::ToString()
{
    const int64_t type = int64_t(get_rawType());
    std::string text = "Event:" + std::to_string(int32_t(type));
    if (IsKeyType(type))
    {
        const char16_t c = get_character();
        // The character appears as its numeric code, and a zero character as a backslash followed
        // by 0, so no zero byte cuts the text short when c_str() is read below.
        text += " Character:" + (c == 0 ? std::string("\\0") : std::to_string(int32_t(c)));
        text += " Modifiers:" + std::to_string(get_modifiers()) + " KeyCode:" + std::to_string(get_keyCode());
    }
    else if (IsMouseType(type))
    {
        // std::to_string prints floats with six decimals, so a position of 12 and 40 reads
        // "(12.000000, 40.000000)".
        const Vector2 p = get_mousePosition();
        text += " Position: (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") Modifiers: " + std::to_string(get_modifiers());
    }
    else if (type == int64_t(EventType::ValidateCommand) || type == int64_t(EventType::ExecuteCommand))
        text += " \"" + ScriptStringToUtf8(get_commandName().Get()) + "\"";
    return ScriptStringNew(text.c_str());
}

void Event::Internal_Use() { ORVEX_ICALL("OrvexEngine.Event::Internal_Use()", void(ScriptObject*))(this); }

// Makes the given record the current event of its display's GUI state. The display then points at
// the record without owning it, so Cleanup and a repeated Init have to detach it.
void Event::Internal_SetNativeEvent(void* nativeEvent)
{
    ORVEX_ICALL("OrvexEngine.Event::Internal_SetNativeEvent(System.IntPtr)", void(ScriptObject*, void*))(this, nativeEvent);
}

// Frees the record and leaves m_Ptr null, so a second call does nothing. Using the event
// afterwards, for example through get_type or Use, raises a NullReferenceException.
void Event::Cleanup() { ORVEX_ICALL("OrvexEngine.Event::Cleanup()", void(ScriptObject*))(this); }

void RegisterGUIEventClass(ScriptImage* image)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* type = RegisterScriptValueTypeOf<EventType>(image, "OrvexEngine", "EventType");
    type->isEnum = true;
    EnsureScriptField(type, "value__", ScriptTypeOf(c.int32), kScriptFieldPublic, 16);
    ScriptClass* event = RegisterScriptClassOf<Event>(image, "OrvexEngine", "Event", nullptr);
    // Offset 16 has to agree with where m_Ptr sits in the C++ struct, because script metadata and
    // native code address the same handle.
    EnsureScriptField(event, "m_Ptr", ScriptType{ kScriptTypeI, c.intPtr }, kScriptFieldPrivate, 16);
    // Without this hook, records of dropped events would not be released through FinalizeEvent.
    event->finalizer = &FinalizeEvent;
    // The two constructors share the name ".ctor" and are told apart by their argument count, 0 or
    // 1, which is also how a lookup selects one.
    EnsureScriptMethod<&Event::Construct>(event, ".ctor", 0);
    EnsureScriptMethod<&Event::ConstructForDisplay>(event, ".ctor", 1);
    EnsureScriptMethod<&Event::get_current>(event, "get_current", 0);
    EnsureScriptMethod<&Event::Internal_MakeMasterEventCurrent>(event, "Internal_MakeMasterEventCurrent", 1);
    EnsureScriptMethod<&Event::get_keyCode>(event, "get_keyCode", 0);
    EnsureScriptMethod<&Event::get_character>(event, "get_character", 0);
    EnsureScriptMethod<&Event::get_modifiers>(event, "get_modifiers", 0);
    EnsureScriptMethod<&Event::get_commandName>(event, "get_commandName", 0);
    EnsureScriptMethod<&Event::PopEvent>(event, "PopEvent", 1);
    EnsureScriptMethod<&Event::get_rawType>(event, "get_rawType", 0);
    EnsureScriptMethod<&Event::get_type>(event, "get_type", 0);
    EnsureScriptMethod<&Event::Equals>(event, "Equals", 1);
    EnsureScriptMethod<&Event::GetHashCode>(event, "GetHashCode", 0);
    EnsureScriptMethod<&Event::ToString>(event, "ToString", 0);
}
} // namespace OrvexEngine
