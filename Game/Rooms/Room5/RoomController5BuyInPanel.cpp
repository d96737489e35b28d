/*
 * Fills the buy-in panel from a BuyInRequest, keeps slider and amount field in step, and turns a
 * confirmed amount into one sit request to the server. OnShow puts the limits into the labels and
 * the seat into seatIndex, and Confirm later reads both back, so the panel has to be shown with
 * data before it can send. Sending raises the UI manager's loading overlay, and the overlay
 * together with waitTimer drives the time-out that Update checks each frame. Keyboard activation
 * ends in the same Confirm and Cancel. Registration at the end exposes the fields and methods to
 * the script runtime by name.
 */
#include "Game/Rooms/Room5/RoomController5BuyInPanel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Home/RoomCreationAnswer.h"
#include "Game/Literals/TablesLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/Rooms/Room5/RoomController5.h"
#include "Game/Rooms/Room5/RoomController5Literals.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Input/Time.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"

#include <cmath>

namespace Game
{
namespace room5buyinpanel
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace FR = GameLiterals::FifthRoom;

ScriptRef<ScriptString> Text(const std::string& text) { return ScriptStringNew(text.c_str()); }
std::string TextOf(const ScriptRef<ScriptString>& text) { return text ? ScriptStringToUtf8(text.Get()) : std::string(); }
// A label that is unset or destroyed reads as an empty text, the same as a label with no text.
std::string Shown(const ScriptRef<ui::Text>& label) { return IsAlive(label.Get()) ? TextOf(label->get_text()) : std::string(); }
// A label that is not wired up is skipped, so a panel without one of its texts still opens.
void Put(const ScriptRef<ui::Text>& label, const std::string& text)
{
    if (IsAlive(label.Get()))
        label->set_text(Text(text).Get());
}
// For paths that cannot go on without the manager: a missing one becomes the script null-reference
// error. WatchRequestTimeout asks for the instance itself, because there a missing manager only
// means there is nothing to wait for.
UIManager& Ui()
{
    UIManager* manager = UIManager::GetInstance();
    if (manager == nullptr)
        RaiseNullReferenceError();
    return *manager;
}
void Click()
{
    if (SoundController* sounds = SoundController::GetInstance())
        sounds->PlaySound(1, false, 0.0f);
}
} // namespace room5buyinpanel

// Registered as the script constructor. The -1 is what Confirm tests for, so it must stay outside
// the range of real seat indexes, which start at 0.
void Room5BuyInPanel::Construct()
{
    seatIndex = -1;
    waitTimer = 0.0f;
}

void Room5BuyInPanel::OnInit()
{
    ViewBehaviour::OnInit();
    TurnOffKeyboardNavigation();
}

// The seat, the limits and the amount change only when data is given; with null data the values of
// the previous opening stay and Confirm would use them.
void Room5BuyInPanel::OnShow(ScriptObject* data)
{
    namespace B = room5buyinpanel;
    ViewBehaviour::OnShow(data);
    if (IsAlive(panelRoot.Get()))
        panelRoot->SetActive(true);
    if (data != nullptr)
    {
        // The static_cast below checks nothing by itself, so the class has to be tested before any
        // field is read.
        if (!ScriptClassIsSubclassOf(data->m_Class, B::api::ScriptClassOf<BuyInRequest>(), false))
            RaiseInvalidCastError("Specified cast is not valid.");
        const auto* info = static_cast<const BuyInRequest*>(data);
        B::Put(balanceText, GameUtility::FormatNumber(info->balance));
        B::Put(minimumText, GameUtility::FormatNumber(info->first));
        B::Put(maximumText, GameUtility::FormatNumber(info->second));
        if (IsAlive(amountSlider.Get()))
        {
            // Both limits go in before the position, because position 0 is translated through
            // them: with 100 to 500 it becomes 100, and the amount field then reads "100".
            amountSlider->set_minValue(float(info->first));
            amountSlider->set_maxValue(float(info->second));
            amountSlider->set_normalizedValue(0.0f);
            if (IsAlive(amountInput.Get()))
                amountInput->set_text(B::Text(PlainNumberText(amountSlider->get_minValue())).Get());
        }
        seatIndex = info->seat;
    }
    // Waiting time left from an earlier opening must not shorten the next wait.
    waitTimer = 0.0f;
    if (GlobalSettings::inputFlag && IsAlive(focusTarget.Get()))
        focusTarget->Select();
}

// Closing also takes the loading overlay down, so a panel that closes while its request is pending
// does not leave the screen covered. The overlay comes last because Ui() raises an error without a
// manager, and by then the panel's own state is already reset.
void Room5BuyInPanel::OnHide(ScriptObject* data)
{
    ViewBehaviour::OnHide(data);
    waitTimer = 0.0f;
    if (IsAlive(panelRoot.Get()))
        panelRoot->SetActive(false);
    room5buyinpanel::Ui().HideLoading(true);
}

