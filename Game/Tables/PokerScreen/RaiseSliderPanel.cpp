/*
 * Keeps a slider and a text field on one raise amount and sends that amount as a UI event when the
 * player confirms. Setup stores the stack, pot and limits and fits the slider to them; the presets
 * and shortcuts work from these stored values. The field's focus decides which control leads:
 * while it is focused, typing moves the slider, otherwise the slider writes the field. Confirm
 * reads the field, not the slider, and clamps it once more. The listeners are looked up by the
 * method names that the class registration at the end adds, so the two must agree.
 */
#include "Game/Tables/PokerScreen/RaiseSliderPanel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Tables/Shared/NumberText.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/TablePokerScreenLiterals.h"
#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/SoundController.h"
#include "Game/SignIn/LoginScreen.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Slider.h"

#include <algorithm>
#include <cmath>

namespace Game::TableViews
{
namespace table2raisepanel_detail
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::TableViews;

// Raises the null reference error unless both controls are alive. Methods that touch the slider or
// the field call it before they do.
void Require(const RaiseSliderPanel& panel)
{
    if (!IsAlive(panel.amountSlider.Get()) || !IsAlive(panel.amountField.Get()))
        RaiseNullReferenceError();
}

// A typed amount in any number style, 0 when it does not parse, kept within the slider's range.
double Clamped(const RaiseSliderPanel& panel, const std::string& text)
{
    // With a slider from 100 to 500, an empty text gives 0 and then 100, and "900" gives 500.
    double value = 0.0;
    if (!NumberText::TryParseAmount(text, value))
        value = 0.0;
    value = std::max(value, double(panel.amountSlider->get_minValue()));
    return std::min(value, double(panel.amountSlider->get_maxValue()));
}

// Shows a pot shortcut only when its share can be raised. The share must lie strictly between the
// limits: with a pot of 400 and a minimum of 200 the half-pot button hides, as its share equals
// the minimum. A shortcut that is not set is skipped.
void ShowShortcut(api::Component* shortcut, const RaiseSliderPanel& panel, double fraction)
{
    if (!IsAlive(shortcut))
        return;
    const double share = fraction * panel.pot;
    const bool legal = panel.stack >= panel.minRaise && panel.stack >= share && panel.maxRaise > share && panel.minRaise < share;
    shortcut->get_gameObject()->SetActive(legal);
}

void Click()
{
    if (SoundController* sounds = SoundController::GetInstance())
        sounds->PlaySound(1, false, 0.0f);
}
} // namespace table2raisepanel_detail

void RaiseSliderPanel::Setup(double stackValue, double potValue, double minimum, double maximum)
{
    namespace d = table2raisepanel_detail;
    d::Require(*this);
    // The order matters: the maximum is capped by the stack and never falls below the minimum, so
    // both must be stored first. The shortcuts below read all four values.
    stack = std::max(0.0, stackValue);
    pot = std::max(0.0, potValue);
    minRaise = std::max(0.0, minimum);
    maxRaise = std::max(minRaise, std::min(stack, std::max(0.0, maximum)));
    d::ShowShortcut(potShortcut.Get(), *this, 1.0);
    d::ShowShortcut(threeQuarterShortcut.Get(), *this, 0.75);
    d::ShowShortcut(halfPotShortcut.Get(), *this, 0.5);
    amountSlider->set_minValue(float(minRaise));
    amountSlider->set_maxValue(float(maxRaise));
    // Equal limits leave no choice, so the controls lock. Limits that are both 0 do not count as
    // locked.
    const bool locked = minRaise == maxRaise && amountSlider->get_minValue() > 0.0f;
    if (locked)
    {
        // Equal limits give the slider no length to show. Lowering its minimum to 0 makes 500 to
        // 500 a range from 0 to 500 with the handle at the far end.
        amountSlider->set_minValue(0.0f);
        amountSlider->set_value(amountSlider->get_maxValue());
    }
    else
        amountSlider->set_value(amountSlider->get_minValue());
    amountSlider->set_enabled(!locked);
    amountField->set_interactable(!locked);
    // Called directly so that the field gets its text even when the slider reports no change, for
    // instance because its value was already the same.
    OnSliderChanged(amountSlider->get_value());
}

// The stored limits pass through Setup unchanged, but the slider goes back to its starting value,
// so an amount already chosen is lost.
void RaiseSliderPanel::SetPot(double potValue)
{
    Setup(stack, potValue, minRaise, maxRaise);
}

