// What the input, screen and keyboard bindings ask of the platform layer and the shell: the
// touch store, the screen manager's values and requests, the display sizes, the idle timer,
// vibration, the on-screen keyboard and the clipboard. The shell fills the table at start-up; an empty entry
// answers a neutral value (no touches, a 0-sized screen, no keyboard). Main thread.
#pragma once

#include "Runtime/Core/CoreString.h"

#include <cstdint>

// The script's touch structure: the first 68 bytes of a platform touch record.
enum { kScriptTouchSize = 68 };

struct KeyboardParameters
{
    int32_t keyboardType;
    bool autocorrection;
    bool multiline;
    bool secure;
    bool alert;
};

struct PlatformInputServices
{
    int32_t (*touchCount)() = nullptr;
    // Copies touch i into out (kScriptTouchSize bytes); false when the store refuses the index.
    bool (*getTouch)(int32_t index, void* out) = nullptr;

    int32_t (*screenWidth)() = nullptr;
    int32_t (*screenHeight)() = nullptr;
    float (*screenDpi)() = nullptr;
    int32_t (*screenOrientation)() = nullptr;
    // Stores the requested orientation, whether it is automatic rotation, and marks it changed.
    void (*requestOrientation)(int32_t orientation, bool autoRotation) = nullptr;
    void (*setIdleTimerDisabled)(bool disabled) = nullptr;
    void (*displaySystemSize)(intptr_t display, int32_t& width, int32_t& height) = nullptr;
    void (*displayRenderingSize)(intptr_t display, int32_t& width, int32_t& height) = nullptr;
    void (*playSystemSound)(int32_t soundID) = nullptr;

    // The shell's on-screen keyboard.
    // The engine-side keyboard object of one script keyboard: it keeps the values and the
    // initial text, hands them with the placeholder to the shell's keyboard and sets the show
    // request. destroyKeyboard frees it (the keyboard on screen stays as it is).
    void* (*createKeyboard)(const KeyboardParameters& parameters, const core::string& text, const core::string& placeholder) = nullptr;
    void (*destroyKeyboard)(void* keyboard) = nullptr;
    void (*setKeyboardRequested)(bool requested) = nullptr;
    core::string (*keyboardText)() = nullptr;
    void (*setKeyboardText)(const core::string& text) = nullptr;
    void (*setKeyboardHideInput)(bool hide) = nullptr;
    bool (*keyboardActive)() = nullptr;
    void (*setKeyboardActive)(bool active) = nullptr;
    bool (*keyboardDone)() = nullptr;
    bool (*keyboardCanceled)() = nullptr;
    bool (*keyboardExists)() = nullptr;
    void (*keyboardSelection)(int32_t& start, int32_t& length) = nullptr;

    // The system clipboard's text; while these are empty the bindings keep a clipboard of their
    // own in memory.
    core::string (*clipboardText)() = nullptr;
    void (*setClipboardText)(const core::string& text) = nullptr;
};

void SetPlatformInputServices(const PlatformInputServices& services);
const PlatformInputServices& GetPlatformInputServices();
