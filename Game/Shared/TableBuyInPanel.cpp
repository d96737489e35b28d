/*
 * Runs the dialog in which a player picks how much to bring to a table. OnShow takes a limits
 * record, fills the labels, sets the slider's range and remembers the table; the slider and field
 * handlers then keep the slider, the field and chosenAmount in step. OnConfirmClicked checks the
 * typed field against the limits but passes on chosenAmount, either to the listener of a
 * TableBuyInRequest or as a message to the server. A plain record and a request differ in how the
 * lower limit is shown and checked, and OnShow settles which rules apply until the next record
 * arrives.
 */
#include "Game/Shared/TableBuyInPanel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/SharedScreensLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/Localization.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/Rooms/Room5/RoomController5.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/Application.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"

#include <algorithm>
#include <cmath>

namespace Game
{
namespace tablebuyinpanel
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace lit = GameLiterals::SharedPanels;

ScriptRef<ScriptString> Text(const std::string& text) { return ScriptStringNew(text.c_str()); }

// A null string reads as empty.
std::string TextOf(const ScriptRef<ScriptString>& text) { return text ? ScriptStringToUtf8(text.Get()) : std::string(); }

// A missing or destroyed label reads as empty text, which ShownAmount then hands to the number
// parser as it is.
std::string LabelOf(const ScriptRef<ui::Text>& label) { return api::Object::op_Implicit(label.Get()) ? TextOf(label->get_text()) : std::string(); }

void SetLabel(const ScriptRef<ui::Text>& label, const std::string& text)
{
    if (api::Object::op_Implicit(label.Get()))
        label->set_text(Text(text).Get());
}

// The scene's services: a scene without them is the null-reference error.
UIManager& Ui()
{
    // A missing manager raises the script error here, so callers can use the reference without a
    // check.
    UIManager* manager = UIManager::GetInstance();
    if (manager == nullptr)
        RaiseNullReferenceError();
    return *manager;
}

void PlayClick()
{
    SoundController* sounds = SoundController::GetInstance();
    if (sounds == nullptr)
        RaiseNullReferenceError();
    sounds->PlaySound(1, false, 0.0f);
}

// The slider's value in the field (plain digits, so the confirmation reads it back as typed).
std::string AmountText(float value) { return PlainNumberText(double(std::nearbyint(value))); }
} // namespace tablebuyinpanel

