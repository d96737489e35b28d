// A seat of the card tables, one class for every older-client table and room: the player's name,
// stack and avatar, the free-seat button, the countdown ring, up to four cards, score badges, the
// chat bubble, the bet node and a stack of pooled chips it throws and stacks with the table tween
// kit, and the player-info view it opens. The names of the fields the fifth room came with map
// onto the shared seat's as docs/game-tables.md lists. Main thread.
//
// Source files: SeatView.cpp (reset, fold, countdown ring, bubble, info view, registration),
// SeatViewChips.cpp (the chip throws and their landing callbacks).
#pragma once

#include "ScriptApi/Animation/Animator.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <array>
#include <string>

namespace GameKits
{
struct SpawnPool;
}

namespace Game
{
// The popup a touched occupied seat opens: the player's name, balance and avatar.
struct TableViewB : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::UI::Text> infoNameText;
    ScriptRef<OrvexEngine::UI::Text> infoBalanceText; // formatted by the caller
    ScriptRef<OrvexEngine::UI::RawImage> infoAvatarImage;
    ScriptRef<OrvexEngine::UI::RawImage> defaultAvatarImage; // holds the default avatar texture

    // The two texts and the avatar (the default one for a missing or destroyed texture); the
    // caller shows the popup.
    void SetSeatInfo(const std::string& name, const std::string& balance, OrvexEngine::Texture* texture);
    // The avatar of the player the popup names: the registry keeps no player pictures, so a
    // registered player and an unknown name both show the default avatar.
    void ShowPlayerAvatar();
    // Clears and hides the popup; in remote-control mode the focus goes back to the player's
    // seat on table B while a player sits there, else to the focus target's control.
    void Close();
};

// What a thrown chip's tween hands its landing callback: the chip, and its height on the stack
// or the amount it shows.
struct SeatChipLanding : ScriptObject
{
    ScriptRef<OrvexEngine::GameObject> chip;
    float height;
    double amount;
};

struct SeatView : OrvexEngine::MonoBehaviour
{
    // The seat's own fields first, in the seat's order; what the rooms and tables added follows.
    std::string storedName;                           // the player's name; empty when free
    bool allInMark = false;
    bool joinedMidRound = false;
    bool hasFolded = false;
    bool hasBet = false;                              // the action mark: the seat acted this round
    int32_t seatIndex = 0;
    ScriptRef<OrvexEngine::UI::Text> nameLabel;       // the name, or the fold label
    ScriptRef<OrvexEngine::UI::Text> amountLabel;     // the stack
    ScriptRef<OrvexEngine::UI::Text> winText;
    ScriptRef<OrvexEngine::UI::Text> thirdText;
    ScriptRef<OrvexEngine::UI::Text> chatText;
    ScriptRef<OrvexEngine::UI::Text> payoutText;
    ScriptRef<OrvexEngine::UI::RawImage> avatar;
    ScriptRef<OrvexEngine::Texture> defaultAvatar;
    ScriptRef<OrvexEngine::UI::Image> timerRing;      // filled by the countdown
    ScriptRef<OrvexEngine::GameObject> cards[4];
    // Score badges with a text on their first child (dealer and blind, say).
    ScriptRef<OrvexEngine::GameObject> labelledMarkers[2];
    ScriptRef<OrvexEngine::UI::Image> chatBubble;
    ScriptRef<OrvexEngine::GameObject> extraBadge;
    ScriptRef<OrvexEngine::GameObject> foldMarker;
    ScriptRef<OrvexEngine::GameObject> sitButton;     // shown while the seat is free; label on its first child
    ScriptRef<OrvexEngine::GameObject> occupiedMarker; // the player node, shown while a player sits
    ScriptRef<OrvexEngine::GameObject> actionImage;
    ScriptRef<OrvexEngine::GameObject> timerNode;
    ScriptRef<OrvexEngine::GameObject> winnerNode;
    ScriptRef<OrvexEngine::GameObject> winnerBadge;
    ScriptRef<OrvexEngine::GameObject> cardBacks;
    ScriptRef<OrvexEngine::GameObject> betLabel;      // the bet node: a text on its first child
    ScriptRef<OrvexEngine::GameObject> extraNode;
    ScriptRef<OrvexEngine::GameObject> chipStack;     // children: pooled chips; parent: the chip anchor
    ScriptRef<OrvexEngine::GameObject> chipPrefab;
    ScriptRef<OrvexEngine::GameObject> chipSprites;   // three or more children whose images carry the chip looks
    ScriptRef<OrvexEngine::GameObject> cardRowA;
    ScriptRef<OrvexEngine::GameObject> cardRowB;
    ScriptRef<OrvexEngine::GameObject> denominationParent;
    ScriptRef<OrvexEngine::GameObject> denominationChips;
    ScriptRef<OrvexEngine::GameObject> extraNode2;
    ScriptRef<OrvexEngine::Transform> dealerAnchor;
    OrvexEngine::Vector3 chipStackHome{ 0.0f, 0.0f, 0.0f };
    ScriptRef<OrvexEngine::Animator> bustAnimator;
    ScriptRef<OrvexEngine::Animator> total21Animator;
    ScriptRef<TableViewB> infoView;

