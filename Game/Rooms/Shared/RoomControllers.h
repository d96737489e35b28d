// The room controllers: room controller 1 (its entry over either game-server client, its
// older-client reply handler, table operations, turn and card helpers, timed sequences, room
// snapshot and the player's input), and the class-wide settings and members of room 4 that the
// network layer, the UI framework and its card dealer read; rooms 2 and 3 are in their own
// headers, included here. Main thread.
#pragma once

#include "Game/Rooms/Room1/RoomController1Payloads.h"
#include "Game/Rooms/Room2/RoomController2.h"
#include "Game/Rooms/Room3/RoomController3.h"
#include "Game/Rooms/Room4/RoomController4.h"
#include "Game/Rooms/Room1/Room1CardDealer.h"
#include "Game/Tables/Shared/SeatView.h"
#include "Game/Tables/Shared/TableExits.h"
#include "Game/UIFramework/Components/BubbleView.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/Core/Singletons.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Animation/Animator.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Selectable.h"
#include "UI/Graphics/Text.h"

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class LegacyUser;
class ServerEvent;

namespace Game
{
struct Room1Snapshot;

// The first room's controller (a behaviour of its scene): hands that count up to 21 against a
// dealer seat, split, insurance and double down. Its older-client reply handler and table
// operations are in RoomController1.cpp, its entry, listeners and snapshot in
// RoomController1Lifecycle.cpp, the player's input in RoomController1Input.cpp; the landed names stand for the room's own: `seats` for
// its seat views, `DealerSeat` for the dealer seat index, `UseNewerClient` for the client
// switch, `HideAnimatorAfter` for the badge's closing sequence.
struct RoomController1 : SceneSingleton<RoomController1>
{
    static inline bool UseNewerClient = false;
    // The loaded room screen's chat display (message, sender: shown on the sender's seat); empty
    // while no room screen is loaded.
    static inline std::function<void(const std::string&, const std::string&)> ShowChat;
    // The dealer's seat (its hidden opening card).
    static inline int32_t DealerSeat = 3;
    // The server's seat positions 1 to 6 as the room's 1-based seat numbers. Position 4 is the
    // dealer's seat (number 4): the room snapshot takes the dealer's face-down card and amount at
    // that position.
    static inline int32_t SeatTable[6] = { 1, 6, 5, 4, 7, 8 };
    // The local player's bet in the current round.
    static inline double LocalBet = 0.0;

    std::vector<ScriptRef<SeatView>> seats;
    // Children: the card faces, named rank name, separator, suit name.
    ScriptRef<OrvexEngine::GameObject> cardFaces;
    ScriptRef<OrvexEngine::UI::Text> balanceText;
    ScriptRef<OrvexEngine::UI::Text> roundNumberText;
    ScriptRef<OrvexEngine::UI::Text> betTimerText; // its first child holds the caption
    ScriptRef<OrvexEngine::UI::Text> seatInfoText;
    ScriptRef<OrvexEngine::GameObject> actionPanel;
    ScriptRef<OrvexEngine::GameObject> bannerObject; // its named child holds the winner text
    ScriptRef<OrvexEngine::UI::Selectable> seatedButton;
    ScriptRef<OrvexEngine::UI::Selectable> twoCardButtonA;
    ScriptRef<OrvexEngine::UI::Selectable> twoCardButtonB;
    ScriptRef<OrvexEngine::UI::Selectable> insuranceButton;
    ScriptRef<OrvexEngine::UI::Selectable> splitButton;
    ScriptRef<Room1CardDealer> cardDealer;
    ScriptRef<OrvexEngine::GameObject> cardPrefab; // pooled for each dealt card
    ScriptRef<BubbleView> noticeBubble;
    ScriptRef<OrvexEngine::UI::Text> infoColumnTextA;
    ScriptRef<OrvexEngine::UI::Text> infoColumnTextB;
    ScriptRef<OrvexEngine::UI::Text> roomNameText;
    ScriptRef<OrvexEngine::UI::Text> minBetText;
    ScriptRef<OrvexEngine::UI::Text> maxBetText;
    ScriptRef<OrvexEngine::UI::Text> playerNameText;
    ScriptRef<OrvexEngine::Animator> menuAnimator;
    ScriptRef<OrvexEngine::UI::InputField> chatInput;    // the phone's chat field
    ScriptRef<OrvexEngine::UI::InputField> chatInputAlt; // the desktop's chat field
    ScriptRef<OrvexEngine::GameObject> extraPanel;       // shown for two game kinds
    ScriptRef<OrvexEngine::GameObject> effectsOnIcon;
    ScriptRef<OrvexEngine::GameObject> effectsOffIcon;
    ScriptRef<RoomDialog> roomDialog; // its transform also holds the dialog's named buttons
    bool effectsOn = false;
    bool musicOn = false;
    bool menuOpen = false;
    float snapshotDeadline = 0.0f;
    std::map<int32_t, int32_t> seatCardLookup;
    double dealerRoundTotal = 0.0;
    int32_t localSeat = -1;
    int32_t dealerUpCard = -1;
    bool bettingOpen = false;
    bool roundMarker = false;
    std::vector<int32_t> seatsWithCards;
    // The scene's identifier as the room's server knows it: set by whoever builds the scene (0
    // until then); the scene-id request reads it from the registered controller.
    int32_t sceneId = 0;

