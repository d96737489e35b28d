#include "Tools/GameServer/Dealer/TableDealer.h"

#include "Tools/GameServer/Dealer/HandEvaluator.h"

#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <string>
#include <vector>

namespace tabledealertests
{
using gameserver::DealerEvent;
using gameserver::DealerEventType;
using gameserver::RequestKind;

std::vector<gameserver::Card> Cards(const std::string& text)
{
    static const std::string kRanks = "23456789TJQKA";
    static const std::string kSuits = "cdhs";
    std::vector<gameserver::Card> cards;
    for (size_t i = 0; i + 1 < text.size(); i += 3)
        cards.push_back(gameserver::MakeCard(int(kRanks.find(text[i])), int(kSuits.find(text[i + 1]))));
    return cards;
}

// A dealer on a fake clock that checks, after every command, that the chips on the table are
// exactly those brought in less those stood up with, and that each finished hand's record adds up.
struct Table
{
    explicit Table(gameserver::TableRules rules) : dealer(rules) {}

    int Sit(const std::string& name, int64_t stack, bool bot = false)
    {
        const int seat = dealer.Sit(name, stack, bot, now);
        Pump();
        return seat;
    }
    void SitEach(const std::vector<std::string>& names, int64_t stack)
    {
        for (const std::string& name : names)
            EXPECT_GE(Sit(name, stack), 0) << name;
    }
    bool Act(const std::string& name, RequestKind kind, int64_t amount = 0)
    {
        const bool ok = dealer.Act(name, { kind, amount }, now);
        Pump();
        return ok;
    }
    void Leave(const std::string& name)
    {
        dealer.Leave(name, now);
        Pump();
    }
    void Step(int64_t ms)
    {
        now += ms;
        dealer.Advance(now);
        Pump();
    }
    void Pump()
    {
        for (DealerEvent& e : dealer.TakeEvents())
        {
            if (e.type == DealerEventType::Seated)
                in += e.amount;
            if (e.type == DealerEventType::StoodUp)
                out += e.amount;
            log.push_back(std::move(e));
        }
        EXPECT_EQ(dealer.ChipsOnTable(), in - out);
        for (gameserver::HandRecord& r : dealer.TakeRecords())
        {
            const int64_t put = std::accumulate(r.contributions.begin(), r.contributions.end(), int64_t(0));
            const int64_t pots = std::accumulate(r.pots.begin(), r.pots.end(), int64_t(0));
            int64_t paid = 0;
            for (const gameserver::PotPayout& p : r.payouts)
                paid += p.amount;
            EXPECT_EQ(put, pots + r.returned);
            EXPECT_EQ(pots, paid);
            records.push_back(std::move(r));
        }
    }
    // The events of one type since `from`.
    std::vector<DealerEvent> Of(DealerEventType type, size_t from = 0) const
    {
        std::vector<DealerEvent> out;
        for (size_t i = from; i < log.size(); ++i)
            if (log[i].type == type)
                out.push_back(log[i]);
        return out;
    }
    const DealerEvent* LastTurn() const
    {
        for (size_t i = log.size(); i-- > 0;)
            if (log[i].type == DealerEventType::TurnStarted)
                return &log[i];
        return nullptr;
    }
    int64_t Stack(int seat) const { return dealer.Seats()[size_t(seat)].stack; }

    gameserver::TableDealer dealer;
    int64_t now = 0;
    int64_t in = 0;
    int64_t out = 0;
    std::vector<DealerEvent> log;
    std::vector<gameserver::HandRecord> records;
};

gameserver::TableRules Rules(int seats, int64_t small, int64_t big)
{
    gameserver::TableRules r;
    r.seats = seats;
    r.smallBlind = small;
    r.bigBlind = big;
    r.minBuyIn = 1;
    r.maxBuyIn = 100000;
    r.turnMs = 30000;
    r.handPauseMs = 1000;
    r.botDelayMs = 500;
    r.seed = 11;
    return r;
}
} // namespace tabledealertests

