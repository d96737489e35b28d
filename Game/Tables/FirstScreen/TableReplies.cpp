// The first table screen's reply dispatch: 26 commands, each read from the reply envelope
// (status, message, data) and turned into calls on the screen's controller. Failures on a bad
// reply are the runtime's errors: the handler stops there and what it changed stays.
#include "Game/Tables/FirstScreen/TableNetView.h"

#include "Game/Tables/Shared/NumberText.h"
#include "Game/Tables/Shared/TablePresenter.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/GameRequest.h"
#include "Game/Services/Localization.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/FirstScreen/TableSeatModel.h"
#include "Game/Tables/FirstScreen/TableView.h"
#include "Game/UIFramework/Core/UiContext.h"
#include "ScriptApi/Core/Logging.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"

#include <array>
#include <set>
#include <unordered_map>

namespace Game
{
namespace tablereplies
{
namespace lit = GameLiterals::TableScreen;
namespace api = OrvexEngine;

// The common part of a server reply, copied out before a handler acts on it. Status 0 is the
// success value the handlers test for; what other values do is up to each handler.
struct Envelope
{
    // Stays 0 only until ReadEnvelope fills it, so a default envelope would pass Failed as a
    // success.
    int32_t status = 0;
    std::string message;
    // May be null, since ReadEnvelope does not check it. Handlers work on the raw pointer from
    // get() while their local envelope is still in scope.
    TypedObjectRef data;
};

// Turns a pointer that may be null into a reference, raising the runtime's null error instead of
// dereferencing null. The readers below go through it, so a missing data object fails at the first
// field read from it.
const TypedObject& Require(const TypedObject* object)
{
    if (object == nullptr)
        RaiseNullReferenceError();
    return *object;
}

// A null reply raises here, while a missing message becomes an empty string. Missing data raises
// nothing yet, which lets handlers deal with error replies that carry only a status and a message.
Envelope ReadEnvelope(const TypedObject* reply)
{
    const TypedObject& r = Require(reply);
    Envelope e;
    e.status = RequestParameters::EnumFromValue(&r, lit::kKeyStatus);
    e.message = r.GetText(lit::kKeyMessage).value_or("");
    e.data = r.GetObject(lit::kKeyData);
    return e;
}

// A missing text reads as an empty string; only a null object raises. Handlers therefore carry on
// with empty names or avatars.
std::string Text(const TypedObject* data, const char* key)
{
    return Require(data).GetText(key).value_or("");
}

int32_t Int(const TypedObject* data, const char* key)
{
    return RequestParameters::EnumFromValue(&Require(data), key);
}

double Number(const TypedObject* data, const char* key)
{
    return RequestParameters::ReadNumber(&Require(data), key);
}

// Returns a copy of the list. An empty list is a valid result, but a missing one raises, so
// callers never have to tell the two apart.
std::vector<int32_t> Ints(const TypedObject* data, const char* key)
{
    IntArrayRef values = Require(data).GetIntArray(key);
    if (!values)
        RaiseNullReferenceError();
    return *values;
}

// The list's elements as objects; an element of another kind raises the invalid-cast error.
std::vector<TypedObjectRef> Objects(const TypedObject* data, const char* key)
{
    // A missing list raises, as in Ints, while an empty one gives an empty vector and the caller's
    // loop simply does not run.
    TypedArrayRef list = Require(data).GetArray(key);
    if (!list)
        RaiseNullReferenceError();
    std::vector<TypedObjectRef> out;
    for (int32_t i = 0; i < list->Size(); ++i)
        out.push_back(list->GetObject(i));
    return out;
}

void ShowMessage(const std::string& text)
{
    UIManager::GetInstance()->ShowMessage(text);
}

void ShowLocalized(const char* key)
{
    ShowMessage(Localization::Get(key));
}

void Hide()
{
    UIManager::GetInstance()->HideLoading(true);
}

// Fail: a non-zero status shows the server's message; true means the handler stops.
bool Failed(const Envelope& e)
{
    if (e.status == 0)
        return false;
    // The loading cover is not touched here. Handlers that answer a covered request call Hide
    // themselves.
    ShowMessage(e.message);
    return true;
}

using Handler = void (*)(TableNetView& view, const TypedObject* reply);

// Rebuilds the whole table from one reply: dealer marker, limits, title, pots, then the seated
// players and their cards. On an error status the loading cover is lifted and the message shown,
// with no change to the table.
void TableSnapshot(TableNetView& view, const TypedObject* reply)
{
    const Envelope e = ReadEnvelope(reply);
    if (e.status != 0)
    {
        Hide();
        ShowMessage(e.message);
        return;
    }
    const TypedObject* d = e.data.get();
    // The table's own fields and the player list are read before the first presenter call, so a
    // bad one among them stops the handler with the table unchanged. The pots and each player's
    // fields are read later, between the changes.
    const std::string tableName = Text(d, lit::kKeyTableName);
    const int32_t turnSeconds = Require(d).GetInt(lit::kKeyTurnSeconds);
    const int32_t seatCount = Int(d, lit::kKeySeatCount);
    const int32_t handNumber = Require(d).GetInt(lit::kKeyHandNumber);
    const double minBuyIn = Require(d).GetDouble(lit::kKeyMinBuyIn);
    const double maxBuyIn = Require(d).GetDouble(lit::kKeyMaxBuyIn);
    const double titleA = Require(d).GetDouble(lit::kKeyTitleValueA);
    const double titleB = Require(d).GetDouble(lit::kKeyTitleValueB);
    const double titleC = Require(d).GetDouble(lit::kKeyTitleValueC);
    const int32_t dealerSeat = Int(d, lit::kKeyDealerSeat);
    const std::vector<TypedObjectRef> players = Objects(d, lit::kKeyPlayers);
    // The two nested objects of figures the screen does not show are read and left.
    Require(d).GetObject(lit::kKeyLimits);
    Require(d).GetObject(lit::kKeyBlinds);

    TablePresenter& c = view.GetController();
    c.MoveDealerMarker(dealerSeat);
    c.SetMinBuyIn(minBuyIn);
    c.SetMaxBuyIn(maxBuyIn);
    c.SetTitleValueC(titleC);
    c.SetHandNumber(handNumber);
    // The third value is the table's ante: a table without one shows its blinds alone ("5/10"),
    // not a bare 0 after them.
    const std::string third = titleC == 0.0 ? std::string() : lit::kTitleValueSeparator + NumberText::Abbreviate(titleC);
    // The third figure carries its own separator, so the format needs none before that slot and an
    // empty string leaves no stray mark in the title.
    c.SetTitle(FormatComposite(lit::kFmtTableTitle, { UpperCaseRoot(tableName), NumberText::Abbreviate(titleA), NumberText::Abbreviate(titleB), third,
                                                      NumberText::Abbreviate(minBuyIn), NumberText::Abbreviate(maxBuyIn) }));
    // ApplyPots ends by clearing the bets, so it has to come before the loop below, which hands
    // each player's current bet to SeatPlayer.
    view.ApplyPots(Ints(d, lit::kKeyPots));
    c.SetSeatCount(seatCount);
    c.SetTurnSeconds(float(turnSeconds));
    // Cards are gathered by seat and shown in one call once the players are seated. A player with
    // an empty card list gets no entry; if a seat came twice, the later cards would replace the
    // earlier.
    std::map<int32_t, CardList> cardsBySeat;
    for (const TypedObjectRef& player : players)
    {
        const TypedObject* p = player.get();
        const std::string name = Text(p, lit::kKeyUserName);
        const std::string displayName = Text(p, lit::kKeyDisplayName);
        const std::string avatar = Text(p, lit::kKeyAvatar);
        const int32_t seat = Int(p, lit::kKeySeat);
        const double chips = Number(p, lit::kKeyChips);
        const double bet = Number(p, lit::kKeyBet);
        const std::vector<int32_t> cards = Ints(p, lit::kKeyCards);
        if (!cards.empty())
            cardsBySeat[seat] = TableNetView::ParseCards(cards);
        c.SeatPlayer(seat, name, displayName, avatar, 2, chips, bet, 0.0);
    }
    c.ShowSeatCardsNow(cardsBySeat);
    // Comes after the loop, so the buttons are refreshed against the final set of occupied seats.
    c.RefreshSeatButtons();
    Hide();
}

// Passes the new balance to the table and to the header, then opens the sit-in dialog if the
// player was waiting to sit.
void GetBalance(TableNetView& view, const TypedObject* reply)
{
    const Envelope e = ReadEnvelope(reply);
    if (Failed(e))
        return;
    TablePresenter& c = view.GetController();
    const double balance = Number(e.data.get(), lit::kKeyBalance);
    c.SetBalance(balance);
    // The server's figure for the account: the header follows it as well as the table's line.
    UIManager::GetInstance()->ShowServerBalance(balance);
    // Checked only after SetBalance, so the presenter already holds the fresh figure when the
    // dialog opens.
    if (c.IsSitPending())
        c.OpenSitInDialog();
}

// Seats the player named in the reply, or shows a localized text chosen by status. The server's
// own message is not used here, unlike in handlers built on Failed.
void SitDown(TableNetView& view, const TypedObject* reply)
{
    // Hidden before the reply is read, so the loading cover goes away for every status and even
    // when a bad reply raises.
    Hide();
    const Envelope e = ReadEnvelope(reply);
    switch (e.status)
    {
    case 0:
    {
        const TypedObject* d = e.data.get();
        const std::string name = Text(d, lit::kKeyUserName);
        const std::string displayName = Text(d, lit::kKeyDisplayName);
        const std::string avatar = Text(d, lit::kKeyAvatar);
        const int32_t seat = Int(d, lit::kKeySeat);
        const double chips = Number(d, lit::kKeyChips);
        TablePresenter& c = view.GetController();
        // A new arrival has no bet yet, so the bet is passed as 0, where the snapshot passes the
        // player's bet from the reply.
        c.SeatPlayer(seat, name, displayName, avatar, 2, chips, 0.0, 0.0);
        c.RefreshSeatButtons();
        return;
    }
    case 4: ShowLocalized(lit::kLocSitError4); return;
    case 400: ShowLocalized(lit::kLocError400); return;
    case 500: ShowLocalized(lit::kLocSitError500); return;
    case 501: ShowLocalized(lit::kLocSitError501); return;
    case 502: ShowLocalized(lit::kLocSitError502); return;
    default: ShowLocalized(lit::kLocSitErrorOther); return;
    }
}

// Handles both an immediate leave (status 0 empties the seat) and a delayed one (503 only marks
// it). The remaining statuses show a localized text and leave the seat alone.
void StandUp(TableNetView& view, const TypedObject* reply)
{
    Hide();
    const Envelope e = ReadEnvelope(reply);
    switch (e.status)
    {
    case 0:
    {
        const int32_t seat = Int(e.data.get(), lit::kKeySeat);
        const std::string name = Text(e.data.get(), lit::kKeyPlayerName);
        TablePresenter& c = view.GetController();
        c.VacateSeat(seat, name);
        c.RefreshSeatButtons();
        return;
    }
    case 400: ShowLocalized(lit::kLocError400); return;
    case 500: ShowLocalized(lit::kLocStandError500); return;
    case 503:
    {
        // The server stands the player up after the hand: the seat sits out until then.
        const int32_t seat = Int(e.data.get(), lit::kKeySeat);
        // Status 503 is not a plain error: its data must hold the seat and the player name, just
        // as for status 0.
        const std::string name = Text(e.data.get(), lit::kKeyPlayerName);
        view.GetController().SetSittingOut(seat, name, true);
        return;
    }
    default: ShowLocalized(lit::kLocStandErrorOther); return;
    }
}

void PlayerChips(TableNetView& view, const TypedObject* reply)
{
    const Envelope e = ReadEnvelope(reply);
    if (Failed(e))
        return;
    const int32_t seat = Int(e.data.get(), lit::kKeySeat);
    view.GetController().SetSeatChips(seat, true, Number(e.data.get(), lit::kKeyChips));
}

// An offer with a non-zero status is dropped without a message; otherwise the dialog opens with
// the number of seconds from the reply.
void RebuyOffer(TableNetView& view, const TypedObject* reply)
{
    const Envelope e = ReadEnvelope(reply);
    if (e.status != 0)
        return;
    view.GetController().OpenRebuyDialog(Int(e.data.get(), lit::kKeyRebuySeconds));
}

// Only reports failure. Statuses 0 and 9 pass without a text, and no chips are changed here on
// success.
void Rebuy(TableNetView&, const TypedObject* reply)
{
    Hide();
    const Envelope e = ReadEnvelope(reply);
    if (e.status != 0 && e.status != 9)
        ShowLocalized(lit::kLocRebuyFailed);
}

// Does not read the reply at all, so this command works even when its data is null.
void ClearTable(TableNetView& view, const TypedObject*)
{
    Hide();
    TablePresenter& c = view.GetController();
    c.ResetHand();
    c.StopTurnTimer();
    c.ResetSeatViews();
}

// The hand number is set before the deal starts, so the presenter already has the new number when
// it deals.
void HandStart(TableNetView& view, const TypedObject* reply)
{
    const Envelope e = ReadEnvelope(reply);
    if (Failed(e))
        return;
    TablePresenter& c = view.GetController();
    c.SetHandNumber(Int(e.data.get(), lit::kKeyHandNumber));
    c.DealHoleCards();
}

// Data decides before status. Status 3 with a filled data object applies the action and shows no
// message; status 3 with an empty object shows the message; status 0 with an empty object does
// nothing. A null data object raises.
void PlayerAction(TableNetView& view, const TypedObject* reply)
{
    const Envelope e = ReadEnvelope(reply);
    // An action the server reports with its data applies whatever the status.
    if (Require(e.data.get()).Size() > 0)
    {
        const int32_t action = Int(e.data.get(), lit::kKeyAction);
        const int32_t seat = Int(e.data.get(), lit::kKeySeat);
        const double amount = Number(e.data.get(), lit::kKeyAmount);
        TablePresenter& c = view.GetController();
        // The turn timer stops only when an action is really applied; a bare error leaves it
        // running.
        c.StopTurnTimer();
        c.ApplyAction(TableNetView::ActionToStatus(action), seat, amount);
        return;
    }
    if (e.status != 0)
        ShowMessage(e.message);
}

// Stops any running timer before starting the one for the new seat, so the previous player's
// countdown does not carry over. A failed reply leaves the current timer as it is.
void TurnStart(TableNetView& view, const TypedObject* reply)
{
    const Envelope e = ReadEnvelope(reply);
    if (Failed(e))
        return;
    const int32_t seat = Int(e.data.get(), lit::kKeySeat);
    TablePresenter& c = view.GetController();
    c.StopTurnTimer();
    c.StartTurnTimer(seat, 0.0f);
}

// Moves the bets into the pots, then clears what belonged to the finished round: the player's own
// current bet and the selected pre-actions.
void CollectPots(TableNetView& view, const TypedObject* reply)
{
    const Envelope e = ReadEnvelope(reply);
    if (Failed(e))
        return;
    view.ApplyPots(Ints(e.data.get(), lit::kKeyPots));
    // The model and the view are both optional here, and a missing one just skips its step.
    // ActionOptions and HandResult raise on a null model instead.
    if (TableSeatModel* model = view.GetModel())
        model->currentBet = 0.0;
    if (ScriptRef<TableView> table = ContextView<TableView>(view.context.Get()))
        table->DeselectAllPreActions();
}

// The status is not looked at: the cards are read and shown whatever it is, and no message
// appears. A missing card list raises before the board or the bets change.
void BoardCards(TableNetView& view, const TypedObject* reply)
{
    const Envelope e = ReadEnvelope(reply);
    TablePresenter& c = view.GetController();
    c.ShowBoardCards(TableNetView::ParseCards(Ints(e.data.get(), lit::kKeyBoardCards)));
    c.ClearBets();
}

void SeatCards(TableNetView& view, const TypedObject* reply)
{
    const Envelope e = ReadEnvelope(reply);
    // An error status shows its message, and the cards the reply carries are still revealed.
    Failed(e);
    // A reply with an error status must still carry the seat and card list, because reading goes
    // on after the message is shown.
    const int32_t seat = Int(e.data.get(), lit::kKeySeat);
    view.GetController().RevealSeatCards(seat, TableNetView::ParseCards(Ints(e.data.get(), lit::kKeyCards)));
}

// Offers the player the choices for this turn, with the call amount and raise range from the
// server and the player's own chips from the model.
void ActionOptions(TableNetView& view, const TypedObject* reply)
{
    const Envelope e = ReadEnvelope(reply);
    if (Failed(e))
        return;
    const TypedObject* d = e.data.get();
    const int32_t option = Int(d, lit::kKeyOptionType);
    const double callAmount = Number(d, lit::kKeyActionAmount);
    const double raiseMin = Number(d, lit::kKeyRaiseMin);
    const double raiseMax = Number(d, lit::kKeyRaiseMax);
    TableSeatModel* model = view.GetModel();
    // The model is needed for the chip count passed below, so its absence stops the handler before
    // any options are shown.
    if (model == nullptr)
        RaiseNullReferenceError();
    view.GetController().ShowActionOptions(TableNetView::OptionToStatus(option), model->MyChips(), callAmount, raiseMin, raiseMax);
}

// Settles a finished hand in order: stop the timer and clear the action marks, pay each winner,
// reveal the other shown hands, then offer a top-up and schedule the reset for the next hand. Both
// lists are fetched before anything on the table changes.
void HandResult(TableNetView& view, const TypedObject* reply)
{
    const Envelope e = ReadEnvelope(reply);
    if (Failed(e))
        return;
    const TypedObject* d = e.data.get();
    const int32_t pot = Int(d, lit::kKeyPot);
    const double potAmount = Number(d, lit::kKeyPotAmount);
    const std::vector<TypedObjectRef> winners = Objects(d, lit::kTextWinners);
    const std::vector<TypedObjectRef> shown = Objects(d, lit::kKeyShownHands);
    TablePresenter& c = view.GetController();
    c.StopTurnTimer();
    c.ResetActionStatuses();
    std::set<int32_t> winnerSeats;
    for (const TypedObjectRef& winner : winners)
    {
        const TypedObject* w = winner.get();
        // The presence of the rank key, not its value, marks a win by showdown. Without it the pot
        // was won uncontested.
        const bool ranked = Require(w).ContainsKey(lit::kKeyHandRank);
        // The key is tested before it is read, so a winner without it counts as not returned.
        const bool returned = Require(w).ContainsKey(lit::kKeyReturned) && Require(w).GetBool(lit::kKeyReturned);
        const int32_t seat = Int(w, lit::kKeySeat);
        const double won = Number(w, lit::kKeyWinAmount);
        const double chips = Number(w, lit::kKeyWinChips);
        // Recorded whichever branch follows, so no seat in the winners list is revealed again by
        // the loop over shown hands.
        winnerSeats.insert(seat);
        // Returned chips are checked first, so an entry that also has a rank is still treated as a
        // return. Neither this branch nor the uncontested one reads card lists, so those entries
        // may lack them.
        if (returned)
            c.ReturnPot(seat, pot, won);
        else if (!ranked)
            c.AwardUncontested(seat, won, chips);
        else
        {
            c.AwardPot(pot, seat, TableNetView::ParseCards(Ints(w, lit::kKeyCards)), potAmount, won, chips);
            // The best cards serve three purposes: naming the hand, and marking the matching cards
            // on the board and at the winner's seat.
            const CardList best = TableNetView::ParseCards(Ints(w, lit::kKeyBestCards));
            c.ShowHandName(Int(w, lit::kKeyHandRank), best);
            c.HighlightBoardCards(best);
            c.HighlightSeatCards(seat, best);
        }
    }
    for (const TypedObjectRef& hand : shown)
    {
        const int32_t seat = Int(hand.get(), lit::kKeySeat);
        // With winners at seats 2 and 5 and shown hands at 2, 5 and 7, only seat 7 is revealed
        // here.
        if (winnerSeats.count(seat) == 0)
            c.RevealSeatCardsNow(seat, TableNetView::ParseCards(Ints(hand.get(), lit::kKeyCards)));
    }
    c.OfferTopUpIfShort();
    c.ScheduleNextHandReset(1.0f);
    TableSeatModel* model = view.GetModel();
    if (model == nullptr)
        RaiseNullReferenceError();
    model->SetMyStatus(2);
}

// Shows the name and cards of the best hand at the moment; unlike HandResult it pays no pot and
// stops no timer.
void BestHand(TableNetView& view, const TypedObject* reply)
{
    const Envelope e = ReadEnvelope(reply);
    if (Failed(e))
        return;
    const int32_t rank = Require(e.data.get()).GetInt(lit::kKeyHandRank);
    view.GetController().ShowBestHand(rank, TableNetView::ParseCards(Ints(e.data.get(), lit::kKeyBestCards)));
}

// The reply changes nothing on the screen. Reading the envelope still raises on a null reply, as
// it does for other commands.
void AutoRebuy(TableNetView&, const TypedObject* reply)
{
    ReadEnvelope(reply);
}

// A non-zero status means the automatic rebuy is off, not that something failed, so it is passed
// on as off with amount 0 and no message.
void AutoRebuyState(TableNetView& view, const TypedObject* reply)
{
    const Envelope e = ReadEnvelope(reply);
    if (e.status == 0)
        view.GetController().SetAutoRebuyAmount(true, Number(e.data.get(), lit::kKeyAmount));
    else
        view.GetController().SetAutoRebuyAmount(false, 0.0);
}

// Serves two commands in the table below. It shows the server's message only for a non-zero
// status; with status 0 nothing appears.
void Notice(TableNetView&, const TypedObject* reply)
{
    Failed(ReadEnvelope(reply));
}

// The status is ignored, so the text is shown at the seat whatever it is; a missing text arrives
// as an empty string.
void Chat(TableNetView& view, const TypedObject* reply)
{
    const Envelope e = ReadEnvelope(reply);
    const int32_t seat = Int(e.data.get(), lit::kKeySeat);
    view.GetController().ShowChat(seat, Text(e.data.get(), lit::kKeyChatText));
}

void TickerText(TableNetView& view, const TypedObject* reply)
{
    const Envelope e = ReadEnvelope(reply);
    view.GetController().ShowTicker(Text(e.data.get(), lit::kKeyTickerText));
}

// Moves the marker between hands. The seat comes under a different key from the one the snapshot
// uses.
void DealerSeat(TableNetView& view, const TypedObject* reply)
{
    Hide();
    const Envelope e = ReadEnvelope(reply);
    if (Failed(e))
        return;
    view.GetController().MoveDealerMarker(Int(e.data.get(), lit::kKeyNewDealerSeat));
}

void Sticker(TableNetView& view, const TypedObject* reply)
{
    const Envelope e = ReadEnvelope(reply);
    // The sent text is the set's prefix, "_", then the sticker's name.
    const std::vector<std::string> parts = SplitFields(Text(e.data.get(), lit::kKeySticker), '_');
    // Checked before parts[1] is used: a text with no separator has no second field and raises the
    // index error instead of reading past the end.
    if (parts.size() < 2)
        RaiseIndexError();
    const int32_t seat = Int(e.data.get(), lit::kKeySeat);
    // With no view there is nothing to draw on, and the sticker is dropped without an error.
    if (ScriptRef<TableView> table = view.GetController().View())
        table->ShowSeatSticker(seat, parts[1]);
}

// Clears the sitting-out mark that StandUp sets on status 503, using the same seat and name
// fields.
void SitBack(TableNetView& view, const TypedObject* reply)
{
    const Envelope e = ReadEnvelope(reply);
    const int32_t seat = Int(e.data.get(), lit::kKeySeat);
    view.GetController().SetSittingOut(seat, Text(e.data.get(), lit::kKeyPlayerName), false);
}

// One row of the dispatch table: the command's name as the server sends it and the function that
// handles it.
struct Command
{
    const char* name;
    Handler handler;
};

// In the dispatcher's index order.
const std::array<Command, 26> kCommands{ {
    { lit::kCmdTableState, &TableSnapshot },   { lit::kCmdGetBalance, &GetBalance },     { lit::kCmdSitDown, &SitDown },
    { lit::kCmdStandUp, &StandUp },            { lit::kCmdPlayerChips, &PlayerChips },   { lit::kCmdRebuyOffer, &RebuyOffer },
    { lit::kCmdRebuy, &Rebuy },                { lit::kCmdClearTable, &ClearTable },     { lit::kCmdHandStart, &HandStart },
    { lit::kCmdPlayerAction, &PlayerAction },  { lit::kCmdTurnStart, &TurnStart },       { lit::kCmdCollectPots, &CollectPots },
    { lit::kCmdBoardCards, &BoardCards },      { lit::kCmdSeatCards, &SeatCards },       { lit::kCmdActionOptions, &ActionOptions },
    { lit::kCmdHandResult, &HandResult },      { lit::kCmdBestHand, &BestHand },         { lit::kCmdAutoRebuy, &AutoRebuy },
    { lit::kCmdAutoRebuyState, &AutoRebuyState }, { lit::kCmdNoticeA, &Notice },         { lit::kCmdNoticeB, &Notice },
    { lit::kCmdChat, &Chat },                  { lit::kCmdTickerText, &TickerText },     { lit::kCmdDealerSeat, &DealerSeat },
    { lit::kCmdSticker, &Sticker },            { lit::kCmdSitBack, &SitBack },
} };

// Maps a command name to its row in kCommands. Adding a row to that array is enough to make a
// command reachable, as this map is built from it.
const std::unordered_map<std::string, size_t>& CommandIndex()
{
    // Built once, on the first call, and only read afterwards. Later calls return the same map.
    static const std::unordered_map<std::string, size_t> index = [] {
        std::unordered_map<std::string, size_t> map(kCommands.size());
        // emplace keeps the first entry for a name, so if two rows had the same name the later one
        // would never be reached.
        for (size_t i = 0; i < kCommands.size(); ++i)
            map.emplace(kCommands[i].name, i);
        return map;
    }();
    return index;
}
} // namespace tablereplies

// Entry point for server replies: looks up the command and runs its handler on this view. The
// handler gets a raw pointer, possibly null, that the caller's shared_ptr keeps alive during the
// call.
void TableNetView::OnExtensionReply(const std::string& command, const std::shared_ptr<TypedObject>& data)
{
    namespace tr = tablereplies;
    const auto& index = tr::CommandIndex();
    if (auto found = index.find(command); found != index.end())
    {
        tr::kCommands[found->second].handler(*this, data.get());
        return;
    }
    // An unknown command is only logged, with its data dumped for diagnosis. Null data is written
    // as "null" so that logging it does not dereference it.
    const std::string dump = data ? data->GetDump(true) : std::string("null");
    OrvexEngine::Debug::Log(ScriptStringNew(FormatComposite(tr::lit::kUnknownCommandFormat, { command, dump }).c_str()).Get());
}

// Sets the pots from the server's amounts, the first entry being pot 1. TableSnapshot and
// CollectPots share it. An empty list sets no pot but still resets the action marks and clears the
// bets.
void TableNetView::ApplyPots(const std::vector<int32_t>& amounts)
{
    TablePresenter& c = GetController();
    c.ResetActionStatuses();
    // Runs from the last pot to the first: {300, 50} sets pot 2 to 50, then pot 1 to 300. The
    // index is unsigned, so the test is i >= 1 and the loop ends at 0 without wrapping round.
    for (size_t i = amounts.size(); i >= 1; --i)
    {
        c.GatherBetsToPot(int32_t(i));
        // Follows the gathering call so that the server's amount is the last value given to the
        // pot.
        c.SetPot(int32_t(i), double(amounts[i - 1]));
    }
    c.ClearBets();
}

// Turns a card number, suit * 100000 + rank, into a card record. 200010 is suit 2, rank 10, stored
// as 9; 300014 and 300001 both give the ace of suit 3. A bad number logs a warning and gives null.
ScriptRef<CardEntry> TableNetView::ParseCard(int32_t code)
{
    namespace lit = GameLiterals::TableScreen;
    // Zero stands for no card and gives null without a warning, unlike a malformed number.
    if (code == 0)
        return nullptr;
    int32_t rank = code % 100000;
    const int32_t suit = code / 100000;
    bool valid = true;
    // The ace may arrive as 14 or as 1; folding it to 1 first leaves a single case for the
    // conversion at the end.
    if (rank == 14)
        rank = 1;
    if (rank <= 0 || rank > 14)
    {
        OrvexEngine::Debug::LogWarning(ScriptStringNew(FormatComposite(lit::kBadRankFormat, { std::to_string(rank), std::to_string(code) }).c_str()).Get());
        // Does not return yet, so the suit is checked too and a number wrong in both parts, such
        // as 900020, logs both warnings.
        valid = false;
    }
    if (suit < 1 || suit > 4)
    {
        OrvexEngine::Debug::LogWarning(ScriptStringNew(FormatComposite(lit::kBadSuitFormat, { std::to_string(suit), std::to_string(code) }).c_str()).Get());
        return nullptr;
    }
    if (!valid)
        return nullptr;
    // The protocol counts the ace as 1 and the others by their pips (2 ... 13 the king); the
    // card records count from the two (1) to the ace (13), as the card sets' faces are ordered.
    return CardEntry::New(suit, rank == 1 ? int32_t(CardRank::Ace) : rank - 1);
}

// Keeps one entry per number in the same order, with null where ParseCard gives none: {200010, 0}
// becomes a card followed by null. Callers can rely on positions but must expect null entries.
std::vector<ScriptRef<CardEntry>> TableNetView::ParseCards(const std::vector<int32_t>& codes)
{
    std::vector<ScriptRef<CardEntry>> cards;
    cards.reserve(codes.size());
    for (int32_t code : codes)
        cards.push_back(ParseCard(code));
    return cards;
}

// Maps the protocol's action numbers 1 to 9 to the presenter's status numbers: 1 gives 6, 2 gives
// 4, 9 gives 12. Anything outside that range gives 0.
int32_t TableNetView::ActionToStatus(int32_t action)
{
    static constexpr int32_t kStatuses[] = { 6, 4, 5, 7, 8, 9, 10, 11, 12 };
    return action >= 1 && action <= 9 ? kStatuses[action - 1] : 0;
}

// Maps option types 2 to 5 to statuses, so 2 gives 9 and 5 gives 11. Every other value falls back
// to 7, not to 0 as in ActionToStatus.
int32_t TableNetView::OptionToStatus(int32_t option)
{
    static constexpr int32_t kStatuses[] = { 9, 8, 10, 11 };
    return option >= 2 && option <= 5 ? kStatuses[option - 2] : 7;
}
} // namespace Game
