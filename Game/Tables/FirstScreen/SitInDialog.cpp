/*
 * Lets the player pick a chip amount for one request and answers that request through its
 * callbacks. Show fills the labels, starts the countdown and puts the slider at the minimum. After
 * that the slider writes the amount field, and the field moves the slider while it is being typed
 * in; the field's focus keeps the two from driving each other in a circle. The field's text is the
 * amount that counts: Confirm parses it again, limits it and stores it in the request. Bind must
 * have run before the slider or the field can reach the dialog.
 */
#include "Game/Tables/FirstScreen/SitInDialog.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Tables/Shared/NumberText.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/SharedScreensLiterals.h"
#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/Localization.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "ScriptApi/Core/Events.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Slider.h"

#include <algorithm>
#include <cmath>

namespace Game
{
namespace sitindialog
{
namespace api = OrvexEngine;

void SetInput(api::UI::InputField* input, const std::string& text)
{
    if (!input)
        RaiseNullReferenceError();
    input->set_text(ScriptStringNew(text.c_str()).Get());
}

// The parser's result flag is not looked at: value starts as the fallback, and whatever the parser
// leaves in it is returned.
double ParsedOr(ScriptString* text, double fallback)
{
    double value = fallback;
    NumberText::TryParseAmount(tableparts::TextOf(text), value);
    return value;
}
} // namespace sitindialog

std::string SitInRequest::ToText() const
{
    namespace lit = GameLiterals::TableScreen;
    return FormatComposite(lit::kSitInRequestFormat, { PlainNumberText(minimum), PlainNumberText(maximum), PlainNumberText(balance),
                                                       PlainNumberText(amount), onConfirm ? lit::kTextConfirmYes : lit::kTextConfirmNo });
}

void CountdownStep::SetValue(double value) const
{
    if (dialog == nullptr)
        return;
    tableparts::SetLabel(dialog->countdownLabel.Get(), PlainNumberText(std::floor(value)));
    if (value > 0.0)
        return;
    // The first 0 gives up, once: the countdown stops before the dialog cancels, so no later
    // step cancels again.
    if (std::shared_ptr<GameKits::Tween> running = std::move(dialog->countdownTween))
        running->Kill(false);
    // The cancel callback may run any code of the requester, so the dialog is held by its own
    // reference until the countdown node is hidden.
    ScriptRef<SitInDialog> self(dialog);
    self->Cancel();
    tableparts::SetShown(self->countdownNode.Get(), false);
}

// Only binds the request: unlike Show it floors no balance, fills no label and opens nothing.
SitInDialog& SitInDialog::SetRequest(std::shared_ptr<SitInRequest> value)
{
    request = std::move(value);
    return *this;
}

void SitInDialog::Show(const std::shared_ptr<SitInRequest>& value)
{
    namespace lit = GameLiterals::TableScreen;
    if (!value)
        RaiseNullReferenceError();
    request = value;
    // Floored in the requester's own record, so the slider and Confirm both limit to a whole
    // figure: 1500.75 becomes 1500.
    request->balance = std::floor(request->balance);
    // The bare figure; the dialog's scene captions it (its "BalanceCaption" sibling, shown beside
    // a figure).
    tableparts::SetBalanceFigure(balanceLabel.Get(), NumberText::FormatAmountText(request->balance));
    const std::string range = Localization::Get(lit::kLocRangeFirst) + lit::kTextSeparator + Localization::Get(lit::kLocRangeSecond);
    tableparts::SetLabel(rangeLabel.Get(),
                         FormatComposite(lit::kRangeFormat, { range, NumberText::Abbreviate(request->minimum), NumberText::Abbreviate(request->maximum) }));
    StartCountdown(request->countdown);
    if (!amountSlider)
        RaiseNullReferenceError();
    amountSlider->set_maxValue(1.0f);
    amountSlider->set_minValue(0.0f);
    amountSlider->set_value(0.0f);
    // Called directly, so the field is filled for the new request even if the slider already stood
    // at 0 and reports no change. The request has to be bound by now, or this would return at
    // once.
    OnSliderChanged(0.0f);
    Open();
}

// Turns the slider's 0..1 into an amount rounded down to the step. With a range of 200 to 1000, a
// step of 50 and position 0.37: 200 + 800 * 0.37 = 496, less the remainder 46, gives 450.
void SitInDialog::OnSliderChanged(float position)
{
    namespace lit = GameLiterals::TableScreen;
    if (!amountInput)
        RaiseNullReferenceError();
    // While the player types, ApplyTypedAmount moves the slider; writing the field back from here
    // would replace the text under the caret.
    if (amountInput->get_isFocused() || !request)
        return;
    const double step = tableparts::RoundingStep(5.0, request->stepBase);
    double value = std::nearbyint(request->minimum + (request->maximum - request->minimum) * double(position));
    // The right end stays exact: a maximum of 1010 with a step of 50 is offered as 1010, not 1000.
    if (value < request->maximum)
        value -= std::fmod(value, step);
    // Rounding down can fall below the range: a minimum of 120 with a step of 50 gives 100, raised
    // to 120 again here. The minimum is applied last, so it also wins over a smaller balance.
    value = std::max(request->minimum, std::min(request->balance, value));
    sitindialog::SetInput(amountInput.Get(), FormatComposite(lit::kInputAmountFormat, { PlainNumberText(value) }));
}

// Takes the amount from the field's text, not from the slider, so a typed figure between two
// slider steps is kept. What the dialog writes into the field must therefore stay readable for the
// amount parser.
void SitInDialog::Confirm()
{
    if (!request)
        return;
    if (!amountInput)
        RaiseNullReferenceError();
    double value = sitindialog::ParsedOr(amountInput->get_text().Get(), request->minimum);
    value = std::max(request->minimum, std::min(request->balance, value));
    request->amount = value;
    // Raised before anything closes: the dialog stays open and the request stays bound, its amount
    // already stored.
    if (!request->onConfirm)
        RaiseNullReferenceError();
    // The callback may replace the dialog's request: the one confirmed stays alive through it,
    // and stays bound afterwards; a callback that offered a new request (another buy-in) leaves
    // the dialog open on that one.
    std::shared_ptr<SitInRequest> confirmed = request;
    confirmed->onConfirm(*confirmed);
    if (request && request != confirmed)
        return;
    Close();
}

// Reached by its script name and from the countdown's 0. With no request bound it only closes the
// dialog.
void SitInDialog::Cancel()
{
    // The request is forgotten before the dialog closes, so that a later confirm of this dialog
    // cannot answer it a second time (a request without a cancel callback stays bound); it is
    // told once the dialog is closed. A callback that offers the seat again reopens the dialog
    // through Show, whose open stops the scale-out and puts the window back at full size.
    std::shared_ptr<SitInRequest> cancelled;
    if (request && request->onCancel)
    {
        cancelled = std::move(request);
        request.reset();
    }
    Close();
    if (cancelled)
        cancelled->onCancel();
}

void SitInDialog::Open()
{
    get_gameObject()->SetActive(true);
    if (!IsAlive(backdrop.Get()) || !IsAlive(window.Get()))
        return;
    backdrop->get_gameObject()->SetActive(true);
    window->get_gameObject()->SetActive(true);
    // Close leaves the window scaled towards 0; without this a reopened dialog would stay
    // invisible.
    window->set_localScale(OrvexEngine::Vector3(1.0f, 1.0f, 1.0f));
    // Has to come before the shake, which runs on the same window and would be ended with the
    // rest.
    GameKits::KillTweensOf(window.Get(), false);
    GameKits::ShakeScale(window.Get(), 0.3f, OrvexEngine::Vector3(1.0f, 1.0f, 1.0f), 10, 90.0f);
}

// The scale-out starts only after the window's running tweens are killed, otherwise it would be
// killed with them. It does not start without a live backdrop and window.
void SitInDialog::Close()
{
    if (CloseAtOnceParts())
        GameKits::TweenScale(window.Get(), OrvexEngine::Vector3(0.0f, 0.0f, 0.0f), 0.3f);
}

void SitInDialog::CloseAtOnce()
{
    CloseAtOnceParts();
}

bool SitInDialog::CloseAtOnceParts()
{
    // The dialog's own object goes off before the check, so it is hidden even when the backdrop or
    // window is gone.
    get_gameObject()->SetActive(false);
    if (!IsAlive(backdrop.Get()) || !IsAlive(window.Get()))
        return false;
    backdrop->get_gameObject()->SetActive(false);
    tableparts::SetShown(countdownNode.Get(), false);
    window->get_gameObject()->SetActive(false);
    GameKits::KillTweensOf(window.Get(), false);
    // A closed dialog gives up nothing by itself: a countdown left running would cancel (decline
    // the chips of) a request the player has already confirmed.
    if (countdownTween)
    {
        countdownTween->Kill(false);
        countdownTween.reset();
    }
    return true;
}

// Runs one tween from the given seconds down to 0 and passes each new whole second to
// CountdownStep, whose first 0 cancels the dialog.
void SitInDialog::StartCountdown(int32_t seconds)
{
    if (seconds <= 0)
    {
        tableparts::SetShown(countdownNode.Get(), false);
        return;
    }
    tableparts::SetShown(countdownNode.Get(), true);
    if (!IsAlive(countdownLabel.Get()))
        return;
    // An earlier countdown would otherwise go on beside the new one and cancel the new request at
    // its own 0.
    if (countdownTween)
        countdownTween->Kill(false);
    const CountdownStep step{ seconds, this };
    // The step holds a bare pointer to the dialog; the tween's callback tests this reference
    // first, so the pointer is not used once the dialog is dead.
    ScriptRef<SitInDialog> self(this);
    // Whole seconds, each step the nearest one, as an integer tween shows them (0 shows for the
    // last half second, and the step that writes it gives up).
    auto shown = std::make_shared<int32_t>(seconds + 1);
    // The last number shown starts one above the first, so the first step always writes. From 10:
    // 11 is remembered, 10 is written, 9.6 still rounds to 10 and is skipped, 9.4 writes 9. At 0.5
    // the value rounds to 0, so the cancel comes after about 9.5 seconds.
    countdownTween = GameKits::TweenFloatFromTo(
        float(step.GetValue()), 0.0f,
        [self, step, shown](float value) {
            if (!IsAlive(self.Get()))
                return;
            const int32_t whole = int32_t(std::nearbyint(value));
            if (whole == *shown)
                return;
            *shown = whole;
            step.SetValue(double(whole));
        },
        float(seconds));
    // The target is the dialog, not the window, so killing the window's tweens leaves the
    // countdown running; it is stopped through countdownTween.
    countdownTween->SetEase(GameKits::TweenEase::Linear).SetTarget(this);
}

// Limits to the request's range only; the balance is applied later, in Confirm. Without a request
// it raises the null-reference error.
double SitInDialog::ApplyTypedAmount(ScriptString* text)
{
    if (!request)
        RaiseNullReferenceError();
    double value = sitindialog::ParsedOr(text, request->minimum);
    if (value <= 0.0)
        value = 0.0;
    if (value < request->minimum)
        value = request->minimum;
    if (value > request->maximum)
        value = request->maximum;
    if (!amountSlider)
        RaiseNullReferenceError();
    // The slider gets the amount's share of the range: 600 in 200 to 1000 is 400 / 800 = 0.5.
    const float span = float(request->maximum - request->minimum);
    amountSlider->set_value(std::clamp(float(value - request->minimum) / span, 0.0f, 1.0f));
    return value;
}

// Only the slider follows while typing; the text is left alone, so a 5 on the way to 500 is not
// raised to the minimum under the player's hands. Text set by code, without focus, is ignored.
void SitInDialog::OnAmountTextChanged(ScriptString* text)
{
    if (!amountInput)
        RaiseNullReferenceError();
    if (amountInput->get_isFocused())
        ApplyTypedAmount(text);
}

void SitInDialog::OnAmountTextEndEdit(ScriptString* text)
{
    const double value = ApplyTypedAmount(text);
    // Written after the slider has moved: with the focus gone, the slider's event may have put a
    // rounded amount in the field, and this restores the typed one.
    sitindialog::SetInput(amountInput.Get(), NumberText::FormatAmountText(value));
}

// Runs as the script's Start. The handlers are looked up by name, so these strings must match the
// names given in SitInDialogClass.
void SitInDialog::Bind()
{
    namespace api = OrvexEngine;
    ScriptClass* klass = SitInDialogClass();
    if (!amountSlider || !amountInput)
        RaiseNullReferenceError();
    amountInput->get_onEndEdit()->AddListener(api::EventCallback<ScriptString*>::Create(this, api::FindOwnMethod(klass, "OnAmountTextEndEdit", 1)).Get());
    amountInput->get_onValueChanged()->AddListener(
        api::EventCallback<ScriptString*>::Create(this, api::FindOwnMethod(klass, "OnAmountTextChanged", 1)).Get());
    amountSlider->get_onValueChanged()->AddListener(api::EventCallback<float>::Create(this, api::FindOwnMethod(klass, "OnSliderChanged", 1)).Get());
}

// Removal passes newly created callbacks, so it relies on the event matching them by object and
// method. The controls may be destroyed before the dialog, hence the checks.
void SitInDialog::Unbind()
{
    namespace api = OrvexEngine;
    ScriptClass* klass = SitInDialogClass();
    if (IsAlive(amountInput.Get()))
    {
        amountInput->get_onEndEdit()->RemoveListener(api::EventCallback<ScriptString*>::Create(this, api::FindOwnMethod(klass, "OnAmountTextEndEdit", 1)).Get());
        amountInput->get_onValueChanged()->RemoveListener(api::EventCallback<ScriptString*>::Create(this, api::FindOwnMethod(klass, "OnAmountTextChanged", 1)).Get());
    }
    if (IsAlive(amountSlider.Get()))
        amountSlider->get_onValueChanged()->RemoveListener(api::EventCallback<float>::Create(this, api::FindOwnMethod(klass, "OnSliderChanged", 1)).Get());
    // No later step may cancel a dialog that is being destroyed; the requester is told nothing
    // here.
    if (countdownTween)
        countdownTween->Kill(false);
}

// Registers the class on the first call and returns the existing one afterwards. The scene's
// references depend on the field names, and Start and OnDestroy are the engine's messages.
ScriptClass* SitInDialogClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "SitInDialog"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<SitInDialog>(image, "", "SitInDialog", MessagingBehaviourClass());
    tableparts::AddReferenceField<api::UI::Text>(klass, "balanceLabel", ScriptFieldOffset(&SitInDialog::balanceLabel));
    tableparts::AddReferenceField<api::UI::Text>(klass, "rangeLabel", ScriptFieldOffset(&SitInDialog::rangeLabel));
    tableparts::AddReferenceField<api::UI::InputField>(klass, "amountInput", ScriptFieldOffset(&SitInDialog::amountInput));
    tableparts::AddReferenceField<api::UI::Slider>(klass, "amountSlider", ScriptFieldOffset(&SitInDialog::amountSlider));
    tableparts::AddReferenceField<api::Component>(klass, "backdrop", ScriptFieldOffset(&SitInDialog::backdrop));
    tableparts::AddReferenceField<api::Transform>(klass, "window", ScriptFieldOffset(&SitInDialog::window));
    tableparts::AddReferenceField<api::Component>(klass, "countdownNode", ScriptFieldOffset(&SitInDialog::countdownNode));
    tableparts::AddReferenceField<api::UI::Text>(klass, "countdownLabel", ScriptFieldOffset(&SitInDialog::countdownLabel));
    ScriptAddVoidMethod<SitInDialog, &SitInDialog::Bind>(klass, "Start");
    ScriptAddVoidMethod<SitInDialog, &SitInDialog::Unbind>(klass, "OnDestroy");
    ScriptAddVoidMethod<SitInDialog, &SitInDialog::Confirm>(klass, "Confirm");
    ScriptAddVoidMethod<SitInDialog, &SitInDialog::Cancel>(klass, "Cancel");
    api::AddScriptMethod<&SitInDialog::OnSliderChanged>(klass, "OnSliderChanged");
    api::AddScriptMethod<&SitInDialog::OnAmountTextChanged>(klass, "OnAmountTextChanged");
    api::AddScriptMethod<&SitInDialog::OnAmountTextEndEdit>(klass, "OnAmountTextEndEdit");
    return klass;
}
} // namespace Game