// Snaps the slider to a hundredth of its range and copies the resulting amount to the field. With
// limits 100 to 500 a step is 4: position 0.123 becomes 0.12 and the amount 148. An amount between
// steps, such as 250, can only be typed. A snapped position rounds to itself, so a further change
// notice would not move it again.
void Room5BuyInPanel::OnSliderChanged()
{
    if (!IsAlive(amountSlider.Get()))
        return;
    const float position = amountSlider->get_normalizedValue();
    if (position > 0.0f)
        amountSlider->set_normalizedValue(std::round(position * 100.0f) / 100.0f);
    if (IsAlive(amountInput.Get()))
        amountInput->set_text(room5buyinpanel::Text(PlainNumberText(amountSlider->get_value())).Get());
}

// Checks in a fixed order, seat, empty text, then number and range, and returns at the first
// failure, so nothing is sent and no overlay appears unless all of them pass.
void Room5BuyInPanel::Confirm()
{
    namespace B = room5buyinpanel;
    B::Click();
    if (seatIndex == -1)
    {
        B::api::Debug::LogError(B::Text(B::FR::kBuyInNoSeatLog).Get());
        return;
    }
    UIManager& manager = B::Ui();
    // The popup can outlast this call, so the callback holds its own reference and tests that the
    // panel is still alive before touching it.
    ScriptRef<Room5BuyInPanel> self(this);
    auto refocus = [self] { return !IsAlive(self.Get()) || self->RefocusAfterPopup(); };
    // Blanks are cut first, so a text of blanks only gets the empty message rather than the range
    // message, while " 250 " counts as 250.
    const std::string typed = IsAlive(amountInput.Get()) ? TrimBlanks(B::TextOf(amountInput->get_text())) : std::string();
    if (typed.empty())
    {
        manager.ShowMessageWithCallback(Localization::Get(B::FR::kBuyInEmptyKey), refocus);
        return;
    }
    // A text that is no number is out of range like one past the limits.
    const std::optional<double> amount = ParseDecimalDouble(typed);
    // The limits are parsed back from the labels, so whatever format OnShow writes there must stay
    // readable for ParseNumber.
    const std::string maximum = B::Shown(maximumText), minimum = B::Shown(minimumText);
    if (!amount || *amount > GameUtility::ParseNumber(maximum) || *amount < GameUtility::ParseNumber(minimum))
    {
        // The maximum is argument {0} and the minimum {1}; a translated text has to use them in
        // that sense, as in "Between {1} and {0}".
        manager.ShowMessageWithCallback(FormatComposite(Localization::Get(B::FR::kBuyInRangeKey), { maximum, minimum }), refocus);
        return;
    }
    SessionManager* session = SessionManager::GetInstance();
    LegacyTable params;
    params.emplace_back(LegacyKey(std::string(B::FR::kKeyBuyInAmount)), LegacyValue(*amount));
    params.emplace_back(LegacyKey(std::string(GameLiterals::TableExits::kKeyName)),
                        LegacyValue(PlayerRegistry::GetInstance()->GetLocalPlayer()->GetName()));
    // seatIndex counts from 0 and the server's seats from 1, so index 1 goes out as seat 2.
    params.emplace_back(LegacyKey(std::string(GameLiterals::TableExits::kKeySeat)), LegacyValue(seatIndex + 1));
    session->GetClient().SendExtensionMessage(session->ExtensionName, B::FR::kSitCommand, params, LegacyLiterals::kJsonFormat);
    // The visible overlay is what makes WatchRequestTimeout start counting.
    manager.ShowLoading(false, true);
}

// In navigation mode the selection has to move out of the closed panel, so it goes to a control
// found by object name; if there is none, the selection is left as it is.
void Room5BuyInPanel::Cancel()
{
    namespace B = room5buyinpanel;
    B::Click();
    B::Ui().ClosePanel(B::FR::kBuyInPanel, nullptr);
    if (!GlobalSettings::inputFlag)
        return;
    ScriptRef<B::api::GameObject> focus = B::api::GameObject::Find(B::Text(B::FR::kBuyInCancelFocus).Get());
    if (IsAlive(focus.Get()))
        if (ScriptRef<B::ui::Selectable> control = focus->GetComponent<B::ui::Selectable>(); IsAlive(control.Get()))
            control->Select();
}

void Room5BuyInPanel::Update()
{
    PollNavigationKeys();
    WatchRequestTimeout(OrvexEngine::Time::get_deltaTime());
}

void Room5BuyInPanel::PollNavigationKeys()
{
    if (GlobalSettings::inputFlag && get_gameObject()->get_activeSelf() && OtherKeyWentDown())
        OnKeyPressed();
}

