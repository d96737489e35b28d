// The second table's scripted replies: the state seats the user once and deals the user's cards,
// the sit-down's refusals by case, an action's push with the table's action code, and a request
// of an unseated user refused.
#include "Tools/GameServer/Table2ScreenScript.h"

#include "Game/Literals/TablePokerScreenLiterals.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"
#include "Tools/GameServer/GameExtension.h"

#include <gtest/gtest.h>

namespace table2scripttests
{
namespace lit = GameLiterals::TableViews;
using gameserver::RequestValue;
using gameserver::Table2ScreenScript;

// The result code sits in the envelope itself, beside the reply data rather than inside it.
int32_t StatusOf(const gameserver::TableScreenReply& reply)
{
    return reply.params->GetInt(lit::kKeyResultCode);
}

TEST(Table2ScreenScript, TheStateSeatsTheUserOnceAndDealsTheUsersCards)
{
    Table2ScreenScript script;
    // The second pass asks again with the user already seated: the cards and the turn must come
    // again, the buy-in must not.
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        const auto replies = script.Answer("noor", lit::kCmdTableState, {});
        ASSERT_EQ(replies.size(), 4u) << "the table, the cards, the turn and its options";
        EXPECT_EQ(replies[2].command, lit::kCmdTurn);
        EXPECT_EQ(replies[3].command, lit::kCmdYourOptions);
        EXPECT_EQ(replies[3].params->GetObject(lit::kKeyReplyData)->GetDouble(lit::kKeyActionAmount), Table2ScreenScript::kScriptedCall);
        EXPECT_EQ(replies[0].command, lit::kCmdTableState);
        const auto players = replies[0].params->GetObject(lit::kKeyReplyData)->GetArray(lit::kKeyPlayers);
        ASSERT_EQ(players->Size(), 2) << "the user and the scripted player, the user once";
        EXPECT_EQ(players->GetObject(0)->GetInt(lit::kKeySeat), Table2ScreenScript::kUserSeat);
        EXPECT_EQ(players->GetObject(0)->GetDouble(lit::kKeyChips), Table2ScreenScript::kStartChips);
        EXPECT_EQ(replies[1].command, lit::kCmdDeal);
    }
    // The balance is not in the state reply, so a seat request reads it: 10000 - 1500 = 8500,
    // where a second buy-in would leave 7000.
    const auto seatReply = script.Answer("noor", lit::kCmdSeatRequest, {});
    EXPECT_EQ(seatReply[0].params->GetObject(lit::kKeyReplyData)->GetDouble(lit::kKeyBalance),
              Table2ScreenScript::kStartBalance - Table2ScreenScript::kStartChips)
        << "the buy-in left the balance once";
}

TEST(Table2ScreenScript, ASitDownIsRefusedForATakenSeatASecondSeatOrABadBuyIn)
{
    struct Case
    {
        const char* name;
        bool seatedFirst;
        const char* seat;
        const char* chips;
        int32_t status;
    };
    // Each refused case breaks one rule and keeps the others, so the status tells which check
    // answered. Seat 7 is one past the table's six and 10001 one over the starting balance. The
    // last case asks for a free seat with 800 of the 8500 left, so 502 can come only from the seat
    // already held.
    const Case cases[] = {
        { "a free seat", false, "4", "800", 0 },
        { "the scripted player's seat", false, "3", "800", 4 },
        { "a seat off the table", false, "7", "800", 4 },
        { "no chips", false, "4", "0", 501 },
        { "more than the balance", false, "4", "10001", 501 },
        { "a second seat", true, "4", "800", 502 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new script for each case, so that the seat won in the first one cannot affect the
        // next.
        Table2ScreenScript script;
        if (c.seatedFirst)
            script.Answer("noor", lit::kCmdTableState, {});
        const std::vector<RequestValue> values = { { lit::kKeySeat, 4, c.seat }, { lit::kKeyChips, 4, c.chips } };
        const auto replies = script.Answer("noor", lit::kCmdSitDown, values);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].command, lit::kCmdSitDown);
        EXPECT_EQ(StatusOf(replies[0]), c.status);
    }
}

