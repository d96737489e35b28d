// RoomController5, the fifth room's table screen: a persistent singleton behaviour that reads the
// older game server's table commands and drives the seats, the action bar and its pre-action
// toggles, the round and turn flow, the chip and card animations, the table menu, the chat, the
// sound button and the screen-capture history. Everything runs on the main thread; coroutines
// run on the controller.
//
// Source files by concern: RoomController5.cpp (fields, start-up, the server-command handler),
// RoomController5Actions.cpp (action bar, action commands, rounds, turns, seat touches, avatars),
// RoomController5Animations.cpp (pooled chips and cards, the banner fade),
// RoomController5Extras.cpp (menu, chat, sound, captures).
#pragma once

#include "Game/Tables/Shared/BetPanel.h"
#include "Game/Tables/Shared/PotView.h"
#include "Game/Tables/Shared/SeatView.h"
#include "Game/UIFramework/Components/GalleryView.h"
#include "Game/UIFramework/Core/Singletons.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Animation/Animator.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Selectable.h"
#include "UI/Controls/Toggle.h"
#include "UI/Core/Graphic.h"
#include "UI/Graphics/Text.h"

#include <any>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Game
{
struct BubbleView;
struct Room5DealEffect;

// The buy-in panel's argument: the seat and the four amounts it shows.
struct BuyInRequest : ScriptObject
{
    double balance;
    double first;
    double second;
    double third;
    int32_t seat;

    static ScriptRef<BuyInRequest> New(int32_t seat, double balance, double first, double second, double third);
};

// The top-up panel's argument: the balance, the stack at the table, the upper amount, the room's
// buy-in value, the lower amount, and the seat.
struct BuyInLimitsArgs : ScriptObject
{
    double balance;
    double stack;
    double upper;
    double roomValue;
    double lower;
    int32_t seat;

    static ScriptRef<BuyInLimitsArgs> New(double balance, double stack, double upper, double roomValue, double lower, int32_t seat);
};

// An avatar download's answer: the seat it is for and the picture (null when it failed).
struct AvatarDownload
{
    int32_t seat = -1;
    ScriptRef<OrvexEngine::Texture> texture;
};

// A seat's five action badges (objects whose animator plays the badge) and whether a player holds
// the seat: the fifth room's own parts of a seat, kept beside the shared seat views by index.
struct Room5SeatBadges
{
    ScriptRef<OrvexEngine::GameObject> bet;
    ScriptRef<OrvexEngine::GameObject> call;
    ScriptRef<OrvexEngine::GameObject> check;
    ScriptRef<OrvexEngine::GameObject> fold;
    ScriptRef<OrvexEngine::GameObject> allIn;
    bool occupied = false;
};

struct RoomController5 : PersistentSingleton<RoomController5>
{
    std::vector<ScriptRef<SeatView>> seats;
    int32_t chosenSeat = -1;
    double callAmount = 0.0;
    double minRaise = 0.0;
    double maxRaise = 0.0;
    bool firstDecision = true;
    bool roundFlagA = false;
    bool roundFlagB = false;
    bool roundFlagC = false;
    bool captureTaken = false;
    bool vibrationEnabled = false;
    bool soundEnabled = false;
    bool musicEnabled = false;
    bool menuOpen = false;
    ScriptRef<OrvexEngine::GameObject> actionPanel;
    ScriptRef<OrvexEngine::GameObject> preActionPanel;
    ScriptRef<OrvexEngine::UI::Selectable> raiseSelectable;
    ScriptRef<OrvexEngine::UI::Selectable> otherSelectable;
    ScriptRef<OrvexEngine::UI::Selectable> foldSelectable;
    ScriptRef<OrvexEngine::UI::Selectable> checkCallSelectable;
    ScriptRef<OrvexEngine::UI::Text> callLabel;
    ScriptRef<BetPanel> betPanel;
    ScriptRef<OrvexEngine::Animator> foldAnimator;
    ScriptRef<OrvexEngine::Animator> raiseAnimator;
    ScriptRef<OrvexEngine::Animator> checkCallAnimator;
    ScriptRef<OrvexEngine::Animator> menuAnimator;
    ScriptRef<OrvexEngine::UI::Toggle> checkOrFoldToggle;
    ScriptRef<OrvexEngine::UI::Toggle> checkToggle;
    ScriptRef<OrvexEngine::UI::Toggle> callToggle;
    ScriptRef<OrvexEngine::UI::InputField> chatInput;
    ScriptRef<OrvexEngine::UI::InputField> desktopChatInput;
    ScriptRef<OrvexEngine::GameObject> soundOnIcon;
    ScriptRef<OrvexEngine::GameObject> soundOffIcon;
    std::vector<ScriptRef<PotView>> potViews;
    ScriptRef<OrvexEngine::Component> roundObjectA;
    ScriptRef<OrvexEngine::Component> roundObjectB;
    ScriptRef<OrvexEngine::GameObject> roundObjectC;
    std::map<int32_t, std::string> roundMap;
    std::vector<ScriptRef<OrvexEngine::Texture2D>> captures; // newest first, at most 5
    ScriptRef<OrvexEngine::Transform> cardPrefab;
    ScriptRef<OrvexEngine::Transform> chipPrefab;
    ScriptRef<OrvexEngine::GameObject> dealerPoint;
    ScriptRef<OrvexEngine::UI::Graphic> resultBanner;
    ScriptRef<OrvexEngine::UI::Text> resultText;
    // ---- The table's opening (RoomController5Lifecycle.cpp) ----
    ScriptRef<OrvexEngine::Component> gameKindObject;         // shown for game kinds 14 and 17
    ScriptRef<OrvexEngine::GameObject> potContainer;          // its children carry the pot views
    ScriptRef<OrvexEngine::UI::Text> legendText;
    ScriptRef<OrvexEngine::UI::Text> captionText;
    ScriptRef<OrvexEngine::UI::Text> roomCaptionText;

    // ---- What the server's replies drive (RoomController5Replies.cpp) ----
    std::vector<Room5SeatBadges> seatBadges;                  // by seat index; a seat without one has no badges
    ScriptRef<OrvexEngine::UI::Text> balanceText;
    ScriptRef<OrvexEngine::UI::Text> localBetText;
    ScriptRef<OrvexEngine::UI::Text> roundNumberText;
    ScriptRef<OrvexEngine::Component> actionGroups[3];        // their children go at the showdown
    ScriptRef<OrvexEngine::GameObject> turnControls;
    ScriptRef<OrvexEngine::GameObject> cardSprites;           // children named by the card faces' names
    ScriptRef<Room5DealEffect> dealAnimation;
    ScriptRef<OrvexEngine::Component> navigationRoot;         // holds the button selected after standing up
    ScriptRef<BubbleView> messageBubble;
    double minimumBet = 0.0;
    double lastBet = 0.0;
    bool roundStarting = false;
    // Counts the hands paid out (showdowns) and the table's resets: a bets' collection started
    // before one lands on a hand that is over and leaves its pot hidden (shown, its figure read
    // as chips still on the felt beside the winner's stack that holds them).
    uint32_t handsEnded = 0;

    // ---- Start-up and the server's commands (RoomController5.cpp) ----
    // Shows the game-kind object, switches the shared header to the room's layout, listens to the
    // session's older client, loads the preference flags with the sound button's look, trims the
    // seats, keeps the arrow keys off the controls outside navigation mode, and restores the table.
    void Start();
    void OnDestroy();
    // One extension reply of the older client: the JSON format only; its command picks the
    // step, its text fills that command's payload. A failing step ends the reply with one logged
    // error (the steps before it stay done).
    void HandleExtensionResponse(const std::any& data, const std::string& format);
    void HandleReply(const std::string& command, const std::string& json);
    // Hides the action panel; on a keyboard, moves the selection off a hidden action button.
    void HideActionPanel();

    // ---- Table helpers (RoomController5Replies.cpp) ----
    // The seat's bet node and stack count to the amounts (a bet of 0 hides the node and returns
    // its chips); the player at that seat keeps the stack.
    void UpdateSeatBet(int32_t seatIndex, double bet, double stack);
    // The local player's bet note: "Your bet: <bet>" while the bet is above 0, hidden otherwise.
    void ShowLocalBet(double bet);
    // The players' names back on their seats after the action labels, folded players' aside.
    void RestoreSeatNames();
    void StartTableReset();
    void StartFoldEffect(int32_t seatIndex);
    void StartShowdownCapture(float delay);
    void StartCollectIntoPot(PotView* pot, double amount, float delay);

    // ---- Lifecycle requests (RoomController5Lifecycle.cpp) ----
    bool autoActionSet = false; // the last SendAutoAction found a toggle on
    // Seats past the joined room's user limit are destroyed (no room or no limit: all stay).
    void TrimSeats();
    // The table from the room state and the player registry: the pots from the pot container,
    // the pots already on the table collected into them, the minimum bet and the raise's top,
    // the legend and captions, the other players on their seats with their action labels, card
    // backs and pictures; then the balance, the room's caption, and the room notice's request.
    // Without a room state the pots, limits, legend and caption stay, and no card backs show.
    void RestoreTable();
    // The room state's turn seconds (14 without a room state).
    float TurnSeconds() const;
    void RequestRoomNotice();
    // The pre-selected action of the first toggle that is on (1 to 3; 0 none); a toggle whose
    // amount is above the local stack switches all three off and sends 0.
    void SendAutoAction();
    // A room message on the seat of its sender: the local seated player's, or a registered one's.
    void OnRoomMessage(const std::string& message, const std::string& senderName, int32_t roomId);

    // ---- Action bar and action commands ----
    void ShowActions(int32_t seat, float seconds);
    bool CanRaise();
    ScriptCoroutine ApplyPreAction(int32_t seat, float seconds);
    void SendCheck();
    void SendCall();
    void SendExtraAction();
    void SendFold();
    void OnRaiseClicked();
    void OnFoldClicked();
    void OnCheckCallClicked();
    ScriptCoroutine FoldNextFrame();
    ScriptCoroutine CheckOrCallNextFrame();

    // ---- Rounds, turns, seats, avatars ----
    ScriptCoroutine ResetRound();
    ScriptCoroutine StartTurn(int32_t player, float delay);
    void OnSeatClicked(int32_t seat);
    void OnSeatOptionClicked();
    void OnAvatarLoaded(const AvatarDownload* download);
    // The closure an arriving player's download answers through, bound to the seat.
    std::function<void(OrvexEngine::Texture*)> ApplySeatAvatar(int32_t seat);
    // The answer of a download tagged with the seat: the download's result through OnAvatarLoaded.
    std::function<void(OrvexEngine::Texture*)> TaggedAvatarArrival(int32_t seat);
    // A seated player's picture from the address, handed to arrival (TaggedAvatarArrival for the
    // players the table knows when it opens, ApplySeatAvatar for a player who sits down later).
    void DownloadSeatAvatar(int32_t seat, const std::string& address, std::function<void(OrvexEngine::Texture*)> arrival);

    // ---- Chips, cards and the banner ----
    // The fifth room's seat offset table's point of the seat index (SeatOffsetTableH); (0, 0, 0)
    // for an index without one. In this layout it lies past the screen's edges from most seats.
    static OrvexEngine::Vector3 ChipTargetForSeat(int32_t seatIndex);
    // Where a seat's bet chips rest (their stack's local point: its bet spot beside the bet's
    // figure), and the offset the pot's collection takes off the pot's place in the stack's parent.
    static OrvexEngine::Vector3 ChipRestForSeat(int32_t seatIndex);
    ScriptCoroutine CollectBets(float delay, ScriptRef<PotView> pot, double amount);
    ScriptCoroutine MuckCards(int32_t seat);
    static GameKits::TweenHandle SlideStack(OrvexEngine::GameObject* object, OrvexEngine::Vector3 target);
    static GameKits::TweenHandle MoveAndReturn(OrvexEngine::GameObject* object, OrvexEngine::Vector3 target);
    static void ClearStack(OrvexEngine::GameObject* object);
    // Despawns the children the table pool spawned; any other child stays as it is.
    static void ReturnSpawnedChips(OrvexEngine::GameObject* object);
    // Shows the banner with the text at full opacity; the panels' fade (TweenPanel) hides it
    // after four seconds, within one.
    void ShowBanner(const std::string& text);
    // The fade's step: the banner's and the text's alpha; at 0.05 or below the banner goes.
    void FadeBannerStep(float alpha);

    // ---- Menu, chat, sound, captures ----
    void ToggleMenu();
    void SendChat();
    void SubmitChat();
    static void SendChatText(const std::string& text);
    void ToggleSound();
    void OpenCaptures();
    ScriptCoroutine CaptureAfterDelay(float delay);
    void StoreCapture(OrvexEngine::Texture2D* texture);

private:
    int32_t m_ReplyToken = 0;
    int32_t m_ChatToken = 0;
    bool m_Listening = false;
    void SendAction(const char* command);
    void Animate(OrvexEngine::Animator* animator);
};

// The platform id the chat paths test (the engine's running platform; tests set it).
int32_t RunningPlatform();
void SetRunningPlatformForTests(int32_t platform); // -1: the engine's again

// An action label: the prefix, the key's localised text upper-cased, the labels' suffix.
std::string Room5ActionLabel(const char* prefix, const char* key);

void RegisterRoomController5Classes();
} // namespace Game
