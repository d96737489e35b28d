// Table B's hand start, own cards, board cards and pots, and the collection of the bets into a pot.
#include "Game/Tables/OlderClient/TableControllerB.h"

#include "Game/Tables/OlderClient/TableBSteps.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Game/Services/SoundController.h"
#include "Game/Tables/OlderClient/CardNames.h"
#include "Game/Tables/Effects/TableEases.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/CardsAndChips/Cards.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Math/Mathf.h"
#include "ServerClient/Legacy/LegacyDataObject.h"
#include "UI/Graphics/Image.h"

#include <charconv>

namespace Game
{
namespace tablecontrollerbcards
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace TCL = GameLiterals::TableControllers;
using tablebsteps::Need;
using tablebsteps::SetText;
using tablebsteps::Show;
using tablebsteps::TextOf;

// A fold leaves the own cards' images dimmed, so OnOwnCards writes this full white back with every
// face it sets.
constexpr api::Color kWhite{ 1.0f, 1.0f, 1.0f, 1.0f };
constexpr float kDealerMoveSeconds = 0.25f;
constexpr int32_t kLinearEase = 21;

using tablebsteps::ValueText;

// The deal sound: one of the numbered deal sounds 2 to 5, at random.
void PlayDealSound() { SoundController::GetInstance()->PlaySound(api::Random::Range(2, 6), false, 0.0f); }

// The image of a card face or slot.
ui::Image* ImageOf(api::GameObject* object) { return Need(Need(object)->GetComponent<ui::Image>()); }
} // namespace tablecontrollerbcards

// Gives a reply's value as text, whichever way it was sent. A double goes through PlainNumberText,
// so 17.0 becomes "17" and a rank sent as 12.0 can be parsed as "12". A null value raises, and any
// other kind is left to ReplyText.
std::string tablebsteps::ValueText(const LegacyDataObject& data, const std::string& key)
{
    const LegacyValue value = data.Get(key);
    if (value.Is<double>())
        return PlainNumberText(value.As<double>());
    if (value.IsNull())
        RaiseNullReferenceError();
    return ReplyText(data, key);
}

// Reads a rank from the alias, a whole number or a rank name, tried in that order. "12" and "King"
// both give 12; the names run from "Two" at 1 to "Ace" at 13. Text that fits none of them raises
// an argument error, so a caller never goes on with a made-up card.
int32_t ParseCardRankText(const std::string& text)
{
    namespace C = tablecontrollerbcards;
    // Both arms of the conditional yield a temporary string. Binding it to a const reference keeps
    // it alive until the function returns, which the pointers handed to from_chars rely on.
    const std::string& used = text == C::TCL::RankAliasFrom ? std::string(C::TCL::RankAliasTo) : text;
    int32_t number = 0;
    const auto [end, error] = std::from_chars(used.data(), used.data() + used.size(), number);
    // The whole text must be consumed: "12abc" stops early, is tried as a name instead and ends in
    // the error. A number is returned as read; the range 1 to 13 applies to the names alone.
    if (!used.empty() && error == std::errc() && end == used.data() + used.size())
        return number;
    if (used == C::TCL::EnumNoneName)
        return 0;
    for (int32_t rank = 1; rank <= 13; ++rank)
        if (used == CardRankName(rank))
            return rank;
    RaiseArgumentError("Requested value '" + used + "' was not found.");
}

// Works as the rank parser does, without an alias: a whole number first, then the none name as 0,
// then the four suit names, with "Clubs" at 1 and "Spades" at 4.
int32_t ParseCardSuitText(const std::string& text)
{
    namespace C = tablecontrollerbcards;
    int32_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (!text.empty() && error == std::errc() && end == text.data() + text.size())
        return number;
    if (text == C::TCL::EnumNoneName)
        return 0;
    for (int32_t suit = 1; suit <= 4; ++suit)
        if (text == CardSuitName(suit))
            return suit;
    RaiseArgumentError("Requested value '" + text + "' was not found.");
}

// Builds the name under which a face hangs in the card library, for example rank 13 and suit 4
// give "Ace_Spades". The name tables start at 1, so 0 is spelled with the none name here.
std::string CardFaceName(int32_t rank, int32_t suit)
{
    namespace C = tablecontrollerbcards;
    const std::string rankName = rank == 0 ? std::string(C::TCL::EnumNoneName) : CardRankName(rank);
    const std::string suitName = suit == 0 ? std::string(C::TCL::EnumNoneName) : CardSuitName(suit);
    return rankName + C::TCL::NameRankSuitSeparator + suitName;
}