// Moves the slider only; the field follows through the slider's change event and may show a
// rounded amount. The second argument is ignored, and an unknown name changes nothing.
void RaiseSliderPanel::ApplyPreset(ScriptString* name, ScriptString*)
{
    namespace d = table2raisepanel_detail;
    if (name == nullptr)
        return;
    d::Require(*this);
    const std::string preset = ScriptStringToUtf8(name);
    if (preset == d::lit::kPresetMinimum)
        amountSlider->set_value(amountSlider->get_minValue());
    else if (preset == d::lit::kPresetMaximum)
        amountSlider->set_value(amountSlider->get_maxValue());
    else if (preset == d::lit::kPresetHalfPot)
        amountSlider->set_value(float(pot * 0.5));
    else if (preset == d::lit::kPresetPot)
        amountSlider->set_value(float(pot));
    else if (preset == d::lit::kPresetThreeQuarterPot)
        amountSlider->set_value(float(pot * 3.0) * 0.25f);
}

// The same for callers that pass a single argument.
void RaiseSliderPanel::ApplyPresetNamed(ScriptString* name)
{
    ApplyPreset(name, nullptr);
}

void RaiseSliderPanel::OnSliderChanged(float)
{
    table2raisepanel_detail::Require(*this);
    // Typing moves the slider, which leads back here; without this return the text would be
    // overwritten under the player's cursor.
    if (amountField->get_isFocused())
        return;
    // 1 below a minimum of 100 (0 too), 10 from 100 to 999, and so on, times the factor.
    const double power = std::pow(10.0, std::floor(std::log10(minRaise)) - 1.0);
    // Converting a double beyond the int range is undefined, so such a power becomes 0 and the
    // step falls back to the plain factor.
    const int32_t scaled = std::isfinite(power) && power < 2147483647.0 ? int32_t(power) : 0;
    // A minimum of 2500 gives a power of 100, so a factor of 5 makes steps of 500. A minimum of 5
    // gives 0.1, cut to 0, and the step stays 5.
    const double step = std::max(double(stepFactor), double(stepFactor) * double(scaled));
    double v = std::nearbyint(double(amountSlider->get_value()));
    // The top of the range is not rounded down, so the full maximum can be chosen: with a step of
    // 10, 1227 becomes 1220 but a maximum of 1234 stays. A step of 0 or less skips the rounding,
    // since fmod by 0 is not a number.
    if (v < double(amountSlider->get_maxValue()) && step > 0.0)
        v -= std::fmod(v, step);
    SetInputText(amountField, PlainNumberText(v));
}

void RaiseSliderPanel::OnInputChanged(ScriptString* text)
{
    namespace d = table2raisepanel_detail;
    d::Require(*this);
    // The counterpart of the check in OnSliderChanged: a text written by the slider must not move
    // the slider again.
    if (!amountField->get_isFocused())
        return;
    // Only the slider is clamped while typing. With a minimum of 100, a first "1" puts the slider
    // at 100 and leaves the text alone, so the player can go on to "150".
    amountSlider->set_value(float(d::Clamped(*this, text != nullptr ? ScriptStringToUtf8(text) : std::string())));
}

void RaiseSliderPanel::OnInputEndEdit(ScriptString* text)
{
    namespace d = table2raisepanel_detail;
    d::Require(*this);
    const double v = d::Clamped(*this, text != nullptr ? ScriptStringToUtf8(text) : std::string());
    amountSlider->set_value(float(v));
    // Written after the slider is set, because the slider's change may put a rounded amount in the
    // field. This way a typed 255 stays 255 with a step of 10.
    SetInputText(amountField, NumberText::FormatAmount(v));
}

void RaiseSliderPanel::Confirm()
{
    namespace d = table2raisepanel_detail;
    d::Click();
    get_gameObject()->SetActive(false);
    d::Require(*this);
    // Clamped again because the field may hold text that was never brought into range.
    const double v = d::Clamped(*this, InputText(amountField));
    // The event is named after this panel's element, with the amount as its one argument.
    const std::string name = tableparts::TextOf(elementName.Get()) + GameLiterals::TableScreen::kEvtSuffixSubmit;
    Send(name.c_str(), tableparts::BoxedArguments({ v }).Get());
}

// Needs neither control, so it works without the check the other handlers make. Its event carries
// an empty argument array.
void RaiseSliderPanel::Cancel()
{
    namespace d = table2raisepanel_detail;
    d::Click();
    get_gameObject()->SetActive(false);
    const std::string name = tableparts::TextOf(elementName.Get()) + d::lit::kEvtSuffixCancel;
    Send(name.c_str(), tableparts::BoxedArguments({}).Get());
}

