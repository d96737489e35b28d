/*
 * Runs card deals as coroutines that launch one pooled flying card after another and leave each
 * landing to a callback on its tween. DealHoleCards stores the rounds and the final callback, sets
 * busy and starts round 0; the end of that round starts round 1, whose end runs the callback and
 * clears busy. StartDealRound and StartDealAll neither read nor set busy. Landings and round ends
 * are timed apart from each other, so the callbacks hold script references and test with IsAlive
 * what may have been destroyed in the meantime.
 */
#include "Game/Tables/PokerScreen/PokerCardDealer.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/TablePokerScreenLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "Game/Tables/PokerScreen/PlayerSeatView.h"
#include "Game/Tables/PokerScreen/PokerTableScreen.h"
#include "Game/UIFramework/Core/UiContext.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"

namespace Game::TableViews
{
namespace table2dealer_detail
{
namespace lit = GameLiterals::TableViews;

void Warn(const char* text)
{
    OrvexEngine::Debug::LogWarning(ScriptStringNew(text).Get());
}
} // namespace table2dealer_detail

// Looks the pool up by name on each call, so no pool pointer is kept from one frame to the next. A
// pool must be registered under poolName before the first card is spawned.
GameKits::SpawnPool* PokerCardDealer::GetPool()
{
    return GameKits::PoolRegistry::Get(tableparts::TextOf(poolName.Get()));
}

// A missing prefab only warns, while a missing point or a pool that gives no card raises a null
// reference error.
ScriptRef<OrvexEngine::Transform> PokerCardDealer::Spawn(OrvexEngine::GameObject* prefab, OrvexEngine::Transform* point)
{
    namespace d = table2dealer_detail;
    if (!IsAlive(prefab))
    {
        d::Warn(d::lit::kDealerNoPrefab);
        return nullptr;
    }
    ScriptRef<OrvexEngine::Transform> card = GetPool()->Spawn(prefab->get_transform().Get());
    if (!card || !IsAlive(point))
        RaiseNullReferenceError();
    // An instance from the pool may still stand where its last flight ended, so it is moved to the
    // point first. SetParent with true then keeps that world position under the new parent.
    card->set_position(point->get_position());
    card->SetParent(get_transform().Get(), true);
    return card;
}

void PokerCardDealer::Despawn(OrvexEngine::Transform* card)
{
    GameKits::SpawnPool* pool = GetPool();
    // A card that is already back is left alone, so giving it back twice does nothing the second
    // time.
    if (pool->IsDespawned(card))
        return;
    pool->Despawn(card);
    if (IsAlive(card))
        card->get_gameObject()->SetActive(false);
}

// Sets the card's starting pose, then runs a turn and a move of the same duration side by side.
// Only the move's handle is returned, and arrived hangs on the move.
GameKits::TweenHandle PokerCardDealer::FlyCard(OrvexEngine::Transform* card, OrvexEngine::Transform* target, std::function<void()> arrived, float duration)
{
    namespace api = OrvexEngine;
    if (!IsAlive(card) || !IsAlive(target))
        RaiseNullReferenceError();
    const api::Vector3 from = card->get_position();
    const api::Vector3 to = target->get_position();
    // The way from the end further right to the one further left; the card leans by its angle
    // with up.
    const api::Vector3 way = from.x > to.x ? api::Vector3(to.x - from.x, to.y - from.y, to.z - from.z)
                                           : api::Vector3(from.x - to.x, from.y - to.y, from.z - to.z);
    const float angle = api::Vector3::Angle(api::Vector3(0.0f, 1.0f, 0.0f), way);
    card->set_rotation(api::Quaternion::Euler(api::Vector3(0.0f, 0.0f, angle)));
    card->set_localScale(api::Vector3(1.0f, 1.0f, 1.0f));
    // Switched on only after position, rotation and scale are set, so a reused card does not
    // appear in its old pose. Despawn switched it off.
    card->get_gameObject()->SetActive(true);
    // 360 degrees is the same pose as 0, so the card lands upright. The turn starts from the lean
    // set above, which must therefore come first.
    GameKits::TweenRotate(card, api::Vector3(0.0f, 0.0f, 360.0f), duration, GameKits::RotateMode::Fast);
    GameKits::TweenHandle move = GameKits::TweenMove(card, to, duration, false);
    if (arrived)
        move->OnComplete(std::move(arrived));
    return move;
}

// No endedEarly is passed, so a caller learns of an early end only from the log. perCard must be
// set, because each landing calls it untested; roundDone may be empty. Stopping the returned
// routine launches no further card, but cards already in the air belong to their tweens.
ScriptRef<OrvexEngine::Coroutine> PokerCardDealer::StartDealRound(std::shared_ptr<const DealRound> round, DealtCardHandler perCard, DealRoundDoneHandler roundDone)
{
    // The routine is made in a statement of its own: g++ 12 built with the call inside the return
    // destroyed the routine's frame as it started (its round freed twice).
    ScriptCoroutine routine = DealRoundSequence(std::move(round), std::move(perCard), std::move(roundDone), nullptr);
    return StartCoroutine(std::move(routine));
}

void PokerCardDealer::StartDealAll(std::shared_ptr<const DealAllTable> cards, std::function<void()> done)
{
    StartCoroutine(DealAllSequence(std::move(cards), std::move(done)));
}

// The parameters are taken by value because the routine outlives the call that made it. Its hold
// on round also keeps the list alive while the loop below refers into it across waits.
ScriptCoroutine PokerCardDealer::DealRoundSequence(std::shared_ptr<const DealRound> round, DealtCardHandler perCard, DealRoundDoneHandler roundDone,
                                                   std::function<void()> endedEarly)
{
    namespace d = table2dealer_detail;
    ScriptRef<PokerTableScreen> screen = ContextView<PokerTableScreen>(Hub().Get());
    const bool ready = IsAlive(screen.Get()) && IsAlive(dealerPoint.Get()) && IsAlive(cardPrefab.Get());
    if (!IsAlive(screen.Get()))
        d::Warn(d::lit::kDealerNoSeats);
    else if (!ready)
        d::Warn(d::lit::kDealerNoPoint);
    // A null round ends early too, without a warning of its own.
    if (!ready || !round)
    {
        if (endedEarly)
            endedEarly();
        co_return;
    }
    std::vector<ScriptRef<PlayerSeatView>> dealt;
    ScriptRef<PokerCardDealer> self(this);
    for (const auto& [seat, card] : *round)
    {
        // Leaving the loop is not an early end: the wait and roundDone below still follow, with
        // the seats dealt to so far.
        if (!IsAlive(screen.Get()))
            break;
        // With six seats, 0 and 7 are skipped and 6 is dealt. A skipped seat costs no wait.
        if (seat < 1 || size_t(seat) > screen->SeatViews().size())
            continue;
        // Waits a frame before each card, so a routine stopped right after its start has dealt
        // nothing. The screen may go during that frame, hence the second test below.
        co_yield ScriptRef<ScriptObject>();
        if (!IsAlive(screen.Get()))
            break;
        ScriptRef<PlayerSeatView> view(screen->GetSeatView(seat));
        if (!IsAlive(view.Get()))
        {
            d::Warn(d::lit::kDealerNoSeats);
            continue;
        }
        // Noted at launch, not at landing, so the list keeps the deal order.
        dealt.push_back(view);
        ScriptRef<OrvexEngine::Transform> flown = Spawn(cardPrefab.Get(), dealerPoint.Get());
        DealtCard landed{ seat, view, card };
        FlyCard(
            flown.Get(), view->GetCardTarget(),
            [self, flown, landed, perCard] {
                perCard(landed);
                if (IsAlive(self.Get()))
                    self->Despawn(flown.Get());
            },
            d::lit::kDealFlightSeconds);
        co_yield NewWaitForSeconds(d::lit::kDealGapSeconds);
    }
    // The round ends by time, not by counting landings: a flight longer than the last gap and this
    // wait together would land after roundDone.
    co_yield NewWaitForSeconds(d::lit::kDealRoundEndSeconds);
    if (roundDone)
        roundDone(dealt, round);
}

ScriptCoroutine PokerCardDealer::DealAllSequence(std::shared_ptr<const DealAllTable> cards, std::function<void()> done)
{
    namespace d = table2dealer_detail;
    ScriptRef<PokerTableScreen> screen = ContextView<PokerTableScreen>(Hub().Get());
    if (!IsAlive(screen.Get()))
    {
        d::Warn(d::lit::kDealerNoSeats);
        co_return;
    }
    if (!IsAlive(dealerPoint.Get()) || !IsAlive(cardPrefab.Get()))
    {
        d::Warn(d::lit::kDealerNoPoint);
        co_return;
    }
    // As with a missing screen, point or prefab, the sequence stops here without calling done.
    if (!cards || cards->empty())
        co_return;
    // The first seat's hand sets the number of rounds. The other hands must have at least as many
    // cards, or their landing raises an index error.
    const size_t rounds = cards->front().second ? cards->front().second->size() : 0;
    ScriptRef<PokerCardDealer> self(this);
    for (size_t round = 0; round < rounds; ++round)
    {
        for (const auto& [seat, seatCards] : *cards)
        {
            if (!IsAlive(screen.Get()))
                RaiseNullReferenceError();
            if (seat < 1 || size_t(seat) > screen->SeatViews().size() || !seatCards)
                continue;
            ScriptRef<PlayerSeatView> view(screen->GetSeatView(seat));
            if (!IsAlive(view.Get()))
                continue;
            ScriptRef<OrvexEngine::Transform> flown = Spawn(cardPrefab.Get(), dealerPoint.Get());
            // The card of the round it was dealt in: a round's last flight lands while the next
            // round is under way.
            const CardList hand = *seatCards;
            // Holds copies of the hand and the round number, so a landing depends on neither the
            // table nor the loop. The flying card goes back to the pool first, then DealNextCard
            // lets the view choose and count the slot.
            FlyCard(
                flown.Get(), view->GetCardTarget(),
                [self, flown, view, hand, round] {
                    if (IsAlive(self.Get()))
                        self->Despawn(flown.Get());
                    if (round >= hand.size())
                        RaiseIndexError();
                    if (IsAlive(view.Get()))
                        view->DealNextCard(hand[round]);
                },
                d::lit::kDealFlightSeconds);
            co_yield NewWaitForSeconds(d::lit::kDealGapSeconds);
        }
        co_yield NewWaitForSeconds(d::lit::kDealRoundEndSeconds);
    }
    if (done)
        done();
}

void PokerCardDealer::DealHoleCards(const std::vector<std::shared_ptr<const DealRound>>& rounds, std::function<void()> done)
{
    namespace d = table2dealer_detail;
    // Tested before busy, so too short a list gives no busy warning either. Rounds after the
    // second are not used.
    if (rounds.size() < 2)
        return;
    if (busy)
        return d::Warn(d::lit::kDealerBusy);
    dealRounds = rounds;
    onDealDone = std::move(done);
    // Set before the round starts: a round that ends early clears busy, and setting it afterwards
    // could leave the dealer refusing every later deal.
    busy = true;
    StartHoleRound(0);
}

void PokerCardDealer::StartHoleRound(size_t round)
{
    ScriptRef<PokerCardDealer> self(this);
    DealtCardHandler perCard = [self, round](const DealtCard& card) {
        if (!IsAlive(self.Get()))
            return;
        if (round == 0)
            self->OnFirstRoundCard(card);
        else
            self->OnSecondRoundCard(card);
    };
    DealRoundDoneHandler roundDone = [self, round](const std::vector<ScriptRef<PlayerSeatView>>&, const std::shared_ptr<const DealRound>&) {
        if (!IsAlive(self.Get()))
            return;
        if (round == 0)
            self->OnFirstRoundDone();
        else
            self->OnDealDone();
    };
    // A round that ends early ends the deal: the next deal may run (its warning is logged).
    auto endedEarly = [self] {
        if (IsAlive(self.Get()))
            self->busy = false;
    };
    // The routine gets its own hold on the round, so it does not depend on dealRounds staying
    // unchanged.
    StartCoroutine(DealRoundSequence(dealRounds[round], std::move(perCard), std::move(roundDone), std::move(endedEarly)));
}

// Shows the card by slot number and not through DealNextCard, so the round alone decides the slot
// and the view's dealtCount stays as it is.
void PokerCardDealer::OnRoundCard(const DealtCard& card, int32_t slot)
{
    namespace d = table2dealer_detail;
    if (!IsAlive(card.view.Get()))
        return d::Warn(d::lit::kDealerNoSeatView);
    card.view->ShowCardAt(slot, card.card);
}

void PokerCardDealer::OnFirstRoundCard(const DealtCard& card)
{
    OnRoundCard(card, 0);
}

void PokerCardDealer::OnSecondRoundCard(const DealtCard& card)
{
    OnRoundCard(card, 1);
}

void PokerCardDealer::OnFirstRoundDone()
{
    StartHoleRound(1);
}

void PokerCardDealer::OnDealDone()
{
    // busy is still set while the callback runs, so a deal requested inside it is refused and
    // cannot replace onDealDone in the middle of its own call.
    if (onDealDone)
        onDealDone();
    busy = false;
}

ScriptClass* PokerCardDealerClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // Returns the class registered by an earlier call. The name must match the one in the
    // registration below, or the lookup would never find it.
    if (ScriptClass* existing = ScriptClassFromName(image, "", "Table2CardDealer"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<PokerCardDealer>(image, "", "Table2CardDealer", MessagingBehaviourClass());
    tableparts::AddReferenceField<api::Transform>(klass, "dealerPoint", ScriptFieldOffset(&PokerCardDealer::dealerPoint));
    tableparts::AddReferenceField<api::GameObject>(klass, "cardPrefab", ScriptFieldOffset(&PokerCardDealer::cardPrefab));
    ScriptAddField(klass, "poolName", ScriptTypeOf(ScriptGetCorlibClasses().string), kScriptFieldPublic, ScriptFieldOffset(&PokerCardDealer::poolName));
    return klass;
}
} // namespace Game::TableViews
