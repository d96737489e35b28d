/*
 * Fills the bindings' service table with wrappers over three sources: the touch input, the screen
 * manager and the functions the shell hands in. InstallPlatformInputServices keeps the shell's
 * functions in s_Shell, gives the keyboard ones to the keyboard bridge as well, and then hands the
 * wrappers over. From then on a script's call goes through the table to a wrapper, which tests its
 * shell function or the screen manager for null and otherwise answers zero, false or an empty
 * string. Showing a keyboard takes two steps: the parameters reach the shell at once, while the
 * request waits in the bridge.
 */
#include "artifacts/generated/common/runtime/PlatformInputServicesIOS.h"

#include "Runtime/Platform/iOS/KeyboardBridge.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Platform/iOS/TouchInput.h"

#include <cstring>

namespace platforminputservicesios_detail
{
// Entries are null until InstallPlatformInputServices has run, so the wrappers below test an entry
// before calling through it.
ShellInputFunctions s_Shell;

// The one sound ID that PlaySystemSound acts on.
enum { kVibrationSound = 4095 };

int32_t TouchCount() { return GetTouchCount(); }

// The caller provides at least kScriptTouchSize bytes; they stay unwritten when there is no
// snapshot for the index and the result is false.
bool CopyTouch(int32_t index, void* out)
{
    Touch touch;
    if (!GetTouchSnapshot(index, touch))
        return false;
    // The record is copied byte for byte, so a change to Touch has to be matched on the script's
    // side. The build stops when the sizes differ, but a mere reordering of fields would pass.
    static_assert(sizeof(Touch) == kScriptTouchSize, "the script's touch is the whole record");
    std::memcpy(out, &touch, kScriptTouchSize);
    return true;
}

// A missing screen manager gives 0 here and in the three queries below, so callers must be ready
// for a zero size or DPI.
int32_t ScreenWidth() { return GetScreenManagerPtr() != nullptr ? GetScreenManagerPtr()->GetWidth() : 0; }
int32_t ScreenHeight() { return GetScreenManagerPtr() != nullptr ? GetScreenManagerPtr()->GetHeight() : 0; }
float ScreenDpi() { return GetScreenManagerPtr() != nullptr ? GetScreenManagerPtr()->GetDPI() : 0.0f; }
int32_t CurrentOrientation() { return GetScreenManagerPtr() != nullptr ? GetScreenManagerPtr()->GetScreenOrientation() : 0; }

// The screen manager records the automatic-rotation case (orientation 5) and the change itself.
void RequestOrientation(int32_t orientation, bool)
{
    if (GetScreenManagerPtr() != nullptr)
        GetScreenManagerPtr()->RequestOrientation(orientation);
}

void SetIdleTimerDisabled(bool disabled)
{
    if (GetScreenManagerPtr() != nullptr)
        GetScreenManagerPtr()->SetSleepTimeout(disabled ? -1 : 0);
}

// Both display queries share this path and differ just in the shell function passed in. The handle
// is turned back into the shell's pointer without a check.
void DisplaySize(void (*query)(void*, int*, int*), intptr_t display, int32_t& width, int32_t& height)
{
    // The zeros are the answer when the shell has no such function, so the outputs are written in
    // either case.
    int w = 0;
    int h = 0;
    if (query != nullptr)
        query(reinterpret_cast<void*>(display), &w, &h);
    width = w;
    height = h;
}
void DisplaySystemSize(intptr_t display, int32_t& width, int32_t& height) { DisplaySize(s_Shell.displaySystemSize, display, width, height); }
void DisplayRenderingSize(intptr_t display, int32_t& width, int32_t& height)
{
    DisplaySize(s_Shell.displayRenderingSize, display, width, height);
}

void PlaySystemSound(int32_t soundID)
{
    // Other IDs are ignored silently.
    if (soundID == kVibrationSound)
        Vibrate();
}

// The keyboard's parameters and text go to the shell at once; it shows at the next repaint.
void SetKeyboardParameters(const KeyboardParameters& p, const core::string& text, const core::string& placeholder)
{
    // The shell receives bare pointers into the caller's strings, so it has to copy any text it
    // wants to keep.
    if (s_Shell.keyboardSetParams != nullptr)
        s_Shell.keyboardSetParams(unsigned(p.keyboardType), p.autocorrection, p.multiline, p.secure, p.alert, text.c_str(),
                                  placeholder.c_str());
}
// The request is the platform layer's keyboard bridge's, which ShowRequestedKeyboard consumes.
void SetKeyboardRequested(bool requested) { SetKeyboardShowRequest(requested); }
// The shell's temporary string lives until the end of the full expression, long enough for its
// characters to be copied.
core::string KeyboardText() { return s_Shell.keyboardGetText != nullptr ? core::string(s_Shell.keyboardGetText().c_str()) : core::string(); }
void SetKeyboardText(const core::string& text)
{
    if (s_Shell.keyboardSetText != nullptr)
        s_Shell.keyboardSetText(text.c_str());
}
void SetKeyboardHideInput(bool hide)
{
    if (s_Shell.keyboardSetInputHidden != nullptr)
        s_Shell.keyboardSetInputHidden(hide ? 1 : 0);
}
bool KeyboardActive() { return s_Shell.keyboardIsActive != nullptr && s_Shell.keyboardIsActive(); }
// Acts on the shell at once, unlike SetKeyboardRequested, which leaves the showing to
// ShowRequestedKeyboard.
void SetKeyboardActive(bool active)
{
    void (*call)() = active ? s_Shell.keyboardShow : s_Shell.keyboardHide;
    if (call != nullptr)
        call();
}
bool KeyboardDone() { return s_Shell.keyboardIsDone != nullptr && s_Shell.keyboardIsDone(); }
bool KeyboardCanceled() { return s_Shell.keyboardWasCanceled != nullptr && s_Shell.keyboardWasCanceled(); }
bool KeyboardExists() { return s_Shell.keyboardExists != nullptr && s_Shell.keyboardExists(); }
void KeyboardSelection(int32_t& start, int32_t& length)
{
    // Preset so that a shell without a selection function reports an empty selection at 0.
    int location = 0;
    int count = 0;
    if (s_Shell.keyboardGetSelection != nullptr)
        s_Shell.keyboardGetSelection(&location, &count);
    start = location;
    length = count;
}
} // namespace platforminputservicesios_detail

