/*
 * Keeps a bet amount in step between a slider and a text field and sends it to the server. The
 * slider holds the amount: presets write to it, typed text is moved into it, and SendRoomCommand
 * reads it there and not from the field. SetRange lays down the limits the other methods work
 * within, and Configure ends by calling it after choosing the quick-raise buttons. OnSliderChanged
 * carries the amount back to the field as rounded text. The registration at the end exposes the
 * fields and most methods to scripts by name.
 */
#include "Game/Tables/Shared/BetPanel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Literals/TablesLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/Rooms/Room5/RoomController5Literals.h"
#include "Game/Tables/Shared/TableExits.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "ScriptApi/Core/ScriptBinding.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Game
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace BetLiterals = GameLiterals::Tables;

namespace
{
// A field that was never bound raises the script null-reference error here, before any text is
// created.
void SetText(ui::InputField* field, const std::string& text)
{
    if (field == nullptr)
        RaiseNullReferenceError();
    field->set_text(ScriptStringNew(text.c_str()).Get());
}

// Gives the methods below one place where an unbound slider turns into a script error.
ui::Slider& SliderOf(BetPanel& panel)
{
    if (!panel.slider)
        RaiseNullReferenceError();
    return *panel.slider;
}

} // namespace

std::string BetDisplayText(double amount)
{
    // nearbyint rounds halves to even in the default rounding mode; + 0.0 turns -0 into 0.
    return PlainNumberText(std::nearbyint(amount) + 0.0);
}

// Trims the ends, then requires the whole remainder to be one number. Parsing does not depend on
// the locale, so the decimal separator is a point everywhere.
double ParseBetAmount(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return 0.0;
    const size_t last = text.find_last_not_of(" \t\r\n");
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    // from_chars does not accept a leading plus sign, so it is stepped over first.
    if (*begin == '+')
        ++begin;
    double value = 0.0;
    const auto result = std::from_chars(begin, end, value);
    // The three tests catch a lone plus sign, text that is no number or is out of range, and
    // trailing characters: in 12abc the parse stops after 12, short of the end.
    if (begin == end || result.ec != std::errc() || result.ptr != end)
        RaiseFormatError("The amount '" + text + "' is not a number.");
    return value;
}

// The limits are kept twice: as doubles for the minimum and maximum presets, and in single
// precision on the slider for clamping.
void BetPanel::SetRange(double min, double max)
{
    ui::Slider& bar = SliderOf(*this);
    minimum = min;
    maximum = max;
    bar.set_minValue(float(min));
    bar.set_maxValue(float(max));
    // A range of 0 to 0 fails the first test and takes the other branch, so its slider stays
    // enabled. For 500 to 500 the slider runs from 0 to 500 and stands at 500; with equal limits
    // it would have no length to fill.
    if (bar.get_minValue() > 0.0f && min == max)
    {
        // One possible amount: a full bar that cannot move.
        bar.set_minValue(0.0f);
        bar.set_value(bar.get_maxValue());
        bar.set_interactable(false);
    }
    else
    {
        // Relies on the slider's clamping, so the limits must be set already: with 100 to 400 the
        // value becomes 100.
        bar.set_value(0.0f);
        bar.set_interactable(true);
    }
    // Written last, so this text stands even if setting the slider's value has changed the field.
    SetText(amountInput.Get(), min == 0.0 && max == 0.0 ? std::string(BetLiterals::kBetZeroAmount) : BetDisplayText(min));
}

