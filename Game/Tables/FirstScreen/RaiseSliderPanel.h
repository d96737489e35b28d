// RaiseSliderPanel: the action bar's raise chooser: a slider over the legal raise range and an
// amount field that follow each other, three pot presets shown only when legal, confirm and
// cancel. The table view sets it up whenever the player's options arrive; the choice goes to
// the screen's controllers as a notification (prefix + submit suffix, the amount as a boxed
// double; prefix + cancel suffix without arguments). It opens in the place of the bar's check-or-call
// and raise buttons, which it hides while it shows. Main thread.
#pragma once

#include "Game/UIFramework/Core/Messaging.h"

namespace OrvexEngine::UI
{
struct InputField;
struct Slider;
} // namespace OrvexEngine::UI

namespace Game
{
struct RaiseSliderPanel : MessagingBehaviour
{
    // ---- Fields, in declaration order (the scene sets the references) ----
    ScriptRef<ScriptString> eventName;
    ScriptRef<OrvexEngine::UI::InputField> amountInput;
    ScriptRef<OrvexEngine::UI::Slider> amountSlider;
    ScriptRef<OrvexEngine::Component> potButton;
    ScriptRef<OrvexEngine::Component> halfPotButton;
    ScriptRef<OrvexEngine::Component> threeQuarterPotButton;
    // The bar's buttons the panel opens in the place of (check or call, and raise): they make way
    // while it shows and come back as it goes, whichever closes it (its own confirm or cancel,
    // the turn's end).
    ScriptRef<OrvexEngine::Component> inPlaceOfFirst;
    ScriptRef<OrvexEngine::Component> inPlaceOfSecond;
    double stack = 0.0;
    double pot = 0.0;
    double minRaise = 0.0;
    double maxRaise = 0.0;
    int32_t stepBase = 1;

    void Construct();
    // Clamps the four values (maxRaise within [minRaise, stack]), shows the legal presets and
    // sets the slider's range; a single legal amount fixes the slider at it.
    void Setup(double stackValue, double potValue, double minimum, double maximum);
    void SetPot(double potValue);
    void ApplyPreset(ScriptString* name);
    void Confirm();
    void Cancel();
    // The slider's listener: the slider value, rounded down to the step below the maximum,
    // into the field (not while the field has the focus).
    void RefreshAmountText(float ignored);
    void OnAmountTextChanged(ScriptString* text);
    void OnAmountTextEndEdit(ScriptString* text);
    void Bind();
    void Unbind();
    void OnEnable();
    void OnDisable();

    // The typed text as an amount within the slider's range (its minimum when unreadable).
    double ClampedAmount(ScriptString* text) const;
};

ScriptClass* RaiseSliderPanelClass();
} // namespace Game
