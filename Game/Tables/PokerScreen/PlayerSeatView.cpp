/*
 * Presents one player's seat: labels, cards, action word, chat, countdown, chips and sticker.
 * Callers push state in, and timed effects run as tweens or coroutines that call back into the
 * seat. The cards share two pieces of state: folded makes the deal and show calls do nothing, and
 * dealtCount is where the next deal starts looking. ResetCards or ResetSeat must therefore come
 * between a fold and the next hand. Callbacks check that the seat is still alive, since the scene
 * may destroy it while an effect runs.
 */
#include "Game/Tables/PokerScreen/PlayerSeatView.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Tables/Shared/NumberText.h"
#include "Game/Literals/TablePokerScreenLiterals.h"
#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Services/Localization.h"
#include "Game/Services/SoundController.h"
#include "Game/Tables/PokerScreen/PokerTableModel.h"
#include "Game/UIFramework/Core/UiContext.h"
#include "ScriptApi/Animation/Animator.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "Game/UIFramework/Components/FillColorRamp.h"
#include "Game/UIFramework/CardsAndChips/Cards.h"
#include "Game/UIFramework/CardsAndChips/ChipStack.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Attributes.h"
#include "ScriptApi/Core/EditorMarks.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <algorithm>
#include <cmath>

namespace Game::TableViews
{
namespace table2seatview_detail
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::TableViews;

// Returns nothing, so a void method can warn and leave in one return statement.
void Warn(const char* text)
{
    api::Debug::LogWarning(ScriptStringNew(text).Get());
}

size_t Length(const PlayerSeatView::CardViews& views)
{
    return views.size();
}

// The true includes inactive children, which is needed because the text of a hidden bubble is
// inactive too.
ScriptRef<api::UI::Text> ChildText(api::Component* node)
{
    return IsAlive(node) ? node->GetComponentInChildren<api::UI::Text>(true) : nullptr;
}

// The bubble's prefix and word key of each action kind 6..12.
struct BubbleWord
{
    const char* prefix;
    const char* key;
};
// The table is indexed by kind - 6, so its rows must stay in the order of the kinds: kind 9 reads
// row 3, the raise. Kinds outside 6 to 12 give null.
const BubbleWord* BubbleWordOf(int32_t kind)
{
    static const BubbleWord words[] = {
        { lit::kBubblePrefixCheck, lit::kLocBubbleCheck },       // 6
        { lit::kBubblePrefixFold, lit::kLocBubbleFold },         // 7
        { lit::kBubblePrefixCheck, GameLiterals::TableScreen::kLocCall }, // 8
        { lit::kBubblePrefixRaise, lit::kLocBubbleRaise },       // 9
        { lit::kBubblePrefixRaise, GameLiterals::TableScreen::kLocBet },  // 10
        { lit::kBubblePrefixAllIn, lit::kLocBubbleAllIn },       // 11
        { lit::kBubblePrefixShow, lit::kLocBubbleShow },         // 12
    };
    return kind >= 6 && kind <= 12 ? &words[kind - 6] : nullptr;
}

// Treats an empty or destroyed entry as null. The index is not checked here, so callers keep it
// below the length.
CardView* ViewAt(const PlayerSeatView::CardViews& views, size_t i)
{
    CardView* view = views[i].Get();
    return IsAlive(view) ? view : nullptr;
}

// A missing component is passed over in silence, for parts that a seat may do without.
void SetShown(api::Component* component, bool shown)
{
    if (IsAlive(component))
        component->get_gameObject()->SetActive(shown);
}

// Needs a live view. The rank is converted to the card set's numbering on the way.
void Give(CardView* view, const PlayingCard& card)
{
    view->SetCard(card.suit, card.SetRank());
}

// Built on first use and kept for the rest of the program, so the returned reference stays valid.
const AmountFormatter& DefaultFormatter()
{
    static const AmountFormatter formatter = [](double value) { return NumberText::FormatAmountText(value); };
    return formatter;
}
} // namespace table2seatview_detail

void PlayerSeatView::Construct()
{
    poolName = ScriptStringNew(GameLiterals::TableViews::kSeatCardPool);
}