    // While the room is loaded, the chat lines the application flow receives reach its seats.
    void Awake();
    // Runs EnterRoom, which attaches the room to the client UseNewerClient selects.
    void Start();
    // Detaches every listener EnterRoom attached, closes the bet panel, forgets the snapshot.
    void OnDestroy();

    // ---- Lifecycle and the server's listeners ----
    // Builds the table when the scene starts: with the older client at once, with the newer
    // one once the room's snapshot has arrived (at most 15 s of fixed time).
    ScriptCoroutine EnterRoom();
    // The newer client's 21 message kinds in the login flow's reply table, and the user-left
    // listener on its facade; Unregister removes the same.
    void RegisterNewerClientHandlers();
    void UnregisterNewerClientHandlers();
    // The older client's room chat: shown on the sender's seat.
    void OnRoomMessage(const std::string& text, const std::shared_ptr<LegacyUser>& sender, int32_t roomId);
    // The newer client's user-left event: the local user leaving goes back to the exit scene.
    void OnUserLeftRoom(ServerEvent& event);
    void SendSeatRequest();
    // The snapshot time-out popup's close: the exit scene.
    static bool OnSnapshotTimeoutClosed();
    // The newer client's room snapshot applied: limits, players, amounts, cards, turn, round.
    void ApplyRoomSnapshot(const Room1Snapshot& snapshot);

    // ---- The player's input (the scene's buttons and fields) ----
    void RequestSeat(int32_t number);
    void SendActionA();
    void SendActionB();
    void SendActionC();
    void SendActionD();
    void SendActionE();
    void SendDoubleDown();
    void ToggleMenu();
    void SendChat();
    void SendChatAlt();
    void ToggleChatInputAlt();
    static void SendChatText(const std::string& text);
    void ToggleSound();
    // Routes the event system's selected button by its object name.
    void OnButtonClicked();
    // Waits the seconds, then sets the animator's closing trigger and hides its object.
    static ScriptCoroutine HideAnimatorAfter(ScriptRef<OrvexEngine::Animator> animator, float seconds);

    // ---- The older client's replies ----
    // One extension reply: JSON replies only; the command is matched exactly (letter case
    // included) and its payload read. A failure (a seat or list index outside the room's, a
    // missing payload or element) ends that command with one error line; what it did stays.
    void OnExtensionResponse(const std::any& data, const std::string& format);
    void HandleCommand(const std::string& command, const std::string& json);

    // ---- Seat numbers and errors ----
    static int32_t ToLocalSeat(int32_t serverSeat);
    static int32_t ToServerSeat(int32_t seat);
    static void ShowServerError(int32_t code);
    static bool AlwaysTrue() { return true; }

