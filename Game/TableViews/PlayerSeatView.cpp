/*
 * Drives one seat's labels, card slots, result panel and hand name from values handed in by its
 * callers. Dealing, showing and resetting cards share two pieces of state: dealtCount, where the
 * search for the next slot starts, and folded, which makes DealNextCard, ShowCardAt and ShowCards
 * do nothing until ResetCards or ResetSeat clears it. The stack's amount is read back from its
 * label's text when a count-up needs a start. Most missing references are skipped or warned about,
 * while ShowResult raises an error without its label.
 */
#include "Game/TableViews/PlayerSeatView.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Helpers/Table/NumberText.h"
#include "Game/Literals/GameLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Table/Screens/TableScreenElements.h"
#include "Game/UIFramework/Components/FillColorRamp.h"
#include "Game/UIFramework/Table/Cards.h"
#include "Game/UIFramework/Table/ChipStack.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Core/ScriptBinding.h"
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

void Warn(const char* text)
{
    api::Debug::LogWarning(ScriptStringNew(text).Get());
}

size_t Length(const PlayerSeatView::CardViews& views)
{
    return views.size();
}

CardView* ViewAt(const PlayerSeatView::CardViews& views, size_t i)
{
    // The index is not checked here, so callers keep it below Length. A destroyed view comes back
    // as null, which lets them test just for that.
    CardView* view = views[i].Get();
    return IsAlive(view) ? view : nullptr;
}

void SetShown(api::Component* component, bool shown)
{
    if (IsAlive(component))
        component->get_gameObject()->SetActive(shown);
}

void Give(CardView* view, const PlayingCard& card)
{
    view->SetCard(card.suit, card.SetRank());
}

const AmountFormatter& DefaultFormatter()
{
    static const AmountFormatter formatter = [](double value) { return NumberText::FormatAmountText(value); };
    return formatter;
}
} // namespace table2seatview_detail

void PlayerSeatView::Construct()
{
    // Runs as the script class's constructor, so a new seat has a pool name before GetPool asks
    // for it.
    poolName = ScriptStringNew(GameLiterals::TableViews::kSeatCardPool);
}

GameKits::SpawnPool* PlayerSeatView::GetPool() const
{
    return GameKits::PoolRegistry::Get(tableparts::TextOf(poolName.Get()));
}

OrvexEngine::Transform* PlayerSeatView::GetCardTarget()
{
    if (IsAlive(cardTarget.Get()))
        return cardTarget.Get();
    table2seatview_detail::Warn(table2seatview_detail::lit::kSeatNoCardTarget);
    return get_transform().Get();
}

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

