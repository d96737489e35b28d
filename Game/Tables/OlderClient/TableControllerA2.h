// TableControllerA2, the hold'em table of the older server (six seats, two own cards, five board
// cards, several pots) fed with data-object replies: a persistent singleton behaviour that, while
// the table scene is shown, turns each extension reply of the session's older client into changes
// of its seats, players, chips, cards and texts, and sends the table-state request when it joins
// a running hand. The server runs the game; the table changes only when its replies come.
// Main thread.
//
// Source files: TableControllerA2.cpp (life cycle, the room texts, the reply dispatch and the
// balance prompt), TableControllerA2Seats.cpp (taking and leaving seats, new hands, the table
// state and the jackpot). Field names and the shared seat's names: docs/game-table-a2.md.
#pragma once

#include "Game/Tables/Shared/BetPanel.h"
#include "Game/Tables/Shared/PotView.h"
#include "Game/Rooms/Room5/RoomController5.h"
#include "Game/Tables/Shared/SeatView.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/Core/Singletons.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Controls/Toggle.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class LegacyDataObject;
class LegacyUser;

namespace OrvexEngine
{
struct Animator;
namespace UI
{
struct InputField;
struct RawImage;
} // namespace UI
} // namespace OrvexEngine

namespace mediaplayer
{
struct MediaPlayer;
}

namespace Game
{
struct TableControllerA2 : PersistentSingleton<TableControllerA2>
{
    // ---- Scene references ----
    ScriptRef<mediaplayer::MediaPlayer> mediaPlayer;
    std::vector<ScriptRef<SeatView>> seatViews; // index = the 0-based seat number of the replies
    ScriptRef<OrvexEngine::UI::Text> jackpotText;
    ScriptRef<OrvexEngine::UI::Text> callButtonLabel;
    ScriptRef<OrvexEngine::UI::Text> roomTitleText;
    ScriptRef<OrvexEngine::UI::Text> infoText;
    ScriptRef<OrvexEngine::UI::Text> resultText;
    ScriptRef<OrvexEngine::UI::Text> stakesText;
    ScriptRef<OrvexEngine::UI::Text> roundText;
    ScriptRef<OrvexEngine::UI::Toggle> autoOption1Toggle;
    ScriptRef<OrvexEngine::UI::Toggle> autoOption2Toggle;
    ScriptRef<OrvexEngine::UI::Toggle> autoOption3Toggle;
    ScriptRef<OrvexEngine::UI::Toggle> buyInOption1Toggle;
    ScriptRef<OrvexEngine::UI::Toggle> buyInOption2Toggle;
    ScriptRef<OrvexEngine::UI::Toggle> buyInOption3Toggle;
    ScriptRef<OrvexEngine::UI::Toggle> autoActionToggle;
    ScriptRef<OrvexEngine::UI::Image> ownTurnFrame;
    ScriptRef<OrvexEngine::UI::Image> idleFrame;
    ScriptRef<OrvexEngine::Sprite> otherTurnFrame;
    ScriptRef<OrvexEngine::Component> raiseControl;
    ScriptRef<OrvexEngine::GameObject> actionPanel;
    ScriptRef<OrvexEngine::GameObject> preActionPanel;
    ScriptRef<OrvexEngine::GameObject> buyInPanel;
    ScriptRef<OrvexEngine::GameObject> seatedPanel;
    ScriptRef<OrvexEngine::GameObject> cardSprites;
    ScriptRef<OrvexEngine::GameObject> boardCards;
    ScriptRef<OrvexEngine::GameObject> potArea;
    ScriptRef<OrvexEngine::GameObject> handNamePanel;
    ScriptRef<OrvexEngine::GameObject> jackpotWinPanel;
    ScriptRef<OrvexEngine::GameObject> collectEffect;
    ScriptRef<OrvexEngine::Component> dealerButton;
    ScriptRef<OrvexEngine::GameObject> soundOnIcon;
    ScriptRef<OrvexEngine::GameObject> soundOffIcon;
    ScriptRef<OrvexEngine::GameObject> kindBadge;
    ScriptRef<BetPanel> betPanel;
    // The media's surface and frame, its switch's caption and the caption's holder.
    ScriptRef<OrvexEngine::UI::RawImage> mediaImage;
    ScriptRef<OrvexEngine::GameObject> mediaFrame;
    ScriptRef<OrvexEngine::UI::Text> mediaLabel;
    ScriptRef<OrvexEngine::Component> mediaLabelHolder;
    // The top-up's message above the own seat, the table menu, the chat line, the own seat's
    // action mark, the card back thrown to the muck and the muck's place, the menu's root.
    ScriptRef<OrvexEngine::UI::Text> chargeText;
    ScriptRef<OrvexEngine::Animator> menuAnimator;
    ScriptRef<OrvexEngine::UI::InputField> chatInput;
    ScriptRef<OrvexEngine::UI::Image> actionMarker;
    ScriptRef<OrvexEngine::GameObject> cardBackPrefab;
    ScriptRef<OrvexEngine::GameObject> muckPoint;
    ScriptRef<OrvexEngine::Component> menuRoot;
    // Each seat's turn frame (index = seat number): the acting seat's frame shows its turn's look.
    std::vector<ScriptRef<OrvexEngine::UI::Image>> seatFrames;

