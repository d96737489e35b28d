/*
 * Runs the buy-in panel: it takes the balance and table limits from the argument, keeps slider and
 * text field showing one amount, and sends the join request. OnShow fills the labels and sets the
 * slider's range; after that OnSliderChanged and OnAmountEdited each write both the field and
 * chosenAmountText. Confirm checks the field against the limit labels but sends chosenAmountText,
 * so code that sets the field must set that string too. After sending, the loading overlay stays
 * up and Update counts overlayTimer until the overlay goes or the wait runs out. OnShow and OnHide
 * both restart that timer.
 */
#include "Game/Rooms/Room2/TableBuyInView.h"

#include "Game/Rooms/Room1/RoomController1Parts.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Network/GameErrors.h"
#include "Game/Rooms/Room2/RoomController2Literals.h"
#include "Game/Rooms/Shared/RoomSteps.h"
#include "Game/Services/Localization.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Input/Time.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "UI/Core/Button.h"

#include <charconv>
#include <cmath>

namespace Game
{
namespace tablebuyinview
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace B = TableBuyInLiterals;

namespace C = roomcontroller1;

std::string TextOf(const ScriptRef<ui::Text>& label) { return C::LabelText(C::Need(label)); }
void SetText(const ScriptRef<ui::Text>& label, const std::string& text) { C::SetText(C::Need(label), text); }
std::string FieldText(const ScriptRef<ui::InputField>& field) { return roomsteps::FieldText(field.Get()); }
void SetField(const ScriptRef<ui::InputField>& field, const std::string& text) { C::Need(field)->set_text(C::Text(text).Get()); }
ui::Slider& Slider(const ScriptRef<ui::Slider>& slider) { return *C::Need(slider); }
UIManager& Ui() { return C::Ui(); }
void PlayClick() { C::PlaySound(1); }

// The slider's value in the field: whole digits, so that the confirmation reads it back.
std::string SliderText(float value) { return PlainNumberText(double(std::nearbyint(value))); }

// A typed amount as a number: digits with an optional sign, point and group commas; nothing for
// any other text.
bool ConvertToDouble(const std::string& text, double& value)
{
    // Commas are dropped wherever they stand, without a check of the grouping, so 1,250 and 12,50
    // both read as 1250.
    std::string digits;
    for (char c : text)
        if (c != ',')
            digits.push_back(c);
    if (digits.empty())
        return false;
    // std::from_chars takes a minus sign but not a leading plus, so the plus is stepped over here.
    const char* begin = digits.data() + (digits[0] == '+' ? 1 : 0);
    const char* end = digits.data() + digits.size();
    const auto [at, error] = std::from_chars(begin, end, value);
    // Reaching the end rejects trailing text such as 12abc, and isfinite rejects inf and nan,
    // which from_chars would accept. On false the value may already have been written, so callers
    // must not use it.
    return error == std::errc() && at == end && std::isfinite(value);
}
} // namespace tablebuyinview

// The extra field is given zero because the object's fields are filled here one by one and this
// caller has no value for it.
ScriptRef<TableBuyInInfo> TableBuyInInfo::New(double balance, double minBuyIn, double maxBuyIn, int32_t tableId)
{
    ScriptRef<TableBuyInInfo> info = OrvexEngine::NewScriptObject<TableBuyInInfo>();
    info->balance = balance;
    info->minBuyIn = minBuyIn;
    info->maxBuyIn = maxBuyIn;
    info->extra = 0.0;
    info->tableId = tableId;
    return info;
}

// The cast to int64_t cuts the fraction off instead of rounding: 1999 gives the thousands' format
// with 1, and 2500000 gives the millions' format with 2. The tests run upwards, so exactly 1000 is
// already a thousand.
std::string ShortAmountText(double amount)
{
    namespace B = TableBuyInLiterals;
    if (amount < 1000.0)
        return PlainNumberText(amount);
    if (amount < 1000000.0)
        return FormatComposite(Localization::Get(B::kThousandsFormatKey), { std::to_string(int64_t(amount / 1000.0)) });
    return FormatComposite(Localization::Get(B::kMillionsFormatKey), { std::to_string(int64_t(amount / 1000000.0)) });
}