// Negative inputs count as 0 and a maximum below the minimum is raised to it. limitPot only
// decides which buttons show; ApplyPreset works from potAmount, which is not set here.
void BetPanel::Configure(double newChips, double blind, double pot, double minRaise, double maxRaise)
{
    chips = std::max(0.0, newChips);
    stake = std::max(0.0, blind);
    limitPot = std::max(0.0, pot);
    const double low = std::max(0.0, minRaise);
    const double high = std::max(low, std::max(0.0, maxRaise));
    // With a single possible amount, or chips below the minimum raise, all four quick raises are
    // hidden.
    const bool can = chips >= low && high > low;
    const double threeStakes = 3.0 * stake;
    // A button that is unbound or destroyed is skipped, so a panel may have fewer than four.
    const auto show = [](api::GameObject* button, bool shown) {
        if (IsAlive(button))
            button->SetActive(shown);
    };
    // A pot fraction is offered when the chips cover it, it is above three stakes and it is below
    // the maximum. With stake 10, pot 100 and ample chips and maximum, 100, 75 and 50 all pass 30.
    // With pot 40 only the whole pot does, since 30 is not above 30.
    show(potOption.Get(), can && chips >= limitPot && limitPot > threeStakes && high > limitPot);
    show(threeQuarterOption.Get(), can && chips >= 0.75 * limitPot && high > 0.75 * limitPot && 0.75 * limitPot > threeStakes);
    const bool half = can && chips >= 0.5 * limitPot && 0.5 * limitPot > threeStakes && high > 0.5 * limitPot;
    show(halfPotOption.Get(), half);
    // Three stakes stands in for the half-pot button, so the two are not shown together.
    show(threeStakeOption.Get(), can && chips >= threeStakes && !half && high > threeStakes);
    SetRange(low, high);
}

// Overrides the looks Configure chose without checking chips or limits, so the later of the two
// calls decides.
void BetPanel::SetMode(ScriptString* mode)
{
    if (mode == nullptr)
        return;
    namespace TCL = GameLiterals::TableControllers;
    const std::string name = ScriptStringToUtf8(mode);
    // Pot, three quarters, half, three stakes: 1 shown, 0 hidden, -1 unchanged.
    int looks[4];
    if (name == TCL::PanelModeTurn)
        looks[0] = 0, looks[1] = 0, looks[2] = 0, looks[3] = 1;
    else if (name == TCL::PanelModeAllPot)
        looks[0] = 1, looks[1] = 1, looks[2] = 1, looks[3] = 0;
    else if (name == TCL::PanelModeUpToThreeQuarter)
        looks[0] = 0, looks[1] = 1, looks[2] = 1, looks[3] = -1;
    else if (name == TCL::PanelModeHalfOnly)
        looks[0] = 0, looks[1] = 0, looks[2] = 1, looks[3] = -1;
    else
        return;
    // The order must match that of looks, since both are read with the same index.
    api::GameObject* buttons[4] = { potOption.Get(), threeQuarterOption.Get(), halfPotOption.Get(), threeStakeOption.Get() };
    for (int i = 0; i < 4; ++i)
        if (looks[i] >= 0 && IsAlive(buttons[i]))
            buttons[i]->SetActive(looks[i] == 1);
}

void BetPanel::OnSliderChanged(float)
{
    // Only the text is rounded. With the slider at 2.5 the field shows 2, while SendRoomCommand
    // would still send 2.5.
    SetText(amountInput.Get(), BetDisplayText(double(SliderOf(*this).get_value())));
}

void BetPanel::OnAmountEdited()
{
    if (!amountInput)
        RaiseNullReferenceError();
    ui::Slider& bar = SliderOf(*this);
    const ScriptRef<ScriptString> typed = amountInput->get_text();
    // Parsed before anything is written, so a format error leaves both the field and the slider as
    // they were.
    const double value = typed ? ParseBetAmount(ScriptStringToUtf8(typed.Get())) : 0.0;
    // The limits compared are the slider's own, and their text is not rounded to a whole number.
    // An amount inside the range keeps the text exactly as typed.
    if (value > double(bar.get_maxValue()))
        SetText(amountInput.Get(), PlainNumberText(bar.get_maxValue()));
    else if (value < double(bar.get_minValue()))
        SetText(amountInput.Get(), PlainNumberText(bar.get_minValue()));
    // The unclamped value can be passed because the slider clamps it: with a maximum of 400, a
    // typed 1000000 moves it to 400.
    bar.set_value(float(value));
}

