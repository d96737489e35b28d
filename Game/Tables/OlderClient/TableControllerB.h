// TableControllerB, the older-client hold'em table (two own cards, five board cards, several
// pots, up to nine seats): a persistent singleton behaviour that receives the older client's
// extension replies (data objects) while the table is shown and turns each into changes of its
// seats, cards, chips, pots, buttons and texts. Server seat numbers are the seats' indices.
// Main thread.
//
// Source files: TableControllerB.cpp (the data model, the reply dispatch with its command table
// of 21 commands and the buy-in of a pending sit, the listeners, the room chat),
// TableControllerBStartup.cpp (set-up, seat fitting, entry, the requests), TableControllerBBets.cpp
// (the table reset, seat amounts, the betting commands and the own turn's pre-selections),
// TableControllerBCards.cpp (hand start, own cards, board, pots and the bets' collection),
// TableControllerBSeating.cpp (seating, a player leaving, the table snapshot, top-up results,
// notices),
// TableControllerBTurn.cpp (the turn prompt, the player's controls, the muck flight, the hand
// snapshot), TableControllerBResults.cpp (a hand won, the showdown, the revealed hands).
#pragma once

#include "Game/Components/OrientationSwitcher.h"
#include "Game/Tables/Shared/BetPanel.h"
#include "Game/Tables/Shared/PotView.h"
#include "Game/Tables/Shared/SeatView.h"
#include "Game/UIFramework/Components/BubbleView.h"
#include "Game/UIFramework/Core/Singletons.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Toggle.h"
#include "UI/Graphics/Text.h"

#include <any>
#include <memory>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class LegacyDataObject;
class LegacyUser;

namespace Game
{
struct AvatarDownload;

struct TableControllerB : PersistentSingleton<TableControllerB>
{
    std::vector<ScriptRef<SeatView>> seats;
    ScriptRef<OrvexEngine::UI::Text> balanceText;
    ScriptRef<OrvexEngine::UI::Text> titleText;
    ScriptRef<OrvexEngine::UI::Text> turnPromptText;
    ScriptRef<OrvexEngine::UI::Text> tableNameText;
    ScriptRef<OrvexEngine::UI::Text> tableInfoText;
    ScriptRef<OrvexEngine::UI::Text> chargeText;
    ScriptRef<OrvexEngine::UI::Text> stakesText;
    ScriptRef<OrvexEngine::UI::Text> handNumberText;
    ScriptRef<OrvexEngine::UI::Toggle> autoCheckFoldToggle;
    ScriptRef<OrvexEngine::UI::Toggle> autoCheckToggle;
    ScriptRef<OrvexEngine::UI::Toggle> autoCallToggle;
    ScriptRef<OrvexEngine::UI::Toggle> topUpToggle1;
    ScriptRef<OrvexEngine::UI::Toggle> topUpToggle2;
    ScriptRef<OrvexEngine::UI::Toggle> topUpToggle3;
    ScriptRef<OrvexEngine::UI::Toggle> awayToggle;
    ScriptRef<OrvexEngine::UI::InputField> chatInput;
    ScriptRef<OrvexEngine::Component> betOptionsObject;
    ScriptRef<OrvexEngine::Component> waitNextHandObject;
    ScriptRef<OrvexEngine::GameObject> actionPanel;
    ScriptRef<OrvexEngine::GameObject> preActionPanel;
    ScriptRef<OrvexEngine::GameObject> topUpPanel;
    ScriptRef<OrvexEngine::GameObject> seatedControls;
    ScriptRef<OrvexEngine::GameObject> cardLibrary;
    ScriptRef<OrvexEngine::GameObject> boardCards;
    ScriptRef<OrvexEngine::GameObject> potViewsParent;
    ScriptRef<OrvexEngine::GameObject> handNameObject;
    ScriptRef<OrvexEngine::GameObject> bonusObject;
    ScriptRef<OrvexEngine::GameObject> potChipsObject;
    ScriptRef<OrvexEngine::GameObject> dealerButton;
    ScriptRef<OrvexEngine::GameObject> ownCardsPanel;
    ScriptRef<OrvexEngine::GameObject> soundOnIcon;
    ScriptRef<OrvexEngine::GameObject> soundOffIcon;
    ScriptRef<OrvexEngine::GameObject> variantObject;
    ScriptRef<OrvexEngine::Component> menuRoot;
    ScriptRef<BetPanel> raisePanel;
    ScriptRef<OrvexEngine::GameObject> chatPanel;
    ScriptRef<OrvexEngine::Transform> muckPoint;       // where a folded seat's cards fly
    ScriptRef<OrvexEngine::GameObject> cardBackPrefab; // the flying card, from the table pool
    double callAmount = 0.0;
    double minRaise = 0.0;
    double maxRaise = 0.0;
    double potTotal = 0.0;
    double betLevel = 0.0;
    bool ownAllIn = false;
    bool betLevelSet = false;
    bool firstBetPending = true;
    bool actedThisStreet = false;
    bool turnFlagReset = false;
    bool snapshotMode = false;
    bool effectsOn = false;
    bool musicOn = false;
    bool promptOption = false;
    bool handLive = false;
    bool handOver = false;
    ScriptRef<BubbleView> bubbleView;
    bool ownCardsShown = false;
    std::vector<ScriptRef<PotView>> potViews; // one per child of potViewsParent
    float handOverTime = 0.0f;
    int32_t autoTopUpOn = 0;
    int32_t shownSeat = 0;
    std::map<int32_t, double> potAmounts;
    // How high over its seat's centre a showdown's winner's two shown cards stand, by seat, as
    // the scene lays its seats out; with none given, by the seat's row (60, or 116 for the seats
    // from the seventh on).
    std::vector<float> winnerCardRises;
    // Counts the hands' settlements (a hand won, a pot's showdown) and resets: a pot whose
    // collection began before one is not shown (its chips were paid, or the next hand began,
    // while the collection waited).
    uint32_t potSettlements = 0;
    // Each pot's figure after its last collection, by pot index: a hand over before the chips
    // reach the pot writes it at once, so that the badge still on the felt reads the whole pot.
    std::map<int32_t, double> collectedPots;
    std::vector<ScriptRef<OrvexEngine::Texture2D>> handHistory; // newest first, at most five
    std::vector<ScriptRef<OrvexEngine::GameObject>> turnButtons; // fold, call, raise, as the scene gives them
    bool historyStarted = false;
    ScriptRef<OrientationSwitcher> orientationSwitcher;
    int32_t mySeat = -1;
    bool sitPending = false;
    bool chatPanelOpen = false;

private:
    int32_t m_ReplyToken = 0;
    int32_t m_MessageToken = 0;
    bool m_Listening = false;

public:

