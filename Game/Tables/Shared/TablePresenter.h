// TablePresenter: the first table screen's controller. The table view's widgets raise named
// events through the screen's hub; ReceiveMessage turns each into a request of the network view
// or a view change. Every table reply the network view parses ends in one operation below with
// plain arguments: the presenter writes the model, drives the table view and its seat views and
// plays the sounds. It finds model and view through the screen's context on every use and the
// network view by a scene search (cached while it lives). Operation names are the network
// view's (docs/game-table-presenter.md maps them). Main thread.
#pragma once

#include "Game/Tables/FirstScreen/TableSeatModel.h"
#include "Game/Tables/FirstScreen/TableView.h"
#include "Game/UIFramework/Core/Messaging.h"

#include <map>
#include <string>
#include <vector>

namespace Game
{
struct CardDealer;
struct ChipStack;
struct PlayerSeatView;
struct SitInRequest;
struct TableNetView;
struct TableView;
struct WebPagePanel;

using CardList = std::vector<ScriptRef<CardEntry>>;

struct TablePresenter : MessageReceiver
{
    // ---- Fields, in declaration order ----
    ScriptRef<MessageHub> context;
    ScriptRef<CardDealer> cardDealer; // set in the scene
    ScriptRef<TableNetView> network;  // found on first use
    bool seatPending = false;         // a seat was tapped; its buy-in exchange runs
    int32_t pendingSeat = 0;          // that seat; -1 once an exchange has ended
    bool topUpOffered = false;        // the top-up offer is open (considered once a hand)
    bool leaving = false;             // the player asked to leave; later asks are ignored
    bool awaitingRoomLeft = false;    // the room leave is out; the network view clears it
    bool cardsDealt = false;          // this hand's deal animation has finished
    bool ownCardsDealing = false;     // the player's seat is in this hand's deal; her faces not up yet
    bool ownRevealQueued = false;     // her cards came and wait for the deal's end to turn up
    int32_t handsReset = 0;           // counts the hand resets, so a late turn over knows its hand
    bool actionSent = false;          // this turn's action is out: nothing more until new options
    // ---- What the screen last showed (read where no view is in the scene) ----
    int32_t handRank = -999;          // the hand rank last shown; -999 none
    std::string title;
    std::string tickerText;
    int32_t dealerSeat = 0;
    CardList boardCards;
    int32_t sitInDialogSeat = 0;   // the seat the sit-down dialog was opened for; 0 closed
    int32_t rebuyDialogSeconds = 0; // the buy-chips dialog's time limit; 0 closed
    int32_t actionBarStatus = 0;   // the call option of the turn panel; 0 hidden
    int32_t timerSeat = 0;         // the seat whose countdown runs; 0 none
    float timerSeconds = 0.0f;
    std::map<int32_t, CardList> shownCards; // the cards each seat shows face up
    std::vector<int32_t> revealedSeats;     // seats whose cards were revealed, in call order
    std::vector<int32_t> highlightedSeats;  // seats whose winning cards are marked
    bool seatButtonsShown = false;          // the sit-here markers are offered
    std::string streamAddress;              // the live stream last asked for
    ScriptRef<WebPagePanel> streamPanel;    // shows the stream; set in the scene

    // The configured base address of the table's live stream: the session's web server's stream
    // folder, set with the session's other addresses (ApplySessionSettings).
    static inline std::string streamBase;
    // Sets streamBase from the web server the session chose (none without one).
    static void ApplySessionSettings(const std::string& webServer);

    void Construct();

    ScriptRef<TableSeatModel> Model();
    ScriptRef<TableView> View();
    TableNetView* Network();
    // The record of seat number n (1-based); outside 1..count the index error.
    SeatPlayerState& Seat(int32_t seat);

    // ---- View events (the hub's delivery) ----
    void ReceiveMessage(ScriptString* name, ScriptObject* sender, ScriptArray* args);
    void OnViewEvent(const std::string& name, ScriptObject* sender, ScriptArray* args);
    void ResetTable();
    void SelectSeat(int32_t seat);
    void ToggleAutoTopUp();
    void OpenStream();

    // ---- The action lock ----
    // The local player may act: his turn, no action of this turn sent yet, and the screen's
    // connection still the current one. A tap that fails this sends nothing.
    bool MayAct();
    // MayAct, then holds the lock until the next options, and closes the action bar and the
    // raise panel so a second tap finds nothing to press.
    bool TakeActionLock();

    // ---- Flags and flows ----
    // The room-leave wait's flag, as the network view reads and clears it.
    bool IsLeaving() const { return awaitingRoomLeft; }
    void SetLeaving(bool value) { awaitingRoomLeft = value; }
    bool IsSitPending() const { return seatPending; }
    void LeaveTable();
    static void ExitToLobby();
    static void GoToExitScene();
    // The sit-down dialog for the pending seat (after the balance reply).
    void OpenSitInDialog();
    // The buy-chips dialog the server asks for, cancelling itself after the seconds.
    void OpenRebuyDialog(int32_t seconds);
    void ConfirmSitDown(SitInRequest& request);
    void CancelSitDown();
    void ConfirmBuyChips(SitInRequest& request);
    void DeclineBuyChips();
    void ClearPendingSeat();
    // At the local player's fold and after each showdown: once a hand, while short of the maximum.
    void OfferTopUpIfShort();
    void CloseTopUpOffer();