// Looks the face up by its name below the card library. Null means the library has no such face;
// both callers then leave the card as it was and do not raise.
OrvexEngine::GameObject* TableControllerB::FindCardFace(int32_t rank, int32_t suit)
{
    namespace C = tablecontrollerbcards;
    ScriptRef<C::api::Transform> face = C::Need(cardLibrary)->get_transform()->Find(ScriptStringNew(CardFaceName(rank, suit).c_str()).Get());
    return face ? face->get_gameObject().Get() : nullptr;
}

// Both texts are parsed before anything on the board is touched, so a bad one raises with the slot
// unchanged. A card without a face also leaves the slot's sprite, name and visibility alone.
void TableControllerB::PlaceBoardCard(int32_t slot, const std::string& rankText, const std::string& suitText)
{
    namespace C = tablecontrollerbcards;
    const int32_t rank = ParseCardRankText(rankText);
    const int32_t suit = ParseCardSuitText(suitText);
    OrvexEngine::GameObject* face = FindCardFace(rank, suit);
    if (face == nullptr)
        return;
    ScriptRef<C::api::GameObject> target = C::Need(boardCards)->get_transform()->GetChild(slot)->get_gameObject();
    C::ImageOf(target.Get())->set_sprite(C::ImageOf(face)->get_sprite().Get());
    // The slot takes the name of the card it now shows; ResetTable gives the slots their numbered
    // names back.
    target->set_name(ScriptStringNew(CardNames::Build(rank, suit).c_str()).Get());
    target->SetActive(true);
}

void TableControllerB::OnBalance(const LegacyDataObject& data)
{
    namespace C = tablecontrollerbcards;
    const double value = data.GetNumber(C::TCL::CardRank2);
    C::ui::Text* text = C::Need(balanceText);
    // The label counts from the figure it shows now to the new one, while lastWinAmount takes the
    // final value at once. Code that needs the amount during the count must not read the label.
    GameUtility::TweenNumber(text, GameUtility::ParseNumber(C::TextOf(text)), value);
    GlobalSettings::lastWinAmount = value;
}

void TableControllerB::OnNewHand(const LegacyDataObject& data)
{
    namespace C = tablecontrollerbcards;
    // A delayed reset may still be waiting from the last hand. It is cancelled before the reset is
    // done here, or it would fire later and clear the cards of the new hand.
    CancelInvoke(ScriptStringNew(C::TCL::MethodDelayedReset).Get());
    ResetTable();
    const int32_t dealer = ReplyInteger(data, C::TCL::CardRank2);
    C::Need(handNumberText)->set_text(ScriptStringNew((std::string(C::TCL::NumberPrefix) + C::ValueText(data, C::TCL::CardRank4)).c_str()).Get());
    LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    if (local->seated && local->Option2)
        SendAutoTopUp();
    C::Show(topUpPanel.Get(), false);
    // The seat is looked up last. An index past the seat list raises here, when the table is
    // already reset and the new hand number already shown.
    MoveDealerButton(dealer);
}

void TableControllerB::MoveDealerButton(int32_t seatIndex)
{
    namespace C = tablecontrollerbcards;
    C::api::GameObject* button = C::Need(dealerButton);
    button->SetActive(true);
    SeatView* seat = C::Need(SeatAt(seats, seatIndex));
    ScriptRef<C::api::Transform> transform = button->get_transform();
    // Passing true keeps the button where it stands on the screen while its parent changes. The
    // tween then slides it from the old seat to the new one, with start and target both in the new
    // seat's space.
    transform->SetParent(seat->get_transform().Get(), true);
    const C::api::Vector3 target = C::Need(seat->dealerAnchor)->get_localPosition();
    GameKits::TweenLocalMove(transform.Get(), target, C::kDealerMoveSeconds)->SetEase(TableEase(C::kLinearEase));
}

