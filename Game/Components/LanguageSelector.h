// LanguageSelector: on a dropdown of the eight languages (in the languages' order, so the
// dropdown's value is the language number). At start the dropdown shows the number saved in the
// player preferences; a change of the dropdown (its value-changed event, bound in the scene)
// switches the game's language, saves it twice (its name in the credential store's language
// slot, its number in the player preferences), rewrites the UI manager's version line in the
// new language and checks the target header. Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"

namespace Game
{
struct RequiredTextCheck;

struct LanguageSelector : OrvexEngine::MonoBehaviour
{
    ScriptRef<RequiredTextCheck> target; // stored; a missing one is a set-up error of the scene

    void Start();
    void OnLanguageChanged();
};

void RegisterLanguageSelectorClass();
} // namespace Game
