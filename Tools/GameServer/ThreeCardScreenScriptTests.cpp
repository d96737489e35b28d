// The three-card table screen's scripted table on the game server: each request's replies, the
// refusals, and the hand a sit-down deals.
#include "Tools/GameServer/ThreeCardScreenScript.h"

#include "Game/Literals/ThreeCardTableLiterals.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"
#include "Tools/GameServer/GameExtension.h"
#include "Tools/GameServer/Testing/SeatedNames.h"

#include <gtest/gtest.h>

#include <set>

namespace threecardscreenscripttests
{
namespace lit = GameLiterals::ThreeCardTable;
using gameserver::RequestValue;
using gameserver::ThreeCardScreenScript;

// The number travels as decimal text, 500 as "500", so the middle field, 4 here and 8 in
// TextValue, is what tells the two kinds of value apart.
RequestValue IntValue(const char* key, int32_t value)
{
    return RequestValue{ key, 4, std::to_string(value) };
}

RequestValue TextValue(const char* key, const std::string& value)
{
    return RequestValue{ key, 8, value };
}

// "command status" of each reply.
std::vector<std::string> Summary(const std::vector<gameserver::TableScreenReply>& replies)
{
    std::vector<std::string> out;
    // The status sits in the reply's outer object, beside the data and not inside it, so a refusal
    // sums up the same way as an answer: a sit-down at a taken seat becomes the command, a space
    // and 501.
    for (const auto& reply : replies)
        out.push_back(reply.command + " " + std::to_string(reply.params->GetInt(lit::kKeyStatus)));
    return out;
}

std::string Ok(const char* command)
{
    return std::string(command) + " 0";
}

// Walks one user through a whole visit: asking before sitting, refused sit-downs, the hand, a
// top-up and standing up. Both the commands and the order of each answer's replies are compared.
TEST(ThreeCardScreenScript, AnswersEachRequestOrRefusesIt)
{
    struct Step
    {
        const char* command;
        std::vector<RequestValue> values;
        std::vector<std::string> replies;
    };
    // A change of the balance is followed by the balance's answer.
    const std::vector<std::string> dealt = { Ok(lit::kCmdSitDown), Ok(lit::kCmdGetBalance), Ok(lit::kCmdHandStart), Ok(lit::kCmdMyCards),
                                             Ok(lit::kCmdTurnStart), Ok(lit::kCmdActionOptions) };
    // The order of the steps matters, since each one meets the state the earlier ones left.
    // Standing up and the sticker get 500 while the user has no seat. Seat 2 is a scripted
    // player's and seat 7 is past the six seats, so both get 501. Buy-ins of 0 and 20000 lie
    // outside 200 to 2000 and get 4. After seat 1 is taken, asking for seat 3 gets 502. Of the two
    // equal calls, the first alone brings the third card.
    const Step steps[] = {
        { lit::kCmdTableState, {}, { Ok(lit::kCmdTableState) } },
        { lit::kCmdKeepAlive, {}, {} },
        { lit::kCmdGetBalance, {}, { Ok(lit::kCmdGetBalance) } },
        { lit::kCmdStandUp, {}, { std::string(lit::kCmdStandUp) + " 500" } },
        { lit::kCmdSticker, { TextValue(lit::kKeySticker, "x") }, { std::string(lit::kCmdSticker) + " 500" } },
        { lit::kCmdSitDown, { IntValue(lit::kKeySeat, 2), IntValue(lit::kKeyChips, 500) }, { std::string(lit::kCmdSitDown) + " 501" } },
        { lit::kCmdSitDown, { IntValue(lit::kKeySeat, 7), IntValue(lit::kKeyChips, 500) }, { std::string(lit::kCmdSitDown) + " 501" } },
        { lit::kCmdSitDown, { IntValue(lit::kKeySeat, 1), IntValue(lit::kKeyChips, 0) }, { std::string(lit::kCmdSitDown) + " 4" } },
        { lit::kCmdSitDown, { IntValue(lit::kKeySeat, 1), IntValue(lit::kKeyChips, 20000) }, { std::string(lit::kCmdSitDown) + " 4" } },
        { lit::kCmdSitDown, { IntValue(lit::kKeySeat, 1), IntValue(lit::kKeyChips, 500) }, dealt },
        { lit::kCmdSitDown, { IntValue(lit::kKeySeat, 3), IntValue(lit::kKeyChips, 500) }, { std::string(lit::kCmdSitDown) + " 502" } },
        { lit::kCmdPlayerAction, { TextValue(lit::kKeyAction, lit::kActionCall), IntValue(lit::kKeyActionAmount, 0) },
          { Ok(lit::kCmdPlayerAction), Ok(lit::kCmdThirdCard) } },
        { lit::kCmdPlayerAction, { TextValue(lit::kKeyAction, lit::kActionCall), IntValue(lit::kKeyActionAmount, 0) }, { Ok(lit::kCmdPlayerAction) } },
        { lit::kCmdTopUp, { IntValue(lit::kKeyChips, 100) }, { Ok(lit::kCmdTopUp), Ok(lit::kCmdGetBalance) } },
        { lit::kCmdStandUp, {}, { Ok(lit::kCmdStandUp), Ok(lit::kCmdGetBalance) } },
    };
    // One script serves all the steps; a new one for each step would lose the seat, and the second
    // sit-down, the actions and the top-up would no longer meet a seated user.
    ThreeCardScreenScript script;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.command);
        // Checked for the keep-alive too: its empty answer must still count as handled, or it
        // would be echoed.
        EXPECT_TRUE(ThreeCardScreenScript::Handles(step.command));
        EXPECT_EQ(Summary(script.Answer("dana", step.command, step.values)), step.replies);
    }
    EXPECT_FALSE(ThreeCardScreenScript::Handles("table.state")) << "the first table's requests are not this table's";
}

