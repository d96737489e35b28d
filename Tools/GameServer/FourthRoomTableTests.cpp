// The fourth room's table and its game: the card codes and the settling, the requests it
// refuses (with the room's notice, no chip moved), a round from the seat through the deal, the
// show and the next round's bets, the standing option that bets for the player as the bets open,
// every round settled by the rules through the ledger with no chip lost or made, one seed one run,
// and leaving in a dealt round settling it.
#include "Tools/GameServer/FourthRoomTable.h"

#include "Game/Literals/NetworkLiterals.h"
#include "Game/Literals/ViewerLiterals.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Tools/GameServer/Dealer/FourthRoomRules.h"
#include "Tools/GameServer/JsonReplyText.h"
#include "Tools/GameServer/Ledger.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <map>
#include <set>

namespace fourthroomtabletests
{
namespace L = Game::RoomLiterals;
namespace R4 = Game::Room4Literals;
using gameserver::FourthRoomRules;
using gameserver::FourthRoomTable;
using Params = std::map<std::string, std::string>;
// The name must be one the table answers for: the last test gets no reply at all for "room 4" or
// "Dealer room 1".
constexpr const char kRoom[] = "Room 4 tiles";

// Parse copies the strings into the document, so the result outlives the reply's text. A reply
// that is no JSON leaves a null document, and looking up a key in that trips rapidjson's own
// assertion instead of failing an expectation.
rapidjson::Document Parsed(const std::string& reply)
{
    rapidjson::Document document;
    document.Parse(reply.c_str());
    return document;
}

// The first reply of the command; an empty document when there is none.
rapidjson::Document First(const std::vector<std::string>& replies, const char* command)
{
    for (const std::string& reply : replies)
    {
        rapidjson::Document d = Parsed(reply);
        // Each reply up to the match must be an object with its command as a string, since the
        // lookup has no fallback for a missing key.
        if (std::string(d[GameLiterals::Viewer::kJsonCommandKey].GetString()) == command)
            return d;
    }
    // A null document cannot be indexed, so a test that reads a field straight from the result
    // relies on the command being among the replies.
    return rapidjson::Document();
}

// One name for each reply, in the same order. Comparing the whole list therefore pins the order of
// the replies too, and an index into it also finds the reply itself.
std::vector<std::string> Commands(const std::vector<std::string>& replies) { return gameserver::JsonReplyCommands(replies); }

bool Has(const std::vector<std::string>& replies, const char* command)
{
    const std::vector<std::string> commands = Commands(replies);
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

// One table with its ledger, one user and a clock that moves only when told to. The seed is fixed
// unless a test gives another, so a test sees the same cards on every run. Requests from a second
// user go to the table directly, because Ask sends as the fixture's user.
struct Fixture
{
    gameserver::Ledger ledger;
    FourthRoomTable table;
    std::string user = "dana";
    int64_t now = 0;

    // The table, its bots and its house come with the room's first request.
    explicit Fixture(uint64_t seed = 7) : table(seed) { Ask(Game::RoomLiterals::kRoomCmdInfoText, {}); }
    // The params are the request's whole content; a test leaves one out to send a request without
    // it.
    std::vector<std::string> Ask(const char* command, Params params) { return table.Replies(ledger, kRoom, user, command, params); }
    // Sitting and betting name the seat by kParamSeatNumber, while the option, the show and the
    // leave name it by kParamActingSeat. Mixing them up would send a request without its seat.
    std::vector<std::string> Sit(int32_t seat) { return Ask(R4::kRoomActSitDown, { { L::kParamSeatNumber, std::to_string(seat) }, { L::kParamPlayerName, user } }); }
    std::vector<std::string> Bet(int32_t seat, const std::string& amount)
    {
        return Ask(L::kRoomActPlaceBet, { { L::kParamSeatNumber, std::to_string(seat) }, { L::kParamBetAmount, amount } });
    }
    std::vector<std::string> Option(int32_t seat, const std::string& choice)
    {
        return Ask(R4::kRoomActBetOption, { { R4::kParamActingSeat, std::to_string(seat) }, { R4::kParamOptionChoice, choice } });
    }
    // Serves the commands that need nothing but the acting seat: the show and the leave.
    std::vector<std::string> Act(const char* command, int32_t seat) { return Ask(command, { { R4::kParamActingSeat, std::to_string(seat) } }); }
    // The clock past the next round's time: the replies it pushes to the player.
    std::vector<std::string> NextRound()
    {
        // Replies takes no time, so the table learns the clock from Tick alone. Each call adds a
        // whole interval, even when no round opens, so an empty answer means that the table is
        // waiting for something other than time.
        now += FourthRoomTable::kNextRoundMs;
        std::vector<std::string> replies;
        for (auto& [to, reply] : table.Tick(ledger, now))
        {
            // Tick addresses each reply to a user; with one player at the table a reply to another
            // name, such as a bot's, is a failure.
            EXPECT_EQ(to, user);
            replies.push_back(reply);
        }
        return replies;
    }
    // The sum stays the same through sitting, betting, settling and leaving. The player and the
    // bots count with their balance and what the table holds of them, the house with its balance
    // alone. A second user's chips are not in it, so a test that brings one must add them itself.
    int64_t Chips() const
    {
        int64_t sum = ledger.Balance(user) + table.Held(user) + ledger.Balance(FourthRoomTable::HouseAccount(kRoom));
        for (int32_t bot = 1; bot <= 2; ++bot)
            sum += ledger.Balance(FourthRoomTable::BotAccount(kRoom, bot)) + table.Held(FourthRoomTable::BotAccount(kRoom, bot));
        return sum;
    }
};

// The reference points into the round passed in, and Rounds gives copies. Keep the round in a
// local for as long as the reference is used, or read the field within the same expression.
const FourthRoomTable::SeatResult& SeatOf(const FourthRoomTable::RoundRecord& round, int32_t seat)
{
    for (const FourthRoomTable::SeatResult& result : round.seats)
        if (result.seat == seat)
            return result;
    // ADD_FAILURE marks the test as failed but goes on, so something has to be returned: the first
    // seat's result, or an exception from at when the round has no seats.
    ADD_FAILURE() << "no result for seat " << seat;
    return round.seats.at(0);
}
} // namespace fourthroomtabletests

using gameserver::FourthRoomRules;
using gameserver::FourthRoomTable;

TEST(FourthRoomRules, TheRoomsCardsCountTheirRanksAndTheLastDigitSettles)
{
    // The dealer's Two to Eight are the room's 28 (the Two plus c / 4, as its faces show them);
    // the Nines to Aces are not.
    EXPECT_EQ(FourthRoomRules::TableCard(gameserver::MakeCard(0, 3)), 3) << "the two of the fourth suit";
    // The code is the rank counted from the Two, times 4, plus the suit: 6 * 4 + 2 = 26. A nine
    // would start at 28, past the last code of 27.
    EXPECT_EQ(FourthRoomRules::TableCard(gameserver::MakeCard(6, 2)), 26) << "the eight of the third suit";
    EXPECT_EQ(FourthRoomRules::TableCard(gameserver::MakeCard(7, 0)), FourthRoomRules::kNoCard) << "a nine";
    EXPECT_EQ(FourthRoomRules::TableCard(gameserver::MakeCard(12, 1)), FourthRoomRules::kNoCard) << "an ace";
    std::set<int32_t> codes;
    // The whole deck goes through, and the set drops repeated codes. Two cards sharing a code
    // would leave fewer than 28, and a code past the eights would raise the highest above 27.
    for (int c = 0; c < gameserver::kDeckSize; ++c)
        if (const int32_t code = FourthRoomRules::TableCard(gameserver::Card(c)); code != FourthRoomRules::kNoCard)
            codes.insert(code);
    EXPECT_EQ(codes.size(), 28u);
    EXPECT_EQ(*codes.rbegin(), 27);
    // Code 3 is a two, worth 2 points, so the sum shows that the empty place adds nothing and does
    // not spoil the other card.
    EXPECT_EQ(FourthRoomRules::Points({ FourthRoomRules::kNoCard, 3 }), 2) << "no card counts nothing";

    // Codes 0-3 twos, 4-7 threes, 16-19 sixes, 20-23 sevens, 24-27 eights; a bet of 100.
    struct Case
    {
        const char* name;
        std::vector<int32_t> seat, house;
        // The plain sum of both cards, before the last digit is taken: two sevens are 14 here and
        // settle as 4.
        int32_t points;
        int64_t paid;
    };
    // A card's points are code / 4 + 2, so 16 is a six and { 0, 16 } makes 2 + 6 = 8. The amount
    // paid includes the bet: 200 for a win, 100 for a tie, 0 for a loss. The last digits decide,
    // which is why 14 ties with 4 and 9 beats 10.
    const Case cases[] = {
        { "8 beats 14 (4)", { 0, 16 }, { 20, 21 }, 8, 200 },
        { "14 (4) loses to 8", { 20, 21 }, { 0, 16 }, 14, 0 },
        { "4 against 4 gets the bet back", { 20, 21 }, { 0, 1 }, 14, 100 },
        { "10 counts 0 and loses to 4", { 24, 1 }, { 0, 1 }, 10, 0 },
        { "9 beats 10", { 16, 4 }, { 24, 1 }, 9, 200 },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(FourthRoomRules::Points(c.seat), c.points) << c.name;
        EXPECT_EQ(FourthRoomRules::Value(c.seat), c.points % 10) << c.name;
        EXPECT_EQ(FourthRoomRules::Payout(c.seat, c.house, 100), c.paid) << c.name;
    }
}

TEST(FourthRoomRules, ABotBetsAnOptionItsChipsCoverOrNothing)
{
    // A fixed seed gives the same rolls on each run, so the check below that all three amounts
    // turn up cannot pass one time and fail the next.
    std::mt19937_64 rolls(5);
    std::set<int64_t> seen;
    for (int i = 0; i < 200; ++i)
    {
        // 5000 chips cover every option, so all three amounts are open to the bot. The 600 used
        // below cover 100 and 500 but not 1000.
        const int64_t bet = FourthRoomRules::BotBet(5000, rolls);
        EXPECT_TRUE(bet == 100 || bet == 500 || bet == 1000) << bet;
        seen.insert(bet);
        EXPECT_LE(FourthRoomRules::BotBet(600, rolls), 500);
    }
    EXPECT_EQ(seen.size(), 3u) << "the bots vary their bets";
    // 99 is one chip short of the smallest option, so the bot sits the round out with a bet of 0.
    EXPECT_EQ(FourthRoomRules::BotBet(99, rolls), 0);
    // The options run from 1 to 3; the numbers on either side are worth 0, which stands for no
    // bet.
    EXPECT_EQ(FourthRoomRules::OptionAmount(0), 0);
    EXPECT_EQ(FourthRoomRules::OptionAmount(4), 0);
}

TEST(FourthRoomTable, RefusesWhatItCannotTakeWithTheNoticeAndMovesNoChip)
{
    namespace t = fourthroomtabletests;
    namespace L = Game::RoomLiterals;
    namespace R4 = Game::Room4Literals;
    // Each case starts from a table where the player sits at seat 2, in the phase given.
    enum class Phase
    {
        // The player has not sat down; the other phases all begin with the sit-down at seat 2.
        Standing,
        Betting,
        // The bet of 100 is in and the cards are dealt but not shown, so the round is still open.
        Dealt,
        // The hands are shown and the round is settled, but the clock has not moved, so the next
        // bets are not open yet.
        Over,
        Left,
    };
    struct Case
    {
        const char* name;
        Phase phase;
        const char* command;
        t::Params params;
        // Who sends the request under test. The steps that lead up to the phase are sent by the
        // fixture's user in any case.
        const char* user = "dana";
        // The player's balance before sitting down. A case lowers it to make chips the reason for
        // the refusal: 99 is below the minimum bet, and 700 is below a bet of 800 or option 3.
        int64_t balance = 5000;
    };
    const char* seat = L::kParamSeatNumber;
    const char* acting = R4::kParamActingSeat;
    const char* amount = L::kParamBetAmount;
    const char* choice = R4::kParamOptionChoice;
    // Each case should have one reason to be refused. Seat 5 is free, unlike the bots' 3 and 7 and
    // the house's 4, so a sit-down there fails because of who asks. A bet of 800 lies within the
    // limits of 100 and 1000, so with 700 chips only the chips can refuse it.
    const Case cases[] = {
        { "a bot's seat", Phase::Standing, R4::kRoomActSitDown, { { seat, "3" } } },
        { "the house's seat", Phase::Standing, R4::kRoomActSitDown, { { seat, "4" } } },
        { "seat 9", Phase::Standing, R4::kRoomActSitDown, { { seat, "9" } } },
        { "seat 0", Phase::Standing, R4::kRoomActSitDown, { { seat, "0" } } },
        { "a seat that is no whole number", Phase::Standing, R4::kRoomActSitDown, { { seat, "2x" } } },
        { "no seat number", Phase::Standing, R4::kRoomActSitDown, {} },
        { "a balance under the minimum bet", Phase::Standing, R4::kRoomActSitDown, { { seat, "2" } }, "dana", 99 },
        { "a second seat", Phase::Betting, R4::kRoomActSitDown, { { seat, "5" } } },
        { "a second player", Phase::Betting, R4::kRoomActSitDown, { { seat, "5" } }, "erin" },
        { "a bet before sitting", Phase::Standing, L::kRoomActPlaceBet, { { seat, "2" }, { amount, "100" } } },
        { "another seat's bet", Phase::Betting, L::kRoomActPlaceBet, { { seat, "5" }, { amount, "100" } } },
        { "another player's bet", Phase::Betting, L::kRoomActPlaceBet, { { seat, "2" }, { amount, "100" } }, "erin" },
        { "under the minimum", Phase::Betting, L::kRoomActPlaceBet, { { seat, "2" }, { amount, "99" } } },
        { "over the maximum", Phase::Betting, L::kRoomActPlaceBet, { { seat, "2" }, { amount, "1001" } } },
        { "over the chips", Phase::Betting, L::kRoomActPlaceBet, { { seat, "2" }, { amount, "800" } }, "dana", 700 },
        { "no whole number", Phase::Betting, L::kRoomActPlaceBet, { { seat, "2" }, { amount, "100abc" } } },
        { "a fraction", Phase::Betting, L::kRoomActPlaceBet, { { seat, "2" }, { amount, "150.5" } } },
        { "no amount", Phase::Betting, L::kRoomActPlaceBet, { { seat, "2" } } },
        { "a second bet", Phase::Dealt, L::kRoomActPlaceBet, { { seat, "2" }, { amount, "100" } } },
        { "a bet after the round ended", Phase::Over, L::kRoomActPlaceBet, { { seat, "2" }, { amount, "100" } } },
        { "no option on at the bet", Phase::Betting, R4::kRoomActBetOption, { { acting, "2" }, { choice, "0" } } },
        { "option 4", Phase::Betting, R4::kRoomActBetOption, { { acting, "2" }, { choice, "4" } } },
        { "an option that is no number", Phase::Dealt, R4::kRoomActBetOption, { { acting, "2" }, { choice, "two" } } },
        { "an option over the chips", Phase::Betting, R4::kRoomActBetOption, { { acting, "2" }, { choice, "3" } }, "dana", 700 },
        { "another seat's option", Phase::Betting, R4::kRoomActBetOption, { { acting, "5" }, { choice, "1" } } },
        { "an option before sitting", Phase::Standing, R4::kRoomActBetOption, { { acting, "2" }, { choice, "1" } } },
        { "an option after leaving", Phase::Left, R4::kRoomActBetOption, { { acting, "2" }, { choice, "1" } } },
        { "a show before the deal", Phase::Betting, R4::kRoomCmdRevealSeatCards, { { acting, "2" } } },
        { "a show after the round ended", Phase::Over, R4::kRoomCmdRevealSeatCards, { { acting, "2" } } },
        { "a bot's show", Phase::Dealt, R4::kRoomCmdRevealSeatCards, { { acting, "3" } } },
        { "another player's show", Phase::Dealt, R4::kRoomCmdRevealSeatCards, { { acting, "2" } }, "erin" },
        { "another seat's leave", Phase::Betting, R4::kRoomActLeaveSeat, { { acting, "5" } } },
        { "a leave without a seat number", Phase::Betting, R4::kRoomActLeaveSeat, {} },
    };
    for (const Case& c : cases)
    {
        // A new table and ledger for each case, so that no seat, bet or chip carries over from the
        // case before.
        t::Fixture f;
        f.ledger.SetBalance(f.user, c.balance);
        // The second user has chips enough to sit and bet, so a refusal cannot come from an empty
        // balance.
        f.ledger.SetBalance("erin", 5000);
        if (c.phase != Phase::Standing)
        {
            ASSERT_TRUE(t::Has(f.Sit(2), L::kRoomCmdPlayerSeated)) << c.name;
            if (c.phase == Phase::Dealt || c.phase == Phase::Over)
            {
                // The player's bet is the last thing the table waits for: the bots bet and the
                // cards are dealt in the same list of replies.
                ASSERT_TRUE(t::Has(f.Bet(2, "100"), L::kRoomCmdDealCards)) << c.name;
            }
            if (c.phase == Phase::Over)
            {
                ASSERT_TRUE(t::Has(f.Act(R4::kRoomCmdRevealSeatCards, 2), L::kRoomCmdTurnsDone)) << c.name;
            }
            if (c.phase == Phase::Left)
            {
                ASSERT_TRUE(t::Has(f.Act(R4::kRoomActLeaveSeat, 2), L::kRoomCmdPlayerLeftSeat)) << c.name;
            }
        }
        // Counted after the setup, because a round played on the way to the phase rightly moves
        // chips between the player, the bots and the house.
        const int64_t chips = f.Chips() + f.ledger.Balance("erin");
        // The total would not change if a refused bet passed chips from the player to the house,
        // so the player's own share is compared by itself.
        const int64_t own = f.ledger.Balance(f.user) + f.table.Held(f.user);
        // A refused show or leave must not settle a round either, and that would add a record
        // here.
        const size_t rounds = f.table.Rounds(t::kRoom).size();
        const std::vector<std::string> replies = f.table.Replies(f.ledger, t::kRoom, c.user, c.command, c.params);
        // The notice has to be the only reply: a refusal that also sent a seat, a bet or a deal
        // would make the room show something that did not happen.
        EXPECT_EQ(t::Commands(replies), std::vector<std::string>{ L::kRoomCmdNotice }) << c.name;
        EXPECT_EQ(f.Chips() + f.ledger.Balance("erin"), chips) << c.name;
        EXPECT_EQ(f.ledger.Balance(f.user) + f.table.Held(f.user), own) << c.name;
        EXPECT_EQ(f.table.Rounds(t::kRoom).size(), rounds) << c.name;
    }
}

TEST(FourthRoomTable, ARoundGoesFromTheSeatThroughTheShowToTheNextRoundsBets)
{
    namespace t = fourthroomtabletests;
    namespace L = Game::RoomLiterals;
    namespace R4 = Game::Room4Literals;
    // The fixture has already made the room's first request and dropped its replies, which is why
    // the test asks for the text again to see the seats.
    t::Fixture f;
    f.ledger.SetBalance(f.user, 25000);
    // The room's text brings the bots' seats and the house's, which holds its seat with its bank
    // (left free, the room invited the player to a seat no sit-down takes).
    const std::vector<std::string> opened = f.Ask(L::kRoomCmdInfoText, {}); // asked again as the room opens
    // The text comes first and then one seated reply for each of the two bots and the house.
    EXPECT_EQ(t::Commands(opened),
              (std::vector<std::string>{ L::kRoomCmdInfoText, L::kRoomCmdPlayerSeated, L::kRoomCmdPlayerSeated, L::kRoomCmdPlayerSeated }));
    const std::vector<std::string> openedCommands = t::Commands(opened);
    std::map<int32_t, std::string> seated;
    for (size_t r = 0; r < opened.size(); ++r)
    {
        if (openedCommands[r] != L::kRoomCmdPlayerSeated)
            continue;
        rapidjson::Document d;
        d.Parse(opened[r].c_str());
        seated[d["seatNumber"].GetInt()] = d["playerName"].GetString();
    }
    EXPECT_EQ(seated, (std::map<int32_t, std::string>{ { 3, "Bot 1" }, { FourthRoomTable::kHouseSeat, FourthRoomTable::kHouseName }, { 7, "Bot 2" } }));
    EXPECT_EQ(t::Commands(f.Sit(FourthRoomTable::kHouseSeat)), std::vector<std::string>{ L::kRoomCmdNotice }) << "nobody takes the house's seat";

    const std::vector<std::string> sat = f.Sit(2);
    // The seat and the figures come before the round opens, and the countdown for the bets closes
    // the list.
    EXPECT_EQ(t::Commands(sat), (std::vector<std::string>{ L::kRoomCmdPlayerSeated, L::kRoomCmdBalances, L::kRoomCmdNewRound, L::kRoomCmdRoundNumber,
                                                            L::kRoomCmdBetCountdown }));
    EXPECT_EQ(t::First(sat, L::kRoomCmdPlayerSeated)["amount"].GetDouble(), double(FourthRoomTable::kBuyIn));
    EXPECT_EQ(f.ledger.Balance(f.user), 25000 - FourthRoomTable::kBuyIn) << "the buy-in left the balance for the table";
    // The figures are sent as text under a key numbered one below the seat: the house at seat 4 is
    // balance3, and the player at seat 2 is balance1 further down.
    EXPECT_EQ(std::string(t::First(sat, L::kRoomCmdBalances)["balance3"].GetString()), std::to_string(FourthRoomTable::kHouseBank)) << "the house's bank";
    EXPECT_EQ(t::First(sat, L::kRoomCmdBetCountdown)["dealerSeatNumber"].GetInt(), FourthRoomTable::kHouseSeat);

    // The bet entry's bet: the player's, then the bots', the deal with every seat's two cards.
    const std::vector<std::string> dealt = f.Bet(2, "300");
    const std::vector<std::string> commands = t::Commands(dealt);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), std::string(L::kRoomCmdPlayerBet)), 3);
    ASSERT_TRUE(t::Has(dealt, L::kRoomCmdDealCards));
    // The player's bet is sent ahead of the bots' bets, so the first bet reply is the player's.
    // Its bets array counts seats from 0, which puts seat 2 at index 1.
    const rapidjson::Document own = t::First(dealt, L::kRoomCmdPlayerBet);
    EXPECT_EQ(own["seatNumber"].GetInt(), 2);
    EXPECT_EQ(own["bets"][1].GetDouble(), 300.0);
    const rapidjson::Document deal = t::First(dealt, L::kRoomCmdDealCards);
    // Indexes 1, 2, 3 and 6 are seats 2, 3, 4 and 7: the player, the first bot, the house and the
    // second bot. The remaining four are checked to be empty below.
    for (int32_t index : { 1, 2, 3, 6 })
    {
        EXPECT_NE(deal["cards1"][index].GetInt(), FourthRoomRules::kNoCard) << "seat " << index + 1 << " is dealt";
        EXPECT_NE(deal["cards2"][index].GetInt(), FourthRoomRules::kNoCard) << "seat " << index + 1 << " is dealt";
    }
    for (int32_t index : { 0, 4, 5, 7 })
        EXPECT_EQ(deal["cards1"][index].GetInt(), FourthRoomRules::kNoCard) << "empty seat " << index + 1;
    EXPECT_EQ(std::string(deal["playerNames"][1].GetString()), f.user);
    // A full interval passes here, so it is the missing show that holds the next round back.
    EXPECT_TRUE(f.NextRound().empty()) << "no round opens while the cards are face down";

    // The show: the player's hand, then every hand and the settling.
    const std::vector<std::string> shown = f.Act(R4::kRoomCmdRevealSeatCards, 2);
    ASSERT_TRUE(t::Has(shown, L::kRoomCmdTurnsDone));
    const rapidjson::Document reveal = t::First(shown, R4::kRoomCmdRevealSeatCards);
    // The show must repeat the cards and points of the deal, not draw or count them anew.
    EXPECT_EQ(reveal["card1"].GetInt(), deal["cards1"][1].GetInt());
    EXPECT_EQ(reveal["card2"].GetInt(), deal["cards2"][1].GetInt());
    EXPECT_EQ(reveal["points"].GetInt(), deal["points"][1].GetInt());
    for (const char* command : { L::kRoomCmdWinner, L::kRoomCmdBalances })
        EXPECT_TRUE(t::Has(shown, command)) << command;
    ASSERT_EQ(f.table.Rounds(t::kRoom).size(), 1u);
    const FourthRoomTable::RoundRecord round = f.table.Rounds(t::kRoom)[0]; // Rounds gives a copy
    // Points into the local copy above, which has to stay in scope for the checks that follow.
    const FourthRoomTable::SeatResult& mine = t::SeatOf(round, 2);
    EXPECT_EQ(mine.seat, 2);
    EXPECT_EQ(mine.bet, 300);
    EXPECT_EQ(mine.paid, FourthRoomRules::Payout(mine.cards, round.houseCards, 300));
    // The deal's result is the net win and does not go below zero. A bet of 300 that wins is paid
    // 600 and gives 300; a tie, paid 300, and a loss, paid 0, both give 0.
    EXPECT_EQ(deal["results"][1].GetDouble(), double(std::max<int64_t>(0, mine.paid - 300))) << "the deal told the win";
    EXPECT_EQ(std::string(t::First(shown, L::kRoomCmdBalances)["balance1"].GetString()), std::to_string(FourthRoomTable::kBuyIn - 300 + mine.paid));

    // The result stays until the clock opens the next round.
    const std::vector<std::string> next = f.NextRound();
    // With no option left on, the new round stops at the countdown and places no bet for the
    // player.
    EXPECT_EQ(t::Commands(next), (std::vector<std::string>{ L::kRoomCmdRoundOver, L::kRoomCmdNewRound, L::kRoomCmdRoundNumber, L::kRoomCmdBetCountdown }));
    EXPECT_EQ(t::First(next, L::kRoomCmdRoundNumber)["value"].GetInt(), 2);
    // The bets are open and the player has not bet. More time neither opens a third round nor
    // closes this one, as the bet that follows is still taken.
    EXPECT_TRUE(f.NextRound().empty()) << "one round at a time";
    EXPECT_TRUE(t::Has(f.Bet(2, "100"), L::kRoomCmdDealCards));
}

