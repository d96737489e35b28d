// PlayerSeatView: one seat of the first table screen: the player's name and chips, the seat's
// card slots and the fold flight, the turn timer ring with its warning sound, the floating
// action texts, the chat bubble, the amount won, the chip flights and the sticker. It decides
// nothing: the screen's
// controller and table view call it with the values the reply handlers read. While the fold
// owns the cards (cardsLocked, from FoldCards to ClearCards or HideResult) the card operations
// do nothing, so a late card cannot reappear on a folded seat. A messaging behaviour: the
// screen's context (the timer's warning asks its model) is the hub it finds on first use, so the
// scene wires none. Main thread.
#pragma once

#include "Game/UIFramework/Core/Messaging.h"
#include "Game/UIFramework/CardsAndChips/Cards.h"
#include "Game/Tables/Shared/SceneArray.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace GameKits
{
class Tween;
struct SpawnPool;
} // namespace GameKits
namespace OrvexEngine
{
struct Animator;
struct Coroutine;
struct RuntimeAnimatorController;
struct Sprite;
namespace UI
{
struct Graphic;
struct Text;
} // namespace UI
} // namespace OrvexEngine

namespace Game
{
struct ChipStack;
struct FillBar;

struct PlayerSeatView : MessagingBehaviour
{
    // ---- Fields (the scene sets the references; missing ones are tolerated) ----
    ScriptRef<OrvexEngine::UI::Text> nameLabel;
    ScriptRef<OrvexEngine::UI::Text> chipsLabel;
    ScriptRef<OrvexEngine::Component> avatarImage; // an image on its object
    ScriptRef<OrvexEngine::Component> avatarFrame; // the frame round the picture (the table's ring)
    ScriptRef<OrvexEngine::UI::Text> resultLabel;
    ScriptRef<OrvexEngine::Component> resultRoot;
    ScriptRef<FillBar> timerRing;
    ScriptRef<OrvexEngine::Component> timerRoot;
    ScriptRef<OrvexEngine::Component> infoRoot; // its text: the first among its children
    ScriptRef<OrvexEngine::Transform> chipAnchor; // where chips and dealt cards fly; empty: the view's own
    SceneArray<CardView> cardViews;
    ScriptRef<OrvexEngine::Transform> foldTarget;
    ScriptRef<OrvexEngine::GameObject> foldCardPrefab;
    ScriptRef<ScriptString> poolName; // the pool of the folded cards' flights
    ScriptRef<OrvexEngine::UI::Graphic> bubble;
    ScriptRef<OrvexEngine::UI::Text> bubbleLabel;
    ScriptRef<OrvexEngine::Transform> floatingText; // its text: the first among its children
    ScriptRef<OrvexEngine::Transform> betFrom;
    ScriptRef<OrvexEngine::Transform> betTo;
    ScriptRef<ChipStack> betStack;
    ScriptRef<OrvexEngine::Component> stickerObject; // an animator and an image on its object
    ScriptRef<OrvexEngine::Transform> dealerAnchor;
    ScriptRef<OrvexEngine::Coroutine> stickerRoutine;
    int32_t nextCardIndex = 0;
    bool cardsLocked = false;
    std::shared_ptr<GameKits::Tween> timerTween;
    // ---- The screen's own additions ----
    ScriptRef<OrvexEngine::Sprite> avatarPlaceholder; // shown while an avatar loads and when it fails
    bool timerWarned = false; // the timer's warning sound has played
    // The turn's whole seconds left, written as the ring empties (the ring alone does not say
    // how long is left); optional. timerSeconds: the running turn's length, from the game clock's
    // timerStartedAt; timerShown: the seconds the label shows (-1: none), so that it is written
    // only when they change, not at every step of the ring.
    ScriptRef<OrvexEngine::UI::Text> timerLabel;
    float timerSeconds = 0.0f, timerStartedAt = 0.0f;
    int timerShown = -1;
    // The countdown's texts ("0", "1", ...), made as a turn's timer starts and kept for later
    // turns, so that a second ticking by writes a kept string rather than making one.
    std::vector<ScriptRef<ScriptString>> timerTexts;

    void Construct();

