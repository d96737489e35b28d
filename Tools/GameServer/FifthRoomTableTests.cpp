// The fifth room's table: the requests it refuses (with the room's notice, no chip moved), rounds
// played to their end through the player's checks, calls, raises and folds with every chip
// accounted for in the ledger and in each round's record, the next round opened by the clock, one
// seed one run, and leaving in a round; the game's values and order of hands.
#include "Tools/GameServer/FifthRoomTable.h"

#include "Game/Rooms/Room5/RoomController5Literals.h"
#include "Tools/GameServer/Dealer/FifthRoomRules.h"
#include "Tools/GameServer/JsonReplyText.h"
#include "Tools/GameServer/Ledger.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <map>
#include <optional>

namespace fifthroomtabletests
{
namespace FR = GameLiterals::FifthRoom;
namespace X = GameLiterals::TableExits;
using gameserver::FifthRoomRules;
using gameserver::FifthRoomTable;
using Params = std::map<std::string, std::string>;
const std::string kRoom = FifthRoomTable::kRoomName;

rapidjson::Document Parsed(const std::string& reply)
{
    rapidjson::Document document;
    document.Parse(reply.c_str());
    return document;
}

std::string CommandOf(const std::string& reply) { return gameserver::JsonReplyCommands({ reply }).at(0); }

bool Refused(const std::vector<std::string>& replies)
{
    return replies.size() == 1 && CommandOf(replies[0]) == FR::kReplyCommands[25] &&
           std::string(Parsed(replies[0])["text"].GetString()) == FifthRoomTable::kRefusalText;
}

bool Has(const std::vector<std::string>& replies, const char* command)
{
    const std::vector<std::string> commands = gameserver::JsonReplyCommands(replies);
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

struct Fixture
{
    gameserver::Ledger ledger;
    FifthRoomTable table{ 11 };
    std::string user = "erin";
    int64_t now = 0;

    std::vector<std::string> Ask(const std::string& command, Params params = {}) { return table.Replies(ledger, kRoom, user, command, params); }
    std::vector<std::string> Sit(const std::string& seat, const std::string& amount = "1000")
    {
        return Ask(FR::kSitCommand, { { X::kKeySeat, seat }, { FR::kKeyBuyInAmount, amount } });
    }
    std::vector<std::string> Act(const char* command, int32_t seat = 3) { return Ask(command, { { X::kKeySeat, std::to_string(seat) } }); }
    std::vector<std::string> Raise(int64_t amount, int32_t seat = 3)
    {
        return Ask(FR::kSeatFormBetCommand, { { FR::kKeyAmountSeatForm, std::to_string(amount) }, { X::kKeySeat, std::to_string(seat) } });
    }
    std::vector<std::string> NextRound() { return TickAt(now + FifthRoomTable::kNextRoundMs); }
    // The table's clock at `at`: the replies of what it opened, all for the user.
    std::vector<std::string> TickAt(int64_t at)
    {
        now = at;
        std::vector<std::string> replies;
        for (auto& [to, reply] : table.Tick(ledger, now))
        {
            EXPECT_EQ(to, user);
            replies.push_back(reply);
        }
        return replies;
    }
    int64_t Chips() const
    {
        int64_t sum = ledger.Balance(user) + table.Held(user);
        for (int32_t bot = 1; bot <= 2; ++bot)
            sum += ledger.Balance(FifthRoomTable::BotAccount(kRoom, bot)) + table.Held(FifthRoomTable::BotAccount(kRoom, bot));
        return sum;
    }
};

// The least raise the last reply that names one offers the player.
int64_t LeastRaise(const std::vector<std::string>& replies)
{
    int64_t least = 0;
    for (const std::string& reply : replies)
    {
        const rapidjson::Document d = Parsed(reply);
        if (d.HasMember("raise"))
            least = int64_t(d["raise"].GetDouble());
    }
    return least;
}

TEST(FifthRoomTable, RefusesWhatItCannotTakeWithTheRoomsNoticeAndMovesNoChip)
{
    Fixture f;
    f.Ask(FR::kRoomNoticeRequest);
    const int64_t start = f.Chips();
    // Before a seat: every action and a stand-up.
    EXPECT_TRUE(Refused(f.Act(FR::kCheckCommand)));
    EXPECT_TRUE(Refused(f.Act(X::kStandUpCommand)));
    struct Sit
    {
        const char* seat;
        const char* amount;
    };
    for (const Sit& sit : std::vector<Sit>{ { "0", "1000" }, { "7", "1000" }, { "x", "1000" }, { "2", "1000" }, { "5", "1000" }, { "3", "399" },
                                            { "3", "4001" }, { "3", "400.5" }, { "3", "" }, { "3 ", "1000" } })
    {
        SCOPED_TRACE(std::string(sit.seat) + " / " + sit.amount);
        EXPECT_TRUE(Refused(f.Sit(sit.seat, sit.amount)));
        EXPECT_EQ(f.Chips(), start);
    }
    f.ledger.SetBalance("poor", 500);
    EXPECT_TRUE(Refused(f.table.Replies(f.ledger, kRoom, "poor", FR::kSitCommand, { { X::kKeySeat, "3" }, { FR::kKeyBuyInAmount, "600" } })));
    EXPECT_EQ(f.ledger.Balance("poor"), 500);

    const std::vector<std::string> seated = f.Sit("3");
    ASSERT_FALSE(Refused(seated));
    EXPECT_EQ(f.Chips(), start);
    EXPECT_TRUE(Refused(f.Sit("4")));
    EXPECT_TRUE(Refused(f.table.Replies(f.ledger, kRoom, "other", FR::kSitCommand, { { X::kKeySeat, "4" }, { FR::kKeyBuyInAmount, "1000" } })));
    // Another user's actions, another seat's, a raise under the least raise or over the chips,
    // a raise that is no whole number.
    EXPECT_TRUE(Refused(f.table.Replies(f.ledger, kRoom, "other", FR::kCheckCommand, { { X::kKeySeat, "3" } })));
    EXPECT_TRUE(Refused(f.Act(FR::kCheckCommand, 4)));
    EXPECT_TRUE(Refused(f.Act(FR::kCheckCommand, 2)));
    const int64_t least = LeastRaise(seated);
    ASSERT_GT(least, 0);
    EXPECT_TRUE(Refused(f.Raise(least - 1)));
    EXPECT_TRUE(Refused(f.Raise(1000000)));
    EXPECT_TRUE(Refused(f.Ask(FR::kSeatFormBetCommand, { { FR::kKeyAmountSeatForm, "20.5" }, { X::kKeySeat, "3" } })));
    EXPECT_TRUE(Refused(f.Ask(FR::kSeatFormBetCommand, { { X::kKeySeat, "3" } })));
    EXPECT_EQ(f.Chips(), start);
    // The player plays the round out by calling; after it every action is refused until the
    // next round opens.
    for (int32_t step = 0; step < 20 && f.table.Rounds(kRoom).empty(); ++step)
    {
        std::vector<std::string> replies = f.Act(FR::kCheckCommand);
        if (Refused(replies))
            replies = f.Act(FR::kCallCommand);
        ASSERT_FALSE(Refused(replies)) << "neither a check nor a call in the player's turn";
    }
    ASSERT_EQ(f.table.Rounds(kRoom).size(), 1u);
    EXPECT_EQ(f.Chips(), start);
    for (const char* command : { FR::kCheckCommand, FR::kCallCommand, FR::kFoldCommand, FR::kExtraActionCommand })
        EXPECT_TRUE(Refused(f.Act(command))) << command;
    EXPECT_TRUE(Refused(f.Raise(least)));
    EXPECT_EQ(f.Chips(), start);
}

// Rounds to their end with the player checking, calling, raising and folding: each request's
// replies start with the player's own action, every round's record adds up (what the seats put
// in is what they took, each stack is its start less what it put plus what it took, the stacks
// the room is shown are the record's), the ledger keeps every chip, and the clock opens each next
// round.
TEST(FifthRoomTable, PlaysRoundAfterRoundAndEveryChipAddsUp)
{
    Fixture f;
    const int64_t start = f.Chips();
    std::vector<std::string> replies = f.Sit("3");
    ASSERT_TRUE(Has(replies, FR::kReplyCommands[0]));
    size_t settled = 0;
    int32_t requests = 0;
    std::map<std::string, int32_t> actions;
    while (f.table.Rounds(kRoom).size() < 12 && requests < 400)
    {
        ++requests;
        const size_t round = f.table.Rounds(kRoom).size();
        // Raises in some rounds, folds in others, checks and calls elsewhere.
        std::vector<std::string> answer;
        if (round % 4 == 1)
            answer = f.Raise(LeastRaise(replies));
        else if (round % 4 == 3 && requests % 3 == 0)
            answer = f.Act(FR::kFoldCommand);
        if (answer.empty() || Refused(answer))
            answer = f.Act(FR::kCheckCommand);
        if (Refused(answer))
            answer = f.Act(FR::kCallCommand);
        if (Refused(answer))
        {
            answer = f.NextRound();
            ASSERT_TRUE(Has(answer, FR::kReplyCommands[5])) << "no round after the showdown";
        }
        else
        {
            const std::string first = CommandOf(answer[0]);
            EXPECT_EQ(Parsed(answer[0])["actor"].GetInt(), 3) << first;
            ++actions[first];
        }
        replies = answer;
        EXPECT_EQ(f.Chips(), start);
        const std::vector<FifthRoomTable::RoundRecord> rounds = f.table.Rounds(kRoom);
        if (rounds.size() == settled)
            continue;
        settled = rounds.size();
        const FifthRoomTable::RoundRecord& record = rounds.back();
        SCOPED_TRACE(record.round);
        int64_t put = 0, won = 0;
        for (const FifthRoomTable::SeatResult& seat : record.seats)
        {
            put += seat.put;
            won += seat.won;
            EXPECT_EQ(seat.chipsAfter, seat.chipsBefore - seat.put + seat.won);
            EXPECT_GE(seat.put, FifthRoomTable::kAnte);
        }
        EXPECT_EQ(put, won);
        EXPECT_EQ(record.pot, put);
        // The round's last reply shows the stacks the record has.
        const rapidjson::Document reset = Parsed(answer.back());
        ASSERT_EQ(CommandOf(answer.back()), FR::kReplyCommands[6]);
        for (const FifthRoomTable::SeatResult& seat : record.seats)
            EXPECT_EQ(int64_t(reset["stacks"][rapidjson::SizeType(seat.seat - 1)].GetDouble()), seat.chipsAfter);
        // The showdown names the record's winner.
        for (const std::string& reply : answer)
        {
            if (CommandOf(reply) == FR::kReplyCommands[24])
            {
                EXPECT_EQ(Parsed(reply)["winner"].GetInt() + 1, record.winnerSeat);
            }
        }
    }
    EXPECT_GE(f.table.Rounds(kRoom).size(), 12u);
    EXPECT_GT(actions[FR::kReplyCommands[13]] + actions[FR::kReplyCommands[22]], 0) << "no raise";
    EXPECT_GT(actions[FR::kReplyCommands[20]], 0) << "no fold";
    EXPECT_GT(actions[FR::kReplyCommands[18]] + actions[FR::kReplyCommands[15]], 0) << "no check or call";
    // Standing up brings the chips back to the balance.
    const std::vector<std::string> left = f.Act(X::kStandUpCommand);
    EXPECT_TRUE(Has(left, FR::kReplyCommands[1]));
    EXPECT_EQ(f.table.Held(f.user), 0);
    EXPECT_EQ(f.Chips(), start);
}

// A settled round's result stands for the table's pause, its own or the one the server gives it
// (a road that samples the result by the Player's frames asks for a longer one): the clock opens
// nothing a millisecond before the pause ends and the next round when it ends.
TEST(FifthRoomTable, TheNextRoundOpensWhenTheTablesPauseEnds)
{
    struct Case
    {
        const char* name;
        std::optional<int64_t> pause; // none: the table's own
        int64_t expected;
    };
    const Case cases[] = {
        { "the table's own", std::nullopt, FifthRoomTable::kNextRoundMs },
        { "a longer one", 8000, 8000 },
        { "a shorter one", 500, 500 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Fixture f;
        if (c.pause)
            f.table.SetPause(*c.pause);
        constexpr int64_t kShowdownAt = 1000;
        EXPECT_TRUE(f.TickAt(kShowdownAt).empty()) << "nobody sits: nothing opens";
        ASSERT_TRUE(Has(f.Sit("3"), FR::kReplyCommands[0]));
        for (int32_t step = 0; step < 200 && f.table.Rounds(kRoom).empty(); ++step)
            if (Refused(f.Act(FR::kCheckCommand)))
                f.Act(FR::kCallCommand);
        ASSERT_EQ(f.table.Rounds(kRoom).size(), 1u) << "the first round was not played out";
        EXPECT_TRUE(f.TickAt(kShowdownAt + c.expected - 1).empty()) << "a round opened before the pause ended";
        EXPECT_TRUE(Has(f.TickAt(kShowdownAt + c.expected), FR::kReplyCommands[5])) << "no round when the pause ended";
    }
}

TEST(FifthRoomTable, OneSeedPlaysOneRun)
{
    auto run = [](uint64_t seed) {
        Fixture f;
        f.table.Reseed(seed);
        std::vector<std::string> all = f.Sit("4");
        for (int32_t step = 0; step < 60; ++step)
        {
            std::vector<std::string> replies = f.Act(FR::kCheckCommand, 4);
            if (Refused(replies))
                replies = f.Act(FR::kCallCommand, 4);
            if (Refused(replies))
                replies = f.NextRound();
            all.insert(all.end(), replies.begin(), replies.end());
        }
        return all;
    };
    EXPECT_EQ(run(5), run(5));
    EXPECT_NE(run(5), run(6));
}

// Each round's start goes out before its number, at the seat's first round as at the clock's next:
// the room may handle two replies in different frames, and a number first would show beside the
// last round's winner marks, which only the round's start takes down.
TEST(FifthRoomTable, EachRoundsStartGoesOutBeforeItsNumber)
{
    Fixture f;
    // Where the round's start and its number are among the replies (the number of replies if
    // missing).
    auto places = [](const std::vector<std::string>& replies) {
        const std::vector<std::string> commands = gameserver::JsonReplyCommands(replies);
        auto at = [&](const char* command) { return size_t(std::find(commands.begin(), commands.end(), command) - commands.begin()); };
        return std::make_pair(at(FR::kReplyCommands[5]), at(FR::kReplyCommands[3]));
    };
    std::vector<std::vector<std::string>> rounds{ f.Sit("3") };
    for (int32_t step = 0; step < 200 && rounds.size() < 4; ++step)
    {
        std::vector<std::string> replies = f.Act(FR::kCheckCommand);
        if (Refused(replies))
            replies = f.Act(FR::kCallCommand);
        if (Refused(replies))
            rounds.push_back(f.NextRound());
    }
    ASSERT_EQ(rounds.size(), 4u) << "the clock opened no later rounds";
    for (size_t r = 0; r < rounds.size(); ++r)
    {
        SCOPED_TRACE("round " + std::to_string(r + 1));
        const auto [started, numbered] = places(rounds[r]);
        ASSERT_LT(numbered, rounds[r].size()) << "no round number";
        EXPECT_LT(started, numbered);
        EXPECT_EQ(Parsed(rounds[r][numbered])["round"].GetInt(), int(r + 1));
    }
}

// The user's ledger balance reaches him as the room reads it (its balance-changed command, a
// number's text) as the room opens, after his seat took its buy-in and after his seat went with
// its chips, each time after the seat's own reply (the room takes the buy-in off its figure and
// adds the chips the seat showed to it there).
TEST(FifthRoomTable, TheLedgersBalanceGoesToTheUserAsTheRoomOpensAsHeSitsAndAfterHisSeatWent)
{
    Fixture f;
    f.ledger.SetBalance(f.user, 5000);
    // The last balance among the replies (-1 without one) and whether it follows the seat's reply.
    auto balance = [](const std::vector<std::string>& replies, const char* after) {
        std::pair<int64_t, bool> found{ -1, false };
        bool seen = after == nullptr;
        for (const std::string& reply : replies)
        {
            seen = seen || CommandOf(reply) == after;
            if (CommandOf(reply) != FR::kReplyCommands[4])
                continue;
            const rapidjson::Document d = Parsed(reply);
            EXPECT_TRUE(d["balance"].IsString()) << reply;
            found = { d["balance"].IsString() ? std::stoll(d["balance"].GetString()) : -2, seen };
        }
        return found;
    };
    EXPECT_EQ(balance(f.Ask(FR::kRoomNoticeRequest), nullptr), std::make_pair(int64_t(5000), true));
    EXPECT_EQ(balance(f.Sit("4", "1200"), FR::kReplyCommands[0]), std::make_pair(int64_t(3800), true)) << "the balance without the buy-in";
    EXPECT_EQ(f.ledger.Balance(f.user), 3800);
    const std::vector<std::string> left = f.Act(X::kStandUpCommand, 4);
    EXPECT_GT(f.ledger.Balance(f.user), 3800) << "the seat's chips came back";
    EXPECT_EQ(balance(left, FR::kReplyCommands[1]), std::make_pair(f.ledger.Balance(f.user), true));
    // A refused request carries no balance.
    EXPECT_EQ(balance(f.Sit("4", "9000"), nullptr).first, -1);
}

// The player leaving in a round: his hand folds, the bots play it out, his chips at the table go
// back and what he put in stays in the pot; no round opens without him.
TEST(FifthRoomTable, LeavingInARoundFoldsAndPlaysItOut)
{
    Fixture f;
    const int64_t start = f.Chips();
    f.Sit("1", "800");
    f.table.Leave(f.ledger, f.user);
    EXPECT_EQ(f.table.Held(f.user), 0);
    EXPECT_EQ(f.Chips(), start);
    ASSERT_EQ(f.table.Rounds(kRoom).size(), 1u);
    const FifthRoomTable::RoundRecord record = f.table.Rounds(kRoom)[0];
    const auto own = std::find_if(record.seats.begin(), record.seats.end(), [&](const auto& s) { return s.account == f.user; });
    ASSERT_NE(own, record.seats.end());
    EXPECT_TRUE(own->folded);
    EXPECT_EQ(f.ledger.Balance(f.user), gameserver::Ledger::kDefaultBalance - own->put);
    EXPECT_TRUE(f.NextRound().empty());
    // The seat is free again.
    EXPECT_FALSE(Refused(f.Sit("1")));
}

TEST(FifthRoomRules, ValuesAndTheOrderOfHands)
{
    // Card c counts c / 4 + 2: 0 is a Two, 27 an Eight.
    struct Case
    {
        std::vector<int32_t> cards;
        int32_t front, back;
    };
    for (const Case& c : std::vector<Case>{ { { 0, 27, 12 }, 0, 5 }, { { 27, 26, 25, 24 }, 6, 6 }, { { 8, 9 }, 8, 0 }, { { 1, 4, 16, 20 }, 5, 3 } })
    {
        EXPECT_EQ(FifthRoomRules::Front(c.cards), c.front);
        EXPECT_EQ(FifthRoomRules::Back(c.cards), c.back);
    }
    // The back first, then the front, then the highest card.
    const std::vector<int32_t> backFive = { 0, 1, 20, 24 }, backFour = { 27, 26, 2, 3 }, frontSeven = { 4, 8, 21, 25 },
                               higherCard = { 5, 9, 22, 26 };
    EXPECT_TRUE(FifthRoomRules::Beats(backFive, backFour));
    EXPECT_FALSE(FifthRoomRules::Beats(backFour, backFive));
    EXPECT_TRUE(FifthRoomRules::Beats(frontSeven, backFive));
    EXPECT_TRUE(FifthRoomRules::Beats(higherCard, frontSeven));
    EXPECT_FALSE(FifthRoomRules::Beats(frontSeven, higherCard));
}
} // namespace fifthroomtabletests