void InstallPlatformInputServices(const ShellInputFunctions& shell)
{
    using namespace platforminputservicesios_detail;
    // Copied by value, so the caller's struct need not outlive this call.
    s_Shell = shell;
    // The bridge shows the requested keyboard before the next frame through the same functions.
    KeyboardShellServices keyboard;
    keyboard.setParams = shell.keyboardSetParams;
    keyboard.show = shell.keyboardShow;
    keyboard.hide = shell.keyboardHide;
    keyboard.setText = shell.keyboardSetText;
    keyboard.getText = shell.keyboardGetText;
    keyboard.isActive = shell.keyboardIsActive;
    keyboard.isDone = shell.keyboardIsDone;
    keyboard.wasCanceled = shell.keyboardWasCanceled;
    keyboard.setInputHidden = shell.keyboardSetInputHidden;
    keyboard.exists = shell.keyboardExists;
    keyboard.getSelection = shell.keyboardGetSelection;
    SetKeyboardShellServices(keyboard);
    // Drops a request left from before the installation, so the first keyboard shown is one asked
    // for afterwards.
    SetKeyboardShowRequest(false);
    PlatformInputServices services;
    services.touchCount = &TouchCount;
    services.getTouch = &CopyTouch;
    services.screenWidth = &ScreenWidth;
    services.screenHeight = &ScreenHeight;
    services.screenDpi = &ScreenDpi;
    services.screenOrientation = &CurrentOrientation;
    services.requestOrientation = &RequestOrientation;
    services.setIdleTimerDisabled = &SetIdleTimerDisabled;
    services.displaySystemSize = &DisplaySystemSize;
    services.displayRenderingSize = &DisplayRenderingSize;
    services.playSystemSound = &PlaySystemSound;
    // Despite the entry's name this passes on the parameters and texts; setKeyboardRequested is
    // what asks for the keyboard to appear.
    services.showKeyboard = &SetKeyboardParameters;
    services.setKeyboardRequested = &SetKeyboardRequested;
    services.keyboardText = &KeyboardText;
    services.setKeyboardText = &SetKeyboardText;
    services.setKeyboardHideInput = &SetKeyboardHideInput;
    services.keyboardActive = &KeyboardActive;
    services.setKeyboardActive = &SetKeyboardActive;
    services.keyboardDone = &KeyboardDone;
    services.keyboardCanceled = &KeyboardCanceled;
    services.keyboardExists = &KeyboardExists;
    services.keyboardSelection = &KeyboardSelection;
    // Comes last, so that the shell's functions and the bridge are in place before the bindings
    // can reach a wrapper.
    SetPlatformInputServices(services);
}
