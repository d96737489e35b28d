#include "Tools/GameServer/Ledger.h"

#include "Game/Literals/TablesLiterals.h"
#include "Game/Network/TableCommand.h"
#include "Tools/GameServer/GameExtension.h"

#include <gtest/gtest.h>

#include <memory>

namespace ledgertests
{
namespace Tables = GameLiterals::Tables;

std::string Command(Game::TableCommand c)
{
    return Game::TableCommandName(c);
}

// The chips-at-the-table text of the extension's balance update, or "none" without one.
std::string Update(gameserver::GameExtension& extension, const std::string& user, Game::TableCommand command, const char* key, const char* amount)
{
    std::map<std::string, std::string> params;
    if (amount != nullptr)
        params[key] = amount;
    const std::vector<gameserver::NewerReply> replies = extension.TableReplies(user, Command(command), params);
    if (replies.empty())
        return "none";
    return replies[0].texts.at(Tables::kBalanceAmountKey);
}
} // namespace ledgertests

TEST(GameServerLedger, OnlyAWholeTextIsANumber)
{
    struct Case
    {
        const char* text;
        std::optional<int64_t> value;
    };
    const Case cases[] = {
        { "12", 12 }, { "-40", -40 }, { "0", 0 }, { "9223372036854775807", INT64_MAX },
        { "12abc", std::nullopt }, { "", std::nullopt }, { " 12", std::nullopt }, { "12 ", std::nullopt },
        { "+12", std::nullopt }, { "1.5", std::nullopt }, { "9223372036854775808", std::nullopt }, { "abc", std::nullopt },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(gameserver::ParseAmount(c.text), c.value);
    }
}

TEST(GameServerLedger, TheSitDownMovesTheBuyInAndABetTakesFromTheStackOnlyWhenCovered)
{
    namespace t = ledgertests;
    using Game::TableCommand;
    struct Case
    {
        TableCommand command;
        const char* amount; // nullptr: the key is missing
        const char* update;
        int64_t balance;
    };
    // The balance starts at the default 10,000.
    const Case cases[] = {
        { TableCommand::SitDown, "-500", "none", 10000 },      // a negative buy-in adds nothing
        { TableCommand::SitDown, nullptr, "none", 10000 },
        { TableCommand::SitDown, "12abc", "none", 10000 },
        { TableCommand::SitDown, "0", "none", 10000 },
        { TableCommand::SitDown, "10001", "none", 10000 },     // more than the balance
        { TableCommand::SitDown, "1500", "1,500", 8500 },
        { TableCommand::Bet, "-200", "none", 8500 },           // a negative bet adds no chips
        { TableCommand::Bet, "200", "1,300", 8500 },
        { TableCommand::Bet, "1301", "none", 8500 },           // more than the stack
        { TableCommand::Bet, "20x", "none", 8500 },
        { TableCommand::SitDown, "2000", "2,000", 8500 - 2000 + 1300 },  // the old stack comes back first
    };
    gameserver::GameExtension extension;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(t::Command(c.command)) + " " + (c.amount ? c.amount : "(missing)"));
        const char* key = c.command == TableCommand::SitDown ? t::Tables::kSitAmountKey : t::Tables::kBetAmountKey;
        EXPECT_EQ(t::Update(extension, "ann", c.command, key, c.amount), c.update);
        EXPECT_EQ(extension.LegacyBalance("ann"), c.balance);
    }
}

TEST(GameServerLedger, ExtensionsSharingTheLedgerSeeOneBalance)
{
    namespace t = ledgertests;
    // One extension per protocol, as the server has them.
    gameserver::GameExtension newer;
    gameserver::GameExtension older;
    auto ledger = std::make_shared<gameserver::Ledger>();
    newer.ShareLedger(ledger);
    older.ShareLedger(ledger);
    older.SetLegacyBalance("bea", 3000);
    EXPECT_EQ(newer.LegacyBalance("bea"), 3000);
    EXPECT_EQ(t::Update(newer, "bea", Game::TableCommand::SitDown, t::Tables::kSitAmountKey, "1000"), "1,000");
    EXPECT_EQ(older.LegacyBalance("bea"), 2000);
    // Apart, each would have its own.
    gameserver::GameExtension alone;
    EXPECT_EQ(alone.LegacyBalance("bea"), gameserver::GameExtension::kDefaultLegacyBalance);
}

// The ledger keeps every balance a user held, in order, from the one before the first change:
// a refused debit or a change to the same balance adds nothing; a user never changed has his
// balance alone.
TEST(GameServerLedger, EveryBalanceAUserHeldIsKeptInOrder)
{
    gameserver::Ledger ledger;
    EXPECT_EQ(ledger.History("ANN"), std::vector<int64_t>{ gameserver::Ledger::kDefaultBalance });
    ASSERT_TRUE(ledger.SitDown("ANN", 2000));
    EXPECT_FALSE(ledger.Debit("ANN", 100000));
    ledger.Credit("ANN", 500);
    ledger.Credit("ANN", 0);
    ledger.SetBalance("BOB", 300);
    EXPECT_EQ(ledger.History("ANN"), (std::vector<int64_t>{ 10000, 8000, 8500 }));
    EXPECT_EQ(ledger.History("BOB"), (std::vector<int64_t>{ 10000, 300 }));
}