GameKits::SpawnPool* PlayerSeatView::GetPool() const
{
    return GameKits::PoolRegistry::Get(tableparts::TextOf(poolName.Get()));
}

// Without a card target of its own the seat warns and offers its own transform, so a card still
// has somewhere to go.
OrvexEngine::Transform* PlayerSeatView::GetCardTarget()
{
    if (IsAlive(cardTarget.Get()))
        return cardTarget.Get();
    table2seatview_detail::Warn(table2seatview_detail::lit::kSeatNoCardTarget);
    return get_transform().Get();
}

// A missing label reads as an empty string, the same as a label with no text.
std::string PlayerSeatView::GetNameText() const
{
    return IsAlive(nameLabel.Get()) ? ScriptStringToUtf8(nameLabel->get_text().Get()) : std::string();
}

std::string PlayerSeatView::GetStackText() const
{
    return IsAlive(stackLabel.Get()) ? ScriptStringToUtf8(stackLabel->get_text().Get()) : std::string();
}

void PlayerSeatView::SetStackText(const std::string& text)
{
    if (IsAlive(stackLabel.Get()))
        stackLabel->set_text(ScriptStringNew(text.c_str()).Get());
}

void PlayerSeatView::SetNameText(const std::string& text)
{
    if (IsAlive(nameLabel.Get()))
        nameLabel->set_text(ScriptStringNew(text.c_str()).Get());
}

// The name is written before the stack label is checked, so a missing stack label still leaves the
// new name shown. A missing name label stops both.
void PlayerSeatView::SetNameAndStackText(const std::string& name, const std::string& stack)
{
    namespace d = table2seatview_detail;
    if (!IsAlive(nameLabel.Get()))
        return d::Warn(d::lit::kSeatNoNameLabel);
    SetNameText(name);
    if (!IsAlive(stackLabel.Get()))
        return d::Warn(d::lit::kSeatNoStackLabel);
    SetStackText(stack);
}

void PlayerSeatView::SetResultPanelActive(bool shown)
{
    namespace d = table2seatview_detail;
    if (!IsAlive(resultPanel.Get()))
        return d::Warn(d::lit::kSeatNoResultPanel);
    resultPanel->get_gameObject()->SetActive(shown);
}

// Without animation the text is set at once and there is no handle, so callers must expect null.
// With it, the number counts from what the label shows to the value: a label of 1500 and a value
// of 2000 run from 1500 up to 2000.
GameKits::TweenHandle PlayerSeatView::SetStack(bool animate, AmountFormatter formatter, double value)
{
    namespace d = table2seatview_detail;
    // An empty formatter is replaced here; calling it as it is would throw.
    const AmountFormatter format = formatter ? std::move(formatter) : d::DefaultFormatter();
    if (!animate)
    {
        SetStackText(format(value));
        return nullptr;
    }
    double shown = 0.0;
    // The parse is a test of the label and its result is not used. A text that is no amount is
    // replaced before the count begins.
    if (!NumberText::TryParseAmount(GetStackText(), shown))
        SetStackText(d::lit::kSeatStackFallback);
    // The reference held by the callbacks does not stop the scene from destroying the seat, so
    // both test that it is alive before they use it.
    ScriptRef<PlayerSeatView> self(this);
    GameKits::TweenHandle count = GameKits::TweenDouble([self] { return IsAlive(self.Get()) ? self->ReadStackValue() : 0.0; },
                                                        [self, format](double v) {
                                                            if (IsAlive(self.Get()))
                                                                self->WriteStackValue(format, v);
                                                        },
                                                        value, d::lit::kSeatStackSeconds);
    // Ties the count to this seat, so that it can be found by its target.
    count->SetTarget(this);
    return count;
}

double PlayerSeatView::ReadStackValue() const
{
    // A whole number in any number style; a fraction or no number counts from 0.
    double value = 0.0;
    // The floor test finds fractions: 12.5 has the floor 12, differs from it and so counts from 0,
    // while 1500 equals its floor and is kept.
    if (!NumberText::TryParseAmount(GetStackText(), value) || value != std::floor(value))
        return 0.0;
    return value;
}

void PlayerSeatView::WriteStackValue(const AmountFormatter& formatter, double value)
{
    SetStackText(formatter(value));
}

