/*
 * Connects the bindings' table of function pointers to the iOS touch store, screen manager and
 * keyboard bridge. Small adapters convert types and fill in zeros where no screen manager or
 * display function exists. Table entries are plain functions without a context argument, so the
 * shell's own functions are kept in one file-wide copy that the adapters read when called.
 * Installation stores that copy, prepares the keyboard bridge, and only then publishes the
 * finished table.
 */
#include "Runtime/Bindings/PlatformInputServicesIOS.h"

#include "Runtime/PlatformLayer/iOS/KeyboardBridge.h"
#include "Runtime/PlatformLayer/iOS/ScreenManagerIPhone.h"
#include "Runtime/PlatformLayer/iOS/TouchInput.h"

#include <cstring>

namespace platforminputservicesios_detail
{
// Empty until installation; the display adapters answer 0 by 0 while its entries are null.
ShellInputFunctions s_Shell;

enum { kVibrationSound = 4095 };

int32_t TouchCount() { return GetTouchCount(); }

bool CopyTouch(int32_t index, void* out)
{
    Touch touch;
    // When the index is refused, out is left untouched.
    if (!GetTouchSnapshot(index, touch))
        return false;
    static_assert(sizeof(Touch) == kScriptTouchSize, "the script's touch is the whole record");
    std::memcpy(out, &touch, kScriptTouchSize);
    return true;
}

// The manager is looked up on every call, so one created after installation is picked up.
int32_t ScreenWidth() { return GetScreenManagerPtr() != nullptr ? GetScreenManagerPtr()->GetWidth() : 0; }
int32_t ScreenHeight() { return GetScreenManagerPtr() != nullptr ? GetScreenManagerPtr()->GetHeight() : 0; }
float ScreenDpi() { return GetScreenManagerPtr() != nullptr ? GetScreenManagerPtr()->GetDPI() : 0.0f; }
int32_t CurrentOrientation() { return GetScreenManagerPtr() != nullptr ? GetScreenManagerPtr()->GetScreenOrientation() : 0; }

// The screen manager records the automatic-rotation case (orientation 5) and the change itself.
void RequestOrientation(int32_t orientation, bool)
{
    // Without a manager the request is dropped, not kept for later.
    if (GetScreenManagerPtr() != nullptr)
        GetScreenManagerPtr()->RequestOrientation(orientation);
}

void DisplaySize(void (*query)(void*, int*, int*), intptr_t display, int32_t& width, int32_t& height)
{
    // The zeros stand when there is no query function, so the caller's variables are always
    // written.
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
    // Any other sound id is ignored without an error.
    if (soundID == kVibrationSound)
        Vibrate();
}

// Each script keyboard owns one engine-side keyboard object of the platform layer's keyboard
// bridge, which passes the parameters to the shell at once and sets the show request it
// consumes before the next frame.
void* CreateKeyboard(const KeyboardParameters& p, const core::string& text, const core::string& placeholder)
{
    // The placeholder moves to the last place here, and the text pointers are good only as long as
    // the caller's strings.
    return CreateOnScreenKeyboard(text.c_str(), p.keyboardType, p.autocorrection, p.multiline, p.secure, p.alert, placeholder.c_str());
}
void DestroyKeyboard(void* keyboard) { DestroyOnScreenKeyboard(static_cast<OnScreenKeyboard*>(keyboard)); }
} // namespace platforminputservicesios_detail

void InstallPlatformInputServices(const ShellInputFunctions& shell)
{
    using namespace platforminputservicesios_detail;
    s_Shell = shell;
    // Every keyboard call goes through the platform layer's keyboard bridge, which holds the
    // shell's keyboard functions and the one show request of the process.
    SetKeyboardShellServices(shell.keyboard);
    // Drops a request left from before, which the next ShowRequestedKeyboard would otherwise act
    // on.
    SetKeyboardShowRequest(false);
    PlatformInputServices services;
    services.touchCount = &TouchCount;
    services.getTouch = &CopyTouch;
    services.screenWidth = &ScreenWidth;
    services.screenHeight = &ScreenHeight;
    services.screenDpi = &ScreenDpi;
    services.screenOrientation = &CurrentOrientation;
    services.requestOrientation = &RequestOrientation;
    services.setIdleTimerDisabled = &::SetIdleTimerDisabled; // the application's one idle-timer flag
    services.displaySystemSize = &DisplaySystemSize;
    services.displayRenderingSize = &DisplayRenderingSize;
    services.playSystemSound = &PlaySystemSound;
    services.createKeyboard = &CreateKeyboard;
    services.destroyKeyboard = &DestroyKeyboard;
    services.setKeyboardRequested = &SetKeyboardShowRequest;
    services.keyboardText = &GetOnScreenKeyboardText;
    services.setKeyboardText = &SetOnScreenKeyboardText;
    services.setKeyboardHideInput = &SetOnScreenKeyboardHideInput;
    services.keyboardActive = &OnScreenKeyboardIsActive;
    services.setKeyboardActive = &SetOnScreenKeyboardActive;
    services.keyboardDone = &OnScreenKeyboardIsDone;
    services.keyboardCanceled = &OnScreenKeyboardWasCancelled;
    // The bindings' question whether a keyboard exists is answered by whether a selection can be
    // read.
    services.keyboardExists = &OnScreenKeyboardCanGetSelection;
    services.keyboardSelection = &GetOnScreenKeyboardSelection;
    // Assigned only when the shell supplies it: a wrapper around a null function would hide the
    // bindings' own clipboard and fail when called.
    if (shell.clipboardText != nullptr)
        services.clipboardText = [] { return core::string(s_Shell.clipboardText().c_str()); };
    if (shell.setClipboardText != nullptr)
        services.setClipboardText = [](const core::string& text) { s_Shell.setClipboardText(text.c_str()); };
    // Comes last, so the bindings get the table complete.
    SetPlatformInputServices(services);
}
