// CardDealer: deals the first table screen's cards: takes card objects from a pool, flies each
// from the dealer point to a seat's chip anchor and has the seat view show the card when it
// lands. A deal phase gives one card to each listed seat and reports every arrival; deal rounds
// give several cards a seat, one round at a time; two phases in a row deal the two hole cards.
// A two-phase deal refuses a second one while it runs, and one that stops with an error frees
// the dealer for the next. Main thread.
#pragma once

#include "Game/UIFramework/Core/Messaging.h"
#include "Game/UIFramework/CardsAndChips/Cards.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace GameKits
{
struct SpawnPool;
}

namespace Game
{
struct PlayerSeatView;
struct TableView;

// Seat number (1-based) to the card it gets, in insertion order.
using PhaseTable = std::vector<std::pair<int32_t, ScriptRef<CardEntry>>>;
// Seat number to its cards (none: the seat is skipped), in insertion order.
using RoundTable = std::vector<std::pair<int32_t, std::optional<std::vector<ScriptRef<CardEntry>>>>>;

// What one landed card reports.
struct DealArrival
{
    int32_t seat = 0;
    ScriptRef<PlayerSeatView> view;
    ScriptRef<CardEntry> card;
};
using DealArrivalHandler = std::function<void(const DealArrival&)>;
// The seat views dealt to, in deal order, and the table.
using DealPhaseDoneHandler = std::function<void(const std::vector<ScriptRef<PlayerSeatView>>&, const std::shared_ptr<const PhaseTable>&)>;

struct CardDealer : MessagingBehaviour
{
    // ---- Fields, in declaration order ----
    ScriptRef<OrvexEngine::Transform> dealPoint;
    ScriptRef<OrvexEngine::GameObject> cardPrefab;
    ScriptRef<ScriptString> poolName;
    std::vector<std::shared_ptr<const PhaseTable>> phaseData;
    std::function<void()> onDealDone;
    bool busy = false;

    // Raises key-not-found for an unknown pool name.
    GameKits::SpawnPool* GetPool();
    // A dead prefab warns and gives null; otherwise an instance at the point, under the dealer.
    ScriptRef<OrvexEngine::Transform> SpawnCard(OrvexEngine::GameObject* prefab, OrvexEngine::Transform* at);
    void DespawnCard(OrvexEngine::Transform* instance);
    // Turns the card along its way and flies it to the target; onArrived when it lands.
    static void FlyCard(OrvexEngine::Transform* card, OrvexEngine::Transform* target, std::function<void()> onArrived, float duration);

    void StartDealPhase(std::shared_ptr<const PhaseTable> table, DealArrivalHandler onCardArrived, DealPhaseDoneHandler onPhaseDone);
    void StartDealRounds(std::shared_ptr<const RoundTable> table, std::function<void()> onDone);
    // Two phases: the first table's cards to slot 0, the second's to slot 1, then onDone.
    void DealTwoPhases(const std::vector<std::shared_ptr<const PhaseTable>>& tables, std::function<void()> onDone);

    // onStopped runs when the sequence stops with an error (the error goes on to the runner).
    ScriptCoroutine DealPhase(std::shared_ptr<const PhaseTable> table, DealArrivalHandler onCardArrived, DealPhaseDoneHandler onPhaseDone,
                              std::function<void()> onStopped);
    ScriptCoroutine DealRounds(std::shared_ptr<const RoundTable> table, std::function<void()> onDone);

private:
    ScriptRef<TableView> FindTableView();
    void StartPhaseOfTwo(size_t phase);
};

ScriptClass* CardDealerClass();
} // namespace Game
