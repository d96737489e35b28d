/*
 * Keeps one process-wide table of shell functions and one show flag, and turns the engine's
 * keyboard calls into calls through that table. Table entries are tested before use, so an empty
 * entry gives false, an empty text or no action. Creating a keyboard hands its parameters over at
 * once but merely sets the flag; the per-frame entry point later consumes the flag and shows the
 * keyboard.
 */
#include "Runtime/PlatformLayer/iOS/KeyboardBridge.h"

#include "Runtime/PlatformLayer/iOS/ShellSettings.h"

namespace keyboardbridge_detail
{
KeyboardShellServices& Shell()
{
    static KeyboardShellServices services;
    return services;
}

// A static inside a function exists from its first use, so callers do not depend on the order in
// which globals are set up.
bool& ShowRequest()
{
    static bool requested = false;
    return requested;
}
} // namespace keyboardbridge_detail

using keyboardbridge_detail::Shell;

void SetKeyboardShellServices(const KeyboardShellServices& services)
{
    Shell() = services;
}
const KeyboardShellServices& GetKeyboardShellServices() { return Shell(); }

OnScreenKeyboard* CreateOnScreenKeyboard(const char* text, int32_t keyboardType, bool autocorrection, bool multiline, bool secure,
                                         bool alert, const char* placeholder)
{
    auto* keyboard = new OnScreenKeyboard();
    keyboard->keyboardType = keyboardType;
    keyboard->text = PlatformStringToEngine(text);
    keyboard->autocorrection = autocorrection;
    keyboard->multiline = multiline;
    keyboard->secure = secure;
    keyboard->alert = alert;
    // Passes the stored copy, so a null text has already become a string here.
    RequestOnScreenKeyboard(keyboard->text.c_str(), keyboardType, autocorrection, multiline, secure, alert, placeholder);
    return keyboard;
}

void RequestOnScreenKeyboard(const char* text, int32_t keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                             const char* placeholder)
{
    if (Shell().setParams)
        Shell().setParams(unsigned(keyboardType), autocorrection, multiline, secure, alert, text ? text : "",
                          placeholder ? placeholder : "");
    // The keyboard appears at the next frame's start, not inside the script call.
    SetKeyboardShowRequest(true);
}

// Frees the record alone: a visible keyboard stays up and a pending show request stays set.
void DestroyOnScreenKeyboard(OnScreenKeyboard* keyboard)
{
    delete keyboard;
}

bool OnScreenKeyboardIsActive() { return Shell().isActive && Shell().isActive(); }

void SetOnScreenKeyboardActive(bool active)
{
    if (active && Shell().show)
        Shell().show();
    else if (!active && Shell().hide)
        Shell().hide();
}

bool OnScreenKeyboardIsDone() { return Shell().isDone && Shell().isDone(); }
bool OnScreenKeyboardWasCancelled() { return Shell().wasCanceled && Shell().wasCanceled(); }

core::string GetOnScreenKeyboardText()
{
    if (!Shell().getText)
        return core::string();
    // The local string must outlive the conversion, because c_str() points into it.
    const std::string text = Shell().getText();
    return PlatformStringToEngine(text.c_str());
}

void SetOnScreenKeyboardText(const core::string& text)
{
    if (Shell().setText)
        Shell().setText(text.c_str());
}

void SetOnScreenKeyboardHideInput(bool hide)
{
    if (Shell().setInputHidden)
        Shell().setInputHidden(hide ? 1 : 0);
}

bool OnScreenKeyboardCanGetSelection() { return Shell().exists && Shell().exists(); }

void GetOnScreenKeyboardSelection(int32_t& start, int32_t& length)
{
    // Zeroed first, so the early return below answers (0, 0) instead of the caller's old values.
    start = 0;
    length = 0;
    if (!OnScreenKeyboardCanGetSelection() || !Shell().getSelection)
        return;
    int location = 0, count = 0;
    Shell().getSelection(&location, &count);
    start = location;
    length = count;
}

void HideOnScreenKeyboard()
{
    if (Shell().hide)
        Shell().hide();
}

void SetKeyboardShowRequest(bool requested)
{
    keyboardbridge_detail::ShowRequest() = requested;
}

bool IsKeyboardShowRequested()
{
    return keyboardbridge_detail::ShowRequest();
}

void ShowRequestedKeyboard()
{
    if (!keyboardbridge_detail::ShowRequest())
        return;
    // Cleared before the call, so a request made from inside show survives for the next frame. It
    // is cleared even when the table has no show entry.
    keyboardbridge_detail::ShowRequest() = false;
    if (Shell().show)
        Shell().show();
}

extern "C" void EngineShowRequestedKeyboard()
{
    ShowRequestedKeyboard();
}
