#include "Tools/GameServer/Dealer/BankerTable.h"

#include "Tools/GameServer/Testing/BankerTestRules.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace bankertabletests
{
using namespace gameserver;

TableRules Rules(int bots = 0, uint64_t seed = 7) { return BankerTestRules(bots, seed); }

std::vector<BankerEventType> Types(const std::vector<BankerEvent>& events)
{
    std::vector<BankerEventType> types;
    for (const BankerEvent& e : events)
        types.push_back(e.type);
    return types;
}

const BankerEvent* Find(const std::vector<BankerEvent>& events, BankerEventType type, int seat = -1)
{
    for (const BankerEvent& e : events)
        if (e.type == type && (seat < 0 || e.seat == seat))
            return &e;
    return nullptr;
}

// A table with its bank of 100,000 and two players, ANN at seat 0 and BOB at seat 5, 5,000 each.
struct Table
{
    BankerTable table{ Rules() };
    Table()
    {
        EXPECT_TRUE(table.SeatBanker("bank", 100000));
        EXPECT_EQ(table.Sit("ANN", 0, 5000, false), 0);
        EXPECT_EQ(table.Sit("BOB", 5, 5000, false), 5);
        table.TakeEvents();
    }
};
} // namespace bankertabletests

// A round: the betting time opens, bets go down, the deal gives the bank and each bettor two
// cards (a seat that did not bet none), the showdown settles each bet against the bank's hand and
// the next round opens after the pause. No chip comes or goes.
TEST(DealerBankerTable, ARoundDealsTheBettorsSettlesAgainstTheBankAndTheNextOneOpens)
{
    namespace t = bankertabletests;
    using namespace gameserver;
    t::Table fixture;
    BankerTable& table = fixture.table;
    const int64_t chips = table.ChipsOnTable();
    table.Advance(0);
    ASSERT_TRUE(table.Betting());
    EXPECT_EQ(table.Round(), 1);
    EXPECT_EQ(t::Types(table.TakeEvents()), std::vector<BankerEventType>{ BankerEventType::BettingOpened });
    // Bank: Eight and Eight (6); ANN: Four and Three (7), wins; BOB: Two and Three (5), loses.
    table.StackNextCards({ 24, 25, 8, 4, 0, 5 });
    EXPECT_TRUE(table.Bet("ANN", 300));
    EXPECT_TRUE(table.Bet("ANN", 200)); // a seat adds to its bet
    EXPECT_TRUE(table.Bet("BOB", 1000));
    std::vector<BankerEvent> events = table.TakeEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].bet, 500);
    EXPECT_EQ(events[1].stack, 4500);
    table.Advance(9999);
    EXPECT_TRUE(table.Betting());
    table.Advance(10000);
    events = table.TakeEvents();
    EXPECT_EQ(t::Types(events), (std::vector<BankerEventType>{ BankerEventType::BettingClosed, BankerEventType::Dealt }));
    const BankerEvent& dealt = events[1];
    EXPECT_EQ(dealt.cards1[0], 8);
    EXPECT_EQ(dealt.values[0], 7);
    EXPECT_EQ(dealt.values[3], 6);
    EXPECT_EQ(dealt.values[5], 5);
    for (int seat : { 1, 2, 4, 6, 7 })
        EXPECT_EQ(dealt.cards1[size_t(seat)], BankerRules::kNoCard) << seat;
    EXPECT_EQ(table.ChipsOnTable(), chips);
    table.Advance(11000);
    events = table.TakeEvents();
    EXPECT_EQ(t::Types(events), (std::vector<BankerEventType>{ BankerEventType::Shown, BankerEventType::Settled, BankerEventType::Settled,
                                                               BankerEventType::RoundEnded }));
    EXPECT_EQ(events[1].seat, 0);
    EXPECT_EQ(events[1].amount, 500);
    EXPECT_EQ(events[1].stack, 5500);
    EXPECT_EQ(events[2].seat, 5);
    EXPECT_EQ(events[2].amount, -1000);
    EXPECT_EQ(events[2].stack, 4000);
    EXPECT_EQ(events[3].stacks, (std::vector<int64_t>{ 5500, 0, 0, 100500, 0, 4000, 0, 0 }));
    EXPECT_EQ(table.ChipsOnTable(), chips);
    EXPECT_EQ(table.BetsInPlay(), 0);
    const std::vector<BankerRound> rounds = table.TakeRecords();
    ASSERT_EQ(rounds.size(), 1u);
    EXPECT_EQ(rounds[0].earned[0], 500);
    EXPECT_EQ(rounds[0].bets[5], 1000);
    // The pause, then the next round.
    table.Advance(14999);
    EXPECT_FALSE(table.InRound());
    table.Advance(15000);
    EXPECT_TRUE(table.Betting());
    EXPECT_EQ(table.Round(), 2);
}