    // Further markers; the third one's local position is where the cards start when they fly.
    ScriptRef<OrvexEngine::GameObject> markers[3];
    OrvexEngine::Color timerColour{ 0.0f, 1.0f, 0.0f, 1.0f };
    float timerSeconds = 0.0f;                        // the running plain countdown's length; 0: stopped
    float timerLeft = 0.0f;
    // The tweened countdown's state: warned once, at the threshold (in fill units).
    bool countdownWarned = false;
    float countdownThreshold = 0.5714f;

    bool& ActionMark() { return hasBet; }
    // chipStack's local position becomes its home.
    void Start();
    // Empties the seat: texts, stored name, default avatar, empty look, badges, chips (by scene),
    // timer, cards.
    void ResetSeat();
    // The fold label in the name, the winner marks and card backs hidden, the timer reset.
    void ShowFolded();
    // The same under a table's own key for the fold label.
    void ShowFolded(const char* labelKey);
    // The ring's tweens stop, its fill 0 and its colour back; the plain countdown stops.
    void ResetTimer();
    // The plain countdown: the ring runs down from full over the seconds in Update.
    void StartTimer(float seconds);
    void Update();
    // The tweened countdown: the ring's fill runs down over the seconds, going from green to
    // red from a third of the time on; below the threshold the local player's own seat plays
    // the warning sound once. The ring's waiting animation (its image's animator, when it has
    // one) is off from the start and comes on while the green part drops below 0.3.
    void StartCountdown(float seconds);
    void OnCountdownFill(float value);
    void OnCountdownGreen(float value);
    void SetRingSpinner(bool on);
    void OnCountdownRed(float value);
    // Opens the info view above the seat for the registered player of the seat's number (not in
    // the three-card banker table's scene).
    void ShowPlayerInfo();

    // ---- Chat bubble ----
    // Shows the text in the bubble, fading in over 0.15 s, out after 5 s over 2 s.
    void ShowAndTweenNode(const std::string& text);
    void SetBubbleColour(OrvexEngine::Color colour);
    void SetBubbleAlpha(float alpha); // the bubble white at this alpha (the fade's step)
    void HideBubble();
    void HideBubbleAndStop();

    // ---- Chips (SeatViewChips.cpp) ----
    // The pool of the seat's chips in the active scene (empty: the scene does not pool them).
    static std::string ChipPoolName();
    // The pool of the active scene's seat chips that spawned the chip (the release's, the
    // five-chip throw's or the bet's), or null when none of them holds it (a thrown clone): a
    // chip goes back to its own pool, as another pool refuses it and the chip stays on the felt.
    static GameKits::SpawnPool* ChipPoolHolding(OrvexEngine::Transform* chip);
    // One pooled chip on the stack, 6 above the last active one, with a random chip look.
    void PlaceChip(int32_t mode, float x, float y, float z);
    // A clone of the prefab thrown from near the stack to the local point.
    void ThrowChipToPoint(OrvexEngine::GameObject* prefab, float x, float y, float z);
    // A pooled denomination chip thrown to the local point; it shows the amount when it lands.
    void ThrowDenominationChip(float x, float y, float z, double amount);
    // The landing callbacks the chips' tweens name (their data: the chip and a height, or the
    // chip and the amount); data of other kinds raises the invalid-cast error.
    static void OnChipLanded(ScriptObject* data);
    // How far left a landed bet chip moves in the chip-pile scenes ("Table1", "Table2", "Table5").
    static constexpr float kChipLandingShift = 110.0f;
    // A placed or landed bet chip's height over the one under it on the stack.
    static constexpr float kChipRise = 6.0f;
    static void OnDenominationChipLanded(ScriptObject* data);

