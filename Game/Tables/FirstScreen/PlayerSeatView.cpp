/*
 * Draws one player's seat at a table: name, chips, cards, timer, action words, chat bubble,
 * stickers and flying chips. Callers push in values, and tweens and coroutines carry the changes
 * on, holding references and testing them when they run. Cards share two pieces of state:
 * nextCardIndex says where the next deal starts, and cardsLocked refuses new cards from FoldCards
 * until ClearCards or HideResult. Action words borrow the name's place on the plate, so showing
 * one stands in for the name and hiding it gives the name back.
 */
#include "Game/Tables/FirstScreen/PlayerSeatView.h"
#include "ScriptApi/Input/Time.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Tables/Shared/NameStandIns.h"
#include "Game/Tables/Shared/NumberText.h"
#include "Game/Network/GameErrors.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "Game/Tables/FirstScreen/TableView.h"
#include "Game/UIFramework/CardsAndChips/ChipStack.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Animation/Animator.h"
#include "Game/Services/SoundController.h"
#include "Game/Tables/FirstScreen/TableSeatModel.h"
#include "Game/Tables/OlderClient/TableSceneKit.h"
#include "Game/UIFramework/Components/SmallUIComponents.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/Core/UiContext.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "ScriptApi/Core/EditorMarks.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <algorithm>
#include <cmath>