TEST(DealerTable, HeadsUpTheButtonPostsTheSmallBlindAndActsFirstOnlyBeforeTheFlop)
{
    namespace t = tabledealertests;
    t::Table table(t::Rules(6, 5, 10));
    ASSERT_EQ(table.Sit("ann", 1000), 0);
    ASSERT_EQ(table.Sit("bob", 1000), 1);
    table.Step(0);
    ASSERT_TRUE(table.dealer.InHand());
    EXPECT_EQ(table.dealer.Button(), 0);
    const auto blinds = table.Of(gameserver::DealerEventType::ActionTaken);
    ASSERT_EQ(blinds.size(), 2u);
    EXPECT_EQ(blinds[0].seat, 0);
    EXPECT_EQ(blinds[0].action, gameserver::ActionKind::SmallBlind);
    EXPECT_EQ(blinds[0].amount, 5);
    EXPECT_EQ(blinds[1].seat, 1);
    EXPECT_EQ(blinds[1].action, gameserver::ActionKind::BigBlind);
    ASSERT_NE(table.LastTurn(), nullptr);
    EXPECT_EQ(table.LastTurn()->seat, 0);
    EXPECT_EQ(table.LastTurn()->options.toCall, 5);
    EXPECT_EQ(table.LastTurn()->options.raiseMin, 15);
    // Only the seat whose turn it is may act.
    EXPECT_FALSE(table.Act("bob", t::RequestKind::Call));
    EXPECT_TRUE(table.Act("ann", t::RequestKind::Call));
    EXPECT_EQ(table.LastTurn()->seat, 1);
    EXPECT_TRUE(table.LastTurn()->options.canCheck);
    EXPECT_TRUE(table.Act("bob", t::RequestKind::Check));
    // After the flop the big blind acts first.
    EXPECT_EQ(table.dealer.CurrentStreet(), gameserver::Street::Flop);
    EXPECT_EQ(table.dealer.Board().size(), 3u);
    EXPECT_EQ(table.LastTurn()->seat, 1);
    EXPECT_EQ(table.dealer.CollectedPots(), std::vector<int64_t>{ 20 });
    // Fold out; the next hand moves the button and the small blind with it.
    EXPECT_TRUE(table.Act("bob", t::RequestKind::Raise, 10));
    EXPECT_TRUE(table.Act("ann", t::RequestKind::Fold));
    EXPECT_FALSE(table.dealer.InHand());
    EXPECT_EQ(table.Stack(0), 990);
    EXPECT_EQ(table.Stack(1), 1010);
    const size_t mark = table.log.size();
    table.Step(1000);
    EXPECT_EQ(table.dealer.Button(), 1);
    const auto next = table.Of(gameserver::DealerEventType::ActionTaken, mark);
    ASSERT_GE(next.size(), 2u);
    EXPECT_EQ(next[0].seat, 1);
    EXPECT_EQ(next[0].action, gameserver::ActionKind::SmallBlind);
    EXPECT_EQ(table.dealer.HandNumber(), 2);
}

TEST(DealerTable, HoleCardsGoOutOnePerSeatAndTheBoardByStreet)
{
    namespace t = tabledealertests;
    t::Table table(t::Rules(6, 5, 10));
    table.SitEach({ "ann", "bob", "cat" }, 1000);
    table.Step(0);
    const auto holes = table.Of(gameserver::DealerEventType::HoleCards);
    ASSERT_EQ(holes.size(), 3u);
    for (const auto& h : holes)
        EXPECT_EQ(h.cards.size(), 2u);
    EXPECT_TRUE(table.Of(gameserver::DealerEventType::BoardDealt).empty());
    // Button 0, blinds 1 and 2: seat 0 first, then round to the big blind's option.
    EXPECT_EQ(table.LastTurn()->seat, 0);
    table.Act("ann", t::RequestKind::Call);
    table.Act("bob", t::RequestKind::Call);
    EXPECT_TRUE(table.Of(gameserver::DealerEventType::BoardDealt).empty());
    table.Act("cat", t::RequestKind::Check);
    auto boards = table.Of(gameserver::DealerEventType::BoardDealt);
    ASSERT_EQ(boards.size(), 1u);
    EXPECT_EQ(boards[0].cards.size(), 3u);
    // The small blind is first after the flop.
    EXPECT_EQ(table.LastTurn()->seat, 1);
    for (const char* name : { "bob", "cat", "ann" })
        table.Act(name, t::RequestKind::Check);
    boards = table.Of(gameserver::DealerEventType::BoardDealt);
    ASSERT_EQ(boards.size(), 2u);
    EXPECT_EQ(boards[1].cards.size(), 4u);
}

