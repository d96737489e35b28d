// The system keyboard and clipboard of the user-interface stand-in. With a window on screen,
// text input is SDL2's: typed text, editing keys and paste reach the editor that has the
// keyboard, and the keyboard's show and hide notices are posted (a physical keyboard, so the
// keyboard's frame has no height). Headless, nothing is posted and the editors take input only
// through their own calls. The clipboard is the desktop's while SDL2's video runs, otherwise
// the in-memory general pasteboard. Main thread only.
#pragma once

#include "Platform/UIKit/UIKit.h"

#include <functional>
#include <optional>
#include <string>

union SDL_Event;

namespace uikit
{
// Starts text input for the editor; windowArea is the game view's frame in window coordinates.
void BeginTextInput(TextEditor& editor, const Rect& windowArea);
void EndTextInput();
TextEditor* TextInputEditor();
// Whether SDL2 delivers the text input (a window on screen).
bool TextInputIsOnScreen();

// Routes one event to the editor in use: text, Return, Backspace, Delete, the arrows, Home,
// End, Escape (the cancel handler) and Ctrl+V. True when the event was text input.
bool HandleTextInputEvent(const SDL_Event& event);
void SetTextInputCancelHandler(std::function<void()> handler);

void SetSystemClipboardText(const std::optional<std::string>& text);
std::optional<std::string> SystemClipboardText();
} // namespace uikit