// Looks for the view that the next dealt card goes to. Views that are missing or already face up
// are passed over, and null means that nothing is left to fill.
CardView* PlayerSeatView::FindNextFaceDownCard()
{
    namespace d = table2seatview_detail;
    // Only a missing array is warned about: an empty one is a seat with no card views to fill.
    if (!cards.array)
    {
        d::Warn(d::lit::kSeatNoCards);
        return nullptr;
    }
    // A negative count is raised to 0 first, because converted to size_t it would become a huge
    // index and skip the whole row.
    for (size_t i = size_t(std::max(0, dealtCount)); i < d::Length(cards); ++i)
        if (CardView* view = d::ViewAt(cards, i); view != nullptr && view->IsFaceDown())
            return view;
    return nullptr;
}

// An empty card is dealt face down, as for a player whose cards are not known. It counts as dealt
// all the same: after one such card dealtCount is 1, and the next deal starts at view 1 instead of
// finding view 0 face down again.
void PlayerSeatView::DealNextCard(const OptionalCard& card)
{
    if (folded)
        return;
    CardView* view = FindNextFaceDownCard();
    if (view == nullptr)
        return;
    view->get_gameObject()->SetActive(true);
    if (card)
        table2seatview_detail::Give(view, *card);
    view->SetFaceDown(!card);
    ++dealtCount;
}

// Sets a chosen slot without moving dealtCount, so it does not change where DealNextCard goes on.
// An empty card turns the slot face down.
void PlayerSeatView::ShowCardAt(int32_t slot, const OptionalCard& card)
{
    namespace d = table2seatview_detail;
    if (folded)
        return;
    if (!cards.array)
        return d::Warn(d::lit::kSeatNoCards);
    // The sign is tested before the conversion to size_t, which would hide a negative slot in a
    // large number.
    if (slot < 0 || size_t(slot) >= d::Length(cards))
        return d::Warn(d::lit::kSeatNoSuchSlot);
    CardView* view = d::ViewAt(cards, size_t(slot));
    if (view == nullptr)
        return;
    view->get_gameObject()->SetActive(true);
    if (card)
        d::Give(view, *card);
    view->SetFaceDown(!card);
}

// The fold check lives here, so code that calls ShowCardFaces directly shows the cards whatever
// the seat's state.
void PlayerSeatView::ShowCards(const CardViews& views, const CardList& values)
{
    if (!folded)
        ShowCardFaces(views, values);
}

// Makes the views match the list: a view with a card is opened, and one whose value is empty or
// past the list's end is hidden. With 4 views and 2 cards, views 0 and 1 open and 2 and 3
// disappear. Values beyond the last view are ignored.
void ShowCardFaces(const SceneArray<CardView>& views, const CardList& values)
{
    namespace d = table2seatview_detail;
    const size_t count = std::max(d::Length(views), values.size());
    for (size_t i = 0; i < count && i < d::Length(views); ++i)
    {
        CardView* view = d::ViewAt(views, i);
        if (view == nullptr)
            continue;
        if (i < values.size() && values[i])
        {
            view->get_gameObject()->SetActive(true);
            d::Give(view, *values[i]);
            view->SetFaceDown(false);
        }
        else
            view->get_gameObject()->SetActive(false);
    }
}

// Turns the cards over and removes any tint, but leaves them shown or hidden as they were.
void PlayerSeatView::ResetCardFaces(const CardViews& views)
{
    namespace d = table2seatview_detail;
    for (size_t i = 0; i < d::Length(views); ++i)
        if (CardView* view = d::ViewAt(views, i))
        {
            view->SetFaceDown(true);
            if (IsAlive(view->image.Get()))
                view->image->set_color(OrvexEngine::Color::get_white());
        }
}

// Turning the views face down matters for the next deal, which accepts no others. The count
// returns to 0 so that the deal starts at the first view again.
void PlayerSeatView::HideCards(const CardViews& views)
{
    namespace d = table2seatview_detail;
    ResetCardFaces(views);
    for (size_t i = 0; i < d::Length(views); ++i)
        if (CardView* view = d::ViewAt(views, i))
            view->get_gameObject()->SetActive(false);
    dealtCount = 0;
}

