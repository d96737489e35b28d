// PlayerSeatView: the view of one seat of the second table: name and stack, hole cards (dealt
// one at a time into the next face-down slot, shown at a slot, shown as a set face up, hidden
// for a new hand), the hand name, the result of a won pot and the dealer anchor. While the
// player has folded, the card operations do nothing until the seat is reset. Missing parts are
// skipped or, where named, logged once per call. Main thread.
#pragma once

#include "Game/TableViews/PlayingCard.h"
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
    std::vector<ScriptRef<CardView>> cards; // per hole-card slot; none: no card views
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
    using CardViews = std::vector<ScriptRef<CardView>>;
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
};

ScriptClass* PlayerSeatViewClass();
} // namespace Game::TableViews
