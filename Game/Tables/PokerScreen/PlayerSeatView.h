// PlayerSeatView: the view of one seat of the second table: name and stack, hole cards (dealt
// one at a time into the next face-down slot, shown at a slot, shown as a set face up, hidden
// for a new hand), the hand name, the result of a won pot and the dealer anchor. While the
// player has folded, the card operations do nothing until the seat is reset. Missing parts are
// skipped or, where named, logged once per call. Main thread.
#pragma once

#include "Game/Tables/Shared/SceneArray.h"
#include "Game/Tables/PokerScreen/PlayingCard.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "ScriptApi/Math/Geometry.h"

#include <functional>
#include <string>
#include <vector>

namespace OrvexEngine
{
struct Sprite;
struct Coroutine;
struct Animator;
struct RuntimeAnimatorController;
} // namespace OrvexEngine
namespace OrvexEngine::UI
{
struct Text;
struct Image;
} // namespace OrvexEngine::UI
namespace GameKits
{
struct SpawnPool;
}

namespace Game
{
struct CardView;
struct ChipStack;
struct FillColorRamp;
} // namespace Game

namespace Game::TableViews
{
using AmountFormatter = std::function<std::string(double)>;

struct PlayerSeatView : MessagingBehaviour
{
    // ---- Fields, in declaration order (the scene sets the references) ----
    ScriptRef<OrvexEngine::UI::Text> nameLabel;
    ScriptRef<OrvexEngine::UI::Text> stackLabel;
    ScriptRef<OrvexEngine::UI::Image> avatarImage;
    ScriptRef<OrvexEngine::Sprite> defaultAvatar;
    ScriptRef<OrvexEngine::UI::Text> resultLabel;
    ScriptRef<OrvexEngine::Component> resultPanel;
    ScriptRef<FillColorRamp> countdownRing;
    ScriptRef<OrvexEngine::Component> countdownRoot;
    ScriptRef<OrvexEngine::Component> handNameLabel;
    ScriptRef<OrvexEngine::Transform> cardTarget;
    SceneArray<CardView> cards; // per hole-card slot; none: no card views
    ScriptRef<OrvexEngine::Transform> muckPoint;
    ScriptRef<OrvexEngine::Transform> cardBackPrefab;
    ScriptRef<ScriptString> poolName;
    ScriptRef<OrvexEngine::UI::Image> chatBalloon;
    ScriptRef<OrvexEngine::UI::Text> chatLabel;
    ScriptRef<OrvexEngine::Transform> bubble;
    ScriptRef<OrvexEngine::Transform> chipPoint;
    ScriptRef<OrvexEngine::Transform> betPoint;
    ScriptRef<ChipStack> chipMover;
    ScriptRef<OrvexEngine::Component> sticker;
    ScriptRef<OrvexEngine::Transform> dealerAnchor;
    // ---- Runtime ----
    // Where the chat balloon lies while the seat is grown at its turn: the balloon takes this
    // node's position and scale, and gets its own back as the seat settles. None: the balloon
    // grows with the seat.
    ScriptRef<OrvexEngine::Transform> chatTurnPlace;
    OrvexEngine::Vector3 chatRestPosition;
    OrvexEngine::Vector3 chatRestScale;
    bool chatAtTurnPlace = false;
    ScriptRef<OrvexEngine::Coroutine> stickerRoutine;
    int32_t dealtCount = 0;
    bool folded = false;
    GameKits::TweenHandle countdownTween;

    void Construct();
    GameKits::SpawnPool* GetPool() const;
    // The card target, else (with a warning) the view's own transform.
    OrvexEngine::Transform* GetCardTarget();
    std::string GetNameText() const;
    std::string GetStackText() const;
    void SetStackText(const std::string& text);
    void SetNameText(const std::string& text);
    // Stops at the first missing label, with a warning.
    void SetNameAndStackText(const std::string& name, const std::string& stack);
    void SetResultPanelActive(bool shown);
    // Without animate the text at once; with it a 0.3 s count from the shown number (a text that
    // is no number starts from the fallback text). No formatter: the table's amount text.
    GameKits::TweenHandle SetStack(bool animate, AmountFormatter formatter, double value);
    double ReadStackValue() const;
    void WriteStackValue(const AmountFormatter& formatter, double value);