TEST(ThreeCardScreenScript, TheDealtHandAndTheActionsCarryTheUsersSeatAndAmounts)
{
    ThreeCardScreenScript script;
    // The six replies come in the order of the dealt list above, so index 0 is the sit-down, 1 the
    // balance and 3 the user's own cards. The 800 chips bought here also feed the amounts of the
    // cases below.
    const auto dealt = script.Answer("dana", lit::kCmdSitDown, { IntValue(lit::kKeySeat, 4), IntValue(lit::kKeyChips, 800) });
    ASSERT_EQ(dealt.size(), 6u);
    const auto data = [](const gameserver::TableScreenReply& reply) { return reply.params->GetObject(lit::kKeyData); };
    EXPECT_EQ(data(dealt[0])->GetText(lit::kKeyUserName).value_or(""), "dana");
    // The buy-in left the balance, as its answer says.
    EXPECT_EQ(data(dealt[1])->GetDouble(lit::kKeyBalance), ThreeCardScreenScript::kStartBalance - 800.0);
    EXPECT_EQ(data(dealt[3])->GetInt(lit::kKeySeat), 4);
    EXPECT_EQ(data(dealt[3])->GetIntArray(lit::kKeyCards)->size(), 2u);
    struct Case
    {
        const char* action;
        int32_t amount;
        int32_t type;
        double paid;
    };
    // The cases share one stack, so their order counts: a call of 0 is told as a check (7), then
    // 40 and 100 leave 800 - 40 - 100 = 660. The raise of 5000 is therefore cut to 660, and the
    // fold pays nothing.
    const Case cases[] = {
        { lit::kActionCall, 0, 7, 0.0 }, { lit::kActionCall, 40, 8, 40.0 }, { lit::kActionRaise, 100, 9, 100.0 },
        { lit::kActionRaise, 5000, 9, 660.0 }, { lit::kActionFold, 0, 12, 0.0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.action) + " " + std::to_string(c.amount));
        const auto replies = script.Answer("dana", lit::kCmdPlayerAction, { TextValue(lit::kKeyAction, c.action), IntValue(lit::kKeyActionAmount, c.amount) });
        // The loop variable is a reference into the array, so comparing addresses finds the first
        // case; a loop by value would never match.
        ASSERT_EQ(replies.size(), &c == &cases[0] ? 2u : 1u) << "the third card after the first action alone";
        if (replies.size() == 2)
        {
            // The third card's reply carries the whole hand of three, not just the card that was
            // added.
            EXPECT_EQ(*data(replies[1])->GetIntArray(lit::kKeyCards), ThreeCardScreenScript::HandCodes());
        }
        EXPECT_EQ(data(replies[0])->GetInt(lit::kKeyType), c.type);
        EXPECT_EQ(data(replies[0])->GetDouble(lit::kKeyAmount), c.paid);
    }
}

// Every seated player's name is his own, whatever its case: the road's account "ANN" sat beside
// a scripted "ann", two seats of one name to the player.
TEST(ThreeCardScreenScript, TheSnapshotsPlayersNamesDifferInAnyCase)
{
    for (const char* user : { "ANN", "mia" })
    {
        SCOPED_TRACE(user);
        // A new script for each user keeps seat 1 free and the count at three: the two scripted
        // players and this user.
        ThreeCardScreenScript script;
        ASSERT_EQ(Summary(script.Answer(user, lit::kCmdSitDown, { IntValue(lit::kKeySeat, 1), IntValue(lit::kKeyChips, 400) }))[0], Ok(lit::kCmdSitDown));
        const std::vector<std::string> names = gameserver::scripttest::FoldedSeatedNames(script.Answer(user, lit::kCmdTableState, {})[0]);
        // The set shows that no two names are equal and the size below that nobody is missing or
        // extra; with the set alone, four names with one repeated would pass.
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 3u) << ::testing::PrintToString(names);
        EXPECT_EQ(names.size(), 3u);
    }
}
} // namespace threecardscreenscripttests
