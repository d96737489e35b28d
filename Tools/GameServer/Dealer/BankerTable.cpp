/*
 * Runs a banker table's rounds as a state machine: Open starts the betting, Close deals or gives
 * the round up, Settle moves the chips and Finish returns to idle. Advance makes these steps when
 * their time has come, and CloseBetting can end the betting early. Bets from players, bots and
 * armed options all pass through Bet, so one set of checks guards the bank. The methods share the
 * seats and append to the event and record queues, which the caller empties with TakeEvents and
 * TakeRecords.
 */
#include "Tools/GameServer/Dealer/BankerTable.h"

#include <algorithm>

namespace gameserver
{
namespace bankertable
{
constexpr int kBanker = BankerRules::kBankerSeat;

BankerEvent Event(BankerEventType type, int seat = -1, const std::string& name = std::string(), int64_t amount = 0)
{
    BankerEvent e;
    e.type = type;
    e.seat = seat;
    e.name = name;
    e.amount = amount;
    return e;
}
} // namespace bankertable

BankerTable::BankerTable(const TableRules& tableRules)
    : rules(tableRules), noCard(BankerRules::NoCardOf(tableRules.kind)), seats(size_t(BankerRules::SeatsOf(tableRules.kind))), deck(tableRules.seed),
      botGenerator(tableRules.seed ^ 0x6a09e667f3bcc909ull)
{
    // Any kind other than BankerThree is played as the two-card game, so later tests of the kind
    // meet just these two values.
    if (rules.kind != TableKind::BankerThree)
        rules.kind = TableKind::Banker;
    rules.seats = BankerRules::SeatsOf(rules.kind);
    for (BankerSeat& s : seats)
        s.card1 = s.card2 = s.card3 = noCard;
}

bool BankerTable::SeatBanker(const std::string& name, int64_t stack)
{
    BankerSeat& banker = seats[bankertable::kBanker];
    // Names must be unique across the table, because SeatOf finds a seat by name and stops at the
    // first match.
    if (banker.occupied || stack <= 0 || name.empty() || SeatOf(name) >= 0)
        return false;
    banker = BankerSeat{};
    banker.card1 = banker.card2 = banker.card3 = noCard;
    banker.occupied = true;
    banker.name = name;
    banker.bot = true;
    banker.stack = stack;
    events.push_back(bankertable::Event(BankerEventType::Seated, bankertable::kBanker, name, stack));
    return true;
}

int BankerTable::SeatOf(const std::string& name) const
{
    for (size_t i = 0; i < seats.size(); ++i)
        if (seats[i].occupied && seats[i].name == name)
            return int(i);
    return -1;
}

// Returns false so that Bet can hand the result straight back; Sit drops it and returns -1
// instead.
bool BankerTable::Refuse(int seat, const std::string& name, BankerRefusal reason)
{
    BankerEvent e = bankertable::Event(BankerEventType::Refused, seat, name);
    e.reason = reason;
    events.push_back(std::move(e));
    return false;
}

int BankerTable::Sit(const std::string& name, int seat, int64_t stack, bool bot)
{
    if (name.empty() || SeatOf(name) >= 0 || seat < -1 || seat >= rules.seats || seat == bankertable::kBanker)
        return Refuse(seat, name, BankerRefusal::SeatTaken), -1;
    // The search stops at the first free seat. On a full table seat stays -1, and the test below
    // must check that before it indexes.
    if (seat == -1)
        for (int i = 0; i < rules.seats && seat < 0; ++i)
            if (i != bankertable::kBanker && !seats[size_t(i)].occupied)
                seat = i;
    if (seat < 0 || seats[size_t(seat)].occupied)
        return Refuse(seat, name, BankerRefusal::SeatTaken), -1;
    if (stack < rules.minBuyIn || stack > rules.maxBuyIn)
        return Refuse(seat, name, BankerRefusal::NoChips), -1;
    BankerSeat& s = seats[size_t(seat)];
    s = BankerSeat{};
    // A fresh BankerSeat holds 28 as its cards, which is a real card in the three-card variant, so
    // the variant's own number has to be written after each reset.
    s.card1 = s.card2 = s.card3 = noCard;
    s.occupied = true;
    s.name = name;
    s.bot = bot;
    s.stack = stack;
    events.push_back(bankertable::Event(BankerEventType::Seated, seat, name, stack));
    return seat;
}

void BankerTable::Leave(const std::string& name)
{
    const int seat = SeatOf(name);
    if (seat < 0)
        return;
    BankerSeat& s = seats[size_t(seat)];
    // A seat whose bet is in play stays to the round's end; a bare seat goes at once.
    if (s.bet > 0 && phase != Phase::Idle)
    {
        s.leaving = true;
        // The seat stays occupied until Finish, so its automatic bet is disarmed here; Bet also
        // refuses a leaving seat.
        s.autoOption = 0;
        return;
    }
    // A bet not yet in play (the round never dealt) goes back with the stack.
    const int64_t back = s.stack + s.bet;
    // The event copies the name before the seat is cleared, since the caller may have passed the
    // seat's own string.
    events.push_back(bankertable::Event(BankerEventType::StoodUp, seat, name, back));
    s = BankerSeat{};
    s.card1 = s.card2 = s.card3 = noCard;
}

int64_t BankerTable::BetsInPlay() const
{
    int64_t total = 0;
    for (size_t i = 0; i < seats.size(); ++i)
        if (int(i) != bankertable::kBanker)
            total += seats[i].bet;
    return total;
}

bool BankerTable::Bet(const std::string& name, int64_t amount, bool fixed)
{
    const int seat = SeatOf(name);
    if (seat < 0)
        return Refuse(seat, name, BankerRefusal::NotSeated);
    if (phase != Phase::Betting || seat == bankertable::kBanker || seats[size_t(seat)].leaving)
        return Refuse(seat, name, BankerRefusal::NotBetting);
    BankerSeat& s = seats[size_t(seat)];
    // The limits apply to the whole bet, not to the added part: with a smallest bet of 10, a seat
    // that has bet 10 may add 5.
    const int64_t total = s.bet + amount;
    // The bank covers every bet: the bets together stay within its stack.
    if (amount <= 0 || amount > s.stack || total < BankerRules::MinBet(rules) || total > BankerRules::MaxBet(rules) ||
        BetsInPlay() + amount > seats[bankertable::kBanker].stack)
        return Refuse(seat, name, BankerRefusal::Limits);
    // The chips move from the stack to the bet, which leaves ChipsOnTable unchanged.
    s.stack -= amount;
    s.bet = total;
    BankerEvent e = bankertable::Event(BankerEventType::BetPlaced, seat, name, total);
    e.bet = total;
    e.stack = s.stack;
    e.fixed = fixed;
    e.round = round;
    events.push_back(std::move(e));
    return true;
}

bool BankerTable::SetAutoOption(const std::string& name, int option)
{
    const int seat = SeatOf(name);
    if (seat < 0 || seat == bankertable::kBanker || option < 0 || option > 3)
        return false;
    // Open reads the option, so one armed during the betting time first bets in the next round.
    seats[size_t(seat)].autoOption = option;
    return true;
}

int64_t BankerTable::AutoAmount(int option) const
{
    static constexpr int64_t kTimes[] = { 0, 1, 5, 10 };
    if (option < 1 || option > 3)
        return 0;
    // With a smallest bet of 100 and a top of 300, option 3 gives 300 rather than 1000.
    return std::min(BankerRules::MinBet(rules) * kTimes[option], BankerRules::MaxBet(rules));
}

bool BankerTable::TopUp(int seat, int64_t amount)
{
    // The banker's seat may be topped up too. Waiting for the idle phase keeps the stacks fixed,
    // bets aside, while a round runs.
    if (phase != Phase::Idle || seat < 0 || seat >= rules.seats || !seats[size_t(seat)].occupied || amount <= 0)
        return false;
    seats[size_t(seat)].stack += amount;
    return true;
}

bool BankerTable::CanPlay() const
{
    // A bank that can't cover even one smallest bet opens no round.
    if (!seats[bankertable::kBanker].occupied || seats[bankertable::kBanker].stack < BankerRules::MinBet(rules))
        return false;
    // Bots alone are not dealt to: a round opens while a player sits with a bet's worth.
    for (size_t i = 0; i < seats.size(); ++i)
        if (int(i) != bankertable::kBanker && seats[i].occupied && !seats[i].bot && !seats[i].leaving && seats[i].stack >= BankerRules::MinBet(rules))
            return true;
    return false;
}

void BankerTable::Advance(int64_t now)
{
    // A call acts on the phase it finds, and each new deadline counts from the now passed in. A
    // late call therefore delays the following phases instead of skipping them.
    switch (phase)
    {
    case Phase::Idle:
        if (now >= nextRoundAt && CanPlay() && (rules.dealsHands || roundsToDeal > 0))
        {
            // The count drops just when a round opens, so requested rounds wait while the pause
            // lasts or nobody can play.
            if (!rules.dealsHands)
                --roundsToDeal;
            Open(now);
        }
        break;
    case Phase::Betting:
        // Bots that are due bet before the deadline is tested, so a call that comes after the
        // betting time still gets their bets in.
        for (size_t i = 0; i < seats.size(); ++i)
            if (seats[i].occupied && seats[i].bot && seats[i].botAt >= 0 && now >= seats[i].botAt)
            {
                // Clearing the time first gives a bot one decision a round, even when it chooses
                // not to bet.
                seats[i].botAt = -1;
                BotBet(int(i));
            }
        if (now >= phaseEnds)
            Close(now);
        break;
    case Phase::Dealt:
        if (now >= phaseEnds)
        {
            phase = Phase::Shown;
            events.push_back(Cards(BankerEventType::Shown));
            // Settling has to come before Finish, which hands any bet still on a seat back to its
            // stack.
            Settle();
            Finish(now);
        }
        break;
    // Advance doesn't find this phase on entry: the case above sets it and Finish leaves it within
    // the same call.
    case Phase::Shown: break;
    }
}

void BankerTable::Open(int64_t now)
{
    // The phase and the round number are set before the automatic bets below, because Bet refuses
    // outside the betting phase and stamps its event with the round.
    phase = Phase::Betting;
    ++round;
    phaseEnds = now + rules.turnMs;
    BankerEvent opened = bankertable::Event(BankerEventType::BettingOpened);
    opened.round = round;
    // Rounds up to whole seconds: 15500 ms is announced as 16, 15000 ms as 15.
    opened.amount = (rules.turnMs + 999) / 1000;
    events.push_back(std::move(opened));
    // A bot bets at a time of its own in the betting time, or not at all this round.
    const int64_t early = std::min(rules.botDelayMs, rules.turnMs / 2);
    // With 10000 ms to bet and a bot delay of 1500, bots bet from 1500 to 8499 ms after the
    // opening. A delay of half the time or more leaves a span of 1, which puts them all at the
    // middle.
    const int64_t span = std::max<int64_t>(1, rules.turnMs - 2 * early);
    for (size_t i = 0; i < seats.size(); ++i)
    {
        BankerSeat& s = seats[i];
        s.card1 = s.card2 = s.card3 = noCard;
        s.botAt = -1;
        if (!s.occupied || int(i) == bankertable::kBanker)
            continue;
        if (s.bot)
            s.botAt = now + early + int64_t(DrawBelow(botGenerator, uint64_t(span)));
        else if (s.autoOption != 0)
            Bet(s.name, std::min(AutoAmount(s.autoOption), s.stack));
    }
}

void BankerTable::BotBet(int seat)
{
    const BankerSeat& s = seats[size_t(seat)];
    // Varied: one round in five a bot sits it out, one in six it puts down the fixed stake, else
    // one, two, five, ten or twenty of the smallest bet.
    const uint64_t draw = DrawBelow(botGenerator, 30);
    if (draw < 6)
        return;
    const int64_t least = BankerRules::MinBet(rules);
    if (draw < 11 && rules.kind == TableKind::Banker && BankerRules::kFixedBet >= least && BankerRules::kFixedBet <= BankerRules::MaxBet(rules) && BankerRules::kFixedBet <= s.stack)
    {
        Bet(s.name, BankerRules::kFixedBet, true);
        return;
    }
    static constexpr int64_t kTimes[] = { 1, 2, 5, 10, 20 };
    int64_t amount = least * kTimes[DrawBelow(botGenerator, std::size(kTimes))];
    amount = std::min({ amount, BankerRules::MaxBet(rules), s.stack });
    const int64_t cover = seats[bankertable::kBanker].stack - BetsInPlay();
    // A draw of 200 with 150 of cover left becomes 150; if what remains is under the smallest bet,
    // the bot puts nothing down.
    amount = std::min(amount, cover);
    if (amount >= least)
        Bet(s.name, amount);
}

bool BankerTable::CloseBetting(int64_t now)
{
    if (phase != Phase::Betting)
        return false;
    // The same step as in Advance without the time test; bots that have had their turn hold -1 and
    // are passed over.
    for (size_t i = 0; i < seats.size(); ++i)
        if (seats[i].occupied && seats[i].bot && seats[i].botAt >= 0)
        {
            seats[i].botAt = -1;
            BotBet(int(i));
        }
    Close(now);
    return true;
}

void BankerTable::Close(int64_t now)
{
    BankerEvent closed = bankertable::Event(BankerEventType::BettingClosed);
    closed.round = round;
    events.push_back(std::move(closed));
    // This path skips Deal and Settle, so it leaves no record.
    if (BetsInPlay() == 0)
    {
        // Nobody bet: no deal; the round's number is used again.
        --round;
        Finish(now);
        return;
    }
    Deal();
    phase = Phase::Dealt;
    // The cards stay dealt for twice the bot delay before they are shown; at zero, the next
    // Advance with the same time shows them.
    phaseEnds = now + std::max<int64_t>(rules.botDelayMs * 2, 0);
    events.push_back(Cards(BankerEventType::Dealt));
}

int32_t BankerTable::NextCard()
{
    if (!stacked.empty())
    {
        const int32_t card = stacked.front();
        stacked.erase(stacked.begin());
        // A stacked number outside the variant's deck is used up and replaced by a card from the
        // shuffled deck.
        if (card >= 0 && card < (rules.kind == TableKind::BankerThree ? int32_t(kDeckSize) : BankerRules::kCards))
            return card;
    }
    // The two-card game passes over the Nine to the Ace here, as TableCardOf turns them into no
    // card.
    while (deck.Remaining() > 0)
    {
        const int32_t card = BankerRules::TableCardOf(rules.kind, deck.Next());
        if (card != noCard)
            return card;
    }
    // A round takes at most 8 * 2 = 16 of 28 cards, or 6 * 3 = 18 of 52, and Deal shuffles first,
    // so this is a fallback.
    deck.Shuffle();
    return NextCard();
}

void BankerTable::Deal()
{
    deck.Shuffle();
    BankerSeat& banker = seats[bankertable::kBanker];
    // The banker comes first and then the betting seats in order, the order StackNextCards relies
    // on; the three-card variant takes three in a row for each.
    banker.card1 = NextCard();
    banker.card2 = NextCard();
    const bool three = BankerRules::CardsOf(rules.kind) == 3;
    if (three)
        banker.card3 = NextCard();
    // Seats without a bet keep the no-card number that Open gave them, and Cards reads that as not
    // dealt.
    for (size_t i = 0; i < seats.size(); ++i)
        if (int(i) != bankertable::kBanker && seats[i].bet > 0)
        {
            seats[i].card1 = NextCard();
            seats[i].card2 = NextCard();
            if (three)
                seats[i].card3 = NextCard();
        }
    // Stacked cards left over don't carry into the next round.
    stacked.clear();
}

BankerEvent BankerTable::Cards(BankerEventType type) const
{
    BankerEvent e = bankertable::Event(type);
    e.round = round;
    for (const BankerSeat& s : seats)
    {
        // A value of 0 can also be a real hand, such as a Seven and a Three, so the card numbers
        // tell whether a seat was dealt in.
        const bool dealt = s.card1 != noCard;
        e.cards1.push_back(s.card1);
        e.cards2.push_back(s.card2);
        if (BankerRules::CardsOf(rules.kind) == 3)
            e.cards3.push_back(s.card3);
        e.values.push_back(dealt ? BankerRules::ValueOf(rules.kind, s.card1, s.card2, s.card3) : 0);
    }
    return e;
}

void BankerTable::Settle()
{
    BankerSeat& banker = seats[bankertable::kBanker];
    const int bankerValue = BankerRules::ValueOf(rules.kind, banker.card1, banker.card2, banker.card3);
    BankerRound record;
    record.round = round;
    for (size_t i = 0; i < seats.size(); ++i)
    {
        BankerSeat& s = seats[i];
        record.cards1[i] = s.card1;
        record.cards2[i] = s.card2;
        record.cards3[i] = s.card3;
        // The bet is recorded before it is cleared below. The arrays have eight places, so in the
        // three-card variant the last two stay zero.
        record.bets[i] = s.bet;
        if (int(i) == bankertable::kBanker || s.bet <= 0)
            continue;
        const int64_t earned = BankerRules::Settle(s.bet, BankerRules::ValueOf(rules.kind, s.card1, s.card2, s.card3), bankerValue);
        // A win is paid from the bank with the bet back; a loss leaves the bet with the bank.
        if (earned > 0)
        {
            // The bet left the stack when it was placed. From a stack of 700 and a bet of 300, a
            // win gives 700 + 300 + 300 = 1300 and costs the bank 300; a loss leaves 700 and gives
            // the bank 300.
            s.stack += s.bet + earned;
            banker.stack -= earned;
            paidWinner = true;
        }
        else
            banker.stack += s.bet;
        record.earned[i] = earned;
        BankerEvent e = bankertable::Event(BankerEventType::Settled, int(i), s.name, earned);
        e.bet = s.bet;
        e.stack = s.stack;
        e.round = round;
        // Clearing the bet keeps Finish from returning it to the stack a second time.
        s.bet = 0;
        events.push_back(std::move(e));
    }
    // A second pass is needed because the banker sits among the other seats and its stack changes
    // until the last bet is settled.
    for (size_t i = 0; i < seats.size(); ++i)
        record.stacksAfter[i] = seats[i].stack;
    records.push_back(record);
}

void BankerTable::Finish(int64_t now)
{
    BankerEvent ended = bankertable::Event(BankerEventType::RoundEnded);
    ended.round = round;
    // The stacks are listed before leaving seats are cleared, so those seats still appear with
    // their final chips.
    for (const BankerSeat& s : seats)
        ended.stacks.push_back(s.stack);
    events.push_back(std::move(ended));
    phase = Phase::Idle;
    // A round that paid a seat keeps the table between rounds while its winner's banner stands:
    // the next round's number and bets beside it would read as that round's result.
    nextRoundAt = now + (paidWinner ? std::max(rules.handPauseMs, rules.winnerPauseMs) : rules.handPauseMs);
    // Reset once the pause is chosen, so a win lengthens just the pause after its own round.
    paidWinner = false;
    // Seats that asked to leave in the round stand up now with their stacks.
    for (size_t i = 0; i < seats.size(); ++i)
        if (seats[i].occupied && seats[i].leaving)
        {
            events.push_back(bankertable::Event(BankerEventType::StoodUp, int(i), seats[i].name, seats[i].stack + seats[i].bet));
            seats[i] = BankerSeat{};
            seats[i].card1 = seats[i].card2 = seats[i].card3 = noCard;
        }
    // A round that never dealt gives its bets back.
    for (size_t i = 0; i < seats.size(); ++i)
    {
        seats[i].stack += seats[i].bet;
        seats[i].bet = 0;
        seats[i].botAt = -1;
    }
}

std::vector<BankerEvent> BankerTable::TakeEvents()
{
    std::vector<BankerEvent> out;
    // The swap leaves the queue empty, so each event is handed out once, in the order it happened.
    out.swap(events);
    return out;
}

std::vector<BankerRound> BankerTable::TakeRecords()
{
    std::vector<BankerRound> out;
    out.swap(records);
    return out;
}

int64_t BankerTable::ChipsOnTable() const
{
    int64_t total = 0;
    // The banker's stack is included, so settling doesn't change the total; sitting down, topping
    // up and standing up do.
    for (const BankerSeat& s : seats)
        total += s.stack + s.bet;
    return total;
}
} // namespace gameserver
