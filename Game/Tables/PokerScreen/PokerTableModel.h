// PokerTableModel: the state of one table of the second variant: the seat records, the pot
// amounts (pot 1, the main pot, is entry 0), the limits and amounts the server sent and the local
// player's balance. The model part of the table's context; the table view writes most fields
// directly. The local-player lookups use the first record, in seat order, that is the local
// player's, and give false or 0 (setters: nothing) when none is. Main thread.
#pragma once

#include "Game/Tables/PokerScreen/SeatModel.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <vector>

namespace Game::TableViews
{
struct PokerTableModel : OrvexEngine::MonoBehaviour
{
    // ---- Fields, in declaration order ----
    int32_t seatCount = 0;
    double stake = 0.0;
    double minBuyIn = 0.0;
    double maxBuyIn = 0.0;
    std::vector<double> jackpotAmounts;
    std::vector<ScriptRef<SeatModel>> seats; // seat order, set up with the scene
    std::vector<double> pots;
    double counterAmount = 0.0;
    float turnTime = 0.0f;
    double balance = 0.0;
    double raiseLimitA = 0.0;
    double callAmount = 0.0;
    double raiseLimitB = 0.0;
    double labelledAmount = 0.0;
    double roundBet = 0.0;

    SeatModel* LocalSeat() const;
    bool HasLocalPlayer() const { return LocalSeat() != nullptr; }
    bool GetLocalTurnFlag() const;
    void SetLocalTurnFlag(bool value);
    int32_t GetLocalState() const;
    void SetLocalState(int32_t value);
    double GetLocalStack() const;
    double GetLocalBet() const;
    // The record of a seat number (1-based), or null.
    SeatModel* SeatRecord(int32_t seatNumber) const;

    // Pots are 1-based here. Set and add touch all first n entries (growing the list with zeros):
    // callers that give pots different amounts go from the highest pot down to pot 1.
    void ResetPots() { pots = {}; }
    void SetPots(int32_t n, double amount);
    void AddToPots(int32_t n, double amount);
    double GetPot(int32_t i) const;
};

ScriptClass* PokerTableModelClass();
} // namespace Game::TableViews