TEST(FourthRoomTable, TheOptionOnAtTheDealBetsForThePlayerAsTheNextBetsOpen)
{
    namespace t = fourthroomtabletests;
    namespace L = Game::RoomLiterals;
    namespace R4 = Game::Room4Literals;
    t::Fixture f;
    // Two lost bets of 500 and one of 100 still leave 500 of the 1600, so each of the three rounds
    // can be dealt however the cards fall.
    f.ledger.SetBalance(f.user, 1600);
    f.Sit(5);
    // The bet button with option 2 on bets 500 at once.
    const std::vector<std::string> dealt = f.Option(5, "2");
    ASSERT_TRUE(t::Has(dealt, L::kRoomCmdDealCards));
    EXPECT_EQ(t::First(dealt, L::kRoomCmdPlayerBet)["bets"][4].GetDouble(), 500.0);
    // The room sends its toggles as it deals: option 2 stays chosen, and the next round bets it.
    EXPECT_TRUE(f.Option(5, "2").empty()) << "the deal's option is taken without a reply";
    f.Act(R4::kRoomCmdRevealSeatCards, 5);
    // Read before the clock moves, because the standing option bets as soon as the next round
    // opens.
    const int64_t chips = t::SeatOf(f.table.Rounds(t::kRoom).back(), 5).chipsAfter;
    const std::vector<std::string> next = f.NextRound();
    ASSERT_TRUE(t::Has(next, L::kRoomCmdDealCards)) << "the standing option went in";
    EXPECT_EQ(t::First(next, L::kRoomCmdPlayerBet)["bets"][4].GetDouble(), 500.0);
    // The 500 is already bet, yet the held chips equal those at the end of the last round: a bet
    // counts as held until its round is settled.
    EXPECT_EQ(f.table.Held(f.user), chips);

    // Switched off at the deal (choice 0), the next round waits for the player's bet.
    EXPECT_TRUE(f.Option(5, "0").empty());
    f.Act(R4::kRoomCmdRevealSeatCards, 5);
    const std::vector<std::string> waiting = f.NextRound();
    EXPECT_FALSE(t::Has(waiting, L::kRoomCmdPlayerBet));
    EXPECT_TRUE(t::Has(waiting, L::kRoomCmdBetCountdown));

    // A standing option the chips no longer cover bets nothing.
    EXPECT_TRUE(t::Has(f.Bet(5, "100"), L::kRoomCmdDealCards));
    EXPECT_TRUE(f.Option(5, "3").empty());
    f.Act(R4::kRoomCmdRevealSeatCards, 5);
    // How many chips are left depends on the rounds before. With 1000 or more the option would
    // rightly bet, so the check applies only below that.
    if (f.table.Held(f.user) < 1000)
    {
        EXPECT_FALSE(t::Has(f.NextRound(), L::kRoomCmdPlayerBet)) << "chips " << f.table.Held(f.user);
    }
}

