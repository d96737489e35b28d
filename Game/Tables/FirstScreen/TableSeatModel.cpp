/*
 * Answers questions about the local player's seat and keeps the table's pot amounts. The
 * local-seat getters and setters all go through LocalSeat(), so they agree on one record; without
 * one, the getters give false or 0 and the setters change nothing. Pots are numbered from 1 but
 * stored from index 0, and the two pot writers grow the list and clamp what they write at zero.
 * TableSeatModelClass() makes the type known to the script runtime.
 */
#include "Game/Tables/FirstScreen/TableSeatModel.h"

#include "Content/Scripts/ContentScripts.h"
#include "ScriptApi/Core/ScriptBinding.h"

#include <algorithm>

namespace Game
{
// Null entries are skipped. The pointer is borrowed from the shared_ptr in seats, so do not keep
// it past a change to that list.
SeatPlayerState* TableSeatModel::LocalSeat() const
{
    for (const std::shared_ptr<SeatPlayerState>& seat : seats)
        if (seat && seat->IsLocalPlayer())
            return seat.get();
    return nullptr;
}

bool TableSeatModel::MyActing() const
{
    const SeatPlayerState* seat = LocalSeat();
    return seat != nullptr && seat->acting;
}

void TableSeatModel::SetMyActing(bool value)
{
    if (SeatPlayerState* seat = LocalSeat())
        seat->acting = value;
}

bool TableSeatModel::MySittingOut() const
{
    const SeatPlayerState* seat = LocalSeat();
    return seat != nullptr && seat->sittingOut;
}

void TableSeatModel::SetMySittingOut(bool value)
{
    if (SeatPlayerState* seat = LocalSeat())
        seat->sittingOut = value;
}

// A result of 0 can also be a real status; AnySeatIsLocal() tells the two apart.
int32_t TableSeatModel::MyStatus() const
{
    const SeatPlayerState* seat = LocalSeat();
    return seat != nullptr ? seat->status : 0;
}

void TableSeatModel::SetMyStatus(int32_t value)
{
    if (SeatPlayerState* seat = LocalSeat())
        seat->status = value;
}

double TableSeatModel::MyChips() const
{
    const SeatPlayerState* seat = LocalSeat();
    return seat != nullptr ? seat->chips : 0.0;
}

double TableSeatModel::MyBet() const
{
    const SeatPlayerState* seat = LocalSeat();
    return seat != nullptr ? seat->bet : 0.0;
}

void TableSeatModel::SetPotsUpTo(int32_t count, double amount)
{
    for (int32_t i = 0; i < count; ++i)
    {
        if (pots.size() < size_t(i) + 1)
            pots.resize(size_t(i) + 1, 0.0);
        // std::max keeps its first argument when the comparison fails, so a NaN amount is stored
        // as 0 too.
        pots[size_t(i)] = std::max(0.0, amount);
    }
}

void TableSeatModel::AddToPots(int32_t count, double amount)
{
    for (int32_t i = 0; i < count; ++i)
    {
        if (pots.size() < size_t(i) + 1)
            pots.resize(size_t(i) + 1, 0.0);
        pots[size_t(i)] = std::max(0.0, pots[size_t(i)] + std::max(0.0, amount));
    }
}

double TableSeatModel::GetPot(int32_t number) const
{
    // 0 has to be caught here: 0 - 1 would wrap to a huge index.
    if (number < 1 || size_t(number) > pots.size())
        return 0.0;
    return pots[size_t(number) - 1];
}

ScriptClass* TableSeatModelClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // Looked up first, so repeated calls return the class already registered.
    if (ScriptClass* existing = ScriptClassFromName(image, "", "TableSeatModel"))
        return existing;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<TableSeatModel>(image, "", "TableSeatModel", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptAddField(klass, "seatCount", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&TableSeatModel::seatCount));
    ScriptAddField(klass, "minBuyIn", ScriptTypeOf(c.doubleClass), kScriptFieldPublic, ScriptFieldOffset(&TableSeatModel::minBuyIn));
    ScriptAddField(klass, "maxBuyIn", ScriptTypeOf(c.doubleClass), kScriptFieldPublic, ScriptFieldOffset(&TableSeatModel::maxBuyIn));
    ScriptAddField(klass, "turnSeconds", ScriptTypeOf(c.single), kScriptFieldPublic, ScriptFieldOffset(&TableSeatModel::turnSeconds));
    return klass;
}
} // namespace Game
