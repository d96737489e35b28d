// The bots' decisions: legal in every betting situation (short stacks, closed betting, a single
// legal raise), reproducible from the generator's state, and varied over play: a table of bots
// folds, checks, calls, bets and raises by several sizes and goes all in, with side pots.
#include "Tools/GameServer/Dealer/BotPolicy.h"

#include "Tools/GameServer/Dealer/TableDealer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <set>
#include <string>

namespace botpolicytests
{
using gameserver::BettingState;
using gameserver::BotPolicy;
using gameserver::BotView;
using gameserver::HoldemRules;

struct Spot
{
    const char* name;
    BettingState state;
    int64_t stack;
    int64_t bet;
    bool reopened;
    int64_t pot;
    int boardCards; // 0, 3, 4 or 5 of the fixed board
};

BotView ViewOf(const Spot& spot, const std::vector<gameserver::Card>& hole)
{
    static const std::vector<gameserver::Card> kBoard = { gameserver::MakeCard(12, 0), gameserver::MakeCard(7, 1), gameserver::MakeCard(3, 2),
                                                          gameserver::MakeCard(10, 3), gameserver::MakeCard(0, 0) };
    BotView view;
    view.hole = hole;
    view.board.assign(kBoard.begin(), kBoard.begin() + spot.boardCards);
    view.options = HoldemRules::Options(spot.state, spot.stack, spot.bet, spot.reopened);
    view.pot = spot.pot;
    view.stack = spot.stack;
    return view;
}
} // namespace botpolicytests

TEST(DealerBots, EveryDecisionIsLegalWhateverTheSpotAndTheCards)
{
    namespace t = botpolicytests;
    // currentBet, lastRaise, minimumBet, fullRaises; stack, bet, reopened, pot, board.
    const t::Spot spots[] = {
        { "unopened, a free check", { 0, 0, 10, 0 }, 1000, 0, true, 15, 3 },
        { "facing the big blind", { 10, 10, 10, 0 }, 1000, 0, true, 15, 0 },
        { "facing a raise bigger than the stack", { 400, 390, 10, 1 }, 120, 0, true, 600, 4 },
        { "the call is the whole stack exactly", { 200, 190, 10, 1 }, 200, 0, true, 300, 5 },
        { "one chip more than the call: only all in raises", { 200, 190, 10, 1 }, 201, 0, true, 300, 3 },
        { "a short all-in did not reopen the betting", { 150, 100, 10, 2 }, 900, 100, false, 420, 4 },
        { "the big blind's option", { 10, 10, 10, 0 }, 500, 10, true, 20, 0 },
        { "a huge pot and a tiny stack", { 0, 0, 10, 0 }, 3, 0, true, 5000, 5 },
    };
    const std::vector<std::vector<gameserver::Card>> hands = {
        { gameserver::MakeCard(12, 1), gameserver::MakeCard(12, 2) }, // aces
        { gameserver::MakeCard(5, 0), gameserver::MakeCard(0, 3) },   // seven-two
        { gameserver::MakeCard(11, 3), gameserver::MakeCard(10, 3) }, // suited connectors
        { gameserver::MakeCard(7, 2), gameserver::MakeCard(7, 3) },   // a set on the board
    };
    std::mt19937_64 generator(5);
    for (const t::Spot& spot : spots)
    {
        SCOPED_TRACE(spot.name);
        for (const auto& hole : hands)
        {
            for (int draw = 0; draw < 50; ++draw)
            {
                const gameserver::BotView view = t::ViewOf(spot, hole);
                const gameserver::ActionRequest request = gameserver::BotPolicy::Decide(view, generator);
                const gameserver::ActionVerdict verdict = gameserver::HoldemRules::Judge(spot.state, spot.stack, spot.bet, spot.reopened, request);
                ASSERT_TRUE(verdict.legal) << "request " << int(request.kind) << " of " << request.amount;
                if (view.options.canCheck)
                {
                    EXPECT_NE(request.kind, gameserver::RequestKind::Fold) << "a free check is never folded";
                }
            }
        }
    }
}

