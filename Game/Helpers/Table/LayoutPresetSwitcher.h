// LayoutPresetSwitcher: moves a fixed set of scene objects between arrangements authored in the
// scene. Each arrangement (a LayoutSwitchPreset) has a name and one template transform per
// target, paired by index; applying one copies each template's values onto its target and shows
// it, and hides the targets past the preset's templates. The table views apply, on each of their
// switchers, the preset named by the decimal text of a setting (the seat count). The least form
// the table views need: the presets' getters and look-up helpers come with the game helpers.
// Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"

#include <string>

namespace Game
{
// One arrangement; stored in the scene.
struct LayoutSwitchPreset : ScriptObject
{
    ScriptRef<ScriptString> name;
    ScriptRef<ScriptArray> templates; // Transform[]; template i gives target i its values
};

struct LayoutPresetSwitcher : OrvexEngine::MonoBehaviour
{
    ScriptRef<ScriptString> currentPreset; // the last preset applied; none at first
    ScriptRef<ScriptArray> presets;        // LayoutSwitchPreset[]; entries may be empty
    ScriptRef<ScriptArray> targets;        // Transform[]

    // The first preset of that name, or null.
    LayoutSwitchPreset* FindPreset(const std::string& presetName) const;
    // Applies the named preset: each live target below the template count takes its template's
    // values (a rectangle its rectangle, another transform its local position, rotation and
    // scale) and is shown, each one past it is hidden; a target whose type differs from its
    // template's is left alone. An unknown name logs a warning and changes nothing.
    void Apply(const std::string& presetName);
    std::string GetCurrentPreset() const;
};

ScriptClass* LayoutSwitchPresetClass();
ScriptClass* LayoutPresetSwitcherClass();
} // namespace Game