    // ---- Per-hand and per-table state ----
    double currentBet = 0.0;
    double minRaise = 0.0;
    double maxRaise = 0.0;
    double potTotal = 0.0;
    double requiredAmount = 0.0;
    bool allInSeen = false;
    bool ownAllIn = false;
    bool requiredAmountSet = false;
    bool firstActionPending = true;
    bool betInfoChanged = false;
    bool turnReset = false;
    bool handRunning = false;
    bool soundOn = false;
    bool musicOn = false;
    bool vibrationOn = false;
    bool handIdle = false;
    bool handEnded = false;
    // Counts the hands' settlements and resets: a pot's count-up that began before one does not
    // show that pot (its chips were paid, or the next hand began, while it waited).
    uint32_t potSettlements = 0;
    bool mediaOn = true;
    bool mediaStartPending = false; // the stream's next frame is its start
    bool menuOpen = false;
    double topBuyIn = 0.0;   // the table's top buy-in, the last of the seat's three buy-in amounts
    int32_t autoTopUpOn = 0; // 1 when the top-up request went out with an amount chosen
    bool cardsShown = false;
    std::vector<ScriptRef<PotView>> potViews; // one per child of potArea, in child order
    float roundEndTime = 0.0f;
    int32_t topUpChoice = 0;
    int32_t winnerSeat = 0;
    std::map<int32_t, double> potPayouts;
    // By seat, for the hand being played: what its winner replies paid it so far (a seat that
    // takes two pots shows both), and its stack as the hand began (its net result's base).
    std::map<int32_t, double> handWinnings;
    std::map<int32_t, double> handStartStacks;
    int32_t localSeatIndex = -1;
    bool balancePromptPending = false;

    // Which board cards were dealt last (0 flop, 1 turn card, 2 river, 3 all restored from a
    // table-state reply); the card-flip effect reads it.
    static inline int32_t BoardStage = 0;
    // Set when the player asked to leave the table (the tables' room dialog raises it before its
    // command); his own stand-up then returns to the lobby. One flag with the other card tables'.
    static inline bool& LeavePending = GlobalSettings::leaveAfterStandUp;
    // While false in this table's scene, a board card that flips in place stays face down.
    static inline bool BoardGate = false;

    // ---- Life cycle: Start runs Setup then PopulateTable, OnDestroy runs Teardown ----
    void Start();
    void OnDestroy() { Teardown(); }
    // Plays the stream, shows the kind badge, tidies the shared interface, adds the two
    // listeners, applies the sound settings and (without keyboard navigation) turns navigation off.
    void Setup();
    void Teardown();
    // The seats of the registered players, the pot views, the room texts and the jackpot; with
    // more than two players registered the table asks for the running hand's state.
    void PopulateTable();

