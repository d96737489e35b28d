// The engine side of the on-screen keyboard: one OnScreenKeyboard per script keyboard object,
// every call forwarded to the shell's keyboard (a table of its C functions), and the show
// request that defers showing the keyboard to the start of the next frame: creating a keyboard
// passes its parameters to the shell and sets the request; EngineShowRequestedKeyboard, which
// the shell calls before each frame, shows it once and clears the request. Main thread.
#pragma once

#include "Runtime/Core/CoreString.h"

#include <cstdint>
#include <string>

// The shell's keyboard, as its C interface offers it; every entry may be empty (no keyboard).
struct KeyboardShellServices
{
    void (*setParams)(unsigned keyboardType, int autocorrection, int multiline, int secure, int alert, const char* text,
                      const char* placeholder) = nullptr;
    void (*show)() = nullptr;
    void (*hide)() = nullptr;
    void (*setText)(const char* text) = nullptr;
    std::string (*getText)() = nullptr;
    bool (*isActive)() = nullptr;
    bool (*isDone)() = nullptr;
    bool (*wasCanceled)() = nullptr;
    void (*setInputHidden)(int hidden) = nullptr;
    bool (*exists)() = nullptr; // whether the keyboard can report a selection
    void (*getSelection)(int* location, int* length) = nullptr;
};
void SetKeyboardShellServices(const KeyboardShellServices& services);
const KeyboardShellServices& GetKeyboardShellServices();

struct OnScreenKeyboard
{
    int32_t keyboardType = 0;
    core::string text;
    bool autocorrection = false;
    bool multiline = false;
    bool secure = false;
    bool alert = false;
};

// Stores the values, hands them with the text and placeholder to the shell's keyboard and sets
// the show request. Null texts count as empty.
OnScreenKeyboard* CreateOnScreenKeyboard(const char* text, int32_t keyboardType, bool autocorrection, bool multiline, bool secure,
                                         bool alert, const char* placeholder);
void DestroyOnScreenKeyboard(OnScreenKeyboard* keyboard);
// The same hand-over for a caller that keeps its own keyboard record.
void RequestOnScreenKeyboard(const char* text, int32_t keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                             const char* placeholder);

bool OnScreenKeyboardIsActive();
// True shows the shell's keyboard at once, false hides it (a pending show request stays).
void SetOnScreenKeyboardActive(bool active);
bool OnScreenKeyboardIsDone();
bool OnScreenKeyboardWasCancelled();
core::string GetOnScreenKeyboardText();
void SetOnScreenKeyboardText(const core::string& text);
void SetOnScreenKeyboardHideInput(bool hide);
bool OnScreenKeyboardCanGetSelection();
// (0, 0) when the keyboard reports no selection.
void GetOnScreenKeyboardSelection(int32_t& start, int32_t& length);
// Hides the shell's keyboard (the engine's scene teardown calls this).
void HideOnScreenKeyboard();

// The process-wide show request.
void SetKeyboardShowRequest(bool requested);
bool IsKeyboardShowRequested();
// Shows the shell's keyboard when a show was requested, and clears the request.
void ShowRequestedKeyboard();

extern "C" void EngineShowRequestedKeyboard();
