// Room3CardDealer, the card dealer of the third room: every card is a new instance of the card
// prefab laid into the seat's first row at once, and a second, fading instance flies from the
// dealer to the seat; its landing reveals the row's slot and destroys it. The opening deal gives
// one card to every seat in the room's fixed order, 0.3 s apart; a further card goes to one seat,
// with the bust animation 0.4 s later when the hand is bust. Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <cstdint>
#include <vector>

namespace Game
{
struct SeatView;

struct Room3CardDealer : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::GameObject> cardPrefab;

    // Destroys the flying cards and every seat's first-row cards, then deals one card a seat
    // (codes by seat; 52 on the dealer's seat is the hidden card); the deal's handle.
    ScriptRef<OrvexEngine::Coroutine> DealOpeningCards(std::vector<int32_t> cards);
    // One visible card to one seat; nothing when the card has no face.
    void DealCard(int32_t card, int32_t seatIndex, int32_t handValue, bool useRowA, bool busted);
    // A flight's landing (its record; any other data is the invalid-cast error).
    void OnCardLanded(ScriptObject* parameters);
    static ScriptCoroutine BustSequence(int32_t seatIndex, float delay);

    ScriptCoroutine OpeningDeal(std::vector<int32_t> cards);
    // Lays the face into the seat's first row (the n-th child at x = perCard * n + offset) and
    // flies a fading copy named with the suffix (the separator and n when it is null).
    void LayAndFly(SeatView& seat, int32_t seatIndex, OrvexEngine::GameObject* face, float perCard, float offset, const char* suffix,
                   int32_t handValue, bool useRowA);
};

// The seat the opening deal's index i serves (0-7 through the room's order, 8 and above itself).
int32_t Room3OpeningSeat(int32_t index);

void RegisterRoom3CardDealerClass();
} // namespace Game