    // ---- Table figures ----
    void SetBalance(double value);
    void SetMinBuyIn(double value);
    void SetMaxBuyIn(double value);
    void SetTitleValueC(double value); // the stake unit
    void SetTitle(const std::string& text);
    void SetExtraText(const std::string& text);
    void SetCounterAmount(double value);
    void SetTopUpAmounts(const std::vector<double>* amounts);
    void SetSeatCount(int32_t count);
    void SetTurnSeconds(float seconds);
    void SetHandNumber(int32_t number);
    void SetAutoRebuyAmount(bool enabled, double amount);

    // ---- Seats ----
    void SeatPlayer(int32_t seat, const std::string& name, const std::string& displayName, const std::string& avatar, int32_t status, double chips,
                    double bet, double won);
    void VacateSeat(int32_t seat, const std::string& name);
    void RefreshSeatButtons();
    void SetSittingOut(int32_t seat, const std::string& name, bool flag);
    void SetSeatChips(int32_t seat, bool animate, double chips);
    void ResetHand();
    void StopTurnTimer();
    void StopAllSeatTimers();
    void ResetSeatViews();
    void StartTurnTimer(int32_t seat, float seconds);
    void MoveDealerMarker(int32_t seat);
    void ShowChat(int32_t seat, const std::string& text);
    void ShowTicker(const std::string& text);
    void SetSeatHandText(int32_t seat, int32_t rank, const CardList& cards);

    // ---- Betting ----
    void DealHoleCards();
    void OnDealFinished();
    void OnOwnCardsUp(int32_t hand);
    // The player's turn buttons wait while her dealt cards are not yet face up.
    bool OwnCardsPending() const { return ownCardsDealing && (!cardsDealt || ownRevealQueued); }
    void ApplyAction(int32_t status, int32_t seat, double amount);
    void ShowActionOptions(int32_t status, double ownChips, double callAmount, double raiseMin, double raiseMax);
    void RefreshActionControls();
    void ResetActionStatuses();
    void ClearBets();
    void UpdateRaisePanelPot();
    // The buy-in dialog closed at once, without its closing animation.
    void HideBuyInDialog();
    void StartSeatedSidePanelSequence();

    // ---- Cards, pots and results ----
    void ShowBoardCards(const CardList& cards);
    void AddSeatCards(int32_t seat, const CardList& cards);
    // After this hand's deal has finished (0.3 s later), the seat's cards face up.
    void RevealSeatCards(int32_t seat, const CardList& cards);
    void RevealSeatCardsAt(int32_t seat, const CardList& cards, bool dimmed);
    // A loser's shown hand: face up, dimmed.
    void RevealSeatCardsNow(int32_t seat, const CardList& cards);
    void ShowSeatCardsNow(const std::map<int32_t, CardList>& cardsBySeat);
    void ShowBestHand(int32_t rank, const CardList& cards);
    // The winning hand's name and detail in the status text.
    void ShowHandName(int32_t rank, const CardList& cards);
    // The hand name of ranks 0-9 in upper case as the status text; any other rank clears it.
    void ShowHandName(int32_t rank);
    void HighlightBoardCards(const CardList& cards);
    void HighlightSeatCards(int32_t seat, const CardList& cards);
    // The pile pot n (from 1) shows on: its own, the last pile for pots past the piles, null for
    // a number below 1 or a screen without piles.
    ChipStack* PotPile(int32_t pot);
    void GatherBetsToPot(int32_t pot);
    void SetPot(int32_t pot, double amount);
    void ReturnPot(int32_t seat, int32_t pot, double won);
    void AwardUncontested(int32_t seat, double won, double total);
    void AwardPot(int32_t pot, int32_t seat, const CardList& cards, double take, double won, double total);
    // The view's win banner (nothing for an empty text or an amount of 0 or less).
    void ShowWinBanner(const std::string& text, double amount);
    void ScheduleNextHandReset(float delay);

    // A component of the screen under the table view, hidden ones too; else the scene's first.
    template<class T>
    ScriptRef<T> FindInScreen()
    {
        if (ScriptRef<TableView> view = View())
        {
            if (ScriptRef<T> found = FindUnder<T>(view.Get()))
                return found;
            // The screen's controls may lie on a canvas of their own beside the view's object,
            // closed (inactive) until opened, where a search of the active objects misses them:
            // the view's turn node is on that canvas.
            if (IsAlive(view->myTurnNode.Get()))
                if (ScriptRef<T> found = FindUnder<T>(view->myTurnNode->get_transform()->get_root().Get()))
                    return found;
        }
        return OrvexEngine::Object::FindObjectOfType<T>();
    }

private:
    void LoadSeatAvatar(PlayerSeatView& seatView, const std::string& avatar);
    template<class T>
    static ScriptRef<T> FindUnder(OrvexEngine::Component* root)
    {
        return root->GetComponentInChildren<T>(true);
    }
    PlayerSeatView* SeatView(int32_t seat);
    void SetSeatMarkerShown(int32_t seat, bool shown);
    bool IsSeatViewShown(int32_t seat);
    void SetSeatViewShown(int32_t seat, bool shown);
    std::shared_ptr<SitInRequest> BuyInRequest(int32_t timeLimit);
};

ScriptClass* TablePresenterClass();
} // namespace Game