TEST(FourthRoomTable, EveryRoundSettlesByTheRulesAndKeepsEveryChip)
{
    namespace t = fourthroomtabletests;
    namespace L = Game::RoomLiterals;
    namespace R4 = Game::Room4Literals;
    t::Fixture f;
    f.ledger.SetBalance(f.user, 30000);
    const int64_t start = f.Chips();
    f.Sit(8);
    std::set<int64_t> outcomes;
    for (int32_t round = 1; round <= 60; ++round)
    {
        // The bets run through 200 to 1000 and back to 100 as the rounds go on, so the settling is
        // tried with each whole hundred up to the maximum.
        const std::string amount = std::to_string(100 * (1 + round % 10));
        // Every third round bets through the option button instead: round 3 takes option 1 + 1 =
        // 2, round 6 takes option 1.
        const std::vector<std::string> dealt = round % 3 == 0 ? f.Option(8, std::to_string(1 + round % 2)) : f.Bet(8, amount);
        ASSERT_TRUE(t::Has(dealt, L::kRoomCmdDealCards)) << round;
        // An option left on would bet and deal by itself at the next round, and the bet of the
        // next pass would then be refused as a second one.
        f.Option(8, "0");
        EXPECT_EQ(f.Chips(), start) << "round " << round << " dealt";
        f.Act(R4::kRoomCmdRevealSeatCards, 8);
        EXPECT_EQ(f.Chips(), start) << "round " << round << " settled";
        const FourthRoomTable::RoundRecord record = f.table.Rounds(t::kRoom).back();
        EXPECT_EQ(record.round, round);
        EXPECT_EQ(record.houseCards.size(), 2u);
        int64_t houseGain = 0;
        // Starts with the house's two cards, and each seat adds its own two. A card dealt twice is
        // stored once, so with three seats anything below 8 gives it away.
        std::set<int32_t> cards(record.houseCards.begin(), record.houseCards.end());
        for (const FourthRoomTable::SeatResult& seat : record.seats)
        {
            EXPECT_EQ(seat.paid, FourthRoomRules::Payout(seat.cards, record.houseCards, seat.bet)) << round;
            EXPECT_EQ(seat.chipsAfter, seat.chipsBefore - seat.bet + seat.paid) << round;
            EXPECT_EQ(seat.points, FourthRoomRules::Points(seat.cards));
            // What the house wins from a seat is the bet less what it pays back: a bet of 300 paid
            // 600 costs the house 300.
            houseGain += seat.bet - seat.paid;
            cards.insert(seat.cards.begin(), seat.cards.end());
            // Only the player's seat is sorted into win, tie and loss, so the check after the loop
            // does not lean on the bots' luck.
            if (seat.seat == 8)
                outcomes.insert(seat.paid - seat.bet > 0 ? 1 : seat.paid == seat.bet ? 0 : -1);
        }
        EXPECT_EQ(cards.size(), 2 * (record.seats.size() + 1)) << "no card is dealt twice in a round";
        EXPECT_EQ(record.houseAfter - record.houseBefore, houseGain) << round;
        f.NextRound();
    }
    EXPECT_EQ(outcomes.size(), 3u) << "sixty rounds see wins, ties and losses";
    // Leaving takes the chips back to the balance.
    f.Act(R4::kRoomActLeaveSeat, 8);
    EXPECT_EQ(f.table.Held(f.user), 0);
    EXPECT_EQ(f.Chips(), start);
}

