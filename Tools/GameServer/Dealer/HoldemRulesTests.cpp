/*
 * Pins down how a request is judged against a betting round and how the verdict then changes that
 * round. The first test runs a table of independent cases through Judge, each with its own state,
 * stack and chips already bet. The second carries one state through Judge, Apply and Options in
 * that order, because the options at the end depend on what Apply left in the state.
 */
#include "Tools/GameServer/Dealer/HoldemRules.h"

#include <gtest/gtest.h>

TEST(DealerHoldemRules, JudgesRequestsAgainstTheRound)
{
    using gameserver::ActionKind;
    using gameserver::RequestKind;
    struct Case
    {
        const char* name;
        gameserver::BettingState state;
        // Chips still behind, not counting bet, so a request cannot put in more than this: with
        // 100 left, a raise of 101 is refused.
        int64_t stack;
        // What the seat already has in this round. It lowers the price of a call: 100 in against a
        // current bet of 140 leaves 40 to pay.
        int64_t bet;
        bool reopened;
        gameserver::ActionRequest request;
        bool legal;
        ActionKind kind;
        // Chips the action adds. From nothing, against a bet of 10 and a last raise of 10, the
        // smallest raise adds 10 + 10 = 20.
        int64_t amount;
        bool fullRaise;
    };
    // Blinds 5/10 unless said otherwise: { currentBet, lastRaise, minimumBet, fullRaises }.
    const gameserver::BettingState preflop { 10, 10, 10, 0 };
    const Case cases[] = {
        { "check facing a bet", preflop, 1000, 0, true, { RequestKind::Check, 0 }, false, ActionKind::Fold, 0, false },
        { "call", preflop, 1000, 0, true, { RequestKind::Call, 0 }, true, ActionKind::Call, 10, false },
        { "the big blind checks", preflop, 1000, 10, true, { RequestKind::Call, 0 }, true, ActionKind::Check, 0, false },
        { "minimum raise", preflop, 1000, 0, true, { RequestKind::Raise, 20 }, true, ActionKind::Raise, 20, true },
        { "under the minimum", preflop, 1000, 0, true, { RequestKind::Raise, 19 }, false, ActionKind::Fold, 0, false },
        { "under the minimum but all in", preflop, 15, 0, true, { RequestKind::Raise, 15 }, true, ActionKind::AllIn, 15, false },
        { "less than the call", preflop, 1000, 0, true, { RequestKind::Raise, 5 }, false, ActionKind::Fold, 0, false },
        { "short all-in call", preflop, 7, 0, true, { RequestKind::AllIn, 0 }, true, ActionKind::AllIn, 7, false },
        { "more than the stack", preflop, 100, 0, true, { RequestKind::Raise, 101 }, false, ActionKind::Fold, 0, false },
        { "negative amount", preflop, 100, 0, true, { RequestKind::Raise, -50 }, false, ActionKind::Fold, 0, false },
        // After a raise to 40 (a raise of 30) the next must add at least 30 more.
        { "re-raise under the last raise", { 40, 30, 10, 1 }, 1000, 0, true, { RequestKind::Raise, 60 }, false, ActionKind::Fold, 0, false },
        { "re-raise at the last raise", { 40, 30, 10, 1 }, 1000, 0, true, { RequestKind::Raise, 70 }, true, ActionKind::Raise, 70, true },
        // A short all-in did not reopen the betting for a seat that already acted.
        { "not reopened: no raise", { 140, 100, 10, 1 }, 1000, 100, false, { RequestKind::Raise, 200 }, false, ActionKind::Fold, 0, false },
        { "not reopened: all in refused", { 140, 100, 10, 1 }, 1000, 100, false, { RequestKind::AllIn, 0 }, false, ActionKind::Fold, 0, false },
        { "not reopened: call", { 140, 100, 10, 1 }, 1000, 100, false, { RequestKind::Call, 0 }, true, ActionKind::Call, 40, false },
        // Postflop the first bet is at least the big blind.
        { "bet under the blind", { 0, 0, 10, 0 }, 1000, 0, true, { RequestKind::Raise, 9 }, false, ActionKind::Fold, 0, false },
        { "bet", { 0, 0, 10, 0 }, 1000, 0, true, { RequestKind::Raise, 10 }, true, ActionKind::Bet, 10, true },
        { "fold", { 0, 0, 10, 0 }, 1000, 0, true, { RequestKind::Fold, 0 }, true, ActionKind::Fold, 0, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const gameserver::ActionVerdict v = gameserver::HoldemRules::Judge(c.state, c.stack, c.bet, c.reopened, c.request);
        EXPECT_EQ(v.legal, c.legal);
        // For a refused request the refusal is the whole result; kind, amount and fullRaise in
        // those rows are fillers that nothing compares.
        if (!c.legal)
            continue;
        EXPECT_EQ(v.kind, c.kind);
        EXPECT_EQ(v.amount, c.amount);
        EXPECT_EQ(v.fullRaise, c.fullRaise);
    }
}

TEST(DealerHoldemRules, AShortAllInRaisesTheBetButNotTheRaiseSize)
{
    // The last raise of 90 took the bet from 10 to 100, so a full raise would have to reach 190.
    gameserver::BettingState state { 100, 90, 10, 1 };
    // All in for 140 total: 40 over the bet, under the 90 a full raise needs.
    const gameserver::ActionVerdict v = gameserver::HoldemRules::Judge(state, 140, 0, true, { gameserver::RequestKind::AllIn, 0 });
    ASSERT_TRUE(v.legal);
    EXPECT_FALSE(v.fullRaise);
    // Apply wants the seat's total bet after the action. That equals the 140 chips put in because
    // the seat had nothing in before.
    gameserver::HoldemRules::Apply(state, 140, v);
    EXPECT_EQ(state.currentBet, 140);
    EXPECT_EQ(state.lastRaise, 90);
    EXPECT_EQ(state.fullRaises, 1);
    // The next full raise is to 230.
    const gameserver::ActionOptions o = gameserver::HoldemRules::Options(state, 1000, 0, true);
    // The seat asked about has nothing in, so it owes the whole 140, and the smallest raise adds
    // the unchanged 90 on top.
    EXPECT_EQ(o.toCall, 140);
    EXPECT_EQ(o.raiseMin, 230);
    EXPECT_EQ(o.raiseMax, 1000);
}
