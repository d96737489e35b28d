// BetPanel, the table's raise dialog: a slider and an amount field that edit one amount between
// a minimum and a maximum, preset buttons (minimum, maximum, half, three quarters and the whole
// pot, three times the room stake) and a close button. The table screens set the range, keep the
// pot in potAmount and activate the panel's object. Amounts are chip amounts held as doubles;
// the slider works in single precision; the amount shows rounded half to even. Main thread.
//
// Done here: the range, the slider and field that follow each other, the presets, the confirm
// button's room command and Close, and the older-client tables' Configure and SetMode.
#pragma once

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Slider.h"
#include "UI/Graphics/Text.h" // the input field's text component

#include <string>

namespace Game
{
struct BetPanel : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::UI::InputField> amountInput;
    ScriptRef<OrvexEngine::UI::Slider> slider;
    ScriptRef<OrvexEngine::GameObject> potOption;
    ScriptRef<OrvexEngine::GameObject> halfPotOption;
    ScriptRef<OrvexEngine::GameObject> threeQuarterOption;
    ScriptRef<OrvexEngine::GameObject> threeStakeOption;
    double potAmount;
    double chips;
    double stake;
    double limitPot;
    double minimum;
    double maximum;

    // The range: the slider's limits, its value at the bottom (or, for one possible amount, full
    // and disabled), and the field showing the minimum.
    void SetRange(double min, double max);
    // The older-client tables' limits (each at least 0, the maximum at least the minimum): the
    // pot, three-quarter, half and three-stake buttons that fit them, then the range.
    void Configure(double chips, double blind, double pot, double minRaise, double maxRaise);
    // The quick-raise buttons a mode shows and hides; an unknown or missing mode changes nothing.
    void SetMode(ScriptString* mode);
    // The field from the slider (the argument is the slider's event value; the slider is read).
    void OnSliderChanged(float value);
    // The slider from the field; a typed amount outside the range is replaced by the limit's
    // text. A text that is no number raises the format error before anything changes.
    void OnAmountEdited();
    // The slider from a preset literal; an unknown or missing name changes nothing.
    void ApplyPreset(ScriptString* name);
    // Confirm: the amount to the game server (the seat form in the seat-form zone, the token form
    // otherwise), the loading overlay, and the panel's object goes inactive.
    void SendRoomCommand();
    // Click sound; the panel's object goes inactive.
    void Close();
};

// The amount as the panel shows it: rounded to a whole number, halves to the even neighbour.
std::string BetDisplayText(double amount);
// The field's text as an amount: none or white space only is 0; otherwise one decimal number
// with optional surrounding white space, or the format error.
double ParseBetAmount(const std::string& text);

void RegisterBetPanelClass();
} // namespace Game