    // chipAnchor, or (a warning) the view's own transform.
    ScriptRef<OrvexEngine::Transform> GetChipAnchor();
    OrvexEngine::Vector3 GetDealerAnchorPosition() const;
    const SceneArray<CardView>& GetCardViews() const { return cardViews; }
    OrvexEngine::Component* GetAvatarImage() const { return avatarImage.Get(); }
    OrvexEngine::Component* GetAvatarFrame() const { return avatarFrame.Get(); }
    ChipStack* GetBetStack() const { return betStack.Get(); }
    // Raises key-not-found for an unknown pool name.
    GameKits::SpawnPool* GetPool();

    // ---- Floating texts, info, result, chat ----
    // From scale 2.3 down to 1 in 1 s; gone 1 s after it settles.
    void ShowFloatingText(const std::string& text);
    void HideFloatingText();
    // The action text of a seat status (4-12); nothing for another status.
    void ShowActionText(int32_t status);
    // Dims the seat's active graphics and keeps the sitting-out text up, or restores them.
    void SetSittingOut(bool sittingOut);
    void ShowInfo(const std::string& text);
    void HideInfo();
    void SetResultVisible(bool visible);
    void ShowResult(const std::vector<ScriptRef<CardEntry>>& cards, double won, double total);
    void HideResult();
    // Up for 4.15 s.
    void ShowChat(const std::string& text);
    void HideChat();
    // Scales the seat up (1.3) or back (1) in 0.2 s.
    static void Highlight(OrvexEngine::Component* seat, bool highlighted);
    // The acting seat's scale while highlighted (about its centre).
    static constexpr float kHighlightScale = 1.3f;

    // ---- Chips ----
    // The chips label, counted to the amount in 0.3 s when animated; an empty formatter: the
    // table's amount text.
    void ShowChips(bool animate, const std::function<std::string(double)>& formatter, double amount);
    void FlyBet(double amount);
    void ReturnBet();
    void FlyBetTo(OrvexEngine::Transform* target);
    void FlyChipsTo(OrvexEngine::Transform* target, double amount);

    // ---- Sticker ----
    // A sticker with nothing to play (a plain picture, no animation) stays up this long.
    static constexpr float kStickerPictureSeconds = 3.0f;
    void PlaySticker(OrvexEngine::RuntimeAnimatorController* controller);
    // The sticker's image shows the picture when it is a sprite; anything else leaves it as it is.
    void SetStickerPicture(OrvexEngine::Object* picture);
    ScriptCoroutine SeatStickerSequence(ScriptRef<OrvexEngine::Animator> animator);

    // ---- Texts ----
    std::string GetChipsText() const;
    void SetChipsText(const std::string& text);
    std::string GetNameText() const;
    void SetNameText(const std::string& text);
    // Name, then chips; a missing label warns and stops there.
    void SetTexts(const std::string& name, const std::string& chips);
    // The chips label with the table's amount text, at once.
    void ShowChips(double amount);

    // ---- Cards ----
    // The first face-down slot from nextCardIndex on, face up with the card (face down
    // without one); when that slot is gone, nothing (a later slot is not taken in its place).
    void RevealNextCard(CardEntry* card);
    // Slot index; an index past the slots warns and changes nothing.
    void SetCardAt(int32_t index, CardEntry* card);
    // Slots filled with the cards (dimmed with highlight); slots past the cards hidden.
    void ShowCards(const SceneArray<CardView>& views, const std::vector<ScriptRef<CardEntry>>& cards, bool highlight);
    void ClearCards();
    void HideCards(const SceneArray<CardView>& views);
    // Locks the cards; the local player's stay in place, dimmed; an opponent's fly to the fold
    // target one after another, 0.1 s apart.
    void FoldCards(bool isLocalPlayer);
    ScriptCoroutine SeatFoldSequence(bool isLocalPlayer);

    // ---- Turn timer ----
    // The ring from 0.75 down to 0 over the seconds; on the local player's turn the warning
    // sound plays once, in the first step whose fill is 0.32 or less.
    void StartTimer(float seconds);
    void StopTimer();
    // The timer tween's step.
    void SetTimerFill(float value);
};

ScriptClass* PlayerSeatViewClass();
} // namespace Game