void RaiseSliderPanel::BindControls()
{
    namespace api = OrvexEngine;
    table2raisepanel_detail::Require(*this);
    ScriptClass* klass = RaiseSliderPanelClass();
    // Each handler is found by name and by its count of one parameter.
    amountSlider->get_onValueChanged()->AddListener(api::EventCallback<float>::Create(this, api::FindOwnMethod(klass, "OnSliderChanged", 1)).Get());
    amountField->get_onEndEdit()->AddListener(api::EventCallback<ScriptString*>::Create(this, api::FindOwnMethod(klass, "OnInputEndEdit", 1)).Get());
    amountField->get_onValueChanged()->AddListener(api::EventCallback<ScriptString*>::Create(this, api::FindOwnMethod(klass, "OnInputChanged", 1)).Get());
}

void RaiseSliderPanel::UnbindControls()
{
    namespace api = OrvexEngine;
    table2raisepanel_detail::Require(*this);
    ScriptClass* klass = RaiseSliderPanelClass();
    // Empties the slider's event as a whole, whereas the two field events lose only this panel's
    // handlers.
    amountSlider->get_onValueChanged()->ClearListeners();
    // The callback is a new object, so the removal relies on its having the same target and method
    // as the one added.
    amountField->get_onEndEdit()->RemoveListener(api::EventCallback<ScriptString*>::Create(this, api::FindOwnMethod(klass, "OnInputEndEdit", 1)).Get());
    amountField->get_onValueChanged()->RemoveListener(api::EventCallback<ScriptString*>::Create(this, api::FindOwnMethod(klass, "OnInputChanged", 1)).Get());
}

void RaiseSliderPanel::OnDestroy()
{
    // A control that went first has no listeners left to remove.
    if (IsAlive(amountSlider.Get()) && IsAlive(amountField.Get()))
        UnbindControls();
}

// Setup keeps the lock in the slider's enabled flag, so there is no separate field. A missing
// slider counts as not locked.
bool RaiseSliderPanel::IsLocked() const
{
    return IsAlive(amountSlider.Get()) && !amountSlider->get_enabled();
}

ScriptClass* RaiseSliderPanelClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // Registers once: later calls find the class by its script name, which differs from the C++
    // name, and return it.
    if (ScriptClass* existing = ScriptClassFromName(image, "", "Table2RaiseSliderPanel"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<RaiseSliderPanel>(image, "", "Table2RaiseSliderPanel", MessagingBehaviourClass());
    ScriptAddField(klass, "elementName", ScriptTypeOf(ScriptGetCorlibClasses().string), kScriptFieldPublic, ScriptFieldOffset(&RaiseSliderPanel::elementName));
    tableparts::AddReferenceField<api::UI::InputField>(klass, "amountField", ScriptFieldOffset(&RaiseSliderPanel::amountField));
    tableparts::AddReferenceField<api::UI::Slider>(klass, "amountSlider", ScriptFieldOffset(&RaiseSliderPanel::amountSlider));
    tableparts::AddReferenceField<api::Component>(klass, "spareRef", ScriptFieldOffset(&RaiseSliderPanel::spareRef));
    tableparts::AddReferenceField<api::Component>(klass, "potShortcut", ScriptFieldOffset(&RaiseSliderPanel::potShortcut));
    tableparts::AddReferenceField<api::Component>(klass, "halfPotShortcut", ScriptFieldOffset(&RaiseSliderPanel::halfPotShortcut));
    tableparts::AddReferenceField<api::Component>(klass, "threeQuarterShortcut", ScriptFieldOffset(&RaiseSliderPanel::threeQuarterShortcut));
    ScriptAddField(klass, "stepFactor", ScriptTypeOf(ScriptGetCorlibClasses().int32), kScriptFieldPublic, ScriptFieldOffset(&RaiseSliderPanel::stepFactor));
    // BindControls and UnbindControls look up the first three of these by these exact strings;
    // renaming one here alone breaks the lookup.
    api::AddScriptMethod<&RaiseSliderPanel::OnSliderChanged>(klass, "OnSliderChanged");
    api::AddScriptMethod<&RaiseSliderPanel::OnInputChanged>(klass, "OnInputChanged");
    api::AddScriptMethod<&RaiseSliderPanel::OnInputEndEdit>(klass, "OnInputEndEdit");
    api::AddScriptMethod<&RaiseSliderPanel::ApplyPreset>(klass, "ApplyPreset");
    api::AddScriptMethod<&RaiseSliderPanel::ApplyPresetNamed>(klass, "ApplyPresetNamed");
    ScriptAddVoidMethod<RaiseSliderPanel, &RaiseSliderPanel::OnDestroy>(klass, "OnDestroy");
    ScriptAddVoidMethod<RaiseSliderPanel, &RaiseSliderPanel::Confirm>(klass, "Confirm");
    ScriptAddVoidMethod<RaiseSliderPanel, &RaiseSliderPanel::Cancel>(klass, "Cancel");
    return klass;
}
} // namespace Game::TableViews