TEST(DealerTable, ARaiseUnderTheMinimumIsRefusedUnlessAllIn)
{
    namespace t = tabledealertests;
    t::Table table(t::Rules(6, 5, 10));
    table.SitEach({ "ann", "bob", "cat" }, 1000);
    table.Sit("dan", 12);
    table.Step(0);
    // Button 0, blinds 1 and 2; seat 3 first with 12 chips.
    ASSERT_EQ(table.LastTurn()->seat, 3);
    EXPECT_TRUE(table.Act("dan", t::RequestKind::Raise, 12));   // all in: 2 over the blind
    EXPECT_EQ(table.Of(gameserver::DealerEventType::ActionTaken).back().action, gameserver::ActionKind::AllIn);
    ASSERT_EQ(table.LastTurn()->seat, 0);
    EXPECT_EQ(table.LastTurn()->options.raiseMin, 22);
    EXPECT_FALSE(table.Act("ann", t::RequestKind::Raise, 21));
    EXPECT_FALSE(table.Act("ann", t::RequestKind::Raise, -5));
    EXPECT_EQ(table.Of(gameserver::DealerEventType::ActionRefused).size(), 2u);
    EXPECT_TRUE(table.Act("ann", t::RequestKind::Raise, 22));
}

TEST(DealerTable, AShortAllInDoesNotReopenTheBetting)
{
    namespace t = tabledealertests;
    t::Table table(t::Rules(6, 5, 10));
    table.Sit("ann", 1000);
    table.Sit("bob", 145);
    table.Sit("cat", 1000);
    table.Step(0);
    ASSERT_EQ(table.LastTurn()->seat, 0);
    EXPECT_TRUE(table.Act("ann", t::RequestKind::Raise, 100));          // to 100: a raise of 90
    EXPECT_TRUE(table.Act("bob", t::RequestKind::AllIn));               // to 145: 45 more, short
    EXPECT_TRUE(table.Act("cat", t::RequestKind::Call));
    ASSERT_EQ(table.LastTurn()->seat, 0);
    EXPECT_FALSE(table.LastTurn()->options.canRaise);
    EXPECT_EQ(table.LastTurn()->options.toCall, 45);
    EXPECT_FALSE(table.Act("ann", t::RequestKind::Raise, 200));
    EXPECT_FALSE(table.Act("ann", t::RequestKind::AllIn));
    EXPECT_TRUE(table.Act("ann", t::RequestKind::Call));
    EXPECT_EQ(table.dealer.CurrentStreet(), gameserver::Street::Flop);
}

TEST(DealerTable, AllInsMakeSidePotsAndEachGoesToItsBestHand)
{
    namespace t = tabledealertests;
    t::Table table(t::Rules(6, 5, 10));
    // Stacks 100, 300, 600, 1,000; button 0, blinds 1 and 2, seat 3 first.
    table.Sit("s100", 100);
    table.Sit("s300", 300);
    table.Sit("s600", 600);
    table.Sit("s1000", 1000);
    // Dealt from seat 1 round: seat 1 KK, seat 2 45, seat 3 QQ, seat 0 AA; the board plays no
    // straight or flush. Ranked 100 > 300 > 1,000 > 600.
    table.dealer.StackNextDeck(t::Cards("Kc 4d Qc Ac Kd 5h Qd Ad 2c 7d 9h Js 3s"));
    table.Step(0);
    for (const char* name : { "s1000", "s100", "s300", "s600" })
        EXPECT_TRUE(table.Act(name, t::RequestKind::AllIn)) << name;
    EXPECT_FALSE(table.dealer.InHand());
    ASSERT_EQ(table.records.size(), 1u);
    const gameserver::HandRecord& r = table.records[0];
    EXPECT_EQ(r.pots, (std::vector<int64_t>{ 400, 600, 600 }));
    EXPECT_EQ(r.returnedSeat, 3);
    EXPECT_EQ(r.returned, 400);
    EXPECT_EQ(r.board.size(), 5u);
    EXPECT_EQ(r.stacksAfter, (std::vector<int64_t>{ 400, 600, 0, 1000, 0, 0 }));
    const auto returned = table.Of(gameserver::DealerEventType::BetReturned);
    ASSERT_EQ(returned.size(), 1u);
    EXPECT_EQ(returned[0].amount, 400);
    EXPECT_EQ(table.Of(gameserver::DealerEventType::HandShown).size(), 4u);
    // The uncalled 400 goes back as the first round closes, before the board is dealt, not
    // with the payout: the player holds those chips while the board runs out.
    EXPECT_EQ(returned[0].street, gameserver::Street::Preflop);
    EXPECT_EQ(returned[0].stack, 400);
    const auto at = [&](gameserver::DealerEventType type) {
        for (size_t i = 0; i < table.log.size(); ++i)
            if (table.log[i].type == type)
                return i;
        return table.log.size();
    };
    EXPECT_LT(at(gameserver::DealerEventType::BetReturned), at(gameserver::DealerEventType::BoardDealt));
    const auto collected = table.Of(gameserver::DealerEventType::PotsCollected);
    ASSERT_FALSE(collected.empty());
    EXPECT_EQ(collected[0].pots, (std::vector<int64_t>{ 400, 600, 600 })) << "the pots never held the returned chips";
}