float SnapToHundredths(float value)
{
    // Halfway between two steps goes to the lower one.
    const double scaled = double(value) * 100.0;
    // For 0.256 the scaled value is 25.6, the floor 25 and the rest 0.6, so the step becomes 26
    // and the result 0.26. For 0.125 the rest is exactly 0.5, which is not above the limit, and
    // the result is 0.12.
    double step = std::floor(scaled);
    if (scaled - step > 0.5)
        step += 1.0;
    return float(step / 100.0);
}

// Without an argument the panel still opens, but labels, slider and tableId keep what an earlier
// opening left in them.
void TableBuyInView::OnShow(ScriptObject* data)
{
    namespace T = tablebuyinview;
    namespace B = TableBuyInLiterals;
    ViewBehaviour::OnShow(data);
    TurnOffKeyboardNavigation();
    // The result is not used; the call puts the slider through its check before the root is
    // activated and before a label is written.
    T::Slider(amountSlider);
    if (!IsAlive(viewRoot.Get()))
        RaiseNullReferenceError();
    viewRoot->SetActive(true);
    if (data != nullptr)
    {
        // The class is checked before the static_cast, which checks nothing itself. Classes
        // derived from TableBuyInInfo pass as well.
        if (!ScriptClassIsSubclassOf(data->m_Class, OrvexEngine::ScriptClassOf<TableBuyInInfo>(), false))
            RaiseInvalidCastError("Specified cast is not valid.");
        const auto* info = static_cast<const TableBuyInInfo*>(data);
        T::SetText(balanceText, GameUtility::FormatNumber(info->balance));
        T::SetText(minText, GameUtility::FormatNumber(info->minBuyIn));
        T::SetText(maxText, GameUtility::FormatNumber(info->maxBuyIn));
        minShortText = ShortAmountText(info->minBuyIn);
        maxShortText = ShortAmountText(info->maxBuyIn);
        T::SetText(rangeText, Localization::Get(B::kBuyInMinCaptionKey) + B::kInfoLineBreak + Localization::Get(B::kBuyInMaxCaptionKey) + B::kWinnerSeparator +
                                  minShortText + B::kRangeSeparator + maxShortText);
        OrvexEngine::UI::Slider& slider = T::Slider(amountSlider);
        slider.set_minValue(float(info->minBuyIn));
        // The slider ends at the smaller of table maximum and balance: with a maximum of 5000 and
        // a balance of 1200 it ends at 1200, while maxText goes on showing 5000.
        slider.set_maxValue(float(info->maxBuyIn <= info->balance ? info->maxBuyIn : info->balance));
        // The normalised position is a fraction of the range, so it is set after both ends; zero
        // puts the handle on the minimum.
        slider.set_normalizedValue(0.0f);
        // Field and chosenAmountText are written directly, so a Confirm without a touched control
        // sends the minimum.
        T::SetField(amountInput, T::SliderText(slider.get_minValue()));
        chosenAmountText = PlainNumberText(slider.get_minValue());
        tableId = info->tableId;
    }
    overlayTimer = 0.0f;
    if (GlobalSettings::inputFlag && IsAlive(firstControl.Get()))
        firstControl->Select();
}

void TableBuyInView::OnHide(ScriptObject* data)
{
    ViewBehaviour::OnHide(data);
    overlayTimer = 0.0f;
    if (IsAlive(viewRoot.Get()))
        viewRoot->SetActive(false);
    tablebuyinview::Ui().HideLoading(true);
}

// Moves the handle onto a 1 % step, then reads the value back. With a range of 100 to 1100 a
// position of 0.256 becomes 0.26, and the field shows 360.
void TableBuyInView::OnSliderChanged()
{
    namespace T = tablebuyinview;
    OrvexEngine::UI::Slider& slider = T::Slider(amountSlider);
    const float position = slider.get_normalizedValue();
    // Position zero is already on a step and is left alone. A snapped position snaps to itself, so
    // a further call caused by this assignment settles at once.
    if (position > 0.0f)
        slider.set_normalizedValue(SnapToHundredths(position));
    T::SetField(amountInput, T::SliderText(slider.get_value()));
    chosenAmountText = PlainNumberText(slider.get_value());
}

