// OrvexEngine.TouchScreenKeyboard: the script object owns an engine-side keyboard object (its
// first field, made and freed by the input services); the shell's on-screen keyboard does the
// work. Calls on a destroyed keyboard answer neutral values.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Bindings/PlatformInputServices.h"

namespace touchscreenkeyboard_bindings
{
// The layout the script side fills and passes by pointer. The flags are 32-bit integers, not
// bools, so the order and width of the fields have to stay the same on both sides.
struct ConstructorArguments
{
    int32_t keyboardType;
    int32_t autocorrection;
    int32_t multiline;
    int32_t secure;
    int32_t alert;
};
// 5 * 4 = 20 bytes. This catches a field added, removed or resized, but not two fields swapped.
static_assert(sizeof(ConstructorArguments) == 20, "five 32-bit fields");

// The services are a set of optional callbacks. Any of them may be unset on a platform, so the
// functions below test each one before they call it.
const PlatformInputServices& Services() { return GetPlatformInputServices(); }

// The engine-side keyboard object the services made for this script keyboard (null after
// Destroy, or when no keyboard services exist).
void* Record(ScriptObject* self)
{
    // Most calls only test this pointer against null: the text and state callbacks take no
    // keyboard argument and speak of the shell's one keyboard.
    return GetNativePointerField(self);
}

// Accepts null, so callers may pass the field of a script object that never had a keyboard.
void FreeRecord(void* record)
{
    if (record != nullptr && Services().destroyKeyboard)
        Services().destroyKeyboard(record);
}

void InternalConstructorHelper(ScriptObject* self, const ConstructorArguments* arguments, ScriptString* text, ScriptString* placeholder)
{
    CheckNullReference(self);
    // Both conversions may raise: they come before anything is made.
    const core::string textValue = ScriptingStringToCore(text);
    const core::string placeholderValue = ScriptingStringToCore(placeholder);
    const KeyboardParameters parameters{ arguments->keyboardType, arguments->autocorrection != 0, arguments->multiline != 0,
                                         arguments->secure != 0, arguments->alert != 0 };
    // Without the callback the field ends up null, and the script object then behaves like a
    // destroyed keyboard.
    void* keyboard = Services().createKeyboard ? Services().createKeyboard(parameters, textValue, placeholderValue) : nullptr;
    if (Services().setKeyboardRequested)
        Services().setKeyboardRequested(true);
    // On a first construction the field is still null and nothing is freed. The field is
    // overwritten right after, so the freed pointer does not stay in it.
    FreeRecord(Record(self)); // a second construction replaces the first keyboard object
    SetNativePointerField(self, keyboard);
}

// Frees the engine-side keyboard object; the on-screen keyboard stays as it is.
void Destroy(ScriptObject* self)
{
    void* record = Record(self);
    if (record == nullptr)
        return;
    // Cleared before the object is freed, so the script object does not hold a dead pointer. A
    // second Destroy finds null and returns early.
    SetNativePointerField(self, nullptr);
    FreeRecord(record);
}

ScriptString* get_text(ScriptObject* self)
{
    // Answers an empty string, not null, so scripts can use the result without a check.
    if (Record(self) == nullptr || Services().keyboardText == nullptr)
        return ReturnString("");
    return ReturnString(Services().keyboardText());
}

void set_text(ScriptObject* self, ScriptString* text)
{
    // The text is converted only when there is a keyboard to receive it. The conversion may raise,
    // so a bad string raises on a live keyboard and is ignored on a destroyed one.
    if (Record(self) != nullptr && Services().setKeyboardText)
        Services().setKeyboardText(ScriptingStringToCore(text));
}

// Has no receiver: the setting belongs to the shell's keyboard and can be made before any script
// keyboard exists.
void set_hideInput(int32_t hide)
{
    if (Services().setKeyboardHideInput)
        Services().setKeyboardHideInput(ArgBool(hide));
}

int32_t get_active(ScriptObject* self)
{
    // The order of the tests matters: the callback is called only after the record and the
    // callback itself are known to exist. get_done and get_wasCanceled follow the same pattern, so
    // all three answer false after Destroy.
    return ReturnBool(Record(self) != nullptr && Services().keyboardActive && Services().keyboardActive());
}

void set_active(ScriptObject* self, int32_t active)
{
    if (Record(self) != nullptr && Services().setKeyboardActive)
        Services().setKeyboardActive(ArgBool(active));
}

int32_t get_done(ScriptObject* self)
{
    return ReturnBool(Record(self) != nullptr && Services().keyboardDone && Services().keyboardDone());
}

int32_t get_wasCanceled(ScriptObject* self)
{
    return ReturnBool(Record(self) != nullptr && Services().keyboardCanceled && Services().keyboardCanceled());
}

int32_t get_canGetSelection()
{
    // Asks the shell whether a keyboard exists and not a script object, so it does not depend on
    // any record.
    return ReturnBool(Services().keyboardExists && Services().keyboardExists());
}

void GetSelectionInternal(int32_t* start, int32_t* length)
{
    *start = 0;
    *length = 0;
    // Both outputs are already 0, so without a keyboard the script reads an empty selection at the
    // start. The callback writes straight into the caller's integers.
    if (get_canGetSelection() && Services().keyboardSelection)
        Services().keyboardSelection(*start, *length);
}
} // namespace touchscreenkeyboard_bindings

void RegisterTouchScreenKeyboardBindings()
{
    using namespace touchscreenkeyboard_bindings;
    // The constructor helper is registered under a longer name than its function has here; the
    // string is what the script side looks up.
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper", InternalConstructorHelper),
        BINDING("OrvexEngine.TouchScreenKeyboard::Destroy", Destroy),
        BINDING("OrvexEngine.TouchScreenKeyboard::get_text", get_text),
        BINDING("OrvexEngine.TouchScreenKeyboard::set_text", set_text),
        BINDING("OrvexEngine.TouchScreenKeyboard::set_hideInput", set_hideInput),
        BINDING("OrvexEngine.TouchScreenKeyboard::get_active", get_active),
        BINDING("OrvexEngine.TouchScreenKeyboard::set_active", set_active),
        BINDING("OrvexEngine.TouchScreenKeyboard::get_done", get_done),
        BINDING("OrvexEngine.TouchScreenKeyboard::get_wasCanceled", get_wasCanceled),
        BINDING("OrvexEngine.TouchScreenKeyboard::get_canGetSelection", get_canGetSelection),
        BINDING("OrvexEngine.TouchScreenKeyboard::GetSelectionInternal", GetSelectionInternal),
    };
    RegisterBindingTable(entries);
}