void PlayerSeatView::SetNameAndStackText(const std::string& name, const std::string& stack)
{
    namespace d = table2seatview_detail;
    // The labels are checked one at a time: without a name label neither text changes, but without
    // a stack label the name has already been written.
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

// Without animation the text is set at once and the result is null, so a caller must test the
// handle before using it. With animation the returned tween rewrites the label at each step until
// it reaches value.
GameKits::TweenHandle PlayerSeatView::SetStack(bool animate, AmountFormatter formatter, double value)
{
    namespace d = table2seatview_detail;
    const AmountFormatter format = formatter ? std::move(formatter) : d::DefaultFormatter();
    if (!animate)
    {
        SetStackText(format(value));
        return nullptr;
    }
    // Only the success of the parse matters here. Text that is not an amount gives way to the
    // fallback before the count starts; the start value itself is read later by ReadStackValue.
    double shown = 0.0;
    if (!NumberText::TryParseAmount(GetStackText(), shown))
        SetStackText(d::lit::kSeatStackFallback);
    // The tween can outlive the seat. Both callbacks hold a reference and test it at each call, so
    // after the seat is destroyed the getter gives 0 and the setter does nothing.
    ScriptRef<PlayerSeatView> self(this);
    GameKits::TweenHandle count = GameKits::TweenDouble([self] { return IsAlive(self.Get()) ? self->ReadStackValue() : 0.0; },
                                                        [self, format](double v) {
                                                            if (IsAlive(self.Get()))
                                                                self->WriteStackValue(format, v);
                                                        },
                                                        value, d::lit::kSeatStackSeconds);
    count->SetTarget(this);
    return count;
}

double PlayerSeatView::ReadStackValue() const
{
    // A whole number in any number style; a fraction or no number counts from 0.
    double value = 0.0;
    // A label that parses to 1250 starts the count at 1250; one that parses to 12.5 differs from
    // its floor, 12, and starts it at 0.
    if (!NumberText::TryParseAmount(GetStackText(), value) || value != std::floor(value))
        return 0.0;
    return value;
}

void PlayerSeatView::WriteStackValue(const AmountFormatter& formatter, double value)
{
    SetStackText(formatter(value));
}

// Finds the slot without claiming it: dealtCount is left to DealNextCard. Only the face is tested,
// so hidden slots qualify, as they must, since HideCards leaves the slots inactive and face down.
CardView* PlayerSeatView::FindNextFaceDownCard()
{
    namespace d = table2seatview_detail;
    if (cards.empty())
    {
        d::Warn(d::lit::kSeatNoCards);
        return nullptr;
    }
    // With dealtCount 1 and three slots, slots 1 and 2 are looked at. The max keeps a negative
    // count from becoming a huge unsigned index.
    for (size_t i = size_t(std::max(0, dealtCount)); i < d::Length(cards); ++i)
        if (CardView* view = d::ViewAt(cards, i); view != nullptr && view->IsFaceDown())
            return view;
    return nullptr;
}

void PlayerSeatView::DealNextCard(const OptionalCard& card)
{
    if (folded)
        return;
    CardView* view = FindNextFaceDownCard();
    // No slot left is a quiet end: the card is dropped and dealtCount stays as it was.
    if (view == nullptr)
        return;
    view->get_gameObject()->SetActive(true);
    if (card)
        table2seatview_detail::Give(view, *card);
    // The face is set in both cases, so whatever the slot showed before is overwritten; without a
    // card it lies face down.
    view->SetFaceDown(!card);
    // A card dealt face down leaves its slot matching the search, so without this step the next
    // deal would pick the same slot again. Two such deals on a fresh seat fill slots 0 and 1 and
    // leave dealtCount at 2.
    ++dealtCount;
}

// Writes to a slot the caller names, whatever its face, and leaves dealtCount alone, so the next
// DealNextCard starts its search where it would have anyway.
void PlayerSeatView::ShowCardAt(int32_t slot, const OptionalCard& card)
{
    namespace d = table2seatview_detail;
    if (folded)
        return;
    if (cards.empty())
        return d::Warn(d::lit::kSeatNoCards);
    // With two slots, 0 and 1 pass; -1 and 2 warn and change nothing.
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

void PlayerSeatView::ShowCards(const CardViews& views, const CardList& values)
{
    namespace d = table2seatview_detail;
    if (folded)
        return;
    // The loop is bounded by the views whatever the count: three values on two views stop after
    // slot 1, and three values on five views hide slots 3 and 4.
    const size_t count = std::max(d::Length(views), values.size());
    for (size_t i = 0; i < count && i < d::Length(views); ++i)
    {
        CardView* view = d::ViewAt(views, i);
        if (view == nullptr)
            continue;
        // An empty entry among the values hides its slot just as a missing one does, so a gap in
        // the list does not shift the later cards.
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

void PlayerSeatView::ResetCardFaces(const CardViews& views)
{
    namespace d = table2seatview_detail;
    for (size_t i = 0; i < d::Length(views); ++i)
        if (CardView* view = d::ViewAt(views, i))
        {
            view->SetFaceDown(true);
            // White drops any tint the image was given, so a dimmed card does not stay dim into
            // the next hand.
            if (IsAlive(view->image.Get()))
                view->image->set_color(OrvexEngine::Color::get_white());
        }
}

void PlayerSeatView::HideCards(const CardViews& views)
{
    namespace d = table2seatview_detail;
    // The faces are turned down before the slots go inactive, because FindNextFaceDownCard accepts
    // face-down slots only; a slot left face up would be passed over in the next hand.
    ResetCardFaces(views);
    for (size_t i = 0; i < d::Length(views); ++i)
        if (CardView* view = d::ViewAt(views, i))
            view->get_gameObject()->SetActive(false);
    dealtCount = 0;
}

void PlayerSeatView::ResetCards()
{
    // Lifts the card lock as well as emptying the slots. The result panel and the hand name stay
    // as they are, which is where ResetSeat goes further.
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
    // The search includes inactive objects, since HideHandName may have switched the label's
    // object off and the text is set before it is switched on again.
    if (ScriptRef<OrvexEngine::UI::Text> label = handNameLabel->GetComponentInChildren<OrvexEngine::UI::Text>(true))
        label->set_text(ScriptStringNew(text.c_str()).Get());
    handNameLabel->get_gameObject()->SetActive(true);
}

void PlayerSeatView::HideHandName()
{
    if (!IsAlive(handNameLabel.Get()))
        return;
    if (ScriptRef<OrvexEngine::UI::Text> label = handNameLabel->GetComponentInChildren<OrvexEngine::UI::Text>(true))
        label->set_text(ScriptStringNew("").Get());
    handNameLabel->get_gameObject()->SetActive(false);
}

// The missing label is checked before anything changes, so a failed call leaves the seat as it
// was. On a folded seat the text and panel still appear, but ShowCards returns early and the slots
// do not change.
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

OrvexEngine::Vector3 PlayerSeatView::GetDealerAnchorPosition() const
{
    // Without an anchor the caller gets the origin, which cannot be told apart from an anchor that
    // really stands there.
    return IsAlive(dealerAnchor.Get()) ? dealerAnchor->get_position() : OrvexEngine::Vector3(0, 0, 0);
}

ScriptClass* PlayerSeatViewClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // The class is registered once under its script name, which differs from the C++ name; later
    // calls find it here and add no fields a second time.
    if (ScriptClass* existing = ScriptClassFromName(image, "", "Table2PlayerSeatView"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<PlayerSeatView>(image, "", "Table2PlayerSeatView", MessagingBehaviourClass());
    using V = PlayerSeatView;
    // Each entry ties a script field name to a member's offset and type, so a member that changes
    // type or name has to be changed here too.
    tableparts::AddReferenceField<api::UI::Text>(klass, "nameLabel", ScriptFieldOffset(&V::nameLabel));
    tableparts::AddReferenceField<api::UI::Text>(klass, "stackLabel", ScriptFieldOffset(&V::stackLabel));
    tableparts::AddReferenceField<api::UI::Image>(klass, "avatarImage", ScriptFieldOffset(&V::avatarImage));
    tableparts::AddReferenceField<api::Sprite>(klass, "defaultAvatar", ScriptFieldOffset(&V::defaultAvatar));
    tableparts::AddReferenceField<api::UI::Text>(klass, "resultLabel", ScriptFieldOffset(&V::resultLabel));
    tableparts::AddReferenceField<api::Component>(klass, "resultPanel", ScriptFieldOffset(&V::resultPanel));
    tableparts::AddReferenceField<FillColorRamp>(klass, "countdownRing", ScriptFieldOffset(&V::countdownRing));
    tableparts::AddReferenceField<api::Component>(klass, "countdownRoot", ScriptFieldOffset(&V::countdownRoot));
    tableparts::AddReferenceField<api::Component>(klass, "handNameLabel", ScriptFieldOffset(&V::handNameLabel));
    tableparts::AddReferenceField<api::Transform>(klass, "cardTarget", ScriptFieldOffset(&V::cardTarget));
    tableparts::AddReferenceField<api::Transform>(klass, "muckPoint", ScriptFieldOffset(&V::muckPoint));
    tableparts::AddReferenceField<api::Transform>(klass, "cardBackPrefab", ScriptFieldOffset(&V::cardBackPrefab));
    // The pool name is a script string rather than an object reference, so it is added with the
    // string type directly.
    ScriptAddField(klass, "poolName", ScriptTypeOf(ScriptGetCorlibClasses().string), kScriptFieldPublic, ScriptFieldOffset(&V::poolName));
    tableparts::AddReferenceField<api::UI::Image>(klass, "chatBalloon", ScriptFieldOffset(&V::chatBalloon));
    tableparts::AddReferenceField<api::UI::Text>(klass, "chatLabel", ScriptFieldOffset(&V::chatLabel));
    tableparts::AddReferenceField<api::Transform>(klass, "bubble", ScriptFieldOffset(&V::bubble));
    tableparts::AddReferenceField<api::Transform>(klass, "chipPoint", ScriptFieldOffset(&V::chipPoint));
    tableparts::AddReferenceField<api::Transform>(klass, "betPoint", ScriptFieldOffset(&V::betPoint));
    tableparts::AddReferenceField<ChipStack>(klass, "chipMover", ScriptFieldOffset(&V::chipMover));
    tableparts::AddReferenceField<api::Component>(klass, "sticker", ScriptFieldOffset(&V::sticker));
    tableparts::AddReferenceField<api::Transform>(klass, "dealerAnchor", ScriptFieldOffset(&V::dealerAnchor));
    ScriptAddVoidMethod<V, &V::Construct>(klass, ".ctor");
    return klass;
}
} // namespace Game::TableViews