// A round that paid a seat keeps the table between rounds for the winner's pause where that is
// the longer (the banker table's client shows the winner's banner that long); a round the bank
// took whole, or a winner's pause shorter than the hand pause, waits the hand pause.
TEST(DealerBankerTable, ARoundThatPaidASeatWaitsTheWinnersPauseBeforeTheNextOpens)
{
    namespace t = bankertabletests;
    using namespace gameserver;
    struct Case
    {
        const char* name;
        std::vector<int32_t> cards; // the bank's two, then ANN's
        int64_t winnerPauseMs;
        int64_t pause;
    };
    // Bank: Eight and Eight (6); ANN: Four and Three (7) wins, Two and Three (5) loses.
    const std::vector<int32_t> won = { 24, 25, 8, 4 }, lost = { 24, 25, 0, 5 };
    for (const Case& c : { Case{ "won, a longer winner's pause", won, 6000, 6000 }, Case{ "lost, a longer winner's pause", lost, 6000, 4000 },
                           Case{ "won, no winner's pause", won, 0, 4000 }, Case{ "won, a shorter winner's pause", won, 2000, 4000 } })
    {
        SCOPED_TRACE(c.name);
        TableRules rules = t::Rules();
        rules.winnerPauseMs = c.winnerPauseMs;
        BankerTable table(rules);
        ASSERT_TRUE(table.SeatBanker("bank", 100000));
        ASSERT_EQ(table.Sit("ANN", 0, 5000, false), 0);
        table.Advance(0);
        table.StackNextCards(c.cards);
        ASSERT_TRUE(table.Bet("ANN", 500));
        table.Advance(10000); // the betting's end and the deal
        table.Advance(11000); // the showdown and the round's end
        ASSERT_FALSE(table.InRound());
        table.TakeEvents();
        table.Advance(11000 + c.pause - 1);
        EXPECT_FALSE(table.InRound());
        EXPECT_EQ(t::Find(table.TakeEvents(), BankerEventType::BettingOpened), nullptr);
        table.Advance(11000 + c.pause);
        EXPECT_TRUE(table.Betting());
        EXPECT_EQ(table.Round(), 2);
    }
}

