// The input, screen and keyboard services of the bindings over this platform: touches from the
// platform input layer, the screen from the screen manager, and what only the shell has (the
// on-screen keyboard, the sizes of a display) handed in as plain functions, since the shell
// sits above the engine. Start-up calls InstallPlatformInputServices once; the shell calls
// ShowRequestedKeyboard before each frame, so a keyboard a script made shows at the next
// repaint. Main thread.
#pragma once

#include "Runtime/Bindings/PlatformInputServices.h"
#include "Runtime/PlatformLayer/iOS/KeyboardBridge.h"

#include <string>

// The shell's keyboard, display and clipboard functions; an empty entry answers a neutral value.
struct ShellInputFunctions
{
    // The shell's keyboard, handed to the platform layer's keyboard bridge.
    KeyboardShellServices keyboard;
    // The display is the shell's display object the script's display handle stands for.
    void (*displaySystemSize)(void* display, int* width, int* height) = nullptr;
    void (*displayRenderingSize)(void* display, int* width, int* height) = nullptr;
    // The system clipboard's text (UTF-8); empty entries leave the bindings' own clipboard.
    std::string (*clipboardText)() = nullptr;
    void (*setClipboardText)(const char* text) = nullptr;
};

// Fills the bindings' table (SetPlatformInputServices) and keeps the shell's functions. The
// shell's per-frame ShowRequestedKeyboard is the keyboard bridge's.
void InstallPlatformInputServices(const ShellInputFunctions& shell);
