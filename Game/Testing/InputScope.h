// An input manager for a test's frames (screens that read keys and buttons in their update),
// installed for the scope's life; the test presses keys on it. Main thread.
#pragma once

#include "Runtime/Objects/GameManager.h"
#include "Runtime/PlayerLoop/InputManager.h"

namespace gametest
{
struct InputScope
{
    InputManager input{ kMemDefault };
    ::Object* saved = GetGameManager(kInputManagerSlot);
    InputScope()
    {
        input.ResetToDefaults();
        SetGameManager(kInputManagerSlot, &input);
    }
    ~InputScope() { SetGameManager(kInputManagerSlot, saved); }
    InputScope(const InputScope&) = delete;
    InputScope& operator=(const InputScope&) = delete;
};
} // namespace gametest
