/*
 * Routes the script keyboard's calls to the engine's keyboard bridge by replacing the keyboard
 * entries of the platform input table. It reads the current table, overwrites those entries in a
 * local copy and installs the copy as a whole.
 */
#include "artifacts/generated/common/runtime/KeyboardBridgeServices.h"

#include "artifacts/generated/common/runtime/PlatformInputServices.h"
#include "Runtime/Platform/iOS/KeyboardBridge.h"

void InstallKeyboardBridgeInputServices()
{
    // Starting from the installed table rather than an empty one keeps the entries that are not
    // assigned below.
    PlatformInputServices services = GetPlatformInputServices();
    services.showKeyboard = [](const KeyboardParameters& p, const core::string& text, const core::string& placeholder) {
        // The text goes first and the placeholder last. Both pointers belong to the caller's
        // strings.
        RequestOnScreenKeyboard(text.c_str(), p.keyboardType, p.autocorrection, p.multiline, p.secure, p.alert, placeholder.c_str());
    };
    services.setKeyboardRequested = [](bool requested) { SetKeyboardShowRequest(requested); };
    services.keyboardText = [] { return GetOnScreenKeyboardText(); };
    services.setKeyboardText = [](const core::string& text) { SetOnScreenKeyboardText(text); };
    services.setKeyboardHideInput = [](bool hide) { SetOnScreenKeyboardHideInput(hide); };
    services.keyboardActive = [] { return OnScreenKeyboardIsActive(); };
    services.setKeyboardActive = [](bool active) { SetOnScreenKeyboardActive(active); };
    services.keyboardDone = [] { return OnScreenKeyboardIsDone(); };
    services.keyboardCanceled = [] { return OnScreenKeyboardWasCancelled(); };
    services.keyboardExists = [] { return OnScreenKeyboardCanGetSelection(); };
    services.keyboardSelection = [](int32_t& start, int32_t& length) { GetOnScreenKeyboardSelection(start, length); };
    // Nothing changes for the bindings until this call, as the assignments above touch only the
    // local copy.
    SetPlatformInputServices(services);
}
