#include "Game/Tables/PokerScreen/PokerTableView.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Tables/Shared/HandRankView.h"
#include "Game/Tables/Shared/NumberText.h"
#include "Game/Helpers/ImageTransfer.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Literals/TablePokerScreenLiterals.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/GameRequest.h"
#include "Game/Services/Localization.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/Shared/TableBuyInPanel.h"
#include "Game/Tables/PokerScreen/IndexedPressElement.h"
#include "Game/Tables/PokerScreen/PlayerSeatView.h"
#include "Game/Tables/PokerScreen/PokerCardDealer.h"
#include "Game/Tables/PokerScreen/PokerTableModel.h"
#include "Game/Tables/PokerScreen/PokerTableScreen.h"
#include "Game/Tables/PokerScreen/TableNetController.h"
#include "Game/Tables/PokerScreen/TableRecordPanels.h"
#include "Game/Tables/PokerScreen/TopUpPanel.h"
#include "Game/UIFramework/Core/UiContext.h"
#include "Game/UIFramework/CardsAndChips/Cards.h"
#include "Game/UIFramework/CardsAndChips/ChipStack.h"
#include "Game/UIFramework/CardsAndChips/HandPatterns.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "UI/Graphics/Text.h"

#include <algorithm>
#include <unordered_map>
#include <cmath>

