/*
 * Sits between the poker table's screen, its seat model and the network view. Taps arrive by name
 * in OnViewEvent and become server requests or changes on the screen, while the other public calls
 * write a figure or a result to the model first and then to the view. The model, the view and the
 * network view are looked up again when the kept one is gone. A betting action passes MayAct and
 * TakeActionLock, and ShowActionOptions opens the turn again. A hand runs from ResetHand through
 * DealHoleCards, the reveals and the actions to AwardPot, and RefreshActionControls derives the
 * buttons from the model after each change of turn or seat.
 */
#include "Game/Tables/Shared/TablePresenter.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Helpers/ImageTransfer.h"
#include "Game/Helpers/SmallHelpers.h"
#include "Game/Tables/Shared/HandRankView.h"
#include "Game/Tables/Shared/NumberText.h"
#include "Game/Tables/Shared/StickerPanel.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Services/Localization.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/FirstScreen/AmountChoicePanel.h"
#include "Game/Tables/FirstScreen/CardDealer.h"
#include "Game/Tables/FirstScreen/ChatInputElement.h"
#include "Game/Tables/FirstScreen/PlayerSeatView.h"
#include "Game/Tables/FirstScreen/SitInDialog.h"
#include "Game/Tables/FirstScreen/TableNetView.h"
#include "Game/Tables/FirstScreen/TableView.h"
#include "Game/UIFramework/Components/WebPagePanel.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/Core/UiContext.h"
#include "Game/UIFramework/CardsAndChips/Cards.h"
#include "Game/UIFramework/CardsAndChips/ChipStack.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "UI/Graphics/Image.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace Game
{
namespace tablepresenter
{
namespace lit = GameLiterals::TablePresenterTexts;
namespace screen = GameLiterals::TableScreen;
namespace api = OrvexEngine;

// The values are positions in kNames below, so they start at 0 without gaps, and a new event goes
// into both lists at the same place. kOpenChat has to stay last, because the count check is made
// against it.
enum Event
{
    kReset,
    kSeatClicked,
    kStandUp,
    kLeaveTable,
    kCheckCall,
    kOpenRaise,
    kRaise,
    kFold,
    kAutoTopUp,
    kSoundToggle,
    kOpenSidePanel,
    kSendChat,
    kTopUp,
    kOpenStream,
    kCancelStandUp,
    kSendSticker,
    kOpenStickers,
    kOpenChat,
};

// Maps an event's text name to its Event value. The map is built on the first call and then
// shared, so a lookup costs one hash and no chain of string comparisons.
const std::unordered_map<std::string, int32_t>& EventIndex()
{
    static const std::unordered_map<std::string, int32_t> index = [] {
        // The order here is the order of Event: the name at position 4 becomes value 4,
        // kCheckCall. The assertion below catches a name too many or too few, but two names that
        // changed places would still compile and swap their events.
        static const char* const kNames[] = {
            lit::kTableEventReset,       lit::kTableEventSeatClicked,  lit::kTableEventStandUp,        lit::kTableEventLeaveTable,
            lit::kTableEventCheckCall,   lit::kTableEventOpenRaise,    lit::kTableEventRaise,          lit::kTableEventFold,
            lit::kTableEventAutoTopUp,   lit::kTableEventSoundToggle,  lit::kTableEventOpenSidePanel,  lit::kTableEventSendChat,
            lit::kTableEventTopUp,       lit::kTableEventOpenStream,   lit::kTableEventCancelStandUp,  lit::kTableEventSendSticker,
            lit::kTableEventOpenStickers, lit::kTableEventOpenChat,
        };
        constexpr int32_t kCount = int32_t(sizeof(kNames) / sizeof(kNames[0]));
        static_assert(kCount == kOpenChat + 1, "one name per event");
        std::unordered_map<std::string, int32_t> map(kCount);
        for (int32_t i = 0; i < kCount; ++i)
            map.emplace(kNames[i], i);
        return map;
    }();
    return index;
}

// Argument 0 as exactly the class given; anything else (a missing argument too) is the cast
// error.
ScriptObject* ArgumentOf(ScriptArray* args, ScriptClass* klass)
{
    ScriptObject* value = args != nullptr && ScriptArrayLength(args) > 0 ? args->At<ScriptObject*>(0u) : nullptr;
    if (value == nullptr || value->m_Class != klass)
        RaiseInvalidCastError("Specified cast is not valid.");
    return value;
}

// Reads the boxed double out of argument 0. The class has to be double itself, so a boxed integer
// or float raises the cast error and is not converted.
double DoubleArgument(ScriptArray* args)
{
    return *static_cast<const double*>(ScriptObjectUnbox(ArgumentOf(args, ScriptGetCorlibClasses().doubleClass)));
}

std::string TextArgument(ScriptArray* args)
{
    return ScriptStringToUtf8(static_cast<ScriptString*>(ArgumentOf(args, ScriptGetCorlibClasses().string)));
}

void ShowLoading()
{
    UIManager::GetInstance()->ShowLoading(false, true);
}

void HideLoading()
{
    UIManager::GetInstance()->HideLoading(true);
}

void PlaySound(int32_t sound)
{
    if (SoundController* sounds = SoundController::GetInstance())
        sounds->PlaySound(sound, false, 0.0f);
}

std::string Amount(double value)
{
    return NumberText::FormatAmountText(value);
}

// Takes null and destroyed piles without complaint, so callers can hand over what a view lookup
// gave them without a test of their own.
void SetStack(ChipStack* stack, bool force, double amount)
{
    if (IsAlive(stack))
        stack->SetAmount(force, amount);
}

// A missing pile counts as 0 chips. AwardPot relies on this: with no pile the rest it computes is
// max(0, 0 - take), which is 0.
double StackAmount(ChipStack* stack)
{
    return IsAlive(stack) ? stack->amount : 0.0;
}

void SetActive(api::Component* component, bool shown)
{
    if (IsAlive(component))
        component->get_gameObject()->SetActive(shown);
}

// Round half to even, in both signs.
double RoundHalfEven(double value)
{
    // nearbyint follows the current rounding mode, which is to nearest even unless something
    // changed it: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
    return std::nearbyint(value);
}

// The selected command is the pre-action's name with a fixed suffix. The whole text is compared,
// so a name that begins with another pre-action's name is not taken for it.
bool IsPreAction(const std::string& selected, const char* name)
{
    return selected == std::string(name) + screen::kPreActNameSuffix;
}

void Replace(std::string& text, const std::string& from, const std::string& to)
{
    // An empty search text is found at each position, so without this return the loop below would
    // insert the replacement for ever.
    if (from.empty())
        return;
    // The search goes on behind the inserted text. A replacement that itself contains the searched
    // text is therefore not replaced again, and the loop ends.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The reveal after the deal: waits for the deal's end, then 0.3 s, then shows the cards.
ScriptCoroutine RevealAfterDeal(ScriptRef<TablePresenter> presenter, int32_t seat, CardList cards)
{
    // The presenter can be destroyed while the coroutine is suspended, so it is tested after each
    // wait before it is touched. The seat and the cards are parameters by value, which keeps them
    // alive in the coroutine after the caller's own list is gone.
    while (IsAlive(presenter.Get()) && !presenter->cardsDealt)
        co_yield nullptr;
    co_yield NewWaitForSeconds(0.3f);
    if (IsAlive(presenter.Get()))
        presenter->RevealSeatCardsAt(seat, cards, false);
}
// The player's own cards' turn over (each card's two half turns), then her turn's buttons.
ScriptCoroutine OwnCardsUpAfterTheirTurn(ScriptRef<TablePresenter> presenter, int32_t hand)
{
    // The hand number was taken when the reveal began. OnOwnCardsUp compares it with the present
    // one, so a wait that runs on into the next hand changes nothing there.
    co_yield NewWaitForSeconds(2.0f * kCardFlipHalfSeconds);
    if (IsAlive(presenter.Get()))
        presenter->OnOwnCardsUp(hand);
}
// The first character of a UTF-8 text, all of its bytes.
std::string FirstCharacter(const std::string& text)
{
    // Starts at one byte for the lead byte, then takes each following byte of the form 10xxxxxx.
    // For the bytes C3 A9 the second gives A9 & C0 = 80, so the length is 2; for plain "ab" the
    // loop stops at once with 1. An empty text stays empty, since substr cuts at the end.
    size_t length = 1;
    while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        ++length;
    return text.substr(0, length);
}
} // namespace tablepresenter

// Sets the state of a presenter that has no seat chosen, no deal running and no action sent. The
// seat flow, the deal flow and the action lock each start from these values.
void TablePresenter::Construct()
{
    seatPending = false;
    pendingSeat = 0;
    topUpOffered = false;
    leaving = false;
    awaitingRoomLeft = false;
    cardsDealt = false;
    ownCardsDealing = false;
    ownRevealQueued = false;
    actionSent = false;
    // The same value ResetHand and ResetTable pass to ShowBestHand when no hand strength is to be
    // shown.
    handRank = -999;
}

// Keeps the message hub in context and searches the scene again only when the kept one is gone.
// The result can be empty, so callers either skip the model part or raise the null reference error
// themselves.
ScriptRef<TableSeatModel> TablePresenter::Model()
{
    if (!IsAlive(context.Get()))
        context = OrvexEngine::Object::FindObjectOfType<MessageHub>();
    return ContextModel<TableSeatModel>(context.Get());
}

// Finds the table view through the same hub as Model. Null is an ordinary result here: the callers
// leave out their screen part and still update the model.
ScriptRef<TableView> TablePresenter::View()
{
    if (!IsAlive(context.Get()))
        context = OrvexEngine::Object::FindObjectOfType<MessageHub>();
    ScriptRef<LazyComponentsBehaviour> holder = ContextComponents(context.Get());
    if (!holder)
        return nullptr;
    // A screen without a table view (the network view's own tests) drives only the model.
    if (!IsAlive(holder->componentB.Get()) && !holder->GetComponent<TableView>())
        return nullptr;
    return holder->ComponentB<TableView>();
}

// The network view is kept after the first search and searched again once it is destroyed. Null
// means there is none in the scene; a view that is present can still have lost its connection,
// which MayAct and LeaveTable test separately.
TableNetView* TablePresenter::Network()
{
    if (!IsAlive(network.Get()))
        network = OrvexEngine::Object::FindObjectOfType<TableNetView>();
    return IsAlive(network.Get()) ? network.Get() : nullptr;
}

// Gives the record of a seat counted from 1, so seat 1 is index 0. The reference points into a
// record the model owns, and SetSeatCount with a smaller count can drop that record, so it is for
// use within one call and not for keeping.
SeatPlayerState& TablePresenter::Seat(int32_t seat)
{
    ScriptRef<TableSeatModel> model = Model();
    if (!model)
        RaiseNullReferenceError();
    // The order of the tests matters: seat 0 or a negative seat stops at the first one, before the
    // subtraction below could wrap round to a huge index. A slot without a record counts as
    // outside the table too.
    if (seat < 1 || size_t(seat) > model->seats.size() || !model->seats[size_t(seat) - 1])
        RaiseIndexError();
    return *model->seats[size_t(seat) - 1];
}

// Reduces a missing table view, a missing seat view and a destroyed one to a single null, so
// callers need one test.
PlayerSeatView* TablePresenter::SeatView(int32_t seat)
{
    ScriptRef<TableView> view = View();
    PlayerSeatView* seatView = view ? view->GetSeatView(seat) : nullptr;
    return IsAlive(seatView) ? seatView : nullptr;
}

void TablePresenter::SetSeatMarkerShown(int32_t seat, bool shown)
{
    if (ScriptRef<TableView> view = View())
        tablepresenter::SetActive(view->GetEmptySeatButton(seat), shown);
}

// Reads the seat object's active flag, and a seat without a view counts as not shown. SetSeatCount
// and the deals use this as the sign that a seat is taken on the screen.
bool TablePresenter::IsSeatViewShown(int32_t seat)
{
    PlayerSeatView* seatView = SeatView(seat);
    return seatView != nullptr && seatView->get_gameObject()->get_activeSelf();
}

void TablePresenter::SetSeatViewShown(int32_t seat, bool shown)
{
    tablepresenter::SetActive(SeatView(seat), shown);
}

// ---- View events ------------------------------------------------------------------------------

void TablePresenter::ReceiveMessage(ScriptString* name, ScriptObject* sender, ScriptArray* args)
{
    OnViewEvent(name != nullptr ? ScriptStringToUtf8(name) : std::string(), sender, args);
}

// Carries out one view event. A name that is not in the index is ignored. The sender matters for a
// seat click alone, and the arguments for the raise, the chat, the top-up and the sticker, where a
// wrong or missing one raises the cast error.
void TablePresenter::OnViewEvent(const std::string& name, ScriptObject* sender, ScriptArray* args)
{
    namespace tp = tablepresenter;
    const auto found = tp::EventIndex().find(name);
    if (found == tp::EventIndex().end())
        return;
    TableNetView* net = nullptr;
    // The network view is searched only in the branches that send something, so events that
    // concern the screen alone also work without one. In a sending branch its absence raises the
    // null reference error.
    auto requireNetwork = [&]() -> TableNetView& {
        net = Network();
        if (net == nullptr)
            RaiseNullReferenceError();
        return *net;
    };
    switch (found->second)
    {
    case tp::kReset: ResetTable(); break;
    case tp::kSeatClicked:
    {
        // The seat number comes from the button that was pressed, not from the arguments. A sender
        // of another class casts to null and raises.
        ScriptRef<EmptySeatButton> button = OrvexEngine::CastResult<EmptySeatButton>(ScriptRef<ScriptObject>(sender));
        if (!button)
            RaiseNullReferenceError();
        SelectSeat(button->GetSeatNumber());
        break;
    }
    case tp::kStandUp:
        tp::ShowLoading();
        requireNetwork().StandUp();
        break;
    case tp::kLeaveTable: LeaveTable(); break;
    case tp::kCheckCall:
        // The lock tests the turn and marks it as acted on in one step, before anything is sent. A
        // second tap, or a tap after the turn has passed, ends here without a request.
        if (!TakeActionLock())
            break;
        tp::ShowLoading();
        requireNetwork().ActCall(0.0);
        break;
    case tp::kOpenRaise:
        // Opening the panel sends nothing, so it only tests the turn and leaves the lock free for
        // the raise that follows.
        if (!MayAct())
            break;
        if (ScriptRef<TableView> view = View())
            view->SetRaisePanelShown(true);
        break;
    case tp::kRaise:
    {
        const double amount = tp::DoubleArgument(args);
        // The panel clamps to the range it was given; an amount outside the turn's range is
        // never sent (the server would refuse it and the turn would run out).
        ScriptRef<TableSeatModel> model = Model();
        // The range test is written as a negated "inside", so a NaN amount fails it as well. The
        // lock is taken last: with a range of 20 to 100, an amount of 10 stops before it and the
        // player can still act.
        if (!model || !(amount >= model->raiseMin && amount <= model->raiseMax) || !TakeActionLock())
            break;
        tp::ShowLoading();
        requireNetwork().ActRaise(amount);
        break;
    }
    case tp::kFold:
        if (!TakeActionLock())
            break;
        tp::ShowLoading();
        requireNetwork().ActFold();
        break;
    case tp::kAutoTopUp: ToggleAutoTopUp(); break;
    case tp::kSoundToggle:
    {
        ScriptRef<TableView> view = View();
        const bool on = view && view->IsSoundOn();
        if (SoundController* sounds = SoundController::GetInstance())
        {
            sounds->SetEffectsMuted(on);
            sounds->SetMusicMuted(on);
        }
        break;
    }
    case tp::kOpenSidePanel:
        if (ScriptRef<TableView> view = View())
            view->SetFadePanelShown(true);
        break;
    case tp::kSendChat: requireNetwork().SendChat(tp::TextArgument(args)); break;
    case tp::kTopUp: requireNetwork().TopUp(tp::DoubleArgument(args)); break;
    case tp::kOpenStream: OpenStream(); break;
    case tp::kCancelStandUp: requireNetwork().SitBack(); break;
    case tp::kSendSticker: requireNetwork().SendSticker(tp::TextArgument(args)); break;
    case tp::kOpenStickers:
        if (ScriptRef<StickerPanel> panel = FindInScreen<StickerPanel>())
            panel->Show();
        break;
    case tp::kOpenChat:
        // Flips the panel: the new state is the opposite of its active flag, so one tap opens it
        // and the next closes it.
        if (ScriptRef<ChatInputElement> chat = FindInScreen<ChatInputElement>())
            tp::SetActive(chat->panel.Get(), !(IsAlive(chat->panel.Get()) && chat->panel->get_gameObject()->get_activeSelf()));
        break;
    default: break;
    }
}

// True while it is the player's turn, nothing has been sent for it and the connection is the
// current one. It changes nothing, so it can be asked at any time.
bool TablePresenter::MayAct()
{
    ScriptRef<TableSeatModel> model = Model();
    TableNetView* net = Network();
    return model && model->MyActing() && !actionSent && net != nullptr && net->IsCurrentConnection();
}

// Claims the turn for one action. Take it directly before sending: the claim stays until
// ShowActionOptions brings new options, so a claim without a request would leave the buttons
// without effect for the rest of the turn.
bool TablePresenter::TakeActionLock()
{
    if (!MayAct())
        return false;
    actionSent = true;
    if (ScriptRef<TableView> view = View())
    {
        // The controls go at once and do not wait for the server's answer, so the player sees that
        // the tap counted.
        view->SetRaisePanelShown(false);
        view->SetMyTurnNodeShown(false);
    }
    return true;
}

// Brings the screen back to an empty start for a table that is about to be shown. The seat records
// keep their players here; what is cleared is the hand, the timers, the notices and the open
// panels.
void TablePresenter::ResetTable()
{
    UIManager::GetInstance()->ShowLoading(true, true);
    // An empty text hides the notice bar.
    tickerText.clear();
    if (ScriptRef<TableView> view = View())
        view->SetTickerText("");
    RefreshSeatButtons();
    ResetHand();
    ResetSeatViews();
    StopTurnTimer();
    // StopTurnTimer looks for the acting record, while this goes over the seat views, so a timer
    // still running on a seat whose record is not acting ends as well.
    StopAllSeatTimers();
    // These hides have to come after StopTurnTimer. That call ends in RefreshActionControls, which
    // shows the seated player's controls again as long as a local player is still in the records.
    if (ScriptRef<TableView> view = View())
    {
        view->SetMyTurnNodeShown(false);
        view->SetPreActionPanelShown(false);
        view->SetSeatedNodeBShown(false);
        view->SetPreActionPanelShown(false);
        view->SetMessage("");
        view->CloseSitInDialog();
        view->SetFadePanelShown(false);
        view->SetSeatedButtonEnabled(false);
        view->HideWinBanner();
        view->SetAllAutoRebuyToggles(false);
        view->HideAmountChoices();
    }
    if (IsAlive(streamPanel.Get()))
        streamPanel->Close();
    ShowBestHand(-999, {});
    topUpOffered = false;
    // The table's texts, fresh for the hand names and notices the new table shows.
    ResourceUtil::LoadLocalization();
}

// Remembers the seat and starts the balance request; the dialog itself comes with a later call to
// OpenSitInDialog. Until then further seat clicks are dropped, so the balance and the dialog
// belong to the first seat clicked.
void TablePresenter::SelectSeat(int32_t seat)
{
    if (seatPending)
        return;
    seatPending = true;
    pendingSeat = seat;
    if (TableNetView* net = Network())
        net->RequestBalanceIfSitPending();
}

// Sends the state of the auto rebuy toggles to the server. With none checked, or without a view,
// the setting is cleared.
void TablePresenter::ToggleAutoTopUp()
{
    TableNetView* net = Network();
    if (net == nullptr)
        RaiseNullReferenceError();
    ScriptRef<TableView> view = View();
    const bool on = view && view->HasCheckedAutoRebuy();
    const int32_t choice = view ? view->GetCheckedAutoRebuyNumber() : 0;
    if (!on)
    {
        net->ClearAutoRebuy();
        return;
    }
    ScriptRef<TableSeatModel> model = Model();
    // The toggles count from 1 and the list from 0, so toggle 2 takes autoRebuyAmounts[1]. A
    // toggle past the end of the list sends 0.0 and does not read outside it.
    if (model && choice >= 1 && model->autoRebuyAmounts.size() >= size_t(choice))
        net->SetAutoRebuy(model->autoRebuyAmounts[size_t(choice) - 1]);
    else
        net->SetAutoRebuy(0.0);
}

// Trailing slashes are cut before the folder is joined on, so a server given with or without them
// leads to the same base. A text of slashes alone ends up empty, and then the base stays empty too
// and is not the folder by itself.
void TablePresenter::ApplySessionSettings(const std::string& webServer)
{
    std::string server = webServer;
    while (!server.empty() && server.back() == '/')
        server.pop_back();
    streamBase = server.empty() ? std::string() : server + GameLiterals::TablePresenterTexts::kStreamFolder;
}

void TablePresenter::OpenStream()
{
    namespace lit = GameLiterals::TablePresenterTexts;
    const std::string address = FormatComposite(lit::kStreamAddressFormat, { streamBase, Localization::GetLanguageCode(), lit::kStreamAddressSuffix });
    // The address is kept even when there is no panel to show it.
    streamAddress = address;
    if (IsAlive(streamPanel.Get()))
        streamPanel->ShowAddress(address);
}

// ---- Flags and flows --------------------------------------------------------------------------

void TablePresenter::LeaveTable()
{
    // Leaving is asked for once: with the flag set, further taps send no second request.
    if (leaving)
        return;
    leaving = true;
    awaitingRoomLeft = true;
    TableNetView* net = Network();
    // Without a current connection no answer from the server can come, and waiting for it would
    // leave the player at the table. The lobby is loaded directly instead.
    if (net == nullptr || !net->IsCurrentConnection())
    {
        ExitToLobby();
        return;
    }
    // A seated player stands up first and then leaves, in this order, since the seat belongs to
    // the table being left. The loading display stays up while the answer is awaited.
    ScriptRef<TableSeatModel> model = Model();
    if (model && model->AnySeatIsLocal())
        net->StandUp();
    net->LeaveTable();
    UIManager::GetInstance()->ShowLoading(false, true);
}

// Starts loading the lobby scene, then closes an open popup and the loading display. Both
// LeaveTable without a connection and outside callers can use it, as it needs no network view.
void TablePresenter::ExitToLobby()
{
    LoadSceneAsync(GameLiterals::Network::kLobbySceneName);
    UIManager* ui = UIManager::GetInstance();
    ui->ClosePopup();
    ui->HideLoading(true);
}

void TablePresenter::GoToExitScene()
{
    LoadSceneAsync(GameLiterals::TablePresenterTexts::kTableExitSceneName);
    UIManager::GetInstance()->HideLoading(true);
}

// Builds the dialog's request for sitting down as well as for a rebuy from the model's figures. A
// time limit of 0 is what the sit-down passes. A rebuy carries whatever pendingSeat holds, which
// can be -1, but ConfirmBuyChips does not read the seat.
std::shared_ptr<SitInRequest> TablePresenter::BuyInRequest(int32_t timeLimit)
{
    ScriptRef<TableSeatModel> model = Model();
    if (!model)
        RaiseNullReferenceError();
    auto request = std::make_shared<SitInRequest>();
    const double balance = model->balance;
    const double minimum = model->minBuyIn;
    // The proposed amount is the minimum buy-in, or the whole balance if that is smaller: balance
    // 500 and minimum 100 give 100, balance 60 gives 60. std::min with a NaN returns one side
    // depending on their order, so NaN is tested first and passed on as NaN.
    request->SetSeat(pendingSeat)
        .SetMinimum(minimum)
        .SetMaximum(model->maxBuyIn)
        .SetStepBase(model->titleValueC)
        .SetBalance(balance)
        .SetCountdown(timeLimit)
        .SetAmount(std::isnan(balance) || std::isnan(minimum) ? std::nan("") : std::min(balance, minimum));
    return request;
}

// Seat clicks are accepted again from here on, while pendingSeat is kept because BuyInRequest
// reads it next. sitInDialogSeat holds the seat for as long as the dialog is open, and both ways
// of closing it set it back to 0.
void TablePresenter::OpenSitInDialog()
{
    seatPending = false;
    sitInDialogSeat = pendingSeat;
    std::shared_ptr<SitInRequest> request = BuyInRequest(0);
    // The callbacks hold a reference and test it when they run, because the dialog's request can
    // outlive this presenter.
    ScriptRef<TablePresenter> self(this);
    request->SetOnConfirm([self](SitInRequest& r) {
        if (IsAlive(self.Get()))
            self->ConfirmSitDown(r);
    });
    request->SetOnCancel([self] {
        if (IsAlive(self.Get()))
            self->CancelSitDown();
    });
    if (ScriptRef<TableView> view = View())
        view->ShowSitInDialog(request);
}

// Opens the same dialog with a countdown. Unlike the sit-down, both answers send something to the
// server, and rebuyDialogSeconds stays set until one of them is given.
void TablePresenter::OpenRebuyDialog(int32_t seconds)
{
    rebuyDialogSeconds = seconds;
    // The rebuy asks for the same chips the top-up offer would bring: its dialog replaces the
    // offer, which would otherwise lie under it (the offer stays considered for this hand).
    if (ScriptRef<TableView> view = View())
        view->HideAmountChoices();
    std::shared_ptr<SitInRequest> request = BuyInRequest(seconds);
    ScriptRef<TablePresenter> self(this);
    request->SetOnConfirm([self](SitInRequest& r) {
        if (IsAlive(self.Get()))
            self->ConfirmBuyChips(r);
    });
    request->SetOnCancel([self] {
        if (IsAlive(self.Get()))
            self->DeclineBuyChips();
    });
    if (ScriptRef<TableView> view = View())
        view->ShowSitInDialog(request);
}

void TablePresenter::ConfirmSitDown(SitInRequest& request)
{
    tablepresenter::ShowLoading();
    // The amount is rounded to whole chips, halves to the even number, so 2.5 becomes 2. The seat
    // comes from the request and not from pendingSeat, so a later seat click cannot redirect this
    // sit-down.
    const double amount = tablepresenter::RoundHalfEven(request.amount);
    if (TableNetView* net = Network())
        net->SitDown(request.seat, amount);
    sitInDialogSeat = 0;
    ClearPendingSeat();
}

void TablePresenter::CancelSitDown()
{
    sitInDialogSeat = 0;
    ClearPendingSeat();
}

void TablePresenter::ConfirmBuyChips(SitInRequest& request)
{
    tablepresenter::ShowLoading();
    // The rebuy rounds down, unlike the sit-down: 99.9 is sent as 99, so no more is asked for than
    // was chosen.
    if (TableNetView* net = Network())
        net->Rebuy(std::floor(request.amount));
    rebuyDialogSeconds = 0;
    ClearPendingSeat();
}

// Declining is sent as a rebuy of 0.0, so the server gets an answer and does not have to wait out
// the countdown.
void TablePresenter::DeclineBuyChips()
{
    tablepresenter::ShowLoading();
    if (TableNetView* net = Network())
        net->Rebuy(0.0);
    rebuyDialogSeconds = 0;
    ClearPendingSeat();
}

// -1 is no seat, since seats count from 1. This is also what lets SelectSeat accept the next
// click.
void TablePresenter::ClearPendingSeat()
{
    seatPending = false;
    pendingSeat = -1;
}

// Offers chips to a seated player who is below the maximum buy-in, at most once until
// CloseTopUpOffer clears the flag. Selected pre-actions are dropped first, whether or not an offer
// follows.
void TablePresenter::OfferTopUpIfShort()
{
    ScriptRef<TableSeatModel> model = Model();
    ScriptRef<TableView> view = View();
    if (view && view->IsPreActionPanelShown())
    {
        view->DeselectAllPreActions();
        view->SetPreActionPanelShown(false);
    }
    if (!model || !model->AnySeatIsLocal() || topUpOffered)
        return;
    // The flag is set before the chips are compared, so a player who has enough is not looked at
    // again in the same hand.
    topUpOffered = true;
    if (model->MyChips() >= model->maxBuyIn)
        return;
    // The middle choice is halfway between the two limits: a minimum of 100 and a maximum of 500
    // offer 100, 300 and 500. The balance and the present chips go along for the panel's own use.
    AmountChoices offer;
    offer.low = model->minBuyIn;
    offer.middle = (model->minBuyIn + model->maxBuyIn) * 0.5;
    offer.high = model->maxBuyIn;
    offer.balance = model->balance;
    offer.chips = model->MyChips();
    if (view)
        view->ShowAmountChoices(&offer);
}

// Without an offer considered there is nothing to hide, and the view is left alone. ResetHand
// calls this, which makes the next hand free to offer again.
void TablePresenter::CloseTopUpOffer()
{
    if (!topUpOffered)
        return;
    topUpOffered = false;
    if (ScriptRef<TableView> view = View())
        view->HideAmountChoices();
}

// ---- Table figures ----------------------------------------------------------------------------

void TablePresenter::SetBalance(double value)
{
    // The model and the view are written independently, so the figure is kept for later dialogs
    // even while no view is there.
    if (ScriptRef<TableSeatModel> model = Model())
        model->balance = value;
    if (ScriptRef<TableView> view = View())
        view->SetBalanceText({}, value);
}

void TablePresenter::SetMinBuyIn(double value)
{
    if (ScriptRef<TableSeatModel> model = Model())
        model->minBuyIn = value;
}

void TablePresenter::SetMaxBuyIn(double value)
{
    if (ScriptRef<TableSeatModel> model = Model())
        model->maxBuyIn = value;
}

void TablePresenter::SetTitleValueC(double value)
{
    if (ScriptRef<TableSeatModel> model = Model())
        model->titleValueC = value;
}

void TablePresenter::SetTitle(const std::string& text)
{
    title = text;
    if (ScriptRef<TableView> view = View())
        view->SetTitleText(text);
}

void TablePresenter::SetExtraText(const std::string& text)
{
    if (ScriptRef<TableView> view = View())
        view->SetExtraText(text);
}

void TablePresenter::SetCounterAmount(double value)
{
    if (ScriptRef<TableSeatModel> model = Model())
        model->counterAmount = value;
    if (ScriptRef<TableView> view = View())
        view->AnimateAmountText({}, false, value);
}

// A null list counts as an empty one. The model's copy has to match the view's toggles in order,
// because ToggleAutoTopUp uses the toggle's number as the index into it.
void TablePresenter::SetTopUpAmounts(const std::vector<double>* amounts)
{
    const std::vector<double> list = amounts != nullptr ? *amounts : std::vector<double>();
    if (ScriptRef<TableSeatModel> model = Model())
        model->autoRebuyAmounts = list;
    if (ScriptRef<TableView> view = View())
        view->SetAutoRebuyAmounts(&list, {});
}

void TablePresenter::SetSeatCount(int32_t count)
{
    ScriptRef<TableSeatModel> model = Model();
    if (!model)
        return;
    // The model and the view get the count as it was given; the limit further down applies to the
    // records alone.
    model->seatCount = count;
    ScriptRef<TableView> view = View();
    if (view)
        view->SetSeatCount(count);
    if (count <= 0)
    {
        // A count of no seats keeps the records there are; their markers still follow their views.
        if (!view)
            OrvexEngine::Debug::LogWarning(ScriptStringNew("TablePresenter: a table needs at least one seat.").Get());
    }
    else
    {
        // One record per seat: records already there keep their players. A table has at most
        // kMaxTableSeats seats (one seat view each); a larger count from the server makes no more
        // records than that, so a hostile count cannot exhaust memory.
        const size_t records = size_t(std::min(count, GameLiterals::TableScreen::kMaxTableSeats));
        // Shrinking drops the seats with the highest numbers, together with the players in them.
        if (model->seats.size() > records)
            model->seats.resize(records);
        while (model->seats.size() < records)
        {
            auto record = std::make_shared<SeatPlayerState>();
            // The number follows from the position: with six records present the new one becomes
            // seat 7. Seat and the other lookups depend on record n standing at index n - 1.
            record->seatNumber = int32_t(model->seats.size()) + 1;
            model->seats.push_back(std::move(record));
        }
    }
    // A seat whose view is shown is taken, so its marker is hidden, and the other seats get
    // theirs. This looks at the screen and not at the player names.
    for (const std::shared_ptr<SeatPlayerState>& record : model->seats)
        SetSeatMarkerShown(record->seatNumber, !IsSeatViewShown(record->seatNumber));
}

// StartTurnTimer falls back on this value when it is given no time of its own.
void TablePresenter::SetTurnSeconds(float seconds)
{
    if (ScriptRef<TableSeatModel> model = Model())
        model->turnSeconds = seconds;
}

void TablePresenter::SetHandNumber(int32_t number)
{
    if (ScriptRef<TableView> view = View())
        view->SetHandNumberText(number);
}

void TablePresenter::SetAutoRebuyAmount(bool enabled, double amount)
{
    // A disabled auto rebuy is stored and shown as 0.0, whatever amount came with it.
    const double value = enabled ? amount : 0.0;
    if (ScriptRef<TableSeatModel> model = Model())
        model->autoRebuyAmount = value;
    if (ScriptRef<TableView> view = View())
        view->SetAutoRebuyText({}, value);
}

// ---- Seats ------------------------------------------------------------------------------------

void TablePresenter::SeatPlayer(int32_t seat, const std::string& name, const std::string& displayName, const std::string& avatar, int32_t status,
                                double chips, double bet, double won)
{
    // A seat outside the table raises here, before any figure or view has been changed.
    SeatPlayerState& record = Seat(seat);
    record.playerName = name;
    record.chips = chips;
    record.bet = bet;
    record.won = won;
    // Without a display name the player's plain name stands in for it.
    record.displayName = displayName.empty() ? name : displayName;
    record.avatar = avatar;
    record.status = status;
    // A seat shows either its marker or its player, so the two are switched together.
    SetSeatMarkerShown(seat, false);
    SetSeatViewShown(seat, true);
    if (PlayerSeatView* seatView = SeatView(seat))
    {
        seatView->HideFloatingText();
        tablepresenter::SetStack(seatView->GetBetStack(), true, bet);
        seatView->SetNameText(name);
        seatView->HideResult();
        seatView->ShowChips(false, {}, chips);
        LoadSeatAvatar(*seatView, avatar);
    }
    // The player's own arrival ends the loading display that ConfirmSitDown put up.
    if (record.IsLocalPlayer())
        tablepresenter::HideLoading();
    // Once the local player sits, the empty seats may no longer be chosen, so the markers of all
    // the seats are worked out again, not just this one's.
    RefreshSeatButtons();
    RefreshActionControls();
}

// The avatar's address from the configured base, the name's first character and the name; an empty
// name starts no download and leaves the placeholder.
void TablePresenter::LoadSeatAvatar(PlayerSeatView& seatView, const std::string& avatar)
{
    ScriptRef<OrvexEngine::UI::Image> image;
    if (IsAlive(seatView.avatarImage.Get()))
        image = seatView.avatarImage->GetComponent<OrvexEngine::UI::Image>();
    if (avatar.empty())
    {
        // The loader is still called with an empty address, so it has the image and the
        // placeholder to deal with.
        ImageLoader::LoadIntoImage(nullptr, std::string(), image.Get(), seatView.avatarPlaceholder.Get());
        return;
    }
    // The address has three parts: for the name "anna" they are the base, "a" and "anna". The
    // first character is cut by whole UTF-8 characters, so a name that begins with an accented
    // letter does not produce half a character.
    const std::string address = FormatComposite(tablepresenter::lit::kAvatarAddressFormat,
                                                { GlobalSettings::avatarBaseUrl, tablepresenter::FirstCharacter(avatar), avatar });
    ImageLoader::LoadIntoImage(this, address, image.Get(), seatView.avatarPlaceholder.Get());
}

// Empties a seat if the named player really sits in it. Unlike SeatPlayer, an unknown seat or an
// empty name ends quietly and raises no error.
void TablePresenter::VacateSeat(int32_t seat, const std::string& name)
{
    ScriptRef<TableSeatModel> model = Model();
    if (!model || seat < 1 || size_t(seat) > model->seats.size() || !model->seats[size_t(seat) - 1] || name.empty())
        return;
    SeatPlayerState& record = *model->seats[size_t(seat) - 1];
    // The names are compared without regard to case. A leave message that names someone other than
    // the present player changes nothing, so a late one cannot remove whoever took the seat since.
    if (record.IsEmpty() || UpperCaseRoot(*record.playerName) != UpperCaseRoot(name))
        return;
    if (record.IsLocalPlayer())
    {
        tablepresenter::HideLoading();
        if (ScriptRef<TableView> view = View())
            view->SetAllAutoRebuyToggles(false);
        CloseTopUpOffer();
    }
    record.playerName = std::string();
    record.displayName = std::string();
    record.bet = 0.0;
    record.won = 0.0;
    record.chips = 0.0;
    record.status = 1;
    SetSeatMarkerShown(seat, true);
    // The bet pile is set to 0 and its chips are removed before the view is hidden, so the next
    // player in this seat does not inherit them.
    if (PlayerSeatView* seatView = SeatView(seat))
    {
        tablepresenter::SetStack(seatView->GetBetStack(), false, 0.0);
        if (IsAlive(seatView->GetBetStack()))
            ChipStack::ClearChips(seatView->GetBetStack());
    }
    SetSeatViewShown(seat, false);
    record.sittingOut = false;
    RefreshSeatButtons();
    RefreshActionControls();
}

// Works out each seat's view and marker from the records. With seats 1 and 3 taken by others, the
// remaining seats show markers; as soon as the local player sits anywhere, no marker is shown at
// all.
void TablePresenter::RefreshSeatButtons()
{
    ScriptRef<TableSeatModel> model = Model();
    if (!model)
        return;
    const bool seated = model->AnySeatIsLocal();
    seatButtonsShown = !seated;
    for (const std::shared_ptr<SeatPlayerState>& record : model->seats)
    {
        SetSeatViewShown(record->seatNumber, !record->IsEmpty());
        SetSeatMarkerShown(record->seatNumber, record->IsEmpty() && !seated);
    }
}

void TablePresenter::SetSittingOut(int32_t seat, const std::string&, bool flag)
{
    if (PlayerSeatView* seatView = SeatView(seat))
        seatView->SetSittingOut(flag);
    // The record is written before the refresh, because the refresh reads the player's sitting-out
    // state from the model and chooses the seated controls by it.
    Seat(seat).sittingOut = flag;
    RefreshActionControls();
}

// The chips reach the record only through a seat the screen shows (a seat outside the table is
// still the record's index error).
void TablePresenter::SetSeatChips(int32_t seat, bool animate, double chips)
{
    SeatPlayerState& record = Seat(seat);
    PlayerSeatView* seatView = SeatView(seat);
    if (seatView == nullptr)
        return;
    // Negative chips become 0. A NaN does too, since max keeps its first value when the comparison
    // is false.
    record.chips = std::max(0.0, chips);
    seatView->ShowChips(animate, {}, record.chips);
}

// Clears what belongs to one hand and leaves the players and their chips. The turn timer goes
// first, even without a model; the model's figures and the seat views follow, then the board and
// the flags of the deal.
void TablePresenter::ResetHand()
{
    StopTurnTimer();
    ScriptRef<TableSeatModel> model = Model();
    if (!model)
        return;
    ScriptRef<TableView> view = View();
    model->ResetPots();
    // Forced: a pile already at 0 may still hold chips of a flight, and a new hand opens with no
    // chip in the middle.
    if (view)
        for (const ScriptRef<ChipStack>& pot : view->GetPotNodes())
            tablepresenter::SetStack(pot.Get(), true, 0.0);
    for (const std::shared_ptr<SeatPlayerState>& record : model->seats)
    {
        record->bet = 0.0;
        record->won = 0.0;
        // A taken seat goes back to status 2, one of those for which RefreshActionControls shows
        // no pre-actions, until a later call gives it another status.
        record->status = record->IsEmpty() ? 0 : 2;
        record->ClearCards();
        if (PlayerSeatView* seatView = record->IsEmpty() ? nullptr : SeatView(record->seatNumber))
        {
            tablepresenter::SetStack(seatView->GetBetStack(), true, 0.0);
            seatView->ClearCards();
            seatView->HideFloatingText();
        }
    }
    if (view)
    {
        // Each board card is turned down before it is hidden. ShowBoardCards skips cards that are
        // active and face up, so one left open would keep the last hand's face.
        for (const ScriptRef<CardView>& card : view->GetBoardCards())
            if (IsAlive(card.Get()))
            {
                card->SetFaceDown(true);
                card->get_gameObject()->SetActive(false);
            }
        view->SetMessage("");
        view->ResetBoardCardColours();
        view->DeselectAllPreActions();
    }
    cardsDealt = false;
    ownCardsDealing = false;
    ownRevealQueued = false;
    // Makes the hand number held by a reveal of the hand before out of date, so its end does not
    // bring up the buttons in the new one.
    ++handsReset;
    ShowBestHand(-999, {});
    boardCards.clear();
    shownCards.clear();
    highlightedSeats.clear();
    CloseTopUpOffer();
}

// Ends the turn of the seat that is acting and then brings the controls up to date. The search
// stops at the first acting record, so it counts on one seat acting at a time; StartTurnTimer does
// not end another seat's turn, so the stop comes before the next start.
void TablePresenter::StopTurnTimer()
{
    timerSeat = 0;
    timerSeconds = 0.0f;
    if (ScriptRef<TableSeatModel> model = Model())
        for (const std::shared_ptr<SeatPlayerState>& record : model->seats)
            if (record->acting)
            {
                record->acting = false;
                if (PlayerSeatView* seatView = SeatView(record->seatNumber))
                {
                    seatView->StopTimer();
                    PlayerSeatView::Highlight(seatView, false);
                }
                break;
            }
    RefreshActionControls();
}

void TablePresenter::StopAllSeatTimers()
{
    if (ScriptRef<TableView> view = View())
        for (const ScriptRef<PlayerSeatView>& seatView : view->GetSeatViews())
            if (IsAlive(seatView.Get()))
                seatView->StopTimer();
}

void TablePresenter::ResetSeatViews()
{
    if (ScriptRef<TableView> view = View())
        for (const ScriptRef<PlayerSeatView>& seatView : view->GetSeatViews())
            if (IsAlive(seatView.Get()))
                seatView->HideResult();
}

// Gives the turn to a seat and runs its timer. An empty seat or an unknown number starts nothing,
// but the controls are refreshed in either case.
void TablePresenter::StartTurnTimer(int32_t seat, float seconds)
{
    ScriptRef<TableSeatModel> model = Model();
    // Written as "not above 0" so that 0, a negative time and a NaN all take the table's turn
    // time. With turnSeconds at 20, a call with 0 runs for 20 seconds.
    if (!(seconds > 0.0f) && model)
        seconds = model->turnSeconds;
    if (model)
        for (const std::shared_ptr<SeatPlayerState>& record : model->seats)
            if (!record->IsEmpty() && record->seatNumber == seat)
            {
                // The flag is set on the record before the refresh below, which shows the player's
                // buttons according to it.
                record->acting = true;
                timerSeat = seat;
                timerSeconds = seconds;
                if (PlayerSeatView* seatView = SeatView(seat))
                {
                    seatView->StartTimer(seconds);
                    PlayerSeatView::Highlight(seatView, true);
                }
                break;
            }
    RefreshActionControls();
}

void TablePresenter::MoveDealerMarker(int32_t seat)
{
    // The seat is kept even if it has no view at the moment and the marker cannot be moved.
    dealerSeat = seat;
    PlayerSeatView* seatView = SeatView(seat);
    if (seatView == nullptr)
        return;
    const OrvexEngine::Vector3 at = seatView->GetDealerAnchorPosition();
    if (ScriptRef<TableView> view = View())
        view->MoveDealerMarker(at.x, at.y, at.z);
}

void TablePresenter::ShowChat(int32_t seat, const std::string& text)
{
    SeatPlayerState& record = Seat(seat);
    if (PlayerSeatView* seatView = SeatView(record.seatNumber))
        seatView->ShowChat(text);
}

void TablePresenter::ShowTicker(const std::string& text)
{
    // An empty notice leaves the one shown (only the table's reset clears it).
    if (text.empty())
        return;
    // The server marks line breaks with a literal; a platform line break shows as the table's own.
    std::string shown = text;
    tablepresenter::Replace(shown, GameLiterals::TableScreen::kTickerLineBreak, "\n");
    tablepresenter::Replace(shown, "\r\n", GameLiterals::TablePresenterTexts::kInfoLineBreak);
    tickerText = shown;
    if (ScriptRef<TableView> view = View())
        view->SetTickerText(shown);
}

// Writes the name of the hand on the seat. A handRank below 10 is added on a second line, so 7
// gives the name with "7" under it, and 10 or more gives the name alone.
void TablePresenter::SetSeatHandText(int32_t seat, int32_t rank, const CardList& cards)
{
    PlayerSeatView* seatView = SeatView(seat);
    if (seatView == nullptr)
        return;
    const HandDescription info = HandRankView::Describe(rank, cards);
    std::string text = Localization::Get(info.nameKey);
    if (info.handRank < 10)
        text += std::string(GameLiterals::TablePresenterTexts::kInfoLineBreak) + std::to_string(info.handRank);
    seatView->ShowInfo(text);
}

// ---- Betting ----------------------------------------------------------------------------------

void TablePresenter::DealHoleCards()
{
    ScriptRef<TableSeatModel> model = Model();
    if (!model)
        return;
    // The notice between hands is done once the next hand is dealt: up, it stood over the new
    // hand's turn; still to come, it came during it.
    CancelInvoke(ScriptStringNew(GameLiterals::TablePresenterTexts::kHandEndMethodName).Get());
    if (ScriptRef<TableView> view = View())
        view->SetFadePanelShown(false);
    auto table = std::make_shared<RoundTable>();
    // Cards go to seats that are shown and have chips; a player with 0 chips gets none. The
    // entries are left empty here, and the faces come later through RevealSeatCards.
    for (const std::shared_ptr<SeatPlayerState>& record : model->seats)
        if (IsSeatViewShown(record->seatNumber) && record->chips > 0.0)
        {
            // One face-down card a card slot: a card flown to a seat with no slot left shows nothing.
            table->emplace_back(record->seatNumber, std::vector<ScriptRef<CardEntry>>(SeatView(record->seatNumber)->GetCardViews().size()));
            // Remembers that the player's own cards are part of this deal. From then on the
            // buttons of a turn can be held back until the cards are up, or until the deal ends
            // without them.
            ownCardsDealing = ownCardsDealing || record->IsLocalPlayer();
        }
    ScriptRef<TablePresenter> self(this);
    // A deal to no seat ends without its completion, and the seats' reveals wait for that.
    if (IsAlive(cardDealer.Get()) && !table->empty())
        cardDealer->StartDealRounds(table, [self] {
            if (IsAlive(self.Get()))
                self->OnDealFinished();
        });
    else
        OnDealFinished();
    tablepresenter::PlaySound(11);
}

// Books one betting action: first the figures of the record, then the sound and the view by
// status, then the pre-actions with the amount now to call. An unknown status still moves the
// chips, but has no label or sound.
void TablePresenter::ApplyAction(int32_t status, int32_t seat, double amount)
{
    namespace tp = tablepresenter;
    ScriptRef<TableSeatModel> model = Model();
    if (!model)
        RaiseNullReferenceError();
    SeatPlayerState& record = Seat(seat);
    record.status = status;
    // The amount is what was added now, not the new total: a bet of 10 and chips of 30 with an
    // amount of 20 become 30 and 10. The chips do not fall below 0.
    record.bet += amount;
    record.chips = std::max(0.0, record.chips - amount);
    PlayerSeatView* seatView = SeatView(seat);
    bool raised = false;
    // Shows the bet of the record, which already includes the amount, so it may be called from any
    // of the cases below.
    auto showBet = [&] {
        if (seatView != nullptr)
            tp::SetStack(seatView->GetBetStack(), false, record.bet);
    };
    auto label = [&] {
        if (seatView != nullptr)
            seatView->ShowActionText(status);
    };
    // Statuses 4, 5, 9 and 10 make this bet the one to match and count as a raise. 6 and 8 only
    // show the bet, 7 moves no chips on the screen, and 12 folds the cards.
    switch (status)
    {
    case 4:
    case 5:
        label();
        showBet();
        model->currentBet = record.bet;
        raised = true;
        break;
    case 6:
    case 8:
        label();
        showBet();
        tp::PlaySound(6);
        break;
    case 7:
        label();
        tp::PlaySound(6);
        break;
    case 9:
    case 10:
        label();
        showBet();
        tp::PlaySound(10);
        model->currentBet = record.bet;
        raised = true;
        break;
    case 11:
        label();
        showBet();
        tp::PlaySound(10);
        // This status counts as a raise only if it goes beyond the present bet: against 100, a bet
        // of 60 leaves it at 100, while 140 becomes the new bet to match.
        if (model->currentBet < record.bet)
        {
            model->currentBet = record.bet;
            raised = true;
        }
        break;
    case 12:
        label();
        if (seatView != nullptr)
            seatView->FoldCards(record.IsLocalPlayer());
        tp::PlaySound(8);
        break;
    default: break;
    }
    if (record.IsLocalPlayer())
    {
        // The player's own action has come back from the server, so the loading display put up
        // when it was sent can go.
        tp::HideLoading();
        model->currentBet = 0.0;
        if (status == 12)
        {
            // A folded hand is out of play: its strength no longer stands beside the hands
            // still in the pot.
            ShowBestHand(-999, {});
            OfferTopUpIfShort();
        }
    }
    if (seatView != nullptr)
        seatView->ShowChips(true, {}, record.chips);
    // What is still missing to the present bet, but no more than the player has: a bet of 100
    // against her 40 leaves 60 to call, and with only 50 chips it is 50.
    const double toCall = std::min(model->currentBet - model->MyBet(), model->MyChips());
    // std::min would return the other value if the chips were NaN and so hide it. It is passed on
    // as NaN instead; a NaN in her own bet already comes through the subtraction.
    const double shownToCall = std::isnan(model->currentBet) || std::isnan(model->MyChips()) ? std::nan("") : toCall;
    if (ScriptRef<TableView> view = View())
        view->ShowPreActions(raised, shownToCall, model->MyChips());
}

// Opens the player's turn with the server's limits. The limits are stored first because the raise
// event checks its amount against them; then a selected pre-action may answer at once, and the
// panel is filled last.
void TablePresenter::ShowActionOptions(int32_t status, double ownChips, double callAmount, double raiseMin, double raiseMax)
{
    namespace lit = GameLiterals::TablePresenterTexts;
    ScriptRef<TableSeatModel> model = Model();
    if (!model)
        RaiseNullReferenceError();
    model->callAmount = callAmount;
    model->raiseMin = raiseMin;
    model->raiseMax = raiseMax;
    actionBarStatus = status;
    // New options: the turn may be acted on again. A pre-action that sends takes the lock again;
    // one that does not fit these options (a check when a bet is to call, a call of another
    // amount) sends nothing and leaves the turn to the player's own taps.
    actionSent = false;
    ScriptRef<TableView> view = View();
    if (view && view->HasSelectedPreAction())
    {
        const std::string selected = view->GetSelectedPreActionCommand();
        TableNetView* net = Network();
        // Fractions are dropped, so 0.4 to call counts as nothing to call and lets an automatic
        // check through.
        const double toCallFloor = std::floor(double(float(callAmount)));
        if (net != nullptr && !selected.empty())
        {
            if (tablepresenter::IsPreAction(selected, lit::kAutoCheck))
            {
                if (toCallFloor == 0.0)
                {
                    actionSent = true;
                    net->ActCall(0.0);
                }
            }
            else if (tablepresenter::IsPreAction(selected, lit::kAutoCheckFold))
            {
                // This choice fits any options: it checks when nothing is to call and folds
                // otherwise, so the lock is taken before the two are told apart.
                actionSent = true;
                if (toCallFloor == 0.0)
                    net->ActCall(0.0);
                else
                    net->ActFold();
            }
            else if (tablepresenter::IsPreAction(selected, lit::kAutoCallAny))
            {
                actionSent = true;
                net->ActCall(callAmount);
            }
            else if (tablepresenter::IsPreAction(selected, lit::kAutoCallExact))
            {
                // The call is sent only if the amount is still the one the model expects. With a
                // bet of 100 and her 40, a call of 60 fits; if someone has raised and 160 is
                // asked, nothing is sent.
                if (model->currentBet - model->MyBet() == toCallFloor)
                {
                    actionSent = true;
                    net->ActCall(callAmount);
                }
            }
            else if (tablepresenter::IsPreAction(selected, lit::kAutoRaise))
            {
                actionSent = true;
                // Raises by the highest amount allowed, or calls if the options leave no room to
                // raise.
                if (raiseMax > 0.0)
                    net->ActRaise(raiseMax);
                else
                    net->ActCall(callAmount);
            }
        }
        // The choice holds for one turn. It is dropped even when it did not fit and nothing was
        // sent, so it cannot fire later in the hand.
        view->DeselectAllPreActions();
    }
    RefreshActionControls();
    // Asks for the last pot, or for pot 1 while the list is still empty, so the number is never 0.
    const double pot = model->GetPot(std::max(1, int32_t(model->pots.size())));
    if (view)
        view->ShowActionOptions(status, ownChips, callAmount, raiseMin, raiseMax, pot);
}

// Derives the visibility of the player's controls from the model alone, so it may be called as
// often as needed. Whoever changes a seat's player, turn or sitting-out state calls it afterwards,
// or the old buttons stay up.
void TablePresenter::RefreshActionControls()
{
    ScriptRef<TableSeatModel> model = Model();
    ScriptRef<TableView> view = View();
    if (!model || !view)
        return;
    const bool seated = model->AnySeatIsLocal();
    const bool acting = model->MyActing();
    const bool pending = model->MySittingOut();
    const int32_t st = model->MyStatus();
    if (!seated)
        view->SetAutoRebuyText({}, 0.0);
    view->SetSeatedNodeAShown(seated);
    view->SetSeatedButtonEnabled(seated);
    view->SetSeatedNodeBShown(seated && !pending);
    view->SetSpareNodeShown(seated && pending);
    // A turn that begins while the player's cards are still being dealt shows no buttons yet;
    // OnOwnCardsUp or OnDealFinished calls this again once the wait is over.
    view->SetMyTurnNodeShown(acting && !OwnCardsPending());
    view->SetPreActionPanelShown(seated && !acting && st != 2 && st != 11 && st != 12);
    // Takes part only in closing: the panel stays open if it already is and the turn lasts.
    // Opening it is left to the player's tap.
    view->SetRaisePanelShown(view->IsRaisePanelShown() && seated && acting && st != 2 && st != 12);
    view->SetSeatedNodeShown(seated);
}

void TablePresenter::ResetActionStatuses()
{
    // Statuses 4 to 10 belong to one betting round and go back to 3, with their labels removed. 11
    // and 12 are left out, so a folded seat keeps its state until the hand is reset.
    if (ScriptRef<TableSeatModel> model = Model())
        for (const std::shared_ptr<SeatPlayerState>& record : model->seats)
            if (record->status >= 4 && record->status <= 10)
            {
                record->status = 3;
                if (PlayerSeatView* seatView = SeatView(record->seatNumber))
                    seatView->HideFloatingText();
            }
}

void TablePresenter::ClearBets()
{
    // Clears the records only. The piles on the felt are emptied by GatherBetsToPot, which goes by
    // the piles' own amounts, so the two calls do not depend on each other's order.
    if (ScriptRef<TableSeatModel> model = Model())
        for (const std::shared_ptr<SeatPlayerState>& record : model->seats)
            record->bet = 0.0;
}

void TablePresenter::UpdateRaisePanelPot()
{
    ScriptRef<TableSeatModel> model = Model();
    ScriptRef<TableView> view = View();
    if (model && view)
        view->UpdateRaisePot(model->GetPot(std::max(1, int32_t(model->pots.size()))));
}

// The script class registers this under the hand-end name, and that is how the delayed call of
// ScheduleNextHandReset reaches it. DealHoleCards cancels that call by the same name.
void TablePresenter::StartSeatedSidePanelSequence()
{
    ScriptRef<TableSeatModel> model = Model();
    ScriptRef<TableView> view = View();
    if (model && view && model->AnySeatIsLocal())
        view->PlayFadePanelSequence();
}

// ---- Cards, pots and results ------------------------------------------------------------------

void TablePresenter::ShowBoardCards(const CardList& cards)
{
    if (cards.empty())
        return;
    boardCards = cards;
    ScriptRef<TableView> view = View();
    if (!view)
        return;
    const SceneArray<CardView>& views = view->GetBoardCards();
    for (size_t i = 0; i < cards.size() && i < views.size(); ++i)
    {
        CardView* card = views[i].Get();
        if (!IsAlive(card))
            continue;
        // The list holds the whole board, not just the new cards. Those already open are skipped:
        // with four cards given and three face up, only the fourth turns over. Cards beyond the
        // number of views are ignored.
        if (card->get_gameObject()->get_activeSelf() && !card->IsFaceDown())
            continue;
        card->get_gameObject()->SetActive(true);
        card->SetFaceDown(true);
        if (cards[i])
            card->SetCard(cards[i]->suit, cards[i]->rank);
        card->SetFaceDown(false);
    }
}

// Adds cards to those the seat already holds. A list of three or more also puts its third card
// straight into the view's slot 2; the others are only recorded here.
void TablePresenter::AddSeatCards(int32_t seat, const CardList& cards)
{
    SeatPlayerState& record = Seat(seat);
    for (const ScriptRef<CardEntry>& card : cards)
        record.AddCard(card);
    if (cards.size() >= 3)
        if (PlayerSeatView* seatView = SeatView(seat))
            seatView->SetCardAt(2, cards[2].Get());
}

void TablePresenter::OnDealFinished()
{
    // This is what the waiting RevealAfterDeal coroutines look for, so it has to be set even when
    // a deal went to nobody.
    cardsDealt = true;
    // A deal whose player's cards never came holds her turn's buttons back no longer.
    if (ownCardsDealing && !ownRevealQueued)
    {
        ownCardsDealing = false;
        RefreshActionControls();
    }
}

// Queues the cards of a seat until the deal has landed. For the player's own seat that is noted
// now and not after the wait, because OnDealFinished decides by it whether her buttons must wait
// for the cards.
void TablePresenter::RevealSeatCards(int32_t seat, const CardList& cards)
{
    // A seat the model does not hold stops the reveal itself, later, as before.
    if (ScriptRef<TableSeatModel> model = Model())
        if (seat >= 1 && size_t(seat) <= model->seats.size() && model->seats[size_t(seat) - 1] && model->seats[size_t(seat) - 1]->IsLocalPlayer())
            ownRevealQueued = true;
    StartCoroutine(tablepresenter::RevealAfterDeal(ScriptRef<TablePresenter>(this), seat, cards));
}

void TablePresenter::RevealSeatCardsAt(int32_t seat, const CardList& cards, bool dimmed)
{
    SeatPlayerState& record = Seat(seat);
    for (const ScriptRef<CardEntry>& card : cards)
        record.AddCard(card);
    // A seat has one list of shown cards, which a later reveal replaces, while revealedSeats gets
    // a further entry each time.
    shownCards[seat] = cards;
    revealedSeats.push_back(seat);
    if (PlayerSeatView* seatView = SeatView(seat))
        seatView->ShowCards(seatView->GetCardViews(), cards, dimmed);
    if (record.IsLocalPlayer() && ownCardsDealing)
        // Her cards turn over now: a turn that came during the deal shows its buttons once
        // their faces are up.
        StartCoroutine(tablepresenter::OwnCardsUpAfterTheirTurn(ScriptRef<TablePresenter>(this), handsReset));
}

void TablePresenter::OnOwnCardsUp(int32_t hand)
{
    // A reset since the reveal began belongs to another hand, whose cards are still to come.
    if (hand != handsReset || !ownCardsDealing)
        return;
    ownCardsDealing = false;
    ownRevealQueued = false;
    RefreshActionControls();
}

// Shows the cards without waiting for the deal's end, and dimmed.
void TablePresenter::RevealSeatCardsNow(int32_t seat, const CardList& cards)
{
    RevealSeatCardsAt(seat, cards, true);
}

void TablePresenter::ShowSeatCardsNow(const std::map<int32_t, CardList>& cardsBySeat)
{
    // A snapshot that knows no cards deals none (its seats' cards come with the next hand).
    if (cardsBySeat.empty())
        return;
    tablepresenter::PlaySound(11);
    auto table = std::make_shared<RoundTable>();
    // The seats whose cards are known are recorded and dealt with their faces. An unknown seat
    // number raises and ends the whole call before the dealer is started.
    for (const auto& [seat, cards] : cardsBySeat)
    {
        SeatPlayerState& record = Seat(seat);
        for (const ScriptRef<CardEntry>& card : cards)
            record.AddCard(card);
        shownCards[seat] = cards;
        table->emplace_back(seat, cards);
    }
    // The other players still in the game get four empty entries each, so they too are seen to
    // hold cards. Seats already in the map are left out, or they would be dealt twice.
    if (ScriptRef<TableSeatModel> model = Model())
        for (const std::shared_ptr<SeatPlayerState>& record : model->seats)
            if (IsSeatViewShown(record->seatNumber) && record->chips > 0.0 && cardsBySeat.count(record->seatNumber) == 0)
                table->emplace_back(record->seatNumber, std::vector<ScriptRef<CardEntry>>(4));
    // No completion is passed, so this deal does not set cardsDealt by itself.
    if (!table->empty() && IsAlive(cardDealer.Get()))
        cardDealer->StartDealRounds(table, nullptr);
}

void TablePresenter::HideBuyInDialog()
{
    if (ScriptRef<TableView> view = View())
        view->HideSitInDialog();
}

void TablePresenter::ShowWinBanner(const std::string& text, double amount)
{
    if (ScriptRef<TableView> view = View())
        view->ShowWinBanner(text, amount);
}

void TablePresenter::ShowBestHand(int32_t rank, const CardList& cards)
{
    // The player's folded hand shows no strength for the rest of the hand, whatever the board adds.
    if (rank != -999)
        if (ScriptRef<TableSeatModel> model = Model(); model && model->MyStatus() == 12)
            rank = -999;
    // Keeps the value after the check above, so a folded hand is remembered as having no strength
    // even if a rank was given.
    handRank = rank;
    if (ScriptRef<HandRankView> meter = FindInScreen<HandRankView>())
        meter->Show(rank, cards);
}

// Names the hand with its detail in the table's message. The strength meter is left as it is,
// though handRank takes the new value even without a view.
void TablePresenter::ShowHandName(int32_t rank, const CardList& cards)
{
    handRank = rank;
    const HandDescription info = HandRankView::Describe(rank, cards);
    if (ScriptRef<TableView> view = View())
        view->SetMessage(FormatComposite(GameLiterals::TablePresenterTexts::kWinningHandFormat, { Localization::Get(info.nameKey), info.detailText }));
}

// This form has no cards to describe, so it shows the category's label alone and leaves handRank
// as it was.
void TablePresenter::ShowHandName(int32_t rank)
{
    if (ScriptRef<TableView> view = View())
        view->SetMessage(HandCategoryText::LabelFor(rank));
}

void TablePresenter::HighlightBoardCards(const CardList& cards)
{
    if (ScriptRef<TableView> view = View())
        view->HighlightBoardCards(cards);
}

void TablePresenter::HighlightSeatCards(int32_t seat, const CardList& cards)
{
    // An empty seat has no cards to highlight and ends quietly, but a seat number outside the
    // table raises in Seat.
    if (Seat(seat).IsEmpty())
        return;
    highlightedSeats.push_back(seat);
    PlayerSeatView* seatView = SeatView(seat);
    if (ScriptRef<TableView> view = View(); view && seatView != nullptr)
        view->HighlightCards(seatView->GetCardViews().ToVector(), cards);
}

// Finds the pile that stands for a pot counted from 1. With three piles, pot 2 has its own and
// pots 3, 4 and 5 share the third; a number below 1 gives null.
ChipStack* TablePresenter::PotPile(int32_t pot)
{
    ScriptRef<TableView> view = View();
    if (!view || pot < 1)
        return nullptr;
    // Side pots past the screen's piles share its last pile (a table of six makes up to five
    // pots); a pot number from the server never stops a result's handling.
    const int32_t piles = int32_t(view->GetPotNodes().size());
    ChipStack* pile = view->GetPotNode(std::min(pot, piles));
    return IsAlive(pile) ? pile : nullptr;
}

// Moves the bets on the felt towards a pot's pile. It touches neither the records' bets nor the
// pot's amount, and a second call finds the piles at 0 and does nothing, which lets AwardPot call
// it again after a collect.
void TablePresenter::GatherBetsToPot(int32_t pot)
{
    ScriptRef<TableView> view = View();
    if (!view)
        return;
    ChipStack* target = PotPile(pot);
    if (target == nullptr)
        return;
    for (const ScriptRef<PlayerSeatView>& seatView : view->GetSeatViews())
    {
        ChipStack* bet = IsAlive(seatView.Get()) ? seatView->GetBetStack() : nullptr;
        if (!IsAlive(bet) || !(bet->amount > 0.0))
            continue;
        // Read before the pile is emptied, since the flight needs the amount that was there.
        const double amount = bet->amount;
        bet->SetAmount(true, 0.0);
        // The bet's chips join the pot's pile and go as they land: the pile shows the pot, and
        // chips left standing where they landed stayed on the felt after the pot was paid.
        ChipStack::FlyChipsAway(bet, bet->get_transform().Get(), target->get_transform().Get(), 2, amount);
        tablepresenter::PlaySound(7);
    }
}

void TablePresenter::SetPot(int32_t pot, double amount)
{
    ScriptRef<TableSeatModel> model = Model();
    // The model comes first, because the sum for the shared last pile is read back from it below.
    if (model)
        model->SetPotsUpTo(pot, amount);
    ScriptRef<TableView> view = View();
    if (!view)
        return;
    const int32_t piles = int32_t(view->GetPotNodes().size());
    if (pot < piles || !model)
    {
        tablepresenter::SetStack(view->GetPotNode(pot), false, amount);
        return;
    }
    // The last pile holds every pot from its own number on.
    double shared = 0.0;
    // With three piles and pots of 50 and 20 as numbers 3 and 4, the third pile shows 70.
    for (int32_t n = piles; n <= int32_t(model->pots.size()); ++n)
        shared += model->GetPot(n);
    tablepresenter::SetStack(view->GetPotNode(piles), false, shared);
}

void TablePresenter::ReturnPot(int32_t seat, int32_t pot, double won)
{
    // The pot goes back uncontested: the chips return, no hand is named.
    GatherBetsToPot(pot);
    if (ScriptRef<TableSeatModel> model = Model())
        model->AddToPots(pot, 0.0);
    if (ScriptRef<TableView> view = View())
        tablepresenter::SetStack(view->GetPotNode(pot), false, 0.0);
    SeatPlayerState& record = Seat(seat);
    // A negative amount adds nothing, so a return cannot take chips away.
    record.chips += std::max(0.0, won);
    if (PlayerSeatView* seatView = SeatView(seat))
        seatView->ShowChips(true, {}, record.chips);
}

// Pays everything to the one player left. No cards are passed, so no hand is recorded as shown.
// The largest double as the amount taken exceeds any pile, so the rest comes out as 0 without the
// pot's size being known.
void TablePresenter::AwardUncontested(int32_t seat, double won, double total)
{
    GatherBetsToPot(1);
    AwardPot(1, seat, {}, std::numeric_limits<double>::max(), won, total);
    ScriptRef<TableSeatModel> model = Model();
    ScriptRef<TableView> view = View();
    if (!model)
        return;
    // Pot 1 was emptied by the award; the side pots, from 2 on, are cleared here because nobody is
    // left to contest them.
    for (int32_t i = 2; i <= int32_t(model->pots.size()); ++i)
    {
        model->AddToPots(i, 0.0);
        if (view)
            tablepresenter::SetStack(view->GetPotNode(i), false, 0.0);
    }
}

// Pays a pot, or a part of it, to one seat. take is what leaves the pile and won is what the
// player's chips grow by. Split pots come as one call per winner, each leaving the rest for the
// next.
void TablePresenter::AwardPot(int32_t pot, int32_t seat, const CardList& cards, double take, double won, double total)
{
    namespace tp = tablepresenter;
    ScriptRef<TableView> view = View();
    // Bets still out when the hand is paid (a result with no collect before it) go to the pot
    // first: a bet's chips and figure left beside a paid hand belong to nothing.
    GatherBetsToPot(pot);
    ChipStack* source = view ? PotPile(pot) : nullptr;
    SeatPlayerState& record = Seat(seat);
    PlayerSeatView* seatView = SeatView(seat);
    if (seatView != nullptr)
        tp::SetStack(seatView->GetBetStack(), false, 0.0);
    // Worked out before the pile is changed: 300 in the pile and 200 taken leave 100. Taking more
    // than is there leaves 0.
    const double rest = std::max(0.0, tp::StackAmount(source) - take);
    if (IsAlive(source))
    {
        source->SetAmount(false, rest);
        // The pot's chips fly to the winner and go there, into the chips figure that counts up.
        if (seatView != nullptr)
            ChipStack::FlyChipsAway(source, source->get_transform().Get(), seatView->get_transform().Get(), 2, take);
    }
    record.won += won;
    record.chips += won;
    // An empty list is not stored, so cards this seat has already shown stay known.
    if (!cards.empty())
        shownCards[seat] = cards;
    if (ScriptRef<TableSeatModel> model = Model())
        model->AddToPots(pot, rest);
    if (seatView != nullptr)
    {
        // The winner's seat shows what it won: a word of its betting still up (the all in the
        // others folded to a moment before) read as the word of the win.
        seatView->HideFloatingText();
        seatView->ShowChips(true, {}, record.chips);
        seatView->ShowResult(cards, won, total);
    }
    tp::PlaySound(7);
}

// Hides the side panel now and lets it come back after the delay, by a call to the registered
// hand-end method. If the next hand is dealt before that, DealHoleCards cancels it.
void TablePresenter::ScheduleNextHandReset(float delay)
{
    if (ScriptRef<TableView> view = View())
        view->SetFadePanelShown(false);
    Invoke(ScriptStringNew(GameLiterals::TablePresenterTexts::kHandEndMethodName).Get(), delay);
}

// Registers the script class on the first call and returns the registered one afterwards, so it
// may be called from anywhere that needs the class.
ScriptClass* TablePresenterClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "TablePresenter"))
        return existing;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<TablePresenter>(image, "", "TablePresenter", MessageReceiverClass());
    AddMessageReceiverMembers<TablePresenter, &TablePresenter::ReceiveMessage>(klass);
    // The fields are bound by name to their place in the object. The names in the texts are what
    // scripts and scenes see, so a renamed member keeps working as long as its text stays the
    // same.
    ScriptAddField(klass, "context", ScriptTypeOf(MessageHubClass()), kScriptFieldPublic, ScriptFieldOffset(&TablePresenter::context));
    ScriptAddField(klass, "cardDealer", ScriptTypeOf(CardDealerClass()), kScriptFieldPublic, ScriptFieldOffset(&TablePresenter::cardDealer));
    ScriptAddField(klass, "streamPanel", ScriptTypeOf(OrvexEngine::ScriptClassOf<WebPagePanel>()), kScriptFieldPublic,
                   ScriptFieldOffset(&TablePresenter::streamPanel));
    // Invoke and CancelInvoke look the method up by this name, so it has to be the same literal
    // they use.
    ScriptAddVoidMethod<TablePresenter, &TablePresenter::StartSeatedSidePanelSequence>(klass, GameLiterals::TablePresenterTexts::kHandEndMethodName);
    return klass;
}
} // namespace Game