    // The command texts and their case numbers, built on first use and kept for the process.
    static const std::unordered_map<std::string, int32_t>& CommandTable();
    // How many times the command table was built (once per process).
    static int32_t CommandTableBuilds();

    // One extension reply: only the data-object format is the table's; data of another kind
    // is the invalid-cast error. The message kind, the event kind and the command each run
    // their handler when present, in that order.
    void OnExtensionResponse(const std::any& data, const std::string& format);

    // The buy-in values of a pending sit: a positive value becomes the local balance and opens
    // the buy-in panel with the seat and the room's limits.
    void ApplyBuyInValues(const LegacyDataObject& data);
    // The buy-in panel's record: the seat, the value, 20 big stakes, the room's buy-in value and
    // 10 big stakes.
    ScriptRef<struct BuyInRequest> BuyInArgsFor(double value) const;

    // The extension-reply and room-message listeners on the session's older client (added once).
    // A reply or message that fails ends there with one logged error line; what it changed stays.
    void AddServerListeners();
    void RemoveServerListeners();
    void OnDestroy() { RemoveServerListeners(); }
    // Room chat: at the local seat when the seated local player sent it, then at the seat of
    // the registered player of the sender's name.
    void OnRoomMessage(const std::string& message, const std::shared_ptr<LegacyUser>& sender, int32_t roomId);

    // ---- Start-up (TableControllerBStartup.cpp) ----
    // The engine's start: SetUp, then EnterTable (the listeners are on before the snapshot
    // request goes out).
    void Start();
    // The variant mark, the UI manager's table state, the listeners, the sound preferences, the
    // seat fitting and (outside remote-control mode) no keyboard navigation.
    void SetUp();
    // The seats past the room's seat count go (when the session trims them); language 5 takes
    // the smaller sit texts and title.
    void FitSeatsToRoom();
    // The registered players drawn at their seats, the pot views, the room's texts, the balance,
    // the snapshot request (with more than two players) and the join notice.
    void EnterTable();

    // ---- Requests (TableControllerBStartup.cpp) ----
    void SendCall();
    void SendFold();
    // The armed top-up: the first toggle that is on names the amount; one above the stack
    // switches the toggles off and sends nothing.
    void SendAutoTopUp();
    static void SendJoinNotice();