namespace Game::TableViews
{
namespace pokertableview_detail
{
namespace lit = GameLiterals::TableViews;

// The action kind of a fold (its bubble's word): the seat's hand ends there.
constexpr int32_t kFoldKind = 7;

// The sound of an action: the fold's, or the chips' for every action that puts chips in (the
// forced bets 4 and 5, call 8, raise 9, bet 10, all in 11). A check (6) and a shown hand (12)
// move no chips and have none; -1.
int32_t ActionSound(int32_t kind)
{
    switch (kind)
    {
    case kFoldKind: return lit::kFoldSound;
    case 4:
    case 5:
    case 8:
    case 9:
    case 10:
    case 11: return lit::kChipsSound;
    default: return -1;
    }
}

// The seat's picture: the default avatar at once, then the player's downloaded over it (the
// session's avatar prefix followed by the server's avatar path, the address the rooms give a
// player's picture too). No path downloads nothing.
void LoadSeatAvatar(OrvexEngine::MonoBehaviour* owner, PlayerSeatView& view, const std::string& avatarPath)
{
    const std::string address = avatarPath.empty() ? std::string() : SessionManager::avatarImageBase + avatarPath;
    ImageLoader::LoadIntoImage(address.empty() ? nullptr : owner, address, view.GetAvatarImage(), view.GetDefaultAvatar());
}

enum UiEvent
{
    kSeat,
    kStandUp,
    kLeave,
    kCall,
    kRaise,
    kFold,
    kChat,
    kAmount,
    kSticker,
    kBuyIn,
    kBuyChips,
    kTopUp,
    kJackpot,
    kRaisePanel,
    kMenu,
    kStickerPicker,
};

const std::unordered_map<std::string, int32_t>& UiEvents()
{
    static const std::unordered_map<std::string, int32_t> events = {
        { lit::kEvtSeat, kSeat }, { lit::kEvtStandUp, kStandUp }, { lit::kEvtLeave, kLeave },     { lit::kEvtCall, kCall },
        { lit::kEvtRaise, kRaise }, { lit::kEvtFold, kFold },     { lit::kEvtChat, kChat },       { lit::kEvtAmount, kAmount },
        { lit::kEvtSticker, kSticker }, { lit::kEvtBuyIn, kBuyIn }, { lit::kEvtBuyChips, kBuyChips }, { lit::kEvtTopUp, kTopUp },
        { lit::kEvtJackpot, kJackpot }, { lit::kEvtRaisePanel, kRaisePanel }, { lit::kEvtMenu, kMenu }, { lit::kEvtStickerPicker, kStickerPicker },
    };
    return events;
}

// Argument 0 as exactly the class given; anything else (a missing argument too) is the cast error.
ScriptObject* Argument(ScriptArray* args, ScriptClass* klass)
{
    ScriptObject* value = args != nullptr && ScriptArrayLength(args) > 0 ? args->At<ScriptObject*>(0u) : nullptr;
    if (value == nullptr || value->m_Class != klass)
        RaiseInvalidCastError("Specified cast is not valid.");
    return value;
}

double Amount(ScriptArray* args)
{
    return *static_cast<const double*>(ScriptObjectUnbox(Argument(args, ScriptGetCorlibClasses().doubleClass)));
}

std::string Text(ScriptArray* args)
{
    return ScriptStringToUtf8(static_cast<ScriptString*>(Argument(args, ScriptGetCorlibClasses().string)));
}

void ShowLoading()
{
    UIManager::GetInstance()->ShowLoading(false, true);
}

// The player's answer to the turn: the action panel and the raise panel go.
void EndOwnTurn(PokerTableScreen* screen)
{
    if (screen == nullptr)
        return;
    screen->ShowActionPanel(false);
    screen->ShowRaisePanel(false);
}
} // namespace pokertableview_detail

TableNetController* PokerTableView::GetController()
{
    if (!IsAlive(controller.Get()))
        controller = OrvexEngine::Object::FindObjectOfType<TableNetController>();
    return IsAlive(controller.Get()) ? controller.Get() : nullptr;
}

MessageHub* PokerTableView::GetContext()
{
    if (!IsAlive(context.Get()))
        context = Hub();
    return context.Get();
}

PokerTableModel* PokerTableView::GetModel()
{
    return ContextModel<PokerTableModel>(GetContext()).Get();
}

PokerTableScreen* PokerTableView::GetTable()
{
    ScriptRef<PokerTableScreen> screen = ContextView<PokerTableScreen>(GetContext());
    return IsAlive(screen.Get()) ? screen.Get() : nullptr;
}

PokerCardDealer* PokerTableView::GetDealer()
{
    if (!IsAlive(dealer.Get()))
        dealer = OrvexEngine::Object::FindObjectOfType<PokerCardDealer>();
    return IsAlive(dealer.Get()) ? dealer.Get() : nullptr;
}

PlayerSeatView* PokerTableView::SeatViewOf(int32_t seat)
{
    PokerTableScreen* screen = GetTable();
    PlayerSeatView* view = screen != nullptr ? screen->GetSeatView(seat) : nullptr;
    return IsAlive(view) ? view : nullptr;
}

void PokerTableView::LeaveTable()
{
    if (leaving)
        return;
    leaving = true;
    leavePending = true;
    TableNetController* net = GetController();
    if (net == nullptr || !net->IsCurrentConnection())
    {
        ReturnToLobby();
        return;
    }
    PokerTableModel* model = GetModel();
    if (model != nullptr && model->HasLocalPlayer())
        net->SendStandUp();
    net->LeaveRoom();
    UIManager::GetInstance()->ShowLoading(false, true);
}

void PokerTableView::ReturnToLobby()
{
    LoadSceneAsync(GameLiterals::Network::kLobbySceneName);
    UIManager* ui = UIManager::GetInstance();
    ui->ClosePopup();
    ui->HideLoading(true);
}

void PokerTableView::RequestSeatAt(int32_t seat)
{
    if (seatRequestPending)
        return;
    seatRequestPending = true;
    pendingSeat = seat;
    if (TableNetController* net = GetController())
        net->RequestSeat();
}

void PokerTableView::ConfirmSitDown(double amount)
{
    UIManager::GetInstance()->ShowLoading(false, true);
    if (TableNetController* net = GetController())
        net->SendSitDown(pendingSeat, std::nearbyint(amount));
    ClearSeatRequest();
}

void PokerTableView::ClearSeatRequest()
{
    seatRequestPending = false;
    pendingSeat = -1;
}

// ---- UI events ------------------------------------------------------------------------------

void PokerTableView::ReceiveMessage(ScriptString* name, ScriptObject* sender, ScriptArray* args)
{
    OnUiEvent(name != nullptr ? ScriptStringToUtf8(name) : std::string(), sender, args);
}

void PokerTableView::OnUiEvent(const std::string& name, ScriptObject* sender, ScriptArray* args)
{
    namespace d = pokertableview_detail;
    const auto found = d::UiEvents().find(name);
    if (found == d::UiEvents().end())
        return;
    auto link = [this]() -> TableNetController& {
        TableNetController* net = GetController();
        if (net == nullptr)
            RaiseNullReferenceError();
        return *net;
    };
    switch (found->second)
    {
    case d::kSeat:
    {
        ScriptRef<IndexedPressElement> seat = OrvexEngine::CastResult<IndexedPressElement>(ScriptRef<ScriptObject>(sender));
        if (!seat)
            RaiseNullReferenceError();
        RequestSeatAt(seat->GetIndex());
        break;
    }
    case d::kStandUp:
        d::ShowLoading();
        link().SendStandUp();
        break;
    case d::kLeave: LeaveTable(); break;
    case d::kCall:
        d::ShowLoading();
        link().SendCall(0);
        d::EndOwnTurn(GetTable());
        break;
    case d::kRaise:
    {
        const double amount = d::Amount(args);
        d::ShowLoading();
        link().SendRaise(amount);
        d::EndOwnTurn(GetTable());
        break;
    }
    case d::kFold:
        d::ShowLoading();
        link().SendFold();
        d::EndOwnTurn(GetTable());
        break;
    case d::kChat: link().SendChat(d::Text(args)); break;
    case d::kAmount: link().SendAmountRequest(d::Amount(args)); break;
    case d::kSticker: link().SendSticker(d::Text(args)); break;
    case d::kBuyIn: ConfirmSitDown(d::Amount(args)); break;
    case d::kBuyChips:
    case d::kTopUp: ConfirmBuyChips(d::Amount(args)); break;
    case d::kJackpot: SendJackpotChoice(); break;
    case d::kRaisePanel:
        if (PokerTableScreen* screen = GetTable())
            screen->ShowRaisePanel(!screen->IsRaisePanelShown());
        break;
    case d::kMenu:
        if (PokerTableScreen* screen = GetTable())
            screen->OpenMenu(args != nullptr && ScriptArrayLength(args) > 0 ? args->At<ScriptObject*>(0u) : nullptr);
        break;
    case d::kStickerPicker:
        if (PokerTableScreen* screen = GetTable())
            screen->OpenStickerPicker();
        break;
    default: break;
    }
}

void PokerTableView::SendJackpotChoice()
{
    // The first toggle on names its jackpot amount (the table state's, 0 when it gave none).
    TableNetController* net = GetController();
    PokerTableScreen* screen = GetTable();
    if (net == nullptr || screen == nullptr)
        return;
    const int32_t choice = screen->GetJackpotChoice();
    if (choice <= 0)
        return net->SendJackpotChoice(false, 0.0);
    PokerTableModel* model = GetModel();
    const double amount = model != nullptr && size_t(choice) <= model->jackpotAmounts.size() ? model->jackpotAmounts[size_t(choice - 1)] : 0.0;
    net->SendJackpotChoice(true, amount);
}

void PokerTableView::ConfirmBuyChips(double amount)
{
    pokertableview_detail::ShowLoading();
    if (TableNetController* net = GetController())
        net->SendBuyChips(std::floor(amount));
    ClearSeatRequest();
}

// ---- The table's effects on the model ----------------------------------------------------------

void PokerTableView::SetBalance(double balance)
{
    if (PokerTableModel* model = GetModel())
        model->balance = balance;
    if (PokerTableScreen* screen = GetTable())
        screen->SetAmount(nullptr, balance);
}

void PokerTableView::ShowBuyInDialog()
{
    seatRequestPending = false;
    const PokerTableModel* model = GetModel();
    OpenBuyInDialog(model != nullptr ? model->minBuyIn : 0.0, pendingSeat, false);
}

void PokerTableView::ShowBuyInOffer(int32_t value)
{
    // The offer is for the seat the player holds: the dialog's table id is only not none.
    OpenBuyInDialog(double(value), 0, true);
}

void PokerTableView::OpenBuyInDialog(double initialAmount, int32_t seat, bool buyChips)
{
    const PokerTableModel* model = GetModel();
    const double balance = model != nullptr ? model->balance : 0.0;
    const double maximum = model != nullptr ? model->maxBuyIn : 0.0;
    // The dialog closes before the confirmation, whose loading overlay its closing would hide.
    ScriptRef<PokerTableView> self(this);
    auto confirmed = [self, buyChips](double amount) {
        UIManager::GetInstance()->ClosePanel(kTableBuyInPanelId, nullptr);
        if (!IsAlive(self.Get()))
            return;
        if (buyChips)
            self->ConfirmBuyChips(amount);
        else
            self->ConfirmSitDown(amount);
    };
    // A seat's buy-in names the table's least one ("Minimum: 1,000") and is checked against it; a
    // chip purchase for the seat held names none, and any amount above 0 passes the dialog's own
    // check. The table's limits are the server's.
    const double minimum = !buyChips && model != nullptr ? model->minBuyIn : 0.0;
    UIManager::GetInstance()->OpenPanel(kTableBuyInPanelId, TableBuyInRequest::New(balance, 0.0, initialAmount, maximum, seat, confirmed, minimum).Get());
}

void PokerTableView::SetSeatCount(int32_t count)
{
    if (PokerTableModel* model = GetModel())
        model->seatCount = count;
    if (PokerTableScreen* screen = GetTable())
        screen->SetPlayerCountChecked(count);
}

void PokerTableView::SetJackpotAmounts(const std::vector<double>& amounts)
{
    if (PokerTableModel* model = GetModel())
        model->jackpotAmounts = amounts;
    if (PokerTableScreen* screen = GetTable())
        screen->SetJackpotAmounts(&amounts, nullptr);
}

void PokerTableView::SetCounterAmount(double amount)
{
    if (PokerTableModel* model = GetModel())
        model->counterAmount = amount;
    if (PokerTableScreen* screen = GetTable())
        screen->AnimateCounter(nullptr, false, amount);
}

void PokerTableView::SetLabelledAmount(bool shown, double amount)
{
    if (PokerTableModel* model = GetModel())
        model->labelledAmount = shown ? amount : 0.0;
    if (PokerTableScreen* screen = GetTable())
        screen->SetLabelledAmount(nullptr, shown ? amount : 0.0);
}

void PokerTableView::SeatPlayer(int32_t seat, const std::string& playerName, const std::string& displayName, const std::string& avatar, int32_t state,
                                double stack, double bet, double winnings)
{
    PokerTableModel* model = GetModel();
    SeatModel* record = model != nullptr ? model->SeatRecord(seat) : nullptr;
    if (record == nullptr)
        return;
    record->playerName = playerName;
    record->displayName = displayName.empty() ? playerName : displayName;
    record->avatarPath = avatar;
    record->state = state;
    record->stack = stack;
    record->bet = bet;
    record->winnings = winnings;
    if (PlayerSeatView* view = SeatViewOf(seat))
    {
        view->get_gameObject()->SetActive(true);
        view->SetNameText(record->displayName);
        view->SetStack(false, nullptr, stack);
        pokertableview_detail::LoadSeatAvatar(this, *view, avatar);
    }
    record->SetSeatAnchorActive(false);
    if (record->IsLocalPlayer())
        UIManager::GetInstance()->HideLoading(true);
}

void PokerTableView::VacateSeat(int32_t seat, const std::string& userName)
{
    PokerTableModel* model = GetModel();
    SeatModel* record = model != nullptr ? model->SeatRecord(seat) : nullptr;
    if (record == nullptr || record->IsEmpty() || UpperCaseRoot(record->playerName) != UpperCaseRoot(userName))
        return;
    if (record->IsLocalPlayer())
    {
        UIManager::GetInstance()->HideLoading(true);
        // A top-up offer is for the seat the player held: it goes with the seat, and a new seat
        // may be offered one again.
        topUpOffered = false;
        if (PokerTableScreen* screen = GetTable())
        {
            screen->ShowRecord(nullptr);
            screen->CloseTopUp();
        }
    }
    record->playerName.clear();
    record->displayName.clear();
    record->avatarPath.clear();
    record->stack = 0.0;
    record->bet = 0.0;
    record->winnings = 0.0;
    record->hasTurn = false;
    record->state = 1;
    record->ClearCards();
    if (PlayerSeatView* view = SeatViewOf(seat))
    {
        view->ResetSeat();
        view->HideBubble();
        view->get_gameObject()->SetActive(false);
    }
    RefreshSeats();
}

void PokerTableView::SetSeatStack(int32_t seat, int32_t, double amount)
{
    PokerTableModel* model = GetModel();
    if (SeatModel* record = model != nullptr ? model->SeatRecord(seat) : nullptr)
    {
        record->stack = std::max(0.0, amount);
        if (PlayerSeatView* view = SeatViewOf(seat))
            view->SetStack(true, nullptr, record->stack);
    }
}

void PokerTableView::ResetHand()
{
    StopTurn();
    // The last hand's top-up offer lapses with it; the end of this hand offers it anew.
    topUpOffered = false;
    ownFolded = false;
    if (PokerTableScreen* screen = GetTable())
    {
        screen->SetNote(std::string());
        screen->CloseTopUp();
        // The last hand's own cards on the detail panel go with its result.
        screen->ClearDetail();
    }
    // The last hand's board goes with it.
    board.clear();
    ShowCardFaces(boardSlots, board);
    PokerTableModel* model = GetModel();
    if (model == nullptr)
        return;
    model->ResetPots();
    ShowPotTotal();
    // The seats' chips displays: no bet of the last hand stays on the felt.
    ReturnBetChips();
    model->roundBet = 0.0;
    for (const ScriptRef<SeatModel>& seat : model->seats)
        if (seat)
        {
            seat->bet = 0.0;
            seat->winnings = 0.0;
            seat->state = 0;
            seat->ClearCards();
            // The last hand's word goes with its state: the end of a round hides only the
            // betting words, so an all-in's "ALL IN" stayed on into the next hand.
            if (PlayerSeatView* view = SeatViewOf(seat->seatNumber); view != nullptr && IsAlive(view->bubble.Get()))
                view->HideBubble();
        }
    RefreshCallChoice();
}

void PokerTableView::RefreshCallChoice()
{
    PokerTableModel* model = GetModel();
    PokerTableScreen* screen = GetTable();
    const SeatModel* own = model != nullptr ? model->LocalSeat() : nullptr;
    if (screen == nullptr)
        return;
    // The pre-selected actions are the choices of a player in the hand: seated, dealt and not
    // folded. Shown before she sat, before her cards or after her fold, they offered a call or a
    // fold she could not make; a choice left on goes with them.
    const bool inHand = own != nullptr && own->cards && !own->cards->empty() && !ownFolded;
    screen->ShowPreActionGroup(inHand);
    if (!inHand)
        screen->ClearActionToggles();
    if (own == nullptr)
    {
        // No seat, nothing owed: the call of an amount is no choice of a player who watches.
        if (IsAlive(screen->choiceButtonB.Get()))
            screen->choiceButtonB->get_gameObject()->SetActive(false);
        shownCallAmount = 0.0;
        return;
    }
    const double owed = std::max(0.0, model->roundBet - own->bet);
    screen->ShowCallChoices(owed != shownCallAmount, owed, own->stack);
    shownCallAmount = owed;
}

void PokerTableView::StartTurn(int32_t seat, float seconds)
{
    PokerTableModel* model = GetModel();
    SeatModel* record = model != nullptr ? model->SeatRecord(seat) : nullptr;
    if (record == nullptr || record->IsEmpty())
        return;
    record->hasTurn = true;
    if (PlayerSeatView* view = SeatViewOf(seat))
    {
        view->StartCountdown(seconds > 0.0f ? seconds : model->turnTime);
        view->PulseScale(true);
    }
}

void PokerTableView::StopTurn()
{
    PokerTableModel* model = GetModel();
    if (model == nullptr)
        return;
    for (const ScriptRef<SeatModel>& seat : model->seats)
        if (seat && seat->hasTurn)
        {
            seat->hasTurn = false;
            if (PlayerSeatView* view = SeatViewOf(seat->seatNumber))
            {
                view->StopCountdown();
                view->PulseScale(false);
            }
            return;
        }
}

void PokerTableView::ShowPlayerAction(int32_t kind, int32_t seat, double amount)
{
    PokerTableModel* model = GetModel();
    SeatModel* record = model != nullptr ? model->SeatRecord(seat) : nullptr;
    if (record == nullptr)
        return;
    record->state = kind;
    if (kind == pokertableview_detail::kFoldKind && record == model->LocalSeat())
        ownFolded = true;
    if (amount > 0.0)
    {
        const double paid = std::min(amount, std::max(0.0, record->stack));
        record->stack -= paid;
        record->bet += paid;
    }
    model->roundBet = std::max(model->roundBet, record->bet);
    if (PlayerSeatView* view = SeatViewOf(seat))
    {
        view->ShowActionBubble(kind);
        if (kind == pokertableview_detail::kFoldKind)
            view->FoldCards();
        view->SetStack(true, nullptr, record->stack);
        if (amount > 0.0 && IsAlive(view->GetChipMover()))
            view->MoveChipsToBet(record->bet);
    }
    if (const int32_t sound = pokertableview_detail::ActionSound(kind); sound >= 0)
        SoundController::GetInstance()->PlaySound(sound, false, 0.0f);
    RefreshCallChoice();
}

void PokerTableView::ResetActions()
{
    PokerTableModel* model = GetModel();
    if (model == nullptr)
        return;
    for (const ScriptRef<SeatModel>& seat : model->seats)
        if (seat && seat->state >= 4 && seat->state <= 10)
        {
            seat->state = 3;
            if (PlayerSeatView* view = SeatViewOf(seat->seatNumber))
                view->HideBubble();
        }
}

void PokerTableView::SetPot(int32_t pot, double amount)
{
    if (PokerTableModel* model = GetModel())
        model->SetPots(pot, amount);
    ShowPotTotal();
}

void PokerTableView::GatherBets(int32_t)
{
    PokerTableModel* model = GetModel();
    if (model == nullptr)
        return;
    // The seats' bet chips fly to the pot's badge; a scene whose seats carry no chips has only
    // the sound of it.
    OrvexEngine::Transform* to = IsAlive(potBadge.Get()) ? potBadge->get_transform().Get() : nullptr;
    // The chips resting at the bet places go with the round: the flights below take their place
    // (the seat's collection flies chips of its own and leaves the resting ones where they lie).
    ReturnBetChips();
    for (const ScriptRef<SeatModel>& seat : model->seats)
    {
        if (!seat || !(seat->bet > 0.0))
            continue;
        PlayerSeatView* view = SeatViewOf(seat->seatNumber);
        if (to != nullptr && view != nullptr && IsAlive(view->GetChipMover()))
            view->CollectBetTo(to);
    }
    SoundController::GetInstance()->PlaySound(GameLiterals::TableViews::kGatherBetsSound, false, 0.0f);
}

void PokerTableView::ReturnBetChips()
{
    PokerTableModel* model = GetModel();
    if (model == nullptr)
        return;
    for (const ScriptRef<SeatModel>& seat : model->seats)
        if (PlayerSeatView* view = seat ? SeatViewOf(seat->seatNumber) : nullptr; view != nullptr && IsAlive(view->GetChipMover()))
            ChipStack::ReturnChips(view->GetChipMover());
}

void PokerTableView::ShowPotTotal()
{
    const PokerTableModel* model = GetModel();
    double total = 0.0;
    if (model != nullptr)
        for (double amount : model->pots)
            total += std::max(0.0, amount);
    if (IsAlive(potLabel.Get()))
    {
        namespace lit = GameLiterals::TableViews;
        const std::string text = total > 0.0 ? FormatComposite(lit::kScreenPotFormat, { Localization::Get(lit::kLocScreenPot), NumberText::FormatAmountText(total) })
                                             : std::string();
        potLabel->set_text(ScriptStringNew(text.c_str()).Get());
    }
    if (IsAlive(potBadge.Get()))
        potBadge->get_gameObject()->SetActive(total > 0.0);
}

void PokerTableView::ClearBets()
{
    PokerTableModel* model = GetModel();
    if (model == nullptr)
        return;
    for (const ScriptRef<SeatModel>& seat : model->seats)
        if (seat)
            seat->bet = 0.0;
}

void PokerTableView::ClearPot(int32_t pot)
{
    GatherBets(pot);
    PokerTableModel* model = GetModel();
    if (model != nullptr && pot >= 1 && size_t(pot) <= model->pots.size())
        model->pots[size_t(pot - 1)] = 0.0;
    ShowPotTotal();
}

void PokerTableView::AwardMainPot(int32_t seat, double won, double resultAmount)
{
    PokerTableModel* model = GetModel();
    if (model == nullptr)
        return;
    GatherBets(1);
    AwardPot(1, seat, {}, model->GetPot(1), won, resultAmount);
    for (size_t i = 1; i < model->pots.size(); ++i)
        model->pots[i] = 0.0;
    ShowPotTotal();
}

void PokerTableView::AwardPot(int32_t pot, int32_t seat, const CardList& cards, double taken, double won, double resultAmount)
{
    PokerTableModel* model = GetModel();
    if (model == nullptr)
        return;
    // The pot's chips fly from its badge to the winner's chips figure, the gather's flight the
    // other way round, whenever the award moves anything (what leaves the pot, else what is won:
    // an uncontested hand's bets are gathered in the same step); a scene whose seats carry no
    // chips has only the sound of it.
    PlayerSeatView* view = SeatViewOf(seat);
    const double leaving = std::min(taken, pot >= 1 ? std::max(0.0, model->GetPot(pot)) : 0.0);
    const double moved = leaving > 0.0 ? leaving : won;
    if (moved > 0.0 && IsAlive(potBadge.Get()) && view != nullptr && IsAlive(view->GetChipMover()))
        view->TakeChipsFrom(potBadge->get_transform().Get(), moved);
    // The entry keeps what the award leaves in it. (Adding the rest on top of the old amount, as
    // the pot list's add would, paid a pot out and grew it.)
    if (pot >= 1)
    {
        model->AddToPots(pot, 0.0);
        model->pots[size_t(pot - 1)] = std::max(0.0, model->GetPot(pot) - taken);
        ShowPotTotal();
    }
    if (SeatModel* record = model->SeatRecord(seat))
    {
        record->stack += won;
        record->winnings += won;
    }
    // The seat view requires its result label; a seat built without one shows no result.
    if (view != nullptr && IsAlive(view->resultLabel.Get()))
        view->ShowResult(cards, won, resultAmount);
    SoundController::GetInstance()->PlaySound(pokertableview_detail::lit::kWinSound, false, 0.0f);
}

void PokerTableView::ShowCards(const SeatCards& cards)
{
    namespace d = pokertableview_detail;
    SoundController::GetInstance()->PlaySound(d::lit::kShowCardsSound, false, 0.0f);
    PokerTableModel* model = GetModel();
    for (const auto& [seat, list] : cards)
        if (SeatModel* record = model != nullptr ? model->SeatRecord(seat) : nullptr)
            for (const OptionalCard& card : list)
                record->AddCard(card);
    PokerTableScreen* screen = GetTable();
    if (screen != nullptr && model != nullptr)
        for (const auto& [seat, list] : cards)
            if (const SeatModel* record = model->SeatRecord(seat); record != nullptr && record->IsLocalPlayer())
            {
                screen->ShowDetail(SeatCardsRecord{ seat, record->playerName, list });
                break;
            }
    StartCoroutine(ShowSeatCardsRoutine(cards));
}

ScriptCoroutine PokerTableView::ShowSeatCardsRoutine(SeatCards cards)
{
    ScriptRef<PokerTableView> self(this);
    for (const auto& [seat, list] : cards)
    {
        if (!IsAlive(self.Get()))
            co_return;
        if (PlayerSeatView* view = self->SeatViewOf(seat))
            view->ShowCards(view->GetCards(), list);
        co_yield ScriptRef<ScriptObject>();
    }
}

void PokerTableView::ScheduleNextHand(float delay)
{
    namespace d = pokertableview_detail;
    if (PokerTableScreen* screen = GetTable())
        screen->SetEffectOn(false);
    Invoke(ScriptStringNew(d::lit::kInvokeNextHand).Get(), delay);
}

void PokerTableView::NextHand()
{
    // The finished hand's result (the winner's pill, the shown cards and hand names, the local
    // player's cards on the detail panel) stays in view through the pause between hands: the
    // new hand's own reset clears it. Cleared here, a second after the showdown, it went long
    // before the server's next deal, and the player saw a bare board and never who won.
}

void PokerTableView::SetSeatCards(int32_t seat, const CardList& cards)
{
    PokerTableModel* model = GetModel();
    SeatModel* record = model != nullptr ? model->SeatRecord(seat) : nullptr;
    if (record == nullptr)
        return;
    for (const OptionalCard& card : cards)
        record->AddCard(card);
    RefreshCallChoice();
    if (PlayerSeatView* view = SeatViewOf(seat))
        view->ShowCards(view->GetCards(), cards);
}

void PokerTableView::ShowOptions(int32_t kind, double stack, double callAmount, double raiseLimitA, double raiseLimitB)
{
    namespace d = pokertableview_detail;
    PokerTableModel* model = GetModel();
    if (model == nullptr)
        return;
    model->callAmount = callAmount;
    model->raiseLimitA = raiseLimitA;
    model->raiseLimitB = raiseLimitB;
    PokerTableScreen* screen = GetTable();
    if (screen == nullptr)
        return;
    // A pre-selected automatic action answers the turn at once; its toggles go off and the
    // options, already answered, are not shown. The call of the options' amount takes the model's
    // call amount rounded down (a whole number, so the request's conversion only checks its range).
    const std::string chosen = screen->GetActionToggleEvent();
    auto is = [&](const char* name) { return chosen == std::string(name) + d::lit::kScreenActionEventSuffix; };
    const bool call = is(d::lit::kPreActionCall), fold = is(d::lit::kPreActionFold), callNamed = is(d::lit::kPreActionCallAmount);
    if (call || fold || callNamed)
    {
        screen->ClearActionToggles();
        TableNetController* net = GetController();
        if (net == nullptr)
            return;
        if (fold)
            net->SendFold();
        else
            net->SendCall(call ? 0 : RequestParameters::ConvertDoubleToInt32(std::floor(model->callAmount)));
        return;
    }
    screen->ShowActionPanel(true);
    // The options' labels are the two result widgets, which the screen requires for them; a
    // screen without them shows the action panel only.
    if (!IsAlive(screen->resultWidgetA.Get()) || !IsAlive(screen->resultWidgetB.Get()))
        return;
    double pot = 0.0;
    for (double amount : model->pots)
        pot += amount;
    screen->ShowResult(kind, stack, callAmount, raiseLimitA, raiseLimitB, pot);
}

// ---- The table's screen ----------------------------------------------------------------------

void PokerTableView::MoveDealer(int32_t seat)
{
    PokerTableScreen* screen = GetTable();
    PlayerSeatView* view = SeatViewOf(seat);
    if (screen == nullptr || view == nullptr)
        return;
    const OrvexEngine::Vector3 at = view->GetDealerAnchorPosition();
    screen->ShowDealerButton(true);
    screen->MoveDealerButton(at.x, at.y, at.z);
}

void PokerTableView::SetTableNumber(int32_t number)
{
    if (PokerTableScreen* screen = GetTable())
        screen->SetTableNumber(number);
}

void PokerTableView::SetInfoText(const std::string& text)
{
    if (PokerTableScreen* screen = GetTable())
        screen->SetInfoText(text);
}

void PokerTableView::SetRulesText(const std::string& text)
{
    // The rules stand in the caption: the note is emptied with every hand.
    if (PokerTableScreen* screen = GetTable())
        screen->SetCaption(text);
}

void PokerTableView::RefreshSeats()
{
    PokerTableModel* model = GetModel();
    if (model == nullptr)
        return;
    const bool seated = model->HasLocalPlayer();
    for (const ScriptRef<SeatModel>& seat : model->seats)
    {
        if (!seat)
            continue;
        if (!seat->IsEmpty())
        {
            seat->SetSeatViewActive(true);
            seat->SetSeatAnchorActive(false);
        }
        else
        {
            seat->SetSeatViewActive(false);
            seat->SetSeatAnchorActive(!seated);
        }
    }
}

void PokerTableView::ClearSeatMarks()
{
    PokerTableModel* model = GetModel();
    if (model == nullptr)
        return;
    for (const ScriptRef<SeatModel>& seat : model->seats)
        if (seat)
            if (PlayerSeatView* view = SeatViewOf(seat->seatNumber))
                view->ResetSeat();
}

void PokerTableView::Deal(int32_t seat, const CardList& cards)
{
    if (seat == GameLiterals::TableViews::kBoardSeat)
        return DealBoard(cards);
    PokerTableModel* model = GetModel();
    PokerCardDealer* cardDealer = GetDealer();
    if (model == nullptr)
        return;
    // The seat is given its cards when the deal completes, its record with its view: added as the
    // deal started, the record put the player in the hand while her cards were still in the air,
    // and any refresh then showed her pre-selected actions over the flying backs.
    auto give = [](PokerTableView& table, int32_t seat, const CardList& cards) {
        if (PokerTableModel* records = table.GetModel())
            if (SeatModel* record = records->SeatRecord(seat))
                for (const OptionalCard& card : cards)
                    record->AddCard(card);
        if (PlayerSeatView* view = table.SeatViewOf(seat))
            view->ShowCards(view->GetCards(), cards);
        table.RefreshCallChoice();
    };
    if (cardDealer == nullptr)
    {
        // No dealer in the scene: the cards show at once.
        give(*this, seat, cards);
        return;
    }
    DealRound round;
    for (const ScriptRef<SeatModel>& record : model->seats)
        if (record && record->stack > 0.0 && record->IsSeatViewActive())
            round.push_back({ record->seatNumber, std::nullopt });
    auto shared = std::make_shared<const DealRound>(std::move(round));
    ScriptRef<PokerTableView> self(this);
    cardDealer->DealHoleCards({ shared, shared }, [self, seat, cards, give] {
        // The pre-selected actions show with her cards, not while they are still in the air.
        if (IsAlive(self.Get()))
            give(*self.Get(), seat, cards);
    });
}

void PokerTableView::DealBoard(const CardList& cards)
{
    board.insert(board.end(), cards.begin(), cards.end());
    ShowCardFaces(boardSlots, board);
}

void PokerTableView::ShowChat(int32_t seat, const std::string& text)
{
    if (PlayerSeatView* view = SeatViewOf(seat))
        view->ShowChat(text);
}

void PokerTableView::ShowNotice(const std::string& text)
{
    std::string line;
    for (char c : text)
    {
        if (c == '\r')
            continue;
        if (c == '\n')
            line += pokertableview_detail::lit::kNoticeLineBreak;
        else
            line += c;
    }
    if (PokerTableScreen* screen = GetTable())
        screen->SetTickerText(line);
}

void PokerTableView::ShowAnnouncement(const std::string& name, double amount)
{
    if (PokerTableScreen* screen = GetTable())
        screen->ShowAnnouncement(name, amount);
}

void PokerTableView::ShowSticker(int32_t seat, const std::string& name)
{
    if (PokerTableScreen* screen = GetTable())
        screen->ShowSeatSticker(seat, name);
}

ScriptClass* PokerTableViewClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "Table2View"))
        return existing;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<PokerTableView>(image, "", "Table2View", MessageReceiverClass());
    ScriptAddField(klass, "context", ScriptTypeOf(MessageHubClass()), kScriptFieldPublic, ScriptFieldOffset(&PokerTableView::context));
    AddMessageReceiverMembers<PokerTableView, &PokerTableView::ReceiveMessage>(klass);
    ScriptAddVoidMethod<PokerTableView, &PokerTableView::NextHand>(klass, GameLiterals::TableViews::kInvokeNextHand);
    return klass;
}
void PokerTableView::OnHandFinished()
{
    PokerTableScreen* screen = GetTable();
    if (screen != nullptr && screen->IsOptionPanelBShown())
    {
        screen->ClearActionToggles();
        screen->ShowOptionPanelB(false);
    }
    const PokerTableModel* model = GetModel();
    if (model == nullptr || topUpOffered || !model->HasLocalPlayer())
        return;
    const double stack = model->GetLocalStack();
    if (!(stack < model->maxBuyIn))
        return;
    topUpOffered = true;
    if (screen != nullptr)
        screen->OpenTopUp(TopUpAmounts{ model->minBuyIn, (model->minBuyIn + model->maxBuyIn) * 0.5, model->maxBuyIn, model->balance, stack });
}

