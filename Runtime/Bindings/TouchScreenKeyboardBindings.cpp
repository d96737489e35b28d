// OrvexEngine.TouchScreenKeyboard: the script object owns a native keyboard record (its first
// field); the shell's on-screen keyboard does the work. Calls on a destroyed keyboard answer
// neutral values.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Bindings/PlatformInputServices.h"
#include "Runtime/Memory/MemoryManager.h"

#include <new>

namespace touchscreenkeyboard_bindings
{
struct KeyboardRecord
{
    int32_t keyboardType;
    core::string placeholder;
    bool autocorrection;
    bool multiline;
    bool secure;
    bool alert;
};

struct ConstructorArguments
{
    int32_t keyboardType;
    int32_t autocorrection;
    int32_t multiline;
    int32_t secure;
    int32_t alert;
};
static_assert(sizeof(ConstructorArguments) == 20, "five 32-bit fields");

const PlatformInputServices& Services() { return GetPlatformInputServices(); }

KeyboardRecord* Record(ScriptObject* self)
{
    return static_cast<KeyboardRecord*>(GetNativePointerField(self));
}

void InternalConstructorHelper(ScriptObject* self, const ConstructorArguments* arguments, ScriptString* text, ScriptString* placeholder)
{
    CheckNullReference(self);
    // The record is freed by the guard if a conversion raises before it is stored.
    struct Guard
    {
        KeyboardRecord* record;
        ~Guard() { delete record; }
    } guard{ new KeyboardRecord() };
    const core::string textValue = ScriptingStringToCore(text);
    KeyboardRecord& record = *guard.record;
    record.keyboardType = arguments->keyboardType;
    record.autocorrection = arguments->autocorrection != 0;
    record.multiline = arguments->multiline != 0;
    record.secure = arguments->secure != 0;
    record.alert = arguments->alert != 0;
    record.placeholder = ScriptingStringToCore(placeholder);
    if (Services().showKeyboard)
        Services().showKeyboard(KeyboardParameters{ record.keyboardType, record.autocorrection, record.multiline, record.secure, record.alert },
                                textValue, record.placeholder);
    if (Services().setKeyboardRequested)
        Services().setKeyboardRequested(true);
    delete Record(self); // a second construction replaces the first record
    SetNativePointerField(self, guard.record);
    guard.record = nullptr;
}

// Frees the record; the on-screen keyboard stays as it is.
void Destroy(ScriptObject* self)
{
    KeyboardRecord* record = Record(self);
    if (record == nullptr)
        return;
    SetNativePointerField(self, nullptr);
    delete record;
}

ScriptString* get_text(ScriptObject* self)
{
    if (Record(self) == nullptr || Services().keyboardText == nullptr)
        return ReturnString("");
    return ReturnString(Services().keyboardText());
}

void set_text(ScriptObject* self, ScriptString* text)
{
    if (Record(self) != nullptr && Services().setKeyboardText)
        Services().setKeyboardText(ScriptingStringToCore(text));
}

void set_hideInput(int32_t hide)
{
    if (Services().setKeyboardHideInput)
        Services().setKeyboardHideInput(ArgBool(hide));
}

int32_t get_active(ScriptObject* self)
{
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
    return ReturnBool(Services().keyboardExists && Services().keyboardExists());
}

void GetSelectionInternal(int32_t* start, int32_t* length)
{
    *start = 0;
    *length = 0;
    if (get_canGetSelection() && Services().keyboardSelection)
        Services().keyboardSelection(*start, *length);
}
} // namespace touchscreenkeyboard_bindings

void RegisterTouchScreenKeyboardBindings()
{
    using namespace touchscreenkeyboard_bindings;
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
