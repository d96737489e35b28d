// RaiseSliderPanel: the second table's raise chooser: a slider and a text field kept in step,
// presets for the minimum, the maximum and fractions of the pot, and three shortcuts shown only
// while their pot fraction is a legal amount. When the legal range is one amount the slider runs
// 0..amount at the amount and both controls lock. Confirming hides the panel and sends the
// element name + the submit suffix with [amount]; cancelling sends the cancel suffix with no
// arguments. The text rounds the slider's value down to a step that grows with the minimum
// (1, 10, 100 ... times stepFactor), except at the maximum. Main thread.
#pragma once

#include "Game/UIFramework/Core/Messaging.h"

namespace OrvexEngine::UI
{
struct InputField;
struct Slider;
} // namespace OrvexEngine::UI

namespace Game::TableViews
{
struct RaiseSliderPanel : MessagingBehaviour
{
    // ---- Fields, in declaration order (the scene sets the references) ----
    ScriptRef<ScriptString> elementName;
    ScriptRef<OrvexEngine::UI::InputField> amountField;
    ScriptRef<OrvexEngine::UI::Slider> amountSlider;
    ScriptRef<OrvexEngine::Component> spareRef;
    ScriptRef<OrvexEngine::Component> potShortcut;
    ScriptRef<OrvexEngine::Component> halfPotShortcut;
    ScriptRef<OrvexEngine::Component> threeQuarterShortcut;
    double stack = 0.0;
    double pot = 0.0;
    double minRaise = 0.0;
    double maxRaise = 0.0;
    int32_t stepFactor = 1;

    void Setup(double stackValue, double potValue, double minimum, double maximum);
    void SetPot(double potValue);
    // The preset names the preset buttons pass; any other name changes nothing.
    void ApplyPreset(ScriptString* name, ScriptString* text);
    // A preset button's action: the preset it names, without a text.
    void ApplyPresetNamed(ScriptString* name);
    void OnSliderChanged(float value);
    void OnInputChanged(ScriptString* text);
    void OnInputEndEdit(ScriptString* text);
    void Confirm();
    void Cancel();
    void BindControls();
    void UnbindControls();
    // The panel's end: its listeners leave the controls that outlive it.
    void OnDestroy();
    // Whether the slider and the text field are locked (one legal amount).
    bool IsLocked() const;
};

ScriptClass* RaiseSliderPanelClass();
} // namespace Game::TableViews