// Readies the cards alone; the result panel and the hand's name stay, which is where it differs
// from ResetSeat.
void PlayerSeatView::ResetCards()
{
    folded = false;
    HideCards(cards);
}

void PlayerSeatView::ResetSeat()
{
    table2seatview_detail::SetShown(resultPanel.Get(), false);
    HideHandName();
    folded = false;
    HideCards(cards);
}

void PlayerSeatView::ShowHandName(const std::string& text)
{
    if (!IsAlive(handNameLabel.Get()))
        return;
    // The label may be inactive since the last HideHandName, so inactive children are searched as
    // well.
    if (ScriptRef<OrvexEngine::UI::Text> label = handNameLabel->GetComponentInChildren<OrvexEngine::UI::Text>(true))
        label->set_text(ScriptStringNew(text.c_str()).Get());
    handNameLabel->get_gameObject()->SetActive(true);
    // The hand's name stands where the seat's last word does, beside the cards toward the
    // table's middle: an all-in word the showdown keeps would lie over it.
    if (IsAlive(bubble.Get()) && bubble->get_gameObject()->get_activeSelf())
        HideBubble();
}

void PlayerSeatView::HideHandName()
{
    if (!IsAlive(handNameLabel.Get()))
        return;
    if (ScriptRef<OrvexEngine::UI::Text> label = handNameLabel->GetComponentInChildren<OrvexEngine::UI::Text>(true))
        label->set_text(ScriptStringNew("").Get());
    handNameLabel->get_gameObject()->SetActive(false);
}

// A missing result label raises an error before anything has changed, while a missing panel is
// passed over. The cards go through ShowCards, so a folded seat shows its result but keeps its
// cards closed.
void PlayerSeatView::ShowResult(const CardList& values, double first, double second)
{
    namespace d = table2seatview_detail;
    if (!IsAlive(resultLabel.Get()))
        RaiseNullReferenceError();
    const std::string text = NumberText::FormatAmountText(first) + d::lit::kSeatResultSeparator + NumberText::FormatAmountText(second) + d::lit::kSeatResultClose;
    resultLabel->set_text(ScriptStringNew(text.c_str()).Get());
    d::SetShown(resultPanel.Get(), true);
    ShowCards(cards, values);
}

// Without an anchor the answer is the world's origin, which a caller cannot tell from an anchor
// placed there.
OrvexEngine::Vector3 PlayerSeatView::GetDealerAnchorPosition() const
{
    return IsAlive(dealerAnchor.Get()) ? dealerAnchor->get_position() : OrvexEngine::Vector3(0, 0, 0);
}

// Sets the word, puts the bubble at its start scale and eases it to 1, then reports to
// OnBubbleShown. Returns null when the bubble or its text is missing, so the handle needs a check
// before use.
GameKits::TweenHandle PlayerSeatView::ShowBubble(const std::string& text)
{
    namespace d = table2seatview_detail;
    ScriptRef<d::api::UI::Text> label = IsAlive(bubble.Get()) ? d::ChildText(bubble.Get()) : nullptr;
    if (!IsAlive(label.Get()))
    {
        d::Warn(d::lit::kSeatNoBubble);
        return nullptr;
    }
    label->set_text(ScriptStringNew(text.c_str()).Get());
    // A scale tween left from the previous word would go on writing the scale beside the new one,
    // so it is ended before the start scale is set.
    GameKits::KillTweensOf(bubble.Get(), false);
    const float start = d::lit::kBubbleStartScale;
    bubble->set_localScale(d::api::Vector3(start, start, start));
    bubble->get_gameObject()->SetActive(true);
    ScriptRef<PlayerSeatView> self(this);
    GameKits::TweenHandle shrink = GameKits::TweenScale(bubble.Get(), 1.0f, d::lit::kBubbleSeconds);
    shrink->OnComplete([self] {
        if (IsAlive(self.Get()))
            self->OnBubbleShown();
    });
    return shrink;
}

void PlayerSeatView::HideBubble()
{
    namespace d = table2seatview_detail;
    ScriptRef<d::api::UI::Text> label = IsAlive(bubble.Get()) ? d::ChildText(bubble.Get()) : nullptr;
    if (!IsAlive(label.Get()))
        return d::Warn(d::lit::kSeatNoBubble);
    bubble->get_gameObject()->SetActive(false);
    label->set_text(ScriptStringNew("").Get());
}

