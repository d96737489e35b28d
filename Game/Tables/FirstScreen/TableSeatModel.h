// TableSeatModel: the state of the first table screen: one seat record per seat, the pot
// amounts, and the table's amounts and settings from the server. The model component of the
// screen's context (docs/game-table-screens.md); the controller writes most fields from the
// reply handlers' values. The local-seat queries use the first record, in seat order, that is
// the local player's. Main thread.
#pragma once

#include "Game/Tables/FirstScreen/SeatPlayerState.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <memory>
#include <vector>

namespace Game
{
struct TableSeatModel : OrvexEngine::MonoBehaviour
{
    // ---- Fields, in declaration order ----
    int32_t seatCount = 0;
    double titleValueC = 0.0;
    double minBuyIn = 0.0;
    double maxBuyIn = 0.0;
    std::vector<double> autoRebuyAmounts;
    std::vector<std::shared_ptr<SeatPlayerState>> seats;
    std::vector<double> pots; // entry k is pot k + 1
    float turnSeconds = 0.0f;
    double balance = 0.0;
    double counterAmount = 0.0; // the counting label's amount
    double raiseMin = 0.0;
    double callAmount = 0.0;
    double raiseMax = 0.0;
    double autoRebuyAmount = 0.0;
    double currentBet = 0.0;

    // The local player's record: the first, in seat order, that IsLocalPlayer; null when none.
    SeatPlayerState* LocalSeat() const;
    bool AnySeatIsLocal() const { return LocalSeat() != nullptr; }
    bool MyActing() const;
    void SetMyActing(bool value);
    bool MySittingOut() const;
    void SetMySittingOut(bool value);
    int32_t MyStatus() const;
    void SetMyStatus(int32_t value);
    double MyChips() const;
    double MyBet() const;

    // Entries 0 to count - 1 set to max(0, amount), the list grown with zeros as needed.
    void SetPotsUpTo(int32_t count, double amount);
    // Entries 0 to count - 1 each gain max(0, amount), never below 0.
    void AddToPots(int32_t count, double amount);
    // Pot number (1-based); 0 outside 1..length.
    double GetPot(int32_t number) const;
    void ResetPots() { pots = {}; }
};

ScriptClass* TableSeatModelClass();
} // namespace Game