// Reads the number back out of a label that has words around it. For "Max: 1,500 chips" the number
// starts at the 1 and ends at the following blank, so "1,500" is parsed. The first digit or minus
// sign counts as the start, so a translated text must have neither of them ahead of the amount.
double ShownAmount(const std::string& label)
{
    const size_t start = label.find_first_of("-0123456789");
    // A label with no digit and no minus sign goes to the parser whole.
    if (start == std::string::npos)
        return GameUtility::ParseNumber(label);
    // Dots and commas count as part of the number once it has begun, including one that directly
    // follows the last digit. With nothing after the number, the rest of the label is taken.
    const size_t end = label.find_first_not_of("-0123456789.,", start);
    return GameUtility::ParseNumber(label.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

// Makes the record that opens the panel with a listener of its own. The inherited fields carry
// other names than the parameters: lowerLimit goes into stack, sliderMinimum into upper, maximum
// into roomValue and tableId into seat. OnShow reads them back by the same mapping, so both places
// have to change together. A minimum above zero replaces the lower limit in the confirmation
// check.
ScriptRef<TableBuyInRequest> TableBuyInRequest::New(double balance, double lowerLimit, double sliderMinimum, double maximum, int32_t tableId,
                                                    std::function<void(double)> confirmed, double minimum)
{
    // The class has to be registered before an object of it can be created.
    RegisterTableBuyInPanelClass();
    ScriptRef<TableBuyInRequest> request = tablebuyinpanel::api::NewScriptObject<TableBuyInRequest>();
    request->balance = balance;
    request->stack = lowerLimit;
    request->upper = sliderMinimum;
    request->roomValue = maximum;
    request->lower = 0.0;
    request->seat = tableId;
    request->confirmed = std::move(confirmed);
    request->minimum = minimum;
    return request;
}

// Registered as the script constructor. The table id -1 stands for no table, and OnConfirmClicked
// refuses to go on until OnShow has stored another one.
void TableBuyInPanel::Construct()
{
    tableId = -1;
    requested = false;
    requestLowerLimit = 0.0;
    requestMinimum = 0.0;
}

void TableBuyInPanel::OnShow(ScriptObject* data)
{
    namespace T = tablebuyinpanel;
    ViewBehaviour::OnShow(data);
    if (T::api::Object::op_Implicit(panelRoot.Get()))
        panelRoot->SetActive(true);
    // Without a record the panel appears with the labels, limits, table and listener it had
    // before.
    if (data == nullptr)
        return;
    // The cast further down is unchecked, so an object of another class has to be turned away
    // here. A TableBuyInRequest passes because its class derives from BuyInLimitsArgs.
    if (!ScriptClassIsSubclassOf(data->m_Class, T::api::ScriptClassOf<BuyInLimitsArgs>(), false))
        RaiseInvalidCastError("Specified cast is not valid.");
    // The card tables fill the record in the order balance, lower limit, slider minimum, maximum,
    // a carried amount and the table's id.
    const auto* args = static_cast<const BuyInLimitsArgs*>(data);
    const double balance = args->balance;
    const double lowerLimit = args->stack;
    const double sliderMinimum = args->upper;
    const double maximum = args->roomValue;
    // The balance label is for display, but OnConfirmClicked reads the maximum back from its label
    // with ShownAmount, so that text has to keep the number in a form the parser can read.
    T::SetLabel(balanceText, FormatComposite(Localization::Get(T::lit::kBalanceFormatKey), { GameUtility::FormatNumber(balance) }));
    T::SetLabel(maximumText, FormatComposite(Localization::Get(T::lit::kMaximumFormatKey), { GameUtility::FormatNumber(maximum) }));
    const auto* request = ScriptClassIsSubclassOf(data->m_Class, T::api::ScriptClassOf<TableBuyInRequest>(), false)
                              ? static_cast<const TableBuyInRequest*>(data)
                              : nullptr;
    // Selects the lower limit rule for the confirmation. It is set afresh for each record, so a
    // plain record after a request returns to the plain rule.
    requested = request != nullptr;
    requestLowerLimit = lowerLimit;
    // Zero stands for no minimum, and a negative one is stored as zero too.
    requestMinimum = request != nullptr && request->minimum > 0.0 ? request->minimum : 0.0;
    // For a plain record this label is also the source of the limit, as the confirmation parses it
    // again. A request keeps its limits in fields, so its label may hold a whole phrase or be
    // empty.
    if (request == nullptr)
        T::SetLabel(lowerLimitText, GameUtility::FormatNumber(lowerLimit));
    else
        T::SetLabel(lowerLimitText, requestMinimum > 0.0
                                        ? FormatComposite(Localization::Get(T::lit::kMinimumFormatKey), { GameUtility::FormatNumber(requestMinimum) })
                                        : std::string());
    if (T::api::Object::op_Implicit(amountSlider.Get()))
    {
        amountSlider->set_minValue(float(sliderMinimum));
        // The slider ends at what the player can pay: a balance of 300 under a maximum of 1000
        // gives an upper end of 300.
        amountSlider->set_maxValue(float(std::min(balance, maximum)));
        // Puts the handle at the lower end of the new range, so that a position from an earlier
        // showing does not carry over.
        amountSlider->set_normalizedValue(0.0f);
        const float minimum = amountSlider->get_minValue();
        if (T::api::Object::op_Implicit(amountInput.Get()))
            amountInput->set_text(T::Text(T::AmountText(minimum)).Get());
        // Set here as well as in the handlers, so a confirmation without any edit has an amount to
        // send. It is made from the unrounded slider value, while the field shows a whole number.
        chosenAmount = T::Text(PlainNumberText(minimum));
    }
    tableId = args->seat;
    // A plain record clears the listener; otherwise the one from an earlier request would receive
    // this table's amount.
    confirmed = request != nullptr ? request->confirmed : nullptr;
}

// The root is hidden before the loading cover is taken down, since a missing UIManager raises an
// error in the last step. The cover is the one OnConfirmClicked puts up.
void TableBuyInPanel::OnHide(ScriptObject* data)
{
    ViewBehaviour::OnHide(data);
    if (tablebuyinpanel::api::Object::op_Implicit(panelRoot.Get()))
        panelRoot->SetActive(false);
    tablebuyinpanel::Ui().HideLoading(true);
}

// Snaps the handle to hundredths of the range and copies the resulting value to the field and to
// chosenAmount. With a range of 100 to 1100, a position of 0.4567 becomes 0.46 and the amount 560.
void TableBuyInPanel::OnSliderChanged()
{
    namespace T = tablebuyinpanel;
    if (!T::api::Object::op_Implicit(amountSlider.Get()))
        return;
    const float position = amountSlider->get_normalizedValue();
    // Position zero already lies on a step and needs no rounding.
    if (position > 0.0f)
        amountSlider->set_normalizedValue(std::round(position * 100.0f) / 100.0f);
    // Read after the snap, so the field and chosenAmount get the stepped value and not the raw
    // one.
    const float value = amountSlider->get_value();
    if (T::api::Object::op_Implicit(amountInput.Get()))
        amountInput->set_text(T::Text(T::AmountText(value)).Get());
    chosenAmount = T::Text(PlainNumberText(value));
}

// Takes a typed amount over into the slider and chosenAmount. An amount above the slider's end is
// lowered to it, so 2500 with an end of 1000 becomes 1000. One that is too low is kept as typed,
// and OnConfirmClicked judges it later.
void TableBuyInPanel::OnAmountEdited()
{
    namespace T = tablebuyinpanel;
    if (!T::api::Object::op_Implicit(amountInput.Get()) || !T::api::Object::op_Implicit(amountSlider.Get()))
        return;
    double amount = GameUtility::ParseNumber(T::TextOf(amountInput->get_text()));
    const double upper = amountSlider->get_maxValue();
    if (amount > upper)
        amount = upper;
    // The slider is set first and the field and chosenAmount after it. If the change runs
    // OnSliderChanged, its stepped value is overwritten by the amount that was typed.
    amountSlider->set_value(float(amount));
    amountInput->set_text(T::Text(GameUtility::FormatNumber(amount)).Get());
    chosenAmount = T::Text(PlainNumberText(amount));
}

// Runs its checks in a fixed order: a table is known, the field is not blank, the amount is a
// finite number within the maximum, and it clears the lower limit. The first failure ends the
// call, with a message or, for the missing table, a log entry.
void TableBuyInPanel::OnConfirmClicked()
{
    namespace T = tablebuyinpanel;
    T::PlayClick();
    if (tableId == -1)
    {
        T::api::Debug::LogError(T::Text(T::lit::kNoTableError).Get());
        return;
    }
    UIManager* manager = &T::Ui();
    // A missing field counts as an empty one and leads to the same message.
    const std::string typed = T::api::Object::op_Implicit(amountInput.Get()) ? T::TextOf(amountInput->get_text()) : std::string();
    if (TrimBlanks(typed).empty())
    {
        manager->ShowMessage(Localization::Get(T::lit::kEmptyAmountKey));
        return;
    }
    const double amount = GameUtility::ParseNumber(typed);
    // The finite test is needed for a value that is not a number, because comparing it with the
    // maximum would give false and let it through.
    if (!std::isfinite(amount) || amount > ShownAmount(T::LabelOf(maximumText)))
    {
        manager->ShowMessageWithCallback(FormatComposite(Localization::Get(T::lit::kAboveMaximumKey), {}),
                                         [self = ScriptRef<TableBuyInPanel>(this)] { return self->AcceptMessage(); });
        return;
    }
    // A request's line names its minimum, or nothing: its limits are checked as it opened with
    // them, the minimum itself taken.
    bool belowLower = false;
    // A plain limit must be exceeded: with 100 on the label, 100 is refused and 101 passes. A
    // request with a minimum of 100 accepts 100 itself, and one without a minimum has to exceed
    // requestLowerLimit. The negated form also refuses when the limit read from the label is not a
    // number.
    if (!requested)
        belowLower = !(amount > ShownAmount(T::LabelOf(lowerLimitText)));
    else if (requestMinimum > 0.0)
        belowLower = amount < requestMinimum;
    else
        belowLower = !(amount > requestLowerLimit);
    if (belowLower)
    {
        manager->ShowMessage(Localization::Get(T::lit::kBelowLowerLimitKey));
        return;
    }
    if (confirmed)
    {
        // The amount passed on comes from chosenAmount; the field's text served for the checks.
        // Both handlers and OnShow therefore have to write the two together.
        const double chosen = GameUtility::ParseNumber(T::TextOf(chosenAmount));
        // Put up before the listener runs, so a listener that hides this panel also takes the
        // cover down through OnHide.
        manager->ShowLoading(false, true);
        // The listener may show the panel again with another record, which replaces confirmed, so
        // a copy is called and not the member itself.
        std::function<void(double)> listener = confirmed;
        listener(chosen);
        return;
    }
    SessionManager* session = SessionManager::GetInstance();
    LegacyTable params;
    params.emplace_back(LegacyKey(std::string(T::lit::kCommandKey)), LegacyValue(std::string(T::lit::kBuyInCommand)));
    // The amount travels as text, just as chosenAmount holds it, while the table id is sent as a
    // number.
    params.emplace_back(LegacyKey(std::string(T::lit::kAmountKey)), LegacyValue(T::TextOf(chosenAmount)));
    params.emplace_back(LegacyKey(std::string(T::lit::kTableKey)), LegacyValue(tableId));
    params.emplace_back(LegacyKey(std::string(T::lit::kSessionKey)), LegacyValue(session->GetSetting(T::lit::kSessionSetting)));
    // The message goes out when the active scene has the expected name; in another scene nothing
    // is sent.
    const std::string scene = T::TextOf(T::api::SceneManager::GetActiveScene().get_name());
    if (scene == T::lit::kSendScene)
        session->GetClient().SendExtensionMessage(session->ExtensionName, T::lit::kBuyInCommand, params, LegacyLiterals::kXmlFormat);
    manager->ShowLoading(false, true);
}

void TableBuyInPanel::OnCloseClicked()
{
    tablebuyinpanel::PlayClick();
    tablebuyinpanel::Ui().ClosePanel(kTableBuyInPanelId, nullptr);
}

void RegisterTableBuyInPanelClass()
{
    namespace T = tablebuyinpanel;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // The panel's class serves as the mark that everything here is done, so TableBuyInRequest::New
    // can call this each time.
    if (ScriptClassFromName(image, "", "TableBuyInPanel") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* panel = T::api::RegisterScriptClassOf<TableBuyInPanel>(image, "", "TableBuyInPanel", ViewBehaviourClass());
    // The panel's class exists by now, so if this call leads back here, the check above ends it.
    RegisterRoomController5Classes();
    // The base class given here is what lets OnShow accept a request where it expects limits, and
    // tell the two apart.
    T::api::RegisterScriptClassOf<TableBuyInRequest>(image, "", "TableBuyInRequest", T::api::ScriptClassOf<BuyInLimitsArgs>());
    ScriptClass* text = T::api::ScriptClassOf<T::ui::Text>();
    ScriptAddField(panel, "balanceText", ScriptTypeOf(text), kScriptFieldPublic, ScriptFieldOffset(&TableBuyInPanel::balanceText));
    ScriptAddField(panel, "lowerLimitText", ScriptTypeOf(text), kScriptFieldPublic, ScriptFieldOffset(&TableBuyInPanel::lowerLimitText));
    ScriptAddField(panel, "maximumText", ScriptTypeOf(text), kScriptFieldPublic, ScriptFieldOffset(&TableBuyInPanel::maximumText));
    ScriptAddField(panel, "amountInput", ScriptTypeOf(T::api::ScriptClassOf<T::ui::InputField>()), kScriptFieldPublic,
                   ScriptFieldOffset(&TableBuyInPanel::amountInput));
    ScriptAddField(panel, "panelRoot", ScriptTypeOf(T::api::ScriptClassOf<T::api::GameObject>()), kScriptFieldPublic,
                   ScriptFieldOffset(&TableBuyInPanel::panelRoot));
    ScriptAddField(panel, "amountSlider", ScriptTypeOf(T::api::ScriptClassOf<T::ui::Slider>()), kScriptFieldPublic,
                   ScriptFieldOffset(&TableBuyInPanel::amountSlider));
    // The table and the chosen amount belong to one showing, so they are marked as not serialized
    // and stay out of the saved scene data.
    ScriptAddField(panel, "tableId", ScriptTypeOf(c.int32), kScriptFieldPrivate | kScriptFieldNotSerialized, ScriptFieldOffset(&TableBuyInPanel::tableId));
    ScriptAddField(panel, "chosenAmount", ScriptTypeOf(c.string), kScriptFieldPrivate | kScriptFieldNotSerialized,
                   ScriptFieldOffset(&TableBuyInPanel::chosenAmount));
    ScriptAddVoidMethod<TableBuyInPanel, &TableBuyInPanel::Construct>(panel, ".ctor");
    // Registered as virtual, because both are called through the base view, whose own version each
    // of them runs first.
    T::api::AddScriptMethod<&TableBuyInPanel::OnShow>(panel, "OnShow", kScriptMethodVirtual);
    T::api::AddScriptMethod<&TableBuyInPanel::OnHide>(panel, "OnHide", kScriptMethodVirtual);
    ScriptAddVoidMethod<TableBuyInPanel, &TableBuyInPanel::OnSliderChanged>(panel, "OnSliderChanged");
    ScriptAddVoidMethod<TableBuyInPanel, &TableBuyInPanel::OnAmountEdited>(panel, "OnAmountEdited");
    ScriptAddVoidMethod<TableBuyInPanel, &TableBuyInPanel::OnConfirmClicked>(panel, "OnConfirmClicked");
    ScriptAddVoidMethod<TableBuyInPanel, &TableBuyInPanel::OnCloseClicked>(panel, "OnCloseClicked");
    T::api::AddScriptMethod<&TableBuyInPanel::AcceptMessage>(panel, "AcceptMessage");
}
} // namespace Game