// Sets only the slider, whose limits cap the result: a pot of 5000 under a maximum of 1000 gives
// 1000. With potAmount 301, half is 150.5 and three quarters 225.75.
void BetPanel::ApplyPreset(ScriptString* name)
{
    if (name == nullptr)
        return;
    const std::string preset = ScriptStringToUtf8(name);
    ui::Slider& bar = SliderOf(*this);
    if (preset == BetLiterals::kBetPresetMinimum)
        bar.set_value(float(minimum));
    else if (preset == BetLiterals::kBetPresetMaximum)
        bar.set_value(float(maximum));
    else if (preset == BetLiterals::kBetPresetHalfPot)
        bar.set_value(float(potAmount) * 0.5f);
    else if (preset == BetLiterals::kBetPresetPot)
        bar.set_value(float(potAmount));
    else if (preset == BetLiterals::kBetPresetThreeQuarterPot)
        bar.set_value(float(potAmount * 3.0) * 0.25f);
    else if (preset == BetLiterals::kBetPresetRoomMultiple)
    {
        // Room settings are looked up for this preset alone, so the others work before a room has
        // any. A FirstHigh of 20 gives 60.
        const std::shared_ptr<RoomSettings>& room = NetworkEvents::GetInstance()->Settings;
        if (!room)
            RaiseNullReferenceError();
        bar.set_value(float(room->FirstHigh * 3.0));
    }
}

void BetPanel::SendRoomCommand()
{
    namespace F = GameLiterals::FifthRoom;
    namespace X = GameLiterals::TableExits;
    SoundController::GetInstance()->PlaySound(1, false, 0.0f);
    SessionManager* session = SessionManager::GetInstance();
    const LocalPlayerInfo& player = *PlayerRegistry::GetInstance()->GetLocalPlayer();
    // Taken from the slider, so text typed but not yet passed through OnAmountEdited is not sent.
    const double amount = double(SliderOf(*this).get_value());
    LegacyTable params;
    LegacyServerClient& client = session->GetClient();
    // The zone decides the keys, the credential and the wire format together: session key and JSON
    // here, server token and XML in the other branch.
    if (session->Zone == F::kSeatFormZone)
    {
        params.emplace_back(LegacyKey(std::string(F::kKeyAmountSeatForm)), LegacyValue(amount));
        // The seat goes out one higher than the player's number: 3 is sent as 4.
        params.emplace_back(LegacyKey(std::string(X::kKeySeat)), LegacyValue(int32_t(player.GetNumber() + 1)));
        params.emplace_back(LegacyKey(std::string(X::kKeySessionKey)), LegacyValue(session->GetSessionKey()));
        client.SendExtensionMessage(session->ExtensionName, F::kSeatFormBetCommand, params, LegacyLiterals::kJsonFormat, client.GetActiveRoomId());
    }
    else
    {
        // This form repeats the command's name inside the parameters as well as passing it to the
        // send call.
        params.emplace_back(LegacyKey(std::string(F::kKeyCommand)), LegacyValue(std::string(F::kTokenFormBetCommand)));
        params.emplace_back(LegacyKey(std::string(F::kKeyAmountTokenForm)), LegacyValue(amount));
        params.emplace_back(LegacyKey(std::string(F::kKeyFlag)), LegacyValue(std::string(F::kFlagValue)));
        params.emplace_back(LegacyKey(std::string(X::kKeyAmountText)), LegacyValue(player.amountUpdateText));
        params.emplace_back(LegacyKey(std::string(X::kKeyToken)), LegacyValue(session->GetServerToken()));
        client.SendExtensionMessage(session->ExtensionName, F::kTokenFormBetCommand, params, LegacyLiterals::kXmlFormat, client.GetActiveRoomId());
    }
    UIManager::GetInstance()->ShowLoading(false, true);
    // Hiding the panel after the send takes the confirm button away with it, so the same dialog
    // cannot be confirmed twice.
    get_gameObject()->SetActive(false);
}

