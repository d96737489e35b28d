/*
 * Applies each table operation to the state of one table screen. Player records, limits and bets
 * are written to the TableSeatModel reached through the context, and what is only displayed goes
 * into the presenter's own fields. The hub and the network view are looked up when needed and kept
 * while alive. SetSeatCount makes the seat records and Seat raises an error for a number without
 * one, so the count has to come before the seat operations. Without a model, Seat raises an error,
 * while the setters of single table figures do nothing.
 */
#include "Game/Helpers/Table/TablePresenter.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/GameLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/UIManager.h"
#include "Game/Table/Screens/TableNetView.h"
#include "Game/UIFramework/Core/UiContext.h"
#include "ScriptApi/Core/ScriptBinding.h"

#include <algorithm>
#include <cmath>

namespace Game
{
// The scene is searched only when the kept hub is no longer alive, so a destroyed hub is replaced
// on the next call. The result can be null, and callers test it before use.
ScriptRef<TableSeatModel> TablePresenter::Model()
{
    if (!IsAlive(context.Get()))
        context = OrvexEngine::Object::FindObjectOfType<MessageHub>();
    return ContextModel<TableSeatModel>(context.Get());
}

TableNetView* TablePresenter::Network()
{
    if (!IsAlive(network.Get()))
        network = OrvexEngine::Object::FindObjectOfType<TableNetView>();
    // Tested again because the search may have found nothing; callers get null, not a dead
    // component.
    return IsAlive(network.Get()) ? network.Get() : nullptr;
}

// The reference points into a record owned by the model. Do not hold it across SetSeatCount, which
// may drop that record.
SeatPlayerState& TablePresenter::Seat(int32_t seat)
{
    ScriptRef<TableSeatModel> model = Model();
    if (!model)
        RaiseNullReferenceError();
    // Seat numbers start at 1, so seat 3 is seats[2]. An empty slot raises the same error as a
    // number out of range, and the return below relies on the raise not coming back.
    if (seat < 1 || size_t(seat) > model->seats.size() || !model->seats[size_t(seat) - 1])
        RaiseIndexError();
    return *model->seats[size_t(seat) - 1];
}

void TablePresenter::LeaveTable()
{
    // Repeated requests end here until SetLeaving(false) clears the flag, so the network is asked
    // to leave only once.
    if (leaving)
        return;
    leaving = true;
    left = true;
    TableNetView* net = Network();
    // Without a current connection there is nobody to send the request to, so the screen goes
    // straight to the lobby.
    if (net == nullptr || !net->IsCurrentConnection())
    {
        ExitToLobby();
        return;
    }
    ScriptRef<TableSeatModel> model = Model();
    // A seated local player stands up before the leave request is sent.
    if (model && model->AnySeatIsLocal())
        net->StandUp();
    net->LeaveTable();
    UIManager::GetInstance()->ShowLoading(false, true);
}

void TablePresenter::ExitToLobby()
{
    LoadSceneAsync(GameLiterals::Network::kLobbySceneName);
    UIManager* ui = UIManager::GetInstance();
    ui->ClosePopup();
    ui->HideLoading(true);
}

void TablePresenter::OpenSitInDialog()
{
    sitPending = false;
    sitInDialogSeat = pendingSeat;
}

void TablePresenter::OpenRebuyDialog(int32_t seconds)
{
    rebuyDialogSeconds = seconds;
}

void TablePresenter::OfferTopUpIfShort()
{
    ScriptRef<TableSeatModel> model = Model();
    if (!model || topUpOffered || !model->AnySeatIsLocal())
        return;
    // The flag is set only when an offer is due, and then blocks further ones. With a maximum of
    // 1000, 400 chips set it, while 1000 chips leave it clear for a later call.
    if (model->MyChips() < model->maxBuyIn)
        topUpOffered = true;
}

void TablePresenter::SetBalance(double value)
{
    if (ScriptRef<TableSeatModel> model = Model())
        model->balance = value;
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
}

void TablePresenter::SetSeatCount(int32_t count)
{
    ScriptRef<TableSeatModel> model = Model();
    if (!model)
        return;
    // The model keeps the count as received; the limit below applies only to the number of
    // records. A count of 0 or less leaves the existing records alone.
    model->seatCount = count;
    if (count <= 0)
    {
        OrvexEngine::Debug::LogWarning(ScriptStringNew("TablePresenter: a table needs at least one seat.").Get());
        return;
    }
    // One record per seat: records already there keep their players. A table has at most
    // kMaxTableSeats seats (one seat view each); a larger count from the server makes no more
    // records than that, so a hostile count cannot exhaust memory.
    const size_t records = size_t(std::min(count, GameLiterals::TableScreen::kMaxTableSeats));
    // Shrinking drops the highest seats with their players: 9 records and a count of 6 lose seats
    // 7 to 9.
    if (model->seats.size() > records)
        model->seats.resize(records);
    while (model->seats.size() < records)
    {
        auto record = std::make_shared<SeatPlayerState>();
        // Taken before the push, so the number is always the index plus one: growing from 2 to 4
        // records adds seats 3 and 4.
        record->seatNumber = int32_t(model->seats.size()) + 1;
        model->seats.push_back(std::move(record));
    }
}

void TablePresenter::SetTurnSeconds(int32_t seconds)
{
    if (ScriptRef<TableSeatModel> model = Model())
        model->turnSeconds = float(seconds);
}

void TablePresenter::SetHandNumber(int32_t number)
{
    handNumberText = std::string(GameLiterals::TableScreen::kHandNumberPrefix) + std::to_string(number);
}

void TablePresenter::SetAutoRebuyAmount(bool enabled, double amount)
{
    // Switched off is stored as an amount of 0.
    if (ScriptRef<TableSeatModel> model = Model())
        model->autoRebuyAmount = enabled ? amount : 0.0;
}

void TablePresenter::SeatPlayer(int32_t seat, const std::string& name, const std::string& displayName, const std::string& avatar, int32_t status,
                                double chips, double bet, double)
{
    // The record is changed in place, so a field not assigned here, such as acting, keeps its
    // value.
    SeatPlayerState& record = Seat(seat);
    record.playerName = name;
    record.displayName = displayName.empty() ? name : displayName;
    record.avatar = avatar;
    record.status = status;
    record.chips = std::max(0.0, chips);
    record.bet = bet;
    record.won = 0.0;
    record.sittingOut = false;
}

void TablePresenter::VacateSeat(int32_t seat, const std::string& name)
{
    // An empty name means there is no player to remove. A given name is not compared with the
    // seated player's.
    if (name.empty())
        return;
    SeatPlayerState& record = Seat(seat);
    const int32_t number = record.seatNumber;
    // The assignment resets every field, the seat number included, so the number is carried over
    // it. The record object itself stays the same for whoever shares it.
    record = SeatPlayerState();
    record.seatNumber = number;
}

void TablePresenter::RefreshSeatButtons()
{
    ScriptRef<TableSeatModel> model = Model();
    // Worked out at the time of the call, so it has to be refreshed after a local player sits down
    // or stands up.
    seatButtonsShown = model && !model->AnySeatIsLocal();
}

void TablePresenter::SetSittingOut(int32_t seat, const std::string&, bool flag)
{
    Seat(seat).sittingOut = flag;
}

void TablePresenter::SetSeatChips(int32_t seat, bool, double chips)
{
    Seat(seat).chips = std::max(0.0, chips);
}

void TablePresenter::ResetHand()
{
    ScriptRef<TableSeatModel> model = Model();
    if (!model)
        return;
    model->ResetPots();
    model->currentBet = 0.0;
    for (const std::shared_ptr<SeatPlayerState>& record : model->seats)
    {
        record->bet = 0.0;
        record->won = 0.0;
        record->ClearCards();
        // Bets and cards are cleared on every seat, but only occupied ones get status 2.
        if (!record->IsEmpty())
            record->status = 2;
    }
    boardCards.clear();
    shownCards.clear();
    highlightedSeats.clear();
    handRank = -1;
}

// Clears the mark on every record, not just on timerSeat's, so no seat is left acting.
void TablePresenter::StopTurnTimer()
{
    if (ScriptRef<TableSeatModel> model = Model())
        for (const std::shared_ptr<SeatPlayerState>& record : model->seats)
            record->acting = false;
    timerSeat = 0;
    timerSeconds = 0.0f;
}

void TablePresenter::ResetSeatViews()
{
    chats.clear();
}

void TablePresenter::StartTurnTimer(int32_t seat, float seconds)
{
    ScriptRef<TableSeatModel> model = Model();
    // Seat raises for a bad number before the timer fields change. The previous seat's mark is not
    // removed here; StopTurnTimer does that.
    Seat(seat).acting = true;
    timerSeat = seat;
    // A time of 0 or less falls back to the model's turn time: with turnSeconds at 15, passing 0
    // starts 15 seconds.
    timerSeconds = seconds > 0.0f ? seconds : (model ? model->turnSeconds : 0.0f);
}

void TablePresenter::MoveDealerMarker(int32_t seat)
{
    dealerSeat = seat;
}

void TablePresenter::ShowChat(int32_t seat, const std::string& text)
{
    chats[seat] = text;
}

void TablePresenter::ShowTicker(const std::string& text)
{
    // The server marks line breaks with a literal.
    std::string shown = text;
    const std::string mark = GameLiterals::TableScreen::kTickerLineBreak;
    // Searching on from the next character steps over the line break just inserted, so replaced
    // text is not scanned again.
    for (size_t at = shown.find(mark); at != std::string::npos; at = shown.find(mark, at + 1))
        shown.replace(at, mark.size(), "\n");
    tickerText = shown;
}

void TablePresenter::DealHoleCards()
{
}

void TablePresenter::ApplyAction(int32_t status, int32_t seat, double amount)
{
    SeatPlayerState& record = Seat(seat);
    record.status = status;
    // The amount is what the action adds, not the new total. With a bet of 10 and 50 chips, an
    // amount of 60 gives a bet of 70 and 0 chips, since chips stop at zero.
    record.bet += amount;
    record.chips = std::max(0.0, record.chips - amount);
    // The maximum keeps a smaller bet from lowering the table's current one.
    if (ScriptRef<TableSeatModel> model = Model())
        model->currentBet = std::max(model->currentBet, record.bet);
}

void TablePresenter::ShowActionOptions(int32_t status, double, double callAmount, double raiseMin, double raiseMax)
{
    if (ScriptRef<TableSeatModel> model = Model())
    {
        model->callAmount = callAmount;
        model->raiseMin = raiseMin;
        model->raiseMax = raiseMax;
    }
    actionBarStatus = status;
}

// Only statuses 4 to 10 go back to 3; others, such as the 2 given by ResetHand, stay.
void TablePresenter::ResetActionStatuses()
{
    if (ScriptRef<TableSeatModel> model = Model())
        for (const std::shared_ptr<SeatPlayerState>& record : model->seats)
            if (record->status >= 4 && record->status <= 10)
                record->status = 3;
}

void TablePresenter::ClearBets()
{
    if (ScriptRef<TableSeatModel> model = Model())
        for (const std::shared_ptr<SeatPlayerState>& record : model->seats)
            record->bet = 0.0;
}

void TablePresenter::ShowBoardCards(const CardList& cards)
{
    boardCards = cards;
}

void TablePresenter::RevealSeatCards(int32_t seat, const CardList& cards)
{
    RevealSeatCardsNow(seat, cards);
}

void TablePresenter::RevealSeatCardsNow(int32_t seat, const CardList& cards)
{
    shownCards[seat] = cards;
    // Kept in call order, and a seat revealed twice is listed twice. ShowSeatCardsNow fills the
    // same card map without adding to this list.
    revealedSeats.push_back(seat);
}

void TablePresenter::ShowSeatCardsNow(const std::map<int32_t, CardList>& cardsBySeat)
{
    // Seats missing from the argument keep the cards they already show.
    for (const auto& [seat, cards] : cardsBySeat)
        shownCards[seat] = cards;
}

void TablePresenter::ShowBestHand(int32_t rank, const CardList&)
{
    handRank = rank;
}

void TablePresenter::ShowHandName(int32_t rank, const CardList&)
{
    handRank = rank;
}

void TablePresenter::HighlightBoardCards(const CardList&)
{
}

void TablePresenter::HighlightSeatCards(int32_t seat, const CardList&)
{
    highlightedSeats.push_back(seat);
}

void TablePresenter::GatherBetsToPot(int32_t)
{
}

void TablePresenter::SetPot(int32_t pot, double amount)
{
    if (ScriptRef<TableSeatModel> model = Model())
        model->SetPotsUpTo(pot, amount);
}

void TablePresenter::ReturnPot(int32_t seat, int32_t, double won)
{
    SeatPlayerState& record = Seat(seat);
    // Adds to the chips, where the two award operations replace them with a given total: 100 chips
    // and 40 returned make 140. A negative amount adds nothing.
    record.chips += std::max(0.0, won);
}

void TablePresenter::AwardUncontested(int32_t seat, double won, double chips)
{
    SeatPlayerState& record = Seat(seat);
    // Adds up over the hand, so wins of 30 and 20 show as 50; ResetHand sets it back to 0. The
    // chips are the final total and simply replace the old ones.
    record.won += won;
    record.chips = std::max(0.0, chips);
}

void TablePresenter::AwardPot(int32_t, int32_t seat, const CardList& cards, double, double won, double chips)
{
    SeatPlayerState& record = Seat(seat);
    record.won += won;
    record.chips = std::max(0.0, chips);
    shownCards[seat] = cards;
}

void TablePresenter::ScheduleNextHandReset(float)
{
}

ScriptClass* TablePresenterClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "TablePresenter"))
        return existing;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<TablePresenter>(image, "", "TablePresenter", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    // The offset ties the script field to the native member, so the runtime and this class use the
    // same storage.
    ScriptAddField(klass, "context", ScriptTypeOf(MessageHubClass()), kScriptFieldPublic, ScriptFieldOffset(&TablePresenter::context));
    return klass;
}
} // namespace Game
