// AltSeatView: one seat of the three-card table screen: the player's name, chips and avatar,
// the bet chips, three card slots, the animated action label, the status text (the hand's
// name), the turn timer ring, the win text and the received sticker. It decides nothing: the
// screen's controller calls it with the values the replies carried. While folded the card
// operations do nothing, so a late card cannot reappear on a folded seat. A dead element is
// skipped where an operation tests it. Main thread.
#pragma once

#include "Game/Tables/Shared/SceneArray.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Game/UIFramework/CardsAndChips/Cards.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace GameKits
{
class Tween;
}
namespace OrvexEngine
{
struct Sprite;
namespace UI
{
struct Graphic;
struct Image;
struct Text;
} // namespace UI
} // namespace OrvexEngine

namespace Game
{
struct ChipStack;
struct FillBar;

// Writes an amount as the table shows it; empty: the table's own amount text.
using AltAmountFormatter = std::function<std::string(double)>;

struct AltSeatView : MessagingBehaviour
{
    template<class T>
    using Ref = ScriptRef<T>;
    using Text = OrvexEngine::UI::Text;

    // ---- Fields, in declaration order (the scene sets the references) ----
    Ref<Text> nameLabel;
    Ref<Text> chipsLabel;
    Ref<OrvexEngine::UI::Image> avatarImage;
    Ref<OrvexEngine::Sprite> defaultAvatar;
    Ref<Text> winLabel;
    Ref<OrvexEngine::Component> winNode;
    Ref<FillBar> timerRing;
    Ref<OrvexEngine::Component> timerNode;
    Ref<OrvexEngine::Component> statusNode; // its text: the first among its children
    SceneArray<CardView> cardSlots;
    Ref<OrvexEngine::UI::Graphic> stickerImage;
    Ref<Text> stickerLabel;
    Ref<OrvexEngine::Component> actionLabelNode; // its text: the first among its children
    Ref<ChipStack> betChips;
    Ref<OrvexEngine::Transform> dealerAnchor;
    bool folded = false;
    std::shared_ptr<GameKits::Tween> timerTween;
    std::string avatarAddress; // the address the avatar loader was last given
    double winShown = 0.0;     // the win figure on the pill; 0 while it is hidden

    const SceneArray<CardView>& GetCardSlots() const { return cardSlots; }
    ChipStack* GetBetChips() const { return betChips.Get(); }
    OrvexEngine::UI::Image* GetAvatarImage() const { return avatarImage.Get(); }
    OrvexEngine::Sprite* GetDefaultAvatar() const { return defaultAvatar.Get(); }
    // The anchor's world position; the zero vector when it is dead.
    OrvexEngine::Vector3 GetDealerAnchor() const;

    void SetName(const std::string& text);
    void ShowStatus(const std::string& text);
    // The status text emptied and its node hidden.
    void ResetStatus();
    std::string GetChipsText() const;
    void SetChipsText(const std::string& text);
    // At once, or counted from the label's value in 0.3 s (a label that is no number first
    // shows the zero amount).
    void SetChips(bool animate, const AltAmountFormatter& formatter, double amount);

    // ---- Cards ----
    // Nothing while folded; a missing slot warns and changes nothing; a null card shows the slot
    // face down.
    void ShowCard(int32_t index, CardEntry* card);
    // Slots 0..n-1 face up with the cards, slots past them hidden; nothing while folded or
    // without cards.
    void ShowCards(const SceneArray<CardView>& slots, const std::vector<ScriptRef<CardEntry>>* cards);
    // Every slot face down and hidden.
    void HideCards();
    void ShowWin(const std::vector<ScriptRef<CardEntry>>* cards, double first, double second);
    // What the pill shows the seat won of the hand so far (0 with the pill hidden).
    double WinShown() const { return winShown; }
    // The win text goes with its hand: hidden at the next hand's start as at a reset.
    void HideWin();
    void ResetView();
    void ClearFold();
    void StartFold();
    // The folded cards stay a moment, then go.
    ScriptCoroutine AltSeatFoldSequence();

    // ---- Action label ----
    // The label's node shown with the text, popping from a larger scale.
    void ShowActionLabel(const std::string& text);
    void ClearActionLabel();
    void ShowActionLabel6();
    void ShowCheckLabel();
    void ShowCallLabel();
    void ShowRaiseLabel();
    void ShowBetLabel();
    void ShowAllInLabel();
    void ShowFoldLabel();

    // ---- Sticker, timer, highlight, avatar ----
    // Fades the sticker in (0.15 s), keeps it 5 s, fades it out (1 s) and hides it.
    void ShowSticker(const std::string& name);
    void HideSticker();
    // The picture the sticker image shows next: a sprite on an image; anything else (or none)
    // leaves the picture as it is.
    void SetStickerVisual(OrvexEngine::Object* visual);
    void StartTimer(double seconds);
    void StopTimer();
    void SetHighlight(bool on);
    // The default picture at once; a web address (http or https) is then fetched into the
    // avatar image; any other address is never fetched.
    void LoadAvatar(const std::string& address);
};

// The table views' default amount text, or the formatter's.
std::string AltFormatted(const AltAmountFormatter& formatter, double amount);

ScriptClass* AltSeatViewClass();
} // namespace Game
