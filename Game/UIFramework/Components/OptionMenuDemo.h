// OptionMenuDemo: a menu of three options built in code; each option sizes the menu from its
// parent's left and right edges, rebuilds it and relabels and reselects the entries, and every
// menu event gives the main camera a random background colour. Main thread.
#pragma once

#include "Game/Helpers/CodeMenu.h"
#include "ScriptApi/Core/MonoBehaviour.h"

namespace Game
{
struct OptionMenuDemo : OrvexEngine::MonoBehaviour
{
    ScriptRef<CodeMenu> menu;
    ScriptRef<OrvexEngine::Object> secondEntryLink;

    void Start();
    // Option 1, 2 or 3 over the three entries.
    void ApplyOption(int32_t option, CodeMenuEntry& first, CodeMenuEntry& second, CodeMenuEntry& third);
    // The main camera's background: bytes r, g, b drawn in that order from 0..255, opaque.
    static void RandomBackground();
};

void RegisterOptionMenuDemoClass();
} // namespace Game
