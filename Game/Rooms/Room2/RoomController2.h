// The second room (a persistent singleton): four seats, seat 3 the banker's, every player dealt
// thirteen cards that he arranges into three rows (five, five and three) on the arrange panel;
// the rows are revealed with their hand categories and each seat settles with the banker, chips
// flying between the two; players may also make side bets with each other. The controller
// follows the older client's JSON replies (RoomController2.cpp), starts, sends its requests and
// runs its timed sequences (RoomController2Sequences.cpp); the seat view and the arrange panel
// are ArrangeSeatView.cpp and CardArrangePanel.cpp. docs/game-room-two.md maps the names. Main
// thread.
#pragma once

#include "Game/Components/OrientationSwitcher.h"
#include "Game/Helpers/AmountSendPanel.h"
#include "Game/Rooms/Shared/RoomFamily.h"
#include "Game/UIFramework/Components/AmountConfirmDialog.h"
#include "Game/UIFramework/Components/BubbleView.h"
#include "Game/UIFramework/Core/Singletons.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Animation/Animator.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Selectable.h"
#include "UI/Controls/Toggle.h"
#include "UI/Graphics/Image.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Graphics/Text.h"

#include <any>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class LegacyUser;

namespace Game
{
struct ArrangeDealPayload;
struct HandsRevealedPayload;

// A seat of the second room: the player, three card rows with a category label each, the status
// and result, the bet and its chips, the chat bubble and the side bets with two other seats.
struct ArrangeSeatView : OrvexEngine::MonoBehaviour
{
    std::string playerName;
    bool inRound = false;
    // The seat's two round flags; the table's reset clears them.
    bool roundFlagA = false;
    bool roundFlagB = false;
    int32_t seatIndex = 0;
    ScriptRef<OrvexEngine::UI::Text> nameText;
    ScriptRef<OrvexEngine::UI::Text> amountText;
    ScriptRef<OrvexEngine::UI::Text> resultText; // its parent: the result plate (image, animator)
    ScriptRef<OrvexEngine::UI::Text> bubbleText;
    ScriptRef<OrvexEngine::UI::Text> rowLabel1; // each label's parent: an image and an animator
    ScriptRef<OrvexEngine::UI::Text> rowLabel2;
    ScriptRef<OrvexEngine::UI::Text> rowLabel3;
    ScriptRef<OrvexEngine::UI::Text> statusText;
    ScriptRef<OrvexEngine::UI::RawImage> avatarImage; // may be missing
    ScriptRef<OrvexEngine::UI::RawImage> defaultAvatarImage;
    ScriptRef<OrvexEngine::UI::Image> bubble;
    ScriptRef<OrvexEngine::GameObject> emptySeatObject;
    ScriptRef<OrvexEngine::GameObject> occupiedObject;
    ScriptRef<OrvexEngine::GameObject> extraObject; // may be missing
    ScriptRef<OrvexEngine::GameObject> betObject;   // its first child's first child: the bet text
    ScriptRef<OrvexEngine::GameObject> chipContainer;
    ScriptRef<OrvexEngine::GameObject> chipPrefab;
    ScriptRef<OrvexEngine::GameObject> chipFaces; // three children: the chip looks
    ScriptRef<OrvexEngine::GameObject> cardsShownObject;
    ScriptRef<OrvexEngine::GameObject> rowCards1; // 5 slots
    ScriptRef<OrvexEngine::GameObject> rowCards2; // 5 slots
    ScriptRef<OrvexEngine::GameObject> rowCards3; // 3 slots
    ScriptRef<OrvexEngine::GameObject> sideBetPanel;
    ScriptRef<OrvexEngine::GameObject> sideBetArea;
    // The side-bet offers (the amount panel: own seat = PartyIdA, other seat = PartyIdB) and the
    // side bets with another seat (the amount dialog: pair id = Choice, amount = Amount).
    ScriptRef<AmountSendPanel> sideBetOffer1;
    ScriptRef<AmountSendPanel> sideBetOffer2;
    ScriptRef<AmountConfirmDialog> sideBetSlot1;
    ScriptRef<AmountConfirmDialog> sideBetSlot2;

    // Free again: texts and name empty, default avatar, the free-seat marker, no bet, status,
    // extra object or chips.
    void ResetSeat();
    // Both offers and both side bets back to their unset, hidden state.
    void ResetSideBets();
    void ShowSideBet(AmountConfirmDialog* slot, const std::string& otherName, double amount);
    // The bubble rises and fades in, fades out 5 s later over 2 s; a new message restarts it.
    void ShowChatBubble(const std::string& text);
    void SetBubbleColour(OrvexEngine::Color colour);
    void SetBubbleAlpha(float alpha);
    void HideBubble();
    void StopAndHideBubble();
    // The banker seat alone throws five chips towards the local point.
    void StartMoveFrom(float x, float y, float z);
    // This seat's chips fly to the local point, last first; the bet hides when none is left.
    void StartMoveTo(float x, float y, float z);
    // Five chips (three when n is 0) pile up at the local offset.
    void StartChipTween(int32_t n, float x, float y, float z);
    // The tween kit's arrival calls: a thrown chip goes, a piled chip takes its height.
    void DestroyChip(OrvexEngine::GameObject* chip);
    void PlaceChipOnPile(ScriptObject* arguments);

