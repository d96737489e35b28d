/*
 * Draws one player's seat: name, chips, cards and turn timer. Text setters go through small
 * helpers that skip dead labels. Cards are dealt into slots by RevealNextCard, SetCardAt or
 * ShowCards until FoldCards sets a lock that all three respect; ClearCards lifts the lock and
 * resets the slots for new cards. StartTimer launches a tween that feeds SetTimerFill on its way
 * to zero, and StopTimer ends it early. The last function registers the class and some of its
 * fields with the script runtime.
 */
#include "Game/Table/Screens/PlayerSeatView.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Services/SoundController.h"
#include "Game/Table/Screens/TableSeatModel.h"
#include "Game/UIFramework/Components/SmallUIComponents.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/Core/UiContext.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <algorithm>

namespace Game
{
namespace playerseatview
{
namespace api = OrvexEngine;

void Warn(const char* text)
{
    api::Debug::LogWarning(ScriptStringNew(text).Get());
}

// A dead label and a label with null text both read as an empty string, so callers cannot tell
// them apart from a blank one.
std::string TextOf(api::UI::Text* label)
{
    return IsAlive(label) && label->get_text() ? ScriptStringToUtf8(label->get_text().Get()) : std::string();
}

void SetText(api::UI::Text* label, const std::string& text)
{
    if (IsAlive(label))
        label->set_text(ScriptStringNew(text.c_str()).Get());
}

void Tint(CardView* view, const api::Color& colour)
{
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
    view->get_gameObject()->SetActive(true);
    if (card != nullptr)
        view->SetCard(card->suit, card->rank);
    // A null card skips SetCard and only turns the slot to its back, so the slot still counts as
    // hidden afterwards.
    view->SetHidden(card == nullptr);
}

const api::Color kWhite{ 1.0f, 1.0f, 1.0f, 1.0f };
// The ring's fill runs from 0.75 down to 0. The warning at 0.32 comes once 0.43 of that 0.75 is
// used up, about 57% of the sweep.
constexpr float kTimerStartFill = 0.75f;
constexpr float kTimerWarningFill = 0.32f;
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
    playerseatview::SetText(nameLabel.Get(), text);
}

void PlayerSeatView::SetTexts(const std::string& name, const std::string& chips)
{
    // The name label is checked first, and without it the chips text is left unchanged too.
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
    SetChipsText(FormatNumber(amount));
}

ScriptRef<OrvexEngine::Transform> PlayerSeatView::GetChipAnchor()
{
    if (IsAlive(chipAnchor.Get()))
        return chipAnchor;
    playerseatview::Warn("PlayerSeatView: no chip anchor; the seat's own place serves.");
    return get_transform();
}

void PlayerSeatView::RevealNextCard(CardEntry* card)
{
    if (cardsLocked)
        return;
    if (cardViews.empty())
    {
        playerseatview::Warn("PlayerSeatView: no card slots.");
        return;
    }
    // The search starts at nextCardIndex, with a negative value taken as 0, and passes over dead
    // or face-up slots. The index matters when backs are dealt, since those slots stay hidden:
    // with two fresh slots, two null cards go to slot 0 and then slot 1, not both to slot 0. When
    // no slot fits, nothing changes.
    for (size_t i = size_t(std::max(0, nextCardIndex)); i < cardViews.size(); ++i)
    {
        CardView* view = cardViews[i].Get();
        if (!IsAlive(view) || !view->GetHidden())
            continue;
        playerseatview::Place(view, card);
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
    // The empty check above must come first: size() is unsigned, so size() - 1 on an empty list
    // would wrap to a huge value and let any index through.
    if (index < 0 || size_t(index) > cardViews.size() - 1)
    {
        playerseatview::Warn("PlayerSeatView: no card slot at that index.");
        return;
    }
    if (IsAlive(cardViews[size_t(index)].Get()))
        playerseatview::Place(cardViews[size_t(index)].Get(), card);
}

void PlayerSeatView::ShowCards(const std::vector<ScriptRef<CardView>>& views, const std::vector<ScriptRef<CardEntry>>& cards, bool highlight)
{
    if (cardsLocked)
        return;
    const size_t count = std::max(cards.size(), views.size());
    // Slots set the limit: surplus cards are ignored and surplus slots are switched off. With two
    // cards and three slots, slots 0 and 1 are filled and slot 2 is deactivated.
    for (size_t i = 0; i < count && i < views.size(); ++i)
    {
        CardView* view = views[i].Get();
        if (!IsAlive(view))
            continue;
        if (i < cards.size())
        {
            if (!cards[i])
                continue; // an invalid code: nothing to show in this slot
            playerseatview::Place(view, cards[i].Get());
            playerseatview::Tint(view, highlight ? GlobalSettings::dimColour : playerseatview::kWhite);
        }
        else
            view->get_gameObject()->SetActive(false);
    }
}

// Unlike HideCards alone, this also ends the lock set by FoldCards, so cards can be shown again.
void PlayerSeatView::ClearCards()
{
    cardsLocked = false;
    HideCards(cardViews);
}

void PlayerSeatView::HideCards(const std::vector<ScriptRef<CardView>>& views)
{
    for (const ScriptRef<CardView>& view : views)
    {
        if (!IsAlive(view.Get()))
            continue;
        // RevealNextCard accepts only hidden slots, so this makes the slot available for the next
        // deal.
        view->SetHidden(true);
        // Removes the dimming left by FoldCards or ShowCards; RevealNextCard and SetCardAt set no
        // tint of their own, so it would carry over.
        playerseatview::Tint(view.Get(), playerseatview::kWhite);
        view->get_gameObject()->SetActive(false);
    }
    nextCardIndex = 0;
}

void PlayerSeatView::FoldCards(bool isLocalPlayer)
{
    // From here on, late card updates are dropped until ClearCards runs.
    cardsLocked = true;
    for (const ScriptRef<CardView>& view : cardViews)
    {
        if (!IsAlive(view.Get()) || !view->get_gameObject()->get_activeInHierarchy())
            continue;
        // The local player's cards stay in view, dimmed; another player's are turned over and
        // taken off the table. Slots not on screen are left alone.
        if (isLocalPlayer)
            playerseatview::Tint(view.Get(), GlobalSettings::dimColour);
        else
        {
            view->SetHidden(true);
            view->get_gameObject()->SetActive(false);
        }
    }
}

void PlayerSeatView::StartTimer(float seconds)
{
    playerseatview::SetActive(timerRoot.Get(), true);
    if (!IsAlive(timerRing.Get()))
        return;
    // The fill is set before the tween starts because the tween's getter reads its value from the
    // ring.
    timerRing->SetFill(playerseatview::kTimerStartFill);
    timerRing->get_gameObject()->SetActive(true);
    // Rearms the warning sound for this turn.
    timerWarned = false;
    ScriptRef<PlayerSeatView> self(this);
    ScriptRef<FillBar> ring = timerRing;
    // The tween may still run after the seat or ring is destroyed, so both callbacks check that
    // their object is alive before touching it.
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
    ScriptRef<TableSeatModel> model = ContextModel<TableSeatModel>(context.Get());
    // The sound plays once per StartTimer, at the first update at or below 0.32 while the model
    // says the local player is acting. A fill step from 0.33 to 0.31 triggers it; later steps find
    // timerWarned set.
    if (IsAlive(model.Get()) && model->MyActing() && value <= playerseatview::kTimerWarningFill && !timerWarned)
    {
        timerWarned = true;
        SoundController::GetInstance()->PlaySound(playerseatview::kTimerWarningSound, false, 0.0f);
    }
    if (value <= 0.0f)
        timerRing->get_gameObject()->SetActive(false);
}

void PlayerSeatView::StopTimer()
{
    // The tween is ended before the ring is zeroed, so it cannot write a later value over the
    // reset.
    if (timerTween)
        timerTween->Kill(true);
    if (IsAlive(timerRing.Get()))
        timerRing->SetFill(0.0f);
    playerseatview::SetActive(timerRoot.Get(), false);
}

ScriptClass* PlayerSeatViewClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // Looking the class up first makes repeated calls return the one already registered instead of
    // adding it twice.
    if (ScriptClass* existing = ScriptClassFromName(image, "", "PlayerSeatView"))
        return existing;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<PlayerSeatView>(image, "", "PlayerSeatView", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    // Each entry ties a field name to a member's type and offset, so a change to a member's type
    // here must be matched in its entry.
    ScriptAddField(klass, "context", ScriptTypeOf(MessageHubClass()), kScriptFieldPublic, ScriptFieldOffset(&PlayerSeatView::context));
    ScriptAddField(klass, "nameLabel", ScriptTypeOf(OrvexEngine::ScriptClassOf<OrvexEngine::UI::Text>()), kScriptFieldPublic,
                   ScriptFieldOffset(&PlayerSeatView::nameLabel));
    ScriptAddField(klass, "chipsLabel", ScriptTypeOf(OrvexEngine::ScriptClassOf<OrvexEngine::UI::Text>()), kScriptFieldPublic,
                   ScriptFieldOffset(&PlayerSeatView::chipsLabel));
    ScriptAddField(klass, "chipAnchor", ScriptTypeOf(OrvexEngine::ScriptClassOf<OrvexEngine::Transform>()), kScriptFieldPublic,
                   ScriptFieldOffset(&PlayerSeatView::chipAnchor));
    return klass;
}
} // namespace Game
