// TouchScreenKeyboard: the on-screen keyboard as script code opens and reads it. The object owns
// the engine's keyboard record (its handle at +16), made by Open and freed when the object is
// finalized; the shell's keyboard does the work. Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <cstdint>

namespace OrvexEngine
{
enum class TouchScreenKeyboardType : int32_t
{
    Default = 0,
    ASCIICapable = 1,
    NumbersAndPunctuation = 2,
    URL = 3,
    NumberPad = 4,
    PhonePad = 5,
    NamePhonePad = 6,
    EmailAddress = 7,
};

// A range of text: start and length; the end wraps around as 32-bit arithmetic does.
struct RangeInt
{
    int32_t start;
    int32_t length;

    int32_t get_end() const { return int32_t(uint32_t(start) + uint32_t(length)); }
};

struct TouchScreenKeyboard : ScriptObject
{
    void* m_Ptr; // the engine's keyboard record

    // Shows the keyboard at the next frame with the text and the options.
    static ScriptRef<TouchScreenKeyboard> Open(ScriptString* text, TouchScreenKeyboardType keyboardType = TouchScreenKeyboardType::Default,
                                               bool autocorrection = true, bool multiline = false, bool secure = false, bool alert = false,
                                               ScriptString* textPlaceholder = nullptr);
    // The platforms with an on-screen keyboard, by the running platform's code.
    static bool get_isSupported();

    ScriptRef<ScriptString> get_text();
    void set_text(ScriptString* value);
    // The text field above the keyboard shows (false) or not (true).
    static void set_hideInput(bool value);
    bool get_active();
    void set_active(bool value);
    bool get_done();
    bool get_wasCanceled();
    static bool get_canGetSelection();

    // The selected part of the text, as start and length (both 0 when it cannot be read).
    using Selection = RangeInt;
    static RangeInt get_selection();

    // The finalizer's work: the engine's record goes; the keyboard itself stays as it is.
    void Destroy();
};

void RegisterTouchScreenKeyboardClass(ScriptImage* engineImage);
} // namespace OrvexEngine