    // One extension reply. Only the data-object format is the table's; data of another kind is
    // the invalid-cast failure. The reply family, the seat family and the command are tested in
    // that order, then a pending balance prompt.
    void OnExtensionResponse(const std::any& data, const std::string& format);
    // Room chat at the seat of the registered sender.
    void OnRoomMessage(const std::string& message, const std::shared_ptr<LegacyUser>& sender, int32_t roomId);

    // The command texts and their case numbers (21), built on first use and kept for the run.
    static const std::unordered_map<std::string, int32_t>& CommandTable();
    static int32_t CommandTableBuilds();

    // ---- Seats (TableControllerA2Seats.cpp) ----
    void OnSitDownReply(const LegacyDataObject& data);
    void OnStandUp(const LegacyDataObject& data);
    void OnTopUpArmed(const LegacyDataObject& data);
    // LitDelayedCall after 5 s; cancelled by a seated arrival after a hand and by a new hand.
    void ScheduleDelayedReset();
    // The delayed call itself: nothing is left for it to do on a table the server has emptied
    // but to stop waiting for replies of the hand.
    void DelayedReset();

    // ---- Hands (TableControllerA2Seats.cpp) ----
    void OnJackpot(const LegacyDataObject& data);
    void OnNewHand(const LegacyDataObject& data);
    void OnTableStateReply(const LegacyDataObject& data);
    void ResetHand();
    // ---- Bets, actions and cards (TableControllerA2Play.cpp) ----
    void OnRequiredAmount(const LegacyDataObject& data);
    void OnBetLimits(const LegacyDataObject& data);
    void OnBet(const LegacyDataObject& data);
    void OnDeduct(const LegacyDataObject& data);
    void OnBetPlaced(const LegacyDataObject& data);
    void OnFold(const LegacyDataObject& data);
    void OnCall(const LegacyDataObject& data);
    void OnAllIn(const LegacyDataObject& data);
    // The seat's bet counted to bet (0 hides it and returns its chips), its chips to stack; the
    // registered player of the seat keeps the stack.
    void UpdateSeatAmounts(int32_t seat, double bet, double stack);
    void MoveChipsToBet(int32_t seat, double amount);
    void OnHoleCards(const LegacyDataObject& data);
    void OnFlop(const LegacyDataObject& data);
    void OnTurnCard(const LegacyDataObject& data);
    void OnRiver(const LegacyDataObject& data);
    void OnShowdown(const LegacyDataObject& data);
    // Board position i shows the card of that rank and suit text. A card the library has no
    // child for is the null-reference failure (missingFails) or leaves the position as it is; a
    // destroyed child leaves it as it is.
    void PlaceBoardCard(int32_t position, const std::string& rank, const std::string& suit, bool missingFails = true);
    // The names of the seated players who have not folded replace their action words.
    void RefreshSeatNames();

    // ---- Turns and answers (TableControllerA2Turns.cpp) ----
    // Another seat's turn frames its countdown and sets the panels; the local player's starts
    // the own-turn countdown.
    void OnTurn(const LegacyDataObject& data);
    // Waits until the bet figures came, answers from a pre-selected toggle when one applies,
    // else begins the turn; the toggles then go off.
    ScriptCoroutine OwnTurnCountdown(int32_t seat, float seconds);
    // The auto action answers at once; otherwise the action controls open with the call
    // button's word (check, all in, or call and the amount).
    void BeginOwnTurn(int32_t seat, float seconds);
    // The amount on the call button: whole thousands with the thousands mark, else the amount
    // below 1000, truncated.
    static std::string CallAmountText(double amount);
    void SendAutoAction();
    void SendCall();
    void SendFold();
    // The quick buttons: one answer while one is pending (and none while the raise panel shows),
    // sent on the next frame.
    void OnCallButton();
    void OnFoldButton();
    bool QuickAnswerLocked();
    ScriptCoroutine NextFrameAnswer(bool fold);
    // The raise panel's quick raises from the bet to call, the pot and the local chips; its range.
    void OpenRaisePanel();

