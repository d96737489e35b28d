// The three-card table controller's deals, reveals, player actions, bets and pots.
#include "Game/Tables/ThreeCardScreen/AltTableController.h"

#include "Game/Network/GameErrors.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/CardsAndChips/ChipStack.h"
#include "Runtime/Mono/EngineScriptClasses.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Game
{
namespace alttablecontrollercards
{
void PlaySound(int32_t sound)
{
    if (SoundController* sounds = SoundController::GetInstance())
        sounds->PlaySound(sound, false, 0.0f);
}

void SetStack(ChipStack* stack, bool force, double amount)
{
    if (IsAlive(stack))
        stack->SetAmount(force, amount);
}

ChipStack& Require(ChipStack* stack)
{
    if (!IsAlive(stack))
        RaiseNullReferenceError();
    return *stack;
}

double MinOrNaN(double a, double b)
{
    return std::isnan(a) || std::isnan(b) ? std::nan("") : std::min(a, b);
}

// The third card's per-card step, one callback for every round: the landed back shows in its
// seat's slot, as the hole cards' do through the flyer's own step.
const AltCallback& SharedThirdCardStep()
{
    static const AltCallback step = [] {
        if (AltChipFlyer* flyer = AltChipFlyer::Landing(); IsAlive(flyer))
            flyer->LandCard();
    };
    return step;
}
// The replies give a seat its hand so far each time (the two cards, all three with the third,
// all three again at the showdown), so a card the record already holds is that same card again:
// adding it twice would count it twice in the hand's points. A hidden card (null) is always kept.
void AddCardsNotHeld(AltSeatPlayerState& record, const AltCardList& cards)
{
    for (const ScriptRef<CardEntry>& card : cards)
    {
        const std::vector<ScriptRef<CardEntry>>& held = record.Cards();
        const bool known = card && std::any_of(held.begin(), held.end(), [&](const ScriptRef<CardEntry>& h) { return h && h->Equals(card.Get()); });
        if (!known)
            record.AddCard(card);
    }
}
} // namespace alttablecontrollercards

AltPlayingSeats AltTableController::PlayingSeats()
{
    AltPlayingSeats seats;
    MessageHub* context = Context();
    for (const std::shared_ptr<AltSeatPlayerState>& seat : GetModel().seats)
        if (seat->IsSeatViewActive(context) && seat->chips > 0.0)
            seats.emplace(seat->seatNumber, seat->seatNumber);
    return seats;
}

void AltTableController::DealHoleCards()
{
    if (!GetView().emptySeatButtons.array)
        return;
    const AltPlayingSeats seats = PlayingSeats();
    const std::vector<AltPlayingSeats> rounds{ seats, seats };
    if (!IsAlive(chipFlyer.Get()))
        RaiseNullReferenceError();
    ScriptRef<AltTableController> self(this);
    chipFlyer->StartDeal(&rounds, [self] {
        if (IsAlive(self.Get()))
            self->MarkDealDone();
    });
    alttablecontrollercards::PlaySound(11);
}

void AltTableController::DealThirdCard(int32_t seat, const AltCardList& cards)
{
    if (!GetView().emptySeatButtons.array)
        return;
    ScriptRef<AltTableController> self(this);
    AltCallback thirdCardStep = [self, seat, cards] {
        if (!IsAlive(self.Get()))
            return;
        self->ShowSeatThirdCard(seat, cards);
        self->GetView().ShowHandStrength(&cards);
    };
    // The third card goes to the seats the hand was dealt to and that still play it: a seat
    // taken during the hand, or folded, shows no first card, and a back dealt to it read as a
    // hand it was never in.
    AltPlayingSeats seats;
    for (const auto& [number, value] : PlayingSeats())
    {
        AltSeatView* view = GetView().GetSeatView(number);
        if (!IsAlive(view) || view->folded || view->GetCardSlots().size() == 0)
            continue;
        CardView* first = view->GetCardSlots()[0].Get();
        if (IsAlive(first) && first->get_gameObject()->get_activeSelf())
            seats.emplace(number, value);
    }
    if (!IsAlive(chipFlyer.Get()))
        RaiseNullReferenceError();
    chipFlyer->StartDealRound(seats, alttablecontrollercards::SharedThirdCardStep(), std::move(thirdCardStep));
}

void AltTableController::ShowSeatThirdCard(int32_t seat, const AltCardList& cards)
{
    AltSeatPlayerState& record = GetSeat(seat);
    alttablecontrollercards::AddCardsNotHeld(record, cards);
    if (cards.size() < 3)
        return;
    AltSeatView* seatView = record.GetSeatView(Context());
    if (!IsAlive(seatView))
        RaiseNullReferenceError();
    seatView->ShowCard(2, cards[2].Get());
}

void AltTableController::ShowMyCardsAfterDeal(int32_t seat, const AltCardList& cards)
{
    StartCoroutine(DealWait(cards, seat));
}

ScriptCoroutine AltTableController::DealWait(AltCardList cards, int32_t seat)
{
    // Polls every frame until the deal has finished; it never times out.
    while (!dealDone)
        co_yield nullptr;
    co_yield NewWaitForSeconds(0.3f);
    GetView().ShowHandStrength(&cards);
    ShowSeatCards(seat, cards);
}

void AltTableController::ShowSeatCards(int32_t seat, const AltCardList& cards)
{
    AltSeatPlayerState& record = GetSeat(seat);
    alttablecontrollercards::AddCardsNotHeld(record, cards);
    AltSeatView* seatView = record.GetSeatView(Context());
    if (!IsAlive(seatView))
        RaiseNullReferenceError();
    seatView->ShowCards(seatView->GetCardSlots(), &cards);
}

void AltTableController::ShowSeatCardsInPlay(int32_t seat, const AltCardList& cards)
{
    AltSeatPlayerState& record = GetSeat(seat);
    AltCardList known;
    for (const ScriptRef<CardEntry>& card : cards)
        if (card)
            known.push_back(card);
    alttablecontrollercards::AddCardsNotHeld(record, known);
    AltSeatView* seatView = record.GetSeatView(Context());
    if (!IsAlive(seatView))
        RaiseNullReferenceError();
    for (size_t i = 0; i < cards.size(); ++i)
        seatView->ShowCard(int32_t(i), cards[i].Get());
}

void AltTableController::RevealCards(const AltCardsBySeat* cards, AltSeatCallback onSeatTurned)
{
    if (cards == nullptr || cards->empty())
        return;
    alttablecontrollercards::PlaySound(11);
    for (const auto& entry : *cards)
    {
        AltSeatPlayerState& record = GetSeat(entry.first);
        alttablecontrollercards::AddCardsNotHeld(record, entry.second);
        if (record.IsMe())
        {
            const AltCardList hand = record.Cards();
            GetView().ShowHandStrength(&hand);
        }
    }
    if (!IsAlive(chipFlyer.Get()))
        RaiseNullReferenceError();
    chipFlyer->StartReveal(*cards, nullptr, std::move(onSeatTurned));
}

void AltTableController::ApplyPlayerAction(int32_t type, int32_t seat, double amount)
{
    namespace cc = alttablecontrollercards;
    AltTableSeatModel& model = GetModel();
    AltSeatPlayerState& record = GetSeat(seat);
    record.state = type;
    record.bet += amount;
    record.chips = std::max(0.0, record.chips - amount);
    AltSeatView* seatView = record.GetSeatView(Context());
    if (!IsAlive(seatView))
        RaiseNullReferenceError();
    bool raised = false;
    bool chips = false;
    switch (type)
    {
    case 4:
    case 5:
        chips = true;
        model.outstandingBet = record.bet;
        raised = true;
        break;
    case 6:
        seatView->ShowActionLabel6();
        chips = true;
        cc::PlaySound(6);
        break;
    case 7:
        seatView->ShowCheckLabel();
        cc::PlaySound(6);
        break;
    case 8:
        seatView->ShowCallLabel();
        chips = true;
        cc::PlaySound(6);
        break;
    case 9:
    case 10:
        if (type == 9)
            seatView->ShowRaiseLabel();
        else
            seatView->ShowBetLabel();
        chips = true;
        cc::PlaySound(10);
        model.outstandingBet = record.bet;
        raised = true;
        break;
    case 11:
        seatView->ShowAllInLabel();
        chips = true;
        cc::PlaySound(10);
        if (record.bet > model.outstandingBet)
        {
            model.outstandingBet = record.bet;
            raised = true;
        }
        break;
    case 12:
        seatView->ShowFoldLabel();
        cc::PlaySound(8);
        seatView->StartFold();
        break;
    default: break;
    }
    if (chips)
        cc::SetStack(seatView->GetBetChips(), false, record.bet);
    if (record.IsMe())
    {
        UIManager::GetInstance()->HideLoading(true);
        model.outstandingBet = 0.0;
        if (type == 12)
            OfferTopUp();
    }
    seatView->SetChips(true, nullptr, record.chips);
    const double toCall = cc::MinOrNaN(model.outstandingBet - model.MyBet(), model.MyChips());
    GetView().UpdatePreActions(raised, toCall, model.MyChips());
}

void AltTableController::CollectBets(int32_t pot)
{
    AltTableView& view = GetView();
    ChipStack* target = view.GetPotNode(pot);
    for (const ScriptRef<AltSeatView>& seatView : view.GetSeatViews())
    {
        // A seat view or bet pile the scene lacks is the null-reference error, as a missing seat
        // view is everywhere else; passed over, a bet before a seat the table cannot reach was
        // left out of the pot without a word.
        if (!IsAlive(seatView.Get()))
            RaiseNullReferenceError();
        ChipStack& bet = alttablecontrollercards::Require(seatView->GetBetChips());
        if (!(bet.amount > 0.0))
            continue;
        const double x = bet.amount;
        bet.SetAmount(true, 0.0);
        ChipStack& into = alttablecontrollercards::Require(target);
        // The flown pieces go back to the pool as they land: the pot's own pile shows the pot,
        // and pieces left lying stayed on the felt after the pot was paid.
        ChipStack::FlyChipsAway(&bet, bet.get_transform().Get(), into.get_transform().Get(), 2, x);
        alttablecontrollercards::PlaySound(7);
    }
}

void AltTableController::CollectBetsAndClearPot(int32_t pot)
{
    CollectBets(pot);
    GetModel().AddToPots(pot, 0.0);
    alttablecontrollercards::SetStack(GetView().GetPotNode(pot), false, 0.0);
}

void AltTableController::SetPot(int32_t pot, double amount)
{
    ChipStack& node = alttablecontrollercards::Require(GetView().GetPotNode(pot));
    GetModel().SetPots(pot, amount);
    node.SetAmount(false, amount);
}

void AltTableController::AwardPot(int32_t pot, int32_t seat, const AltCardList* cards, double taken, double won, double second)
{
    namespace cc = alttablecontrollercards;
    ChipStack& source = cc::Require(GetView().GetPotNode(pot));
    AltSeatPlayerState& record = GetSeat(seat);
    AltSeatView* seatView = record.GetSeatView(Context());
    if (!IsAlive(seatView))
        RaiseNullReferenceError();
    cc::SetStack(seatView->GetBetChips(), false, 0.0);
    const double rest = std::max(0.0, source.amount - taken);
    source.SetAmount(false, rest);
    // Landed at the seat the pieces go: left, they lay over the seat's shown cards into the next deal.
    ChipStack::FlyChipsAway(&source, source.get_transform().Get(), seatView->get_transform().Get(), 2, taken);
    record.won += won;
    record.chips += won;
    GetModel().AddToPots(pot, rest);
    seatView->SetChips(true, nullptr, record.chips);
    // A seat that takes more than one pot of a hand (the main pot and a side pot) reads all it
    // won on its pill: with each pot's award alone the last pot's share stood beside a stack
    // grown by the pots together.
    seatView->ShowWin(cards, seatView->WinShown() + won, second);
    cc::PlaySound(7);
}

void AltTableController::AwardMainPot(int32_t seat, double won, double second)
{
    CollectBets(1);
    AwardPot(1, seat, nullptr, std::numeric_limits<double>::max(), won, second);
    AltTableSeatModel& model = GetModel();
    for (int32_t p = 2; p <= int32_t(model.pots.size()); ++p)
    {
        model.AddToPots(p, 0.0);
        alttablecontrollercards::SetStack(GetView().GetPotNode(p), false, 0.0);
    }
}
} // namespace Game
