/*
 * Runs one card table as a state machine driven by the caller's clock. Advance starts hands, plays
 * bots, applies time-outs and ends pauses, while Act and Leave feed in what players do. Every
 * voluntary action goes through Resolve, which moves the chips and hands on to AfterAction; from
 * there the next turn starts, a new street is dealt, or the hand is finished and paid. Blinds and
 * antes bypass that path. The methods share the seats, the betting state, turn and street, and
 * queue events and hand records for the caller to collect.
 */
#include "Tools/GameServer/Dealer/TableDealer.h"

#include "Tools/GameServer/Dealer/HandEvaluator.h"
#include "Tools/GameServer/Dealer/ThreeCardRules.h"

#include <algorithm>
#include <utility>

namespace gameserver
{
namespace tabledealer
{
// Decides who is dealt in when a hand starts. Sitting out or asking to leave in mid-hand does not
// take a seat out of that hand, since inHand is fixed at the deal.
bool Eligible(const DealerSeat& s) { return s.occupied && !s.sittingOut && !s.leaving && s.stack > 0; }
bool InHand(const DealerSeat& s) { return s.inHand; }
// All-in seats count as live: they can still win pots although they get no more turns.
bool Live(const DealerSeat& s) { return s.inHand && !s.folded; }

// A bot's generator apart from the deck's, so bots joining or leaving never change the cards.
constexpr uint64_t kBotSeedMix = 0x9e3779b97f4a7c15ull;
// Advance runs at most this many steps at once: a long clock step with many time-outs in a row
// ends in a bounded time.
constexpr int kMaxStepsPerAdvance = 4096;
} // namespace tabledealer

TableDealer::TableDealer(const TableRules& r)
    : rules(r), seats(size_t(std::max(2, r.seats))), deck(r.seed), botGenerator(r.seed ^ tabledealer::kBotSeedMix)
{
    // Keeps the stored count equal to the seats really made: rules asking for 1 seat get 2.
    rules.seats = int(seats.size());
}

// Gives -1 when nobody seated has the name. The first match is enough because Sit refuses a name
// that is already at the table.
int TableDealer::SeatOf(const std::string& name) const
{
    for (size_t i = 0; i < seats.size(); ++i)
        if (seats[i].occupied && seats[i].name == name)
            return int(i);
    return -1;
}

// A negative wanted takes the lowest free seat; otherwise it is that exact seat or nothing.
// Returns the seat index, or -1 without an event when the request is refused.
int TableDealer::Sit(const std::string& name, int64_t stack, bool bot, int64_t, int wanted)
{
    // Both buy-in limits are inclusive. The separate test for a positive stack matters when the
    // minimum is 0, as a seat without chips would not be dealt in.
    if (name.empty() || SeatOf(name) >= 0 || stack < rules.minBuyIn || stack > rules.maxBuyIn || stack <= 0)
        return -1;
    if (wanted >= int(seats.size()))
        return -1;
    for (size_t i = wanted >= 0 ? size_t(wanted) : 0; i < seats.size(); ++i)
    {
        if (seats[i].occupied)
        {
            if (wanted >= 0)
                return -1;
            continue;
        }
        DealerSeat& s = seats[i];
        s = DealerSeat();
        s.occupied = true;
        s.name = name;
        s.bot = bot;
        s.stack = stack;
        DealerEvent e;
        e.type = DealerEventType::Seated;
        e.seat = int(i);
        e.name = name;
        e.amount = stack;
        events.push_back(std::move(e));
        return int(i);
    }
    return -1;
}

void TableDealer::Leave(const std::string& name, int64_t now)
{
    const int seat = SeatOf(name);
    if (seat < 0)
        return;
    DealerSeat& s = seats[size_t(seat)];
    // A seat outside the hand has no chips in the pots, so it can be emptied at once.
    if (!InHand() || !s.inHand)
    {
        StandUp(seat);
        return;
    }
    // A seat in the hand has to stay until the hand is over, because its contributed chips are
    // part of the pots. Off turn, it folds when its turn comes; if it is all in, no turn comes and
    // it can still win.
    s.leaving = true;
    if (turn == seat)
        Resolve(seat, HoldemRules::Judge(betting, s.stack, s.bet, true, { RequestKind::Fold, 0 }), false, now);
}

bool TableDealer::Act(const std::string& name, const ActionRequest& request, int64_t now)
{
    const int seat = SeatOf(name);
    // Starts out illegal, so an unknown name, a table between hands and a seat out of turn end in
    // the same refusal as a bad request. The event's seat is -1 for an unknown name.
    ActionVerdict verdict;
    if (seat >= 0 && InHand() && turn == seat)
    {
        const DealerSeat& s = seats[size_t(seat)];
        // actedAt is the full-raise count at the seat's last action, or -1 before its first. A
        // seat that called at count 0 may raise once the count is 1; a short all-in leaves the
        // count at 0, so that seat can just call or fold.
        const bool reopened = s.actedAt < 0 || s.actedAt < betting.fullRaises;
        verdict = HoldemRules::Judge(betting, s.stack, s.bet, reopened, request);
    }
    if (!verdict.legal)
    {
        DealerEvent e;
        e.type = DealerEventType::ActionRefused;
        e.seat = seat;
        e.name = name;
        events.push_back(std::move(e));
        return false;
    }
    // An accepted action breaks a run of time-outs; a refused one returned earlier and leaves the
    // count alone.
    seats[size_t(seat)].timeouts = 0;
    Resolve(seat, verdict, false, now);
    return true;
}

void TableDealer::SitBack(const std::string& name)
{
    const int seat = SeatOf(name);
    // A stand-up asked for in a hand sits the seat out until the hand ends: sitting back calls it
    // off, and the seat is dealt in again from the next hand (a fold it made stays made).
    if (seat < 0 || !(seats[size_t(seat)].sittingOut || seats[size_t(seat)].leaving))
        return;
    seats[size_t(seat)].sittingOut = false;
    seats[size_t(seat)].leaving = false;
    seats[size_t(seat)].timeouts = 0;
    DealerEvent e;
    e.type = DealerEventType::SatBack;
    e.seat = seat;
    e.name = name;
    events.push_back(std::move(e));
}

bool TableDealer::TopUp(const std::string& name, int64_t amount)
{
    const int seat = SeatOf(name);
    if (seat < 0 || amount <= 0)
        return false;
    DealerSeat& s = seats[size_t(seat)];
    // No chips may be added to a seat playing a hand, since its stack caps what it can bet. The
    // limit applies to the resulting stack: with a maximum of 1,000 and 900 in front, 100 is
    // accepted and 101 refused.
    if ((InHand() && s.inHand) || s.stack + amount > rules.maxBuyIn)
        return false;
    s.stack += amount;
    DealerEvent e;
    e.type = DealerEventType::ToppedUp;
    e.seat = seat;
    e.name = s.name;
    // The event reports the new stack, not the chips added.
    e.amount = s.stack;
    events.push_back(std::move(e));
    return true;
}

// Carries the table as far as now allows: each pass does one thing that is due and loops, and the
// call returns when the next thing has to wait. Time comes in through the argument alone.
void TableDealer::Advance(int64_t now)
{
    bool started = false;
    for (int step = 0; step < tabledealer::kMaxStepsPerAdvance; ++step)
    {
        if (!InHand())
        {
            // started limits a call to one deal. If that hand is already over, the next one waits
            // for another call even when the pause between hands is 0.
            if (started || now < nextHandAt)
                return;
            // A seat that left during the hand gets its stack back once the pause after it is
            // over, whether or not another hand is to be dealt.
            for (size_t i = 0; i < seats.size(); ++i)
                if (seats[i].occupied && seats[i].leaving)
                    StandUp(int(i));
            if (!rules.dealsHands && handsToDeal == 0)
                return;
            started = true;
            StartHand(now);
            // With fewer than two eligible seats nothing was dealt. Returning ahead of the
            // decrement keeps the requested hand owed.
            if (!InHand())
                return;
            if (!rules.dealsHands)
                --handsToDeal;
            continue;
        }
        if (pendingStep != PendingStep::None)
        {
            if (now < pendingAt)
                return;
            const PendingStep step = pendingStep;
            // Cleared before the call because EndRound can set a new pending step for the
            // following street, which clearing afterwards would wipe out.
            pendingStep = PendingStep::None;
            if (step == PendingStep::NextStreet)
                EndRound(now);
            else
                Payout(shownResult, shownContributions, now);
            continue;
        }
        if (turn < 0)
            return;
        DealerSeat& s = seats[size_t(turn)];
        // Tested ahead of the deadline, so a bot whose delay and turn time both ran out in one
        // long clock step still plays its own decision.
        if (s.bot && now >= botAt)
        {
            BotView view;
            view.threeCard = rules.kind == TableKind::ThreeCard;
            view.hole = s.hole;
            view.board = board;
            view.options = OptionsFor(turn);
            view.stack = s.stack;
            for (const DealerSeat& o : seats)
                view.pot += o.contributed;
            ActionVerdict verdict = HoldemRules::Judge(betting, s.stack, s.bet, s.actedAt < 0 || s.actedAt < betting.fullRaises,
                BotPolicy::Decide(view, botGenerator));
            // A bot decision that breaks the rules turns into a call, or a check when nothing is
            // owed, so the bot's turn still ends.
            if (!verdict.legal)
                verdict = HoldemRules::Judge(betting, s.stack, s.bet, false, { RequestKind::Call, 0 });
            Resolve(turn, verdict, false, now);
            continue;
        }
        if (now >= deadline)
        {
            // A time-out checks when that is free, else folds; two in a row sit the seat out.
            const int seat = turn;
            const bool free = OptionsFor(seat).canCheck;
            const ActionVerdict verdict = HoldemRules::Judge(betting, s.stack, s.bet, false, { free ? RequestKind::Check : RequestKind::Fold, 0 });
            // The count carries over from one hand to the next, as dealing does not reset it. A
            // seat sat out here still plays on in this hand and is passed over from the next deal.
            if (++s.timeouts >= 2 && !s.sittingOut)
            {
                s.sittingOut = true;
                DealerEvent e;
                e.type = DealerEventType::SatOut;
                e.seat = seat;
                e.name = s.name;
                events.push_back(std::move(e));
            }
            Resolve(seat, verdict, true, now);
            continue;
        }
        return;
    }
}

std::vector<DealerEvent> TableDealer::TakeEvents()
{
    // The swap hands over the queue in order and leaves it empty, so each event is delivered once.
    std::vector<DealerEvent> out;
    out.swap(events);
    return out;
}

std::vector<HandRecord> TableDealer::TakeRecords()
{
    std::vector<HandRecord> out;
    out.swap(records);
    return out;
}

std::vector<int64_t> TableDealer::CollectedPots() const
{
    return collected;
}

ActionOptions TableDealer::OptionsFor(int seat) const
{
    if (seat < 0 || size_t(seat) >= seats.size())
        return {};
    const DealerSeat& s = seats[size_t(seat)];
    return HoldemRules::Options(betting, s.stack, s.bet, s.actedAt < 0 || s.actedAt < betting.fullRaises);
}

// Counts chips in the pots through contributed. The total therefore holds while chips move from
// stacks to pots, and again when Payout credits the winners and clears contributed.
int64_t TableDealer::ChipsOnTable() const
{
    int64_t total = 0;
    for (const DealerSeat& s : seats)
        if (s.occupied)
            total += s.stack + s.contributed;
    return total;
}

int TableDealer::NextSeat(int from, bool (*pick)(const DealerSeat&)) const
{
    const int n = int(seats.size());
    // The search starts one past from and reaches from itself last, so a lone matching seat is
    // found again. -1 means no seat matches.
    for (int step = 1; step <= n; ++step)
    {
        const int seat = ((from + step) % n + n) % n;
        if (pick(seats[size_t(seat)]))
            return seat;
    }
    return -1;
}

int TableDealer::LiveCount() const
{
    return int(std::count_if(seats.begin(), seats.end(), tabledealer::Live));
}

int TableDealer::ActorCount() const
{
    return int(std::count_if(seats.begin(), seats.end(), [](const DealerSeat& s) { return tabledealer::Live(s) && !s.allIn; }));
}

// Finds the next seat that owes a decision, or -1 when the round is over. With a bet of 10 and
// everyone else all in, a seat with 5 in must still answer, while one with 10 in is passed over.
int TableDealer::NextToAct(int from) const
{
    const int n = int(seats.size());
    for (int step = 1; step <= n; ++step)
    {
        const int seat = ((from + step) % n + n) % n;
        const DealerSeat& s = seats[size_t(seat)];
        if (!tabledealer::Live(s) || s.allIn || !s.needsAct)
            continue;
        // A lone seat that can still act owes nothing when no one else can answer a bet.
        if (ActorCount() <= 1 && s.bet >= betting.currentBet)
            return -1;
        return seat;
    }
    return -1;
}

// Forced chips skip HoldemRules::Apply and leave needsAct set, which is why the big blind still
// gets a turn after everyone just calls.
void TableDealer::PostForced(int seat, int64_t amount, ActionKind kind)
{
    DealerSeat& s = seats[size_t(seat)];
    // A short stack posts what it has and is all in: 7 chips against a blind of 10 post 7.
    amount = std::min(amount, s.stack);
    s.stack -= amount;
    s.bet += amount;
    s.contributed += amount;
    s.allIn = s.stack == 0;
    record.actions.push_back({ seat, kind, amount, false, street });
    DealerEvent e;
    e.type = DealerEventType::ActionTaken;
    e.seat = seat;
    e.action = kind;
    e.amount = amount;
    e.bet = s.bet;
    e.stack = s.stack;
    e.street = street;
    events.push_back(std::move(e));
}

void TableDealer::StartHand(int64_t now)
{
    namespace td = tabledealer;
    if (std::count_if(seats.begin(), seats.end(), td::Eligible) < 2)
        return;
    ++handNumber;
    // Starting from the last index gives the first button to the lowest eligible seat. After that
    // it moves on to the next eligible one.
    button = NextSeat(button < 0 ? int(seats.size()) - 1 : button, td::Eligible);
    for (DealerSeat& s : seats)
    {
        const bool dealt = td::Eligible(s);
        s.inHand = dealt;
        s.folded = false;
        s.allIn = false;
        s.bet = 0;
        s.contributed = 0;
        s.hole.clear();
        s.actedAt = -1;
        s.needsAct = dealt;
    }
    // A stacked deck serves one hand; once it is cleared below, the next hand is shuffled again.
    if (stackedDeck.empty())
        deck.Shuffle();
    else
        deck.Stack(stackedDeck);
    stackedDeck.clear();
    record = HandRecord();
    returnedThisHand = PotResult();
    record.handNumber = handNumber;
    record.button = button;
    // Copied before any card is dealt, right after the order was set.
    record.deck.assign(deck.Order().begin(), deck.Order().end());
    board.clear();
    collected.clear();
    street = Street::Preflop;
    {
        DealerEvent e;
        e.type = DealerEventType::HandStarted;
        e.handNumber = handNumber;
        e.seat = button;
        events.push_back(std::move(e));
    }
    const int dealt = int(std::count_if(seats.begin(), seats.end(), td::InHand));
    int lastForced = button;
    if (rules.kind == TableKind::Holdem)
    {
        // Heads-up the button posts the small blind and acts first before the flop.
        const int small = dealt == 2 ? button : NextSeat(button, td::InHand);
        const int big = NextSeat(small, td::InHand);
        PostForced(small, rules.smallBlind, ActionKind::SmallBlind);
        PostForced(big, rules.bigBlind, ActionKind::BigBlind);
        betting = BettingState();
        // Either blind may be short. With blinds of 5 and 10 and 3 chips in the big blind's stack,
        // the bets are 5 and 3 and the bet to match is 5.
        betting.currentBet = std::max(seats[size_t(small)].bet, seats[size_t(big)].bet);
        betting.lastRaise = rules.bigBlind;
        betting.minimumBet = rules.bigBlind;
        lastForced = big;
    }
    else
    {
        for (int step = 1; step <= int(seats.size()); ++step)
        {
            const int seat = (button + step) % int(seats.size());
            if (seats[size_t(seat)].inHand)
                PostForced(seat, rules.ante, ActionKind::Ante);
        }
        // The antes go to the middle; the round's betting starts from nothing.
        for (DealerSeat& s : seats)
            s.bet = 0;
        betting = BettingState();
        // The betting starts at 0, so this is the floor for the opening bet. Without an ante the
        // big blind stands in.
        betting.minimumBet = rules.ante > 0 ? rules.ante : rules.bigBlind;
    }
    // One card at a time from the seat after the button, which is served last. A three-card table
    // gets its third card in DealStreet.
    for (int card = 0; card < 2; ++card)
        for (int step = 1; step <= int(seats.size()); ++step)
        {
            DealerSeat& s = seats[size_t((button + step) % int(seats.size()))];
            if (s.inHand)
                s.hole.push_back(deck.Next());
        }
    for (int step = 1; step <= int(seats.size()); ++step)
    {
        const int seat = (button + step) % int(seats.size());
        if (!seats[size_t(seat)].inHand)
            continue;
        DealerEvent e;
        e.type = DealerEventType::HoleCards;
        e.seat = seat;
        e.name = seats[size_t(seat)].name;
        e.cards = seats[size_t(seat)].hole;
        events.push_back(std::move(e));
    }
    // After blinds this is the seat past the big blind, which heads-up is the button; after antes
    // it is the seat past the button. A negative turn means the forced bets left nobody with a
    // decision.
    turn = NextToAct(lastForced);
    if (turn < 0)
        EndRound(now);
    else
        StartTurn(now);
}

void TableDealer::BeginRound(int64_t now, int)
{
    // minimumBet is left as it was, so the first bet of the new round keeps its floor.
    betting.currentBet = 0;
    betting.lastRaise = 0;
    betting.fullRaises = 0;
    for (DealerSeat& s : seats)
    {
        s.bet = 0;
        // Has to be reset together with fullRaises: an old value of 1 against a count back at 0
        // would bar the seat from raising.
        s.actedAt = -1;
        s.needsAct = tabledealer::Live(s) && !s.allIn;
    }
    // When no seat can act and no pause is set, EndRound and BeginRound call each other street by
    // street until the last street leads to Finish.
    turn = NextToAct(button);
    if (turn >= 0)
        StartTurn(now);
    else if (rules.showdownPauseMs > 0)
    {
        // Nobody left to bet (all in): each street is dealt after the pause, so the pots and
        // the cards show one street at a time.
        pendingStep = PendingStep::NextStreet;
        pendingAt = now + rules.showdownPauseMs;
    }
    else
        EndRound(now);
}

void TableDealer::StartTurn(int64_t now)
{
    DealerSeat& s = seats[size_t(turn)];
    deadline = now + rules.turnMs;
    // The fold runs on through Resolve to the next turn, so several leaving seats in a row fold
    // within one call. The chain ends because each fold leaves one live seat fewer.
    if (s.leaving)
    {
        // A seat that left folds at its turn.
        Resolve(turn, HoldemRules::Judge(betting, s.stack, s.bet, true, { RequestKind::Fold, 0 }), false, now);
        return;
    }
    botAt = now + rules.botDelayMs;
    DealerEvent e;
    e.type = DealerEventType::TurnStarted;
    e.seat = turn;
    e.name = s.name;
    e.amount = s.stack;
    e.deadline = deadline;
    e.options = OptionsFor(turn);
    e.street = street;
    events.push_back(std::move(e));
}

// Expects a legal verdict for the seat whose turn it is; nothing is judged again here. A check
// changes no chips and just marks the seat as having acted.
void TableDealer::Resolve(int seat, const ActionVerdict& verdict, bool timedOut, int64_t now)
{
    DealerSeat& s = seats[size_t(seat)];
    if (verdict.kind == ActionKind::Fold)
        s.folded = true;
    else if (verdict.amount > 0)
    {
        s.stack -= verdict.amount;
        s.bet += verdict.amount;
        s.contributed += verdict.amount;
        s.allIn = s.stack == 0;
        // A higher bet, even from a short all-in, gives the other live seats a new decision. A
        // call leaves the bet where it was and wakes nobody.
        const int64_t before = betting.currentBet;
        HoldemRules::Apply(betting, s.bet, verdict);
        if (betting.currentBet > before)
            for (size_t i = 0; i < seats.size(); ++i)
                if (int(i) != seat && tabledealer::Live(seats[i]) && !seats[i].allIn)
                    seats[i].needsAct = true;
    }
    s.needsAct = false;
    // Read after Apply, so a raiser's own raise counts as seen: the count goes from 0 to 1,
    // actedAt becomes 1, and the raiser may not raise again until another full raise.
    s.actedAt = betting.fullRaises;
    record.actions.push_back({ seat, verdict.kind, verdict.amount, timedOut, street });
    DealerEvent e;
    e.type = DealerEventType::ActionTaken;
    e.seat = seat;
    e.action = verdict.kind;
    e.amount = verdict.amount;
    e.bet = s.bet;
    e.stack = s.stack;
    e.timedOut = timedOut;
    e.street = street;
    events.push_back(std::move(e));
    turn = -1;
    AfterAction(now);
}

void TableDealer::AfterAction(int64_t now)
{
    // With one live seat left the hand ends at once, and no further streets are dealt.
    if (LiveCount() <= 1)
    {
        Finish(now);
        return;
    }
    // Resolve has already cleared turn, so the last recorded action tells where to go on from.
    turn = NextToAct(record.actions.empty() ? button : record.actions.back().seat);
    if (turn >= 0)
        StartTurn(now);
    else
        EndRound(now);
}

void TableDealer::EndRound(int64_t now)
{
    turn = -1;
    // A three-card table has one more deal after its first betting round, so its last street is
    // the Flop.
    const bool last = rules.kind == TableKind::Holdem ? street == Street::River : street == Street::Flop;
    if (last)
    {
        Finish(now);
        return;
    }
    std::vector<int64_t> contributions;
    std::vector<bool> folded;
    for (const DealerSeat& s : seats)
    {
        // This covers the whole hand, not one round, so the pots are rebuilt from scratch and
        // collected is replaced rather than added to.
        contributions.push_back(s.contributed);
        folded.push_back(!tabledealer::Live(s));
    }
    const PotResult result = PotBuilder::Build(contributions, folded);
    // A bet of 100 called all in for 60 gives back 40 here. contributed drops to 60, so the same
    // chips are not returned again when Finish rebuilds the pots of 120.
    if (result.returnedSeat >= 0)
        ReturnBet(result);
    collected.clear();
    for (const Pot& p : result.pots)
        collected.push_back(p.amount);
    DealerEvent e;
    e.type = DealerEventType::PotsCollected;
    e.pots = collected;
    e.street = street;
    events.push_back(std::move(e));
    DealStreet();
    BeginRound(now, button);
}

void TableDealer::DealStreet()
{
    // Relies on the streets following one another in the enum in the order they are dealt.
    street = Street(int(street) + 1);
    if (rules.kind == TableKind::ThreeCard)
    {
        for (int step = 1; step <= int(seats.size()); ++step)
        {
            const int seat = (button + step) % int(seats.size());
            DealerSeat& s = seats[size_t(seat)];
            if (!tabledealer::Live(s))
                continue;
            s.hole.push_back(deck.Next());
            DealerEvent e;
            e.type = DealerEventType::HoleCards;
            e.seat = seat;
            e.name = s.name;
            e.cards = s.hole;
            e.street = street;
            events.push_back(std::move(e));
        }
        return;
    }
    const int count = street == Street::Flop ? 3 : 1;
    for (int i = 0; i < count; ++i)
        board.push_back(deck.Next());
    DealerEvent e;
    e.type = DealerEventType::BoardDealt;
    // The event carries the whole board so far, not just the new cards.
    e.cards = board;
    e.street = street;
    events.push_back(std::move(e));
}

void TableDealer::Finish(int64_t now)
{
    namespace td = tabledealer;
    turn = -1;
    street = Street::Showdown;
    const size_t n = seats.size();
    std::vector<int64_t> contributions(n, 0);
    std::vector<bool> folded(n, true);
    for (size_t i = 0; i < n; ++i)
    {
        // Copied before ReturnBet can lower the seat's own count, so the record still shows the
        // full amount put in.
        contributions[i] = seats[i].contributed;
        folded[i] = !td::Live(seats[i]);
    }
    PotResult result = PotBuilder::Build(contributions, folded);
    if (result.returnedSeat >= 0)
        ReturnBet(result);
    else if (returnedThisHand.returnedSeat >= 0)
    {
        // Returned when its betting round closed: the record still tells of it, and counts the
        // chips among what the seat put in, as a bet returned with the payout is.
        result.returnedSeat = returnedThisHand.returnedSeat;
        result.returned = returnedThisHand.returned;
        // Keeps contributions equal to pots plus returned: for 100 against 60 the record shows 100
        // and 60, pots of 120 and 40 returned.
        contributions[size_t(result.returnedSeat)] += result.returned;
    }
    {
        DealerEvent e;
        e.type = DealerEventType::PotsCollected;
        for (const Pot& p : result.pots)
            e.pots.push_back(p.amount);
        collected = e.pots;
        e.street = Street::Showdown;
        events.push_back(std::move(e));
    }
    const bool showdown = LiveCount() > 1;
    // The pause applies to a showdown; a hand won by folds is paid at once. The result is stored
    // because Advance pays it in a later pass.
    if (showdown && rules.showdownPauseMs > 0)
    {
        // The pots stay on the table a moment before they go to the winners.
        shownResult = result;
        shownContributions = contributions;
        pendingStep = PendingStep::Payout;
        pendingAt = now + rules.showdownPauseMs;
        return;
    }
    Payout(result, contributions, now);
}

void TableDealer::ReturnBet(const PotResult& result)
{
    // Back in the stack as soon as the betting round closes with nobody able to call it, out of
    // the pots: the chips are counted once, and are the player's again while the board runs out.
    DealerSeat& s = seats[size_t(result.returnedSeat)];
    s.stack += result.returned;
    s.contributed -= result.returned;
    // The returned chips need not come from this round's bet. An ante of 10 against a short one of
    // 4 returns 6 when bet is already 0, hence the floor.
    s.bet = std::max<int64_t>(0, s.bet - result.returned);
    returnedThisHand = result;
    DealerEvent e;
    e.type = DealerEventType::BetReturned;
    e.seat = result.returnedSeat;
    e.amount = result.returned;
    e.stack = s.stack;
    e.street = street;
    events.push_back(std::move(e));
}

void TableDealer::Payout(const PotResult& result, const std::vector<int64_t>& contributions, int64_t now)
{
    namespace td = tabledealer;
    const size_t n = seats.size();
    std::vector<uint32_t> strength(n, 0);
    std::vector<int> category(n, -1);
    std::vector<std::vector<Card>> best(n);
    const bool showdown = LiveCount() > 1;
    for (size_t i = 0; i < n; ++i)
    {
        DealerSeat& s = seats[i];
        if (!td::Live(s))
            continue;
        if (!showdown)
        {
            // The last live seat wins without showing cards. Any strength above the others' 0 will
            // do, and its category stays -1 with no best hand.
            strength[i] = 1;
            continue;
        }
        if (rules.kind == TableKind::ThreeCard)
        {
            strength[i] = uint32_t(ThreeCardRules::Rank(s.hole.data(), int(s.hole.size())));
            category[i] = int(strength[i]);
            best[i] = s.hole;
        }
        else
        {
            std::vector<Card> cards = s.hole;
            cards.insert(cards.end(), board.begin(), board.end());
            Card five[5];
            strength[i] = HandEvaluator::BestFive(cards.data(), int(cards.size()), five);
            category[i] = ValueCategory(strength[i]);
            best[i].assign(five, five + 5);
        }
        DealerEvent e;
        e.type = DealerEventType::HandShown;
        e.seat = int(i);
        e.cards = s.hole;
        e.category = category[i];
        e.best = best[i];
        events.push_back(std::move(e));
    }
    // Every pot is divided from one strength list. The button decides who gets the odd chips.
    const std::vector<PotPayout> payouts = PotBuilder::Award(result.pots, strength, button, int(n));
    for (const PotPayout& p : payouts)
    {
        seats[size_t(p.seat)].stack += p.amount;
        DealerEvent e;
        e.type = DealerEventType::PotWon;
        e.pot = p.pot;
        e.seat = p.seat;
        e.amount = p.amount;
        e.category = category[size_t(p.seat)];
        e.best = best[size_t(p.seat)];
        events.push_back(std::move(e));
    }
    record.board = board;
    // The amounts come from the argument because the seats' own counts have already been lowered
    // by a returned bet.
    record.contributions = contributions;
    for (const Pot& p : result.pots)
        record.pots.push_back(p.amount);
    record.payouts = payouts;
    record.returnedSeat = result.returnedSeat;
    record.returned = result.returned;
    // Clearing has to follow the crediting of winners, since until then contributed is where the
    // pot chips are counted. stacksAfter keeps one entry per seat, 0 for an empty one.
    for (DealerSeat& s : seats)
    {
        s.contributed = 0;
        s.bet = 0;
        record.stacksAfter.push_back(s.occupied ? s.stack : 0);
    }
    records.push_back(record);
    {
        DealerEvent e;
        e.type = DealerEventType::HandEnded;
        e.handNumber = handNumber;
        e.stacks = record.stacksAfter;
        events.push_back(std::move(e));
    }
    street = Street::None;
    for (size_t i = 0; i < n; ++i)
    {
        seats[i].inHand = false;
        seats[i].needsAct = false;
    }
    // A seat that asked to stand up in the hand keeps it through the pause after it, so that a
    // sit back sent as the hand ended (a fold that ends it ends it at once) still calls it off.
    nextHandAt = now + rules.handPauseMs;
}

// Cancels a running hand by giving each seat back what it put in. It queues no event and no
// record, and leaves sittingOut and leaving as they were.
void TableDealer::CallOffHand()
{
    if (!InHand())
        return;
    for (DealerSeat& s : seats)
    {
        // A bet returned earlier is already out of contributed, so it is not refunded twice.
        s.stack += s.contributed;
        s.contributed = 0;
        s.bet = 0;
        s.inHand = false;
        s.folded = false;
        s.allIn = false;
        s.needsAct = false;
        s.actedAt = -1;
        s.hole.clear();
    }
    board.clear();
    collected.clear();
    street = Street::None;
    turn = -1;
    // Without this, a payout or street waiting for its pause would still run against the next
    // hand.
    pendingStep = PendingStep::None;
}

// Meant for a seat that is not playing a hand. The event is filled in first, because the reset
// wipes the name and the stack it reports.
void TableDealer::StandUp(int seat)
{
    DealerSeat& s = seats[size_t(seat)];
    DealerEvent e;
    e.type = DealerEventType::StoodUp;
    e.seat = seat;
    e.name = s.name;
    e.amount = s.stack + s.contributed;
    events.push_back(std::move(e));
    s = DealerSeat();
}
} // namespace gameserver
