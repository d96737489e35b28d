/*
 * Runs card flights as coroutines that launch one pooled card at a time and pace themselves by
 * fixed waits, not by landings. A landing comes back through a callback on the move tween, after
 * the coroutine has moved on, so each callback carries its own seat, card and round. The two-phase
 * deal chains two single phases: the end of the first starts the second, and one busy flag covers
 * both. Table and seat views are checked again after waits, because they can be destroyed in
 * between.
 */
#include "Game/Tables/FirstScreen/CardDealer.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Network/GameErrors.h"
#include "Game/Tables/FirstScreen/PlayerSeatView.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "Game/Tables/FirstScreen/TableView.h"
#include "Game/UIFramework/Core/UiContext.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Logging.h"

namespace Game
{
namespace carddealer
{
namespace api = OrvexEngine;

void Warn(const char* text)
{
    api::Debug::LogWarning(ScriptStringNew(text).Get());
}

// In a phase a card leaves about every 0.1 s and flies for 0.3 s, so about three are in the air at
// once. After the last launch the phase waits 0.1 + 0.3 = 0.4 s, longer than the flight, so by
// these numbers the last card lands before the phase reports its end.
constexpr float kPhaseFlightSeconds = 0.3f;
constexpr float kRoundFlightSeconds = 0.15f;
constexpr float kSeatGapSeconds = 0.1f;
constexpr float kPhaseEndSeconds = 0.3f;
constexpr float kRoundGapSeconds = 0.05f;
// After the last launch of all, rounds wait 0.1 + 0.05 + 0.15 = 0.3 s, twice their flight time,
// before onDone runs.
constexpr float kRoundsEndSeconds = 0.15f;
} // namespace carddealer

GameKits::SpawnPool* CardDealer::GetPool()
{
    return GameKits::PoolRegistry::Get(tableparts::TextOf(poolName.Get()));
}

ScriptRef<OrvexEngine::Transform> CardDealer::SpawnCard(OrvexEngine::GameObject* prefab, OrvexEngine::Transform* at)
{
    if (!IsAlive(prefab))
    {
        carddealer::Warn("CardDealer: no card prefab to spawn.");
        return nullptr;
    }
    ScriptRef<OrvexEngine::Transform> instance = GetPool()->Spawn(prefab->get_transform().Get());
    if (!instance)
        return nullptr;
    if (!at)
        RaiseNullReferenceError();
    instance->set_position(at->get_position());
    // With true the card keeps its world position as it goes under the dealer, so the position set
    // just before still holds.
    instance->SetParent(get_transform().Get(), true);
    return instance;
}

void CardDealer::DespawnCard(OrvexEngine::Transform* instance)
{
    GameKits::SpawnPool* pool = GetPool();
    // A card already back in the pool is left alone, so a second call for it does nothing.
    if (pool->IsDespawned(instance))
        return;
    pool->Despawn(instance);
    if (IsAlive(instance))
        instance->get_gameObject()->SetActive(false);
}

void CardDealer::FlyCard(OrvexEngine::Transform* card, OrvexEngine::Transform* target, std::function<void()> onArrived, float duration)
{
    namespace api = OrvexEngine;
    if (card == nullptr || target == nullptr)
        RaiseNullReferenceError();
    const api::Vector3 from = card->get_position();
    const api::Vector3 to = target->get_position();
    // The card leans along its way: the angle between up and the way from the right-hand end.
    const bool targetRight = to.x >= from.x;
    // Seen from the right-hand end, the way points left or straight up or down, where the unsigned
    // angle from up (0 to 180) equals a positive turn about z. A flight from (0, 0) to (100, 0)
    // gives the way (-100, 0) and 90 degrees; one to (100, 100) gives (-100, -100) and 135.
    // Without the swap, a way pointing right would lose the sign of its turn.
    const api::Vector3 origin = targetRight ? to : from;
    const api::Vector3 end = targetRight ? from : to;
    const float angle = api::Vector3::Angle(api::Vector3(0.0f, 1.0f, 0.0f), api::Vector3(end.x - origin.x, end.y - origin.y, end.z - origin.z));
    card->set_rotation(api::Quaternion::Euler(api::Vector3(0.0f, 0.0f, angle)));
    card->set_localScale(api::Vector3(1.0f, 1.0f, 1.0f));
    card->get_gameObject()->SetActive(true);
    // A turn of 360 degrees about z is the same pose as 0, so the card ends upright whatever lean
    // it started with.
    GameKits::TweenRotate(card, api::Vector3(0.0f, 0.0f, 360.0f), duration, GameKits::RotateMode::Fast);
    GameKits::TweenHandle move = GameKits::TweenMove(card, to, duration, false);
    if (onArrived)
        move->OnComplete(std::move(onArrived));
}

ScriptRef<TableView> CardDealer::FindTableView()
{
    return ContextView<TableView>(Hub().Get());
}

void CardDealer::StartDealPhase(std::shared_ptr<const PhaseTable> table, DealArrivalHandler onCardArrived, DealPhaseDoneHandler onPhaseDone)
{
    StartCoroutine(DealPhase(std::move(table), std::move(onCardArrived), std::move(onPhaseDone), nullptr));
}

void CardDealer::StartDealRounds(std::shared_ptr<const RoundTable> table, std::function<void()> onDone)
{
    StartCoroutine(DealRounds(std::move(table), std::move(onDone)));
}

// An error raised in the sequence passes through the catch, which calls onStopped and rethrows.
// That includes an error from onPhaseDone, which runs inside the try, but not one from a landing
// callback, which runs from the tween.
ScriptCoroutine CardDealer::DealPhase(std::shared_ptr<const PhaseTable> table, DealArrivalHandler onCardArrived, DealPhaseDoneHandler onPhaseDone,
                                      std::function<void()> onStopped)
{
    try
    {
        ScriptRef<TableView> view = FindTableView();
        if (!view)
        {
            carddealer::Warn("CardDealer: no seat views to deal to.");
            co_yield ScriptRef<ScriptObject>();
            RaiseNullReferenceError();
        }
        if (!IsAlive(dealPoint.Get()) || !IsAlive(cardPrefab.Get()))
        {
            carddealer::Warn("CardDealer: no deal point or card prefab.");
            co_yield ScriptRef<ScriptObject>();
            RaiseNullReferenceError();
        }
        if (!table)
        {
            co_yield ScriptRef<ScriptObject>();
            RaiseNullReferenceError();
        }
        std::vector<ScriptRef<PlayerSeatView>> dealt;
        ScriptRef<CardDealer> self(this);
        for (const auto& [seat, card] : *table)
        {
            co_yield ScriptRef<ScriptObject>();
            // The view may have been destroyed during the wait, so it is checked for each card
            // before its seat list is read.
            if (!IsAlive(view.Get()))
                RaiseNullReferenceError();
            const SceneArray<PlayerSeatView>& views = view->GetSeatViews();
            // Seat 1 is index 0. The unsigned subtraction lets one test refuse both ends: seat 0
            // wraps to 4294967295 and fails just as seat 10 does with nine views.
            const uint32_t index = uint32_t(seat) - 1u;
            if (index >= views.size())
                RaiseIndexError();
            ScriptRef<PlayerSeatView> seatView = views[index];
            if (!IsAlive(seatView.Get()))
            {
                carddealer::Warn("CardDealer: the seat's view is gone.");
                co_yield ScriptRef<ScriptObject>();
                RaiseNullReferenceError();
            }
            dealt.push_back(seatView);
            ScriptRef<OrvexEngine::Transform> flown = SpawnCard(cardPrefab.Get(), dealPoint.Get());
            DealArrival arrival{ seat, seatView, card };
            FlyCard(
                flown.Get(), seatView->GetChipAnchor().Get(),
                [self, flown, arrival, onCardArrived] {
                    if (!onCardArrived)
                        return;
                    onCardArrived(arrival);
                    if (IsAlive(self.Get()))
                        self->DespawnCard(flown.Get());
                },
                carddealer::kPhaseFlightSeconds);
            co_yield NewWaitForSeconds(carddealer::kSeatGapSeconds);
        }
        co_yield NewWaitForSeconds(carddealer::kPhaseEndSeconds);
        if (onPhaseDone)
            onPhaseDone(dealt, table);
    }
    catch (...)
    {
        if (onStopped)
            onStopped();
        throw;
    }
}

ScriptCoroutine CardDealer::DealRounds(std::shared_ptr<const RoundTable> table, std::function<void()> onDone)
{
    ScriptRef<TableView> view = FindTableView();
    if (!view)
    {
        carddealer::Warn("CardDealer: no seat views to deal to.");
        co_return;
    }
    if (!IsAlive(dealPoint.Get()) || !IsAlive(cardPrefab.Get()))
    {
        carddealer::Warn("CardDealer: no deal point or card prefab.");
        co_return;
    }
    if (!table || table->empty())
        co_return;
    // The first listed seat sets the number of rounds for all. If it has 2 cards, a seat with 3
    // gets only its first two; if it has none, nothing flies and onDone still runs after the end
    // wait.
    const size_t rounds = table->front().second ? table->front().second->size() : 0;
    size_t counter = 0;
    ScriptRef<CardDealer> self(this);
    while (counter < rounds)
    {
        for (const auto& [seat, cards] : *table)
        {
            if (seat < 1)
                RaiseIndexError();
            if (!IsAlive(view.Get()))
                RaiseNullReferenceError();
            const SceneArray<PlayerSeatView>& views = view->GetSeatViews();
            // A seat number past the last view is skipped without a wait, while one below 1 raises
            // above.
            if (size_t(seat) > views.size() || !cards)
                continue;
            ScriptRef<PlayerSeatView> seatView = views[size_t(seat) - 1];
            if (!IsAlive(seatView.Get()))
                continue;
            ScriptRef<OrvexEngine::Transform> flown = SpawnCard(cardPrefab.Get(), dealPoint.Get());
            const std::vector<ScriptRef<CardEntry>> seatCards = *cards;
            // The card of the round it was dealt in: a round's last flight lands as the next
            // round begins, so the round under way then would be the wrong card (or none).
            const size_t round = counter;
            FlyCard(
                flown.Get(), seatView->GetChipAnchor().Get(),
                [self, flown, seatView, seatCards, round] {
                    // The flying card is put away before the index check, so it returns to the
                    // pool even when this seat has fewer cards than there are rounds and the error
                    // is raised.
                    if (IsAlive(self.Get()))
                        self->DespawnCard(flown.Get());
                    if (round >= seatCards.size())
                        RaiseIndexError();
                    if (IsAlive(seatView.Get()))
                        seatView->RevealNextCard(seatCards[round].Get());
                },
                carddealer::kRoundFlightSeconds);
            co_yield NewWaitForSeconds(carddealer::kSeatGapSeconds);
        }
        co_yield NewWaitForSeconds(carddealer::kRoundGapSeconds);
        ++counter;
    }
    co_yield NewWaitForSeconds(carddealer::kRoundsEndSeconds);
    if (onDone)
        onDone();
}

void CardDealer::DealTwoPhases(const std::vector<std::shared_ptr<const PhaseTable>>& tables, std::function<void()> onDone)
{
    if (tables.size() < 2)
        return;
    if (busy)
    {
        carddealer::Warn("CardDealer: a deal is running; this one is not dealt.");
        return;
    }
    // The tables are kept in a field because the second is read only when the first phase ends;
    // the busy test above keeps another deal from replacing them meanwhile.
    phaseData = tables;
    onDealDone = std::move(onDone);
    busy = true;
    StartPhaseOfTwo(0);
}

void CardDealer::StartPhaseOfTwo(size_t phase)
{
    ScriptRef<CardDealer> self(this);
    DealArrivalHandler arrived = [phase](const DealArrival& arrival) {
        if (!IsAlive(arrival.view.Get()))
        {
            carddealer::Warn("CardDealer: a card landed on no seat view.");
            return;
        }
        arrival.view->SetCardAt(int32_t(phase), arrival.card.Get());
    };
    DealPhaseDoneHandler done = [self, phase](const std::vector<ScriptRef<PlayerSeatView>>&, const std::shared_ptr<const PhaseTable>&) {
        if (!IsAlive(self.Get()))
            return;
        if (phase == 0)
        {
            self->StartPhaseOfTwo(1);
            return;
        }
        // The callback runs while busy is still set, so a two-phase deal asked for from inside it
        // is refused. If it throws, the catch in DealPhase runs the stopped handler, which clears
        // busy.
        if (self->onDealDone)
            self->onDealDone();
        self->busy = false;
    };
    // A phase that stops with an error ends the two-phase deal: the next one may run.
    auto stopped = [self] {
        if (IsAlive(self.Get()))
            self->busy = false;
    };
    StartCoroutine(DealPhase(phaseData[phase], std::move(arrived), std::move(done), std::move(stopped)));
}

ScriptClass* CardDealerClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "CardDealer"))
        return existing;
    // Just the deal point, the prefab and the pool name are registered as script fields; the state
    // of a running deal stays on the C++ side.
    ScriptClass* klass = api::RegisterScriptClassOf<CardDealer>(image, "", "CardDealer", MessagingBehaviourClass());
    tableparts::AddReferenceField<api::Transform>(klass, "dealPoint", ScriptFieldOffset(&CardDealer::dealPoint));
    tableparts::AddReferenceField<api::GameObject>(klass, "cardPrefab", ScriptFieldOffset(&CardDealer::cardPrefab));
    ScriptAddField(klass, "poolName", ScriptTypeOf(ScriptGetCorlibClasses().string), kScriptFieldPublic, ScriptFieldOffset(&CardDealer::poolName));
    return klass;
}
} // namespace Game
