/*
 * Runs deal rounds and reveals as coroutines that wait cardSeconds before each seat and then act
 * on that seat. StartDeal chains two rounds by callback: the end of the first starts the second,
 * whose end clears busy and runs done. While a per-card callback runs, the landing fields and
 * s_Landing tell it which flyer, seat and slot it serves.
 */
#include "Game/Tables/ThreeCardScreen/AltChipFlyer.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/ThreeCardTableLiterals.h"
#include "Game/Tables/ThreeCardScreen/AltSeatView.h"
#include "Game/Tables/ThreeCardScreen/AltTableView.h"
#include "Game/UIFramework/Core/UiContext.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"

namespace Game
{
namespace altchipflyer
{
// Looked up afresh at each use because the views can go away during a wait; a missing hub, table
// view or live seat view gives null, and callers then skip that seat.
AltSeatView* SeatViewOf(AltChipFlyer& flyer, int32_t seat)
{
    ScriptRef<MessageHub> hub = flyer.Hub();
    ScriptRef<AltTableView> view = hub ? ContextView<AltTableView>(hub.Get()) : nullptr;
    AltSeatView* seatView = view ? view->GetSeatView(seat) : nullptr;
    return IsAlive(seatView) ? seatView : nullptr;
}

void Run(const AltCallback& callback)
{
    if (callback)
        callback();
}

AltChipFlyer* s_Landing = nullptr;

// A card landing for the length of its per-card callback, a failing callback included.
struct LandingScope
{
    AltChipFlyer& flyer;
    AltChipFlyer* outer;
    LandingScope(AltChipFlyer& f, int32_t seat, int32_t slot) : flyer(f), outer(s_Landing)
    {
        flyer.landingSeat = seat;
        flyer.landingSlot = slot;
        s_Landing = &flyer;
    }
    ~LandingScope()
    {
        // Putting back the previous flyer, not null, keeps an outer landing current when its
        // callback lands a card on another flyer.
        s_Landing = outer;
        flyer.landingSeat = 0;
    }
    LandingScope(const LandingScope&) = delete;
    LandingScope& operator=(const LandingScope&) = delete;
};
} // namespace altchipflyer

AltChipFlyer* AltChipFlyer::Landing()
{
    return altchipflyer::s_Landing;
}

void AltChipFlyer::LandCard()
{
    if (landingSeat == 0)
        return;
    if (AltSeatView* seatView = altchipflyer::SeatViewOf(*this, landingSeat))
        seatView->ShowCard(landingSlot, nullptr);
}

void AltChipFlyer::StartDealRound(const AltPlayingSeats& seats, AltCallback perCard, AltCallback onRound)
{
    StartCoroutine(AltDealRound(seats, 2, std::move(perCard), std::move(onRound)));
}

void AltChipFlyer::StartDeal(const std::vector<AltPlayingSeats>* deal, AltCallback onDone)
{
    // Both rounds are later read by index without another check; on this early return onDone is
    // never called.
    if (deal == nullptr || deal->size() < 2)
        return;
    if (busy)
    {
        OrvexEngine::Debug::LogWarning(ScriptStringNew(GameLiterals::ThreeCardTable::kLogDealRunning).Get());
        return;
    }
    // Copied because the second round is read long after this call returns, when the caller's
    // vector may be gone.
    rounds = *deal;
    done = std::move(onDone);
    busy = true;
    ScriptRef<AltChipFlyer> self(this);
    StartCoroutine(AltDealRound(rounds[0], 0, [self] { if (IsAlive(self.Get())) self->LandCard(); }, [self] {
        if (IsAlive(self.Get()))
            self->OnFirstRoundDone();
    }));
}

void AltChipFlyer::OnFirstRoundDone()
{
    ScriptRef<AltChipFlyer> self(this);
    StartCoroutine(AltDealRound(rounds[1], 1, [self] { if (IsAlive(self.Get())) self->LandCard(); }, [self] {
        if (!IsAlive(self.Get()))
            return;
        // busy and done are cleared before the callback runs, so it can start the next deal:
        // otherwise that deal would be refused, or its own done wiped.
        self->busy = false;
        AltCallback finished = std::move(self->done);
        self->done = nullptr;
        altchipflyer::Run(finished);
    }));
}

void AltChipFlyer::StartReveal(const AltCardsBySeat& cards, AltCallback onDone, AltSeatCallback onSeatTurned)
{
    StartCoroutine(AltReveal(cards, std::move(onDone), std::move(onSeatTurned)));
}

// The parameters are taken by value so they live in the coroutine across its waits. With three
// seats at 0.1 seconds, cards land at about 0.1, 0.2 and 0.3, and onRound follows the last
// directly; with no seats it runs without a wait.
ScriptCoroutine AltChipFlyer::AltDealRound(AltPlayingSeats seats, int32_t slot, AltCallback perCard, AltCallback onRound)
{
    for (const auto& entry : seats)
    {
        co_yield NewWaitForSeconds(cardSeconds);
        // The card has landed: the per-card callback shows it, reading where it landed here.
        const altchipflyer::LandingScope landing(*this, entry.first, slot);
        altchipflyer::Run(perCard);
    }
    altchipflyer::Run(onRound);
}

ScriptCoroutine AltChipFlyer::AltReveal(AltCardsBySeat cards, AltCallback onDone, AltSeatCallback onSeatTurned)
{
    for (const auto& entry : cards)
    {
        co_yield NewWaitForSeconds(cardSeconds);
        if (AltSeatView* seatView = altchipflyer::SeatViewOf(*this, entry.first))
        {
            seatView->ShowCards(seatView->GetCardSlots(), &entry.second);
            if (onSeatTurned)
                StartCoroutine(AltSeatTurned(entry.first, onSeatTurned));
        }
    }
    // Does not wait for the flips: AltSeatTurned runs as its own coroutine, so the last seat's
    // onSeatTurned comes after onDone.
    altchipflyer::Run(onDone);
}

ScriptCoroutine AltChipFlyer::AltSeatTurned(int32_t seat, AltSeatCallback onSeatTurned)
{
    // The cards' flips take their two halves; a frame more lets their last step land.
    co_yield NewWaitForSeconds(2.0f * kCardFlipHalfSeconds);
    co_yield nullptr;
    // The seat view may have gone during the flip, and then the callback is skipped.
    if (altchipflyer::SeatViewOf(*this, seat) != nullptr)
        onSeatTurned(seat);
}

ScriptClass* AltChipFlyerClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // Registers the class once; later calls return the existing one.
    if (ScriptClass* existing = ScriptClassFromName(image, "", "AltChipFlyer"))
        return existing;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<AltChipFlyer>(image, "", "AltChipFlyer", MessagingBehaviourClass());
    ScriptAddField(klass, "cardSeconds", ScriptTypeOf(ScriptGetCorlibClasses().single), kScriptFieldPublic, ScriptFieldOffset(&AltChipFlyer::cardSeconds));
    return klass;
}
} // namespace Game