// Requests the table may not take now are refused with the reason, and nothing moves.
TEST(DealerBankerTable, RefusedRequestsChangeNothing)
{
    namespace t = bankertabletests;
    using namespace gameserver;
    struct Case
    {
        const char* what;
        bool betting;
        std::function<bool(BankerTable&)> request;
        BankerRefusal reason;
    };
    const Case cases[] = {
        { "a bet before the betting time", false, [](BankerTable& b) { return b.Bet("ANN", 500); }, BankerRefusal::NotBetting },
        { "a bet from nobody seated", true, [](BankerTable& b) { return b.Bet("EVE", 500); }, BankerRefusal::NotSeated },
        { "the bank's own bet", true, [](BankerTable& b) { return b.Bet("bank", 500); }, BankerRefusal::NotBetting },
        { "a bet under the smallest", true, [](BankerTable& b) { return b.Bet("ANN", 99); }, BankerRefusal::Limits },
        { "a bet of nothing", true, [](BankerTable& b) { return b.Bet("ANN", 0); }, BankerRefusal::Limits },
        { "a negative bet", true, [](BankerTable& b) { return b.Bet("ANN", -500); }, BankerRefusal::Limits },
        { "a bet past the top", true, [](BankerTable& b) { return b.Bet("ANN", 5001); }, BankerRefusal::Limits },
        { "a bet past the stack", true, [](BankerTable& b) { return b.Bet("BOB", 1200); }, BankerRefusal::Limits },
        { "a taken seat", false, [](BankerTable& b) { return b.Sit("EVE", 5, 2000, false) >= 0; }, BankerRefusal::SeatTaken },
        { "the bank's seat", false, [](BankerTable& b) { return b.Sit("EVE", 3, 2000, false) >= 0; }, BankerRefusal::SeatTaken },
        { "a seat past the table", false, [](BankerTable& b) { return b.Sit("EVE", 8, 2000, false) >= 0; }, BankerRefusal::SeatTaken },
        { "a second seat", false, [](BankerTable& b) { return b.Sit("ANN", 6, 2000, false) >= 0; }, BankerRefusal::SeatTaken },
        { "a buy-in under the smallest", false, [](BankerTable& b) { return b.Sit("EVE", 6, 999, false) >= 0; }, BankerRefusal::NoChips },
        { "a buy-in past the top", false, [](BankerTable& b) { return b.Sit("EVE", 6, 10001, false) >= 0; }, BankerRefusal::NoChips },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BankerTable table(t::Rules());
        table.SeatBanker("bank", 100000);
        table.Sit("ANN", 0, 5000, false);
        table.Sit("BOB", 5, 1000, false);
        if (c.betting)
            table.Advance(0);
        table.TakeEvents();
        const int64_t chips = table.ChipsOnTable();
        EXPECT_FALSE(c.request(table));
        const std::vector<BankerEvent> events = table.TakeEvents();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].type, BankerEventType::Refused);
        EXPECT_EQ(events[0].reason, c.reason);
        EXPECT_EQ(table.ChipsOnTable(), chips);
        EXPECT_EQ(table.BetsInPlay(), 0);
    }
}

// The bank covers every bet: past what it holds a bet is refused, so a round can always pay.
TEST(DealerBankerTable, BetsStayWithinWhatTheBankCanPay)
{
    namespace t = bankertabletests;
    using namespace gameserver;
    BankerTable table(t::Rules());
    table.SeatBanker("bank", 1500);
    table.Sit("ANN", 0, 5000, false);
    table.Sit("BOB", 1, 5000, false);
    table.Advance(0);
    EXPECT_TRUE(table.Bet("ANN", 1000));
    EXPECT_FALSE(table.Bet("BOB", 600));
    EXPECT_TRUE(table.Bet("BOB", 500));
    EXPECT_EQ(table.BetsInPlay(), 1500);
}

// A seat that leaves with its bet in play stays to the round's end and stands up with what the
// round left it; one that leaves before the deal takes its bet back; one between rounds goes at once.
TEST(DealerBankerTable, LeavingInARoundKeepsTheBetInPlayToTheEnd)
{
    namespace t = bankertabletests;
    using namespace gameserver;
    t::Table fixture;
    BankerTable& table = fixture.table;
    table.Leave("BOB");
    std::vector<BankerEvent> events = table.TakeEvents();
    ASSERT_NE(t::Find(events, BankerEventType::StoodUp, 5), nullptr);
    EXPECT_EQ(t::Find(events, BankerEventType::StoodUp, 5)->amount, 5000);
    ASSERT_EQ(table.Sit("BOB", 5, 5000, false), 5);
    table.Advance(0);
    table.StackNextCards({ 24, 25, 8, 4 }); // the bank 6, ANN 7
    table.Bet("ANN", 400);
    table.Leave("ANN");
    table.TakeEvents();
    EXPECT_EQ(table.SeatOf("ANN"), 0);
    EXPECT_FALSE(table.Bet("ANN", 100)); // a leaving seat bets no more
    table.Advance(10000);
    table.Advance(11000);
    events = table.TakeEvents();
    const BankerEvent* stood = t::Find(events, BankerEventType::StoodUp, 0);
    ASSERT_NE(stood, nullptr);
    EXPECT_EQ(stood->amount, 5400);
    EXPECT_EQ(table.SeatOf("ANN"), -1);
}

// Bots alone are not dealt to; a player's seat opens the rounds.
TEST(DealerBankerTable, RoundsOpenWhileAPlayerSits)
{
    namespace t = bankertabletests;
    using namespace gameserver;
    BankerTable table(t::Rules());
    table.SeatBanker("bank", 100000);
    table.Sit("bot", -1, 5000, true);
    table.Advance(0);
    EXPECT_FALSE(table.InRound());
    table.Sit("ANN", -1, 5000, false);
    table.Advance(1);
    EXPECT_TRUE(table.Betting());
}