    ScriptCoroutine ChipThrow(float x, float y);
    ScriptCoroutine ChipPile(int32_t manyChips, OrvexEngine::Vector3 target);
    ScriptCoroutine ChipCollect(float x, float y);

private:
    ScriptRef<OrvexEngine::GameObject> SpawnChip(bool jitter);
};

// The arrange panel: the local player's thirteen cards, placed one by one into thirteen slots
// (0-4 the first row, 5-9 the second, 10-12 the third); sent whenever the last slot fills and on
// submission.
struct CardArrangePanel : OrvexEngine::MonoBehaviour
{
    // Where opening lays the hand's cards in their row: the first's x, and the step between two.
    static constexpr float kHandFirstX = -1018.0f;
    static constexpr float kHandStep = 160.0f;
    ScriptRef<OrvexEngine::UI::Image> slotImage;
    ScriptRef<OrvexEngine::UI::Image> selectedSlotImage;
    std::vector<ScriptRef<OrvexEngine::UI::Image>> handCards; // 13
    std::vector<ScriptRef<OrvexEngine::UI::Image>> slots;     // 13
    ScriptRef<OrvexEngine::UI::Selectable> submitButton;
    ScriptRef<OrvexEngine::UI::Text> timerText;
    ScriptRef<OrvexEngine::GameObject> cardFaces;
    std::map<int32_t, ScriptRef<OrvexEngine::UI::Image>> cardsByValue;
    std::vector<int32_t> handValues;
    std::vector<std::pair<int32_t, int32_t>> slotEntries; // (hand index, card); (-1, -1) empty
    int32_t rankOrder[13] = {};
    int32_t suitOrder[13] = {};
    bool sortByRank = false;
    bool sortBySuit = false;
    int32_t selectedSlot = 0;

    // Thirteen cards exactly (another count raises the index error before anything changes).
    void SetCards(const std::vector<int32_t>& cards);
    void OnEnable();
    void SetTimerText(int32_t seconds);
    void SetCardSprite(OrvexEngine::UI::Image* target, int32_t card);
    void PlaceCard(int32_t handIndex);
    void SelectSlot(int32_t slotIndex);
    void ResetSlots();
    void SortByRank();
    void SortBySuit();
    void Submit();
    void SendArrangement();
    // The scene's card and slot buttons pass their index as text.
    void PlaceCardText(ScriptString* index);
    void SelectSlotText(ScriptString* index);

private:
    void ShowSlot(int32_t slot, bool selected);
    void ReapplySort();
};

struct RoomController2 : PersistentSingleton<RoomController2>
{
    // The seats of the room (2, 3 or 4), set by the room entry before the scene loads.
    static inline int32_t TableSize = 0;
    static void SetTableSize(int32_t size) { TableSize = size; }
    static int32_t GetSeatCount() { return TableSize; }
    // The side-bet buttons play the click sound; off while the controller presses them itself.
    static inline bool ConfirmClickSound = false;
    // Set when the player leaves from the exit dialog: the room is left once the server confirms
    // the stand-up.
    static inline bool ReturnToLobby = false;
    static inline int32_t DealerSeatIndex = 3;
    // The local player's bet in the current round (0 at the room's start).
    static inline double LocalBet = 0.0;

    std::vector<ScriptRef<ArrangeSeatView>> seatViews;
    ScriptRef<OrvexEngine::UI::Text> roomNameText;
    ScriptRef<OrvexEngine::UI::Text> roundNumberText;
    ScriptRef<OrvexEngine::UI::Text> betTimerText;
    ScriptRef<OrvexEngine::UI::Text> playerNameText;
    ScriptRef<OrvexEngine::UI::Text> seatInfoText;
    ScriptRef<OrvexEngine::UI::InputField> chatInput;
    ScriptRef<OrvexEngine::UI::InputField> chatInputAlt;
    ScriptRef<OrvexEngine::UI::Image> cardBackImage;
    ScriptRef<OrvexEngine::UI::Image> emptyCardImage;
    ScriptRef<OrvexEngine::GameObject> handIndicator;
    ScriptRef<OrvexEngine::GameObject> cardFaces; // children named rank name, separator, suit name
    ScriptRef<OrvexEngine::GameObject> effectsOnIcon;
    ScriptRef<OrvexEngine::GameObject> effectsOffIcon;
    ScriptRef<OrvexEngine::GameObject> gameKindBadge;
    ScriptRef<OrvexEngine::Animator> dealAnimator;
    ScriptRef<OrvexEngine::Component> navigationRoot;
    ScriptRef<CardArrangePanel> arrangePanel;
    ScriptRef<OrvexEngine::UI::Toggle> autoToggle;
    ScriptRef<BubbleView> noticeBubble;
    double dealerRoundTotal = 0.0;
    bool effectsOn = false;
    bool musicOn = false;
    int32_t localSeat = -1;
    std::vector<ScriptRef<OrvexEngine::Texture2D>> resultSnapshots; // newest first, at most 5
    bool snapshotTaken = false;
    // The round's state: cleared (false, -1) by the table's reset; the round reset command sets
    // the state to -1 too. The card cache is emptied with every table reset.
    bool roundActive = false;
    int32_t roundState = -1;
    std::map<int32_t, ScriptRef<OrvexEngine::Sprite>> cardCache;
    ScriptRef<OrientationSwitcher> orientationSwitcher;

