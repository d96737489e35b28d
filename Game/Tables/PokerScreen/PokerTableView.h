// PokerTableView: the second table variant's table view, the controller part of the table's
// context (the scene's MessageHub: model, screen and view as its three lazy components). The
// command handlers call it for every visible effect and it calls the table link for every
// request. This holds the view's flags and flows the link and the requests rely on: the seat
// request in flight, the leave (once per view) and the return to the lobby, and the table's
// effects on its model (seats, stacks, bets, pots, turns, the cards known per seat). Seat numbers
// are 1-based; an operation on a seat without a record does nothing. Main thread.
#pragma once

#include "Game/Tables/PokerScreen/PlayingCard.h"
#include "Game/Tables/Shared/SceneArray.h"
#include "Game/UIFramework/Core/Messaging.h"

#include <map>
#include <string>
#include <vector>

namespace OrvexEngine::UI
{
struct Text;
}
namespace Game
{
struct CardView;
}

namespace Game::TableViews
{
struct PokerCardDealer;
struct PokerTableModel;
struct PokerTableScreen;
struct PlayerSeatView;
struct TableNetController;

// Cards per seat number, as the table events deliver them.
using SeatCards = std::map<int32_t, CardList>;

struct PokerTableView : MessageReceiver
{
    // ---- Fields, in declaration order ----
    ScriptRef<MessageHub> context;
    ScriptRef<TableNetController> controller; // cached; the first live one found when unset
    bool seatRequestPending = false; // a seat was tapped and its seat request is in flight
    int32_t pendingSeat = -1;        // the tapped seat, -1 none
    bool leaving = false;            // LeaveTable ran (once per view)
    bool leavePending = false;       // a leave waits for the server's confirmation
    ScriptRef<PokerCardDealer> dealer; // the first live one found when unset
    bool topUpOffered = false;       // the end of this hand offered the top-up (a new hand clears it)
    double shownCallAmount = 0.0;    // what the pre-selected call of the amount names now
    bool ownFolded = false;          // the local player folded this hand (a street's end resets the seats' words)
    // The felt's shared parts, set by the scene: the board's card slots, left to right, and the
    // pot's badge with its amount text (hidden while the pots hold nothing). A scene without them
    // keeps the board and the pots in the model only.
    SceneArray<CardView> boardSlots;
    ScriptRef<OrvexEngine::Component> potBadge;
    ScriptRef<OrvexEngine::UI::Text> potLabel;
    CardList board; // the board's cards of this hand, in deal order

    // The context set in the scene, else the scene's hub (kept once found).
    MessageHub* GetContext();
    TableNetController* GetController();
    PokerTableModel* GetModel();
    // The context's screen; none without one (every screen step is then skipped).
    PokerTableScreen* GetTable();
    PokerCardDealer* GetDealer();
    PlayerSeatView* SeatViewOf(int32_t seat);

    // Once per view: stands a seated local player up, leaves the room and shows the loading
    // overlay; without a live link on the current connection it goes to the lobby at once.
    void LeaveTable();
    // Loads the lobby, closes the popup, hides the loading overlay.
    void ReturnToLobby();
    // A tapped free seat: remembers it and asks for a seat unless a request is in flight.
    void RequestSeatAt(int32_t seat);
    // The buy-in dialog's confirmation: sits down at the remembered seat with the amount rounded
    // to the nearest whole number (ties to even), then forgets the seat.
    void ConfirmSitDown(double amount);
    void ClearSeatRequest();

    // ---- UI events ----
    void ReceiveMessage(ScriptString* name, ScriptObject* sender, ScriptArray* args);
    // The table's UI events to its requests: a tapped seat (an indexed press element), stand up,
    // leave, call, raise [amount], fold, chat [text], amount [amount], sticker [name], the buy-in
    // dialog's two confirmations [amount], the top-up choice [amount], the jackpot toggles'
    // choice, the raise panel's button (shows or hides it), the menu [its argument] and the
    // sticker picker. Unknown names do nothing; a missing or mistyped argument raises the cast
    // error.
    void OnUiEvent(const std::string& name, ScriptObject* sender, ScriptArray* args);
    // The buy-in dialog's second confirmation: buys the amount rounded down, then forgets the seat.
    void ConfirmBuyChips(double amount);
    // The jackpot toggles' choice: off without a toggle on, else the first one's jackpot amount.
    void SendJackpotChoice();