// A round nobody bet in deals nothing and is opened again after the pause under its number.
TEST(DealerBankerTable, ARoundWithoutBetsIsNotDealt)
{
    namespace t = bankertabletests;
    using namespace gameserver;
    t::Table fixture;
    BankerTable& table = fixture.table;
    table.Advance(0);
    table.Advance(10000);
    const std::vector<BankerEvent> events = table.TakeEvents();
    EXPECT_EQ(t::Find(events, BankerEventType::Dealt), nullptr);
    EXPECT_NE(t::Find(events, BankerEventType::RoundEnded), nullptr);
    EXPECT_FALSE(table.InRound());
    table.Advance(14000);
    EXPECT_EQ(table.Round(), 1);
}

// An armed automatic bet goes down as the betting time opens: the option's amount, within the
// stack.
TEST(DealerBankerTable, AnArmedAutomaticBetGoesDownWhenTheBettingOpens)
{
    namespace t = bankertabletests;
    using namespace gameserver;
    struct Case
    {
        int option;
        int64_t bet;
    };
    for (const Case& c : { Case{ 1, 100 }, Case{ 2, 500 }, Case{ 3, 1000 }, Case{ 0, 0 } })
    {
        SCOPED_TRACE(c.option);
        t::Table fixture;
        BankerTable& table = fixture.table;
        EXPECT_TRUE(table.SetAutoOption("ANN", c.option));
        table.Advance(0);
        EXPECT_EQ(table.Seats()[0].bet, c.bet);
    }
    t::Table fixture;
    EXPECT_FALSE(fixture.table.SetAutoOption("ANN", 4));
    EXPECT_FALSE(fixture.table.SetAutoOption("bank", 1));
    EXPECT_FALSE(fixture.table.SetAutoOption("EVE", 1));
}

// The bots bet within the limits and their stacks, at their own times in the betting time; over
// rounds they sit some out, put down the fixed stake and bet different amounts. One seed, one run.
TEST(DealerBankerTable, BotsBetLegallyVariedAndAsTheSeedSays)
{
    namespace t = bankertabletests;
    using namespace gameserver;
    auto run = [](uint64_t seed) {
        BankerTable table(t::Rules(0, seed));
        table.SeatBanker("bank", 100000);
        for (int i = 0; i < 6; ++i)
            table.Sit("bot" + std::to_string(i), -1, 5000, true);
        table.Sit("ANN", -1, 5000, false); // bots alone are not dealt to
        std::vector<BankerEvent> all;
        int64_t now = 0;
        const int64_t chips = table.ChipsOnTable();
        for (int round = 0; round < 30; ++round)
            for (int step = 0; step < 160; ++step, now += 100)
            {
                table.Advance(now);
                for (BankerEvent& e : table.TakeEvents())
                    all.push_back(std::move(e));
                EXPECT_EQ(table.ChipsOnTable(), chips);
            }
        return all;
    };
    const std::vector<BankerEvent> events = run(11);
    std::set<int64_t> amounts;
    int fixed = 0, bets = 0, dealtSeats = 0, offered = 0;
    for (const BankerEvent& e : events)
    {
        EXPECT_NE(e.type, BankerEventType::Refused);
        if (e.type == BankerEventType::BetPlaced)
        {
            ++bets;
            fixed += e.fixed ? 1 : 0;
            amounts.insert(e.amount);
            EXPECT_GE(e.amount, 100);
            EXPECT_LE(e.amount, 5000);
            EXPECT_GE(e.stack, 0);
        }
        if (e.type == BankerEventType::Dealt)
        {
            offered += 6;
            for (int seat = 0; seat < 7; ++seat)
                dealtSeats += seat != 3 && e.cards1[size_t(seat)] != BankerRules::kNoCard ? 1 : 0;
        }
    }
    EXPECT_GT(bets, 0);
    EXPECT_GT(fixed, 0);
    EXPECT_GE(amounts.size(), 3u);
    EXPECT_LT(dealtSeats, offered); // some rounds a bot sits out
    EXPECT_EQ(dealtSeats, bets);    // a bot bets once a round
    const std::vector<BankerEvent> again = run(11);
    ASSERT_EQ(again.size(), events.size());
    for (size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_EQ(again[i].type, events[i].type) << i;
        EXPECT_EQ(again[i].amount, events[i].amount) << i;
        EXPECT_EQ(again[i].cards1, events[i].cards1) << i;
    }
}