// Cuts a typed amount down to the slider's maximum, so 3000 becomes 1200 on a slider ending there.
// An amount below the minimum is left in the field, and Confirm then answers it with the limit
// message.
void TableBuyInView::OnAmountEdited()
{
    namespace T = tablebuyinview;
    OrvexEngine::UI::Slider& slider = T::Slider(amountSlider);
    double amount = GameUtility::ParseNumber(T::FieldText(amountInput));
    if (amount > slider.get_maxValue())
        amount = slider.get_maxValue();
    // The slider is set before the two texts. If this assignment leads to OnSliderChanged, its
    // snapped amount is overwritten by the typed one below.
    slider.set_value(float(amount));
    T::SetField(amountInput, GameUtility::FormatNumber(amount));
    chosenAmountText = PlainNumberText(amount);
}

// Gives focus back to the first control after a message. The result is true whether or not that
// control still exists, and the message callbacks pass it on.
bool TableBuyInView::Refocus()
{
    if (IsAlive(firstControl.Get()))
        firstControl->Select();
    return true;
}

void TableBuyInView::ShowLimitMessage(bool tooHigh)
{
    namespace T = tablebuyinview;
    namespace B = TableBuyInLiterals;
    // The limits go into the message as the labels show them, the maximum as the first argument
    // and the minimum as the second.
    const std::string message = FormatComposite(Localization::Get(B::kBetLimitMessageKey), { T::TextOf(maxText), T::TextOf(minText) });
    ScriptRef<TableBuyInView> self(this);
    // The callback runs later, when the view may have been destroyed. The captured reference keeps
    // the pointer usable for the IsAlive test, which must come before the member calls.
    T::Ui().ShowMessageWithCallback(message, [self, tooHigh] {
        if (!IsAlive(self.Get()))
            return true;
        return tooHigh ? self->RefocusAfterTooHigh() : self->RefocusAfterTooLow();
    });
}

void TableBuyInView::Confirm()
{
    namespace T = tablebuyinview;
    namespace B = TableBuyInLiterals;
    T::PlayClick();
    // A tableId of -1 is the initial value, held until OnShow has received an info object.
    if (tableId == -1)
    {
        OrvexEngine::Debug::LogError(ScriptStringNew(B::kNoTableLogText).Get());
        return;
    }
    // Trimming comes before the empty test, so a field of blanks gets the empty-amount message
    // rather than failing the number conversion.
    const std::string typed = TrimBlanks(T::FieldText(amountInput));
    if (typed.empty())
    {
        ScriptRef<TableBuyInView> self(this);
        T::Ui().ShowMessageWithCallback(Localization::Get(B::kEmptyAmountMessageKey), [self] { return IsAlive(self.Get()) ? self->RefocusAfterEmpty() : true; });
        return;
    }
    double amount = 0.0;
    if (!T::ConvertToDouble(typed, amount))
        return;
    // The limits are read back from the labels, so those texts must stay in a form that
    // ParseNumber understands. Amounts equal to a limit pass both tests.
    if (amount > GameUtility::ParseNumber(T::TextOf(maxText)))
    {
        ShowLimitMessage(true);
        return;
    }
    if (amount < GameUtility::ParseNumber(T::TextOf(minText)))
    {
        ShowLimitMessage(false);
        return;
    }
    SessionManager* session = SessionManager::GetInstance();
    LegacyTable parameters;
    parameters.emplace_back(LegacyKey(std::string(B::kParamBuyInCommand)), LegacyValue(std::string(B::kBuyInCommand)));
    // The amount goes out as text, as the slider or edit handler last stored it; the number parsed
    // above serves the limit checks.
    parameters.emplace_back(LegacyKey(std::string(B::kKeyChips)), LegacyValue(chosenAmountText));
    parameters.emplace_back(LegacyKey(std::string(B::kParamTableId)), LegacyValue(tableId));
    parameters.emplace_back(LegacyKey(std::string(B::kParamSessionValue)), LegacyValue(session->GetSetting(1)));
    LegacyServerClient& client = session->GetClient();
    client.SendExtensionMessage(session->ExtensionName, B::kBuyInCommand, parameters, LegacyLiterals::kJsonFormat, client.GetActiveRoomId());
    // The panel stays open behind the overlay, since Update must go on running to end the wait.
    T::Ui().ShowLoading(false, true);
}