// With a showdown pause the pots of a hand shown down stay collected on the table for the
// pause before anything is paid, and a hand whose players are all in deals one street a pause;
// a hand won by a fold is paid at once.
TEST(DealerTable, TheShowdownPauseKeepsThePotsOnTheTableBeforeThePayout)
{
    namespace t = tabledealertests;
    using gameserver::DealerEventType;
    constexpr int64_t kPause = 2000;
    gameserver::TableRules rules = t::Rules(6, 5, 10);
    rules.showdownPauseMs = kPause;
    t::Table table(rules);
    table.Sit("s100", 100);
    table.Sit("s300", 300);
    table.Sit("s600", 600);
    table.Sit("s1000", 1000);
    table.dealer.StackNextDeck(t::Cards("Kc 4d Qc Ac Kd 5h Qd Ad 2c 7d 9h Js 3s"));
    table.Step(0);
    for (const char* name : { "s1000", "s100", "s300", "s600" })
        EXPECT_TRUE(table.Act(name, t::RequestKind::AllIn)) << name;
    // All in before the flop: the flop comes with the bets' collection, then a street a pause.
    const struct
    {
        size_t board;
        size_t collections;
        bool paid;
    } steps[] = { { 3, 1, false }, { 4, 2, false }, { 5, 3, false }, { 5, 4, false }, { 5, 4, true } };
    for (const auto& step : steps)
    {
        SCOPED_TRACE("board " + std::to_string(step.board) + ", collection " + std::to_string(step.collections));
        EXPECT_EQ(table.dealer.Board().size(), step.board);
        EXPECT_EQ(table.Of(DealerEventType::PotsCollected).size(), step.collections);
        EXPECT_EQ(table.Of(DealerEventType::PotWon).empty(), !step.paid);
        EXPECT_EQ(table.dealer.InHand(), !step.paid);
        table.Step(kPause - 1);
        EXPECT_EQ(table.Of(DealerEventType::PotsCollected).size(), step.collections) << "nothing before the pause is over";
        table.Step(1);
    }
    ASSERT_EQ(table.records.size(), 1u);
    EXPECT_EQ(table.records[0].pots, (std::vector<int64_t>{ 400, 600, 600 }));
    EXPECT_EQ(table.Of(DealerEventType::PotsCollected).back().pots, (std::vector<int64_t>{ 400, 600, 600 }));
    EXPECT_EQ(table.Of(DealerEventType::HandShown).size(), 4u);

    // A hand that ends with a fold pays at once.
    const size_t mark = table.log.size();
    table.Step(rules.handPauseMs);
    ASSERT_TRUE(table.dealer.InHand());
    const int turn = table.dealer.TurnSeat();
    ASSERT_GE(turn, 0);
    const std::string first = table.dealer.Seats()[size_t(turn)].name;
    EXPECT_TRUE(table.Act(first, t::RequestKind::Fold));
    while (table.dealer.InHand() && table.dealer.TurnSeat() >= 0 && table.Of(DealerEventType::PotWon, mark).empty())
        EXPECT_TRUE(table.Act(table.dealer.Seats()[size_t(table.dealer.TurnSeat())].name, t::RequestKind::Fold));
    EXPECT_FALSE(table.Of(DealerEventType::PotWon, mark).empty()) << "paid with the last fold";
}