    // ---- Cards ----
    using CardViews = SceneArray<CardView>;
    const CardViews& GetCards() const { return cards; }
    CardView* FindNextFaceDownCard();
    // The next face-down slot shows the card (face down without one) and is counted.
    void DealNextCard(const OptionalCard& card);
    // One slot shows the card, or its back without one; not counted.
    void ShowCardAt(int32_t slot, const OptionalCard& card);
    // The slots with a value show it face up; the others are hidden.
    void ShowCards(const CardViews& views, const CardList& values);
    void ResetCardFaces(const CardViews& views);
    void HideCards(const CardViews& views);
    void ResetCards();
    void ResetSeat();
    void ShowHandName(const std::string& text);
    void HideHandName();
    // The result text of a won pot (both amounts), its panel, and the cards face up.
    void ShowResult(const CardList& values, double first, double second);
    OrvexEngine::Vector3 GetDealerAnchorPosition() const;
    OrvexEngine::UI::Image* GetAvatarImage() const { return avatarImage.Get(); }
    OrvexEngine::Sprite* GetDefaultAvatar() const { return defaultAvatar.Get(); }
    ChipStack* GetChipMover() const { return chipMover.Get(); }

    // ---- Effects ----
    // The bubble shows the text, starting at 2.3 times its size and shrinking to 1 over 1 s; a
    // new one kills the running one first. No bubble or no text in it: a warning, no tween.
    GameKits::TweenHandle ShowBubble(const std::string& text);
    void OnBubbleShown() {}
    void HideBubble();
    // The word of one action kind (6 to 12) in the bubble; other kinds show nothing.
    void ShowActionBubble(int32_t kind);
    void ShowActionBubbleA() { ShowActionBubble(6); }
    void ShowActionBubbleB() { ShowActionBubble(7); }
    void ShowActionBubbleC() { ShowActionBubble(8); }
    void ShowActionBubbleD() { ShowActionBubble(9); }
    void ShowActionBubbleE() { ShowActionBubble(10); }
    void ShowActionBubbleF() { ShowActionBubble(11); }
    void ShowActionBubbleG() { ShowActionBubble(12); }
    // The balloon fades in over 0.15 s and, 5 s later, out over 1 s; then ClearChat.
    void ShowChat(const std::string& text);
    void ClearChat();
    // The ring runs from 0.75 down to 0 over the seconds; on the local player's turn the warning
    // sound plays once, when the ring first reaches the warning fill.
    GameKits::TweenHandle StartCountdown(float seconds);
    // Completes the running countdown (its setter runs once more with 0) and hides the timer.
    void StopCountdown();
    float ReadCountdownFill() const;
    struct CountdownState
    {
        bool warned = false;
    };
    void WriteCountdownFill(CountdownState& state, float value);
    // The seat grows to 1.3 (true) or back to 1 over 0.2 s, its chat balloon moved to its turn's
    // place and back.
    void PulseScale(bool up);
    void PlaceChatForTurn(bool atTurn);
    // Chip flights of two chips each; no chip mover: a warning, no flight. The flights to a
    // target and the one from a source (a won pot's, to the chips figure) hand their chips back
    // to the pool as they land.
    void MoveChipsToBet(double amount);
    void ReturnBetChips();
    void CollectBetTo(OrvexEngine::Transform* target);
    void SendChipsTo(OrvexEngine::Transform* target, double amount);
    void TakeChipsFrom(OrvexEngine::Transform* source, double amount);
    // Plays the sticker's animation; a running sticker sequence is stopped first so it cannot
    // hide the new one.
    void PlaySticker(OrvexEngine::RuntimeAnimatorController* controller);
    ScriptCoroutine StickerSequence(ScriptRef<OrvexEngine::Animator> animator);
    // The player folded: the card operations stop and the shown cards fly to the muck.
    void FoldCards();
    ScriptCoroutine FoldSequence();
};

// Each view below the larger of the two lengths: shown face up with its value, hidden without one
// (the seat's shown cards and the detail panel's).
void ShowCardFaces(const SceneArray<CardView>& views, const CardList& values);

ScriptClass* PlayerSeatViewClass();
} // namespace Game::TableViews