// What the room shows of each seat's chips, read from the replies as the room reads them in its
// table mode (a seat named with its chips; the balances' figures for the house's seat and the
// player's own), is the seat's chips as the table has them: with the round's bets down, each bet
// gone from its seat; with the hands shown and settled, what the round left it. The bots' seats
// are named with their payouts before the hands show (naming a seat hides its cards), never after.
// The bots' figures stood at their first chips, whatever they bet and won.
TEST(FourthRoomTable, TheSeatsFiguresTheRoomReadsAreTheirChipsWithTheBetsDownAndAfterTheSettling)
{
    namespace t = fourthroomtabletests;
    namespace L = Game::RoomLiterals;
    namespace R4 = Game::Room4Literals;
    t::Fixture f;
    f.ledger.SetBalance(f.user, 30000);
    // Keeps the latest figure for each seat across all the replies read so far; a seat that is not
    // named again keeps its old one, just as it would on the screen.
    std::map<int32_t, int64_t> shown; // by 1-based seat
    const auto read = [&shown](const std::vector<std::string>& replies) {
        // Starts anew with each list of replies, since a seat may be named again once the next
        // round is under way.
        bool handsShown = false;
        for (const std::string& reply : replies)
        {
            const rapidjson::Document d = t::Parsed(reply);
            const std::string command = d[GameLiterals::Viewer::kJsonCommandKey].GetString();
            if (command == L::kRoomCmdPlayerSeated)
            {
                EXPECT_FALSE(handsShown) << "a seat named after the hands showed loses its cards";
                shown[d["seatNumber"].GetInt()] = int64_t(d["amount"].GetDouble());
            }
            else if (command == L::kRoomCmdBalances)
            {
                shown[FourthRoomTable::kHouseSeat] = std::stoll(d["balance3"].GetString());
                shown[6] = std::stoll(d["balance5"].GetString()); // the player's seat, 6
            }
            else if (command == L::kRoomCmdTurnsDone)
                handsShown = true;
        }
    };
    // Gives the bots and the house their first figures, which the later comparisons need even for
    // a seat that is not named again.
    read(f.Ask(L::kRoomCmdInfoText, {}));
    read(f.Sit(6));
    int bets = 0, paidBots = 0;
    for (int32_t round = 1; round <= 30; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::vector<std::string> dealt = f.Bet(6, std::to_string(100 * (1 + round % 5)));
        ASSERT_TRUE(t::Has(dealt, L::kRoomCmdDealCards));
        read(dealt);
        // A copy, because reading the show's replies overwrites the figures as they stood with the
        // bets down.
        const std::map<int32_t, int64_t> atTheDeal = shown;
        read(f.Act(R4::kRoomCmdRevealSeatCards, 6));
        const FourthRoomTable::RoundRecord record = f.table.Rounds(t::kRoom).back();
        for (const FourthRoomTable::SeatResult& seat : record.seats)
        {
            SCOPED_TRACE("seat " + std::to_string(seat.seat));
            ++bets;
            EXPECT_EQ(atTheDeal.at(seat.seat), seat.chipsBefore - seat.bet) << "with the bets down";
            EXPECT_EQ(shown.at(seat.seat), seat.chipsAfter) << "after the settling";
            // A tie counts as paid too, since it gives the bet back. The count makes sure that a
            // bot's figure was checked at least once after chips came back to it.
            paidBots += seat.seat != 6 && seat.paid > 0 ? 1 : 0;
        }
        EXPECT_EQ(shown.at(FourthRoomTable::kHouseSeat), record.houseAfter);
        read(f.NextRound());
    }
    // The player alone accounts for 30 bets in 30 rounds, so more than 30 proves that bots were in
    // the comparison.
    EXPECT_GT(bets, 30);
    EXPECT_GT(paidBots, 0) << "no bot was paid: a payout's figure was never read";
}

