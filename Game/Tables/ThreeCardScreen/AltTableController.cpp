/*
 * Turns the table screen's named notifications into view changes and requests to the network view.
 * ReceiveMessage passes each one to OnNotification, which finds its event number and calls the
 * matching method. Flags keep repeated presses from sending twice: sitPending for choosing a seat,
 * turnAnswered for check, call, raise and fold, leaving for the way out. Taking a seat runs from
 * ChooseSeat through a dialog built by BuyInRequest to a confirm or cancel method, and those clear
 * the choice. The model, view and network view are looked up when needed, and a missing one raises
 * an error.
 */
#include "Game/Tables/ThreeCardScreen/AltTableController.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/ThreeCardTableLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Services/Localization.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/ThreeCardScreen/AltTableNetView.h"
#include "Game/Tables/FirstScreen/SitInDialog.h"
#include "Game/UIFramework/Core/UiContext.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"

#include <cmath>
#include <optional>
#include <unordered_map>

namespace Game
{
namespace alttablecontroller
{
namespace lit = GameLiterals::ThreeCardTable;

// The values are positions in the name table of EventIndex, so both lists must keep the same
// order. kRaise, for example, is 6 and kNames[6] is kEvtRaise. kEventCount stays last because it
// gives the table's size.
enum Event
{
    kViewReady,
    kSeatChosen,
    kStandUp,
    kLeaveTable,
    kCheckCall,
    kShowRaisePanel,
    kRaise,
    kFold,
    kAutoRebuyChanged,
    kSoundToggled,
    kShowFadePanel,
    kSendChat,
    kTopUp,
    kOpenHelp,
    kSendSticker,
    kShowStickers,
    kEventCount,
};

// Built once, on first use, for the process.
const std::unordered_map<std::string, int32_t>& EventIndex()
{
    static const std::unordered_map<std::string, int32_t> index = [] {
        // The array is sized by kEventCount, so an event added without its name leaves a null
        // pointer at the end, and the map's string key cannot be built from that.
        static const char* const kNames[kEventCount] = {
            lit::kEvtViewReady,    lit::kEvtSeatChosen,      lit::kEvtStandUp,   lit::kEvtLeaveTable,     lit::kEvtCheckCall, lit::kEvtShowRaisePanel,
            lit::kEvtRaise,        lit::kEvtFold,            lit::kEvtAutoRebuyChanged, lit::kEvtSoundToggled, lit::kEvtShowFadePanel,
            lit::kEvtSendChat,     lit::kEvtTopUp,           lit::kEvtOpenHelp,  lit::kEvtSendSticker,    lit::kEvtShowStickers,
        };
        std::unordered_map<std::string, int32_t> map(16);
        for (int32_t i = 0; i < kEventCount; ++i)
            map.emplace(kNames[i], i);
        return map;
    }();
    return index;
}

std::string FullName(const ScriptClass* klass)
{
    // The dot is added only when there is a namespace, so a class outside one is named without a
    // leading dot.
    return klass->nameSpace.empty() ? klass->name : klass->nameSpace + "." + klass->name;
}

// Argument 0 of the class given, or null: an empty array is the index error, a null one the
// null-reference error, a value of another class the invalid-cast error naming both classes.
ScriptObject* ArgumentOrNull(ScriptArray* args, ScriptClass* klass)
{
    if (args == nullptr)
        RaiseNullReferenceError();
    if (ScriptArrayLength(args) == 0)
        RaiseIndexError();
    ScriptObject* value = args->At<ScriptObject*>(0u);
    // The class must match exactly; a subclass is refused too. The callers ask for double and
    // string, which have no subclasses.
    if (value != nullptr && value->m_Class != klass)
        RaiseInvalidCastError("Unable to cast object of type '" + FullName(value->m_Class) + "' to type '" + FullName(klass) + "'.");
    return value;
}

// A number cannot be null: a null argument is the null-reference error.
double DoubleArgument(ScriptArray* args)
{
    ScriptObject* value = ArgumentOrNull(args, ScriptGetCorlibClasses().doubleClass);
    if (value == nullptr)
        RaiseNullReferenceError();
    return *static_cast<const double*>(ScriptObjectUnbox(value));
}

// A text may be null, and goes out as a null text.
std::optional<std::string> TextArgument(ScriptArray* args)
{
    ScriptObject* value = ArgumentOrNull(args, ScriptGetCorlibClasses().string);
    if (value == nullptr)
        return std::nullopt;
    return ScriptStringToUtf8(static_cast<ScriptString*>(value));
}

void ShowLoading()
{
    UIManager::GetInstance()->ShowLoading(false, true);
}

// Turns a null or destroyed network view into the null-reference error at the point of use, so
// callers can chain the request directly onto the result.
AltTableNetView& Require(AltTableNetView* view)
{
    if (!IsAlive(view))
        RaiseNullReferenceError();
    return *view;
}

// std::min alone would depend on argument order: std::min(100, NaN) gives 100, while std::min(NaN,
// 100) gives NaN. Here an unknown number on either side makes the result unknown.
double MinOrNaN(double a, double b)
{
    return std::isnan(a) || std::isnan(b) ? std::nan("") : std::min(a, b);
}
} // namespace alttablecontroller

// Registered as the script constructor in AltTableControllerClass. A chosenSeat of -1 means that
// no seat is chosen, since seat numbers start at 1.
void AltTableController::Construct()
{
    sitPending = false;
    chosenSeat = -1;
    topUpOffered = false;
    leaving = false;
    leaveRequested = false;
    dealDone = false;
}

MessageHub* AltTableController::Context()
{
    ScriptRef<MessageHub> found = Hub();
    if (!found)
        RaiseNullReferenceError();
    return found.Get();
}

AltTableSeatModel& AltTableController::GetModel()
{
    ScriptRef<AltTableSeatModel> model = ContextModel<AltTableSeatModel>(Context());
    if (!model)
        RaiseNullReferenceError();
    return *model;
}

AltTableView& AltTableController::GetView()
{
    ScriptRef<AltTableView> view = ContextView<AltTableView>(Context());
    if (!view)
        RaiseNullReferenceError();
    return *view;
}

// Keeps the view it found and searches the scene again only once that one is dead. The result can
// still be null or dead when the search finds nothing, which is why callers pass it through
// Require.
AltTableNetView* AltTableController::GetNetView()
{
    if (IsAlive(netView.Get()))
        return netView.Get();
    ScriptRef<ScriptArray> found = OrvexEngine::Object::FindObjectsOfType(ScriptClassGetTypeObject(AltTableNetViewClass()));
    for (size_t i = 0; found && i < ScriptArrayLength(found.Get()); ++i)
    {
        auto* candidate = static_cast<AltTableNetView*>(found->At<ScriptObject*>(uint32_t(i)));
        if (IsAlive(candidate))
        {
            netView = ScriptRef<AltTableNetView>(candidate);
            break;
        }
    }
    return netView.Get();
}

// Seat numbers count from 1 and the vector from 0, so seat 1 is seats[0]. With six seats, 0 and 7
// both raise the index error, while a number in range with an empty entry raises the
// null-reference error.
AltSeatPlayerState& AltTableController::GetSeat(int32_t n)
{
    AltTableSeatModel& model = GetModel();
    if (n < 1 || size_t(n) > model.seats.size())
        RaiseIndexError();
    if (!model.seats[size_t(n) - 1])
        RaiseNullReferenceError();
    return *model.seats[size_t(n) - 1];
}

// ---- Notifications ----------------------------------------------------------------------------

void AltTableController::ReceiveMessage(ScriptString* name, ScriptObject* sender, ScriptArray* args)
{
    // A null name becomes an empty text, so the lookup has a string to work with.
    OnNotification(name != nullptr ? ScriptStringToUtf8(name) : std::string(), sender, args);
}

void AltTableController::OnNotification(const std::string& eventName, ScriptObject* sender, ScriptArray* args)
{
    namespace tc = alttablecontroller;
    // A name that is not in the index is ignored without an error, so messages meant for other
    // receivers may pass through here.
    const auto found = tc::EventIndex().find(eventName);
    if (found == tc::EventIndex().end())
        return;
    switch (found->second)
    {
    case tc::kViewReady: ResetTable(); break;
    case tc::kSeatChosen: ChooseSeat(sender); break;
    case tc::kStandUp: SendStandUp(); break;
    case tc::kLeaveTable: LeaveTable(); break;
    case tc::kCheckCall: SendCheckCall(); break;
    case tc::kShowRaisePanel: GetView().SetRaisePanelShown(true); break;
    // The argument is read before SendRaise runs, so a missing or wrong one raises its error
    // without marking the turn as answered.
    case tc::kRaise: SendRaise(tc::DoubleArgument(args)); break;
    case tc::kFold: SendFold(); break;
    case tc::kAutoRebuyChanged: ApplyAutoRebuyChoice(); break;
    case tc::kSoundToggled:
    {
        // The toggle being on means muted. The view is updated even when there is no sound
        // controller; effects and music always get the same setting.
        const bool muted = GetView().IsSoundToggleOn();
        GetView().ShowSoundMuted(muted);
        if (SoundController* sounds = SoundController::GetInstance())
        {
            sounds->SetEffectsMuted(muted);
            sounds->SetMusicMuted(muted);
        }
        break;
    }
    case tc::kShowFadePanel: GetView().SetFadePanelShown(true); break;
    case tc::kSendChat: tc::Require(GetNetView()).SendChat(tc::TextArgument(args)); break;
    case tc::kTopUp: tc::Require(GetNetView()).TopUp(tc::DoubleArgument(args)); break;
    case tc::kOpenHelp: OpenHelpPage(); break;
    case tc::kSendSticker: tc::Require(GetNetView()).SendSticker(tc::TextArgument(args)); break;
    case tc::kShowStickers:
        OrvexEngine::Debug::Log(ScriptStringNew(tc::lit::kLogShowStickers).Get());
        GetView().ShowStickerPanel();
        break;
    default: break;
    }
}

// Runs when the view reports that it is ready, and puts the table's texts, panels, timers and seat
// views back to their empty state. The body itself assigns only topUpOffered among the
// controller's flags; a new flag that must not survive a reset has to be cleared here as well.
void AltTableController::ResetTable()
{
    UIManager::GetInstance()->ShowLoading(true, true);
    AltTableView& view = GetView();
    // Written to the view directly because ShowTicker ignores an empty text and so cannot clear
    // the line.
    view.SetTickerText("");
    RefreshSeatVisibility();
    ResetHand();
    ResetSeatViews();
    StopTurnTimer();
    StopAllSeatTimers();
    view.SetMyTurnNodeActive(false);
    view.SetSeatedNodeActive(false);
    view.SetExtraNodeActive(false);
    view.SetCountingAmount(nullptr, true, 0.0);
    view.SetNoteText("");
    view.SetMessage("");
    view.HideSitInDialog();
    view.SetFadePanelShown(false);
    view.ShowHandStrength(nullptr);
    view.SetSeatedButtonEnabled(false);
    view.HideWinBanner();
    view.SetCallAmountText(nullptr, 0.0);
    view.SetAllAutoRebuy(false);
    view.HideAmountChoices();
    view.CloseWebPage();
    topUpOffered = false;
    ResourceUtil::LoadLocalization();
}

// While one choice is pending, further presses on seats are ignored until a confirm method,
// CancelSitIn or OfferRebuy clears the flag. The seat is stored before the balance is requested,
// so it is in place when the dialog is built.
void AltTableController::ChooseSeat(ScriptObject* sender)
{
    if (sitPending)
        return;
    sitPending = true;
    ScriptRef<AltEmptySeatButton> button = OrvexEngine::CastResult<AltEmptySeatButton>(ScriptRef<ScriptObject>(sender));
    if (!button)
        RaiseNullReferenceError();
    chosenSeat = button->SeatNumber();
    alttablecontroller::Require(GetNetView()).RequestBalanceIfSitPending();
}

// The scene change is started first and the network requests follow in the same call. A seated
// player stands up before leaving the room, so the two requests go out in that order.
void AltTableController::LeaveTable()
{
    if (leaving)
        return;
    leaving = true;
    leaveRequested = true;
    ExitToLobby();
    AltTableNetView& net = alttablecontroller::Require(GetNetView());
    if (GetModel().HasMySeat())
        net.StandUp();
    net.LeaveRoom();
    // ExitToLobby has just hidden the loading display, so it is put up again here to cover the
    // wait for the lobby.
    UIManager::GetInstance()->ShowLoading(false, true);
}

// The checked number counts from 1, and 0 means no choice. With the amounts {100, 200}, number 2
// sends 200, while 3 lies past the list and sends 0.0.
void AltTableController::ApplyAutoRebuyChoice()
{
    const int32_t n = GetView().GetCheckedAutoRebuyNumber();
    AltTableNetView& net = alttablecontroller::Require(GetNetView());
    if (n == 0)
    {
        net.ClearAutoRebuy();
        return;
    }
    const AltTableSeatModel& model = GetModel();
    if (model.autoRebuyAmounts && model.autoRebuyAmounts->size() >= size_t(n))
        net.SetAutoRebuy((*model.autoRebuyAmounts)[size_t(n) - 1]);
    else
        net.SetAutoRebuy(0.0);
}

// Trailing slashes are removed, however many there are, so that joining a path later does not
// double them. An empty server leaves helpPageBase empty instead of holding a bare path.
void AltTableController::ApplySessionSettings(const std::string& webServer, const std::string& avatarImageBase)
{
    namespace lit = GameLiterals::ThreeCardTable;
    std::string server = webServer;
    while (!server.empty() && server.back() == '/')
        server.pop_back();
    helpPageBase = server.empty() ? std::string() : server + lit::kHelpPagePath;
    std::string pictures = avatarImageBase;
    while (!pictures.empty() && pictures.back() == '/')
        pictures.pop_back();
    avatarBase = pictures;
}

// Needs ApplySessionSettings to have run first, as that is where the base comes from. The language
// code is read at each opening, so a changed language applies the next time.
void AltTableController::OpenHelpPage()
{
    namespace lit = GameLiterals::ThreeCardTable;
    GetView().ShowWebPage(FormatComposite(lit::kHelpPageFormat, { helpPageBase, Localization::GetLanguageCode(), lit::kHelpPageSuffix }));
}

void AltTableController::SendStandUp()
{
    alttablecontroller::ShowLoading();
    alttablecontroller::Require(GetNetView()).StandUp();
}

// Check and call share one request, sent with the amount 0.0, so no amount is taken from this
// screen.
void AltTableController::SendCheckCall()
{
    if (turnAnswered)
        return;
    // Set before the request goes out, so a second press on any of the three action buttons sends
    // nothing. None of the three methods clears it again: it must be false before the next turn
    // can be answered.
    turnAnswered = true;
    alttablecontroller::ShowLoading();
    alttablecontroller::Require(GetNetView()).ActCall(0.0);
}

void AltTableController::SendRaise(double amount)
{
    if (turnAnswered)
        return;
    turnAnswered = true;
    alttablecontroller::ShowLoading();
    alttablecontroller::Require(GetNetView()).ActRaise(amount);
}

void AltTableController::SendFold()
{
    if (turnAnswered)
        return;
    turnAnswered = true;
    alttablecontroller::ShowLoading();
    alttablecontroller::Require(GetNetView()).ActFold();
}

// With on false the amount is not used.
void AltTableController::SendAutoRebuy(bool on, double amount)
{
    AltTableNetView& net = alttablecontroller::Require(GetNetView());
    if (on)
        net.SetAutoRebuy(amount);
    else
        net.ClearAutoRebuy();
}

// The load runs asynchronously, so this scene's objects are still there after the call; LeaveTable
// relies on that to send its requests.
void AltTableController::ExitToLobby()
{
    LoadSceneAsync(GameLiterals::ThreeCardTable::kSceneLobby);
    UIManager* ui = UIManager::GetInstance();
    ui->ClosePopup();
    ui->HideLoading(true);
}

void AltTableController::ExitToHome()
{
    LoadSceneAsync(GameLiterals::ThreeCardTable::kSceneHome);
    UIManager::GetInstance()->HideLoading(true);
}

namespace alttablecontroller
{
// The sit-in dialog's request for the chosen seat from the model's amounts; its default amount
// the smaller of the balance and the minimum; its cancel clears the choice.
std::shared_ptr<SitInRequest> BuyInRequest(AltTableController& controller, int32_t countdown, void (AltTableController::*confirm)(SitInRequest&))
{
    const AltTableSeatModel& model = controller.GetModel();
    auto request = std::make_shared<SitInRequest>();
    // The dialog may outlive the controller, so its callbacks hold a script reference and test it
    // before calling back.
    ScriptRef<AltTableController> self(&controller);
    // Values are copied from the model now, so a later change of the balance does not reach an
    // open dialog. With a minimum of 100, a balance of 500 suggests 100 and a balance of 50
    // suggests 50.
    request->SetSeat(controller.chosenSeat)
        .SetMinimum(model.minBuyIn)
        .SetMaximum(model.maxBuyIn)
        .SetStepBase(model.buyInStepBase)
        .SetBalance(model.balance)
        .SetCountdown(countdown)
        .SetAmount(MinOrNaN(model.balance, model.minBuyIn))
        .SetOnConfirm([self, confirm](SitInRequest& chosen) {
            // The member pointer decides what confirming does, so sitting down and rebuying can
            // share the rest of the request.
            if (IsAlive(self.Get()))
                (self.Get()->*confirm)(chosen);
        })
        .SetOnCancel([self] {
            if (IsAlive(self.Get()))
                self->CancelSitIn();
        });
    return request;
}
} // namespace alttablecontroller

void AltTableController::OfferSitDown(int32_t countdownSeconds)
{
    GetView().ShowSitInDialog(alttablecontroller::BuyInRequest(*this, countdownSeconds, &AltTableController::ConfirmSitDown));
}

// The pending flag is cleared first, so seat buttons react again. The request still carries
// chosenSeat, which may be -1 here; that does no harm, as ConfirmRebuy reads only the amount.
void AltTableController::OfferRebuy()
{
    sitPending = false;
    GetView().ShowSitInDialog(alttablecontroller::BuyInRequest(*this, 0, &AltTableController::ConfirmRebuy));
}

void AltTableController::ConfirmSitDown(SitInRequest& request)
{
    UIManager::GetInstance()->ShowLoading(false, true);
    // The amount is rounded to a whole number, under the default rounding mode with halves going
    // to the even one: 2.5 becomes 2 and 3.5 becomes 4. The seat comes from the request, so
    // clearing chosenSeat below does not affect it.
    alttablecontroller::Require(GetNetView()).SitDown(request.seat, std::nearbyint(request.amount));
    sitPending = false;
    chosenSeat = -1;
}

void AltTableController::ConfirmRebuy(SitInRequest& request)
{
    UIManager::GetInstance()->ShowLoading(false, true);
    // Rounded down, unlike when sitting down: 2.9 becomes 2, so the rebuy does not exceed the
    // amount picked.
    alttablecontroller::Require(GetNetView()).Rebuy(std::floor(request.amount));
    sitPending = false;
    chosenSeat = -1;
}

void AltTableController::CancelSitIn()
{
    sitPending = false;
    chosenSeat = -1;
}

// Puts a text of several lines on one line. An empty text is ignored and leaves the current ticker
// in place.
void AltTableController::ShowTicker(const std::string& text)
{
    if (text.empty())
        return;
    std::string shown = text;
    const std::string separator = GameLiterals::ThreeCardTable::kTextSeparator;
    // The search goes on behind the inserted separator, so its own characters are not examined
    // again. With a separator of three characters, the break in "A\nB" is found at 1 and the next
    // search starts at 4.
    for (size_t at = shown.find('\n'); at != std::string::npos; at = shown.find('\n', at + separator.size()))
        shown.replace(at, 1, separator);
    GetView().SetTickerText(shown);
}

void AltTableController::ShowWinBanner(const std::string& text, double amount)
{
    GetView().ShowWinBanner(text, amount);
}

void AltTableController::HideSitInDialog()
{
    GetView().HideSitInDialog();
}

void AltTableController::SetNumberText(int32_t n)
{
    GetView().SetNumberText(n);
}

void AltTableController::SetInfoText(const std::string& text)
{
    GetView().SetInfoText(text);
}

void AltTableController::SetNoteText(const std::string& text)
{
    GetView().SetNoteText(text);
}

void AltTableController::HideFadePanelAndInvoke(float seconds)
{
    GetView().SetFadePanelShown(false);
    // The delayed call is made by name. AltTableControllerClass registers PlayFadeSequenceIfSeated
    // under this same constant, so the two must change together.
    Invoke(ScriptStringNew(GameLiterals::ThreeCardTable::kInvokeAfterFade).Get(), seconds);
}

void AltTableController::PlayFadeSequenceIfSeated()
{
    // Tested when the delay has run out, since the player may have left the seat in the meantime.
    if (GetModel().HasMySeat())
        GetView().PlayFadePanelSequence();
}

void AltTableController::LogFlagError(bool flag)
{
    OrvexEngine::Debug::LogError(ScriptStringNew((std::string(GameLiterals::ThreeCardTable::kErrFlagPrefix) + (flag ? "True" : "False")).c_str()).Get());
}

// Element 1 of the array is the seat view and element 2 the card; element 0 is not read. A null
// card still counts as a call to show, and ShowCard then turns the slot face down.
void AltTableController::ShowThirdCard(ScriptArray* args)
{
    // Only a longer array holds a seat and a card; any other case has no seat view to show on.
    if (args != nullptr && ScriptArrayLength(args) > 2)
    {
        ScriptObject* seatObject = args->At<ScriptObject*>(1u);
        ScriptRef<CardEntry> card = OrvexEngine::CastResult<CardEntry>(ScriptRef<ScriptObject>(args->At<ScriptObject*>(2u)));
        // The class is checked by hand because the cast below checks nothing. Any other object
        // falls through to the warning.
        if (seatObject != nullptr && (seatObject->m_Class == AltSeatViewClass() || ScriptClassIsSubclassOf(seatObject->m_Class, AltSeatViewClass(), false)))
        {
            // Slots count from 0, so index 2 is the third card.
            static_cast<AltSeatView*>(seatObject)->ShowCard(2, card.Get());
            return;
        }
    }
    OrvexEngine::Debug::LogWarning(ScriptStringNew(GameLiterals::ThreeCardTable::kLogNoThirdCardSeat).Get());
}

// Registers the class once and returns the existing one on later calls. The message receiver
// members connect the script side to ReceiveMessage, the entry point for the notifications.
ScriptClass* AltTableControllerClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "AltTableController"))
        return existing;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<AltTableController>(image, "", "AltTableController", MessageReceiverClass());
    AddMessageReceiverMembers<AltTableController, &AltTableController::ReceiveMessage>(klass);
    ScriptAddField(klass, "chipFlyer", ScriptTypeOf(AltChipFlyerClass()), kScriptFieldPublic, ScriptFieldOffset(&AltTableController::chipFlyer));
    ScriptAddVoidMethod<AltTableController, &AltTableController::Construct>(klass, ".ctor");
    ScriptAddVoidMethod<AltTableController, &AltTableController::PlayFadeSequenceIfSeated>(klass, GameLiterals::ThreeCardTable::kInvokeAfterFade);
    return klass;
}
} // namespace Game
