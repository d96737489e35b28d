// The third room's table: the requests it refuses (with the room's notice, no chip moved), a
// round from the seat to the next round's bets, the cards the replies deal rebuilding each hand as
// the round's record has it, every round settled by the rules through the ledger with no chip
// lost or made, one seed one run, and leaving in a round playing it out.
#include "Tools/GameServer/ThirdRoomTable.h"

#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Tools/GameServer/Dealer/TwentyOneRules.h"
#include "Tools/GameServer/GameExtension.h"
#include "Tools/GameServer/JsonReplyText.h"
#include "Tools/GameServer/Ledger.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <map>
#include <algorithm>

namespace thirdroomtabletests
{
namespace L = Game::RoomLiterals;
using gameserver::ThirdRoomTable;
using Params = std::map<std::string, std::string>;
// The table is asked for by this name, and HouseAccount and BotAccount take it too, so requests,
// balances and record lookups must all use the same string.
constexpr const char kRoom[] = "Dealer room 1";

// A rapidjson document can be moved but not copied, so it is handed out by value. Parse copies the
// strings it reads, so the document may outlive the reply it came from.
rapidjson::Document Parsed(const std::string& reply)
{
    rapidjson::Document document;
    document.Parse(reply.c_str());
    return document;
}

// A table with a player whose balance is known, and the sum every account the table touches
// must keep.
struct Fixture
{
    // The ledger stands beside the table and goes into each request as an argument, so a test can
    // read a player's chips on both sides of a sit-down.
    gameserver::Ledger ledger;
    // A fixed seed gives the same cards on each run, which the tests that count outcomes over many
    // rounds depend on.
    ThirdRoomTable table{ 7 };
    // The player Ask speaks for and Chips counts. Changing it lets another player speak, and it
    // also changes whose balance goes into the sum.
    std::string user = "dana";