// Sends nothing and leaves the range, slider and field as they are.
void BetPanel::Close()
{
    SoundController::GetInstance()->PlaySound(1, false, 0.0f);
    get_gameObject()->SetActive(false);
}

void RegisterBetPanelClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // A repeated call finds the class and returns, so the members are added once.
    if (ScriptClassFromName(image, "", "BetPanel") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* panel = api::RegisterScriptClassOf<BetPanel>(image, "", "BetPanel", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptClass* gameObject = api::ScriptClassOf<api::GameObject>();
    api::AddScriptMethod<&BetPanel::SetMode>(panel, "SetMode");
    // Each field is bound by its offset in the C++ struct, so scripts read and write the same
    // memory as the methods above. The quoted names are what scripts look up and must stay as they
    // are when a C++ member is renamed.
    ScriptAddField(panel, "amountInput", ScriptTypeOf(api::ScriptClassOf<ui::InputField>()), kScriptFieldPublic, ScriptFieldOffset(&BetPanel::amountInput));
    ScriptAddField(panel, "slider", ScriptTypeOf(api::ScriptClassOf<ui::Slider>()), kScriptFieldPublic, ScriptFieldOffset(&BetPanel::slider));
    ScriptAddField(panel, "potOption", ScriptTypeOf(gameObject), kScriptFieldPublic, ScriptFieldOffset(&BetPanel::potOption));
    ScriptAddField(panel, "halfPotOption", ScriptTypeOf(gameObject), kScriptFieldPublic, ScriptFieldOffset(&BetPanel::halfPotOption));
    ScriptAddField(panel, "threeQuarterOption", ScriptTypeOf(gameObject), kScriptFieldPublic, ScriptFieldOffset(&BetPanel::threeQuarterOption));
    ScriptAddField(panel, "threeStakeOption", ScriptTypeOf(gameObject), kScriptFieldPublic, ScriptFieldOffset(&BetPanel::threeStakeOption));
    ScriptAddField(panel, "potAmount", ScriptTypeOf(c.doubleClass), kScriptFieldPublic, ScriptFieldOffset(&BetPanel::potAmount));
    ScriptAddField(panel, "chips", ScriptTypeOf(c.doubleClass), kScriptFieldPublic, ScriptFieldOffset(&BetPanel::chips));
    ScriptAddField(panel, "stake", ScriptTypeOf(c.doubleClass), kScriptFieldPublic, ScriptFieldOffset(&BetPanel::stake));
    ScriptAddField(panel, "limitPot", ScriptTypeOf(c.doubleClass), kScriptFieldPublic, ScriptFieldOffset(&BetPanel::limitPot));
    ScriptAddField(panel, "minimum", ScriptTypeOf(c.doubleClass), kScriptFieldPublic, ScriptFieldOffset(&BetPanel::minimum));
    ScriptAddField(panel, "maximum", ScriptTypeOf(c.doubleClass), kScriptFieldPublic, ScriptFieldOffset(&BetPanel::maximum));
    api::AddScriptMethod<&BetPanel::SetRange>(panel, "SetRange");
    api::AddScriptMethod<&BetPanel::OnSliderChanged>(panel, "OnSliderChanged");
    api::AddScriptMethod<&BetPanel::OnAmountEdited>(panel, "OnAmountEdited");
    api::AddScriptMethod<&BetPanel::ApplyPreset>(panel, "ApplyPreset");
    api::AddScriptMethod<&BetPanel::Close>(panel, "Close");
    api::AddScriptMethod<&BetPanel::SendRoomCommand>(panel, "SendRoomCommand");
}
} // namespace Game
