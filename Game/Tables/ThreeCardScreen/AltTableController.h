// AltTableController: the three-card table screen's controller. The screen's elements report the
// player's input as notifications (OnNotification turns each into a request of the network view
// or a view change); the network view turns every reply into one of the operations below, which
// write the model (AltTableSeatModel), drive the view (AltTableView) and its seat views, start
// the deal and reveal animations of the chip flyer and play the sounds. Model and view are
// fetched from the screen's context on every use; the network view by a scene search, kept while
// it lives. Notifications are in AltTableController.cpp, seats, turns and controls in
// AltTableControllerSeats.cpp, cards, bets and pots in AltTableControllerCards.cpp. Main thread.
#pragma once

#include "Game/Tables/ThreeCardScreen/AltChipFlyer.h"
#include "Game/Tables/ThreeCardScreen/AltTableSeatModel.h"
#include "Game/Tables/ThreeCardScreen/AltTableView.h"
#include "Game/UIFramework/Core/Messaging.h"

#include <memory>
#include <string>
#include <vector>

namespace Game
{
struct AltTableNetView;
struct SitInRequest;

using AltCardList = std::vector<ScriptRef<CardEntry>>;

struct AltTableController : MessageReceiver
{
    // ---- Fields, in declaration order ----
    ScriptRef<AltChipFlyer> chipFlyer; // set in the scene
    ScriptRef<AltTableNetView> netView; // found on first use
    bool sitPending = false;
    int32_t chosenSeat = -1;
    bool topUpOffered = false;
    bool leaving = false;
    bool leaveRequested = false;
    // The player's turn has had its one action (a press or the pre-action's): any further one
    // before the next turn's options is dropped, the server refusing a second.
    bool turnAnswered = false;
    bool dealDone = false;

    // The help page's and the avatar pictures' base addresses (settings of the application).
    static inline std::string helpPageBase;
    static inline std::string avatarBase;
    // Both from the session's settings, as the game sets its other addresses: the help pages
    // under the chosen web server's address, the pictures under the avatar base every table
    // downloads from (without its closing '/': the picture's format puts one after it).
    static void ApplySessionSettings(const std::string& webServer, const std::string& avatarImageBase);

    void Construct();

    // ---- Accessors ----
    // The context's model and view: none raises the null-reference error, another type the
    // invalid-cast error.
    AltTableSeatModel& GetModel();
    AltTableView& GetView();
    // The cached view while it lives, else the first live one in the scene; else the old one.
    AltTableNetView* GetNetView();
    // Seat number n (1-based); outside 1..count the index error.
    AltSeatPlayerState& GetSeat(int32_t n);
    bool SitPending() const { return sitPending; }
    void SetSitPending(bool value) { sitPending = value; }
    bool TopUpOffered() const { return topUpOffered; }
    void SetTopUpOffered(bool value) { topUpOffered = value; }
    bool Leaving() const { return leaving; }
    void SetLeaving(bool value) { leaving = value; }
    bool LeaveRequested() const { return leaveRequested; }
    void SetLeaveRequested(bool value) { leaveRequested = value; }

    // ---- Notifications and requests ----
    void ReceiveMessage(ScriptString* name, ScriptObject* sender, ScriptArray* args);
    void OnNotification(const std::string& eventName, ScriptObject* sender, ScriptArray* args);
    void ResetTable();
    void ChooseSeat(ScriptObject* sender);
    void LeaveTable();
    void ApplyAutoRebuyChoice();
    void OpenHelpPage();
    void SendStandUp();
    void SendCheckCall();
    void SendRaise(double amount);
    void SendFold();
    void SendAutoRebuy(bool on, double amount);
    static void ExitToLobby();
    static void ExitToHome();
    void OfferSitDown(int32_t countdownSeconds);
    void OfferRebuy();
    void ConfirmSitDown(SitInRequest& request);
    void ConfirmRebuy(SitInRequest& request);
    void CancelSitIn();
    void ShowTicker(const std::string& text);
    void ShowWinBanner(const std::string& text, double amount);
    void HideSitInDialog();
    void SetNumberText(int32_t n);
    void SetInfoText(const std::string& text);
    void SetNoteText(const std::string& text);
    void HideFadePanelAndInvoke(float seconds);
    void PlayFadeSequenceIfSeated();
    static void LogFlagError(bool flag);
    // args[1] an AltSeatView, args[2] a card: slot 2 of that seat shows it.
    static void ShowThirdCard(ScriptArray* args);