// A kind without a word leaves the bubble as it is, including a word already on show.
void PlayerSeatView::ShowActionBubble(int32_t kind)
{
    namespace d = table2seatview_detail;
    const d::BubbleWord* word = d::BubbleWordOf(kind);
    if (word == nullptr)
        return;
    // The word is translated first and put in capitals afterwards, so the capitals follow the
    // language in use.
    ShowBubble(std::string(word->prefix) + UpperCaseRoot(Localization::Get(word->key)) + d::lit::kBubbleSuffix);
}

// Fades the balloon in, holds it and fades it out, then clears it. A new message during an old one
// starts the whole run again with its own text.
void PlayerSeatView::ShowChat(const std::string& text)
{
    namespace d = table2seatview_detail;
    if (IsAlive(chatLabel.Get()))
        chatLabel->set_text(ScriptStringNew(text.c_str()).Get());
    if (!IsAlive(chatBalloon.Get()))
        return;
    const d::api::Color clear{ 1.0f, 1.0f, 1.0f, 0.0f };
    // Ends the fades of an earlier message too; its fade-out would otherwise close the balloon
    // over the new text.
    GameKits::KillTweensOf(chatBalloon.Get(), false);
    chatBalloon->set_color(clear);
    chatBalloon->get_gameObject()->SetActive(true);
    GameKits::TweenColor(chatBalloon.Get(), d::api::Color::get_white(), d::lit::kChatFadeInSeconds)->SetEase(GameKits::TweenEase::Linear);
    ScriptRef<PlayerSeatView> self(this);
    // Both fades are created now and the delay counts from this call, so the hold time includes
    // the fade-in. It has to stay longer than the fade-in, or two tweens would write the colour at
    // once.
    GameKits::TweenColor(chatBalloon.Get(), clear, d::lit::kChatFadeOutSeconds)
        ->SetDelay(d::lit::kChatHoldSeconds)
        .SetEase(GameKits::TweenEase::Linear)
        .OnComplete([self] {
            if (IsAlive(self.Get()))
                self->ClearChat();
        });
}

void PlayerSeatView::ClearChat()
{
    if (IsAlive(chatLabel.Get()))
        chatLabel->set_text(ScriptStringNew("").Get());
    table2seatview_detail::SetShown(chatBalloon.Get(), false);
}

// Drains the ring from its start fill to 0 over the given seconds. The root is shown even when
// there is no ring, in which case nothing runs and null is returned.
GameKits::TweenHandle PlayerSeatView::StartCountdown(float seconds)
{
    namespace d = table2seatview_detail;
    d::SetShown(countdownRoot.Get(), true);
    if (!IsAlive(countdownRing.Get()))
        return nullptr;
    // Made anew for each countdown and shared with its setter, so the warning sound can come once
    // per countdown and is ready again for the next.
    auto state = std::make_shared<CountdownState>();
    // The fill is set before the tween exists, because the tween takes its starting value from the
    // ring.
    countdownRing->SetFill(d::lit::kCountdownStartFill);
    countdownRing->get_gameObject()->SetActive(true);
    ScriptRef<PlayerSeatView> self(this);
    countdownTween = GameKits::TweenFloat([self] { return IsAlive(self.Get()) ? self->ReadCountdownFill() : 0.0f; },
                                          [self, state](float value) {
                                              if (IsAlive(self.Get()))
                                                  self->WriteCountdownFill(*state, value);
                                          },
                                          0.0f, seconds);
    return countdownTween;
}

float PlayerSeatView::ReadCountdownFill() const
{
    return IsAlive(countdownRing.Get()) ? countdownRing->GetFill() : 0.0f;
}

