// ColorBlock and AnimationTriggers: the settings of a selectable's colour-tint and animation
// transitions, one colour and one trigger name per state (normal, highlighted, pressed,
// disabled). The colour block is a value record (copied on every read); older stored data names
// its fields without the "m_" ("normalColor", ...) and the highlighted colour "m_SelectedColor".
// Main thread.
#pragma once

#include "ScriptApi/Math/Geometry.h"

namespace OrvexEngine::UI
{
struct ColorBlock
{
    Color m_NormalColor;
    Color m_HighlightedColor;
    Color m_PressedColor;
    Color m_DisabledColor;
    float m_ColorMultiplier;
    float m_FadeDuration;

    Color get_normalColor() const { return m_NormalColor; }
    void set_normalColor(Color value) { m_NormalColor = value; }
    Color get_highlightedColor() const { return m_HighlightedColor; }
    void set_highlightedColor(Color value) { m_HighlightedColor = value; }
    Color get_pressedColor() const { return m_PressedColor; }
    void set_pressedColor(Color value) { m_PressedColor = value; }
    Color get_disabledColor() const { return m_DisabledColor; }
    void set_disabledColor(Color value) { m_DisabledColor = value; }
    float get_colorMultiplier() const { return m_ColorMultiplier; }
    void set_colorMultiplier(float value) { m_ColorMultiplier = value; }
    float get_fadeDuration() const { return m_FadeDuration; }
    void set_fadeDuration(float value) { m_FadeDuration = value; }

    // White, 245 grey, 200 grey, 200 grey at alpha 128/255; multiplier 1, fade 0.1 s.
    static ColorBlock get_defaultColorBlock();

    // The colours within the colour comparison's tolerance, multiplier and fade exactly equal.
    bool Equals(const ColorBlock& other) const;
    // False for anything but a boxed colour block.
    bool Equals(const ScriptObject* other) const;
    bool operator==(const ColorBlock& other) const { return Equals(other); }
    bool operator!=(const ColorBlock& other) const { return !Equals(other); }
};

// The animator trigger fired on entering each state.
struct AnimationTriggers : ScriptObject
{
    ScriptRef<ScriptString> m_NormalTrigger;
    ScriptRef<ScriptString> m_HighlightedTrigger;
    ScriptRef<ScriptString> m_PressedTrigger;
    ScriptRef<ScriptString> m_DisabledTrigger;

    // "Normal", "Highlighted", "Pressed", "Disabled".
    void Construct();
    static ScriptRef<AnimationTriggers> New();

    ScriptRef<ScriptString> get_normalTrigger() const { return m_NormalTrigger; }
    void set_normalTrigger(ScriptString* value) { m_NormalTrigger = ScriptRef<ScriptString>(value); }
    ScriptRef<ScriptString> get_highlightedTrigger() const { return m_HighlightedTrigger; }
    void set_highlightedTrigger(ScriptString* value) { m_HighlightedTrigger = ScriptRef<ScriptString>(value); }
    ScriptRef<ScriptString> get_pressedTrigger() const { return m_PressedTrigger; }
    void set_pressedTrigger(ScriptString* value) { m_PressedTrigger = ScriptRef<ScriptString>(value); }
    ScriptRef<ScriptString> get_disabledTrigger() const { return m_DisabledTrigger; }
    void set_disabledTrigger(ScriptString* value) { m_DisabledTrigger = ScriptRef<ScriptString>(value); }
};

void RegisterColorBlockClasses();
} // namespace OrvexEngine::UI
