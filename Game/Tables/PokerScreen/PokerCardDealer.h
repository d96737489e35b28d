// PokerCardDealer: deals the second table's hole cards. Each card is taken from a pool at the
// dealer point and flown, tilted along its way and straightening as it goes, to the seat's card
// target; when it lands it goes back to the pool and the seat shows the card. Two sequences: a
// round of one card per listed seat, with a callback per landed card and one at the round's end
// (two of them make the hole-card deal), and a deal of every seat's cards round by round. The
// seats are the context's screen's seat views (seat n is element n - 1). A hole-card deal refuses
// a second one while it runs; one that ends early frees the dealer again. Main thread.
#pragma once

#include "Game/Tables/PokerScreen/PlayingCard.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Tween/Tweens.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace GameKits
{
struct SpawnPool;
}

namespace Game::TableViews
{
struct PlayerSeatView;

// Seat number (1-based) to its card (none: shown face down), in the order the seats were added.
using DealRound = std::vector<std::pair<int32_t, OptionalCard>>;
// Seat number to its cards (none: the seat is skipped), in the order the seats were added.
using DealAllTable = std::vector<std::pair<int32_t, std::optional<CardList>>>;

// What one landed card reports.
struct DealtCard
{
    int32_t seat = 0;
    ScriptRef<PlayerSeatView> view;
    OptionalCard card;
};
using DealtCardHandler = std::function<void(const DealtCard&)>;
// The seat views dealt to, in deal order, and the round.
using DealRoundDoneHandler = std::function<void(const std::vector<ScriptRef<PlayerSeatView>>&, const std::shared_ptr<const DealRound>&)>;

struct PokerCardDealer : MessagingBehaviour
{
    // ---- Fields, in declaration order ----
    ScriptRef<OrvexEngine::Transform> dealerPoint;
    ScriptRef<OrvexEngine::GameObject> cardPrefab;
    ScriptRef<ScriptString> poolName;
    std::vector<std::shared_ptr<const DealRound>> dealRounds; // the running hole-card deal's
    std::function<void()> onDealDone;
    bool busy = false; // a hole-card deal is running

    GameKits::SpawnPool* GetPool();
    // A missing prefab warns and gives null; otherwise an instance at the point, under the dealer.
    ScriptRef<OrvexEngine::Transform> Spawn(OrvexEngine::GameObject* prefab, OrvexEngine::Transform* point);
    void Despawn(OrvexEngine::Transform* card);
    // Tilts the card along its way and flies it to the target over the duration; arrived (when
    // set) runs when it lands. Returns the move.
    static GameKits::TweenHandle FlyCard(OrvexEngine::Transform* card, OrvexEngine::Transform* target, std::function<void()> arrived, float duration);

    // The round's routine, so that a caller may stop the deal it started.
    ScriptRef<OrvexEngine::Coroutine> StartDealRound(std::shared_ptr<const DealRound> round, DealtCardHandler perCard, DealRoundDoneHandler roundDone);
    void StartDealAll(std::shared_ptr<const DealAllTable> cards, std::function<void()> done);
    // The two-round hole-card deal: round 0 into slot 0, round 1 into slot 1, then done. Fewer
    // than two rounds: nothing; while one runs: the busy warning and nothing else.
    void DealHoleCards(const std::vector<std::shared_ptr<const DealRound>>& rounds, std::function<void()> done);

    // endedEarly runs when the sequence stops before its round callback (its warning logged).
    ScriptCoroutine DealRoundSequence(std::shared_ptr<const DealRound> round, DealtCardHandler perCard, DealRoundDoneHandler roundDone,
                                      std::function<void()> endedEarly);
    ScriptCoroutine DealAllSequence(std::shared_ptr<const DealAllTable> cards, std::function<void()> done);

    void OnFirstRoundCard(const DealtCard& card);
    void OnSecondRoundCard(const DealtCard& card);
    void OnFirstRoundDone();
    void OnDealDone();

private:
    void OnRoundCard(const DealtCard& card, int32_t slot);
    void StartHoleRound(size_t round);
};

ScriptClass* PokerCardDealerClass();
} // namespace Game::TableViews