TEST(DealerTable, ASplitPotsOddChipGoesToTheFirstWinnerLeftOfTheButton)
{
    namespace t = tabledealertests;
    t::Table table(t::Rules(6, 1, 2));
    table.SitEach({ "ann", "bob", "cat" }, 1000);
    // Seat 1 5c 6d, seat 2 2h 4d, seat 0 2c 3d; the board is broadway for both.
    table.dealer.StackNextDeck(t::Cards("5c 2h 2c 6d 4d 3d Tc Jd Qh Ks As"));
    table.Step(0);
    EXPECT_TRUE(table.Act("ann", t::RequestKind::Raise, 150));
    EXPECT_TRUE(table.Act("bob", t::RequestKind::Fold));
    EXPECT_TRUE(table.Act("cat", t::RequestKind::Call));
    while (table.dealer.InHand())
        ASSERT_TRUE(table.Act(table.dealer.Seats()[size_t(table.dealer.TurnSeat())].name, t::RequestKind::Check));
    ASSERT_EQ(table.records.size(), 1u);
    EXPECT_EQ(table.records[0].pots, std::vector<int64_t>{ 301 });
    const auto won = table.Of(gameserver::DealerEventType::PotWon);
    ASSERT_EQ(won.size(), 2u);
    EXPECT_EQ(won[0].seat, 2);
    EXPECT_EQ(won[0].amount, 151);
    EXPECT_EQ(won[1].seat, 0);
    EXPECT_EQ(won[1].amount, 150);
    EXPECT_EQ(won[0].category, gameserver::kStraight);
}

TEST(DealerTable, ATimeOutChecksThenFoldsAndTwoInARowSitOut)
{
    namespace t = tabledealertests;
    t::Table table(t::Rules(6, 5, 10));
    table.SitEach({ "ann", "bob", "cat" }, 1000);
    table.Step(0);
    table.Act("ann", t::RequestKind::Call);
    table.Act("bob", t::RequestKind::Call);
    // cat's option is free: the time-out checks.
    table.Step(29999);
    EXPECT_EQ(table.dealer.TurnSeat(), 2);
    table.Step(1);
    auto acts = table.Of(gameserver::DealerEventType::ActionTaken);
    EXPECT_EQ(acts.back().action, gameserver::ActionKind::Check);
    EXPECT_TRUE(acts.back().timedOut);
    ASSERT_EQ(table.dealer.CurrentStreet(), gameserver::Street::Flop);
    // Facing a bet it folds, and that second time-out in a row sits cat out.
    EXPECT_TRUE(table.Act("bob", t::RequestKind::Raise, 10));
    table.Step(30000);
    acts = table.Of(gameserver::DealerEventType::ActionTaken);
    EXPECT_EQ(acts.back().seat, 2);
    EXPECT_EQ(acts.back().action, gameserver::ActionKind::Fold);
    EXPECT_TRUE(acts.back().timedOut);
    ASSERT_EQ(table.Of(gameserver::DealerEventType::SatOut).size(), 1u);
    EXPECT_TRUE(table.dealer.Seats()[2].sittingOut);
    table.Act("ann", t::RequestKind::Fold);
    ASSERT_FALSE(table.dealer.InHand());
    // The next hand deals only the two still sitting in.
    const size_t mark = table.log.size();
    table.Step(1000);
    EXPECT_EQ(table.Of(gameserver::DealerEventType::HoleCards, mark).size(), 2u);
    // A time-out's flag is in the record.
    ASSERT_EQ(table.records.size(), 1u);
    int flagged = 0;
    for (const auto& a : table.records[0].actions)
        flagged += a.timedOut ? 1 : 0;
    EXPECT_EQ(flagged, 2);
    table.dealer.SitBack("cat");
    EXPECT_FALSE(table.dealer.Seats()[2].sittingOut);
}