// Called for each step of the countdown. Besides drawing the ring, it plays the warning once the
// fill is low on the local player's turn, and hides the ring when it is empty.
void PlayerSeatView::WriteCountdownFill(CountdownState& state, float value)
{
    namespace d = table2seatview_detail;
    if (!IsAlive(countdownRing.Get()))
        return;
    countdownRing->SetFill(value);
    ScriptRef<PokerTableModel> model = ContextModel<PokerTableModel>(Hub().Get());
    // The warned mark is set together with the sound. While the turn flag is off it stays clear,
    // so a flag that comes on late in the countdown still gets its warning.
    if (IsAlive(model.Get()) && model->GetLocalTurnFlag() && countdownRing->GetFill() <= d::lit::kCountdownWarningFill && !state.warned)
    {
        state.warned = true;
        SoundController::GetInstance()->PlaySound(d::lit::kCountdownWarningSound, false, 0.0f);
    }
    if (countdownRing->GetFill() <= 0.0f)
        countdownRing->get_gameObject()->SetActive(false);
}

// The tween is ended before the ring is emptied, so that no later step writes the fill back. A
// seat that has not started a countdown has no tween and skips that part.
void PlayerSeatView::StopCountdown()
{
    if (countdownTween)
        countdownTween->Kill(true);
    if (IsAlive(countdownRing.Get()))
        countdownRing->SetFill(0.0f);
    table2seatview_detail::SetShown(countdownRoot.Get(), false);
}

// Scales the whole seat, so the chat balloon grows with it; PlaceChatForTurn gives the balloon its
// matching place at the same time.
void PlayerSeatView::PulseScale(bool up)
{
    GameKits::TweenScale(get_transform().Get(), up ? GameLiterals::TableViews::kSeatTurnScale : 1.0f, GameLiterals::TableViews::kSeatTurnSeconds);
    PlaceChatForTurn(up);
}

// Moves the balloon to its turn place and back. A call that repeats the current state is ignored:
// a second true would save the turn place as the resting place, and the balloon could not return.
void PlayerSeatView::PlaceChatForTurn(bool atTurn)
{
    if (!IsAlive(chatBalloon.Get()) || !IsAlive(chatTurnPlace.Get()) || atTurn == chatAtTurnPlace)
        return;
    ScriptRef<OrvexEngine::Transform> balloon = chatBalloon->get_transform();
    if (atTurn)
    {
        // The resting place and scale are saved before they are overwritten; the branch below
        // restores them.
        chatRestPosition = balloon->get_localPosition();
        chatRestScale = balloon->get_localScale();
        balloon->set_localPosition(chatTurnPlace->get_localPosition());
        balloon->set_localScale(chatTurnPlace->get_localScale());
    }
    else
    {
        balloon->set_localPosition(chatRestPosition);
        balloon->set_localScale(chatRestScale);
    }
    chatAtTurnPlace = atTurn;
}

// The caller gives the amount, since the chips leave the player's own stack for the bet.
void PlayerSeatView::MoveChipsToBet(double amount)
{
    namespace d = table2seatview_detail;
    if (!IsAlive(chipMover.Get()))
        return d::Warn(d::lit::kSeatNoChipMover);
    ChipStack::FlyChips(chipMover.Get(), chipPoint.Get(), betPoint.Get(), d::lit::kSeatChipCount, amount);
}

// The reverse way, with the amount the chip mover already holds, so the caller need not remember
// the bet.
void PlayerSeatView::ReturnBetChips()
{
    namespace d = table2seatview_detail;
    if (!IsAlive(chipMover.Get()))
        return d::Warn(d::lit::kSeatNoChipMover);
    ChipStack::FlyChips(chipMover.Get(), betPoint.Get(), chipPoint.Get(), d::lit::kSeatChipCount, chipMover->Amount());
}

// Starts at the bet and, like the return, takes the amount from the chip mover.
void PlayerSeatView::CollectBetTo(OrvexEngine::Transform* target)
{
    namespace d = table2seatview_detail;
    if (!IsAlive(chipMover.Get()))
        return d::Warn(d::lit::kSeatNoChipMover);
    ChipStack::FlyChipsAway(chipMover.Get(), betPoint.Get(), target, d::lit::kSeatChipCount, chipMover->Amount());
}

// Starts at the player's chips instead of the bet, so the amount has to come from the caller.
void PlayerSeatView::SendChipsTo(OrvexEngine::Transform* target, double amount)
{
    namespace d = table2seatview_detail;
    if (!IsAlive(chipMover.Get()))
        return d::Warn(d::lit::kSeatNoChipMover);
    ChipStack::FlyChipsAway(chipMover.Get(), chipPoint.Get(), target, d::lit::kSeatChipCount, amount);
}

