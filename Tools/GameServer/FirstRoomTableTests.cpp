// The first card room's table: the requests it refuses (the room's error, no chip moved), rounds
// from the seat through the settling to the next round's bets, the double, split and insurance
// taking their stakes and settling by the rules, every round's record against the ledger with no
// chip lost or made, one seed one run, and leaving in a round playing it out.
#include "Tools/GameServer/FirstRoomTable.h"

#include "Game/Rooms/Room1/RoomController1Literals.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Tools/GameServer/JsonReplyText.h"
#include "Tools/GameServer/Ledger.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

namespace firstroomtabletests
{
namespace R1 = Game::Room1Literals;
namespace BetLit = Game::RoomLiterals;
using gameserver::FirstRoomTable;
using Params = std::map<std::string, std::string>;
// Every helper of the fixture asks in this one room, and the records are looked up by the same
// text, so a test that plays in another room would find none of its rounds under this name.
constexpr const char kRoom[] = "Card room 1";
// Some of these texts are both asked and answered: entry 14 is sent as a hit and is also the reply
// that names the seat whose turn it is, and entry 19 is sent as a double and looked for in its
// answer.
constexpr const char* kHit = R1::kCommands[14];
constexpr const char* kStand = R1::kCommands[17];
constexpr const char* kDouble = R1::kCommands[19];
constexpr const char* kError = R1::kCommands[26];

// Parse copies the strings into the document's own memory, so the result stays usable after the
// reply's text is gone. A rapidjson document can be moved but not copied, hence the return by
// value of the local.
rapidjson::Document Parsed(const std::string& reply)
{
    rapidjson::Document document;
    document.Parse(reply.c_str());
    return document;
}

// Looks only at the replies' commands, not their contents, and other replies may stand beside the
// one sought. An empty list gives false, which lets StandOut start its loop with nothing gathered.
bool Has(const std::vector<std::string>& replies, const char* command)
{
    const std::vector<std::string> commands = gameserver::JsonReplyCommands(replies);
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

// The reply of the command (the last one when there are several).
std::optional<rapidjson::Document> Last(const std::vector<std::string>& replies, const char* command)
{
    // Stays empty when no reply carries the command. A later match replaces an earlier one, so of
    // two turn replies, the first for seat 2 and the second for seat 0, the caller gets seat 0.
    std::optional<rapidjson::Document> found;
    for (const std::string& reply : replies)
        if (gameserver::JsonReplyCommands({ reply })[0] == command)
            found = Parsed(reply);
    return found;
}

// One user, one ledger and one table, built afresh by each test or case, so no chip, seat or round
// carries over. The ledger stands apart from the table and must be handed to each call that may
// move chips.
struct Fixture
{
    gameserver::Ledger ledger;
    // The seed fixes the cards the tests meet. Checks that hang on a pair, an ace or a natural are
    // therefore chosen by cards, not by round number, and still hold when the seed changes.
    FirstRoomTable table{ 7 };
    std::string user = "dana";
    // Some cases write this seat as the literal "2", and others use seat 1 as a seat that is not
    // the user's, so a new value here has to be followed there.
    int32_t seat = 2;

    // The table and its house come with the room's first request.
    Fixture() { table.Replies(ledger, kRoom, user, R1::Requests::kActionE, {}); }

    std::vector<std::string> Ask(const char* command, Params params) { return table.Replies(ledger, kRoom, user, command, params); }
    std::vector<std::string> Sit(int32_t number) { return Ask(R1::Requests::kSitDown, { { R1::Requests::kKeyName, user }, { R1::Requests::kKeySeatNumber, std::to_string(number) } }); }
    // The amount is text, not a number, so that a case can send what no integer could carry, such
    // as "1000.5".
    std::vector<std::string> Bet(const std::string& amount) { return Ask(BetLit::kRoomActPlaceBet, { { BetLit::kParamBetAmount, amount }, { BetLit::kParamSeatNumber, std::to_string(seat) } }); }
    std::vector<std::string> Act(const char* command) { return Ask(command, { { "seat", std::to_string(seat) } }); }
    // The sum a correct table keeps constant. A bet of 2000 lowers the balance by 2000 and raises
    // the held stake by as much, so it changes nothing here, and a payout only moves chips between
    // these accounts. SetBalance does change it, so the sum must be taken after such a call or the
    // balance put back.
    int64_t Chips() const
    {
        int64_t sum = ledger.Balance(user) + table.Held(user) + ledger.Balance(gameserver::FirstRoomTable::HouseAccount(kRoom));
        for (int32_t bot = 1; bot <= 2; ++bot)
            sum += ledger.Balance(gameserver::FirstRoomTable::BotAccount(kRoom, bot)) + table.Held(gameserver::FirstRoomTable::BotAccount(kRoom, bot));
        return sum;
    }
    // The user's two opening cards (the room's codes) from a deal's replies.
    static std::pair<int32_t, int32_t> Opening(const std::vector<std::string>& replies, int32_t number)
    {
        std::optional<rapidjson::Document> deal = Last(replies, R1::kCommands[6]);
        if (!deal)
            return { -1, -1 };
        // The deal's arrays have one entry for each seat, counted from 0, while seats count from
        // 1: seat 2 is read at index 1.
        return { (*deal)["first"][number - 1].GetInt(), (*deal)["second"][number - 1].GetInt() };
    }
    // Reads the second card because the first lies face down as code 52, and 52 % 13 is 0, which
    // the callers would take for an ace. Without a deal the result is -1, whose remainder is -1
    // and so no ace.
    static int32_t HouseUp(const std::vector<std::string>& replies)
    {
        std::optional<rapidjson::Document> deal = Last(replies, R1::kCommands[6]);
        return deal ? (*deal)["second"][gameserver::FirstRoomTable::kHouseSeat - 1].GetInt() : -1;
    }
    // Plays the running round out by standing (a round a natural ended is over already).
    std::vector<std::string> StandOut()
    {
        // Only replies gathered here end the loop, so at least one stand is sent even when the
        // round was settled before the call. A split leaves two hands to stand on; the limit of
        // three keeps a round that never settles from hanging the test.
        std::vector<std::string> all;
        for (int i = 0; i < 3 && !Has(all, R1::kCommands[25]); ++i)
            for (std::string& reply : Act(kStand))
                all.push_back(std::move(reply));
        return all;
    }
    // Opens the next round from a settled one.
    void NextRound() { ASSERT_TRUE(Has(Act(kHit), R1::kCommands[4])) << "the next round's bets open"; }
};

// Each settled round against the ledger: the seat's balance moved by its stakes and payout, the
// house's by what the seats lost and won.
void CheckRecord(const gameserver::FirstRoomTable::RoundRecord& record)
{
    // Counted from the house's side: a seat that staked 2000 and was paid 4000 adds -2000, and one
    // that was paid nothing adds 2000.
    int64_t houseTook = 0;
    for (const gameserver::FirstRoomTable::SeatResult& s : record.seats)
    {
        SCOPED_TRACE(s.account);
        EXPECT_EQ(s.balanceAfter, s.balanceBefore - s.staked + s.paid);
        // Only seats that bet belong in a record; one with a zero stake would pass the balance
        // check above unnoticed.
        EXPECT_GT(s.staked, 0);
        houseTook += s.staked - s.paid;
    }
    EXPECT_EQ(record.houseAfter - record.houseBefore, houseTook);
}
} // namespace firstroomtabletests

// Walks one table through its states: nobody seated, bets open, a round running, the round over.
// Each refusal must leave the state as it was, since the next case starts from it.
TEST(FirstRoomTable, RefusesWhatTheTableCannotTakeAndMovesNoChip)
{
    namespace t = firstroomtabletests;
    t::Fixture f;
    const int64_t chips = f.Chips();
    struct Case
    {
        const char* name;
        // Takes the fixture as an argument instead of capturing it, so the cases can be listed
        // first and then run one after another on the same table.
        std::function<std::vector<std::string>(t::Fixture&)> ask;
    };
    const std::vector<Case> before = {
        { "a bet before the seat", [](t::Fixture& x) { return x.Bet("1000"); } },
        { "a hit before the seat", [](t::Fixture& x) { return x.Act(t::kHit); } },
        { "the house's seat", [](t::Fixture& x) { return x.Sit(gameserver::FirstRoomTable::kHouseSeat); } },
        { "a bot's seat", [](t::Fixture& x) { return x.Sit(gameserver::FirstRoomTable::kBotSeats[0]); } },
        { "no seat number", [](t::Fixture& x) { return x.Sit(9); } },
        { "a seat that is no number", [](t::Fixture& x) { return x.Ask(t::R1::Requests::kSitDown, { { "seat", "2x" } }); } },
    };
    for (const Case& c : before)
    {
        SCOPED_TRACE(c.name);
        // Compares the whole list, so an error followed by some other reply fails too, which a
        // search with Has would let through.
        EXPECT_EQ(gameserver::JsonReplyCommands(c.ask(f)), std::vector<std::string>{ t::kError });
        EXPECT_EQ(f.Chips(), chips);
    }
    ASSERT_TRUE(t::Has(f.Sit(f.seat), t::R1::kCommands[4])) << "the seat opens the bets";
    const int64_t balance = f.ledger.Balance(f.user);
    // The amounts sit just outside the range: 999 is one under the 1000 that is accepted further
    // down, and 20001 is one over the largest bet.
    const std::vector<Case> betting = {
        { "a second seat", [](t::Fixture& x) { return x.Sit(1); } },
        { "under the minimum", [](t::Fixture& x) { return x.Bet("999"); } },
        { "over the maximum", [](t::Fixture& x) { return x.Bet("20001"); } },
        { "no whole number", [](t::Fixture& x) { return x.Bet("1000.5"); } },
        { "a negative bet", [](t::Fixture& x) { return x.Bet("-1000"); } },
        { "another seat's bet", [](t::Fixture& x) { return x.Ask(t::BetLit::kRoomActPlaceBet, { { "amount", "1000" }, { "seat", "1" } }); } },
        { "another user", [](t::Fixture& x) { return x.table.Replies(x.ledger, t::kRoom, "eve", t::BetLit::kRoomActPlaceBet, { { "amount", "1000" }, { "seat", "2" } }); } },
        { "a hit before the deal", [](t::Fixture& x) { return x.Act(t::kHit); } },
        { "a double before the deal", [](t::Fixture& x) { return x.Act(t::kDouble); } },
    };
    for (const Case& c : betting)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gameserver::JsonReplyCommands(c.ask(f)), std::vector<std::string>{ t::kError });
        // Needed beside the total: a refused bet that still moved chips from the balance to the
        // held stake would leave the total unchanged.
        EXPECT_EQ(f.ledger.Balance(f.user), balance);
        EXPECT_EQ(f.Chips(), chips);
    }
    // A bet of 2000 is within the table's limits, so with 1500 chips the balance is the only
    // reason left to refuse it.
    f.ledger.SetBalance(f.user, 1500);
    EXPECT_EQ(gameserver::JsonReplyCommands(f.Bet("2000")), std::vector<std::string>{ t::kError }) << "over the balance";
    // Puts the balance back, or the last check of the total against the sum taken at the start
    // would fail.
    f.ledger.SetBalance(f.user, balance);

    // In a round: a second bet, and the choices the cards forbid.
    const std::vector<std::string> dealt = f.Bet("1000");
    ASSERT_TRUE(t::Has(dealt, t::R1::kCommands[6]));
    const int64_t inRound = f.Chips();
    // A natural settles the round within the deal's replies, and then there is no running round in
    // which to try these requests.
    if (!t::Has(dealt, t::R1::kCommands[25]))
    {
        EXPECT_EQ(gameserver::JsonReplyCommands(f.Bet("1000")), std::vector<std::string>{ t::kError });
        const auto [a, b] = t::Fixture::Opening(dealt, f.seat);
        // Card codes with the same remainder by 13 have the same rank: 3 and 16 both give 3. With
        // a pair the split would be accepted and take a stake, so the refusal is tried only
        // without one.
        if (a % 13 != b % 13)
        {
            EXPECT_EQ(gameserver::JsonReplyCommands(f.Act(t::R1::Requests::kActionD)), std::vector<std::string>{ t::kError }) << "no pair";
        }
        // Remainder 0 is the ace, the one card that lets the player insure, so the refusal is
        // expected for the other ranks.
        if (t::Fixture::HouseUp(dealt) % 13 != 0)
        {
            EXPECT_EQ(gameserver::JsonReplyCommands(f.Act(t::R1::Requests::kActionC)), std::vector<std::string>{ t::kError }) << "no ace";
        }
        EXPECT_EQ(gameserver::JsonReplyCommands(f.Act(t::R1::Requests::kActionE)), std::vector<std::string>{ t::kError });
        EXPECT_EQ(f.Chips(), inRound);
    }
    f.StandOut();
    EXPECT_EQ(gameserver::JsonReplyCommands(f.Act(t::kDouble)), std::vector<std::string>{ t::kError }) << "after the round ended";
    EXPECT_EQ(gameserver::JsonReplyCommands(f.Act(t::R1::Requests::kActionD)), std::vector<std::string>{ t::kError });
    EXPECT_EQ(f.Chips(), chips);
}