TEST(DealerTable, ALeaverFoldsAtHisTurnAndHisStackGoesBackAfterTheHand)
{
    namespace t = tabledealertests;
    struct Case
    {
        const char* name;
        bool onTurn;
        bool sitsBack; // calls the stand-up off before the next deal
        bool inPause;  // ... in the pause after the hand rather than in it
    };
    const Case cases[] = { { "leaves while another acts", false, false, false },
                           { "leaves on his turn", true, false, false },
                           { "leaves on his turn and sits back in the hand", true, true, false },
                           { "leaves on his turn and sits back in the pause after the hand", true, true, true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        t::Table table(t::Rules(6, 5, 10));
        table.SitEach({ "ann", "bob", "cat" }, 1000);
        table.Step(0);
        ASSERT_EQ(table.dealer.TurnSeat(), 0);
        if (c.onTurn)
            table.Leave("ann");
        else
        {
            table.Leave("bob");
            table.Act("ann", t::RequestKind::Call);
        }
        // bob (or ann) folded without a turn of his own; the hand goes on.
        const char* leaver = c.onTurn ? "ann" : "bob";
        const int seat = c.onTurn ? 0 : 1;
        const auto acts = table.Of(gameserver::DealerEventType::ActionTaken);
        bool folded = false;
        for (const auto& a : acts)
            folded = folded || (a.seat == seat && a.action == gameserver::ActionKind::Fold);
        EXPECT_TRUE(folded);
        EXPECT_TRUE(table.Of(gameserver::DealerEventType::StoodUp).empty());
        const auto sitBack = [&] {
            table.dealer.SitBack(leaver);
            table.Pump();
            EXPECT_EQ(table.Of(gameserver::DealerEventType::SatBack).size(), 1u);
        };
        if (c.sitsBack && !c.inPause)
            sitBack();
        while (table.dealer.InHand())
        {
            const std::string& name = table.dealer.Seats()[size_t(table.dealer.TurnSeat())].name;
            ASSERT_TRUE(table.Act(name, t::RequestKind::Call));
        }
        // The seat is kept through the pause after the hand.
        table.Step(table.dealer.Rules().handPauseMs - 1);
        EXPECT_TRUE(table.Of(gameserver::DealerEventType::StoodUp).empty());
        EXPECT_EQ(table.dealer.SeatOf(leaver), seat);
        if (c.sitsBack && c.inPause)
            sitBack();
        if (c.sitsBack)
        {
            // He kept his seat (his fold stands) and is dealt into the next hand.
            EXPECT_TRUE(table.Of(gameserver::DealerEventType::StoodUp).empty());
            ASSERT_EQ(table.dealer.SeatOf(leaver), seat);
            const size_t mark = table.log.size();
            table.Step(1);
            EXPECT_EQ(table.Of(gameserver::DealerEventType::HoleCards, mark).size(), 3u);
            continue;
        }
        table.Step(1);
        const auto up = table.Of(gameserver::DealerEventType::StoodUp);
        ASSERT_EQ(up.size(), 1u);
        EXPECT_EQ(up[0].name, leaver);
        EXPECT_EQ(up[0].amount, c.onTurn ? 1000 : 995);
        EXPECT_EQ(table.dealer.SeatOf(leaver), -1);
    }
}

TEST(DealerTable, SitDownRefusesBadAmountsTwiceSeatedAndAFullTable)
{
    namespace t = tabledealertests;
    gameserver::TableRules rules = t::Rules(2, 5, 10);
    rules.minBuyIn = 100;
    rules.maxBuyIn = 1000;
    t::Table table(rules);
    struct Case
    {
        const char* name;
        int64_t stack;
        int seat;
    };
    const Case cases[] = {
        { "ann", -500, -1 }, { "ann", 0, -1 }, { "ann", 99, -1 }, { "ann", 1001, -1 },
        { "", 500, -1 }, { "ann", 500, 0 }, { "ann", 500, -1 }, { "bob", 100, 1 }, { "cat", 500, -1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.stack));
        EXPECT_EQ(table.Sit(c.name, c.stack), c.seat);
    }
    EXPECT_EQ(table.in, 600);
}