TEST(Table2ScreenScript, AnActionComesBackWithTheTablesCodeAndAnUnseatedUserIsRefused)
{
    Table2ScreenScript script;
    // No state request or sit-down came first, so this very call makes the user's record,
    // unseated.
    const auto refused = script.Answer("noor", lit::kCmdPlayerAction, { { lit::kKeyAction, 8, lit::kActionFold } });
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].command, lit::kCmdRequestRefused);
    // The command alone does not show a refusal: the acknowledgement of an accepted action uses
    // the same one with status 0.
    EXPECT_NE(StatusOf(refused[0]), 0);
    script.Answer("noor", lit::kCmdTableState, {});
    struct Case
    {
        const char* action;
        const char* amount;
        int32_t code;
        double pushed;
    };
    // The screen's codes: 5 call, 6 raise, 4 fold; a call puts in the scripted bet. The pot is the
    // scripted bet and the user's; the showdown pays it to the user's shown two pair (his cards
    // and the board), or unshown to the scripted player after a fold.
    for (const Case& c : { Case{ lit::kActionCall, "0", 5, Table2ScreenScript::kScriptedCall }, Case{ lit::kActionRaise, "400", 6, 400.0 },
                           Case{ lit::kActionFold, "", 4, 0.0 } })
    {
        SCOPED_TRACE(c.action);
        // A won hand changes the stack, so each action starts from a new script with 1500 chips;
        // the result amount below counts on that.
        Table2ScreenScript fresh;
        fresh.Answer("noor", lit::kCmdTableState, {});
        // The amount matters only for a raise: the call's "0" still pushes 50, and the fold's is
        // not read.
        auto replies = fresh.Answer("noor", lit::kCmdPlayerAction, { { lit::kKeyAction, 8, c.action }, { lit::kKeyActionAmount, 4, c.amount } });
        ASSERT_EQ(replies.size(), 4u);
        EXPECT_EQ(replies[0].command, lit::kCmdRequestRefused);
        EXPECT_EQ(StatusOf(replies[0]), 0) << "the plain acknowledgement first";
        // Drops the acknowledgement, so from here index 0 is the action's push, 1 the pots and 2
        // the showdown.
        replies.erase(replies.begin());
        const auto data = replies[0].params->GetObject(lit::kKeyReplyData);
        EXPECT_EQ(data->GetInt(lit::kKeySeat), Table2ScreenScript::kUserSeat);
        EXPECT_EQ(data->GetInt(lit::kKeyAction), c.code);
        EXPECT_EQ(data->GetDouble(lit::kKeyAmount), c.pushed);
        // 100 for the call, 450 for the raise, and 50 for the fold, where the scripted bet lies
        // alone.
        const double pot = Table2ScreenScript::kScriptedCall + c.pushed;
        EXPECT_EQ(*replies[1].params->GetObject(lit::kKeyReplyData)->GetIntArray(lit::kKeyPots), std::vector<int32_t>{ int32_t(pot) });
        const auto showdown = replies[2].params->GetObject(lit::kKeyReplyData);
        EXPECT_EQ(replies[2].command, lit::kCmdShowdown);
        const auto winner = showdown->GetArray(lit::kKeyWinners)->GetObject(0);
        const bool folded = std::string(c.action) == lit::kActionFold;
        EXPECT_EQ(winner->GetInt(lit::kKeySeat), folded ? Table2ScreenScript::kScriptedSeat : Table2ScreenScript::kUserSeat);
        EXPECT_EQ(winner->GetDouble(lit::kKeyWon), pot);
        EXPECT_EQ(winner->ContainsKey(lit::kKeyHandRank), !folded) << "a shown hand only at a showdown";
        // The one entry is the scripted player's losing hand; the user's cards travel in the
        // winner's record instead.
        EXPECT_EQ(showdown->GetArray(lit::kKeyHands)->Size(), folded ? 0 : 1);
        if (!folded)
        {
            EXPECT_EQ(winner->GetIntArray(lit::kKeyCards)->size(), 7u) << "the two cards, then the board";
            // The stack less the amount put in, plus the pot: 1550 for the call and for the raise
            // alike.
            EXPECT_EQ(winner->GetDouble(lit::kKeyResultAmount), Table2ScreenScript::kStartChips - c.pushed + pot);
        }
    }
}
} // namespace table2scripttests