    // A tap on a seat: a free seat asks the server for it (the seat is remembered for the
    // answer and the balance prompt waits); a taken seat shows its player's details.
    void OnSeatTapped(int32_t seatIndex);

    // The card of the reply's rank and suit keys face up on a seat's card object (named after it).
    void ShowFaceUpCard(OrvexEngine::GameObject* card, const LegacyDataObject& data, const char* rankKey, const char* suitKey);

    // ---- Results (TableControllerA2Results.cpp) ----
    void OnRoundEnd(const LegacyDataObject& data);
    // The bets into the pots: each pot's view counts to its amount after the seats' chips flew.
    void OnPots(const LegacyDataObject& data);
    ScriptCoroutine AnimatePot(ScriptRef<PotView> pot, double amount);
    // A seat's bet chips moved in their parent's space to the pot in 1 s; on arrival its pooled
    // chips go back to the pool.
    // `landed` runs then, in the same frame (the pot shows as its chips reach it).
    static void MoveStackAndClear(OrvexEngine::GameObject* stack, OrvexEngine::Vector3 target, std::function<void()> landed = {});
    void OnWinner(const LegacyDataObject& data);
    void OnNotice(const LegacyDataObject& data);
    bool OnTopUpPromptConfirmed();
    bool OnNoticeConfirmed();

    // ---- Table controls (TableControllerA2Controls.cpp) ----
    // The automatic top-up: the first chosen amount (nothing over the own stack, the balance or
    // the table's top buy-in: the choices clear and nothing is sent), or off.
    void SendAutoTopUp();
    // The chosen top-up amount's label lit, the others plain.
    void UpdateTopUpLabels();
    bool ClearTopUpToggles();
    bool CloseBuyInPanel();
    // The close button of the table's top-up choices: the click sound, the choices hidden.
    void CloseTopUpPanel();
    // Whether the local player may raise: someone still in can be raised and the limits allow it.
    bool CanRaise();
    void ToggleMenu();
    // The chat line to the room: an empty line, one over kChatLength characters or one holding
    // markup is not sent (the input keeps it).
    void SendChatFromInput();
    static bool SendChatText(const std::string& text);
    static bool ChatLineAccepted(const std::string& text);
    static inline constexpr size_t kChatLength = 120;
    void ToggleSound();
    void ToggleMedia();
    // The stream's event: the surface goes clear and the caption times out; a table without its
    // stream (gone with its scene or never made) ignores it.
    void OnMediaEvent();
    // The stream's frames: the first one after a play is its start event.
    void OnMediaFrame();
    ScriptCoroutine RunMediaCaptionTimeout();
    // An avatar picture for a seat: a missing picture changes nothing.
    void OnAvatarLoaded(int32_t seat, OrvexEngine::Texture* texture);
    // The folding seat's two cards thrown to the muck.
    ScriptCoroutine FoldCardsAway(int32_t seat);
    // The acting seat's frame takes the own or the other turn's look, every other seat the idle one.
    void ShowTurnFrames(int32_t actingSeat);
    // The local player's own two cards face up at his seat (the hole cards are his alone).
    void ShowOwnCards(int32_t seat);

private:
    int32_t m_ReplyToken = 0;
    int32_t m_MessageToken = 0;
    bool m_Listening = false;
};

// The local position of a seat's bet chips (seats 0 to 5; (0, 0, 0) for others).
OrvexEngine::Vector3 ChipSpotOffset(int32_t seat);
// Where the dealer button comes to rest in its seat's own space (seats 0 to 5; the seat itself
// for others).
OrvexEngine::Vector3 DealerButtonPosition(int32_t seat);

void RegisterTableControllerA2Class();
} // namespace Game