void TableBuyInView::Cancel()
{
    namespace B = TableBuyInLiterals;
    tablebuyinview::PlayClick();
    tablebuyinview::Ui().ClosePanel(B::kPanelId, nullptr);
    if (!GlobalSettings::inputFlag)
        return;
    // The panel is closed first, then focus moves to the room's button, found by object name. If
    // it is absent or has no Button, the selection is left as it is.
    ScriptRef<OrvexEngine::GameObject> button = OrvexEngine::GameObject::Find(ScriptStringNew(B::kRoomButtonOpenDialog).Get());
    if (IsAlive(button.Get()))
        if (ScriptRef<OrvexEngine::UI::Button> control = button->GetComponent<OrvexEngine::UI::Button>(); IsAlive(control.Get()))
            control->Select();
}

void TableBuyInView::Update()
{
    namespace T = tablebuyinview;
    namespace B = TableBuyInLiterals;
    const bool shown = get_gameObject()->get_activeInHierarchy();
    if (GlobalSettings::inputFlag && shown && OtherKeyWentDown())
        if (const std::optional<std::string> selected = SelectedControlName())
        {
            OrvexEngine::Debug::Log(ScriptStringNew(selected->c_str()).Get());
            if (*selected == B::kCancelButtonName)
                Cancel();
            else if (*selected == B::kConfirmButtonName)
                Confirm();
        }
    UIManager& manager = T::Ui();
    // Activity is asked for again instead of reusing the value from above, because Cancel or
    // Confirm may have run in between.
    if (!manager.IsLoadingShown() || !get_gameObject()->get_activeInHierarchy())
        return;
    overlayTimer += OrvexEngine::Time::get_deltaTime();
    if (overlayTimer < B::kOverlaySeconds)
        return;
    // No answer: the overlay goes and the player is told; the request is not sent again.
    overlayTimer = 0.0f;
    manager.HideLoading(true);
    manager.ShowMessage(Localization::Get(B::kLoadingTimeoutMessageKey));
}

void RegisterTableBuyInViewClasses(ScriptImage* image)
{
    namespace api = OrvexEngine;
    if (ScriptClassFromName(image, "", "TableBuyInView") != nullptr)
        return;
    // The payload classes come first because PayloadBase is looked up by name as the parent of the
    // info class.
    RegisterPayloadClasses();
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* info = api::RegisterScriptClassOf<TableBuyInInfo>(image, "", "TableBuyInInfo", ScriptClassFromName(image, "", "PayloadBase"));
    AddPayloadField(info, "balance", c.doubleClass, &TableBuyInInfo::balance);
    AddPayloadField(info, "minBuyIn", c.doubleClass, &TableBuyInInfo::minBuyIn);
    AddPayloadField(info, "maxBuyIn", c.doubleClass, &TableBuyInInfo::maxBuyIn);
    AddPayloadField(info, "extra", c.doubleClass, &TableBuyInInfo::extra);
    AddPayloadField(info, "tableId", c.int32, &TableBuyInInfo::tableId);
    ScriptClass* view = api::RegisterScriptClassOf<TableBuyInView>(image, "", "TableBuyInView", ViewBehaviourClass());
    // OnShow and OnHide are registered as virtual, so that calls through the base view reach these
    // versions; the other methods are plain ones called by name.
    api::AddScriptMethod<&TableBuyInView::OnShow>(view, "OnShow", kScriptMethodVirtual);
    api::AddScriptMethod<&TableBuyInView::OnHide>(view, "OnHide", kScriptMethodVirtual);
    ScriptAddVoidMethod<TableBuyInView, &TableBuyInView::OnSliderChanged>(view, "OnSliderChanged");
    ScriptAddVoidMethod<TableBuyInView, &TableBuyInView::OnAmountEdited>(view, "OnAmountEdited");
    ScriptAddVoidMethod<TableBuyInView, &TableBuyInView::Confirm>(view, "Confirm");
    ScriptAddVoidMethod<TableBuyInView, &TableBuyInView::Cancel>(view, "Cancel");
    ScriptAddVoidMethod<TableBuyInView, &TableBuyInView::Update>(view, "Update");
}
} // namespace Game
