// The desktop keyboard's presses as the GUI's key events: SDL2's key names onto the engine's key
// codes, the modifiers, typed text as characters, and the events reaching the GUI event queue.
#include "Classes/UI/KeyEvents.h"

#include "Runtime/PlayerLoop/InputEvents.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

namespace keyeventstests
{
// Zeroing the whole union first gives the fields a case does not set a defined value.
SDL_Event KeyDown(SDL_Keycode sym, uint16_t mod = KMOD_NONE)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    return event;
}

SDL_Event Typed(const char* utf8)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = SDL_TEXTINPUT;
    // Copies at most one byte less than the buffer holds, so the zero left by memset always ends
    // the string; longer text is cut.
    std::strncpy(event.text.text, utf8, sizeof(event.text.text) - 1);
    return event;
}
} // namespace keyeventstests

using namespace keyeventstests;

TEST(ShellKeyEvents, KeysMapOntoTheEnginesKeyCodesAndModifiers)
{
    struct Case
    {
        const char* what;
        SDL_Event event;
        std::vector<ShellKeyEvent> expected;
    };
    // Each row pairs one SDL event with the full list expected from it, so an extra event fails as
    // well as a missing one. The last row's emoji, U+1F600, is four UTF-8 bytes but two UTF-16
    // units, 0xD83D and 0xDE00, hence two events. Its zero modifiers rely on no modifier being
    // held in SDL's own state while the test runs.
    const Case cases[] = {
        { "backspace", KeyDown(SDLK_BACKSPACE), { { 8, 0, 0 } } },
        { "return types a carriage return", KeyDown(SDLK_RETURN), { { 13, u'\r', 0 } } },
        { "the keypad's enter", KeyDown(SDLK_KP_ENTER), { { 271, u'\r', 0 } } },
        { "escape", KeyDown(SDLK_ESCAPE), { { 27, 0, 0 } } },
        { "delete", KeyDown(SDLK_DELETE), { { 127, 0, 0 } } },
        { "the arrows", KeyDown(SDLK_LEFT, KMOD_LSHIFT), { { 276, 0, 1 } } },
        { "home with control", KeyDown(SDLK_HOME, KMOD_RCTRL), { { 278, 0, 2 } } },
        { "end with alt and command", KeyDown(SDLK_END, KMOD_LALT | KMOD_LGUI), { { 279, 0, 12 } } },
        { "a letter's key names the lower-case letter", KeyDown(SDLK_c, KMOD_LCTRL), { { 99, 0, 2 } } },
        { "page up", KeyDown(SDLK_PAGEUP), { { 280, 0, 0 } } },
        { "a keypad digit", KeyDown(SDLK_KP_7), { { 263, 0, 0 } } },
        { "a key the engine has no name for", KeyDown(SDLK_AUDIONEXT), {} },
        { "typed text, one event per UTF-16 unit", Typed("a\xC3\xA9\xF0\x9F\x98\x80"), { { 0, u'a', 0 }, { 0, u'\u00e9', 0 }, { 0, 0xD83D, 0 }, { 0, 0xDE00, 0 } } },
    };
    for (const Case& c : cases)
    {
        // Names the failing row in the output, as all rows share one expectation.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, GUIKeyEventsFromSDL(c.event));
    }
}

TEST(ShellKeyEvents, TheEventsReachTheGUIEventQueueInOrder)
{
    // The queue is shared, so events left by earlier code would be popped first.
    GetGUIEventQueue().Clear();
    SendShellKeyEvents(KeyDown(SDLK_v, KMOD_LCTRL));
    SendShellKeyEvents(Typed("x"));
    GUIEvent event;
    ASSERT_TRUE(GetGUIEventQueue().Pop(event));
    EXPECT_EQ(4, event.type);
    EXPECT_EQ(118, event.keyCode);
    // Control+V arrives as key code 118 with no character; only return, keypad enter and tab put a
    // character on a press.
    EXPECT_EQ(0, event.character);
    EXPECT_EQ(2u, event.modifiers);
    ASSERT_TRUE(GetGUIEventQueue().Pop(event));
    EXPECT_EQ(4, event.type);
    // Typed text is the reverse: a character and no key code.
    EXPECT_EQ(0, event.keyCode);
    EXPECT_EQ(u'x', event.character);
    // An empty queue shows that each SDL event was queued exactly once.
    EXPECT_FALSE(GetGUIEventQueue().Pop(event));
}
