/*
 * Turns SDL2 keyboard events into the engine's key-down events. Once installed, an event watch
 * passes each SDL event to SendShellKeyEvents, which has GUIKeyEventsFromSDL translate it and
 * sends the results on in order. A press carries a key code and typed text carries characters, so
 * one physical key can produce two separate events.
 */
#include "Classes/UI/KeyEvents.h"

#include "Platform/UIKit/UIKit.h"
#include "Runtime/PlatformLayer/iOS/TouchInput.h"
#include "Runtime/PlayerLoop/InputManager.h"

#include <SDL.h>

#include <cctype>
#include <cstring>
#include <string>

namespace keyevents_detail
{
// SDL2's names that the input manager spells otherwise.
struct Rename
{
    // Must be lower case, since it is compared with the lower-cased SDL name.
    const char* sdl;
    const char* engine;
};
const Rename kRenames[] = {
    { "keypad enter", "enter" },   { "pageup", "page up" },       { "pagedown", "page down" },   { "capslock", "caps lock" },
    { "numlockclear", "numlock" }, { "scrolllock", "scroll lock" }, { "left gui", "left cmd" },  { "right gui", "right cmd" },
    { "printscreen", "print screen" }, { "sysreq", "sys req" },
};

int SDLModifiers(uint16_t mod)
{
    // Left and right keys count alike because each KMOD mask covers both: left alt with left
    // command gives 4 | 8 = 12.
    int modifiers = 0;
    if ((mod & KMOD_SHIFT) != 0)
        modifiers |= 1;
    if ((mod & KMOD_CTRL) != 0)
        modifiers |= 2;
    if ((mod & KMOD_ALT) != 0)
        modifiers |= 4;
    if ((mod & KMOD_GUI) != 0)
        modifiers |= 8;
    return modifiers;
}

int WatchEvents(void*, SDL_Event* event)
{
    SendShellKeyEvents(*event);
    // SDL ignores an event watch's result, so the event still reaches the normal queue.
    return 0;
}
} // namespace keyevents_detail

int32_t EngineKeyCodeFromSDLName(const char* sdlName)
{
    using namespace keyevents_detail;
    if (sdlName == nullptr || *sdlName == 0)
        return 0;
    std::string name(sdlName);
    // The unsigned char cast keeps bytes above 0x7F, as in UTF-8 key names, from reaching tolower
    // as negative values.
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Renames come first; "keypad enter" is longer than 8 characters, so the one-character keypad
    // rule below would not match it.
    for (const Rename& rename : kRenames)
        if (name == rename.sdl)
            return InputManager::GetKeyCode(rename.engine);
    // The keypad's keys: "Keypad 7" is "[7]", "Keypad +" is "[+]".
    if (name.rfind("keypad ", 0) == 0 && name.size() == 8)
        return InputManager::GetKeyCode(("[" + name.substr(7) + "]").c_str());
    return InputManager::GetKeyCode(name.c_str());
}

std::vector<ShellKeyEvent> GUIKeyEventsFromSDL(const SDL_Event& event)
{
    using namespace keyevents_detail;
    std::vector<ShellKeyEvent> events;
    if (event.type == SDL_KEYDOWN)
    {
        ShellKeyEvent key;
        key.keyCode = EngineKeyCodeFromSDLName(SDL_GetKeyName(event.key.keysym.sym));
        key.modifiers = uint32_t(SDLModifiers(event.key.keysym.mod));
        // Typed text comes as text events of its own; these keys type a control character that
        // SDL2 reports as no text.
        switch (event.key.keysym.sym)
        {
            case SDLK_RETURN:
            case SDLK_KP_ENTER: key.character = u'\r'; break;
            case SDLK_TAB: key.character = u'\t'; break;
            default: break;
        }
        // A key without an engine code is dropped whole, along with its modifiers.
        if (key.keyCode != 0)
            events.push_back(key);
    }
    else if (event.type == SDL_TEXTINPUT)
    {
        // SDL's text event has no modifier field, so the current keyboard state is read once for
        // all its units.
        const uint32_t modifiers = uint32_t(SDLModifiers(uint16_t(SDL_GetModState())));
        for (char16_t unit : uikit::Utf16FromUtf8(event.text.text))
        {
            ShellKeyEvent typed;
            typed.character = unit;
            typed.modifiers = modifiers;
            events.push_back(typed);
        }
    }
    return events;
}

void SendShellKeyEvents(const SDL_Event& event)
{
    for (const ShellKeyEvent& key : GUIKeyEventsFromSDL(event))
        EngineSendKeyDown(key.keyCode, static_cast<unsigned short>(key.character), key.modifiers);
}

void InstallShellKeyEvents()
{
    // A second watch would send every key press to the engine twice.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    SDL_AddEventWatch(&keyevents_detail::WatchEvents, nullptr);
}