TEST(DealerTable, OneSeedDealsTheSameDeckTwice)
{
    namespace t = tabledealertests;
    auto firstDeck = [](uint64_t seed) {
        gameserver::TableRules rules = t::Rules(6, 5, 10);
        rules.seed = seed;
        t::Table table(rules);
        table.Sit("ann", 1000);
        table.Sit("bob", 1000);
        table.Step(0);
        table.Act("ann", t::RequestKind::Fold);
        EXPECT_EQ(table.records.size(), 1u);
        return table.records.empty() ? std::vector<gameserver::Card>() : table.records[0].deck;
    };
    const std::vector<gameserver::Card> a = firstDeck(7);
    EXPECT_EQ(a.size(), 52u);
    EXPECT_EQ(a, firstDeck(7));
    EXPECT_NE(a, firstDeck(8));
}

TEST(DealerTable, BotsPlayHandsToTheEndAndKeepEveryChip)
{
    namespace t = tabledealertests;
    struct Case
    {
        gameserver::TableKind kind;
        int64_t botDelay;
    };
    const Case cases[] = { { gameserver::TableKind::Holdem, 0 }, { gameserver::TableKind::Holdem, 700 }, { gameserver::TableKind::ThreeCard, 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.kind));
        gameserver::TableRules rules = t::Rules(6, 5, 10);
        rules.kind = c.kind;
        rules.ante = 10;
        rules.botDelayMs = c.botDelay;
        rules.seed = 99;
        t::Table table(rules);
        for (int i = 0; i < 6; ++i)
            ASSERT_EQ(table.Sit("bot" + std::to_string(i), 300 + 100 * i, true), i);
        for (int step = 0; step < 3000 && table.records.size() < 40; ++step)
        {
            table.Step(c.botDelay + 1000);
            // Busted bots buy back in between hands.
            for (int i = 0; i < 6; ++i)
                if (!table.dealer.InHand() && table.Stack(i) == 0 && table.dealer.TopUp("bot" + std::to_string(i), 300))
                    table.in += 300;
        }
        ASSERT_GE(table.records.size(), 40u);
        EXPECT_TRUE(table.Of(gameserver::DealerEventType::ActionRefused).empty());
        for (size_t i = 0; i < table.records.size(); ++i)
            EXPECT_EQ(table.records[i].handNumber, int(i) + 1);
        EXPECT_EQ(table.Of(gameserver::DealerEventType::HandStarted).size(), table.Of(gameserver::DealerEventType::HandEnded).size() + (table.dealer.InHand() ? 1 : 0));
        EXPECT_EQ(table.dealer.ChipsOnTable(), table.in - table.out);
    }
}

TEST(DealerTable, ThreeCardHandsAnteDealTwoThenTheThirdAndSplitEqualRanks)
{
    namespace t = tabledealertests;
    gameserver::TableRules rules = t::Rules(6, 0, 0);
    rules.kind = gameserver::TableKind::ThreeCard;
    rules.ante = 10;
    t::Table table(rules);
    table.Sit("ann", 500);
    table.Sit("bob", 500);
    table.Sit("cat", 500);
    // From seat 1 round: bob 4c 6d + Kh (20 points, 10); cat 2c 2d + 2h (6); ann 3c 7d + Ks (10).
    table.dealer.StackNextDeck(t::Cards("4c 2c 3c 6d 2d 7d Kh 2h Ks"));
    table.Step(0);
    const auto antes = table.Of(gameserver::DealerEventType::ActionTaken);
    ASSERT_EQ(antes.size(), 3u);
    for (const auto& a : antes)
    {
        EXPECT_EQ(a.action, gameserver::ActionKind::Ante);
        EXPECT_EQ(a.amount, 10);
    }
    for (const auto& h : table.Of(gameserver::DealerEventType::HoleCards))
        EXPECT_EQ(h.cards.size(), 2u);
    EXPECT_EQ(table.LastTurn()->seat, 1);
    EXPECT_TRUE(table.LastTurn()->options.canCheck);
    EXPECT_EQ(table.LastTurn()->options.raiseMin, 10);
    for (const char* name : { "bob", "cat", "ann" })
        EXPECT_TRUE(table.Act(name, t::RequestKind::Check));
    const auto third = table.Of(gameserver::DealerEventType::HoleCards);
    ASSERT_EQ(third.size(), 6u);
    EXPECT_EQ(third.back().cards.size(), 3u);
    for (const char* name : { "bob", "cat", "ann" })
        EXPECT_TRUE(table.Act(name, t::RequestKind::Check));
    ASSERT_EQ(table.records.size(), 1u);
    const auto won = table.Of(gameserver::DealerEventType::PotWon);
    ASSERT_EQ(won.size(), 2u);
    // 30 split: bob is first after the button.
    EXPECT_EQ(won[0].seat, 1);
    EXPECT_EQ(won[0].amount, 15);
    EXPECT_EQ(won[0].category, 10);
    EXPECT_EQ(won[1].seat, 0);
    EXPECT_EQ(won[1].amount, 15);
}

