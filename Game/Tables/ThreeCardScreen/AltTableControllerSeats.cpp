// The three-card table controller's seats, turn timers and controls.
#include "Game/Tables/ThreeCardScreen/AltTableController.h"

#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Literals/ThreeCardTableLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Tables/FirstScreen/AmountChoicePanel.h"
#include "Game/Services/Localization.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/OlderClient/AvatarAddresses.h"
#include "Game/Tables/ThreeCardScreen/AltTableNetView.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "Game/UIFramework/CardsAndChips/ChipStack.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Runtime/Core/PercentEncoding.h"

#include <algorithm>
#include <cmath>

namespace Game
{
namespace alttablecontrollerseats
{
namespace lit = GameLiterals::ThreeCardTable;

// A missing or destroyed pile is passed over, so callers can hand in whatever the seat view or pot
// list gives them.
void SetStack(ChipStack* stack, bool force, double amount)
{
    if (IsAlive(stack))
        stack->SetAmount(force, amount);
}

// The controller's automatic action for the selected pre-action; the automatic action goes
// without the loading overlay.
// True when it sent an action.
bool RunPreAction(AltTableNetView& net, const std::string& command, double toCall, double outstandingOverMine)
{
    // The amount owed is cut down to whole chips before any comparison: 12.75 counts as 12, and
    // 0.5 counts as nothing owed, so a check still goes out.
    const double due = std::floor(float(toCall));
    if (command == lit::kPreActCheck)
    {
        // A check is sent as a call of 0. With anything owed nothing is sent and the result is
        // false, which leaves the turn to the player.
        if (due == 0.0)
            net.ActCall(0.0);
        return due == 0.0;
    }
    // This choice answers the turn either way: 0 owed sends a check, 30 owed sends a fold.
    if (command == lit::kPreActCheckFold)
    {
        if (due != 0.0)
            net.ActFold();
        else
            net.ActCall(0.0);
        return true;
    }
    if (command == lit::kPreActCallAny)
    {
        net.ActCall(due);
        return true;
    }
    // The fixed call goes out only while the table's own record agrees with the turn's amount.
    // With 50 outstanding and 20 already bet the difference is 30, so a turn asking 30 is called;
    // one asking 60 falls through to false and waits for the player.
    if (command == lit::kPreActCallFixed && outstandingOverMine == due)
    {
        net.ActCall(due);
        return true;
    }
    return false;
}
} // namespace alttablecontrollerseats

// Folds "no such view" and "view destroyed" into one null. Callers choose what that means: chip
// and dealer button updates skip the seat, while hand ranks and stickers raise the null-reference
// error.
AltSeatView* AltTableController::LiveSeatView(int32_t seat)
{
    AltSeatView* seatView = GetView().GetSeatView(seat);
    return IsAlive(seatView) ? seatView : nullptr;
}

std::string AltTableController::AvatarAddressFor(const std::string& avatarName)
{
    if (avatarName.empty())
        return std::string();
    // The name is the server's: percent-encoded (its first character too), so it cannot leave
    // the pictures' folder or add a query, and fetched only from a web address.
    const std::string first = avatarName.substr(0, 1);
    // The format takes the base, the name's first character and the whole name, so "bob.png"
    // contributes "b" and "bob.png".
    const std::string address = FormatComposite(GameLiterals::ThreeCardTable::kAvatarUrlFormat, { avatarBase, PercentEncode(first), PercentEncode(avatarName) });
    return IsFetchableAvatarAddress(address) ? address : std::string();
}

// Derives both the seat views and the sit-down buttons from the records alone, so it must run
// after a record has gained or lost its player.
void AltTableController::RefreshSeatVisibility()
{
    AltTableSeatModel& model = GetModel();
    MessageHub* context = Context();
    // Once the player holds a seat, the button of every empty seat is hidden, not just that of the
    // seat taken.
    const bool mine = model.HasMySeat();
    for (const std::shared_ptr<AltSeatPlayerState>& seat : model.seats)
    {
        seat->SetSeatViewActive(context, !seat->IsEmpty());
        seat->SetEmptyButtonActive(context, !mine && seat->IsEmpty());
    }
}

// Brings records and views back to the state before a deal while keeping the players seated. The
// records are cleared first, in their own loop, because they must be reset even where a seat has
// no live view.
void AltTableController::ResetHand()
{
    // Runs before the records are reset, since it finds the seat to stop by its timerRunning mark.
    StopTurnTimer();
    AltTableSeatModel& model = GetModel();
    AltTableView& view = GetView();
    MessageHub* context = Context();
    model.ResetPots();
    for (const ScriptRef<ChipStack>& pot : view.GetPotNodes())
        alttablecontrollerseats::SetStack(pot.Get(), false, 0.0);
    for (const std::shared_ptr<AltSeatPlayerState>& seat : model.seats)
    {
        seat->bet = 0.0;
        // An occupied seat waits in state 2, for which RefreshControls keeps the pre-action and
        // raise panels hidden until an action or a new state arrives.
        seat->state = seat->IsEmpty() ? 0 : 2;
        // Cards are added to a record only if it doesn't hold them yet, so any left here would be
        // counted into the next hand.
        seat->ClearCards();
    }
    for (const std::shared_ptr<AltSeatPlayerState>& seat : model.seats)
    {
        AltSeatView* seatView = seat->GetSeatView(context);
        // The last hand's win texts and hand names go as the next is dealt, on the seats emptied
        // since too.
        if (IsAlive(seatView))
        {
            seatView->HideWin();
            seatView->ResetStatus();
        }
        if (seat->IsEmpty() || !IsAlive(seatView))
            continue;
        alttablecontrollerseats::SetStack(seatView->GetBetChips(), true, 0.0);
        // DealThirdCard skips folded seats; a mark left from the last hand would cost the seat its
        // third card.
        seatView->folded = false;
        seatView->HideCards();
        seatView->ClearActionLabel();
    }
    // DealWait polls this flag before showing the player's cards. Left true, it would let the next
    // hand's cards appear before their deal animation has ended.
    dealDone = false;
    view.SetMessage("");
    view.ShowHandStrength(nullptr);
    view.DeselectAllPreActions();
    // Also clears the once-per-hand mark, so a fold in the next hand can offer the top-up again.
    WithdrawTopUpOffer();
}

void AltTableController::ResetSeatViews()
{
    MessageHub* context = Context();
    for (const std::shared_ptr<AltSeatPlayerState>& seat : GetModel().seats)
    {
        AltSeatView* seatView = seat->GetSeatView(context);
        if (IsAlive(seatView))
            seatView->ResetView();
    }
}

// Ends the turn of the first seat marked as running, then stops looking. The controls are
// refreshed even when no timer was running, which ResetHand relies on for its one refresh.
void AltTableController::StopTurnTimer()
{
    AltTableSeatModel& model = GetModel();
    for (const std::shared_ptr<AltSeatPlayerState>& seat : model.seats)
    {
        if (!seat->timerRunning)
            continue;
        seat->timerRunning = false;
        AltSeatView* seatView = GetView().GetSeatView(seat->seatNumber);
        if (IsAlive(seatView))
        {
            seatView->StopTimer();
            seatView->SetHighlight(false);
        }
        break;
    }
    RefreshControls();
}

// Stops the clocks on the views only. The records keep their timerRunning marks and the seats
// their highlight, so RefreshControls still sees the same turn; StopTurnTimer is the one that ends
// it.
void AltTableController::StopAllSeatTimers()
{
    AltTableView& view = GetView();
    const size_t count = GetModel().seats.size();
    for (size_t i = 0; i < count; ++i)
    {
        AltSeatView* seatView = view.GetSeatView(int32_t(i) + 1);
        if (IsAlive(seatView))
            seatView->StopTimer();
    }
}

// Marks the record before touching the view, so the turn counts for the controls even if the seat
// has no live view. An empty or unknown seat starts nothing.
void AltTableController::StartTurnTimer(int32_t seat, float seconds)
{
    AltTableSeatModel& model = GetModel();
    // Zero or a negative time means the table's usual turn length, as set by SetTurnSeconds.
    if (seconds <= 0.0f)
        seconds = model.turnSeconds;
    for (const std::shared_ptr<AltSeatPlayerState>& record : model.seats)
    {
        if (record->IsEmpty() || record->seatNumber != seat)
            continue;
        record->timerRunning = true;
        AltSeatView* seatView = GetView().GetSeatView(record->seatNumber);
        if (IsAlive(seatView))
        {
            seatView->StartTimer(seconds);
            seatView->SetHighlight(true);
        }
        break;
    }
    RefreshControls();
}

// Recomputes the controls from the player's seat, timer and state. The turn is read from the timer
// mark, not from StartMyTurn, so whoever changes a seat, its timer or its state has to call this
// afterwards.
void AltTableController::RefreshControls()
{
    AltTableSeatModel& model = GetModel();
    AltTableView& view = GetView();
    const bool seated = model.HasMySeat();
    const bool myTurn = model.MyTimerRunning();
    const int32_t s = model.MyState();
    if (!seated)
        view.SetCallAmountText(nullptr, 0.0);
    view.SetSeatedInfoNodeActive(seated);
    view.SetSeatedNodeActive(seated);
    view.SetSeatedButtonEnabled(seated);
    view.SetMyTurnNodeActive(myTurn);
    // Pre-actions make sense only for a player still to act later: not while waiting for a hand
    // (2), all in (11) or folded (12).
    view.SetPreActionPanelShown(seated && !myTurn && s != 12 && s != 2 && s != 11);
    // This can only close the raise panel: its present visibility is part of the condition, so a
    // closed panel stays closed.
    view.SetRaisePanelShown(view.IsRaisePanelShown() && seated && myTurn && s != 2 && s != 12);
    view.SetSeatedBetNodeActive(seated);
}

// Fills the record first, then the view from it. The seat view is switched on before it is fetched
// and written. An existing record is overwritten, whoever held it.
void AltTableController::SeatPlayer(int32_t seat, const std::string& name, const std::string& displayName, const std::string& avatarName,
                                    int32_t state, double chips, double bet, double won)
{
    AltSeatPlayerState& record = GetSeat(seat);
    MessageHub* context = Context();
    record.name = name;
    record.chips = chips;
    record.bet = bet;
    record.won = won;
    record.state = state;
    record.displayName = displayName.empty() ? name : displayName;
    record.avatarName = avatarName;
    record.SetEmptyButtonActive(context, false);
    record.SetSeatViewActive(context, true);
    AltSeatView* seatView = record.GetSeatView(context);
    if (!seatView)
        RaiseNullReferenceError();
    seatView->ClearActionLabel();
    if (IsAlive(seatView))
    {
        alttablecontrollerseats::SetStack(seatView->GetBetChips(), true, bet);
        seatView->SetName(name);
        seatView->ResetView();
        seatView->SetChips(false, nullptr, chips);
        seatView->LoadAvatar(AvatarAddressFor(avatarName));
    }
    // The own-seat test comes after the name is written, and ends the loading overlay put up while
    // sitting down.
    if (record.IsMe())
        UIManager::GetInstance()->HideLoading(true);
    RefreshSeatVisibility();
    RefreshControls();
}

// Empties a seat only if the named player still holds it. Unlike GetSeat, a number out of range is
// ignored without an error.
void AltTableController::UnseatPlayer(int32_t seat, const std::string& name)
{
    AltTableSeatModel& model = GetModel();
    if (seat < 1 || size_t(seat) > model.seats.size() || !model.seats[size_t(seat) - 1] || name.empty())
        return;
    AltSeatPlayerState& record = *model.seats[size_t(seat) - 1];
    // The names are compared without regard to case. If "Ann" left seat 3 and "Bob" has taken it,
    // a late notice for "Ann" leaves Bob seated.
    if (record.IsEmpty() || UpperCaseRoot(*record.name) != UpperCaseRoot(name))
        return;
    MessageHub* context = Context();
    // Has to be tested before the record's name is cleared below, while the record still tells
    // whose seat it was.
    if (record.IsMe())
    {
        UIManager::GetInstance()->HideLoading(true);
        GetView().SetAllAutoRebuy(false);
        WithdrawTopUpOffer();
    }
    record.name = std::string();
    record.displayName = std::string();
    record.bet = 0.0;
    record.won = 0.0;
    record.chips = 0.0;
    record.state = 1;
    // Provisional: RefreshSeatVisibility hides this button again if the player is seated elsewhere
    // at the table.
    record.SetEmptyButtonActive(context, true);
    AltSeatView* seatView = record.GetSeatView(context);
    if (IsAlive(seatView))
    {
        alttablecontrollerseats::SetStack(seatView->GetBetChips(), false, 0.0);
        if (IsAlive(seatView->GetBetChips()))
            ChipStack::ClearChips(seatView->GetBetChips());
    }
    record.SetSeatViewActive(context, false);
    RefreshSeatVisibility();
    RefreshControls();
}

// Opens the player's turn: stores the limits, lets a selected pre-action answer, then shows the
// options. The turn's visible controls depend on the seat's timer, which StartTurnTimer sets.
void AltTableController::StartMyTurn(int32_t type, double stack, double toCall, double minRaise, double maxRaise)
{
    AltTableSeatModel& model = GetModel();
    AltTableView& view = GetView();
    model.toCall = toCall;
    model.minRaise = minRaise;
    model.maxRaise = maxRaise;
    // A new turn: the player may answer it once.
    turnAnswered = false;
    if (view.HasSelectedPreAction())
    {
        AltTableNetView* net = GetNetView();
        if (!IsAlive(net))
            RaiseNullReferenceError();
        // False keeps the turn open: a "check" chosen earlier sends nothing when 30 is owed, and
        // the player may still press a button.
        turnAnswered = alttablecontrollerseats::RunPreAction(*net, view.GetSelectedPreActionCommand(), toCall, model.outstandingBet - model.MyBet());
        // Cleared whether or not it was sent, so a choice made for this turn can't answer a later
        // one.
        view.DeselectAllPreActions();
    }
    RefreshControls();
    view.ShowActionOptions(type, stack, toCall, minRaise, maxRaise, model.LastPot());
}

void AltTableController::UpdateRaisePot()
{
    GetView().UpdateRaisePot(GetModel().LastPot());
}

// Called when the player folds, as the rest of the hand leaves time to buy chips. The pre-action
// panel closes in any case, even if no offer follows.
void AltTableController::OfferTopUp()
{
    AltTableView& view = GetView();
    if (view.IsPreActionPanelShown())
    {
        view.DeselectAllPreActions();
        view.SetPreActionPanelShown(false);
    }
    AltTableSeatModel& model = GetModel();
    if (!model.HasMySeat() || topUpOffered)
        return;
    // Set before the stack is compared, so a player already at the maximum uses up the hand's
    // offer without seeing the choices.
    topUpOffered = true;
    if (model.MyChips() >= model.maxBuyIn)
        return;
    AltAmountChoices choices;
    choices.low = model.minBuyIn;
    choices.high = model.maxBuyIn;
    // Halfway between the limits: 100 and 500 offer 300.
    choices.middle = (model.minBuyIn + model.maxBuyIn) * 0.5;
    choices.balance = model.balance;
    choices.chips = model.MyChips();
    view.ShowAmountChoices(&choices);
}

// Without an offer the view is left alone, so ResetHand and UnseatPlayer can call this freely.
void AltTableController::WithdrawTopUpOffer()
{
    if (!topUpOffered)
        return;
    topUpOffered = false;
    GetView().HideAmountChoices();
}

// Resizes the list of records to match the table. Shrinking drops the highest seats together with
// their players; a negative count gives no records.
void AltTableController::SetSeatCount(int32_t n)
{
    AltTableSeatModel& model = GetModel();
    model.seatCount = n;
    GetView().SetSeatCount(n);
    // One record per seat, those already there keep their players; at most the most seats a
    // table lays out, so a hostile count cannot exhaust memory.
    const size_t records = size_t(std::clamp(n, 0, GameLiterals::TableScreen::kMaxTableSeats));
    if (model.seats.size() > records)
        model.seats.resize(records);
    while (model.seats.size() < records)
    {
        auto record = std::make_shared<AltSeatPlayerState>();
        // Keeps each number one above its index: with five records the next gets 6. UnseatPlayer
        // and the seat lookups depend on this.
        record->seatNumber = int32_t(model.seats.size()) + 1;
        model.seats.push_back(std::move(record));
    }
    MessageHub* context = Context();
    // Goes by whether the seat's view is showing, not by the record's player.
    for (const std::shared_ptr<AltSeatPlayerState>& seat : model.seats)
        seat->SetEmptyButtonActive(context, !seat->IsSeatViewActive(context));
}

// A null list counts as an empty one and clears the amounts in model and view alike.
void AltTableController::SetAutoRebuyAmounts(const std::vector<double>* amounts)
{
    const std::vector<double> list = amounts != nullptr ? *amounts : std::vector<double>();
    GetModel().autoRebuyAmounts = list;
    GetView().SetAutoRebuyLabels(&list, nullptr);
}

void AltTableController::SetBuyInStepBase(double amount) { GetModel().buyInStepBase = amount; }
void AltTableController::SetMinBuyIn(double amount) { GetModel().minBuyIn = amount; }
void AltTableController::SetMaxBuyIn(double amount) { GetModel().maxBuyIn = amount; }
void AltTableController::SetTurnSeconds(double amount) { GetModel().turnSeconds = float(amount); }

void AltTableController::SetBalance(double amount)
{
    GetModel().balance = amount;
    GetView().SetBalanceText(nullptr, amount);
}

void AltTableController::SetCountingAmount(double amount)
{
    GetModel().countingAmount = amount;
    GetView().SetCountingAmount(nullptr, false, amount);
}

// Hiding is done by the amount: model and view both get 0, so neither keeps an old figure.
void AltTableController::SetCallAmount(bool shown, double amount)
{
    const double value = shown ? amount : 0.0;
    GetModel().callAmount = value;
    GetView().SetCallAmountText(nullptr, value);
}

// Without a live view the record is left unchanged too. A negative amount is stored and shown as
// 0.
void AltTableController::SetSeatChips(int32_t seat, bool animate, double amount)
{
    AltSeatView* seatView = LiveSeatView(seat);
    if (seatView == nullptr)
        return;
    const double v = std::max(0.0, amount);
    GetSeat(seat).chips = v;
    seatView->SetChips(animate, nullptr, v);
}

void AltTableController::MoveDealerButton(int32_t seat)
{
    if (AltSeatView* seatView = LiveSeatView(seat))
        GetView().MoveDealerButton(seatView->GetDealerAnchor());
}

// Prepares the seats for the next betting round: those that acted return to state 3 and lose their
// action word.
void AltTableController::ClearRoundActions()
{
    MessageHub* context = Context();
    for (const std::shared_ptr<AltSeatPlayerState>& seat : GetModel().seats)
    {
        // All in (11) and folded (12) last for the whole hand and must survive the round. A caller
        // (8) goes back to 3, while a folded seat stays at 12 and its pre-actions stay hidden.
        if (seat->state < 4 || seat->state > 10)
            continue;
        seat->state = 3;
        AltSeatView* seatView = seat->GetSeatView(context);
        if (IsAlive(seatView))
            seatView->ClearActionLabel();
    }
}

void AltTableController::ClearActionWords()
{
    MessageHub* context = Context();
    for (const std::shared_ptr<AltSeatPlayerState>& seat : GetModel().seats)
    {
        if (seat->IsEmpty())
            continue;
        AltSeatView* seatView = seat->GetSeatView(context);
        if (IsAlive(seatView))
            seatView->ClearActionLabel();
    }
}

// Touches the records only; the chips lying before the seats are moved by CollectBets.
void AltTableController::ClearBets()
{
    for (const std::shared_ptr<AltSeatPlayerState>& seat : GetModel().seats)
        seat->bet = 0.0;
}

namespace alttablecontrollerseats
{
// Evaluates the cards and gives the hand's localized name, with its rank appended when below 10:
// rank 7 reads as the name, the separator and "7", rank 10 as the name alone.
std::string HandText(const AltCardList& cards)
{
    const HandInfo info = AltTableView::EvaluateHand(&cards);
    const std::string name = Localization::Get(info.nameKey.value_or(""));
    return info.rank < 10 ? name + lit::kTextSeparator + std::to_string(info.rank) : name;
}
} // namespace alttablecontrollerseats

void AltTableController::ShowSeatHandRank(int32_t seat, const AltCardList& cards)
{
    // Called for its check alone: a seat number out of range raises the index error here, before a
    // missing view raises the null-reference one.
    GetSeat(seat);
    AltSeatView* seatView = LiveSeatView(seat);
    if (seatView == nullptr)
        RaiseNullReferenceError();
    seatView->ShowStatus(alttablecontrollerseats::HandText(cards));
}

void AltTableController::ShowHandRankMessage(const AltCardList& cards)
{
    GetView().SetMessage(alttablecontrollerseats::HandText(cards));
}

void AltTableController::ShowSeatSticker(int32_t seat, const std::string& sticker)
{
    // The same range check as in ShowSeatHandRank; the record itself isn't needed, as the table
    // view places the sticker by seat number.
    GetSeat(seat);
    AltSeatView* seatView = LiveSeatView(seat);
    if (seatView == nullptr)
        RaiseNullReferenceError();
    GetView().ShowSeatSticker(seat, sticker);
}
} // namespace Game