TEST(FourthRoomTable, OneSeedDealsOneRunAndAnotherSeedAnother)
{
    namespace t = fourthroomtabletests;
    // Builds a whole table from the seed and plays four rounds, so two runs share no state. Only
    // the replies to the bets are collected; they carry the bots' bets and the cards, which is
    // where the seed shows.
    auto run = [](uint64_t seed) {
        t::Fixture f(seed);
        f.Sit(1);
        std::vector<std::string> all;
        for (int i = 0; i < 4; ++i)
        {
            for (std::string& reply : f.Bet(1, "200"))
                all.push_back(reply);
            // Without the show and the clock the round would stay open, and the next bet would be
            // refused instead of dealt.
            f.Act(Game::Room4Literals::kRoomCmdRevealSeatCards, 1);
            f.NextRound();
        }
        return all;
    };
    EXPECT_EQ(run(3), run(3));
    EXPECT_NE(run(3), run(4));
}

TEST(FourthRoomTable, LeavingADealtRoundSettlesItAndFreesTheSeat)
{
    namespace t = fourthroomtabletests;
    namespace L = Game::RoomLiterals;
    namespace R4 = Game::Room4Literals;
    t::Fixture f;
    f.ledger.SetBalance(f.user, 4000);
    const int64_t start = f.Chips();
    f.Sit(6);
    f.Bet(6, "1000");
    // Leaving stands in for the show: the hands are settled first, so the bet is won or lost by
    // the rules, and only then is the seat given up.
    const std::vector<std::string> left = f.Act(R4::kRoomActLeaveSeat, 6);
    EXPECT_TRUE(t::Has(left, L::kRoomCmdTurnsDone));
    EXPECT_EQ(t::Commands(left).back(), L::kRoomCmdPlayerLeftSeat);
    ASSERT_EQ(f.table.Rounds(t::kRoom).size(), 1u);
    EXPECT_EQ(f.table.Held(f.user), 0);
    // The balance can equal the seat's chips only because the whole 4000 went to the table at the
    // sit-down. With more than the buy-in, the part left behind would have to be added.
    EXPECT_EQ(f.ledger.Balance(f.user), t::SeatOf(f.table.Rounds(t::kRoom)[0], 6).chipsAfter);
    EXPECT_EQ(f.Chips(), start);
    // A round was settled and the interval has passed, but with the seat empty there is nobody to
    // open the next one for.
    EXPECT_TRUE(f.NextRound().empty()) << "no round for a seat that went";
    // The seat is free again: another player, then the first again after he goes (the server's
    // end of session).
    f.ledger.SetBalance("erin", 3000);
    EXPECT_TRUE(t::Has(f.table.Replies(f.ledger, t::kRoom, "erin", R4::kRoomActSitDown, { { L::kParamSeatNumber, "6" } }), L::kRoomCmdPlayerSeated));
    f.table.Replies(f.ledger, t::kRoom, "erin", L::kRoomActPlaceBet, { { L::kParamSeatNumber, "6" }, { L::kParamBetAmount, "100" } });
    // Leave takes no room or seat, only the user, and here it finds a round that is dealt but not
    // shown. The seat must be free afterwards all the same.
    f.table.Leave(f.ledger, "erin");
    EXPECT_EQ(f.table.Held("erin"), 0);
    EXPECT_TRUE(t::Has(f.Sit(6), L::kRoomCmdPlayerSeated));
}

TEST(FourthRoomTable, TheAnnounceCarriesTheRoomsBetLimitsInItsRoomsOnly)
{
    namespace t = fourthroomtabletests;
    t::Fixture f;
    const std::vector<std::string> details = f.Ask(GameLiterals::Network::kAnnounceCommandB, {});
    ASSERT_EQ(details.size(), 1u);
    const rapidjson::Document d = t::Parsed(details[0]);
    EXPECT_EQ(d["settingA"].GetDouble(), double(FourthRoomRules::kMinBet));
    EXPECT_EQ(d["settingB"].GetDouble(), double(FourthRoomRules::kMaxBet));
    // A room that is not the table's gets no reply at all, not even a notice, for the announce as
    // for the room's text.
    EXPECT_TRUE(f.table.Replies(f.ledger, "Dealer room 1", f.user, GameLiterals::Network::kAnnounceCommandB, {}).empty());
    EXPECT_TRUE(f.table.Replies(f.ledger, "room 4", f.user, Game::RoomLiterals::kRoomCmdInfoText, {}).empty());
}