// The deck: every dealt card is one of the 28, none twice in a round.
TEST(DealerBankerTable, ARoundDealsDistinctCardsOfTheTwentyEight)
{
    namespace t = bankertabletests;
    using namespace gameserver;
    BankerTable table(t::Rules());
    table.SeatBanker("bank", 100000);
    for (int i = 0; i < 7; ++i)
        table.Sit("p" + std::to_string(i), -1, 5000, false);
    int64_t now = 0;
    for (int round = 0; round < 20; ++round)
    {
        table.Advance(now);
        for (int i = 0; i < 7; ++i)
            ASSERT_TRUE(table.Bet("p" + std::to_string(i), 100));
        now += 10000;
        table.Advance(now);
        const BankerEvent* dealt = nullptr;
        const std::vector<BankerEvent> events = table.TakeEvents();
        dealt = t::Find(events, BankerEventType::Dealt);
        ASSERT_NE(dealt, nullptr);
        std::set<int32_t> seen;
        for (size_t seat = 0; seat < 8; ++seat)
            for (int32_t card : { dealt->cards1[seat], dealt->cards2[seat] })
            {
                EXPECT_GE(card, 0);
                EXPECT_LT(card, BankerRules::kCards);
                EXPECT_TRUE(seen.insert(card).second) << card;
            }
        now += 5000;
        table.Advance(now);
        now += 5000;
        table.TakeEvents();
    }
}

// A table that deals no round of itself opens those it is told to, each when it is due, and a
// round's betting closed on command ends at once: the bots still to bet bet first, as they would
// have in its time, then the cards are dealt.
TEST(DealerBankerTable, ATableThatDealsNoRoundOpensTheRoundsItIsToldAndClosesItsBettingOnCommand)
{
    namespace t = bankertabletests;
    using namespace gameserver;
    TableRules rules = t::Rules();
    rules.dealsHands = false;
    rules.turnMs = 600000;
    BankerTable table(rules);
    table.SeatBanker("bank", 100000);
    for (int i = 0; i < 4; ++i)
        table.Sit("bot" + std::to_string(i), -1, 5000, true);
    table.Sit("ANN", -1, 5000, false);
    const int64_t chips = table.ChipsOnTable();
    table.Advance(24 * 3600 * 1000);
    EXPECT_FALSE(table.InRound()) << "told nothing, it opens nothing";
    EXPECT_FALSE(table.CloseBetting(0)) << "no betting to close";

    table.DealRounds(2);
    int64_t now = 24 * 3600 * 1000;
    for (int round = 1; round <= 2; ++round)
    {
        SCOPED_TRACE(round);
        now += rules.handPauseMs;
        table.Advance(now);
        ASSERT_TRUE(table.Betting());
        EXPECT_EQ(table.Round(), round);
        table.TakeEvents();
        EXPECT_TRUE(table.Bet("ANN", 500));
        table.Advance(now + 1000);
        EXPECT_EQ(table.BetsInPlay(), 500) << "no bot bets this early in ten minutes' betting";
        ASSERT_TRUE(table.CloseBetting(now + 1000));
        const std::vector<BankerEvent> events = table.TakeEvents();
        int bots = 0;
        for (const BankerEvent& e : events)
            bots += e.type == BankerEventType::BetPlaced && e.name != "ANN" ? 1 : 0;
        EXPECT_GT(bots, 0) << "the bots bet before it closed";
        ASSERT_NE(t::Find(events, BankerEventType::Dealt), nullptr);
        EXPECT_EQ(t::Types(events).back(), BankerEventType::Dealt);
        now += 1000 + 2 * rules.botDelayMs;
        table.Advance(now);
        EXPECT_FALSE(table.InRound()) << "shown and settled";
        EXPECT_EQ(table.ChipsOnTable(), chips);
    }
    table.Advance(now + 24 * 3600 * 1000);
    EXPECT_FALSE(table.InRound()) << "two rounds told, two opened";
    EXPECT_EQ(table.TakeRecords().size(), 2u);
}
