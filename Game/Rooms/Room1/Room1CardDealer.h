// Room1CardDealer, the card dealer of the first room (hands that count up to 21): a pooled card is
// laid into the seat's card row at once and a second copy flies from the dealer to the seat; the
// landing reveals the row's slot, shows the hand total and, on 21, plays the seat's celebration.
// The opening deal serves two rounds from seat 4 round to the dealer's seat 3, 0.3 s apart; a
// further card goes to one seat, with the bust animation 0.4 s later when the hand is bust.
// Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "UI/Graphics/Image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace GameKits
{
struct SpawnPool;
}

namespace Game
{
struct SeatView;

struct Room1CardDealer : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::GameObject> cardPrefab;
    ScriptRef<OrvexEngine::UI::Image> cardBack; // the prefab's image: its sprite is the card back
    std::string poolName;                       // empty: the dealt-cards pool

    // The engine's Start: the card back is the prefab's image.
    void CacheCardBack();
    GameKits::SpawnPool* GetPool();
    // Clears the flying cards and the seats' rows, then deals two rounds (values by seat; 52 on
    // the dealer's seat is the hidden card).
    void DealOpeningCards(std::vector<int32_t> firstCards, std::vector<int32_t> secondCards, std::vector<int32_t> handValues, bool useRowA);
    // One visible card to one seat; nothing when the card has no face.
    void DealCard(int32_t card, int32_t seatIndex, int32_t handValue, bool useRowA, bool busted);
    // A flight's landing (its record; any other data is the invalid-cast error).
    void OnCardLanded(ScriptObject* parameters);

    ScriptCoroutine OpeningDeal(std::vector<int32_t> firstCards, std::vector<int32_t> secondCards, std::vector<int32_t> handValues, bool useRowA);
    ScriptCoroutine BustSequence(int32_t seatIndex, float delay);

    // Lays the face into the seat's row (n-th active card at n * spacing - firstOffset) and flies
    // a copy to the seat; its name gets the suffix, or the separator and n when it is empty.
    // Returns n.
    int32_t LayAndFly(SeatView& seat, int32_t seatIndex, OrvexEngine::GameObject* face, bool useRowA, float spacing, float firstOffset,
                      const char* suffix, int32_t handValue);
};

void RegisterRoom1CardDealerClass();
} // namespace Game