    // ---- Seats, turns and controls ----
    void RefreshSeatVisibility();
    void ResetHand();
    void ResetSeatViews();
    void StopTurnTimer();
    void StopAllSeatTimers();
    void StartTurnTimer(int32_t seat, float seconds);
    void RefreshControls();
    void SeatPlayer(int32_t seat, const std::string& name, const std::string& displayName, const std::string& avatarName, int32_t state,
                    double chips, double bet, double won);
    void UnseatPlayer(int32_t seat, const std::string& name);
    void StartMyTurn(int32_t type, double stack, double toCall, double minRaise, double maxRaise);
    void UpdateRaisePot();
    void OfferTopUp();
    void WithdrawTopUpOffer();
    void SetSeatCount(int32_t n);
    void SetAutoRebuyAmounts(const std::vector<double>* amounts);
    void SetBuyInStepBase(double amount);
    void SetMinBuyIn(double amount);
    void SetMaxBuyIn(double amount);
    void SetTurnSeconds(double amount);
    void SetBalance(double amount);
    void SetCountingAmount(double amount);
    void SetCallAmount(bool shown, double amount);
    void SetSeatChips(int32_t seat, bool animate, double amount);
    void MoveDealerButton(int32_t seat);
    void ClearRoundActions();
    // Takes every seat's action word off its plate (whatever the seat's state), so the names show
    // again with the hand's winners.
    void ClearActionWords();
    void ClearBets();
    void ShowSeatHandRank(int32_t seat, const AltCardList& cards);
    void ShowHandRankMessage(const AltCardList& cards);
    void ShowSeatSticker(int32_t seat, const std::string& sticker);
    // The avatar picture's address of a server-given name: the name percent-encoded under the
    // base; the empty address for an empty name or one that is no web address.
    static std::string AvatarAddressFor(const std::string& avatarName);

    // ---- Cards, bets and pots ----
    void DealHoleCards();
    void MarkDealDone() { dealDone = true; }
    void DealThirdCard(int32_t seat, const AltCardList& cards);
    void ShowSeatThirdCard(int32_t seat, const AltCardList& cards);
    void ShowMyCardsAfterDeal(int32_t seat, const AltCardList& cards);
    ScriptCoroutine DealWait(AltCardList cards, int32_t seat);
    void ShowSeatCards(int32_t seat, const AltCardList& cards);
    // A seat's cards in the hand under way, as the table's state gives them to a player who comes
    // in during it: each in its slot at once, a hidden one (null) face down; the known ones join
    // the seat's record.
    void ShowSeatCardsInPlay(int32_t seat, const AltCardList& cards);
    // onSeatTurned (when given) runs for each seat once its cards have turned face up.
    void RevealCards(const AltCardsBySeat* cards, AltSeatCallback onSeatTurned = nullptr);
    void ApplyPlayerAction(int32_t type, int32_t seat, double amount);
    void CollectBets(int32_t pot);
    void CollectBetsAndClearPot(int32_t pot);
    void SetPot(int32_t pot, double amount);
    void AwardPot(int32_t pot, int32_t seat, const AltCardList* cards, double taken, double won, double second);
    void AwardMainPot(int32_t seat, double won, double second);

private:
    MessageHub* Context();
    AltSeatView* LiveSeatView(int32_t seat);
    AltPlayingSeats PlayingSeats();
};

ScriptClass* AltTableControllerClass();
} // namespace Game