    // ---- Table reset and seat amounts (TableControllerBBets.cpp) ----
    // Clears the table for a new hand: the hand's values, every seat (free ones emptied), the
    // board, the players' fold marks, the pots and the pre-selections.
    void ResetTable();
    // The seat's bet counted up from the shown one (a bet of 0 hides it and returns its chips)
    // and its stack; the registered player of that seat keeps the stack.
    void ShowSeatBet(int32_t seatIndex, double bet, double stack);
    // The players' names back in their seats' name texts (undoing the action labels).
    void RestoreNameLabels();
    // Clears every seat's all-in mark; answers the seat count.
    int32_t ClearAllInMarks();
    // Every child of the parent that the table pool spawned goes back to it.
    static void DespawnPooledChildren(OrvexEngine::GameObject* parent);
    // An action's label in the seat's name text (the label start, the localised action
    // upper-cased, the end mark) at font size 35.
    static void WriteActionLabel(SeatView* seat, const char* labelStart, const char* key);
    // The most chips a seat's bet pile shows: the scene's bet places leave room for a blind's chip
    // and one raise's two, and every later throw of two chips would raise it 12 points more, into
    // a neighbour's bet or plate. The figure beside it says how much the bet is.
    static constexpr int32_t kBetPileChips = 3;
    // Room for a throw of two chips on the seat's pile: past kBetPileChips the oldest chips go
    // back to their pool and the rest settle down the pile, so the thrown ones land on its top at
    // the pile's full height, never above it.
    static void MakeRoomOnBetPile(SeatView* seat);
    // A bet's chips thrown to the seat's pile (MoveChipsTo), with room made for them first.
    static void ThrowBetChips(SeatView* seat, double stack);

    // ---- Timed steps (TableControllerBBets.cpp) ----
    // The own turn: waits until the betting state of the street has come, then answers with a
    // pre-selected action or shows the turn (OnTurn); the pre-selections go off.
    void OwnTurnCountdown(int32_t seatIndex, float seconds);
    ScriptCoroutine PreActionSequence(int32_t seatIndex, float seconds);
    // The own turn: the away answer when awayToggle is on; else the countdown, the action panel
    // and the prompt (all in, the call with its amount, or check), a vibration when asked, sound 9.
    void OnTurn(int32_t seatIndex, float seconds);
    // The own turn's prompt from the betting values as they stand (check, the call and its
    // amount, or all in).
    std::string TurnPrompt();
    // The folded seat's two cards flown from its card backs to the muck point, 0.1 s apart.
    void FoldCardsAway(int32_t seatIndex);
    ScriptCoroutine MuckCardsSequence(int32_t seatIndex);

    // ---- The player's controls (TableControllerBTurn.cpp) ----
    static void SendAwayAction();
    // A free seat sends the sit request; an occupied one opens the seated player's popup.
    void OnSeatTapped(int32_t seatIndex);
    void OpenRaisePanel();
    // The turn's fold, call and raise buttons back in view: at the turn, and when the raise
    // panel, which hides them while it lies in their place, is closed.
    void ShowTurnButtons();
    // The quick buttons: one press until the next turn, sent a frame later; none while the raise
    // panel is open.
    void OnFoldButton();
    void OnCallButton();
    ScriptCoroutine FoldNextFrameSequence();
    ScriptCoroutine CallNextFrameSequence();
    void ToggleChatPanel();
    void SendChatFromInput();
    static void SendChatText(const std::string& text);
    // The chat field's end of edit: its text goes through SendChatText only when the edit ended
    // with the submit key (the field's end of edit also comes with every loss of focus, which
    // sends nothing).
    void SubmitChatLine();
    void ToggleSound();
    void OpenSnapshots();
    void UpdateTopUpLabels();
    void OpenBuyIn();
    // The confirmations of the server's two notices (the top-up notice's and the action
    // notice's); true, as the message's callback answers.
    bool ClearTopUpToggles();
    bool CloseBuyInPanel();
    // A downloaded avatar for a seat (a missing result or texture is ignored).
    void OnAvatarLoaded(const AvatarDownload* result);
    static void LeaveToLobby();
    static void LeaveToLobby2() { LeaveToLobby(); }
    // Whether a raise is still open to the local player against the others at the table.
    bool CanRaise();
    // The delayed reset by name, 5 s later (the hand start cancels it).
    void ScheduleDelayedReset();
    void InvokeDelayedReset() { ResetTable(); }
    // After the delay, the panels close and the screen goes into the hand history (at most five,
    // newest first).
    void HistoryAfterHand(float delay);
    ScriptCoroutine HandSnapshotSequence(float delay);
    // The turn prompt's amount: thousands as the number and the thousands mark, else the rest.
    static std::string CallPromptAmount(double amount);
    // A card flown in world space in 0.4 s, then back to the table pool.
    static void FlyCardAndDespawn(OrvexEngine::GameObject* card, OrvexEngine::Vector3 target);

