/*
 * Turns a legal raise range into one chosen amount and sends it as a message. Setup clamps the
 * incoming values and sets the slider's range; after that the slider and the text field drive each
 * other through listeners that Bind adds and Unbind removes. The field's focus decides which side
 * leads, which keeps the two from feeding back into each other. Confirm takes the amount from the
 * field's text, not from the slider, and clamps it to the slider's range before sending.
 */
#include "Game/Tables/FirstScreen/RaiseSliderPanel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Tables/Shared/NumberText.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/SoundController.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Slider.h"

#include <algorithm>
#include <cmath>

namespace Game
{
namespace raisesliderpanel
{
namespace api = OrvexEngine;

void ShowPreset(api::Component* button, bool shown)
{
    if (IsAlive(button))
        button->get_gameObject()->SetActive(shown);
}

// Both range bounds are strict, so a preset equal to the minimum or maximum stays hidden. With a
// stack of 500, a minimum of 40, a maximum of 150 and a pot of 200, half the pot (100) is shown,
// while three quarters (150) and the full pot (200) are not.
bool PresetLegal(bool canRaise, double stack, double minRaise, double maxRaise, double amount)
{
    return canRaise && stack >= amount && maxRaise > amount && minRaise < amount;
}
} // namespace raisesliderpanel

void RaiseSliderPanel::Construct()
{
    stepBase = 1;
}

// Keeps the clamped values in the fields, so SetPot can run it again with a new pot alone. Each
// run moves the slider back to its starting position, so an amount chosen before is dropped.
void RaiseSliderPanel::Setup(double stackValue, double potValue, double minimum, double maximum)
{
    stack = std::max(0.0, stackValue);
    pot = std::max(0.0, potValue);
    minRaise = std::max(0.0, minimum);
    // The outer max keeps the range from turning inside out when the stack is short. Stack 30,
    // minimum 50 and maximum 200 give min(30, 200) = 30, lifted to 50; canRaise is then false, so
    // no preset shows.
    maxRaise = std::max(minRaise, std::min(stack, std::max(0.0, maximum)));
    const bool canRaise = stack >= minRaise;
    raisesliderpanel::ShowPreset(potButton.Get(), raisesliderpanel::PresetLegal(canRaise, stack, minRaise, maxRaise, pot));
    raisesliderpanel::ShowPreset(threeQuarterPotButton.Get(), raisesliderpanel::PresetLegal(canRaise, stack, minRaise, maxRaise, 0.75 * pot));
    raisesliderpanel::ShowPreset(halfPotButton.Get(), raisesliderpanel::PresetLegal(canRaise, stack, minRaise, maxRaise, 0.5 * pot));
    if (!amountSlider)
        RaiseNullReferenceError();
    amountSlider->set_minValue(float(minRaise));
    amountSlider->set_maxValue(float(maxRaise));
    if (!amountInput)
        RaiseNullReferenceError();
    // A range of 0 to 0 goes to the other branch, since lowering its minimum to 0 would not open
    // any span for a full slider.
    if (minRaise == maxRaise && amountSlider->get_minValue() > 0.0f)
    {
        // One legal amount: the slider stands full at it and takes no input.
        amountSlider->set_minValue(0.0f);
        amountSlider->set_value(amountSlider->get_maxValue());
        amountSlider->set_enabled(false);
        amountInput->set_interactable(false);
    }
    else
    {
        amountSlider->set_value(amountSlider->get_minValue());
        // Undoes the lock that an earlier call with a single legal amount may have left.
        amountSlider->set_enabled(true);
        amountInput->set_interactable(true);
    }
    // Called directly so that the field is filled without relying on the slider's listener, which
    // exists only after Bind. It must follow the range and value changes because it reads both.
    RefreshAmountText(0.0f);
}

void RaiseSliderPanel::SetPot(double potValue)
{
    Setup(stack, potValue, minRaise, maxRaise);
}

// Moves only the slider; the field follows through RefreshAmountText. A null or unknown name
// leaves the slider where it is.
void RaiseSliderPanel::ApplyPreset(ScriptString* name)
{
    namespace lit = GameLiterals::TableScreen;
    if (name == nullptr)
        return;
    if (!amountSlider)
        RaiseNullReferenceError();
    const std::string preset = ScriptStringToUtf8(name);
    float value = 0.0f;
    if (preset == lit::kPresetMin)
        value = amountSlider->get_minValue();
    else if (preset == lit::kPresetMax)
        value = amountSlider->get_maxValue();
    else if (preset == lit::kPresetHalfPot)
        value = float(pot * 0.5);
    else if (preset == lit::kPresetPot)
        value = float(pot);
    else if (preset == lit::kPresetThreeQuarterPot)
        value = float(pot) * 3.0f * 0.25f;
    else
        return;
    amountSlider->set_value(value);
}

double RaiseSliderPanel::ClampedAmount(ScriptString* text) const
{
    if (!amountSlider)
        RaiseNullReferenceError();
    // The minimum is the starting value, so it stands when parsing yields nothing; null text is
    // parsed as empty. On a range of 20 to 500, "900" becomes 500 and "5" becomes 20.
    double value = amountSlider->get_minValue();
    NumberText::TryParseAmount(text != nullptr ? ScriptStringToUtf8(text) : std::string(), value);
    value = std::max(value, double(amountSlider->get_minValue()));
    return std::min(value, double(amountSlider->get_maxValue()));
}

void RaiseSliderPanel::Confirm()
{
    namespace lit = GameLiterals::TableScreen;
    SoundController::GetInstance()->PlaySound(1, false, 0.0f);
    get_gameObject()->SetActive(false);
    if (!amountInput)
        RaiseNullReferenceError();
    // The text already holds the stepped or typed amount, so a slider at 237 whose field shows 230
    // sends 230.
    const double amount = ClampedAmount(amountInput->get_text().Get());
    const std::string name = tableparts::TextOf(eventName.Get()) + lit::kEvtSuffixSubmit;
    Send(name.c_str(), tableparts::BoxedArguments({ amount }).Get());
}

void RaiseSliderPanel::Cancel()
{
    namespace lit = GameLiterals::TableScreen;
    SoundController::GetInstance()->PlaySound(1, false, 0.0f);
    get_gameObject()->SetActive(false);
    const std::string name = tableparts::TextOf(eventName.Get()) + lit::kCmdSuffixRaiseCancel;
    Send(name.c_str(), tableparts::BoxedArguments({}).Get());
}

void RaiseSliderPanel::RefreshAmountText(float)
{
    if (!amountInput || !amountSlider)
        RaiseNullReferenceError();
    // While the player types, the text must not be rewritten under the cursor; OnAmountTextEndEdit
    // tidies it afterwards.
    if (amountInput->get_isFocused())
        return;
    const double value = std::nearbyint(double(amountSlider->get_value()));
    // The maximum is exempt from rounding so that the whole amount can be reached. With a step of
    // 10, 237 becomes 230, but a slider standing at its maximum of 1005 shows 1005.
    const double rounded = value < double(amountSlider->get_maxValue()) ? value - std::fmod(value, tableparts::RoundingStep(double(stepBase), minRaise)) : value;
    amountInput->set_text(ScriptStringNew(PlainNumberText(rounded).c_str()).Get());
}

void RaiseSliderPanel::OnAmountTextChanged(ScriptString* text)
{
    if (!amountInput)
        RaiseNullReferenceError();
    // Only typing may move the slider. Without this check, the 230 that RefreshAmountText writes
    // for a slider at 237 would pull the slider back to 230.
    if (!amountInput->get_isFocused())
        return;
    amountSlider->set_value(float(ClampedAmount(text)));
}

void RaiseSliderPanel::OnAmountTextEndEdit(ScriptString* text)
{
    const double amount = ClampedAmount(text);
    amountSlider->set_value(float(amount));
    if (!amountInput)
        RaiseNullReferenceError();
    // Written after the slider is set, because the slider's listener may put a stepped text in the
    // field. This last write keeps a typed 237 from ending up as 230.
    amountInput->set_text(ScriptStringNew(NumberText::FormatAmountText(amount).c_str()).Get());
}

void RaiseSliderPanel::OnEnable()
{
    tableparts::SetShown(inPlaceOfFirst.Get(), false);
    tableparts::SetShown(inPlaceOfSecond.Get(), false);
}

// Confirm and Cancel rely on this: they only deactivate the panel and do not touch the bar's
// buttons themselves.
void RaiseSliderPanel::OnDisable()
{
    tableparts::SetShown(inPlaceOfFirst.Get(), true);
    tableparts::SetShown(inPlaceOfSecond.Get(), true);
}

// Runs as the script's "Start". The listeners are looked up by name, so these strings must match
// the names registered in RaiseSliderPanelClass.
void RaiseSliderPanel::Bind()
{
    namespace api = OrvexEngine;
    ScriptClass* klass = RaiseSliderPanelClass();
    if (!amountSlider || !amountInput)
        RaiseNullReferenceError();
    amountSlider->get_onValueChanged()->AddListener(api::EventCallback<float>::Create(this, api::FindOwnMethod(klass, "RefreshAmountText", 1)).Get());
    amountInput->get_onEndEdit()->AddListener(api::EventCallback<ScriptString*>::Create(this, api::FindOwnMethod(klass, "OnAmountTextEndEdit", 1)).Get());
    amountInput->get_onValueChanged()->AddListener(
        api::EventCallback<ScriptString*>::Create(this, api::FindOwnMethod(klass, "OnAmountTextChanged", 1)).Get());
}

// Runs as "OnDestroy", when the slider or the field may already be gone, hence the separate
// checks. The slider loses all its listeners, while the field loses just the two added in Bind,
// named by the same target and method.
void RaiseSliderPanel::Unbind()
{
    namespace api = OrvexEngine;
    ScriptClass* klass = RaiseSliderPanelClass();
    if (IsAlive(amountSlider.Get()))
        amountSlider->get_onValueChanged()->ClearListeners();
    if (!IsAlive(amountInput.Get()))
        return;
    amountInput->get_onEndEdit()->RemoveListener(api::EventCallback<ScriptString*>::Create(this, api::FindOwnMethod(klass, "OnAmountTextEndEdit", 1)).Get());
    amountInput->get_onValueChanged()->RemoveListener(api::EventCallback<ScriptString*>::Create(this, api::FindOwnMethod(klass, "OnAmountTextChanged", 1)).Get());
}

// Registers the class on the first call and returns the existing one afterwards. The stack, pot
// and raise limits are not script fields; they are plain C++ state that Setup fills.
ScriptClass* RaiseSliderPanelClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "RaiseSliderPanel"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<RaiseSliderPanel>(image, "", "RaiseSliderPanel", MessagingBehaviourClass());
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptAddField(klass, "eventName", ScriptTypeOf(c.string), kScriptFieldPublic, ScriptFieldOffset(&RaiseSliderPanel::eventName));
    tableparts::AddReferenceField<api::UI::InputField>(klass, "amountInput", ScriptFieldOffset(&RaiseSliderPanel::amountInput));
    tableparts::AddReferenceField<api::UI::Slider>(klass, "amountSlider", ScriptFieldOffset(&RaiseSliderPanel::amountSlider));
    tableparts::AddReferenceField<api::Component>(klass, "potButton", ScriptFieldOffset(&RaiseSliderPanel::potButton));
    tableparts::AddReferenceField<api::Component>(klass, "halfPotButton", ScriptFieldOffset(&RaiseSliderPanel::halfPotButton));
    tableparts::AddReferenceField<api::Component>(klass, "threeQuarterPotButton", ScriptFieldOffset(&RaiseSliderPanel::threeQuarterPotButton));
    tableparts::AddReferenceField<api::Component>(klass, "inPlaceOfFirst", ScriptFieldOffset(&RaiseSliderPanel::inPlaceOfFirst));
    tableparts::AddReferenceField<api::Component>(klass, "inPlaceOfSecond", ScriptFieldOffset(&RaiseSliderPanel::inPlaceOfSecond));
    ScriptAddField(klass, "stepBase", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&RaiseSliderPanel::stepBase));
    ScriptAddVoidMethod<RaiseSliderPanel, &RaiseSliderPanel::Construct>(klass, ".ctor");
    ScriptAddVoidMethod<RaiseSliderPanel, &RaiseSliderPanel::Bind>(klass, "Start");
    ScriptAddVoidMethod<RaiseSliderPanel, &RaiseSliderPanel::Unbind>(klass, "OnDestroy");
    ScriptAddVoidMethod<RaiseSliderPanel, &RaiseSliderPanel::OnEnable>(klass, "OnEnable");
    ScriptAddVoidMethod<RaiseSliderPanel, &RaiseSliderPanel::OnDisable>(klass, "OnDisable");
    ScriptAddVoidMethod<RaiseSliderPanel, &RaiseSliderPanel::Confirm>(klass, "Confirm");
    ScriptAddVoidMethod<RaiseSliderPanel, &RaiseSliderPanel::Cancel>(klass, "Cancel");
    api::AddScriptMethod<&RaiseSliderPanel::ApplyPreset>(klass, "ApplyPreset");
    api::AddScriptMethod<&RaiseSliderPanel::RefreshAmountText>(klass, "RefreshAmountText");
    api::AddScriptMethod<&RaiseSliderPanel::OnAmountTextChanged>(klass, "OnAmountTextChanged");
    api::AddScriptMethod<&RaiseSliderPanel::OnAmountTextEndEdit>(klass, "OnAmountTextEndEdit");
    return klass;
}
} // namespace Game
