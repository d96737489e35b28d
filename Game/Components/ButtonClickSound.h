// ButtonClickSound: put on a button, every click of it plays the click sound (sound 1 of the
// sound controller). Its listener is on the button only while the component is enabled; a
// button left empty in the scene is the one on its own object. Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"

namespace OrvexEngine::UI
{
struct Button;
}

namespace Game
{
struct ButtonClickSound : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::UI::Button> button; // stored; may be empty

    void OnEnable();
    void OnDisable();
    void OnClick();
};

void RegisterButtonClickSoundClass();
} // namespace Game