    // ---- Cards, board and pots (TableControllerBCards.cpp) ----
    // The library's face of the card, or null.
    OrvexEngine::GameObject* FindCardFace(int32_t rank, int32_t suit);
    // The board slot takes the card's face and is named and shown; a card without a face
    // leaves the slot as it is.
    void PlaceBoardCard(int32_t slot, const std::string& rankText, const std::string& suitText);
    void PlaceLaterBoardCard(const LegacyDataObject& data, int32_t stage, int32_t slot);
    // The dealer button under the seat, moved to the seat's dealer anchor in 0.25 s.
    void MoveDealerButton(int32_t seatIndex);
    // The pot view bound to the pot, else the free view at the pot's own index (bound to it);
    // null when that view holds another pot. An index past the views is the index error.
    PotView* BindPotView(int32_t pot);
    // The seats' bets collected into the pot, then its amount counted up.
    void AnimatePot(PotView* pot, double amount);
    void StartPotCollect(PotView* pot, double amount) { AnimatePot(pot, amount); }
    ScriptCoroutine CollectBetsSequence(ScriptRef<PotView> pot, double amount);
    // The chip stack moved in its parent's space in 1 s; its pooled chips go back on arrival.
    static void MoveStackAndClear(OrvexEngine::GameObject* stack, OrvexEngine::Vector3 target);

    // ---- The handlers, each with the reply's data object ----
    void OnTableSnapshot(const LegacyDataObject& data);
    void OnTopUpResult(const LegacyDataObject& data);
    void OnSeatEvent(const LegacyDataObject& data);
    void OnPlayerLeft(const LegacyDataObject& data);
    void OnBalance(const LegacyDataObject& data);
    void OnNewHand(const LegacyDataObject& data);
    void OnOwnCards(const LegacyDataObject& data);
    void OnPots(const LegacyDataObject& data);
    void OnFlop(const LegacyDataObject& data);
    void OnTurnCard(const LegacyDataObject& data);
    void OnRiverCard(const LegacyDataObject& data);
    void OnTopUpReady(const LegacyDataObject& data);
    void OnBetLevel(const LegacyDataObject& data);
    void OnSeatTurn(const LegacyDataObject& data);
    void OnPlayerBet(const LegacyDataObject& data);
    void OnSeatCharge(const LegacyDataObject& data);
    void OnActionLimits(const LegacyDataObject& data);
    void OnRaise(const LegacyDataObject& data);
    void OnFold(const LegacyDataObject& data);
    void OnCall(const LegacyDataObject& data);
    void OnAllIn(const LegacyDataObject& data);
    void OnHandWon(const LegacyDataObject& data);
    void OnShowdown(const LegacyDataObject& data);
    void OnRevealHands(const LegacyDataObject& data);
    void OnNotice(const LegacyDataObject& data);
};

// Reading a reply's values: a text (empty when absent), a flexible number (a text is converted,
// an empty one is 0) and an integer (a text parsed as int32, a number rounded half to even).
// A missing number is the null-value failure, a text that is no number the format error.
std::string ReplyText(const LegacyDataObject& data, const std::string& key);
double ReplyFlexibleNumber(const LegacyDataObject& data, const std::string& key);
int32_t ReplyInteger(const LegacyDataObject& data, const std::string& key);

// The seat of the list at a server's seat number; a number outside the list is the runtime's
// index error (the reply stops there).
SeatView* SeatAt(const std::vector<ScriptRef<SeatView>>& seats, int32_t number);
[[noreturn]] void RaiseIndexOutOfRange();

// A card's rank and suit texts as their enumerations (CardRank, CardSuit): a value's name or
// its number; the rank alias is read as its target. Another text is the argument error.
int32_t ParseCardRankText(const std::string& text);
int32_t ParseCardSuitText(const std::string& text);
// The card library's name of a face: the rank's name, the separator, the suit's name.
std::string CardFaceName(int32_t rank, int32_t suit);

void RegisterTableControllerBClass();
} // namespace Game