TEST(DealerBots, TheSameGeneratorStateGivesTheSameDecisions)
{
    namespace t = botpolicytests;
    const t::Spot spot{ "facing a bet", { 40, 40, 10, 1 }, 1000, 0, true, 100, 3 };
    const std::vector<gameserver::Card> hole = { gameserver::MakeCard(9, 1), gameserver::MakeCard(8, 1) };
    std::mt19937_64 a(21), b(21);
    for (int i = 0; i < 200; ++i)
    {
        const gameserver::ActionRequest x = gameserver::BotPolicy::Decide(t::ViewOf(spot, hole), a);
        const gameserver::ActionRequest y = gameserver::BotPolicy::Decide(t::ViewOf(spot, hole), b);
        ASSERT_EQ(int(x.kind), int(y.kind)) << i;
        ASSERT_EQ(x.amount, y.amount) << i;
    }
}

// Six bots play 150 hands: every action kind shows, bets and raises come in at least four
// sizes relative to the pot, some hands end in side pots, every chip is kept, and the same seed
// plays the same hands again.
TEST(DealerBots, ATableOfBotsShowsEveryActionAndSidePots)
{
    auto play = [](uint64_t seed) {
        gameserver::TableRules rules;
        rules.seats = 6;
        rules.minBuyIn = 1;
        rules.maxBuyIn = 100000;
        rules.botDelayMs = 300;
        rules.handPauseMs = 1000;
        rules.seed = seed;
        gameserver::TableDealer dealer(rules);
        int64_t now = 0, in = 0, out = 0;
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(dealer.Sit("bot" + std::to_string(i), 400 + 200 * i, true, now), i); // its Seated event counts the chips in
        std::vector<gameserver::HandRecord> records;
        std::vector<gameserver::DealerEvent> actions;
        for (int step = 0; step < 200000 && records.size() < 150; ++step)
        {
            now += 300;
            dealer.Advance(now);
            for (gameserver::DealerEvent& e : dealer.TakeEvents())
            {
                in += e.type == gameserver::DealerEventType::Seated ? e.amount : 0;
                out += e.type == gameserver::DealerEventType::StoodUp ? e.amount : 0;
                EXPECT_NE(e.type, gameserver::DealerEventType::ActionRefused);
                if (e.type == gameserver::DealerEventType::ActionTaken)
                    actions.push_back(e);
            }
            for (gameserver::HandRecord& r : dealer.TakeRecords())
                records.push_back(std::move(r));
            // Busted bots buy back in between hands, as the house has them do.
            for (int i = 0; i < 6; ++i)
                if (!dealer.InHand() && dealer.Seats()[size_t(i)].stack == 0 && dealer.TopUp("bot" + std::to_string(i), 600))
                    in += 600;
            EXPECT_EQ(dealer.ChipsOnTable(), in - out);
        }
        return std::make_pair(records, actions);
    };
    const auto [records, actions] = play(3);
    ASSERT_GE(records.size(), 150u);
    std::set<int> kinds;
    std::set<int64_t> sizes; // a bet or raise's chips as a share of the pot before it, in tenths
    int sidePots = 0;
    for (const gameserver::DealerEvent& e : actions)
        kinds.insert(int(e.action));
    for (const gameserver::HandRecord& r : records)
    {
        sidePots += r.pots.size() > 1 ? 1 : 0;
        int64_t pot = 0;
        for (const gameserver::HandAction& a : r.actions)
        {
            if ((a.action == gameserver::ActionKind::Bet || a.action == gameserver::ActionKind::Raise) && pot > 0)
                sizes.insert(a.amount * 10 / pot);
            pot += a.amount;
        }
    }
    for (gameserver::ActionKind kind : { gameserver::ActionKind::Fold, gameserver::ActionKind::Check, gameserver::ActionKind::Call, gameserver::ActionKind::Bet,
                                         gameserver::ActionKind::Raise, gameserver::ActionKind::AllIn })
        EXPECT_TRUE(kinds.count(int(kind))) << "no action of kind " << int(kind);
    EXPECT_GE(sizes.size(), 4u) << "the raises come in one or two sizes";
    EXPECT_GT(sidePots, 0) << "no hand made a side pot";

    const auto [again, againActions] = play(3);
    ASSERT_EQ(again.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i)
    {
        ASSERT_EQ(again[i].actions.size(), records[i].actions.size()) << "hand " << i + 1;
        EXPECT_EQ(again[i].pots, records[i].pots) << "hand " << i + 1;
    }
}