// The reply carries the seat and then rank and suit of two cards. The cards are handled one by
// one: a card without a face is skipped and the other is still shown, and ownCardsShown goes up in
// either case.
void TableControllerB::OnOwnCards(const LegacyDataObject& data)
{
    namespace C = tablecontrollerbcards;
    if (PlayerRegistry::GetInstance()->GetLocalPlayer()->seated)
        C::Show(topUpPanel.Get(), true);
    C::Show(ownCardsPanel.Get(), true);
    const int32_t seatIndex = ReplyInteger(data, C::TCL::CardRank2);
    const std::pair<const char*, const char*> cardKeys[2] = { { C::TCL::CardRank3, C::TCL::CardRank4 }, { C::TCL::CardRank5, C::TCL::CardRank6 } };
    for (int32_t c = 0; c < 2; ++c)
    {
        const int32_t rank = ParseCardRankText(C::ValueText(data, cardKeys[c].first));
        const int32_t suit = ParseCardSuitText(C::ValueText(data, cardKeys[c].second));
        OrvexEngine::GameObject* face = FindCardFace(rank, suit);
        if (face == nullptr)
            continue;
        C::ui::Image* image = C::ImageOf(C::Need(SeatAt(seats, seatIndex))->cards[c].Get());
        image->set_sprite(C::ImageOf(face)->get_sprite().Get());
        image->set_color(C::kWhite);
    }
    ownCardsShown = true;
}

// Starts the collection of every pot that finds a view and sums those amounts into potTotal, which
// also becomes the raise panel's limit. The amounts of skipped pots are not part of the total.
void TableControllerB::OnPots(const LegacyDataObject& data)
{
    namespace C = tablecontrollerbcards;
    const int32_t count = ReplyInteger(data, C::TCL::CardRank2);
    potTotal = 0.0;
    // Counting down meets the highest pot first. With two views and a count of 3, an unbound pot 2
    // raises before the collection of pot 1 or 0 has started.
    for (int32_t pot = count - 1; pot >= 0; --pot)
    {
        // The amounts follow the count in the reply: pot 0 is under "3", pot 1 under "4".
        const double amount = data.GetNumber(std::to_string(pot + 3));
        PotView* view = BindPotView(pot);
        if (view == nullptr)
            continue;
        StartPotCollect(view, amount);
        collectedPots[view->potIndex] = amount;
        potTotal += amount;
    }
    C::Need(raisePanel)->limitPot = potTotal;
    // The bets are zeroed at once, not when the chips arrive. The next street's call is compared
    // with this text, and an old figure would make a call of the same amount look like a check.
    for (const ScriptRef<SeatView>& seat : seats)
    {
        ScriptRef<C::ui::Text> bet = FirstChildText(C::Need(C::Need(seat)->betLabel));
        C::Need(bet)->set_text(ScriptStringNew(C::TCL::TextZeroAmount).Get());
        seat->betLabel->SetActive(false);
    }
}

// Returns the view already bound to the pot, wherever it is in the list, or else binds the view at
// the pot's own index. Null means that view is held by another pot; a pot beyond the list raises.
PotView* TableControllerB::BindPotView(int32_t pot)
{
    namespace C = tablecontrollerbcards;
    for (const ScriptRef<PotView>& view : potViews)
        if (C::Need(view)->potIndex == pot)
            return view.Get();
    if (pot < 0 || size_t(pot) >= potViews.size())
        RaiseIndexOutOfRange();
    PotView* own = potViews[size_t(pot)].Get();
    if (own->potIndex != -1)
        return nullptr;
    own->potIndex = pot;
    return own;
}

void TableControllerB::OnFlop(const LegacyDataObject& data)
{
    namespace C = tablecontrollerbcards;
    C::PlayDealSound();
    GlobalSettings::boardStage = 0;
    // Card i has its rank under 2 + 2i and its suit under 3 + 2i, so the three cards use the keys
    // 2/3, 4/5 and 6/7 and fill the slots 0 to 2.
    for (int32_t i = 0; i < 3; ++i)
        PlaceBoardCard(i, ReplyText(data, std::to_string(2 + 2 * i)), ReplyText(data, std::to_string(3 + 2 * i)));
    RestoreNameLabels();
    ClearAllInMarks();
}

void TableControllerB::OnTurnCard(const LegacyDataObject& data) { PlaceLaterBoardCard(data, 1, 3); }

void TableControllerB::OnRiverCard(const LegacyDataObject& data)
{
    for (const ScriptRef<SeatView>& seat : seats)
        tablecontrollerbcards::Need(seat)->ResetTimer();
    PlaceLaterBoardCard(data, 2, 4);
}