// Plays eight rounds in a row on one table, since the round numbers, the growing list of records
// and the way from one round to the next show only over several.
TEST(FirstRoomTable, PlaysRoundsThatSettleThroughTheLedger)
{
    namespace t = firstroomtabletests;
    t::Fixture f;
    const int64_t chips = f.Chips();
    const std::vector<std::string> seated = f.Sit(f.seat);
    // The exact replies in their order: one added, dropped or moved fails here, while the later
    // checks only ask whether a reply is there.
    EXPECT_EQ(gameserver::JsonReplyCommands(seated),
              (std::vector<std::string>{ "SeatTaken", "SeatTaken", "SeatTaken", "BalanceChanged", "RoundReset", "RoundNumber", "BetTimerStarted" }));
    // Requests carry no time, so the table knows it only from Tick. The call at the top of each
    // round therefore also gives the time from which that round's pause is counted.
    int64_t now = 1000; // the table's clock, driven here
    for (int round = 1; round <= 8; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_TRUE(f.table.Tick(f.ledger, now).empty()) << "the bets are open: the clock opens nothing";
        const int64_t before = f.ledger.Balance(f.user);
        std::vector<std::string> replies = f.Bet("2000");
        ASSERT_TRUE(t::Has(replies, t::R1::kCommands[6]));
        // The room shows the house's second card: its first lies face down.
        const std::optional<rapidjson::Document> deal = t::Last(replies, t::R1::kCommands[6]);
        const int32_t house = gameserver::FirstRoomTable::kHouseSeat - 1;
        EXPECT_EQ((*deal)["first"][house].GetInt(), 52) << "the house's first card lies face down";
        EXPECT_NE((*deal)["second"][house].GetInt(), 52) << "the house shows its second card";
        // A natural ends the round in the deal's replies.
        if (!t::Has(replies, t::R1::kCommands[25]))
        {
            // Checked only while the round runs; after a natural the payout has already reached
            // the balance.
            EXPECT_EQ(f.ledger.Balance(f.user), before - 2000) << "the bet leaves the balance";
            EXPECT_EQ(f.table.Held(f.user), 2000);
        }
        // One hit, then stands.
        for (int step = 0; step < 10 && !t::Has(replies, t::R1::kCommands[25]); ++step)
            replies = f.Act(step < 1 ? t::kHit : t::kStand);
        // The loop above overwrites the replies at each step, so from here on they are those of
        // the one request that settled the round, or of the bet when a natural did.
        ASSERT_TRUE(t::Has(replies, t::R1::kCommands[25])) << "the round was settled";
        EXPECT_TRUE(t::Has(replies, t::R1::kCommands[7])) << "the house turns its card over";
        const std::vector<gameserver::FirstRoomTable::RoundRecord> records = f.table.Rounds(t::kRoom);
        // One record for each settled round, so the count shows both a round missed and a round
        // recorded twice.
        ASSERT_EQ(records.size(), size_t(round));
        t::CheckRecord(records.back());
        EXPECT_EQ(records.back().round, round);
        EXPECT_GE(records.back().houseCards.size(), 2u);
        EXPECT_EQ(f.table.Held(f.user), 0);
        EXPECT_EQ(f.Chips(), chips) << "no chip lost or made";
        // The balance travels as text. The last such reply is the one read, because an earlier one
        // may still show the balance before the payout.
        EXPECT_EQ(std::string((*t::Last(replies, "BalanceChanged"))["balance"].GetString()), std::to_string(f.ledger.Balance(f.user)));
        // Settled, the turn goes to nobody, which takes the player's choices away.
        const std::optional<rapidjson::Document> turn = t::Last(replies, t::R1::kCommands[14]);
        ASSERT_TRUE(turn.has_value());
        EXPECT_EQ((*turn)["seat"].GetInt(), 0) << "the settled round left the player's choices offered";
        // The banner's first named result is the player's own, a loss as well as a win.
        const auto own = std::find_if(records.back().seats.begin(), records.back().seats.end(), [&](const auto& s) { return s.account == f.user; });
        // Must stop the test: the result is dereferenced below, and the end iterator may not be.
        ASSERT_NE(own, records.back().seats.end());
        const std::optional<rapidjson::Document> winner = t::Last(replies, t::R1::kCommands[25]);
        std::string named;
        double amount = 0.0;
        // Entries with an empty name or a zero amount are passed over until the first that has
        // both.
        for (rapidjson::SizeType i = 0; i < (*winner)["names"].Size() && named.empty(); ++i)
            if ((*winner)["names"][i].GetString()[0] != '\0' && (*winner)["amounts"][i].GetDouble() != 0.0)
            {
                named = (*winner)["names"][i].GetString();
                amount = (*winner)["amounts"][i].GetDouble();
            }
        // A seat paid just what it staked has a net of zero, which the search above skips, so the
        // name found may then be another seat's.
        if (own->paid != own->staked)
        {
            EXPECT_EQ(named, f.user);
            // The banner carries the net result: a stake of 2000 paid with 4000 shows 2000, and
            // one paid nothing shows -2000. Whole amounts of this size are exact in a double, so
            // plain equality holds.
            EXPECT_EQ(amount, double(own->paid - own->staked));
        }
        // The result stands kNextRoundMs, then the clock opens the next round's bets; or a hit
        // opens them at once.
        if (round % 2 == 1)
        {
            EXPECT_TRUE(f.table.Tick(f.ledger, now + gameserver::FirstRoomTable::kNextRoundMs - 1).empty());
            const auto pushed = f.table.Tick(f.ledger, now + gameserver::FirstRoomTable::kNextRoundMs);
            std::vector<std::string> opened;
            // Tick gives each reply with the user it is meant for; only one user sits here, so
            // another name would be a reply sent astray.
            for (const auto& [user, reply] : pushed)
            {
                EXPECT_EQ(user, f.user);
                opened.push_back(reply);
            }
            EXPECT_TRUE(t::Has(opened, t::R1::kCommands[4])) << "the next round's bets open";
            // Moves the test's clock along with the table's, so the next round's first Tick does
            // not go back in time.
            now += gameserver::FirstRoomTable::kNextRoundMs;
        }
        else
            f.NextRound();
    }
}