    std::vector<std::string> Ask(const char* command, Params params) { return table.Replies(ledger, kRoom, user, command, params); }
    std::vector<std::string> Sit(int32_t seat) { return Ask(L::kRoomActSitDown, { { L::kParamSeatNumber, std::to_string(seat) } }); }
    std::vector<std::string> Bet(int32_t seat, const std::string& amount)
    {
        return Ask(L::kRoomActPlaceBet, { { L::kParamSeatNumber, std::to_string(seat) }, { L::kParamBetAmount, amount } });
    }
    // Draws, stands and leaving name their seat under kParamActingSeat, while sitting down and
    // betting use kParamSeatNumber.
    std::vector<std::string> Act(const char* command, int32_t seat) { return Ask(command, { { L::kParamActingSeat, std::to_string(seat) } }); }
    int64_t Chips() const
    {
        // A player's chips are in the ledger before he sits down and held by the table afterwards,
        // so both are added: moving 5000 from one to the other leaves the sum as it was.
        int64_t sum = ledger.Balance(user) + table.Held(user) + ledger.Balance(ThirdRoomTable::HouseAccount(kRoom));
        // Bots are numbered from 1 in their account names, whatever seats they sit at.
        for (int32_t bot = 1; bot <= 2; ++bot)
            sum += ledger.Balance(ThirdRoomTable::BotAccount(kRoom, bot)) + table.Held(ThirdRoomTable::BotAccount(kRoom, bot));
        return sum;
    }
};

// Finds the command anywhere among the replies. Where the order matters, the tests compare the
// whole list of commands instead.
bool Has(const std::vector<std::string>& replies, const char* command)
{
    const std::vector<std::string> commands = gameserver::JsonReplyCommands(replies);
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

// The room shows a wait over the table while its seat, draw and end-of-turn requests go out, and
// only some replies end it: every answer to them must carry one.
bool EndsTheWait(const std::vector<std::string>& replies)
{
    // One of these is enough. The notice is among them, so a refused request ends the wait as
    // well.
    for (const char* command : { L::kRoomCmdPlayerSeated, L::kRoomCmdBetsCommitted, L::kRoomCmdNextTurn, L::kRoomCmdTurnAfterAction, L::kRoomCmdNotice })
        if (Has(replies, command))
            return true;
    return false;
}

// Each seat's cards as the replies deal them: the opening deal's one card, then each dealt card
// the code for the hand the seat shows (the room takes the code under the count it holds).
void FollowDeal(const std::vector<std::string>& replies, std::map<int32_t, std::vector<int32_t>>& hands)
{
    for (const std::string& reply : replies)
    {
        const rapidjson::Document d = Parsed(reply);
        const std::string command = d[GameLiterals::Viewer::kJsonCommandKey].GetString();
        if (command == L::kRoomCmdDealCards)
        {
            // A new deal forgets the former cards, so the map holds one round's hands at a time.
            hands.clear();
            // The array runs by seat from 1: entry 3 is seat 4, the house's. An entry of 52 adds
            // no card and leaves its seat out of the map, which is how a later card for such a
            // seat is noticed.
            for (rapidjson::SizeType i = 0; i < d["hands"].Size(); ++i)
                if (d["hands"][i].GetInt() != 52)
                    hands[int32_t(i) + 1].push_back(d["hands"][i].GetInt());
        }
        else if (command == L::kRoomCmdCardDealt)
        {
            // Indexing makes an empty hand for a seat the opening deal left out, and the next
            // check catches it. A failed assertion returns from this function alone; the calling
            // test goes on to its own checks.
            std::vector<int32_t>& hand = hands[d["seatNumber"].GetInt()];
            ASSERT_FALSE(hand.empty()) << "a card dealt to a seat the opening deal missed";
            // With at most six cards held, the last field that can be read is cardCode6, which
            // makes a hand of seven.
            ASSERT_LE(hand.size(), 6u);
            // The field's number is the count held before the push: a seat with one card takes its
            // second from cardCode1, a seat with three takes its fourth from cardCode3.
            hand.push_back(d[("cardCode" + std::to_string(hand.size())).c_str()].GetInt());
        }
    }
}
} // namespace thirdroomtabletests

using gameserver::ThirdRoomTable;

// Each row brings a new table to a phase, takes the balances, sends one request and expects a lone
// notice with the balances unchanged.
TEST(ThirdRoomTable, RefusesWhatItCannotTakeWithTheNoticeAndMovesNoChip)
{
    namespace t = thirdroomtabletests;
    namespace L = Game::RoomLiterals;
    // Each case starts from a table where the player sits at seat 1, in the phase given.
    enum class Phase
    {
        // The table is open and the player has no seat yet.
        Standing,
        // The player sits at seat 1 and the countdown for bets has been announced.
        Betting,
        // The bet of 200 is placed and the cards are dealt; the player has neither drawn nor
        // stood.
        Playing,
        // The player stood and the winner was told, but the stand that opens the next round has
        // not been sent.
        Over
    };
    struct Case
    {
        const char* name;
        Phase phase;
        const char* command;
        t::Params params;
        // Who sends the tested request. The steps that lead to the phase are dana's in each row.
        const char* user = "dana";
        // What dana has before she sits down. The rows sent by erin must keep the default, because
        // the sum is taken with dana's chips before the request and with erin's after it, and both
        // have to be 5000.
        int64_t balance = 5000;
    };
    // The amounts sit just outside the limits: 99 and 1001 for bets of 100 to 1000. The two rows
    // with 250 chips use amounts inside those limits, so that the chips alone can refuse them: 300
    // is over 250, and 200 with a side bet of 100 comes to 300 although each would fit by itself.
    // The values 1x and 100abc start with a good number, so a reader that stops at the first
    // letter would let them through.
    const Case cases[] = {
        { "a bot's seat", Phase::Standing, L::kRoomActSitDown, { { L::kParamSeatNumber, "5" } } },
        { "the house's seat", Phase::Standing, L::kRoomActSitDown, { { L::kParamSeatNumber, "4" } } },
        { "a seat without chip spots", Phase::Standing, L::kRoomActSitDown, { { L::kParamSeatNumber, "2" } } },
        { "seat 9", Phase::Standing, L::kRoomActSitDown, { { L::kParamSeatNumber, "9" } } },
        { "seat 0", Phase::Standing, L::kRoomActSitDown, { { L::kParamSeatNumber, "0" } } },
        { "a seat that is no whole number", Phase::Standing, L::kRoomActSitDown, { { L::kParamSeatNumber, "1x" } } },
        { "no seat number", Phase::Standing, L::kRoomActSitDown, {} },
        { "a second seat", Phase::Betting, L::kRoomActSitDown, { { L::kParamSeatNumber, "6" } } },
        { "a second player", Phase::Betting, L::kRoomActSitDown, { { L::kParamSeatNumber, "6" } }, "erin" },
        { "a bet before sitting", Phase::Standing, L::kRoomActPlaceBet, { { L::kParamSeatNumber, "1" }, { L::kParamBetAmount, "100" } } },
        { "another seat's bet", Phase::Betting, L::kRoomActPlaceBet, { { L::kParamSeatNumber, "6" }, { L::kParamBetAmount, "100" } } },
        { "another player's bet", Phase::Betting, L::kRoomActPlaceBet, { { L::kParamSeatNumber, "1" }, { L::kParamBetAmount, "100" } }, "erin" },
        { "under the minimum", Phase::Betting, L::kRoomActPlaceBet, { { L::kParamSeatNumber, "1" }, { L::kParamBetAmount, "99" } } },
        { "over the maximum", Phase::Betting, L::kRoomActPlaceBet, { { L::kParamSeatNumber, "1" }, { L::kParamBetAmount, "1001" } } },
        { "no whole number", Phase::Betting, L::kRoomActPlaceBet, { { L::kParamSeatNumber, "1" }, { L::kParamBetAmount, "100abc" } } },
        { "a fraction", Phase::Betting, L::kRoomActPlaceBet, { { L::kParamSeatNumber, "1" }, { L::kParamBetAmount, "150.5" } } },
        { "no amount", Phase::Betting, L::kRoomActPlaceBet, { { L::kParamSeatNumber, "1" } } },
        { "a side bet under the minimum", Phase::Betting, L::kRoomActPlaceBet, { { L::kParamSeatNumber, "1" }, { L::kParamBetAmount, "100" }, { L::kParamSideBetAmount, "99" } } },
        { "a side bet over the maximum", Phase::Betting, L::kRoomActPlaceBet, { { L::kParamSeatNumber, "1" }, { L::kParamBetAmount, "100" }, { L::kParamSideBetAmount, "1001" } } },
        { "a side bet that is no whole number", Phase::Betting, L::kRoomActPlaceBet, { { L::kParamSeatNumber, "1" }, { L::kParamBetAmount, "100" }, { L::kParamSideBetAmount, "1x" } } },
        { "a side bet the chips do not cover beside the bet", Phase::Betting, L::kRoomActPlaceBet,
          { { L::kParamSeatNumber, "1" }, { L::kParamBetAmount, "200" }, { L::kParamSideBetAmount, "100" } }, "dana", 250 },
        { "a second bet", Phase::Playing, L::kRoomActPlaceBet, { { L::kParamSeatNumber, "1" }, { L::kParamBetAmount, "100" } } },
        { "a bet after the round", Phase::Over, L::kRoomActPlaceBet, { { L::kParamSeatNumber, "1" }, { L::kParamBetAmount, "100" } } },
        { "a draw before the deal", Phase::Betting, L::kRoomActTurnAction, { { L::kParamActingSeat, "1" } } },
        { "a draw after the round", Phase::Over, L::kRoomActTurnAction, { { L::kParamActingSeat, "1" } } },
        { "a draw at another seat", Phase::Playing, L::kRoomActTurnAction, { { L::kParamActingSeat, "6" } } },
        { "a draw by another player", Phase::Playing, L::kRoomActTurnAction, { { L::kParamActingSeat, "1" } }, "erin" },
        { "a stand before the deal", Phase::Betting, L::kRoomCmdTurnAfterAction, { { L::kParamActingSeat, "1" } } },
        { "a stand with no seat number", Phase::Playing, L::kRoomCmdTurnAfterAction, {} },
        { "leaving another seat", Phase::Playing, L::kRoomActLeaveSeat, { { L::kParamActingSeat, "8" } } },
        { "a balance under the minimum bet", Phase::Standing, L::kRoomActSitDown, { { L::kParamSeatNumber, "1" } }, "dana", 99 },
        { "a bet over the chips at the table", Phase::Betting, L::kRoomActPlaceBet, { { L::kParamSeatNumber, "1" }, { L::kParamBetAmount, "300" } }, "dana", 250 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new table and ledger for each row, so no row depends on what an earlier one left
        // behind.
        t::Fixture f;
        f.ledger.SetBalance("dana", c.balance);
        f.ledger.SetBalance("erin", 5000);
        // The opening comes before the balances are taken, so that whatever it puts in the house's
        // account is already in the sum the refused request is measured against.
        f.Ask(L::kRoomCmdInfoText, {}); // the table and its house's bank
        if (c.phase != Phase::Standing)
        {
            // The steps on the way are asserted: a row whose phase was not reached could be
            // refused for another reason and still pass.
            ASSERT_TRUE(t::Has(f.Sit(1), L::kRoomCmdBetCountdown));
        }
        if (c.phase == Phase::Playing || c.phase == Phase::Over)
        {
            ASSERT_TRUE(t::Has(f.Bet(1, "200"), L::kRoomCmdDealCards));
        }
        if (c.phase == Phase::Over)
        {
            // One stand is enough to end the round, since the bots and the house play within the
            // same request.
            ASSERT_TRUE(t::Has(f.Act(L::kRoomCmdTurnAfterAction, 1), L::kRoomCmdWinner));
        }
        // The single balances are kept beside the sum, because chips moved between two accounts
        // would leave the sum unchanged.
        const int64_t chips = f.Chips(), dana = f.ledger.Balance("dana"), erin = f.ledger.Balance("erin");
        // The speaker changes after the phase is reached, so erin meets a table where dana already
        // sits.
        f.user = c.user;
        // The whole list is compared, so a notice that came along with some other reply would fail
        // too.
        EXPECT_EQ(gameserver::JsonReplyCommands(f.Ask(c.command, c.params)), std::vector<std::string>{ L::kRoomCmdNotice });
        EXPECT_EQ(f.Chips(), chips);
        EXPECT_EQ(f.ledger.Balance("dana"), dana);
        EXPECT_EQ(f.ledger.Balance("erin"), erin);
    }
}

TEST(ThirdRoomTable, ARoundGoesFromTheSeatToTheNextRoundsBets)
{
    namespace t = thirdroomtabletests;
    namespace L = Game::RoomLiterals;
    // This test plays one round at seat 6 step by step and compares what the replies told with
    // what the table recorded.
    t::Fixture f;
    f.ledger.SetBalance("dana", 5000);
    // The room's opening asks for its text: the bots' seats and the house's, with its bank, come
    // with it.
    const auto opening = f.Ask(L::kRoomCmdInfoText, {});
    EXPECT_EQ(gameserver::JsonReplyCommands(opening),
              (std::vector<std::string>{ L::kRoomCmdInfoText, L::kRoomCmdPlayerSeated, L::kRoomCmdPlayerSeated, L::kRoomCmdPlayerSeated }));
    // Keyed by seat, so the order in which the bots and the house are announced does not matter.
    // The loop starts at 1 to pass over the text reply.
    std::map<int32_t, std::pair<std::string, double>> seated;
    for (size_t r = 1; r < opening.size(); ++r)
    {
        const rapidjson::Document d = t::Parsed(opening[r]);
        seated[d["seatNumber"].GetInt()] = { d["playerName"].GetString(), d["amount"].GetDouble() };
    }
    // The count is checked before the map is indexed, since indexing would add a missing seat.
    ASSERT_EQ(seated.count(ThirdRoomTable::kBotSeats[0]), 1u);
    EXPECT_EQ(seated.count(ThirdRoomTable::kBotSeats[1]), 1u);
    EXPECT_EQ(seated[ThirdRoomTable::kHouseSeat], std::make_pair(std::string(ThirdRoomTable::kHouseName), double(ThirdRoomTable::kHouseBank)))
        << "the house at its seat with its bank";

    EXPECT_EQ(gameserver::JsonReplyCommands(f.Sit(6)), (std::vector<std::string>{ L::kRoomCmdPlayerSeated, L::kRoomCmdBalances, L::kRoomCmdNewRound,
                                                                                    L::kRoomCmdRoundNumber, L::kRoomCmdBetCountdown }));
    // All 5000 go to the table here. With 20000 in the ledger, as in the tests of many rounds, the
    // seat takes kBuyIn.
    EXPECT_EQ(f.ledger.Balance("dana"), 0) << "the seat took the balance to the table";
    EXPECT_EQ(f.table.Held("dana"), 5000);
    const auto bet = f.Bet(6, "300");
    // Held still counts a running bet, so the sum in Chips stays whole in the middle of a round.
    EXPECT_EQ(f.table.Held("dana"), 5000) << "the bet is the table's while the round runs";
    const auto commands = gameserver::JsonReplyCommands(bet);
    // The number of replies is only bounded from below; what is fixed is that the player's own bet
    // comes first and the call for his turn last.
    ASSERT_GE(commands.size(), 6u);
    EXPECT_EQ(commands.front(), L::kRoomCmdPlayerBet);
    EXPECT_EQ(commands.back(), L::kRoomCmdNextTurn);
    // The last reply opens the turn, and it must name the player's seat although the bots have
    // bets in the round too.
    EXPECT_EQ(t::Parsed(bet.back())["nextSeatNumber"].GetInt(), 6) << "the player's turn comes first";
    std::map<int32_t, std::vector<int32_t>> hands;
    t::FollowDeal(bet, hands);
    // One card at this point: the opening deal gives a single card, and the second comes with the
    // first draw.
    EXPECT_EQ(hands[6].size(), 1u);
    EXPECT_EQ(hands[4].size(), 1u) << "the house's card";

    // The first draw is the second card; standing plays the bots and the house and settles.
    const auto draw = f.Act(L::kRoomActTurnAction, 6);
    t::FollowDeal(draw, hands);
    ASSERT_EQ(hands[6].size(), 2u);
    // Holds whichever replies carry the settlement, the draw's or those of the stand below.
    std::vector<std::string> settled = draw;
    // A draw can end the round by itself. A stand sent after that would be taken as the one that
    // opens the next round, so it is sent only while no winner has been told.
    if (!t::Has(draw, L::kRoomCmdWinner))
    {
        settled = f.Act(L::kRoomCmdTurnAfterAction, 6);
        t::FollowDeal(settled, hands);
    }
    ASSERT_TRUE(t::Has(settled, L::kRoomCmdWinner));
    EXPECT_TRUE(t::Has(settled, L::kRoomCmdBalances));
    const auto rounds = f.table.Rounds(t::kRoom);
    ASSERT_EQ(rounds.size(), 1u);
    // The house's cards as the replies dealt them, in the same order as the record keeps them.
    EXPECT_EQ(rounds[0].houseCards, hands[4]);
    // The bots are compared as well, so each card they drew must have been told in a reply.
    for (const ThirdRoomTable::SeatResult& seat : rounds[0].seats)
        EXPECT_EQ(seat.cards, hands[seat.seat]) << "seat " << seat.seat;
    // The player is looked up by account, because the bots have results in the same list and seat
    // 6 need not be first or last.
    const auto own = std::find_if(rounds[0].seats.begin(), rounds[0].seats.end(), [](const auto& seat) { return seat.account == "dana"; });
    ASSERT_NE(own, rounds[0].seats.end());
    EXPECT_EQ(own->seat, 6);
    EXPECT_EQ(own->chipsBefore, 5000);
    // The stake of 300 leaves the 5000 first and paid includes any stake given back: a loss pays 0
    // and leaves 4700, a push pays 300 and leaves 5000, a plain win pays 600 and leaves 5300.
    EXPECT_EQ(own->chipsAfter, 4700 + own->paid);
    EXPECT_EQ(f.table.Held("dana"), own->chipsAfter);
    // The house's seat, told again as the room opens once more, shows the bank the round left.
    const auto reopened = f.Ask(L::kRoomCmdInfoText, {});
    ASSERT_FALSE(reopened.empty());
    // The house is the last seat told when the room opens, so the last reply is the one to read.
    EXPECT_EQ(t::Parsed(reopened.back())["seatNumber"].GetInt(), ThirdRoomTable::kHouseSeat);
    EXPECT_EQ(t::Parsed(reopened.back())["amount"].GetDouble(), double(rounds[0].houseAfter));
    // The record, the announced amount and the ledger must agree on the house's chips once the
    // round is settled.
    EXPECT_EQ(rounds[0].houseAfter, f.ledger.Balance(ThirdRoomTable::HouseAccount(t::kRoom)));

    // The result stays until the player ends his turn once more: then the round's end and the
    // next round's bets.
    EXPECT_FALSE(t::Has(settled, L::kRoomCmdRoundOver)) << "the result went with the payouts";
    // The same command that stood during the round now closes it: before the winner it ends the
    // turn, after the winner it brings the round's end and the next countdown.
    EXPECT_EQ(gameserver::JsonReplyCommands(f.Act(L::kRoomCmdTurnAfterAction, 6)),
              (std::vector<std::string>{ L::kRoomCmdRoundOver, L::kRoomCmdTurnAfterAction, L::kRoomCmdNewRound, L::kRoomCmdRoundNumber,
                                         L::kRoomCmdBetCountdown }));
    // A bet of the next round is taken without sitting down again.
    EXPECT_TRUE(t::Has(f.Bet(6, "100"), L::kRoomCmdDealCards));
}

TEST(ThirdRoomTable, EveryRoundSettlesByTheRulesAndKeepsEveryChip)
{
    namespace t = thirdroomtabletests;
    namespace L = Game::RoomLiterals;
    using R = gameserver::TwentyOneRules;
    t::Fixture f;
    f.ledger.SetBalance("dana", 20000);
    f.Sit(1);
    // Carried from round to round, so the chips a round starts with must be those the round before
    // it ended with.
    int64_t chipsNow = ThirdRoomTable::kBuyIn;
    // Taken after the sit-down, when the house and the bots already have their chips; each later
    // round must come back to this sum.
    const int64_t chips = f.Chips();
    std::map<std::string, int> outcomes;
    for (int round = 0; round < 200; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        // Five stakes from 100 to 500 against seven targets give 35 pairings before they repeat.
        // Round 9, for example, bets 500 and draws to 14.
        const int64_t amount = 100 + 100 * (round % 5);
        std::vector<std::string> replies = f.Bet(1, std::to_string(amount));
        ASSERT_TRUE(t::Has(replies, L::kRoomCmdDealCards));
        // The player draws to a total that changes with the round, from 12 to 18.
        const int32_t target = 12 + round % 7;
        std::map<int32_t, std::vector<int32_t>> hands;
        t::FollowDeal(replies, hands);
        // The loop ends with the winner, whether a stand or a draw brought it, so no request is
        // sent into a finished round.
        while (!t::Has(replies, L::kRoomCmdWinner))
        {
            // The wire's codes count as the room counts them.
            int hard = 0;
            bool ace = false;
            for (int32_t code : hands[1])
            {
                // Ranks run from the ace at 0. An ace counts 1 here, ranks 1 to 8 count 2 to 9,
                // and ranks 9 to 12 are all held at 10.
                const int rank = code % 13;
                hard += rank == 0 ? 1 : std::min(rank + 1, 10);
                ace = ace || rank == 0;
            }
            // One ace may count 11 when that does not pass 21. Codes 0 and 12 give a hard 11 and
            // so 21; with a five between them the hard count is 16 and stays 16. Two aces make 12,
            // since a second 11 would be too many.
            const int total = ace && hard + 10 <= 21 ? hard + 10 : hard;
            // The first request of a round is a draw: one card counts 11 at most and the lowest
            // target is 12.
            replies = f.Act(hands[1].size() < 2 || total < target ? L::kRoomActTurnAction : L::kRoomCmdTurnAfterAction, 1);
            EXPECT_TRUE(t::EndsTheWait(replies));
            t::FollowDeal(replies, hands);
        }
        // The record is copied out of the list, and own refers into this copy.
        const ThirdRoomTable::RoundRecord record = f.table.Rounds(t::kRoom).back();
        ASSERT_FALSE(record.seats.empty());
        // The result for seat 1 comes first in the record, ahead of the bots'. In the test that
        // plays at seat 8 the player's result is the last one.
        const ThirdRoomTable::SeatResult& own = record.seats.front();
        EXPECT_EQ(own.seat, 1);
        EXPECT_EQ(own.bet, amount);
        EXPECT_EQ(own.chipsBefore, chipsNow);
        EXPECT_EQ(own.chipsAfter, chipsNow - amount + own.paid);
        EXPECT_EQ(f.table.Held("dana"), own.chipsAfter);
        chipsNow = own.chipsAfter;
        // Each seat's payout is the rules' for the hands the records keep (back in the dealer's
        // cards: the room counts a suit from the ace).
        auto dealerCards = [](const std::vector<int32_t>& codes) {
            std::vector<gameserver::Card> cards;
            // The wire has the ace at rank 0 and the dealer's cards have it at 12, so each rank
            // moves down by one around the circle: 0 becomes 12, 1 becomes 0 and 12 becomes 11.
            // The suit is the code divided by 13 on both sides, so code 14 is rank 0 of suit 1.
            for (int32_t code : codes)
                cards.push_back(gameserver::MakeCard((code % 13 + 12) % 13, code / 13));
            return cards;
        };
        const std::vector<gameserver::Card> house = dealerCards(record.houseCards);
        // Tells whether some seat was not bust. When all are, the house has nobody to draw
        // against, so its total is not checked.
        bool anyStanding = false;
        for (const ThirdRoomTable::SeatResult& seat : record.seats)
        {
            // The payout is worked out afresh from the recorded cards, for the bots as for the
            // player, rather than taken from what the table announced.
            EXPECT_EQ(seat.paid, R::Payout(dealerCards(seat.cards), house, seat.bet)) << "seat " << seat.seat;
            anyStanding = anyStanding || !R::IsBust(dealerCards(seat.cards));
        }
        if (anyStanding)
        {
            EXPECT_FALSE(R::HouseDraws(house)) << "the house stopped under 17";
        }
        EXPECT_EQ(own.cards, hands[1]);
        EXPECT_EQ(record.houseCards, hands[4]);
        // Sorted by what came back: nothing, the stake, twice the stake, or any other amount,
        // which counts as a natural.
        outcomes[own.paid == 0 ? "lost" : own.paid == amount ? "pushed" : own.paid == 2 * amount ? "won" : "natural"] += 1;
        EXPECT_EQ(f.Chips(), chips) << "a chip was lost or made";
        // The stand after the winner opens the next round; without it the next bet would be
        // refused.
        const auto next = f.Act(L::kRoomCmdTurnAfterAction, 1);
        ASSERT_TRUE(t::Has(next, L::kRoomCmdBetCountdown));
        EXPECT_TRUE(t::EndsTheWait(next));
    }
    // Makes sure that the 200 rounds met each kind of outcome, so the payout check above was not
    // passed on a few of them alone.
    for (const char* outcome : { "lost", "pushed", "won", "natural" })
        EXPECT_GT(outcomes[outcome], 0) << "no round " << outcome;
}

// A side bet rides beside the bet: the player's bet reply carries it, it leaves the seat's chips
// with the bet, and it pays even money when the seat's first two cards are a pair and goes to
// the house otherwise; each bet is settled by its own outcome, and no chip is lost or made.
TEST(ThirdRoomTable, ASideBetPaysEvenMoneyOnAPairOfFirstCardsAndIsLostOtherwise)
{
    namespace t = thirdroomtabletests;
    namespace L = Game::RoomLiterals;
    t::Fixture f;
    f.ledger.SetBalance("dana", 20000);
    f.Sit(1);
    const int64_t chips = f.Chips();
    std::map<std::string, int> outcomes;
    for (int round = 0; round < 300; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        // The main bet stays at 100 while the side bet goes through 100, 200 and 300, so a swap of
        // the two amounts shows in two rounds out of three.
        const int64_t amount = 100, side = 100 + 100 * (round % 3);
        // The side bets lose more often than they pay: the rounds end with the chips.
        if (f.table.Held("dana") < amount + side)
            break;
        std::vector<std::string> replies =
            f.Ask(L::kRoomActPlaceBet, { { L::kParamSeatNumber, "1" }, { L::kParamBetAmount, std::to_string(amount) }, { L::kParamSideBetAmount, std::to_string(side) } });
        ASSERT_TRUE(t::Has(replies, L::kRoomCmdDealCards));
        // The first reply is the player's own bet; the bots' bets come behind it.
        const rapidjson::Document own = t::Parsed(replies.front());
        EXPECT_EQ(own["sideBets"][0].GetDouble(), double(side));
        EXPECT_EQ(own["mainBets"][0].GetDouble(), double(amount));
        // Standing on the single card of the opening deal is enough here: the hand must still end
        // with two cards or more, which the size check asserts before the first two are read.
        std::vector<std::string> settled = f.Act(L::kRoomCmdTurnAfterAction, 1);
        ASSERT_TRUE(t::Has(settled, L::kRoomCmdWinner));
        const ThirdRoomTable::RoundRecord record = f.table.Rounds(t::kRoom).back();
        const ThirdRoomTable::SeatResult& seat = record.seats.front();
        ASSERT_GE(seat.cards.size(), 2u);
        // A pair is by rank, whatever the suits: codes 3 and 16 both leave 3.
        const bool pair = seat.cards[0] % 13 == seat.cards[1] % 13;
        EXPECT_EQ(seat.side, side);
        EXPECT_EQ(seat.sidePaid, pair ? 2 * side : 0);
        // With a side bet of 200 on a pair and the main bet lost, 300 leave the chips and 400 come
        // back, so the seat ends 100 up.
        EXPECT_EQ(seat.chipsAfter, seat.chipsBefore - amount - side + seat.paid + seat.sidePaid);
        EXPECT_EQ(f.table.Held("dana"), seat.chipsAfter);
        // Each bet is settled by its own outcome: the seat's collection takes the stakes of the
        // bets that brought nothing back, then its payout gives what the others brought back; a
        // bet that went the other way from its neighbour is neither paid nor taken with it.
        std::vector<std::pair<std::string, double>> answers;
        for (const std::string& reply : settled)
        {
            const rapidjson::Document d = t::Parsed(reply);
            const std::string command = d[GameLiterals::Viewer::kJsonCommandKey].GetString();
            // The bots are paid and collected from in the same replies, so only those for seat 1
            // are kept, in the order they came.
            if ((command == L::kRoomCmdSeatPaid || command == L::kRoomCmdSeatCollected) && d["seatNumber"].GetInt() == 1)
                answers.emplace_back(command, d["amount"].GetDouble());
        }
        std::vector<std::pair<std::string, double>> expected;
        // With 100 lost and a side bet of 200 won, the seat must see 100 collected and then 400
        // paid. If both are lost there is one collection of 300 and no payout. A pushed main bet
        // has its stake back and counts as not lost.
        if (const int64_t lost = (seat.paid > 0 ? 0 : amount) + (seat.sidePaid > 0 ? 0 : side); lost > 0)
            expected.emplace_back(L::kRoomCmdSeatCollected, double(lost));
        if (seat.paid + seat.sidePaid > 0)
            expected.emplace_back(L::kRoomCmdSeatPaid, double(seat.paid + seat.sidePaid));
        EXPECT_EQ(answers, expected);
        outcomes[pair ? "paid" : "lost"] += 1;
        // Counts the rounds where one bet brought something back and the other did not, the case
        // that needs a collection and a payout together.
        if ((seat.paid > 0) != pair)
            outcomes["apart"] += 1;
        EXPECT_EQ(f.Chips(), chips) << "a chip was lost or made";
        ASSERT_TRUE(t::Has(f.Act(L::kRoomCmdTurnAfterAction, 1), L::kRoomCmdBetCountdown));
    }
    for (const char* outcome : { "paid", "lost", "apart" })
        EXPECT_GT(outcomes[outcome], 0) << "no side bet " << outcome;
}

TEST(ThirdRoomTable, OneSeedDealsOneRunAndAnotherSeedAnother)
{
    namespace t = thirdroomtabletests;
    namespace L = Game::RoomLiterals;
    // Plays five rounds on a ledger and table of its own and returns all the replies after the
    // sit-down in order, so two runs can be compared text by text.
    auto play = [](uint64_t seed) {
        gameserver::Ledger ledger;
        ThirdRoomTable table(seed);
        const t::Params seat{ { L::kParamSeatNumber, "8" }, { L::kParamBetAmount, "500" } };
        const t::Params acting{ { L::kParamActingSeat, "8" } };
        table.Replies(ledger, t::kRoom, "dana", L::kRoomActSitDown, seat);
        std::vector<std::string> all;
        // The two equal commands do different work: the first stands and settles the round, the
        // second opens the next one for the following bet.
        for (int round = 0; round < 5; ++round)
            for (const char* command : { L::kRoomActPlaceBet, L::kRoomCmdTurnAfterAction, L::kRoomCmdTurnAfterAction })
                for (std::string& reply : table.Replies(ledger, t::kRoom, "dana", command, command == L::kRoomActPlaceBet ? seat : acting))
                    all.push_back(std::move(reply));
        return all;
    };
    EXPECT_EQ(play(3), play(3));
    // This also guards the line above, which would hold for replies that had nothing to do with
    // the seed.
    EXPECT_NE(play(3), play(4));
}

TEST(ThirdRoomTable, LeavingInARoundPlaysItOutAndFreesTheSeat)
{
    namespace t = thirdroomtabletests;
    namespace L = Game::RoomLiterals;
    // The player goes in two ways, by a request that is answered or by a call to Leave, and the
    // checks below the branch are the same for both.
    for (bool byRequest : { true, false })
    {
        SCOPED_TRACE(byRequest ? "the leave request" : "gone from the room");
        t::Fixture f;
        f.ledger.SetBalance("dana", 5000);
        f.Sit(8);
        const int64_t chips = f.Chips();
        // The player leaves with his bet on the table and his turn still open.
        f.Bet(8, "1000");
        if (byRequest)
        {
            const auto commands = gameserver::JsonReplyCommands(f.Act(L::kRoomActLeaveSeat, 8));
            // Asserted before the last two commands are read by their place from the end.
            ASSERT_GE(commands.size(), 2u);
            EXPECT_EQ(commands.back(), L::kRoomCmdPlayerLeftSeat);
            EXPECT_EQ(commands[commands.size() - 2], L::kRoomCmdRoundOver) << "the round played out ends before the seat is left";
            EXPECT_TRUE(t::Has(f.Act(L::kRoomActLeaveSeat, 8), L::kRoomCmdNotice)) << "the seat is gone";
        }
        else
            f.table.Leave(f.ledger, "dana");
        EXPECT_EQ(f.table.Held("dana"), 0);
        ASSERT_EQ(f.table.Rounds(t::kRoom).size(), 1u);
        // The bet of 1000 is not given back for leaving: 4000 return from the table, with what the
        // played-out round paid on top.
        EXPECT_EQ(f.ledger.Balance("dana"), 4000 + f.table.Rounds(t::kRoom)[0].seats.back().paid);
        EXPECT_EQ(f.Chips(), chips);
        // The seat is free for another player.
        f.user = "erin";
        // The new player comes after the chips are compared, since Chips follows the name in user.
        EXPECT_TRUE(t::Has(f.Sit(8), L::kRoomCmdBetCountdown));
    }
}

TEST(ThirdRoomTable, TheServerPlaysItInTheTablesRoomsOnly)
{
    namespace L = Game::RoomLiterals;
    struct Case
    {
        const char* room; // nullptr: no join
        bool answered;
    };
    // The name must match in case, and the number after it may be missing. A player who joined no
    // room is treated like one in another room.
    const Case cases[] = { { "Dealer room 1", true }, { "Dealer room", true }, { "Table 1", false }, { "dealer room 1", false }, { nullptr, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.room ? c.room : "(no join)");
        gameserver::GameExtension game;
        game.NoteSignIn("dana");
        if (c.room != nullptr)
            game.NoteRoomJoin("dana", c.room);
        const auto replies = game.JsonReplies("dana", L::kRoomActSitDown, { { L::kParamSeatNumber, "1" } });
        const std::vector<std::string> seated = { L::kRoomCmdPlayerSeated, L::kRoomCmdBalances, L::kRoomCmdNewRound, L::kRoomCmdRoundNumber,
                                                  L::kRoomCmdBetCountdown };
        // Outside the table's rooms the answer is an empty list, not a notice: the request does
        // not reach the table.
        EXPECT_EQ(gameserver::JsonReplyCommands(replies), c.answered ? seated : std::vector<std::string>());
        // The join's announce: the room's details take the lobby there.
        const auto announced =
            gameserver::JsonReplyCommands(game.JsonReplies("dana", GameLiterals::Network::kAnnounceCommandB, { { GameLiterals::Network::kAnnounceKeyPlayer, "dana" } }));
        EXPECT_EQ(announced, c.answered ? std::vector<std::string>{ GameLiterals::Lobby::kResetTableCommand } : std::vector<std::string>());
    }
    // Joining another room takes the seat with it, the round played out.
    gameserver::GameExtension game;
    // The balance set through the game is the one the seat takes its chips from.
    game.SetLegacyBalance("dana", 3000);
    game.NoteRoomJoin("dana", "Dealer room 1");
    game.JsonReplies("dana", L::kRoomActSitDown, { { L::kParamSeatNumber, "1" } });
    game.JsonReplies("dana", L::kRoomActPlaceBet, { { L::kParamSeatNumber, "1" }, { L::kParamBetAmount, "400" } });
    // All 3000 are at the table now, and the next check finds them there with the bet of 400 still
    // counted.
    EXPECT_EQ(game.LegacyBalance("dana"), 0);
    EXPECT_EQ(game.ThirdRoom().Held("dana"), 3000);
    // A join elsewhere must settle the round before the chips go back, which is why one finished
    // round is expected below.
    game.NoteRoomJoin("dana", "Table 1");
    EXPECT_EQ(game.ThirdRoom().Held("dana"), 0);
    ASSERT_EQ(game.ThirdRoom().Rounds("Dealer room 1").size(), 1u);
    // 3000 less the bet of 400 is 2600, and the round's payout comes on top. Seat 1 is the first
    // in the record.
    EXPECT_EQ(game.LegacyBalance("dana"), 2600 + game.ThirdRoom().Rounds("Dealer room 1")[0].seats.front().paid);
}