    // ---- Table operations (seat numbers 1-based) ----
    void SeatPlayer(const std::string& name, int32_t number, double chips);
    void ClearSeatOfPlayer(int32_t number);
    void StartBetTimer(int32_t seconds);
    void StopBetTimer(int32_t seconds);
    // Where a seat's bet and insurance chips fly (the seat view's local point): the first room's
    // seat offset table's point of the seat index (SeatOffsetTableC), the seat's own place for an
    // index without one.
    static OrvexEngine::Vector3 SeatChipTarget(int32_t seatIndex);
    void PlaceBet(int32_t number, int32_t amount);
    void DealInitialCards(int32_t dealerCard, int32_t turnNumber, const std::vector<int32_t>& first, const std::vector<int32_t>& second,
                          const std::vector<int32_t>& values);
    void RevealDealerCard(int32_t card, int32_t value);
    void AcknowledgeAction(int32_t number);
    void PassTurn(int32_t number) { SetTurn(number - 1, nullptr); }
    void StartNewRound(int32_t round);
    // A further card (hand 1: the second hand, splitting the seat's cards first when it is not
    // split yet), then the turn.
    void ShowDealtCard(int32_t number, int32_t card, int32_t value, int32_t splitCard, int32_t splitValue, int32_t hand, int32_t turnNumber);
    void DealCardLogged(int32_t number, int32_t card, int32_t value, int32_t turnNumber);
    void SplitHand(int32_t splitCard, int32_t card, int32_t number, int32_t splitValue, int32_t value);
    void ShowDoubleDown(int32_t number, int32_t turnNumber);
    void ShowInsurance(int32_t number, double amount);
    // Seat a against seat b: the local amount line, the result and the chips' way (to the dealer
    // when a is the dealer seat, from the dealer otherwise).
    void SettleSeat(int32_t a, int32_t b, int32_t c, int32_t d, int32_t dealerAmount, double newAmount);
    void ShowChatMessage(const std::string& message, const std::string& sender);
    // The balance the server holds for the account: the room's balance line counts to it and the
    // header shows it (the older client's balance command, the newer client's balance reply).
    void ShowBalance(double balance);
    void ShowNotice(const std::string& text);
    void ShowPendingNotice() { ShowNotice(GlobalSettings::roomNoticeText); }

    // ---- Turn and card helpers (seat indexes) ----
    // The turn to the seat: its highlight, and for the local player's own seat (not the dealer's)
    // the action panel with the buttons its cards allow; the cards offer a split on a pair.
    void SetTurn(int32_t seat, const CardDealtPayload* cards);
    // A pooled card with the card's face in the seat's hand; true when a face-up card was dealt.
    bool DealCardToSeat(int32_t card, int32_t seat, bool visible, bool firstHand);
    static bool HasPair(const std::vector<int32_t>& cards);
    // The seat's bet and chips counted to the new amounts (bet 0: the chips go back to the pool).
    void UpdateSeatStakes(int32_t seat, double bet, double chips);
    // Every seated player's name label from its seat's stored name (folded players keep theirs).
    void RefreshSeatNames();
    // A card's points: 1 for an ace, the rank + 1 clamped to 2 to 10 otherwise.
    static int32_t CardPoints(int32_t card);
    // The seat view of the index; the index error outside the list, the null-reference error for
    // a destroyed view.
    SeatView& SeatAtIndex(int32_t seat);
    // The badge shown and closed again 0.75 s later (a seat without it skips it).
    void ShowBadge(const ScriptRef<OrvexEngine::Animator>& badge);
    // The seat's result shown (hidden 3 s later), its bet node hidden, the dealer's chips thrown
    // towards the other seat.
    void SettleFromDealer(int32_t seat, int32_t towards, double amount);
    // Every pooled child of the parent back to the pool (hand cards renamed first).
    static void ReturnToPool(OrvexEngine::GameObject* parent, bool hand);

    // ---- Timed sequences ----
    ScriptCoroutine HideAfterDelay(ScriptRef<OrvexEngine::GameObject> object, bool countDealer);
    ScriptCoroutine ResetTable();
    // The winner banner's fade step: the banner's and the text's alpha; at 0.05 or below it goes.
    void FadeBanner(OrvexEngine::UI::Text* text, float value);

private:
    // EnterRoom's steps once the room is attached: the layout, the switches, the buttons, the
    // header texts and the registered players' seats (with their cards when the room's
    // settings hold them).
    void BuildEnteredTable();
    // One of the six actions: the older client's command text, the newer client's request kind,
    // whether the overlay is shown and the badge shown at once over the newer client.
    void SendAction(const char* command, int32_t kind, bool overlay, ScriptRef<OrvexEngine::Animator> SeatView::*badge);
    int32_t m_ReplyToken = 0;
    int32_t m_ChatToken = 0;
    bool m_Listening = false;
    bool m_NewerListening = false;
};

// The card tables' shared return flag, set by the tables' dialog before its table command: one
// flag with the banker table's leave-once-standing, so that every table whose dialog sent the
// command goes back to its lobby when the server gives its seat back.
struct CardTables
{
    static inline bool& ReturnToLobby = GlobalSettings::leaveAfterStandUp;
};

void RegisterRoomControllerClasses();
} // namespace Game
