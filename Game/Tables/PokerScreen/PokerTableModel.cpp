/*
 * Answers questions about one table's seats and pots. The local-player getters and setters go
 * through LocalSeat, which scans the seat list afresh at each call, so they follow changes to the
 * records without a cached pointer. The pot operations number pots from 1, store them from 0, and
 * write no amount below 0, though NaN passes through. The class function at the end registers the
 * model's script class once.
 */
#include "Game/Tables/PokerScreen/PokerTableModel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/ScriptBinding.h"

#include <cmath>

namespace Game::TableViews
{
namespace pokertablemodel_detail
{
// The maximum of the table's amounts: a NaN operand gives NaN (a corrupt amount stays visible).
double MaxOf(double a, double b)
{
    // Needed because a comparison with NaN is false: without this test MaxOf(0, NaN) would give
    // NaN but MaxOf(NaN, 0) would give 0.
    if (std::isnan(a) || std::isnan(b))
        return std::nan("");
    return a > b ? a : b;
}
} // namespace pokertablemodel_detail

SeatModel* PokerTableModel::LocalSeat() const
{
    for (const ScriptRef<SeatModel>& seat : seats)
        if (seat && seat->IsLocalPlayer())
            return seat.Get();
    return nullptr;
}

bool PokerTableModel::GetLocalTurnFlag() const
{
    const SeatModel* seat = LocalSeat();
    return seat != nullptr && seat->hasTurn;
}

void PokerTableModel::SetLocalTurnFlag(bool value)
{
    if (SeatModel* seat = LocalSeat())
        seat->hasTurn = value;
}

int32_t PokerTableModel::GetLocalState() const
{
    const SeatModel* seat = LocalSeat();
    return seat != nullptr ? seat->state : 0;
}

void PokerTableModel::SetLocalState(int32_t value)
{
    if (SeatModel* seat = LocalSeat())
        seat->state = value;
}

double PokerTableModel::GetLocalStack() const
{
    const SeatModel* seat = LocalSeat();
    return seat != nullptr ? seat->stack : 0.0;
}

double PokerTableModel::GetLocalBet() const
{
    const SeatModel* seat = LocalSeat();
    return seat != nullptr ? seat->bet : 0.0;
}

SeatModel* PokerTableModel::SeatRecord(int32_t seatNumber) const
{
    for (const ScriptRef<SeatModel>& seat : seats)
        if (seat && seat->seatNumber == seatNumber)
            return seat.Get();
    return nullptr;
}

void PokerTableModel::SetPots(int32_t n, double amount)
{
    for (int32_t i = 1; i <= n; ++i)
    {
        // One append per step is enough: the earlier steps have already made the list at least i -
        // 1 long.
        if (pots.size() < size_t(i))
            pots.push_back(0.0);
        pots[size_t(i - 1)] = pokertablemodel_detail::MaxOf(0.0, amount);
    }
}

void PokerTableModel::AddToPots(int32_t n, double amount)
{
    for (int32_t i = 1; i <= n; ++i)
    {
        if (pots.size() < size_t(i))
            pots.push_back(0.0);
        double& entry = pots[size_t(i - 1)];
        entry = entry + pokertablemodel_detail::MaxOf(0.0, amount);
        // The sum is clamped as well as the amount, so an entry that held -3 becomes 0 even when 0
        // is added.
        entry = pokertablemodel_detail::MaxOf(0.0, entry);
    }
}

double PokerTableModel::GetPot(int32_t i) const
{
    // The i >= 1 test comes first, so 0 and negative numbers give 0.0 and never reach the index.
    return i >= 1 && size_t(i) <= pots.size() ? pots[size_t(i - 1)] : 0.0;
}

ScriptClass* PokerTableModelClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "Table2Model"))
        return existing;
    return OrvexEngine::RegisterScriptClassOf<PokerTableModel>(image, "", "Table2Model", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
}
} // namespace Game::TableViews