void PlayerSeatView::TakeChipsFrom(OrvexEngine::Transform* source, double amount)
{
    namespace d = table2seatview_detail;
    if (!IsAlive(chipMover.Get()))
        return d::Warn(d::lit::kSeatNoChipMover);
    ChipStack::FlyChipsAway(chipMover.Get(), source, chipPoint.Get(), d::lit::kSeatChipCount, amount);
}

// Shows the sticker with the given animation and starts a routine that hides it. A new sticker
// replaces one that is still playing.
void PlayerSeatView::PlaySticker(OrvexEngine::RuntimeAnimatorController* controller)
{
    namespace api = OrvexEngine;
    if (!IsAlive(sticker.Get()))
        return;
    ScriptRef<api::Animator> animator = sticker->GetComponent<api::Animator>();
    // The old routine is stopped first, or its wait would run out and hide the new sticker too
    // early.
    if (stickerRoutine)
        StopCoroutine(stickerRoutine.Get());
    stickerRoutine = nullptr;
    if (IsAlive(animator.Get()))
        animator->set_runtimeAnimatorController(controller);
    // Activated before the routine starts, because the routine reads the animator's current state.
    sticker->get_gameObject()->SetActive(true);
    if (ScriptRef<api::UI::Image> picture = sticker->GetComponent<api::UI::Image>(); IsAlive(picture.Get()))
        picture->set_preserveAspect(true);
    stickerRoutine = StartCoroutine(StickerSequence(animator));
}

// The animator is taken by value, so the coroutine keeps its own reference after the caller has
// returned. Without an animator the wait is 0 seconds and the sticker is hidden right after it.
ScriptCoroutine PlayerSeatView::StickerSequence(ScriptRef<OrvexEngine::Animator> animator)
{
    float seconds = 0.0f;
    if (IsAlive(animator.Get()))
    {
        const OrvexEngine::AnimatorStateInfo state = animator->GetCurrentAnimatorStateInfo(0);
        seconds = state.get_length() + state.get_normalizedTime();
    }
    co_yield NewWaitForSeconds(seconds);
    table2seatview_detail::SetShown(sticker.Get(), false);
}

// The mark is set before the animation starts, so a card dealt or shown while the backs are still
// flying is refused.
void PlayerSeatView::FoldCards()
{
    folded = true;
    StartCoroutine(FoldSequence());
}

// For each visible card a pooled card back takes its place and flies to the muck while the card
// itself is hidden. The cards leave one after another, a gap apart.
ScriptCoroutine PlayerSeatView::FoldSequence()
{
    namespace d = table2seatview_detail;
    namespace api = OrvexEngine;
    for (size_t i = 0; i < d::Length(cards); ++i)
    {
        CardView* card = cards[i].Get();
        // A hidden or missing card still costs its gap, so the sequence keeps the same rhythm
        // whichever cards are on show.
        if (!IsAlive(card) || !card->get_gameObject()->get_activeInHierarchy())
        {
            co_yield NewWaitForSeconds(d::lit::kFoldGapSeconds);
            continue;
        }
        // Checked once a visible card is found, so a seat with nothing to fold can lack both
        // references.
        if (!IsAlive(cardBackPrefab.Get()) || !IsAlive(muckPoint.Get()))
            RaiseNullReferenceError();
        ScriptRef<api::Transform> back = GetPool()->Spawn(cardBackPrefab.Get());
        if (!back)
            RaiseNullReferenceError();
        back->SetParent(muckPoint.Get(), true);
        ScriptRef<api::Transform> from = card->get_transform();
        // Copied after the parenting, so the back covers the card exactly where it lies. Scale is
        // a local value here, position and rotation are world ones.
        back->set_localScale(from->get_localScale());
        back->set_position(from->get_position());
        back->set_rotation(from->get_rotation());
        ScriptRef<PlayerSeatView> self(this);
        // The back returns to the pool when it lands. The pool is looked up again by name because
        // it may be gone by then, and a back it already holds is not given back twice.
        GameKits::TweenMove(back.Get(), muckPoint->get_position(), d::lit::kFoldFlightSeconds, false)->OnComplete([self, back] {
            if (!IsAlive(self.Get()))
                return;
            GameKits::SpawnPool* pool = GameKits::PoolRegistry::TryGet(tableparts::TextOf(self->poolName.Get()));
            if (pool != nullptr && !pool->IsDespawned(back.Get()))
                pool->Despawn(back.Get());
        });
        // Left face down for the next hand, since the deal looks for face-down views.
        card->SetFaceDown(true);
        card->get_gameObject()->SetActive(false);
        co_yield NewWaitForSeconds(d::lit::kFoldGapSeconds);
    }
    co_yield ScriptRef<ScriptObject>();
}

