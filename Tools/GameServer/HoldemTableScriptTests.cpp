// The scripted hold'em hand answers only the hold'em table's sit-down: the player seated at the
// first seat with his chips off his balance, the second player, the new hand, his two cards and
// the flop, in that order.
#include "Tools/GameServer/HoldemTableScript.h"

#include "Game/Literals/OlderTablesLiterals.h"

#include <gtest/gtest.h>

namespace holdemtablescripttests
{
namespace A2L = GameLiterals::TableA2;

std::string Text(const LegacyDataObject& reply, const char* key)
{
    const std::string* text = reply.GetString(std::string(key));
    return text == nullptr ? std::string("<none>") : *text;
}

TEST(HoldemTableScript, OnlyTheHoldemSitDownStartsTheHand)
{
    struct Case
    {
        const char* name;
        std::string command;
        std::map<std::string, std::string> params;
        size_t replies;
    };
    // The second case differs from the first in its parameter key alone: it passes
    // TC::KeyTableRef, which must not count as KeyTableRef, since both tables send the same
    // command. The third has the right key but the wrong command, so each half of the condition is
    // tested by itself.
    const Case cases[] = {
        { "the hold'em table's sit-down", A2L::TC::CmdSitDown2, { { A2L::KeyTableRef, "t1" } }, 5 },
        { "the same command without the table's reference", A2L::TC::CmdSitDown2, { { A2L::TC::KeyTableRef, "t1" } }, 0 },
        { "another command", A2L::CmdTableState, { { A2L::KeyTableRef, "t1" } }, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gameserver::HoldemTableReplies("ann", 9000, c.command, c.params).size(), c.replies);
    }
}

TEST(HoldemTableScript, TheHandSeatsThePlayerThenDealsHisCardsAndTheFlop)
{
    using Hand = gameserver::HoldemScriptHand;
    const std::vector<LegacyDataObject> replies = gameserver::HoldemTableReplies("ann", 9000, A2L::TC::CmdSitDown2, { { A2L::KeyTableRef, "t1" } });
    // ASSERT rather than EXPECT: the checks below index up to replies[4], so the test has to stop
    // here when the count differs.
    ASSERT_EQ(replies.size(), 5u);
    const char* const commands[5] = { A2L::CmdSeated, A2L::CmdSeated, A2L::CmdNewHand, A2L::CmdHoleCards, A2L::CmdFlop };
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(Text(replies[i], A2L::LitEmptyAmount), commands[i]) << i;
    EXPECT_EQ(Text(replies[0], A2L::KeySeatEvent), A2L::CmdSitDownReply);
    EXPECT_EQ(Text(replies[0], A2L::Key2), "ann");
    EXPECT_EQ(Text(replies[0], A2L::Key5), std::to_string(Hand::kUserSeat));
    EXPECT_EQ(replies[0].GetNumber(std::string(A2L::Key4)), Hand::kUserChips);
    // The balance passed in is 9000 and the seat takes 2000, so 7000 is expected.
    EXPECT_EQ(replies[0].GetNumber(std::string(A2L::Key8)), 9000.0 - Hand::kUserChips);
    EXPECT_EQ(Text(replies[1], A2L::Key2), Hand::kOtherName);
    // The seat is read as a number here, while the seat reply above carries it as text.
    EXPECT_EQ(replies[3].GetNumber(std::string(A2L::Key2)), double(Hand::kUserSeat));
    // The first and last of the four card keys are checked: the first card's rank, 14, and the
    // second card's suit, 2.
    EXPECT_EQ(Text(replies[3], A2L::Key3), std::to_string(Hand::kHoleCards[0][0]));
    EXPECT_EQ(Text(replies[3], A2L::Key6), std::to_string(Hand::kHoleCards[1][1]));
    // Follows the same layout as the script: k = 4 reads key "6" and expects kFlop[2][0], which is
    // 12.
    for (int32_t k = 0; k < 6; ++k)
        EXPECT_EQ(Text(replies[4], std::to_string(k + 2).c_str()), std::to_string(Hand::kFlop[k / 2][k % 2])) << k;
}
} // namespace holdemtablescripttests
