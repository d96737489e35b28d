// AltChipFlyer: the three-card table's deal and reveal animations. A deal round flies one
// face-down card to each playing seat in seat order (a short flight each); as each card lands
// the round's per-card callback runs, and what shows the landed card in the round's slot of the
// seat view is that callback (`LandCard`, the flyer's own for the hole cards and the third
// card's alike). The two-round hole-card deal runs one round after the other and then calls its
// done callback, one deal at a time; the reveal turns each listed seat's cards face up, one seat
// after another. The table's controller says what to deal and when; the flyer only animates.
// Main thread.
#pragma once

#include "Game/UIFramework/Core/Messaging.h"
#include "Game/UIFramework/CardsAndChips/Cards.h"

#include <array>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace Game
{
// Seat numbers of the seats a round deals to (values not read), in seat order.
using AltPlayingSeats = std::map<int32_t, int32_t>;
// Cards by seat number, in the order the server listed them.
using AltCardsBySeat = std::vector<std::pair<int32_t, std::vector<ScriptRef<CardEntry>>>>;
using AltCallback = std::function<void()>;
// Called with a seat's number once the seat's cards have turned face up.
using AltSeatCallback = std::function<void(int32_t)>;

struct AltChipFlyer : MessagingBehaviour
{
    // ---- Fields, in declaration order ----
    float cardSeconds = 0.1f; // one card's flight
    bool busy = false;        // a two-round deal runs
    std::vector<AltPlayingSeats> rounds;
    AltCallback done;
    // The card of the round that has just landed, for the per-card callback: its seat and slot
    // (seat 0 while no card is landing).
    int32_t landingSeat = 0;
    int32_t landingSlot = 0;

    // The third-card round: the cards land in slot 2. perCard runs as each card lands, onRound
    // once the round is over.
    void StartDealRound(const AltPlayingSeats& seats, AltCallback perCard, AltCallback onRound);
    // Two rounds (slots 0 and 1), then done; nothing for fewer than two rounds, a warning and
    // nothing while a deal runs.
    void StartDeal(const std::vector<AltPlayingSeats>* deal, AltCallback onDone);
    // Each seat's cards turn face up, one seat after another, then onDone; onSeatTurned (when
    // given) runs for each seat once its cards lie face up, their flips over.
    void StartReveal(const AltCardsBySeat& cards, AltCallback onDone, AltSeatCallback onSeatTurned = nullptr);

    // Shows the card that has just landed face down in its seat's slot; nothing while no card
    // lands.
    void LandCard();
    // The flyer whose round is landing a card, for a callback that is not bound to one (the third
    // card's shared step); null between cards.
    static AltChipFlyer* Landing();

    ScriptCoroutine AltDealRound(AltPlayingSeats seats, int32_t slot, AltCallback perCard, AltCallback onRound);
    ScriptCoroutine AltReveal(AltCardsBySeat cards, AltCallback onDone, AltSeatCallback onSeatTurned);
    ScriptCoroutine AltSeatTurned(int32_t seat, AltSeatCallback onSeatTurned);

private:
    void OnFirstRoundDone();
};

ScriptClass* AltChipFlyerClass();
} // namespace Game