namespace Game
{
namespace playerseatview
{
namespace api = OrvexEngine;

void Warn(const char* text)
{
    api::Debug::LogWarning(ScriptStringNew(text).Get());
}

std::string TextOf(api::UI::Text* label)
{
    // A missing label and a label without a text both read as the empty string.
    return IsAlive(label) && label->get_text() ? ScriptStringToUtf8(label->get_text().Get()) : std::string();
}

void SetText(api::UI::Text* label, const std::string& text)
{
    if (IsAlive(label))
        label->set_text(ScriptStringNew(text.c_str()).Get());
}

void Tint(CardView* view, const api::Color& colour)
{
    // Tests the image but not the view, so the caller must pass a live view, as the callers here
    // do.
    if (IsAlive(view->image.Get()))
        view->image->set_color(colour);
}

void SetActive(api::Component* component, bool active)
{
    if (IsAlive(component))
        component->get_gameObject()->SetActive(active);
}

// Shows the card face up, or the back without one.
void Place(CardView* view, CardEntry* card)
{
    // A null card leaves the view's last suit and rank in place and just turns it to its back.
    view->get_gameObject()->SetActive(true);
    if (card != nullptr)
        view->SetCard(card->suit, card->rank);
    view->SetHidden(card == nullptr);
}

const api::Color kWhite{ 1.0f, 1.0f, 1.0f, 1.0f };
const api::Color kBubbleColour{ 1.0f, 1.0f, 1.0f, 0.8f };

ScriptRef<api::UI::Text> ChildText(api::Component* node)
{
    // The true includes inactive children. It is needed because the floating word and the info
    // label are looked up while their nodes are switched off.
    return IsAlive(node) ? node->GetComponentInChildren<api::UI::Text>(true) : nullptr;
}

// A styled, upper-cased action word.
std::string StyledWord(const char* style, const char* key)
{
    // Just the translated word is upper-cased; the style marks around it keep their own case.
    return std::string(style) + UpperCaseRoot(Localization::Get(key)) + GameLiterals::TableScreen::kLabelStyleEnd;
}

std::string Formatted(const std::function<std::string(double)>& formatter, double amount)
{
    // An empty formatter is allowed and means the table's ordinary amount text.
    return formatter ? formatter(amount) : FormatTableAmount(amount);
}
constexpr float kTimerStartFill = 0.75f;
constexpr float kTimerWarningFill = 0.32f;
// The longest countdown whose texts are kept, ten minutes (a longer turn writes its first
// seconds as it reaches them); a turn keeps only as many as it counts down.
constexpr float kTimerTextsKept = 600.0f;

// The seconds left of a turn as the timer shows them, with their unit.
std::string TurnSeconds(int seconds)
{
    return FormatComposite(Localization::Get(GameLiterals::TableScreen::kLocTurnSeconds), { std::to_string(seconds) });
}
constexpr int32_t kTimerWarningSound = 0;
} // namespace playerseatview

std::string PlayerSeatView::GetChipsText() const
{
    return playerseatview::TextOf(chipsLabel.Get());
}

void PlayerSeatView::SetChipsText(const std::string& text)
{
    playerseatview::SetText(chipsLabel.Get(), text);
}

std::string PlayerSeatView::GetNameText() const
{
    return playerseatview::TextOf(nameLabel.Get());
}

void PlayerSeatView::SetNameText(const std::string& text)
{
    // A name too long for its box at the box's smallest size shows cut, with an ellipsis.
    tablescenekit::SetNameInBox(nameLabel.Get(), text);
}

void PlayerSeatView::SetTexts(const std::string& name, const std::string& chips)
{
    // The name label is tested first, and without it the chips are not written either. With just
    // the chips label missing, the name is still set.
    if (!IsAlive(nameLabel.Get()))
    {
        playerseatview::Warn("PlayerSeatView: no name label.");
        return;
    }
    SetNameText(name);
    if (!IsAlive(chipsLabel.Get()))
    {
        playerseatview::Warn("PlayerSeatView: no chips label.");
        return;
    }
    SetChipsText(chips);
}

void PlayerSeatView::ShowChips(double amount)
{
    // This form uses the utility's number format and sets the text at once; the longer overload
    // formats differently and can count up to the amount.
    SetChipsText(GameUtility::FormatNumber(amount));
}

ScriptRef<OrvexEngine::Transform> PlayerSeatView::GetChipAnchor()
{
    if (IsAlive(chipAnchor.Get()))
        return chipAnchor;
    // The seat's own transform stands in, so chips still have a place to fly to or from.
    playerseatview::Warn("PlayerSeatView: no chip anchor; the seat's own place serves.");
    return get_transform();
}

void PlayerSeatView::Construct()
{
    // Sets the pool that folded cards come from. The name is also a registered field, so a scene
    // can put another one in its place.
    poolName = ScriptStringNew(GameLiterals::TableScreen::kPoolFoldCards);
}

OrvexEngine::Vector3 PlayerSeatView::GetDealerAnchorPosition() const
{
    // Without an anchor this gives the world origin and no warning, so a caller cannot tell it
    // from an anchor placed there.
    return IsAlive(dealerAnchor.Get()) ? dealerAnchor->get_position() : OrvexEngine::Vector3(0.0f, 0.0f, 0.0f);
}

GameKits::SpawnPool* PlayerSeatView::GetPool()
{
    // Looked up by name at each call, so a changed poolName counts from the next card folded.
    return GameKits::PoolRegistry::Get(tableparts::TextOf(poolName.Get()));
}

void PlayerSeatView::ShowFloatingText(const std::string& text)
{
    // ChildText gives null for a dead node as well as for a node without a label, so this one test
    // also covers the uses of floatingText below.
    ScriptRef<OrvexEngine::UI::Text> label = playerseatview::ChildText(floatingText.Get());
    if (!label)
    {
        playerseatview::Warn("PlayerSeatView: no floating text.");
        return;
    }
    label->set_text(ScriptStringNew(text.c_str()).Get());
    // The previous word's shrink may still be waiting out its delay, and would otherwise take this
    // word away early.
    GameKits::KillTweensOf(floatingText.Get(), false);
    // The word starts at 2.3 times its size and settles to 1 within a second.
    floatingText->set_localScale(OrvexEngine::Vector3(2.3f, 2.3f, 2.3f));
    floatingText->get_gameObject()->SetActive(true);
    // The word stands in the name's place on the plate: the name reads again once it vanished.
    tableparts::StandInForName(nameLabel.Get(), this);
    // Node and view are held separately because the completions need them at different times, and
    // either may be gone by then.
    ScriptRef<OrvexEngine::Transform> floating = floatingText;
    ScriptRef<PlayerSeatView> self(this);
    GameKits::TweenScale(floatingText.Get(), 1.0f, 1.0f)->OnComplete([floating, self] {
        // After a second at its settled size the word is scaled to nothing in no time, about two
        // seconds after it appeared, and then the name returns. The node itself stays active at
        // scale 0.
        if (IsAlive(floating.Get()))
            GameKits::TweenScale(floating.Get(), 0.0f, 0.0f)->SetDelay(1.0f).OnComplete([self] {
                if (IsAlive(self.Get()))
                    tableparts::GiveBackName(self->nameLabel.Get(), self.Get());
            });
    });
}

void PlayerSeatView::HideFloatingText()
{
    // The name comes back with the word gone, also where the word's node went.
    tableparts::GiveBackName(nameLabel.Get(), this);
    if (!IsAlive(floatingText.Get()))
        return;
    floatingText->get_gameObject()->SetActive(false);
    // The label is found although its node was just switched off, since ChildText searches
    // inactive children as well.
    tableparts::SetLabel(playerseatview::ChildText(floatingText.Get()).Get(), "");
}

void PlayerSeatView::ShowActionText(int32_t status)
{
    namespace lit = GameLiterals::TableScreen;
    using playerseatview::StyledWord;
    std::string text;
    // 4 and 5 use fixed texts; 6 to 12 are translated and styled, with 6 and 8 sharing the call
    // style and 9 and 10 the raise style. Another status returns without touching the word on
    // show.
    switch (status)
    {
    case 4: text = lit::kActionTextLiteral1; break;
    case 5: text = lit::kActionTextLiteral2; break;
    case 6: text = StyledWord(lit::kLabelStyleCall, lit::kLocActionType6); break;
    case 7: text = StyledWord(lit::kLabelStyleCheck, lit::kLocCheck); break;
    case 8: text = StyledWord(lit::kLabelStyleCall, lit::kLocCall); break;
    case 9: text = StyledWord(lit::kLabelStyleRaise, lit::kLocRaise); break;
    case 10: text = StyledWord(lit::kLabelStyleRaise, lit::kLocBet); break;
    case 11: text = StyledWord(lit::kLabelStyleAllIn, lit::kLocAllIn); break;
    case 12: text = StyledWord(lit::kLabelStyleFold, lit::kLocFold); break;
    default: return;
    }
    ShowFloatingText(text);
}

void PlayerSeatView::SetSittingOut(bool sittingOut)
{
    namespace api = OrvexEngine;
    // A word in the name's place (the sitting-out word, or an action word still showing) hides
    // the name: it shows again first, so that it is among the graphics dimmed or made white and
    // never keeps the other colour when it comes back.
    tableparts::GiveBackName(nameLabel.Get(), this);
    // The false leaves out inactive objects, so cards or a bubble hidden at this moment keep the
    // colour they have.
    ScriptRef<ScriptArray> graphics = GetComponentsInChildren<api::UI::Graphic>(false);
    // Coming back sets plain white on the graphics found, not the colour they had before the seat
    // was dimmed.
    for (size_t i = 0; graphics && i < ScriptArrayLength(graphics.Get()); ++i)
        if (auto* graphic = static_cast<api::UI::Graphic*>(graphics->At<ScriptObject*>(uint32_t(i))); IsAlive(graphic))
            graphic->set_color(sittingOut ? GlobalSettings::dimColour : playerseatview::kWhite);
    if (!sittingOut)
    {
        HideFloatingText();
        return;
    }
    ScriptRef<api::UI::Text> label = playerseatview::ChildText(floatingText.Get());
    if (!label)
    {
        playerseatview::Warn("PlayerSeatView: no floating text.");
        return;
    }
    namespace lit = GameLiterals::TableScreen;
    // The sitting-out word borrows the fold style, as it has none of its own here.
    label->set_text(ScriptStringNew(playerseatview::StyledWord(lit::kLabelStyleFold, lit::kLocSittingOut).c_str()).Get());
    GameKits::KillTweensOf(floatingText.Get(), false);
    // The same pop from 2.3 to 1 as an action word, but without the delayed shrink after it.
    floatingText->set_localScale(api::Vector3(2.3f, 2.3f, 2.3f));
    floatingText->get_gameObject()->SetActive(true);
    // The word stays in the name's place while the seat sits out.
    tableparts::StandInForName(nameLabel.Get(), this);
    // The text stays up at its settled size while the seat sits out.
    ScriptRef<api::Transform> floating = floatingText;
    GameKits::TweenScale(floatingText.Get(), 1.0f, 1.0f)->OnComplete([floating] {
        if (IsAlive(floating.Get()))
            GameKits::KillTweensOf(floating.Get(), false);
    });
}

void PlayerSeatView::ShowInfo(const std::string& text)
{
    if (!IsAlive(infoRoot.Get()))
        return;
    // The text is set before the node is shown, so the previous info is not seen for a moment.
    tableparts::SetLabel(playerseatview::ChildText(infoRoot.Get()).Get(), text);
    infoRoot->get_gameObject()->SetActive(true);
}

void PlayerSeatView::HideInfo()
{
    if (!IsAlive(infoRoot.Get()))
        return;
    tableparts::SetLabel(playerseatview::ChildText(infoRoot.Get()).Get(), "");
    infoRoot->get_gameObject()->SetActive(false);
}

void PlayerSeatView::SetResultVisible(bool visible)
{
    if (!IsAlive(resultRoot.Get()))
    {
        playerseatview::Warn("PlayerSeatView: no result display.");
        return;
    }
    resultRoot->get_gameObject()->SetActive(visible);
}

void PlayerSeatView::ShowResult(const std::vector<ScriptRef<CardEntry>>& cards, double won, double total)
{
    namespace lit = GameLiterals::TableScreen;
    // One line is put together from the amount won, a middle text, the total and an end text; both
    // amounts go through the same format.
    tableparts::SetLabel(resultLabel.Get(),
                         NumberText::FormatAmountText(won) + lit::kWinTextMiddle + NumberText::FormatAmountText(total) + lit::kWinTextEnd);
    playerseatview::SetActive(resultRoot.Get(), true);
    // ShowCards does nothing while the cards are locked, so a seat that folded shows the result
    // text without its cards. The false leaves the cards white.
    ShowCards(cardViews, cards, false);
}

void PlayerSeatView::HideResult()
{
    playerseatview::SetActive(resultRoot.Get(), false);
    HideInfo();
    // Ends the lock set by FoldCards, so that the next hand's cards are accepted again.
    cardsLocked = false;
    HideCards(cardViews);
}

void PlayerSeatView::ShowChat(const std::string& text)
{
    // Set before the bubble is tested, so a seat whose label has no bubble still shows the text.
    tableparts::SetLabel(bubbleLabel.Get(), text);
    if (!IsAlive(bubble.Get()))
        return;
    // An earlier message's countdown would otherwise hide this one before its time.
    GameKits::KillTweensOf(bubble.Get(), false);
    bubble->set_color(playerseatview::kBubbleColour);
    bubble->get_gameObject()->SetActive(true);
    GameKits::TweenColor(bubble.Get(), playerseatview::kBubbleColour, 0.15f)->SetEase(GameKits::TweenEase::Linear);
    ScriptRef<PlayerSeatView> self(this);
    // The bubble already has this colour, so the tween changes nothing to be seen and serves as a
    // clock: 3 seconds of delay and 1 of running, then HideChat.
    GameKits::TweenColor(bubble.Get(), playerseatview::kBubbleColour, 1.0f)
        ->SetDelay(3.0f)
        .SetEase(GameKits::TweenEase::Linear)
        .OnComplete([self] {
            if (IsAlive(self.Get()))
                self->HideChat();
        });
}

void PlayerSeatView::HideChat()
{
    tableparts::SetLabel(bubbleLabel.Get(), "");
    if (IsAlive(bubble.Get()))
        bubble->get_gameObject()->SetActive(false);
}

void PlayerSeatView::Highlight(OrvexEngine::Component* seat, bool highlighted)
{
    // Works on the component passed in and not on this view, growing it to kHighlightScale or
    // bringing it back to 1 within 0.2 seconds.
    if (IsAlive(seat))
        GameKits::TweenScale(seat->get_transform().Get(), highlighted ? kHighlightScale : 1.0f, 0.2f);
}

void PlayerSeatView::ShowChips(bool animate, const std::function<std::string(double)>& formatter, double amount)
{
    if (!animate)
    {
        SetChipsText(playerseatview::Formatted(formatter, amount));
        return;
    }
    // Just whether the text parses matters here. A label that is empty or holds words is set to
    // the zero text, so the count has a number to start from.
    double current = 0.0;
    if (!NumberText::TryParseAmount(GetChipsText(), current))
        SetChipsText(GameLiterals::TableScreen::kTextZeroAmount);
    ScriptRef<PlayerSeatView> self(this);
    // The label's own text is the count's starting value, with the fraction cut off: 12.75 counts
    // from 12. Each step writes the label through the same formatter as the direct form.
    GameKits::TweenHandle count = GameKits::TweenDouble(
        [self] {
            double value = 0.0;
            if (IsAlive(self.Get()))
                NumberText::TryParseAmount(self->GetChipsText(), value);
            return std::trunc(value);
        },
        [self, formatter](double value) {
            if (IsAlive(self.Get()))
                self->SetChipsText(playerseatview::Formatted(formatter, value));
        },
        amount, 0.3f);
    // A tween made from functions has no object of its own, so the label is named as its target
    // for anything that stops tweens by object.
    if (IsAlive(chipsLabel.Get()))
        count->SetTarget(chipsLabel.Get());
}

void PlayerSeatView::FlyBet(double amount)
{
    if (!IsAlive(betStack.Get()))
        return playerseatview::Warn("PlayerSeatView: no bet stack.");
    // betFrom is the seat's end of the flight and betTo the bet's place on the table; the other
    // three flights use the same two points.
    ChipStack::FlyChips(betStack.Get(), betFrom.Get(), betTo.Get(), 2, amount);
}

void PlayerSeatView::ReturnBet()
{
    if (!IsAlive(betStack.Get()))
        return playerseatview::Warn("PlayerSeatView: no bet stack.");
    // The same flight turned round, with the amount the stack holds at the time of the call.
    ChipStack::FlyChips(betStack.Get(), betTo.Get(), betFrom.Get(), 2, betStack->Amount());
}

void PlayerSeatView::FlyBetTo(OrvexEngine::Transform* target)
{
    if (!IsAlive(betStack.Get()))
        return playerseatview::Warn("PlayerSeatView: no bet stack.");
    // Sends the placed bet on from its place on the table, for example towards a pot, again with
    // the stack's own amount.
    ChipStack::FlyChipsAway(betStack.Get(), betTo.Get(), target, 2, betStack->Amount());
}

void PlayerSeatView::FlyChipsTo(OrvexEngine::Transform* target, double amount)
{
    if (!IsAlive(betStack.Get()))
        return playerseatview::Warn("PlayerSeatView: no bet stack.");
    // Starts at the seat's end and not at the placed bet, so the amount has to come from the
    // caller.
    ChipStack::FlyChipsAway(betStack.Get(), betFrom.Get(), target, 2, amount);
}

void PlayerSeatView::PlaySticker(OrvexEngine::RuntimeAnimatorController* controller)
{
    namespace api = OrvexEngine;
    if (!IsAlive(stickerObject.Get()))
        return;
    // The earlier sticker's wait would otherwise end during this one and hide it too soon.
    if (stickerRoutine)
        StopCoroutine(stickerRoutine.Get());
    stickerRoutine = nullptr;
    ScriptRef<api::Animator> animator = stickerObject->GetComponent<api::Animator>();
    if (IsAlive(animator.Get()))
        animator->set_runtimeAnimatorController(controller);
    stickerObject->get_gameObject()->SetActive(true);
    if (ScriptRef<api::UI::Image> picture = stickerObject->GetComponent<api::UI::Image>(); IsAlive(picture.Get()))
        picture->set_preserveAspect(true);
    // The handle is kept so that the next sticker can stop this wait.
    stickerRoutine = StartCoroutine(SeatStickerSequence(animator));
}

void PlayerSeatView::SetStickerPicture(OrvexEngine::Object* picture)
{
    namespace api = OrvexEngine;
    // The class is tested before the cast below, so an object that is no sprite is ignored and the
    // current picture stays.
    if (!IsAlive(picture) || !IsAlive(stickerObject.Get()) || !ScriptClassIsSubclassOf(picture->m_Class, api::ScriptClassOf<api::Sprite>(), true))
        return;
    if (ScriptRef<api::UI::Image> image = stickerObject->GetComponent<api::UI::Image>(); IsAlive(image.Get()))
        image->set_sprite(static_cast<api::Sprite*>(picture));
}

ScriptCoroutine PlayerSeatView::SeatStickerSequence(ScriptRef<OrvexEngine::Animator> animator)
{
    // Stays 0 without an animator, which the test below turns into kStickerPictureSeconds.
    float seconds = 0.0f;
    if (IsAlive(animator.Get()))
    {
        const OrvexEngine::AnimatorStateInfo state = animator->GetCurrentAnimatorStateInfo(0);
        seconds = state.get_length() + state.get_normalizedTime();
    }
    // Without an animation (the sticker is a picture, or the seat has no animator) the wait
    // would be nothing and the sticker gone before it is drawn: the picture holds a moment.
    if (!(seconds > 0.0f))
        seconds = kStickerPictureSeconds;
    co_yield NewWaitForSeconds(seconds);
    // The object is tested again inside SetActive, as it may have been destroyed during the wait.
    playerseatview::SetActive(stickerObject.Get(), false);
}

void PlayerSeatView::RevealNextCard(CardEntry* card)
{
    // After a fold, cards still arriving are dropped until ClearCards or HideResult lifts the
    // lock.
    if (cardsLocked)
        return;
    if (cardViews.empty())
    {
        playerseatview::Warn("PlayerSeatView: no card slots.");
        return;
    }
    // The first face-down slot is the one dealt to; when it is gone (or the entry is empty) the
    // deal stops there rather than landing in a later slot out of order.
    for (size_t i = size_t(std::max(0, nextCardIndex)); i < cardViews.size(); ++i)
    {
        ScriptRef<CardView> view = cardViews[i];
        // A gone slot's flag is stale: whether it was face up says nothing, so the deal stops.
        if (!view || !IsAlive(view.Get()))
            return;
        // A slot already face up, for example one filled by SetCardAt, is passed over.
        if (!view->GetHidden())
            continue;
        playerseatview::Place(view.Get(), card);
        // A null card leaves its slot face down, so the flag alone would offer that slot again;
        // the index moves the deal on. From an empty seat, two null cards thus lay backs in slots
        // 0 and 1.
        ++nextCardIndex;
        return;
    }
}

void PlayerSeatView::SetCardAt(int32_t index, CardEntry* card)
{
    if (cardsLocked)
        return;
    if (cardViews.empty())
    {
        playerseatview::Warn("PlayerSeatView: no card slots.");
        return;
    }
    // The subtraction cannot wrap round, because the empty list has already returned above.
    if (index < 0 || size_t(index) > cardViews.size() - 1)
    {
        playerseatview::Warn("PlayerSeatView: no card slot at that index.");
        return;
    }
    // Placing by index does not move nextCardIndex, so it leaves the order of RevealNextCard's
    // deal alone.
    if (IsAlive(cardViews[size_t(index)].Get()))
        playerseatview::Place(cardViews[size_t(index)].Get(), card);
}

void PlayerSeatView::ShowCards(const SceneArray<CardView>& views, const std::vector<ScriptRef<CardEntry>>& cards, bool highlight)
{
    if (cardsLocked)
        return;
    // The loop is also bounded by the views, so surplus cards are dropped: 5 cards on 3 slots show
    // the first 3. With 2 cards on 3 slots, the third slot is switched off.
    const size_t count = std::max(cards.size(), views.size());
    for (size_t i = 0; i < count && i < views.size(); ++i)
    {
        CardView* view = views[i].Get();
        if (!IsAlive(view))
            continue;
        if (i < cards.size())
        {
            // The slot is left exactly as it was, shown or not.
            if (!cards[i])
                continue; // an invalid code: nothing to show in this slot
            playerseatview::Place(view, cards[i].Get());
            // With highlight set, the cards get the dim colour; without it they go back to white.
            playerseatview::Tint(view, highlight ? GlobalSettings::dimColour : playerseatview::kWhite);
        }
        else
            view->get_gameObject()->SetActive(false);
    }
}

void PlayerSeatView::ClearCards()
{
    cardsLocked = false;
    HideCards(cardViews);
}

void PlayerSeatView::HideCards(const SceneArray<CardView>& views)
{
    for (const ScriptRef<CardView>& view : views)
    {
        if (!IsAlive(view.Get()))
            continue;
        // Back side up, white and inactive: this also undoes the grey that a local player's fold
        // leaves on the cards. It takes no notice of the lock.
        view->SetHidden(true);
        playerseatview::Tint(view.Get(), playerseatview::kWhite);
        view->get_gameObject()->SetActive(false);
    }
    // Reset whichever list of views was passed, so the next deal starts at the first slot again.
    nextCardIndex = 0;
}

void PlayerSeatView::FoldCards(bool isLocalPlayer)
{
    // Locked before the sequence starts, so a card arriving while the fold is running cannot turn
    // up in a slot just emptied.
    cardsLocked = true;
    StartCoroutine(SeatFoldSequence(isLocalPlayer));
}

ScriptCoroutine PlayerSeatView::SeatFoldSequence(bool isLocalPlayer)
{
    namespace api = OrvexEngine;
    // The outer step moves past the slot that just flew. With two active opponent cards, slot 0
    // flies, then slot 1 after 0.1 seconds, and the next search finds none and ends. For the local
    // player the inner loop greys the active slots in a single pass and ends at once.
    for (size_t index = 0;; ++index)
    {
        // The next active slot: the local player's stay in place, greyed; an opponent's first
        // one flies.
        CardView* card = nullptr;
        for (; index < cardViews.size(); ++index)
        {
            CardView* slot = cardViews[index].Get();
            // Inactive slots hold no card to fold and are skipped.
            if (!IsAlive(slot) || !slot->get_gameObject()->get_activeInHierarchy())
                continue;
            if (isLocalPlayer)
            {
                playerseatview::Tint(slot, GlobalSettings::dimColour);
                continue;
            }
            card = slot;
            break;
        }
        if (card == nullptr)
        {
            co_yield ScriptRef<ScriptObject>();
            co_return;
        }
        GameKits::SpawnPool* pool = GetPool();
        // A missing prefab or target raises an error here, unlike most missing parts of the seat,
        // which are skipped or warned about.
        if (!IsAlive(foldCardPrefab.Get()))
            RaiseNullReferenceError();
        ScriptRef<api::Transform> copy = pool->Spawn(foldCardPrefab->get_transform().Get());
        if (!IsAlive(foldTarget.Get()) || !copy)
            RaiseNullReferenceError();
        // The parent is set first: the local scale below is relative to it, and reparenting with
        // the world place kept would recompute a scale set earlier.
        copy->SetParent(foldTarget.Get(), true);
        ScriptRef<api::Transform> from = card->get_transform();
        copy->set_localScale(from->get_localScale());
        copy->set_position(from->get_position());
        copy->set_rotation(from->get_rotation());
        ScriptRef<PlayerSeatView> self(this);
        // A flight takes 0.5 seconds while the cards leave 0.1 seconds apart, so several copies
        // can be in the air, each captured by its own completion.
        GameKits::TweenMove(copy.Get(), foldTarget->get_position(), 0.5f, false)->OnComplete([self, copy] {
            if (!IsAlive(self.Get()))
                return;
            // The pool may be gone or may have taken the copy back during the flight. Both are
            // tested, so the copy is not returned twice.
            GameKits::SpawnPool* owner = GameKits::PoolRegistry::TryGet(tableparts::TextOf(self->poolName.Get()));
            if (owner != nullptr && !owner->IsDespawned(copy.Get()))
                owner->Despawn(copy.Get());
        });
        // The slot is emptied as soon as the copy covers it, so the card is not seen in both
        // places.
        card->SetHidden(true);
        card->get_gameObject()->SetActive(false);
        co_yield NewWaitForSeconds(0.1f);
    }
}

void PlayerSeatView::StartTimer(float seconds)
{
    // Shown before the ring is tested, so a seat without a ring still shows the rest of its timer.
    playerseatview::SetActive(timerRoot.Get(), true);
    if (!IsAlive(timerRing.Get()))
        return;
    // Set before the tween is made, because the tween takes its start from the ring.
    timerRing->SetFill(playerseatview::kTimerStartFill);
    timerRing->get_gameObject()->SetActive(true);
    // Each turn may sound its warning once, so the flag starts afresh.
    timerWarned = false;
    timerSeconds = seconds;
    timerStartedAt = OrvexEngine::Time::get_time();
    // -1 stands for an empty label, so the first second shown counts as a change and is written.
    timerShown = -1;
    // A turn of no number (from a server's bad value) keeps no texts.
    const size_t texts = size_t(seconds > 0.0f ? std::min(std::ceil(seconds), playerseatview::kTimerTextsKept) : 0.0f) + 1;
    // The index is the number of seconds: a turn of 12.5 is rounded up to 13 and needs the 14
    // texts 0 to 13. The list only grows, so later turns reuse what is there and add just the
    // missing ones.
    while (timerTexts.size() < texts)
        timerTexts.push_back(ScriptRef<ScriptString>(ScriptStringNew(playerseatview::TurnSeconds(int(timerTexts.size())).c_str()).Get()));
    ScriptRef<PlayerSeatView> self(this);
    ScriptRef<FillBar> ring = timerRing;
    // The getter holds the ring and the setter holds the view, so either can be destroyed during
    // the turn without a dead one being used.
    timerTween = GameKits::TweenFloat([ring] { return IsAlive(ring.Get()) ? ring->GetFill() : 0.0f; },
                                      [self](float value) {
                                          if (IsAlive(self.Get()))
                                              self->SetTimerFill(value);
                                      },
                                      0.0f, seconds);
}

void PlayerSeatView::SetTimerFill(float value)
{
    if (!IsAlive(timerRing.Get()))
        return;
    timerRing->SetFill(value);
    if (IsAlive(timerLabel.Get()))
    {
        // The ring's fill follows the tween's ease, not the clock: the seconds left come from the
        // time the timer started, shown whole and rounded up (a turn never shows 0 before it ends).
        const float left = std::max(0.0f, timerSeconds - (OrvexEngine::Time::get_time() - timerStartedAt));
        // Rounded up, so 4.2 seconds left show 5. The small subtraction absorbs clock rounding:
        // 9.0005 shows 9 and not 10. An emptied ring gives -1, which clears the label.
        const int shown = value > 0.0f ? int(std::ceil(left - 1e-3f)) : -1;
        // The tween steps far more often than the second changes, so the label is written just
        // when the number does.
        if (shown != timerShown)
        {
            timerShown = shown;
            // Texts made in advance are used as they are; a second beyond those kept is formatted
            // when it is reached.
            if (shown >= 0 && size_t(shown) < timerTexts.size())
                timerLabel->set_text(timerTexts[size_t(shown)].Get());
            else
                playerseatview::SetText(timerLabel.Get(), shown >= 0 ? playerseatview::TurnSeconds(shown) : std::string());
        }
    }
    // The model is looked up only once the warning is due: the tween steps this every frame, and
    // the look-up is a component query.
    if (value <= playerseatview::kTimerWarningFill && !timerWarned)
    {
        ScriptRef<TableSeatModel> model = ContextModel<TableSeatModel>(Hub().Get());
        // The warning is for the local player's own turn. The flag is set together with the sound,
        // so while it is another player's turn the question is asked again at each step.
        if (IsAlive(model.Get()) && model->MyActing())
        {
            timerWarned = true;
            SoundController::GetInstance()->PlaySound(playerseatview::kTimerWarningSound, false, 0.0f);
        }
    }
    // The ring is switched off once it is empty; StartTimer switches it on again.
    if (value <= 0.0f)
        timerRing->get_gameObject()->SetActive(false);
}

void PlayerSeatView::StopTimer()
{
    if (timerTween)
        timerTween->Kill(true);
    // Ring and label are cleared directly, so the timer ends empty even when no tween was made.
    if (IsAlive(timerRing.Get()))
        timerRing->SetFill(0.0f);
    if (IsAlive(timerLabel.Get()))
        playerseatview::SetText(timerLabel.Get(), std::string());
    // Matches the label just emptied.
    timerShown = -1;
    playerseatview::SetActive(timerRoot.Get(), false);
}

ScriptClass* PlayerSeatViewClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "PlayerSeatView"))
        return existing;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<PlayerSeatView>(image, "", "PlayerSeatView", MessagingBehaviourClass());
    namespace api = OrvexEngine;
    using V = PlayerSeatView;
    // The card, chip and small component classes come first, since the fields below are declared
    // with types such as FillBar, CardView and ChipStack.
    RegisterCardClasses();
    RegisterChipClasses();
    RegisterSmallUIComponentClasses();
    // The scene's references in their order, each group's first under its inspector heading.
    auto field = [&](const char* name, ScriptClass* type, int32_t offset, const char* header = nullptr) {
        // The heading is added to the field that opens a group; the fields after it are passed
        // without one.
        ScriptField* made = ScriptAddField(klass, name, ScriptTypeOf(type), kScriptFieldPublic, offset);
        if (header != nullptr)
            ScriptFieldAddCustomAttribute(made, api::HeaderAttribute::New(ScriptStringNew(header).Get()).Get());
    };
    field("nameLabel", api::ScriptClassOf<api::UI::Text>(), ScriptFieldOffset(&V::nameLabel), "Player Info");
    field("chipsLabel", api::ScriptClassOf<api::UI::Text>(), ScriptFieldOffset(&V::chipsLabel));
    field("avatarImage", api::ScriptClassOf<api::Component>(), ScriptFieldOffset(&V::avatarImage));
    field("avatarFrame", api::ScriptClassOf<api::Component>(), ScriptFieldOffset(&V::avatarFrame));
    field("resultLabel", api::ScriptClassOf<api::UI::Text>(), ScriptFieldOffset(&V::resultLabel), "Winner");
    field("resultRoot", api::ScriptClassOf<api::Component>(), ScriptFieldOffset(&V::resultRoot));
    field("timerRing", api::ScriptClassOf<FillBar>(), ScriptFieldOffset(&V::timerRing), "Timer");
    field("timerRoot", api::ScriptClassOf<api::Component>(), ScriptFieldOffset(&V::timerRoot));
    field("infoRoot", api::ScriptClassOf<api::Component>(), ScriptFieldOffset(&V::infoRoot), "Cards");
    field("chipAnchor", api::ScriptClassOf<api::Transform>(), ScriptFieldOffset(&V::chipAnchor));
    // Declared with the array's class and not the element's, because the scene holds a list of
    // slots here.
    field("cardViews", SceneArray<CardView>::ArrayClass(), ScriptFieldOffset(&V::cardViews));
    field("foldTarget", api::ScriptClassOf<api::Transform>(), ScriptFieldOffset(&V::foldTarget));
    field("foldCardPrefab", api::ScriptClassOf<api::GameObject>(), ScriptFieldOffset(&V::foldCardPrefab));
    // A plain string among the object references; Construct gives it its default.
    field("poolName", ScriptGetCorlibClasses().string, ScriptFieldOffset(&V::poolName));
    field("bubble", api::ScriptClassOf<api::UI::Graphic>(), ScriptFieldOffset(&V::bubble), "Bubble Message");
    field("bubbleLabel", api::ScriptClassOf<api::UI::Text>(), ScriptFieldOffset(&V::bubbleLabel));
    field("floatingText", api::ScriptClassOf<api::Transform>(), ScriptFieldOffset(&V::floatingText), "Actions");
    field("betFrom", api::ScriptClassOf<api::Transform>(), ScriptFieldOffset(&V::betFrom), "Chips");
    field("betTo", api::ScriptClassOf<api::Transform>(), ScriptFieldOffset(&V::betTo));
    field("betStack", api::ScriptClassOf<ChipStack>(), ScriptFieldOffset(&V::betStack));
    field("stickerObject", api::ScriptClassOf<api::Component>(), ScriptFieldOffset(&V::stickerObject), "Sticker");
    field("dealerAnchor", api::ScriptClassOf<api::Transform>(), ScriptFieldOffset(&V::dealerAnchor));
    // Construct is registered as the constructor, which is how a seat made by the script side gets
    // its pool name.
    ScriptAddVoidMethod<PlayerSeatView, &PlayerSeatView::Construct>(klass, ".ctor");
    return klass;
}
} // namespace Game
