// The input, screen and keyboard services of the bindings over this platform: touches from the
// platform input layer, the screen from the screen manager, and what only the shell has (the
// on-screen keyboard, the sizes of a display) handed in as plain functions, since the shell
// sits above the engine. Start-up calls InstallPlatformInputServices once; the shell calls
// ShowRequestedKeyboard before each frame, so a keyboard a script made shows at the next
// repaint. Main thread.
#pragma once

#include "artifacts/generated/common/runtime/PlatformInputServices.h"

#include <string>

// The shell's keyboard and display functions; an empty entry answers a neutral value.
struct ShellInputFunctions
{
    void (*keyboardSetParams)(unsigned keyboardType, int autocorrection, int multiline, int secure, int alert, const char* text,
                              const char* placeholder) = nullptr;
    void (*keyboardShow)() = nullptr;
    void (*keyboardHide)() = nullptr;
    void (*keyboardSetText)(const char* text) = nullptr;
    std::string (*keyboardGetText)() = nullptr;
    bool (*keyboardIsActive)() = nullptr;
    bool (*keyboardIsDone)() = nullptr;
    bool (*keyboardWasCanceled)() = nullptr;
    void (*keyboardSetInputHidden)(int hidden) = nullptr;
    bool (*keyboardExists)() = nullptr;
    void (*keyboardGetSelection)(int* location, int* length) = nullptr;
    // The display is the shell's display object the script's display handle stands for.
    void (*displaySystemSize)(void* display, int* width, int* height) = nullptr;
    void (*displayRenderingSize)(void* display, int* width, int* height) = nullptr;
};

// Fills the bindings' table (SetPlatformInputServices) and keeps the shell's functions.
void InstallPlatformInputServices(const ShellInputFunctions& shell);
// Shows the shell's keyboard when a script asked for one since the last call; clears the request.
void ShowRequestedKeyboard();