// Time adds up only while the overlay is visible and the panel's object is active; otherwise the
// timer keeps its value. It does not matter who raised the overlay. Reaching the limit exactly
// already ends the wait: 2.5 s and 2.4 s give 4.9 s and go on waiting, another 0.1 s ends it.
void Room5BuyInPanel::WatchRequestTimeout(float deltaTime)
{
    namespace B = room5buyinpanel;
    UIManager* manager = UIManager::GetInstance();
    if (manager == nullptr || !manager->IsLoadingShown() || !get_gameObject()->get_activeSelf())
        return;
    waitTimer += deltaTime;
    if (waitTimer < B::FR::kBuyInTimeoutSeconds)
        return;
    // The reset gives a second attempt the full time again. Only the overlay is removed; no
    // message withdraws the request from the server.
    waitTimer = 0.0f;
    manager->HideLoading(true);
    manager->ShowMessage(Localization::Get(B::FR::kBuyInTimeoutKey));
}

// Acts on the name of the selected object, so renaming a button in the scene without changing its
// literal leaves it deaf to keys.
void Room5BuyInPanel::OnKeyPressed()
{
    namespace B = room5buyinpanel;
    const std::optional<std::string> selected = SelectedControlName();
    if (!selected)
        return;
    B::api::Debug::Log(B::Text(*selected).Get());
    if (*selected == B::FR::kBuyInCloseButton)
        Cancel();
    else if (*selected == B::FR::kBuyInConfirmButton)
        Confirm();
}

// Answers true whether or not there was a control to select, matching the callback's answer for a
// panel that is gone.
bool Room5BuyInPanel::RefocusAfterPopup()
{
    if (IsAlive(focusTarget.Get()))
        focusTarget->Select();
    return true;
}

// May be called repeatedly: the lookup by name returns early once the class exists, so fields and
// methods are added a single time.
void RegisterRoom5BuyInPanelClass()
{
    namespace B = room5buyinpanel;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "Room5BuyInPanel") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* panel = B::api::RegisterScriptClassOf<Room5BuyInPanel>(image, "", "Room5BuyInPanel", ViewBehaviourClass());
    ScriptClass* text = B::api::ScriptClassOf<B::ui::Text>();
    ScriptAddField(panel, "balanceText", ScriptTypeOf(text), kScriptFieldPublic, ScriptFieldOffset(&Room5BuyInPanel::balanceText));
    ScriptAddField(panel, "minimumText", ScriptTypeOf(text), kScriptFieldPublic, ScriptFieldOffset(&Room5BuyInPanel::minimumText));
    ScriptAddField(panel, "maximumText", ScriptTypeOf(text), kScriptFieldPublic, ScriptFieldOffset(&Room5BuyInPanel::maximumText));
    ScriptAddField(panel, "amountInput", ScriptTypeOf(B::api::ScriptClassOf<B::ui::InputField>()), kScriptFieldPublic,
                   ScriptFieldOffset(&Room5BuyInPanel::amountInput));
    ScriptAddField(panel, "panelRoot", ScriptTypeOf(B::api::ScriptClassOf<B::api::GameObject>()), kScriptFieldPublic,
                   ScriptFieldOffset(&Room5BuyInPanel::panelRoot));
    ScriptAddField(panel, "focusTarget", ScriptTypeOf(B::api::ScriptClassOf<B::ui::Selectable>()), kScriptFieldPublic,
                   ScriptFieldOffset(&Room5BuyInPanel::focusTarget));
    ScriptAddField(panel, "amountSlider", ScriptTypeOf(B::api::ScriptClassOf<B::ui::Slider>()), kScriptFieldPublic,
                   ScriptFieldOffset(&Room5BuyInPanel::amountSlider));
    // Runtime state that Construct and OnShow set, hence private and not serialized, unlike the
    // public references above.
    ScriptAddField(panel, "seatIndex", ScriptTypeOf(c.int32), kScriptFieldPrivate | kScriptFieldNotSerialized, ScriptFieldOffset(&Room5BuyInPanel::seatIndex));
    ScriptAddField(panel, "waitTimer", ScriptTypeOf(c.single), kScriptFieldPrivate | kScriptFieldNotSerialized, ScriptFieldOffset(&Room5BuyInPanel::waitTimer));
    ScriptAddVoidMethod<Room5BuyInPanel, &Room5BuyInPanel::Construct>(panel, ".ctor");
    // These three are virtual because they override the ViewBehaviour methods of the same names.
    B::api::AddScriptMethod<&Room5BuyInPanel::OnInit>(panel, "OnInit", kScriptMethodVirtual);
    B::api::AddScriptMethod<&Room5BuyInPanel::OnShow>(panel, "OnShow", kScriptMethodVirtual);
    B::api::AddScriptMethod<&Room5BuyInPanel::OnHide>(panel, "OnHide", kScriptMethodVirtual);
    ScriptAddVoidMethod<Room5BuyInPanel, &Room5BuyInPanel::OnSliderChanged>(panel, "OnSliderChanged");
    ScriptAddVoidMethod<Room5BuyInPanel, &Room5BuyInPanel::Confirm>(panel, "Confirm");
    ScriptAddVoidMethod<Room5BuyInPanel, &Room5BuyInPanel::Cancel>(panel, "Cancel");
    ScriptAddVoidMethod<Room5BuyInPanel, &Room5BuyInPanel::Update>(panel, "Update");
}
} // namespace Game
