// The first table screen's scripted table on the game server: what each request is answered
// with, for a user who holds no seat, one who sat down and the refusals between.
#include "Tools/GameServer/TableScreenScript.h"

#include "Game/Literals/TableScreenLiterals.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"
#include "Tools/GameServer/GameExtension.h"
#include "Tools/GameServer/Ledger.h"
#include "Tools/GameServer/Testing/SeatedNames.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tablescreenscripttests
{
namespace lit = GameLiterals::TableScreen;
using gameserver::RequestValue;
using gameserver::TableScreenScript;

// The number is stored as decimal text, in the same field that TextValue fills, so a test value
// takes the form Answer gets its request values in.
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
    // One line per reply lets a single comparison check the number of replies, their order, their
    // commands and their statuses. The data objects are not looked at here; the tests below read
    // them.
    std::vector<std::string> out;
    for (const auto& reply : replies)
        out.push_back(reply.command + " " + std::to_string(reply.params->GetInt(lit::kKeyStatus)));
    return out;
}

// Builds an expected line in the form Summary produces. The two must keep the same layout, or each
// comparison between them fails.
std::string Status(const char* command, int32_t status)
{
    return std::string(command) + " " + std::to_string(status);
}

TEST(TableScreenScript, AnswersEachRequestOrRefusesIt)
{
    // One request and what should come back for it, in send order. An empty reply list means the
    // request must be met with silence, which is different from a refusal with a status.
    struct Step
    {
        const char* command;
        std::vector<RequestValue> values;
        std::vector<std::string> replies;
    };
    // The steps of a case run in order on one script and one ledger, so a later step meets the
    // seat and the balance the earlier ones left behind.
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    // Each refusal is set up so that its own check decides. The taken and missing seats come with
    // 500 chips, an amount within the buy-ins, and the 399 and 4001 buy-ins ask for seat 3, which
    // is free. The top-up case works at the edge: 3000 + 1001 is one over the limit of 4000, and
    // 3000 + 1000 meets it exactly.
    const std::vector<Case> cases = {
        { "the keep-alive gets nothing", { { lit::kCmdKeepAlive, {}, {} } } },
        { "the state: snapshot then board", { { lit::kCmdTableState, {}, { Status(lit::kCmdTableState, 0), Status(lit::kCmdBoardCards, 0) } } } },
        { "a scripted player's seat is taken",
          { { lit::kCmdSitDown, { IntValue(lit::kKeySeat, 2), IntValue(lit::kKeyChips, 500) }, { Status(lit::kCmdSitDown, 501) } } } },
        { "a seat beyond the table", { { lit::kCmdSitDown, { IntValue(lit::kKeySeat, 10), IntValue(lit::kKeyChips, 500) }, { Status(lit::kCmdSitDown, 501) } } } },
        { "more than the balance",
          { { lit::kCmdSitDown, { IntValue(lit::kKeySeat, 3), IntValue(lit::kKeyChips, 10001) }, { Status(lit::kCmdSitDown, 4) } } } },
        { "sitting twice",
          { { lit::kCmdSitDown, { IntValue(lit::kKeySeat, 3), IntValue(lit::kKeyChips, 500) }, { Status(lit::kCmdSitDown, 0), Status(lit::kCmdGetBalance, 0) } },
            { lit::kCmdSitDown, { IntValue(lit::kKeySeat, 4), IntValue(lit::kKeyChips, 500) }, { Status(lit::kCmdSitDown, 502) } } } },
        { "standing without a seat", { { lit::kCmdStandUp, {}, { Status(lit::kCmdStandUp, 500) } } } },
        { "acting without a seat", { { lit::kCmdPlayerAction, { TextValue(lit::kKeyAction, lit::kActionFold) }, { Status(lit::kCmdPlayerAction, 400) } } } },
        { "seat-bound requests without a seat get nothing",
          { { lit::kCmdSitBack, {}, {} }, { lit::kCmdSticker, { TextValue(lit::kKeySticker, "stickers_wave") }, {} }, { lit::kCmdTopUp, { IntValue(lit::kKeyChips, 5) }, {} } } },
        { "auto-rebuy on and off",
          { { lit::kCmdAutoRebuy, { RequestValue{ lit::kKeyEnabled, 1, "true" }, IntValue(lit::kKeyAmount, 900) },
              { Status(lit::kCmdAutoRebuy, 0), Status(lit::kCmdAutoRebuyState, 0) } },
            { lit::kCmdAutoRebuy, { RequestValue{ lit::kKeyEnabled, 1, "false" }, IntValue(lit::kKeyAmount, 0) },
              { Status(lit::kCmdAutoRebuy, 0), Status(lit::kCmdAutoRebuyState, 1) } } } },
        // The table's buy-ins are 400 to 4,000, as its lobby row gives them.
        { "a buy-in below the table's", { { lit::kCmdSitDown, { IntValue(lit::kKeySeat, 3), IntValue(lit::kKeyChips, 399) }, { Status(lit::kCmdSitDown, 4) } } } },
        { "a buy-in above the table's", { { lit::kCmdSitDown, { IntValue(lit::kKeySeat, 3), IntValue(lit::kKeyChips, 4001) }, { Status(lit::kCmdSitDown, 4) } } } },
        { "seated: stand, top-up beyond the top buy-in",
          { { lit::kCmdSitDown, { IntValue(lit::kKeySeat, 7), IntValue(lit::kKeyChips, 3000) }, { Status(lit::kCmdSitDown, 0), Status(lit::kCmdGetBalance, 0) } },
            { lit::kCmdTopUp, { IntValue(lit::kKeyChips, 1001) }, { Status(lit::kCmdPlayerChips, 4) } },
            { lit::kCmdTopUp, { IntValue(lit::kKeyChips, 1000) }, { Status(lit::kCmdPlayerChips, 0), Status(lit::kCmdGetBalance, 0) } },
            { lit::kCmdStandUp, {}, { Status(lit::kCmdStandUp, 0), Status(lit::kCmdGetBalance, 0) } } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new script and ledger for each case. With a shared script, "mia" would still hold the
        // seat from an earlier case and a later sit-down would get 502 in place of the status
        // under test.
        TableScreenScript script;
        gameserver::Ledger ledger;
        for (const Step& step : c.steps)
        {
            SCOPED_TRACE(step.command);
            // Ties the two entry points together: a command that Answer is tested with must also
            // be one that Handles claims.
            EXPECT_TRUE(TableScreenScript::Handles(step.command));
            EXPECT_EQ(Summary(script.Answer(ledger, "mia", step.command, step.values)), step.replies);
        }
    }
    EXPECT_FALSE(TableScreenScript::Handles(lit::kCmdBoardCards)) << "a reply command is no request";
    EXPECT_FALSE(TableScreenScript::Handles("chat"));
}

// Runs as one story on a single script: "mia" sits down at seat 3, acts from it, and then "max"
// looks at the table and tries her seat. The later checks depend on the first sit-down having
// worked.
TEST(TableScreenScript, SeatedRepliesCarryTheSeatTheActionCodeAndTheChips)
{
    TableScreenScript script;
    gameserver::Ledger ledger;
    const auto sat = script.Answer(ledger, "mia", lit::kCmdSitDown, { IntValue(lit::kKeySeat, 3), IntValue(lit::kKeyChips, 1500) });
    // Stops the test here if a reply is missing, since sat[0] and sat[1] are read below without a
    // further check.
    ASSERT_EQ(sat.size(), 2u);
    const TypedObjectRef seated = sat[0].params->GetObject(lit::kKeyData);
    EXPECT_EQ(seated->GetText(lit::kKeyUserName), std::optional<std::string>("mia"));
    EXPECT_EQ(seated->GetInt(lit::kKeySeat), 3);
    EXPECT_DOUBLE_EQ(seated->GetDouble(lit::kKeyChips), 1500.0);
    // The buy-in left the ledger's balance, and the balance reply after the seat says so.
    EXPECT_EQ(ledger.Balance("mia"), gameserver::Ledger::kDefaultBalance - 1500);
    EXPECT_EQ(sat[1].command, lit::kCmdGetBalance);
    EXPECT_DOUBLE_EQ(sat[1].params->GetObject(lit::kKeyData)->GetDouble(lit::kKeyBalance), double(gameserver::Ledger::kDefaultBalance - 1500));
    // Asks for the balance on its own, to show that the request gives the same figure as the reply
    // that followed the buy-in.
    const auto balance = script.Answer(ledger, "mia", lit::kCmdGetBalance, {});
    EXPECT_DOUBLE_EQ(balance[0].params->GetObject(lit::kKeyData)->GetDouble(lit::kKeyBalance), double(gameserver::Ledger::kDefaultBalance - 1500));

    struct Case
    {
        const char* action;
        int32_t amount;
        int32_t code;
    };
    // The codes are written as plain numbers, so changing one of the script's action constants
    // fails here. The first two rows differ only in the amount: a call of 0 must come back as a
    // check, a call of 40 as a call.
    const Case cases[] = { { lit::kActionCall, 0, 4 }, { lit::kActionCall, 40, 5 }, { lit::kActionRaise, 200, 6 }, { lit::kActionFold, 0, 9 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.action) + " " + std::to_string(c.amount));
        const auto replies = script.Answer(ledger, "mia", lit::kCmdPlayerAction, { TextValue(lit::kKeyAction, c.action), IntValue(lit::kKeyActionAmount, c.amount) });
        ASSERT_EQ(replies.size(), 1u);
        const TypedObjectRef data = replies[0].params->GetObject(lit::kKeyData);
        EXPECT_EQ(data->GetInt(lit::kKeyAction), c.code);
        // The request does not name a seat; the 3 comes from the record the sit-down filled.
        EXPECT_EQ(data->GetInt(lit::kKeySeat), 3);
        EXPECT_DOUBLE_EQ(data->GetDouble(lit::kKeyAmount), double(c.amount));
    }
    // The snapshot now shows the user beside the two scripted players, and another user cannot
    // take the seat.
    const auto state = script.Answer(ledger, "max", lit::kCmdTableState, {});
    // Two scripted players and "mia" make three. "max" has a record too from the moment he asks,
    // but with seat 0, so the count also shows that users without a seat are not listed.
    EXPECT_EQ(state[0].params->GetObject(lit::kKeyData)->GetArray(lit::kKeyPlayers)->Size(), 3);
    // The status is 501 and not 502 because "max" has no seat of his own. His 500 chips are within
    // the buy-ins, so only the taken seat can be the reason.
    EXPECT_EQ(Summary(script.Answer(ledger, "max", lit::kCmdSitDown, { IntValue(lit::kKeySeat, 3), IntValue(lit::kKeyChips, 500) })),
              std::vector<std::string>{ Status(lit::kCmdSitDown, 501) });
}
// The snapshot's title values are the blinds and the table's ante; the table has no ante, so
// the third is 0, which the screen leaves out of its title rather than show a bare figure.
TEST(TableScreenScript, TheSnapshotsTitleValuesAreTheBlindsAndNoAnte)
{
    TableScreenScript table;
    gameserver::Ledger ledger;
    // "dana" has not sat down: the state request, and with it the title values, is open to users
    // without a seat.
    const std::vector<gameserver::TableScreenReply> replies = table.Answer(ledger, "dana", lit::kCmdTableState, {});
    ASSERT_FALSE(replies.empty());
    TypedObjectRef data = replies[0].params->GetObject(lit::kKeyData);
    EXPECT_DOUBLE_EQ(data->GetDouble(lit::kKeyTitleValueA), TableScreenScript::kSmallBlind);
    EXPECT_DOUBLE_EQ(data->GetDouble(lit::kKeyTitleValueB), TableScreenScript::kBigBlind);
    EXPECT_DOUBLE_EQ(data->GetDouble(lit::kKeyTitleValueC), 0.0);
}

// Every seated player's name is his own, whatever its case: the road's account "ANN" sat beside a
// scripted "ann", two seats of one name to the player.
TEST(TableScreenScript, TheSnapshotsPlayersNamesDifferInAnyCase)
{
    // "ANN" tries a name in capitals that would clash with a scripted "ann" once case is ignored;
    // "mia" is the ordinary case.
    for (const char* user : { "ANN", "mia" })
    {
        SCOPED_TRACE(user);
        TableScreenScript table;
        gameserver::Ledger ledger;
        // The user has to be seated first, or the snapshot would hold only the two scripted names.
        // Seat 4 is free and 400 is the smallest buy-in the table accepts.
        ASSERT_EQ(Summary(table.Answer(ledger, user, lit::kCmdSitDown, { IntValue(lit::kKeySeat, 4), IntValue(lit::kKeyChips, 400) }))[0],
                  Status(lit::kCmdSitDown, 0));
        // The state request brings two replies; the first is the snapshot with the players, the
        // second the board cards.
        const std::vector<std::string> names = gameserver::scripttest::FoldedSeatedNames(table.Answer(ledger, user, lit::kCmdTableState, {})[0]);
        // The set drops repeated names, so three entries mean three different names. The size
        // check on the list itself is needed as well: four players with one name repeated would
        // also leave three in the set.
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 3u) << ::testing::PrintToString(names);
        EXPECT_EQ(names.size(), 3u);
    }
}
} // namespace tablescreenscripttests
