// The desktop keyboard's presses as GUI key events: every SDL2 key press becomes one key-down
// event of the engine's key code (SDL2's key name mapped onto the input manager's key names) and
// modifiers, and every UTF-16 unit of typed text one event of that character alone. The watch
// hands them to the engine's EngineSendKeyDown, which queues them for the GUI; the canvas input
// field takes them from there. Main thread.
#pragma once

#include <cstdint>
#include <vector>

union SDL_Event;

struct ShellKeyEvent
{
    int32_t keyCode = 0;
    char16_t character = 0;
    uint32_t modifiers = 0; // 1 shift, 2 control, 4 alt, 8 command

    bool operator==(const ShellKeyEvent&) const = default;
};

// The GUI key events of one SDL2 event: none for events that are neither a key press nor typed
// text, nor for a key the input manager has no name for.
std::vector<ShellKeyEvent> GUIKeyEventsFromSDL(const SDL_Event& event);
// The engine's key code for SDL2's key name ("Return" 13, "Keypad Enter" 271, "A" 97...); 0 when
// the engine names no such key.
int32_t EngineKeyCodeFromSDLName(const char* sdlName);

// Sends the events of one SDL2 event to the engine; the watch calls it for every event.
void SendShellKeyEvents(const SDL_Event& event);
// Watches SDL2's events from now on (once per process).
void InstallShellKeyEvents();