// A table that deals no hand stays between hands however far its clock runs: its bots sit,
// its seats top up, and no blind is posted. Without the switch the first hand is due at once
// (no pause came before it), so that only the clock's first step decided who was dealt in.
TEST(DealerTable, ATableThatDealsNoHandKeepsItsSeatsBetweenHands)
{
    namespace t = tabledealertests;
    for (const bool deals : { true, false })
    {
        SCOPED_TRACE(deals);
        gameserver::TableRules rules = t::Rules(6, 50, 100);
        rules.handPauseMs = 600000;
        rules.dealsHands = deals;
        t::Table table(rules);
        table.Sit("bot1", 7000, true);
        table.Sit("bot2", 7000, true);
        table.Sit("ann", 3000);
        table.Step(100);
        EXPECT_EQ(table.Of(gameserver::DealerEventType::HandStarted).empty(), !deals);
        EXPECT_EQ(table.dealer.InHand(), deals);
        if (deals)
            continue;
        EXPECT_EQ(table.Stack(2), 3000) << "no blind posted";
        EXPECT_TRUE(table.dealer.TopUp("ann", 2000));
        table.in += 2000; // the chips the top-up brought
        EXPECT_EQ(table.Stack(2), 5000);
        table.Step(24 * 3600 * 1000);
        EXPECT_TRUE(table.Of(gameserver::DealerEventType::HandStarted).empty());
        EXPECT_TRUE(table.records.empty());
    }
}

// A table that deals no hand of itself deals those it is told to, one at each due time: the
// first at the next step, the next no sooner than the pause after the first; then none however
// far its clock runs, until it is told again.
TEST(DealerTable, ATableThatDealsNoHandDealsTheHandsItIsToldWhenEachIsDue)
{
    namespace t = tabledealertests;
    gameserver::TableRules rules = t::Rules(6, 50, 100);
    rules.dealsHands = false;
    t::Table table(rules);
    table.SitEach({ "ann", "bob", "cat" }, 5000);
    // Each hand played to its end: every turn checked or called.
    const auto playOut = [&](size_t hands) {
        for (int i = 0; i < 1000 && table.records.size() < hands; ++i)
        {
            if (table.dealer.TurnSeat() >= 0)
            {
                const std::string name = table.dealer.Seats()[size_t(table.dealer.TurnSeat())].name;
                const gameserver::ActionOptions options = table.dealer.OptionsFor(table.dealer.TurnSeat());
                table.Act(name, options.canCheck ? t::RequestKind::Check : t::RequestKind::Call);
            }
            else
                table.Step(10);
        }
        return table.records.size() == hands;
    };
    table.Step(24 * 3600 * 1000);
    EXPECT_FALSE(table.dealer.InHand()) << "told nothing, it deals nothing";

    table.dealer.DealHands(2);
    table.Step(100);
    ASSERT_TRUE(table.dealer.InHand()) << "the first hand is due at once";
    ASSERT_TRUE(playOut(1));
    EXPECT_FALSE(table.dealer.InHand());
    table.Step(rules.handPauseMs - 1);
    EXPECT_FALSE(table.dealer.InHand()) << "the second waits for the pause after the first";
    table.Step(1);
    ASSERT_TRUE(table.dealer.InHand());
    ASSERT_TRUE(playOut(2));
    table.Step(24 * 3600 * 1000);
    EXPECT_FALSE(table.dealer.InHand()) << "two hands told, two dealt";
    EXPECT_EQ(table.Of(gameserver::DealerEventType::HandStarted).size(), 2u);

    // Told again long after the pause: the next step deals it.
    table.dealer.DealHands(1);
    table.Step(100);
    EXPECT_TRUE(table.dealer.InHand());
    EXPECT_EQ(table.dealer.HandNumber(), 3);
}
