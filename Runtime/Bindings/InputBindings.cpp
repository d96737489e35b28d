// OrvexEngine.Input: keys, mouse buttons, axes and buttons by name, touches, text composition.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Bindings/PlatformInputServices.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/PlayerLoop/InputManager.h"

namespace input_bindings
{
// Answers the script class Input from two sources: the input manager for keys, buttons, axes,
// pointer and composition text, and the installed platform services for touches. Indexes and key
// codes are checked before any state is read, and a bad one leaves as a managed exception. Mouse
// buttons are mapped to key codes and then share the key queries. The composition mode and cursor
// are only stored here. Until services are installed the touch count is 0, so no touch can be
// read.
PlatformInputServices s_Services;

// The composition settings the script side stores and reads back.
int32_t s_CompositionMode = 0;
ScriptVector2 s_CompositionCursor = { 0.0f, 0.0f };

// Mouse buttons 0 to 6 take the key codes 323 to 329.
enum { kFirstMouseButtonKey = 323, kMouseButtonCount = 7 };

// Key codes 1 to 569; 0 is no key.
bool CheckKeyCode(int32_t key)
{
    // One unsigned comparison covers both ends: 1 becomes 0 and 569 becomes 568, which pass, while
    // 0 and negative codes wrap to huge values and fail.
    if (uint32_t(key - 1) <= 568u)
        return true;
    if (key == 0)
        return false;
    // Does not return, so no value follows it.
    RaiseArgumentException("Invalid KeyCode enum.");
}

int32_t MouseButtonKey(int32_t button)
{
    // As an unsigned value -1 is huge, so negative buttons fail the same test. Unchecked, button 7
    // would read key 330, which is a valid code.
    if (uint32_t(button) >= uint32_t(kMouseButtonCount))
        RaiseArgumentException("Invalid mouse button index.");
    return kFirstMouseButtonKey + button;
}

int32_t GetKeyInt(int32_t key)
{
    if (!CheckKeyCode(key))
        return 0;
    const InputManager& input = GetInputManager();
    // GetKeyDown is asked too, so a key that went down in this frame counts even if GetKey no
    // longer reports it.
    return ReturnBool(input.GetKey(key) || input.GetKeyDown(key));
}

int32_t GetKeyDownInt(int32_t key)
{
    if (!CheckKeyCode(key))
        return 0;
    return ReturnBool(GetInputManager().GetKeyDown(key));
}

// The converted name is a temporary that lives until the manager's call has returned.
float GetAxis(ScriptString* name) { return GetInputManager().GetAxis(ScriptingStringToCore(name).c_str()); }
float GetAxisRaw(ScriptString* name) { return GetInputManager().GetAxisRaw(ScriptingStringToCore(name).c_str()); }
int32_t GetButtonDown(ScriptString* name) { return ReturnBool(GetInputManager().GetButtonDown(ScriptingStringToCore(name).c_str())); }

int32_t GetMouseButton(int32_t button)
{
    // Mapped first, so that a bad button raises before the manager is asked.
    const int32_t key = MouseButtonKey(button);
    const InputManager& input = GetInputManager();
    return ReturnBool(input.GetKey(key) || input.GetKeyDown(key));
}

int32_t GetMouseButtonDown(int32_t button) { return ReturnBool(GetInputManager().GetKeyDown(MouseButtonKey(button))); }
int32_t GetMouseButtonUp(int32_t button) { return ReturnBool(GetInputManager().GetKeyUp(MouseButtonKey(button))); }

void get_mousePosition(Vector3f* out)
{
    const InputManager& input = GetInputManager();
    *out = Vector3f(input.GetPointerPositionX(), input.GetPointerPositionY(), 0.0f);
}

// The scroll wheel arrives as the pointer's two further values.
void get_mouseScrollDelta(ScriptVector2* out)
{
    const InputManager& input = GetInputManager();
    *out = ScriptVector2{ input.GetPointerQuantity(2), input.GetPointerQuantity(3) };
}

// Fixed at false, yet the mouse button and position calls still answer from the input manager.
int32_t get_mousePresent() { return 0; }
int32_t get_anyKeyDown() { return ReturnBool(GetInputManager().AnyKeyDown()); }
int32_t get_touchSupported() { return 1; }

int32_t get_touchCount()
{
    return s_Services.touchCount ? s_Services.touchCount() : 0;
}

void GetTouch(int32_t index, void* out)
{
    // The count is fetched anew on each call. Without services it is 0, and every index ends here.
    if (index < 0 || index >= get_touchCount())
        RaiseArgumentException("Index out of bounds.");
    // Reached when the index lies within the count but the touch cannot be delivered, for example
    // when the service refuses it.
    if (s_Services.getTouch == nullptr || !s_Services.getTouch(index, out))
        RaiseOrvexException("Internal error.");
}

int32_t get_imeCompositionMode() { return s_CompositionMode; }
void set_imeCompositionMode(int32_t mode) { s_CompositionMode = mode; }
ScriptString* get_compositionString() { return ReturnString(GetInputManager().GetCompositionString()); }
void get_compositionCursorPos(ScriptVector2* out) { *out = s_CompositionCursor; }
void set_compositionCursorPos(const ScriptVector2* value) { s_CompositionCursor = *value; }
} // namespace input_bindings

