// The pooled deal effects of rooms 4 and 5 (room 4's also table A's) and of table C: face-down cards spawned from a pool fly
// from the dealer to every seat that takes part, one round after another; a landing card shows
// the seat's card back (or the local seated player's own card) and goes back to the pool. One
// family, told once in PooledDealEffects.cpp with its differences in one table: room 4 deals one
// round (seats 3 and 4 exchanged in game kind 2), room 5 three rounds from seat 2 and a fourth on
// request, table C three rounds with seats 3 and 4 always exchanged, and shows the own cards'
// backs 1 s after the third. Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <cstdint>

namespace Game
{
// What the three effects hold: the card the pool spawns for every flight.
struct PooledDealEffect : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::GameObject> cardPrefab;
};

struct Room4DealEffect : PooledDealEffect
{
    // Whose seats it deals: table A's controller in table A's scene (its seats, banker seat and
    // own card panel); none, room 4's controller. Another kind is the invalid-cast error.
    ScriptRef<OrvexEngine::MonoBehaviour> seatSource;

    // Hides the seats' cards and starts the deal.
    void DealOpeningCards();
    ScriptCoroutine DealSequence();
    void FlyCardToSeat(int32_t seatIndex, OrvexEngine::GameObject* card, OrvexEngine::Vector3 target);
    // The landing as a message: a landing record's card and seat (any other data is the
    // invalid-cast error).
    void OnCardLanded(ScriptObject* parameters);
};

struct Room5DealEffect : PooledDealEffect
{
    void DealOpeningCards();
    void DealFourthCard();
    ScriptCoroutine DealSequence();
    ScriptCoroutine FourthCardSequence();
    static void FlyCardToSeat(int32_t seatIndex, OrvexEngine::GameObject* card, OrvexEngine::Vector3 target);
};

struct TableCDealEffect : PooledDealEffect
{
    // Destroys the dealer's children, hides the seats' cards and starts the deal.
    void DealOpeningCards();
    ScriptCoroutine DealSequence();
    void FlyCardToSeat(int32_t seatIndex, OrvexEngine::GameObject* card, OrvexEngine::Vector3 target);
    // After 1 s, the own cards' backs for the local seated player's seat.
    ScriptCoroutine OwnCardsSequence(int32_t seatIndex);
};

void RegisterPooledDealEffectClasses();
} // namespace Game
