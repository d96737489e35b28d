// The scripted hand of the first table: dealt by a sit-down the table accepted, ended by the
// user's action in it a moment later (the showdown's replies queued until due), its result kept
// in the user's chips that a stand-up gives back, and nothing for refused requests or actions
// outside a hand.
#include "Tools/GameServer/TableHandScript.h"

#include "Game/Literals/TableScreenLiterals.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"
#include "Tools/GameServer/GameExtension.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>

namespace tablehandscripttests
{
namespace lit = GameLiterals::TableScreen;
using gameserver::RequestValue;
using gameserver::TableHandScript;
using gameserver::TableScreenReply;
using gameserver::TableScreenScript;

std::vector<std::string> Commands(const std::vector<TableScreenReply>& replies)
{
    std::vector<std::string> out;
    for (const auto& reply : replies)
        out.push_back(reply.command);
    return out;
}

// The table's answers and the hand's replies that follow them.
struct Table
{
    TableScreenScript table;
    gameserver::Ledger ledger;
    TableHandScript hand;
    TableHandScript::Clock::time_point now{};

    // As the server does: the table's answers, the hand's replies, then the paid hand's chips.
    std::vector<TableScreenReply> Ask(const char* command, std::vector<RequestValue> values = {})
    {
        std::vector<TableScreenReply> replies = hand.Follow("dana", command, table.Answer(ledger, "dana", command, values), now);
        if (const std::optional<double> chips = hand.TakeSettled("dana"))
            table.SetChips("dana", *chips);
        return replies;
    }
    std::vector<TableScreenReply> SitDown(int32_t seat)
    {
        return Ask(lit::kCmdSitDown, { { lit::kKeySeat, 4, std::to_string(seat) }, { lit::kKeyChips, 4, "1000" } });
    }
    std::vector<TableScreenReply> Act(const char* action, int32_t amount = 0)
    {
        return Ask(lit::kCmdPlayerAction, { { lit::kKeyAction, 8, action }, { lit::kKeyActionAmount, 4, std::to_string(amount) } });
    }
    // The queued replies due after that long.
    std::vector<TableScreenReply> After(std::chrono::milliseconds wait)
    {
        now += wait;
        std::vector<TableScreenReply> out;
        for (auto& push : hand.TakeDue(now))
        {
            EXPECT_EQ(push.user, "dana");
            out.push_back(push.reply);
        }
        return out;
    }
};

TEST(TableHandScript, AnAcceptedSitDownDealsTheHandAndNothingElseDoes)
{
    Table t;
    EXPECT_TRUE(t.SitDown(2).empty()) << "a taken seat";
    EXPECT_TRUE(t.Act(lit::kActionCall).empty()) << "an action without a seat";
    const std::vector<TableScreenReply> deal = t.SitDown(4);
    // The table is cleared before the hand starts: the snapshot's board (the hand before's flop)
    // does not carry into the new hand.
    EXPECT_EQ(Commands(deal), (std::vector<std::string>{ lit::kCmdClearTable, lit::kCmdDealerSeat, lit::kCmdHandStart, lit::kCmdSeatCards,
                                                          lit::kCmdPlayerAction, lit::kCmdPlayerAction, lit::kCmdPlayerAction, lit::kCmdPlayerAction,
                                                          lit::kCmdTurnStart, lit::kCmdActionOptions }));
    for (const auto& reply : deal)
        EXPECT_EQ(reply.params->GetInt(lit::kKeyStatus), 0) << reply.command;
    TypedObjectRef cards = deal[3].params->GetObject(lit::kKeyData);
    EXPECT_EQ(cards->GetInt(lit::kKeySeat), 4);
    EXPECT_EQ(*cards->GetIntArray(lit::kKeyCards), TableHandScript::HoleCodes());
    EXPECT_EQ(deal[8].params->GetObject(lit::kKeyData)->GetInt(lit::kKeySeat), 4);
    EXPECT_DOUBLE_EQ(deal[9].params->GetObject(lit::kKeyData)->GetDouble(lit::kKeyRaiseMax), 1000.0 - TableScreenScript::kBigBlind);
    EXPECT_TRUE(t.SitDown(6).empty()) << "already seated";
}

// The deal's bets are the table's blinds, the ones its title shows: the small blind from the seat
// before the user, the big one from the user, the button's call of the big blind and the small
// blind's call of the rest, so every scripted seat has the big blind in and the user's turn has
// nothing to call (a scripted "call of 5" stood under a 10/20 title), whichever seat the user takes.
TEST(TableHandScript, TheDealsBetsAreTheTablesBlindsRoundToTheUsersTurn)
{
    namespace hs = gameserver;
    struct Case
    {
        int32_t seat;
        int32_t dealer;
        int32_t smallBlind;
    };
    for (const Case& c : { Case{ 4, 5, 2 }, Case{ 1, 2, 5 }, Case{ 9, 2, 5 }, Case{ 3, 5, 2 } })
    {
        SCOPED_TRACE(c.seat);
        Table t;
        const std::vector<TableScreenReply> deal = t.SitDown(c.seat);
        ASSERT_EQ(deal.size(), 10u);
        EXPECT_EQ(deal[1].params->GetObject(lit::kKeyData)->GetInt(lit::kKeyNewDealerSeat), c.dealer);
        struct Bet
        {
            int32_t seat;
            int32_t action;
            double amount;
        };
        const Bet bets[] = { { c.smallBlind, 2, hs::TableScreenScript::kSmallBlind },
                             { c.seat, 2, hs::TableScreenScript::kBigBlind },
                             { c.dealer, 5, hs::TableScreenScript::kBigBlind },
                             { c.smallBlind, 5, hs::TableScreenScript::kBigBlind - hs::TableScreenScript::kSmallBlind } };
        std::map<int32_t, double> in;
        for (size_t i = 0; i < std::size(bets); ++i)
        {
            SCOPED_TRACE(i);
            const TypedObjectRef bet = deal[4 + i].params->GetObject(lit::kKeyData);
            EXPECT_EQ(bet->GetInt(lit::kKeySeat), bets[i].seat);
            EXPECT_EQ(bet->GetInt(lit::kKeyAction), bets[i].action);
            EXPECT_DOUBLE_EQ(bet->GetDouble(lit::kKeyAmount), bets[i].amount);
            in[bet->GetInt(lit::kKeySeat)] += bet->GetDouble(lit::kKeyAmount);
        }
        for (const auto& [seat, amount] : in)
            EXPECT_DOUBLE_EQ(amount, hs::TableScreenScript::kBigBlind) << "seat " << seat;
        const TypedObjectRef options = deal[9].params->GetObject(lit::kKeyData);
        EXPECT_DOUBLE_EQ(options->GetDouble(lit::kKeyActionAmount), 0.0);
        EXPECT_DOUBLE_EQ(options->GetDouble(lit::kKeyRaiseMin), hs::TableScreenScript::kBigBlind);
    }
}

TEST(TableHandScript, TheUsersActionQueuesTheShowdownThatPaysItsWinner)
{
    struct Case
    {
        const char* action;
        int32_t amount;
        int32_t winnerSeat;
        double pot;
        double winnerChips;
        size_t shownHands;
        double userChips; // what the stand-up after the hand gives back
    };
    const Case cases[] = {
        // Three big blinds of 20 and the user's bet; the user sat down with 1,000.
        { lit::kActionCall, 0, 4, 60.0, 1040.0, 2, 1040.0 },
        { lit::kActionRaise, 300, 4, 360.0, 1040.0, 2, 1040.0 },
        { lit::kActionFold, 0, TableScreenScript::kScriptedSeats[0], 60.0, 3240.0, 1, 980.0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.action);
        Table t;
        ASSERT_FALSE(t.SitDown(4).empty());
        EXPECT_TRUE(t.Act(c.action, c.amount).empty()) << "nothing comes at once";
        EXPECT_TRUE(t.After(TableHandScript::kShowdownDelay - std::chrono::milliseconds(1)).empty());
        const std::vector<TableScreenReply> showdown = t.After(std::chrono::milliseconds(1));
        ASSERT_EQ(Commands(showdown), (std::vector<std::string>{ lit::kCmdCollectPots, lit::kCmdBoardCards, lit::kCmdHandResult }));
        EXPECT_EQ(*showdown[0].params->GetObject(lit::kKeyData)->GetIntArray(lit::kKeyPots), std::vector<int32_t>{ int32_t(c.pot) });
        EXPECT_EQ(*showdown[1].params->GetObject(lit::kKeyData)->GetIntArray(lit::kKeyBoardCards), TableHandScript::FullBoardCodes());
        TypedObjectRef result = showdown[2].params->GetObject(lit::kKeyData);
        TypedObjectRef winner = result->GetArray(lit::kTextWinners)->GetObject(0);
        EXPECT_EQ(winner->GetInt(lit::kKeySeat), c.winnerSeat);
        EXPECT_DOUBLE_EQ(winner->GetDouble(lit::kKeyWinAmount), c.pot);
        EXPECT_DOUBLE_EQ(winner->GetDouble(lit::kKeyWinChips), c.winnerChips);
        EXPECT_EQ(size_t(result->GetArray(lit::kKeyShownHands)->Size()), c.shownHands);
        EXPECT_TRUE(t.Act(lit::kActionCall).empty()) << "the hand is over";
        EXPECT_TRUE(t.After(TableHandScript::kShowdownDelay).empty());
        // The stand-up gives the ledger the chips the result showed, the win with them.
        const int64_t before = t.ledger.Balance("dana");
        ASSERT_FALSE(t.table.Answer(t.ledger, "dana", lit::kCmdStandUp, {}).empty());
        EXPECT_EQ(t.ledger.Balance("dana") - before, int64_t(c.userChips));
    }
}
} // namespace tablehandscripttests
