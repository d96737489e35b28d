/*
 * Holds the behaviour of the seat records and the pots, and registers the model and the empty-seat
 * button with the script runtime. Questions about the local player go through MySeat, which walks
 * the seats and compares names each time, so a changed name counts from the next call. Pot amounts
 * sit in one list that the writers grow as they go, while the readers answer 0 for a pot that is
 * not there. A seat record keeps no pointer to its view: it looks its objects up in the
 * AltTableView of the hub passed to each call.
 */
#include "Game/Tables/ThreeCardScreen/AltTableSeatModel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/ThreeCardTableLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Tables/ThreeCardScreen/AltSeatView.h"
#include "Game/Tables/ThreeCardScreen/AltTableView.h"
#include "Game/Tables/FirstScreen/SeatPlayerState.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "Game/UIFramework/Core/UiContext.h"
#include "ScriptApi/Core/ScriptBinding.h"

#include <algorithm>

namespace Game
{
namespace alttableseatmodel
{
// Makes entry i exist, filling new entries with 0, and never shortens the list: with one pot and i
// = 2 the size becomes 3. The callers count i up from 0, so the cast to size_t never meets a
// negative.
void Grow(std::vector<double>& pots, int32_t i)
{
    if (pots.size() < size_t(i) + 1)
        pots.resize(size_t(i) + 1, 0.0);
}
} // namespace alttableseatmodel

bool AltSeatPlayerState::IsMe() const
{
    return !IsEmpty() && *name == SignedInPlayerName();
}

void AltSeatPlayerState::AddCard(const ScriptRef<CardEntry>& card)
{
    if (!cards)
        cards.emplace();
    cards->push_back(card);
}

void AltSeatPlayerState::ClearCards()
{
    if (!cards)
        cards.emplace();
    // The list stays in place after a clear: it is empty, not absent.
    cards->clear();
}

const std::vector<ScriptRef<CardEntry>>& AltSeatPlayerState::Cards()
{
    if (!cards)
        cards.emplace();
    // The reference points into this record, so later adds and clears show through it and it must
    // not outlive the record.
    return *cards;
}

AltSeatView* AltSeatPlayerState::GetSeatView(MessageHub* context) const
{
    return tableparts::SeatElement(tableparts::RequiredView<AltTableView>(context).seatViews, seatNumber);
}

bool AltSeatPlayerState::IsSeatViewActive(MessageHub* context) const
{
    AltSeatView* view = GetSeatView(context);
    // A dead view counts as inactive, but a seat number outside the view's array still raises in
    // GetSeatView.
    return IsAlive(view) && view->get_gameObject()->get_activeSelf();
}

void AltSeatPlayerState::SetSeatViewActive(MessageHub* context, bool active) const
{
    tableparts::SetShown(GetSeatView(context), active);
}

OrvexEngine::Component* AltSeatPlayerState::GetEmptySeatButton(MessageHub* context) const
{
    return tableparts::SeatElement(tableparts::RequiredView<AltTableView>(context).emptySeatButtons, seatNumber);
}

void AltSeatPlayerState::SetEmptyButtonActive(MessageHub* context, bool active) const
{
    tableparts::SetShown(GetEmptySeatButton(context), active);
}

AltSeatPlayerState* AltTableSeatModel::MySeat() const
{
    for (const std::shared_ptr<AltSeatPlayerState>& seat : seats)
    {
        // A missing record raises only when the walk reaches it; one placed after the local
        // player's seat goes unnoticed.
        if (!seat)
            RaiseNullReferenceError();
        if (seat->IsMe())
            return seat.get();
    }
    return nullptr;
}

bool AltTableSeatModel::MyTimerRunning() const
{
    const AltSeatPlayerState* seat = MySeat();
    return seat != nullptr && seat->timerRunning;
}

int32_t AltTableSeatModel::MyState() const
{
    const AltSeatPlayerState* seat = MySeat();
    // 0 also means that the player has no seat here; HasMySeat tells the two apart.
    return seat != nullptr ? seat->state : 0;
}

double AltTableSeatModel::MyChips() const
{
    const AltSeatPlayerState* seat = MySeat();
    return seat != nullptr ? seat->chips : 0.0;
}

double AltTableSeatModel::MyBet() const
{
    const AltSeatPlayerState* seat = MySeat();
    return seat != nullptr ? seat->bet : 0.0;
}

void AltTableSeatModel::SetPots(int32_t n, double x)
{
    // Pots past n keep their amounts: {10, 20, 30} with n = 2 and x = 50 becomes {50, 50, 30}.
    // ResetPots is what empties the list.
    for (int32_t i = 0; i < n; ++i)
    {
        alttableseatmodel::Grow(pots, i);
        pots[size_t(i)] = std::max(0.0, x);
    }
}

void AltTableSeatModel::AddToPots(int32_t n, double x)
{
    for (int32_t i = 0; i < n; ++i)
    {
        alttableseatmodel::Grow(pots, i);
        // The amount is not shared out, each pot gains all of it: {10, 20} with n = 3 and x = 5
        // becomes {15, 25, 5}.
        pots[size_t(i)] = std::max(0.0, pots[size_t(i)] + std::max(0.0, x));
    }
}

double AltTableSeatModel::GetPot(int32_t n) const
{
    // The lower test must stop n = 0, whose index below would wrap round to a huge value.
    if (n < 1 || size_t(n) > pots.size())
        return 0.0;
    return pots[size_t(n) - 1];
}

double AltTableSeatModel::LastPot() const
{
    // clamp(count, 1, count) tests the lower bound first: no pots gives position 1, so 0.
    const int32_t count = int32_t(pots.size());
    return GetPot(count < 1 ? 1 : count);
}

double AltTableSeatModel::ChipsInPlay() const
{
    double total = 0.0;
    for (const double pot : pots)
        total += pot;
    // Missing records are skipped here, where MySeat raises. Pots {100, 40} with bets of 10 and 20
    // give 170.
    for (const auto& seat : seats)
        if (seat)
            total += seat->bet;
    return total;
}

void AltEmptySeatButton::OnClicked()
{
    Send(GameLiterals::ThreeCardTable::kEvtSeatChosen);
}

ScriptClass* AltTableSeatModelClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // A repeated call returns the class already registered, so its fields are added only once.
    if (ScriptClass* existing = ScriptClassFromName(image, "", "AltTableSeatModel"))
        return existing;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<AltTableSeatModel>(image, "", "AltTableSeatModel", MessagingBehaviourClass());
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptAddField(klass, "seatCount", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&AltTableSeatModel::seatCount));
    ScriptAddField(klass, "buyInStepBase", ScriptTypeOf(c.doubleClass), kScriptFieldPublic, ScriptFieldOffset(&AltTableSeatModel::buyInStepBase));
    ScriptAddField(klass, "minBuyIn", ScriptTypeOf(c.doubleClass), kScriptFieldPublic, ScriptFieldOffset(&AltTableSeatModel::minBuyIn));
    ScriptAddField(klass, "maxBuyIn", ScriptTypeOf(c.doubleClass), kScriptFieldPublic, ScriptFieldOffset(&AltTableSeatModel::maxBuyIn));
    ScriptAddField(klass, "turnSeconds", ScriptTypeOf(c.single), kScriptFieldPublic, ScriptFieldOffset(&AltTableSeatModel::turnSeconds));
    return klass;
}

ScriptClass* AltEmptySeatButtonClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "AltEmptySeatButton"))
        return existing;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<AltEmptySeatButton>(image, "", "AltEmptySeatButton", MessagingBehaviourClass());
    ScriptAddField(klass, "seatNumber", ScriptTypeOf(ScriptGetCorlibClasses().int32), kScriptFieldPublic, ScriptFieldOffset(&AltEmptySeatButton::seatNumber));
    ScriptAddVoidMethod<AltEmptySeatButton, &AltEmptySeatButton::OnClicked>(klass, "OnClicked");
    return klass;
}
} // namespace Game