// Shared by the turn (stage 1, slot 3) and the river (stage 2, slot 4). The slots before them
// belong to the flop, whose stage is 0.
void TableControllerB::PlaceLaterBoardCard(const LegacyDataObject& data, int32_t stage, int32_t slot)
{
    namespace C = tablecontrollerbcards;
    const std::string rankText = ReplyText(data, C::TCL::CardRank2);
    const std::string suitText = ReplyText(data, C::TCL::CardRank3);
    GlobalSettings::boardStage = stage;
    C::PlayDealSound();
    PlaceBoardCard(slot, rankText, suitText);
    RestoreNameLabels();
    ClearAllInMarks();
}

// ---- The collection of the bets into a pot ----

void TableControllerB::AnimatePot(PotView* pot, double amount) { StartCoroutine(CollectBetsSequence(ScriptRef<PotView>(pot), amount)); }

void TableControllerB::MoveStackAndClear(OrvexEngine::GameObject* stack, OrvexEngine::Vector3 target)
{
    namespace C = tablecontrollerbcards;
    // The callback runs a second later, so it holds its own reference and asks whether the stack
    // is still alive before it returns the chips to their pool.
    ScriptRef<C::api::GameObject> held(C::Need(stack));
    GameKits::TweenLocalMove(stack->get_transform().Get(), target, 1.0f)->OnComplete([held] {
        if (IsAlive(held.Get()))
            DespawnPooledChildren(held.Get());
    });
}

// Runs in three parts: a short wait, the flight of every seat's chips, and the showing of the pot
// 1.25 seconds after the start. Objects may be destroyed during either wait, so they are checked
// again after it. The pot is taken by value because the coroutine outlives the call that started
// it.
ScriptCoroutine TableControllerB::CollectBetsSequence(ScriptRef<PotView> pot, double amount)
{
    namespace C = tablecontrollerbcards;
    ScriptRef<TableControllerB> self(this);
    // The count is remembered before the first wait. A different count at the end means the pot
    // was settled in the meantime.
    const uint32_t settlements = potSettlements;
    co_yield NewWaitForSeconds(0.25f);
    if (!IsAlive(self.Get()))
        co_return;
    for (const ScriptRef<SeatView>& seat : self->seats)
    {
        if (!IsAlive(seat.Get()) || !IsAlive(seat->chipStack.Get()))
            continue;
        ScriptRef<C::api::Transform> stack = seat->chipStack->get_transform();
        if (stack->get_childCount() < 1)
            continue;
        // An earlier flight left the stack lying on a pot, so it goes back to its home before the
        // new target is worked out.
        stack->set_localPosition(seat->chipStackHome);
        // Into the pot: its place in the stack's own space. Back past the anchor (its place
        // taken from the seat's), the chips flew into the seat's own plate and stayed there.
        ScriptRef<C::api::Transform> anchor = stack->get_parent();
        // With no live pot to aim at, the target is the anchor's position negated, which points
        // back to the origin of the space the anchor lies in. A stack without a parent flies to
        // zero.
        C::api::Vector3 target(0.0f, 0.0f, 0.0f);
        if (anchor && IsAlive(pot.Get()))
            target = anchor->InverseTransformPoint(pot->get_transform()->get_position());
        else if (anchor)
            target = C::api::Vector3(-anchor->get_localPosition().x, -anchor->get_localPosition().y, 0.0f);
        // The landed chips lie beside the stack's own place (the seats' landing shift): the
        // stack goes so far the other way that they, not its empty place, end on the pot.
        target.x -= stack->GetChild(0)->get_localPosition().x;
        // With the pot at x 120 and the first chip at x 30 in an unscaled stack, the stack is sent
        // to x 90 and the chip lands at 120.
        target.z = 0.0f;
        MoveStackAndClear(seat->chipStack.Get(), target);
    }
    // This wait is as long as the tween in MoveStackAndClear, so the pot appears when the chips
    // arrive. Change the two together.
    co_yield NewWaitForSeconds(1.0f);
    if (!IsAlive(self.Get()))
        co_return;
    if (!IsAlive(pot.Get()))
        co_return;
    // A hand won or shown down while the pot waited here (its chips already went to the winner,
    // its view with them), or a next hand begun, leaves the pot off the felt: shown after the win,
    // its figure stood beside the winner's, into the next hand.
    if (self->potSettlements != settlements)
        co_return;
    if (IsAlive(pot->amountText.Get()))
        GameUtility::TweenNumber(pot->amountText.Get(), GameUtility::ParseNumber(C::TextOf(pot->amountText.Get())), amount);
    pot->get_gameObject()->SetActive(true);
}
} // namespace Game