// A settled round's result stands for the table's pause, its own or the one the server gives it
// (a road that samples the result by the Player's frames asks for a longer one): the clock opens
// nothing a millisecond before the pause ends and the next round's bets when it ends.
TEST(FirstRoomTable, TheNextRoundsBetsOpenWhenTheTablesPauseEnds)
{
    namespace t = firstroomtabletests;
    struct Case
    {
        const char* name;
        std::optional<int64_t> pause; // none: the table's own
        int64_t expected;
    };
    const Case cases[] = {
        { "the table's own", std::nullopt, gameserver::FirstRoomTable::kNextRoundMs },
        { "a longer one", 12000, 12000 },
        { "a shorter one", 500, 500 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new table for each case, so a pause set by one does not reach the next.
        t::Fixture f;
        if (c.pause)
            f.table.SetPause(*c.pause);
        // This Tick comes before the seat and the bet because the settling takes its time from the
        // last Tick. With a pause of 500 the bets must still be closed at 1499 and open at 1500.
        constexpr int64_t kSettledAt = 1000;
        EXPECT_TRUE(f.table.Tick(f.ledger, kSettledAt).empty()) << "nobody sits: nothing opens";
        f.Sit(f.seat);
        std::vector<std::string> replies = f.Bet("2000");
        if (!t::Has(replies, t::R1::kCommands[25]))
            replies = f.StandOut();
        ASSERT_TRUE(t::Has(replies, t::R1::kCommands[25])) << "the round was not settled";
        EXPECT_TRUE(f.table.Tick(f.ledger, kSettledAt + c.expected - 1).empty()) << "the bets opened before the pause ended";
        std::vector<std::string> opened;
        for (const auto& [user, reply] : f.table.Tick(f.ledger, kSettledAt + c.expected))
            opened.push_back(reply);
        EXPECT_TRUE(t::Has(opened, t::R1::kCommands[4])) << "no bets opened when the pause ended";
    }
}

// Plays until the cards have allowed each of the three choices once. Insurance and the split are
// tried before the double, because they need an ace or a pair, while the double is tried on
// whatever hand is left.
TEST(FirstRoomTable, DoubleSplitAndInsuranceTakeTheirStakes)
{
    namespace t = firstroomtabletests;
    t::Fixture f;
    const int64_t chips = f.Chips();
    f.Sit(f.seat);
    bool doubled = false, split = false, insured = false;
    for (int round = 0; round < 400 && !(doubled && split && insured); ++round)
    {
        std::vector<std::string> replies = f.Bet("1000");
        if (!t::Has(replies, t::R1::kCommands[25]))
        {
            const auto [a, b] = t::Fixture::Opening(replies, f.seat);
            // Read after the bet has left the balance, so the differences below are the extra
            // stakes alone.
            const int64_t balance = f.ledger.Balance(f.user);
            std::vector<std::string> answer;
            if (!insured && t::Fixture::HouseUp(replies) % 13 == 0)
            {
                answer = f.Act(t::R1::Requests::kActionC);
                ASSERT_TRUE(t::Has(answer, t::R1::kCommands[20]));
                // Insurance costs half the bet: 500 on 1000.
                EXPECT_EQ(f.ledger.Balance(f.user), balance - 500);
                EXPECT_EQ(gameserver::JsonReplyCommands(f.Act(t::R1::Requests::kActionC)), std::vector<std::string>{ t::kError }) << "once";
                insured = true;
                f.StandOut();
                // The user's result is read at index 0, here and below, so a change of the
                // fixture's seat must keep it first in the record.
                EXPECT_EQ(f.table.Rounds(t::kRoom).back().seats[0].insurance, 500);
            }
            else if (!split && a % 13 == b % 13)
            {
                answer = f.Act(t::R1::Requests::kActionD);
                ASSERT_TRUE(t::Has(answer, t::R1::kCommands[12]));
                EXPECT_EQ(f.ledger.Balance(f.user), balance - 1000);
                // The second hand takes a stake equal to the first, 1000 and 1000.
                EXPECT_EQ(f.table.Held(f.user), 2000);
                EXPECT_EQ(gameserver::JsonReplyCommands(f.Act(t::R1::Requests::kActionD)), std::vector<std::string>{ t::kError }) << "once";
                split = true;
                f.StandOut();
                EXPECT_EQ(f.table.Rounds(t::kRoom).back().seats[0].hands.size(), 2u);
            }
            else if (!doubled)
            {
                answer = f.Act(t::kDouble);
                ASSERT_TRUE(t::Has(answer, t::R1::kCommands[19]));
                EXPECT_TRUE(t::Has(answer, t::R1::kCommands[25])) << "the doubled hand stands and the round plays out";
                doubled = true;
                const gameserver::FirstRoomTable::SeatResult own = f.table.Rounds(t::kRoom).back().seats[0];
                // The bet of 1000 and as much again for the double, which draws one card to the
                // two dealt and then stands.
                EXPECT_EQ(own.staked, 2000);
                EXPECT_EQ(own.hands[0].size(), 3u);
            }
            else
                f.StandOut();
        }
        t::CheckRecord(f.table.Rounds(t::kRoom).back());
        EXPECT_EQ(f.Chips(), chips);
        // A failed assertion inside NextRound leaves only that function: the failure is recorded,
        // but this loop goes on.
        f.NextRound();
    }
    // Without these three checks a run in which the right cards never came would pass with its
    // branches untried.
    EXPECT_TRUE(doubled);
    EXPECT_TRUE(split);
    EXPECT_TRUE(insured);
}

TEST(FirstRoomTable, OneSeedDealsOneRunAndLeavingPlaysTheRoundOut)
{
    namespace t = firstroomtabletests;
    std::vector<std::string> runs[2];
    // Two separate tables with the same seed and the same requests; their replies are then
    // compared as text, so the cards, the bots' bets and the order must all agree.
    for (std::vector<std::string>& run : runs)
    {
        t::Fixture f;
        f.Sit(f.seat);
        run = f.Bet("3000");
    }
    EXPECT_EQ(runs[0], runs[1]);

    t::Fixture f;
    const int64_t chips = f.Chips();
    f.Sit(f.seat);
    f.Bet("5000");
    f.table.Leave(f.ledger, f.user);
    EXPECT_EQ(f.table.Held(f.user), 0);
    EXPECT_EQ(f.Chips(), chips);
    // Holds whether the round was still running when the user left or a natural had already
    // settled it: either way it is recorded once.
    ASSERT_EQ(f.table.Rounds(t::kRoom).size(), 1u);
    t::CheckRecord(f.table.Rounds(t::kRoom).back());
    // A seated user is refused a second seat, so this sit-down succeeds only if leaving gave up
    // the first one.
    EXPECT_TRUE(t::Has(f.Sit(1), t::R1::kCommands[0])) << "the seat is free again";
}

// A bot that fell under the minimum bet is bought back in out of the house's account when the
// next bets open, so it bets again; the chips it gets are the house's, none made.
TEST(FirstRoomTable, ABotUnderTheMinimumIsBoughtBackInFromTheHouse)
{
    namespace t = firstroomtabletests;
    using gameserver::FirstRoomTable;
    t::Fixture f;
    const std::string broke = FirstRoomTable::BotAccount(t::kRoom, 1), other = FirstRoomTable::BotAccount(t::kRoom, 2);
    // One chip short is the largest balance that cannot bet. It is set before the total is taken,
    // since setting it changes that total.
    f.ledger.SetBalance(broke, FirstRoomTable::kLimits.minimum - 1);
    const int64_t chips = f.Chips();
    const int64_t house = f.ledger.Balance(FirstRoomTable::HouseAccount(t::kRoom));
    const int64_t otherBefore = f.ledger.Balance(other);
    f.Sit(f.seat);
    EXPECT_EQ(f.ledger.Balance(broke), FirstRoomTable::kBotStake) << "bought back in to its stake";
    // The house pays only the difference: with a minimum of 1000 the bot holds 999 and gets its
    // stake less 999.
    EXPECT_EQ(f.ledger.Balance(FirstRoomTable::HouseAccount(t::kRoom)), house - (FirstRoomTable::kBotStake - FirstRoomTable::kLimits.minimum + 1));
    EXPECT_EQ(f.ledger.Balance(other), otherBefore) << "a bot with chips gets none";
    EXPECT_EQ(f.Chips(), chips);
    const std::vector<std::string> replies = f.Bet("1000");
    // The same command also answers a split and may come for several seats, so the seat inside
    // each reply has to be compared too.
    bool bet = false;
    for (const std::string& reply : replies)
        if (gameserver::JsonReplyCommands({ reply })[0] == t::R1::kCommands[12] && t::Parsed(reply)["seat"].GetInt() == FirstRoomTable::kBotSeats[0])
            bet = true;
    EXPECT_TRUE(bet) << "the bot bets again";
    EXPECT_EQ(f.Chips(), chips);
}