    // ---- Lifecycle and requests (RoomController2.cpp) ----
    void Start();
    void OnDestroy();
    // The registered players back on their seats, the header texts, the notice request.
    void RestoreSeats();
    static void RequestRoomNotice();
    void SendStandUp();
    void OnRoomMessage(const std::string& text, const std::shared_ptr<LegacyUser>& sender, int32_t roomId);

    // One extension reply: JSON replies only; the command matched exactly, in the fixed order,
    // and its payload read. A seat outside the room's, a list shorter than an index, a missing
    // payload or data that is no JSON object ends that command with one error line; the steps
    // before it stay.
    void OnExtensionResponse(const std::any& data, const std::string& format);
    void HandleCommand(const std::string& command, const std::string& json);

    // ---- Display operations ----
    // The card's face on the seat's slot of position b; false for the banker's hidden face or a
    // missing slot.
    bool ShowCard(int32_t card, int32_t seat, int32_t b);
    void ShowSeatWin(int32_t seat, double win, double newAmount);
    void RestoreSeatNames();
    void ShowHandIndicator(int32_t seat);
    // The localised name of a row's hand category code; empty for an unknown code.
    static std::string GetHandCategoryName(const std::string& code);
    // The code's number 0 to 10, -1 for an unknown code.
    static int32_t HandCategoryNumber(const std::string& code);

    // ---- The player's actions (RoomController2Sequences.cpp) ----
    void RequestSeat(int32_t seat);
    void SendChat();
    void SendChatAlt();
    static void SendChatText(const std::string& text);
    void ToggleSound();
    void ToggleChatInputAlt();
    void OnAutoToggleChanged();
    void OpenResultHistory();

    // ---- Timed sequences (RoomController2Sequences.cpp) ----
    ScriptCoroutine ResetTable();
    ScriptCoroutine HideAfterDelay(ScriptRef<OrvexEngine::GameObject> object, bool addToBanker);
    ScriptCoroutine ShowSeatResult(int32_t seat, double amount);
    ScriptCoroutine OpenBets(std::vector<double> amounts, std::vector<std::string> names);
    // The two read the payload's lists at their own steps (the hand after its wait, a seat's
    // amounts after its rows): a list too short ends the sequence there, with what it showed.
    ScriptCoroutine DealLocalHand(ScriptRef<ArrangeDealPayload> payload);
    ScriptCoroutine RevealSeatHand(ScriptRef<HandsRevealedPayload> payload, int32_t seat);
    ScriptCoroutine CaptureResultAfter(float seconds);
    static ScriptCoroutine TriggerAndHideAfter(ScriptRef<OrvexEngine::Animator> animator, float seconds);
    // Runs TriggerAndHideAfter on the room: the animator's hide trigger fires and its object goes
    // once the seconds have passed on the game's clock.
    void StartAnimatorHide(ScriptRef<OrvexEngine::Animator> animator, float seconds);
    // Keeps a captured result (newest first, at most 5); none leaves the list as it is.
    void KeepSnapshot(OrvexEngine::Texture2D* texture);

    // The seat view of the index: the index error outside the list, the null-reference error for
    // a destroyed view.
    ArrangeSeatView& SeatAt(int32_t seat);

private:
    void SeatTaken(int32_t number, double amount, const std::string& name);
    void SeatLeft(int32_t number);
    void RoundReset(const std::vector<std::string>& names, const std::vector<double>& amounts);
    void BetPlaced(int32_t number, const std::vector<double>& amounts);
    void SideBetAccepted(int32_t pair, double amount);
    void SideBetOffered(int32_t first, int32_t second, double amount);
    void LeaveToExitScene();
    roomfamily::RoomListeners m_Listeners;
};

// Where a seat's bet chips start: beside the seat's bet pill (kRoom2ChipPileAt) for seats 0 to
// 3, the origin for any other.
OrvexEngine::Vector3 ArrangeChipTarget(int32_t seat);

void RegisterRoomController2Classes(ScriptImage* image, ScriptClass* behaviour);
} // namespace Game
