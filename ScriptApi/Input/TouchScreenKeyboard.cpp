/*
 * Wraps the engine's on-screen keyboard calls in a script object whose native record hangs on
 * m_Ptr. Open allocates the object and lets the engine's constructor helper set it up; instance
 * methods then hand the object itself to the engine, and the finalizer frees the record through
 * Destroy. Flags cross to the engine as 32-bit integers, so booleans are converted on the way in
 * and out. The registration function installs the finalizer, without which records would outlive
 * their objects.
 */
#include "ScriptApi/Input/TouchScreenKeyboard.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"

namespace OrvexEngine
{
namespace touchscreenkeyboard_detail
{
// The constructor's options, in the engine's order and widths.
struct ConstructorArguments
{
    // Five 32-bit fields at offsets 0 to 16, without padding. The engine gets only a pointer to
    // them, so a changed order would swap options without an error.
    int32_t keyboardType;
    int32_t autocorrection;
    int32_t multiline;
    int32_t secure;
    int32_t alert;
};

void FinalizeKeyboard(ScriptObject* object)
{
    auto* keyboard = static_cast<TouchScreenKeyboard*>(object);
    // A null handle means there is no record to free, so the engine isn't called.
    if (keyboard->m_Ptr == nullptr)
        return;
    // A finalizer has no caller to take an exception, so one raised by Destroy is logged by this
    // wrapper and goes no further.
    RunFinalizerCleanup([&] { keyboard->Destroy(); });
}
} // namespace touchscreenkeyboard_detail

using namespace touchscreenkeyboard_detail;

ScriptRef<TouchScreenKeyboard> TouchScreenKeyboard::Open(ScriptString* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                                         bool multiline, bool secure, bool alert, ScriptString* textPlaceholder)
{
    ScriptRef<ScriptObject> object = ScriptObjectNew(ScriptClassOf<TouchScreenKeyboard>());
    ScriptRef<TouchScreenKeyboard> keyboard(static_cast<TouchScreenKeyboard*>(object.Get()));
    const ConstructorArguments arguments{ int32_t(keyboardType), autocorrection ? 1 : 0, multiline ? 1 : 0, secure ? 1 : 0, alert ? 1 : 0 };
    // Stands in for a null text or placeholder, so the engine call gets two real strings; the
    // reference keeps it alive during the call.
    ScriptRef<ScriptString> empty = ScriptStringNew("");
    ORVEX_ICALL("OrvexEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper(OrvexEngine.TouchScreenKeyboard_"
                "InternalConstructorHelperArguments&,System.String,System.String)",
                void(ScriptObject*, const ConstructorArguments*, ScriptString*, ScriptString*))(
        keyboard.Get(), &arguments, text != nullptr ? text : empty.Get(), textPlaceholder != nullptr ? textPlaceholder : empty.Get());
    return keyboard;
}

ScriptRef<ScriptString> TouchScreenKeyboard::get_text()
{
    // The engine returns a raw string pointer, and Adopt makes the reference its owner.
    return ScriptRef<ScriptString>::Adopt(ORVEX_ICALL("OrvexEngine.TouchScreenKeyboard::get_text()", ScriptString*(ScriptObject*))(this));
}

void TouchScreenKeyboard::set_text(ScriptString* value)
{
    ORVEX_ICALL("OrvexEngine.TouchScreenKeyboard::set_text(System.String)", void(ScriptObject*, ScriptString*))(this, value);
}

void TouchScreenKeyboard::set_hideInput(bool value)
{
    // No object is passed: the setting applies to the on-screen keyboard as a whole, not to one
    // instance.
    ORVEX_ICALL("OrvexEngine.TouchScreenKeyboard::set_hideInput(System.Boolean)", void(int32_t))(value ? 1 : 0);
}

bool TouchScreenKeyboard::get_active()
{
    return ORVEX_ICALL("OrvexEngine.TouchScreenKeyboard::get_active()", int32_t(ScriptObject*))(this) != 0;
}

void TouchScreenKeyboard::set_active(bool value)
{
    ORVEX_ICALL("OrvexEngine.TouchScreenKeyboard::set_active(System.Boolean)", void(ScriptObject*, int32_t))(this, value ? 1 : 0);
}

bool TouchScreenKeyboard::get_done() { return ORVEX_ICALL("OrvexEngine.TouchScreenKeyboard::get_done()", int32_t(ScriptObject*))(this) != 0; }

bool TouchScreenKeyboard::get_wasCanceled()
{
    return ORVEX_ICALL("OrvexEngine.TouchScreenKeyboard::get_wasCanceled()", int32_t(ScriptObject*))(this) != 0;
}

bool TouchScreenKeyboard::get_canGetSelection()
{
    return ORVEX_ICALL("OrvexEngine.TouchScreenKeyboard::get_canGetSelection()", int32_t())() != 0;
}

bool TouchScreenKeyboard::get_isSupported()
{
    // Works by listing: a code without a case counts as unsupported, so a new touch platform needs
    // its own case here.
    switch (Application::get_platform())
    {
        case 8:
        case 11:
        case 23:
        case 26:
        case 30:
        case 31:
        case 32:
            return true;
        default:
            return false;
    }
}

RangeInt TouchScreenKeyboard::get_selection()
{
    // Starts as an empty range at 0, which is what the caller gets if the engine writes nothing.
    RangeInt selection{ 0, 0 };
    ORVEX_ICALL("OrvexEngine.TouchScreenKeyboard::GetSelectionInternal(System.Int32&,System.Int32&)", void(int32_t*, int32_t*))(
        &selection.start, &selection.length);
    return selection;
}

void TouchScreenKeyboard::Destroy() { ORVEX_ICALL("OrvexEngine.TouchScreenKeyboard::Destroy()", void(ScriptObject*))(this); }

void RegisterTouchScreenKeyboardClass(ScriptImage* image)
{
    ScriptClass* keyboard = RegisterScriptClassOf<TouchScreenKeyboard>(image, "OrvexEngine", "TouchScreenKeyboard", nullptr);
    // Offset 16 has to match where m_Ptr falls in the C++ struct, right behind the object header,
    // as script and native code read the same memory.
    EnsureScriptField(keyboard, "m_Ptr", ScriptType{ kScriptTypeI, ScriptGetCorlibClasses().intPtr }, kScriptFieldPrivate, 16);
    keyboard->finalizer = &FinalizeKeyboard;
    EnsureScriptMethod<&TouchScreenKeyboard::get_isSupported>(keyboard, "get_isSupported", 0);
    ScriptClass* range = RegisterScriptValueTypeOf<RangeInt>(image, "OrvexEngine", "RangeInt");
    const ScriptType int32 = ScriptTypeOf(ScriptGetCorlibClasses().int32);
    // Offsets are counted from the boxed object with its 16-byte header, so 16 is byte 0 of the
    // struct and 20 is byte 4.
    EnsureScriptField(range, "start", int32, kScriptFieldPublic, 16);
    EnsureScriptField(range, "length", int32, kScriptFieldPublic, 20);
}
} // namespace OrvexEngine
