// OptionMenuDemo: a picker box of three options; each option sizes the menu from its
// parent's left and right edges, re-fits it and relabels the items and sets which one is disabled, and every
// menu event gives the main camera a random background colour. Main thread.
#pragma once

#include "Game/Helpers/PickerBox.h"
#include "ScriptApi/Core/MonoBehaviour.h"

namespace Game
{
struct OptionMenuDemo : OrvexEngine::MonoBehaviour
{
    ScriptRef<PickerBox> menu;
    ScriptRef<OrvexEngine::Sprite> secondEntryLink; // the second item's picture

    void Start();
    // Option 1, 2 or 3 over the three entries.
    void ApplyOption(int32_t option, PickerItem& first, PickerItem& second, PickerItem& third);
    // The main camera's background: bytes r, g, b drawn in that order from 0..255, opaque.
    static void RandomBackground();
};

void RegisterOptionMenuDemoClass();
} // namespace Game
