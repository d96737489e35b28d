// The three-card table screen's model: AltTableSeatModel (one seat record per seat, seat n at
// index n - 1, the pot amounts main pot first, and the table's amounts), AltSeatPlayerState (one
// seat: who sits there, the amounts shown for that player, the seat's cards, and its two objects
// in the table view reached through the screen's context) and AltEmptySeatButton (the seat
// number an empty-seat button reports). The controller writes the fields directly; the my-seat
// queries answer for the first record, in seat order, that is the local player's. Main thread.
#pragma once

#include "Game/UIFramework/Core/Messaging.h"
#include "Game/UIFramework/CardsAndChips/Cards.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Game
{
struct AltSeatView;

struct AltSeatPlayerState
{
    int32_t seatNumber = 0;
    std::optional<std::string> name; // none or empty: the seat is free
    std::optional<std::string> displayName;
    std::optional<std::string> avatarName;
    double chips = 0.0; // never below 0
    double bet = 0.0;
    double won = 0.0;
    bool timerRunning = false;
    int32_t state = 0; // seat state or the last action type
    std::optional<std::vector<ScriptRef<CardEntry>>> cards; // made on first use

    bool IsEmpty() const { return !name || name->empty(); }
    // Not for a free seat; otherwise ordinal equality with the signed-in player's name.
    bool IsMe() const;
    void AddCard(const ScriptRef<CardEntry>& card);
    void ClearCards();
    const std::vector<ScriptRef<CardEntry>>& Cards();

    // Element seatNumber - 1 of the context's view's arrays: the index error outside them, the
    // null-reference error without a context or view.
    AltSeatView* GetSeatView(MessageHub* context) const;
    bool IsSeatViewActive(MessageHub* context) const;
    void SetSeatViewActive(MessageHub* context, bool active) const;
    OrvexEngine::Component* GetEmptySeatButton(MessageHub* context) const;
    void SetEmptyButtonActive(MessageHub* context, bool active) const;
};

struct AltTableSeatModel : MessagingBehaviour
{
    // ---- Fields, in declaration order ----
    int32_t seatCount = 0;
    double buyInStepBase = 0.0;
    double minBuyIn = 0.0;
    double maxBuyIn = 0.0;
    std::optional<std::vector<double>> autoRebuyAmounts;
    std::vector<std::shared_ptr<AltSeatPlayerState>> seats;
    std::vector<double> pots; // entry k is pot k + 1
    double countingAmount = 0.0;
    float turnSeconds = 0.0f;
    double balance = 0.0;
    double minRaise = 0.0;
    double toCall = 0.0;
    double maxRaise = 0.0;
    double callAmount = 0.0;
    double outstandingBet = 0.0;

    // The first record, in seat order, that IsMe; null when none. A missing record raises the
    // null-reference error.
    AltSeatPlayerState* MySeat() const;
    bool HasMySeat() const { return MySeat() != nullptr; }
    bool MyTimerRunning() const;
    int32_t MyState() const;
    double MyChips() const;
    double MyBet() const;

    void ResetPots() { pots = {}; }
    // Entries 0..n-1 set to max(0, x), the list grown with zeros as needed.
    void SetPots(int32_t n, double x);
    // Entries 0..n-1 each gain max(0, x), never below 0.
    void AddToPots(int32_t n, double x);
    // Pot n (1-based); 0 outside 1..count.
    double GetPot(int32_t n) const;
    // The last pot's amount, or 0 without pots.
    double LastPot() const;
    // Every chip played in the hand so far: the pots gathered and the bets still before the seats.
    double ChipsInPlay() const;
};

struct AltEmptySeatButton : MessagingBehaviour
{
    int32_t seatNumber = 0; // set in the scene

    int32_t SeatNumber() const { return seatNumber; }
    // The button's click: the seat-chosen notification through the screen's hub, this button its
    // sender.
    void OnClicked();
};

ScriptClass* AltTableSeatModelClass();
ScriptClass* AltEmptySeatButtonClass();
} // namespace Game
