// TablePresenter: the first table screen's controller as far as its network view calls it: the
// operations every table reply ends in, the leave flags, and the model writes each operation
// makes. What the table view will show is kept in the display fields below until the view
// drives it. The controller component of the screen's context. Main thread.
#pragma once

#include "Game/Table/Screens/TableSeatModel.h"
#include "Game/UIFramework/Core/Messaging.h"

#include <map>
#include <string>
#include <vector>

namespace Game
{
struct TableNetView;

using CardList = std::vector<ScriptRef<CardEntry>>;

struct TablePresenter : OrvexEngine::MonoBehaviour
{
    // ---- Fields, in declaration order ----
    ScriptRef<MessageHub> context;
    ScriptRef<TableNetView> network;
    bool leaving = false;
    bool left = false;
    bool sitPending = false;
    int32_t pendingSeat = -1;
    bool topUpOffered = false;
    // ---- Display state (what the table view shows) ----
    std::string title;
    std::string handNumberText;
    std::string tickerText;
    int32_t dealerSeat = 0;
    CardList boardCards;
    int32_t handRank = -1; // the shown hand name's category; -1 none
    int32_t sitInDialogSeat = 0; // the seat the sit-in dialog was opened for; 0 closed
    int32_t rebuyDialogSeconds = 0; // the rebuy dialog's countdown; 0 closed
    int32_t actionBarStatus = 0; // the options shown on the action bar; 0 hidden
    int32_t timerSeat = 0; // the seat whose turn timer runs; 0 none
    float timerSeconds = 0.0f;
    std::map<int32_t, std::string> chats; // the last chat line of each seat
    std::map<int32_t, CardList> shownCards; // the cards each seat shows face up
    std::vector<int32_t> revealedSeats; // seats whose cards were revealed, in call order
    std::vector<int32_t> highlightedSeats; // seats whose winning cards are marked
    bool seatButtonsShown = false;

    ScriptRef<TableSeatModel> Model();
    TableNetView* Network();
    // The record of seat number n (1-based); outside 1..count the index error.
    SeatPlayerState& Seat(int32_t seat);

    // ---- Flags and flows ----
    bool IsLeaving() const { return leaving; }
    void SetLeaving(bool value) { leaving = value; }
    bool IsSitPending() const { return sitPending; }
    void LeaveTable();
    void ExitToLobby();
    void OpenSitInDialog();
    void OpenRebuyDialog(int32_t seconds);
    void OfferTopUpIfShort();

    // ---- Table figures ----
    void SetBalance(double value);
    void SetMinBuyIn(double value);
    void SetMaxBuyIn(double value);
    void SetTitleValueC(double value);
    void SetTitle(const std::string& text);
    void SetSeatCount(int32_t count);
    void SetTurnSeconds(int32_t seconds);
    void SetHandNumber(int32_t number);
    void SetAutoRebuyAmount(bool enabled, double amount);

    // ---- Seats ----
    void SeatPlayer(int32_t seat, const std::string& name, const std::string& displayName, const std::string& avatar, int32_t status, double chips,
                    double bet, double extra);
    void VacateSeat(int32_t seat, const std::string& name);
    void RefreshSeatButtons();
    void SetSittingOut(int32_t seat, const std::string& name, bool flag);
    void SetSeatChips(int32_t seat, bool animate, double chips);
    void ResetHand();
    void StopTurnTimer();
    void ResetSeatViews();
    void StartTurnTimer(int32_t seat, float seconds);
    void MoveDealerMarker(int32_t seat);
    void ShowChat(int32_t seat, const std::string& text);
    void ShowTicker(const std::string& text);

    // ---- Betting ----
    void DealHoleCards();
    void ApplyAction(int32_t status, int32_t seat, double amount);
    void ShowActionOptions(int32_t status, double ownChips, double callAmount, double raiseMin, double raiseMax);
    void ResetActionStatuses();
    void ClearBets();

    // ---- Cards, pots and results ----
    void ShowBoardCards(const CardList& cards);
    void RevealSeatCards(int32_t seat, const CardList& cards);
    void RevealSeatCardsNow(int32_t seat, const CardList& cards);
    void ShowSeatCardsNow(const std::map<int32_t, CardList>& cardsBySeat);
    void ShowBestHand(int32_t rank, const CardList& cards);
    void ShowHandName(int32_t rank, const CardList& cards);
    void HighlightBoardCards(const CardList& cards);
    void HighlightSeatCards(int32_t seat, const CardList& cards);
    void GatherBetsToPot(int32_t pot);
    void SetPot(int32_t pot, double amount);
    void ReturnPot(int32_t seat, int32_t pot, double won);
    void AwardUncontested(int32_t seat, double won, double chips);
    void AwardPot(int32_t pot, int32_t seat, const CardList& cards, double potAmount, double won, double chips);
    void ScheduleNextHandReset(float delay);
};

ScriptClass* TablePresenterClass();
} // namespace Game