    // ---- The table's effects on the model ----
    void SetBalance(double balance);
    // The seat reply came: the request is no longer in flight (the seat stays remembered for the
    // buy-in dialog's confirmation), and the buy-in dialog (the shared buy-in panel, id 13) opens
    // at the minimum buy-in, capped at the balance and the maximum; its confirmation closes it and
    // sits down.
    void ShowBuyInDialog();
    // The server's offer: the dialog opens at that amount; its confirmation buys the chips.
    void ShowBuyInOffer(int32_t value);
    void OpenBuyInDialog(double initialAmount, int32_t seat, bool buyChips);
    void SetSeatCount(int32_t count);
    void SetJackpotAmounts(const std::vector<double>& amounts);
    void SetCounterAmount(double amount);
    // The labelled amount is 0 when the flag is clear.
    void SetLabelledAmount(bool shown, double amount);
    // Fills the seat's record (the display name is the player name when empty); the local
    // player's own seat hides the loading overlay.
    void SeatPlayer(int32_t seat, const std::string& playerName, const std::string& displayName, const std::string& avatar, int32_t state,
                    double stack, double bet, double winnings);
    // Empties the seat (state 1) when its player's name equals the given one ignoring letter case.
    void VacateSeat(int32_t seat, const std::string& userName);
    // The stack becomes max(0, amount).
    void SetSeatStack(int32_t seat, int32_t display, double amount);
    // A new hand: no turn, no pots, every seat's bet, state and cards cleared, the detail panel too.
    void ResetHand();
    void StartTurn(int32_t seat, float seconds);
    // Ends the turn of the first seat that has it.
    void StopTurn();
    // The action's kind becomes the seat's state; its amount moves from the stack to the bet and
    // the round's highest bet follows.
    void ShowPlayerAction(int32_t kind, int32_t seat, double amount);
    // The pre-selected call of the amount kept to what the seated local player owes (the round's
    // highest bet less his own): shown with the amount while he owes some, its choice taken
    // back when the amount changes; nothing without a local seat.
    void RefreshCallChoice();
    // Seats whose state is an action of the round (4-10) go back to state 3.
    void ResetActions();
    void SetPot(int32_t pot, double amount);
    // The bets of the round go into the pot: every seat's bet chips fly to the pot's badge
    // (sound 7 when any seat had a bet).
    void GatherBets(int32_t pot);
    // Every seat's chips resting at its bet place back in their pool at once (a gather, a new
    // hand): the seats' flights leave them lying.
    void ReturnBetChips();
    // The pots' total on the pot's badge, the badge hidden while they hold nothing.
    void ShowPotTotal();
    void ClearBets();
    // Empties one pot.
    void ClearPot(int32_t pot);
    // The whole main pot to the seat (no cards shown); every further pot is emptied.
    void AwardMainPot(int32_t seat, double won, double resultAmount);
    // The amount taken leaves the pot (its entry keeps the rest, not below 0) and its chips fly
    // from the pot's badge to the seat's chips figure, back to their pool as they land; the won
    // amount joins the seat's stack and winnings.
    void AwardPot(int32_t pot, int32_t seat, const CardList& cards, double taken, double won, double resultAmount);
    // The seats' records learn their cards.
    // Sound 11; the cards join their seat records; the local player's go to the table screen's
    // detail panel; then the seats show theirs, one seat a frame from this one, in seat order.
    void ShowCards(const SeatCards& cards);
    ScriptCoroutine ShowSeatCardsRoutine(SeatCards cards);
    // The screen's effect off, then the next-hand step after delay seconds (by name, "NextHand").
    void ScheduleNextHand(float delay);
    // The next-hand step: it leaves the finished hand's result in view (the new hand's command
    // clears the seats' marks and the detail panel), so the player reads who won until the deal.
    void NextHand();
    void SetSeatCards(int32_t seat, const CardList& cards);
    // Stores the call amount and the two raise limits of the local player's turn.
    void ShowOptions(int32_t kind, double stack, double callAmount, double raiseLimitA, double raiseLimitB);

    // ---- The table's screen ----
    // The dealer button flies to the seat's dealer anchor (nothing for a seat without a view).
    void MoveDealer(int32_t seat);
    void SetTableNumber(int32_t number);
    void SetInfoText(const std::string& text);
    void SetRulesText(const std::string& text);
    // Occupied seats show their view; free ones their sit-down anchor, only while the local
    // player is not seated.
    void RefreshSeats();
    // Every seat view reset for a new hand: result, hand name, fold and cards.
    void ClearSeatMarks();
    // The hole cards: a face-down card in two rounds to every shown seat with chips, then the
    // seat's own cards face up. Seat 0, no seat, deals the board: the cards join the board's
    // and show face up in its next slots.
    void Deal(int32_t seat, const CardList& cards);
    void DealBoard(const CardList& cards);
    void ShowChat(int32_t seat, const std::string& text);
    // Line breaks become the ticker's separator; the text runs in the ticker.
    void ShowNotice(const std::string& text);
    void ShowAnnouncement(const std::string& name, double amount);
    void ShowSticker(int32_t seat, const std::string& name);
    // The end of a hand: option panel B, when shown, has its action toggles cleared and hides;
    // a seated local player whose stack is below the maximum buy-in is offered the top-up panel
    // (the limits, their mean, the balance and the stack) once a hand.
    void OnHandFinished();
    // The hand's localised name on the seat view (nothing for a seat without one).
    void ShowHandName(int32_t seat, const CardList& cards);
    // The winning hand's localised name in the table's hand text (the screen's note, emptied with
    // every hand).
    void ShowWinningHandName(const CardList& cards);

    // The best hand among the cards by the client's own ranking (the game's hand patterns):
    // 0 high card ... 8 straight flush, 9 a straight flush to the ace; -1 without a card.
    static int32_t HandRankOf(const CardList& cards);
    // The rank's localised name (its key holds the rank number); empty without a card.
    static std::string HandNameOf(const CardList& cards);
};

ScriptClass* PokerTableViewClass();
} // namespace Game::TableViews