    // ---- Chip sequences (SeatViewChips.cpp) ----
    // Unless the scene keeps its stack where it is, the stack goes home; then the scene's bet
    // sequence stacks the chips at the target (by value in the scene that does not pool chips).
    void MoveChipsTo(int32_t mode, float x, float y, float z, double amount);
    // One pooled chip of a random look into the insurance container, moved to the point: the
    // insurance stays apart from the bet, and the round's reset returns it with the container.
    void PlaceInsuranceChips(float x, float y, float z, double amount);
    // The banker seat alone throws five chips to the point.
    void StartMoveCoroutine(float x, float y, float z);
    void StartTweenCoroutine(float x, float y, float z, float seconds);
    ScriptCoroutine ThrowChipsTo(float x, float y, float z, float seconds);
    void StartValueRoutine(double amount, float x, float y, float z);
    // A clone of the template thrown to the point (the stack's anchor taken off) with a spread.
    void FlingChip(OrvexEngine::GameObject* chipTemplate, float x, float y);
    // The chip back to the scene's pool that spawned it (destroyed where chips are not pooled, and
    // a clone no pool spawned).
    void ReleaseChip(OrvexEngine::GameObject* chip);
    ScriptCoroutine ThrowFiveChipsSequence(float x, float y);
    ScriptCoroutine ThrowChipsByValueSequence(double amount, float x, float y);
    ScriptCoroutine ThrowChipsByValueSequence2(double amount, float a, float b, float c);
    ScriptCoroutine BetChipsSequence(int32_t manyChips, OrvexEngine::Vector3 target);
    ScriptCoroutine BetChipsNewSequence(int32_t manyChips, OrvexEngine::Vector3 target);
    ScriptCoroutine ReturnChipsSequence(float x, float y, float seconds);
    // The denomination templates' parent (children named by the chip's value).
    ScriptRef<OrvexEngine::GameObject> denominationTemplates;

    // ---- The first room's hands (rows A and B), result, turn mark and badges ----
    bool inRound = false;
    bool isSplit = false;
    bool statusShown = false;
    ScriptRef<OrvexEngine::GameObject> turnHighlight;
    ScriptRef<OrvexEngine::GameObject> resultObject;
    ScriptRef<OrvexEngine::UI::Text> resultText;
    ScriptRef<OrvexEngine::GameObject> insuranceChipContainer; // may be missing
    ScriptRef<OrvexEngine::Animator> badgeA;
    ScriptRef<OrvexEngine::Animator> badgeB;
    ScriptRef<OrvexEngine::Animator> badgeC;
    ScriptRef<OrvexEngine::Animator> doubleDownBadge;
    ScriptRef<OrvexEngine::Animator> insuranceBadge;
    ScriptRef<OrvexEngine::Animator> splitBadge;
    ScriptRef<OrvexEngine::Animator> hiddenBadge1;
    ScriptRef<OrvexEngine::Animator> hiddenBadge2;
};

// The chips an amount breaks into, largest first: 100000, 50000, 10000, 5000 and 1000 (a rest
// below 1000 counts as one more 1000 chip).
std::array<int32_t, 5> ChipBreakdown(double amount);

// The first child's text of a marker or bet label (null when it has none).
ScriptRef<OrvexEngine::UI::Text> FirstChildText(OrvexEngine::GameObject* object);

void RegisterSeatViewClasses();
} // namespace Game