void PokerTableView::ShowHandName(int32_t seat, const CardList& cards)
{
    if (PlayerSeatView* view = SeatViewOf(seat))
        view->ShowHandName(HandNameOf(cards));
}

void PokerTableView::ShowWinningHandName(const CardList& cards)
{
    if (PokerTableScreen* screen = GetTable())
        screen->SetNote(HandNameOf(cards));
}

int32_t PokerTableView::HandRankOf(const CardList& cards)
{
    Game::CardList entries;
    for (const OptionalCard& card : cards)
        if (card)
            entries.push_back(CardEntry::New(card->suit, card->SetRank()));
    if (entries.empty())
        return -1;
    const HandResult best = HandEvaluator::Evaluate(entries);
    // The patterns name the hand by their type's name, best first.
    namespace hl = GameLiterals::UIFramework;
    static const char* const kByRank[] = { hl::kHandNameHighCard, hl::kHandNameOnePair, hl::kHandNameTwoPair,
                                           hl::kHandNameThreeOfAKind, hl::kHandNameStraight, hl::kHandNameFlush,
                                           hl::kHandNameFullHouse, hl::kHandNameFourOfAKind,
                                           hl::kHandNameStraightFlush };
    for (int32_t rank = 0; rank < int32_t(std::size(kByRank)); ++rank)
    {
        if (best.name != kByRank[rank])
            continue;
        constexpr int32_t kStraightFlush = 8;
        constexpr int32_t kAce = 13;
        const bool toTheAce = !best.cards.empty() && best.cards.front() && best.cards.front()->rank == kAce;
        return rank == kStraightFlush && toTheAce ? kStraightFlush + 1 : rank;
    }
    return -1;
}

std::string PokerTableView::HandNameOf(const CardList& cards)
{
    const int32_t rank = HandRankOf(cards);
    return rank < 0 ? std::string() : Localization::Get(HandRankView::NameKey(rank));
}
} // namespace Game::TableViews
