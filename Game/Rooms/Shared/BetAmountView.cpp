/*
 * Collects a bet amount and sends it to the room. The buttons change `amount` and redraw the
 * figure; Confirm and RepeatLast then pass through CheckAndSendNewer, which refuses the bet, sends
 * it over the newer client or leaves it to SendOlder. The name of the active scene picks the limit
 * check, the client and the extra side amount. `GlobalSettings::lastBetAmount` links the views:
 * Confirm writes it, and RepeatLast reads it when `repeatSource` is null.
 * RegisterBetAmountViewClass makes the class, its fields and its methods known to the script
 * runtime by name.
 */
#include "Game/Rooms/Shared/BetAmountView.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Network/PendingCalls.h"
#include "Game/Rooms/Room1/RoomController1Parts.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Game/Rooms/Shared/RoomSteps.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LoginFlow.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ServerClient/Data/TypedObject.h"

namespace Game
{
namespace betamountview
{
namespace C = roomcontroller1;
namespace B = BetViewLiterals;
namespace R3 = Room3Literals;

// The newer client's bet of the first room: the amount and the local seat's place in the
// room's seat order.
struct NewerBetRequest : RequestMessage
{
    NewerBetRequest(double bet, int32_t position) : RequestMessage(B::kNewerBetKind), amount(bet), seat(position) {}
    double amount;
    int32_t seat;

protected:
    void WriteParameters(TypedObject& data) override
    {
        // The amount goes out as a double and the seat as an int, each under its own key.
        data.PutDouble(B::kNewerBetAmountKey, amount);
        data.PutInt(B::kNewerBetSeatKey, seat);
    }
};

// Read afresh on each call, so the checks follow whichever scene is active at that moment.
std::string SceneName() { return C::TextOf(ActiveSceneName()); }

// A limit of 10000 becomes "10K": it is divided by 1000, formatted, then given the suffix.
std::string Thousands(double limit) { return GameUtility::FormatNumber(limit / 1000.0) + B::kThousandsSuffix; }
} // namespace betamountview

BetAmountView::LimitCheck BetAmountView::ConfirmLimits(const std::string& scene)
{
    namespace B = BetViewLiterals;
    // kBetSceneE is not in this list, so a bet confirmed there goes out unchecked.
    for (const char* checked : { B::kBetSceneA, B::kBetSceneB, B::kBetSceneC, B::kBetSceneD })
        if (scene == checked)
            return LimitCheck::RoomSettings;
    return LimitCheck::None;
}

BetAmountView::LimitCheck BetAmountView::RepeatLimits(const std::string& scene)
{
    // Only the repeat adds kBetSceneE to the checked scenes. With limits of 10000 to 200000, 5000
    // can be confirmed there but not repeated.
    return scene == BetViewLiterals::kBetSceneE ? LimitCheck::RoomSettings : ConfirmLimits(scene);
}

void BetAmountView::OnInit()
{
    ViewBehaviour::OnInit();
    TurnOffKeyboardNavigation();
}

void BetAmountView::OnShow(ScriptObject* data)
{
    namespace C = roomcontroller1;
    ViewBehaviour::OnShow(data);
    // The amount is reset here and not in OnHide, and before ShowAmount, so that the figure never
    // opens on the previous entry.
    amount = 0.0;
    C::Show(viewRoot.Get(), true);
    ShowAmount();
    if (GlobalSettings::inputFlag)
        C::Need(firstControl)->Select();
}

void BetAmountView::OnHide(ScriptObject* data)
{
    ViewBehaviour::OnHide(data);
    roomcontroller1::Show(viewRoot.Get(), false);
    // Both ways of sending leave the loading overlay up, and in this class only this hook takes it
    // down.
    roomcontroller1::Ui().HideLoading(true);
}

void BetAmountView::Update()
{
    // The arrows, Menu, Return and Escape are the navigation's; any other key only names the
    // selected control in the log.
    if (!GlobalSettings::inputFlag || !get_gameObject()->get_activeSelf() || !OtherKeyWentDown())
        return;
    // With no control selected there is no name, and nothing is logged.
    if (const std::optional<std::string> name = SelectedControlName())
        roomcontroller1::LogPlain(BetViewLiterals::kKeyLog + *name);
}

void BetAmountView::AddAmount(int32_t units)
{
    // No limit is applied while adding; the range is tested only when the bet is about to be sent.
    amount += units;
    ShowAmount();
}

void BetAmountView::ShowAmount()
{
    // The zero text depends on the sum: a standing bet of 2000 with nothing added still shows
    // 2,000.
    const double shown = standing + amount;
    roomcontroller1::SetText(amountText.Get(), shown == 0.0 ? std::string(Room3Literals::kZeroAmountText) : GameUtility::FormatNumber(shown));
}

void BetAmountView::Clear()
{
    roomcontroller1::PlaySound(Room3Literals::kClickSound);
    // Only the added part is dropped. With 2000 standing and 500 added, the figure goes from 2,500
    // back to 2,000.
    amount = 0.0;
    ShowAmount();
}

void BetAmountView::Close()
{
    roomcontroller1::PlaySound(Room3Literals::kClickSound);
    ScriptRef<UIPanel> panel = get_gameObject()->GetComponent<UIPanel>();
    if (IsAlive(panel.Get()))
        UIManager::GetInstance()->ClosePanel(panel->panelId, nullptr);
}

// Runs the limit check first, then chooses the client. Stop means nothing was sent, SentNewer that
// the bet is already out, and SendOlder that the caller still has to send it.
BetAmountView::Step BetAmountView::CheckAndSendNewer(LimitCheck limits)
{
    namespace C = roomcontroller1;
    namespace V = betamountview;
    if (limits == LimitCheck::RoomSettings)
    {
        // Until the room's settings arrive nothing is sent.
        const std::shared_ptr<RoomSettings> settings = NetworkEvents::GetInstance()->Settings;
        if (!settings)
            return Step::Stop;
        // Both bounds are allowed amounts: with limits of 10000 to 200000, 10000 passes and 5000
        // is refused. The standing bet is not counted, only the amount being added.
        if (amount < settings->FirstLow || amount > settings->FirstHigh)
        {
            // The high limit is argument {0} and the low one {1}, so the localized text must place
            // them in that order.
            C::Ui().ShowMessage(roomsteps::FormatWith(Localization::Get(Room3Literals::kBetLimitMessageKey),
                                                      { V::Thousands(settings->FirstHigh), V::Thousands(settings->FirstLow) }));
            return Step::Stop;
        }
    }
    // The newer client needs both the first room's scene and that room's flag; every other
    // combination falls back to the older client.
    if (V::SceneName() != BetViewLiterals::kBetSceneD || !RoomController1::UseNewerClient)
        return Step::SendOlder;
    LoginFlow* flow = LoginFlow::FindInstance();
    if (flow == nullptr)
        RaiseNullReferenceError();
    // The local number is raised by one before it is mapped to the server's seat, so number 4 goes
    // in as 5.
    V::NewerBetRequest request(amount, RoomController1::ToServerSeat(C::Local()->GetNumber() + 1));
    flow->SendNamedCommand(BetViewLiterals::kNewerBetCommand, request);
    C::Ui().ShowLoading(false, true);
    return Step::SentNewer;
}

void BetAmountView::SendOlder()
{
    const bool sceneE = betamountview::SceneName() == BetViewLiterals::kBetSceneE;
    const LegacyValue noSideBet(int32_t(0));
    // A null pointer stands for no side amount, so outside kBetSceneE the parameter is left out
    // rather than sent as 0.
    roomsteps::SendExtension(RoomLiterals::kRoomActPlaceBet, roomsteps::BetParameters(amount, sceneE ? &noSideBet : nullptr));
    roomcontroller1::Ui().ShowLoading(false, true);
}

void BetAmountView::Confirm()
{
    roomcontroller1::PlaySound(Room3Literals::kClickSound);
    const Step step = CheckAndSendNewer(ConfirmLimits(betamountview::SceneName()));
    if (step == Step::Stop)
        return;
    if (step == Step::SendOlder)
        SendOlder();
    // Reached after either client has sent the bet, but not after Stop, so a refused amount never
    // replaces the last bet. A confirmed zero is stored too.
    GlobalSettings::lastBetAmount = amount;
}

void BetAmountView::RepeatLast()
{
    roomcontroller1::PlaySound(Room3Literals::kClickSound);
    // The repeated figure replaces whatever was being added, and it stays in `amount` even if the
    // limits then refuse it.
    amount = repeatSource != nullptr ? *repeatSource : GlobalSettings::lastBetAmount;
    // With the bet down the figure reads it as well (the banker table's reopened panel), as the
    // chips added do; elsewhere nothing is down and it reads the last bet.
    ShowAmount();
    // The limits are tested before the zero test, so a zero repeat in a checked scene can show the
    // limit message, while in an unchecked scene it ends silently. SentNewer also returns here,
    // because that bet is already out.
    if (CheckAndSendNewer(RepeatLimits(betamountview::SceneName())) != Step::SendOlder || amount == 0.0)
        return;
    SendOlder();
}

void RegisterBetAmountViewClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // A second call finds the class by name and returns before adding its fields and methods
    // again.
    if (ScriptClassFromName(image, "", "BetAmountView") != nullptr)
        return;
    ScriptClass* view = api::RegisterScriptClassOf<BetAmountView>(image, "", "BetAmountView", ViewBehaviourClass());
    // Each field is tied to its C++ member by name and offset, so renaming or retyping a member
    // means changing its entry here as well.
    ScriptAddField(view, "amountText", ScriptTypeOf(api::ScriptClassOf<api::UI::Text>()), kScriptFieldPublic, ScriptFieldOffset(&BetAmountView::amountText));
    ScriptAddField(view, "viewRoot", ScriptTypeOf(api::ScriptClassOf<api::GameObject>()), kScriptFieldPublic, ScriptFieldOffset(&BetAmountView::viewRoot));
    ScriptAddField(view, "firstControl", ScriptTypeOf(api::ScriptClassOf<api::UI::Selectable>()), kScriptFieldPublic,
                   ScriptFieldOffset(&BetAmountView::firstControl));
    // The three hooks are registered as virtual; the methods below them are plain ones.
    api::AddScriptMethod<&BetAmountView::OnInit>(view, "OnInit", kScriptMethodVirtual);
    api::AddScriptMethod<&BetAmountView::OnShow>(view, "OnShow", kScriptMethodVirtual);
    api::AddScriptMethod<&BetAmountView::OnHide>(view, "OnHide", kScriptMethodVirtual);
    ScriptAddVoidMethod<BetAmountView, &BetAmountView::Update>(view, "Update");
    api::AddScriptMethod<&BetAmountView::AddAmount>(view, "AddAmount");
    ScriptAddVoidMethod<BetAmountView, &BetAmountView::Confirm>(view, "Confirm");
    ScriptAddVoidMethod<BetAmountView, &BetAmountView::RepeatLast>(view, "RepeatLast");
    ScriptAddVoidMethod<BetAmountView, &BetAmountView::Clear>(view, "Clear");
    ScriptAddVoidMethod<BetAmountView, &BetAmountView::Close>(view, "Close");
}
} // namespace Game