void SetPlatformInputServices(const PlatformInputServices& services)
{
    // Replaces the whole set: a function left empty in the new one does not keep its earlier
    // value.
    input_bindings::s_Services = services;
}

const PlatformInputServices& GetPlatformInputServices()
{
    // A reference to the live set. A caller that wants to restore it later must copy it before
    // installing another.
    return input_bindings::s_Services;
}

void RegisterInputBindings()
{
    using namespace input_bindings;
    // Entries name the function without its parameter list. In their signatures booleans cross as
    // int32_t and structures by address.
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Input::GetKeyInt", GetKeyInt),
        BINDING("OrvexEngine.Input::GetKeyDownInt", GetKeyDownInt),
        BINDING("OrvexEngine.Input::GetAxis", GetAxis),
        BINDING("OrvexEngine.Input::GetAxisRaw", GetAxisRaw),
        BINDING("OrvexEngine.Input::GetButtonDown", GetButtonDown),
        BINDING("OrvexEngine.Input::GetMouseButton", GetMouseButton),
        BINDING("OrvexEngine.Input::GetMouseButtonDown", GetMouseButtonDown),
        BINDING("OrvexEngine.Input::GetMouseButtonUp", GetMouseButtonUp),
        BINDING("OrvexEngine.Input::INTERNAL_get_mousePosition", get_mousePosition),
        BINDING("OrvexEngine.Input::INTERNAL_get_mouseScrollDelta", get_mouseScrollDelta),
        BINDING("OrvexEngine.Input::get_mousePresent", get_mousePresent),
        BINDING("OrvexEngine.Input::get_anyKeyDown", get_anyKeyDown),
        BINDING("OrvexEngine.Input::INTERNAL_CALL_GetTouch", GetTouch),
        BINDING("OrvexEngine.Input::get_touchCount", get_touchCount),
        BINDING("OrvexEngine.Input::get_touchSupported", get_touchSupported),
        BINDING("OrvexEngine.Input::get_imeCompositionMode", get_imeCompositionMode),
        BINDING("OrvexEngine.Input::set_imeCompositionMode", set_imeCompositionMode),
        BINDING("OrvexEngine.Input::get_compositionString", get_compositionString),
        BINDING("OrvexEngine.Input::INTERNAL_get_compositionCursorPos", get_compositionCursorPos),
        BINDING("OrvexEngine.Input::INTERNAL_set_compositionCursorPos", set_compositionCursorPos),
    };
    RegisterBindingTable(entries);
}