// A class found by its name is returned as it is, so repeated calls do not add the fields again.
ScriptClass* PlayerSeatViewClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "Table2PlayerSeatView"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<PlayerSeatView>(image, "", "Table2PlayerSeatView", MessagingBehaviourClass());
    using V = PlayerSeatView;
    RegisterCardClasses();
    // The scene's references: private fields the serializer still stores, each group's first
    // under its inspector heading.
    auto field = [&](const char* name, ScriptClass* type, int32_t offset, const char* header = nullptr) {
        tableparts::AddSavedField(klass, name, type, offset, header);
    };
    field("nameLabel", api::ScriptClassOf<api::UI::Text>(), ScriptFieldOffset(&V::nameLabel), "Player Info");
    field("stackLabel", api::ScriptClassOf<api::UI::Text>(), ScriptFieldOffset(&V::stackLabel));
    field("avatarImage", api::ScriptClassOf<api::UI::Image>(), ScriptFieldOffset(&V::avatarImage));
    field("defaultAvatar", api::ScriptClassOf<api::Sprite>(), ScriptFieldOffset(&V::defaultAvatar));
    field("resultLabel", api::ScriptClassOf<api::UI::Text>(), ScriptFieldOffset(&V::resultLabel), "Winner");
    field("resultPanel", api::ScriptClassOf<api::Component>(), ScriptFieldOffset(&V::resultPanel));
    field("countdownRing", api::ScriptClassOf<FillColorRamp>(), ScriptFieldOffset(&V::countdownRing), "Timer");
    field("countdownRoot", api::ScriptClassOf<api::Component>(), ScriptFieldOffset(&V::countdownRoot));
    field("handNameLabel", api::ScriptClassOf<api::Component>(), ScriptFieldOffset(&V::handNameLabel), "Cards");
    field("cardTarget", api::ScriptClassOf<api::Transform>(), ScriptFieldOffset(&V::cardTarget));
    field("cards", SceneArray<CardView>::ArrayClass(), ScriptFieldOffset(&V::cards));
    field("muckPoint", api::ScriptClassOf<api::Transform>(), ScriptFieldOffset(&V::muckPoint));
    field("cardBackPrefab", api::ScriptClassOf<api::Transform>(), ScriptFieldOffset(&V::cardBackPrefab));
    field("poolName", ScriptGetCorlibClasses().string, ScriptFieldOffset(&V::poolName));
    field("chatBalloon", api::ScriptClassOf<api::UI::Image>(), ScriptFieldOffset(&V::chatBalloon), "Bubble Message");
    field("chatLabel", api::ScriptClassOf<api::UI::Text>(), ScriptFieldOffset(&V::chatLabel));
    field("bubble", api::ScriptClassOf<api::Transform>(), ScriptFieldOffset(&V::bubble), "Actions");
    field("chipPoint", api::ScriptClassOf<api::Transform>(), ScriptFieldOffset(&V::chipPoint), "Chips");
    field("betPoint", api::ScriptClassOf<api::Transform>(), ScriptFieldOffset(&V::betPoint));
    field("chipMover", api::ScriptClassOf<ChipStack>(), ScriptFieldOffset(&V::chipMover));
    field("sticker", api::ScriptClassOf<api::Component>(), ScriptFieldOffset(&V::sticker), "Sticker");
    field("dealerAnchor", api::ScriptClassOf<api::Transform>(), ScriptFieldOffset(&V::dealerAnchor));
    // Registered as the constructor, which gives a new seat its default pool name.
    ScriptAddVoidMethod<V, &V::Construct>(klass, ".ctor");
    return klass;
}
} // namespace Game::TableViews
