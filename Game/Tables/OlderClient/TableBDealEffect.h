// TableBDealEffect, the hole-card deal of table B: a pooled card flies from the dealer to every
// occupied seat, two rounds from seat 3 (seat 0 on a table of fewer seats), 0.15 s apart; a
// landing card shows the seat's own card (the local seated player's face, else the backs) and
// goes back to the pool. Started and stopped by name from the scene. Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <cstdint>

namespace Game
{
struct TableBDealEffect : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::GameObject> cardPrefab;

    // Hides every seat's two cards and card backs, then starts a deal.
    void Start();
    // Stops the running deal; cards in flight land.
    void Stop();
    ScriptCoroutine DealSequence();
    // The card's local move to the target over 0.3 s; on landing it reveals the seat's card.
    static void FlyCardToSeat(int32_t seatIndex, OrvexEngine::GameObject* card, OrvexEngine::Vector3 target);
    // A landed card: the seat's card shown, the flying card back to the pool.
    static void OnCardLanded(int32_t seatIndex, OrvexEngine::GameObject* card);

private:
    ScriptRef<OrvexEngine::Coroutine> m_Deal;
};

void RegisterTableBDealEffectClass();
} // namespace Game
