// LayoutPresetSwitcher: moves a fixed set of scene objects between arrangements authored in the
// scene. Each arrangement (a preset) has a name and one template transform per target, paired by
// index; applying one copies each template's values onto its target and shows it, and hides the
// targets past the preset's templates. The table views apply, on each of their switchers, the
// preset named by the decimal text of a setting (the seat count). Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"

#include <string>

namespace OrvexEngine
{
struct RectTransform;
}

namespace Game
{
// One arrangement; stored in the scene. Its script class is "LayoutSwitchPreset" (the UI kit's
// LayoutPreset is another class).
struct LayoutSwitchPreset : ScriptObject
{
    ScriptRef<ScriptString> name;
    ScriptRef<ScriptArray> templates; // Transform[]; template i gives target i its values

    std::string GetName() const;
    ScriptArray* GetTemplates() const { return templates.Get(); }
    // The number of templates; 0 without an array.
    int32_t GetCount() const;
    // Template i; null without an array, for an index out of range or a destroyed template.
    ScriptRef<OrvexEngine::Transform> GetTemplate(int32_t index) const;
    // Template i as a rectangle transform; null as above and when it is a plain transform.
    ScriptRef<OrvexEngine::RectTransform> GetRectTemplate(int32_t index) const;
};

struct LayoutPresetSwitcher : OrvexEngine::MonoBehaviour
{
    using Preset = LayoutSwitchPreset;

    ScriptRef<ScriptString> currentPreset; // the last preset applied; none at first
    ScriptRef<ScriptArray> presets;        // LayoutSwitchPreset[]; entries may be empty
    ScriptRef<ScriptArray> targets;        // Transform[]

    // The first preset of that name (ordinal comparison), or null.
    Preset* FindPreset(const std::string& presetName) const;
    // Applies the named preset: each live target below the template count takes its template's
    // values (a rectangle its rectangle, another transform its local position, rotation and
    // scale) and is shown, each one past it is hidden; a target whose type differs from its
    // template's, or whose template is empty or destroyed, is left alone. An unknown name logs a
    // warning and changes nothing, the current preset included.
    void Apply(const std::string& presetName);
    std::string GetCurrentPreset() const;
    ScriptArray* GetPresets() const { return presets.Get(); }
    ScriptArray* GetTargets() const { return targets.Get(); }

    // Pivot, local position, rotation and scale, the corner offsets, the anchors, the anchored
    // position and the size, in that order: the later anchor, position and size values remain.
    static void CopyRectTransform(OrvexEngine::RectTransform& from, OrvexEngine::RectTransform& to);
    // Local position, rotation, Euler angles and scale, in that order.
    static void CopyTransform(OrvexEngine::Transform& from, OrvexEngine::Transform& to);
};

ScriptClass* LayoutSwitchPresetClass();
ScriptClass* LayoutPresetSwitcherClass();
} // namespace Game
